// Page geometry per page kind and zoom, rounding to the grid, the nearest
// corner, the band order, and the page switch of the design session.
#include <gtest/gtest.h>

#include "report/designer/PageEditor.h"
#include "report/designer/WorkspaceGeometry.h"
#include "report/engine/Bands.h"
#include "report/model/MemoView.h"
#include "tests/designer/DesignerFixture.h"

using namespace templateparts;

namespace {

// One row of the layout table: Page, Factor and Unlimited are the arguments for DQPageGeometry,
// and the fields after them are the expected results, in pixels where they are sizes or positions.
struct TGeometryCase
{
    const char *Name;
    int Page;  // index in the fixture's page list: 0 data, 1 printable, 3 dialog
    int Factor;
    // Lengthens the page without widening it: in the one row that sets it the panel keeps its
    // width of 794 and its height goes from 1123 to 3369, three times as much.
    bool Unlimited;
    // The workspace is placed relative to the panel and leaves out the margins on both sides. At
    // 100 % that is 794 - 2 * 38 = 718 wide and 1123 - 2 * 38 = 1047 high, starting at 38, 38. The
    // data page has no margins, so both sizes agree.
    QRect WorkPanel, Workspace;
    // Except for the dialog, whose values are 0, the scroll range is the panel plus 10 pixels on
    // each side, 794 + 20 = 814, and the ruler is 96 longer, 910. These additions do not grow with
    // the zoom: at 200 % it is 1588 + 20 = 1608 and 1704.
    int ScrollX, ScrollY, HRuler, VRuler;
    // For pages with rulers, x is the workspace's left edge plus 29, so 38 + 29 = 67 at 100 % and
    // 76 + 29 = 105 at 200 %; y is the workspace's top.
    QPoint Origin;
    TDQUnitType Units;
    bool Rulers;
};

} // namespace

class DesignerGeometry : public TDesignerTestBench
{
};

TEST_F(DesignerGeometry, PageSwitchLaysOutEachKindOfPageAtItsZoom)
{
    // 10 mm margins are 38 screen pixels at 100 %.
    ASSERT_EQ(Page1->GetspMarginLeft(0), 38);
    const TGeometryCase cases[] = {
        {"report 100", 1, 100, false, {10, 10, 794, 1123}, {38, 38, 718, 1047}, 814, 1143, 910, 1239, {67, 38},
         dqutMillimeters, true},
        {"report 200", 1, 200, false, {10, 10, 1588, 2246}, {76, 76, 1436, 2094}, 1608, 2266, 1704, 2362, {105, 76},
         dqutMillimeters, true},
        // 561.5 pixels round to the even 562.
        {"report 50", 1, 50, false, {10, 10, 397, 562}, {19, 19, 359, 524}, 417, 582, 513, 678, {48, 19},
         dqutMillimeters, true},
        {"report unlimited", 1, 100, true, {10, 10, 794, 3369}, {38, 38, 718, 3293}, 814, 3389, 910, 3485, {67, 38},
         dqutMillimeters, true},
        {"data 100", 0, 100, false, {10, 10, 1000, 1000}, {0, 0, 1000, 1000}, 1020, 1020, 1116, 1116, {29, 0},
         dqutScreenPixels, true},
        {"data 150", 0, 150, false, {10, 10, 1500, 1500}, {0, 0, 1500, 1500}, 1520, 1520, 1616, 1616, {29, 0},
         dqutScreenPixels, true},
        {"dialog", 3, 100, false, {0, 0, 0, 0}, {}, 0, 0, 0, 0, {-10, -10}, dqutScreenPixels, false},
    };
    for (const TGeometryCase &c : cases) {
        SCOPED_TRACE(c.Name);
        // Works on the page alone, without starting the session. The grid options are the
        // defaults, so the units expected in the table are the default for a report page and
        // pixels for data and dialog pages.
        const TDQPageGeometry g =
            DQPageGeometry(Report->Pages()->Pages(c.Page), c.Factor, TDQDesignerGridOption{}, c.Unlimited);
        EXPECT_EQ(g.WorkPanel, c.WorkPanel);
        EXPECT_EQ(g.Workspace, c.Workspace);
        EXPECT_EQ(g.ScrollRangeX, c.ScrollX);
        EXPECT_EQ(g.ScrollRangeY, c.ScrollY);
        EXPECT_EQ(g.HRulerWidth, c.HRuler);
        EXPECT_EQ(g.VRulerHeight, c.VRuler);
        EXPECT_EQ(g.RulerOrigin, c.Origin);
        EXPECT_EQ(g.Units, c.Units);
        EXPECT_EQ(g.ShowRulers, c.Rulers);
    }
}

