// Generating the output of a prepared report page: the page's generator
// (one per run) decides which band prints when (title, headers, data levels
// record by record, groups, footers, summary, page and column breaks); the
// band prints itself through the generator of its page (events,
// visibility, fitting, columns, placing its objects).
#include <utility>

#include "platform/core/NameCompare.h"
#include "platform/core/ScopeGuard.h"
#include "report/engine/Bands.h"
#include "report/engine/CalcMemoView.h"
#include "report/engine/DQReport.h"
#include "report/engine/EndPages.h"
#include "report/engine/GroupFlow.h"
#include "report/engine/PageGenerator.h"
#include "report/engine/PagePreparation.h"
#include "report/engine/Pages.h"
#include "report/model/MemoView.h"
#include "report/model/KindCast.h"
#include "report/model/OutlineSubReport.h"
#include "report/model/Parser.h"

// The report whose build a (possibly nested) report runs in.
TDQReport *MasterOf(TDQReport *aReport) { return aReport ? aReport->MasterReport() : nullptr; }

namespace {

bool IsDataBand(const TDQBand *b)
{
    return b->FBandType == dqbtMasterData || b->FBandType == dqbtDetailData;
}

int64_t ChainHeight(const TDQBand *aBand, int32_t aOwnHeight);

// Room a band leaves below it for the page column's footer: every band but
// the summary, and the summary too when the column footer prints after it.
int32_t ColumnFooterRoom(const TDQBand *aBand, const TDQReportPage *aPage)
{
    if (aBand->FBandType != dqbtReportSummary)
        return aPage->ColumnFooterHeight();
    const TDQBand *cf = aPage->BandByType(dqbtColumnFooter);
    return cf && cf->GetPrintBeforeSummaryBand() ? cf->FmmHeight : 0;
}

// Text objects of the data bands that suppress or merge repeated values
// forget their last value, so a new page or column starts with it printed.
void ResetRepeatedValues(TDQReportPage *aPage)
{
    for (TDQBandType t : {dqbtMasterData, dqbtDetailData})
        for (TDQBand *b : aPage->Bands(t))
            for (TDQView *v : b->Run().FObjects)
                if (auto *m = dynamic_cast<TDQCustomMemoView *>(v); m && m->RepeatedOptions()->SuppressRepeated())
                    m->ResetRepeatedValue();
}

// A child sub-report of the band may run on to further pages.
bool HoldsChildSubReports(TDQBand *aBand)
{
    const QList<TDQView *> &subs = aBand->Run().FSubReports;
    return std::any_of(subs.begin(), subs.end(), [](TDQView *v) {
        auto *sub = dynamic_cast<TDQSubReportView *>(v);
        return sub && sub->SubReportType() == dqstChild;
    });
}

// Moves past the records the print condition leaves out. Group breaks and
// the end of the data are then judged on the records that print, so a
// group whose last records are left out still closes.
void SkipFiltered(TDQBand *aBand, TDQDataset *aDataset)
{
    TDQReport *master = MasterOf(DQ_KIND_CAST(TDQReport, aBand->ParentReport()));
    while (!(master && master->FTerminated) && !aDataset->Eof() && aBand->LeftOutByPrintCondition()) {
        aDataset->Next();
        if (master)
            master->CheckBuildLimits(TDQReport::dqbsReadRows, aBand);
    }
}

// The report's prepared pages as the generator's output.
class EndPagesOutput : public IDQPageOutput
{
public:
    explicit EndPagesOutput(TDQEndPages *aPages) : FPages(aPages) {}
    void AddPage(TDQReportPage *aPage) override { FPages->Add(aPage); }
    int PageCount() const override { return FPages->Count(); }
    TStream *PageStream(int aIndex) override
    {
        TDQEndPage *page = FPages->Pages(aIndex);
        if (!page)
            throw Exception(QStringLiteral("Generated page %1 does not exist").arg(aIndex + 1));
        // Objects appended to compressed bytes would be lost on reading.
        if (page->FStreamCompressed)
            throw Exception(QStringLiteral("Generated page %1 is already finished").arg(aIndex + 1));
        TMemoryStream *s = page->EndPageStream();
        s->SetPosition(s->Size());
        return s;
    }
    void HoldPage(int aIndex) override { FPages->HoldPage(aIndex); }
    void ReleasePage(int aIndex) override { FPages->ReleasePage(aIndex); }

private:
    TDQEndPages *FPages;
};

} // namespace

// ---------------------------------------------------------------------------
// Band side

bool TDQBand::LeftOutByPrintCondition() const
{
    auto *report = DQ_KIND_CAST(TDQReport, FParentReport);
    if (FGroupCondition.isEmpty() || !report)
        return false;
    const Variant v = report->Parser()->CalcOPZ(FGroupCondition);
    if (v.IsNull())
        return false;
    try {
        return !v.AsBoolean();
    } catch (const Exception &) {
        return false;
    }
}

TDQReportPage *TDQBand::FindReportPage() const
{
    if (!FParentPage)
        return nullptr;
    // The same parent object of the same class gives the same page
    // (ReportPage); the class is compared too so that a page freed and
    // another made at its address is looked at afresh.
    FReportPage = DQ_KIND_CAST(TDQReportPage, FParentPage->PageObject());
    FReportPageOf = FParentPage;
    FReportPageOfType = &typeid(*FParentPage);
    return FReportPage;
}

TDQBandRun &TDQBand::FindRun() const
{
    if (TDQReportPage *page = ReportPage())
        if (TDQPagePreparation *prep = page->Preparation()) {
            if (prep != FRunPreparation || prep->FSerial != FRunSerial || !FPreparedRun) {
                FPreparedRun = &prep->RunOf(this);
                FRunPreparation = prep;
                FRunSerial = prep->FSerial;
            }
            FRunPage = page;
            FRunPreparationSlot = &page->PreparationSlot();
            return *FPreparedRun;
        }
    if (!FIdleRun)
        FIdleRun = std::make_unique<TDQBandRun>();
    return *FIdleRun;
}

void TDQBand::Print()
{
    auto *report = DQ_KIND_CAST(TDQReport, FParentReport);
    TDQReportPage *page = ReportPage();
    TDQPageGenerator *gen = page ? page->Generator() : nullptr;
    if (!report || !gen)
        return;
    report->Build().FCurrentView = this;
    report->Build().FCurrentBand = this;
    TDQReport *master = MasterOf(report);
    report->FOnBeginBand(this);
    // A band of the row of a band in columns stays in that row's column;
    // any other band starts at the left of the columns and below every one
    // of them, so that a keep request it opens starts where it will stand.
    if (TDQBand *last = gen->FLastPrintBand;
        !gen->FDrawRepeatHeader && last && last != this && last != ColumnOwner()) {
        if (last->Run().FCurrentColumn > 1)
            gen->FmmCurrentX = last->FSaveXAdjust;
        if (last->PrintColumns() > 1)
            gen->FmmCurrentY = std::max(gen->FmmCurrentY, last->FSaveMaxY);
    }

    FOriginalObjectsCount = int32_t(Run().FObjects.size());
    FNeedUnStretchObjects = false;
    const bool scriptsOff = FDisableBandScript;
    // Headers printed again on a new page (scripts off) or a new column.
    const bool reprint = scriptsOff || gen->FDrawRepeatHeader;
    TRestoreValue reprinting(FReprinting, reprint);
    // The group's numbers restart where its header lands (a header printed
    // again on a later page restarts nothing).
    if (FBandType == dqbtGroupHeader && GetResetPageNo() && !reprint) {
        gen->FRestartBand = this;
        gen->FRestartPending = true;
    }
    if (!scriptsOff)
        FOnBeforePrint(this);
    if (master->FTerminated)
        return;
    const bool savedVisible = FVisible;
    // However the print ends (an error of a script or event on the way
    // stops the build), the objects a stretchable sub-report lent the band
    // are freed and the band gets its design place and visibility back.
    struct Restore
    {
        TDQBand *B;
        int32_t Top;
        bool Visible;
        ~Restore()
        {
            if (B->FNeedUnStretchObjects) {
                B->FNeedUnStretchObjects = false;
                B->UnStretchObjects();
            }
            B->FmmTop = Top;
            B->FVisible = Visible;
        }
    } restore{this, FmmTop, savedVisible};
    if (FVisible && page->Preparation() && page->Preparation()->FHaveDrillDown)
        FVisible = DrillDownVisible();
    FDisableBandScript = false;

    if (GetAlignToBottom() && FVisible) {
        const int32_t reserve = ColumnFooterRoom(this, page);
        // Where it moves on to, a kept part written back may take the room
        // again: it moves on until it stands on a page or column that
        // holds nothing yet. It never goes above what printed before it.
        for (int moves = 0; moves < 3 && int64_t(gen->FmmCurrentY) + FmmHeight + reserve > gen->FmmCurrentBottomY &&
                            (moves == 0 || !gen->FEmptyPageFlag);
             ++moves)
            MakeSpace(FmmHeight);
        gen->FmmCurrentY = std::max(gen->FmmCurrentY, gen->FmmCurrentBottomY - FmmHeight - reserve);
    }

    // A group is kept from its header to its footer; a header printed again
    // on a new page does not open a second request.
    if (FBandType == dqbtGroupHeader && GetKeepTogether() && !GetNewPageAfter() && !Run().FKeepPage_FirstTime &&
        !FNeedDecKeepPageCount)
        FNeedDecKeepPageCount = gen->AddKeepPageBand(this);
    Run().FKeepPage_FirstTime = false;

    const int32_t designTop = FmmTop;
    if (FVisible) {
        FCalculatedHeight = FmmHeight;
        if (FBandType == dqbtColumnHeader)
            gen->FmmLastStaticColumnY = gen->FmmCurrentY;
        if (FBandType == dqbtPageFooter)
            FmmTop = gen->FmmCurrentBottomY;
        if (GetStretched()) {
            FNeedUnStretchObjects = true;
            CalcBandHeight();
            StretchObjects();
        }
        DoPrint();
        // A blank row that found no room printed nothing, nor do its children.
        const bool noRoom = gen->FBlankBand && std::exchange(gen->FBlankRefused, nullptr) == this;
        if (auto *child = dynamic_cast<TDQBand *>(Run().FChildBand); child && !noRoom) {
            const bool saved = gen->FDrawRepeatHeader;
            TRestoreValue childOf(child->FChildOf, this);
            gen->ShowBand(child);
            gen->FDrawRepeatHeader = saved;
        }
        if (FNeedUnStretchObjects) {
            FNeedUnStretchObjects = false;
            UnStretchObjects();
        }
        // Data bands and group headers break after themselves through the
        // page generator, which knows whether more records follow.
        if (GetNewPageAfter() && !IsDataBand(this) && FBandType != dqbtGroupHeader)
            gen->NewPage();
    } else {
        if (auto *child = dynamic_cast<TDQBand *>(Run().FChildBand); child && GetPrintChildIfInvisible()) {
            TRestoreValue childOf(child->FChildOf, this);
            gen->ShowBand(child);
        }
        if (IsDataBand(this))
            DoAggregate(this);
    }
    FmmTop = designTop;
    // A header that placed nothing restarts the numbers where it stood.
    if (gen->FRestartBand == this)
        gen->RestartPageNumbers();
    if (FBandType == dqbtGroupFooter)
        for (TDQBand *header : page->Bands(dqbtGroupHeader))
            if (header->Run().FFooterBand == this && header->FNeedDecKeepPageCount) {
                header->FNeedDecKeepPageCount = false;
                gen->DeleteKeepPageBand(header);
            }

    // A header printed again belongs to the group it opened: the group's
    // values and the totals it resets stand until the group ends.
    if (!reprint) {
        InitValues();
        Run().FHeaderWaiting = false;
    }
    if (!scriptsOff)
        FOnAfterPrint(this);
    report->FOnEndBand(this);
    FVisible = savedVisible;
}

