// The report page editor's undo hooks: recording a step for the selection
// and the undo and redo commands.
#include "report/designer/DesignSession.h"
#include "report/designer/PageEditor.h"
#include "report/designer/UndoHistory.h"
#include "report/engine/Pages.h"
#include "report/model/View.h"

// Snapshots the objects a command is about to change as one undo step, and runs undo and redo from
// the session's history while a page tab is active; callers such as MoveSelectionInOrder record
// first and change after.
void TDQReportPageEditor::Editor_AddUndoAction(TDQUndoAction Action)
{
    TDQDesignSession *d = Session();
    if (!d || !d->CurrentPage() || !DQUndoEnabled())
        return;
    QList<TDQView *> objects;
    // A ZOrder step takes unselected objects too, since moving the selection shifts their places
    // in the list.
    for (TDQView *v : d->CurrentPage()->PageObjects())
        if (v && (IsSelected(v) || Action == TDQUndoAction::ZOrder) && !v->GetDontUndo())
            objects << v;
    // With nothing to record, the redo steps are still dropped.
    if (objects.isEmpty()) {
        d->History().ClearRedo();
        return;
    }
    d->History().AddStep(Action, objects);
    if (!d->Busy())
        d->EnableControls();
}

void TDQReportPageEditor::Editor_BtnUndoClick()
{
    if (Session() && Session()->PageTabActive() && Session()->History().CanUndo())
        Session()->History().Undo();
}

void TDQReportPageEditor::Editor_BtnRedoClick()
{
    if (Session() && Session()->PageTabActive() && Session()->History().CanRedo())
        Session()->History().Redo();
}
