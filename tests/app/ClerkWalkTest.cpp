// What a clerk meets in a working day, through the real windows: fields
// left untouched, a courier that failed to load, a damaged database brought
// back by following the program's own advice, the address book opened
// again, a category without a waybill, and placements not yet saved.
#include <QApplication>
#include <QDateTime>
#include <QFile>
#include <QLockFile>
#include <QMouseEvent>
#include <QPointer>
#include <QTest>
#include <QTimer>

#include "app/AddressBook.h"
#include "app/LoginWindow.h"
#include "app/TemplatePanel.h"
#include "app/DataModule.h"
#include "app/TemplateWindow.h"
#include "report/engine/DQReport.h"
#include "report/engine/EndPages.h"
#include "report/engine/Pages.h"
#include "report/ui/Preview.h"
#include "report/ui/PreviewForm.h"
#include "report/output/DQPrinter.h"
#include "app/WaybillRender.h"
#include "report/model/MemoView.h"
#include "tests/app/AppFixture.h"
#include "tests/support/FakeUi.h"
#include "tests/support/TestFiles.h"

namespace {

// Keeps the texts of "memo1" to "memo12" as the waybill was shown.
class TFieldsPreview : public IWaybillPreview
{
public:
    void ShowWaybill(TDQReport &report) override
    {
        ++Shows;
        for (int k = 1; k <= 12; ++k) {
            auto *memo = dynamic_cast<TDQCustomMemoView *>(report.FindObject(QStringLiteral("memo%1").arg(k)));
            Texts[size_t(k)] = memo ? memo->Memo()->Text().trimmed() : QStringLiteral("<none>");
            Lefts[size_t(k)] = memo ? memo->GetspLeft(0) : -1;
        }
        auto *page = dynamic_cast<TDQReportPage *>(report.Pages()->Pages(1));
        PaperWidth = page ? page->PageWidth() : -1;
    }
    void Notice(const QString &) override {}
    int Shows = 0;
    std::array<QString, 13> Texts;
    // Left of each text object, in screen pixels.
    std::array<int, 13> Lefts{};
    // The waybill page's paper width, in tenths of a millimetre.
    int PaperWidth = 0;
};

class ClerkWalk : public AppFormsFixture
{
protected:
    TAppDatabase &Db() { return FLogin->Database(); }

    QTreeWidgetItem *PrintNode(int id) { return TTreeUtils::FindTreeNode(FMain->templateTree, id); }

    // A mouse click on a node of a tree, as the clerk gives it.
    static void ClickNode(QTreeWidget *tree, QTreeWidgetItem *node)
    {
        ASSERT_NE(node, nullptr);
        tree->scrollToItem(node);
        QTest::mouseClick(tree->viewport(), Qt::LeftButton, Qt::NoModifier, tree->visualItemRect(node).center());
    }

    QStringList Customers(const QString &where = QString())
    {
        QStringList names;
        TDBQuery q(&FLogin->connection);
        q.SetSQL(QStringLiteral("select name from kehu ") + where + QStringLiteral(" order by id"));
        q.Open();
        for (; !q.Eof(); q.Next())
            names << q.Fields(0).AsString();
        return names;
    }

    QStringList RecipientNames() const
    {
        QStringList names;
        for (int i = 0; i < FMain->recipientList->count(); ++i)
            names << FMain->recipientList->item(i)->text();
        return names;
    }

    // The program ends (its forms go) and starts again on the same folder.
    void Restart(const QString &password)
    {
        DQFreeAppForms();
        StartAndLogin(password);
    }

    static void SetTime(const QString &file, const QDateTime &time)
    {
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        ASSERT_TRUE(f.setFileTime(time, QFileDevice::FileModificationTime));
    }

