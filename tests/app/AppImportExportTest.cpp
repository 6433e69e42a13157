// Import, export, backup and restore over a real encrypted database in a
// temporary working folder: the cores, the spreadsheet readers and the
// template window's actions answered by the fake UI.
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "app/AppDataModule.h"
#include "app/AppDatabase.h"
#include "app/AppImportExport.h"
#include "app/TemplateWindow.h"
#include "app/AddressBook.h"
#include "app/DataModule.h"
#include "app/PasswordDialog.h"
#include "app/PrintWindow.h"
#include "app/SheetImport.h"
#include "tests/app/AppFixture.h"
#include "tests/support/TestFiles.h"
#include "tests/support/FakeUi.h"

namespace {

// Moves rows of jsb and placename out of and into an encrypted database, and swaps the database
// file for its backup. The first fixture calls the cores directly: rows are inserted, written with
// Query2CSV or SaveToXML, deleted from the table, read back through SaveToDB, ImportXml or
// ImportSheetFile, and compared as joined strings. The deletion in between matters, since without
// it the old rows could pass for imported ones. The second fixture logs in through the program's
// forms and triggers the same work as actions, with a fake UI choosing files, answering questions
// and recording the message texts.
QString SheetFixtures()
{
    // The slash at the end lets callers append a bare file name, as in SheetFixtures() +
    // "categories.xlsx".
    return DQFixturePath(QStringLiteral("sheets")) + QLatin1Char('/');
}


// Values a careless export or import mangles.
const QStringList Hostile = {
    QStringLiteral("a,b"), QStringLiteral("say \"hi\""), QStringLiteral("line1\r\nline2"), QStringLiteral("lf\nonly"),
    QStringLiteral("张 三"), QStringLiteral("0012"), QStringLiteral(" lead and trail "), QStringLiteral("'; drop table jsb; --"),
    QStringLiteral(","), QStringLiteral("\""), QString(),
};

// Gives a test its own started database and works on the cores without any window. The connection
// that Start opens stays open, so a test can run SQL at once; only the restore tests log in first.
class AppImportExportTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A fatal failure in SetUp makes the test framework skip the test body, so no test runs on
        // a database that was not made.
        ASSERT_EQ(FDb.Start().Kind, TStartupResult::Created);
    }

    QString Path(const QString &name) const { return FDir.filePath(name); }

    // Turns a result into one string per record, the columns joined by '|' in select order, so
    // that whole tables compare in one expectation. The separator is not escaped: test values must
    // not contain '|', or a value would look like two columns. No order is asked for in the
    // default query, and the comparisons do depend on the order of the records.
    QStringList Rows(const QString &sql = QStringLiteral("select FID,biaoti,name,passw,beizhu from jsb"))
    {
        TDBQuery q(&FConn);
        q.SetSQL(sql);
        q.Open();
        QStringList rows;
        for (; !q.Eof(); q.Next()) {
            QStringList values;
            for (int i = 0; i < q.FieldCount(); ++i)
                values << q.Fields(i).AsString();
            rows << values.join(QLatin1Char('|'));
        }
        return rows;
    }

    // Spreads the 11 hostile values so that each one lands once in each of the four text columns.
    // Row i gets FID i + 1 and four neighbouring values, wrapping at the end of the list: FID 11
    // holds the empty value, then "a,b", the quoted greeting and the CRLF text; FID 8 has the
    // empty value in the last column, right before the line end.
    void FillHostile()
    {
        for (int i = 0; i < Hostile.size(); ++i)
            FDb.InsertTransferRow({QString::number(i + 1), Hostile[i], Hostile[(i + 1) % Hostile.size()],
                                   Hostile[(i + 2) % Hostile.size()], Hostile[(i + 3) % Hostile.size()]});
    }

    // The order of these three members counts. The folder must exist before FDb takes its path,
    // and destruction runs backwards, so the database and its connection are gone before the
    // folder is deleted.
    QTemporaryDir FDir;
    TDBConnection FConn;
    TAppDatabase FDb{FConn, FDir.path()};
};

