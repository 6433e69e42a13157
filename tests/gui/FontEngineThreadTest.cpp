// Font work asked for while a font-engine thread lives runs on that one
// thread, whichever thread asks; work asked for from inside runs in place,
// an exception reaches the thread that asked, and without the object the
// work runs where it is asked. The thread lives while any object does.
// Measuring through it, and measuring the unknown characters of a string in
// one go, give the advances measured one character at a time.
#include <gtest/gtest.h>

#include <QString>

#include <optional>
#include <set>
#include <stdexcept>
#include <thread>
#include <vector>

#include "platform/gui/TextMetrics.h"

namespace {

// The thread font work asked for on this thread runs on.
std::thread::id FontWorkThreadId()
{
    std::thread::id id;
    DQRunFontWork([&] { id = std::this_thread::get_id(); });
    return id;
}

TFontSpec EngineThreadFont(const char *Name, int Height, uint8_t Style = 0, int CharWidth = 0)
{
    TFontSpec f;
    f.Name = QString::fromUtf8(Name);
    f.Height = Height;
    f.Style = Style;
    f.CharWidth = CharWidth;
    return f;
}

} // namespace

TEST(FontEngineThread, WorkRunsOnOneThreadWhileAnObjectLives)
{
    const std::thread::id self = std::this_thread::get_id();
    EXPECT_FALSE(TFontEngineThread::Running());
    EXPECT_EQ(FontWorkThreadId(), self);
    {
        TFontEngineThread engines;
        EXPECT_TRUE(TFontEngineThread::Running());
        const std::thread::id font = FontWorkThreadId();
        EXPECT_NE(font, self);

        // Several threads at once: all on the one thread.
        constexpr int kThreads = 6;
        std::vector<std::thread::id> seen(kThreads * 20);
        std::vector<std::thread> threads;
        for (int t = 0; t < kThreads; ++t)
            threads.emplace_back([&seen, t] {
                for (int k = 0; k < 20; ++k)
                    seen[size_t(t * 20 + k)] = FontWorkThreadId();
            });
        for (std::thread &t : threads)
            t.join();
        EXPECT_EQ(std::set<std::thread::id>(seen.begin(), seen.end()), std::set<std::thread::id>{font});

        // Work that asks for more runs it in place instead of waiting for
        // itself.
        std::thread::id inner;
        DQRunFontWork([&] { inner = FontWorkThreadId(); });
        EXPECT_EQ(inner, font);

        // An exception reaches the caller, and the thread serves on.
        EXPECT_THROW(DQRunFontWork([] { throw std::runtime_error("no such font"); }), std::runtime_error);
        EXPECT_EQ(FontWorkThreadId(), font);

        // A second object, made and ended on another thread, shares the
        // thread and does not end it.
        std::thread([&] {
            TFontEngineThread other;
            EXPECT_EQ(FontWorkThreadId(), font);
        }).join();
        EXPECT_TRUE(TFontEngineThread::Running());
        EXPECT_EQ(FontWorkThreadId(), font);
    }
    EXPECT_FALSE(TFontEngineThread::Running());
    EXPECT_EQ(FontWorkThreadId(), self);
    EXPECT_THROW(DQRunFontWork([] { throw std::runtime_error("no such font"); }), std::runtime_error);

    // Started again after the last one ended.
    TFontEngineThread again;
    EXPECT_NE(FontWorkThreadId(), self);
}

TEST(FontEngineThread, MeasuringInOneGoAgreesWithOneCharacterAtATime)
{
    // Characters repeated, pairs, CJK and Latin in one string; fonts in
    // sizes and styles other tests do not measure.
    const QString text = QString::fromUcs4(U"收件人 Order 4242 北京市 \U00020000x\U00020000 件件 total 3.50 收");
    const TFontSpec fonts[] = {EngineThreadFont("宋体", -23), EngineThreadFont("Arial", -29, 1),
                               EngineThreadFont("Arial", 31, 2, 9)};
    // One character at a time, on metrics of their own.
    std::vector<QList<int>> expected;
    {
        TQtTextMetrics single;
        for (const TFontSpec &font : fonts) {
            QList<int> advances(text.size(), 0);
            for (qsizetype i = 0; i < text.size(); ++i) {
                const QChar c = text.at(i);
                if (c.isHighSurrogate()) {
                    advances[i] = single.CharAdvance(font, QChar::surrogateToUcs4(c, text.at(i + 1)));
                    ++i;
                } else {
                    advances[i] = single.CharAdvance(font, c.unicode());
                }
            }
            expected.push_back(advances);
        }
    }
    for (const bool withThread : {false, true}) {
        SCOPED_TRACE(withThread ? "through the font-engine thread" : "in place");
        std::optional<TFontEngineThread> engines;
        if (withThread)
            engines.emplace();
        TQtTextMetrics shared;
        constexpr int kThreads = 4;
        std::vector<std::vector<QList<int>>> seen(kThreads);
        std::vector<std::thread> threads;
        for (int t = 0; t < kThreads; ++t)
            threads.emplace_back([&, t] {
                // From different places in the string, so that threads ask
                // for different unknown characters at once.
                for (size_t f = 0; f < std::size(fonts); ++f) {
                    const TFontSpec &font = fonts[(f + size_t(t)) % std::size(fonts)];
                    shared.TextWidth(font, text.mid(t * 5));
                }
                for (const TFontSpec &font : fonts)
                    seen[size_t(t)].push_back(shared.CharAdvances(font, text));
            });
        for (std::thread &t : threads)
            t.join();
        for (int t = 0; t < kThreads; ++t)
            for (size_t f = 0; f < std::size(fonts); ++f)
                EXPECT_EQ(seen[size_t(t)][f], expected[f]) << "thread " << t << " font " << f;
    }
}
