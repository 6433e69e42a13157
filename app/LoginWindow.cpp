#include "app/LoginWindow.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDir>
#include <QLockFile>
#include <QTimer>
#include <QVBoxLayout>
#include <utility>

#include "app/AppForms.h"
#include "app/AppStatusBar.h"
#include "app/WebPanel.h"
#include "app/PrintWindow.h"
#include "platform/widgets/UiServices.h"

TLoginWindow::TLoginWindow(const QString &folder, QWidget *parent)
    : QWidget(parent), connection(), command(&connection), FFolder(folder)
{
    setObjectName(QStringLiteral("loginWindow"));
    setWindowTitle(QStringLiteral("登陆界面"));
    setFixedSize(457, 175 + 22);
    connection.Params() << QStringLiteral("DriverID=SQLite");
    FDatabase = std::make_unique<TAppDatabase>(connection, folder);

    titleLabel = new QLabel(this);
    titleLabel->move(130, 16);
    QFont titleFont(QStringLiteral("华文中宋"));
    titleFont.setPixelSize(19);
    titleFont.setBold(true);
    titleLabel->setFont(titleFont);
    titleLabel->setStyleSheet(QStringLiteral("color: #008080"));

    passwordLabel = new QLabel(QStringLiteral("密码："), this);
    passwordLabel->move(40, 69);
    passwordEdit = new QLineEdit(this);
    DQPasswordEdit(passwordEdit);
    passwordEdit->setGeometry(98, 66, 121, 21);
    loginButton = new QPushButton(QStringLiteral("登陆"), this);
    loginButton->setGeometry(248, 64, 75, 25);
    loginButton->setDefault(true);
    connect(loginButton, &QPushButton::clicked, this, [this] { Login(); });
    connect(passwordEdit, &QLineEdit::returnPressed, this, [this] { Login(); });

    webPanel = new TWebPanel(this);
    webPanel->move(363, 40);

    statusBar = new TAppStatusBar({70, 100, 150, 30, 50}, this);
    statusBar->setGeometry(0, 175, 457, 22);
}

TLoginWindow::~TLoginWindow() = default;

void TLoginWindow::showEvent(QShowEvent *event)
{
    if (!event->spontaneous())
        AppPlaceOnScreen(this);
    QWidget::showEvent(event);
    // Once per program start, like the form's first showing.
    if (!FShown) {
        FShown = true;
        Start();
    }
}

void TLoginWindow::closeEvent(QCloseEvent *event)
{
    // The main form: closing it ends the program, whatever else is open;
    // unless the clerk cancels a question about unsaved work, and then
    // every window stays as it was.
    if (!DQAppMayEnd()) {
        event->ignore();
        return;
    }
    QWidget::closeEvent(event);
    if (event->isAccepted() && AppDesktop().Quit)
        AppDesktop().Quit();
}

void TLoginWindow::Start()
{
    titleLabel->setText(QStringLiteral("溪栎快递单打印软件"));
    titleLabel->adjustSize();
    statusBar->ShowMaker();
    webPanel->Navigate(QDir(FFolder).filePath(QStringLiteral("12.htm")));

    // One program a working folder: two would write the same database and
    // overwrite each other's copies.
    FFolderLock = std::make_unique<QLockFile>(QDir(FFolder).filePath(QStringLiteral("Tavrix.lock")));
    // Only a lock whose program is gone is stale, however old.
    FFolderLock->setStaleLockTime(0);
    if (!FFolderLock->tryLock(0) && FFolderLock->error() == QLockFile::LockFailedError) {
        qint64 pid = 0;
        QString host;
        QString program;
        FFolderLock->getLockInfo(&pid, &host, &program);
        FFolderLock.reset();
        FFolderInUse = true;
        loginButton->setEnabled(false);
        passwordEdit->setEnabled(false);
        TellOnceShown(QStringLiteral("工作文件夹“%1”正由另一个溪栎快递单打印程序使用（进程号 %2）。"
                                     "同一个工作文件夹只能由一个程序使用，请切换到已经打开的程序窗口。本程序将退出。")
                          .arg(QDir::toNativeSeparators(QDir(FFolder).absolutePath()))
                          .arg(pid),
                      mtError);
        return;
    }
    const TStartupResult result = FDatabase->Start();
    switch (result.Kind) {
    case TStartupResult::Existing:
        break;
    case TStartupResult::Created:
        TellOnceShown(result.Message, mtInformation);
        break;
    case TStartupResult::CreateFailed:
        TellOnceShown(result.Message, mtError);
        break;
    }
}

void TLoginWindow::TellOnceShown(const QString &message, int type)
{
    // The window is shown first, then the message over it (a box opened
    // while the window is being shown comes before it, at the screen's
    // corner). A login before then says it first.
    FPendingMessage = message;
    FPendingType = type;
    QTimer::singleShot(0, this, [this] { TellPending(); });
}

void TLoginWindow::TellPending()
{
    if (FPendingMessage.isEmpty())
        return;
    const QString message = std::exchange(FPendingMessage, QString());
    DQMessageBox(message, AppMessageCaption(), TMsgDlgType(FPendingType), mbOK, this);
    if (FFolderInUse && AppDesktop().Quit)
        AppDesktop().Quit();
}

void TLoginWindow::Login()
{
    TellPending();
    if (FFolderInUse)
        return;
    const TAppResult result = FDatabase->Login(passwordEdit->text());
    if (!result.Ok) {
        DQMessageBox(result.Message, AppMessageCaption(), mtError, mbOK, this);
        return;
    }
    // The password does not stay on the screen for the next person.
    passwordEdit->clear();
    // Opened, but something the clerk should know before working (a
    // folder or file that cannot be written).
    if (!result.Message.isEmpty())
        DQMessageBox(result.Message, AppMessageCaption(), mtWarning, mbOK, this);
    DQCreateSessionForms();
    if (TPrintWindow *window = AppForms().printWindow) {
        window->show();
        window->raise();
        window->activateWindow();
    }
}
