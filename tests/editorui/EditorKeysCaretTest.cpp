// The editor widget's keys as the bindings name them (shifted digits and
// punctuation), its own bindings against a window's shortcuts, the caret as
// the mode shapes it and while the completion list is open, and typing in
// overwrite mode undone as one step.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QPushButton>
#include <QVBoxLayout>
#include <QImage>
#include <QMainWindow>
#include <QMap>
#include <QTest>

#include "platform/widgets/UiServices.h"
#include "tests/editorui/FakeClipboard.h"
#include "report/editorui/CodeCompletion.h"
#include "report/editorui/CodeEditWidget.h"

namespace {
// Drives a real, shown TCodeEdit with simulated key presses and checks what they do to the text,
// bookmarks, selection, undo steps, clipboard and painted caret. CaretBench holds the widget: a
// test sets text and caret through core(), sends keys to the widget itself so that they take the
// normal event path, then reads the result back through lines() or from pixels. Pixel checks run
// pending events before grabbing, so the image shows the latest state. Where a shortcut or a
// default button must compete for a key, the test builds its own window or dialog around an editor
// instead.
struct CaretBench
{
    TCodeEdit w;
    CaretBench()
    {
        w.resize(400, 300);
        w.show();
        w.activateWindow();
        w.setFocus();
        // Lets the show, activation and focus requests take effect; the caret is painted only with
        // focus unless AlwaysShowCaret is set.
        QApplication::processEvents();
    }
    TCustomCodeEdit &core() { return *w.Core(); }
    QImage grab()
    {
        QApplication::processEvents();
        return w.viewport()->grab().toImage();
    }
    // Dark pixels in the caret's cell on a grab, and whether the cell's
    // middle is dark (a block covers it, a bar stands at its left edge).
    struct Ink
    {
        int Dark = 0;
        bool Middle = false;
    };
    // Finds the caret's cell from the core's display position and counts every dark pixel there,
    // whatever drew it. A glyph under the caret counts too, so tests that want the caret alone
    // place it on an empty cell. Widget coordinates index the image directly, which holds at a
    // device pixel ratio of 1.
    Ink caretInk()
    {
        const QImage img = grab();
        const TPoint p = core().RowColumnToPixels(core().DisplayXY());
        const int cw = core().CharWidth(), lh = core().LineHeight();
        Ink ink;
        // Starts one pixel left of the cell, so a bar drawn on the boundary is counted; the rect
        // test skips pixels outside the image.
        for (int x = p.X - 1; x < p.X + cw; ++x)
            for (int y = p.Y; y < p.Y + lh; ++y)
                if (img.rect().contains(x, y) && qGray(img.pixel(x, y)) < 100)
                    ++ink.Dark;
        // Needs the caret's cell to be in view, as this pixel is read without a rect test.
        ink.Middle = qGray(img.pixel(p.X + cw / 2, p.Y + lh / 2)) < 100;
        return ink;
    }
    // The lines come without their line ends, so the tests compare content only.
    QStringList lines()
    {
        QStringList r;
        for (int i = 0; i < core().Lines()->Count(); ++i)
            r << core().Lines()->Strings(i);
        return r;
    }
};

} // namespace

