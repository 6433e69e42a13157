/*
 * Stores, loads and draws the parts of a dialog page as they look in the designer. A plain
 * component is a fixed-size box with an icon and its name; a control paints the widget it wraps
 * into a bitmap and, if it is a container, then draws its children over it. Drawing starts with
 * BeginDraw, which supplies the canvas the painting methods need, and ends with RestoreCoord. In
 * the spLeft values used throughout, index 0 is left, 1 top, 2 width and 3 height.
 */
#include "report/model/DialogControls.h"

#include <QPainter>

#include <algorithm>

#include "platform/core/NameCompare.h"
#include "platform/core/ScopeGuard.h"
#include "platform/gui/Picture.h"
#include "report/model/ReportStream.h"

DQ_IMPLEMENT_CLASS(TDQDialogComponent)
DQ_IMPLEMENT_CLASS(TDQDialogControl)

namespace {

constexpr TColor clBtnFaceColor = clBtnFace;
constexpr TColor clOliveMask = 0x008080;


// A 24 by 24 design icon: a framed box with a gear-like mark, drawn on
// the olive mask colour that is left out when it is drawn.
QImage DesignIcon()
{
    QImage img(24, 24, QImage::Format_RGB32);
    // The colour keeps red in its low byte, so 0x008080 becomes red 128, green 128, blue 0.
    img.fill(QColor(clOliveMask & 0xFF, (clOliveMask >> 8) & 0xFF, (clOliveMask >> 16) & 0xFF));
    QPainter p(&img);
    p.setPen(QColor(0x40, 0x40, 0x40));
    p.setBrush(QColor(0xE0, 0xE0, 0xE0));
    p.drawRect(3, 3, 17, 17);
    p.setBrush(QColor(0x20, 0x60, 0xC0));
    p.drawEllipse(8, 8, 8, 8);
    // The painter must let go of the image before it is returned.
    p.end();
    return img;
}

} // namespace

TDQDialogComponent::TDQDialogComponent()
{
    SetspLeft(2, 28);
    SetspLeft(3, 28);
}

// The order of reads must match SaveToStream, and StreamMode must be the same as when saving,
// because nothing read here tells whether the design-only part is present. Later fields depend on
// the version: a version 1 stream holds event data when designing but neither the parent font flag
// nor the parent control, which then keep their values.
void TDQDialogComponent::LoadFromStream(TStream *Stream)
{
    const int ver = DQReadWord(Stream);
    ObjectID = DQReadWord(Stream);
    FmmLeft = DQReadLength(Stream, "left");
    FmmTop = DQReadLength(Stream, "top");
    FmmWidth = DQReadLength(Stream, "width");
    FmmHeight = DQReadLength(Stream, "height");
    FFlags = DQReadLongWord(Stream);
    FRestrictions = TDQRestrictions::FromOrd(DQReadByte(Stream));
    FName = DQReadString(Stream);
    FVisible = DQReadBoolean(Stream);
    if (StreamMode == dqsmDesigning) {
        if (ver >= 1)
            LoadEventInfo(Stream);
        if (ver >= 2)
            FParentFont = DQReadBoolean(Stream);
    }
    if (ver >= 2)
        FParentControl = DQReadString(Stream);
}

void TDQDialogComponent::SaveToStream(TStream *Stream)
{
    DQWriteWord(Stream, DQDialogComponentVersion);
    // Stored in 16 bits, so a larger ObjectID would lose its upper part.
    DQWriteWord(Stream, static_cast<uint16_t>(ObjectID));
    DQWriteInt32(Stream, FmmLeft);
    DQWriteInt32(Stream, FmmTop);
    DQWriteInt32(Stream, FmmWidth);
    DQWriteInt32(Stream, FmmHeight);
    DQWriteLongWord(Stream, FFlags);
    // The whole set is stored in one byte, which leaves room for eight flags.
    DQWriteByte(Stream, static_cast<uint8_t>(FRestrictions.ToOrd()));
    DQWriteString(Stream, FName, QStringLiteral("name"));
    DQWriteBoolean(Stream, FVisible);
    if (StreamMode == dqsmDesigning) {
        SaveEventInfo(Stream);
        DQWriteBoolean(Stream, FParentFont);
    }
    DQWriteString(Stream, FParentControl, QStringLiteral("parent control name"));
}

