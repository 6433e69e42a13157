#pragma once
// A background picture registered with a report's prepared pages, and the
// print settings a report keeps per report name in the registry or an INI
// file (printer, offsets, colour, two passes, background printing and each
// report page's margins and paper bin).
#include <QString>
#include <memory>

#include "platform/core/IniFile.h"
#include "platform/gui/Picture.h"
#include "report/model/Persistent.h"

class TDQBkPicture : public TObject
{
    DQ_CLASS(TDQBkPicture, TObject)
public:
    // Screen pixels at 96 dots per inch; the picture is copied.
    TDQBkPicture(int32_t aLeft = 0, int32_t aTop = 0, int32_t aWidth = 0, int32_t aHeight = 0,
                 TPicture *aPic = nullptr);
    ~TDQBkPicture() override;

    int32_t Left() const { return FLeft; }
    int32_t Top() const { return FTop; }
    int32_t Width() const { return FWidth; }
    int32_t Height() const { return FHeight; }
    TPicture *Picture() const { return FPicture.get(); }

private:
    int32_t FLeft, FTop, FWidth, FHeight;
    std::unique_ptr<TPicture> FPicture;
};

// Margins (thousandths of a millimetre) and paper bin of one report page.
struct TDQPageSettings
{
    int32_t LeftMargin = 0, TopMargin = 0, RightMargin = 0, BottomMargin = 0, PageBin = 0;
};

// What the saved settings read from and write into the report. The report
// component implements it; tests use a fake.
class IDQSettingsReport
{
public:
    virtual ~IDQSettingsReport() = default;
    // Calls the report's own load (or save) handler when it has one; false
    // when it has none.
    virtual bool CallSettingsHandler(bool aSaving) = 0;
    virtual QString ReportTitle() const = 0;
    virtual QString ReportFileName() const = 0;
    virtual bool PrintBackground() const = 0;
    virtual void SetPrintBackground(bool Value) = 0;
    virtual int32_t PrintOffsetTop() const = 0;
    virtual void SetPrintOffsetTop(int32_t Value) = 0;
    virtual int32_t PrintOffsetLeft() const = 0;
    virtual void SetPrintOffsetLeft(int32_t Value) = 0;
    virtual bool ColorPrint() const = 0;
    virtual void SetColorPrint(bool Value) = 0;
    virtual bool DoublePass() const = 0;
    virtual void SetDoublePass(bool Value) = 0;
    virtual QString SettingsPrinterName() const = 0;
    // Selects the printer of that name.
    virtual void SetSettingsPrinterName(const QString &Value) = 0;
    virtual int PageCount() const = 0;
    // Dialog and data pages have no paper: they are skipped but keep their index.
    virtual bool IsReportPage(int Index) const = 0;
    virtual TDQPageSettings PageSettings(int Index) const = 0;
    // Sets the left, top, right and bottom margins in this order, then the
    // bin (stored as it is; the paper is not applied to the printer again).
    virtual void SetPageSettings(int Index, const TDQPageSettings &Value) = 0;
};

class TDQSaveReportOptions : public TDQPersistent
{
    DQ_CLASS(TDQSaveReportOptions, TDQPersistent)
public:
    TDQSaveReportOptions();
    void Assign(TPersistent *Source) override;

    bool AutoLoadSaveSetting() const { return FAutoLoadSaveSetting; }
    void SetAutoLoadSaveSetting(bool Value) { FAutoLoadSaveSetting = Value; }
    bool UseRegistry() const { return FUseRegistry; }
    void SetUseRegistry(bool Value) { FUseRegistry = Value; }
    QString IniFileName() const { return FIniFileName; }
    void SetIniFileName(const QString &Value) { FIniFileName = Value; }
    QString RegistryPath() const { return FRegistryPath; }
    void SetRegistryPath(const QString &Value) { FRegistryPath = Value; }

    // Without aUseDefault a report handler takes over; otherwise nothing
    // happens unless AutoLoadSaveSetting is on. The section is aReportName,
    // else the report's title, else its file name without the folder.
    // Loading reads only the pages that were saved, and a value that is
    // missing keeps the report's current one.
    void LoadReportSetting(IDQSettingsReport *aReport, const QString &aReportName = QString(),
                           bool aUseDefault = false);
    void SaveReportSetting(IDQSettingsReport *aReport, const QString &aReportName = QString(),
                           bool aUseDefault = false);

    IDQSettingsReport *FParentReport = nullptr;

private:
    // The store of the settings, or null when a handler took over, the
    // settings are off or the report has no name (aSection: its section).
    std::unique_ptr<TCustomIniFile> OpenStore(IDQSettingsReport *aReport, const QString &aReportName,
                                              bool aUseDefault, bool aSaving, QString &aSection) const;

    bool FAutoLoadSaveSetting = false;
    bool FUseRegistry = true;
    QString FIniFileName;
    QString FRegistryPath = QStringLiteral("Software\\Dovetailquire\\ReportSettings\\");
};
