// Sub-report pages. A fixed sub-report's page is generated on its own into
// a page list of its own before its main page prints; its pages are then
// copied onto the main page's generated pages at the object's place (a
// longer one adds pages). A child sub-report's page prints inside the flow
// of the band that holds the object, on the master's generated pages, and
// the band continues below what it printed. A stretchable sub-report's
// page is rendered into a stream whose objects the band takes as its own
// and stretches to, so it splits across pages like any stretched band.
#include <algorithm>
#include <vector>

#include "platform/core/Stream.h"
#include "platform/core/ScopeGuard.h"
#include "report/engine/Bands.h"
#include "report/engine/DQReport.h"
#include "report/engine/EndPages.h"
#include "report/engine/PageGenerator.h"
#include "report/engine/PagePreparation.h"
#include "report/engine/Pages.h"
#include "report/model/KindCast.h"
#include "report/model/OutlineSubReport.h"

namespace {

TDQReportPage *PageOf(const TDQSubReportView *aView)
{
    IDQViewPage *page = aView ? aView->GetPage() : nullptr;
    return page ? dynamic_cast<TDQReportPage *>(page->PageObject()) : nullptr;
}

// A fixed sub-report page's own generated pages: plain object streams.
// They are never shown; their objects move onto the main pages. Each page
// begins with the begin-page events as a page of the report does.
class TChildPages : public IDQPageOutput
{
public:
    void AddPage(TDQReportPage *aPage) override
    {
        if (TDQReport *master = MasterOf(aPage->ParentReport()))
            DQBeginPageEvents(master, aPage);
        FStreams.push_back(std::make_unique<TMemoryStream>());
    }
    int PageCount() const override { return int(FStreams.size()); }
    TStream *PageStream(int aIndex) override
    {
        if (aIndex < 0 || aIndex >= PageCount())
            throw Exception(QStringLiteral("Sub-report page %1 does not exist").arg(aIndex + 1));
        TMemoryStream *s = FStreams[size_t(aIndex)].get();
        s->SetPosition(s->Size());
        return s;
    }

private:
    std::vector<std::unique_ptr<TMemoryStream>> FStreams;
};

// What a stretchable sub-report's page prints: one stream, whatever the
// page number; it never adds pages and is always on its last one.
class TStretchOutput : public IDQPageOutput
{
public:
    explicit TStretchOutput(TDQReport *aMaster) : FMaster(aMaster) {}
    void AddPage(TDQReportPage *) override {}
    int PageCount() const override { return FMaster->Build().FPageNo + 1; }
    TStream *PageStream(int) override
    {
        Stream.SetPosition(Stream.Size());
        return &Stream;
    }
    TMemoryStream Stream;

private:
    TDQReport *FMaster;
};

// A sub-report's page printing inside a band prints on the paper of the
// band's page.
void TakePaperOf(TDQReportPage *aSubPage, const TDQReportPage *aPage)
{
    for (int i = 0; i < 4; ++i)
        aSubPage->SetMargin(i, aPage->Margin(i));
    aSubPage->PrinterInfo = aPage->PrinterInfo;
    aSubPage->FPageSize = aPage->FPageSize;
    aSubPage->FPageWidth = aPage->FPageWidth;
    aSubPage->FPageHeight = aPage->FPageHeight;
    aSubPage->FPageOrientation = aPage->FPageOrientation;
    aSubPage->FPageBin = aPage->FPageBin;
}

// The page of a sub-report object of that kind that can print inside
// aPage's flow now: none for a page nesting itself, one already printing
// (a loop) or one not prepared.
TDQReportPage *PrintableSubPage(TDQView *aView, TDQSubReportType aType, const TDQReportPage *aPage)
{
    auto *sub = dynamic_cast<TDQSubReportView *>(aView);
    TDQReportPage *subPage = PageOf(sub);
    if (!sub || sub->SubReportType() != aType || !subPage || subPage == aPage || subPage->Generator() ||
        !subPage->BandsPrepared())
        return nullptr;
    return subPage;
}

} // namespace

int TDQPageGenerator::FixedPageFor(TDQSubReportView *aView, int aIndex) const
{
    const auto own = FChildEndPages.find(PageOf(aView));
    const int count = own != FChildEndPages.end() ? own->second->PageCount() : 0;
    if (aIndex < 0 || count == 0)
        return -1;
    if (aIndex < count)
        return aIndex;
    return aView->GetReprintLastPage() ? count - 1 : -1;
}

bool TDQReportPage::IsChildSubReportPage() const
{
    // Most pages are no sub-report's: their build record is not looked up.
    if (!IsSubReportPage())
        return false;
    const TDQPageBuild &links = PageBuild();
    return links.FSubReportView && links.FSubReportView->SubReportType() != dqstFixed && !links.FParentPages.isEmpty();
}

