// Mouse editing of the workspace as plain events: selection by click,
// shift-click and rubber band; moves and resizes with and without the grid;
// band drags; restrictions; one undo step per drag; what is repainted.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <tuple>

#include "report/designer/PageEditor.h"
#include "report/designer/UndoHistory.h"
#include "report/designer/WorkspaceMouse.h"
#include "report/engine/Bands.h"
#include "report/model/LineShape.h"
#include "report/model/MemoView.h"
#include "report/model/OutlineSubReport.h"
#include "tests/designer/DesignerFixture.h"

using namespace templateparts;

namespace {

// Button 1 is the left and 2 the right one. DesignerMouse is still the shared helper at this
// point; the test class of the same name is declared further down.
TDQWorkspaceInput MousePress(int X, int Y, int Button = 1, bool Shift = false, bool Ctrl = false, bool Alt = false)
{
    return DesignerMouse(TDQWorkspaceInput::Press, X, Y, Button, Shift, Ctrl, Alt);
}

// For moves, releases and double clicks, which carry no button (-1) and neither shift nor ctrl.
// Alt can be passed because it matters during a drag, not just at the press.
TDQWorkspaceInput MouseAt(TDQWorkspaceInput::TKind Kind, int X, int Y, bool Alt = false)
{
    return DesignerMouse(Kind, X, Y, -1, false, false, Alt);
}

} // namespace

// Tests call Open first, then place objects, then send events through Send, which hands them to
// the session as the workspace would. Results are read from the objects' pixel bounds, the
// selection, the undo history and the response to a single event. Objects placed with Put have an
// id; bands and sub-reports are added otherwise and need SetObjectID before a drag can record
// them.
class DesignerMouse : public TDesignerTestBench
{
protected:
    // A new report and session for the next case of a table.
    void Fresh()
    {
        // Ends the set-up made by the framework or by the previous case and starts anew. Pointers
        // to objects of the earlier case are invalid afterwards.
        TearDown();
        SetUp();
    }
    // Page 1 shown at 100 % with a grid of Grid pixels (0: alignment off).
    void Open(int Grid)
    {
        TDQDesignerGridOption grid = Session->Grid();
        // The unit is fixed to screen pixels so that the grid numbers in the tests can be compared
        // directly with mouse positions.
        grid.UnitType = dqutScreenPixels;
        // With alignment off the spacing is still set to 4, so a grid size of zero never reaches
        // the session.
        grid.GridSizePT = Grid > 0 ? Grid : 4;
        grid.GridAlign = Grid > 0;
        Session->SetGrid(grid);
        Session->Start();
        Session->SelectTab(2);
        // Tab 2 has to show page 1, since Put and Selected work on Page1 while the events go to
        // the current page. The assertion needs a function returning void, so Open cannot be given
        // a result.
        ASSERT_EQ(Session->CurrentPage(), Page1);
        Session->SetObjectsID();
    }
    template <class T = TDQMemoView> T *Put(const QString &Name, int L, int T0, int W, int H)
    {
        // Created with empty bounds and then placed in designer pixels, so that L, T0, W and H are
        // in the same unit as the mouse positions. The id is needed for undo steps to find the
        // object. The selection is left as it was.
        T *v = Add<T>(Page1, Name, 0, 0, 0, 0);
        v->SetspBounds(L, T0, W, H);
        Session->SetObjectID(v);
        return v;
    }
    TDQWorkspaceResponse Send(const TDQWorkspaceInput &In) { return Session->WorkspaceInput(In); }
    // Press at From, moves through every point of Path, release at the last.
    void Drag(QPoint From, const QList<QPoint> &Path, bool Alt = false, bool Ctrl = false)
    {
        // Ctrl counts at the press alone, Alt at the press and at each move, and the release
        // carries neither. With an empty path the pointer does not move and the result is a plain
        // click at From.
        Send(MousePress(From.x(), From.y(), 1, false, Ctrl, Alt));
        for (const QPoint &p : Path)
            Send(MouseAt(TDQWorkspaceInput::Move, p.x(), p.y(), Alt));
        const QPoint end = Path.isEmpty() ? From : Path.last();
        Send(MouseAt(TDQWorkspaceInput::Release, end.x(), end.y()));
    }
    QStringList Selected() const
    {
        // Names come in the page's drawing order, not in the order of selection, so expected lists
        // must be written that way.
        QStringList names;
        for (TDQView *v : Page1->PageObjects())
            if (Session->Selection().Contains(v))
                names << v->GetName();
        return names;
    }
};

