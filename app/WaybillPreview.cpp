#include "app/WaybillPreview.h"

#include <QCoreApplication>
#include <QEvent>

#include "app/AppForms.h"
#include "platform/widgets/UiServices.h"
#include "report/engine/DQReport.h"
#include "report/engine/EngineUi.h"
#include "report/ui/Preview.h"
#include "report/ui/PreviewForm.h"
#include "report/ui/ReportUi.h"

namespace {

// The report windows as installed, except that the preview window comes
// from (and goes back to) the one kept for waybills.
class TKeptPreviewUi : public IDQEngineUi, public QObject
{
public:
    TKeptPreviewUi(IDQEngineUi &inner, QPointer<TDQPreviewForm> &kept) : FInner(inner), FKept(kept) {}
    ~TKeptPreviewUi() override
    {
        // A window closed while its waybill was still being built keeps
        // that close pending for the next build: it is not used again.
        if (FSpent && FKept) {
            FKept->removeEventFilter(this);
            FKept->deleteLater();
            FKept = nullptr;
        } else if (FKept) {
            FKept->removeEventFilter(this);
        }
    }

    void MessageBox(const QString &Text, const QString &Caption, TDQMessageIcon Icon) override
    {
        FInner.MessageBox(Text, Caption, Icon);
    }
    std::unique_ptr<IDQDialogForm> CreateDialogForm() override { return FInner.CreateDialogForm(); }
    bool PrintDialog(TDQPrinter *Printer, TDQPrintDialogOptions &Options, bool Show) override
    {
        return FInner.PrintDialog(Printer, Options, Show);
    }
    std::unique_ptr<IDQProgressWindow> CreateProgressWindow() override { return FInner.CreateProgressWindow(); }
    bool FilterDialog(const QList<TDQFilterField> &Fields, QString &Filter) override
    {
        return FInner.FilterDialog(Fields, Filter);
    }
    IDQPreviewWindow *CreatePreviewWindow(TDQReport *Report) override
    {
        if (!FKept) {
            IDQPreviewWindow *made = FInner.CreatePreviewWindow(Report);
            auto *form = dynamic_cast<TDQPreviewForm *>(made);
            if (!form || !TDQPreviewForm::IsModal(Report))
                return made;
            // Closing hides it; it shows the next waybill.
            form->setAttribute(Qt::WA_DeleteOnClose, false);
            FKept = form;
        }
        FKept->installEventFilter(this);
        return FKept.data();
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Close && watched == FKept.data() && FKept->Viewer()->PrepareReportFlag())
            FSpent = true;
        return false;
    }

private:
    IDQEngineUi &FInner;
    QPointer<TDQPreviewForm> &FKept;
    bool FSpent = false;
};

} // namespace

void TWaybillReportPreview::Notice(const QString &message)
{
    DQMessageBox(message, AppMessageCaption(), mtWarning, mbOK, FWindow);
}

void TWaybillReportPreview::ShowWaybill(TDQReport &report)
{
    // The program registers the report windows at start-up; a caller that
    // did not still gets the preview rather than nothing.
    if (!DQEngineUi())
        DQInstallReportUi();
    IDQEngineUi *installed = DQEngineUi();
    if (!FKept || !installed) {
        report.ShowReport();
        return;
    }
    // The installed host answers the preview with the kept window while
    // the report shows, and comes back after.
    TKeptPreviewUi kept(*installed, *FKept);
    TDQWindowHostScope scope(DQWindowHostWith([&kept](TDQWindowHost &Host) { Host.EngineUi = &kept; }));
    report.ShowReport();
}
