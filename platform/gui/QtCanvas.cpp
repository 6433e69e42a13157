/*
 * Draws a canvas's shapes, images and text with a QPainter, which is either the canvas's own, a
 * borrowed one, or one opened for a single call on an image that a callback supplies. The drawing
 * methods open a Scope, which prepares the painter and cleans up when it goes out of scope, so
 * they may change pen, translation, clip and raster mode freely. When there is nothing to draw on,
 * the Scope tests false and the call returns without drawing. MakePen and MakeBrush translate the
 * canvas's current pen and brush for Qt. Text goes through a per-thread store of shaped characters
 * and is placed by the measured advances it arrives with.
 */
#include "platform/gui/QtCanvas.h"

#include "platform/gui/CharGlyphs.h"

#include <QFontMetricsF>
#include <QGlyphRun>
#include <QHash>
#include <QImage>
#include <QPaintDevice>
#include <QPainterPath>
#include <QRawFont>
#include <QTextLayout>
#include <QVarLengthArray>

#include <cmath>
#include <vector>

#include "platform/gui/Picture.h"

namespace {

// Maps a pen mode to the bitwise operation between pen colour (source) and existing pixels
// (destination). Modes without a case are plain drawing here: pmBlack and pmWhite get their colour
// in MakePen, and pmNop is stopped by PenVisible. With pmXor, a pen byte of FF over a pixel byte
// of 30 gives CF.
QPainter::CompositionMode penComposition(TPenMode mode)
{
    switch (mode) {
    case pmNot:
        return QPainter::RasterOp_NotDestination;
    case pmNotCopy:
        return QPainter::RasterOp_NotSource;
    case pmMerge:
        return QPainter::RasterOp_SourceOrDestination;
    case pmMask:
        return QPainter::RasterOp_SourceAndDestination;
    case pmXor:
        return QPainter::RasterOp_SourceXorDestination;
    case pmNotXor:
        return QPainter::RasterOp_NotSourceXorDestination;
    case pmNotMerge:
        return QPainter::RasterOp_NotSourceAndNotDestination;
    case pmNotMask:
        return QPainter::RasterOp_NotSourceOrNotDestination;
    case pmMaskPenNot:
        return QPainter::RasterOp_SourceAndNotDestination;
    case pmMaskNotPen:
        return QPainter::RasterOp_NotSourceAndDestination;
    case pmMergePenNot:
        return QPainter::RasterOp_SourceOrNotDestination;
    case pmMergeNotPen:
        return QPainter::RasterOp_NotSourceOrDestination;
    default:
        return QPainter::CompositionMode_SourceOver;
    }
}

// The same idea for images: the source is the picture being drawn. A copy mode without a case
// paints the picture normally.
QPainter::CompositionMode copyComposition(TCopyMode mode)
{
    switch (mode) {
    case cmSrcAnd:
        return QPainter::RasterOp_SourceAndDestination;
    case cmSrcPaint:
        return QPainter::RasterOp_SourceOrDestination;
    case cmSrcInvert:
        return QPainter::RasterOp_SourceXorDestination;
    case cmNotSrcCopy:
        return QPainter::RasterOp_NotSource;
    default:
        return QPainter::CompositionMode_SourceOver;
    }
}

// Solid is the fallback, so a style missing here fills the area completely instead of leaving it
// empty.
Qt::BrushStyle hatchStyle(TBrushStyle style)
{
    switch (style) {
    case bsHorizontal:
        return Qt::HorPattern;
    case bsVertical:
        return Qt::VerPattern;
    case bsFDiagonal:
        return Qt::FDiagPattern;
    case bsBDiagonal:
        return Qt::BDiagPattern;
    case bsCross:
        return Qt::CrossPattern;
    case bsDiagCross:
        return Qt::DiagCrossPattern;
    case bsClear:
        return Qt::NoBrush;
    default:
        return Qt::SolidPattern;
    }
}

// Angle (degrees, counter-clockwise, y up) of a point seen from the centre
// of rect; the desktop platform's arcs start and end on these rays.
double rayAngle(const QRectF &rect, const TPoint &p)
{
    // Screen y grows downwards, so the difference is negated to make angles run counter-clockwise
    // as Qt expects. A point straight above the centre gives 90, one straight to the right gives
    // 0.
    const QPointF c = rect.center();
    return std::atan2(-(p.Y - c.y()), p.X - c.x()) * 180.0 / M_PI;
}

bool rasterDevice(QPainter *p)
{
    return p->device() && p->device()->devType() == QInternal::Image;
}

// Raster operations exist on images only; PDF and printers draw plainly.
void setRasterMode(QPainter &p, QPainter::CompositionMode mode)
{
    // SourceOver passes on every device; another mode on a non-image device leaves the painter's
    // current mode as it was.
    if (mode == QPainter::CompositionMode_SourceOver || rasterDevice(&p))
        p.setCompositionMode(mode);
}

} // namespace

