// The page operations of the design session: adding report and dialog
// pages, deleting the current page with the sub-report references that
// pointed at it, moving a page by dropping its tab, and the page-setup
// exchange between a report page and the page-setup dialog.
#include <algorithm>

#include "platform/core/Rounding.h"
#include "platform/core/Strings.h"
#include "report/designer/DesignSession.h"
#include "report/designer/PageEditor.h"
#include "report/engine/DQReport.h"
#include "report/engine/Pages.h"
#include "report/model/AddIns.h"
#include "report/model/OutlineSubReport.h"
#include "report/output/DQPrinter.h"
#include "report/output/PrinterList.h"

namespace {

// Every sub-report object of every printable page, with its page.
template <class F>
void ForEachSubReport(TDQReport *Report, F &&Visit)
{
    TDQPages *pages = Report->Pages();
    for (int i = 0; i < pages->Count(); ++i) {
        auto *page = dynamic_cast<TDQReportPage *>(pages->Pages(i));
        if (!page)
            continue;
        for (int k = 0; k < page->PageObjects().size(); ++k)
            if (auto *sub = dynamic_cast<TDQSubReportView *>(page->PageObjects()[k]))
                Visit(page, k, sub);
    }
}

} // namespace

bool TDQDesignSession::AddReportPage(int ButtonIndex)
{
    if (!FReport || GetDesignerRestrictions().Contains(dqdrDontCreatePage) || !Dialogs.PageSetup)
        return false;
    TDQToolsInfo *info = ButtonIndex >= 0 && ButtonIndex < DQDsgPageButtonCount() ? DQDsgPageButton(ButtonIndex)
                                                                                   : nullptr;
    const QString className =
        info && !info->FPageClassName.isEmpty() ? info->FPageClassName : FReport->DefaultPageClassName();
    ResetSelection();
    const int previous = FCurPage;
    TDQPages *pages = FReport->Pages();
    TDQCustomPage *page = pages->AddReportPage(className);
    page->CreateName(false);
    Page = page;
    FCurPage = pages->Count() - 1;
    FHistory.Clear();
    if (PageSetup(false)) {
        SetModified(true);
        SetCurPage(pages->Count() - 1);
        return true;
    }
    // Cancelled: the new page goes again.
    Page = nullptr;
    FReport->Build().FCurrentPage = nullptr;
    pages->Delete(pages->Count() - 1);
    SetCurPage(previous);
    return false;
}

bool TDQDesignSession::AddDialogPage()
{
    if (!FReport || GetDesignerRestrictions().Contains(dqdrDontCreatePage))
        return false;
    TDQPages *pages = FReport->Pages();
    TDQDialogPage *page = pages->AddDialogPage();
    page->CreateName(false);
    FHistory.Clear();
    SetModified(true);
    SetCurPage(pages->Count() - 1);
    return true;
}

bool TDQDesignSession::DeleteCurrentPage()
{
    if (!FReport || GetDesignerRestrictions().Contains(dqdrDontDeletePage) || IsPreviewDesign)
        return false;
    TDQPages *pages = FReport->Pages();
    const int index = FCurPage;
    // The data page holds the report's data components: it stays.
    if (index <= 0 || index >= pages->Count() || dynamic_cast<TDQDataPage *>(pages->Pages(index)))
        return false;
    UnSelectAll();
    Page = nullptr;
    FReport->Build().FCurrentPage = nullptr;
    pages->Delete(index);
    DoAlignmentSubReports(index);
    FHistory.Clear();
    SetObjectsID();
    SetModified(true);
    SetCurPage(std::min(index, pages->Count() - 1));
    return true;
}

void TDQDesignSession::DoAlignmentSubReports(int DeletedIndex)
{
    if (!FReport)
        return;
    TDQPages *pages = FReport->Pages();
    for (int i = 0; i < pages->Count(); ++i) {
        auto *page = dynamic_cast<TDQReportPage *>(pages->Pages(i));
        if (!page)
            continue;
        for (int k = 0; k < page->PageObjects().size();) {
            auto *sub = dynamic_cast<TDQSubReportView *>(page->PageObjects()[k]);
            if (sub && sub->SubPage() == DeletedIndex) {
                page->Delete(k);
                continue;  // the next object took this index
            }
            if (sub && sub->SubPage() > DeletedIndex)
                sub->SetSubPage(sub->SubPage() - 1);
            ++k;
        }
    }
}

void TDQDesignSession::MovePage(int From, int To)
{
    if (!FReport || From == To)
        return;
    FReport->Pages()->Move(From, To);
    // References follow their pages: the moved page's to its new place,
    // the pages it passed one step the other way.
    ForEachSubReport(FReport, [From, To](TDQReportPage *, int, TDQSubReportView *sub) {
        const int p = sub->SubPage();
        if (p == From)
            sub->SetSubPage(To);
        else if (To < From && p >= To && p < From)
            sub->SetSubPage(p + 1);
        else if (To > From && p > From && p <= To)
            sub->SetSubPage(p - 1);
    });
}

