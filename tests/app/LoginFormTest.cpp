// Start-up and login through the forms: the six forms in their order, the
// first start, the start-up copy, the login table and the password change.
#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>
#include <QPushButton>
#include <QRegularExpression>
#include <QTranslator>

#include "app/Formpassedit.h"
#include "app/Formshezhi.h"
#include "app/WebPanel.h"
#include "app/formkehusr.h"
#include "app/formshuju.h"
#include "tests/app/AppFixture.h"
#include "tests/support/TestFiles.h"

namespace {

using LoginForm = AppFormsFixture;

// The forms are created but nothing is shown and nobody logs in, so captions, connections and the
// hidden print window are checked as construction leaves them.
TEST_F(LoginForm, SixFormsWithTheirCaptionsAndOneConnection)
{
    CreateForms();
    const TAppForms &forms = AppForms();
    EXPECT_EQ(forms.login->windowTitle(), QStringLiteral("登陆界面"));
    EXPECT_EQ(forms.kehuweihu->windowTitle(), QStringLiteral("客户维护"));
    EXPECT_EQ(forms.maindy->windowTitle(), QStringLiteral("溪栎快递打印"));
    EXPECT_EQ(forms.passedit->windowTitle(), QStringLiteral("密码修改"));
    EXPECT_EQ(forms.sheji->windowTitle(), QStringLiteral("快递单设计"));
    EXPECT_EQ(forms.shuju->Caption(), QStringLiteral("数据中心"));
    // Every query of the data module runs on the login form's connection.
    for (TDBQuery *q : {&forms.shuju->FDQuery1, &forms.shuju->FDQuery2, &forms.shuju->FDQuery3, &forms.shuju->FDQuery4})
        EXPECT_EQ(q->Connection(), &forms.login->FDConnection1);
    // Addresses are compared, not settings: the command has to hold the very connection object the
    // login form opens and closes.
    EXPECT_EQ(forms.shuju->FDCommand1.Connection(), &forms.login->FDConnection1);
    EXPECT_FALSE(forms.maindy->isVisible());
}

// Needs no forms, hence a plain TEST. The translator acts on the whole application, so the texts
// are collected while it is installed and judged after it is gone.
TEST(ProgramTexts, StandardDialogsSpeakChinese)
{
    QTranslator texts;
    // Asserted before the install, so a machine without the package stops here with a hint instead
    // of failing on the texts below.
    ASSERT_TRUE(LoadChineseQtTexts(texts)) << "Qt's Chinese texts (Debian package qt6-translations-l10n) are missing";
    QCoreApplication::installTranslator(&texts);
    // The buttons of the program's message boxes and the file dialog's
    // labels, as a user of the Chinese desktop reads them.
    QMessageBox box(QMessageBox::Question, QString(), QString(), QMessageBox::Yes | QMessageBox::No | QMessageBox::Ok);
    QStringList buttons;
    // QMessageBox::button returns null for a button the box does not have, so this list may name
    // just the buttons passed to the constructor.
    for (QMessageBox::StandardButton b : {QMessageBox::Ok, QMessageBox::Yes, QMessageBox::No})
        buttons << box.button(b)->text();
    const QString lookIn = QFileDialog::tr("Look in:");
    // The strings are already held in buttons and lookIn, so the translator can go before any
    // check.
    QCoreApplication::removeTranslator(&texts);
    // The pattern is case-sensitive and wants whole English words; a mnemonic such as "(&Y)" in a
    // translated text still passes.
    for (const QString &text : buttons)
        EXPECT_FALSE(text.contains(QRegularExpression(QStringLiteral("OK|Yes|No")))) << text.toStdString();
    // tr() gives back its source text when it finds no translation, so a different text means one
    // was found.
    EXPECT_NE(lookIn, QStringLiteral("Look in:"));
}

// No MakeDatabase here: the test folder has no database when show() runs, and that is what makes
// it a first start. The message is compared whole, including its trailing blank.
TEST_F(LoginForm, FirstStartMakesTheDatabaseAndTellsTheInitialPassword)
{
    CreateForms();
    FLogin->show();
    EXPECT_EQ(FBoxes.Texts, QStringList{QStringLiteral("初始密码为：580217 ")});
    // QFileInfo::size is 0 for a missing file, so this one check covers both existence and
    // content.
    EXPECT_TRUE(QFileInfo(Path(QStringLiteral("Tavrix.db"))).size() > 0);
    EXPECT_FALSE(QFileInfo::exists(Path(QStringLiteral("Tavrix.tmp"))));
    // After a first start the connection is open without a login; on a later start it stays closed
    // until the password is accepted.
    EXPECT_TRUE(FLogin->FDConnection1.Connected());
    EXPECT_EQ(FLogin->Label2->text(), QStringLiteral("溪栎快递单打印软件"));
    EXPECT_FALSE(FMain->isVisible());
}

// MakeDatabase has to come before show(), which is where the start-up looks for the file.
TEST_F(LoginForm, SecondStartCopiesTheDatabaseAndWaitsForTheLogin)
{
    MakeDatabase();
    CreateForms();
    FLogin->show();
    EXPECT_TRUE(FBoxes.Texts.isEmpty());
    // Contents are compared, not just presence, so a copy cut short fails too.
    EXPECT_EQ(DQReadFile(Path(QStringLiteral("Tavrix.tmp"))), DQReadFile(Path(QStringLiteral("Tavrix.db"))));
    EXPECT_FALSE(FLogin->FDConnection1.Connected());
    EXPECT_FALSE(FMain->isVisible());
}

TEST_F(LoginForm, AHotJournalSkipsTheStartupCopyWithAWarning)
{
    MakeDatabase();
    {
        // SQLite names its rollback journal after the database with "-journal" added. While one is
        // left over, the database file alone may be incomplete, so a plain copy of it could not be
        // relied on. The inner block closes the file before the forms look at the folder.
        QFile journal(Path(QStringLiteral("Tavrix.db-journal")));
        ASSERT_TRUE(journal.open(QIODevice::WriteOnly));
        journal.write(QByteArray(512, 'j'));
    }
    CreateForms();
    FLogin->show();
    // An assertion, because the next line reads element 0.
    ASSERT_EQ(FBoxes.Texts.size(), 1);
    EXPECT_TRUE(FBoxes.Texts[0].contains(QStringLiteral("Tavrix.tmp"))) << FBoxes.Texts[0].toStdString();
    EXPECT_FALSE(QFileInfo::exists(Path(QStringLiteral("Tavrix.tmp"))));
}

TEST_F(LoginForm, TheWaybillTemplateIsInstalledOnlyWhenMissing)
{
    const QString file = WaybillTemplateFile(FDir.path());
    ASSERT_TRUE(InstallWaybillTemplate(FDir.path()));
    EXPECT_GT(QFileInfo(file).size(), 0);
    {
        QFile own(file);
        // Truncate drops the installed content, so any later change by the installer shows in the
        // comparison.
        ASSERT_TRUE(own.open(QIODevice::WriteOnly | QIODevice::Truncate));
        own.write("designed by the user");
    }
    // The installer also reports true when it finds the file in place and leaves it alone.
    ASSERT_TRUE(InstallWaybillTemplate(FDir.path()));
    EXPECT_EQ(DQReadFile(file), QByteArray("designed by the user"));
}

// All rows run on one set of forms, so state passes from row to row: "wrong" follows a successful
// login and still expects a closed connection.
TEST_F(LoginForm, LoginTable)
{
    struct Case
    {
        const char *name;
        QString typed;
        bool opens;
    };
    const Case cases[] = {
        {"right", QStringLiteral("580217"), true},
        {"trimmed", QStringLiteral("  580217 "), true},
        {"wrong", QStringLiteral("580218"), false},
        {"empty", QString(), false},
        {"blanks only", QStringLiteral("   "), false},
    };
    MakeDatabase();
    CreateForms();
    FLogin->show();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Hidden and cleared first, so a visible window or a message afterwards belongs to this
        // row.
        FMain->hide();
        FBoxes.Texts.clear();
        FLogin->Edit1->setText(c.typed);
        FLogin->Button3Click();
        WaitForTree();
        EXPECT_EQ(FMain->isVisible(), c.opens);
        EXPECT_EQ(FLogin->FDConnection1.Connected(), c.opens);
        EXPECT_EQ(FBoxes.Texts, c.opens ? QStringList() : QStringList{QStringLiteral("密码错误")});
    }
}

