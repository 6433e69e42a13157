// Cross-tab printing: each time a row band prints, the cross-tab data sets
// are walked from left to right and every vertical cross band prints its
// cells into the row at the next horizontal position. Columns that no
// longer fit across continue on the following page at the same height.
#include "report/engine/Bands.h"

#include <algorithm>

#include "platform/core/ScopeGuard.h"
#include "report/engine/DQReport.h"
#include "report/engine/EndPages.h"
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

// Nesting deeper than this is a loop of master links in a damaged template.
constexpr int MaxCrossLevels = 64;

} // namespace

void TDQBand::ClearCrossRange(TDQBand *aFrom)
{
    for (TDQBand *g = aFrom; g; g = g->Run().FNextGroup)
        g->FCrossFirstPos = g->FCrossLastPos = 0;
}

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
    TScopeExit restore([this, master, gen, pageNo] {
        master->Build().FPageNo = pageNo;
        gen->FCrossStrip = 0;
        FmmColumnXAdjust = 0;
    });
    gen->FCrossStrip = 0;
    report->FOnBeginColumn(this);
    FCrossCurX = 0;
    FCrossAggrPos = 0;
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
        band->FCrossFirstPos = band->FCrossLastPos = 0;
        ClearCrossRange(band->Run().FFirstGroup);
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
    // Totals across the columns start again in every row.
    if (aBand->Run().FFooterBand)
        aBand->Run().FFooterBand->InitValues();
    for (TDQBand *g = aBand->Run().FFirstGroup; g; g = g->Run().FNextGroup)
        if (TDQBand *f = g->Run().FFooterBand)
            f->InitValues();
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
    if (TDQReportPage *page = ReportPage(); page && page->Generator())
        page->Generator()->DoGroupHeaderAggrs(changed);
    const bool atEnd = ds->Eof();
    // The closing footers see the last column of the finished group; at
    // the end of the data too. Columns the print condition left out are
    // no part of the group.
    ds->Prior();
    int back = 1;
    while (ds->RecordNo() > 0 && aBand->LeftOutByPrintCondition()) {
        ds->Prior();
        ++back;
        MasterOf(report)->CheckBuildLimits(TDQReport::dqbsReadRows, aBand);
    }
    DQPushClosingFooters(changed, aStack);
    ShowCrossStack(aStack);
    while (back-- > 0)
        ds->Next();
    if (atEnd)
        return true;
    if (changed->GetNewPageAfter())
        CrossColumnsOnNextPage(aBand);
    DQOpenGroups(changed, MasterOf(report)->Build().FPageNo, aStack);
    ClearCrossRange(changed);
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
    // The cells' totals read the row they print into.
    TRestoreValue restoreRow(aBand->FCrossRowBand);
    aBand->FCrossRowBand = this;
    try {
        if (IsCrossData(aBand)) {
            aBand->FAggrBand = this;
            // The columns this band and its groups (and its masters)
            // cover in the row, for the totals of their footers.
            const int32_t pos = gen->FColumnPos;
            int level = 0;
            for (TDQBand *b = aBand; b && level < MaxCrossLevels; b = b->Run().FMasterDataBand, ++level)
                for (TDQBand *g = b; g; g = g == b ? b->Run().FFirstGroup : g->Run().FNextGroup) {
                    if (g->FCrossFirstPos == 0)
                        g->FCrossFirstPos = pos;
                    g->FCrossLastPos = pos;
                }
        }
        // A width the print-column event gives holds for this column only;
        // the column moves on when that width does not fit.
        TRestoreValue restoreWidth(aBand->FmmWidth);
        if (IsCrossData(aBand)) {
            int32_t width = aBand->FmmWidth;
            report->InternalOnPrintColumn(gen->FColumnPos, width);
            aBand->FmmWidth = std::max(width, 0);
        }
        // The headers of a page the column opens print in between: the
        // cells read this band again.
        // The row's labels go on with its columns when their header says
        // so.
        const auto moveOn = [&] {
            if (CrossCheckPageBreak(aBand, true)) {
                TDQBand *data = IsCrossData(aBand) ? aBand : aBand->Run().FDataBand;
                if (!data && aBand->Run().FHeaderBand)
                    data = aBand->Run().FHeaderBand->Run().FDataBand;
                if (aBand->FBandType != dqbtCrossHeader)
                    ReprintCrossHeaders(data);
                report->Build().FCurrentPage = page;
                report->Build().FCurrentBand = aBand;
            }
        };
        moveOn();
        if (IsCrossData(aBand)) {
            aBand->FOnBeforePrint(aBand);
            // The band's own event may have widened it too.
            aBand->FmmWidth = std::max(aBand->FmmWidth, 0);
            moveOn();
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
                if (gen->FSubPageStream && gen->FCrossStrip > 0)
                    gen->FCrossStripMarks.append({target.Stream()->Position(), gen->FCrossStrip});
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
        if (IsCrossData(aBand)) {
            aBand->DoAggregate(aBand);
            if (IsRowData(this))
                DoAggregate(aBand);
        }
        // A cross group header keeps its group's value (the next column
        // of the same group prints no header); footers start their totals
        // again after printing them.
        if (aBand->FBandType == dqbtCrossGroupHeader || aBand->FBandType == dqbtCrossGroupFooter ||
            aBand->FBandType == dqbtCrossFooter)
            aBand->InitValues();
    } catch (const Exception &e) {
        report->DoError(e.Message());
    }
    report->Build().FCurrentBand = this;
    // A cross child column prints right after the column it belongs to
    // (the page's preparation refused chains that lead back).
    if (auto *child = dynamic_cast<TDQBand *>(aBand->Run().FChildBand); child && child->FIsCrossBand)
        ShowCrossBand(child);
}