// Painter set up for one call: saved state (or a painter of its own on the
// provided image), aliased shapes, the canvas clip.
class TQtCanvas::Scope
{
public:
    explicit Scope(TQtCanvas *canvas) : FCanvas(canvas)
    {
        // The provider is asked again for every call, so the image may be replaced or resized
        // between two drawing calls. A null image leaves FPainter unset, and the Scope then tests
        // false.
        if (canvas->FImageProvider) {
            QImage *image = canvas->FImageProvider();
            if (!image || image->isNull())
                return;
            FOwn.emplace(image);
            FPainter = &*FOwn;
        } else if (canvas->FPainter && canvas->FPainter->isActive()) {
            // A borrowed or long-lived painter carries state from elsewhere, so it is saved here
            // and restored in the destructor.
            FPainter = canvas->FPainter;
            FPainter->save();
        } else {
            return;
        }
        // The hints and the clip are set before any method translates or rotates, because QPainter
        // reads a clip region in the coordinates valid at that moment.
        FPainter->setRenderHint(QPainter::Antialiasing, false);
        FPainter->setRenderHint(QPainter::TextAntialiasing, true);
        FPainter->setRenderHint(QPainter::SmoothPixmapTransform, true);
        if (canvas->Clip())
            FPainter->setClipRegion(canvas->Clip()->ToQRegion());
        else
            FPainter->setClipping(false);
    }
    ~Scope()
    {
        if (!FPainter)
            return;
        if (FOwn) {
            // The painter has to end before FTouched runs, so that whoever is told can read or
            // replace the image without a painter still active on it.
            FOwn->end();
            if (FCanvas->FTouched)
                FCanvas->FTouched();
        } else {
            FPainter->restore();
        }
    }
    Scope(const Scope &) = delete;
    Scope &operator=(const Scope &) = delete;

    explicit operator bool() const { return FPainter != nullptr; }
    QPainter &P() { return *FPainter; }
    QImage *Image() const
    {
        if (!FPainter || !rasterDevice(FPainter))
            return nullptr;
        // The cast is valid because rasterDevice has just confirmed that the device is a QImage.
        return static_cast<QImage *>(FPainter->device());
    }

private:
    TQtCanvas *FCanvas;
    QPainter *FPainter = nullptr;
    std::optional<QPainter> FOwn;
};

// Shaping is the costly part of drawing text, and a character drawn alone
// always comes out the same: each character is shaped once per font and
// resolution, and lines are drawn from the stored glyphs. The faces are
// shared by the canvases of a thread (a report draws every page on a new
// canvas) and bounded in number.
struct TQtCanvas::TextFace
{
    TFontSpec Spec;
    int Dpi = 0;
    QFont Font;
    // TCharGlyphs::Font is an index into this list, so entries must keep their places as long as
    // Chars refers to them.
    QList<QRawFont> Fonts;
    QHash<char32_t, TCharGlyphs> Chars;

    // The character's text is made only when it is shaped the first time.
    const TCharGlyphs &Glyphs(char32_t Ch)
    {
        // The returned reference points into the hash, and a later insertion may move the entries.
        // Use it before asking for the next character.
        auto it = Chars.constFind(Ch);
        if (it != Chars.constEnd())
            return *it;
        // A lone surrogate stays the unit it is.
        const QString text = Ch > 0xFFFF ? QString::fromUcs4(&Ch, 1) : QString(QChar(char16_t(Ch)));
        return *Chars.insert(Ch, DQShapeChar(Font, text, Fonts));
    }
};

DQ_IMPLEMENT_CLASS(TQtCanvas)

