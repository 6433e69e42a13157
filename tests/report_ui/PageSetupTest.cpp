// The page-setup dialog: paper matching, sizes, orientation, bins, margins
// and columns, the margin question on OK, and the page thumbnail.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QLabel>
#include <QListWidget>
#include <QRadioButton>
#include <QTabWidget>
#include <functional>

#include "platform/gui/Colors.h"
#include "platform/widgets/SpinEdit.h"
#include "report/engine/DQReport.h"
#include "report/engine/PageSetupValues.h"
#include "report/engine/Pages.h"
#include "report/output/PrinterList.h"
#include "report/ui/PageSetup.h"
#include "tests/report_ui/DialogFixture.h"
#include "tests/support/FakeReport.h"

namespace {

// Gives each test a new dialog working on a printer object of its own, set to the laser. That
// object stands for the report's printer, so a test can tell changes to it from changes to the
// global one.
class PageSetupTest : public DialogTest
{
protected:
    void SetUp() override
    {
        // The base installs the fake printers, so it has to run before a printer is selected by
        // index.
        DialogTest::SetUp();
        Printer = std::make_unique<TDQPrinter>();
        Printer->SetPrinterIndex(LaserIndex);
        Form = std::make_unique<TDQPageSetupForm>();
        Form->FCurPrinter = Printer.get();
    }
    void TearDown() override
    {
        // The dialog holds a bare pointer to the printer, so it goes first; the printer system,
        // set up first, goes last.
        Form.reset();
        Printer.reset();
        DialogTest::TearDown();
    }
    // Refers into the dialog's own setting, so the reference is good only as long as Form lives.
    TDQPageSetting &S() { return *Form->PageSetting(); }
    // Loads a page into the dialog as a caller would. Width and height are in tenths of a
    // millimetre and given as the page lies, so a landscape A4 is 2970 by 2100. The bin and the
    // printer name are left alone, and a test may set the bin beforehand.
    void Open(int w, int h, TDQPrinterOrientation o = dqpoPortrait)
    {
        S().SetPageOr(o);
        S().PageWidth = w;
        S().PageHeight = h;
        // Cleared so that the paper code a test reads afterwards was found from the size, not left
        // over from the case before.
        S().PageSize = 0;
        // The four margins, 20 mm each, which is well clear of the laser's unprintable border.
        for (int i = 0; i < 4; ++i)
            S().SetValue(i, 20);
        S().SetColCount(1);
        // The setting must be complete by now, since the controls are filled from it.
        Form->Init();
        Form->FormShow();
    }
    std::unique_ptr<TDQPrinter> Printer;
    std::unique_ptr<TDQPageSetupForm> Form;
};

TEST_F(PageSetupTest, PaperIsMatchedUprightWithinATenthOfAMillimetre)
{
    // The tolerance is one unit on a side: 2101 by 2969 is still A4, 2102 by 2970 is a custom
    // paper with code 256. The landscape page is compared with its sides exchanged, as 2100 by
    // 2970.
    const struct
    {
        int W, H;
        TDQPrinterOrientation Or;
        const char *Paper;
        int Code;
        bool SizeEditable;
    } cases[] = {
        {2970, 2100, dqpoLandscape, "A4", 9, false},
        {2100, 2970, dqpoPortrait, "A4", 9, false},
        {2101, 2969, dqpoPortrait, "A4", 9, false},
        {2159, 2794, dqpoPortrait, "Letter", 1, false},
        {2102, 2970, dqpoPortrait, "自定义大小", 256, true},
        {1234, 2345, dqpoPortrait, "自定义大小", 256, true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Paper);
        Open(c.W, c.H, c.Or);
        EXPECT_EQ(Form->cmbPaperNames->currentText(), QString::fromUtf8(c.Paper));
        EXPECT_EQ(S().PageSize, c.Code);
        // Matching a paper does not round the page to it: 2101 by 2969 is called A4 but keeps its
        // own size.
        EXPECT_EQ(S().PageWidth, c.W);
        EXPECT_EQ(S().PageHeight, c.H);
        // Only the custom paper lets the user type a size; a listed paper fixes it.
        EXPECT_EQ(Form->FSpinPaperWidth->isEnabled(), c.SizeEditable);
        EXPECT_EQ(Form->rdbLandscape->isChecked(), c.Or == dqpoLandscape);
    }
}

TEST_F(PageSetupTest, CustomSizeIsTypedInCentimetres)
{
    Open(1234, 2345);
    // 21.59 cm becomes 2159 tenths of a millimetre. Setting the spin edits does not by itself
    // stand for leaving them, so the exit handler is called by hand; this one call takes over both
    // width and height.
    Form->FSpinPaperWidth->SetValue(21.59);
    Form->FSpinPaperHeight->SetValue(10);
    Form->OnPagerWidthExitEvent();
    EXPECT_EQ(S().PageWidth, 2159);
    EXPECT_EQ(S().PageHeight, 1000);
    // The width is that of Letter, but the height is not, so the paper remains custom.
    EXPECT_EQ(S().PageSize, 256);
}

TEST_F(PageSetupTest, ChoosingAPaperTakesItsSizeAsThePageLies)
{
    // Starts in landscape, so the chosen A4 must be stored with its long side as the width
    // although the paper itself is upright.
    Open(1234, 2345, dqpoLandscape);
    Form->cmbPaperNames->setCurrentIndex(0);  // A4
    Form->cmbPaperNamesChange();
    EXPECT_EQ(S().PageSize, 9);
    EXPECT_EQ(S().PageWidth, 2970);
    EXPECT_EQ(S().PageHeight, 2100);
    // Turning the page exchanges the sides.
    Form->rdbPortrait->setChecked(true);
    // In Qt, setChecked emits no clicked signal, so the click handler is called directly. It
    // exchanges width and height and swaps the orientation picture.
    Form->rdbPortraitClick();
    EXPECT_EQ(S().PageOr(), dqpoPortrait);
    EXPECT_EQ(S().PageWidth, 2100);
    EXPECT_EQ(S().PageHeight, 2970);
    EXPECT_FALSE(Form->imgPortrait->isHidden());
    EXPECT_TRUE(Form->imgLandScape->isHidden());
    // The custom paper keeps the size the page has.
    Form->cmbPaperNames->setCurrentIndex(Form->cmbPaperNames->count() - 1);
    // The custom paper is the last entry in the list. Choosing it changes the code to 256 but
    // leaves the A4 width of 2100 in place.
    Form->cmbPaperNamesChange();
    EXPECT_EQ(S().PageSize, 256);
    EXPECT_EQ(S().PageWidth, 2100);
}

TEST_F(PageSetupTest, BinsStartWithTheDefaultBin)
{
    // Set before Open, which does not touch the bin, so that the dialog finds it while filling its
    // list.
    S().PageBin = 281;
    Open(2100, 2970);
    // Stops the test here if the list is short, since items are read and row 3 is chosen below.
    ASSERT_GE(Form->lstBinNames->count(), 4);
    EXPECT_EQ(Form->lstBinNames->item(0)->text(), QStringLiteral("缺省"));
    EXPECT_EQ(Form->lstBinNames->currentRow(), 2);
    // List rows and bin codes are different numbers: row 2 stands for code 281 and row 3 for code
    // 4. The setting has to receive the code.
    Form->lstBinNames->setCurrentRow(3);
    Form->lstBinNamesClick();
    EXPECT_EQ(S().PageBin, 4);
    // The laser has no bin 999, so the refilled list falls back to row 0, the default bin.
    S().PageBin = 999;
    Form->PaperChange();
    EXPECT_EQ(Form->lstBinNames->currentRow(), 0);
}

TEST_F(PageSetupTest, MarginsAndColumnsGoBackInMillimetres)
{
    Open(2100, 2970);
    // The setting holds margins in millimetres and the dialog shows centimetres: 20 becomes 2.0
    // here, and a typed 1.5 goes back as 15.
    EXPECT_DOUBLE_EQ(Form->FSpinMarginTop->Value(), 2.0);
    const struct
    {
        TDQSpinEdit *Spin;
        double Cm;
    } typed[] = {{Form->FSpinMarginLeft, 1.5}, {Form->FSpinMarginTop, -1}, {Form->FSpinMarginRight, 0.3},
                 {Form->FSpinMarginBottom, 2.5}, {Form->FSpinColGap, 0.5}};
    // The -1 is there on purpose: a negative margin is not taken over, so the top keeps its 20 mm
    // while its neighbours change.
    for (const auto &t : typed)
        t.Spin->SetValue(t.Cm);
    Form->FSpinColCount->SetValue(3);
    Form->btnOKClick();
    EXPECT_DOUBLE_EQ(S().MarginLeft(), 15);
    EXPECT_DOUBLE_EQ(S().MarginTop(), 20);  // negative: left as it was
    EXPECT_DOUBLE_EQ(S().MarginRight(), 3);
    EXPECT_DOUBLE_EQ(S().MarginBottom(), 25);
    EXPECT_DOUBLE_EQ(S().ColGap(), 5);
    EXPECT_EQ(S().ColCount(), 3);
}

TEST_F(PageSetupTest, MarginsInTheUnprintableBorderAreOfferedAFix)
{
    // The laser's A4 has 4.23 mm gutters: 4.2 mm rounded.
    const struct
    {
        TModalResult Answer;
        double Left;
    } answers[] = {{mrYes, 6.7}, {mrNo, 2}};
    // Each round opens the page again, so the second answer does not start from margins the first
    // one corrected.
    for (const auto &a : answers) {
        Open(2100, 2970);
        // The fake keeps adding texts, so the list is emptied before each OK for the count of one
        // to mean this question.
        Ui.BoxTexts.clear();
        Ui.BoxAnswer = a.Answer;
        // 0.2 cm is 2 mm, inside the 4.2 mm border. Yes moves the margin to 6.7 mm, which is 2.5
        // mm beyond the border; No keeps the 2 mm. Either answer still closes the dialog with OK.
        Form->FSpinMarginLeft->SetValue(0.2);
        Form->accept();
        EXPECT_EQ(Form->result(), mrOk);
        ASSERT_EQ(Ui.BoxTexts.size(), 1);
        EXPECT_EQ(Ui.BoxTexts[0], QStringLiteral("有一处或多处页边距设置了页面的可打印区域之外，是否自动调整页边距？"));
        EXPECT_NEAR(S().MarginLeft(), a.Left, 1e-9);
        // Only the margin that was too small is moved; the top was clear of the border and stays.
        EXPECT_DOUBLE_EQ(S().MarginTop(), 20);
    }
    // Margins clear of the border ask nothing.
    Open(2100, 2970);
    Ui.BoxTexts.clear();
    Form->accept();
    EXPECT_TRUE(Ui.BoxTexts.isEmpty());
}

TEST_F(PageSetupTest, OkEditsTheReportsPrinterNotTheGlobalOne)
{
    // The global printer's state is noted first, because the fixture's printer is a separate
    // object and OK may change only that one.
    TDQPrinter *global = DQPrinter();
    const int globalIndex = global->PrinterIndex();
    const int globalPaper = global->PaperSize;
    // The A5 page makes OK write paper code 11, a value that shows the report's printer was really
    // updated.
    Open(1480, 2100);  // A5
    Form->cmbPrinterNames->setCurrentIndex(LaserIndex);
    Form->PrinterChange();
    Form->accept();
    EXPECT_EQ(Printer->PrinterIndex(), LaserIndex);
    EXPECT_EQ(Printer->PaperSize, 11);
    EXPECT_EQ(global->PrinterIndex(), globalIndex);
    EXPECT_EQ(global->PaperSize, globalPaper);
}

// The designer looks the chosen printer up by the setting's name.
TEST_F(PageSetupTest, OkNamesTheChosenPrinterInTheSetting)
{
    Open(2100, 2970);
    // Starts with the other printer's name, so the check fails if OK leaves the name as it came
    // in.
    S().PrinterName = QStringLiteral("Laser");
    Form->cmbPrinterNames->setCurrentIndex(LabelsIndex);
    Form->PrinterChange();
    Form->accept();
    ASSERT_EQ(Form->result(), mrOk);
    EXPECT_EQ(S().PrinterName, QStringLiteral("Labels"));
    // The name must also be found in the printer list, at the very index that was chosen.
    EXPECT_EQ(DQPrinters()->Printers()->IndexOf(S().PrinterName), LabelsIndex);
}

TEST_F(PageSetupTest, CancelLeavesThePrinterAlone)
{
    Open(2100, 2970);
    Form->cmbPrinterNames->setCurrentIndex(LabelsIndex);
    Form->PrinterChange();
    // The paper list already follows the newly chosen printer while the dialog is open, but the
    // printer object itself is not changed until OK.
    EXPECT_EQ(Form->cmbPaperNames->itemText(0), QStringLiteral("Label 100x150"));
    Form->reject();
    // After Cancel the printer still has the laser and A4, code 9, even though the dialog was
    // showing the label printer.
    EXPECT_EQ(Printer->PrinterIndex(), LaserIndex);
    EXPECT_EQ(Printer->PaperSize, 9);
}

TEST_F(PageSetupTest, UnknownTypedPrinterKeepsTheDialogOpen)
{
    Open(2100, 2970);
    // Changes only the text of the editable box, as typing does; no list entry has this name.
    Form->cmbPrinterNames->setEditText(QStringLiteral("Nowhere"));
    Form->accept();
    // accept has to refuse: one message is shown, the dialog does not end with OK, and the printer
    // stays as it was.
    EXPECT_NE(Form->result(), mrOk);
    EXPECT_EQ(Ui.BoxTexts.size(), 1);
    EXPECT_EQ(Printer->PrinterIndex(), LaserIndex);
}

// The one exchange of a template page and its report with the dialog:
// each value set on its own goes into the setting, through the dialog's
// controls and OK, and back onto a fresh page of a fresh report, so a
// value dropped anywhere on the way shows as the fresh page's default.
TEST_F(PageSetupTest, EveryPageValueGoesThroughTheDialogAndBack)
{
    using Step = std::function<void(TDQReport &, TDQReportPage &)>;
    using Read = std::function<QString(TDQReport &, TDQReportPage &)>;
    // Getters return text so that flags, numbers and paper descriptions can share one comparison.
    const auto flag = [](bool v) { return QString::number(int(v)); };
    const struct
    {
        const char *Field;
        Step Set;
        Read Get;
    } cases[] = {
        {"title", [](TDQReport &r, TDQReportPage &) { r.ReportInfo.Title = QStringLiteral("Waybill"); },
         [](TDQReport &r, TDQReportPage &) { return r.ReportInfo.Title; }},
        {"double pass", [](TDQReport &r, TDQReportPage &) { r.FDoublePass = true; },
         [&](TDQReport &r, TDQReportPage &) { return flag(r.FDoublePass); }},
        {"background picture", [](TDQReport &r, TDQReportPage &) { r.FPrintbackgroundPicture = true; },
         [&](TDQReport &r, TDQReportPage &) { return flag(r.FPrintbackgroundPicture); }},
        {"colour print", [](TDQReport &r, TDQReportPage &) { r.FColorPrint = !r.FColorPrint; },
         [&](TDQReport &r, TDQReportPage &) { return flag(r.FColorPrint); }},
        {"automatic page length", [](TDQReport &r, TDQReportPage &) { r.SetFlags(0, true); },
         [&](TDQReport &r, TDQReportPage &) { return flag(r.GetFlags(0)); }},
        {"null conversion", [](TDQReport &r, TDQReportPage &) { r.FConvertNulls = true; },
         [&](TDQReport &r, TDQReportPage &) { return flag(r.FConvertNulls); }},
        {"print to previous page", [](TDQReport &, TDQReportPage &p) { p.FPrintToPrevPage = true; },
         [&](TDQReport &, TDQReportPage &p) { return flag(p.FPrintToPrevPage); }},
        {"duplex", [](TDQReport &, TDQReportPage &p) { p.FDuplex = dqdpVertical; },
         [](TDQReport &, TDQReportPage &p) { return QString::number(int(p.FDuplex)); }},
        {"left margin", [](TDQReport &, TDQReportPage &p) { p.FmmMarginLeft = 12300; },
         [](TDQReport &, TDQReportPage &p) { return QString::number(p.FmmMarginLeft); }},
        {"top margin", [](TDQReport &, TDQReportPage &p) { p.FmmMarginTop = 21500; },
         [](TDQReport &, TDQReportPage &p) { return QString::number(p.FmmMarginTop); }},
        {"right margin", [](TDQReport &, TDQReportPage &p) { p.FmmMarginRight = 8000; },
         [](TDQReport &, TDQReportPage &p) { return QString::number(p.FmmMarginRight); }},
        {"bottom margin", [](TDQReport &, TDQReportPage &p) { p.FmmMarginBottom = 30100; },
         [](TDQReport &, TDQReportPage &p) { return QString::number(p.FmmMarginBottom); }},
        {"column count", [](TDQReport &, TDQReportPage &p) { p.SetColumnCount(3); },
         [](TDQReport &, TDQReportPage &p) { return QString::number(p.ColumnCount()); }},
        {"column gap", [](TDQReport &, TDQReportPage &p) { p.FmmColumnGap = 4500; },
         [](TDQReport &, TDQReportPage &p) { return QString::number(p.FmmColumnGap); }},
        {"listed paper, landscape", [](TDQReport &, TDQReportPage &p) { p.ChangePaper(11, 1480, 2100, 65535, dqpoLandscape); },
         [](TDQReport &, TDQReportPage &p) {
             // Code, width, height and orientation go into one text, so losing any one of them
             // fails the case.
             return QStringLiteral("%1 %2x%3 %4").arg(p.FPageSize).arg(p.FPageWidth).arg(p.FPageHeight).arg(int(p.FPageOrientation));
         }},
        {"user paper", [](TDQReport &, TDQReportPage &p) { p.ChangePaper(256, 1000, 1500, 65535, dqpoPortrait); },
         [](TDQReport &, TDQReportPage &p) {
             // With the custom code 256 there is no listed paper to restore the size from, so
             // width and height have to come through themselves.
             return QStringLiteral("%1 %2x%3 %4").arg(p.FPageSize).arg(p.FPageWidth).arg(p.FPageHeight).arg(int(p.FPageOrientation));
         }},
        {"bin", [](TDQReport &, TDQReportPage &p) { p.FPageBin = 281; },
         [](TDQReport &, TDQReportPage &p) { return QString::number(p.FPageBin); }},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Field);
        // One report gives the value, one receives it, and the third stays untouched to show the
        // defaults. They are made anew for each case, so values do not add up.
        TDQReport from, to, fresh;
        TDQReportPage *fromPage = from.Pages()->AddReportPage();
        TDQReportPage *toPage = to.Pages()->AddReportPage();
        TDQReportPage *freshPage = fresh.Pages()->AddReportPage();
        c.Set(from, *fromPage);
        const QString expected = c.Get(from, *fromPage);
        // If the set value equalled the default, a dropped value would look like a delivered one.
        // This is why the colour flag is inverted rather than set to true.
        ASSERT_NE(expected, c.Get(fresh, *freshPage)) << "the case must differ from a fresh page";

        TDQPageSetupForm form;
        form.FCurPrinter = from.GetPrinter();
        // The setting is filled before Init and FormShow load the controls, and read back only
        // after accept has written them into it. The receiving page gets nothing except through
        // this setting.
        DQPageToSetting(from, *fromPage, *form.PageSetting());
        form.Init();
        form.FormShow();
        form.accept();
        ASSERT_EQ(form.result(), mrOk);
        DQSettingToPage(*form.PageSetting(), to, *toPage);
        EXPECT_EQ(c.Get(to, *toPage), expected);
        // A message box here would mean the margin question came up, and its answer could alter
        // the very margins being carried.
        EXPECT_TRUE(Ui.BoxTexts.isEmpty());
    }
}

