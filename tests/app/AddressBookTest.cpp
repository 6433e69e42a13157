// The address book window over a real encrypted database in a temporary
// working folder; the fake UI answers its questions.
#include <QApplication>
#include <QMouseEvent>
#include <functional>
#include <gtest/gtest.h>

#include "app/AppForms.h"
#include "app/TemplateWindow.h"
#include "app/AddressBook.h"
#include "app/DataModule.h"
#include "tests/app/AppFixture.h"
#include "tests/support/FakeUi.h"

namespace {

// These tests drive the real address book window and then compare three views of the result: the
// rows in the database, the grids on screen and the message boxes recorded by the fake UI. A test
// picks the sender or recipient list with Open, fills the edits with Type and calls a window
// action. It then reads back through Count, AddressColumn or FindRow. The window remembers which
// customer or address was loaded for editing, and a save appends or updates according to that, so
// the order of load, edit and save matters. The database starts with one seed customer, a
// recipient without addresses, which explains the extra one in several counts.
class AddressBookTest : public AppFormsFixture
{
protected:
    // The database has to exist before the login that opens it, and the window is fetched only
    // after the login. A failed assertion here makes the test framework skip the test body, so no
    // test runs with a null FBook.
    void SetUp() override
    {
        MakeDatabase();
        StartAndLogin();
        FBook = AppForms().addressBook;
        ASSERT_NE(FBook, nullptr);
    }

    // The list is chosen before the window is shown, and pending events are then processed so that
    // tests see the settled window. On a window that is already visible show() changes nothing,
    // and the check box alone switches the list, as when a test calls Open(true) and later
    // Open(false).
    void Open(bool senders)
    {
        FBook->senderCheck->setChecked(senders);
        FBook->show();
        QCoreApplication::processEvents();
    }

    // Returns the first column of the first row as a number, so it also serves for queries that
    // are no count, such as reading ty of a single customer. The text is run as it stands: a quote
    // inside a name must be doubled by the caller.
    int64_t Count(const QString &sql)
    {
        TDBQuery q(&FLogin->connection);
        q.SetSQL(sql);
        q.Open();
        return q.Fields(0).AsInteger();
    }

    // Row of a grid whose column holds the text; -1 when none does.
    static int FindRow(const QTableWidget *grid, int column, const QString &text)
    {
        // A cell that was never filled has a null item, so the item is tested before its text is
        // read. With duplicate texts the topmost row wins.
        for (int row = 0; row < grid->rowCount(); ++row)
            if (grid->item(row, column) && grid->item(row, column)->text() == text)
                return row;
        return -1;
    }

    // Setting the current cell from code emits no click signal, so the click handler is called
    // directly to show the customer's addresses. A failed assertion leaves only this helper, not
    // the calling test, which then continues with the previous selection.
    void ChooseCustomer(const QString &name)
    {
        const int row = FindRow(FBook->customerGrid, 3, name);
        ASSERT_GE(row, 0) << name.toStdString();
        FBook->customerGrid->setCurrentCell(row, 3);
        FBook->ShowClickedCustomer();
    }

    // Post code and phone are overwritten even when omitted, which empties them. Company, region,
    // telephone, address and note are left alone, so text already in those edits goes into the
    // next save.
    void Type(const QString &name, const QString &person, const QString &postCode = QString(),
              const QString &phone = QString())
    {
        FBook->nameEdit->setText(name);
        FBook->personEdit->setText(person);
        FBook->postCodeEdit->setText(postCode);
        FBook->mobileEdit->setText(phone);
    }

    // Gives one column from top to bottom, so a comparison checks the number and order of the rows
    // as well as their text. Each cell in the column must have an item, because there is no null
    // test here.
    QStringList AddressColumn(int column) const
    {
        QStringList values;
        for (int row = 0; row < FBook->addressGrid->rowCount(); ++row)
            values << FBook->addressGrid->item(row, column)->text();
        return values;
    }

