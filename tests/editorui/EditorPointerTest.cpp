// The editor widget's pointer and paint events: the cursor over the gutter,
// the text and a selection, the word under the pointer, the key-press event
// that may change a typed character, and the paint event's canvas.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCursor>
#include <QImage>
#include <QTest>

#include "platform/gui/Canvas.h"
#include "platform/gui/Colors.h"
#include "report/editorui/CodeEditWidget.h"

namespace {
struct Editor
{
    TCodeEdit w;
    Editor()
    {
        w.resize(400, 300);
        w.show();
        w.setFocus();
        QApplication::processEvents();
    }
    TCustomCodeEdit &core() { return *w.Core(); }
    QPoint cell(int col, int row)
    {
        const TPoint p = core().RowColumnToPixels(DisplayCoord(col, row));
        return QPoint(p.X + core().CharWidth() / 2, p.Y + core().LineHeight() / 2);
    }
    // The pointer moves there without a button and the shape it shows.
    Qt::CursorShape hover(const QPoint &p)
    {
        QMouseEvent e(QEvent::MouseMove, QPointF(p), w.viewport()->mapToGlobal(QPointF(p)), Qt::NoButton,
                      Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(w.viewport(), &e);
        return w.viewport()->cursor().shape();
    }
};
} // namespace

TEST(EditorPointer, CursorShowsGutterTextAndDraggableSelection)
{
    Editor e;
    e.core().SetText("alpha beta gamma\nsecond line");
    const QPoint gutter(3, e.cell(1, 1).y());
    // The gutter shows its own cursor, the default arrow at first.
    EXPECT_EQ(e.hover(gutter), Qt::ArrowCursor);
    EXPECT_EQ(e.hover(e.cell(8, 1)), Qt::IBeamCursor);
    e.core().Gutter()->SetCursor(-21); // the pointing hand
    EXPECT_EQ(e.hover(gutter), Qt::PointingHandCursor);

    // Over a selection that can be dragged: the arrow; beside it the beam.
    e.core().SetBlockBegin(BufferCoord(7, 1));
    e.core().SetBlockEnd(BufferCoord(11, 1));
    EXPECT_EQ(e.hover(e.cell(8, 1)), Qt::ArrowCursor);
    EXPECT_EQ(e.hover(e.cell(14, 1)), Qt::IBeamCursor);
    EXPECT_EQ(e.hover(e.cell(8, 2)), Qt::IBeamCursor);
    e.core().SetOption(eoDragDropEditing, false);
    EXPECT_EQ(e.hover(e.cell(8, 1)), Qt::IBeamCursor);
    e.core().SetOption(eoDragDropEditing, true);

    // The event sees the position and may change the cursor; the handler
    // chain runs after it and has the last word.
    TBufferCoord seen{0, 0};
    e.core().OnMouseCursor = [&](TCustomCodeEdit *, const TBufferCoord &pos, int &cursor) {
        seen = pos;
        if (pos.Line == 2)
            cursor = -3; // the cross
    };
    EXPECT_EQ(e.hover(e.cell(4, 2)), Qt::CrossCursor);
    EXPECT_EQ(seen, BufferCoord(4, 2));
    std::vector<int> order;
    auto first = e.core().KbdHandler()->MouseCursor.Add([&](void *, const TBufferCoord &, int &cursor) {
        order.push_back(1);
        if (cursor == -3)
            cursor = -22; // the four arrows
    });
    EXPECT_EQ(e.hover(e.cell(4, 2)), Qt::SizeAllCursor);
    EXPECT_EQ(order, std::vector<int>{1});
    // Over the gutter neither runs.
    seen = BufferCoord(0, 0);
    EXPECT_EQ(e.hover(gutter), Qt::PointingHandCursor);
    EXPECT_EQ(seen, BufferCoord(0, 0));
    EXPECT_EQ(order.size(), 1u);
}

TEST(EditorPointer, WordAndPositionUnderTheMouse)
{
    Editor e;
    e.core().SetText("alpha beta(gamma)\n  x");
    TBufferCoord pos{0, 0};
    QCursor::setPos(e.w.viewport()->mapToGlobal(e.cell(8, 1)));
    ASSERT_TRUE(e.core().GetPositionOfMouse(pos));
    EXPECT_EQ(pos, BufferCoord(8, 1));
    EXPECT_EQ(e.core().GetWordAtMouse(), QString("beta"));
    QCursor::setPos(e.w.viewport()->mapToGlobal(e.cell(11, 1))); // on "("
    EXPECT_EQ(e.core().GetWordAtMouse(), QString());
    QCursor::setPos(e.w.viewport()->mapToGlobal(e.cell(14, 1)));
    EXPECT_EQ(e.core().GetWordAtMouse(), QString("gamma"));
    // Outside the control: no position, no word.
    QCursor::setPos(e.w.viewport()->mapToGlobal(QPoint(-5, 10)));
    EXPECT_FALSE(e.core().GetPositionOfMouse(pos));
    EXPECT_EQ(e.core().GetWordAtMouse(), QString());
    QCursor::setPos(e.w.viewport()->mapToGlobal(QPoint(e.w.viewport()->width() + 3, 10)));
    EXPECT_FALSE(e.core().GetPositionOfMouse(pos));
}

TEST(EditorPointer, KeyPressEventChangesOrDropsTheTypedCharacter)
{
    Editor e;
    e.core().SetText("");
    std::vector<QChar> handlerSaw;
    auto hook = e.core().KbdHandler()->KeyPress.Add([&](void *, QChar &k) { handlerSaw.push_back(k); });
    e.core().OnKeyPressW = [](TCustomCodeEdit *, QChar &k) {
        if (k == QChar('a'))
            k = QChar('A');
        else if (k == QChar('x'))
            k = QChar(0);
    };
    QTest::keyClicks(&e.w, "axb");
    EXPECT_EQ(e.core().Text(), QString("Ab\r\n"));
    // The handlers see the changed character and never a dropped one.
    EXPECT_EQ(handlerSaw, (std::vector<QChar>{QChar('A'), QChar('b')}));
    // A key bound to a command is no character: the event does not see it.
    bool sawReturn = false;
    e.core().OnKeyPressW = [&](TCustomCodeEdit *, QChar &k) { sawReturn |= k == QChar('\r'); };
    QTest::keyClick(&e.w, Qt::Key_Return);
    EXPECT_FALSE(sawReturn);
    EXPECT_EQ(e.core().Lines()->Count(), 2);
}

TEST(EditorPointer, PaintEventDrawsOverTheTextWithTheEditorFont)
{
    Editor e;
    e.core().SetText("text");
    QString fontName;
    int fontSize = 0;
    TColor brush = clNone;
    e.core().SetColor(TColor(0x00E0F0FF));
    e.core().OnPaint = [&](TCustomCodeEdit *, TCanvas *c) {
        fontName = c->Font()->Name();
        fontSize = c->Font()->Size();
        brush = c->Brush()->Color();
        c->Brush()->SetColor(clRed);
        c->FillRect(TRect{100, 100, 110, 110});
    };
    e.w.viewport()->repaint();
    const QImage img = e.w.viewport()->grab().toImage();
    EXPECT_EQ(img.pixelColor(105, 105).rgb(), QColor(Qt::red).rgb());
    // The editor's font as it was asked for, whatever the machine resolves.
    EXPECT_EQ(fontName, QString("Courier New"));
    EXPECT_EQ(fontSize, 10);
    EXPECT_EQ(brush, TColor(0x00E0F0FF));
    // Without the event the text area keeps its own colour there.
    e.core().OnPaint = nullptr;
    e.w.viewport()->repaint();
    EXPECT_NE(e.w.viewport()->grab().toImage().pixelColor(105, 105).rgb(), QColor(Qt::red).rgb());
}
