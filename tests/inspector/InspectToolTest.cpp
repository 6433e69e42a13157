// dqtool inspect: values typed into rows and saved, refused values, shared
// rows of several objects.
#include <gtest/gtest.h>

#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>

#include "tests/support/TestFiles.h"

TEST(InspectToolTest, TypedValuesAreSavedAndARefusedOneSavesNothing)
{
    ASSERT_TRUE(DQToolBuilt()) << "dqtool is not built beside the test";
    QTemporaryDir dir;
    const QString file = DQFixturePath(QStringLiteral("dqf/waybill.dqf"));
    const QString out = dir.filePath(QStringLiteral("out.dqf"));
    const ToolRun set = RunTool({"inspect", file, "--select", "Sender", "--set", "HAlign=dqhcenter", "--set",
                                 "Font.Style.fsBold=True", "--save", out});
    ASSERT_EQ(set.Code, 0) << set.Out.toStdString();
    EXPECT_TRUE(set.Out.contains("HAlign = dqhCenter\n"));
    const ToolRun dump = RunTool({"dump-dqf", out});
    ASSERT_EQ(dump.Code, 0);
    EXPECT_TRUE(dump.Out.contains(QRegularExpression("Name=Sender .* HAlign=dqhCenter .*Font=[^ ]*,10,\\[fsBold\\]")))
        << dump.Out.toStdString();

    const QString refused = dir.filePath(QStringLiteral("refused.dqf"));
    const ToolRun range =
        RunTool({"inspect", file, "--select", "Sender", "--set", "Font.Charset=300", "--save", refused});
    EXPECT_EQ(range.Code, 1);
    EXPECT_FALSE(QFile::exists(refused));

    // Two objects: only their shared rows, no Name row, empty where they differ.
    const ToolRun two = RunTool({"inspect", file, "--select", "Sender,Address"});
    ASSERT_EQ(two.Code, 0);
    EXPECT_FALSE(two.Out.contains("\nName = "));
    EXPECT_TRUE(two.Out.contains("\nHeight = \n"));
    EXPECT_TRUE(two.Out.contains("\nLeft = 37.8\n"));
    // A name another object has is refused, as the designer refuses it; a
    // free one is taken.
    const QString renamed = dir.filePath(QStringLiteral("renamed.dqf"));
    const ToolRun taken = RunTool({"inspect", file, "--select", "Sender", "--set", "Name=Address", "--save", renamed});
    EXPECT_EQ(taken.Code, 1) << taken.Out.toStdString();
    EXPECT_TRUE(taken.Err.contains(QStringLiteral("已有名为Address的对象"))) << taken.Err.toStdString();
    EXPECT_FALSE(QFile::exists(renamed));
    EXPECT_EQ(RunTool({"inspect", file, "--select", "Sender", "--set", "Name=Sender2", "--save", renamed}).Code, 0);
    const ToolRun events = RunTool({"inspect", file, "--select", "Sender", "--events"});
    EXPECT_TRUE(events.Out.startsWith("OnAfterCalc = \n")) << events.Out.toStdString();
}

// A row refuses every value the template's reader would refuse, so that
// nothing the inspector accepts makes a template that cannot be opened
// again; the values it accepts are saved and read back.
TEST(InspectToolTest, RowsRefuseValuesTheFileCannotHold)
{
    ASSERT_TRUE(DQToolBuilt()) << "dqtool is not built beside the test";
    QTemporaryDir dir;
    const QString file = DQFixturePath(QStringLiteral("dqf/waybill.dqf"));
    struct Case
    {
        const char *Select;
        const char *Set;
        bool Taken;
    };
    const Case cases[] = {
        {"Page1", "Duplex=-1", false},      {"Page1", "Duplex=4", false},
        {"Page1", "Duplex=256", false},     {"Page1", "Duplex=65535", false},
        {"Page1", "Duplex=dqdpVertical", true},
        {"Sender", "LineSpacing=1001", false}, {"Sender", "LineSpacing=-1000", true},
        {"Sender", "CharacterSpacing=-1001", false},
        {"Sender", "FontScaleWidth=3000", false},
    };
    int n = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.Set);
        const QString out = dir.filePath(QStringLiteral("out%1.dqf").arg(n++));
        const ToolRun run = RunTool({"inspect", file, "--select", c.Select, "--set", c.Set, "--save", out});
        EXPECT_EQ(run.Code, c.Taken ? 0 : 1) << run.Out.toStdString() << run.Err.toStdString();
        EXPECT_EQ(QFile::exists(out), c.Taken);
        if (c.Taken) {
            EXPECT_EQ(RunTool({"dump-dqf", out}).Code, 0);
        }
    }
}
