// Preparing a report page for generation: the flat object list of the
// template page becomes the tree the generator walks (band lists by kind,
// objects attached to bands, headers, footers and groups linked to their
// data bands, detail levels, single-field objects bound to their data and
// aggregate calls registered with their data bands).
#include <QSet>
#include <atomic>

#include "platform/core/NameCompare.h"
#include "report/engine/Bands.h"
#include "report/engine/DQReport.h"
#include "report/engine/Dictionary.h"
#include "report/engine/EngineUi.h"
#include "report/engine/FieldLookup.h"
#include "report/engine/PagePreparation.h"
#include "report/engine/Pages.h"
#include "report/model/MemoView.h"
#include "report/model/OutlineSubReport.h"
#include "report/model/Parser.h"

namespace {

// Bands in position order: before the first band that lies further down
// (further right for cross-tab bands); equal positions keep their order.
void SortInsert(QList<TDQBand *> &aList, TDQBand *aBand)
{
    const bool cross = aBand->FIsCrossBand;
    for (qsizetype i = 0; i < aList.size(); ++i) {
        const TDQBand *b = aList[i];
        // The comparison is strict, so a band is put after those at the same position: with tops
        // 10, 40 and 90, a new band at 40 goes to index 2. The walk in PlaceObjects follows the
        // page's object list, which then decides between equals.
        if (cross ? b->FmmLeft > aBand->FmmLeft : b->FmmTop > aBand->FmmTop) {
            aList.insert(i, aBand);
            return;
        }
    }
    aList.append(aBand);
}

// Line ends at the tail are cut so that "[Name]" followed by a line break still passes as a single
// bracketed reference in PrepareObjects. Breaks inside the text stay.
QString MemoText(TDQView *v)
{
    QString t = v->Memo()->Text();
    while (t.endsWith(u'\n') || t.endsWith(u'\r'))
        t.chop(1);
    return t;
}

} // namespace

namespace {
// The counter is atomic, so builds running in several threads get different numbers. The first one
// given out is 1, which leaves 0 unused.
uint64_t NextPreparationSerial()
{
    static std::atomic<uint64_t> last{0};
    return ++last;
}
} // namespace

TDQPagePreparation::TDQPagePreparation() : FSerial(NextPreparationSerial()) {}
// Defined here and not in the header, because deleting the bands in FOwnBands needs the complete
// TDQBand type, which the header only declares.
TDQPagePreparation::~TDQPagePreparation() = default;

// An unprepared page or a kind outside the array yields one shared empty list, so callers can loop
// without a check. A reference to a real list is good only until UnPreparePage drops the
// preparation.
const QList<TDQBand *> &TDQReportPage::Bands(TDQBandType aBandType) const
{
    static const QList<TDQBand *> none;
    const int i = int(aBandType);
    return FPreparation && i >= 0 && i < TDQPagePreparation::BandListCount ? FPreparation->FBands[i] : none;
}

// The lists are sorted, so this is the topmost band of the kind, or the leftmost for cross-tab
// bands; null when the page has none.
TDQBand *TDQReportPage::BandByType(TDQBandType aBandType) const
{
    const QList<TDQBand *> &list = Bands(aBandType);
    return list.isEmpty() ? nullptr : list.first();
}

// A flow page answers alone when there is one: if it has no such band the result is null, and this
// page's own bands are not tried.
TDQBand *TDQReportPage::ParentBandByType(TDQBandType aBandType) const
{
    if (TDQReportPage *flow = FlowPage())
        return flow->BandByType(aBandType);
    return BandByType(aBandType);
}

// Searches the page's objects and not the band lists, so it works while the lists are still being
// filled and does not find the bands the preparation made for itself. With duplicate names the
// first object wins; a blank name finds nothing.
TDQBand *TDQReportPage::FindBand(const QString &aName) const
{
    const QString name = aName.trimmed();
    if (name.isEmpty())
        return nullptr;
    for (TDQView *v : FObjects)
        if (auto *b = dynamic_cast<TDQBand *>(v); b && DQCmp(b->Name(), name))
            return b;
    return nullptr;
}

bool TDQReportPage::BandsPrepared() const { return FPreparation && FPreparation->FBandsPrepared; }

int32_t TDQReportPage::MaxLevel(bool aCross) const
{
    if (!FPreparation)
        return 0;
    return aCross ? FPreparation->FCrossMaxLevel : FPreparation->FMaxLevel;
}

const QList<TDQSubReportView *> &TDQReportPage::FixedSubReports() const
{
    static const QList<TDQSubReportView *> none;
    return FPreparation ? FPreparation->FSubReports : none;
}

