// Start-up and login through the forms: the six forms in their order, the
// first start, the start-up copy, the login table and the password change.
#include <QFileDialog>
#include <QLineEdit>
#include <QStyle>
#include <QFileInfo>
#include <QMessageBox>
#include <QPushButton>
#include <QRegularExpression>
#include <QApplication>
#include <QDeadlineTimer>
#include <QLabel>
#include <QLocale>
#include <QThread>
#include <QTimer>
#include <QScreen>
#include <QTreeView>

#include "app/AppStatusBar.h"
#include "app/PasswordDialog.h"
#include "app/TemplateWindow.h"
#include "app/WebPanel.h"
#include "app/AddressBook.h"
#include "app/DataModule.h"
#include "tests/app/AppFixture.h"
#include "tests/support/TestFiles.h"
#include "platform/widgets/QtTexts.h"

namespace {

using LoginForm = AppFormsFixture;

// Checks the windows straight after construction, before any show() or login, so the print window
// has to be hidden on its own account.
TEST_F(LoginForm, SixFormsWithTheirCaptionsAndOneConnection)
{
    CreateForms();
    const TAppForms &forms = AppForms();
    EXPECT_EQ(forms.login->windowTitle(), QStringLiteral("登陆界面"));
    EXPECT_EQ(forms.addressBook->windowTitle(), QStringLiteral("客户维护"));
    EXPECT_EQ(forms.printWindow->windowTitle(), QStringLiteral("溪栎快递打印"));
    EXPECT_EQ(forms.passwordDialog->windowTitle(), QStringLiteral("密码修改"));
    EXPECT_EQ(forms.templateWindow->windowTitle(), QStringLiteral("快递单设计"));
    EXPECT_EQ(forms.dataModule->Caption(), QStringLiteral("数据中心"));
    // Every query of the data module runs on the login form's connection.
    TDataModule *data = forms.dataModule;
    // Comparing addresses proves one shared connection object; a second connection to the same
    // file would fail here.
    for (TDBQuery *q : {&data->workQuery, &data->customerQuery, &data->addressQuery, &data->printAddressQuery})
        EXPECT_EQ(q->Connection(), &forms.login->connection);
    EXPECT_EQ(forms.dataModule->deleteCommand.Connection(), &forms.login->connection);
    EXPECT_FALSE(forms.printWindow->isVisible());
}

// Qt's own texts as the program installs them at start: message-box
// buttons, and the real file dialog with its labels, its columns, the type
// of a folder and the dates it lists, whatever the machine's language.
TEST(ProgramTexts, StandardDialogsSpeakChinese)
{
    // Works on application-wide state, so the install is paired with DQRemoveChineseQtTexts below,
    // which runs before the checks on the collected texts.
    ASSERT_TRUE(DQInstallChineseQtTexts()) << "Qt's Chinese texts (Debian package qt6-translations-l10n) are missing";
    EXPECT_TRUE(DQInstallChineseQtTexts()); // a second call changes nothing
    QMessageBox box(QMessageBox::Question, QString(), QString(), QMessageBox::Yes | QMessageBox::No | QMessageBox::Ok);
    QStringList buttons;
    // The texts are fetched now, while the translation is active; they are judged only after it
    // has been removed.
    for (QMessageBox::StandardButton b : {QMessageBox::Ok, QMessageBox::Yes, QMessageBox::No})
        buttons << box.button(b)->text();

    QTemporaryDir dir;
    // One folder and one file give the dialog exactly two rows, the count the wait loop below
    // looks for.
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("scans")));
    QFile file(QDir(dir.path()).filePath(QStringLiteral("a.jpg")));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("x");
    // Flushed before the time is set: bytes still in the buffer would be written on close and move
    // the modification time again.
    file.flush();
    // A fixed time lets the expected text of the date column be computed from the same value
    // further down.
    const QDateTime stamp(QDate(2024, 3, 5), QTime(14, 7));
    ASSERT_TRUE(file.setFileTime(stamp, QFileDevice::FileModificationTime));
    file.close();

    QStringList seen;
    // Queued before OpenFile, because that call blocks in the dialog's own event loop; the lambda
    // runs inside that loop, reads the dialog and closes it.
    QTimer::singleShot(0, [&seen] {
        // The cast gives null if another widget, or none, is active. Then seen stays empty and the
        // size assertion below reports it.
        auto *dialog = qobject_cast<QFileDialog *>(QApplication::activeModalWidget());
        if (!dialog)
            return;
        // "treeView" and "fileNameLabel" are object names inside Qt's own file dialog, so this
        // finds them only when Qt draws the dialog and not the platform.
        auto *view = dialog->findChild<QTreeView *>(QStringLiteral("treeView"));
        QAbstractItemModel *model = view ? view->model() : nullptr;
        if (!model) {
            // The dialog has to be closed on this path too, or OpenFile would never return.
            dialog->reject();
            return;
        }
        const QModelIndex root = view->rootIndex();
        // The folder is read on the model's own thread: wait for both
        // entries, however long a busy machine takes (the ceiling is only
        // there so that a fault ends the test).
        for (QDeadlineTimer deadline(120000); model->rowCount(root) < 2 && !deadline.hasExpired();) {
            // The reader thread's results arrive as events in this thread, so sleeping alone would
            // never fill the model.
            QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
            QThread::msleep(10);
        }
        // The first four entries of seen are the column headings; the rows follow, then the label
        // if it is found.
        for (int c = 0; c < 4; ++c)
            seen << model->headerData(c, Qt::Horizontal).toString();
        // Each row becomes "name|type|date", the folder for example "scans|文件夹|...". Column 1, the
        // size, is left out.
        for (int r = 0; r < model->rowCount(root); ++r)
            seen << model->index(r, 0, root).data().toString() + QLatin1Char('|') +
                        model->index(r, 2, root).data().toString() + QLatin1Char('|') +
                        model->index(r, 3, root).data().toString();
        if (auto *label = dialog->findChild<QLabel *>(QStringLiteral("fileNameLabel")))
            seen << label->text();
        dialog->reject();
    });
    // Points at an existing file, so the dialog has a place to start in; rejecting it must make
    // OpenFile return false.
    QString chosen = QDir(dir.path()).filePath(QStringLiteral("a.jpg"));
    EXPECT_FALSE(DQUi().FileDialogs->OpenFile(nullptr, QStringLiteral("请选择相应的图片文件"),
                                              QStringLiteral("图片(*.jpg)"), chosen));
    // The strings are copies by now. Removing the texts before the assertions means a failure
    // there cannot leave them installed for later tests.
    DQRemoveChineseQtTexts();

    for (const QString &text : buttons)
        EXPECT_FALSE(text.contains(QRegularExpression(QStringLiteral("OK|Yes|No")))) << text.toStdString();
    // Four headings and two rows make 6. The assertion also protects seen.last() below, which
    // needs a non-empty list.
    ASSERT_GE(seen.size(), 6) << seen.join(u'\n').toStdString();
    EXPECT_EQ(seen.mid(0, 4), (QStringList{QStringLiteral("名称"), QStringLiteral("体积"), QStringLiteral("类型"),
                                           QStringLiteral("修改日期")}));
    // The locale is named outright, so the expected date does not depend on the machine's
    // language.
    const QString date = QLocale(QLocale::Chinese, QLocale::China).toString(stamp, QLocale::ShortFormat);
    // value(0) yields an empty string when no row matches, so a missing file fails the check
    // instead of reading past the list.
    EXPECT_TRUE(seen.filter(QStringLiteral("a.jpg|")).value(0).endsWith(u'|' + date)) << seen.join(u'\n').toStdString();
    EXPECT_TRUE(seen.filter(QStringLiteral("scans|")).value(0).startsWith(QStringLiteral("scans|文件夹|")))
        << seen.join(u'\n').toStdString();
    EXPECT_FALSE(seen.join(u' ').contains(QStringLiteral("Folder")));
    EXPECT_FALSE(seen.last().contains(QStringLiteral("File name"))) << seen.last().toStdString();
}

