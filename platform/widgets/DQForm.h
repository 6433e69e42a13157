#pragma once
// Base of the report library's dialogs: the dialog font comes from the
// string table (texts 47444 name, 47445 size, 47337 character set) and the
// controls are re-captioned from string identifiers when the form is made.
#include <QDialog>
#include <QFont>
#include <initializer_list>

#include "platform/widgets/UiServices.h"

// Identifiers of the texts every dialog uses.
enum : int {
    DQStrOK = 47000,
    DQStrCancel = 47001,
    DQStrDialogFontCharset = 47337,
    DQStrDialogFontName = 47444,
    DQStrDialogFontSize = 47445,
};

// The dialog font of the library. A missing or unusable size text keeps the
// size of the default font; the character set has no meaning to Qt fonts
// and is only reported by DQDialogFontCharset.
QFont DQDialogFont();
int DQDialogFontCharset();

// Sets a string property of `object` to DQLoadStr(id) when the text is not
// empty and the object has such a property; otherwise does nothing.
// "Caption" means the visible text of the object (a button's or label's
// text, a group box's title, a window's title) and "Hint" its tool tip; any
// other name is the Qt property of that name. Returns whether it was set.
bool DQSetStrProp(QObject *object, const char *propertyName, int id);

struct TDQCaption
{
    QObject *Object;
    const char *Property;
    int Id;
};

class TDQForm : public QDialog
{
public:
    explicit TDQForm(QWidget *parent = nullptr);

    // Re-captions each listed object (DQSetStrProp); derived forms call it
    // from their constructor with their table of controls.
    void Localize(std::initializer_list<TDQCaption> captions);

    // The result the form closes with. Setting a result other than mrNone
    // closes a shown form with it.
    TModalResult ModalResult() const { return FModalResult; }
    void SetModalResult(TModalResult value);

protected:
    // Keys no control took: accelerator characters and Enter / Escape go to
    // the controls that never hold the focus (tool buttons) first.
    void keyPressEvent(QKeyEvent *event) override;

private:
    TModalResult FModalResult = mrNone;
};
