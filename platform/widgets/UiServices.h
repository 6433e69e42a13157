#pragma once
// The services through which the report library's windows talk to the user
// and the desktop: message boxes, input boxes, file and colour dialogs, popup menus, the
// clipboard, the bell and the event pump. Each is a small interface; the Qt
// implementations are installed by default and tests install answering
// fakes, so no test ever waits on a modal box.
#include <QByteArray>
#include <QList>
#include <QPoint>
#include <QString>
#include <QStringList>

#include "platform/gui/Colors.h"

class QAction;
class TFont;
class QMenu;
class QWidget;

// Message box kinds and buttons (bit set), and the modal results a box or
// a form ends with.
enum TMsgDlgType { mtWarning, mtError, mtInformation, mtConfirmation, mtCustom };
enum : int {
    mbYes = 0x01,
    mbNo = 0x02,
    mbOK = 0x04,
    mbCancel = 0x08,
    mbAbort = 0x10,
    mbRetry = 0x20,
    mbIgnore = 0x40,
    mbAll = 0x80, // "全部": the answer for this and every further case
    mbNoToAll = 0x100,
    mbYesToAll = 0x200,
    mbHelp = 0x400, // shown; pressing it leaves the box open
};
using TModalResult = int;
enum : int {
    mrNone = 0, mrOk = 1, mrCancel = 2, mrAbort = 3, mrRetry = 4, mrIgnore = 5, mrYes = 6, mrNo = 7,
    mrAll = 12, mrNoToAll = 13, mrYesToAll = 14
};

class IDQMessageBoxes
{
public:
    virtual ~IDQMessageBoxes() = default;
    // Shows `text` with the buttons of `buttons`; the modal result of the
    // button pressed (mrCancel when the box is closed otherwise).
    virtual TModalResult MessageBox(QWidget *parent, const QString &text, const QString &caption,
                                    TMsgDlgType type, int buttons) = 0;
    // The same box with its top left corner at a screen point.
    virtual TModalResult MessageBoxAt(QWidget *parent, const QString &text, const QString &caption,
                                      TMsgDlgType type, int buttons, const QPoint &)
    {
        return MessageBox(parent, text, caption, type, buttons);
    }
};

class IDQInputBoxes
{
public:
    virtual ~IDQInputBoxes() = default;
    // Asks for one line of text: `prompt` above an edit box that starts
    // with `text`. On OK `text` receives what was entered and the result is
    // true; on Cancel (or closing the box) `text` is unchanged.
    virtual bool InputQuery(QWidget *parent, const QString &caption, const QString &prompt, QString &text) = 0;
};

class IDQFileDialogs
{
public:
    virtual ~IDQFileDialogs() = default;
    // `filter` in the form "描述 (*.dqf);;All (*)". `fileName` holds the
    // initial name and receives the chosen one; false when cancelled.
    virtual bool OpenFile(QWidget *parent, const QString &title, const QString &filter, QString &fileName) = 0;
    virtual bool SaveFile(QWidget *parent, const QString &title, const QString &filter, QString &fileName) = 0;
    // Several existing files at once: `fileNames` holds the initial name
    // first and receives every chosen file; false when cancelled.
    virtual bool OpenFiles(QWidget *parent, const QString &title, const QString &filter, QStringList &fileNames)
    {
        QString name = fileNames.value(0);
        if (!OpenFile(parent, title, filter, name))
            return false;
        fileNames = QStringList{name};
        return true;
    }
};

class IDQColorDialog
{
public:
    virtual ~IDQColorDialog() = default;
    // `color` holds the initial colour and receives the chosen one; false
    // when cancelled (then `color` is unchanged).
    virtual bool ChooseColor(QWidget *parent, TColor &color, QList<TColor> &customColors) = 0;
};

class IDQFontDialog
{
public:
    virtual ~IDQFontDialog() = default;
    // `font` holds the initial font and receives the chosen name, size and
    // style (its colour and character set stay); false when cancelled
    // (then `font` is unchanged). Only fonts that exist can be chosen.
    virtual bool ChooseFont(QWidget *parent, TFont &font) = 0;
};

class IDQPopupMenus
{
public:
    virtual ~IDQPopupMenus() = default;
    // Shows `menu` at the screen point and returns when it has closed; the
    // chosen action has been triggered by then (nullptr when none).
    virtual QAction *Popup(QMenu *menu, const QPoint &globalPos) = 0;
};

class IDQClipboard
{
public:
    virtual ~IDQClipboard() = default;
    virtual QString Text() = 0;
    virtual void SetText(const QString &text) = 0;
    // Private formats by MIME type ("application/x-yoll-dovetailquire").
    virtual bool HasFormat(const QString &format) = 0;
    virtual QByteArray Data(const QString &format) = 0;
    virtual void SetData(const QString &format, const QByteArray &data) = 0;
};

class IDQEventPump
{
public:
    virtual ~IDQEventPump() = default;
    // Handles pending user input and paint requests, then returns.
    virtual void ProcessMessages() = 0;
    // The short warning sound of a refused key or step.
    virtual void Beep() = 0;
};

// The services in use. Every member is always set: a null argument to a
// setter puts the Qt implementation back.
struct TDQUiServices
{
    IDQMessageBoxes *MessageBoxes;
    IDQInputBoxes *InputBoxes;
    IDQFileDialogs *FileDialogs;
    IDQColorDialog *ColorDialog;
    IDQFontDialog *FontDialog;
    IDQPopupMenus *PopupMenus;
    IDQClipboard *Clipboard;
    IDQEventPump *EventPump;
};

const TDQUiServices &DQUi();
// Install a service (not owned; it must outlive its use). Returns the
// previous one so a test can restore it.
IDQMessageBoxes *DQSetMessageBoxes(IDQMessageBoxes *service);
IDQInputBoxes *DQSetInputBoxes(IDQInputBoxes *service);
IDQFileDialogs *DQSetFileDialogs(IDQFileDialogs *service);
IDQColorDialog *DQSetColorDialog(IDQColorDialog *service);
IDQFontDialog *DQSetFontDialog(IDQFontDialog *service);
IDQPopupMenus *DQSetPopupMenus(IDQPopupMenus *service);
IDQClipboard *DQSetClipboard(IDQClipboard *service);
IDQEventPump *DQSetEventPump(IDQEventPump *service);

// Shortcuts for the common calls.
TModalResult DQMessageBox(const QString &text, const QString &caption, TMsgDlgType type, int buttons,
                          QWidget *parent = nullptr);
void DQProcessMessages();
void DQBeep();
