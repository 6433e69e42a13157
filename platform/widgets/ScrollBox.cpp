/*
 * Turns bar clicks, thumb drags and wheel turns into positions that the box computes itself, using
 * Qt's scroll bars for display and input. A bar's action goes through BarAction and ScrollMessage
 * to SetPosition, which limits the value, writes it to the Qt bar and calls OnChange; the wheel
 * calls SetPosition directly. The position held in TDQScrollBar is the one that counts, and the Qt
 * bar's slider is set to it after an action. Signals are blocked during those writes so that they
 * don't come back as new actions.
 */
#include "platform/widgets/ScrollBox.h"

#include <QApplication>
#include <QKeyEvent>
#include <QPainter>
#include <QScrollBar>
#include <QStyle>
#include <QWheelEvent>
#include <climits>

TDQScrollBar::TDQScrollBar(TDQScrollBox *box, TDQScrollBarKind kind) : FScrollBox(box), FKind(kind) {}

QScrollBar *TDQScrollBar::Bar() const
{
    return FKind == dqsbHorizontal ? FScrollBox->horizontalScrollBar() : FScrollBox->verticalScrollBar();
}

int TDQScrollBar::Width() const { return QApplication::style()->pixelMetric(QStyle::PM_ScrollBarExtent); }

void TDQScrollBar::SetPosition(int value)
{
    // Never past the last page, never before the start (a range smaller
    // than the page leaves only 0).
    const qint64 upper = qint64(FRange) - FPageSize;
    // The upper limit comes first and the zero limit second, because the upper one can be
    // negative: range 2 with page 5 gives -3, which then becomes 0. With range 100 and page 30, a
    // request for 90 ends at 70.
    if (value > upper)
        value = int(std::max<qint64>(upper, INT_MIN));
    if (value < 0)
        value = 0;
    if (value == FPosition)
        return;
    FPosition = value;
    UpdateScrollBar();
    if (FScrollBox->OnChange)
        FScrollBox->OnChange(this, FKind);
}

void TDQScrollBar::SetRange(int value)
{
    FRange = value;
    UpdateScrollBar();
}

void TDQScrollBar::SetPageSize(int value)
{
    if (value == FPageSize)
        return;
    FPageSize = value;
    SetRange(FRange);
}

void TDQScrollBar::UpdateScrollBar()
{
    QScrollBar *bar = Bar();
    // With tracking on, setSliderPosition triggers a SliderMove action, which would come back
    // through BarAction in the middle of this update.
    const QSignalBlocker block(bar);
    // Qt counts the last thumb position, not the range's end.
    const qint64 maximum = FRange < FPageSize ? 0 : qint64(FRange) - std::max(FPageSize, 0);
    // Range 100 with page 30 gives a maximum of 70, the same limit as in SetPosition.
    bar->setRange(0, int(std::clamp<qint64>(maximum, 0, INT_MAX)));
    bar->setPageStep(std::max(1, FPageSize));
    bar->setSingleStep(std::max(1, FSmallChange));
    bar->setSliderPosition(FPosition);
    bar->setValue(FPosition);
}

int TDQScrollBar::GetTrackPos() const { return Bar()->sliderPosition(); }

void TDQScrollBar::ScrollMessage(TDQScrollCode code, int trackPos)
{
    // Wide arithmetic: steps near the ends of the integer range never wrap.
    qint64 position = FPosition;
    switch (code) {
    case dqscLineUp: position -= FSmallChange; break;
    case dqscLineDown: position += FSmallChange; break;
    case dqscPageUp: position -= FLargeChange; break;
    case dqscPageDown: position += FLargeChange; break;
    case dqscThumbPosition:
    case dqscThumbTrack: {
        // A thumb step of 0 or less would divide by zero: every pixel counts.
        const int step = FThumbValue > 0 ? FThumbValue : 1;
        // Rounds down to a multiple of the step: 47 with a step of 10 gives 40.
        position = qint64(trackPos) - trackPos % step;
        break;
    }
    case dqscTop: position = 0; break;
    // SetPosition brings this back to the start of the last page.
    case dqscBottom: position = FRange; break;
    case dqscEndScroll: return;
    }
    SetPosition(int(std::clamp<qint64>(position, INT_MIN, INT_MAX)));
}

// ---------------------------------------------------------------------------

TDQScrollBox::TDQScrollBox(QWidget *parent)
    : QAbstractScrollArea(parent), FHorzScrollBar(std::make_unique<TDQScrollBar>(this, dqsbHorizontal)),
      FVertScrollBar(std::make_unique<TDQScrollBar>(this, dqsbVertical)), FColor(clBtnFace)
{
    setFrameShape(QFrame::StyledPanel);
    setFrameShadow(QFrame::Sunken);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setFocusPolicy(Qt::StrongFocus);
    viewport()->setAttribute(Qt::WA_OpaquePaintEvent);
    QObject::connect(horizontalScrollBar(), &QAbstractSlider::actionTriggered,
                     [this](int action) { BarAction(FHorzScrollBar.get(), action); });
    QObject::connect(verticalScrollBar(), &QAbstractSlider::actionTriggered,
                     [this](int action) { BarAction(FVertScrollBar.get(), action); });
    horizontalScrollBar()->installEventFilter(this);
    verticalScrollBar()->installEventFilter(this);
    FHorzScrollBar->UpdateScrollBar();
    FVertScrollBar->UpdateScrollBar();
}

