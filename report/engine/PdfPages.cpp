#include "report/engine/PdfPages.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <ctime>
#include <malloc.h>
#include <sched.h>
#include <sys/resource.h>
#include <time.h>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <exception>
#include <limits>
#include <mutex>
#include <optional>
#include <unordered_map>
#include <unordered_set>
#include <thread>
#include <vector>

#include <QBuffer>
#include <QScopedValueRollback>
#include <QFileDevice>

#include "platform/core/GuiOnDemand.h"
#include "platform/gui/TextMetrics.h"
#include "platform/print/PdfCanvas.h"
#include "platform/print/PdfDocument.h"
#include "report/engine/DQReport.h"
#include "report/engine/EndPages.h"
#include "report/engine/Pages.h"
#include "report/model/KindCast.h"
#include "report/model/MeasureCanvas.h"
#include "report/model/MemoLayout.h"
#include "report/model/MemoView.h"

int DQAllowedProcessors()
{
    cpu_set_t allowed;
    CPU_ZERO(&allowed);
    if (sched_getaffinity(0, sizeof allowed, &allowed) == 0 && CPU_COUNT(&allowed) > 0)
        return CPU_COUNT(&allowed);
    return std::max(1, static_cast<int>(std::thread::hardware_concurrency()));
}

int DQPdfWorkerCount()
{
    if (const char *env = std::getenv("DQ_PDF_WORKERS")) {
        char *end = nullptr;
        const long n = std::strtol(env, &end, 10);
        if (end != env && *end == 0 && n >= 1)
            return static_cast<int>(std::min<long>(n, 64));
    }
    // Each thread keeps a heap and fonts of its own (about 1.5 MB): more
    // than four add memory sooner than speed. The processors counted are
    // those the process may run on (a container or a command that pins it
    // may allow fewer than the machine has), asked once: the C library
    // reads them from the system at every call, and a build asks for each
    // page it adds.
    static const int processors = DQAllowedProcessors();
    return std::clamp(processors, 1, 4);
}

int DQPdfWorkersFor(int Pages, int Workers)
{
    // A thread first finds its fonts and shapes its characters, which
    // costs about as much as drawing a dozen pages: when the count is not
    // asked for, one that would draw fewer than DQMinPdfPagesPerWorker
    // pages is not started.
    if (Workers > 0)
        return std::max(1, std::min(Workers, Pages));
    return std::min(DQPdfWorkerCount(), std::max(1, Pages / DQMinPdfPagesPerWorker));
}

namespace {

std::atomic<bool> DrawInStep{false};

// Pages handed over while the build runs wait for a thread asleep until
// there are this many: waking it is a trip to the system for the building
// thread that costs about as much as building a page (tens of
// microseconds on a virtual machine), and a thread that is awake takes
// the next page without being told.
constexpr size_t DrawWakeBatch = 3;

// Touches about a megabyte of the calling thread's heap and gives it back,
// so that the thread's next allocations find memory already mapped (its
// heap keeps that much spare: see TDQPdfDrawing's constructor).
void WarmHeap() noexcept
{
    // Blocks below the size the C library maps on its own, so that they
    // come from the thread's heap; freed newest first, back into its top.
    constexpr size_t Block = 96 << 10;
    constexpr int Blocks = 10;
    void *blocks[Blocks] = {};
    for (void *&b : blocks) {
        b = std::malloc(Block);
        if (b)
            std::memset(b, 0, Block);
    }
    for (int i = Blocks; i-- > 0;)
        std::free(blocks[i]);
}

// Threads that drew a document's pages, joined when it is done with them
// (the drawing threads first: the font-engine thread ends after those it
// served).
struct TEndingThreads
{
    std::vector<std::thread> Threads;
    std::unique_ptr<TFontEngineThread> FontEngines;
    ~TEndingThreads()
    {
        for (std::thread &t : Threads)
            t.join();
        FontEngines.reset();
    }
};

// The calling thread's processor time so far, in milliseconds.
double ThreadCpuMs()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
}

// The calling thread's page faults so far (minor and major).
long ThreadFaults()
{
    rusage u{};
    getrusage(RUSAGE_THREAD, &u);
    return u.ru_minflt + u.ru_majflt;
}

} // namespace

bool DQSetPdfDrawInStep(bool On) { return DrawInStep.exchange(On); }

namespace {

// What drawing a page reads of it besides its objects, and where it goes:
// a page drawn early is used only if these are still the same.
struct TDQDrawnPageFacts
{
    int32_t Size = 0, Width = 0, Height = 0, Bin = 0;
    TDQPrinterOrientation Orientation = dqpoPortrait;
    int32_t Margins[4] = {};
    TDQPageInfo Info;
    PrintPageGeometry Geometry;
    TRect Rect;