    // A double click as the window system delivers it.
    static void DoubleClick(QWidget *w, QPoint at)
    {
        // The second press comes before the double click event, and a single release ends the
        // sequence. The events are sent synchronously, so the handlers have finished when this
        // returns.
        for (const QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease, QEvent::MouseButtonPress,
                                        QEvent::MouseButtonDblClick, QEvent::MouseButtonRelease}) {
            // On a release the button is named as the cause but is no longer held, so the set of
            // pressed buttons is empty for that event.
            const bool down = type != QEvent::MouseButtonRelease;
            QMouseEvent e(type, QPointF(at), w->mapToGlobal(QPointF(at)), Qt::LeftButton,
                          down ? Qt::LeftButton : Qt::NoButton, Qt::NoModifier);
            QApplication::sendEvent(w, &e);
        }
    }

    // Collects the text of each box in BoxTexts and answers questions with BoxAnswer. The texts
    // pile up across actions, so a test clears them before it compares the whole list.
    TFakeUi FUi;
    // Borrowed from the application's forms and not deleted here; null until SetUp has run.
    TAddressBook *FBook = nullptr;
};

TEST_F(AddressBookTest, SavingANewSenderAppendsAndALoadedAddressIsUpdated)
{
    Open(true);
    EXPECT_EQ(FBook->windowTitle(), QStringLiteral("发件人地址维护"));
    EXPECT_EQ(FBook->personLabel->text(), QStringLiteral("发件人"));
    EXPECT_EQ(FBook->customerGrid->rowCount(), 0); // the seed customer is a recipient

    // The apostrophe would break a statement built by pasting the name in, and the leading zeros
    // would vanish if the post code or phone were stored as a number.
    Type(QStringLiteral("溪'栎 商贸"), QStringLiteral("张三"), QStringLiteral("010010"), QStringLiteral("0138"));
    FBook->Save();
    // value(0) gives an empty string when no box was shown, so a missing message fails the
    // comparison instead of reading past the end of the list.
    EXPECT_EQ(FUi.BoxTexts.value(0), QStringLiteral("保存地址成功"));
    EXPECT_EQ(Count(QStringLiteral("select count(*) from kehu where ty = 1 and name = '溪''栎 商贸'")), 1);
    ASSERT_EQ(FBook->customerGrid->rowCount(), 1);
    // The saved customer's addresses are shown, leading zeros kept.
    EXPECT_EQ(AddressColumn(5), QStringList(QStringLiteral("010010")));
    EXPECT_EQ(AddressColumn(6), QStringList(QStringLiteral("0138")));

    // Nothing loaded: a second save appends a second address.
    FBook->personEdit->setText(QStringLiteral("李四"));
    // The edits keep their text after a save, so the name still leads to the same customer and
    // only the person differs: one customer, now with two addresses.
    FBook->Save();
    EXPECT_EQ(AddressColumn(2), QStringList({QStringLiteral("张三"), QStringLiteral("李四")}));

    // A loaded address is the one that changes.
    FBook->addressGrid->setCurrentCell(1, 2);
    // The load takes the grid's current row, here row 1, which is 李四.
    FBook->EditAddress();
    EXPECT_TRUE(FBook->addressLoaded());
    EXPECT_EQ(FBook->nameEdit->text(), QStringLiteral("溪'栎 商贸"));
    EXPECT_EQ(FBook->personEdit->text(), QStringLiteral("李四"));
    FBook->addressEdit->setText(QStringLiteral("北京路 1 号"));
    FBook->Save();
    // Still two people, so the save updated a row and appended none. Column 8 then shows that only
    // the second row received the new street.
    EXPECT_EQ(AddressColumn(2), QStringList({QStringLiteral("张三"), QStringLiteral("李四")}));
    EXPECT_EQ(AddressColumn(8), QStringList({QString(), QStringLiteral("北京路 1 号")}));
    EXPECT_FALSE(FBook->addressLoaded()); // a refresh forgets what was loaded

    // Loading the customer loads its first address; saving changes that one.
    ChooseCustomer(QStringLiteral("溪'栎 商贸"));
    FBook->EditCustomer();
    EXPECT_TRUE(FBook->customerLoaded());
    EXPECT_EQ(FBook->personEdit->text(), QStringLiteral("张三"));
    FBook->nameEdit->setText(QStringLiteral("溪栎"));
    FBook->noteEdit->setText(QStringLiteral("改名"));
    FBook->Save();
    // The two counts belong together: the first finds the new name, the second proves that no
    // customer is left under the old one, as there would be if the rename had inserted a row.
    EXPECT_EQ(Count(QStringLiteral("select count(*) from kehu where name = '溪栎' and ty = 1")), 1);
    EXPECT_EQ(Count(QStringLiteral("select count(*) from kehu where name like '溪''%'")), 0);
    // The note lands in row 0 because loading the customer had loaded 张三, its first address.
    EXPECT_EQ(AddressColumn(9), QStringList({QStringLiteral("改名"), QString()}));

    // "新增地址" adds one to the chosen customer and keeps the others.
    FBook->personEdit->setText(QStringLiteral("王五"));
    FBook->AddAddressToCustomer();
    EXPECT_EQ(AddressColumn(2), QStringList({QStringLiteral("张三"), QStringLiteral("李四"), QStringLiteral("王五")}));
    FBook->addressGrid->setCurrentCell(0, 2);
    FBook->personEdit->setText(QStringLiteral("赵六"));
    // Here the customer comes from the selected address, not from the customer grid. The three
    // existing rows plus 赵六 make four.
    FBook->AddAddressFromGrid();
    EXPECT_EQ(AddressColumn(2).size(), 4);
    EXPECT_EQ(FUi.BoxTexts.last(), QStringLiteral("新地址保存成功"));

    // The print window lists the sender at its next showing.
    FMain->hide();
    FMain->show();
    EXPECT_GE(FMain->senderBox->findText(QStringLiteral("溪栎")), 0);
}

