// The undo and redo histories: round trips of every kind of step compared
// by the page's object bytes, the bound of 100 steps, steps of another
// page, objects that are never recorded, and a seeded run of random edits
// undone and redone whole.
#include <gtest/gtest.h>

#include <random>

#include "report/designer/DesignerComponent.h"
#include "report/designer/PageEditor.h"
#include "report/designer/UndoHistory.h"
#include "report/engine/Bands.h"
#include "report/model/MemoView.h"
#include "tests/designer/DesignerFixture.h"

using namespace templateparts;

// A test changes page 1 directly or through its editor, then walks the history with Undo and Redo
// and compares the page with what it was before. Steps are taken from the selection, except
// drawing order steps, and find their objects by id. So a test selects first, and an object added
// after SetUp needs an id of its own. Undoing an edit writes into the living object, but undoing a
// deletion makes a new one, after which the old pointer must not be used.
class DesignerUndo : public TDesignerTestBench
{
protected:
    void SetUp() override
    {
        // The base set-up comes first because it provides the session and the page used below.
        // Grid alignment goes off so that a left edge of 11 or 13 stays exactly that. Ids are
        // given last, when all three memos are on the page. Nothing here records a step, so tests
        // start with empty histories.
        TDesignerTestBench::SetUp();
        TDQDesignerGridOption grid = Session->Grid();
        grid.GridAlign = false;
        Session->SetGrid(grid);
        Session->Start();
        Session->SelectTab(2);
        A = Put(QStringLiteral("A"), 10, 10);
        B = Put(QStringLiteral("B"), 100, 10);
        C = Put(QStringLiteral("C"), 10, 100);
        Session->SetObjectsID();
    }
    // Adds a memo of 60 x 20 designer pixels with a text derived from its name. It gives no id:
    // SetUp numbers its three together, and a later caller must call SetObjectID itself before
    // recording a step.
    TDQMemoView *Put(const QString &Name, int L, int T)
    {
        auto *m = Add<TDQMemoView>(Page1, Name, 0, 0, 0, 0);
        m->SetspBounds(L, T, 60, 20);
        m->Memo()->SetText(Name + QStringLiteral(" text"));
        return m;
    }
    QByteArray Bytes() { return DQSaveObjectRecords(Page1->PageObjects()); }
    QStringList Order()
    {
        QStringList n;
        for (TDQView *v : Page1->PageObjects())
            n << v->GetName();
        return n;
    }
    // Replaces the selection instead of adding to it, so the next recorded step holds just these
    // objects.
    void Select(std::initializer_list<TDQView *> Views)
    {
        Session->UnSelectAll();
        for (TDQView *v : Views) {
            Session->Selection().Select(v);
        }
    }
    // The cast gives null when the current editor is of another kind. The callers use the result
    // unchecked, so a report page's tab must be the one shown.
    TDQReportPageEditor *Editor() { return dynamic_cast<TDQReportPageEditor *>(Session->PageEditor()); }
    bool Undo() { return Session->History().Undo(); }
    bool Redo() { return Session->History().Redo(); }

    TDQMemoView *A = nullptr, *B = nullptr, *C = nullptr;
};

TEST_F(DesignerUndo, EachKindOfStepUndoesAndRedoesToTheSameBytes)
{
    struct TCase
    {
        const char *Name;
        std::function<void()> Change;
    };
    // Edits, deletions and reorderings are recorded before the change, while the old state can
    // still be saved. An insertion is recorded after it, when the object exists, has its id and is
    // selected. The lambdas capture this, so they read A, B and C when called and get the objects
    // of the latest SetUp.
    const TCase cases[] = {
        {"edit", [this] {
             Select({A, C});
             Editor()->Editor_AddUndoAction(TDQUndoAction::Change);
             A->SetspLeft_Designer(0, 40);
             C->Memo()->SetText(QStringLiteral("changed"));
         }},
        {"insert", [this] {
             TDQMemoView *d = Put(QStringLiteral("D"), 200, 200);
             Session->SetObjectID(d);
             Select({d});
             Editor()->Editor_AddUndoAction(TDQUndoAction::Insert);
         }},
        {"delete from the middle", [this] {
             // The step must be taken while B is alive, since undo builds a new B from it. From
             // here on the member B points to a deleted object until the next SetUp.
             Select({B});
             Editor()->Editor_AddUndoAction(TDQUndoAction::Delete);
             B->SetParentPage(nullptr);
             delete B;
         }},
        {"drawing order", [this] {
             // Nothing is selected here, yet one step is expected: drawing order belongs to the
             // whole page, not to chosen objects. The move turns A, B, C into B, C, A.
             Editor()->Editor_AddUndoAction(TDQUndoAction::ZOrder);
             QList<TDQView *> &o = Page1->PageObjects();
             o.move(0, 2);
         }},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Name);
        // The framework has already run SetUp once for this test, so each round first tears that
        // down. The framework's own TearDown then matches the last SetUp.
        TearDown();
        SetUp();
        const QByteArray before = Bytes();
        const QStringList order = Order();
        c.Change();
        const QByteArray after = Bytes();
        const QStringList changedOrder = Order();
        ASSERT_EQ(Session->History().UndoCount(), 1);
        EXPECT_TRUE(Undo());
        EXPECT_EQ(Bytes(), before);
        EXPECT_EQ(Order(), order) << "objects are back at their places in the drawing order";
        EXPECT_EQ(Session->History().UndoCount(), 0);
        ASSERT_EQ(Session->History().RedoCount(), 1);
        EXPECT_TRUE(Redo());
        EXPECT_EQ(Bytes(), after);
        EXPECT_EQ(Order(), changedOrder) << "redo applies the change again";
        // The second undo shows that redo left a full step behind: the step it puts back must
        // restore the same bytes as the first one did.
        EXPECT_TRUE(Undo());
        EXPECT_EQ(Bytes(), before);
    }
}

