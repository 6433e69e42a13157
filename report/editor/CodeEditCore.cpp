// The editor's state and view: marks and the mark list, creation and
// teardown, paint lock and invalidation, geometry, caret and selection
// bounds, scrolling, and conversion between buffer, display and pixel
// positions.
#include "report/editor/CodeEdit.h"

#include <QRect>

#include <algorithm>

using namespace codeedit;

namespace {
constexpr int MaxInt = INT32_MAX;

// Pixel and column arithmetic in this file is done in 64 bits and narrowed here. Saturating keeps
// an out-of-range result on its own side of zero, where a plain cast could turn a far-right
// position into a negative one.
int Clamp64(int64_t v)
{
    return v > INT32_MAX ? INT32_MAX : v < INT32_MIN ? INT32_MIN : static_cast<int>(v);
}

bool IsEmptyRect(const TRect &r) { return r.Right <= r.Left || r.Bottom <= r.Top; }

TRect UnionRect(const TRect &a, const TRect &b)
{
    // An empty operand is ignored, so the union does not stretch to its corner: {0,0,0,0} joined
    // with {50,20,90,40} stays {50,20,90,40}.
    if (IsEmptyRect(a))
        return b;
    if (IsEmptyRect(b))
        return a;
    return TRect{std::min(a.Left, b.Left), std::min(a.Top, b.Top), std::max(a.Right, b.Right), std::max(a.Bottom, b.Bottom)};
}
} // namespace

bool TCodeDefaultMetrics::IsWideChar(QChar C)
{
    const char16_t u = C.unicode();
    // The test sees one UTF-16 unit at a time. Surrogates lie outside all these ranges, so each
    // half counts as one cell and a pair takes two.
    return (u >= 0x1100 && u <= 0x115F) || (u >= 0x2E80 && u <= 0x303E) || (u >= 0x3041 && u <= 0x33FF) ||
           (u >= 0x3400 && u <= 0x4DBF) || (u >= 0x4E00 && u <= 0x9FFF) || (u >= 0xA000 && u <= 0xA4CF) ||
           (u >= 0xAC00 && u <= 0xD7A3) || (u >= 0xF900 && u <= 0xFAFF) || (u >= 0xFE30 && u <= 0xFE4F) ||
           (u >= 0xFF00 && u <= 0xFF60) || (u >= 0xFFE0 && u <= 0xFFE6);
}

int TCodeDefaultMetrics::CharCells(QChar C) const { return IsWideChar(C) ? 2 : 1; }

// ---------------------------------------------------------------------------
// Marks

void TCodeEditMark::SetLine(int Value)
{
    TCustomCodeEdit *e = fVisible ? GetEdit() : nullptr;
    if (e) {
        // Both rows need repainting: the old one to erase the mark, the new one to draw it. The
        // old line must be handled before fLine is overwritten.
        if (fLine > 0)
            e->InvalidateGutterLine(fLine);
        fLine = Value;
        e->InvalidateGutterLine(fLine);
    } else
        fLine = Value;
}

void TCodeEditMark::SetImage(int Value)
{
    fImage = Value;
    if (fVisible)
        if (TCustomCodeEdit *e = GetEdit())
            e->InvalidateGutterLine(fLine);
}

void TCodeEditMark::SetInternalImage(bool Value)
{
    fInternalImage = Value;
    if (fVisible)
        if (TCustomCodeEdit *e = GetEdit())
            e->InvalidateGutterLine(fLine);
}

void TCodeEditMark::SetVisible(bool Value)
{
    if (fVisible == Value)
        return;
    // The new state is stored before the row is invalidated. Hiding takes this path too, because
    // the row must be redrawn without the mark.
    fVisible = Value;
    if (TCustomCodeEdit *e = GetEdit())
        e->InvalidateGutterLine(fLine);
}

TCustomCodeEdit *TCodeEditMark::GetEdit()
{
    // The link to the editor counts only while the mark is in that editor's list. Once a lookup
    // finds the mark missing, the link is dropped for good and later calls return null at once.
    // The editor itself must still exist here, since its list is searched.
    if (fEdit && fEdit->Marks()->IndexOf(this) < 0)
        fEdit = nullptr;
    return fEdit;
}

int TCodeEditMarkList::Add(std::unique_ptr<TCodeEditMark> Mark)
{
    // The list takes ownership. The returned index holds only until an earlier mark is removed.
    FItems.push_back(std::move(Mark));
    Changed();
    return Count() - 1;
}

void TCodeEditMarkList::Delete(int Index)
{
    // Index is not checked and must be in 0..Count()-1. Erasing destroys the mark, so raw pointers
    // to it must not be used afterwards.
    FItems.erase(FItems.begin() + Index);
    Changed();
}

void TCodeEditMarkList::Clear()
{
    FItems.clear();
    Changed();
}

int TCodeEditMarkList::IndexOf(const TCodeEditMark *Mark) const
{
    for (int i = 0; i < Count(); ++i)
        if (FItems[i].get() == Mark)
            return i;
    return -1;
}

std::unique_ptr<TCodeEditMark> TCodeEditMarkList::Extract(TCodeEditMark *Mark)
{
    int i = IndexOf(Mark);
    if (i < 0)
        return nullptr;
    // Ownership is moved out first, so the erase only removes an empty slot and the mark survives.
    // From then on its GetEdit yields null, because the list no longer contains it.
    auto r = std::move(FItems[i]);
    FItems.erase(FItems.begin() + i);
    Changed();
    return r;
}

void TCodeEditMarkList::ClearLine(int Line)
{
    bool changed = false;
    // Walking backwards keeps the indexes still to be visited valid after an erase. Bookmarks on
    // the line stay, and the change event fires at most once, after the loop.
    for (int i = Count() - 1; i >= 0; --i)
        if (!FItems[i]->IsBookmark() && FItems[i]->Line() == Line) {
            FItems.erase(FItems.begin() + i);
            changed = true;
        }
    if (changed)
        Changed();
}