TEST(EditorKeys, CtrlShiftDigitsSetBookmarksAndTypeNothing)
{
    // Shift turns the digit into its symbol; the binding is still the
    // digit's key, whichever of the two the keyboard reports.
    struct Case
    {
        Qt::Key Key;
        // The pairs follow a US keyboard: Shift+1 is the exclamation mark, Shift+0 the right
        // parenthesis, Shift+9 the left one and Shift+2 the at sign.
        int Bookmark;
    } cases[] = {{Qt::Key_Exclam, 1}, {Qt::Key_1, 1}, {Qt::Key_ParenRight, 0}, {Qt::Key_ParenLeft, 9}, {Qt::Key_At, 2}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.Bookmark);
        // A new editor for each case, so a bookmark set by one cannot satisfy the next.
        CaretBench s;
        s.core().SetText("first\r\nsecond\r\nthird");
        s.core().SetCaretXY(BufferCoord(3, 2));
        const QImage before = s.grab();
        QTest::keyClick(&s.w, c.Key, Qt::ControlModifier | Qt::ShiftModifier);
        EXPECT_EQ(s.lines(), QStringList({"first", "second", "third"}));
        ASSERT_TRUE(s.core().IsBookmark(c.Bookmark));
        // The bookmark's glyph appears in the gutter beside the line.
        const QImage after = s.grab();
        const int top = s.core().LineHeight(), bottom = 2 * s.core().LineHeight();
        int changed = 0;
        for (int x = 0; x < s.core().GutterWidth(); ++x)
            for (int y = top; y < bottom; ++y)
                changed += before.pixel(x, y) != after.pixel(x, y);
        EXPECT_GT(changed, 0);
        // Ctrl with the digit goes back to it.
        s.core().SetCaretXY(BufferCoord(1, 3));
        // Qt's digit keys are consecutive, so bookmark 9 gives Key_9.
        QTest::keyClick(&s.w, Qt::Key(Qt::Key_0 + c.Bookmark), Qt::ControlModifier);
        EXPECT_EQ(s.core().CaretXY().Line, 2);
        EXPECT_EQ(s.lines(), QStringList({"first", "second", "third"}));
    }
    // 49 is the virtual key code of the digit 1: the symbol maps back to the key that carries it.
    // In the same way the colon gives 186, the code the next test binds as Ctrl+semicolon.
    EXPECT_EQ(TCodeEdit::VirtualKeyOf(Qt::Key_Exclam), 49);
    EXPECT_EQ(TCodeEdit::VirtualKeyOf(Qt::Key_Period), 190);
    EXPECT_EQ(TCodeEdit::VirtualKeyOf(Qt::Key_Colon), 186);
}

TEST(EditorKeys, BoundPunctuationRunsItsCommandAndInsertsNothing)
{
    CaretBench s;
    s.core().SetText("abc\r\ndef");
    s.core().SetCaretXY(BufferCoord(2, 1));
    s.core().AddKey(ecSelectAll, 190, ssCtrl); // Ctrl+.
    s.core().AddKey(ecDeleteLine, 186, ssCtrl); // Ctrl+;
    QTest::keyClick(&s.w, Qt::Key_Period, Qt::ControlModifier);
    EXPECT_EQ(s.lines(), QStringList({"abc", "def"}));
    EXPECT_EQ(s.core().SelText(), QString("abc\r\ndef"));
    s.core().SetCaretXY(BufferCoord(2, 1));
    QTest::keyClick(&s.w, Qt::Key_Semicolon, Qt::ControlModifier);
    EXPECT_EQ(s.lines(), QStringList({"def"}));
    // Unbound, Ctrl with a character key types nothing either; without
    // Ctrl the character is typed.
    QTest::keyClick(&s.w, Qt::Key_Comma, Qt::ControlModifier);
    EXPECT_EQ(s.lines(), QStringList({"def"}));
    QTest::keyClick(&s.w, Qt::Key_Period);
    QTest::keyClick(&s.w, Qt::Key_Exclam, Qt::ShiftModifier);
    // Both characters land before "def", so the caret was at column 1 after the deletion.
    EXPECT_EQ(s.lines(), QStringList({".!def"}));
}

TEST(EditorKeys, TheEditorsBindingsWinOverTheWindowsShortcuts)
{
    QMainWindow window;
    auto *edit = new TCodeEdit(&window);
    window.setCentralWidget(edit);
    int newReports = 0, previews = 0;
    QAction *newReport = window.addAction(QStringLiteral("new"));
    // The same key as the editor's own insert-line binding, so the two compete for it.
    newReport->setShortcut(QKeySequence(QStringLiteral("Ctrl+N")));
    QObject::connect(newReport, &QAction::triggered, [&] { ++newReports; });
    QAction *preview = window.addAction(QStringLiteral("preview"));
    preview->setShortcut(QKeySequence(QStringLiteral("Ctrl+P")));
    QObject::connect(preview, &QAction::triggered, [&] { ++previews; });
    window.resize(400, 300);
    window.show();
    window.activateWindow();
    edit->setFocus();
    QApplication::processEvents();
    edit->Core()->SetText("one");
    edit->Core()->SetCaretXY(BufferCoord(2, 1));
    QTest::keyClick(edit, Qt::Key_N, Qt::ControlModifier); // ecInsertLine
    EXPECT_EQ(newReports, 0);
    EXPECT_EQ(edit->Core()->Lines()->Count(), 2);
    // The caret at column 2 of "one" splits it after the first letter.
    EXPECT_EQ(edit->Core()->Lines()->Strings(0), QString("o"));
    EXPECT_EQ(edit->Core()->Lines()->Strings(1), QString("ne"));
    EXPECT_TRUE(edit->hasFocus());
    // A key the editor does not bind is the window's.
    QTest::keyClick(edit, Qt::Key_P, Qt::ControlModifier);
    // Also shows that window shortcuts work in this setup, so the zero count for Ctrl+N means the
    // editor took the key.
    EXPECT_EQ(previews, 1);
}

