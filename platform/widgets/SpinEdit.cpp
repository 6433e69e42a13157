/*
 * Draws and runs a numeric edit box with its pair of arrows, and a separate button split by a
 * diagonal. The box's text is the only store of its value: GetValue parses it, and SetValue
 * limits, formats and writes it back. Arrow presses and the Up and Down keys go through UpClick or
 * DownClick into Step, which reports at most one change. Typing is filtered one character at a
 * time, so the limits wait until the focus leaves. The split button draws itself from cached faces
 * and repeats a held click by a timer.
 */
#include "platform/widgets/SpinEdit.h"

#include <QApplication>
#include <QKeyEvent>
#include <QPainter>
#include <QStyle>
#include <cmath>

#include "platform/core/Exception.h"
#include "platform/core/Rounding.h"
#include "platform/core/SysUtils.h"
#include "platform/gui/Colors.h"
#include "platform/widgets/UiServices.h"

TRxUpDown::TRxUpDown(QWidget *parent) : QWidget(parent) {}

void TRxUpDown::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    const int half = height() / 2;
    // With an odd height the lower half takes the spare pixel: 21 gives 10 above and 11 below.
    // mousePressEvent splits at the same height / 2, so picture and hit test agree.
    const QRect parts[2] = {QRect(0, 0, width(), half), QRect(0, half, width(), height() - half)};
    for (int i = 0; i < 2; ++i) {
        const QRect r = parts[i];
        p.fillRect(r, ColorToQColor(clBtnFace));
        p.setPen(ColorToQColor(FPressed == i ? clBtnShadow : clBtnHighlight));
        p.drawLine(r.topLeft(), r.topRight());
        p.drawLine(r.topLeft(), r.bottomLeft());
        p.setPen(ColorToQColor(FPressed == i ? clBtnHighlight : clBtnShadow));
        p.drawLine(r.bottomLeft(), r.bottomRight());
        p.drawLine(r.topRight(), r.bottomRight());
        const QColor ink = ColorToQColor(isEnabled() ? clBtnText : clGrayText);
        p.setPen(ink);
        const int cx = r.center().x(), cy = r.center().y();
        // Three lines of 1, 3 and 5 pixels make the arrow. The up arrow starts at cy - 1 and
        // widens downwards; the down arrow starts at cy + 1 and widens upwards.
        for (int k = 0; k < 3; ++k) {
            const int y = i == 0 ? cy - 1 + k : cy + 1 - k;
            p.drawLine(cx - k, y, cx + k, y);
        }
    }
}

void TRxUpDown::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton || !isEnabled())
        return;
    // One press gives one OnClick; there is no repeat here. FPressed only steers the drawing and
    // goes back to -1 on release.
    FPressed = event->position().y() < height() / 2 ? 0 : 1;
    update();
    if (OnClick)
        OnClick(this, FPressed == 0 ? btNext : btPrev);
}

void TRxUpDown::mouseReleaseEvent(QMouseEvent *)
{
    FPressed = -1;
    update();
}

// ---------------------------------------------------------------------------

TDQSpinEdit::TDQSpinEdit(QWidget *parent) : QLineEdit(parent)
{
    setText(QStringLiteral("0"));
    FUpDown = new TRxUpDown(this);
    // The edit takes the focus before the step, unless its focus policy forbids it. The left
    // button is still down then, so focusInEvent does not select the text.
    FUpDown->OnClick = [this](TRxUpDown *, TRxUpDown::TUDBtnType button) {
        if (focusPolicy() != Qt::NoFocus && isEnabled())
            setFocus();
        if (button == TRxUpDown::btNext)
            UpClick();
        else
            DownClick();
    };
    // Step and the destructor raise FChanging to silence this route. Typing and a direct SetValue
    // that alters the text do reach OnChange here.
    QObject::connect(this, &QLineEdit::textChanged, [this](const QString &) {
        if (!FChanging && OnChange)
            OnChange(this);
    });
    // The order matters: SetEditRect takes its margin from the width that ResizeButton has just
    // given the arrows.
    ResizeButton();
    SetEditRect();
}

TDQSpinEdit::~TDQSpinEdit()
{
    // No change events while the box is being taken apart.
    FChanging = true;
    // The arrows are a child widget, deleted by the base class after this destructor, and their
    // handler holds a pointer to this object.
    if (FUpDown)
        FUpDown->OnClick = nullptr;
}

int TDQSpinEdit::DefBtnWidth()
{
    return std::min(15, QApplication::style()->pixelMetric(QStyle::PM_ScrollBarExtent));
}

