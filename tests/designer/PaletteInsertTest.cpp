// The object palette's buttons per page kind and its "Shape" group; the
// geometry of an inserted object; insertion through the workspace's mouse
// events: one undo step, single selection, last-used defaults, the tool
// returning to none, restrictions, the repeat flag and lines.
#include <gtest/gtest.h>

#include "report/designer/ObjectPalette.h"
#include "report/designer/PageEditor.h"
#include "report/designer/UndoHistory.h"
#include "report/model/LineShape.h"
#include "report/model/MemoView.h"
#include "report/model/PictureView.h"
#include "tests/designer/DesignerFixture.h"

namespace {

// Checks the palette's button tables, the insert geometry and the scroll layout by direct calls,
// and real insertion by feeding mouse events to a session. The fixture's Open sets the grid,
// selects the page's tab and fetches its editor, so it has to run before ChooseTool or Draw. Draw
// then plays one whole gesture, and Last picks up the object that the release added to the page.
// PaletteTags reduces buttons to their tags, so that one comparison covers both which buttons
// there are and their order.
QList<int> PaletteTags(const QList<TDQPaletteButton> &Buttons)
{
    QList<int> tags;
    for (const TDQPaletteButton &b : Buttons)
        tags << b.Tag;
    return tags;
}

} // namespace

TEST(ObjectPalette, ButtonsFollowThePageKind)
{
    DQRegisterDesigner();
    EXPECT_EQ(PaletteTags(DQPaletteButtons(dqdpkReport)),
              (QList<int>{dqtlNone, dqtlBand, dqtlMemo, dqtlCalcMemo, dqtlPicture, dqtlShapeGroup, dqtlSubReport}));
    EXPECT_EQ(PaletteTags(DQPaletteButtons(dqdpkData)), (QList<int>{dqtlNone, dqtlMemo, dqtlShapeGroup}));
    EXPECT_EQ(PaletteTags(DQPaletteButtons(dqdpkDialog)), (QList<int>{dqtlNone}));
    // Positions 5 and 2 are those of the report list above, the shape group and the memo. value()
    // returns a default button when the list is shorter, so a missing button fails the check
    // instead of reading out of range.
    EXPECT_EQ(DQPaletteButtons(dqdpkReport).value(5).Group, QStringLiteral("Shape"));
    EXPECT_EQ(DQPaletteButtons(dqdpkReport).value(2).Hint, 45133);
}

TEST(ObjectPalette, ShapeGroupOffersTheTenToolsInOrder)
{
    DQRegisterDesigner();
    const QList<TDQPaletteButton> group = DQPaletteGroup(QStringLiteral("Shape"));
    // Fatal on purpose: the loop below indexes the group directly up to 9.
    ASSERT_EQ(group.size(), 10);
    const int hints[] = {45953, 45954, 45954, 45954, 45954, 45955, 45956, 45957, 45958, 45959};
    for (int i = 0; i < 10; ++i) {
        SCOPED_TRACE(i);
        // Glyph names count from one, so index 0 is DQ_Shape1 and index 9 is DQ_Shape10.
        EXPECT_EQ(group[i].Glyph, QStringLiteral("DQ_Shape%1").arg(i + 1));
        EXPECT_EQ(group[i].Hint, hints[i]);
        // Starts as true so that the first tool passes only if the call really writes false. Index
        // 0 is the straight line, 1 to 4 are the diagonal ones, and from 5 on the tools are no
        // lines.
        bool diagonal = true;
        EXPECT_EQ(DQIsLineTool(group[i].Tag, &diagonal), i < 5);
        if (i < 5) {
            EXPECT_EQ(diagonal, i > 0);
        }
    }
    EXPECT_TRUE(DQPaletteGroup(QStringLiteral("NoSuchGroup")).isEmpty());
    EXPECT_FALSE(DQIsLineTool(dqtlMemo));
}

