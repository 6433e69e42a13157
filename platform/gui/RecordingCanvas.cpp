/*
 * Turns drawing calls into a list of records instead of pixels. The Do... methods first call Add,
 * which appends a record holding the canvas state of that moment, and then fill in the arguments
 * that belong to their kind of call. The records stay in call order in FOps until they are
 * cleared, and Texts and TextStrings filter that one list.
 */
#include "platform/gui/RecordingCanvas.h"

#include "platform/gui/Picture.h"

DQ_IMPLEMENT_CLASS(TRecordingCanvas)

TRecordingCanvas::TRecordingCanvas(int pixelsPerInch, const TRect &deviceRect)
    : TCanvas(pixelsPerInch), FFixedMetrics(std::make_unique<TFixedTextMetrics>()), FDeviceRect(deviceRect)
{
    // Set in the body because the base class is constructed before FFixedMetrics exists.
    SetMetrics(FFixedMetrics.get());
}

TRecordingCanvas::~TRecordingCanvas() = default;

// The reference points into FOps, so fill the record in before the next Add, which may move the
// list's storage.
TRecordedOp &TRecordingCanvas::Add(TRecordedOp::Kind kind)
{
    TRecordedOp op;
    op.Op = kind;
    // Pen and brush are stored by value, so changing them later leaves earlier records as they
    // were; of a brush bitmap only its presence is kept.
    op.Pen = TRecordedPen{Pen()->Color(), Pen()->Width(), Pen()->Style(), Pen()->Mode()};
    op.Brush = TRecordedBrush{Brush()->Color(), Brush()->Style(), Brush()->Bitmap() != nullptr};
    op.CopyMode = CopyMode();
    // A clip without rectangles still sets HasClip, which tells "everything clipped away" from "no
    // clip".
    if (Clip()) {
        op.HasClip = true;
        op.ClipRects = Clip()->Rects();
    }
    FOps.append(op);
    return FOps.last();
}

QList<TTextOutput> TRecordingCanvas::Texts() const
{
    QList<TTextOutput> list;
    for (const TRecordedOp &op : FOps)
        if (op.Op == TRecordedOp::Text)
            list.append(op.Output);
    return list;
}

QStringList TRecordingCanvas::TextStrings() const
{
    QStringList list;
    for (const TRecordedOp &op : FOps)
        if (op.Op == TRecordedOp::Text)
            list.append(op.Output.Text);
    return list;
}

void TRecordingCanvas::DoPolyline(const QList<TPoint> &Points)
{
    Add(TRecordedOp::Line).Points = Points;
}

void TRecordingCanvas::DoPolygon(const QList<TPoint> &Points)
{
    Add(TRecordedOp::Polygon).Points = Points;
}

void TRecordingCanvas::DoRectangle(const TRect &Rect)
{
    Add(TRecordedOp::Rectangle).Rect = Rect;
}

void TRecordingCanvas::DoRoundRect(const TRect &Rect, int EllipseWidth, int EllipseHeight)
{
    TRecordedOp &op = Add(TRecordedOp::RoundRect);
    op.Rect = Rect;
    op.Size = TSize{EllipseWidth, EllipseHeight};
}

void TRecordingCanvas::DoEllipse(const TRect &Rect)
{
    Add(TRecordedOp::Ellipse).Rect = Rect;
}

void TRecordingCanvas::DoArc(TArcKind Kind, const TRect &Rect, const TPoint &Start, const TPoint &End)
{
    TRecordedOp &op = Add(TRecordedOp::Arc);
    op.ArcKind = Kind;
    op.Rect = Rect;
    // Points[0] is the start and Points[1] the end.
    op.Points = {Start, End};
}

void TRecordingCanvas::DoFillRect(const TRect &Rect)
{
    Add(TRecordedOp::FillRect).Rect = Rect;
}

void TRecordingCanvas::DoFrameRect(const TRect &Rect)
{
    Add(TRecordedOp::FrameRect).Rect = Rect;
}

void TRecordingCanvas::DoFocusRect(const TRect &Rect)
{
    Add(TRecordedOp::FocusRect).Rect = Rect;
}

void TRecordingCanvas::DoFloodFill(int X, int Y, TColor Color, TFillStyle FillStyle)
{
    TRecordedOp &op = Add(TRecordedOp::FloodFill);
    op.Points = {TPoint{X, Y}};
    // This is the colour passed to the call; the brush's own colour is in op.Brush.
    op.Color = Color;
    op.FillStyle = FillStyle;
}

// The source canvas is not recorded, only the two rectangles.
void TRecordingCanvas::DoCopyRect(const TRect &Dest, TCanvas *, const TRect &SourceRect)
{
    TRecordedOp &op = Add(TRecordedOp::CopyRect);
    op.Rect = Dest;
    op.SourceRect = SourceRect;
}

void TRecordingCanvas::DoBrushCopy(const TRect &Dest, TBitmap *, const TRect &Source, TColor Color)
{
    TRecordedOp &op = Add(TRecordedOp::BrushCopy);
    op.Rect = Dest;
    op.SourceRect = Source;
    op.Color = Color;
}

void TRecordingCanvas::DoTextOut(const TTextOutput &Output)
{
    Add(TRecordedOp::Text).Output = Output;
}

void TRecordingCanvas::DoStretchDraw(const TRect &Rect, TGraphic *Graphic)
{
    TRecordedOp &op = Add(TRecordedOp::Picture);
    op.Rect = Rect;
    // Class name and size are copied, so the record stays usable after the graphic is gone.
    // Graphic must not be null.
    op.GraphicClass = Graphic->ClassName();
    op.GraphicSize = TSize{Graphic->Width(), Graphic->Height()};
}