// An address loaded with a double click and saved: under its own
// customer's name it changes in place; under another name it becomes that
// customer's address (a new customer when none has the name) and the loaded
// one stays where it was.
TEST_F(AddressBookTest, ALoadedAddressSavedUnderAnotherNameStaysWithItsCustomer)
{
    Open(false);
    // Reads the people straight from the tables, independent of what the grids show. Ordering by
    // the address id gives them in the order they were added. The join is by name, so two
    // customers of the same name would be merged into one list; the count of 杭州客户 rows at the end
    // of each case rules that out.
    auto addressesOf = [this](const QString &customer) {
        QStringList people;
        TDBQuery q(&FLogin->connection);
        q.SetSQL(QStringLiteral("select b.shname from kehu a, kehuaddress b where a.id = b.kehuid and a.name = ? "
                                "order by b.id"));
        q.SetParams({customer});
        q.Open();
        for (; !q.Eof(); q.Next())
            people << q.Fields(0).AsString();
        return people;
    };
    const struct
    {
        const char *name;
        QString savedUnder;
        QStringList hangzhouAfter; // 杭州客户's people afterwards
        QStringList otherAfter;    // the people of the name saved under
    } cases[] = {
        {"same name: changed in place", QStringLiteral("杭州客户"), {QStringLiteral("周九"), QStringLiteral("钱七")}, {}},
        {"new name: a new customer", QStringLiteral("宁波客户"),
         {QStringLiteral("孙八"), QStringLiteral("钱七")}, {QStringLiteral("周九")}},
        {"another customer: gains a row", QStringLiteral("温州客户"),
         {QStringLiteral("孙八"), QStringLiteral("钱七")}, {QStringLiteral("吴十"), QStringLiteral("周九")}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // Forgetting what was loaded makes each of the three setup saves an append. The second
        // save under 杭州客户 finds the existing customer by name and gives it a second address.
        FBook->NewCustomer();
        Type(QStringLiteral("温州客户"), QStringLiteral("吴十"));
        FBook->saveButton->click();
        FBook->NewCustomer();
        Type(QStringLiteral("杭州客户"), QStringLiteral("孙八"));
        FBook->saveButton->click();
        FBook->NewCustomer();
        Type(QStringLiteral("杭州客户"), QStringLiteral("钱七"));
        FBook->saveButton->click();
        ASSERT_EQ(addressesOf(QStringLiteral("杭州客户")), QStringList({QStringLiteral("孙八"), QStringLiteral("钱七")}));

        // 孙八 double-clicked in 杭州客户's addresses.
        ChooseCustomer(QStringLiteral("杭州客户"));
        const int row = FindRow(FBook->addressGrid, 2, QStringLiteral("孙八"));
        ASSERT_GE(row, 0);
        // The rectangle is in viewport coordinates, and an item view receives its mouse events on
        // the viewport, so the double click is sent there and not to the grid itself.
        const QRect cell = FBook->addressGrid->visualItemRect(FBook->addressGrid->item(row, 2));
        DoubleClick(FBook->addressGrid->viewport(), cell.center());
        ASSERT_TRUE(FBook->addressLoaded());
        ASSERT_EQ(FBook->nameEdit->text(), QStringLiteral("杭州客户"));
        // The name changes while 孙八 is still loaded, which is the situation under test. With 宁波客户,
        // for example, 周九 becomes the new customer's only address and 杭州客户 still has 孙八 and 钱七.
        FBook->nameEdit->setText(c.savedUnder);
        FBook->personEdit->setText(QStringLiteral("周九"));
        // The setup steps have shown boxes of their own; without clearing them the check for
        // exactly one message would fail.
        FUi.BoxTexts.clear();
        FBook->saveButton->click();
        EXPECT_EQ(FUi.BoxTexts, QStringList(QStringLiteral("保存地址成功")));
        EXPECT_EQ(addressesOf(QStringLiteral("杭州客户")), c.hangzhouAfter);
        // In the first case both names are the same and otherAfter is left empty, so comparing it
        // would contradict hangzhouAfter.
        if (c.savedUnder != QStringLiteral("杭州客户")) {
            EXPECT_EQ(addressesOf(c.savedUnder), c.otherAfter);
        }
        EXPECT_EQ(Count(QStringLiteral("select count(*) from kehu where name = '杭州客户'")), 1);

        // The next case starts from the seed customer alone.
        TDBCommand clear(&FLogin->connection);
        // Addresses go before customers, so that no address is left pointing at a deleted customer
        // in between.
        clear.Execute(QStringLiteral("delete from kehuaddress"));
        clear.Execute(QStringLiteral("delete from kehu where name <> '溪栎软件'"));
        // The rows were deleted behind the window's back, so its grids have to be read again
        // before the next case.
        FBook->Reload();
    }
}

TEST_F(AddressBookTest, SwitchingModeAsksFirst)
{
    Open(true);
    Type(QStringLiteral("客户甲"), QStringLiteral("张三"));
    FBook->Save();
    // The window is already visible, so this switches the list in place. 客户甲 is stored as a sender
    // and is not in the list now shown.
    Open(false);
    EXPECT_EQ(FBook->windowTitle(), QStringLiteral("收件人地址维护"));
    EXPECT_EQ(FBook->personLabel->text(), QStringLiteral("收件人"));
    FUi.BoxTexts.clear();

    // Declined: nothing changes.
    FUi.BoxAnswer = mrNo;
    Type(QStringLiteral("客户甲"), QStringLiteral("李四"));
    FBook->Save();
    ASSERT_EQ(FUi.BoxTexts.size(), 1);
    EXPECT_EQ(FUi.BoxTexts[0], QStringLiteral("“客户甲”现在是发件人，要改为收件人吗？"));
    // Count reads the column ty itself here: 1 marks a sender and 0 a recipient.
    EXPECT_EQ(Count(QStringLiteral("select ty from kehu where name = '客户甲'")), 1);
    EXPECT_EQ(Count(QStringLiteral("select count(*) from kehuaddress")), 1);

    // Accepted: the customer becomes a recipient and gets the address.
    FUi.BoxAnswer = mrYes;
    // The declined save left the edits as they were, so the same data is saved again without
    // retyping. The customer then has two addresses, 张三 from its time as a sender and 李四.
    FBook->Save();
    EXPECT_EQ(Count(QStringLiteral("select ty from kehu where name = '客户甲'")), 0);
    EXPECT_EQ(Count(QStringLiteral("select count(*) from kehu where name = '客户甲'")), 1);
    EXPECT_EQ(Count(QStringLiteral("select count(*) from kehuaddress")), 2);
    EXPECT_GE(FindRow(FBook->customerGrid, 3, QStringLiteral("客户甲")), 0);

    // Same mode: no question.
    FUi.BoxTexts.clear();
    FBook->Save();
    EXPECT_EQ(FUi.BoxTexts, QStringList(QStringLiteral("保存地址成功")));
}

TEST_F(AddressBookTest, DeletesAreConfirmedAndTakeTheAddressesAlong)
{
    Open(false);
    Type(QStringLiteral("收件公司"), QStringLiteral("甲"));
    FBook->Save();
    FBook->personEdit->setText(QStringLiteral("乙"));
    FBook->Save();
    ASSERT_EQ(Count(QStringLiteral("select count(*) from kehuaddress")), 2);

    // Both deletes are tried with a refusal first. The two customers counted afterwards are the
    // seed and 收件公司.
    FUi.BoxAnswer = mrNo;
    FBook->addressGrid->setCurrentCell(0, 2);
    FBook->DeleteAddress();
    ChooseCustomer(QStringLiteral("收件公司"));
    FBook->DeleteCustomer();
    EXPECT_EQ(Count(QStringLiteral("select count(*) from kehuaddress")), 2);
    EXPECT_EQ(Count(QStringLiteral("select count(*) from kehu")), 2);

    FUi.BoxAnswer = mrYes;
    FUi.BoxTexts.clear();
    // Row 0 is 甲, the first one saved, so 乙 must be the address that remains.
    FBook->addressGrid->setCurrentCell(0, 2);
    FBook->DeleteAddress();
    EXPECT_EQ(FUi.BoxTexts, QStringList(QStringLiteral("删除这个地址吗？")));
    EXPECT_EQ(AddressColumn(2), QStringList(QStringLiteral("乙")));

    ChooseCustomer(QStringLiteral("收件公司"));
    FBook->DeleteCustomer();
    EXPECT_EQ(FUi.BoxTexts.last(), QStringLiteral("删除联系人“收件公司”和他的全部地址吗？"));
    EXPECT_EQ(Count(QStringLiteral("select count(*) from kehu where name = '收件公司'")), 0);
    EXPECT_EQ(Count(QStringLiteral("select count(*) from kehuaddress")), 0);
    EXPECT_EQ(FBook->addressGrid->rowCount(), 0);
    // The seed recipient stays.
    EXPECT_EQ(FBook->customerGrid->rowCount(), 1);
}

TEST_F(AddressBookTest, EmptyGridsAndAnEmptyNameChangeNothing)
{
    Open(true); // no senders: both grids empty
    ASSERT_EQ(FBook->customerGrid->rowCount(), 0);
    // With a yes ready, a delete that wrongly got as far as its question would go through instead
    // of being hidden by a refusal.
    FUi.BoxAnswer = mrYes;
    const struct
    {
        const char *name;
        std::function<void(TAddressBook &)> action;
        // The expected message; an empty string means that the action shows no box.
        const char *says;
    } cases[] = {
        {"load customer", [](TAddressBook &b) { b.EditCustomer(); }, "请先选择联系人！"},
        {"delete customer", [](TAddressBook &b) { b.DeleteCustomer(); }, "请先选择联系人！"},
        {"add address to customer", [](TAddressBook &b) { b.AddAddressToCustomer(); }, "请先选择联系人！"},
        {"add address beside address", [](TAddressBook &b) { b.AddAddressFromGrid(); }, "请先选择地址！"},
        {"delete address", [](TAddressBook &b) { b.DeleteAddress(); }, "请先选择地址！"},
        {"load address", [](TAddressBook &b) { b.EditAddress(); }, ""},
        {"customer click", [](TAddressBook &b) { b.ShowClickedCustomer(); }, ""},
    };
    // The add actions get something to store, so a missing selection is what stops them and not an
    // empty form.
    FBook->personEdit->setText(QStringLiteral("张三"));
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        FUi.BoxTexts.clear();
        c.action(*FBook);
        // The texts are joined so that one comparison covers both no box at all and one box too
        // many.
        EXPECT_EQ(FUi.BoxTexts.join(QString()), QString::fromUtf8(c.says));
    }
    EXPECT_EQ(Count(QStringLiteral("select count(*) from kehuaddress")), 0);

    // A blank name only takes the focus.
    FBook->activateWindow();
    FBook->nameEdit->setText(QStringLiteral("  "));
    FUi.BoxTexts.clear();
    FBook->Save();
    EXPECT_TRUE(FUi.BoxTexts.isEmpty());
    // The one customer is the seed, so the blank name created none.
    EXPECT_EQ(Count(QStringLiteral("select count(*) from kehu")), 1);
}

