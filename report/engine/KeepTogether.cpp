// Services of the page generator that work on the generated pages themselves:
// the keep-together buffer that moves what a kept band printed to the next
// page or column, the page's outline entry and the centring of a finished
// page's objects.
#include <algorithm>
#include <utility>

#include <QMap>

#include "platform/core/Rounding.h"
#include "platform/core/ScopeGuard.h"
#include "platform/core/Stream.h"
#include "platform/core/SysUtils.h"
#include "report/engine/Bands.h"
#include "report/engine/DQReport.h"
#include "report/engine/EndPages.h"
#include "report/engine/PageGenerator.h"
#include "report/engine/PagePreparation.h"
#include "report/engine/Pages.h"
#include "report/model/KindCast.h"
#include "report/model/ObjectFactory.h"
#include "report/model/OutlineSubReport.h"
#include "report/model/ReportStream.h"
#include "report/model/Units.h"

namespace {

QString OutlineLine(const QString &aText, int aPageNo, int aTopPixels, int aLevel)
{
    const QChar sep(1);
    return aText + sep + QString::number(aPageNo) + sep + QString::number(aTopPixels) + sep +
           QString::number(aLevel);
}

int Pixels(int32_t aMM) { return static_cast<int>(Round(DQFromMMThousandths(aMM, dqutScreenPixels))); }

// The page (or the page it is embedded in) generates a fixed sub-report
// into the sub-report's own page list, which is never shown: outline
// entries reach the outline when those pages are copied onto main pages.
bool InFixedSubReport(const TDQReportPage *aPage)
{
    auto *parent = dynamic_cast<TDQCustomPage *>(aPage->ParentPage());
    return aPage->PageBuild().FPrintChildTypeSubReportPage ||
           (parent && parent->PageBuild().FPrintChildTypeSubReportPage);
}

TStringList *OutlineOf(IDQPageOutput *aPages)
{
    auto *pages = dynamic_cast<TDQEndPages *>(aPages);
    return pages ? pages->OutLines() : nullptr;
}

// The entries held back while keeping whose part can no longer move join
// the outline where they were made.
void FlushKeptOutlines(TDQPageGenerator *aGen)
{
    if (TStringList *lines = OutlineOf(aGen->FCurrentEndPages))
        for (const auto &e : aGen->FKeepPage_MovingOutLines + aGen->FKeepPage_OutLines)
            lines->Add(OutlineLine(e.Caption, e.PageNo, Pixels(e.Top), e.Level));
    aGen->FKeepPage_OutLines.clear();
    aGen->FKeepPage_MovingOutLines.clear();
}

QString OutlineCaption(TDQReport *aReport, const QString &aText)
{
    const Variant v = aReport->Parser()->Calc(Variant(aText));
    return v.IsNull() ? QStringLiteral("[None]") : VarToStr(v);
}

} // namespace

bool TDQPageGenerator::PlacesOutlineObjects() const { return FSubPageStream || InFixedSubReport(&FPage); }

void TDQPageGenerator::AddOutline(const QString &aCaption, int32_t aTop, int32_t aLevel)
{
    TDQReport *master = MasterOf(FPage.ParentReport());
    if (!master || !FCurrentEndPages)
        return;
    const int32_t pageNo = master->Build().FPageNo;
    if (PlacesOutlineObjects()) {
        // It travels with the objects of the generated page and reaches
        // the outline with the page it finally stands on.
        TDQOutlineView outline;
        outline.FCaption = aCaption;
        outline.FPageNo = pageNo;
        outline.FmmTop = aTop;
        outline.FLevel = aLevel;
        TDQHeldPageStream target(FCurrentEndPages, pageNo);
        outline.PlaceOnEndPage(target.Stream());
    } else if (FKeepPage_Count > 0) {
        FKeepPage_OutLines.append({aCaption, pageNo, aTop, aLevel});
    } else if (TStringList *lines = OutlineOf(FCurrentEndPages)) {
        lines->Add(OutlineLine(aCaption, pageNo, Pixels(aTop), aLevel));
    }
}

std::unique_ptr<TDQView> DQReadPlacedObject(TStream *aStream, TDQReport *aReport, uint8_t &aCode, QString &aClassName)
{
    if (aStream->Position() >= aStream->Size())
        return nullptr;
    aCode = DQReadByte(aStream);
    if (aCode > DQAddInObjectCode)
        return nullptr;
    aClassName = aCode == DQAddInObjectCode ? DQReadString(aStream) : QString();
    std::unique_ptr<TDQCustomView> created = DQCreateObject(aCode, aClassName);
    auto *view = dynamic_cast<TDQView *>(created.get());
    if (!view)
        return nullptr;
    created.release();
    std::unique_ptr<TDQView> owned(view);
    view->NeedCreateName = false;
    view->StreamMode = dqsmPrinting;
    view->SetParentReport(aReport);
    view->LoadFromStream(aStream);
    return owned;
}

void DQReadPlacedObjects(TStream *aStream, TDQReport *aReport, const TDQPlacedObjectVisitor &aVisit)
{
    uint8_t code = 0;
    QString className;
    while (std::unique_ptr<TDQView> view = DQReadPlacedObject(aStream, aReport, code, className))
        aVisit(view.get(), code, className);
}

void DQWritePlacedObject(TStream *aStream, TDQView *aView, uint8_t aCode, const QString &aClassName)
{
    DQWriteByte(aStream, aCode);
    if (aCode == DQAddInObjectCode)
        DQWriteString(aStream, aClassName, QStringLiteral("class name"));
    aView->SaveToStream(aStream);
}

void TDQPageGenerator::InitKeepPageInfo()
{
    FKeepPage_Count = 0;
    FKeepPage_PageNo = -1;
    FKeepPage_SavePos = -1;
    FKeepPage_OffsetLeft = 0;
    FKeepPage_OffsetColumnsLeft = 0;
    FKeepPage_OffsetTop = 0;
    FKeepPage_AtPageStart = false;
    FKeepPage_Blind = false;
    FKeepPage_CrossStrips = 0;
    FKeepPage_CrossStreams.clear();
    FreeKeepPageInfo();
}

void TDQPageGenerator::FreeKeepPageInfo()
{
    FKeepPage_Count = 0;
    FKeepPage_Stream.reset();
    FKeepPage_OutLines.clear();
    FKeepPage_MovingOutLines.clear();
    FKeepPage_Totals.clear();
    FKeepPage_TotalRows.clear();
    FKeepPage_MovingTotalRows.clear();
    FKeepPage_Lines.clear();
    FKeepPage_MovingLines.clear();
    FKeepPage_ColumnLines.clear();
    FKeepPage_MovingColumnLines.clear();
    FKeepPage_Bands.clear();
    FKeepPage_MovingBands.clear();
    FKeepPage_Inner.clear();
    FKeepPage_MovingInner.clear();
    FKeepPage_MovingRestarts.clear();
    FKeepPage_Waiting.clear();
    FKeepPage_Copies.clear();
    FKeepPage_MovingCopies.clear();
}

QList<TDQPageGenerator::TKeptTotal> TDQPageGenerator::PageTotals() const
{
    QList<TKeptTotal> totals;
    for (TDQBandType t : {dqbtMasterData, dqbtDetailData})
        for (TDQBand *b : FPage.Bands(t))
            for (TDQBand::TAggrSlot &slot : b->FAggrSlots)
                if (slot.Valid && b->IsPageTotal(slot))
                    totals.append({b, slot.Key, slot.Value, slot.Included});
    if (TDQPagePreparation *prep = FPage.Preparation())
        for (TDQView *v : std::as_const(prep->FAggrList))
            if (auto *calc = dynamic_cast<TDQCalcMemoView *>(v); calc && calc->IsPageTotal())
                totals.append({nullptr, QString(), Variant(), 0, calc, calc->Total()});
    return totals;
}

void TDQPageGenerator::SavePageTotals()
{
    FKeepPage_Totals = PageTotals();
    FKeepPage_TotalRows.clear();
}

void TDQPageGenerator::KeepPageTotalRow(TDQBand *aBand, const QString &aKey, const Variant &aValue)
{
    FKeepPage_TotalRows.append({aBand, aKey, aValue});
}

