// Text layout with fixed metrics: at font size 10 a character is 13 pixels
// high, Latin characters advance 6 and CJK characters 13 pixels.
#include <gtest/gtest.h>

#include <cmath>

#include "platform/core/Rounding.h"
#include "platform/gui/RecordingCanvas.h"
#include "report/model/MeasureCanvas.h"
#include "report/model/MemoLayout.h"
#include "tests/support/CountingMetrics.h"

namespace {

const QString Mark = QString(QChar(1));

class MemoLayoutTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        measure.SetMetrics(&fixed);
        font.SetName(QStringLiteral("Arial"));
        font.SetSize(10);
    }

    TDQMemoLayout Layout(const QStringList &lines, int w = 100, int h = 50)
    {
        TDQMemoLayout l;
        l.Lines = lines;
        l.Font = &font;
        l.Measure = &measure;
        l.DocMode = dqdmPreviewing;
        l.Width = w;
        l.Height = h;
        l.RealRect = TRect{0, 0, w, h};
        return l;
    }

    // Shows lines already wrapped, with the block height of the wrap.
    TRecordingCanvas &Show(TDQMemoLayout &l)
    {
        l.VHeight = static_cast<int>(l.Lines.size()) * (l.LineSpacing + 13) - l.LineSpacing;
        l.Show(&canvas);
        return canvas;
    }

    TFixedTextMetrics fixed;
    TDQDrawCanvas measure;
    TFont font;
    TRecordingCanvas canvas;
};

TEST(MemoSpreadTest, SpreadsShareAndRemainder)
{
    struct Case {
        QList<int> In;
        int D;
        QList<int> Out;
    };
    const Case cases[] = {
        {{10, 10, 10}, 3, {11, 11, 11}},
        {{10, 10, 10, 10}, 2, {11, 10, 11, 10}},
        {{10, 10, 10}, 7, {13, 12, 12}},
        {{10, 10, 10}, -4, {8, 9, 9}},
        {{10, 10, 10, 10, 10}, -2, {9, 10, 9, 10, 10}},
        {{10, 10}, 0, {10, 10}},
        {{}, 5, {}},
    };
    for (const Case &c : cases) {
        QList<int> a = c.In;
        DQSpreadAdvances(a, c.D);
        EXPECT_EQ(a, c.Out) << "difference " << c.D;
    }
}

TEST_F(MemoLayoutTest, StretchedTextHitsTargetWidth)
{
    canvas.SetFont(&font);
    // Spread over the first n - 1 characters; the last keeps its advance.
    EXPECT_EQ(DQDrawStretchedText(&canvas, 5, 7, etoClipped, TRect{0, 0, 100, 20}, QStringLiteral("abc"), 24), 24);
    // With character spacing the advances carry it and the call draws
    // without it, then restores it.
    canvas.SetTextCharacterExtra(1);
    EXPECT_EQ(DQDrawStretchedText(&canvas, 0, 0, 0, TRect{}, QStringLiteral("abc"), 24), 24);
    EXPECT_EQ(canvas.TextCharacterExtra(), 1);
    canvas.SetTextCharacterExtra(0);
    // Equal extent and a single character are drawn plainly.
    EXPECT_EQ(DQDrawStretchedText(&canvas, 0, 0, 0, TRect{}, QStringLiteral("abc"), 18), 18);
    EXPECT_EQ(DQDrawStretchedText(&canvas, 0, 0, 0, TRect{}, QStringLiteral("a"), 20), 6);
    EXPECT_EQ(DQDrawStretchedText(&canvas, 0, 0, 0, TRect{}, QStringLiteral("中a"), 30), 30);
    // A surrogate pair moves as one character; its low half keeps 0.
    EXPECT_EQ(DQDrawStretchedText(&canvas, 0, 0, 0, TRect{}, QString::fromUcs4(U"a\U00020000b"), 32), 32);

    const QList<TTextOutput> t = canvas.Texts();
    ASSERT_EQ(t.size(), 6);
    EXPECT_EQ(t[0].Advances, (QList<int>{9, 9, 6}));
    EXPECT_EQ(t[0].X, 5);
    EXPECT_EQ(t[1].Advances, (QList<int>{9, 8, 7}));
    EXPECT_EQ(t[2].Advances, (QList<int>{6, 6, 6}));
    EXPECT_EQ(t[3].Width, 6);
    EXPECT_EQ(t[4].Advances, (QList<int>{24, 6}));
    EXPECT_EQ(t[5].Advances, (QList<int>{10, 16, 0, 6}));
}

