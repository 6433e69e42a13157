/*
 * Turns Qt mouse, key and drag events into calls on the design session and paints what the session
 * describes. Mouse events go through Deliver, which hands the session a plain input record and
 * passes the answer to Respond for the cursor, scrolling and repaint areas; keys go the same way
 * from keyPressEvent. When the answer asks for it, OpenFieldList shows the list, and a click there
 * ends in OnFieldClicked, which binds the field. The drag events and the public drag calls meet in
 * DragInsFieldOver and DropInsFieldAt. Drawing happens under paintEvent; the other methods change
 * state and call update().
 */
#include "report/designerui/WorkspaceWidget.h"

#include <QAbstractScrollArea>
#include <QDragEnterEvent>
#include <QKeyEvent>
#include <QListWidget>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScrollBar>

#include "platform/core/Exception.h"
#include "report/designer/DesignSession.h"
#include "report/designer/FieldDropDown.h"
#include "report/designer/PageEditor.h"
#include "report/designerui/InsFieldsForm.h"
#include "report/objedit/InsertFields.h"
#include "report/model/View.h"

namespace {

// The drop-down button at (Right - 16, Top + 1): a raised square with a
// small downward arrow.
QRect DropDownButtonRect(int Right, int Top)
{
    return QRect(Right - DQDropDownButtonSize, Top + 1, DQDropDownButtonSize, DQDropDownButtonSize);
}

// The light top and left edges come before the dark bottom and right ones, so the corners they
// share end up dark and the square looks raised. The arrow's tip is at x + 0.5, the middle between
// -3 and +4.
void PaintDropDownButton(QPainter &P, int Right, int Top)
{
    const QRect r = DropDownButtonRect(Right, Top);
    P.fillRect(r, QColor(212, 208, 200));
    P.setPen(Qt::white);
    P.drawLine(r.topLeft(), r.topRight());
    P.drawLine(r.topLeft(), r.bottomLeft());
    P.setPen(QColor(64, 64, 64));
    P.drawLine(r.bottomLeft(), r.bottomRight());
    P.drawLine(r.topRight(), r.bottomRight());
    QPainterPath arrow;
    const QPoint c = r.center();
    arrow.moveTo(c.x() - 3, c.y() - 1);
    arrow.lineTo(c.x() + 4, c.y() - 1);
    arrow.lineTo(c.x() + 0.5, c.y() + 3);
    arrow.closeSubpath();
    P.fillPath(arrow, Qt::black);
}

} // namespace

TDQWorkSpace::TDQWorkSpace(TDQDesignSession *Session, QWidget *parent) : QWidget(parent), FSession(Session)
{
    setObjectName(QStringLiteral("WorkSpace"));
    // With this attribute Qt does not clear the background first, so paintEvent has to cover the
    // area it is asked to paint.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setFocusPolicy(Qt::StrongFocus);
    // Without tracking, Qt sends moves only while a button is held, and the session would not hear
    // of a pointer that just hovers.
    setMouseTracking(true);
    setAcceptDrops(true);
    FFieldList = new QListWidget(this);
    FFieldList->setObjectName(QStringLiteral("FieldListBox"));
    FFieldList->setIconSize(QSize(16, 16));
    FFieldList->setUniformItemSizes(true);
    FFieldList->hide();
    QObject::connect(FFieldList, &QListWidget::itemClicked, this,
                     [this](QListWidgetItem *Item) { OnFieldClicked(Item ? Item->text() : QString()); });
}

// Looked up afresh on each call. Null means there is no page editor or one of another kind, so
// callers test the result.
TDQReportPageEditor *TDQWorkSpace::ReportEditor() const
{
    return dynamic_cast<TDQReportPageEditor *>(FSession->PageEditor());
}