void TDQBand::DoPrint()
{
    auto *report = DQ_KIND_CAST(TDQReport, FParentReport);
    TDQReport *master = MasterOf(report);
    TDQReportPage *page = ReportPage();
    TDQPageGenerator *gen = page ? page->Generator() : nullptr;
    FFirstPage = true;
    FNeedChangeHeight = true;
    FInPageBreakFlag = false;

    TDQBand *owner = ColumnOwner();
    if (!gen->FDrawRepeatHeader) {
        TDQBand *last = gen->FLastPrintBand;
        if (last && last != this && last != owner && last->PrintColumns() > 1)
            gen->FmmCurrentY = std::max(gen->FmmCurrentY, last->FSaveMaxY);
        if (!last || last != this)
            FSaveTop = gen->FmmCurrentY;
    }
    if (gen->FLastPrintBand != this) {
        Run().FCurrentColumn = 1;
        FSaveXAdjust = gen->FmmCurrentX;
        FSaveLastY = gen->FmmCurrentY;
    } else if (PrintColumns() > 1) {
        MakeColumns();
    }
    // A band of a row in columns that prints first on a page or column
    // (after a break, or after headers printed again) begins the columns
    // of that row's band here.
    if (owner && !gen->FDrawRepeatHeader && gen->FLastPrintBand != owner && owner->Run().FCurrentColumn == 1) {
        owner->FSaveXAdjust = gen->FmmCurrentX;
        owner->FSaveLastY = owner->FSaveMaxY = gen->FmmCurrentY;
    }
    TDQBand *columnBand = owner ? owner : this;

    const bool fixedTop = FBandType == dqbtPageFooter || FBandType == dqbtOverlay;
    const int32_t designTop = FmmTop;
    if (!fixedTop)
        FmmTop = gen->FmmCurrentY;
    const int32_t height = GetStretched() ? std::max(FmmHeight, FCalculatedHeight) : FmmHeight;
    // A blank row prints only where it fits whole with its child bands (in
    // this band column or a later one of the page column); where it would
    // break the page, the blank rows end: the page it would start, its
    // headers and footers would read no data.
    // A header a blank row repeats in its next band column is left out
    // where it would break the page as well.
    if (gen->FBlankBand == this || (gen->FBlankBand && gen->FDrawRepeatHeader)) {
        const bool blankRow = gen->FBlankBand == this;
        if (CheckSpace(FmmTop, int32_t(std::min<int64_t>(ChainHeight(this, height), INT32_MAX)), blankRow)) {
            gen->FBlankRowsFull = gen->FBlankRowsFull || blankRow;
            gen->FBlankRefused = this;
            FmmTop = designTop;
            return;
        }
        FmmTop = gen->FmmCurrentY;
    }
    // Totals over the band's rows that its own texts show include the row
    // being printed.
    if (IsDataBand(this) && GetCalcPriority())
        DoAggregate(this);

    // A keep rule may also have moved the band to its next column.
    ApplyKeepRules(height);
    if (!fixedTop)
        FmmTop = gen->FmmCurrentY;
    if (!fixedTop && !gen->FDrawRepeatHeader && columnBand->PrintColumns() > 1 && columnBand->GetPrintColumnFirst())
        gen->KeepPartReaches(FmmTop);
    columnBand->FGaveUpColumn = 0;
    if (CheckSpace(FmmTop, height, true)) {
        // A band that may split (or a stretched one met for the first time)
        // starts on this page; others move on first.
        // A band in columns printed downwards that found room in none of
        // them starts its split on a page of its own: its columns on this
        // page are taken.
        // On a page or column that holds nothing yet, moving on first gains
        // nothing and only leaves it empty: the band splits there.
        // A row past the line limit has no part on this page either.
        // So is one that holds only the band's kept headers, where the band
        // would not fit below them on a page of its own either.
        const bool empty = gen->FEmptyPageFlag || FColumnEmpty || gen->KeptHeadersStayWith(this, height);
        const bool splitHere = (GetAllowSplit() || (GetStretched() && !FPrintedFlag) || empty) && !LineLimitReached();
        const bool afterLast = gen->FDisableRepeatHeader && FBandType != dqbtReportSummary;
        bool newPageFirst =
            !empty && (afterLast || (columnBand->PrintColumns() > 1 && !columnBand->GetPrintColumnFirst()));
        // Where none of the band's columns on this page holds a row yet, a
        // band no page holds whole splits here: the next page gives it no
        // more room, and moving on would leave the headers above it alone.
        if (newPageFirst && !afterLast && splitHere && !columnBand->FPrintedFlag) {
            TRestoreValue breaking(gen->FBreakingBand, this);
            const int64_t there = gen->RoomAfterBreak(true);
            const int64_t here = int64_t(gen->FmmCurrentBottomY) - ColumnFooterRoom(this, page) - FmmTop;
            newPageFirst = !(height > there && there <= here);
            // It splits in the column its top was found in (a kept part that
            // landed may hold rows in the columns before it), not at the
            // left of the first one, over their rows.
            if (!newPageFirst && columnBand->FGaveUpColumn > 1) {
                columnBand->Run().FCurrentColumn = columnBand->FGaveUpColumn;
                gen->FmmCurrentX = columnBand->FGaveUpX;
            }
        }
        // A band column that holds nothing yet, where the band splits: its
        // first part starts at that column's top, where the flow now is.
        if (FColumnEmpty && !fixedTop)
            FmmTop = gen->FmmCurrentY;
        // (So one the keep rules just moved to a fresh page or column
        // splits there, unless a kept part written back took its room.)
        PrintPageBreak(!splitHere || newPageFirst);
    } else {
        if (!fixedTop)
            FmmTop = gen->FmmCurrentY;
        if ((FBandType == dqbtGroupHeader || FBandType == dqbtHeader) && !gen->FDrawRepeatHeader)
            gen->KeepHeadersHere();
        MakeOutlineText();
        PrintObjects();
        if (PrintColumns() <= 1 && HasCross())
            PrintCross();
        if (!fixedTop && FNeedChangeHeight)
            gen->FmmCurrentY += height;
    }

    // The lowest Y the band's columns reached (across first: in the row of
    // columns printing now): the next row of columns, and the bands after
    // the band, start below it.
    if (PrintColumns() > 1) {
        if (Run().FCurrentColumn == 1)
            FSaveMaxY = gen->FmmCurrentY;
        else
            FSaveMaxY = std::max(FSaveMaxY, gen->FmmCurrentY);
    } else if (owner && !gen->FDrawRepeatHeader) {
        owner->FSaveMaxY = std::max(owner->FSaveMaxY, gen->FmmCurrentY);
    }
    if (columnBand->PrintColumns() > 1 && !gen->FDrawRepeatHeader)
        columnBand->FColumnY = gen->FmmCurrentY;
    // The row's band goes on in its columns after the bands of its row.
    if (!gen->FDrawRepeatHeader) {
        FPrintedColumnOwner = owner;
        gen->FLastPrintBand = columnBand;
        gen->KeepPageBand(this);
    }
    gen->NotePrinted(this, FmmTop);
    FmmTop = designTop;
    FLastPageNo = master ? master->Build().FPageNo : 0;
    FPrintedFlag = true;
    if (IsDataBand(this)) {
        if (!GetCalcPriority())
            DoAggregate(this);
        ++Run().FNowLine;
        ++Run().FPageLines;
        Run().AddColumnLines(Run().FCurrentColumn, 1);
        gen->KeepPageLine(this);
    }
}

bool TDQBand::CheckSpace(int32_t aTop, int32_t aHeight, bool aTryNextColumn)
{
    TDQReportPage *page = ReportPage();
    TDQPageGenerator *gen = page ? page->Generator() : nullptr;
    if (!gen || FBandType == dqbtPageFooter || FBandType == dqbtOverlay || FBandType == dqbtColumnFooter ||
        gen->FSubPageStream)
        return false;
    // A band of the row of a band in columns moves on in that band's
    // columns.
    TDQBand *owner = ColumnOwner();
    TDQBand *cb = owner ? owner : this;
    FColumnEmpty = false;
    int32_t bottom = gen->FmmCurrentBottomY;
    // The last page has no page footer: its room is free, unless pages
    // still follow (a fixed sub-report's, or a child sub-report's of this
    // band), which make this page one with a footer after all.
    if (gen->FDisableRepeatHeader && !HoldsChildSubReports(this) &&
        !gen->HaveFixedSubReportEndPage(MasterOf(DQ_KIND_CAST(TDQReport, FParentReport))->Build().FPageNo + 1 -
                                        gen->FChildPageBegin))
        if (TDQBand *pf = page->ParentBandByType(dqbtPageFooter); pf && !pf->GetPrintOnLastPage())
            bottom += pf->FmmHeight;
    const int32_t columnFooter = ColumnFooterRoom(this, page);
    int32_t top = aTop;
    for (;;) {
        const bool pageFull = PageLinesFull();
        const bool lineLimit = LineLimitReached();
        if (!lineLimit && int64_t(top) + aHeight + columnFooter <= bottom)
            return false;
        if (!aTryNextColumn || cb->PrintColumns() <= 1 || cb->GetPrintColumnFirst() || pageFull)
            return true;
        // Taller than any column of any page: in a column that holds nothing
        // yet it splits there (no other column or page would hold it).
        if (!lineLimit && top <= cb->FSaveLastY && int64_t(aHeight) + columnFooter > bottom) {
            FColumnEmpty = true;
            return true;
        }
        // Every further column starts where this one did: a band that fits
        // in none of them goes on to the next page, leaving no headers
        // printed again over columns that hold no row.
        const bool noColumnHolds = int64_t(cb->FSaveLastY) + aHeight + columnFooter > bottom &&
                                   int64_t(aHeight) + columnFooter <= bottom;
        if (cb->Run().FCurrentColumn >= cb->PrintColumns() || noColumnHolds) {
            cb->FGaveUpColumn = cb->Run().FCurrentColumn;
            cb->FGaveUpX = gen->FmmCurrentX;
            gen->FmmCurrentX = cb->FSaveXAdjust;
            cb->Run().FCurrentColumn = 1;
            return true;
        }
        // The next column down: the band fits there, or it goes on to the
        // column after it, or to a new page, where it may split.
        const TDQPageGenerator::TRepeatedHeaders before = gen->RepeatedFrom();
        ++cb->Run().FCurrentColumn;
        gen->FmmCurrentX = cb->ColumnX(cb->Run().FCurrentColumn);
        cb->DrawRepeatHeader();
        gen->FmmCurrentY = cb->FSaveLastY;
        if (before.PageNo >= 0)
            gen->KeepPartBeginsInColumn(before.End, gen->FmmCurrentY);
        Run().FNowLine = 0;
        cb->Run().FNowLine = 0;
        ResetRepeatedValues(page);
        top = gen->FmmCurrentY;
    }
}

TDQBand *TDQBand::ColumnOwner() const
{
    if (PrintColumns() > 1)
        return nullptr;
    const TDQBand *b = this;
    // (A bound on the walk: damaged links must not loop.)
    for (int depth = 0; b && depth < 64; ++depth) {
        const TDQBand *data = nullptr;
        switch (b->FBandType) {
        case dqbtHeader:
        case dqbtFooter:
        case dqbtGroupHeader:
            data = b->Run().FDataBand;
            break;
        case dqbtGroupFooter:
            data = b->Run().FHeaderBand ? b->Run().FHeaderBand->Run().FDataBand : nullptr;
            break;
        default:
            break;
        }
        const TDQBand *up = nullptr;
        if (b->FChildOf)
            up = b->FChildOf;
        else if (b->FBandType == dqbtDetailData)
            up = b->Run().FMasterDataBand;
        else if (data && data->FBandType == dqbtDetailData)
            // A detail band's header, footer and groups print in the rows
            // of its master, not of the detail band itself.
            up = data->Run().FMasterDataBand;
        if (!up || up == this)
            return nullptr;
        if (up->PrintColumns() > 1)
            return const_cast<TDQBand *>(up);
        b = up;
    }
    return nullptr;
}

bool TDQBand::PageLinesFull() const
{
    // Columns printed downwards hold LinesPerPage rows each; the page (or
    // page column) no more than that many times the columns, also when the
    // columns begin again below a group.
    return FLinesPerPage > 0 && Run().FPageLines >= int64_t(FLinesPerPage) * PrintColumns();
}

bool TDQBand::LineLimitReached() const
{
    if (FLinesPerPage <= 0)
        return false;
    if (PageLinesFull())
        return true;
    if (GetPrintColumnFirst())
        return Run().FNowLine >= int64_t(FLinesPerPage) * PrintColumns();
    // Downwards each column holds LinesPerPage rows, those of the groups
    // above whose columns it went on in included.
    if (PrintColumns() > 1)
        return Run().ColumnLines(Run().FCurrentColumn) >= FLinesPerPage;
    return Run().FNowLine >= FLinesPerPage;
}

int32_t TDQBand::ColumnX(int32_t aColumn) const
{
    // Damaged widths must not wrap around.
    const int64_t x = int64_t(aColumn - 1) * (int64_t(FmmColumnWidth) + FmmColumnGap) + FSaveXAdjust;
    return int32_t(std::clamp<int64_t>(x, INT32_MIN, INT32_MAX));
}

namespace {

// Height a band takes when it prints next with the child bands that follow
// it (design heights; an invisible band prints none of its own).
int64_t ChainHeight(const TDQBand *aBand, int32_t aOwnHeight)
{
    if (!aBand)
        return 0;
    if (aBand->Visible())
        return int64_t(aOwnHeight) + aBand->CalcChildBandHeight();
    return aBand->GetPrintChildIfInvisible() ? aBand->CalcChildBandHeight() : 0;
}

} // namespace

int32_t TDQBand::CalcChildBandHeight() const
{
    int64_t height = 0;
    QList<const TDQBand *> seen{this};
    for (auto *b = dynamic_cast<const TDQBand *>(Run().FChildBand); b && !seen.contains(b);
         b = dynamic_cast<const TDQBand *>(b->Run().FChildBand)) {
        seen << b;
        if (b->Visible())
            height += b->FmmHeight;
        else if (!b->GetPrintChildIfInvisible())
            break;
    }
    return int32_t(std::min<int64_t>(height, INT32_MAX));
}

bool TDQBand::ApplyKeepRules(int32_t aHeight)
{
    TDQReportPage *page = ReportPage();
    TDQPageGenerator *gen = page ? page->Generator() : nullptr;
    // On a page or column that holds nothing yet, moving on gains nothing.
    if (!gen || gen->FEmptyPageFlag)
        return false;
    int64_t need = -1;
    auto *child = dynamic_cast<TDQBand *>(Run().FChildBand);
    if (GetKeepChild() && child && child->Visible()) {
        need = ChainHeight(this, aHeight);
    } else if (FBandType == dqbtGroupHeader && GetKeepFooter()) {
        // The group's first row must print with every header of the group
        // and the footers that close it.
        need = Run().FDataBand ? ChainHeight(Run().FDataBand, Run().FDataBand->FmmHeight) : 0;
        QList<TDQBand *> seen;
        for (TDQBand *g = this; g && !seen.contains(g); g = g->Run().FNextGroup) {
            seen << g;
            need += ChainHeight(g, g == this ? aHeight : g->FmmHeight);
            if (g->Run().FFooterBand)
                need += ChainHeight(g->Run().FFooterBand, g->Run().FFooterBand->FmmHeight);
        }
    }
    // Right below headers, where no page holds it with its children (or
    // footers) either, moving on gains nothing and leaves the headers alone
    // at the foot of their page: it prints as any band that does not fit.
    if (need >= 0 && gen->FBelowHeaders) {
        TRestoreValue breaking(gen->FBreakingBand, this);
        if (need > gen->RoomAfterBreak(true))
            return false;
    }
    // Right below kept headers that hold no row yet, where no new page
    // holds it with its children (or footers) and those headers, moving on
    // would leave them alone (or part from its children there as well): it
    // prints as any band that does not fit.
    if (need < 0 || gen->KeptHeadersStayWith(this, need) ||
        !CheckSpace(FmmTop, int32_t(std::min<int64_t>(need, INT32_MAX)), true))
        return false;
    // Taller than any column of any page, in a band column that holds
    // nothing yet: no column or page further on holds it with its children
    // either, and moving on would leave the headers printed again over this
    // column alone. It prints as any band that does not fit.
    if (FColumnEmpty)
        return false;
    MakeSpace(need);
    return true;
}

void TDQBand::MakeSpace(int64_t aNeed)
{
    TDQReportPage *page = ReportPage();
    TDQPageGenerator *gen = page ? page->Generator() : nullptr;
    Run().FNowLine = 0;
    const bool header = FBandType == dqbtPageHeader || FBandType == dqbtColumnHeader;
    if (header)
        gen->FInDrawPageHeader = true;
    TRestoreValue breaking(gen->FBreakingBand, this);
    // A band that may split needs no more than the room of its first part,
    // unless it splits only where nothing printed before it (in columns
    // printed downwards, or after the data): below a kept part moved with
    // it, it would move on again. One a keep rule moves needs the room of
    // what it keeps with it.
    const TDQBand *owner = ColumnOwner();
    const TDQBand *columnBand = owner ? owner : this;
    const bool movesFirst = (gen->FDisableRepeatHeader && FBandType != dqbtReportSummary) ||
                            (columnBand->PrintColumns() > 1 && !columnBand->GetPrintColumnFirst());
    const bool splits = (GetAllowSplit() || (GetStretched() && !FPrintedFlag)) && !movesFirst;
    TRestoreValue asked(gen->FBreakingAsked, aNeed >= 0);
    TRestoreValue need(gen->FBreakingNeed,
                       aNeed >= 0 ? aNeed
                       : splits   ? 0
                                  : int64_t(GetStretched() ? std::max(FmmHeight, FCalculatedHeight) : FmmHeight));
    gen->NewColumn(this);
    if (header)
        gen->FInDrawPageHeader = false;
}