namespace {

// Images are screen pixels (96 per inch, whatever the screen); other devices
// (PDF writer, printers) tell their own resolution.
int deviceResolution(QPaintDevice *device)
{
    // The fixed 96 keeps sizes on an image independent of the resolution stored in it. A device
    // that reports no usable resolution gets the same value.
    if (!device || device->devType() == QInternal::Image)
        return 96;
    return device->logicalDpiY() > 0 ? device->logicalDpiY() : 96;
}

} // namespace

// The canvas owns this painter and keeps it open until End. If begin fails, FPainter stays null
// and drawing calls do nothing, though the size and image are still recorded. A pixelsPerInch of 0
// or less means the device's own resolution.
TQtCanvas::TQtCanvas(QPaintDevice *device, int pixelsPerInch)
    : TCanvas(pixelsPerInch > 0 ? pixelsPerInch : deviceResolution(device))
{
    if (!device)
        return;
    FOwnPainter = std::make_unique<QPainter>();
    if (FOwnPainter->begin(device))
        FPainter = FOwnPainter.get();
    if (device->devType() == QInternal::Image)
        FImage = static_cast<QImage *>(device);
    FDeviceRect = TRect{0, 0, device->width(), device->height()};
}

// The painter is borrowed: End forgets it without ending it, and it must outlive its use here.
TQtCanvas::TQtCanvas(QPainter *painter, int pixelsPerInch) : TCanvas(pixelsPerInch), FPainter(painter)
{
    if (painter && painter->device()) {
        QPaintDevice *device = painter->device();
        if (device->devType() == QInternal::Image)
            FImage = static_cast<QImage *>(device);
        FDeviceRect = TRect{0, 0, device->width(), device->height()};
    }
}

// No painter or size is kept in this form. Scope, Image and DeviceRect each ask the provider for
// the current image.
TQtCanvas::TQtCanvas(std::function<QImage *()> image, std::function<void()> touched, int pixelsPerInch)
    : TCanvas(pixelsPerInch), FImageProvider(std::move(image)), FTouched(std::move(touched))
{
}

TQtCanvas::~TQtCanvas()
{
    End();
}

void TQtCanvas::End()
{
    // Ending the painter completes the output on its device, so the device must still exist when
    // End or the destructor runs. A canvas with an image provider can still draw afterwards.
    if (FOwnPainter && FOwnPainter->isActive())
        FOwnPainter->end();
    FPainter = nullptr;
}

void TQtCanvas::SetPainter(QPainter *painter)
{
    // A canvas tied to an image provider keeps that source; the new painter is ignored.
    if (FImageProvider)
        return;
    End();
    FOwnPainter.reset();
    FPainter = painter;
    // Image and size belong to the old device and are cleared first, so that a null painter leaves
    // neither behind.
    FImage = nullptr;
    FDeviceRect = TRect{};
    if (painter && painter->device()) {
        QPaintDevice *device = painter->device();
        if (device->devType() == QInternal::Image)
            FImage = static_cast<QImage *>(device);
        FDeviceRect = TRect{0, 0, device->width(), device->height()};
    }
}

QImage *TQtCanvas::Image() const
{
    if (FImageProvider)
        return FImageProvider();
    return FImage;
}

TRect TQtCanvas::DeviceRect() const
{
    if (FImageProvider) {
        const QImage *image = FImageProvider();
        return image ? TRect{0, 0, image->width(), image->height()} : TRect{};
    }
    return FDeviceRect;
}

int TQtCanvas::PenWidth() const
{
    // A width of 0 or less counts as one pixel; MakePen relies on this when it divides by the
    // width.
    return std::max(1, Pen()->Width());
}

bool TQtCanvas::PenVisible() const
{
    return Pen()->Style() != psClear && Pen()->Mode() != pmNop;
}

QPen TQtCanvas::MakePen() const
{
    if (!PenVisible())
        return QPen(Qt::NoPen);
    QColor color = ColorToQColor(Pen()->Color());
    // These two modes ignore the pen's colour, so they are done by replacing it, which also works
    // on devices without raster operations.
    if (Pen()->Mode() == pmBlack)
        color = Qt::black;
    else if (Pen()->Mode() == pmWhite)
        color = Qt::white;
    const int w = PenWidth();
    QPen pen(color, w);
    pen.setJoinStyle(Qt::MiterJoin);
    const QList<qreal> dashes = DQPenDashPattern(Pen()->Style());
    if (dashes.isEmpty()) {
        // Thick lines end square; a one-pixel line ends at its end point.
        pen.setCapStyle(w > 1 ? Qt::SquareCap : Qt::FlatCap);
    } else {
        // Qt measures dashes in pen widths while the patterns are in pixels, hence the division.
        // For psDash with a pen 3 wide, 18 and 6 become 6 and 2, which Qt draws as 18 and 6 pixels
        // again.
        QList<qreal> pattern;
        for (qreal d : dashes)
            pattern.append(d / w);
        pen.setDashPattern(pattern);
        pen.setCapStyle(Qt::FlatCap);
    }
    return pen;
}

