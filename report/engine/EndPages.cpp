#include "report/engine/EndPages.h"

#include <QThread>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <deque>
#include <exception>
#include <limits>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/core/Exception.h"
#include "platform/core/Rounding.h"
#include "platform/core/ScopeGuard.h"
#include "platform/core/StringTable.h"
#include "report/engine/Bands.h"
#include "report/engine/DQReport.h"
#include "report/engine/EngineUi.h"
#include "report/engine/ExportFilter.h"
#include "report/engine/PageSpill.h"
#include "report/engine/Pages.h"
#include "report/engine/PrintSettings.h"
#include "report/interp/InterpreterUnit.h"
#include "report/model/KindCast.h"
#include "report/model/MeasureCanvas.h"
#include "report/model/MemoLayout.h"
#include "report/model/MemoView.h"
#include "report/model/ObjectFactory.h"
#include "report/model/ReportStream.h"
#include "report/model/ReportView.h"
#include "report/model/ZStreams.h"

// One compression handed to the pool. The worker reads In and writes Out
// and Error only; the page reads them after Done, under the mutex.
struct TDQCompressJob
{
    QByteArray In;
    QByteArray Out;
    QString Error;
    TZCompressionLevel Level = zcFastest;
    std::mutex Mutex;
    std::condition_variable Finished;
    bool Done = false;
};

namespace {

// The threads that compress finished pages. Every hand-over goes through
// the one standard mutex: a job and the page bytes it points to are queued
// under it and taken under it, and the count of jobs not done falls under
// it, so what the building thread wrote before it queued a job is what the
// worker reads, and race checkers see that order (the toolkit's pool hands
// over through locks of its own that they do not see).
class TDQPageWorkers
{
public:
    explicit TDQPageWorkers(int aMaxThreads) : FMaxThreads(std::max(1, aMaxThreads)) {}

    // Queues the task; a thread is started for it while more tasks wait
    // than there are threads (each takes the next when it is free) and
    // fewer than the most run. A page's compression takes a
    // fraction of the time its building does: a task that waits for one
    // busy thread is done long before the next page, and each thread
    // started costs its own compressor's tables and heap. A task must not
    // throw.
    void Start(std::function<void()> Task)
    {
        // The workers are the process's second thread: from then on a
        // report that needs a printer makes its own.
        DQNoteSecondThread();
        std::unique_lock<std::mutex> lock(FMutex);
        FQueue.push_back(std::move(Task));
        ++FNotDone;
        if (FThreads >= static_cast<int>(FQueue.size()) || FThreads >= FMaxThreads) {
            // Told after the lock is let go: a thread woken while it is
            // held would only wait for it, and on a busy processor the
            // caller would be put aside twice for each job.
            lock.unlock();
            FWork.notify_one();
            return;
        }
        ++FThreads;
        try {
            std::thread([this] { Run(); }).detach();
        } catch (...) {
            // The system gives no more threads now (or no memory for one).
            --FThreads;
            if (FThreads > 0)
                return; // the threads there are take it in turn
            // No thread at all: the caller does the work.
            std::function<void()> task = std::move(FQueue.back());
            FQueue.pop_back();
            lock.unlock();
            task();
            lock.lock();
            Finished();
        }
    }

    // Waits until every task queued so far has finished.
    void WaitForDone()
    {
        std::unique_lock<std::mutex> lock(FMutex);
        FAllDone.wait(lock, [this] { return FNotDone == 0; });
    }

private:
    void Run()
    {
        std::unique_lock<std::mutex> lock(FMutex);
        for (;;) {
            if (FQueue.empty()) {
                const bool work = FWork.wait_for(lock, IdleExpiry, [this] { return !FQueue.empty(); });
                if (!work) {
                    // Idle threads go: a program that built one report long
                    // ago keeps none.
                    --FThreads;
                    return;
                }
            }
            std::function<void()> task = std::move(FQueue.front());
            FQueue.pop_front();
            lock.unlock();
            task();
            task = nullptr; // what it holds goes before the job counts as done
            lock.lock();
            Finished();
        }
    }
    void Finished()
    {
        if (--FNotDone == 0)
            FAllDone.notify_all();
    }

    static constexpr std::chrono::seconds IdleExpiry{30};
    const int FMaxThreads;
    std::mutex FMutex;
    std::condition_variable FWork;
    std::condition_variable FAllDone;
    std::deque<std::function<void()>> FQueue;
    int FThreads = 0;
    int FNotDone = 0;
};

TDQPageWorkers &CompressPool()
{
    // Reachable for the whole process (its threads may outlive every
    // static object); idle threads end by themselves.
    static TDQPageWorkers *pool = new TDQPageWorkers(std::clamp(QThread::idealThreadCount() / 2, 1, 4));
    return *pool;
}

TZCompressionLevel ZLevel(TDQCompressionLevel Level)
{
    switch (Level) {
    case dqzcNone:
        return zcNone;
    case dqzcFastest:
        return zcFastest;
    case dqzcDefault:
        return zcDefault;
    case dqzcMax:
        return zcMax;
    }
    return zcDefault;
}

// The zlib stream of a page's bytes, made in one call by the thread's kept
// deflater; the result holds the compressed bytes only.
QByteArray Deflate(const QByteArray &In, TZCompressionLevel Level)
{
    return DQZCompressBuffer(In.constData(), In.size(), Level);
}

std::atomic<TDQPageDeflate> PageDeflate{&Deflate};

// Inflates one page stream; more than DQMaxPageStreamSize bytes is damage.
// Expected: the plain size when known, else -1. A stream that gives exactly
// that many bytes is inflated in one call into the result; one of unknown
// size in a call or a few into growing room, and refused at once when it
// goes beyond the limit. Any other (cut, corrupt, another size) goes the
// stream way, which finds and names the fault.
// PageNo gives the page's number for an error message (finding it costs a
// search of the page list, so only a failure asks).
template <class TPageNo>
QByteArray Inflate(const QByteArray &In, const TPageNo &PageNo, int64_t Expected = -1)
{
    QByteArray out;
    const auto damaged = [&](const QString &Fault) {
        return EReadError(QStringLiteral("damaged prepared page %1: compressed object stream: %2").arg(PageNo()).arg(Fault));
    };
    bool beyond = false;
    if (Expected >= 0 && Expected <= DQMaxPageStreamSize) {
        out.resize(static_cast<qsizetype>(Expected));
        if (DQZDecompressExact(In.constData(), static_cast<size_t>(In.size()), out.data(),
                               static_cast<size_t>(Expected)))
            return out;
        out.resize(0); // keeps the room for the stream's bytes
    } else if (Expected < 0) {
        if (DQZDecompressUpTo(In.constData(), static_cast<size_t>(In.size()), static_cast<size_t>(DQMaxPageStreamSize),
                              out, &beyond))
            return out;
        // Inflated to the limit once already: not again to be told so.
        if (beyond)
            throw damaged(TZDecompressionStream::BeyondLimitMessage(DQMaxPageStreamSize));
    }
    TMemoryStream src(In);
    try {
        TZDecompressionStream z(&src);
        z.SetOutputLimit(DQMaxPageStreamSize);
        char buffer[65536];
        for (;;) {
            const int64_t n = z.Read(buffer, sizeof buffer);
            if (n <= 0)
                break;
            out.append(buffer, static_cast<qsizetype>(n));
        }
    } catch (const EZLibError &e) {
        throw damaged(e.Message());
    }
    return out;
}

// Pages of one list may be read back on several threads at once (a PDF
// drawn on workers). What they share: the temporary file, read at an
// offset, and the report's printer, which a new page asks for its paper.
std::mutex &SpillReadLock()
{
    static std::mutex lock;
    return lock;
}

std::mutex &PageMakeLock()
{
    static std::mutex lock;
    return lock;
}

int ToPx(int32_t mm) { return static_cast<int>(Round(DQFromMMThousandths(mm, dqutScreenPixels))); }
int32_t FromPx(int px) { return DQToMMThousandths(px, dqutScreenPixels); }

// The printer's geometry for a page's paper request; a request the driver
// refuses becomes a user-defined paper of the same size.
void FillGeometry(TDQReport *Report, TDQEndPage *Page)
{
    TDQPrinter *p = Report->GetPrinter();
    try {
        p->SetPrinterInfo(Page->FPageSize, Page->FPageWidth, Page->FPageHeight, Page->FPageBin, Page->FPageOrientation,
                          false);
        p->FillPrinterInfo(Page->PrinterInfo);
    } catch (const Exception &) {
        p->SetPrinterInfo(256, Page->FPageWidth, Page->FPageHeight, -1, Page->FPageOrientation, false);
        p->FillPrinterInfo(Page->PrinterInfo);
    }
}

} // namespace

