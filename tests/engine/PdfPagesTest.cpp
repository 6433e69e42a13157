// Prepared pages written to PDF on several threads: the same file as one
// by one, under every compression setting of the pages; a page that cannot
// be read back stops the work with its number, the pages before it
// written, whichever the number of threads. The font-engine thread that
// serves the drawing threads runs only while several draw, and is gone
// when the work ends, however it ends.
//
// Built and written in one call, pages drawn while the build runs: the
// same file as the build followed by the writing, also when the build
// changes, deletes, inserts or reorders pages after they were drawn; a
// build that fails writes nothing; a short report starts no threads.
#include <gtest/gtest.h>

#include "platform/core/StringTable.h"

#include <QBuffer>
#include <QFile>
#include <QTemporaryFile>

#include <optional>

#include <atomic>
#include <cstdlib>
#include <thread>

#include <sched.h>

#include "platform/gui/TextMetrics.h"
#include "platform/print/PdfDocument.h"
#include "report/engine/Bands.h"
#include "report/engine/DQReport.h"
#include "report/engine/EndPages.h"
#include "report/engine/PdfPages.h"
#include "report/engine/ReportUnit.h"
#include "report/model/LineShape.h"
#include "report/model/MemoView.h"
#include "tests/engine/EngineFixture.h"
#include "tests/support/Handlers.h"
#include "tests/support/TemplateParts.h"

