// A PDF page's content as a painter draws it: colours, pens and brushes,
// paths, shapes, clipping and copies, following the pixel rules of the
// image canvas, and drawing through a toolkit painter that goes onto the
// page as a picture. Text is drawn in PdfText.cpp, pictures are named in
// PdfImages.cpp.
#include "platform/print/PdfDocument.h"

#include <QImage>
#include <QPainter>
#include <QPicture>

#include <algorithm>
#include <cmath>

#include "platform/core/GuiOnDemand.h"
#include "platform/core/ThreadTable.h"
#include "platform/gui/Picture.h"
#include "platform/gui/QtCanvas.h"
#include "platform/print/PdfDocumentParts.h"

namespace {

// A pen width of 0 or less still draws a line one pixel wide.
int PenWidth(const TCanvas &c)
{
    return std::max(1, c.Pen()->Width());
}

bool PenVisible(const TCanvas &c)
{
    return c.Pen()->Style() != psClear && c.Pen()->Mode() != pmNop;
}

// Degrees counter-clockwise from the right, as PathArc takes them. The sign of y is turned because
// device y runs down: a point straight above the centre gives 90.
double RayAngle(double cx, double cy, const TPoint &p)
{
    return std::atan2(-(p.Y - cy), p.X - cx) * 180.0 / M_PI;
}

// The colour components k / 255 as numbers, formatted once.
struct PdfColorComponents
{
    // The texts are not zero-terminated; Length holds their sizes. A component may be at most 7
    // characters long, because AppendColor gives each one 8 bytes including the space after it.
    char Text[256][8];
    unsigned char Length[256];

    PdfColorComponents()
    {
        for (int k = 0; k < 256; ++k) {
            char buf[PdfNumberMaxLength];
            Length[k] = static_cast<unsigned char>(PdfFormatNumber(k / 255.0, 3, buf));
            std::memcpy(Text[k], buf, Length[k]);
        }
    }
};

} // namespace

void AppendColor(PdfBytes &out, TColor color, const char (&op)[3])
{
    // Built once, at the first call, and just read from then on, so threads can share it. The last
    // colour below does change, and is therefore kept per thread.
    static const PdfColorComponents components;
    // Most calls repeat the colour before (a text colour, a frame colour):
    // its three components are written out once and copied after.
    struct LastColor
    {
        bool Known = false;
        TColor Color = clBlack;
        int Length = 0;
        char Text[3 * 8];
    };
    thread_local LastColor last;
    // Known is needed because Color starts as black: without it a first call with black would
    // match and write an empty text.
    if (!last.Known || color != last.Color) {
        const QRgb rgb = ColorToQColor(color).rgb();
        const int parts[3] = {qRed(rgb), qGreen(rgb), qBlue(rgb)};
        int length = 0;
        for (int part : parts) {
            std::memcpy(last.Text + length, components.Text[part], components.Length[part]);
            length += components.Length[part];
            last.Text[length++] = ' ';
        }
        last.Length = length;
        last.Color = color;
        last.Known = true;
    }
    // The whole 24-byte buffer is copied whatever its used length, as a copy of fixed size is
    // quick. The pointer then moves by the used length alone, so the operator overwrites the
    // surplus and Commit cuts off the rest. Hence room for 24 bytes plus the operator's 3.
    char *p = out.Reserve(sizeof last.Text + 3);
    std::memcpy(p, last.Text, sizeof last.Text);
    p += last.Length;
    *p++ = op[0];
    *p++ = op[1];
    *p++ = '\n';
    out.Commit(p);
}

