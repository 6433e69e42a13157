#pragma once
// A canvas that draws nothing and records every call with the state it was
// made in, so tests can check what the objects drew: every text output with
// its position, font, colour, clip and advances; every line, shape and fill
// with its pen and brush. Measures with TFixedTextMetrics unless told otherwise.
#include <QList>
#include <QString>

#include <memory>

#include "platform/gui/Canvas.h"

struct TRecordedPen
{
    TColor Color = clBlack;
    int Width = 1;
    TPenStyle Style = psSolid;
    TPenMode Mode = pmCopy;
    friend bool operator==(const TRecordedPen &, const TRecordedPen &) = default;
};

struct TRecordedBrush
{
    TColor Color = clWhite;
    TBrushStyle Style = bsSolid;
    bool HasBitmap = false;
    friend bool operator==(const TRecordedBrush &, const TRecordedBrush &) = default;
};

struct TRecordedOp
{
    enum Kind {
        Line,        // Points: the pen's path (LineTo, Polyline)
        Polygon,     // Points
        Rectangle,   // Rect
        RoundRect,   // Rect, Size = ellipse width and height
        Ellipse,     // Rect
        Arc,         // Rect, Points = start and end ray points; ArcKind
        FillRect,    // Rect (brush only)
        FrameRect,   // Rect (brush colour)
        FocusRect,   // Rect
        FloodFill,   // Points[0], Color, FillStyle
        CopyRect,    // Rect = destination, SourceRect
        BrushCopy,   // Rect, SourceRect, Color
        Text,        // Output
        Picture,     // Rect, GraphicClass, GraphicSize
    };

    Kind Op = Line;
    QList<TPoint> Points;
    TRect Rect;
    TRect SourceRect;
    TSize Size;
    TArcKind ArcKind = TArcKind::Arc;
    TColor Color = clBlack;
    TFillStyle FillStyle = fsSurface;
    TRecordedPen Pen;
    TRecordedBrush Brush;
    TCopyMode CopyMode = cmSrcCopy;
    // The canvas clip when the call was made (empty list: no clip).
    bool HasClip = false;
    QList<TRect> ClipRects;
    TTextOutput Output; // Text only
    QString GraphicClass;
    TSize GraphicSize;
};

class TRecordingCanvas : public TCanvas
{
    DQ_CLASS(TRecordingCanvas, TCanvas)
public:
    // deviceRect is what DeviceRect() reports (empty: unknown size).
    explicit TRecordingCanvas(int pixelsPerInch = 96, const TRect &deviceRect = TRect{});
    ~TRecordingCanvas() override;

    const QList<TRecordedOp> &Ops() const { return FOps; }
    // The recorded text outputs, in order.
    QList<TTextOutput> Texts() const;
    // Just the texts' strings, in order.
    QStringList TextStrings() const;
    void ClearOps() { FOps.clear(); }

    TRect DeviceRect() const override { return FDeviceRect; }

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
    TRecordedOp &Add(TRecordedOp::Kind kind);

    std::unique_ptr<TFixedTextMetrics> FFixedMetrics;
    TRect FDeviceRect;
    QList<TRecordedOp> FOps;
};