void TDQPageGenerator::KeepPageCalcRow(TDQCalcMemoView *aCalc, double aValue, int64_t aUnits)
{
    FKeepPage_TotalRows.append({nullptr, QString(), Variant(aValue), aCalc, aUnits});
}

void TDQPageGenerator::KeepPageLine(TDQBand *aBand)
{
    if (FKeepPage_Count <= 0)
        return;
    // The headers above it head a row now.
    FKeepPage_Inner.removeIf([](const TKeepInner &aIn) { return aIn.Tail; });
    ++FKeepPage_Lines[aBand];
    if (aBand->PrintColumns() > 1 && !aBand->GetPrintColumnFirst())
        ++FKeepPage_ColumnLines[aBand][aBand->Run().FCurrentColumn];
}

void TDQPageGenerator::KeepPageBand(TDQBand *aBand)
{
    if (FKeepPage_Count <= 0 || FKeepPage_PageNo < 0)
        return;
    FKeepPage_Bands.insert(aBand);
    for (TKeepInner &in : FKeepPage_Inner)
        in.Bands.insert(aBand);
}

bool TDQPageGenerator::KeepInnerPart()
{
    // A request made before any row of the kept part printed begins below
    // the part's headers only: moved on its own, it would leave them
    // without a row. The first one made after a row may move.
    const auto holdsNoRow = [](const TKeepInner &aIn) {
        return std::all_of(aIn.Lines.cbegin(), aIn.Lines.cend(), [](int32_t aLines) { return aLines <= 0; });
    };
    while (!FKeepPage_Inner.isEmpty() && holdsNoRow(FKeepPage_Inner.first()))
        FKeepPage_Inner.removeFirst();
    if (FKeepPage_Inner.isEmpty())
        return false;
    const TKeepInner in = FKeepPage_Inner.takeFirst();
    // What printed before it stays where it is: its outline entries join
    // the outline there.
    if (TStringList *lines = OutlineOf(FCurrentEndPages))
        for (const auto &e : FKeepPage_OutLines.mid(0, in.OutLines))
            lines->Add(OutlineLine(e.Caption, e.PageNo, Pixels(e.Top), e.Level));
    FKeepPage_OutLines.remove(0, std::min(in.OutLines, FKeepPage_OutLines.size()));
    FKeepPage_PageNo = in.PageNo;
    FKeepPage_SavePos = in.SavePos;
    FKeepPage_OffsetLeft = in.OffsetLeft;
    FKeepPage_OffsetColumnsLeft = in.OffsetColumnsLeft;
    FKeepPage_OffsetTop = in.OffsetTop;
    FKeepPage_AtPageStart = false;
    for (auto it = in.Lines.cbegin(); it != in.Lines.cend(); ++it)
        FKeepPage_Lines[it.key()] -= it.value();
    // A band with no row left in the part is no row of it: a part of
    // headers only holds none.
    FKeepPage_Lines.removeIf([](const auto &it) { return it.value() <= 0; });
    for (auto it = in.ColumnLines.cbegin(); it != in.ColumnLines.cend(); ++it)
        for (auto c = it.value().cbegin(); c != it.value().cend(); ++c)
            FKeepPage_ColumnLines[it.key()][c.key()] -= c.value();
    FKeepPage_Bands = in.Bands;
    FKeepPage_Totals = in.Totals;
    FKeepPage_TotalRows.remove(0, std::min(in.TotalRows, FKeepPage_TotalRows.size()));
    // The later ones counted from where the kept part began before.
    for (TKeepInner &next : FKeepPage_Inner) {
        for (auto it = in.Lines.cbegin(); it != in.Lines.cend(); ++it)
            next.Lines[it.key()] -= it.value();
        for (auto it = in.ColumnLines.cbegin(); it != in.ColumnLines.cend(); ++it)
            for (auto c = it.value().cbegin(); c != it.value().cend(); ++c)
                next.ColumnLines[it.key()][c.key()] -= c.value();
        next.TotalRows = std::max<qsizetype>(0, next.TotalRows - in.TotalRows);
        next.OutLines = std::max<qsizetype>(0, next.OutLines - in.OutLines);
    }
    return true;
}

void TDQPageGenerator::TakePageTotalsAlong()
{
    for (const TKeptTotal &t : std::as_const(FKeepPage_Totals))
        if (t.Calc)
            t.Calc->SetTotal(t.CalcTotal);
        else if (TDQBand::TAggrSlot *slot = t.Band->FindAggrSlot(t.Key)) {
            slot->Value = t.Value;
            slot->Included = t.Included;
        }
    FKeepPage_MovingTotalRows += FKeepPage_TotalRows;
    FKeepPage_TotalRows.clear();
    for (auto it = FKeepPage_Lines.begin(); it != FKeepPage_Lines.end(); ++it)
        FKeepPage_MovingLines[it.key()] += it.value();
    FKeepPage_Lines.clear();
    for (auto it = FKeepPage_ColumnLines.cbegin(); it != FKeepPage_ColumnLines.cend(); ++it)
        for (auto c = it.value().cbegin(); c != it.value().cend(); ++c)
            FKeepPage_MovingColumnLines[it.key()][c.key()] += c.value();
    FKeepPage_ColumnLines.clear();
    FKeepPage_MovingBands.unite(FKeepPage_Bands);
    FKeepPage_Bands.clear();
}

void TDQPageGenerator::LandPageTotals()
{
    // The footers of the page left behind have restarted the totals: the
    // part's rows are the first of the page it lands on. They stay the
    // part's, should it move on again.
    const QList<TKeptTotalRow> rows = std::exchange(FKeepPage_MovingTotalRows, {});
    // A request carried along begins after the part's rows before it.
    auto totalsBefore = [this](qsizetype aRow) {
        for (TKeepInner &in : FKeepPage_MovingInner)
            if (in.TotalRows == aRow)
                in.Totals = PageTotals();
    };
    for (qsizetype i = 0; i < rows.size(); ++i) {
        totalsBefore(i);
        const TKeptTotalRow &r = rows[i];
        if (r.Calc)
            r.Calc->AddRow(r.Value.AsDouble(), r.Units);
        else if (TDQBand::TAggrSlot *slot = r.Band->FindAggrSlot(r.Key))
            TDQBand::AddToSlot(*slot, r.Value);
    }
    for (TKeepInner &in : FKeepPage_MovingInner)
        if (in.TotalRows >= rows.size())
            in.Totals = PageTotals();
    FKeepPage_TotalRows = rows + FKeepPage_TotalRows;
    // Its rows fill the lines of the page or column it lands on.
    const QHash<TDQBand *, int32_t> lines = std::exchange(FKeepPage_MovingLines, {});
    for (auto it = lines.begin(); it != lines.end(); ++it) {
        it.key()->Run().FNowLine += it.value();
        it.key()->Run().FPageLines += it.value();
        FKeepPage_Lines[it.key()] += it.value();
    }
    FKeepPage_Bands.unite(std::exchange(FKeepPage_MovingBands, {}));
}

int32_t TDQPageGenerator::KeepStartX() const
{
    // After the last column of a row of columns printed across, whatever
    // prints next (the next row or a band after the columns) starts at the
    // left of the columns, below them: so does a part kept from here. Taken
    // from the column the last row stands in, the part would land shifted
    // left by that many columns, its rows over one another.
    const TDQBand *last = FLastPrintBand;
    if (last && !FDrawRepeatHeader && last->PrintColumns() > 1 && last->GetPrintColumnFirst() &&
        last->Run().FCurrentColumn >= last->PrintColumns())
        return last->FSaveXAdjust;
    return FmmCurrentX;
}

