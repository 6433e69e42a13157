// The editor widget on the offscreen platform: keys, input-method commit,
// mouse, wheel, and pixel probes of selection and gutter numbers.
#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QMap>
#include <QInputMethodEvent>
#include <QLabel>
#include <QScrollBar>
#include <QTest>

#include "platform/gui/Colors.h"
#include "platform/widgets/UiServices.h"
#include "tests/editorui/FakeClipboard.h"
#include "report/editor/CodeEditClipboard.h"
#include "report/editorui/CodeEditWidget.h"

namespace {
struct Shown
{
    TCodeEdit w;
    Shown()
    {
        w.resize(400, 300);
        w.show();
        w.setFocus();
        QApplication::processEvents();
    }
    TCustomCodeEdit &core() { return *w.Core(); }
    QImage grab()
    {
        QApplication::processEvents();
        return w.viewport()->grab().toImage();
    }
    // Centre pixel of a cell on the viewport.
    QPoint cell(int col, int row)
    {
        const TPoint p = core().RowColumnToPixels(DisplayCoord(col, row));
        return QPoint(p.X + core().CharWidth() / 2, p.Y + core().LineHeight() / 2);
    }
};

} // namespace

TEST(CodeEditWidget, KeysBecomeCommands)
{
    Shown s;
    QTest::keyClicks(&s.w, "abc");
    QTest::keyClick(&s.w, Qt::Key_Return);
    QTest::keyClicks(&s.w, "d");
    EXPECT_EQ(s.core().Text(), QString("abc\r\nd\r\n"));
    QTest::keyClick(&s.w, Qt::Key_Left, Qt::ShiftModifier);
    EXPECT_EQ(s.core().SelText(), QString("d"));
    // The typed letter, the line break, then the grouped letters.
    QTest::keyClick(&s.w, Qt::Key_Z, Qt::ControlModifier);
    QTest::keyClick(&s.w, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(s.core().Text(), QString("abc\r\n"));
    QTest::keyClick(&s.w, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(s.core().Text(), QString("\r\n")); // the line typing made stays, empty
    EXPECT_EQ(TCodeEdit::VirtualKeyOf(Qt::Key_PageDown), 34);
    EXPECT_EQ(TCodeEdit::VirtualKeyOf(Qt::Key_F1), 112);
    EXPECT_EQ(TCodeEdit::ShiftOf(Qt::ControlModifier | Qt::ShiftModifier), TShiftState(ssCtrl | ssShift));
}

TEST(CodeEditWidget, InputMethodCommitAndWideGlyphs)
{
    Shown s;
    QInputMethodEvent e;
    e.setCommitString(QString::fromUtf8("中文"));
    QApplication::sendEvent(&s.w, &e);
    QTest::keyClicks(&s.w, "a");
    EXPECT_EQ(s.core().Text(), QString::fromUtf8("中文a\r\n"));
    EXPECT_EQ(s.core().CaretX(), 4);
    EXPECT_EQ(s.core().DisplayXY().Column, 6); // two cells per ideograph
}

TEST(CodeEditWidget, SelectionAndGutterPixels)
{
    Shown s;
    s.core().SetText("hello\r\nworld\r\n\r\n");
    s.core().SelectAll();
    QImage img = s.grab();
    const QColor sel = ColorToQColor(s.core().SelectedColor()->Background());
    const QColor window = ColorToQColor(clWindow);
    // Between glyph strokes the cell background shows: probe its top edge.
    const QPoint inSel = s.cell(2, 1) - QPoint(0, s.core().LineHeight() / 2 - 1);
    EXPECT_EQ(img.pixelColor(inSel).rgb(), sel.rgb());
    const QPoint below = s.cell(10, 6);
    EXPECT_EQ(img.pixelColor(below).rgb(), window.rgb());
    // Line numbers: the gutter widens and dark pixels appear in it.
    const int before = s.core().GutterWidth();
    s.core().Gutter()->SetShowLineNumbers(true);
    EXPECT_GT(s.core().GutterWidth(), before);
    img = s.grab();
    int dark = 0;
    for (int x = 0; x < s.core().GutterWidth(); ++x)
        for (int y = 0; y < s.core().LineHeight(); ++y)
            if (qGray(img.pixel(x, y)) < 100)
                ++dark;
    EXPECT_GT(dark, 0);
}

TEST(CodeEditWidget, MouseSelectsAndWheelScrolls)
{
    Shown s;
    QString text;
    for (int i = 1; i <= 100; ++i)
        text += QString("line %1\r\n").arg(i);
    s.core().SetText(text);
    QTest::mouseClick(s.w.viewport(), Qt::LeftButton, {}, s.cell(3, 2));
    EXPECT_EQ(s.core().CaretXY(), BufferCoord(3, 2));
    QTest::mouseClick(s.w.viewport(), Qt::LeftButton, Qt::ShiftModifier, s.cell(5, 3));
    EXPECT_EQ(s.core().BlockBegin(), BufferCoord(3, 2));
    EXPECT_EQ(s.core().BlockEnd(), BufferCoord(5, 3));
    QWheelEvent wheel(QPointF(50, 50), s.w.viewport()->mapToGlobal(QPointF(50, 50)), QPoint(), QPoint(0, -120),
                      Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(s.w.viewport(), &wheel);
    EXPECT_EQ(s.core().TopLine(), 1 + QApplication::wheelScrollLines());
    EXPECT_EQ(s.w.verticalScrollBar()->value(), s.core().TopLine());
    s.w.verticalScrollBar()->setValue(40);
    EXPECT_EQ(s.core().TopLine(), 40);
}

TEST(CodeEditWidget, FocusChangesReachHookedHandlers)
{
    Shown s;
    std::vector<int> seen;
    TCodeConnection hook = s.core().RegisterCommandHandler(
        [&](TCustomCodeEdit *, bool after, bool &, TCodeEditorCommand &c, QChar &, void *, void *) {
            if (!after && (c == ecGotFocus || c == ecLostFocus))
                seen.push_back(c);
        },
        nullptr);
    QFocusEvent out(QEvent::FocusOut, Qt::TabFocusReason);
    QApplication::sendEvent(&s.w, &out);
    QFocusEvent in(QEvent::FocusIn, Qt::TabFocusReason);
    QApplication::sendEvent(&s.w, &in);
    ASSERT_GE(seen.size(), 2u);
    EXPECT_EQ(seen[seen.size() - 2], ecLostFocus);
    EXPECT_EQ(seen.back(), ecGotFocus);
    EXPECT_EQ(s.core().Text(), QString()); // focus commands change no text
}

TEST(CodeEditWidget, CaretAfterWideGlyphsIsDrawnTwoCellsPerGlyph)
{
    Shown s;
    s.core().SetText(QString::fromUtf8("中文x"));
    s.core().SetCaretXY({3, 1});
    const QImage img = s.grab();
    const TPoint p = s.core().RowColumnToPixels(DisplayCoord(5, 1));
    EXPECT_EQ(s.core().DisplayXY().Column, 5);
    EXPECT_LT(qGray(img.pixel(p.X, p.Y + s.core().LineHeight() / 2)), 60); // the caret bar
}

TEST(CodeEditWidget, ClipboardGoesThroughTheService)
{
    FakeClipboard clip;
    Shown s;
    s.core().SetText("abcd\r\nefgh");
    s.core().SetSelectionMode(smColumn);
    s.core().SetBlockBegin(BufferCoord(2, 1));
    s.core().SetBlockEnd(BufferCoord(4, 2));
    QTest::keyClick(&s.w, Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(clip.Txt, QString("bc\r\nfg"));
    const QByteArray block = clip.Formats.value(QString::fromLatin1(CodeEditClipboardFormat));
    ASSERT_FALSE(block.isEmpty());
    EXPECT_EQ(DecodeCodeEditClipboardBlock(block).Mode, smColumn);
    // Pasted back in normal mode, the block's column mode still applies.
    s.core().SetSelectionMode(smNormal);
    s.core().SetCaretXY(BufferCoord(1, 1));
    QTest::keyClick(&s.w, Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(s.core().Text(), QString("bcabcd\r\nfgefgh\r\n"));
    // Text another program put there pastes as plain text at the caret,
    // which the column paste left after its last piece.
    clip.SetText("x");
    QTest::keyClick(&s.w, Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(s.core().Text(), QString("bcabcd\r\nfgxefgh\r\n"));
}

TEST(CodeEditWidget, AltDragSelectsAColumn)
{
    Shown s;
    s.core().SetOption(eoAltSetsColumnMode, true);
    s.core().SetText("abcdef\r\nghijkl\r\nmnopqr");
    // Just right of a cell's left edge: the caret goes before that cell.
    auto edge = [&](int col, int row) { return s.cell(col, row) - QPoint(s.core().CharWidth() / 2 - 1, 0); };
    QTest::mousePress(s.w.viewport(), Qt::LeftButton, Qt::AltModifier, edge(2, 1));
    QMouseEvent move(QEvent::MouseMove, QPointF(edge(4, 3)), s.w.viewport()->mapToGlobal(QPointF(edge(4, 3))),
                     Qt::NoButton, Qt::LeftButton, Qt::AltModifier);
    QApplication::sendEvent(s.w.viewport(), &move);
    QTest::mouseRelease(s.w.viewport(), Qt::LeftButton, Qt::AltModifier, edge(4, 3));
    EXPECT_EQ(s.core().SelectionMode(), smColumn);
    EXPECT_EQ(s.core().SelText(), QString("bc\r\nhi\r\nno"));
    // The column shows as three short selected runs, not whole lines.
    const QImage img = s.grab();
    const QColor sel = ColorToQColor(s.core().SelectedColor()->Background());
    const int top = s.core().LineHeight() / 2 - 1;
    EXPECT_EQ(img.pixelColor(s.cell(3, 2) - QPoint(0, top)).rgb(), sel.rgb());
    EXPECT_NE(img.pixelColor(s.cell(6, 2) - QPoint(0, top)).rgb(), sel.rgb());
}

TEST(CodeEditWidget, PreeditIsDrawnAtTheCaretUntilCommitted)
{
    Shown s;
    s.core().SetText("ab");
    s.core().SetCaretXY({3, 1});
    auto inkAt = [&](int col) {
        const QImage img = s.grab();
        const TPoint p = s.core().RowColumnToPixels(DisplayCoord(col, 1));
        int dark = 0;
        for (int x = p.X + 2; x < p.X + 2 * s.core().CharWidth(); ++x)
            for (int y = p.Y; y < p.Y + s.core().LineHeight(); ++y)
                if (qGray(img.pixel(x, y)) < 100)
                    ++dark;
        return dark;
    };
    EXPECT_EQ(inkAt(3), 0);
    QInputMethodEvent pre(QString::fromUtf8("中"), {});
    QApplication::sendEvent(&s.w, &pre);
    EXPECT_EQ(s.w.PreeditText(), QString::fromUtf8("中"));
    EXPECT_GT(inkAt(3), 0);
    EXPECT_EQ(s.core().Text(), QString("ab\r\n")); // nothing is in the text yet
    QInputMethodEvent commit;
    commit.setCommitString(QString::fromUtf8("中"));
    QApplication::sendEvent(&s.w, &commit);
    EXPECT_TRUE(s.w.PreeditText().isEmpty());
    EXPECT_EQ(s.core().Text(), QString::fromUtf8("ab中\r\n"));
}

namespace {
// Instead of the platform's blocking drag loop, drops the dragged text
// where the test says, as the drop target would.
class DropHereEdit : public TCodeEdit
{
public:
    TCodeEdit *Target = nullptr;
    QPoint At;
    Qt::KeyboardModifiers Mods;
    int Drags = 0;

protected:
    void StartTextDrag() override
    {
        ++Drags;
        if (Target)
            Target->TextDrop(this, At, Mods);
    }
};

QPoint CellOf(TCodeEdit &w, int col, int row)
{
    const TPoint p = w.Core()->RowColumnToPixels(DisplayCoord(col, row));
    return QPoint(p.X + 1, p.Y + w.Core()->LineHeight() / 2);
}

void MoveWithButton(QWidget *vp, QPoint p, Qt::KeyboardModifiers mods = Qt::NoModifier)
{
    QMouseEvent move(QEvent::MouseMove, QPointF(p), vp->mapToGlobal(QPointF(p)), Qt::NoButton, Qt::LeftButton, mods);
    QApplication::sendEvent(vp, &move);
}
} // namespace

TEST(CodeEditWidget, DraggingSelectedTextMovesItWithinAndCopiesBetweenEditors)
{
    DropHereEdit a;
    TCodeEdit b;
    a.resize(300, 200);
    b.resize(300, 200);
    a.show();
    b.show();
    a.Core()->SetText("abc def ghi");
    b.Core()->SetText("xyz");
    // Press on the selection, pull past the drag distance: the text goes
    // where it is dropped, here after itself on its own line.
    a.Core()->SetBlockBegin({1, 1});
    a.Core()->SetBlockEnd({4, 1});
    a.Target = &a;
    a.At = CellOf(a, 9, 1);
    QTest::mousePress(a.viewport(), Qt::LeftButton, {}, CellOf(a, 2, 1));
    MoveWithButton(a.viewport(), CellOf(a, 2, 1) + QPoint(QApplication::startDragDistance() + 1, 0));
    EXPECT_EQ(a.Drags, 1);
    EXPECT_EQ(a.Core()->Text(), QString(" def abcghi\r\n"));
    EXPECT_EQ(a.Core()->SelText(), QString("abc"));
    // Onto another editor: copied, unless Shift moves it.
    a.Target = &b;
    a.At = CellOf(b, 2, 1);
    QTest::mousePress(a.viewport(), Qt::LeftButton, {}, CellOf(a, 7, 1));
    MoveWithButton(a.viewport(), CellOf(a, 7, 1) + QPoint(0, QApplication::startDragDistance() + 1));
    EXPECT_EQ(b.Core()->Text(), QString("xabcyz\r\n"));
    EXPECT_EQ(a.Core()->Text(), QString(" def abcghi\r\n"));
    a.Mods = Qt::ShiftModifier;
    b.Core()->SetSelText(QString()); // the dropped text is selected: take it back out
    a.Core()->SetBlockBegin({1, 1});
    a.Core()->SetBlockEnd({5, 1});
    QTest::mousePress(a.viewport(), Qt::LeftButton, {}, CellOf(a, 2, 1));
    MoveWithButton(a.viewport(), CellOf(a, 2, 1) + QPoint(0, QApplication::startDragDistance() + 1));
    EXPECT_EQ(b.Core()->Text(), QString("x defyz\r\n"));
    EXPECT_EQ(a.Core()->Text(), QString(" abcghi\r\n"));
    // A press and release on the selection without moving is a click.
    a.Core()->SelectAll();
    QTest::mouseClick(a.viewport(), Qt::LeftButton, {}, CellOf(a, 3, 1));
    EXPECT_FALSE(a.Core()->SelAvail());
    EXPECT_EQ(a.Core()->CaretXY(), BufferCoord(3, 1));
}

TEST(CodeEditWidget, SelectingAboveTheTextRunsTheScrollTimer)
{
    Shown s;
    QString text;
    for (int i = 1; i <= 100; ++i)
        text += QString("line %1\r\n").arg(i);
    s.core().SetText(text);
    s.core().SetTopLine(50);
    QTest::mousePress(s.w.viewport(), Qt::LeftButton, {}, s.cell(3, 55));
    MoveWithButton(s.w.viewport(), QPoint(s.cell(3, 55).x(), -5));
    EXPECT_TRUE(s.w.ScrollTimerActive());
    MoveWithButton(s.w.viewport(), s.cell(3, 56));
    EXPECT_FALSE(s.w.ScrollTimerActive());
    QTest::mouseRelease(s.w.viewport(), Qt::LeftButton, {}, s.cell(3, 56));
    EXPECT_EQ(s.core().SelText(), QString("ne 55\r\nli"));
}

TEST(CodeEditWidget, DoubleClickSelectsAWord)
{
    Shown s;
    s.core().SetText("alpha beta");
    // Sent straight to the view: press, release, the double click and its
    // release, as the platform delivers them.
    QWidget *vp = s.w.viewport();
    const QPointF p(s.cell(8, 1));
    for (QEvent::Type t : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease, QEvent::MouseButtonDblClick,
                           QEvent::MouseButtonRelease}) {
        const bool down = t != QEvent::MouseButtonRelease;
        QMouseEvent e(t, p, vp->mapToGlobal(p), Qt::LeftButton, down ? Qt::LeftButton : Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(vp, &e);
    }
    EXPECT_EQ(s.core().SelText(), QString("beta"));
}

TEST(CodeEditWidget, ScrollBarsDriveTheViewAndShowTheHint)
{
    Shown s;
    QString text;
    for (int i = 0; i < 100000; ++i)
        text += QStringLiteral("x\r\n");
    s.core().SetText(text);
    QScrollBar *bar = s.w.verticalScrollBar();
    // The bar is scaled; its end still shows the last page.
    bar->triggerAction(QAbstractSlider::SliderToMaximum);
    EXPECT_EQ(s.core().TopLine(), s.core().DisplayLineCount() - s.core().LinesInWindow() + 1);
    bar->triggerAction(QAbstractSlider::SliderToMinimum);
    EXPECT_EQ(s.core().TopLine(), 1);
    bar->triggerAction(QAbstractSlider::SliderPageStepAdd);
    EXPECT_EQ(s.core().TopLine(), 1 + s.core().LinesInWindow());
    s.core().SetText("");
    for (int i = 1; i <= 100; ++i)
        s.core().Lines()->Add(QString::number(i));
    s.core().SetTopLine(1);
    // Dragging the thumb shows the top line beside the bar until released.
    ASSERT_TRUE(s.core().HasOption(eoShowScrollHint));
    bar->setSliderDown(true);
    bar->setSliderPosition(37);
    EXPECT_EQ(s.core().TopLine(), 37);
    EXPECT_TRUE(TCodeEdit::ScrollHint()->isVisible());
    EXPECT_EQ(TCodeEdit::ScrollHint()->text(), QString("Top Line: 37"));
    bar->setSliderDown(false);
    EXPECT_FALSE(TCodeEdit::ScrollHint()->isVisible());
}

TEST(CodeEditWidget, AltWithKeypadDigitsTypesTheCharacterOnce)
{
    Shown s;
    // Alt stays down over all digits and goes up at the end.
    auto altCode = [&](const char *digits) {
        for (const char *d = digits; *d; ++d)
            for (QEvent::Type t : {QEvent::KeyPress, QEvent::KeyRelease}) {
                QKeyEvent e(t, Qt::Key_0 + (*d - '0'), Qt::AltModifier | Qt::KeypadModifier, QString(QChar(*d)));
                QApplication::sendEvent(&s.w, &e);
            }
        QKeyEvent up(QEvent::KeyRelease, Qt::Key_Alt, Qt::NoModifier);
        QApplication::sendEvent(&s.w, &up);
    };
    altCode("20320");
    EXPECT_EQ(s.core().Text(), QString::fromUtf8("你\r\n"));
    // Below 256 the desktop decides; the digits themselves never type.
    altCode("123");
    EXPECT_EQ(s.core().Text(), QString::fromUtf8("你\r\n"));
    QTest::keyClick(&s.w, Qt::Key_A);
    EXPECT_EQ(s.core().Text(), QString::fromUtf8("你a\r\n"));
}
