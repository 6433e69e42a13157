// Showing a report: the build inside an open preview window from the timer
// (modal and modeless), a preview control attached to the report, the
// window or the report going first, and printing through the print dialog.
#include <gtest/gtest.h>

#include <QEventLoop>
#include <QTimer>
#include <memory>
#include <vector>

#include "report/engine/DQReport.h"
#include "report/engine/EndPages.h"
#include "report/model/Bases.h"
#include "tests/engine/EngineFixture.h"
#include "tests/support/TemplateParts.h"

namespace {

using templateparts::AddPage;
using templateparts::Band;

// Records what the engine tells it, in order.
class FakePreview : public TDQCustomPreview
{
public:
    explicit FakePreview(QStringList &Log) : Calls(Log) {}
    void InternalOnProgress(TDQCustomReport *r, int PageNo, bool Flag) override
    {
        Calls << QStringLiteral("progress %1 %2 pages=%3")
                     .arg(PageNo)
                     .arg(Flag)
                     .arg(static_cast<TDQReport *>(r)->EndPages()->Count());
    }
    void BeginPrepareReport(TDQCustomReport *, bool Flag) override
    {
        Calls << QStringLiteral("begin %1").arg(Flag);
        Building = true;
    }
    void EndPrepareReport(TDQCustomReport *, bool Flag) override
    {
        Calls << QStringLiteral("end %1").arg(Flag);
        Building = false;
        if (OnEnd)
            OnEnd();
    }
    void CloseForm() override { Calls << QStringLiteral("close"); }
    void ShowReport(TDQCustomReport *r) override
    {
        Calls << QStringLiteral("show pages=%1").arg(static_cast<TDQReport *>(r)->EndPages()->Count());
    }
    void Connect(TDQCustomReport *r) override { Calls << (r ? QStringLiteral("connect") : QStringLiteral("disconnect")); }
    void Print() override { Calls << QStringLiteral("print"); }

    QStringList &Calls;
    bool Building = false;
    std::function<void()> OnEnd;
};

// Runs an event loop until the preview's build has ended; a build that
// never ends fails the test instead of hanging it.
bool WaitForBuild(FakePreview &p)
{
    QEventLoop loop;
    bool ended = false;
    p.OnEnd = [&] {
        ended = true;
        loop.quit();
    };
    QTimer guard;
    guard.setSingleShot(true);
    QObject::connect(&guard, &QTimer::timeout, &loop, &QEventLoop::quit);
    guard.start(20000);
    loop.exec();
    p.OnEnd = nullptr;
    return ended;
}

// A window as the UI library makes one: a modal one runs its own event
// loop until the build inside it has ended, then closes.
class FakeWindow : public IDQPreviewWindow
{
public:
    explicit FakeWindow(QStringList &Log) : Calls(Log), Control(std::make_unique<FakePreview>(Log)) {}
    TDQCustomPreview *Preview() override { return Control.get(); }
    void SetCaption(const QString &Caption) override { Calls << QStringLiteral("caption ") + Caption; }
    void Execute(TDQReport *r) override
    {
        const bool modal = r->FModalPreview && !r->FMDIPreview;
        Calls << QStringLiteral("execute %1 pages=%2")
                     .arg(modal ? QStringLiteral("modal") : QStringLiteral("modeless"))
                     .arg(r->EndPages()->Count());
        Control->Connect(r);
        if (modal) {
            EXPECT_TRUE(WaitForBuild(*Control));
            Calls << QStringLiteral("closed");
            Control.reset();
        }
    }
    QStringList &Calls;
    std::unique_ptr<FakePreview> Control;
};

class WindowUi : public RecordingUi
{
public:
    IDQPreviewWindow *CreatePreviewWindow(TDQReport *) override
    {
        if (NoWindows)
            return nullptr;
        Windows.push_back(std::make_unique<FakeWindow>(Calls));
        return Windows.back().get();
    }
    bool PrintDialog(TDQPrinter *, TDQPrintDialogOptions &Options, bool Show) override
    {
        Calls << QStringLiteral("print dialog shown=%1 copies=%2 background=%3")
                     .arg(Show)
                     .arg(Options.Copies)
                     .arg(Options.PrintBackGroundPicture);
        if (!Answer)
            return false;
        Options.PageChoice = TDQPrintDialogOptions::pcList;
        Options.PageText = PageText;
        Options.Copies = Copies;
        return true;
    }
    QStringList Calls;
    std::vector<std::unique_ptr<FakeWindow>> Windows;
    bool NoWindows = false;
    bool Answer = true;
    QString PageText;
    int Copies = 1;
};

class ReportShow : public EngineTest
{
protected:
    void SetUp() override
    {
        EngineTest::SetUp();
        UseUi(&Ui);
    }
    // Four pages of eight rows (25 records).
    static std::unique_ptr<TDQReport> FourPages()
    {
        auto r = std::make_unique<TDQReport>();
        r->FShowErrorMsg = false;
        r->ReportInfo.Title = QStringLiteral("Rows");
        TDQReportPage *page = AddPage(*r);
        Band<TDQBandMasterData>(page, "M", 0, "[_DQ_Line]")->SetDataSetName("25");
        return r;
    }
    QStringList Only(const QString &Prefix) const
    {
        QStringList out;
        for (const QString &c : Ui.Calls)
            if (c.startsWith(Prefix))
                out << c;
        return out;
    }
    WindowUi Ui;
};

} // namespace

