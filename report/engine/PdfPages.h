#pragma once
// A report's prepared pages written into a PDF document, on one thread or
// several.
#include <functional>

#include "platform/gui/Types.h"
#include "platform/print/PrintBackend.h"

class PdfDocumentWriter;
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

// Threads that draw PDF pages when none are asked for: the environment
// variable DQ_PDF_WORKERS when it holds a number from 1 on, else as many
// as the machine runs at once, at most 4.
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
// drawn stops the work and raises, the pages before it appended.
void DQWritePagesToPdf(TDQReport *aReport, PdfDocumentWriter &Writer, const TDQPdfFrameOf &FrameOf, int Workers = 0);