TEST(ObjectPalette, InsertBoundsTable)
{
    struct TCase
    {
        const char *Name;
        QPoint Down, Up;
        double Grid;
        QSize Empty;
        QRect Expected;
    };
    // In the right-to-left case the corners 200,140 and 100,100 are swapped into a rectangle at
    // 100,100 of 100 by 40. In the first flat drag, y 100 and 104 both truncate to 100, so the
    // height is zero and the empty size replaces both sides; 36 is itself truncated to 30 by the
    // grid of 10. In the last case x goes from 96 to 104, which is one step of 8 and therefore not
    // flat.
    const TCase cases[] = {
        {"a click places the default size at the truncated point", {13, 21}, {13, 21}, 8, {36, 36}, {8, 16, 96, 24}},
        {"a click without a grid is exact", {13, 21}, {13, 21}, 0, {36, 36}, {13, 21, 96, 24}},
        {"a drag truncates both corners", {103, 105}, {207, 147}, 10, {36, 36}, {100, 100, 100, 40}},
        {"a drag from right to left is normalised", {200, 140}, {100, 100}, 10, {36, 36}, {100, 100, 100, 40}},
        {"a flat drag takes the empty size", {100, 100}, {180, 104}, 10, {36, 36}, {100, 100, 30, 30}},
        {"a flat drag of a text object takes its default size", {100, 100}, {100, 180}, 8, {96, 24}, {96, 96, 96, 24}},
        {"a drag one step wide stays one step", {100, 100}, {105, 130}, 8, {36, 36}, {96, 96, 8, 32}},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Name);
        TDQInsertGeometry g;
        g.GridX = g.GridY = c.Grid;
        // A grid of 0 turns alignment off, which is why the second case keeps 13,21. Both click
        // cases give 96 by 24 although the empty size is 36 by 36: a click does not use the empty
        // size.
        g.GridAlign = c.Grid > 0;
        g.EmptySize = c.Empty;
        EXPECT_EQ(DQInsertBounds(c.Down, c.Up, g), c.Expected);
    }
}

class DesignerInsert : public TDesignerTestBench
{
protected:
    // Fatal gtest assertions need a function returning void, so the editor is handed to the test
    // in a field. A grid of 0 clears the alignment but still sets a step of 4.
    void Open(int Grid)
    {
        TDQDesignerGridOption grid = Session->Grid();
        grid.UnitType = dqutScreenPixels;
        grid.GridSizePT = Grid > 0 ? Grid : 4;
        grid.GridAlign = Grid > 0;
        Session->SetGrid(grid);
        Session->Start();
        Session->SelectTab(2);
        ASSERT_EQ(Session->CurrentPage(), Page1);
        Editor = dynamic_cast<TDQReportPageEditor *>(Session->PageEditor());
        ASSERT_NE(Editor, nullptr);
    }
    // The tool must be chosen beforehand. The extra move to the midpoint makes the gesture a drag
    // with an intermediate position, for example 160,130 between 200,100 and 120,160; with equal
    // points all five events fall on one spot, which is a click.
    void Draw(QPoint From, QPoint To)
    {
        Session->WorkspaceInput(DesignerMouse(TDQWorkspaceInput::Move, From.x(), From.y()));
        Session->WorkspaceInput(DesignerMouse(TDQWorkspaceInput::Press, From.x(), From.y()));
        Session->WorkspaceInput(DesignerMouse(TDQWorkspaceInput::Move, (From.x() + To.x()) / 2, (From.y() + To.y()) / 2));
        Session->WorkspaceInput(DesignerMouse(TDQWorkspaceInput::Move, To.x(), To.y()));
        Session->WorkspaceInput(DesignerMouse(TDQWorkspaceInput::Release, To.x(), To.y()));
    }
    // Relies on a new object being appended to the page's list. An empty page gives null, which
    // the casts in the tests pass on to their null checks.
    TDQView *Last() const { return Page1->PageObjects().isEmpty() ? nullptr : Page1->PageObjects().last(); }
    TDQReportPageEditor *Editor = nullptr;
};