    static TDQDrawnPageFacts Of(TDQEndPage *Page, const TDQPdfPageFrame &Frame)
    {
        TDQDrawnPageFacts f;
        f.Size = Page->FPageSize;
        f.Width = Page->FPageWidth;
        f.Height = Page->FPageHeight;
        f.Bin = Page->FPageBin;
        f.Orientation = Page->FPageOrientation;
        f.Margins[0] = Page->FmmMarginLeft;
        f.Margins[1] = Page->FmmMarginTop;
        f.Margins[2] = Page->FmmMarginRight;
        f.Margins[3] = Page->FmmMarginBottom;
        f.Info = Page->PrinterInfo;
        f.Geometry = Frame.Geometry;
        f.Rect = Frame.Rect;
        return f;
    }
    bool operator==(const TDQDrawnPageFacts &o) const
    {
        const PrintPageGeometry &g = Geometry, &h = o.Geometry;
        return Size == o.Size && Width == o.Width && Height == o.Height && Bin == o.Bin &&
               Orientation == o.Orientation && std::equal(Margins, Margins + 4, o.Margins) && Info == o.Info &&
               g.WidthPoints == h.WidthPoints && g.HeightPoints == h.HeightPoints && g.DpiX == h.DpiX &&
               g.DpiY == h.DpiY && g.OffsetX == h.OffsetX && g.OffsetY == h.OffsetY && Rect.Left == o.Rect.Left &&
               Rect.Top == o.Rect.Top && Rect.Right == o.Rect.Right && Rect.Bottom == o.Rect.Bottom;
    }
};

// The drawing of a report's prepared pages into a PDF document, on the
// calling thread alone or with threads of its own.
//
// While the report builds (Early), the building thread hands each page of
// the final pass it finishes (PageFinished) to the threads as a copy of
// its own (TDQEndPage::Snapshot), with its frame, so that nothing the build
// does afterwards reaches what they read; a drawn page waits, under the
// revision of the page it was copied from. The end of the pass stops the
// taking (Paused) and waits for the pages being drawn: the report's
// template is then put back, which drawing reads. After the build (Late)
// the calling thread appends the pages in order: each drawn early whose
// page has the same revision, paper, margins and frame as it had, the
// others drawn then by all the threads, the calling one too.
//
// With AppendEarly, the building thread also appends, each time it is told
// of a page, the pages drawn so far that come next in page order (the
// first handed over are pages 0, 1, 2, ... of the list): the document then
// gives the fonts their names while the build runs, and pages drawn later
// are compressed on the threads that draw them. Such a page is final only
// if at the end of the build it is still the same page at the same
// revision with the same facts (Appended says whether all are): otherwise
// the caller writes the whole document again, from its start.
//
// A thread that draws reads the report's objects only through its own
// page copy or a page of the list that nothing changes any more, and asks
// its paper facts of a cache the building thread filled (the printer is
// shared with the build).
class TDQPdfDrawing
{
public:
    TDQPdfDrawing(TDQReport *aReport, PdfDocumentWriter &Writer, const TDQPdfFrameOf &FrameOf, int Workers,
                  bool AppendEarly = false)
        : FReport(aReport), FWriter(Writer), FFrameOf(FrameOf), FWorkers(Workers), FAppendEarly(AppendEarly)
    {
        // A thread's heap grows and shrinks by a few pages at a time as it
        // draws a page, each step a system call that holds up the page
        // faults of every thread, the building one too. Made, grown and
        // trimmed with a megabyte to spare, the heaps of the threads
        // started from here on settle after the first pages; what the
        // process holds at most stays the same.
        static std::once_flag padded;
        std::call_once(padded, [] { mallopt(M_TOP_PAD, 1 << 20); });
    }
    ~TDQPdfDrawing() { Stop(); }
    TDQPdfDrawing(const TDQPdfDrawing &) = delete;
    TDQPdfDrawing &operator=(const TDQPdfDrawing &) = delete;

    // The font table read while the report builds: it is read before any
    // thread draws.
    void PreloadFonts() { FFontTable.emplace(); }

    // A page added in any pass, on the building thread: the first thread
    // that draws starts while the first of two passes runs, as soon as its
    // length calls for threads, and reads the font table and gets the
    // report's fonts ready meanwhile, so that the final pass's first pages
    // do not wait for them; the others start with the final pass.
    void PageAdded(int Count) noexcept;

    // A page of the final pass, finished, on the building thread. Never
    // raises: a page that cannot be handed over is drawn after the build.
    void PageFinished(TDQEndPage *Page) noexcept
    {
        AppendReady();
        try {
            HandOver(Page);
        } catch (...) {
            std::lock_guard<std::mutex> guard(FLock);
            FInOrder = false;
        }
    }

    // Pages appended while the build ran, from page 0 on.
    int AppendedEarly() const { return FAppendedEarly; }

    // The final pass ended: no page is drawn until Write.
    void PassEnded()
    {
        std::unique_lock<std::mutex> guard(FLock);
        if (FPhase == Early)
            FPhase = Paused;
        BuilderWait(guard, [&] { return FBusy == 0; });
    }

    // Appends every prepared page, in order (see the class); false, with
    // nothing more appended, when a page appended while the build ran has
    // changed, moved or gone since, or appending it failed: the document
    // must then be written again from its start.
    bool Write();

