// Mouse input of the editor core: presses on and off the selection, right
// clicks, double clicks, gutter clicks, automatic scrolling, dragging text
// within and between editors, and the scroll bars' requests.
#include <gtest/gtest.h>

#include "EditorTestSupport.h"

namespace {
// Pixel just right of the left edge of a cell (column, row) with the top
// line at 1: ComputeCaret puts the caret before that cell.
TPoint Cell(const TCustomCodeEdit &e, int col, int row)
{
    const TPoint p = e.RowColumnToPixels(DisplayCoord(col, row));
    return TPoint{p.X + 1, p.Y + e.LineHeight() / 2};
}

struct MouseFixture : EditorFixture
{
    void press(int col, int row, TShiftState shift = 0, TCodeMouseButton b = mbLeft)
    {
        const TPoint p = Cell(edit, col, row);
        edit.MouseDown(b, shift | (b == mbLeft ? ssLeft : b == mbRight ? ssRight : ssMiddle), p.X, p.Y);
    }
    void release(int col, int row, TShiftState shift = 0, TCodeMouseButton b = mbLeft)
    {
        const TPoint p = Cell(edit, col, row);
        edit.MouseUp(b, shift, p.X, p.Y);
    }
    void select(TBufferCoord b, TBufferCoord e)
    {
        edit.SetCaretXY(e);
        edit.SetBlockBegin(b);
        edit.SetBlockEnd(e);
    }
};
} // namespace

TEST(EditorMouse, PressOnSelectionWaitsForADrag)
{
    MouseFixture f;
    f.setLines({"hello world"});
    // Released where it was pressed: a plain click at that cell.
    f.select({1, 1}, {6, 1});
    f.press(3, 1);
    EXPECT_TRUE(f.edit.MouseDownOnSelection());
    EXPECT_EQ(f.edit.SelText(), QString("hello"));
    f.release(3, 1);
    EXPECT_FALSE(f.edit.SelAvail());
    EXPECT_EQ(f.edit.CaretXY(), BufferCoord(3, 1));
    EXPECT_EQ(f.host.DragsStarted, 0);
    // Moved beyond the threshold: the text is dragged, the selection stays.
    f.select({1, 1}, {6, 1});
    f.press(3, 1);
    const TPoint p = Cell(f.edit, 3, 1);
    f.edit.MouseMove(ssLeft, p.X + 2, p.Y);
    EXPECT_EQ(f.host.DragsStarted, 0);
    f.edit.MouseMove(ssLeft, p.X + 10, p.Y);
    EXPECT_EQ(f.host.DragsStarted, 1);
    EXPECT_EQ(f.edit.SelText(), QString("hello"));
    // Without drag-and-drop editing a press on the selection starts anew.
    f.edit.SetOption(eoDragDropEditing, false);
    f.select({1, 1}, {6, 1});
    f.press(3, 1);
    EXPECT_FALSE(f.edit.MouseDownOnSelection());
    EXPECT_FALSE(f.edit.SelAvail());
}

TEST(EditorMouse, ShiftClickExtendsAndDragSelects)
{
    MouseFixture f;
    f.setLines({"hello world", "second line"});
    f.press(2, 1);
    f.release(2, 1);
    f.press(5, 1, ssShift);
    f.release(5, 1, ssShift);
    EXPECT_EQ(f.edit.SelText(), QString("ell"));
    // A drag with the button held selects from the press to the pointer.
    f.press(7, 1);
    const TPoint p = Cell(f.edit, 7, 2);
    f.edit.MouseMove(ssLeft, p.X, p.Y);
    f.release(7, 2);
    EXPECT_EQ(f.edit.SelText(), QString("world\r\nsecond"));
    EXPECT_EQ(f.host.FocusRequests, 3);
}