namespace {

// Forty rows on 100 x 100 mm pages, eight to a page: a numbered Chinese
// line, a bold Latin one, the number again against the right edge and at
// the foot of the row (unless not RightAligned: then once, at a fixed
// place) and a rule under each row.
void PdfPagesTemplate(TDQReport &r, bool RightAligned = true, const QString &Rows = QStringLiteral("40"))
{
    r.FShowErrorMsg = false;
    TDQReportPage *page = templateparts::AddPage(r);
    auto *band = templateparts::AddBand<TDQBandMasterData>(page, QStringLiteral("Rows"), 0, 10);
    band->SetDataSetName(Rows);
    TDQMemoView *chinese = templateparts::AddMemo(page, band, QStringLiteral("Chinese"),
                                                  QStringLiteral("第[Line#]行 北京市海淀区"), 1);
    chinese->Font()->SetName(QStringLiteral("宋体"));
    TDQMemoView *latin = templateparts::AddMemo(page, band, QStringLiteral("Latin"),
                                                QStringLiteral("Order [Line#] total 3.50"), 40);
    latin->Font()->SetName(QStringLiteral("Arial"));
    latin->Font()->SetStyle(TFontStyles{fsBold});
    auto *rule = templateparts::Add<TDQLineView>(page, QStringLiteral("Rule"), 0, 0, 80, 0);
    rule->FmmTop = band->FmmTop + 9000;
    // Placed against the right edge of the page it is drawn on.
    TDQMemoView *right = templateparts::AddMemo(page, band, QStringLiteral("Right"), QStringLiteral("[Line#]"), 1);
    right->FmmWidth = 10000;
    if (RightAligned) {
        right->SetBandAlign(dqbaRight);
        // And one at the foot of its band, which a band being printed
        // would move.
        TDQMemoView *foot = templateparts::AddMemo(page, band, QStringLiteral("Foot"), QStringLiteral("[Line#]"), 60);
        foot->FmmHeight = 3000;
        foot->SetBandAlign(dqbaBottom);
    } else {
        right->FmmLeft = 85000;
    }
}

TDQPdfPageFrame PdfPagesFrame(TDQEndPage *Page)
{
    TDQPdfPageFrame frame;
    frame.Geometry.WidthPoints = Page->FPageWidth / 254.0 * 72.0;
    frame.Geometry.HeightPoints = Page->FPageHeight / 254.0 * 72.0;
    frame.Geometry.DpiX = frame.Geometry.DpiY = 150;
    frame.Rect = TRect{0, 0, int(Page->FPageWidth / 254.0 * 150), int(Page->FPageHeight / 254.0 * 150)};
    return frame;
}

QByteArray PdfPagesWrite(TDQReport &r, int Workers)
{
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    PdfDocumentWriter writer(&buffer);
    // One worker asks for frames page by page while it draws: no
    // font-engine thread meanwhile.
    DQWritePagesToPdf(
        &r, writer,
        [Workers](TDQEndPage *Page) {
            if (Workers == 1) {
                EXPECT_FALSE(TFontEngineThread::Running());
            }
            return PdfPagesFrame(Page);
        },
        Workers);
    // The font-engine thread of the threads that drew serves the writing
    // of the fonts, and ends with it.
    EXPECT_EQ(TFontEngineThread::Running(), Workers > 1);
    writer.Finish();
    EXPECT_FALSE(TFontEngineThread::Running());
    return buffer.data();
}

// A device that cannot go back: a document written to it gets its pages
// only after the build.
class PdfPagesPipe : public QIODevice
{
public:
    QByteArray Data;
    bool isSequential() const override { return true; }

protected:
    qint64 readData(char *, qint64) override { return -1; }
    qint64 writeData(const char *Bytes, qint64 Size) override
    {
        Data.append(Bytes, Size);
        return Size;
    }
};

// Where PdfPagesBuildAndWrite writes: pages are appended while the build
// runs into a buffer or a file, which can be cut back, not into a pipe.
enum class PdfPagesOut { Buffer, File, Pipe };

// The report built and written in one call, the threads kept in step with
// the build (so that the pages drawn early are the same on any machine).
QByteArray PdfPagesBuildAndWrite(TDQReport &r, int Workers, TDQPdfBuildStats &Stats, bool &Built,
                                 PdfPagesOut Out = PdfPagesOut::Buffer)
{
    const bool inStep = DQSetPdfDrawInStep(true);
    QBuffer buffer;
    PdfPagesPipe pipe;
    QTemporaryFile file;
    QIODevice *device = Out == PdfPagesOut::Buffer ? static_cast<QIODevice *>(&buffer)
                        : Out == PdfPagesOut::File ? static_cast<QIODevice *>(&file)
                                                   : &pipe;
    EXPECT_TRUE(Out == PdfPagesOut::File ? file.open() : device->open(QIODevice::WriteOnly));
    std::optional<PdfDocumentWriter> writer;
    Built = DQBuildReportToPdf(&r, writer, device, &PdfPagesFrame, Workers, &Stats, false);
    DQSetPdfDrawInStep(inStep);
    const auto bytes = [&] {
        if (Out == PdfPagesOut::Pipe)
            return pipe.Data;
        if (Out == PdfPagesOut::Buffer)
            return buffer.data();
        file.flush();
        QFile back(file.fileName());
        EXPECT_TRUE(back.open(QIODevice::ReadOnly));
        return back.readAll();
    };
    const bool rewinds = Out != PdfPagesOut::Pipe;
    if (!Built) {
        // Nothing but what a new writer writes.
        QBuffer empty;
        empty.open(QIODevice::WriteOnly);
        PdfDocumentWriter fresh(&empty);
        EXPECT_EQ(writer->PageCount(), 0);
        EXPECT_TRUE(bytes() == empty.data());
        // The threads that drew end with the writer.
        writer.reset();
        EXPECT_FALSE(TFontEngineThread::Running());
        return QByteArray();
    }
    if (!rewinds) {
        EXPECT_FALSE(Stats.Rewritten);
    }
    writer->Finish();
    EXPECT_FALSE(TFontEngineThread::Running());
    return bytes();
}

// What the build does to its prepared pages at the start of a page of
// its final pass (its number, counted from 0) or at the end of the
// document (-1).
struct PdfPagesMeddler : TObject
{
    std::function<void(TDQReport &, int)> Act;
    TDQReport *Report = nullptr;
    void Hook(TDQReport &r)
    {
        Report = &r;
        r.FOnBeginPage = Handler(&PdfPagesMeddler::Begin, this);
        r.FOnEndDoc = Handler(&PdfPagesMeddler::EndDoc, this);
    }
    static void Begin(TObject *aSelf, TObject *, int32_t aPageNo)
    {
        auto *self = static_cast<PdfPagesMeddler *>(aSelf);
        if (self->Report->Build().FFinalPass && self->Act)
            self->Act(*self->Report, aPageNo);
    }
    static void EndDoc(TObject *aSelf, TObject *)
    {
        auto *self = static_cast<PdfPagesMeddler *>(aSelf);
        if (self->Act)
            self->Act(*self->Report, -1);
    }
};

// Sets an environment variable for one scope.
struct PdfPagesEnv
{
    PdfPagesEnv(const char *Name, const char *Value) : FName(Name)
    {
        if (const char *old = std::getenv(Name))
            FOld = old, FHad = true;
        setenv(Name, Value, 1);
    }
    ~PdfPagesEnv()
    {
        if (FHad)
            setenv(FName, FOld.c_str(), 1);
        else
            unsetenv(FName);
    }
    const char *FName;
    std::string FOld;
    bool FHad = false;
};

} // namespace

