// The completion list as a window of its own: the focus it takes from its
// editor while open, its sizing border and the size the next opening keeps,
// its fonts, and the measuring of parameter hints.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>
#include <QScrollBar>
#include <QTest>

#include <memory>

#include "platform/core/Strings.h"
#include "platform/gui/QtCanvas.h"
#include "report/editorui/CodeCompletion.h"
#include "report/editorui/CodeEditWidget.h"

namespace {
struct ListOnEditor
{
    TCodeEdit edit;
    TCodeCompletionProposal prop;
    TCodeBaseCompletionProposalForm &form() { return *prop.Form(); }
    explicit ListOnEditor(int Items = 30)
    {
        edit.resize(400, 300);
        edit.show();
        edit.activateWindow();
        edit.setFocus();
        for (int i = 0; i < Items; ++i) {
            const QString w = QString("item%1").arg(i, 2, 10, QChar('0'));
            prop.AddItem(w, w);
        }
        prop.SetEditor(&edit);
        QApplication::processEvents();
    }
    TCustomCodeEdit &core() { return *edit.Core(); }
    void open()
    {
        QTest::keyClick(&edit, Qt::Key_Space, Qt::ControlModifier);
        QApplication::processEvents();
    }
    // A press, moves and a release of the left button at window points.
    void drag(QWidget *w, QPoint from, QPoint to)
    {
        // Global points from where the window stood at the press: sizing
        // by the top or left edge moves it.
        const QPoint origin = w->mapToGlobal(QPoint(0, 0));
        auto send = [&](QEvent::Type t, QPoint p, Qt::MouseButton b, Qt::MouseButtons held) {
            QMouseEvent e(t, QPointF(p), QPointF(origin + p), b, held, Qt::NoModifier);
            QApplication::sendEvent(w, &e);
        };
        send(QEvent::MouseButtonPress, from, Qt::LeftButton, Qt::LeftButton);
        send(QEvent::MouseMove, (from + to) / 2, Qt::NoButton, Qt::LeftButton);
        send(QEvent::MouseMove, to, Qt::NoButton, Qt::LeftButton);
        send(QEvent::MouseButtonRelease, to, Qt::LeftButton, Qt::NoButton);
    }
    Qt::CursorShape hover(QPoint p)
    {
        QMouseEvent e(QEvent::MouseMove, QPointF(p), form().mapToGlobal(QPointF(p)), Qt::NoButton, Qt::NoButton,
                      Qt::NoModifier);
        QApplication::sendEvent(&form(), &e);
        return form().cursor().shape();
    }
};
} // namespace

TEST(CompletionPopup, KeysAfterAClickOnTheScrollBarStillDriveTheList)
{
    ListOnEditor l;
    l.core().SetText("x := ");
    l.core().SetCaretXY(BufferCoord(6, 1));
    l.open();
    TCodeBaseCompletionProposalForm &f = l.form();
    ASSERT_TRUE(f.isVisible());
    EXPECT_EQ(l.edit.FocusControlCount(), 1);
    // The editor's window is the active one, as under a window manager that
    // leaves tool windows unfocused, or after the user went back to it.
    l.edit.activateWindow();
    l.edit.setFocus();
    QApplication::processEvents();
    ASSERT_EQ(QApplication::focusWidget(), &l.edit);
    // A click on the bar's lower arrow scrolls one row down.
    QScrollBar *bar = f.ScrollBar();
    ASSERT_TRUE(bar->isEnabled());
    QTest::mouseClick(bar, Qt::LeftButton, {}, QPoint(bar->width() / 2, bar->height() - 3));
    QApplication::processEvents();
    EXPECT_EQ(f.TopRow(), 1);
    // The editor was given the focus back, and passed it on to the list.
    QWidget *focused = QApplication::focusWidget();
    ASSERT_EQ(focused, &f);
    const int before = f.Position();
    QTest::keyClick(focused, Qt::Key_Down);
    QTest::keyClick(focused, Qt::Key_Down);
    QTest::keyClick(focused, Qt::Key_Up);
    EXPECT_EQ(f.Position(), before + 1);
    EXPECT_EQ(l.core().CaretXY(), BufferCoord(6, 1)); // the editor's caret stayed
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    QApplication::processEvents();
    EXPECT_FALSE(f.isVisible());
    EXPECT_EQ(l.core().Text(), QString("x := item%1\r\n").arg(before + 1, 2, 10, QChar('0')));
    // Closed, the list has left the editor's focus list.
    EXPECT_EQ(l.edit.FocusControlCount(), 0);
    EXPECT_EQ(QApplication::focusWidget(), &l.edit);
}