void TDQPageGenerator::KeepAnchor(bool aAtPageStart)
{
    TDQReport *master = MasterOf(FParentReport);
    FKeepPage_PageNo = master->Build().FPageNo;
    FKeepPage_SavePos = FCurrentEndPages->PageStream(FKeepPage_PageNo)->Size();
    FKeepPage_OffsetLeft = KeepStartX() + FPage.PageBuild().FmmOffsetX;
    const TDQBand *last = FLastPrintBand;
    FKeepPage_OffsetColumnsLeft =
        (last && last->PrintColumns() > 1 && last->Run().FCurrentColumn > 1 ? last->FSaveXAdjust : FmmCurrentX) +
        FPage.PageBuild().FmmOffsetX;
    FKeepPage_OffsetTop = FmmCurrentY + FPage.PageBuild().FmmOffsetY;
    FKeepPage_AtPageStart = aAtPageStart;
    FKeepPage_Lines.clear();
    FKeepPage_ColumnLines.clear();
    FKeepPage_Bands.clear();
    FKeepPage_Copies.clear();
    SavePageTotals();
    FKeepPage_CrossStrips = 0;
    FKeepPage_CrossOpened.clear();
    FKeepPage_Inner.clear();
}

void TDQPageGenerator::KeepPartReaches(int32_t aTop)
{
    TDQReport *master = MasterOf(FParentReport);
    if (FKeepPage_Count <= 0 || FKeepPage_PageNo < 0 || FKeepPage_PageNo != master->Build().FPageNo)
        return;
    const int32_t top = aTop + FPage.PageBuild().FmmOffsetY;
    FKeepPage_OffsetTop = std::min(FKeepPage_OffsetTop, top);
    // (The requests made inside it hold the row as well.)
    for (TKeepInner &in : FKeepPage_Inner)
        if (in.PageNo == FKeepPage_PageNo)
            in.OffsetTop = std::min(in.OffsetTop, top);
}

void TDQPageGenerator::KeepPartBeginsInColumn(int64_t aSize, int32_t aTop)
{
    TDQReport *master = MasterOf(FParentReport);
    if (FKeepPage_Count <= 0 || FKeepPage_PageNo < 0 || FKeepPage_PageNo != master->Build().FPageNo ||
        KeptPartMoving())
        return;
    // Left where the row was first met, the part would seem to end as far
    // below that place as the row reaches in its new column: far shorter
    // than it is, it would move to pages that do not hold it.
    // (A part that holds rows in the column before is restacked by column
    // when it moves: its top stays where it began.)
    if (FKeepPage_SavePos < aSize)
        return;
    const int32_t top = aTop + FPage.PageBuild().FmmOffsetY;
    FKeepPage_OffsetTop = top;
    for (TKeepInner &in : FKeepPage_Inner)
        if (in.PageNo == FKeepPage_PageNo)
            in.OffsetTop = top;
}

bool TDQPageGenerator::AddKeepPageBand(TDQBand *aBand)
{
    if (FEmptyPageFlag || !FCurrentEndPages)
        return false;
    if (!FKeepPage_Stream)
        FKeepPage_Stream = std::make_unique<TMemoryStream>();
    if (FKeepPage_Count <= 0) {
        KeepAnchor(false);
    } else if (FKeepPage_PageNo >= 0 && !KeptPartMoving()) {
        KeepInnerHere(aBand);
    }
    ++FKeepPage_Count;
    return true;
}

void TDQPageGenerator::KeepHeadersHere()
{
    if (FKeepPage_Count <= 0 || FKeepPage_PageNo < 0 || KeptPartMoving() || !FCurrentEndPages ||
        FKeepPage_Lines.isEmpty() ||
        std::any_of(FKeepPage_Inner.cbegin(), FKeepPage_Inner.cend(), [](const TKeepInner &aIn) { return aIn.Tail; }))
        return;
    KeepInnerHere(nullptr, true);
}

void TDQPageGenerator::KeepInnerHere(TDQBand *aBand, bool aTail)
{
    // (Where it begins, as KeepAnchor takes it.)
    const int32_t offsetX = FPage.PageBuild().FmmOffsetX;
    const TDQBand *last = FLastPrintBand;
    const int pageNo = MasterOf(FParentReport)->Build().FPageNo;
    FKeepPage_Inner.append(
        {aBand, pageNo, FCurrentEndPages->PageStream(pageNo)->Size(), KeepStartX() + offsetX,
         (last && last->PrintColumns() > 1 && last->Run().FCurrentColumn > 1 ? last->FSaveXAdjust : FmmCurrentX) +
             offsetX,
         FmmCurrentY + FPage.PageBuild().FmmOffsetY, FKeepPage_Lines, FKeepPage_ColumnLines, PageTotals(),
         FKeepPage_TotalRows.size(), FKeepPage_OutLines.size(), {}, aTail});
}

void TDQPageGenerator::ReopenWaitingInner()
{
    const QList<TDQBand *> waiting = std::exchange(FKeepPage_Waiting, {});
    if (FKeepPage_Count <= 0 || FKeepPage_PageNo < 0 || KeptPartMoving() || !FCurrentEndPages)
        return;
    // Only below what landed: where nothing did, the part they would begin
    // is the kept part itself.
    const int pageNo = MasterOf(FParentReport)->Build().FPageNo;
    if (FKeepPage_PageNo != pageNo || FCurrentEndPages->PageStream(pageNo)->Size() <= FKeepPage_SavePos)
        return;
    for (TDQBand *b : waiting)
        KeepInnerHere(b);
}

void TDQPageGenerator::DeleteKeepPageBand(TDQBand *aBand)
{
    if (FKeepPage_Count <= 0)
        return;
    --FKeepPage_Count;
    for (QList<TKeepInner> *list : {&FKeepPage_Inner, &FKeepPage_MovingInner})
        for (qsizetype i = list->size() - 1; i >= 0; --i)
            if ((*list)[i].Band == aBand) {
                list->removeAt(i);
                break;
            }
    FKeepPage_Waiting.removeOne(aBand);
    // Entries made while an outer request stays open may still move with
    // its part: they join the outline once, when keeping ends.
    if (FKeepPage_Count < 1) {
        FlushKeptOutlines(this);
        FKeepPage_Blind = false;
        if (FKeepPage_Stream)
            FKeepPage_Stream->Clear();
        FKeepPage_Totals.clear();
        FKeepPage_TotalRows.clear();
        FKeepPage_MovingTotalRows.clear();
        FKeepPage_Lines.clear();
        FKeepPage_MovingLines.clear();
        FKeepPage_ColumnLines.clear();
        FKeepPage_MovingColumnLines.clear();
        FKeepPage_Inner.clear();
        FKeepPage_MovingInner.clear();
        FKeepPage_Waiting.clear();
        FKeepPage_Copies.clear();
        FKeepPage_MovingCopies.clear();
    }
}

bool TDQPageGenerator::KeptPartStays() const
{
    // A kept part that already starts its page gains nothing by moving: it
    // breaks here and keeping goes on from the next page. (Unless it holds
    // no row yet, only headers, and the page column it starts is shorter
    // than where the break leads.)
    if (FKeepPage_AtPageStart && !(FKeepPage_Lines.isEmpty() && BreakLeadsToMoreRoom()))
        return true;
    // A band already split across the break printed its first part at the
    // foot of the kept part: moved along to where they would fill all the
    // room (as they fill it here), they would leave the band's rest none.
    if (TDQBand *b = FBreakingBand; b && b->FInPageBreakFlag && !b->FFirstPage) {
        // The part printed in a later band column may end below the Y the
        // columns reached, and begin above where keeping began (at the top
        // of that column).
        const int32_t offsetY = FPage.PageBuild().FmmOffsetY;
        const int32_t bottom = std::max(FmmCurrentY, b->FmmTop + b->FMaxY);
        const int32_t top = std::min(FKeepPage_OffsetTop, b->FmmTop + offsetY);
        if (bottom + offsetY - top >= RoomAfterBreak(false))
            return true;
    }
    // A row past the line limit when the kept part holds as many rows of
    // its band as a page takes (in all its band columns): moved, the part
    // would fill the next page as it fills this one, and the row would
    // move on again.
    if (TDQBand *b = FBreakingBand;
        b && b->LinesPerPage() > 0 &&
        FKeepPage_Lines.value(b) >= int64_t(b->LinesPerPage()) * std::max(1, b->PrintColumns()))
        return true;
    // Nor does a part that would not fit where the break leads with the
    // band that breaks: it would only go past that page's bottom or leave
    // the band on its own again.
    return !(FKeepPage_Stream && FKeepPage_Stream->Size() > 0) &&
           KeptPartGainsNothing(FmmCurrentY + FPage.PageBuild().FmmOffsetY - FKeepPage_OffsetTop);
}

