// Editor core state: defaults, pixel mapping, caret and selection clamping,
// scrolling, positions and indexes, options, notifications, marks and range
// rescanning.
#include <gtest/gtest.h>

#include "report/editor/CodeHighlighterPas.h"
#include "tests/editor/EditorTestSupport.h"

namespace {
// Drives the editor through its public calls and commands and checks the resulting state, using a
// fixture whose host records repaints and scrolls instead of showing them. Buffer and display
// positions count from 1, while Strings, Ranges and ExpandedStringLengths take indexes from 0, so
// the expected values often differ by one. Several tests clear the host's records or a counter
// right before the step they measure, so that setup work is not counted. Numbered builds texts
// whose lines carry their own line number.
QStringList Numbered(int n, const QString &text = "line")
{
    QStringList l;
    for (int i = 1; i <= n; ++i)
        l << QStringLiteral("%1 %2").arg(text).arg(i);
    return l;
}

// Counts the lines a highlighter is asked to scan.
class CountingPas : public TCodePasHighlighter
{
public:
    // Runs on until a test sets it to 0, which has to happen just before the edit being measured.
    int scanned = 0;

protected:
    void DoSetLine(const QString &Value, int LineNumber) override
    {
        ++scanned;
        // The base class still does the scan, so the line states that decide where rescanning
        // stops are the real ones.
        TCodePasHighlighter::DoSetLine(Value, LineNumber);
    }
};
} // namespace

TEST(EditorCore, DefaultsAndPixelMapping)
{
    EditorFixture f;
    EXPECT_EQ(f.edit.Options(), 0x026C0192u);
    EXPECT_EQ(f.edit.TabWidth(), 8);
    EXPECT_EQ(f.edit.RightEdge(), 80);
    EXPECT_EQ(f.edit.RightEdgeColor(), 0xC0C0C0);
    EXPECT_EQ(f.edit.CaretXY(), BufferCoord(1, 1));
    EXPECT_EQ(f.edit.Lines()->Count(), 0);
    EXPECT_EQ(f.edit.GutterWidth(), 30);
    EXPECT_EQ(f.edit.MaxScrollWidth(), 1024);
    struct Case
    {
        int x, col, nearest;
    };
    // Cells are 8 pixels wide and column 1 starts at x = 32, column 2 at 40. The plain mapping
    // rounds down, so 39 is still column 1. The nearest mapping moves on only past the middle: 36
    // stays at 1, 37 gives 2. Anything left of the text is column 1.
    const Case cases[] = {{32, 1, 1}, {39, 1, 2}, {40, 2, 2}, {36, 1, 1}, {37, 1, 2}, {0, 1, 1}, {-50, 1, 1}};
    for (const Case &c : cases) {
        EXPECT_EQ(f.edit.PixelsToRowColumn(c.x, 0).Column, c.col) << c.x;
        EXPECT_EQ(f.edit.PixelsToNearestRowColumn(c.x, 0).Column, c.nearest) << c.x;
    }
    EXPECT_EQ(f.edit.PixelsToRowColumn(40, -10).Row, 1);
    EXPECT_EQ(f.edit.RowColumnToPixels(DisplayCoord(2, 1)), (TPoint{40, 0}));
    f.edit.SetGutterWidth(-5);
    EXPECT_EQ(f.edit.GutterWidth(), 0);
}

TEST(EditorCore, InvalidationClipsToVisibleRowsAndMergesDuringUpdates)
{
    EditorFixture f;
    f.setLines(Numbered(50));
    f.host.Invalidated.clear();
    f.edit.InvalidateLines(5, 2);
    ASSERT_EQ(f.host.Invalidated.size(), 1u);
    EXPECT_EQ(f.host.Invalidated[0], (TRect{30, 16, f.host.Width, 5 * 16}));
    f.host.Invalidated.clear();
    f.edit.InvalidateLines(30, 40);
    EXPECT_TRUE(f.host.Invalidated.empty());
    f.edit.Lines()->BeginUpdate();
    f.edit.InvalidateLine(2);
    f.edit.InvalidateLine(4);
    EXPECT_TRUE(f.host.Invalidated.empty());
    f.edit.Lines()->EndUpdate();
    ASSERT_EQ(f.host.Invalidated.size(), 1u);
    EXPECT_EQ(f.host.Invalidated[0], (TRect{30, 16, f.host.Width, 4 * 16}));
}