TEST_F(DesignerInsert, DraggedMemoIsOneUndoStepAndTheSingleSelection)
{
    Open(8);
    // An object that is already there and selected, so that the test can tell a replaced selection
    // from an extended one and compare name and ID.
    auto *old = templateparts::Add<TDQMemoView>(Page1, QStringLiteral("Memo1"), 10, 10, 50, 20);
    Session->SetObjectID(old);
    Session->Selection().Select(old);
    Editor->ChooseTool(dqtlMemo);
    // Hovering before the press previews the default size at the truncated point: 101 and 99 both
    // become 96.
    Session->WorkspaceInput(DesignerMouse(TDQWorkspaceInput::Move, 101, 99));
    EXPECT_TRUE(Editor->Editor_Overlay()->Preview);
    EXPECT_EQ(Editor->Editor_Overlay()->PreviewRect, QRect(96, 96, 96, 24));
    // Taken after the hover, so the difference below counts the drawing alone.
    const int undo = Session->History().UndoCount();
    Draw({100, 100}, {200, 140});
    auto *memo = dynamic_cast<TDQMemoView *>(Last());
    ASSERT_NE(memo, nullptr);
    ASSERT_NE(memo, old);
    // The corner 200,140 truncates to 200,136, which leaves 104 by 40 from 96,96.
    EXPECT_EQ(DesignerBounds(memo), QRect(96, 96, 104, 40));
    EXPECT_FALSE(memo->GetName().isEmpty());
    EXPECT_NE(memo->GetName(), old->GetName());
    EXPECT_TRUE(Session->Selection().Contains(memo));
    EXPECT_FALSE(Session->Selection().Contains(old));
    EXPECT_EQ(Session->Selection().Count(), 1);
    EXPECT_EQ(Session->History().UndoCount(), undo + 1);
    EXPECT_EQ(Editor->SelectedTool(), dqtlNone);
    EXPECT_TRUE(Session->GetModified());
    EXPECT_NE(memo->ObjectID, old->ObjectID);
    ASSERT_TRUE(Session->History().Undo());
    EXPECT_EQ(Last(), old);
}

TEST_F(DesignerInsert, TextObjectsTakeTheLastUsedDefaults)
{
    Open(8);
    // A reference to defaults that outlive this test. They are put back right after the drawing
    // and before the first assertion, since a fatal one would return with the changed values still
    // in place.
    TDQFormatDefaults &last = TDQDesigner::FormatDefaults();
    const TDQFormatDefaults keep = last;
    last.TopFrameVisible = last.BottomFrameVisible = true;
    last.FontStyle = 2;  // bold
    last.HAlign = 1;
    last.FillColor = 0xFF;
    Editor->ChooseTool(dqtlMemo);
    Draw({40, 40}, {40, 40});
    auto *memo = dynamic_cast<TDQMemoView *>(Last());
    last = keep;
    ASSERT_NE(memo, nullptr);
    EXPECT_EQ(DesignerBounds(memo), QRect(40, 40, 96, 24));
    EXPECT_TRUE(memo->FTopFrame->Visible());
    EXPECT_TRUE(memo->FBottomFrame->Visible());
    EXPECT_FALSE(memo->FLeftFrame->Visible());
    EXPECT_TRUE(memo->Font()->Style().Contains(fsBold));
    EXPECT_EQ(int(memo->HAlign()), 1);
    EXPECT_EQ(memo->FillColor(), TColor(0xFF));
    // Comparing with the restored defaults is valid because the font name was not among the values
    // changed.
    EXPECT_EQ(memo->Font()->Name(), last.FontName);
}