// Separates what show() does at once from what waits for the event loop: no message straight after
// show(), one after the first round of events, and no second one after another round.
TEST_F(LoginForm, FirstStartMakesTheDatabaseAndTellsTheInitialPassword)
{
    CreateForms();
    // The message comes once the window is shown (not while it is being
    // shown), over it.
    FLogin->show();
    EXPECT_TRUE(FBoxes.Texts.isEmpty());
    QCoreApplication::processEvents();
    EXPECT_EQ(FBoxes.Texts, QStringList{QStringLiteral("初始密码为：580217 ")});
    // The available area leaves out task bars. The window must lie inside it, yet not in its top
    // left corner, where an unplaced window could end up.
    const QRect area = FLogin->screen()->availableGeometry();
    EXPECT_TRUE(area.contains(FLogin->geometry()));
    EXPECT_NE(FLogin->pos(), area.topLeft());
    // A second round of events would bring up a message that had been queued twice.
    QCoreApplication::processEvents();
    EXPECT_EQ(FBoxes.Texts.size(), 1);
    EXPECT_TRUE(QFileInfo(Path(QStringLiteral("Tavrix.db"))).size() > 0);
    EXPECT_FALSE(QFileInfo::exists(Path(QStringLiteral("Tavrix.tmp"))));
    EXPECT_TRUE(FLogin->connection.Connected());
    EXPECT_EQ(FLogin->titleLabel->text(), QStringLiteral("溪栎快递单打印软件"));
    EXPECT_FALSE(FMain->isVisible());
}