TDQReportPage *TDQReportPage::FlowPage() const
{
    if (!IsChildSubReportPage())
        return nullptr;
    auto *page = dynamic_cast<TDQReportPage *>(PageBuild().FParentPages.last()->PageObject());
    return page != this ? page : nullptr;
}

void TDQPageGenerator::PrintChildTypeSubReports()
{
    TDQReport *report = FParentReport;
    TDQReport *master = MasterOf(report);
    // Rendered into a band, the page has no pages to lay them on.
    if (FPage.FixedSubReports().isEmpty() || !master || FSubPageStream)
        return;
    const int32_t savedPageNo = master->Build().FPageNo;
    struct Restore
    {
        TDQReport *Report, *Master;
        TDQReportPage *Page;
        int32_t PageNo;
        ~Restore()
        {
            Master->Build().FPageNo = std::max(Master->EndPages()->Count() - 1, PageNo);
            Report->Build().FCurrentPage = Page;
        }
    } restore{report, master, &FPage, savedPageNo};
    for (TDQSubReportView *sub : FPage.FixedSubReports()) {
        TDQReportPage *page = PageOf(sub);
        if (!page || page == &FPage || page->Generator() || !sub->CanPrint() || !page->BandsPrepared())
            continue;
        master->Build().FPageNo = 0;
        report->Build().FCurrentPage = page;
        if (!page->Visible())
            continue;
        // Its own list: the main pages keep their background picture.
        page->SetIsSubReportPage(false);
        page->PageBuild().FPrintChildTypeSubReportPage = true;
        TScopeExit back([page] { page->SetIsSubReportPage(true); });
        auto &own = FChildEndPages[page];
        own = std::make_unique<TChildPages>();
        TDQPageGenerator(*page, own.get()).PrintPage();
    }
}

bool TDQPageGenerator::HaveFixedSubReportEndPage(int aIndex) const
{
    if (aIndex < 0)
        return false;
    for (TDQSubReportView *sub : FPage.FixedSubReports())
        if (const auto own = FChildEndPages.find(PageOf(sub));
            own != FChildEndPages.end() && own->second->PageCount() > aIndex)
            return true;
    return false;
}

void TDQPageGenerator::TransferFixedTypeSubReportViews(int aPageNo)
{
    TDQReport *master = MasterOf(FParentReport);
    const int index = aPageNo - FChildPageBegin;
    if (!master || !FCurrentEndPages || FPage.FixedSubReports().isEmpty() || aPageNo <= FFixedPlacedPageNo ||
        aPageNo >= FCurrentEndPages->PageCount())
        return;
    bool any = false;
    for (TDQSubReportView *sub : FPage.FixedSubReports())
        any = any || FixedPageFor(sub, index) >= 0;
    if (!any)
        return;
    // A main page closed twice (a break after the last footer) takes the
    // sub-reports' objects once.
    FFixedPlacedPageNo = aPageNo;
    TStream *target = FCurrentEndPages->PageStream(aPageNo);
    auto *pages = dynamic_cast<TDQEndPages *>(FCurrentEndPages);
    for (TDQSubReportView *sub : FPage.FixedSubReports()) {
        const int own = FixedPageFor(sub, index);
        if (own < 0)
            continue;
        TDQReportPage *page = PageOf(sub);
        TStream *source = FChildEndPages.at(page)->PageStream(own);
        source->SetPosition(0);
        DQReadPlacedObjects(source, master, [&](TDQView *view, uint8_t code, const QString &className) {
            view->FmmTop += page->PageBuild().FSubReport_MMTop;
            if (auto *outline = dynamic_cast<TDQOutlineView *>(view)) {
                // The main page's number: the outline leads to where the
                // entry is shown.
                outline->FPageNo = aPageNo;
                if (pages) {
                    QString text;
                    outline->GetOutlineText(text);
                    pages->OutLines()->Add(text);
                }
                return;
            }
            view->FmmLeft += page->PageBuild().FSubReport_MMLeft;
            view->Memo1()->Assign(view->Memo());
            DQWritePlacedObject(target, view, code, className);
        });
    }
}

void TDQPageGenerator::FreeChildReports()
{
    FChildEndPages.clear();
}

bool TDQPageGenerator::OnMasterPages() const
{
    TDQReport *master = MasterOf(FParentReport);
    return master && FCurrentEndPages && FCurrentEndPages == master->EndPages() && !FPage.IsSubReportPage();
}

