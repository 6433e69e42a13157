// Comma-separated export and import of table jsb.
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "app/AppDataModule.h"
#include "app/AppDatabase.h"

namespace {

// Each test gets a temporary folder with a new database in it, so no test sees another's rows.
// Export and import run on real files in that folder, and the table is read back through the query
// the export uses.
class AppTransferTest : public ::testing::Test
{
protected:
    // A fatal failure here makes the framework skip the test body, so no test runs on a database
    // that failed to start.
    void SetUp() override { ASSERT_EQ(FDb.Start().Kind, TStartupResult::Created); }

    // Joins the values of each row with bars, so an empty last value shows as a trailing bar:
    // "1|a,b|张 三|0012|".
    QStringList Rows()
    {
        TDBQuery q;
        FDb.OpenTransferRows(q);
        QStringList rows;
        for (; !q.Eof(); q.Next()) {
            QStringList values;
            for (int i = 0; i < q.FieldCount(); ++i)
                values << q.Fields(i).AsString();
            rows << values.join(QLatin1Char('|'));
        }
        return rows;
    }

    // A file that can't be opened reads as empty, so callers notice it by their own checks on the
    // content.
    QByteArray Read(const QString &file)
    {
        QFile f(file);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

    // Opening truncates the file, so nothing of an earlier case remains. QFile closes on return,
    // which puts the bytes on disk before the import opens the file.
    void Write(const QString &file, const QByteArray &bytes)
    {
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }

    // The order matters: FDb is built from FConn and the folder's path, so both must come before
    // it.
    QTemporaryDir FDir;
    TDBConnection FConn;
    TAppDatabase FDb{FConn, FDir.path()};
};

TEST(DelStr, RemovesEveryOccurrenceSearchingFromTheStart)
{
    // In "aabb", removing the middle "ab" joins a new "ab", which a single forward pass would
    // leave behind.
    const struct
    {
        const char *part, *text, *result;
    } cases[] = {
        {",", "a,b,,c", "abc"}, {"ab", "aabb", ""}, {"x", "", ""}, {"", "keep", "keep"}, {"，", "中，文", "中文"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(DelStr(QString::fromUtf8(c.part), QString::fromUtf8(c.text)), QString::fromUtf8(c.result)) << c.text;
}

TEST_F(AppTransferTest, ExportWritesOneLinePerRowAndImportReadsItBack)
{
    FDb.InsertTransferRow({QStringLiteral("1"), QStringLiteral("a,b"), QStringLiteral("张 三"), QStringLiteral("0012"), QString()});
    FDb.InsertTransferRow({QStringLiteral("2"), QStringLiteral("\"q\""), QStringLiteral("x"), QStringLiteral("p w"), QStringLiteral("n")});
    // Text that looks like SQL must come back as a plain value, with the table intact.
    FDb.InsertTransferRow({QStringLiteral("3"), QStringLiteral("t"), QStringLiteral("y"), QStringLiteral("z"), QStringLiteral("'; drop table jsb; --")});
    const QString file = FDir.filePath(QStringLiteral("out.csv"));
    TDBQuery q;
    FDb.OpenTransferRows(q);
    ASSERT_TRUE(Query2CSV(q, file));
    const QByteArray bytes = Read(file);
    const QList<QByteArray> lines = bytes.split('\n');
    // Fatal on a mismatch, because the checks below index up to lines[4].
    ASSERT_EQ(lines.size(), 5); // four lines and nothing after the last break
    EXPECT_EQ(lines[0], QByteArray("FID,biaoti,name,passw,beizhu,\r"));
    // Commas, blanks and quotes are quoted, not dropped.
    EXPECT_EQ(lines[1], QString::fromUtf8("1,\"a,b\",\"张 三\",0012,,\r").toUtf8());
    // A quote inside a value is doubled and the whole value is wrapped, so "q" with its own quotes
    // gets three on each side.
    EXPECT_EQ(lines[2], QByteArray("2,\"\"\"q\"\"\",x,\"p w\",n,\r"));
    EXPECT_TRUE(lines[4].isEmpty());

    // Emptied first, so the rows compared below can come only from the file.
    FConn.ExecSQL(QStringLiteral("delete from jsb"));
    QString error;
    EXPECT_TRUE(SaveToDB(FDb, file, &error)) << error.toStdString();
    // Blanks stay inside their value; nothing shifts into the next column.
    EXPECT_EQ(Rows(), QStringList({QStringLiteral("1|a,b|张 三|0012|"), QStringLiteral("2|\"q\"|x|p w|n"),
                                   QStringLiteral("3|t|y|z|'; drop table jsb; --")}));

    // A query that was never opened is refused before any file is created.
    TDBQuery closed;
    EXPECT_FALSE(Query2CSV(closed, FDir.filePath(QStringLiteral("none.csv"))));
    EXPECT_FALSE(QFileInfo::exists(FDir.filePath(QStringLiteral("none.csv"))));
}

TEST_F(AppTransferTest, ImportIsAllOrNothingAndNamesTheBadLine)
{
    const QString file = FDir.filePath(QStringLiteral("in.csv"));
    const struct
    {
        const char *name;
        const char *text;
        bool ok;
        int rows;
        const char *says;
    } cases[] = {
        {"quoted comma", "h\r\n1,\"x,y\",\"a \"\"b\"\"\",p,n,\r\n\r\n", true, 1, ""},
        {"gbk file", "h\r\n2,\xd6\xd0\xce\xc4,a,b,c,\r\n", true, 1, ""},
        // One transaction: a bad line keeps the good lines before it out too.
        {"too few items", "h\r\n1,a,b,c,d,\r\n2,a,b,\r\n", false, 0, "第 3 行有 3 项"},
        // A quoted line break belongs to its value; lines are still counted.
        {"quoted break", "h\r\n1,\"a\r\nb\",x,y,z,\r\n2,a,\r\n", false, 0, "第 4 行有 2 项"},
        {"line feeds only", "h\n1,a,b,c,d,\n2,a,b,c,d,\n", true, 2, ""},
        {"too many items", "h\r\n1,a,b,c,d,e,\r\n", false, 0, "第 2 行有 6 项"},
        {"header only", "FID,biaoti,name,passw,beizhu,\r\n", true, 0, ""},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        FConn.ExecSQL(QStringLiteral("delete from jsb"));
        Write(file, QByteArray(c.text));
        QString error;
        EXPECT_EQ(SaveToDB(FDb, file, &error), c.ok) << error.toStdString();
        EXPECT_EQ(Rows().size(), c.rows);
        EXPECT_TRUE(error.contains(QString::fromUtf8(c.says))) << error.toStdString();
    }
    // The loop above checks row counts only; these two imports check the values themselves.
    FConn.ExecSQL(QStringLiteral("delete from jsb"));
    Write(file, "h\r\n1,\"x,y\",\"a \"\"b\"\"\",p,n,\r\n");
    ASSERT_TRUE(SaveToDB(FDb, file));
    EXPECT_EQ(Rows(), QStringList(QStringLiteral("1|x,y|a \"b\"|p|n")));
    // These bytes are not valid UTF-8, so the import has to read them as GBK to get 中文.
    Write(file, "h\r\n2,\xd6\xd0\xce\xc4,a,b,c,\r\n");
    FConn.ExecSQL(QStringLiteral("delete from jsb"));
    ASSERT_TRUE(SaveToDB(FDb, file));
    EXPECT_EQ(Rows(), QStringList(QStringLiteral("2|中文|a|b|c")));

    QString error;
    EXPECT_FALSE(SaveToDB(FDb, FDir.filePath(QStringLiteral("missing.csv")), &error));
    EXPECT_TRUE(error.contains(QStringLiteral("missing.csv")));
}

} // namespace