void TCodeEditMarkList::GetMarksForLine(int Line, TCodeEditMarks &Marks) const
{
    // The result array has a fixed size. Marks fill it in list order, unused slots stay null, and
    // marks beyond its size are left out. The pointers are borrowed from the list.
    Marks.fill(nullptr);
    size_t j = 0;
    for (const auto &m : FItems)
        if (m->Line() == Line) {
            Marks[j++] = m.get();
            if (j == Marks.size())
                break;
        }
}

void TCodeEditMarkList::Place(std::unique_ptr<TCodeEditMark> Mark)
{
    // The handler may change the pointer it receives. Whatever it leaves there becomes owned by
    // the list, so a replacement must be allocated with new and have no other owner.
    if (fEdit && fEdit->OnPlaceBookmark) {
        TCodeEditMark *m = Mark.get();
        fEdit->OnPlaceBookmark(fEdit, m);
        // A replaced mark is freed; the replacement (or nothing) is placed.
        if (m != Mark.get())
            Mark.reset(m);
    }
    if (Mark)
        Add(std::move(Mark));
}

// ---------------------------------------------------------------------------
// Creation

TCustomCodeEdit::TCustomCodeEdit(ICodeEditHost *Host, ICodeEditMetrics *Metrics, ICodeEditClipboard *Clipboard)
    : FHost(Host), FMetrics(Metrics), FClipboard(Clipboard), fKeyStrokes(this), fMarkList(this)
{
    // A metrics object passed in is only borrowed and must outlive its use here. FOwnMetrics holds
    // the fallback. This is settled first because the width callback and the cell size both read
    // FMetrics.
    if (!FMetrics) {
        FOwnMetrics = std::make_unique<TCodeDefaultMetrics>();
        FMetrics = FOwnMetrics.get();
    }
    fOrigLines = std::make_unique<TCodeEditStringList>([this](const QString &s) { return LineDisplayWidth(s); });
    // fLines is the pointer the rest of the code works through, while fOrigLines keeps ownership
    // of the editor's own buffer. The undo and redo lists below are split in the same way.
    fLines = fOrigLines.get();
    fLines->OnChange = [this](TObject *) { LinesChanged(); };
    fLines->OnChanging = [this](TObject *) { LinesChanging(); };
    fLines->OnCleared = [this](TObject *) { ListCleared(); };
    fLines->OnDeleted = [this](TObject *, int i, int n) { ListDeleted(i, n); };
    fLines->OnInserted = [this](TObject *, int i, int n) { ListInserted(i, n); };
    fLines->OnPutted = [this](TObject *, int i, int n) { ListPutted(i, n); };
    fOrigUndoList = std::make_unique<TCodeEditUndoList>();
    fOrigRedoList = std::make_unique<TCodeEditUndoList>();
    fUndoList = fOrigUndoList.get();
    fRedoList = fOrigRedoList.get();
    fUndoList->OnAddedUndo = [this](TCodeEditUndoList *l) { UndoRedoAdded(l); };
    fRedoList->OnAddedUndo = [this](TCodeEditUndoList *l) { UndoRedoAdded(l); };
    fSelectedColor.OnChange = [this](void *) { InvalidateSelection(); };
    fBookMarkOpt.OnChange = [this](void *) { Invalidate(); };
    fGutter.OnChange = [this](void *) { GutterChanged(); };
    fGutterWidth = fGutter.Width();
    // Two pixels separate the gutter from the text. RecomputeTextOffset, the pixel conversions and
    // the window width calculation use the same 2, so all of them must change together.
    fTextOffset = fGutterWidth + 2;
    fMarkList.OnChange = [this] { InvalidateGutter(); };
    SetDefaultKeystrokes();
    fTabWidth = 8;
    fOptions = CodeDefaultOptions;
    // The cell size has to be known before SizeOrFontChanged, which divides the client area by it.
    RecalcCharExtent();
    SizeOrFontChanged(true);
}

TCustomCodeEdit::~TCustomCodeEdit()
{
    // The loop below relies on each borrower leaving fBorrowers when it gives the buffer back;
    // otherwise it would not end.
    fDestroying = true;
    // Borrowers give this buffer back, and a borrowed one goes back to its
    // owner, before anything is torn down.
    while (!fBorrowers.empty())
        fBorrowers.back()->RemoveLinesPointer();
    RemoveLinesPointer();
    // No buffer event may reach a half-destroyed editor.
    fLines->OnChange = nullptr;
    fLines->OnChanging = nullptr;
    fLines->OnCleared = nullptr;
    fLines->OnDeleted = nullptr;
    fLines->OnInserted = nullptr;
    fLines->OnPutted = nullptr;
    fUndoList->OnAddedUndo = nullptr;
    fRedoList->OnAddedUndo = nullptr;
    fMarkList.OnChange = nullptr;
    fGutter.OnChange = nullptr;
}

void TCustomCodeEdit::SetHost(ICodeEditHost *Host)
{
    FHost = Host;
    // Without an allocated handle this call does nothing, and UpdateScrollBars then only marks the
    // bars as pending.
    SizeOrFontChanged(true);
    UpdateScrollBars();
}

void TCustomCodeEdit::SetMetrics(ICodeEditMetrics *Metrics)
{
    if (!Metrics) {
        FOwnMetrics = std::make_unique<TCodeDefaultMetrics>();
        Metrics = FOwnMetrics.get();
    }
    FMetrics = Metrics;
    // Order matters: the buffer hears of the new font first, since line widths are measured
    // through the metrics. Then the cell size is taken, and last the window counts that are
    // divided by it.
    fLines->FontChanged();
    RecalcCharExtent();
    SizeOrFontChanged(true);
}

