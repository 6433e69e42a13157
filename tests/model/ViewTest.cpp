/*
 * Checks what a report view does on its own: unit conversion and edit restrictions, naming, script
 * properties, drawing and reuse of freed memory. A minimal view that paints only its background
 * stands in for real objects, and a fake report supplies the mode, zoom, restrictions and object
 * list that the view consults. Positions are stored as whole thousandths of a millimetre, so most
 * expectations convert between those and pixels with rounding. Drawing temporarily rewrites the
 * view's own bounds and frame widths, and several tests check that they come back afterwards. The
 * memory test allocates and frees views in a fixed order, which its address comparisons depend on.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <thread>
#include <vector>

#include "platform/core/NameCompare.h"
#include "platform/core/ScopeGuard.h"
#include "platform/gui/RecordingCanvas.h"
#include "report/interp/ScriptValues.h"
#include "report/model/ReportView.h"
#include "tests/support/FakeReport.h"

namespace {

// A report with the designer state a view asks for.
class TViewTestReport : public TFakeReport
{
public:
    // The two fields govern different things, so tests also change them singly: FDocMode alone
    // brings the white underlay in the background test, while clearing FDesigningFlag alone lifts
    // restrictions and the duplicate-name check.
    void Design()
    {
        FDocMode = dqdmDesigning;
        FDesigningFlag = true;
    }
};

// The smallest drawable view: background only.
class TViewProbe : public TDQReportView
{
    DQ_CLASS(TViewProbe, TDQReportView)
public:
    // CreateName puts its number after this base, which is why the naming tests expect Memo1 and
    // Memo4.
    TViewProbe() { BaseName = QStringLiteral("Memo"); }
    // The order matters: CalcGaps overwrites the bounds and frame widths with scaled ones, the
    // background is painted from those, and RestoreCoord puts the stored values back. Without the
    // last step a second Draw would start from bounds already scaled.
    void Draw(TCanvas *aCanvas) override
    {
        BeginDraw(aCanvas);
        CalcGaps();
        ShowBackGround();
        RestoreCoord();
    }
};
DQ_IMPLEMENT_CLASS(TViewProbe)

TEST(ViewGeometry, UnitsFollowTheReportMode)
{
    // DQUnits is global and decides how design-mode setters read their numbers. The restrictions
    // test below expects 5 to mean pixels in design mode, so a unit left behind here would break
    // it.
    const TRestoreValue keepUnits(DQUnits);
    DQUnits = dqutMillimeters;
    TViewProbe v;
    // Without a report: designing, but pixels.
    EXPECT_EQ(v.DocMode(), dqdmDesigning);
    // The millimetres chosen above are ignored until a report is attached, although DocMode
    // already says designing.
    EXPECT_EQ(v.GetUnits(), dqutScreenPixels);

    TViewTestReport report;
    v.SetParentReport(&report);
    report.Design();
    v.SetLeft(0, 10);
    EXPECT_EQ(v.FmmLeft, 100000);
    EXPECT_DOUBLE_EQ(v.GetLeft(0), 10.0);

    report.FDocMode = dqdmPreviewing;
    report.FDesigningFlag = false;
    v.SetLeft(0, 10);
    // In preview the same 10 is taken as pixels whatever DQUnits says: 10 x 25400 / 96 = 2645.8,
    // stored as 2646.
    EXPECT_EQ(v.FmmLeft, 2646);
    EXPECT_DOUBLE_EQ(v.GetLeft(0), 10.0);

    // Indexes outside 0..3 read 0 and write nothing.
    v.SetLeft(4, 99);
    EXPECT_EQ(v.GetLeft(4), 0);
}

TEST(ViewGeometry, WholePixelAccessorsRoundTheSums)
{
    TViewProbe v;
    v.FmmLeft = 1000;
    v.FmmWidth = 2000;
    v.FmmTop = 265;
    v.FmmHeight = 25400;
    // Indexes 0 to 3 are left, top, width and height; 4 and 5 are the right and bottom edges. At
    // 96 pixels per inch 1000 is 3.78 pixels, hence 4, and 2000 is 7.56, hence 8.
    EXPECT_EQ(v.GetspLeft(0), 4);
    EXPECT_EQ(v.GetspLeft(2), 8);
    EXPECT_EQ(v.GetspLeft(4), 11); // Round(3000 in pixels), not 4 + 8
    EXPECT_EQ(v.GetspLeft(1), 1);
    // The bottom edge also rounds once, after adding: 265 + 25400 = 25665, which is 97.0 pixels.
    EXPECT_EQ(v.GetspLeft(5), 97);
    EXPECT_EQ(v.GetspLeft(6), 0);

    v.SetspBounds(10, 20, 100, 50);
    EXPECT_EQ(v.FmmLeft, 2646);
    EXPECT_EQ(v.FmmTop, 5292);
    EXPECT_EQ(v.FmmWidth, 26458);
    // The stored 26458 has lost a third of a unit from 100 pixels, yet rounding on the way back
    // still gives 100.
    EXPECT_EQ(v.GetspLeft(2), 100);
}

TEST(ViewGeometry, RestrictionsRefuseChangesOnlyWhileDesigning)
{
    struct Case
    {
        TDQRestrictions Own;
        TDQDesignerRestrictions Designer;
        bool MoveRefused, SizeRefused;
    };
    // A refusal may come from the view's own set or from the report's, and either is enough.
    // DontModify blocks both moving and sizing; the last row shows that bans on deleting and memo
    // editing block neither.
    const Case cases[] = {
        {{}, {}, false, false},
        {{dqrtDontMove}, {}, true, false},
        {{dqrtDontSize}, {}, false, true},
        {{dqrtDontModify}, {}, true, true},
        {{}, {dqdrDontMoveObj}, true, false},
        {{}, {dqdrDontSizeObj}, false, true},
        {{}, {dqdrDontModifyObj}, true, true},
        {{dqrtDontDelete, dqrtDontEditMemo}, {dqdrDontDeleteObj}, false, false},
    };
    for (const Case &c : cases) {
        TViewTestReport report;
        report.Design();
        report.FRestr = c.Designer;
        TViewProbe v;
        v.SetParentReport(&report);
        v.SetRestrictions(c.Own);
        for (int i = 0; i < 4; ++i)
            v.SetLeft(i, 5);
        // 5 pixels are 1323 units. Each field either holds exactly this value or was refused, so
        // one comparison covers both outcomes.
        const int32_t five = DQToMMThousandths(5, dqutScreenPixels);
        EXPECT_EQ(v.FmmLeft == five, !c.MoveRefused);
        EXPECT_EQ(v.FmmTop == five, !c.MoveRefused);
        EXPECT_EQ(v.FmmWidth == five, !c.SizeRefused);
        EXPECT_EQ(v.FmmHeight == five, !c.SizeRefused);

        // The designer setters always check.
        v.FmmLeft = v.FmmWidth = 0;
        v.SetspLeft_Designer(0, 7);
        v.SetspLeft_Designer1(2, 7.0);
        EXPECT_EQ(v.FmmLeft != 0, !c.MoveRefused);
        EXPECT_EQ(v.FmmWidth != 0, !c.SizeRefused);

        // Outside the designer nothing is checked.
        report.FDesigningFlag = false;
        // FDocMode still says designing here, so it is FDesigningFlag that switches the check off.
        v.SetLeft(0, 9);
        v.SetLeft(2, 9);
        EXPECT_EQ(v.GetspLeft(0), 9);
        EXPECT_EQ(v.GetspLeft(2), 9);
    }
}

TEST(ViewGeometry, DesignerAccessorsScaleByTheZoom)
{
    TViewTestReport report;
    report.Design();
    report.FFactor = 200;
    TViewProbe v;
    v.SetParentReport(&report);
    v.SetspBounds(10, 20, 30, 40);
    // At a zoom of 200 the designer reads twice the stored pixels: left 10 gives 20, and the right
    // edge 10 + 30 = 40 gives 80. Setting divides instead, so 50 is stored as 25.
    EXPECT_EQ(v.GetspLeft_Designer(0), 20);
    EXPECT_EQ(v.GetspLeft_Designer(4), 80);
    EXPECT_DOUBLE_EQ(v.GetspLeft_Designer1(1), 40.0);
    v.SetspLeft_Designer(0, 50);
    EXPECT_EQ(v.GetspLeft(0), 25);
    v.SetspLeft_Designer1(3, 30.0);
    EXPECT_EQ(v.GetspLeft(3), 15);
}

TEST(ViewGeometry, ClipRegionOfTheBaseView)
{
    TViewTestReport report;
    TViewProbe v;
    v.SetParentReport(&report);
    v.SetspBounds(10, 10, 40, 20);
    // The qualified calls reach the base version even if a derived class overrides it. The normal
    // region runs from 10 to 10 + 40 + 1 = 51 across; the extended one adds 10 pixels on every
    // side, giving 0 to 61.
    EXPECT_EQ(v.TDQView::GetClipRgn(dqrtExtended).BoundingRect(), (TRect{0, 0, 61, 41}));
    EXPECT_EQ(v.TDQView::GetClipRgn(dqrtNormal).BoundingRect(), (TRect{10, 10, 51, 31}));
}

TEST(ViewGeometry, FrameWidthSums)
{
    TViewProbe v;
    EXPECT_EQ(v._CalcVFrameWidth(3, 3), 0); // nothing visible
    v.FTopFrame->SetVisible(true);
    v.FBottomFrame->SetVisible(true);
    v.FBottomFrame->SetDoubleFrame(true);
    // Round(3 / 2) = 2 (half to even), Round(1 / 2) = 0, double adds Round(1 * 2).
    EXPECT_EQ(v._CalcVFrameWidth(3, 1), 2 + 0 + 2);
    v.FLeftFrame->SetVisible(true);
    // Only the left side is visible, so the 9 given for the right side counts for nothing, and
    // Round(5 / 2) is 2 because halves go to even.
    EXPECT_EQ(v._CalcHFrameWidth(5, 9), 2);

    v.SetspBounds(10, 20, 100, 50);
    v.FLeftFrame->SetspWidth(3);
    v.FRightFrame->SetspWidth(3);
    TRect r;
    v._DrawRect(r);
    // Unlike the sums above, the rectangle takes in sides that are not visible: the right side's
    // width of 3 moves that edge one pixel further than a width of 1 would. The doubled bottom
    // side adds nothing here.
    EXPECT_EQ(r, (TRect{7, 19, 110 + 1 + 1, 70 + 0 + 1}));
}

// ---------------------------------------------------------------------------

TEST(ViewNames, CreateNameTakesTheFirstFreeNumberAfterTheLastIdentifier)
{
    TViewTestReport report;
    report.Design();
    TViewProbe existing;
    existing.SetName(QStringLiteral("Memo3"));
    report.FObjects << &existing;
    report.FLast = 2;

    TViewProbe v;
    v.SetParentReport(&report);
    v.CreateName(&report);
    // The search starts at FLast + 1 = 3, finds Memo3 taken by an object in the report and settles
    // on 4, which is then written back to FLast so the next search starts beyond it.
    EXPECT_EQ(v.Name(), QStringLiteral("Memo4"));
    EXPECT_EQ(report.FLast, 4);

    // Without a report the first number is 1.
    TViewProbe loose;
    loose.CreateName(nullptr);
    EXPECT_EQ(loose.Name(), QStringLiteral("Memo1"));
}

TEST(ViewNames, DuplicateNamesAreRefusedOnlyWhileDesigning)
{
    TViewTestReport report;
    report.Design();
    TViewProbe a, b;
    a.SetParentReport(&report);
    b.SetParentReport(&report);
    a.SetName(QStringLiteral("Memo1"));
    b.SetName(QStringLiteral("Memo2"));
    report.FObjects << &a << &b;

    // Names are compared without regard to case, so memo1 collides with Memo1. A refused name is
    // dropped silently and the old one stays; an empty name is accepted.
    b.SetName(QStringLiteral("memo1"));
    EXPECT_EQ(b.Name(), QStringLiteral("Memo2"));
    b.SetName(QString());
    EXPECT_EQ(b.Name(), QString());

    report.FDesigningFlag = false;
    b.SetName(QStringLiteral("Memo1"));
    EXPECT_EQ(b.Name(), QStringLiteral("Memo1"));
}

// ---------------------------------------------------------------------------

TEST(ViewScript, ValueOfTheComputedText)
{
    struct Case
    {
        QStringList Lines;
        bool IsString;
        Variant Expected;
    };
    // FIsStringValue matters only when there is no text: it chooses between an empty string and
    // integer 0. Otherwise the first line alone is the value, without its \x01 marks. The literal
    // is split after \x01 because a hex escape would swallow the following 2 as another digit.
    const Case cases[] = {
        {{}, false, Variant(int32_t(0))},
        {{}, true, Variant(QString())},
        {{QString()}, false, Variant(int32_t(0))},
        {{QString()}, true, Variant(QString())},
        {{QStringLiteral("1\x01" "2"), QStringLiteral("x")}, false, Variant(QStringLiteral("12"))},
        {{QStringLiteral("abc")}, true, Variant(QStringLiteral("abc"))},
    };
    for (const Case &c : cases) {
        TViewProbe v;
        v.FIsStringValue = c.IsString;
        for (const QString &l : c.Lines)
            v.FMemo1->Add(l);
        const Variant got = v.GetProp(QStringLiteral("value"));
        // The type is compared separately because the text 12 must stay a string, and AsString
        // would show an integer 12 just the same.
        EXPECT_EQ(got.Type(), c.Expected.Type());
        EXPECT_EQ(got.AsString(), c.Expected.AsString());
    }
}

TEST(ViewScript, TextPropertiesAndMethods)
{
    TViewProbe v;
    EXPECT_EQ(v.GetProp(QStringLiteral("Memo")).AsString(), QString());
    v.FMemo->Add(QStringLiteral("a"));
    v.FMemo->Add(QStringLiteral("b"));
    // Lines are joined by CR LF with none after the last, whereas Text() on the list, used further
    // down, ends each line with one.
    EXPECT_EQ(v.GetProp(QStringLiteral("Memo")).AsString(), QStringLiteral("a\r\nb"));
    v.FMemo1->Add(QStringLiteral("\x01x\x01"));
    v.FMemo1->Add(QStringLiteral("y"));
    EXPECT_EQ(v.GetProp(QStringLiteral("AsString")).AsString(), QStringLiteral("x\r\ny"));
    EXPECT_EQ(v.GetProp(QStringLiteral("Text")).AsString(), QStringLiteral("x\r\ny"));
    // Memo1 hands out the computed text with its \x01 marks, while AsString and Text strip them.
    EXPECT_EQ(v.GetProp(QStringLiteral("Memo1")).AsString(), QStringLiteral("\x01x\x01\r\ny"));

    v.FMemo1->Clear();
    v.FMemo1->Add(QStringLiteral("42"));
    EXPECT_EQ(v.GetProp(QStringLiteral("AsInteger")).AsInteger(), 42);
    EXPECT_DOUBLE_EQ(v.GetProp(QStringLiteral("AsFloat")).AsDouble(), 42.0);

    // Reading and writing use different lists: the As properties read the computed FMemo1, but
    // setting AsInteger replaces the text in FMemo.
    v.SetProp(QStringLiteral("AsInteger"), Variant(int32_t(7)));
    EXPECT_EQ(v.FMemo->Text(), QStringLiteral("7\r\n"));
    v.SetProp(QStringLiteral("memo1"), Variant(QStringLiteral("p\r\nq")));
    EXPECT_EQ(v.FMemo1->Count(), 2);

    Variant r;
    // Script methods go through GetPropValue with an upper-case name and their arguments in a
    // list; the true result says the name was handled, and r receives any value.
    EXPECT_TRUE(v.GetPropValue(&v, QStringLiteral("SETSPBOUNDS"), r,
                               {Variant(int32_t(1)), Variant(int32_t(2)), Variant(int32_t(3)), Variant(int32_t(4))}));
    EXPECT_EQ(v.GetspLeft(0), 1);
    EXPECT_EQ(v.GetspLeft(3), 4);
    // One argument is applied to all four sides.
    EXPECT_TRUE(v.GetPropValue(&v, QStringLiteral("SETFRAMEVISIBLE"), r, {Variant(true)}));
    EXPECT_TRUE(v.FLeftFrame->Visible() && v.FTopFrame->Visible() && v.FRightFrame->Visible() &&
                v.FBottomFrame->Visible());

    // Unknown names are not handled; published ones reach the base.
    EXPECT_TRUE(v.GetProp(QStringLiteral("NoSuchThing")).IsNull());
    v.SetProp(QStringLiteral("Name"), Variant(QStringLiteral("Memo9")));
    EXPECT_EQ(v.Name(), QStringLiteral("Memo9"));
}

// A script moves an object by setting its page; an object that is no page
// must not become one.
TEST(ViewScript, ParentPageTakesOnlyPages)
{
    TFakeReport report;
    TFakePage page;
    page.FReport = &report;
    TViewProbe v;
    v.NeedCreateName = false;
    v.SetProp(QStringLiteral("ParentPage"), O2V(&page));
    EXPECT_EQ(v.ParentPage(), &page);
    // Setting the property must also enter the view in the page's own list, and setting null must
    // take it out again, so that both ends of the link agree.
    EXPECT_EQ(page.FViews, (QList<TDQView *>{&v}));
    EXPECT_EQ(V2O(v.GetProp(QStringLiteral("ParentPage"))), &page);

    TStringList notAPage;
    // The cast has to fail before the old page is let go; otherwise the view would be left without
    // a page after the exception.
    EXPECT_THROW(v.SetProp(QStringLiteral("ParentPage"), O2V(&notAPage)), EInvalidCast);
    EXPECT_EQ(v.ParentPage(), &page) << "unchanged";

    v.SetProp(QStringLiteral("ParentPage"), O2V(nullptr));
    EXPECT_EQ(v.ParentPage(), nullptr);
    EXPECT_TRUE(page.FViews.isEmpty());
}

// ---------------------------------------------------------------------------

TEST(ViewPaint, CalcGapsScalesAndRestoreCoordUndoes)
{
    TViewTestReport report;
    report.FDocMode = dqdmPreviewing;
    TViewProbe v;
    v.SetParentReport(&report);
    v.SetspBounds(10, 20, 100, 50);
    v.OffsetLeft = 5;
    v.OffsetTop = 7;
    v.FLeftFrame->SetVisible(true);
    v.FLeftFrame->SetspWidth(3);
    v.FTopFrame->SetVisible(true);
    v.FRightFrame->SetVisible(true);
    v.FRightFrame->SetspWidth(2);
    v.FBottomFrame->SetspWidth(4); // invisible
    // CalcGaps sets the width of an invisible side to 0, so the original is noted here to check
    // that RestoreCoord brings it back.
    const int32_t bottomWidth = v.FBottomFrame->FmmWidth;

    v.CalcGaps();
    // Half widths: Round(3 / 2) = 2, Round(1 / 2) = 0, Round((2 - 1) / 2) = 0.
    EXPECT_EQ(v.RealRect, (TRect{15 + 2, 27 + 0, 115 + 1, 77 + 1}));
    EXPECT_EQ(v.FBottomFrame->FmmWidth, 0);
    v.RestoreCoord();
    // The offsets of 5 and 7 were part of the drawing position only: the left edge was 15 while
    // drawing and is 10 again.
    EXPECT_EQ(v.GetspLeft(0), 10);
    EXPECT_EQ(v.GetspLeft(1), 20);
    EXPECT_EQ(v.FBottomFrame->FmmWidth, bottomWidth);

    // A double side takes Round(2 x its width) more.
    v.FLeftFrame->SetDoubleFrame(true);
    v.CalcGaps();
    // 17 is the left edge found above, and the double line takes Round(2 x 3) = 6 more.
    EXPECT_EQ(v.RealRect.Left, 17 + 6);
    v.RestoreCoord();

    // Scaled by the factors outside design mode.
    v.FLeftFrame->SetDoubleFrame(false);
    v.OffsetLeft = v.OffsetTop = 0;
    v.FactorX = v.FactorY = 2;
    v.CalcGaps();
    // The view's own fields hold scaled values between the two calls, frame widths included, so
    // code reading bounds there gets 20 and 200 rather than 10 and 100.
    EXPECT_EQ(v.GetspLeft(0), 20);
    EXPECT_EQ(v.GetspLeft(2), 200);
    EXPECT_EQ(v.FLeftFrame->GetspWidth(), 6);
    v.RestoreCoord();
    EXPECT_EQ(v.GetspLeft(2), 100);
}

TEST(ViewPaint, DesignModeTakesTheZoomAndDropsOffsets)
{
    TViewTestReport report;
    report.Design();
    report.FFactor = 150;
    TViewProbe v;
    v.SetParentReport(&report);
    v.SetspBounds(10, 10, 20, 20);
    v.OffsetLeft = 40;
    v.CalcGaps();
    // CalcGaps sets the factor itself from the report's zoom, 150 / 100, and clears the offset of
    // 40, so the left edge is 10 x 1.5 = 15.
    EXPECT_DOUBLE_EQ(v.FactorX, 1.5);
    EXPECT_EQ(v.OffsetLeft, 0);
    EXPECT_EQ(v.GetspLeft(0), 15);
    v.RestoreCoord();
}

TEST(ViewPaint, BackgroundFillAndHatches)
{
    struct Case
    {
        TColor Fill;
        TBrushStyle Style;
        TDQDocMode Mode;
        QList<TRecordedBrush> Fills; // in order
    };
    const TColor frameColor = clBlue;
    // Design mode paints white under the fill. A hatch replaces the fill colour rather than lying
    // over it, so green with a cross gives one brush, and a clear style paints nothing even when a
    // colour is set.
    const Case cases[] = {
        {clRed, bsSolid, dqdmPreviewing, {{clRed, bsSolid}}},
        {clRed, bsSolid, dqdmDesigning, {{clWhite, bsSolid}, {clRed, bsSolid}}},
        {clNone, bsSolid, dqdmPreviewing, {}},
        {clNone, bsClear, dqdmPreviewing, {}},
        {clRed, bsClear, dqdmPreviewing, {}},
        {clNone, bsHorizontal, dqdmPreviewing, {{frameColor, bsHorizontal}}},
        {clNone, bsVertical, dqdmPreviewing, {{frameColor, bsVertical}}},
        {clNone, bsFDiagonal, dqdmPreviewing, {{frameColor, bsFDiagonal}}},
        {clNone, bsBDiagonal, dqdmPreviewing, {{frameColor, bsBDiagonal}}},
        {clNone, bsCross, dqdmPreviewing, {{frameColor, bsCross}}},
        {clNone, bsDiagCross, dqdmPreviewing, {{frameColor, bsDiagCross}}},
        {clGreen, bsCross, dqdmPreviewing, {{frameColor, bsCross}}},
    };
    for (const Case &c : cases) {
        TViewTestReport report;
        report.FDocMode = c.Mode;
        TViewProbe v;
        v.SetParentReport(&report);
        v.SetspBounds(10, 20, 30, 40);
        v.FFillColor = c.Fill;
        v.FBrushStyle = c.Style;
        // Hatches take their colour from the top frame, even though that frame is invisible here.
        v.FTopFrame->SetColor(frameColor);
        TRecordingCanvas canvas;
        v.Draw(&canvas);
        QList<TRecordedBrush> got;
        for (const TRecordedOp &op : canvas.Ops())
            if (op.Op == TRecordedOp::FillRect)
                got << op.Brush;
        EXPECT_EQ(got, c.Fills) << "style " << int(c.Style) << " fill " << c.Fill;
        for (const TRecordedOp &op : canvas.Ops()) {
            if (c.Mode == dqdmPreviewing && op.Op == TRecordedOp::FillRect) {
                // Right and bottom are 10 + 30 and 20 + 40. A solid fill and a hatch must cover
                // the same area.
                EXPECT_EQ(op.Rect, (TRect{10, 20, 40, 60}));
            }
        }
    }
}

} // namespace

// A freed view's memory serves the next view of its size; a larger view
// never gets it, and views made on one thread may be freed on another.
TEST(ViewMemory, FreedBlocksServeViewsOfTheirSizeOnly)
{
    // The extra 256 bytes put this view in a different size from TViewProbe.
    struct TViewProbeLarger : TViewProbe
    {
        char Extra[256] = {};
    };
    auto *first = new TViewProbe;
    void *const block = first;
    delete first;
    auto *larger = new TViewProbeLarger;
    // The larger view is made while the freed block is still available, so being handed it by
    // mistake would show here.
    EXPECT_NE(static_cast<void *>(larger), block);
    std::fill(std::begin(larger->Extra), std::end(larger->Extra), 'x');
    auto *again = new TViewProbe;
    // Reuse of the same address is expected only where blocks are kept; the rest of the test holds
    // either way.
    if (TDQView::KeepsFreedBlocks) {
        EXPECT_EQ(static_cast<void *>(again), block);
    }
    delete again;
    delete larger;

    // More views than a size keeps, made on a worker and freed here; then
    // made here again, all usable.
    std::vector<TDQView *> views;
    std::thread worker([&views] {
        for (int i = 0; i < 700; ++i)
            views.push_back(new TViewProbe);
    });
    // The vector has no lock, so the worker must be finished before this thread reads it.
    worker.join();
    for (TDQView *v : views)
        delete v;
    views.clear();
    for (int i = 0; i < 700; ++i) {
        views.push_back(new TViewProbe);
        // Naming writes into every view, so the blocks are used and not merely handed out before
        // the last name is read back.
        views.back()->SetName(QStringLiteral("Memo%1").arg(i));
    }
    EXPECT_EQ(views[699]->GetName(), QStringLiteral("Memo699"));
    for (TDQView *v : views)
        delete v;
}
