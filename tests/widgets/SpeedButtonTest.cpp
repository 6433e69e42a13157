#include <QApplication>
#include <QMenu>
#include <QMouseEvent>
#include <QTest>
#include <gtest/gtest.h>

#include "platform/widgets/DQForm.h"
#include "platform/widgets/SpeedButton.h"
#include "tests/support/FakeUi.h"

namespace {

// Hot tracking asks where the mouse is; the tests say it.
struct CursorFixture
{
    QWidget *under = nullptr;
    bool active = true;
    CursorFixture()
    {
        TDQSpeedButton::SetControlAtCursorProbe([this] { return under; });
        TDQSpeedButton::SetApplicationActiveProbe([this] { return active; });
    }
    ~CursorFixture()
    {
        TDQSpeedButton::SetControlAtCursorProbe(nullptr);
        TDQSpeedButton::SetApplicationActiveProbe(nullptr);
    }
};

// A mouse move without buttons, delivered directly (hover moves of QTest
// do not reach widgets that are not shown).
void Hover(QWidget *w, QPoint pos)
{
    QMouseEvent e(QEvent::MouseMove, QPointF(pos), QPointF(w->mapToGlobal(pos)), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(w, &e);
}

struct Counter
{
    int clicks = 0;
    void Attach(TDQSpeedButton &b) { b.OnClick = [this](TDQSpeedButton *) { ++clicks; }; }
};

} // namespace

TEST(SpeedButton, DefaultsAndClampedSetters)
{
    TDQSpeedButton b;
    EXPECT_EQ(b.size(), QSize(22, 23));
    EXPECT_TRUE(b.Flat());
    EXPECT_EQ(b.DropdownArrowWidth(), 11);
    EXPECT_EQ(b.RepeatDelay(), 400);
    EXPECT_EQ(b.RepeatInterval(), 100);
    EXPECT_EQ(b.Margin(), -1);
    b.SetMargin(-5);
    EXPECT_EQ(b.Margin(), -1);
    for (auto [set, stored] : {std::pair{0, 1}, {9, 5}, {3, 3}}) {
        b.SetNumGlyphs(set);
        EXPECT_EQ(b.NumGlyphs(), stored) << set;
    }
    b.SetDropdownArrowWidth(5);
    EXPECT_EQ(b.DropdownArrowWidth(), 7);

    // The combo part widens the button and gives the width back.
    TDQSpeedButton c;
    c.resize(30, 22);
    c.SetDropdownCombo(true);
    EXPECT_EQ(c.width(), 30 + 11 + 2);
    c.SetDropdownArrowWidth(15);
    EXPECT_EQ(c.width(), 30 + 15 + 2);
    c.SetDropdownCombo(false);
    EXPECT_EQ(c.width(), 30);
    TDQSpeedButton narrow;
    narrow.SetDropdownCombo(true);
    narrow.resize(10, 22);
    narrow.SetDropdownCombo(false);
    EXPECT_EQ(narrow.width(), 1);
}

TEST(SpeedButton, GroupRules)
{
    QWidget parent;
    TDQSpeedButton a(&parent), b(&parent), loose(&parent);
    a.SetGroupIndex(1);
    b.SetGroupIndex(1);
    b.move(30, 0);

    // Without a group Down stays false.
    loose.SetDown(true);
    EXPECT_FALSE(loose.Down());

    struct Step { TDQSpeedButton *clicked; bool aDown, bDown; } steps[] = {
        {&a, true, false},
        {&b, false, true},  // pressing the second raises the first
        {&b, false, true},  // clicking the down button leaves it down
    };
    for (const Step &s : steps) {
        QTest::mouseClick(s.clicked, Qt::LeftButton, {}, QPoint(5, 5));
        EXPECT_EQ(a.Down(), s.aDown);
        EXPECT_EQ(b.Down(), s.bDown);
    }
    EXPECT_EQ(b.State(), dqbsExclusive);
    b.SetDown(false); // assignment cannot raise it either
    EXPECT_TRUE(b.Down());

    // AllowAllUp spreads through the group and lets the down one go up.
    a.SetAllowAllUp(true);
    EXPECT_TRUE(b.AllowAllUp());
    QTest::mouseClick(&b, Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_FALSE(a.Down());
    EXPECT_FALSE(b.Down());
}

TEST(SpeedButton, DropdownPartsAndMenu)
{
    TFakeUi ui;
    QMenu menu;
    QAction *item = menu.addAction("x");
    int triggered = 0;
    QObject::connect(item, &QAction::triggered, [&] { ++triggered; });
    ui.MenuAction = [item](QMenu *) { return item; };

    struct Case {
        const char *name;
        bool combo;
        int x;          // press point
        int clicks;     // click events
        int menus;      // menus shown
    } cases[] = {
        {"combo main part", true, 5, 1, 0},
        {"combo arrow part", true, 22 + 11 + 2 - 3, 0, 1},
        {"inner arrow", false, 5, 1, 1},
    };
    for (const Case &c : cases) {
        TDQSpeedButton b;
        b.SetDropdownMenu(&menu);
        b.SetDropdownCombo(c.combo);
        Counter n;
        n.Attach(b);
        ui.MenuPositions.clear();
        QTest::mousePress(&b, Qt::LeftButton, {}, QPoint(c.x, 5));
        // The menu drops on the press itself.
        EXPECT_EQ(ui.MenuPositions.size(), c.menus) << c.name;
        QTest::mouseRelease(&b, Qt::LeftButton, {}, QPoint(c.x, 5));
        EXPECT_EQ(n.clicks, c.clicks) << c.name;
        EXPECT_EQ(ui.MenuPositions.size(), c.menus) << c.name;
        if (c.menus) {
            EXPECT_EQ(ui.MenuPositions[0], b.mapToGlobal(QPoint(0, b.height()))) << c.name;
        }
        EXPECT_NE(b.State(), dqbsDown) << c.name;
    }
    EXPECT_EQ(triggered, 2);

    // OnDropdown may keep the menu shut.
    TDQSpeedButton b;
    b.SetDropdownMenu(&menu);
    b.OnDropdown = [](TDQSpeedButton *, bool &show, bool &) { show = false; };
    ui.MenuPositions.clear();
    QTest::mouseClick(&b, Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_TRUE(ui.MenuPositions.isEmpty());
}

TEST(SpeedButton, ClickThatClosesTheMenuDoesNotPressAgain)
{
    TFakeUi ui;
    QMenu menu;
    menu.addAction("x");
    TDQSpeedButton b;
    b.SetDropdownMenu(&menu);
    b.SetDropdownCombo(true);
    Counter n;
    n.Attach(b);
    // While the menu is open the user clicks the button's main part, which
    // closes the menu; that press reaches the button and must be dropped.
    ui.MenuAction = [&](QMenu *) {
        QTest::mousePress(&b, Qt::LeftButton, {}, QPoint(5, 5));
        QTest::mouseRelease(&b, Qt::LeftButton, {}, QPoint(5, 5));
        return nullptr;
    };
    QTest::mousePress(&b, Qt::LeftButton, {}, QPoint(b.width() - 3, 5));
    QTest::mouseRelease(&b, Qt::LeftButton, {}, QPoint(b.width() - 3, 5));
    EXPECT_EQ(ui.MenuPositions.size(), 1);
    EXPECT_EQ(n.clicks, 0);
    // Afterwards the button clicks normally.
    QTest::mouseClick(&b, Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_EQ(n.clicks, 1);
}

TEST(SpeedButton, AutoRepeat)
{
    TDQSpeedButton b;
    b.resize(22, 22);
    b.SetRepeating(true);
    Counter n;
    n.Attach(b);

    QTest::mousePress(&b, Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_EQ(n.clicks, 1); // one click on the press
    ASSERT_NE(b.RepeatTimer(), nullptr);
    EXPECT_EQ(b.RepeatTimer()->interval(), 400);
    EXPECT_TRUE(b.RepeatTimer()->isActive());

    // Timer ticks are run by hand: no test waits on the clock.
    b.RepeatTimerHandler();
    EXPECT_EQ(n.clicks, 2);
    EXPECT_EQ(b.RepeatTimer()->interval(), 100);
    b.RepeatTimerHandler();
    EXPECT_EQ(n.clicks, 3);

    // Dragged outside: the next tick pauses the repeat, moving back resumes.
    QTest::mouseMove(&b, QPoint(40, 5));
    b.RepeatTimerHandler();
    EXPECT_EQ(n.clicks, 3);
    EXPECT_FALSE(b.RepeatTimer()->isActive());
    EXPECT_EQ(b.State(), dqbsUp);
    QTest::mouseMove(&b, QPoint(6, 5));
    EXPECT_TRUE(b.RepeatTimer()->isActive());
    EXPECT_EQ(b.State(), dqbsDown);
    b.RepeatTimerHandler();
    EXPECT_EQ(n.clicks, 4);

    // Releasing inside adds no click and ends the repeat.
    QTest::mouseRelease(&b, Qt::LeftButton, {}, QPoint(6, 5));
    EXPECT_EQ(n.clicks, 4);
    EXPECT_EQ(b.RepeatTimer(), nullptr);
}

TEST(SpeedButton, HotTrackingHasOneHotButton)
{
    CursorFixture cursor;
    QWidget bar;
    TDQSpeedButton a(&bar), b(&bar);
    b.move(30, 0);
    int exits = 0;
    a.OnMouseExit = [&](TDQSpeedButton *) { ++exits; };

    cursor.under = &a;
    Hover(&a, QPoint(5, 5));
    EXPECT_TRUE(a.MouseInControl());
    EXPECT_EQ(a.State(), dqbsMouseIn);
    EXPECT_EQ(TDQSpeedButton::ButtonMouseInControl(), &a);
    EXPECT_TRUE(TDQSpeedButton::ButtonMouseTimer()->isActive());

    // Moving to another button makes the first one cold at once.
    cursor.under = &b;
    Hover(&b, QPoint(5, 5));
    EXPECT_FALSE(a.MouseInControl());
    EXPECT_EQ(a.State(), dqbsUp);
    EXPECT_EQ(exits, 1);
    EXPECT_TRUE(b.MouseInControl());

    // Leaving the bar: the next tick of the shared timer notices.
    cursor.under = &bar;
    TDQSpeedButton::ButtonMouseTimerHandler();
    EXPECT_FALSE(b.MouseInControl());
    EXPECT_EQ(TDQSpeedButton::ButtonMouseInControl(), nullptr);
    EXPECT_FALSE(TDQSpeedButton::ButtonMouseTimer()->isActive());

    // No active window: no button becomes hot, unless told to.
    cursor.active = false;
    cursor.under = &a;
    Hover(&a, QPoint(6, 6));
    EXPECT_FALSE(a.MouseInControl());
    a.SetShowBorderWhenInactive(true);
    Hover(&a, QPoint(7, 7));
    EXPECT_TRUE(a.MouseInControl());
}

TEST(SpeedButton, SharedTimerLivesWithTheButtons)
{
    const int before = TDQSpeedButton::ButtonCount();
    {
        TDQSpeedButton a, b;
        EXPECT_EQ(TDQSpeedButton::ButtonCount(), before + 2);
        EXPECT_NE(TDQSpeedButton::ButtonMouseTimer(), nullptr);
        EXPECT_EQ(TDQSpeedButton::ButtonMouseTimer()->interval(), 125);
    }
    if (before == 0) {
        EXPECT_EQ(TDQSpeedButton::ButtonMouseTimer(), nullptr);
    }
}

TEST(SpeedButton, DisablingAndKeys)
{
    TDQSpeedButton b;
    b.SetCaption("&Print");
    Counter n;
    n.Attach(b);
    b.show();
    EXPECT_TRUE(b.DialogChar(QChar('p')));
    EXPECT_FALSE(b.DialogChar(QChar('r')));
    EXPECT_FALSE(b.DialogKey(Qt::Key_Return, {})); // not Default
    b.SetDefault(true);
    b.SetCancel(true);
    EXPECT_TRUE(b.DialogKey(Qt::Key_Return, {}));
    EXPECT_TRUE(b.DialogKey(Qt::Key_Escape, {}));
    EXPECT_FALSE(b.DialogKey(Qt::Key_Escape, Qt::ShiftModifier));
    EXPECT_EQ(n.clicks, 3);
    b.SetDisplayMode(dqdmGlyphOnly);
    EXPECT_FALSE(b.DialogChar(QChar('p')));

    b.setEnabled(false);
    EXPECT_EQ(b.State(), dqbsDisabled);
    QTest::mouseClick(&b, Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_EQ(n.clicks, 3);
    b.setEnabled(true);
    EXPECT_EQ(b.State(), dqbsUp);
}

TEST(SpeedButton, ModalResultClosesTheForm)
{
    TDQForm form;
    TDQSpeedButton ok(&form);
    ok.SetModalResult(mrOk);
    QTest::mouseClick(&ok, Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_EQ(form.ModalResult(), mrOk);
}

TEST(SpeedButton, PaintsBorderOnlyWhenHotOrDown)
{
    CursorFixture cursor;
    QWidget parent;
    TDQSpeedButton b(&parent);
    b.resize(22, 22);
    const QRgb face = ColorToQColor(clBtnFace).rgb();
    const QRgb shadow = ColorToQColor(clBtnShadow).rgb();
    EXPECT_EQ(b.grab().toImage().pixel(21, 21), face); // cold flat button: no border
    cursor.under = &b;
    Hover(&b, QPoint(5, 5));
    const QImage hot = b.grab().toImage();
    EXPECT_EQ(hot.pixel(21, 21), shadow);
    EXPECT_EQ(hot.pixel(0, 0), ColorToQColor(clBtnHighlight).rgb());
    cursor.under = nullptr;
    TDQSpeedButton::ButtonMouseTimerHandler();
    // Held down (not hot): sunken border and the checkerboard inside.
    b.SetGroupIndex(1);
    b.SetDown(true);
    const QImage down = b.grab().toImage();
    EXPECT_EQ(down.pixel(0, 0), shadow);
    const QImage pattern = DQButtonPattern();
    EXPECT_EQ(pattern.pixel(0, 0), ColorToQColor(clBtnHighlight).rgb());
    EXPECT_EQ(pattern.pixel(1, 0), face);
}

TEST(SpeedButton, FormHandsItsKeysToToolButtons)
{
    TDQForm form;
    TDQSpeedButton print(&form), close(&form);
    print.SetCaption("打印(&P)");
    close.SetCaption("关闭");
    close.SetCancel(true);
    close.SetModalResult(mrCancel);
    Counter prints;
    prints.Attach(print);
    form.show();
    QTest::keyClick(&form, Qt::Key_P, Qt::AltModifier);
    EXPECT_EQ(prints.clicks, 1);
    QTest::keyClick(&form, Qt::Key_Escape);
    EXPECT_EQ(form.ModalResult(), mrCancel);
}

TEST(SpeedButton, ForgetsAMenuOrImageListThatGoes)
{
    TDQSpeedButton b;
    auto menu = std::make_unique<QMenu>();
    auto images = std::make_unique<TDQImageList>(16, 16);
    QImage red(16, 16, QImage::Format_RGB32);
    red.fill(Qt::red);
    images->Add(red);
    b.SetDropdownMenu(menu.get());
    b.SetImages(images.get());
    b.SetImageIndex(0);
    EXPECT_FALSE(b.ButtonGlyph().StateImage(dqbsUp).isNull());
    menu.reset();
    images.reset();
    EXPECT_EQ(b.DropdownMenu(), nullptr);
    EXPECT_EQ(b.Images(), nullptr);
    EXPECT_TRUE(b.ButtonGlyph().StateImage(dqbsUp).isNull()); // nothing left to draw
    TFakeUi ui;
    QTest::mouseClick(&b, Qt::LeftButton, {}, QPoint(5, 5)); // no menu to show
    EXPECT_TRUE(ui.MenuPositions.isEmpty());
}
