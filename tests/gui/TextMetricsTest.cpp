#include <gtest/gtest.h>


#include <thread>
#include <tuple>
#include <vector>

#include "platform/gui/TextMetrics.h"

namespace {

TFontSpec fontOf(const QString &name, int height, uint8_t style = 0, int charWidth = 0)
{
    TFontSpec f;
    f.Name = name;
    f.Height = height;
    f.Style = style;
    f.CharWidth = charWidth;
    return f;
}

} // namespace

TEST(FixedTextMetrics, WidthsByCharacterKind)
{
    TFixedTextMetrics m;
    struct Case
    {
        const char16_t *Text;
        int Height;
        int CharExtra;
        int CharWidth;
        int Width;
    };
    const Case cases[] = {
        {u"abc", -12, 0, 0, 18},         // Latin: half the height each
        {u"中文", -12, 0, 0, 24},         // CJK: the full height
        {u"A中1", -16, 0, 0, 32},
        {u"，。", -12, 0, 0, 24},         // full-width punctuation is wide
        {u"ab中", -12, 2, 0, 30},         // spacing once per character
        {u"ab", -12, -1, 0, 10},
        {u"ab中", -13, 0, 0, 25},         // odd heights: 6 + 6 + 13
        {u"ab中", 12, 0, 0, 24},          // a positive height is the same here
        {u"ab中", -12, 0, 5, 20},         // scaled width: 5, 5, 10
        {u"\U00020000x", -12, 1, 0, 20},  // a surrogate pair is one character
        {u"", -12, 3, 0, 0},
    };
    for (const Case &c : cases) {
        const QString text = QString::fromUtf16(c.Text);
        EXPECT_EQ(m.TextWidth(fontOf(QStringLiteral("宋体"), c.Height, 0, c.CharWidth), text, c.CharExtra), c.Width)
            << text.toStdString();
    }
    const QList<int> adv = m.CharAdvances(fontOf(QStringLiteral("Arial"), -12), QString::fromUtf16(u"a\U00020000b"), 1);
    EXPECT_EQ(adv, (QList<int>{7, 13, 0, 7}));
}

TEST(FixedTextMetrics, VerticalMetrics)
{
    TFixedTextMetrics m;
    const TTextMetric t = m.GetTextMetric(fontOf(QStringLiteral("Arial"), -16));
    EXPECT_EQ(t.Ascent, 14);
    EXPECT_EQ(t.Descent, 2);
    EXPECT_EQ(t.Height, 16);
    EXPECT_EQ(t.InternalLeading, 0);
    EXPECT_EQ(t.AveCharWidth, 8);
    EXPECT_EQ(m.TextHeight(fontOf(QStringLiteral("Arial"), -13)), 13);
    EXPECT_EQ(m.TextHeight(fontOf(QStringLiteral("Arial"), 0)), 12);
}

TEST(QtTextMetrics, CjkSubstituteHasChineseSystemFontMetrics)
{
    TQtTextMetrics m;
    struct Case
    {
        int Height;
        int Ascent;
        int Descent;
    };
    // No leading; ascent 220/256 of the character height, rounded.
    const Case cases[] = {{-12, 10, 2}, {-16, 14, 2}, {-75, 64, 11}, {-100, 86, 14}, {16, 14, 2}};
    for (const Case &c : cases) {
        const TFontSpec f = fontOf(QStringLiteral("宋体"), c.Height);
        ASSERT_TRUE(m.IsCjkSubstitute(f));
        const TTextMetric t = m.GetTextMetric(f);
        EXPECT_EQ(t.Ascent, c.Ascent) << c.Height;
        EXPECT_EQ(t.Descent, c.Descent) << c.Height;
        EXPECT_EQ(t.Height, std::abs(c.Height)) << c.Height;
        EXPECT_EQ(t.InternalLeading, 0) << c.Height;
        // Chinese characters are square.
        EXPECT_EQ(m.CharAdvance(f, U'中'), std::abs(c.Height)) << c.Height;
    }
}