QBrush TQtCanvas::MakeBrush() const
{
    // A non-empty pattern bitmap takes precedence over the brush's style and colour, even when the
    // style is bsClear.
    if (TBitmap *pattern = Brush()->Bitmap(); pattern && !pattern->Empty())
        return QBrush(pattern->ToImage());
    if (Brush()->Style() == bsClear || Brush()->Color() == clNone)
        return QBrush(Qt::NoBrush);
    return QBrush(ColorToQColor(Brush()->Color()), hatchStyle(Brush()->Style()));
}

// Strokes are drawn half a pixel in, so that coordinate x is the centre of
// pixel x as on the desktop platform.
void TQtCanvas::DoPolyline(const QList<TPoint> &Points)
{
    Scope s(this);
    if (!s || !PenVisible())
        return;
    QPainter &p = s.P();
    setRasterMode(p, penComposition(Pen()->Mode()));
    p.setPen(MakePen());
    p.setBrush(Qt::NoBrush);
    p.translate(0.5, 0.5);
    QPolygonF poly;
    for (const TPoint &pt : Points)
        poly << QPointF(pt.X, pt.Y);
    if (PenWidth() == 1 && poly.size() == 2 && poly[0] != poly[1]) {
        // A one-pixel line leaves out its last pixel.
        QPointF d = poly[1] - poly[0];
        // Both ends move back half a pixel along the longer axis. A line from (0,0) to (10,0)
        // becomes -0.5 to 9.5, and after the translation 0 to 10, covering pixels 0 to 9. The test
        // for different end points above keeps len from being zero.
        const qreal len = std::max(std::abs(d.x()), std::abs(d.y()));
        poly[1] -= d / len * 0.5;
        poly[0] -= d / len * 0.5;
    }
    p.drawPolyline(poly);
}

void TQtCanvas::DoPolygon(const QList<TPoint> &Points)
{
    Scope s(this);
    if (!s)
        return;
    QPainter &p = s.P();
    QPolygonF poly;
    for (const TPoint &pt : Points)
        poly << QPointF(pt.X, pt.Y);
    // The inside is filled first, before the raster mode and the half-pixel shift are set, so the
    // pen's mode affects the outline alone and the outline lies on top.
    p.setPen(Qt::NoPen);
    p.setBrush(MakeBrush());
    p.drawPolygon(poly, Qt::OddEvenFill);
    if (PenVisible()) {
        setRasterMode(p, penComposition(Pen()->Mode()));
        p.setPen(MakePen());
        p.setBrush(Qt::NoBrush);
        p.translate(0.5, 0.5);
        p.drawPolygon(poly);
    }
}

void TQtCanvas::DoRectangle(const TRect &Rect)
{
    Scope s(this);
    if (!s)
        return;
    QPainter &p = s.P();
    const bool pen = PenVisible();
    // Without a pen the filled area is one pixel smaller, as on the platform.
    const QRect fill = pen ? Rect.ToQRect() : QRect(Rect.Left, Rect.Top, Rect.Width() - 1, Rect.Height() - 1);
    p.fillRect(fill, MakeBrush());
    if (!pen)
        return;
    const int w = PenWidth();
    // A psInsideFrame pen is moved inwards so that its whole width stays inside Rect. With a side
    // from 0 to 10 and width 3 the inset is 1, the line centres fall on 1.5 and 8.5, and the
    // stroke covers exactly 0 to 10.
    const qreal inset = (Pen()->Style() == psInsideFrame && w > 1) ? (w - 1) / 2.0 : 0.0;
    QRectF outline(Rect.Left + inset, Rect.Top + inset, Rect.Width() - 1 - 2 * inset, Rect.Height() - 1 - 2 * inset);
    setRasterMode(p, penComposition(Pen()->Mode()));
    QPen qpen = MakePen();
    if (w > 1)
        qpen.setCapStyle(Qt::SquareCap);
    p.setPen(qpen);
    p.setBrush(Qt::NoBrush);
    p.translate(0.5, 0.5);
    // A rectangle one pixel wide or high has an outline without area, so it is drawn as a line.
    if (outline.width() <= 0 || outline.height() <= 0)
        p.drawLine(outline.topLeft(), outline.bottomRight());
    else
        p.drawRect(outline);
}

