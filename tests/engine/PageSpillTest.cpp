// Finished prepared pages moved to a temporary file: the file store reads
// back what it was given and leaves nothing in its folder; a build whose
// pages go there gives the same pages and file as one that keeps
// them in memory; a page written to again comes back whole; a file that
// cannot be written keeps the pages in memory and says why.
#include <gtest/gtest.h>

#include <QDir>
#include <QTemporaryDir>

#include "platform/core/Exception.h"
#include "platform/core/Stream.h"
#include "report/engine/Bands.h"
#include "report/engine/DQReport.h"
#include "report/engine/EndPages.h"
#include "report/engine/PageSpill.h"
#include "report/engine/ReportUnit.h"
#include "tests/engine/EngineFixture.h"
#include "tests/support/TemplateParts.h"

namespace {

// Files in a folder, hidden ones too.
QStringList SpillFolderEntries(const QString &Dir)
{
    return QDir(Dir).entryList(QDir::Files | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
}

// Forty rows of 10 mm on 80 mm pages with "page x of y" in the footer: a
// few pages whose texts differ from page to page.
void SpillRowsTemplate(TDQReport &r, TDQCompressionLevel Level, bool Thread)
{
    r.FShowErrorMsg = false;
    r.FDoublePass = true;
    r.FCompressLevel = Level;
    r.FCompressThread = Thread;
    TDQReportPage *page = templateparts::AddPage(r);
    templateparts::Band<TDQBandMasterData>(page, "M", 0, "row [_DQ_Line]")->SetDataSetName("40");
    templateparts::Band<TDQBandPageFooter>(page, "PF", 40, "[_DQ_Page] of [_DQ_TotalPages]");
}

QByteArray SpillSavedFile(TDQReport &r)
{
    TMemoryStream s;
    r.EndPages()->SaveToStream(&s);
    return s.Bytes();
}

} // namespace

TEST(PageSpillStore, ReadsBackWhatWasWrittenAndLeavesNoFileBehind)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QByteArray big(1 << 20, 'x');
    const QList<QByteArray> chunks = {QByteArray("first"), QByteArray(), big, QByteArray("\0\x01\x02", 3)};
    {
        TDQPageSpill store(dir.path());
        QList<int64_t> at;
        for (const QByteArray &c : chunks)
            at << store.Write(c);
        EXPECT_EQ(store.Size(), 5 + big.size() + 3);
        // Any order, any number of times.
        for (int round = 0; round < 2; ++round)
            for (int i = int(chunks.size()) - 1; i >= 0; --i)
                EXPECT_EQ(store.Read(at[i], chunks[i].size()), chunks[i]) << i;
        // The open file has no name in the folder.
        EXPECT_EQ(SpillFolderEntries(dir.path()), QStringList());

        // Places outside what was written are refused, not read as zeros.
        struct Outside
        {
            int64_t Offset, Size;
        } outside[] = {{-1, 1}, {0, -1}, {store.Size(), 1}, {store.Size() - 2, 3}, {store.Size() + 1, 0}};
        for (const Outside &o : outside)
            EXPECT_THROW(store.Read(o.Offset, o.Size), EReadError) << o.Offset << " " << o.Size;

        // Emptied, the old places are gone and the file takes new bytes.
        store.Clear();
        EXPECT_EQ(store.Size(), 0);
        EXPECT_THROW(store.Read(at[0], chunks[0].size()), EReadError);
        EXPECT_EQ(store.Read(store.Write("again"), 5), QByteArray("again"));
    }
    EXPECT_EQ(SpillFolderEntries(dir.path()), QStringList());
}

TEST(PageSpillStore, AFileThatCannotBeMadeIsReportedAndNothingIsStored)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString missing = dir.filePath(QStringLiteral("no such folder"));
    TDQPageSpill store(missing);
    try {
        store.Write("page");
        ADD_FAILURE() << "the write was taken";
    } catch (const EWriteError &e) {
        EXPECT_TRUE(e.Message().contains(missing)) << e.Message().toStdString();
    }
    EXPECT_EQ(store.Size(), 0);
    EXPECT_THROW(store.Read(0, 4), EReadError);
}

class SpilledPages : public EngineTest
{
protected:
    void SetUp() override
    {
        EngineTest::SetUp();
        DQInitReportUnit();
        ASSERT_TRUE(Folder.isValid());
    }
    void TearDown() override
    {
        DQDoneReportUnit();
        EngineTest::TearDown();
    }
    QTemporaryDir Folder;
};

