/*
 * Checks the buttons that open a panel below themselves: the colour picker with its grid of cells,
 * and the frame style button. SetActive(true) or a click opens the panel; choosing an entry stores
 * the value, calls the change handler and closes the panel again. GetDropDownPanel() also gives
 * access to the panel without opening it, which the layout tests use. TFakeUi stands in for the
 * colour dialog, so the tests decide whether it is confirmed and with which colour.
 */
#include <QApplication>
#include <QTest>
#include <gtest/gtest.h>

#include "platform/core/StringTable.h"
#include "platform/widgets/PopupButtons.h"
#include "tests/support/FakeUi.h"

TEST(PopupWindow, PlacementTable)
{
    const QSize screen(800, 600), panel(158, 148);
    // The panel goes below the caller, left edges aligned, unless it would leave the screen. At x
    // = 700 it would end at 858, past 800, so it is aligned with the caller's right edge: 740 -
    // 158 = 582. At y = 500 it would end at 522 + 148 = 670, past 600, so it goes above: 500 - 148
    // = 352. A negative x becomes 0.
    struct Case { const char *name; QRect caller; QPoint pos; } cases[] = {
        {"below, left-aligned", QRect(100, 100, 40, 22), QPoint(100, 122)},
        {"near the right edge", QRect(700, 100, 40, 22), QPoint(740 - 158, 122)},
        {"near the bottom", QRect(100, 500, 40, 22), QPoint(100, 500 - 148)},
        {"both", QRect(760, 590, 40, 10), QPoint(800 - 158, 590 - 148)},
        {"never off the top-left", QRect(-50, 20, 20, 22), QPoint(0, 42)},
    };
    for (const Case &c : cases)
        EXPECT_EQ(DQPopupPosition(c.caller, panel, screen), c.pos) << c.name;
}

TEST(ColorPicker, PanelLayoutFromTheDefaults)
{
    TDQColorPickerButton picker;
    EXPECT_EQ(picker.AutoCaption(), "透明");
    EXPECT_EQ(picker.CurrentColor(), clDefault);
    EXPECT_TRUE(picker.Button()->DropdownCombo());
    TDQPopupWindow *panel = picker.GetDropDownPanel();
    ASSERT_NE(panel, nullptr);
    // The width is 8 cells of 18 plus 7 on either side, 158. Downwards, the automatic entry ends
    // at 24, the grid runs from 28 to 118 and the last entry from 122 to 144, which leaves 4 below
    // it.
    EXPECT_EQ(panel->size(), QSize(158, 148));
    EXPECT_EQ(picker.AutoButton()->geometry(), QRect(7, 2, 144, 22));
    EXPECT_EQ(picker.AutoButton()->Tag(), 41);
    // Cell i is in column i % 8 and row i / 8. Cell 13 is column 5, row 1: x = 7 + 5 * 18 = 97, y
    // = 28 + 18 = 46. Cell 39 is column 7, row 4: x = 133, y = 100. The tags 0 to 39 equal the
    // cell index, so they stay clear of the 41 and 42 of the two wide entries.
    struct Cell { int i; QPoint pos; } cells[] = {{0, {7, 28}}, {7, {7 + 7 * 18, 28}}, {13, {97, 46}}, {39, {133, 100}}};
    for (const Cell &c : cells) {
        EXPECT_EQ(picker.ColorButton(c.i)->pos(), c.pos) << c.i;
        EXPECT_EQ(picker.ColorButton(c.i)->size(), QSize(18, 18)) << c.i;
        EXPECT_EQ(picker.ColorButton(c.i)->Tag(), c.i) << c.i;
    }
    EXPECT_EQ(picker.OtherButton()->geometry(), QRect(7, 122, 144, 22));
    EXPECT_EQ(picker.OtherButton()->Caption(), "其它...");
    EXPECT_EQ(picker.OtherButton()->Tag(), 42);
}

