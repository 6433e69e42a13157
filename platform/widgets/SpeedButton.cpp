/*
 * Paints a push button and runs its mouse, keyboard and menu behaviour. The mouse handlers move
 * FState between its looks and call Click, which the dialog keys call too; changes request a
 * repaint, and PaintButton then draws from the current state. One button at a time holds the hot
 * role, kept in mouseInControl and watched by a single timer that all buttons share. Buttons with
 * the same parent and the same non-zero group index raise each other through UpdateExclusive. User
 * handlers may destroy the button while Click runs, so Click watches for that.
 */
#include "platform/widgets/SpeedButton.h"

#include <QApplication>
#include <QCursor>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>

#include "platform/core/ScopeGuard.h"
#include "platform/widgets/DQForm.h"
#include "platform/widgets/UiServices.h"

namespace {

QTimer *mouseTimer = nullptr;
QPointer<TDQSpeedButton> mouseInControl;
int buttonCount = 0;
QImage pattern;
TColor patternFace = 0, patternHighlight = 0;

std::function<QWidget *()> &CursorProbe()
{
    static std::function<QWidget *()> probe = [] { return QApplication::widgetAt(QCursor::pos()); };
    return probe;
}

std::function<bool()> &ActiveProbe()
{
    static std::function<bool()> probe = [] { return QApplication::activeWindow() != nullptr; };
    return probe;
}

// The edge flags of the desktop's 3-D borders.
enum : int { BDR_RAISEDOUTER = 1, BDR_SUNKENOUTER = 2, BDR_RAISEDINNER = 4, BDR_SUNKENINNER = 8 };
// In DrawEdge, BF_SOFT swaps the highlight and light colours of raised edges and BF_MIDDLE fills
// the inside with the face colour. FlagStyles sets both for normal buttons and neither for flat
// ones, whose inside is left unpainted here.
enum : int { BF_MIDDLE = 0x800, BF_SOFT = 0x1000 };
// [flat][pressed] and [flat].
constexpr int EdgeStyles[2][2] = {{BDR_RAISEDINNER | BDR_RAISEDOUTER, BDR_SUNKENOUTER | BDR_SUNKENINNER},
                                  {BDR_RAISEDINNER, BDR_SUNKENOUTER}};
constexpr int FlagStyles[2] = {0x0F | BF_SOFT | BF_MIDDLE, 0x0F};

void Frame3D(QPainter &p, const QRect &r, TColor topLeft, TColor bottomRight)
{
    p.setPen(ColorToQColor(topLeft));
    p.drawLine(r.left(), r.bottom(), r.left(), r.top());
    p.drawLine(r.left(), r.top(), r.right(), r.top());
    p.setPen(ColorToQColor(bottomRight));
    p.drawLine(r.right(), r.top(), r.right(), r.bottom());
    p.drawLine(r.right(), r.bottom(), r.left(), r.bottom());
}

// Draws the edge inside `rect`.
void DrawEdge(QPainter &p, QRect rect, int edge, int flags)
{
    // The pen is restored at the end because Frame3D changes it and the caller's text colour has
    // to survive. Each ring takes one pixel per side: a raised 22 by 23 button keeps 18 by 19
    // inside.
    p.save();
    QRect r = rect.adjusted(0, 0, 0, 0);
    if (edge & (BDR_RAISEDOUTER | BDR_SUNKENOUTER)) {
        if (edge & BDR_RAISEDOUTER)
            Frame3D(p, r, (flags & BF_SOFT) ? clBtnHighlight : cl3DLight, cl3DDkShadow);
        else
            Frame3D(p, r, clBtnShadow, clBtnHighlight);
        r.adjust(1, 1, -1, -1);
    }
    if (edge & (BDR_RAISEDINNER | BDR_SUNKENINNER)) {
        if (edge & BDR_RAISEDINNER)
            Frame3D(p, r, (flags & BF_SOFT) ? cl3DLight : clBtnHighlight, clBtnShadow);
        else
            Frame3D(p, r, cl3DDkShadow, cl3DLight);
        r.adjust(1, 1, -1, -1);
    }
    if (flags & BF_MIDDLE)
        p.fillRect(r, ColorToQColor(clBtnFace));
    p.restore();
}

} // namespace

