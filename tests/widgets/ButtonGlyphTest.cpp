/*
 * Checks how TButtonGlyph turns a strip of button pictures into one image per button state, and
 * how those images are kept in lists shared by glyphs of one size. Strip() draws the pictures
 * pixel by pixel, SetGlyph() hands them over, and the result is read back as an image from
 * StateImage() or as a list index from CreateButtonGlyph(), where -1 means nothing to draw.
 * Layout, drop arrow and colour blending are compared with values worked out by hand. The glyph
 * cache is shared by the whole process, so the test that expects it gone relies on no glyph living
 * elsewhere.
 */
#include <QFontMetrics>
#include <QPainter>
#include <gtest/gtest.h>

#include "platform/core/Exception.h"
#include "platform/widgets/ButtonGlyph.h"

namespace {

// QColor::rgb() is opaque, so comparing a pixel with this also checks that the pixel is not
// transparent.
QRgb Rgb(TColor c) { return ColorToQColor(c).rgb(); }

// A strip of `count` square images of `size`; every image is background
// olive (its bottom-left pixel, hence transparent) with a black 2 x 2 ink
// block at (2, 2) and, in image 1 (the disabled picture), a grey pixel at
// (5, 5) and a white one at (6, 6).
QImage Strip(int count, int size = 16)
{
    QImage image(size * count, size, QImage::Format_RGB32);
    image.fill(QColor(128, 128, 0));
    for (int i = 0; i < count; ++i) {
        const int x0 = i * size;
        for (int y = 2; y < 4; ++y)
            for (int x = 2; x < 4; ++x)
                image.setPixel(x0 + x, y, 0xFF000000);
        if (i == 1) {
            image.setPixel(x0 + 5, 5, 0xFF808080);
            image.setPixel(x0 + 6, 6, 0xFFFFFFFF);
        }
    }
    return image;
}

} // namespace

TEST(ButtonGlyph, ImageCountFollowsTheStripShape)
{
    // The count is width / height when that divides evenly: 64 / 16 = 4 and 80 / 16 = 5. 96 / 16 =
    // 6 is more than a strip may hold, 40 / 16 leaves a remainder and 0 x 0 has no height to
    // divide by, so these count as one picture.
    struct Case { int w, h, count; } cases[] = {
        {64, 16, 4}, {96, 16, 1}, {40, 16, 1}, {80, 16, 5}, {16, 16, 1}, {0, 0, 1},
    };
    for (const Case &c : cases) {
        TButtonGlyph glyph;
        QImage image(c.w, c.h, QImage::Format_RGB32);
        image.fill(Qt::white);
        glyph.SetGlyph(image);
        EXPECT_EQ(glyph.NumGlyphs(), c.count) << c.w << "x" << c.h;
    }
    TButtonGlyph glyph;
    // Counts out of range, here 0 and 9, read back as 1; 3 is kept although no picture is set.
    for (auto [set, stored] : {std::pair{0, 1}, {9, 1}, {3, 3}}) {
        glyph.SetNumGlyphs(set);
        EXPECT_EQ(glyph.NumGlyphs(), stored) << set;
    }
}

TEST(ButtonGlyph, OnePictureServesEveryStateAndMakesAnEmbossedDisabledImage)
{
    TButtonGlyph glyph;
    glyph.SetGlyph(Strip(1));
    const QImage up = glyph.StateImage(dqbsUp);
    ASSERT_EQ(up.size(), QSize(16, 16));
    EXPECT_EQ(qAlpha(up.pixel(0, 15)), 0); // bottom-left colour is transparent
    EXPECT_EQ(up.pixel(2, 2), 0xFF000000);
    // Equal indexes mean that the states share one slot of the glyph list instead of storing the
    // same picture again.
    for (TDQButtonState97 s : {dqbsDown, dqbsExclusive, dqbsMouseIn})
        EXPECT_EQ(glyph.CreateButtonGlyph(s), glyph.CreateButtonGlyph(dqbsUp)) << s;

    const QImage disabled = glyph.StateImage(dqbsDisabled);
    // The embossed picture is one pixel wider and higher than its source, to make room for the
    // highlight, which is the ink shifted by (1, 1). The ink covers (2, 2) to (3, 3) and the
    // highlight (3, 3) to (4, 4), so the two overlap at (3, 3) and only the highlight is left at
    // (4, 4).
    ASSERT_EQ(disabled.size(), QSize(17, 17));
    EXPECT_EQ(disabled.pixel(2, 2), Rgb(clBtnShadow));    // ink
    EXPECT_EQ(disabled.pixel(3, 3), Rgb(clBtnShadow));    // ink wins over its highlight
    EXPECT_EQ(disabled.pixel(4, 4), Rgb(clBtnHighlight)); // highlight one pixel down-right
    EXPECT_EQ(qAlpha(disabled.pixel(10, 10)), 0);
    EXPECT_EQ(qAlpha(disabled.pixel(16, 16)), 0);
}