TEST_F(MemoLayoutTest, WordWrapMarksBrokenLinesAndMeasuresBlock)
{
    TDQMemoLayout l = Layout({QStringLiteral("aaaa bbbb cccc")}, 64);
    l.WordWrap = true;
    l.Wrap(true);
    EXPECT_EQ(l.Lines, (QStringList{Mark + QStringLiteral("aaaa bbbb "), QStringLiteral("cccc"), Mark}));
    EXPECT_EQ(l.LineHeight, 15);
    EXPECT_EQ(l.VHeight, 28);
    EXPECT_FALSE(l.NeedWrapped);

    // Without AutoAddBlank no text line carries the mark.
    TDQMemoLayout n = Layout({QStringLiteral("aaaa bbbb cccc")}, 64);
    n.WordWrap = true;
    n.AutoAddBlank = false;
    n.Wrap(true);
    EXPECT_EQ(n.Lines, (QStringList{QStringLiteral("aaaa bbbb "), QStringLiteral("cccc"), Mark}));

    // Lines wrapped already are copied and get no marker line.
    TDQMemoLayout w = Layout({QStringLiteral("aaaa bbbb cccc"), QStringLiteral("x")}, 64);
    w.WordWrap = true;
    w.NeedWrapped = false;
    w.Wrap(true);
    EXPECT_EQ(w.Lines, (QStringList{QStringLiteral("aaaa bbbb cccc"), QStringLiteral("x")}));
    EXPECT_EQ(w.VHeight, 28);

    // In the designer a single wide expression is not wrapped.
    TDQMemoLayout d = Layout({QStringLiteral("[aaaa bbbb cccc]")}, 64);
    d.WordWrap = true;
    d.DocMode = dqdmDesigning;
    d.Wrap(true);
    EXPECT_EQ(d.Lines, (QStringList{QStringLiteral("[aaaa bbbb cccc]")}));
}

TEST_F(MemoLayoutTest, RotationSwitchesTagsOffAndWrapsAgainstHeight)
{
    TDQMemoLayout l = Layout({QStringLiteral("aaaa bbbb cccc")}, 200, 64);
    l.Rotation = dqrt90;
    l.WordWrap = true;
    l.AllowHtmlTag = true;
    l.Wrap(false);
    EXPECT_FALSE(l.AllowHtmlTag);
    EXPECT_EQ(l.Lines, (QStringList{QStringLiteral("aaaa bbbb "), QStringLiteral("cccc")}));

    // 180: a line is as long as its characters are high (13 each).
    TDQMemoLayout v = Layout({QStringLiteral("abcdef")}, 200, 44);
    v.Rotation = dqrt180;
    v.WordWrap = true;
    v.CharWrap = true;
    v.Wrap(false);
    EXPECT_EQ(v.Lines, (QStringList{QStringLiteral("abc"), QStringLiteral("def")}));
}

TEST_F(MemoLayoutTest, ScaleByWidthStopsAtSizeOne)
{
    struct Case {
        int Width;
        TDQDocMode Mode;
        int CharSpacing;
        int Size;
    };
    const Case cases[] = {
        {20, dqdmPrinting, 1, 1},   // never fits: stops at 1, not 0
        {40, dqdmPrinting, 0, 2},   // 10 CJK characters of 3 pixels in 36
        {13, dqdmPrinting, 0, 10},  // 9 pixels available: untouched
        {20, dqdmDesigning, 0, 10}, // not in the designer
    };
    for (const Case &c : cases) {
        font.SetSize(10);
        TDQMemoLayout l = Layout({QStringLiteral("中中中中中中中中中中")}, c.Width);
        l.ScaleFontType = dqstByWidth;
        l.DocMode = c.Mode;
        l.CharacterSpacing = c.CharSpacing;
        l.WrapOnce(false);
        EXPECT_EQ(font.Size(), c.Size) << "width " << c.Width;
    }
}

TEST_F(MemoLayoutTest, ScaleByHeightShrinksUntilFitOrSizeFour)
{
    const QStringList ten(10, QStringLiteral("a"));
    struct Case {
        int Height;
        TDQDocMode Mode;
        int Size;
    };
    const Case cases[] = {
        {30, dqdmPrinting, 4},    // still too high at 4 points
        {120, dqdmPreviewing, 7}, // 10 lines of 9 + 2 pixels less 2 fit in 116
        {30, dqdmDesigning, 10},
    };
    for (const Case &c : cases) {
        font.SetSize(10);
        TDQMemoLayout l = Layout(ten, 100, c.Height);
        l.ScaleFontType = dqstByHeight;
        l.DocMode = c.Mode;
        l.Wrap(false);
        EXPECT_EQ(font.Size(), c.Size) << "height " << c.Height;
        EXPECT_EQ(l.Lines.size(), 11); // ten lines and the marker, each pass from the source
    }
}

