// The editor's private clipboard block and copy, cut and paste through it.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

#include <random>

#include "platform/core/Codecs.h"
#include "report/editor/CodeEditClipboard.h"
#include "tests/editor/EditorTestSupport.h"

// Checks the byte block that carries a selection mode beside the copied text, then the commands
// that use it. The first two tests encode and decode blocks directly: a damaged block must end in
// a decoded mode or in ECodeEditClipboard, with no other outcome accepted. The rest drive copy,
// cut and paste through the fixture, whose clip holds the plain text and the block separately, so
// a test can alter either one before pasting. Each copy sets the mode before the block ends,
// because the mode decides what the block covers.
TEST(EditorClipboardBlock, LayoutAndModeByte)
{
    const QString text = QString::fromUtf8("中文ab");
    const QByteArray block = EncodeCodeEditClipboardBlock(smColumn, text);
    // The two extra bytes are the mode in front and a zero at the end. Here the text takes 2 + 2 +
    // 1 + 1 = 6 bytes in GBK, so the block has 8.
    EXPECT_EQ(block.size(), UnicodeToGbk(text).size() + 2);
    EXPECT_EQ(block.at(0), 2);
    EXPECT_EQ(block.back(), 0);
    const TCodeEditClipboardBlock back = DecodeCodeEditClipboardBlock(block);
    EXPECT_EQ(back.Mode, smColumn);
    EXPECT_EQ(back.Text, text);

    struct Case
    {
        QByteArray bytes;
        const char *fault; // part of the message; nullptr: decodes
    };
    // Lengths are given because the literals contain zero bytes, which would otherwise end them
    // early. The shortest block that decodes is a mode and the end byte, which means empty text.
    // Mode 0xFF must be reported as 255, so the byte is read as unsigned. The literal "\x00" "ab"
    // is split since a and b are hex digits and would join the escape.
    const Case cases[] = {
        {QByteArray(), "0 bytes"},
        {QByteArray("\x01", 1), "1 bytes"},
        {QByteArray("\x03x\x00", 3), "selection mode 3"},
        {QByteArray("\xFFx\x00", 3), "selection mode 255"},
        {QByteArray("\x01xyz", 4), "no end byte"},
        {QByteArray("\x01\x00", 2), nullptr},
        {QByteArray("\x00" "ab\x00\x00\x00\x00", 7), nullptr}, // a block rounded up in size
    };
    for (const Case &c : cases) {
        try {
            DecodeCodeEditClipboardBlock(c.bytes);
            // Reached when decoding did not throw, so a case that names a fault fails here.
            EXPECT_EQ(c.fault, nullptr) << c.bytes.toHex().toStdString();
        } catch (const ECodeEditClipboard &e) {
            ASSERT_NE(c.fault, nullptr) << c.bytes.toHex().toStdString();
            EXPECT_TRUE(e.Message().contains(QLatin1String(c.fault))) << e.Message().toStdString();
        }
    }
}

TEST(EditorClipboardBlock, SeedFilesAndMutationsNeverCrash)
{
    const QDir dir(QStringLiteral(DQ_EDITOR_FIXTURES));
    const QStringList files = dir.entryList({"*.bin"}, QDir::Files, QDir::Name);
    // The sorted names are paired by index with the three entries below, so another file count has
    // to stop the test before it indexes past them.
    ASSERT_EQ(files.size(), 3);
    const std::pair<const char *, TCodeSelectionMode> expect[] = {
        {"column-gbk.bin", smColumn}, {"line.bin", smLine}, {"normal.bin", smNormal}};
    // A fixed seed repeats the same mutations on each run, so a failing round can be reproduced.
    std::mt19937 rng(7);
    for (int i = 0; i < files.size(); ++i) {
        QFile f(dir.filePath(files[i]));
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        const QByteArray seed = f.readAll();
        EXPECT_EQ(files[i], QLatin1String(expect[i].first));
        EXPECT_EQ(DecodeCodeEditClipboardBlock(seed).Mode, expect[i].second);
        for (int round = 0; round < 2000; ++round) {
            // Each round starts from the intact seed, so damage is limited to one to four edits
            // and does not build up.
            QByteArray m = seed;
            const int edits = 1 + int(rng() % 4);
            for (int k = 0; k < edits; ++k) {
                switch (rng() % 3) {
                case 0:
                    // An earlier truncation can leave no bytes, and the modulo below would then
                    // divide by zero.
                    if (!m.isEmpty())
                        m[int(rng() % m.size())] = char(rng());
                    break;
                case 1:
                    if (!m.isEmpty())
                        m.truncate(int(rng() % m.size()));
                    break;
                // The + 1 allows inserting after the last byte and keeps the divisor above zero
                // for an empty array.
                default: m.insert(int(rng() % (m.size() + 1)), char(rng())); break;
                }
            }
            try {
                const TCodeEditClipboardBlock b = DecodeCodeEditClipboardBlock(m);
                EXPECT_LE(int(b.Mode), 2);
            } catch (const ECodeEditClipboard &) {
            }
        }
    }
}

