#include "app/WaybillPreview.h"

#include "app/AppForms.h"
#include "platform/widgets/UiServices.h"
#include "report/engine/DQReport.h"
#include "report/engine/EngineUi.h"
#include "report/ui/ReportUi.h"

void TWaybillReportPreview::Notice(const QString &message)
{
    DQMessageBox(message, AppMessageCaption(), mtWarning, mbOK, FWindow);
}

void TWaybillReportPreview::ShowWaybill(TDQReport &report)
{
    // The program registers the report windows at start-up; a caller that
    // did not still gets the preview rather than nothing.
    if (!DQEngineUi())
        DQRegisterReportUi();
    report.ShowReport();
}
