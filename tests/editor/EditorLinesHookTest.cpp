// One editor showing and editing another's buffer: edits land in the
// owner's lines and undo list, the owner still hears of them, and the buffer
// goes back whole when it is returned or its owner is destroyed.
#include <gtest/gtest.h>

#include <memory>

#include "report/editor/CodeHighlighterPas.h"
#include "tests/editor/EditorTestSupport.h"

TEST(EditorLinesHook, ABorrowedBufferIsEditedWithItsOwnerStillTold)
{
    EditorFixture owner, other;
    owner.setLines({"begin", "end."});
    other.setLines({"mine"});
    int ownerChanges = 0, otherChanges = 0;
    owner.edit.OnChange = [&](TCustomCodeEdit *) { ++ownerChanges; };
    other.edit.OnChange = [&](TCustomCodeEdit *) { ++otherChanges; };

    other.edit.SetLinesPointer(&owner.edit);
    EXPECT_EQ(other.edit.ChainedEditor(), &owner.edit);
    EXPECT_EQ(other.lines(), QStringList({"begin", "end."}));
    EXPECT_EQ(other.edit.UndoList(), owner.edit.UndoList());
    other.edit.SetCaretXY(BufferCoord(6, 1));
    other.type(";");
    // The owner's buffer holds the edit, and both editors heard of it.
    EXPECT_EQ(owner.lines(), QStringList({"begin;", "end."}));
    EXPECT_EQ(ownerChanges, 1);
    EXPECT_EQ(otherChanges, 1);
    EXPECT_TRUE(owner.edit.CanUndo());
    // A line the other editor breaks moves the owner's view as well: both
    // repaint from the changed line.
    owner.host.Invalidated.clear();
    other.cmd(ecLineBreak, QChar(13));
    EXPECT_EQ(owner.lines(), QStringList({"begin;", "", "end."}));
    EXPECT_FALSE(owner.host.Invalidated.empty());
    // Undone from the owner: one shared history.
    owner.edit.Undo();
    owner.edit.Undo();
    EXPECT_EQ(other.lines(), QStringList({"begin", "end."}));
    EXPECT_TRUE(other.edit.CanRedo());

    // Given back: the other editor shows its own lines again, and the
    // owner's events are the owner's alone.
    other.edit.RemoveLinesPointer();
    EXPECT_EQ(other.edit.ChainedEditor(), nullptr);
    EXPECT_EQ(other.lines(), QStringList({"mine"}));
    EXPECT_FALSE(other.edit.CanRedo());
    const int before = otherChanges;
    owner.edit.SetCaretXY(BufferCoord(1, 1));
    owner.type("x");
    EXPECT_EQ(owner.lines(), QStringList({"xbegin", "end."}));
    EXPECT_EQ(otherChanges, before);
    other.edit.SetCaretXY(BufferCoord(1, 1));
    other.type("y");
    EXPECT_EQ(other.lines(), QStringList({"ymine"}));
    EXPECT_EQ(owner.lines(), QStringList({"xbegin", "end."}));
}

TEST(EditorLinesHook, HookingAgainGivesTheFirstBufferBackAndHighlightingFollows)
{
    EditorFixture a, b, c;
    TCodePasHighlighter pas;
    a.edit.SetHighlighter(&pas);
    c.edit.SetHighlighter(&pas);
    a.setLines({"begin", "end."});
    b.setLines({"b"});
    int aChanges = 0, bChanges = 0;
    a.edit.OnChange = [&](TCustomCodeEdit *) { ++aChanges; };
    b.edit.OnChange = [&](TCustomCodeEdit *) { ++bChanges; };
    c.edit.SetLinesPointer(&a.edit);
    c.edit.HookTextBuffer(b.edit.Lines(), b.edit.UndoList(), b.edit.RedoList());
    EXPECT_EQ(c.edit.ChainedEditor(), nullptr);
    EXPECT_EQ(c.lines(), QStringList({"b"}));
    c.type("{");
    EXPECT_EQ(b.lines(), QStringList({"{b"}));
    EXPECT_EQ(bChanges, 1);
    // a's buffer is a's again: typing there reaches a alone.
    a.type("x");
    EXPECT_EQ(aChanges, 1);
    EXPECT_EQ(c.lines(), QStringList({"{b"}));
    // The lines c scanned with its highlighter hold its states: an opened
    // comment leaves the line in a state other than never scanned.
    EXPECT_NE(b.edit.Lines()->Ranges(0), CodeRangeUnscanned);
    c.edit.UnHookTextBuffer();
    EXPECT_TRUE(c.lines().isEmpty());
}

TEST(EditorLinesHook, TheOwnersDestructionGivesTheBufferBack)
{
    EditorFixture other;
    other.setLines({"own"});
    {
        auto owner = std::make_unique<EditorFixture>();
        owner->setLines({"lent"});
        other.edit.SetLinesPointer(&owner->edit);
        EXPECT_EQ(other.lines(), QStringList({"lent"}));
    }
    EXPECT_EQ(other.edit.ChainedEditor(), nullptr);
    EXPECT_EQ(other.lines(), QStringList({"own"}));
    other.type("z");
    EXPECT_EQ(other.lines(), QStringList({"zown"}));
    // And a borrower destroyed first leaves the owner's events as they were.
    EditorFixture owner;
    int changes = 0;
    owner.edit.OnChange = [&](TCustomCodeEdit *) { ++changes; };
    {
        EditorFixture borrower;
        borrower.edit.SetLinesPointer(&owner.edit);
    }
    owner.type("q");
    EXPECT_EQ(owner.lines(), QStringList({"q"}));
    EXPECT_EQ(changes, 1);
}