void TDQWorkSpace::OpenFieldList(const QRect &Object)
{
    TDQReportPageEditor *editor = ReportEditor();
    if (!editor || !editor->Mouse().DropDownView())
        return;
    // Kept until the choice is made: the click comes in a later event, when the editor's own
    // drop-down object may be another one.
    FListView = editor->Mouse().DropDownView();
    FListBand = editor->Mouse().DropDownBand();
    // Row -1 stands for no current entry; if DQDropDownFields leaves it so, the list opens with
    // nothing selected.
    int current = -1;
    const QStringList fields = DQDropDownFields(*FSession, FListBand, FListView, current);
    FFieldList->clear();
    static const QIcon glyph = DQInsFieldsFieldIcon();
    for (const QString &f : fields) {
        auto *item = new QListWidgetItem(glyph, f, FFieldList);
        item->setSizeHint(QSize(0, 16));
    }
    FFieldList->setCurrentRow(current);
    FFieldList->setGeometry(DQFieldListBounds(Object, height()));
    FFieldList->show();
    FFieldList->raise();
    FFieldList->setFocus(Qt::PopupFocusReason);
}

void TDQWorkSpace::HideFieldList()
{
    FFieldList->hide();
    FListView = nullptr;
    FListBand = nullptr;
}

void TDQWorkSpace::OnFieldClicked(const QString &Field)
{
    // Copied first, because HideFieldList sets both members to null.
    TDQView *view = FListView;
    TDQBand *band = FListBand;
    HideFieldList();
    // The object may have gone while the list was open.
    if (!view || Field.isEmpty() || !FSession->CurrentPage() || !FSession->PageObjects().contains(view))
        return;
    // Qt does not support exceptions that leave a slot through its signal code, so a failed
    // binding ends here and the page is just repainted.
    try {
        DQBindField(*FSession, view, band, Field);
    } catch (const Exception &) {
    }
    update();
}

// Emits the same signal as a real click, so OnFieldClicked has run and the list is hidden before
// this returns. True says that the entry was found, not that the binding worked. Of equal entries
// the first is taken.
bool TDQWorkSpace::PickField(const QString &Field)
{
    // isHidden() tells the list's own state, so a list opened while the window itself is not on
    // screen still counts as open.
    if (FFieldList->isHidden())
        return false;
    const QList<QListWidgetItem *> items = FFieldList->findItems(Field, Qt::MatchExactly);
    if (items.isEmpty())
        return false;
    FFieldList->setCurrentItem(items.first());
    emit FFieldList->itemClicked(items.first());
    return true;
}

// A null rectangle means no preview. Both the old and the new place are repainted, with a pixel to
// spare on each side; a move that leaves the rectangle as it was repaints nothing.
void TDQWorkSpace::SetDropPreview(const QRect &R)
{
    if (R == FDropPreview)
        return;
    if (!FDropPreview.isNull())
        update(FDropPreview.adjusted(-1, -1, 1, 1));
    FDropPreview = R;
    if (!FDropPreview.isNull())
        update(FDropPreview.adjusted(-1, -1, 1, 1));
}

bool TDQWorkSpace::DragFieldOver(int X, int Y, const QString &Text)
{
    return DragInsFieldOver(X, Y, DQDroppedField(Text));
}

// A refusal also takes the preview away, so none stays behind when dropping is no longer possible.
bool TDQWorkSpace::DragInsFieldOver(int X, int Y, const QString &Field)
{
    TDQReportPageEditor *editor = ReportEditor();
    if (!editor || Field.isEmpty() || !DQAcceptsFieldDrop(*FSession)) {
        SetDropPreview(QRect());
        return false;
    }
    SetDropPreview(DQFieldDropPreview(*editor, X, Y));
    return true;
}

bool TDQWorkSpace::DropFieldAt(int X, int Y, const QString &Text)
{
    return DropInsFieldAt(X, Y, DQDroppedField(Text));
}