TEST_F(PageSetupTest, PreviewVariantHasNoColumnsAndAppliesToAllPages)
{
    TFakeReport report;
    Form->SetCurReport(&report);
    // Both the report and the rebuild flag are set before PrepareForPreview, which turns the
    // dialog into its preview form.
    Form->CanRebuild = false;
    Form->PrepareForPreview();
    // Columns cannot be edited in this variant, the height box takes on the "apply to all pages"
    // meaning, and the options tab is hidden.
    EXPECT_FALSE(Form->FSpinColCount->isEnabled());
    EXPECT_FALSE(Form->FSpinColGap->isEnabled());
    EXPECT_EQ(Form->chkUnlimitedHeight->text(), QStringLiteral("应用到所有页"));
    EXPECT_FALSE(Form->pgcSetup->isTabVisible(Form->pgcSetup->indexOf(Form->OptionsTab())));
}

// One box, two fields: the preview's variant shows and sets "apply to all
// pages", the designer's "unlimited height"; the other field passes through.
TEST_F(PageSetupTest, TheHeightBoxCarriesApplyToAllPagesOnlyInThePreview)
{
    // Two cases flip the box and two leave it. In the last two the other field differs from the
    // box both before and after, so showing or writing the wrong field is noticed.
    const struct
    {
        bool Mine, Other;  // the variant's field and the other one, coming in
        bool Box;          // the box as set before OK
    } cases[] = {{true, true, false}, {false, false, true}, {false, true, false}, {true, false, true}};
    for (const bool preview : {false, true})
        for (const auto &c : cases) {
            SCOPED_TRACE(testing::Message() << (preview ? "preview " : "designer ") << c.Mine << c.Other << c.Box);
            TDQPageSetupForm form;
            form.FCurPrinter = Printer.get();
            TDQPageSetting &s = *form.PageSetting();
            s.PageWidth = 2100;
            s.PageHeight = 2970;
            // These are references into the dialog's setting, not copies: the values read after
            // accept are those OK has written. The variant decides which field plays which part.
            bool &mine = preview ? s.ApplyToAllPages : s.UnlimitedHeight;
            bool &other = preview ? s.UnlimitedHeight : s.ApplyToAllPages;
            mine = c.Mine;
            other = c.Other;
            // Chosen before Init and FormShow, so that the box is filled from the field belonging
            // to the variant.
            if (preview)
                form.PrepareForPreview();
            form.Init();
            form.FormShow();
            EXPECT_EQ(form.chkUnlimitedHeight->isChecked(), c.Mine);
            form.chkUnlimitedHeight->setChecked(c.Box);
            form.accept();
            ASSERT_EQ(form.result(), mrOk);
            EXPECT_EQ(mine, c.Box);
            // The field without a box must come out as it went in, whatever the box was set to.
            EXPECT_EQ(other, c.Other);
        }
}