void TDQPageGenerator::EndPageEvents()
{
    TDQReport *report = FParentReport;
    TDQReport *master = MasterOf(report);
    if (!master)
        return;
    const int32_t pageNo = master->Build().FPageNo;
    FPageEnded = true;
    // A prepared page shared by pages printing onto the previous one ends
    // once, with the first of them.
    if (OnMasterPages()) {
        if (master->Build().FWasPF)
            return;
        master->Build().FWasPF = true;
    }
    report->FOnEndPage(report, pageNo);
    FPage.FOnEndPage(&FPage, pageNo);
    if (master != report) {
        master->FOnEndPage(master, pageNo);
        FPage.FOnEndPage(&FPage, pageNo);
    }
}

std::pair<int32_t, int32_t> TDQBand::PrintChildSubReport(TDQReportPage *aSubPage, int32_t aPage, int32_t aX,
                                                         int32_t aY)
{
    auto *report = DQ_KIND_CAST(TDQReport, FParentReport);
    TDQReport *master = MasterOf(report);
    TDQReportPage *page = ReportPage();
    TDQPageGenerator *gen = page->Generator();
    master->Build().FPageNo = aPage;
    TakePaperOf(aSubPage, page);
    TDQPageGenerator subGen(*aSubPage, gen->FCurrentEndPages);
    subGen.FmmCurrentX = subGen.FmmCurrentX1 = aX;
    subGen.FmmCurrentY = aY;
    aSubPage->PageBuild().FPrintChildTypeSubReportPage = false;
    TRestoreValue keepPage(report->Build().FCurrentPage);
    report->Build().FCurrentPage = aSubPage;
    subGen.PrintPage();
    return {master->Build().FPageNo, subGen.FmmCurrentY};
}

bool TDQBand::PrintSubReports()
{
    if (Run().FSubReports.isEmpty())
        return false;
    auto *report = DQ_KIND_CAST(TDQReport, FParentReport);
    TDQReport *master = MasterOf(report);
    TDQReportPage *page = ReportPage();
    TDQPageGenerator *gen = page ? page->Generator() : nullptr;
    if (!master || !gen)
        return false;
    const int32_t startX = gen->FmmCurrentX, startY = gen->FmmCurrentY;
    const int32_t startPage = master->Build().FPageNo;
    int32_t furthest = startPage, endY = 0;
    for (TDQView *v : Run().FSubReports) {
        TDQReportPage *subPage = PrintableSubPage(v, dqstChild, page);
        if (!subPage)
            continue;
        TScopeExit back([&] {
            gen->FmmCurrentX = startX;
            gen->FmmCurrentY = startY;
        });
        const auto [reached, subY] = PrintChildSubReport(subPage, startPage, startX + v->FmmLeft, startY + v->FmmTop);
        if (reached != startPage) {
            // The rest of the band below the object, under what the
            // sub-report printed on its last page.
            const int32_t y = subY + page->mmMarginTop() + FmmHeight - subPage->mmMarginTop() - v->FmmTop - v->FmmHeight;
            if (reached > furthest) {
                furthest = reached;
                endY = y;
            } else if (reached == furthest) {
                endY = std::max(endY, y);
            }
        } else if (furthest == startPage) {
            const int32_t height = FInPageBreakFlag ? FMaxY : (GetStretched() ? FCalculatedHeight : FmmHeight);
            const int32_t used = subY - (startY + v->FmmTop);
            endY = std::max({endY, height, v->FmmTop + used});
        }
    }
    if (furthest != startPage) {
        FNeedChangeHeight = false;
        master->Build().FPageNo = furthest;
        gen->FmmCurrentY = endY;
        gen->FEmptyPageFlag = false;
    } else {
        master->Build().FPageNo = startPage;
        if (endY > 0) {
            FNeedChangeHeight = false;
            gen->FmmCurrentY += endY;
            // What the sub-report printed is the page's content.
            gen->FEmptyPageFlag = false;
        }
    }
    return true;
}

void TDQBand::PrintSplitSubReports()
{
    const QList<TSubReportStart> starts = std::exchange(FSplitSubReports, {});
    auto *report = DQ_KIND_CAST(TDQReport, FParentReport);
    TDQReport *master = MasterOf(report);
    TDQReportPage *page = ReportPage();
    TDQPageGenerator *gen = page ? page->Generator() : nullptr;
    if (starts.isEmpty() || !master || !gen)
        return;
    // Where the band's last part ended; a sub-report reaching further
    // moves the flow on to its end.
    const int32_t endX = gen->FmmCurrentX;
    int32_t endPage = master->Build().FPageNo, endY = gen->FmmCurrentY;
    for (const TSubReportStart &s : starts) {
        TDQReportPage *subPage = PrintableSubPage(s.View, dqstChild, page);
        if (!subPage || master->FTerminated)
            continue;
        TScopeExit back([&] {
            master->Build().FPageNo = endPage;
            gen->FmmCurrentX = endX;
            gen->FmmCurrentY = endY;
        });
        auto [reached, y] = PrintChildSubReport(subPage, s.Page, s.X + s.View->FmmLeft, s.Y);
        if (reached != s.Page)
            y += std::max(0, FmmHeight - s.View->FmmTop - s.View->FmmHeight);
        if (reached > endPage) {
            endPage = reached;
            endY = y;
        } else if (reached == endPage) {
            endY = std::max(endY, y);
        }
    }
    gen->FEmptyPageFlag = false;
}

