#pragma once
// The engine tests' world: a fake printer system whose default printer
// accepts A4 and any user-defined size unchanged, and a user interface
// that records message boxes. The test main registers the report classes.
#include <gtest/gtest.h>

#include <QStringList>
#include <memory>
#include <optional>

#include "report/engine/EngineUi.h"
#include "report/engine/StdFunctions.h"
#include "report/model/AddIns.h"
#include "tests/support/FakePrinters.h"
#include "tests/support/FakeWindowHost.h"

class RecordingUi : public IDQEngineUi
{
public:
    void MessageBox(const QString &Text, const QString &Caption, TDQMessageIcon) override
    {
        Messages << Caption + u'|' + Text;
    }
    std::unique_ptr<IDQDialogForm> CreateDialogForm() override { return nullptr; }
    bool PrintDialog(TDQPrinter *, TDQPrintDialogOptions &, bool) override { return false; }
    std::unique_ptr<IDQProgressWindow> CreateProgressWindow() override { return nullptr; }
    bool FilterDialog(const QList<TDQFilterField> &, QString &) override { return false; }
    QStringList Messages;
};

class EngineTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        Backend = std::make_shared<FakePrintBackend>();
        Backend->AddPrinter("Laser", fakeprinters::Laser());
        Backend->AddPrinter("Labels", fakeprinters::Labels());
        Backend->SetDefault("Laser");
        DQFreePrinter();
        DQFreePrinters();
        Host.emplace(TDQWindowHost{.EngineUi = &Ui, .PrintSystem = Backend});
    }
    void TearDown() override
    {
        DQFreePrinter();
        DQFreePrinters();
        Host.reset();
    }
    // Changes the printer system of the test's host in the middle of a
    // test (the host from before the test still comes back at its end).
    static void Install(std::shared_ptr<FakePrintBackend> backend)
    {
        DQFreePrinter();
        DQFreePrinters();
        DQInstallWindowHost(DQWindowHostWith([&](TDQWindowHost &H) { H.PrintSystem = std::move(backend); }));
    }
    // Answers the engine's UI with another one in the test's host.
    static void UseUi(IDQEngineUi *ui)
    {
        DQInstallWindowHost(DQWindowHostWith([ui](TDQWindowHost &H) { H.EngineUi = ui; }));
    }
    // Opens Design and the preview's edit with another designer class in
    // the test's host (empty: no designer linked).
    static void UseDesigner(TDQDesignerClass designer)
    {
        DQInstallWindowHost(DQWindowHostWith([&](TDQWindowHost &H) { H.DesignerClass = std::move(designer); }));
    }

    std::shared_ptr<FakePrintBackend> Backend;
    RecordingUi Ui;
    std::optional<TFakeWindowHost> Host;
};

// Engine tests whose texts call the standard function library (the totals
// SUM, COUNT ...), which the start of the report unit registers; these
// register it themselves.
class EngineFunctionsTest : public EngineTest
{
protected:
    void SetUp() override
    {
        EngineTest::SetUp();
        DQRegisterFunctionLibrary(TDQStdFunctionLibrary::StaticClass());
    }
    void TearDown() override
    {
        DQUnRegisterFunctionLibrary(TDQStdFunctionLibrary::StaticClass());
        EngineTest::TearDown();
    }
};