void TDQBand::MakeColumns()
{
    // Across first: each further row takes the next column at the same Y;
    // after the last column the next row of columns starts below.
    TDQReportPage *page = ReportPage();
    TDQPageGenerator *gen = page ? page->Generator() : nullptr;
    if (!GetPrintColumnFirst())
        return;
    if (Run().FCurrentColumn < PrintColumns()) {
        ++Run().FCurrentColumn;
        gen->FmmCurrentX = ColumnX(Run().FCurrentColumn);
        DrawRepeatHeader();
        gen->FmmCurrentY = FSaveLastY;
    } else {
        // Below the tallest row of the columns just filled.
        gen->FmmCurrentX = FSaveXAdjust;
        Run().FCurrentColumn = 1;
        gen->FmmCurrentY = std::max(gen->FmmCurrentY, FSaveMaxY);
        FSaveLastY = gen->FmmCurrentY;
    }
}

QList<TDQBand *> TDQBand::RepeatHeaderBands() const
{
    TDQReportPage *page = ReportPage();
    QList<TDQBand *> bands = {page->BandByType(dqbtPageHeader), page->BandByType(dqbtColumnHeader), Run().FHeaderBand};
    for (TDQBand *g = Run().FFirstGroup; g; g = g->Run().FNextGroup)
        bands << g;
    bands.removeAll(nullptr);
    return bands;
}

void TDQBand::DrawRepeatHeader(int32_t aColumn)
{
    TDQReportPage *page = ReportPage();
    TDQPageGenerator *gen = page ? page->Generator() : nullptr;
    auto *report = DQ_KIND_CAST(TDQReport, FParentReport);
    TDQReport *master = MasterOf(report);
    const TDQPageGenerator::TRepeatedHeaders from = gen->RepeatedFrom();
    TScopeExit noted([gen, from] { gen->NoteRepeated(from); });
    for (TDQBand *b : RepeatHeaderBands()) {
        if (!b || !b->GetReprintOnNewColumn() || b->Run().FCurrentColumn >= PrintColumns() || b->Run().FHeaderWaiting ||
            (aColumn > 0 && b->Run().FCurrentColumn >= aColumn))
            continue;
        if (master && b->FLastPageNo < master->Build().FPageNo && b->FBandType != dqbtPageHeader &&
            b->FBandType != dqbtColumnHeader && !b->GetReprintOnNewPage())
            continue;
        const int32_t savedY = gen->FmmCurrentY;
        const bool savedSwitch = gen->FDrawRepeatHeader;
        gen->FmmCurrentY = b->FSaveTop;
        gen->FDrawRepeatHeader = true;
        // A copy printed while a part is kept is noted, should the part
        // move (see TransferFromCachePage).
        const int keptPage = gen->FKeepPage_Count > 0 && gen->FCurrentEndPages && master ? gen->FKeepPage_PageNo : -1;
        const bool keeping = keptPage >= 0 && keptPage == master->Build().FPageNo;
        const int64_t begin = keeping ? gen->FCurrentEndPages->PageStream(keptPage)->Size() : 0;
        const int32_t left = gen->FmmCurrentX + page->PageBuild().FmmOffsetX;
        const int32_t top = gen->FmmCurrentY + page->PageBuild().FmmOffsetY;
        gen->ShowBand(b);
        if (keeping && gen->FKeepPage_PageNo == keptPage && master->Build().FPageNo == keptPage)
            if (const int64_t end = gen->FCurrentEndPages->PageStream(keptPage)->Size(); end > begin)
                gen->FKeepPage_Copies.append(
                    {b, begin, end, left, std::max<int32_t>(1, FmmColumnWidth + FmmColumnGap), top});
        gen->FmmCurrentY = savedY;
        gen->FDrawRepeatHeader = savedSwitch;
        ++b->Run().FCurrentColumn;
    }
}

void TDQBand::PrintObjects(bool aPendingOnly)
{
    auto *report = DQ_KIND_CAST(TDQReport, FParentReport);
    FMaxY = 0;
    if (TDQPageGenerator *gen = ReportPage()->Generator(); gen && gen->FRestartBand == this)
        gen->RestartPageNumbers();
    for (TDQView *v : Run().FObjects) {
        if (report && MasterOf(report)->FTerminated)
            break;
        auto *rv = DQ_KIND_CAST(TDQReportView, v);
        if (v->Typ == 2) {
            // A child sub-report in a band that splits prints once the
            // band's parts are placed, from the page its object reached.
            if (FInPageBreakFlag && rv && rv->FNeedPrint && Run().FSubReports.contains(v) &&
                std::none_of(FSplitSubReports.begin(), FSplitSubReports.end(),
                             [v](const TSubReportStart &s) { return s.View == v; }))
                if (TDQReportPage *page = ReportPage(); page && page->Generator())
                    FSplitSubReports.append({v, MasterOf(report)->Build().FPageNo, page->Generator()->FmmCurrentX,
                                             FmmTop + v->FmmTop});
            continue;
        }
        if (aPendingOnly && !(rv && rv->FNeedPrint))
            continue;
        if (FmmColumnOffset > 0 && Run().FCurrentColumn > 1 && v->FmmLeft + v->FmmWidth <= FmmColumnOffset)
            continue;
        const int32_t top = v->FmmTop, height = v->FmmHeight;
        if (rv && GetStretched()) {
            // Objects tied to a stretched object follow it.
            TDQReportView *shift = rv->FShiftWithView, *stretch = rv->FStretchWithView;
            if (shift && (!FInPageBreakFlag || shift->FNeedPrint)) {
                v->FmmTop = rv->FmmOldTop + shift->FmmTop + shift->FmmHeight - shift->FmmOldTop - shift->FmmOldHeight;
            } else if (stretch) {
                if (!FFirstPage) {
                    v->FmmTop = stretch->FmmTop;
                    v->FmmHeight = stretch->FmmHeight;
                } else {
                    v->FmmTop = rv->FmmOldTop + stretch->FmmTop - stretch->FmmOldTop;
                    v->FmmHeight = stretch->FmmHeight + stretch->FmmOldTop - rv->FmmOldTop;
                }
            }
        }
        PrintObject(report, v, rv);
        v->FmmTop = top;
        v->FmmHeight = height;
    }
    if (GetDrillDown() && !(report && MasterOf(report)->FTerminated))
        PlaceDrillDownBand();
    if (FFirstPage && !FInPageBreakFlag && !(report && MasterOf(report)->FTerminated))
        PrintSubReports();
}

int32_t TDQBand::CalcBandHeight()
{
    if (!GetStretched()) {
        FCalculatedHeight = FmmHeight;
        return FCalculatedHeight;
    }
    auto *report = DQ_KIND_CAST(TDQReport, FParentReport);
    if (report)
        report->Build().FCurrentBand = this;
    // One pass over the objects; a cross pass measures the cells of the
    // column the cross data stands on as well, each reading its column.
    const auto pass = [this, report](bool aCross) {
        int32_t height = FmmHeight;
        for (TDQView *v : Run().FObjects) {
            auto *rv = DQ_KIND_CAST(TDQReportView, v);
            if (!rv)
                continue;
            rv->FmmOldTop = v->FmmTop;
            rv->FmmOldHeight = v->FmmHeight;
            auto *s = dynamic_cast<TDQStretcheableView *>(v);
            if (!s || (v->ParentBand != this && !aCross))
                continue;
            auto *cell = dynamic_cast<TDQBand *>(v->ParentBand);
            const bool crossCell = aCross && cell && cell != this;
            TRestoreValue keepRow(crossCell ? cell->FCrossRowBand : FCrossRowBand);
            if (crossCell) {
                cell->FCrossRowBand = this;
                if (report)
                    report->Build().FCurrentBand = cell;
            }
            const int32_t needed = s->CalcHeight();
            if (report)
                report->Build().FCurrentBand = this;
            if (s->GetStretched()) {
                s->FUseBandHeight = true;
                height = std::max(height, v->FmmTop + needed);
            }
            if (aCross)
                s->DrawMode = dqdmAll;
        }
        for (TDQView *v : Run().FObjects) {
            auto *rv = DQ_KIND_CAST(TDQReportView, v);
            if (!rv)
                continue;
            auto *s = dynamic_cast<TDQStretcheableView *>(v);
            if (auto *with = dynamic_cast<TDQStretcheableView *>(rv->FStretchWithView); with && s)
                s->CalculatedHeight = with->CalculatedHeight;
            auto *shift = dynamic_cast<TDQStretcheableView *>(rv->FShiftWithView);
            if (shift && shift->GetStretched()) {
                rv->FUseBandHeight = false;
                shift->FUseBandHeight = false;
                v->FmmTop = shift->FmmTop + shift->CalculatedHeight + rv->FmmOldTop - shift->FmmOldTop - shift->FmmOldHeight;
                const int32_t own = s && s->GetStretched() ? s->CalculatedHeight : v->FmmHeight;
                height = std::max(height, v->FmmTop + own);
            }
        }
        return height;
    };
    // The design geometry comes back after printing, whatever the passes do.
    for (TDQView *v : Run().FObjects)
        if (auto *rv = DQ_KIND_CAST(TDQReportView, v)) {
            rv->FmmOldTop = v->FmmTop;
            rv->FmmOldHeight = v->FmmHeight;
        }
    int32_t height = FmmHeight;
    TDQReportPage *page = ReportPage();
    TDQPageGenerator *gen = page ? page->Generator() : nullptr;
    if (FBandType == dqbtPageFooter || !HasCross() || !gen || !report) {
        height = pass(false);
    } else {
        // A row grows to its tallest cell over every column of the cross
        // master data; the rows print each column from their design places.
        TDQBand *crossMaster = page->BandByType(dqbtCrossMasterData);
        TDQDataset *ds = crossMaster ? crossMaster->DataSet() : nullptr;
        TDQReport *master = MasterOf(report);
        if (ds) {
            gen->FColumnPos = 1;
            report->FOnBeginColumn(this);
            ds->First();
            while (!ds->Eof() && !(master && (master->FTerminated || master->ErrorFlag))) {
                if (master)
                    master->CheckBuildLimits(TDQReport::dqbsReadRows, crossMaster);
                int32_t width = 0;
                report->InternalOnPrintColumn(gen->FColumnPos, width);
                const int32_t columnHeight = pass(true);
                // Objects that moved with a stretched one go back to their
                // places before the next column measures.
                for (TDQView *v : Run().FObjects)
                    if (auto *rv = DQ_KIND_CAST(TDQReportView, v))
                        v->FmmTop = rv->FmmOldTop;
                height = std::max(height, columnHeight);
                ++gen->FColumnPos;
                ds->Next();
            }
        }
    }
    height = std::max(height, RenderStretchSubReports());
    FCalculatedHeight = height;
    return height;
}

void TDQBand::StretchObjects()
{
    for (TDQView *v : Run().FObjects) {
        auto *s = dynamic_cast<TDQStretcheableView *>(v);
        if (!s || !s->GetStretched() || s->OutputOnly || v->FmmHeight <= 0)
            continue;
        v->FmmHeight = s->FUseBandHeight ? FCalculatedHeight - v->FmmTop : s->CalculatedHeight;
    }
}

void TDQBand::UnStretchObjects()
{
    while (Run().FObjects.size() > std::max<qsizetype>(FOriginalObjectsCount, 0))
        delete Run().FObjects.takeLast();
    for (TDQView *v : Run().FObjects)
        if (auto *rv = DQ_KIND_CAST(TDQReportView, v)) {
            v->FmmTop = rv->FmmOldTop;
            v->FmmHeight = rv->FmmOldHeight;
        }
}