TEST_F(AddressBookTest, CustomerWithoutAddressesLoadsWithEmptyAddressEdits)
{
    Open(false);
    ChooseCustomer(QStringLiteral("溪栎软件")); // the seed row, no address
    EXPECT_EQ(FBook->addressGrid->rowCount(), 0);
    // Stale text planted to show that loading a customer without addresses empties the address
    // edits instead of leaving them alone.
    FBook->personEdit->setText(QStringLiteral("left over"));
    FBook->EditCustomer();
    EXPECT_EQ(FBook->nameEdit->text(), QStringLiteral("溪栎软件"));
    EXPECT_TRUE(FBook->personEdit->text().isEmpty());
    EXPECT_FALSE(FBook->addressLoaded());
    // Saved alone: no empty address appears.
    FBook->Save();
    EXPECT_EQ(Count(QStringLiteral("select count(*) from kehuaddress")), 0);

    // "新增联系人" forgets the loaded customer: the next save adds one.
    FBook->EditCustomer();
    FBook->NewCustomer();
    EXPECT_EQ(FUi.BoxTexts.last(), QStringLiteral("请修改数据后按保存!"));
    EXPECT_FALSE(FBook->customerLoaded());
    FBook->nameEdit->setText(QStringLiteral("新客户"));
    FBook->Save();
    // Seed plus 新客户 makes two. Had the seed still been loaded, the save would have renamed it and
    // left one.
    EXPECT_EQ(Count(QStringLiteral("select count(*) from kehu")), 2);
    EXPECT_EQ(Count(QStringLiteral("select count(*) from kehu where name = '溪栎软件'")), 1);
}

