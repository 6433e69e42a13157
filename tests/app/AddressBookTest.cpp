// The address book window over a real encrypted database in a temporary
// working folder; the fake UI answers its questions.
#include <QApplication>
#include <functional>
#include <gtest/gtest.h>

#include "app/AppForms.h"
#include "app/Formshezhi.h"
#include "app/formkehusr.h"
#include "app/formshuju.h"
#include "tests/app/AppFixture.h"
#include "tests/widgets/FakeUi.h"

namespace {

class AddressBookTest : public AppFormsFixture
{
protected:
    void SetUp() override
    {
        MakeDatabase();
        StartAndLogin();
        FBook = AppForms().kehuweihu;
        ASSERT_NE(FBook, nullptr);
    }

    void Open(bool senders)
    {
        FBook->checkbox1->setChecked(senders);
        FBook->show();
        QCoreApplication::processEvents();
    }

    int64_t Count(const QString &sql)
    {
        TDBQuery q(&FLogin->FDConnection1);
        q.SetSQL(sql);
        q.Open();
        return q.Fields(0).AsInteger();
    }

    // Row of a grid whose column holds the text; -1 when none does.
    static int FindRow(const QTableWidget *grid, int column, const QString &text)
    {
        for (int row = 0; row < grid->rowCount(); ++row)
            if (grid->item(row, column) && grid->item(row, column)->text() == text)
                return row;
        return -1;
    }

    void ChooseCustomer(const QString &name)
    {
        const int row = FindRow(FBook->DBGrid1, 3, name);
        ASSERT_GE(row, 0) << name.toStdString();
        FBook->DBGrid1->setCurrentCell(row, 3);
        FBook->DBGrid1CellClick();
    }

    void Type(const QString &name, const QString &person, const QString &postCode = QString(),
              const QString &phone = QString())
    {
        FBook->Edit8->setText(name);
        FBook->Edit1->setText(person);
        FBook->Edit13->setText(postCode);
        FBook->Edit14->setText(phone);
    }

    QStringList AddressColumn(int column) const
    {
        QStringList values;
        for (int row = 0; row < FBook->DBGrid2->rowCount(); ++row)
            values << FBook->DBGrid2->item(row, column)->text();
        return values;
    }

