// The page operations of the design session: adding report and dialog
// pages, deleting the current page with the sub-report references that
// pointed at it, moving a page by dropping its tab, and the page-setup
// exchange between a report page and the page-setup dialog.
#include <algorithm>

#include "platform/core/Strings.h"
#include "report/designer/DesignSession.h"
#include "report/designer/PageEditor.h"
#include "report/engine/DQReport.h"
#include "report/engine/PageSetupValues.h"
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
        // The visitor must not remove objects: deleting object k would make ++k skip the one that
        // moves into its place. DoAlignmentSubReports, which does delete, walks with its own loop.
        for (int k = 0; k < page->PageObjects().size(); ++k)
            if (auto *sub = dynamic_cast<TDQSubReportView *>(page->PageObjects()[k]))
                Visit(page, k, sub);
    }
}

} // namespace

// Adds the page first and then runs the page setup on it, so the dialog works on a real page. When
// PageSetup returns false the page is deleted and the earlier one shown again.
bool TDQDesignSession::AddReportPage(int ButtonIndex)
{
    if (!FReport || GetDesignerRestrictions().Contains(dqdrDontCreatePage) || !Dialogs.PageSetup)
        return false;
    // An index outside the button list gives no tool info, and the report's default page class is
    // used.
    TDQToolsInfo *info = ButtonIndex >= 0 && ButtonIndex < DQDsgPageButtonCount() ? DQDsgPageButton(ButtonIndex)
                                                                                   : nullptr;
    const QString className =
        info && !info->FPageClassName.isEmpty() ? info->FPageClassName : FReport->DefaultPageClassName();
    ResetSelection();
    const int previous = FCurPage;
    TDQPages *pages = FReport->Pages();
    TDQCustomPage *page = pages->AddReportPage(className);
    page->CreateName(false);
    // PageSetup works on Page and FCurPage, so both must point at the new page before it is
    // called.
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
    // The current-page pointers are cleared before the page is deleted, so that neither is left
    // pointing at it.
    FReport->Build().FCurrentPage = nullptr;
    // The new page is the last one, so no other index shifts and the sub-report references need no
    // alignment.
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

// Refuses page 0 and data pages. The index is kept in a local, since the references are aligned
// after the page has left the list.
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
    // The page that followed takes the index. Deleting page 3 of pages 0 to 3 leaves three, and
    // min(3, 2) shows page 2.
    SetCurPage(std::min(index, pages->Count() - 1));
    return true;
}

// Expects the page to be gone already. With DeletedIndex 2, sub-reports on page 2 are removed,
// those on page 3 now point to 2, and those on page 1 stay.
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

// Moving 4 to 2 turns references 4, 2, 3 into 2, 3, 4; moving 1 to 3 turns 1, 2, 3 into 3, 1, 2.
// References outside that range stay.
void TDQDesignSession::MovePage(int From, int To)
{
    if (!FReport || From == To)
        return;
    FReport->Pages()->Move(From, To);
    // References follow their pages: the moved page's to its new place,
    // the pages it passed one step the other way.
    ForEachSubReport(FReport, [From, To](TDQReportPage *, int, TDQSubReportView *sub) {
        // The old index is read once and one branch applies, so no reference is shifted twice.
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
    // Tabs run one ahead of pages, so a HitTab of 2 or more keeps page 0 in its place. Tabs can be
    // dropped to the left only: with tab 4 active, 2 and 3 are accepted.
    return !IsPreviewDesign && PageTabActive() && HitTab >= 2 && HitTab < FActiveTab;
}

bool TDQDesignSession::DropTab(int HitTab)
{
    if (!FReport || !CanDropTab(HitTab))
        return false;
    // Dropping on tab 2 gives page index 1.
    const int to = HitTab - 1;
    MovePage(FCurPage, to);
    FHistory.Clear();
    SetModified(true);
    SetCurPage(to);
    return true;
}

// The dialog edits a copy of the settings, and the report and page are written only after it is
// accepted. AddReportPage relies on false meaning that nothing was applied.
bool TDQDesignSession::PageSetup(bool Repaint)
{
    auto *page = dynamic_cast<TDQReportPage *>(Page);
    if (!FReport || !page || DQDesignPageKind(page) != dqdpkReport || IsSubreport(FCurPage) || !Dialogs.PageSetup)
        return false;
    TDQPrinter *printer = FReport->GetPrinter();
    const int oldIndex = FReport->PrinterIndex();
    TDQPageSetting s;
    DQPageToSetting(*FReport, *page, s);
    // The unlimited height is kept by the session, so it is carried into the settings here and
    // back out after the dialog.
    s.UnlimitedHeight = FUnlimitedHeight;
    bool pagePerPage = FReport->FPageCompositeMode == dqPagePerPage;
    if (!Dialogs.PageSetup(FReport, printer, s, pagePerPage))
        return false;
    // A printer name that isn't in the list gives a negative index, and the report keeps its
    // printer.
    const int newIndex = DQPrinters()->Printers()->IndexOf(s.PrinterName);
    if (newIndex >= 0 && newIndex != oldIndex)
        FReport->ChangePrinter(oldIndex, newIndex);
    DQSettingToPage(s, *FReport, *page);
    FReport->FPageCompositeMode = pagePerPage ? dqPagePerPage : dqReportPerReport;
    FUnlimitedHeight = s.UnlimitedHeight;
    SetModified(true);
    // AddReportPage passes false, as it calls SetCurPage itself once the setup succeeds.
    if (Repaint)
        SetCurPage(FCurPage);
    // Embedded pages take the holder's paper and margins.
    for (TDQView *v : page->PageObjects()) {
        auto *sub = dynamic_cast<TDQSubReportView *>(v);
        auto *inner = sub ? dynamic_cast<TDQReportPage *>(FReport->Pages()->Pages(sub->SubPage())) : nullptr;
        // Skips objects that are not sub-reports, targets that are not report pages, and a
        // sub-report that points back at its own page.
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