TEST_F(SpilledPages, ABuildGivesTheSamePagesAndFileAsInMemory)
{
    struct Case
    {
        const char *Name;
        TDQCompressionLevel Level;
        bool Thread;
    } cases[] = {
        {"plain", dqzcNone, false},
        {"compressed at once", dqzcFastest, false},
        {"compressed on the pool", dqzcDefault, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.Name);
        TDQReport kept;
        SpillRowsTemplate(kept, c.Level, c.Thread);
        ASSERT_TRUE(kept.PrepareReport()) << kept.ErrorMsg.toStdString();
        const QStringList dump = DQDumpEndPages(&kept);
        const QByteArray file = SpillSavedFile(kept);
        ASSERT_GE(kept.EndPages()->Count(), 5);
        for (int i = 0; i < kept.EndPages()->Count(); ++i)
            EXPECT_FALSE(kept.EndPages()->Pages(i)->Spilled());

        {
            TDQReport spilled;
            SpillRowsTemplate(spilled, c.Level, c.Thread);
            spilled.EndPages()->SetPagesInMemory(0);
            spilled.EndPages()->SetSpillDirectory(Folder.path());
            ASSERT_TRUE(spilled.PrepareReport()) << spilled.ErrorMsg.toStdString();
            TDQEndPages *pages = spilled.EndPages();
            EXPECT_EQ(pages->SpillError(), QString());
            // Every page of the finished build went to the file.
            ASSERT_EQ(pages->Count(), kept.EndPages()->Count());
            for (int i = 0; i < pages->Count(); ++i)
                EXPECT_TRUE(pages->Pages(i)->Spilled()) << i;
            EXPECT_EQ(DQDumpEndPages(&spilled), dump);
            EXPECT_EQ(SpillSavedFile(spilled), file);
            for (int i = 0; i < pages->Count(); ++i) {
                EXPECT_EQ(pages->Pages(i)->PlainStreamBytes(), kept.EndPages()->Pages(i)->PlainStreamBytes()) << i;
                EXPECT_EQ(pages->Pages(i)->FStreamCompressed, kept.EndPages()->Pages(i)->FStreamCompressed) << i;
            }
            // Reading and saving leave the pages where they were.
            EXPECT_TRUE(pages->Pages(0)->Spilled());
            EXPECT_EQ(SpillFolderEntries(Folder.path()), QStringList());

            // The generator's stream of a spilled page has the page's objects
            // and takes more.
            TDQEndPage *first = pages->Pages(0);
            const QByteArray before = first->PlainStreamBytes();
            pages->PageStream(0)->WriteBuffer("\x01", 1);
            EXPECT_FALSE(first->Spilled());
            EXPECT_EQ(first->PlainStreamBytes(), before + QByteArray("\x01", 1));
            // Finishing again sends it back to the file, with what it took.
            pages->FinishPages();
            EXPECT_TRUE(first->Spilled());
            EXPECT_EQ(first->PlainStreamBytes(), before + QByteArray("\x01", 1));
        }
        EXPECT_EQ(SpillFolderEntries(Folder.path()), QStringList());
    }
}

TEST_F(SpilledPages, AFileLoadedPastTheBudgetReadsBackAndARefusedOneLeavesThePages)
{
    TDQReport source;
    SpillRowsTemplate(source, dqzcFastest, false);
    ASSERT_TRUE(source.PrepareReport()) << source.ErrorMsg.toStdString();
    const QByteArray file = SpillSavedFile(source);
    const QStringList dump = DQDumpEndPages(&source);

    for (TDQCompressionLevel level : {dqzcNone, dqzcFastest}) {
        SCOPED_TRACE(level);
        TDQReport reader;
        reader.FCompressLevel = level;
        reader.EndPages()->SetPagesInMemory(0);
        reader.EndPages()->SetSpillDirectory(Folder.path());
        TMemoryStream s;
        s.WriteBuffer(file.constData(), file.size());
        s.SetPosition(0);
        ASSERT_TRUE(reader.LoadPreparedReportFromStream(&s)) << reader.ErrorMsg.toStdString();
        for (int i = 0; i < reader.EndPages()->Count(); ++i)
            EXPECT_TRUE(reader.EndPages()->Pages(i)->Spilled()) << i;
        EXPECT_EQ(DQDumpEndPages(&reader), dump);

        // A damaged second file is refused after its pages were read: the
        // pages there are stay whole.
        QByteArray damaged = file;
        damaged.chop(3);
        TMemoryStream bad;
        bad.WriteBuffer(damaged.constData(), damaged.size());
        bad.SetPosition(0);
        EXPECT_THROW(reader.EndPages()->LoadFromStream(&bad), EReadError);
        EXPECT_EQ(DQDumpEndPages(&reader), dump);
    }
}

TEST_F(SpilledPages, AFolderThatCannotTakeTheFileKeepsThePagesInMemoryAndSaysWhy)
{
    const QString missing = Folder.filePath(QStringLiteral("gone"));
    TDQReport kept;
    SpillRowsTemplate(kept, dqzcFastest, false);
    ASSERT_TRUE(kept.PrepareReport()) << kept.ErrorMsg.toStdString();

    TDQReport r;
    SpillRowsTemplate(r, dqzcFastest, false);
    r.EndPages()->SetPagesInMemory(0);
    r.EndPages()->SetSpillDirectory(missing);
    ASSERT_TRUE(r.PrepareReport()) << r.ErrorMsg.toStdString();
    EXPECT_TRUE(r.EndPages()->SpillError().contains(missing)) << r.EndPages()->SpillError().toStdString();
    for (int i = 0; i < r.EndPages()->Count(); ++i)
        EXPECT_FALSE(r.EndPages()->Pages(i)->Spilled()) << i;
    EXPECT_EQ(DQDumpEndPages(&r), DQDumpEndPages(&kept));
    EXPECT_EQ(SpillSavedFile(r), SpillSavedFile(kept));
}
