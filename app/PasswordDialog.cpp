/*
 * Builds a small window of three password edits and a button, passes the typed texts to the shared
 * database object and shows its answer in a message box.
 */
#include "app/PasswordDialog.h"

#include <QShowEvent>

#include "app/AppDatabase.h"
#include "app/AppForms.h"
#include "app/AppStatusBar.h"
#include "platform/widgets/UiServices.h"

TPasswordDialog::TPasswordDialog(TAppDatabase &database, QWidget *parent) : QWidget(parent), FDatabase(database)
{
    setObjectName(QStringLiteral("passwordDialog"));
    setWindowTitle(QStringLiteral("密码修改"));
    setFixedSize(384, 178 + 22);
    struct TRow { const char *Label; QLineEdit **Edit; int Top; };
    // Each row carries the address of a member pointer, so the loop creates the edit and stores it
    // in the member that ChangePassword reads later.
    const TRow rows[] = {
        {"原密码：", &oldPasswordEdit, 24}, {"新密码：", &newPasswordEdit, 60}, {"确认密码：", &confirmEdit, 96}};
    for (const TRow &row : rows) {
        auto *label = new QLabel(QString::fromUtf8(row.Label), this);
        label->move(60, row.Top + 3);
        *row.Edit = new QLineEdit(this);
        DQPasswordEdit(*row.Edit);
        (*row.Edit)->setGeometry(140, row.Top, 150, 21);
    }
    changeButton = new QPushButton(QStringLiteral("修改密码"), this);
    changeButton->setGeometry(140, 135, 90, 26);
    connect(changeButton, &QPushButton::clicked, this, [this] { ChangePassword(); });
    // Five panels as on the other windows, narrower: the version shows whole.
    statusBar = new TAppStatusBar({70, 50, 80, 30, 100}, this);
    statusBar->setGeometry(0, 178, 384, 22);
}

void TPasswordDialog::showEvent(QShowEvent *event)
{
    // A spontaneous show comes from the window system, such as a restore from minimised; placing
    // the window then would undo where the user moved it.
    if (!event->spontaneous())
        AppPlaceOnScreen(this);
    QWidget::showEvent(event);
    if (!event->spontaneous())
        Reload();
}

void TPasswordDialog::Reload()
{
    statusBar->ShowMaker();
}

void TPasswordDialog::ChangePassword()
{
    const TAppResult result =
        FDatabase.ChangePassword(oldPasswordEdit->text(), newPasswordEdit->text(), confirmEdit->text());
    // Both outcomes bring a message; Ok only decides whether it looks like information or an
    // error.
    DQMessageBox(result.Message, AppMessageCaption(), result.Ok ? mtInformation : mtError, mbOK, this);
}
