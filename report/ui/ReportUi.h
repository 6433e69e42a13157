#pragma once
// The report library's windows behind the engine's UI contract: message
// boxes, the print dialog, the progress window, the filter dialog and the
// preview window.
// The program installs them with its window host once the application
// object exists.
#include "report/engine/EngineUi.h"
#include "report/engine/WindowHost.h"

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

// Puts into Host the one TDQReportUi as the engine's UI, the dialogs of
// the report functions INPUT, MESSAGEBOX and SHOWMESSAGE, the window layer
// of the scripts' forms and dialogs and the printer's settings dialog (the
// program's whole host is DQProgramWindowHost, report/designerui).
void DQAddReportUi(TDQWindowHost &Host);
// Installs the installed window host with those services added, for the
// tools that show the report windows without the designer and for the
// preview shown before any host was installed.
void DQInstallReportUi();
