/*
 * Forwards each drawing call to the page painter, passing the canvas itself so that the painter
 * can read its pen, brush and clip at that moment. The base class gets a null QPainter, so output
 * depends on FPage alone. While that is null, the drawing calls do nothing.
 */
#include "platform/print/PdfCanvas.h"

#include "platform/print/PdfDocument.h"

DQ_IMPLEMENT_CLASS(TPdfCanvas)

TPdfCanvas::TPdfCanvas(PdfPagePainter *Page, int PixelsPerInch, const TRect &DeviceRect)
    : TQtCanvas(static_cast<QPainter *>(nullptr), PixelsPerInch), FPage(Page), FRect(DeviceRect)
{
}

TPdfCanvas::~TPdfCanvas() = default;

void TPdfCanvas::SetPage(PdfPagePainter *Page, const TRect &DeviceRect)
{
    // BeginPage returns the same painter for every page of a document, so the pointer may stay
    // equal while the rectangle changes; both are stored without comparing.
    FPage = Page;
    FRect = DeviceRect;
}

void TPdfCanvas::DoPolyline(const QList<TPoint> &Points)
{
    if (FPage)
        FPage->Polyline(*this, Points);
}

void TPdfCanvas::DoPolygon(const QList<TPoint> &Points)
{
    if (FPage)
        FPage->Polygon(*this, Points);
}

void TPdfCanvas::DoRectangle(const TRect &Rect)
{
    if (FPage)
        FPage->Rectangle(*this, Rect);
}

void TPdfCanvas::DoRoundRect(const TRect &Rect, int EllipseWidth, int EllipseHeight)
{
    if (FPage)
        FPage->RoundRect(*this, Rect, EllipseWidth, EllipseHeight);
}

void TPdfCanvas::DoEllipse(const TRect &Rect)
{
    if (FPage)
        FPage->Ellipse(*this, Rect);
}

void TPdfCanvas::DoArc(TArcKind Kind, const TRect &Rect, const TPoint &Start, const TPoint &End)
{
    if (FPage)
        FPage->Arc(*this, Kind, Rect, Start, End);
}

void TPdfCanvas::DoFillRect(const TRect &Rect)
{
    if (FPage)
        FPage->FillRect(*this, Rect);
}

void TPdfCanvas::DoFrameRect(const TRect &Rect)
{
    if (FPage)
        FPage->FrameRect(*this, Rect);
}

void TPdfCanvas::DoFocusRect(const TRect &Rect)
{
    if (FPage)
        FPage->FocusRect(*this, Rect);
}

// The empty override also keeps the base class's fill from running.
void TPdfCanvas::DoFloodFill(int, int, TColor, TFillStyle)
{
    // A page has no pixels to search.
}

void TPdfCanvas::DoCopyRect(const TRect &Dest, TCanvas *Source, const TRect &SourceRect)
{
    if (FPage)
        FPage->CopyRect(*this, Dest, Source, SourceRect);
}

void TPdfCanvas::DoBrushCopy(const TRect &Dest, TBitmap *Bitmap, const TRect &Source, TColor Color)
{
    if (FPage)
        FPage->BrushCopy(*this, Dest, Bitmap, Source, Color);
}

void TPdfCanvas::DoTextOut(const TTextOutput &Output)
{
    // The painter may leave its text object open afterwards, so that plain texts in a row share
    // it.
    if (FPage)
        FPage->TextOut(*this, Output);
}

void TPdfCanvas::DoStretchDraw(const TRect &Rect, TGraphic *Graphic)
{
    // A picture drawn repeatedly is stored once per key, when AppendPage takes the page.
    if (FPage)
        FPage->StretchDraw(*this, Rect, Graphic);
}
