// dqtool designer's preview of a report whose build fails: the message
// comes in a box, as the program shows it, not a short report in silence;
// the answers a play gives end with it.
#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>
#include <cstdio>

#include "tests/designerui/DesignerWindowBench.h"
#include "report/engine/Pages.h"
#include "report/model/MemoView.h"
#include "tools/dqtool/DesignerCommands.h"

TEST(DesignerToolPreview, AFailedBuildShowsItsMessage)
{
    TFakeUi ui;
    TFakeWindowHost host(DQWindowHostWithDesigner());
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("broken.dqf")), events = dir.filePath(QStringLiteral("p.events"));
    {
        TDQReport report;
        TDQReportPage *page = templateparts::AddPage(report);
        page->CreateName(false);
        templateparts::LabelBand<TDQBandReportTitle>(page, QStringLiteral("Title"), 10);
        report.Script()->SetText(QStringLiteral("begin\r\n  NoSuchRoutine(1);\r\nend."));
        report.SaveToFile(file);
    }
    {
        QFile f(events);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("click 300 60\nanswer ok\nkey P ctrl\n");
    }
    ASSERT_EQ(DQToolDesigner({file, QStringLiteral("--tab"), QStringLiteral("2"), QStringLiteral("--play"), events,
                              QStringLiteral("--save"), dir.filePath(QStringLiteral("out.dqf"))}),
              0);
    ASSERT_FALSE(ui.BoxTexts.isEmpty());
    EXPECT_TRUE(ui.BoxTexts.join(u'\n').contains(QStringLiteral("NoSuchRoutine"))) << ui.BoxTexts.join(u'\n').toStdString();
    EXPECT_TRUE(ui.BoxCalls.value(0).startsWith(QStringLiteral("错误|"))) << ui.BoxCalls.value(0).toStdString();
}

// An answer a play gave and no dialog took is said, and ends with its play:
// the next play in the same program has its dialog cancelled, not answered
// by the left-over.
TEST(DesignerToolPreview, AnAnswerNoDialogTookEndsWithItsPlay)
{
    TFakeUi ui;
    TFakeWindowHost host(DQWindowHostWithDesigner());
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("memo.dqf"));
    {
        TDQReport report;
        TDQReportPage *page = templateparts::AddPage(report);
        page->CreateName(false);
        templateparts::Add<TDQMemoView>(page, QStringLiteral("LeftMemo"), 10, 10, 30, 6);
        report.SaveToFile(file);
    }
    const auto play = [&](const char *Name, const char *Events) {
        const QString events = dir.filePath(QString::fromLatin1(Name));
        QFile f(events);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(Events);
        f.close();
        testing::internal::CaptureStdout();
        const int code = DQToolDesigner({file, QStringLiteral("--tab"), QStringLiteral("2"), QStringLiteral("--select"),
                                         QStringLiteral("LeftMemo"), QStringLiteral("--play"), events,
                                         QStringLiteral("--save"), dir.filePath(QStringLiteral("out.dqf"))});
        std::fflush(stdout);
        const std::string out = testing::internal::GetCapturedStdout();
        EXPECT_EQ(code, 0) << out;
        return QString::fromStdString(out);
    };
    EXPECT_TRUE(play("first.events", "answer ok\n").contains(QStringLiteral("answer ok not used (no dialog asked)")));
    const QString second = play("second.events", "key Return ctrl\n");
    EXPECT_TRUE(second.contains(QStringLiteral("cancelled (no answer given)"))) << second.toStdString();
}

// A report started from nothing: dqtool designer on a file that does not
// exist yet opens an empty report under that name; a played Ctrl+Shift+Z
// is the redo a person's key gives.
TEST(DesignerToolPreview, ANewFileOpensEmptyAndPlayedKeysAreThePersonsKeys)
{
    TFakeUi ui;
    TFakeWindowHost host(DQWindowHostWithDesigner());
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("NEW.dqf")), events = dir.filePath(QStringLiteral("p.events")),
                  out = dir.filePath(QStringLiteral("out.dqf"));
    {
        QFile f(events);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("tool Memo\nclick 200 150\nkey Z ctrl\nkey Z shift ctrl\n");
    }
    testing::internal::CaptureStdout();
    const int code = DQToolDesigner({file, QStringLiteral("--tab"), QStringLiteral("2"), QStringLiteral("--play"), events,
                                     QStringLiteral("--save"), out});
    std::fflush(stdout);
    const std::string said = testing::internal::GetCapturedStdout();
    ASSERT_EQ(code, 0) << said;
    TDQReport saved;
    saved.FShowErrorMsg = false;
    ASSERT_TRUE(saved.LoadFromFile(out)) << saved.ErrorMsg.toStdString();
    int memos = 0;
    for (int i = 0; i < saved.Pages()->Count(); ++i)
        for (TDQView *v : saved.Pages()->Pages(i)->PageObjects())
            memos += dynamic_cast<TDQMemoView *>(v) != nullptr;
    EXPECT_EQ(memos, 1) << "the memo undone was not redone";
}