TEST(EditorCore, CaretAndSelectionClamping)
{
    EditorFixture f;
    f.setLines({"0123456789", "ab", "c"});
    f.edit.SetBlockBegin({50, 1});
    // In normal mode a block end stops one past the last character, so ten characters give 11.
    // Column mode below keeps 50, as its blocks may lie beyond the text.
    EXPECT_EQ(f.edit.BlockBegin(), BufferCoord(11, 1));
    f.edit.SetSelectionMode(smColumn);
    f.edit.SetBlockBegin({50, 1});
    EXPECT_EQ(f.edit.BlockBegin(), BufferCoord(50, 1));
    f.edit.SetSelectionMode(smNormal);
    f.edit.SetCaretXY({5, 99});
    EXPECT_EQ(f.edit.CaretY(), 3);
    f.edit.SetOption(eoScrollPastEol, false);
    f.edit.SetCaretXY({9, 2});
    // Without scrolling past the end of line, "ab" allows column 3 at most.
    EXPECT_EQ(f.edit.CaretXY(), BufferCoord(3, 2));
    f.edit.SetOption(eoScrollPastEol, true);
    f.edit.SetCaretXY({9, 2});
    f.edit.SetOption(eoScrollPastEol, false); // pulls the caret back
    EXPECT_EQ(f.edit.CaretXY(), BufferCoord(3, 2));
    f.edit.SetOptions(CodeDefaultOptions | Opt(eoNoSelection));
    f.edit.SetBlockBegin({1, 1});
    f.edit.SetBlockEnd({3, 1});
    EXPECT_FALSE(f.edit.SelAvail());
    // SetOptions replaces the whole set, which also lifts the selection ban. The caret can then
    // pass the default scroll width of 1024 on a line of ten characters.
    f.edit.SetOptions(CodeDefaultOptions | Opt(eoAutoSizeMaxScrollWidth));
    f.edit.SetCaretXY({2000, 1});
    EXPECT_EQ(f.edit.CaretX(), 2000);
}

TEST(EditorCore, LinesLongerThanTheScrollWidthStayReachable)
{
    EditorFixture f;
    f.setLines({QString(2000, 'a')});
    f.edit.SetCaretXY({1900, 1});
    EXPECT_EQ(f.edit.CaretX(), 1900);
    f.type("X");
    // indexOf counts from 0, so caret column 1900 is index 1899.
    EXPECT_EQ(f.edit.Lines()->Strings(0).indexOf('X'), 1899);
    f.cmd(ecLineEnd);
    EXPECT_EQ(f.edit.CaretX(), 2002);
    EXPECT_GE(f.edit.LeftChar() + f.edit.CharsInWindow(), 2002);
    // Past the longer of the two limits nothing is typed.
    f.edit.SetCaretXY({2100, 1});
    EXPECT_EQ(f.edit.CaretX(), 2002);
}

TEST(EditorCore, ScrollingLimits)
{
    EditorFixture f;
    f.setLines(Numbered(50));
    f.edit.SetTopLine(1000);
    // The window shows 20 rows, so the last full page of 50 lines starts at 50 - 20 + 1 = 31.
    EXPECT_EQ(f.edit.TopLine(), 31);
    f.edit.SetOption(eoScrollPastEof, true);
    f.edit.SetTopLine(1000);
    EXPECT_EQ(f.edit.TopLine(), 50);
    f.edit.SetTopLine(45);
    f.host.Scrolls.clear();
    f.host.Invalidated.clear();
    f.edit.SetTopLine(40); // fewer rows than the window shows: pixels move
    EXPECT_EQ(f.host.Scrolls.size(), 1u);
    f.edit.SetTopLine(1);
    // Going from 40 to 1 exceeds the 20 visible rows, so nothing is scrolled and the count stays;
    // the host is asked to repaint instead.
    EXPECT_EQ(f.host.Scrolls.size(), 1u);
    EXPECT_FALSE(f.host.Invalidated.empty());
    // Wheel: one notch of 120 is three lines; two halves make one notch.
    f.edit.SetTopLine(20);
    f.edit.DoMouseWheel(120, false, 3);
    EXPECT_EQ(f.edit.TopLine(), 17);
    f.edit.DoMouseWheel(60, false, 3);
    EXPECT_EQ(f.edit.TopLine(), 17);
    f.edit.DoMouseWheel(60, false, 3);
    EXPECT_EQ(f.edit.TopLine(), 14);
}

