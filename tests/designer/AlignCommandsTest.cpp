// The alignment and size commands: a table over the twelve alignment
// commands on one three-object fixture, their guards (too few objects, no
// reference, bands), the size commands with bands, and one undo step each.
#include <gtest/gtest.h>

#include <array>
#include <cstdlib>

#include "report/designer/AlignCommands.h"
#include "report/designer/PageEditor.h"
#include "report/designer/UndoHistory.h"
#include "report/engine/Bands.h"
#include "report/model/MemoView.h"
#include "report/model/ObjectFactory.h"
#include "tests/designer/DesignerFixture.h"

namespace {

// A rectangle in thousandths of a millimetre.
struct TAlignMm
{
    // Left, top, width and height, in the order the braced lists in the tests give them.
    int32_t L, T, W, H;
};

} // namespace

// Fixture that opens the page editor, puts memos and bands on Page1 at exact positions and selects
// them with a chosen reference object. Editor is null until Open has run, so each test calls Open
// first.
class DesignerAlign : public TDesignerTestBench
{
protected:
    // Sets an 8 pixel grid before the session starts. GridAlign decides whether snapping is on:
    // the tests that compare exact millimetre results turn it off.
    void Open(bool GridAlign)
    {
        TDQDesignerGridOption grid = Session->Grid();
        grid.UnitType = dqutScreenPixels;
        grid.GridSizePT = 8;
        grid.GridAlign = GridAlign;
        Session->SetGrid(grid);
        Session->Start();
        Session->SelectTab(2);
        Editor = dynamic_cast<TDQReportPageEditor *>(Session->PageEditor());
        ASSERT_NE(Editor, nullptr);
    }
    TDQView *AlignMemo(const QString &Name, TAlignMm R)
    {
        auto *m = templateparts::Add<TDQMemoView>(Page1, Name, 0, 0, 0, 0);
        Place(m, R);
        return m;
    }
    // The factory returns a base pointer in a unique_ptr; release ends that ownership, so the band
    // outlives this helper. The parent page and report are set by hand here, which
    // templateparts::Add is left to do for memos.
    TDQView *AlignBand(int Kind, TAlignMm R)
    {
        std::unique_ptr<TDQCustomView> made = DQCreateBand(Kind);
        auto *band = dynamic_cast<TDQView *>(made.release());
        band->SetParentPage(Page1);
        band->SetParentReport(Report.get());
        band->CreateName(Report.get());
        Place(band, R);
        return band;
    }
    // Writes the thousandths straight into the view, with no detour through pixels, so expected
    // values can be worked out by plain arithmetic.
    void Place(TDQView *V, TAlignMm R)
    {
        V->FmmLeft = R.L;
        V->FmmTop = R.T;
        V->FmmWidth = R.W;
        V->FmmHeight = R.H;
        Session->SetObjectID(V);
    }
    // First becomes the reference the commands align to. It is set after the others are selected
    // and may be null when Views is empty.
    void Select(const QList<TDQView *> &Views, TDQView *First)
    {
        Session->UnSelectAll();
        for (TDQView *v : Views)
            Session->Selection().Select(v);
        Session->Selection().SetFirst(First);
    }
    TDQReportPageEditor *Editor = nullptr;
};

