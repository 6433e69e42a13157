// The progress window the engine shows while it builds, prints and exports:
// its captions and page lines, Cancel stopping the work at the next record
// or page, the window freed however the work ends; the script's PROGRESS
// and MODALRESULT; a dialog page hiding the window; the export filter's bar.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QMetaObject>
#include <QTemporaryDir>

#include "report/engine/Bands.h"
#include "report/engine/DQReport.h"
#include "report/engine/EndPages.h"
#include "report/engine/ExportFilter.h"
#include "report/engine/Pages.h"
#include "report/engine/ReportUnit.h"
#include "report/interp/InterpreterUnit.h"
#include "report/interp/InterpreterArgs.h"
#include "report/model/DialogControls.h"
#include "report/model/MemoView.h"
#include "tests/engine/EngineFixture.h"
#include "tests/support/TemplateParts.h"

namespace {

using templateparts::AddPage;
using templateparts::Band;

// Records what the engine does with its window. The user's Cancel is a
// posted event that sets the bound report's stop flag, as the real window's
// button does: it only arrives when the engine lets events run.
struct ProgressUi : RecordingUi
{
    class Window : public IDQProgressWindow
    {
    public:
        explicit Window(ProgressUi *Ui) : U(Ui) {}
        ~Window() override { U->Log << QStringLiteral("freed"); }
        void Init(TDQCustomReport *Report, bool Bar) override
        {
            Bound = Report;
            U->Log << QStringLiteral("init bar=%1").arg(Bar);
        }
        void SetCaption(const QString &Caption) override { U->Log << QStringLiteral("caption ") + Caption; }
        QString FirstCaption() const override { return First; }
        void SetFirstCaption(const QString &Text) override { First = Text; }
        void SetLine(int Index, const QString &Text) override
        {
            U->Log << QStringLiteral("line%1 %2").arg(Index + 1).arg(Text);
            if (Text == U->CancelAt && Bound) {
                TDQCustomReport *report = Bound;
                QMetaObject::invokeMethod(
                    QCoreApplication::instance(), [report] { report->FTerminated = true; }, Qt::QueuedConnection);
            }
        }
        void SetProgress(int Position, int Maximum) override
        {
            U->Log << QStringLiteral("bar %1/%2").arg(Position).arg(Maximum);
        }
        void Show() override
        {
            Shown = true;
            U->Log << QStringLiteral("show");
        }
        void Hide() override
        {
            Shown = false;
            U->Log << QStringLiteral("hide");
        }
        bool Visible() const override { return Shown; }

    private:
        ProgressUi *U;
        TDQCustomReport *Bound = nullptr;
        QString First;
        bool Shown = false;
    };

    std::unique_ptr<IDQProgressWindow> CreateProgressWindow() override
    {
        ++Created;
        return std::make_unique<Window>(this);
    }
    // The entries that start with Prefix.
    QStringList Only(const QString &Prefix) const
    {
        QStringList out;
        for (const QString &l : Log)
            if (l.startsWith(Prefix))
                out << l;
        return out;
    }
    QStringList Log;
    QString CancelAt;
    int Created = 0;
};

class ProgressWindow : public EngineTest
{
protected:
    void SetUp() override
    {
        EngineTest::SetUp();
        UseUi(&Ui);
    }
    ProgressUi Ui;
};

// 25 rows of 10 mm on an 80 mm printable height: pages of 8, 8, 8 and 1.
void Rows(TDQReport &r)
{
    r.FShowErrorMsg = false;
    r.FCompressLevel = dqzcNone;
    Band<TDQBandMasterData>(AddPage(r), QStringLiteral("M"), 0, QStringLiteral("[_DQ_Line]"))->SetDataSetName("25");
}

struct ProgressPages : TObject
{
    void On(int32_t Page) { Seen << Page; }
    QList<int> Seen;
};

} // namespace

