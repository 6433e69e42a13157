/*
 * Publishes, stores and draws two report objects, a line with optional arrow heads and a figure
 * chosen by number. Loading and saving keep the same field order after the base class's own data,
 * with a version word in between. Drawing has a fixed course: the pen width is taken from the left
 * frame line, BeginDraw and CalcGaps prepare the canvas and the pixel geometry, the figure is
 * painted from those corners, and RestoreCoord ends the pass even when painting throws. Picture
 * export runs through the same drawing and then puts the stored size back.
 */
#include "report/model/LineShape.h"

#include <cmath>
#include <cstdlib>
#include <functional>

#include "platform/core/Rounding.h"
#include "platform/gui/Picture.h"
#include "report/model/ReportStream.h"

// The names stand in the order of the enum, because a name's position is its value: dqskRectangle
// is 0 and dqstDiamond, the last, is 13. A new figure has to be added at the same place in both
// lists.
const TTypeInfo *TypeInfoDQShapeType()
{
    static const TTypeInfo *t = EnumTypeInfo(
        QStringLiteral("TDQShapeType"),
        {QStringLiteral("dqskRectangle"), QStringLiteral("dqskRoundRectangle"), QStringLiteral("dqskEllipse"),
         QStringLiteral("dqskTriangle"), QStringLiteral("dqskDiagonal1"), QStringLiteral("dqskDiagonal2"),
         QStringLiteral("dqskSquare"), QStringLiteral("dqskRoundSquare"), QStringLiteral("dqskCircle"),
         QStringLiteral("dqHorLine"), QStringLiteral("dqRightAndLeft"), QStringLiteral("dqTopAndBottom"),
         QStringLiteral("dqVertLine"), QStringLiteral("dqstDiamond")});
    return t;
}

DQ_BEGIN_CLASS(TDQLineView)
    b.Bool("ArrowStart", &Self::ArrowStart, &Self::SetArrowStart, false);
    b.Bool("ArrowEnd", &Self::ArrowEnd, &Self::SetArrowEnd, false);
    // The last argument matches the field's initial value in the header (20 here, 3 for the
    // width), so the two have to change together.
    b.Int("ArrowLength", &Self::ArrowLength, &Self::SetArrowLength, 20);
    b.Int("ArrowWidth", &Self::ArrowWidth, &Self::SetArrowWidth, 3);
    b.Bool("Diagonal", &Self::Diagonal, &Self::SetDiagonal, false);
DQ_END_CLASS

DQ_BEGIN_CLASS(TDQShapeView)
    b.Ord("Shape", TypeInfoDQShapeType(), &Self::Shape, &Self::SetShape, 0);
    b.Ord("BrushStyle", TypeInfoBrushStyle(), &Self::BrushStyle, &Self::SetBrushStyle, 0);
    b.Bool("ReprintOnOverFlow", &Self::GetReprintOnOverFlow, &Self::SetReprintOnOverFlow, false);
    b.Str("ShiftWith", &Self::ShiftWith, &Self::SetShiftWith);
    b.Str("StretchWith", &Self::StretchWith, &Self::SetStretchWith);
    b.Ord("FillColor", TypeInfoColor(), &Self::FillColor, &Self::SetFillColor);
    b.Ord("PenColor", TypeInfoColor(), &Self::PenColor, &Self::SetPenColor);
    b.Float("PenWidth", &Self::PenWidth, &Self::SetPenWidth);
    b.Obj("ShadowStyle", TDQShadowStyle::StaticClass(), &Self::GetShadowStyle, &Self::SetShadowStyle);
    b.Bool("Printable", &Self::GetPrintable, &Self::SetPrintable, true);
    b.Str("Url", &Self::Url, &Self::SetUrl);
    // The handler field is declared in TDQReportView, so its member pointer has the base class's
    // type and is converted to one of Self, as the other entries use.
    b.Event("OnPreviewClick", TypeInfoDQPreviewClickEvent(),
            static_cast<TDQPreviewClickEvent Self::*>(&TDQReportView::FOnPreviewClick));
    b.Event("OnPreviewClickUrl", TypeInfoDQPreviewClickUrlEvent(),
            static_cast<TDQPreviewClickUrlEvent Self::*>(&TDQReportView::FOnPreviewClickUrl));