// The file exists but has zero bytes, so it must count neither as a first start nor as a failed
// password. The right password is typed to rule the latter out.
TEST_F(LoginForm, ADamagedFileIsNamedNotCalledAWrongPassword)
{
    MakeDatabase();
    {
        QFile f(Path(QStringLiteral("Tavrix.db")));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    }
    CreateForms();
    FLogin->show();
    FLogin->Edit1->setText(QStringLiteral("580217"));
    FLogin->Button3Click();
    ASSERT_EQ(FBoxes.Texts.size(), 1);
    EXPECT_TRUE(FBoxes.Texts[0].contains(QStringLiteral("Tavrix.db"))) << FBoxes.Texts[0].toStdString();
    EXPECT_TRUE(FBoxes.Texts[0].contains(QStringLiteral("Tavrix.bak")));
    EXPECT_FALSE(FMain->isVisible());
    // The empty file was not turned into a new database.
    EXPECT_EQ(QFileInfo(Path(QStringLiteral("Tavrix.db"))).size(), 0);
}

TEST_F(LoginForm, ClosingThePrintWindowAndLoggingInAgainShowsItAgain)
{
    MakeDatabase();
    StartAndLogin();
    ASSERT_TRUE(FMain->isVisible());
    FMain->close();
    EXPECT_FALSE(FMain->isVisible());
    // Nothing is typed again: the second login works with what the password field still holds.
    FLogin->Button3Click();
    WaitForTree();
    EXPECT_TRUE(FMain->isVisible());
}

