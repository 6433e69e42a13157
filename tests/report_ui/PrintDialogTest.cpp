// The print dialog: printer choice, copies and collation, scaling, offsets
// and the page list checked on OK.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

#include "platform/widgets/SpinEdit.h"
#include "report/ui/PrintDialog.h"
#include "tests/report_ui/DialogFixture.h"

namespace {

// The form is a plain member, so it is built with the fixture before SetUp runs, while the printer
// is made only in SetUp. A test that needs the form filled from a printer therefore goes through
// Open first; one that checks only the form's fixed texts can skip it.
class PrintDialogTest : public DialogTest
{
protected:
    void SetUp() override
    {
        DialogTest::SetUp();
        // The printer is created after the base fixture is set up and released before the base is
        // torn down, so it lives entirely within the base's environment.
        Owned = std::make_unique<TDQPrinter>();
    }
    void TearDown() override
    {
        Owned.reset();
        DialogTest::TearDown();
    }
    // The index is set before FormShow because that is the position Cancel later returns to.
    // FormShow is called directly, so no modal loop runs and the test can drive the controls
    // itself.
    void Open(int printerIndex)
    {
        Printer().SetPrinterIndex(printerIndex);
        Form.CurrentPrinter = &Printer();
        Form.FormShow();
    }
    TDQPrinter &Printer() { return *Owned; }
    // Held by pointer so that a test can replace the printer after changing which printers are
    // installed.
    std::unique_ptr<TDQPrinter> Owned;
    TDQPrintDialogForm Form;
};

TEST(PrintDialogMapping, ComboItemsSkipTheVirtualPrinter)
{
    // Printer index 1 is the virtual printer and has no combo entry, so later printers move up by
    // one: 2 becomes 1 and 7 becomes 6. Index 1 itself and a negative index both fall back to
    // entry 0.
    const struct
    {
        int ListIndex, Combo;
    } toCombo[] = {{0, 0}, {1, 0}, {2, 1}, {3, 2}, {7, 6}, {-3, 0}};
    for (const auto &c : toCombo)
        EXPECT_EQ(TDQPrintDialogForm::ComboIndexOf(c.ListIndex), c.Combo) << c.ListIndex;
    // The way back skips index 1: entry 0 stays 0 and entry 1 becomes 2. A round trip therefore
    // keeps 7 (7, 6, 7) but turns the virtual printer into the default (1, 0, 0).
    const struct
    {
        int Combo, ListIndex;
    } toList[] = {{0, 0}, {1, 2}, {2, 3}, {6, 7}};
    for (const auto &c : toList)
        EXPECT_EQ(TDQPrintDialogForm::PrinterIndexOf(c.Combo), c.ListIndex) << c.Combo;
}

TEST_F(PrintDialogTest, OffersTheDefaultEntryAndEachPrinterAndSelectsOnChange)
{
    Open(LaserIndex);
    // The default entry, Laser and Labels make three; the virtual printer is not among them.
    ASSERT_EQ(Form.cmbPrinters->count(), 3);
    EXPECT_EQ(Form.cmbPrinters->currentIndex(), 1);
    EXPECT_EQ(Form.cmbPrinters->itemText(2), QStringLiteral("Labels"));
    EXPECT_FALSE(Form.cmbPrinters->itemIcon(0).isNull());
    Form.cmbPrinters->setCurrentIndex(2);
    EXPECT_EQ(Printer().PrinterIndex(), LabelsIndex);
    // Cancel puts the printer back where it was.
    Form.reject();
    EXPECT_EQ(Printer().PrinterIndex(), LaserIndex);
    EXPECT_EQ(Form.result(), mrCancel);
}

TEST_F(PrintDialogTest, VirtualPrinterShowsAsDefaultAndCancelReturnsToIt)
{
    // Index 1 has no entry of its own, so entry 0 is selected and applied, which moves the printer
    // to 0. Cancel must return to the index found on opening, not to the one the combo stands for.
    Open(1);
    EXPECT_EQ(Form.cmbPrinters->currentIndex(), 0);
    EXPECT_EQ(Printer().PrinterIndex(), 0);  // the choice applies at once
    Form.reject();
    EXPECT_EQ(Printer().PrinterIndex(), 1);
}

TEST_F(PrintDialogTest, WithoutADefaultTheFirstPrinterIsOfferedAndCancelKeepsTheVirtualOne)
{
    // The empty last argument means no default printer. The TDQPrinter is made anew afterwards, so
    // that it starts from the changed set of printers.
    InstallPrinters({{"Laser", fakeprinters::Laser()}, {"Labels", fakeprinters::Labels()}}, "");
    Owned = std::make_unique<TDQPrinter>();
    Open(1);
    EXPECT_EQ(Form.cmbPrinters->currentText(), QStringLiteral("Laser"));
    EXPECT_EQ(Printer().PrinterIndex(), LaserIndex);
    Form.reject();
    EXPECT_EQ(Printer().PrinterIndex(), 1);
    // OK keeps the printer offered.
    Open(1);
    Form.accept();
    EXPECT_EQ(Form.result(), mrOk);
    EXPECT_EQ(Printer().PrinterIndex(), LaserIndex);
}

TEST_F(PrintDialogTest, OkKeepsTheChosenPrinter)
{
    Open(LaserIndex);
    Form.cmbPrinters->setCurrentIndex(2);
    Form.accept();
    EXPECT_EQ(Form.result(), mrOk);
    EXPECT_EQ(Printer().PrinterIndex(), LabelsIndex);
}

TEST_F(PrintDialogTest, CopiesCollationScaleAndOffsetsReadBack)
{
    Open(LaserIndex);
    Form.SetCopies(4);
    EXPECT_EQ(Form.GetCopies(), 4);
    // Both states are set explicitly, so the comparison does not depend on how the box starts. The
    // pixmaps are turned into images because QImage compares by content.
    Form.chkCollate->setChecked(false);
    const QImage uncollated = Form.imgCollate->pixmap().toImage();
    Form.chkCollate->setChecked(true);
    EXPECT_NE(Form.imgCollate->pixmap().toImage(), uncollated);
    EXPECT_EQ(uncollated.size(), QSize(102, 53));

    // The factor never reads back below 1 in these cases: "0" gives 1, and so does text that is no
    // number, while 250 passes unchanged.
    const struct
    {
        const char *Text;
        int Scale;
    } scales[] = {{"100", 100}, {"0", 1}, {"250", 250}, {"abc", 1}};
    for (const auto &s : scales) {
        Form.FScale->setText(QString::fromLatin1(s.Text));
        EXPECT_EQ(Form.ScaleFactor(), s.Scale) << s.Text;
    }

    // Offsets are entered in centimetres and read back at 10000 to the centimetre, so 1.5 gives
    // 15000 and -0.25 gives -2500. The rows build on each other: each one changes a single spin
    // edit and also checks that the other offset stayed, which is why row two still expects 15000
    // at the top.
    const struct
    {
        TDQSpinEdit *Spin;
        double Cm;
        int32_t Top, Left;
    } offsets[] = {{Form.FSpinOffsetTop, 1.5, 15000, 0},
                   {Form.FSpinOffsetLeft, -0.25, 15000, -2500},
                   {Form.FSpinOffsetTop, 0, 0, -2500}};
    for (const auto &o : offsets) {
        o.Spin->SetValue(o.Cm);
        EXPECT_EQ(Form.PrintOffsetTop(), o.Top);
        EXPECT_EQ(Form.PrintOffsetLeft(), o.Left);
    }
}

TEST_F(PrintDialogTest, OffsetsShowInCentimetres)
{
    // The offsets are given before the form is opened, so this also checks that FormShow does not
    // reset them. 15000 / 10000 shows as 1.5.
    Form.SetPrintOffsetTop(15000);
    Form.SetPrintOffsetLeft(-2500);
    Open(LaserIndex);
    EXPECT_DOUBLE_EQ(Form.FSpinOffsetTop->Value(), 1.5);
    EXPECT_DOUBLE_EQ(Form.FSpinOffsetLeft->Value(), -0.25);
    EXPECT_EQ(Form.PrintOffsetTop(), 15000);
    EXPECT_EQ(Form.PrintOffsetLeft(), -2500);
}

TEST_F(PrintDialogTest, ScalePapersListThePrinterPapersButTheCustomOne)
{
    Open(LaserIndex);
    TDQPrinterInfo *info = Printer().GetPrinterInfo();
    const int papers = info->PaperSizesCount();
    // The counts match although the lists differ: the custom paper is left out, and the "无缩放"
    // entry at the top takes its place in the count.
    ASSERT_EQ(Form.cmbScalePapers->count(), papers);
    EXPECT_EQ(Form.cmbScalePapers->itemText(0), QStringLiteral("无缩放"));
    // The starting values 7 and 8 are markers. With no scaling chosen the size becomes -1 and the
    // width passed in is left alone, so a caller must look at the size before using the
    // dimensions.
    int w = 7, h = 8, size = 0;
    Form.GetPageInfo(w, h, size);
    EXPECT_EQ(size, -1);
    EXPECT_EQ(w, 7);
    Form.cmbScalePapers->setCurrentIndex(1);
    Form.GetPageInfo(w, h, size);
    EXPECT_EQ(size, 9);
    EXPECT_EQ(w, 2100);
    EXPECT_EQ(h, 2970);
    // Another printer refills the list.
    Form.cmbPrinters->setCurrentIndex(2);
    EXPECT_EQ(Form.cmbScalePapers->count(), Printer().GetPrinterInfo()->PaperSizesCount());
    EXPECT_EQ(Form.cmbScalePapers->currentIndex(), 0);
}

TEST_F(PrintDialogTest, PageListIsCheckedOnOkWithThePrintParser)
{
    // Outer blanks are trimmed and the trimmed text is written back to the edit, so " 2-4 "
    // becomes "2-4". A descending range and an empty list pass. Page 0, a semicolon as separator
    // and a second hyphen in one range are refused, and the refused text stays in the edit as
    // typed.
    const struct
    {
        const char *Text;
        bool All;  // "全部" chosen instead of the list
        bool Accepted;
        const char *Stored;
    } cases[] = {
        {"1,3,5-12", false, true, "1,3,5-12"},
        {" 2-4 ", false, true, "2-4"},
        {"4-2", false, true, "4-2"},
        {"", false, true, ""},
        {"0,1", false, false, "0,1"},
        {"1;3", false, false, "1;3"},
        {"1;3", true, false, "1;3"},  // a stale text blocks OK even then
        {"1-2-3", false, false, "1-2-3"},
    };
    Open(LaserIndex);
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Text);
        // One form serves all the rows, so the messages and the result are cleared first.
        // Otherwise the mrOk from the empty list could still stand when "0,1" is refused.
        Ui.BoxTexts.clear();
        Form.setResult(mrNone);
        (c.All ? Form.rdbPrintAll : Form.rbdPrintPapges)->setChecked(true);
        Form.edtPages->setText(QString::fromUtf8(c.Text));
        Form.accept();
        EXPECT_EQ(Form.result() == mrOk, c.Accepted);
        EXPECT_EQ(Form.edtPages->text(), QString::fromUtf8(c.Stored));
        if (c.Accepted)
            EXPECT_TRUE(Ui.BoxTexts.isEmpty());
        else
            EXPECT_EQ(Ui.BoxTexts, QStringList{QStringLiteral("Page Number Setting Error!")});
    }
}

