#include "report/designerui/WorkspaceWidget.h"

#include <QAbstractScrollArea>
#include <QKeyEvent>
#include <QScrollBar>
#include <QMouseEvent>
#include <QPainter>

#include "platform/core/Exception.h"
#include "report/designer/DesignSession.h"

TDQWorkSpace::TDQWorkSpace(TDQDesignSession *Session, QWidget *parent) : QWidget(parent), FSession(Session)
{
    setObjectName(QStringLiteral("WorkSpace"));
    setAttribute(Qt::WA_OpaquePaintEvent);
    setFocusPolicy(Qt::StrongFocus);
    setMouseTracking(true);
}

void TDQWorkSpace::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    try {
        TDQPaintOptions o = FSession->PaintOptions(size());
        o.MouseButtonDown = FMouseButtonDown;
        if (const TDQWorkspaceOverlay *overlay = FSession->WorkspaceOverlay())
            o.Guides = overlay->Guides;
        DQPaintWorkspace(p, o);
        if (const TDQWorkspaceOverlay *overlay = FSession->WorkspaceOverlay())
            DQPaintWorkspaceOverlay(p, *overlay);
    } catch (const Exception &) {
        // A page that cannot draw shows blank rather than ending the program.
        p.fillRect(rect(), Qt::white);
    }
}

void TDQWorkSpace::Deliver(int Kind, QMouseEvent *event)
{
    TDQWorkspaceInput in;
    in.Kind = static_cast<TDQWorkspaceInput::TKind>(Kind);
    const QPoint pos = event->position().toPoint();
    in.X = pos.x();
    in.Y = pos.y();
    const Qt::MouseButton b = event->button() != Qt::NoButton ? event->button() : Qt::MouseButton(int(event->buttons()));
    in.Button = b & Qt::LeftButton ? 1 : b & Qt::RightButton ? 2 : b & Qt::MiddleButton ? 4 : 0;
    in.Shift = event->modifiers() & Qt::ShiftModifier;
    in.Ctrl = event->modifiers() & Qt::ControlModifier;
    in.Alt = event->modifiers() & Qt::AltModifier;
    try {
        Respond(FSession->WorkspaceInput(in));
    } catch (const Exception &) {
    }
}

void TDQWorkSpace::Respond(const TDQWorkspaceResponse &R)
{
    static const Qt::CursorShape shapes[] = {Qt::ArrowCursor,      Qt::SizeFDiagCursor, Qt::SizeBDiagCursor,
                                             Qt::SizeVerCursor,    Qt::SizeHorCursor,   Qt::SplitHCursor,
                                             Qt::CrossCursor,      Qt::PointingHandCursor, Qt::CrossCursor};
    setCursor(shapes[R.Cursor]);
    // Page Up and Page Down move the scroll box the page lies in.
    if (R.ScrollBy != 0)
        for (QWidget *w = parentWidget(); w; w = w->parentWidget())
            if (auto *area = qobject_cast<QAbstractScrollArea *>(w)) {
                QScrollBar *bar = area->verticalScrollBar();
                bar->setValue(bar->value() + R.ScrollBy);
                break;
            }
    // Only what changed is painted again, never the whole page per move.
    if (R.RedrawAll)
        update();
    else
        for (const QRect &r : R.Dirty)
            update(r);
}

void TDQWorkSpace::mousePressEvent(QMouseEvent *event)
{
    setFocus(Qt::MouseFocusReason);
    FMouseButtonDown = true;
    Deliver(TDQWorkspaceInput::Press, event);
}

void TDQWorkSpace::mouseReleaseEvent(QMouseEvent *event)
{
    FMouseButtonDown = false;
    Deliver(TDQWorkspaceInput::Release, event);
}

void TDQWorkSpace::mouseMoveEvent(QMouseEvent *event) { Deliver(TDQWorkspaceInput::Move, event); }

void TDQWorkSpace::mouseDoubleClickEvent(QMouseEvent *event) { Deliver(TDQWorkspaceInput::DoubleClick, event); }

void TDQWorkSpace::keyPressEvent(QKeyEvent *event)
{
    TDQWorkspaceInput in;
    in.Kind = TDQWorkspaceInput::KeyDown;
    in.Key = event->key();
    in.Shift = event->modifiers() & Qt::ShiftModifier;
    in.Ctrl = event->modifiers() & Qt::ControlModifier;
    in.Alt = event->modifiers() & Qt::AltModifier;
    try {
        const TDQWorkspaceResponse r = FSession->WorkspaceInput(in);
        if (!r.KeyHandled)
            event->ignore();
        Respond(r);
    } catch (const Exception &) {
    }
}
