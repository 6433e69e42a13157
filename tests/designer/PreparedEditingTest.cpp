// The designer on one prepared page: the page is the report's only page,
// the prepared-page bar moves between prepared pages, and a modified page
// is stored, dropped or kept by the answer to the save question (or
// stored without one under auto save), also when the designer closes.
#include "tests/designer/DesignerFixture.h"

#include "platform/core/StringTable.h"
#include "report/engine/EndPages.h"
#include "tests/support/TestFiles.h"

namespace {

class PreparedEditing : public TDesignerTestBench
{
protected:
    void SetUp() override
    {
        TDesignerTestBench::SetUp();
        // Four prepared pages: the two of the sample, twice.
        const QString file = DQFixturePath(QStringLiteral("dqp/two-pages.dqp"));
        ASSERT_TRUE(Report->LoadPreparedReport(file));
        ASSERT_TRUE(Report->AddPreparedReport(file));
        ASSERT_EQ(Report->EndPages()->Count(), 4);
        Report->FCanRebuild = true;
        // As the engine opens the designer on prepared page 0.
        Session->Prepare({.Report = Report.get(), .PreparedPage = true, .EndPageNo = 0});
        Report->OpenPreparedPageAsTemplate(0);
        Session->Start();
        Original = Stored();
    }
    void TearDown() override
    {
        // The page shown belongs to its prepared page.
        Report->ClosePreparedPageTemplate();
        TDesignerTestBench::TearDown();
    }

    // The first object of the page shown moved right by 5 mm as the
    // inspector would write it.
    void MoveFirstObject()
    {
        TDQView *v = Session->CurrentPage()->PageObjects().value(0);
        ASSERT_TRUE(v);
        Session->BeforeChange();
        v->FmmLeft += 5000;
        Session->AfterChange();
        ASSERT_TRUE(Session->GetModified());
    }
    // The dump of the prepared pages as stored (the page shown is read
    // from its stream, not from the objects being edited).
    QStringList Stored()
    {
        QStringList lines;
        TDQEndPages *pages = Report->EndPages();
        for (int i = 0; i < pages->Count(); ++i) {
            TMemoryStream s;
            const QByteArray plain = pages->Pages(i)->PlainStreamBytes();
            s.WriteBuffer(plain.constData(), plain.size());
            s.SetPosition(0);
            lines << QStringLiteral("Page=%1").arg(i + 1);
            DQReadPlacedObjects(&s, Report.get(), [&](TDQView *v, uint8_t, const QString &) {
                lines << QStringLiteral("%1 %2 %3").arg(v->GetName()).arg(v->FmmLeft).arg(v->FmmTop);
            });
        }
        return lines;
    }
    QStringList Original;
};

} // namespace

TEST_F(PreparedEditing, ThePreparedPageIsTheOnlyPageAndHasNoScriptTab)
{
    ASSERT_EQ(Report->Pages()->Count(), 1);
    EXPECT_EQ(Report->Pages()->Pages(0), Report->EndPages()->Pages(0)->CachePage());
    EXPECT_EQ(Session->CurrentPage(), Report->Pages()->Pages(0));
    EXPECT_EQ(Window->Tabs.size(), 1);
    EXPECT_TRUE(Session->PageTabActive());
    EXPECT_EQ(Session->CurrentPage()->PageObjects().size(), 2);
    // The page editor takes the workspace's events on that tab.
    EXPECT_EQ(Session->CommandInputs().PageTabActive, true);
}

