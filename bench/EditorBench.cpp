// Code editor core: opening a large script, typing deep inside it, paging
// through it, and the rescan after an edit that opens a comment.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QKeyEvent>
#include <QPixmap>

#include "report/editor/CodeEdit.h"
#include "report/editor/CodeHighlighterPas.h"
#include "report/editorui/CodeEditWidget.h"
#include "bench/BenchMain.h"

namespace {
// Stands in for a window that is shown, focused and 1000 x 800, and ignores every request to draw,
// scroll or place the caret, so the benchmarks on it time the editor core without painting.
class NullHost : public ICodeEditHost
{
public:
    bool HandleAllocated() const override { return true; }
    bool Visible() const override { return true; }
    bool Focused() const override { return true; }
    int ClientWidth() const override { return 1000; }
    int ClientHeight() const override { return 800; }
    void InvalidateRect(const TRect &) override {}
    void ScrollWindow(int, int, const TRect &) override {}
    void SetScrollBars(const TCodeScrollBarInfo &, const TCodeScrollBarInfo &) override {}
    void CreateCaret(int, int) override {}
    void SetCaretPos(int, int, bool) override {}
    void DestroyCaret() override {}
    void SetImePos(int, int) override {}
};

// Repeats a pattern of five lines, chosen by i % 5: line i = 7 gives 7 % 5 = 2, so "  a := a + 7;
// // add". No line leaves a comment open, which the rescan benchmark relies on.
QString BigScript(int lines)
{
    QString s;
    // The longest line at 100,000 lines has 31 characters with its line end, so 40 a line avoids
    // regrowing the string.
    s.reserve(lines * 40);
    for (int i = 0; i < lines; ++i) {
        switch (i % 5) {
        case 0: s += QStringLiteral("procedure P%1(a: Integer);\r\n").arg(i); break;
        case 1: s += QStringLiteral("begin { note %1 }\r\n").arg(i); break;
        case 2: s += QStringLiteral("  a := a + %1; // add\r\n").arg(i); break;
        case 3: s += QStringLiteral("  ShowMessage('line %1');\r\n").arg(i); break;
        default: s += QStringLiteral("end;\r\n"); break;
        }
    }
    return s;
}

// The editor gets pointers to the host, the metrics and the highlighter, so they are declared
// before it: members are built in that order and destroyed in reverse.
struct Fixture
{
    NullHost host;
    TCodeDefaultMetrics metrics{8, 16};
    TCodePasHighlighter hl;
    TCustomCodeEdit edit{&host, &metrics, nullptr};
    explicit Fixture(const QString &text)
    {
        edit.SetHighlighter(&hl);
        edit.SetText(text);
    }
    // Detaches the highlighter while both objects are still whole; the members go only after this
    // body.
    ~Fixture() { edit.SetHighlighter(nullptr); }
};

// The editor widget over text with the Pascal highlighter, shown at
// 1000 x 800 on the offscreen platform.
struct ShownEditor
{
    // Declared before the widget so that it outlives it.
    TCodePasHighlighter hl;
    TCodeEdit w;
    explicit ShownEditor(const QString &text)
    {
        w.resize(1000, 800);
        w.Core()->SetHighlighter(&hl);
        w.Core()->SetText(text);
        w.show();
    }
    ~ShownEditor() { w.Core()->SetHighlighter(nullptr); }
};
} // namespace

static void BM_Open100kLines(benchmark::State &state)
{
    const QString text = BigScript(100000);
    for (auto _ : state) {
        // Built and destroyed within the iteration, so the time covers both; only making the text
        // is left out.
        Fixture f(text);
        benchmark::DoNotOptimize(f.edit.Lines()->Ranges(99999));
    }
}
BENCHMARK(BM_Open100kLines)->Unit(benchmark::kMillisecond);

static void BM_KeystrokeOnLine50000(benchmark::State &state)
{
    Fixture f(BigScript(100000));
    f.edit.SetCaretXY({3, 50003});
    for (auto _ : state) {
        f.edit.CommandProcessor(ecChar, QChar('x'), nullptr);
        // Takes the x out again, so every iteration starts from the same text.
        f.edit.CommandProcessor(ecDeleteLastChar, QChar(0), nullptr);
    }
    // Two commands an iteration: the item rate counts single commands, the time shown is for the
    // pair.
    state.SetItemsProcessed(state.iterations() * 2);
}
BENCHMARK(BM_KeystrokeOnLine50000)->Unit(benchmark::kMicrosecond);