void TCustomCodeEdit::SetLines(TStrings *Value)
{
    if (Value)
        fLines->Assign(Value);
}

QString TCustomCodeEdit::LineText() const
{
    if (fCaretY >= 1 && fCaretY <= fLines->Count())
        return fLines->Strings(fCaretY - 1);
    return QString();
}

void TCustomCodeEdit::SetLineText(const QString &Value)
{
    if (fCaretY >= 1 && fCaretY <= std::max(fLines->Count(), 1))
        fLines->SetStrings(fCaretY - 1, Value);
}

// ---------------------------------------------------------------------------
// Paint lock and invalidation

void TCustomCodeEdit::DecPaintLock()
{
    // The counter never drops below zero. When it reaches zero, the work put off during the lock
    // is done once: scroll bars, then caret, then status changes. The first two return early while
    // a lock is held, so they must run after the decrement.
    if (fPaintLock > 0)
        --fPaintLock;
    if (fPaintLock == 0 && HandleAllocated()) {
        if (StateFlag(sfScrollbarChanged))
            UpdateScrollBars();
        if (StateFlag(sfCaretChanged))
            UpdateCaret();
        if (fStatusChanges != 0)
            DoOnStatusChange(fStatusChanges);
    }
}

void TCustomCodeEdit::InvalidateRect(const TRect &R)
{
    if (!HandleAllocated() || !FHost->Visible())
        return;
    // While the buffer is changing, requests are merged into one bounding rectangle instead of
    // reaching the host one by one.
    if (StateFlag(sfLinesChanging))
        fInvalidateRect = UnionRect(fInvalidateRect, R);
    else
        FHost->InvalidateRect(R);
}

void TCustomCodeEdit::Invalidate()
{
    if (!HandleAllocated() || !FHost->Visible())
        return;
    InvalidateRect(TRect{0, 0, FHost->ClientWidth(), FHost->ClientHeight()});
}

void TCustomCodeEdit::InvalidateLines(int FirstLine, int LastLine)
{
    if (!HandleAllocated() || !FHost->Visible())
        return;
    // The pair -1, -1 stands for the whole text area. The gutter is left out and has its own
    // method.
    if (FirstLine == -1 && LastLine == -1) {
        InvalidateRect(TRect{fGutterWidth, 0, FHost->ClientWidth(), FHost->ClientHeight()});
        return;
    }
    int top, bottom;
    if (VisibleLineBand(std::max(FirstLine, 1), std::max(LastLine, 1), top, bottom))
        InvalidateRect(TRect{fGutterWidth, top, FHost->ClientWidth(), bottom});
}

bool TCustomCodeEdit::VisibleLineBand(int FirstLine, int LastLine, int &Top, int &Bottom) const
{
    if (LastLine < FirstLine)
        std::swap(FirstLine, LastLine);
    // A range that reaches the last line is extended without limit, so the blank area below the
    // text is repainted too. Without this, rows left over from deleted lines would stay on screen.
    if (LastLine >= fLines->Count())
        LastLine = MaxInt;
    int64_t first = std::max(FirstLine, fTopLine);
    int64_t last = std::min<int64_t>(LastLine, int64_t(fTopLine) + fLinesInWindow);
    if (last < first)
        return false;
    Top = Clamp64((first - fTopLine) * fTextHeight);
    Bottom = Clamp64((last - fTopLine + 1) * fTextHeight);
    return true;
}

void TCustomCodeEdit::InvalidateGutterLines(int FirstLine, int LastLine)
{
    if (!HandleAllocated() || !FHost->Visible())
        return;
    if (FirstLine == -1 && LastLine == -1) {
        InvalidateRect(TRect{0, 0, fGutterWidth, FHost->ClientHeight()});
        return;
    }
    int top, bottom;
    if (VisibleLineBand(FirstLine, LastLine, top, bottom))
        InvalidateRect(TRect{0, top, fGutterWidth, bottom});
}

void TCustomCodeEdit::InvalidateGutterLine(int Line)
{
    if (Line >= 1 && Line <= fLines->Count())
        InvalidateGutterLines(Line, Line);
}

void TCustomCodeEdit::InvalidateLine(int Line)
{
    if (!HandleAllocated() || !FHost->Visible())
        return;
    if (Line < 1 || Line > fLines->Count() || Line < fTopLine || int64_t(Line) > int64_t(fTopLine) + fLinesInWindow)
        return;
    int64_t y = int64_t(Line - fTopLine) * fTextHeight;
    InvalidateRect(TRect{fGutterWidth, Clamp64(y), FHost->ClientWidth(), Clamp64(y + fTextHeight)});
}

void TCustomCodeEdit::InvalidateSelection()
{
    InvalidateLines(BlockBegin().Line, BlockEnd().Line);
}

// ---------------------------------------------------------------------------
// Geometry

void TCustomCodeEdit::RecomputeTextOffset()
{
    // This is the x position of column 1, which moves left as the view scrolls. With a gutter of
    // 30, 8-pixel cells and fLeftChar 5 it is 30 + 2 - 32 = 0, so column 5 starts at pixel 32,
    // just right of the gap. It must be recomputed whenever one of the three inputs changes.
    fTextOffset = Clamp64(int64_t(fGutterWidth) + 2 - (int64_t(fLeftChar) - 1) * fCharWidth);
}

void TCustomCodeEdit::SetGutterWidth(int Value)
{
    Value = std::max(Value, 0);
    if (fGutterWidth == Value)
        return;
    fGutterWidth = Value;
    RecomputeTextOffset();
    if (HandleAllocated()) {
        // A wider gutter leaves fewer text columns, so the count and the scroll bars that depend
        // on it follow. The inner max keeps the count at zero when the gutter is wider than the
        // window.
        fCharsInWindow = std::max(0, FHost->ClientWidth() - fGutterWidth - 2) / std::max(1, fCharWidth);
        UpdateScrollBars();
        Invalidate();
    }
}