TEST_F(PrintDialogTest, PageChoiceAndParityReachTheOptions)
{
    Open(LaserIndex);
    Form.rbdPrintPapges->setChecked(true);
    // A range may be left open at its end: "2-" passes the check on OK and reaches the options
    // unchanged.
    Form.edtPages->setText(QStringLiteral("2-"));
    // The parity goes into PrintPages as the combo index itself, here 2, and entry 3 of the duplex
    // combo gives dqdpVertical.
    Form.cmbPrintAll->setCurrentIndex(2);
    Form.cmbDuplex->setCurrentIndex(3);
    Form.accept();
    TDQPrintDialogOptions o;
    Form.GetOptions(o);
    EXPECT_EQ(o.PageChoice, TDQPrintDialogOptions::pcList);
    EXPECT_EQ(o.PageText, QStringLiteral("2-"));
    EXPECT_EQ(o.PrintPages, 2);
    EXPECT_EQ(o.Duplex, int(dqdpVertical));
}

TEST_F(PrintDialogTest, PrintToFileAsksForANameAndCancelOfItCancels)
{
    Open(LaserIndex);
    Form.chkPrintToFile->setChecked(true);
    // FileAnswer and FileName script the answer to the save dialog. The name's extension is
    // replaced, so "/tmp/out.pdf" reaches the printer as "/tmp/out.prn".
    Ui.FileAnswer = true;
    Ui.FileName = QStringLiteral("/tmp/out.pdf");
    Form.accept();
    EXPECT_EQ(Form.result(), mrOk);
    EXPECT_EQ(Printer().FileName(), QStringLiteral("/tmp/out.prn"));
    EXPECT_EQ(Ui.SaveTitles, QStringList(QStringLiteral("打印到文件")));
    EXPECT_EQ(Ui.SaveFilters, QStringList(QStringLiteral("打印机文件 (*.prn)")));
    // Declining the file name turns OK into Cancel, and the name kept from the first accept must
    // be gone from the printer too.
    Ui.FileAnswer = false;
    Form.setResult(mrNone);
    Form.accept();
    EXPECT_EQ(Form.result(), mrCancel);
    EXPECT_TRUE(Printer().FileName().isEmpty());
}

