// The statements the windows run: every write takes hostile text as typed,
// text columns keep leading zeros, and the tree, template, customer and
// import statements keep their meaning.
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "app/AppDataModule.h"
#include "app/AppDatabase.h"

namespace {

// Text a user may type that would break a statement built by pasting.
const QString HostileCaptions[] = {
    QStringLiteral("顺丰 \"特快\""),
    QStringLiteral("O'Neil's"),
    QStringLiteral("ID"),
    QStringLiteral("'); DROP TABLE kehu; --"),
    QStringLiteral("\" || (select name from kehu) || \""),
    QStringLiteral("[address]"),
    QStringLiteral("0571"),
    QStringLiteral(""),
};

// Each test runs on its own fixture object, so it begins with a new directory and a newly created
// database; no test can depend on rows left by another.
class AppStatementsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The directory is empty, so anything but Created means the start went wrong. The fatal
        // assert in SetUp keeps the test body from running on a database that isn't there.
        ASSERT_EQ(FDb.Start().Kind, TStartupResult::Created);
    }

    // Runs the statement on the shared connection with the values bound in order, and returns the
    // first column of the first row. It suits count(*) statements, which give a row even for an
    // empty table.
    int64_t Count(const QString &sql, const std::vector<TDBValue> &params = {})
    {
        TDBQuery q(&FConn);
        q.SetSQL(sql);
        q.SetParams(params);
        q.Open();
        return q.Fields(0).AsInteger();
    }

    // Member order matters: FDb is built from FConn and the path of FDir, so both must come before
    // it. Destruction runs in reverse, so the connection goes before the directory is removed.
    QTemporaryDir FDir;
    TDBConnection FConn;
    TAppDatabase FDb{FConn, FDir.path()};
    TTreeTable FTree;
};

TEST_F(AppStatementsTest, TreeStatementsStoreCaptionsAsTyped)
{
    int64_t id = 0;
    for (const QString &caption : HostileCaptions) {
        SCOPED_TRACE(caption.toStdString());
        id = FDb.NextNodeId(FTree);
        FDb.InsertNode(FTree, id, 0, caption);
        TDBQuery q;
        FDb.OpenChildNodes(q, FTree, 0);
        // Ids start at 1 and rise by one per pass, and each node goes under parent 0, so the
        // newest id equals the number of children: the third caption gets id 3 and the list has 3
        // rows.
        ASSERT_EQ(q.RecordCount(), int(id));
        for (q.First(); !q.Eof(); q.Next()) {
            // The new row is found by its id, so the check doesn't depend on the order in which
            // children are listed.
            if (q.FieldByName(QStringLiteral("id")).AsInteger() == id) {
                EXPECT_EQ(q.FieldByName(QStringLiteral("caption")).AsString(), caption);
            }
        }
        FDb.RenameNode(FTree, id, caption + QStringLiteral("\"'"));
        // The captions all differ, so exactly one row may match. A rename that ignored the id
        // would show from the second pass on, where it would give 2.
        EXPECT_EQ(Count(QStringLiteral("select count(*) from wobelname where caption = ?"), {caption + QStringLiteral("\"'")}), 1);
    }
    EXPECT_EQ(Count(QStringLiteral("select count(*) from kehu")), 1) << "a caption ran as SQL";
    // Child of node 5 stores PID 5; moving changes only the parent.
    FDb.InsertNode(FTree, 100, 5, QStringLiteral("child"));
    TDBQuery q;
    FDb.OpenChildNodes(q, FTree, 5);
    ASSERT_EQ(q.RecordCount(), 1);
    // The column is asked for as PID here and as pid further down; both spellings must find it.
    EXPECT_EQ(q.FieldByName(QStringLiteral("PID")).AsInteger(), 5);
    FDb.MoveNode(FTree, 100, 2);
    FDb.OpenChildNodes(q, FTree, 2);
    ASSERT_EQ(q.RecordCount(), 1);
    EXPECT_EQ(q.FieldByName(QStringLiteral("caption")).AsString(), QStringLiteral("child"));
    // The parent must still be stored as a number after the move, not as the text "2".
    EXPECT_EQ(q.FieldByName(QStringLiteral("pid")).Value().Kind(), TDBValueKind::Integer);
}

