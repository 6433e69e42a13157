/*
 * Asks for the old password, the new one and its confirmation, and hands all three to the
 * database, whose result message is shown whether the change worked or not.
 */
#include "app/Formpassedit.h"

#include <QShowEvent>

#include "app/AppDatabase.h"
#include "app/AppForms.h"
#include "app/AppStatusBar.h"
#include "platform/widgets/UiServices.h"

Tpassedit::Tpassedit(TAppDatabase &database, QWidget *parent) : QWidget(parent), FDatabase(database)
{
    setObjectName(QStringLiteral("passedit"));
    setWindowTitle(QStringLiteral("密码修改"));
    setFixedSize(384, 178 + 22);
    struct TRow { const char *Label; QLineEdit **Edit; int Top; };
    // Each row points at the member that receives its edit, so the loop both builds the widgets
    // and fills Edit1 to Edit3. The label sits 3 pixels lower than its edit to line up the text.
    const TRow rows[] = {{"原密码：", &Edit1, 24}, {"新密码：", &Edit2, 60}, {"确认密码：", &Edit3, 96}};
    for (const TRow &row : rows) {
        auto *label = new QLabel(QString::fromUtf8(row.Label), this);
        label->move(60, row.Top + 3);
        *row.Edit = new QLineEdit(this);
        (*row.Edit)->setEchoMode(QLineEdit::Password);
        (*row.Edit)->setGeometry(140, row.Top, 150, 21);
    }
    Button2 = new QPushButton(QStringLiteral("修改密码"), this);
    Button2->setGeometry(140, 135, 90, 26);
    connect(Button2, &QPushButton::clicked, this, [this] { Button2Click(); });
    StatusBar1 = new TAppStatusBar({70, 100, 200, 50, 50}, this);
    StatusBar1->setGeometry(0, 178, 384, 22);
}

void Tpassedit::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Spontaneous show events come from the window system, such as a return from the minimized
    // state, and need no new setup.
    if (!event->spontaneous())
        FormShow();
}

void Tpassedit::FormShow()
{
    StatusBar1->ShowMaker();
}

void Tpassedit::Button2Click()
{
    // Nothing is compared here: whether the old password fits and the confirmation matches is left
    // to ChangePassword.
    const TAppResult result = FDatabase.ChangePassword(Edit1->text(), Edit2->text(), Edit3->text());
    DQMessageBox(result.Message, AppMessageCaption(), result.Ok ? mtInformation : mtError, mbOK, this);
}