void TDQDialogComponent::DumpFields(QStringList &L)
{
    TDQView::DumpFields(L);
    L << QStringLiteral("ObjectID=%1").arg(ObjectID) << QStringLiteral("mmLeft=%1").arg(FmmLeft)
      << QStringLiteral("mmTop=%1").arg(FmmTop) << QStringLiteral("mmWidth=%1").arg(FmmWidth)
      << QStringLiteral("mmHeight=%1").arg(FmmHeight) << QStringLiteral("Flags=0x%1").arg(FFlags, 8, 16, QChar(u'0'))
      << QStringLiteral("Restrictions=%1").arg(FRestrictions.ToOrd()) << QStringLiteral("Visible=") + DQBoolDigit(FVisible);
    if (StreamMode == dqsmDesigning)
        L << QStringLiteral("ParentFont=") + DQBoolDigit(FParentFont);
    L << QStringLiteral("ParentControl=") + FParentControl;
}

// Must run before PaintDesignControl, which draws nothing without a canvas. It also makes this the
// report's current view.
void TDQDialogComponent::BeginDraw(TCanvas *aCanvas)
{
    Canvas = aCanvas;
    if (TDQCustomReport *host = FParentReport)
        host->SetCurrentView(this);
}

void TDQDialogComponent::PaintDesignControl()
{
    if (!Canvas)
        return;
    const TRect r = RealRect;
    // Raised edge: light top-left, dark bottom-right.
    Canvas->Pen()->SetWidth(1);
    Canvas->Pen()->SetStyle(psSolid);
    Canvas->Pen()->SetColor(clWhite);
    Canvas->MoveTo(r.Left, r.Bottom - 1);
    Canvas->LineTo(r.Left, r.Top);
    Canvas->LineTo(r.Right - 1, r.Top);
    // The pen is still at the top right corner, so the dark lines carry on from there down and
    // then left.
    Canvas->Pen()->SetColor(clGray);
    Canvas->LineTo(r.Right - 1, r.Bottom - 1);
    Canvas->LineTo(r.Left, r.Bottom - 1);

    TBitmap icon;
    QImage img = DesignIcon();
    // The olive mask colour is transparent.
    QImage masked = img.convertToFormat(QImage::Format_ARGB32);
    // Built with full opacity, as are the pixels compared with it; a match is set to 0, which is
    // fully transparent.
    const QRgb mask = qRgb(clOliveMask & 0xFF, (clOliveMask >> 8) & 0xFF, (clOliveMask >> 16) & 0xFF);
    for (int y = 0; y < masked.height(); ++y)
        for (int x = 0; x < masked.width(); ++x)
            if ((masked.pixel(x, y) | 0xFF000000u) == mask)
                masked.setPixel(x, y, 0);
    icon.SetImage(masked);
    Canvas->Draw(r.Left + 2, r.Top + 2, &icon);

    Canvas->Font()->SetName(QStringLiteral("Tahoma"));
    Canvas->Font()->SetSize(9);
    Canvas->Font()->SetColor(clBlack);
    Canvas->Font()->SetStyle({});
    Canvas->Brush()->SetStyle(bsClear);
    Canvas->SetBkMode(bkTransparent);
    const int tw = Canvas->TextWidth(FName);
    // Centres the name under the box. A name 60 pixels wide under a box of 28 starts 16 pixels
    // left of it; one of 20 starts 4 pixels inside.
    Canvas->TextOut(r.Left - (tw - r.Width()) / 2, r.Top + 32, FName);
    // Undoes the clear brush needed for the text, so later drawing on this canvas fills again.
    Canvas->Brush()->SetStyle(bsSolid);
}