TEST(EditorCaret, TheModeShapesThePaintedCaret)
{
    CaretBench s;
    // With no text, any dark pixel in the cell belongs to the caret.
    s.core().SetText("");
    ASSERT_TRUE(s.w.hasFocus());
    // Insert mode: a bar at the cell's left edge, the cell's middle clear.
    const CaretBench::Ink bar = s.caretInk();
    EXPECT_FALSE(bar.Middle);
    EXPECT_GT(bar.Dark, 0);
    // At most three pixel columns' worth, counting the one left of the cell.
    EXPECT_LE(bar.Dark, 3 * s.core().LineHeight());
    // Insert switches to overwrite: a block over the whole cell.
    QTest::keyClick(&s.w, Qt::Key_Insert);
    ASSERT_FALSE(s.core().InsertMode());
    const CaretBench::Ink block = s.caretInk();
    EXPECT_TRUE(block.Middle);
    // Allows the block to miss one column and three rows: in a cell of 8 by 16 pixels, at least 7
    // * 13 = 91 must be dark.
    EXPECT_GE(block.Dark, (s.core().CharWidth() - 1) * (s.core().LineHeight() - 3));
    // Other shapes as set: a line under the cell.
    s.core().SetOverwriteCaret(ctHorizontalLine);
    const CaretBench::Ink under = s.caretInk();
    EXPECT_FALSE(under.Middle);
    EXPECT_GT(under.Dark, 0);
    // Back to insert mode, so that the next press of Insert enters overwrite again with the block
    // shape.
    QTest::keyClick(&s.w, Qt::Key_Insert);
    EXPECT_FALSE(s.caretInk().Middle);
    // The block inverts the character under it: the glyph stays readable.
    s.core().SetOverwriteCaret(ctBlock);
    QTest::keyClick(&s.w, Qt::Key_Insert);
    s.core().SetText("M");
    s.core().SetCaretXY(BufferCoord(1, 1));
    const CaretBench::Ink onGlyph = s.caretInk();
    const int cell = s.core().CharWidth() * s.core().LineHeight();
    // A solid block would darken the whole cell; at least a row's worth of pixels must stay light,
    // so in a cell of 8 by 16 fewer than 120 of 128 may be dark.
    EXPECT_LT(onGlyph.Dark, cell - s.core().CharWidth());
}

TEST(EditorCaret, AlwaysShowCaretKeepsItDrawnWithoutFocus)
{
    CaretBench s;
    s.core().SetText("x := ");
    // Column 6 is just past the five characters, so no glyph adds dark pixels.
    s.core().SetCaretXY(BufferCoord(6, 1));
    ASSERT_GT(s.caretInk().Dark, 0);
    QWidget other;
    other.show();
    other.activateWindow();
    other.setFocus();
    QApplication::processEvents();
    ASSERT_FALSE(s.w.hasFocus());
    // Zero here also proves that the dark pixels counted before were the caret's.
    EXPECT_EQ(s.caretInk().Dark, 0);
    s.core().SetAlwaysShowCaret(true);
    EXPECT_GT(s.caretInk().Dark, 0);
    s.core().SetAlwaysShowCaret(false);
    EXPECT_EQ(s.caretInk().Dark, 0);
}

