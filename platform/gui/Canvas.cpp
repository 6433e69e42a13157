/*
 * Turns the public drawing calls into a smaller set of Do calls that carry out the drawing. Before
 * that, corners are put in order, empty or missing input is dropped, and text is laid out into
 * advances and an origin. Font, pen, brush, text settings, pen position and clip form the drawing
 * state, which SaveState copies onto a stack and RestoreState brings back. Changes to the brush
 * also set the text background, and changes to the clip end in ClipChanged. The drawing calls do
 * not take the lock themselves; a caller sharing the canvas between threads brackets them with
 * Lock and Unlock.
 */
#include "platform/gui/Canvas.h"

#include <cmath>
#include <utility>

#include "platform/gui/Picture.h"

namespace {

// Used as "everything" when a clip has to be built on a canvas that does
// not know its size.
const TRect kHugeRect{-(1 << 24), -(1 << 24), 1 << 24, 1 << 24};

// Accepts two opposite corners in either order: (30, 5) and (10, 20) give left 10, top 5, right
// 30, bottom 20.
TRect normalized(int x1, int y1, int x2, int y2)
{
    return TRect{std::min(x1, x2), std::min(y1, y2), std::max(x1, x2), std::max(y1, y2)};
}

} // namespace

// One saved level. It owns copies of the font, pen and brush, so later changes to the canvas tools
// do not reach it. The text metrics and the lock count are not part of it.
struct TCanvas::State
{
    std::unique_ptr<TFont> Font;
    std::unique_ptr<TPen> Pen;
    std::unique_ptr<TBrush> Brush;
    TCopyMode CopyMode = cmSrcCopy;
    TPoint PenPos;
    int CharExtra = 0;
    int BreakExtra = 0;
    int BreakCount = 0;
    unsigned TextAlign = 0;
    TBkMode BkMode = bkOpaque;
    TColor BkColor = clWhite;
    // No value means that no clip is set, which differs from an empty region.
    std::optional<TRegion> Clip;
};

DQ_BEGIN_CLASS(TCanvas)
    b.Obj("Brush", TBrush::StaticClass(), &Self::Brush, &Self::SetBrush);
    b.Ord("CopyMode", IntegerTypeInfo(QStringLiteral("TCopyMode")), &Self::CopyMode, &Self::SetCopyMode, cmSrcCopy);
    b.Obj("Font", TFont::StaticClass(), &Self::Font, &Self::SetFont);
    b.Obj("Pen", TPen::StaticClass(), &Self::Pen, &Self::SetPen);
DQ_END_CLASS

TCanvas::TCanvas(int pixelsPerInch)
    : FPixelsPerInch(pixelsPerInch > 0 ? pixelsPerInch : 96),
      FFont(std::make_unique<TFont>()),
      FPen(std::make_unique<TPen>()),
      FBrush(std::make_unique<TBrush>()),
      FMetrics(&DefaultTextMetrics())
{
    // A font set in points keeps its size on this device.
    const int size = FFont->Size();
    FFont->SetPixelsPerInch(FPixelsPerInch);
    FFont->SetSize(size);
    // Connected after the font is set up; from here a brush change also updates the text
    // background.
    FBrush->OnChange = MakeMethod<&TCanvas::BrushChanged>(this);
}

TCanvas::~TCanvas()
{
    // A canvas freed while its own thread still holds it: the mutex must not
    // die locked.
    while (FLockCount.load() > 0) {
        --FLockCount;
        FLock.unlock();
    }
}

// Built on the first call and kept, so every caller gets the same pointer. The three functions
// below work alike.
const TTypeInfo *TypeInfoFillStyle()
{
    static const TTypeInfo *t =
        EnumTypeInfo(QStringLiteral("TFillStyle"), {QStringLiteral("fsSurface"), QStringLiteral("fsBorder")});
    return t;
}

const TTypeInfo *TypeInfoFillMode()
{
    static const TTypeInfo *t =
        EnumTypeInfo(QStringLiteral("TFillMode"), {QStringLiteral("fmAlternate"), QStringLiteral("fmWinding")});
    return t;
}

