/*
 * Checks the line and shape views in three ways: their binary stream form, the drawing calls they
 * make and the pixels they produce. Stream tests append the view's own fields to a common view
 * part, load it and compare the saved bytes. Drawing tests place a view on a report in printing
 * mode and draw it to a TRecordingCanvas, whose operations are compared in order, while the render
 * tests draw to a QImage through TQtCanvas. Drawing may alter a view's stored size and frames, so
 * several tests also look at the view afterwards.
 */
#include <gtest/gtest.h>

#include <QImage>

#include "platform/gui/QtCanvas.h"
#include "platform/gui/RecordingCanvas.h"
#include "report/model/LineShape.h"
#include "report/model/ReportStream.h"
#include "tests/support/ByteWriter.h"
#include "tests/model/ViewStream.h"
#include "platform/gui/Picture.h"
#include "report/model/ObjectFactory.h"
#include "tests/support/FakeReport.h"

namespace {

class TLineTestReport : public TFakeReport
{
public:
    TLineTestReport() { FDocMode = dqdmPrinting; }
};

// The printable view part (version 15, printing form) of a plain object
// at the given bounds (thousandths of a millimetre) with invisible frames.
ByteWriter ViewPart(const QString &Name, int L, int T, int W, int H, uint32_t Flags)
{
    // Returns the writer, not finished bytes, so that a test can append the fields of its own
    // class, beginning with their 16-bit version.
    return TViewBytes{.Name = Name, .Bounds = {L, T, W, H, 0, 0}, .Flags = Flags}.Writer();
}

constexpr uint32_t PrintFlags = 0x18000000; // Printable, PrintFrame


// Pixel bounds on a report in printing mode.
template <class T>
std::unique_ptr<T> Placed(TLineTestReport &Report, int L, int T_, int W, int H)
{
    // The view is given only a pointer to the report, so the report must outlive it; the tests
    // declare the report first for that reason. T_ is the top, since T is already the view type.
    auto v = std::make_unique<T>();
    v->SetParentReport(&Report);
    v->SetspBounds(L, T_, W, H);
    return v;
}

// Keeps the drawing order, so index 0 is the first operation of that kind.
QList<TRecordedOp> OpsOf(const TRecordingCanvas &C, TRecordedOp::Kind Kind)
{
    QList<TRecordedOp> out;
    for (const TRecordedOp &op : C.Ops())
        if (op.Op == Kind)
            out << op;
    return out;
}

} // namespace

TEST(LineViewStream, ReadsAndWritesTheLinePartExactly)
{
    // The line part is a 16-bit version, one byte each for start arrow, end arrow and diagonal,
    // then the arrow length and width as 32-bit integers. Saving must give back exactly these
    // bytes.
    const QByteArray bytes = ViewPart("Line1", 1000, 2000, 30000, 0, PrintFlags)
                                 .U16(1)
                                 .U8(1)
                                 .U8(0)
                                 .U8(1)
                                 .I32(25)
                                 .I32(4)
                                 .B;
    auto line = LoadNewView<TDQLineView>(bytes);
    EXPECT_EQ(line->Name(), "Line1");
    EXPECT_TRUE(line->ArrowStart());
    EXPECT_FALSE(line->ArrowEnd());
    EXPECT_TRUE(line->Diagonal());
    EXPECT_EQ(line->ArrowLength(), 25);
    EXPECT_EQ(line->ArrowWidth(), 4);
    EXPECT_EQ(SaveView(line.get()), bytes);

    QStringList dump;
    line->DumpFields(dump);
    for (const char *key : {"Name=Line1", "ArrowStart=1", "ArrowEnd=0", "Diagonal=1", "ArrowLength=25", "ArrowWidth=4"})
        EXPECT_TRUE(dump.contains(QString::fromLatin1(key))) << key;
}

TEST(LineViewStream, EveryVersionReadsTheSameFieldsAndAStoredWidthBelowOneIsClamped)
{
    // The version number does not change the layout, not even for the unknown version 7. A stored
    // width of 0 or -5 loads as 1, unlike SetArrowWidth(0), which is ignored and keeps the old
    // width.
    for (int version : {0, 1, 7}) {
        for (int stored : {0, -5}) {
            const QByteArray bytes =
                ViewPart("L", 0, 0, 100, 0, PrintFlags).U16(version).U8(0).U8(1).U8(0).I32(20).I32(stored).B;
            auto line = LoadNewView<TDQLineView>(bytes);
            EXPECT_TRUE(line->ArrowEnd()) << version;
            EXPECT_EQ(line->ArrowWidth(), 1) << "stored " << stored;
        }
    }
}

