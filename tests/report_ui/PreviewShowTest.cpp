// The engine's show operation with the real preview window: the window
// opens first and the build runs inside it (modeless and modal), the pages
// of the final pass appear while it runs, closing stops it and closes the
// window once it has ended, Escape and the exit button stop it, and the
// report going first closes the window. A printer chosen in the print
// dialog stays the report's through page setup and the rebuild after it.
#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QPointer>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QTemporaryDir>
#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>

#include "platform/core/Settings.h"
#include "platform/widgets/SpinEdit.h"
#include "report/engine/Bands.h"
#include "report/engine/DQReport.h"
#include "report/engine/EndPages.h"
#include "report/ui/PageSetup.h"
#include "report/ui/Preview.h"
#include "report/ui/PreviewForm.h"
#include "report/ui/PrintDialog.h"
#include "report/ui/ProgressForm.h"
#include "report/ui/ReportUi.h"
#include "tests/support/TemplateParts.h"
#include "tests/report_ui/DialogFixture.h"

namespace {

class PreviewShow : public DialogTest
{
protected:
    void SetUp() override
    {
        DialogTest::SetUp();
        AddReportUi();
        SetRegistryFileName(Dir.filePath(QStringLiteral("reg.ini")));
    }
    void TearDown() override
    {
        SetRegistryFileName(QString());
        DialogTest::TearDown();
    }
    // Pages of eight numbered rows: four for the default 25 records.
    static std::unique_ptr<TDQReport> Rows(const char *Records = "25")
    {
        auto r = std::make_unique<TDQReport>();
        r->FShowErrorMsg = false;
        r->FShowProgress = false;
        r->ReportInfo.Title = QStringLiteral("Rows");
        TDQReportPage *page = templateparts::AddPage(*r);
        templateparts::Band<TDQBandMasterData>(page, "M", 0, "[_DQ_Line]")->SetDataSetName(Records);
        return r;
    }
    static TDQPreviewForm *FormOf(TDQReport &r)
    {
        auto *link = dynamic_cast<TDQPreviewLink *>(r.CurPreview());
        return link ? dynamic_cast<TDQPreviewForm *>(link->Control()->window()) : nullptr;
    }
    static void RunTimer(TDQReport &r)
    {
        while (r.TimerPending())
            QApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
    // The report in a modeless preview, its pages built.
    static QPointer<TDQPreviewForm> ShowBuilt(TDQReport &r)
    {
        r.FModalPreview = false;
        r.ShowReport();
        QPointer<TDQPreviewForm> form = FormOf(r);
        if (form)
            RunTimer(r);
        return form;
    }
    QTemporaryDir Dir;
};

struct ProgressHook : TObject
{
    void Progress(int32_t Page)
    {
        Pages << Page;
        if (Hook)
            Hook(Page);
    }
    QList<int> Pages;
    std::function<void(int)> Hook;
};

} // namespace

TEST_F(PreviewShow, ModelessWindowShowsTheBuildItRan)
{
    auto r = Rows();
    r->FModalPreview = false;
    r->ShowReport();
    QPointer<TDQPreviewForm> form = FormOf(*r);
    ASSERT_TRUE(form);
    EXPECT_TRUE(form->isVisible());
    EXPECT_EQ(form->windowTitle(), QString::fromUtf8("预览 - Rows"));
    // Open before the build: no pages yet.
    EXPECT_EQ(form->Viewer()->TotalPages(), 0);
    RunTimer(*r);
    TDQVirtualPreview *v = form->Viewer();
    EXPECT_FALSE(v->PrepareReportFlag());
    EXPECT_EQ(v->TotalPages(), 4);
    EXPECT_EQ(v->StatusText(0), QString::fromUtf8("页 1/4"));
    form->resize(600, 500);
    QApplication::processEvents();
    // Page 1 is drawn, centred: white paper inside the grey document.
    const QImage shot = v->DrawPanel()->grab().toImage();
    EXPECT_EQ(shot.pixel(5, 5), qRgb(0x80, 0x80, 0x80));
    EXPECT_EQ(shot.pixel(shot.width() / 2, 30), qRgb(255, 255, 255));
    form->close();
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(form.isNull());
    EXPECT_EQ(r->CurPreview(), nullptr);
}

// During the build closing the window stops the build and the window
// closes when it has ended; Escape stops the build and the window stays.
TEST_F(PreviewShow, ClosingOrEscapeDuringTheBuildStopsIt)
{
    for (const bool close : {true, false}) {
        SCOPED_TRACE(close ? "close" : "escape");
        auto r = Rows();
        r->FModalPreview = false;
        ProgressHook hook;
        bool stayed = false;
        hook.Hook = [&](int Page) {
            TDQPreviewForm *form = FormOf(*r);
            if (Page != 2 || !form)
                return;
            if (close) {
                stayed = !form->close() && form->isVisible();
            } else {
                QKeyEvent esc(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
                QApplication::sendEvent(form, &esc);
                stayed = form->isVisible();
            }
        };
        r->FOnProgress = MakeMethod<&ProgressHook::Progress>(&hook);
        r->ShowReport();
        QPointer<TDQPreviewForm> form = FormOf(*r);
        RunTimer(*r);
        EXPECT_TRUE(stayed);
        EXPECT_TRUE(r->FTerminated);
        // Stopped at the second page: the rest was never built.
        EXPECT_LT(r->EndPages()->Count(), 4);
        for (int i = 0; i < 10; ++i) {
            QApplication::processEvents();
            QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
        EXPECT_EQ(form.isNull(), close);
        if (!close && form) {
            EXPECT_FALSE(form->Viewer()->PrepareReportFlag());
            // After the build the same key closes the window.
            QKeyEvent esc(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
            QApplication::sendEvent(form, &esc);
            QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            EXPECT_TRUE(form.isNull());
        }
    }
}

TEST_F(PreviewShow, ModalWindowReturnsWhenClosed)
{
    auto r = Rows();
    r->FModalPreview = true;
    // Closes the window once its build is done, from inside its loop.
    int seenPages = -1;
    QTimer closer;
    QObject::connect(&closer, &QTimer::timeout, [&] {
        TDQPreviewForm *form = FormOf(*r);
        if (!form || r->Busy() || r->TimerPending() || !form->isVisible())
            return;
        seenPages = form->Viewer()->TotalPages();
        form->close();
    });
    closer.start(0);
    r->ShowReport();
    closer.stop();
    EXPECT_EQ(seenPages, 4);
    EXPECT_EQ(r->CurPreview(), nullptr);
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

TEST_F(PreviewShow, ReportGoingFirstClosesItsWindow)
{
    auto r = Rows();
    r->FModalPreview = false;
    r->ShowReport();
    QPointer<TDQPreviewForm> form = FormOf(*r);
    RunTimer(*r);
    ASSERT_TRUE(form);
    r.reset();
    EXPECT_EQ(form->Viewer()->Report(), nullptr);
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(form.isNull());
}

namespace {

// What the window shows at each page the build reports (the window has
// taken in the page before).
struct BuildSight
{
    int Page;
    bool FinalPass;
    bool Busy;
    int TotalPages;
    bool PagePainted; // page 1 among the pages the panel painted last
    QString Status;
    QString PageBox;
};

} // namespace

TEST_F(PreviewShow, PagesAppearWhileTheBuildRuns)
{
    for (const bool twoPass : {false, true}) {
        SCOPED_TRACE(twoPass ? "two passes" : "one pass");
        // 60 records: eight pages.
        auto r = Rows("60");
        r->FModalPreview = false;
        r->FDoublePass = twoPass;
        QList<BuildSight> seen;
        ProgressHook hook;
        hook.Hook = [&](int Page) {
            TDQPreviewForm *form = FormOf(*r);
            ASSERT_TRUE(form);
            TDQVirtualPreview *v = form->Viewer();
            seen.append(BuildSight{Page, !twoPass || r->Build().FFinalPass, r->Busy(), v->TotalPages(),
                                   v->DrawPanel()->FVisiblePages.contains(0), v->StatusText(0),
                                   form->PageBox()->text()});
        };
        r->FOnProgress = MakeMethod<&ProgressHook::Progress>(&hook);
        r->ShowReport();
        QPointer<TDQPreviewForm> form = FormOf(*r);
        ASSERT_TRUE(form);
        form->resize(600, 500);
        // Every page's progress reaches the status bar.
        form->Viewer()->FBuildRefreshMs = 0;
        RunTimer(*r);
        ASSERT_EQ(r->EndPages()->Count(), 8);
        ASSERT_FALSE(seen.isEmpty());
        for (const BuildSight &s : seen)
            EXPECT_TRUE(s.Busy);
        // The first pass shows no pages: they are made again.
        int k = 0;
        for (; k < seen.size() && !seen[k].FinalPass; ++k) {
            EXPECT_EQ(seen[k].TotalPages, 0);
            EXPECT_FALSE(seen[k].PagePainted);
            // (The window hears of a page after the hook.)
            if (k > 0) {
                EXPECT_EQ(seen[k].Status, QString::fromUtf8("第一次处理: %1").arg(seen[k - 1].Page));
            }
        }
        EXPECT_EQ(k > 0, twoPass);
        // The final pass: the count grows page by page, and page 1 is on
        // screen (with the page box at 1) long before the build ends.
        int painted = -1;
        for (int i = k + 1; i < seen.size(); ++i) {
            EXPECT_GE(seen[i].TotalPages, seen[i - 1].TotalPages);
            if (painted < 0 && seen[i].PagePainted)
                painted = seen[i].TotalPages;
        }
        EXPECT_GE(seen.last().TotalPages, 7);
        EXPECT_GE(painted, 1);
        EXPECT_LE(painted, 3);
        const BuildSight &late = seen.last();
        EXPECT_EQ(late.PageBox, QStringLiteral("1"));
        const QString status = twoPass ? QStringLiteral("页 1/%1/8").arg(late.TotalPages)
                                       : QStringLiteral("页 1/%1").arg(late.TotalPages);
        EXPECT_EQ(late.Status, status);
        EXPECT_EQ(form->Viewer()->StatusText(0), QString::fromUtf8("页 1/8"));
        form->close();
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

// The exit button stops the build; the window stays with the pages made
// until then, and page 1 is drawn.
TEST_F(PreviewShow, ExitButtonStopsTheBuildAndKeepsItsPages)
{
    auto r = Rows("60");
    r->FModalPreview = false;
    ProgressHook hook;
    hook.Hook = [&](int Page) {
        if (Page == 3)
            if (TDQPreviewForm *form = FormOf(*r))
                form->Action(QStringLiteral("BtnExit"))->trigger();
    };
    r->FOnProgress = MakeMethod<&ProgressHook::Progress>(&hook);
    QPointer<TDQPreviewForm> form = ShowBuilt(*r);
    ASSERT_TRUE(form);
    EXPECT_TRUE(r->FTerminated);
    QApplication::processEvents();
    ASSERT_TRUE(form);
    EXPECT_TRUE(form->isVisible());
    TDQVirtualPreview *v = form->Viewer();
    EXPECT_FALSE(v->PrepareReportFlag());
    EXPECT_EQ(v->TotalPages(), 3);
    EXPECT_EQ(r->EndPages()->Count(), 3);
    // The pages shown are those of a cancelled build, and it says so.
    EXPECT_EQ(v->StatusText(0), QString::fromUtf8("页 1/3  报表处理已被用户取消"));
    const QImage shot = v->DrawPanel()->grab().toImage();
    EXPECT_EQ(shot.pixel(shot.width() / 2, 30), qRgb(255, 255, 255));
    form->close();
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(form.isNull());
}

// Closing the window in the first pass of a two-pass report: no final
// pass is started, and the window closes once the build has wound down.
TEST_F(PreviewShow, ClosingInTheFirstPassEndsTheBuildThere)
{
    auto r = Rows("60");
    r->FModalPreview = false;
    r->FDoublePass = true;
    bool finalPass = false;
    ProgressHook hook;
    hook.Hook = [&](int Page) {
        finalPass = finalPass || r->Build().FFinalPass;
        if (Page == 2 && !r->Build().FFinalPass)
            if (TDQPreviewForm *form = FormOf(*r))
                form->close();
    };
    r->FOnProgress = MakeMethod<&ProgressHook::Progress>(&hook);
    QPointer<TDQPreviewForm> form = ShowBuilt(*r);
    ASSERT_TRUE(form);
    EXPECT_TRUE(r->FTerminated);
    EXPECT_FALSE(finalPass);
    for (int i = 0; i < 10 && form; ++i) {
        QApplication::processEvents();
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    EXPECT_TRUE(form.isNull());
    EXPECT_EQ(r->CurPreview(), nullptr);
}

// The printer chosen in the print dialog is the one page setup shows; OK
// there keeps it (or takes the one chosen there), and after the rebuild
// the print dialog offers it and the pages go to it.
TEST_F(PreviewShow, PrinterChosenToPrintOnStaysThroughPageSetupAndTheRebuild)
{
    const struct
    {
        const char *name;
        QString inPageSetup; // chosen in page setup; empty: left as shown
        QString printsOn;
    } cases[] = {
        {"kept in page setup", QString(), QStringLiteral("Labels")},
        {"another chosen in page setup", QStringLiteral("Laser"), QStringLiteral("Laser")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        auto r = Rows();
        r->FModalPreview = false;
        // As the waybill program and the designer leave a report: it names
        // the default printer.
        r->SetPrinterIndex(0);
        ASSERT_EQ(r->PrinterName(), QString::fromUtf8("默认打印机"));
        QPointer<TDQPreviewForm> form = ShowBuilt(*r);
        ASSERT_TRUE(form);
        ASSERT_EQ(form->Viewer()->TotalPages(), 4);

        const size_t jobs = Backend->Jobs().size();
        PrintFrom(*form, QStringLiteral("Labels"));
        ASSERT_EQ(Backend->Jobs().size(), jobs + 1);
        EXPECT_EQ(Backend->Jobs().back()->Printer, QStringLiteral("Labels"));

        QString shown;
        QTimer::singleShot(0, [&] {
            auto *dialog = dynamic_cast<TDQPageSetupForm *>(QApplication::activeModalWidget());
            if (!dialog)
                return;
            shown = dialog->cmbPrinterNames->currentText();
            if (!c.inPageSetup.isEmpty()) {
                dialog->cmbPrinterNames->setCurrentIndex(dialog->cmbPrinterNames->findText(c.inPageSetup));
                emit dialog->cmbPrinterNames->activated(dialog->cmbPrinterNames->currentIndex());
            }
            for (QPushButton *button : dialog->findChildren<QPushButton *>())
                if (button->text() == QString::fromUtf8("确认"))
                    button->click();
        });
        form->Action(QStringLiteral("btnPageSetup"))->trigger();
        EXPECT_EQ(shown, QStringLiteral("Labels"));
        // Rebuilt.
        EXPECT_EQ(form->Viewer()->TotalPages(), 4);
        EXPECT_EQ(r->PrinterName(), c.printsOn);

        EXPECT_EQ(PrintFrom(*form, QString()), c.printsOn);
        ASSERT_EQ(Backend->Jobs().size(), jobs + 2);
        EXPECT_EQ(Backend->Jobs().back()->Printer, c.printsOn);
        form->close();
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

// Pages typed into the print dialog of a four-page preview: a list that
// names none of the pages keeps the dialog open and says which pages
// there are, instead of closing and printing nothing; a list naming some
// of them prints those; a descending range prints upwards.
TEST_F(PreviewShow, PrintDialogRefusesAPageListThatNamesNoPage)
{
    auto r = Rows();
    QPointer<TDQPreviewForm> form = ShowBuilt(*r);
    ASSERT_TRUE(form);
    ASSERT_EQ(form->Viewer()->TotalPages(), 4);
    const struct
    {
        const char *Pages;
        bool Closes;
        size_t Printed;
    } cases[] = {
        {"7", false, 0}, {"5-9", false, 0}, {"5,6", false, 0}, {"3-9", true, 2},
        {"3-1", true, 3}, {"4-", true, 1},   {"2,9", true, 1},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Pages);
        Ui.BoxTexts.clear();
        const size_t jobs = Backend->Jobs().size();
        bool closed = false;
        QTimer::singleShot(0, [&] {
            auto *dialog = dynamic_cast<TDQPrintDialogForm *>(QApplication::activeModalWidget());
            if (!dialog)
                return;
            dialog->rbdPrintPapges->setChecked(true);
            dialog->edtPages->setText(QString::fromLatin1(c.Pages));
            dialog->btnOK->click();
            closed = QApplication::activeModalWidget() != dialog;
            if (!closed)
                dialog->btnCancel->click();
        });
        form->Action(QStringLiteral("btnPrint"))->trigger();
        EXPECT_EQ(closed, c.Closes);
        if (c.Closes) {
            EXPECT_TRUE(Ui.BoxTexts.isEmpty());
            ASSERT_EQ(Backend->Jobs().size(), jobs + 1);
            EXPECT_EQ(Backend->Jobs().back()->Pages.size(), c.Printed);
        } else {
            EXPECT_EQ(Ui.BoxTexts, QStringList{QString::fromUtf8("页码应在 1 到 4 之间。")});
            EXPECT_EQ(Backend->Jobs().size(), jobs);
        }
    }
    form->close();
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// Closing the preview while it prints (its close box, or Escape) stops
// the print, as the progress window's Cancel does, and the window closes
// once the print has returned, instead of going away under it.
TEST_F(PreviewShow, ClosingWhilePrintingStopsThePrintAndThenCloses)
{
    for (const bool escape : {false, true}) {
        SCOPED_TRACE(escape ? "escape" : "close box");
        auto r = Rows();
        QPointer<TDQPreviewForm> form = ShowBuilt(*r);
        ASSERT_TRUE(form);
        ASSERT_EQ(form->Viewer()->TotalPages(), 4);
        // The progress window shows while the pages go out.
        r->FShowProgress = true;
        int shown = 0;
        QTimer watch;
        QObject::connect(&watch, &QTimer::timeout, [&] {
            if (auto *dialog = dynamic_cast<TDQPrintDialogForm *>(QApplication::activeModalWidget())) {
                dialog->btnOK->click();
                return;
            }
            for (QWidget *w : QApplication::topLevelWidgets())
                if (auto *p = dynamic_cast<TDQProgressForm *>(w); p && p->isVisible() && ++shown == 2 && form) {
                    if (escape) {
                        QKeyEvent key(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
                        QApplication::sendEvent(form->Viewer()->DrawPanel(), &key);
                    } else {
                        form->close();
                    }
                }
        });
        watch.start(0);
        const size_t jobs = Backend->Jobs().size();
        form->Action(QStringLiteral("btnPrint"))->trigger();
        watch.stop();
        ASSERT_GE(shown, 2);
        ASSERT_EQ(Backend->Jobs().size(), jobs + 1);
        EXPECT_TRUE(Backend->Jobs().back()->Aborted);
        EXPECT_LT(Backend->Jobs().back()->Pages.size(), 4u);
        // Still there while the print returned; closed right after.
        ASSERT_TRUE(form);
        QApplication::processEvents();
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_TRUE(form.isNull());
        EXPECT_EQ(r->CurPreview(), nullptr);
    }
}

// Page setup on page 2 of a report that can be built again: with
// "应用到所有页" the template takes the margin and the pages are built
// again with it; without, only the page shown takes it and keeps it (a
// rebuild would make it anew from the template and drop it), and the
// preview stays on that page.
TEST_F(PreviewShow, PageSetupForThePageShownOnlyKeepsItsChange)
{
    for (const bool all : {false, true}) {
        SCOPED_TRACE(all ? "all pages" : "this page");
        auto r = Rows();
        QPointer<TDQPreviewForm> form = ShowBuilt(*r);
        ASSERT_TRUE(form);
        ASSERT_EQ(form->Viewer()->TotalPages(), 4);
        form->Viewer()->SetPage(2);
        QTimer::singleShot(0, [&] {
            auto *dialog = dynamic_cast<TDQPageSetupForm *>(QApplication::activeModalWidget());
            if (!dialog)
                return;
            dialog->chkUnlimitedHeight->setChecked(all);
            dialog->FSpinMarginLeft->SetValue(3);
            dialog->accept();
        });
        form->Action(QStringLiteral("btnPageSetup"))->trigger();
        QList<int> margins;
        for (int i = 0; i < r->EndPages()->Count(); ++i)
            margins << r->EndPages()->Pages(i)->FmmMarginLeft;
        const QList<int> expected =
            all ? QList<int>{30000, 30000, 30000, 30000} : QList<int>{10000, 30000, 10000, 10000};
        EXPECT_EQ(margins, expected);
        EXPECT_EQ(form->Viewer()->CurPage(), 2);
        form->close();
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

// While the preview prints its pages (events go through, the progress
// window is up), what would change the pages or the printer under the
// print waits: opening every group (a rebuild), page setup, another
// print, deleting a page. The print goes out whole with the pages it
// started with; afterwards the commands work again.
TEST_F(PreviewShow, CommandsWaitWhileThePagesArePrinted)
{
    const char *const commands[] = {"open every group", "page setup", "print", "delete page"};
    for (const char *command : commands) {
        SCOPED_TRACE(command);
        // Groups of five rows, each a drill-down group, six pages.
        auto r = std::make_unique<TDQReport>();
        r->FShowErrorMsg = false;
        r->FShowProgress = false;
        r->FModalPreview = false;
        r->FModifyPrepared = true;
        TDQReportPage *page = templateparts::AddPage(*r);
        auto *group = templateparts::Band<TDQBandGroupHeader>(page, "G", 0, "[_DQ_Line]");
        group->SetGroupCondition(QStringLiteral("[_DQ_Line] div 5"));
        group->SetDrillDown(true);
        templateparts::Band<TDQBandMasterData>(page, "M", 10, "[_DQ_Line]")->SetDataSetName(QStringLiteral("60"));
        QPointer<TDQPreviewForm> form = ShowBuilt(*r);
        ASSERT_TRUE(form);
        ASSERT_EQ(form->Viewer()->TotalPages(), 6);
        r->FShowProgress = true;
        Ui.BoxAnswer = mrYes;
        Ui.BoxTexts.clear();
        Ui.MenuAction = [](QMenu *m) {
            for (QAction *a : m->actions())
                if (a->objectName() == QStringLiteral("ExpandAll"))
                    return a;
            return static_cast<QAction *>(nullptr);
        };
        int printDialogs = 0, pageSetups = 0, shown = 0;
        QTimer watch;
        QObject::connect(&watch, &QTimer::timeout, [&] {
            if (auto *dialog = dynamic_cast<TDQPrintDialogForm *>(QApplication::activeModalWidget())) {
                ++printDialogs;
                dialog->btnOK->click();
                return;
            }
            if (auto *dialog = dynamic_cast<TDQPageSetupForm *>(QApplication::activeModalWidget())) {
                ++pageSetups;
                dialog->accept();
                return;
            }
            for (QWidget *w : QApplication::topLevelWidgets())
                if (auto *p = dynamic_cast<TDQProgressForm *>(w); p && p->isVisible() && ++shown == 2) {
                    // From the event loop, as a click would come.
                    const QString name = QString::fromLatin1(command);
                    QTimer::singleShot(0, form, [&form, name] {
                        if (name == u"open every group")
                            form->PopupMenu(QPoint(10, 10));
                        else if (name == u"page setup")
                            form->Action(QStringLiteral("btnPageSetup"))->trigger();
                        else if (name == u"print")
                            form->Action(QStringLiteral("btnPrint"))->trigger();
                        else
                            form->Viewer()->DeletePage(0);
                    });
                }
        });
        watch.start(0);
        const size_t jobs = Backend->Jobs().size();
        form->Action(QStringLiteral("btnPrint"))->trigger();
        for (int i = 0; i < 20; ++i)
            QApplication::processEvents();
        watch.stop();
        ASSERT_GE(shown, 2);
        EXPECT_EQ(printDialogs, 1);
        EXPECT_EQ(pageSetups, 0);
        EXPECT_TRUE(Ui.BoxTexts.isEmpty());
        ASSERT_EQ(Backend->Jobs().size(), jobs + 1);
        EXPECT_EQ(Backend->Jobs().back()->Pages.size(), 6u);
        EXPECT_FALSE(Backend->Jobs().back()->Aborted);
        EXPECT_EQ(form->Viewer()->TotalPages(), 6);
        // Done printing: opening every group builds the pages again.
        form->PopupMenu(QPoint(10, 10));
        EXPECT_EQ(form->Viewer()->TotalPages(), 13);
        Ui.MenuAction = nullptr;
        form->close();
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}