const TTypeInfo *TypeInfoCanvasStates()
{
    static const TTypeInfo *t =
        EnumTypeInfo(QStringLiteral("TCanvasStates"), {QStringLiteral("csHandleValid"), QStringLiteral("csFontValid"),
                                                       QStringLiteral("csPenValid"), QStringLiteral("csBrushValid")});
    return t;
}

const TTypeInfo *TypeInfoProgressStage()
{
    static const TTypeInfo *t = EnumTypeInfo(
        QStringLiteral("TProgressStage"),
        {QStringLiteral("psStarting"), QStringLiteral("psRunning"), QStringLiteral("psEnding")});
    return t;
}

void TCanvas::SetFont(TFont *Value)
{
    // Text after text in one font selects the font the canvas has already:
    // taking it over again would change nothing (nothing listens to the
    // canvas font's changes), so it is compared instead of copied.
    if (Value && Value != FFont.get()) {
        // The other font's height is taken at this font's resolution, so fonts made for different
        // devices compare correctly. A property added to TFont must be added here too, or a change
        // in it alone would be ignored.
        const TFont &f = *FFont;
        if (f.Height() == Value->HeightAt(f.PixelsPerInch()) && f.Style() == Value->Style() &&
            f.Color() == Value->Color() && f.Charset() == Value->Charset() && f.Pitch() == Value->Pitch() &&
            f.Orientation() == Value->Orientation() && f.Quality() == Value->Quality() &&
            f.CharWidth() == Value->CharWidth() && f.Name() == Value->Name())
            return;
    }
    FFont->Assign(Value);
}

void TCanvas::SetPixelsPerInch(int Value)
{
    if (Value <= 0 || Value == FPixelsPerInch)
        return;
    FPixelsPerInch = Value;
    if (FFont->PixelsPerInch() != Value) {
        // The size is read before the resolution changes and set again afterwards, so the point
        // size is what survives.
        const int size = FFont->Size();
        FFont->SetPixelsPerInch(Value);
        FFont->SetSize(size);
    }
}

void TCanvas::SetMetrics(TextMetrics *Value)
{
    // Null goes back to the default metrics, so FMetrics can be used without a test. The canvas
    // does not own the object, which must outlive its use here.
    FMetrics = Value ? Value : &DefaultTextMetrics();
}

void TCanvas::BrushChanged(TObject *)
{
    // A solid brush gives text an opaque background in the brush colour; other styles let what is
    // below show through.
    FBkMode = FBrush->Style() == bsSolid ? bkOpaque : bkTransparent;
    FBkColor = FBrush->Color();
}

void TCanvas::SetTextJustification(int BreakExtra, int BreakCount)
{
    // A count of zero or less turns justification off and clears the extra width too. ExtTextOut
    // divides by the count only when it is above zero.
    FBreakExtra = BreakCount > 0 ? BreakExtra : 0;
    FBreakCount = std::max(0, BreakCount);
}

// ---------------------------------------------------------------------------
// Lines and shapes

void TCanvas::LineTo(int X, int Y)
{
    DoPolyline({FPenPos, TPoint{X, Y}});
    FPenPos = TPoint{X, Y};
}

void TCanvas::Rectangle(int X1, int Y1, int X2, int Y2)
{
    DoRectangle(normalized(X1, Y1, X2, Y2));
}

void TCanvas::RoundRect(int X1, int Y1, int X2, int Y2, int X3, int Y3)
{
    // The sign of the corner sizes is dropped, so -8 rounds like 8.
    DoRoundRect(normalized(X1, Y1, X2, Y2), std::abs(X3), std::abs(Y3));
}

void TCanvas::Ellipse(int X1, int Y1, int X2, int Y2)
{
    DoEllipse(normalized(X1, Y1, X2, Y2));
}

void TCanvas::Polygon(const QList<TPoint> &Points)
{
    // Fewer than two points are ignored without an error.
    if (Points.size() >= 2)
        DoPolygon(Points);
}

void TCanvas::Polyline(const QList<TPoint> &Points)
{
    if (Points.size() >= 2)
        DoPolyline(Points);
}