// Windows open on the screen, not below its edge; their status bars show
// the version whole; a short message's box is wide enough for its title.
TEST_F(LoginForm, WindowsAndBoxesShowWhole)
{
    // A real login comes first, because the windows checked below are those of a working session.
    MakeDatabase();
    CreateForms();
    FLogin->show();
    FLogin->passwordEdit->setText(QStringLiteral("580217"));
    FLogin->Login();
    WaitForTree();
    // The casts give the three window classes one pointer type, which the braced list needs.
    for (QWidget *window : {static_cast<QWidget *>(AppForms().templateWindow),
                            static_cast<QWidget *>(AppForms().passwordDialog),
                            static_cast<QWidget *>(AppForms().addressBook)}) {
        window->show();
        WaitForTree();
        const QRect area = window->screen()->availableGeometry();
        // frameGeometry includes the title bar and borders; geometry() would miss a title bar
        // above the screen's edge.
        const QRect at = window->frameGeometry();
        SCOPED_TRACE(window->windowTitle().toStdString());
        EXPECT_GE(at.top(), area.top());
        EXPECT_GE(at.left(), area.left());
        // A window taller than the screen cannot meet the lower limit, so that limit counts only
        // when the height fits; the same goes for the width below. Top and left are demanded
        // regardless, which keeps the title bar in reach.
        if (at.height() <= area.height()) {
            EXPECT_LE(at.bottom(), area.bottom());
        }
        if (at.width() <= area.width()) {
            EXPECT_LE(at.right(), area.right());
        }
    }
    TPasswordDialog *password = AppForms().passwordDialog;
    QApplication::processEvents();
    // Panel 4 carries the version. It must be at least as wide as its text wants, and its right
    // edge, converted to the dialog's coordinates, must lie within the dialog.
    QLabel *version = password->statusBar->Panel(4);
    EXPECT_EQ(version->text(), QStringLiteral("版本：V1.1"));
    EXPECT_GE(version->width(), version->sizeHint().width());
    EXPECT_LE(version->mapTo(password, QPoint(version->width(), 0)).x(), password->width());

    // The real message box, with the program's caption over a short text.
    TBoxRecorder::TPause real;
    // Both start at 0 and are filled from inside the running box, since its size cannot be read
    // once it is gone.
    int wide = 0;
    int needed = 0;
    // DQMessageBox blocks, so the reader has to be queued first; accept() then ends the box and
    // lets the test go on.
    QTimer::singleShot(0, [&wide, &needed] {
        if (auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget())) {
            wide = box->width();
            // The title's text width plus 100 pixels for the rest of the title bar: a title 120
            // pixels wide needs a box of at least 220.
            needed = box->fontMetrics().horizontalAdvance(box->windowTitle()) + 100;
            box->accept();
        }
    });
    DQMessageBox(QStringLiteral("好"), AppMessageCaption(), mtInformation, mbOK, password);
    EXPECT_GE(wide, needed);
}