void TDQReportPage::ClearBandLists()
{
    if (!FPreparation)
        return;
    // The lists are emptied before FOwnBands is, since they may point to bands it owns. The runs
    // in FBandRuns stay, which is why PlaceObjects resets their links one by one.
    for (auto &list : FPreparation->FBands)
        list.clear();
    FPreparation->FOwnBands.clear();
    FPreparation->FBandsPrepared = false;
}

// Runs before each pass. The loop over the objects is repeated every time; the tree below it is
// built once and kept for the second pass of a two-pass build.
void TDQReportPage::PreparePage()
{
    TDQReport *report = FParentReport;
    TDQReport *master = report ? report->MasterReport() : nullptr;
    if (!FPreparation)
        FPreparation = std::make_unique<TDQPagePreparation>();
    FPreparation->FAggrList.clear();
    if (report) {
        report->Build().PageCarry(this).FCurrentPos = 1;
        // The flag starts from the report's setting and is only ever raised in the loop below, so
        // one object that needs it is enough.
        report->Build().HaveHookObject = report->FPrintAtFirstTime;
    }
    // The pass is read from the master report, which keeps the pass state for this page's report
    // too.
    const bool secondPass = master && master->FDoublePass && master->Build().FFinalPass;

    for (TDQView *v : FObjects) {
        if (auto *band = dynamic_cast<TDQBand *>(v)) {
            band->FLastPageNo = 0;
            band->FPrintedFlag = false;
            // UnPreparePage called Exit on this data set after the first pass but left the band
            // prepared. TDQBand::Prepare does not run again, so the data set has to be opened
            // here.
            if (secondPass && band->DataSet())
                band->DataSet()->Init();
            // A kept part moves as it is placed: the first pass places its
            // objects as the last one does, so that both count the same pages.
            if (report && (band->GetKeepTogether() || band->GetKeepFooter()))
                report->Build().HaveHookObject = true;
        } else if (!dynamic_cast<TDQSubReportView *>(v)) {
            // Bands and sub-reports are left out because PlaceObjects prepares them while it
            // builds the tree.
            v->Prepare();
        }
        if (auto *memo = dynamic_cast<TDQCustomMemoView *>(v))
            if (report && memo->RepeatedOptions() && memo->RepeatedOptions()->MergeStretchedHeight())
                report->Build().HaveHookObject = true;
        if (report && v->GetWantHook()) {
            // A second pass must not hook the same object twice.
            if (!report->Build().FHookList.contains(v))
                report->Build().FHookList.append(v);
            if (v->GetUseDoublePass())
                report->Build().HaveHookObject = true;
        }
    }

    // The second pass walks the tree the first one built; its keep rules
    // start as the first pass's did, so that both make the same pages.
    if (secondPass && FPreparation->FBandsPrepared) {
        ResetKeepRequests();
        return;
    }

    // Order matters from here: PlaceObjects fills the lists and sets each object's band, and
    // PrepareObjects reads both to bind fields and register totals.
    ClearBandLists();
    SetOffsets(0, 0);
    PlaceObjects();
    PrepareObjects();
    // Set only once both steps have returned. If one of them throws, the page does not count as
    // prepared and the next call builds the tree anew.
    FPreparation->FBandsPrepared = true;
    // The bands have their data sets only now. The second pass returns above, so the user is asked
    // once per build.
    AskDataSetFilters();
}

void TDQReportPage::AskDataSetFilters()
{
    // Without a user interface nobody can be asked, and the data sets stay unfiltered.
    IDQEngineUi *ui = DQEngineUi();
    if (!ui)
        return;
    // A filter the data set cannot read, or a failing data set, ends the
    // asking quietly: the bands not reached keep every row.
    try {
        for (TDQBand *band : Bands(dqbtMasterData)) {
            TDQDataset *ds = band->DataSet();
            if (!band->GetShowDBFilter() || !ds || !ds->UserFilterable())
                continue;
            QList<TDQFilterField> fields;
            for (const auto &[name, numeric] : ds->UserFilterFields()) {
                const QString label = ds->GetFieldDisplayLabel(name);
                // A field without a display label is shown under its own name, while the name
                // itself is passed along for the filter.
                fields.append({label.isEmpty() ? name : label, name, numeric ? 1 : 6});
            }
            QString filter;
            // A dialog that is not confirmed skips this band only; the next one is still asked
            // for.
            if (!ui->FilterDialog(fields, filter))
                continue;
            ds->ApplyUserFilter(filter);
            // Raised only after the filter was applied. UnPrepare calls RestoreFilter for just the
            // bands that carry this flag.
            band->FSaveFiltered = true;
        }
    } catch (const std::exception &) {
    }
}