void TQtCanvas::DoRoundRect(const TRect &Rect, int EllipseWidth, int EllipseHeight)
{
    Scope s(this);
    if (!s)
        return;
    QPainter &p = s.P();
    // Unlike in DoRectangle and DoPolygon, fill and outline are one Qt call here, so the pen's
    // mode applies to both. DoEllipse works the same way.
    setRasterMode(p, penComposition(Pen()->Mode()));
    p.setPen(MakePen());
    p.setBrush(MakeBrush());
    p.translate(0.5, 0.5);
    // The caller gives the full width and height of the corner ellipse while Qt wants radii, hence
    // the halves.
    p.drawRoundedRect(QRectF(Rect.Left, Rect.Top, Rect.Width() - 1, Rect.Height() - 1), EllipseWidth / 2.0,
                      EllipseHeight / 2.0);
}

void TQtCanvas::DoEllipse(const TRect &Rect)
{
    Scope s(this);
    if (!s)
        return;
    QPainter &p = s.P();
    const int w = PenWidth();
    const qreal inset = (PenVisible() && Pen()->Style() == psInsideFrame && w > 1) ? (w - 1) / 2.0 : 0.0;
    setRasterMode(p, penComposition(Pen()->Mode()));
    p.setPen(MakePen());
    p.setBrush(MakeBrush());
    p.translate(0.5, 0.5);
    p.drawEllipse(QRectF(Rect.Left + inset, Rect.Top + inset, Rect.Width() - 1 - 2 * inset, Rect.Height() - 1 - 2 * inset));
}

void TQtCanvas::DoArc(TArcKind Kind, const TRect &Rect, const TPoint &Start, const TPoint &End)
{
    Scope s(this);
    if (!s)
        return;
    QPainter &p = s.P();
    const QRectF r(Rect.Left, Rect.Top, Rect.Width() - 1, Rect.Height() - 1);
    const double a0 = rayAngle(r, Start);
    double span = rayAngle(r, End) - a0;
    // Arcs run counter-clockwise from Start to End. Start at 90 and End at 0 give -90, which
    // becomes 270; identical rays give a full turn of 360.
    if (span <= 0)
        span += 360;
    setRasterMode(p, penComposition(Pen()->Mode()));
    p.setPen(MakePen());
    p.translate(0.5, 0.5);
    // Qt takes arc angles in sixteenths of a degree.
    const int start16 = static_cast<int>(std::lround(a0 * 16));
    const int span16 = static_cast<int>(std::lround(span * 16));
    switch (Kind) {
    case TArcKind::Arc:
        p.setBrush(Qt::NoBrush);
        p.drawArc(r, start16, span16);
        break;
    case TArcKind::Chord:
        p.setBrush(MakeBrush());
        p.drawChord(r, start16, span16);
        break;
    case TArcKind::Pie:
        p.setBrush(MakeBrush());
        p.drawPie(r, start16, span16);
        break;
    }
}

void TQtCanvas::DoFillRect(const TRect &Rect)
{
    Scope s(this);
    if (!s)
        return;
    s.P().fillRect(Rect.ToQRect(), MakeBrush());
}

void TQtCanvas::DoFrameRect(const TRect &Rect)
{
    Scope s(this);
    if (!s || Brush()->Style() == bsClear)
        return;
    QPainter &p = s.P();
    const QColor c = ColorToQColor(Brush()->Color());
    const QRect r = Rect.ToQRect();
    // The frame is one pixel thick and takes the brush's colour, not the pen's. QRect's right and
    // bottom are the last pixels inside, so the frame stays within Rect.
    p.fillRect(QRect(r.left(), r.top(), r.width(), 1), c);
    p.fillRect(QRect(r.left(), r.bottom(), r.width(), 1), c);
    p.fillRect(QRect(r.left(), r.top(), 1, r.height()), c);
    p.fillRect(QRect(r.right(), r.top(), 1, r.height()), c);
}

