#include <gtest/gtest.h>

#include "platform/gui/Picture.h"
#include "platform/gui/RecordingCanvas.h"
#include "tests/support/CountingMetrics.h"

// Fixed metrics throughout: Latin characters are half the height wide, CJK
// the full height, ascent 7/8 of the height.

TEST(RecordingCanvas, TextOutputCarriesPositionFontAndAdvances)
{
    TRecordingCanvas c;
    c.Font()->SetName(QStringLiteral("宋体"));
    c.Font()->SetHeight(-16);
    c.Font()->SetStyle({fsBold});
    c.Font()->SetColor(clRed);
    c.Brush()->SetStyle(bsClear);
    c.SetTextCharacterExtra(2);
    c.TextOut(10, 20, QStringLiteral("运单A1"));

    ASSERT_EQ(c.Texts().size(), 1);
    const TTextOutput t = c.Texts().first();
    EXPECT_EQ(t.Text, QStringLiteral("运单A1"));
    EXPECT_EQ(t.X, 10);
    EXPECT_EQ(t.Y, 20);
    EXPECT_EQ(t.Origin, (TPoint{10, 20}));
    EXPECT_EQ(t.Font.Name, QStringLiteral("宋体"));
    EXPECT_EQ(t.Font.Height, -16);
    EXPECT_EQ(t.Font.Style, 1);
    EXPECT_EQ(t.Color, clRed);
    EXPECT_EQ(t.Advances, (QList<int>{18, 18, 10, 10}));
    EXPECT_EQ(t.Width, 56);
    EXPECT_EQ(t.BkMode, bkTransparent);
    EXPECT_EQ(t.Options, 0u);
    EXPECT_EQ(c.PenPos(), (TPoint{66, 20})); // TextOut moves the pen past the text
    EXPECT_EQ(c.TextWidth(QStringLiteral("运单A1")), 56);
    EXPECT_EQ(c.TextHeight(QStringLiteral("x")), 16);
}

TEST(RecordingCanvas, ExtTextOutClipOptionsAndGivenAdvances)
{
    TRecordingCanvas c;
    c.Font()->SetHeight(-12);
    const TRect clip = Rect(0, 0, 30, 15);
    const QList<int> given{10, 20};
    c.SetTextCharacterExtra(1);
    c.ExtTextOut(5, 6, etoClipped, &clip, QStringLiteral("abc"), &given);
    // Missing advances come from the font; the spacing is added to all.
    ASSERT_EQ(c.Texts().size(), 1);
    EXPECT_EQ(c.Texts()[0].Advances, (QList<int>{11, 21, 7}));
    EXPECT_EQ(c.Texts()[0].Options, unsigned(etoClipped));
    EXPECT_EQ(c.Texts()[0].ClipRect, clip);

    // Clip options without a rectangle are dropped.
    c.ExtTextOut(0, 0, etoClipped | etoOpaque, nullptr, QStringLiteral("x"));
    EXPECT_EQ(c.Texts()[1].Options, 0u);

    // TextRect: clipped, and opaque unless the brush is clear.
    c.TextRect(Rect(1, 2, 3, 4), 1, 2, QStringLiteral("y"));
    EXPECT_EQ(c.Texts()[2].Options, unsigned(etoClipped | etoOpaque));
    EXPECT_EQ(c.Texts()[2].BkColor, clWhite);
    c.Brush()->SetStyle(bsClear);
    c.TextRect(Rect(1, 2, 3, 4), 1, 2, QStringLiteral("y"));
    EXPECT_EQ(c.Texts()[3].Options, unsigned(etoClipped));
}

TEST(RecordingCanvas, AlignmentRotationAndJustification)
{
    TRecordingCanvas c;
    c.Font()->SetHeight(-16); // ascent 14
    struct Case
    {
        unsigned Align;
        int Orientation;
        TPoint Origin;
    };
    // Text "abcd" is 32 wide and 16 high, drawn at (100, 100).
    const Case cases[] = {
        {taLeft | taTop, 0, {100, 100}},
        {taRight, 0, {68, 100}},
        {taCenter, 0, {84, 100}},
        {taBaseline, 0, {100, 86}},
        {taBottom | taRight, 0, {68, 84}},
        {taRight, 900, {100, 132}},   // reading upwards: "before" is below
        {taBaseline, 900, {86, 100}}, // the cell top lies to the left
        {taRight, 1800, {132, 100}},
    };
    for (const Case &k : cases) {
        c.ClearOps();
        c.SetTextAlign(k.Align);
        c.Font()->SetOrientation(k.Orientation);
        c.TextOut(100, 100, QStringLiteral("abcd"));
        ASSERT_EQ(c.Texts().size(), 1);
        EXPECT_EQ(c.Texts()[0].Origin, k.Origin) << k.Align << " " << k.Orientation;
        EXPECT_EQ(c.Texts()[0].Font.Orientation, k.Orientation);
    }

    c.SetTextAlign(0);
    c.Font()->SetOrientation(0);
    c.ClearOps();
    c.SetTextJustification(5, 2); // 5 extra pixels over two blanks: 3 + 2
    c.TextOut(0, 0, QStringLiteral("a b c d"));
    EXPECT_EQ(c.Texts()[0].Advances, (QList<int>{8, 11, 8, 10, 8, 8, 8}));
    c.SetTextJustification(0, 0);
    c.TextOut(0, 0, QStringLiteral("a b"));
    EXPECT_EQ(c.Texts()[1].Advances, (QList<int>{8, 8, 8}));
}

