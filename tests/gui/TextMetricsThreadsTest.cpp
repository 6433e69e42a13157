// The Qt metrics measured from several threads at once give the advances
// one thread gives, also past the advances kept for reading without the
// lock; a string's width is the sum of its advances, character spacing and
// surrogate pairs included.
#include <gtest/gtest.h>

#include <QString>

#include <thread>
#include <vector>

#include "platform/gui/TextMetrics.h"

namespace {

TFontSpec ThreadsFont(const char *Name, int Height, uint8_t Style = 0)
{
    TFontSpec f;
    f.Name = QString::fromUtf8(Name);
    f.Height = Height;
    f.Style = Style;
    return f;
}

// Every character of a CJK block, more than the lock-free table keeps.
QString ThreadsManyCharacters()
{
    QString s;
    for (char16_t c = 0x4E00; c < 0x4E00 + 2500; ++c)
        s += QChar(c);
    return s + QStringLiteral("Latin 123 ") + QString::fromUcs4(U"\U00020000\U00020001");
}

} // namespace

TEST(TextMetricsThreads, WidthIsTheSumOfTheAdvances)
{
    TQtTextMetrics metrics;
    const TFontSpec fonts[] = {ThreadsFont("宋体", -16), ThreadsFont("Arial", -13, 1)};
    const QString texts[] = {
        QString(),
        QStringLiteral("Order 42 total 3.50"),
        QStringLiteral("收件人 北京市海淀区"),
        QString::fromUcs4(U"a\U00020000b\U0002F800"),
        QStringLiteral("\u00e9t\u00e9 mixed 混合"),
    };
    for (const TFontSpec &font : fonts)
        for (const QString &text : texts)
            for (int extra : {0, 3}) {
                SCOPED_TRACE(font.Name.toStdString() + " " + text.toStdString() + " " + std::to_string(extra));
                int sum = 0;
                for (int a : metrics.CharAdvances(font, text, extra))
                    sum += a;
                EXPECT_EQ(metrics.TextWidth(font, text, extra), sum);
            }
}

TEST(TextMetricsThreads, ThreadsMeasuringAtOnceAgreeWithOne)
{
    const QString text = ThreadsManyCharacters();
    const TFontSpec fonts[] = {ThreadsFont("宋体", -16), ThreadsFont("Arial", -12)};
    // One thread, on metrics of its own.
    std::vector<QList<int>> expected;
    {
        TQtTextMetrics alone;
        for (const TFontSpec &font : fonts)
            expected.push_back(alone.CharAdvances(font, text));
    }
    TQtTextMetrics shared;
    constexpr int kThreads = 6;
    std::vector<std::vector<QList<int>>> seen(kThreads);
    std::vector<std::vector<int>> widths(kThreads);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&, t] {
            // Each thread goes through the characters from its own place,
            // so that they meet ones others are measuring.
            const qsizetype start = (text.size() / kThreads) * t;
            const QString turned = text.mid(start) + text.left(start);
            for (int round = 0; round < 2; ++round)
                for (const TFontSpec &font : fonts) {
                    const QList<int> a = shared.CharAdvances(font, turned);
                    seen[size_t(t)].push_back(a.mid(turned.size() - start) + a.first(turned.size() - start));
                    widths[size_t(t)].push_back(shared.TextWidth(font, text));
                }
        });
    for (std::thread &t : threads)
        t.join();
    for (int t = 0; t < kThreads; ++t)
        for (size_t k = 0; k < seen[size_t(t)].size(); ++k) {
            SCOPED_TRACE(t);
            const QList<int> &want = expected[k % 2];
            EXPECT_TRUE(seen[size_t(t)][k] == want);
            int sum = 0;
            for (int a : want)
                sum += a;
            EXPECT_EQ(widths[size_t(t)][k], sum);
        }
}
