#pragma once
// The program's preview of a filled waybill: the report's show operation,
// which opens the report's own preview window and builds the waybill
// inside it; the user prints, exports or saves from there.
#include <QPointer>

#include "app/WaybillPrint.h"

class QWidget;
class TDQPreviewForm;

class TWaybillReportPreview : public IWaybillPreview
{
public:
    // Window: the parent of the notice's message box. Kept: where the
    // preview window stays between waybills (null: a new one each time);
    // its owner deletes it.
    explicit TWaybillReportPreview(QWidget *window = nullptr, QPointer<TDQPreviewForm> *kept = nullptr)
        : FWindow(window), FKept(kept)
    {
    }
    // Returns when the preview closes (the report's default, a modal
    // preview), at once for a report set to a modeless one. A modal
    // preview window is kept and shows the next waybill too, instead of a
    // new window built (and maximized) each time.
    void ShowWaybill(TDQReport &report) override;
    void Notice(const QString &message) override;

private:
    QWidget *FWindow;
    QPointer<TDQPreviewForm> *FKept;
};