    // Stops the threads: when it returns none works for this object any
    // more. They end meanwhile (each freeing what it kept) and are joined
    // when the document's fonts are written, which the font-engine thread
    // serves until then (see PdfDocumentWriter::KeepUntilFontsWritten).
    void Stop()
    {
        {
            std::unique_lock<std::mutex> guard(FLock);
            FPhase = Stopped;
            FChanged.notify_all();
            FChanged.wait(guard, [&] { return FWorking == 0; });
        }
        // Compressions taken and not run yet: their pages' readers wait.
        RunCompressions();
        FFontTable.reset();
        if (FThreads.empty() && !FFontEngines)
            return;
        auto ending = std::make_shared<TEndingThreads>();
        ending->Threads = std::move(FThreads);
        ending->FontEngines = std::move(FFontEngines);
        FThreads.clear();
        FWriter.KeepUntilFontsWritten(std::move(ending));
    }

    // On the building thread: takes a page's compression for the drawing
    // threads to run (see TDQEndPages::FCompressRunner); false when none
    // runs.
    bool TakeCompression(std::function<void()> &Task)
    {
        {
            std::lock_guard<std::mutex> guard(FLock);
            if (FThreads.empty() || FPhase == Stopped)
                return false;
            FCompressions.push_back(std::move(Task));
        }
        FChanged.notify_one();
        // A page is handed over to be drawn once its compression is done:
        // the threads that compress the final pass's first pages must not
        // wait for the first of them to be handed over.
        if (FReport->MasterReport()->Build().FFinalPass) {
            try {
                StartFinalPassThreads();
            } catch (...) {
                // Those there are compress the pages.
            }
        }
        return true;
    }

    // On the building thread: whether the threads are behind with the
    // compressions handed to them, so that a page is better compressed at
    // once (see TDQEndPages::FCompressAtOnce).
    bool CompressionsBehind()
    {
        std::lock_guard<std::mutex> guard(FLock);
        return !FThreads.empty() && FCompressions.size() >= 2;
    }

    TDQPdfBuildStats Stats;

private:
    // Runs the compressions taken so far on the calling thread.
    void RunCompressions()
    {
        std::deque<std::function<void()>> tasks;
        {
            std::lock_guard<std::mutex> guard(FLock);
            tasks.swap(FCompressions);
        }
        for (std::function<void()> &task : tasks)
            task();
    }

    enum TPhase { Early, Paused, Late, Stopped };

    struct EarlyJob
    {
        uint64_t Revision = 0;
        std::unique_ptr<TDQEndPage> Copy;
        TDQPdfPageFrame Frame;
        TDQDrawnPageFacts Facts;
    };
    struct EarlyPage
    {
        TDQDrawnPageFacts Facts;
        PdfDrawnPagePtr Drawn;
    };

    // The report's OnBeginPrintPage runs a script handler for each page
    // drawn, which only this thread may run, in page order: every page is
    // then drawn here, one after the other, after the build.
    bool Serial() const { return bool(FReport->FOnBeginPrintPage); }
    void HandOver(TDQEndPage *Page);
    // On the building thread: starts the threads the final pass calls for.
    void StartFinalPassThreads();
    // On the building thread: appends the drawn pages next in page order.
    void AppendReady() noexcept;
    // Starts threads up to Count drawing threads in all (the calling one
    // counted); false when none could be started.
    void StartThreads(int Count);
    void Work();
    PdfDrawnPagePtr DrawEarly(std::unique_ptr<PdfPagePainter> &Painter, EarlyJob &Job);
    // Draws page I after the build; false when it failed, which stops the
    // work. Called without the lock.
    bool DrawLate(std::unique_ptr<PdfPagePainter> &Painter, int I);
    // The building thread waits, under Guard, until Done holds: the
    // threads tell it of each page they finish meanwhile.
    template <class F> void BuilderWait(std::unique_lock<std::mutex> &Guard, F Done)
    {
        FBuilderWaits = true;
        FChanged.wait(Guard, Done);
        FBuilderWaits = false;
    }
    bool LateMayTake() const { return FFailedPage == FCount && FNext < FCount && FNext < FAppended + FAhead; }
    bool LateDone() const { return FFailedPage < FCount || FNext >= FCount; }
    void SkipDrawn()
    {
        while (FNext < FCount && (FDrawn[size_t(FNext)] || FEarlyAt[size_t(FNext)]))
            ++FNext;
    }
    void WriteOneByOne();

