// Line buffer, undo list and text helpers.
#include <gtest/gtest.h>

#include <QStringList>

#include "platform/core/Strings.h"
#include "report/editor/CodeEditMiscProcs.h"
#include "report/editor/CodeEditTextBuffer.h"

using namespace codeedit;

namespace {
// Writes one text per event in firing order, so a test checks both which events come and how they
// nest. The handlers capture this, so a recorder must not be copied or moved once attached.
struct Recorder
{
    QStringList log;
    void attach(TCodeEditStringList &l)
    {
        l.OnChanging = [this](TObject *) { log << "changing"; };
        l.OnChange = [this](TObject *) { log << "change"; };
        l.OnCleared = [this](TObject *) { log << "cleared"; };
        l.OnInserted = [this](TObject *, int i, int n) { log << QStringLiteral("inserted %1 %2").arg(i).arg(n); };
        l.OnDeleted = [this](TObject *, int i, int n) { log << QStringLiteral("deleted %1 %2").arg(i).arg(n); };
        l.OnPutted = [this](TObject *, int i, int n) { log << QStringLiteral("putted %1 %2").arg(i).arg(n); };
    }
};

// Two cells for CJK ideographs, like the editor's own width function.
int TwoCellsForCjk(const QString &s)
{
    // Only U+4E00 to U+9FFF counts double: 中文 gives 4, while a tab or a Latin letter gives 1.
    int w = 0;
    for (QChar c : s)
        w += (c.unicode() >= 0x4E00 && c.unicode() <= 0x9FFF) ? 2 : 1;
    return w;
}
} // namespace

TEST(CodeEditStringList, TextSetterSplitsAndPicksFileFormat)
{
    struct Case
    {
        QString text;
        QStringList lines;
        TCodeEditFileFormat format;
    };
    // In these rows a text holding both CR and LF gives sffDos, whatever their order, and \n\r
    // counts as two breaks, hence the empty line between a and b. A final break opens one more
    // empty line, so "w\n\n" is three lines. The empty text gives no line at all.
    const Case cases[] = {
        {"", {}, sffDos},
        {"ab\r\ncd", {"ab", "cd"}, sffDos},
        {"ab\rcd", {"ab", "cd"}, sffMac},
        {"ab\ncd", {"ab", "cd"}, sffUnix},
        {"w\n\n", {"w", "", ""}, sffUnix},
        {"a\n\rb", {"a", "", "b"}, sffDos},
        {QString("a") + QChar(0x2028) + "b", {"a", "b"}, sffUnicode},
        {"a\r\nb\nc", {"a", "b", "c"}, sffDos},
    };
    for (const Case &c : cases) {
        TCodeEditStringList l;
        l.SetText(c.text);
        QStringList got;
        for (int i = 0; i < l.Count(); ++i)
            got << l.Strings(i);
        EXPECT_EQ(got, c.lines) << c.text.toStdString();
        EXPECT_EQ(l.FileFormat(), c.format) << c.text.toStdString();
    }
}

TEST(CodeEditStringList, TextEndsEveryLineWithTheBreakAndRoundTripsThroughAStringList)
{
    // The script is kept in a string list, which drops one final break when
    // it reads a text: what the buffer gives is read back line for line, an
    // empty last line included, however often it goes round.
    struct Case
    {
        QStringList lines;
        TCodeEditFileFormat format;
        QString text;
    };
    const Case cases[] = {
        {{}, sffDos, ""},
        {{"x"}, sffDos, "x\r\n"},
        {{"a", "", ""}, sffDos, "a\r\n\r\n\r\n"},
        {{"", ""}, sffDos, "\r\n\r\n"},
        {{"a", "b"}, sffUnix, "a\nb\n"},
    };
    for (const Case &c : cases) {
        TCodeEditStringList l;
        for (const QString &line : c.lines)
            l.Add(line);
        l.SetFileFormat(c.format);
        EXPECT_EQ(l.Text(), c.text) << c.lines.join('|').toStdString();
        // Traced for a and two empty lines: the buffer gives "a\r\n\r\n\r\n", the string list
        // reads three lines from it, and after one break is chopped the buffer splits "a\r\n\r\n"
        // into the same three. Without the chop the buffer would gain an empty line on every
        // round.
        for (int round = 0; round < 3; ++round) {
            TStringList stored;
            stored.SetText(l.Text());
            QStringList got;
            for (int i = 0; i < stored.Count(); ++i)
                got << stored.Strings(i);
            EXPECT_EQ(got, c.lines) << c.lines.join('|').toStdString();
            // Loading drops the break after the last line, as the script
            // page does, and gives the buffer the same lines back.
            QString text = stored.Text();
            if (text.endsWith(QLatin1String("\r\n")))
                text.chop(2);
            l.SetText(text);
            // SetText takes the format from the text it reads, so the row's own format has to be
            // put back before the next round.
            l.SetFileFormat(c.format);
        }
        EXPECT_EQ(l.Count(), c.lines.size()) << c.lines.join('|').toStdString();
    }
}

