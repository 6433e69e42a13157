// The page's arrow keys: moving and sizing the selection by a pixel or a
// grid step as one undo step, walking to the nearest object in a
// direction, placing against it.
#include <gtest/gtest.h>

#include <Qt>

#include "report/designer/ObjectPalette.h"
#include "report/designer/PageEditor.h"
#include "report/designer/UndoHistory.h"
#include "report/engine/Bands.h"
#include "report/model/MemoView.h"
#include "report/model/ReportStream.h"
#include "tests/designer/DesignerFixture.h"

using namespace templateparts;

// Sends single key presses to a designer session and checks the bounds, selection, undo count and
// modified flag that follow. Open sets the grid and starts the session, Put adds a memo of known
// bounds, Select replaces the selection, and Press hands one key to the session; the tests call
// them in that order. Two of the table tests rebuild the whole bench for each row, so their undo
// counts start from zero, while the object editor test keeps one session and compares growth
// instead.
class DesignerKeys : public TDesignerTestBench
{
protected:
    // Takes a copy of the session's grid options, changes three of them and writes the copy back
    // before Start, so the other options keep their values. With Grid set an arrow steps 8 screen
    // pixels; without it the step is one pixel.
    void Open(bool Grid)
    {
        TDQDesignerGridOption grid = Session->Grid();
        grid.UnitType = dqutScreenPixels;
        grid.GridSizePT = 8;
        grid.GridAlign = Grid;
        Session->SetGrid(grid);
        Session->Start();
        Session->SelectTab(2);
    }
    // The memo is created with empty bounds and placed afterwards through SetspBounds, so L, T, W
    // and H are in the same units as the rectangles DesignerBounds returns and the tests compare
    // with.
    TDQMemoView *Put(const QString &Name, int L, int T, int W = 40, int H = 20)
    {
        auto *m = Add<TDQMemoView>(Page1, Name, 0, 0, 0, 0);
        m->SetspBounds(L, T, W, H);
        Session->SetObjectID(m);
        return m;
    }
    // Clears the old selection first, so the list given is the whole selection afterwards. It
    // writes to the selection directly and sends no input, which keeps the set-up apart from the
    // key under test.
    void Select(std::initializer_list<TDQView *> Views)
    {
        Session->UnSelectAll();
        for (TDQView *v : Views) {
            Session->Selection().Select(v);
        }
    }
    // Drops the response. A test that needs KeyHandled, OpenEditor or ScrollBy calls
    // WorkspaceInput itself.
    void Press(const TDQWorkspaceInput &Key) { Session->WorkspaceInput(Key); }
};

// Each row selects a memo together with a page header and an overlay band, presses one key and
// undoes it. Comparing the saved records of the whole page shows that the single step brings back
// every object the key touched, not the memo alone.
TEST_F(DesignerKeys, CtrlMovesShiftSizesByPixelOrGridStep)
{
    struct TCase
    {
        const char *Name;
        bool Grid;
        TDQWorkspaceInput Key;
        // The memo's bounds after the key, starting from 100, 100, 40, 20. Ctrl changes the corner
        // and Shift the size: Shift+Down on the grid turns the height 20 into 28, and Shift+Left
        // without it turns the width 40 into 39.
        QRect Expected;
    };
    // The flags after the key code are Ctrl, Shift and Alt in that order, so "false, true" means
    // Shift alone.
    const TCase cases[] = {
        {"Ctrl+Right, grid", true, DesignerKey(Qt::Key_Right, true), {108, 100, 40, 20}},
        {"Ctrl+Up, no grid", false, DesignerKey(Qt::Key_Up, true), {100, 99, 40, 20}},
        {"Shift+Down, grid", true, DesignerKey(Qt::Key_Down, false, true), {100, 100, 40, 28}},
        {"Shift+Left, no grid", false, DesignerKey(Qt::Key_Left, false, true), {100, 100, 39, 20}},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Name);
        // Done by hand so that each row gets a fresh session; otherwise the undo count of 1 below
        // would hold for the first row only. The framework's own SetUp before the loop and
        // TearDown after it keep the pairs balanced.
        TearDown();
        SetUp();
        Open(c.Grid);
        TDQMemoView *m = Put(QStringLiteral("M"), 100, 100);
        auto *header = AddBand<TDQBandPageHeader>(Page1, QStringLiteral("Header"), 0, 10);
        auto *overlay = AddBand<TDQBandOverlay>(Page1, QStringLiteral("Overlay"), 50, 10);
        Session->SetObjectID(header);
        Session->SetObjectID(overlay);
        const QRect headerWas = DesignerBounds(header), overlayWas = DesignerBounds(overlay);
        // Taken after the last set-up step, so that a difference later can come only from the key.
        const QByteArray before = DQSaveObjectRecords(Page1->PageObjects());
        Select({m, header, overlay});
        Press(c.Key);
        EXPECT_EQ(DesignerBounds(m), c.Expected);
        // For the Shift rows the bands are covered only by the comparison after the undo.
        if (c.Key.Ctrl) {
            EXPECT_EQ(DesignerBounds(header), headerWas) << "an ordinary band stays";
            EXPECT_NE(DesignerBounds(overlay), overlayWas) << "an overlay band moves";
        }
        EXPECT_TRUE(Session->GetModified());
        ASSERT_EQ(Session->History().UndoCount(), 1);
        Press(DesignerKey(Qt::Key_Z, true));
        EXPECT_EQ(DQSaveObjectRecords(Page1->PageObjects()), before);
    }
}

