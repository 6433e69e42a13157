/*
 * Draws through TQtCanvas onto small images and checks single pixels or counts of non-white
 * pixels, from shapes, pens and clipping to text, copy modes and rebinding. A canvas usually lives
 * in an inner scope: its destructor ends the painter it made on the image, and the pixels are read
 * after that. Widths, metrics and advances needed later are copied out of the scope first. Ink
 * counts often work together, one large enough to show that something was drawn, another zero or
 * exact to show that nothing strayed.
 */
#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>

#include "platform/gui/Colors.h"
#include "platform/gui/Picture.h"
#include "platform/gui/QtCanvas.h"

namespace {

// A QImage of a given size starts with undefined pixels, and the ink counts rely on a pure white
// ground, so the fill is required.
QImage whiteImage(int w, int h)
{
    QImage img(w, h, QImage::Format_RGB32);
    img.fill(Qt::white);
    return img;
}

bool dark(const QImage &img, int x, int y)
{
    // Half grey is the limit, so a faint antialiased edge pixel is not dark although inkIn counts
    // it.
    return qGray(img.pixel(x, y)) < 128;
}

// Pixels darker than white inside (or outside) a rectangle.
int inkIn(const QImage &img, const QRect &r)
{
    int n = 0;
    // QRect's right() and bottom() are the last pixels inside, hence the <=. The rectangle has to
    // lie within the image, since pixel() is not valid outside it.
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x)
            if (img.pixel(x, y) != qRgb(255, 255, 255))
                ++n;
    return n;
}

int inkOutside(const QImage &img, const QRect &r)
{
    // Cutting r to the image meets inkIn's condition; callers pass rectangles widened by a pixel
    // or more.
    return inkIn(img, img.rect()) - inkIn(img, r & img.rect());
}

} // namespace

TEST(QtCanvas, FillsExcludeRightAndBottomEdge)
{
    QImage img = whiteImage(40, 30);
    {
        TQtCanvas c(&img, 96);
        c.Brush()->SetColor(clRed);
        c.FillRect(Rect(5, 6, 15, 10));
    }
    EXPECT_EQ(img.pixel(5, 6), qRgb(255, 0, 0));
    EXPECT_EQ(img.pixel(14, 9), qRgb(255, 0, 0));
    EXPECT_EQ(img.pixel(15, 9), qRgb(255, 255, 255));
    EXPECT_EQ(img.pixel(14, 10), qRgb(255, 255, 255));
    EXPECT_EQ(inkIn(img, img.rect()), 10 * 4);
}

TEST(QtCanvas, LinesFollowThePlatformPixelRules)
{
    QImage img = whiteImage(60, 40);
    {
        TQtCanvas c(&img, 96);
        // One pixel wide: the last point is left out.
        c.MoveTo(10, 5);
        c.LineTo(20, 5);
        // Three pixels wide with square ends: 1.5 pixels beyond both ends.
        c.Pen()->SetWidth(3);
        c.MoveTo(10, 20);
        c.LineTo(30, 20);
    }
    for (int x = 10; x < 20; ++x)
        EXPECT_TRUE(dark(img, x, 5)) << x;
    EXPECT_FALSE(dark(img, 20, 5));
    EXPECT_FALSE(dark(img, 9, 5));
    EXPECT_FALSE(dark(img, 15, 4));
    EXPECT_FALSE(dark(img, 15, 6));
    EXPECT_EQ(inkIn(img, QRect(0, 0, 60, 10)), 10);

    // From 10 - 1.5 = 8.5 to 30 + 1.5 = 31.5 the bar fills 23 whole pixels. The second count takes
    // in rows 10 to 39 and must be equal, so nothing lies beside the bar.
    EXPECT_EQ(inkIn(img, QRect(9, 19, 23, 3)), 23 * 3); // x 9..31, y 19..21
    EXPECT_EQ(inkIn(img, QRect(0, 10, 60, 30)), 23 * 3);
}

