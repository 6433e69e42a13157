// Statements with bound values, datasets, field access and editing.
#include <thread>

#include "platform/db/DBQuery.h"
#include "tests/db/DBTestSupport.h"

namespace {

// Runs TDBQuery and TDBConnection against a real SQLite file and checks what comes back. The
// fixture opens a connection and creates two tables. Tests mostly write rows through ExecSQL, then
// set a statement and its values on a query and open it before reading fields, moving or editing.
// Tests of writing read the table back through a second query or a fresh Open, so what the query
// holds in memory is not taken as proof of what was stored. Google Test builds a new fixture for
// each test, so no test sees another's rows.
class DBQueryTest : public ::testing::Test
{
protected:
    // Both tables start empty, so Ids count from 1 in each test, which later checks such as newId
    // being 3 rely on. The tag table declares no integer key on purpose:
    // EditingNeedsOneTableAndItsKey uses it as the table whose rows can be appended but not
    // edited.
    void SetUp() override
    {
        FConn = MakeConnection(FDir.filePath(QStringLiteral("q.db")), QStringLiteral("k"), true);
        FConn->Open();
        FConn->ExecSQL(QStringLiteral("CREATE TABLE person (Id integer PRIMARY KEY AUTOINCREMENT, name varchar(50), "
                                      "code varchar(7), n integer, pic BLOB)"));
        FConn->ExecSQL(QStringLiteral("CREATE TABLE tag (label text)"));
    }