void TQtCanvas::DoFocusRect(const TRect &Rect)
{
    Scope s(this);
    if (!s)
        return;
    QPainter &p = s.P();
    QPen pen(Qt::white, 1, Qt::DotLine);
    pen.setCapStyle(Qt::FlatCap);
    // With exclusive or, drawing the same rectangle a second time brings the old pixels back,
    // which is how a focus frame is removed. Other devices cannot do this and get black dots.
    if (rasterDevice(&p))
        p.setCompositionMode(QPainter::RasterOp_SourceXorDestination);
    else
        pen.setColor(Qt::black);
    p.setPen(pen);
    p.setBrush(Qt::NoBrush);
    p.translate(0.5, 0.5);
    p.drawRect(QRectF(Rect.Left, Rect.Top, Rect.Width() - 1, Rect.Height() - 1));
}

void TQtCanvas::DoFloodFill(int X, int Y, TColor Color, TFillStyle FillStyle)
{
    Scope s(this);
    if (!s)
        return;
    QImage *image = s.Image();
    // The fill has to read pixels back, so it works on images only, and the start point must lie
    // inside.
    if (!image || !image->rect().contains(X, Y))
        return;
    const QRgb target = ColorToQColor(Color).rgb() & 0xFFFFFF;
    const int w = image->width();
    const int h = image->height();
    auto matches = [&](int x, int y) {
        const bool same = (image->pixel(x, y) & 0xFFFFFF) == target;
        // With fsSurface the fill spreads over pixels of the given colour; otherwise it spreads
        // over all other colours until it meets that one as a border. Alpha is ignored.
        return FillStyle == fsSurface ? same : !same;
    };
    if (!matches(X, Y))
        return;
    // Scanline fill into a mask, then one fill of the covered region.
    std::vector<uint8_t> seen(size_t(w) * h, 0);
    std::vector<QPoint> stack{QPoint(X, Y)};
    QRegion region;
    while (!stack.empty()) {
        const QPoint pt = stack.back();
        stack.pop_back();
        int x = pt.x();
        const int y = pt.y();
        // A point may be pushed several times before its turn comes, and neighbours are pushed
        // without a colour test, so both checks are made here.
        if (seen[size_t(y) * w + x] || !matches(x, y))
            continue;
        // Walks to the left end of the run, then the loop below marks pixels rightwards and queues
        // those above and below.
        while (x > 0 && !seen[size_t(y) * w + x - 1] && matches(x - 1, y))
            --x;
        const int left = x;
        for (; x < w && !seen[size_t(y) * w + x] && matches(x, y); ++x) {
            seen[size_t(y) * w + x] = 1;
            if (y > 0 && !seen[size_t(y - 1) * w + x])
                stack.push_back(QPoint(x, y - 1));
            if (y + 1 < h && !seen[size_t(y + 1) * w + x])
                stack.push_back(QPoint(x, y + 1));
        }
        region += QRect(left, y, x - left, 1);
    }
    QPainter &p = s.P();
    // Painting waits until the search is over, since matches reads the same image and would see
    // the new colour. Intersecting keeps the canvas clip in force, although the search itself
    // passes through clipped areas. Filling through a region lets hatched and bitmap brushes work
    // too.
    p.setClipRegion(region, Qt::IntersectClip);
    p.fillRect(region.boundingRect(), MakeBrush());
}

namespace {

// A part copied out of a picture is an image of the part's size.
void CheckCopySize(const TRect &Source)
{
    // The coordinates are widened before subtracting, as the distance between two extreme values
    // does not fit an int. A part of 8192 x 8192 is exactly at the limit and passes; 8193 x 8192
    // throws.
    const qint64 w = qint64(Source.Right) - Source.Left;
    const qint64 h = qint64(Source.Bottom) - Source.Top;
    if (w * h > kMaxGraphicPixels)
        throw EInvalidGraphicOperation(QStringLiteral("Source rectangle %1 x %2 is too large").arg(w).arg(h));
}

} // namespace