TEST_F(DesignerInsert, RestrictionRepeatAndPictures)
{
    Open(8);
    TDQDesigner comp;
    // The session is not given this component; the restriction is expected to reach it all the
    // same. The refused drawing adds nothing, yet still uses up the tool.
    comp.SetDesignerRestrictions(TDQDesignerRestrictions{dqdrDontCreateObj});
    const qsizetype before = Page1->PageObjects().size();
    Editor->ChooseTool(dqtlPicture);
    Draw({40, 40}, {120, 120});
    EXPECT_EQ(Page1->PageObjects().size(), before);
    EXPECT_EQ(Editor->SelectedTool(), dqtlNone);

    comp.SetDesignerRestrictions(TDQDesignerRestrictions{dqdrDontMoveObj});
    Editor->ChooseTool(dqtlPicture);
    // The second drawing has no ChooseTool before it, so it succeeds only if the flag keeps the
    // picture tool selected.
    Editor->FObjRepeat = true;
    Draw({40, 40}, {120, 120});
    Draw({200, 40}, {280, 120});
    ASSERT_EQ(Page1->PageObjects().size(), before + 2);
    EXPECT_NE(dynamic_cast<TDQPictureView *>(Last()), nullptr);
    EXPECT_EQ(DesignerBounds(Last()), QRect(200, 40, 80, 80));
    EXPECT_EQ(Editor->SelectedTool(), dqtlPicture);
    EXPECT_EQ(comp.DesignerRestrictions(), TDQDesignerRestrictions{dqdrDontMoveObj});
}

TEST_F(DesignerInsert, LineDrawnRightToLeftKeepsItsDirection)
{
    Open(0);
    const QList<TDQPaletteButton> group = DQPaletteGroup(QStringLiteral("Shape"));
    ASSERT_GE(group.size(), 3);
    Editor->ChooseTool(group[2].Tag);  // a diagonal line
    Session->WorkspaceInput(DesignerMouse(TDQWorkspaceInput::Move, 200, 100));
    EXPECT_EQ(Editor->Mouse().Cursor(), dqwcPencil);
    const int undo = Session->History().UndoCount();
    Draw({200, 100}, {120, 160});
    auto *line = dynamic_cast<TDQLineView *>(Last());
    ASSERT_NE(line, nullptr);
    // A line is not normalised like other objects: it keeps its start at 200,100 and gets the
    // width 120 - 200 = -80, which preserves the direction.
    EXPECT_EQ(DesignerBounds(line), QRect(200, 100, -80, 60));
    EXPECT_EQ(Session->History().UndoCount(), undo + 1);
    // The line tool stays selected although this test does not set the repeat flag.
    EXPECT_EQ(Editor->SelectedTool(), group[2].Tag);
    // A press and release on one point draws nothing.
    const qsizetype count = Page1->PageObjects().size();
    Draw({50, 50}, {50, 50});
    EXPECT_EQ(Page1->PageObjects().size(), count);
}

TEST(PaletteLayout, ButtonsBetweenTheSpinButtons)
{
    // Buttons stand 28 apart. The third one starts at 103 and reaches 131, so it is hidden, shown
    // as -1, with the down button at 131 and visible at 132. Up is enabled once something is
    // scrolled off above, down while a button is left out below.
    struct
    {
        const char *Name;
        int Count, First, Top, DownTop;
        QList<int> Tops;
        bool Up, Down;
    } cases[] = {
        {"all fit", 3, 0, 47, 200, {47, 75, 103}, false, false},
        // A button must end above the down button, not on its top.
        {"the last one ends on the down button", 3, 0, 47, 131, {47, 75, -1}, false, true},
        {"the last one ends just above it", 3, 0, 47, 132, {47, 75, 103}, false, false},
        {"scrolled by one", 4, 1, 47, 132, {-1, 47, 75, 103}, true, false},
        {"scrolled, still more below", 5, 1, 47, 132, {-1, 47, 75, 103, -1}, true, true},
        {"no room at all", 2, 0, 47, 50, {-1, -1}, false, true},
        {"no buttons", 0, 0, 47, 200, {}, false, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Name);
        const TDQPaletteLayout l = DQPaletteLayout(c.Count, c.First, c.Top, c.DownTop);
        EXPECT_EQ(l.Tops, c.Tops);
        EXPECT_EQ(l.UpEnabled, c.Up);
        EXPECT_EQ(l.DownEnabled, c.Down);
    }
}