TEST_F(AppStatementsTest, DeletingASubtreeTakesItsTemplatesAndNewIdsInheritNothing)
{
    // 1 ─ 2 ─ 3, 1 ─ 4; 5 apart. Every node has a template with a picture.
    const std::pair<int64_t, int64_t> nodes[] = {{1, 0}, {2, 1}, {3, 2}, {4, 1}, {5, 0}};
    for (const auto &[id, parent] : nodes) {
        FDb.InsertNode(FTree, id, parent, QStringLiteral("n%1").arg(id));
        TTemplateRow row;
        // The picture holds the node's id, so every template has different bytes.
        row.Picture = QByteArray("jpeg of ") + QByteArray::number(id);
        FDb.SaveTemplate(id, row);
    }
    std::vector<int64_t> deleted = FDb.DeleteSubtree(FTree, 1);
    // Sorting first keeps the comparison free of the order in which the subtree was walked.
    std::sort(deleted.begin(), deleted.end());
    EXPECT_EQ(deleted, (std::vector<int64_t>{1, 2, 3, 4}));
    EXPECT_EQ(Count(QStringLiteral("select count(*) from wobelname")), 1);
    EXPECT_EQ(Count(QStringLiteral("select count(*) from wobelcan")), 1);
    // Node 5 is still there, so the next id is 5 + 1. The freed ids 1 to 4 are not filled in.
    EXPECT_EQ(FDb.NextNodeId(FTree), 6);

    // Deleting the node with the largest id gives its id to the next node,
    // but not its picture.
    FDb.DeleteSubtree(FTree, 5);
    // Both tables are empty now, so numbering starts over at 1, an id that had a template earlier
    // in this test.
    EXPECT_EQ(FDb.NextNodeId(FTree), 1);
    FDb.InsertNode(FTree, 1, 0, QStringLiteral("new"));
    EXPECT_FALSE(FDb.LoadTemplate(1).has_value());

    // A template row left behind by an older program still moves the id on.
    FConn.ExecSQL(QStringLiteral("insert into wobelcan (kid) values (9)"));
    // The largest node id is 1 but the largest kid is 9, so the result is 9 + 1. Looking at the
    // node table alone would give 2, and later ids would run into the old template.
    EXPECT_EQ(FDb.NextNodeId(FTree), 10);

    // 0 is the parent value of top-level nodes, not a node. Starting a delete there would reach
    // the whole tree, so it must throw and leave node 1 in place.
    EXPECT_THROW(FDb.DeleteSubtree(FTree, 0), Exception);
    EXPECT_EQ(Count(QStringLiteral("select count(*) from wobelname")), 1);
}

TEST_F(AppStatementsTest, DeletingSurvivesParentLoopsAndFailsAsAWhole)
{
    // A damaged table: 7 and 8 are each other's parent.
    FDb.InsertNode(FTree, 6, 0, QStringLiteral("a"));
    FDb.InsertNode(FTree, 7, 6, QStringLiteral("b"));
    FDb.InsertNode(FTree, 8, 7, QStringLiteral("c"));
    FConn.ExecSQL(QStringLiteral("update wobelname set pid = 8 where id = 7"));
    // The walk goes from 7 to 8 and then meets 7 again. It has to stop at an id it has seen, or it
    // would never end. Node 6 is no longer above the loop and stays.
    EXPECT_EQ(FDb.DeleteSubtree(FTree, 7).size(), 2u);
    EXPECT_EQ(Count(QStringLiteral("select count(*) from wobelname")), 1);

    // When one delete fails, none is kept.
    FDb.InsertNode(FTree, 10, 6, QStringLiteral("d"));
    // The copy keeps the real node table and only its template table is wrong, so any node rows
    // deleted before the error must come back: 6 and 10 make the 2 counted below.
    TTreeTable broken = FTree;
    broken.TemplateTable = QStringLiteral("no_such_table");
    EXPECT_THROW(FDb.DeleteSubtree(broken, 6), EDatabaseError);
    // The failed delete must also close its transaction, or later writes on this connection would
    // fall inside it.
    EXPECT_FALSE(FConn.InTransaction());
    EXPECT_EQ(Count(QStringLiteral("select count(*) from wobelname")), 2);
}

