// dqtool waybill over a database whose address table is a view that never
// ends: the tool's time limit stops the statement, and the error names it.
#include <QDir>
#include <QTemporaryDir>
#include <QTextStream>

#include "platform/db/DBConnection.h"
#include "tests/app/AppFixture.h"
#include "tools/dqtool/WaybillCommands.h"

namespace {

// The limit for one test, none again after it.
struct TDatabaseTimeLimit
{
    explicit TDatabaseTimeLimit(int Seconds) { DQSetDatabaseTimeLimit(Seconds); }
    ~TDatabaseTimeLimit() { DQSetDatabaseTimeLimit(0); }
};

} // namespace

TEST(WaybillTimeLimit, AnEndlessViewStopsAtTheToolsTimeLimit)
{
    TFakePrinterSystem printers;
    QTemporaryDir dir;
    {
        TDBConnection conn;
        TAppDatabase db(conn, dir.path());
        ASSERT_EQ(db.Start().Kind, TStartupResult::Created);
        db.InsertNode(TTreeTable(), 1, 0, QStringLiteral("顺丰"));
        db.SaveTemplate(1, SampleTemplate());
        db.SaveCustomer(std::nullopt, QStringLiteral("寄件人"), true);
        // Every customer has addresses without end: each row of the view
        // is made from the one before.
        conn.ExecSQL(QStringLiteral("DROP TABLE kehuaddress"));
        conn.ExecSQL(QStringLiteral(
            "CREATE VIEW kehuaddress AS WITH RECURSIVE r(n) AS (SELECT 1 UNION ALL SELECT n + 1 FROM r) "
            "SELECT n AS Id, k.Id AS kehuID, 'x' AS shname, '' AS youbian, '' AS gongsi, '' AS diqu, '' AS phone, "
            "'' AS TEL, 'a' AS address, '' AS beizu FROM r, kehu k"));
    }
    const TDatabaseTimeLimit limit(1);
    QString out, err;
    QTextStream outStream(&out), errStream(&err);
    const int rc = DQToolWaybill({QStringLiteral("--db"), QDir(dir.path()).filePath(QStringLiteral("Tavrix.db")),
                                  QStringLiteral("--password"), QStringLiteral("580217"), QStringLiteral("--template"),
                                  QStringLiteral("1"), QStringLiteral("--sender"), QStringLiteral("寄件人"),
                                  QStringLiteral("--out"), QDir(dir.path()).filePath(QStringLiteral("w.dqp"))},
                                 outStream, errStream);
    EXPECT_EQ(rc, 1);
    EXPECT_TRUE(err.contains(QStringLiteral("Time limit of 1 seconds spent: the database was stopped"))) << err.toStdString();
    EXPECT_FALSE(QFile::exists(QDir(dir.path()).filePath(QStringLiteral("w.dqp"))));
}