TEST(CodeEditStringList, EventsPerOperation)
{
    TCodeEditStringList l;
    Recorder r;
    r.attach(l);
    l.SetStrings(0, "first"); // Put on an empty list appends
    EXPECT_EQ(r.log, QStringList({"changing", "inserted 0 1", "change"}));
    r.log.clear();
    l.Add("b");
    l.Add("c");
    // Index Count() is accepted and appends, so the list now holds first, b, c and d.
    l.SetStrings(l.Count(), "d");
    r.log.clear();
    l.SetStrings(1, "B");
    EXPECT_EQ(r.log, QStringList({"changing", "putted 1 1", "change"}));
    r.log.clear();
    l.DeleteLines(2, 5); // cut to the two lines that exist; reported after the bracket
    EXPECT_EQ(r.log, QStringList({"changing", "change", "deleted 2 2"}));
    EXPECT_EQ(l.Count(), 2);
    r.log.clear();
    // Deleting no lines returns before the changing/change pair, so listeners hear nothing.
    l.DeleteLines(0, 0);
    EXPECT_TRUE(r.log.isEmpty());
    // A range change moves no line: only the pair is sent, without an event naming a line.
    l.SetRanges(0, 7);
    EXPECT_EQ(r.log, QStringList({"changing", "change"}));
    r.log.clear();
    l.Clear();
    EXPECT_EQ(r.log, QStringList({"changing", "cleared", "change"}));
}

TEST(CodeEditStringList, BadIndexesRaiseAndChangeNothing)
{
    TCodeEditStringList l;
    l.SetText("a\r\nb");
    struct Case
    {
        const char *what;
        std::function<void()> call;
    };
    // The list has two lines, so index 2 is already out of range for Delete, DeleteLines,
    // SetObjects and SetRanges. For SetStrings it is the append position, so that call needs 3 to
    // fail. The calls share one list, and the text is compared after each of them, so a partial
    // change shows up at the call that made it.
    const Case cases[] = {
        {"Delete(Count)", [&] { l.Delete(2); }},
        {"Delete(-1)", [&] { l.Delete(-1); }},
        {"DeleteLines", [&] { l.DeleteLines(2, 1); }},
        {"Exchange", [&] { l.Exchange(0, 5); }},
        {"Insert", [&] { l.Insert(3, "x"); }},
        {"InsertLines", [&] { l.InsertLines(-1, 2); }},
        {"Put", [&] { l.SetStrings(3, "x"); }},
        {"PutObject", [&] { l.SetObjects(2, nullptr); }},
        {"Ranges", [&] { l.SetRanges(2, 1); }},
    };
    for (const Case &c : cases) {
        // Caught by hand because the message is checked as well as the type; an exception of
        // another type leaves the loop and fails the test.
        try {
            c.call();
            ADD_FAILURE() << c.what << " did not raise";
        } catch (const ECodeEditStringList &e) {
            EXPECT_TRUE(e.Message().startsWith("Invalid stringlist index")) << c.what;
        }
        EXPECT_EQ(l.Text(), QString("a\r\nb\r\n")) << c.what;
    }
    // Reads outside the range never raise.
    EXPECT_EQ(l.Strings(9), QString());
    EXPECT_EQ(l.ExpandedStrings(-1), QString());
    EXPECT_EQ(l.ExpandedStringLengths(9), 0);
    EXPECT_EQ(l.Ranges(9), 0);
}

TEST(CodeEditStringList, NewLinesAreUnscannedAndPutKeepsRange)
{
    TCodeEditStringList l;
    l.Add("a");
    EXPECT_EQ(l.Ranges(0), CodeRangeUnscanned);
    l.SetRanges(0, 3);
    l.SetStrings(0, "b");
    EXPECT_EQ(l.Ranges(0), 3);
    l.InsertLines(0, 2);
    EXPECT_EQ(l.Ranges(0), CodeRangeUnscanned);
    EXPECT_EQ(l.Capacity(), 3);
}

TEST(CodeEditStringList, ExpandedLengthDoesNotDependOnCallHistory)
{
    TCodeEditStringList l(&TwoCellsForCjk);
    l.Add(QString::fromUtf8("中文"));
    // The very first question already counts the wide cells.
    EXPECT_EQ(l.ExpandedStringLengths(0), 4);
    EXPECT_EQ(l.ExpandedStrings(0), QString::fromUtf8("中文"));
    EXPECT_EQ(l.ExpandedStringLengths(0), 4);
    l.Add("a\tb");
    // The tab starts after one cell and runs to the next multiple of 4, so it fills three cells: 1
    // + 3 + 1 = 5. The expanded text fills them with tab characters, not blanks.
    l.SetTabWidth(4);
    EXPECT_EQ(l.ExpandedStrings(1), QString("a\t\t\tb"));
    EXPECT_EQ(l.ExpandedStringLengths(1), 5);
}