TDQScrollBox::~TDQScrollBox()
{
    // The connected lambdas use the two state objects, which are destroyed before the base class
    // destroys the Qt bars, so the links are cut first.
    OnChange = nullptr;
    horizontalScrollBar()->disconnect();
    verticalScrollBar()->disconnect();
}

void TDQScrollBox::SetColor(TColor value)
{
    FColor = value;
    viewport()->update();
}

void TDQScrollBox::BarAction(TDQScrollBar *bar, int action)
{
    // The bar has moved its slider already; the box decides where it ends.
    QScrollBar *qbar = bar->Kind() == dqsbHorizontal ? horizontalScrollBar() : verticalScrollBar();
    const int track = qbar->sliderPosition();
    switch (action) {
    case QAbstractSlider::SliderSingleStepAdd: bar->ScrollMessage(dqscLineDown); break;
    case QAbstractSlider::SliderSingleStepSub: bar->ScrollMessage(dqscLineUp); break;
    case QAbstractSlider::SliderPageStepAdd: bar->ScrollMessage(dqscPageDown); break;
    case QAbstractSlider::SliderPageStepSub: bar->ScrollMessage(dqscPageUp); break;
    case QAbstractSlider::SliderToMinimum: bar->ScrollMessage(dqscTop); break;
    case QAbstractSlider::SliderToMaximum: bar->ScrollMessage(dqscBottom); break;
    case QAbstractSlider::SliderMove: bar->ScrollMessage(dqscThumbTrack, track); break;
    default: break;
    }
    // Qt takes the slider position as the bar's value once this handler returns, so the correction
    // has to happen here. It is needed even when SetPosition changed nothing: a thumb dragged to
    // 47 with a step of 10 must go back to 40 although the position was 40 already.
    const QSignalBlocker block(qbar);
    qbar->setSliderPosition(bar->Position());
}

bool TDQScrollBox::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::Wheel &&
        (watched == horizontalScrollBar() || watched == verticalScrollBar())) {
        wheelEvent(static_cast<QWheelEvent *>(event));
        return true;
    }
    return QAbstractScrollArea::eventFilter(watched, event);
}

bool TDQScrollBox::event(QEvent *event)
{
    // Tab is the owner's key here, not a focus move.
    if (event->type() == QEvent::KeyPress) {
        auto *key = static_cast<QKeyEvent *>(event);
        // QWidget::event would use these keys to move the focus, so they go straight to
        // keyPressEvent and count as handled even if the owner didn't use them.
        if (key->key() == Qt::Key_Tab || key->key() == Qt::Key_Backtab) {
            keyPressEvent(key);
            return true;
        }
    }
    return QAbstractScrollArea::event(event);
}

void TDQScrollBox::keyPressEvent(QKeyEvent *event)
{
    if (OnKeyDown && OnKeyDown(this, event)) {
        event->accept();
        return;
    }
    // An unused key goes on to the parent widget. The base class isn't called, so arrow keys
    // scroll nothing unless the owner handles them.
    event->ignore();
}

void TDQScrollBox::wheelEvent(QWheelEvent *event)
{
    event->accept();
    if (OnMouseWheel && OnMouseWheel(this, event))
        return;
    const QPoint delta = event->angleDelta();
    const bool horizontal = delta.y() == 0 || (event->modifiers() & Qt::ShiftModifier);
    TDQScrollBar *bar = horizontal ? FHorzScrollBar.get() : FVertScrollBar.get();
    // Small turns add up until they make a full notch of 120: three deltas of 50 give one notch
    // and leave 30. The division rounds towards zero, so a backward turn leaves a negative rest.
    FWheelRemainder += horizontal && delta.y() == 0 ? delta.x() : delta.y();
    const int notches = FWheelRemainder / 120;
    FWheelRemainder -= notches * 120;
    if (notches == 0)
        return;
    // Wheel forward scrolls up; one position change for the whole turn.
    const qint64 move = qint64(notches) * QApplication::wheelScrollLines() * bar->SmallChange();
    bar->SetPosition(int(std::clamp<qint64>(bar->Position() - move, INT_MIN, INT_MAX)));
}

void TDQScrollBox::paintEvent(QPaintEvent *)
{
    QPainter p(viewport());
    p.fillRect(viewport()->rect(), ColorToQColor(FColor));
    if (OnPaint)
        OnPaint(this, p);
}