TEST(EditorCore, PropertyLimitsStatusAndModified)
{
    EditorFixture f;
    f.edit.SetTabWidth(0);
    EXPECT_EQ(f.edit.TabWidth(), 1);
    f.edit.SetTabWidth(300);
    EXPECT_EQ(f.edit.TabWidth(), 256);
    f.edit.SetMaxScrollWidth(0);
    EXPECT_EQ(f.edit.MaxScrollWidth(), 1);
    f.edit.SetExtraLineSpacing(2);
    EXPECT_EQ(f.edit.LineHeight(), 18);
    f.setLines({"abc", "def"});
    std::vector<TCodeStatusChanges> reports;
    f.edit.OnStatusChange = [&](TCustomCodeEdit *, TCodeStatusChanges c) { reports.push_back(c); };
    f.edit.IncPaintLock();
    f.edit.SetCaretXY({2, 1});
    f.edit.SetCaretXY({3, 2});
    f.edit.SetCaretXY({1, 1});
    EXPECT_TRUE(reports.empty());
    // Changes are gathered while the lock is held. Releasing it sends one report with the flags of
    // all three moves joined.
    f.edit.DecPaintLock();
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_TRUE(reports[0] & Sc(scCaretX));
    EXPECT_TRUE(reports[0] & Sc(scCaretY));
    // Saving sets a group break: one undo stops at the save point.
    f.type("xy");
    f.edit.SetModified(false);
    f.type("z");
    EXPECT_TRUE(f.edit.Modified());
    f.edit.Undo();
    // Without the break, "z" would join the typing before it, and the undo could run past the
    // saved state.
    EXPECT_EQ(f.edit.Lines()->Strings(0), QString("xyabc"));
    EXPECT_FALSE(f.edit.Modified());
    f.edit.SetReadOnly(true);
    // Read-only turns undo off in the editor, and calling it anyway leaves the text alone.
    EXPECT_FALSE(f.edit.CanUndo());
    f.edit.Undo();
    EXPECT_EQ(f.edit.Lines()->Strings(0), QString("xyabc"));
}

TEST(EditorPositions, DisplayColumnsAndCharacterIndexes)
{
    EditorFixture f;
    f.setLines({"\tx", QString::fromUtf8("中文a"), QString(QChar(0xE000)) + "b", "abc"});
    EXPECT_EQ(f.edit.BufferToDisplayPos({2, 1}).Column, 9);
    // With tab width 8 the tab fills cells 1 to 8, and each of them maps back to the tab itself.
    for (int col = 1; col <= 8; ++col)
        EXPECT_EQ(f.edit.DisplayToBufferPos({col, 1}).Char, 1) << col;
    EXPECT_EQ(f.edit.DisplayToBufferPos({9, 1}).Char, 2);
    // Each Chinese character takes two cells, so the third character starts at 1 + 2 + 2 = 5.
    EXPECT_EQ(f.edit.BufferToDisplayPos({3, 2}).Column, 5);
    EXPECT_EQ(f.edit.DisplayToBufferPos({4, 2}).Char, 2); // inside the second glyph
    // A private-use character in the text is one cell, not a filler.
    EXPECT_EQ(f.edit.BufferToDisplayPos({2, 3}).Column, 2);
    EXPECT_EQ(f.edit.Lines()->ExpandedStringLengths(2), 2);
    EXPECT_EQ(f.edit.Lines()->ExpandedStringLengths(1), 5);
    // Past the end each position counts one cell.
    EXPECT_EQ(f.edit.BufferToDisplayPos({6, 4}).Column, 6);
    EXPECT_EQ(f.edit.DisplayToBufferPos({9, 4}).Char, 9);

    EditorFixture g;
    g.setLines({"abc", "defg", "hi"});
    struct Case
    {
        int index;
        TBufferCoord pos;
    };
    const Case cases[] = {{0, {1, 1}}, {3, {4, 1}}, {4, {5, 1}}, {5, {1, 2}}, {11, {1, 3}}, {13, {3, 3}}, {99, {1, 4}}};
    for (const Case &c : cases) {
        EXPECT_EQ(g.edit.CharIndexToRowCol(c.index), c.pos) << c.index;
        // The text ends at index 13; 99 was limited, so its position cannot lead back to it.
        if (c.index < 14) {
            EXPECT_EQ(g.edit.RowColToCharIndex(c.pos), c.index) << c.index;
        }
    }
    g.edit.SetSelStart(5);
    g.edit.SetSelLength(2);
    EXPECT_EQ(g.edit.SelText(), QString("de"));
    EXPECT_EQ(g.edit.SelStart(), 5);
    EXPECT_EQ(g.edit.SelEnd(), 7);
    g.edit.SetSelLength(-3);
    // A negative length selects backwards from index 5: the two break characters and the "c"
    // before them.
    EXPECT_EQ(g.edit.SelText(), QString("c\r\n"));
    g.edit.SetSelStart(0);
    g.edit.SetSelLength(INT32_MAX); // wraps: up to the end of the text
    EXPECT_EQ(g.edit.SelText(), QString("abc\r\ndefg\r\nhi"));
    g.edit.SetSelectionMode(smColumn);
    g.edit.SetBlockBegin({3, 1});
    // Both ends have column 3, so the block has no width and no point lies in it, not even on its
    // edge.
    g.edit.SetBlockEnd({3, 3});
    for (int line = 1; line <= 3; ++line)
        for (int ch = 1; ch <= 5; ++ch)
            EXPECT_FALSE(g.edit.IsPointInSelection({ch, line}));
}