TEST_F(PrintDialogTest, StatusLabelsOfTheChosenPrinter)
{
    PrinterStatus status;
    status.State = PrinterState::Stopped;
    status.Reasons = {QStringLiteral("media-jam-error")};
    status.Message = QStringLiteral("Jammed");
    status.MakeAndModel = QStringLiteral("HP LaserJet 4000 Series");
    status.Location = QStringLiteral("二楼收发室");
    status.Info = QStringLiteral("快递单专用");
    // The status must be in the backend before Open, whose FormShow fills the labels. The jam
    // reason takes the place of the plain stopped text "暂停".
    Backend->SetStatus("Laser", status);
    Open(LaserIndex);
    EXPECT_EQ(Form.lblStatus->text(), QStringLiteral("纸张堵塞"));
    // Driver, place and comment of the queue; its state message is no
    // comment.
    EXPECT_EQ(Form.lblType->text(), QStringLiteral("HP LaserJet 4000 Series"));
    EXPECT_EQ(Form.lblPosition->text(), QStringLiteral("二楼收发室"));
    EXPECT_EQ(Form.lblCommon->text(), QStringLiteral("快递单专用"));
    // The virtual printer has no spooler entry: the labels stay empty.
    Open(1);
    // No combo entry leads to index 1, so the printer is moved there directly and the labels are
    // refreshed by hand. The combo goes first, because its change would move the printer away
    // again.
    Form.cmbPrinters->setCurrentIndex(0);
    Printer().SetPrinterIndex(1);
    Form.UpdatePrinterSettings();
    EXPECT_TRUE(Form.lblStatus->text().isEmpty());
}