// Builds the tree in numbered steps. Pending marks the objects still looking for a band: the steps
// clear it as they attach objects, and whatever is left over goes to the free-object band.
// Positions turn from page coordinates into band coordinates on the way, so the steps must not run
// twice over the same placed objects.
void TDQReportPage::PlaceObjects()
{
    TDQReport *report = FParentReport;
    FPreparation->FHaveDrillDown = false;
    FPreparation->FSubReports.clear();

    // 1. Every object starts unattached; bands take the printable width
    // (cross-tab bands the printable height).
    if (auto *parent = dynamic_cast<TDQReportPage *>(ParentPage() ? ParentPage()->PageObject() : nullptr))
        if (parent->FPreparation)
            FPreparation->FAggrList += parent->FPreparation->FAggrList;
    // Margins 0 and 2 lie across the page, 1 and 3 down it. A page 800 wide with margins of 40
    // each leaves bands 720 wide.
    const int printWidth = PrinterInfo.ScreenPageWidth - GetspMarginLeft(0) - GetspMarginLeft(2);
    const int printHeight = PrinterInfo.ScreenPageHeight - GetspMarginLeft(1) - GetspMarginLeft(3);
    for (TDQView *v : FObjects) {
        v->ParentBand = nullptr;
        v->StreamMode = dqsmPrinting;
        // Bands are never placed on other bands, so they do not wait for one.
        v->Pending = !v->FIsBand;
        if (auto *band = dynamic_cast<TDQBand *>(v)) {
            // The run outlives a rebuild of the tree, so links and lists from an earlier placement
            // have to go before new ones are added.
            band->Run().FObjects.clear();
            band->Run().FSubReports.clear();
            band->Run().FHeaderBand = band->Run().FFooterBand = band->Run().FDataBand = nullptr;
            band->Run().FNextGroup = band->Run().FPrevGroup = band->Run().FFirstGroup = band->Run().FLastGroup = nullptr;
            band->Run().FMasterDataBand = nullptr;
            band->Run().FKeepPage_FirstTime = false;
            if (band->GetDrillDown())
                FPreparation->FHaveDrillDown = true;
            if (band->FIsCrossBand) {
                band->SetspLeft(1, 0);
                band->SetspLeft(3, printHeight);
            } else if (band->FBandType != dqbtOverlay) {
                // An overlay band is left out of this and keeps the place and width it was
                // designed with.
                band->SetspLeft(0, 0);
                band->SetspLeft(2, printWidth);
            }
        } else if (auto *sub = dynamic_cast<TDQSubReportView *>(v)) {
            sub->Prepare();
            if (sub->SubReportType() == dqstFixed) {
                FPreparation->FSubReports.append(sub);
                // A fixed sub-report prints on its own before the page, so the steps below must
                // not attach it to a band.
                sub->Pending = false;
            }
        }
    }

    // 2. Objects of cross-tab bands: attached to the column they lie in
    // and, keeping their mark, to the row band below as well.
    bool haveCross = false;
    for (TDQView *v : FObjects)
        if (auto *band = dynamic_cast<TDQBand *>(v); band && band->FIsCrossBand) {
            SortInsert(FPreparation->FBands[band->FBandType], band);
            band->Prepare();
            haveCross = true;
        }
    if (haveCross)
        for (int t = dqbtCrossHeader; t <= dqbtCrossChild; ++t)
            for (TDQBand *band : FPreparation->FBands[t])
                for (TDQView *v : FObjects)
                    if (v->Pending && !v->ParentBand && !dynamic_cast<TDQSubReportView *>(v) &&
                        DQLiesInBand(v, band)) {
                        // The left edge becomes relative to the column: an object at 320 in a
                        // column at 300 gets 20. Pending stays set on purpose, so that step 3 can
                        // still give the object to its row band. ParentBand is filled, so no
                        // second column takes it.
                        v->FmmLeft -= band->FmmLeft;
                        v->ParentBand = band;
                        band->Run().FObjects.append(v);
                    }

    // 3. The other bands, kind by kind, each taking the objects inside it.
    QList<int> kinds;
    for (int t = dqbtReportTitle; t <= dqbtGroupFooter; ++t)
        kinds << t;
    // Child bands come last. An object lying in two overlapping bands belongs to the kind handled
    // first, because taking it clears Pending.
    kinds << dqbtChild;
    for (int t : kinds)
        for (TDQView *bv : FObjects) {
            auto *band = dynamic_cast<TDQBand *>(bv);
            if (!band || band->FIsCrossBand || band->FBandType != t)
                continue;
            SortInsert(FPreparation->FBands[t], band);
            band->Prepare();
            for (TDQView *v : FObjects) {
                if (!v->Pending || !DQLiesInBand(v, band))
                    continue;
                if (auto *sub = dynamic_cast<TDQSubReportView *>(v)) {
                    if (sub->SubReportType() == dqstFixed || !sub->CanPrint())
                        continue;
                    // An attached sub-report is in two lists: this one, and the band's general
                    // object list filled below.
                    band->Run().FSubReports.append(sub);
                }
                // An object cannot grow in a band that does not, so its own setting is switched
                // off for the build.
                if (!band->GetStretched())
                    v->SetStretched(false);
                // The top becomes relative to the band: an object at 230 in a band at 200 gets 30.
                v->FmmTop -= band->FmmTop;
                v->Pending = false;
                // A cell of a cross-tab column keeps the column as its parent, although both the
                // column and this row band list it.
                if (!v->ParentBand)
                    v->ParentBand = band;
                band->Run().FObjects.append(v);
            }
            // The links wait until the band has all its objects, since an object may name one that
            // comes later in the list.
            if (band->GetStretched())
                for (TDQView *v : band->Run().FObjects) {
                    auto *rv = dynamic_cast<TDQReportView *>(v);
                    if (!rv)
                        continue;
                    auto link = [band](const QString &aName) -> TDQReportView * {
                        if (aName.isEmpty())
                            return nullptr;
                        for (TDQView *o : band->Run().FObjects)
                            if (DQCmp(o->Name(), aName)) {
                                auto *s = dynamic_cast<TDQStretcheableView *>(o);
                                // The first object of that name decides. If it is not stretched
                                // the link is null, and the search does not go on to a namesake.
                                return s && s->GetStretched() ? s : nullptr;
                            }
                        return nullptr;
                    };
                    rv->FShiftWithView = link(rv->ShiftWith());
                    rv->FStretchWithView = link(rv->StretchWith());
                }
        }

    // 4. Objects on no band print where they stand, on a band of no kind.
    TDQBand *freeBand = nullptr;
    for (TDQView *v : FObjects) {
        if (!v->Pending || dynamic_cast<TDQSubReportView *>(v))
            continue;
        // Made when the first stray object turns up, so a page whose objects all lie on bands has
        // no such band. Its top is 0, which lets the objects keep their page positions unchanged.
        if (!freeBand) {
            auto made = std::make_unique<TDQBand>();
            made->FParentReport = report;
            made->FParentPage = this;
            made->FmmTop = 0;
            freeBand = made.get();
            // The list takes ownership, while freeBand stays valid because moving the pointer does
            // not move the band.
            FPreparation->FOwnBands.push_back(std::move(made));
            SortInsert(FPreparation->FBands[dqbtNone], freeBand);
        }
        v->ParentBand = freeBand;
        freeBand->Run().FObjects.append(v);
    }

    // 5. Child bands by name; a band reached again through its children
    // would print itself without end.
    for (int t = 0; t <= dqbtChild; ++t)
        for (TDQBand *band : FPreparation->FBands[t])
            band->SetChildBand(band->ChildBandName());
    // A separate loop, because a cycle can be followed only when every child link is in place.
    for (int t = 0; t <= dqbtChild; ++t)
        for (TDQBand *band : FPreparation->FBands[t])
            DQCheckChildBandCycle(band);

    // 6 to 9. Headers, footers, groups and levels.
    LinkHeadersAndFooters(false);
    LinkGroups(false);
    LinkLevels(false);
    if (haveCross) {
        LinkHeadersAndFooters(true);
        LinkGroups(true);
        LinkLevels(true);
    }
    ResetKeepRequests();

    if (report) {
        report->Build().InitAggregate = false;
        report->Build().InDictionary = false;
    }
}