class PdfPages : public EngineTest
{
protected:
    void SetUp() override
    {
        EngineTest::SetUp();
        DQInitReportUnit();
    }
    void TearDown() override
    {
        DQDoneReportUnit();
        EngineTest::TearDown();
    }
};

TEST_F(PdfPages, OnSeveralThreadsTheFileIsTheSameAsOneByOne)
{
    struct Case
    {
        const char *Name;
        TDQCompressionLevel Level;
        bool Thread;
    } cases[] = {
        {"plain pages", dqzcNone, false},
        {"compressed pages", dqzcFastest, false},
        {"pages compressed on the pool", dqzcDefault, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.Name);
        TDQReport r;
        PdfPagesTemplate(r);
        r.FCompressLevel = c.Level;
        r.FCompressThread = c.Thread;
        ASSERT_TRUE(r.PrepareReport()) << r.ErrorMsg.toStdString();
        ASSERT_EQ(r.EndPages()->Count(), 5);
        const QByteArray one = PdfPagesWrite(r, 1);
        ASSERT_TRUE(one.startsWith("%PDF-1.4"));
        EXPECT_EQ(one.count("/Type /Page "), 5);
        for (int workers : {2, 4, 8}) {
            SCOPED_TRACE(workers);
            const QByteArray many = PdfPagesWrite(r, workers);
            EXPECT_EQ(many.size(), one.size());
            EXPECT_TRUE(many == one);
        }
        // The pages keep no objects read back for the threads.
        for (int i = 0; i < r.EndPages()->Count(); ++i)
            EXPECT_EQ(r.EndPages()->Pages(i)->CachePage(), nullptr);
    }
}

TEST_F(PdfPages, ADamagedPageStopsTheWorkWithItsNumber)
{
    for (int workers : {1, 4}) {
        SCOPED_TRACE(workers);
        TDQReport r;
        PdfPagesTemplate(r);
        r.FCompressLevel = dqzcFastest;
        ASSERT_TRUE(r.PrepareReport()) << r.ErrorMsg.toStdString();
        r.EndPages()->Pages(2)->SetStoredBytes(QByteArray("not zlib data"), true);
        QBuffer buffer;
        buffer.open(QIODevice::WriteOnly);
        {
            PdfDocumentWriter writer(&buffer);
            try {
                DQWritePagesToPdf(&r, writer, &PdfPagesFrame, workers);
                ADD_FAILURE() << "the damaged page was written";
            } catch (const EReadError &e) {
                EXPECT_TRUE(e.Message().startsWith(QStringLiteral("damaged prepared page 3"))) << e.Message().toStdString();
            }
            EXPECT_EQ(writer.PageCount(), 2);
        }
        // The threads that drew end with the writer, unfinished.
        EXPECT_FALSE(TFontEngineThread::Running());
    }
}

TEST_F(PdfPages, WorkersFollowTheEnvironmentOrTheProcessorsAllowed)
{
    {
        PdfPagesEnv env("DQ_PDF_WORKERS", "3");
        EXPECT_EQ(DQPdfWorkerCount(), 3);
        // Not asked for: one thread per so many pages at most.
        EXPECT_EQ(DQPdfWorkersFor(1, 0), 1);
        EXPECT_EQ(DQPdfWorkersFor(2 * DQMinPdfPagesPerWorker - 1, 0), 1);
        EXPECT_EQ(DQPdfWorkersFor(2 * DQMinPdfPagesPerWorker, 0), 2);
        EXPECT_EQ(DQPdfWorkersFor(100 * DQMinPdfPagesPerWorker, 0), 3);
        // Asked for: as many, but not more than there are pages.
        EXPECT_EQ(DQPdfWorkersFor(5, 4), 4);
        EXPECT_EQ(DQPdfWorkersFor(2, 8), 2);
        EXPECT_EQ(DQPdfWorkersFor(0, 8), 1);
    }
    for (const char *ignored : {"0", "-2", "four", "2x", ""}) {
        SCOPED_TRACE(ignored);
        PdfPagesEnv env("DQ_PDF_WORKERS", ignored);
        const int n = DQPdfWorkerCount();
        EXPECT_GE(n, 1);
        EXPECT_LE(n, 4);
    }
    // The processors counted are those the program may run on, not the
    // machine's: a thread pinned to one has one.
    EXPECT_GE(DQAllowedProcessors(), 1);
    int pinned = 0;
    std::thread([&] {
        cpu_set_t one;
        CPU_ZERO(&one);
        CPU_SET(sched_getcpu(), &one);
        ASSERT_EQ(sched_setaffinity(0, sizeof one, &one), 0);
        pinned = DQAllowedProcessors();
    }).join();
    EXPECT_EQ(pinned, 1);
}

