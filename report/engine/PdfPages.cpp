#include "report/engine/PdfPages.h"

#include <algorithm>
#include <condition_variable>
#include <cstdlib>
#include <exception>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/core/GuiOnDemand.h"
#include "platform/gui/TextMetrics.h"
#include "platform/print/PdfCanvas.h"
#include "platform/print/PdfDocument.h"
#include "report/engine/DQReport.h"
#include "report/engine/EndPages.h"

int DQPdfWorkerCount()
{
    if (const char *env = std::getenv("DQ_PDF_WORKERS")) {
        char *end = nullptr;
        const long n = std::strtol(env, &end, 10);
        if (end != env && *end == 0 && n >= 1)
            return static_cast<int>(std::min<long>(n, 64));
    }
    // Each thread keeps a heap and fonts of its own (about 1.5 MB): more
    // than four add memory sooner than speed.
    return static_cast<int>(std::clamp(std::thread::hardware_concurrency(), 1u, 4u));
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

void DQWritePagesToPdf(TDQReport *aReport, PdfDocumentWriter &Writer, const TDQPdfFrameOf &FrameOf, int Workers)
{
    TDQEndPages *pages = aReport->EndPages();
    const int count = pages->Count();
    if (count == 0)
        return;
    const int workers = DQPdfWorkersFor(count, Workers);

    // Each page is drawn on a canvas of its own, so that its pen, brush
    // and font never come from the page before: a page looks the same
    // whichever thread draws it, and in whatever order.
    if (workers <= 1) {
        for (int i = 0; i < count; ++i) {
            TDQEndPage *page = pages->Pages(i);
            const TDQPdfPageFrame frame = FrameOf(page);
            TPdfCanvas canvas(Writer.BeginPage(frame.Geometry), frame.Geometry.DpiX, frame.Rect);
            try {
                page->Draw(aReport, &canvas, frame.Rect);
            } catch (...) {
                page->RemoveCachePage();
                throw;
            }
            page->RemoveCachePage();
            Writer.EndPage();
        }
        return;
    }

    // Nothing may change a page while the workers read it: compressions
    // end first, and the frames are taken here.
    DQWaitForPageCompressions();
    std::vector<TDQPdfPageFrame> frames;
    frames.reserve(size_t(count));
    for (int i = 0; i < count; ++i) {
        TDQEndPage *page = pages->Pages(i);
        page->WaitForCompression();
        frames.push_back(FrameOf(page));
    }
    // What Draw sets for a canvas that is not the printer's.
    aReport->FDocMode = dqdmPreviewing;
    // Fonts need the GUI application, which only this thread may make.
    DQNeedGuiApplication();

    // A thread takes the next page while it is no more than Ahead pages in
    // front of the last one appended, so that finished pages waiting for
    // their turn do not pile up. The calling thread draws pages too, between
    // appending those that are ready, so Workers - 1 threads are started.
    const int ahead = workers * 4;
    std::mutex lock;
    std::condition_variable changed;
    std::vector<PdfDrawnPagePtr> drawn(static_cast<size_t>(count));
    int next = 0;
    int appended = 0;
    bool stop = false;
    std::exception_ptr failure;
    int failedPage = count;

    auto mayTake = [&] { return !stop && next < count && next < appended + ahead; };
    // Draws page I with Painter (made at the first page); false when it
    // failed, which stops the work.
    auto drawPage = [&](std::unique_ptr<PdfPagePainter> &Painter, int I) {
        try {
            if (!Painter)
                Painter = Writer.NewPainter();
            const TDQPdfPageFrame &frame = frames[size_t(I)];
            Painter->StartPage(frame.Geometry);
            {
                TPdfCanvas canvas(Painter.get(), frame.Geometry.DpiX, frame.Rect);
                pages->Pages(I)->DrawApart(aReport, &canvas, frame.Rect);
            }
            PdfDrawnPagePtr page = Painter->FinishPage();
            std::lock_guard<std::mutex> guard(lock);
            drawn[size_t(I)] = std::move(page);
            changed.notify_all();
            return true;
        } catch (...) {
            std::lock_guard<std::mutex> guard(lock);
            // The first page in page order that failed is the one reported.
            if (I < failedPage) {
                failedPage = I;
                failure = std::current_exception();
            }
            stop = true;
            changed.notify_all();
            return false;
        }
    };
    auto work = [&] {
        std::unique_ptr<PdfPagePainter> painter;
        for (;;) {
            int i;
            {
                std::unique_lock<std::mutex> guard(lock);
                changed.wait(guard, [&] { return stop || next >= count || mayTake(); });
                if (!mayTake())
                    return;
                i = next++;
            }
            if (!drawPage(painter, i))
                return;
        }
    };

    // The fonts' engines are loaded and asked on one thread for all, so
    // that each drawing thread does not load the same engines again (the
    // toolkit keeps them per thread); it ends after the drawing threads.
    TFontEngineThread fontEngines;
    std::vector<std::thread> threads;
    threads.reserve(size_t(workers - 1));
    auto finish = [&] {
        {
            std::lock_guard<std::mutex> guard(lock);
            stop = true;
            changed.notify_all();
        }
        for (std::thread &t : threads)
            t.join();
        threads.clear();
    };
    try {
        for (int w = 1; w < workers; ++w)
            threads.emplace_back(work);
        std::unique_ptr<PdfPagePainter> painter;
        int i = 0;
        while (i < count) {
            PdfDrawnPagePtr page;
            int mine = -1;
            {
                std::unique_lock<std::mutex> guard(lock);
                changed.wait(guard, [&] { return drawn[size_t(i)] || failedPage <= i || mayTake(); });
                if (drawn[size_t(i)]) {
                    page = std::move(drawn[size_t(i)]);
                    appended = i + 1;
                    changed.notify_all();
                } else if (failedPage <= i) {
                    break;
                } else {
                    mine = next++;
                }
            }
            // A page that fails stops the taking of pages; those before it
            // are still appended.
            if (page) {
                Writer.AppendPage(std::move(page));
                ++i;
            } else {
                drawPage(painter, mine);
            }
        }
    } catch (...) {
        finish();
        throw;
    }
    finish();
    if (failure)
        std::rethrow_exception(failure);
}