void TDQReportPage::LinkHeadersAndFooters(bool aCross)
{
    const TDQBandType masterKind = aCross ? dqbtCrossMasterData : dqbtMasterData;
    const TDQBandType detailKind = aCross ? dqbtCrossDetailData : dqbtDetailData;
    // Gathered in the order of the page's objects, not by position. Where several data bands fit,
    // this order decides between them.
    QList<TDQBand *> data;
    for (TDQView *v : FObjects)
        if (auto *b = dynamic_cast<TDQBand *>(v); b && (b->FBandType == masterKind || b->FBandType == detailKind))
            data.append(b);
    auto start = [aCross](const TDQBand *b) { return aCross ? b->FmmLeft : b->FmmTop; };
    auto end = [aCross](const TDQBand *b) {
        return aCross ? b->FmmLeft + b->FmmWidth : b->FmmTop + b->FmmHeight;
    };

    for (TDQBand *header : FPreparation->FBands[aCross ? dqbtCrossHeader : dqbtHeader]) {
        if (header->Run().FDataBand)
            continue;
        // A band named by the header is taken wherever it lies, even if another header already
        // claimed it. The position rule below is only for headers whose name is blank or finds
        // nothing.
        TDQBand *target = FindBand(header->DataBandName());
        // Takes the first data band without a header that begins at or past this header's end: a
        // header at 100 with height 20 fits a band at 120, but not one at 119.
        if (!target)
            for (TDQBand *d : data)
                if (!d->Run().FHeaderBand && start(d) >= end(header)) {
                    target = d;
                    break;
                }
        if (target) {
            target->Run().FHeaderBand = header;
            header->Run().FDataBand = target;
        }
    }
    for (TDQBand *footer : FPreparation->FBands[aCross ? dqbtCrossFooter : dqbtFooter]) {
        if (footer->Run().FDataBand)
            continue;
        TDQBand *target = FindBand(footer->DataBandName());
        // Searched from the back, so inner bands get their footers first. With a master at 120 to
        // 150, its detail at 150 to 180 and footers at 180 and 200, the first footer goes to the
        // detail and the second to the master.
        if (!target)
            for (qsizetype i = data.size() - 1; i >= 0; --i)
                if (!data[i]->Run().FFooterBand && end(data[i]) <= start(footer)) {
                    target = data[i];
                    break;
                }
        if (target) {
            target->Run().FFooterBand = footer;
            footer->Run().FDataBand = target;
        }
    }
}