TEST(CompletionPopup, FocusListHandsTheFocusToTheLastControlAdded)
{
    TCodeEdit edit;
    edit.resize(300, 200);
    edit.show();
    auto first = std::make_unique<QLineEdit>();
    QLineEdit second;
    for (QWidget *w : {static_cast<QWidget *>(first.get()), static_cast<QWidget *>(&second)})
        w->show();
    edit.AddFocusControl(first.get());
    edit.AddFocusControl(&second);
    edit.SetFocus();
    QApplication::processEvents();
    EXPECT_EQ(QApplication::focusWidget(), &second);
    edit.RemoveFocusControl(&second);
    edit.SetFocus();
    QApplication::processEvents();
    EXPECT_EQ(QApplication::focusWidget(), first.get());
    // A control freed while listed drops out; then the editor takes it.
    first.reset();
    EXPECT_EQ(edit.FocusControlCount(), 0);
    edit.SetFocus();
    QApplication::processEvents();
    EXPECT_EQ(QApplication::focusWidget(), &edit);
}

TEST(CompletionPopup, UserResizedListKeepsItsSizeForTheNextOpening)
{
    ListOnEditor l;
    l.open();
    TCodeBaseCompletionProposalForm &f = l.form();
    ASSERT_TRUE(f.isVisible());
    const int ih = f.EffectiveItemHeight();
    const int frame = f.FrameWidth();
    ASSERT_GT(frame, 0);
    EXPECT_EQ(f.LinesInWindow(), 8);
    EXPECT_EQ(f.height(), 8 * ih + 2 * frame);
    // The corner of the sizing border shows the sizing cursor; the rows do not.
    const QPoint corner(f.width() - 1, f.height() - 1);
    EXPECT_EQ(l.hover(corner), Qt::SizeFDiagCursor);
    EXPECT_EQ(l.hover(QPoint(f.width() - 1, f.height() / 2)), Qt::SizeHorCursor);
    EXPECT_NE(l.hover(QPoint(20, frame + ih)), Qt::SizeFDiagCursor);
    const int position = f.Position();
    l.drag(&f, corner, corner + QPoint(60, 3 * ih));
    EXPECT_EQ(f.width(), 260 + 60);
    EXPECT_EQ(f.LinesInWindow(), 11);
    EXPECT_EQ(f.Position(), position); // the press on the border chose no row
    // The scroll bar follows the right edge.
    EXPECT_EQ(f.ScrollBar()->geometry().right(), f.width() - frame - 1);
    QTest::keyClick(&f, Qt::Key_Escape);
    ASSERT_FALSE(f.isVisible());
    EXPECT_EQ(l.prop.Width, 320);
    EXPECT_EQ(l.prop.NbLinesInWindow, 11);
    l.open();
    ASSERT_TRUE(f.isVisible());
    EXPECT_EQ(f.width(), 320);
    EXPECT_EQ(f.LinesInWindow(), 11);
    EXPECT_EQ(f.height(), 11 * ih + 2 * frame);
    // Dragging the top edge up keeps the bottom where it was.
    const int bottom = f.geometry().bottom();
    l.drag(&f, QPoint(f.width() / 2, 0), QPoint(f.width() / 2, -2 * ih));
    EXPECT_EQ(f.geometry().bottom(), bottom);
    EXPECT_EQ(f.LinesInWindow(), 13);

    // Not resizeable: the border is a plain frame that sizes nothing.
    l.prop.SetResizeable(false);
    EXPECT_FALSE(l.prop.Resizeable());
    const QPoint corner2(f.width() - 1, f.height() - 1);
    EXPECT_NE(l.hover(corner2), Qt::SizeFDiagCursor);
    const QSize size = f.size();
    l.drag(&f, corner2, corner2 + QPoint(40, 40));
    EXPECT_EQ(f.size(), size);
}