bool TDQWorkSpace::DropInsFieldAt(int X, int Y, const QString &Field)
{
    // Cleared before the tests below: Qt sends no drag-leave event after a drop, so a refused drop
    // must remove the preview too.
    SetDropPreview(QRect());
    TDQReportPageEditor *editor = ReportEditor();
    const QString field = Field.trimmed();
    if (!editor || field.isEmpty())
        return false;
    HideFieldList();
    // Stays false both when DQDropField returns null and when it throws; dropEvent then ignores
    // the event.
    bool done = false;
    try {
        done = DQDropField(*editor, X, Y, field) != nullptr;
    } catch (const Exception &) {
    }
    update();
    return done;
}

namespace {

// What a drag carries: an entry of the insert-fields window as it is, or a
// text from elsewhere that names a data-set field.
QString DraggedField(const QMimeData *Data)
{
    // The window's own format is tried first and skips DQDroppedField, so entries that are not
    // data-set fields, such as "_DQ_Date", get through.
    if (Data->hasFormat(DQInsFieldsMimeType()))
        return QString::fromUtf8(Data->data(DQInsFieldsMimeType())).trimmed();
    return Data->hasText() ? DQDroppedField(Data->text()) : QString();
}

} // namespace

void TDQWorkSpace::dragEnterEvent(QDragEnterEvent *event)
{
    const QPoint at = event->position().toPoint();
    // Qt sends the following move and drop events only to a widget that accepted the enter event.
    if (DragInsFieldOver(at.x(), at.y(), DraggedField(event->mimeData())))
        event->acceptProposedAction();
    else
        event->ignore();
}

void TDQWorkSpace::dragMoveEvent(QDragMoveEvent *event)
{
    const QPoint at = event->position().toPoint();
    if (DragInsFieldOver(at.x(), at.y(), DraggedField(event->mimeData())))
        event->acceptProposedAction();
    else
        event->ignore();
}

void TDQWorkSpace::dragLeaveEvent(QDragLeaveEvent *) { SetDropPreview(QRect()); }

void TDQWorkSpace::dropEvent(QDropEvent *event)
{
    const QPoint at = event->position().toPoint();
    if (DropInsFieldAt(at.x(), at.y(), DraggedField(event->mimeData())))
        event->acceptProposedAction();
    else
        event->ignore();
}

void TDQWorkSpace::paintEvent(QPaintEvent *event)
{
    // Declared outside the try block so that the handler at the end can still paint with it.
    QPainter p(this);
    try {
        TDQPaintOptions o = FSession->PaintOptions(size());
        o.MouseButtonDown = FMouseButtonDown;
        // Only what reaches into the area to paint is drawn.
        o.Clip = event->region();
        if (const TDQWorkspaceOverlay *overlay = FSession->WorkspaceOverlay())
            o.Guides = overlay->Guides;
        DQPaintWorkspace(p, o);
        if (const TDQWorkspaceOverlay *overlay = FSession->WorkspaceOverlay())
            DQPaintWorkspaceOverlay(p, *overlay);
        // The drop-down button of the data-bound object under the pointer.
        if (TDQReportPageEditor *editor = ReportEditor(); editor && FSession->CurrentPage() && !FMouseButtonDown)
            if (TDQView *v = editor->Mouse().DropDownView(); v && FSession->PageObjects().contains(v)) {
                // The contains() test above compares addresses only and comes before the object is
                // used, so a pointer to an object no longer on the page is not followed. The
                // button's place is then kept for UpdateAreas.
                PaintDropDownButton(p, v->DesignRight(), v->DesignTop());
                FDropDownButton = DropDownButtonRect(v->DesignRight(), v->DesignTop());
            }
        // A dragged field's preview: the text object it becomes.
        if (!FDropPreview.isNull()) {
            p.setPen(QPen(Qt::black, 1, Qt::DotLine));
            p.setBrush(Qt::NoBrush);
            // A 1-pixel outline from drawRect reaches one pixel beyond the given width and height.
            // A preview of 100 by 20 is therefore drawn as 99 by 19 and fills exactly 100 by 20.
            p.drawRect(FDropPreview.adjusted(0, 0, -1, -1));
        }
    } catch (const Exception &) {
        // A page that cannot draw shows blank rather than ending the program.
        p.fillRect(rect(), Qt::white);
    }
}