TEST_F(MemoLayoutTest, HorizontalAlignmentAndScreenWidth)
{
    struct Case {
        TDQHAlign Align;
        double Factor;
        int X;
        int Width;
    };
    const Case cases[] = {
        {dqhLeft, 1, 2, 18},
        {dqhCenter, 1, 41, 18},
        {dqhRight, 1, 80, 18},
        {dqhEuqal, 1, 2, 18}, // an unmarked line keeps its own width
        // At twice the scale the device font is 26 pixels high (39 pixels
        // for "abc"), but the line is drawn as wide as on screen: 36.
        {dqhLeft, 2, 2, 36},
        {dqhRight, 2, 62, 36},
    };
    for (const Case &c : cases) {
        canvas.ClearOps();
        TDQMemoLayout l = Layout({QStringLiteral("abc")});
        l.HAlign = c.Align;
        l.FactorX = l.FactorY = c.Factor;
        Show(l);
        const QList<TTextOutput> t = canvas.Texts();
        ASSERT_EQ(t.size(), 1);
        EXPECT_EQ(t[0].X, c.X) << "align " << c.Align << " factor " << c.Factor;
        EXPECT_EQ(t[0].Width, c.Width) << "align " << c.Align << " factor " << c.Factor;
        EXPECT_EQ(t[0].Font.Height, c.Factor == 1 ? -13 : -26);
    }
}

// Where each character of the recorded texts starts, relative to its
// text's reference point, and the texts' fonts.
QList<QList<int>> CharacterStarts(const QList<TTextOutput> &Texts)
{
    QList<QList<int>> starts;
    for (const TTextOutput &t : Texts) {
        QList<int> s;
        int x = 0;
        for (int a : t.Advances) {
            s << x;
            x += a;
        }
        s << x;
        starts << s;
    }
    return starts;
}

// A zoomed preview shows the text at 100 % scaled: every character starts
// where it starts at 100 %, scaled, whatever the device font's own
// advances at that size (which would otherwise be stretched evenly and
// pull the Latin letters apart), and the lines break where they do at
// 100 %.
TEST_F(MemoLayoutTest, ZoomedTextIsTheFullSizeTextScaled)
{
    const QStringList text{QStringLiteral("Centre \u5c45\u4e2d"), QStringLiteral("aaaa bbbb \u4e2d\u4e2dcc dd")};
    auto draw = [&](double Zoom, int Width) {
        canvas.ClearOps();
        TDQMemoLayout l = Layout(text, Width, 80);
        l.WordWrap = true;
        l.HAlign = dqhCenter;
        l.Wrap(true);
        l.Lines.removeLast();
        l.FactorX = l.FactorY = Zoom;
        l.RealRect = TRect{0, 0, static_cast<int>(std::lround(Width * Zoom)), static_cast<int>(std::lround(80 * Zoom))};
        l.GapX = l.GapY = static_cast<int>(std::lround(2 * Zoom));
        l.Show(&canvas);
        return canvas.Texts();
    };
    const QList<TTextOutput> full = draw(1, 90);
    const QList<QList<int>> fullStarts = CharacterStarts(full);
    ASSERT_EQ(full.size(), 3);
    for (const double zoom : {0.5, 0.75, 1.5, 1.7, 1.78, 2.5}) {
        const QList<TTextOutput> zoomed = draw(zoom, 90);
        ASSERT_EQ(zoomed.size(), full.size()) << "zoom " << zoom;
        const QList<QList<int>> starts = CharacterStarts(zoomed);
        for (qsizetype i = 0; i < zoomed.size(); ++i) {
            EXPECT_EQ(zoomed[i].Text, full[i].Text) << "zoom " << zoom;
            QList<int> scaled;
            for (int x : fullStarts[i])
                scaled << static_cast<int>(Round(x * zoom));
            // The last line of the paragraph keeps its own width; the first
            // is spread to the full inner width, so only its ends are fixed.
            if (i == 1) {
                EXPECT_EQ(starts[i].first(), 0);
                EXPECT_EQ(starts[i].last(), zoomed[i].ClipRect.Width() - 2 * static_cast<int>(std::lround(2 * zoom)))
                    << "zoom " << zoom;
                continue;
            }
            EXPECT_EQ(starts[i], scaled) << "line " << i << " zoom " << zoom;
            EXPECT_EQ(zoomed[i].Font.Height, -static_cast<int>(10 * 96.0 / 72 * zoom)) << "zoom " << zoom;
        }
    }
}

