/*
 * Checks two widgets: a scroll box, by the positions its bars reach, and a designer ruler, mostly
 * by the pixels it paints. The scroll box tests send messages, bar actions, wheel events and keys,
 * and read the position back after each. The ruler tests set unit, scale or scroll offset, grab
 * the widget into an image and probe single pixels, so their coordinates depend on the widget size
 * set in the same test. Steps inside a test build on the state left by earlier ones, and a
 * QApplication must exist before a test runs.
 */
#include <QApplication>
#include <QMouseEvent>
#include <QScrollBar>
#include <QTest>
#include <QWheelEvent>
#include <climits>
#include <gtest/gtest.h>

#include "platform/widgets/Ruler.h"
#include "platform/widgets/ScrollBox.h"

namespace {
// Records each report with the position read at that moment, which is how a test tells a real move
// from a repeat. The box's handler points back at this object, so keep it alive and in place while
// changes can arrive.
struct Changes
{
    QList<std::pair<TDQScrollBarKind, int>> seen;
    void Attach(TDQScrollBox &box)
    {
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
    // Six of the nine rows move the bar: bottom, page up, line up, the two thumb messages and top.
    // The other three find it already where they would put it and must stay silent.
    for (const Step &s : steps) {
        v->ScrollMessage(s.code, s.track);
        EXPECT_EQ(v->Position(), s.position) << s.code;
    }
    // One report per real change, none for repeats.
    EXPECT_EQ(changes.seen.size(), 6);
    EXPECT_EQ(changes.seen.front(), std::make_pair(dqsbVertical, 700));
    EXPECT_EQ(box.verticalScrollBar()->maximum(), 700);
    EXPECT_EQ(box.verticalScrollBar()->pageStep(), 300);

    // The bar already stands at 0 after the last row, so assigning the same position must not
    // report either.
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
    // The limit drops from 100 - 10 = 90 to 50 - 10 = 40, yet 80 stays until the next message
    // brings it within the limit.
    h->SetRange(50);
    EXPECT_EQ(h->Position(), 80);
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

    // The action is Qt's own, as when the user clicks the bar's trough. The box must replace Qt's
    // page step of 100 with its large change of 40 and keep both positions equal.
    box.verticalScrollBar()->triggerAction(QAbstractSlider::SliderPageStepAdd);
    EXPECT_EQ(v->Position(), 40); // the box's large change, not the bar's page
    EXPECT_EQ(box.verticalScrollBar()->value(), 40);
    box.verticalScrollBar()->triggerAction(QAbstractSlider::SliderSingleStepAdd);
    EXPECT_EQ(v->Position(), 47);

    struct Wheel { int delta; Qt::KeyboardModifiers mods; int vpos, hpos; } wheels[] = {
        {-120, {}, 47 + 3 * 7, 0},       // one notch back: three lines down
        {120, {}, 47, 0},
        {60, {}, 47, 0},                // half a notch waits for the other half
        {60, {}, 26, 0},
        {1200, {}, 0, 0},               // never above the top
    };
    // The rows run on one box, since the first 60 only counts together with the second: 47 stays,
    // then 47 - 3 * 7 = 26.
    for (const Wheel &w : wheels) {
        QWheelEvent e(QPointF(50, 50), QPointF(box.mapToGlobal(QPoint(50, 50))), QPoint(), QPoint(0, w.delta),
                      Qt::NoButton, w.mods, Qt::NoScrollPhase, false);
        QApplication::sendEvent(box.viewport(), &e);
        EXPECT_EQ(v->Position(), w.vpos) << w.delta;
    }
    // The owner can take the wheel.
    box.OnMouseWheel = [](TDQScrollBox *, QWheelEvent *) { return true; };
    QWheelEvent e(QPointF(50, 50), QPointF(50, 50), QPoint(), QPoint(0, -120), Qt::NoButton, {}, Qt::NoScrollPhase, false);
    QApplication::sendEvent(box.viewport(), &e);
    EXPECT_EQ(v->Position(), 0);
}

TEST(ScrollBox, OwnerGetsArrowAndTabKeys)
{
    TDQScrollBox box;
    QList<int> keys;
    // Returning true marks the key as handled; the list then shows that arrow, Tab and page keys
    // all reach the owner, in the order pressed.
    box.OnKeyDown = [&](TDQScrollBox *, QKeyEvent *e) {
        keys << e->key();
        return true;
    };
    for (Qt::Key k : {Qt::Key_Down, Qt::Key_Tab, Qt::Key_PageDown})
        QTest::keyClick(&box, k);
    EXPECT_EQ(keys, (QList<int>{Qt::Key_Down, Qt::Key_Tab, Qt::Key_PageDown}));
}

// ---------------------------------------------------------------------------

TEST(Ruler, UnitTable)
{
    // A label appears only on whole units. Tick 5 is half of a ten-tick unit, so its label is
    // empty; with five ticks to the unit it is already the first, and tick 10 the second. An inch
    // is 10 * 9.6 = 96 pixels, and five millimetre ticks span 96 / 2.54 = 37.8 pixels, one
    // centimetre.
    struct Case { TDQUnitType unit; int ticksPerUnit; double pixels; bool half; const char *label5, *label10; } cases[] = {
        {dqutScreenPixels, 10, 10.0, true, "", "100"},
        {dqutInches, 10, 9.6, true, "", "1"},
        {dqutMillimeters, 5, 96 / 2.54 / 5, false, "1", "2"},
        {dqutMMThousandths, 5, 96 / 2.54 / 5, false, "10k", "20k"},
    };
    for (const Case &c : cases) {
        TDQDesignerRuler r;
        r.SetUnits(c.unit);
        EXPECT_EQ(r.TicksPerUnit(), c.ticksPerUnit) << c.unit;
        EXPECT_NEAR(r.PixelIncrement(), c.pixels, 1e-9) << c.unit;
        EXPECT_EQ(r.HalfTicks(), c.half) << c.unit;
        EXPECT_EQ(r.TickLabel(5), c.label5) << c.unit;
        EXPECT_EQ(r.TickLabel(10), c.label10) << c.unit;
    }
}

TEST(Ruler, TicksAtThreeZoomsPixelProbes)
{
    // Pixel ruler, 96 per inch: a red full-height tick every 100 pixels of
    // the page, a half tick at 50, quarter ticks every 10.
    const QRgb red = ColorToQColor(clRed).rgb(), ink = ColorToQColor(clBtnText).rgb(),
               paper = ColorToQColor(clWindow).rgb(), face = ColorToQColor(clBtnFace).rgb();
    for (double scale : {0.5, 1.0, 2.0}) {
        TDQDesignerRuler r;
        r.resize(520, 30);
        r.SetScale(scale);
        r.show();
        const QImage img = r.grab().toImage();
        // The band leaves 6 pixels free on each side, so it covers rows 6 to 23. Full ticks fill
        // all 18 rows, half ticks rows 6 to 14 and quarter ticks rows 6 to 9; the probes below
        // take the last row of a tick and the first one after it.
        const int band = 30 - 12; // thickness across the ruler
        // Tick positions grow with the scale but tick lengths do not, so only the coordinate along
        // the ruler is scaled.
        auto at = [&](int page) { return int(std::lround(page * scale)); };
        EXPECT_EQ(img.pixel(at(100), 6), red) << scale;
        EXPECT_EQ(img.pixel(at(100), 6 + band - 1), red) << scale;
        EXPECT_EQ(img.pixel(at(200), 6 + band - 1), red) << scale;
        EXPECT_EQ(img.pixel(at(50), 6 + band / 2 - 1), ink) << scale;
        EXPECT_EQ(img.pixel(at(50), 6 + band / 2), paper) << scale;
        EXPECT_EQ(img.pixel(at(10), 6 + band / 4 - 1), ink) << scale;
        EXPECT_EQ(img.pixel(at(10), 6 + band / 4), paper) << scale;
        EXPECT_EQ(img.pixel(at(10) + 2, 7), paper) << scale; // between ticks
        EXPECT_EQ(img.pixel(0, 7), paper) << scale;          // no line for tick 0
        EXPECT_EQ(img.pixel(at(100), 2), face) << scale;      // margin outside the band
    }
}

// Each tick is rounded from its full distance, not from the previous tick: 5 * 7.559 = 37.8 gives
// 38, while adding a rounded 8 five times would drift to 40.
TEST(Ruler, MillimetreTicksFollowTheRoundedDistanceAndTheScroll)
{
    TDQDesignerRuler r;
    r.SetUnits(dqutMillimeters);
    r.resize(300, 30);
    r.show();
    const QRgb red = ColorToQColor(clRed).rgb(), ink = ColorToQColor(clBtnText).rgb();
    QImage img = r.grab().toImage();
    // 7.559 pixels a tick: 8, 15, 23, 30, 38 (the label tick), 76.
    for (int x : {8, 15, 23, 30})
        EXPECT_EQ(img.pixel(x, 7), ink) << x;
    // Row 23 is the last of the band, so only a full-length tick reaches it.
    EXPECT_EQ(img.pixel(38, 23), red);
    EXPECT_EQ(img.pixel(76, 23), red);
    EXPECT_NE(img.pixel(8, 6 + 18 / 4), ink); // quarter-length only: no half ticks
    r.SetScrollOffset(-5);
    EXPECT_EQ(r.ScrollOffset(), 0);
    // Scrolling by 8 brings the label tick to 30, where a quarter tick stood before; the probe at
    // row 23 tells the two apart.
    r.SetScrollOffset(8);
    img = r.grab().toImage();
    EXPECT_EQ(img.pixel(30, 23), red); // 38 - 8
    // Scroll moves relative to the current offset: 8 - 100 = -92, held at 0.
    r.Scroll(-100);
    EXPECT_EQ(r.ScrollOffset(), 0);
}

TEST(Ruler, GuideFollowsTheMouseAndInverts)
{
    TDQDesignerRuler r;
    r.resize(200, 30);
    r.show();
    const QImage before = r.grab().toImage();
    // The event goes straight to the ruler, so the test depends neither on the real mouse nor on a
    // pressed button.
    auto move = [&](int x) {
        QMouseEvent e(QEvent::MouseMove, QPointF(x, 10), QPointF(r.mapToGlobal(QPoint(x, 10))), Qt::NoButton,
                      Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(&r, &e);
    };
    move(33);
    EXPECT_EQ(r.Guide(), 33);
    QImage img = r.grab().toImage();
    // The mask flips red, green and blue and leaves alpha alone. Inverting twice restores the
    // pixel, so a repeated move to the same place must not cancel the guide.
    EXPECT_EQ(img.pixel(33, 8), before.pixel(33, 8) ^ 0x00FFFFFF);
    move(33); // same place twice: still drawn
    img = r.grab().toImage();
    EXPECT_EQ(img.pixel(33, 8), before.pixel(33, 8) ^ 0x00FFFFFF);
    move(-10); // left of the band: at 0
    EXPECT_EQ(r.Guide(), 0);
    // Moving the guide away must bring the old column back to its unguided colours.
    EXPECT_EQ(r.grab().toImage().pixel(33, 8), before.pixel(33, 8));

    TDQDesignerRuler v;
    v.SetOrientation(roVertical);
    v.resize(30, 100);
    v.show();
    // Unlike a mouse move, which is held at 0, SetGuides keeps a negative place. Past the far end
    // it does clamp: 500 becomes 100, the length of this vertical ruler.
    v.SetGuides(-7, 0);
    EXPECT_EQ(v.Guide(), -7); // not moved: simply not visible
    v.SetGuides(500, 0);
    EXPECT_EQ(v.Guide(), 100);
}

TEST(ScrollBox, ExtremeSettingsNeverWrap)
{
    TDQScrollBox box;
    TDQScrollBar *v = box.VertScrollBar();
    v->SetRange(INT_MAX);
    v->SetPageSize(-5);
    v->SetSmallChange(INT_MAX);
    v->ScrollMessage(dqscBottom);
    EXPECT_EQ(v->Position(), INT_MAX);
    v->ScrollMessage(dqscLineDown);
    EXPECT_EQ(v->Position(), INT_MAX);
    // Subtracting INT_MIN adds 2^31, which an int cannot hold; the step must end at the limit
    // instead of wrapping to a negative position.
    v->SetSmallChange(INT_MIN);
    v->ScrollMessage(dqscLineUp); // minus the most negative step
    EXPECT_EQ(v->Position(), INT_MAX);
    v->SetPageSize(INT_MAX);
    v->SetRange(INT_MIN);
    v->ScrollMessage(dqscBottom);
    EXPECT_EQ(v->Position(), 0);
}

TEST(Ruler, FarScrollAndTinyScaleStayQuick)
{
    TDQDesignerRuler r;
    r.resize(300, 30);
    r.show();
    // The offset plus the 300-pixel width passes INT_MAX, so a loop bounded by that sum in an int
    // could wrap and misjudge its end.
    r.SetScrollOffset(INT_MAX - 10);
    (void)r.grab(); // must finish
    r.SetScrollOffset(1000);
    // Ticks are now 1e-11 pixels apart. Stepping through them one by one to offset 1000 would take
    // 1e14 steps, so painting cannot visit each tick.
    r.SetScale(1e-12);
    EXPECT_EQ(r.Scale(), 1e-12);
    (void)r.grab();
    r.SetScale(0); // refused: would never end
    r.SetScale(-1);
    EXPECT_EQ(r.Scale(), 1e-12);
    // Far along, the ticks are where they would be from the start.
    r.SetScale(1);
    // Pixel 50 shows page position 99950 + 50 = 100000, a multiple of 100, so a full-length red
    // tick must stand there.
    r.SetScrollOffset(100000 - 50);
    const QImage img = r.grab().toImage();
    EXPECT_EQ(img.pixel(50, 23), ColorToQColor(clRed).rgb());
}