void TDQReportPage::LinkGroups(bool aCross)
{
    const QList<TDQBand *> &headers = FPreparation->FBands[aCross ? dqbtCrossGroupHeader : dqbtGroupHeader];
    const QList<TDQBand *> &footers = FPreparation->FBands[aCross ? dqbtCrossGroupFooter : dqbtGroupFooter];
    auto pair = [](TDQBand *h, TDQBand *f) {
        h->Run().FFooterBand = f;
        f->Run().FHeaderBand = h;
    };
    // The first header goes with the last footer: groups nest outwards in.
    qsizetype hi = 0, fi = footers.size() - 1;
    while (hi < headers.size() && fi >= 0) {
        TDQBand *f = footers[fi];
        TDQBand *h = headers[hi];
        if (!f->GroupHeaderBandName().trimmed().isEmpty()) {
            if (TDQBand *named = FindBand(f->GroupHeaderBandName()))
                pair(named, f);
            ++hi;
            --fi;
        } else if (h->Run().FFooterBand) {
            // An earlier footer already claimed this header by name. Only the header index moves,
            // so the current footer is tried against the next header.
            ++hi;
        } else {
            // With headers A, B from the top and unnamed footers f1, f2, A is paired with f2 and
            // then B with f1.
            pair(h, f);
            ++hi;
            --fi;
        }
    }

    const QList<TDQBand *> &masters = FPreparation->FBands[aCross ? dqbtCrossMasterData : dqbtMasterData];
    // Groups need a data band to hang on. Without a master band they get no level, no chain and no
    // made-up footer.
    if (masters.isEmpty())
        return;
    int level = 0;
    for (TDQBand *h : headers) {
        // The level is the header's place among all group headers of this direction, counted from
        // 0, whichever data band it belongs to.
        h->Run().FLevel = level;
        ++level;
        // Each header ends up with a footer, so code walking the groups finds one at every level.
        // The made one has no height, is invisible and is not entered in the band lists; it is
        // reached through its header.
        if (!h->Run().FFooterBand) {
            std::unique_ptr<TDQBand> footer;
            if (aCross)
                footer = std::make_unique<TDQBandCrossGroupFooter>();
            else
                footer = std::make_unique<TDQBandGroupFooter>();
            footer->FParentReport = FParentReport;
            footer->FParentPage = this;
            footer->FmmHeight = 0;
            footer->FVisible = false;
            // Linked before the move below, which leaves the local pointer empty.
            pair(h, footer.get());
            FPreparation->FOwnBands.push_back(std::move(footer));
        }
        TDQBand *data = FindBand(h->MasterBand());
        if (!data)
            data = masters.first();
        // The groups of a data band form a chain linked both ways. Headers arrive in position
        // order, so FFirstGroup is the outermost and FLastGroup the innermost.
        if (!data->Run().FFirstGroup) {
            data->Run().FFirstGroup = h;
        } else {
            data->Run().FLastGroup->Run().FNextGroup = h;
            h->Run().FPrevGroup = data->Run().FLastGroup;
        }
        data->Run().FLastGroup = h;
        h->Run().FDataBand = data;
    }
}

