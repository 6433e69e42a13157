// Cross-tab printing: each time a row band prints, the cross-tab data sets
// are walked from left to right and every vertical cross band prints its
// cells into the row at the next horizontal position. Columns that no
// longer fit across continue on the following page at the same height.
#include "report/engine/Bands.h"
#include "platform/core/ScopeGuard.h"
#include "report/engine/DQReport.h"
#include "report/engine/GroupFlow.h"
#include "report/engine/PageGenerator.h"
#include "report/engine/PagePreparation.h"
#include "report/engine/Pages.h"
#include "report/model/Parser.h"

namespace {

bool IsCrossData(const TDQBand *b)
{
    return b->FBandType == dqbtCrossMasterData || b->FBandType == dqbtCrossDetailData;
}

bool IsRowData(const TDQBand *b) { return b->FBandType == dqbtMasterData || b->FBandType == dqbtDetailData; }

} // namespace

bool TDQBand::HasCross() const
{
    for (TDQView *v : Run().FObjects)
        if (v->ParentBand && v->ParentBand != this)
            return true;
    return false;
}

void TDQBand::PrintCross()
{
    auto *report = dynamic_cast<TDQReport *>(FParentReport);
    TDQReportPage *page = ReportPage();
    TDQPageGenerator *gen = page ? page->Generator() : nullptr;
    TDQReport *master = MasterOf(report);
    if (!gen || !master)
        return;
    gen->FFlag_ColumnNewPage = false;
    FmmColumnXAdjust = 0;
    gen->FColumnPos = 1;
    if (FBandType == dqbtPageFooter)
        return;
    // Later rows print on the page the row began on; their columns find
    // the following pages already made.
    const int32_t pageNo = master->Build().FPageNo;
    TScopeExit restore([this, master, pageNo] {
        master->Build().FPageNo = pageNo;
        FmmColumnXAdjust = 0;
    });
    report->FOnBeginColumn(this);
    FCrossCurX = 0;
    TCrossStack stack;
    DoPrintCross(nullptr, dqbtCrossMasterData, 1, stack);
}

void TDQBand::DoPrintCross(TDQBand *aMaster, TDQBandType aType, int aLevel, TCrossStack &aStack)
{
    TDQReportPage *page = ReportPage();
    TDQReport *master = MasterOf(dynamic_cast<TDQReport *>(FParentReport));
    const QList<TDQBand *> bands = page->Bands(aType);
    for (TDQBand *band : bands) {
        if (master->FTerminated || master->ErrorFlag)
            break;
        if (band->Run().FLevel != aLevel || (aMaster && band->Run().FMasterDataBand != aMaster))
            continue;
        TDQDataset *ds = band->DataSet();
        if (!ds)
            continue;
        TDQBandRangeScope range(band);
        ds->First();
        band->Run().FPositions[0] = 1;
        band->Run().FPositions[1] = 1;
        band->Run().FNowLine = 0;
        for (TDQBand *g = band->Run().FFirstGroup; g; g = g->Run().FNextGroup) {
            g->Run().FPositions[0] = g->Run().FPositions[1] = 0;
            g->Run().FLastGroupValue = Variant();
        }
        if (ds->Eof() && !band->GetPrintIfEmpty())
            continue;
        band->FNeedDecKeepPageCount = false;
        PrintCrossRows(band, aLevel, aStack);
    }
}