    TDQReport *FReport;
    PdfDocumentWriter &FWriter;
    const TDQPdfFrameOf &FFrameOf;
    const int FWorkers;
    const bool FAppendEarly;
    TDQPaperFactsCache FPaper;
    std::optional<TFontTablePreload> FFontTable;
    // Whether the font table has been waited for and the fonts got ready
    // by a drawing thread (under FLock).
    enum TFonts { Cold, Readying, Ready };
    TFonts FFonts = Cold;
    // The fonts of the report's texts at the pages' resolution and at the
    // one lines are measured at, each with the characters of its texts
    // (building thread, before threads start).
    struct TWarmText
    {
        TFontSpec Spec;
        QString Text;
        bool Drawn;  // else measured only
    };
    std::vector<TWarmText> FWarmTexts;
    bool FWarmCollected = false;
    void CollectWarmTexts(int Dpi);
    void WarmFonts() noexcept;
    std::unique_ptr<TFontEngineThread> FFontEngines;
    // The threads that draw, and how many of them are in Work (under
    // FLock).
    std::vector<std::thread> FThreads;
    int FWorking = 0;

    std::mutex FLock;
    std::condition_variable FChanged;
    TPhase FPhase = Early;
    int FBusy = 0;
    bool FBuilderWaits = false;
    // Page compressions taken from the building thread, run first by
    // whichever thread is free, in every phase until the threads stop.
    std::deque<std::function<void()>> FCompressions;
    // The build's pages handed over, waiting and drawn (by the revision of
    // the page they were copied from), and the pages told of so far.
    std::deque<EarlyJob> FQueue;
    std::unordered_map<uint64_t, EarlyPage> FEarly;
    std::unordered_set<uint64_t> FSeen;
    int FHeld = 0;
    int FTold = 0;
    int FNotDrawn = 0;
    // The revisions of pages 0, 1, 2, ... as handed over, while each page
    // handed over was the next of the list; the facts of those appended
    // while the build ran (building thread only, as FAppendedEarly).
    std::vector<uint64_t> FSlots;
    bool FInOrder = true;
    std::vector<TDQDrawnPageFacts> FAppendedFacts;
    int FAppendedEarly = 0;
    bool FAppendFailed = false;