TEST(QtCanvas, RectangleOutlineAndFill)
{
    QImage img = whiteImage(40, 40);
    {
        TQtCanvas c(&img, 96);
        c.Brush()->SetColor(clBlue);
        c.Rectangle(5, 5, 15, 12);
        // Without a pen the fill is one pixel smaller.
        c.Pen()->SetStyle(psClear);
        // The fill covers 20 to 28 both ways, 9 by 9 = 81 pixels; column 29 stays white, whereas
        // the first rectangle's pen reaches its last column, 14.
        c.Rectangle(20, 20, 30, 30);
    }
    EXPECT_EQ(img.pixel(5, 5), qRgb(0, 0, 0));
    EXPECT_EQ(img.pixel(14, 11), qRgb(0, 0, 0));
    EXPECT_EQ(img.pixel(15, 11), qRgb(255, 255, 255));
    EXPECT_EQ(img.pixel(10, 8), qRgb(0, 0, 255));
    EXPECT_EQ(inkIn(img, QRect(20, 20, 9, 9)), 81);
    EXPECT_EQ(img.pixel(29, 25), qRgb(255, 255, 255));
}

TEST(QtCanvas, HatchedBrushLeavesGaps)
{
    QImage img = whiteImage(32, 32);
    {
        TQtCanvas c(&img, 96);
        c.Brush()->SetColor(clBlack);
        c.Brush()->SetStyle(bsHorizontal);
        c.FillRect(Rect(0, 0, 32, 32));
    }
    const int ink = inkIn(img, img.rect());
    EXPECT_GT(ink, 32);
    EXPECT_LT(ink, 32 * 32 / 2);
}

TEST(QtCanvas, TextStaysInsideItsClip)
{
    QImage img = whiteImage(200, 60);
    const TRect clip = Rect(20, 10, 80, 40);
    {
        TQtCanvas c(&img, 96);
        c.Font()->SetName(QStringLiteral("宋体"));
        c.Font()->SetHeight(-24);
        c.Font()->SetColor(clBlack);
        c.Brush()->SetStyle(bsClear);
        // The text starts ten pixels left of the clip, and its four 24-pixel Chinese characters
        // alone run past the right edge at 80, so both sides have to be cut.
        c.ExtTextOut(10, 12, etoClipped, &clip, QStringLiteral("运单号码 WAYBILL"));
    }
    EXPECT_GT(inkIn(img, clip.ToQRect()), 50);
    EXPECT_EQ(inkOutside(img, clip.ToQRect()), 0);
}

TEST(QtCanvas, TextSitsOnItsBaselineInsideTheCell)
{
    // The cell (ascent + descent from the metrics) holds the glyphs: the
    // Chinese face's baseline does not drop below where its metrics put it.
    struct Case
    {
        const char *Name;
        const char16_t *Text;
    };
    const Case cases[] = {{"宋体", u"国运单号"}, {"黑体", u"国运单号"}, {"Arial", u"Agjpy|国"}};
    for (const Case &k : cases) {
        QImage img = whiteImage(300, 80);
        TTextMetric m;
        int width = 0;
        const QString text = QString::fromUtf16(k.Text);
        {
            TQtCanvas c(&img, 96);
            c.Font()->SetName(QString::fromUtf8(k.Name));
            c.Font()->SetHeight(-32);
            c.Brush()->SetStyle(bsClear);
            // Metrics and width come from the canvas and font that draw the text, so the cell
            // checked below is the one the canvas itself claims.
            m = c.GetTextMetric();
            width = c.TextWidth(text);
            c.TextOut(10, 20, text);
        }
        const QRect cell(10, 20, width, m.Height);
        EXPECT_GT(inkIn(img, cell), 100) << k.Name;
        EXPECT_EQ(inkOutside(img, cell.adjusted(-1, -1, 1, 1)), 0) << k.Name;
        // The glyphs reach down to the cell's bottom area, not just above the baseline.
        EXPECT_GT(inkIn(img, QRect(10, 20 + m.Ascent - 2, width, m.Descent + 2)), 0) << k.Name;
    }
}

TEST(QtCanvas, OpaqueTextPaintsTheCell)
{
    QImage img = whiteImage(100, 40);
    int width = 0;
    {
        TQtCanvas c(&img, 96);
        c.Font()->SetName(QStringLiteral("Arial"));
        c.Font()->SetHeight(-16);
        c.Brush()->SetColor(clYellow);
        width = c.TextWidth(QStringLiteral("ab"));
        c.TextOut(5, 5, QStringLiteral("ab"));
    }
    // The brush paints the whole cell, including corners that no glyph touches. The cell is as
    // wide as TextWidth says, so column 5 + width is the first one left white.
    EXPECT_EQ(img.pixel(5, 5), qRgb(255, 255, 0));
    EXPECT_EQ(img.pixel(5 + width - 1, 5), qRgb(255, 255, 0));
    EXPECT_EQ(img.pixel(5 + width, 5), qRgb(255, 255, 255));
}