void TDQBand::PrintCrossRows(TDQBand *aBand, int aLevel, TCrossStack &aStack)
{
    TDQReportPage *page = ReportPage();
    TDQPageGenerator *gen = page ? page->Generator() : nullptr;
    auto *report = dynamic_cast<TDQReport *>(FParentReport);
    TDQReport *master = MasterOf(report);
    TDQDataset *ds = aBand->DataSet();
    DQOpenGroups(aBand->Run().FFirstGroup, master->Build().FPageNo, aStack);
    if (aBand->Run().FHeaderBand) {
        aBand->Run().FHeaderBand->Run().FCurrentColumn = 1;
        aStack.push_back(aBand->Run().FHeaderBand);
    }
    if (aBand->Run().FFooterBand)
        aBand->Run().FFooterBand->InitValues();
    bool hasDetail = false;
    for (TDQBand *d : page->Bands(dqbtCrossDetailData))
        if (d->Run().FMasterDataBand == aBand && d->Run().FLevel == aLevel + 1)
            hasDetail = true;
    bool printed = false, groupChanged = false;
    int32_t repeatCount = 1, repeatIndex = 1;
    bool newRecord = true;
    while ((!ds->Eof() && !master->FTerminated && !master->ErrorFlag) || repeatIndex < repeatCount) {
        master->CheckBuildLimits(TDQReport::dqbsReadRows, aBand);
        if (!ds->Eof() && newRecord && aBand->LeftOutByPrintCondition()) {
            ds->Next();
            continue;
        }
        if (newRecord) {
            newRecord = false;
            aBand->FOnBeforePrintRecord(aBand, repeatCount);
        }
        printed = true;
        bool counted = true;
        aStack.push_back(aBand);
        if (aLevel < page->MaxLevel(true) && hasDetail) {
            if (aBand->GetPrintIfSubsetEmpty())
                ShowCrossStack(aStack);
            DoPrintCross(aBand, dqbtCrossDetailData, aLevel + 1, aStack);
            if (!aStack.empty()) {
                if (aBand->GetPrintIfSubsetEmpty()) {
                    ShowCrossStack(aStack);
                } else {
                    aStack.pop_back();
                    counted = false;
                }
            }
        } else {
            ShowCrossStack(aStack);
        }
        if (repeatIndex < repeatCount) {
            ++repeatIndex;
        } else {
            ds->Next();
            repeatIndex = repeatCount = 1;
            newRecord = true;
        }
        CrossGroupBreak(aBand, aStack, groupChanged);
        // After the last column a break would only leave an empty page.
        if (!groupChanged && !ds->Eof() && DQConditionHolds(report, aBand->FNewPageCondition)) {
            ShowCrossStack(aStack);
            aBand->Run().FNowLine = 0;
            CrossNewPage(aBand);
        }
        if (counted) {
            ++gen->FColumnPos;
            ++gen->FCurrentPos;
            ++aBand->Run().FPositions[0];
            ++aBand->Run().FPositions[1];
            if (!ds->Eof() && aBand->GetNewPageAfter() && aBand->Visible())
                CrossNewPage(aBand);
        }
    }
    if (printed && !aStack.empty()) {
        aStack.pop_back();
        return;
    }
    ShowCrossStack(aStack);
    ShowCrossBand(aBand->Run().FFooterBand);
}

bool TDQBand::CrossGroupBreak(TDQBand *aBand, TCrossStack &aStack, bool &aChanged)
{
    auto *report = dynamic_cast<TDQReport *>(FParentReport);
    TDQDataset *ds = aBand->DataSet();
    TDQBand *changed = DQChangedGroup(report, aBand, ds->Eof());
    if (!changed)
        return false;
    changed->Run().FNowLine = 0;
    aChanged = true;
    const bool atEnd = ds->Eof();
    if (!atEnd)
        ds->Prior();
    DQPushClosingFooters(changed, aStack);
    ShowCrossStack(aStack);
    if (atEnd)
        return true;
    ds->Next();
    DQOpenGroups(changed, MasterOf(report)->Build().FPageNo, aStack);
    aBand->Run().FPositions[0] = 0;
    aBand->Run().FNowLine = 0;
    return true;
}

void TDQBand::ShowCrossStack(TCrossStack &aStack)
{
    DQShowStack(aStack, [this](TDQBand *b) { ShowCrossBand(b); });
}