    // Declared before FConn because members are destroyed in reverse order: the connection goes
    // first, and only then is the directory with its database file removed.
    QTemporaryDir FDir;
    std::unique_ptr<TDBConnection> FConn;
};

TEST_F(DBQueryTest, HostileTextAndBytesRoundTripAsTyped)
{
    // The texts must stay distinct, because the count by name below expects exactly one match for
    // each. Quotes and SQL fragments have to arrive as data, and "0012345" has to keep its leading
    // zeros.
    const QString texts[] = {
        QStringLiteral("O'Brien \"快递\" 公司"),
        QStringLiteral("ID"),
        QStringLiteral("'); DROP TABLE person; --"),
        QStringLiteral("\" or 1=1 or \""),
        QStringLiteral("[name]"),
        QStringLiteral("0012345"),
        QStringLiteral(" 带空格 "),
        QString(),
    };
    TDBQuery q(FConn.get());
    for (const QString &text : texts) {
        // One named and one numbered-looking placeholder take the two list values in order of
        // appearance, so name and code both receive the text.
        FConn->ExecSQL(QStringLiteral("INSERT INTO person (name, code) VALUES (:name, :2)"), {text, text});
        q.SetSQL(QStringLiteral("select name, code from person where Id = ?"));
        q.SetParam(1, FConn->LastInsertRowId());
        q.Open();
        ASSERT_EQ(q.RecordCount(), 1);
        EXPECT_EQ(q.FieldByName(QStringLiteral("NAME")).AsString(), text);
        EXPECT_EQ(q.FieldByName(QStringLiteral("code")).AsString(), text);
        // Found again by the very same text.
        q.SetSQL(QStringLiteral("select count(*) from person where name = :n"));
        // For the null QString at the end of the list this also shows that it is bound as an empty
        // text. Bound as SQL NULL, "name = :n" would match nothing and the count would be 0.
        q.SetParam(QStringLiteral(":n"), text);
        q.Open();
        EXPECT_EQ(q.Fields(0).AsInteger(), 1) << text.toStdString();
    }
    // The explicit length 7 is needed because the bytes contain zeros; without it the literal
    // would end at its first byte. The empty array must come back as an empty blob, not as null,
    // which the IsNull check below tells apart.
    const QByteArray blobs[] = {QByteArray(), QByteArray("\0\xff\0jpeg", 7), QByteArray(100000, '\x7f')};
    for (const QByteArray &blob : blobs) {
        FConn->ExecSQL(QStringLiteral("INSERT INTO person (pic) VALUES (?)"), {blob});
        q.SetSQL(QStringLiteral("select pic from person where Id = ?"));
        q.SetParams({FConn->LastInsertRowId()});
        q.Open();
        EXPECT_FALSE(q.Fields(0).IsNull());
        EXPECT_EQ(q.Fields(0).AsBytes(), blob);
    }
}

TEST_F(DBQueryTest, ValuesKeepTheirKindAndConvertOnRead)
{
    TDBQuery q(FConn.get());
    // One row with columns 0 to 6, so column 7 below is the first index out of range.
    q.SetSQL(QStringLiteral("select 210, 210.0, 210.5, '0123', null, ' 42 ', 'x'"));
    q.Open();
    struct Case
    {
        int column;
        TDBValueKind kind;
        const char *text;
    };
    // The kind follows the stored value, not its look: 210.0 stays Float although it reads as
    // "210", and '0123' stays Text with its zero.
    const Case cases[] = {
        {0, TDBValueKind::Integer, "210"}, {1, TDBValueKind::Float, "210"}, {2, TDBValueKind::Float, "210.5"},
        {3, TDBValueKind::Text, "0123"},   {4, TDBValueKind::Null, ""},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(q.Fields(c.column).Value().Kind(), c.kind) << c.column;
        EXPECT_EQ(q.Fields(c.column).AsString(), QString::fromLatin1(c.text)) << c.column;
    }
    // Conversion happens on reading: '0123' gives 123, null gives 0, and ' 42 ' gives 42 despite
    // its blanks. The text 'x' has no number in it and throws instead of turning into 0.
    EXPECT_EQ(q.Fields(3).AsInteger(), 123);
    EXPECT_EQ(q.Fields(4).AsInteger(), 0);
    EXPECT_EQ(q.Fields(5).AsInteger(), 42);
    EXPECT_DOUBLE_EQ(q.Fields(2).AsFloat(), 210.5);
    EXPECT_THROW(q.Fields(6).AsInteger(), EDatabaseError);
    EXPECT_THROW(q.Fields(7), EDatabaseError);
    EXPECT_THROW(q.FieldByName(QStringLiteral("nope")), EDatabaseError);
}

// Texts that repeat in a column are read once and shared between rows; every
// cell must still read as its own row's value, whatever the column holds:
// runs of one text, texts recurring out of order, more different texts than
// are kept, long texts, empty texts and nulls, numbers that look like
// texts, and bytes that are not UTF-8.
TEST_F(DBQueryTest, EveryCellReadsAsItsOwnRowWhenTextsRepeat)
{
    const int rows = 3000;
    const QString longA(100, u'甲'), longB(100, u'乙'), huge(5000, u'丙');
    TDBQuery q(FConn.get());
    // The recursion yields r from 0 to 2999. The columns are, in order: 30 texts in runs of 100
    // rows, 37 texts that keep coming round, a different text in each row, a mix of null, empty,
    // integer and text, two long texts, invalid UTF-8 against 'ok', and a very long text against a
    // short one. The expected array below repeats these formulas, so a change here must be made
    // there too.
    q.SetSQL(QStringLiteral("WITH RECURSIVE n(r) AS (SELECT 0 UNION ALL SELECT r + 1 FROM n WHERE r < %1) "
                            "SELECT '组 ' || (r / 100), 'item ' || (r % 37), 'unique ' || r, "
                            "CASE r % 4 WHEN 0 THEN NULL WHEN 1 THEN '' WHEN 2 THEN 5 ELSE '5' END, "
                            "CASE WHEN r % 3 = 2 THEN ?1 ELSE ?2 END, "
                            "CASE WHEN r % 2 = 0 THEN CAST(x'C328' AS TEXT) ELSE 'ok' END, "
                            "CASE WHEN r % 5 < 2 THEN ?3 ELSE 'short' END FROM n")
                 .arg(rows - 1));
    q.SetParams({longA, longB, huge});
    q.Open();
    ASSERT_EQ(q.RowCount(), rows);
    // An empty text as decoding gives it (null or not).
    const bool emptyIsNull = QString::fromUtf8(QByteArrayView("", 0)).isNull();
    // Indexed by r % 4 in the order of the CASE above: row 4 is null, row 5 empty, row 6 the
    // integer 5 and row 7 the text "5".
    const TDBValue mixed[] = {TDBValue(), TDBValue(QString::fromUtf8(QByteArrayView("", 0))), TDBValue(5), TDBValue("5")};
    // Limits the output when much is wrong. It is tested between rows only, so a row that has been
    // started is still compared in full.
    int wrong = 0;
    for (int r = 0; r < rows && wrong < 5; ++r) {
        const TDBValue expected[] = {
            TDBValue(QStringLiteral("组 %1").arg(r / 100)),
            TDBValue(QStringLiteral("item %1").arg(r % 37)),
            TDBValue(QStringLiteral("unique %1").arg(r)),
            mixed[r % 4],
            TDBValue(r % 3 == 2 ? longA : longB),
            TDBValue(r % 2 == 0 ? QString::fromUtf8("\xC3\x28") : QStringLiteral("ok")),
            TDBValue(r % 5 < 2 ? huge : QStringLiteral("short")),
        };
        for (int c = 0; c < 7; ++c) {
            const TDBValue &cell = q.Cell(r, c);
            // The kind is compared as well as the value, so that the integer 5 and the text "5" in
            // column 3 cannot stand in for each other.
            if (!(cell == expected[c]) || cell.Kind() != expected[c].Kind()) {
                ADD_FAILURE() << "row " << r << " column " << c << ": " << cell.AsString().toStdString();
                ++wrong;
            }
        }
        if (r % 4 == 1) {
            // QString's == treats a null and an empty string as equal, so the comparison above
            // cannot see this difference and it needs its own check.
            EXPECT_EQ(q.Cell(r, 3).AsString().isNull(), emptyIsNull) << r;
        }
    }

    // A row changed in place leaves the rows that shared its text alone.
    for (int i = 0; i < 3; ++i)
        FConn->ExecSQL(QStringLiteral("INSERT INTO person (name) VALUES ('same')"));
    q.SetSQL(QStringLiteral("SELECT Id, name FROM person ORDER BY Id"));
    q.Open();
    q.Next();
    // The current row is the second of three holding the same text. If the edit wrote into shared
    // storage, the first or third name would change with it.
    q.Edit();
    q.FieldByName(QStringLiteral("name")).SetAsString(QStringLiteral("changed"));
    q.Post();
    QStringList names;
    for (q.First(); !q.Eof(); q.Next())
        names << q.Fields(1).AsString();
    EXPECT_EQ(names, QStringList({QStringLiteral("same"), QStringLiteral("changed"), QStringLiteral("same")}));
}

TEST_F(DBQueryTest, ParametersAndStatementTextAreChecked)
{
    TDBQuery q(FConn.get());
    // Two placeholders but only the first gets a value, so Open has to refuse.
    q.SetSQL(QStringLiteral("select ?, ?"));
    q.SetParam(1, 1);
    EXPECT_THROW(q.Open(), EDatabaseError) << "a missing value must not become null silently";
    // One statement per call.
    EXPECT_THROW(FConn->ExecSQL(QStringLiteral("insert into tag values ('a'); delete from tag")), EDatabaseError);
    // A closing semicolon followed by blanks does not count as a second statement.
    EXPECT_NO_THROW(FConn->ExecSQL(QStringLiteral("insert into tag values ('a');  ")));
    EXPECT_THROW(FConn->ExecSQL(QStringLiteral("  ")), EDatabaseError);
    EXPECT_THROW(FConn->ExecSQL(QStringLiteral("select from")), EDatabaseError);
    // The count of 1 covers more than the update: had the refused two-statement call above still
    // run its insert, tag would hold two rows here.
    EXPECT_EQ(FConn->ExecSQL(QStringLiteral("update tag set label = ?"), {QStringLiteral("b")}), 1);
}

TEST_F(DBQueryTest, BrowsingWalksEveryRowOnce)
{
    for (int i = 0; i < 3; ++i)
        FConn->ExecSQL(QStringLiteral("insert into tag values (?)"), {QString::number(i)});
    TDBQuery q(FConn.get());
    q.SetSQL(QStringLiteral("select label from tag order by label"));
    q.Open();
    QStringList seen;
    // There is no First() before the loop, as Open itself must leave the query on the first row.
    for (; !q.Eof(); q.Next())
        seen << q.Fields(0).AsString();
    EXPECT_EQ(seen, QStringList({QStringLiteral("0"), QStringLiteral("1"), QStringLiteral("2")}));
    // Back from the end lands on the last row; back from the first stays.
    q.Prior();
    EXPECT_FALSE(q.Eof());
    EXPECT_EQ(q.Fields(0).AsString(), QStringLiteral("2"));
    q.Prior();
    EXPECT_EQ(q.Fields(0).AsString(), QStringLiteral("1"));
    q.First();
    q.Prior();
    EXPECT_EQ(q.Fields(0).AsString(), QStringLiteral("0"));
    // With no rows the query is empty and at its end at once, and Prior has nowhere to go. A field
    // still reads as null while the query is open; after Close even asking for the field throws.
    q.SetSQL(QStringLiteral("select label from tag where label = 'none'"));
    q.Open();
    EXPECT_TRUE(q.IsEmpty());
    EXPECT_TRUE(q.Eof());
    q.Prior();
    EXPECT_TRUE(q.Eof());
    EXPECT_TRUE(q.Fields(0).IsNull());
    q.Close();
    EXPECT_THROW(q.Fields(0), EDatabaseError);
}

TEST_F(DBQueryTest, EditAndAppendWriteOnlyWhatWasSet)
{
    FConn->ExecSQL(QStringLiteral("insert into person (name, code, n) values ('a', '001', 1)"));
    FConn->ExecSQL(QStringLiteral("insert into person (name, code, n) values ('b', '002', 2)"));
    TDBQuery q(FConn.get());
    q.SetSQL(QStringLiteral("select * from person where [name] = ?"));
    q.SetParam(1, QStringLiteral("b"));
    q.Open();
    // Setting a field outside Edit or Append is refused.
    EXPECT_THROW(q.FieldByName(QStringLiteral("code")).SetAsString(QStringLiteral("x")), EDatabaseError);
    q.Edit();
    q.FieldByName(QStringLiteral("CODE")).SetAsString(QStringLiteral("0099"));
    q.FieldByName(QStringLiteral("pic")).SetAsBytes(QByteArray("\x01\x02", 2));
    EXPECT_EQ(q.FieldByName(QStringLiteral("code")).AsString(), QStringLiteral("0099"));
    q.Post();

    // Only name is set, so code and n must be null in the table, as the last checks confirm. The
    // new row joins the open rows even though its name does not match the WHERE value "b".
    q.Append();
    q.FieldByName(QStringLiteral("name")).SetAsString(QStringLiteral("c\"'"));
    q.Post();
    // Post brings the new key back into the current row: a and b took 1 and 2, so this is 3.
    const int64_t newId = q.FieldByName(QStringLiteral("id")).AsInteger();
    EXPECT_EQ(newId, 3);

    q.Edit();
    q.FieldByName(QStringLiteral("n")).SetAsInteger(9);
    q.Cancel();
    // Moving on posts; closing drops what was not posted.
    q.First();
    // The rows held are b and c. Next posts n = 7 to b and moves to c, where n = 8 is still
    // pending when Close discards it. Hence the check below finds 7 for b and null for c.
    q.Edit();
    q.FieldByName(QStringLiteral("n")).SetAsInteger(7);
    q.Next();
    q.Edit();
    q.FieldByName(QStringLiteral("n")).SetAsInteger(8);
    q.Close();

    TDBQuery check(FConn.get());
    check.SetSQL(QStringLiteral("select name, code, n, pic from person order by Id"));
    check.Open();
    ASSERT_EQ(check.RecordCount(), 3);
    EXPECT_EQ(check.Fields(1).AsString(), QStringLiteral("001")); // row a untouched
    check.Next();
    EXPECT_EQ(check.Fields(1).AsString(), QStringLiteral("0099"));
    EXPECT_EQ(check.Fields(2).AsInteger(), 7);
    EXPECT_EQ(check.Fields(3).AsBytes(), QByteArray("\x01\x02", 2));
    check.Next();
    EXPECT_EQ(check.Fields(0).AsString(), QStringLiteral("c\"'"));
    EXPECT_TRUE(check.Fields(1).IsNull());
    EXPECT_TRUE(check.Fields(2).IsNull()) << "cancelled edit was written";
}

// Rows are kept in blocks of many rows: edits, appends, deletes and the XML
// copy must reach the right row past the first blocks, and opening again
// with other columns must start the rows afresh.
TEST_F(DBQueryTest, RowsPastTheFirstBlocksEditAppendDeleteAndSave)
{
    // The row numbers used below, 23 for the edit and 9 for the delete, must stay under this
    // count.
    const int count = 40;
    {
        TDBTransaction guard(*FConn);
        for (int i = 0; i < count; ++i)
            FConn->ExecSQL(QStringLiteral("INSERT INTO person (name, n) VALUES (?, ?)"), {QStringLiteral("p%1").arg(i), i});
        guard.Commit();
    }
    QStringList expected;
    for (int i = 0; i < count; ++i)
        expected << QStringLiteral("p%1:%2").arg(i).arg(i);
    // Leaves the query at its end, so each step that follows a walk positions itself again with
    // MoveTo, First or Append.
    const auto walk = [](TDBQuery &q) {
        QStringList seen;
        for (q.First(); !q.Eof(); q.Next())
            seen << q.Fields(1).AsString() + u':' + q.Fields(2).AsString();
        return seen;
    };

    TDBQuery q(FConn.get());
    q.SetSQL(QStringLiteral("SELECT Id, name, n FROM person ORDER BY Id"));
    q.Open();
    ASSERT_EQ(walk(q), expected);
    q.MoveTo(23);
    q.Edit();
    q.FieldByName(QStringLiteral("name")).SetAsString(QStringLiteral("edited"));
    q.Post();
    expected[23] = QStringLiteral("edited:23");
    q.Append();
    q.FieldByName(QStringLiteral("name")).SetAsString(QStringLiteral("added"));
    q.FieldByName(QStringLiteral("n")).SetAsInteger(99);
    q.Post();
    expected << QStringLiteral("added:99");
    // The Ids 1 to 40 are taken, so the appended row gets 41, and the query is still on it after
    // Post.
    EXPECT_EQ(q.Fields(0).AsInteger(), count + 1);
    EXPECT_EQ(walk(q), expected);

    const QString file = FDir.filePath(QStringLiteral("rows.xml"));
    q.SaveToXML(file);
    TDBQuery copy(FConn.get());
    copy.LoadFromXML(file);
    EXPECT_EQ(walk(copy), expected);

    q.MoveTo(9);
    q.Delete();
    expected.removeAt(9);
    // After deleting index 9 (p9), the row that followed it becomes current.
    EXPECT_EQ(q.Fields(1).AsString(), QStringLiteral("p10"));
    EXPECT_EQ(walk(q), expected);

    // The table as written, read again with fewer columns in another order.
    q.SetSQL(QStringLiteral("SELECT n, name FROM person ORDER BY Id"));
    q.Open();
    QStringList again;
    for (q.First(); !q.Eof(); q.Next())
        again << q.Fields(1).AsString() + u':' + q.Fields(0).AsString();
    EXPECT_EQ(again, expected);
}

TEST_F(DBQueryTest, EditingNeedsOneTableAndItsKey)
{
    FConn->ExecSQL(QStringLiteral("insert into tag values ('t')"));
    FConn->ExecSQL(QStringLiteral("insert into person (name) values ('p')"));
    TDBQuery q(FConn.get());
    struct Case
    {
        const char *sql;
        bool canEdit;
        bool canAppend;
    };
    // Edit needs the table's integer key among the selected columns to find the row again; Append
    // needs only a single table to insert into. A join or an aggregate offers neither.
    const Case cases[] = {
        {"select label from tag", false, true},             // no integer key
        {"select name from person", false, true},           // key not selected
        {"select id, name from person", true, true},
        {"select p.id, t.label from person p, tag t", false, false},
        {"select count(*) from person", false, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.sql);
        q.SetSQL(QString::fromLatin1(c.sql));
        q.Open();
        // Edit itself is expected to succeed for all five statements; the refusal comes at Post.
        q.Edit();
        // Sets the last column, which is a plain text column in the first four cases. The count(*)
        // case sets nothing, and its Post must still throw.
        if (q.FieldCount() > 0 && q.FindField(QStringLiteral("count(*)")) < 0)
            q.Fields(q.FieldCount() - 1).SetAsString(QStringLiteral("v"));
        if (c.canEdit)
            EXPECT_NO_THROW(q.Post());
        else
            EXPECT_THROW(q.Post(), EDatabaseError);
        // Drops the change that a refused Post leaves pending, before Append starts a new one.
        q.Cancel();
        q.Append();
        if (c.canAppend)
            EXPECT_NO_THROW(q.Post());
        else
            EXPECT_THROW(q.Post(), EDatabaseError);
        q.Cancel();
    }
}

// A worker thread and the user-interface thread share one connection: an
// appended row must learn its own new id, not the other thread's.
TEST_F(DBQueryTest, TwoThreadsShareOneConnection)
{
    // Keeps SQLite from waiting for the disk after each of the 400 separate inserts.
    FConn->ExecSQL(QStringLiteral("PRAGMA synchronous=OFF"));
    // Each thread makes its own queries and shares only the connection. Mismatches are collected
    // in a list per thread, which needs no lock, and are reported by the main thread at the end.
    const auto work = [this](const QString &who, QStringList *mismatches) {
        TDBQuery q(FConn.get());
        q.SetSQL(QStringLiteral("select * from person where name = ?"));
        q.SetParams({who});
        q.Open();
        TDBQuery check(FConn.get());
        for (int i = 0; i < 200; ++i) {
            q.Append();
            q.FieldByName(QStringLiteral("name")).SetAsString(who);
            q.FieldByName(QStringLiteral("n")).SetAsInteger(i);
            q.Post();
            check.SetSQL(QStringLiteral("select name, n from person where id = ?"));
            // Looks the row up by the id that Post handed back. If the other thread's insert
            // slipped in between the insert and the reading of its id, the name or n found here
            // would differ.
            check.SetParams({q.FieldByName(QStringLiteral("id")).AsInteger()});
            check.Open();
            if (check.Fields(0).AsString() != who || check.Fields(1).AsInteger() != i)
                *mismatches << QStringLiteral("%1 %2").arg(who).arg(i);
        }
    };
    QStringList workerMismatches, mainMismatches;
    std::thread worker(work, QStringLiteral("worker"), &workerMismatches);
    work(QStringLiteral("main"), &mainMismatches);
    // The worker's list may only be read once the thread has ended.
    worker.join();
    EXPECT_TRUE(workerMismatches.isEmpty()) << workerMismatches.join(QLatin1Char(',')).toStdString();
    EXPECT_TRUE(mainMismatches.isEmpty()) << mainMismatches.join(QLatin1Char(',')).toStdString();
    TDBQuery q(FConn.get());
    q.SetSQL(QStringLiteral("select count(*) from person"));
    q.Open();
    // Two threads with 200 rows each.
    EXPECT_EQ(q.Fields(0).AsInteger(), 400);
}

} // namespace

