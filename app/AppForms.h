#pragma once
// The six forms of the program, created once in a fixed order and reached
// through one global instance each: login (the main form), address book,
// print window, password change, template window, data module.
#include <QString>
#include <functional>
#include <memory>

class QFont;
class QLineEdit;
class QWidget;
class TLoginWindow;
class TAddressBook;
class TPrintWindow;
class TPasswordDialog;
class TTemplateWindow;
class TDataModule;

struct TAppForms
{
    QString Folder; // working folder; every file is named relative to it
    TLoginWindow *login = nullptr;
    TAddressBook *addressBook = nullptr;
    TPrintWindow *printWindow = nullptr;
    TPasswordDialog *passwordDialog = nullptr;
    TTemplateWindow *templateWindow = nullptr;
    TDataModule *dataModule = nullptr;
};

// The forms in use; all null before DQCreateAppForms.
TAppForms &AppForms();
// Creates the six forms in their order for the working folder. The login
// form is not shown yet.
void DQCreateAppForms(const QString &folder);
// The same in two steps, so that the login form shows before the others
// are made: the login form, then (once; nothing before the login form) the
// five forms after it.
void DQCreateLoginForm(const QString &folder);
void DQCreateSessionForms();
// Whether the program may end now: what the clerk has not saved is asked
// about first (Yes saves, No drops it). False when the clerk cancels or a
// save failed; then nothing closes.
bool DQAppMayEnd();
// Frees the forms in reverse order (program end, tests).
void DQFreeAppForms();
// The database connection was closed under the windows (a restore): every
// window but the login window is hidden, and the login window asks for the
// password again.
void DQEndAppSession();

// Desktop seams that tests replace: opening a file or address with its
// default program (false when the desktop could not), the font dialog, and
// ending the program (closing the login window).
struct TAppDesktop
{
    std::function<bool(const QString &)> OpenDocument;
    std::function<bool(QWidget *, QFont &)> ChooseFont;
    std::function<void()> Quit;
    // Asks for a password, shown as "*"; false when cancelled.
    std::function<bool(QWidget *, const QString &prompt, QString &password)> AskPassword;
};
TAppDesktop &AppDesktop();

// A password edit: what is typed shows as "*", whatever the desktop's
// style would show.
void DQPasswordEdit(QLineEdit *Edit);

// Places a window on the screen the first time it is shown: centred, and
// never past the screen's edges where it fits (a window larger than the
// screen keeps its title bar and left edge on it).
void AppPlaceOnScreen(QWidget *window);

// Caption of the program's message boxes.
QString AppMessageCaption();
// The help menu's "关于": the program's name and version.
void ShowAppAbout(QWidget *parent);
// Opens a help file with its default program; a missing file is said so.
void OpenHelpFile(QWidget *parent, const QString &file);