int32_t TDQBand::RenderStretchSubReports()
{
    auto *report = dynamic_cast<TDQReport *>(FParentReport);
    TDQReport *master = MasterOf(report);
    TDQReportPage *page = ReportPage();
    if (!master || !page)
        return 0;
    QList<std::pair<TDQView *, TDQReportPage *>> subs;
    for (TDQView *v : Run().FSubReports)
        if (TDQReportPage *subPage = PrintableSubPage(v, dqstStretcheable, page))
            subs.append({v, subPage});
    if (subs.isEmpty())
        return 0;

    FOriginalObjectsCount = int32_t(Run().FObjects.size());
    int32_t bottom = 0;
    for (const auto &[v, subPage] : subs) {
        TStretchOutput out(master);
        QList<std::pair<int64_t, int32_t>> stripMarks;
        int32_t flowEnd = 0;
        TakePaperOf(subPage, page);
        // Placed with the band, which adds the page's current X; the
        // sub-report's rows start at the object's place in the band.
        // The report goes on with this band.
        TRestoreValue keepPage(report->Build().FCurrentPage);
        TRestoreValue keepBand(report->Build().FCurrentBand);
        TRestoreValue keepView(report->Build().FCurrentView);
        {
            TDQPageGenerator subGen(*subPage, &out);
            subGen.FmmCurrentX = subGen.FmmCurrentX1 = v->FmmLeft;
            subGen.FmmCurrentY = v->FmmTop;
            subGen.FSubPageStream = &out.Stream;
            subGen.FAlwayPlaceOnEndPage = true;
            subPage->PageBuild().FPrintChildTypeSubReportPage = false;
            report->Build().FCurrentPage = subPage;
            subGen.PrintPage();
            stripMarks = subGen.FCrossStripMarks;
            flowEnd = subGen.FmmCurrentY;
        }

        out.Stream.SetPosition(0);
        uint8_t code = 0;
        QString className;
        // Cross columns that did not fit across went on in strips: each
        // strip stands under everything the sub-report printed before it.
        std::vector<std::pair<std::unique_ptr<TDQView>, int32_t>> read;
        qsizetype nextMark = 0;
        for (;;) {
            const int64_t at = out.Stream.Position();
            std::unique_ptr<TDQView> view = DQReadPlacedObject(&out.Stream, report, code, className);
            if (!view)
                break;
            // The marks were made in stream order.
            while (nextMark < stripMarks.size() && stripMarks[nextMark].first < at)
                ++nextMark;
            const bool marked = nextMark < stripMarks.size() && stripMarks[nextMark].first == at;
            read.emplace_back(std::move(view), marked ? stripMarks[nextMark].second : 0);
        }
        if (!stripMarks.isEmpty()) {
            int64_t stripTop = INT64_MAX, allBottom = flowEnd;
            for (const auto &[view, strip] : read) {
                allBottom = std::max(allBottom, int64_t(view->FmmTop) + view->FmmHeight);
                if (strip > 0)
                    stripTop = std::min<int64_t>(stripTop, view->FmmTop);
            }
            const int64_t step = allBottom - stripTop;
            for (auto &[view, strip] : read)
                if (strip > 0)
                    view->FmmTop = int32_t(std::clamp<int64_t>(view->FmmTop + strip * step, INT32_MIN, INT32_MAX));
        }
        for (auto &[owned, strip] : read) {
            std::unique_ptr<TDQView> view = std::move(owned);
            view->FParentPage = page;
            view->ParentBand = this;
            if (auto *rv = dynamic_cast<TDQReportView *>(view.get())) {
                rv->OutputOnly = true;
                rv->SetTextOnly(true);
                view->Memo1()->Assign(view->Memo());
                rv->FmmOldTop = view->FmmTop;
                rv->FmmOldHeight = view->FmmHeight;
            }
            if (auto *s = dynamic_cast<TDQStretcheableView *>(view.get()))
                s->DrawMode = dqdmAll;
            bottom = std::max(bottom, view->FmmTop + view->FmmHeight);
            Run().FObjects.append(view.release());
        }
    }
    return bottom;
}