TEST(EditorCaret, StaysPaintedWhileTheCompletionListIsOpen)
{
    CaretBench s;
    // Declared after the bench and so destroyed first, while the editor it is attached to still
    // exists.
    TCodeCompletionProposal prop;
    for (const char *w : {"alpha", "beta", "gamma"})
        prop.AddItem(QString::fromLatin1(w), QString::fromLatin1(w));
    prop.SetEditor(&s.w);
    s.core().SetText("x := ");
    s.core().SetCaretXY(BufferCoord(6, 1));
    QTest::keyClick(&s.w, Qt::Key_Space, Qt::ControlModifier);
    QApplication::processEvents();
    ASSERT_TRUE(prop.Form()->isVisible());
    ASSERT_FALSE(s.w.hasFocus()); // the list has it
    EXPECT_TRUE(s.core().AlwaysShowCaret());
    // The editor has lost focus, so the caret is visible only because the open list turned
    // AlwaysShowCaret on; closing the list must turn it off again.
    EXPECT_GT(s.caretInk().Dark, 0);
    prop.CancelCompletion();
    QApplication::processEvents();
    EXPECT_FALSE(s.core().AlwaysShowCaret());
}

TEST(EditorUndo, OverwriteTypingUndoesAsOneStep)
{
    CaretBench s;
    ASSERT_TRUE(s.core().HasOption(eoGroupUndo));
    s.core().SetText("abcdef");
    s.core().SetCaretXY(BufferCoord(1, 1));
    // Empties the undo list, so that CanUndo being false after one undo proves the three
    // characters made a single step.
    s.core().ClearUndo();
    QTest::keyClick(&s.w, Qt::Key_Insert);
    QTest::keyClicks(&s.w, "xyz");
    EXPECT_EQ(s.lines(), QStringList({"xyzdef"}));
    QTest::keyClick(&s.w, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(s.lines(), QStringList({"abcdef"}));
    EXPECT_FALSE(s.core().CanUndo());
    // Redo brings the whole group back in one step as well.
    QTest::keyClick(&s.w, Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(s.lines(), QStringList({"xyzdef"}));
    QTest::keyClick(&s.w, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(s.lines(), QStringList({"abcdef"}));
    // Past the line's end the typed characters are added, and still undo
    // in one step with those that overwrote.
    s.core().SetCaretXY(BufferCoord(5, 1));
    QTest::keyClicks(&s.w, "1234");
    // Still in overwrite mode: "1" and "2" replace "e" and "f", then "3" and "4" extend the line.
    EXPECT_EQ(s.lines(), QStringList({"abcd1234"}));
    QTest::keyClick(&s.w, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(s.lines(), QStringList({"abcdef"}));
}

TEST(EditorPaste, ALineBlockWithTheLastLinePastesAsWholeLines)
{
    // Installs itself as the clipboard on construction; declared before the bench, it outlives the
    // editor and then restores the previous one.
    FakeClipboard clip;
    CaretBench s;
    s.core().SetText("a\r\nb\r\nc");
    // Lines 2 and 3 in line mode, copied; pasted on line 1.
    s.core().SetCaretXY(BufferCoord(1, 2));
    QTest::keyClick(&s.w, Qt::Key_L, Qt::ControlModifier | Qt::ShiftModifier);
    QTest::keyClick(&s.w, Qt::Key_Down, Qt::ShiftModifier);
    QTest::keyClick(&s.w, Qt::Key_C, Qt::ControlModifier);
    s.core().SetCaretXY(BufferCoord(1, 1));
    QTest::keyClick(&s.w, Qt::Key_V, Qt::ControlModifier);
    // The pasted "c" must stay a line of its own and not join the following "a" as "ca".
    EXPECT_EQ(s.lines(), QStringList({"b", "c", "a", "b", "c"}));
    QTest::keyClick(&s.w, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(s.lines(), QStringList({"a", "b", "c"}));
    // On the last line too.
    s.core().SetCaretXY(BufferCoord(1, 3));
    QTest::keyClick(&s.w, Qt::Key_V, Qt::ControlModifier);
    // The block goes in above the caret's line, leaving the old "c" last.
    EXPECT_EQ(s.lines(), QStringList({"a", "b", "b", "c", "c"}));
}

// After a paste in each mode the caret is painted where it now stands, not
// where the paste began.
TEST(EditorPaste, TheCaretIsPaintedWhereThePasteLeftIt)
{
    const struct
    {
        const char *Name;
        Qt::Key ModeKey;
        TBufferCoord From, To, PasteAt;
    } cases[] = {
        {"normal", Qt::Key_N, {1, 1}, {3, 2}, {2, 3}},
        {"line", Qt::Key_L, {1, 1}, {1, 2}, {3, 3}},
        {"column", Qt::Key_C, {1, 1}, {3, 2}, {2, 3}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Name);
        FakeClipboard clip;
        CaretBench s;
        s.core().SetText("abcd\r\nefgh\r\nijkl");
        QTest::keyClick(&s.w, c.ModeKey, Qt::ControlModifier | Qt::ShiftModifier);
        s.core().SetCaretXY(c.From);
        s.core().SetBlockBegin(c.From);
        s.core().SetBlockEnd(c.To);
        QTest::keyClick(&s.w, Qt::Key_C, Qt::ControlModifier);
        s.core().SetCaretXY(c.PasteAt);
        QApplication::processEvents();
        // Asks for the caret rectangle through the QWidget base, where the query is public.
        const QPoint before = static_cast<QWidget &>(s.w).inputMethodQuery(Qt::ImCursorRectangle).toRect().topLeft();
        // The caret stands a fixed offset from its cell.
        const TPoint cell = s.core().RowColumnToPixels(s.core().DisplayXY());
        // Measured before the paste, so the test need not know how far the painted caret stands
        // from its cell.
        const QPoint offset = before - QPoint(cell.X, cell.Y);
        QTest::keyClick(&s.w, Qt::Key_V, Qt::ControlModifier);
        QApplication::processEvents();
        // If the caret had not moved, a stale painted position could not be told from a right one.
        ASSERT_NE(s.core().CaretXY(), c.PasteAt);
        const TPoint p = s.core().RowColumnToPixels(s.core().DisplayXY());
        const QPoint painted = static_cast<QWidget &>(s.w).inputMethodQuery(Qt::ImCursorRectangle).toRect().topLeft();
        EXPECT_NE(painted, before);
        EXPECT_EQ(painted, QPoint(p.X, p.Y) + offset);
    }
}

TEST(EditorBorder, NoBorderGivesTheTextTheFrame)
{
    CaretBench s;
    const int width = s.w.viewport()->width();
    s.core().SetBorderStyle(TCodeBorderStyle::bsNone);
    QApplication::processEvents();
    EXPECT_EQ(s.w.frameShape(), QFrame::NoFrame);
    EXPECT_GT(s.w.viewport()->width(), width);
    // Whole columns must fill the text area to within one character: with 7 pixel cells and 360
    // pixels left, 51 columns make 357, above the required 353.
    EXPECT_GE(s.core().CharsInWindow() * s.core().CharWidth(), s.w.viewport()->width() - s.core().GutterWidth() - 2 -
                                                                   s.core().CharWidth());
    s.core().SetBorderStyle(TCodeBorderStyle::bsSingle);
    QApplication::processEvents();
    EXPECT_EQ(s.w.viewport()->width(), width);
}

TEST(EditorKeys, EnterIsTheDialogsWhenTheEditorDoesNotWantIt)
{
    for (bool want : {true, false}) {
        SCOPED_TRACE(want);
        QDialog dialog;
        auto *layout = new QVBoxLayout(&dialog);
        auto *edit = new TCodeEdit(&dialog);
        auto *ok = new QPushButton(QStringLiteral("OK"), &dialog);
        // A QDialog clicks its default button on Enter when the focused child leaves the key
        // unhandled.
        ok->setDefault(true);
        QObject::connect(ok, &QPushButton::clicked, &dialog, &QDialog::accept);
        layout->addWidget(edit);
        layout->addWidget(ok);
        dialog.show();
        dialog.activateWindow();
        edit->setFocus();
        QApplication::processEvents();
        edit->Core()->SetWantReturns(want);
        edit->Core()->SetText("ab");
        edit->Core()->SetCaretXY(BufferCoord(2, 1));
        QTest::keyClick(edit, Qt::Key_Return);
        // An unwanted Enter must not split the line either, so the count stays at 1.
        EXPECT_EQ(edit->Core()->Lines()->Count(), want ? 2 : 1);
        // A dialog that has not been finished reports 0, which equals Rejected; the visibility
        // check below shows that it is in fact still open.
        EXPECT_EQ(dialog.result(), want ? QDialog::Rejected : QDialog::Accepted);
        EXPECT_EQ(dialog.isVisible(), want);
    }
}