TEST_F(AppStatementsTest, TemplatesSaveAppendThenChange)
{
    // A node without a template gives an empty optional, not an error. No node 3 is inserted in
    // this test, so saving a template doesn't need a node row.
    EXPECT_FALSE(FDb.LoadTemplate(3).has_value());
    TTemplateRow row;
    for (const int n : AppFieldNumbers)
        row.Fields[size_t(n)] = {10 * n, 100 + n};
    row.Width = 210.5;
    row.Height = 120;
    // The length is given because the data has a zero byte in third place; without it the array
    // would end after two bytes. It also checks that the picture is stored as binary and not cut
    // at the zero.
    row.Picture = QByteArray("\xff\xd8\x00\x01jpeg", 8);
    FDb.SaveTemplate(3, row);

    std::optional<TTemplateRow> loaded = FDb.LoadTemplate(3);
    ASSERT_TRUE(loaded.has_value());
    EXPECT_EQ(loaded->NodeId, 3);
    for (const int n : AppFieldNumbers) {
        EXPECT_EQ(loaded->Fields[size_t(n)].Top, 10 * n);
        EXPECT_EQ(loaded->Fields[size_t(n)].Left, 100 + n);
    }
    EXPECT_DOUBLE_EQ(loaded->Width, 210.5);
    EXPECT_DOUBLE_EQ(loaded->Height, 120);
    EXPECT_EQ(loaded->Picture, row.Picture);
    // Height is a double in the row, but the whole number 120 must be stored as an integer, while
    // the width 210.5 keeps its fraction. The column top7 must stay null after a save.
    EXPECT_EQ(Count(QStringLiteral("select count(*) from wobelcan where typeof(Pheight) = 'integer' and top7 is null")), 1);

    // Saving again changes the same row; no picture keeps the stored one.
    row.Fields[4] = {1, 2};
    row.Width = 100;
    // An absent picture means "leave it alone", so a caller cannot remove a stored picture this
    // way. The other values are still written.
    row.Picture.reset();
    FDb.SaveTemplate(3, row);
    loaded = FDb.LoadTemplate(3);
    EXPECT_EQ(Count(QStringLiteral("select count(*) from wobelcan")), 1);
    EXPECT_EQ(loaded->Fields[4].Top, 1);
    EXPECT_EQ(loaded->Fields[4].Left, 2);
    EXPECT_DOUBLE_EQ(loaded->Width, 100);
    EXPECT_EQ(loaded->Picture, QByteArray("\xff\xd8\x00\x01jpeg", 8));
    row.Picture = QByteArray("other");
    FDb.SaveTemplate(3, row);
    EXPECT_EQ(FDb.LoadTemplate(3)->Picture, QByteArray("other"));
}