void TDQBand::PrintPageBreak(bool aMoveFirst)
{
    auto *report = DQ_KIND_CAST(TDQReport, FParentReport);
    TDQReport *master = MasterOf(report);
    TDQReportPage *page = ReportPage();
    TDQPageGenerator *gen = page ? page->Generator() : nullptr;
    if (!report || !gen)
        return;
    if (aMoveFirst) {
        const int32_t height = GetStretched() ? std::max(FmmHeight, FCalculatedHeight) : FmmHeight;
        MakeSpace();
        // A kept part written back where the band moved to takes room and
        // lines there as rows printed there do: with none left the band
        // moves on again, whole (the part, now at the top, stays, unless
        // the page it leads to holds it with the band: headers of no row
        // go along). A stretched band that no page holds whole splits
        // below the part instead: it would split on the next page as well,
        // the part left alone.
        bool splitsAnyway = false;
        if (GetStretched()) {
            TRestoreValue breaking(gen->FBreakingBand, this);
            splitsAnyway = height > gen->RoomAfterBreak(true) - gen->KeptHeadersAbove();
        }
        for (int moves = 1; moves < 3 && !splitsAnyway && !gen->FEmptyPageFlag &&
                            CheckSpace(gen->FmmCurrentY, height, true);
             ++moves)
            MakeSpace(height);
        FmmTop = gen->FmmCurrentY;
        if (!CheckSpace(FmmTop, height, false)) {
            MakeOutlineText();
            PrintObjects();
            // On its new page the row prints as one that fitted at once.
            if (PrintColumns() <= 1 && HasCross())
                PrintCross();
            if (FNeedChangeHeight)
                gen->FmmCurrentY += height;
            return;
        }
    }

    MakeOutlineText();
    FInPageBreakFlag = true;
    FSplitSubReports.clear();
    // Texts expanded again read this band's values, not those of the
    // headers a page break printed meanwhile.
    report->Build().FCurrentBand = this;
    // The row's cross-tab cells are no part of the split: they print once,
    // with the part on the first page that has room for them.
    bool crossDone = !(PrintColumns() <= 1 && HasCross());
    int32_t crossBottom = 0;
    for (TDQView *v : Run().FObjects) {
        auto *rv = DQ_KIND_CAST(TDQReportView, v);
        if (!rv)
            continue;
        if (v->ParentBand && v->ParentBand != this) {
            crossBottom = std::max(crossBottom, v->FmmTop + v->FmmHeight);
            v->OriginalTop = v->OriginalTop1 = v->FmmTop;
            v->OriginalHeight = v->OriginalHeight1 = v->FmmHeight;
            v->Pending = false;
            rv->FNeedPrint = false;
            continue;
        }
        auto *s = dynamic_cast<TDQStretcheableView *>(v);
        if (GetStretched()) {
            if (s && !s->GetStretched()) {
                s->DrawMode = dqdmAll;
                s->GetMemoVariables();
            }
        } else {
            FNeedUnStretchObjects = true;
            rv->FmmOldTop = v->FmmTop;
            rv->FmmOldHeight = v->FmmHeight;
            if (s) {
                s->DrawMode = dqdmAll;
                s->GetMemoVariables();
            }
        }
        v->Pending = true;
        rv->FNeedPrint = true;
        v->OriginalTop = v->OriginalTop1 = v->FmmTop;
        v->OriginalHeight = v->OriginalHeight1 = v->FmmHeight;
    }

    // Lines of a text's part that fit, measured where the part is placed
    // (as PrintObject places it): the part drawn holds as many.
    const auto linesThatFit = [&](TDQCustomMemoView *aMemo) {
        return aMemo->LinesThatFit(FmmTop + page->PageBuild().FmmOffsetY + aMemo->FmmTop);
    };
    while (!master->FTerminated) {
        FNeedChangeHeight = true;
        TDQBand *cf = page->ParentBandByType(dqbtColumnFooter);
        const int32_t room = gen->FmmCurrentBottomY - (cf ? cf->FmmHeight : 0) - FmmTop;
        if (!FFirstPage && room <= 0) {
            report->Build().Warnings << QStringLiteral("Band %1 finds no room on a new page; the rest of it is dropped")
                                    .arg(Name());
            break;
        }
        for (TDQView *v : Run().FObjects) {
            auto *rv = DQ_KIND_CAST(TDQReportView, v);
            if (!rv || !rv->FNeedPrint)
                continue;
            auto *s = dynamic_cast<TDQStretcheableView *>(v);
            if (v->FmmTop >= room) {
                rv->FNeedPrint = false;
                v->OriginalTop = v->FmmTop - room;
            } else if (v->FmmTop + v->FmmHeight > room) {
                const int32_t printed = room - v->FmmTop;
                const int32_t height = v->FmmHeight;
                v->FmmHeight = printed;
                auto *memo = dynamic_cast<TDQCustomMemoView *>(v);
                // A text of which not one line fits here goes on whole on the
                // next page (a part of no lines would lose it), unless it
                // stands at the top of a page already.
                if (memo && !(gen->FEmptyPageFlag && v->FmmTop == 0) && memo->Memo1()->Count() > 0 &&
                    linesThatFit(memo) == 0) {
                    v->FmmHeight = height;
                    rv->FNeedPrint = false;
                    v->OriginalTop = 0;
                    continue;
                }
                v->OriginalHeight -= printed;
                v->OriginalTop = 0;
                if (!s)
                    v->Pending = false;
            } else {
                v->Pending = false;
            }
            if (s)
                s->DrawMode = dqdmPart;
            // A text whose first line is taller than a whole page would
            // never get on: it prints cut here and the rest is dropped.
            auto *memo = dynamic_cast<TDQCustomMemoView *>(v);
            if (memo && !FFirstPage && v->Pending && v->FmmTop == 0 && memo->Memo1()->Count() > 0 &&
                linesThatFit(memo) == 0) {
                memo->DrawMode = dqdmAfterCalcHeight;
                v->Pending = false;
                report->Build().Warnings << QStringLiteral("Text of %1 does not fit on a page; it is printed cut").arg(v->Name());
            }
        }
        PrintObjects(true);
        // A text with nothing left is done, whatever its cell still spans:
        // it must not open a page of its own.
        for (TDQView *v : Run().FObjects)
            if (auto *memo = dynamic_cast<TDQCustomMemoView *>(v);
                memo && v->Pending && memo->FNeedPrint && memo->RemainHeight() == 0)
                v->Pending = false;
        bool pending = false;
        for (TDQView *v : Run().FObjects)
            pending = pending || v->Pending;
        // (On the band's last page they print whatever room is left.)
        if (!crossDone && (crossBottom <= room || !pending)) {
            PrintCross();
            crossDone = true;
        }
        if (!pending)
            break;

        // Where none of it found room, it needs more than the room it had
        // here (at least its design height) where it goes: a kept part that
        // moves with it must leave it that much.
        const bool noneHere = FFirstPage && FMaxY <= 0;
        FFirstPage = false;
        if (FNeedChangeHeight)
            gen->FmmCurrentY += FMaxY;
        MakeSpace(noneHere ? std::max<int64_t>(int64_t(room) + 1, FmmHeight) : -1);
        FmmTop = gen->FmmCurrentY;

        // What the stretched objects still hold decides the heights of the
        // next page; objects below them move down by their growth. A text
        // this page did not reach has not grown: it goes on at its place
        // (its measure may exceed its cell by a padding, which would move
        // it, and the rows after it, off the row).
        int32_t remain = 0, growth = 0;
        for (TDQView *v : Run().FObjects) {
            auto *s = dynamic_cast<TDQStretcheableView *>(v);
            if (!s || !v->Pending)
                continue;
            const int32_t r = std::max(s->RemainHeight(), v->OriginalHeight);
            remain = std::max(remain, r);
            if (s->FNeedPrint)
                growth = std::max(growth, r - v->OriginalHeight);
            if (s->GetStretched() && s->FShiftWithView)
                s->FShiftWithView->FUseBandHeight = true;
        }
        for (TDQView *v : Run().FObjects) {
            auto *rv = DQ_KIND_CAST(TDQReportView, v);
            if (!rv)
                continue;
            auto *s = dynamic_cast<TDQStretcheableView *>(v);
            if (v->Pending && rv->FNeedPrint) {
                if (s) {
                    v->FmmTop = 0;
                    v->FmmHeight = s->FUseBandHeight ? remain : std::max(s->ActualHeight, v->OriginalHeight);
                } else {
                    v->FmmTop = v->OriginalTop;
                    v->FmmHeight = v->OriginalHeight;
                }
            } else if (v->Pending) {
                v->FmmTop = v->OriginalTop + growth;
                rv->FNeedPrint = true;
            } else {
                rv->FNeedPrint = false;
                if (rv->GetReprintOnOverFlow()) {
                    v->Pending = true;
                    rv->FNeedPrint = true;
                    // Printed whole again: its text comes back.
                    if (s) {
                        v->FmmTop = v->OriginalTop1;
                        v->FmmHeight = v->OriginalHeight1;
                        s->CalcHeight();
                    }
                }
            }
        }
        for (TDQView *v : Run().FObjects) {
            auto *rv = DQ_KIND_CAST(TDQReportView, v);
            if (rv && rv->FShiftWithView && rv->FShiftWithView->FNeedPrint) {
                TDQReportView *shift = rv->FShiftWithView;
                v->FmmTop = rv->FmmOldTop + shift->FmmTop + shift->FmmHeight - shift->FmmOldTop - shift->FmmOldHeight;
            }
        }
    }

    for (TDQView *v : Run().FObjects) {
        v->FmmTop = v->OriginalTop1;
        v->FmmHeight = v->OriginalHeight1;
        v->Pending = false;
        if (auto *rv = DQ_KIND_CAST(TDQReportView, v))
            rv->FNeedPrint = false;
        if (auto *s = dynamic_cast<TDQStretcheableView *>(v))
            s->DrawMode = dqdmAll;
        if (auto *memo = dynamic_cast<TDQCustomMemoView *>(v))
            memo->FSaveHtmlTagList.reset();
    }
    FInPageBreakFlag = false;
    if (FNeedChangeHeight)
        gen->FmmCurrentY += FMaxY;
    PrintSplitSubReports();
}

bool TDQBand::DrillDownVisible() const
{
    // The groups around the band, outermost first: a closed drill-down
    // group hides all it holds. A header is held by the groups outside it
    // only; a footer by its own group too, unless that group shows its
    // footer while closed; a data row by all its groups.
    const TDQBand *data = nullptr, *last = nullptr;
    switch (FBandType) {
    case dqbtGroupHeader:
        data = Run().FDataBand;
        last = this;
        break;
    case dqbtGroupFooter:
        if (const TDQBand *header = Run().FHeaderBand) {
            data = header->Run().FDataBand;
            last = header->Run().FNextGroup;
        }
        break;
    case dqbtMasterData:
    case dqbtDetailData:
        data = this;
        break;
    default:
        return true;
    }
    if (!data)
        return true;
    for (const TDQBand *g = data->Run().FFirstGroup; g && g != last; g = g->Run().FNextGroup) {
        if (FBandType == dqbtGroupFooter && g == Run().FHeaderBand && g->GetShowFooterIfDrillDown())
            return true;
        if (g->GetDrillDown() && !g->Run().FDrillDownOpen)
            return false;
    }
    return true;
}

QString TDQBand::DrillDownRowTag() const
{
    QString tag = QString::number(Run().FPositions[1]);
    const TDQBand *data = FBandType == dqbtGroupHeader || FBandType == dqbtGroupFooter ? Run().FDataBand : this;
    int depth = 0;
    for (const TDQBand *m = data ? data->Run().FMasterDataBand : nullptr; m && depth < 64;
         m = m->Run().FMasterDataBand, ++depth)
        tag = QString::number(m->Run().FPositions[1]) + u'-' + tag;
    return tag;
}

void TDQBand::PlaceDrillDownBand()
{
    auto *report = DQ_KIND_CAST(TDQReport, FParentReport);
    TDQReport *master = MasterOf(report);
    TDQReportPage *page = ReportPage();
    TDQPageGenerator *gen = page ? page->Generator() : nullptr;
    if (!master || !gen)
        return;
    // The key stays the same from one build to the next: the group's
    // running number under its master rows.
    FDrillDownTag = DrillDownRowTag();
    const QStringList *keys = master->DrillDownList();
    const bool listed = keys && keys->contains(Name() + u'.' + FDrillDownTag);
    Run().FDrillDownOpen = listed != GetExpandDrillDown();
    if (!gen->FCurrentEndPages)
        return;
    // Where the band stands on the page, as its objects are placed.
    const int32_t left = FmmLeft, top = FmmTop, height = FmmHeight;
    FmmLeft = gen->FmmCurrentX + page->PageBuild().FmmOffsetX + left;
    FmmTop = top + page->PageBuild().FmmOffsetY;
    if (GetStretched() && !FInPageBreakFlag)
        FmmHeight = std::max(FmmHeight, FCalculatedHeight);
    TScopeExit back([this, left, top, height] { FmmLeft = left, FmmTop = top, FmmHeight = height; });
    TDQHeldPageStream target(gen->FCurrentEndPages, master->Build().FPageNo);
    PlaceOnEndPage(target.Stream());
}

void TDQBand::PrintObject(TDQReport *aReport, TDQView *aView, TDQReportView *aReportView)
{
    TDQReport *report = aReport;
    TDQReportPage *page = ReportPage();
    TDQPageGenerator *gen = page ? page->Generator() : nullptr;
    if (!report || aView->ParentBand != this)
        return;
    TDQReport *master = MasterOf(report);
    report->Build().FCurrentPage = page;
    report->Build().FCurrentBand = this;
    try {
        gen->FEmptyPageFlag = false;
        if (FBandType == dqbtHeader || FBandType == dqbtGroupHeader)
            gen->FBelowHeaders = true;
        else if (FBandType != dqbtPageHeader && FBandType != dqbtColumnHeader && FBandType != dqbtOverlay)
            gen->FBelowHeaders = false;
        TDQReportView *rv = aReportView;
        if (aView->FVisible) {
            int32_t bottom = aView->FmmTop + aView->FmmHeight;
            if (rv && !GetStretched() && FInPageBreakFlag)
                bottom += FmmHeight - rv->FmmOldTop - rv->FmmOldHeight;
            FMaxY = std::max(FMaxY, bottom);
        }
        const bool wanted = !master->FDoublePass || master->Build().FFinalPass || FInPageBreakFlag || report->Build().HaveHookObject ||
                            gen->FAlwayPlaceOnEndPage;
        auto *outline = aView->Typ == dqtcOutline ? dynamic_cast<TDQOutlineView *>(aView) : nullptr;
        if (outline && wanted && gen->FCurrentEndPages) {
            // An entry a stretchable sub-report made: it joins the outline
            // at its place below the band's top.
            gen->AddOutline(outline->FCaption, FmmTop + aView->FmmTop, outline->FLevel);
        } else if (wanted && rv && gen->FCurrentEndPages) {
            const int32_t left = aView->FmmLeft, top = aView->FmmTop;
            const auto &pageBuild = page->PageBuild();
            aView->FmmLeft = gen->FmmCurrentX + pageBuild.FmmOffsetX + left;
            aView->FmmTop = FmmTop + pageBuild.FmmOffsetY + top;
            const bool laterColumn = Run().FCurrentColumn > 1 || gen->FCurPageColumn > 0;
            try {
                if (!(rv->GetShowAtNewColumn() == false && laterColumn)) {
                    // Its OnBeforePrint may start a new page: the object
                    // still goes where its band was laid out.
                    TDQHeldPageStream target(gen->FCurrentEndPages, master->Build().FPageNo);
                    rv->PlaceOnEndPage(target.Stream());
                }
                if (report->FOnAfterPrint)
                    report->InternalOnAfterPrint(aView);
            } catch (...) {
                aView->FmmLeft = left;
                aView->FmmTop = top;
                throw;
            }
            aView->FmmLeft = left;
            aView->FmmTop = top;
        } else if (rv) {
            report->Build().FCurrentView = aView;
            auto *memo = DQ_KIND_CAST(TDQCustomMemoView, rv);
            if (!rv->OutputOnly && !(memo && memo->DrawMode != dqdmAll))
                rv->FOnBeforePrint(aView);
            // A total not placed in this pass still keeps its place among
            // the values recorded for the next (the header steps record them).
            if (auto *calc = DQ_KIND_CAST(TDQCalcMemoView, rv); calc && !calc->OutputOnly && !FReprinting) {
                if (calc->CalcOptions()->ResetAfterPrint())
                    calc->Reset();
                calc->AfterPrint(false);
            }
        }
    } catch (const Exception &e) {
        // One object that cannot be placed must not stop the band.
        report->DoError(e.Message());
    }
}

// ---------------------------------------------------------------------------
// Page side

namespace {

// What the page's earlier runs of this build handed on; a page without a
// report (which never prints) gets a carry of its own.
TDQPageCarry &CarryOf(TDQReportPage &aPage)
{
    thread_local TDQPageCarry none;
    TDQReport *report = aPage.ParentReport();
    return report ? report->Build().PageCarry(&aPage) : none;
}

} // namespace

TDQPageGenerator::TDQPageGenerator(TDQReportPage &aPage, IDQPageOutput *aOutput)
    : FCurrentPos(CarryOf(aPage).FCurrentPos), FNowOutlineLevel(CarryOf(aPage).FNowOutlineLevel),
      FCurrentEndPages(aOutput),
      FPage(aPage), FParentReport(aPage.ParentReport()), FSavedGenerator(aPage.FGenerator)
{
    TDQReport *master = MasterOf(FParentReport);
    if (!FCurrentEndPages && master && master->EndPages()) {
        FOwnOutput = std::make_unique<EndPagesOutput>(master->EndPages());
        FCurrentEndPages = FOwnOutput.get();
    }
    FPage.FGenerator = this;
}

TDQPageGenerator::~TDQPageGenerator() { FPage.FGenerator = FSavedGenerator; }

TDQBuildState &TDQPageGenerator::State() const { return MasterOf(FParentReport)->Build(); }

TDQPageGenerator *TDQPageGenerator::FlowGenerator() const
{
    TDQReportPage *flow = FPage.FlowPage();
    return flow ? flow->Generator() : nullptr;
}

void TDQPageGenerator::ShowBandByType(TDQBandType aBandType) { ShowBand(FPage.BandByType(aBandType)); }

bool TDQPageGenerator::Stopped() const
{
    TDQReport *master = MasterOf(FParentReport);
    return !master || master->FTerminated || master->ErrorFlag;
}