TEST(EditorMouse, RightClick)
{
    struct Case
    {
        bool option;
        int col;             // pressed column on "hello world", selection 1..6
        bool caretMoves, selectionKept, focused;
    } cases[] = {
        {false, 9, false, true, false}, // neither moves the caret nor focuses
        {true, 3, false, true, false},  // inside the selection: kept for a menu
        {true, 9, true, false, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.col);
        MouseFixture f;
        f.setLines({"hello world"});
        f.edit.SetOption(eoRightMouseMovesCursor, c.option);
        f.select({1, 1}, {6, 1});
        f.press(c.col, 1, 0, mbRight);
        f.release(c.col, 1, 0, mbRight);
        EXPECT_EQ(f.edit.CaretXY() == BufferCoord(c.col, 1), c.caretMoves);
        EXPECT_EQ(f.edit.SelAvail(), c.selectionKept);
        EXPECT_EQ(f.host.FocusRequests > 0, c.focused);
    }
}

TEST(EditorMouse, DoubleClickSelectsAWordButNotInTheGutter)
{
    MouseFixture f;
    f.setLines({"alpha beta"});
    f.press(8, 1);
    const TPoint p = Cell(f.edit, 8, 1);
    f.edit.DblClick(p.X, p.Y);
    EXPECT_EQ(f.edit.SelText(), QString("beta"));
    f.edit.MouseUp(mbLeft, 0, p.X, p.Y);
    EXPECT_EQ(f.edit.SelText(), QString("beta")); // the release keeps it
    f.edit.SetCaretXY({1, 1});
    f.edit.DblClick(5, p.Y);
    EXPECT_FALSE(f.edit.SelAvail());
}

TEST(EditorMouse, GutterClickReportsTheMarkUnderThePointer)
{
    MouseFixture f;
    f.setLines({"a", "b", "c"});
    f.edit.SetBookMark(4, 1, 2);
    f.edit.SetBookMark(7, 1, 2);
    int line = 0, mark = -2, calls = 0;
    f.edit.OnGutterClick = [&](TCustomCodeEdit *, TCodeMouseButton, int, int, int l, TCodeEditMark *m) {
        ++calls;
        line = l;
        mark = m ? m->BookmarkNumber() : -1;
    };
    const int xo = f.edit.BookMarkOptions()->Xoffset();
    const int y = 16 + 8; // line 2
    struct Case
    {
        int x, mark;
    } cases[] = {{0, 4}, {xo - 1, 4}, {xo, 7}, {2 * xo - 1, 7}, {2 * xo, -1}};
    for (const Case &c : cases) {
        f.edit.MouseDown(mbLeft, ssLeft, c.x, y);
        f.edit.MouseUp(mbLeft, 0, c.x, y);
        EXPECT_EQ(line, 2);
        EXPECT_EQ(mark, c.mark) << c.x;
    }
    EXPECT_EQ(calls, 5);
    // Below the last line nothing is reported.
    f.edit.DoOnGutterClick(mbLeft, 3, 16 * 5 + 8);
    EXPECT_EQ(calls, 5);
}

TEST(EditorMouse, AutoScrollWhileSelectingAboveTheText)
{
    struct Case
    {
        int y;          // pointer above the text area
        uint16_t keys;  // shift state the tick sees
        int delta, top; // scroll step in rows and the top line after a tick
    } cases[] = {
        {-5, 0, -1, 49},   // less than a row above: one row a tick
        {-20, 0, -2, 48},  // between one and two rows: two
        {-40, 0, -3, 47},
        {-5, ssShift, -1, 30}, // with Shift a page a tick
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.y);
        MouseFixture f;
        QStringList l;
        for (int i = 1; i <= 100; ++i)
            l << QString("line %1").arg(i);
        f.setLines(l);
        f.edit.SetTopLine(50);
        f.press(3, 55);
        const int x = Cell(f.edit, 3, 55).X;
        f.edit.MouseMove(ssLeft, x, c.y);
        EXPECT_EQ(f.edit.ScrollDeltaY(), c.delta);
        EXPECT_TRUE(f.host.TimerOn);
        EXPECT_EQ(f.edit.CaretY(), 55); // the timer moves the caret, not the move
        f.host.Cursor = TPoint{x, c.y};
        f.host.Keys = c.keys;
        f.edit.ScrollTimerHandler();
        EXPECT_EQ(f.edit.TopLine(), c.top);
        EXPECT_EQ(f.edit.CaretXY(), BufferCoord(3, c.top));
        EXPECT_EQ(f.edit.StoredBlockBegin(), BufferCoord(3, 55));
        EXPECT_EQ(f.edit.StoredBlockEnd(), BufferCoord(3, c.top));
        // Back over the text the timer stops.
        f.host.Cursor = TPoint{x, 100};
        f.edit.ScrollTimerHandler();
        EXPECT_FALSE(f.host.TimerOn);
        f.release(3, 55);
    }
    // Without a captured mouse nothing scrolls.
    MouseFixture f;
    f.edit.ComputeScroll(10, -50);
    EXPECT_FALSE(f.host.TimerOn);
}