DQ_END_CLASS

namespace {


// The four corners of the object in device pixels, after CalcGaps.
struct Corners
{
    int L, T, R, B;
};

// Slots 0, 1, 4 and 5 hold left, top, right and bottom; slots 2 and 3 are width and height, which
// the shape's Draw reads directly.
Corners CornersOf(const TDQView &v) { return Corners{v.GetspLeft(0), v.GetspLeft(1), v.GetspLeft(4), v.GetspLeft(5)}; }

// Drawing the export picture sets whole-pixel bounds; the stored size
// must not lose its fraction of a pixel to that.
std::unique_ptr<TBitmap> ExportKeepingSize(TDQView &View, const std::function<std::unique_ptr<TBitmap>()> &Draw)
{
    // The size is put back on both ways out, so a drawing that throws does not leave the object
    // with rounded bounds either.
    const int32_t w = View.FmmWidth, h = View.FmmHeight;
    try {
        std::unique_ptr<TBitmap> bmp = Draw();
        View.FmmWidth = w;
        View.FmmHeight = h;
        return bmp;
    } catch (...) {
        View.FmmWidth = w;
        View.FmmHeight = h;
        throw;
    }
}

} // namespace

// Walks Length pixels from the tip towards Q and steps half the base width to either side, at
// right angles to the line. With P (0,0), Q (100,0), Length 20 and divisor 3 the base centre is
// (20,0) and the half-width 6.67, so the corners are (20,-6) and (20,6).
QList<TPoint> DQArrowHead(const TPoint &P, const TPoint &Q, int Length, int WidthDivisor)
{
    // Converting before subtracting keeps the difference of two far-apart coordinates from
    // overflowing int.
    const double dx = double(Q.X) - P.X;
    const double dy = double(Q.Y) - P.Y;
    const double d = std::sqrt(dx * dx + dy * dy);
    // Without a direction there is no unit vector, and the divisions below would be by zero.
    if (d == 0)
        return {};
    const double ux = dx / d;
    const double uy = dy / d;
    const double f = Length;
    // A divisor below 1 never reaches here from a stored line; guard anyway.
    const double half = f / std::max(1, WidthDivisor);
    const double bx = P.X + f * ux;
    const double by = P.Y + f * uy;
    // (uy, -ux) is the line's direction turned by a right angle; the second corner uses its
    // opposite.
    const TPoint c1{int(Trunc(bx + half * uy)), int(Trunc(by - half * ux))};
    const TPoint c2{int(Trunc(bx - half * uy)), int(Trunc(by + half * ux))};
    return {P, c1, c2, P};
}

// ---------------------------------------------------------------------------

TDQLineView::TDQLineView()
{
    Typ = dqtcLine;
    BaseName = QStringLiteral("Line");
}

TDQLineView::~TDQLineView() = default;

// A refused value leaves the old one standing, whereas LoadFromStream raises it to 1. Both keep
// the divisor of the head's half-width at 1 or more.
void TDQLineView::SetArrowWidth(int Value)
{
    if (Value >= 1)
        FArrowWidth = Value;
}

// Every number except 0 gives a diagonal line; one outside 0 to 4 gives a diagonal without arrows.
void TDQLineView::AfterDesignerCreate(int Variant)
{
    FDiagonal = Variant != 0;
    FArrowEnd = Variant == 2 || Variant == 4;
    FArrowStart = Variant == 3 || Variant == 4;
}

// The fields carry no names in the stream, so they must be read in exactly the order and widths
// SaveToStream writes.
void TDQLineView::LoadFromStream(TStream *Stream)
{
    TDQStretcheableView::LoadFromStream(Stream);
    DQReadWord(Stream); // every version holds the same fields
    FArrowStart = DQReadBoolean(Stream);
    FArrowEnd = DQReadBoolean(Stream);
    FDiagonal = DQReadBoolean(Stream);
    FArrowLength = DQReadInt32(Stream);
    // The half-width divides by it: a damaged or old value below 1 would
    // divide by zero or turn the head inside out.
    FArrowWidth = std::max<int32_t>(1, DQReadInt32(Stream));
}

