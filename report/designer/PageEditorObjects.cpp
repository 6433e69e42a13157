// The report page editor's object commands: the object editors, clearing
// the contents of the selection, and the drawing order.
#include <QByteArray>
#include <functional>

#include "report/designer/DesignSession.h"
#include "report/designer/PageEditor.h"
#include "report/designer/UndoHistory.h"
#include "report/engine/DQReport.h"
#include "report/engine/Pages.h"
#include "report/model/OutlineSubReport.h"
#include "report/model/ReportStream.h"
#include "report/model/View.h"

bool TDQReportPageEditor::EditObject(TDQView *View, const std::function<bool(TDQView *)> &Edit)
{
    // The editor's changes are one undo step; a Cancel, or an OK that
    // changed nothing, leaves the histories and the modified flag as they
    // were.
    TDQDesignSession *d = Session();
    if (!d || !View || !Edit)
        return false;
    const QByteArray before = DQSaveObjectRecords({View});
    const TDQUndoCheckpoint mark = d->History().Checkpoint();
    const bool wasModified = d->GetModified();
    Editor_AddUndoAction(TDQUndoAction::Change);
    if (Edit(View) && DQSaveObjectRecords({View}) != before) {
        d->History().Release(mark);
        d->SetModified(true);
        d->AfterChange();
        return true;
    }
    d->History().Restore(mark);
    d->SetModified(wasModified);
    d->EnableControls();
    return false;
}

void TDQReportPageEditor::ShowEditor()
{
    TDQDesignSession *d = Session();
    TDQView *v = TopSelectedView();
    if (!d || !v || v->Restrictions().Contains(dqrtDontModify) ||
        d->GetDesignerRestrictions().Contains(dqdrDontEditObj))
        return;
    if (auto *sub = dynamic_cast<TDQSubReportView *>(v)) {
        const int page = sub->SubPage();
        if (d->Report() && page >= 0 && page < d->Report()->Pages()->Count())
            d->SelectTab(page + 1);
        return;
    }
    if (d->Dialogs.ObjectEditor) {
        EditObject(v, d->Dialogs.ObjectEditor);
    } else if (!v->FIsBand) {
        // Without the editor dialogs an object may still have its own.
        v->ShowEditor();
    }
    Editor_RedrawPage();
    Editor_ShowPosition();
    if (IDQDesignerWindow *window = d->Window())
        window->ShowStatus(2, Editor_ShowContent());
}

void TDQReportPageEditor::padpopClearContentsClick()
{
    TDQDesignSession *d = Session();
    if (!d || !d->CurrentPage())
        return;
    d->BeforeChange();
    for (TDQView *v : d->CurrentPage()->PageObjects())
        if (v && IsSelected(v) && !v->FIsBand)
            v->ClearContents();
    d->AfterChange();
}

// ---------------------------------------------------------------------------
// Drawing order

void TDQReportPageEditor::BringToFront() { MoveSelectionInOrder(true); }

void TDQReportPageEditor::SendToBack() { MoveSelectionInOrder(false); }

// The selected objects to the end (drawn last, on top) or the start of the
// page's drawing order, keeping their order among themselves.
void TDQReportPageEditor::MoveSelectionInOrder(bool ToFront)
{
    TDQDesignSession *d = Session();
    if (!d || !d->CurrentPage() || SelectedCount() <= 0)
        return;
    Editor_AddUndoAction(TDQUndoAction::ZOrder);
    QList<TDQView *> &objects = d->CurrentPage()->PageObjects();
    QList<TDQView *> selected;
    for (TDQView *v : objects)
        if (v && IsSelected(v))
            selected << v;
    for (TDQView *v : selected)
        objects.removeOne(v);
    if (ToFront)
        objects.append(selected);
    else
        objects = selected + objects;
    d->SetModified(true);
    SendBandsToDown();
    Editor_RedrawPage();
}
