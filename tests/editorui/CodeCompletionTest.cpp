// The completion popup and its editor attachment on the offscreen
// platform: filtering, keys, wheel, placement, and completing the word at
// the caret as one undo step.
#include <gtest/gtest.h>

#include <QApplication>
#include <QScrollBar>
#include <QTest>

#include <memory>

#include "platform/core/Exception.h"
#include "platform/gui/Colors.h"
#include "report/editorui/CodeCompletion.h"
#include "report/editorui/CodeEditWidget.h"

namespace {
// The order matters: the tests rely on case being row 2 and end row 4. Byte is the one word with a
// capital, so it separates the case-sensitive match from the other.
const QStringList Words{"begin", "break", "case", "Byte", "end"};

// An editor with a completion attached, shown and focused before a test sends keys. The editor is
// declared first, so the completion is destroyed before it and can still take its hooks off a
// living editor.
struct Popup
{
    TCodeEdit edit;
    TCodeCompletionProposal prop;
    TCodeBaseCompletionProposalForm &form() { return *prop.Form(); }
    Popup()
    {
        edit.resize(400, 300);
        edit.show();
        edit.setFocus();
        // The insert text differs from the shown one, so a test can tell which was used:
        // completing below writes break, not break().
        for (const QString &w : Words)
            prop.AddItem(w, w + "()");
        prop.SetEditor(&edit);
        QApplication::processEvents();
    }
    TCustomCodeEdit &core() { return *edit.Core(); }
    // Keys go to the popup and not to the editor, so text that arrives in the editor has been
    // passed on by the form.
    void type(const char *keys) { QTest::keyClicks(&form(), keys); }
};
} // namespace

TEST(CodeCompletion, FilteringAndSelectionFollowTheTypedText)
{
    struct Case
    {
        TCodeCompletionOptions options;
        QString typed;
        QStringList shown;
        int position;
    };
    // With scoLimitToMatchedText the typed text cuts the list down, and the selection is the first
    // row left. Without it the list stays whole and only the selection moves: "c" goes to row 2,
    // case.
    const Case cases[] = {
        {scoLimitToMatchedText, "b", {"begin", "break", "Byte"}, 0},
        {scoLimitToMatchedText, "BR", {"break"}, 0},
        {scoLimitToMatchedText | scoCaseSensitive, "B", {"Byte"}, 0},
        {scoLimitToMatchedText, "x", {}, 0},
        {0, "c", Words, 2},
        {0, "z", Words, 0},                     // no match: first row
        {scoUseInsertList, "end(", Words, 4},   // matched on the insert texts
    };
    for (const Case &c : cases) {
        TCodeCompletionProposal prop;
        prop.SetOptions(c.options);
        for (const QString &w : Words)
            prop.AddItem(w, w + "()");
        // Starts away from row 0, so an expected position of 0 has to come from the typed text and
        // not from the default.
        prop.Form()->SetPosition(3);
        prop.ResetAssignedList();
        prop.Form()->SetCurrentString(c.typed);
        SCOPED_TRACE(c.typed.toStdString());
        EXPECT_EQ(prop.Form()->AssignedList(), c.shown);
        EXPECT_EQ(prop.Form()->Position(), c.position);
    }
}

TEST(CodeCompletion, ShortcutOpensAtTheWordAndEnterCompletesAsOneUndoStep)
{
    Popup p;
    p.core().SetText("x := br + e");
    p.core().SetCaretXY(BufferCoord(8, 1)); // after "br"
    QTest::keyClick(&p.edit, Qt::Key_Space, Qt::ControlModifier);
    ASSERT_TRUE(p.form().isVisible());
    // Columns count from 1: b is at 6 and r at 7, so the word starts at 6 while the caret stands
    // at 8.
    EXPECT_EQ(p.prop.CompletionStart, 6);
    EXPECT_EQ(p.form().CurrentString(), QString("br"));
    EXPECT_EQ(p.form().AssignedList(), QStringList{"break"});
    EXPECT_EQ(p.core().Text(), QString("x := br + e\r\n")); // the shortcut typed no blank
    // The popup lies under the caret line.
    const TPoint caret = p.core().RowColumnToPixels(p.core().DisplayXY());
    EXPECT_EQ(p.form().y(), p.edit.viewport()->mapToGlobal(QPoint(0, caret.Y + p.core().LineHeight())).y());
    QTest::keyClick(&p.form(), Qt::Key_Return);
    EXPECT_FALSE(p.form().isVisible());
    EXPECT_EQ(p.core().Text(), QString("x := break + e\r\n"));
    // The word now fills columns 6 to 10 and the caret stands just behind it, with nothing left
    // selected that the next key would overwrite.
    EXPECT_EQ(p.core().CaretXY(), BufferCoord(11, 1));
    EXPECT_FALSE(p.core().SelAvail());
    // A second completion right after; each undoes in one step.
    p.core().SetCaretXY(BufferCoord(15, 1));
    // The e is at column 14, right before the caret, and end is the only word it matches. Tab
    // completes just as Return did above.
    QTest::keyClick(&p.edit, Qt::Key_Space, Qt::ControlModifier);
    QTest::keyClick(&p.form(), Qt::Key_Tab);
    EXPECT_EQ(p.core().Text(), QString("x := break + end\r\n"));
    // Taking out the typed e and putting in end must be one step; as two, this Undo would not give
    // back the e. The next one reaches past it to the first completion.
    p.core().Undo();
    EXPECT_EQ(p.core().Text(), QString("x := break + e\r\n"));
    p.core().Undo();
    EXPECT_EQ(p.core().Text(), QString("x := br + e\r\n"));
}