// Thin already has width 0, so Shift+Left would take it to -1. Wide could shrink from 50 to 49 but
// must stay as well: the key is refused for the whole selection, and a refused key leaves no undo
// step.
TEST_F(DesignerKeys, SizingBelowZeroChangesNothing)
{
    Open(false);
    TDQMemoView *thin = Put(QStringLiteral("Thin"), 100, 100, 0, 20);
    TDQMemoView *wide = Put(QStringLiteral("Wide"), 200, 100, 50, 20);
    Select({thin, wide});
    Press(DesignerKey(Qt::Key_Left, false, true));
    EXPECT_EQ(DesignerBounds(thin), QRect(100, 100, 0, 20));
    EXPECT_EQ(DesignerBounds(wide), QRect(200, 100, 50, 20));
    EXPECT_EQ(Session->History().UndoCount(), 0);
}

// An arrow without a modifier moves the selection and not the object. Right1 and Right2 have the
// same bounds, so the tie has to go to the one added first.
TEST_F(DesignerKeys, ArrowsWalkToTheNearestObjectNeverBackwards)
{
    Open(true);
    TDQMemoView *s = Put(QStringLiteral("S"), 100, 100);
    TDQMemoView *right1 = Put(QStringLiteral("Right1"), 200, 100);
    TDQMemoView *right2 = Put(QStringLiteral("Right2"), 200, 100);  // same distance, later in the list
    // Left is nearer to S than Right1 is: the gap is 100 - 50 = 50 pixels against 200 - 140 = 60.
    // A walk that went by distance alone would choose it on the Right key.
    TDQMemoView *left = Put(QStringLiteral("Left"), 10, 100);
    (void)right2;
    Select({s});
    Press(DesignerKey(Qt::Key_Right));
    EXPECT_TRUE(Session->Selection().Contains(right1));
    EXPECT_EQ(Session->Selection().Count(), 1);
    // From Left nothing lies further left: the selection stays.
    Select({left});
    Press(DesignerKey(Qt::Key_Left));
    EXPECT_TRUE(Session->Selection().Contains(left));
    EXPECT_EQ(Session->Selection().Count(), 1);
    // Nothing below the bottom one either (the ones above never count).
    TDQMemoView *below = Put(QStringLiteral("Below"), 100, 300);
    Select({below});
    Press(DesignerKey(Qt::Key_Down));
    EXPECT_TRUE(Session->Selection().Contains(below));
    EXPECT_EQ(Session->Selection().Count(), 1);
}