// A page printed scaled to another paper is scaled more down the page than
// across it: the characters go where the across scale puts them, and the
// font follows the smaller scale, so that no letter overlaps the next or
// runs out of the object.
TEST_F(MemoLayoutTest, UnevenScaleKeepsTheLettersApartAndInside)
{
    struct Case {
        double X, Y;
    };
    const Case cases[] = {{0.987, 2.1}, {2.1, 0.987}, {1.4, 1.48}};
    for (const Case &c : cases) {
        for (const TDQRotationType rotation : {dqrtNone, dqrt90}) {
            canvas.ClearOps();
            TDQMemoLayout l = Layout({QStringLiteral("WWWW \u5c45\u4e2d\u5c45\u4e2d")}, 100, 100);
            l.Rotation = rotation;
            l.Wrap(true);
            if (l.Lines.last() == Mark)
                l.Lines.removeLast();
            l.FactorX = c.X;
            l.FactorY = c.Y;
            l.RealRect = TRect{0, 0, static_cast<int>(std::lround(100 * c.X)), static_cast<int>(std::lround(100 * c.Y))};
            l.Show(&canvas);
            const QList<TTextOutput> t = canvas.Texts();
            ASSERT_EQ(t.size(), 1);
            const QString where = QStringLiteral("factors %1 x %2, rotation %3").arg(c.X).arg(c.Y).arg(rotation);
            const int em = -t[0].Font.Height;
            EXPECT_EQ(em, static_cast<int>(10 * 96.0 / 72 * std::min(c.X, c.Y))) << qPrintable(where);
            // Each character has at least the room its glyph takes.
            for (qsizetype i = 0; i + 1 < t[0].Text.size(); ++i) {
                const int glyph = TFixedTextMetrics::IsWideChar(t[0].Text[i].unicode()) ? em : em / 2;
                EXPECT_GE(t[0].Advances[i], glyph - 1) << qPrintable(where) << " character " << i;
            }
            if (rotation == dqrtNone)
                EXPECT_LE(t[0].X + t[0].Width, l.RealRect.Right) << qPrintable(where);
            else
                EXPECT_GE(t[0].Y - t[0].Width, l.RealRect.Top) << qPrintable(where);
        }
    }
}

// Text with tags at another zoom, or on a page scaled unevenly, is the
// text at 100 % scaled as plain text is: every character of every piece
// starts where it starts at 100 %, scaled across the page, the pieces
// meet where they meet at 100 %, and each piece's font follows the smaller
// scale.
TEST_F(MemoLayoutTest, TaggedTextAtOtherScalesIsTheFullSizeTextScaled)
{
    const QString line =
        QStringLiteral("ab<b>cd</b> x<font size=\"14\">EF\u4e2dGh</font>ij<sup>kl</sup>mn \u5c45\u4e2d op");
    // The recorded pieces, and where each of their characters starts (and
    // the last ends) from the line's left end.
    auto draw = [&](double X, double Y, QList<int> &Starts) {
        canvas.ClearOps();
        TDQMemoLayout l = Layout({line}, 300, 60);
        l.AllowHtmlTag = true;
        l.FactorX = X;
        l.FactorY = Y;
        l.RealRect = TRect{0, 0, static_cast<int>(std::lround(300 * X)), static_cast<int>(std::lround(60 * Y))};
        l.GapX = static_cast<int>(std::lround(2 * X));
        l.GapY = static_cast<int>(std::lround(2 * Y));
        l.VHeight = 19;
        l.Show(&canvas);
        const QList<TTextOutput> t = canvas.Texts();
        Starts.clear();
        for (const TTextOutput &piece : t) {
            int x = piece.X - l.GapX;
            // Each piece starts where the one before it ends.
            if (!Starts.isEmpty()) {
                EXPECT_EQ(x, Starts.takeLast());
            }
            for (int a : piece.Advances) {
                Starts << x;
                x += a;
            }
            Starts << x;
        }
        return t;
    };
    QList<int> full;
    const QList<TTextOutput> atFull = draw(1, 1, full);
    ASSERT_EQ(atFull.size(), 7);
    const struct
    {
        double X, Y;
    } cases[] = {{0.5, 0.5}, {0.75, 0.75}, {1.5, 1.5}, {1.7, 1.7}, {1.78, 1.78}, {2.5, 2.5},
                 {0.987, 2.1}, {2.1, 0.987}, {1.4, 1.48}};
    for (const auto &c : cases) {
        const QString where = QStringLiteral("factors %1 x %2").arg(c.X).arg(c.Y);
        QList<int> starts;
        const QList<TTextOutput> t = draw(c.X, c.Y, starts);
        ASSERT_EQ(t.size(), atFull.size()) << qPrintable(where);
        QList<int> scaled;
        for (int x : std::as_const(full))
            scaled << static_cast<int>(Round(x * c.X));
        EXPECT_EQ(starts, scaled) << qPrintable(where);
        const double smaller = std::min(c.X, c.Y);
        for (qsizetype i = 0; i < t.size(); ++i)
            EXPECT_EQ(t[i].Text, atFull[i].Text) << qPrintable(where);
        // The pieces in the object's font and in the larger one: their
        // letters fit the places the smaller scale leaves them.
        EXPECT_EQ(t[0].Font.Height, -static_cast<int>(10 * 96.0 / 72 * smaller)) << qPrintable(where);
        EXPECT_EQ(t[3].Font.Height, -static_cast<int>(14 * 96.0 / 72 * smaller)) << qPrintable(where);
    }
}