    // After the build.
    TDQEndPages *FPages = nullptr;
    int FCount = 0;
    int FAhead = 0;
    std::vector<TDQPdfPageFrame> FFrames;
    std::vector<PdfDrawnPagePtr> FDrawn;
    std::vector<PdfDrawnPagePtr> FEarlyAt;
    int FNext = 0;
    int FAppended = 0;
    std::exception_ptr FFailure;
    int FFailedPage = 0;
};

void TDQPdfDrawing::PageAdded(int Count) noexcept
{
    TDQReport *master = FReport->MasterReport();
    if (!master->FDoublePass || master->Build().FFinalPass || FReport->FDocMode != dqdmPreviewing || Serial())
        return;
    {
        std::lock_guard<std::mutex> guard(FLock);
        if (FPhase != Early)
            return;
    }
    try {
        const int workers = DQPdfWorkersFor(Count, FWorkers);
        if (workers <= 1)
            return;
        if (!FWarmCollected) {
            FWarmCollected = true;
            CollectWarmTexts(FFrameOf(FReport->EndPages()->Pages(Count - 1)).Geometry.DpiX);
        }
        // One thread: more would slow the building thread for nothing, the
        // first pass's pages being drawn by none.
        StartThreads(2);
    } catch (...) {
        // The final pass starts them.
    }
}

void TDQPdfDrawing::CollectWarmTexts(int Dpi)
{
    TDQPages *pages = FReport->Pages();
    for (int i = 0; i < pages->Count(); ++i)
        for (TDQView *v : pages->Pages(i)->Objects()) {
            auto *memo = DQ_KIND_CAST(TDQCustomMemoView, v);
            if (!memo || !memo->Font())
                continue;
            // The font the text is drawn in, and the one its lines are
            // measured in as they are laid out.
            const TWarmText wanted[] = {{memo->Font()->Spec(Dpi), QString(), true},
                                        {DQAPIFontSpec(memo->Font(), 0, 0, DQMeasurePixelsPerInch), QString(), false}};
            for (const TWarmText &w : wanted) {
                auto it = std::find_if(FWarmTexts.begin(), FWarmTexts.end(),
                                       [&](const TWarmText &k) { return k.Spec == w.Spec && k.Drawn == w.Drawn; });
                if (it == FWarmTexts.end())
                    it = FWarmTexts.insert(FWarmTexts.end(), {w.Spec, QStringLiteral("0123456789.,-"), w.Drawn});
                // A long template's texts are not all needed to find its
                // fonts.
                if (it->Text.size() < 4096)
                    it->Text += memo->MemoProp()->Text();
            }
        }
}

void TDQPdfDrawing::WarmFonts() noexcept
{
    for (const TWarmText &w : FWarmTexts) {
        try {
            DefaultTextMetrics().TextWidth(w.Spec, w.Text);
            if (w.Drawn)
                PdfPrepareText(w.Spec, w.Text);
        } catch (...) {
            // Drawing the text raises it again where it is reported.
        }
    }
}

void TDQPdfDrawing::HandOver(TDQEndPage *Page)
{
    // Drawing reads the report's document mode: only pages built for
    // showing are drawn while it builds. Pages are handed over from the
    // first on, though no thread may ever take them: they are copies that
    // share the page's bytes, and the threads start only once there are
    // enough of them.
    if (!Page || FReport->FDocMode != dqdmPreviewing || Serial() ||
        DQPdfWorkersFor(std::numeric_limits<int>::max(), FWorkers) <= 1) {
        std::lock_guard<std::mutex> guard(FLock);
        FInOrder = false;
        return;
    }
    const uint64_t revision = Page->Revision();
    TDQEndPages *pages = FReport->EndPages();
    {
        std::lock_guard<std::mutex> guard(FLock);
        // Only the page that comes next in the list keeps the slots in
        // page order; after any other, no more pages are appended early.
        const size_t slot = FSlots.size();
        const bool next = FInOrder && pages->Count() > int(slot) && pages->Pages(int(slot)) == Page;
        if (FPhase != Early || FSeen.count(revision) || FHeld >= DQMaxEarlyPdfPages || !next)
            FInOrder = false;
        if (FPhase != Early || FSeen.count(revision) || FHeld >= DQMaxEarlyPdfPages)
            return;
    }
    EarlyJob job;
    bool wake = false;
    job.Revision = revision;
    job.Frame = FFrameOf(Page);
    job.Facts = TDQDrawnPageFacts::Of(Page, job.Frame);
    // The page read back on a drawing thread finds its paper here, without
    // asking the printer the build uses.
    FPaper.Learn(FReport->GetPrinter(), Page);
    job.Copy = Page->Snapshot();
    {
        std::lock_guard<std::mutex> guard(FLock);
        FSeen.insert(revision);
        if (FInOrder)
            FSlots.push_back(revision);
        ++FHeld;
        ++FTold;
        FQueue.push_back(std::move(job));
        // Threads waiting while the fonts are got ready are told when
        // they are.
        wake = (FQueue.size() >= DrawWakeBatch && FFonts != Readying) || DrawInStep;
    }
    // One thread takes the page; told after the lock is let go, so that
    // it does not wake only to wait for the lock. Waking the others too
    // would cost each a trip to the system for nothing, for every page.
    if (wake)
        FChanged.notify_one();
    StartFinalPassThreads();
    if (DrawInStep && !FThreads.empty()) {
        std::unique_lock<std::mutex> guard(FLock);
        BuilderWait(guard, [&] { return FQueue.empty() && FBusy == 0; });
    }
}

void TDQPdfDrawing::StartFinalPassThreads()
{
    // The final pass of a two-pass report makes about as many pages as
    // the first one did: the threads its length calls for start at once
    // rather than as the pages come, which would leave the last started
    // behind for the rest of the build.
    const int expected = FReport->FDoublePass ? FReport->MasterReport()->Build().FTotalPages : 0;
    StartThreads(DQPdfWorkersFor(std::max(FTold, expected), FWorkers));
}

void TDQPdfDrawing::AppendReady() noexcept
{
    if (!FAppendEarly || FAppendFailed)
        return;
    for (;;) {
        PdfDrawnPagePtr page;
        {
            std::lock_guard<std::mutex> guard(FLock);
            if (FPhase != Early || size_t(FAppendedEarly) >= FSlots.size())
                return;
            auto it = FEarly.find(FSlots[size_t(FAppendedEarly)]);
            if (it == FEarly.end())
                return;
            page = std::move(it->second.Drawn);
            FAppendedFacts.push_back(it->second.Facts);
            FEarly.erase(it);
            --FHeld;
        }
        // Only this thread appends while the build runs: the fonts the
        // document makes for new names stay with the thread that writes
        // the document's end.
        try {
            FWriter.AppendPage(std::move(page));
        } catch (...) {
            // The document is not what it should be: it is written again.
            FAppendFailed = true;
            return;
        }
        ++FAppendedEarly;
        ++Stats.EarlyPages;
    }
}

void TDQPdfDrawing::StartThreads(int Count)
{
    const int want = Count - 1;
    if (int(FThreads.size()) >= want)
        return;
    if (FThreads.empty()) {
        // The fonts' engines are loaded and asked on one thread for all,
        // so that each drawing thread does not load the same engines again
        // (the toolkit keeps them per thread); it ends after the drawing
        // threads.
        FFontEngines = std::make_unique<TFontEngineThread>();
    }
    // From the first worker on, a report that needs a printer makes its own.
    if (int(FThreads.size()) < want)
        DQNoteSecondThread();
    try {
        while (int(FThreads.size()) < want) {
            {
                std::lock_guard<std::mutex> guard(FLock);
                ++FWorking;
            }
            try {
                FThreads.emplace_back([this] {
                    Work();
                    // The last this thread does with this object.
                    std::lock_guard<std::mutex> guard(FLock);
                    --FWorking;
                    FChanged.notify_all();
                });
            } catch (...) {
                std::lock_guard<std::mutex> guard(FLock);
                --FWorking;
                throw;
            }
            ++Stats.Threads;
        }
    } catch (const std::system_error &) {
        // No more threads now: those there are do the work.
    }
}

PdfDrawnPagePtr TDQPdfDrawing::DrawEarly(std::unique_ptr<PdfPagePainter> &Painter, EarlyJob &Job)
{
    // A page that fails here is drawn again after the build, which then
    // reports what fails as it would have.
    try {
        if (!Painter)
            Painter = FWriter.NewPainter();
        Painter->StartPage(Job.Frame.Geometry);
        {
            TPdfCanvas canvas(Painter.get(), Job.Frame.Geometry.DpiX, Job.Frame.Rect);
            Job.Copy->DrawApart(FReport, &canvas, Job.Frame.Rect);
        }
        return Painter->FinishPage();
    } catch (...) {
        return nullptr;
    }
}

bool TDQPdfDrawing::DrawLate(std::unique_ptr<PdfPagePainter> &Painter, int I)
{
    try {
        if (!Painter)
            Painter = FWriter.NewPainter();
        const TDQPdfPageFrame &frame = FFrames[size_t(I)];
        Painter->StartPage(frame.Geometry);
        {
            TPdfCanvas canvas(Painter.get(), frame.Geometry.DpiX, frame.Rect);
            FPages->Pages(I)->DrawApart(FReport, &canvas, frame.Rect);
        }
        PdfDrawnPagePtr page = Painter->FinishPage();
        std::lock_guard<std::mutex> guard(FLock);
        FDrawn[size_t(I)] = std::move(page);
        FChanged.notify_all();
        return true;
    } catch (...) {
        std::lock_guard<std::mutex> guard(FLock);
        // The first page in page order that failed is the one reported.
        if (I < FFailedPage) {
            FFailedPage = I;
            FFailure = std::current_exception();
        }
        FChanged.notify_all();
        return false;
    }
}

void TDQPdfDrawing::Work()
{
    const TDQPaperFactsScope paper(&FPaper);
    std::unique_ptr<PdfPagePainter> painter;
    bool heapReady = false;
    std::unique_lock<std::mutex> guard(FLock);
    for (;;) {
        // Pages wait while the fonts are got ready; compressions, which
        // need no fonts, do not.
        FChanged.wait(guard, [&] {
            return FPhase == Stopped || !FCompressions.empty() || FFonts == Cold || (FFonts == Readying && !heapReady) ||
                   (FFonts != Readying && ((FPhase == Early && !FQueue.empty()) ||
                                           (FPhase == Late && (LateDone() || LateMayTake()))));
        });
        if (FPhase == Stopped)
            return;
        // A thread that would wait for the fonts first gets the memory its
        // pages will need into its heap: the page faults of a fresh heap
        // would otherwise make its first pages several times slower.
        if (FFonts == Readying && !heapReady && FCompressions.empty()) {
            heapReady = true;
            guard.unlock();
            WarmHeap();
            guard.lock();
            continue;
        }
        if (!FCompressions.empty()) {
            std::function<void()> task = std::move(FCompressions.front());
            FCompressions.pop_front();
            guard.unlock();
            task();
            // What it holds goes before the lock is taken again.
            task = nullptr;
            guard.lock();
            continue;
        }
        // Text measured or drawn here comes after the font table is read:
        // the first thread to start waits for it and gets the report's
        // fonts ready at once, the others meanwhile compress pages or wait.
        if (FFonts == Cold) {
            FFonts = Readying;
            guard.unlock();
            FFontTable.reset();
            WarmFonts();
            guard.lock();
            FFonts = Ready;
            FChanged.notify_all();
            continue;
        }
        if (FPhase == Early) {
            EarlyJob job = std::move(FQueue.front());
            FQueue.pop_front();
            ++FBusy;
            guard.unlock();
            PdfDrawnPagePtr drawn = DrawEarly(painter, job);
            // The page's bytes go here, not under the lock: back to the
            // list for a later page when nothing else holds them any more.
            QByteArray bytes = job.Copy->StoredBytes();
            job.Copy.reset();
            FReport->EndPages()->KeepSpareStream(std::move(bytes));
            guard.lock();
            --FBusy;
            if (drawn) {
                FEarly.emplace(job.Revision, EarlyPage{job.Facts, std::move(drawn)});
            } else {
                --FHeld;
                ++FNotDrawn;
            }
            // Only the building thread waits for a page drawn while it
            // builds, and only at times.
            if (FBuilderWaits)
                FChanged.notify_all();
            continue;
        }
        if (!LateMayTake())
            return;
        const int i = FNext++;
        SkipDrawn();
        guard.unlock();
        const bool ok = DrawLate(painter, i);
        guard.lock();
        if (!ok)
            return;
    }
}

void TDQPdfDrawing::WriteOneByOne()
{
    const TDQPaperFactsScope paper(&FPaper);
    for (int i = 0; i < FCount; ++i) {
        TDQEndPage *page = FPages->Pages(i);
        const TDQPdfPageFrame frame = FFrameOf(page);
        TPdfCanvas canvas(FWriter.BeginPage(frame.Geometry), frame.Geometry.DpiX, frame.Rect);
        try {
            page->Draw(FReport, &canvas, frame.Rect);
        } catch (...) {
            page->RemoveCachePage();
            throw;
        }
        page->RemoveCachePage();
        FWriter.EndPage();
    }
}

bool TDQPdfDrawing::Write()
{
    std::deque<EarlyJob> waiting;
    std::unordered_map<uint64_t, EarlyPage> early;
    {
        std::unique_lock<std::mutex> guard(FLock);
        if (FPhase == Early)
            FPhase = Paused;
        BuilderWait(guard, [&] { return FBusy == 0; });
        // Pages not drawn yet are drawn from the list now.
        waiting.swap(FQueue);
        early.swap(FEarly);
        FHeld = 0;
        Stats.Redrawn += FNotDrawn;
        FNotDrawn = 0;
    }
    Stats.Redrawn += int(waiting.size());
    waiting.clear();

    FPages = FReport->EndPages();
    FCount = FPages->Count();
    FFailedPage = FCount;
    // The pages appended while the build ran must be the first of the
    // list still, each as it was drawn.
    if (FAppendFailed || FAppendedEarly > FCount || (Serial() && FAppendedEarly > 0))
        return false;
    for (int i = 0; i < FAppendedEarly; ++i) {
        TDQEndPage *page = FPages->Pages(i);
        if (page->Revision() != FSlots[size_t(i)] ||
            !(FAppendedFacts[size_t(i)] == TDQDrawnPageFacts::Of(page, FFrameOf(page))))
            return false;
    }
    if (FCount == 0) {
        Stats.Redrawn += int(early.size());
        return true;
    }
    const int workers = DQPdfWorkersFor(FCount, FWorkers);

    // Each page is drawn on a canvas of its own, so that its pen, brush
    // and font never come from the page before: a page looks the same
    // whichever thread draws it, and in whatever order.
    if ((Serial() || (workers <= 1 && FThreads.empty())) && FAppendedEarly == 0) {
        Stats.Redrawn += int(early.size());
        early.clear();
        WriteOneByOne();
        return true;
    }

    // Nothing may change a page while the workers read it: compressions
    // end first, and the frames are taken here.
    DQWaitForPageCompressions();
    FFrames.reserve(size_t(FCount));
    FDrawn.resize(size_t(FCount));
    FEarlyAt.resize(size_t(FCount));
    for (int i = 0; i < FCount; ++i) {
        TDQEndPage *page = FPages->Pages(i);
        page->WaitForCompression();
        FFrames.push_back(FFrameOf(page));
        if (early.empty() || i < FAppendedEarly)
            continue;
        // Drawn while the build ran: still the page it was, with the same
        // paper, margins and frame?
        auto it = early.find(page->Revision());
        if (it != early.end() && it->second.Facts == TDQDrawnPageFacts::Of(page, FFrames.back())) {
            FEarlyAt[size_t(i)] = std::move(it->second.Drawn);
            ++Stats.EarlyPages;
            early.erase(it);
        }
    }
    Stats.Redrawn += int(early.size());
    early.clear();
    // What Draw sets for a canvas that is not the printer's.
    FReport->FDocMode = dqdmPreviewing;
    // Fonts need the GUI application, which only this thread may make.
    DQNeedGuiApplication();

    // A thread takes the next page while it is no more than Ahead pages in
    // front of the last one appended, so that finished pages waiting for
    // their turn do not pile up. The calling thread draws pages too, between
    // appending those that are ready, so Workers - 1 threads are started.
    // The pages appended while the build ran are not drawn again.
    FAhead = workers * 4;
    const TDQPaperFactsScope paper(&FPaper);
    std::unique_ptr<PdfPagePainter> painter;
    // Threads the build did not start: as many as the pages left call
    // for. Counted before the threads draw again.
    int left = 0;
    for (int i = FAppendedEarly; i < FCount; ++i)
        left += FEarlyAt[size_t(i)] ? 0 : 1;
    {
        std::lock_guard<std::mutex> guard(FLock);
        FAppended = FAppendedEarly;
        FNext = FAppendedEarly;
        SkipDrawn();
        FPhase = Late;
        FChanged.notify_all();
    }
    StartThreads(std::max(1, std::min(workers, left)));
    int i = FAppendedEarly;
    while (i < FCount) {
        PdfDrawnPagePtr page;
        int mine = -1;
        {
            std::unique_lock<std::mutex> guard(FLock);
            // The last pages are left to the threads, which have drawn
            // pages already: this thread's first page would cost it more.
            const auto mayTake = [&] { return LateMayTake() && FCount - FNext > FWorking; };
            FChanged.wait(guard, [&] {
                return FDrawn[size_t(i)] || FEarlyAt[size_t(i)] || FFailedPage <= i || mayTake();
            });
            if (FDrawn[size_t(i)] || FEarlyAt[size_t(i)]) {
                page = std::move(FDrawn[size_t(i)] ? FDrawn[size_t(i)] : FEarlyAt[size_t(i)]);
                FAppended = i + 1;
                FChanged.notify_all();
            } else if (FFailedPage <= i) {
                break;
            } else {
                mine = FNext++;
                SkipDrawn();
            }
        }
        // A page that fails stops the taking of pages; those before it
        // are still appended.
        if (page) {
            FWriter.AppendPage(std::move(page));
            ++i;
        } else {
            DrawLate(painter, mine);
        }
    }
    Stop();
    if (FFailure)
        std::rethrow_exception(FFailure);
    return true;
}

// Whether a document written to Device can be written again from the
// position it had: a file or a buffer, cut back there.
bool PdfDeviceRewinds(QIODevice *Device)
{
    return Device && !Device->isSequential() &&
           (qobject_cast<QFileDevice *>(Device) || qobject_cast<QBuffer *>(Device));
}

void RewindPdfDevice(QIODevice *Device, qint64 Start)
{
    bool ok = true;
    if (auto *file = qobject_cast<QFileDevice *>(Device))
        ok = file->resize(Start);
    else if (auto *buffer = qobject_cast<QBuffer *>(Device))
        buffer->buffer().truncate(Start);
    if (!ok || !Device->seek(Start))
        throw EPrintError(QStringLiteral("Cannot write the PDF document again: %1").arg(Device->errorString()));
}

} // namespace