TEST_F(PreparedEditing, StepsAndPageNumbersGoWhereTheyShould)
{
    using S = TDQDesignSession;
    struct Case
    {
        const char *Name;
        int From;
        std::function<bool(TDQDesignSession &)> Act;
        bool Moved;
        int To;
    } cases[] = {
        {"first from the third", 2, [](S &s) { return s.StepPreparedPage(S::dqpsFirst); }, true, 0},
        {"first on the first", 0, [](S &s) { return s.StepPreparedPage(S::dqpsFirst); }, false, 0},
        {"prior from the third", 2, [](S &s) { return s.StepPreparedPage(S::dqpsPrior); }, true, 1},
        {"prior on the first", 0, [](S &s) { return s.StepPreparedPage(S::dqpsPrior); }, false, 0},
        {"next from the second", 1, [](S &s) { return s.StepPreparedPage(S::dqpsNext); }, true, 2},
        {"next on the last", 3, [](S &s) { return s.StepPreparedPage(S::dqpsNext); }, false, 3},
        {"last from the first", 0, [](S &s) { return s.StepPreparedPage(S::dqpsLast); }, true, 3},
        {"last on the last", 3, [](S &s) { return s.StepPreparedPage(S::dqpsLast); }, false, 3},
        {"number 3", 0, [](S &s) { return s.GoToPreparedPage(QStringLiteral(" 3 ")); }, true, 2},
        {"number 0 is the first", 2, [](S &s) { return s.GoToPreparedPage(QStringLiteral("0")); }, true, 0},
        {"a negative number is the first", 2, [](S &s) { return s.GoToPreparedPage(QStringLiteral("-7")); }, true, 0},
        {"beyond the count is the last", 1, [](S &s) { return s.GoToPreparedPage(QStringLiteral("99")); }, true, 3},
        {"the page edited", 1, [](S &s) { return s.GoToPreparedPage(QStringLiteral("2")); }, false, 1},
        {"not a number", 1, [](S &s) { return s.GoToPreparedPage(QStringLiteral("x2")); }, false, 1},
        {"empty", 1, [](S &s) { return s.GoToPreparedPage(QString()); }, false, 1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.Name);
        ASSERT_TRUE(Session->EditPreparedPage(c.From) || Session->PreparedPageNo() == c.From);
        EXPECT_EQ(c.Act(*Session), c.Moved);
        EXPECT_EQ(Session->PreparedPageNo(), c.To);
        // The page shown is that prepared page's own.
        ASSERT_EQ(Report->Pages()->Count(), 1);
        EXPECT_EQ(Report->Pages()->Pages(0), Report->EndPages()->Pages(c.To)->CachePage());
        EXPECT_EQ(Session->CurrentPage(), Report->Pages()->Pages(0));
    }
    // Moving without edits asks nothing and stores nothing.
    EXPECT_TRUE(Prompts.Questions.isEmpty());
    EXPECT_EQ(Stored(), Original);
    EXPECT_TRUE(Report->FCanRebuild);
    EXPECT_FALSE(Session->EditPreparedPage(4));
    EXPECT_FALSE(Session->EditPreparedPage(-1));
}