// A page's object stream: writes raise while the page is compressed.
class TDQPageStream : public TMemoryStream
{
public:
    explicit TDQPageStream(TDQEndPage *aOwner) : FOwner(aOwner) {}
    int64_t Write(const void *Buffer, int64_t Count) override
    {
        Check();
        FOwner->FRevision = 0;
        return TMemoryStream::Write(Buffer, Count);
    }
    void SetSize(int64_t NewSize) override
    {
        Check();
        FOwner->FRevision = 0;
        TMemoryStream::SetSize(NewSize);
    }
    // New contents at position 0, whatever the page's state.
    void Replace(const QByteArray &Bytes) { SetBytes(Bytes); }
    // Empty, with room for Bytes without reallocation, or in Spare's
    // memory when it has any (the caller took it for being large enough).
    void Reserve(int64_t Bytes, QByteArray &Spare)
    {
        QByteArray room;
        if (Spare.capacity() > 0) {
            room = std::move(Spare);
            Spare = QByteArray();
            room.resize(0);  // keeps the memory
        } else {
            room.reserve(static_cast<qsizetype>(Bytes));
        }
        SetBytes(std::move(room));
    }
    // The bytes, the stream left empty.
    QByteArray Take()
    {
        QByteArray bytes = Bytes();
        SetBytes(QByteArray());
        return bytes;
    }

private:
    void Check() const
    {
        // A writer that kept this stream while its page moved to the
        // temporary file would write into an empty stream and lose the page.
        if (FOwner->Spilled()) {
            const int index = FOwner->FParentEndPages ? FOwner->FParentEndPages->IndexOf(FOwner) : -1;
            throw EWriteError(QStringLiteral("prepared page %1 is finished and stored in the temporary file: nothing "
                                             "more can be written into it")
                                  .arg(index >= 0 ? index + 1 : FOwner->FPageNumber));
        }
        if (FOwner->FStreamCompressed) {
            const int index = FOwner->FParentEndPages ? FOwner->FParentEndPages->IndexOf(FOwner) : -1;
            throw EWriteError(QStringLiteral("prepared page %1 is finished and compressed: nothing more can be written "
                                             "into it")
                                  .arg(index >= 0 ? index + 1 : FOwner->FPageNumber));
        }
    }
    TDQEndPage *FOwner;
};

DQ_IMPLEMENT_CLASS(TDQEndPage)
DQ_IMPLEMENT_CLASS(TDQEndPages)

TDQPageDeflate DQSetPageDeflate(TDQPageDeflate aDeflate)
{
    return PageDeflate.exchange(aDeflate ? aDeflate : &Deflate);
}

QString DQPreparedFileMagic() { return QStringLiteral("Dovetailquire Prepared Report File") + QChar(26); }

// ---------------------------------------------------------------------------
// TDQEndPage

TDQEndPage::TDQEndPage(TDQEndPages *aParent)
    : FParentEndPages(aParent), FEndPageStream(std::make_unique<TDQPageStream>(this))
{
}

int TDQEndPage::Number() const
{
    const int index = FParentEndPages ? FParentEndPages->IndexOf(this) : -1;
    return index >= 0 ? index + 1 : FPageNumber;
}

QByteArray TDQEndPage::InflateStored() const
{
    return Inflate(const_cast<TDQEndPage *>(this)->StoredBytes(), [this] { return Number(); }, FPlainSize);
}

QByteArray TDQEndPage::StoredBytes()
{
    WaitForCompression();
    if (!Spilled())
        return FEndPageStream->Bytes();
    try {
        std::lock_guard<std::mutex> lock(SpillReadLock());
        return FSpill->Read(FSpillAt, FSpillSize);
    } catch (const Exception &e) {
        throw EReadError(QStringLiteral("damaged prepared page %1: %2").arg(Number()).arg(e.Message()));
    }
}

void TDQEndPage::SpillTo(const std::shared_ptr<TDQPageSpill> &Store)
{
    WaitForCompression();
    if (Spilled() || !Store)
        return;
    const int64_t size = FEndPageStream->Size();
    FSpillAt = Store->Write(FEndPageStream->Bytes());
    FSpillSize = size;
    FSpill = Store;
    if (!FStreamCompressed)
        FPlainSize = size;
    FEndPageStream->Replace(QByteArray());
}

void TDQEndPage::Unspill()
{
    if (!Spilled())
        return;
    const QByteArray bytes = StoredBytes();
    ForgetSpill();
    FEndPageStream->Replace(bytes);
}

void TDQEndPage::ForgetSpill()
{
    FSpill.reset();
    FSpillAt = -1;
    FSpillSize = 0;
}

void TDQEndPage::SetStoredBytes(const QByteArray &Bytes, bool Compressed, int64_t PlainSize)
{
    WaitForCompression();
    ForgetSpill();
    FPage.reset();
    FRevision = 0;
    FEndPageStream->Replace(Bytes);
    FStreamCompressed = Compressed;
    FPlainSize = Compressed ? PlainSize : Bytes.size();
    FCompressError.clear();
    FDamage.clear();
}

TDQEndPage::~TDQEndPage()
{
    WaitForCompression();
}

bool TDQEndPage::CollectCompression()
{
    if (!FJob)
        return true;
    {
        std::lock_guard<std::mutex> lock(FJob->Mutex);
        if (!FJob->Done)
            return false;
    }
    WaitForCompression();
    return true;
}

void DQWaitForPageCompressions()
{
    CompressPool().WaitForDone();
}

