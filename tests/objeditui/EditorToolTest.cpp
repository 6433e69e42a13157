// dqtool editor: OK writes the template, Cancel writes nothing.
#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include "tests/support/TestFiles.h"
#include "report/engine/CalcMemoView.h"
#include "report/model/PictureView.h"
#include "tests/support/TemplateParts.h"

// Drives dqtool's editor command through RunTool and judges each run by its exit code, its printed
// output and the files it leaves. Two templates come first: a small one with a band and a memo,
// and a richer one with an object for each editor kind in the table. The OK and Cancel runs, the
// loop over the kinds, the find window and an unknown object name then follow. The closing dump
// reads the file saved by the OK run, so it depends on that run having worked. XDG_CONFIG_HOME
// stays redirected throughout and is put back at the end.
TEST(EditorTool, OkWritesAndCancelWritesNothing)
{
    ASSERT_TRUE(DQToolBuilt()) << "dqtool is not built beside the test";
    QTemporaryDir dir;
    // The editor's settings go to a configuration folder of the test's own.
    const QByteArray oldConfig = qgetenv("XDG_CONFIG_HOME");
    qputenv("XDG_CONFIG_HOME", dir.filePath(QStringLiteral("cfg")).toUtf8());
    const QString file = dir.filePath(QStringLiteral("t.dqf"));
    const QString rich = dir.filePath(QStringLiteral("rich.dqf"));
    {
        TDQReport r;
        TDQReportPage *page = templateparts::AddPage(r);
        auto *band = templateparts::AddBand<TDQBandMasterData>(page, "MasterData1", 10);
        templateparts::AddMemo(page, band, "Memo1", "[Price]");
        // Saved at this point so that t.dqf holds just the band and the memo. The same report then
        // grows by three objects and is saved again as rich.dqf.
        r.SaveToFile(file);
        templateparts::AddBand<TDQBandGroupHeader>(page, "GroupHeader1", 0, 8);
        templateparts::Add<TDQCalcMemoView>(page, "Calc1", 40, 10, 20, 5);
        templateparts::Add<TDQPictureView>(page, "Picture1", 0, 40, 20, 20);
        r.SaveToFile(rich);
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

    // Every kind opens on its object and, left alone, is cancelled.
    const char *const kinds[][2] = {{"expr", "Memo1"},       {"format", "Memo1"}, {"memo", "Memo1"},
                                    {"band", "MasterData1"}, {"group", "GroupHeader1"}, {"calc", "Calc1"},
                                    {"highlight", "Memo1"},  {"picture", "Picture1"}, {"strings", "Memo1"},
                                    {"frame", "Memo1"}};
    for (const auto &[kind, object] : kinds) {
        const QString grab = dir.filePath(QString::fromLatin1(kind) + QStringLiteral(".png"));
        run = RunTool({"editor", kind, rich, "--object", object, "--grab", grab});
        EXPECT_EQ(run.Code, 0) << kind;
        // endsWith is stricter than contains: Cancel has to be the last line printed.
        EXPECT_TRUE(run.Out.endsWith(QStringLiteral("Cancel\n"))) << kind << run.Out.toStdString();
        EXPECT_TRUE(QFile::exists(grab)) << kind;
    }

    // The find window is not modal: it searches for the object's first line.
    const QString findGrab = dir.filePath(QStringLiteral("find.png"));
    run = RunTool({"editor", "find", file, "--object", "Memo1", "--grab", findGrab});
    EXPECT_EQ(run.Code, 0) << run.Out.toStdString();
    EXPECT_TRUE(run.Out.endsWith(QStringLiteral("1 found\n"))) << run.Out.toStdString();
    EXPECT_TRUE(QFile::exists(findGrab));

    // A name that no object in the template has must end in exit code 1.
    run = RunTool({"editor", "memo", file, "--object", "Nope"});
    EXPECT_EQ(run.Code, 1);
    run = RunTool({"dump-dqf", ok});
    EXPECT_TRUE(run.Out.contains(QStringLiteral("Memo1"))) << run.Out.toStdString();
    // qgetenv returns a null array for a variable that was not set, which differs from one set to
    // an empty value, so that case is restored by removing the variable.
    if (oldConfig.isNull())
        qunsetenv("XDG_CONFIG_HOME");
    else
        qputenv("XDG_CONFIG_HOME", oldConfig);
}
