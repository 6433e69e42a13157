#pragma once
// The report library's windows behind the engine's UI contract: message
// boxes, the print dialog, the progress window, the filter dialog and the
// preview window.
// Start-up (and the test main of this area) calls DQRegisterReportUi once
// the application object exists.
#include "report/engine/EngineUi.h"

class TDQReportUi : public IDQEngineUi
{
public:
    void MessageBox(const QString &Text, const QString &Caption, TDQMessageIcon Icon) override;
    // A TDQDialogPageForm.
    std::unique_ptr<IDQDialogForm> CreateDialogForm() override;
    bool PrintDialog(TDQPrinter *Printer, TDQPrintDialogOptions &Options, bool Show) override;
    std::unique_ptr<IDQProgressWindow> CreateProgressWindow() override;
    bool FilterDialog(const QList<TDQFilterField> &Fields, QString &Filter) override;
    // A TDQPreviewForm that frees itself when it closes.
    IDQPreviewWindow *CreatePreviewWindow(TDQReport *Report) override;
};

// Installs the one TDQReportUi as the engine's UI, the dialogs of the
// report functions INPUT, MESSAGEBOX and SHOWMESSAGE and the window layer
// of the scripts' forms and dialogs.
void DQRegisterReportUi();