// On a later start, showing the window neither copies nor connects; both come with the accepted
// login, which is why the copy is checked on each side of it.
TEST_F(LoginForm, SecondStartWaitsForTheLoginThenCopiesTheDatabase)
{
    MakeDatabase();
    CreateForms();
    FLogin->show();
    EXPECT_TRUE(FBoxes.Texts.isEmpty());
    EXPECT_FALSE(QFileInfo::exists(Path(QStringLiteral("Tavrix.tmp"))));
    EXPECT_FALSE(FLogin->connection.Connected());
    EXPECT_FALSE(FMain->isVisible());
    FLogin->passwordEdit->setText(QStringLiteral("580217"));
    FLogin->Login();
    WaitForTree();
    EXPECT_EQ(DQReadFile(Path(QStringLiteral("Tavrix.tmp"))), DQReadFile(Path(QStringLiteral("Tavrix.db"))));
}

// The program's own waybill template and help text come with the first
// start; what the clerk has in their place is kept.
TEST_F(LoginForm, TheWaybillTemplateAndHelpTextAreInstalledOnlyWhenMissing)
{
    // The first call fills an empty folder with both files. The loop then overwrites each, so the
    // second call has something of the user's to respect.
    ASSERT_TRUE(InstallWaybillTemplate(FDir.path()));
    for (const QString &file : {WaybillTemplateFile(FDir.path()), HelpFile(FDir.path())}) {
        SCOPED_TRACE(file.toStdString());
        EXPECT_GT(QFileInfo(file).size(), 0);
        QFile own(file);
        ASSERT_TRUE(own.open(QIODevice::WriteOnly | QIODevice::Truncate));
        own.write("made by the user");
    }
    // True means the files are in place, not that they were written: this call must leave both
    // alone.
    ASSERT_TRUE(InstallWaybillTemplate(FDir.path()));
    EXPECT_EQ(DQReadFile(WaybillTemplateFile(FDir.path())), QByteArray("made by the user"));
    EXPECT_EQ(DQReadFile(HelpFile(FDir.path())), QByteArray("made by the user"));

    // A new folder: "使用说明" opens the installed text, which is Chinese.
    QTemporaryDir other;
    ASSERT_TRUE(InstallWaybillTemplate(other.path()));
    const QString help = QString::fromUtf8(DQReadFile(HelpFile(other.path())));
    EXPECT_TRUE(help.contains(QStringLiteral("使用说明"))) << help.toStdString();
    MakeDatabase();
    // Nothing is missing, so this call has nothing to do. After the help text is removed, the next
    // call puts back that file alone, while the template keeps the user's content.
    ASSERT_TRUE(InstallWaybillTemplate(FDir.path()));
    QFile::remove(HelpFile(FDir.path()));
    ASSERT_TRUE(InstallWaybillTemplate(FDir.path()));
    StartAndLogin();
    QStringList opened;
    // The desktop hook is shared by the program and the replacement holds a reference to the local
    // list opened, so the old one has to return before the test ends.
    const auto old = AppDesktop().OpenDocument;
    AppDesktop().OpenDocument = [&opened](const QString &file) {
        opened << file;
        return true;
    };
    FMain->helpAction->trigger();
    AppDesktop().OpenDocument = old;
    // Exactly one document, and the one in the program's folder; a second opening would make the
    // lists differ.
    EXPECT_EQ(opened, QStringList(HelpFile(FDir.path())));
    EXPECT_TRUE(FBoxes.Texts.isEmpty()) << FBoxes.Texts.join(QLatin1Char('|')).toStdString();
}