void TDQLineView::SaveToStream(TStream *Stream)
{
    TDQStretcheableView::SaveToStream(Stream);
    // LoadFromStream consumes this word without looking at it, but it has to be there or every
    // later field would shift.
    DQWriteWord(Stream, DQLineViewVersion);
    DQWriteBoolean(Stream, FArrowStart);
    DQWriteBoolean(Stream, FArrowEnd);
    DQWriteBoolean(Stream, FDiagonal);
    DQWriteInt32(Stream, FArrowLength);
    DQWriteInt32(Stream, FArrowWidth);
}

void TDQLineView::DumpFields(QStringList &Lines)
{
    TDQStretcheableView::DumpFields(Lines);
    Lines << QStringLiteral("ArrowStart=") + DQBoolDigit(FArrowStart) << QStringLiteral("ArrowEnd=") + DQBoolDigit(FArrowEnd)
          << QStringLiteral("Diagonal=") + DQBoolDigit(FDiagonal) << QStringLiteral("ArrowLength=%1").arg(FArrowLength)
          << QStringLiteral("ArrowWidth=%1").arg(FArrowWidth);
}

std::unique_ptr<TBitmap> TDQLineView::GetExportPicture(bool WithFrame)
{
    std::unique_ptr<TBitmap> bmp =
        ExportKeepingSize(*this, [&]() { return TDQStretcheableView::GetExportPicture(WithFrame); });
    // Drawing normalised the line; the exact size it got back must be too.
    Normalize();
    return bmp;
}

// Flattens the smaller dimension: 300 x 40 becomes 300 x 0, and equal sides count as vertical. A
// diagonal keeps both dimensions and its frame flags. Running it again changes nothing, so Draw
// and the export can both call it.
void TDQLineView::Normalize()
{
    if (FDiagonal)
        return;
    // Widened to 64 bits because the smallest 32-bit integer has no positive counterpart, and
    // sizes may be negative.
    if (std::abs(qint64(FmmHeight)) < std::abs(qint64(FmmWidth))) {
        FmmHeight = 0;
        FTopFrame->SetVisible(true);
        FLeftFrame->SetVisible(false);
    } else {
        FmmWidth = 0;
        FLeftFrame->SetVisible(true);
        FTopFrame->SetVisible(false);
    }
    FRightFrame->SetVisible(false);
    FBottomFrame->SetVisible(false);
}

// Sets pen and brush in full, since ShowFrame or the diagonal branch ran before it. The colour
// comes from the left frame even for a horizontal line, where Normalize has hidden that frame.
void TDQLineView::DrawArrow(const TPoint &Tip, const TPoint &Other, int Length)
{
    const QList<TPoint> head = DQArrowHead(Tip, Other, Length, FArrowWidth);
    if (head.isEmpty())
        return;
    Canvas->Pen()->SetStyle(psSolid);
    Canvas->Pen()->SetColor(FLeftFrame->Color());
    Canvas->Pen()->SetWidth(FPenWidth);
    Canvas->Brush()->SetStyle(bsSolid);
    Canvas->Brush()->SetColor(FLeftFrame->Color());
    Canvas->SetBkMode(bkOpaque);
    Canvas->Polygon(head);
}