TEST(QtCanvas, RotatedTextRunsUpwards)
{
    QImage img = whiteImage(80, 200);
    {
        TQtCanvas c(&img, 96);
        c.Font()->SetName(QStringLiteral("Arial"));
        c.Font()->SetHeight(-20);
        // Tenths of a degree, counter-clockwise: 900 turns the baseline to run straight up from
        // (20, 180), and the cell's height then extends to the right.
        c.Font()->SetOrientation(900);
        c.Brush()->SetStyle(bsClear);
        c.TextOut(20, 180, QStringLiteral("WAYBILL"));
    }
    // The text occupies a tall, narrow area above (20, 180), right of x=20.
    const QRect above(20, 180 - 100, 25, 101);
    EXPECT_GT(inkIn(img, above), 100);
    EXPECT_EQ(inkOutside(img, above.adjusted(-1, -30, 1, 1)), 0);
}

TEST(QtCanvas, ClipRegionLimitsShapes)
{
    QImage img = whiteImage(50, 50);
    {
        TQtCanvas c(&img, 96);
        TRegion r(Rect(10, 10, 20, 20));
        c.SelectClipRgn(&r);
        c.Brush()->SetColor(clBlack);
        c.FillRect(Rect(0, 0, 50, 50));
        c.SelectClipRgn(nullptr);
        // Lies outside the former clip, so its 4 pixels appear only if the null region lifted it:
        // 100 + 4 = 104 in all.
        c.FillRect(Rect(40, 40, 42, 42));
    }
    EXPECT_EQ(inkIn(img, QRect(10, 10, 10, 10)), 100);
    EXPECT_EQ(inkIn(img, img.rect()), 104);
}

TEST(QtCanvas, PicturesAndBitmapCanvas)
{
    TBitmap bmp;
    bmp.SetSize(4, 4);
    bmp.Canvas()->Brush()->SetColor(clRed);
    bmp.Canvas()->FillRect(Rect(0, 0, 2, 4));
    EXPECT_EQ(bmp.Image().pixel(1, 1), qRgb(255, 0, 0));
    EXPECT_EQ(bmp.Image().pixel(2, 1), qRgb(255, 255, 255));
    // The bitmap can be resized under its canvas.
    bmp.SetSize(8, 4);
    // The brush is still red and the first two columns are kept, so the bitmap now has red in
    // columns 0 to 1, white in 2 to 5 and red in 6 to 7.
    bmp.Canvas()->FillRect(Rect(6, 0, 8, 4));
    EXPECT_EQ(bmp.Image().pixel(7, 3), qRgb(255, 0, 0));

    QImage img = whiteImage(40, 20);
    {
        TQtCanvas c(&img, 96);
        // Doubled, the red columns land on 0 to 3 and 12 to 15. Pixel (6, 6) shows source pixel
        // (3, 3), which is white, and (14, 6) shows (7, 3), which is red.
        c.StretchDraw(Rect(0, 0, 16, 8), &bmp); // scaled by 2
        c.Draw(20, 0, &bmp);
    }
    EXPECT_EQ(img.pixel(1, 1), qRgb(255, 0, 0));
    EXPECT_EQ(img.pixel(6, 6), qRgb(255, 255, 255));
    EXPECT_EQ(img.pixel(14, 6), qRgb(255, 0, 0));
    EXPECT_EQ(img.pixel(20, 0), qRgb(255, 0, 0));
    EXPECT_EQ(img.pixel(28, 0), qRgb(255, 255, 255));
}

TEST(QtCanvas, ThickOutlinesCentredOrInsideTheFrame)
{
    struct Case
    {
        TPenStyle Style;
        QRect Ink; // pixels the outline covers
    };
    // A 3-pixel pen on Rectangle(10, 10, 20, 20): centred on the one-pixel
    // outline (10..19), or kept inside it with psInsideFrame.
    const Case cases[] = {{psSolid, QRect(9, 9, 12, 12)}, {psInsideFrame, QRect(10, 10, 10, 10)}};
    for (const Case &k : cases) {
        QImage img = whiteImage(30, 30);
        {
            TQtCanvas c(&img, 96);
            c.Pen()->SetWidth(3);
            c.Pen()->SetStyle(k.Style);
            c.Brush()->SetStyle(bsClear);
            // Centred, the pen adds one pixel beyond the outline on all sides, 9 to 20, which is
            // 12 wide. With the clear brush the middle at (15, 15) stays white in both cases.
            c.Rectangle(10, 10, 20, 20);
        }
        EXPECT_EQ(inkOutside(img, k.Ink), 0) << k.Style;
        EXPECT_TRUE(dark(img, k.Ink.left(), k.Ink.top())) << k.Style;
        EXPECT_TRUE(dark(img, k.Ink.right(), k.Ink.bottom())) << k.Style;
        EXPECT_FALSE(dark(img, 15, 15)) << k.Style;
    }
}