TEST(LineViewStream, TruncatedStreamRaisesReadError)
{
    // Ends after the arrow length, so the last four bytes, the arrow width, are absent.
    QByteArray bytes = ViewPart("L", 0, 0, 100, 0, PrintFlags).U16(1).U8(0).U8(1).U8(0).I32(20).B;
    auto line = std::make_unique<TDQLineView>();
    // The bytes hold the printing form of the view part, so the mode has to be set before loading.
    // Loading by hand keeps the expected exception to this one call.
    line->StreamMode = dqsmPrinting;
    TMemoryStream s;
    LoadBytes(s, bytes);
    EXPECT_THROW(line->LoadFromStream(&s), Exception);
}

TEST(LineView, DefaultsSettersAndDesignerVariants)
{
    TDQLineView line;
    EXPECT_EQ(line.Typ, 3);
    EXPECT_EQ(line.BaseName, "Line");
    EXPECT_EQ(line.ArrowLength(), 20);
    EXPECT_EQ(line.ArrowWidth(), 3);
    EXPECT_FALSE(line.CanPlaceOnGridView());
    // A width below one is refused and the default of 3 stays.
    line.SetArrowWidth(0);
    EXPECT_EQ(line.ArrowWidth(), 3);
    line.SetArrowWidth(5);
    EXPECT_EQ(line.ArrowWidth(), 5);

    struct Case { int variant; bool diagonal, start, end; };
    // Variant 0 is the plain line. The others are diagonal: 1 has no arrow, 2 one at the end, 3
    // one at the start and 4 both.
    for (const Case c : {Case{0, false, false, false}, Case{1, true, false, false}, Case{2, true, false, true},
                         Case{3, true, true, false}, Case{4, true, true, true}}) {
        TDQLineView l;
        l.AfterDesignerCreate(c.variant);
        EXPECT_EQ(l.Diagonal(), c.diagonal) << c.variant;
        EXPECT_EQ(l.ArrowStart(), c.start) << c.variant;
        EXPECT_EQ(l.ArrowEnd(), c.end) << c.variant;
    }
    // The height is reported as stored, with nothing remaining to carry over.
    line.FmmHeight = 1234;
    EXPECT_EQ(line.CalcHeight(), 1234);
    EXPECT_EQ(line.RemainHeight(), 0);
}

TEST(LineView, DrawingNormalisesAPlainLine)
{
    TLineTestReport report;
    struct Case { int w, h; bool horizontal; };
    // The longer side decides the direction: 100x3 turns horizontal with height 0, and 3x100
    // vertical with width 0. The tie 3x3 goes to vertical. -100x3 is still horizontal, so the
    // width is compared by its magnitude.
    for (const Case c : {Case{100, 3, true}, Case{3, 3, false}, Case{3, 100, false}, Case{-100, 3, true}}) {
        auto line = std::make_unique<TDQLineView>();
        line->SetParentReport(&report);
        line->FmmWidth = DQToMMThousandths(c.w, dqutScreenPixels);
        line->FmmHeight = DQToMMThousandths(c.h, dqutScreenPixels);
        // Switched on beforehand to prove that drawing turns it off. Only the top frame stays
        // visible for a horizontal line, and only the left one for a vertical line.
        line->FRightFrame->SetVisible(true);
        TRecordingCanvas canvas;
        line->Draw(&canvas);
        if (c.horizontal) {
            EXPECT_EQ(line->FmmHeight, 0) << c.w << "x" << c.h;
            EXPECT_NE(line->FmmWidth, 0);
        } else {
            EXPECT_EQ(line->FmmWidth, 0) << c.w << "x" << c.h;
        }
        EXPECT_EQ(line->FTopFrame->Visible(), c.horizontal);
        EXPECT_EQ(line->FLeftFrame->Visible(), !c.horizontal);
        EXPECT_FALSE(line->FRightFrame->Visible());
        EXPECT_FALSE(line->FBottomFrame->Visible());
    }
}

