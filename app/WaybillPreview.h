#pragma once
// The program's preview of a filled waybill: a modal window with the
// waybill page as it prints. It stands where the report's own preview
// window will open once the report build and preview are in place.
#include "app/WaybillPrint.h"

class QWidget;

class TWaybillWindowPreview : public IWaybillPreview
{
public:
    explicit TWaybillWindowPreview(QWidget *parent) : FParent(parent) {}
    void ShowWaybill(TDQReport &report) override;

private:
    QWidget *FParent;
};
