// Services of a report page that work on the generated pages themselves:
// the keep-together buffer that moves what a kept band printed to the next
// page or column, the page's outline entry and the centring of a finished
// page's objects.
#include <algorithm>

#include "platform/core/Rounding.h"
#include "platform/core/Stream.h"
#include "platform/core/SysUtils.h"
#include "report/engine/Bands.h"
#include "report/engine/DQReport.h"
#include "report/engine/EndPages.h"
#include "report/engine/Pages.h"
#include "report/model/ObjectFactory.h"
#include "report/model/OutlineSubReport.h"
#include "report/model/ReportStream.h"
#include "report/model/Units.h"

namespace {

TDQReport *MasterOf(TDQReport *aReport) { return aReport ? aReport->MasterReport() : nullptr; }

QString OutlineLine(const QString &aText, int aPageNo, int aTopPixels, int aLevel)
{
    const QChar sep(1);
    return aText + sep + QString::number(aPageNo) + sep + QString::number(aTopPixels) + sep +
           QString::number(aLevel);
}

int Pixels(int32_t aMM) { return static_cast<int>(Round(DQFromMMThousandths(aMM, dqutScreenPixels))); }

} // namespace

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

void TDQReportPage::InitKeepPageInfo()
{
    FKeepPage_Count = 0;
    FKeepPage_PageNo = -1;
    FKeepPage_SavePos = -1;
    FKeepPage_OffsetLeft = 0;
    FKeepPage_OffsetTop = 0;
    FKeepPage_AtPageStart = false;
    FKeepPage_Stream.reset();
    FKeepPage_OutLines.reset();
}

void TDQReportPage::FreeKeepPageInfo()
{
    FKeepPage_Count = 0;
    FKeepPage_Stream.reset();
    FKeepPage_OutLines.reset();
}

void TDQReportPage::KeepAnchor(bool aAtPageStart)
{
    TDQReport *master = MasterOf(FParentReport);
    FKeepPage_PageNo = master->FPageNo;
    FKeepPage_SavePos = FCurrentEndPages->PageStream(FKeepPage_PageNo)->Size();
    FKeepPage_OffsetLeft = FmmCurrentX + FmmOffsetX;
    FKeepPage_OffsetTop = FmmCurrentY + FmmOffsetY;
    FKeepPage_AtPageStart = aAtPageStart;
}

bool TDQReportPage::AddKeepPageBand(TDQBand *)
{
    if (FEmptyPageFlag || !FCurrentEndPages)
        return false;
    if (!FKeepPage_Stream)
        FKeepPage_Stream = std::make_unique<TMemoryStream>();
    if (!FKeepPage_OutLines)
        FKeepPage_OutLines = std::make_unique<TStringList>();
    if (FKeepPage_Count <= 0)
        KeepAnchor(false);
    ++FKeepPage_Count;
    return true;
}

void TDQReportPage::DeleteKeepPageBand(TDQBand *)
{
    if (FKeepPage_Count <= 0)
        return;
    --FKeepPage_Count;
    if (FKeepPage_OutLines) {
        if (auto *pages = dynamic_cast<TDQEndPages *>(FCurrentEndPages))
            for (int i = 0; i < FKeepPage_OutLines->Count(); ++i)
                pages->OutLines()->Add(FKeepPage_OutLines->Strings(i));
    }
    if (FKeepPage_Count < 1) {
        if (FKeepPage_Stream)
            FKeepPage_Stream->Clear();
        if (FKeepPage_OutLines)
            FKeepPage_OutLines->Clear();
    }
}

void TDQReportPage::TransferToCachePage()
{
    if (FKeepPage_Count <= 0 || !FCurrentEndPages || FKeepPage_PageNo < 0)
        return;
    // A kept part that already starts its page gains nothing by moving: it
    // breaks here and keeping goes on from the next page.
    if (FKeepPage_AtPageStart) {
        FKeepPage_PageNo = -1;
        return;
    }
    // Moved already by an enclosing break (a column break ending in a
    // page break): the buffer holds it.
    if (FKeepPage_Stream && FKeepPage_Stream->Size() > 0)
        return;
    TStream *saved = FCurrentEndPages->PageStream(FKeepPage_PageNo);
    const int64_t end = saved->Size();
    if (FKeepPage_SavePos < 0 || FKeepPage_SavePos >= end) {
        // Nothing was written since keeping began: nothing to move; the
        // keeping goes on from where the break leads.
        FKeepPage_PageNo = -1;
        return;
    }
    if (!FKeepPage_Stream)
        FKeepPage_Stream = std::make_unique<TMemoryStream>();
    FKeepPage_Stream->Clear();
    // The kept bands' height: where the band that did not fit would have
    // started, less where keeping began.
    FKeepPage_Height = FmmCurrentY + FmmOffsetY - FKeepPage_OffsetTop;
    saved->SetPosition(FKeepPage_SavePos);
    FKeepPage_Stream->CopyFrom(saved, end - FKeepPage_SavePos);
    saved->SetSize(FKeepPage_SavePos);
    saved->SetPosition(FKeepPage_SavePos);
    FKeepPage_PageNo = -1;
}

