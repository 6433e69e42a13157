#pragma once
// Canvas on a QPainter: images, the PDF writer and printers. Drawing is
// aliased and follows the desktop platform's pixel rules: a one-pixel line
// from (x1, y) to (x2, y) covers the pixels whose centres it passes, fills
// exclude the right and bottom edge, thick pens have square ends, and text
// is drawn with every character at its measured advance.
#include <QPainter>

#include <functional>
#include <memory>
#include <vector>

#include "platform/gui/Canvas.h"

class QImage;
class QPaintDevice;

// Dash patterns of the desktop platform's pens, in pixels (empty for a
// solid or clear pen); the PDF writer draws with the same.
QList<qreal> DQPenDashPattern(TPenStyle style);

class TQtCanvas : public TCanvas
{
    DQ_CLASS(TQtCanvas, TCanvas)
public:
    // Paints on device with a painter of its own for the canvas's lifetime.
    // pixelsPerInch 0: 96 for an image, else the device's logical
    // resolution (PDF writer, printer). A null device
    // gives a canvas that only measures (drawing calls do nothing).
    explicit TQtCanvas(QPaintDevice *device, int pixelsPerInch = 0);
    // Paints through a painter that stays the caller's (it must outlive
    // the canvas). The painter's state is saved and restored around each call.
    TQtCanvas(QPainter *painter, int pixelsPerInch);
    // Paints on the image that `image` returns, with a painter opened for
    // each call (so the image may be replaced between calls). `touched` runs
    // after every call that may have changed the image.
    TQtCanvas(std::function<QImage *()> image, std::function<void()> touched, int pixelsPerInch);
    ~TQtCanvas() override;

    QPainter *Painter() const { return FPainter; }
    // The image painted on, when the device is a QImage.
    QImage *Image() const;
    TRect DeviceRect() const override;
    intptr_t Handle() const override { return reinterpret_cast<intptr_t>(FPainter); }
    // Ends painting (an own painter); later calls draw nothing.
    void End();
    // Paints through another painter of the caller's from now on (null:
    // measuring only). A painter of the canvas's own is ended first; a
    // canvas on an image provider keeps its provider.
    void SetPainter(QPainter *painter);

protected:
    void DoPolyline(const QList<TPoint> &Points) override;
    void DoPolygon(const QList<TPoint> &Points) override;
    void DoRectangle(const TRect &Rect) override;
    void DoRoundRect(const TRect &Rect, int EllipseWidth, int EllipseHeight) override;
    void DoEllipse(const TRect &Rect) override;
    void DoArc(TArcKind Kind, const TRect &Rect, const TPoint &Start, const TPoint &End) override;
    void DoFillRect(const TRect &Rect) override;
    void DoFrameRect(const TRect &Rect) override;
    void DoFocusRect(const TRect &Rect) override;
    void DoFloodFill(int X, int Y, TColor Color, TFillStyle FillStyle) override;
    void DoCopyRect(const TRect &Dest, TCanvas *Source, const TRect &SourceRect) override;
    void DoBrushCopy(const TRect &Dest, TBitmap *Bitmap, const TRect &Source, TColor Color) override;
    void DoTextOut(const TTextOutput &Output) override;
    void DoStretchDraw(const TRect &Rect, TGraphic *Graphic) override;

private:
    // Saves the painter, applies clip and raster mode; restores on exit.
    class Scope;
    friend class Scope;
    // The glyphs of one font, looked up once per character (DoTextOut).
    struct TextFace;
    static std::shared_ptr<TextFace> Face(const TTextOutput &Output, QPaintDevice *Device);
    QPen MakePen() const;
    QBrush MakeBrush() const;
    int PenWidth() const;
    bool PenVisible() const;

    std::unique_ptr<QPainter> FOwnPainter;
    QPainter *FPainter = nullptr;
    QImage *FImage = nullptr;
    std::function<QImage *()> FImageProvider;
    std::function<void()> FTouched;
    TRect FDeviceRect;
};
