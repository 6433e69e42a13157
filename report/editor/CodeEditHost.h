#pragma once
// The editor core's seams: what a window that shows the editor must supply
// (ICodeEditHost), how wide glyphs and cells are (ICodeEditMetrics) and the
// clipboard the editor copies to and pastes from (ICodeEditClipboard). The
// widget implements them over Qt; tests supply small fakes.
#include <QByteArray>
#include <QString>

#include <cstdint>

#include "platform/gui/Types.h"

struct TCodeScrollBarInfo
{
    bool Visible = false;
    int Min = 0;
    int Max = 0;
    int Page = 0;
    int Pos = 0;
    bool EnableLow = true;  // left or up arrow
    bool EnableHigh = true; // right or down arrow
    friend bool operator==(const TCodeScrollBarInfo &, const TCodeScrollBarInfo &) = default;
};

class ICodeEditHost
{
public:
    virtual ~ICodeEditHost() = default;
    // Whether a window exists and shows the editor; without one the core
    // only records what must be done when it appears.
    virtual bool HandleAllocated() const = 0;
    virtual bool Visible() const = 0;
    virtual bool Focused() const = 0;
    virtual int ClientWidth() const = 0;
    virtual int ClientHeight() const = 0;
    virtual void InvalidateRect(const TRect &Rect) = 0;
    // Moves the pixels of Rect by (dx, dy) and invalidates what is uncovered.
    virtual void ScrollWindow(int dx, int dy, const TRect &Rect) = 0;
    virtual void SetScrollBars(const TCodeScrollBarInfo &Horz, const TCodeScrollBarInfo &Vert) = 0;
    // System caret: its size and offset per mode, its place, its visibility.
    virtual void CreateCaret(int Width, int Height) = 0;
    virtual void SetCaretPos(int X, int Y, bool Visible) = 0;
    virtual void DestroyCaret() = 0;
    // Where the input method's composition window goes.
    virtual void SetImePos(int X, int Y) = 0;

    // Mouse input seams. A host without them never captures the mouse,
    // never auto-scrolls and never drags text.
    virtual void SetMouseCapture(bool) {}
    virtual bool MouseCaptured() const { return false; }
    // Runs the editor's ScrollTimerHandler every 100 ms while enabled.
    virtual void SetScrollTimer(bool) {}
    // The pointer in client pixels and the shift keys (bit 0 Shift, 1 Alt,
    // 2 Ctrl) as an auto-scroll tick sees them.
    virtual TPoint CursorPos() const { return TPoint{0, 0}; }
    virtual uint16_t KeyShiftState() const { return 0; }
    // Dragging this control's selected text to a drop target.
    virtual void BeginDrag() {}
    virtual bool Dragging() const { return false; }
    // Pixels the pointer moves before a press on a selection becomes a drag.
    virtual int DragThreshold() const { return 5; }
    virtual void SetFocus() {}
    // Shows the control with a thin border or with none.
    virtual void SetBorder(bool) {}
    virtual bool HasPopupMenu() const { return false; }
    // Shows the mouse cursor over the control: 0 the default arrow, -2 the
    // arrow, -4 the text beam, and the other numbers of the cursor table.
    virtual void SetMouseCursor(int) {}
};

// Cursor numbers the editor hands to its window.
constexpr int crDefault = 0;
constexpr int crArrow = -2;
constexpr int crIBeam = -4;

class ICodeEditMetrics
{
public:
    virtual ~ICodeEditMetrics() = default;
    // Pixels of one cell and one row at the editor font.
    virtual int CharWidth() const = 0;
    virtual int TextHeight() const = 0;
    // Cells a character takes: 1 for most, 2 or more for wide glyphs,
    // 0 for a character that draws nothing.
    virtual int CharCells(QChar C) const = 0;
};

// Metrics for a grid with no font at hand: East Asian wide characters take
// two cells, everything else one.
class TCodeDefaultMetrics : public ICodeEditMetrics
{
public:
    TCodeDefaultMetrics(int CharWidth = 8, int TextHeight = 16) : FCharWidth(CharWidth), FTextHeight(TextHeight) {}
    int CharWidth() const override { return FCharWidth; }
    int TextHeight() const override { return FTextHeight; }
    int CharCells(QChar C) const override;
    static bool IsWideChar(QChar C);

private:
    int FCharWidth, FTextHeight;
};

class ICodeEditClipboard
{
public:
    virtual ~ICodeEditClipboard() = default;
    virtual bool HasText() const = 0;
    virtual QString GetText() const = 0;
    // Replaces the clipboard's contents with the text and, when Block is not
    // empty, the editor's private block beside it.
    virtual void SetText(const QString &Text, const QByteArray &Block) = 0;
    // The private block, empty when the clipboard holds none.
    virtual QByteArray GetBlock() const = 0;
};