void TQtCanvas::DoCopyRect(const TRect &Dest, TCanvas *Source, const TRect &SourceRect)
{
    auto *src = dynamic_cast<TQtCanvas *>(Source);
    if (!src)
        return;
    // The source needs readable pixels, so a canvas on a PDF or printer copies nothing.
    QImage *srcImage = src->Image();
    if (!srcImage)
        return;
    // A copy first: the source may be this canvas's own image. The copy
    // is as large as the source rectangle, which must stay a picture size.
    CheckCopySize(SourceRect);
    // Parts of SourceRect outside the image come out as zero pixels. The copy is stretched if Dest
    // has another size.
    const QImage part = srcImage->copy(SourceRect.ToQRect());
    Scope s(this);
    if (!s)
        return;
    setRasterMode(s.P(), copyComposition(CopyMode()));
    s.P().drawImage(Dest.ToQRect(), part);
}

void TQtCanvas::DoBrushCopy(const TRect &Dest, TBitmap *Bitmap, const TRect &Source, TColor Color)
{
    CheckCopySize(Source);
    // Converting to 32 bits per pixel lets the loop below treat a row as QRgb values, whatever
    // format the bitmap has.
    QImage part = Bitmap->ToImage().copy(Source.ToQRect()).convertToFormat(QImage::Format_ARGB32);
    const QRgb from = ColorToQColor(Color).rgb() & 0xFFFFFF;
    const QRgb to = ColorToQColor(Brush()->Color()).rgb();
    for (int y = 0; y < part.height(); ++y) {
        auto *line = reinterpret_cast<QRgb *>(part.scanLine(y));
        // Pixels matching Color, alpha aside, become the brush colour at full opacity; the others
        // keep their own alpha.
        for (int x = 0; x < part.width(); ++x)
            if ((line[x] & 0xFFFFFF) == from)
                line[x] = to;
    }
    Scope s(this);
    if (!s)
        return;
    s.P().drawImage(Dest.ToQRect(), part);
}

std::shared_ptr<TQtCanvas::TextFace> TQtCanvas::Face(const TTextOutput &o, QPaintDevice *device)
{
    // Most recently used last; fonts of different texts interleave on a page.
    constexpr size_t MaxFaces = 32;
    // One list per thread means no locking is needed. The resolution is part of the key because
    // the same font has glyphs of different sizes on different devices.
    thread_local std::vector<std::shared_ptr<TextFace>> faces;
    const int dpi = device ? device->logicalDpiY() : 0;
    for (auto it = faces.rbegin(); it != faces.rend(); ++it)
        if ((*it)->Dpi == dpi && (*it)->Spec == o.Font) {
            std::shared_ptr<TextFace> face = *it;
            if (it != faces.rbegin()) {
                // A reverse iterator's base is one element further on, so next(it).base() points
                // at the found element itself. The shared pointer taken above keeps the face alive
                // through the erase.
                faces.erase(std::next(it).base());
                faces.push_back(face);
            }
            return face;
        }
    auto face = std::make_shared<TextFace>();
    face->Spec = o.Font;
    face->Dpi = dpi;
    // The font depends on its description alone, whichever metrics measure it.
    QFont font = DefaultTextMetrics().CreateQFont(o.Font);
    // DoTextOut draws these lines itself across the measured width, so the font must not add its
    // own.
    font.setUnderline(false);
    font.setStrikeOut(false);
    face->Font = device ? QFont(font, device) : font;
    if (faces.size() >= MaxFaces)
        faces.erase(faces.begin());
    faces.push_back(face);
    return face;
}