QImage DQButtonPattern()
{
    // Compares resolved colours, since the system colours can change while clBtnFace and
    // clBtnHighlight stay the same constants.
    if (!pattern.isNull() && (patternFace != ColorToRGB(clBtnFace) || patternHighlight != ColorToRGB(clBtnHighlight)))
        pattern = QImage();
    if (pattern.isNull()) {
        patternFace = ColorToRGB(clBtnFace);
        patternHighlight = ColorToRGB(clBtnHighlight);
        pattern = QImage(8, 8, QImage::Format_RGB32);
        pattern.fill(ColorToQColor(clBtnFace));
        // A chequerboard with even sides joins without a seam when PaintButton tiles it as a
        // brush.
        for (int y = 0; y < 8; ++y)
            for (int x = 0; x < 8; ++x)
                if ((x + y) % 2 == 0)
                    pattern.setPixelColor(x, y, ColorToQColor(clBtnHighlight));
    }
    return pattern;
}

bool ApplicationIsActive() { return ActiveProbe()(); }

TDQSpeedButton::TDQSpeedButton(QWidget *parent) : QWidget(parent), FGlyph(std::make_unique<TButtonGlyph>())
{
    if (!mouseTimer) {
        mouseTimer = new QTimer; // lives until the last button goes
        mouseTimer->setInterval(125);
        QObject::connect(mouseTimer, &QTimer::timeout, [] { ButtonMouseTimerHandler(); });
    }
    resize(22, 23);
    setMouseTracking(true);
    setAttribute(Qt::WA_OpaquePaintEvent, true);
    FGlyph->OnChange = [this] { Redraw(true); };
    ++buttonCount;
}

TDQSpeedButton::~TDQSpeedButton()
{
    FDestroying = true;
    RemoveButtonMouseTimer();
    if (mouseInControl == this)
        mouseInControl = nullptr;
    FRepeatTimer.reset();
    FGlyph.reset();
    // The shared timer and pattern go with the last button; they are built again when a later
    // button needs them.
    if (--buttonCount == 0) {
        delete mouseTimer;
        mouseTimer = nullptr;
        pattern = QImage();
    }
}

TDQSpeedButton *TDQSpeedButton::ButtonMouseInControl() { return mouseInControl; }
QTimer *TDQSpeedButton::ButtonMouseTimer() { return mouseTimer; }
int TDQSpeedButton::ButtonCount() { return buttonCount; }

void TDQSpeedButton::SetControlAtCursorProbe(std::function<QWidget *()> probe)
{
    CursorProbe() = probe ? std::move(probe) : [] { return QApplication::widgetAt(QCursor::pos()); };
}

void TDQSpeedButton::SetApplicationActiveProbe(std::function<bool()> probe)
{
    ActiveProbe() = probe ? std::move(probe) : [] { return QApplication::activeWindow() != nullptr; };
}

void TDQSpeedButton::ButtonMouseTimerHandler()
{
    // The timer notices a cursor that has gone elsewhere without this button hearing of it.
    // MouseLeft refuses while the mouse button is held, so the timer keeps running and asks again
    // at the next tick.
    TDQSpeedButton *button = mouseInControl;
    if (button && CursorProbe()() != button)
        button->MouseLeft();
}

void TDQSpeedButton::RemoveButtonMouseTimer()
{
    // A button that has lost the role to another must not stop the timer, which now serves that
    // one.
    if (mouseInControl == this) {
        if (mouseTimer)
            mouseTimer->stop();
        mouseInControl = nullptr;
    }
}

// --- setters ---------------------------------------------------------------

void TDQSpeedButton::SetAlignment(TAlignment v) { if (v != FAlignment) { FAlignment = v; Redraw(true); } }
void TDQSpeedButton::SetDisplayMode(TDQButtonDisplayMode v) { if (v != FDisplayMode) { FDisplayMode = v; Redraw(true); } }
void TDQSpeedButton::SetDropdownArrow(bool v) { if (v != FDropdownArrow) { FDropdownArrow = v; Redraw(true); } }
void TDQSpeedButton::SetLayout(TButtonLayout v) { if (v != FLayout) { FLayout = v; Redraw(true); } }
void TDQSpeedButton::SetSpacing(int v) { if (v != FSpacing) { FSpacing = v; Redraw(true); } }
void TDQSpeedButton::SetWordWrap(bool v) { if (v != FWordWrap) { FWordWrap = v; Redraw(true); } }
void TDQSpeedButton::SetCaption(const QString &v) { if (v != FCaption) { FCaption = v; Redraw(true); } }

