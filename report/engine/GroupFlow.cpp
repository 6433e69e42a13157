#include "report/engine/GroupFlow.h"

#include <utility>
#include <QList>

#include "report/engine/Bands.h"
#include "report/engine/DQReport.h"
#include "report/engine/PageGenerator.h"
#include "report/engine/Pages.h"
#include "report/model/Parser.h"

bool DQConditionHolds(TDQReport *aReport, const QString &aOPZ)
{
    if (aOPZ.isEmpty() || !aReport)
        return false;
    const Variant v = aReport->Parser()->CalcOPZ(aOPZ);
    if (v.IsNull())
        return false;
    try {
        return v.AsBoolean();
    } catch (const Exception &) {
        return false;
    }
}

void DQOpenGroups(TDQBand *aFrom, int32_t aPageNo, TDQBandStack &aStack)
{
    for (TDQBand *g = aFrom; g; g = g->Run().FNextGroup) {
        ++g->Run().FPositions[0];
        ++g->Run().FPositions[1];
        g->Run().FCurrentColumn = 1;
        g->Run().FStartPageNo = aPageNo;
        g->Run().FHeaderWaiting = true;
        aStack.push_back(g);
    }
}

namespace {

// The group value stays the same. Equal texts (the usual case: most rows
// keep their group) need no collating comparison.
bool SameGroupValue(const Variant &aNow, const Variant &aLast)
{
    if (aNow.IsNull() || aLast.IsNull())
        return aNow.IsNull() == aLast.IsNull();
    // Compared where they are: copies of the texts would cost two counter
    // updates each, for every group of every record.
    if (const QString *now = aNow.StringPtr(), *last = aLast.StringPtr(); now && last && *now == *last)
        return true;
    return aNow == aLast;
}

} // namespace

TDQBand *DQChangedGroup(TDQReport *aReport, TDQBand *aBand, bool aAtEnd)
{
    for (TDQBand *g = aBand->Run().FFirstGroup; g;) {
        // The runs stay where they are for the page's build.
        TDQBandRun &run = g->Run();
        const Variant &last = run.FLastGroupValue;
        if (aAtEnd || last.IsEmpty())
            return g;
        if (!SameGroupValue(aReport->CalcBoundOPZ(g->FGroupCondition, run.FGroupBinding), last))
            return g;
        g = run.FNextGroup;
    }
    return nullptr;
}

void DQPushClosingFooters(TDQBand *aChanged, TDQBandStack &aStack)
{
    QList<TDQBand *> inner;
    for (TDQBand *g = aChanged->Run().FNextGroup; g; g = g->Run().FNextGroup)
        inner.prepend(g);
    for (TDQBand *g : std::as_const(inner)) {
        aStack.push_back(g->Run().FFooterBand);
        TDQPageGenerator::ResetPosition(g, 0);
        TDQPageGenerator::ResetPosition(g->Run().FFooterBand, 0);
    }
    aStack.push_back(aChanged->Run().FFooterBand);
}
