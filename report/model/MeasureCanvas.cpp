/*
 * Hands out a small bitmap's canvas for measuring text and compresses streams on a worker thread.
 * The mutex guards only the bookkeeping and is not held while a caller measures; the busy flag and
 * its owner thread keep other lockers out meanwhile. The shared canvas and the metrics are also
 * published through atomics for readers without the lock. A compression job runs from Resume
 * through Execute to the termination handler and then deletes itself.
 */
#include "report/model/MeasureCanvas.h"

#include <QCoreApplication>
#include <QMetaObject>

#include "platform/core/Exception.h"
#include "platform/gui/Picture.h"

namespace {

// One flag per thread, so a thread drawing apart does not change what others see.
thread_local bool DrawingApart = false;

} // namespace

bool DQDrawingApart() { return DrawingApart; }

TDQDrawingApartScope::TDQDrawingApartScope() : FSaved(DrawingApart) { DrawingApart = true; }
// Restores the earlier value instead of false, so an inner scope does not end an outer one.
TDQDrawingApartScope::~TDQDrawingApartScope() { DrawingApart = FSaved; }

TDQDrawCanvas::TDQDrawCanvas() = default;
TDQDrawCanvas::~TDQDrawCanvas() = default;

std::unique_ptr<TBitmap> TDQDrawCanvas::NewBitmap()
{
    auto bmp = std::make_unique<TBitmap>();
    bmp->SetSize(8, 8);
    if (TextMetrics *metrics = FMetrics.load(std::memory_order_acquire))
        bmp->Canvas()->SetMetrics(metrics);
    return bmp;
}

TCanvas *TDQDrawCanvas::GetCanvas()
{
    // Every text object placed asks for it: once made, it is read without
    // taking the lock.
    if (TCanvas *shared = FShared.load(std::memory_order_acquire))
        return shared;
    std::lock_guard<std::mutex> guard(FMutex);
    return SharedCanvas();
}

// The release store pairs with the acquire load in GetCanvas: whoever sees the pointer also sees a
// finished canvas.
TCanvas *TDQDrawCanvas::SharedCanvas()
{
    if (!FTmpBMP) {
        FTmpBMP = NewBitmap();
        FShared.store(FTmpBMP->Canvas(), std::memory_order_release);
    }
    return FTmpBMP->Canvas();
}

TCanvas *TDQDrawCanvas::LockCanvas()
{
    std::unique_lock<std::mutex> guard(FMutex);
    const auto self = std::this_thread::get_id();
    // Waiting here would deadlock, since the thread would wait for itself.
    if (FLocked && FOwner == self) {
        FNested.push_back(NewBitmap());
        return FNested.back()->Canvas();
    }
    FFree.wait(guard, [this] { return !FLocked; });
    FLocked = true;
    FOwner = self;
    return SharedCanvas();
}

// The canvas itself tells which lock ends: a private one is destroyed, any other releases the
// shared one. The pointer must not be used afterwards.
void TDQDrawCanvas::UnLockCanvas(TCanvas *Canvas)
{
    std::unique_lock<std::mutex> guard(FMutex);
    for (auto it = FNested.begin(); it != FNested.end(); ++it) {
        if ((*it)->Canvas() == Canvas) {
            FNested.erase(it);
            return;
        }
    }
    FLocked = false;
    FOwner = std::thread::id();
    // Unlocked first, so the woken thread does not run straight into a held mutex.
    guard.unlock();
    FFree.notify_one();
}

bool TDQDrawCanvas::Locked() const
{
    std::lock_guard<std::mutex> guard(FMutex);
    return FLocked;
}

TextMetrics &TDQDrawCanvas::MeasureMetrics() const
{
    TextMetrics *metrics = FMetrics.load(std::memory_order_acquire);
    return metrics ? *metrics : DefaultTextMetrics();
}

void TDQDrawCanvas::SetMetrics(TextMetrics *Value)
{
    std::lock_guard<std::mutex> guard(FMutex);
    FMetrics.store(Value, std::memory_order_release);
    // Canvases already made need a real object, so null is replaced by the default metrics.
    TextMetrics *m = Value ? Value : &DefaultTextMetrics();
    if (FTmpBMP)
        FTmpBMP->Canvas()->SetMetrics(m);
    for (auto &b : FNested)
        b->Canvas()->SetMetrics(m);
}

TDQDrawCanvas *DQDefaultDrawCanvas()
{
    static TDQDrawCanvas canvas;
    return &canvas;
}

TDQDrawCanvas *DQDrawCanvasOf(IDQReportServices *Services)
{
    if (!Services)
        return DQDefaultDrawCanvas();
    TDQDrawCanvas *c = Services->DrawCanvas();
    if (!c)
        throw Exception(QStringLiteral("The report gives no measuring canvas"));
    return c;
}

// ---------------------------------------------------------------------------

TDQCompressThread::TDQCompressThread(TStream *InStream, TZCompressionLevel Level, TStream *OutStream)
    : FInStream(InStream), FOutStream(OutStream), FCompressLevel(Level)
{
}

TDQCompressThread::~TDQCompressThread()
{
    if (isRunning())
        wait();
}

// Failures end up as text in FErrorMessage, because an exception must not leave a thread's run.
// The streams are not freed here and must outlive the job.
void TDQCompressThread::Execute()
{
    try {
        FInStream->SetPosition(0);
        TZCompressionStream z(FOutStream, FCompressLevel);
        char buffer[65536];
        for (;;) {
            const int64_t n = FInStream->Read(buffer, sizeof buffer);
            if (n <= 0)
                break;
            z.WriteBuffer(buffer, n);
        }
        // Writes out what the compressor still holds; without it the output would be cut short.
        z.Finish();
    } catch (const Exception &e) {
        FErrorMessage = e.Message();
    } catch (const std::exception &e) {
        FErrorMessage = QString::fromUtf8(e.what());
    }
}

void TDQCompressThread::run()
{
    Execute();
}

void TDQCompressThread::Finished()
{
    // The finished signal comes shortly before the thread has really ended, and destroying a
    // running QThread is fatal.
    wait();
    if (OnTerminate)
        OnTerminate(this);
    delete this;
}

// The caller must not touch the object after this, as without an application it is already deleted
// on return.
void TDQCompressThread::Resume()
{
    QCoreApplication *app = QCoreApplication::instance();
    if (!app) {
        Execute();
        if (OnTerminate)
            OnTerminate(this);
        delete this;
        return;
    }
    // The handler runs where the caller is; its event loop delivers it.
    QObject *context = new QObject();
    // The context object lives in the calling thread, so the queued call runs there and not on the
    // worker. Connecting before the start means the signal cannot be missed.
    QObject::connect(this, &QThread::finished, context, [this, context] {
        context->deleteLater();
        Finished();
    }, Qt::QueuedConnection);
    start(QThread::HighPriority);
}