TEST_F(ProgressWindow, BuildShowsPassesAndPagesThenFreesTheWindow)
{
    TDQReport r;
    Rows(r);
    r.FDoublePass = true;
    r.ReportInfo.Title = QStringLiteral("月报");
    ASSERT_TRUE(r.PrepareReport()) << r.ErrorMsg.toStdString();
    EXPECT_EQ(r.EndPages()->Count(), 4);
    EXPECT_EQ(Ui.Created, 1);
    // Created unbarred before anything runs, captioned and shown by each
    // pass, freed at the end.
    ASSERT_GE(Ui.Log.size(), 4);
    EXPECT_EQ(Ui.Log.first(), QStringLiteral("init bar=0"));
    EXPECT_EQ(Ui.Log.last(), QStringLiteral("freed"));
    EXPECT_EQ(Ui.Only(QStringLiteral("caption")), QStringList(2, QStringLiteral("caption 正在准备报表 - 月报")));
    // The first pass counts pages; the final one also knows the total.
    const QStringList lines = Ui.Only(QStringLiteral("line1"));
    const qsizetype second = lines.indexOf(QStringLiteral("line1 正在处理页:  1"));
    ASSERT_GT(second, 0) << lines.join(u'\n').toStdString();
    EXPECT_EQ(lines.first(), QStringLiteral("line1 第一次处理:  1"));
    for (qsizetype i = 0; i < second; ++i)
        EXPECT_TRUE(lines[i].startsWith(QStringLiteral("line1 第一次处理:  "))) << lines[i].toStdString();
    EXPECT_TRUE(lines.contains(QStringLiteral("line1 第一次处理:  4")));
    EXPECT_TRUE(lines.contains(QStringLiteral("line1 正在处理页:  3 从 4")));
    EXPECT_EQ(lines.last(), QStringLiteral("line1 正在处理页:  4 从 4"));
}

TEST_F(ProgressWindow, OnlyWithoutAHandlerAndWithShowProgress)
{
    for (bool show : {true, false})
        for (bool handler : {false, true}) {
            SCOPED_TRACE(QStringLiteral("show %1 handler %2").arg(show).arg(handler).toStdString());
            Ui.Created = 0;
            TDQReport r;
            Rows(r);
            r.FShowProgress = show;
            ProgressPages seen;
            if (handler)
                r.FOnProgress = MakeMethod<&ProgressPages::On>(&seen);
            ASSERT_TRUE(r.PrepareReport());
            EXPECT_EQ(Ui.Created, show && !handler ? 1 : 0);
            // The handler takes the progress the window would have shown.
            if (handler) {
                EXPECT_EQ(seen.Seen.last(), 4);
            }
        }
    // Without a UI (the headless tool) there is no window and no harm.
    TFakeWindowHost headless(DQWindowHostWith([](TDQWindowHost &H) { H.EngineUi = nullptr; }));
    TDQReport r;
    Rows(r);
    EXPECT_TRUE(r.PrepareReport());
    EXPECT_EQ(r.ProgressForm(), nullptr);
}

TEST_F(ProgressWindow, CancelStopsTheBuildAtTheNextRecord)
{
    // With a 10 mm page header and footer the rows are 6 a page.
    const struct
    {
        bool HeadAndFoot;
        const char *Expected;
    } cases[] = {
        {false, "1,2,3,4,5,6,7,8|9,10,11,12,13,14,15,16"},
        {true, "Head,1,2,3,4,5,6,Foot|Head,7,8,9,10,11,12,Foot"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.HeadAndFoot);
        Ui.Log.clear();
        TDQReport r;
        Rows(r);
        if (c.HeadAndFoot) {
            TDQReportPage *page = dynamic_cast<TDQReportPage *>(r.Pages()->Pages(0));
            for (TDQView *v : page->Objects())
                v->FmmTop += 10000;
            Band<TDQBandPageHeader>(page, QStringLiteral("PH"), 0, QStringLiteral("Head"));
            Band<TDQBandPageFooter>(page, QStringLiteral("PF"), 70, QStringLiteral("Foot"));
        }
        // The line counts the page just finished: Cancel while it shows 2.
        Ui.CancelAt = QStringLiteral("正在处理页:  2");
        EXPECT_TRUE(r.PrepareReport());
        EXPECT_TRUE(r.FTerminated);
        // No record printed after the cancel, and no page (not even its
        // headers) was started for one.
        EXPECT_EQ(templateparts::DumpTexts(r), QString::fromLatin1(c.Expected));
        EXPECT_EQ(r.EndPages()->Count(), 2);
        EXPECT_EQ(Ui.Log.last(), QStringLiteral("freed"));
        EXPECT_EQ(r.ProgressForm(), nullptr);
    }
}

TEST_F(ProgressWindow, AFailedBuildFreesTheWindowToo)
{
    TDQReport r;
    Rows(r);
    r.Script()->SetText(QStringLiteral("begin\n  x := ;\nend."));
    EXPECT_FALSE(r.PrepareReport());
    EXPECT_TRUE(r.ErrorMsg.startsWith(QStringLiteral("Script Error:")));
    EXPECT_EQ(Ui.Created, 1);
    EXPECT_EQ(Ui.Log.last(), QStringLiteral("freed"));
    EXPECT_EQ(r.ProgressForm(), nullptr);
}