TEST_F(DesignerUndo, IdsAreThirtyTwoBitAndSurviveDeletionAndEdits)
{
    // 70001 does not fit into 16 bits, where it would come back as 4465 (70001 - 65536). Both an
    // undone edit and an undone deletion must therefore carry the wider value.
    B->ObjectID = 70001;
    Select({B});
    Editor()->Editor_AddUndoAction(TDQUndoAction::Change);
    B->SetspLeft_Designer(0, 300);
    ASSERT_TRUE(Undo());
    // Reading through the old pointer is valid here: undoing an edit restores the same object and
    // does not replace it.
    EXPECT_EQ(B->ObjectID, 70001);
    Select({B});
    Editor()->Editor_AddUndoAction(TDQUndoAction::Delete);
    B->SetParentPage(nullptr);
    delete B;
    ASSERT_TRUE(Undo());
    // The undone deletion made a new object, so it is looked up by name; the pointer B is dead by
    // now. Its left edge is 100 because the edit to 300 was undone before the deletion was
    // recorded.
    TDQView *back = Page1->FindObject(QStringLiteral("B"));
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->ObjectID, 70001);
    EXPECT_EQ(back->DesignLeft(), 100);
    // Redo of the re-creation deletes it again, found by the same id.
    ASSERT_TRUE(Redo());
    EXPECT_EQ(Page1->FindObject(QStringLiteral("B")), nullptr);
}

TEST_F(DesignerUndo, HistoryKeepsTheNewestHundredSteps)
{
    Select({A});
    // Step i is recorded before the move and so holds the left edge 9 + i: step 1 holds 10, step 2
    // holds 11, step 101 holds 110. One step more than the bound pushes out step 1 alone.
    for (int i = 1; i <= 101; ++i) {
        Editor()->Editor_AddUndoAction(TDQUndoAction::Change);
        A->SetspLeft_Designer(0, 10 + i);
    }
    EXPECT_EQ(Session->History().UndoCount(), 100);
    int undone = 0;
    while (Undo())
        ++undone;
    EXPECT_EQ(undone, 100);
    // The first step (from 10) was dropped: the oldest kept one starts at 11.
    EXPECT_EQ(A->DesignLeft(), 11);
}

