#include "app/AppForms.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QFontDialog>
#include <QInputDialog>
#include <QLineEdit>
#include <QScreen>
#include <QTimer>
#include <algorithm>
#include <QUrl>

#include "app/LoginWindow.h"
#include "app/PasswordDialog.h"
#include "app/TemplateWindow.h"
#include "app/TreeFill.h"
#include "app/AddressBook.h"
#include "app/PrintWindow.h"
#include "app/DataModule.h"
#include "platform/widgets/UiServices.h"

TAppForms &AppForms()
{
    static TAppForms forms;
    return forms;
}

QString AppMessageCaption()
{
    return QStringLiteral("溪栎软件");
}

void ShowAppAbout(QWidget *parent)
{
    DQMessageBox(QStringLiteral("溪栎快递单打印软件\n版本：V1.1"), QStringLiteral("关于"), mtInformation, mbOK, parent);
}

void OpenHelpFile(QWidget *parent, const QString &file)
{
    if (!QFileInfo(file).isFile()) {
        DQMessageBox(QStringLiteral("使用说明文件“%1”不在程序的工作文件夹中。程序启动时会装上它，"
                                    "请重新启动程序后再试；仍然没有时，请联系技术支持。")
                         .arg(QDir::toNativeSeparators(file)),
                     AppMessageCaption(), mtWarning, mbOK, parent);
        return;
    }
    // A desktop without a program for text files opens nothing: the clerk
    // is told where the file is, to open it another way.
    if (AppDesktop().OpenDocument && !AppDesktop().OpenDocument(file))
        DQMessageBox(QStringLiteral("无法打开使用说明文件“%1”：系统中没有能打开这种文件的程序。"
                                    "请用文本编辑器（如记事本）打开这个文件。")
                         .arg(QDir::toNativeSeparators(file)),
                     AppMessageCaption(), mtWarning, mbOK, parent);
}

namespace {

// Brings a window whose title bar or left edge left the screen back onto
// it. Window managers differ in where they put the frame of a window
// placed before it was first shown (some put the client area where the
// frame was asked for, the title bar above it); once the frame is known
// the window is moved so that the clerk can reach its title bar.
class TTitleBarKeeper : public QObject
{
public:
    explicit TTitleBarKeeper(QWidget *window) : QObject(window) { window->installEventFilter(this); }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        switch (event->type()) {
        case QEvent::Move:
        case QEvent::Resize:
        case QEvent::Show:
            if (auto *window = qobject_cast<QWidget *>(watched); window && window->isVisible())
                QTimer::singleShot(0, window, [window] { KeepTitleBarOnScreen(window); });
            break;
        default:
            break;
        }
        return false;
    }

private:
    static void KeepTitleBarOnScreen(QWidget *window)
    {
        const QScreen *on = window->screen();
        if (!on || !window->isVisible() || window->isMaximized() || window->isFullScreen())
            return;
        // The whole desktop: a window dragged from one screen to another
        // is left where the clerk puts it.
        const QRect area = on->availableVirtualGeometry();
        const QRect frame = window->frameGeometry();
        if (frame.top() >= area.top() && frame.left() >= area.left())
            return;
        window->move(std::max(frame.left(), area.left()), std::max(frame.top(), area.top()));
    }
};

} // namespace

void AppPlaceOnScreen(QWidget *window)
{
    static const char *const Placed = "wobeliPlaced";
    if (!window || window->property(Placed).toBool())
        return;
    window->setProperty(Placed, true);
    new TTitleBarKeeper(window);
    const QScreen *on = window->screen();
    if (!on)
        return;
    const QRect area = on->availableGeometry();
    // The frame is not known before the window first shows: room for a
    // title bar and borders.
    const QMargins frame(8, 32, 8, 8);
    QRect outer = QRect(QPoint(0, 0), window->size()).marginsAdded(frame);
    outer.moveCenter(area.center());
    if (outer.right() > area.right())
        outer.moveRight(area.right());
    if (outer.bottom() > area.bottom())
        outer.moveBottom(area.bottom());
    if (outer.left() < area.left())
        outer.moveLeft(area.left());
    if (outer.top() < area.top())
        outer.moveTop(area.top());
    window->move(outer.topLeft());
}