TEST(CodeCompletion, TypingInThePopupReachesTheEditorAndBackspaceRefilters)
{
    Popup p;
    p.core().SetText("");
    QTest::keyClick(&p.edit, Qt::Key_Space, Qt::ControlModifier);
    ASSERT_TRUE(p.form().isVisible());
    EXPECT_EQ(p.form().AssignedList(), Words);
    // Each key goes into the editor and also narrows the list: b leaves three words, x leaves
    // none. The popup stays usable with an empty list, so the Backspace can bring the three words
    // back.
    p.type("bx");
    EXPECT_EQ(p.core().Text(), QString("bx\r\n"));
    EXPECT_TRUE(p.form().AssignedList().isEmpty());
    QTest::keyClick(&p.form(), Qt::Key_Backspace);
    EXPECT_EQ(p.core().Text(), QString("b\r\n"));
    EXPECT_EQ(p.form().AssignedList(), (QStringList{"begin", "break", "Byte"}));
    // Moves from begin to break, the second of the three rows, which is the word the dot then
    // completes.
    QTest::keyClick(&p.form(), Qt::Key_Down);
    // A word-break character completes with the selection, then is typed;
    // the dot is a trigger and opens the list again after it.
    p.type(".");
    EXPECT_EQ(p.core().Text(), QString("break.\r\n"));
    EXPECT_TRUE(p.form().isVisible());
    // The text "break." has six characters, so the new word starts, still empty, at column 7.
    EXPECT_EQ(p.prop.CompletionStart, 7);
    QTest::keyClick(&p.form(), Qt::Key_Escape);
    EXPECT_FALSE(p.form().isVisible());
    EXPECT_EQ(p.core().Text(), QString("break.\r\n"));
    // Backspace with nothing typed deletes in the editor and closes.
    QTest::keyClick(&p.edit, Qt::Key_Space, Qt::ControlModifier);
    QTest::keyClick(&p.form(), Qt::Key_Backspace);
    EXPECT_FALSE(p.form().isVisible());
    EXPECT_EQ(p.core().Text(), QString("break\r\n"));
}

TEST(CodeCompletion, ReadOnlyEditorAndEmptyListOpenNothing)
{
    Popup p;
    p.core().SetReadOnly(true);
    // The key is passed by reference and a handler that takes it changes it, so an unchanged value
    // shows that nobody did. The handler is called directly because a simulated key press would
    // hide this.
    uint16_t key = 0x20;
    p.core().KbdHandler()->ExecuteKeyDown(&p.core(), key, ssCtrl);
    EXPECT_EQ(key, 0x20); // not consumed
    EXPECT_FALSE(p.form().isVisible());
    p.core().SetReadOnly(false);
    // The list is still full here, so only the event's refusal can keep the popup closed. The
    // event is then removed again, which leaves the empty list as the sole reason in the last
    // check.
    p.prop.OnExecute = [](CodeCompletionType, TCodeBaseCompletionProposal *, QString &, int &, int &, bool &can) {
        can = false;
    };
    p.prop.ActivateCompletion();
    EXPECT_FALSE(p.form().isVisible());
    p.prop.OnExecute = nullptr;
    p.prop.ClearList();
    p.prop.ActivateCompletion();
    EXPECT_FALSE(p.form().isVisible());
}