TEST_F(DesignerKeys, AltPlacesAgainstTheNeighbourAsOneStep)
{
    Open(false);
    TDQMemoView *s = Put(QStringLiteral("S"), 100, 100);
    TDQMemoView *n = Put(QStringLiteral("N"), 300, 100);
    TDQMemoView *touching = Put(QStringLiteral("T"), 100, 120);
    Select({s});
    Press(DesignerKey(Qt::Key_Right, false, false, true));
    // N begins at 300 and S is 40 wide, so S ends up touching it with its left edge at 300 - 40 =
    // 260.
    EXPECT_EQ(DesignerBounds(s).left(), 260);
    EXPECT_TRUE(Session->Selection().Contains(s));
    EXPECT_EQ(Session->History().UndoCount(), 1);
    EXPECT_TRUE(Session->GetModified());
    (void)n;
    // Alt+Down against an object whose top is the bottom: no gap, no move.
    Select({s});
    // Brings S back over T, which has its left edge at 100. The bottom of S is then 100 + 20 =
    // 120, exactly the top of T, so the distance to close is zero.
    s->SetspLeft_Designer(0, 100);
    Press(DesignerKey(Qt::Key_Down, false, false, true));
    EXPECT_EQ(DesignerBounds(s).top(), 100);
    (void)touching;
}

TEST_F(DesignerKeys, ShortcutsFormatOnlyWhatTheyMayAndStepOnce)
{
    // Each case: the key on one or two selected memos, whether the memos'
    // bytes change (one undo step) and what the first memo then shows.
    struct TCase
    {
        const char *Name;
        TDQWorkspaceInput Key;
        bool Two;
        bool Framed;  // the memos start with all four frame lines
        bool Changes;
        std::function<bool(TDQMemoView *)> Shows;
    };
    // True only when all four lines are visible, so its negation already holds with one line
    // hidden.
    auto frames = [](TDQMemoView *m) {
        return m->FLeftFrame->Visible() && m->FTopFrame->Visible() && m->FRightFrame->Visible() &&
               m->FBottomFrame->Visible();
    };
    // The rows below read this number as 1 for italic, 2 for bold, 4 for underline and 0 for
    // plain.
    auto style = [](TDQMemoView *m) { return DQGetFontStyle(m->Font()->Style()); };
    const TCase cases[] = {
        {"Ctrl+F frames both", DesignerKey(Qt::Key_F, true), true, false, true, frames},
        {"Ctrl+D on no frames", DesignerKey(Qt::Key_D, true), false, true, true, [&](TDQMemoView *m) { return !frames(m); }},
        {"Ctrl+B bold", DesignerKey(Qt::Key_B, true), false, false, true, [&](TDQMemoView *m) { return style(m) == 2; }},
        {"Ctrl+I italic", DesignerKey(Qt::Key_I, true), false, false, true, [&](TDQMemoView *m) { return style(m) == 1; }},
        {"Ctrl+U underline", DesignerKey(Qt::Key_U, true), false, false, true, [&](TDQMemoView *m) { return style(m) == 4; }},
        {"Ctrl+B needs one object", DesignerKey(Qt::Key_B, true), true, false, false, [&](TDQMemoView *m) { return style(m) == 0; }},
        {"Ctrl+Shift+F is no shortcut", DesignerKey(Qt::Key_F, true, true), false, false, false,
         [&](TDQMemoView *m) { return !frames(m); }},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Name);
        TearDown();
        SetUp();
        Open(false);
        TDQMemoView *a = Put(QStringLiteral("A"), 10, 10), *b = Put(QStringLiteral("B"), 100, 10);
        // The style keys toggle, so a known plain start is needed: a memo that was already bold
        // would lose the bold on Ctrl+B.
        a->Font()->SetStyle(DQSetFontStyle(0));
        b->Font()->SetStyle(DQSetFontStyle(0));
        for (TDQMemoView *m : {a, b})
            for (TDQFrameLine *l : {m->FLeftFrame.get(), m->FTopFrame.get(), m->FRightFrame.get(), m->FBottomFrame.get()})
                l->SetVisible(c.Framed);
        if (c.Two)
            Select({a, b});
        else
            Select({a});
        const QByteArray before = DQSaveObjectRecords(Page1->PageObjects());
        Press(c.Key);
        EXPECT_TRUE(c.Shows(a));
        if (c.Two) {
            EXPECT_EQ(c.Shows(a), c.Shows(b));
        }
        EXPECT_EQ(DQSaveObjectRecords(Page1->PageObjects()) != before, c.Changes);
        // A key that changes nothing must not leave an empty step behind.
        EXPECT_EQ(Session->History().UndoCount(), c.Changes ? 1 : 0);
        if (c.Changes) {
            Press(DesignerKey(Qt::Key_Z, true));
            EXPECT_EQ(DQSaveObjectRecords(Page1->PageObjects()), before);
        }
    }
    // A second Ctrl+B takes the bold off again.
    Open(false);
    // The bench still holds the last row's memos at top 10, so this one goes further down.
    TDQMemoView *m = Put(QStringLiteral("M"), 10, 200);
    m->Font()->SetStyle(DQSetFontStyle(2));
    Select({m});
    Press(DesignerKey(Qt::Key_B, true));
    EXPECT_EQ(DQGetFontStyle(m->Font()->Style()), 0);
}

