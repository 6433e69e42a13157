#include "app/DataModule.h"

#include "report/designer/DesignerComponent.h"
#include "report/engine/DQReport.h"
#include "report/engine/PrintSettings.h"
#include "report/model/Bases.h"

TDataModule::TDataModule(TDBConnection &connection, QObject *parent) : QObject(parent), TAppDataModule(connection)
{
    setObjectName(QStringLiteral("dataModule"));
    report = std::make_unique<TDQReport>();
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
