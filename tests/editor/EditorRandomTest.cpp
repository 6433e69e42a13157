// Seeded random editing: after every command the stored highlighter ranges
// equal a full rescan, and undoing everything gives the starting text back
// (redoing everything gives the final text).
#include <gtest/gtest.h>

#include <random>

#include "report/editor/CodeHighlighterPas.h"
#include "tests/editor/EditorTestSupport.h"

namespace {
// Runs an editor with a Pascal highlighter through 60 repeatable series of 150 random commands.
// One generator per seed picks the caret jumps, commands and typed characters, so a failing seed
// replays exactly. After each command a second highlighter rescans the buffer to check the ranges
// stored with the lines. At the end the history is run to its last state, back to the start and
// forward again, and the text is compared at both ends.
const QStringList StartText = {
    "program Demo;", "{ header", "  comment }", "var", "  s: string; // note", "begin",
    "    s := 'it''s (* not *)';", "  asm", "    mov eax, 1", "  end;", "\tx := $1F + 1.5e3;",
    QString::fromUtf8("  s := '中文';"), "end.",
};

// Scans with a highlighter of its own, so the one attached to the editor keeps its state. The
// range is reset once and then carried from line to line; the first differing line is reported,
// and an empty result means agreement.
QString FullRescanMismatch(TCustomCodeEdit &e)
{
    TCodePasHighlighter h;
    h.ResetRange();
    for (int i = 0; i < e.Lines()->Count(); ++i) {
        h.SetLine(e.Lines()->Strings(i), i);
        h.NextToEol();
        if (h.GetRange() != e.Lines()->Ranges(i))
            return QStringLiteral("line %1: stored %2, rescan %3").arg(i).arg(e.Lines()->Ranges(i)).arg(h.GetRange());
    }
    return QString();
}

// Holds characters that open and close comments and strings, so a single keystroke can change the
// range of the lines below it.
const QString Alphabet = QStringLiteral("ab ({*})'/;\t\u4E2Dend");

// ecChar fills 4 of the 42 slots, so typing is drawn about four times as often as another command.
const TCodeEditorCommand Commands[] = {
    ecChar, ecChar, ecChar, ecChar, ecLineBreak, ecDeleteLastChar, ecDeleteChar, ecDeleteWord,
    ecDeleteLastWord, ecDeleteLine, ecDeleteEOL, ecDeleteBOL, ecInsertLine, ecTab, ecShiftTab,
    ecBlockIndent, ecBlockUnindent, ecUpperCase, ecToggleCaseBlock, ecSelRight, ecSelDown,
    ecSelWordLeft, ecLeft, ecRight, ecUp, ecDown, ecLineEnd, ecLineStart, ecWordRight, ecPageDown,
    ecEditorBottom, ecToggleMode, ecColumnSelect, ecNormalSelect, ecLineSelect, ecCut, ecCopy,
    ecPaste, ecImeStr, ecUndo, ecRedo, ecSelectAll,
};
} // namespace

TEST(EditorRandomEdits, RangesMatchRescanAndUndoRestores)
{
    for (unsigned seed = 1; seed <= 60; ++seed) {
        SCOPED_TRACE(seed);
        std::mt19937 rng(seed);
        EditorFixture f;
        TCodePasHighlighter hl;
        f.edit.SetHighlighter(&hl);
        f.setLines(StartText);
        // Seed 60 divides by 3, 4 and 5 and so runs with all three option changes together.
        if (seed % 3 == 0)
            f.edit.SetOption(eoTrimTrailingSpaces, true);
        if (seed % 4 == 0)
            f.edit.SetOption(eoTabsToSpaces, false);
        if (seed % 5 == 0)
            f.edit.SetOption(eoGroupUndo, false);
        // Makes the starting text the bottom of the undo list, so the undo loop below ends there.
        f.edit.ClearUndo();
        const QString initial = f.edit.Text();
        ASSERT_EQ(FullRescanMismatch(f.edit), QString());
        QStringList trail;
        for (int step = 0; step < 150; ++step) {
            if (rng() % 6 == 0) {
                int line = 1 + int(rng() % std::max(1, f.edit.Lines()->Count()));
                f.edit.SetCaretXY(BufferCoord(1 + int(rng() % 20), line));
                trail << QStringLiteral("@%1,%2").arg(f.edit.CaretX()).arg(f.edit.CaretY());
            }
            const TCodeEditorCommand c = Commands[rng() % std::size(Commands)];
            trail << QStringLiteral("%1[%2,%3 %4 %5,%6-%7,%8]").arg(c).arg(f.edit.CaretX()).arg(f.edit.CaretY()).arg(int(f.edit.ActiveSelectionMode()))
                         .arg(f.edit.StoredBlockBegin().Char).arg(f.edit.StoredBlockBegin().Line).arg(f.edit.StoredBlockEnd().Char).arg(f.edit.StoredBlockEnd().Line);
            if (c == ecChar)
                f.cmd(ecChar, Alphabet[rng() % Alphabet.size()]);
            else if (c == ecImeStr) {
                QString s = QString::fromUtf8("输入");
                f.cmd(ecImeStr, QChar(0), const_cast<char16_t *>(reinterpret_cast<const char16_t *>(s.utf16())));
            } else
                f.cmd(c);
            const QString mismatch = FullRescanMismatch(f.edit);
            ASSERT_EQ(mismatch, QString()) << "after " << trail.join(' ').toStdString();
        }
        int n = 0;
        // Whatever is still on the redo list belongs to the end state.
        while (f.edit.CanRedo() && n++ < 10000)
            f.edit.Redo();
        const QString final = f.edit.Text();
        n = 0;
        // The cap turns an undo list that never empties into a failed comparison instead of a
        // hang.
        while (f.edit.CanUndo() && n++ < 10000)
            f.edit.Undo();
        ASSERT_EQ(f.edit.Text().toStdString(), initial.toStdString()) << "undo all after " << trail.join(' ').toStdString();
        ASSERT_EQ(FullRescanMismatch(f.edit), QString());
        n = 0;
        while (f.edit.CanRedo() && n++ < 10000)
            f.edit.Redo();
        ASSERT_EQ(f.edit.Text().toStdString(), final.toStdString()) << "redo all after " << trail.join(' ').toStdString();
        // hl is declared after f and so destroyed first; the editor must let go of it before that.
        f.edit.SetHighlighter(nullptr);
    }
}