// The case "ab" in "aabb" fixes how the search goes on: taking out the inner "ab" leaves a new
// "ab", which must go too, so the result is empty. A single pass over the text would leave "ab".
// An empty part has to return the text unchanged.
TEST(DelStr, RemovesEveryOccurrenceSearchingFromTheStart)
{
    const struct
    {
        const char *part, *text, *result;
    } cases[] = {
        {",", "a,b,,c", "abc"}, {"ab", "aabb", ""}, {"x", "", ""}, {"", "keep", "keep"}, {"，", "中，文", "中文"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(DelStr(QString::fromUtf8(c.part), QString::fromUtf8(c.text)), QString::fromUtf8(c.result)) << c.text;
}

// Checks the exact bytes of the file before reading it back. A round trip alone would not notice a
// mistake that the writer and the reader share.
TEST_F(AppImportExportTest, ExportWritesOneLinePerRowAndImportReadsItBack)
{
    FDb.InsertTransferRow({QStringLiteral("1"), QStringLiteral("a,b"), QStringLiteral("张 三"), QStringLiteral("0012"), QString()});
    FDb.InsertTransferRow({QStringLiteral("2"), QStringLiteral("\"q\""), QStringLiteral("x"), QStringLiteral("p w"), QStringLiteral("n")});
    FDb.InsertTransferRow({QStringLiteral("3"), QStringLiteral("t"), QStringLiteral("y"), QStringLiteral("z"), QStringLiteral("'; drop table jsb; --")});
    const QString file = FDir.filePath(QStringLiteral("out.csv"));
    TDBQuery q;
    FDb.OpenTransferRows(q);
    ASSERT_TRUE(Query2CSV(q, file));
    const QByteArray bytes = DQReadFile(file);
    const QList<QByteArray> lines = bytes.split('\n');
    ASSERT_EQ(lines.size(), 5); // four lines and nothing after the last break
    // The last field has a comma after it as well, so an empty beizhu shows as two commas before
    // the carriage return in the next line. The carriage return is still there because the split
    // was made at the line feed.
    EXPECT_EQ(lines[0], QByteArray("FID,biaoti,name,passw,beizhu,\r"));
    // Commas, blanks and quotes are quoted, not dropped.
    EXPECT_EQ(lines[1], QString::fromUtf8("1,\"a,b\",\"张 三\",0012,,\r").toUtf8());
    // A quote inside a value is doubled and the whole value is then wrapped: "q" with its own
    // quotes becomes three quotes, q, three quotes.
    EXPECT_EQ(lines[2], QByteArray("2,\"\"\"q\"\"\",x,\"p w\",n,\r"));
    EXPECT_TRUE(lines[4].isEmpty());

    FConn.ExecSQL(QStringLiteral("delete from jsb"));
    QString error;
    EXPECT_TRUE(SaveToDB(FDb, file, &error)) << error.toStdString();
    // Blanks stay inside their value; nothing shifts into the next column.
    EXPECT_EQ(Rows(), QStringList({QStringLiteral("1|a,b|张 三|0012|"), QStringLiteral("2|\"q\"|x|p w|n"),
                                   QStringLiteral("3|t|y|z|'; drop table jsb; --")}));

    // A query that was not opened has nothing to export. The call must return false before it
    // creates the file, so no empty file is left for someone to import.
    TDBQuery closed;
    EXPECT_FALSE(Query2CSV(closed, FDir.filePath(QStringLiteral("none.csv"))));
    EXPECT_FALSE(QFileInfo::exists(FDir.filePath(QStringLiteral("none.csv"))));
}

// Runs small files through SaveToDB, first for the outcome, the row count and the error text, then
// some of them again for the stored values. A record needs five values and may end in one more
// comma: "1,a,b,c,d," and "1,a,b,c,d" both pass. "1,a,b,c," passes too, as its last value is
// empty, while "1,a,b,c" has only four and is refused.
TEST_F(AppImportExportTest, ImportIsAllOrNothingAndNamesTheBadLine)
{
    const QString file = FDir.filePath(QStringLiteral("in.csv"));
    const struct
    {
        const char *name;
        const char *text;
        bool ok;
        // Rows in jsb after the import. Zero together with ok is the file with only a header line,
        // which is no error.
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
        // As other programs write it: no comma after the last field.
        {"no trailing comma", "FID,biaoti,name,passw,beizhu\r\n1,a,b,c,d\r\n2,a,b,c,d\r\n", true, 2, ""},
        {"lines with and without", "h\r\n1,a,b,c,d,\r\n2,a,b,c,d\r\n", true, 2, ""},
        {"empty last field", "h\r\n1,a,b,c,\r\n", true, 1, ""},
        {"four without comma", "h\r\n1,a,b,c\r\n", false, 0, "第 2 行有 4 项"},
        {"six without comma", "h\r\n1,a,b,c,d,e\r\n", false, 0, "第 2 行有 6 项"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // The count below covers the whole table, so rows of the previous case have to go first.
        FConn.ExecSQL(QStringLiteral("delete from jsb"));
        DQWriteFile(file, QByteArray(c.text));
        QString error;
        EXPECT_EQ(SaveToDB(FDb, file, &error), c.ok) << error.toStdString();
        EXPECT_EQ(Rows().size(), c.rows);
        EXPECT_TRUE(error.contains(QString::fromUtf8(c.says))) << error.toStdString();
    }
    // From here the stored values are compared, which the loop does not do: a doubled quote must
    // come back as one, GBK bytes as readable text, and lines with and without the last comma must
    // fill the same columns.
    FConn.ExecSQL(QStringLiteral("delete from jsb"));
    DQWriteFile(file, "h\r\n1,\"x,y\",\"a \"\"b\"\"\",p,n,\r\n");
    ASSERT_TRUE(SaveToDB(FDb, file));
    EXPECT_EQ(Rows(), QStringList(QStringLiteral("1|x,y|a \"b\"|p|n")));
    // These four bytes are not valid UTF-8, so the reader has to take them as GBK to arrive at the
    // expected text. The comma after \xc4 also ends the escape: a letter from a to f or a digit in
    // its place would be read as part of the hex number.
    DQWriteFile(file, "h\r\n2,\xd6\xd0\xce\xc4,a,b,c,\r\n");
    FConn.ExecSQL(QStringLiteral("delete from jsb"));
    ASSERT_TRUE(SaveToDB(FDb, file));
    EXPECT_EQ(Rows(), QStringList(QStringLiteral("2|中文|a|b|c")));
    DQWriteFile(file, "h\r\n3,a,b,c,\r\n4,a,b,c,d\r\n");
    FConn.ExecSQL(QStringLiteral("delete from jsb"));
    ASSERT_TRUE(SaveToDB(FDb, file));
    EXPECT_EQ(Rows(), QStringList({QStringLiteral("3|a|b|c|"), QStringLiteral("4|a|b|c|d")}));

    // A file that cannot be found is reported through the return value and an error that names it,
    // not through an exception.
    QString error;
    EXPECT_FALSE(SaveToDB(FDb, FDir.filePath(QStringLiteral("missing.csv")), &error));
    EXPECT_TRUE(error.contains(QStringLiteral("missing.csv")));
}

TEST_F(AppImportExportTest, CsvAndXmlRoundTripsKeepHostileValues)
{
    FillHostile();
    const QStringList before = Rows();
    // Without this check a fill that did nothing would let two empty lists agree below.
    ASSERT_EQ(before.size(), Hostile.size());
    for (const bool csv : {true, false}) {
        SCOPED_TRACE(csv ? "csv" : "xml");
        const QString file = Path(csv ? QStringLiteral("out.csv") : QStringLiteral("out.XML"));
        TDBQuery q;
        FDb.OpenTransferRows(q);
        if (csv)
            ASSERT_TRUE(Query2CSV(q, file));
        else
            q.SaveToXML(file);
        // Emptied before the import, so that the rows compared at the end of the pass can only
        // come from the file.
        FConn.ExecSQL(QStringLiteral("delete from jsb"));
        if (csv) {
            QString error;
            EXPECT_TRUE(SaveToDB(FDb, file, &error)) << error.toStdString();
        } else {
            const TAppResult result = FDb.ImportXml(file);
            EXPECT_TRUE(result.Ok) << result.Message.toStdString();
            EXPECT_EQ(result.Message, QStringLiteral("导入XML文件成功"));
        }
        // Compares the order of the rows as well as their text. A lone line feed must not turn
        // into CRLF, "0012" must keep its zeros and " lead and trail " its outer blanks, in both
        // formats.
        EXPECT_EQ(Rows(), before);
    }
}

TEST_F(AppImportExportTest, XmlImportChecksFieldsAndIsAllOrNothing)
{
    // A dataset of other fields is refused before anything is written.
    const QString foreign = Path(QStringLiteral("foreign.XML"));
    {
        TDBQuery q(&FConn);
        // Takes five columns, as many as a transfer row has, so a check of the column count alone
        // would accept this file. The refusal has to come from the field names.
        q.SetSQL(QStringLiteral("select id,name,ty,paiID,id from kehu"));
        q.Open();
        q.SaveToXML(foreign);
    }
    TAppResult result = FDb.ImportXml(foreign);
    EXPECT_FALSE(result.Ok);
    EXPECT_TRUE(result.Message.contains(QStringLiteral("字段"))) << result.Message.toStdString();
    EXPECT_TRUE(Rows().isEmpty());

    // A failing record rolls back the ones before it: here a trigger
    // refuses the second record.
    FillHostile();
    const QString file = Path(QStringLiteral("rows.XML"));
    {
        TDBQuery q;
        FDb.OpenTransferRows(q);
        q.SaveToXML(file);
    }
    FConn.ExecSQL(QStringLiteral("delete from jsb"));
    // FID 2 is the second record of the file, so the first one is already inserted when the
    // trigger fires. In SQLite raise(abort) undoes only the failing statement and leaves the
    // transaction open; the first record disappears only if ImportXml rolls back itself. The
    // trigger stays for the rest of the test.
    FConn.ExecSQL(QStringLiteral("create trigger refuse before insert on jsb when new.FID = 2 "
                                 "begin select raise(abort, 'refused'); end"));
    result = FDb.ImportXml(file);
    EXPECT_FALSE(result.Ok);
    EXPECT_TRUE(result.Message.contains(QStringLiteral("第 2 条记录"))) << result.Message.toStdString();
    EXPECT_TRUE(Rows().isEmpty());

    result = FDb.ImportXml(Path(QStringLiteral("missing.XML")));
    EXPECT_FALSE(result.Ok);
    EXPECT_TRUE(result.Message.contains(QStringLiteral("missing.XML")));
    EXPECT_TRUE(result.Message.contains(QStringLiteral("无法读出"))) << result.Message.toStdString();

    // A broken file is said in Chinese with the place, not in the reader's
    // English.
    const QString broken = Path(QStringLiteral("broken.XML"));
    QByteArray cut = DQReadFile(file);
    // Keeps everything up to the first "<row>" plus 12 bytes, the 5 of the tag and 7 more, so the
    // file breaks off inside the first record. If the export named its rows differently, indexOf
    // would give -1 and only 11 bytes would remain, which is another case than the one meant here.
    cut.truncate(cut.indexOf("<row>") + 12);
    DQWriteFile(broken, cut);
    result = FDb.ImportXml(broken);
    EXPECT_FALSE(result.Ok);
    EXPECT_TRUE(result.Message.startsWith(QStringLiteral("文件“broken.XML”不是本程序导出的XML数据文件")))
        << result.Message.toStdString();
    EXPECT_TRUE(result.Message.contains(QStringLiteral("读到第 "))) << result.Message.toStdString();
    EXPECT_FALSE(result.Message.contains(QStringLiteral("dataset"))) << result.Message.toStdString();
    EXPECT_FALSE(result.Message.contains(QStringLiteral("line"))) << result.Message.toStdString();
    EXPECT_TRUE(Rows().isEmpty());
}

// Start makes both tables, so they are dropped by hand to get the older state. The imports must
// then create what they need before they write.
TEST_F(AppImportExportTest, MissingTransferTablesAreMade)
{
    // A database of an older program has neither table.
    FConn.ExecSQL(QStringLiteral("drop table jsb"));
    FConn.ExecSQL(QStringLiteral("drop table placename"));
    const QString file = Path(QStringLiteral("in.csv"));
    DQWriteFile(file, "FID,biaoti,name,passw,beizhu,\r\n7,a,b,c,d,\r\n");
    QString error;
    EXPECT_TRUE(SaveToDB(FDb, file, &error)) << error.toStdString();
    EXPECT_EQ(Rows(), QStringList(QStringLiteral("7|a|b|c|d")));

    // Both tables are dropped again, though a category import fills only placename. The last
    // expectation reads jsb, which would be an SQL error if the import had not made that table as
    // well.
    FConn.ExecSQL(QStringLiteral("drop table jsb"));
    FConn.ExecSQL(QStringLiteral("drop table placename"));
    const TAppResult result = ImportSheetFile(FDb, SheetFixtures() + QStringLiteral("categories.xlsx"), true);
    EXPECT_TRUE(result.Ok) << result.Message.toStdString();
    EXPECT_EQ(Rows(QStringLiteral("select Pid,caption from placename")).size(), 3);
    EXPECT_TRUE(Rows().isEmpty());
}

// Runs each workbook once as .xls and once as .xlsx against a single list of expected rows, so a
// difference between the two readers shows up as a failure of one extension. The expected rows
// also fix that an FID may be a fraction such as 3.5 and that codes like 0012 and 007 keep their
// zeros.
TEST_F(AppImportExportTest, SpreadsheetsGiveTheSameRowsInBothFormats)
{
    const QStringList jsb = {
        QStringLiteral("1|say \"hi\", ok|张 三|0012|line1\nline2"),
        QStringLiteral("2|O'Brien|李四|007|'; drop table jsb; --"),
        QStringLiteral("3.5|padded||0|中文，逗号"),
    };
    const struct
    {
        const char *file;
        // Chooses the target of the import, placename when true and jsb when false. The query at
        // the end of the loop follows the same flag.
        bool categories;
        bool ok;
        QStringList rows;
        const char *says;
    } cases[] = {
        {"jsb", false, true, jsb, ""},
        {"badfid", false, false, {}, "第 3 行的 FID“12a”不是数字"},
        {"empty", false, true, {}, ""},
        {"categories", true, true, {"0|顺丰速运", "0|EMS \"特快\"", "0|0571"}, ""},
    };
    for (const char *extension : {".xls", ".xlsx"}) {
        for (const auto &c : cases) {
            const QString file = SheetFixtures() + QString::fromLatin1(c.file) + QString::fromLatin1(extension);
            SCOPED_TRACE(file.toStdString());
            // Both tables are cleared for every file, because the second extension brings the same
            // rows again and would otherwise be compared with doubled lists.
            FConn.ExecSQL(QStringLiteral("delete from jsb"));
            FConn.ExecSQL(QStringLiteral("delete from placename"));
            const TAppResult result = ImportSheetFile(FDb, file, c.categories);
            EXPECT_EQ(result.Ok, c.ok) << result.Message.toStdString();
            EXPECT_TRUE(result.Message.contains(QString::fromUtf8(c.says))) << result.Message.toStdString();
            EXPECT_EQ(c.categories ? Rows(QStringLiteral("select Pid,caption from placename")) : Rows(), c.rows);
        }
    }
}

TEST_F(AppImportExportTest, DamagedWorkbooksGiveAClearError)
{
    const QByteArray xlsx = DQReadFile(SheetFixtures() + QStringLiteral("jsb.xlsx"));
    const QByteArray xls = DQReadFile(SheetFixtures() + QStringLiteral("jsb.xls"));
    // An unreadable fixture would give empty bytes, and the two cut cases would then only repeat
    // the empty file.
    ASSERT_FALSE(xlsx.isEmpty());
    ASSERT_FALSE(xls.isEmpty());
    const struct
    {
        const char *name;
        QByteArray bytes;
    } cases[] = {
        {"empty file", QByteArray()},
        {"text", QByteArray("FID,biaoti\r\n1,a\r\n")},
        {"cut zip", xlsx.left(xlsx.size() / 2)},
        {"cut xls", xls.left(xls.size() / 2)},
        {"zip without workbook", QByteArray("PK\x03\x04", 4) + QByteArray(64, '\0')},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // The same name serves all the cases, so the cut .xls bytes also arrive under an .xlsx
        // extension and must still end in an error that can be shown.
        const QString file = Path(QStringLiteral("bad.xlsx"));
        DQWriteFile(file, c.bytes);
        // Two layers are checked: the reader throws, and ImportSheetFile turns the failure into a
        // result whose message names the file. An exception that escaped there would end the test.
        EXPECT_THROW(ReadSheetRows(file, 6), ESheetError);
        const TAppResult result = ImportSheetFile(FDb, file, false);
        EXPECT_FALSE(result.Ok);
        EXPECT_TRUE(result.Message.contains(QStringLiteral("bad.xlsx"))) << result.Message.toStdString();
    }
    EXPECT_TRUE(Rows().isEmpty());
}

// Puts a different unusable backup in place for each case and expects Restore to leave the
// database bytes, the open connection and the backup itself as they were.
TEST_F(AppImportExportTest, RestoreRefusesABadBackupAndKeepsTheDatabase)
{
    ASSERT_TRUE(FDb.Login(QString::fromLatin1(AppInitialPassword)).Ok);
    ASSERT_TRUE(FDb.Backup().Ok);
    const QByteArray good = DQReadFile(FDb.BackupFile());

    // A backup of another database under another password.
    QTemporaryDir otherDir;
    TDBConnection otherConn;
    TAppDatabase other(otherConn, otherDir.path());
    ASSERT_EQ(other.Start().Kind, TStartupResult::Created);
    ASSERT_TRUE(other.ChangePassword(QString::fromLatin1(AppInitialPassword), QStringLiteral("other"),
                                     QStringLiteral("other")).Ok);
    // Closed first, since the file is read as plain bytes on the next line.
    otherConn.Close();
    const QByteArray foreign = DQReadFile(other.DatabaseFile());

    QByteArray damaged = good;
    // Flips bits in 64 bytes from the middle on. XOR with a value other than zero changes each of
    // them for certain, while the start of the file stays whole, so a check that looks only at the
    // beginning would miss the damage.
    for (qsizetype i = damaged.size() / 2; i < damaged.size() / 2 + 64; ++i)
        damaged[i] = char(damaged[i] ^ 0x5a);

    const struct
    {
        const char *name;
        bool present;
        QByteArray bytes;
        const char *says;
    } cases[] = {
        {"missing", false, {}, "找不到备份文件"},
        {"empty", true, {}, "空文件"},
        {"foreign", true, foreign, "请输入备份时的密码"},
        {"damaged", true, damaged, "Tavrix.bak"},
        {"cut", true, good.left(good.size() / 3), "Tavrix.bak"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(FDb.Login(QString::fromLatin1(AppInitialPassword)).Ok);
        // Makes the database differ from the backup taken before the loop. Were a backup restored
        // by mistake, the comparison of the bytes below would show it.
        FConn.ExecSQL(QStringLiteral("insert into kehu (ty, name) values (1, ?)"), {QString::fromLatin1(c.name)});
        // The bytes are taken while the connection is closed; the login that follows opens it
        // again, because the test also expects a refused restore to keep a live session.
        FConn.Close();
        const QByteArray current = DQReadFile(FDb.DatabaseFile());
        ASSERT_TRUE(FDb.Login(QString::fromLatin1(AppInitialPassword)).Ok);
        // Removes what the previous case left, so that "missing" really has no backup.
        QFile::remove(FDb.BackupFile());
        if (c.present)
            DQWriteFile(FDb.BackupFile(), c.bytes);
        const TRestoreResult result = FDb.Restore();
        EXPECT_FALSE(result.Ok);
        EXPECT_FALSE(result.SessionEnded);
        EXPECT_TRUE(FConn.Connected());
        EXPECT_TRUE(result.Message.contains(QString::fromUtf8(c.says))) << result.Message.toStdString();
        // Only a backup under another password asks again.
        EXPECT_EQ(result.NeedsPassword, std::string(c.name) == "foreign");
        // The backup under another password leads to a question, not a final refusal, so only the
        // other cases must say that the database is unchanged.
        if (!result.NeedsPassword) {
            EXPECT_TRUE(result.Message.contains(QStringLiteral("数据库没有改变"))) << result.Message.toStdString();
        }
        EXPECT_EQ(DQReadFile(FDb.DatabaseFile()), current);
        // The current file is set aside only when it is really replaced; a refused restore must
        // not leave such a file.
        EXPECT_FALSE(QFileInfo::exists(FDb.ReplacedFile()));
        if (c.present) {
            EXPECT_EQ(DQReadFile(FDb.BackupFile()), c.bytes);
        }
    }
}

TEST_F(AppImportExportTest, RestoreKeepsTheReplacedDatabaseAside)
{
    ASSERT_TRUE(FDb.Login(QString::fromLatin1(AppInitialPassword)).Ok);
    ASSERT_TRUE(FDb.Backup().Ok);
    // This row exists only in the current database. It makes the two files differ, so the
    // comparisons after the restore can tell which one ended up where.
    FConn.ExecSQL(QStringLiteral("insert into kehu (ty, name) values (1, '备份之后')"));
    FConn.Close();
    const QByteArray replaced = DQReadFile(FDb.DatabaseFile());
    // A journal left beside the current file (the program stopped in the
    // middle of a write) goes aside with it.
    DQWriteFile(FDb.DatabaseFile() + QStringLiteral("-journal"), QByteArray(512, 'j'));

    // Called with the connection closed, unlike in the test before: a restore does not need an
    // open session to succeed.
    const TRestoreResult result = FDb.Restore();
    ASSERT_TRUE(result.Ok) << result.Message.toStdString();
    EXPECT_FALSE(FConn.Connected());
    EXPECT_EQ(DQReadFile(FDb.DatabaseFile()), DQReadFile(FDb.BackupFile()));
    EXPECT_EQ(DQReadFile(FDb.ReplacedFile()), replaced);
    // SQLite finds a journal by the name of its database file. One that stayed here would be taken
    // for the journal of the restored file, so it must move along and get the name that belongs to
    // the file set aside.
    EXPECT_FALSE(QFileInfo::exists(FDb.DatabaseFile() + QStringLiteral("-journal")));
    EXPECT_EQ(DQReadFile(FDb.ReplacedFile() + QStringLiteral("-journal")), QByteArray(512, 'j'));
    ASSERT_TRUE(FDb.Login(QString::fromLatin1(AppInitialPassword)).Ok);
    EXPECT_TRUE(Rows(QStringLiteral("select name from kehu where name = '备份之后'")).isEmpty());
}

// The template window's actions, answered by the fake UI.
class ImportExportActionsTest : public AppFormsFixture
{
protected:
    // The order is fixed: the database must exist before the login, as a login does not create
    // one, and FLogin is set only by StartAndLogin. The actions then work on the login window's
    // own database, but on controls made here, so no template window is needed to trigger them.
    void SetUp() override
    {
        MakeDatabase();
        StartAndLogin();
        FWindow = std::make_unique<QWidget>();
        QWidget *w = FWindow.get();
        // Filled by position: backup, restore, export, import, sheet import, category import, then
        // the CSV and XML buttons. The six actions share one type, so a swapped pair would compile
        // and only show in the tests. The two radio buttons have the same parent, which makes Qt
        // uncheck one when the other is checked.
        const TImportExportControls controls{
            new QAction(QStringLiteral("备份"), w),  new QAction(QStringLiteral("恢复备份"), w),
            new QAction(QStringLiteral("导出"), w),  new QAction(QStringLiteral("导入"), w),
            new QAction(QStringLiteral("导入数据"), w), new QAction(QStringLiteral("导入分类"), w),
            new QRadioButton(QStringLiteral("CVS"), w), new QRadioButton(QStringLiteral("XML"), w),
        };
        FActions = new TAppImportExport(w, FLogin->Database(), controls,
                                        [] {
                                            // Looked up at the time of the call, not when the
                                            // actions are built, and answered with null when there
                                            // is no data module.
                                            TDataModule *data = AppForms().dataModule;
                                            return data ? &data->workQuery : nullptr;
                                        },
                                        [this] { ++FTreeFills; });
        FC = &FActions->Controls;
    }

    // Returns only the first column, read over the login window's connection. After a restore that
    // connection is closed, so a test has to log in again before it calls this.
    QStringList Rows(const QString &sql)
    {
        TDBQuery q(&FLogin->connection);
        q.SetSQL(sql);
        q.Open();
        QStringList rows;
        for (; !q.Eof(); q.Next())
            rows << q.Fields(0).AsString();
        return rows;
    }

    // Built after the base fixture's message recorder and destroyed before it. The tests of this
    // class read the messages from here and not from FBoxes.
    TFakeUi FUi;
    std::unique_ptr<QWidget> FWindow;
    TAppImportExport *FActions = nullptr;
    const TImportExportControls *FC = nullptr;
    int FTreeFills = 0;
};

TEST_F(ImportExportActionsTest, ExportThenImportInEachFormat)
{
    FLogin->Database().InsertTransferRow(QStringList{QStringLiteral("5"), QStringLiteral("a,b"), QStringLiteral("c d"),
                                                      QStringLiteral("\"e\""), QStringLiteral("0012")});
    // The second pass exports the row that the first one imported, so a value lost in the CSV pass
    // would also be missing in the XML pass.
    for (QRadioButton *format : {FC->csvRadio, FC->xmlRadio}) {
        SCOPED_TRACE(format->text().toStdString());
        format->setChecked(true);
        FUi.BoxTexts.clear();
        // Cancelled: nothing happens.
        FUi.FileAnswer = false;
        FC->exportAction->trigger();
        EXPECT_TRUE(FUi.BoxTexts.isEmpty());

        // The default extension is added to a bare name.
        FUi.FileAnswer = true;
        FUi.FileName = Path(QStringLiteral("export"));
        FC->exportAction->trigger();
        // The added extensions differ in case, .csv and .XML, which matters on file systems that
        // tell case apart.
        const QString written = Path(format == FC->csvRadio ? QStringLiteral("export.csv")
                                                                       : QStringLiteral("export.XML"));
        EXPECT_TRUE(QFileInfo::exists(written));
        EXPECT_EQ(FUi.BoxTexts, QStringList(QStringLiteral("导出文件成功")));

        FLogin->connection.ExecSQL(QStringLiteral("delete from jsb"));
        FUi.FileName = written;
        FC->importAction->trigger();
        EXPECT_EQ(FUi.BoxTexts.last(), (format == FC->csvRadio ? QStringLiteral("导入CSV成功")
                                                                          : QStringLiteral("导入XML文件成功")) +
                                           QStringLiteral("\n共导入 1 行。"));
        // Joined in SQL because Rows reads a single column. In SQLite a null in any part would
        // make the whole text null, so the expected string also shows that the four values are
        // there.
        EXPECT_EQ(Rows(QStringLiteral("select biaoti||'|'||name||'|'||passw||'|'||beizhu from jsb")),
                  QStringList(QStringLiteral("a,b|c d|\"e\"|0012")));
    }

    // A failing import says so and names the line.
    const QString bad = Path(QStringLiteral("bad.csv"));
    // Has three items on the second line, the comma at the end not counted, so the import must
    // refuse it and name that line.
    DQWriteFile(bad, "h\r\n1,a,b,\r\n");
    FC->csvRadio->setChecked(true);
    FUi.FileName = bad;
    FC->importAction->trigger();
    EXPECT_TRUE(FUi.BoxTexts.last().contains(QStringLiteral("第 2 行"))) << FUi.BoxTexts.last().toStdString();
}

TEST_F(ImportExportActionsTest, SpreadsheetActionsReportAndRefillTheTree)
{
    FUi.FileAnswer = true;
    FUi.FileName = SheetFixtures() + QStringLiteral("categories.xls");
    FC->importCategoriesAction->trigger();
    EXPECT_EQ(FUi.BoxTexts.last(), QStringLiteral("数据导入成功!\n共导入 3 行。"));
    EXPECT_EQ(FTreeFills, 1);
    EXPECT_EQ(Rows(QStringLiteral("select caption from placename")).size(), 3);

    FUi.FileName = SheetFixtures() + QStringLiteral("badfid.xlsx");
    FC->importSheetAction->trigger();
    EXPECT_TRUE(FUi.BoxTexts.last().startsWith(QStringLiteral("导入数据出错！请检查文件的格式是否正确！")));
    EXPECT_TRUE(FUi.BoxTexts.last().contains(QStringLiteral("第 3 行")));
    EXPECT_TRUE(Rows(QStringLiteral("select FID from jsb")).isEmpty());
    // Still 1 from the category import: a failed import does not fill the tree again.
    EXPECT_EQ(FTreeFills, 1);
}

TEST_F(ImportExportActionsTest, BackupAndRestoreAskAndReport)
{
    FC->backupAction->trigger();
    EXPECT_EQ(FUi.BoxTexts.last(), QStringLiteral("备份文件文件为：Tavrix.bak 已经生成！"));
    // Added after the backup, this row tells the two databases apart: it must still be there after
    // the declined restore and be gone after the real one.
    FLogin->connection.ExecSQL(QStringLiteral("insert into kehu (ty, name) values (1, '之后')"));

    // Declined: still logged in, nothing replaced.
    FUi.BoxAnswer = mrNo;
    FC->restoreAction->trigger();
    EXPECT_TRUE(FLogin->connection.Connected());
    EXPECT_EQ(Rows(QStringLiteral("select name from kehu where name = '之后'")).size(), 1);

    // The windows of the session stay open until the restore.
    const QList<QWidget *> session = {AppForms().printWindow, AppForms().templateWindow, AppForms().addressBook,
                                      AppForms().passwordDialog};
    for (QWidget *window : session)
        window->show();
    // Showing the print window can start a tree fill on a worker. Waiting for it here keeps that
    // work from running into the restore, which closes the connection.
    WaitForTree();
    // Typed in on purpose, so that the empty field expected later proves that the restore cleared
    // it.
    FLogin->passwordEdit->setText(QStringLiteral("580217"));
    FUi.BoxAnswer = mrYes;
    FUi.BoxTexts.clear();
    FC->restoreAction->trigger();
    // One question before the restore and one report after it.
    ASSERT_EQ(FUi.BoxTexts.size(), 2);
    EXPECT_TRUE(FUi.BoxTexts[0].contains(QStringLiteral("Tavrix.bak")));
    // The clerk is told where the replaced database went.
    const QString aside = FLogin->Database().ReplacedFile();
    EXPECT_TRUE(QFileInfo::exists(aside));
    EXPECT_EQ(FUi.BoxTexts[1], QStringLiteral("备份文件已经恢复，请重新登录！\n恢复前的数据库已另存为“%1”；"
                                              "确认恢复的数据无误后，可以删除这个文件。")
                                   .arg(QDir::toNativeSeparators(aside)));
    EXPECT_FALSE(FLogin->connection.Connected());
    EXPECT_TRUE(FLogin->isVisible());
    EXPECT_TRUE(FLogin->passwordEdit->text().isEmpty());
    for (QWidget *window : session)
        EXPECT_FALSE(window->isVisible()) << window->windowTitle().toStdString();
    // The session's windows are hidden and the login window is back, but that must not count as
    // the end of the program.
    EXPECT_EQ(FQuits, 0);
    // The restore ended the session, so the query on the next line needs a new login; it goes
    // straight to the database and not through the window.
    ASSERT_TRUE(FLogin->Database().Login(QString::fromLatin1(AppInitialPassword)).Ok);
    EXPECT_TRUE(Rows(QStringLiteral("select name from kehu where name = '之后'")).isEmpty());
}

TEST_F(ImportExportActionsTest, ARestoreThatCannotBeDoneKeepsTheSession)
{
    AppForms().printWindow->show();
    AppForms().templateWindow->show();
    WaitForTree();
    FUi.BoxAnswer = mrYes;
    // No backup: said at once, nothing asked.
    FC->restoreAction->trigger();
    // Exactly one message: the absence of a backup is noticed before the question is put.
    ASSERT_EQ(FUi.BoxTexts.size(), 1);
    EXPECT_TRUE(FUi.BoxTexts[0].startsWith(QStringLiteral("找不到备份文件"))) << FUi.BoxTexts[0].toStdString();
    EXPECT_TRUE(FUi.BoxTexts[0].contains(QStringLiteral("数据库没有改变"))) << FUi.BoxTexts[0].toStdString();
    // A damaged backup: asked, refused; the database stays open under the
    // windows, which go on working.
    DQWriteFile(FLogin->Database().BackupFile(), QByteArray(4096, '\0'));
    FUi.BoxTexts.clear();
    FC->restoreAction->trigger();
    ASSERT_EQ(FUi.BoxTexts.size(), 2);
    EXPECT_TRUE(FUi.BoxTexts[1].contains(QStringLiteral("已损坏"))) << FUi.BoxTexts[1].toStdString();
    // The casts give both windows the common type that the list in the loop needs.
    for (QWidget *window : {static_cast<QWidget *>(AppForms().printWindow), static_cast<QWidget *>(AppForms().templateWindow)})
        EXPECT_TRUE(window->isVisible());
    EXPECT_TRUE(FLogin->connection.Connected());
    // Reading the seed row shows that the connection still works, which Connected alone would not
    // prove.
    EXPECT_EQ(Rows(QStringLiteral("select name from kehu")).size(), 1);
    EXPECT_EQ(FQuits, 0);
}

// Checks the wiring of the program's own template window, where the other tests of this fixture
// use controls they made themselves. Backup is the action triggered, as it asks for no file name
// and leaves a file that can be looked for.
TEST_F(ImportExportActionsTest, TemplateWindowServesItsActions)
{
    TTemplateWindow *window = AppForms().templateWindow;
    ASSERT_NE(window, nullptr);
    for (QAction *action : {window->backupAction, window->restoreAction, window->exportAction, window->importAction,
                            window->importSheetAction, window->importCategoriesAction})
        EXPECT_TRUE(action->isEnabled()) << action->text().toStdString();
    EXPECT_TRUE(window->exportButton->isEnabled());
    window->backupAction->trigger();
    EXPECT_EQ(FUi.BoxTexts.last(), QStringLiteral("备份文件文件为：Tavrix.bak 已经生成！"));
    EXPECT_TRUE(QFileInfo::exists(FLogin->Database().BackupFile()));
}

} // namespace
