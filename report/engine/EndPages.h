#pragma once
// Prepared pages. A build leaves one TDQEndPage per printed page: its paper,
// margins and geometry and the objects placed on it as a compact object
// stream, optionally compressed. The live objects are rebuilt from the
// stream only while the page is drawn, printed, exported or dumped.
// TDQEndPages is the report's list of them; it also keeps the
// background-picture records and the outline lines and reads and writes
// the prepared-report file (.dqp).
//
// Compression of a finished page runs on a small worker pool. A page never
// shares its stream with a worker: the worker gets the bytes and returns
// new ones, and every operation that touches the stream or the cache waits
// for that page's own job first, on the calling thread, without pumping
// events (so nothing else can run into the page meanwhile).
//
// A compressed page's stream refuses writes: an object appended to zlib
// data would damage the page. A writer that runs script events between
// taking a page's stream and writing to it (an object's OnBeforePrint may
// start a new page) holds the page, and a held page is compressed only
// once it is let go.
//
// Once the pages a list keeps in memory pass its budget, each further
// finished page moves its stored bytes to a temporary file (TDQPageSpill)
// and reads them back whenever it is drawn, printed, exported or saved; a
// page that is written to again comes back into memory first. A file that
// cannot be written leaves the page, and every page after it, in memory,
// and the list says why (SpillError).
#include <QList>
#include <QString>
#include <QStringList>
#include <algorithm>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

#include "platform/core/Object.h"
#include "platform/core/Stream.h"
#include "platform/core/Strings.h"
#include "platform/gui/Canvas.h"
#include "platform/gui/Types.h"
#include "report/model/Units.h"
#include "report/model/ZStreams.h"
#include "report/engine/Pages.h"
#include "platform/print/PrintBackend.h"
#include "report/output/DQPrinter.h"

class TDQReport;
class TDQReportPage;
class TDQBkPicture;
class TDQEndPages;
class TPicture;
struct TDQCompressJob;
class TDQPageStream;
class TDQPageSpill;
class PdfDocumentWriter;

// Newest prepared-report file version written (and read).
constexpr uint8_t DQPreparedFileVersion = 69;
// "Dovetailquire Prepared Report File" and the character 26.
QString DQPreparedFileMagic();
// Largest object stream one page may inflate to; a larger one is damage.
// A full-page bitmap at printing resolution takes about this much.
constexpr int64_t DQMaxPageStreamSize = int64_t(256) << 20;
// Most objects one page may hold: a 2 x 2 mm grid over an A4 sheet is
// about 15,500 cells. A page with more is damage; without the cap a few
// kilobytes of zlib data rebuild into hundreds of thousands of objects.
constexpr int DQMaxPageObjects = 16384;
// No object record on a page is shorter (an outline entry with an empty
// caption); a page stream shorter than DQMaxPageObjects times this cannot
// hold too many objects.
constexpr int DQMinPlacedObjectBytes = 17;
// Stored page bytes a list keeps in memory before it moves finished pages
// to its temporary file: a report of a few hundred pages never makes one.
constexpr int64_t DQDefaultPagesInMemory = int64_t(2) << 20;

// The compression of page streams; a test puts in a failing one to see
// the failure reach the build. Returns the one before.
using TDQPageDeflate = QByteArray (*)(const QByteArray &Plain, TZCompressionLevel Level);
TDQPageDeflate DQSetPageDeflate(TDQPageDeflate aDeflate);

class TDQEndPage : public TObject
{
    DQ_CLASS(TDQEndPage, TObject)
public:
    explicit TDQEndPage(TDQEndPages *aParent);
    // Waits for a running compression before anything is freed.
    ~TDQEndPage() override;

    // Waits until no compression of this page runs. Every operation below
    // that touches the stream or the cache calls it first.
    void WaitForCompression();
    // Takes in a compression that has finished, without waiting; true when
    // none runs afterwards.
    bool CollectCompression();
    bool ThreadDone() const { return !FJob; }