void TDQPageGenerator::TransferToCachePage()
{
    if (FKeepPage_Count <= 0 || !FCurrentEndPages || FKeepPage_PageNo < 0)
        return;
    // Where the whole kept part cannot move, the part of a request made
    // inside it may.
    while (KeptPartStays())
        if (!KeepInnerPart()) {
            FKeepPage_PageNo = -1;
            FKeepPage_Inner.clear();
            return;
        }
    // What keeping began with from now on, wherever the part lands. A kept
    // group header that asked to be kept inside it and then found no room
    // begins its own part again below where the kept part lands: there too
    // it may move on to its rows without the rest.
    for (const TKeepInner &in : std::as_const(FKeepPage_Inner))
        if (in.Band && in.Band == FBreakingBand && in.Band->FBandType == dqbtGroupHeader &&
            in.PageNo == FKeepPage_PageNo && in.SavePos >= FCurrentEndPages->PageStream(in.PageNo)->Size() &&
            in.OffsetTop >= FmmCurrentY + FPage.PageBuild().FmmOffsetY)
            FKeepPage_Waiting.append(in.Band);
    // Those that began inside the part, with something of it after them,
    // move with it.
    QList<TKeepInner> inside;
    if (TStream *from = FCurrentEndPages->PageStream(FKeepPage_PageNo))
        for (TKeepInner in : std::as_const(FKeepPage_Inner))
            if (in.PageNo == FKeepPage_PageNo && in.SavePos >= FKeepPage_SavePos && in.SavePos < from->Size()) {
                in.SavePos -= FKeepPage_SavePos;
                inside << in;
            }
    FKeepPage_Inner.clear();
    // Moved already by an enclosing break (a column break ending in a
    // page break): the buffer holds it.
    if (FKeepPage_Stream && FKeepPage_Stream->Size() > 0)
        return;
    TStream *saved = FCurrentEndPages->PageStream(FKeepPage_PageNo);
    const int64_t end = saved->Size();
    // The first pass of two places no objects: a part that took room
    // moves all the same, so that the pass counts the pages the last one
    // makes.
    TDQReport *master = MasterOf(FParentReport);
    const bool placing = !master || !master->FDoublePass || master->Build().FFinalPass || FAlwayPlaceOnEndPage ||
                         master->Build().HaveHookObject;
    const int32_t height = FmmCurrentY + FPage.PageBuild().FmmOffsetY - FKeepPage_OffsetTop;
    if (!placing && height > 0 && (FKeepPage_SavePos < 0 || FKeepPage_SavePos >= end)) {
        // Nothing placed to compare: the part holds what printed below
        // where it began.
        FRestartCarried = FRestartPageNo == FKeepPage_PageNo && FKeepPage_OffsetTop <= FRestartTop;
        CarryRestart(FKeepPage_OffsetTop, true);
        TakeKeptCrossColumns(FKeepPage_PageNo);
        FKeepPage_Height = height;
        FKeepPage_Blind = true;
        FKeepPage_PageNo = -1;
        FKeepPage_MovingOutLines += FKeepPage_OutLines;
        FKeepPage_OutLines.clear();
        TakePageTotalsAlong();
        return;
    }
    if (FKeepPage_SavePos < 0 || FKeepPage_SavePos >= end) {
        // Nothing was written since keeping began: nothing to move; the
        // keeping goes on from where the break leads.
        FKeepPage_PageNo = -1;
        return;
    }
    FRestartCarried = FRestartPageNo == FKeepPage_PageNo && FKeepPage_SavePos <= FRestartPos;
    CarryRestart(FKeepPage_SavePos, false);
    if (!FKeepPage_Stream)
        FKeepPage_Stream = std::make_unique<TMemoryStream>();
    FKeepPage_Stream->Clear();
    FKeepPage_Columns = {};
    if (TDQBand *b = FLastPrintBand; b && b->PrintColumns() > 1) {
        // A band after the columns that breaks starts below all of them:
        // the band itself went on where its rows in its column ended.
        TDQBand *breaking = FBreakingBand;
        const bool after = breaking && breaking != b && breaking->ColumnOwner() != b;
        FKeepPage_Columns = {b,
                             b->FSaveXAdjust + FPage.PageBuild().FmmOffsetX,
                             std::max<int32_t>(1, b->FmmColumnWidth + b->FmmColumnGap),
                             b->PrintColumns(),
                             b->FSaveLastY + FPage.PageBuild().FmmOffsetY,
                             !b->GetPrintColumnFirst(),
                             (after ? b->FColumnY : FmmCurrentY) + FPage.PageBuild().FmmOffsetY,
                             b->FSaveMaxY + FPage.PageBuild().FmmOffsetY,
                             {}};
    }
    // Rows of a band in columns the part holds although a band after them
    // printed last.
    FKeepPage_BandColumns = {};
    if (!FKeepPage_Columns.Band)
        for (TDQBand *b : std::as_const(FKeepPage_Bands))
            if (b->PrintColumns() > 1 && !b->GetPrintColumnFirst()) {
                FKeepPage_BandColumns = {b,
                                         b->FSaveXAdjust + FPage.PageBuild().FmmOffsetX,
                                         std::max<int32_t>(1, b->FmmColumnWidth + b->FmmColumnGap),
                                         b->PrintColumns(),
                                         0,
                                         true,
                                         0,
                                         0,
                                         {}};
                break;
            }
    for (auto it = FKeepPage_Lines.cbegin(); it != FKeepPage_Lines.cend(); ++it)
        FKeepPage_Columns.NowLines[it.key()] = it.key()->Run().FNowLine;
    // The kept bands' height: where the band that did not fit would have
    // started, less where keeping began.
    FKeepPage_Height = FmmCurrentY + FPage.PageBuild().FmmOffsetY - FKeepPage_OffsetTop;
    FKeepPage_MovingCopies.clear();
    for (const TKeptCopy &c : std::as_const(FKeepPage_Copies))
        if (c.Begin >= FKeepPage_SavePos && c.End <= end)
            FKeepPage_MovingCopies.append(
                {c.Band, c.Begin - FKeepPage_SavePos, c.End - FKeepPage_SavePos, c.Left, c.Pitch, c.Top});
    FKeepPage_Copies.clear();
    saved->SetPosition(FKeepPage_SavePos);
    FKeepPage_Stream->CopyFrom(saved, end - FKeepPage_SavePos);
    saved->SetSize(FKeepPage_SavePos);
    saved->SetPosition(FKeepPage_SavePos);
    FKeepPage_MovingInner = inside;
    TakeKeptCrossColumns(FKeepPage_PageNo);
    FKeepPage_PageNo = -1;
    // What the cut part's bands entered in the outline goes with it, and
    // their rows' share of the page's totals.
    FKeepPage_MovingOutLines += FKeepPage_OutLines;
    FKeepPage_OutLines.clear();
    TakePageTotalsAlong();
}

bool TDQPageGenerator::KeptPartMoving() const
{
    return FKeepPage_Count > 0 && ((FKeepPage_Stream && FKeepPage_Stream->Size() > 0) || FKeepPage_Blind);
}

bool TDQPageGenerator::KeptPartWouldMove() const
{
    return FKeepPage_Count > 0 && !FKeepPage_AtPageStart && FKeepPage_PageNo >= 0;
}