TEST(QtTextMetrics, LatinFontHasPlatformLikeVerticalMetrics)
{
    TQtTextMetrics m;
    for (int h : {-12, -16, -75}) {
        const TFontSpec f = fontOf(QStringLiteral("Arial"), h);
        EXPECT_FALSE(m.IsCjkSubstitute(f));
        const TTextMetric t = m.GetTextMetric(f);
        const int em = -h;
        EXPECT_EQ(t.Height, t.Ascent + t.Descent) << h;
        EXPECT_EQ(t.InternalLeading, t.Height - em) << h;
        // The Arial-compatible face: ascent 0.905 em, descent 0.212 em.
        EXPECT_NEAR(t.Ascent, 0.905 * em, 0.51) << h;
        EXPECT_NEAR(t.Descent, 0.212 * em, 0.51) << h;
    }
    // A positive height is the cell height.
    const TFontSpec cell = fontOf(QStringLiteral("Arial"), 15);
    EXPECT_EQ(m.EmPixels(cell), 13);
    EXPECT_EQ(m.GetTextMetric(cell).Height, 15);
}

TEST(QtTextMetrics, AdvancesAreWholeStableAndAdditive)
{
    TQtTextMetrics a;
    TQtTextMetrics b;
    const QString text = QStringLiteral("Waybill 运单 No.12345");
    for (const char *name : {"Arial", "宋体"}) {
        const TFontSpec f = fontOf(QString::fromUtf8(name), -16);
        const QList<int> first = a.CharAdvances(f, text, 0);
        EXPECT_EQ(first, a.CharAdvances(f, text, 0)) << name;
        EXPECT_EQ(first, b.CharAdvances(f, text, 0)) << name; // a fresh cache agrees
        int sum = 0;
        for (qsizetype i = 0; i < text.size(); ++i) {
            EXPECT_EQ(first[i], b.CharAdvance(f, text[i].unicode())) << name << " " << i;
            sum += first[i];
        }
        EXPECT_EQ(a.TextWidth(f, text), sum) << name;
        EXPECT_EQ(a.TextWidth(f, text, 3), sum + 3 * text.size()) << name;
    }
    // No kerning: a pair is as wide as its two characters.
    const TFontSpec arial = fontOf(QStringLiteral("Arial"), -48);
    EXPECT_EQ(a.TextWidth(arial, QStringLiteral("AV")), a.CharAdvance(arial, U'A') + a.CharAdvance(arial, U'V'));
    // Bold is at least as wide; Chinese text in a Latin face falls back and
    // is not zero wide.
    EXPECT_GE(a.TextWidth(fontOf(QStringLiteral("Arial"), -16, 1), text), a.TextWidth(fontOf(QStringLiteral("Arial"), -16), text));
    EXPECT_GT(a.CharAdvance(fontOf(QStringLiteral("Arial"), -16), U'运'), 8);
    // A scaled width narrows the characters.
    EXPECT_LT(a.TextWidth(fontOf(QStringLiteral("Arial"), -16, 0, 4), text), a.TextWidth(fontOf(QStringLiteral("Arial"), -16), text));
}