TEST_F(PdfPages, DrawnWhileTheReportBuildsTheFileIsTheSameAsAfterIt)
{
    struct Case
    {
        const char *Name;
        TDQCompressionLevel Level;
        bool Thread;
        bool DoublePass;
        int64_t PagesInMemory;
    } cases[] = {
        {"plain pages", dqzcNone, false, false, DQDefaultPagesInMemory},
        {"compressed pages", dqzcFastest, false, false, DQDefaultPagesInMemory},
        {"pages compressed on the pool", dqzcDefault, true, false, DQDefaultPagesInMemory},
        {"two passes", dqzcFastest, false, true, DQDefaultPagesInMemory},
        {"pages in the temporary file", dqzcFastest, false, false, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.Name);
        auto setUp = [&](TDQReport &r) {
            PdfPagesTemplate(r, false);
            r.FCompressLevel = c.Level;
            r.FCompressThread = c.Thread;
            r.FDoublePass = c.DoublePass;
            r.EndPages()->SetPagesInMemory(c.PagesInMemory);
        };
        TDQReport before;
        setUp(before);
        ASSERT_TRUE(before.PrepareReport()) << before.ErrorMsg.toStdString();
        const QByteArray expected = PdfPagesWrite(before, 1);
        // The prepared pages as stored: the same however the PDF build
        // has them compressed meanwhile.
        const auto stored = [](TDQReport &r) {
            TMemoryStream m;
            r.EndPages()->SaveToStream(&m);
            return m.Bytes();
        };
        const QByteArray expectedPages = stored(before);
        for (auto [workers, out] : {std::pair{2, PdfPagesOut::Buffer}, {4, PdfPagesOut::Buffer}, {4, PdfPagesOut::Pipe}}) {
            SCOPED_TRACE(workers);
            SCOPED_TRACE(int(out));
            TDQReport r;
            setUp(r);
            TDQPdfBuildStats stats;
            bool built = false;
            const QByteArray pdf = PdfPagesBuildAndWrite(r, workers, stats, built, out);
            ASSERT_TRUE(built) << r.ErrorMsg.toStdString();
            EXPECT_TRUE(pdf == expected);
            EXPECT_FALSE(stats.Rewritten);
            // Each page is handed over when the next one begins, the last
            // is drawn after the build. A page compressed on the pool is
            // handed over once its compression is seen finished, which
            // may be after the build, or while too few pages are handed
            // over for a thread to start (it is then drawn after the build).
            if (c.Thread) {
                EXPECT_LE(stats.Threads, workers - 1);
                EXPECT_LE(stats.EarlyPages + stats.Redrawn, 4);
            } else {
                EXPECT_EQ(stats.Threads, workers - 1);
                EXPECT_EQ(stats.EarlyPages, 4);
                EXPECT_EQ(stats.Redrawn, 0);
            }
            if (c.PagesInMemory == 0) {
                EXPECT_TRUE(r.EndPages()->Pages(0)->Spilled());
            }
            EXPECT_EQ(r.FCompressThread, c.Thread);
            EXPECT_TRUE(stored(r) == expectedPages);
        }
    }
}