TEST_F(DesignerAlign, CommandsOnThreeObjects)
{
    Open(false);
    // Workspace width in thousandths of a millimetre at 100 %.
    const int32_t ws = DQToMMThousandths(Editor->Geometry().Workspace.width(), dqutScreenPixels);
    struct TCase
    {
        const char *Name;
        TDQAlignCommand Command;
        std::array<int32_t, 3> Left, Top;  // A, B, C afterwards
    };
    // A (the reference) 20/10 25x6 mm, B 50/30 12x8 mm, C 4/50 40x4 mm.
    const int32_t cl = -((58000 - ws) / 2);
    // Right edges: A ends at 20000 + 25000 = 45000, so B starts at 45000 - 12000 = 33000 and C at
    // 5000. Spreading horizontally orders by left edge, C, A, B: the span of 58000 less the widths
    // of 77000 leaves two gaps of -9500, so A starts at 44000 - 9500 = 34500 and the objects
    // overlap. Centring in the workspace moves the group as one: it runs from 4000 to 62000, its
    // left edge goes to cl, and A and B keep their distance from C.
    const TCase cases[] = {
        {"left edges", dqalnLeft, {20000, 20000, 20000}, {10000, 30000, 50000}},
        {"right edges", dqalnRight, {20000, 33000, 5000}, {10000, 30000, 50000}},
        {"top edges", dqalnTop, {20000, 50000, 4000}, {10000, 10000, 10000}},
        {"bottom edges", dqalnBottom, {20000, 50000, 4000}, {10000, 8000, 12000}},
        {"horizontal centres", dqalnHCenter, {20000, 26500, 12500}, {10000, 30000, 50000}},
        {"vertical centres", dqalnVCenter, {20000, 50000, 4000}, {10000, 9000, 11000}},
        {"spread horizontally: the outer two stay", dqalnHSpread, {34500, 50000, 4000}, {10000, 30000, 50000}},
        {"spread vertically", dqalnVSpread, {20000, 50000, 4000}, {10000, 29000, 50000}},
        {"centre in the workspace", dqalnHWCenter, {20000 - 4000 + cl, 50000 - 4000 + cl, cl}, {10000, 30000, 50000}},
        {"chain left to right", dqalnLeftRight, {44000, 69000, 4000}, {10000, 30000, 50000}},
        {"chain top to bottom", dqalnTopBottom, {20000, 50000, 4000}, {10000, 16000, 24000}},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Name);
        // The page is emptied and the three memos rebuilt for each case, so no command starts from
        // the positions another one left.
        while (!Page1->PageObjects().isEmpty())
            Page1->Delete(0);
        TDQView *a = AlignMemo(QStringLiteral("A"), {20000, 10000, 25000, 6000});
        TDQView *b = AlignMemo(QStringLiteral("B"), {50000, 30000, 12000, 8000});
        TDQView *cc = AlignMemo(QStringLiteral("C"), {4000, 50000, 40000, 4000});
        Select({a, b, cc}, a);
        const int undo = Session->History().UndoCount();
        ASSERT_TRUE(DQAlignSelection(*Editor, c.Command));
        EXPECT_EQ(Session->History().UndoCount(), undo + 1);
        const TDQView *views[] = {a, b, cc};
        for (int i = 0; i < 3; ++i) {
            // One thousandth of a millimetre is allowed for rounding, as when an odd distance is
            // halved.
            EXPECT_LE(std::abs(views[i]->FmmLeft - c.Left[size_t(i)]), 1) << i << " left " << views[i]->FmmLeft;
            EXPECT_LE(std::abs(views[i]->FmmTop - c.Top[size_t(i)]), 1) << i << " top " << views[i]->FmmTop;
        }
    }
}

TEST_F(DesignerAlign, GuardsChangeNothing)
{
    // The grid is on and the memo lies off it, so a refused command that merely snapped the memo
    // would show up as a changed position.
    Open(true);
    TDQView *band1 = AlignBand(dqbtMasterData, {0, 0, 100000, 10000});
    TDQView *band2 = AlignBand(dqbtPageHeader, {0, 20000, 100000, 10000});
    TDQView *memo = AlignMemo(QStringLiteral("M"), {3440, 3440, 25400, 6350});  // 13 px from the edges
    struct TCase
    {
        const char *Name;
        QList<TDQView *> Selection;
        TDQAlignCommand Command;
    };
    const TCase cases[] = {
        {"aligning left edges with one object", {memo}, dqalnLeft},
        {"vertical centres with one object", {memo}, dqalnVCenter},
        {"spreading three of which one is no band", {band1, band2, memo}, dqalnHSpread},
        {"chaining only bands", {band1, band2}, dqalnLeftRight},
        {"chaining downwards with a band selected", {band1, memo}, dqalnTopBottom},
        {"centring nothing", {}, dqalnHWCenter},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Name);
        // value(0) gives a null pointer for the empty selection of the last case, where indexing
        // would be out of range.
        Select(c.Selection, c.Selection.value(0));
        const int undo = Session->History().UndoCount();
        const int32_t left = memo->FmmLeft, top = memo->FmmTop;
        EXPECT_FALSE(DQAlignSelection(*Editor, c.Command));
        EXPECT_EQ(Session->History().UndoCount(), undo);
        EXPECT_EQ(memo->FmmLeft, left);
        EXPECT_EQ(memo->FmmTop, top);
    }
    // Horizontal centres of one object put it on the grid.
    Select({memo}, memo);
    ASSERT_TRUE(DQAlignSelection(*Editor, dqalnHCenter));
    // 13 pixels lies between the grid lines at 8 and 16, and the object ends on 16. Being its own
    // reference, it has no other centre to move to, so only the snapping shifts it.
    EXPECT_EQ(memo->DesignLeft(), 16);
    // A page without objects has no reference.
    Session->SelectTab(3);
    auto *other = dynamic_cast<TDQReportPageEditor *>(Session->PageEditor());
    ASSERT_NE(other, nullptr);
    Session->UnSelectAll();
    EXPECT_FALSE(DQAlignSelection(*other, dqalnHCenter));
}

