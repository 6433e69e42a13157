/*
 * Checks the designer's ruler both by the numbers it derives from unit and scale and by the pixels
 * it paints. The drawing tests size and show a ruler, grab it into an image and probe single
 * points, so their coordinates depend on the widget size set at the start. A horizontal ruler 30
 * pixels thick has a band 18 high, from row 6 to row 23, in which the ticks hang from the top.
 * Scale, scroll offset and guide are state kept by the ruler, so the order of calls within a test
 * matters.
 */
#include <QApplication>
#include <QMouseEvent>
#include <QTest>
#include <climits>
#include <gtest/gtest.h>

#include "report/ui/Ruler.h"

TEST(Ruler, UnitTable)
{
    // The pixels are the distance of one tick at 96 per inch: an inch has ten, 9.6 apart, and a
    // centimetre five, 37.795 / 5 = 7.559 apart. Metric rulers label every fifth tick, so tick 5
    // reads "1" centimetre or "10k" thousandths; the others have a half tick there and no label.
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
        // The band is 18, so a half tick is 9 long and ends at row 14, and a quarter tick is 4
        // long and ends at row 9. Each length is probed at its last row and at the row below. Only
        // positions along the ruler follow the scale.
        const int band = 30 - 12; // thickness across the ruler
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
    // Row 23 is the last of the band, so only a full-height tick reaches it.
    EXPECT_EQ(img.pixel(38, 23), red);
    EXPECT_EQ(img.pixel(76, 23), red);
    EXPECT_NE(img.pixel(8, 6 + 18 / 4), ink); // quarter-length only: no half ticks
    r.SetScrollOffset(-5);
    EXPECT_EQ(r.ScrollOffset(), 0);
    r.SetScrollOffset(8);
    img = r.grab().toImage();
    EXPECT_EQ(img.pixel(30, 23), red); // 38 - 8
    // 8 - 100 would be negative, so the offset stops at 0.
    r.Scroll(-100);
    EXPECT_EQ(r.ScrollOffset(), 0);
}

TEST(Ruler, GuideFollowsTheMouseAndInverts)
{
    TDQDesignerRuler r;
    r.resize(200, 30);
    r.show();
    const QImage before = r.grab().toImage();
    auto move = [&](int x) {
        QMouseEvent e(QEvent::MouseMove, QPointF(x, 10), QPointF(r.mapToGlobal(QPoint(x, 10))), Qt::NoButton,
                      Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(&r, &e);
    };
    move(33);
    EXPECT_EQ(r.Guide(), 33);
    QImage img = r.grab().toImage();
    // The mask flips red, green and blue and leaves alpha alone. Inverting twice would restore the
    // pixel, so a repeated move to the same place must not wipe the guide out.
    EXPECT_EQ(img.pixel(33, 8), before.pixel(33, 8) ^ 0x00FFFFFF);
    move(33); // same place twice: still drawn
    img = r.grab().toImage();
    EXPECT_EQ(img.pixel(33, 8), before.pixel(33, 8) ^ 0x00FFFFFF);
    move(-10); // left of the band: at 0
    EXPECT_EQ(r.Guide(), 0);
    // The old place has its former colour back once the guide has moved on.
    EXPECT_EQ(r.grab().toImage().pixel(33, 8), before.pixel(33, 8));

    TDQDesignerRuler v;
    v.SetOrientation(roVertical);
    v.resize(30, 100);
    v.show();
    // Setting guides directly keeps a negative position, unlike the mouse, which stops at 0. At
    // the far end the position is limited to the ruler's length, here its height of 100.
    v.SetGuides(-7, 0);
    EXPECT_EQ(v.Guide(), -7); // not moved: simply not visible
    v.SetGuides(500, 0);
    EXPECT_EQ(v.Guide(), 100);
}

TEST(Ruler, FarScrollAndTinyScaleStayQuick)
{
    TDQDesignerRuler r;
    r.resize(300, 30);
    r.show();
    // Adding the width of 300 to this offset passes the range of int, and at 10 pixels a tick over
    // 200 million ticks lie before the visible part, too many to step through from the start.
    r.SetScrollOffset(INT_MAX - 10);
    (void)r.grab(); // must finish
    r.SetScrollOffset(1000);
    // Ticks would now be 1e-11 pixels apart, so drawing each one would not end in any useful time.
    r.SetScale(1e-12);
    EXPECT_EQ(r.Scale(), 1e-12);
    (void)r.grab();
    r.SetScale(0); // refused: would never end
    r.SetScale(-1);
    EXPECT_EQ(r.Scale(), 1e-12);
    // Far along, the ticks are where they would be from the start.
    r.SetScale(1);
    // Pixel 50 stands for page position 99950 + 50 = 100000, a multiple of 100, so a red
    // full-height tick is due there.
    r.SetScrollOffset(100000 - 50);
    const QImage img = r.grab().toImage();
    EXPECT_EQ(img.pixel(50, 23), ColorToQColor(clRed).rgb());
}