void TCustomCodeEdit::RecalcCharExtent()
{
    fCharWidth = std::max(1, FMetrics->CharWidth());
    fTextHeight = std::max(1, FMetrics->TextHeight() + fExtraLineSpacing);
    RecomputeTextOffset();
}

void TCustomCodeEdit::SizeOrFontChanged(bool FontChanged)
{
    if (!HandleAllocated() || fCharWidth == 0)
        return;
    // Only whole cells count: a client width of 400 with a gutter of 30 and 8-pixel cells gives
    // 368 / 8 = 46 columns.
    fCharsInWindow = std::max(0, FHost->ClientWidth() - fGutterWidth - 2) / fCharWidth;
    fLinesInWindow = FHost->ClientHeight() / fTextHeight;
    if (FontChanged) {
        if (fGutter.ShowLineNumbers())
            GutterChanged();
        else
            UpdateScrollBars();
        InitializeCaret();
        SetFlag(sfCaretChanged, false);
        Invalidate();
    } else
        UpdateScrollBars();
    SetFlag(sfScrollbarChanged, false);
    // Passing the current positions through their setters applies the limits for the new window
    // size. If a window over 100 lines grows from 20 to 40 rows, the highest top line falls from
    // 81 to 61 and the view moves back if needed.
    if (!HasOption(eoScrollPastEol))
        SetLeftChar(fLeftChar);
    if (!HasOption(eoScrollPastEof))
        SetTopLine(fTopLine);
}

TDisplayCoord TCustomCodeEdit::PixelsToRowColumn(int X, int Y) const
{
    // This gives the cell that contains the pixel. With a gutter of 30, 8-pixel cells and
    // fLeftChar 1, X 47 gives 15 / 8 = 1, hence column 2. Results are at least 1 but have no upper
    // bound in the text, so the row may lie past the last line.
    int64_t col = (int64_t(X) - fGutterWidth - 2) / fCharWidth + fLeftChar;
    int64_t row = int64_t(Y) / fTextHeight + fTopLine;
    return DisplayCoord(Clamp64(std::max<int64_t>(1, col)), Clamp64(std::max<int64_t>(1, row)));
}

TDisplayCoord TCustomCodeEdit::PixelsToNearestRowColumn(int X, int Y) const
{
    int64_t limit = int64_t(fLinesInWindow) * fTextHeight;
    // A point below the last full row is pulled up onto it, so a click on a partly visible row
    // does not select that row. With no full row, Y becomes 0.
    if (Y >= limit)
        Y = static_cast<int>(std::max<int64_t>(0, limit - 1));
    // Rounding picks the nearest boundary between cells, which is where a caret can stand. X 47
    // from a text start of 32 with 8-pixel cells gives 1.875, rounded to 2, hence column 3 when
    // fLeftChar is 1.
    double q = (double(X) - fGutterWidth - 2) / fCharWidth;
    int64_t col = static_cast<int64_t>(std::nearbyint(q)) + fLeftChar; // ties to even
    int64_t row = int64_t(Y) / fTextHeight + fTopLine;
    return DisplayCoord(Clamp64(std::max<int64_t>(1, col)), Clamp64(std::max<int64_t>(1, row)));
}

TPoint TCustomCodeEdit::RowColumnToPixels(const TDisplayCoord &RowCol) const
{
    // Positions outside the window are not clamped to it and may be negative; UpdateCaret uses
    // that to decide whether the caret shows. Horizontal scrolling is already contained in
    // fTextOffset, while the row still needs fTopLine.
    return TPoint{Clamp64((int64_t(RowCol.Column) - 1) * fCharWidth + fTextOffset),
                  Clamp64((int64_t(RowCol.Row) - fTopLine) * fTextHeight)};
}

void TCustomCodeEdit::ComputeCaret(int X, int Y)
{
    TDisplayCoord vCaretNearestPos = PixelsToNearestRowColumn(X, Y);
    // A click below the text lands on the last line. An empty buffer still offers row 1.
    vCaretNearestPos.Row = MinMax(vCaretNearestPos.Row, 1, std::max(1, DisplayLineCount()));
    SetInternalDisplayXY(vCaretNearestPos);
}

// ---------------------------------------------------------------------------
// Positions

int TCustomCodeEdit::CharCellsAt(QChar C, int64_t Column) const
{
    // Column is the number of cells before the character, counted from 0. A tab runs to the next
    // stop: with a tab width of 8 it takes 5 cells at column 3 and 8 cells at column 8. fTabWidth
    // must not be zero.
    if (C.unicode() == 9)
        return static_cast<int>(fTabWidth - (Column % fTabWidth));
    return FMetrics->CharCells(C);
}

// Cells of a tab-expanded line, measured character by character, so that a
// private-use character in the text counts as what it draws, never as a
// filler cell.
int TCustomCodeEdit::LineDisplayWidth(const QString &Line) const
{
    int64_t w = 0;
    // A tab still present here counts as one cell, unlike in CharCellsAt, because the line is
    // taken as already expanded.
    for (QChar c : Line)
        w += c.unicode() == 9 ? 1 : FMetrics->CharCells(c);
    return Clamp64(w);
}

TDisplayCoord TCustomCodeEdit::BufferToDisplayPos(const TBufferCoord &P) const
{
    TDisplayCoord r = DisplayCoord(P.Char, P.Line);
    if (P.Line >= 1 && P.Line <= fLines->Count()) {
        const QString s = fLines->Strings(P.Line - 1);
        int64_t col = 0;
        // The cells of all characters before P.Char are added up. In "a", tab, "b" with a tab
        // width of 8, Char 3 gives 1 + 7 = 8 cells, hence column 9. A line outside the buffer
        // keeps Char as its column.
        for (int64_t x = 1; x < P.Char; ++x) {
            if (x <= s.size())
                col += CharCellsAt(s[x - 1], col);
            else {
                // The rest is added in one step, so a far position costs no extra turns. In "ab",
                // Char 6 stops at x 3 with 2 cells and adds 3, hence column 6.
                col += int64_t(P.Char) - x; // beyond the end each position counts 1
                break;
            }
        }
        r.Column = Clamp64(col + 1);
    }
    return r;
}