TEST_F(DesignerMouse, DragsMoveAndResizeBySnappedSteps)
{
    struct TCase
    {
        const char *Name;
        int Grid;
        QPoint From;
        QList<QPoint> Path;
        QRect Expected;
    };
    // The memo lies at (10, 20), 96 x 24.
    const TCase cases[] = {
        {"9 px under a 10 px grid moves nothing", 10, {50, 30}, {{59, 30}}, {10, 20, 96, 24}},
        {"25 px moves 20, 5 more complete the third step", 10, {50, 30}, {{59, 30}, {75, 30}, {80, 30}},
         {40, 20, 96, 24}},
        {"diagonal under a grid, each axis truncated", 10, {50, 30}, {{73, 48}}, {30, 30, 96, 24}},
        {"without a grid every pixel counts", 0, {50, 30}, {{57, 33}}, {17, 23, 96, 24}},
        {"bottom-right handle", 0, {106, 44}, {{116, 50}}, {10, 20, 106, 30}},
        {"right edge handle", 10, {106, 32}, {{129, 32}}, {10, 20, 116, 24}},
        {"top edge handle", 0, {58, 20}, {{58, 12}}, {10, 12, 96, 32}},
        {"top-left handle past the bottom-right corner flips and continues", 0, {10, 20},
         {{126, 54}, {136, 64}}, {106, 44, 30, 20}},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Name);
        Fresh();
        Open(c.Grid);
        TDQMemoView *memo = Put(QStringLiteral("Memo1"), 10, 20, 96, 24);
        Put(QStringLiteral("Other"), 300, 300, 40, 20);
        // Select first (handles only show on a selected object).
        Send(MousePress(50, 30));
        Send(MouseAt(TDQWorkspaceInput::Release, 50, 30));
        ASSERT_EQ(Selected(), QStringList{QStringLiteral("Memo1")});
        Drag(c.From, c.Path);
        EXPECT_EQ(DesignerBounds(memo), c.Expected);
        // False for the first case alone, where 9 px stay below one grid step. Such a drag must
        // leave neither an undo step nor a modified report.
        const bool changed = c.Expected != QRect(10, 20, 96, 24);
        EXPECT_EQ(Session->History().UndoCount(), changed ? 1 : 0) << "one undo step per drag";
        EXPECT_EQ(Session->GetModified(), changed);
    }
}