static void BM_PageDownThroughFile(benchmark::State &state)
{
    Fixture f(BigScript(100000));
    for (auto _ : state) {
        f.edit.CommandProcessor(ecPageDown, QChar(0), nullptr);
        // Back to the top at the end of the text, as a page down there would have nothing left to
        // do. The jump is timed too, but comes once in a whole pass.
        if (f.edit.CaretY() >= f.edit.Lines()->Count())
            f.edit.SetCaretXY({1, 1});
    }
}
BENCHMARK(BM_PageDownThroughFile)->Unit(benchmark::kMicrosecond);

static void BM_RescanAfterOpeningComment(benchmark::State &state)
{
    Fixture f(BigScript(100000));
    f.edit.SetCaretXY({1, 50003});
    for (auto _ : state) {
        // "(*" is closed nowhere below: every following line turns comment,
        // and back again when it goes.
        f.edit.CommandProcessor(ecChar, QChar('('), nullptr);
        // The "(" alone opens nothing; this character completes the comment mark and affects the
        // nearly 50,000 lines below.
        f.edit.CommandProcessor(ecChar, QChar('*'), nullptr);
        // Removing the "*" already ends the comment; the second delete restores the text for the
        // next iteration.
        f.edit.CommandProcessor(ecDeleteLastChar, QChar(0), nullptr);
        f.edit.CommandProcessor(ecDeleteLastChar, QChar(0), nullptr);
    }
}
BENCHMARK(BM_RescanAfterOpeningComment)->Unit(benchmark::kMillisecond);

// The widget on the offscreen platform: what the user waits for is the
// first picture of the file and the repaint after a key.
static void BM_OpenAndFirstPaint100kLines(benchmark::State &state)
{
    const QString text = BigScript(100000);
    for (auto _ : state) {
        ShownEditor e(text);
        // grab() paints the viewport into a pixmap at once, so the first picture is timed without
        // running an event loop.
        benchmark::DoNotOptimize(e.w.viewport()->grab());
    }
}
BENCHMARK(BM_OpenAndFirstPaint100kLines)->Unit(benchmark::kMillisecond);

static void BM_KeystrokeAndRepaintOnLine50000(benchmark::State &state)
{
    ShownEditor e(BigScript(100000));
    TCodeEdit &w = e.w;
    w.Core()->SetCaretXY({3, 50003});
    // Scrolls to the caret; otherwise the grabbed picture might not show the edited line.
    w.Core()->EnsureCursorPosVisible();
    QKeyEvent key(QEvent::KeyPress, Qt::Key_X, Qt::NoModifier, QStringLiteral("x"));
    QKeyEvent back(QEvent::KeyPress, Qt::Key_Backspace, Qt::NoModifier);
    bool typed = false;
    for (auto _ : state) {
        // One key an iteration, x and Backspace in turn, so the text never grows by more than one
        // character. sendEvent does not take ownership, so the same two events serve every time.
        QApplication::sendEvent(&w, typed ? &back : &key);
        typed = !typed;
        benchmark::DoNotOptimize(w.viewport()->grab());
    }
}
BENCHMARK(BM_KeystrokeAndRepaintOnLine50000)->Unit(benchmark::kMillisecond);

static void BM_PageDownAndRepaint100kLines(benchmark::State &state)
{
    ShownEditor e(BigScript(100000));
    TCodeEdit &w = e.w;
    QKeyEvent page(QEvent::KeyPress, Qt::Key_PageDown, Qt::NoModifier);
    for (auto _ : state) {
        QApplication::sendEvent(&w, &page);
        if (w.Core()->CaretY() >= w.Core()->Lines()->Count())
            w.Core()->SetCaretXY({1, 1});
        benchmark::DoNotOptimize(w.viewport()->grab());
    }
}
BENCHMARK(BM_PageDownAndRepaint100kLines)->Unit(benchmark::kMillisecond);

int main(int argc, char **argv)
{
    // Must come before the application object, which picks its platform when it is constructed.
    DQBenchOffscreen();
    QApplication app(argc, argv);
    return DQRunBenchmarks(argc, argv);
}
