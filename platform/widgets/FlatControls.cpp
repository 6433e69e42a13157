/*
 * Draws a line edit and a combo box with borders of their own, built from nested one-pixel rings.
 * Mouse and focus events keep flags up to date and ask for a repaint; the paint handlers then
 * choose the hot or cold rings from those flags. In the combo box an open list holds the hot look:
 * a pointer that leaves meanwhile is only noted, and hidePopup settles it afterwards. Both
 * controls change colour with the enabled state, and the flat combo box saves its colours for the
 * way back.
 */
#include "platform/widgets/FlatControls.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QStyle>
#include <QStyleOptionComboBox>
#include <QPointer>
#include <QTimer>

#include "platform/widgets/ButtonGlyph.h"

namespace {

void FrameRect(QPainter &p, const QRect &r, TColor color)
{
    if (r.width() <= 0 || r.height() <= 0)
        return;
    p.setPen(ColorToQColor(color));
    p.setBrush(Qt::NoBrush);
    // An outline drawn with a one-pixel pen reaches one pixel past the rectangle's size, hence the
    // -1: a 100 by 19 rectangle covers columns 0 to 99 and rows 0 to 18.
    p.drawRect(r.adjusted(0, 0, -1, -1));
}

TColor ParentColorOf(const QWidget *w)
{
    const QWidget *parent = w->parentWidget();
    return parent ? QColorToColor(parent->palette().color(QPalette::Window)) : clBtnFace;
}

} // namespace

// --- edit ----------------------------------------------------------------

TDQEdit::TDQEdit(QWidget *parent) : QLineEdit(parent)
{
    // Qt's own frame would show beside the rings of DrawNCArea.
    setFrame(false);
    // The border lives in the three outer pixels.
    setContentsMargins(3, 3, 3, 3);
    setAttribute(Qt::WA_Hover);
    ApplyColor();
    resize(width(), 19);
}

bool TDQEdit::IsHot() const { return hasFocus() || FMouseInControl; }

void TDQEdit::NewAdjustHeight()
{
    // The 6 is the three-pixel border above and below the text; a font 13 pixels high gives 19.
    resize(width(), QFontMetrics(font()).height() + 6);
}

// FColor is also the colour of the inner ring in DrawNCArea, so callers repaint after a change.
// Setting the palette raises no EnabledChange, so changeEvent does not come back here.
void TDQEdit::ApplyColor()
{
    FColor = isEnabled() ? clWindow : clBtnFace;
    QPalette pal = palette();
    pal.setColor(QPalette::Base, ColorToQColor(FColor));
    setPalette(pal);
}

void TDQEdit::paintEvent(QPaintEvent *event)
{
    // The base class paints first; the border has to go on top of it.
    QLineEdit::paintEvent(event);
    DrawNCArea();
}

void TDQEdit::DrawNCArea()
{
    QPainter p(this);
    QRect r = rect();
    // This ring survives only when hot. When cold the same pixels are painted over in button face,
    // followed by a second button-face ring and a third in the edit's colour.
    FrameRect(p, r, clHighlight);
    if (IsHot()) {
        r.adjust(1, 1, -1, -1);
        FrameRect(p, r, FColor);
    } else {
        FrameRect(p, r, clBtnFace);
        r.adjust(1, 1, -1, -1);
        FrameRect(p, r, clBtnFace);
        r.adjust(1, 1, -1, -1);
        FrameRect(p, r, FColor);
    }
}

void TDQEdit::enterEvent(QEnterEvent *event)
{
    FMouseInControl = true;
    update();
    QLineEdit::enterEvent(event);
}

void TDQEdit::leaveEvent(QEvent *event)
{
    FMouseInControl = false;
    update();
    QLineEdit::leaveEvent(event);
}

void TDQEdit::focusInEvent(QFocusEvent *event)
{
    QLineEdit::focusInEvent(event);
    update();
}

void TDQEdit::focusOutEvent(QFocusEvent *event)
{
    QLineEdit::focusOutEvent(event);
    update();
}

void TDQEdit::changeEvent(QEvent *event)
{
    QLineEdit::changeEvent(event);
    if (event->type() == QEvent::EnabledChange) {
        ApplyColor();
        update();
    } else if (event->type() == QEvent::FontChange) {
        NewAdjustHeight();
    }
}

// --- combo box -------------------------------------------------------------

