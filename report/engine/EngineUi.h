#pragma once
// What the engine asks of the user interface: message boxes and the forms
// that dialog pages become. The engine links no widgets; the UI library
// installs an implementation at start-up and tests install fakes. Without
// one, message boxes are dropped (the load or build still reports through
// ErrorFlag and ErrorMsg) and dialog pages show nothing.
#include <QString>
#include <functional>
#include <memory>

#include "platform/core/Object.h"
#include "platform/gui/Colors.h"

class TDQDialogControl;

enum class TDQMessageIcon { Error, Warning, Information };

// A modal form built for one dialog page during one build.
class IDQDialogForm
{
public:
    virtual ~IDQDialogForm() = default;
    // Form properties copied from the page (border style, position are
    // the page's stored ordinals).
    virtual void SetProperties(const QString &Caption, TColor Color, int BorderStyle, int Position, int Left,
                               int Top, int Width, int Height) = 0;
    // Puts the control of a dialog object on the form, inside Container's
    // control when given; bounds in screen pixels relative to the parent.
    virtual void PlaceControl(TDQDialogControl *Control, TDQDialogControl *Container, int Left, int Top, int Width,
                              int Height) = 0;
    // Tab position of a placed control.
    virtual void SetTabOrder(TDQDialogControl *Control, int TabOrder) = 0;
    // Called when the form becomes active (the page's OnActivate).
    virtual void SetOnActivate(std::function<void()> Handler) = 0;
    // Shows the form modally above everything; 1 means confirmed.
    virtual int ShowModal() = 0;
    virtual int ModalResult() const = 0;
    // The form as scripts see it ("FORM" of the page); may be null.
    virtual TObject *FormObject() const = 0;
};

class IDQEngineUi
{
public:
    virtual ~IDQEngineUi() = default;
    virtual void MessageBox(const QString &Text, const QString &Caption, TDQMessageIcon Icon) = 0;
    virtual std::unique_ptr<IDQDialogForm> CreateDialogForm() = 0;
};

// The installed implementation, or null.
IDQEngineUi *DQEngineUi();
// Installs (or, with null, removes) the implementation; not owned.
void DQSetEngineUi(IDQEngineUi *Ui);
// Shows a message box when a UI is installed.
void DQShowMessage(const QString &Text, const QString &Caption, TDQMessageIcon Icon = TDQMessageIcon::Error);