void TDQReportPage::LinkLevels(bool aCross)
{
    const QList<TDQBand *> &masters = FPreparation->FBands[aCross ? dqbtCrossMasterData : dqbtMasterData];
    for (qsizetype i = 0; i < masters.size(); ++i) {
        masters[i]->Run().FMasterDataBand = nullptr;
        masters[i]->Run().FLevel = 1;
    }
    int maxLevel = 0;
    QList<TDQBand *> details;
    for (TDQView *v : FObjects)
        if (auto *b = dynamic_cast<TDQBand *>(v);
            b && b->FBandType == (aCross ? dqbtCrossDetailData : dqbtDetailData))
            details.append(b);
    for (TDQBand *d : details) {
        TDQBand *m = FindBand(d->MasterBand());
        // A detail band that names itself as its master counts as naming none, and falls to the
        // first master band like one with an unknown name.
        if (m == d)
            m = nullptr;
        if (!m && !masters.isEmpty())
            m = masters.first();
        d->Run().FMasterDataBand = m;
        // One deeper than its master: master 1, detail 2, detail of that detail 3, with each
        // master ahead of its details in the object list. A detail on a page without master bands
        // gets 2.
        d->Run().FLevel = m ? m->Run().FLevel + 1 : 2;
        maxLevel = std::max(maxLevel, int(d->Run().FLevel));
    }
    // The larger of the two counts: three masters with one plain detail give 3, and so does one
    // master with a detail two steps down.
    const int32_t result = std::max<int32_t>(int32_t(masters.size()), maxLevel);
    (aCross ? FPreparation->FCrossMaxLevel : FPreparation->FMaxLevel) = result;
}

void TDQReportPage::ResetKeepRequests()
{
    // The first master band begins the page: its first print opens no
    // keep request. Every group is kept from its first print on, the
    // outermost as well: under the page's headers alone, which are no
    // content, its request is ignored anyway; below a title or sub-report
    // rows it keeps its header with its first row. No request is left open.
    for (bool cross : {false, true}) {
        // PreparePage calls this for the second pass as well, because the first pass changes these
        // flags while it prints.
        for (TDQBand *h : FPreparation->FBands[cross ? dqbtCrossGroupHeader : dqbtGroupHeader])
            h->Run().FKeepPage_FirstTime = false;
        const QList<TDQBand *> &masters = FPreparation->FBands[cross ? dqbtCrossMasterData : dqbtMasterData];
        for (qsizetype i = 0; i < masters.size(); ++i)
            masters[i]->Run().FKeepPage_FirstTime = i == 0;
    }
    for (const QList<TDQBand *> &list : FPreparation->FBands)
        for (TDQBand *band : list)
            band->FNeedDecKeepPageCount = band->FFooterKept = band->FHeaderKept = false;
}