TEST(RecordingCanvas, ShapesCarryPenAndBrush)
{
    TRecordingCanvas c;
    c.Pen()->SetColor(clBlue);
    c.Pen()->SetWidth(3);
    c.Pen()->SetStyle(psDash);
    c.MoveTo(1, 2);
    c.LineTo(30, 2);
    c.LineTo(30, 40);
    c.Brush()->SetColor(clYellow);
    c.Brush()->SetStyle(bsCross);
    c.Rectangle(50, 60, 10, 20); // corners in any order
    c.FillRect(Rect(0, 0, 5, 5));
    c.FillRect(Rect(5, 5, 5, 9)); // empty: nothing drawn
    c.Ellipse(0, 0, 8, 4);
    c.Polygon({Point(0, 0), Point(5, 0), Point(0, 5)});
    c.Pie(0, 0, 10, 10, 10, 5, 5, 0);

    const QList<TRecordedOp> &ops = c.Ops();
    ASSERT_EQ(ops.size(), 7);
    EXPECT_EQ(ops[0].Op, TRecordedOp::Line);
    EXPECT_EQ(ops[0].Points, (QList<TPoint>{Point(1, 2), Point(30, 2)}));
    EXPECT_EQ(ops[0].Pen, (TRecordedPen{clBlue, 3, psDash, pmCopy}));
    EXPECT_EQ(ops[1].Points, (QList<TPoint>{Point(30, 2), Point(30, 40)}));
    EXPECT_EQ(c.PenPos(), Point(30, 40));
    EXPECT_EQ(ops[2].Op, TRecordedOp::Rectangle);
    EXPECT_EQ(ops[2].Rect, Rect(10, 20, 50, 60));
    EXPECT_EQ(ops[2].Brush, (TRecordedBrush{clYellow, bsCross, false}));
    EXPECT_EQ(ops[3].Op, TRecordedOp::FillRect);
    EXPECT_EQ(ops[4].Op, TRecordedOp::Ellipse);
    EXPECT_EQ(ops[5].Op, TRecordedOp::Polygon);
    EXPECT_EQ(ops[6].Op, TRecordedOp::Arc);
    EXPECT_EQ(ops[6].ArcKind, TArcKind::Pie);
    EXPECT_EQ(ops[6].Points, (QList<TPoint>{Point(10, 5), Point(5, 0)}));
}

TEST(RecordingCanvas, ClipAndSavedStates)
{
    TRecordingCanvas c(96, Rect(0, 0, 200, 100));
    EXPECT_FALSE(c.HasClip());
    EXPECT_EQ(c.ClipRect(), Rect(0, 0, 200, 100));

    TRegion region = TRegion(Rect(0, 0, 50, 50)).United(TRegion(Rect(100, 0, 150, 50)));
    c.SelectClipRgn(&region);
    const int level = c.SaveState();
    EXPECT_EQ(level, 1);
    c.IntersectClipRect(Rect(40, 10, 120, 20));
    c.Font()->SetHeight(-30);
    c.Pen()->SetColor(clRed);
    c.Brush()->SetStyle(bsClear);
    c.TextOut(0, 0, QStringLiteral("x"));
    ASSERT_EQ(c.Ops().size(), 1);
    EXPECT_TRUE(c.Ops()[0].HasClip);
    EXPECT_EQ(c.Ops()[0].ClipRects, (QList<TRect>{Rect(40, 10, 50, 20), Rect(100, 10, 120, 20)}));
    EXPECT_EQ(c.ClipRect(), Rect(40, 10, 120, 20));

    ASSERT_TRUE(c.RestoreState());
    EXPECT_EQ(c.Font()->Height(), -12);
    EXPECT_EQ(c.Pen()->Color(), clBlack);
    EXPECT_EQ(c.Brush()->Style(), bsSolid);
    TRegion back;
    ASSERT_TRUE(c.GetClipRgn(back));
    EXPECT_EQ(back, region);
    EXPECT_FALSE(c.RestoreState()); // nothing left to restore

    c.SelectClipRgn(nullptr);
    c.ExcludeClipRect(Rect(0, 0, 100, 100));
    EXPECT_EQ(c.ClipRect(), Rect(100, 0, 200, 100));

    // Restoring an outer level drops the inner ones.
    c.SaveState();
    c.Font()->SetHeight(-20);
    c.SaveState();
    c.Font()->SetHeight(-40);
    ASSERT_TRUE(c.RestoreState(1));
    EXPECT_EQ(c.Font()->Height(), -12);
    EXPECT_FALSE(c.RestoreState(1));
}

