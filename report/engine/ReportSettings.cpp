/*
 * Connects a report with the object that loads and saves its print settings. DQLoadReportSetting
 * and DQSaveReportSetting each wrap the report in a TDQReportSettingsLink and pass that to the
 * options object. The link's getters and setters work directly on the report, so a loaded value
 * takes effect at once. Page settings go by page index, and pages that are not report pages are
 * passed over.
 */
#include "report/engine/ReportSettings.h"

#include "report/engine/DQReport.h"
#include "report/engine/Pages.h"

namespace {

// Null for a missing page, a dialog page or any other page type. IsReportPage and both page
// settings methods rely on this one test.
TDQReportPage *ReportPage(TDQReport *aReport, int aIndex)
{
    TDQCustomPage *page = aReport->Pages()->Pages(aIndex);
    return page && !page->IsDialogPage() ? dynamic_cast<TDQReportPage *>(page) : nullptr;
}

} // namespace

// The result tells whether a handler was assigned and called, not whether it stored or loaded
// anything.
bool TDQReportSettingsLink::CallSettingsHandler(bool aSaving)
{
    TEvent<TDQReport *> &handler = aSaving ? FReport->FOnSaveReportSetting : FReport->FOnLoadReportSetting;
    if (!handler)
        return false;
    handler(FReport);
    return true;
}

QString TDQReportSettingsLink::ReportTitle() const { return FReport->ReportInfo.Title; }
QString TDQReportSettingsLink::ReportFileName() const { return FReport->FileName(); }
bool TDQReportSettingsLink::PrintBackground() const { return FReport->FPrintbackgroundPicture; }
void TDQReportSettingsLink::SetPrintBackground(bool Value) { FReport->FPrintbackgroundPicture = Value; }
int32_t TDQReportSettingsLink::PrintOffsetTop() const { return FReport->FmmPrintOffsetTop; }
void TDQReportSettingsLink::SetPrintOffsetTop(int32_t Value) { FReport->FmmPrintOffsetTop = Value; }
int32_t TDQReportSettingsLink::PrintOffsetLeft() const { return FReport->FmmPrintOffsetLeft; }
void TDQReportSettingsLink::SetPrintOffsetLeft(int32_t Value) { FReport->FmmPrintOffsetLeft = Value; }
bool TDQReportSettingsLink::ColorPrint() const { return FReport->FColorPrint; }
void TDQReportSettingsLink::SetColorPrint(bool Value) { FReport->FColorPrint = Value; }
bool TDQReportSettingsLink::DoublePass() const { return FReport->FDoublePass; }
void TDQReportSettingsLink::SetDoublePass(bool Value) { FReport->FDoublePass = Value; }
QString TDQReportSettingsLink::SettingsPrinterName() const { return FReport->PrinterName(); }
void TDQReportSettingsLink::SetSettingsPrinterName(const QString &Value) { FReport->SetPrinterName(Value); }
int TDQReportSettingsLink::PageCount() const { return FReport->Pages()->Count(); }
bool TDQReportSettingsLink::IsReportPage(int Index) const { return ReportPage(FReport, Index) != nullptr; }

TDQPageSettings TDQReportSettingsLink::PageSettings(int Index) const
{
    TDQPageSettings s;
    // The values are matched by position: left, top, right, bottom, then bin. For a page that is
    // not a report page the defaults are returned.
    if (TDQReportPage *p = ReportPage(FReport, Index))
        s = TDQPageSettings{p->mmMarginLeft(), p->mmMarginTop(), p->mmMarginRight(), p->mmMarginBottom(), p->PageBin()};
    return s;
}

void TDQReportSettingsLink::SetPageSettings(int Index, const TDQPageSettings &Value)
{
    TDQReportPage *p = ReportPage(FReport, Index);
    // Lets a caller go through all page indexes without sorting out dialog pages first.
    if (!p)
        return;
    p->SetmmMarginLeft(Value.LeftMargin);
    p->SetmmMarginTop(Value.TopMargin);
    p->SetmmMarginRight(Value.RightMargin);
    p->SetmmMarginBottom(Value.BottomMargin);
    p->SetPageBin(Value.PageBin);
}

void DQLoadReportSetting(TDQReport *aReport, TDQSaveReportOptions *aOptions, const QString &aReportName,
                         bool aUseDefault)
{
    // The link lives for this call alone, so the options object must not keep its address.
    TDQReportSettingsLink link(aReport);
    aOptions->LoadReportSetting(&link, aReportName, aUseDefault);
}

void DQSaveReportSetting(TDQReport *aReport, TDQSaveReportOptions *aOptions, const QString &aReportName,
                         bool aUseDefault)
{
    TDQReportSettingsLink link(aReport);
    aOptions->SaveReportSetting(&link, aReportName, aUseDefault);
}
