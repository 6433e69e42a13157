// Filter expressions: what they accept of a row, the texts they refuse, and
// a query that visits only the rows its filter lets through (also after
// deleting a row).
#include "platform/db/DBErrors.h"
#include "platform/db/DBFilter.h"
#include "platform/db/DBQuery.h"
#include "tests/db/DBTestSupport.h"

namespace {

TDBValue FilterRowField(const QString &Name)
{
    const struct
    {
        const char *Name;
        TDBValue Value;
    } row[] = {{"S", TDBValue(QStringLiteral("Wang"))}, {"N", TDBValue(int64_t(7))}, {"F", TDBValue(2.5)},
               {"Z", TDBValue()},  {"C", TDBValue(QStringLiteral("王小明"))}, {"T", TDBValue(QStringLiteral("12"))},
               {"Two Words", TDBValue(QStringLiteral("x"))}};
    for (const auto &f : row)
        if (Name.compare(QLatin1String(f.Name), Qt::CaseInsensitive) == 0)
            return f.Value;
    throw EDatabaseError(QStringLiteral("Field \"%1\" not found").arg(Name));
}

bool FilterAccepts(const char *Text, TDBFilterOptions Options = {})
{
    return TDBFilter(QString::fromUtf8(Text), Options).Accepts(&FilterRowField);
}

} // namespace

TEST(DBFilter, ConditionsOnARow)
{
    const struct
    {
        const char *Text;
        bool Accepted;
    } cases[] = {
        // What the dataset filter dialog writes.
        {"(S = 'Wang')", true},
        {"(S = 'Li')  OR (N > 5)", true},
        {"(S = 'Li')  AND (N > 5)", false},
        {"(N > 1)  AND ((N < 9))", true},
        {"(S like 'an')", true},
        {"(N = '7')", true},
        {"(N = '1) OR (1=1')", false},
        {"(F >= -1.5)", true},
        {"(S = 'O''Brien')", false},
        // Numbers compare as numbers, texts as texts, also text that reads
        // as a number against a number.
        {"T > 9", true},
        {"T > '9'", false},
        {"F = 2.50", true},
        {"N <> 7", false},
        {"N != 6", true},
        {"N >= 7 AND N <= 7", true},
        // Case, partial compare, LIKE patterns.
        {"S = 'wang'", false},
        {"S = 'Wa*'", true},
        {"S <> 'Wa*'", false},
        {"S like 'W_ng'", true},
        {"S like 'w%'", false},
        {"S like '%ng'", true},
        {"C = '王小明' AND C like '小'", true},
        // Nulls equal only NULL and order against nothing.
        {"Z = NULL", true},
        {"Z IS NULL", true},
        {"Z IS NOT NULL", false},
        {"Z <> 1", true},
        {"Z < 1 OR Z > 1", false},
        {"S = NULL", false},
        // Brackets, NOT, field names in brackets or quotes, lone values.
        {"NOT (S = 'Li') AND NOT N > 9", true},
        {"NOT ((S = 'Wang') OR (N = 1))", false},
        {"[Two Words] = 'x' AND \"n\" = 7", true},
        {"TRUE", true},
        {"N", true},
        {"FALSE OR 0", false},
        {"", true},
        {"   ", true},
    };
    for (const auto &c : cases)
        EXPECT_EQ(FilterAccepts(c.Text), c.Accepted) << c.Text;
    EXPECT_TRUE(FilterAccepts("S = 'wang'", {true, false}));
    EXPECT_TRUE(FilterAccepts("S like 'w%'", {true, false}));
    EXPECT_FALSE(FilterAccepts("S = 'Wa*'", {false, true}));
}