void TDQEndPage::WaitForCompression()
{
    if (!FJob)
        return;
    std::shared_ptr<TDQCompressJob> job = std::move(FJob);
    std::unique_lock<std::mutex> lock(job->Mutex);
    job->Finished.wait(lock, [&] { return job->Done; });
    if (job->Error.isEmpty()) {
        FEndPageStream->Replace(job->Out);
        FCompressError.clear();
        // The plain bytes, when nothing else shares them any more (a copy
        // handed over to draw), are the next page's memory, as after a
        // compression at once.
        if (FParentEndPages)
            FParentEndPages->KeepSpareStream(std::move(job->In));
    } else {
        // The page keeps its plain stream, whole; the build reports the
        // failure when it finishes (CheckStored).
        FEndPageStream->Replace(job->In);
        FStreamCompressed = false;
        FCompressError = job->Error;
    }
}

TMemoryStream *TDQEndPage::EndPageStream()
{
    WaitForCompression();
    Unspill();
    return FEndPageStream.get();
}

TMemoryStream *TDQEndPage::WritableStream()
{
    // The page being written, as a build finds it for every object.
    if (!FJob && !Spilled() && !FStreamCompressed && FDamage.isEmpty()) {
        FEndPageStream->Seek(0, soFromEnd);
        return FEndPageStream.get();
    }
    WaitForCompression();
    Unspill();
    if (FStreamCompressed) {
        FEndPageStream->Replace(InflateStored());
        FStreamCompressed = false;
    }
    FDamage.clear();
    FEndPageStream->Seek(0, soFromEnd);
    return FEndPageStream.get();
}

QByteArray TDQEndPage::PlainStreamBytes()
{
    WaitForCompression();
    if (FStreamCompressed)
        return InflateStored();
    return StoredBytes();
}

uint64_t TDQEndPage::Revision()
{
    // Writes only mark the page changed; the number is taken when asked
    // for, so that a build does not count every object it writes.
    if (FRevision == 0) {
        static std::atomic<uint64_t> last{0};
        FRevision = last.fetch_add(1, std::memory_order_relaxed) + 1;
    }
    return FRevision;
}

std::unique_ptr<TDQEndPage> TDQEndPage::Snapshot()
{
    auto copy = std::make_unique<TDQEndPage>(nullptr);
    copy->FPageSize = FPageSize;
    copy->FPageWidth = FPageWidth;
    copy->FPageHeight = FPageHeight;
    copy->FPageRect = FPageRect;
    copy->FPageOrientation = FPageOrientation;
    copy->FPageBin = FPageBin;
    copy->FVisible = FVisible;
    copy->FDuplex = FDuplex;
    copy->FbkPictureIndex = FbkPictureIndex;
    copy->FNewPrintJob = FNewPrintJob;
    copy->FPageNumber = FPageNumber;
    DQCopyMargins(*copy, *this);
    copy->FmmSaveCurrentY = FmmSaveCurrentY;
    copy->PrinterInfo = PrinterInfo;
    if (FJob) {
        // While the compression runs the stream holds the plain bytes the
        // job reads, which nothing changes until it is done: the copy
        // shares them, so that neither this thread waits for the job nor
        // the one that reads the copy inflates.
        const QByteArray bytes = FEndPageStream->Bytes();
        copy->SetStoredBytes(bytes, false, bytes.size());
    } else {
        const QByteArray bytes = StoredBytes();
        copy->SetStoredBytes(bytes, FStreamCompressed, FStreamCompressed ? FPlainSize : bytes.size());
    }
    copy->FDamage = FDamage;
    return copy;
}

int64_t TDQEndPage::PlainSizeSoFar() const
{
    if (FStreamCompressed || FJob)
        return FPlainSize;
    return Spilled() ? FSpillSize : FEndPageStream->Size();
}

void TDQEndPage::AssignFromReportPage(TDQReportPage *aPage, int32_t aPictureIndex, int64_t StreamReserve)
{
    WaitForCompression();
    ForgetSpill();
    FPage.reset();
    FRevision = 0;
    FEndPageStream = std::make_unique<TDQPageStream>(this);
    // Pages of a list are about the same size: room for the previous
    // page's bytes and a little more spares the stream its growth steps
    // (each a copy of all it holds) without holding much unused memory.
    constexpr int64_t MaxReserve = 16 << 20;
    if (StreamReserve > 0) {
        // Kept memory serves when it holds the previous page's bytes.
        const int64_t enough = std::min(StreamReserve, MaxReserve);
        QByteArray spare = FParentEndPages ? FParentEndPages->TakeSpareStream(enough) : QByteArray();
        FEndPageStream->Reserve(std::min(StreamReserve + StreamReserve / 16, MaxReserve), spare);
    }
    FStreamCompressed = false;
    FPlainSize = -1;
    FCompressError.clear();
    FDamage.clear();
    FPageSize = static_cast<uint16_t>(aPage->FPageSize);
    FPageOrientation = aPage->FPageOrientation;
    FPageBin = aPage->FPageBin;
    PrinterInfo = aPage->PrinterInfo;
    DQCopyMargins(*this, *aPage);
    FPageNumber = aPage->PageBuild().FPageNumber;
    FPageWidth = aPage->FPageWidth;
    FPageHeight = aPage->FPageHeight;
    FDuplex = aPage->FDuplex;
    FbkPictureIndex = aPage->FShowBackPicture ? aPictureIndex : 0;
}

TDQReportPage *TDQEndPage::EnsureCachePage(TDQReport *aReport)
{
    WaitForCompression();
    if (!FPage) {
        FPage = std::make_unique<TDQReportPage>(aReport, FPageSize, FPageWidth, FPageHeight, FPageBin,
                                                FPageOrientation);
        DQCopyMargins(*FPage, *this);
    }
    return FPage.get();
}

void TDQEndPage::StreamToObjects(TDQReport *aReport, bool aForPreview)
{
    WaitForCompression();
    FPage.reset();
    FPage = ReadObjects(aReport, aForPreview);
}

