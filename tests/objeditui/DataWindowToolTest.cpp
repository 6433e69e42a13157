// dqtool editor insert-fields and report-data on a template with the data
// sets of --db/--query: the lists printed, the dragged text, the grabs.
#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include "report/engine/DQReport.h"
#include "tests/support/TemplateParts.h"
#include "tests/support/TestFiles.h"

TEST(DataWindowTool, InsertFieldsAndReportDataOnQueryDataSets)
{
    ASSERT_TRUE(DQToolBuilt()) << "dqtool is not built beside the test";
    QTemporaryDir dir;
    // Kept so that the end of the test can put it back; later tests in this process would
    // otherwise see the temporary directory.
    const QByteArray oldConfig = qgetenv("XDG_CONFIG_HOME");
    qputenv("XDG_CONFIG_HOME", dir.filePath(QStringLiteral("cfg")).toUtf8());
    const QString file = dir.filePath(QStringLiteral("t.dqf"));
    {
        // The report lives in its own block, so it is gone before the tool opens the file.
        TDQReport r;
        templateparts::AddPage(r);
        r.SaveToFile(file);
    }
    // A plain SQLite file with one table: CREATE TABLE orders(Id INTEGER,
    // "Ship To" TEXT) and one row. Copied: the tool opens it for writing.
    const QString db = dir.filePath(QStringLiteral("orders.db"));
    ASSERT_TRUE(QFile::copy(DQFixturePath(QStringLiteral("designer/orders.db")), db));
    // QFile::copy carries the permissions over, so the copy of a read-only fixture would be
    // read-only too.
    QFile::setPermissions(db, QFile::ReadOwner | QFile::WriteOwner);
    // Each query is given as name=SQL. Cust selects a constant and needs no table.
    const QStringList data = {QStringLiteral("--db"), db, QStringLiteral("--query"),
                              QStringLiteral("Orders=SELECT * FROM orders"), QStringLiteral("--query"),
                              QStringLiteral("Cust=SELECT 'y' AS Name")};

    const QString grab = dir.filePath(QStringLiteral("fields.png"));
    // The choice names the data set and the field, split by a bar; the printed lists mark both
    // with a star.
    ToolRun run = RunTool(QStringList{QStringLiteral("editor"), QStringLiteral("insert-fields"), file} + data +
                          QStringList{QStringLiteral("--choose"), QStringLiteral("Orders|Ship To"),
                                      QStringLiteral("--grab"), grab});
    EXPECT_EQ(run.Code, 0) << run.Out.toStdString();
    // Cust is listed before Orders although its query is given second.
    EXPECT_TRUE(run.Out.startsWith(QString::fromUtf8("upper:\n  Cust\n* Orders\n  系统变量\nlower:\n  Id\n* Ship To\n")))
        << run.Out.toStdString();
    EXPECT_TRUE(run.Out.contains(QStringLiteral("drag: [Orders.\"Ship To\"]")));
    EXPECT_TRUE(QFile::exists(grab));

    // Run without data sets and with a choice that matches no row: the tool must fail with code 1.
    run = RunTool(QStringList{QStringLiteral("editor"), QStringLiteral("insert-fields"), file, QStringLiteral("--choose"),
                              QStringLiteral("Nothing")});
    EXPECT_EQ(run.Code, 1);

    run = RunTool(QStringList{QStringLiteral("editor"), QStringLiteral("report-data"), file} + data +
                  QStringList{QStringLiteral("--press"), QStringLiteral("ok"), QStringLiteral("--grab"),
                              dir.filePath(QStringLiteral("data.png"))});
    EXPECT_EQ(run.Code, 0) << run.Out.toStdString();
    EXPECT_TRUE(run.Out.contains(QStringLiteral("enabled:\nOK\n"))) << run.Out.toStdString();
    EXPECT_TRUE(QFile::exists(dir.filePath(QStringLiteral("data.png"))));
    // A variable that was not set reads as a null array and has to be unset again, not set to an
    // empty value.
    if (oldConfig.isNull())
        qunsetenv("XDG_CONFIG_HOME");
    else
        qputenv("XDG_CONFIG_HOME", oldConfig);
}
