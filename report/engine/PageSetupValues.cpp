#include "report/engine/PageSetupValues.h"

#include <utility>

#include "platform/core/Rounding.h"
#include "report/engine/DQReport.h"
#include "report/engine/EndPages.h"
#include "report/engine/Pages.h"
#include "report/output/DQPrinter.h"
#include "report/output/PrinterList.h"

namespace {

// Millimetres of the setting to thousandths on a page, halves to even.
int32_t SetupMillimetresToPage(double Value) { return int32_t(Round(Value * 1000)); }

void SetupReportToSetting(TDQReport &Report, TDQPageSetting &s)
{
    s.PrinterName = DQPrinters()->Printers()->Strings(Report.PrinterIndex());
    s.Title = Report.ReportInfo.Title;
    s.DoublePass = Report.FDoublePass;
    s.PrintBackGroundPicture = Report.FPrintbackgroundPicture;
    s.ColorPrint = Report.FColorPrint;
}

void SetupSettingToReport(const TDQPageSetting &s, TDQReport &Report)
{
    Report.ReportInfo.Title = s.Title;
    Report.FDoublePass = s.DoublePass;
    Report.FPrintbackgroundPicture = s.PrintBackGroundPicture;
    Report.FColorPrint = s.ColorPrint;
}

// Margins, orientation and paper of either kind of page. The orientation
// goes first: a change of it exchanges the setting's width and height.
template <class TPage> void SetupPaperToSetting(const TPage &Page, TDQPageSetting &s)
{
    for (int i = 0; i < 4; ++i)
        s.SetValue(i, *DQMarginField(Page, i) / 1000.0);
    s.SetPageOr(Page.FPageOrientation);
    s.PageWidth = Page.FPageWidth;
    s.PageHeight = Page.FPageHeight;
    s.PageBin = Page.FPageBin;
    s.PageSize = uint16_t(Page.FPageSize);
}

template <class TPage> void SetupMarginsToPage(const TDQPageSetting &s, TPage &Page)
{
    for (int i = 0; i < 4; ++i)
        *DQMarginField(Page, i) = SetupMillimetresToPage(s.GetValue(i));
}

// Every report page of the report takes the margins of From and the
// setting's paper.
template <class TPage> void SetupToAllPages(const TDQPageSetting &s, TDQReport &Report, const TPage &From)
{
    for (int i = 0; i < Report.Pages()->Count(); ++i)
        if (auto *page = dynamic_cast<TDQReportPage *>(Report.Pages()->Pages(i))) {
            DQCopyMargins(*page, From);
            page->ChangePaper(s.PageSize, s.PageWidth, s.PageHeight, s.PageBin, s.PageOr());
        }
}

} // namespace

void DQPageToSetting(TDQReport &Report, const TDQReportPage &Page, TDQPageSetting &Setting)
{
    SetupReportToSetting(Report, Setting);
    SetupPaperToSetting(Page, Setting);
    Setting.NewPageAfterPrint = Report.GetFlags(0);
    Setting.ConvertNulls = Report.FConvertNulls;
    Setting.PrintToPrevPage = Page.FPrintToPrevPage;
    Setting.SetValue(4, Page.FmmColumnGap / 1000.0);
    Setting.SetColCount(Page.FColumnCount);
    Setting.Duplex = Page.FDuplex;
}

void DQPageToSetting(TDQReport &Report, const TDQEndPage &Page, TDQPageSetting &Setting)
{
    SetupReportToSetting(Report, Setting);
    SetupPaperToSetting(Page, Setting);
}

void DQSettingToPage(const TDQPageSetting &Setting, TDQReport &Report, TDQReportPage &Page)
{
    SetupSettingToReport(Setting, Report);
    Report.SetFlags(0, Setting.NewPageAfterPrint);
    Report.FConvertNulls = Setting.ConvertNulls;
    SetupMarginsToPage(Setting, Page);
    Page.FmmColumnGap = SetupMillimetresToPage(Setting.ColGap());
    Page.SetColumnCount(Setting.ColCount());
    Page.FPrintToPrevPage = Setting.PrintToPrevPage;
    Page.FDuplex = Setting.Duplex;
    Page.ChangePaper(Setting.PageSize, Setting.PageWidth, Setting.PageHeight, Setting.PageBin, Setting.PageOr());
    if (Setting.ApplyToAllPages)
        SetupToAllPages(Setting, Report, Page);
}

void DQSettingToPage(const TDQPageSetting &Setting, TDQReport &Report, TDQEndPage &Page)
{
    SetupSettingToReport(Setting, Report);
    SetupMarginsToPage(Setting, Page);
    // A page turned the other way lies on the same paper: its width and
    // height (and its geometry) are exchanged, so that it is shown turned
    // and printed on the listed paper, not on one of a size of its own.
    if (Page.FPageOrientation != Setting.PageOr()) {
        std::swap(Page.FPageWidth, Page.FPageHeight);
        TDQPageInfo &g = Page.PrinterInfo;
        std::swap(g.PrinterPageWidth, g.PrinterPageHeight);
        std::swap(g.ScreenPageWidth, g.ScreenPageHeight);
        std::swap(g.PrinterOffsetX, g.PrinterOffsetY);
    }
    Page.FPageOrientation = Setting.PageOr();
    Page.FPageBin = Setting.PageBin;
    if (Setting.ApplyToAllPages)
        SetupToAllPages(Setting, Report, Page);
}