TDQCustomComboBox97::TDQCustomComboBox97(QWidget *parent)
    : QComboBox(parent), FButtonWidth(QApplication::style()->pixelMetric(QStyle::PM_ScrollBarExtent) + 2)
{
    setAttribute(Qt::WA_Hover);
    setMouseTracking(true);
    setMaxVisibleItems(8);
    // Saved from the start, so that enabling the control restores sensible values even if no
    // disabling came before.
    FOldColor = FColor;
    FOldParentColor = FParentColor;
}

void TDQCustomComboBox97::SetFlat(bool value)
{
    FFlat = value;
    setFrame(!value);
    update();
}

void TDQCustomComboBox97::SetColor(TColor value)
{
    FColor = value;
    // A colour of its own ends the use of the parent's.
    FParentColor = false;
    update();
}

void TDQCustomComboBox97::SetParentColor(bool value)
{
    FParentColor = value;
    // The parent's colour is copied at this moment. Passing false keeps the current colour and
    // changes just the flag.
    if (value)
        FColor = ParentColorOf(this);
    update();
}

void TDQCustomComboBox97::SetSimple(bool value)
{
    FSimple = value;
    update();
}

bool TDQCustomComboBox97::NeedDraw3DBorder() const
{
    return FMouseInControl || hasFocus();
}

void TDQCustomComboBox97::showPopup()
{
    // Set before the list opens, so that a repaint or a leave event during the opening already
    // sees it as open.
    FDroppedDown = true;
    update();
    QComboBox::showPopup();
}

void TDQCustomComboBox97::hidePopup()
{
    QComboBox::hidePopup();
    FDroppedDown = false;
    // The pointer may have left while the list was open: look again.
    QPointer<TDQCustomComboBox97> self(this);
    // Runs once control is back in the event loop, by which time the combo box may be gone, hence
    // the guarded pointer. A leave during the open list was ignored by MouseLeave but kept in
    // FPointerOutside, and is carried out here.
    QTimer::singleShot(0, [self] {
        if (self && self->FPointerOutside)
            self->MouseLeave();
    });
    update();
}

void TDQCustomComboBox97::enterEvent(QEnterEvent *event)
{
    // Noted even for a disabled control, as hidePopup relies on it.
    FPointerOutside = false;
    if (!FMouseInControl && isEnabled()) {
        FMouseInControl = true;
        DrawBorders();
    }
    QComboBox::enterEvent(event);
}

void TDQCustomComboBox97::MouseLeave()
{
    // With the list open the pointer is normally over the list, and the combo box should stay hot
    // until it closes.
    if (!FDroppedDown && FMouseInControl && isEnabled()) {
        FMouseInControl = false;
        DrawBorders();
    }
}

void TDQCustomComboBox97::leaveEvent(QEvent *event)
{
    FPointerOutside = true;
    MouseLeave();
    QComboBox::leaveEvent(event);
}

void TDQCustomComboBox97::focusInEvent(QFocusEvent *event)
{
    QComboBox::focusInEvent(event);
    DrawBorders();
}

void TDQCustomComboBox97::focusOutEvent(QFocusEvent *event)
{
    QComboBox::focusOutEvent(event);
    DrawBorders();
}

void TDQCustomComboBox97::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::EnabledChange && FFlat) {
        // Disabling saves the colours and takes on the parent's; enabling puts the saved pair
        // back. This is done for the flat look alone, since otherwise Qt paints the control.
        if (!isEnabled()) {
            FOldColor = FColor;
            FOldParentColor = FParentColor;
            FColor = ParentColorOf(this);
            FParentColor = true;
        } else {
            FColor = FOldColor;
            FParentColor = FOldParentColor;
        }
        update();
    }
    QComboBox::changeEvent(event);
}

void TDQCustomComboBox97::DrawBorders()
{
    if (FFlat)
        update();
}

// Picks the first state that fits: open, hot, enabled, disabled. Open and hot differ only in the
// arrow colour. A simple combo box returns with Drawn false.
TDQCustomComboBox97::TButtonLook TDQCustomComboBox97::ButtonLook() const
{
    TButtonLook look{};
    if (FSimple)
        return look;
    look.Drawn = true;
    QRect r(0, 0, width(), height());
    // At width 100 and button width 18 this starts at 80. Open or hot, the button runs from 82 to
    // 99 at full height; at rest it runs from 82 to 97, two pixels in from the top and bottom,
    // which leaves room for the cold border.
    r.setLeft(width() - FButtonWidth - 2);
    if (isEnabled() && FDroppedDown) {
        r.setLeft(r.left() + 2);
        look = {r, clHighlight, BlendColors(clHighlight, clWindow, 0.6), clHighlightText, true};
    } else if (isEnabled() && FMouseInControl) {
        r.setLeft(r.left() + 2);
        look = {r, clHighlight, BlendColors(clHighlight, clWindow, 0.6), clMenuText, true};
    } else if (isEnabled()) {
        r.adjust(2, 2, -2, -2);
        look = {r, FColor, BlendColors(clBtnFace, clWindow, 0.16), clMenuText, true};
    } else {
        r.adjust(2, 3, -3, -3);
        look = {r, FColor, clBtnFace, clMenuText, true};
    }
    return look;
}