TEST(CodeEditStringList, LongestLine)
{
    TCodeEditStringList l;
    l.SetText("ab\r\nabcd\r\nabcd\r\nx");
    EXPECT_EQ(l.LengthOfLongestLine(), 4);
    l.Exchange(1, 3); // the cache follows its line
    EXPECT_EQ(l.LengthOfLongestLine(), 4);
    // After the exchange the lines are ab, x, abcd, abcd, so this removes both longest lines and
    // leaves ab. The cached index must not outlive the line it points to.
    l.DeleteLines(1, 3);
    EXPECT_EQ(l.LengthOfLongestLine(), 2);
    l.Clear();
    EXPECT_EQ(l.LengthOfLongestLine(), 0);
    l.Add("");
    EXPECT_EQ(l.LengthOfLongestLine(), 0);
}

TEST(CodeEditStringList, SameTabWidthKeepsCachedWidths)
{
    TCodeEditStringList l;
    l.Add("a\tb");
    EXPECT_EQ(l.ExpandedStringLengths(0), 8 + 1);
    l.SetTabWidth(8);
    EXPECT_FALSE(l.Flags(0) & TCodeEditStringList::sfExpandedLengthUnknown);
    // A real change marks the cached width unknown, and the next question works it out again: at
    // width 2 the tab fills one cell, so 1 + 1 + 1 = 3.
    l.SetTabWidth(2);
    EXPECT_TRUE(l.Flags(0) & TCodeEditStringList::sfExpandedLengthUnknown);
    EXPECT_EQ(l.ExpandedStringLengths(0), 3);
}

TEST(CodeEditStringList, CapacityGrowthAndRefusal)
{
    TCodeEditStringList l;
    // 17 lines, one past 16, need the second step to 32. The 48 added next make 65, one past 64,
    // and 80 is 64 plus a quarter of it.
    for (int i = 0; i < 17; ++i)
        l.Add("x");
    EXPECT_EQ(l.Capacity(), 32);
    for (int i = 0; i < 64 - 17 + 1; ++i)
        l.Add("x");
    EXPECT_EQ(l.Capacity(), 80); // above 64: grows by a quarter
    // A capacity below the number of lines held is refused instead of cutting lines off.
    EXPECT_THROW(l.SetCapacity(3), EListError);
}

TEST(CodeEditUndoList, NumbersBlocksBreaksAndCap)
{
    TCodeEditUndoList u;
    EXPECT_FALSE(u.CanUndo());
    EXPECT_EQ(u.LastChangeReason(), crNothing);
    EXPECT_TRUE(u.InitialState());
    int added = 0;
    u.OnAddedUndo = [&](TCodeEditUndoList *) { ++added; };
    const TBufferCoord p{1, 1};
    for (int i = 0; i < 3; ++i)
        u.AddChange(crInsert, p, p, "", smNormal);
    EXPECT_EQ(u.Items(0)->ChangeNumber(), 1);
    EXPECT_EQ(u.Items(2)->ChangeNumber(), 3);
    // Everything between the outer BeginBlock and its EndBlock shares number 4. The inner pair
    // only nests: its EndBlock must not close the block, or the insert after it would get a number
    // of its own.
    u.BeginBlock();
    u.AddChange(crInsert, p, p, "", smNormal);
    u.BeginBlock();
    u.AddChange(crDelete, p, p, "", smNormal);
    u.EndBlock();
    u.AddChange(crInsert, p, p, "", smNormal);
    u.EndBlock();
    EXPECT_EQ(u.Items(3)->ChangeNumber(), 4);
    EXPECT_EQ(u.Items(5)->ChangeNumber(), 4);
    u.AddChange(crInsert, p, p, "", smNormal);
    EXPECT_EQ(u.Items(6)->ChangeNumber(), 5);
    EXPECT_EQ(added, 3 + 3 + 1 + 1); // the closing block reports once more
    // Two breaks in a row are stored as one, so the seven changes become eight items and not nine.
    u.AddGroupBreak();
    u.AddGroupBreak();
    EXPECT_EQ(u.ItemCount(), 8);
    EXPECT_EQ(added, 8); // breaks are not reported
    // A change made while locked is dropped, not queued. The second Unlock has no Lock to match,
    // and the count must stay at 8 all the same.
    u.Lock();
    u.AddChange(crInsert, p, p, "", smNormal);
    u.Unlock();
    u.Unlock();
    EXPECT_EQ(u.ItemCount(), 8);
    // Lowering the cap trims the list at once. With items gone the start can no longer be reached,
    // which FullUndoImpossible records until Clear.
    u.SetMaxUndoActions(2);
    EXPECT_EQ(u.ItemCount(), 2);
    EXPECT_TRUE(u.FullUndoImpossible);
    u.Clear();
    EXPECT_FALSE(u.FullUndoImpossible);
}