bool TDQPageGenerator::TransferFromCachePage(bool aAtCurrentY)
{
    const TKeptColumns columns = std::exchange(FKeepPage_Columns, TKeptColumns{});
    const TKeptColumns bandColumns = std::exchange(FKeepPage_BandColumns, TKeptColumns{});
    FKeepPage_LandedBand = nullptr;
    if (FKeepPage_Count <= 0 || !FCurrentEndPages)
        return false;
    TDQReport *report = FParentReport;
    TDQReport *master = MasterOf(report);
    const bool moving = FKeepPage_Stream && FKeepPage_Stream->Size() > 0;
    // The kept part starts here now: a later break moves it from here.
    const int32_t startY = FmmCurrentY;
    const int32_t oldTop = FKeepPage_OffsetTop, oldLeft = FKeepPage_OffsetLeft;
    const int32_t oldColumnsLeft = FKeepPage_OffsetColumnsLeft;
    const auto crossStrips = int32_t(FKeepPage_CrossStreams.size());
    KeepAnchor(FEmptyPageFlag);
    LandPageTotals();
    const QList<TKeepInner> carried = std::exchange(FKeepPage_MovingInner, {});
    const QList<TRestartMark> restarts = std::exchange(FKeepPage_MovingRestarts, {});
    // The part's rows by band column land in the column the band goes on
    // in, or, moved over its columns, each in the column it lands in.
    TDQBand *spreadBand = nullptr;
    int64_t spreadFrom = 0;
    TScopeExit landColumnLines([this, &spreadBand, &spreadFrom,
                                lines = std::exchange(FKeepPage_MovingColumnLines, {})] {
        for (auto it = lines.cbegin(); it != lines.cend(); ++it)
            for (auto c = it.value().cbegin(); c != it.value().cend(); ++c) {
                TDQBand *band = it.key();
                const auto column =
                    int32_t(band == spreadBand ? c.key() - spreadFrom : band->Run().FCurrentColumn);
                band->Run().AddColumnLines(column, c.value());
                FKeepPage_ColumnLines[band][column] += c.value();
            }
    });
    if (FKeepPage_Blind && !moving) {
        // A part of the first pass, which placed nothing: it takes its room.
        FKeepPage_Blind = false;
        FKeepPage_MovingOutLines.clear();
        PutKeptCrossColumns(crossStrips, 0, 0);
        if (aAtCurrentY)
            FmmCurrentY = std::max(FmmCurrentY, startY + FKeepPage_Height);
        FEmptyPageFlag = FBelowHeaders = false;
        return false;
    }
    FKeepPage_Blind = false;
    if (!moving) {
        // What was kept so far stays where it is from now on.
        FlushKeptOutlines(this);
        FKeepPage_CrossStreams.clear();
        return false;
    }
    TStream *target = FCurrentEndPages->PageStream(master->Build().FPageNo);
    int32_t bottom = 0;
    // A row kept in a later column printed downwards stands above where
    // keeping began: the part lands with its highest object on top.
    int32_t top = oldTop;
    TMemoryStream *buffer = FKeepPage_Stream.get();
    // Rows of a band in columns: the column each object stood in, the first
    // and last of them, and the top of each.
    const bool inColumns = columns.Band && aAtCurrentY;
    auto columnOf = [&](const TDQView *aView) {
        return std::clamp<int64_t>((int64_t(aView->FmmLeft) - columns.X0) / columns.Pitch, 0, columns.Count - 1);
    };
    // Rows printed downwards in band columns land one column below the
    // other where they all fit in the column they land in: the columns
    // start afresh there, and printed there the rows would not have needed
    // a later one. (A header printed again over a later column stays
    // behind with it.)
    int32_t restackDy = 0;
    // (Laid out anew, the part's objects no longer stand where the
    // requests made inside it began.)
    bool rewritten = false;
    if (const TKeptColumns stack = inColumns ? columns : bandColumns;
        aAtCurrentY && stack.Down && stack.Pitch > 0 && stack.Count > 1) {
        struct TObject
        {
            std::unique_ptr<TDQView> View;
            uint8_t Code = 0;
            QString ClassName;
            int64_t Column = 0;
            bool InColumns = false; // of a band printed in the columns
        };
        // (Known by name: the objects the part's bands print, each with
        // its band; a band takes its whole height, not only its objects'.)
        QHash<QString, std::pair<const TDQView *, const TDQBand *>> bandOf;
        for (TDQBand *b : std::as_const(FKeepPage_Bands))
            for (const TDQView *v : std::as_const(b->Run().FObjects))
                if (!v->Name().isEmpty())
                    bandOf.insert(v->Name(), {v, b});
        auto printsInColumns = [&](const TDQView *aView) {
            const TDQBand *b = bandOf.value(aView->Name()).second;
            const TDQBand *owner = b && b->FPrintedColumnOwner ? b->FPrintedColumnOwner : b;
            return owner && owner->PrintColumns() > 1 && !owner->GetPrintColumnFirst();
        };
        auto bottomOf = [&](const TDQView *aView) {
            const int32_t bottom = aView->FmmTop + aView->FmmHeight;
            const auto [design, band] = bandOf.value(aView->Name());
            return band ? std::max(bottom, aView->FmmTop - design->FmmTop + band->FmmHeight) : bottom;
        };
        std::vector<TObject> objects;
        const QList<TKeptCopy> &copies = FKeepPage_MovingCopies;
        int64_t first = stack.Count;
        buffer->SetPosition(0);
        for (;;) {
            const int64_t at = buffer->Position();
            TObject o;
            o.View = DQReadPlacedObject(buffer, report, o.Code, o.ClassName);
            if (!o.View)
                break;
            if (std::any_of(copies.cbegin(), copies.cend(),
                            [&](const TKeptCopy &c) { return at >= c.Begin && at < c.End; }))
                continue;
            if (!dynamic_cast<TDQOutlineView *>(o.View.get())) {
                o.Column = std::clamp<int64_t>((int64_t(o.View->FmmLeft) - stack.X0) / stack.Pitch, 0, stack.Count - 1);
                o.InColumns = printsInColumns(o.View.get());
                first = std::min(first, o.Column);
            }
            objects.push_back(std::move(o));
        }
        // In the order they printed: a row of a later column that would
        // stand beside what is placed already goes below it, and all that
        // follows moves down as far.
        auto restack = [&](bool aPlace) {
            int64_t column = first;
            int32_t dy = 0, low = INT32_MIN;
            for (TObject &o : objects) {
                if (o.InColumns) {
                    if (o.Column > column && o.View->FmmTop + dy < low)
                        dy = low - o.View->FmmTop;
                    column = o.Column;
                }
                if (aPlace) {
                    if (o.InColumns)
                        o.View->FmmLeft -= int32_t((o.Column - first) * stack.Pitch);
                    o.View->FmmTop += dy;
                    // (Written as placed objects are: their text read back.)
                    if (!dynamic_cast<TDQOutlineView *>(o.View.get()))
                        o.View->Memo1()->Assign(o.View->Memo());
                    DQWritePlacedObject(buffer, o.View.get(), o.Code, o.ClassName);
                }
                if (!dynamic_cast<TDQOutlineView *>(o.View.get()))
                    low = std::max(low, bottomOf(o.View.get()) + (aPlace ? 0 : dy));
            }
            return std::pair{dy, low};
        };
        if (std::any_of(objects.cbegin(), objects.cend(),
                        [&](const TObject &o) { return o.InColumns && o.Column > first; })) {
            const auto [dy, low] = restack(false);
            int32_t top = oldTop;
            for (const TObject &o : objects)
                if (!dynamic_cast<TDQOutlineView *>(o.View.get()))
                    top = std::min(top, o.View->FmmTop);
            // (And the band that broke still fits below it.)
            const int64_t need = std::max<int64_t>(int64_t(low) - top, int64_t(FKeepPage_Height) + dy) +
                                 (FBreakingBand ? FBreakingNeed : 0);
            if (need <= int64_t(FmmCurrentBottomY) - FPage.ColumnFooterHeight() - startY) {
                rewritten = true;
                buffer->Clear();
                restackDy = restack(true).first;
                // The headers printed again over the later columns stay
                // behind: their columns count from the one the rows go on
                // in, so that they print again over the next one.
                for (const TKeptCopy &c : std::as_const(FKeepPage_MovingCopies))
                    c.Band->Run().FCurrentColumn =
                        std::min(c.Band->Run().FCurrentColumn, std::max(1, stack.Band->Run().FCurrentColumn));
                FKeepPage_MovingCopies.clear();
            }
        }
    }
    // A header printed again in a band's next column heads the rows the
    // part holds in that column. Where the break has just printed that
    // header again itself, the copy stays behind if it would land where
    // the break printed it (the part would show it twice, one under the
    // other), or if it heads none of the part's rows: the header's columns
    // count afresh from the break, so it prints again over that column
    // when the rows reach it. (Where it lands: as the part's objects move
    // below, by the column the part begins in.)
    bool allLeftBehind = false;
    struct TLevelCopy
    {
        QByteArray Bytes;
        int32_t ShiftX, ShiftY;
        TKeptCopy Copy; // where it stands once levelled
    };
    QList<TLevelCopy> levelled;
    // The copies the part still carries (where they stand in it now).
    QList<TKeptCopy> carriedCopies;
    if (const QList<TKeptCopy> copies = std::exchange(FKeepPage_MovingCopies, {}); !copies.isEmpty()) {
        struct TPlaced
        {
            int64_t At;
            int64_t Column;
            int32_t Left;
        };
        QList<TPlaced> objects;
        buffer->SetPosition(0);
        for (;;) {
            const int64_t at = buffer->Position();
            uint8_t code = 0;
            QString className;
            const std::unique_ptr<TDQView> view = DQReadPlacedObject(buffer, report, code, className);
            if (!view)
                break;
            if (!dynamic_cast<TDQOutlineView *>(view.get()))
                objects.append({at, inColumns ? columnOf(view.get()) : 0, view->FmmLeft});
        }
        auto within = [](const TKeptCopy &aCopy, int64_t aAt) { return aAt >= aCopy.Begin && aAt < aCopy.End; };
        auto headsNothing = [&](const TKeptCopy &aCopy) {
            return std::none_of(objects.cbegin(), objects.cend(), [&](const TPlaced &o) {
                return o.Left >= aCopy.Left && o.Left - aCopy.Left < aCopy.Pitch &&
                       std::none_of(copies.cbegin(), copies.cend(),
                                    [&](const TKeptCopy &c) { return within(c, o.At); });
            });
        };
        // (Only a column break prints headers again before writing back.)
        const QHash<TDQBand *, TBreakPlace> printedAt = FInColumnBreak ? FBreakPrinted : QHash<TDQBand *, TBreakPlace>();
        QList<bool> headsNone;
        for (const TKeptCopy &c : copies)
            headsNone << (printedAt.contains(c.Band) && headsNothing(c));
        int64_t first = columns.Count;
        for (const TPlaced &o : std::as_const(objects)) {
            bool dropped = false;
            for (qsizetype k = 0; k < copies.size(); ++k)
                dropped = dropped || (headsNone[k] && within(copies[k], o.At));
            if (!dropped)
                first = std::min(first, o.Column);
        }
        const int32_t toX = FmmCurrentX + FPage.PageBuild().FmmOffsetX;
        const int32_t shiftX = toX - (inColumns && first < columns.Count ? int32_t(columns.X0 + first * columns.Pitch) : oldLeft);
        auto landedX = [&](int32_t aX) {
            return !inColumns && aX < oldLeft && oldColumnsLeft < oldLeft ? aX + toX - oldColumnsLeft : aX + shiftX;
        };
        QByteArray kept;
        int64_t from = 0, removed = 0;
        const QByteArray &bytes = buffer->Bytes();
        for (qsizetype k = 0; k < copies.size(); ++k) {
            const TKeptCopy &c = copies[k];
            const auto printed = printedAt.constFind(c.Band);
            if (c.Begin < from || c.End > bytes.size())
                continue;
            const bool here = printed != printedAt.cend() && landedX(c.Left) == printed->Left;
            // A copy in the header row above where keeping began stands
            // level with the header the break printed, whatever the part
            // below it: it neither lifts the part nor adds to its height.
            // The header's columns counted afresh from the break count the
            // column it heads there: it is not printed over it again.
            const bool level = !headsNone[k] && !here && printed != printedAt.cend() && c.Top < oldTop;
            if (level) {
                levelled.append({bytes.mid(c.Begin, c.End - c.Begin),
                                 landedX(c.Left) - c.Left,
                                 printed->Top - c.Top,
                                 {c.Band, 0, 0, landedX(c.Left), c.Pitch, printed->Top}});
                if (const int32_t column = (landedX(c.Left) - printed->Left) / c.Pitch + 1; column > 1)
                    c.Band->Run().FCurrentColumn = std::max(c.Band->Run().FCurrentColumn, column);
            }
            if (headsNone[k] || here || level) {
                kept += bytes.mid(from, c.Begin - from);
                removed += c.End - c.Begin;
                from = c.End;
            } else {
                carriedCopies.append({c.Band, c.Begin - removed, c.End - removed, c.Left, c.Pitch, c.Top});
            }
        }
        if (from > 0) {
            rewritten = true;
            kept += bytes.mid(from);
            allLeftBehind = kept.isEmpty();
            buffer->Clear();
            buffer->WriteBuffer(kept.constData(), kept.size());
        }
    }
    int64_t firstColumn = columns.Count, lastColumn = -1;
    QMap<int64_t, int32_t> columnTop;
    int32_t objectsTop = INT32_MAX;
    buffer->SetPosition(0);
    DQReadPlacedObjects(buffer, report, [&](TDQView *view, uint8_t, const QString &) {
        if (dynamic_cast<TDQOutlineView *>(view))
            return;
        top = std::min(top, view->FmmTop);
        objectsTop = std::min(objectsTop, view->FmmTop);
        if (inColumns) {
            const int64_t c = columnOf(view);
            firstColumn = std::min(firstColumn, c);
            lastColumn = std::max(lastColumn, c);
            columnTop[c] = columnTop.contains(c) ? std::min(columnTop[c], view->FmmTop) : view->FmmTop;
        }
    });
    // Printed downwards over more than one column, each column of the part
    // moves up on its own.
    const bool placeColumns = inColumns && columns.Down && lastColumn > firstColumn;
    // A row of a band printed across may stand below where keeping began
    // (its columns went on below the tallest row of the ones before): the
    // part lands with its highest object on top, and takes no room for
    // the space above it.
    int32_t height = allLeftBehind ? 0 : FKeepPage_Height + restackDy;
    if (inColumns && objectsTop != INT32_MAX && objectsTop > oldTop) {
        height -= objectsTop - oldTop;
        top = objectsTop;
    }
    const int32_t landY = aAtCurrentY ? startY + FPage.PageBuild().FmmOffsetY : 0;
    const int32_t shift = -top + landY;
    // Across too: a part kept in one page column lands in the column the
    // break led to; a part of a band's later columns lands in its first.
    const int32_t shiftX =
        FmmCurrentX + FPage.PageBuild().FmmOffsetX -
        (inColumns && lastColumn >= 0 ? int32_t(columns.X0 + firstColumn * columns.Pitch) : oldLeft);
    // The columns the part spans land from the first column on, each at the
    // top of the columns there: where the band's columns began, if that was
    // within the part, or where the part lands.
    const int32_t firstTop = placeColumns ? std::min(oldTop, columnTop.value(firstColumn)) : 0;
    const int32_t runTop = landY + std::max(0, columns.LastY - firstTop);
    // A later column keeps its place against the columns' top (a header
    // printed again above it stays level with the first column's), but
    // none of it lands above where the part lands.
    auto columnShift = [&](int64_t aColumn) {
        if (aColumn == firstColumn)
            return landY - firstTop;
        return std::max(runTop - columns.LastY, landY - columnTop.value(aColumn));
    };
    // Where the part holds where its columns began, they are all its own:
    // rows that went on in later columns only because the first ones were
    // full land from the first column on (the headers above the columns
    // stay above theirs).
    int64_t rowFirst = columns.Count;
    if (placeColumns && firstTop < columns.LastY) {
        buffer->SetPosition(0);
        DQReadPlacedObjects(buffer, report, [&](TDQView *view, uint8_t, const QString &) {
            if (!dynamic_cast<TDQOutlineView *>(view) && view->FmmTop >= columns.LastY)
                rowFirst = std::min(rowFirst, columnOf(view));
        });
    }
    const int64_t rowsBack = rowFirst < columns.Count && rowFirst > firstColumn ? rowFirst - firstColumn : 0;
    // (The column an object stood in is read before it moves across.)
    auto place = [&](TDQView *aView) {
        int64_t back = 0;
        if (!placeColumns || dynamic_cast<TDQOutlineView *>(aView)) {
            aView->FmmTop += placeColumns ? landY - firstTop : shift;
        } else {
            back = aView->FmmTop >= columns.LastY ? rowsBack : 0;
            aView->FmmTop += columnShift(columnOf(aView));
        }
        // What printed at the left of the band columns after them (a
        // footer below a row kept in a later column) lands at the left of
        // where the part lands.
        if (!inColumns && aView->FmmLeft < oldLeft && oldColumnsLeft < oldLeft)
            aView->FmmLeft += FmmCurrentX + FPage.PageBuild().FmmOffsetX - oldColumnsLeft;
        else
            aView->FmmLeft += int32_t(shiftX - back * columns.Pitch);
    };
    int32_t lastBottom = landY, columnsBottom = landY;
    // Rows of a band printed across land in the columns they stood in. A
    // header printed again over such a column before the part began stayed
    // on the page left behind: which columns the rows land in, and which a
    // header the part carries already heads.
    TDQBand *across = nullptr;
    for (TDQBand *b : std::as_const(FKeepPage_Bands))
        if (TDQBand *owner = b->PrintColumns() > 1 ? b : b->FPrintedColumnOwner;
            owner && owner->PrintColumns() > 1 && owner->GetPrintColumnFirst()) {
            across = owner;
            break;
        }
    const int32_t acrossX0 = FmmCurrentX + FPage.PageBuild().FmmOffsetX;
    const int32_t acrossPitch = across ? std::max<int32_t>(1, across->FmmColumnWidth + across->FmmColumnGap) : 1;
    QHash<QString, TDQBand *> headerOf;
    if (across && !placeColumns)
        for (TDQBand *h : across->RepeatHeaderBands())
            for (const TDQView *v : std::as_const(h->Run().FObjects))
                if (!v->Name().isEmpty())
                    headerOf.insert(v->Name(), h);
    int32_t rowsReach = 1;
    QHash<TDQBand *, QSet<int32_t>> headed;
    auto noteColumn = [&](const TDQView *aView) {
        if (!across || placeColumns || dynamic_cast<const TDQOutlineView *>(aView))
            return;
        const auto column = int32_t(std::clamp<int64_t>((int64_t(aView->FmmLeft) - acrossX0) / acrossPitch, 0,
                                                        across->PrintColumns() - 1)) +
                            1;
        if (TDQBand *h = headerOf.value(aView->Name()))
            headed[h].insert(column);
        else
            rowsReach = std::max(rowsReach, column);
    };
    TScopeExit cleanup([this] {
        FKeepPage_Stream->Clear();
        FKeepPage_MovingOutLines.clear();
    });
    // The entries of the part that moves lead to where it lands.
    if (TStringList *lines = OutlineOf(FCurrentEndPages))
        for (const auto &e : FKeepPage_MovingOutLines)
            lines->Add(OutlineLine(e.Caption, master->Build().FPageNo,
                                   Pixels(e.Top + (placeColumns ? landY - firstTop : shift)), e.Level));
    // Where the requests made inside the part (and the restart it carries)
    // begin now: before the first object after where they began, moved as
    // that object moves.
    QList<TKeepInner> reopened;
    qsizetype nextCarried = 0;
    int64_t readFrom = 0, reopenAt = -1, restartAt = -1;
    QList<TRestartMark> landedRestarts;
    // The header copies the part carries stay copies where it lands: a
    // later break that moves the part (or a part of it) on again treats
    // them as such, or one moved on alone would print under the header
    // that break printed again.
    qsizetype nextCopy = 0;
    int64_t copyAt = -1;
    std::optional<std::pair<int32_t, int32_t>> copyShift;
    buffer->SetPosition(0);
    DQReadPlacedObjects(buffer, report, [&](TDQView *view, uint8_t code, const QString &className) {
        const bool last = placeColumns && !dynamic_cast<TDQOutlineView *>(view) && columnOf(view) == lastColumn;
        const bool outline = dynamic_cast<TDQOutlineView *>(view);
        const int64_t readAt = std::exchange(readFrom, buffer->Position());
        if (reopenAt < 0 && nextCarried < carried.size() && carried[nextCarried].SavePos <= readAt)
            reopenAt = target->Size();
        if (restartAt < 0 && landedRestarts.size() < restarts.size() &&
            restarts[landedRestarts.size()].Pos <= readAt)
            restartAt = target->Size();
        const int32_t wasTop = view->FmmTop, wasLeft = view->FmmLeft;
        const int64_t writeAt = target->Size();
        place(view);
        noteColumn(view);
        if (restartAt >= 0 && !outline) {
            for (qsizetype i = landedRestarts.size(); i < restarts.size() && restarts[i].Pos <= readAt; ++i)
                landedRestarts << TRestartMark{restartAt, restarts[i].Top + view->FmmTop - wasTop};
            restartAt = -1;
        }
        for (; !outline && reopenAt >= 0 && nextCarried < carried.size() && carried[nextCarried].SavePos <= readAt;
             ++nextCarried) {
            TKeepInner in = carried[nextCarried];
            in.PageNo = master->Build().FPageNo;
            in.SavePos = reopenAt;
            in.OffsetTop += view->FmmTop - wasTop;
            in.OffsetLeft += view->FmmLeft - wasLeft;
            in.OffsetColumnsLeft += view->FmmLeft - wasLeft;
            // (The part's outline entries have joined the outline here.)
            in.OutLines = 0;
            reopened << in;
        }
        if (!outline)
            reopenAt = -1;
        if (last)
            lastBottom = std::max(lastBottom, view->FmmTop + view->FmmHeight);
        columnsBottom = std::max(columnsBottom, view->FmmTop + view->FmmHeight);
        if (auto *outline = dynamic_cast<TDQOutlineView *>(view)) {
            // The entry leads to the page the kept part ends on.
            outline->FPageNo = master->Build().FPageNo;
            if (PlacesOutlineObjects()) {
                DQWritePlacedObject(target, view, code, className);
            } else if (TStringList *lines = OutlineOf(FCurrentEndPages)) {
                QString text;
                outline->GetOutlineText(text);
                lines->Add(text);
            }
        } else {
            view->Memo1()->Assign(view->Memo());
            DQWritePlacedObject(target, view, code, className);
        }
        bottom = std::max(bottom, view->FmmTop + view->FmmHeight);
        while (nextCopy < carriedCopies.size() && carriedCopies[nextCopy].End <= readAt)
            ++nextCopy;
        if (nextCopy < carriedCopies.size() && readAt >= carriedCopies[nextCopy].Begin) {
            const TKeptCopy &c = carriedCopies[nextCopy];
            if (copyAt < 0)
                copyAt = writeAt;
            if (!outline && !copyShift)
                copyShift = std::pair{view->FmmLeft - wasLeft, view->FmmTop - wasTop};
            if (readFrom >= c.End) {
                if (const int64_t end = target->Size(); end > copyAt && copyShift)
                    FKeepPage_Copies.append(
                        {c.Band, copyAt, end, c.Left + copyShift->first, c.Pitch, c.Top + copyShift->second});
                copyAt = -1;
                copyShift.reset();
                ++nextCopy;
            }
        }
    });
    PutKeptCrossColumns(crossStrips, shiftX, placeColumns ? landY - firstTop : shift);
    for (const TLevelCopy &c : levelled) {
        TMemoryStream copy;
        copy.WriteBuffer(c.Bytes.constData(), c.Bytes.size());
        copy.SetPosition(0);
        const int64_t begin = target->Size();
        DQReadPlacedObjects(&copy, report, [&](TDQView *view, uint8_t code, const QString &className) {
            view->FmmLeft += c.ShiftX;
            view->FmmTop += c.ShiftY;
            noteColumn(view);
            view->Memo1()->Assign(view->Memo());
            DQWritePlacedObject(target, view, code, className);
        });
        // (A copy still, should the part move on.)
        if (const int64_t end = target->Size(); end > begin)
            FKeepPage_Copies.append({c.Copy.Band, begin, end, c.Copy.Left, c.Copy.Pitch, c.Copy.Top});
    }
    // (A part of kept headers only is dealt with as such: KeptHeadersAbove.)
    FEmptyPageFlag = FBelowHeaders = false;
    // The requests made inside the part go on from where it landed (their
    // rows by band column counted as the part's are), and the restart it
    // carries stands there, unless its objects were laid out anew.
    auto reopen = [&] {
        if (rewritten || !levelled.isEmpty())
            return;
        if (!restarts.isEmpty() && landedRestarts.size() == restarts.size() &&
            FRestartPageNo == master->Build().FPageNo)
            LandRestarts(landedRestarts);
        for (TKeepInner &in : reopened) {
            QHash<TDQBand *, QMap<int32_t, int32_t>> columnLines;
            for (auto it = in.ColumnLines.cbegin(); it != in.ColumnLines.cend(); ++it)
                for (auto c = it.value().cbegin(); c != it.value().cend(); ++c) {
                    TDQBand *band = it.key();
                    columnLines[band]
                               [int32_t(band == spreadBand ? c.key() - spreadFrom : band->Run().FCurrentColumn)] +=
                        c.value();
                }
            in.ColumnLines = columnLines;
            FKeepPage_Inner << in;
        }
    };
    if (placeColumns) {
        // The band goes on in the column its moved rows end in, below them;
        // its next columns start at the top of the columns, and what
        // follows the band below the lowest of them.
        TDQBand *band = columns.Band;
        const int32_t offsetY = FPage.PageBuild().FmmOffsetY;
        band->FSaveXAdjust = FmmCurrentX;
        band->Run().FCurrentColumn = int32_t(lastColumn - firstColumn - rowsBack) + 1;
        FmmCurrentX = band->ColumnX(band->Run().FCurrentColumn);
        // Each band's rows in that column are the part's rows there.
        for (auto it = columns.NowLines.cbegin(); it != columns.NowLines.cend(); ++it)
            it.key()->Run().FNowLine = it.value();
        spreadBand = band;
        spreadFrom = firstColumn + rowsBack;
        // (The bands' own heights, not only their objects': where the band
        // went on and how low the columns reached, moved as their columns.)
        const int32_t lastEnd = std::max(lastBottom, columns.Y + columnShift(lastColumn));
        band->FSaveLastY = runTop - offsetY;
        band->FSaveMaxY = std::max({columnsBottom, lastEnd, columns.MaxY + landY - firstTop}) - offsetY;
        FmmCurrentY = lastEnd - offsetY;
        FLastPrintBand = band;
        reopen();
        return true;
    }
    // A header the part carries is printed again in a later band column
    // where it now stands, not where it stood on the page left behind.
    for (TDQBand *b : std::as_const(FKeepPage_Bands))
        if (b->GetReprintOnNewColumn() && b->FSaveTop + FPage.PageBuild().FmmOffsetY >= top) {
            b->FSaveTop += shift;
            b->FLastPageNo = master->Build().FPageNo;
        }
    // Every column the rows land in has its headers above it, as where
    // the rows went on into it from the column before.
    if (rowsReach > 1) {
        TRestoreValue keepX(FmmCurrentX);
        // (They head rows: none of them is left over nothing.)
        TRestoreValue keepRepeated(FRepeated);
        const int32_t savedLeft = std::exchange(across->FSaveXAdjust, acrossX0 - FPage.PageBuild().FmmOffsetX);
        for (int32_t column = 2; column <= rowsReach; ++column) {
            for (auto it = headed.cbegin(); it != headed.cend(); ++it)
                if (it.value().contains(column))
                    it.key()->Run().FCurrentColumn = std::max(it.key()->Run().FCurrentColumn, column);
            FmmCurrentX = across->ColumnX(column);
            across->DrawRepeatHeader(column);
        }
        across->FSaveXAdjust = savedLeft;
    }
    if (aAtCurrentY)
        FmmCurrentY = std::max({FmmCurrentY, bottom - FPage.PageBuild().FmmOffsetY, startY + height});
    if (inColumns && columns.Down && lastColumn >= 0) {
        FKeepPage_LandedBand = columns.Band;
        FKeepPage_LandedTop = std::max(landY, columns.LastY + shift) - FPage.PageBuild().FmmOffsetY;
    }
    reopen();
    return false;
}