TEST_F(DesignerMouse, ClickShiftClickAndRubberBandSelect)
{
    Open(10);
    Put(QStringLiteral("A"), 10, 10, 50, 20);
    Put(QStringLiteral("B"), 100, 10, 50, 20);
    Put(QStringLiteral("C"), 100, 100, 50, 20);
    auto *band = AddBand<TDQBandMasterData>(Page1, QStringLiteral("Band"), 60, 10);
    band->SetspBounds(0, 200, 600, 40);
    Session->SetObjectID(band);

    auto click = [this](int X, int Y, bool Shift = false) {
        Send(MousePress(X, Y, 1, Shift));
        Send(MouseAt(TDQWorkspaceInput::Release, X, Y));
    };
    click(20, 20);
    EXPECT_EQ(Selected(), QStringList{QStringLiteral("A")});
    EXPECT_EQ(Session->Selection().First(), Page1->FindObject(QStringLiteral("A")));
    // Shift adds B and keeps A. The next shift-click, on A, takes A out again and leaves B.
    click(110, 20, true);
    EXPECT_EQ(Selected(), (QStringList{QStringLiteral("A"), QStringLiteral("B")}));
    EXPECT_EQ(Session->Selection().Count(), 2);
    click(20, 20, true);
    EXPECT_EQ(Selected(), QStringList{QStringLiteral("B")});
    // A click on empty space clears the selection.
    click(500, 150);
    EXPECT_TRUE(Selected().isEmpty());
    EXPECT_EQ(Session->Selection().Count(), 0);

    // A rubber band over empty space selects what it touches (edges
    // included), never bands.
    Drag({90, 5}, {{95, 50}, {150, 230}});
    EXPECT_EQ(Selected(), (QStringList{QStringLiteral("B"), QStringLiteral("C")}));
    EXPECT_EQ(Session->Selection().Count(), 2);
    EXPECT_EQ(Session->History().UndoCount(), 0);

    // Ctrl+drag over an object draws a band instead of moving it.
    Drag({20, 20}, {{40, 25}, {65, 35}}, false, true);
    EXPECT_EQ(Selected(), QStringList{QStringLiteral("A")});
    EXPECT_EQ(DesignerBounds(Page1->FindObject(QStringLiteral("A"))), QRect(10, 10, 50, 20));
}

TEST_F(DesignerMouse, PressesLeaveTheSelectionTheirButtonAsks)
{
    struct TCase
    {
        const char *Name;
        QStringList Before;
        QPoint At;
        int Button;
        bool Shift;
        QStringList After;
    };
    const QString a = QStringLiteral("A"), b = QStringLiteral("B");
    // A covers x from 10 to 60 and B from 110 to 160, so (20, 20) hits A, (120, 20) hits B and
    // (300, 200) hits nothing. A right press keeps a selection that already includes the object
    // under it, so that the menu can act on all of them.
    const TCase cases[] = {
        {"left click on another object selects only it", {a}, {120, 20}, 1, false, {b}},
        {"right click on the selected object keeps it", {a}, {20, 20}, 2, false, {a}},
        {"right click on one of several selected keeps them all", {a, b}, {20, 20}, 2, false, {a, b}},
        {"right click on an unselected object selects only it", {a}, {120, 20}, 2, false, {b}},
        {"right click on empty space clears the selection", {a, b}, {300, 200}, 2, false, {}},
        {"shift and the right button toggle the object", {a, b}, {20, 20}, 2, true, {b}},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Name);
        Fresh();
        Open(0);
        Put(a, 10, 10, 50, 20);
        Put(b, 110, 10, 50, 20);
        // The starting selection is made by name, without the mouse, so that the press under test
        // is the first event the workspace gets.
        Session->SelectByNames(c.Before);
        ASSERT_EQ(Selected(), c.Before);
        // The pop-up request belongs to the answer to the press, not to the release. It is
        // expected for each right press, including those on empty space and with shift.
        const TDQWorkspaceResponse r = Send(MousePress(c.At.x(), c.At.y(), c.Button, c.Shift));
        Send(MouseAt(TDQWorkspaceInput::Release, c.At.x(), c.At.y()));
        EXPECT_EQ(Selected(), c.After);
        EXPECT_EQ(Session->Selection().Count(), c.After.size());
        EXPECT_EQ(r.Popup, c.Button == 2);
    }
}