TEST_F(ReportShow, ModalWindowOpensFirstAndTheBuildRunsInsideIt)
{
    auto r = FourPages();
    r->FModalPreview = true;
    r->ShowReport();
    Ui.Calls << QStringLiteral("returned");
    // The window was up, without pages, before the build began; the build
    // ran from its event loop with the window's flag; ShowReport returned
    // after the window closed.
    ASSERT_GE(Ui.Calls.size(), 6);
    EXPECT_EQ(Ui.Calls.mid(0, 4), (QStringList{QString::fromUtf8("caption 预览 - Rows"),
                                               QStringLiteral("execute modal pages=0"), QStringLiteral("connect"),
                                               QStringLiteral("begin 1")}));
    EXPECT_EQ(Ui.Calls.mid(Ui.Calls.size() - 3),
              (QStringList{QStringLiteral("end 1"), QStringLiteral("closed"), QStringLiteral("returned")}));
    // Progress before the first page and as each page is done.
    QStringList expected{QStringLiteral("progress 1 1 pages=0")};
    for (int n = 1; n <= 4; ++n)
        expected << QStringLiteral("progress %1 1 pages=%1").arg(n);
    EXPECT_EQ(Only(QStringLiteral("progress")), expected);
    EXPECT_EQ(r->EndPages()->Count(), 4);
    // The closed window's control is gone, and the report knows it.
    EXPECT_EQ(r->CurPreview(), nullptr);
    EXPECT_FALSE(r->Busy());
}

TEST_F(ReportShow, ModelessWindowReturnsAtOnceAndBuildsFromTheCallersLoop)
{
    for (bool mdi : {false, true}) {
        SCOPED_TRACE(mdi);
        Ui.Calls.clear();
        auto r = FourPages();
        // Modal but MDI is modeless too.
        r->FModalPreview = mdi;
        r->FMDIPreview = mdi;
        r->ShowReport();
        EXPECT_EQ(Ui.Calls.value(1), QStringLiteral("execute modeless pages=0"));
        EXPECT_EQ(r->EndPages()->Count(), 0);
        EXPECT_TRUE(r->TimerPending());
        auto *control = static_cast<FakePreview *>(r->CurPreview());
        ASSERT_NE(control, nullptr);
        ASSERT_TRUE(WaitForBuild(*control));
        EXPECT_EQ(r->EndPages()->Count(), 4);
        EXPECT_EQ(Only(QStringLiteral("begin")), QStringList{QStringLiteral("begin 1")});
        // A second show while the window is open opens a second window.
        r->FThreadPrepareReport = false;
        r->ShowReport();
        EXPECT_EQ(Ui.Windows.size(), mdi ? 4u : 2u);
        EXPECT_EQ(Ui.Calls.last(), QStringLiteral("connect"));
    }
}

TEST_F(ReportShow, AttachedControlBuildsFirstThenShows)
{
    QStringList log;
    FakePreview control(log);
    auto r = FourPages();
    r->SetPreview(&control);
    r->ShowReport();
    // No window; the control hears the build with a false flag and is then
    // asked to show the finished pages.
    EXPECT_TRUE(Ui.Windows.empty());
    ASSERT_GE(log.size(), 3);
    EXPECT_EQ(log.first(), QStringLiteral("begin 0"));
    EXPECT_EQ(log.mid(log.size() - 2), (QStringList{QStringLiteral("end 0"), QStringLiteral("show pages=4")}));
    EXPECT_EQ(r->CurPreview(), &control);
    // The report's print dialog entry goes to the control's own print.
    log.clear();
    EXPECT_TRUE(r->PrintPreparedReportDlg());
    EXPECT_EQ(log, QStringList{QStringLiteral("print")});
    // Freed first, the control leaves no reference behind.
    r->SetPreview(nullptr);
    r->SetCurPreview(nullptr);
}