void TDQSpeedButton::SetMargin(int v)
{
    // A value below -1 is ignored and the old margin stays.
    if (v != FMargin && v >= -1) {
        FMargin = v;
        Redraw(true);
    }
}

void TDQSpeedButton::SetNoBorder(bool v)
{
    if (v != FNoBorder) {
        FNoBorder = v;
        update();
    }
}

void TDQSpeedButton::SetHighlightWhenDown(bool v)
{
    if (v != FHighlightWhenDown) {
        FHighlightWhenDown = v;
        if (FDown)
            Redraw(true);
    }
}

// Has to match the test in paintEvent: a flat, non-opaque button doesn't fill its background, so
// Qt must paint what lies behind it first.
void TDQSpeedButton::UpdateOpaque() { setAttribute(Qt::WA_OpaquePaintEvent, FOpaque || !FFlat); }

void TDQSpeedButton::SetFlat(bool v)
{
    if (v != FFlat) {
        FFlat = v;
        UpdateOpaque();
        Redraw(true);
    }
}

void TDQSpeedButton::SetOpaque(bool v)
{
    if (v != FOpaque) {
        FOpaque = v;
        UpdateOpaque();
        update();
    }
}

void TDQSpeedButton::SetOldDisabledStyle(bool v)
{
    if (v != FOldDisabledStyle) {
        FOldDisabledStyle = v;
        FGlyph->SetOldDisabledStyle(v);
        FGlyph->Invalidate();
        Redraw(true);
    }
}

void TDQSpeedButton::SetGlyph(const QImage &v)
{
    FGlyph->SetGlyph(v);
    Redraw(true);
}

void TDQSpeedButton::SetGlyphMask(const QImage &v)
{
    FGlyph->SetGlyphMask(v);
    Redraw(true);
}

void TDQSpeedButton::SetNumGlyphs(int v)
{
    // Out-of-range counts move to the nearest limit: 0 becomes 1 and 9 becomes 5.
    v = std::clamp(v, 1, 5);
    if (v != FGlyph->NumGlyphs()) {
        FGlyph->SetNumGlyphs(v);
        Redraw(true);
    }
}

void TDQSpeedButton::SetImageIndex(int v)
{
    if (v == FGlyph->ImageIndex())
        return;
    FGlyph->SetImageIndex(v);
    if (FGlyph->ImageList())
        update();
}

void TDQSpeedButton::SetImages(TDQImageList *v)
{
    if (v == FGlyph->ImageList())
        return;
    FGlyph->SetImageList(v);
    update();
}

void TDQSpeedButton::SetGroupIndex(int v)
{
    if (v != FGroupIndex) {
        FGroupIndex = v;
        // A button that is down raises the others of the group it joins.
        UpdateExclusive();
    }
}

void TDQSpeedButton::SetAllowAllUp(bool v)
{
    if (v != FAllowAllUp) {
        FAllowAllUp = v;
        UpdateExclusive();
    }
}

void TDQSpeedButton::UpdateUsesDropdown()
{
    const bool uses = FDropdownAlways || FDropdownMenu;
    if (uses != FUsesDropdown) {
        FUsesDropdown = uses;
        if (FDropdownArrow || FDropdownCombo)
            Redraw(true);
    }
}

void TDQSpeedButton::SetDropdownMenu(QMenu *v)
{
    if (v == FDropdownMenu)
        return;
    FDropdownMenu = v; // guarded: reads null once the menu is gone
    UpdateUsesDropdown();
}

void TDQSpeedButton::SetDropdownAlways(bool v)
{
    if (v == FDropdownAlways)
        return;
    FDropdownAlways = v;
    UpdateUsesDropdown();
}