TEST_F(AppStatementsTest, CustomersAndAddressesKeepTextAndLeadingZeros)
{
    for (const QString &name : HostileCaptions) {
        SCOPED_TRACE(name.toStdString());
        if (name.isEmpty())
            continue;
        TAddress a;
        a.Person = name;
        a.Company = name + QStringLiteral(" 公司");
        a.Region = QStringLiteral("0571");
        a.PostCode = QStringLiteral("010010");
        a.Mobile = QStringLiteral("01380000000");
        a.Telephone = QStringLiteral("0571-8888");
        a.Address = name;
        a.Note = QStringLiteral("00");
        // No id is passed and the names differ, so each pass adds a customer. The returned id ties
        // the address to it.
        const int64_t customer = FDb.SaveCustomer(std::nullopt, name, true);
        FDb.SaveAddress(std::nullopt, customer, a);

        // The print window finds the addresses by the customer's name.
        TDBQuery q;
        FDb.OpenCustomerAddresses(q, name);
        ASSERT_EQ(q.RecordCount(), 1);
        EXPECT_EQ(q.FieldByName(QStringLiteral("ty")).AsInteger(), 1);
        EXPECT_EQ(q.FieldByName(QStringLiteral("shname")).AsString(), a.Person);
        EXPECT_EQ(q.FieldByName(QStringLiteral("gongsi")).AsString(), a.Company);
        EXPECT_EQ(q.FieldByName(QStringLiteral("address")).AsString(), a.Address);
        const int64_t addressId = q.FieldByName(QStringLiteral("id")).AsInteger();
        FDb.OpenAddress(q, addressId);
        // Columns and expected values are matched by position, so the two arrays must be kept in
        // the same order.
        const char *const columns[] = {"diqu", "youbian", "phone", "tel", "beizu"};
        const QString expected[] = {a.Region, a.PostCode, a.Mobile, a.Telephone, a.Note};
        for (size_t i = 0; i < std::size(columns); ++i)
            EXPECT_EQ(q.FieldByName(QLatin1String(columns[i])).AsString(), expected[i]) << columns[i];
    }
    // The empty name is skipped, which leaves 7 saved customers, plus the seed row.
    EXPECT_EQ(Count(QStringLiteral("select count(*) from kehu")), 8);
    EXPECT_EQ(Count(QStringLiteral("select count(*) from kehu where name = '0571'")), 1);
    // As a number, 010010 would lose its leading zero and read 10010; the stored type shows that
    // no row was converted.
    EXPECT_EQ(Count(QStringLiteral("select count(*) from kehuaddress where typeof(youbian) <> 'text'")), 0);
}

TEST_F(AppStatementsTest, SavingFollowsTheAddressBookRules)
{
    TAddress first;
    first.Person = QStringLiteral("张三");
    const int64_t id = FDb.SaveCustomer(std::nullopt, QStringLiteral("客户'甲"), true);
    FDb.SaveAddress(std::nullopt, id, first);
    // Saving again without a loaded address changes the first address.
    TAddress second;
    second.Person = QStringLiteral("李四");
    FDb.SaveAddress(std::nullopt, id, second);
    EXPECT_EQ(Count(QStringLiteral("select count(*) from kehuaddress")), 1);
    // Appending adds one; a save by address id changes only that one.
    const int64_t added = FDb.AppendAddress(id, first);
    FDb.SaveAddress(added, id, second);
    TDBQuery q;
    FDb.OpenAddressGrid(q, id);
    // Both rows must now show the second person: the first address was changed by the save without
    // an address id, the appended one by its own id.
    ASSERT_EQ(q.RecordCount(), 2);
    for (; !q.Eof(); q.Next())
        EXPECT_EQ(q.FieldByName(QStringLiteral("shname")).AsString(), QStringLiteral("李四"));

    // A name that exists is changed, mode included, not added twice.
    EXPECT_EQ(FDb.SaveCustomer(std::nullopt, QStringLiteral("客户'甲"), false), id);
    // The customer was first saved with true and has just been changed to false, so it must have
    // left this list. The seed row isn't in it either.
    FDb.OpenCustomers(q, true);
    EXPECT_TRUE(q.IsEmpty());
    FDb.OpenCustomers(q, false);
    EXPECT_EQ(q.RecordCount(), 2); // with the seed row
    // Renaming by id keeps the id.
    EXPECT_EQ(FDb.SaveCustomer(id, QStringLiteral("客户乙"), false), id);
    FDb.OpenCustomerForEdit(q, id);
    EXPECT_EQ(q.FieldByName(QStringLiteral("name")).AsString(), QStringLiteral("客户乙"));
    FDb.OpenAddressesForEdit(q, id);
    // Addresses hang on the customer's id, so they survive the rename.
    EXPECT_EQ(q.RecordCount(), 2);

    FDb.DeleteAddress(added);
    EXPECT_EQ(Count(QStringLiteral("select count(*) from kehuaddress")), 1);
    // One address is still left at this point, and deleting the customer must take it along.
    FDb.DeleteCustomer(id);
    EXPECT_EQ(Count(QStringLiteral("select count(*) from kehuaddress")), 0);
    FDb.OpenCustomerList(q);
    ASSERT_EQ(q.RecordCount(), 1);
    EXPECT_EQ(q.FieldByName(QStringLiteral("name")).AsString(), QStringLiteral("溪栎软件"));
}