    // A field edit dragged with the mouse by (dx, dy).
    static void Drag(QLineEdit *edit, int dx, int dy)
    {
        const QPointF start(5, 5);
        QMouseEvent press(QEvent::MouseButtonPress, start, edit->mapToGlobal(start), Qt::LeftButton, Qt::LeftButton,
                          Qt::NoModifier);
        QApplication::sendEvent(edit, &press);
        const QPointF to(start.x() + dx, start.y() + dy);
        QMouseEvent move(QEvent::MouseMove, to, edit->mapToGlobal(to), Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(edit, &move);
        QMouseEvent release(QEvent::MouseButtonRelease, start, edit->mapToGlobal(start), Qt::LeftButton,
                            Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(edit, &release);
    }

    // Zeroes the head of the database: it no longer opens.
    void Damage()
    {
        QByteArray bytes = DQReadFile(Path(QStringLiteral("Tavrix.db")));
        bytes.replace(0, 64, QByteArray(64, '\0'));
        DQWriteFile(Path(QStringLiteral("Tavrix.db")), bytes);
    }
};

// A field the clerk never typed into still shows its caption; its words
// must not print in that box of the pre-printed form.
TEST_F(ClerkWalk, AFieldLeftWithItsCaptionPrintsEmpty)
{
    MakeDatabase([](TAppDatabase &db) {
        db.InsertNode(TTreeTable(), 1, 0, QStringLiteral("顺丰"));
        db.SaveTemplate(1, SampleTemplate());
    });
    ASSERT_TRUE(InstallWaybillTemplate(FDir.path()));
    StartAndLogin();
    TFieldsPreview preview;
    FMain->SetPreview(&preview);
    FMain->templateTree->setCurrentItem(PrintNode(1));

    // Field number, what stands in its edit, what prints.
    const struct
    {
        int field;
        QString shown;
        QString printed;
    } cases[] = {
        {1, QStringLiteral("南京路1号"), QStringLiteral("南京路1号")},
        {4, QStringLiteral("西湖路2号"), QStringLiteral("西湖路2号")},
        {5, QStringLiteral("李四"), QStringLiteral("李四")},
        {2, QStringLiteral("发件人姓名"), QString()},
        {10, QStringLiteral("收件人邮编"), QString()},
        {14, QStringLiteral(" 收件人地区  "), QString()},
        {12, QStringLiteral("收件人公司：西湖茶庄"), QStringLiteral("收件人公司：西湖茶庄")},
        {3, QString(), QString()},
    };
    for (const auto &c : cases)
        FMain->FieldEdit(c.field)->setText(c.shown);
    FMain->printButton->click();
    ASSERT_EQ(preview.Shows, 1) << FBoxes.Texts.join(QLatin1Char('|')).toStdString();
    for (const auto &c : cases) {
        int memo = 0;
        for (int k = 1; k <= 12; ++k)
            if (FieldOfMemo[size_t(k)] == c.field)
                memo = k;
        EXPECT_EQ(preview.Texts[size_t(memo)], c.printed) << "field " << c.field;
    }
    // The fields nobody touched at all print nothing either.
    for (const int n : {6, 9, 11, 13})
        for (int k = 1; k <= 12; ++k)
            if (FieldOfMemo[size_t(k)] == n) {
                EXPECT_EQ(preview.Texts[size_t(k)], QString()) << "field " << n;
            }

    // The two address captions still stop the print, blanks around them or
    // not.
    FBoxes.Texts.clear();
    FMain->FieldEdit(4)->setText(QStringLiteral("收件人地址 "));
    FMain->printButton->click();
    EXPECT_EQ(FBoxes.Texts, QStringList{QStringLiteral("请选择收件人")});
    EXPECT_EQ(preview.Shows, 1);
}

// A courier whose template fails to load leaves the tree on the courier the
// window shows (and prints); a mistyped password at the login window while
// working keeps the database open.
TEST_F(ClerkWalk, AFailedLoadLeavesTheSelectionOnWhatIsShown)
{
    MakeDatabase([](TAppDatabase &db) {
        db.InsertNode(TTreeTable(), 1, 0, QStringLiteral("顺丰"));
        db.InsertNode(TTreeTable(), 2, 0, QStringLiteral("圆通"));
        db.SaveTemplate(1, SampleTemplate(210, 120));
        TTemplateRow second = SampleTemplate(100, 80);
        second.Fields[1].Left = 70;
        db.SaveTemplate(2, second);
    });
    ASSERT_TRUE(InstallWaybillTemplate(FDir.path()));
    StartAndLogin();
    // The password does not stay in the login window for the next person.
    EXPECT_TRUE(FLogin->passwordEdit->text().isEmpty());
    ClickNode(FMain->templateTree, PrintNode(1));
    ASSERT_EQ(FMain->paperWidthEdit->text(), QStringLiteral("210"));

    // The password typed again, wrongly, on the login window.
    FLogin->passwordEdit->setText(QStringLiteral("580218"));
    FLogin->loginButton->click();
    EXPECT_EQ(FBoxes.Texts, QStringList{QStringLiteral("密码错误")});
    EXPECT_TRUE(FLogin->connection.Connected());
    ClickNode(FMain->templateTree, PrintNode(2));
    EXPECT_EQ(FMain->paperWidthEdit->text(), QStringLiteral("100"));
    EXPECT_EQ(FMain->templatePanel->width(), 378);

    // The database goes away under the window: the click on the first
    // courier fails, said in Chinese, and the tree stays on the second.
    FBoxes.Texts.clear();
    FLogin->connection.Close();
    ClickNode(FMain->templateTree, PrintNode(1));
    ASSERT_EQ(FBoxes.Texts.size(), 1);
    EXPECT_TRUE(FBoxes.Texts[0].contains(QStringLiteral("重新登录"))) << FBoxes.Texts[0].toStdString();
    EXPECT_FALSE(FBoxes.Texts[0].contains(QStringLiteral("connection"))) << FBoxes.Texts[0].toStdString();
    EXPECT_EQ(FMain->templateTree->currentItem(), PrintNode(2));
    EXPECT_EQ(FMain->paperWidthEdit->text(), QStringLiteral("100"));

    // What prints is what the tree and the panel show.
    TFieldsPreview preview;
    FMain->SetPreview(&preview);
    FMain->FieldEdit(1)->setText(QStringLiteral("南京路1号"));
    FMain->FieldEdit(4)->setText(QStringLiteral("西湖路2号"));
    FLogin->connection.Open();
    FMain->printButton->click();
    ASSERT_EQ(preview.Shows, 1);
    EXPECT_EQ(preview.Lefts[1], 70);

    // With the database back, the click loads the courier clicked.
    ClickNode(FMain->templateTree, PrintNode(1));
    EXPECT_EQ(FMain->templateTree->currentItem(), PrintNode(1));
    EXPECT_EQ(FMain->paperWidthEdit->text(), QStringLiteral("210"));
    EXPECT_EQ(FMain->templatePanel->width(), 794);
}

// The damaged database: the message names the copy with the newest data,
// and its steps, followed as written, bring that data back.
TEST_F(ClerkWalk, ADamagedDatabaseComesBackFromTheStartupCopyItNames)
{
    MakeDatabase([](TAppDatabase &db) {
        db.SaveCustomer(std::nullopt, QStringLiteral("老客户"), false);
        ASSERT_TRUE(db.ChangePassword(QStringLiteral("580217"), QStringLiteral("secret"), QStringLiteral("secret")).Ok);
        ASSERT_TRUE(db.Backup().Ok);
        db.SaveCustomer(std::nullopt, QStringLiteral("新客户"), false);
    });
    // A working day: the login copies the database as it found it.
    StartAndLogin(QStringLiteral("secret"));
    ASSERT_TRUE(RecipientNames().contains(QStringLiteral("新客户")));
    DQFreeAppForms();
    SetTime(Path(QStringLiteral("Tavrix.bak")), QDateTime(QDate(2026, 3, 1), QTime(9, 0)));
    SetTime(Path(QStringLiteral("Tavrix.tmp")), QDateTime(QDate(2026, 3, 2), QTime(9, 0)));

    Damage();
    FBoxes.Texts.clear();
    StartAndLogin(QStringLiteral("secret"));
    ASSERT_EQ(FBoxes.Texts.size(), 1);
    const QString advice = FBoxes.Texts[0];
    EXPECT_TRUE(advice.contains(QStringLiteral("已损坏"))) << advice.toStdString();
    EXPECT_TRUE(advice.contains(QStringLiteral("最新的数据在程序启动时自动保存的副本"))) << advice.toStdString();
    EXPECT_TRUE(advice.contains(QStringLiteral("把“Tavrix.tmp”复制一份并改名为“Tavrix.db”"))) << advice.toStdString();
    EXPECT_FALSE(FMain->isVisible());

    // The steps: close, move the damaged file away, the copy in its place,
    // start, log in with the password as before.
    DQFreeAppForms();
    ASSERT_TRUE(QFile::rename(Path(QStringLiteral("Tavrix.db")), Path(QStringLiteral("损坏的数据库.db"))));
    ASSERT_TRUE(QFile::copy(Path(QStringLiteral("Tavrix.tmp")), Path(QStringLiteral("Tavrix.db"))));
    FBoxes.Texts.clear();
    StartAndLogin(QStringLiteral("secret"));
    EXPECT_TRUE(FBoxes.Texts.isEmpty()) << FBoxes.Texts.join(QLatin1Char('|')).toStdString();
    ASSERT_TRUE(FMain->isVisible());
    EXPECT_TRUE(RecipientNames().contains(QStringLiteral("老客户")));
    EXPECT_TRUE(RecipientNames().contains(QStringLiteral("新客户")));
}

// The newest data in a backup made under another password: the new empty
// database's login leaves the older start-up copy alone, and the restore
// asks for the backup's password.
TEST_F(ClerkWalk, ADamagedDatabaseComesBackFromABackupUnderAnotherPassword)
{
    MakeDatabase([](TAppDatabase &db) {
        db.SaveCustomer(std::nullopt, QStringLiteral("老客户"), false);
        ASSERT_TRUE(db.ChangePassword(QStringLiteral("580217"), QStringLiteral("secret"), QStringLiteral("secret")).Ok);
    });
    StartAndLogin(QStringLiteral("secret"));
    Db().SaveCustomer(std::nullopt, QStringLiteral("新客户"), false);
    ASSERT_TRUE(Db().Backup().Ok);
    DQFreeAppForms();
    SetTime(Path(QStringLiteral("Tavrix.tmp")), QDateTime(QDate(2026, 3, 1), QTime(9, 0)));
    SetTime(Path(QStringLiteral("Tavrix.bak")), QDateTime(QDate(2026, 3, 2), QTime(9, 0)));
    const QByteArray startupCopy = DQReadFile(Path(QStringLiteral("Tavrix.tmp")));

    Damage();
    FBoxes.Texts.clear();
    StartAndLogin(QStringLiteral("secret"));
    ASSERT_EQ(FBoxes.Texts.size(), 1);
    const QString advice = FBoxes.Texts[0];
    EXPECT_TRUE(advice.contains(QStringLiteral("最新的数据在备份文件"))) << advice.toStdString();
    EXPECT_TRUE(advice.contains(QStringLiteral("初始密码为580217"))) << advice.toStdString();
    EXPECT_TRUE(advice.contains(QStringLiteral("恢复备份"))) << advice.toStdString();
    EXPECT_TRUE(advice.contains(QStringLiteral("要求输入备份时的密码"))) << advice.toStdString();

    // Close, move the file away, start: a new database with the initial
    // password; the login on it keeps the older start-up copy.
    DQFreeAppForms();
    ASSERT_TRUE(QFile::rename(Path(QStringLiteral("Tavrix.db")), Path(QStringLiteral("损坏的数据库.db"))));
    FBoxes.Texts.clear();
    StartAndLogin(QString::fromLatin1(AppInitialPassword));
    EXPECT_EQ(FBoxes.Texts, QStringList{QStringLiteral("初始密码为：580217 ")});
    ASSERT_TRUE(FMain->isVisible());
    EXPECT_EQ(DQReadFile(Path(QStringLiteral("Tavrix.tmp"))), startupCopy);

    // "恢复备份" in the template window: confirmed, then the backup's
    // password, a wrong one first.
    TTemplateWindow *design = AppForms().templateWindow;
    design->show();
    WaitForTree();
    TFakeUi ui;
    ui.BoxAnswer = mrYes;
    QStringList prompts;
    const QStringList answers = {QStringLiteral("guess"), QStringLiteral("secret")};
    const auto oldAsk = AppDesktop().AskPassword;
    AppDesktop().AskPassword = [&](QWidget *, const QString &prompt, QString &password) {
        prompts << prompt;
        password = answers.value(prompts.size() - 1);
        return prompts.size() <= answers.size();
    };
    design->restoreAction->trigger();
    AppDesktop().AskPassword = oldAsk;
    ASSERT_EQ(prompts.size(), 2);
    EXPECT_TRUE(prompts[0].contains(QStringLiteral("请输入备份时的密码"))) << prompts[0].toStdString();
    EXPECT_TRUE(prompts[1].startsWith(QStringLiteral("密码错误"))) << prompts[1].toStdString();
    ASSERT_FALSE(ui.BoxTexts.isEmpty());
    EXPECT_TRUE(ui.BoxTexts.last().startsWith(QStringLiteral("备份文件已经恢复，请重新登录！"))) << ui.BoxTexts.last().toStdString();
    EXPECT_TRUE(ui.BoxTexts.last().contains(QStringLiteral("请用备份时的密码登录"))) << ui.BoxTexts.last().toStdString();
    EXPECT_FALSE(FMain->isVisible());
    EXPECT_TRUE(FLogin->isVisible());

    // Logging in with the backup's password: the newest data is back, and
    // the start-up copy is still the one of before the damage.
    FLogin->passwordEdit->setText(QStringLiteral("secret"));
    FLogin->loginButton->click();
    WaitForTree();
    ASSERT_TRUE(FMain->isVisible()) << ui.BoxTexts.join(QLatin1Char('|')).toStdString();
    EXPECT_TRUE(RecipientNames().contains(QStringLiteral("老客户")));
    EXPECT_TRUE(RecipientNames().contains(QStringLiteral("新客户")));
    EXPECT_EQ(DQReadFile(Path(QStringLiteral("Tavrix.tmp"))), startupCopy);
}

// The address book opened again starts from empty fields: a new customer
// typed in takes nothing of the one edited before.
TEST_F(ClerkWalk, TheReopenedAddressBookSavesOnlyWhatIsTyped)
{
    MakeDatabase([](TAppDatabase &db) {
        const int64_t id = db.SaveCustomer(std::nullopt, QStringLiteral("甲公司"), false);
        db.AppendAddress(id, TAddress{QStringLiteral("张三"), QStringLiteral("甲贸易"), QStringLiteral("杭州"),
                                      QStringLiteral("310000"), QStringLiteral("13800000000"), QStringLiteral("88886666"),
                                      QStringLiteral("西湖路2号"), QStringLiteral("下午送")});
    });
    StartAndLogin();
    TFakeUi ui;
    FMain->recipientAddressesAction->trigger();
    TAddressBook *book = AppForms().addressBook;
    ASSERT_TRUE(book->isVisible());
    int row = -1;
    for (int r = 0; r < book->customerGrid->rowCount(); ++r)
        if (book->customerGrid->item(r, 3)->text() == QStringLiteral("甲公司"))
            row = r;
    ASSERT_GE(row, 0);
    book->customerGrid->setCurrentCell(row, 3);
    book->editCustomerAction->trigger();
    ASSERT_EQ(book->mobileEdit->text(), QStringLiteral("13800000000"));
    book->close();

    FMain->recipientAddressesAction->trigger();
    for (QLineEdit *edit : {book->nameEdit, book->personEdit, book->companyEdit, book->regionEdit, book->postCodeEdit,
                            book->mobileEdit, book->telephoneEdit, book->addressEdit, book->noteEdit})
        EXPECT_TRUE(edit->text().isEmpty()) << edit->text().toStdString();
    book->nameEdit->setText(QStringLiteral("乙公司"));
    book->personEdit->setText(QStringLiteral("李四"));
    book->addressEdit->setText(QStringLiteral("南京路1号"));
    book->saveButton->click();
    EXPECT_EQ(ui.BoxTexts.last(), QStringLiteral("保存地址成功"));

    TDBQuery q(&FLogin->connection);
    q.SetSQL(QStringLiteral("select b.* from kehu a, kehuaddress b where a.id = b.kehuid and a.name = '乙公司'"));
    q.Open();
    ASSERT_EQ(q.RecordCount(), 1);
    EXPECT_EQ(q.FieldByName(QStringLiteral("shname")).AsString(), QStringLiteral("李四"));
    EXPECT_EQ(q.FieldByName(QStringLiteral("address")).AsString(), QStringLiteral("南京路1号"));
    for (const char *empty : {"gongsi", "diqu", "youbian", "phone", "TEL", "beizu"})
        EXPECT_EQ(q.FieldByName(QLatin1String(empty)).AsString(), QString()) << empty;
    // The customer edited before keeps its own address.
    q.SetSQL(QStringLiteral("select b.phone from kehu a, kehuaddress b where a.id = b.kehuid and a.name = '甲公司'"));
    q.Open();
    ASSERT_EQ(q.RecordCount(), 1);
    EXPECT_EQ(q.Fields(0).AsString(), QStringLiteral("13800000000"));
}

// A category without a waybill of its own shows none and prints none.
TEST_F(ClerkWalk, ACategoryWithoutATemplateShowsNoneAndRefusesToPrint)
{
    MakeDatabase([](TAppDatabase &db) {
        db.InsertNode(TTreeTable(), 1, 0, QStringLiteral("顺丰"));
        db.InsertNode(TTreeTable(), 2, 0, QStringLiteral("同城件"));
        db.SaveTemplate(1, SampleTemplate());
    });
    ASSERT_TRUE(InstallWaybillTemplate(FDir.path()));
    StartAndLogin();
    TFieldsPreview preview;
    FMain->SetPreview(&preview);
    FMain->FieldEdit(1)->setText(QStringLiteral("南京路1号"));
    FMain->FieldEdit(4)->setText(QStringLiteral("西湖路2号"));

    ClickNode(FMain->templateTree, PrintNode(1));
    ASSERT_TRUE(FMain->HasPicture());
    ClickNode(FMain->templateTree, PrintNode(2));
    EXPECT_EQ(FMain->templateTree->currentItem(), PrintNode(2));
    EXPECT_FALSE(FMain->HasPicture());
    EXPECT_TRUE(FMain->pictureLabel->pixmap().isNull());
    EXPECT_TRUE(FMain->pictureLabel->text().contains(QStringLiteral("“同城件”没有快递单模板")))
        << FMain->pictureLabel->text().toStdString();
    FMain->printButton->click();
    EXPECT_EQ(FBoxes.Texts, QStringList{QStringLiteral("请选择快递模板")});
    EXPECT_EQ(preview.Shows, 0);

    // Back on the courier: its waybill shows and prints again.
    FBoxes.Texts.clear();
    ClickNode(FMain->templateTree, PrintNode(1));
    EXPECT_TRUE(FMain->HasPicture());
    EXPECT_FALSE(FMain->pictureLabel->pixmap().isNull());
    FMain->printButton->click();
    EXPECT_TRUE(FBoxes.Texts.isEmpty()) << FBoxes.Texts.join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(preview.Shows, 1);
}

// In the template window too, a category without a template shows none,
// so nothing of the courier before is designed or saved under its name; a
// picture chosen while no courier was shown is kept for the one chosen.
TEST_F(ClerkWalk, TheTemplateWindowShowsACategoryWithoutATemplateAsSuch)
{
    MakeDatabase([](TAppDatabase &db) {
        db.InsertNode(TTreeTable(), 1, 0, QStringLiteral("顺丰"));
        db.InsertNode(TTreeTable(), 3, 0, QStringLiteral("同城件"));
        db.SaveTemplate(1, SampleTemplate());
    });
    StartAndLogin();
    TTemplateWindow *win = AppForms().templateWindow;
    win->show();
    WaitForTree();
    TFakeUi ui;
    auto node = [win](int id) { return TTreeUtils::FindTreeNode(win->templateTree, id); };
    ClickNode(win->templateTree, node(1));
    ASSERT_TRUE(win->HasPicture());
    ClickNode(win->templateTree, node(3));
    EXPECT_FALSE(win->HasPicture());
    EXPECT_TRUE(win->pictureLabel->pixmap().isNull());
    EXPECT_TRUE(win->pictureLabel->text().contains(QStringLiteral("“同城件”还没有快递单模板"))) << win->pictureLabel->text().toStdString();
    win->designButton->click();
    EXPECT_EQ(ui.BoxTexts, QStringList{QStringLiteral("请选择快递模板")});
    // Saved without a picture: the row has none, not the other courier's.
    ui.BoxTexts.clear();
    win->saveButton->click();
    ASSERT_TRUE(Db().LoadTemplate(3).has_value());
    EXPECT_TRUE(Db().LoadTemplate(3)->Picture.value_or(QByteArray()).isEmpty());

    // A scan chosen while nothing is selected stays for the category then
    // clicked, which saves it.
    const QByteArray scan = SampleJpeg(120, 60);
    ui.FileAnswer = true;
    ui.FileName = Path(QStringLiteral("scan.jpg"));
    DQWriteFile(ui.FileName, scan);
    Db().InsertNode(TTreeTable(), 4, 0, QStringLiteral("新分类"));
    win->treeUtil->FillTree();
    WaitForTree();
    win->templateTree->setCurrentItem(nullptr);
    win->changePictureButton->click();
    ASSERT_TRUE(win->HasPicture());
    ClickNode(win->templateTree, node(4));
    EXPECT_TRUE(win->HasPicture());
    EXPECT_TRUE(win->HasUnsavedTemplate());
    ui.BoxTexts.clear();
    win->saveButton->click();
    EXPECT_EQ(ui.BoxTexts, QStringList{QStringLiteral("保存模板成功")});
    EXPECT_EQ(Db().LoadTemplate(4)->Picture.value_or(QByteArray()), scan);
}

// Fields placed in the template window and not saved: another courier
// clicked asks first, as an editor does.
TEST_F(ClerkWalk, SwitchingCourierWithUnsavedPlacementsAsks)
{
    MakeDatabase([](TAppDatabase &db) {
        db.InsertNode(TTreeTable(), 1, 0, QStringLiteral("顺丰"));
        db.InsertNode(TTreeTable(), 2, 0, QStringLiteral("圆通"));
        db.SaveTemplate(1, SampleTemplate());
        db.SaveTemplate(2, SampleTemplate());
    });
    StartAndLogin();
    TTemplateWindow *win = AppForms().templateWindow;
    win->show();
    WaitForTree();
    TFakeUi ui;
    auto node = [win](int id) { return TTreeUtils::FindTreeNode(win->templateTree, id); };
    auto storedLeft1 = [this](int id) { return Db().LoadTemplate(id)->Fields[1].Left; };

    // Nothing changed: no question.
    ClickNode(win->templateTree, node(1));
    ClickNode(win->templateTree, node(2));
    ClickNode(win->templateTree, node(1));
    EXPECT_TRUE(ui.BoxTexts.isEmpty()) << ui.BoxTexts.join(QLatin1Char('|')).toStdString();
    ASSERT_EQ(win->FieldEdit(1)->x(), 30);

    const struct
    {
        const char *name;
        TModalResult answer;
        int selectedAfter;
        int storedLeftOf1; // left of field 1 in node 1's row afterwards
    } cases[] = {
        {"cancel stays", mrCancel, 1, 30},
        {"no drops the placement", mrNo, 2, 30},
        {"yes saves it to the courier left", mrYes, 2, 55},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        if (win->templateTree->currentItem() != node(1))
            ClickNode(win->templateTree, node(1));
        ui.BoxTexts.clear();
        Drag(win->FieldEdit(1), 25, 0);
        ASSERT_EQ(win->FieldEdit(1)->x(), 55);
        ui.BoxAnswer = c.answer;
        ClickNode(win->templateTree, node(2));
        ASSERT_EQ(ui.BoxTexts.size(), 1);
        EXPECT_TRUE(ui.BoxTexts[0].contains(QStringLiteral("“顺丰”的快递单模板已修改"))) << ui.BoxTexts[0].toStdString();
        EXPECT_EQ(win->templateTree->currentItem(), node(c.selectedAfter));
        EXPECT_EQ(win->FieldEdit(1)->x(), c.selectedAfter == 1 ? 55 : 30);
        EXPECT_EQ(storedLeft1(1), c.storedLeftOf1);
        EXPECT_EQ(storedLeft1(2), 30);
        if (c.answer == mrCancel) {
            // Cancelled: the placement is still unsaved and asked about.
            ui.BoxAnswer = mrNo;
            ClickNode(win->templateTree, node(2));
            EXPECT_EQ(win->templateTree->currentItem(), node(2));
        }
    }

    // Closing the window with placements not saved asks too.
    ClickNode(win->templateTree, node(1));
    Drag(win->FieldEdit(1), 5, 0);
    ui.BoxTexts.clear();
    ui.BoxAnswer = mrCancel;
    win->close();
    EXPECT_TRUE(win->isVisible());
    ASSERT_EQ(ui.BoxTexts.size(), 1);
    ui.BoxAnswer = mrYes;
    win->close();
    EXPECT_FALSE(win->isVisible());
    EXPECT_EQ(storedLeft1(1), 60);
}

// The print window opens with its title bar and left edge on the screen,
// also when it is larger than the screen and grows with its first waybill.
TEST_F(ClerkWalk, ThePrintWindowOpensWithItsTitleBarOnTheScreen)
{
    MakeDatabase([](TAppDatabase &db) {
        db.InsertNode(TTreeTable(), 1, 0, QStringLiteral("宽单"));
        db.SaveTemplate(1, SampleTemplate(300, 200));
    });
    StartAndLogin();
    QApplication::processEvents();
    const QRect area = FMain->screen()->availableGeometry();
    auto onScreen = [&] {
        const QRect at = FMain->frameGeometry();
        EXPECT_GE(at.top(), area.top()) << at.top();
        EXPECT_GE(at.left(), area.left()) << at.left();
    };
    onScreen();
    ClickNode(FMain->templateTree, PrintNode(1));
    QApplication::processEvents();
    onScreen();
    // A window manager that puts the frame above the screen (placing the
    // client area where the frame was asked for): the title bar comes back.
    FMain->move(FMain->x(), area.top() - 30);
    // The move reaches the window, which then puts itself right.
    QApplication::processEvents();
    QApplication::processEvents();
    onScreen();
}

// A second program started on the same working folder is told which folder
// is in use and ends without touching it.
TEST_F(ClerkWalk, ASecondProgramOnTheSameFolderIsToldAndEnds)
{
    MakeDatabase();
    StartAndLogin();
    const QByteArray before = DQReadFile(Path(QStringLiteral("Tavrix.db")));
    {
        TLoginWindow second(FDir.path());
        second.show();
        second.TellPending();
        ASSERT_EQ(FBoxes.Texts.size(), 1);
        EXPECT_TRUE(FBoxes.Texts[0].contains(QStringLiteral("正由另一个溪栎快递单打印程序使用"))) << FBoxes.Texts[0].toStdString();
        EXPECT_TRUE(FBoxes.Texts[0].contains(QDir::toNativeSeparators(QDir(FDir.path()).absolutePath())));
        EXPECT_EQ(FQuits, 1);
        EXPECT_TRUE(second.FolderInUse());
        EXPECT_FALSE(second.loginButton->isEnabled());
        second.passwordEdit->setText(QString::fromLatin1(AppInitialPassword));
        second.Login();
        EXPECT_FALSE(second.connection.Connected());
    }
    EXPECT_TRUE(FLogin->connection.Connected());
    EXPECT_FALSE(FLogin->FolderInUse());
    // Once the first program ends, the folder is free for the next.
    DQFreeAppForms();
    EXPECT_EQ(DQReadFile(Path(QStringLiteral("Tavrix.db"))), before);
    FBoxes.Texts.clear();
    StartAndLogin();
    EXPECT_TRUE(FBoxes.Texts.isEmpty()) << FBoxes.Texts.join(QLatin1Char('|')).toStdString();
    EXPECT_TRUE(FMain->isVisible());
}

// The printer list shows the machine's printers as they are when it opens.
TEST_F(ClerkWalk, ThePrinterListFollowsTheMachine)
{
    MakeDatabase();
    StartAndLogin();
    auto items = [](QComboBox *box) {
        QStringList names;
        for (int i = 0; i < box->count(); ++i)
            names << box->itemText(i);
        return names;
    };
    ASSERT_TRUE(items(FMain->printerBox).contains(QString::fromUtf8(TFakePrinterSystem::DotMatrix)));
    FPrinters.Backend->RemovePrinter(QString::fromUtf8(TFakePrinterSystem::DotMatrix));
    FPrinters.Backend->AddPrinter(QStringLiteral("新针打"), fakeprinters::Laser());
    FMain->printerBox->showPopup();
    FMain->printerBox->hidePopup();
    EXPECT_EQ(items(FMain->printerBox), QStringList({QStringLiteral("Laser"), QStringLiteral("新针打")}));
    TTemplateWindow *design = AppForms().templateWindow;
    design->show();
    WaitForTree();
    EXPECT_EQ(items(design->printerBox), QStringList({QStringLiteral("Laser"), QStringLiteral("新针打")}));
}

// A scan cut short still decodes, its missing part grey: the template
// window refuses it with the reason, and a stored one is said when shown.
TEST_F(ClerkWalk, ATruncatedScanIsSaidSo)
{
    const QByteArray whole = SampleJpeg(600, 300);
    const QByteArray cut = whole.left(whole.size() * 2 / 3);
    QImage decoded;
    QString why;
    ASSERT_TRUE(DecodeWaybillJpeg(cut, decoded, why)) << "the decoder no longer takes a cut file";
    EXPECT_TRUE(WaybillJpegComplete(whole));
    EXPECT_FALSE(WaybillJpegComplete(cut));

    MakeDatabase([&cut](TAppDatabase &db) {
        db.InsertNode(TTreeTable(), 1, 0, QStringLiteral("顺丰"));
        db.InsertNode(TTreeTable(), 2, 0, QStringLiteral("圆通"));
        TTemplateRow row = SampleTemplate();
        row.Picture = cut;
        db.SaveTemplate(2, row);
    });
    StartAndLogin();
    ClickNode(FMain->templateTree, PrintNode(2));
    ASSERT_EQ(FBoxes.Texts.size(), 1);
    EXPECT_TRUE(FBoxes.Texts[0].contains(QStringLiteral("图片不完整"))) << FBoxes.Texts[0].toStdString();

    TTemplateWindow *design = AppForms().templateWindow;
    design->show();
    WaitForTree();
    TFakeUi ui;
    ui.FileAnswer = true;
    ui.FileName = Path(QStringLiteral("cut.jpg"));
    DQWriteFile(ui.FileName, cut);
    design->templateTree->setCurrentItem(TTreeUtils::FindTreeNode(design->templateTree, 1));
    design->changePictureButton->click();
    ASSERT_EQ(ui.BoxTexts.size(), 1);
    EXPECT_TRUE(ui.BoxTexts[0].contains(QStringLiteral("不完整"))) << ui.BoxTexts[0].toStdString();
    // Refused, so nothing of it shows: no word of a grey part.
    EXPECT_TRUE(ui.BoxTexts[0].contains(QStringLiteral("不能用作快递单的底图"))) << ui.BoxTexts[0].toStdString();
    EXPECT_FALSE(ui.BoxTexts[0].contains(QStringLiteral("灰色"))) << ui.BoxTexts[0].toStdString();
    EXPECT_FALSE(design->HasPicture());
    EXPECT_FALSE(design->HasUnsavedTemplate());
}

// Printed with its background, the scan goes to the PDF the print job
// writes as the JPEG it is, not decoded and packed again.
TEST_F(ClerkWalk, TheScanPrintsAsItsOwnJpegBytes)
{
    const QByteArray scan = SampleJpeg(900, 450);
    MakeDatabase([&scan](TAppDatabase &db) {
        db.InsertNode(TTreeTable(), 1, 0, QStringLiteral("顺丰"));
        TTemplateRow row = SampleTemplate();
        row.Picture = scan;
        db.SaveTemplate(1, row);
    });
    ASSERT_TRUE(InstallWaybillTemplate(FDir.path()));
    StartAndLogin();
    struct TPdfPreview : IWaybillPreview
    {
        void ShowWaybill(TDQReport &report) override
        {
            // "不打印背景图" unticked: the scan prints.
            report.FPrintbackgroundPicture = false;
            BuildWaybillPreparedPage(report);
            report.GetPrinter()->SetFileName(File);
            Printed = report.PrintPreparedReport(QString(), 1, dqppAll, false);
            report.GetPrinter()->SetFileName(QString());
        }
        void Notice(const QString &) override {}
        QString File;
        bool Printed = false;
    } preview;
    preview.File = Path(QStringLiteral("waybill.pdf"));
    FMain->SetPreview(&preview);
    ClickNode(FMain->templateTree, PrintNode(1));
    FMain->FieldEdit(1)->setText(QStringLiteral("南京路1号"));
    FMain->FieldEdit(4)->setText(QStringLiteral("西湖路2号"));
    FMain->printButton->click();
    ASSERT_TRUE(preview.Printed) << FBoxes.Texts.join(QLatin1Char('|')).toStdString();
    const QByteArray pdf = DQReadFile(preview.File);
    ASSERT_TRUE(pdf.startsWith("%PDF"));
    EXPECT_TRUE(pdf.contains(scan)) << "the scan's bytes are not in the PDF";
    EXPECT_TRUE(pdf.contains("/DCTDecode"));
    // Not much more than the scan and the texts.
    EXPECT_LT(pdf.size(), scan.size() + 60000) << pdf.size() << " bytes for a scan of " << scan.size();
}

// The preview window is made once: the next waybill shows in the same
// window, with its own page.
TEST_F(ClerkWalk, ThePreviewWindowIsKeptForTheNextWaybill)
{
    MakeDatabase([](TAppDatabase &db) {
        db.InsertNode(TTreeTable(), 1, 0, QStringLiteral("顺丰"));
        db.SaveTemplate(1, SampleTemplate(150, 100));
    });
    ASSERT_TRUE(InstallWaybillTemplate(FDir.path()));
    StartAndLogin();
    TDQReport *report = AppForms().dataModule->report.get();
    ASSERT_TRUE(report->FModalPreview);
    ClickNode(FMain->templateTree, PrintNode(1));
    FMain->FieldEdit(1)->setText(QStringLiteral("南京路1号"));

    // Closes the modal preview once its page is built, noting the window
    // and the recipient address it shows.
    QList<QPointer<QWidget>> windows;
    QStringList shown;
    QTimer closer;
    closer.setInterval(0);
    QObject::connect(&closer, &QTimer::timeout, [&] {
        auto *form = dynamic_cast<TDQPreviewForm *>(QApplication::activeModalWidget());
        if (!form || report->TimerPending() || form->Viewer()->PrepareReportFlag() || form->Viewer()->TotalPages() < 1)
            return;
        windows << form;
        const QStringList dump = DQDumpEndPages(report);
        shown << (dump.size() > 5 ? dump[5].section(QStringLiteral(" Text="), 1) : QString());
        form->close();
    });
    closer.start();
    for (const QString &address : {QStringLiteral("西湖路1号"), QStringLiteral("西湖路2号")}) {
        FMain->FieldEdit(4)->setText(address);
        FMain->printButton->click();
    }
    closer.stop();
    EXPECT_TRUE(FBoxes.Texts.isEmpty()) << FBoxes.Texts.join(QLatin1Char('|')).toStdString();
    ASSERT_EQ(windows.size(), 2);
    // The first window is still there (a window freed on close would be
    // gone) and is the second.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ASSERT_FALSE(windows[0].isNull());
    EXPECT_EQ(windows[0].data(), windows[1].data());
    EXPECT_EQ(shown, QStringList({QStringLiteral("西湖路1号"), QStringLiteral("西湖路2号")}));
    EXPECT_FALSE(windows[1]->isVisible());
}

} // namespace

// Closing the program while the template window holds placements not yet
// saved, in the program's own loop: 取消 closes nothing and the program goes
// on; 否 ends it and frees the working folder. Closing the print window only
// hides it, and the next login shows it again.
TEST_F(ClerkWalk, CancelWhileClosingKeepsEveryWindowAndNoEndsTheProgram)
{
    MakeDatabase([](TAppDatabase &db) {
        db.InsertNode(TTreeTable(), 1, 0, QStringLiteral("顺丰"));
        db.SaveTemplate(1, SampleTemplate());
    });
    StartAndLogin();
    TTemplateWindow *win = AppForms().templateWindow;
    win->show();
    WaitForTree();
    ClickNode(win->templateTree, TTreeUtils::FindTreeNode(win->templateTree, 1));
    const int storedLeft = Db().LoadTemplate(1)->Fields[1].Left;
    Drag(win->FieldEdit(1), 25, 0);
    ASSERT_TRUE(win->HasUnsavedTemplate());
    TFakeUi ui;
    QLockFile probe(Path(QStringLiteral("Tavrix.lock")));
    ASSERT_FALSE(probe.tryLock(0)); // this program holds the folder

    // The print window hides and asks nothing; logging in shows it again.
    ASSERT_TRUE(FMain->isVisible());
    EXPECT_TRUE(FMain->close());
    EXPECT_FALSE(FMain->isVisible());
    EXPECT_EQ(FQuits, 0);
    EXPECT_TRUE(ui.BoxTexts.isEmpty()) << ui.BoxTexts.join(QLatin1Char('|')).toStdString();
    EXPECT_TRUE(FLogin->isVisible());
    EXPECT_TRUE(win->isVisible());
    FLogin->passwordEdit->setText(QString::fromLatin1(AppInitialPassword));
    FLogin->Login();
    WaitForTree();
    EXPECT_TRUE(FMain->isVisible());

    // From here the program ends as it does outside the tests.
    AppDesktop().Quit = FOldQuit;
    const QList<QWidget *> windows = {FLogin, FMain, win, AppForms().addressBook, AppForms().passwordDialog};
    auto visibility = [&windows] {
        QList<bool> shown;
        for (const QWidget *w : windows)
            shown << w->isVisible();
        return shown;
    };
    // Closes the login window inside the program's loop; true when the loop
    // still ran two passes later (the program did not end).
    auto closeInTheLoop = [this] {
        bool ranOn = false;
        QObject context;
        QTimer::singleShot(0, &context, [this] { FLogin->close(); });
        QTimer::singleShot(0, &context, [&context, &ranOn] {
            QTimer::singleShot(0, &context, [&ranOn] {
                ranOn = true;
                QCoreApplication::exit(0);
            });
        });
        EXPECT_EQ(QApplication::exec(), 0);
        return ranOn;
    };

    const QList<bool> before = visibility();
    ui.BoxAnswer = mrCancel;
    EXPECT_TRUE(closeInTheLoop());
    ASSERT_EQ(ui.BoxTexts.size(), 1);
    EXPECT_TRUE(ui.BoxTexts[0].contains(QStringLiteral("“顺丰”的快递单模板已修改"))) << ui.BoxTexts[0].toStdString();
    EXPECT_EQ(visibility(), before);
    EXPECT_TRUE(win->HasUnsavedTemplate());
    EXPECT_FALSE(probe.tryLock(0));

    ui.BoxTexts.clear();
    ui.BoxAnswer = mrNo;
    EXPECT_FALSE(closeInTheLoop());
    EXPECT_EQ(ui.BoxTexts.size(), 1);
    EXPECT_EQ(Db().LoadTemplate(1)->Fields[1].Left, storedLeft);
    // The program's end frees its forms: the folder is free for the next.
    DQFreeAppForms();
    EXPECT_TRUE(probe.tryLock(0));
}

// A courier's template saved in the template window while the print window
// shows it: the next waybill prints as saved, without choosing the courier
// again.
TEST_F(ClerkWalk, ASavedTemplatePrintsAtOnceAsSaved)
{
    MakeDatabase([](TAppDatabase &db) {
        db.InsertNode(TTreeTable(), 1, 0, QStringLiteral("顺丰"));
        db.InsertNode(TTreeTable(), 2, 0, QStringLiteral("圆通"));
        db.SaveTemplate(1, SampleTemplate());
        db.SaveTemplate(2, SampleTemplate());
    });
    ASSERT_TRUE(InstallWaybillTemplate(FDir.path()));
    StartAndLogin();
    TFieldsPreview preview;
    FMain->SetPreview(&preview);
    ClickNode(FMain->templateTree, PrintNode(1));
    FMain->FieldEdit(1)->setText(QStringLiteral("南京路1号"));
    FMain->FieldEdit(4)->setText(QStringLiteral("西湖路2号"));
    FMain->printButton->click();
    ASSERT_EQ(preview.Shows, 1) << FBoxes.Texts.join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(preview.PaperWidth, 2100);
    const int left1 = preview.Lefts[1];

    TTemplateWindow *win = AppForms().templateWindow;
    win->show();
    WaitForTree();
    auto node = [win](int id) { return TTreeUtils::FindTreeNode(win->templateTree, id); };
    const struct
    {
        const char *name;
        int savedNode;
        int widthAfter; // of the next waybill
    } cases[] = {
        // Another courier saved: the shown one prints as before.
        {"another courier", 2, 2100},
        {"the shown courier", 1, 2300},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        ClickNode(win->templateTree, node(c.savedNode));
        win->paperWidthEdit->setText(QStringLiteral("230"));
        Drag(win->FieldEdit(1), 20, 0);
        FBoxes.Texts.clear();
        win->saveButton->click();
        ASSERT_EQ(FBoxes.Texts, QStringList(QStringLiteral("保存模板成功")));
        FMain->printButton->click();
        EXPECT_EQ(preview.PaperWidth, c.widthAfter);
        EXPECT_EQ(FMain->paperWidthEdit->text(), QString::number(c.widthAfter / 10));
        if (c.savedNode == 1) {
            EXPECT_EQ(preview.Lefts[1], Db().LoadTemplate(1)->Fields[1].Left);
        } else {
            EXPECT_EQ(preview.Lefts[1], left1);
        }
        // The clerk's texts stay.
        EXPECT_EQ(preview.Texts[4], QStringLiteral("西湖路2号"));
    }
    EXPECT_NE(preview.Lefts[1], left1);
    FMain->SetPreview(nullptr);
}

// The first page damaged past its header: the file refuses the right
// password as it would a wrong one. A copy beside it that opens with the
// password tells the two apart.
TEST_F(ClerkWalk, ADamagedFirstPageWithAGoodCopyGivesTheAdviceNotWrongPassword)
{
    MakeDatabase([](TAppDatabase &db) { db.SaveCustomer(std::nullopt, QStringLiteral("老客户"), false); });
    // A working day leaves the start-up copy.
    StartAndLogin();
    DQFreeAppForms();
    QByteArray bytes = DQReadFile(Path(QStringLiteral("Tavrix.db")));
    ASSERT_GT(bytes.size(), 4096);
    bytes.replace(100, 200, QByteArray(200, '\x5a'));
    DQWriteFile(Path(QStringLiteral("Tavrix.db")), bytes);
    const QByteArray copy = DQReadFile(Path(QStringLiteral("Tavrix.tmp")));

    const struct
    {
        const char *name;
        const char *password;
        const char *copy; // the copy beside the database, if any
        const char *advice; // what the advice names; none: "密码错误"
    } cases[] = {
        {"right password, start-up copy", "580217", "Tavrix.tmp", "把“Tavrix.tmp”复制一份并改名为“Tavrix.db”"},
        {"right password, backup", "580217", "Tavrix.bak", "最新的数据在备份文件"},
        {"wrong password", "111111", "Tavrix.tmp", nullptr},
        {"right password, no copy to tell", "580217", "", nullptr},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        QFile::remove(Path(QStringLiteral("Tavrix.tmp")));
        QFile::remove(Path(QStringLiteral("Tavrix.bak")));
        const QString copyFile = QString::fromUtf8(c.copy);
        if (!copyFile.isEmpty())
            DQWriteFile(Path(copyFile), copy);
        FBoxes.Texts.clear();
        StartAndLogin(QString::fromLatin1(c.password));
        ASSERT_EQ(FBoxes.Texts.size(), 1) << FBoxes.Texts.join(QLatin1Char('|')).toStdString();
        const QString said = FBoxes.Texts[0];
        if (c.advice) {
            EXPECT_TRUE(said.contains(QStringLiteral("已损坏"))) << said.toStdString();
            EXPECT_TRUE(said.contains(QString::fromUtf8(c.advice))) << said.toStdString();
        } else {
            EXPECT_EQ(said, QStringLiteral("密码错误"));
        }
        EXPECT_FALSE(FMain->isVisible());
        // The copy is only read.
        if (!copyFile.isEmpty()) {
            EXPECT_EQ(DQReadFile(Path(copyFile)), copy);
        }
        EXPECT_FALSE(QFileInfo::exists(Path(QStringLiteral("Tavrix.chk"))));
        DQFreeAppForms();
    }
}

// A courier without a template says so on the panel where no field edit
// covers the words; the root, which is no courier, says what it is.
TEST_F(ClerkWalk, TheNoTemplateHintShowsClearOfTheFieldsAndNotOnTheRoot)
{
    MakeDatabase([](TAppDatabase &db) {
        db.InsertNode(TTreeTable(), 1, 0, QStringLiteral("顺丰"));
        db.InsertNode(TTreeTable(), 3, 0, QStringLiteral("同城件"));
        TTemplateRow row = SampleTemplate();
        // The fields over the middle of the panel; the top band is free.
        for (const int n : AppFieldNumbers)
            row.Fields[size_t(n)].Top = n <= 6 ? 150 + 25 * (n - 1) : 330 + 12 * (n - 9);
        db.SaveTemplate(1, row);
    });
    StartAndLogin();
    TTemplateWindow *win = AppForms().templateWindow;
    win->show();
    WaitForTree();
    TFakeUi ui;
    // Where the note's words are drawn on the panel, and whether ink is there.
    auto noteRect = [](QLabel *label) {
        const QRect inside = label->contentsRect();
        const QRect text = label->fontMetrics().boundingRect(inside, int(label->alignment()) | Qt::TextWordWrap,
                                                             label->text());
        return text.translated(label->pos());
    };
    const struct
    {
        const char *name;
        QMainWindow *window;
        QTreeWidget *tree;
        QLabel *label;
        int node; // 0: the root
        QString says;
        QString never;
    } cases[] = {
        {"template window, courier", win, win->templateTree, win->pictureLabel, 3,
         QStringLiteral("“同城件”还没有快递单模板"), QString()},
        {"template window, root", win, win->templateTree, win->pictureLabel, 0, QStringLiteral("总分类"),
         QStringLiteral("还没有快递单模板")},
        {"print window, courier", FMain, FMain->templateTree, FMain->pictureLabel, 3,
         QStringLiteral("“同城件”没有快递单模板"), QString()},
        {"print window, root", FMain, FMain->templateTree, FMain->pictureLabel, 0,
         QStringLiteral("请在“快递”下面选择一个快递"), QStringLiteral("没有快递单模板")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        ClickNode(c.tree, TTreeUtils::FindTreeNode(c.tree, 1));
        ClickNode(c.tree, c.node ? TTreeUtils::FindTreeNode(c.tree, c.node) : c.tree->topLevelItem(0));
        const QString text = c.label->text();
        EXPECT_TRUE(text.contains(c.says)) << text.toStdString();
        if (!c.never.isEmpty()) {
            EXPECT_FALSE(text.contains(c.never)) << text.toStdString();
        }
        const QRect words = noteRect(c.label);
        QWidget *panel = c.label->parentWidget();
        for (const int n : AppFieldNumbers) {
            QLineEdit *edit = c.window == FMain ? FMain->FieldEdit(n) : win->FieldEdit(n);
            EXPECT_FALSE(edit->geometry().intersects(words)) << n << " " << edit->y() << " " << words.top();
        }
        // The words show: ink in their place on the painted panel.
        const QImage painted = panel->grab().toImage();
        int ink = 0;
        for (int y = words.top(); y <= words.bottom(); ++y)
            for (int x = words.left(); x <= words.right(); ++x)
                ink += qGray(painted.pixel(x, y)) < 128;
        EXPECT_GT(ink, 50);
    }
}