int TDQSpinEdit::GetButtonWidth() const { return FUpDown ? FUpDown->width() : DefBtnWidth(); }

int TDQSpinEdit::GetMinHeight() const { return fontMetrics().height() + 4 * 1 + 1; }

// Empty text and a lone minus, both normal halfway through typing, count as 0. Other text that
// does not parse gives the minimum, truncated in integer mode. Since signs are accepted at any
// position, "1-2" can be typed and ends up there.
double TDQSpinEdit::GetValue() const
{
    const QString t = text();
    if (t.isEmpty() || t == QLatin1String("-"))
        return 0;
    if (FValueType == dqvtFloat) {
        double v = 0;
        if (TryStrToFloat(t, v) && std::isfinite(v))
            return v;
        return FMinValue;
    }
    int32_t v = 0;
    if (TryStrToInt(t, v))
        return v;
    return std::trunc(FMinValue);
}

int32_t TDQSpinEdit::AsInteger() const
{
    const double v = std::trunc(GetValue());
    // Clamped before the cast, because converting a double outside the int32_t range is undefined.
    // Fractions are cut towards zero: 2.9 gives 2 and -2.9 gives -2.
    return int32_t(std::clamp(v, -2147483648.0, 2147483647.0));
}

double TDQSpinEdit::CheckValue(double value) const
{
    // Equal limits mean no limits at all. With the default limits, 0 and 2147483647, a negative
    // value becomes 0. NaN fails both comparisons and passes through, which is why SetValue tests
    // for it afterwards.
    if (FMaxValue != FMinValue) {
        if (value < FMinValue)
            return FMinValue;
        if (value > FMaxValue)
            return FMaxValue;
    }
    return value;
}

void TDQSpinEdit::SetValue(double value)
{
    double v = CheckValue(value);
    // An infinity is normally caught by the limits already; it gets here when they are equal or
    // infinite themselves.
    if (!std::isfinite(v))
        v = std::isfinite(FMinValue) ? FMinValue : 0;
    if (FValueType == dqvtFloat) {
        setText(FloatToStrF(v, TFloatFormat::ffFixed, 15, FDecimal));
    } else {
        // Beyond 64 bits there is no integer to show: keep the nearest end.
        v = std::clamp(v, -9.2e18, 9.2e18);
        setText(QString::number(Round(v)));
    }
}

void TDQSpinEdit::SetDecimal(int value)
{
    value = std::clamp(value, 0, 18);
    if (value == FDecimal)
        return;
    FDecimal = value;
    // Rewrites the text with the new number of decimals. As the text is the value, digits dropped
    // here are gone: raising the count again only adds zeros.
    SetValue(GetValue());
}

void TDQSpinEdit::SetValueType(TDQValueType value)
{
    if (value == FValueType)
        return;
    FValueType = value;
    SetValue(GetValue());
    if (FValueType == dqvtInteger) {
        // An integer box needs a whole step that is not zero, or the arrows would do nothing. A
        // step of 0.4 rounds to 0 and becomes 1; a step that is not finite becomes 1 too.
        const double rounded = std::isfinite(FIncrement) ? double(Round(std::clamp(FIncrement, -9.2e18, 9.2e18))) : 1;
        FIncrement = rounded == 0 ? 1 : rounded;
    }
}

void TDQSpinEdit::SetTextAlignment(Qt::Alignment value)
{
    // The value is kept as given, not mirrored, so changeEvent can pass it in again when the
    // layout direction changes.
    FAlignment = value;
    const bool rtl = layoutDirection() == Qt::RightToLeft;
    Qt::Alignment a = value;
    if (rtl && value == Qt::AlignLeft)
        a = Qt::AlignRight;
    else if (rtl && value == Qt::AlignRight)
        a = Qt::AlignLeft;
    // Qt mirrors alignments itself under right-to-left; give it the logical one.
    setAlignment(rtl ? value : a);
}

bool TDQSpinEdit::IsValidChar(QChar key) const
{
    const ushort c = key.unicode();
    // With typing switched off, control characters other than Backspace (8) still pass. Enter (13)
    // and Escape (27) must, so that keyPressEvent can hand them on to the form.
    if (!FEditorEnabled)
        return c < 32 && c != 8;
    if (c < 32)
        return true;
    if (c > 255)
        return false;
    if (key == u'+' || key == u'-' || (c >= '0' && c <= '9'))
        return true;
    // Only a float box takes a decimal separator or an exponent letter, and each just once in the
    // text.
    if (FValueType == dqvtFloat) {
        const QChar sep = DQFormatSettings().DecimalSeparator;
        if (key == sep)
            return !text().contains(sep);
        if (key == u'e' || key == u'E')
            return !text().toUpper().contains(u'E');
    }
    return false;
}