TEST(RecordingCanvas, TextBackgroundFollowsTheBrush)
{
    TRecordingCanvas c;
    c.TextOut(0, 0, QStringLiteral("a"));
    EXPECT_EQ(c.Texts()[0].BkMode, bkOpaque); // a solid white brush paints the cell
    c.SetBkMode(bkTransparent);
    c.TextOut(0, 0, QStringLiteral("a"));
    EXPECT_EQ(c.Texts()[1].BkMode, bkTransparent);
    c.Brush()->SetColor(clYellow); // the next brush change takes over again
    c.TextOut(0, 0, QStringLiteral("a"));
    EXPECT_EQ(c.Texts()[2].BkMode, bkOpaque);
    EXPECT_EQ(c.Texts()[2].BkColor, clYellow);
}

TEST(RecordingCanvas, PicturesAndCanvasFontResolution)
{
    TRecordingCanvas c(600);
    EXPECT_EQ(c.Font()->PixelsPerInch(), 600);
    EXPECT_EQ(c.Font()->Size(), 9); // the default font keeps its point size
    EXPECT_EQ(c.Font()->Height(), -75);
    TFont screen;
    screen.SetSize(12);
    c.SetFont(&screen);
    EXPECT_EQ(c.Font()->Height(), -100);

    TBitmap bmp;
    bmp.SetSize(4, 3);
    c.Draw(10, 20, &bmp);
    c.StretchDraw(Rect(0, 0, 40, 30), &bmp);
    TBitmap empty;
    c.Draw(0, 0, &empty); // nothing to draw
    c.Draw(0, 0, nullptr);
    ASSERT_EQ(c.Ops().size(), 2);
    EXPECT_EQ(c.Ops()[0].Op, TRecordedOp::Picture);
    EXPECT_EQ(c.Ops()[0].Rect, Rect(10, 20, 14, 23));
    EXPECT_EQ(c.Ops()[0].GraphicClass, QStringLiteral("TBitmap"));
    EXPECT_EQ(c.Ops()[1].Rect, Rect(0, 0, 40, 30));
}

TEST(RecordingCanvas, GivenAdvancesForEveryUnitAreNotMeasuredAgain)
{
    TCountingTextMetrics metrics;
    TRecordingCanvas c;
    c.SetMetrics(&metrics);
    c.Font()->SetHeight(-12);
    const TRect clip = Rect(0, 0, 90, 15);
    struct Case {
        QString Text;
        QList<int> Given;
        int Extra;
        QList<int> Drawn;
        int Measured;
    };
    const QString pair = QString::fromUcs4(U"\U00020000");
    const Case cases[] = {
        // One advance a unit: drawn as given, spacing added, no measuring.
        {QStringLiteral("abc"), {4, 5, 6}, 0, {4, 5, 6}, 0},
        {QStringLiteral("abc"), {4, 5, 6}, 2, {6, 7, 8}, 0},
        // Entries past the text are dropped.
        {QStringLiteral("ab"), {4, 5, 6}, 0, {4, 5}, 0},
        // The low half of a surrogate pair gets no spacing.
        {QStringLiteral("a") + pair, {4, 9, 0}, 1, {5, 10, 0}, 0},
        // Too few: the rest is measured from the font.
        {QStringLiteral("abc"), {4}, 0, {4, 6, 6}, 1},
    };
    for (const Case &k : cases) {
        metrics.Measured = 0;
        c.ClearOps();
        c.SetTextCharacterExtra(k.Extra);
        c.ExtTextOut(1, 2, etoClipped, &clip, k.Text, &k.Given);
        ASSERT_EQ(c.Texts().size(), 1);
        const TTextOutput t = c.Texts()[0];
        EXPECT_EQ(t.Advances, k.Drawn) << qPrintable(k.Text);
        int sum = 0;
        for (int a : k.Drawn)
            sum += a;
        EXPECT_EQ(t.Width, sum) << qPrintable(k.Text);
        EXPECT_EQ(metrics.Measured, k.Measured) << qPrintable(k.Text);
    }

    // Justification spreads over the blanks of text drawn with the font's
    // advances only.
    c.SetTextCharacterExtra(0);
    c.SetTextJustification(4, 1);
    EXPECT_EQ(c.TextBreakCount(), 1);
    c.ClearOps();
    const QList<int> given{6, 6, 6};
    c.ExtTextOut(0, 0, 0, nullptr, QStringLiteral("a b"), &given);
    EXPECT_EQ(c.Texts()[0].Advances, (QList<int>{6, 6, 6}));
    c.ExtTextOut(0, 0, 0, nullptr, QStringLiteral("a b"));
    EXPECT_EQ(c.Texts()[1].Advances, (QList<int>{6, 10, 6}));
}