TEST(EditorCore, WordsHomeAndEnd)
{
    EditorFixture f;
    f.setLines({"    foo bar  ", "baz", " "});
    f.edit.SetOptions(CodeDefaultOptions | Opt(eoEnhanceHomeKey));
    f.edit.SetCaretXY({7, 1});
    // The first character that is not blank stands in column 5. The key goes there first, then to
    // column 1, and then alternates.
    const int homes[] = {5, 1, 5};
    for (int want : homes) {
        f.cmd(ecLineStart);
        EXPECT_EQ(f.edit.CaretX(), want);
    }
    // The text ends before column 12, and the trailing blanks end before 14; the End key
    // alternates between the two.
    const int ends[] = {12, 14, 12};
    for (int want : ends) {
        f.cmd(ecLineEnd);
        EXPECT_EQ(f.edit.CaretX(), want);
    }
    EXPECT_EQ(f.edit.NextWordPosEx({13, 1}), BufferCoord(1, 2)); // at or past the last char
    EXPECT_EQ(f.edit.NextWordPosEx({12, 1}), BufferCoord(14, 1));
    EXPECT_EQ(f.edit.NextWordPosEx({5, 1}), BufferCoord(9, 1));
    EXPECT_EQ(f.edit.PrevWordPosEx({9, 1}), BufferCoord(5, 1));
    EXPECT_EQ(f.edit.PrevWordPosEx({1, 2}), BufferCoord(14, 1));
    EXPECT_EQ(f.edit.GetWordAtRowCol({6, 1}), QString("foo"));
    // Column 8 is the blank right after "foo", and that does not count as touching the word.
    EXPECT_EQ(f.edit.GetWordAtRowCol({8, 1}), QString());
    f.edit.SetCaretXY({1, 1});
    f.cmd(ecLeft);
    EXPECT_EQ(f.edit.CaretXY(), BufferCoord(1, 1));
    f.edit.SetCaretXY({2, 3});
    f.cmd(ecDown);
    EXPECT_EQ(f.edit.CaretY(), 3);
}

TEST(EditorMarks, BookmarksFollowLines)
{
    EditorFixture f;
    f.setLines(Numbered(12));
    f.edit.SetBookMark(1, 1, 10);
    f.edit.SetCaretXY({1, 10});
    f.cmd(ecLineBreak);
    int x, y;
    ASSERT_TRUE(f.edit.GetBookMark(1, x, y));
    // Breaking at column 1 pushes the whole line down, and its mark goes along. The next break, at
    // column 3, leaves the line's start where it is, so the mark stays.
    EXPECT_EQ(y, 11);
    f.edit.SetCaretXY({3, 11});
    f.cmd(ecLineBreak);
    ASSERT_TRUE(f.edit.GetBookMark(1, x, y));
    EXPECT_EQ(y, 11);
    // Toggle on its own line removes it; on another line it moves.
    TBufferCoord at{1, 11};
    f.cmd(ecSetMarker0 + 3, QChar(0), &at);
    f.cmd(ecSetMarker0 + 3, QChar(0), &at);
    EXPECT_FALSE(f.edit.IsBookmark(3));
    f.cmd(ecSetMarker0 + 3, QChar(0), &at);
    TBufferCoord other{1, 2};
    f.cmd(ecSetMarker0 + 3, QChar(0), &other);
    ASSERT_TRUE(f.edit.GetBookMark(3, x, y));
    EXPECT_EQ(y, 2);
    f.cmd(ecGotoMarker0 + 3);
    EXPECT_EQ(f.edit.CaretY(), 2);
    // Deleting lines above moves marks up; marks in deleted lines gather.
    f.edit.DoLinesDeleted(1, 1);
    ASSERT_TRUE(f.edit.GetBookMark(3, x, y));
    EXPECT_EQ(y, 1);

    TCodeEditMarkList &marks = *f.edit.Marks();
    for (int i = 0; i < 20; ++i) {
        auto m = std::make_unique<TCodeEditMark>(&f.edit);
        m->SetLine(5);
        marks.Add(std::move(m));
    }
    TCodeEditMarks found;
    marks.GetMarksForLine(5, found);
    // With twenty marks on the line, the sixteenth slot must be filled.
    EXPECT_NE(found[15], nullptr);
    marks.ClearLine(2); // nothing there
    marks.ClearLine(5);
    marks.GetMarksForLine(5, found);
    // Clearing removes all twenty marks: if any were left on the line, the first slot would be
    // filled.
    EXPECT_EQ(found[0], nullptr);
    f.edit.SetBookMark(3, 1, 2);
    // A handler that sets the mark to null cancels the placement, so the mark count must not
    // change.
    f.edit.OnPlaceBookmark = [](TCustomCodeEdit *, TCodeEditMark *&m) { m = nullptr; };
    const int before = marks.Count();
    f.edit.SetBookMark(7, 1, 4);
    EXPECT_EQ(marks.Count(), before);
    EXPECT_FALSE(f.edit.IsBookmark(7));
    // A cancelled move keeps the bookmark where it was.
    f.edit.SetBookMark(3, 1, 4);
    // Resets the values left by earlier calls, so they cannot pass for a fresh result.
    x = y = 0;
    ASSERT_TRUE(f.edit.GetBookMark(3, x, y));
    EXPECT_EQ(y, 2);
}