TEST(ButtonGlyph, OldDisabledStyleTakesOnlyBlackPixels)
{
    QImage image = Strip(1);
    // Red is neither black nor the olive background, so this pixel tells the styles apart: the
    // default style embosses it, the old one leaves it transparent.
    image.setPixel(8, 8, 0xFFFF0000); // coloured, not black
    for (bool old : {false, true}) {
        TButtonGlyph glyph;
        glyph.SetOldDisabledStyle(old);
        glyph.SetGlyph(image);
        const QImage disabled = glyph.StateImage(dqbsDisabled);
        EXPECT_EQ(disabled.pixel(2, 2), Rgb(clBtnShadow)) << old;
        EXPECT_EQ(qAlpha(disabled.pixel(8, 8)) != 0, !old) << old;
    }
}

TEST(ButtonGlyph, StripDisabledImageTakesTheDesktopColours)
{
    TButtonGlyph glyph;
    glyph.SetGlyph(Strip(2));
    ASSERT_EQ(glyph.NumGlyphs(), 2);
    // With two images the disabled picture comes from image 1 of the strip and is not embossed
    // from image 0. Its grey and white are replaced by the desktop's shadow and highlight colours,
    // while black stays black.
    const QImage disabled = glyph.StateImage(dqbsDisabled);
    ASSERT_EQ(disabled.size(), QSize(17, 17));
    EXPECT_EQ(disabled.pixel(5, 5), Rgb(clBtnShadow));
    EXPECT_EQ(disabled.pixel(6, 6), Rgb(clBtnHighlight));
    EXPECT_EQ(disabled.pixel(2, 2), 0xFF000000);
    EXPECT_EQ(qAlpha(disabled.pixel(0, 0)), 0);
    EXPECT_EQ(qAlpha(disabled.pixel(16, 3)), 0); // the added column
    // States beyond the strip use the up image; the down image is image 2.
    EXPECT_EQ(glyph.CreateButtonGlyph(dqbsDown), glyph.CreateButtonGlyph(dqbsUp));
}

TEST(ButtonGlyph, MaskBitmapMarksTransparentPixels)
{
    TButtonGlyph glyph;
    QImage image(16, 16, QImage::Format_RGB32);
    image.fill(Qt::red);
    QImage mask(16, 16, QImage::Format_RGB32);
    // Black in the mask keeps a pixel and white drops it. The picture is plain red, so without a
    // mask the bottom-left rule would make all of it transparent.
    mask.fill(Qt::black);
    mask.setPixel(1, 1, 0xFFFFFFFF);
    glyph.SetGlyph(image);
    glyph.SetGlyphMask(mask);
    const QImage up = glyph.StateImage(dqbsUp);
    EXPECT_EQ(qAlpha(up.pixel(1, 1)), 0);
    EXPECT_EQ(up.pixel(0, 15), 0xFFFF0000); // the bottom-left pixel stays with a mask
}

