/*
 * Holds a background picture with its position and size, and moves a report's print settings
 * between the report and a registry or INI store. Loading and saving both start in OpenStore,
 * which decides whether there is anything to do and yields the store and its section name. They
 * then exchange values with the report through IDQSettingsReport, first the report-wide ones, then
 * page by page through the PageValues table. Both sides spell the keys alike, so a key changed on
 * one side alone is no longer found by the other.
 */
#include "report/engine/PrintSettings.h"

#include <QFileInfo>

#include "platform/core/IniFile.h"
#include "platform/core/Settings.h"

DQ_IMPLEMENT_CLASS(TDQBkPicture)

DQ_BEGIN_CLASS(TDQSaveReportOptions)
    b.Bool("AutoLoadSaveSetting", &Self::AutoLoadSaveSetting, &Self::SetAutoLoadSaveSetting, false);
    b.Bool("UseRegistry", &Self::UseRegistry, &Self::SetUseRegistry, true);
    b.Str("IniFileName", &Self::IniFileName, &Self::SetIniFileName);
    b.Str("RegistryPath", &Self::RegistryPath, &Self::SetRegistryPath);
DQ_END_CLASS

TDQBkPicture::TDQBkPicture(int32_t aLeft, int32_t aTop, int32_t aWidth, int32_t aHeight, TPicture *aPic)
    : FLeft(aLeft), FTop(aTop), FWidth(aWidth), FHeight(aHeight), FPicture(std::make_unique<TPicture>())
{
    // FPicture is created either way, so without aPic Picture() still returns an object, not null.
    if (aPic)
        FPicture->Assign(aPic);
}

TDQBkPicture::~TDQBkPicture() = default;

// ---------------------------------------------------------------------------

namespace {

// Index counts from zero over all pages of the report: the first page's left margin is kept under
// "Page_0_LeftMargin".
QString PageKey(int Index, const char *What) { return QStringLiteral("Page_%1_%2").arg(Index).arg(QLatin1String(What)); }

// The page values kept per page: each key beside the field it stores.
struct TPageValue
{
    const char *Key;
    int32_t TDQPageSettings::*Field;
};
// Loading and saving both walk this table, so a new row is enough to keep another int32_t field.
// Renaming a key leaves values stored under the old name unread.
constexpr TPageValue PageValues[] = {{"LeftMargin", &TDQPageSettings::LeftMargin},
                                     {"TopMargin", &TDQPageSettings::TopMargin},
                                     {"RightMargin", &TDQPageSettings::RightMargin},
                                     {"BottomMargin", &TDQPageSettings::BottomMargin},
                                     {"PageBin", &TDQPageSettings::PageBin}};

} // namespace

TDQSaveReportOptions::TDQSaveReportOptions() = default;

void TDQSaveReportOptions::Assign(TPersistent *Source)
{
    // A null or foreign Source fails the cast and goes to the base class. FParentReport is not
    // copied.
    if (auto *src = dynamic_cast<TDQSaveReportOptions *>(Source)) {
        FAutoLoadSaveSetting = src->FAutoLoadSaveSetting;
        FUseRegistry = src->FUseRegistry;
        FIniFileName = src->FIniFileName;
        FRegistryPath = src->FRegistryPath;
        return;
    }
    TDQPersistent::Assign(Source);
}

namespace {

// The section name, or empty when the report has none.
QString SectionName(IDQSettingsReport *aReport, const QString &aReportName)
{
    if (!aReportName.isEmpty())
        return aReportName;
    if (!aReport->ReportTitle().isEmpty())
        return aReport->ReportTitle();
    // The extension stays: "out/sales.rpt" gives "sales.rpt". An empty file name gives an empty
    // section, which OpenStore turns down.
    return QFileInfo(aReport->ReportFileName()).fileName();
}

} // namespace

std::unique_ptr<TCustomIniFile> TDQSaveReportOptions::OpenStore(IDQSettingsReport *aReport,
                                                                const QString &aReportName, bool aUseDefault,
                                                                bool aSaving, QString &aSection) const
{
    if (!aReport)
        return nullptr;
    // Asked before the flag below, so a handler runs even with AutoLoadSaveSetting off. With
    // aUseDefault it is not called, so a handler can itself load or save with aUseDefault set
    // without being entered again.
    if (!aUseDefault && aReport->CallSettingsHandler(aSaving))
        return nullptr;
    if (!FAutoLoadSaveSetting)
        return nullptr;
    aSection = SectionName(aReport, aReportName);
    if (aSection.isEmpty())
        return nullptr;
    if (FUseRegistry)
        return std::make_unique<TRegIniFile>(FRegistryPath);
    return std::make_unique<TIniFile>(FIniFileName);
}

