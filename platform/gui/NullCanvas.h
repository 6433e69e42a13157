#pragma once
// A canvas without a device: it keeps the whole canvas state (font, pen,
// brush, pen position, clip, locks) and measures text, but its drawing
// calls change nothing. Scripts get one from TCanvas.Create.
#include "platform/gui/Canvas.h"

class TNullCanvas : public TCanvas
{
    DQ_CLASS(TNullCanvas, TCanvas)
public:
    TNullCanvas() = default;

protected:
    void DoPolyline(const QList<TPoint> &) override {}
    void DoPolygon(const QList<TPoint> &) override {}
    void DoRectangle(const TRect &) override {}
    void DoRoundRect(const TRect &, int, int) override {}
    void DoEllipse(const TRect &) override {}
    void DoArc(TArcKind, const TRect &, const TPoint &, const TPoint &) override {}
    void DoFillRect(const TRect &) override {}
    void DoFrameRect(const TRect &) override {}
    void DoFocusRect(const TRect &) override {}
    void DoFloodFill(int, int, TColor, TFillStyle) override {}
    void DoCopyRect(const TRect &, TCanvas *, const TRect &) override {}
    void DoBrushCopy(const TRect &, TBitmap *, const TRect &, TColor) override {}
    void DoTextOut(const TTextOutput &) override {}
    void DoStretchDraw(const TRect &, TGraphic *) override {}
};