namespace {

void AppendRect(PdfBytes &out, double x, double y, double w, double h)
{
    AppendNums(out, {x, y, w, h});
    out += " re\n";
}

void AppendIntRect(PdfBytes &out, int x, int y, int w, int h)
{
    out.AppendInt(x);
    out += ' ';
    out.AppendInt(y);
    out += ' ';
    out.AppendInt(w);
    out += ' ';
    out.AppendInt(h);
    out += " re\n";
}

// "x y w h re\nW n\n" at P, for values below 10^9 either way; the end.
constexpr size_t kClipRectLength = 4 * (PdfBytes::PdfSmallIntLength + 1) + 8;
// Writes without checking for room or range: the caller must have reserved kClipRectLength bytes
// and passed the four values through SmallInts. Four numbers, three spaces and the eight closing
// characters fit with one byte to spare.
char *PutClipRect(char *p, int x, int y, int w, int h)
{
    p = PdfBytes::PutInt(p, x);
    *p++ = ' ';
    p = PdfBytes::PutInt(p, y);
    *p++ = ' ';
    p = PdfBytes::PutInt(p, w);
    *p++ = ' ';
    p = PdfBytes::PutInt(p, h);
    return PdfBytes::Put(p, " re\nW n\n");
}

// Both bounds are excluded: 999999999 passes and 1000000000 does not. Callers fall back to
// AppendInt when this fails.
bool SmallInts(std::initializer_list<int> values)
{
    for (int v : values)
        if (v <= -1000000000 || v >= 1000000000)
            return false;
    return true;
}

} // namespace

PdfPagePainter::PdfPagePainter(PdfDocumentWriter *Writer)
    : FWriter(Writer), FState(std::make_unique<PdfDrawState>())
{
}

PdfPagePainter::~PdfPagePainter() = default;

// Begins a page and clears what the page before left in the painter. FState is kept, so pictures
// and patterns already known to the document are found again on later pages.
void PdfPagePainter::StartPage(const PrintPageGeometry &Page)
{
    // The sizes are tested as "not greater than zero" so that NaN, which fails each comparison, is
    // refused too.
    if (!(Page.WidthPoints > 0) || !(Page.HeightPoints > 0) || !std::isfinite(Page.WidthPoints)
        || !std::isfinite(Page.HeightPoints) || Page.DpiX <= 0 || Page.DpiY <= 0)
        throw EPrintError(QStringLiteral("Page without size: %1 x %2 points").arg(Page.WidthPoints).arg(Page.HeightPoints));
    // The document's fonts need the GUI application.
    DQNeedGuiApplication();
    // The painter goes before the picture it records into. Painting that was not flushed is lost
    // here.
    FPainter.reset();
    FPicture.reset();
    FDrawn = PdfDrawnPagePtr(new PdfDrawnPage);
    FDrawn->Geometry = Page;
    ++FState->PageSerial;
    FOut.Clear();
    FTextOpen = false;
    FLineKnown = false;
    FFill.reset();
    FTextFont = nullptr;
    // Device pixels, y down, the origin at the printable area's corner.
    const double sx = 72.0 / Page.DpiX;
    const double sy = 72.0 / Page.DpiY;
    // At 300 dpi, without offset, on a page 842 points high, the scale is 0.24: pixel 0,0 lands at
    // 0,842 and pixel 100,100 at 24,818. The later drawing methods can therefore write plain
    // device pixels.
    AppendNums(FOut, {sx, 0, 0, -sy, Page.OffsetX * sx, Page.HeightPoints - Page.OffsetY * sy});
    FOut += " cm\n";
}

// Hands the drawn page over and leaves the painter without one, so a second call throws until
// StartPage is called again. Pending painter output comes first, since it can still add a resource
// and content to the page.
PdfDrawnPagePtr PdfPagePainter::FinishPage()
{
    if (!FDrawn)
        throw EPrintError(QStringLiteral("No PDF page is being drawn"));
    FlushPainter();
    EndText();
    PdfDrawnPagePtr page = std::move(FDrawn);
    // Widths and characters of the used glyphs are copied out of the drawing font and the pointer
    // is cleared, so the finished page no longer depends on the painter's fonts.
    for (PdfDrawnPage::FontUse &use : page->Fonts) {
        const PdfDrawFont &font = *use.Font;
        use.Glyphs.reserve(use.Ids.size());
        for (quint32 glyph : use.Ids)
            use.Glyphs.push_back({glyph, font.Glyphs[glyph].Width, font.Glyphs[glyph].PageChar});
        use.Ids = {};
        use.Font = nullptr;
    }
    // A page whose names are all given is compressed here, on the thread
    // that drew it.
    if (page->Marked) {
        // Marks are still to be replaced by names, which needs the plain bytes. They are copied,
        // because the buffer is cleared below and used again.
        page->Content = QByteArray(FOut.View().data(), FOut.View().size());
    } else {
        page->Content = FState->Deflater.Packed(FOut.View(), PdfStreamKind::Content);
        page->Packed = true;
    }
    FOut.Clear();
    return page;
}