void TDQPageGenerator::MakePageOutline()
{
    if (FPage.FOutlineText.isEmpty() || !FCurrentEndPages)
        return;
    AddOutline(OutlineCaption(FParentReport, FPage.FOutlineText), FmmCurrentY, 0);
    FBaseOutlineLevel = 1;
}

void TDQBand::MakeOutlineText()
{
    if (FOutlineText.isEmpty())
        return;
    auto *report = DQ_KIND_CAST(TDQReport, FParentReport);
    TDQReportPage *page = ReportPage();
    TDQPageGenerator *gen = page ? page->Generator() : nullptr;
    if (FOutlineText.isEmpty() || !report || !gen || !gen->FCurrentEndPages)
        return;
    // A row or group header waiting on the pending stack prints while a
    // deeper data level runs: its level comes from its own data level, so
    // master rows stand above their details.
    int32_t level = gen->FNowOutlineLevel;
    const TDQBand *data = FBandType == dqbtGroupHeader ? Run().FDataBand : this;
    if (data && (data->FBandType == dqbtMasterData || data->FBandType == dqbtDetailData) && data->Run().FLevel > 0)
        level = gen->FBaseOutlineLevel + data->Run().FLevel - 1;
    if (FBandType == dqbtGroupHeader)
        level += Run().FLevel;
    gen->AddOutline(OutlineCaption(report, FOutlineText), FmmTop, level);
}

