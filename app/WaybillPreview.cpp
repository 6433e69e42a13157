#include "app/WaybillPreview.h"

#include "report/engine/DQReport.h"
#include "report/engine/EngineUi.h"
#include "report/ui/ReportUi.h"

void TWaybillReportPreview::ShowWaybill(TDQReport &report)
{
    // The program registers the report windows at start-up; a caller that
    // did not still gets the preview rather than nothing.
    if (!DQEngineUi())
        DQRegisterReportUi();
    report.ShowReport();
}