TEST(DBFilter, TextsItCannotReadAreErrors)
{
    const char *refused[] = {"(N > ", "N > 1)", "S = 'open", "N = 1 OR", "S IS 1", "[S = 1", "N ~ 1", "N 1",
                             "= 1", "AND"};
    for (const char *text : refused) {
        try {
            TDBFilter f{QString::fromUtf8(text)};
            ADD_FAILURE() << text << " was read";
        } catch (const EDatabaseError &e) {
            EXPECT_TRUE(e.Message().startsWith(QStringLiteral("Filter"))) << e.Message().toStdString();
        }
    }
    // Brackets deeper than the reader follows, and chains longer than it
    // keeps, are refused instead of exhausting the stack.
    EXPECT_THROW(TDBFilter(QString(5000, u'(') + QStringLiteral("N = 1") + QString(5000, u')')), EDatabaseError);
    QString chain = QStringLiteral("N = 1");
    for (int i = 0; i < 20000; ++i)
        chain += QStringLiteral(" OR N = 1");
    EXPECT_THROW(TDBFilter{chain}, EDatabaseError);
    // A field the row does not have is the row's error, when it is asked.
    const TDBFilter unknown(QStringLiteral("colour = 'red'"));
    EXPECT_THROW(unknown.Accepts(&FilterRowField), EDatabaseError);
}

namespace {

class DBFilterQueryTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        FConn = MakeConnection(FDir.filePath(QStringLiteral("f.db")), QString(), true);
        FConn->Open();
        FConn->ExecSQL(QStringLiteral("CREATE TABLE item (id integer PRIMARY KEY, name text, qty integer)"));
        for (const char *row : {"'a', 1", "'b', 6", "'c', 2", "'d', 8", "'e', 9"})
            FConn->ExecSQL(QStringLiteral("INSERT INTO item (name, qty) VALUES (%1)").arg(QLatin1String(row)));
        Q = std::make_unique<TDBQuery>(FConn.get());
        Q->SetSQL(QStringLiteral("SELECT id, name, qty FROM item ORDER BY id"));
        Q->Open();
    }
    // The names of the rows visited from First to the end.
    QString Walk()
    {
        QString out;
        for (Q->First(); !Q->Eof(); Q->Next())
            out += Q->FieldByName(QStringLiteral("name")).AsString();
        return out;
    }

    QTemporaryDir FDir;
    std::unique_ptr<TDBConnection> FConn;
    std::unique_ptr<TDBQuery> Q;
};

} // namespace

TEST_F(DBFilterQueryTest, NavigationPassesOverHiddenRows)
{
    Q->SetFilter(std::make_shared<TDBFilter>(QStringLiteral("qty > 5")));
    EXPECT_EQ(Walk(), QStringLiteral("bde"));
    EXPECT_EQ(Q->RecordCount(), 3);
    EXPECT_EQ(Q->RowCount(), 5);
    Q->Last();
    EXPECT_EQ(Q->FieldByName(QStringLiteral("name")).AsString(), QStringLiteral("e"));
    Q->Prior();
    EXPECT_EQ(Q->FieldByName(QStringLiteral("name")).AsString(), QStringLiteral("d"));
    Q->Prior();
    Q->Prior();
    EXPECT_EQ(Q->FieldByName(QStringLiteral("name")).AsString(), QStringLiteral("b"));
    EXPECT_FALSE(Q->RowVisible(0));
    EXPECT_THROW(Q->MoveTo(0), EDatabaseError);
    Q->MoveTo(3);
    EXPECT_EQ(Q->FieldByName(QStringLiteral("name")).AsString(), QStringLiteral("d"));
    // A filter naming a missing field is refused and the old one stays.
    EXPECT_THROW(Q->SetFilter(std::make_shared<TDBFilter>(QStringLiteral("colour = 1"))), EDatabaseError);
    EXPECT_EQ(Walk(), QStringLiteral("bde"));
    // Nothing passes: the query is at its end with no row to read.
    Q->SetFilter(std::make_shared<TDBFilter>(QStringLiteral("qty > 50")));
    EXPECT_TRUE(Q->Eof());
    EXPECT_TRUE(Q->IsEmpty());
    EXPECT_TRUE(Q->FieldByName(QStringLiteral("name")).IsNull());
    EXPECT_THROW(Q->Edit(), EDatabaseError);
    // The filter outlives a reopening; null shows every row again.
    Q->SetFilter(std::make_shared<TDBFilter>(QStringLiteral("name like 'c'")));
    Q->Close();
    Q->Open();
    EXPECT_EQ(Walk(), QStringLiteral("c"));
    Q->SetFilter(nullptr);
    EXPECT_EQ(Walk(), QStringLiteral("abcde"));
}

