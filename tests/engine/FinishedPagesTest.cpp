// Prepared pages a build finishes: a script that starts a new page from an
// object's OnBeforePrint, under every compression setting, leaves pages
// that read back whole; a page that fails to compress or would not read
// back fails the build; a compressed page refuses further writes.
#include <gtest/gtest.h>

#include <QTemporaryDir>

#include "platform/core/Stream.h"
#include "report/engine/Bands.h"
#include "report/engine/DQReport.h"
#include "report/engine/EndPages.h"
#include "report/engine/ReportUnit.h"
#include "report/model/LineShape.h"
#include "report/model/MemoView.h"
#include "tests/engine/EngineFixture.h"
#include "tests/support/TemplateParts.h"
#include "tests/support/TestFiles.h"

namespace {

using templateparts::AddPage;
using templateparts::Band;

// The sample template of six rows whose text object starts a new page
// from its OnBeforePrint on the third: the object still prints where its
// band was laid out, the rows after it on the new page.
void NewPageTemplate(TDQReport &r)
{
    r.FShowErrorMsg = false;
    ASSERT_TRUE(r.LoadFromFile(DQFixturePath(QStringLiteral("dqf/newpage-event.dqf")))) << r.ErrorMsg.toStdString();
}

QByteArray SavePages(TDQReport &r)
{
    TMemoryStream s;
    r.EndPages()->SaveToStream(&s);
    return s.Bytes();
}

QStringList LoadAndDump(const QByteArray &File, TDQCompressionLevel Level)
{
    TDQReport back;
    back.FCompressLevel = Level;
    TMemoryStream s;
    s.WriteBuffer(File.constData(), File.size());
    s.SetPosition(0);
    EXPECT_TRUE(back.LoadPreparedReportFromStream(&s)) << back.ErrorMsg.toStdString();
    return DQDumpEndPages(&back);
}

// Puts a page compressor in for one scope.
struct DeflateSwap
{
    explicit DeflateSwap(TDQPageDeflate aDeflate) : Saved(DQSetPageDeflate(aDeflate)) {}
    ~DeflateSwap() { DQSetPageDeflate(Saved); }
    TDQPageDeflate Saved;
};

QByteArray FailingDeflate(const QByteArray &, TZCompressionLevel)
{
    throw EZCompressionError(QStringLiteral("insufficient memory"));
}

} // namespace

class FinishedPages : public EngineTest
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

TEST_F(FinishedPages, NewPageFromAnObjectsBeforePrintLeavesWholePages)
{
    struct Case
    {
        const char *Name;
        TDQCompressionLevel Level;
        bool Thread;
    } cases[] = {
        {"plain", dqzcNone, false},
        {"compressed at once", dqzcFastest, false},
        {"compressed on the pool", dqzcMax, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.Name);
        TDQReport r;
        NewPageTemplate(r);
        r.FCompressLevel = c.Level;
        r.FCompressThread = c.Thread;
        ASSERT_TRUE(r.PrepareReport()) << r.ErrorMsg.toStdString();
        EXPECT_EQ(templateparts::DumpPlaces(r).toStdString(), "Line@0 Line@10 Line@20 | Line@10 Line@20 Line@30");
        EXPECT_EQ(templateparts::DumpTexts(r).toStdString(), "1,2,3|4,5,6");
        ASSERT_EQ(r.EndPages()->Count(), 2);
        EXPECT_EQ(r.EndPages()->Pages(0)->FStreamCompressed, c.Level != dqzcNone);
        // The stored file reads back the same, whether the reader keeps
        // the pages compressed or not.
        const QStringList dump = DQDumpEndPages(&r);
        const QByteArray file = SavePages(r);
        EXPECT_EQ(LoadAndDump(file, dqzcFastest), dump);
        EXPECT_EQ(LoadAndDump(file, dqzcNone), dump);
    }
}

TEST_F(FinishedPages, APageThatFailsToCompressFailsTheBuild)
{
    for (bool thread : {false, true}) {
        SCOPED_TRACE(thread ? "on the pool" : "at once");
        TDQReport r;
        NewPageTemplate(r);
        r.FCompressLevel = dqzcFastest;
        r.FCompressThread = thread;
        {
            DeflateSwap failing(&FailingDeflate);
            EXPECT_FALSE(r.PrepareReport());
        }
        EXPECT_TRUE(r.ErrorFlag);
        EXPECT_TRUE(r.ErrorMsg.contains(QStringLiteral("prepared page 1 could not be compressed: insufficient memory")))
            << r.ErrorMsg.toStdString();
        // The page itself stayed whole: plain, as it was written.
        EXPECT_FALSE(r.EndPages()->Pages(0)->FStreamCompressed);
        EXPECT_EQ(templateparts::DumpTexts(r).toStdString(), "1,2,3|4,5,6");
        // With the compressor back the same report builds.
        ASSERT_TRUE(r.PrepareReport()) << r.ErrorMsg.toStdString();
    }
}

TEST_F(FinishedPages, APageWithMoreObjectsThanAPageMayHoldFailsTheBuild)
{
    // A band of no height prints every record at the same place: one page
    // takes them all, more than a reader would rebuild.
    for (int records : {DQMaxPageObjects, DQMaxPageObjects + 1}) {
        SCOPED_TRACE(records);
        TDQReport r;
        r.FShowErrorMsg = false;
        TDQReportPage *page = AddPage(r);
        auto *m = templateparts::AddBand<TDQBandMasterData>(page, QStringLiteral("M"), 0, 0);
        m->SetDataSetName(QString::number(records));
        templateparts::Add<TDQLineView>(page, QStringLiteral("L"), 0, 0, 10, 0);
        const bool built = r.PrepareReport();
        EXPECT_EQ(built, records == DQMaxPageObjects) << r.ErrorMsg.toStdString();
        if (built) {
            EXPECT_EQ(DQDumpEndPages(&r).size(), records + 1);
        } else {
            EXPECT_TRUE(r.ErrorMsg.contains(
                QStringLiteral("damaged prepared page 1: more than %1 objects").arg(DQMaxPageObjects)))
                << r.ErrorMsg.toStdString();
        }
    }
}

TEST_F(FinishedPages, ACompressedPageRefusesWritesAndAHeldPageWaits)
{
    TDQReport r;
    r.FCompressLevel = dqzcFastest;
    TDQReportPage *tp = AddPage(r);
    r.EndPages()->SetCompressionFromReport();
    TDQEndPages *pages = r.EndPages();
    TDQEndPage *first = pages->Add(tp);
    TStream *held = pages->PageStream(0);
    pages->HoldPage(0);
    // Finishing the held page waits until it is let go: its stream stays
    // the plain one taken.
    pages->Add(tp);
    EXPECT_FALSE(first->FStreamCompressed);
    const QByteArray one("\x01", 1);
    held->WriteBuffer(one.constData(), 1);
    pages->ReleasePage(0);
    EXPECT_FALSE(first->FStreamCompressed);
    pages->Add(tp); // the page let go is compressed with the next page
    EXPECT_TRUE(first->FStreamCompressed);
    EXPECT_EQ(first->PlainStreamBytes(), one);
    // A compressed page's stream refuses what would damage it ...
    EXPECT_THROW(first->EndPageStream()->WriteBuffer(one.constData(), 1), EWriteError);
    EXPECT_THROW(first->EndPageStream()->SetSize(0), EWriteError);
    EXPECT_EQ(first->PlainStreamBytes(), one);
    // ... while the generator's stream of the page is plain again.
    pages->PageStream(0)->WriteBuffer(one.constData(), 1);
    EXPECT_EQ(first->PlainStreamBytes(), one + one);
}