void TDQSpinEdit::Step(double delta)
{
    if (isReadOnly()) {
        DQBeep();
        return;
    }
    const QString old = text();
    // SetValue would otherwise report through textChanged; the change is reported once below,
    // after the box is marked as modified.
    FChanging = true;
    SetValue(GetValue() + delta);
    FChanging = false;
    // At a limit the text stays the same, so nothing is reported: at a maximum of 10, a step of 1
    // gives 11, which CheckValue turns back into 10.
    if (text().compare(old, Qt::CaseInsensitive) != 0) {
        // setText clears the modified flag, so a step by the user has to set it again.
        setModified(true);
        if (OnChange)
            OnChange(this);
    }
}

void TDQSpinEdit::UpClick()
{
    Step(FIncrement);
    // Called even when the value stood at its limit and did not move; only a read-only box
    // suppresses it.
    if (!isReadOnly() && OnTopClick)
        OnTopClick(this);
}

void TDQSpinEdit::DownClick()
{
    Step(-FIncrement);
    if (!isReadOnly() && OnBottomClick)
        OnBottomClick(this);
}

void TDQSpinEdit::keyPressEvent(QKeyEvent *event)
{
    if (FArrowKeys && (event->key() == Qt::Key_Up || event->key() == Qt::Key_Down)) {
        if (event->key() == Qt::Key_Up)
            UpClick();
        else
            DownClick();
        event->accept();
        return;
    }
    // Handled ahead of the character filter, which sees single typed characters and not pasted
    // text. When editing is not allowed the keys are swallowed without a beep.
    if (event->matches(QKeySequence::Paste) || event->matches(QKeySequence::Cut)) {
        if (FEditorEnabled && !isReadOnly())
            QLineEdit::keyPressEvent(event);
        return;
    }
    const QString typed = event->text();
    if (typed.size() == 1 && !(event->modifiers() & (Qt::ControlModifier | Qt::AltModifier))) {
        QChar ch = typed[0];
        if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)
            ch = QChar(13);
        else if (event->key() == Qt::Key_Escape)
            ch = QChar(27);
        if (!IsValidChar(ch)) {
            DQBeep();
            event->accept();
            return;
        }
        if (ch == QChar(13) || ch == QChar(27)) {
            // The form's default or cancel button reacts.
            event->ignore();
            return;
        }
    }
    // Catches deletions the filter above did not see, such as Ctrl+Backspace, which the modifier
    // test lets by.
    if (!FEditorEnabled && (event->key() == Qt::Key_Backspace || event->key() == Qt::Key_Delete)) {
        DQBeep();
        event->accept();
        return;
    }
    QLineEdit::keyPressEvent(event);
}

void TDQSpinEdit::contextMenuEvent(QContextMenuEvent *event)
{
    // The menu's paste and cut would go round the typing rules.
    if (FEditorEnabled && !isReadOnly())
        QLineEdit::contextMenuEvent(event);
}

void TDQSpinEdit::focusInEvent(QFocusEvent *event)
{
    QLineEdit::focusInEvent(event);
    // When a mouse click brings the focus, selecting everything would get in the way of placing
    // the caret.
    if (FAutoSelect && !(QApplication::mouseButtons() & Qt::LeftButton))
        selectAll();
}

void TDQSpinEdit::focusOutEvent(QFocusEvent *event)
{
    // The limits are enforced here and not during typing: with a minimum of 10, the "1" of "15"
    // must be allowed to stand. Empty text reads as 0, so with that minimum it becomes 10 on
    // leaving.
    const double v = GetValue();
    if (CheckValue(v) != v)
        SetValue(v);
    QLineEdit::focusOutEvent(event);
}

void TDQSpinEdit::ResizeButton()
{
    if (!FUpDown)
        return;
    const int w = DefBtnWidth();
    const bool rtl = layoutDirection() == Qt::RightToLeft;
    FUpDown->setGeometry(rtl ? 0 : std::max(0, width() - w), 0, w, height());
}

void TDQSpinEdit::SetEditRect()
{
    const int w = GetButtonWidth();
    if (layoutDirection() == Qt::RightToLeft)
        setTextMargins(w + 1, 0, 1, 0);
    else
        setTextMargins(0, 0, w + 2, 0);
}

