#pragma once
// The engine tests' world: a fake printer system whose default printer
// accepts A4 and any user-defined size unchanged, and a user interface
// that records message boxes. The test main registers the report classes.
#include <gtest/gtest.h>

#include <QStringList>
#include <memory>
#include <optional>

#include "report/engine/EngineUi.h"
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
    // Changes the printer system in the middle of a test.
    static void Install(std::shared_ptr<FakePrintBackend> backend)
    {
        DQFreePrinter();
        DQFreePrinters();
        DQSetPrintBackend(std::move(backend));
    }

    std::shared_ptr<FakePrintBackend> Backend;
    RecordingUi Ui;
    std::optional<TFakeWindowHost> Host;
};