TBufferCoord TCustomCodeEdit::DisplayToBufferPos(const TDisplayCoord &P) const
{
    TBufferCoord r = BufferCoord(P.Column, P.Row);
    if (P.Row >= 1 && P.Row <= fLines->Count()) {
        const QString s = fLines->Strings(P.Row - 1);
        int64_t count = 0;
        int64_t i = 0;
        // The loop stops at the character whose cells cover the column. In "a", tab, "b" with a
        // tab width of 8, columns 2 to 8 all give Char 2, so converting back yields the start of
        // the tab, not the column given.
        while (count < P.Column) {
            ++i;
            if (i <= s.size())
                count += CharCellsAt(s[i - 1], count);
            else {
                // This mirrors the step in BufferToDisplayPos. In "ab", column 6 stops at i 3 with
                // 2 cells and adds 3, giving Char 6.
                i += P.Column - count - 1; // positions beyond the end count 1
                break;
            }
        }
        // A column below 1 never enters the loop and would leave 0, so the result is raised to 1.
        r.Char = Clamp64(std::max<int64_t>(i, 1));
    }
    return r;
}

void TCustomCodeEdit::SetInternalDisplayXY(const TDisplayCoord &Value)
{
    IncPaintLock();
    // The caret moves without changing the selection. The lock makes caret and scroll bars refresh
    // once at the end.
    InternalSetCaretXY(DisplayToBufferPos(Value));
    UpdateLastCaretX();
    DecPaintLock();
}

TBufferCoord TCustomCodeEdit::CharIndexToRowCol(int Index) const
{
    int64_t x = 0;
    for (int i = 0; i < fLines->Count(); ++i) {
        int64_t len = fLines->Strings(i).size() + 2;
        if (Index < x + len)
            return BufferCoord(Clamp64(Index - x + 1), i + 1);
        x += len;
    }
    // An index past the text gives a line one beyond the last; SetSelLength relies on this to
    // notice it.
    return BufferCoord(1, fLines->Count() + 1);
}

int TCustomCodeEdit::RowColToCharIndex(const TBufferCoord &RowCol) const
{
    int64_t r = 0;
    // The inverse of CharIndexToRowCol, with the same two positions per line break. Lines past the
    // end of the buffer add nothing.
    const int upto = std::min(fLines->Count(), RowCol.Line - 1);
    for (int i = 0; i < upto; ++i)
        r += fLines->Strings(i).size() + 2;
    return Clamp64(r + RowCol.Char - 1);
}

int TCustomCodeEdit::SelStart() const
{
    return RowColToCharIndex(SelAvail() ? BlockBegin() : CaretXY());
}

void TCustomCodeEdit::SetSelStart(int Value)
{
    InternalSetCaretXY(CharIndexToRowCol(Value));
    // SetBlockBegin moves both ends to the caret, so the start must be set before the end or the
    // length; the other order loses the selection.
    SetBlockBegin(CaretXY());
}

int TCustomCodeEdit::SelEnd() const
{
    return RowColToCharIndex(SelAvail() ? BlockEnd() : CaretXY());
}

void TCustomCodeEdit::SetSelEnd(int Value) { SetBlockEnd(CharIndexToRowCol(Value)); }

int TCustomCodeEdit::SelLength() const
{
    return SelAvail() ? RowColToCharIndex(BlockEnd()) - RowColToCharIndex(BlockBegin()) : 0;
}

void TCustomCodeEdit::SetSelLength(int Value)
{
    const int start = SelStart();
    const int64_t n = int64_t(start) + Value;
    const TBufferCoord oldStart = CharIndexToRowCol(start);
    // A negative length selects backwards and leaves the caret at the front. With start 4 and
    // Value -3 on "abcdef", the selection runs from Char 2 to Char 5 and the caret stands at Char
    // 2.
    if (Value < 0 && n >= 0) {
        TBufferCoord p = CharIndexToRowCol(static_cast<int>(n));
        SetCaretAndSelection(p, p, oldStart);
        return;
    }
    TBufferCoord endPt;
    // Beyond either end of the text (or wrapped around) the selection runs
    // to the end of the last line.
    if (n < 0 || n > INT32_MAX || CharIndexToRowCol(static_cast<int>(n)).Line > fLines->Count()) {
        int last = std::max(1, fLines->Count());
        endPt = BufferCoord(static_cast<int>(fLines->Strings(last - 1).size()) + 1, last);
    } else
        endPt = CharIndexToRowCol(static_cast<int>(n));
    SetCaretAndSelection(endPt, oldStart, endPt);
}

bool TCustomCodeEdit::IsPointInSelection(const TBufferCoord &Value) const
{
    const TBufferCoord B = BlockBegin(), E = BlockEnd();
    if (Value.Line < B.Line || Value.Line > E.Line || B == E)
        return false;
    switch (fActiveSelectionMode) {
    case smLine:
        return true;
    case smColumn: {
        int l = std::min(B.Char, E.Char), r = std::max(B.Char, E.Char);
        return l != r && Value.Char >= l && Value.Char < r;
    }
    default:
        if (Value.Line == B.Line && Value.Char < B.Char)
            return false;
        if (Value.Line < E.Line)
            return true;
        // The end is exclusive: with an end at Char 3, only Chars 1 and 2 of the last line are
        // inside.
        return Value.Char < E.Char;
    }
}

// ---------------------------------------------------------------------------
// Caret, selection bounds and scrolling

