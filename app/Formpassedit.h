#pragma once
// The password change: re-keys the database under a new password.
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QWidget>

class TAppDatabase;
class TAppStatusBar;

class Tpassedit : public QWidget
{
public:
    explicit Tpassedit(TAppDatabase &database, QWidget *parent = nullptr);

    void FormShow();
    // "修改密码".
    void Button2Click();

    QLineEdit *Edit1; // old password
    QLineEdit *Edit2; // new password
    QLineEdit *Edit3; // confirmation
    QPushButton *Button2;
    TAppStatusBar *StatusBar1;

protected:
    void showEvent(QShowEvent *event) override;

private:
    TAppDatabase &FDatabase;
};
