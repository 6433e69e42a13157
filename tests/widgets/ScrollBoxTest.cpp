/*
 * Drives a scroll box through scroll messages, Qt bar actions, wheel events and key presses, and
 * checks the position each leaves behind. A position must stay between 0 and range minus page
 * size, or at 0 when the page is the larger. Each test builds its own box, but the steps inside a
 * test share it and start from the position the last one left, so reordering them changes the
 * expected numbers. The widgets are real, so a QApplication must exist before a test runs.
 */
#include <QApplication>
#include <QMouseEvent>
#include <QScrollBar>
#include <QTest>
#include <QWheelEvent>
#include <climits>
#include <gtest/gtest.h>

#include "platform/widgets/ScrollBox.h"

namespace {
struct Changes
{
    QList<std::pair<TDQScrollBarKind, int>> seen;
    void Attach(TDQScrollBox &box)
    {
        // The position is read during the call, so the bar must store its new value before it
        // reports. The handler keeps this object's address, so the object must not move or die
        // while the box can still report.
        box.OnChange = [this](TDQScrollBar *bar, TDQScrollBarKind kind) { seen.append({kind, bar->Position()}); };
    }
};
} // namespace

TEST(ScrollBox, PositionStaysInsideTheRange)
{
    TDQScrollBox box;
    TDQScrollBar *v = box.VertScrollBar();
    v->SetRange(1000);
    v->SetPageSize(300);
    v->SetSmallChange(15);
    v->SetLargeChange(250);
    v->SetThumbValue(20);
    Changes changes;
    changes.Attach(box);
    // The limit is 1000 - 300 = 700. From there a page up of 250 gives 450 and a line up of 15
    // gives 435; the thumb step of 20 turns 95 into 80 and 699 into 680.
    struct Step { TDQScrollCode code; int track; int position; } steps[] = {
        {dqscBottom, 0, 700},        // never beyond range - page
        {dqscLineDown, 0, 700},
        {dqscPageUp, 0, 450},
        {dqscLineUp, 0, 435},
        {dqscThumbTrack, 95, 80},    // rounded down to a thumb step
        {dqscThumbPosition, 699, 680},
        {dqscEndScroll, 0, 680},
        {dqscTop, 0, 0},
        {dqscLineUp, 0, 0},
    };
    for (const Step &s : steps) {
        v->ScrollMessage(s.code, s.track);
        EXPECT_EQ(v->Position(), s.position) << s.code;
    }
    // One report per real change, none for repeats.
    EXPECT_EQ(changes.seen.size(), 6);
    EXPECT_EQ(changes.seen.front(), std::make_pair(dqsbVertical, 700));
    EXPECT_EQ(box.verticalScrollBar()->maximum(), 700);
    EXPECT_EQ(box.verticalScrollBar()->pageStep(), 300);

    v->SetPosition(0);
    EXPECT_EQ(changes.seen.size(), 6);
}

TEST(ScrollBox, RangeSmallerThanThePageAndOddSettings)
{
    TDQScrollBox box;
    TDQScrollBar *h = box.HorzScrollBar();
    h->SetRange(100);
    h->SetPageSize(300);
    EXPECT_EQ(box.horizontalScrollBar()->maximum(), 0);
    h->SetPosition(50);
    EXPECT_EQ(h->Position(), 0);

    // Shrinking the range leaves the position until the next change.
    h->SetPageSize(10);
    h->SetPosition(80);
    h->SetRange(50);
    EXPECT_EQ(h->Position(), 80);
    // The limit is now 50 - 10 = 40. From 80, a line step of 40 or less lands at or beyond it and
    // is cut back to 40.
    h->ScrollMessage(dqscLineUp);
    EXPECT_EQ(h->Position(), 40);

    // A thumb step of zero or less does not divide by zero.
    for (int thumb : {0, -3}) {
        h->SetThumbValue(thumb);
        h->ScrollMessage(dqscThumbTrack, 33);
        EXPECT_EQ(h->Position(), 33) << thumb;
    }
    // A negative range leaves position 0, never below.
    h->SetRange(-20);
    h->ScrollMessage(dqscBottom);
    EXPECT_EQ(h->Position(), 0);
    EXPECT_EQ(box.horizontalScrollBar()->maximum(), 0);
}