    // A fresh, empty object stream with the report page's paper, margins,
    // geometry, template position and duplex. The picture index is the
    // given one when the page shows its background picture, else 0.
    // StreamReserve: bytes to set aside for the stream (the size of the
    // page before it, as a guess), so that it does not grow step by step.
    void AssignFromReportPage(TDQReportPage *aPage, int32_t aPictureIndex, int64_t StreamReserve = 0);
    // The plain stream's size as far as known, without waiting for a
    // compression (-1 unknown).
    int64_t PlainSizeSoFar() const;
    // Rebuilds the cache page from the object stream. For the preview the
    // objects are bound to the page's script events. A stream that does not
    // inflate, frame or fit the caps raises EReadError naming the page; the
    // page remembers why (Damage) and later calls raise at once.
    void StreamToObjects(TDQReport *aReport, bool aForPreview);
    // Why the page's objects cannot be rebuilt; empty when nothing failed.
    QString Damage() const { return FDamage; }
    // Writes the cache page's objects back into the stream (uncompressed),
    // then AfterEndPage.
    void ObjectsToStream(TDQReport *aReport);
    // Compresses the stream once when the list says so: on the pool when
    // the report's CompressThread is on, else at once. A held page is
    // compressed when its list next adds a page or finishes.
    void AfterEndPage();
    // Hold and let go (see the top of this file); holds nest.
    void Hold() { ++FHolds; }
    void Release();
    bool Held() const { return FHolds > 0; }
    // After a build: raises when the page as stored would not read back:
    // its compression failed, or it is larger or holds more objects than
    // a page may. Number is the page's number in messages.
    void CheckStored(TDQReport *aReport, int Number);
    void RemoveCachePage();
    // Hands the page to the report's current export filter.
    void ExportPage(TDQReport *aReport);
    // Margins in screen pixels: 0 left, 1 top, 2 right, 3 bottom; other
    // indexes read 0 and are ignored.
    int GetspMarginLeft(int Index) const;
    void SetspMarginLeft(int Index, int Value);
    // Runs the report's OnBeginPrintPage for Draw: Fire runs the handler;
    // the runner decides whether and how (the preview stops and reports a
    // handler that fails or is stopped). Empty: Draw runs it itself and
    // its failure leaves Draw.
    using TPageEventRunner = std::function<void(const std::function<void()> &Fire)>;
    void Draw(TDQReport *aReport, TCanvas *aCanvas, const TRect &aRect, const TPageEventRunner &RunEvent = {});
    // Draws the page as Draw does onto a canvas that is not the printer's,
    // from objects of its own that are read, drawn and freed here, without
    // script events: the page's cache, the report's current page and band
    // and its document mode (set to previewing beforehand) are left alone,
    // so that several threads may each draw a different page of a list at
    // once, also while the report still builds.
    void DrawApart(TDQReport *aReport, TCanvas *aCanvas, const TRect &aRect);

    // The object stream as stored: compressed when FStreamCompressed
    // (writes then raise). A page in the temporary file comes back into
    // memory.
    TMemoryStream *EndPageStream();
    // The stored bytes, wherever they are, without bringing a page in the
    // temporary file back into memory.
    QByteArray StoredBytes();
    // The page's bytes are in the list's temporary file.
    bool Spilled() const { return FSpillAt >= 0; }
    // Replaces the stored stream: zlib data when Compressed, else objects.
    // PlainSize: what the zlib data inflates to, when known (else -1); it
    // lets a read inflate it in one call.
    void SetStoredBytes(const QByteArray &Bytes, bool Compressed, int64_t PlainSize = -1);
    // The stream to append objects to: uncompressed, at its end.
    TMemoryStream *WritableStream();
    // The uncompressed object stream bytes.
    QByteArray PlainStreamBytes();
    TDQReportPage *CachePage() const { return FPage.get(); }
    // A number for the page's objects as they are now: it changes with every
    // write to the stream and every new stream, and no other page (of any
    // list, before or after) ever has it. Paper and margins are not part of
    // it.
    uint64_t Revision();
    // A page of no list with this page's paper, margins, geometry and
    // stored bytes (shared, not copied; while the page's compression runs,
    // the plain bytes it reads, without waiting for it): it draws as this
    // page does now, and nothing done to this page later reaches it, so
    // another thread may read it while this one goes on.
    std::unique_ptr<TDQEndPage> Snapshot();
    // The cache page, created empty when there is none (the page generator
    // places its objects here and calls ObjectsToStream).
    TDQReportPage *EnsureCachePage(TDQReport *aReport);