std::unique_ptr<TDQReportPage> TDQEndPage::ReadObjects(TDQReport *aReport, bool aForPreview)
{
    if (!FDamage.isEmpty())
        throw EReadError(FDamage);
    try {
        // The page's own flag says what its bytes are; the list's flag
        // follows the report's setting and may have changed since the page
        // was stored.
        const QByteArray bytes = FStreamCompressed ? InflateStored() : StoredBytes();
        std::unique_lock<std::mutex> making(PageMakeLock());
        auto page = std::make_unique<TDQReportPage>(aReport, FPageSize, FPageWidth, FPageHeight, FPageBin,
                                                    FPageOrientation);
        making.unlock();
        DQCopyMargins(*page, *this);

        TMemoryStream s(bytes);
        TDQCustomPage *templatePage = aReport->Pages()->Pages(FPageNumber - 1);
        int count = 0;
        while (s.Position() < s.Size()) {
            const uint8_t code = DQReadByte(&s);
            if (code > DQAddInObjectCode)
                break;
            QString className;
            if (code == DQAddInObjectCode)
                className = DQReadString(&s);
            else if (!DQObjectClass(code))
                break; // no class for the code: the rest of the stream cannot be framed
            if (++count > DQMaxPageObjects)
                throw EReadError(QStringLiteral("damaged prepared page %1: more than %2 objects on one page")
                                     .arg(Number())
                                     .arg(DQMaxPageObjects));
            std::unique_ptr<TDQCustomView> created = DQCreateObject(code, className);
            auto *view = DQ_KIND_CAST(TDQView, created.get());
            if (!view)
                break;
            view->NeedCreateName = false;
            view->StreamMode = dqsmPrinting;
            view->SetParentReport(aReport);
            created.release();
            view->SetParentPage(page.get());
            view->LoadFromStream(&s);
            view->StreamMode = dqsmDesigning;
            if (auto *memo = DQ_KIND_CAST(TDQCustomMemoView, view); memo && memo->GetAutoWidth())
                memo->Set_AutoWidth();
            if (aForPreview && templatePage)
                view->SetObjectEvent(templatePage->EventList(), aReport->ScriptEngine());
        }
        // The bytes of the last two pages inflated on this thread stay:
        // freed at once, a page's bytes at the top of the heap are handed
        // back to the system and asked for again with the next page (each
        // time with a flush of the processors' address caches). With two
        // kept, the newest is above the one freed. Plain bytes are the
        // page's own, shared: kept here, they would outlive the page and
        // could not serve its list again (TDQEndPages::KeepSpareStream).
        if (FStreamCompressed) {
            thread_local QByteArray lastPagesBytes[2];
            lastPagesBytes[0] = std::exchange(lastPagesBytes[1], bytes);
        }
        return page;
    } catch (const Exception &e) {
        // The same bytes fail the same way: later readers are told at once.
        const QString prefix = QStringLiteral("damaged prepared page ");
        FDamage = e.Message().startsWith(prefix) ? e.Message()
                                                 : prefix + QStringLiteral("%1: %2").arg(Number()).arg(e.Message());
        throw EReadError(FDamage);
    }
}

void TDQEndPage::ObjectsToStream(TDQReport *aReport)
{
    (void)aReport;
    if (!FPage)
        return;
    WaitForCompression();
    ForgetSpill();
    FStreamCompressed = false;
    FDamage.clear();
    FRevision = 0;
    FEndPageStream->Clear();
    for (TDQView *view : FPage->Objects()) {
        view->StreamMode = dqsmPrinting;
        try {
            DQWriteByte(FEndPageStream.get(), view->Typ);
            if (view->Typ == DQAddInObjectCode)
                DQWriteString(FEndPageStream.get(), view->ClassName(), QStringLiteral("class name"));
            view->Memo1()->Assign(view->Memo());
            if (auto *memo = dynamic_cast<TDQCustomMemoView *>(view))
                memo->CalcGeneratedData();
            view->SaveToStream(FEndPageStream.get());
        } catch (...) {
            view->StreamMode = dqsmDesigning;
            throw;
        }
        view->StreamMode = dqsmDesigning;
    }
    AfterEndPage();
}

void TDQEndPage::AfterEndPage()
{
    if (!FParentEndPages->FStreamCompressed || FStreamCompressed)
        return;
    if (FHolds > 0) {
        if (!FParentEndPages->FDeferred.contains(this))
            FParentEndPages->FDeferred.append(this);
        return;
    }
    WaitForCompression();
    Unspill();
    TDQReport *report = FParentEndPages->ParentReport();
    FPlainSize = FEndPageStream->Size();
    if (report->FCompressThread && !(FParentEndPages->FCompressAtOnce && FParentEndPages->FCompressAtOnce())) {
        FStreamCompressed = true;
        StartCompression();
        return;
    }
    // A failure leaves the page plain and whole; the build reports it when
    // it finishes (CheckStored).
    try {
        const QByteArray packed = PageDeflate.load()(FEndPageStream->Bytes(), ZLevel(report->FCompressLevel));
        QByteArray plain = FEndPageStream->Take();
        FEndPageStream->Replace(packed);
        FStreamCompressed = true;
        FCompressError.clear();
        FParentEndPages->KeepSpareStream(std::move(plain));
    } catch (const Exception &e) {
        FCompressError = e.Message();
    } catch (const std::exception &e) {
        FCompressError = QString::fromUtf8(e.what());
    }
}

void TDQEndPage::Release()
{
    if (FHolds > 0)
        --FHolds;
}

void TDQEndPage::CheckStored(TDQReport *aReport, int Number)
{
    WaitForCompression();
    if (!FCompressError.isEmpty())
        throw EWriteError(
            QStringLiteral("prepared page %1 could not be compressed: %2").arg(Number).arg(FCompressError));
    const int64_t plain = FStreamCompressed ? FPlainSize : PlainSizeSoFar();
    if (plain > DQMaxPageStreamSize)
        throw EWriteError(QStringLiteral("prepared page %1 holds %2 bytes of objects, more than a page may (%3)")
                              .arg(Number)
                              .arg(plain)
                              .arg(DQMaxPageStreamSize));
    // Only a long stream can hold too many objects: count them the way a
    // reader will.
    if (plain < 0 || plain > int64_t(DQMaxPageObjects) * DQMinPlacedObjectBytes)
        ReadObjects(aReport, false);
}

void TDQEndPage::StartCompression()
{
    auto job = std::make_shared<TDQCompressJob>();
    job->In = FEndPageStream->Bytes(); // shared, not copied; writes raise until the job is done
    job->Level = ZLevel(FParentEndPages->ParentReport()->FCompressLevel);
    FJob = job;
    std::function<void()> task = [job, deflate = PageDeflate.load()] {
        QByteArray out;
        QString error;
        try {
            out = deflate(job->In, job->Level);
        } catch (const Exception &e) {
            error = e.Message();
        } catch (const std::exception &e) {
            error = QString::fromUtf8(e.what());
        } catch (...) {
            error = QStringLiteral("unknown error");
        }
        {
            std::lock_guard<std::mutex> lock(job->Mutex);
            job->Out = std::move(out);
            job->Error = error;
            job->Done = true;
        }
        // A waiter holds the job too: it stays while it is told.
        job->Finished.notify_all();
    };
    const auto &runner = FParentEndPages->FCompressRunner;
    if (!runner || !runner(task))
        CompressPool().Start(std::move(task));
}

void TDQEndPage::RemoveCachePage()
{
    WaitForCompression();
    FPage.reset();
}

void TDQEndPage::ExportPage(TDQReport *aReport)
{
    WaitForCompression();
    FPage.reset();
    try {
        StreamToObjects(aReport, false);
        if (aReport->Build().FCurrentFilter)
            aReport->Build().FCurrentFilter->OnExportPage(this);
    } catch (...) {
        FPage.reset();
        throw;
    }
    FPage.reset();
}

int TDQEndPage::GetspMarginLeft(int Index) const
{
    const int32_t *margin = DQMarginField(*this, Index);
    return margin ? ToPx(*margin) : 0;
}

void TDQEndPage::SetspMarginLeft(int Index, int Value)
{
    if (int32_t *margin = DQMarginField(*this, Index))
        *margin = FromPx(Value);
}