    TFakeUi FUi;
    Tkehuweihu *FBook = nullptr;
};

TEST_F(AddressBookTest, SavingANewSenderAppendsAndALoadedAddressIsUpdated)
{
    Open(true);
    EXPECT_EQ(FBook->windowTitle(), QStringLiteral("发件人地址维护"));
    EXPECT_EQ(FBook->Label8->text(), QStringLiteral("发件人"));
    EXPECT_EQ(FBook->DBGrid1->rowCount(), 0); // the seed customer is a recipient

    Type(QStringLiteral("溪'栎 商贸"), QStringLiteral("张三"), QStringLiteral("010010"), QStringLiteral("0138"));
    FBook->Button2Click();
    EXPECT_EQ(FUi.BoxTexts.value(0), QStringLiteral("保存地址成功"));
    EXPECT_EQ(Count(QStringLiteral("select count(*) from kehu where ty = 1 and name = '溪''栎 商贸'")), 1);
    ASSERT_EQ(FBook->DBGrid1->rowCount(), 1);
    // The saved customer's addresses are shown, leading zeros kept.
    EXPECT_EQ(AddressColumn(5), QStringList(QStringLiteral("010010")));
    EXPECT_EQ(AddressColumn(6), QStringList(QStringLiteral("0138")));

    // Nothing loaded: a second save appends a second address.
    FBook->Edit1->setText(QStringLiteral("李四"));
    FBook->Button2Click();
    EXPECT_EQ(AddressColumn(2), QStringList({QStringLiteral("张三"), QStringLiteral("李四")}));

    // A loaded address is the one that changes.
    FBook->DBGrid2->setCurrentCell(1, 2);
    FBook->DBGrid2DblClick();
    EXPECT_TRUE(FBook->xiugaiadd());
    EXPECT_EQ(FBook->Edit8->text(), QStringLiteral("溪'栎 商贸"));
    EXPECT_EQ(FBook->Edit1->text(), QStringLiteral("李四"));
    FBook->Edit15->setText(QStringLiteral("北京路 1 号"));
    FBook->Button2Click();
    EXPECT_EQ(AddressColumn(2), QStringList({QStringLiteral("张三"), QStringLiteral("李四")}));
    EXPECT_EQ(AddressColumn(8), QStringList({QString(), QStringLiteral("北京路 1 号")}));
    EXPECT_FALSE(FBook->xiugaiadd()); // a refresh forgets what was loaded

    // Loading the customer loads its first address; saving changes that one.
    ChooseCustomer(QStringLiteral("溪'栎 商贸"));
    FBook->xiulianxExecute();
    EXPECT_TRUE(FBook->xiugaikehu());
    EXPECT_EQ(FBook->Edit1->text(), QStringLiteral("张三"));
    FBook->Edit8->setText(QStringLiteral("溪栎"));
    FBook->Edit2->setText(QStringLiteral("改名"));
    FBook->Button2Click();
    EXPECT_EQ(Count(QStringLiteral("select count(*) from kehu where name = '溪栎' and ty = 1")), 1);
    EXPECT_EQ(Count(QStringLiteral("select count(*) from kehu where name like '溪''%'")), 0);
    EXPECT_EQ(AddressColumn(9), QStringList({QStringLiteral("改名"), QString()}));

    // "新增地址" adds one to the chosen customer and keeps the others.
    FBook->Edit1->setText(QStringLiteral("王五"));
    FBook->xinzdizExecute();
    EXPECT_EQ(AddressColumn(2), QStringList({QStringLiteral("张三"), QStringLiteral("李四"), QStringLiteral("王五")}));
    FBook->DBGrid2->setCurrentCell(0, 2);
    FBook->Edit1->setText(QStringLiteral("赵六"));
    FBook->N5Click();
    EXPECT_EQ(AddressColumn(2).size(), 4);
    EXPECT_EQ(FUi.BoxTexts.last(), QStringLiteral("新地址保存成功"));

    // The print window lists the sender at its next showing.
    FMain->hide();
    FMain->show();
    EXPECT_GE(FMain->ComboBox2->findText(QStringLiteral("溪栎")), 0);
}

TEST_F(AddressBookTest, SwitchingModeAsksFirst)
{
    Open(true);
    Type(QStringLiteral("客户甲"), QStringLiteral("张三"));
    FBook->Button2Click();
    Open(false);
    EXPECT_EQ(FBook->windowTitle(), QStringLiteral("收件人地址维护"));
    EXPECT_EQ(FBook->Label8->text(), QStringLiteral("收件人"));
    FUi.BoxTexts.clear();

    // Declined: nothing changes.
    FUi.BoxAnswer = mrNo;
    Type(QStringLiteral("客户甲"), QStringLiteral("李四"));
    FBook->Button2Click();
    ASSERT_EQ(FUi.BoxTexts.size(), 1);
    EXPECT_EQ(FUi.BoxTexts[0], QStringLiteral("“客户甲”现在是发件人，要改为收件人吗？"));
    EXPECT_EQ(Count(QStringLiteral("select ty from kehu where name = '客户甲'")), 1);
    EXPECT_EQ(Count(QStringLiteral("select count(*) from kehuaddress")), 1);

    // Accepted: the customer becomes a recipient and gets the address.
    FUi.BoxAnswer = mrYes;
    FBook->Button2Click();
    EXPECT_EQ(Count(QStringLiteral("select ty from kehu where name = '客户甲'")), 0);
    EXPECT_EQ(Count(QStringLiteral("select count(*) from kehu where name = '客户甲'")), 1);
    EXPECT_EQ(Count(QStringLiteral("select count(*) from kehuaddress")), 2);
    EXPECT_GE(FindRow(FBook->DBGrid1, 3, QStringLiteral("客户甲")), 0);

    // Same mode: no question.
    FUi.BoxTexts.clear();
    FBook->Button2Click();
    EXPECT_EQ(FUi.BoxTexts, QStringList(QStringLiteral("保存地址成功")));
}

TEST_F(AddressBookTest, DeletesAreConfirmedAndTakeTheAddressesAlong)
{
    Open(false);
    Type(QStringLiteral("收件公司"), QStringLiteral("甲"));
    FBook->Button2Click();
    FBook->Edit1->setText(QStringLiteral("乙"));
    FBook->Button2Click();
    ASSERT_EQ(Count(QStringLiteral("select count(*) from kehuaddress")), 2);

    FUi.BoxAnswer = mrNo;
    FBook->DBGrid2->setCurrentCell(0, 2);
    FBook->shandizExecute();
    ChooseCustomer(QStringLiteral("收件公司"));
    FBook->shanlixiExecute();
    EXPECT_EQ(Count(QStringLiteral("select count(*) from kehuaddress")), 2);
    EXPECT_EQ(Count(QStringLiteral("select count(*) from kehu")), 2);

    FUi.BoxAnswer = mrYes;
    FUi.BoxTexts.clear();
    FBook->DBGrid2->setCurrentCell(0, 2);
    FBook->shandizExecute();
    EXPECT_EQ(FUi.BoxTexts, QStringList(QStringLiteral("删除这个地址吗？")));
    EXPECT_EQ(AddressColumn(2), QStringList(QStringLiteral("乙")));

    ChooseCustomer(QStringLiteral("收件公司"));
    FBook->shanlixiExecute();
    EXPECT_EQ(FUi.BoxTexts.last(), QStringLiteral("删除联系人“收件公司”和他的全部地址吗？"));
    EXPECT_EQ(Count(QStringLiteral("select count(*) from kehu where name = '收件公司'")), 0);
    EXPECT_EQ(Count(QStringLiteral("select count(*) from kehuaddress")), 0);
    EXPECT_EQ(FBook->DBGrid2->rowCount(), 0);
    // The seed recipient stays.
    EXPECT_EQ(FBook->DBGrid1->rowCount(), 1);
}

TEST_F(AddressBookTest, EmptyGridsAndAnEmptyNameChangeNothing)
{
    Open(true); // no senders: both grids empty
    ASSERT_EQ(FBook->DBGrid1->rowCount(), 0);
    FUi.BoxAnswer = mrYes;
    const struct
    {
        const char *name;
        std::function<void(Tkehuweihu &)> action;
        const char *says;
    } cases[] = {
        {"load customer", [](Tkehuweihu &b) { b.xiulianxExecute(); }, "请先选择联系人！"},
        {"delete customer", [](Tkehuweihu &b) { b.shanlixiExecute(); }, "请先选择联系人！"},
        {"add address to customer", [](Tkehuweihu &b) { b.xinzdizExecute(); }, "请先选择联系人！"},
        {"add address beside address", [](Tkehuweihu &b) { b.N5Click(); }, "请先选择地址！"},
        {"delete address", [](Tkehuweihu &b) { b.shandizExecute(); }, "请先选择地址！"},
        {"load address", [](Tkehuweihu &b) { b.DBGrid2DblClick(); }, ""},
        {"customer click", [](Tkehuweihu &b) { b.DBGrid1CellClick(); }, ""},
    };
    FBook->Edit1->setText(QStringLiteral("张三"));
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        FUi.BoxTexts.clear();
        c.action(*FBook);
        EXPECT_EQ(FUi.BoxTexts.join(QString()), QString::fromUtf8(c.says));
    }
    EXPECT_EQ(Count(QStringLiteral("select count(*) from kehuaddress")), 0);