TEST_F(DesignerGeometry, GridStepFollowsUnitAndPageKind)
{
    TDQDesignerGridOption grid;
    grid.GridSizePT = 6;
    grid.GridSizeDialogForm = 8;
    grid.GridSizeCM = 0.1;  // one millimetre (the unit counts centimetres)
    grid.GridSizeIN = 0.5;  // half an inch
    // With pixel units the page kind decides which size counts: 6 from the report's field, 8 from
    // the dialog's.
    EXPECT_DOUBLE_EQ(DQGridStep(dqdpkReport, dqutScreenPixels, grid), 6);
    EXPECT_DOUBLE_EQ(DQGridStep(dqdpkDialog, dqutScreenPixels, grid), 8);
    // The step is returned in screen pixels at 96 to the inch: one millimetre is 96 / 25.4 = 3.78,
    // and half an inch is 48.
    EXPECT_NEAR(DQGridStep(dqdpkReport, dqutMillimeters, grid), 3.78, 0.01);
    EXPECT_NEAR(DQGridStep(dqdpkReport, dqutMMThousandths, grid), 3.78, 0.01);
    EXPECT_NEAR(DQGridStep(dqdpkReport, dqutInches, grid), 48, 0.1);

    // A size of 0 or below is refused where it is typed.
    EXPECT_FALSE(DQSetGridSize(grid.GridSizePT, 0));
    EXPECT_FALSE(DQSetGridSize(grid.GridSizeCM, -1.0));
    // A refused value leaves the field as it was, for the whole-number size as well as for the
    // fractional one.
    EXPECT_EQ(grid.GridSizePT, 6);
    EXPECT_DOUBLE_EQ(grid.GridSizeCM, 0.1);
    EXPECT_TRUE(DQSetGridSize(grid.GridSizePT, 10));
    EXPECT_EQ(grid.GridSizePT, 10);
}

TEST(DesignerGrid, RoundingToTheGrid)
{
    struct
    {
        double X, Step;
        // When false, both functions return X unchanged, whatever the step.
        bool Align;
        // Rounding moves up only when more than half a step is left over: 13 with step 8 leaves 5
        // and goes to 16, but 12 leaves exactly 4 and stays at 8. Negative values go toward zero
        // in both functions, so -19 with step 10 gives -10, although -20 is nearer.
        double Round, Trunc;
    } cases[] = {
        {11, 8, true, 8, 8},   {13, 8, true, 16, 8},  {12, 8, true, 8, 8},    {4, 8, true, 0, 0},
        {19, 10, true, 20, 10}, {-19, 10, true, -10, -10}, {-14, 10, true, -10, -10}, {13, 8, false, 13, 13},
        {-19, 10, false, -19, -19},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.X);
        EXPECT_DOUBLE_EQ(DQRoundToGrid(c.X, c.Step, c.Align), c.Round);
        EXPECT_DOUBLE_EQ(DQTruncToGrid(c.X, c.Step, c.Align), c.Trunc);
    }
}

TEST_F(DesignerGeometry, NearestCornerWithinOneGridStep)
{
    Session->Start();
    Session->SetCurPage(1);
    auto *memo = Add<TDQMemoView>(Page1, QStringLiteral("M"), 10, 10, 20, 10);
    const int l = memo->DesignLeft(), b = memo->DesignBottom();
    // Near the bottom left corner, 3 pixels to the right and 2 above, both within the step of 8.
    // The function moves x and y onto the corner it finds.
    int x = l + 3, y = b - 2;
    EXPECT_TRUE(DQFindNearestEdge(Page1->PageObjects(), 8, x, y));
    EXPECT_EQ(QPoint(x, y), QPoint(l, b));
    x = l + 30;
    y = b + 30;
    // 30 pixels off in both directions is beyond the step, so the point must come back untouched.
    EXPECT_FALSE(DQFindNearestEdge(Page1->PageObjects(), 8, x, y));
    EXPECT_EQ(QPoint(x, y), QPoint(l + 30, b + 30));
}