// What the rows of a query hold counts against the memory budget as they
// are read: a view of endless rows, large or small, stops with the budget
// named before the process grows much past it; the rows within it read.
TEST_F(DBQueryTest, RowsReadStopAtTheMemoryBudget)
{
    // Sets the budget for the length of the test and puts the default back in the destructor, so
    // later tests are unaffected even if this one leaves early.
    struct TBudget
    {
        explicit TBudget(int64_t Bytes) { DQSetDatabaseMemoryBudget(Bytes); }
        ~TBudget() { DQSetDatabaseMemoryBudget(DatabaseDefaultMemoryBudget); }
    } budget(int64_t(16) << 20);
    // The recursion has no WHERE, so nothing but the budget ends these reads.
    const QString endless = QStringLiteral("WITH RECURSIVE n(r) AS (SELECT 0 UNION ALL SELECT r + 1 FROM n) ");
    const struct
    {
        const char *Name;
        QString Select;
    } cases[] = {
        {"texts of 1 MB", QStringLiteral("SELECT r, printf('%.*c', 1048576, 'x') FROM n")},
        {"blobs of 1 MB", QStringLiteral("SELECT r, zeroblob(1048576) FROM n")},
        {"small rows", QStringLiteral("SELECT r, 'row ' || r || printf('%.*c', 60, 'y') FROM n")},
    };
    TDBQuery q(FConn.get());
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Name);
        q.SetSQL(endless + c.Select);
        try {
            q.Open();
            ADD_FAILURE() << "read without end";
        } catch (const EDatabaseError &e) {
            EXPECT_TRUE(e.Message().startsWith(QStringLiteral("Memory budget of 16 MB spent: the query was stopped")))
                << e.Message().toStdString();
        }
        // A failed Open must leave the query closed; the same q then goes on to the next
        // statement.
        EXPECT_FALSE(q.Active());
    }
    // Four texts of 1 MB (2 MB each as read) are within it.
    q.SetSQL(QStringLiteral("WITH RECURSIVE n(r) AS (SELECT 1 UNION ALL SELECT r + 1 FROM n WHERE r < 4) "
                            "SELECT r, printf('%.*c', 1048576, 'x') FROM n"));
    // About 8 MB of the 16 MB is needed. That this opens also shows that the three stopped reads
    // did not leave their memory counted against the budget.
    q.Open();
    EXPECT_EQ(q.RowCount(), 4);
    q.Last();
    EXPECT_EQ(q.Fields(1).AsString().size(), 1048576);
}