void TDQDialogComponent::Draw(TCanvas *aCanvas)
{
    // The size is set again at each draw, so resizing a component in the designer has no lasting
    // effect.
    SetspLeft(2, 28);
    SetspLeft(3, 28);
    BeginDraw(aCanvas);
    CalcGaps();
    // The fill colour is lent to the background painting and put back, so the component's own
    // setting is unchanged.
    const TColor fill = FFillColor;
    FFillColor = clBtnFaceColor;
    ShowBackGround();
    FFillColor = fill;
    PaintDesignControl();
    RestoreCoord();
}

// ---------------------------------------------------------------------------

TDQDialogControl::TDQDialogControl()
{
    // A control has a real size of its own, unlike the fixed 28 by 28 icon box.
    SetspLeft(2, 0);
    SetspLeft(3, 0);
}

bool TDQDialogControl::GetPropValue(TObject *aObject, const QString &aPropName, Variant &aValue,
                                    const QList<Variant> &aArgs)
{
    return TDQPersistent::GetPropValue(aObject, aPropName, aValue, aArgs);
}

bool TDQDialogControl::SetPropValue(TObject *aObject, const QString &aPropName, const Variant &aValue)
{
    return TDQPersistent::SetPropValue(aObject, aPropName, aValue);
}

// Passes on a change of width (2) or height (3) and keeps the other dimension. The widget stays at
// 0, 0 because its place on the page is applied when its picture is drawn.
void TDQDialogControl::ControlBoundsChanged(int Index, int Value)
{
    if (!FControl)
        return;
    if (Index == 2)
        FControl->SetBounds(0, 0, Value, FControl->Height());
    else if (Index == 3)
        FControl->SetBounds(0, 0, FControl->Width(), Value);
}

void TDQDialogControl::PaintDesignControl()
{
    if (!Canvas)
        return;
    // A damaged stream can hold a control far larger than any screen; its
    // picture stops at a sane size instead of allocating without bound.
    constexpr int MaxDesignPx = 2048;
    const int l = GetspLeft(0), t = GetspLeft(1);
    // The lower limit of -1 makes the bitmap size at least 0 after the 1 is added; the upper one
    // gives at most 2049.
    const int w = std::clamp(GetspLeft(2), -1, MaxDesignPx), h = std::clamp(GetspLeft(3), -1, MaxDesignPx);
    TBitmap bmp;
    bmp.SetSize(w + 1, h + 1);
    bmp.Canvas()->Brush()->SetColor(clBtnFaceColor);
    bmp.Canvas()->FillRect(TRect{0, 0, w + 1, h + 1});
    // Draws the bitmap when the method ends, whichever way it ends. It refers to bmp, so it must
    // be declared after it in order to run before bmp is destroyed.
    TScopeExit drawer([canvas = Canvas, &bmp, l, t] { canvas->Draw(l, t, &bmp); });
    if (FControl) {
        const QImage shot = FControl->Paint(w + 1, h + 1);
        // Without a picture from the widget, the plain button-coloured area is what appears.
        if (!shot.isNull()) {
            QImage img = bmp.Image();
            QPainter p(&img);
            p.drawImage(0, 0, shot);
            p.end();
            bmp.SetImage(img);
        }
    }
}

void TDQDialogControl::Draw(TCanvas *aCanvas)
{
    BeginDraw(aCanvas);
    // The widget must have its current size before it is painted below.
    if (FControl)
        FControl->SetBounds(0, 0, GetspLeft(2), GetspLeft(3));
    CalcGaps();
    PaintDesignControl();
    if (IsContainer()) {
        if (IDQViewPage *page = FParentPage)
            for (int i = 0; i < page->ViewCount(); ++i) {
                TDQView *child = page->ViewAt(i);
                // Children come after the container's own picture, or it would cover them. A
                // control that names itself as its parent is passed over, which would otherwise
                // recurse without end. Nested containers draw their own children in turn.
                if (child && child != this && child->InContainer(FName))
                    child->Draw(aCanvas);
            }
    }
    RestoreCoord();
}

// The tie to a container is its name alone, so a child can be loaded before its container, and
// renaming the container breaks the tie unless FParentControl follows.
bool TDQDialogControl::InContainer(const QString &ContainerName) const { return DQCmp(FParentControl, ContainerName); }
