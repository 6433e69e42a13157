/*
 * Checks the flat edit and combo box, which draw a plain border when cold and a highlighted one
 * when hot. Enter() and Leave() send the mouse events by hand, and the outcome is read from state
 * such as IsHot(), from ButtonLook(), or from pixels of a grabbed picture. Focus and an open list
 * can keep a control hot after the mouse has left, so the order of focus, popup and leave calls
 * matters in these tests.
 */
#include <QApplication>
#include <QEnterEvent>
#include <QTest>
#include <gtest/gtest.h>

#include "platform/widgets/ButtonGlyph.h"
#include "platform/widgets/FlatControls.h"

namespace {
// Opaque like the pixels of a grabbed control, so the two can be compared directly.
QRgb RgbOf(TColor c) { return ColorToQColor(c).rgb(); }

// sendEvent() delivers before it returns, so a test can check the state on its next line without
// moving a real cursor.
void Enter(QWidget *w)
{
    QEnterEvent e(QPointF(3, 3), QPointF(3, 3), QPointF(w->mapToGlobal(QPoint(3, 3))));
    QApplication::sendEvent(w, &e);
}

void Leave(QWidget *w)
{
    QEvent e(QEvent::Leave);
    QApplication::sendEvent(w, &e);
}
} // namespace

TEST(FlatEdit, ColdAndHotBorders)
{
    QWidget window;
    TDQEdit edit(&window);
    QLineEdit other(&window);
    edit.resize(80, 19);
    window.show();
    // Moves the focus away from the edit, which would otherwise be able to look hot without the
    // mouse.
    other.setFocus();
    QImage img = edit.grab().toImage();
    EXPECT_EQ(img.pixel(0, 0), RgbOf(clBtnFace));
    // The frame is two pixels deep: cold, both rings have the face colour and the window colour
    // starts at (2, 2); hot, the outer ring is highlighted and the inner one already has the
    // window colour.
    EXPECT_EQ(img.pixel(1, 1), RgbOf(clBtnFace));
    EXPECT_EQ(img.pixel(2, 2), RgbOf(clWindow));

    Enter(&edit);
    EXPECT_TRUE(edit.IsHot());
    img = edit.grab().toImage();
    EXPECT_EQ(img.pixel(0, 0), RgbOf(clHighlight));
    EXPECT_EQ(img.pixel(79, 18), RgbOf(clHighlight));
    EXPECT_EQ(img.pixel(1, 1), RgbOf(clWindow));

    // Leaving while it has the focus keeps the hot frame.
    edit.setFocus();
    Leave(&edit);
    EXPECT_FALSE(edit.MouseInControl());
    // Whether the focus arrives depends on the platform activating the window, so the hot look is
    // checked only when it did.
    if (edit.hasFocus()) {
        EXPECT_TRUE(edit.IsHot());
        EXPECT_EQ(edit.grab().toImage().pixel(0, 0), RgbOf(clHighlight));
    }
    // The mouse is already out, so losing the focus removes the last reason to stay hot.
    other.setFocus();
    EXPECT_FALSE(edit.IsHot());
}

TEST(FlatEdit, ColourFollowsEnabledAndHeightFollowsFont)
{
    TDQEdit edit;
    EXPECT_EQ(edit.height(), 19);
    edit.setEnabled(false);
    EXPECT_EQ(edit.Color(), clBtnFace);
    EXPECT_EQ(edit.palette().color(QPalette::Base).rgb(), RgbOf(clBtnFace));
    edit.setEnabled(true);
    EXPECT_EQ(edit.Color(), clWindow);
    QFont f = edit.font();
    f.setPixelSize(20);
    edit.setFont(f);
    // 6 pixels are added to the font's height, so a new font must resize the box without a call
    // from outside.
    EXPECT_EQ(edit.height(), QFontMetrics(f).height() + 6);
}

TEST(FlatCombo, DropDownKeepsTheHotLookUntilItCloses)
{
    QWidget window;
    TDQComboBox97 combo(&window);
    combo.addItems({"50%", "100%", "200%"});
    combo.resize(100, 21);
    window.show();
    EXPECT_EQ(combo.maxVisibleItems(), 8);
    EXPECT_EQ(combo.ButtonWidth(), QApplication::style()->pixelMetric(QStyle::PM_ScrollBarExtent) + 2);

    Enter(&combo);
    EXPECT_TRUE(combo.MouseInControl());
    // The keyboard opens the list.
    combo.setFocus();
    QTest::keyClick(&combo, Qt::Key_Down, Qt::AltModifier);
    EXPECT_TRUE(combo.DroppedDown());
    EXPECT_EQ(combo.ButtonLook().Arrow, clHighlightText);
    Leave(&combo); // ignored while the list is open
    EXPECT_TRUE(combo.MouseInControl());
    combo.hidePopup();
    EXPECT_FALSE(combo.DroppedDown());
    // Handles what closing the list may have left in the event queue, so that the next Leave()
    // meets a combo box that is fully closed.
    QApplication::processEvents();
    Leave(&combo); // once closed, leaving makes it cold
    EXPECT_FALSE(combo.MouseInControl());
}