void TDQSpeedButton::SetDropdownArrowWidth(int v)
{
    v = std::max(v, 7);
    if (v == FDropdownArrowWidth)
        return;
    // In a combo button the width follows the arrow, so the main part keeps its size: going from 9
    // to 12 makes a 33 pixel button 36 wide.
    const int diff = v - FDropdownArrowWidth;
    FDropdownArrowWidth = v;
    if (FDropdownCombo)
        resize(std::max(1, width() + diff), height());
    Redraw(true);
}

void TDQSpeedButton::SetDropdownCombo(bool v)
{
    if (v == FDropdownCombo)
        return;
    FDropdownCombo = v;
    // The 2 extra pixels belong to the arrow part in hit testing and painting too. With an arrow
    // width of 9, a 22 pixel button becomes 33 wide.
    const int part = FDropdownArrowWidth + 2;
    resize(v ? width() + part : std::max(1, width() - part), height());
    Redraw(true);
}

void TDQSpeedButton::SetDown(bool value)
{
    if (FGroupIndex == 0)
        value = false;
    if (value == FDown)
        return;
    if (FDown && !FAllowAllUp)
        return; // a down button of a group is raised only by another one
    FDown = value;
    // A disabled button can still change FDown; its look stays disabled, and changeEvent derives
    // the new state from FDown once it is enabled.
    FState = !isEnabled() ? dqbsDisabled : FDown ? dqbsExclusive : dqbsUp;
    Redraw(true);
    // Comes after FDown is set, since UpdateExclusive raises other buttons only when this one is
    // down.
    if (value)
        UpdateExclusive();
}

void TDQSpeedButton::UpdateExclusive()
{
    if (FGroupIndex == 0 || !parentWidget())
        return;
    for (QObject *child : parentWidget()->children()) {
        auto *other = dynamic_cast<TDQSpeedButton *>(child);
        if (!other || other == this || other->FGroupIndex != FGroupIndex)
            continue;
        if (FDown && other->FDown) {
            // Set directly, because SetDown(false) would refuse while FAllowAllUp is false.
            other->FDown = false;
            other->FState = dqbsUp;
            other->Redraw(true);
        }
        // FAllowAllUp is a setting of the whole group, so the siblings take over this button's
        // value.
        other->FAllowAllUp = FAllowAllUp;
    }
}

void TDQSpeedButton::Redraw(bool /*erase*/)
{
    // Painting covers every pixel whenever the button is opaque, so the
    // background is never erased first (no flicker).
    update();
}

bool TDQSpeedButton::PointInButton(int x, int y) const
{
    // The arrow part doesn't count as the button proper: a combo 33 wide with an arrow width of 9
    // accepts x from 0 to 21.
    const int arrow = (FDropdownCombo && FUsesDropdown) ? FDropdownArrowWidth + 2 : 0;
    return x >= 0 && x < width() - arrow && y >= 0 && y < height();
}

// --- hot tracking --------------------------------------------------------

void TDQSpeedButton::MouseEntered()
{
    if (!isEnabled() || FMouseInControl)
        return;
    FMouseInControl = true;
    if (FState == dqbsUp)
        FState = dqbsMouseIn;
    if (FFlat || NumGlyphs() == 5)
        Redraw(FDown || NumGlyphs() == 5);
    if (OnMouseEnter)
        OnMouseEnter(this);
}

void TDQSpeedButton::MouseLeft()
{
    // A held button stays hot even with the pointer outside. Callers that end a press clear
    // FMouseIsDown first, or this call would do nothing.
    if (!isEnabled() || !FMouseInControl || FMouseIsDown)
        return;
    FMouseInControl = false;
    RemoveButtonMouseTimer();
    const TDQButtonState97 old = FState;
    // During Click the down state stays, so the button looks pressed while its handlers run;
    // Finish raises it afterwards.
    if (FState == dqbsMouseIn || (FState == dqbsDown && !FInClick))
        FState = (FDown && FGroupIndex != 0) ? dqbsExclusive : dqbsUp;
    // A button that is not flat and has fewer than five glyphs repaints only on leaving the down
    // state. Down to up gives false != true, so it redraws; hot to up gives true != true, so it
    // doesn't.
    if (FFlat || NumGlyphs() == 5 || ((old == dqbsMouseIn) != (old != FState)))
        Redraw(true);
    if (OnMouseExit)
        OnMouseExit(this);
}

// --- mouse -------------------------------------------------------------------