void TDQEndPage::Draw(TDQReport *aReport, TCanvas *aCanvas, const TRect &aRect, const TPageEventRunner &RunEvent)
{
    WaitForCompression();
    TDQPrinter *printer = aReport->GetPrinter();
    const bool printing = printer->Printing() && aCanvas == printer->Canvas();
    aReport->FDocMode = (printing && aReport->Build().ScaleFactor == 100 && aReport->Build().ScalePageSize < 0) ? dqdmPrinting
                                                                                              : dqdmPreviewing;
    if (!FPage)
        StreamToObjects(aReport, !printing);
    TRestoreValue restore(aReport->Build().FCurrentPage, FPage.get());

    if (aReport->FOnBeginPrintPage) {
        // The printable part of the page in screen pixels, where the page
        // stands on the canvas.
        const double kx = PrinterInfo.ScreenPageWidth > 0
                              ? double(aRect.Right - aRect.Left) / PrinterInfo.ScreenPageWidth
                              : 1.0;
        const double ky = PrinterInfo.ScreenPageHeight > 0
                              ? double(aRect.Bottom - aRect.Top) / PrinterInfo.ScreenPageHeight
                              : 1.0;
        TRect r{GetspMarginLeft(0), GetspMarginLeft(1), PrinterInfo.ScreenPageWidth - GetspMarginLeft(2),
                PrinterInfo.ScreenPageHeight - GetspMarginLeft(3)};
        const int dx = kx != 0 ? static_cast<int>(Round(aRect.Left / kx)) : 0;
        const int dy = ky != 0 ? static_cast<int>(Round(aRect.Top / ky)) : 0;
        r.Left += dx;
        r.Right += dx;
        r.Top += dy;
        r.Bottom += dy;
        const auto fire = [&] { aReport->FOnBeginPrintPage(aCanvas, r, kx, ky); };
        if (RunEvent)
            RunEvent(fire);
        else
            fire();
    }
    DrawObjects(FPage.get(), aReport, aCanvas, aRect, printing);
}

void TDQEndPage::DrawApart(TDQReport *aReport, TCanvas *aCanvas, const TRect &aRect)
{
    const TDQDrawingApartScope apart;
    const std::unique_ptr<TDQReportPage> page = ReadObjects(aReport, false);
    DrawObjects(page.get(), aReport, aCanvas, aRect, false);
}

void TDQEndPage::DrawObjects(TDQReportPage *Page, TDQReport *aReport, TCanvas *aCanvas, const TRect &aRect,
                             bool printing)
{
    const double kx = PrinterInfo.ScreenPageWidth > 0
                          ? double(aRect.Right - aRect.Left) / PrinterInfo.ScreenPageWidth
                          : 1.0;
    const double ky = PrinterInfo.ScreenPageHeight > 0
                          ? double(aRect.Bottom - aRect.Top) / PrinterInfo.ScreenPageHeight
                          : 1.0;
    int ox = static_cast<int>(Round(GetspMarginLeft(0) * kx));
    int oy = static_cast<int>(Round(GetspMarginLeft(1) * ky));
    if (printing) {
        ox += static_cast<int>(Round(aReport->GetPrintOffset(0) * kx));
        oy += static_cast<int>(Round(aReport->GetPrintOffset(1) * ky));
    }
    const bool clipped = !printing && aCanvas->HasClip();
    const TRect clip = clipped ? aCanvas->ClipRect() : TRect{};
    for (TDQView *view : Page->Objects()) {
        if (view->FIsBand)
            continue;
        if (clipped) {
            const int l = aRect.Left + ox + static_cast<int>(Round(view->GetspLeft(0) * kx)) - 10;
            const int t = aRect.Top + oy + static_cast<int>(Round(view->GetspLeft(1) * ky)) - 10;
            const int r = l + static_cast<int>(Round(view->GetspLeft(2) * kx)) + 20;
            const int b = t + static_cast<int>(Round(view->GetspLeft(3) * ky)) + 20;
            if (r < clip.Left || l > clip.Right || b < clip.Top || t > clip.Bottom)
                continue;
        }
        if (printing) {
            auto *rv = dynamic_cast<TDQReportView *>(view);
            if (rv && !rv->GetPrintable() && !aReport->Build().Flag_PrintBackGroundPicture)
                continue;
        }
        view->IsPrinting = printing;
        view->FactorX = kx;
        view->FactorY = ky;
        view->OffsetLeft = aRect.Left + ox;
        view->OffsetTop = aRect.Top + oy;
        try {
            view->Draw(aCanvas);
        } catch (...) {
            view->IsPrinting = false;
            throw;
        }
        view->IsPrinting = false;
    }
}

// ---------------------------------------------------------------------------
// TDQEndPages

TDQEndPages::TDQEndPages(TDQReport *aReport)
    : FStreamCompressType(aReport ? aReport->FCompressType : 1), FParentReport(aReport),
      FOutLines(std::make_unique<TStringList>())
{
}

TDQEndPages::~TDQEndPages()
{
    qDeleteAll(FPages);
    qDeleteAll(FbkPictures);
}

bool TDQEndPages::ReportCompresses() const { return FParentReport->FCompressLevel != dqzcNone; }

namespace {

// Streams' memory a list keeps for its next pages: about as many as pages
// are compressed or drawn at once.
constexpr size_t MaxSpareStreams = 8;

} // namespace

void TDQEndPages::KeepSpareStream(QByteArray &&Bytes)
{
    // Shared still (a copy being drawn, a compression): the last holder
    // lets it go or keeps it.
    if (!Bytes.isDetached() || Bytes.capacity() == 0)
        return;
    QByteArray bytes = std::move(Bytes);
    bytes.resize(0); // keeps the memory
    std::lock_guard<std::mutex> lock(FSpareLock);
    if (FSpareStreams.size() < MaxSpareStreams) {
        FSpareStreams.push_back(std::move(bytes));
        return;
    }
    // Full: larger memory takes the place of the smallest kept, so that
    // small blocks (a page's compressed bytes read back from the temporary
    // file, say) cannot crowd out the memory a page's stream needs.
    auto smallest = std::min_element(FSpareStreams.begin(), FSpareStreams.end(),
                                     [](const QByteArray &a, const QByteArray &b) { return a.capacity() < b.capacity(); });
    if (smallest->capacity() < bytes.capacity())
        *smallest = std::move(bytes);
}

QByteArray TDQEndPages::TakeSpareStream(int64_t Bytes)
{
    std::lock_guard<std::mutex> lock(FSpareLock);
    // The newest first: its memory was touched last.
    for (size_t i = FSpareStreams.size(); i-- > 0;) {
        if (FSpareStreams[i].capacity() >= Bytes) {
            QByteArray bytes = std::move(FSpareStreams[i]);
            FSpareStreams.erase(FSpareStreams.begin() + std::ptrdiff_t(i));
            return bytes;
        }
    }
    return QByteArray();
}

void TDQEndPages::SetCompressionFromReport()
{
    FStreamCompressed = ReportCompresses();
    FStreamCompressType = FParentReport->FCompressType;
}

void TDQEndPages::Clear()
{
    if (FOnClearEvent) {
        FOnClearEvent();
        return;
    }
    qDeleteAll(FPages);
    FPages.clear();
    FDeferred.clear();
    FCollectFrom = 0;
    FToldFrom = 0;
    // The next pages get a new file; this one goes with its last page.
    FSpill.reset();
    FSpillError.clear();
    FKeptBytes = 0;
    FSpillFrom = 0;
    qDeleteAll(FbkPictures);
    FbkPictures.clear();
    FOutLines->Clear();
}