// A thread that draws a two-pass report starts while its first pass runs
// (its pages are not drawn), so that the fonts are found when the final
// pass hands over its first page; a one-pass report starts its threads as
// its pages come. The file is the same either way.
TEST_F(PdfPages, TwoPassReportsStartAThreadInTheFirstPass)
{
    for (const bool doublePass : {true, false}) {
        SCOPED_TRACE(doublePass);
        TDQReport before;
        PdfPagesTemplate(before, false);
        before.FDoublePass = doublePass;
        ASSERT_TRUE(before.PrepareReport()) << before.ErrorMsg.toStdString();
        const QByteArray expected = PdfPagesWrite(before, 1);

        TDQReport r;
        PdfPagesTemplate(r, false);
        r.FDoublePass = doublePass;
        QBuffer buffer;
        buffer.open(QIODevice::WriteOnly);
        std::optional<PdfDocumentWriter> writer;
        TDQPdfBuildStats stats;
        std::optional<bool> runningAtFinalPass;
        ASSERT_TRUE(DQBuildReportToPdf(
            &r, writer, &buffer,
            [&](TDQEndPage *Page) {
                if (!runningAtFinalPass && r.Build().FFinalPass)
                    runningAtFinalPass = TFontEngineThread::Running();
                return PdfPagesFrame(Page);
            },
            4, &stats, false))
            << r.ErrorMsg.toStdString();
        writer->Finish();
        EXPECT_FALSE(TFontEngineThread::Running());
        ASSERT_TRUE(runningAtFinalPass.has_value());
        EXPECT_EQ(*runningAtFinalPass, doublePass);
        EXPECT_EQ(stats.Threads, 3);
        EXPECT_TRUE(buffer.data() == expected);
    }
}

TEST_F(PdfPages, PagesChangedAfterTheyWereDrawnAreDrawnAgain)
{
    // At the start of the final pass's fifth page, with the first four
    // drawn already, or at the end of the document (the list itself
    // changed: the generator would lose its place in it). The fifth and
    // last page is drawn after the build.
    struct Case
    {
        const char *Name;
        int At;
        std::function<void(TDQReport &)> Act;
        int Early;
    } cases[] = {
        {"an object of page 1 moved and its text changed", 4,
         [](TDQReport &r) {
             TDQEndPage *page = r.EndPages()->Pages(0);
             page->StreamToObjects(&r, false);
             for (TDQView *v : page->CachePage()->Objects())
                 if (auto *memo = dynamic_cast<TDQMemoView *>(v)) {
                     memo->FmmLeft += 3000;
                     memo->Memo()->SetText(QStringLiteral("改了 changed"));
                     break;
                 }
             page->ObjectsToStream(&r);
             page->RemoveCachePage();
         },
         3},
        {"objects appended to page 2", 4,
         [](TDQReport &r) {
             TStream *s = r.EndPages()->PageStream(1);
             TDQEndPage *first = r.EndPages()->Pages(0);
             const QByteArray more = first->PlainStreamBytes();
             s->WriteBuffer(more.constData(), more.size());
         },
         3},
        {"page 1's left margin widened", 4,
         [](TDQReport &r) { r.EndPages()->Pages(0)->FmmMarginLeft += 7000; }, 3},
        {"page 2 deleted", -1, [](TDQReport &r) { r.EndPages()->Delete(1); }, 3},
        {"page 1 copied in front of it", -1,
         [](TDQReport &r) {
             TDQEndPages *pages = r.EndPages();
             TDQEndPage *copy = pages->InsertFromEndPage(0, pages->Pages(0));
             copy->SetStoredBytes(pages->Pages(1)->PlainStreamBytes(), false);
         },
         4},
        {"the pages in reverse order", -1,
         [](TDQReport &r) {
             QList<TDQEndPage *> order;
             for (int i = r.EndPages()->Count() - 1; i >= 0; --i)
                 order << r.EndPages()->Pages(i);
             r.EndPages()->Reorder(order);
         },
         4},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.Name);
        auto run = [&](TDQReport &r, PdfPagesMeddler &meddler) {
            PdfPagesTemplate(r, false);
            r.FCompressLevel = dqzcFastest;
            meddler.Hook(r);
            meddler.Act = [&c, done = false](TDQReport &R, int PageNo) mutable {
                if (PageNo == c.At && !done) {
                    done = true;
                    c.Act(R);
                }
            };
        };
        TDQReport before;
        PdfPagesMeddler beforeMeddler;
        run(before, beforeMeddler);
        ASSERT_TRUE(before.PrepareReport()) << before.ErrorMsg.toStdString();
        const QByteArray expected = PdfPagesWrite(before, 1);

        // Pages appended while the build ran, one of them changed since:
        // the document is written again. Else the pages drawn early that
        // did not change are kept.
        for (PdfPagesOut out : {PdfPagesOut::Buffer, PdfPagesOut::File, PdfPagesOut::Pipe}) {
            SCOPED_TRACE(int(out));
            const bool rewinds = out != PdfPagesOut::Pipe;
            TDQReport r;
            PdfPagesMeddler meddler;
            run(r, meddler);
            TDQPdfBuildStats stats;
            bool built = false;
            const QByteArray pdf = PdfPagesBuildAndWrite(r, 2, stats, built, out);
            ASSERT_TRUE(built) << r.ErrorMsg.toStdString();
            EXPECT_EQ(r.EndPages()->Count(), before.EndPages()->Count());
            EXPECT_TRUE(pdf == expected);
            EXPECT_EQ(stats.Rewritten, rewinds);
            EXPECT_EQ(stats.EarlyPages, rewinds ? 0 : c.Early);
        }
    }
}