    int32_t FPageWidth = 0;
    int32_t FPageHeight = 0;
    TRect FPageRect;
    uint16_t FPageSize = 0;
    TDQPrinterOrientation FPageOrientation = dqpoPortrait;
    int32_t FPageBin = 65535;
    bool FVisible = true;
    TDQDuplex FDuplex = dqdpDefault;
    // Wider than the stored byte: more than 256 records or template pages
    // must not wrap.
    int32_t FbkPictureIndex = 0;
    bool FNewPrintJob = false;
    int32_t FPageNumber = 0;
    int32_t FmmMarginLeft = 0;
    int32_t FmmMarginTop = 0;
    int32_t FmmMarginRight = 0;
    int32_t FmmMarginBottom = 0;
    bool FStreamCompressed = false;
    int32_t FmmSaveCurrentY = 0;
    TDQEndPages *FParentEndPages;
    TDQPageInfo PrinterInfo;

private:
    void StartCompression();
    // Moves the stored bytes to Store (EWriteError leaves them here).
    void SpillTo(const std::shared_ptr<TDQPageSpill> &Store);
    // Brings the stored bytes back from the temporary file.
    void Unspill();
    // Forgets the place in the temporary file (new bytes replace them).
    void ForgetSpill();
    // The page's number in messages: its place in the list, 1 first.
    int Number() const;
    QByteArray InflateStored() const;
    // The objects of the stream on a page of their own (StreamToObjects).
    std::unique_ptr<TDQReportPage> ReadObjects(TDQReport *aReport, bool aForPreview);
    // Draws the objects of Page (this page's, read back) onto the canvas.
    void DrawObjects(TDQReportPage *Page, TDQReport *aReport, TCanvas *aCanvas, const TRect &aRect, bool Printing);
    std::unique_ptr<TDQPageStream> FEndPageStream;
    std::shared_ptr<TDQCompressJob> FJob;
    std::unique_ptr<TDQReportPage> FPage;
    int FHolds = 0;
    // Plain size of the stream when it was compressed; -1 unknown.
    int64_t FPlainSize = -1;
    QString FCompressError;
    QString FDamage;
    // Where the stored bytes are in FSpill when the page is spilled.
    std::shared_ptr<TDQPageSpill> FSpill;
    int64_t FSpillAt = -1;
    int64_t FSpillSize = 0;
    // 0: taken anew when asked for (Revision).
    uint64_t FRevision = 0;
    friend class TDQEndPages;
    friend class TDQPageStream;
};

class TDQEndPages : public TObject, public IDQPageOutput
{
    DQ_CLASS(TDQEndPages, TObject)
public:
    // --- the page generator's output ------------------------------------------
    void AddPage(TDQReportPage *aPage) override { Add(aPage); }
    int PageCount() const override { return Count(); }
    // The page's object stream, uncompressed, positioned at its end (a page
    // compressed already is inflated again and compressed when the build
    // finishes).
    TStream *PageStream(int aIndex) override;
    void HoldPage(int aIndex) override;
    void ReleasePage(int aIndex) override;
    TStream *HoldPageStream(int aIndex) override;
    // The end of a build: compresses every page not compressed yet, waits
    // for the compressions and checks that each page reads back
    // (TDQEndPage::CheckStored); the first that would not raises. Then the
    // pages past the list's budget move to its temporary file.
    void FinishPages();

    explicit TDQEndPages(TDQReport *aReport);
    ~TDQEndPages() override;

    // OnClearEvent, when set, replaces the emptying.
    void Clear();
    // Finishes the last page, runs the begin-page events and appends a page
    // for the report page. Returns the new page.
    TDQEndPage *Add(TDQReportPage *aPage);
    TDQEndPage *Insert(int Index, TDQReportPage *aPage);
    TDQEndPage *InsertFromEndPage(int Index, TDQEndPage *aPage);
    void Delete(int Index);
    // Puts the pages in the given order (a permutation of the pages).
    void Reorder(const QList<TDQEndPage *> &Order);
    // Null outside 0 .. Count - 1.
    TDQEndPage *Pages(int Index) const;
    int IndexOf(const TDQEndPage *aPage) const { return FPages.indexOf(const_cast<TDQEndPage *>(aPage)); }
    TDQBkPicture *GetbkPicture(int Index) const;
    int Count() const { return static_cast<int>(FPages.size()); }
    int bkPictureCount() const { return static_cast<int>(FbkPictures.size()); }
    void AddbkPicture(int32_t Left, int32_t Top, int32_t Width, int32_t Height, TPicture *Picture);
    TStringList *OutLines() const { return FOutLines.get(); }

    // A prepared-report file. Loading reads the whole file before the
    // current pages are replaced: a refused or damaged file leaves them as
    // they were. A wrong magic shows the "not a prepared report" box and
    // returns false; damage raises EReadError naming what and where.
    bool LoadFromStream(TStream *Stream);
    // The same, appended after the pages and picture records there are;
    // the appended pages' picture indexes are shifted to match.
    bool AppendFromStream(TStream *Stream);
    void SaveToStream(TStream *Stream);