TEST(ScrollBox, BarClicksAndWheelGoThroughTheBox)
{
    TDQScrollBox box;
    box.resize(200, 200);
    box.show();
    TDQScrollBar *v = box.VertScrollBar();
    v->SetRange(1000);
    v->SetPageSize(100);
    v->SetSmallChange(7);
    v->SetLargeChange(40);
    Changes changes;
    changes.Attach(box);

    box.verticalScrollBar()->triggerAction(QAbstractSlider::SliderPageStepAdd);
    EXPECT_EQ(v->Position(), 40); // the box's large change, not the bar's page
    EXPECT_EQ(box.verticalScrollBar()->value(), 40);
    box.verticalScrollBar()->triggerAction(QAbstractSlider::SliderSingleStepAdd);
    EXPECT_EQ(v->Position(), 47);

    // A notch is 120 units and moves three small changes, 3 * 7 = 21. The two 60s make one notch,
    // 47 - 21 = 26; 1200 is ten notches, 210 up, stopped at 0.
    struct Wheel { int delta; Qt::KeyboardModifiers mods; int vpos, hpos; } wheels[] = {
        {-120, {}, 47 + 3 * 7, 0},       // one notch back: three lines down
        {120, {}, 47, 0},
        {60, {}, 47, 0},                // half a notch waits for the other half
        {60, {}, 26, 0},
        {1200, {}, 0, 0},               // never above the top
    };
    for (const Wheel &w : wheels) {
        QWheelEvent e(QPointF(50, 50), QPointF(box.mapToGlobal(QPoint(50, 50))), QPoint(), QPoint(0, w.delta),
                      Qt::NoButton, w.mods, Qt::NoScrollPhase, false);
        QApplication::sendEvent(box.viewport(), &e);
        EXPECT_EQ(v->Position(), w.vpos) << w.delta;
    }
    // The owner can take the wheel.
    box.OnMouseWheel = [](TDQScrollBox *, QWheelEvent *) { return true; };
    // Left to the box, this notch would move the bar from 0 to 21.
    QWheelEvent e(QPointF(50, 50), QPointF(50, 50), QPoint(), QPoint(0, -120), Qt::NoButton, {}, Qt::NoScrollPhase, false);
    QApplication::sendEvent(box.viewport(), &e);
    EXPECT_EQ(v->Position(), 0);
}

TEST(ScrollBox, OwnerGetsArrowAndTabKeys)
{
    TDQScrollBox box;
    QList<int> keys;
    // Qt normally uses Tab to move the focus, so the owner must see the key before that happens.
    box.OnKeyDown = [&](TDQScrollBox *, QKeyEvent *e) {
        keys << e->key();
        return true;
    };
    for (Qt::Key k : {Qt::Key_Down, Qt::Key_Tab, Qt::Key_PageDown})
        QTest::keyClick(&box, k);
    EXPECT_EQ(keys, (QList<int>{Qt::Key_Down, Qt::Key_Tab, Qt::Key_PageDown}));
}

TEST(ScrollBox, ExtremeSettingsNeverWrap)
{
    TDQScrollBox box;
    TDQScrollBar *v = box.VertScrollBar();
    v->SetRange(INT_MAX);
    v->SetPageSize(-5);
    v->SetSmallChange(INT_MAX);
    // Range minus page is INT_MAX + 5 here, more than an int holds, so the limit has to stop at
    // INT_MAX.
    v->ScrollMessage(dqscBottom);
    EXPECT_EQ(v->Position(), INT_MAX);
    v->ScrollMessage(dqscLineDown);
    EXPECT_EQ(v->Position(), INT_MAX);
    v->SetSmallChange(INT_MIN);
    v->ScrollMessage(dqscLineUp); // minus the most negative step
    EXPECT_EQ(v->Position(), INT_MAX);
    v->SetPageSize(INT_MAX);
    v->SetRange(INT_MIN);
    // INT_MIN - INT_MAX would wrap in an int; the limit must still come out as 0.
    v->ScrollMessage(dqscBottom);
    EXPECT_EQ(v->Position(), 0);
}