TEST_F(ReportShow, NothingToShowAndWindowsThatGoFirst)
{
    // Without pages and without the build inside the window: nothing.
    {
        auto r = std::make_unique<TDQReport>();
        r->FThreadPrepareReport = false;
        r->ShowPreparedReport();
        EXPECT_TRUE(Ui.Windows.empty());
    }
    // No window to be had: no build is left pending.
    {
        Ui.NoWindows = true;
        auto r = FourPages();
        r->ShowReport();
        EXPECT_FALSE(r->TimerPending());
        Ui.NoWindows = false;
    }
    // A modeless window closed before the timer fired: no build, no crash.
    {
        auto r = FourPages();
        r->FModalPreview = false;
        r->ShowReport();
        Ui.Windows.clear();
        EXPECT_EQ(r->CurPreview(), nullptr);
        QEventLoop loop;
        QTimer::singleShot(30, &loop, &QEventLoop::quit);
        loop.exec();
        EXPECT_EQ(r->EndPages()->Count(), 0);
    }
    // The report freed while its modeless window is open: the window lets
    // go of the pages and is asked to close.
    {
        Ui.Calls.clear();
        auto r = FourPages();
        r->FModalPreview = false;
        r->ShowReport();
        auto *control = static_cast<FakePreview *>(r->CurPreview());
        ASSERT_TRUE(WaitForBuild(*control));
        Ui.Calls.clear();
        r.reset();
        EXPECT_EQ(Ui.Calls, (QStringList{QStringLiteral("disconnect"), QStringLiteral("close")}));
    }
}

TEST_F(ReportShow, AFailedBuildStillEndsInTheWindow)
{
    auto r = FourPages();
    r->FShowErrorMsg = true;
    r->Script()->SetText(QStringLiteral("begin\r\n  x := ;\r\nend."));
    r->ShowReport();
    EXPECT_TRUE(Only(QStringLiteral("end")).contains(QStringLiteral("end 1")));
    EXPECT_EQ(Ui.Calls.last(), QStringLiteral("closed"));
    EXPECT_EQ(Ui.Messages.size(), 1);
    EXPECT_FALSE(r->Busy());
}

TEST_F(ReportShow, PrintThroughTheDialog)
{
    auto r = FourPages();
    r->FDefaultCopies = 2;
    r->FPrintbackgroundPicture = true;
    // Cancelled: nothing is built or printed.
    Ui.Answer = false;
    EXPECT_FALSE(r->PrintReport());
    EXPECT_EQ(r->EndPages()->Count(), 0);
    EXPECT_TRUE(Backend->Jobs().empty());
    // The dialog starts from the report's defaults; "不打印背景图" shows the
    // report's flag, so the dialog's print-background value is its inverse.
    EXPECT_EQ(Only(QStringLiteral("print dialog")),
              QStringList{QStringLiteral("print dialog shown=1 copies=2 background=0")});

    Ui.Answer = true;
    Ui.PageText = QStringLiteral("2-3");
    Ui.Copies = 1;
    EXPECT_TRUE(r->PrintReport());
    EXPECT_EQ(r->EndPages()->Count(), 4);
    ASSERT_EQ(Backend->Jobs().size(), 1u);
    EXPECT_EQ(Backend->Jobs()[0]->Pages.size(), 2u);

    // Already prepared: the dialog, then the chosen pages; without the
    // dialog the report's defaults print at once.
    Ui.PageText = QStringLiteral("4");
    EXPECT_TRUE(r->PrintPreparedReportDlg());
    ASSERT_EQ(Backend->Jobs().size(), 2u);
    EXPECT_EQ(Backend->Jobs()[1]->Pages.size(), 1u);
    r->FShowPrintDialog = false;
    Ui.Calls.clear();
    EXPECT_TRUE(r->PrintPreparedReportDlg());
    EXPECT_EQ(Only(QStringLiteral("print dialog")).value(0).left(21), QStringLiteral("print dialog shown=0 "));
}