TEST(QtTextMetrics, EachFontKeepsItsOwnEntry)
{
    // One cache asked for many fonts in turn (and again, in another
    // spelling) answers as a fresh cache does for each font alone.
    const QString text = QStringLiteral("WWmm 运单 Waybill");
    const TFontSpec fonts[] = {
        fontOf(QStringLiteral("Arial"), -20),       fontOf(QStringLiteral("ARIAL"), -20),
        fontOf(QStringLiteral("Arial"), -20, 1),    fontOf(QStringLiteral("Arial"), -20, 2),
        fontOf(QStringLiteral("Arial"), -20, 4),    fontOf(QStringLiteral("Arial"), -21),
        fontOf(QStringLiteral("Arial"), 20),        fontOf(QStringLiteral("Arial"), -20, 0, 6),
        fontOf(QStringLiteral("宋体"), -20),        fontOf(QStringLiteral("Times New Roman"), -20, 3),
    };
    TQtTextMetrics shared;
    for (int round = 0; round < 2; ++round) {
        for (const TFontSpec &f : fonts) {
            TQtTextMetrics fresh;
            const QString what = f.Name + QLatin1Char(' ') + QString::number(f.Height) + QLatin1Char(' ')
                                 + QString::number(f.Style) + QLatin1Char(' ') + QString::number(f.CharWidth);
            EXPECT_EQ(shared.CharAdvances(f, text), fresh.CharAdvances(f, text)) << what.toStdString();
            const TTextMetric a = shared.GetTextMetric(f);
            const TTextMetric b = fresh.GetTextMetric(f);
            EXPECT_EQ(std::tie(a.Height, a.Ascent, a.AveCharWidth), std::tie(b.Height, b.Ascent, b.AveCharWidth))
                << what.toStdString();
        }
    }
    // The fonts do differ, so a mix-up would show.
    EXPECT_NE(shared.TextWidth(fonts[0], text), shared.TextWidth(fonts[2], text));
    EXPECT_NE(shared.TextWidth(fonts[0], text), shared.TextWidth(fonts[5], text));
    EXPECT_NE(shared.TextWidth(fonts[0], text), shared.TextWidth(fonts[7], text));
}

TEST(QtTextMetrics, SameResultsFromSeveralThreads)
{
    TQtTextMetrics shared;
    TQtTextMetrics reference;
    const QString text = QStringLiteral("快递运单 Express waybill 0123456789");
    std::vector<int> expected;
    for (int h = -10; h >= -30; --h)
        expected.push_back(reference.TextWidth(fontOf(QStringLiteral("宋体"), h), text)
                           + reference.TextWidth(fontOf(QStringLiteral("Arial"), h, 1), text));
    std::vector<std::vector<int>> results(4);
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&, t] {
            for (int h = -10; h >= -30; --h)
                results[t].push_back(shared.TextWidth(fontOf(QStringLiteral("宋体"), h), text)
                                     + shared.TextWidth(fontOf(QStringLiteral("Arial"), h, 1), text));
        });
    }
    for (std::thread &th : threads)
        th.join();
    for (const auto &r : results)
        EXPECT_EQ(r, expected);
}

TEST(QtTextMetrics, FilledAdvancesMatchTheListMadeForEachText)
{
    // One list filled text after text, longer and shorter ones in turn, a
    // surrogate pair among them: each time what CharAdvances makes, and a
    // copy taken of the list keeps what it had. The font's metric comes
    // with the advances when asked for. The Qt metrics fill the list
    // themselves, the fixed ones as every other metrics do.
    TQtTextMetrics qt;
    TFixedTextMetrics fixed;
    const TFontSpec fonts[] = {fontOf(QStringLiteral("Arial"), -16), fontOf(QStringLiteral("宋体"), -33)};
    const QString texts[] = {
        QStringLiteral("Waybill 运单 No.12345"), QStringLiteral("83.8"), QString::fromUcs4(U"a\U00020000b"),
        QString(), QStringLiteral("华东区"), QString::fromUcs4(U"\U00020000"),
    };
    for (TextMetrics *m : {static_cast<TextMetrics *>(&qt), static_cast<TextMetrics *>(&fixed)}) {
        for (const TFontSpec &f : fonts) {
            QList<int> filled;
            QList<int> previous;
            for (int extra : {0, 2}) {
                for (const QString &text : texts) {
                    const std::string what = f.Name.toStdString() + " " + text.toStdString();
                    const QList<int> copy = filled;
                    TTextMetric metric;
                    m->FillCharAdvances(f, text, extra, filled, &metric);
                    EXPECT_EQ(filled, m->CharAdvances(f, text, extra)) << what;
                    EXPECT_EQ(copy, previous) << what;
                    const TTextMetric expected = m->GetTextMetric(f);
                    EXPECT_EQ(std::tie(metric.Height, metric.Ascent, metric.Descent, metric.AveCharWidth),
                              std::tie(expected.Height, expected.Ascent, expected.Descent, expected.AveCharWidth))
                        << what;
                    previous = m->CharAdvances(f, text, extra);
                }
            }
        }
    }
}
