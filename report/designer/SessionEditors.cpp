// The object editors the engine calls on the design session: the memo
// text, font, display-format, picture and calculated-text editors, each one
// undo step.
#include <functional>

#include "report/designer/DesignSession.h"
#include "report/designer/PageEditor.h"
#include "report/engine/CalcMemoView.h"
#include "report/model/MemoView.h"
#include "report/model/PictureView.h"
#include "report/model/View.h"

namespace {

// Null when the current editor is not a report page's; the callers' casts and checks then end the
// command.
TDQView *TopSelectedObject(TDQDesignSession &Session)
{
    auto *editor = dynamic_cast<TDQReportPageEditor *>(Session.PageEditor());
    return editor ? editor->TopSelectedView() : nullptr;
}

bool EditRefused(TDQDesignSession &Session, const TDQView *View)
{
    // Null counts as refused, so a failed lookup needs no check of its own. Either the object's
    // own restriction or the designer-wide one is enough.
    return !View || View->Restrictions().Contains(dqrtDontModify) ||
           Session.GetDesignerRestrictions().Contains(dqdrDontEditObj);
}

// Runs an editor dialog on View as one undo step.
void EditWith(TDQDesignSession &Session, TDQView *View, const std::function<bool(TDQView *)> &Edit)
{
    if (EditRefused(Session, View) || !Edit)
        return;
    // The page editor is handed the dialog and runs it itself. With another kind of editor the
    // dialog runs here, and the report is marked modified only when it returns true.
    if (auto *editor = dynamic_cast<TDQReportPageEditor *>(Session.PageEditor())) {
        editor->EditObject(View, Edit);
        editor->Editor_RedrawPage();
        editor->Editor_ShowPosition();
    } else if (Edit(View)) {
        Session.SetModified(true);
    }
}

} // namespace

void TDQDesignSession::DQMemoViewEditor(TDQView *View)
{
    TDQView *v = View ? View : TopSelectedObject(*this);
    if (dynamic_cast<TDQCustomMemoView *>(v))
        EditWith(*this, v, Dialogs.MemoEditor);
}

void TDQDesignSession::DQFontEditor(TObject *)
{
    auto *memo = dynamic_cast<TDQCustomMemoView *>(TopSelectedObject(*this));
    // Only the top object is judged before the dialog opens; the others are checked one by one
    // below.
    if (!memo || EditRefused(*this, memo) || !Dialogs.FontDialog)
        return;
    // The dialog works on a local font, so cancelling leaves the memo untouched.
    TFont font;
    font.Assign(memo->Font());
    if (!Dialogs.FontDialog(font))
        return;
    // Called only once the dialog is accepted, so cancelling never begins a change.
    BeforeChange();
    // The font goes to each selected memo on the page; other kinds of object and restricted memos
    // are passed over.
    for (TDQView *v : PageObjects())
        if (auto *m = dynamic_cast<TDQCustomMemoView *>(v); m && FSelection.Contains(m) &&
                                                            !m->Restrictions().Contains(dqrtDontModify))
            m->SetFont(&font);
    AfterChange();
}

void TDQDesignSession::DQDisplayFormatEditor(TObject *)
{
    TDQView *v = TopSelectedObject(*this);
    if (dynamic_cast<TDQCustomMemoView *>(v))
        EditWith(*this, v, Dialogs.DisplayFormatEditor);
}

void TDQDesignSession::DQPictureViewEditor(TDQView *View)
{
    // There is no fall back to the top selected object here: a null View fails the cast and
    // nothing opens.
    if (dynamic_cast<TDQPictureView *>(View))
        EditWith(*this, View, Dialogs.PictureEditor);
}

void TDQDesignSession::DQCalcMemoEditor(TObject *)
{
    TDQView *v = TopSelectedObject(*this);
    if (dynamic_cast<TDQCalcMemoView *>(v))
        EditWith(*this, v, Dialogs.CalcMemoEditor);
}