void TDQReportPage::PrepareObjects()
{
    TDQReport *report = FParentReport;
    // The gaps are taken off before dividing: a right edge of 2000 with 3 columns and gaps of 100
    // gives (2000 - 200) / 3 = 600. Without columns the full width is used, which also avoids a
    // division by zero.
    FmmColumnWidth = FColumnCount > 0 ? (GetCurrentRightX() - (FColumnCount - 1) * FmmColumnGap) / FColumnCount
                                      : GetCurrentRightX();
    if (!report)
        return;
    report->Build().FCurrentPage = this;

    // Objects whose whole text is one data reference print that field
    // directly (pictures and blobs included).
    TDQDictionary *dict = report->Dictionary();
    for (TDQView *v : FObjects) {
        if (v->FIsBand)
            continue;
        // The old binding goes first, since most ways out of this loop leave the object unbound.
        v->IsBlobField = false;
        v->FDataSet = nullptr;
        v->FDataFieldName.clear();
        const QString text = MemoText(v);
        auto *memo = dynamic_cast<TDQCustomMemoView *>(v);
        // "[]" and shorter texts hold no name, and a text-only memo prints its brackets as they
        // are.
        if (text.size() <= 2 || text[0] != u'[' || (memo && memo->GetTextOnly()))
            continue;
        const qsizetype close = text.lastIndexOf(u']');
        if (close <= 0)
            continue;
        // "[Orders.No]" has its closing bracket at index 10, so the 9 characters from index 1 give
        // Orders.No.
        const QString name = text.mid(1, close - 1);
        // Several bracketed parts ("[a] [b]") name no field.
        if (name.contains(u'[') || name.contains(u']'))
            continue;
        // Set before the lookups so that they run with the object's own band as the current one.
        report->Build().FCurrentBand = dynamic_cast<TDQView *>(v->ParentBand);
        TDQDataset *ds = nullptr;
        QString field;
        // A dictionary variable with a cached field is used as it is. Any other name is looked up
        // starting from the report's default data set.
        if (!(dict->IsVariable(name) && dict->CachedField(name, ds, field))) {
            ds = DQGetDefaultDataSet(report);
            DQGetDataSetAndField(report, name, ds, field);
        }
        // Both parts are needed. A text that is an expression or an unknown name stays unbound and
        // is not marked as a blob.
        if (ds && !field.isEmpty()) {
            v->FDataSet = ds;
            v->FDataFieldName = field;
            v->IsBlobField = ds->IsBlobField(field);
        }
    }
    report->Build().FCurrentBand = nullptr;

    // Aggregate calls of footers and summaries register with each data
    // band they total over.
    report->Build().InitAggregate = true;
    try {
        const auto registerOver = [&](TDQBandType aMaster, TDQBandType aDetail,
                                      std::initializer_list<TDQBandType> aHolders) {
            // A copy, so that adding the detail bands leaves the page's own list of master bands
            // as it was.
            QList<TDQBand *> dataBands = FPreparation->FBands[aMaster];
            dataBands += FPreparation->FBands[aDetail];
            for (TDQBand *dataBand : dataBands) {
                report->Build().FDQAggrBand = dataBand;
                for (TDQBandType t : aHolders)
                    for (TDQBand *holder : FPreparation->FBands[t]) {
                        // The name of the band whose rows the total needs. A page footer or
                        // summary keeps the current data band, so it registers over each one in
                        // turn; a footer asks for its linked band, and a group footer for the data
                        // band of its header.
                        QString need = dataBand->Name();
                        const bool footer = t == dqbtFooter || t == dqbtCrossFooter;
                        const bool groupFooter = t == dqbtGroupFooter || t == dqbtCrossGroupFooter;
                        if (footer && holder->Run().FDataBand)
                            need = holder->Run().FDataBand->Name();
                        else if (groupFooter && holder->Run().FHeaderBand && holder->Run().FHeaderBand->Run().FDataBand)
                            need = holder->Run().FHeaderBand->Run().FDataBand->Name();
                        // Totals in child bands belong to the band they hang on, so the chain is
                        // walked with the same needed name. The set ends the walk should a band
                        // come round again.
                        QSet<TDQBand *> seen;
                        for (TDQBand *b = holder; b && !seen.contains(b);
                             b = dynamic_cast<TDQBand *>(b->Run().FChildBand)) {
                            seen.insert(b);
                            report->Build().FDQNeedAggrBandName = need;
                            report->Build().FCurrentBand = b;
                            for (TDQView *v : b->Run().FObjects) {
                                // Only memos are split for calls; other objects on the band are
                                // passed over.
                                if (!dynamic_cast<TDQCustomMemoView *>(v))
                                    continue;
                                // A cell of a cross-tab column registers its
                                // totals for each column.
                                report->Build().FCurrentView = v;
                                TStringList calls;
                                TAggregateFunctionsSplitter splitter(&calls, report);
                                splitter.SplitMemo(v->Memo()->Text().split(u'\n'));
                                for (int i = 0; i < calls.Count(); ++i)
                                    report->Parser()->Calc(Variant(calls.Strings(i)));
                            }
                            report->Build().FCurrentView = nullptr;
                        }
                    }
            }
        };
        registerOver(dqbtMasterData, dqbtDetailData,
                     {dqbtPageFooter, dqbtColumnFooter, dqbtFooter, dqbtGroupFooter, dqbtReportSummary});
        // Totals across: the strips of cross footers and cross group
        // footers total over the columns of their cross data bands.
        registerOver(dqbtCrossMasterData, dqbtCrossDetailData, {dqbtCrossFooter, dqbtCrossGroupFooter});
    } catch (const Exception &e) {
        // A call that cannot be registered shows in the build's errors
        // rather than leaving its total silently empty.
        report->ErrorFlag = true;
        // Messages already collected are kept, and the new one goes on a line of its own.
        if (!report->ErrorMsg.isEmpty())
            report->ErrorMsg += u'\n';
        report->ErrorMsg += e.Message();
    }
    // Reached after a caught failure too, so later calculations do not run in registering mode or
    // with a stale band or view.
    report->Build().InitAggregate = false;
    report->Build().FCurrentBand = nullptr;
    report->Build().FCurrentView = nullptr;
    report->Build().FDQAggrBand = nullptr;
}

void TDQReportPage::UnPreparePage()
{
    TDQReport *master = FParentReport ? FParentReport->MasterReport() : nullptr;
    // True while another pass is still to come. The bands then only close their data sets, and the
    // tree and the converted conditions stay for that pass.
    const bool firstOfTwo =
        master && master->FDoublePass && (!master->Build().FFinalPass || master->Build().FPassFollows);
    for (int t = 0; t < TDQPagePreparation::BandListCount; ++t)
        for (TDQBand *band : Bands(TDQBandType(t)))
            if (firstOfTwo) {
                if (band->DataSet())
                    band->DataSet()->Exit();
            } else {
                // Bands are released while the preparation still exists, since it holds their runs
                // and owns some of the bands.
                try {
                    band->UnPrepare();
                } catch (const Exception &) {
                    // One band's failure must not keep the others prepared.
                }
            }
    if (firstOfTwo)
        return;
    for (TDQView *v : FObjects)
        if (!v->FIsBand)
            v->UnPrepare();
    // The tree goes with the bands it made.
    FPreparation.reset();
    ClearEventList();
}

