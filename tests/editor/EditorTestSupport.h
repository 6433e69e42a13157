/*
 * Supplies what an editor needs to run without a real window or system clipboard. EditorFixture
 * owns a host, a clipboard and fixed cell metrics and hands their addresses to the editor; tests
 * drive it through cmd and type. What the editor asks of the window is kept in public fields of
 * the host, which tests can read back, and other fields can be set beforehand to act as the state
 * of the window, keyboard or mouse.
 */
#pragma once
// Fakes for the editor core's seams: a window that records what it is asked
// to do, and an in-memory clipboard; the monospaced font the drawing tests
// measure with.
#include <QByteArray>
#include <QFont>
#include <QString>
#include <QStringList>

#include <vector>

#include "report/editor/CodeEdit.h"

inline QFont MonoFont(int points = 10)
{
    QFont f(QStringLiteral("Courier New"));
    f.setPointSize(points);
    // The hint lets Qt pick another fixed-width font where the named one is not installed.
    f.setStyleHint(QFont::Monospace);
    return f;
}

class FakeHost : public ICodeEditHost
{
public:
    bool HandleAllocated() const override { return Allocated; }
    bool Visible() const override { return true; }
    bool Focused() const override { return Focus; }
    int ClientWidth() const override { return Width; }
    int ClientHeight() const override { return Height; }
    // Requests pile up over the life of the host; a test interested in one action clears the list
    // first.
    void InvalidateRect(const TRect &Rect) override { Invalidated.push_back(Rect); }
    // Only the distance is kept; the scrolled area is dropped.
    void ScrollWindow(int dx, int dy, const TRect &) override { Scrolls.push_back({dx, dy}); }
    // Keeps the latest state of both bars, while the counter shows how often they were set.
    void SetScrollBars(const TCodeScrollBarInfo &H, const TCodeScrollBarInfo &V) override
    {
        Horz = H;
        Vert = V;
        ++ScrollBarUpdates;
    }
    void CreateCaret(int, int) override {}
    void SetCaretPos(int X, int Y, bool Vis) override
    {
        CaretX = X;
        CaretY = Y;
        CaretVisible = Vis;
    }
    void DestroyCaret() override {}
    void SetImePos(int, int) override {}
    void SetMouseCapture(bool On) override { Captured = On; }
    bool MouseCaptured() const override { return Captured; }
    void SetScrollTimer(bool On) override { TimerOn = On; }
    // Does not follow any mouse event; a test sets Cursor itself.
    TPoint CursorPos() const override { return Cursor; }
    uint16_t KeyShiftState() const override { return Keys; }
    void BeginDrag() override { ++DragsStarted; }
    bool Dragging() const override { return DraggingNow; }
    void SetFocus() override { ++FocusRequests; }
    void SetMouseCursor(int C) override { MouseCursor = C; }

    bool Allocated = true;
    bool Focus = true;
    int Width = 8 * 80 + 32;  // gutter 30 + 2 + 80 cells of 8 pixels
    int Height = 16 * 20;     // 20 rows of 16 pixels
    std::vector<TRect> Invalidated;
    std::vector<std::pair<int, int>> Scrolls;
    TCodeScrollBarInfo Horz, Vert;
    int ScrollBarUpdates = 0;
    int CaretX = 0, CaretY = 0;
    bool CaretVisible = false;
    bool Captured = false, TimerOn = false, DraggingNow = false;
    TPoint Cursor{0, 0};
    uint16_t Keys = 0;
    int DragsStarted = 0, FocusRequests = 0;
    int MouseCursor = 1; // no cursor number the editor uses
};

class FakeClipboard : public ICodeEditClipboard
{
public:
    // Looks at the text alone, so a block stored with empty text does not count.
    bool HasText() const override { return !Text.isEmpty(); }
    QString GetText() const override { return Text; }
    // Replaces text and block together, so the block never belongs to an earlier copy.
    void SetText(const QString &T, const QByteArray &B) override
    {
        Text = T;
        Block = B;
    }
    QByteArray GetBlock() const override { return Block; }
    QString Text;
    QByteArray Block;
};

// An editor on a 80 x 20 cell window with 8 x 16 pixel cells.
struct EditorFixture
{
    FakeHost host;
    FakeClipboard clip;
    TCodeDefaultMetrics metrics{8, 16};
    // Must stay the last member: it is built from pointers to the three above and has to be
    // destroyed before them.
    TCustomCodeEdit edit{&host, &metrics, &clip};

    QStringList lines() const
    {
        QStringList r;
        for (int i = 0; i < edit.Lines()->Count(); ++i)
            r.append(edit.Lines()->Strings(i));
        return r;
    }
    // SetText with an empty string leaves no line at all, so a list holding one empty string gets
    // its line through Add.
    void setLines(const QStringList &l)
    {
        edit.Lines()->SetText(l.join(QStringLiteral("\r\n")));
        // One empty line is a line, not an empty buffer.
        if (l.size() == 1 && l.front().isEmpty())
            edit.Lines()->Add(QString());
    }
    void cmd(TCodeEditorCommand c, QChar ch = QChar(0), void *data = nullptr) { edit.CommandProcessor(c, ch, data); }
    // Goes by UTF-16 unit, so a character outside the basic plane arrives as two commands.
    void type(const QString &s)
    {
        for (QChar c : s)
            cmd(ecChar, c);
    }
};