// The order of the rows is part of the test. The first three come before any success and expect a
// closed connection; from "right" on it is open, and the two failures at the end must not close
// it.
TEST_F(LoginForm, LoginTable)
{
    struct Case
    {
        const char *name;
        QString typed;
        bool opens;
        // A failed login while the windows work keeps the database open.
        bool connected;
    };
    const Case cases[] = {
        {"wrong", QStringLiteral("580218"), false, false},
        {"empty", QString(), false, false},
        {"blanks only", QStringLiteral("   "), false, false},
        {"right", QStringLiteral("580217"), true, true},
        {"trimmed", QStringLiteral("  580217 "), true, true},
        {"wrong while working", QStringLiteral("580218"), false, true},
        {"empty while working", QString(), false, true},
    };
    MakeDatabase();
    CreateForms();
    FLogin->show();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Also hides the window the row before may have opened, so "wrong while working" can
        // expect it to stay hidden although the session goes on.
        FMain->hide();
        FBoxes.Texts.clear();
        FLogin->passwordEdit->setText(c.typed);
        FLogin->Login();
        WaitForTree();
        EXPECT_EQ(FMain->isVisible(), c.opens);
        EXPECT_EQ(FLogin->connection.Connected(), c.connected);
        EXPECT_EQ(FBoxes.Texts, c.opens ? QStringList() : QStringList{QStringLiteral("密码错误")});
    }
}

// Truncating keeps the file but empties it: the start must not take it for a missing database, and
// the login must name the file and its backup although the right password is typed.
TEST_F(LoginForm, ADamagedFileIsNamedNotCalledAWrongPassword)
{
    MakeDatabase();
    {
        QFile f(Path(QStringLiteral("Tavrix.db")));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    }
    CreateForms();
    FLogin->show();
    FLogin->passwordEdit->setText(QStringLiteral("580217"));
    FLogin->Login();
    ASSERT_EQ(FBoxes.Texts.size(), 1);
    EXPECT_TRUE(FBoxes.Texts[0].contains(QStringLiteral("Tavrix.db"))) << FBoxes.Texts[0].toStdString();
    EXPECT_TRUE(FBoxes.Texts[0].contains(QStringLiteral("Tavrix.bak")));
    EXPECT_FALSE(FMain->isVisible());
    // The empty file was not turned into a new database.
    EXPECT_EQ(QFileInfo(Path(QStringLiteral("Tavrix.db"))).size(), 0);
}

TEST_F(LoginForm, ClosingTheLoginWindowEndsTheProgram)
{
    const struct
    {
        const char *name;
        // A function, not a pointer: every round frees the forms and creates them again, so the
        // window has to be looked up after that round's login.
        std::function<QWidget *()> window;
        int quits;
    } cases[] = {
        {"login window", [] { return static_cast<QWidget *>(AppForms().login); }, 1},
        // The other windows only hide.
        {"print window", [] { return static_cast<QWidget *>(AppForms().printWindow); }, 0},
        {"template window", [] { return static_cast<QWidget *>(AppForms().templateWindow); }, 0},
        {"address book", [] { return static_cast<QWidget *>(AppForms().addressBook); }, 0},
        {"password dialog", [] { return static_cast<QWidget *>(AppForms().passwordDialog); }, 0},
    };
    MakeDatabase();
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        StartAndLogin();
        QWidget *window = c.window();
        window->show();
        WaitForTree();
        // Reset just before closing, so that only a quit caused by close() is counted.
        FQuits = 0;
        // close() returns true when the window accepts it; a hidden window and the quit count then
        // tell hiding from ending the program.
        EXPECT_TRUE(window->close());
        EXPECT_FALSE(window->isVisible());
        EXPECT_EQ(FQuits, c.quits);
        // Frees the windows so that the next row begins with a fresh start, even after the login
        // window was closed.
        DQFreeAppForms();
    }
}