TEST_F(DesignerKeys, EscPageKeysAndEditorKeys)
{
    Open(false);
    TDQMemoView *a = Put(QStringLiteral("A"), 10, 10), *b = Put(QStringLiteral("B"), 100, 10);
    // ChooseTool and SelectedTool are called on the report page's editor class, so the cast must
    // succeed; the assertion ends the test before a null pointer could be used.
    auto *editor = dynamic_cast<TDQReportPageEditor *>(Session->PageEditor());
    ASSERT_NE(editor, nullptr);
    // Esc leaves the chosen palette tool and the selection.
    editor->ChooseTool(dqtlMemo);
    Select({a, b});
    TDQWorkspaceResponse r = Session->WorkspaceInput(DesignerKey(Qt::Key_Escape));
    EXPECT_TRUE(r.KeyHandled);
    EXPECT_EQ(editor->SelectedTool(), dqtlNone);
    EXPECT_EQ(Session->Selection().Count(), 0);
    EXPECT_FALSE(Session->Selection().Contains(a) || Session->Selection().Contains(b));
    // Page Up and Page Down ask the workspace to scroll by 200 pixels.
    EXPECT_EQ(Session->WorkspaceInput(DesignerKey(Qt::Key_PageDown)).ScrollBy, 200);
    EXPECT_EQ(Session->WorkspaceInput(DesignerKey(Qt::Key_PageUp)).ScrollBy, -200);
    // F2 and Ctrl+Enter open an editor only for exactly one object.
    Select({a, b});
    EXPECT_FALSE(Session->WorkspaceInput(DesignerKey(Qt::Key_F2)).OpenEditor);
    EXPECT_FALSE(Session->WorkspaceInput(DesignerKey(Qt::Key_Return, true)).KeyHandled);
    Select({a});
    EXPECT_TRUE(Session->WorkspaceInput(DesignerKey(Qt::Key_Return, true)).KeyHandled);
    EXPECT_TRUE(Session->WorkspaceInput(DesignerKey(Qt::Key_F2)).OpenEditor);
}

TEST_F(DesignerKeys, ObjectEditorIsOneUndoStepAndCancelLeavesTheHistories)
{
    Open(false);
    TDQMemoView *a = Put("KeyEdA", 16, 16);
    Select({a});
    auto *editor = dynamic_cast<TDQReportPageEditor *>(Session->PageEditor());
    ASSERT_NE(editor, nullptr);
    struct EditorCase
    {
        const char *What;
        bool Ok;
        bool Change;
        // Growth, not a total: the rows share one session, and steps from earlier rows stay in its
        // history.
        int UndoGrowth;
        bool Modified;
    };
    const EditorCase cases[] = {
        {"Cancel", false, false, 0, false},
        {"OK without a change", true, false, 0, false},
        {"OK with a change", true, true, 1, true},
    };
    for (const EditorCase &c : cases) {
        SCOPED_TRACE(c.What);
        Session->SetModified(false);
        // Plays the object editor: it may change the object directly, then answers OK or Cancel.
        // The middle row shows that OK by itself neither adds a step nor marks the report
        // modified.
        Session->Dialogs.ObjectEditor = [&](TDQView *V) {
            EXPECT_EQ(V, a);
            if (c.Change)
                V->SetspBounds(24, 24, 40, 20);
            return c.Ok;
        };
        const int undo = Session->History().UndoCount();
        editor->ShowEditor();
        EXPECT_EQ(Session->History().UndoCount(), undo + c.UndoGrowth);
        EXPECT_EQ(Session->GetModified(), c.Modified);
    }
    // The step undoes the editor's change.
    ASSERT_TRUE(Session->History().Undo());
    // The last row moved the memo to 24, 24 and kept its size, so the undo shows in the corner
    // going back to 16, 16.
    EXPECT_EQ(DesignerBounds(a), QRect(16, 16, 40, 20));
}