TBufferCoord TCustomCodeEdit::BlockBegin() const
{
    // fBlockBegin is where the selection was started and fBlockEnd the end that moves, so either
    // may come first in the text. BlockBegin and BlockEnd return them in text order.
    if (fBlockEnd.Line < fBlockBegin.Line || (fBlockEnd.Line == fBlockBegin.Line && fBlockEnd.Char < fBlockBegin.Char))
        return fBlockEnd;
    return fBlockBegin;
}

TBufferCoord TCustomCodeEdit::BlockEnd() const
{
    if (fBlockEnd.Line < fBlockBegin.Line || (fBlockEnd.Line == fBlockBegin.Line && fBlockEnd.Char < fBlockBegin.Char))
        return fBlockBegin;
    return fBlockEnd;
}

// The furthest character a caret or selection end may reach on a line with
// eoScrollPastEol: the scroll width, or further when the line is longer
// (a line longer than the scroll width stays reachable to its end).
int TCustomCodeEdit::CharLimitFor(int Line) const
{
    // The extra 1 lets the caret stand behind the last character. With a scroll width of 1024 the
    // limit is 1025, but a line of 2000 characters raises it to 2001.
    int64_t lim = int64_t(fMaxScrollWidth) + 1;
    if (Line >= 1 && Line <= fLines->Count())
        lim = std::max<int64_t>(lim, fLines->Strings(Line - 1).size() + 1);
    return Clamp64(lim);
}

void TCustomCodeEdit::SetBlockBegin(TBufferCoord Value)
{
    // Any temporary selection mode ends here. Callers that want to keep it must save and restore
    // it, as SetCaretAndSelection does.
    SetActiveSelectionMode(fSelectionMode);
    Value.Line = MinMax(Value.Line, 1, std::max(1, fLines->Count()));
    if (HasOption(eoScrollPastEol))
        Value.Char = MinMax(Value.Char, 1, CharLimitFor(Value.Line));
    else
        Value.Char = std::max(Value.Char, 1);
    // In normal mode an end cannot lie behind its line's last character, even with
    // eoScrollPastEol. The other modes skip this, so a column block can run past short lines.
    if (fActiveSelectionMode == smNormal)
        Value.Char = std::min(Value.Char, static_cast<int>(LineAt(Value.Line).size()) + 1);
    if (SelAvail()) {
        // The rows of the old selection must be worked out before both ends are overwritten, or
        // its highlight would stay on screen.
        int lo = std::min({fBlockBegin.Line, fBlockEnd.Line, Value.Line});
        int hi = std::max({fBlockBegin.Line, fBlockEnd.Line, Value.Line});
        fBlockBegin = Value;
        fBlockEnd = Value;
        InvalidateLines(lo, hi);
        StatusChanged(Sc(scSelection));
    } else {
        bool changed = !(fBlockBegin == Value) || !(fBlockEnd == Value);
        fBlockBegin = Value;
        fBlockEnd = Value;
        if (changed)
            StatusChanged(Sc(scSelection));
    }
}

void TCustomCodeEdit::SetBlockEnd(TBufferCoord Value)
{
    SetActiveSelectionMode(fSelectionMode);
    // With eoNoSelection the end stays where SetBlockBegin put it, so no range can open.
    if (HasOption(eoNoSelection))
        return;
    Value.Line = MinMax(Value.Line, 1, std::max(1, fLines->Count()));
    if (HasOption(eoScrollPastEol))
        Value.Char = MinMax(Value.Char, 1, CharLimitFor(Value.Line));
    else
        Value.Char = std::max(Value.Char, 1);
    if (fActiveSelectionMode == smNormal)
        Value.Char = std::min(Value.Char, static_cast<int>(LineAt(Value.Line).size()) + 1);
    if (Value == fBlockEnd)
        return;
    // When only the line of the end changes, or outside column mode, just the rows between the old
    // and new end look different. A column block whose edge moves sideways changes on all its
    // rows, so the other branch repaints the whole span.
    if (fActiveSelectionMode != smColumn || Value.Char == fBlockEnd.Char) {
        int oldLine = fBlockEnd.Line;
        fBlockEnd = Value;
        // A column block without width, before and after the move, shows nothing that needs
        // repainting.
        if (fActiveSelectionMode != smColumn || fBlockBegin.Char != Value.Char)
            InvalidateLines(oldLine, Value.Line);
    } else {
        int lo = std::min({fBlockBegin.Line, fBlockEnd.Line, Value.Line});
        int hi = std::max({fBlockBegin.Line, fBlockEnd.Line, Value.Line});
        InvalidateLines(lo, hi);
        fBlockEnd = Value;
    }
    StatusChanged(Sc(scSelection));
}

void TCustomCodeEdit::SetCaretXYEx(bool EnsureVisible, TBufferCoord Value)
{
    if (HandleAllocated())
        DoOnPaintTransient(ttBefore);
    int64_t nMaxX = int64_t(fMaxScrollWidth) + 1;
    if (Value.Line > fLines->Count())
        Value.Line = fLines->Count();
    if (Value.Line < 1) {
        Value.Line = 1;
        if (!HasOption(eoScrollPastEol))
            nMaxX = 1;
    } else if (!HasOption(eoScrollPastEol))
        nMaxX = LineAt(Value.Line).size() + 1;
    else
        nMaxX = CharLimitFor(Value.Line);
    // With both options set the column has no upper limit, since SetLeftChar widens the scroll
    // range as the view follows the caret.
    if (Value.Char > nMaxX && !(HasOption(eoScrollPastEol) && HasOption(eoAutoSizeMaxScrollWidth)))
        Value.Char = static_cast<int>(nMaxX);
    if (Value.Char < 1)
        Value.Char = 1;
    // Setting the position the caret already has does not scroll, even with EnsureVisible.
    if (Value.Char == fCaretX && Value.Line == fCaretY) {
        UpdateLastCaretX();
    } else {
        IncPaintLock();
        if (fCaretX != Value.Char) {
            fCaretX = Value.Char;
            StatusChanged(Sc(scCaretX));
        }
        if (fCaretY != Value.Line) {
            // The active line is drawn in its own colour, so both the line entered and the line
            // left are repainted. fCaretY must still hold the old line at this point.
            if (fActiveLineColor != clNone) {
                InvalidateLine(Value.Line);
                InvalidateLine(fCaretY);
            }
            fCaretY = Value.Line;
            StatusChanged(Sc(scCaretY));
        }
        UpdateLastCaretX();
        if (EnsureVisible)
            EnsureCursorPosVisible();
        // With the lock still held, these flags only record the work; releasing the outermost lock
        // carries it out once.
        SetFlag(sfCaretChanged, true);
        SetFlag(sfScrollbarChanged, true);
        DecPaintLock();
    }
    if (HandleAllocated())
        DoOnPaintTransient(ttAfter);
}