TEST_F(DesignerUndo, ACancelledEditLeavesBothHistoriesAsTheyWere)
{
    // Steps moving A from 10 to 10 + Steps, some undone again; then an
    // object editor on A is cancelled (or writes something), and the whole
    // history is walked back and forth.
    struct TCase
    {
        const char *Name;
        int Steps, Undone;
        bool Written;
    };
    // With 3 steps and 2 undone, A stands at 11 with one step to undo and two to redo. Opening the
    // editor records a step, which would empty the redo history and, when the history is full,
    // push out the oldest step. A cancelled edit must give both back.
    const TCase cases[] = {
        {"redo steps waiting", 3, 2, false},
        {"a full history: the oldest step comes back", DQUndoBufferSize, 0, false},
        {"a full history with a redo step", DQUndoBufferSize, 1, false},
        {"written: one more step, no redo", 3, 2, true},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Name);
        TearDown();
        SetUp();
        Select({A});
        for (int i = 1; i <= c.Steps; ++i) {
            Editor()->Editor_AddUndoAction(TDQUndoAction::Change);
            A->SetspLeft_Designer(0, 10 + i);
        }
        for (int i = 0; i < c.Undone; ++i)
            ASSERT_TRUE(Undo());
        // The editor's step records the selection.
        Select({A});
        const int undo = Session->History().UndoCount(), redo = Session->History().RedoCount();
        const int left = A->DesignLeft();
        // The callback returns true in both kinds of case, so the result of EditObject has to come
        // from whether the object was really changed, not from what the callback answers.
        EXPECT_EQ(Editor()->EditObject(A,
                                       [&](TDQView *v) {
                                           if (c.Written)
                                               v->SetspLeft_Designer(0, 500);
                                           return true;
                                       }),
                  c.Written);
        if (c.Written) {
            EXPECT_EQ(Session->History().UndoCount(), undo + 1);
            EXPECT_EQ(Session->History().RedoCount(), 0);
            // The added step must hold the state from before the write: undoing it takes A from
            // 500 back to 11, where it stood after the two undone steps.
            ASSERT_TRUE(Undo());
            EXPECT_EQ(A->DesignLeft(), left);
            continue;
        }
        EXPECT_EQ(Session->History().UndoCount(), undo);
        EXPECT_EQ(Session->History().RedoCount(), redo);
        EXPECT_EQ(A->DesignLeft(), left);
        // Equal counts alone would not show that the right steps came back. Walking down to 10
        // proves the oldest step is there, and walking up to 10 + Steps proves the redo steps are.
        while (Undo()) {
        }
        EXPECT_EQ(A->DesignLeft(), 10);
        while (Redo()) {
        }
        EXPECT_EQ(A->DesignLeft(), 10 + c.Steps);
    }
}

TEST_F(DesignerUndo, CheckpointsNestAndEndWithAClear)
{
    Select({A});
    // Recorded and undone at once, which leaves nothing to undo and one step to redo. That is the
    // state the outer checkpoint has to bring back.
    Editor()->Editor_AddUndoAction(TDQUndoAction::Change);
    A->SetspLeft_Designer(0, 20);
    ASSERT_TRUE(Undo());
    Select({A});
    TDQUndoHistory &h = Session->History();
    // The counts, undo/redo, run 0/1 at outer, 1/0 at inner and 3/0 after two more steps.
    // Restoring goes from the inside out: inner gives 1/0, then outer gives 0/1, including the
    // redo step that the first new step had emptied.
    const TDQUndoCheckpoint outer = h.Checkpoint();
    Editor()->Editor_AddUndoAction(TDQUndoAction::Change);
    const TDQUndoCheckpoint inner = h.Checkpoint();
    Editor()->Editor_AddUndoAction(TDQUndoAction::Change);
    Editor()->Editor_AddUndoAction(TDQUndoAction::Change);
    EXPECT_EQ(h.UndoCount(), 3);
    h.Restore(inner);
    EXPECT_EQ(h.UndoCount(), 1);
    EXPECT_EQ(h.RedoCount(), 0);
    h.Restore(outer);
    EXPECT_EQ(h.UndoCount(), 0);
    EXPECT_EQ(h.RedoCount(), 1);

    // Cleared meanwhile: the checkpoint is over and restoring changes nothing.
    const TDQUndoCheckpoint stale = h.Checkpoint();
    Editor()->Editor_AddUndoAction(TDQUndoAction::Change);
    h.Clear();
    Editor()->Editor_AddUndoAction(TDQUndoAction::Change);
    // The checkpoint was taken at 0/1. Had it been applied, the step recorded after the clear
    // would be gone and a redo step would be back; the counts of 1 and 0 show that neither
    // happened.
    h.Restore(stale);
    EXPECT_EQ(h.UndoCount(), 1);
    EXPECT_EQ(h.RedoCount(), 0);

    // More steps than the history holds, all gone back over: the old
    // steps are back whole, none of the edit's.
    h.Clear();
    Select({A});
    for (int i = 1; i <= DQUndoBufferSize; ++i) {
        Editor()->Editor_AddUndoAction(TDQUndoAction::Change);
        A->SetspLeft_Designer(0, 10 + i);
    }
    const TDQUndoCheckpoint full = h.Checkpoint();
    // A is not moved here, so these extra steps all hold it at its last position. There are 50
    // more than the history can hold, so the old steps are all pushed out and Restore has to bring
    // back the whole set. Reaching 10 at the end shows that the oldest is among them.
    for (int i = 0; i < DQUndoBufferSize + 50; ++i)
        Editor()->Editor_AddUndoAction(TDQUndoAction::Change);
    h.Restore(full);
    EXPECT_EQ(h.UndoCount(), DQUndoBufferSize);
    while (Undo()) {
    }
    EXPECT_EQ(A->DesignLeft(), 10);
}