void DQPasswordEdit(QLineEdit *Edit)
{
    Edit->setEchoMode(QLineEdit::Password);
    Edit->setStyleSheet(QStringLiteral("lineedit-password-character: 42"));
}

TAppDesktop &AppDesktop()
{
    static TAppDesktop desktop{
        [](const QString &file) {
            return QFileInfo::exists(file) && QDesktopServices::openUrl(QUrl::fromLocalFile(file));
        },
        [](QWidget *parent, QFont &font) {
            bool ok = false;
            const QFont chosen = QFontDialog::getFont(&ok, font, parent);
            if (ok)
                font = chosen;
            return ok;
        },
        // Ends the loop whatever window is open: the questions were asked
        // before (DQAppMayEnd), and a window that refused to close would
        // leave the program running without its main window.
        [] { QCoreApplication::exit(0); },
        [](QWidget *parent, const QString &prompt, QString &password) {
            QInputDialog box(parent);
            box.setWindowTitle(AppMessageCaption());
            box.setLabelText(prompt);
            box.setTextEchoMode(QLineEdit::Password);
            if (auto *edit = box.findChild<QLineEdit *>())
                DQPasswordEdit(edit);
            if (box.exec() != QDialog::Accepted)
                return false;
            password = box.textValue();
            return true;
        },
    };
    return desktop;
}

void DQCreateAppForms(const QString &folder)
{
    DQCreateLoginForm(folder);
    DQCreateSessionForms();
}

void DQCreateLoginForm(const QString &folder)
{
    TAppForms &forms = AppForms();
    forms.Folder = folder;
    forms.login = new TLoginWindow(folder);
}

void DQCreateSessionForms()
{
    TAppForms &forms = AppForms();
    if (!forms.login || forms.addressBook)
        return;
    forms.addressBook = new TAddressBook(forms.login->Database());
    forms.printWindow = new TPrintWindow(forms.login->Database());
    forms.passwordDialog = new TPasswordDialog(forms.login->Database());
    forms.templateWindow = new TTemplateWindow(forms.login->Database());
    // Last: its queries run on the login form's connection.
    forms.dataModule = new TDataModule(forms.login->connection);
}

void DQEndAppSession()
{
    TAppForms &forms = AppForms();
    // The print window first: the template window, once hidden, would
    // refill its tree over the closed connection.
    const QList<QWidget *> session = {forms.printWindow, forms.templateWindow, forms.addressBook,
                                      forms.passwordDialog};
    for (QWidget *window : session)
        if (window)
            window->hide();
    // The next login may open another database: nothing of this session
    // stays on the windows.
    if (forms.printWindow)
        forms.printWindow->ResetSession();
    if (forms.templateWindow)
        forms.templateWindow->ResetSession();
    if (forms.addressBook)
        forms.addressBook->ResetSession();
    if (TLoginWindow *login = forms.login) {
        login->passwordEdit->clear();
        login->show();
        login->raise();
        login->activateWindow();
    }
}

bool DQAppMayEnd()
{
    TTemplateWindow *templates = AppForms().templateWindow;
    return !templates || templates->ConfirmLeavingTemplate();
}

void DQFreeAppForms()
{
    // Tree fills read through the login form's connection.
    TTreeFill::WaitAll();
    TAppForms &forms = AppForms();
    // The kept preview window shows the data module's report.
    if (forms.printWindow)
        forms.printWindow->ReleasePreview();
    delete forms.dataModule;
    delete forms.templateWindow;
    delete forms.passwordDialog;
    delete forms.printWindow;
    delete forms.addressBook;
    delete forms.login;
    forms = TAppForms{};
}
