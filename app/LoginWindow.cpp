#include "app/LoginWindow.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDir>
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
    passwordEdit->setEchoMode(QLineEdit::Password);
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
    // The main form: closing it ends the program, whatever else is open.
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
}

void TLoginWindow::Login()
{
    TellPending();
    const TAppResult result = FDatabase->Login(passwordEdit->text());
    if (!result.Ok) {
        DQMessageBox(result.Message, AppMessageCaption(), mtError, mbOK, this);
        return;
    }
    DQCreateSessionForms();
    if (TPrintWindow *window = AppForms().printWindow) {
        window->show();
        window->raise();
        window->activateWindow();
    }
}