TEST_F(PreparedEditing, LeavingAModifiedPageStoresDropsOrKeepsItByTheAnswer)
{
    struct Case
    {
        const char *Name;
        TDQDesignerAnswer Answer;
        bool AutoSave;
        int Questions;
        bool Left, Stored;
    } cases[] = {
        {"yes stores it", dqanYes, false, 1, true, true},
        {"no drops the edits", dqanNo, false, 1, true, false},
        {"cancel keeps the page and its edits", dqanCancel, false, 1, false, false},
        {"auto save stores without asking", dqanCancel, true, 0, true, true},
    };
    const QString leftBefore = Original.value(1);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.Name);
        // A fresh designer on prepared page 1 for each case.
        TearDown();
        SetUp();
        Prompts.Questions.clear();
        Prompts.Answer = c.Answer;
        Session->SetAutoSave(c.AutoSave);
        MoveFirstObject();
        const int movedLeft = Session->CurrentPage()->PageObjects().value(0)->FmmLeft;
        EXPECT_EQ(Session->StepPreparedPage(TDQDesignSession::dqpsNext), c.Left);
        EXPECT_EQ(Prompts.Questions.size(), c.Questions);
        if (c.Questions) {
            EXPECT_EQ(Prompts.Questions.value(0), DQLoadStr(47306) + u'?');
        }
        EXPECT_EQ(Session->PreparedPageNo(), c.Left ? 1 : 0);
        const QStringList stored = Stored();
        EXPECT_EQ(stored.value(1) != leftBefore, c.Stored) << stored.value(1).toStdString();
        EXPECT_EQ(Report->FCanRebuild, !c.Stored);
        // The other pages are as they were.
        EXPECT_EQ(stored.mid(0, 1), Original.mid(0, 1));
        EXPECT_EQ(stored.mid(2), Original.mid(2));
        if (!c.Left) {
            EXPECT_TRUE(Session->GetModified());
            EXPECT_EQ(Session->CurrentPage()->PageObjects().value(0)->FmmLeft, movedLeft);
        } else {
            EXPECT_FALSE(Session->GetModified());
            // Back on the page left: stored edits are there, dropped ones not.
            Session->StepPreparedPage(TDQDesignSession::dqpsPrior);
            EXPECT_EQ(Session->CurrentPage()->PageObjects().value(0)->FmmLeft, c.Stored ? movedLeft : movedLeft - 5000);
        }
    }
}

TEST_F(PreparedEditing, ClosingStoresThePageOnYesOrUnderAutoSaveOnly)
{
    struct Case
    {
        const char *Name;
        TDQDesignerAnswer Answer;
        bool AutoSave;
        bool Closes, Stored;
        int ModalResult;
    } cases[] = {
        {"yes", dqanYes, false, true, true, 1},
        {"no", dqanNo, false, true, false, 2},
        {"cancel", dqanCancel, false, false, false, 0},
        {"auto save", dqanCancel, true, true, true, 1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.Name);
        // A fresh designer on prepared page 1 for each case.
        TearDown();
        SetUp();
        Prompts.Answer = c.Answer;
        Session->SetAutoSave(c.AutoSave);
        const QString before = Stored().value(1);
        MoveFirstObject();
        int result = 0;
        EXPECT_EQ(Session->CloseQuery(result), c.Closes);
        EXPECT_EQ(result, c.ModalResult);
        EXPECT_EQ(Stored().value(1) != before, c.Stored);
        // Closed, the report is changed exactly when the page was stored.
        if (c.Closes) {
            EXPECT_EQ(Report->Modified(), c.Stored);
        }
    }
}

TEST_F(PreparedEditing, APageStoredOnTheWayCountsAsAChangeWhenClosing)
{
    Session->SetAutoSave(true);
    MoveFirstObject();
    ASSERT_TRUE(Session->StepPreparedPage(TDQDesignSession::dqpsNext));
    ASSERT_FALSE(Session->GetModified());
    int result = 2;
    EXPECT_TRUE(Session->CloseQuery(result));
    EXPECT_EQ(result, 1);
    EXPECT_TRUE(Report->Modified());
    EXPECT_FALSE(Report->FCanRebuild);
}

TEST_F(PreparedEditing, ADamagedPageDoesNotOpenAndThePageEditedStays)
{
    // Page 3's stream ends inside its first object.
    TDQEndPage *bad = Report->EndPages()->Pages(2);
    QByteArray bytes = bad->PlainStreamBytes();
    bytes.chop(bytes.size() - 3);
    bad->SetStoredBytes(bytes, false);
    EXPECT_THROW(Session->GoToPreparedPage(QStringLiteral("3")), Exception);
    EXPECT_EQ(Session->PreparedPageNo(), 0);
    ASSERT_EQ(Report->Pages()->Count(), 1);
    EXPECT_EQ(Session->CurrentPage(), Report->EndPages()->Pages(0)->CachePage());
    EXPECT_TRUE(Session->StepPreparedPage(TDQDesignSession::dqpsNext));
    EXPECT_EQ(Session->PreparedPageNo(), 1);
}