TEST(CodeCompletion, CaretPastTheLineEndCompletesFromTheCaret)
{
    Popup p;
    p.core().SetOption(eoScrollPastEol, true);
    p.core().SetText("ab");
    p.core().SetCaretXY(BufferCoord(6, 1));
    // The line has two characters and the caret is at column 6, so there is no word to go back
    // over: the input is empty and completion starts at the caret itself.
    EXPECT_EQ(p.prop.GetCurrentInput(&p.edit), QString());
    EXPECT_EQ(p.prop.CompletionStart, 6);
    p.core().SetText("Obj.Fi");
    p.core().SetCaretXY(BufferCoord(7, 1));
    // The word at the caret ends at the dot, so only Fi is the input and Obj is the token before
    // it.
    EXPECT_EQ(p.prop.GetCurrentInput(&p.edit), QString("Fi"));
    EXPECT_EQ(p.prop.GetPreviousToken(&p.edit), QString("Obj"));
}

TEST(CodeCompletion, KeysAndWheelMoveTheSelectionWithinTheList)
{
    Popup p;
    QStringList many;
    for (int i = 0; i < 20; ++i)
        many << QString("item%1").arg(i, 2, 10, QChar('0'));
    p.prop.ClearList();
    for (const QString &w : many)
        p.prop.AddItem(w, w);
    p.prop.ActivateCompletion();
    ASSERT_TRUE(p.form().isVisible());
    TCodeBaseCompletionProposalForm &f = p.form();
    const int rows = f.LinesInWindow();
    ASSERT_GT(rows, 1);
    QTest::keyClick(&f, Qt::Key_Up);
    EXPECT_EQ(f.Position(), 0);
    // End goes to row 19 and Up to 18; PageDown from there would pass the end and stops at 19. The
    // window then shows the last rows, so its top is 20 less the rows that fit.
    QTest::keyClick(&f, Qt::Key_End);
    QTest::keyClick(&f, Qt::Key_Up);
    QTest::keyClick(&f, Qt::Key_PageDown);
    EXPECT_EQ(f.Position(), 19);
    EXPECT_EQ(f.TopRow(), 20 - rows);
    QTest::keyClick(&f, Qt::Key_Home);
    EXPECT_EQ(f.TopRow(), 0);
    // With Ctrl held, Down jumps from the first row straight to the last.
    QTest::keyClick(&f, Qt::Key_Down, Qt::ControlModifier);
    EXPECT_EQ(f.Position(), 19);
    auto wheel = [&](int delta) {
        QWheelEvent e(QPointF(5, 5), f.mapToGlobal(QPointF(5, 5)), QPoint(), QPoint(0, delta), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(&f, &e);
    };
    // One notch moves by the system's scroll lines but by no more than a windowful. With three
    // lines, row 19 becomes 16.
    const int step = std::min(QApplication::wheelScrollLines(), rows);
    // A notch is 120 units. The first 60 are kept and not lost, so the second 60 complete the
    // notch and the selection moves once.
    wheel(60);
    EXPECT_EQ(f.Position(), 19); // half a notch waits
    wheel(60);
    EXPECT_EQ(f.Position(), 19 - step);
    // The two ends differ: a move that would pass the last row is dropped whole, while one that
    // would pass the first row stops at row 0.
    wheel(-120 * 10); // past the end: unchanged
    EXPECT_EQ(f.Position(), 19 - step);
    wheel(120 * 10); // past the top: row 0
    EXPECT_EQ(f.Position(), 0);
    // A click selects the row under the pointer.
    QTest::mouseClick(&f, Qt::LeftButton, {}, QPoint(10, f.FrameWidth() + f.EffectiveItemHeight() * 2 + 1));
    // The list is back at its top and has no title, so two row heights and one pixel below the
    // frame is row 2.
    EXPECT_EQ(f.Position(), 2);
}

TEST(CodeCompletion, SelectedRowAndTitleArePainted)
{
    Popup p;
    p.prop.ActivateCompletion();
    TCodeBaseCompletionProposalForm &f = p.form();
    ASSERT_TRUE(f.isVisible());
    const int ih = f.EffectiveItemHeight();
    // Reads one background pixel of a row, near the scroll bar and so away from the short words at
    // the left. Adding TitleHeight keeps the same row number valid with and without a title.
    auto probe = [&](int row) {
        const QImage img = f.grab().toImage();
        return img
            .pixelColor(f.width() - f.FrameWidth() - f.ScrollBar()->width() - 3,
                        f.FrameWidth() + f.TitleHeight() + row * ih + 1)
            .rgb();
    };
    const QRgb sel = ColorToQColor(clHighlight).rgb(), back = ColorToQColor(clWindow).rgb();
    EXPECT_EQ(probe(0), sel);
    EXPECT_EQ(probe(1), back);
    f.SetTitle("Words");
    ASSERT_GT(f.TitleHeight(), 0);
    EXPECT_EQ(probe(0), sel); // the list moves below the title
    const QImage img = f.grab().toImage();
    EXPECT_EQ(img.pixelColor(f.FrameWidth() + 1, f.FrameWidth() + 1).rgb(), ColorToQColor(clBtnFace).rgb());
}

TEST(CodeCompletion, PlacementStaysOnScreen)
{
    TCodeCompletionProposal prop;
    prop.AddItem("a", "a");
    // The screen is handed in, so the expected positions do not depend on the display the test
    // runs on.
    const QRect screen(0, 0, 800, 600);
    const QRect inside = prop.PlaceRect(100, 100, ctCode, screen);
    EXPECT_EQ(inside.topLeft(), QPoint(100, 100));
    EXPECT_EQ(inside.width(), 260);
    const QRect right = prop.PlaceRect(700, 100, ctCode, screen);
    // 700 + 260 would reach 960, past the right edge, so the popup is moved left to 535, keeping 5
    // pixels free.
    EXPECT_EQ(right.x(), 800 - 260 - 5);
    const QRect low = prop.PlaceRect(100, 590, ctCode, screen);
    EXPECT_EQ(low.y(), 590 - (inside.height() + 2)); // above the caret line (no editor: line height 0)
}

TEST(CodeCompletion, AddItemAtReportsABadIndex)
{
    TCodeCompletionProposal prop;
    prop.AddItem("a", "1");
    prop.AddItemAt(0, "b", "2");
    // Shown and insert texts belong together by index, so both lists have to take the new item at
    // the same place.
    EXPECT_EQ(prop.Form()->ItemList, (QStringList{"b", "a"}));
    EXPECT_EQ(prop.Form()->InsertList, (QStringList{"2", "1"}));
    try {
        prop.AddItemAt(7, "c", "3");
        FAIL();
    } catch (const Exception &e) {
        EXPECT_EQ(e.Message(), QString("Cannot insert item at position 7."));
    }
}

TEST(CodeCompletion, EditorAndCompletionMayGoInEitherOrder)
{
    // The completion goes first: it leaves no hook behind in the editor.
    {
        TCodeEdit edit;
        auto prop = std::make_unique<TCodeCompletionProposal>();
        prop->AddItem("begin", "begin");
        prop->SetEditor(&edit);
        TCodeEditKbdHandler *k = edit.Core()->KbdHandler();
        // Attaching adds three hooks in all, over the key-down, key-press and command handlers.
        // Each one leads back to the completion, so each has to be gone once it is destroyed.
        EXPECT_EQ(k->KeyDown.Count() + k->KeyPress.Count() + edit.Core()->HookedCommandHandlersCount(), 3);
        prop.reset();
        EXPECT_EQ(k->KeyDown.Count() + k->KeyPress.Count() + edit.Core()->HookedCommandHandlersCount(), 0);
        uint16_t key = 0x20;
        // Runs the shortcut and then the trigger character through the paths that were hooked; a
        // hook left behind would be called here on a destroyed object.
        k->ExecuteKeyDown(edit.Core(), key, ssCtrl);
        EXPECT_EQ(key, 0x20); // nobody took the shortcut
        edit.Core()->CommandProcessor(ecChar, QChar('.'), nullptr);
        EXPECT_EQ(edit.Core()->Text(), QString(".\r\n"));
    }
    // The editor goes first, with the popup open on it: the completion
    // forgets it and keeps serving the other editor.
    {
        TCodeCompletionProposal prop;
        prop.AddItem("begin", "begin");
        TCodeEdit other;
        auto edit = std::make_unique<TCodeEdit>();
        edit->resize(400, 300);
        edit->show();
        edit->setFocus();
        prop.SetEditor(edit.get());
        prop.AddEditor(&other);
        QTest::keyClick(edit.get(), Qt::Key_Space, Qt::ControlModifier);
        ASSERT_TRUE(prop.Form()->isVisible());
        // Destroyed while the popup is open on it, so the completion and the form must both drop
        // their pointers, and the other editor moves up to index 0.
        edit.reset();
        EXPECT_EQ(prop.Editor(), nullptr);
        EXPECT_EQ(prop.Form()->CurrentEditor, nullptr);
        ASSERT_EQ(prop.EditorsCount(), 1);
        EXPECT_EQ(prop.Editors(0), &other);
        QTest::keyClick(prop.Form(), Qt::Key_B); // reaches no editor
        QTest::keyClick(prop.Form(), Qt::Key_Escape);
        // The other editor kept its hook through all this, and it goes only when the editor is
        // removed by name.
        EXPECT_EQ(other.Core()->KbdHandler()->KeyDown.Count(), 1);
        EXPECT_TRUE(prop.RemoveEditor(&other));
        EXPECT_EQ(other.Core()->KbdHandler()->KeyDown.Count(), 0);
    }
}