void TCanvas::Arc(int X1, int Y1, int X2, int Y2, int X3, int Y3, int X4, int Y4)
{
    // Only the bounding box is put in order. The two points pass on as given, because their order
    // carries meaning. Chord and Pie do the same.
    DoArc(TArcKind::Arc, normalized(X1, Y1, X2, Y2), TPoint{X3, Y3}, TPoint{X4, Y4});
}

void TCanvas::Chord(int X1, int Y1, int X2, int Y2, int X3, int Y3, int X4, int Y4)
{
    DoArc(TArcKind::Chord, normalized(X1, Y1, X2, Y2), TPoint{X3, Y3}, TPoint{X4, Y4});
}

void TCanvas::Pie(int X1, int Y1, int X2, int Y2, int X3, int Y3, int X4, int Y4)
{
    DoArc(TArcKind::Pie, normalized(X1, Y1, X2, Y2), TPoint{X3, Y3}, TPoint{X4, Y4});
}

void TCanvas::FillRect(const TRect &Rect)
{
    if (!Rect.IsEmpty())
        DoFillRect(Rect);
}

void TCanvas::FrameRect(const TRect &Rect)
{
    if (!Rect.IsEmpty())
        DoFrameRect(Rect);
}

void TCanvas::DrawFocusRect(const TRect &Rect)
{
    if (!Rect.IsEmpty())
        DoFocusRect(Rect);
}

void TCanvas::FloodFill(int X, int Y, TColor Color, TFillStyle FillStyle)
{
    DoFloodFill(X, Y, Color, FillStyle);
}

void TCanvas::CopyRect(const TRect &Dest, TCanvas *Canvas, const TRect &Source)
{
    if (Canvas && !Dest.IsEmpty() && !Source.IsEmpty())
        DoCopyRect(Dest, Canvas, Source);
}

void TCanvas::BrushCopy(const TRect &Dest, TBitmap *Bitmap, const TRect &Source, TColor Color)
{
    if (Bitmap && !Bitmap->Empty() && !Dest.IsEmpty() && !Source.IsEmpty())
        DoBrushCopy(Dest, Bitmap, Source, Color);
}

// ---------------------------------------------------------------------------
// Text

void TCanvas::TextOut(int X, int Y, const QString &Text)
{
    ExtTextOut(X, Y, 0, nullptr, Text);
    FPenPos = TPoint{X + TextWidth(Text), Y};
}

void TCanvas::TextRect(const TRect &Rect, int X, int Y, const QString &Text)
{
    // A clear brush leaves the background of the rectangle alone; any other style asks for it to
    // be filled.
    unsigned options = etoClipped;
    if (FBrush->Style() != bsClear)
        options |= etoOpaque;
    ExtTextOut(X, Y, options, &Rect, Text);
}