void TDQSpeedButton::mousePressEvent(QMouseEvent *event)
{
    const QPoint pos = event->position().toPoint();
    FLastMousePos = pos;
    if (FSwallowPresses) {
        // The click that closed our menu: it must not press the button again.
        event->accept();
        return;
    }
    if (!isEnabled()) {
        if (OnMouseDown)
            OnMouseDown(this, event->button(), pos);
        return;
    }
    if (event->button() != Qt::LeftButton) {
        MouseEntered();
        if (OnMouseDown)
            OnMouseDown(this, event->button(), pos);
        return;
    }
    MouseEntered();
    // Without a combo the whole button opens the menu; with one only the arrow part does, from x =
    // 22 on at width 33 and arrow width 9.
    FMenuIsDown = FUsesDropdown && (!FDropdownCombo || pos.x() >= width() - FDropdownArrowWidth - 2);
    // Click and PaintButton read the flag during this press. It must be false afterwards, or a
    // later keyboard click on a combo would count as a menu click.
    TScopeExit reset([this] { FMenuIsDown = false; });
    if (!FDown) {
        FState = dqbsDown;
        Redraw(true);
    } else if (FAllowAllUp) {
        Redraw(true);
    }
    // A menu click happens on the press, so the release must find no press to finish.
    if (!FMenuIsDown)
        FMouseIsDown = true;
    if (OnMouseDown)
        OnMouseDown(this, event->button(), pos);
    if (FMenuIsDown) {
        Click();
    } else if (FRepeating) {
        // The first click comes at once, the second after FRepeatDelay and the rest at
        // FRepeatInterval, which RepeatTimerHandler sets.
        Click();
        if (!FRepeatTimer) {
            FRepeatTimer = std::make_unique<QTimer>();
            QObject::connect(FRepeatTimer.get(), &QTimer::timeout, [this] { RepeatTimerHandler(); });
        }
        FRepeatTimer->stop();
        FRepeatTimer->setInterval(FRepeatDelay);
        FRepeatTimer->start();
    }
}

void TDQSpeedButton::RepeatTimerHandler()
{
    if (!FRepeatTimer)
        return;
    FRepeatTimer->setInterval(FRepeatInterval);
    // Timer events carry no position, hence the last one from the mouse handlers. Outside the
    // button the timer stops, and mouseMoveEvent starts it again when the pointer returns.
    if (FRepeating && FMouseIsDown && PointInButton(FLastMousePos.x(), FLastMousePos.y()))
        Click();
    else
        FRepeatTimer->stop();
}

void TDQSpeedButton::mouseMoveEvent(QMouseEvent *event)
{
    const QPoint pos = event->position().toPoint();
    FLastMousePos = pos;
    if (mouseInControl != this && CursorProbe()() == this) {
        // The old holder leaves first: its MouseLeft stops the shared timer, which is then started
        // for this button.
        if (TDQSpeedButton *previous = mouseInControl)
            previous->MouseLeft();
        if (FShowBorderWhenInactive || ApplicationIsActive()) {
            mouseInControl = this;
            if (mouseTimer)
                mouseTimer->start();
            MouseEntered();
        }
    }
    if (FMouseIsDown) {
        const bool inside = PointInButton(pos.x(), pos.y());
        if (inside && FRepeatTimer && !FRepeatTimer->isActive())
            FRepeatTimer->start();
        // A held button follows the pointer between down and up, but one that is already down in
        // its group stays exclusive throughout.
        const TDQButtonState97 state = FDown ? dqbsExclusive : inside ? dqbsDown : dqbsUp;
        if (state != FState) {
            FState = state;
            Redraw(true);
        }
    }
}

void TDQSpeedButton::mouseReleaseEvent(QMouseEvent *event)
{
    const QPoint pos = event->position().toPoint();
    FLastMousePos = pos;
    FRepeatTimer.reset();
    if (event->button() == Qt::RightButton && isEnabled()) {
        // Releasing the right button also drops a left press in progress, so the later left
        // release clicks nothing.
        FMouseIsDown = false;
        MouseLeft();
    }
    if (OnMouseUp)
        OnMouseUp(this, event->button(), pos);
    if (event->button() == Qt::LeftButton && FMouseIsDown) {
        FMouseIsDown = false;
        // A repeating button has been clicking since the press, so its release adds no click.
        if (PointInButton(pos.x(), pos.y()) && !FRepeating)
            Click();
        else
            MouseLeft();
    }
}

