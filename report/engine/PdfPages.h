#pragma once
// A report's prepared pages written into a PDF document, on one thread or
// several. Each worker reads a whole page back from its stream, draws it
// and frees it on its own thread: as many workers as DQ_PDF_WORKERS asks,
// else one per DQMinPdfPagesPerWorker pages and at most four. The calling
// thread draws pages too, and the pages are appended in page order, so the
// file is the same byte for byte as drawn one by one. DQBuildReportToPdf
// builds and writes at once: the final pass's finished pages go to the
// workers while the build goes on.
#include <functional>
#include <optional>

#include "platform/gui/Types.h"
#include "platform/print/PrintBackend.h"

class PdfDocumentWriter;
class QIODevice;
class TDQEndPage;
class TDQReport;

// Where a prepared page goes in a PDF document: its page and the canvas
// rectangle it is drawn into, in the page's device pixels.
struct TDQPdfPageFrame
{
    PrintPageGeometry Geometry;
    TRect Rect;
};
using TDQPdfFrameOf = std::function<TDQPdfPageFrame(TDQEndPage *)>;

// The processors the calling thread may run on: a container, or a command
// that pins the program, may allow fewer than the machine has. At least 1.
int DQAllowedProcessors();

// Threads that draw PDF pages when none are asked for: the environment
// variable DQ_PDF_WORKERS when it holds a number from 1 on, else as many
// as the process may run at once (DQAllowedProcessors when first asked),
// at most 4.
int DQPdfWorkerCount();

// Pages each thread that draws PDF pages has at least when the number of
// threads is not asked for: fewer are started for fewer pages.
constexpr int DQMinPdfPagesPerWorker = 16;
// The threads DQWritePagesToPdf draws Pages pages on when asked for Workers.
int DQPdfWorkersFor(int Pages, int Workers);

// Appends the report's prepared pages to Writer, each where FrameOf puts it.
// With more than one worker (at most one a page; 0: DQPdfWorkerCount, at
// most one per DQMinPdfPagesPerWorker pages) whole pages are drawn on that
// many threads, the calling thread one of them, each reading a page's
// objects back, drawing them and freeing them on its own; the calling
// thread appends the finished pages in page order, drawing others while
// the next is not ready. The file is the same byte for byte as with one
// worker, which draws every page on the calling thread through Draw. Each
// page is drawn on a canvas of its own. A page that cannot be read or
// drawn stops the work and raises, the pages before it appended. When the
// call returns no thread started here works on the report any more; the
// threads end by themselves and Writer joins them once it has written the
// fonts (or goes first), their font-engine thread finding those fonts.
// A report with an OnBeginPrintPage handler is drawn on the calling thread
// alone, page after page, the handler run for each before its objects.
void DQWritePagesToPdf(TDQReport *aReport, PdfDocumentWriter &Writer, const TDQPdfFrameOf &FrameOf, int Workers = 0);

// What DQBuildReportToPdf did, for those who measure it.
struct TDQPdfBuildStats
{
    // Threads started to draw pages (the calling thread not counted).
    int Threads = 0;
    // Pages drawn while the build ran and written as drawn.
    int EarlyPages = 0;
    // Pages appended while the build ran changed afterwards: the document
    // was written again from its start.
    bool Rewritten = false;
    // Pages drawn while the build ran that changed afterwards (or were
    // left for later) and were drawn again after it.
    int Redrawn = 0;
    // The build's time (PrepareReport), and the processor time of all the
    // process's threads in the call up to the build's end, milliseconds.
    double BuildMs = 0;
    double BuildCpuMs = 0;
    // The processor time of the building thread alone in the build.
    double BuilderCpuMs = 0;
    // The page faults the building thread took in the build.
    long BuilderFaults = 0;
};

// Most pages drawn while a build runs that wait to be appended: drawn pages
// past these are left to be drawn after the build, so that memory does not
// grow with a long report.
constexpr int DQMaxEarlyPdfPages = 512;

// Tests: with On, the building thread waits, each time it hands a page to
// running drawing threads, until they have drawn all it handed so far, so
// that which pages are drawn early does not depend on the machine.
// Returns the setting before.
bool DQSetPdfDrawInStep(bool On);

// Builds the report (PrepareReport) and appends its prepared pages to a
// document writer it makes in Writer on Device (open for writing), as
// DQWritePagesToPdf does, the same file byte for byte; the caller finishes
// the document. With more than one worker the pages of the build's final
// pass are drawn on other threads while the build goes on, each as soon as
// it is finished; the threads start only once the pages so far are enough
// for them (as DQPdfWorkersFor counts), so a short report starts none.
//
// When Device is a file or a buffer, the calling thread appends the drawn
// pages that come next in page order while the build runs. They are kept
// only if at the build's end each is still the same page with the same
// objects, paper, margins and frame at the same place in the list; else
// the device is cut back to where it was, a new writer made, and every
// page drawn again after the build. On any other device pages are
// appended only after the build. When the build ends, a page drawn early
// and not appended is written only if it is still the same page with the
// same objects, paper, margins and frame; every other page is drawn then.
//
// With an OnBeginPrintPage handler (set when the build ends, or while it
// ran) no page is drawn or appended while the build runs: all are drawn
// after it on the calling thread, as DQWritePagesToPdf does.
//
// FrameOf is asked on the calling thread. False, with nothing appended
// (the device cut back, a new writer made), when the build fails (the
// report's ErrorMsg says why); a page that cannot be read or drawn raises
// as in DQWritePagesToPdf. The threads started here end as in
// DQWritePagesToPdf (the writer made in Writer joins them). PreloadFonts:
// the font table is read on a thread of its own while the report builds.
bool DQBuildReportToPdf(TDQReport *aReport, std::optional<PdfDocumentWriter> &Writer, QIODevice *Device,
                        const TDQPdfFrameOf &FrameOf, int Workers = 0, TDQPdfBuildStats *Stats = nullptr,
                        bool PreloadFonts = true);