TEST(EditorClipboard, LineModeCopyPastesWholeLinesAndUndoesInOneStep)
{
    EditorFixture f;
    f.setLines({"one", "two", "three", "four"});
    f.edit.SetSelectionMode(smLine);
    f.edit.SetCaretXY({1, 1});
    f.edit.SetBlockBegin({1, 1});
    f.edit.SetBlockEnd({1, 2});
    f.cmd(ecCopy);
    EXPECT_EQ(f.clip.Text, QString("one\r\ntwo\r\n"));
    EXPECT_EQ(f.clip.Block.at(0), 1);
    // The editor goes back to normal mode, so whole lines can only come from the mode byte in the
    // block.
    f.edit.SetSelectionMode(smNormal);
    f.edit.SetCaretXY({5, 4}); // column 5 of "four"
    f.cmd(ecPaste);
    EXPECT_EQ(f.lines(), QStringList({"one", "two", "three", "one", "two", "four"}));
    EXPECT_EQ(f.edit.CaretXY(), BufferCoord(1, 6));
    f.edit.Undo();
    EXPECT_EQ(f.lines(), QStringList({"one", "two", "three", "four"}));
    f.edit.Redo();
    EXPECT_EQ(f.lines(), QStringList({"one", "two", "three", "one", "two", "four"}));
}

TEST(EditorClipboard, ColumnCopyKeepsPaddingAndPastesAsColumn)
{
    EditorFixture f;
    f.setLines({"abcdefg", "ab", "xyz", "uvw"});
    f.edit.SetOptions(CodeDefaultOptions | Opt(eoTrimTrailingSpaces));
    f.edit.SetSelectionMode(smColumn);
    f.edit.SetCaretXY({3, 1});
    f.edit.SetBlockBegin({3, 1});
    f.edit.SetBlockEnd({6, 2});
    f.cmd(ecCopy);
    EXPECT_EQ(f.clip.Text, QString("cde\r\n   ")); // padded although trimming is on
    EXPECT_TRUE(f.edit.HasOption(eoTrimTrailingSpaces));
    f.edit.SetSelectionMode(smNormal);
    f.edit.SetCaretXY({2, 3});
    f.cmd(ecPaste);
    // Each copied row goes in at column 2 of its own line, starting at the caret line.
    EXPECT_EQ(f.lines(), QStringList({"abcdefg", "ab", "xcdeyz", "u   vw"}));
    f.edit.Undo();
    EXPECT_EQ(f.lines(), QStringList({"abcdefg", "ab", "xyz", "uvw"}));
}

TEST(EditorClipboard, ForeignTextDamagedBlocksReadOnlyAndCut)
{
    EditorFixture f;
    f.setLines({"abc"});
    // Text from another program (no block) goes in the chosen mode.
    f.clip.Text = "X\r\n";
    f.clip.Block.clear();
    f.edit.SetSelectionMode(smLine);
    f.edit.SetCaretXY({2, 1});
    f.cmd(ecPaste);
    EXPECT_EQ(f.lines(), QStringList({"X", "abc"}));
    f.edit.Undo();
    // A block with a bad mode byte is ignored: the chosen mode holds.
    f.edit.SetSelectionMode(smNormal);
    f.clip.Text = "Y";
    f.clip.Block = QByteArray("\x07Y\x00", 3);
    f.edit.SetCaretXY({2, 1});
    f.cmd(ecPaste);
    EXPECT_EQ(f.lines(), QStringList({"aYbc"}));
    // Read-only: nothing pasted, nothing recorded; cut does nothing either.
    f.edit.ClearUndo();
    f.edit.SetReadOnly(true);
    f.cmd(ecPaste);
    f.edit.SelectAll();
    f.cmd(ecCut);
    EXPECT_EQ(f.lines(), QStringList({"aYbc"}));
    // Asks the list itself, because the editor's own CanUndo is false while it is read-only,
    // whatever was recorded.
    EXPECT_FALSE(f.edit.UndoList()->CanUndo());
    // Cut without a selection does nothing.
    f.edit.SetReadOnly(false);
    f.edit.SetCaretXY({1, 1});
    f.clip.Text = "keep";
    f.cmd(ecCut);
    EXPECT_EQ(f.clip.Text, QString("keep"));
    // Cut with a selection copies and deletes in one undo step.
    f.edit.SetBlockBegin({2, 1});
    f.edit.SetBlockEnd({4, 1});
    f.cmd(ecCut);
    EXPECT_EQ(f.clip.Text, QString("Yb"));
    EXPECT_EQ(f.lines(), QStringList({"ac"}));
    f.edit.Undo();
    EXPECT_EQ(f.lines(), QStringList({"aYbc"}));
}
