/*
 * Checks a numeric edit box with arrow buttons, and a button split by a diagonal, through their
 * public methods and synthetic Qt events. Events counts the box's callbacks, Type feeds it single
 * key presses, and a TFakeUi on the stack records beeps and message texts. Tables of cases drive
 * many of the tests: limits and type go in first, then the text or value, because switching the
 * type rewrites the text.
 */
#include <QKeyEvent>
#include <QTest>
#include <gtest/gtest.h>

#include "platform/core/Exception.h"
#include "platform/widgets/SpinEdit.h"
#include "tests/support/FakeUi.h"

namespace {
struct Events
{
    int changes = 0, tops = 0, bottoms = 0;
    // The handlers capture this, so the struct must stay at the same address and outlive any event
    // the box can still fire.
    void Attach(TDQSpinEdit &e)
    {
        e.OnChange = [this](TDQSpinEdit *) { ++changes; };
        e.OnTopClick = [this](TDQSpinEdit *) { ++tops; };
        e.OnBottomClick = [this](TDQSpinEdit *) { ++bottoms; };
    }
};
// Types each character as a key press with that text (QTest's key clicks
// know only ASCII).
void Type(QWidget *w, const QString &text)
{
    for (QChar ch : text) {
        // Qt's key codes for ASCII letters are those of the capitals, so 'a' is sent as 0x41 with
        // the text "a". Beyond ASCII only the text tells which character was typed.
        const int key = ch.unicode() < 128 ? int(ch.toUpper().unicode()) : int(Qt::Key_unknown);
        QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, QString(ch));
        QApplication::sendEvent(w, &press);
    }
}
} // namespace

TEST(SpinEdit, ReadingTheText)
{
    // Empty text and a lone minus read as 0 even when 0 lies outside the limits (5 to 10); other
    // text that is no number reads as the lower limit.
    struct Case { const char *text; TDQValueType type; double min, max, value; } cases[] = {
        {"", dqvtInteger, 5, 10, 0},
        {"-", dqvtInteger, 5, 10, 0},
        {"abc", dqvtInteger, 1, 999, 1},
        {"abc", dqvtInteger, 1.7, 999, 1},     // integer boxes truncate the lower limit
        {"250", dqvtInteger, 0, 100, 250},     // reading does not limit
        {"1.5E3", dqvtFloat, 0, 0, 1500},
        {"2.50", dqvtInteger, 3, 10, 3},
        {"99999999999", dqvtInteger, -4, 10, -4}, // beyond 32 bits: not an integer
        {"x", dqvtFloat, 0.5, 9, 0.5},
    };
    for (const Case &c : cases) {
        TDQSpinEdit e;
        e.SetMinValue(c.min);
        e.SetMaxValue(c.max);
        e.SetValueType(c.type);
        // setText comes after SetValueType, which would rewrite the text, and it bypasses the
        // limits, so "250" is still there for Value() to read.
        e.setText(c.text);
        EXPECT_DOUBLE_EQ(e.Value(), c.value) << c.text;
    }
}

TEST(SpinEdit, WritingLimitsAndFormats)
{
    // Integer boxes ignore the decimals column. The same 2.5 becomes "2" in an integer box but "3"
    // in a float box with 0 decimals, so the two types round halves differently.
    struct Case { TDQValueType type; int decimals; double min, max, set; const char *text; } cases[] = {
        {dqvtInteger, 2, 1, 10, 12, "10"},
        {dqvtInteger, 2, 1, 10, -3, "1"},
        {dqvtInteger, 2, 0, 100, 2.5, "2"},   // halves to even
        {dqvtInteger, 2, 0, 100, 3.5, "4"},
        {dqvtInteger, 2, 0, 0, -7, "-7"},     // equal limits: no limit
        {dqvtFloat, 2, 0, 100, 2.5, "2.50"},
        {dqvtFloat, 0, 0, 100, 2.5, "3"},
        {dqvtFloat, 3, -1, 1, -2, "-1.000"},
        {dqvtInteger, 2, 0, 0, 1e30, "9200000000000000000"}, // no overflow
    };
    for (const Case &c : cases) {
        TDQSpinEdit e;
        e.SetMinValue(c.min);
        e.SetMaxValue(c.max);
        e.SetValueType(c.type);
        e.SetDecimal(c.decimals);
        e.SetValue(c.set);
        EXPECT_EQ(e.text(), c.text) << c.set;
    }
}