TEST_F(DesignerGeometry, BandsGoFirstOverlayLeadsCrossBandsCloseTheBlock)
{
    auto *memo = Add<TDQMemoView>(Page1, QStringLiteral("Memo"), 0, 0, 10, 5);
    auto *data = AddBand<TDQBand>(Page1, QStringLiteral("Data"), 20);
    auto *cross = AddBand<TDQBand>(Page1, QStringLiteral("Cross"), 40);
    cross->FIsCrossBand = true;
    auto *title = AddBand<TDQBand>(Page1, QStringLiteral("Title"), 0);
    auto *overlay = AddBand<TDQBand>(Page1, QStringLiteral("Overlay"), 60);
    // The flag and the band type are set on plain TDQBand objects, so the order has to follow
    // these fields and not the class.
    overlay->FBandType = dqbtOverlay;
    QList<TDQView *> objects = {memo, data, cross, title, overlay};
    DQSendBandsToDown(objects);
    // The list is reordered in place. Position on the page does not count: the overlay at 60 comes
    // first, and Data at 20 stays ahead of Title at 0 because it came earlier in the list.
    EXPECT_EQ(objects, (QList<TDQView *>{overlay, data, title, cross, memo}));
}

TEST_F(DesignerGeometry, SessionSwitchesPagesThroughTheirEditor)
{
    Session->Start();
    EXPECT_EQ(Window->Tabs, (QStringList{QStringLiteral("脚本"), QStringLiteral("数据源"), Page1->GetName(),
                                         Page2->GetName(), Dialog->GetName()}));
    EXPECT_EQ(Window->Active, 2);
    // The script takes tab 0, so a page's index is its tab number less one. The session opens on
    // the first printable page, not on the data page at index 0.
    EXPECT_EQ(Session->CurPage(), 1);
    EXPECT_EQ(Window->Geometry.Workspace, QRect(38, 38, 718, 1047));
    EXPECT_TRUE(Window->Title.startsWith(QStringLiteral("设计器 - ")));
    TDQCustomPageEditor *editor = Session->PageEditor();
    ASSERT_TRUE(dynamic_cast<TDQReportPageEditor *>(editor));

    // Another printable page keeps the editor; the zoom lays it out anew.
    Session->SelectTab(3);
    EXPECT_EQ(Session->PageEditor(), editor);
    EXPECT_EQ(Session->CurrentPage(), Page2);
    Session->SetFactor(200);
    EXPECT_EQ(Window->Geometry.Workspace, QRect(76, 76, 1436, 2094));

    // A dialog page is edited at 100 % in its host window; leaving it
    // restores the zoom.
    Session->SelectTab(4);
    EXPECT_EQ(Session->Factor(), 100);
    EXPECT_EQ(Window->DialogHost, Dialog);
    EXPECT_FALSE(Window->Geometry.ShowRulers);
    // Switching pages and zooming must not mark the report as changed.
    EXPECT_FALSE(Session->GetModified());
    Session->SelectTab(2);
    EXPECT_EQ(Session->Factor(), 200);
    EXPECT_EQ(Window->DialogHost, nullptr);

    // The script tab.
    Session->SelectTab(0);
    EXPECT_EQ(Window->ScriptShown, 1);
    EXPECT_FALSE(Session->PageTabActive());
}

TEST_F(DesignerGeometry, ZoomTextIsANumberWithinTheRange)
{
    Session->Start();
    // The rows share one session and depend on their order: a refused text leaves the zoom of the
    // last accepted row, hence 150 after " 150% ". Zero and negative numbers are refused, while
    // positive ones outside the range are taken and limited, 5 to 10 and 5000 to 800.
    struct
    {
        const char *Text;
        bool Taken;
        int Factor;
    } cases[] = {{"125", true, 125},  {" 150% ", true, 150}, {"abc", false, 150}, {"0", false, 150},
                 {"-50", false, 150}, {"", false, 150},      {"5", true, 10},      {"5000", true, 800}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Text);
        EXPECT_EQ(Session->SetZoomText(QString::fromUtf8(c.Text)), c.Taken);
        EXPECT_EQ(Session->Factor(), c.Factor);
        EXPECT_EQ(Window->Zoom, c.Factor);  // the box shows the zoom in force
    }
    // Not while a dialog page is current.
    Session->SelectTab(4);
    EXPECT_FALSE(Session->SetZoomText(QStringLiteral("300")));
}

