/*
 * Shows the password window that starts the program and holds its database connection. The
 * constructor sets up the connection and the TAppDatabase over it; the first show then runs the
 * start-up work and reports what needs saying. A successful login brings up the print window, and
 * closing this window quits the application.
 */
#include "app/Formlogin.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDir>
#include <QVBoxLayout>

#include "app/AppForms.h"
#include "app/AppStatusBar.h"
#include "app/WebPanel.h"
#include "app/formmain.h"
#include "platform/widgets/UiServices.h"

// FDCommand1 takes the address of FDConnection1, so the connection must stay declared before the
// command in the class.
Tlogin::Tlogin(const QString &folder, QWidget *parent)
    : QWidget(parent), FDConnection1(), FDCommand1(&FDConnection1), FFolder(folder)
{
    setObjectName(QStringLiteral("login"));
    setWindowTitle(QStringLiteral("登陆界面"));
    setFixedSize(457, 175 + 22);
    // The driver is named before TAppDatabase receives the connection, so the database object
    // starts from a connection that knows its driver.
    FDConnection1.Params() << QStringLiteral("DriverID=SQLite");
    FDatabase = std::make_unique<TAppDatabase>(FDConnection1, folder);

    Label2 = new QLabel(this);
    Label2->move(130, 16);
    QFont titleFont(QStringLiteral("华文中宋"));
    titleFont.setPixelSize(19);
    titleFont.setBold(true);
    Label2->setFont(titleFont);
    Label2->setStyleSheet(QStringLiteral("color: #008080"));

    Label1 = new QLabel(QStringLiteral("密码："), this);
    Label1->move(40, 69);
    Edit1 = new QLineEdit(this);
    Edit1->setEchoMode(QLineEdit::Password);
    Edit1->setGeometry(98, 66, 121, 21);
    Button3 = new QPushButton(QStringLiteral("登陆"), this);
    Button3->setGeometry(248, 64, 75, 25);
    Button3->setDefault(true);
    connect(Button3, &QPushButton::clicked, this, [this] { Button3Click(); });
    connect(Edit1, &QLineEdit::returnPressed, this, [this] { Button3Click(); });

    WebBrowser1 = new TWebPanel(this);
    WebBrowser1->move(363, 40);

    StatusBar1 = new TAppStatusBar({70, 100, 150, 30, 50}, this);
    StatusBar1->setGeometry(0, 175, 457, 22);
}

Tlogin::~Tlogin() = default;

void Tlogin::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Once per program start, like the form's first showing.
    if (!FShown) {
        // Set before FormShow, which may open a message box: a further show event arriving
        // meanwhile does not start the work twice.
        FShown = true;
        FormShow();
    }
}

void Tlogin::closeEvent(QCloseEvent *event)
{
    // The main form: closing it ends the program, whatever else is open.
    QWidget::closeEvent(event);
    // Quits explicitly, because Qt's own rule would wait until the last visible window is closed.
    // An ignored close event keeps the program running.
    if (event->isAccepted())
        QCoreApplication::quit();
}

void Tlogin::FormShow()
{
    Label2->setText(QStringLiteral("溪栎快递单打印软件"));
    Label2->adjustSize();
    StatusBar1->ShowMaker();
    WebBrowser1->Navigate(QDir(FFolder).filePath(QStringLiteral("12.htm")));

    // Runs once the window has been shown, so its message boxes have a visible parent. The kind of
    // result decides the tone: a skipped copy warns, a created database informs, a failed creation
    // is an error.
    const TStartupResult result = FDatabase->Start();
    switch (result.Kind) {
    case TStartupResult::Copied:
    case TStartupResult::CopyFailed: // the copy is a courtesy; say nothing
        break;
    case TStartupResult::CopySkipped:
        DQMessageBox(result.Message, AppMessageCaption(), mtWarning, mbOK, this);
        break;
    case TStartupResult::Created:
        DQMessageBox(result.Message, AppMessageCaption(), mtInformation, mbOK, this);
        break;
    case TStartupResult::CreateFailed:
        DQMessageBox(result.Message, AppMessageCaption(), mtError, mbOK, this);
        break;
    }
}

void Tlogin::Button3Click()
{
    // The typed text goes on unchanged; Login decides, and its message is shown on failure with
    // the window left open for another try.
    const TAppResult result = FDatabase->Login(Edit1->text());
    if (!result.Ok) {
        DQMessageBox(result.Message, AppMessageCaption(), mtError, mbOK, this);
        return;
    }
    // The print window is looked up at login and may be absent. Raising and activating it matters
    // when it is already open behind others.
    if (Tmaindy *window = AppForms().maindy) {
        window->show();
        window->raise();
        window->activateWindow();
    }
}