bool TDQBand::CrossCheckPageBreak(TDQBand *aBand, bool aBreak)
{
    TDQReportPage *page = ReportPage();
    TDQPageGenerator *gen = page ? page->Generator() : nullptr;
    // The row starts where the page's current X is (a sub-report placed
    // across, a page column): the room is what is left from there. A
    // column at the row's start that does not fit would fit nowhere.
    const int32_t room = page->GetCurrentRightX() - (gen ? gen->FmmCurrentX : 0);
    if (FCrossCurX == 0 || FCrossCurX + aBand->FmmWidth <= room)
        return false;
    if (!aBreak)
        return true;
    CrossColumnsOnNextPage(aBand);
    return true;
}

void TDQBand::CrossNewPage(TDQBand *aBand)
{
    CrossColumnsOnNextPage(aBand);
    ReprintCrossHeaders(aBand);
}

void TDQBand::ReprintCrossHeaders(TDQBand *aBand)
{
    // The headers of the band and of its masters, outermost first.
    QList<TDQBand *> headers;
    int level = 0;
    for (TDQBand *b = aBand; b && level < MaxCrossLevels; b = b->Run().FMasterDataBand, ++level)
        if (TDQBand *h = b->Run().FHeaderBand; h && h->GetReprintOnNewPage() && !headers.contains(h))
            headers.prepend(h);
    for (TDQBand *h : headers) {
        h->Run().FCurrentColumn = 1;
        TRestoreValue saved(h->FDisableBandScript);
        h->FDisableBandScript = true;
        ShowCrossBand(h);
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
    if (gen->FSubPageStream) {
        ++gen->FCrossStrip;
        return;
    }
    if (master->Build().FPageNo + 1 < gen->FCurrentEndPages->PageCount()) {
        ++master->Build().FPageNo;
    } else {
        // The columns go on at the height of the row, on a page of their
        // own; the page the rows flow on stays open.
        const int32_t y = gen->FmmCurrentY;
        gen->NewCrossPage();
        gen->FmmCurrentY = y;
    }
    // A kept part's rows ran on this far: a break that moves the part
    // takes these pages' columns along.
    if (gen->FKeepPage_Count > 0 && gen->FKeepPage_PageNo >= 0)
        gen->FKeepPage_CrossStrips =
            std::max(gen->FKeepPage_CrossStrips, master->Build().FPageNo - gen->FKeepPage_PageNo);
}

void TDQPageGenerator::AutoCenterCrossRun(int32_t aFlowPage, const QList<int32_t> &aCrossPages)
{
    TDQReport *master = MasterOf(FParentReport);
    if (aCrossPages.isEmpty() || !master)
        return;
    const int32_t last = master->Build().FPageNo;
    QList<int32_t> pages{aFlowPage};
    for (int32_t p : aCrossPages)
        if (p > aFlowPage && !pages.contains(p))
            pages << p;
    for (int32_t p : pages)
        if (p >= 0 && p != last && p < FCurrentEndPages->PageCount())
            AutoCenterObjects(p);
}

void TDQPageGenerator::TakeKeptCrossColumns(int32_t aFlowPage)
{
    FKeepPage_CrossStreams.clear();
    TDQReport *report = FParentReport;
    TDQReport *master = MasterOf(report);
    const bool placing = !master || !master->FDoublePass || master->Build().FFinalPass || FAlwayPlaceOnEndPage ||
                         master->Build().HaveHookObject;
    for (int32_t k = 1; k <= FKeepPage_CrossStrips; ++k) {
        auto kept = std::make_unique<TMemoryStream>();
        const int32_t p = aFlowPage + k;
        if (placing && p < FCurrentEndPages->PageCount()) {
            // The kept rows' cells stand where the rows did, below where
            // keeping began; the page's headers above it stay.
            TDQHeldPageStream page(FCurrentEndPages, p);
            TMemoryStream stays;
            page.Stream()->SetPosition(0);
            DQReadPlacedObjects(page.Stream(), report, [&](TDQView *view, uint8_t code, const QString &className) {
                view->Memo1()->Assign(view->Memo());
                DQWritePlacedObject(view->FmmTop >= FKeepPage_OffsetTop ? kept.get() : &stays, view, code, className);
            });
            page.Stream()->SetSize(0);
            page.Stream()->SetPosition(0);
            stays.SetPosition(0);
            page.Stream()->CopyFrom(&stays, stays.Size());
        }
        FKeepPage_CrossStreams.push_back(std::move(kept));
    }
    // Pages only the kept part ran on to hold nothing else now: from the
    // last, as they were added.
    auto *pages = dynamic_cast<TDQEndPages *>(FCurrentEndPages);
    for (int32_t k = FKeepPage_CrossStrips; k >= 1 && pages; --k) {
        const int32_t p = aFlowPage + k;
        if (!FKeepPage_CrossOpened.contains(p) || p != pages->Count() - 1)
            break;
        pages->Delete(p);
        FCrossPagesOpen.removeAll(p);
    }
    FKeepPage_CrossOpened.clear();
}

void TDQPageGenerator::PutKeptCrossColumns(int32_t aStrips, int32_t aShiftX, int32_t aShiftY)
{
    TDQReport *master = MasterOf(FParentReport);
    if (aStrips <= 0 || !master)
        return;
    std::vector<std::unique_ptr<TMemoryStream>> streams = std::move(FKeepPage_CrossStreams);
    FKeepPage_CrossStreams.clear();
    const int32_t flowPage = master->Build().FPageNo, y = FmmCurrentY;
    TScopeExit back([this, master, flowPage, y] {
        master->Build().FPageNo = flowPage;
        FmmCurrentY = y;
    });
    for (int32_t k = 0; k < aStrips && !master->FTerminated; ++k) {
        if (master->Build().FPageNo + 1 < FCurrentEndPages->PageCount())
            ++master->Build().FPageNo;
        else
            NewCrossPage();
        if (k >= int32_t(streams.size()) || streams[size_t(k)]->Size() == 0)
            continue;
        TDQHeldPageStream target(FCurrentEndPages, master->Build().FPageNo);
        TStream *out = target.Stream();
        out->SetPosition(out->Size());
        streams[size_t(k)]->SetPosition(0);
        DQReadPlacedObjects(streams[size_t(k)].get(), FParentReport,
                            [&](TDQView *view, uint8_t code, const QString &className) {
                                view->FmmTop += aShiftY;
                                view->FmmLeft += aShiftX;
                                view->Memo1()->Assign(view->Memo());
                                DQWritePlacedObject(out, view, code, className);
                            });
    }
    // The moved columns are part of what is kept from here on.
    FKeepPage_CrossStrips = aStrips;
}