void TQtCanvas::DoTextOut(const TTextOutput &o)
{
    Scope s(this);
    if (!s)
        return;
    QPainter &p = s.P();
    // Clip and background use ClipRect in canvas coordinates, so they come before the move to the
    // text origin. They also precede the test for empty text, so an empty string still clears its
    // rectangle.
    if (o.Options & etoClipped)
        p.setClipRect(o.ClipRect.ToQRect(), Qt::IntersectClip);
    if (o.Options & etoOpaque)
        p.fillRect(o.ClipRect.ToQRect(), ColorToQColor(o.BkColor));
    if (o.Text.isEmpty())
        return;

    // From here on (0,0) is the top left of the text. Orientation is in tenths of a degree
    // counter-clockwise and Qt turns clockwise, so 900 becomes a rotation by -90.
    p.translate(o.Origin.X, o.Origin.Y);
    if (o.Font.Orientation % 3600 != 0)
        p.rotate(-o.Font.Orientation / 10.0);
    if (o.BkMode == bkOpaque && o.BkColor != clNone)
        p.fillRect(QRect(0, 0, o.Width, o.Metric.Height), ColorToQColor(o.BkColor));

    // Holding the shared pointer keeps the face valid for this call even if it drops out of the
    // list.
    const std::shared_ptr<TextFace> shared = Face(o, p.device());
    TextFace &face = *shared;
    const QColor color = ColorToQColor(o.Color);
    p.setPen(color);

    // Every character at its measured position, so the output is exactly
    // as wide as the measurement; consecutive glyphs of one font go out as
    // one run.
    QList<quint32> glyphs;
    QList<QPointF> positions;
    int runFont = -1;
    auto flush = [&] {
        if (glyphs.isEmpty())
            return;
        QGlyphRun run;
        run.setRawFont(face.Fonts[runFont]);
        run.setGlyphIndexes(glyphs);
        run.setPositions(positions);
        p.drawGlyphRun(QPointF(0, 0), run);
        glyphs.clear();
        positions.clear();
    };
    int x = 0;
    const qsizetype n = o.Text.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = o.Text.at(i);
        // Advances are indexed by UTF-16 unit, so a surrogate pair is drawn as one character but
        // uses up two entries.
        const bool pair = c.isHighSurrogate() && i + 1 < n && o.Text.at(i + 1).isLowSurrogate();
        if (pair || (c.unicode() >= 0x20 && !c.isSpace())) {
            const char32_t ch = pair ? QChar::surrogateToUcs4(c, o.Text.at(i + 1)) : c.unicode();
            const TCharGlyphs &g = face.Glyphs(ch);
            if (g.Font >= 0) {
                // The flush must come before runFont changes, because it draws the collected
                // glyphs with the old font. At the first character the run is empty, so the -1 is
                // not used as an index.
                if (g.Font != runFont)
                    flush();
                runFont = g.Font;
                for (qsizetype k = 0; k < g.Glyphs.size(); ++k) {
                    glyphs.append(g.Glyphs[k]);
                    positions.append(QPointF(x, o.Metric.Ascent) + g.Offsets[k]);
                }
            }
        }
        // Spaces, control characters and characters without glyphs draw nothing but still move x
        // on. A missing entry counts as 0.
        x += o.Advances.value(i);
        if (pair) {
            x += o.Advances.value(i + 1);
            ++i;
        }
    }
    flush();

    if (o.Font.Underline() || o.Font.StrikeOut()) {
        const QFontMetricsF fm(face.Font);
        const int thickness = std::max(1, static_cast<int>(std::lround(fm.lineWidth())));
        if (o.Font.Underline()) {
            const int y = o.Metric.Ascent + std::max(1, static_cast<int>(std::lround(fm.underlinePos())));
            // The line is held inside the text's height: with ascent 12, underline position 3,
            // thickness 1 and height 15, y would be 15 and is moved up to 14, the last row.
            p.fillRect(QRect(0, std::min(y, o.Metric.Height - thickness), o.Width, thickness), color);
        }
        if (o.Font.StrikeOut()) {
            const int y = o.Metric.Ascent - static_cast<int>(std::lround(fm.strikeOutPos()));
            p.fillRect(QRect(0, y, o.Width, thickness), color);
        }
    }
}

void TQtCanvas::DoStretchDraw(const TRect &Rect, TGraphic *Graphic)
{
    Scope s(this);
    if (!s)
        return;
    // The copy mode is set on the painter beforehand, so it applies to whatever the graphic's Draw
    // paints without choosing a mode itself.
    setRasterMode(s.P(), copyComposition(CopyMode()));
    Graphic->Draw(s.P(), Rect.ToQRect());
}

// Dash patterns of the desktop platform's pens, in pixels.
QList<qreal> DQPenDashPattern(TPenStyle style)
{
    // Entries alternate between dash and gap, and Qt needs an even number of them. An empty list
    // means an unbroken line, which MakePen uses to choose the line ends.
    switch (style) {
    case psDash:
        return {18, 6};
    case psDot:
        return {3, 3};
    case psDashDot:
        return {9, 6, 3, 6};
    case psDashDotDot:
        return {9, 3, 3, 3, 3, 3};
    default:
        return {};
    }
}