// Made at the first request and returned again until FlushPainter ends it. It records into a
// QPicture, so nothing reaches the page content before the flush.
QPainter *PdfPagePainter::Painter()
{
    if (!FPainter) {
        FPicture = std::make_unique<QPicture>();
        FPainter = std::make_unique<QPainter>(FPicture.get());
    }
    return FPainter.get();
}

// What was painted goes onto the page as a picture over the content, at
// the device's resolution or less (at most 16 million pixels).
void PdfPagePainter::FlushPainter()
{
    if (!FPainter)
        return;
    // Recording must end before the picture's bounds are read and it is played back.
    FPainter->end();
    FPainter.reset();
    std::unique_ptr<QPicture> picture = std::move(FPicture);
    const QRect bounds = picture->boundingRect();
    if (bounds.isEmpty())
        return;
    // Painting of 8000 x 8000 pixels gives the root of 16 / 64, so 0.5 and an image of 4000 x
    // 4000. Smaller painting keeps scale 1 and is not enlarged.
    const double scale = std::min(1.0, std::sqrt(16e6 / (double(bounds.width()) * bounds.height())));
    // The lower limit of 1 keeps a very thin painting from being rounded to an empty image.
    QImage image(std::max(1, int(bounds.width() * scale)), std::max(1, int(bounds.height() * scale)),
                 QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    {
        QPainter p(&image);
        // Coordinates pass through these in reverse: first the bounds' corner moves to the origin,
        // then the result is shrunk.
        p.scale(scale, scale);
        p.translate(-bounds.left(), -bounds.top());
        picture->play(&p);
    }
    const int index = UseQImage(image);
    if (index == -1)
        return;
    // A text object must be closed before q, which PDF does not allow between BT and ET.
    EndText();
    FOut += "q\n";
    // QRect's right and bottom are the last pixels inside, while TRect ends one past them.
    DrawImage(TRect{bounds.left(), bounds.top(), bounds.right() + 1, bounds.bottom() + 1}, index);
    FOut += "Q\n";
}

// Closes an open text object; otherwise does nothing. The next BT starts with a fresh text matrix,
// so a line position remembered from this one would be wrong and is forgotten.
void PdfPagePainter::EndText()
{
    if (FTextOpen) {
        FOut += "ET\n";
        FTextOpen = false;
        FLineKnown = false;
    }
}

// Saves the graphics state and clips to the canvas's region and to Extra, where given. Each call
// needs one End, so the callers that can return early do it before Begin. Colours, pen settings
// and clip last until that End.
void PdfPagePainter::Begin(const TCanvas &Canvas, const TRect *Extra)
{
    EndText();
    const bool clipped = Canvas.HasClip();
    if (!clipped && Extra) {
        // The common case, a text in its own rectangle: one room check.
        const int w = std::max(0, Extra->Width()), h = std::max(0, Extra->Height());
        if (SmallInts({Extra->Left, Extra->Top, w, h})) {
            // Room for "q\n" and the clip is reserved in one step, and both are written before the
            // single Commit.
            char *p = PdfBytes::Put(FOut.Reserve(2 + kClipRectLength), "q\n");
            FOut.Commit(PutClipRect(p, Extra->Left, Extra->Top, w, h));
            return;
        }
    }
    FOut += "q\n";
    if (clipped) {
        TRegion region;
        Canvas.GetClipRgn(region);
        const QList<TRect> rects = region.Rects();
        // An empty region must hide everything. W needs a path to clip with, so an empty rectangle
        // stands for it.
        if (rects.isEmpty())
            FOut += "0 0 0 0 re\n";
        // All rectangles go into one path before W, which clips to their union; a W for each would
        // leave just their intersection.
        for (const TRect &r : rects)
            AppendIntRect(FOut, r.Left, r.Top, r.Width(), r.Height());
        FOut += "W n\n";
    }
    if (Extra) {
        // This second clip intersects with the region above. A negative width or height counts as
        // 0, because re would draw it towards the other side.
        const int w = std::max(0, Extra->Width()), h = std::max(0, Extra->Height());
        if (SmallInts({Extra->Left, Extra->Top, w, h})) {
            FOut.Commit(PutClipRect(FOut.Reserve(kClipRectLength), Extra->Left, Extra->Top, w, h));
            return;
        }
        AppendIntRect(FOut, Extra->Left, Extra->Top, w, h);
        FOut += "W n\n";
    }
}

void PdfPagePainter::End()
{
    FOut += "Q\n";
}

// Lower-case rg sets the fill colour and upper-case RG the stroke colour; the two are independent,
// so setting one leaves the other.
void PdfPagePainter::SetFill(TColor Color)
{
    AppendColor(FOut, Color, "rg");
}

void PdfPagePainter::SetStroke(TColor Color)
{
    AppendColor(FOut, Color, "RG");
}

// Writes colour, width, joins, caps and dashes for the strokes up to the next End. False means an
// invisible pen with nothing written, and the caller must then not stroke.
bool PdfPagePainter::ApplyPen(const TCanvas &Canvas, bool SquareCapsWhenThick)
{
    if (!PenVisible(Canvas))
        return false;
    // Two pen modes replace the pen's colour by black or white; the others that reach this point
    // draw with the colour as it is.
    TColor color = Canvas.Pen()->Color();
    if (Canvas.Pen()->Mode() == pmBlack)
        color = clBlack;
    else if (Canvas.Pen()->Mode() == pmWhite)
        color = clWhite;
    SetStroke(color);
    const int w = PenWidth(Canvas);
    const QList<double> dashes = DQPenDashPattern(Canvas.Pen()->Style());
    // Thick lines end square; a one-pixel line ends at its end point.
    const bool square = w > 1 && (dashes.isEmpty() || SquareCapsWhenThick);
    FOut.AppendInt(w);
    FOut += square ? " w 0 j 2 J\n" : " w 0 j 0 J\n";
    // A solid pen writes no dash array: dashes set earlier ended with the Q of their own shape.
    if (!dashes.isEmpty()) {
        FOut += '[';
        for (double d : dashes) {
            FOut.AppendNumber(d);
            FOut += ' ';
        }
        FOut += "] 0 d\n";
    }
    return true;
}

// Sets the fill and tells whether there is one. A bitmap brush counts before the style is looked
// at, so it fills even with style bsClear.
bool PdfPagePainter::ApplyBrush(const TCanvas &Canvas)
{
    TBrush *brush = Canvas.Brush();
    const bool pattern = brush->Bitmap() && !brush->Bitmap()->Empty();
    if (!pattern && (brush->Style() == bsClear || brush->Color() == clNone))
        return false;
    if (!pattern && brush->Style() != bsSolid) {
        const QRgb rgb = ColorToQColor(brush->Color()).rgb();
        // For a pattern without colours, scn takes the three colour components first and the
        // pattern's name last; cs must have chosen the pattern colour space before.
        FOut += "/CsP cs ";
        AppendNums(FOut, {qRed(rgb) / 255.0, qGreen(rgb) / 255.0, qBlue(rgb) / 255.0});
        FOut += " /";
        PutPatternName(brush->Style());
        FOut += " scn\n";
        return true;
    }
    // A bitmap brush fills with the brush colour.
    SetFill(brush->Color() == clNone ? clBlack : brush->Color());
    return true;
}

void PdfPagePainter::PathRect(double X, double Y, double W, double H)
{
    AppendRect(FOut, X, Y, W, H);
}

// Adds an arc as Bezier curves without painting it. The span is cut into equal parts of at most 90
// degrees, each one curve: 360 gives 4 parts, 100 gives 2 of 50. A negative span runs clockwise,
// as step keeps its sign.
void PdfPagePainter::PathArc(double Cx, double Cy, double Rx, double Ry, double StartDeg, double SpanDeg,
                             bool MoveFirst)
{
    // Angles counter-clockwise with y up; the page has y down.
    const int segments = std::max(1, static_cast<int>(std::ceil(std::abs(SpanDeg) / 90.0)));
    const double step = SpanDeg / segments * M_PI / 180.0;
    double a = StartDeg * M_PI / 180.0;
    auto pt = [&](double t, double &x, double &y) {
        x = Cx + Rx * std::cos(t);
        y = Cy - Ry * std::sin(t);
    };
    double x0, y0;
    pt(a, x0, y0);
    // Without MoveFirst a straight line joins the arc to the current point. RoundRect gets its
    // sides this way, and the pie its first radius.
    AppendNums(FOut, {x0, y0});
    FOut += MoveFirst ? " m\n" : " l\n";
    // The distance of the control points along the tangents, relative to the radius; about 0.5523
    // for a quarter circle.
    const double k = 4.0 / 3.0 * std::tan(step / 4.0);
    for (int i = 0; i < segments; ++i, a += step) {
        const double b = a + step;
        const double x1 = Cx + Rx * (std::cos(a) - k * std::sin(a));
        const double y1 = Cy - Ry * (std::sin(a) + k * std::cos(a));
        const double x2 = Cx + Rx * (std::cos(b) + k * std::sin(b));
        const double y2 = Cy - Ry * (std::sin(b) - k * std::cos(b));
        double x3, y3;
        pt(b, x3, y3);
        AppendNums(FOut, {x1, y1, x2, y2, x3, y3});
        FOut += " c\n";
    }
}

void PdfPagePainter::PathEllipse(double X, double Y, double W, double H)
{
    PathArc(X + W / 2, Y + H / 2, W / 2, H / 2, 0, 360, true);
    FOut += "h\n";
}

void PdfPagePainter::Polyline(const TCanvas &Canvas, const QList<TPoint> &Points)
{
    if (Points.size() < 2 || !PenVisible(Canvas))
        return;
    Begin(Canvas);
    ApplyPen(Canvas);
    QList<QPointF> poly;
    // Strokes run through pixel centres, so a one-pixel line covers whole pixels instead of two
    // halves.
    for (const TPoint &p : Points)
        poly.append(QPointF(p.X + 0.5, p.Y + 0.5));
    // From 10,5 to 20,5 the centres are 10.5 and 20.5; half a step back gives 10 to 20, which
    // covers pixels 10 to 19. Slanted lines step by their longer axis. Equal points are excluded,
    // as len would be 0.
    if (PenWidth(Canvas) == 1 && poly.size() == 2 && poly[0] != poly[1]) {
        // A one-pixel line leaves out its last pixel.
        const QPointF d = poly[1] - poly[0];
        const double len = std::max(std::abs(d.x()), std::abs(d.y()));
        poly[1] -= d / len * 0.5;
        poly[0] -= d / len * 0.5;
    }
    for (qsizetype i = 0; i < poly.size(); ++i) {
        AppendNums(FOut, {poly[i].x(), poly[i].y()});
        FOut += i == 0 ? " m\n" : " l\n";
    }
    FOut += "S\n";
    End();
}

void PdfPagePainter::Polygon(const TCanvas &Canvas, const QList<TPoint> &Points)
{
    if (Points.size() < 2)
        return;
    Begin(Canvas);
    // The path is written twice, because painting uses it up and the two differ: the fill follows
    // pixel edges, the outline pixel centres half a pixel further.
    auto path = [&](double d) {
        for (qsizetype i = 0; i < Points.size(); ++i) {
            AppendNums(FOut, {Points[i].X + d, Points[i].Y + d});
            FOut += i == 0 ? " m\n" : " l\n";
        }
        FOut += "h\n";
    };
    if (ApplyBrush(Canvas)) {
        path(0);
        FOut += "f*\n";
    }
    // Pen settings come before the path, since PDF allows no such operators between building a
    // path and painting it.
    if (ApplyPen(Canvas)) {
        path(0.5);
        FOut += "S\n";
    }
    End();
}

void PdfPagePainter::Rectangle(const TCanvas &Canvas, const TRect &Rect)
{
    Begin(Canvas);
    const bool pen = PenVisible(Canvas);
    // Without a pen the filled area is one pixel smaller, as on the platform.
    if (ApplyBrush(Canvas)) {
        if (pen)
            PathRect(Rect.Left, Rect.Top, Rect.Width(), Rect.Height());
        else
            PathRect(Rect.Left, Rect.Top, Rect.Width() - 1, Rect.Height() - 1);
        FOut += "f\n";
    }
    if (pen) {
        const int w = PenWidth(Canvas);
        // An inside-frame pen of width 5 moves in by 2: with Left at 10 its centre is 12.5 and the
        // stroke covers 10 to 15, so nothing sticks out of the rectangle.
        const double inset = (Canvas.Pen()->Style() == psInsideFrame && w > 1) ? (w - 1) / 2.0 : 0.0;
        const double x = Rect.Left + inset + 0.5;
        const double y = Rect.Top + inset + 0.5;
        const double ow = Rect.Width() - 1 - 2 * inset;
        const double oh = Rect.Height() - 1 - 2 * inset;
        ApplyPen(Canvas, true);
        // With no width or height left for an outline, a single line between the two corners is
        // drawn instead.
        if (ow <= 0 || oh <= 0) {
            AppendNums(FOut, {x, y});
            FOut += " m ";
            AppendNums(FOut, {x + ow, y + oh});
            FOut += " l S\n";
        } else {
            PathRect(x, y, ow, oh);
            FOut += "S\n";
        }
    }
    End();
}

void PdfPagePainter::RoundRect(const TCanvas &Canvas, const TRect &Rect, int EllipseWidth, int EllipseHeight)
{
    Begin(Canvas);
    const double x = Rect.Left + 0.5;
    const double y = Rect.Top + 0.5;
    const double w = Rect.Width() - 1;
    const double h = Rect.Height() - 1;
    // Radii are half the given ellipse and at most half a side, so that opposite corners cannot
    // overlap.
    const double rx = std::min(std::abs(EllipseWidth / 2.0), w / 2);
    const double ry = std::min(std::abs(EllipseHeight / 2.0), h / 2);
    auto path = [&] {
        if (rx <= 0 || ry <= 0) {
            PathRect(x, y, w, h);
            return;
        }
        // Corners go counter-clockwise from the top right. Each later arc first draws the straight
        // side to its own start, and h closes the right side.
        PathArc(x + w - rx, y + ry, rx, ry, 0, 90, true);
        PathArc(x + rx, y + ry, rx, ry, 90, 90, false);
        PathArc(x + rx, y + h - ry, rx, ry, 180, 90, false);
        PathArc(x + w - rx, y + h - ry, rx, ry, 270, 90, false);
        FOut += "h\n";
    };
    // Brush and pen are both set before the path, which is then written once and painted by one
    // operator: B for both, f or S for one.
    const bool fill = ApplyBrush(Canvas);
    const bool stroke = ApplyPen(Canvas);
    if (fill || stroke) {
        path();
        FOut += fill && stroke ? "B\n" : fill ? "f\n" : "S\n";
    }
    End();
}

void PdfPagePainter::Ellipse(const TCanvas &Canvas, const TRect &Rect)
{
    Begin(Canvas);
    const int pw = PenWidth(Canvas);
    // Visibility is tested too, because PenWidth gives a width even for a pen that draws nothing.
    const double inset = (PenVisible(Canvas) && Canvas.Pen()->Style() == psInsideFrame && pw > 1) ? (pw - 1) / 2.0 : 0.0;
    const bool fill = ApplyBrush(Canvas);
    const bool stroke = ApplyPen(Canvas);
    if (fill || stroke) {
        PathEllipse(Rect.Left + inset + 0.5, Rect.Top + inset + 0.5, Rect.Width() - 1 - 2 * inset,
                    Rect.Height() - 1 - 2 * inset);
        FOut += fill && stroke ? "B\n" : fill ? "f\n" : "S\n";
    }
    End();
}

void PdfPagePainter::Arc(const TCanvas &Canvas, TArcKind Kind, const TRect &Rect, const TPoint &Start,
                         const TPoint &EndPoint)
{
    const double x = Rect.Left + 0.5;
    const double y = Rect.Top + 0.5;
    const double w = Rect.Width() - 1;
    const double h = Rect.Height() - 1;
    // Start and EndPoint are whole pixel coordinates, so their angles are taken around a centre
    // without the half pixel that the drawn path has.
    const double cx = Rect.Left + w / 2;
    const double cy = Rect.Top + h / 2;
    const double a0 = RayAngle(cx, cy, Start);
    // The arc runs counter-clockwise from Start to EndPoint. From 90 to 0 the difference is -90,
    // which becomes 270; equal angles give the full 360.
    double span = RayAngle(cx, cy, EndPoint) - a0;
    if (span <= 0)
        span += 360;
    Begin(Canvas);
    // An open arc has no fill, and the test order keeps ApplyBrush from writing a colour for it.
    const bool fill = Kind != TArcKind::Arc && ApplyBrush(Canvas);
    const bool stroke = ApplyPen(Canvas);
    if (fill || stroke) {
        if (Kind == TArcKind::Pie) {
            AppendNums(FOut, {x + w / 2, y + h / 2});
            FOut += " m\n";
            PathArc(x + w / 2, y + h / 2, w / 2, h / 2, a0, span, false);
            FOut += "h\n";
        } else {
            PathArc(x + w / 2, y + h / 2, w / 2, h / 2, a0, span, true);
            if (Kind == TArcKind::Chord)
                FOut += "h\n";
        }
        FOut += fill && stroke ? "B\n" : fill ? "f\n" : "S\n";
    }
    End();
}

void PdfPagePainter::FillRect(const TCanvas &Canvas, const TRect &Rect)
{
    Begin(Canvas);
    if (ApplyBrush(Canvas)) {
        PathRect(Rect.Left, Rect.Top, Rect.Width(), Rect.Height());
        FOut += "f\n";
    }
    End();
}

// The frame takes the brush's colour and ignores the pen. It is four filled strips one pixel wide
// inside the rectangle; their shared corners are painted once, as they form one path.
void PdfPagePainter::FrameRect(const TCanvas &Canvas, const TRect &Rect)
{
    if (Canvas.Brush()->Style() == bsClear)
        return;
    Begin(Canvas);
    SetFill(Canvas.Brush()->Color());
    const int w = Rect.Width();
    const int h = Rect.Height();
    PathRect(Rect.Left, Rect.Top, w, 1);
    PathRect(Rect.Left, Rect.Bottom - 1, w, 1);
    PathRect(Rect.Left, Rect.Top, 1, h);
    PathRect(Rect.Right - 1, Rect.Top, 1, h);
    FOut += "f\n";
    End();
}

// A fixed black dotted outline, one pixel on and two off. Of the canvas just the clip matters
// here.
void PdfPagePainter::FocusRect(const TCanvas &Canvas, const TRect &Rect)
{
    Begin(Canvas);
    FOut += "0 0 0 RG 1 w 0 J [1 2] 0 d\n";
    PathRect(Rect.Left + 0.5, Rect.Top + 0.5, Rect.Width() - 1, Rect.Height() - 1);
    FOut += "S\n";
    End();
}

// Changes the current matrix, so it must stand between q and Q, as its callers arrange.
void PdfPagePainter::DrawImage(const TRect &Rect, int Image)
{
    if (Image == -1)
        return;
    // PDF draws a picture into the unit square with its top row at y = 1. For a rectangle from
    // 10,20 to 110,70 this writes 100 0 0 -50 10 70, which takes 0,1 to 10,20, the top left
    // corner.
    AppendNums(FOut, {double(Rect.Width()), 0, 0, double(-Rect.Height()), double(Rect.Left), double(Rect.Bottom)});
    FOut += " cm /";
    PutImageName(Image);
    FOut += " Do\n";
}

void PdfPagePainter::StretchDraw(const TCanvas &Canvas, const TRect &Rect, TGraphic *Graphic)
{
    // The picture is prepared before Begin, so a graphic that gives none leaves no unmatched q in
    // the content.
    const int image = UseImage(Graphic, Rect);
    if (image == -1)
        return;
    Begin(Canvas);
    DrawImage(Rect, image);
    End();
}

// Copies from a canvas that is a TQtCanvas with an image; other sources are ignored without an
// error.
void PdfPagePainter::CopyRect(const TCanvas &Canvas, const TRect &Dest, TCanvas *Source, const TRect &SourceRect)
{
    auto *src = dynamic_cast<TQtCanvas *>(Source);
    QImage *srcImage = src ? src->Image() : nullptr;
    if (!srcImage)
        return;
    // The sides are computed in 64 bits so that extreme coordinates cannot overflow, and the limit
    // is tested before copy allocates the pixels.
    const qint64 w = qint64(SourceRect.Right) - SourceRect.Left;
    const qint64 h = qint64(SourceRect.Bottom) - SourceRect.Top;
    if (w * h > kMaxGraphicPixels)
        throw EInvalidGraphicOperation(QStringLiteral("Source rectangle %1 x %2 is too large").arg(w).arg(h));
    const int image = UseQImage(srcImage->copy(SourceRect.ToQRect()));
    if (image == -1)
        return;
    Begin(Canvas);
    DrawImage(Dest, image);
    End();
}

void PdfPagePainter::BrushCopy(const TCanvas &Canvas, const TRect &Dest, TBitmap *Bitmap, const TRect &Source,
                               TColor Color)
{
    const qint64 sw = qint64(Source.Right) - Source.Left;
    const qint64 sh = qint64(Source.Bottom) - Source.Top;
    if (sw * sh > kMaxGraphicPixels)
        throw EInvalidGraphicOperation(QStringLiteral("Source rectangle %1 x %2 is too large").arg(sw).arg(sh));
    QImage part = Bitmap->ToImage().copy(Source.ToQRect()).convertToFormat(QImage::Format_ARGB32);
    // Alpha is left out of the comparison, so a translucent pixel of the searched colour matches
    // too. The replacement is opaque, because QColor's rgb gives alpha 255; other pixels keep
    // their alpha.
    const QRgb from = ColorToQColor(Color).rgb() & 0xFFFFFF;
    const QRgb to = ColorToQColor(Canvas.Brush()->Color()).rgb();
    for (int y = 0; y < part.height(); ++y) {
        auto *line = reinterpret_cast<QRgb *>(part.scanLine(y));
        for (int x = 0; x < part.width(); ++x)
            if ((line[x] & 0xFFFFFF) == from)
                line[x] = to;
    }
    const int image = UseQImage(part);
    if (image == -1)
        return;
    Begin(Canvas);
    DrawImage(Dest, image);
    End();
}
