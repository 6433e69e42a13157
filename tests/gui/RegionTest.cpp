/*
 * Checks region algebra by summing the areas of the rectangles a region reports and comparing its
 * bounding box, then tries empty input, shifting and building from rectangles.
 */
#include <gtest/gtest.h>

#include "platform/gui/Region.h"

TEST(Region, CombineModes)
{
    const TRegion a(Rect(0, 0, 10, 10));
    const TRegion b(Rect(5, 0, 15, 10));
    struct Case
    {
        TRegionCombineMode Mode;
        int Pixels;
        TRect Box;
    };
    // The operands share a strip 5 wide and 10 high, so OR gives 100 + 100 - 50 = 150 and XOR 150
    // - 50 = 100.
    const Case cases[] = {
        {RGN_AND, 50, Rect(5, 0, 10, 10)},
        {RGN_OR, 150, Rect(0, 0, 15, 10)},
        {RGN_XOR, 100, Rect(0, 0, 15, 10)},
        {RGN_DIFF, 50, Rect(0, 0, 5, 10)},
        {RGN_COPY, 100, Rect(0, 0, 10, 10)},
    };
    for (const Case &c : cases) {
        TRegion r;
        r.Combine(a, b, c.Mode);
        int pixels = 0;
        for (const TRect &rect : r.Rects())
            pixels += rect.Width() * rect.Height();
        EXPECT_EQ(pixels, c.Pixels) << c.Mode;
        EXPECT_EQ(r.BoundingRect(), c.Box) << c.Mode;
    }
    EXPECT_TRUE(TRegion(Rect(5, 5, 5, 9)).IsEmpty());
    EXPECT_TRUE(a.Intersected(TRegion(Rect(20, 20, 30, 30))).IsEmpty());
    EXPECT_EQ(TRegion().BoundingRect(), TRect{});
    TRegion moved = a;
    moved.Offset(3, 4);
    EXPECT_TRUE(moved.Contains(12, 13));
    EXPECT_FALSE(moved.Contains(13, 13)); // right edge excluded
    // Two touching squares must equal the one rectangle covering the same pixels.
    EXPECT_EQ(TRegion::FromRects({Rect(0, 0, 5, 5), Rect(5, 0, 10, 5)}), TRegion(Rect(0, 0, 10, 5)));
}