TEST_F(ProgressWindow, PrintingCountsPagesOfTheTotalAndCancelAbortsTheJob)
{
    TDQReport r;
    Rows(r);
    r.FShowProgress = false;
    ASSERT_TRUE(r.PrepareReport());
    r.FShowProgress = true;
    for (bool cancel : {false, true}) {
        SCOPED_TRACE(cancel);
        Install(Backend);
        Ui.Log.clear();
        Ui.CancelAt = cancel ? QStringLiteral("正在打印页:  2 从 4") : QString();
        EXPECT_EQ(r.PrintPreparedReport(QString(), 1, dqppAll, false), !cancel);
        const QStringList expected =
            cancel ? QStringList{"line1 正在打印页:", "line1 正在打印页:  1 从 4", "line1 正在打印页:  2 从 4"}
                   : QStringList{"line1 正在打印页:", "line1 正在打印页:  1 从 4", "line1 正在打印页:  2 从 4",
                                 "line1 正在打印页:  3 从 4", "line1 正在打印页:  4 从 4"};
        EXPECT_EQ(Ui.Only(QStringLiteral("line1")), expected);
        EXPECT_EQ(Ui.Log.first(), QStringLiteral("init bar=0"));
        EXPECT_TRUE(Ui.Log.contains(QStringLiteral("caption 正在准备报表")));
        EXPECT_EQ(Ui.Log.last(), QStringLiteral("freed"));
        ASSERT_EQ(Backend->Jobs().size(), cancel ? 2u : 1u);
        EXPECT_EQ(Backend->Jobs().back()->Pages.size(), cancel ? 2u : 4u);
        EXPECT_EQ(Backend->Jobs().back()->Aborted, cancel);
    }
}

namespace {

// Writes the first text of every page it is given, and drives the
// window's bar the way a filter with work of its own does.
class BarFilter : public TDQExportFilter
{
public:
    BarFilter() { CreateFile = true; }
    void OnBeginDoc() override { SetProgress(FPagecount, QStringLiteral("导出")); }
    void OnExportPage(TDQEndPage *Page) override
    {
        Exported << Page->CachePage()->Objects().first()->Memo()->Strings(0);
        AddProgress();
    }
    QStringList Exported;
};

} // namespace

TEST_F(ProgressWindow, ExportShowsPagesAndTheFilterBarAndStopsOnCancel)
{
    QTemporaryDir dir;
    TDQReport r;
    Rows(r);
    r.FShowProgress = false;
    ASSERT_TRUE(r.PrepareReport());
    r.FShowProgress = true;
    {
        BarFilter f;
        EXPECT_TRUE(r.ExportTo(&f, dir.filePath(QStringLiteral("all.txt"))));
        EXPECT_EQ(f.Exported, (QStringList{"1", "9", "17", "25"}));
        EXPECT_EQ(Ui.Log, (QStringList{"init bar=0", "caption 正在准备报表", "line1 正在处理页:  1", "show",
                                       "init bar=1", "bar 0/4", "line2 导出",
                                       "line1 正在处理页:  1 从 4", "bar 1/4", "line1 正在处理页:  2 从 4", "bar 2/4",
                                       "line1 正在处理页:  3 从 4", "bar 3/4", "line1 正在处理页:  4 从 4", "bar 4/4",
                                       "freed"}));
    }
    {
        // Cancelled while page 3 is announced: it is not exported, the
        // document is still closed.
        Ui.Log.clear();
        Ui.CancelAt = QStringLiteral("正在处理页:  3 从 4");
        BarFilter f;
        r.ExportTo(&f, dir.filePath(QStringLiteral("cut.txt")));
        EXPECT_EQ(f.Exported, (QStringList{"1", "9"}));
        EXPECT_EQ(Ui.Log.last(), QStringLiteral("freed"));
    }
    {
        // Without a window the bar calls do nothing.
        TFakeWindowHost headless(DQWindowHostWith([](TDQWindowHost &H) { H.EngineUi = nullptr; }));
        BarFilter f;
        EXPECT_TRUE(r.ExportTo(&f, dir.filePath(QStringLiteral("plain.txt"))));
        EXPECT_EQ(f.Exported.size(), 4);
    }
}

TEST_F(ProgressWindow, ScriptProgressWritesTheSecondLine)
{
    DQInitReportUnit();
    for (bool show : {true, false}) {
        SCOPED_TRACE(show);
        Ui.Log.clear();
        TDQReport r;
        Rows(r);
        r.FShowProgress = show;
        r.Script()->SetText(QStringLiteral("begin\n  Progress := 'Loading';\n  Progress := 42;\nend."));
        ASSERT_TRUE(r.PrepareReport()) << r.ErrorMsg.toStdString();
        // Taken without a window as well.
        EXPECT_EQ(Ui.Only(QStringLiteral("line2")),
                  show ? QStringList({"line2 Loading", "line2 42"}) : QStringList());
    }
}