void TCustomCodeEdit::SetCaretXY(const TBufferCoord &Value)
{
    IncPaintLock();
    StatusChanged(Sc(scSelection));
    SetCaretXYEx(true, Value);
    // The old selection is invalidated while its ends are still stored, because
    // InvalidateSelection reads them. Only then are both ends collapsed onto the caret.
    if (SelAvail())
        InvalidateSelection();
    fBlockBegin = CaretXY();
    fBlockEnd = CaretXY();
    DecPaintLock();
}

void TCustomCodeEdit::InternalSetCaretXY(const TBufferCoord &Value) { SetCaretXYEx(true, Value); }

void TCustomCodeEdit::UpdateLastCaretX() { fLastCaretX = DisplayXY().Column; }

bool TCustomCodeEdit::CaretInView()
{
    TDisplayCoord d = DisplayXY();
    // The upper limits are inclusive, so the column and the row just after the last full ones
    // still count as in view.
    return d.Column >= fLeftChar && int64_t(d.Column) <= int64_t(fLeftChar) + fCharsInWindow && d.Row >= fTopLine &&
           int64_t(d.Row) <= int64_t(fTopLine) + fLinesInWindow;
}

int TCustomCodeEdit::EffectiveScrollWidth()
{
    return std::max(fMaxScrollWidth, fLines->LengthOfLongestLine());
}

void TCustomCodeEdit::SetLeftChar(int Value)
{
    int64_t maxVal;
    if (!HasOption(eoScrollPastEol)) {
        int longest = fLines->LengthOfLongestLine();
        // The longest line may scroll until its last cell reaches the right edge. With 120 cells
        // and an 80-column window the limit is 41, which shows columns 41 to 120. Text that fits
        // stays at column 1.
        maxVal = longest > fCharsInWindow ? int64_t(longest) - fCharsInWindow + 1 : 1;
    } else if (HasOption(eoAutoSizeMaxScrollWidth))
        maxVal = int64_t(MaxInt) - fCharsInWindow;
    else
        maxVal = int64_t(EffectiveScrollWidth()) - fCharsInWindow + 1;
    // The lower bound is applied last, so 1 wins when the limit itself falls below it.
    int64_t v = std::max<int64_t>(1, std::min<int64_t>(Value, maxVal));
    if (v == fLeftChar)
        return;
    int64_t iDelta = int64_t(fLeftChar) - v;
    fLeftChar = static_cast<int>(v);
    RecomputeTextOffset();
    if (HandleAllocated()) {
        TRect r{fGutterWidth + 2, 0, FHost->ClientWidth(), FHost->ClientHeight()};
        // Shifting the existing pixels works only if part of the old view stays visible and the
        // buffer is not changing. Otherwise the pixels may not match the text and the area is
        // redrawn.
        if (std::abs(iDelta) < fCharsInWindow && !StateFlag(sfLinesChanging))
            FHost->ScrollWindow(static_cast<int>(iDelta * fCharWidth), 0, r);
        else
            InvalidateRect(r);
    }
    // Scrolling past the current width raises it to the right edge of the view, so the range grows
    // along with the view.
    if (HasOption(eoScrollPastEol) && HasOption(eoAutoSizeMaxScrollWidth) &&
        int64_t(fLeftChar) + fCharsInWindow > fMaxScrollWidth)
        SetMaxScrollWidth(Clamp64(int64_t(fLeftChar) + fCharsInWindow));
    else
        UpdateScrollBars();
    StatusChanged(Sc(scLeftChar));
}

void TCustomCodeEdit::SetTopLine(int Value)
{
    // With eoScrollPastEof the last line may become the top row. Without it, scrolling ends when
    // the last line reaches the last full row.
    int64_t maxVal = HasOption(eoScrollPastEof) ? DisplayLineCount()
                                               : int64_t(DisplayLineCount()) - fLinesInWindow + 1;
    int64_t v = std::max<int64_t>(1, std::min<int64_t>(Value, maxVal));
    if (v == fTopLine)
        return;
    int64_t iDelta = int64_t(fTopLine) - v;
    fTopLine = static_cast<int>(v);
    if (HandleAllocated()) {
        if (std::abs(iDelta) < fLinesInWindow && !StateFlag(sfLinesChanging))
            FHost->ScrollWindow(0, static_cast<int>(iDelta * fTextHeight),
                                TRect{0, 0, FHost->ClientWidth(), FHost->ClientHeight()});
        else
            Invalidate();
    }
    UpdateScrollBars();
    StatusChanged(Sc(scTopLine));
}

