#pragma once
// A canvas that draws into a page of a PDF document (PdfDocumentWriter):
// the same pictures, lines and text as the image canvas, as PDF content.
// It measures as every canvas does; as a device without pixels of its own
// it copies pictures instead of combining them with raster operations, and
// flood fills nothing.
#include "platform/gui/QtCanvas.h"

class PdfPagePainter;

class TPdfCanvas : public TQtCanvas
{
    DQ_CLASS(TPdfCanvas, TQtCanvas)
public:
    // Draws on Page (not owned; null: measures only) in device pixels of
    // PixelsPerInch; DeviceRect is the page's printable area.
    TPdfCanvas(PdfPagePainter *Page, int PixelsPerInch, const TRect &DeviceRect);
    ~TPdfCanvas() override;

    PdfPagePainter *Page() const { return FPage; }
    void SetPage(PdfPagePainter *Page, const TRect &DeviceRect);
    TRect DeviceRect() const override { return FRect; }
    intptr_t Handle() const override { return reinterpret_cast<intptr_t>(FPage); }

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
    PdfPagePainter *FPage;
    TRect FRect;
};