TEST_F(DesignerMouse, BandDragsCarryTheirObjectsUnlessAlt)
{
    for (bool alt : {false, true}) {
        SCOPED_TRACE(alt ? "Alt" : "plain");
        Fresh();
        Open(0);
        auto *band = AddBand<TDQBandMasterData>(Page1, QStringLiteral("Band"), 0, 10);
        band->SetspBounds(0, 100, 600, 60);
        Session->SetObjectID(band);
        // The band covers 100 to 160. Inside lies within it from 110 to 130 and is carried along.
        // Across runs from 150 to 170, past the lower edge, and must stay where it is.
        TDQMemoView *inside = Put(QStringLiteral("Inside"), 20, 110, 50, 20);
        TDQMemoView *across = Put(QStringLiteral("Across"), 20, 150, 50, 20);  // reaches below the band
        // The band is hit in its free part, right of the objects.
        Send(MousePress(400, 105, 1, false, false, alt));
        Send(MouseAt(TDQWorkspaceInput::Release, 400, 105));
        // Saved after the selecting click, so that the undo of the drag is compared with the state
        // directly before it.
        const QByteArray before = DQSaveObjectRecords(Page1->PageObjects());
        Drag({400, 105}, {{430, 125}}, alt);
        // An ordinary band moves only up and down.
        EXPECT_EQ(DesignerBounds(band), QRect(0, 120, 600, 60));
        // The pointer moves by (30, 20). The band takes only the 20 down, but the object it
        // carries follows both ways, from (20, 110) to (50, 130). With Alt it stays.
        EXPECT_EQ(DesignerBounds(inside), alt ? QRect(20, 110, 50, 20) : QRect(50, 130, 50, 20));
        EXPECT_EQ(DesignerBounds(across), QRect(20, 150, 50, 20));
        // The one undo step holds what the drag carried.
        ASSERT_EQ(Session->History().UndoCount(), 1);
        // Two ids are the band and Inside; with Alt it is the band alone. If a carried object were
        // not in the step, undo would move the band back without it.
        EXPECT_EQ(Session->History().UndoStep(0).ObjectIDs.size(), alt ? 1 : 2);
        Session->History().Undo();
        EXPECT_EQ(DQSaveObjectRecords(Page1->PageObjects()), before);
    }
}

TEST_F(DesignerMouse, BandShrinksNoHigherThanItsObjects)
{
    Open(0);
    auto *band = AddBand<TDQBandMasterData>(Page1, QStringLiteral("Band"), 0, 10);
    band->SetspBounds(0, 100, 600, 60);
    Session->SetObjectID(band);
    Put(QStringLiteral("Inside"), 20, 110, 50, 30);  // bottom 140
    Send(MousePress(400, 105));
    Send(MouseAt(TDQWorkspaceInput::Release, 400, 105));
    // The bottom edge handle sits at (300, 160).
    Drag({300, 160}, {{300, 120}});
    // The pointer at 120 asks for a height of 20, but Inside ends at 140, so the band stops there
    // with a height of 40.
    EXPECT_EQ(DesignerBounds(band), QRect(0, 100, 600, 40));
}

TEST_F(DesignerMouse, RestrictionsRefuseSilently)
{
    struct TCase
    {
        TDQRestriction Restriction;
        QPoint From, To;
        QRect Expected;
    };
    // The second and the last case share one restriction: pulling the corner handle at (106, 44)
    // does nothing, while dragging the body moves the memo by (30, 20) to (40, 40). A refused
    // resize must not turn into a move either.
    const TCase cases[] = {
        {dqrtDontMove, {50, 30}, {80, 50}, {10, 20, 96, 24}},
        {dqrtDontSize, {106, 44}, {126, 54}, {10, 20, 96, 24}},
        {dqrtDontModify, {50, 30}, {80, 50}, {10, 20, 96, 24}},
        {dqrtDontSize, {50, 30}, {80, 50}, {40, 40, 96, 24}},  // moving is still allowed
    };
    for (const TCase &c : cases) {
        Fresh();
        Open(0);
        TDQMemoView *memo = Put(QStringLiteral("Memo1"), 10, 20, 96, 24);
        TDQRestrictions r;
        r.Include(c.Restriction);
        memo->SetRestrictions(r);
        Send(MousePress(50, 30));
        Send(MouseAt(TDQWorkspaceInput::Release, 50, 30));
        Drag(c.From, {c.To});
        EXPECT_EQ(DesignerBounds(memo), c.Expected) << int(c.Restriction);
    }
}