TEST_F(AppStatementsTest, ImportStatementsBindEveryCell)
{
    for (const QString &text : HostileCaptions) {
        FDb.InsertTransferRow({QStringLiteral("1"), text, text, text, text, QString()});
        // The number is typed with spaces around it and must still be stored as the integer 2,
        // which the loop below checks by its kind.
        FDb.InsertSheetRow(QStringLiteral(" 2 "), text, text, text, text);
        FDb.InsertPlaceName(text);
    }
    // Text that is no number, and a row with too few cells, are refused with an error. Neither may
    // leave a row, as the row count below allows only the good ones.
    EXPECT_THROW(FDb.InsertSheetRow(QStringLiteral("abc"), QString(), QString(), QString(), QString()), EDatabaseError);
    EXPECT_THROW(FDb.InsertTransferRow({QStringLiteral("1"), QStringLiteral("too few")}), EDatabaseError);
    EXPECT_EQ(Count(QStringLiteral("select count(*) from placename where Pid = 0")), qsizetype(std::size(HostileCaptions)));
    TDBQuery q;
    FDb.OpenTransferRows(q);
    // Each of the 8 captions wrote one transfer row and one sheet row, so 16 rows are expected, in
    // the order they were inserted.
    ASSERT_EQ(q.RecordCount(), 2 * int(std::size(HostileCaptions)));
    // Each pass reads two rows: the transfer row, then after the inner Next the sheet row. The
    // Next in the loop header moves on to the following pair.
    for (size_t i = 0; i < std::size(HostileCaptions); ++i, q.Next()) {
        EXPECT_EQ(q.FieldByName(QStringLiteral("FID")).AsString(), QStringLiteral("1"));
        EXPECT_EQ(q.FieldByName(QStringLiteral("biaoti")).AsString(), HostileCaptions[i]);
        EXPECT_EQ(q.FieldByName(QStringLiteral("beizhu")).AsString(), HostileCaptions[i]);
        q.Next();
        EXPECT_EQ(q.FieldByName(QStringLiteral("FID")).Value().Kind(), TDBValueKind::Integer);
        EXPECT_EQ(q.FieldByName(QStringLiteral("passw")).AsString(), HostileCaptions[i]);
    }
}

TEST_F(AppStatementsTest, DataModuleQueriesRunOnTheLoginConnection)
{
    // The module gets the same connection that FDb uses, so its queries see the rows FDb writes.
    TAppDataModule data(FConn);
    FDb.OpenCustomerList(data.workQuery);
    ASSERT_EQ(data.workQuery.RecordCount(), 1);
    // The seed customer's id is read from its row, so the test doesn't rely on a fixed value.
    const int64_t seed = data.workQuery.FieldByName(QStringLiteral("id")).AsInteger();
    TAddress a;
    a.Person = QStringLiteral("王五");
    FDb.AppendAddress(seed, a);
    FDb.OpenCustomerAddresses(data.printAddressQuery, QStringLiteral("溪栎软件"));
    EXPECT_EQ(data.printAddressQuery.RecordCount(), 1);
    // Execute returns the number of rows changed, here the one address appended above.
    EXPECT_EQ(data.deleteCommand.Execute(QStringLiteral("delete from kehuaddress where kehuid =? "), {seed}), 1);
    EXPECT_EQ(data.deleteCommand.Connection(), &FConn);
}

} // namespace
