#pragma once
// The program's preview of a filled waybill: the report is built into its
// prepared page and shown in the report's own preview window, from which
// the user prints, exports or saves it.
#include "app/WaybillPrint.h"

class TWaybillReportPreview : public IWaybillPreview
{
public:
    // Returns when the preview closes (the report's default, a modal
    // preview), at once for a report set to a modeless one.
    void ShowWaybill(TDQReport &report) override;
};