void TDQSpeedButton::mouseDoubleClickEvent(QMouseEvent *event)
{
    // Qt sends the second press of a double click as this event, so it is passed on as a press;
    // otherwise every second fast click would be lost. FDown still holds the result of the first
    // click here, as a group button toggles on release.
    mousePressEvent(event);
    if (FDown && OnDblClick)
        OnDblClick(this);
}

void TDQSpeedButton::CancelMode()
{
    FRepeatTimer.reset();
    if (FMouseIsDown) {
        FMouseIsDown = false;
        MouseLeft();
    }
}

void TDQSpeedButton::Click()
{
    // A repeat click only calls OnClick: group state, modal result and menu are left out.
    if (FRepeating && !FMenuIsDown) {
        if (OnClick)
            OnClick(this);
        return;
    }
    // OnClick and OnDropdown may delete the button; self then reads null. Finish runs on every
    // return below and restores the state only if the button still exists.
    QPointer<TDQSpeedButton> self(this);
    FInClick = true;
    struct Finish {
        QPointer<TDQSpeedButton> &b;
        ~Finish()
        {
            if (!b)
                return;
            b->FInClick = false;
            if (b->FState == dqbsDown)
                b->FState = dqbsUp;
            if (!b->FDestroying) {
                b->Redraw(true);
                b->MouseLeft();
            }
        }
    } finish{self};

    // The toggle may be refused: in a group without FAllowAllUp, clicking the down button leaves
    // it down.
    if (FGroupIndex != 0 && !FMenuIsDown)
        SetDown(!FDown);
    // Keyboard clicks come with FMenuIsDown false, so a combo acts as its main part while a plain
    // drop-down button opens its menu.
    const bool menuClick = FUsesDropdown && (!FDropdownCombo || FMenuIsDown);
    if (FState == dqbsUp || FState == dqbsMouseIn) {
        FState = dqbsDown;
        Redraw(true);
    }
    MouseLeft();
    if (!menuClick) {
        if (auto *form = dynamic_cast<TDQForm *>(window()); form && FModalResult != mrNone)
            form->SetModalResult(FModalResult);
        if (OnClick)
            OnClick(this);
        return;
    }
    if (!FDropdownCombo && OnClick) {
        OnClick(this);
        if (!self)
            return;
    }
    releaseMouse();
    bool showMenu = FDropdownMenu != nullptr;
    bool removeClicks = true;
    if (OnDropdown)
        OnDropdown(this, showMenu, removeClicks);
    // Tests the button before its members, since OnDropdown may have deleted it, and the menu
    // again, since the handler may have removed it.
    if (self && FDropdownMenu && showMenu) {
        FSwallowPresses = removeClicks;
        DQUi().PopupMenus->Popup(FDropdownMenu, mapToGlobal(QPoint(0, height())));
        if (self)
            FSwallowPresses = false;
    }
}

// --- keys and state changes ----------------------------------------------

bool TDQSpeedButton::DialogChar(QChar ch)
{
    if (!isEnabled() || !isVisible() || FDisplayMode == dqdmGlyphOnly)
        return false;
    // The letter after the first ampersand is the shortcut, in either case: "S&ave" answers to a
    // and A. An ampersand at the very end names none.
    const int amp = int(FCaption.indexOf(QLatin1Char('&')));
    if (amp < 0 || amp + 1 >= FCaption.size() || FCaption[amp + 1].toUpper() != ch.toUpper())
        return false;
    Click();
    return true;
}

bool TDQSpeedButton::DialogKey(int key, Qt::KeyboardModifiers modifiers)
{
    // The keypad modifier is not in the list, so the keypad's Enter works like Return.
    if (modifiers & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier))
        return false;
    if (!isEnabled() || !isVisible())
        return false;
    const bool enter = (key == Qt::Key_Return || key == Qt::Key_Enter) && FDefault;
    const bool escape = key == Qt::Key_Escape && FCancel;
    if (!enter && !escape)
        return false;
    Click();
    return true;
}