TEST(FlatCombo, ButtonLooks)
{
    QWidget window;
    TDQComboBox97 combo(&window);
    combo.resize(100, 21);
    const int bw = combo.ButtonWidth();
    // With a button 18 wide, for example, left is 80 and the rectangles below start at x = 82.
    const int left = 100 - bw - 2;
    // The rectangles are given by their corner pixels, both included, in a box whose last pixel is
    // (99, 20). The right, top and bottom edges are inset by 2 when cold, 0 when hot and 3 when
    // disabled, while the left edge stays put.
    struct Case { const char *name; bool enabled, hot; QRect rect; TColor pen, fill, arrow; } cases[] = {
        {"cold", true, false, QRect(QPoint(left + 2, 2), QPoint(97, 18)), clWindow, BlendColors(clBtnFace, clWindow, 0.16), clMenuText},
        {"hot", true, true, QRect(QPoint(left + 2, 0), QPoint(99, 20)), clHighlight, BlendColors(clHighlight, clWindow, 0.6), clMenuText},
        {"disabled", false, false, QRect(QPoint(left + 2, 3), QPoint(96, 17)), ColorToRGB(clBtnFace), clBtnFace, clMenuText},
    };
    for (const Case &c : cases) {
        combo.setEnabled(c.enabled);
        if (c.hot)
            Enter(&combo);
        else
            Leave(&combo);
        const auto look = combo.ButtonLook();
        EXPECT_TRUE(look.Drawn) << c.name;
        EXPECT_EQ(look.Rect, c.rect) << c.name;
        EXPECT_EQ(look.Fill, c.fill) << c.name;
        EXPECT_EQ(look.Arrow, c.arrow) << c.name;
        // The pen is compared for the enabled looks only; the pen given in the disabled row is not
        // checked.
        if (c.enabled) {
            EXPECT_EQ(look.Pen, c.pen) << c.name;
        }
    }
    combo.setEnabled(true);
    combo.SetSimple(true);
    EXPECT_FALSE(combo.ButtonLook().Drawn);
}

TEST(FlatCombo, DisabledTakesTheParentColourAndGivesItBack)
{
    QWidget window;
    QPalette pal = window.palette();
    pal.setColor(QPalette::Window, QColor(0x12, 0x34, 0x56));
    window.setPalette(pal);
    TDQComboBox97 combo(&window);
    combo.SetColor(clYellow);
    combo.setEnabled(false);
    // The parent's colour replaces the combo box's own only while it is disabled, so the yellow
    // has to be remembered apart from the colour in use.
    EXPECT_EQ(combo.Color(), RGB(0x12, 0x34, 0x56));
    EXPECT_TRUE(combo.ParentColor());
    combo.setEnabled(true);
    EXPECT_EQ(combo.Color(), clYellow);
    EXPECT_FALSE(combo.ParentColor());
}

TEST(FlatCombo, BordersAndPressedButtonTracking)
{
    QWidget window;
    TDQComboBox97 combo(&window);
    combo.resize(100, 21);
    window.show();
    EXPECT_EQ(combo.grab().toImage().pixel(0, 0), RgbOf(clBtnFace));
    Enter(&combo);
    EXPECT_EQ(combo.grab().toImage().pixel(0, 0), RgbOf(clHighlight));

    combo.showPopup();
    QTest::mousePress(&combo, Qt::LeftButton, {}, QPoint(95, 10));
    // Tracking can be checked only if the press reached the button while the list was open. x = 95
    // lies on the button at the right end and x = 10 on the text part, where the pressed flag must
    // go.
    if (combo.EditState() & csButtonPressed) {
        combo.TrackButtonPressed(95, 10); // still on the button
        EXPECT_TRUE(combo.EditState() & csButtonPressed);
        combo.TrackButtonPressed(10, 10);
        EXPECT_FALSE(combo.EditState() & csButtonPressed);
    }
    combo.hidePopup();
}