TEST_F(PdfPages, ABuildThatFailsOrIsStoppedReportsIt)
{
    struct Case
    {
        const char *Name;
        int At;
        std::function<void(TDQReport &)> Act;
    } cases[] = {
        {"an error on page 3", 2, [](TDQReport &) { throw Exception(QStringLiteral("no paper left")); }},
        // Pages 1 to 3 are appended by then, and must go again.
        {"an error on page 5", 4, [](TDQReport &) { throw Exception(QStringLiteral("no paper left")); }},
        // The user's stop: a cancelled build, not a finished report.
        {"stopped on page 3", 2, [](TDQReport &r) { r.RequestStop(); }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.Name);
        auto setUp = [&](TDQReport &r, PdfPagesMeddler &meddler) {
            PdfPagesTemplate(r, false);
            meddler.Hook(r);
            meddler.Act = [&](TDQReport &R, int PageNo) {
                if (PageNo == c.At)
                    c.Act(R);
            };
        };
        for (PdfPagesOut out : {PdfPagesOut::Buffer, PdfPagesOut::File, PdfPagesOut::Pipe}) {
            SCOPED_TRACE(int(out));
            TDQReport r;
            PdfPagesMeddler meddler;
            setUp(r, meddler);
            TDQPdfBuildStats stats;
            bool built = false;
            PdfPagesBuildAndWrite(r, 4, stats, built, out);
            EXPECT_FALSE(built);
            EXPECT_EQ(r.ErrorMsg, r.Build().FCancelled ? DQLoadStr(47214) : QStringLiteral("no paper left"));
            if (c.At == 4 && out != PdfPagesOut::Pipe) {
                EXPECT_EQ(stats.EarlyPages, 3);
            }
        }
    }
}

TEST_F(PdfPages, AShortReportStartsNoThreads)
{
    // Not asked for a count: one thread per DQMinPdfPagesPerWorker pages.
    PdfPagesEnv env("DQ_PDF_WORKERS", "4");
    for (const char *rows : {"1", "40"}) {
        SCOPED_TRACE(rows);
        TDQReport before;
        PdfPagesTemplate(before, false, QString::fromLatin1(rows));
        ASSERT_TRUE(before.PrepareReport());
        const QByteArray expected = PdfPagesWrite(before, 1);

        TDQReport r;
        PdfPagesTemplate(r, false, QString::fromLatin1(rows));
        QBuffer buffer;
        buffer.open(QIODevice::WriteOnly);
        std::optional<PdfDocumentWriter> writer;
        TDQPdfBuildStats stats;
        ASSERT_TRUE(DQBuildReportToPdf(
            &r, writer, &buffer,
            [](TDQEndPage *Page) {
                EXPECT_FALSE(TFontEngineThread::Running());
                return PdfPagesFrame(Page);
            },
            0, &stats));
        writer->Finish();
        EXPECT_TRUE(buffer.data() == expected);
        EXPECT_EQ(stats.Threads, 0);
        EXPECT_EQ(stats.EarlyPages, 0);
    }
}

// An object aligned to its band is drawn where it was placed: drawn while
// the build runs, it does not take its place from the band the build is
// printing then.
TEST_F(PdfPages, PagesWithObjectsPlacedByTheirBandComeOutTheSameDrawnWhileBuilding)
{
    TDQReport before;
    PdfPagesTemplate(before);
    ASSERT_TRUE(before.PrepareReport());
    const QByteArray expected = PdfPagesWrite(before, 1);

    TDQReport r;
    PdfPagesTemplate(r);
    TDQPdfBuildStats stats;
    bool built = false;
    const QByteArray pdf = PdfPagesBuildAndWrite(r, 2, stats, built);
    ASSERT_TRUE(built);
    EXPECT_TRUE(pdf == expected);
    EXPECT_EQ(stats.EarlyPages, 4);
    EXPECT_EQ(stats.Redrawn, 0);
}