void TDQSpeedButton::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::EnabledChange) {
        if (!isEnabled()) {
            FState = dqbsDisabled;
            // Cleared by hand because MouseLeft ignores a disabled button. With FMouseIsDown
            // already false, CancelMode has only the repeat timer left to stop.
            FMouseInControl = false;
            FMouseIsDown = false;
            RemoveButtonMouseTimer();
            CancelMode();
        } else if (FState == dqbsDisabled) {
            FState = (FDown && FGroupIndex != 0) ? dqbsExclusive : dqbsUp;
        }
        Redraw(true);
    } else if (event->type() == QEvent::FontChange || event->type() == QEvent::PaletteChange) {
        if (event->type() == QEvent::PaletteChange) {
            FGlyph->Invalidate();
            FGlyph->CreateButtonGlyph(FState);
        }
        Redraw(true);
    }
    QWidget::changeEvent(event);
}

// --- painting ------------------------------------------------------------

void TDQSpeedButton::paintEvent(QPaintEvent *)
{
    if (FOpaque || !FFlat) {
        QImage buffer(size(), QImage::Format_ARGB32_Premultiplied);
        buffer.fill(ColorToQColor(clBtnFace));
        {
            // The inner block ends the painter before the buffer is drawn on the widget, so the
            // button appears in one step.
            QPainter p(&buffer);
            p.setFont(font());
            p.setPen(ColorToQColor(clBtnText));
            PaintButton(p);
        }
        QPainter(this).drawImage(0, 0, buffer);
    } else {
        QPainter p(this);
        p.setFont(font());
        p.setPen(ColorToQColor(clBtnText));
        PaintButton(p);
    }
}

void TDQSpeedButton::PaintButton(QPainter &p)
{
    const bool combo = FUsesDropdown && FDropdownCombo;
    // When the arrow of a combo was pressed, the down look goes to the arrow part and not to the
    // main part.
    const bool pressedLook = FState == dqbsExclusive || (FState == dqbsDown && !(combo && FMenuIsDown));
    QRect content = rect();
    if (combo)
        content.setRight(content.right() - (FDropdownArrowWidth + 2));
    const bool hot = FMouseInControl;
    // A flat button gets its border only when pressed, down or hot; FNoBorder rules it out in each
    // case.
    const bool border = !FNoBorder && (!FFlat || FState == dqbsDown || FState == dqbsExclusive ||
                                       (hot && FState != dqbsDisabled));
    const int flat = FFlat ? 1 : 0;
    if (combo && border) {
        const bool menuPressed = (FState == dqbsDown || FState == dqbsExclusive) && FMenuIsDown;
        const QRect arrowPart(width() - 2 - FDropdownArrowWidth, 0, FDropdownArrowWidth + 2, height());
        DrawEdge(p, arrowPart, EdgeStyles[flat][menuPressed], FlagStyles[flat]);
    }
    if (border)
        DrawEdge(p, content, EdgeStyles[flat][pressedLook], FlagStyles[flat]);
    // The inset equals the border's rings, two normally and one when flat. It applies even while a
    // flat button shows no border, so the content doesn't shift when the border appears.
    if (!FNoBorder)
        content.adjust(FFlat ? 1 : 2, FFlat ? 1 : 2, FFlat ? -1 : -2, FFlat ? -1 : -2);
    if (pressedLook && FState == dqbsExclusive && (!FFlat || !hot) && !FMenuIsDown && FHighlightWhenDown)
        p.fillRect(content, QBrush(DQButtonPattern()));
    const QPoint offset = pressedLook ? QPoint(1, 1) : QPoint(0, 0);
    FGlyph->Draw(p, content, offset, FDisplayMode != dqdmTextOnly, FDisplayMode != dqdmGlyphOnly, FCaption, FWordWrap,
                 FAlignment, FLayout, FMargin, FSpacing, FDropdownArrow && FUsesDropdown && !FDropdownCombo,
                 FDropdownArrowWidth, FState);
    // The arrow starts at x = 22 at width 33 and arrow width 9, one pixel further left when flat.
    if (combo)
        FGlyph->DrawButtonDropArrow(p, width() - FDropdownArrowWidth - 2 - (FFlat ? 1 : 0), height() / 2 - 1,
                                    FDropdownArrowWidth, FState);
}
