// dqtool designer's preview of a report whose build fails: the message
// comes in a box, as the program shows it, not a short report in silence.
#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include "tests/designerui/DesignerWindowBench.h"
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