// Resolves everything the output needs into one TTextOutput, so that DoTextOut has neither to
// measure nor to align. The colour comes from the canvas font even when another font is passed.
void TCanvas::ExtTextOut(int X, int Y, unsigned Options, const TRect *Clip, const QString &Text,
                         const QList<int> *Advances, const TFontSpec *Font, const TTextMetric *Metric)
{
    TTextOutput o;
    o.X = X;
    o.Y = Y;
    o.Options = Options;
    // Without a rectangle there is nothing to clip to or fill, so both options are removed.
    if (Clip)
        o.ClipRect = *Clip;
    else
        o.Options &= ~unsigned(etoClipped | etoOpaque);
    o.Text = Text;
    o.Font = Font ? *Font : FontSpec();
    o.Color = FFont->Color();
    // A given metric counts only together with its font; otherwise it is looked up for the font in
    // use.
    o.Metric = Font && Metric ? *Metric : FMetrics->GetTextMetric(o.Font);
    o.BkMode = FBkMode;
    o.BkColor = FBkColor;

    if (Advances && Advances->size() >= Text.size()) {
        // Every unit's advance is given: the font is not measured at all.
        o.Advances = Advances->size() == Text.size() ? *Advances : Advances->first(Text.size());
    } else {
        // Measured with no extra spacing, because FCharExtra is added in the loop below and would
        // count twice. A list shorter than the text overrides just the first advances.
        o.Advances = FMetrics->CharAdvances(o.Font, Text, 0);
        if (Advances)
            for (qsizetype i = 0; i < Advances->size(); ++i)
                o.Advances[i] = Advances->at(i);
    }
    // Widths given by the caller are not justified, though FCharExtra is still added to them.
    const bool justify = !Advances && FBreakCount > 0;
    if (FCharExtra != 0 || justify) {
        int breaks = 0;
        for (qsizetype i = 0; i < Text.size(); ++i) {
            // The second half of a surrogate pair is skipped, so one character gets the extra
            // spacing once.
            if (Text.at(i).isLowSurrogate() && i > 0 && Text.at(i - 1).isHighSurrogate())
                continue;
            o.Advances[i] += FCharExtra;
            // Justification goes to the blanks, the first ones taking the remainder.
            if (justify && Text.at(i) == u' ' && breaks < FBreakCount) {
                // An extra of 7 over 3 blanks gives 3, 2 and 2; -7 gives -3, -2 and -2. Blanks
                // beyond the count get nothing, so the sum equals FBreakExtra when the text has
                // enough blanks.
                o.Advances[i] += FBreakExtra / FBreakCount + (breaks < std::abs(FBreakExtra % FBreakCount) ? (FBreakExtra < 0 ? -1 : 1) : 0);
                ++breaks;
            }
        }
    }
    for (int a : std::as_const(o.Advances))
        o.Width += a;

    // Alignment offsets along the text direction (dx) and across it (dy).
    int dx = 0;
    int dy = 0;
    // The mask 6 keeps the horizontal alignment bits and 24 the vertical ones. Centring a width of
    // 101 moves the start by -50, as the division truncates.
    switch (FTextAlign & 6u) {
    case taRight:
        dx = -o.Width;
        break;
    case taCenter:
        dx = -o.Width / 2;
        break;
    default:
        break;
    }
    switch (FTextAlign & 24u) {
    case taBottom:
        dy = -o.Metric.Height;
        break;
    case taBaseline:
        dy = -o.Metric.Ascent;
        break;
    default:
        break;
    }
    if (o.Font.Orientation % 3600 == 0) {
        o.Origin = TPoint{X + dx, Y + dy};
    } else {
        // Orientation is in tenths of a degree, counterclockwise, while y grows downwards. At 900,
        // dx = -40 and dy = 0 put the origin 40 below Y, so right-aligned text runs upwards and
        // ends at the given point.
        const double a = o.Font.Orientation / 10.0 * M_PI / 180.0;
        const double c = std::cos(a);
        const double s = std::sin(a);
        o.Origin = TPoint{X + static_cast<int>(std::lround(dx * c + dy * s)),
                          Y + static_cast<int>(std::lround(-dx * s + dy * c))};
    }
    DoTextOut(o);
}

int TCanvas::TextWidth(const QString &Text) const
{
    return FMetrics->TextWidth(FontSpec(), Text, FCharExtra);
}

int TCanvas::TextHeight(const QString &) const
{
    // The height depends on the font alone; the text is not looked at.
    return FMetrics->TextHeight(FontSpec());
}

TSize TCanvas::TextExtent(const QString &Text) const
{
    return TSize{TextWidth(Text), TextHeight(Text)};
}

QList<int> TCanvas::TextAdvances(const QString &Text) const
{
    return FMetrics->CharAdvances(FontSpec(), Text, FCharExtra);
}

QList<int> TCanvas::TextAdvances(const TFontSpec &Font, const QString &Text) const
{
    return FMetrics->CharAdvances(Font, Text, FCharExtra);
}

void TCanvas::TextAdvances(const TFontSpec &Font, const QString &Text, QList<int> &Out, TTextMetric *Metric) const
{
    FMetrics->FillCharAdvances(Font, Text, FCharExtra, Out, Metric);
}

TTextMetric TCanvas::GetTextMetric() const
{
    return FMetrics->GetTextMetric(FontSpec());
}

// ---------------------------------------------------------------------------
// Pictures

void TCanvas::Draw(int X, int Y, TGraphic *Graphic)
{
    if (Graphic && !Graphic->Empty())
        DoStretchDraw(Bounds(X, Y, Graphic->Width(), Graphic->Height()), Graphic);
}

void TCanvas::StretchDraw(const TRect &Rect, TGraphic *Graphic)
{
    if (Graphic && !Graphic->Empty() && !Rect.IsEmpty())
        DoStretchDraw(Rect, Graphic);
}

