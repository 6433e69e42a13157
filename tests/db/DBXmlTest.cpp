// XML storage of query rows: round trips and refused files.
#include "platform/db/DBQuery.h"
#include "tests/db/DBTestSupport.h"

namespace {

// Saves query rows as XML, loads them into a query that has no connection, and feeds the loaded
// records back into a table. A second test loads malformed files and expects each to raise an
// error that names the file and tells what is wrong. Each test gets a new database with an empty
// table jsb in its own temporary directory, and its XML files lie beside that database.
class DBXmlTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        FConn = MakeConnection(FDir.filePath(QStringLiteral("x.db")), QStringLiteral("k"), true);
        FConn->Open();
        // passw and beizhu have no declared type, so SQLite applies no conversion and a blob, a
        // text or a float can sit in the same column.
        FConn->ExecSQL(QStringLiteral("CREATE TABLE jsb (FID integer, biaoti varchar(50), name varchar(50), passw, beizhu)"));
    }

    QString Path(const QString &name) const { return FDir.filePath(name); }

    QTemporaryDir FDir;
    // Declared after FDir, so it is destroyed first and the database is closed before its
    // directory is removed.
    std::unique_ptr<TDBConnection> FConn;
};

TEST_F(DBXmlTest, RowsComeBackWithTheirKindsAndCopyIntoATableByPosition)
{
    // Each text tries something XML could lose: markup and quotes, a carriage return that parsers
    // normalise, control characters XML 1.0 cannot hold, a CDATA end mark and a lone space. "0012"
    // must stay text and not turn into the number 12.
    const std::vector<std::vector<TDBValue>> rows = {
        {1, QStringLiteral("<title> & \"quotes\" 'single'"), QStringLiteral("0012"), TDBValue(), 2.5},
        {2, QStringLiteral("line\r\nbreak\ttab"), QStringLiteral("ctrl\x01\x1f"), QByteArray("\0\xff", 2), QString()},
        {3, QStringLiteral("]]> <!-- -->"), QStringLiteral("中文 名"), QStringLiteral(" "), -1e300},
    };
    for (const auto &row : rows)
        FConn->ExecSQL(QStringLiteral("insert into jsb values (?,?,?,?,?)"), row);
    TDBQuery source(FConn.get());
    source.SetSQL(QStringLiteral("select FID,biaoti,name,passw,beizhu from jsb "));
    source.Open();
    const QString file = Path(QStringLiteral("out.XML"));
    source.SaveToXML(file);

    TDBQuery loaded;
    loaded.LoadFromXML(file);
    ASSERT_EQ(loaded.FieldCount(), 5);
    EXPECT_EQ(loaded.Fields(1).FieldName(), QStringLiteral("biaoti"));
    ASSERT_EQ(loaded.RecordCount(), 3);
    // Record and expected row advance together, which relies on the load leaving the query on its
    // first record.
    for (size_t r = 0; r < rows.size(); ++r, loaded.Next())
        for (int c = 0; c < 5; ++c)
            EXPECT_TRUE(loaded.Fields(c).Value() == rows[r][size_t(c)]) << r << "," << c << " " << loaded.Fields(c).AsString().toStdString();
    loaded.First();
    loaded.Edit();
    EXPECT_THROW(loaded.Fields(0).SetAsInteger(5), EDatabaseError) << "a loaded file is not a table";
    loaded.Cancel();

    // The import: append each record to the target, field by field.
    FConn->ExecSQL(QStringLiteral("delete from jsb"));
    TDBQuery target(FConn.get());
    target.SetSQL(QStringLiteral("select FID,biaoti,name,passw,beizhu from jsb"));
    target.Open();
    for (loaded.First(); !loaded.Eof(); loaded.Next()) {
        target.Append();
        // Fields are matched by index alone, so both queries must list their columns in the same
        // order.
        for (int c = 0; c < loaded.FieldCount(); ++c)
            target.Fields(c).SetValue(loaded.Fields(c).Value());
        target.Post();
    }
    // Opening again runs the select anew; the rows held from before the delete would prove nothing
    // about the import.
    source.Open();
    ASSERT_EQ(source.RecordCount(), 3);
    EXPECT_EQ(source.Fields(2).AsString(), QStringLiteral("0012"));
    source.Next();
    EXPECT_EQ(source.Fields(3).AsBytes(), QByteArray("\0\xff", 2));
}

TEST_F(DBXmlTest, ForeignOrDamagedFilesAreRefusedWithThePlace)
{
    const QByteArray head = "<?xml version=\"1.0\"?><dataset version=\"1\"><fields><field name=\"a\"/><field name=\"b\"/></fields>";
    struct Case
    {
        const char *name;
        QByteArray bytes;
        const char *says;
    };
    // head declares the two fields a and b, so a complete row needs exactly two values. The last
    // string of a case is only a fragment the message must contain.
    const Case cases[] = {
        {"empty", "", "line 1"},
        {"not xml", "FID,biaoti,\r\n1,2,\r\n", "dataset"},
        {"other root", "<?xml version=\"1.0\"?><table/>", "no <dataset>"},
        {"newer version", "<dataset version=\"2\"><fields/></dataset>", "unknown version"},
        {"too few values", head + "<row><value kind=\"integer\">1</value></row></dataset>", "1 values for 2 fields"},
        {"too many values", head + "<row><value kind=\"null\"/><value kind=\"null\"/><value kind=\"null\"/></row></dataset>",
         "more values"},
        {"bad integer", head + "<row><value kind=\"integer\">1x</value><value kind=\"null\"/></row></dataset>", "bad integer"},
        {"bad base64", head + "<row><value kind=\"blob\">@@@</value><value kind=\"null\"/></row></dataset>", "bad blob"},
        {"unknown kind", head + "<row><value kind=\"date\">1</value><value kind=\"null\"/></row></dataset>", "unknown value kind"},
        {"cut short", head + "<row><value kind=\"text\">ab", "line"},
        {"nested element", head + "<row><value kind=\"text\"><b>x</b></value></row></dataset>", "line"},
    };
    const QString file = Path(QStringLiteral("in.xml"));
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Every case overwrites the same file, so the path expected in the message stays the same.
        DQWriteFile(file, c.bytes);
        TDBQuery q;
        try {
            q.LoadFromXML(file);
            ADD_FAILURE() << "loaded";
        } catch (const EDatabaseError &e) {
            EXPECT_TRUE(e.Message().contains(file)) << e.Message().toStdString();
            EXPECT_TRUE(e.Message().contains(QLatin1String(c.says))) << e.Message().toStdString();
        }
        // A refused file must not leave the query open on the rows read before the error.
        EXPECT_FALSE(q.Active());
    }
    TDBQuery q;
    EXPECT_THROW(q.LoadFromXML(Path(QStringLiteral("missing.xml"))), EDBIOError);
}

} // namespace
