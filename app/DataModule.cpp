#include "app/DataModule.h"

#include "report/bindings/DbClasses.h"
#include "report/data/DBDataset.h"
#include "report/designer/DesignerComponent.h"
#include "report/engine/DQReport.h"
#include "report/engine/PrintSettings.h"
#include "report/model/Bases.h"

TDataModule::TDataModule(TDBConnection &connection, QObject *parent) : QObject(parent), TAppDataModule(connection)
{
    setObjectName(QStringLiteral("dataModule"));
    components = std::make_unique<TComponent>();
    components->SetName(QStringLiteral("shuju"));
    const std::pair<const char *, TDBQuery *> queries[] = {
        {"FDQuery1", &workQuery}, {"FDQuery2", &customerQuery}, {"FDQuery3", &addressQuery}, {"FDQuery4", &printAddressQuery}};
    for (const auto &[name, query] : queries) {
        // A query class publishes its events: scripts bind AfterScroll,
        // OnFilterRecord and the rest.
        auto *dataSet = new TQueryDataSet(components.get(), query);
        dataSet->SetName(QLatin1String(name));
        // A band naming the query walks the script's data set: its events
        // fire as the rows print.
        auto *reportData = new TDQDBDataset(components.get(), query);
        reportData->SetAliasName(QLatin1String(name));
    }
    // Declared after `components`, the report goes first and leaves its
    // owner's list as it goes.
    report = std::make_unique<TDQReport>(components.get());
    designer = std::make_unique<TDQDesigner>();
    // The stored settings of the data module's report.
    TDQReport &r = *report;
    r.FThreadPrepareReport = true;
    r.FInitialZoom = pzDefault;
    r.FDefaultCollate = false;
    r.FSaveReportOptions->SetRegistryPath(QStringLiteral("Software\\Dovetailquire\\ReportSettings\\"));
    r.FPreviewOptions->SetRulerUnit(dqutScreenPixels);
    r.FPreviewOptions->SetRulerVisible(false);
    r.FPreviewOptions->SetDrawBorder(false);
    r.FPreviewOptions->BorderPen()->SetColor(clGray);
    r.FPreviewOptions->BorderPen()->SetStyle(psDash);
    r.FCompressLevel = dqzcFastest;
    r.FCompressThread = false;
    r.FOnlyOwnerDataSet = false;
}

TDataModule::~TDataModule() = default;

TDataSet *TDataModule::ScriptDataSet(const QString &name) const
{
    return dynamic_cast<TDataSet *>(components->FindComponent(name));
}
