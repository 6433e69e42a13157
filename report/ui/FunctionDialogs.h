#pragma once
// The dialogs of the report functions INPUT, MESSAGEBOX and SHOWMESSAGE
// (and of the scripts' message boxes), shown through the UI services so
// tests answer them with fakes. Put into the window host by DQAddReportUi.
#include "platform/widgets/UiServices.h"
#include "report/engine/StdFunctions.h"

class TDQFunctionDialogs final : public IDQFunctionDialogs
{
public:
    // Every call raises an error instead of showing anything when the
    // process has no widget application (a headless run), so a build there
    // fails with a message rather than waiting on a box nobody sees.
    QString InputBox(const QString &aCaption, const QString &aPrompt, const QString &aDefault) override;
    int MessageBox(const QString &aText, const QString &aCaption, int aFlags) override;
    void ShowMessage(const QString &aText) override;
};

// The buttons and kind of box that the flags of a MESSAGEBOX call ask
// for: the low four bits choose the buttons (0 OK, 1 OK and Cancel,
// 2 Abort, Retry and Ignore, 3 Yes, No and Cancel, 4 Yes and No, 5 Retry
// and Cancel; anything else OK), the next four the icon (16 stop, 32
// question, 48 exclamation, 64 information).
int DQMessageBoxButtons(int aFlags);
TMsgDlgType DQMessageBoxType(int aFlags);
