// dqtool editor on the designer's report dialogs: each opens on the
// template, is grabbed and answers as pressed.
#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include "report/engine/DQReport.h"
#include "tests/support/TemplateParts.h"
#include "tests/support/TestFiles.h"

// Runs dqtool's editor command on the report-wide dialogs and on object editors given the wrong
// kind of object. The first test writes a small template and a folder holding one damaged template
// file, then runs a table of dialog kinds with the button to press and a text the output must
// contain. The second test expects exit code 1, an error naming the object and no picture file.
// Both judge the tool by its output, exit code and files alone.
TEST(ReportDialogTool, EveryDialogOpensAndAnswers)
{
    ASSERT_TRUE(DQToolBuilt()) << "dqtool is not built beside the test";
    QTemporaryDir dir;
    const QByteArray oldConfig = qgetenv("XDG_CONFIG_HOME");
    qputenv("XDG_CONFIG_HOME", dir.filePath(QStringLiteral("cfg")).toUtf8());
    const QString file = dir.filePath(QStringLiteral("t.dqf"));
    {
        TDQReport r;
        TDQReportPage *page = templateparts::AddPage(r);
        // The page already has a page header, and the band-type dialog is expected to report that
        // kind as "off".
        templateparts::AddBand<TDQBandPageHeader>(page, "PageHeader1", 10);
        // The report-info case looks for this title in the tool's output.
        r.ReportInfo.Title = QStringLiteral("运单");
        r.SaveToFile(file);
    }
    const QString templates = dir.filePath(QStringLiteral("templates"));
    ASSERT_TRUE(QDir().mkpath(templates));
    {
        // Two bytes are no template. The first new-report case expects this entry to be listed
        // with an error while the tool still exits with 0.
        QFile bad(templates + QStringLiteral("/Broken.dqt"));
        ASSERT_TRUE(bad.open(QIODevice::WriteOnly));
        bad.write("xx");
    }

    // Each row gives the dialog, the button to press and a text to look for. A kind may appear
    // twice, to check two parts of its output or two buttons.
    const struct
    {
        const char *Kind;
        const char *Press;
        const char *Says;  // a line the output holds
    } cases[] = {
        {"new-report", "cancel", "entry Broken ERROR damaged file"},
        {"new-report", "ok", "Cancel"},  // nothing chosen: OK stays off
        {"fields", "cancel", "Cancel"},
        {"band-type", "ok", "off PageHeader"},
        {"band-type", "ok", "ReportTitle"},  // the first kind on offer
        {"save-template", "cancel", "Cancel"},
        {"options", "ok", "unit 2 grid 0.1 0.1 4 4"},
        {"report-info", "ok", "运单"},
    };
    for (const auto &c : cases) {
        const QString grab = dir.filePath(QString::fromLatin1(c.Kind) + QStringLiteral(".png"));
        // new-report and band-type each run twice under the same picture name. Without the
        // removal, the file from the first run would satisfy the exists check of the second.
        QFile::remove(grab);
        const ToolRun run = RunTool({"editor", c.Kind, file, "--templates", templates, "--grab", grab, "--press", c.Press});
        EXPECT_EQ(run.Code, 0) << c.Kind << run.Err.toStdString();
        EXPECT_TRUE(run.Out.contains(QString::fromUtf8(c.Says))) << c.Kind << "\n" << run.Out.toStdString();
        EXPECT_TRUE(QFile::exists(grab)) << c.Kind;
    }
    qputenv("XDG_CONFIG_HOME", oldConfig);
}

// An object editor asked for an object it does not edit refuses with a
// message and status 1, and grabs nothing.
TEST(ReportDialogTool, EditorRefusesAnObjectOfAnotherKind)
{
    ASSERT_TRUE(DQToolBuilt()) << "dqtool is not built beside the test";
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("t.dqf"));
    {
        TDQReport r;
        TDQReportPage *page = templateparts::AddPage(r);
        auto *band = templateparts::AddBand<TDQBandPageHeader>(page, "PageHeader1", 10);
        templateparts::AddMemo(page, band, "Memo1", "text");
        r.SaveToFile(file);
    }
    // Memo1 is in the template, so the refusal concerns its kind and not a missing name.
    for (const char *kind : {"calc", "picture", "band"}) {
        const QString grab = dir.filePath(QString::fromLatin1(kind) + QStringLiteral(".png"));
        const ToolRun run = RunTool({"editor", kind, file, "--object", "Memo1", "--grab", grab});
        EXPECT_EQ(run.Code, 1) << kind << run.Out.toStdString();
        EXPECT_TRUE(run.Err.contains("\"Memo1\" is not ")) << kind << run.Err.toStdString();
        // The dialog must not have run at all, not even to be cancelled.
        EXPECT_FALSE(run.Out.contains("Cancel")) << kind;
        EXPECT_FALSE(QFile::exists(grab)) << kind;
    }
}