TEST_F(DesignerGeometry, PageOfAClassWithoutEditorShowsANotice)
{
    EXPECT_EQ(DQPageEditorClassFor(QStringLiteral("TDQReportPage")), TDQReportPageEditor::StaticClass());
    EXPECT_EQ(DQPageEditorClassFor(QStringLiteral("TDQDialogPage")), TDQReportPageEditor::StaticClass());
    EXPECT_EQ(DQPageEditorClassFor(QStringLiteral("TDQDataPage")), TDQReportPageEditor::StaticClass());
    // A class name without an editor gets the default editor's class, which shows the notice.
    EXPECT_EQ(DQPageEditorClassFor(QStringLiteral("TSomePage")), TDQDefaultPageEditor::StaticClass());
}

namespace {

// A page class no editor is registered for.
class TDesignerOrphanPage : public TDQCustomPage
{
    DQ_CLASS(TDesignerOrphanPage, TDQCustomPage)
public:
    explicit TDesignerOrphanPage(TDQReport *Report = nullptr) : TDQCustomPage(Report) {}
};

} // namespace

DQ_IMPLEMENT_CLASS(TDesignerOrphanPage)

TEST_F(DesignerGeometry, PageWithoutEditorShowsTheNoticeInsteadOfThePage)
{
    auto *orphan = new TDesignerOrphanPage(Report.get());
    // The fixture's four pages fill tabs 1 to 4, so the appended page is reached on tab 5.
    Report->Pages()->Append(orphan);
    Session->Start();
    Session->SelectTab(5);
    EXPECT_EQ(Session->CurrentPage(), orphan);
    EXPECT_EQ(Window->Notice, QStringLiteral("Need [TDesignerOrphanPage] Designer!!!"));
    EXPECT_TRUE(dynamic_cast<TDQDefaultPageEditor *>(Session->PageEditor()));
    // Back on a printable page the report page editor returns.
    Session->SelectTab(2);
    EXPECT_TRUE(dynamic_cast<TDQReportPageEditor *>(Session->PageEditor()));
}

TEST_F(DesignerGeometry, EmbeddedPagesTakeTheirSubReportsGeometry)
{
    // Page2 is embedded by a fixed sub-report of 50 x 20 mm on Page1.
    auto *sub = AddSubReport(Page1, 2, dqstFixed, 10, 10, 50, 20);
    Session->Start();
    // Choosing the tab is what applies the sub-report's geometry, and it changes Page2 itself: its
    // margins drop to 0 and its paper width becomes the sub-report's width.
    Session->SelectTab(3);
    EXPECT_EQ(Page2->GetspMarginLeft(0), 0);
    EXPECT_EQ(Page2->GetspMarginLeft(3), 0);
    EXPECT_EQ(Page2->PrinterInfo.ScreenPageWidth, sub->GetspLeft(2));
    EXPECT_EQ(Window->Geometry.Workspace, QRect(0, 0, sub->GetspLeft(2), sub->GetspLeft(3)));
    // Its page setup is the holder's business.
    EXPECT_FALSE(Session->PageSetup(true));

    // A child sub-report's page takes the holder's margins and paper.
    sub->SetSubReportType(dqstChild);
    Page1->SetMargin(0, 20000);
    // Tab 3 is already current; choosing it again has to lay the page out anew from the changed
    // type. The holder's new margin differs from the 0 Page2 had before, so finding it there shows
    // it was taken over.
    Session->SelectTab(3);
    EXPECT_EQ(Page2->FmmMarginLeft, 20000);
    EXPECT_EQ(Page2->PrinterInfo.ScreenPageWidth, Page1->PrinterInfo.ScreenPageWidth);
}
