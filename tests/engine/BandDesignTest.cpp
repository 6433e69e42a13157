// Bands in the designer: the check items they offer in the object menu
// and what a click on one writes; how they draw themselves (checker,
// outline, columns, title strip) and the clip region that takes in the
// title strip.
#include <gtest/gtest.h>

#include <QImage>

#include "platform/gui/Colors.h"
#include "platform/gui/QtCanvas.h"
#include "platform/gui/RecordingCanvas.h"
#include "report/engine/BandDesign.h"
#include "report/engine/Bands.h"
#include "report/engine/DQReport.h"
#include "report/engine/DesignerInterface.h"
#include "report/engine/StdFunctions.h"
#include "report/model/ObjectFactory.h"
#include "report/model/Persistent.h"
#include "tests/engine/EngineFixture.h"
#include "tests/support/TemplateParts.h"
#include "tests/support/FakeDesigner.h"

namespace {

// The factory's result is cast without a check, so Type must name a kind that really is a band
// view. Ownership moves from the factory's pointer to the returned one.
std::unique_ptr<TDQCustomBandView> Band(TDQBandType Type)
{
    std::unique_ptr<TDQCustomView> v = DQCreateBand(Type);
    return std::unique_ptr<TDQCustomBandView>(static_cast<TDQCustomBandView *>(v.release()));
}

// A property that cannot be read gives false, just like one that is off. Expecting false therefore
// does not prove that the property exists; expecting true does.
bool Flag(TDQView *View, const char *Name)
{
    Variant v;
    return DQGetPropValue_1(View, QString::fromLatin1(Name), v) && v.AsBoolean();
}

// The names keep the order in which the menu offers them, so comparing the list with an expected
// one checks the order as well as the choice of items.
QStringList Properties(TDQBandType Type)
{
    auto band = Band(Type);
    QStringList names;
    for (const TDQBandMenuItem &i : DQBandMenuItems(band.get()))
        names << i.Property;
    return names;
}

TEST(BandDesign, ItemsFollowTheBandKind)
{
    struct Case
    {
        TDQBandType Type;
        QStringList Items;
    } cases[] = {
        {dqbtMasterData,
         {"NewPageAfter", "PrintIfSubsetEmpty", "Stretched", "AllowSplit", "AutoAppendBlank", "KeepTogether",
          "KeepFooter", "KeepChild"}},
        {dqbtGroupHeader,
         {"NewPageAfter", "Stretched", "AllowSplit", "ReprintOnNewPage", "KeepTogether", "KeepFooter", "KeepChild"}},
        {dqbtPageFooter, {"PrintOnFirstPage", "PrintOnLastPage"}},
        {dqbtPageHeader, {"Stretched", "AllowSplit", "PrintOnFirstPage"}},
        {dqbtFooter, {"NewPageAfter", "Stretched", "AllowSplit", "KeepChild"}},
        {dqbtCrossHeader, {"Stretched", "AllowSplit", "ReprintOnNewPage"}},
        {dqbtOverlay, {}},
        {dqbtCrossMasterData, {}},
        {dqbtChild, {"Stretched", "AllowSplit", "KeepChild"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(int(c.Type));
        EXPECT_EQ(Properties(c.Type), c.Items);
    }
    auto footer = Band(dqbtPageFooter);
    const QList<TDQBandMenuItem> items = DQBandMenuItems(footer.get());
    EXPECT_EQ(items[0].Caption, QStringLiteral("在第一页"));
    EXPECT_TRUE(items[0].Checked);
    EXPECT_EQ(items[1].Caption, QStringLiteral("在最后一页"));
}

// A designer that records only the calls around a change. Both Objects and the selection hold
// plain pointers, so the bands put there must outlive their use through DQDesigner.
class Designer : public TFakeDesignerBase
{
public:
    bool GetModified() override { return false; }
    void SetModified(bool) override {}
    void SetFactor(int Value) override { FFactor = Value; }
    void BeforeChange() override { Log << QStringLiteral("before"); }
    void AfterChange() override { Log << QStringLiteral("after"); }
    QList<TDQView *> &PageObjects() override { return Objects; }
    int ShowModal() override { return 1; }
    QList<TDQView *> Objects;
    QStringList Log;
};

TEST(BandDesign, ClickWritesEverySelectedObjectOfTheDesigner)
{
    auto footer = Band(dqbtFooter);
    auto data = Band(dqbtMasterData);
    auto other = Band(dqbtGroupFooter);
    QList<TDQBandMenuItem> items = DQBandMenuItems(footer.get());
    ASSERT_EQ(items[0].Caption, QStringLiteral("强迫换页"));
    ASSERT_FALSE(items[0].Checked);

    // Without a designer only the check mark changes.
    DQBandMenuClick(footer.get(), items[0]);
    // The item in the caller's list has been switched on, while the band's own property stays off
    // because no selection could be reached.
    EXPECT_TRUE(items[0].Checked);
    EXPECT_FALSE(Flag(footer.get(), "NewPageAfter"));
    // A click flips the mark it finds. Without this reset the second click would go from true to
    // false and write false to the bands.
    items[0].Checked = false;

    Designer d;
    d.Objects = {footer.get(), data.get(), other.get()};
    // The third band is on the page but not selected, which shows that a click follows the
    // selection and not the page's object list.
    d.FakeSelected = {footer.get(), data.get()};
    DQDesigner = &d;
    DQBandMenuClick(footer.get(), items[0]);
    // The global pointer is cleared before the checks because the designer is a local object and
    // would leave it dangling at the end of the test.
    DQDesigner = nullptr;
    EXPECT_TRUE(items[0].Checked);
    EXPECT_TRUE(Flag(footer.get(), "NewPageAfter"));
    EXPECT_TRUE(Flag(data.get(), "NewPageAfter"));
    EXPECT_FALSE(Flag(other.get(), "NewPageAfter"));
    // Two bands were written but there is one pair of entries: the notifications enclose the whole
    // change, not each object.
    EXPECT_EQ(d.Log, (QStringList{"before", "after"}));
    // A newly built list takes its mark from the band's property, so this shows that the value was
    // stored and not just ticked in the old item.
    EXPECT_TRUE(DQBandMenuItems(footer.get())[0].Checked);
}

// --- drawing in the designer ----------------------------------------------

constexpr QRgb Ground = 0xFF00FF00; // what the designer painted before the band
const QRgb Outline = qRgb(0x80, 0x80, 0xFF);    // $FF8080 is blue-first
const QRgb White = qRgb(0xFF, 0xFF, 0xFF);
const QRgb Silver = qRgb(0xC0, 0xC0, 0xC0);

// A report open in a (fake) designer on a 100 x 100 mm page with 10 mm
// margins, at the given zoom.
class BandDrawing : public EngineTest
{
protected:
    void SetUp() override
    {
        EngineTest::SetUp();
        // The band names are global and are filled only while still empty; the title tests build
        // their expected texts from them.
        if (DQBandNames[0].isEmpty())
            DQLocalizeGlobals();
        Page = templateparts::AddPage(Report);
        D.Resume(Page);
        Report.FDocMode = dqdmDesigning;
        Report.FDesigning = true;
        Report.FDesigner = &D;
        DQDesigner = &D;
    }
    // DQDesigner and DQShowBandTitles are globals that outlast the fixture, so a later test would
    // otherwise find a dead designer or titles switched on. The report is detached too, because D
    // is declared after Report and is destroyed before it.
    void TearDown() override
    {
        DQDesigner = nullptr;
        DQShowBandTitles = false;
        Report.FDesigner = nullptr;
        EngineTest::TearDown();
    }
    template <class T>
    T *AddBand(const QString &Name, int Top, int Height)
    {
        auto *b = new T;
        b->NeedCreateName = false;
        b->SetParentPage(Page);
        b->SetParentReport(&Report);
        b->SetName(Name);
        // The indexes stand for left, top, width and height. Left 7 and width 50 differ on purpose
        // from the printable span, so a test can tell whether Draw has stretched the band.
        b->SetspLeft(0, 7);
        b->SetspLeft(1, Top);
        b->SetspLeft(2, 50);
        b->SetspLeft(3, Height);
        return b;
    }
    // Draws one view on a fresh 500 x 500 image. Pixels the view leaves alone keep the Ground
    // colour, or those of Under, which is copied so that the caller's image stays unchanged.
    QImage Paint(TDQView *View, const QImage *Under = nullptr)
    {
        QImage img(500, 500, QImage::Format_RGB32);
        if (Under)
            img = *Under;
        else
            img.fill(Ground);
        {
            // The inner block ends the canvas's life before the image is handed back for reading.
            TQtCanvas canvas(&img);
            View->Draw(&canvas);
        }
        return img;
    }
    int PrintableWidth() const
    {
        return Page->ScreenPageWidth() - Page->GetspMarginLeft(0) - Page->GetspMarginLeft(2);
    }
    int PrintableHeight() const
    {
        return Page->PrinterInfo.ScreenPageHeight - Page->GetspMarginLeft(1) - Page->GetspMarginLeft(3);
    }
    // Pixels of the rectangle that are not the colours given.
    static int Others(const QImage &Img, const TRect &R, std::initializer_list<QRgb> Colors)
    {
        // Right and Bottom are outside the rectangle, so a strip that ends on the outline's column
        // W has to be given as W + 1.
        int n = 0;
        for (int y = R.Top; y < R.Bottom; ++y)
            for (int x = R.Left; x < R.Right; ++x)
                if (std::find(Colors.begin(), Colors.end(), Img.pixel(x, y)) == Colors.end())
                    ++n;
        return n;
    }
    static bool Checker(const QImage &Img, int X, int Y)
    {
        // The parity of X + Y decides the colour: (3, 4) adds up to 7 and is silver, (4, 4) to 8
        // and is white.
        return Img.pixel(X, Y) == ((X + Y) % 2 ? Silver : White);
    }

    TDQReport Report;
    TDQReportPage *Page = nullptr;
    Designer D;
};

TEST_F(BandDrawing, HorizontalBandSpansThePrintableWidthAndShowsItsTitle)
{
    auto *b = AddBand<TDQBandMasterData>(QStringLiteral("MasterData1"), 40, 60);
    b->SetDataSetName(QStringLiteral("Orders"));
    const QRgb face = ColorToQColor(clBtnFace).rgb();
    for (bool titles : {false, true}) {
        SCOPED_TRACE(titles);
        DQShowBandTitles = titles;
        const QImage img = Paint(b);
        const int W = PrintableWidth();
        // Drawing also writes the fitted geometry back into the band: left goes from 7 to 0 and
        // width from 50 to the printable width.
        EXPECT_EQ(b->GetspLeft(0), 0);
        EXPECT_EQ(b->GetspLeft(2), W);
        // Checker inside, the outline one pixel past the right and bottom.
        for (int x : {W - 3, W - 2})
            for (int y : {90, 91})
                EXPECT_TRUE(Checker(img, x, y)) << x << "," << y;
        // Top 40 and height 60 put the lower outline on row 100, so these rows are the top edge,
        // the middle and the bottom edge. Column W still belongs to the outline, W + 1 no longer
        // does.
        for (int y : {40, 70, 100}) {
            EXPECT_EQ(img.pixel(0, y), Outline);
            EXPECT_EQ(img.pixel(W, y), Outline);
            EXPECT_EQ(img.pixel(W + 1, y), Ground);
        }
        EXPECT_EQ(img.pixel(W / 2, 40), Outline);
        EXPECT_EQ(img.pixel(W / 2, 100), Outline);
        EXPECT_EQ(img.pixel(W / 2, 101), Ground);
        // The title with the data set: in the 18-pixel strip above the band,
        // or inside the band's top.
        const TRect strip{0, 22, W + 1, 40};
        // Starts one pixel inside the outline, so that only checker and text can be found here.
        const TRect inside{1, 41, W, 60};
        if (titles) {
            EXPECT_EQ(img.pixel(W / 2, 22), face);
            EXPECT_EQ(img.pixel(W / 2, 21), Ground);
            // Glyph shapes depend on the installed fonts, so the test asks only for more than 20
            // pixels that are not background, enough to show that text was drawn.
            EXPECT_GT(Others(img, strip, {face}), 20);
            EXPECT_EQ(Others(img, inside, {White, Silver}), 0);
        } else {
            EXPECT_EQ(Others(img, TRect{0, 0, 500, 40}, {Ground}), 0);
            EXPECT_GT(Others(img, inside, {White, Silver}), 20);
        }
    }
}

// A band at the top of the page (no room above it) shows its strip over
// its own top edge; the texts go there too.
TEST_F(BandDrawing, ABandAtThePageTopHasItsTitleStripInside)
{
    auto *b = AddBand<TDQBandPageHeader>(QStringLiteral("PageHeader1"), 0, 60);
    DQShowBandTitles = true;
    const QImage img = Paint(b);
    const QRgb face = ColorToQColor(clBtnFace).rgb();
    const int W = PrintableWidth();
    // With no room above, the 18-pixel strip takes rows 0 to 17. Row 17 is its last one and row 19
    // already lies in the band's body.
    EXPECT_EQ(img.pixel(W / 2, 2), face);
    EXPECT_EQ(img.pixel(W / 2, 17), face);
    EXPECT_NE(img.pixel(W / 2, 19), face);
    TRecordingCanvas rc;
    b->Draw(&rc);
    ASSERT_FALSE(rc.Texts().isEmpty());
    EXPECT_GE(rc.Texts()[0].Y, 0);
    EXPECT_LT(rc.Texts()[0].Y, 18);
}

TEST_F(BandDrawing, TitleAndDataSetTexts)
{
    auto *b = AddBand<TDQBandMasterData>(QStringLiteral("MasterData1"), 40, 60);
    b->SetDataSetName(QStringLiteral("Orders"));
    auto *h = AddBand<TDQBandPageHeader>(QStringLiteral("PageHeader1"), 120, 30);
    // The page header is given a data set name as well, to show that its title is drawn without
    // it: the expected texts hold just one string for this band.
    h->SetDataSetName(QStringLiteral("Ignored"));
    DQShowBandTitles = true;
    TRecordingCanvas rc;
    b->Draw(&rc);
    h->Draw(&rc);
    EXPECT_EQ(rc.TextStrings(), (QStringList{DQBandNames[dqbtMasterData] + ":MasterData1", "Orders",
                                             DQBandNames[dqbtPageHeader] + ":PageHeader1"}));
    const QList<TTextOutput> t = rc.Texts();
    EXPECT_EQ(t[0].X, 4);
    EXPECT_EQ(t[0].Font.Name, QStringLiteral("宋体"));
    EXPECT_EQ(t[0].Font.Height, -12);
    // The data set name ends 4 pixels before the strip's end, the picture
    // just before it.
    EXPECT_EQ(t[1].X + t[1].Width, PrintableWidth() + 1 - 4);
    // Two bands were drawn but one picture is expected, since the page header shows no data set
    // and so no picture beside it.
    int pictures = 0;
    for (const TRecordedOp &op : rc.Ops())
        if (op.Op == TRecordedOp::Picture) {
            ++pictures;
            EXPECT_LT(op.Rect.Right, t[1].X);
            EXPECT_EQ(op.Rect.Width(), DQBandBitmap()->Width());
        }
    EXPECT_EQ(pictures, 1);
}

TEST_F(BandDrawing, DataBandColumnsAreDottedRectangles)
{
    auto *b = AddBand<TDQBandMasterData>(QStringLiteral("MasterData1"), 40, 60);
    b->SetspColumnGap(0, 10);  // gap
    b->SetspColumnGap(1, 80);  // width
    b->SetspColumnGap(2, 5);   // offset
    for (int columns : {1, 3}) {
        SCOPED_TRACE(columns);
        b->SetColumns(columns);
        TRecordingCanvas rc;
        b->Draw(&rc);
        QList<int> lefts;
        for (const TRecordedOp &op : rc.Ops())
            if (op.Op == TRecordedOp::Rectangle && op.Pen.Style == psDot) {
                lefts << op.Rect.Left;
                EXPECT_EQ(op.Rect.Width(), 80);
                EXPECT_EQ(op.Pen.Color, clBlack);
            }
        // Each column starts one width plus one gap after the last, 80 + 10 = 90 pixels, beginning
        // at the offset: 5, 95, 185. A single column gets no dotted rectangle at all.
        EXPECT_EQ(lefts, columns == 1 ? QList<int>{} : QList<int>({5, 95, 185}));
    }
    // A damaged count draws the columns that fit, and returns.
    b->SetColumns(2000000000);
    TRecordingCanvas rc;
    b->Draw(&rc);
    int dotted = 0;
    for (const TRecordedOp &op : rc.Ops())
        dotted += op.Op == TRecordedOp::Rectangle && op.Pen.Style == psDot;
    // A column counts when its left edge is within the width, even if its right edge is not. For a
    // width of 302, (302 - 5) / 90 + 1 gives 4 columns, at 5, 95, 185 and 275.
    EXPECT_EQ(dotted, (PrintableWidth() - 5) / 90 + 1);
}

TEST_F(BandDrawing, ZoomScalesBandAndStrip)
{
    auto *b = AddBand<TDQBandHeader>(QStringLiteral("Header1"), 40, 30);
    D.SetFactor(200);
    DQShowBandTitles = true;
    const QImage img = Paint(b);
    // The doubled band is wider than the test image, but its middle, W / 2, equals the unzoomed
    // width and still falls inside.
    const int W = 2 * PrintableWidth();
    EXPECT_EQ(img.pixel(W / 2, 80), Outline);
    EXPECT_EQ(img.pixel(W / 2, 140), Outline);
    // The strip grows with the zoom, from 18 to 36 pixels, so it covers rows 44 to 79 above the
    // band's top at 80.
    EXPECT_EQ(img.pixel(W / 2, 80 - 36), ColorToQColor(clBtnFace).rgb());
    EXPECT_EQ(img.pixel(W / 2, 80 - 37), Ground);
    // Stored geometry is left at 100 %.
    EXPECT_EQ(b->GetspLeft(1), 40);
    EXPECT_EQ(b->GetspLeft(3), 30);
}

TEST_F(BandDrawing, CrossBandSpansThePrintableHeightWithItsStripOnTheLeft)
{
    auto *b = AddBand<TDQBandCrossMasterData>(QStringLiteral("CrossData1"), 40, 60);
    // The strip needs 18 pixels to the left of the band. At the default left of 7 it would begin
    // at -11, outside the image.
    b->SetspLeft(0, 60);
    b->SetDataSetName(QStringLiteral("Months"));
    DQShowBandTitles = true;
    const QImage img = Paint(b);
    const int H = PrintableHeight();
    // A cross band is fitted the other way round: top and height are overwritten with the
    // printable span, while left stays as stored.
    EXPECT_EQ(b->GetspLeft(1), 0);
    EXPECT_EQ(b->GetspLeft(3), H);
    EXPECT_EQ(b->GetspLeft(0), 60);
    EXPECT_EQ(img.pixel(60, H / 2), Outline);
    EXPECT_EQ(img.pixel(80, H), Outline);
    const QRgb face = ColorToQColor(clBtnFace).rgb();
    EXPECT_EQ(img.pixel(42, 1), face);
    EXPECT_EQ(img.pixel(41, 1), Ground);
    // Turned texts stay in the strip.
    EXPECT_GT(Others(img, TRect{42, 0, 60, H + 1}, {face}), 40);
    TRecordingCanvas rc;
    b->Draw(&rc);
    const QList<TTextOutput> t = rc.Texts();
    ASSERT_EQ(t.size(), 2);
    EXPECT_EQ(t[0].Font.Orientation, 900);
    EXPECT_EQ(t[1].Text, QStringLiteral("Months"));
    // Orientation counts tenths of a degree, so 900 makes the text run upwards from its Y. The
    // data set name's upper end is Y minus Width, and the title has to start above that.
    EXPECT_LT(t[0].Y, t[1].Y - t[1].Width); // title at the top, data set at the lower end
}

TEST_F(BandDrawing, OverABackgroundPictureTheCheckerMasks)
{
    auto pic = std::make_unique<TPicture>();
    auto bmp = std::make_unique<TBitmap>();
    bmp->SetSize(4, 4);
    pic->SetGraphic(std::move(bmp));
    Page->SetbkPicture(pic.get());
    auto *b = AddBand<TDQBandReportTitle>(QStringLiteral("ReportTitle1"), 40, 60);
    QImage under(500, 500, QImage::Format_RGB32);
    under.fill(qRgb(0xFF, 0x40, 0x00));
    // A band stored far taller than any screen (about 80 m, near the most a
    // template holds) masks just what is seen.
    for (int height : {60, 300000}) {
        SCOPED_TRACE(height);
        b->SetspLeft(3, height);
        const QImage img = Paint(b, &under);
        const int x = PrintableWidth() - 5;
        // The 60-pixel band has its outline on row 100, so row 99 is the last with checker; the
        // tall one goes on to the image's last row.
        const int last = height == 60 ? 99 : 499;
        // The checker is combined with the picture by a bitwise AND. White leaves FF4000 as it is;
        // silver, C0C0C0, turns it into C04000. Neighbouring rows are tested in pairs so that both
        // colours occur.
        for (int y : {80, 81, last - 1, last})
            EXPECT_EQ(img.pixel(x, y), (x + y) % 2 ? qRgb(0xC0, 0x40, 0x00) : qRgb(0xFF, 0x40, 0x00)) << y;
    }
}

TEST_F(BandDrawing, NothingOutsideTheDesigner)
{
    auto *b = AddBand<TDQBandReportTitle>(QStringLiteral("ReportTitle1"), 40, 60);
    // The designer stays attached and FDesigning stays true, so the document mode alone keeps the
    // band from drawing. The unchanged left of 7 shows that Draw did not fit the geometry either.
    Report.FDocMode = dqdmPreviewing;
    TRecordingCanvas rc;
    b->Draw(&rc);
    EXPECT_TRUE(rc.Ops().isEmpty());
    EXPECT_EQ(b->GetspLeft(0), 7);
}

// Nothing is drawn here, so the boxes come from the stored left 7, top 40, width 50 and height 30.
// The normal box adds one pixel for the outline: 7 + 50 + 1 = 58 and 40 + 30 + 1 = 71. Titles move
// the top up by 18, to 22, or for the cross band the left to -11. Extended boxes reach 10 further
// at left and top; at right and bottom it is 10 without titles and 9 with them.
TEST_F(BandDrawing, ClipRegionTakesInTheTitleStrip)
{
    auto *h = AddBand<TDQBandHeader>(QStringLiteral("Header1"), 40, 30);
    auto *c = AddBand<TDQBandCrossHeader>(QStringLiteral("CrossHeader1"), 40, 30);
    struct Case
    {
        TDQView *Band;
        bool Titles;
        TDQRgnType Type;
        int Zoom;
        TRect Box;
    } cases[] = {
        {h, false, dqrtNormal, 100, {7, 40, 58, 71}},
        {h, false, dqrtExtended, 100, {-3, 30, 68, 81}},
        {h, true, dqrtNormal, 100, {7, 22, 58, 71}},
        {h, true, dqrtExtended, 100, {-3, 12, 67, 80}},
        {h, true, dqrtNormal, 200, {14, 44, 115, 141}},
        {c, true, dqrtNormal, 100, {-11, 40, 58, 71}},
        {c, true, dqrtExtended, 100, {-21, 30, 67, 80}},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(QStringLiteral("%1 titles %2 type %3 zoom %4")
                         .arg(k.Band->GetName())
                         .arg(k.Titles)
                         .arg(int(k.Type))
                         .arg(k.Zoom)
                         .toStdString());
        DQShowBandTitles = k.Titles;
        D.SetFactor(k.Zoom);
        const TRegion r = k.Band->GetClipRgn(k.Type);
        EXPECT_EQ(r.BoundingRect(), k.Box);
        // A bounding box could hide a gap between strip and band. One single rectangle means that
        // the region is exactly the box.
        EXPECT_EQ(r.Rects().size(), 1);
    }
}

} // namespace