TEST(SpinEdit, StepsFireOneChangeAndAlwaysTheClickEvent)
{
    TFakeUi ui;
    struct Case { double min, max, start, inc; bool up; const char *text; int changes; } cases[] = {
        {1, 10, 10, 1, true, "10", 0},  // at the limit: no change, but OnTopClick
        {1, 10, 5, 1, true, "6", 1},
        {1, 10, 5, 3, false, "2", 1},
        {0, 0, 5, 1, true, "6", 1},     // equal limits
        {1, 10, 1, 1, false, "1", 0},
    };
    for (const Case &c : cases) {
        TDQSpinEdit e;
        e.SetMinValue(c.min);
        e.SetMaxValue(c.max);
        e.SetIncrement(c.inc);
        e.SetValue(c.start);
        // Attached after SetValue, so that writing the start value is not counted as a change.
        Events ev;
        ev.Attach(e);
        c.up ? e.UpClick() : e.DownClick();
        EXPECT_EQ(e.text(), c.text) << c.start;
        EXPECT_EQ(ev.changes, c.changes) << c.start;
        EXPECT_EQ(ev.tops + ev.bottoms, 1) << c.start;
        // A step that changes the text marks it modified, as typing would; setting the start value
        // does not.
        EXPECT_EQ(e.isModified(), c.changes == 1) << c.start;
    }
    // A read-only box beeps and does nothing else.
    TDQSpinEdit e;
    e.setReadOnly(true);
    Events ev;
    ev.Attach(e);
    e.UpClick();
    EXPECT_EQ(e.text(), "0");
    EXPECT_EQ(ev.tops, 0);
    // The same TFakeUi was there during the loop, so a total of 1 also shows that steps stopped at
    // a limit do not beep.
    EXPECT_EQ(ui.Beeps, 1);
}

TEST(SpinEdit, ValueTypeSwitchRewritesAndFixesTheIncrement)
{
    TDQSpinEdit e;
    e.SetMinValue(1);
    e.SetMaxValue(100);
    e.SetValueType(dqvtFloat);
    e.SetValue(2.5);
    EXPECT_EQ(e.text(), "2.50");
    e.SetIncrement(0.25);
    e.SetValueType(dqvtInteger);
    EXPECT_EQ(e.text(), "1"); // "2.50" is not an integer: the lower limit
    // The switch to integer also replaces the fractional step 0.25 with 1.
    EXPECT_EQ(e.Increment(), 1);
    e.SetValueType(dqvtFloat);
    e.SetDecimal(1);
    // SetDecimal reformats the text at once, with no new SetValue: "1.00" becomes "1.0".
    EXPECT_EQ(e.text(), "1.0");
}

TEST(SpinEdit, TypingRules)
{
    TFakeUi ui;
    // Each refused character beeps once and the rest still go in: "12ab3" loses a and b, hence 2
    // beeps.
    struct Case { TDQValueType type; bool editor; const char *start; const char *typed; const char *result; int beeps; } cases[] = {
        {dqvtInteger, true, "", "12ab3", "123", 2},
        {dqvtInteger, true, "", "-4.", "-4", 1},
        {dqvtFloat, true, "", "1.5E3", "1.5E3", 0},
        {dqvtFloat, true, "", "1.5.2", "1.52", 1},    // one decimal separator
        {dqvtFloat, true, "", "1e2E", "1e2", 1},       // one exponent
        {dqvtFloat, true, "", "中", "", 1},            // above 255
        {dqvtInteger, false, "5", "7", "5", 1},        // arrows only
    };
    for (const Case &c : cases) {
        // One TFakeUi serves all cases, so the count starts again for each.
        ui.Beeps = 0;
        TDQSpinEdit e;
        e.SetValueType(c.type);
        e.SetEditorEnabled(c.editor);
        e.setText(c.start);
        Type(&e, QString::fromUtf8(c.typed));
        EXPECT_EQ(e.text(), QString::fromUtf8(c.result)) << c.typed;
        EXPECT_EQ(ui.Beeps, c.beeps) << c.typed;
    }
}

TEST(SpinEdit, ArrowKeysAndArrowButtons)
{
    TDQSpinEdit e;
    e.SetEditorEnabled(false); // still steps
    e.SetMaxValue(10);
    e.resize(80, 22);
    e.show(); // size events reach shown widgets
    QTest::keyClick(&e, Qt::Key_Up);
    QTest::keyClick(&e, Qt::Key_Up);
    QTest::keyClick(&e, Qt::Key_Down);
    // The lower limit is untouched and the box starts at 0: up to 1, up to 2, down to 1.
    EXPECT_EQ(e.text(), "1");
    // Each click on an arrow is exactly one step.
    TRxUpDown *arrows = e.UpDown();
    // QRect::right() is x + width - 1, so this means flush with the box's right edge.
    EXPECT_EQ(arrows->geometry().right(), e.width() - 1);
    EXPECT_EQ(arrows->width(), TDQSpinEdit::DefBtnWidth());
    QTest::mouseClick(arrows, Qt::LeftButton, {}, QPoint(3, 2));
    EXPECT_EQ(e.text(), "2");
    QTest::mouseClick(arrows, Qt::LeftButton, {}, QPoint(3, arrows->height() - 2));
    EXPECT_EQ(e.text(), "1");
    e.SetArrowKeys(false);
    QTest::keyClick(&e, Qt::Key_Up);
    EXPECT_EQ(e.text(), "1");
    // The text keeps clear of the arrows.
    EXPECT_GE(e.textMargins().right(), arrows->width());
}