// ---------------------------------------------------------------------------

void TDQBand::Prepare()
{
    FAryAggrBand.clear();
    Run().FCurrentColumn = 1;
    FLastPageNo = 0;
    FPrintedColumnOwner = nullptr;
    auto *report = dynamic_cast<TDQReport *>(FParentReport);
    // Conditions run in reverse-Polish form while the build lasts; the
    // written form comes back afterwards so the template stays as loaded.
    if (!FConditionsConverted) {
        // The written forms are saved only on the first call. If Prepare runs again before
        // UnPrepare, it starts from these copies and does not convert a condition already
        // converted.
        FDesignNewPageCondition = FNewPageCondition;
        FDesignGroupCondition = FGroupCondition;
    }
    FNewPageCondition = FDesignNewPageCondition;
    FGroupCondition = FDesignGroupCondition;
    FConditionsConverted = true;
    if (report && !FNewPageCondition.isEmpty())
        FNewPageCondition = report->Str2OPZ(FNewPageCondition);
    // Only the name of a real data set goes through the dictionary; a virtual one is used as
    // written.
    if (report && !FIsVirtualDataSet && !FDataSetName.isEmpty())
        SetDataSetName(report->Dictionary()->RealDataSetName(FDataSetName));
    // The band owns its virtual data set. FBandDataSet may point to it, so it is cleared in the
    // same step.
    FVirtualDataSet.reset();
    FBandDataSet = nullptr;
    // A group header's group condition, a data band's print condition.
    if (report && !FGroupCondition.isEmpty())
        FGroupCondition = report->Str2OPZ(FGroupCondition);
    // A group header has no rows of its own: its condition is converted above, and it is left
    // without a data set.
    if (FBandType == dqbtGroupHeader || FBandType == dqbtCrossGroupHeader)
        return;
    TDQDataset *ds = nullptr;
    DQCreateDataSet(report, FDataSetName, FIsVirtualDataSet, ds);
    // Only a virtual data set is handed to the band to own. One that is not virtual stays with
    // whoever holds it.
    if (FIsVirtualDataSet && ds)
        FVirtualDataSet.reset(ds);
    // A master band with no data set of its own runs over the one given to the report, unless the
    // build already has an error.
    if (report && !report->ErrorFlag && !ds && FBandType == dqbtMasterData && report->FDataset) {
        ds = report->FDataset;
        ds->Init();
    }
    FBandDataSet = ds;
    FRangeApplied = false;
}

void TDQBand::ApplyRange()
{
    TDQDataset *ds = FBandDataSet;
    // A second call must do nothing: it would save the band's own range as the one to put back.
    if (!ds || FRangeApplied)
        return;
    FSaveRangeBegin = ds->RangeBegin();
    FSaveRangeEnd = ds->RangeEnd();
    FSaveRangeEndCount = ds->RangeEndCount();
    // Set before the early return below, so that RestoreRange also undoes a change to the
    // beginning alone.
    FRangeApplied = true;
    if (FRangeBegin != dqrbDefault)
        ds->SetRangeBegin(FRangeBegin);
    // A count typed while the range end was a count stays in the template
    // after the end goes back to the default; it no longer limits anything.
    if (FRangeEnd == dqreDefault)
        return;
    // A virtual data set keeps its own kind of range end, but the count below still applies to it.
    if (!FIsVirtualDataSet)
        ds->SetRangeEnd(FRangeEnd);
    // A count of zero or less leaves the data set's own count in place.
    if (FRangeEndCount > 0)
        ds->SetRangeEndCount(FRangeEndCount);
}

void TDQBand::RestoreRange()
{
    if (!FRangeApplied)
        return;
    // Lowered before the data set is checked, so the saved values are put back at most once for
    // each ApplyRange.
    FRangeApplied = false;
    if (!FBandDataSet)
        return;
    FBandDataSet->SetRangeBegin(FSaveRangeBegin);
    FBandDataSet->SetRangeEnd(FSaveRangeEnd);
    FBandDataSet->SetRangeEndCount(FSaveRangeEndCount);
}

void TDQBand::UnPrepare()
{
    if (FConditionsConverted) {
        FNewPageCondition = FDesignNewPageCondition;
        FGroupCondition = FDesignGroupCondition;
        FConditionsConverted = false;
    }
    if (FBandDataSet) {
        // The range and the filter live on the data set, which other bands may share, so both are
        // put back before the band lets go of it.
        RestoreRange();
        FBandDataSet->Exit();
        if (FSaveFiltered)
            FBandDataSet->RestoreFilter();
    }
    FSaveFiltered = false;
    // Released last, because the calls above may still be using this very object through
    // FBandDataSet.
    FVirtualDataSet.reset();
    FBandDataSet = nullptr;
}