void TDQLineView::Draw(TCanvas *aCanvas)
{
    // Must come before CalcGaps, so that the corners are worked out from the flattened size.
    Normalize();
    FPenWidth = FLeftFrame->GetspWidth();
    BeginDraw(aCanvas);
    FMemo1->Assign(FMemo.get());
    CalcGaps();
    try {
        ShowBackGround();
        const Corners c = CornersOf(*this);
        // A diagonal is stroked here from the top left to the bottom right corner; other lines are
        // painted as the one frame Normalize left visible.
        if (FDiagonal) {
            Canvas->Pen()->SetStyle(psSolid);
            Canvas->Pen()->SetColor(FLeftFrame->Color());
            Canvas->Pen()->SetWidth(FPenWidth);
            Canvas->Brush()->SetStyle(bsSolid);
            Canvas->SetBkMode(bkOpaque);
            Canvas->MoveTo(c.L, c.T);
            Canvas->LineTo(c.R, c.B);
        } else {
            ShowFrame();
        }
        // The stored length is scaled along with the drawing: 20 at a factor of 1.5 gives a head
        // of 30 pixels.
        const int f = int(Round(FArrowLength * FactorX));
        if (FArrowStart)
            DrawArrow(TPoint{c.L, c.T}, TPoint{c.R, c.B}, f);
        // The same call with the ends swapped, so the tip sits on the bottom right corner and the
        // head opens back along the line.
        if (FArrowEnd)
            DrawArrow(TPoint{c.R, c.B}, TPoint{c.L, c.T}, f);
    } catch (...) {
        RestoreCoord();
        throw;
    }
    RestoreCoord();
}

// ---------------------------------------------------------------------------

TDQShapeView::TDQShapeView()
{
    Typ = dqtcShape;
    BaseName = QStringLiteral("Shape");
}

TDQShapeView::~TDQShapeView() = default;

void TDQShapeView::AfterDesignerCreate(int Variant) { FShape = TDQShapeType(std::clamp(Variant, 0, 255)); }

std::unique_ptr<TBitmap> TDQShapeView::GetExportPicture(bool WithFrame)
{
    return ExportKeepingSize(*this, [&]() { return TDQReportView::GetExportPicture(WithFrame); });
}

TColor TDQShapeView::PenColor() const { return FLeftFrame->Color(); }
void TDQShapeView::SetPenColor(TColor Value) { FLeftFrame->SetColor(Value); }
double TDQShapeView::PenWidth() const { return FLeftFrame->GetWidth(); }
void TDQShapeView::SetPenWidth(double Value) { FLeftFrame->SetWidth(Value); }

void TDQShapeView::LoadFromStream(TStream *Stream)
{
    TDQReportView::LoadFromStream(Stream);
    const uint16_t version = DQReadWord(Stream);
    // The last enumerator is given as the limit, so a figure added behind dqstDiamond must be
    // named here too.
    FShape = DQReadEnum(Stream, dqstDiamond, "shape kind");
    // Version 0 has five more values between the shape and the brush style. They must be read
    // past, or the brush style would be taken from the first of them.
    if (version == 0) {
        // Fields of older files, no longer used.
        DQReadInt32(Stream);
        DQReadByte(Stream);
        DQReadByte(Stream);
        DQReadInt32(Stream);
        DQReadInt32(Stream);
    }
    FShapeBrushStyle = DQReadEnum(Stream, bsDiagCross, "shape brush style");
}

void TDQShapeView::SaveToStream(TStream *Stream)
{
    TDQReportView::SaveToStream(Stream);
    DQWriteWord(Stream, DQShapeViewVersion);
    DQWriteByte(Stream, uint8_t(FShape));
    DQWriteByte(Stream, uint8_t(FShapeBrushStyle));
}

void TDQShapeView::DumpFields(QStringList &Lines)
{
    TDQReportView::DumpFields(Lines);
    Lines << QStringLiteral("Shape=%1").arg(int(FShape)) << QStringLiteral("BrushStyle=%1").arg(int(FShapeBrushStyle));
}

