// The design session's link to the object inspector: its events wired to
// the page editor and the undo history, the restrictions on writing, and
// what it shows of the selection.
#include <utility>

#include "platform/core/Exception.h"
#include "report/designer/DesignSession.h"
#include "report/designer/DesignerComponent.h"
#include "report/designer/PageEditor.h"
#include "report/model/View.h"

void TDQDesignSession::SetInspector(std::unique_ptr<IDQInspectorLink> Link)
{
    FInspector = std::move(Link);
    if (!FInspector)
        return;
    FInspector->OnGetObjects = [this](QStringList &List) {
        if (FCurPageEditor)
            FCurPageEditor->Editor_OnInspGetObjects(List);
    };
    FInspector->OnSelectionChanged = [this](const QString &Name) {
        if (FCurPageEditor)
            FCurPageEditor->Editor_SelectObject(Name);
    };
    FInspector->OnBeforeModify = [this](TObject *FirstObject, const QString &PropName) {
        // A restricted object or designer refuses the write silently.
        if (!InspectorMayModify(FirstObject, PropName))
            throw EAbort(QString());
        // A write that never came back ends here.
        if (FBeforeInspectorWrite)
            FHistory.Release(FBeforeInspectorWrite->Mark);
        FBeforeInspectorWrite = TInspectorWriteState{FHistory.Checkpoint(), GetModified()};
        BeforeChange();
    };
    FInspector->OnModifyRefused = [this] {
        // A value the inspector refused changed nothing: no undo step, and
        // the report is as modified as it was.
        if (!FBeforeInspectorWrite)
            return;
        const TInspectorWriteState before = *std::exchange(FBeforeInspectorWrite, std::nullopt);
        FHistory.Restore(before.Mark);
        SetModified(before.Modified);
        if (!FBusy)
            EnableControls();
    };
    FInspector->OnAfterModify = [this] {
        if (FBeforeInspectorWrite)
            FHistory.Release(std::exchange(FBeforeInspectorWrite, std::nullopt)->Mark);
        if (FCurPageEditor)
            FCurPageEditor->Editor_OnInspAfterModify();
    };
}

bool TDQDesignSession::PostInspectorEdit() { return !FInspector || FInspector->PostEdit(); }

void TDQDesignSession::ShowInspector(bool Show)
{
    if (!FInspector)
        return;
    FInspector->SetShown(Show);
    if (auto *editor = dynamic_cast<TDQReportPageEditor *>(FCurPageEditor.get()); Show && editor)
        editor->Editor_FillInspFields();
}

void TDQDesignSession::ToggleInspector()
{
    if (FInspector)
        ShowInspector(!FInspector->IsShown());
}

bool TDQDesignSession::InspectorMayModify(TObject *FirstObject, const QString &PropName)
{
    if (GetDesignerRestrictions().Contains(dqdrDontModifyObj))
        return false;
    auto *view = dynamic_cast<TDQView *>(FirstObject);
    return !(view && view->Restrictions().Contains(dqrtDontModify) &&
             !PropName.startsWith(QStringLiteral("dqrtDont"), Qt::CaseInsensitive));
}

void TDQDesignSession::InspectorShowSelection()
{
    // A report page's editor shows the top selected object first and names
    // it in the object list, or the page when nothing is selected, rather
    // than an empty grid.
    if (auto *editor = dynamic_cast<TDQReportPageEditor *>(FCurPageEditor.get()); editor && PageTabActive())
        editor->Editor_FillInspFields();
    else
        InspectorFill();
}

void TDQDesignSession::InspectorFill()
{
    if (!FInspector || FInspBusy)
        return;
    FInspector->BeginUpdate();
    FInspector->ClearObjects();
    for (TDQView *v : FSelection.In(PageObjects()))
        FInspector->AddObject(v);
    FInspector->EndUpdate();
}