    TDQReport *ParentReport() const { return FParentReport; }
    // The report's compression level is not none.
    bool ReportCompresses() const;

    int32_t FCurPageNo = 0;
    std::function<void()> FOnClearEvent;
    // Told of each page of a build's final pass once it is finished (its
    // compression, if any, done), on the building thread, and with null
    // when that pass ends, however it ends. A page told of may still change
    // or go afterwards (see TDQEndPage::Revision); one that is let go
    // again may be told of twice.
    std::function<void(TDQEndPage *)> FOnFinalPage;
    // Told of the list's page count each time a page is added, in every
    // pass of a build (a first pass's pages too), on the building thread.
    std::function<void(int)> FOnPageAdded;
    // While set, the compressions of this list's pages that would go to
    // the pool are offered here first (the threads that draw a PDF while
    // the report builds take them, being awake anyway): true when it took
    // the task, which must then be run whatever happens, for every reader
    // of the page waits for it; false leaves it to the pool.
    std::function<bool(std::function<void()> &)> FCompressRunner;
    // While set, asked on the building thread for each finished page of a
    // report that compresses on other threads: true has the page
    // compressed at once on the building thread instead (the threads being
    // behind, its memory would otherwise be fresh memory for later pages).
    std::function<bool()> FCompressAtOnce;
    // Keeps the memory of a page's plain stream for a later page of this
    // list when nothing else holds it any more (a few at most), from any
    // thread; otherwise it is just let go.
    void KeepSpareStream(QByteArray &&Bytes);
    // The build calls these around its final pass: pages are told of only
    // between them, and the end tells the null page.
    void BeginFinalPages();
    void EndFinalPages();
    bool FStreamCompressed = false;
    uint8_t FStreamCompressType = 1;

    // The list's compressed flag and type from the report's settings (a
    // build calls it before the first page).
    void SetCompressionFromReport();

    // Stored page bytes kept in memory before finished pages go to the
    // temporary file; 0 sends every finished page there.
    int64_t PagesInMemory() const { return FPagesInMemory; }
    void SetPagesInMemory(int64_t Bytes) { FPagesInMemory = std::max<int64_t>(0, Bytes); }
    // The folder of the temporary file (empty: the system's, QDir::tempPath()),
    // for the next file the list makes.
    void SetSpillDirectory(const QString &Directory) { FSpillDirectory = Directory; }
    // Why pages stay in memory: the temporary file could not be written
    // (empty when nothing failed since the list was last emptied).
    QString SpillError() const { return FSpillError; }

private:
    // Moves the finished pages past the budget to the temporary file, all
    // but the Newest pages.
    void SpillFinishedPages(int Newest);
    // Keeps a finished page in memory while the budget allows, else moves
    // it to Store (made when null); false when that failed.
    bool SettlePage(TDQEndPage *aPage, std::shared_ptr<TDQPageSpill> &Store, int64_t &Kept);
    bool ReadFromStream(TStream *Stream, bool Append);
    // Takes aPage into the list at Index, clamped to the list.
    TDQEndPage *InsertPage(int Index, TDQEndPage *aPage);

    TDQReport *FParentReport;
    QList<TDQEndPage *> FPages;
    QList<TDQBkPicture *> FbkPictures;
    std::unique_ptr<TStringList> FOutLines;
    // Pages before this one have no compression running (see Add).
    int FCollectFrom = 0;
    // Pages whose compression waits until they are let go.
    QList<TDQEndPage *> FDeferred;
    // The memory of pages' plain streams let go, emptied, for the next
    // pages' streams: a build then writes its pages into the same few
    // blocks of memory instead of asking the system for fresh memory for
    // each (fresh memory costs a trap into the system for each 4 kB page
    // the first time it is touched). Kept from any thread, so locked.
    std::mutex FSpareLock;
    std::vector<QByteArray> FSpareStreams;
    // A kept stream's memory with room for Bytes; empty when none has.
    QByteArray TakeSpareStream(int64_t Bytes);
    // Page aIndex; EListError when there is none.
    TDQEndPage *ExistingPage(int aIndex) const;
    // The temporary file of this list's pages (made on the first page
    // moved there), the bytes kept in memory so far and the first page not
    // looked at yet.
    std::shared_ptr<TDQPageSpill> FSpill;
    QString FSpillDirectory;
    QString FSpillError;
    int64_t FPagesInMemory = DQDefaultPagesInMemory;
    int64_t FKeptBytes = 0;
    int FSpillFrom = 0;
    // Between BeginFinalPages and EndFinalPages; the first page not told of
    // to FOnFinalPage yet.
    bool FFinalPages = false;
    int FToldFrom = 0;
    // Tells FOnFinalPage of the finished pages up to the first one not
    // finished.
    void TellFinishedPages();
    friend class TDQEndPage;
};