// ---------------------------------------------------------------------------
// Clip

void TCanvas::SelectClipRgn(const TRegion *Region)
{
    if (Region)
        FClip = *Region;
    else
        FClip.reset();
    ClipChanged();
}

void TCanvas::IntersectClipRect(const TRect &Rect)
{
    const TRegion r(Rect);
    // With no clip set, the rectangle itself becomes the clip.
    FClip = FClip ? FClip->Intersected(r) : r;
    ClipChanged();
}

void TCanvas::ExcludeClipRect(const TRect &Rect)
{
    // Subtracting needs an area to start from. Without a clip that is the device area, or the huge
    // rectangle when the device size is unknown.
    TRect all = DeviceRect();
    if (all.IsEmpty())
        all = kHugeRect;
    const TRegion base = FClip ? *FClip : TRegion(all);
    FClip = base.Subtracted(TRegion(Rect));
    ClipChanged();
}

bool TCanvas::GetClipRgn(TRegion &Region) const
{
    // Region is left untouched when there is no clip.
    if (!FClip)
        return false;
    Region = *FClip;
    return true;
}

TRect TCanvas::ClipRect() const
{
    return FClip ? FClip->BoundingRect() : DeviceRect();
}

// ---------------------------------------------------------------------------
// State

int TCanvas::SaveState()
{
    State s;
    s.Font = std::make_unique<TFont>();
    s.Font->SetPixelsPerInch(FFont->PixelsPerInch());
    s.Font->Assign(FFont.get());
    s.Pen = std::make_unique<TPen>();
    s.Pen->Assign(FPen.get());
    s.Brush = std::make_unique<TBrush>();
    s.Brush->Assign(FBrush.get());
    s.CopyMode = FCopyMode;
    s.PenPos = FPenPos;
    s.CharExtra = FCharExtra;
    s.BreakExtra = FBreakExtra;
    s.BreakCount = FBreakCount;
    s.TextAlign = FTextAlign;
    s.BkMode = FBkMode;
    s.BkColor = FBkColor;
    s.Clip = FClip;
    FStates.push_back(std::move(s));
    // The new depth is the level to pass to RestoreState: 1 for the first save.
    return static_cast<int>(FStates.size());
}

bool TCanvas::RestoreState(int Level)
{
    const int depth = static_cast<int>(FStates.size());
    // Negative levels count from the top: at depth 3, -1 means 3 and -2 means 2. Zero and levels
    // outside the stack return false and change nothing.
    if (Level < 0)
        Level = depth + Level + 1;
    if (Level < 1 || Level > depth)
        return false;
    // Moved out before the resize destroys it. Levels above it are dropped too: restoring level 1
    // of 3 leaves the stack empty.
    State s = std::move(FStates[Level - 1]);
    FStates.resize(Level - 1);
    FFont->Assign(s.Font.get());
    FPen->Assign(s.Pen.get());
    // Assigning the brush can run BrushChanged, which overwrites the background mode and colour,
    // so those two must be restored after it.
    FBrush->Assign(s.Brush.get());
    FCopyMode = s.CopyMode;
    FPenPos = s.PenPos;
    FCharExtra = s.CharExtra;
    FBreakExtra = s.BreakExtra;
    FBreakCount = s.BreakCount;
    FTextAlign = s.TextAlign;
    FBkMode = s.BkMode;
    FBkColor = s.BkColor;
    FClip = s.Clip;
    ClipChanged();
    return true;
}

// ---------------------------------------------------------------------------
// Locking

void TCanvas::Lock()
{
    FLock.lock();
    // Counted only once the mutex is held, and lowered in Unlock before it is released.
    ++FLockCount;
}

void TCanvas::Unlock()
{
    // An Unlock without a matching Lock does nothing.
    if (FLockCount.load() <= 0)
        return;
    --FLockCount;
    FLock.unlock();
}

bool TCanvas::TryLock()
{
    // Returns at once when the mutex is taken, leaving the count alone. After true the caller owes
    // one Unlock.
    if (!FLock.try_lock())
        return false;
    ++FLockCount;
    return true;
}
