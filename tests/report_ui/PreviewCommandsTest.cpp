// The preview's print, print-current-page, page-setup, save and export
// commands over prepared pages, with the fake printers, an answering print
// dialog and the fake file dialogs.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QKeyEvent>
#include <QFile>
#include <QMenu>
#include <QTemporaryDir>

#include "platform/core/Settings.h"
#include "report/engine/ExportFilter.h"
#include "report/engine/PrintSettings.h"
#include "report/ui/PageSetup.h"
#include "report/ui/Preview.h"
#include "report/ui/PreviewForm.h"
#include "report/ui/PreviewSearch.h"
#include "report/ui/ReportUi.h"
#include "tests/report_ui/DialogFixture.h"
#include "tests/report_ui/PreparedPages.h"

namespace {

// The report library's UI with a print dialog that answers by itself.
class AnsweringUi : public TDQReportUi
{
public:
    bool PrintDialog(TDQPrinter *, TDQPrintDialogOptions &Options, bool Show) override
    {
        Shown << Show;
        Offered = Options;
        if (!Answer)
            return false;
        Options.PageChoice = Choice;
        Options.PageText = PageText;
        Options.Copies = Copies;
        Options.Collate = Collate;
        Options.PrintBackGroundPicture = PrintBackground;
        return true;
    }
    QList<bool> Shown;
    TDQPrintDialogOptions Offered;
    bool Answer = true;
    TDQPrintDialogOptions::TPageChoice Choice = TDQPrintDialogOptions::pcAll;
    QString PageText;
    int Copies = 1;
    bool Collate = false;
    bool PrintBackground = true;
};

// What a print run saw: the background flag at its start and the indexes
// of the pages printed, in order.
struct PrintLog : TObject
{
    void Started(TDQReport *r) { Background << r->Build().Flag_PrintBackGroundPicture; }
    void Page(int32_t &Index, bool &) { Indexes << Index; }
    QList<bool> Background;
    QList<int> Indexes;
};

class PreviewCommands : public DialogTest
{
protected:
    void SetUp() override
    {
        DialogTest::SetUp();
        ChangeHost([this](TDQWindowHost &H) { H.EngineUi = &EngineUi; });
        DQRegisterEngineExportFilters();
        SetRegistryFileName(Dir.filePath(QStringLiteral("reg.ini")));
        R = PreparedReport(4);
        R->FModalPreview = false;
        R->ReportInfo.Title = QStringLiteral("Four");
        R->FOnPrintReportEvent = MakeMethod<&PrintLog::Started>(&Log);
        R->FOnEndPrintPage = MakeMethod<&PrintLog::Page>(&Log);
        Form = std::make_unique<TDQPreviewForm>();
        Form->Execute(R.get());
        Form->setAttribute(Qt::WA_DeleteOnClose, false);
        V = Form->Viewer();
    }
    void TearDown() override
    {
        Form.reset();
        R.reset();
        SetRegistryFileName(QString());
        DialogTest::TearDown();
    }
    QTemporaryDir Dir;
    AnsweringUi EngineUi;
    PrintLog Log;
    std::unique_ptr<TDQReport> R;
    std::unique_ptr<TDQPreviewForm> Form;
    TDQVirtualPreview *V = nullptr;
};

QString ReadAll(const QString &Name)
{
    QFile f(Name);
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

} // namespace

TEST_F(PreviewCommands, PrintAsksThenPrintsTheChosenPages)
{
    V->SetPage(3);
    R->FDefaultCopies = 3;
    // Cancelled: nothing printed.
    EngineUi.Answer = false;
    Form->Action(QStringLiteral("btnPrint"))->trigger();
    EXPECT_TRUE(Log.Indexes.isEmpty());
    EXPECT_TRUE(EngineUi.Offered.CanPrintCurrentPage);
    EXPECT_EQ(EngineUi.Offered.Copies, 3);

    const struct
    {
        TDQPrintDialogOptions::TPageChoice choice;
        const char *text;
        int copies;
        bool collate;
        QList<int> printed;
    } cases[] = {
        {TDQPrintDialogOptions::pcAll, "", 1, false, {0, 1, 2, 3}},
        {TDQPrintDialogOptions::pcCurrent, "", 1, false, {2}},
        // Collated: the list once per copy.
        {TDQPrintDialogOptions::pcList, "2,4", 2, true, {1, 3, 1, 3}},
    };
    EngineUi.Answer = true;
    for (const auto &c : cases) {
        Log.Indexes.clear();
        EngineUi.Choice = c.choice;
        EngineUi.PageText = QString::fromLatin1(c.text);
        EngineUi.Copies = c.copies;
        EngineUi.Collate = c.collate;
        Form->PrintClicked();
        EXPECT_EQ(Log.Indexes, c.printed) << c.text;
    }
    // The page shown stays.
    EXPECT_EQ(V->CurPage(), 3);
}

TEST_F(PreviewCommands, PrintCurrentPageHonoursTheBackgroundBoxAsPrintDoes)
{
    V->SetPage(2);
    for (bool noBackground : {false, true}) {
        SCOPED_TRACE(noBackground);
        Log.Background.clear();
        Log.Indexes.clear();
        R->FPrintbackgroundPicture = noBackground; // the box "不打印背景图"
        EngineUi.PrintBackground = !noBackground;  // the dialog shows the same box
        Form->PrintClicked();
        Form->PrintCurrentPageClicked();
        ASSERT_EQ(Log.Background.size(), 2);
        EXPECT_EQ(Log.Background[0], !noBackground);
        EXPECT_EQ(Log.Background[1], Log.Background[0]);
        // One copy of the current page, no dialog.
        EXPECT_EQ(Log.Indexes.mid(4), QList<int>{1});
    }
    EXPECT_EQ(EngineUi.Shown.size(), 2);
}

// Without a printer the print button still opens the dialog, which can
// print to a file; the current page, printed without asking, does not
// print.
TEST_F(PreviewCommands, NoPrinterOnlyTheDialogPrints)
{
    Install(std::make_shared<FakePrintBackend>());
    Form->SetButtonsVisible();
    EXPECT_TRUE(Form->Action(QStringLiteral("btnPrint"))->isEnabled());
    EXPECT_TRUE(V->CanPrint());
    EXPECT_FALSE(V->CanPrintCurrentPage());
    EngineUi.Answer = false;
    Form->PrintClicked();
    Form->PrintCurrentPageClicked();
    EXPECT_TRUE(Log.Indexes.isEmpty());
    EXPECT_EQ(EngineUi.Shown.size(), 1);
}

TEST_F(PreviewCommands, NothingWhileABuildRuns)
{
    V->BeginPrepareReport(R.get(), true);
    EXPECT_FALSE(Form->Action(QStringLiteral("btnPrint"))->isEnabled());
    EXPECT_FALSE(Form->Action(QStringLiteral("btnPageSetup"))->isEnabled());
    EXPECT_EQ(Form->Action(QStringLiteral("BtnExit"))->text(), QString::fromUtf8("取消"));
    Form->PrintClicked();
    Form->PrintCurrentPageClicked();
    EXPECT_FALSE(V->DlgPageSetup());
    EXPECT_FALSE(V->SaveToFile(Dir.filePath(QStringLiteral("x.dqp")), 1));
    EXPECT_TRUE(Log.Indexes.isEmpty());
    V->EndPrepareReport(R.get(), true);
    EXPECT_TRUE(Form->Action(QStringLiteral("btnPrint"))->isEnabled());
}

namespace {

struct Saver : TObject
{
    void Save(TDQReport *) { ++Calls; }
    int Calls = 0;
};

struct SetupLog : TObject
{
    void After(TDQPageSetting *s) { Titles << s->Title; }
    QStringList Titles;
};

} // namespace

TEST_F(PreviewCommands, PageSetupUsesTheReportsPrinterAndAppliesTheMargins)
{
    SetupLog after;
    R->FOnAfterPreviewPageSetup = MakeMethod<&SetupLog::After>(&after);
    V->SetPage(2);
    TDQPrinter *seen = nullptr;
    bool applyAll = true;
    V->OnRunPageSetup = [&](TDQPageSetupForm &f) {
        seen = f.FCurPrinter;
        TDQPageSetting *s = f.PageSetting();
        EXPECT_DOUBLE_EQ(s->MarginLeft(), 10.0);
        EXPECT_TRUE(s->ApplyToAllPages);
        EXPECT_FALSE(s->UnlimitedHeight);
        s->SetValue(0, 25.0);
        s->SetValue(1, 12.5);
        s->ApplyToAllPages = applyAll;
        s->Title = QStringLiteral("Set");
        return true;
    };
    ASSERT_TRUE(V->DlgPageSetup());
    EXPECT_EQ(seen, R->GetPrinter());
    TDQEndPage *page = R->EndPages()->Pages(1);
    EXPECT_EQ(page->FmmMarginLeft, 25000);
    EXPECT_EQ(page->FmmMarginTop, 12500);
    // Applied to all pages: the template page takes them too.
    auto *tp = dynamic_cast<TDQReportPage *>(R->Pages()->Pages(0));
    EXPECT_EQ(tp->FmmMarginLeft, 25000);
    EXPECT_EQ(R->ReportInfo.Title, QStringLiteral("Set"));
    EXPECT_EQ(after.Titles, QStringList{QStringLiteral("Set")});
    // Pages loaded or made without a build cannot be rebuilt: back to page 1.
    EXPECT_EQ(V->CurPage(), 1);

    // Only this page, and a cancelled dialog, leave the template alone.
    applyAll = false;
    V->SetPage(3);
    V->OnRunPageSetup = [&](TDQPageSetupForm &f) {
        f.PageSetting()->SetValue(0, 5.0);
        f.PageSetting()->ApplyToAllPages = false;
        return true;
    };
    ASSERT_TRUE(V->DlgPageSetup());
    EXPECT_EQ(R->EndPages()->Pages(2)->FmmMarginLeft, 5000);
    EXPECT_EQ(tp->FmmMarginLeft, 25000);
    V->OnRunPageSetup = [](TDQPageSetupForm &f) {
        f.PageSetting()->SetValue(0, 1.0);
        return false;
    };
    EXPECT_FALSE(V->DlgPageSetup());
    EXPECT_EQ(R->EndPages()->Pages(0)->FmmMarginLeft, 10000);
    // The title typed in page setup stays the report's own when the
    // preview lets it go.
    V->Disconnect();
    EXPECT_EQ(R->ReportInfo.Title, QStringLiteral("Set"));
}

// 横向 chosen in the page setup of an A4 prepared page turns the page: it
// is shown lying and prints on A4 landscape, not on a paper of its own.
TEST_F(PreviewCommands, LandscapeFromPageSetupTurnsThePreparedPage)
{
    for (int i = 0; i < R->EndPages()->Count(); ++i) {
        TDQEndPage *p = R->EndPages()->Pages(i);
        p->FPageSize = 9;
        p->FPageWidth = 2100;
        p->FPageHeight = 2970;
        p->PrinterInfo.ScreenPageWidth = 794;
        p->PrinterInfo.ScreenPageHeight = 1123;
    }
    V->Connect(R.get());
    V->OnRunPageSetup = [](TDQPageSetupForm &f) {
        f.PrepareForPreview();
        f.Init();
        f.FormShow();
        f.rdbLandscape->click();
        f.PageSetting()->ApplyToAllPages = false;
        f.btnOKClick();
        f.accept();
        return true;
    };
    ASSERT_TRUE(V->DlgPageSetup());
    TDQEndPage *page = R->EndPages()->Pages(0);
    EXPECT_EQ(page->FPageOrientation, dqpoLandscape);
    EXPECT_EQ(page->FPageSize, 9);
    EXPECT_EQ(page->FPageWidth, 2970);
    EXPECT_EQ(page->FPageHeight, 2100);
    const TRect shown = V->PageDrawRect(0);
    EXPECT_GT(shown.Width(), shown.Height());
    // The other pages keep standing.
    EXPECT_EQ(R->EndPages()->Pages(1)->FPageWidth, 2100);

    EngineUi.PageText = QStringLiteral("1");
    EngineUi.Choice = TDQPrintDialogOptions::pcList;
    V->Print();
    ASSERT_EQ(Backend->Jobs().size(), 1u);
    const auto &job = *Backend->Jobs()[0];
    EXPECT_EQ(job.Settings.PaperCode, 9);
    EXPECT_TRUE(job.Settings.Landscape);
    EXPECT_FALSE(job.Settings.PaperFitted);
    ASSERT_EQ(job.Pages.size(), 1u);
    EXPECT_NEAR(job.Pages[0].Geometry.WidthPoints, 842, 1);
    EXPECT_NEAR(job.Pages[0].Geometry.HeightPoints, 595, 1);
}

TEST_F(PreviewCommands, SaveAndExportThroughTheDialogsAndTheFilterRegistry)
{
    // SaveToFile: a prepared-report file under ".dqp" whatever the name's
    // extension; an export under the filter's; nothing without the filter
    // or with export off.
    const QString base = Dir.filePath(QStringLiteral("out"));
    EXPECT_TRUE(V->SaveToFile(base + QStringLiteral(".txt"), 1));
    EXPECT_TRUE(QFile::exists(base + QStringLiteral(".dqp")));
    EXPECT_TRUE(V->SaveToFile(Dir.filePath(QStringLiteral("zero.abc")), 0));
    EXPECT_TRUE(QFile::exists(Dir.filePath(QStringLiteral("zero.dqp"))));
    EXPECT_TRUE(V->SaveToFile(base + QStringLiteral(".dqp"), 2));
    EXPECT_TRUE(ReadAll(base + QStringLiteral(".txt")).startsWith(QStringLiteral("Page=1\nPage 1\n")));
    EXPECT_FALSE(V->SaveToFile(Dir.filePath(QStringLiteral("none")), 2 + 99));
    R->FCanExport = false;
    EXPECT_FALSE(V->SaveToFile(Dir.filePath(QStringLiteral("off")), 2));
    EXPECT_FALSE(QFile::exists(Dir.filePath(QStringLiteral("off.txt"))));
    R->FCanExport = true;

    // The save dialog: the extension chosen picks the filter.
    Ui.FileAnswer = true;
    Ui.FileName = Dir.filePath(QStringLiteral("viadialog.txt"));
    Form->SaveFile();
    EXPECT_TRUE(ReadAll(Ui.FileName).contains(QStringLiteral("Page 4")));
    Ui.FileName = Dir.filePath(QStringLiteral("viadialog.dqp"));
    Form->SaveFile();
    TDQReport back;
    ASSERT_TRUE(back.LoadPreparedReport(Ui.FileName));
    EXPECT_EQ(back.EndPages()->Count(), 4);

    // The export menu: one item per registered filter.
    const QList<QAction *> items = Form->ExportMenu()->actions();
    ASSERT_EQ(items.size(), DQExportFilterNames().size());
    EXPECT_EQ(items[DQExportFilterNames().indexOf(QStringLiteral("text"))]->text(), QString::fromUtf8("文本文件"));
    Ui.FileName = Dir.filePath(QStringLiteral("menu"));
    items[DQExportFilterNames().indexOf(QStringLiteral("text"))]->trigger();
    EXPECT_TRUE(ReadAll(Dir.filePath(QStringLiteral("menu.txt"))).contains(QStringLiteral("Page=4")));

    // A report's own save handler replaces the dialog.
    Saver saver;
    R->FOnPreviewSaveReportEvent = MakeMethod<&Saver::Save>(&saver);
    Ui.FileAnswer = false;
    Form->SaveFile();
    EXPECT_EQ(saver.Calls, 1);
}

// A prepared report opened in the window gives it its name: the report's
// title as the file keeps it, else the file's name.
TEST_F(PreviewCommands, TheTitleFollowsAnOpenedPreparedReport)
{
    const QString titled = Dir.filePath(QStringLiteral("titled.dqp"));
    const QString untitled = Dir.filePath(QStringLiteral("untitled.dqp"));
    ASSERT_TRUE(V->SaveToFile(titled, 1));
    R->ReportInfo.Title.clear();
    ASSERT_TRUE(V->SaveToFile(untitled, 1));
    const struct
    {
        QString file;
        QString title;
    } cases[] = {
        {titled, QStringLiteral("预览 - Four")},
        {untitled, QStringLiteral("预览 - untitled.dqp")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.file.toStdString());
        R->ReportInfo.Title = QStringLiteral("Shown before");
        Form->SetCaption(QStringLiteral("预览 - Shown before"));
        Ui.FileAnswer = true;
        Ui.FileName = c.file;
        Form->OpenFile(false);
        EXPECT_EQ(Form->windowTitle(), c.title);
    }
    // Cancelled: the name stays.
    Ui.FileAnswer = false;
    Form->OpenFile(false);
    EXPECT_EQ(Form->windowTitle(), QStringLiteral("预览 - untitled.dqp"));
}

namespace {

void Press(QWidget *W, int Key, Qt::KeyboardModifiers Mods)
{
    QKeyEvent e(QEvent::KeyPress, Key, Mods);
    QApplication::sendEvent(W, &e);
}

QAction *Named(QMenu *Menu, const QString &Name)
{
    for (QAction *a : Menu->actions())
        if (a->objectName() == Name)
            return a;
    return nullptr;
}

} // namespace

TEST_F(PreviewCommands, KeysReachTheToolbarCommands)
{
    V->SetPage(3);
    EngineUi.Answer = false;
    Press(Form.get(), Qt::Key_P, Qt::ControlModifier);
    EXPECT_EQ(EngineUi.Shown.size(), 1);
    // Ctrl+Alt+P: the current page at once.
    Press(Form.get(), Qt::Key_P, Qt::ControlModifier | Qt::AltModifier);
    EXPECT_EQ(EngineUi.Shown.size(), 1);
    EXPECT_EQ(Log.Indexes, QList<int>{2});
    // Ctrl+S and Ctrl+O go to the file dialogs.
    Ui.FileAnswer = true;
    Ui.FileName = Dir.filePath(QStringLiteral("keys.dqp"));
    Press(Form.get(), Qt::Key_S, Qt::ControlModifier);
    EXPECT_TRUE(QFile::exists(Ui.FileName));
    Press(Form.get(), Qt::Key_O, Qt::ControlModifier);
    EXPECT_EQ(V->TotalPages(), 4);
    EXPECT_EQ(V->CurPage(), 1);
    // Ctrl+F opens the search.
    int asked = 0;
    V->OnRunFindDialog = [&](TDQPreviewSearchForm &) {
        ++asked;
        return false;
    };
    Press(Form.get(), Qt::Key_F, Qt::ControlModifier);
    EXPECT_EQ(asked, 1);
    // Without printers Ctrl+P still asks (the dialog prints to a file);
    // Ctrl+Alt+P, which asks nothing, does nothing.
    Install(std::make_shared<FakePrintBackend>());
    Form->SetButtonsVisible();
    Press(Form.get(), Qt::Key_P, Qt::ControlModifier);
    Press(Form.get(), Qt::Key_P, Qt::ControlModifier | Qt::AltModifier);
    EXPECT_EQ(EngineUi.Shown.size(), 2);
    EXPECT_EQ(Log.Indexes.size(), 1);
}

TEST_F(PreviewCommands, PopupMenuZoomsAndPrintsAndTheZoomIsRemembered)
{
    QStringList names;
    Ui.MenuAction = [&](QMenu *m) {
        for (QAction *a : m->actions())
            if (!a->isSeparator())
                names << a->objectName();
        return Named(m, QStringLiteral("itmScale150"));
    };
    Form->PopupMenu(QPoint(10, 10));
    EXPECT_DOUBLE_EQ(V->Zoom(), 150);
    // No drill-down bands and no designer: no expand or page entries; the
    // print settings file's two.
    EXPECT_EQ(names, (QStringList{"itmScale200", "itmScale150", "itmScale100", "itmScale75", "itmScale50",
                                  "itmScale25", "itmScale10", "itmPageWidth", "itmOnePage", "itmDoublePage",
                                  "itmPrint", "itmPrintCurrentPage", "itmLoadIni", "itmSaveIni"}));
    // The next window of a report with the default zoom opens at 150 %.
    auto other = PreparedReport(2);
    other->FModalPreview = false;
    TDQPreviewForm second;
    second.Execute(other.get());
    second.setAttribute(Qt::WA_DeleteOnClose, false);
    EXPECT_DOUBLE_EQ(second.Viewer()->Zoom(), 150);
    // The whole-page entry, and printing the current page from the menu.
    Ui.MenuAction = [](QMenu *m) { return Named(m, QStringLiteral("itmOnePage")); };
    Form->PopupMenu(QPoint(10, 10));
    EXPECT_EQ(V->ZoomMode(), dqmdOnePage);
    V->SetPage(4);
    Ui.MenuAction = [](QMenu *m) { return Named(m, QStringLiteral("itmPrintCurrentPage")); };
    Form->PopupMenu(QPoint(10, 10));
    EXPECT_EQ(Log.Indexes, QList<int>{3});
    Form->ZoomMenu(100);
}

TEST_F(PreviewCommands, PrintSettingsThroughAnIniFileForOneTransfer)
{
    TDQSaveReportOptions *o = R->SaveReportOptions();
    o->SetUseRegistry(true);
    o->SetAutoLoadSaveSetting(false);
    R->FmmPrintOffsetLeft = 4000;
    Ui.FileAnswer = true;
    Ui.FileName = Dir.filePath(QStringLiteral("settings"));
    // The clerk reaches both from the window's menu.
    const auto choose = [this](const char *Entry) {
        Ui.MenuAction = [Entry](QMenu *m) { return Named(m, QString::fromLatin1(Entry)); };
        Form->PopupMenu(QPoint(10, 10));
    };
    choose("itmSaveIni");
    const QString ini = Dir.filePath(QStringLiteral("settings.ini"));
    EXPECT_TRUE(QFile::exists(ini));
    // The report's own store is back.
    EXPECT_TRUE(o->UseRegistry());
    EXPECT_FALSE(o->AutoLoadSaveSetting());
    EXPECT_TRUE(o->IniFileName().isEmpty());

    R->FmmPrintOffsetLeft = 0;
    Ui.FileName = ini;
    choose("itmLoadIni");
    EXPECT_EQ(R->FmmPrintOffsetLeft, 4000);
    // Cancelled: nothing read.
    R->FmmPrintOffsetLeft = 7;
    Ui.FileAnswer = false;
    Form->LoadIni(false);
    EXPECT_EQ(R->FmmPrintOffsetLeft, 7);
}

TEST_F(PreviewCommands, AddInsertAndDeletePages)
{
    auto marker = [&](int Index) { return R->EndPages()->Pages(Index)->EndPageStream()->Size(); };
    V->SetPage(1);
    V->InsertPageBefore();
    EXPECT_EQ(V->TotalPages(), 5);
    // The new blank page is first; the pages that were there follow.
    EXPECT_EQ(marker(0), 0);
    EXPECT_GT(marker(1), 0);
    EXPECT_TRUE(R->Modified());
    V->Last();
    V->InsertPageAfter();
    EXPECT_EQ(V->TotalPages(), 6);
    EXPECT_EQ(marker(5), 0);
    V->AddPage();
    EXPECT_EQ(V->TotalPages(), 7);
    // Deleting asks; No keeps the page.
    Ui.BoxAnswer = mrNo;
    EXPECT_FALSE(V->DeletePage(0));
    EXPECT_EQ(Ui.BoxTexts.value(0), QString::fromUtf8("删除该页吗?"));
    Ui.BoxAnswer = mrYes;
    V->SetPage(3);
    EXPECT_TRUE(V->DeletePage(0));
    EXPECT_EQ(V->TotalPages(), 6);
    EXPECT_EQ(V->CurPage(), 1);
    EXPECT_GT(marker(0), 0);
    // Never the only page; no designer, no editing.
    auto single = PreparedReport(1);
    TDQVirtualPreview one;
    one.Connect(single.get());
    EXPECT_FALSE(one.DeletePage(0));
    EXPECT_EQ(single->EndPages()->Count(), 1);
    EXPECT_FALSE(V->EditPage(0));
    EXPECT_FALSE(V->EditPage(-1));
    one.Disconnect();
}

TEST_F(PreviewCommands, ToolbarFollowsPreviewButtons)
{
    const QStringList names{"cmbZoom", "btnFind", "btnOpen", "btnSave", "btnPrint", "btnPageSetup", "BtnExit",
                            "btnTop", "btnPrev", "btnNext", "btnLast"};
    auto visible = [&] {
        QStringList shown;
        for (const QString &n : names)
            if (QAction *a = Form->findChild<QAction *>(n); a && a->isVisible())
                shown << n;
        return shown;
    };
    // The default set shows everything there is; without an outline its
    // button stays away.
    Form->SetButtonsVisible();
    EXPECT_EQ(R->FPreviewButtons, 1663);
    EXPECT_EQ(visible(), names);
    EXPECT_FALSE(Form->Action(QStringLiteral("btnShowOutline"))->isVisible());
    const struct
    {
        int bit;
        QStringList hidden;
    } cases[] = {{0, {"cmbZoom"}},     {1, {"btnOpen"}},      {2, {"btnSave"}},
                 {3, {"btnPrint"}},    {4, {"btnFind"}},      {5, {"btnPageSetup"}},
                 {6, {"BtnExit"}},     {10, {"btnTop", "btnPrev", "btnNext", "btnLast"}}};
    for (const auto &c : cases) {
        R->FPreviewButtons = uint16_t(1663 & ~(1u << c.bit));
        Form->SetButtonsVisible();
        QStringList expected = names;
        for (const QString &h : c.hidden)
            expected.removeAll(h);
        EXPECT_EQ(visible(), expected) << c.bit;
        // The page box goes with the navigator buttons.
        EXPECT_EQ(Form->PageBox()->isVisibleTo(Form.get()), c.bit != 10) << c.bit;
    }
    // The line before the design button parts it from file and print
    // buttons only: a spreadsheet button that no filter serves counts not.
    R->FPreviewButtons = uint16_t((1u << dqpbZoom) | (1u << dqpbSaveToXLS) | (1u << dqpbDesign));
    Form->SetButtonsVisible();
    EXPECT_FALSE(Form->Action(QStringLiteral("ToolbarSep973"))->isVisible());
    R->FPreviewButtons |= 1u << dqpbPageSetup;
    Form->SetButtonsVisible();
    EXPECT_TRUE(Form->Action(QStringLiteral("ToolbarSep973"))->isVisible());
    R->FPreviewButtons = 1663;
    Form->SetButtonsVisible();
    // The find button searches, and so does Ctrl+F, but not while the
    // report hides the button.
    int asked = 0;
    V->OnRunFindDialog = [&](TDQPreviewSearchForm &) { return ++asked, false; };
    Form->Action(QStringLiteral("btnFind"))->trigger();
    EXPECT_EQ(asked, 1);
    Press(Form.get(), Qt::Key_F, Qt::ControlModifier);
    EXPECT_EQ(asked, 2);
    R->FPreviewButtons = uint16_t(1663 & ~(1u << dqpbFind));
    Form->SetButtonsVisible();
    Press(Form.get(), Qt::Key_F, Qt::ControlModifier);
    EXPECT_EQ(asked, 2);
    R->FPreviewButtons = 1663;
    Form->SetButtonsVisible();
}
