#pragma once
// The form a dialog page becomes during a build: a stay-on-top dialog
// carrying the page's dialog controls (those whose platform control is a
// widget) that a script closes by setting its modal result.
#include <QList>
#include <QPair>
#include <QPointer>
#include <functional>
#include <memory>

#include "platform/widgets/DQForm.h"
#include "report/engine/EngineUi.h"

namespace DQForms {
class TForm;
}

class QWidget;

class TDQDialogPageForm : public IDQDialogForm
{
public:
    TDQDialogPageForm();
    ~TDQDialogPageForm() override;

    // Border style and position are the stored ordinals (0 none, 1 single,
    // 2 sizeable, 3 dialog, 4 tool window, 5 sizeable tool window; 0 as
    // designed, 4 and 5 centred on the screen, others where the system puts
    // it).
    void SetProperties(const QString &Caption, TColor Color, int BorderStyle, int Position, int Left, int Top,
                       int Width, int Height) override;
    void PlaceControl(TDQDialogControl *Control, TDQDialogControl *Container, int Left, int Top, int Width,
                      int Height) override;
    void SetTabOrder(TDQDialogControl *Control, int TabOrder) override;
    void SetOnActivate(std::function<void()> Handler) override;
    // Closing the window without a result answers Cancel.
    int ShowModal() override;
    int ModalResult() const override;
    void SetModalResult(int Result) override;
    // The script's form over this window (made on first use): moving,
    // re-captioning or giving it a modal result acts on the window.
    TObject *FormObject() const override;

    TDQForm *Form() const;

private:
    class TForm;
    QPointer<TForm> FForm;
    QList<QPair<int, QPointer<QWidget>>> FTabOrder;
    mutable std::unique_ptr<DQForms::TForm> FScriptForm;
};