TEST_F(DesignerUndo, NothingIsRecordedOrReplayedThatShouldNotBe)
{
    // No selection: nothing recorded.
    Session->UnSelectAll();
    Editor()->Editor_AddUndoAction(TDQUndoAction::Change);
    EXPECT_EQ(Session->History().UndoCount(), 0);
    // DontUndo objects are never recorded.
    A->SetFlag(DQFlagDontUndo, true);
    Select({A});
    Editor()->Editor_AddUndoAction(TDQUndoAction::Change);
    EXPECT_EQ(Session->History().UndoCount(), 0);
    // A step of another page stays while that page is not shown.
    Select({B});
    Editor()->Editor_AddUndoAction(TDQUndoAction::Change);
    B->SetspLeft_Designer(0, 300);
    Session->SelectTab(3);
    // A refused undo must neither lose the step nor pass it to the redo history. That is why both
    // counts are checked before the tab is switched back and the same step is undone.
    EXPECT_FALSE(Undo());
    EXPECT_EQ(Session->History().UndoCount(), 1);
    EXPECT_EQ(Session->History().RedoCount(), 0);
    Session->SelectTab(2);
    EXPECT_TRUE(Undo());
    EXPECT_EQ(B->DesignLeft(), 100);
    // A new step empties the redo history.
    Select({C});
    // The undo of B's move left one redo step, and recording C's step drops it. C itself is not
    // changed, but its step is still counted and is used below.
    Editor()->Editor_AddUndoAction(TDQUndoAction::Change);
    EXPECT_EQ(Session->History().RedoCount(), 0);
    // The designer component can switch the history off.
    {
        // The switch holds while this component lives. The count of 1 is C's step from before the
        // block: it is neither undone nor joined by another. Once the component is destroyed, undo
        // works again.
        TDQDesigner comp;
        comp.UseUndoRedo = false;
        EXPECT_FALSE(Undo());
        Editor()->Editor_AddUndoAction(TDQUndoAction::Change);
        EXPECT_EQ(Session->History().UndoCount(), 1);
    }
    EXPECT_TRUE(Undo());
}

TEST_F(DesignerUndo, RandomEditsUndoneAndRedoneWhole)
{
    std::mt19937 rng(20261213);
    const QByteArray original = Bytes();
    TDQMemoView *memos[] = {A, B, C};
    // 60 steps stay below the bound of 100, so the oldest is kept and undoing can reach the
    // original bytes. No object is deleted or inserted, so the three pointers stay valid and the
    // indexes 0 to 2 used for reordering always exist.
    for (int step = 0; step < 60; ++step) {
        TDQMemoView *m = memos[rng() % 3];
        Select({m});
        switch (rng() % 3) {
        case 0:
            Editor()->Editor_AddUndoAction(TDQUndoAction::Change);
            m->SetspLeft_Designer(int(rng() % 4), int(rng() % 300) + 1);
            break;
        case 1:
            Editor()->Editor_AddUndoAction(TDQUndoAction::Change);
            m->Memo()->SetText(QString::number(rng()));
            break;
        case 2:
            Editor()->Editor_AddUndoAction(TDQUndoAction::ZOrder);
            Page1->PageObjects().move(int(rng() % 3), int(rng() % 3));
            break;
        }
    }
    const QByteArray final = Bytes();
    while (Undo()) {
    }
    EXPECT_EQ(Bytes(), original);
    while (Redo()) {
    }
    EXPECT_EQ(Bytes(), final);
}