bool TDQDesignSession::CanDropTab(int HitTab) const
{
    return !IsPreviewDesign && PageTabActive() && HitTab >= 2 && HitTab < FActiveTab;
}

bool TDQDesignSession::DropTab(int HitTab)
{
    if (!FReport || !CanDropTab(HitTab))
        return false;
    const int to = HitTab - 1;
    MovePage(FCurPage, to);
    FHistory.Clear();
    SetModified(true);
    SetCurPage(to);
    return true;
}

bool TDQDesignSession::PageSetup(bool Repaint)
{
    auto *page = dynamic_cast<TDQReportPage *>(Page);
    if (!FReport || !page || DQDesignPageKind(page) != dqdpkReport || IsSubreport(FCurPage) || !Dialogs.PageSetup)
        return false;
    if (FCurPageEditor)
        FCurPageEditor->Editor_InitToolbarComponent();
    TDQPrinter *printer = FReport->GetPrinter();
    const int oldIndex = FReport->PrinterIndex();
    TDQPageSetting s;
    s.PrinterName = DQPrinters()->Printers()->Strings(oldIndex);
    s.Title = FReport->ReportInfo.Title;
    s.DoublePass = FReport->FDoublePass;
    s.PrintBackGroundPicture = FReport->FPrintbackgroundPicture;
    s.ColorPrint = FReport->FColorPrint;
    s.NewPageAfterPrint = FReport->GetFlags(0);
    s.PrintToPrevPage = page->FPrintToPrevPage;
    s.UnlimitedHeight = FUnlimitedHeight;
    s.SetValue(0, page->FmmMarginLeft / 1000.0);
    s.SetValue(1, page->FmmMarginTop / 1000.0);
    s.SetValue(2, page->FmmMarginRight / 1000.0);
    s.SetValue(3, page->FmmMarginBottom / 1000.0);
    s.SetPageOr(page->FPageOrientation);
    s.PageWidth = page->FPageWidth;
    s.PageHeight = page->FPageHeight;
    s.PageBin = page->FPageBin;
    s.PageSize = uint16_t(page->FPageSize);
    s.SetValue(4, page->FmmColumnGap / 1000.0);
    s.SetColCount(page->FColumnCount);
    s.ConvertNulls = FReport->FConvertNulls;
    s.Duplex = page->FDuplex;
    bool pagePerPage = FReport->FPageCompositeMode == dqPagePerPage;
    if (!Dialogs.PageSetup(FReport, printer, s, pagePerPage))
        return false;
    const int newIndex = DQPrinters()->Printers()->IndexOf(s.PrinterName);
    if (newIndex >= 0 && newIndex != oldIndex)
        FReport->ChangePrinter(oldIndex, newIndex);
    auto mm = [](double v) { return int32_t(Round(v * 1000)); };
    page->FmmColumnGap = mm(s.ColGap());
    page->FmmMarginLeft = mm(s.MarginLeft());
    page->FmmMarginTop = mm(s.MarginTop());
    page->FmmMarginRight = mm(s.MarginRight());
    page->FmmMarginBottom = mm(s.MarginBottom());
    page->SetColumnCount(s.ColCount());
    FReport->ReportInfo.Title = s.Title;
    FReport->FDoublePass = s.DoublePass;
    FReport->FPrintbackgroundPicture = s.PrintBackGroundPicture;
    FReport->FColorPrint = s.ColorPrint;
    FReport->SetFlags(0, s.NewPageAfterPrint);
    FReport->FConvertNulls = s.ConvertNulls;
    FReport->FPageCompositeMode = pagePerPage ? dqPagePerPage : dqReportPerReport;
    page->FPrintToPrevPage = s.PrintToPrevPage;
    page->FDuplex = s.Duplex;
    FUnlimitedHeight = s.UnlimitedHeight;
    page->ChangePaper(s.PageSize, s.PageWidth, s.PageHeight, s.PageBin, s.PageOr());
    SetModified(true);
    if (Repaint)
        SetCurPage(FCurPage);
    // Embedded pages take the holder's paper and margins.
    for (TDQView *v : page->PageObjects()) {
        auto *sub = dynamic_cast<TDQSubReportView *>(v);
        auto *inner = sub ? dynamic_cast<TDQReportPage *>(FReport->Pages()->Pages(sub->SubPage())) : nullptr;
        if (!inner || inner == page)
            continue;
        inner->ChangePaper(page->FPageSize, page->FPageWidth, page->FPageHeight, page->FPageBin,
                           page->FPageOrientation);
        inner->FmmMarginLeft = page->FmmMarginLeft;
        inner->FmmMarginTop = page->FmmMarginTop;
        inner->FmmMarginRight = page->FmmMarginRight;
        inner->FmmMarginBottom = page->FmmMarginBottom;
    }
    return true;
}
