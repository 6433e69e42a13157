/*
 * Shows a dialog page as a tool window over the designer and keeps the geometry of both in step.
 * SetPageFormProp copies the page to the window; move and resize events copy the window back
 * through OnFormResizeEvent. FAttached blocks that way back while a page is being loaded. Key
 * presses become workspace input for the session.
 */
#include "report/designerui/DialogPageHost.h"

#include <QCloseEvent>
#include <QKeyEvent>

#include "platform/core/Exception.h"
#include "platform/gui/Colors.h"
#include "report/designer/DesignSession.h"
#include "report/engine/Pages.h"

TDQDialogForm::TDQDialogForm(TDQDesignSession *Session, QWidget *Designer)
    : QWidget(Designer, Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint), FSession(Session)
{
    setObjectName(QStringLiteral("DialogForm"));
}

void TDQDialogForm::SetPageFormProp(TDQDialogPage *Page)
{
    // Cleared first, because setGeometry can raise move and resize events that would write back to
    // the page while it is still being loaded. With a null page it stays false.
    FAttached = false;
    FPage = Page;
    if (!Page)
        return;
    // The page's position is relative to the designer window, and names
    // the window's inside: its frame (unknown until a window manager has
    // decorated it) must not shift what is read back.
    const QPoint origin = parentWidget() ? parentWidget()->mapToGlobal(QPoint(0, 0)) : QPoint();
    setGeometry(QRect(origin + QPoint(Page->Left(), Page->Top()), QSize(Page->Width(), Page->Height())));
    setWindowTitle(Page->Caption());
    QPalette pal = palette();
    pal.setColor(QPalette::Window, ColorToQColor(Page->Color()));
    setPalette(pal);
    setAutoFillBackground(true);
    // QFont replaces a size of zero or less by its own default, so 9 points is given instead.
    if (TFont *f = Page->Font())
        setFont(QFont(f->Name(), f->Size() > 0 ? f->Size() : 9));
    FAttached = true;
}

void TDQDialogForm::OnFormResizeEvent()
{
    if (!FAttached || !FPage || FSession->CurrentPage() != FPage)
        return;
    const QPoint origin = parentWidget() ? parentWidget()->mapToGlobal(QPoint(0, 0)) : QPoint();
    // With the designer's inside at (200, 100) and this window at (350, 180), the page gets Left
    // 150 and Top 80.
    const QPoint at = geometry().topLeft() - origin;
    const bool differs = at.x() != FPage->Left() || at.y() != FPage->Top() || width() != FPage->Width() ||
                         height() != FPage->Height();
    // Without this test an event that changes nothing would still mark the report as modified.
    if (differs) {
        FPage->SetLeft(at.x());
        FPage->SetTop(at.y());
        FPage->SetWidth(width());
        FPage->SetHeight(height());
        FSession->SetModified(true);
    }
}

void TDQDialogForm::moveEvent(QMoveEvent *event)
{
    QWidget::moveEvent(event);
    OnFormResizeEvent();
}

void TDQDialogForm::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    OnFormResizeEvent();
}

void TDQDialogForm::closeEvent(QCloseEvent *event) { event->ignore(); }

void TDQDialogForm::keyPressEvent(QKeyEvent *event)
{
    TDQWorkspaceInput in;
    in.Kind = TDQWorkspaceInput::KeyDown;
    in.Key = event->key();
    in.Shift = event->modifiers() & Qt::ShiftModifier;
    in.Ctrl = event->modifiers() & Qt::ControlModifier;
    in.Alt = event->modifiers() & Qt::AltModifier;
    // The clipboard keys of the page editor.
    if (in.Ctrl && !in.Shift && !in.Alt) {
        // Ctrl+C goes on as Ctrl+Insert, Ctrl+X as Shift+Delete and Ctrl+V as Shift+Insert.
        if (in.Key == Qt::Key_C) {
            in.Key = Qt::Key_Insert;
        } else if (in.Key == Qt::Key_X) {
            in.Ctrl = false;
            in.Shift = true;
            in.Key = Qt::Key_Delete;
        } else if (in.Key == Qt::Key_V) {
            in.Ctrl = false;
            in.Shift = true;
            in.Key = Qt::Key_Insert;
        }
    }
    try {
        FSession->WorkspaceInput(in);
    } catch (const Exception &) {
    }
}