TEST_F(DesignerMouse, CursorsPopupEditorAndRepaintedRectangles)
{
    Open(0);
    TDQMemoView *memo = Put(QStringLiteral("Memo1"), 10, 20, 96, 24);
    auto *line = Put<TDQLineView>(QStringLiteral("Line1"), 200, 200, 100, 0);
    Send(MousePress(50, 30));
    Send(MouseAt(TDQWorkspaceInput::Release, 50, 30));
    // The memo's corners are (10, 20) and (106, 44). The point (11, 21) is one pixel off the
    // top-left corner and still counts as its handle. Opposite corners share a cursor, so one of
    // each pair is enough. These moves come with no button held and must not drag anything.
    EXPECT_EQ(Send(MouseAt(TDQWorkspaceInput::Move, 11, 21)).Cursor, dqwcSizeNWSE);
    EXPECT_EQ(Send(MouseAt(TDQWorkspaceInput::Move, 106, 20)).Cursor, dqwcSizeNESW);
    EXPECT_EQ(Send(MouseAt(TDQWorkspaceInput::Move, 58, 44)).Cursor, dqwcSizeNS);
    EXPECT_EQ(Send(MouseAt(TDQWorkspaceInput::Move, 10, 32)).Cursor, dqwcSizeWE);
    EXPECT_EQ(Send(MouseAt(TDQWorkspaceInput::Move, 50, 30)).Cursor, dqwcDefault);

    // A horizontal line: the ends size sideways, the middle handles nothing.
    Send(MousePress(250, 200));
    Send(MouseAt(TDQWorkspaceInput::Release, 250, 200));
    EXPECT_EQ(Selected(), QStringList{QStringLiteral("Line1")});
    EXPECT_EQ(Send(MouseAt(TDQWorkspaceInput::Move, 200, 200)).Cursor, dqwcSizeWE);
    EXPECT_EQ(Send(MouseAt(TDQWorkspaceInput::Move, 250, 200)).Cursor, dqwcDefault);
    (void)line;

    // A move repaints the object's old and new places, not the page.
    Send(MousePress(50, 30));
    Send(MouseAt(TDQWorkspaceInput::Release, 50, 30));
    // The first click selected the memo; this press starts the drag whose single move is examined.
    // The release further down has to end it before the next press is sent.
    Send(MousePress(50, 30));
    const TDQWorkspaceResponse r = Send(MouseAt(TDQWorkspaceInput::Move, 60, 30));
    EXPECT_FALSE(r.RedrawAll);
    ASSERT_FALSE(r.Dirty.isEmpty());
    QRect all;
    for (const QRect &d : r.Dirty)
        all |= d;
    // The old place spans 10 to 106 and the new one 20 to 116, together 106 x 24. The limit of
    // 20000 square pixels in the next check leaves room for handles and margins but not for a
    // whole page.
    EXPECT_TRUE(all.contains(QRect(10, 20, 106, 24)));
    EXPECT_LT(all.width() * all.height(), 200 * 100);
    Send(MouseAt(TDQWorkspaceInput::Release, 60, 30));

    // Right button: the pop-up menu at the point; double click: the editor.
    const TDQWorkspaceResponse popup = Send(MousePress(70, 30, 2));
    EXPECT_TRUE(popup.Popup);
    EXPECT_EQ(popup.PopupAt, QPoint(70, 30));
    Send(MouseAt(TDQWorkspaceInput::Release, 70, 30));
    TDQWorkspaceInput dbl = MouseAt(TDQWorkspaceInput::DoubleClick, 70, 30);
    EXPECT_TRUE(Send(dbl).OpenEditor);
    EXPECT_EQ(DesignerBounds(memo).topLeft(), QPoint(20, 20));
}