void TDQPageGenerator::AutoCenterObjects(int aPageIndex)
{
    TDQReport *master = MasterOf(FParentReport);
    auto *pages = dynamic_cast<TDQEndPages *>(FCurrentEndPages);
    if (!master || !pages || !master->Build().FFinalPass || (!FPage.FAutoHCenter && !FPage.FAutoVCenter))
        return;
    TDQEndPage *endPage = pages->Pages(aPageIndex);
    if (!endPage)
        return;
    endPage->StreamToObjects(master, false);
    struct Release
    {
        TDQEndPage *Page;
        TDQReport *Report;
        bool Write = false;
        ~Release()
        {
            try {
                if (Write)
                    Page->ObjectsToStream(Report);
            } catch (...) {
            }
            Page->RemoveCachePage();
        }
    } release{endPage, master};
    TDQReportPage *cache = endPage->CachePage();
    if (!cache)
        return;
    // Outline entries and drill-down headers take no room on the page:
    // they follow the block but do not widen it.
    QList<TDQView *> objects, entries;
    for (TDQView *v : cache->Objects())
        if (dynamic_cast<TDQOutlineView *>(v) || v->FIsBand)
            entries << v;
        else
            objects << v;
    if (objects.isEmpty())
        return;
    // In screen pixels, as the page is laid out on screen.
    if (FPage.FAutoHCenter) {
        int lo = 999999, hi = 0;
        for (TDQView *v : objects) {
            lo = std::min(lo, Pixels(v->FmmLeft));
            hi = std::max(hi, Pixels(v->FmmLeft + v->FmmWidth));
        }
        const int width = Pixels(FPage.FPageWidth * 100) - Pixels(FPage.FmmMarginLeft) - Pixels(FPage.FmmMarginRight);
        const int shift = (width - (hi - lo)) / 2 - lo;
        for (TDQView *v : objects + entries)
            v->FmmLeft += DQToMMThousandths(shift, dqutScreenPixels);
    }
    if (FPage.FAutoVCenter) {
        int lo = 999999, hi = 0;
        for (TDQView *v : objects) {
            lo = std::min(lo, Pixels(v->FmmTop));
            hi = std::max(hi, Pixels(v->FmmTop + v->FmmHeight));
        }
        const int height = Pixels(FPage.FPageHeight * 100) - Pixels(FPage.FmmMarginTop) - Pixels(FPage.FmmMarginBottom);
        const int shift = (height - (hi - lo)) / 2 - lo;
        for (TDQView *v : objects + entries)
            v->FmmTop += DQToMMThousandths(shift, dqutScreenPixels);
    }
    release.Write = true;
}