TEST_F(MemoLayoutTest, VerticalAlignmentOfTheBlock)
{
    struct Case {
        TDQVAlign Align;
        int VHeight;
        int Y;
    };
    const Case cases[] = {
        {dqvTop, 13, 2},
        {dqvCenter, 47, 1}, // 3 pixels to spare: (3 - 1) halved
        {dqvCenter, 48, 0}, // 2 pixels to spare
        {dqvBottom, 13, 50 - 2 - 13 - 1},
    };
    for (const Case &c : cases) {
        canvas.ClearOps();
        TDQMemoLayout l = Layout({QStringLiteral("abc")});
        l.VAlign = c.Align;
        l.VHeight = c.VHeight;
        l.Show(&canvas);
        ASSERT_EQ(canvas.Texts().size(), 1);
        EXPECT_EQ(canvas.Texts()[0].Y, c.Y) << "vheight " << c.VHeight;
    }
}

TEST_F(MemoLayoutTest, JustifiedLinesFillTheInnerWidth)
{
    TDQMemoLayout l = Layout({Mark + QStringLiteral("ab cd"), Mark + QStringLiteral("e"), QStringLiteral("fg")});
    l.WordWrap = true;
    l.HAlign = dqhCenter;
    Show(l);
    const QList<TTextOutput> t = canvas.Texts();
    ASSERT_EQ(t.size(), 3);
    EXPECT_EQ(t[0].Text, QStringLiteral("ab cd"));
    EXPECT_EQ(t[0].X, 2);
    EXPECT_EQ(t[0].Width, 96);
    EXPECT_EQ(t[1].Width, 6); // one character is not stretched
    EXPECT_EQ(t[2].X, (100 - 12) / 2);
    EXPECT_EQ(t[2].Width, 12);
    // Line step: 13 pixels of text and 2 of spacing.
    EXPECT_EQ(t[1].Y - t[0].Y, 15);

    // Without WordWrap the mark is dropped but the line is not stretched.
    canvas.ClearOps();
    TDQMemoLayout p = Layout({Mark + QStringLiteral("ab")});
    Show(p);
    ASSERT_EQ(canvas.Texts().size(), 1);
    EXPECT_EQ(canvas.Texts()[0].Text, QStringLiteral("ab"));
    EXPECT_EQ(canvas.Texts()[0].Width, 12);
}