void TCustomCodeEdit::UpdateCaret()
{
    // When the caret cannot be placed now, the flag stays set so that a later DecPaintLock tries
    // again.
    if (fPaintLock > 0 || !HandleAllocated() || (!FHost->Focused() && !fAlwaysShowCaret)) {
        SetFlag(sfCaretChanged, true);
        return;
    }
    SetFlag(sfCaretChanged, false);
    TPoint p = RowColumnToPixels(DisplayXY());
    p.X += fCaretOffset.X;
    p.Y += fCaretOffset.Y;
    // The position goes to the host even when the caret is hidden, and the input method window
    // follows the same point.
    const bool visible = p.X >= fGutterWidth && p.X < FHost->ClientWidth() && p.Y >= 0 && p.Y < FHost->ClientHeight() &&
                         !HasOption(eoNoCaret);
    FHost->SetCaretPos(p.X, p.Y, visible);
    SetFlag(sfCaretVisible, visible);
    FHost->SetImePos(p.X, p.Y);
}

void TCustomCodeEdit::GotoLineAndCenter(int Line)
{
    // The caret is moved without scrolling, so the only scroll is the centring one at the end.
    SetCaretXYEx(false, BufferCoord(1, Line));
    if (SelAvail())
        InvalidateSelection();
    fBlockBegin = CaretXY();
    fBlockEnd = CaretXY();
    EnsureCursorPosVisibleEx(true);
}

void TCustomCodeEdit::EnsureCursorPosVisibleEx(bool ForceToMiddle)
{
    IncPaintLock();
    const TDisplayCoord d = DisplayXY();
    // The view moves just far enough. In an 80-column window at fLeftChar 1, column 100 gives 21,
    // which shows columns 21 to 100. A visible column passes the current value through the setter
    // again to apply its limits.
    if (d.Column < fLeftChar)
        SetLeftChar(d.Column);
    else if (int64_t(d.Column) >= int64_t(fLeftChar) + fCharsInWindow)
        SetLeftChar(Clamp64(int64_t(d.Column) - fCharsInWindow + 1));
    else
        SetLeftChar(fLeftChar);
    const int64_t Y = d.Row, N = fLinesInWindow;
    if (!ForceToMiddle) {
        if (Y < fTopLine)
            SetTopLine(static_cast<int>(Y));
        else if (Y > int64_t(fTopLine) + std::max<int64_t>(1, N) - 1)
            SetTopLine(Clamp64(Y - N + 1));
        else
            SetTopLine(fTopLine);
    } else {
        if (Y < int64_t(fTopLine) - 1)
            SetTopLine(Y - N / 2 < 0 ? 1 : Clamp64(Y - N / 2 + 1));
        else if (Y > int64_t(fTopLine) + N - 2)
            SetTopLine(Clamp64(Y - (N - 1) + N / 2));
    }
    DecPaintLock();
}

void TCustomCodeEdit::SetCaretAndSelection(const TBufferCoord &ptCaret, const TBufferCoord &ptBefore,
                                           const TBufferCoord &ptAfter)
{
    // SetBlockBegin and SetBlockEnd both reset the active mode, so it is saved here and put back.
    // The begin must be set before the end, because it collapses the selection.
    const TCodeSelectionMode vOldMode = fActiveSelectionMode;
    IncPaintLock();
    InternalSetCaretXY(ptCaret);
    SetBlockBegin(ptBefore);
    SetBlockEnd(ptAfter);
    SetActiveSelectionMode(vOldMode);
    DecPaintLock();
}

void TCustomCodeEdit::UpdateScrollBars()
{
    if (!HandleAllocated() || fPaintLock > 0) {
        SetFlag(sfScrollbarChanged, true);
        return;
    }
    SetFlag(sfScrollbarChanged, false);
    TCodeScrollBarInfo h, v;
    if (FScrollBars != ssNoBars) {
        auto fill = [this](TCodeScrollBarInfo &bar, int64_t n, int64_t page, int64_t pos) {
            const int64_t scale = 32767;
            // Ranges above 32767 are scaled down to it, with n / 2 added to round to nearest. For
            // n 100000, page 50 and pos 50000, the bar gets Page 16 and Pos 16384.
            bool scaled = n > scale;
            if (scaled) {
                bar.Max = static_cast<int>(scale);
                bar.Page = static_cast<int>((scale * page + n / 2) / n);
                bar.Pos = static_cast<int>((scale * pos + n / 2) / n);
            } else {
                bar.Max = static_cast<int>(n);
                bar.Page = static_cast<int>(std::min<int64_t>(page, INT32_MAX));
                bar.Pos = static_cast<int>(pos);
            }
            bar.Min = 0;
            // A bar may be hidden only if the page covers the whole range; a scaled range is
            // always shown.
            bar.Visible = !(HasOption(eoHideShowScrollbars) && !scaled && page >= bar.Max);
            if (HasOption(eoDisableScrollArrows) || page >= n) {
                // An arrow is enabled only if there is something to scroll to on its side. For n
                // 100, page 20 and pos 81, the last unit is already visible, so only the low arrow
                // is enabled.
                if (pos > 1 || pos + page - 1 < n) {
                    bar.EnableLow = pos > 1;
                    bar.EnableHigh = pos + page - 1 < n;
                } else
                    bar.EnableLow = bar.EnableHigh = false;
            }
        };
        if (FScrollBars == ssHorizontalBar || FScrollBars == ssBothBars) {
            int64_t n = HasOption(eoScrollPastEol) ? EffectiveScrollWidth() : fLines->LengthOfLongestLine();
            fill(h, std::max<int64_t>(n, 1), fCharsInWindow, fLeftChar);
        }
        if (FScrollBars == ssVerticalBar || FScrollBars == ssBothBars) {
            int64_t n = DisplayLineCount();
            // The range grows so that the last line can be the top row, matching SetTopLine. With
            // 100 lines and 20 rows it is 119, whose last position is 119 - 20 + 1 = 100.
            if (HasOption(eoScrollPastEof))
                n += fLinesInWindow - 1;
            fill(v, std::max<int64_t>(n, 1), fLinesInWindow, fTopLine);
        }
    }
    FHost->SetScrollBars(h, v);
}