void DQBeginPageEvents(TDQReport *aReport, TDQReportPage *aPage)
{
    if (aReport->FOnBeginPage)
        aReport->FOnBeginPage(aReport, aReport->Build().FPageNo);
    if (aPage->FOnBeginPage)
        aPage->FOnBeginPage(aPage, aReport->Build().FPageNo);
}

TDQEndPage *TDQEndPages::Add(TDQReportPage *aPage)
{
    if (!FPages.isEmpty())
        FPages.last()->AfterEndPage();
    // Pages let go since they were finished are compressed now.
    for (int i = FDeferred.size() - 1; i >= 0; --i) {
        TDQEndPage *page = FDeferred[i];
        if (page->Held())
            continue;
        FDeferred.removeAt(i);
        page->AfterEndPage();
    }
    // Take in the compressions finished so far: until then a page holds its
    // plain bytes as well, and a long build's memory would grow with its
    // page count. They finish about in order, so the scan resumes where it
    // stopped.
    FCollectFrom = std::min(FCollectFrom, Count());
    while (FCollectFrom < Count() && FPages[FCollectFrom]->CollectCompression())
        ++FCollectFrom;
    // Told of before they may go to the temporary file, which they would
    // otherwise be read back from.
    TellFinishedPages();
    // The two newest pages stay: the generator may still write to them.
    SpillFinishedPages(2);
    DQBeginPageEvents(FParentReport, aPage);
    auto *page = new TDQEndPage(this);
    page->AssignFromReportPage(aPage, std::max(0, bkPictureCount() - 1),
                               FPages.isEmpty() ? 0 : FPages.last()->PlainSizeSoFar());
    FPages.append(page);
    if (FOnPageAdded)
        FOnPageAdded(Count());
    return page;
}

void TDQEndPages::BeginFinalPages()
{
    FFinalPages = true;
    FToldFrom = Count();
}

void TDQEndPages::EndFinalPages()
{
    if (!FFinalPages)
        return;
    FFinalPages = false;
    if (FOnFinalPage)
        FOnFinalPage(nullptr);
}

void TDQEndPages::TellFinishedPages()
{
    if (!FFinalPages || !FOnFinalPage)
        return;
    // Every page but the one being added is ended, but a page whose
    // compression runs on another thread is told of only once the
    // compression is taken in: a copy taken meanwhile would share its
    // plain bytes, which then could not serve the next pages. A held page
    // (and one waiting to be compressed when let go) is not finished, and
    // neither is any after these yet.
    FToldFrom = std::min(FToldFrom, Count());
    while (FToldFrom < Count()) {
        TDQEndPage *page = FPages[FToldFrom];
        if (page->Held() || FDeferred.contains(page) || !page->ThreadDone())
            return;
        FOnFinalPage(page);
        ++FToldFrom;
    }
}

bool TDQEndPages::SettlePage(TDQEndPage *aPage, std::shared_ptr<TDQPageSpill> &Store, int64_t &Kept)
{
    if (aPage->Spilled())
        return true;
    const int64_t size = aPage->FEndPageStream->Size();
    if (Kept + size <= FPagesInMemory) {
        Kept += size;
        return true;
    }
    if (!FSpillError.isEmpty())
        return false;
    try {
        if (!Store)
            Store = std::make_shared<TDQPageSpill>(FSpillDirectory);
        aPage->SpillTo(Store);
        return true;
    } catch (const Exception &e) {
        // The page keeps its bytes: only memory is lost, not the page.
        FSpillError = e.Message();
        return false;
    }
}

void TDQEndPages::SpillFinishedPages(int Newest)
{
    const int end = std::min(FCollectFrom, Count() - Newest);
    FSpillFrom = std::min(FSpillFrom, std::max(0, Count()));
    while (FSpillFrom < end) {
        TDQEndPage *page = FPages[FSpillFrom];
        // A held page is finished only when let go; the scan resumes here.
        if (page->Held() || FDeferred.contains(page))
            return;
        if (!SettlePage(page, FSpill, FKeptBytes))
            return;
        ++FSpillFrom;
    }
}

TDQEndPage *TDQEndPages::Insert(int Index, TDQReportPage *aPage)
{
    auto *page = new TDQEndPage(this);
    page->AssignFromReportPage(aPage, std::max(0, bkPictureCount() - 1));
    return InsertPage(Index, page);
}

TDQEndPage *TDQEndPages::InsertPage(int Index, TDQEndPage *aPage)
{
    if (Index < 0)
        Index = 0;
    FCollectFrom = std::min(FCollectFrom, Index);
    FToldFrom = std::min(FToldFrom, Index);
    FSpillFrom = std::min(FSpillFrom, Index);
    if (Index >= Count())
        FPages.append(aPage);
    else
        FPages.insert(Index, aPage);
    return aPage;
}

TDQEndPage *TDQEndPages::InsertFromEndPage(int Index, TDQEndPage *aPage)
{
    auto *page = new TDQEndPage(this);
    page->FPageSize = aPage->FPageSize;
    page->FPageWidth = aPage->FPageWidth;
    page->FPageHeight = aPage->FPageHeight;
    page->FPageOrientation = aPage->FPageOrientation;
    page->FPageBin = aPage->FPageBin;
    page->PrinterInfo = aPage->PrinterInfo;
    DQCopyMargins(*page, *aPage);
    page->FPageNumber = aPage->FPageNumber;
    page->FDuplex = aPage->FDuplex;
    page->FbkPictureIndex = aPage->FbkPictureIndex;
    return InsertPage(Index, page);
}

TDQEndPage *TDQEndPages::ExistingPage(int aIndex) const
{
    TDQEndPage *page = Pages(aIndex);
    if (!page)
        throw EListError(QStringLiteral("prepared page %1 does not exist (%2 pages)").arg(aIndex).arg(Count()));
    return page;
}

TStream *TDQEndPages::PageStream(int aIndex) { return ExistingPage(aIndex)->WritableStream(); }

TStream *TDQEndPages::HoldPageStream(int aIndex)
{
    TDQEndPage *page = ExistingPage(aIndex);
    TStream *stream = page->WritableStream();
    page->Hold();
    return stream;
}

void TDQEndPages::HoldPage(int aIndex)
{
    if (TDQEndPage *page = Pages(aIndex))
        page->Hold();
}

void TDQEndPages::ReleasePage(int aIndex)
{
    if (TDQEndPage *page = Pages(aIndex))
        page->Release();
}

void TDQEndPages::Reorder(const QList<TDQEndPage *> &Order)
{
    if (Order.size() != FPages.size())
        return;
    for (TDQEndPage *p : Order)
        if (!FPages.contains(p))
            return;
    FPages = Order;
    FCollectFrom = 0;
    FToldFrom = 0;
    FSpillFrom = 0;
    FKeptBytes = 0;
}

void TDQEndPages::FinishPages()
{
    FDeferred.clear();
    for (TDQEndPage *page : FPages)
        page->AfterEndPage();
    for (int i = 0; i < Count(); ++i)
        FPages[i]->CheckStored(FParentReport, i + 1);
    // Every page is looked at again: one written to after it was passed
    // (a sub-report's rows, a page printed onto the previous one) came
    // back into memory.
    FCollectFrom = Count();
    FSpillFrom = 0;
    FKeptBytes = 0;
    SpillFinishedPages(0);
}