int32_t TDQReportPage::ColumnFooterHeight() const
{
    TDQBand *cf = ParentBandByType(dqbtColumnFooter);
    return cf ? cf->FmmHeight : 0;
}

void TDQPageGenerator::ShowBand(TDQBand *aBand)
{
    if (TDQReport *master = MasterOf(FParentReport); aBand && master)
        master->CheckBuildLimits(TDQReport::dqbsPrintBand, aBand);
    TakeHeldBreak(aBand);
    TakeHeldRepeat(aBand);
    // Headers of groups opening above the rows of the page a break began
    // are none of its own content, as the headers printed again are not.
    const bool heading = FHeldRepeatBand != nullptr;
    const bool empty = FEmptyPageFlag;
    if (aBand && (!FParentReport || FParentReport->InternalOnBeforePrintBand(aBand)))
        aBand->Print();
    if (heading)
        FEmptyPageFlag = empty;
}

bool TDQPageGenerator::ShowBandByName(const QString &aName)
{
    for (int t = 0; t < TDQPagePreparation::BandListCount; ++t)
        for (TDQBand *b : FPage.Bands(TDQBandType(t)))
            if (DQCmp(b->Name(), aName)) {
                b->Print();
                return true;
            }
    return false;
}

void TDQPageGenerator::ResetPosition(TDQBand *aBand, int32_t aValue)
{
    if (!aBand)
        return;
    aBand->Run().FPositions[0] = aValue;
    aBand->Run().FNowLine = 0;
}

void TDQPageGenerator::ResetPrintedFlag()
{
    for (TDQBandType t : {dqbtMasterData, dqbtDetailData})
        for (TDQBand *b : FPage.Bands(t))
            b->FPrintedFlag = false;
}

void TDQPageGenerator::ShowStack(TPendingStack &aStack)
{
    // A break taken on the way repeats none of the bands about to print.
    const QList<TDQBand *> showing(aStack.begin(), aStack.end());
    TRestoreValue keep(FShowingStack, &showing);
    DQShowStack(aStack, [this](TDQBand *b) { ShowBand(b); });
}

void TDQPageGenerator::PrintPage()
{
    TDQReport *report = FParentReport;
    TDQReport *master = MasterOf(report);
    if (!master || FPrinting || !FCurrentEndPages)
        return;
    FPrinting = true;
    TScopeExit done([this] {
        FPrinting = false;
        FreeChildReports();
    });
    for (TDQBand *b : FPage.Bands(dqbtMasterData))
        try {
            if (b->DataSet())
                b->DataSet()->First();
        } catch (const Exception &) {
        }
    FEmptyPageFlag = true;
    FBelowHeaders = true;
    FBaseOutlineLevel = 0;
    FRestartBand = nullptr;
    FRestartPending = FRestartCarried = FRestartForHeader = false;
    FRestartPageNo = -1;
    FRepeated = {};
    InitKeepPageInfo();
    FDisableRepeatHeader = false;
    PrintChildTypeSubReports();
    FChildPageBegin = master->Build().FPageNo;
    FFixedPlacedPageNo = FChildPageBegin - 1;
    FCurPageColumn = 0;
    FPage.FOnActivate(&FPage);
    FSavePageNo = master->Build().FPageNo;
    FDrawRepeatHeader = false;

    // A child sub-report's page goes on where its object put it, on the
    // page the flow is on.
    const bool child = FPage.IsChildSubReportPage();
    const bool ordinary = !FPage.IsSubReportPage();
    TDQBuildState &state = master->Build();
    // A page printing to the previous one goes on below where that one
    // stopped, on the same prepared page; one that stopped right at the
    // bottom leaves no room, and the page starts a prepared page of its own.
    bool append = ordinary && state.FAppendFlag && FCurrentEndPages->PageCount() > 0;
    if (append && state.FmmPrevY >= state.FmmPrevBottomY) {
        append = false;
        state.FPageNo = FCurrentEndPages->PageCount();
    }
    if (ordinary)
        state.FAppendFlag = append;
    FPageEnded = false;
    if (append) {
        // The prepared page holds the page before's content already.
        FEmptyPageFlag = false;
        FmmCurrentX = 0;
        FmmCurrentBottomY = state.FmmPrevBottomY;
        FmmCurrentY = state.FmmPrevY;
        MakePageOutline();
    } else {
        if (!child) {
            FmmCurrentX = 0;
            FmmCurrentY = 0;
        }
        FmmCurrentBottomY = FPage.GetCurrentBottomY();
        // On the flow's page, where the flow's bands may stop (the room a
        // running title keeps for the page header).
        if (TDQPageGenerator *flow = FlowGenerator(); child && flow)
            FmmCurrentBottomY = std::min(FmmCurrentBottomY, flow->FmmCurrentBottomY);
        if (!child && state.FPageNo >= FCurrentEndPages->PageCount())
            FCurrentEndPages->AddPage(&FPage);
        if (ordinary)
            state.FWasPF = false;
        MakePageOutline();
        ShowBandByType(dqbtOverlay);
        ShowBandByType(dqbtNone);
        // The overlay and the free objects stand on every page: as on the
        // pages a break begins, they are no content of the page's own.
        // A child sub-report goes on on the flow's page, which holds
        // what the flow printed there: a row that does not fit moves on
        // rather than split as on an empty page.
        const TDQPageGenerator *flow = child ? FlowGenerator() : nullptr;
        FEmptyPageFlag = !flow || flow->FEmptyPageFlag;
    }
    // Bands before the data levels (the title) stand at the page's own
    // level, not where the page's last run left off.
    FNowOutlineLevel = FBaseOutlineLevel;

    // A manual build prints what its handler asks for (SHOWBAND, NEWPAGE)
    // instead of the page's bands in their order.
    const bool manual = bool(FParentReport->FOnManualBuild);
    if (manual) {
        FParentReport->FOnManualBuild(&FPage);
    } else {
        TDQBand *ph = FPage.BandByType(dqbtPageHeader);
        TDQBand *title = FPage.BandByType(dqbtReportTitle);
        const bool firstHeader = ph && ph->GetPrintOnFirstPage();
        const int32_t titlePage = state.FPageNo;
        if (ordinary && !append && firstHeader && title && title->Visible() &&
            (HoldsChildSubReports(title) || title->GetAllowSplit() || title->GetStretched())) {
            FTitleReserve = ph->FmmHeight;
            FTitlePageNo = titlePage;
            FTitlePos = FCurrentEndPages->PageStream(titlePage)->Size();
            FmmCurrentBottomY -= FTitleReserve;
        }
        ShowBand(title);
        // The title stayed on its page: the page header below it.
        FmmCurrentBottomY += std::exchange(FTitleReserve, 0);
        // A title that ran over pages left its page header on each of them.
        // Nor are the page and column headers, here as on every page a
        // break begins: a keep under them has nothing to leave behind.
        const bool empty = FEmptyPageFlag;
        if (firstHeader && state.FPageNo == titlePage)
            ShowBand(ph);
        FmmLastStaticColumnY = FmmCurrentY;
        ShowBandByType(dqbtColumnHeader);
        FEmptyPageFlag = empty;
        TPendingStack stack;
        DoPrintPage(nullptr, dqbtMasterData, stack, 1);
    }

    FDisableRepeatHeader = true;
    // The column footer and the summary start at the left of the last
    // band's columns and below the lowest of them.
    if (TDQBand *last = FLastPrintBand; last && last->PrintColumns() > 1) {
        if (last->Run().FCurrentColumn > 1)
            FmmCurrentX = last->FSaveXAdjust;
        FmmCurrentY = std::max(FmmCurrentY, last->FSaveMaxY);
    }
    FLastPrintBand = nullptr;
    if (!manual) {
        TDQBand *cf = FPage.BandByType(dqbtColumnFooter);
        if (cf && cf->GetPrintBeforeSummaryBand()) {
            {
                // A summary that moves on closes the column it leaves with
                // that column's footer.
                TRestoreValue due(FColumnFooterDue, true);
                ShowBandByType(dqbtReportSummary);
            }
            DrawColumnFooter(true);
        } else {
            DrawColumnFooter(true);
            ShowBandByType(dqbtReportSummary);
        }
    }
    // A fixed sub-report longer than the page's own content goes on on
    // pages of its own, with the page's headers and footers.
    while (!Stopped() && HaveFixedSubReportEndPage(master->Build().FPageNo + 1 - FChildPageBegin))
        NewPage();
    FDisableRepeatHeader = false;
    if (ordinary) {
        state.FmmPrevY = FmmCurrentY;
        state.FmmPrevBottomY = FmmCurrentBottomY;
    }
    int32_t pageNo = master->Build().FPageNo;
    FCurPageColumn = 0;
    // The last rows' cross columns may have run on to further pages: the
    // page ends after them.
    const QList<int32_t> crossPages = FCrossPagesOpen;
    const bool crossRun = !FCrossPagesOpen.isEmpty();
    const int32_t flowPage = pageNo;
    if (!manual)
        DrawPageFooters(true);
    if (crossRun)
        pageNo = master->Build().FPageNo;
    TransferFixedTypeSubReportViews(master->Build().FPageNo);
    AutoCenterObjects(master->Build().FPageNo);
    AutoCenterCrossRun(flowPage, crossPages);
    // The flow a child sub-report prints in has not ended its page; a
    // page whose footer has ended it does not end a second time.
    if (!child && !FPageEnded)
        EndPageEvents();
    if (!FPage.IsSubReportPage())
        master->Build().FPageNo = pageNo + 1;
    FLastPrintBand = nullptr;
    FreeKeepPageInfo();
}

void TDQPageGenerator::DoPrintPage(TDQBand *aMaster, TDQBandType aBandType, TPendingStack &aStack, int aLevel)
{
    FNowOutlineLevel = FBaseOutlineLevel + aLevel - 1;
    const QList<TDQBand *> bands = FPage.Bands(aBandType);
    TDQBand *firstOfLevel = nullptr;
    for (TDQBand *band : bands)
        if (band->Run().FLevel == aLevel) {
            firstOfLevel = band;
            break;
        }
    for (TDQBand *band : bands) {
        if (Stopped())
            break;
        if (band->Run().FLevel != aLevel)
            continue;
        if (aMaster && band->Run().FMasterDataBand != aMaster)
            continue;
        TDQDataset *ds = band->DataSet();
        if (!ds)
            continue;
        TDQBandRangeScope range(band);
        ds->First();
        SkipFiltered(band, ds);
        band->Run().ClearLines();
        ResetPosition(band, 1);
        band->Run().FPositions[1] = 1;
        for (TDQBand *g = band->Run().FFirstGroup; g; g = g->Run().FNextGroup) {
            ResetPosition(g, 0);
            g->Run().FPositions[1] = 0;
        }
        if (ds->Eof() && !band->GetPrintIfEmpty())
            continue;
        band->FNeedDecKeepPageCount = false;
        if ((aLevel > 1 || band != firstOfLevel) && band->GetKeepTogether() && !band->GetNewPageAfter())
            band->FNeedDecKeepPageCount = AddKeepPageBand(band);
        PrintRecords(band, aStack, aLevel);
        if (band->FNeedDecKeepPageCount)
            DeleteKeepPageBand(band);
    }
}

void TDQPageGenerator::OpenGroups(TDQBand *aFrom, TPendingStack &aStack)
{
    MarkRestart(aFrom);
    DQOpenGroups(aFrom, MasterOf(FParentReport)->Build().FPageNo, aStack);
    // A group is open from its first record on, also while its header waits
    // for a row that prints (a master row without details may print
    // nothing): the next record of the same group is no new group.
    for (TDQBand *g = aFrom; g; g = g->Run().FNextGroup)
        g->Run().FLastGroupValue =
            g->FGroupCondition.isEmpty() ? Variant::Null() : FParentReport->Parser()->CalcOPZ(g->FGroupCondition);
}

void TDQPageGenerator::TakeHeldBreak(TDQBand *aPrinting)
{
    // Only the records' own bands take it: headers and footers of pages and
    // columns, footers of what printed before and the summary do not.
    // Nor do blank rows: they fill the page the break leaves.
    static constexpr TDQBandType takers[] = {dqbtMasterData, dqbtDetailData, dqbtGroupHeader, dqbtHeader};
    if (!FHeldBreak || !aPrinting || FBlankBand || FRepeatingHeaders ||
        std::find(std::begin(takers), std::end(takers), aPrinting->FBandType) == std::end(takers))
        return;
    TDQBand *band = std::exchange(FHeldBreak, nullptr);
    TPendingStack &stack = *std::exchange(FHeldBreakStack, nullptr);
    band->Run().FNowLine = 0;
    NewPage();
    // The bands waiting in the stack print next; headers of groups opened
    // there come first, as after a break that does not wait, then the
    // headers printed again.
    FHeldRepeatBand = band;
    FHeldRepeatSkip = QList<TDQBand *>(stack.begin(), stack.end());
    if (FShowingStack)
        FHeldRepeatSkip += *FShowingStack;
    TakeHeldRepeat(aPrinting);
}

void TDQPageGenerator::TakeHeldRepeat(TDQBand *aPrinting)
{
    // The records' bands take them (a group header's child band does not).
    static constexpr TDQBandType takers[] = {dqbtMasterData, dqbtDetailData, dqbtHeader};
    if (!FHeldRepeatBand || !aPrinting || FRepeatingHeaders ||
        std::find(std::begin(takers), std::end(takers), aPrinting->FBandType) == std::end(takers))
        return;
    TDQBand *band = std::exchange(FHeldRepeatBand, nullptr);
    const QList<TDQBand *> skip = std::exchange(FHeldRepeatSkip, {});
    // What is printed again is none of the page's own content.
    const bool empty = FEmptyPageFlag;
    RepeatHeaders(skip, band);
    FEmptyPageFlag = empty;
}

void TDQPageGenerator::DataHeaderAgain(TDQBand *aBand, TPendingStack &aStack)
{
    // The bands waiting print first; a header among them prints once.
    const QList<TDQBand *> pending(aStack.begin(), aStack.end());
    // What a break prints above the rows of its page is none of the page's
    // own content, as after a column break: until a row prints there, a
    // second break (the row's NewPageAfter after the next row's
    // NewPageCondition) or a row that does not fit would leave these
    // headers alone on it.
    const bool empty = FEmptyPageFlag;
    ShowStack(aStack);
    RepeatHeaders(pending, aBand);
    FEmptyPageFlag = empty;
}

