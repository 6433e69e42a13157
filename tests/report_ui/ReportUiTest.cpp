// The engine reaches the dialogs through its UI contract, registered once.
#include <gtest/gtest.h>

#include <QLabel>
#include <QPushButton>
#include <optional>

#include "report/ui/ProgressForm.h"
#include "report/ui/ReportUi.h"
#include "tests/report_ui/DialogFixture.h"
#include "tests/support/FakeReport.h"

namespace {

// Keeps one window host with the report dialogs registered for the whole test run, since
// googletest sets up a global environment before the first test and tears it down after the last.
// The host sits in an optional so that it is built in SetUp and not during static initialisation.
class RegisterUi : public ::testing::Environment
{
public:
    void SetUp() override { Host.emplace(DQWindowHostWith(DQAddReportUi)); }
    void TearDown() override { Host.reset(); }

private:
    std::optional<TFakeWindowHost> Host;
};
// The constant exists only for its initialiser, which registers the environment before the tests
// start. Googletest takes ownership of the object, so nothing here deletes it.
const auto *const Registered = ::testing::AddGlobalTestEnvironment(new RegisterUi);

using ReportUiTest = DialogTest;

TEST_F(ReportUiTest, EngineMessagesGoToTheMessageBoxService)
{
    ASSERT_NE(DQEngineUi(), nullptr);
    DQShowMessage(QStringLiteral("坏了"), QStringLiteral("错误"));
    EXPECT_EQ(Ui.BoxTexts, QStringList{QStringLiteral("坏了")});
}

TEST_F(ReportUiTest, PrintDialogWithoutShowingReadsBackWhatItWasGiven)
{
    TDQPrinter printer;
    printer.SetPrinterIndex(LabelsIndex);
    TDQPrintDialogOptions options;
    options.Copies = 3;
    options.Collate = true;
    options.PrintBackGroundPicture = false;
    options.PrintOffsetTop = 15000;
    options.PrintOffsetLeft = -2500;
    options.Duplex = dqdpVertical;
    // The last argument false keeps the dialog off the screen, and the call still succeeds. The
    // options pass through the form's controls and back, and those not set here return as all
    // pages, scale 100 and paper size -1, which means no scaling.
    ASSERT_TRUE(DQEngineUi()->PrintDialog(&printer, options, false));
    EXPECT_EQ(options.Copies, 3);
    EXPECT_TRUE(options.Collate);
    EXPECT_FALSE(options.PrintBackGroundPicture);
    EXPECT_EQ(options.PrintOffsetTop, 15000);
    EXPECT_EQ(options.PrintOffsetLeft, -2500);
    EXPECT_EQ(options.PageChoice, TDQPrintDialogOptions::pcAll);
    EXPECT_EQ(options.ScaleFactor, 100);
    EXPECT_EQ(options.ScalePageSize, -1);
    EXPECT_EQ(options.Duplex, int(dqdpVertical));
    EXPECT_EQ(printer.PrinterIndex(), LabelsIndex);
}

TEST_F(ReportUiTest, ProgressWindowCancelStopsTheReportAndCloses)
{
    // Declared before the window, so the report outlives the window that is bound to it.
    TFakeReport report;
    std::unique_ptr<IDQProgressWindow> window = DQEngineUi()->CreateProgressWindow();
    ASSERT_TRUE(window);
    window->Init(&report, true);
    window->SetFirstCaption(QStringLiteral("正在打印页:"));
    window->SetLines(window->FirstCaption() + QStringLiteral("3"), QStringLiteral("从 5"));
    window->Show();
    // The contract does not expose the form, so the test casts to the concrete window. The pointer
    // belongs to the window and is good only while that lives.
    auto *form = static_cast<TDQProgressWindow *>(window.get())->Form();
    ASSERT_TRUE(form->isVisible());
    EXPECT_EQ(form->Label1->text(), QStringLiteral("正在打印页:3"));
    form->btnCancel->click();
    EXPECT_TRUE(report.FTerminated);
    EXPECT_FALSE(form->isVisible());
    EXPECT_EQ(form->ModalResult(), mrCancel);
}

} // namespace