TEST_F(PrintDialogTest, AStoppedPrintServiceIsNamedAndAFileStillTakesThePrint)
{
    // Printers installed but the service down (none can be listed), then
    // a running service without printers.
    for (const bool down : {true, false}) {
        SCOPED_TRACE(down);
        if (down)
            Backend->SetServiceDown(true);
        else
            InstallPrinters({}, "");
        // Both calls come after the backend has changed and before Open, so that the form meets
        // the new state in each pass.
        DQFreePrinter();
        DQFreePrinters();
        Open(0);
        // isVisibleTo asks whether the box would be seen if the form were, so the check does not
        // need the form on screen.
        EXPECT_TRUE(Form.chkPrintToFile->isVisibleTo(&Form));
        EXPECT_TRUE(Form.chkPrintToFile->isChecked());
        EXPECT_TRUE(Form.chkPrintToFile->isEnabled());
        // Only a stopped service is named; no printer installed says nothing.
        EXPECT_EQ(Form.lblStatus->text(), down ? QStringLiteral("打印服务没有运行（只能打印到文件）") : QString());
    }
}

TEST(PrinterStatusText, ConditionsAndQueue)
{
    // The state gives the base text, and waiting jobs replace the idle one. A single known reason
    // replaces the base whatever its suffix, "-error" or "-report". Two reasons together, or an
    // unknown one, leave the base text, so a jam with low toner on an idle printer still reads
    // "空闲".
    const struct
    {
        PrinterState State;
        QStringList Reasons;
        int Jobs;
        const char *Text;
    } cases[] = {
        {PrinterState::Idle, {}, 0, "空闲"},
        {PrinterState::Idle, {}, 3, "打印:有3篇文档正在等待打印"},
        {PrinterState::Stopped, {}, 0, "暂停"},
        {PrinterState::Processing, {}, 0, "正在打印"},
        {PrinterState::Idle, {"media-empty-error"}, 0, "缺纸"},
        {PrinterState::Idle, {"toner-low-report"}, 0, "Toner Low"},
        {PrinterState::Idle, {"media-jam-error", "toner-low-report"}, 0, "空闲"},  // combined keeps the base
        {PrinterState::Idle, {"something-new"}, 0, "空闲"},
    };
    for (const auto &c : cases) {
        PrinterStatus s;
        s.State = c.State;
        s.Reasons = c.Reasons;
        s.JobCount = c.Jobs;
        EXPECT_EQ(DQPrinterStatusText(s), QString::fromUtf8(c.Text)) << c.Text;
    }
}

TEST_F(PrintDialogTest, CaptionsComeFromTheStringTable)
{
    EXPECT_EQ(Form.windowTitle(), QStringLiteral("打印"));
    EXPECT_EQ(Form.size(), QSize(512, 349));
    EXPECT_EQ(Form.btnOK->text(), QStringLiteral("确认"));
    EXPECT_EQ(Form.btnCancel->text(), QStringLiteral("取消"));
    EXPECT_EQ(Form.chkTaoda->text(), QStringLiteral("不打印背景图"));
    // The ampersand marks the shortcut letter in Qt, and text() returns it unresolved, so it
    // belongs to the expected string.
    EXPECT_EQ(Form.rbdPrintPapges->text(), QStringLiteral("页(&P):"));
    EXPECT_EQ(Form.cmbDuplex->itemText(3), QStringLiteral("垂直"));
    EXPECT_TRUE(Form.chkPrintToFile->isHidden());
}

} // namespace
