#include "report/objeditui/EditorCommon.h"

#include "report/engine/CalcMemoView.h"
#include "report/engine/DQReport.h"
#include "report/engine/Pages.h"
#include "report/model/MemoView.h"
#include "report/objedit/ObjectEdits.h"

namespace {
TDQReport *GFallbackReport = nullptr;
}

TDQReport *DQEditorReport(TDQReport *Fallback)
{
    if (DQDesigner && DQDesigner->FReport)
        return DQDesigner->FReport;
    return Fallback ? Fallback : GFallbackReport;
}

void DQSetEditorReport(TDQReport *Report) { GFallbackReport = Report; }

TDQChangeBracket::TDQChangeBracket()
{
    if (DQDesigner)
        DQDesigner->BeforeChange();
}

TDQChangeBracket::~TDQChangeBracket()
{
    if (DQDesigner)
        DQDesigner->AfterChange();
}

QList<TDQView *> DQEditPageObjects(TDQView *Edited)
{
    if (DQDesigner)
        return DQDesigner->PageObjects();
    if (Edited)
        if (auto *page = dynamic_cast<TDQCustomPage *>(Edited->FParentPage))
            return page->PageObjects();
    return {};
}

template <class T> QList<T *> DQEditTargets(T *Edited)
{
    QList<T *> targets;
    if (DQDesigner && Edited && Edited->Selected)
        for (TDQView *v : DQDesigner->PageObjects())
            if (auto *t = dynamic_cast<T *>(v); t && t->Selected && DQObjectModifiable(t))
                targets << t;
    if (targets.isEmpty() && Edited && DQObjectModifiable(Edited))
        targets << Edited;
    return targets;
}

template QList<TDQCustomMemoView *> DQEditTargets(TDQCustomMemoView *);
template QList<TDQCalcMemoView *> DQEditTargets(TDQCalcMemoView *);