void TDQSpinEdit::resizeEvent(QResizeEvent *event)
{
    QLineEdit::resizeEvent(event);
    if (height() < GetMinHeight()) {
        // The resize brings a second resize event with the corrected height, and that one places
        // the arrows and margins.
        resize(width(), GetMinHeight());
        return;
    }
    ResizeButton();
    SetEditRect();
}

void TDQSpinEdit::changeEvent(QEvent *event)
{
    QLineEdit::changeEvent(event);
    switch (event->type()) {
    case QEvent::EnabledChange:
        if (FUpDown)
            FUpDown->setEnabled(isEnabled());
        ResizeButton();
        break;
    case QEvent::FontChange:
    case QEvent::LayoutDirectionChange:
        ResizeButton();
        SetEditRect();
        if (event->type() == QEvent::LayoutDirectionChange)
            SetTextAlignment(FAlignment);
        break;
    default:
        break;
    }
}

// --- spin button -------------------------------------------------------------

namespace {
// The 6 x 6 arrow pictures; the bottom-left colour is transparent.
QImage SpinArrow(bool up)
{
    QImage img(6, 6, QImage::Format_ARGB32);
    img.fill(Qt::transparent);
    const QRgb ink = ColorToQColor(clBtnText).rgb();
    // Only two rows get pixels: 4 wide, then 2 wide towards the tip. In the third pass x starts at
    // 3 and ends at 2, so nothing is drawn.
    for (int row = 0; row < 3; ++row) {
        const int y = up ? 3 - row : 2 + row;
        for (int x = 1 + row; x <= 4 - row; ++x)
            img.setPixel(x, y, ink);
    }
    return img;
}
} // namespace

TDQSpinButton::TDQSpinButton(QWidget *parent) : QWidget(parent), FUpBitmap(SpinArrow(true)), FDownBitmap(SpinArrow(false))
{
    resize(20, 20);
}

TDQSpinButton::~TDQSpinButton() = default;

TDQSpinButton::TSpinPart TDQSpinButton::PartAt(QPoint pos) const
{
    // Below the line from (0, height) to (width, 0).
    const qint64 w = std::max(1, width()), h = height();
    // Compares y / h with (w - x) / w without dividing, in 64 bits so the products cannot
    // overflow. At 20 x 20 the point (15, 15) gives 300 > 100, the bottom; (5, 5) gives 100
    // against 300, the top. A point exactly on the line counts as top.
    return qint64(pos.y()) * w > h * (w - pos.x()) ? spBottom : spTop;
}

void TDQSpinButton::SetDown(TSpinPart value)
{
    if (value != FDown) {
        FDown = value;
        update();
    }
}

QImage TDQSpinButton::DrawAllBitmap(TSpinPart part) const
{
    const int w = width(), h = height();
    QImage img(std::max(w, 1), std::max(h, 1), QImage::Format_RGB32);
    img.fill(ColorToQColor(clBtnFace));
    QPainter p(&img);
    auto pen = [&p](TColor c) { p.setPen(ColorToQColor(c)); };
    pen(clWindowFrame);
    p.drawRect(0, 0, w - 1, h - 1);
    p.drawLine(-1, h, w, -1);
    const bool top = part == spTop, bottom = part == spBottom;
    // A pressed part swaps highlight and shadow along its edges, so it looks sunken.
    pen(top ? clBtnShadow : clBtnHighlight);
    p.drawLine(1, h - 4, 1, 1);
    p.drawLine(1, 1, w - 3, 1);
    if (!top) {
        pen(clBtnShadow);
        p.drawLine(1, h - 3, w - 2, 0);
    }
    pen(bottom ? clBtnHighlight : clBtnShadow);
    p.drawLine(2, h - 2, w - 2, h - 2);
    p.drawLine(w - 2, h - 2, w - 2, 1);
    pen(bottom ? clBtnShadow : clBtnHighlight);
    p.drawLine(2, h - 2, w - 1, 1);
    // The up arrow moves one pixel right and down while pressed. At 20 x 20 it is drawn at 20 / 4
    // - 3 + 1 = 3, and pressed at 4.
    const int k = top ? 2 : 1;
    p.drawImage(int(Round(w / 4.0 - FUpBitmap.width() / 2.0)) + k, int(Round(h / 4.0 - FUpBitmap.height() / 2.0)) + k,
                FUpBitmap);
    p.drawImage(int(Round(3 * w / 4.0 - FDownBitmap.width() / 2.0)) - 1,
                int(Round(3 * h / 4.0 - FDownBitmap.height() / 2.0)) - 1, FDownBitmap);
    if (bottom) {
        pen(clBtnShadow);
        p.drawLine(3, h - 2, w - 1, 2);
    }
    return img;
}