// Sets up the pen, then the brush, then paints one figure inside the pixel corners. The figures
// share this setup, so a new one needs only its own case below.
void TDQShapeView::Draw(TCanvas *aCanvas)
{
    FPenWidth = FLeftFrame->GetspWidth();
    BeginDraw(aCanvas);
    FMemo1->Assign(FMemo.get());
    CalcGaps();
    try {
        TPen *pen = Canvas->Pen();
        const TColor penColor = PenColor();
        pen->SetColor(penColor);
        pen->SetWidth(FPenWidth);
        // A pen colour of clNone means no outline, which takes a clear pen whatever style the
        // frame line has.
        pen->SetStyle(penColor == clNone ? psClear : FLeftFrame->Style());
        Canvas->SetBkMode(bkOpaque);

        TBrush *brush = Canvas->Brush();
        // Decides what happens without a fill colour: bsDiagCross still shows its pattern, while
        // bsSolid leaves the inside empty. With a fill colour the chosen style is used as it is.
        const bool hatch = FShapeBrushStyle != bsSolid && FShapeBrushStyle != bsClear;
        if (FFillColor != clNone) {
            brush->SetStyle(FShapeBrushStyle);
            brush->SetColor(FFillColor);
        } else if (hatch) {
            // The hatch is drawn in the pen colour.
            brush->SetStyle(FShapeBrushStyle);
            brush->SetColor(penColor);
        } else {
            // No fill colour: a solid or a clear brush fills nothing.
            brush->SetStyle(bsClear);
        }
        Canvas->SetBkMode(bkOpaque);

        const Corners c = CornersOf(*this);
        const int L = c.L, T = c.T, R = c.R, Bt = c.B;
        const int W = GetspLeft(2);
        const int H = GetspLeft(3);
        // The shorter side sizes the square figures and the rounding: for 100 x 60 it is 60,
        // giving corners of 60 / 4 = 15.
        const int S = std::min(W, H);
        auto line = [&](int x1, int y1, int x2, int y2) {
            Canvas->MoveTo(x1, y1);
            Canvas->LineTo(x2, y2);
        };
        switch (FShape) {
        case dqskRectangle:
            // The right and bottom bounds of a rectangle call are exclusive, so one is added to
            // bring the outline onto R and Bt.
            Canvas->Rectangle(L, T, R + 1, Bt + 1);
            break;
        case dqskRoundRectangle:
            Canvas->RoundRect(L, T, R + 1, Bt + 1, S / 4, S / 4);
            break;
        case dqskEllipse:
            Canvas->Ellipse(L, T, R + 1, Bt + 1);
            break;
        case dqskTriangle:
            // The first point is repeated to close the outline; a polyline is only stroked, so the
            // brush has no effect here.
            Canvas->Polyline({TPoint{R, Bt}, TPoint{L, Bt}, TPoint{L + (R - L) / 2, T}, TPoint{R, Bt}});
            break;
        case dqskDiagonal1:
            line(L, Bt, R, T);
            break;
        case dqskDiagonal2:
            line(L, T, R, Bt);
            break;
        // The square, round square and circle sit at the top left: in a 100 x 60 object they take
        // 60 x 60 and leave 40 pixels free on the right.
        case dqskSquare:
            Canvas->Rectangle(L, T, L + S, T + S);
            break;
        case dqskRoundSquare:
            Canvas->RoundRect(L, T, L + S, T + S, S / 4, S / 4);
            break;
        case dqskCircle:
            Canvas->Ellipse(L, T, L + S, T + S);
            break;
        case dqHorLine:
            line(L, T + H / 2, R, T + H / 2);
            break;
        case dqRightAndLeft:
            line(L, T, L, Bt);
            // Drawn one pixel inside the right edge, as the lower line of dqTopAndBottom is one
            // pixel above the bottom.
            line(R - 1, T, R - 1, Bt);
            break;
        case dqTopAndBottom:
            line(L, T, R, T);
            line(L, Bt - 1, R, Bt - 1);
            break;
        case dqVertLine:
            line(L + W / 2, T, L + W / 2, Bt);
            break;
        case dqstDiamond:
            // Joins the middles of the four sides; unlike the triangle it is a polygon, so the
            // brush fills it.
            Canvas->Polygon({TPoint{L + (R - L) / 2, T}, TPoint{R, T + (Bt - T) / 2}, TPoint{L + (R - L) / 2, Bt},
                             TPoint{L, T + (Bt - T) / 2}});
            break;
        }
    } catch (...) {
        RestoreCoord();
        throw;
    }
    RestoreCoord();
}