TEST(CompletionPopup, FontsSetTheItemAndTitleHeights)
{
    ListOnEditor l(5);
    TCodeBaseCompletionProposalForm &f = l.form();
    EXPECT_EQ(l.prop.Font()->Name(), QString("MS Sans Serif"));
    EXPECT_EQ(l.prop.Font()->Size(), 8);
    EXPECT_TRUE(l.prop.TitleFont()->Bold());
    const int smallItem = f.EffectiveItemHeight();
    TFont big;
    big.SetName("Courier New");
    big.SetSize(24);
    l.prop.SetFont(&big);
    // The request is kept as made, whatever font the machine resolves it to.
    EXPECT_EQ(l.prop.Font()->Name(), QString("Courier New"));
    EXPECT_EQ(l.prop.Font()->Size(), 24);
    EXPECT_GT(f.EffectiveItemHeight(), smallItem);
    EXPECT_EQ(f.FontHeight(), f.EffectiveItemHeight());
    EXPECT_EQ(f.TitleHeight(), 0); // no title, no title band
    l.prop.SetTitle("Members");
    const int smallTitle = f.TitleHeight();
    EXPECT_GT(smallTitle, 4);
    TFont bigTitle;
    bigTitle.SetSize(30);
    bigTitle.SetStyle({fsBold});
    l.prop.SetTitleFont(&bigTitle);
    EXPECT_GT(f.TitleHeight(), smallTitle);
    // The list opens at the new heights.
    l.open();
    ASSERT_TRUE(f.isVisible());
    EXPECT_EQ(f.height(), 8 * f.EffectiveItemHeight() + f.TitleHeight() + 2 * f.FrameWidth());
    EXPECT_EQ(f.LinesInWindow(), 8);
    // A fixed item height wins over the font's.
    l.prop.SetItemHeight(40);
    EXPECT_EQ(f.EffectiveItemHeight(), 40);
    EXPECT_EQ(f.LinesInWindow(), (f.ClientHeight() - f.TitleHeight()) / 40);
}

TEST(CompletionPopup, ParameterHintIsMeasuredOverEveryBoldParameter)
{
    TCodeCompletionProposal prop;
    prop.AddItem("a, wide_parameter, c", "");
    prop.AddItem("x", "");
    // The widest of the texts with none and with each parameter bold.
    TQtCanvas c(static_cast<QPaintDevice *>(nullptr));
    c.Font()->Assign(prop.Font());
    const QString params = "a, wide_parameter, c";
    int widest = 0;
    for (int i = -1; i < 3; ++i)
        widest = std::max(widest, FormattedTextWidth(&c, FormatParamList(params, i), nullptr, nullptr));
    EXPECT_EQ(prop.GetParamWidth(params), widest);
    EXPECT_GE(widest, FormattedTextWidth(&c, FormatParamList(params, -1), nullptr, nullptr));

    // The measure event sees each item's width and may change it.
    std::vector<std::pair<int, int>> measured;
    prop.SetOnMeasureItem([&](TCodeBaseCompletionProposal *, int index, TCanvas *, int &width) {
        measured.emplace_back(index, width);
        if (index == 1)
            width = 500;
    });
    const QRect r = prop.PlaceRect(10, 10, ctParams, QRect(0, 0, 2000, 2000));
    ASSERT_EQ(measured.size(), 2u);
    EXPECT_EQ(measured[0], std::make_pair(0, widest));
    EXPECT_EQ(measured[1].second, prop.GetParamWidth("x"));
    EXPECT_EQ(r.width(), 500 + 2 * prop.Form()->Margin + 2);
    // A plain hint is not measured through the event.
    measured.clear();
    prop.PlaceRect(10, 10, ctHint, QRect(0, 0, 2000, 2000));
    EXPECT_TRUE(measured.empty());

    // The painting and parameter-token events reach the form.
    bool painted = false;
    prop.SetOnPaintItem([&](TCodeBaseCompletionProposal *, int, TCanvas *, const TRect &, bool &) { painted = true; });
    ASSERT_TRUE(prop.Form()->OnPaintItem);
    bool custom = false;
    prop.Form()->OnPaintItem(&prop, 0, &c, TRect{0, 0, 1, 1}, custom);
    EXPECT_TRUE(painted);
    prop.SetOnParameterToken([](TCodeBaseCompletionProposal *, int, QString &, bool &) {});
    EXPECT_TRUE(prop.Form()->OnParameterToken);
}