void TDQReportPage::TransferFromCachePage(bool aAtCurrentY)
{
    if (FKeepPage_Count <= 0 || !FCurrentEndPages)
        return;
    TDQReport *report = FParentReport;
    TDQReport *master = MasterOf(report);
    const bool moving = FKeepPage_Stream && FKeepPage_Stream->Size() > 0;
    // The kept part starts here now: a later break moves it from here.
    const int32_t startY = FmmCurrentY;
    const int32_t oldTop = FKeepPage_OffsetTop;
    KeepAnchor(FEmptyPageFlag);
    if (!moving)
        return;
    TStream *target = FCurrentEndPages->PageStream(master->FPageNo);
    int32_t bottom = 0;
    const int32_t shift = -oldTop + (aAtCurrentY ? startY + FmmOffsetY : 0);
    struct Cleanup
    {
        TDQReportPage *Page;
        ~Cleanup()
        {
            Page->FKeepPage_Stream->Clear();
            if (Page->FKeepPage_OutLines)
                Page->FKeepPage_OutLines->Clear();
        }
    } cleanup{this};
    TMemoryStream *buffer = FKeepPage_Stream.get();
    buffer->SetPosition(0);
    DQReadPlacedObjects(buffer, report, [&](TDQView *view, uint8_t code, const QString &className) {
        view->FmmTop += shift;
        if (auto *outline = dynamic_cast<TDQOutlineView *>(view)) {
            outline->FPageNo = master->FPageNo;
            if (auto *pages = dynamic_cast<TDQEndPages *>(FCurrentEndPages)) {
                QString text;
                outline->GetOutlineText(text);
                pages->OutLines()->Add(text);
            }
        } else {
            view->Memo1()->Assign(view->Memo());
            DQWritePlacedObject(target, view, code, className);
        }
        bottom = std::max(bottom, view->FmmTop + view->FmmHeight);
    });
    if (aAtCurrentY)
        FmmCurrentY = std::max({FmmCurrentY, bottom - FmmOffsetY, startY + FKeepPage_Height});
    FEmptyPageFlag = false;
}

void TDQReportPage::MakePageOutline()
{
    if (FOutlineText.isEmpty() || !FCurrentEndPages)
        return;
    TDQReport *master = MasterOf(FParentReport);
    const Variant v = FParentReport->Parser()->Calc(Variant(FOutlineText));
    const QString caption = v.IsNull() ? QStringLiteral("[None]") : VarToStr(v);
    auto *parent = dynamic_cast<TDQCustomPage *>(FParentPage);
    // A fixed sub-report's page (or one inside it) keeps its entry as an
    // object: it reaches the outline when the page is copied onto its main
    // page, with that page's number.
    if (FPrintChildTypeSubReportPage || (parent && parent->FPrintChildTypeSubReportPage)) {
        TDQOutlineView outline;
        outline.FCaption = caption;
        outline.FPageNo = master->FPageNo;
        outline.FmmTop = FmmCurrentY;
        outline.FLevel = 0;
        outline.PlaceOnEndPage(FCurrentEndPages->PageStream(master->FPageNo));
    } else if (auto *pages = dynamic_cast<TDQEndPages *>(FCurrentEndPages)) {
        pages->OutLines()->Add(OutlineLine(caption, master->FPageNo, Pixels(FmmCurrentY), 0));
    }
    FBaseOutlineLevel = 1;
}

void TDQReportPage::AutoCenterObjects(int aPageIndex)
{
    TDQReport *master = MasterOf(FParentReport);
    auto *pages = dynamic_cast<TDQEndPages *>(FCurrentEndPages);
    if (!master || !pages || !master->FFinalPass || (!FAutoHCenter && !FAutoVCenter))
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
    QList<TDQView *> objects;
    for (TDQView *v : cache->Objects())
        if (!v->FIsBand)
            objects << v;
    if (objects.isEmpty())
        return;
    // In screen pixels, as the page is laid out on screen.
    if (FAutoHCenter) {
        int lo = 999999, hi = 0;
        for (TDQView *v : objects) {
            lo = std::min(lo, Pixels(v->FmmLeft));
            hi = std::max(hi, Pixels(v->FmmLeft + v->FmmWidth));
        }
        const int width = Pixels(FPageWidth * 100) - Pixels(FmmMarginLeft) - Pixels(FmmMarginRight);
        const int shift = (width - (hi - lo)) / 2 - lo;
        for (TDQView *v : objects)
            v->FmmLeft += DQToMMThousandths(shift, dqutScreenPixels);
    }
    if (FAutoVCenter) {
        int lo = 999999, hi = 0;
        for (TDQView *v : objects) {
            lo = std::min(lo, Pixels(v->FmmTop));
            hi = std::max(hi, Pixels(v->FmmTop + v->FmmHeight));
        }
        const int height = Pixels(FPageHeight * 100) - Pixels(FmmMarginTop) - Pixels(FmmMarginBottom);
        const int shift = (height - (hi - lo)) / 2 - lo;
        for (TDQView *v : objects)
            v->FmmTop += DQToMMThousandths(shift, dqutScreenPixels);
    }
    release.Write = true;
}