TEST_F(PageSetupTest, CaptionsComeFromTheStringTable)
{
    EXPECT_EQ(Form->windowTitle(), QStringLiteral("页面设置"));
    EXPECT_EQ(Form->pgcSetup->tabText(0), QStringLiteral("纸张类型"));
    EXPECT_EQ(Form->pgcSetup->tabText(1), QStringLiteral("纸张来源"));
    EXPECT_EQ(Form->chkUnlimitedHeight->text(), QStringLiteral("不限制高度"));
    // The size editor has to start level with its label, a check of the layout rather than of a
    // text.
    EXPECT_EQ(Form->FSpinPaperWidth->y(), Form->lblPaperWidth->y());
}

TEST_F(PageSetupTest, ThumbnailFitsThePageAndShowsItsMargins)
{
    // The upright page is limited by the height: 150 pixels high gives 2100 * 150 / 2970 = 106
    // wide. The landscape one is 184 wide, not the full 200, and 2100 * 184 / 2970 gives its
    // height of 130.
    const struct
    {
        int W, H;
        TDQPrinterOrientation Or;
        QSize Page;
    } cases[] = {{2100, 2970, dqpoPortrait, QSize(106, 150)}, {2970, 2100, dqpoLandscape, QSize(184, 130)}};
    for (const auto &c : cases) {
        Open(c.W, c.H, c.Or);
        // The size is set before drawing because the image is made as large as the widget.
        Form->FPreviewPage->resize(200, 150);
        Form->FPreviewPage->DrawPage();
        const QRect page = Form->FPreviewPage->PageRect();
        EXPECT_EQ(page.size(), c.Page);
        const QImage img = Form->FPreviewPage->PageImage();
        ASSERT_EQ(img.size(), QSize(200, 150));
        const QRgb face = ColorToQColor(clBtnFace).rgb(), window = ColorToQColor(clWindow).rgb();
        const QRgb grey = ColorToQColor(8421504).rgb();
        // Left of the page lies the dialog's face colour. The x is held at 0 so that a page
        // touching the edge does not give a negative coordinate.
        EXPECT_EQ(img.pixel(page.left() - 1 > 0 ? page.left() - 1 : 0, 0), face);
        EXPECT_EQ(img.pixel(page.left() + 2, page.top() + 2), window);         // paper outside the margins
        EXPECT_EQ(img.pixel(page.right() - 1, page.bottom() - 1), grey);       // shadow
        EXPECT_EQ(img.pixel(page.left() + 1, page.bottom() - 1), face);        // the shadow starts 6 in
        EXPECT_EQ(img.pixel(page.center()), window);                           // printable area
    }
}

TEST_F(PageSetupTest, ThumbnailOfAnEmptyPageDrawsNothing)
{
    // A page without height has no proportions to scale by, so drawing must leave a null image
    // instead of dividing by zero.
    Open(2100, 0);
    Form->FPreviewPage->resize(200, 150);
    Form->FPreviewPage->DrawPage();
    EXPECT_TRUE(Form->FPreviewPage->PageImage().isNull());
}

} // namespace
