// Prepared pages written to PDF on several threads: the same file as one
// by one, under every compression setting of the pages; a page that cannot
// be read back stops the work with its number, the pages before it
// written, whichever the number of threads. The font-engine thread that
// serves the drawing threads runs only while several draw, and is gone
// when the work ends, however it ends.
#include <gtest/gtest.h>

#include <QBuffer>

#include <cstdlib>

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
#include "tests/support/TemplateParts.h"

namespace {

// Forty rows on 100 x 100 mm pages, eight to a page: a numbered Chinese
// line, a bold Latin one, the number again against the right edge and a
// rule under each row.
void PdfPagesTemplate(TDQReport &r)
{
    r.FShowErrorMsg = false;
    TDQReportPage *page = templateparts::AddPage(r);
    auto *band = templateparts::AddBand<TDQBandMasterData>(page, QStringLiteral("Rows"), 0, 10);
    band->SetDataSetName(QStringLiteral("40"));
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
    right->SetBandAlign(dqbaRight);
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
    EXPECT_FALSE(TFontEngineThread::Running());
    writer.Finish();
    return buffer.data();
}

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
        PdfDocumentWriter writer(&buffer);
        try {
            DQWritePagesToPdf(&r, writer, &PdfPagesFrame, workers);
            ADD_FAILURE() << "the damaged page was written";
        } catch (const EReadError &e) {
            EXPECT_TRUE(e.Message().startsWith(QStringLiteral("damaged prepared page 3"))) << e.Message().toStdString();
        }
        EXPECT_EQ(writer.PageCount(), 2);
        EXPECT_FALSE(TFontEngineThread::Running());
    }
}

TEST_F(PdfPages, WorkersFollowTheEnvironmentOrTheMachine)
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
}