TEST(SpinEdit, LeavingTheBoxLimitsTheValue)
{
    struct Case { const char *text; const char *after; } cases[] = {
        {"250", "100"}, {"-5", "0"}, {"50", "50"}, {"abc", "abc"},
    };
    // Declared before its children, so that they are destroyed first; otherwise the window would
    // delete objects that live on the stack.
    QWidget window;
    TDQSpinEdit e(&window);
    QLineEdit other(&window);
    e.SetMaxValue(100);
    window.show();
    for (const Case &c : cases) {
        e.setFocus();
        e.setText(c.text);
        // Sent directly, so the result does not depend on the platform making the window active.
        // Text that is no number stays as typed, although Value() would read it as the lower
        // limit.
        QFocusEvent out(QEvent::FocusOut, Qt::TabFocusReason);
        QApplication::sendEvent(&e, &out);
        EXPECT_EQ(e.text(), c.after) << c.text;
    }
}

TEST(SpinEdit, HeightNeverBelowTheFont)
{
    TDQSpinEdit e;
    e.show();
    e.resize(60, 3);
    EXPECT_GE(e.height(), e.GetMinHeight());
    e.resize(5, 30); // narrower than the arrows: nothing negative
    EXPECT_GE(e.UpDown()->x(), 0);
}

TEST(SpinButton, DiagonalSplitsTheParts)
{
    TDQSpinButton b;
    EXPECT_EQ(b.size(), QSize(20, 20));
    // The diagonal runs from lower left to upper right: (10, 10) adds up to 20 and is still top,
    // while (10, 11) and (3, 18) add up to 21 and are bottom.
    struct Case { QPoint pos; TDQSpinButton::TSpinPart part; } cases[] = {
        {{2, 2}, TDQSpinButton::spTop},     {{17, 17}, TDQSpinButton::spBottom},
        {{10, 10}, TDQSpinButton::spTop},   // on the diagonal: top
        {{10, 11}, TDQSpinButton::spBottom}, {{18, 1}, TDQSpinButton::spTop},
        {{3, 18}, TDQSpinButton::spBottom},
    };
    for (const Case &c : cases)
        EXPECT_EQ(b.PartAt(c.pos), c.part) << c.pos.x() << "," << c.pos.y();
    // Three different faces.
    EXPECT_NE(b.Face(TDQSpinButton::spNone), b.Face(TDQSpinButton::spTop));
    EXPECT_NE(b.Face(TDQSpinButton::spTop), b.Face(TDQSpinButton::spBottom));
}

TEST(SpinButton, PressRepeatsAndDragLeavesThePart)
{
    TFakeUi ui;
    TDQSpinButton b;
    int tops = 0, bottoms = 0;
    b.OnTopClick = [&](TDQSpinButton *) { ++tops; };
    b.OnBottomClick = [&](TDQSpinButton *) { ++bottoms; };
    QTest::mousePress(&b, Qt::LeftButton, {}, QPoint(3, 3));
    EXPECT_EQ(tops, 1);
    EXPECT_EQ(b.Down(), TDQSpinButton::spTop);
    // An assertion rather than an expectation, because the following lines dereference the timer.
    ASSERT_NE(b.RepeatTimer(), nullptr);
    EXPECT_EQ(b.RepeatTimer()->interval(), 400);
    // Called by hand instead of waiting for the timer. The first repeat comes after 400 ms; the
    // handler then shortens the interval to 100.
    b.RepeatTimerHandler();
    EXPECT_EQ(tops, 2);
    EXPECT_EQ(b.RepeatTimer()->interval(), 100);
    // Onto the other part: nothing is shown down, nothing repeats.
    QTest::mouseMove(&b, QPoint(17, 17));
    EXPECT_EQ(b.Down(), TDQSpinButton::spNone);
    b.RepeatTimerHandler();
    EXPECT_EQ(tops, 2);
    EXPECT_EQ(bottoms, 0);
    // Dragging back with the button still held shows the part down again.
    QTest::mouseMove(&b, QPoint(4, 4));
    EXPECT_EQ(b.Down(), TDQSpinButton::spTop);
    QTest::mouseRelease(&b, Qt::LeftButton, {}, QPoint(4, 4));
    EXPECT_EQ(b.Down(), TDQSpinButton::spNone);
    EXPECT_FALSE(b.RepeatTimer()->isActive());

    // A click handler's error ends the repeat and is shown, not thrown on.
    b.OnBottomClick = [&](TDQSpinButton *) {
        // bottoms is still 0 here: the press makes it 1 and passes, the repeat makes it 2 and
        // throws.
        if (++bottoms > 1)
            throw Exception("stop");
    };
    QTest::mousePress(&b, Qt::LeftButton, {}, QPoint(17, 17));
    b.RepeatTimerHandler();
    EXPECT_FALSE(b.RepeatTimer()->isActive());
    EXPECT_EQ(ui.BoxTexts, QStringList{"stop"});
    QTest::mouseRelease(&b, Qt::LeftButton, {}, QPoint(17, 17));
}