TEST(ColorPicker, EntriesShowTheCurrentColour)
{
    // downCell is -1 when no cell may be down. A colour equal to the picker's automatic colour
    // marks the automatic entry and not its cell: black is automatic for lines, so cell 0 stays up
    // there, but for fills the automatic colour is clNone and black marks cell 0.
    struct Case { const char *name; TDQColorType kind; TColor current; bool autoDown; int downCell; } cases[] = {
        {"grid colour", dqptFill, 0xFF0000, false, 13},
        {"not in the grid", dqptFill, 0x123456, false, -1},
        {"line picker, black is automatic", dqptLine, clBlack, true, -1},
        {"fill picker, black is a cell", dqptFill, clBlack, false, 0},
    };
    for (const Case &c : cases) {
        TDQColorPickerButton picker;
        picker.SetColorType(c.kind);
        picker.SetCurrentColor(c.current);
        // Fetched after the colour is set, and before the entries are read, so that they reflect
        // that colour.
        picker.GetDropDownPanel();
        EXPECT_EQ(picker.AutoButton()->Down(), c.autoDown) << c.name;
        for (int i = 0; i < 40; ++i)
            EXPECT_EQ(picker.ColorButton(i)->Down(), i == c.downCell) << c.name << " cell " << i;
    }
}

TEST(ColorPicker, KindsSetAutomaticColourCaptionAndGlyph)
{
    // The fill kind differs from the others in its caption as well, which goes with clNone as its
    // automatic colour.
    struct Case { TDQColorType kind; TColor automatic; int caption; } cases[] = {
        {dqptFont, clWindowText, 45878}, {dqptLine, clBlack, 45878},
        {dqptFill, clNone, 47229},       {dqptHighlight, clWindow, 45878},
    };
    for (const Case &c : cases) {
        TDQColorPickerButton picker;
        picker.SetColorType(c.kind);
        EXPECT_EQ(picker.AutoColor(), c.automatic) << c.kind;
        EXPECT_EQ(picker.AutoCaption(), DQLoadStr(c.caption)) << c.kind;
        EXPECT_EQ(picker.Button()->Glyph().size(), QSize(16, 16)) << c.kind;
    }
    TDQColorPickerButton picker;
    picker.SetColorType(dqptLine);
    picker.SetColorType(dqptCustom); // keeps what the last kind set
    EXPECT_EQ(picker.AutoColor(), clBlack);
}