// The base of the head lies the arrow length back from the tip, and its corners stand length /
// width to either side. In the first case the base is at x = 80 and the corners at 50 + 6.67 and
// 50 - 6.67, cut to 56 and 43. In the second the direction is (-0.6, -0.8) and the half-width 5.5,
// so the corners (-11, -5.5) and (-2.2, -12.1) become (-11, -5) and (-2, -12).
TEST(LineView, ArrowHeadGeometry)
{
    // Horizontal, pointing left from the tip: half-width 20/3 either side.
    EXPECT_EQ(DQArrowHead({100, 50}, {0, 50}, 20, 3),
              (QList<TPoint>{{100, 50}, {80, 56}, {80, 43}, {100, 50}}));
    // Corners are truncated toward zero, also below zero.
    EXPECT_EQ(DQArrowHead({0, 0}, {-30, -40}, 11, 2),
              (QList<TPoint>{{0, 0}, {-11, -5}, {-2, -12}, {0, 0}}));
    // No length: no head.
    EXPECT_TRUE(DQArrowHead({5, 5}, {5, 5}, 20, 3).isEmpty());
}

TEST(LineView, DiagonalWithArrowsDrawsLineAndTwoHeadsInTheFrameColour)
{
    TLineTestReport report;
    auto line = Placed<TDQLineView>(report, 10, 20, 100, 50);
    line->SetDiagonal(true);
    line->SetArrowStart(true);
    line->SetArrowEnd(true);
    // A diagonal line takes the colour of its pen and of its arrow heads from the left frame.
    line->FLeftFrame->SetColor(clRed);
    TRecordingCanvas canvas;
    line->Draw(&canvas);

    const auto lines = OpsOf(canvas, TRecordedOp::Line);
    ASSERT_EQ(lines.size(), 1);
    // The end point is origin plus size: 10 + 100 and 20 + 50.
    EXPECT_EQ(lines[0].Points, (QList<TPoint>{{10, 20}, {110, 70}}));
    EXPECT_EQ(lines[0].Pen.Color, clRed);
    const auto heads = OpsOf(canvas, TRecordedOp::Polygon);
    ASSERT_EQ(heads.size(), 2);
    // The start head is drawn first. Each head has its tip at its own end of the line and points
    // away from the other end.
    EXPECT_EQ(heads[0].Points, DQArrowHead({10, 20}, {110, 70}, 20, 3));
    EXPECT_EQ(heads[1].Points, DQArrowHead({110, 70}, {10, 20}, 20, 3));
    EXPECT_EQ(heads[0].Brush.Color, clRed);
    EXPECT_EQ(heads[0].Brush.Style, bsSolid);
    // The stored bounds are back after drawing.
    EXPECT_EQ(line->GetspLeft(2), 100);
}

// Both ends coincide, so there is no direction to point in. DQArrowHead returns an empty list for
// that, and Draw must then record no polygon.
TEST(LineView, ArrowOnALineOfNoLengthDrawsNothing)
{
    TLineTestReport report;
    auto line = Placed<TDQLineView>(report, 10, 10, 0, 0);
    line->SetDiagonal(true);
    line->SetArrowStart(true);
    line->SetArrowEnd(true);
    TRecordingCanvas canvas;
    EXPECT_NO_THROW(line->Draw(&canvas));
    EXPECT_TRUE(OpsOf(canvas, TRecordedOp::Polygon).isEmpty());
}

TEST(LineView, ExportPictureKeepsTheExactSize)
{
    TLineTestReport report;
    auto line = std::make_unique<TDQLineView>();
    line->SetParentReport(&report);
    line->SetDiagonal(true);
    // At 96 dpi 10001 is about 37.8 pixels. A size written back from 38 whole pixels would read
    // 10054, so the exact values have to survive the export.
    line->FmmWidth = 10001; // not a whole number of pixels
    line->FmmHeight = 5003;
    std::unique_ptr<TBitmap> bmp = line->GetExportPicture(true);
    // GetspLeft takes an index, where 2 gives the width in pixels and 3 the height. The bitmap is
    // one pixel larger so that the closing edge fits.
    EXPECT_EQ(bmp->Width(), line->GetspLeft(2) + 1);
    EXPECT_EQ(line->FmmWidth, 10001);
    EXPECT_EQ(line->FmmHeight, 5003);
}

