// dqtool editor: OK writes the template, Cancel writes nothing.
#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include "tests/support/TestFiles.h"
#include "tests/support/TemplateParts.h"

TEST(EditorTool, OkWritesAndCancelWritesNothing)
{
    if (!DQToolBuilt())
        GTEST_SKIP() << "dqtool not built";
    QTemporaryDir dir;
    // The editor's settings go to a configuration folder of the test's own.
    const QByteArray oldConfig = qgetenv("XDG_CONFIG_HOME");
    qputenv("XDG_CONFIG_HOME", dir.filePath(QStringLiteral("cfg")).toUtf8());
    const QString file = dir.filePath(QStringLiteral("t.dqf"));
    {
        TDQReport r;
        TDQReportPage *page = templateparts::AddPage(r);
        auto *band = templateparts::AddBand<TDQBandMasterData>(page, "MasterData1", 10);
        templateparts::AddMemo(page, band, "Memo1", "[Price]");
        r.SaveToFile(file);
    }
    const QString ok = dir.filePath(QStringLiteral("ok.dqf"));
    const QString cancel = dir.filePath(QStringLiteral("cancel.dqf"));
    const QString png = dir.filePath(QStringLiteral("band.png"));

    ToolRun run = RunTool({"editor", "band", file, "--object", "MasterData1", "--grab", png, "--press", "ok",
                           "--save", ok});
    EXPECT_EQ(run.Code, 0) << run.Out.toStdString();
    EXPECT_TRUE(run.Out.contains(QStringLiteral("OK")));
    EXPECT_TRUE(QFile::exists(png));
    EXPECT_TRUE(QFile::exists(ok));

    run = RunTool({"editor", "memo", file, "--object", "Memo1", "--press", "cancel", "--save", cancel});
    EXPECT_EQ(run.Code, 0);
    EXPECT_TRUE(run.Out.contains(QStringLiteral("Cancel")));
    EXPECT_FALSE(QFile::exists(cancel));

    run = RunTool({"editor", "memo", file, "--object", "Nope"});
    EXPECT_EQ(run.Code, 1);
    run = RunTool({"dump-dqf", ok});
    EXPECT_TRUE(run.Out.contains(QStringLiteral("Memo1"))) << run.Out.toStdString();
    if (oldConfig.isNull())
        qunsetenv("XDG_CONFIG_HOME");
    else
        qputenv("XDG_CONFIG_HOME", oldConfig);
}
