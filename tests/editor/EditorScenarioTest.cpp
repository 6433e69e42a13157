// Editing scenarios: initial text, caret, selection and options, a list of
// commands, then the expected text, caret, selection and modified flag;
// each scenario is then undone to the start and redone to the end.
#include <gtest/gtest.h>

#include "tests/editor/EditorTestSupport.h"

namespace {
// Runs a table of small editing cases, each on a fresh editor. A row sets up text, options, caret
// and selection, RunSteps plays its commands, and the outcome is compared with the row's expected
// state. The history is then walked down to the start and up again, so each row also checks that
// its commands can be undone and redone without loss. A new case needs only a new row.
constexpr TCodeEditorOptions DEF = CodeDefaultOptions;

struct Step
{
    // ecChar and ecImeStr take the text below; for the other commands RunSteps ignores it and the
    // rows leave it empty.
    TCodeEditorCommand cmd;
    QString text; // typed characters for ecChar, the string for ecImeStr
};

struct Scenario
{
    const char *name;
    QStringList lines;
    // May lie beyond the end of the line: {10, 1} on "abc" leaves six blanks to fill before a
    // typed x, which lands at character 10 and moves the caret to 11. Characters are UTF-16 units,
    // so the caret after "a😀" is at 4, not 3.
    TBufferCoord caret;
    // The mode is not part of the row. A row that needs line or column selection sends
    // ecLineSelect or ecColumnSelect as its first step, after the block is in place.
    TBufferCoord selBegin, selEnd; // {0,0}: no selection
    // Replaces the whole option set, so rows start from DEF and add or mask out single options.
    TCodeEditorOptions options;
    // Steps share one history. Typing "ab", moving left and typing "x" gives two undo steps,
    // because the caret move closes the first group.
    std::vector<Step> steps;
    // Blanks and tabs count. A tab typed after "ab" must give six blanks to reach the stop at
    // column 8, and unindenting takes three blanks plus a tab as the same 8 columns as eight
    // blanks.
    QStringList expectLines;
    TBufferCoord expectCaret;
    // Needed when the selection does not end up collapsed at the caret. After ecMatchBracket on
    // "f(a(b), c)" the caret jumps from 2 to the closing bracket at 10 while both block ends stay
    // at 2.
    TBufferCoord expectSelBegin, expectSelEnd; // {0,0}: collapsed at the caret
    // A command that finds nothing to do must leave this false and record no undo step, as with
    // backspace at {1, 1}.
    bool expectModified;
    // Counts calls, not characters: "abc" typed with group undo is 1, without it 3.
    int undoSteps; // Undo calls until nothing is left; -1: not checked
};

// Plays the steps in order on the same editor. Nothing is reset between them, so the caret,
// selection and insert mode left by one step are what the next one starts from.
void RunSteps(EditorFixture &f, const std::vector<Step> &steps)
{
    for (const Step &s : steps) {
        // Sends one ecChar command for each character, which is what the grouping rows rely on:
        // "abc" is three commands whether they end up as one undo step or three.
        if (s.cmd == ecChar)
            f.type(s.text);
        else if (s.cmd == ecImeStr) {
            // The command gets a bare pointer with no length, so the text must end with a zero,
            // which utf16() provides, and z must stay alive until the call returns.
            QString z = s.text;
            f.cmd(ecImeStr, QChar(0), const_cast<char16_t *>(reinterpret_cast<const char16_t *>(z.utf16())));
        } else
            f.cmd(s.cmd);
    }
}

const Scenario scenarios[] = {
    {"type past the end fills with blanks", {"abc"}, {10, 1}, {}, {}, DEF, {{ecChar, "x"}},
     {"abc      x"}, {11, 1}, {}, {}, true, 1},
    {"typing groups into one undo step", {""}, {1, 1}, {}, {}, DEF, {{ecChar, "abc"}}, {"abc"}, {4, 1}, {}, {}, true, 1},
    {"typing without group undo", {""}, {1, 1}, {}, {}, DEF & ~Opt(eoGroupUndo), {{ecChar, "abc"}}, {"abc"}, {4, 1}, {}, {}, true, 3},
    {"caret move splits undo groups", {""}, {1, 1}, {}, {}, DEF, {{ecChar, "ab"}, {ecLeft, ""}, {ecChar, "x"}},
     {"axb"}, {3, 1}, {}, {}, true, 2},
    {"backspace at the very start does nothing", {"abc"}, {1, 1}, {}, {}, DEF, {{ecDeleteLastChar, ""}},
     {"abc"}, {1, 1}, {}, {}, false, 0},
    {"smart backspace to the outer indentation", {"    a", "        b"}, {9, 2}, {}, {}, DEF,
     {{ecDeleteLastChar, ""}}, {"    a", "    b"}, {5, 2}, {}, {}, true, 1},
    {"backspace joins lines", {"ab", "cd"}, {1, 2}, {}, {}, DEF, {{ecDeleteLastChar, ""}}, {"abcd"}, {3, 1}, {}, {}, true, 1},
    {"backspace removes a surrogate pair whole", {QString::fromUtf8("a😀")}, {4, 1}, {}, {}, DEF,
     {{ecDeleteLastChar, ""}}, {"a"}, {2, 1}, {}, {}, true, 1},
    {"delete joins the next line after filler blanks", {"ab", "cd"}, {5, 1}, {}, {}, DEF, {{ecDeleteChar, ""}},
     {"ab  cd"}, {5, 1}, {}, {}, true, 1},
    {"delete a character", {"abc"}, {2, 1}, {}, {}, DEF, {{ecDeleteChar, ""}}, {"ac"}, {2, 1}, {}, {}, true, 1},
    {"delete line keeps an empty last line", {"a", "b"}, {1, 2}, {}, {}, DEF, {{ecDeleteLine, ""}}, {"a", ""}, {1, 2}, {}, {}, true, 1},
    {"delete line on an empty last line does nothing", {"a", ""}, {1, 2}, {}, {}, DEF, {{ecDeleteLine, ""}},
     {"a", ""}, {1, 2}, {}, {}, false, 0},
    {"delete a middle line", {"a", "b", "c"}, {1, 2}, {}, {}, DEF, {{ecDeleteLine, ""}}, {"a", "c"}, {1, 2}, {}, {}, true, 1},
    {"enter splits with indentation", {"    abc"}, {6, 1}, {}, {}, DEF, {{ecLineBreak, ""}},
     {"    a", "    bc"}, {5, 2}, {}, {}, true, 1},
    {"enter at the end of an indented line", {"    abc"}, {8, 1}, {}, {}, DEF, {{ecLineBreak, ""}},
     {"    abc", "    "}, {5, 2}, {}, {}, true, 1},
    {"enter after the indentation keeps the head", {"    abc"}, {5, 1}, {}, {}, DEF, {{ecLineBreak, ""}},
     {"    ", "    abc"}, {5, 2}, {}, {}, true, 1},
    {"enter inside the indentation keeps the head", {"abc", "  de fg"}, {3, 2}, {}, {}, DEF, {{ecLineBreak, ""}},
     {"abc", "  ", "  de fg"}, {3, 3}, {}, {}, true, 1},
    {"enter on a blank line keeps its blanks", {"    "}, {5, 1}, {}, {}, DEF, {{ecLineBreak, ""}},
     {"    ", "    "}, {5, 2}, {}, {}, true, 1},
    {"enter after the indentation trims the head when trimming", {"    abc"}, {5, 1}, {}, {},
     DEF | Opt(eoTrimTrailingSpaces), {{ecLineBreak, ""}}, {"", "    abc"}, {5, 2}, {}, {}, true, 1},
    {"enter at the line start", {"abc"}, {1, 1}, {}, {}, DEF, {{ecLineBreak, ""}}, {"", "abc"}, {1, 2}, {}, {}, true, 1},
    {"insert line keeps the caret", {"abcd"}, {3, 1}, {}, {}, DEF, {{ecInsertLine, ""}}, {"ab", "cd"}, {3, 1}, {}, {}, true, 1},
    {"enter replaces a selection", {"abcdef"}, {2, 1}, {2, 1}, {5, 1}, DEF, {{ecLineBreak, ""}}, {"a", "ef"}, {1, 2}, {}, {}, true, 1},
    {"typing replaces a selection", {"abc", "def"}, {2, 1}, {2, 1}, {2, 2}, DEF, {{ecChar, "X"}}, {"aXef"}, {3, 1}, {}, {}, true, 1},
    {"typing replaces a line selection", {"abc", "def", "ghi"}, {1, 1}, {1, 1}, {1, 2}, DEF,
     {{ecLineSelect, ""}, {ecChar, "X"}}, {"Xghi"}, {2, 1}, {}, {}, true, 1},
    {"overwrite mode", {"abc"}, {2, 1}, {}, {}, DEF, {{ecToggleMode, ""}, {ecChar, "XY"}}, {"aXY"}, {4, 1}, {}, {}, true, 1},
    {"overwrite past the end", {"ab"}, {4, 1}, {}, {}, DEF, {{ecToggleMode, ""}, {ecChar, "Z"}}, {"ab Z"}, {5, 1}, {}, {}, true, 1},
    {"ime string past the end", {"ab"}, {5, 1}, {}, {}, DEF, {{ecImeStr, QString::fromUtf8("中文")}},
     {QString::fromUtf8("ab  中文")}, {7, 1}, {}, {}, true, 1},
    {"ime string replaces a selection", {"abcd"}, {2, 1}, {2, 1}, {4, 1}, DEF, {{ecImeStr, QString::fromUtf8("中")}},
     {QString::fromUtf8("a中d")}, {3, 1}, {}, {}, true, 1},
    {"tab inserts spaces to the next stop", {"ab"}, {3, 1}, {}, {}, DEF & ~Opt(eoSmartTabs), {{ecTab, ""}},
     {"ab      "}, {9, 1}, {}, {}, true, 1},
    {"smart tab aligns with the line above", {"begin  x := 1;", ""}, {1, 2}, {}, {}, DEF, {{ecTab, ""}},
     {"begin  x := 1;", "       "}, {8, 2}, {}, {}, true, 1},
    {"tab character without tabs to spaces", {"ab"}, {3, 1}, {}, {}, DEF & ~Opt(eoTabsToSpaces) & ~Opt(eoSmartTabs),
     {{ecTab, ""}}, {"ab\t"}, {4, 1}, {}, {}, true, 1},
    {"tab indents a selected block", {"a", "b", "c"}, {1, 3}, {1, 1}, {1, 3}, DEF | Opt(eoTabIndent), {{ecTab, ""}},
     {"        a", "        b", "c"}, {1, 3}, {9, 1}, {1, 3}, true, 1},
    {"shift tab at the line start does nothing", {"abc"}, {1, 1}, {}, {}, DEF, {{ecShiftTab, ""}}, {"abc"}, {1, 1}, {}, {}, false, 0},
    {"shift tab back to the previous stop", {"          x"}, {11, 1}, {}, {}, DEF & ~Opt(eoSmartTabs), {{ecShiftTab, ""}},
     {"        x"}, {9, 1}, {}, {}, true, 1},
    {"block indent stops before an end at character 1", {"a", "b", "c", "d", "e"}, {1, 5}, {1, 2}, {1, 5}, DEF,
     {{ecBlockIndent, ""}}, {"a", "        b", "        c", "        d", "e"}, {1, 5}, {9, 2}, {1, 5}, true, 1},
    {"block unindent of blanks and tabs", {"   \tx", "          y"}, {2, 2}, {1, 1}, {2, 2}, DEF,
     {{ecBlockUnindent, ""}}, {"x", "  y"}, {1, 2}, {1, 1}, {1, 2}, true, 1},
    {"block unindent with nothing to remove", {"x", "y"}, {2, 2}, {1, 1}, {2, 2}, DEF, {{ecBlockUnindent, ""}},
     {"x", "y"}, {2, 2}, {1, 1}, {2, 2}, false, 0},
    {"toggle case of a word", {"HeLLo world"}, {2, 1}, {}, {}, DEF, {{ecToggleCase, ""}}, {"hEllO world"}, {2, 1}, {}, {}, true, 1},
    {"title case", {"HELLO"}, {3, 1}, {}, {}, DEF, {{ecTitleCase, ""}}, {"Hello"}, {3, 1}, {}, {}, true, 1},
    {"upper case block without selection", {"abc"}, {1, 1}, {}, {}, DEF, {{ecUpperCaseBlock, ""}}, {"Abc"}, {2, 1}, {}, {}, true, 1},
    {"lower case block keeps the selection", {"ABCD"}, {4, 1}, {2, 1}, {4, 1}, DEF, {{ecLowerCaseBlock, ""}},
     {"AbcD"}, {4, 1}, {2, 1}, {4, 1}, true, 1},
    {"delete word", {"foo bar"}, {1, 1}, {}, {}, DEF, {{ecDeleteWord, ""}}, {"bar"}, {1, 1}, {}, {}, true, 1},
    {"delete word in virtual space on the last line keeps the text", {"abc"}, {10, 1}, {}, {}, DEF,
     {{ecDeleteWord, ""}}, {"abc"}, {10, 1}, {}, {}, false, 0},
    {"delete word in virtual space joins the next line", {"abc", "def"}, {6, 1}, {}, {}, DEF, {{ecDeleteWord, ""}},
     {"abc  def"}, {6, 1}, {}, {}, true, 1},
    {"delete to the end of the line", {"abcdef"}, {3, 1}, {}, {}, DEF, {{ecDeleteEOL, ""}}, {"ab"}, {3, 1}, {}, {}, true, 1},
    {"delete the last word", {"foo bar"}, {8, 1}, {}, {}, DEF, {{ecDeleteLastWord, ""}}, {"foo "}, {5, 1}, {}, {}, true, 1},
    {"delete to the line start", {"foo bar"}, {5, 1}, {}, {}, DEF, {{ecDeleteBOL, ""}}, {"bar"}, {1, 1}, {}, {}, true, 1},
    {"column selection typed over", {"abcd", "efgh"}, {2, 2}, {2, 1}, {3, 2}, DEF,
     {{ecColumnSelect, ""}, {ecChar, "X"}}, {"aXcd", "egh"}, {3, 1}, {}, {}, true, 1},
    {"select all then type", {"abc", "def"}, {1, 1}, {}, {}, DEF, {{ecSelectAll, ""}, {ecChar, "z"}}, {"z"}, {2, 1}, {}, {}, true, 1},
    {"undo then a new change empties redo", {"a"}, {2, 1}, {}, {}, DEF, {{ecChar, "b"}, {ecUndo, ""}, {ecChar, "c"}},
     {"ac"}, {3, 1}, {}, {}, true, 1},
    {"selection by keys", {"abc def"}, {1, 1}, {}, {}, DEF, {{ecSelWordRight, ""}, {ecSelRight, ""}}, {"abc def"},
     {6, 1}, {1, 1}, {6, 1}, false, 0},
    {"enter under trimming keeps a tab head for undo", {"\tx"}, {2, 1}, {}, {}, DEF | Opt(eoTrimTrailingSpaces),
     {{ecLineBreak, ""}}, {"", "        x"}, {9, 2}, {}, {}, true, 1},
    {"case of one character in line selection mode", {"ab", "cd"}, {1, 1}, {}, {}, DEF,
     {{ecLineSelect, ""}, {ecUpperCaseBlock, ""}}, {"Ab", "cd"}, {2, 1}, {}, {}, true, 1},
    {"match bracket", {"f(a(b), c)"}, {2, 1}, {}, {}, DEF, {{ecMatchBracket, ""}}, {"f(a(b), c)"}, {10, 1}, {2, 1}, {2, 1}, false, 0},
};
} // namespace