TEST_F(AddressBookTest, TheSavedCustomerStaysCurrentForItsAddresses)
{
    Open(false);
    // The seed recipient sorts first; the new one is second.
    Type(QStringLiteral("杭州客户"), QStringLiteral("李四"));
    FBook->Save();
    const int row = FindRow(FBook->customerGrid, 3, QStringLiteral("杭州客户"));
    ASSERT_EQ(row, 1);
    // The save refreshes the grid, and the selection must follow the saved customer. If it fell
    // back to row 0, the next added address would go to the seed.
    EXPECT_EQ(FBook->customerGrid->currentRow(), row);
    EXPECT_EQ(AddressColumn(2), QStringList(QStringLiteral("李四")));
    // "新增地址" of the customer grid adds to the customer whose addresses
    // are shown, not to the first row.
    FBook->personEdit->setText(QStringLiteral("王五"));
    FBook->AddAddressToCustomer();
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
    FBook->Save();
    // The seed customer is a recipient, so the sender list holds only the one just saved.
    ASSERT_EQ(FMain->senderBox->count(), 1);
    EXPECT_EQ(FMain->senderBox->itemText(0), QStringLiteral("溪栎商贸"));
    // A chosen sender stays chosen while another one is added.
    FMain->senderBox->setCurrentIndex(0);
    FBook->NewCustomer();
    Type(QStringLiteral("第二商贸"), QStringLiteral("赵六"));
    FBook->Save();
    EXPECT_EQ(FMain->senderBox->count(), 2);
    // Compared by text and not by index, because a refilled list may place the chosen sender
    // elsewhere.
    EXPECT_EQ(FMain->senderBox->currentText(), QStringLiteral("溪栎商贸"));

    Open(false);
    Type(QStringLiteral("杭州客户"), QStringLiteral("李四"));
    FBook->Save();
    // The seed recipient plus the new one; the seed sorts first, so 杭州客户 is item 1.
    ASSERT_EQ(FMain->recipientList->count(), 2);
    EXPECT_EQ(FMain->recipientList->item(1)->text(), QStringLiteral("杭州客户"));

    // A deleted customer leaves the lists.
    FUi.BoxAnswer = mrYes;
    ChooseCustomer(QStringLiteral("杭州客户"));
    FBook->DeleteCustomer();
    EXPECT_EQ(FMain->recipientList->count(), 1);

    // The template window's lists follow as well while it is shown.
    TTemplateWindow *design = AppForms().templateWindow;
    design->show();
    WaitForTree();
    Open(true);
    FBook->NewCustomer();
    Type(QStringLiteral("第三商贸"), QStringLiteral("钱七"));
    FBook->Save();
    // Three senders were saved in this test. Both windows are visible, and both lists must have
    // followed the last save.
    EXPECT_EQ(design->senderBox->count(), 3);
    EXPECT_EQ(FMain->senderBox->count(), 3);
}