TEST_F(MemoLayoutTest, DisplayLineRange)
{
    struct Case {
        int Begin, End;
        QStringList Out;
    };
    const Case cases[] = {
        {1, 2, {QStringLiteral("b"), QStringLiteral("c")}},
        {2, 9, {QStringLiteral("c"), QStringLiteral("d")}},
        {-1, 2, {QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c"), QStringLiteral("d")}},
        {3, 1, {}},
    };
    for (const Case &c : cases) {
        canvas.ClearOps();
        TDQMemoLayout l = Layout({QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c"), QStringLiteral("d")},
                                 100, 100);
        l.DisplayBeginLine = c.Begin;
        l.DisplayEndLine = c.End;
        Show(l);
        EXPECT_EQ(canvas.TextStrings(), c.Out) << c.Begin << ".." << c.End;
        EXPECT_EQ(l.CurStrNo, c.Out.size());
    }
}

TEST_F(MemoLayoutTest, MeasuringForAPageStopsAtTheFirstLineThatDoesNotFit)
{
    // Lines at 2, 17, 32 (13 high): a rectangle 37 high holds 2.5 lines.
    TDQMemoLayout l = Layout(QStringList(5, QStringLiteral("x")), 100, 37);
    l.PlaceOnEndPage = true;
    QList<QPair<int, QString>> exported;
    l.ExportLine = [&](int x, int y, const QString &s) { exported.append({y, s + QString::number(x)}); };
    Show(l);
    EXPECT_EQ(l.CurStrNo, 2);
    EXPECT_EQ(exported, (QList<QPair<int, QString>>{{2, QStringLiteral("x2")}, {17, QStringLiteral("x2")}}));
}

TEST_F(MemoLayoutTest, TaggedLinesShareABottomLineAndCarryTheirFont)
{
    TDQMemoLayout l = Layout({QStringLiteral("<b>ab</b>cd"), QStringLiteral("<font size=\"20\">A"),
                              QStringLiteral("b</font>c<sup>d</sup>")},
                             200, 200);
    l.AllowHtmlTag = true;
    Show(l);
    const QList<TTextOutput> t = canvas.Texts();
    ASSERT_EQ(t.size(), 6);
    EXPECT_EQ(t[0].Text, QStringLiteral("ab"));
    EXPECT_TRUE(t[0].Font.Bold());
    EXPECT_EQ(t[1].Text, QStringLiteral("cd"));
    EXPECT_FALSE(t[1].Font.Bold());
    EXPECT_EQ(t[1].X, t[0].X + 12);
    EXPECT_EQ(t[0].Y, 2);
    // Line 2 is 27 pixels high (20 points); line 3 starts with the font
    // carried over, so "b" is large and "c" sits on the same bottom line.
    EXPECT_EQ(t[2].Y, 17);
    EXPECT_EQ(t[2].Font.Height, -27);
    EXPECT_EQ(t[3].Text, QStringLiteral("b"));
    EXPECT_EQ(t[3].Font.Height, -27);
    const int line3 = 17 + 27 + 2;
    EXPECT_EQ(t[3].Y, line3);
    EXPECT_EQ(t[4].Y, line3 + 27 - 13);
    // "d" after sup keeps the y of the element before it.
    EXPECT_EQ(t[5].Text, QStringLiteral("d"));
    EXPECT_EQ(t[5].Y, t[4].Y);
}

TEST_F(MemoLayoutTest, RotatedOutputPositions)
{
    struct Case {
        TDQRotationType Rotation;
        TDQHAlign Align;
        TDQVAlign VAlign;
        QList<TPoint> Points;
        int Orientation;
    };
    const Case cases[] = {
        // 90: lines left to right, each from the bottom up.
        {dqrt90, dqhLeft, dqvTop, {{2, 98}, {17, 98}}, 900},
        {dqrt90, dqhRight, dqvTop, {{2, 2 + 12}, {17, 2 + 6}}, 900},
        // 270: lines right to left, each from the top down.
        {dqrt270, dqhLeft, dqvTop, {{58, 2}, {43, 2}}, -900},
        {dqrt270, dqhRight, dqvTop, {{58, 100 - 12 - 2}, {43, 100 - 6 - 2}}, -900},
        // 180: columns right to left, characters right-aligned at the
        // column's x and stacked downward.
        {dqrt180, dqhLeft, dqvTop, {{52, 2}, {52, 15}, {44, 2}}, 0},
        // Centred by the columns' total width (6 + 2 + 6).
        {dqrt180, dqhLeft, dqvCenter, {{31, 2}, {31, 15}, {23, 2}}, 0},
        // 360: characters turned, left to right; lines top to bottom.
        {dqrt360, dqhLeft, dqvTop, {{2, 8}, {15, 8}, {2, 23}}, 900},
    };
    for (const Case &c : cases) {
        canvas.ClearOps();
        TDQMemoLayout l = Layout({QStringLiteral("ab"), QStringLiteral("c")}, 60, 100);
        l.Rotation = c.Rotation;
        l.HAlign = c.Align;
        l.VAlign = c.VAlign;
        Show(l);
        QList<TPoint> points;
        for (const TTextOutput &t : canvas.Texts()) {
            points.append(TPoint{t.X, t.Y});
            EXPECT_EQ(t.Font.Orientation, c.Orientation);
        }
        EXPECT_EQ(points, c.Points) << "rotation " << c.Rotation << " align " << c.Align;
        EXPECT_EQ(l.CurStrNo, 2);
    }
}

TEST_F(MemoLayoutTest, JustifiedRotatedTextSpreadsCharacters)
{
    // 90: gap (100 - 18 - 4) / 2 = 39 between the three characters.
    TDQMemoLayout l = Layout({QStringLiteral("abc")}, 60, 100);
    l.Rotation = dqrt90;
    l.HAlign = dqhEuqal;
    Show(l);
    QList<int> ys;
    for (const TTextOutput &t : canvas.Texts())
        ys.append(t.Y);
    EXPECT_EQ(ys, (QList<int>{98, 53, 8}));

    // 180: gap (100 - 39 - 4) / 2 = 28 below each character.
    canvas.ClearOps();
    TDQMemoLayout v = Layout({QStringLiteral("abc")}, 60, 100);
    v.Rotation = dqrt180;
    v.HAlign = dqhEuqal;
    Show(v);
    ys.clear();
    for (const TTextOutput &t : canvas.Texts())
        ys.append(t.Y);
    EXPECT_EQ(ys, (QList<int>{2, 43, 84}));
}

TEST_F(MemoLayoutTest, UnderlinesFollowTheLineStep)
{
    TDQMemoLayout l = Layout({});
    l.UnderlineColor = clRed;
    l.ShowUnderLines(&canvas);
    QList<int> ys;
    for (const TRecordedOp &op : canvas.Ops()) {
        ASSERT_EQ(op.Op, TRecordedOp::Line);
        EXPECT_EQ(op.Points.first().X, 0);
        EXPECT_EQ(op.Points.last().X, 99);
        EXPECT_EQ(op.Pen.Color, clRed);
        ys.append(op.Points.first().Y);
    }
    // Step 15 in a rectangle 50 high: three lines.
    EXPECT_EQ(ys, (QList<int>{17, 32, 47}));

    // A line step of 0 or less draws nothing (and does not loop).
    for (int spacing : {-13, -40}) {
        canvas.ClearOps();
        TDQMemoLayout n = Layout({});
        n.LineSpacing = spacing;
        n.ShowUnderLines(&canvas);
        EXPECT_TRUE(canvas.Ops().isEmpty()) << spacing;
    }
}

TEST_F(MemoLayoutTest, AutoWidthTakesTheWidestLine)
{
    TDQMemoLayout l = Layout({});
    EXPECT_EQ(l.AutoWidth({QStringLiteral("abc"), QStringLiteral("abcdefgh"), QStringLiteral("ab")}), 48 + 4);
    l.HFrameWidth = 3;
    l.CharacterSpacing = 1;
    // Spacing after every character but the last.
    EXPECT_EQ(l.AutoWidth({QStringLiteral("abcd")}), 28 + 4 + 3 - 1);
    l.AllowHtmlTag = true;
    l.CharacterSpacing = 0;
    l.HFrameWidth = 0;
    EXPECT_EQ(l.AutoWidth({QStringLiteral("<b>ab</b>中")}), 12 + 13 + 4);
}

TEST_F(MemoLayoutTest, UnwrappedLinesGiveTheBlockOfTheWrappingPass)
{
    // Text that needs no wrapping (no word wrap, or wrapped already) skips
    // the measuring pass; its block, line step and marker are what the
    // wrapping routine gives for text that fits.
    struct Case {
        TDQRotationType Rotation;
        int Size;       // points; 0: a positive (cell) height of 20 pixels
        int Spacing;
    };
    const Case cases[] = {
        {dqrtNone, 10, 2}, {dqrtNone, 23, 0}, {dqrtNone, 0, -3}, {dqrt90, 10, 2}, {dqrt90, 7, 5},
        {dqrt180, 10, 2},  {dqrt180, 0, 1},   {dqrt270, 23, 2},  {dqrt360, 10, 2}, {dqrt360, 7, -1},
    };
    for (const Case &c : cases) {
        if (c.Size > 0)
            font.SetSize(c.Size);
        else
            font.SetHeight(20);
        auto make = [&](bool wordWrap, bool needWrapped) {
            TDQMemoLayout l = Layout({QStringLiteral("ab"), QStringLiteral("c")}, 400, 400);
            l.Rotation = c.Rotation;
            l.LineSpacing = c.Spacing;
            l.WordWrap = wordWrap;
            l.NeedWrapped = needWrapped;
            return l;
        };
        TDQMemoLayout measured = make(true, true);
        ASSERT_FALSE(measured.WrapKeepsLines());
        measured.Wrap(true);
        for (bool needWrapped : {true, false}) {
            TDQMemoLayout kept = make(!needWrapped, needWrapped);
            ASSERT_TRUE(kept.WrapKeepsLines());
            kept.Wrap(true);
            const QString what = QStringLiteral("rotation %1 size %2 spacing %3 need %4")
                                     .arg(c.Rotation).arg(c.Size).arg(c.Spacing).arg(needWrapped);
            EXPECT_EQ(kept.LineHeight, measured.LineHeight) << qPrintable(what);
            EXPECT_EQ(kept.VHeight, measured.VHeight) << qPrintable(what);
            // Only unrotated and turned-character text that was not wrapped
            // before gets the marker line.
            if (needWrapped)
                EXPECT_EQ(kept.Lines, measured.Lines) << qPrintable(what);
            else
                EXPECT_EQ(kept.Lines, (QStringList{QStringLiteral("ab"), QStringLiteral("c")})) << qPrintable(what);
            EXPECT_FALSE(kept.NeedWrapped);
        }
    }

    // Font scaling and tags of unrotated text always take the wrapping pass.
    TDQMemoLayout scaled = Layout({QStringLiteral("ab")});
    scaled.ScaleFontType = dqstByWidth;
    EXPECT_FALSE(scaled.WrapKeepsLines());
    TDQMemoLayout tagged = Layout({QStringLiteral("<b>ab</b>")});
    tagged.AllowHtmlTag = true;
    EXPECT_FALSE(tagged.WrapKeepsLines());
    tagged.Rotation = dqrt90;
    EXPECT_TRUE(tagged.WrapKeepsLines());
}

TEST_F(MemoLayoutTest, WrappedLinesAreMeasuredOnceOnEachCanvas)
{
    TCountingTextMetrics screen, device;
    measure.SetMetrics(&screen);
    canvas.SetMetrics(&device);
    for (TDQHAlign align : {dqhLeft, dqhCenter}) {
        screen.Measured = device.Measured = 0;
        canvas.ClearOps();
        TDQMemoLayout l = Layout({QStringLiteral("abc"), Mark + QStringLiteral("de f"), QStringLiteral("g")}, 100, 80);
        l.NeedWrapped = false;
        l.WordWrap = true;
        l.HAlign = align;
        l.FactorX = l.FactorY = 2;
        l.RealRect = TRect{0, 0, 200, 160};
        l.Wrap(true);
        EXPECT_EQ(screen.Measured, 0);
        l.Show(&canvas);
        // The screen width of each line once, its device advances once for
        // stretching and drawing alike.
        EXPECT_EQ(screen.Measured, 3);
        EXPECT_EQ(device.Measured, 3);
        ASSERT_EQ(canvas.Texts().size(), 3);
        EXPECT_EQ(canvas.Texts()[0].Width, 36); // "abc" at 6 x 2
        EXPECT_EQ(canvas.Texts()[1].Width, 200 - 2 * l.GapX); // justified
    }
}

} // namespace

// The per-thread font a layout measures and draws with is rewritten on each
// use: nothing of an earlier font (its width, angle, a resolution converted
// through) may show in the next one, which must read as a freshly made font.
TEST(MemoScratchFontTest, ReadsAsAFreshFontAfterAnyEarlierUse)
{
    TFont wide;
    wide.SetName(QStringLiteral("Wide Face"));
    wide.SetSize(20);
    wide.SetStyle(TFontStyles{fsBold, fsItalic});
    wide.SetCharWidth(9);
    wide.SetOrientation(450);
    TFont printer;
    printer.SetPixelsPerInch(600);
    printer.SetName(QStringLiteral("Printer Face"));
    printer.SetSize(8);
    TFont plain;
    plain.SetName(QStringLiteral("Plain Face"));
    plain.SetHeight(-13);

    const struct
    {
        TFont *Font;
        int Angle, Width;
    } uses[] = {{&wide, 90, 7}, {&plain, 0, 0}, {&printer, -90, 0}, {&wide, 0, 0}, {&plain, 270, 3}, {&printer, 0, 5}};
    for (const auto &use : uses) {
        const std::unique_ptr<TFont> fresh = DQCreateAPIFont(use.Font, use.Angle, use.Width);
        const TFont &scratch = DQScratchAPIFont(use.Font, use.Angle, use.Width);
        for (int dpi : {96, 600})
            EXPECT_EQ(scratch.Spec(dpi), fresh->Spec(dpi)) << use.Font->Name().toStdString() << " " << use.Angle;
        EXPECT_EQ(scratch.PixelsPerInch(), fresh->PixelsPerInch());
        EXPECT_EQ(scratch.Color(), fresh->Color());
        EXPECT_EQ(scratch.Charset(), fresh->Charset());
        EXPECT_EQ(scratch.Pitch(), fresh->Pitch());
        EXPECT_EQ(scratch.Quality(), fresh->Quality());
    }
}

// Turning the canvas font in place, and the measures of a turned font, give
// what selecting or measuring a turned copy gives: the height taken to the
// copy's resolution and back, the angle and a width above 0 set, nothing
// else touched. Canvas resolutions other than the copy's (a printer at 600,
// a low 72) and cell heights (positive) are where a shortcut would slip.
TEST(MemoTurnedFontTest, MatchesSelectingOrMeasuringATurnedCopy)
{
    auto fontAt = [](int dpi, int height, int width, int angle) {
        auto f = std::make_unique<TFont>();
        f->SetPixelsPerInch(dpi);
        f->SetName(QStringLiteral("Turned Face"));
        f->SetHeight(height);
        f->SetStyle(TFontStyles{fsItalic});
        f->SetColor(clRed);
        f->SetCharWidth(width);
        f->SetOrientation(angle);
        return f;
    };
    auto sameFont = [](const TFont &a, const TFont &b) {
        return a.Name() == b.Name() && a.Height() == b.Height() && a.PixelsPerInch() == b.PixelsPerInch() &&
               a.Style() == b.Style() && a.Color() == b.Color() && a.Charset() == b.Charset() &&
               a.Pitch() == b.Pitch() && a.Orientation() == b.Orientation() && a.Quality() == b.Quality() &&
               a.CharWidth() == b.CharWidth();
    };
    for (int dpi : {96, 600, 300, 72})
        for (int height : {-13, -83, -7, 17, 1, -1})
            for (int oldWidth : {0, 4})
                for (int oldAngle : {0, 900})
                    for (const auto &[angle, width] : {std::pair{0, 0}, {90, 0}, {-90, 6}, {0, 5}}) {
                        const auto source = fontAt(dpi, height, oldWidth, oldAngle);
                        TRecordingCanvas viaCopy(dpi), inPlace(dpi);
                        viaCopy.SetFont(source.get());
                        inPlace.SetFont(source.get());
                        viaCopy.SetFont(DQCreateAPIFont(viaCopy.Font(), angle, width).get());
                        DQTurnCanvasFont(&inPlace, angle, width);
                        EXPECT_TRUE(sameFont(*viaCopy.Font(), *inPlace.Font()))
                            << dpi << " " << height << " " << angle << " " << width << ": "
                            << inPlace.Font()->Height() << " instead of " << viaCopy.Font()->Height();
                        for (int device : {96, 600})
                            EXPECT_EQ(DQAPIFontSpec(source.get(), angle, width, device),
                                      DQCreateAPIFont(source.get(), angle, width)->Spec(device))
                                << dpi << " " << height << " " << angle << " " << width << " at " << device;
                    }
}