// Uses EXPECT throughout, so a failing row is reported under its name and the remaining rows still
// run.
TEST(EditorScenarios, Table)
{
    for (const Scenario &s : scenarios) {
        SCOPED_TRACE(s.name);
        EditorFixture f;
        f.setLines(s.lines);
        f.edit.SetOptions(s.options);
        f.edit.SetCaretXY(s.caret);
        // Without a selection the block is left as SetCaretXY put it. With one, the caret and the
        // block are set separately, since the caret may stand at either end of the block.
        if (s.selBegin.Line > 0) {
            f.edit.SetBlockBegin(s.selBegin);
            f.edit.SetBlockEnd(s.selEnd);
        }
        // Read back from the editor instead of joined from the row, so the comparison after undo
        // sees the same line ends.
        const QString initial = f.edit.Text();
        RunSteps(f, s.steps);
        EXPECT_EQ(f.lines(), s.expectLines);
        EXPECT_EQ(f.edit.CaretXY(), s.expectCaret) << f.edit.CaretX() << "," << f.edit.CaretY();
        // Falls back to the caret for rows with no expected selection: a caret expected at {11, 1}
        // makes both block ends expected at {11, 1} too.
        const TBufferCoord eb = s.expectSelBegin.Line > 0 ? s.expectSelBegin : s.expectCaret;
        const TBufferCoord ee = s.expectSelEnd.Line > 0 ? s.expectSelEnd : s.expectCaret;
        EXPECT_EQ(f.edit.BlockBegin(), eb) << f.edit.BlockBegin().Char << "," << f.edit.BlockBegin().Line;
        EXPECT_EQ(f.edit.BlockEnd(), ee) << f.edit.BlockEnd().Char << "," << f.edit.BlockEnd().Line;
        EXPECT_EQ(f.edit.Modified(), s.expectModified);
        // Taken before the undo loop, since this is the state that redo has to reach again.
        const QString final = f.edit.Text();
        int undos = 0;
        // The cap ends the loop if the list never empties; the step count then fails the row.
        while (f.edit.CanUndo() && undos < 1000) {
            f.edit.Undo();
            ++undos;
        }
        if (s.undoSteps >= 0) {
            EXPECT_EQ(undos, s.undoSteps);
        }
        EXPECT_EQ(f.edit.Text(), initial) << "after undo";
        // Undoing back to the start must clear the flag as well as restore the text.
        EXPECT_FALSE(f.edit.Modified());
        int redos = 0;
        while (f.edit.CanRedo() && redos < 1000) {
            f.edit.Redo();
            ++redos;
        }
        EXPECT_EQ(f.edit.Text(), final) << "after redo";
    }
}
