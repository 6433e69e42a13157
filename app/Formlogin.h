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

class TAppStatusBar;
class TWebPanel;

class Tlogin : public QWidget
{
public:
    explicit Tlogin(const QString &folder, QWidget *parent = nullptr);
    ~Tlogin() override;

    // Status texts, web panel, then the start-up copy or the first start.
    void FormShow();
    // "登陆": opens the connection with the typed password and shows the
    // print window.
    void Button3Click();

    TAppDatabase &Database() { return *FDatabase; }
    QString Folder() const { return FFolder; }

    QLabel *Label1;
    QLineEdit *Edit1;
    QPushButton *Button3;
    QLabel *Label2;
    TAppStatusBar *StatusBar1;
    TWebPanel *WebBrowser1;
    TDBConnection FDConnection1;
    TDBCommand FDCommand1;

protected:
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    QString FFolder;
    std::unique_ptr<TAppDatabase> FDatabase;
    bool FShown = false;
};