    // A blank name only takes the focus.
    FBook->activateWindow();
    FBook->Edit8->setText(QStringLiteral("  "));
    FUi.BoxTexts.clear();
    FBook->Button2Click();
    EXPECT_TRUE(FUi.BoxTexts.isEmpty());
    EXPECT_EQ(Count(QStringLiteral("select count(*) from kehu")), 1);
}

TEST_F(AddressBookTest, CustomerWithoutAddressesLoadsWithEmptyAddressEdits)
{
    Open(false);
    ChooseCustomer(QStringLiteral("溪栎软件")); // the seed row, no address
    EXPECT_EQ(FBook->DBGrid2->rowCount(), 0);
    FBook->Edit1->setText(QStringLiteral("left over"));
    FBook->xiulianxExecute();
    EXPECT_EQ(FBook->Edit8->text(), QStringLiteral("溪栎软件"));
    EXPECT_TRUE(FBook->Edit1->text().isEmpty());
    EXPECT_FALSE(FBook->xiugaiadd());
    // Saved alone: no empty address appears.
    FBook->Button2Click();
    EXPECT_EQ(Count(QStringLiteral("select count(*) from kehuaddress")), 0);

    // "新增联系人" forgets the loaded customer: the next save adds one.
    FBook->xiulianxExecute();
    FBook->xzlianxExecute();
    EXPECT_EQ(FUi.BoxTexts.last(), QStringLiteral("请修改数据后按保存!"));
    EXPECT_FALSE(FBook->xiugaikehu());
    FBook->Edit8->setText(QStringLiteral("新客户"));
    FBook->Button2Click();
    EXPECT_EQ(Count(QStringLiteral("select count(*) from kehu")), 2);
    EXPECT_EQ(Count(QStringLiteral("select count(*) from kehu where name = '溪栎软件'")), 1);
}