QImage TDQSpinButton::Face(TSpinPart part)
{
    // The part's number is the index into the cache. resizeEvent and an enabled change empty it,
    // and the size test catches a face that no longer fits.
    QImage &face = FFaces[part];
    if (face.isNull() || face.size() != size())
        face = DrawAllBitmap(part);
    return face;
}

void TDQSpinButton::paintEvent(QPaintEvent *)
{
    QPainter(this).drawImage(0, 0, Face(FDown));
}

void TDQSpinButton::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    for (QImage &face : FFaces)
        face = QImage();
}

void TDQSpinButton::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::EnabledChange) {
        for (QImage &face : FFaces)
            face = QImage();
        if (!isEnabled())
            FDragging = false;
        update();
    }
}

void TDQSpinButton::TopClick()
{
    if (OnTopClick) {
        OnTopClick(this);
        // While the mouse holds the part it stays down until release or until the pointer slides
        // off. A click made from code pops up at once.
        if (!FLeftHeld)
            SetDown(spNone);
    }
}

void TDQSpinButton::BottomClick()
{
    if (OnBottomClick) {
        OnBottomClick(this);
        if (!FLeftHeld)
            SetDown(spNone);
    }
}

void TDQSpinButton::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton || !isEnabled())
        return;
    FLeftHeld = true;
    // The focus moves before the click, so the linked control has already handled gaining it when
    // the click handler runs.
    if (FFocusControl && FFocusControl->isEnabled() && FFocusControl->focusPolicy() & Qt::TabFocus &&
        !FFocusControl->hasFocus())
        FFocusControl->setFocus();
    if (FDown == spNone) {
        FLastDown = PartAt(event->position().toPoint());
        SetDown(FLastDown);
        if (FLastDown == spTop)
            TopClick();
        else
            BottomClick();
        update();
        if (!FRepeatTimer) {
            FRepeatTimer = std::make_unique<QTimer>();
            QObject::connect(FRepeatTimer.get(), &QTimer::timeout, [this] { RepeatTimerHandler(); });
        }
        // Set afresh for each press, because RepeatTimerHandler leaves the interval at 100. Held
        // for 650 ms after the first click, the part clicks again at 400, 500 and 600.
        FRepeatTimer->setInterval(400);
        FRepeatTimer->start();
    }
    FDragging = true;
}

void TDQSpinButton::mouseMoveEvent(QMouseEvent *event)
{
    if (!FDragging)
        return;
    const QPoint pos = event->position().toPoint();
    TSpinPart part = spNone;
    // Sliding off the pressed part raises it, and coming back presses it again; the other part
    // does not take over. The timer runs on meanwhile, but its ticks do nothing while FDown is
    // spNone.
    if (rect().contains(pos) && PartAt(pos) == FLastDown)
        part = FLastDown;
    SetDown(part);
}

void TDQSpinButton::RepeatTimerHandler()
{
    if (!FRepeatTimer)
        return;
    FRepeatTimer->setInterval(100);
    if (FDown == spNone || !FLeftHeld)
        return;
    try {
        if (FDown == spTop)
            TopClick();
        else
            BottomClick();
    } catch (const Exception &e) {
        // No error may cross the event loop: the repeat ends and the user is told.
        FRepeatTimer->stop();
        DQMessageBox(e.Message(), QString(), mtError, mbOK, this);
    }
}

void TDQSpinButton::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton)
        return;
    FLeftHeld = false;
    FDragging = false;
    if (FRepeatTimer)
        FRepeatTimer->stop();
    // A release outside needs no redraw here, since mouseMoveEvent raised the part when the
    // pointer left.
    if (rect().contains(event->position().toPoint()))
        SetDown(spNone);
}

TDQSpinEdit *DQNewSpinEdit(QWidget *parent, TDQValueType type, double minValue, double increment, int x, int y, int w)
{
    auto *s = new TDQSpinEdit(parent);
    // The type goes first because SetValueType rewrites the text in the new format and adjusts the
    // step held at that time. The minimum and the step are then stored as given, without touching
    // the text.
    s->SetValueType(type);
    s->SetMinValue(minValue);
    s->SetIncrement(increment);
    s->setGeometry(x, y, w, 21);
    return s;
}