void TDQSaveReportOptions::LoadReportSetting(IDQSettingsReport *aReport, const QString &aReportName, bool aUseDefault)
{
    QString section;
    const std::unique_ptr<TCustomIniFile> store = OpenStore(aReport, aReportName, aUseDefault, false, section);
    // Without a section nothing in the report or in these options changes.
    if (!store || !store->SectionExists(section))
        return;

    FAutoLoadSaveSetting = store->ReadBool(section, QStringLiteral("AutoLoadSetting"), FAutoLoadSaveSetting);
    aReport->SetPrintBackground(store->ReadBool(section, QStringLiteral("taoda"), aReport->PrintBackground()));
    aReport->SetPrintOffsetTop(
        store->ReadInteger(section, QStringLiteral("mmPrintOffsetTop"), aReport->PrintOffsetTop()));
    aReport->SetPrintOffsetLeft(
        store->ReadInteger(section, QStringLiteral("mmPrintOffsetLeft"), aReport->PrintOffsetLeft()));
    aReport->SetColorPrint(store->ReadBool(section, QStringLiteral("ColorPrint"), aReport->ColorPrint()));
    aReport->SetDoublePass(store->ReadBool(section, QStringLiteral("DoublePass"), aReport->DoublePass()));
    // Setting the name selects a printer, so a missing value must not reach the setter as an empty
    // name.
    if (store->ValueExists(section, QStringLiteral("PrinterName")))
        aReport->SetSettingsPrinterName(store->ReadString(section, QStringLiteral("PrinterName"), QString()));

    // Only the pages that were saved, and only those the report has.
    const int saved = store->ReadInteger(section, QStringLiteral("PageCount"), -1);
    // With 5 pages saved and 3 in the report, pages 0 to 2 are read. A missing count gives -1 and
    // the loop does not run.
    const int count = std::min(saved, aReport->PageCount());
    for (int i = 0; i < count; ++i) {
        if (!aReport->IsReportPage(i))
            continue;
        // Starting from the page's current settings gives each missing key its fallback.
        TDQPageSettings s = aReport->PageSettings(i);
        for (const TPageValue &v : PageValues)
            s.*v.Field = store->ReadInteger(section, PageKey(i, v.Key), s.*v.Field);
        aReport->SetPageSettings(i, s);
    }
}

void TDQSaveReportOptions::SaveReportSetting(IDQSettingsReport *aReport, const QString &aReportName, bool aUseDefault)
{
    QString section;
    const std::unique_ptr<TCustomIniFile> store = OpenStore(aReport, aReportName, aUseDefault, true, section);
    if (!store)
        return;

    // OpenStore yields a store only while this flag is on, so the value written here is true.
    store->WriteBool(section, QStringLiteral("AutoLoadSetting"), FAutoLoadSaveSetting);
    store->WriteBool(section, QStringLiteral("taoda"), aReport->PrintBackground());
    store->WriteInteger(section, QStringLiteral("mmPrintOffsetTop"), aReport->PrintOffsetTop());
    store->WriteInteger(section, QStringLiteral("mmPrintOffsetLeft"), aReport->PrintOffsetLeft());
    store->WriteBool(section, QStringLiteral("ColorPrint"), aReport->ColorPrint());
    store->WriteBool(section, QStringLiteral("DoublePass"), aReport->DoublePass());
    store->WriteString(section, QStringLiteral("PrinterName"), aReport->SettingsPrinterName());
    // Counts skipped pages too, since the keys use the page index. Keys left from an earlier save
    // with more pages stay in the section, but this count keeps loading from reaching them.
    store->WriteInteger(section, QStringLiteral("PageCount"), aReport->PageCount());
    for (int i = 0; i < aReport->PageCount(); ++i) {
        if (!aReport->IsReportPage(i))
            continue;
        TDQPageSettings s = aReport->PageSettings(i);
        for (const TPageValue &v : PageValues)
            store->WriteInteger(section, PageKey(i, v.Key), s.*v.Field);
    }
    store->UpdateFile();
}