TEST_F(LoginForm, PasswordChangeForm)
{
    MakeDatabase();
    StartAndLogin();
    Tpassedit *form = AppForms().passedit;
    struct Case
    {
        const char *name;
        QString oldPassword, newPassword, confirmation, message;
    };
    // The successful change comes last, because the rows before it rely on the initial password
    // still being valid.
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
        form->Edit1->setText(c.oldPassword);
        form->Edit2->setText(c.newPassword);
        form->Edit3->setText(c.confirmation);
        form->Button2Click();
        EXPECT_EQ(FBoxes.Texts, QStringList{c.message});
        // The program keeps a working connection whatever happened.
        EXPECT_TRUE(FLogin->FDConnection1.Connected());
    }
    // Proves the change from both sides: the old password is refused, and the new one works
    // without the blanks it was typed with.
    FBoxes.Texts.clear();
    FLogin->Edit1->setText(QStringLiteral("580217"));
    FLogin->Button3Click();
    EXPECT_EQ(FBoxes.Texts, QStringList{QStringLiteral("密码错误")});
    FBoxes.Texts.clear();
    FLogin->Edit1->setText(QStringLiteral("abc"));
    FLogin->Button3Click();
    WaitForTree();
    EXPECT_TRUE(FBoxes.Texts.isEmpty());
}

TEST_F(LoginForm, WebPanelShowsTheLocalPageOrNothing)
{
    {
        QFile page(Path(QStringLiteral("12.htm")));
        ASSERT_TRUE(page.open(QIODevice::WriteOnly));
        page.write("<html><body><b>溪栎</b> <img src=\"http://example.invalid/a.png\"></body></html>");
    }
    CreateForms();
    FLogin->show();
    EXPECT_TRUE(FLogin->WebBrowser1->toPlainText().contains(QStringLiteral("溪栎")));
    // Both windows exist already, but the print window has not been shown. Its empty panel means
    // the page is looked up on showing, not on creation.
    QFile::remove(Path(QStringLiteral("12.htm")));
    FMain->show();
    WaitForTree();
    EXPECT_TRUE(FMain->WebBrowser1->toPlainText().isEmpty());
}

} // namespace
