// The highlight editor's work on the text objects, apart from its widgets
// (see HighlightEdit.h).
#include "report/model/MemoView.h"
#include "report/objedit/ObjectEdits.h"
#include "report/objeditui/EditorCommon.h"
#include "report/objeditui/HighlightEditor.h"

TModalResult TDQHighlightForm::ShowEditor(TDQView *View)
{
    auto *memo = dynamic_cast<TDQCustomMemoView *>(View);
    if (!memo)
        return mrCancel;
    Load(DQHighlightLoad(memo));
    const TModalResult r = exec() == mrOk ? mrOk : mrCancel;
    if (r == mrOk) {
        const QList<TDQCustomMemoView *> targets = DQEditTargets(memo);
        if (!targets.isEmpty()) {
            TDQChangeBracket change;
            DQHighlightApply(Answer(), targets);
        }
    }
    return r;
}