// Whatever was loaded for one list, the window opened for the other list
// from the print window's menu, or "新增联系人", starts from an empty form.
TEST_F(AddressBookTest, FormStartsEmptyAfterSwitchingListsOrForANewContact)
{
    {
        TAppDatabase &db = FLogin->Database();
        // The rows are written through the database object, not the window. No id means a new
        // customer, the returned id ties the address to it, and the last argument marks a sender.
        const int64_t sender = db.SaveCustomer(std::nullopt, QStringLiteral("寄件商贸"), true);
        db.AppendAddress(sender, TAddress{QStringLiteral("张三"), QStringLiteral("寄件公司"), QStringLiteral("上海"),
                                          QStringLiteral("200001"), QStringLiteral("139"), QString(),
                                          QStringLiteral("南京路1号"), QString()});
        const int64_t recipient = db.SaveCustomer(std::nullopt, QStringLiteral("收件客户"), false);
        db.AppendAddress(recipient, TAddress{QStringLiteral("李四"), QString(), QStringLiteral("杭州"),
                                             QStringLiteral("0571"), QStringLiteral("138"), QString(),
                                             QStringLiteral("西湖路2号"), QString()});
    }
    const struct
    {
        const char *name;
        bool firstSenders;
        QString customer; // loaded first, with its address
        // The step under test, run while the customer and its address are still loaded.
        std::function<void(TPrintWindow &, TAddressBook &)> then;
        bool sendersAfter;
        QString title;
    } cases[] = {
        {"recipients after senders", true, QStringLiteral("寄件商贸"),
         [](TPrintWindow &print, TAddressBook &) { print.recipientAddressesAction->trigger(); }, false,
         QStringLiteral("收件人地址维护")},
        {"senders after recipients", false, QStringLiteral("收件客户"),
         [](TPrintWindow &print, TAddressBook &) { print.senderAddressesAction->trigger(); }, true, QStringLiteral("发件人地址维护")},
        {"recipients after senders, window closed between", true, QStringLiteral("寄件商贸"),
         [](TPrintWindow &print, TAddressBook &book) {
             book.close();
             print.recipientAddressesAction->trigger();
         },
         false, QStringLiteral("收件人地址维护")},
        {"new contact", true, QStringLiteral("寄件商贸"), [](TPrintWindow &, TAddressBook &book) { book.newCustomerAction->trigger(); },
         true, QStringLiteral("发件人地址维护")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        Open(c.firstSenders);
        ChooseCustomer(c.customer);
        FBook->EditCustomer();
        // These three checks make sure there is something to clear; with an empty form or grid the
        // later checks would pass without proving anything.
        ASSERT_EQ(FBook->nameEdit->text(), c.customer);
        ASSERT_FALSE(FBook->personEdit->text().isEmpty());
        ASSERT_GT(FBook->addressGrid->rowCount(), 0);

        c.then(*FMain, *FBook);
        // In the case that closes the window first, this shows that the menu action opened it
        // again.
        EXPECT_TRUE(FBook->isVisible());
        EXPECT_EQ(FBook->senderCheck->isChecked(), c.sendersAfter);
        EXPECT_EQ(FBook->windowTitle(), c.title);
        for (QLineEdit *edit : {FBook->nameEdit, FBook->personEdit, FBook->companyEdit, FBook->regionEdit,
                                FBook->postCodeEdit, FBook->mobileEdit, FBook->telephoneEdit, FBook->addressEdit,
                                FBook->noteEdit})
            EXPECT_TRUE(edit->text().isEmpty()) << edit->objectName().toStdString() << " " << edit->text().toStdString();
        EXPECT_FALSE(FBook->customerLoaded());
        EXPECT_FALSE(FBook->addressLoaded());
        // The customer list is the chosen one; the other list's addresses are gone.
        EXPECT_EQ(FindRow(FBook->customerGrid, 3, c.customer) >= 0, c.sendersAfter == c.firstSenders);
        // When the list stays the same, as for a new contact, the address grid may keep its rows,
        // so it is checked only after a switch.
        if (c.sendersAfter != c.firstSenders) {
            EXPECT_EQ(FBook->addressGrid->rowCount(), 0);
        }
        // The next case then opens the window from its closed state, whatever list this one ended
        // on.
        FBook->close();
    }
}

} // namespace