TEST(ButtonGlyph, GlyphsOfOneSizeShareAListThatGoesWithTheLast)
{
    {
        // The inner scope destroys the glyphs before the last check, which expects the cache
        // itself to be gone.
        auto a = std::make_unique<TButtonGlyph>();
        auto b = std::make_unique<TButtonGlyph>();
        a->SetGlyph(Strip(1));
        b->SetGlyph(Strip(2));
        a->CreateButtonGlyph(dqbsUp);
        b->CreateButtonGlyph(dqbsUp);
        ASSERT_NE(a->GlyphList(true), nullptr);
        EXPECT_EQ(a->GlyphList(true), b->GlyphList(true));
        // One up image from each glyph: the list is shared by image size, although the two strips
        // differ.
        EXPECT_EQ(a->GlyphList(true)->Count(), 2);
        TButtonGlyph other;
        QImage big(24, 24, QImage::Format_RGB32);
        big.fill(Qt::blue);
        other.SetGlyph(big);
        other.CreateButtonGlyph(dqbsUp);
        EXPECT_NE(other.GlyphList(true), a->GlyphList(true));
        EXPECT_EQ(DQGlyphCache()->ListCount(), 2);

        // A released slot is reused, not appended.
        TGlyphList *shared = a->GlyphList(true);
        const int capacity = shared->Capacity();
        // b still holds its slot, so the list outlives this call and shared stays valid. Count()
        // drops from 2 to 1 because it counts used slots only; an unchanged Capacity() afterwards
        // shows that the new image went into the gap.
        a->Invalidate();
        EXPECT_EQ(shared->Count(), 1);
        a->CreateButtonGlyph(dqbsUp);
        EXPECT_EQ(shared->Capacity(), capacity);
    }
    EXPECT_EQ(DQGlyphCache(), nullptr);
}

TEST(GlyphList, RefusesImagesSmallerThanItsSize)
{
    TGlyphList list(16, 16);
    QImage small(8, 16, QImage::Format_RGB32);
    small.fill(Qt::white);
    try {
        // The height fits but the width is 8 instead of 16. FAIL() leaves the test at once, so the
        // count below is reached only after the expected error, and shows that the refused image
        // left no entry behind.
        list.AddMasked(small, clWhite);
        FAIL() << "no error";
    } catch (const EInvalidOperation &e) {
        EXPECT_EQ(e.Message(), "nvalidImageSize");
    }
    EXPECT_EQ(list.Count(), 0);
}

TEST(ButtonGlyph, ImageListPictureAndMissingIndex)
{
    // Declared before the glyph, which is given only its address, so that it is destroyed after
    // the glyph.
    TDQImageList images(16, 16);
    QImage red(16, 16, QImage::Format_RGB32);
    red.fill(Qt::red);
    images.AddMasked(red, clWhite);
    TButtonGlyph glyph;
    glyph.SetImageList(&images);
    EXPECT_EQ(glyph.CreateButtonGlyph(dqbsUp), -1); // index -1: nothing to draw
    glyph.SetImageIndex(0);
    EXPECT_EQ(glyph.StateImage(dqbsUp).pixel(3, 3), 0xFFFF0000);
    glyph.SetImageIndex(5);
    EXPECT_EQ(glyph.CreateButtonGlyph(dqbsUp), -1);
}

