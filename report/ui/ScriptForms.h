#pragma once
// The window layer behind the forms and dialogs that report scripts use:
// a script's form is a library dialog (TDQForm) held by a guarded pointer,
// message and input boxes and the file, colour and font dialogs go through
// the UI services (so tests answer them with fakes). Put into the window
// host by DQAddReportUi. Without a widget application every call fails with
// an error instead of showing anything.
#include <functional>

#include "report/bindings/FormsClasses.h"

class TDQForm;

class TDQScriptFormsUi final : public DQForms::IDQFormsUi
{
public:
    std::unique_ptr<DQForms::IDQFormPeer> CreatePeer(DQForms::TCustomForm *Form) override;
    int32_t MessageDlg(const QString &Text, const QString &Caption, DQForms::TMsgDlgType Type,
                       DQForms::TMsgDlgButtons Buttons, int32_t X, int32_t Y) override;
    bool InputQuery(const QString &Caption, const QString &Prompt, QString &Text) override;
    // The file, colour and font dialogs through the UI services; the print
    // dialog through the engine's (the program's own); printer setup in the
    // page-setup dialog on the program's printer; find and replace in the
    // preview's find window.
    bool ExecuteDialog(DQForms::TCommonDialog *Dialog) override;
    // The print dialog, then the picture scaled to the printable area of
    // one page per copy.
    bool PrintImage(const QImage &Image, const QString &Title) override;
    // Runs the page-setup and find windows (tests answer them here);
    // unset, they run modally and OK confirms.
    std::function<bool(TDQForm &)> RunDialog;
    // The form goes when the event loop next runs (a form that asks to be
    // freed from its own close event is still inside it).
    void ReleaseLater(DQForms::TCustomForm *Form) override;
    QSize ScreenSize() const override;
};

// A peer over a window that already exists and stays its owner's (the
// form a dialog page becomes): the script's form moves, re-captions and
// closes that window.
std::unique_ptr<DQForms::IDQFormPeer> DQFormPeerOver(TDQForm *Window);