TEST_F(DesignerMouse, GuidesOnlyWithTheGridAndForEqualEdges)
{
    for (int grid : {0, 10}) {
        Fresh();
        Open(grid);
        Put(QStringLiteral("A"), 10, 20, 100, 20);
        Put(QStringLiteral("B"), 300, 100, 100, 20);
        Send(MousePress(20, 30));
        Send(MouseAt(TDQWorkspaceInput::Release, 20, 30));
        Send(MousePress(20, 30));
        // Moved by 80 down: A's top reaches B's top (100).
        Send(MouseAt(TDQWorkspaceInput::Move, 20, 110));
        // Read while the button is still down, because the release empties the list. The expected
        // line runs at the common top, 100, from A's right edge at 110 to B's left edge at 300.
        const QList<QLine> guides = Session->WorkspaceOverlay()->Guides;
        if (grid == 0)
            EXPECT_TRUE(guides.isEmpty());
        else
            EXPECT_TRUE(guides.contains(QLine(110, 100, 300, 100)));
        Send(MouseAt(TDQWorkspaceInput::Release, 20, 110));
        EXPECT_TRUE(Session->WorkspaceOverlay()->Guides.isEmpty());
    }
}

// A guide for every other object with an edge where the moved one's edges
// will be, each shown once however many edges or objects give it.
TEST_F(DesignerMouse, GuidesForEveryMatchingEdgeEachShownOnce)
{
    struct GuideCase
    {
        const char *What;
        QList<QRect> Others;  // besides A at (10, 20), 100 x 20, pressed at (20, 30)
        QPoint To;            // where the pointer moves
        QList<QLine> Guides;  // sorted by their points
    };
    // In the second case the pointer goes 240 to the right, so A's left edge lands on 250, the
    // right edge of the first object (200 + 50). In the third, the object of no height has top and
    // bottom both at 100, the same as its neighbour's top, and still one line is expected there.
    // In the last, A's 100 and 120 miss 105 and 125.
    const GuideCase cases[] = {
        {"tops and bottoms meet", {QRect(300, 100, 100, 20)}, QPoint(20, 110),
         {QLine(110, 100, 300, 100), QLine(110, 120, 300, 120)}},
        {"left meets a right edge", {QRect(200, 300, 50, 20), QRect(300, 100, 100, 20)}, QPoint(260, 30),
         {QLine(250, 20, 250, 300)}},
        {"two objects at one place, one of no height", {QRect(300, 100, 100, 20), QRect(300, 100, 100, 0)},
         QPoint(20, 110), {QLine(110, 100, 300, 100), QLine(110, 120, 300, 120)}},
        {"no edge meets", {QRect(305, 105, 100, 20)}, QPoint(20, 110), {}},
    };
    for (const GuideCase &c : cases) {
        SCOPED_TRACE(c.What);
        Fresh();
        Open(10);
        Put(QStringLiteral("A"), 10, 20, 100, 20);
        int n = 0;
        for (const QRect &r : c.Others)
            Put(QStringLiteral("O%1").arg(++n), r.x(), r.y(), r.width(), r.height());
        Send(MousePress(20, 30));
        Send(MouseAt(TDQWorkspaceInput::Release, 20, 30));
        Send(MousePress(20, 30));
        Send(MouseAt(TDQWorkspaceInput::Move, c.To.x(), c.To.y()));
        QList<QLine> guides = Session->WorkspaceOverlay()->Guides;
        // The order in which guides are found is not part of what is tested. Sorting by the four
        // coordinates brings them into the order of the table, so that whole lists can be compared
        // and a doubled guide shows up.
        const auto byPoints = [](const QLine &a, const QLine &b) {
            return std::tuple(a.x1(), a.y1(), a.x2(), a.y2()) < std::tuple(b.x1(), b.y1(), b.x2(), b.y2());
        };
        std::sort(guides.begin(), guides.end(), byPoints);
        EXPECT_EQ(guides, c.Guides);
        Send(MouseAt(TDQWorkspaceInput::Release, c.To.x(), c.To.y()));
    }
}