namespace {

// The pages OnBeginPrintPage was run for, by the prepared page whose
// objects are read back at that time, and whether it ran on a thread
// other than the one that made it.
struct PdfPagesPrintLog : TObject
{
    TDQReport *Report = nullptr;
    std::thread::id Home = std::this_thread::get_id();
    std::atomic<bool> Elsewhere{false};
    QList<int> Pages;
    static void Begin(TObject *aSelf, TCanvas *, const TRect &, double, double)
    {
        auto *self = static_cast<PdfPagesPrintLog *>(aSelf);
        if (std::this_thread::get_id() != self->Home) {
            self->Elsewhere = true;
            return;
        }
        int drawn = -1;
        for (int i = 0; i < self->Report->EndPages()->Count(); ++i)
            if (self->Report->EndPages()->Pages(i)->CachePage())
                drawn = i;
        self->Pages << drawn;
    }
};

} // namespace

// A report with an OnBeginPrintPage handler written to PDF with threads to
// spare: the handler runs on the calling thread for each page, in page
// order, whether it is set before the pages are written, before the build
// that writes them, or by the build after pages were drawn and appended.
TEST_F(PdfPages, BeginPrintPageRunsOnTheCallingThreadForEachPageInOrder)
{
    enum When { AfterTheBuild, BeforeTheBuild, OnThirdPage };
    const struct
    {
        const char *Name;
        When Set;
    } cases[] = {
        {"written after the build", AfterTheBuild},
        {"set before the build that writes", BeforeTheBuild},
        {"set by the build on its third page", OnThirdPage},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Name);
        TDQReport r;
        PdfPagesTemplate(r, false);
        PdfPagesPrintLog log;
        log.Report = &r;
        PdfPagesMeddler meddler;
        QByteArray pdf;
        if (c.Set == AfterTheBuild) {
            ASSERT_TRUE(r.PrepareReport()) << r.ErrorMsg.toStdString();
            r.FOnBeginPrintPage = Handler(&PdfPagesPrintLog::Begin, &log);
            QBuffer buffer;
            buffer.open(QIODevice::WriteOnly);
            PdfDocumentWriter writer(&buffer);
            DQWritePagesToPdf(&r, writer, &PdfPagesFrame, 4);
            // No thread drew.
            EXPECT_FALSE(TFontEngineThread::Running());
            writer.Finish();
            pdf = buffer.data();
        } else {
            if (c.Set == BeforeTheBuild) {
                r.FOnBeginPrintPage = Handler(&PdfPagesPrintLog::Begin, &log);
            } else {
                meddler.Hook(r);
                meddler.Act = [&log](TDQReport &R, int Page) {
                    if (Page == 2)
                        R.FOnBeginPrintPage = Handler(&PdfPagesPrintLog::Begin, &log);
                };
            }
            TDQPdfBuildStats stats;
            bool built = false;
            pdf = PdfPagesBuildAndWrite(r, 4, stats, built);
            ASSERT_TRUE(built) << r.ErrorMsg.toStdString();
            EXPECT_EQ(stats.EarlyPages, 0);
        }
        EXPECT_EQ(pdf.count("/Type /Page "), 5);
        EXPECT_FALSE(log.Elsewhere);
        EXPECT_EQ(log.Pages, (QList<int>{0, 1, 2, 3, 4}));
    }
}

// The drawing threads are the process's first workers: a report made after
// them gets a printer of its own instead of the shared one.
TEST_F(PdfPages, AReportAfterTheDrawingThreadsHasItsOwnPrinter)
{
    DQNoteSecondThread(false);
    TDQReport r;
    PdfPagesTemplate(r);
    ASSERT_EQ(r.GetPrinter(), DQPrinter());
    ASSERT_TRUE(r.PrepareReport()) << r.ErrorMsg.toStdString();
    PdfPagesWrite(r, 2);
    TDQReport after;
    EXPECT_NE(after.GetPrinter(), DQPrinter());
    DQNoteSecondThread(false);
}