TEST_F(AddressBookTest, TheSavedCustomerStaysCurrentForItsAddresses)
{
    Open(false);
    // The seed recipient sorts first; the new one is second.
    Type(QStringLiteral("杭州客户"), QStringLiteral("李四"));
    FBook->Button2Click();
    const int row = FindRow(FBook->DBGrid1, 3, QStringLiteral("杭州客户"));
    ASSERT_EQ(row, 1);
    EXPECT_EQ(FBook->DBGrid1->currentRow(), row);
    EXPECT_EQ(AddressColumn(2), QStringList(QStringLiteral("李四")));
    // "新增地址" of the customer grid adds to the customer whose addresses
    // are shown, not to the first row.
    FBook->Edit1->setText(QStringLiteral("王五"));
    FBook->xinzdizExecute();
    EXPECT_EQ(AddressColumn(2), QStringList({QStringLiteral("李四"), QStringLiteral("王五")}));
    EXPECT_EQ(Count(QStringLiteral("select count(*) from kehuaddress a, kehu b where a.kehuid = b.id and "
                                   "b.name = '杭州客户'")),
              2);
    EXPECT_EQ(Count(QStringLiteral("select count(*) from kehuaddress a, kehu b where a.kehuid = b.id and "
                                   "b.name = '溪栎软件'")),
              0);
}

TEST_F(AddressBookTest, ThePrintWindowsPickListsFollowTheAddressBook)
{
    ASSERT_TRUE(FMain->isVisible());
    Open(true);
    Type(QStringLiteral("溪栎商贸"), QStringLiteral("张三"));
    FBook->Button2Click();
    ASSERT_EQ(FMain->ComboBox2->count(), 1);
    EXPECT_EQ(FMain->ComboBox2->itemText(0), QStringLiteral("溪栎商贸"));
    // A chosen sender stays chosen while another one is added.
    FMain->ComboBox2->setCurrentIndex(0);
    FBook->xzlianxExecute();
    Type(QStringLiteral("第二商贸"), QStringLiteral("赵六"));
    FBook->Button2Click();
    EXPECT_EQ(FMain->ComboBox2->count(), 2);
    EXPECT_EQ(FMain->ComboBox2->currentText(), QStringLiteral("溪栎商贸"));

    Open(false);
    Type(QStringLiteral("杭州客户"), QStringLiteral("李四"));
    FBook->Button2Click();
    ASSERT_EQ(FMain->CheckListBox1->count(), 2);
    EXPECT_EQ(FMain->CheckListBox1->item(1)->text(), QStringLiteral("杭州客户"));

    // A deleted customer leaves the lists.
    FUi.BoxAnswer = mrYes;
    ChooseCustomer(QStringLiteral("杭州客户"));
    FBook->shanlixiExecute();
    EXPECT_EQ(FMain->CheckListBox1->count(), 1);

    // The template window's lists follow as well while it is shown.
    Tsheji *design = AppForms().sheji;
    design->show();
    WaitForTree();
    Open(true);
    FBook->xzlianxExecute();
    Type(QStringLiteral("第三商贸"), QStringLiteral("钱七"));
    FBook->Button2Click();
    EXPECT_EQ(design->ComboBox2->count(), 3);
    EXPECT_EQ(FMain->ComboBox2->count(), 3);
}

} // namespace