void TDQCustomComboBox97::paintEvent(QPaintEvent *event)
{
    if (!FFlat) {
        QComboBox::paintEvent(event);
        return;
    }
    QPainter p(this);
    p.fillRect(rect(), ColorToQColor(FColor));
    // The text (or the edit, when editable, paints itself).
    if (!isEditable()) {
        QStyleOptionComboBox opt;
        initStyleOption(&opt);
        // Keeps the text clear of the button: at width 100 and button width 18 it ends at 77, and
        // the button begins at 82.
        const QRect text = rect().adjusted(4, 0, -(FButtonWidth + 4), 0);
        p.setPen(ColorToQColor(isEnabled() ? clWindowText : clGrayText));
        p.drawText(text, Qt::AlignVCenter | Qt::AlignLeft, opt.currentText);
    }
    // Control border.
    QRect r = rect();
    // Hot has one highlight ring and one window ring, cold two button-face rings and one window
    // ring. The button is painted afterwards, so its open or hot form covers the border at the
    // right.
    if (NeedDraw3DBorder()) {
        FrameRect(p, r, clHighlight);
        r.adjust(1, 1, -1, -1);
        FrameRect(p, r, clWindow);
    } else {
        FrameRect(p, r, clBtnFace);
        r.adjust(1, 1, -1, -1);
        FrameRect(p, r, clBtnFace);
        r.adjust(1, 1, -1, -1);
        FrameRect(p, r, clWindow);
    }
    // Drop button.
    const TButtonLook look = ButtonLook();
    if (!look.Drawn)
        return;
    p.setPen(ColorToQColor(look.Pen));
    p.setBrush(ColorToQColor(look.Fill));
    p.drawRect(look.Rect.adjusted(0, 0, -1, -1));
    const int half = look.Rect.width() / 2;
    const int cx = look.Rect.left() + half;
    const int y = look.Rect.top() + look.Rect.height() / 2 - 1;
    // Points down from a base of five pixels. For a button from 82 to 99 in a control 22 high, cx
    // is 91 and y is 10, giving (89,10), (93,10) and (91,12).
    const QPoint tri[3] = {{cx - 2, y}, {cx + 2, y}, {cx, y + 2}};
    p.setPen(ColorToQColor(look.Arrow));
    p.setBrush(ColorToQColor(look.Arrow));
    p.drawPolygon(tri, 3);
}

// Once the pointer leaves the button the pressed bit is cleared, and coming back does not set it
// again. The capture bit is left for the release.
void TDQCustomComboBox97::TrackButtonPressed(int x, int y)
{
    if (!(FEditState & csButtonPressed))
        return;
    const bool inButton = x >= width() - FButtonWidth && x < width() && y >= 0 && y < height();
    if (!inButton) {
        FEditState &= ~csButtonPressed;
        DrawBorders();
    }
}

void TDQCustomComboBox97::mousePressEvent(QMouseEvent *event)
{
    // Tested before the base class handles the press, so it reflects the list's state from before
    // this click.
    if (FDroppedDown) {
        FEditState |= csButtonPressed | csMouseCaptured;
        update();
    }
    QComboBox::mousePressEvent(event);
}

void TDQCustomComboBox97::mouseMoveEvent(QMouseEvent *event)
{
    if (FEditState & csMouseCaptured) {
        const QPoint pos = event->position().toPoint();
        TrackButtonPressed(pos.x(), pos.y());
    }
    QComboBox::mouseMoveEvent(event);
}

void TDQCustomComboBox97::mouseReleaseEvent(QMouseEvent *event)
{
    // The point (-1, -1) lies outside at any size because y is negative, so this clears the
    // pressed bit wherever the release happens.
    TrackButtonPressed(-1, -1);
    FEditState &= ~csMouseCaptured;
    QComboBox::mouseReleaseEvent(event);
}