namespace {

struct ProgressTestControl : TDQDialogControl
{
};

// A dialog form whose ShowModal runs the script's handler "Pressed", as a
// button on the form would, and closes with the result it was given.
struct ScriptedForm : IDQDialogForm
{
    ScriptedForm(ProgressUi *U, TDQReport *R) : Ui(U), Report(R) {}
    void SetProperties(const QString &, TColor, int, int, int, int, int, int) override {}
    void PlaceControl(TDQDialogControl *, TDQDialogControl *, int, int, int, int) override {}
    void SetTabOrder(TDQDialogControl *, int) override {}
    void SetOnActivate(std::function<void()>) override {}
    int ShowModal() override
    {
        Ui->Log << QStringLiteral("modal");
        Report->ScriptEngine()->CallFunction(QStringLiteral("Pressed"), nullptr, {});
        return Result;
    }
    int ModalResult() const override { return Result; }
    void SetModalResult(int R) override
    {
        Ui->Log << QStringLiteral("result %1").arg(R);
        Result = R;
    }
    TObject *FormObject() const override { return nullptr; }
    ProgressUi *Ui;
    TDQReport *Report;
    int Result = 0;
};

struct DialogUi : ProgressUi
{
    TDQReport *Report = nullptr;
    std::unique_ptr<IDQDialogForm> CreateDialogForm() override { return std::make_unique<ScriptedForm>(this, Report); }
};

} // namespace

TEST_F(ProgressWindow, DialogPageHidesTheWindowAndTakesTheScriptsModalResult)
{
    DQInitReportUnit();
    for (int result : {1, 2}) {
        SCOPED_TRACE(result);
        DialogUi ui;
        TFakeWindowHost host(DQWindowHostWith([&](TDQWindowHost &H) { H.EngineUi = &ui; }));
        TDQReport r;
        ui.Report = &r;
        Rows(r);
        TDQDialogPage *d = r.Pages()->AddDialogPage();
        auto *c = new ProgressTestControl;
        c->NeedCreateName = false;
        c->SetParentPage(d);
        c->SetName(QStringLiteral("Ok"));
        c->SetspBounds(10, 10, 80, 20);
        r.Script()->SetText(QStringLiteral("procedure Pressed;\nbegin\n  ModalResult := %1;\nend;\n\nbegin\nend.")
                                .arg(result));
        ASSERT_TRUE(r.PrepareReport()) << r.ErrorMsg.toStdString();
        // The window makes way for the dialog and comes back after it.
        const QStringList shown = [&] {
            QStringList out;
            for (const QString &l : ui.Log)
                if (l == u"show" || l == u"hide" || l == u"modal" || l.startsWith(u"result"))
                    out << l;
            return out;
        }();
        EXPECT_EQ(shown, (QStringList{"show", "hide", "modal", QStringLiteral("result %1").arg(result), "show"}));
        // Anything but OK: no report.
        EXPECT_EQ(r.Build().FDontShowReport, result != 1);
        EXPECT_EQ(r.EndPages()->Count(), result == 1 ? 4 : 0);
    }
}

namespace {

// The preview window's control while the build runs inside it.
struct CountingPreview : TDQCustomPreview
{
    void InternalOnProgress(TDQCustomReport *, int PageNo, bool) override { Pages << PageNo; }
    void BeginPrepareReport(TDQCustomReport *, bool) override {}
    void EndPrepareReport(TDQCustomReport *, bool) override {}
    void ShowReport(TDQCustomReport *) override {}
    void Connect(TDQCustomReport *) override {}
    void Print() override {}
    QList<int> Pages;
};

} // namespace

TEST_F(ProgressWindow, InsideThePreviewWindowThePreviewShowsTheProgress)
{
    DQInitReportUnit();
    CountingPreview preview;
    TDQReport r;
    Rows(r);
    r.Script()->SetText(QStringLiteral("begin\n  Progress := 'Loading';\nend."));
    r.SetCurPreview(&preview);
    ASSERT_TRUE(r.PrepareReport()) << r.ErrorMsg.toStdString();
    // The window exists for the script's line but is never shown and
    // counts no pages.
    EXPECT_EQ(Ui.Log, (QStringList{"init bar=0", "line2 Loading", "freed"}));
    EXPECT_EQ(preview.Pages.last(), 4);
}
