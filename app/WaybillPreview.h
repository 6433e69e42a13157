#pragma once
// The program's preview of a filled waybill: the report's show operation,
// which opens the report's own preview window and builds the waybill
// inside it; the user prints, exports or saves from there.
#include "app/WaybillPrint.h"

class QWidget;

class TWaybillReportPreview : public IWaybillPreview
{
public:
    // Window: the parent of the notice's message box.
    explicit TWaybillReportPreview(QWidget *window = nullptr) : FWindow(window) {}
    // Returns when the preview closes (the report's default, a modal
    // preview), at once for a report set to a modeless one.
    void ShowWaybill(TDQReport &report) override;
    void Notice(const QString &message) override;

private:
    QWidget *FWindow;
};