QList<TDQBand *> TDQPageGenerator::HeadersToRepeat(const QList<TDQBand *> &aSkip, TDQBand *aData,
                                                   const QSet<TDQBand *> *aPart) const
{
    QList<TDQBand *> headers;
    // A header the kept part holds moves with it: printing it again above
    // the part would show it twice.
    const bool moving = aPart != nullptr;
    auto inPart = [&](TDQBand *b) { return moving && aPart->contains(b); };
    for (TDQBand *g : FPage.Bands(dqbtGroupHeader)) {
        if (aSkip.contains(g) || inPart(g))
            continue;
        // A kept group's header moves with its part: printing it again
        // here would show it twice.
        if ((g->FNeedDecKeepPageCount || g->FHeaderKept) && moving)
            continue;
        // A group that has not printed its header yet (it waits to print
        // after the band that broke) has nothing to repeat.
        if (g->Run().FHeaderWaiting)
            continue;
        if (g->GetReprintOnNewPage() && !FDisableRepeatHeader)
            headers << g;
    }
    QList<TDQBand *> chain, seen;
    for (TDQBand *b = aData; b && !seen.contains(b); b = b->Run().FMasterDataBand) {
        seen << b;
        // (A header still waiting to print for the first time prints there
        // itself.)
        if (TDQBand *h = b->Run().FHeaderBand;
            h && h->GetReprintOnNewPage() && !h->Run().FHeaderWaiting && !aSkip.contains(h) && !inPart(h))
            chain.prepend(h);
    }
    return headers + chain;
}

void TDQPageGenerator::RepeatHeaders(const QList<TDQBand *> &aSkip, TDQBand *aData)
{
    // Headers printed again are no row of the records: a break a record
    // holds waits on for one (a column break's headers would take it and
    // print themselves twice on the page it makes).
    TRestoreValue repeating(FRepeatingHeaders, true);
    for (TDQBand *h : HeadersToRepeat(aSkip, aData, KeptPartMoving() ? &FKeepPage_MovingBands : nullptr)) {
        h->FDisableBandScript = true;
        h->Run().FCurrentColumn = 1;
        ShowBand(h);
    }
}

void TDQPageGenerator::PrintRecords(TDQBand *aBand, TPendingStack &aStack, int aLevel)
{
    FRecordBands.append(aBand);
    TScopeExit done([this, aBand] {
        FRecordBands.removeLast();
        // A break still held points into this call's stack.
        if (FHeldBreak == aBand)
            FHeldBreak = nullptr, FHeldBreakStack = nullptr;
        if (FHeldRepeatBand == aBand)
            FHeldRepeatBand = nullptr, FHeldRepeatSkip.clear();
    });
    TDQReport *master = MasterOf(FParentReport);
    TDQDataset *ds = aBand->DataSet();
    bool groupChanged = false;
    bool nothingPrinted = true;
    OpenGroups(aBand->Run().FFirstGroup, aStack);
    if (aBand->Run().FHeaderBand) {
        aBand->Run().FHeaderBand->Run().FCurrentColumn = 1;
        aBand->Run().FHeaderBand->Run().FHeaderWaiting = true;
        aStack.push_back(aBand->Run().FHeaderBand);
    }
    if (aBand->Run().FFooterBand)
        aBand->Run().FFooterBand->InitValues();
    bool hasDetail = false;
    for (TDQBand *d : FPage.Bands(dqbtDetailData))
        if (d->Run().FMasterDataBand == aBand && d->Run().FLevel == aLevel + 1)
            hasDetail = true;
    int32_t repeatCount = 1, repeatIndex = 1;
    bool newRecord = true;
    bool footerKept = false;
    bool rowBefore = true;
    // A row printed since the last group break.
    bool rowInGroup = false;
    SkipFiltered(aBand, ds);

    while ((!ds->Eof() && !Stopped()) || repeatIndex < repeatCount) {
        if (newRecord) {
            newRecord = false;
            aBand->FOnBeforePrintRecord(aBand, repeatCount);
        }
        // The last record moves on with the footer: keeping restarts at
        // every record, and ends when the footer has printed. Every such
        // request is released before any is made again, so the kept part
        // begins at this record also when a group and the band both keep.
        // A record that printed no row gave the part nothing to leave
        // behind: what its group breaks printed (headers, an empty inner
        // group) stays in the part and goes on with the next row.
        for (TDQBand *g = aBand->Run().FFirstGroup; g; g = g->Run().FNextGroup)
            if (g->GetKeepFooter() && g->FFooterKept && rowBefore)
                DeleteKeepPageBand(g);
        if (aBand->GetKeepFooter() && aBand->Run().FFooterBand && footerKept && rowBefore)
            DeleteKeepPageBand(aBand);
        for (TDQBand *g = aBand->Run().FFirstGroup; g; g = g->Run().FNextGroup)
            if (g->GetKeepFooter() && (rowBefore || !g->FFooterKept)) {
                g->FFooterKept = AddKeepPageBand(g);
                g->FHeaderKept = g->FFooterKept && std::find(aStack.begin(), aStack.end(), g) != aStack.end();
            }
        if (aBand->GetKeepFooter() && aBand->Run().FFooterBand && (rowBefore || !footerKept))
            footerKept = AddKeepPageBand(aBand);
        nothingPrinted = false;
        bool recordCounted = true;
        if (aLevel < FPage.MaxLevel(false) && hasDetail) {
            aStack.push_back(aBand);
            if (aBand->GetPrintIfSubsetEmpty())
                ShowStack(aStack);
            // The master record and its details move on together.
            const bool keepDetail = aBand->GetKeepTogether() && !aBand->GetNewPageAfter() &&
                                    !aBand->FNeedDecKeepPageCount && AddKeepPageBand(aBand);
            DoPrintPage(aBand, dqbtDetailData, aStack, aLevel + 1);
            DoDetailHeaderAggrs(aBand);
            if (keepDetail)
                DeleteKeepPageBand(aBand);
            FNowOutlineLevel = FBaseOutlineLevel + aLevel - 1;
            if (!aStack.empty()) {
                // No detail record printed the master record.
                if (aBand->GetPrintIfSubsetEmpty()) {
                    ShowStack(aStack);
                } else {
                    aStack.pop_back();
                    recordCounted = false;
                }
            }
        } else {
            aStack.push_back(aBand);
            ShowStack(aStack);
        }

        rowBefore = recordCounted;
        rowInGroup = rowInGroup || recordCounted;
        if (repeatIndex < repeatCount) {
            ++repeatIndex;
        } else {
            ds->Next();
            master->CheckBuildLimits(TDQReport::dqbsReadRows, aBand);
            SkipFiltered(aBand, ds);
            repeatIndex = repeatCount = 1;
            newRecord = true;
        }

        const bool changedNow = GroupBreak(aBand, aStack, groupChanged);
        // The footers (and blank rows) that closed a group with rows end
        // with those rows: the next record keeps afresh, and does not carry
        // them to the page of the next group.
        if (changedNow) {
            rowBefore = rowBefore || rowInGroup;
            rowInGroup = false;
        }
        // After the last record a break would only leave an empty page, as
        // it would on a page that holds nothing of its own yet (a group
        // break began it, and the record after it printed nothing).
        if (!changedNow && !ds->Eof() && !(FEmptyPageFlag && FCurPageColumn == 0) &&
            DQConditionHolds(FParentReport, aBand->FNewPageCondition)) {
            if (aBand->GetAutoAppendBlank())
                AppendBlankRows(aBand, bmPageBreak, 0);
            // Headers still waiting for a row (the record printed nothing)
            // wait on: they print with that row, after the break.
            FHeldBreak = aBand;
            FHeldBreakStack = &aStack;
        }
        if (recordCounted) {
            ++FCurrentPos;
            ++aBand->Run().FPositions[0];
            ++aBand->Run().FPositions[1];
            // A page the group break just began holds nothing to leave;
            // the break the next record asks for is this one.
            if (!ds->Eof() && aBand->GetNewPageAfter() && aBand->Visible() && !FEmptyPageFlag &&
                FHeldBreak != aBand) {
                // The break waits for a record that prints, as a
                // NewPageCondition's does: the records left may all print
                // nothing.
                FHeldBreak = aBand;
                FHeldBreakStack = &aStack;
            }
        }
    }
    (void)master;
    if (FHeldBreak == aBand)
        FHeldBreak = nullptr, FHeldBreakStack = nullptr;

    if (aStack.empty() || nothingPrinted) {
        ShowStack(aStack);
        if (aBand->GetAutoAppendBlank() && (aBand->GetAppendBlankOnce() || !groupChanged))
            AppendBlankRows(aBand, bmEndOfData, EndOfDataReserve(aBand));
        if (aBand->FBandType == dqbtDetailData)
            DoDetailHeaderAggrs(aBand->Run().FHeaderBand);
        // With no record the groups never close, so their footers never
        // end the keep requests their headers made; the data ends them.
        ReleaseGroupKeeps(aBand->Run().FFirstGroup);
        ShowBand(aBand->Run().FFooterBand);
        if (aBand->GetKeepFooter() && aBand->Run().FFooterBand && footerKept)
            DeleteKeepPageBand(aBand);
    } else {
        aStack.pop_back();
    }
    ReleaseGroupKeeps(aBand->Run().FFirstGroup);
    ReleaseFooterKeeps(aBand->Run().FFirstGroup);
}

void TDQPageGenerator::ReleaseGroupKeeps(TDQBand *aFrom)
{
    for (TDQBand *g = aFrom; g; g = g->Run().FNextGroup)
        if (g->FNeedDecKeepPageCount) {
            g->FNeedDecKeepPageCount = false;
            DeleteKeepPageBand(g);
        }
}

void TDQPageGenerator::ReleaseFooterKeeps(TDQBand *aFrom)
{
    for (TDQBand *g = aFrom; g; g = g->Run().FNextGroup)
        if (g->FFooterKept) {
            g->FFooterKept = false;
            g->FHeaderKept = false;
            DeleteKeepPageBand(g);
        }
}

bool TDQPageGenerator::GroupBreak(TDQBand *aBand, TPendingStack &aStack, bool &aGroupChanged)
{
    TDQDataset *ds = aBand->DataSet();
    TDQBand *changed = DQChangedGroup(FParentReport, aBand, ds->Eof());
    if (!changed)
        return false;
    changed->Run().FNowLine = 0;
    aGroupChanged = true;
    DoGroupHeaderAggrs(changed);
    const bool atEnd = ds->Eof();
    // Blank rows fill the page below the closing group's rows. Where bands
    // still wait for a row (the last group's records printed nothing) they
    // would print above its headers, below the footer of the group before;
    // on a page that holds nothing of its own yet they would be all it
    // holds, and the headers and footers would go on to the next.
    if (aBand->GetAutoAppendBlank() && !aBand->GetAppendBlankOnce() && !FEmptyPageFlag && aStack.empty()) {
        // The footers of the closing groups; after the last group also
        // what ends the data (the data footer, the summary).
        int64_t reserve = atEnd ? EndOfDataReserve(aBand) : 0;
        for (TDQBand *g = changed; g; g = g->Run().FNextGroup)
            if (TDQBand *footer = g->Run().FFooterBand)
                reserve += ChainHeight(footer, footer->FmmHeight);
        AppendBlankRows(aBand, bmGroupBreak, int32_t(std::min<int64_t>(reserve, INT32_MAX / 4)));
    }
    // The closing footers see the last record of the finished group; at
    // the end of the data too, where the data set has no current record.
    // Records the print condition left out are no part of the group.
    ds->Prior();
    int back = 1;
    while (ds->RecordNo() > 0 && aBand->LeftOutByPrintCondition()) {
        ds->Prior();
        ++back;
        MasterOf(FParentReport)->CheckBuildLimits(TDQReport::dqbsReadRows, aBand);
    }
    DQPushClosingFooters(changed, aStack);
    ShowStack(aStack);
    ReleaseFooterKeeps(changed);
    while (back-- > 0)
        ds->Next();
    if (atEnd)
        return true;
    // The page the break begins is the first of the groups opening now.
    MarkRestart(changed);
    if (changed->GetNewPageAfter()) {
        NewPage();
        // The group and those inside it open again below.
        QList<TDQBand *> opening;
        for (TDQBand *g = changed; g; g = g->Run().FNextGroup)
            opening << g;
        // The headers printed again are none of the page's own content.
        const bool empty = FEmptyPageFlag;
        RepeatHeaders(opening, aBand);
        FEmptyPageFlag = empty;
    }
    OpenGroups(changed, aStack);
    // The rows of the new group number from 1, but the page's line count
    // goes on: LinesPerPage counts the rows on the page, whatever group.
    aBand->Run().FPositions[0] = 0;
    return true;
}

void TDQPageGenerator::NewPage()
{
    if (FSubPageStream)
        return;
    TDQReport *master = MasterOf(FParentReport);
    master->CheckBuildLimits(TDQReport::dqbsNewPage, nullptr);
    // Any new page is the one a held break asked for.
    FHeldBreak = nullptr;
    FHeldBreakStack = nullptr;
    FHeldRepeatBand = nullptr;
    FHeldRepeatSkip.clear();
    FFlag_NewPage = true;
    const int32_t pageNo = master->Build().FPageNo;
    const QList<int32_t> crossPages = FCrossPagesOpen;
    if (TDQPageGenerator *owner = FlowGenerator() ? FlowGenerator() : this;
        owner->FTitleReserve > 0 && owner->FTitlePageNo == pageNo)
        owner->HeaderAboveTitle(this);
    // Asked for, not made by a band that does not fit (a column break).
    if (!FInColumnBreak)
        KeepPartInPlace();
    TransferToCachePage();
    // A restart the kept part carries off this page leaves it its numbers.
    const bool restartCarried = std::exchange(FRestartCarried, false);
    if (restartCarried)
        master->Build().FStartPageNo = FRestartPrevStart;
    // A child sub-report's page breaks the page of the flow it prints in.
    TDQPageGenerator *flow = FlowGenerator();
    if (flow)
        flow->FmmCurrentY = FmmCurrentY;
    if (!ColumnFooterDone())
        DrawColumnFooter(false);
    // The page footer, and the next page after it, start at the page's
    // left (DrawPageFooters), not in the columns of the band printed last.
    FLastPrintBand = nullptr;
    DrawPageFooters(false);
    if (flow)
        master->Build().FPageNo = pageNo;
    if (master->Build().FPageNo >= 0) {
        TransferFixedTypeSubReportViews(master->Build().FPageNo);
        // The page closing is the flow's: its fixed sub-reports go onto it.
        for (TDQPageGenerator *g = flow; g; g = g->FlowGenerator())
            g->TransferFixedTypeSubReportViews(master->Build().FPageNo);
        AutoCenterObjects(master->Build().FPageNo);
        AutoCenterCrossRun(pageNo, crossPages);
    }
    master->InternalOnProgress(master->Build().FPageNo + 1, false);
    // Stopped while the page closed (the progress lets the user's Cancel
    // through): nothing more prints, so no page is started for it.
    if (master->FTerminated) {
        FFlag_NewPage = false;
        return;
    }
    ++master->Build().FPageNo;
    master->Build().FAppendFlag = false;
    FPageEnded = false;
    bool added = false;
    if (master->Build().FPageNo >= FCurrentEndPages->PageCount()) {
        FCurrentEndPages->AddPage(flow ? &flow->Page() : &FPage);
        added = true;
        if (OnMasterPages())
            master->Build().FWasPF = false;
    }
    FLastPrintBand = nullptr;
    FmmCurrentBottomY = FPage.GetCurrentBottomY();
    FmmCurrentY = 0;
    // The page begins a group that restarts the numbers: its headers and
    // overlay read them restarted.
    if (restartCarried || FRestartPending) {
        // (A header that began to print and moved on for room restarts
        // them here once: it does not again as it prints on.)
        const bool forHeader = FRestartPending && !restartCarried && !FRestartBand;
        RestartPageNumbers();
        FRestartForHeader = forHeader;
    }
    ShowBandByType(dqbtOverlay);
    // A page a child sub-report adds is a page of the flow: it shows the
    // flow's overlay (forms, watermarks) as the flow's own pages do.
    if (flow && added) {
        TRestoreValue keepLast(flow->FLastPrintBand);
        TRestoreValue keepX(flow->FmmCurrentX, 0);
        TRestoreValue keepY(flow->FmmCurrentY, 0);
        flow->ShowBandByType(dqbtOverlay);
    }
    FmmCurrentY = 0;
    auto *pages = dynamic_cast<TDQEndPages *>(FCurrentEndPages);
    if (!FInDrawPageHeader) {
        if (!flow) {
            ShowBandByType(dqbtPageHeader);
            FmmLastStaticColumnY = FmmCurrentY;
            ShowBandByType(dqbtColumnHeader);
            // A child sub-report of a band that split onto this page goes
            // on below its headers.
            if (TDQEndPage *p = added && pages ? pages->Pages(master->Build().FPageNo) : nullptr)
                p->FmmSaveCurrentY = FmmCurrentY;
        } else if (added) {
            flow->FmmCurrentY = FmmCurrentY;
            flow->ShowBandByType(dqbtPageHeader);
            FmmLastStaticColumnY = flow->FmmCurrentY;
            flow->ShowBandByType(dqbtColumnHeader);
            FmmCurrentY = flow->FmmCurrentY;
            if (TDQEndPage *p = pages ? pages->Pages(master->Build().FPageNo) : nullptr)
                p->FmmSaveCurrentY = FmmCurrentY;
        } else if (TDQEndPage *p = pages ? pages->Pages(master->Build().FPageNo) : nullptr) {
            // A page an earlier sub-report added: go on below its headers.
            FmmCurrentY = p->FmmSaveCurrentY;
        }
    }
    // Every band's rows on this page are counted from here (LinesPerPage).
    for (TDQBandType t : {dqbtGroupHeader, dqbtMasterData, dqbtDetailData})
        for (TDQBand *b : FPage.Bands(t))
            b->Run().ClearLines();
    ResetRepeatedValues(&FPage);
    FEmptyPageFlag = true;
    FBelowHeaders = true;
    FFlag_NewPage = false;
    // A column break writes the kept part back after its repeated headers.
    if (!FInColumnBreak) {
        TransferFromCachePage(true);
        ReopenWaitingInner();
    }
}