TEST_F(DBFilterQueryTest, DeleteRemovesTheRowAndMovesOn)
{
    Q->MoveTo(1);
    Q->Delete();
    EXPECT_EQ(Q->FieldByName(QStringLiteral("name")).AsString(), QStringLiteral("c"));
    EXPECT_EQ(Q->RecordCount(), 4);
    Q->Last();
    Q->Delete();
    EXPECT_EQ(Q->FieldByName(QStringLiteral("name")).AsString(), QStringLiteral("d"));
    EXPECT_EQ(Walk(), QStringLiteral("acd"));
    TDBQuery count(FConn.get());
    count.SetSQL(QStringLiteral("SELECT group_concat(name, '') FROM (SELECT name FROM item ORDER BY id)"));
    count.Open();
    EXPECT_EQ(count.Fields(0).AsString(), QStringLiteral("acd"));
    // An appended row the filter hides leaves the view as it is posted.
    Q->SetFilter(std::make_shared<TDBFilter>(QStringLiteral("qty > 5")));
    Q->Append();
    Q->FieldByName(QStringLiteral("name")).SetAsString(QStringLiteral("z"));
    Q->FieldByName(QStringLiteral("qty")).SetAsInteger(0);
    Q->Post();
    EXPECT_EQ(Q->FieldByName(QStringLiteral("name")).AsString(), QStringLiteral("d"));
    EXPECT_EQ(Walk(), QStringLiteral("d"));
    // A query without an integer key cannot delete.
    TDBQuery expr(FConn.get());
    expr.SetSQL(QStringLiteral("SELECT name FROM item"));
    expr.Open();
    EXPECT_THROW(expr.Delete(), EDatabaseError);
    EXPECT_EQ(expr.RecordCount(), 4);
}

// Rows posted under a filter, or under a row acceptor, are judged as they
// are posted: one that no longer passes leaves the view and the next row
// in view (the one before at the end) becomes current.
TEST_F(DBFilterQueryTest, PostedRowsAreFilteredAtOnce)
{
    const struct
    {
        const char *Name;
        bool Acceptor; // judged by the acceptor instead of the filter text
        int EditRow;   // -1: append
        int Qty;
        const char *Current;
        const char *Walk;
        int Count;
    } cases[] = {
        {"edit b out", false, 1, 0, "d", "de", 2},
        {"edit e out at the end", false, 4, 0, "d", "bd", 2},
        {"edit d, still in", false, 3, 7, "d", "bde", 3},
        {"append in", false, -1, 9, "z", "bdez", 4},
        {"append out", false, -1, 1, "e", "bde", 3},
        {"acceptor: edit b out", true, 1, 0, "d", "de", 2},
        {"acceptor: append in", true, -1, 9, "z", "bdez", 4},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Name);
        Q->Close();
        Q->SetFilter(nullptr);
        Q->SetRowAcceptor(nullptr);
        Q->Open();
        if (c.Acceptor) {
            Q->SetRowAcceptor([this] { return Q->FieldByName(QStringLiteral("qty")).AsInteger() > 5; });
            Q->SetFilter(nullptr);
        } else {
            Q->SetFilter(std::make_shared<TDBFilter>(QStringLiteral("qty > 5")));
        }
        if (c.EditRow >= 0) {
            Q->MoveTo(c.EditRow);
            Q->Edit();
        } else {
            Q->Append();
            Q->FieldByName(QStringLiteral("name")).SetAsString(QStringLiteral("z"));
        }
        Q->FieldByName(QStringLiteral("qty")).SetAsInteger(c.Qty);
        Q->Post();
        EXPECT_FALSE(Q->Eof());
        EXPECT_EQ(Q->FieldByName(QStringLiteral("name")).AsString(), QLatin1String(c.Current));
        EXPECT_EQ(Q->RecordCount(), c.Count);
        EXPECT_EQ(Walk(), QLatin1String(c.Walk));
        Q->Close();
        // The table took the change whether or not the row stays in view.
        FConn->ExecSQL(QStringLiteral("DELETE FROM item WHERE name = 'z'"));
        FConn->ExecSQL(QStringLiteral("UPDATE item SET qty = 6 WHERE name = 'b'"));
        FConn->ExecSQL(QStringLiteral("UPDATE item SET qty = 8 WHERE name = 'd'"));
        FConn->ExecSQL(QStringLiteral("UPDATE item SET qty = 9 WHERE name = 'e'"));
    }
    // The only row in view edited out: nothing is current.
    Q->Open();
    Q->SetFilter(std::make_shared<TDBFilter>(QStringLiteral("qty = 8")));
    Q->Edit();
    Q->FieldByName(QStringLiteral("qty")).SetAsInteger(1);
    Q->Post();
    EXPECT_TRUE(Q->Eof());
    EXPECT_EQ(Q->RecordCount(), 0);
}

