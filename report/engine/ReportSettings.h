#pragma once
// The report component as its saved print settings see it: the settings
// object reads and writes the report's printer, offsets, flags and the
// margins and bin of its report pages through this link.
#include "report/engine/PrintSettings.h"

class TDQReport;

class TDQReportSettingsLink : public IDQSettingsReport
{
public:
    explicit TDQReportSettingsLink(TDQReport *aReport) : FReport(aReport) {}

    bool CallSettingsHandler(bool aSaving) override;
    QString ReportTitle() const override;
    QString ReportFileName() const override;
    bool PrintBackground() const override;
    void SetPrintBackground(bool Value) override;
    int32_t PrintOffsetTop() const override;
    void SetPrintOffsetTop(int32_t Value) override;
    int32_t PrintOffsetLeft() const override;
    void SetPrintOffsetLeft(int32_t Value) override;
    bool ColorPrint() const override;
    void SetColorPrint(bool Value) override;
    bool DoublePass() const override;
    void SetDoublePass(bool Value) override;
    QString SettingsPrinterName() const override;
    void SetSettingsPrinterName(const QString &Value) override;
    int PageCount() const override;
    bool IsReportPage(int Index) const override;
    TDQPageSettings PageSettings(int Index) const override;
    void SetPageSettings(int Index, const TDQPageSettings &Value) override;

private:
    TDQReport *FReport;
};

// Loads or saves aReport's print settings with aOptions (see
// TDQSaveReportOptions).
void DQLoadReportSetting(TDQReport *aReport, TDQSaveReportOptions *aOptions, const QString &aReportName = QString(),
                         bool aUseDefault = false);
void DQSaveReportSetting(TDQReport *aReport, TDQSaveReportOptions *aOptions, const QString &aReportName = QString(),
                         bool aUseDefault = false);
