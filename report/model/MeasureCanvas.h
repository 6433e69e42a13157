#pragma once
// Two small services of a report: the shared canvas text objects measure on
// while they lay out, and the worker that compresses a finished prepared
// page so that building the next page does not wait for zlib.
#include <QString>
#include <QThread>

#include <atomic>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/core/Stream.h"
#include "platform/gui/Canvas.h"
#include "report/model/ReportServices.h"
#include "report/model/ZStreams.h"

class TBitmap;

// The shared measuring canvas: an 8 x 8 bitmap at 96 pixels per inch.
// LockCanvas marks it busy. A user that comes back in on the same thread
// while it is busy (a message handler run from inside a layout) cannot wait
// for the outer user, who only continues after it returns: it gets a
// measuring canvas of its own instead, so the outer user's font and
// spacing stay as they were. A user on another thread waits.
// Resolution of the measuring canvas.
constexpr int DQMeasurePixelsPerInch = 96;

class TDQDrawCanvas
{
public:
    TDQDrawCanvas();
    ~TDQDrawCanvas();
    TDQDrawCanvas(const TDQDrawCanvas &) = delete;
    TDQDrawCanvas &operator=(const TDQDrawCanvas &) = delete;

    // The shared canvas (the bitmap is created on the first call).
    TCanvas *GetCanvas();
    // The canvas to measure on until UnLockCanvas: the shared one, or a
    // private one for a nested user.
    TCanvas *LockCanvas();
    // Releases what LockCanvas returned.
    void UnLockCanvas(TCanvas *Canvas);
    bool Locked() const;

    // Metrics of the shared and of every private canvas (not owned; null:
    // the platform's). Tests give fixed metrics here.
    void SetMetrics(TextMetrics *Value);
    TextMetrics *Metrics() const { return FMetrics.load(std::memory_order_acquire); }
    // The metrics the canvases measure with (the platform's when none were
    // set): measuring through them equals measuring on the canvas at
    // DQMeasurePixelsPerInch, without holding it.
    TextMetrics &MeasureMetrics() const;

private:
    std::unique_ptr<TBitmap> NewBitmap();
    // The shared canvas, made on first use; FMutex held.
    TCanvas *SharedCanvas();

    // Made once and kept until the end: FShared publishes its canvas to
    // readers that do not take the lock.
    std::unique_ptr<TBitmap> FTmpBMP;
    std::atomic<TCanvas *> FShared{nullptr};
    bool FLocked = false;
    std::thread::id FOwner;
    std::vector<std::unique_ptr<TBitmap>> FNested;
    // Read without the lock: every text object asks for it while it draws,
    // on whichever thread draws it.
    std::atomic<TextMetrics *> FMetrics{nullptr};
    mutable std::mutex FMutex;
    std::condition_variable FFree;
};

// Holds the measuring canvas for one scope.
class TDQDrawCanvasLock
{
public:
    explicit TDQDrawCanvasLock(TDQDrawCanvas *Owner) : FOwner(Owner), FCanvas(Owner->LockCanvas()) {}
    ~TDQDrawCanvasLock() { FOwner->UnLockCanvas(FCanvas); }
    TDQDrawCanvasLock(const TDQDrawCanvasLock &) = delete;
    TDQDrawCanvasLock &operator=(const TDQDrawCanvasLock &) = delete;
    TCanvas *Canvas() const { return FCanvas; }
    TCanvas *operator->() const { return FCanvas; }

private:
    TDQDrawCanvas *FOwner;
    TCanvas *FCanvas;
};

// Whether the calling thread draws prepared pages apart from the report, as
// one of several threads drawing pages at once: an object drawing then
// leaves the report's current object alone and takes its own page for the
// report's current page (drawing one by one, the report's current page is
// the page drawn).
bool DQDrawingApart();
// Marks the calling thread as drawing apart for one scope.
class TDQDrawingApartScope
{
public:
    TDQDrawingApartScope();
    ~TDQDrawingApartScope();
    TDQDrawingApartScope(const TDQDrawingApartScope &) = delete;
    TDQDrawingApartScope &operator=(const TDQDrawingApartScope &) = delete;

private:
    bool FSaved;
};

// The process-wide measuring canvas, for objects without a report.
TDQDrawCanvas *DQDefaultDrawCanvas();
// The measuring canvas of the report behind Services; the process-wide
// one for an object without a report.
TDQDrawCanvas *DQDrawCanvasOf(IDQReportServices *Services);

// Compresses one page stream on a worker thread. Start hands it over: it
// frees itself after OnTerminate has run on the thread that started it (the
// user-interface thread, through its event loop). Without a running
// application the work and the handler run at once on the caller's thread.
class TDQCompressThread : public QThread
{
public:
    TDQCompressThread(TStream *InStream, TZCompressionLevel Level, TStream *OutStream);
    ~TDQCompressThread() override;

    // Runs on the starting thread after the compression ended.
    std::function<void(TDQCompressThread *)> OnTerminate;

    // Starts the worker one step above normal priority; the object is then
    // owned by itself.
    void Resume();
    // Compresses the whole input stream from its start into the output.
    void Execute();

    // Message of a failure during Execute; empty when it succeeded.
    QString ErrorMessage() const { return FErrorMessage; }

    TStream *FInStream;
    TStream *FOutStream;
    TZCompressionLevel FCompressLevel;

protected:
    void run() override;

private:
    void Finished();
    QString FErrorMessage;
};