TEST(CodeEditUndoList, InitialStateFollowsTheSavePoint)
{
    TCodeEditUndoList u;
    const TBufferCoord p{1, 1};
    u.AddChange(crInsert, p, p, "", smNormal);
    u.AddChange(crInsert, p, p, "", smNormal);
    // Marks the state after the second change as the saved one. A third change leaves that state,
    // and popping it comes back to it.
    u.SetInitialState(true);
    u.AddChange(crInsert, p, p, "", smNormal);
    EXPECT_FALSE(u.InitialState());
    u.PopItem();
    EXPECT_TRUE(u.InitialState());
    u.SetInitialState(false);
    EXPECT_FALSE(u.InitialState());
}

TEST(CodeEditUndoList, NoStateNeverMatchesANewChange)
{
    TCodeEditUndoList u;
    const TBufferCoord p{1, 1};
    for (int i = 0; i < 3; ++i)
        u.AddChange(crInsert, p, p, "", smNormal);
    u.SetInitialState(true);
    u.SetInitialState(false); // no state matches, whatever numbers come
    for (int i = 0; i < 3; ++i) {
        u.AddChange(crInsert, p, p, "", smNormal);
        EXPECT_FALSE(u.InitialState());
        // Number 0 is never given to a change, so it cannot be mistaken for a real one.
        EXPECT_NE(u.PeekItem()->ChangeNumber(), 0);
    }
}

TEST(CodeEditMiscProcs, TabExpansionAndCaretColumns)
{
    bool hasTabs = false;
    EXPECT_EQ(GetBestConvertTabsProcEx(4)("a\tb", 4, hasTabs), QString("a\t\t\tb"));
    EXPECT_TRUE(hasTabs);
    EXPECT_EQ(GetBestConvertTabsProcEx(8)("a\tb", 8, hasTabs), QString("a") + QString(7, '\t') + "b");
    // At width 1 the tab turns into a blank, unlike the filler tabs of the wider cases; this width
    // is in neither of the lists below.
    EXPECT_EQ(GetBestConvertTabsProcEx(1)("a\tb", 1, hasTabs), QString("a b"));
    EXPECT_EQ(GetBestConvertTabsProcEx(3)("a\tb", 3, hasTabs), QString("a\t\tb"));
    // Powers of two and other widths get different converters, which have to expand by the same
    // rule; comparing the function pointers checks the choice itself.
    for (int w : {2, 4, 8, 65536})
        EXPECT_EQ(GetBestConvertTabsProcEx(w), &ConvertTabs2nEx) << w;
    for (int w : {3, 6, 12})
        EXPECT_EQ(GetBestConvertTabsProcEx(w), &ConvertTabsEx) << w;
    // Both index and column count from 1. The tab fills columns 2 to 4, so b, the third character,
    // stands at 5. Index 6 lies past the end, where each further position adds one column: 6, 7,
    // 8.
    EXPECT_EQ(CharIndex2CaretPos(3, 4, "a\tb"), 5);
    EXPECT_EQ(CharIndex2CaretPos(6, 4, "a\tb"), 8);
    EXPECT_EQ(CharIndex2CaretPos(1, 4, "a\tb"), 1);
    EXPECT_EQ(GetExpandedLength("a\tb\t", 4), 8);
    int calls = 0;
    // Accepts every character and counts its calls, so a result of 0 together with no calls shows
    // that a start before the first or after the last character is refused before the text is
    // read.
    auto test = [&](QChar) { ++calls; return true; };
    EXPECT_EQ(StrScanForCharInCategory("abc", 0, test), 0);
    EXPECT_EQ(StrScanForCharInCategory("abc", 4, test), 0);
    EXPECT_EQ(StrRScanForCharInCategory("abc", 4, test), 0);
    EXPECT_EQ(calls, 0);
    EXPECT_EQ(WideTrim(" \t \t"), QString());
    EXPECT_EQ(WideTrim(" a b\t"), QString("a b"));
    // Full upper-casing would turn ß into SS and give seven characters, which would shift every
    // column after it.
    EXPECT_EQ(CodeWideUpperCase(QString::fromUtf8("straße")).size(), 6); // length kept
}