void TDQPageGenerator::NewCrossPage()
{
    if (FSubPageStream)
        return;
    TDQReport *master = MasterOf(FParentReport);
    master->CheckBuildLimits(TDQReport::dqbsNewPage, nullptr);
    master->InternalOnProgress(master->Build().FPageNo + 1, false);
    if (master->FTerminated)
        return;
    // A child sub-report's columns open pages of the flow it prints in,
    // which prints their headers and, when it leaves them, their footers.
    TDQPageGenerator *flow = FlowGenerator();
    TDQPageGenerator *owner = flow ? flow : this;
    ++master->Build().FPageNo;
    if (master->Build().FPageNo >= FCurrentEndPages->PageCount())
        FCurrentEndPages->AddPage(&owner->FPage);
    owner->FCrossPagesOpen.append(master->Build().FPageNo);
    if (FKeepPage_Count > 0 && FKeepPage_PageNo >= 0)
        FKeepPage_CrossOpened.append(master->Build().FPageNo);
    // The headers print on the new page without taking the row's place in
    // the flow or its column count.
    TRestoreValue keepLast(owner->FLastPrintBand);
    TRestoreValue keepColumn(FColumnPos);
    TRestoreValue keepEmpty(FEmptyPageFlag);
    TRestoreValue keepFlowY(owner->FmmCurrentY);
    FmmCurrentBottomY = FPage.GetCurrentBottomY();
    owner->ShowBandByType(dqbtOverlay);
    owner->FmmCurrentY = 0;
    if (!owner->FInDrawPageHeader) {
        // Headers whose own columns run on do not print again on the
        // pages they open.
        TRestoreValue inHeader(owner->FInDrawPageHeader, true);
        owner->ShowBandByType(dqbtPageHeader);
        owner->ShowBandByType(dqbtColumnHeader);
    }
    ResetRepeatedValues(&FPage);
}

void TDQPageGenerator::NewColumn(TDQBand *aBand)
{
    if (FSubPageStream)
        return;
    FFlag_NewPage = true;
    TransferToCachePage();
    DropRepeatedOverNothing();
    TRestoreValue restore(FInColumnBreak, true);
    FBreakPrinted.clear();
    const int32_t pageColumn = FCurPageColumn;
    // The left of the page column, whichever band column (of whichever
    // band) printed last: the column footer and what the next page column
    // holds start there.
    auto pageColumnLeft = [this] {
        return int32_t(std::clamp<int64_t>(
            int64_t(FPage.IsSubReportPage() ? FmmCurrentX1 : 0) + PageColumnOffset(FCurPageColumn), INT32_MIN,
            INT32_MAX));
    };
    FmmCurrentX = pageColumnLeft();
    // The band columns of the band that goes on move with the page column
    // (or back to the first one on a new page).
    QList<TDQBand *> going;
    for (TDQBand *b : {aBand, aBand ? aBand->ColumnOwner() : nullptr, FLastPrintBand})
        if (b && !going.contains(b))
            going << b;
    if (FCurPageColumn < FPage.FColumnCount - 1) {
        if (!ColumnFooterDone())
            DrawColumnFooter(false);
        // The next page column starts at the top of the page column: the
        // rows of the band columns just closed are no place to go on below.
        FLastPrintBand = nullptr;
        // Every band's rows in this page column are counted from here.
        for (TDQBandType t : {dqbtMasterData, dqbtDetailData})
            for (TDQBand *b : FPage.Bands(t))
                b->Run().ClearLines();
        ++FCurPageColumn;
        FmmCurrentX = pageColumnLeft();
        FmmCurrentY = FmmLastStaticColumnY;
        ShowBandByType(dqbtColumnHeader);
        ResetRepeatedValues(&FPage);
    } else {
        NewPage();
    }
    // The band columns going on there start again from the first.
    const int32_t left = pageColumnLeft();
    FmmCurrentX = left;
    for (TDQBand *b : going) {
        b->FSaveXAdjust = left;
        b->Run().FCurrentColumn = 1;
    }
    for (TDQBand *g : FPage.Bands(dqbtGroupHeader))
        if (g != aBand)
            g->Run().FNowLine = 0;
    // A child band, a group header or footer that begins the page belongs
    // to the records printing: their headers come again as for a row.
    TDQBand *data = aBand && IsDataBand(aBand) ? aBand : FRecordBands.isEmpty() ? nullptr : FRecordBands.last();
    {
        const int32_t column = FCurPageColumn;
        const TRepeatedHeaders at = RepeatedFrom();
        RepeatHeaders({aBand}, data);
        if (FCurPageColumn == column)
            NoteRepeated(at);
    }
    // A header printed again there that found no room broke on to the next
    // page column or page itself: the band columns going on start there.
    if (const int32_t reached = pageColumnLeft(); reached != left)
        for (TDQBand *b : going) {
            b->FSaveXAdjust = reached;
            b->Run().FCurrentColumn = 1;
        }
    FEmptyPageFlag = true;
    FBelowHeaders = true;
    FFlag_NewPage = false;
    // A kept part the page column it reached cannot hold with the band
    // goes on to the page that can (the headers just printed again there
    // go: they head no row).
    if (FCurPageColumn > pageColumn && !KeptPartFitsHere()) {
        NewColumn(aBand);
        return;
    }
    // The kept part lands on this page, and the restart it carries: in a
    // later column of the same page the restart stands where the part
    // lands, so that a further break carries it on again.
    if (std::exchange(FRestartCarried, false)) {
        const int32_t pageNo = MasterOf(FParentReport)->Build().FPageNo;
        PlaceRestart(pageNo, FCurrentEndPages->PageStream(pageNo)->Size(), FmmCurrentY + FPage.PageBuild().FmmOffsetY);
    }
    // The band's columns start below what moved with it (those of the row
    // it belongs to as well), unless its moved rows took columns of their
    // own.
    if (!TransferFromCachePage(true)) {
        // Its copies in its further band columns print at the top it moved
        // to, not where it failed to fit.
        if (aBand && !FDrawRepeatHeader)
            aBand->FSaveTop = FmmCurrentY;
        if (aBand)
            aBand->FSaveLastY = FmmCurrentY;
        if (TDQBand *owner = aBand ? aBand->ColumnOwner() : nullptr)
            owner->FSaveLastY = owner->FSaveMaxY = FmmCurrentY;
        // Its next column printed downwards begins beside the rows it moved
        // with.
        if (TDQBand *landed = std::exchange(FKeepPage_LandedBand, nullptr);
            aBand && landed && (landed == aBand || landed == aBand->ColumnOwner()))
            landed->FSaveLastY = std::min(landed->FSaveLastY, FKeepPage_LandedTop);
    } else if (TDQBand *columns = FLastPrintBand;
               aBand && columns && aBand != columns && aBand->ColumnOwner() != columns) {
        // The part's rows go on in their band's columns; a band after the
        // columns starts at their left, below every one of them.
        FmmCurrentX = columns->FSaveXAdjust;
        FmmCurrentY = std::max(FmmCurrentY, columns->FSaveMaxY);
    }
    ReopenWaitingInner();
    ResetPrintedFlag();
}

TDQPageGenerator::TRepeatedHeaders TDQPageGenerator::RepeatedFrom() const
{
    const int32_t pageNo = MasterOf(FParentReport)->Build().FPageNo;
    if (!FCurrentEndPages || pageNo < 0 || pageNo >= FCurrentEndPages->PageCount())
        return {};
    const int64_t at = FCurrentEndPages->PageStream(pageNo)->Size();
    return {pageNo, at, at};
}

void TDQPageGenerator::NoteRepeated(const TRepeatedHeaders &aFrom)
{
    // (Not when they broke the page themselves.)
    const TRepeatedHeaders now = RepeatedFrom();
    if (aFrom.PageNo >= 0 && now.PageNo == aFrom.PageNo && now.End > aFrom.Begin)
        FRepeated = {aFrom.PageNo, aFrom.Begin, now.End};
}

void TDQPageGenerator::DropRepeatedOverNothing()
{
    const TRepeatedHeaders repeated = std::exchange(FRepeated, {});
    const TRepeatedHeaders now = RepeatedFrom();
    if (repeated.PageNo < 0 || now.PageNo != repeated.PageNo || now.End != repeated.End)
        return;
    // Headers a kept part holds move with it.
    if (FKeepPage_Count > 0 && FKeepPage_PageNo == now.PageNo && FKeepPage_SavePos <= repeated.Begin)
        return;
    TStream *stream = FCurrentEndPages->PageStream(now.PageNo);
    stream->SetSize(repeated.Begin);
    stream->SetPosition(repeated.Begin);
}

int64_t TDQPageGenerator::RoomAfterBreak(bool aNewPage) const
{
    TDQBand *band = FBreakingBand;
    // Where the band would start after the part on the next page column
    // or page: below its static headers and the headers printed again
    // there (those the part holds move with it).
    const bool column = !aNewPage && FCurPageColumn < FPage.FColumnCount - 1;
    int64_t top = column ? FmmLastStaticColumnY : 0;
    int64_t bottom = column ? FmmCurrentBottomY : FPage.GetCurrentBottomY();
    auto add = [&](TDQBand *b) {
        if (b && b->Visible())
            top += b->GetStretched() ? std::max(b->FmmHeight, b->FCalculatedHeight) : b->FmmHeight;
    };
    if (!column)
        add(FPage.BandByType(dqbtPageHeader));
    add(FPage.BandByType(dqbtColumnHeader));
    TDQBand *data = band && IsDataBand(band) ? band : FRecordBands.isEmpty() ? nullptr : FRecordBands.last();
    const QSet<TDQBand *> &part = KeptPartMoving() ? FKeepPage_MovingBands : FKeepPage_Bands;
    for (TDQBand *h : HeadersToRepeat({band}, data, &part))
        add(h);
    if (band)
        bottom -= ColumnFooterRoom(band, &FPage);
    return bottom - top;
}

bool TDQPageGenerator::BreakLeadsToMoreRoom() const
{
    // (The page columns of one page all begin below the same bands; those
    // of the next page below its page header alone.)
    if (!FBreakingBand || FlowGenerator())
        return false;
    int64_t top = 0;
    if (TDQBand *ph = FPage.BandByType(dqbtPageHeader); ph && ph->Visible())
        top = ph->GetStretched() ? std::max(ph->FmmHeight, ph->FCalculatedHeight) : ph->FmmHeight;
    if (FmmLastStaticColumnY <= top)
        return false;
    if (FCurPageColumn == FPage.FColumnCount - 1)
        return true;
    // A page column before the last leads to one as short: the part gains
    // only where no column of this page holds it with the band and the
    // next page does (it goes on there from the column it reaches). So
    // does a band in band columns of its own: staying, it would begin its
    // columns in the next page column and leave the headers alone.
    const int64_t need = int64_t(FmmCurrentY) + FPage.PageBuild().FmmOffsetY - FKeepPage_OffsetTop + FBreakingNeed;
    // The next page column prints again the headers this one holds above
    // the part: it holds the part no better than this one does.
    const int64_t here = int64_t(FmmCurrentBottomY) - ColumnFooterRoom(FBreakingBand, &FPage) -
                         (int64_t(FKeepPage_OffsetTop) - FPage.PageBuild().FmmOffsetY);
    return need > std::min(here, RoomAfterBreak(false)) && need <= RoomAfterBreak(true);
}

bool TDQPageGenerator::KeptPartGainsNothing(int32_t aHeight) const
{
    if (!FBreakingBand || FlowGenerator())
        return false;
    // A stretched band that no page holds whole splits where it is met
    // first after the break, below the part moving with it: the part needs
    // the room of its first line only. So does one that no page holds
    // whole below a part of headers only: left behind, they would head
    // nothing on their page.
    const int64_t room = RoomAfterBreak(true);
    const bool splits = FBreakingBand->GetStretched() &&
                        (FBreakingNeed > room || (FKeepPage_Lines.isEmpty() && aHeight + FBreakingNeed > room));
    const int64_t band = splits ? 0 : FBreakingNeed;
    // Not in the next page column, nor on a page of its own.
    const int64_t need = int64_t(aHeight) + band;
    return need > RoomAfterBreak(false) && need > RoomAfterBreak(true);
}

