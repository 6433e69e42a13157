// The preview. Over a 500-page prepared report: time to the first page on
// screen, time to reach the last page, and the decoded pages held while
// paging through all of them (reported as the counter "decoded"). Over the
// sales list of bench/SalesReport.h (two passes, about 200 pages) built
// inside the preview window as the program shows a report: the time from
// the show to the build's start ("start_ms"), to page 1 painted
// ("first_ms"), to the start of the final pass ("pass1_ms") and to the end
// of the build ("total_ms"); the same build
// headless for comparison (its time, and "pass1_ms" to its final pass).
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QPointer>
#include <QTemporaryDir>
#include <memory>

#include "bench/BenchMain.h"
#include "bench/SalesReport.h"
#include "platform/core/Resources.h"
#include "platform/core/Settings.h"
#include "report/bindings/Units.h"
#include "report/classes/ReportClasses.h"
#include "report/engine/DQReport.h"
#include "report/engine/EndPages.h"
#include "report/engine/Pages.h"
#include "report/engine/ReportUnit.h"
#include "report/model/MemoView.h"
#include "report/ui/Preview.h"
#include "report/ui/PreviewForm.h"
#include "report/ui/ReportUi.h"

namespace {

std::unique_ptr<TDQReport> Report500()
{
    auto r = std::make_unique<TDQReport>();
    r->FCompressLevel = dqzcFastest;
    TDQReportPage *tp = r->Pages()->AddReportPage();
    tp->ChangePaper(9, 0, 0, 65535, dqpoPortrait);
    tp->FmmMarginLeft = tp->FmmMarginTop = tp->FmmMarginRight = tp->FmmMarginBottom = 10000;
    r->EndPages()->SetCompressionFromReport();
    for (int i = 0; i < 500; ++i) {
        TDQEndPage *p = r->EndPages()->Add(tp);
        for (int line = 0; line < 40; ++line) {
            auto *m = new TDQMemoView();
            m->NeedCreateName = false;
            m->FmmLeft = 10000;
            m->FmmTop = 10000 + line * 6000;
            m->FmmWidth = 150000;
            m->FmmHeight = 5000;
            m->Memo()->Add(QStringLiteral("Page %1 line %2 text of the line").arg(i + 1).arg(line));
            m->SetParentPage(p->EnsureCachePage(r.get()));
        }
        p->ObjectsToStream(r.get());
        p->RemoveCachePage();
    }
    for (int i = 0; i < 500; ++i)
        r->EndPages()->Pages(i)->WaitForCompression();
    return r;
}

TDQReport &Shared()
{
    static std::unique_ptr<TDQReport> r = Report500();
    return *r;
}

// A preview control shown at 900 x 700 over the report.
struct ShownPreview
{
    TDQVirtualPreview p;
    explicit ShownPreview(TDQReport &r)
    {
        p.resize(900, 700);
        p.show();
        p.Connect(&r);
    }
    ~ShownPreview() { p.Disconnect(); }
};

void BM_FirstPageShown(benchmark::State &State)
{
    TDQReport &r = Shared();
    for (auto _ : State) {
        ShownPreview shown(r);
        shown.p.DrawPanel()->repaint();
    }
}
BENCHMARK(BM_FirstPageShown)->Unit(benchmark::kMillisecond);

void BM_LastPageReached(benchmark::State &State)
{
    ShownPreview shown(Shared());
    TDQVirtualPreview &p = shown.p;
    for (auto _ : State) {
        p.First();
        p.DrawPanel()->repaint();
        p.Last();
        p.DrawPanel()->repaint();
    }
}
BENCHMARK(BM_LastPageReached)->Unit(benchmark::kMillisecond);

void BM_PagingThroughAll(benchmark::State &State)
{
    ShownPreview shown(Shared());
    TDQVirtualPreview &p = shown.p;
    int most = 0;
    for (auto _ : State) {
        for (int page = 1; page <= 500; ++page) {
            p.SetPage(page);
            p.DrawPanel()->repaint();
            most = std::max(most, p.CachedPageCount());
        }
    }
    State.counters["decoded"] = most;
}
BENCHMARK(BM_PagingThroughAll)->Unit(benchmark::kMillisecond)->Iterations(1);

// Notes the moment the panel first paints a page: the paint runs inside
// the filter so that what it drew can be seen.
struct FirstPaint : QObject
{
    TDQDrawPanel *Panel = nullptr;
    QElapsedTimer *Clock = nullptr;
    double Ms = -1;
    bool eventFilter(QObject *Watched, QEvent *Event) override
    {
        if (Watched != Panel || Event->type() != QEvent::Paint || Ms >= 0)
            return false;
        Watched->event(Event);
        if (!Panel->FVisiblePages.isEmpty())
            Ms = Clock->nsecsElapsed() / 1e6;
        return true;
    }
};

struct PassClock : TObject
{
    TDQReport *Report = nullptr;
    QElapsedTimer *Clock = nullptr;
    double StartMs = -1;
    double FinalPassMs = -1;
    void BeginDoc(TObject *) { StartMs = Clock->nsecsElapsed() / 1e6; }
    void Progress(int32_t)
    {
        if (FinalPassMs < 0 && Report->Build().FFinalPass)
            FinalPassMs = Clock->nsecsElapsed() / 1e6;
    }
};

void BM_ShowSalesReport(benchmark::State &State)
{
    double start = 0, first = 0, pass1 = 0, total = 0;
    for (auto _ : State) {
        TDQBenchSalesReport sales;
        TDQReport &r = sales.Report;
        r.FModalPreview = false;
        QElapsedTimer clock;
        PassClock passes;
        passes.Report = &r;
        passes.Clock = &clock;
        r.FOnProgress = MakeMethod<&PassClock::Progress>(&passes);
        r.FOnBeginDoc = MakeMethod<&PassClock::BeginDoc>(&passes);
        FirstPaint paint;
        paint.Clock = &clock;
        clock.start();
        r.ShowReport();
        auto *link = dynamic_cast<TDQPreviewLink *>(r.CurPreview());
        if (!link) {
            State.SkipWithError("no preview window");
            return;
        }
        QPointer<QWidget> form = link->Control()->window();
        form->resize(900, 700);
        paint.Panel = link->Control()->DrawPanel();
        paint.Panel->installEventFilter(&paint);
        while (r.TimerPending() || r.Busy())
            QApplication::processEvents(QEventLoop::WaitForMoreEvents);
        const double end = clock.nsecsElapsed() / 1e6;
        // Page 1 at the latest once the build has ended.
        for (int i = 0; i < 20 && paint.Ms < 0; ++i)
            QApplication::processEvents();
        State.SetIterationTime(end / 1000);
        start += passes.StartMs;
        first += paint.Ms;
        pass1 += passes.FinalPassMs;
        total += end;
        if (form)
            form->close();
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    const double n = double(State.iterations());
    State.counters["start_ms"] = start / n;
    State.counters["first_ms"] = first / n;
    State.counters["pass1_ms"] = pass1 / n;
    State.counters["total_ms"] = total / n;
}
BENCHMARK(BM_ShowSalesReport)->Unit(benchmark::kMillisecond)->UseManualTime()->MinTime(2.0);

void BM_BuildSalesReportHeadless(benchmark::State &State)
{
    double pass1 = 0;
    for (auto _ : State) {
        TDQBenchSalesReport sales;
        QElapsedTimer clock;
        PassClock passes;
        passes.Report = &sales.Report;
        passes.Clock = &clock;
        sales.Report.FOnProgress = MakeMethod<&PassClock::Progress>(&passes);
        clock.start();
        if (!sales.Report.PrepareReport())
            State.SkipWithError("build failed");
        pass1 += passes.FinalPassMs;
    }
    State.counters["pass1_ms"] = pass1 / double(State.iterations());
}
BENCHMARK(BM_BuildSalesReportHeadless)->Unit(benchmark::kMillisecond)->MinTime(2.0);

} // namespace

int main(int argc, char **argv)
{
    DQBenchOffscreen();
    DQInitFontConfig();
    QApplication app(argc, argv);
    DQRegisterReportClasses();
    DQRegisterScriptBindings();
    DQInitReportUnit();
    DQInstallReportUi();
    // The window keeps its place in the settings: not the user's.
    QTemporaryDir settings;
    SetRegistryFileName(settings.filePath(QStringLiteral("reg.ini")));
    return DQRunBenchmarks(argc, argv);
}