TEST(ColorPicker, ChoosingACellOrTheDialog)
{
    // Has to exist before the entry that opens the dialog is clicked; ColorDialogs counts the
    // calls and ColorAnswer tells whether they are confirmed.
    TFakeUi ui;
    QWidget form;
    TDQColorPickerButton picker(&form);
    picker.SetColorType(dqptFont);
    int changes = 0;
    picker.OnColorChange = [&](TDQColorPickerButton *) { ++changes; };

    picker.SetActive(true);
    TDQPopupWindow *panel = picker.GetDropDownPanel();
    EXPECT_TRUE(panel->isVisible());
    QTest::mouseClick(picker.ColorButton(16), Qt::LeftButton, {}, QPoint(5, 5));
    // A TColor keeps red in its low byte, so 0x0000FF is the same red as qRgb(255, 0, 0) in the
    // glyph below.
    EXPECT_EQ(picker.CurrentColor(), 0x0000FF);
    EXPECT_EQ(changes, 1);
    EXPECT_FALSE(panel->isVisible());
    EXPECT_FALSE(picker.Active());
    // The glyph's bar shows the colour: 15 x 3 at the bottom of the picture.
    const QImage glyph = picker.Button()->Glyph();
    // These are opposite corners of the bar, which covers columns 0 to 14 and rows 12 to 14; the
    // two points after them lie just outside it.
    EXPECT_EQ(glyph.pixel(0, 12), qRgb(255, 0, 0));
    EXPECT_EQ(glyph.pixel(14, 14), qRgb(255, 0, 0));
    EXPECT_NE(glyph.pixel(15, 14), qRgb(255, 0, 0));
    EXPECT_NE(glyph.pixel(0, 15), qRgb(255, 0, 0));

    // The other entry: a cancelled dialog changes nothing but closes.
    picker.SetActive(true);
    ui.ColorAnswer = false;
    QTest::mouseClick(picker.OtherButton(), Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_EQ(ui.ColorDialogs, 1);
    EXPECT_EQ(picker.CurrentColor(), 0x0000FF);
    // Still 1: the handler must not run for a cancelled dialog.
    EXPECT_EQ(changes, 1);
    EXPECT_FALSE(panel->isVisible());
    // Confirmed: the chosen colour.
    picker.SetActive(true);
    ui.ColorAnswer = true;
    ui.ColorChosen = 0x445566;
    QTest::mouseClick(picker.OtherButton(), Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_EQ(picker.CurrentColor(), 0x445566);
    EXPECT_EQ(changes, 2);
    // The automatic entry.
    picker.SetActive(true);
    QTest::mouseClick(picker.AutoButton(), Qt::LeftButton, {}, QPoint(5, 5));
    // The automatic entry stores the kind's own automatic colour, clWindowText for fonts.
    EXPECT_EQ(picker.CurrentColor(), clWindowText);
}

TEST(PopupWindowButton, BothPartsOpenAndAnOutsidePressCloses)
{
    QWidget form;
    TDQColorPickerButton picker(&form);
    QWidget elsewhere(&form);
    elsewhere.setGeometry(100, 100, 50, 50);
    form.show();
    TDQSpeedButton *inner = picker.Button();
    // One point near each end, so that both the main part and the drop-down part of the combined
    // button are clicked. The second pass also shows that the panel opens again after an outside
    // press closed it.
    for (int x : {3, inner->width() - 3}) {
        QTest::mouseClick(inner, Qt::LeftButton, {}, QPoint(x, 5));
        EXPECT_TRUE(picker.Active()) << x;
        EXPECT_TRUE(picker.GetDropDownPanel()->isVisible()) << x;
        // Above the tool windows that stay on top (the designer's inspector
        // floats over its colour buttons and hid the panel).
        EXPECT_TRUE(picker.GetDropDownPanel()->windowFlags().testFlag(Qt::WindowStaysOnTopHint)) << x;
        // A press inside the panel keeps it open.
        QTest::mousePress(picker.ColorButton(3), Qt::RightButton, {}, QPoint(2, 2));
        EXPECT_TRUE(picker.Active()) << x;
        QTest::mousePress(&elsewhere, Qt::LeftButton, {}, QPoint(5, 5));
        EXPECT_FALSE(picker.Active()) << x;
        EXPECT_FALSE(picker.GetDropDownPanel()->isVisible()) << x;
    }
    // Size follows the panel: the inner button fills it.
    picker.resize(40, 24);
    EXPECT_EQ(inner->geometry(), QRect(0, 0, 40, 24));
}

TEST(ColorSpeedButton, PaintsItsSwatch)
{
    TDQColorSpeedButton cell;
    cell.resize(18, 18);
    cell.SetCurColor(0x00FF00);
    EXPECT_EQ(cell.grab().toImage().pixel(9, 9), qRgb(0, 255, 0));
    // Inset by h div 6 + 1 = 3: the grey frame at 3, the face outside it.
    EXPECT_EQ(cell.grab().toImage().pixel(3, 9), qRgb(0x80, 0x80, 0x80));
    EXPECT_EQ(cell.grab().toImage().pixel(2, 9), ColorToQColor(clBtnFace).rgb());
    // A disabled cell leaves out its swatch, so the centre shows the face colour although CurColor
    // is still set.
    cell.setEnabled(false);
    EXPECT_EQ(cell.grab().toImage().pixel(9, 9), ColorToQColor(clBtnFace).rgb());
}

TEST(FrameStyleButton, ChoosingAStyle)
{
    TDQFrameStyleButton button;
    QObject *sender = nullptr;
    button.OnStyleChange = [&](QObject *s) { sender = s; };
    TDQPopupWindow *panel = button.GetDropDownPanel();
    // The width is the 90 of a style button plus 4 on either side.
    EXPECT_EQ(panel->size(), QSize(98, 112));
    EXPECT_EQ(button.StyleButton(4)->geometry(), QRect(4, 56, 90, 18));
    EXPECT_EQ(button.StyleButton(1)->Glyph().size(), QSize(80, 16));
    // An 80 x 16 picture has the shape of a strip of five 16 x 16 images and would be split by
    // TButtonGlyph's shape rule, so the count has to be 1 for StateImage() to return all 80
    // pixels.
    EXPECT_EQ(button.StyleButton(1)->NumGlyphs(), 1); // the whole line, not a fifth of it
    EXPECT_EQ(button.StyleButton(1)->ButtonGlyph().StateImage(dqbsUp).width(), 80);
    button.SetActive(true);
    QTest::mouseClick(button.StyleButton(4), Qt::LeftButton, {}, QPoint(10, 5));
    EXPECT_EQ(button.CurrentStyle(), 28);
    // The handler receives the style button that was clicked, not the frame style button that owns
    // the panel.
    EXPECT_EQ(sender, button.StyleButton(4));
    EXPECT_FALSE(panel->isVisible());
}