TEST(LineView, RendersAt96DpiWithArrowHeads)
{
    TLineTestReport report;
    auto line = Placed<TDQLineView>(report, 10, 30, 100, 2); // becomes horizontal
    line->SetArrowEnd(true);
    // Two different colours tell the sources apart: the line takes the top frame's colour, the
    // head the left frame's.
    line->FTopFrame->SetColor(clBlack);
    line->FLeftFrame->SetColor(clBlue);
    QImage image(130, 60, QImage::Format_RGB32);
    image.fill(Qt::white);
    {
        // The canvas lives only in this block, so painting has ended before the pixels are read.
        TQtCanvas canvas(&image);
        line->Draw(&canvas);
    }
    EXPECT_EQ(line->FmmHeight, 0);
    // The line itself along y = 30 in the top frame's colour.
    EXPECT_EQ(image.pixel(50, 30), qRgb(0, 0, 0));
    EXPECT_EQ(image.pixel(50, 33), qRgb(255, 255, 255));
    // The head at the right end, filled in the left frame's colour and
    // wider than the line.
    EXPECT_EQ(image.pixel(100, 33), qRgb(0, 0, 255));
    // The tip is at (110, 30) and the base at x = 90, with a half-width of 20 / 3 = 6.67. Halfway,
    // at x = 100, the head reaches 3.33 up and down, so rows 27 and 33 are both inside it.
    EXPECT_EQ(image.pixel(100, 27), qRgb(0, 0, 255));
    EXPECT_EQ(image.pixel(80, 40), qRgb(255, 255, 255));
}

// ---------------------------------------------------------------------------

TEST(ShapeViewStream, Version1AndVersion0)
{
    // The shape part is a 16-bit version, then one byte for the shape and one for the brush style.
    const QByteArray v1 = ViewPart("Shape1", 0, 0, 26458, 10583, PrintFlags).U16(1).U8(8).U8(6).B;
    auto shape = LoadNewView<TDQShapeView>(v1);
    EXPECT_EQ(shape->Shape(), dqskCircle);
    EXPECT_EQ(shape->BrushStyle(), bsCross);
    EXPECT_EQ(SaveView(shape.get()), v1);
    QStringList dump;
    shape->DumpFields(dump);
    EXPECT_TRUE(dump.contains("Shape=8"));
    EXPECT_TRUE(dump.contains("BrushStyle=6"));

    // Older files hold an int32, two bytes and two int32 between the bytes.
    const QByteArray v0 =
        ViewPart("Shape1", 0, 0, 26458, 10583, PrintFlags).U16(0).U8(2).I32(7).U8(1).U8(2).I32(3).I32(4).U8(5).B;
    // Only the first and last bytes matter here. The values between them must be skipped at their
    // right sizes, or the brush style would be read from the wrong place.
    auto old = LoadNewView<TDQShapeView>(v0);
    EXPECT_EQ(old->Shape(), dqskEllipse);
    EXPECT_EQ(old->BrushStyle(), bsBDiagonal);
    // An old file is saved in the version 1 layout, without the skipped values.
    EXPECT_EQ(SaveView(old.get()), ViewPart("Shape1", 0, 0, 26458, 10583, PrintFlags).U16(1).U8(2).U8(5).B);
}

TEST(ShapeView, DefaultsAndPenProperties)
{
    TDQShapeView shape;
    EXPECT_EQ(shape.Typ, 6);
    EXPECT_EQ(shape.BaseName, "Shape");
    EXPECT_EQ(shape.Shape(), dqskRectangle);
    EXPECT_EQ(shape.GetViewCommon(), "[Shape]");
    EXPECT_FALSE(shape.CanPlaceOnGridView());
    // The pen colour has no store of its own: it is the colour of the left frame.
    shape.SetPenColor(clRed);
    EXPECT_EQ(shape.FLeftFrame->Color(), clRed);
    // The designer variant is used as the shape number, and 13 is the diamond.
    shape.AfterDesignerCreate(13);
    EXPECT_EQ(shape.Shape(), dqstDiamond);
}