int32_t TDQPageGenerator::KeptHeadersAbove() const
{
    if (FKeepPage_Count <= 0 || FKeepPage_PageNo < 0 || !FKeepPage_AtPageStart || !FKeepPage_Lines.isEmpty())
        return 0;
    return std::max(0, FmmCurrentY + FPage.PageBuild().FmmOffsetY - FKeepPage_OffsetTop);
}

bool TDQPageGenerator::KeptHeadersStayWith(TDQBand *aBand, int64_t aNeed)
{
    const int32_t above = KeptHeadersAbove();
    if (above <= 0 || FlowGenerator())
        return false;
    TRestoreValue breaking(FBreakingBand, aBand);
    return aNeed + above > RoomAfterBreak(true);
}

bool TDQPageGenerator::KeptPartFitsHere() const
{
    const bool moving = KeptPartMoving();
    if (!FBreakingBand || FlowGenerator() || !(moving || FBreakingAsked))
        return true;
    const int64_t need = (moving ? int64_t(FKeepPage_Height) : 0) + FBreakingNeed;
    const int64_t room = int64_t(FmmCurrentBottomY) - ColumnFooterRoom(FBreakingBand, &FPage) - FmmCurrentY;
    return need <= room || need > RoomAfterBreak(true);
}

int32_t TDQPageGenerator::PageColumnOffset(int32_t aColumn) const
{
    const int64_t x = int64_t(aColumn) * (int64_t(FPage.FmmColumnWidth) + FPage.FmmColumnGap);
    return int32_t(std::clamp<int64_t>(x, INT32_MIN, INT32_MAX));
}

void TDQPageGenerator::HeaderAboveTitle(TDQPageGenerator *aClosing)
{
    TDQReport *master = MasterOf(FParentReport);
    FmmCurrentBottomY += std::exchange(FTitleReserve, 0);
    TStream *page = FCurrentEndPages->PageStream(FTitlePageNo);
    const int64_t end = page->Size();
    TMemoryStream title;
    if (FTitlePos < end) {
        page->SetPosition(FTitlePos);
        title.CopyFrom(page, end - FTitlePos);
        page->SetSize(FTitlePos);
        page->SetPosition(FTitlePos);
    }
    int32_t shift = 0;
    {
        TRestoreValue keepX(FmmCurrentX, 0);
        TRestoreValue keepY(FmmCurrentY, 0);
        TRestoreValue keepLast(FLastPrintBand);
        ShowBandByType(dqbtPageHeader);
        shift = FmmCurrentY;
    }
    title.SetPosition(0);
    TStream *target = FCurrentEndPages->PageStream(FTitlePageNo);
    DQReadPlacedObjects(&title, master, [&](TDQView *view, uint8_t code, const QString &className) {
        view->FmmTop += shift;
        view->Memo1()->Assign(view->Memo());
        DQWritePlacedObject(target, view, code, className);
    });
    aClosing->FmmCurrentY += shift;
}

void TDQPageGenerator::MarkRestart(TDQBand *aFrom)
{
    QList<TDQBand *> seen;
    for (TDQBand *g = aFrom; g && !seen.contains(g); g = g->Run().FNextGroup) {
        seen << g;
        FRestartPending = FRestartPending || g->GetResetPageNo();
    }
}

void TDQPageGenerator::RestartPageNumbers()
{
    TDQBuildState &state = State();
    // Applied again on the same page by the header the page began it for,
    // the numbers of the page before stay the ones to go back to. Another
    // group restarting them on the page goes back to those the page had.
    const bool samePage = FRestartPageNo == state.FPageNo;
    const bool again = std::exchange(FRestartForHeader, false) && samePage;
    if (!again)
        FRestartPrevStart = state.FStartPageNo;
    if (!samePage) {
        FRestartPageStart = state.FStartPageNo;
        FRestartMarks.clear();
    } else if (again && !FRestartMarks.isEmpty()) {
        FRestartMarks.removeLast();
    }
    FRestartPageNo = state.FPageNo;
    state.FStartPageNo = state.FPageNo;
    FRestartPos = FCurrentEndPages && state.FPageNo >= 0 && state.FPageNo < FCurrentEndPages->PageCount()
                      ? FCurrentEndPages->PageStream(state.FPageNo)->Size()
                      : 0;
    FRestartTop = FmmCurrentY + FPage.PageBuild().FmmOffsetY;
    FRestartMarks.append({FRestartPos, FRestartTop});
    FRestartBand = nullptr;
    FRestartPending = false;
}

void TDQPageGenerator::CarryRestart(int64_t aFrom, bool aByTop)
{
    FKeepPage_MovingRestarts.clear();
    if (!FRestartCarried)
        return;
    QList<TRestartMark> staying;
    for (const TRestartMark &m : std::as_const(FRestartMarks))
        if ((aByTop ? m.Top : m.Pos) < aFrom)
            staying << m;
        else if (!aByTop)
            FKeepPage_MovingRestarts << TRestartMark{m.Pos - aFrom, m.Top};
    // The page keeps the numbers it began with, or those a restart that
    // stays on it gave it.
    FRestartPrevStart = staying.isEmpty() ? FRestartPageStart : FRestartPageNo;
    FRestartMarks = staying;
}

void TDQPageGenerator::PlaceRestart(int32_t aPageNo, int64_t aPos, int32_t aTop)
{
    if (FRestartPageNo != aPageNo)
        FRestartMarks.clear();
    FRestartMarks.append({aPos, aTop});
    FRestartPageNo = aPageNo;
    FRestartPos = aPos;
    FRestartTop = aTop;
}

void TDQPageGenerator::LandRestarts(const QList<TRestartMark> &aLanded)
{
    if (aLanded.isEmpty())
        return;
    if (!FRestartMarks.isEmpty())
        FRestartMarks.removeLast();
    FRestartMarks += aLanded;
    FRestartPos = aLanded.last().Pos;
    FRestartTop = aLanded.last().Top;
}

void TDQPageGenerator::DoDetailHeaderAggrs(TDQBand *aBand)
{
    TDQReport *master = MasterOf(FParentReport);
    if (!aBand || !master || !master->FDoublePass || master->Build().FFinalPass)
        return;
    for (TDQView *v : aBand->Run().FObjects)
        if (auto *calc = DQ_KIND_CAST(TDQCalcMemoView, v); calc && !calc->OutputOnly)
            calc->AfterPrint(true);
}

void TDQPageGenerator::DoGroupHeaderAggrs(TDQBand *aBand)
{
    for (TDQBand *g = aBand; g; g = g->Run().FNextGroup)
        DoDetailHeaderAggrs(g);
}

bool TDQPageGenerator::OnLastGeneratedPage() const
{
    TDQReport *master = MasterOf(FParentReport);
    return !FCurrentEndPages || master->Build().FPageNo >= FCurrentEndPages->PageCount() - 1;
}

void TDQPageGenerator::DrawColumnFooter(bool aLastPage)
{
    // A child sub-report's page closes a page of its flow with the flow's
    // column footer, and only on the flow's last page; its own ends it.
    const bool child = FPage.IsChildSubReportPage();
    DoDetailHeaderAggrs(FPage.BandByType(dqbtColumnFooter));
    if (child && !aLastPage && !OnLastGeneratedPage())
        return;
    ShowBand(child && !aLastPage ? FPage.ParentBandByType(dqbtColumnFooter) : FPage.BandByType(dqbtColumnFooter));
}

void TDQPageGenerator::DrawPageFooters(bool aLastPage)
{
    TDQReport *master = MasterOf(FParentReport);
    FCurPageColumn = 0;
    FmmCurrentX = FPage.IsSubReportPage() ? FmmCurrentX1 : 0;
    DoDetailHeaderAggrs(FPage.BandByType(dqbtPageHeader));
    // The end of a child sub-report is not the end of the page it prints
    // in: the flow prints that page's footer when the page ends.
    const bool child = FPage.IsChildSubReportPage();
    if (child && (aLastPage || !OnLastGeneratedPage()))
        return;
    TDQBand *pf = FPage.ParentBandByType(dqbtPageFooter);
    // A page printing onto the previous one shares its prepared page,
    // which has had its footer already.
    // Pages cross columns ran on to follow the page the flow ends on.
    bool crossPagesAfter = false;
    for (int32_t p : FCrossPagesOpen)
        crossPagesAfter = crossPagesAfter || (p > master->Build().FPageNo && p < FCurrentEndPages->PageCount());
    const bool skip = !pf || (master->Build().FPageNo == 0 && !pf->GetPrintOnFirstPage()) ||
                      (aLastPage && !crossPagesAfter && !pf->GetPrintOnLastPage()) ||
                      (OnMasterPages() && master->Build().FWasPF);
    if (!skip) {
        EndPageEvents();
        ShowBand(pf);
    }
    // The pages cross columns ran on to end with the page their rows
    // flowed on: each gets its own footer once.
    const int32_t flowPage = master->Build().FPageNo;
    const QList<int32_t> open = std::exchange(FCrossPagesOpen, {});
    for (int32_t p : open) {
        if (p <= flowPage || p >= FCurrentEndPages->PageCount())
            continue;
        master->Build().FPageNo = p;
        FPageEnded = false;
        if (OnMasterPages())
            master->Build().FWasPF = false;
        if (pf && !(aLastPage && p == FCurrentEndPages->PageCount() - 1 && !pf->GetPrintOnLastPage())) {
            EndPageEvents();
            ShowBand(pf);
        }
    }
    master->Build().FPageNo = FCurrentEndPages->PageCount() - 1;
}

// ---------------------------------------------------------------------------
// Blank rows

bool TDQPageGenerator::BlankRowFits(TDQBand *aBand, int32_t aTotal, int32_t aPageNo) const
{
    TDQReport *master = MasterOf(FParentReport);
    if (master->Build().FPageNo != aPageNo)
        return false;
    const int32_t lpp = aBand->LinesPerPage();
    const int32_t columns = aBand->PrintColumns();
    const bool columnFirst = aBand->GetPrintColumnFirst();
    bool lines = true;
    if (lpp > 0) {
        if (columnFirst)
            lines = aBand->Run().FNowLine < int64_t(lpp) * columns;
        else if (aBand->Run().FCurrentColumn < columns)
            lines = aBand->Run().FNowLine <= lpp;
        else
            lines = aBand->Run().FNowLine < lpp;
    }
    const int32_t room = FmmCurrentBottomY - FmmCurrentY;
    if (columnFirst) {
        // In the last column (the only one for a band of one column) a row
        // needs the room left over for the footers.
        if (aBand->Run().FCurrentColumn >= columns && (room < aTotal || (columns > 1 && aBand->GetAdjustColumns())))
            return false;
        return lines;
    }
    // Downwards: a row fits while this column or the next ones (which
    // start where this one did) have room.
    const bool here = FLastPrintBand == aBand;
    if ((here ? aBand->Run().FCurrentColumn : 1) < columns)
        return room >= aTotal || FmmCurrentBottomY - (here ? aBand->FSaveLastY : FmmCurrentY) >= aTotal;
    return lines && room >= aTotal;
}

void TDQPageGenerator::FillBlankRows(TDQBand *aBand, TBlankMode aMode, int32_t aTotal)
{
    TDQReport *master = MasterOf(FParentReport);
    const int32_t pageNo = master->Build().FPageNo;
    TRestoreValue blank(FBlankBand, aBand);
    TRestoreValue full(FBlankRowsFull, false);
    TRestoreValue refused(FBlankRefused, nullptr);
    while (!Stopped() && !FBlankRowsFull && BlankRowFits(aBand, aTotal, pageNo)) {
        if (aMode == bmGroupBreak) {
            ++aBand->Run().FPositions[0];
            ++aBand->Run().FPositions[1];
            ShowBand(aBand);
            // The row found no room and printed nothing.
            if (FBlankRowsFull) {
                --aBand->Run().FPositions[0];
                --aBand->Run().FPositions[1];
            }
        } else {
            ShowBand(aBand);
            if (!FBlankRowsFull) {
                ++aBand->Run().FPositions[0];
                ++aBand->Run().FPositions[1];
            }
        }
    }
}

bool TDQPageGenerator::ColumnFooterDone() const
{
    if (FDisableRepeatHeader && !FColumnFooterDue)
        return true;
    const TDQPageGenerator *flow = FlowGenerator();
    return flow && flow != this && flow->ColumnFooterDone();
}

int32_t TDQPageGenerator::EndOfDataReserve(TDQBand *aBand) const
{
    int64_t reserve = 0;
    if (TDQBand *footer = aBand->Run().FFooterBand)
        reserve += ChainHeight(footer, footer->FmmHeight);
    const QList<TDQBand *> &level = FPage.Bands(aBand->FBandType);
    TDQBand *summary = FPage.BandByType(dqbtReportSummary);
    if (summary && !level.isEmpty() && level.last() == aBand)
        reserve += ChainHeight(summary, summary->FmmHeight);
    return int32_t(std::min<int64_t>(reserve, INT32_MAX / 4));
}

void TDQPageGenerator::AppendBlankRows(TDQBand *aBand, TBlankMode aMode, int32_t aReserve)
{
    TDQReport *master = MasterOf(FParentReport);
    TDQDataset *ds = aBand->DataSet();
    if (!aBand->Visible() || !ds || (aMode == bmEndOfData && !ds->Eof()))
        return;
    // Blank rows print no data; the flags come back also after an error.
    TRestoreValue restore(master->Build().FFlag_TableEmpty);
    TRestoreValue restore1(master->Build().FFlag_TableEmpty1);
    master->Build().FFlag_TableEmpty = master->Build().FFlag_TableEmpty1 = true;
    const int32_t columnFooter = FPage.ColumnFooterHeight();
    // A row takes its child bands with it.
    const int32_t row = int32_t(std::min<int64_t>(ChainHeight(aBand, aBand->FmmHeight), INT32_MAX / 4));
    int32_t total = aReserve + row + columnFooter;
    // Columns printed downwards: what follows them starts below the lowest
    // column, so every column leaves the footers their room.
    const bool downward = aBand->PrintColumns() > 1 && !aBand->GetPrintColumnFirst();
    const int32_t lowest =
        downward && FLastPrintBand == aBand ? std::max(FmmCurrentY, aBand->FSaveMaxY) : FmmCurrentY;
    if (aMode == bmGroupBreak && FmmCurrentBottomY - lowest < total - row) {
        // The footers that close the group do not fit below: the page is
        // filled up, and they go on to the next page (or column) as any band
        // that does not fit, with the headers that repeat there. Rows kept
        // with the footer go over with it: blank rows here would go over
        // with them and overfill the next page.
        if (!KeptPartWouldMove())
            FillBlankRows(aBand, aMode, row + columnFooter);
        return;
    }
    if (downward) {
        const int32_t pageNo = master->Build().FPageNo;
        const int32_t bottom = FmmCurrentBottomY;
        FmmCurrentBottomY -= aReserve;
        TScopeExit restoreBottom([&] {
            if (master->Build().FPageNo == pageNo)
                FmmCurrentBottomY = bottom;
        });
        FillBlankRows(aBand, aMode, row + columnFooter);
        return;
    }
    FillBlankRows(aBand, aMode, total);
}
