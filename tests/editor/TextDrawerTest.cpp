// The editor's text drawer: shared font records, style variants, cell
// rounding of advances and the drawing bracket.
#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>

#include "EditorTestSupport.h"
#include "report/editor/CodeTextDrawer.h"

TEST(TextDrawer, StocksOfOneFontShareARecord)
{
    const int before = GetFontsInfoManager().Count();
    const QFont f = MonoFont();
    {
        TheFontStock a(&f), b(&f);
        EXPECT_EQ(a.FontsInfo(), b.FontsInfo());
        EXPECT_EQ(a.FontsInfo()->RefCount, 2);
        EXPECT_EQ(GetFontsInfoManager().Count(), before + 1);
        a.SetStyle(TFontStyles{fsBold});
        b.SetStyle(TFontStyles{fsBold});
        EXPECT_EQ(&a.FontHandle(), &b.FontHandle()); // one font for both
        EXPECT_TRUE(a.FontHandle().bold());
        // The font it already has changes nothing.
        b.SetBaseFont(&f);
        EXPECT_EQ(a.FontsInfo()->RefCount, 2);
        EXPECT_TRUE(b.FontHandle().bold());
        // Italic is a style of the same record; another size is another.
        QFont italic = f;
        italic.setItalic(true);
        TheFontStock c(&italic);
        EXPECT_EQ(c.FontsInfo(), a.FontsInfo());
        EXPECT_TRUE(c.FontHandle().italic());
        const QFont big = MonoFont(14);
        TheFontStock d(&big);
        EXPECT_NE(d.FontsInfo(), a.FontsInfo());
        EXPECT_EQ(GetFontsInfoManager().Count(), before + 2);
        // Handles go when no stock holds a lock; the measured sizes stay.
        TheSharedFontsInfo *info = a.FontsInfo();
        a.ReleaseFontHandles();
        b.ReleaseFontHandles();
        EXPECT_TRUE(info->FontsData[1].Handle.has_value()); // c still holds it
        c.ReleaseFontHandles();
        EXPECT_FALSE(info->FontsData[1].Handle.has_value());
        EXPECT_GT(info->FontsData[1].CharAdv, 0);
    }
    EXPECT_EQ(GetFontsInfoManager().Count(), before);
}

TEST(TextDrawer, MissingFontIsRefused)
{
    try {
        TheTextDrawer d(TFontStyles{fsBold}, nullptr);
        FAIL();
    } catch (const EheTextDrawerException &e) {
        EXPECT_EQ(e.Message(), QString("SetBaseFont: 'Value' must be specified."));
    }
    const QFont f = MonoFont();
    TheFontStock s(&f);
    EXPECT_THROW(s.SetBaseFont(nullptr), EheFontStockException);
}

TEST(TextDrawer, AdvancesAreWholeCells)
{
    struct Case
    {
        int width, cell, advance;
    } cases[] = {{7, 8, 8}, {14, 8, 16}, {0, 8, 0}, {8, 8, 8}, {9, 8, 16}, {5, 0, 0}};
    for (const Case &c : cases)
        EXPECT_EQ(TheTextDrawer::CellAdvance(c.width, c.cell), c.advance) << c.width << "/" << c.cell;

    const QFont f = MonoFont();
    TheTextDrawer d(TFontStyles{fsBold}, &f);
    const int cw = d.GetCharWidth();
    ASSERT_GT(cw, 0);
    d.ExtTextOut(0, 0, 0, QRect(0, 0, 100, 20), QString::fromUtf8("a中b"));
    ASSERT_EQ(d.LastAdvances().size(), 3u);
    EXPECT_EQ(d.LastAdvances()[0], cw);
    EXPECT_EQ(d.LastAdvances()[1], 2 * cw); // an ideograph takes two cells
    EXPECT_GE(d.LastAdvances()[2], cw);
    EXPECT_EQ(d.CharCells(QChar(0x4E2D)), 2);
    // Extra spacing widens every cell.
    d.SetCharExtra(3);
    EXPECT_EQ(d.GetCharWidth(), cw + 3);
}

TEST(TextDrawer, DrawingBracketNestsOnOnePainter)
{
    const QFont f = MonoFont();
    TheTextDrawer d(TFontStyles{fsBold}, &f);
    QImage img(80, 20, QImage::Format_RGB32);
    img.fill(Qt::white);
    QPainter p(&img);
    d.BeginDrawing(&p);
    d.BeginDrawing(&p);
    EXPECT_EQ(d.DrawingDepth(), 2);
    d.SetForeColor(clBlack);
    d.SetBackColor(clWhite);
    d.ExtTextOut(0, 0, tooOpaque | tooClipped, QRect(0, 0, 40, 20), QStringLiteral("MM"));
    d.EndDrawing();
    EXPECT_EQ(d.DrawingDepth(), 1);
    d.EndDrawing();
    EXPECT_EQ(d.DrawingDepth(), 0);
    p.end();
    int ink = 0;
    for (int x = 0; x < 40; ++x)
        for (int y = 0; y < 20; ++y)
            ink += qGray(img.pixel(x, y)) < 128;
    EXPECT_GT(ink, 0);
    // Clipped: nothing right of the rectangle.
    for (int x = 41; x < 80; ++x)
        for (int y = 0; y < 20; ++y)
            ASSERT_EQ(img.pixel(x, y), qRgb(255, 255, 255));
}