TEST_F(DesignerMouse, SplitMovesTheCommonEdgeAndRefusesZeroWidths)
{
    // From 111 to 130 is 19 px: the left memo grows from 100 to 119 and the right one shrinks from
    // 50 to 31. From 111 to 200 is 89 px, more than the right memo's width, so the split is
    // refused and both keep their bounds.
    for (int to : {130, 200}) {
        Fresh();
        Open(0);
        TDQMemoView *left = Put(QStringLiteral("L"), 10, 20, 100, 20);
        TDQMemoView *right = Put(QStringLiteral("R"), 110, 20, 50, 20);
        // A shared edge of no whole pixel, as a template made elsewhere has.
        left->FmmWidth += 7;
        right->FmmLeft = left->FmmLeft + left->FmmWidth;
        // Taken after the right memo was shifted to the new common edge with its width unchanged,
        // so this is the edge that the split has to leave in place.
        const int32_t farEdge = right->FmmLeft + right->FmmWidth;
        Send(MousePress(50, 30));
        Send(MouseAt(TDQWorkspaceInput::Release, 50, 30));
        // Both neighbours must be selected for the split cursor to appear at their common edge.
        // The drag then presses there without shift and still works on the two.
        Send(MousePress(130, 30, 1, true));
        Send(MouseAt(TDQWorkspaceInput::Release, 130, 30));
        ASSERT_EQ(Session->Selection().Count(), 2);
        EXPECT_EQ(Send(MouseAt(TDQWorkspaceInput::Move, 111, 30)).Cursor, dqwcHSplit);
        Drag({111, 30}, {{to, 30}});
        if (to == 130) {
            EXPECT_EQ(DesignerBounds(left), QRect(10, 20, 119, 20));
            EXPECT_EQ(DesignerBounds(right), QRect(129, 20, 31, 20));
            EXPECT_EQ(Session->History().UndoCount(), 1);
            // The edge stays shared and the right object's far edge stays.
            EXPECT_EQ(left->FmmLeft + left->FmmWidth, right->FmmLeft);
            // Compared in the stored units, not in pixels: rounding each object to whole pixels
            // could open a small gap or overlap that the pixel bounds above would not show.
            EXPECT_EQ(right->FmmLeft + right->FmmWidth, farEdge);
        } else {
            EXPECT_EQ(DesignerBounds(left), QRect(10, 20, 100, 20));
            EXPECT_EQ(DesignerBounds(right), QRect(110, 20, 50, 20));
        }
    }
}

TEST_F(DesignerMouse, DoubleClickOnASubReportShowsItsPageUnlessLocked)
{
    for (bool locked : {true, false}) {
        Fresh();
        Open(0);
        // The sub-report is tied to page index 2, the one expected as Page2 below. It is created
        // with empty bounds, placed in pixels and given its id by hand, as Put does for other
        // objects.
        auto *sub = AddSubReport(Page1, 2, dqstFixed, 0, 0, 0, 0);
        sub->SetspBounds(50, 50, 100, 40);
        Session->SetObjectID(sub);
        if (locked) {
            TDQRestrictions r;
            r.Include(dqrtDontModify);
            sub->SetRestrictions(r);
        }
        Send(MousePress(80, 60));
        Send(MouseAt(TDQWorkspaceInput::Release, 80, 60));
        ASSERT_EQ(Session->Selection().Count(), 1);
        // The answer asks for the editor in both cases. What the lock changes is the page shown:
        // Page1 stays when modifying is forbidden, otherwise the session switches to Page2.
        EXPECT_TRUE(Send(MouseAt(TDQWorkspaceInput::DoubleClick, 80, 60)).OpenEditor);
        EXPECT_EQ(Session->CurrentPage(), locked ? static_cast<TDQCustomPage *>(Page1) : static_cast<TDQCustomPage *>(Page2));
    }
}