void TDQBand::ShowCrossBand(TDQBand *aBand)
{
    if (!aBand)
        return;
    auto *report = dynamic_cast<TDQReport *>(FParentReport);
    TDQReportPage *page = ReportPage();
    TDQPageGenerator *gen = page ? page->Generator() : nullptr;
    TDQReport *master = MasterOf(report);
    report->Build().FCurrentPage = page;
    report->Build().FCurrentBand = aBand;
    try {
        if (IsCrossData(aBand))
            aBand->FAggrBand = this;
        CrossCheckPageBreak(aBand, true);
        // A width the print-column event gives holds for this column only.
        TRestoreValue restoreWidth(aBand->FmmWidth);
        if (IsCrossData(aBand)) {
            int32_t width = aBand->FmmWidth;
            report->InternalOnPrintColumn(gen->FColumnPos, width);
            aBand->FmmWidth = width;
            aBand->FOnBeforePrint(aBand);
        }
        const bool wanted = !master->FDoublePass || master->Build().FFinalPass;
        for (TDQView *v : aBand->Run().FObjects) {
            if (!Run().FObjects.contains(v))
                continue;
            auto *rv = dynamic_cast<TDQReportView *>(v);
            if (!rv)
                continue;
            report->Build().FCurrentView = v;
            if (!wanted) {
                if (!rv->OutputOnly)
                    rv->FOnBeforePrint(v);
                continue;
            }
            const int32_t left = v->FmmLeft, top = v->FmmTop;
            v->FmmLeft = FCrossCurX + page->PageBuild().FmmOffsetX + gen->FmmCurrentX + left;
            v->FmmTop = FmmTop + page->PageBuild().FmmOffsetY + top;
            try {
                gen->FEmptyPageFlag = false;
                TDQHeldPageStream target(gen->FCurrentEndPages, master->Build().FPageNo);
                rv->PlaceOnEndPage(target.Stream());
            } catch (...) {
                v->FmmLeft = left;
                v->FmmTop = top;
                throw;
            }
            v->FmmLeft = left;
            v->FmmTop = top;
        }
        FCrossCurX += aBand->FmmWidth;
        if (IsCrossData(aBand))
            aBand->DoAggregate(aBand);
        if (IsRowData(this))
            DoAggregate(aBand);
    } catch (const Exception &e) {
        report->DoError(e.Message());
    }
    report->Build().FCurrentBand = this;
}

bool TDQBand::CrossCheckPageBreak(TDQBand *aBand, bool aBreak)
{
    TDQReportPage *page = ReportPage();
    if (FCrossCurX + aBand->FmmWidth <= page->GetCurrentRightX())
        return false;
    if (!aBreak)
        return true;
    CrossColumnsOnNextPage(aBand);
    return true;
}

void TDQBand::CrossNewPage(TDQBand *aBand)
{
    CrossColumnsOnNextPage(aBand);
    if (TDQBand *h = aBand->Run().FHeaderBand; h && h->GetReprintOnNewPage()) {
        h->Run().FCurrentColumn = 1;
        const bool saved = h->FDisableBandScript;
        h->FDisableBandScript = true;
        ShowCrossBand(h);
        h->FDisableBandScript = saved;
    }
}

void TDQBand::CrossColumnsOnNextPage(TDQBand *aBand)
{
    TDQReportPage *page = ReportPage();
    TDQPageGenerator *gen = page ? page->Generator() : nullptr;
    TDQReport *master = MasterOf(dynamic_cast<TDQReport *>(FParentReport));
    aBand->Run().FCurrentColumn = 1;
    gen->FFlag_ColumnNewPage = true;
    FmmColumnXAdjust += FCrossCurX;
    FCrossCurX = 0;
    if (master->Build().FPageNo + 1 < gen->FCurrentEndPages->PageCount()) {
        ++master->Build().FPageNo;
    } else {
        // The columns go on at the height of the row.
        const int32_t y = gen->FmmCurrentY;
        const int32_t line = Run().FNowLine;
        MakeSpace();
        Run().FNowLine = line;
        gen->FmmCurrentY = y;
    }
}