TEST(ShapeView, TheFourteenShapes)
{
    // Object at (10, 20), 100 x 40 pixels: L 10, T 20, R 110, B 60, S 40.
    using K = TRecordedOp::Kind;
    // Holds one expected call. Only the members that suit its kind are compared: points for lines
    // and polygons, the rectangle for the others, and the corner size for round rectangles alone.
    struct Op { K kind; TRect rect; QList<TPoint> points; TSize size; };
    struct Case { TDQShapeType shape; QList<Op> ops; };
    // Full-size boxes end at 111 and 61, one past R and B, because a rectangle's right and bottom
    // edges are exclusive. The square forms use the shorter side S without that extra pixel: 10 +
    // 40 = 50 and 20 + 40 = 60. The paired lines put their second line one pixel inside, at 109 or
    // 59. Number 14 is no shape and draws nothing.
    const QList<Case> cases = {
        {dqskRectangle, {{K::Rectangle, {10, 20, 111, 61}, {}, {}}}},
        {dqskRoundRectangle, {{K::RoundRect, {10, 20, 111, 61}, {}, {10, 10}}}},
        {dqskEllipse, {{K::Ellipse, {10, 20, 111, 61}, {}, {}}}},
        {dqskTriangle, {{K::Line, {}, {{110, 60}, {10, 60}, {60, 20}, {110, 60}}, {}}}},
        {dqskDiagonal1, {{K::Line, {}, {{10, 60}, {110, 20}}, {}}}},
        {dqskDiagonal2, {{K::Line, {}, {{10, 20}, {110, 60}}, {}}}},
        {dqskSquare, {{K::Rectangle, {10, 20, 50, 60}, {}, {}}}},
        {dqskRoundSquare, {{K::RoundRect, {10, 20, 50, 60}, {}, {10, 10}}}},
        {dqskCircle, {{K::Ellipse, {10, 20, 50, 60}, {}, {}}}},
        {dqHorLine, {{K::Line, {}, {{10, 40}, {110, 40}}, {}}}},
        {dqRightAndLeft, {{K::Line, {}, {{10, 20}, {10, 60}}, {}}, {K::Line, {}, {{109, 20}, {109, 60}}, {}}}},
        {dqTopAndBottom, {{K::Line, {}, {{10, 20}, {110, 20}}, {}}, {K::Line, {}, {{10, 59}, {110, 59}}, {}}}},
        {dqVertLine, {{K::Line, {}, {{60, 20}, {60, 60}}, {}}}},
        {dqstDiamond, {{K::Polygon, {}, {{60, 20}, {110, 40}, {60, 60}, {10, 40}}, {}}}},
        {TDQShapeType(14), {}},
    };
    TLineTestReport report;
    for (const Case &c : cases) {
        auto shape = Placed<TDQShapeView>(report, 10, 20, 100, 40);
        shape->SetShape(c.shape);
        TRecordingCanvas canvas;
        shape->Draw(&canvas);
        // Has to stop this test on a mismatch, since the loop below indexes the recorded
        // operations by the expected count.
        ASSERT_EQ(canvas.Ops().size(), c.ops.size()) << "shape " << int(c.shape);
        for (int i = 0; i < c.ops.size(); ++i) {
            const TRecordedOp &got = canvas.Ops()[i];
            EXPECT_EQ(got.Op, c.ops[i].kind) << "shape " << int(c.shape);
            if (c.ops[i].kind == K::Line || c.ops[i].kind == K::Polygon) {
                EXPECT_EQ(got.Points, c.ops[i].points) << "shape " << int(c.shape);
            } else {
                EXPECT_EQ(got.Rect, c.ops[i].rect) << "shape " << int(c.shape);
            }
            if (c.ops[i].kind == K::RoundRect) {
                EXPECT_EQ(got.Size, c.ops[i].size);
            }
        }
    }
}

TEST(ShapeView, PenAndBrushRules)
{
    struct Case { TColor fill; TBrushStyle style; TColor pen; TBrushStyle brushStyle; TColor brushColor; };
    const TColor none = clNone;
    const QList<Case> cases = {
        {none, bsCross, clRed, bsCross, clRed},          // hatch in the pen colour
        {none, bsSolid, clRed, bsClear, clRed},          // no fill colour: not filled
        {none, bsClear, clRed, bsClear, clRed},          // a clear brush stays clear
        {clYellow, bsSolid, clRed, bsSolid, clYellow},   // fill colour
        {clYellow, bsHorizontal, clRed, bsHorizontal, clYellow},
    };
    TLineTestReport report;
    for (const Case &c : cases) {
        auto shape = Placed<TDQShapeView>(report, 0, 0, 50, 50);
        shape->SetFillColor(c.fill);
        shape->SetBrushStyle(c.style);
        shape->SetPenColor(c.pen);
        TRecordingCanvas canvas;
        shape->Draw(&canvas);
        ASSERT_EQ(canvas.Ops().size(), 1);
        const TRecordedOp &op = canvas.Ops()[0];
        EXPECT_EQ(op.Brush.Style, c.brushStyle) << int(c.style) << " fill " << c.fill;
        // A clear brush paints nothing, so its colour is not compared.
        if (c.brushStyle != bsClear) {
            EXPECT_EQ(op.Brush.Color, c.brushColor) << int(c.style);
        }
        EXPECT_EQ(op.Pen.Color, c.pen);
    }
    auto noPen = Placed<TDQShapeView>(report, 0, 0, 50, 50);
    // Without a pen colour the shape is still drawn, but with a clear pen, so an operation is
    // recorded without an outline.
    noPen->SetPenColor(clNone);
    TRecordingCanvas canvas;
    noPen->Draw(&canvas);
    EXPECT_EQ(canvas.Ops()[0].Pen.Style, psClear);
}

