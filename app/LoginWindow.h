#pragma once
// The login form, the program's main form: it owns the one database
// connection of the program, makes the database on the very first start,
// refreshes the start-up copy on every other, and opens the database with
// the typed password.
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QWidget>
#include <memory>

#include "app/AppDatabase.h"

class QLockFile;
class TAppStatusBar;
class TWebPanel;

class TLoginWindow : public QWidget
{
public:
    explicit TLoginWindow(const QString &folder, QWidget *parent = nullptr);
    ~TLoginWindow() override;

    // Status texts, web panel, then the start-up copy or the first start;
    // what the first start has to say shows once the window is on the
    // screen.
    void Start();
    // The start's message now, when it has not been shown yet.
    void TellPending();
    // "登陆": opens the connection with the typed password and shows the
    // print window.
    void Login();
    // Another program works in the same folder: this one logs in nowhere
    // and ends once it has said so.
    bool FolderInUse() const { return FFolderInUse; }

    TAppDatabase &Database() { return *FDatabase; }
    QString Folder() const { return FFolder; }

    QLabel *passwordLabel;
    QLineEdit *passwordEdit;
    QPushButton *loginButton;
    QLabel *titleLabel;
    TAppStatusBar *statusBar;
    TWebPanel *webPanel;
    TDBConnection connection;
    TDBCommand command;

protected:
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    QString FFolder;
    std::unique_ptr<TAppDatabase> FDatabase;
    bool FShown = false;
    void TellOnceShown(const QString &message, int type);
    QString FPendingMessage;
    int FPendingType = 0;
    // Held while this program works in the folder: a second program on the
    // same folder is told and ends.
    std::unique_ptr<QLockFile> FFolderLock;
    bool FFolderInUse = false;
};