TEST(QtCanvas, DashedPenLeavesGaps)
{
    QImage img = whiteImage(100, 10);
    {
        TQtCanvas c(&img, 96);
        c.Pen()->SetStyle(psDash);
        c.MoveTo(0, 5);
        c.LineTo(96, 5);
    }
    // 18 on, 6 off.
    EXPECT_TRUE(dark(img, 0, 5));
    EXPECT_TRUE(dark(img, 17, 5));
    EXPECT_FALSE(dark(img, 20, 5));
    EXPECT_TRUE(dark(img, 25, 5));
    // The period is 24, so 96 pixels hold four dashes of 18; pixel 20 falls in the first gap, 18
    // to 23, and 25 in the second dash.
    EXPECT_EQ(inkIn(img, img.rect()), 4 * 18);
}

TEST(QtCanvas, WithoutDeviceOnlyMeasures)
{
    // The cast picks the paint-device constructor; a bare nullptr would fit the QPainter one as
    // well.
    TQtCanvas c(static_cast<QPaintDevice *>(nullptr), 96);
    c.Font()->SetName(QStringLiteral("Arial"));
    c.Font()->SetHeight(-16);
    EXPECT_EQ(c.TextWidth(QStringLiteral("Waybill")), DefaultTextMetrics().TextWidth(c.FontSpec(), QStringLiteral("Waybill")));
    c.SetTextCharacterExtra(2);
    // The extra spacing is added after both characters, the last one included.
    EXPECT_EQ(c.TextAdvances(QStringLiteral("ab")),
              (QList<int>{DefaultTextMetrics().CharAdvance(c.FontSpec(), U'a') + 2,
                          DefaultTextMetrics().CharAdvance(c.FontSpec(), U'b') + 2}));
    c.TextOut(0, 0, QStringLiteral("nothing to draw on"));
    c.Rectangle(0, 0, 10, 10);
    EXPECT_TRUE(c.DeviceRect().IsEmpty());
}

TEST(QtCanvas, AndCopyModeKeepsWhatLiesUnderWhite)
{
    TBitmap bmp;
    bmp.SetSize(4, 1); // white
    bmp.Canvas()->Brush()->SetColor(clBlack);
    bmp.Canvas()->FillRect(Rect(2, 0, 4, 1));
    QImage img = whiteImage(4, 1);
    img.fill(QColor(255, 0, 0));
    {
        TQtCanvas c(&img, 96);
        // Combines source and target bit by bit: red FF0000 AND white FFFFFF stays FF0000, AND
        // black 000000 gives black.
        c.SetCopyMode(cmSrcAnd);
        c.Draw(0, 0, &bmp);
    }
    EXPECT_EQ(img.pixel(0, 0), qRgb(255, 0, 0));
    EXPECT_EQ(img.pixel(3, 0), qRgb(0, 0, 0));
}

