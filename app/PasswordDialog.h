#pragma once
// The password change: re-keys the database under a new password.
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QWidget>

class TAppDatabase;
class TAppStatusBar;

class TPasswordDialog : public QWidget
{
public:
    explicit TPasswordDialog(TAppDatabase &database, QWidget *parent = nullptr);

    void Reload();
    // "修改密码".
    void ChangePassword();

    QLineEdit *oldPasswordEdit; // old password
    QLineEdit *newPasswordEdit; // new password
    QLineEdit *confirmEdit; // confirmation
    QPushButton *changeButton;
    TAppStatusBar *statusBar;

protected:
    void showEvent(QShowEvent *event) override;

private:
    TAppDatabase &FDatabase;
};