TEST_F(LoginForm, PasswordChangeForm)
{
    MakeDatabase();
    StartAndLogin();
    TPasswordDialog *form = AppForms().passwordDialog;
    // Every password box shows what is typed as "*".
    for (QLineEdit *edit : {FLogin->passwordEdit, form->oldPasswordEdit, form->newPasswordEdit, form->confirmEdit}) {
        EXPECT_EQ(edit->echoMode(), QLineEdit::Password);
        // The character shown comes from the widget's style, not from the line edit, so the style
        // is asked with the edit itself as context.
        EXPECT_EQ(edit->style()->styleHint(QStyle::SH_LineEdit_PasswordCharacter, nullptr, edit), int(u'*'))
            << edit->objectName().toStdString();
    }
    struct Case
    {
        const char *name;
        QString oldPassword, newPassword, confirmation, message;
    };
    // The refusals stand first: once the last row succeeds, the initial password no longer passes
    // as the old one.
    const Case cases[] = {
        {"confirmation differs", QStringLiteral("580217"), QStringLiteral("abc"), QStringLiteral("abd"),
         QStringLiteral("确定密码不同")},
        {"old password wrong", QStringLiteral("111111"), QStringLiteral("abc"), QStringLiteral("abc"),
         QStringLiteral("密码错误")},
        {"blanks around the new one", QStringLiteral("580217"), QStringLiteral(" abc "), QStringLiteral("abc"),
         QStringLiteral("密码修改成功")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        FBoxes.Texts.clear();
        form->oldPasswordEdit->setText(c.oldPassword);
        form->newPasswordEdit->setText(c.newPassword);
        form->confirmEdit->setText(c.confirmation);
        form->ChangePassword();
        EXPECT_EQ(FBoxes.Texts, QStringList{c.message});
        // The program keeps a working connection whatever happened.
        EXPECT_TRUE(FLogin->connection.Connected());
    }
    // After the change the initial password must be refused and the new one accepted in its
    // trimmed form, though it was entered with blanks around it.
    FBoxes.Texts.clear();
    FLogin->passwordEdit->setText(QStringLiteral("580217"));
    FLogin->Login();
    EXPECT_EQ(FBoxes.Texts, QStringList{QStringLiteral("密码错误")});
    FBoxes.Texts.clear();
    FLogin->passwordEdit->setText(QStringLiteral("abc"));
    FLogin->Login();
    WaitForTree();
    EXPECT_TRUE(FBoxes.Texts.isEmpty());
}

TEST_F(LoginForm, WebPanelShowsTheLocalPageOrNothing)
{
    {
        QFile page(Path(QStringLiteral("12.htm")));
        ASSERT_TRUE(page.open(QIODevice::WriteOnly));
        // The image address uses the reserved ".invalid" domain, which never resolves, so the
        // local text has to show without the image.
        page.write("<html><body><b>溪栎</b> <img src=\"http://example.invalid/a.png\"></body></html>");
    }
    CreateForms();
    FLogin->show();
    EXPECT_TRUE(FLogin->webPanel->toPlainText().contains(QStringLiteral("溪栎")));
    // Removed after the login window has read it but before the print window is shown; the empty
    // panel proves the page is read on showing and that a missing one gives no error text.
    QFile::remove(Path(QStringLiteral("12.htm")));
    FMain->show();
    WaitForTree();
    EXPECT_TRUE(FMain->webPanel->toPlainText().isEmpty());
}

} // namespace