void TDQEndPages::Delete(int Index)
{
    if (Index < 0 || Index >= Count())
        return;
    TDQEndPage *page = FPages.takeAt(Index);
    FDeferred.removeAll(page);
    delete page;
    FCollectFrom = std::min(FCollectFrom, Index);
    FToldFrom = std::min(FToldFrom, Index);
    FSpillFrom = std::min(FSpillFrom, Index);
}

TDQEndPage *TDQEndPages::Pages(int Index) const { return FPages.value(Index); }

TDQBkPicture *TDQEndPages::GetbkPicture(int Index) const { return FbkPictures.value(Index); }

void TDQEndPages::AddbkPicture(int32_t Left, int32_t Top, int32_t Width, int32_t Height, TPicture *Picture)
{
    FbkPictures.append(new TDQBkPicture(Left, Top, Width, Height, Picture));
}

bool TDQEndPages::LoadFromStream(TStream *Stream) { return ReadFromStream(Stream, false); }

bool TDQEndPages::AppendFromStream(TStream *Stream) { return ReadFromStream(Stream, true); }

bool TDQEndPages::ReadFromStream(TStream *Stream, bool Append)
{
    if (!Stream)
        return false;
    TDQReport *report = FParentReport;
    TScopeExit finally([this] { SetCompressionFromReport(); });

    QString magic;
    try {
        magic = DQReadString(Stream);
    } catch (const EReadError &) {
        magic.clear();
    }
    if (magic != DQPreparedFileMagic()) {
        DQShowMessage(DQLoadStr(47501), DQLoadStr(47206));
        return false;
    }
    const int64_t versionAt = Stream->Position();
    const int version = DQReadByte(Stream);
    if (version > DQPreparedFileVersion)
        throw EReadError(QStringLiteral("unsupported prepared report file version %1 at offset %2 (newest known: %3)")
                             .arg(version)
                             .arg(versionAt)
                             .arg(DQPreparedFileVersion));
    bool compressed = false;
    if (version >= 54) {
        compressed = DQReadBoolean(Stream);
        DQReadByte(Stream); // compression type: zlib is the only one
    }
    const auto left = [&] { return std::max<int64_t>(0, Stream->Size() - Stream->Position()); };
    // Smallest picture record: four integers and a picture kind byte.
    const int32_t pictureCount = DQReadBoundedInt32(
        Stream, 0, static_cast<int32_t>(std::min<int64_t>(left() / 17, std::numeric_limits<int32_t>::max())),
        "picture count");
    std::vector<std::unique_ptr<TDQBkPicture>> pictures;
    for (int32_t i = 0; i < pictureCount; ++i) {
        const int32_t l = DQReadInt32(Stream), t = DQReadInt32(Stream), w = DQReadInt32(Stream),
                      h = DQReadInt32(Stream);
        TPicture picture;
        DQLoadPicture(Stream, &picture);
        pictures.push_back(std::make_unique<TDQBkPicture>(l, t, w, h, &picture));
    }
    const QString printerName = DQReadString(Stream);
    TDQReportInfo info = report->ReportInfo;
    if (version >= 56) {
        info.Title = DQReadString(Stream);
        info.Author = DQReadString(Stream);
        info.Company = DQReadString(Stream);
        info.CopyRight = DQReadString(Stream);
        info.Comment = DQReadString(Stream);
    }
    bool haveScript = false;
    QString script, outlines;
    if (version >= 57) {
        DQReadInt32(Stream);
        haveScript = true;
        if (version >= 65) {
            script = DQReadUnicodeMemoText(Stream);
            outlines = DQReadUnicodeMemoText(Stream);
        } else {
            script = DQReadAnsiMemo_1(Stream);
            outlines = DQReadAnsiMemo_1(Stream);
        }
    }
    // Smallest page record: its header with an empty object stream.
    const int headerSize = 4 + 2 + 4 + 4 + 1 + 4 + 16 + 1 + (version >= 55 ? 1 : 0) + (version >= 62 ? 4 : 0);
    const int32_t pageCount = DQReadBoundedInt32(
        Stream, 0, static_cast<int32_t>(std::min<int64_t>(left() / headerSize, std::numeric_limits<int32_t>::max())),
        "page count");
    const bool wantCompressed = ReportCompresses();
    const TZCompressionLevel level = ZLevel(report->FCompressLevel);
    const int pictureBase = Append ? bkPictureCount() : 0;
    std::vector<std::unique_ptr<TDQEndPage>> pages;
    // Pages past the budget go to a file of their own: a refused file then
    // takes its pages' bytes with it, and the current pages keep theirs.
    std::shared_ptr<TDQPageSpill> store;
    int64_t kept = Append ? FKeptBytes : 0;
    for (int32_t i = 0; i < pageCount; ++i) {
        if (report->FOnReadOneEndPage)
            report->FOnReadOneEndPage(i + 1, pageCount);
        const int64_t recordAt = Stream->Position();
        const int32_t end = DQReadInt32(Stream);
        if (end < recordAt + headerSize || end > Stream->Size())
            throw EReadError(QStringLiteral("damaged prepared report at offset %1: page %2 ends at %3, outside %4..%5")
                                 .arg(recordAt)
                                 .arg(i + 1)
                                 .arg(end)
                                 .arg(recordAt + headerSize)
                                 .arg(Stream->Size()));
        auto page = std::make_unique<TDQEndPage>(this);
        page->FPageSize = DQReadWord(Stream);
        page->FPageWidth = DQReadBoundedInt32(Stream, 0, 100000, "paper width");
        page->FPageHeight = DQReadBoundedInt32(Stream, 0, 100000, "paper height");
        page->FPageOrientation = DQReadEnum(Stream, dqpoLandscape, "page orientation");
        page->FPageBin = DQReadInt32(Stream);
        page->FmmMarginLeft = DQReadLength(Stream, "left margin");
        page->FmmMarginTop = DQReadLength(Stream, "top margin");
        page->FmmMarginRight = DQReadLength(Stream, "right margin");
        page->FmmMarginBottom = DQReadLength(Stream, "bottom margin");
        page->FDuplex = DQReadEnum(Stream, dqdpVertical, "duplex mode");
        page->FNewPrintJob = version >= 55 ? DQReadBoolean(Stream) : false;
        int32_t picture = version >= 62 ? DQReadInt32(Stream) : 0;
        // Indexes count from the file's own first record.
        if (picture >= 0 && picture < pictureCount)
            picture += pictureBase;
        page->FbkPictureIndex = picture;
        page->FPageNumber = 1;
        const int64_t bytes = end - Stream->Position();
        QByteArray data(static_cast<qsizetype>(bytes), Qt::Uninitialized);
        if (bytes > 0)
            Stream->ReadBuffer(data.data(), bytes);
        // A page stored plain and compressed here keeps its plain size, so
        // that reading it back inflates in one call.
        int64_t plainSize = -1;
        if (compressed && !wantCompressed) {
            data = Inflate(data, [i] { return i + 1; });
        } else if (!compressed && wantCompressed) {
            plainSize = data.size();
            data = Deflate(data, level);
        }
        page->SetStoredBytes(data, wantCompressed, plainSize);
        data = QByteArray();
        SettlePage(page.get(), store, kept);
        FillGeometry(report, page.get());
        Stream->SetPosition(end);
        pages.push_back(std::move(page));
    }

    // Everything is read: only now do the current pages go.
    if (!Append) {
        const QString spillError = FSpillError;
        Clear();
        FSpill = store;
        FSpillError = spillError;
    }
    FKeptBytes = kept;
    for (auto &p : pictures)
        FbkPictures.append(p.release());
    for (auto &p : pages)
        FPages.append(p.release());
    if (!Append)
        FSpillFrom = Count();
    report->SetPrinterName(printerName);
    report->ReportInfo = info;
    if (haveScript) {
        report->Script()->SetText(script);
        FOutLines->SetText(outlines);
        if (report->Script()->Count() > 1) {
            try {
                report->ScriptEngine()->SetPas(report->Script());
                report->ScriptEngine()->Compile();
            } catch (const Exception &) {
                // A prepared report shows without its script.
            }
        }
    }
    if (!Append)
        report->MasterReport()->Build().FTotalPages = Count();
    return true;
}