TEST(EditorRescan, OnlyChangedStatesAreRescanned)
{
    EditorFixture f;
    CountingPas hl;
    f.edit.SetHighlighter(&hl);
    f.setLines(Numbered(1000, "ident"));
    f.edit.SetCaretXY({3, 10});
    hl.scanned = 0;
    f.type("x");
    EXPECT_EQ(hl.scanned, 1);
    hl.scanned = 0;
    f.edit.SetCaretXY({1, 10});
    f.type("{");
    // The open brace changes the end state of each following line, so all of 10 to 1000 are
    // scanned: 1000 - 10 + 1 = 991.
    EXPECT_EQ(hl.scanned, 991); // line 10 to the end
    EXPECT_EQ(f.edit.Lines()->Ranges(999), TCodePasHighlighter::rsBor);
    hl.scanned = 0;
    f.edit.SetCaretXY({1, 12});
    f.type("}");
    EXPECT_EQ(hl.scanned, 990 - 2 + 1); // from line 12 on, back to normal
    EXPECT_EQ(f.edit.Lines()->Ranges(999), TCodePasHighlighter::rsUnKnown);
    hl.scanned = 0;
    f.edit.Lines()->InsertLines(2, 5); // five new lines are scanned even if the first agrees
    EXPECT_GE(hl.scanned, 5);
    // The highlighter is declared after the fixture and destroyed before it, so it is detached
    // while both still exist.
    f.edit.SetHighlighter(nullptr);
}

TEST(EditorBracket, MatchingSkipsStringsAndComments)
{
    EditorFixture f;
    TCodePasHighlighter hl;
    f.edit.SetHighlighter(&hl);
    f.setLines({"f(a('(', b) { ) }, c)", "x < y > z", "{ a }"});
    EXPECT_EQ(f.edit.GetMatchingBracketEx({2, 1}), BufferCoord(21, 1));
    EXPECT_EQ(f.edit.GetMatchingBracketEx({21, 1}), BufferCoord(2, 1));
    // The bracket at column 4 pairs with 11, because the one in quotes at column 6 is skipped.
    EXPECT_EQ(f.edit.GetMatchingBracketEx({4, 1}), BufferCoord(11, 1));
    EXPECT_EQ(f.edit.GetMatchingBracketEx({3, 2}), BufferCoord(7, 2));
    // Position 0, 0 stands for no match; a column past the line end gives the same.
    EXPECT_EQ(f.edit.GetMatchingBracketEx({1, 3}), BufferCoord(0, 0)); // the brace closes inside the comment
    EXPECT_EQ(f.edit.GetMatchingBracketEx({99, 1}), BufferCoord(0, 0));
    f.edit.SetHighlighter(nullptr);
    // Now the quoted bracket opens a level that column 11 closes, so the match moves on to column
    // 15, inside the braces.
    EXPECT_EQ(f.edit.GetMatchingBracketEx({4, 1}), BufferCoord(15, 1)); // no highlighter: strings count
}