TEST_F(DesignerUndo, DrawingOrderCommandsUndoAndRedo)
{
    auto *band = AddBand<TDQBandMasterData>(Page1, QStringLiteral("Band"), 50, 10);
    Session->SetObjectID(band);
    Editor()->SendBandsToDown();
    // Taken after the band was sent down. Undoing everything must end at this order, so
    // SendBandsToDown itself may not leave a step.
    const QStringList start = Order();
    ASSERT_EQ(start, (QStringList{QStringLiteral("Band"), QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C")}));
    // The last object of the list is the front one. Both selected memos go behind C in the list
    // and keep their own order, A before B.
    Select({A, B});
    Editor()->BringToFront();
    EXPECT_EQ(Order(), (QStringList{QStringLiteral("Band"), QStringLiteral("C"), QStringLiteral("A"), QStringLiteral("B")}));
    Select({C, band});
    Editor()->SendToBack();
    // Bands stay under everything else.
    EXPECT_EQ(Order(), (QStringList{QStringLiteral("Band"), QStringLiteral("C"), QStringLiteral("A"), QStringLiteral("B")}));
    Select({B});
    Editor()->SendToBack();
    EXPECT_EQ(Order(), (QStringList{QStringLiteral("Band"), QStringLiteral("B"), QStringLiteral("C"), QStringLiteral("A")}));
    const QStringList last = Order();
    while (Undo()) {
    }
    EXPECT_EQ(Order(), start);
    while (Redo()) {
    }
    EXPECT_EQ(Order(), last);
}

// Objects are reached through the page's list or by name, not through A, B and C, because the
// deletions below may have freed those.
TEST_F(DesignerUndo, RandomCommandsUndoneAndRedoneWhole)
{
    // The editing commands themselves, on random selections: keyboard
    // moves and sizes, placing against a neighbour, formats, deletions,
    // insertions, drawing order and auto-arrange.
    Session->SetObjectID(AddBand<TDQBandMasterData>(Page1, QStringLiteral("Band"), 0, 40));
    Editor()->SendBandsToDown();
    std::mt19937 rng(1213);
    auto key = [](int Key, bool Ctrl, bool Shift, bool Alt) {
        TDQWorkspaceInput in;
        in.Kind = TDQWorkspaceInput::KeyDown;
        in.Key = Key;
        in.Ctrl = Ctrl;
        in.Shift = Shift;
        in.Alt = Alt;
        return in;
    };
    const int arrows[] = {Qt::Key_Left, Qt::Key_Right, Qt::Key_Up, Qt::Key_Down};
    const QByteArray original = Bytes();
    const QStringList originalOrder = Order();
    int inserted = 0;
    // 80 commands fit within the bound of 100 as long as one command records no more than one
    // step. A command that recorded two could push out the oldest steps, and the original bytes
    // would then be out of reach.
    for (int step = 0; step < 80; ++step) {
        Session->UnSelectAll();
        for (TDQView *v : Page1->PageObjects())
            if (rng() % 3 == 0) {
                Session->Selection().Select(v);
            }
        switch (rng() % 9) {
        case 0: Session->WorkspaceInput(key(arrows[rng() % 4], true, false, false)); break;
        case 1: Session->WorkspaceInput(key(arrows[rng() % 4], false, true, false)); break;
        case 2: Session->WorkspaceInput(key(arrows[rng() % 4], false, false, true)); break;
        case 3: {
            TDQFormatState s;
            s.Bold = rng() % 2;
            s.FillColor = TColor(rng() % 0xFFFFFF);
            const TDQFormatCommand commands[] = {TDQFormatCommand::Bold, TDQFormatCommand::AllFrames,
                                                 TDQFormatCommand::NoFrames, TDQFormatCommand::FillColor,
                                                 TDQFormatCommand::DoubleFrame};
            Editor()->Editor_DoClick(commands[rng() % 5], s);
            break;
        }
        case 4:
            // A page down to three objects is left alone until insertions fill it again, so the
            // later commands have something to work on.
            if (Page1->PageObjects().size() > 3)
                Editor()->DeleteObjects(true);
            break;
        case 5: {
            // InsertControl may return null, hence the test of its result. The name is set after
            // the insertion has recorded its step, and the final order is compared by names. So
            // redo must bring the object back as it stood when it was undone, not as it was first
            // inserted.
            Editor()->ChooseTool(0);
            const QPoint at(int(rng() % 400), int(rng() % 400));
            if (TDQView *v = Editor()->InsertControl(at, at + QPoint(30, 12)))
                v->SetName(QStringLiteral("New%1").arg(++inserted));
            break;
        }
        case 6: Editor()->BringToFront(); break;
        case 7: Editor()->SendToBack(); break;
        case 8:
            // The band may have been deleted (and re-created by an undo).
            if (TDQView *b = Page1->FindObject(QStringLiteral("Band"))) {
                // The random selection is replaced by the band alone, so that auto-arrange works
                // on a band in every such step.
                Session->UnSelectAll();
                Session->Selection().Select(b);
                Editor()->OnpadAutoArrangeClick();
            }
            break;
        }
    }
    // Commands on an empty or unsuitable selection may record nothing. This guards against a run
    // in which so little was recorded that the comparisons below would pass without testing much.
    ASSERT_GT(Session->History().UndoCount(), 20);
    const QByteArray final = Bytes();
    const QStringList finalOrder = Order();
    while (Undo()) {
    }
    EXPECT_EQ(Bytes(), original);
    EXPECT_EQ(Order(), originalOrder);
    while (Redo()) {
    }
    EXPECT_EQ(Bytes(), final);
    EXPECT_EQ(Order(), finalOrder);
}