void DQWritePagesToPdf(TDQReport *aReport, PdfDocumentWriter &Writer, const TDQPdfFrameOf &FrameOf, int Workers)
{
    TDQPdfDrawing drawing(aReport, Writer, FrameOf, Workers);
    drawing.Write();
}

bool DQBuildReportToPdf(TDQReport *aReport, std::optional<PdfDocumentWriter> &Writer, QIODevice *Device,
                        const TDQPdfFrameOf &FrameOf, int Workers, TDQPdfBuildStats *Stats, bool PreloadFonts)
{
    const bool rewinds = PdfDeviceRewinds(Device);
    const qint64 start = rewinds ? Device->pos() : 0;
    Writer.reset();
    Writer.emplace(Device);
    // Writes the document again from its start, with nothing in it.
    const auto anew = [&] {
        Writer.reset();
        RewindPdfDevice(Device, start);
        Writer.emplace(Device);
    };
    TDQPdfDrawing drawing(aReport, *Writer, FrameOf, Workers, rewinds);
    if (PreloadFonts)
        drawing.PreloadFonts();
    // Fonts need the GUI application, which only this thread may make,
    // before any thread draws.
    DQNeedGuiApplication();
    bool built = false;
    {
        // Told of the final pass's pages, and offered their compressions,
        // for the time of the build only.
        TDQEndPages *pages = aReport->EndPages();
        const QScopedValueRollback<std::function<void(TDQEndPage *)>> finalPages(
            pages->FOnFinalPage, [&drawing](TDQEndPage *Page) {
                if (Page)
                    drawing.PageFinished(Page);
                else
                    drawing.PassEnded();
            });
        const QScopedValueRollback<std::function<bool(std::function<void()> &)>> compressions(
            pages->FCompressRunner, [&drawing](std::function<void()> &Task) { return drawing.TakeCompression(Task); });
        const QScopedValueRollback<std::function<bool()>> atOnce(
            pages->FCompressAtOnce, [&drawing] { return drawing.CompressionsBehind(); });
        const QScopedValueRollback<std::function<void(int)>> pageAdded(
            pages->FOnPageAdded, [&drawing](int Count) { drawing.PageAdded(Count); });
        const auto wallAt = std::chrono::steady_clock::now();
        const std::clock_t cpuAt = std::clock();
        const double builderAt = ThreadCpuMs();
        const long faultsAt = ThreadFaults();
        built = aReport->PrepareReport();
        drawing.Stats.BuilderCpuMs = ThreadCpuMs() - builderAt;
        drawing.Stats.BuilderFaults = ThreadFaults() - faultsAt;
        drawing.Stats.BuildMs = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - wallAt).count();
        drawing.Stats.BuildCpuMs = double(std::clock() - cpuAt) * 1000.0 / CLOCKS_PER_SEC;
    }
    drawing.PassEnded();
    if (!built) {
        drawing.Stop();
        if (Stats)
            *Stats = drawing.Stats;
        if (drawing.AppendedEarly() > 0)
            anew();
        return false;
    }
    if (drawing.Write()) {
        if (Stats)
            *Stats = drawing.Stats;
        return true;
    }
    // A page appended while the build ran changed afterwards: the whole
    // document is written again, after the build, as one without it.
    drawing.Stop();
    TDQPdfBuildStats stats = drawing.Stats;
    stats.Rewritten = true;
    stats.Redrawn += stats.EarlyPages;
    stats.EarlyPages = 0;
    anew();
    {
        TDQPdfDrawing again(aReport, *Writer, FrameOf, Workers);
        again.Write();
        stats.Threads += again.Stats.Threads;
    }
    if (Stats)
        *Stats = stats;
    return true;
}