void TDQWorkSpace::UpdateAreas(const QList<QRect> &Areas)
{
    for (const QRect &r : Areas)
        update(r);
    // The given areas need not cover the button, so its last place is repainted as well; otherwise
    // an old button could stay on the page.
    if (!FDropDownButton.isNull())
        update(FDropDownButton.adjusted(-1, -1, 1, 1));
}

// Kind is a TDQWorkspaceInput::TKind passed as an int, since the header does not declare that
// type. If the session throws, no answer is applied.
void TDQWorkSpace::Deliver(int Kind, QMouseEvent *event)
{
    TDQWorkspaceInput in;
    in.Kind = static_cast<TDQWorkspaceInput::TKind>(Kind);
    const QPoint pos = event->position().toPoint();
    in.X = pos.x();
    in.Y = pos.y();
    // A move event has no button of its own, so the mask of held buttons is used instead. With
    // left and right both held, the left test comes first and the result is 1; with none held it
    // is 0.
    const Qt::MouseButton b = event->button() != Qt::NoButton ? event->button() : Qt::MouseButton(int(event->buttons()));
    in.Button = b & Qt::LeftButton ? 1 : b & Qt::RightButton ? 2 : b & Qt::MiddleButton ? 4 : 0;
    in.Shift = event->modifiers() & Qt::ShiftModifier;
    in.Ctrl = event->modifiers() & Qt::ControlModifier;
    in.Alt = event->modifiers() & Qt::AltModifier;
    try {
        const TDQWorkspaceResponse r = FSession->WorkspaceInput(in);
        Respond(r);
        if (r.OpenFieldList)
            OpenFieldList(r.FieldListObject);
    } catch (const Exception &) {
    }
}

void TDQWorkSpace::Respond(const TDQWorkspaceResponse &R)
{
    // Indexed by the answer's Cursor, so the order of these nine entries must match its values, 0
    // to 8.
    static const Qt::CursorShape shapes[] = {Qt::ArrowCursor,      Qt::SizeFDiagCursor, Qt::SizeBDiagCursor,
                                             Qt::SizeVerCursor,    Qt::SizeHorCursor,   Qt::SplitHCursor,
                                             Qt::CrossCursor,      Qt::PointingHandCursor, Qt::CrossCursor};
    setCursor(shapes[R.Cursor]);
    // Page Up and Page Down move the scroll box the page lies in.
    if (R.ScrollBy != 0)
        for (QWidget *w = parentWidget(); w; w = w->parentWidget())
            if (auto *area = qobject_cast<QAbstractScrollArea *>(w)) {
                // The loop takes the nearest scroll area among the parents and stops there.
                // setValue keeps the result within the bar's range.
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
    // Any click on the page closes an open field list first.
    if (!FFieldList->isHidden())
        HideFieldList();
    setFocus(Qt::MouseFocusReason);
    // Set before Deliver, so that MouseButtonDown() already answers true while the session handles
    // the press.
    FMouseButtonDown = true;
    Deliver(TDQWorkspaceInput::Press, event);
    // The right button opens the pop-up menu, which takes its release: the
    // page is no longer pressed, and the selection shows its marks again.
    if (event->button() == Qt::RightButton) {
        FMouseButtonDown = false;
        update();
    }
}

void TDQWorkSpace::mouseReleaseEvent(QMouseEvent *event)
{
    FMouseButtonDown = false;
    Deliver(TDQWorkspaceInput::Release, event);
}

void TDQWorkSpace::mouseMoveEvent(QMouseEvent *event) { Deliver(TDQWorkspaceInput::Move, event); }

// Qt sends this in place of the second press; the base class would pass it on to mousePressEvent.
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
        // An ignored key event goes on to the parent widget, so keys the session has no use for
        // still work there.
        if (!r.KeyHandled)
            event->ignore();
        Respond(r);
    } catch (const Exception &) {
    }
}