TEST(QtCanvas, RebindsToAnotherPainterOrToNone)
{
    QImage first = whiteImage(20, 20);
    QImage second = whiteImage(30, 10);
    TQtCanvas c(&first, 96);  // a painter of its own on the first image
    c.Brush()->SetColor(clRed);
    c.FillRect(Rect(0, 0, 5, 5));
    EXPECT_NE(c.Handle(), 0);

    QPainter p(&second);
    // From here the canvas draws with a painter the test made and ends itself, and Handle() is
    // that painter's address. The brush belongs to the canvas, so it is still red after the
    // switch.
    c.SetPainter(&p);
    EXPECT_EQ(c.Painter(), &p);
    EXPECT_EQ(c.Handle(), reinterpret_cast<intptr_t>(&p));
    EXPECT_EQ(c.DeviceRect(), Rect(0, 0, 30, 10));
    EXPECT_EQ(c.Image(), &second);
    c.FillRect(Rect(10, 0, 12, 2));
    // The canvas's own painter was ended, so the first image is free again
    // and holds only what was drawn before the switch.
    EXPECT_FALSE(first.paintingActive());
    EXPECT_EQ(inkIn(first, first.rect()), 25);

    c.SetPainter(nullptr);
    EXPECT_EQ(c.Handle(), 0);
    EXPECT_TRUE(c.DeviceRect().IsEmpty());
    // Would cover the whole second image if the canvas still drew with p; the count of 4 below is
    // the earlier 2 by 2 fill alone.
    c.FillRect(Rect(0, 0, 30, 10));  // nothing to draw on
    EXPECT_GT(c.TextWidth(QStringLiteral("still measures")), 0);
    p.end();
    EXPECT_EQ(inkIn(second, second.rect()), 4);
    EXPECT_EQ(second.pixel(10, 0), qRgb(255, 0, 0));
}

TEST(QtCanvas, ChangingTheResolutionKeepsThePointSize)
{
    struct Rescalable : TQtCanvas
    {
        using TQtCanvas::TQtCanvas;
        using TCanvas::SetPixelsPerInch;
    };
    Rescalable c(static_cast<QPainter *>(nullptr), 96);
    c.Font()->SetSize(10);
    const int at96 = c.TextHeight(QStringLiteral("X"));
    c.SetPixelsPerInch(600);
    EXPECT_EQ(c.PixelsPerInch(), 600);
    EXPECT_EQ(c.Font()->PixelsPerInch(), 600);
    EXPECT_EQ(c.Font()->Size(), 10);
    // 10 * 600 / 72 = 83.3, rounded to 83. The text height should grow by about 600 / 96 = 6.25;
    // asking for more than 5 leaves room for rounding at the small size.
    EXPECT_EQ(c.Font()->Height(), -83);  // 10 points at 600 per inch
    EXPECT_GT(c.TextHeight(QStringLiteral("X")), at96 * 5);
    c.SetPixelsPerInch(0);  // ignored
    EXPECT_EQ(c.PixelsPerInch(), 600);
}

