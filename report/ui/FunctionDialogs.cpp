#include "report/ui/FunctionDialogs.h"

#include <QApplication>

#include "platform/core/Exception.h"

namespace {

// The window a box belongs to: the modal one in front (a preview shown
// modally, the progress window) or else the active one, so the box stays
// above the window whose build asked for it.
QWidget *BoxParent()
{
    if (QWidget *w = QApplication::activeModalWidget())
        return w;
    return QApplication::activeWindow();
}

void RequireWindows()
{
    if (!qobject_cast<QApplication *>(QCoreApplication::instance()))
        throw Exception(QStringLiteral("A dialog cannot be shown: this program runs without windows"));
}

} // namespace

int DQMessageBoxButtons(int aFlags)
{
    switch (aFlags & 0x0F) {
    case 1: return mbOK | mbCancel;
    case 2: return mbAbort | mbRetry | mbIgnore;
    case 3: return mbYes | mbNo | mbCancel;
    case 4: return mbYes | mbNo;
    case 5: return mbRetry | mbCancel;
    default: return mbOK;
    }
}

TMsgDlgType DQMessageBoxType(int aFlags)
{
    switch (aFlags & 0xF0) {
    case 0x10: return mtError;
    case 0x20: return mtConfirmation;
    case 0x30: return mtWarning;
    case 0x40: return mtInformation;
    default: return mtCustom;
    }
}

QString TDQFunctionDialogs::InputBox(const QString &aCaption, const QString &aPrompt, const QString &aDefault)
{
    RequireWindows();
    QString text = aDefault;
    if (!DQUi().InputBoxes->InputQuery(BoxParent(), aCaption, aPrompt, text))
        return aDefault;
    return text;
}

int TDQFunctionDialogs::MessageBox(const QString &aText, const QString &aCaption, int aFlags)
{
    RequireWindows();
    const int buttons = DQMessageBoxButtons(aFlags);
    const TModalResult pressed = DQMessageBox(aText, aCaption, DQMessageBoxType(aFlags), buttons, BoxParent());
    // A box with OK alone that is closed another way was still acknowledged.
    if (buttons == mbOK)
        return mrOk;
    return pressed;
}

void TDQFunctionDialogs::ShowMessage(const QString &aText)
{
    RequireWindows();
    DQMessageBox(aText, QApplication::applicationDisplayName(), mtCustom, mbOK, BoxParent());
}