TEST(ShapeView, ExportPictureKeepsTheExactSize)
{
    TLineTestReport report;
    TDQShapeView shape;
    shape.SetParentReport(&report);
    // Neither side is a whole number of pixels at 96 dpi, so a size rounded during the export
    // would show here.
    shape.FmmWidth = 20001;
    shape.FmmHeight = 9999;
    std::unique_ptr<TBitmap> bmp = shape.GetExportPicture(false);
    EXPECT_EQ(bmp->Height(), shape.GetspLeft(3) + 1);
    EXPECT_EQ(shape.FmmWidth, 20001);
    EXPECT_EQ(shape.FmmHeight, 9999);
}

TEST(ShapeView, RendersAt96Dpi)
{
    TLineTestReport report;
    // A cross hatch in the pen colour with no fill colour, and a clear
    // ellipse whose inside stays white.
    auto hatched = Placed<TDQShapeView>(report, 0, 0, 64, 64);
    hatched->SetBrushStyle(bsCross);
    hatched->SetPenColor(clBlue);
    auto clear = Placed<TDQShapeView>(report, 70, 0, 50, 50);
    clear->SetShape(dqskEllipse);
    clear->SetBrushStyle(bsClear);
    clear->SetPenColor(clBlack);
    QImage image(130, 70, QImage::Format_RGB32);
    image.fill(Qt::white);
    {
        TQtCanvas canvas(&image);
        hatched->Draw(&canvas);
        clear->Draw(&canvas);
    }
    // Outline.
    EXPECT_EQ(image.pixel(0, 30), qRgb(0, 0, 255));
    EXPECT_EQ(image.pixel(64, 30), qRgb(0, 0, 255));
    // Inside: a grid of horizontal and vertical hatch lines with white between.
    int blueRows = 0, whiteRows = 0;
    // Rows and columns 2 to 61 stay clear of the outline at 0 and 64. A row counts as blue only if
    // every pixel in it is blue, which diagonal hatching could not give.
    for (int y = 2; y < 62; ++y) {
        bool allBlue = true;
        for (int x = 2; x < 62; ++x)
            allBlue = allBlue && image.pixel(x, y) == qRgb(0, 0, 255);
        blueRows += allBlue;
        // Samples the single column x = 5, which therefore must not lie on a vertical hatch line.
        whiteRows += image.pixel(5, y) == qRgb(255, 255, 255) ? 1 : 0;
    }
    int blueColumns = 0;
    for (int x = 2; x < 62; ++x) {
        bool allBlue = true;
        for (int y = 2; y < 62; ++y)
            allBlue = allBlue && image.pixel(x, y) == qRgb(0, 0, 255);
        blueColumns += allBlue;
    }
    // A cross hatch: whole rows and whole columns, not diagonals.
    EXPECT_GE(blueRows, 5);
    // The limits are minimums, so the test does not depend on the exact spacing of the hatch
    // lines.
    EXPECT_GE(blueColumns, 5);
    EXPECT_GE(whiteRows, 30);
    // Ellipse outline at the left edge, white centre.
    EXPECT_EQ(image.pixel(95, 25), qRgb(255, 255, 255));
    // The ellipse starts at x = 70 and is 50 by 50, which puts its leftmost point at (70, 25) and
    // its centre at (95, 25).
    EXPECT_EQ(image.pixel(70, 25), qRgb(0, 0, 0));
}

// The codes 3 and 6 are the same numbers the views report in Typ, so the factory and the classes
// must change together.
TEST(LineShapeFactory, TypeCodesCreateTheClasses)
{
    EXPECT_EQ(DQCreateObject(3, QString())->ClassType(), TDQLineView::StaticClass());
    EXPECT_EQ(DQCreateObject(6, QString())->ClassType(), TDQShapeView::StaticClass());
}