TEST(QtCanvas, TextLineLooksLikeItsCharactersDrawnOneByOne)
{
    // A line goes out as glyph runs; it must put down exactly what drawing
    // each character alone at its measured advance does: fallback fonts for
    // characters the font lacks, synthesized bold and italic, stretched
    // fonts, rotation, spacing, characters outside the basic plane, and
    // nothing for spaces and control characters.
    struct Case
    {
        const char *Name;
        int Height;
        TFontStyles Style;
        int CharWidth;
        int Orientation;
        int CharExtra;
        const char16_t *Text;
    };
    const Case cases[] = {
        {"Arial", -16, {}, 0, 0, 0, u"Waybill 0123 fi ffl AV.,;"},
        {"Arial", -15, {}, 0, 0, 0, u"收件人 Li Lei 北京市"},
        {"宋体", -13, {}, 0, 0, 0, u"运单号码：SF1234，（海淀区）"},
        {"宋体", -18, {fsBold}, 0, 0, 0, u"国运单号 Bold"},
        {"Times New Roman", -17, {fsItalic, fsBold}, 0, 0, 0, u"Italic 斜体 text"},
        {"Arial", -14, {fsUnderline, fsStrikeOut}, 0, 0, 0, u"Under 下划线"},
        {"Arial", -14, {}, 12, 0, 0, u"Stretched 宽字"},
        {"Arial", -14, {}, 0, 0, 3, u"Spaced 间 距"},
        {"Arial", -20, {}, 0, 900, 0, u"Up 向上"},
        {"Arial", -16, {}, 0, 450, 1, u"Slanted 45"},
        {"宋体", -16, {}, 0, 0, 0, u"a\tb\u00a0c\u3000d\u0001e 𠮷f\U0001F600g"},
    };
    for (const Case &k : cases) {
        const QString text = QString::fromUtf16(k.Text);
        QImage line = whiteImage(420, 160);
        QImage single = whiteImage(420, 160);
        // Rotated lines climb from their origin, so they start near the bottom at y = 140 instead
        // of 20.
        const TPoint origin{20, k.Orientation ? 140 : 20};
        TFontSpec spec;
        QList<int> advances;
        TTextMetric metric;
        {
            TQtCanvas c(&line, 96);
            c.Font()->SetName(QString::fromUtf8(k.Name));
            c.Font()->SetHeight(k.Height);
            c.Font()->SetStyle(k.Style);
            c.Font()->SetCharWidth(k.CharWidth);
            c.Font()->SetOrientation(k.Orientation);
            c.Font()->SetColor(clNavy);
            c.Brush()->SetStyle(bsClear);
            c.SetTextCharacterExtra(k.CharExtra);
            spec = c.FontSpec();
            advances = c.TextAdvances(text);
            metric = c.GetTextMetric();
            c.TextOut(origin.X, origin.Y, text);
        }
        {
            QPainter p(&single);
            p.setRenderHint(QPainter::TextAntialiasing, true);
            // Translate before rotate, so that the turn is about the text origin. QPainter turns
            // clockwise for positive degrees and the orientation counts tenths counter-clockwise,
            // so 900 becomes -90.
            p.translate(origin.X, origin.Y);
            p.rotate(-k.Orientation / 10.0);
            QFont font = DefaultTextMetrics().CreateQFont(spec);
            // The reference glyphs are drawn bare; underline and strike-out are dealt with after
            // the loop.
            font.setUnderline(false);
            font.setStrikeOut(false);
            p.setFont(font);
            p.setPen(ColorToQColor(clNavy));
            int x = 0;
            for (qsizetype i = 0; i < text.size(); ++i) {
                const QChar c = text.at(i);
                const bool pair = c.isHighSurrogate() && i + 1 < text.size();
                // Spaces and control characters are skipped but still move x on by their advance.
                // drawText takes the baseline, hence y = Ascent, whereas TextOut takes the top of
                // the cell.
                if (pair || (c.unicode() >= 0x20 && !c.isSpace()))
                    p.drawText(QPointF(x, metric.Ascent), text.mid(i, pair ? 2 : 1));
                // The advances have an entry per UTF-16 unit. A surrogate pair is drawn as one
                // character of two units, so both entries are added and i steps over the second.
                x += advances[i];
                if (pair)
                    x += advances[++i];
            }
            if (k.Style.Contains(fsUnderline) || k.Style.Contains(fsStrikeOut)) {
                // The lines themselves are drawn by the canvas; copy them
                // over so the glyphs are what is compared.
                p.end();
                // Writing to single directly needs its painter ended first. Pixels of exactly the
                // pen colour are copied and no others, so the softer antialiased edges of the
                // glyphs are still compared.
                for (int y = 0; y < line.height(); ++y)
                    for (int x = 0; x < line.width(); ++x)
                        if (line.pixel(x, y) == ColorToQColor(clNavy).rgb())
                            single.setPixel(x, y, line.pixel(x, y));
            }
        }
        int differ = 0;
        for (int y = 0; y < line.height(); ++y)
            for (int x = 0; x < line.width(); ++x)
                differ += line.pixel(x, y) != single.pixel(x, y);
        EXPECT_EQ(differ, 0) << k.Name << " " << text.toStdString();
        // Two blank images would also be equal, so the line must show some ink.
        EXPECT_GT(inkIn(line, line.rect()), 40) << text.toStdString();
    }
}

TEST(QtCanvas, TextShapedOnceDrawsTheSameOnLaterCanvases)
{
    // Canvases share their shaped characters (per font and resolution, a
    // bounded number of fonts): text drawn again after many other fonts
    // have pushed its font out comes out as it did the first time.
    auto draw = [](int height) {
        QImage img = whiteImage(240, 60);
        TQtCanvas c(&img, 96);
        c.Font()->SetName(QStringLiteral("宋体"));
        c.Font()->SetHeight(height);
        c.Brush()->SetStyle(bsClear);
        c.TextOut(4, 4, QString::fromUtf8("运单 Ag"));
        return img;
    };
    const QImage first = draw(-20);
    EXPECT_EQ(draw(-20), first);
    // Goes through 52 heights, -8 to -59. It passes -20 itself on the way, and 39 further heights
    // follow before that font is wanted again.
    for (int h = -8; h > -60; --h)
        draw(h);
    EXPECT_EQ(draw(-20), first);
    EXPECT_GT(inkIn(first, first.rect()), 50);
    const QImage big = draw(-40);
    // Twice the height must give more ink, which would fail if shapes were reused for a font that
    // differs in height alone.
    EXPECT_GT(inkIn(big, big.rect()), inkIn(first, first.rect()));
}