TEST_F(DesignerAlign, SizeCommandsAndBands)
{
    Open(false);
    TDQView *a = AlignMemo(QStringLiteral("A"), {0, 0, 20000, 6000});
    TDQView *b = AlignMemo(QStringLiteral("B"), {0, 0, 30000, 9000});
    TDQView *band = AlignBand(dqbtMasterData, {0, 0, 100000, 4000});
    TDQView *cross = AlignBand(dqbtCrossMasterData, {0, 0, 15000, 50000});

    Select({a, b, band, cross}, a);
    // The smallest width, 15000, comes from the cross band, so cross bands take part in width
    // commands. The master data band keeps its 100000.
    ASSERT_TRUE(DQSizeSelection(*Editor, dqszWidthToMin));
    EXPECT_EQ(a->FmmWidth, 15000);
    EXPECT_EQ(b->FmmWidth, 15000);
    EXPECT_EQ(cross->FmmWidth, 15000);
    EXPECT_EQ(band->FmmWidth, 100000);

    // Heights work the other way round: the minimum of 4000 comes from the master data band, while
    // the cross band keeps its 50000.
    ASSERT_TRUE(DQSizeSelection(*Editor, dqszHeightToMin));
    EXPECT_EQ(a->FmmHeight, 4000);
    EXPECT_EQ(b->FmmHeight, 4000);
    EXPECT_EQ(band->FmmHeight, 4000);
    EXPECT_EQ(cross->FmmHeight, 50000);

    Select({a, b}, a);
    // Both memos are 4000 high by now, so one is raised by hand to give the maximum something to
    // do. Undo must then bring a back to 4000, its height just before the command.
    b->FmmHeight = 9000;
    const int undo = Session->History().UndoCount();
    ASSERT_TRUE(DQSizeSelection(*Editor, dqszHeightToMax));
    EXPECT_EQ(a->FmmHeight, 9000);
    EXPECT_EQ(Session->History().UndoCount(), undo + 1);
    ASSERT_TRUE(Session->History().Undo());
    EXPECT_EQ(a->FmmHeight, 4000);

    // A band as the reference: widths stay; one object: nothing.
    Select({band, a}, band);
    EXPECT_FALSE(DQSizeSelection(*Editor, dqszWidthToMax));
    EXPECT_EQ(a->FmmWidth, 15000);
    Select({a}, a);
    EXPECT_FALSE(DQSizeSelection(*Editor, dqszWidthToMax));
    EXPECT_FALSE(DQSizeEnabled(1));
    // Centring in the workspace needs only one object, since the workspace is what it is measured
    // against; aligning left edges needs a second one.
    EXPECT_TRUE(DQAlignEnabled(dqalnHWCenter, 1));
    EXPECT_FALSE(DQAlignEnabled(dqalnLeft, 1));
}

TEST_F(DesignerAlign, SpreadingOrdersByPositionAlsoLeftOfTheEdge)
{
    // Objects partly left of the workspace: -5 and -20 mm must come in the
    // order of their positions, not of their texts.
    Open(false);
    TDQView *a = AlignMemo(QStringLiteral("A"), {-5000, 0, 10000, 5000});
    TDQView *b = AlignMemo(QStringLiteral("B"), {-20000, 10000, 10000, 5000});
    TDQView *c = AlignMemo(QStringLiteral("C"), {60000, 20000, 10000, 5000});
    Select({a, b, c}, a);
    // The span runs from -20000 to 70000, which is 90000; less three widths of 10000 it leaves two
    // gaps of 30000. B ends at -10000, so A starts at 20000.
    ASSERT_TRUE(DQAlignSelection(*Editor, dqalnHSpread));
    // B stays first and C last; A goes between with equal gaps.
    EXPECT_EQ(b->FmmLeft, -20000);
    EXPECT_EQ(c->FmmLeft, 60000);
    EXPECT_LE(std::abs(a->FmmLeft - 20000), 1) << a->FmmLeft;
}
