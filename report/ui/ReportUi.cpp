/*
 * Answers the engine's requests for windows by building the matching form or calling the matching
 * dialog function, and registers these services in a window host. DQAddReportUi fills in a host it
 * is given, while DQInstallReportUi builds one with that function and installs it.
 */
#include "report/ui/ReportUi.h"
#include "report/ui/PrinterProperties.h"

#include "platform/widgets/UiServices.h"
#include "report/output/PrinterList.h"
#include "report/ui/DialogPageForm.h"
#include "report/ui/FilterDialog.h"
#include "report/ui/FunctionDialogs.h"
#include "report/ui/PreviewForm.h"
#include "report/ui/PrintDialog.h"
#include "report/ui/ProgressForm.h"
#include "report/ui/ScriptForms.h"

void TDQReportUi::MessageBox(const QString &Text, const QString &Caption, TDQMessageIcon Icon)
{
    const TMsgDlgType type = Icon == TDQMessageIcon::Error     ? mtError
                             : Icon == TDQMessageIcon::Warning ? mtWarning
                                                               : mtInformation;
    DQMessageBox(Text, Caption, type, mbOK);
}

bool TDQReportUi::PrintDialog(TDQPrinter *Printer, TDQPrintDialogOptions &Options, bool Show)
{
    TDQPrintDialogForm form;
    form.CurrentPrinter = Printer;
    form.SetOptions(Options);
    // The printer and the options are set before FormShow. With Show false the form is never
    // displayed: the options just pass through it and the answer is true. A cancelled dialog
    // leaves the caller's Options untouched.
    form.FormShow();
    if (Show && form.exec() != mrOk)
        return false;
    form.GetOptions(Options);
    return true;
}

std::unique_ptr<IDQDialogForm> TDQReportUi::CreateDialogForm() { return std::make_unique<TDQDialogPageForm>(); }

std::unique_ptr<IDQProgressWindow> TDQReportUi::CreateProgressWindow()
{
    return std::make_unique<TDQProgressWindow>();
}

bool TDQReportUi::FilterDialog(const QList<TDQFilterField> &Fields, QString &Filter)
{
    return DQExecuteFilterDialog(Fields, Filter);
}

IDQPreviewWindow *TDQReportUi::CreatePreviewWindow(TDQReport *)
{
    auto *form = new TDQPreviewForm;
    // The window deletes itself on closing, so the caller must not delete it or use the pointer
    // after that.
    form->setAttribute(Qt::WA_DeleteOnClose);
    return form;
}

void DQAddReportUi(TDQWindowHost &Host)
{
    // The host stores bare addresses, so the three services are statics that outlive any host
    // filled here.
    static TDQReportUi ui;
    Host.EngineUi = &ui;
    static TDQFunctionDialogs dialogs;
    Host.FunctionDialogs = &dialogs;
    static TDQScriptFormsUi forms;
    Host.FormsUi = &forms;
    Host.PrinterProperties = DQPrinterPropertiesDialog();
}

void DQInstallReportUi()
{
    DQInstallWindowHost(DQWindowHostWith(DQAddReportUi));
}
