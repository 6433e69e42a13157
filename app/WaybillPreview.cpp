#include "app/WaybillPreview.h"

#include "app/WaybillRender.h"
#include "report/engine/DQReport.h"
#include "report/ui/PreviewForm.h"

void TWaybillReportPreview::ShowWaybill(TDQReport &report)
{
    // A waybill is one page: building it before the window opens keeps
    // the preview from showing an empty page first.
    BuildWaybillPreparedPage(report);
    DQShowPreview(&report);
}