void TDQEndPages::SaveToStream(TStream *Stream)
{
    if (!Stream)
        return;
    TDQReport *report = FParentReport;
    TRestoreValue threadOff(report->FCompressThread, false);
    DQWriteString(Stream, DQPreparedFileMagic());
    DQWriteByte(Stream, DQPreparedFileVersion);
    DQWriteBoolean(Stream, FStreamCompressed);
    DQWriteByte(Stream, FStreamCompressType);
    DQWriteInt32(Stream, bkPictureCount());
    for (TDQBkPicture *p : FbkPictures) {
        DQWriteInt32(Stream, p->Left());
        DQWriteInt32(Stream, p->Top());
        DQWriteInt32(Stream, p->Width());
        DQWriteInt32(Stream, p->Height());
        DQWritePicture(Stream, p->Picture());
    }
    DQWriteString(Stream, report->PrinterName(), QStringLiteral("printer name"));
    DQWriteString(Stream, report->ReportInfo.Title, QStringLiteral("report title"));
    DQWriteString(Stream, report->ReportInfo.Author, QStringLiteral("report author"));
    DQWriteString(Stream, report->ReportInfo.Company, QStringLiteral("report company"));
    DQWriteString(Stream, report->ReportInfo.CopyRight, QStringLiteral("report copyright"));
    DQWriteString(Stream, report->ReportInfo.Comment, QStringLiteral("report comment"));
    DQWriteInt32(Stream, 0);
    DQWriteUnicodeMemo(Stream, report->Script());
    DQWriteUnicodeMemo(Stream, FOutLines.get());
    DQWriteInt32(Stream, Count());
    const TZCompressionLevel level = ZLevel(report->FCompressLevel);
    for (TDQEndPage *page : FPages) {
        page->WaitForCompression();
        const int64_t patchAt = Stream->Position();
        DQWriteInt32(Stream, 0);
        DQWriteWord(Stream, page->FPageSize);
        DQWriteInt32(Stream, page->FPageWidth);
        DQWriteInt32(Stream, page->FPageHeight);
        DQWriteByte(Stream, static_cast<uint8_t>(page->FPageOrientation));
        DQWriteInt32(Stream, page->FPageBin);
        DQWriteInt32(Stream, page->FmmMarginLeft);
        DQWriteInt32(Stream, page->FmmMarginTop);
        DQWriteInt32(Stream, page->FmmMarginRight);
        DQWriteInt32(Stream, page->FmmMarginBottom);
        DQWriteByte(Stream, page->FDuplex);
        DQWriteBoolean(Stream, page->FNewPrintJob);
        DQWriteInt32(Stream, page->FbkPictureIndex);
        if (!report->FCanRebuild) {
            // Loaded pages are written again by their objects.
            page->StreamToObjects(report, false);
            page->ObjectsToStream(report);
            page->RemoveCachePage();
            SettlePage(page, FSpill, FKeptBytes);
        }
        // The stored bytes must match the flag in the header.
        QByteArray data = page->StoredBytes();
        if (FStreamCompressed && !page->FStreamCompressed)
            data = Deflate(data, level);
        else if (!FStreamCompressed && page->FStreamCompressed)
            data = page->PlainStreamBytes();
        if (!data.isEmpty())
            Stream->WriteBuffer(data.constData(), data.size());
        const int64_t after = Stream->Position();
        if (after > std::numeric_limits<int32_t>::max())
            throw EWriteError(QStringLiteral("prepared report too large: page %1 ends beyond 2 GB").arg(patchAt));
        Stream->SetPosition(patchAt);
        DQWriteInt32(Stream, static_cast<int32_t>(after));
        Stream->SetPosition(after);
    }
}

// ---------------------------------------------------------------------------

namespace {

// The lines as printed: a stretched line's leading justify mark and the
// last line that says the text is wrapped already are stored page data,
// not text.
QString EscapeText(QStringList Lines)
{
    if (!Lines.isEmpty() && Lines.last() == QString(DQJustifyMark))
        Lines.removeLast();
    QStringList out;
    for (QString line : Lines) {
        if (line.startsWith(DQJustifyMark))
            line.remove(0, 1);
        line.replace(u'\\', QStringLiteral("\\\\"));
        out << line;
    }
    return out.join(QStringLiteral("\\n"));
}

} // namespace

QStringList DQDumpEndPages(TDQReport *aReport)
{
    QStringList lines;
    TDQEndPages *list = aReport->EndPages();
    for (int i = 0; i < list->Count(); ++i) {
        TDQEndPage *page = list->Pages(i);
        lines << QStringLiteral("Page=%1 Paper=%2 Width=%3 Height=%4 Orientation=%5")
                     .arg(i + 1)
                     .arg(page->FPageSize)
                     .arg(page->FPageWidth)
                     .arg(page->FPageHeight)
                     .arg(static_cast<int>(page->FPageOrientation));
        page->StreamToObjects(aReport, false);
        for (TDQView *view : page->CachePage()->Objects()) {
            QString line = QStringLiteral("Object=%1 Class=%2 Name=%3 Left=%4 Top=%5 Width=%6 Height=%7")
                               .arg(view->Typ)
                               .arg(view->ClassName(), view->GetName())
                               .arg(view->FmmLeft)
                               .arg(view->FmmTop)
                               .arg(view->FmmWidth)
                               .arg(view->FmmHeight);
            if (dynamic_cast<TDQCustomMemoView *>(view))
            {
                QStringList text;
                for (int k = 0; k < view->Memo()->Count(); ++k)
                    text << view->Memo()->Strings(k);
                line += QStringLiteral(" Text=") + EscapeText(text);
            }
            // A drill-down group header stands on the page with its key.
            if (auto *band = dynamic_cast<TDQCustomBandView *>(view))
                line += QStringLiteral(" DrillDownTag=") + band->DrillDownTag();
            lines << line;
        }
        page->RemoveCachePage();
    }
    return lines;
}
