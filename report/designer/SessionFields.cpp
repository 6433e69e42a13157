// Field and expression insertion of the design session: the field chooser
// and the expression builder (preset to the object's master-data band),
// their buttons on the script tab and into the selected objects, and the
// band lookups of the current page they use.
#include "report/designer/DesignSession.h"
#include "report/designer/DesignerComponent.h"
#include "report/engine/Bands.h"
#include "report/model/MemoView.h"
#include "report/model/ReportView.h"
#include "report/model/View.h"

// ---------------------------------------------------------------------------
// Bands of the current page

TDQView *TDQDesignSession::GetParentBand(TDQView *View)
{
    if (!View)
        return nullptr;
    // Only vertical edges are compared, and they may coincide: an object from 20 to 40 lies in a
    // band from 20 to 60, one from 50 to 70 does not. The first match in page order wins.
    const int top = View->DesignTop(), bottom = View->DesignBottom();
    for (TDQView *v : PageObjects())
        if (v && v != View && v->FIsBand && v->DesignTop() <= top && v->DesignBottom() >= bottom)
            return v;
    return nullptr;
}

bool TDQDesignSession::DQCheckBand(int BandType)
{
    for (TDQView *v : PageObjects())
        if (auto *band = dynamic_cast<TDQCustomBandView *>(v))
            if (int(band->BandType()) == BandType)
                return true;
    return false;
}

// ---------------------------------------------------------------------------
// The field chooser and the expression builder

void TDQDesignSession::PresetDataSet(TDQView *View)
{
    // A null View gives no band, and the last data set then stays as it was.
    auto *band = dynamic_cast<TDQBand *>(GetParentBand(View));
    if (band && band->BandType() == dqbtMasterData && !band->FIsVirtualDataSet)
        DQ_Dsg_LastDataSet = band->DataSetName();
}

QString TDQDesignSession::InsertDBField(TDQView *View)
{
    if (!Dialogs.FieldChooser)
        return {};
    PresetDataSet(View);
    QString field;
    bool fieldOnly = DBFieldOnly, useTableName = FUseTableName;
    const bool ok = Dialogs.FieldChooser(field, fieldOnly, useTableName);
    // The table name choice is kept even when the chooser is cancelled, while DBFieldOnly below
    // changes only once a field was picked.
    FUseTableName = useTableName;
    if (!ok || field.isEmpty())
        return {};
    DBFieldOnly = fieldOnly;
    return u'[' + field + u']';
}

QString TDQDesignSession::InsertExpression(TDQView *View)
{
    if (!Dialogs.ExpressionBuilder)
        return {};
    PresetDataSet(View);
    QString text;
    // "[Total]" is returned unchanged. "[A]+[B]" also starts and ends with brackets, but the
    // search from index 1 finds a second opening one at 4, so it becomes "[[A]+[B]]".
    if (!Dialogs.ExpressionBuilder(text) || text.isEmpty())
        return {};
    // One bracketed name is inserted as it is; anything else is bracketed.
    if (text.startsWith(u'[') && text.endsWith(u']') && text.indexOf(u'[', 1) < 0)
        return text;
    DBFieldOnly = false;
    return u'[' + text + u']';
}

// ---------------------------------------------------------------------------
// The field and expression buttons

bool TDQDesignSession::InsertScriptField()
{
    if (FActiveTab != 0 || ScriptReadOnly())
        return false;
    // No object is involved, so no data set is preset.
    const QString field = InsertDBField(nullptr);
    if (field.isEmpty())
        return false;
    if (FWindow)
        FWindow->InsertScriptText(ScriptFieldText(field));
    return true;
}

bool TDQDesignSession::InsertScriptExpression()
{
    if (FActiveTab != 0 || ScriptReadOnly() || !Dialogs.ExpressionBuilder)
        return false;
    QString text;
    // Unlike in InsertExpression, the text goes in without added brackets, and DBFieldOnly is left
    // alone.
    if (!Dialogs.ExpressionBuilder(text) || text.isEmpty())
        return false;
    if (FWindow)
        FWindow->InsertScriptText(text);
    return true;
}

bool TDQDesignSession::InsertIntoSelection(bool Expression)
{
    if (!PageTabActive())
        return Expression ? InsertScriptExpression() : InsertScriptField();
    const QList<TDQView *> &objects = PageObjects();
    // TopSelected also answers 0 when nothing is chosen, so this object serves only to preset the
    // data set; what gets written is decided by the selection below.
    TDQView *top = objects.isEmpty() ? nullptr : objects.value(TopSelected());
    const QString text = Expression ? InsertExpression(top) : InsertDBField(top);
    if (text.isEmpty())
        return false;
    // Collected before BeforeChange, so that no change is begun when no selected object qualifies.
    // Bands are left out.
    QList<TDQView *> targets;
    for (TDQView *v : objects)
        if (v && FSelection.Contains(v) && !v->FIsBand && dynamic_cast<TDQReportView *>(v))
            targets << v;
    if (targets.isEmpty())
        return false;
    BeforeChange();
    for (TDQView *v : targets) {
        // Replaces the whole memo text, with the same text for every target.
        v->Memo()->SetText(text);
        // A field sets the memo's flag and an expression clears it, whatever the session's own
        // DBFieldOnly says.
        if (auto *memo = dynamic_cast<TDQCustomMemoView *>(v))
            memo->SetDBFieldOnly(!Expression);
    }
    AfterChange();
    return true;
}