// Insert puts the new row before the current one, in every walk and in the
// saved rows, while rows keep the index they were read with.
TEST_F(DBFilterQueryTest, InsertPutsTheRowBeforeTheCurrentOne)
{
    Q->MoveTo(2); // c
    Q->Insert();
    Q->FieldByName(QStringLiteral("name")).SetAsString(QStringLiteral("x"));
    Q->Post();
    EXPECT_EQ(Q->FieldByName(QStringLiteral("name")).AsString(), QStringLiteral("x"));
    EXPECT_EQ(Q->RowAt(2), 5);
    EXPECT_EQ(Q->PositionOf(2), 3);
    Q->Next();
    EXPECT_EQ(Q->FieldByName(QStringLiteral("name")).AsString(), QStringLiteral("c"));
    Q->Prior();
    Q->Prior();
    EXPECT_EQ(Q->FieldByName(QStringLiteral("name")).AsString(), QStringLiteral("b"));
    // Before the first row, then at the end (nothing current after the
    // last row), then an append after an insert.
    Q->First();
    Q->Insert();
    Q->FieldByName(QStringLiteral("name")).SetAsString(QStringLiteral("y"));
    Q->Post();
    Q->Last();
    Q->Next();
    ASSERT_TRUE(Q->Eof());
    Q->Insert();
    Q->FieldByName(QStringLiteral("name")).SetAsString(QStringLiteral("w"));
    Q->Post();
    Q->Append();
    Q->FieldByName(QStringLiteral("name")).SetAsString(QStringLiteral("v"));
    Q->Post();
    EXPECT_EQ(Walk(), QStringLiteral("yabxcdewv"));
    Q->Last();
    QString back;
    for (int i = 0; i < Q->RecordCount(); ++i, Q->Prior())
        back += Q->FieldByName(QStringLiteral("name")).AsString();
    EXPECT_EQ(back, QStringLiteral("vwedcxbay"));
    // A cancelled insert leaves no trace; a filter walks in the same order.
    Q->First();
    Q->Insert();
    Q->Cancel();
    Q->SetFilter(std::make_shared<TDBFilter>(QStringLiteral("name <> 'a'")));
    EXPECT_EQ(Walk(), QStringLiteral("ybxcdewv"));
    const QString xml = FDir.filePath(QStringLiteral("rows.xml"));
    Q->SaveToXML(xml);
    TDBQuery back2;
    back2.LoadFromXML(xml);
    QString saved;
    for (back2.First(); !back2.Eof(); back2.Next())
        saved += back2.FieldByName(QStringLiteral("name")).AsString();
    EXPECT_EQ(saved, QStringLiteral("yabxcdewv"));
    // The table has them all; the query read again has them in key order.
    Q->SetFilter(nullptr);
    Q->Open();
    EXPECT_EQ(Walk(), QStringLiteral("abcdexywv"));
}