TEST(EditorMouse, WithoutABorderScrollingStartsTwoPixelsInside)
{
    // The pointer cannot leave a borderless editor's text area at the
    // window's edge: the area counts two pixels smaller on every side.
    for (TCodeBorderStyle border : {TCodeBorderStyle::bsSingle, TCodeBorderStyle::bsNone}) {
        MouseFixture f;
        f.edit.SetBorderStyle(border);
        f.setLines({"a", "b"});
        f.press(1, 1);
        const int x = Cell(f.edit, 3, 1).X;
        const bool none = border == TCodeBorderStyle::bsNone;
        f.edit.MouseMove(ssLeft, x, 1);
        EXPECT_EQ(f.edit.ScrollDeltaY(), none ? -1 : 0);
        f.edit.MouseMove(ssLeft, x, f.edit.LinesInWindow() * f.edit.LineHeight() - 2);
        EXPECT_EQ(f.edit.ScrollDeltaY(), none ? 1 : 0);
        f.edit.MouseMove(ssLeft, x, 20);
        EXPECT_EQ(f.edit.ScrollDeltaY(), 0);
        EXPECT_FALSE(f.host.TimerOn);
        f.release(1, 1);
    }
}

TEST(EditorMouse, DropWithinOneEditor)
{
    struct Case
    {
        const char *name;
        QStringList lines;
        TBufferCoord b, e, d;
        TShiftState shift;
        QStringList result;
        TBufferCoord caret;
        QString selected;
    } cases[] = {
        {"onto itself", {"abc def ghi"}, {5, 1}, {8, 1}, {6, 1}, 0, {"abc def ghi"}, {6, 1}, ""},
        {"at its own end", {"abc def ghi"}, {1, 1}, {4, 1}, {4, 1}, 0, {"abc def ghi"}, {4, 1}, ""},
        {"after on its line", {"abc def ghi"}, {1, 1}, {4, 1}, {9, 1}, 0, {" def abcghi"}, {6, 1}, "abc"},
        {"before on its line", {"abc def"}, {5, 1}, {8, 1}, {1, 1}, 0, {"defabc "}, {1, 1}, "def"},
        {"copy after", {"abc def ghi"}, {1, 1}, {4, 1}, {9, 1}, ssCtrl, {"abc def abcghi"}, {9, 1}, "abc"},
        {"copy at its end", {"abc def ghi"}, {1, 1}, {4, 1}, {4, 1}, ssCtrl, {"abcabc def ghi"}, {4, 1}, "abc"},
        {"lines moved down", {"one", "two", "three"}, {2, 1}, {2, 2}, {3, 3}, 0, {"owo", "thne", "tree"}, {3, 2},
         "ne\r\nt"},
        {"after on the end line", {"one", "two x"}, {2, 1}, {2, 2}, {5, 2}, 0, {"owo ne", "tx"}, {5, 1}, "ne\r\nt"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        MouseFixture f;
        f.setLines(c.lines);
        f.edit.ClearUndo();
        f.select(c.b, c.e);
        const TPoint p = Cell(f.edit, c.d.Char, c.d.Line);
        f.edit.DragDrop(&f.edit, p.X, p.Y, c.shift);
        EXPECT_EQ(f.lines(), c.result);
        if (c.selected.isEmpty())
            continue;
        EXPECT_EQ(f.edit.CaretXY(), c.caret);
        EXPECT_EQ(f.edit.SelText(), c.selected);
        // One undo step takes the drop back, one redo brings it again.
        f.edit.Undo();
        EXPECT_EQ(f.lines(), c.lines);
        f.edit.Redo();
        EXPECT_EQ(f.lines(), c.result);
    }
}

TEST(EditorMouse, DropFromAnotherEditor)
{
    for (TShiftState shift : {TShiftState(0), TShiftState(ssShift)}) {
        SCOPED_TRACE(shift);
        MouseFixture src, dst;
        src.setLines({"hello world"});
        dst.setLines({"xyz"});
        src.edit.ClearUndo();
        dst.edit.ClearUndo();
        src.select({1, 1}, {6, 1});
        const TPoint p = Cell(dst.edit, 2, 1);
        EXPECT_TRUE(dst.edit.DragOver(&src.edit, p.X, p.Y, false));
        dst.edit.DragDrop(&src.edit, p.X, p.Y, shift);
        EXPECT_EQ(dst.lines(), QStringList{"xhelloyz"});
        EXPECT_EQ(dst.edit.SelText(), QString("hello"));
        // Shift moves: the source loses its selection as its own change.
        EXPECT_EQ(src.lines(), QStringList{shift ? " world" : "hello world"});
        dst.edit.Undo();
        EXPECT_EQ(dst.lines(), QStringList{"xyz"});
        src.edit.Undo();
        EXPECT_EQ(src.lines(), QStringList{"hello world"});
    }
    // A read-only target refuses, and nothing is dropped without a selection.
    MouseFixture src, dst;
    src.setLines({"abc"});
    dst.setLines({"xyz"});
    dst.edit.SetReadOnly(true);
    EXPECT_FALSE(dst.edit.DragOver(&src.edit, 40, 8, false));
    dst.edit.SetReadOnly(false);
    dst.edit.DragDrop(&src.edit, 40, 8, 0);
    EXPECT_EQ(dst.lines(), QStringList{"xyz"});
}

TEST(EditorMouse, DraggingOwnTextKeepsTheCaretInViewAndReturnsOnLeaving)
{
    MouseFixture f;
    QStringList l;
    for (int i = 1; i <= 100; ++i)
        l << QString("line %1").arg(i);
    f.setLines(l);
    f.select({1, 3}, {5, 3});
    f.press(2, 3);
    f.host.DraggingNow = true;
    // Below the text area the caret stays on the last row and the view
    // scrolls with the timer.
    const int x = Cell(f.edit, 4, 1).X;
    EXPECT_TRUE(f.edit.DragOver(&f.edit, x, 20 * 16 + 5, false));
    EXPECT_EQ(f.edit.CaretY(), 20);
    EXPECT_EQ(f.edit.ScrollDeltaY(), 1);
    EXPECT_TRUE(f.host.TimerOn);
    EXPECT_EQ(f.edit.SelText(), QString("line")); // untouched while dragging
    f.edit.DragOver(&f.edit, 0, 0, true);
    EXPECT_EQ(f.edit.CaretXY(), BufferCoord(2, 3));
    EXPECT_FALSE(f.host.TimerOn);
}

TEST(EditorMouse, ScrollBarRequests)
{
    MouseFixture f;
    QStringList l;
    for (int i = 1; i <= 100; ++i)
        l << QString::number(i);
    f.setLines(l);
    struct Case
    {
        TCodeScrollRequest r;
        int thumb;
        bool byOneLess;
        int top;
    } cases[] = {
        {srPageHigh, 0, false, 21}, {srPageHigh, 0, true, 20}, {srLineHigh, 0, false, 2},
        {srHighest, 0, false, 81},  {srThumbTrack, 37, false, 37},
    };
    for (const Case &c : cases) {
        f.edit.SetTopLine(1);
        f.edit.SetOption(eoScrollByOneLess, c.byOneLess);
        f.edit.VScroll(c.r, c.thumb);
        EXPECT_EQ(f.edit.TopLine(), c.top) << int(c.r);
    }
    // The hint follows the thumb and goes when the drag ends.
    std::vector<bool> shown;
    f.edit.OnScrollHint = [&](TCustomCodeEdit *, bool s) { shown.push_back(s); };
    f.edit.VScroll(srThumbTrack, 37);
    EXPECT_EQ(f.edit.ScrollHintText(), QString("Top Line: 37"));
    f.edit.SetScrollHintFormat(shfTopToBottom);
    EXPECT_EQ(f.edit.ScrollHintText(), QString("37 - 57"));
    f.edit.VScroll(srEndScroll);
    EXPECT_EQ(shown, (std::vector<bool>{true, false}));
    EXPECT_FALSE(f.edit.IsScrolling());
}

TEST(EditorMouse, ThumbAtTheEndOfAHugeBufferShowsTheLastPage)
{
    MouseFixture f;
    QString text;
    for (int i = 0; i < 100000; ++i)
        text += QStringLiteral("x\r\n");
    f.edit.SetText(text);
    f.edit.UpdateScrollBars();
    EXPECT_EQ(f.host.Vert.Max, 32767);
    f.edit.VScroll(srThumbTrack, f.host.Vert.Max - f.host.Vert.Page + 1);
    EXPECT_EQ(f.edit.TopLine(), f.edit.DisplayLineCount() - f.edit.LinesInWindow() + 1);
    f.edit.VScroll(srThumbTrack, 0);
    EXPECT_EQ(f.edit.TopLine(), 1);
}

TEST(EditorMouse, CursorOverASelectionIsTheArrowOnlyWhenItCanBeDragged)
{
    MouseFixture f;
    f.setLines({"alpha beta", "gamma"});
    f.select(BufferCoord(1, 1), BufferCoord(6, 1));
    struct Case
    {
        bool dragDrop, captured;
        int col, row;
        int cursor;
    };
    const Case cases[] = {
        {true, false, 3, 1, crArrow},  // inside the selection
        {true, false, 8, 1, crIBeam},  // beside it
        {true, false, 3, 2, crIBeam},  // below it
        {false, false, 3, 1, crIBeam}, // no dragging of text
        {true, true, 3, 1, crIBeam},   // a selection being made
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.col << "," << c.row << " drag " << c.dragDrop << " captured " << c.captured);
        f.edit.SetOption(eoDragDropEditing, c.dragDrop);
        f.host.Captured = c.captured;
        const TPoint p = Cell(f.edit, c.col, c.row);
        f.host.MouseCursor = 1;
        f.edit.UpdateMouseCursor(p.X, p.Y);
        EXPECT_EQ(f.host.MouseCursor, c.cursor);
    }
    // The control's own cursor stands for the beam; the gutter has its own.
    f.host.Captured = false;
    f.edit.SetCursor(-3);
    f.edit.UpdateMouseCursor(Cell(f.edit, 8, 1).X, 5);
    EXPECT_EQ(f.host.MouseCursor, -3);
    f.edit.UpdateMouseCursor(f.edit.GutterWidth() - 1, 5);
    EXPECT_EQ(f.host.MouseCursor, crDefault);
}

TEST(EditorMouse, PositionAndWordUnderThePointer)
{
    MouseFixture f;
    f.setLines({"alpha beta", "  gamma"});
    struct Case
    {
        TPoint at;
        bool inside;
        TBufferCoord pos;
        const char *word;
    };
    const Case cases[] = {
        {Cell(f.edit, 8, 1), true, {8, 1}, "beta"},
        {Cell(f.edit, 6, 1), true, {6, 1}, ""}, // the blank
        {Cell(f.edit, 4, 2), true, {4, 2}, "gamma"},
        {Cell(f.edit, 4, 5), true, {4, 5}, ""}, // below the text
        {TPoint{-1, 5}, false, {0, 0}, ""},
        {TPoint{10, f.host.Height}, false, {0, 0}, ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.at.X << "," << c.at.Y);
        f.host.Cursor = c.at;
        TBufferCoord pos{0, 0};
        EXPECT_EQ(f.edit.GetPositionOfMouse(pos), c.inside);
        EXPECT_EQ(pos, c.pos);
        EXPECT_EQ(f.edit.GetWordAtMouse(), QString(c.word));
    }
}
