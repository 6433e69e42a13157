// The preview over a 500-page prepared report: time to the first page on
// screen, time to reach the last page, and the decoded pages held while
// paging through all of them (reported as the counter "decoded").
#include <benchmark/benchmark.h>

#include <QApplication>
#include <memory>

#include "bench/BenchMain.h"
#include "platform/core/Resources.h"
#include "report/classes/ReportClasses.h"
#include "report/engine/DQReport.h"
#include "report/engine/EndPages.h"
#include "report/engine/Pages.h"
#include "report/model/MemoView.h"
#include "report/ui/Preview.h"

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

} // namespace

int main(int argc, char **argv)
{
    DQBenchOffscreen();
    DQInitFontConfig();
    QApplication app(argc, argv);
    DQRegisterReportClasses();
    return DQRunBenchmarks(argc, argv);
}