TEST(ButtonGlyph, LayoutTable)
{
    TButtonGlyph glyph;
    glyph.SetGlyph(Strip(1));
    QFont font;
    font.setPixelSize(12);
    const QString caption = "Ab";
    // Measured with the font that is passed to the layout, so the expected positions hold for
    // whatever font the machine supplies.
    const int tw = QFontMetrics(font).boundingRect(QRect(), Qt::TextSingleLine, caption).width();
    const int th = QFontMetrics(font).height();
    const QRect client(0, 0, 60, 22);

    // Margin and spacing -1: three equal gaps.
    TDQButtonLayout l = glyph.CalcButtonLayout(client, {}, true, true, caption, font, false, blGlyphLeft, -1, -1, false, 0);
    // With a caption 14 wide, for example, the gap is (60 - 16 - 14) / 3 = 10, which puts the
    // glyph at 10 and the text at 36. The glyph's y of 3 is (22 - 16) / 2.
    const int gap = (60 - 16 - tw) / 3;
    EXPECT_EQ(l.Margin, gap);
    EXPECT_EQ(l.Spacing, gap);
    EXPECT_EQ(l.GlyphPos, QPoint(gap, 3));
    EXPECT_EQ(l.TextBounds.left(), gap + 16 + gap);
    EXPECT_EQ(l.TextBounds.top(), (22 - th + 1) / 2);

    // Spacing 4, margin -1: the block is centred.
    l = glyph.CalcButtonLayout(client, {1, 1}, true, true, caption, font, false, blGlyphLeft, -1, 4, false, 0);
    // With a caption 14 wide the block takes 16 + 4 + 14 = 34 and starts at (60 - 34 + 1) / 2 =
    // 13. The last + 1 is the offset {1, 1} passed in.
    EXPECT_EQ(l.GlyphPos.x(), (60 - (16 + 4 + tw) + 1) / 2 + 1);

    // Right layout with an arrow: arrow at the right, glyph before it.
    l = glyph.CalcButtonLayout(client, {}, true, false, "", font, false, blGlyphRight, 2, 4, true, 11);
    // Counted from the right edge: margin 2, the arrow's 11, then the glyph at 31. The spacing of
    // 4 does not go between glyph and arrow. The arrow is 3 rows high and centred on the glyph: 3
    // + 6 = 9.
    EXPECT_EQ(l.ArrowPos.x(), 60 - 2 - 11 + 1);
    EXPECT_EQ(l.GlyphPos.x(), 60 - 2 - 11 - 16);
    EXPECT_EQ(l.ArrowPos.y(), 3 + (16 - 3) / 2);

    // A top layout without a glyph lays out as glyph left.
    TButtonGlyph empty;
    l = empty.CalcButtonLayout(client, {}, true, true, caption, font, false, blGlyphTop, 5, 4, false, 0);
    EXPECT_EQ(l.TextBounds.left(), 5);
    EXPECT_EQ(l.TextBounds.top(), (22 - th + 1) / 2);
}

TEST(ButtonGlyph, DropArrowIsAFivePixelTriangle)
{
    QImage image(20, 10, QImage::Format_RGB32);
    image.fill(Qt::white);
    TButtonGlyph glyph;
    {
        QPainter p(&image);
        p.setPen(Qt::black);
        glyph.DrawButtonDropArrow(p, 0, 2, 11, dqbsUp);
    }
    // Centre x = 5: row 2 from 3 to 7, row 4 only the tip.
    for (int x = 3; x <= 7; ++x)
        EXPECT_EQ(image.pixel(x, 2), 0xFF000000) << x;
    // The loop alone would also pass for a wider row; these two neighbours fix the width at five.
    EXPECT_EQ(image.pixel(2, 2), 0xFFFFFFFF);
    EXPECT_EQ(image.pixel(8, 2), 0xFFFFFFFF);
    EXPECT_EQ(image.pixel(5, 4), 0xFF000000);
    EXPECT_EQ(image.pixel(4, 4), 0xFFFFFFFF);
}

TEST(BlendColors, WeightsTable)
{
    // w is the share of b. In the fourth row red is 10 * 0.75 + 20 * 0.25 = 12.5, which rounding
    // halves up would turn into 13, so that row fixes the rounding rule. The last row mixes
    // desktop colours, so its result changes when they do.
    struct Case { TColor a, b; double w; TColor result; } cases[] = {
        {clRed, clBlue, 0, clRed},
        {clRed, clBlue, 1, clBlue},
        {RGB(0, 0, 0), RGB(255, 255, 255), 0.5, RGB(128, 128, 128)}, // 127.5 halves to even
        {RGB(10, 20, 30), RGB(20, 40, 60), 0.25, RGB(12, 25, 38)},   // 12.5 -> 12, 25, 37.5 -> 38
        {clHighlight, clWindow, 0.6, RGB(173, 214, 255)},
    };
    for (const Case &c : cases)
        EXPECT_EQ(BlendColors(c.a, c.b, c.w), c.result) << c.w;
}