// Selecting a font takes over every attribute, also when the canvas holds a
// font that differs in one attribute only (the canvas may skip selecting a
// font it has already), and converts the height to the canvas resolution.
TEST(RecordingCanvas, SelectingAFontTakesOverEachAttribute)
{
    auto base = [] {
        auto f = std::make_unique<TFont>();
        f->SetName(QStringLiteral("Arial"));
        f->SetHeight(-13);
        return f;
    };
    const std::function<void(TFont &)> changes[] = {
        [](TFont &) {},
        [](TFont &f) { f.SetName(QStringLiteral("Tahoma")); },
        [](TFont &f) { f.SetHeight(-14); },
        [](TFont &f) { f.SetHeight(13); },
        [](TFont &f) { f.SetStyle({fsUnderline}); },
        [](TFont &f) { f.SetColor(clBlue); },
        [](TFont &f) { f.SetCharset(ANSI_CHARSET); },
        [](TFont &f) { f.SetPitch(fpFixed); },
        [](TFont &f) { f.SetOrientation(900); },
        [](TFont &f) { f.SetQuality(fqAntialiased); },
        [](TFont &f) { f.SetCharWidth(5); },
    };
    for (int dpi : {96, 600})
        for (size_t k = 0; k < std::size(changes); ++k) {
            TRecordingCanvas c(dpi);
            const auto first = base();
            c.SetFont(first.get());
            const auto next = base();
            changes[k](*next);
            c.SetFont(next.get());
            TFont expected;
            expected.SetPixelsPerInch(dpi);
            expected.Assign(next.get());
            const TFont &f = *c.Font();
            EXPECT_TRUE(f.Name() == expected.Name() && f.Height() == expected.Height() &&
                        f.Style() == expected.Style() && f.Color() == expected.Color() &&
                        f.Charset() == expected.Charset() && f.Pitch() == expected.Pitch() &&
                        f.Orientation() == expected.Orientation() && f.Quality() == expected.Quality() &&
                        f.CharWidth() == expected.CharWidth() && f.PixelsPerInch() == dpi)
                << "change " << k << " at " << dpi;
        }
}

// A caller that has the canvas font worked out already (measuring and then
// drawing one text) hands it over: the output and the advances are those of
// the canvas font.
TEST(RecordingCanvas, FontWorkedOutByTheCallerMeasuresAndDrawsAsTheCanvasFont)
{
    TRecordingCanvas c(600);
    c.Font()->SetName(QStringLiteral("宋体"));
    c.Font()->SetHeight(-80);
    c.SetTextCharacterExtra(3);
    const QString text = QStringLiteral("运单A1");
    const TFontSpec font = c.FontSpec();
    const QList<int> advances = c.TextAdvances(font, text);
    EXPECT_EQ(advances, c.TextAdvances(text));
    c.ExtTextOut(5, 6, 0, nullptr, text, &advances, &font);
    c.ExtTextOut(5, 6, 0, nullptr, text, &advances);
    ASSERT_EQ(c.Texts().size(), 2);
    const TTextOutput given = c.Texts().at(0), own = c.Texts().at(1);
    EXPECT_EQ(given.Font, own.Font);
    EXPECT_EQ(given.Metric.Height, own.Metric.Height);
    EXPECT_EQ(given.Metric.Ascent, own.Metric.Ascent);
    EXPECT_EQ(given.Advances, own.Advances);
    EXPECT_EQ(given.Width, own.Width);
}
