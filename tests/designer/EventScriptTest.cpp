// The event files the designer replays: each kind of line, and the lines
// that are refused with the place of the fault.
#include <gtest/gtest.h>

#include "report/designer/EventScript.h"

// Feeds single lines to DQParseEventLine and compares every part of the event that comes back,
// then gives it lines it must refuse, and last runs DQParseEventScript over several lines at once.
// The line parser reports in three ways: the return value says whether the line was taken, and the
// event and the error text come back through references. The script parser takes the same line
// forms, leaves out lines with nothing to replay, and puts the number of the failing line before
// its error.
TEST(DesignerEventScript, LinesBecomeEvents)
{
    // Columns stand in the order shift, ctrl, alt, whatever the order of the words in the line:
    // "key F2 ctrl shift" expects true, true, false. Coordinates a kind does not use are expected
    // as 0 and an unused text as empty.
    struct
    {
        const char *Line;
        TDQEventLine::TKind Kind;
        int X1, Y1, X2, Y2;
        bool Shift, Ctrl, Alt;
        int Key;
        const char *Text;
    } cases[] = {
        {"click 50 60", TDQEventLine::Click, 50, 60, 0, 0, false, false, false, 0, ""},
        {"  dblclick -5 7  ", TDQEventLine::DoubleClick, -5, 7, 0, 0, false, false, false, 0, ""},
        {"rightclick 1 2 shift alt", TDQEventLine::RightClick, 1, 2, 0, 0, true, false, true, 0, ""},
        {"drag 1 2 3 4 ctrl", TDQEventLine::Drag, 1, 2, 3, 4, false, true, false, 0, ""},
        {"key Delete", TDQEventLine::Key, 0, 0, 0, 0, false, false, false, Qt::Key_Delete, ""},
        {"key F2 ctrl shift", TDQEventLine::Key, 0, 0, 0, 0, true, true, false, Qt::Key_F2, ""},
        {"key Z", TDQEventLine::Key, 0, 0, 0, 0, false, false, false, Qt::Key_Z, ""},
        {"type 运单 A1", TDQEventLine::Type, 0, 0, 0, 0, false, false, false, 0, "运单 A1"},
        {"tool CalcMemo", TDQEventLine::Tool, 0, 0, 0, 0, false, false, false, 0, "CalcMemo"},
        {"wait 250", TDQEventLine::Wait, 0, 0, 0, 0, false, false, false, 0, ""},
        {"move 30 40", TDQEventLine::Move, 30, 40, 0, 0, false, false, false, 0, ""},
        {"pick 收件人 电话", TDQEventLine::Pick, 0, 0, 0, 0, false, false, false, 0, "收件人 电话"},
        {"dropfield 8 9 Orders.\"Ship To\"", TDQEventLine::DropField, 8, 9, 0, 0, false, false, false, 0,
         "Orders.\"Ship To\""},
        {"fieldwindow 系统变量|行 through#", TDQEventLine::FieldWindow, 0, 0, 0, 0, false, false, false, 0,
         "系统变量|行 through#"},
        {"fieldwindow", TDQEventLine::FieldWindow, 0, 0, 0, 0, false, false, false, 0, ""},
        {"dragfield 40 -6", TDQEventLine::DragField, 40, -6, 0, 0, false, false, false, 0, ""},
        {"dragfield script", TDQEventLine::DragField, 0, 0, 0, 0, false, false, false, 0, "script"},
        {"dropdown FcmbFont", TDQEventLine::DropDown, 0, 0, 0, 0, false, false, false, 0, "FcmbFont"},
        {"dock inspector left", TDQEventLine::Dock, 0, 0, 0, 0, false, false, false, 0, "inspector left"},
        {"dock fields float", TDQEventLine::Dock, 0, 0, 0, 0, false, false, false, 0, "fields float"},
        {"# comment", TDQEventLine::None, 0, 0, 0, 0, false, false, false, 0, ""},
        {"", TDQEventLine::None, 0, 0, 0, 0, false, false, false, 0, ""},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Line);
        // A new event for each row, so that nothing parsed from the row before can pass for a
        // value of this one.
        TDQEventLine e;
        QString error;
        ASSERT_TRUE(DQParseEventLine(QString::fromUtf8(c.Line), e, error)) << error.toStdString();
        EXPECT_EQ(e.Kind, c.Kind);
        EXPECT_EQ(QList<int>({e.X1, e.Y1, e.X2, e.Y2}), QList<int>({c.X1, c.Y1, c.X2, c.Y2}));
        EXPECT_EQ(e.Shift, c.Shift);
        EXPECT_EQ(e.Ctrl, c.Ctrl);
        EXPECT_EQ(e.Alt, c.Alt);
        EXPECT_EQ(e.KeyCode, c.Key);
        EXPECT_EQ(e.Text, QString::fromUtf8(c.Text));
    }
}

TEST(DesignerEventScript, BadLinesAreRefusedWithTheirPlace)
{
    // Some of these differ little from lines that are taken: "move 1 2 shift" fails though clicks
    // take shift, and "dropdown A B" fails though pick keeps a space in its text. 99999999999 does
    // not fit a 32-bit int.
    for (const char *bad : {"click 50", "click a b", "click 1 2 meta", "drag 1 2 3", "key", "key NoSuchKey",
                            "key Ctrl+Z", "key A,B", "tool Unknown", "tool", "wait", "wait -1", "wait 600000",
                            "click 99999999999 1", "hover 1 2", "move 1",
                            "move 1 2 shift", "pick", "dropdown", "dropdown A B", "dropfield 1 2", "dropfield x 2 A.\"B\"", "dragfield",
                            "dragfield 1", "dragfield 1 2 3", "dragfield page", "dock", "dock inspector",
                            "dock inspector top", "dock preview left", "dock inspector left now"}) {
        TDQEventLine e;
        QString error;
        EXPECT_FALSE(DQParseEventLine(QString::fromLatin1(bad), e, error)) << bad;
        EXPECT_FALSE(error.isEmpty()) << bad;
    }
    QList<TDQEventLine> events;
    QString error;
    // Four lines give two events, since the empty line and the comment yield none. The endings are
    // mixed on purpose: \n and \r\n must both work in one script.
    EXPECT_TRUE(DQParseEventScript(QStringLiteral("click 1 2\n\n# x\r\nkey Delete\r\n"), events, error));
    EXPECT_EQ(events.size(), 2);
    EXPECT_FALSE(DQParseEventScript(QStringLiteral("click 1 2\nwait 1\nzoom 3\n"), events, error));
    EXPECT_TRUE(error.startsWith(QStringLiteral("line 3: "))) << error.toStdString();
    EXPECT_TRUE(events.isEmpty());
}