// Waits until the page compression pool has no work left.
void DQWaitForPageCompressions();

// The object records of a generated page's stream, from its position to
// its end or a type code above the add-in code: each object is created
// without a name, read in printing mode and handed over with its type code
// and class name, then freed.
using TDQPlacedObjectVisitor = std::function<void(TDQView *, uint8_t, const QString &)>;
void DQReadPlacedObjects(TStream *aStream, TDQReport *aReport, const TDQPlacedObjectVisitor &aVisit);
// The next such record alone, kept by the caller (null at the end).
std::unique_ptr<TDQView> DQReadPlacedObject(TStream *aStream, TDQReport *aReport, uint8_t &aCode, QString &aClassName);
// A generated page begins: the report's begin-page event, then aPage's,
// with the report's current page number.
void DQBeginPageEvents(TDQReport *aReport, TDQReportPage *aPage);
// Writes one object record: type code, class name of an add-in object, the
// object.
void DQWritePlacedObject(TStream *aStream, TDQView *aView, uint8_t aCode, const QString &aClassName);

// What a report page takes from the printer for a paper request
// (TDQReportPage::ChangePaper): its page facts and the paper it gets.
struct TDQPaperFacts
{
    TDQPageInfo Info;
    TDQPrinterOrientation Orientation = dqpoPortrait;
    int32_t Size = 0;
    int32_t Width = 0;
    int32_t Height = 0;
    int32_t Bin = 65535;
};
// Asks the printer for a paper's facts in one step under the printer's
// lock, so that no other thread's request comes in between: sets the
// paper (one the driver refuses becomes a user-defined paper of the same
// size in no particular bin) and reads what it got into facts that start
// as Start (the printer may leave some as they were). The printer keeps
// the paper.
TDQPaperFacts DQAskPaperFacts(TDQPrinter *Printer, int32_t Size, int32_t Width, int32_t Height, int32_t Bin,
                              TDQPrinterOrientation Orientation, const TDQPageInfo &Start = TDQPageInfo{});

// The paper facts of the pages one job reads back, asked of the printer
// once per distinct paper request. While a thread has one in scope
// (TDQPaperFactsScope), the report pages it makes take their facts from
// it and leave the printer alone once their paper is known: threads that
// draw pages while a build runs never change the printer under it.
class TDQPaperFactsCache
{
public:
    TDQPaperFactsCache() = default;
    TDQPaperFactsCache(const TDQPaperFactsCache &) = delete;
    TDQPaperFactsCache &operator=(const TDQPaperFactsCache &) = delete;
    // The facts for the request, asked of Printer (on the calling thread)
    // the first time.
    TDQPaperFacts Facts(TDQPrinter *Printer, int32_t Size, int32_t Width, int32_t Height, int32_t Bin,
                        TDQPrinterOrientation Orientation);
    // Asks for the paper Page is read back on unless known.
    void Learn(TDQPrinter *Printer, const TDQEndPage *Page);
    // The cache in scope on the calling thread; null when none.
    static TDQPaperFactsCache *Current();

private:
    struct Entry
    {
        TDQPrinter *Printer;
        int32_t Size, Width, Height, Bin;
        TDQPrinterOrientation Orientation;
        TDQPaperFacts Facts;
    };
    std::mutex FLock;
    std::vector<Entry> FKnown;
    friend class TDQPaperFactsScope;
};

// Puts a cache in scope on the calling thread (see TDQPaperFactsCache).
class TDQPaperFactsScope
{
public:
    explicit TDQPaperFactsScope(TDQPaperFactsCache *Cache);
    ~TDQPaperFactsScope();
    TDQPaperFactsScope(const TDQPaperFactsScope &) = delete;
    TDQPaperFactsScope &operator=(const TDQPaperFactsScope &) = delete;

private:
    TDQPaperFactsCache *FSaved;
};

// One line per prepared page and per object, in stream order:
//   Page=<n> Paper=<code> Width=<w> Height=<h> Orientation=<0|1>
//   Object=<code> Class=<name> Name=<name> Left= Top= Width= Height=[ Text=...]
// Text lines are joined by the two characters \n, a backslash is written \\.
QStringList DQDumpEndPages(TDQReport *aReport);
