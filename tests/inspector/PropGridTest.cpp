// The property grid widget, offscreen: placement rules, the splitter, row
// toggling with the mouse and the in-place editor's keys and errors.
#include <gtest/gtest.h>

#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QScrollBar>
#include <QTest>
#include <QToolButton>

#include "report/inspcore/InspectorCore.h"
#include "report/inspector/PropGrid.h"
#include "report/inspcore/PropRows.h"
#include "report/inspcore/StdPropEditors.h"
#include "report/model/MemoView.h"

TEST(PropGridLayoutTest, PickListHeight)
{
    EXPECT_EQ(DQPickListHeight(0, 15), 20); // empty list
    EXPECT_EQ(DQPickListHeight(3, 15), 3 * 15 + 4);
    EXPECT_EQ(DQPickListHeight(12, 15), 12 * 15 + 4);
    EXPECT_EQ(DQPickListHeight(40, 15), 12 * 15 + 4); // at most 12 rows
    EXPECT_EQ(DQPickListHeight(std::vector<int>{}), 20);
    EXPECT_EQ(DQPickListHeight(std::vector<int>{10, 20, 30}), 64);
}

TEST(PropGridLayoutTest, HintAndPickListStayOnTheScreen)
{
    const QRect screen(0, 0, 800, 600);
    EXPECT_EQ(DQPlaceHint(QRect(100, 100, 50, 20), screen), QRect(100, 100, 50, 20));
    const QRect corner = DQPlaceHint(QRect(780, 590, 50, 20), screen);
    EXPECT_TRUE(screen.contains(corner)) << corner.x() << "," << corner.y();
    EXPECT_EQ(corner.size(), QSize(50, 20));

    const QRect editor(100, 100, 80, 16);
    EXPECT_EQ(DQPlacePickList(editor, QSize(80, 100), screen).top(), 116); // below
    const QRect low(100, 560, 80, 16);
    EXPECT_EQ(DQPlacePickList(low, QSize(80, 100), screen).bottom(), 559); // above
}

namespace {

struct TGridFixture
{
    TDQMemoView Memo;
    TDQInspectorCore Core;
    std::unique_ptr<TDQPropGrid> Grid;
    QStringList Errors;

    TGridFixture()
    {
        Memo.SetName(QStringLiteral("Memo1"));
        Core.AssignObjects({&Memo});
        Grid = std::make_unique<TDQPropGrid>(&Core);
        Grid->resize(260, 400);
        Grid->OnError = [this](const QString &m) { Errors << m; };
        Grid->show();
        QCoreApplication::processEvents();
    }
    int RowOf(const QString &path) { return Core.FindRow(path)->Row(); }
    QPoint NamePoint(int row, int x)
    {
        return QPoint(x, (row - Grid->TopRow()) * Grid->RowHeight() + Grid->RowHeight() / 2);
    }
};

} // namespace

TEST(PropGridTest, SplitterIgnoredWhenTheGridIsTooNarrow)
{
    TGridFixture f;
    f.Grid->SetSplitter(120);
    EXPECT_EQ(f.Grid->Splitter(), 120);
    f.Grid->resize(12, 400); // a 10-pixel viewport once the scroll bar is in
    f.Grid->viewport()->resize(10, 400);
    f.Grid->SetSplitter(5);
    EXPECT_EQ(f.Grid->Splitter(), 120);
}

TEST(PropGridTest, ExpandButtonTogglesRowsAndEditorFollowsTheCurrentRow)
{
    TGridFixture f;
    const int rows = f.Core.RowCount();
    const int font = f.RowOf("Font");
    f.Grid->SetTopRow(font);
    QTest::mouseClick(f.Grid->viewport(), Qt::LeftButton, {}, f.NamePoint(font, 5));
    EXPECT_GT(f.Core.RowCount(), rows);
    EXPECT_EQ(f.Core.CurrentRow(), font);
    QTest::mouseDClick(f.Grid->viewport(), Qt::LeftButton, {}, f.NamePoint(font, 40));
    EXPECT_EQ(f.Core.RowCount(), rows);

    const int halign = f.RowOf("HAlign");
    f.Grid->SetTopRow(halign);
    QTest::mouseClick(f.Grid->viewport(), Qt::LeftButton, {}, f.NamePoint(halign, 40));
    EXPECT_EQ(f.Core.CurrentRow(), halign);
    EXPECT_EQ(f.Grid->Editor()->text(), "dqhLeft");
    EXPECT_EQ(f.Grid->Editor()->geometry().left(), f.Grid->Splitter() + 1);
    EXPECT_TRUE(f.Grid->Button()->isVisible()); // a pick list row
}

TEST(PropGridTest, EnterWritesEscapeRestoresAndAnErrorIsReportedOnce)
{
    TGridFixture f;
    const int row = f.RowOf("LineSpacing");
    f.Core.SetCurrentRow(row);
    QLineEdit *ed = f.Grid->Editor();
    ed->setFocus();
    ed->selectAll();
    QTest::keyClicks(ed, "7");
    QTest::keyClick(ed, Qt::Key_Return);
    EXPECT_EQ(f.Memo.GetLineSpacing(), 7);

    ed->selectAll();
    QTest::keyClicks(ed, "9");
    QTest::keyClick(ed, Qt::Key_Escape);
    EXPECT_EQ(ed->text(), "7");
    EXPECT_EQ(f.Memo.GetLineSpacing(), 7);

    ed->selectAll();
    QTest::keyClicks(ed, "abc");
    QTest::keyClick(ed, Qt::Key_Return);
    EXPECT_EQ(f.Errors.size(), 1);
    EXPECT_EQ(ed->text(), "7"); // the cell shows the value again
    EXPECT_EQ(f.Memo.GetLineSpacing(), 7);
}

TEST(PropGridTest, PickListOpensWithTheCurrentEntryAndWritesTheChoice)
{
    TGridFixture f;
    const int row = f.RowOf("HAlign");
    f.Core.SetCurrentRow(row);
    f.Grid->OpenPickList();
    QListWidget *list = f.Grid->PickList();
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->count(), 4);
    ASSERT_NE(list->currentItem(), nullptr);
    EXPECT_EQ(list->currentItem()->text(), "dqhLeft");
    EXPECT_EQ(list->height(), DQPickListHeight(4, list->fontMetrics().height() + 2));
    list->setCurrentRow(1);
    f.Grid->ClosePickList(true);
    EXPECT_EQ(GetEnumProp(&f.Memo, "HAlign"), list->item(1)->text());
    EXPECT_EQ(f.Grid->PickList(), nullptr);
}

TEST(PropGridTest, DoubleClickInTheValueStepsToTheNextEntry)
{
    TGridFixture f;
    f.Core.SetCurrentRow(f.RowOf("WordWrap"));
    EXPECT_EQ(f.Grid->Editor()->text(), "False");
    QTest::mouseDClick(f.Grid->Editor(), Qt::LeftButton);
    EXPECT_TRUE(f.Memo.GetWordWrap());
    EXPECT_EQ(f.Grid->Editor()->text(), "True");
}

TEST(PropGridTest, ARefusedValueOnFocusLossIsReportedOnce)
{
    TGridFixture f;
    auto *other = new QLineEdit(f.Grid->viewport());
    other->setGeometry(0, 380, 50, 16);
    other->show();
    QLineEdit *ed = f.Grid->Editor();
    // A message box takes the focus and gives it back: no second message.
    f.Grid->OnError = [&](const QString &m) {
        f.Errors << m;
        ed->setFocus();
        other->setFocus();
        QCoreApplication::processEvents();
    };
    f.Core.SetCurrentRow(f.RowOf("LineSpacing"));
    f.Grid->activateWindow();
    ed->setFocus();
    ed->selectAll();
    QTest::keyClicks(ed, "abc");
    other->setFocus();
    QCoreApplication::processEvents();
    ASSERT_EQ(f.Errors.size(), 1);
    EXPECT_EQ(ed->text(), "2"); // the value again, nothing written
    ed->setFocus();
    other->setFocus();
    QCoreApplication::processEvents();
    EXPECT_EQ(f.Errors.size(), 1);
}

// The name column follows the grid's width: at first it is as wide as the
// longest name needs (within 45% to 60% of the width); once the user set
// it, it keeps its share.
TEST(PropGridTest, SplitterFollowsTheWidthAndNamesFit)
{
    TGridFixture f;
    const auto everyNameFits = [&f] {
        const QFontMetrics fm(f.Grid->font());
        for (int row = 0; row < f.Core.RowCount(); ++row) {
            TDQPropsPageItem *item = f.Core.ItemByRow(row);
            if (item->Ident() + 13 + fm.horizontalAdvance(item->Caption()) > f.Grid->Splitter())
                return false;
        }
        return true;
    };
    f.Grid->resize(520, 400);
    QCoreApplication::processEvents();
    const int wide = f.Grid->viewport()->width();
    EXPECT_GE(f.Grid->Splitter(), wide * 45 / 100);
    EXPECT_LE(f.Grid->Splitter(), wide * 60 / 100);
    EXPECT_TRUE(everyNameFits()) << f.Grid->Splitter();
    EXPECT_EQ(f.Grid->Splitter(), std::clamp(f.Grid->NameFitWidth(), wide * 45 / 100, wide * 60 / 100));

    // A splitter the user set keeps its share of a wider window (of the
    // whole grid, so that the scroll bar coming or going does not move it).
    f.Grid->SetSplitter(f.Grid->viewport()->width() / 4);
    const int share = f.Grid->Splitter();
    const int before = f.Grid->width();
    f.Grid->resize(2 * f.Grid->width(), 400);
    QCoreApplication::processEvents();
    EXPECT_NEAR(f.Grid->Splitter(), double(share) * f.Grid->width() / before, 1.5);
}

// A name or value the column cuts shows whole in the hint window at its
// cell; one that fits shows none, and leaving the grid hides it.
TEST(PropGridTest, CutTextsShowInTheHintWindow)
{
    TGridFixture f;
    f.Grid->SetSplitter(30);
    const int row = f.RowOf("AllowHtmlTag");
    f.Grid->SetTopRow(row);
    QTest::mouseMove(f.Grid->viewport(), f.NamePoint(row, 10));
    QCoreApplication::processEvents();
    ASSERT_NE(f.Grid->HintWindow(), nullptr);
    EXPECT_TRUE(f.Grid->HintWindow()->isVisible());
    EXPECT_EQ(f.Grid->HintText(), "AllowHtmlTag");
    EXPECT_EQ(f.Grid->HintWindow()->text(), "AllowHtmlTag");
    const QPoint cell = f.Grid->viewport()->mapToGlobal(QPoint(0, (row - f.Grid->TopRow()) * f.Grid->RowHeight()));
    EXPECT_EQ(f.Grid->HintWindow()->geometry().topLeft(), cell - QPoint(1, 1));

    // The value "False" fits its column: no hint.
    QTest::mouseMove(f.Grid->viewport(), QPoint(f.Grid->viewport()->width() - 20, f.NamePoint(row, 0).y()));
    QCoreApplication::processEvents();
    EXPECT_TRUE(f.Grid->HintText().isEmpty());
    EXPECT_FALSE(f.Grid->HintWindow()->isVisible());

    QTest::mouseMove(f.Grid->viewport(), f.NamePoint(row, 10));
    QCoreApplication::processEvents();
    EXPECT_TRUE(f.Grid->HintWindow()->isVisible());
    QCursor::setPos(f.Grid->mapToGlobal(QPoint(-50, -50)));
    QEvent leave(QEvent::Leave);
    QCoreApplication::sendEvent(f.Grid.get(), &leave);
    EXPECT_FALSE(f.Grid->HintWindow()->isVisible());
}

// The hint lies over the pointer. Where the window system does not let the
// pointer through it, the grid is left for the hint: that leaving keeps
// the hint, and the hint hands the mouse on to the cell beneath it.
TEST(PropGridTest, TheHintOverThePointerStaysAndPassesTheMouseOn)
{
    TGridFixture f;
    f.Grid->SetSplitter(30);
    const int row = f.RowOf("AllowHtmlTag");
    f.Grid->SetTopRow(row);
    // The value editor sits on a row of its own, away from the hint.
    QTest::mouseClick(f.Grid->viewport(), Qt::LeftButton, {}, f.NamePoint(row + 3, 12));
    ASSERT_EQ(f.Core.CurrentRow(), row + 3);
    const auto hover = [&] { // from elsewhere: a pointer that stays put moves nothing
        QTest::mouseMove(f.Grid->viewport(), f.NamePoint(row + 1, 12));
        QTest::mouseMove(f.Grid->viewport(), f.NamePoint(row, 10));
        QCoreApplication::processEvents();
        ASSERT_NE(f.Grid->HintWindow(), nullptr);
        ASSERT_TRUE(f.Grid->HintWindow()->isVisible());
    };
    hover();
    QLabel *hint = f.Grid->HintWindow();
    const QPoint inside = f.Grid->viewport()->mapToGlobal(f.NamePoint(row, 10)); // in the name cell, under the hint
    ASSERT_TRUE(hint->geometry().contains(inside));
    QCursor::setPos(inside);
    QEvent leave(QEvent::Leave);
    QCoreApplication::sendEvent(f.Grid.get(), &leave);
    EXPECT_TRUE(hint->isVisible());

    // A move over the hint to a value that fits reaches the grid: no hint.
    const QPoint value = f.Grid->viewport()->mapToGlobal(QPoint(f.Grid->Splitter() + 20, f.NamePoint(row, 0).y()));
    ASSERT_TRUE(hint->geometry().contains(value));
    QCursor::setPos(value);
    QMouseEvent move(QEvent::MouseMove, QPointF(hint->mapFromGlobal(value)), QPointF(value), Qt::NoButton,
                     Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(hint, &move);
    EXPECT_FALSE(hint->isVisible());

    // A click on the hint selects the row beneath it.
    hover();
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(hint->mapFromGlobal(inside)), QPointF(inside), Qt::LeftButton,
                      Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(hint, &press);
    EXPECT_EQ(f.Core.CurrentRow(), row);
    EXPECT_FALSE(hint->isVisible());

    // Leaving the hint off the grid hides it.
    hover();
    QCursor::setPos(f.Grid->mapToGlobal(QPoint(-50, -50)));
    QEvent left(QEvent::Leave);
    QCoreApplication::sendEvent(hint, &left);
    EXPECT_FALSE(hint->isVisible());
}

// A colour row's pick list draws a swatch of each colour beside its name,
// its entries measured by the row.
TEST(PropGridTest, ColourPickListShowsSwatches)
{
    TGridFixture f;
    const int row = f.RowOf("FillColor");
    f.Core.SetCurrentRow(row);
    f.Grid->SetTopRow(row);
    f.Grid->OpenPickList();
    QListWidget *list = f.Grid->PickList();
    ASSERT_NE(list, nullptr);
    QCoreApplication::processEvents();
    const QList<QListWidgetItem *> red = list->findItems("clRed", Qt::MatchExactly);
    ASSERT_FALSE(red.isEmpty());
    list->scrollToItem(red.first());
    list->setCurrentRow(0);
    QCoreApplication::processEvents();
    const QRect r = list->visualItemRect(red.first());
    const QImage image = list->viewport()->grab().toImage();
    // Inside the swatch, which is as wide as the row is high.
    EXPECT_EQ(QColor(image.pixel(r.left() + r.height() / 2, r.center().y())), QColor(Qt::red));
    int widest = 0;
    for (int i = 0; i < list->count(); ++i)
        widest = std::max(widest, list->fontMetrics().horizontalAdvance(list->item(i)->text()));
    EXPECT_GE(list->viewport()->width(), widest + r.height()); // no name cut by the scroll bar
    f.Grid->ClosePickList(false);
}

// The Cursor row's pick list shows each cursor's picture beside its name,
// in rows measured for the picture.
TEST(PropGridTest, CursorPickListShowsThePictures)
{
    TGridFixture f;
    const int row = f.RowOf("Cursor");
    f.Core.SetCurrentRow(row);
    f.Grid->SetTopRow(row);
    f.Grid->OpenPickList();
    QListWidget *list = f.Grid->PickList();
    ASSERT_NE(list, nullptr);
    list->setCurrentRow(-1);
    QCoreApplication::processEvents();
    const QImage image = list->viewport()->grab().toImage();
    // Dark pixels in an entry's picture cell, left of its name.
    const auto inked = [&](const char *name) {
        const QList<QListWidgetItem *> found = list->findItems(name, Qt::MatchExactly);
        EXPECT_FALSE(found.isEmpty()) << name;
        if (found.isEmpty())
            return -1;
        const QRect r = list->visualItemRect(found.first());
        EXPECT_EQ(r.height(), std::max(list->fontMetrics().height() + 2, DQCursorSampleSize + 4)) << name;
        int dark = 0;
        for (int y = r.top() + 2; y < r.top() + 2 + DQCursorSampleSize; ++y)
            for (int x = r.left() + 2; x < r.left() + 2 + DQCursorSampleSize; ++x)
                dark += qGray(image.pixel(x, y)) < 64;
        return dark;
    };
    // The list is sorted: crAppStart ... crHelp are among the first rows.
    EXPECT_GT(inked("crArrow"), 10);
    EXPECT_GT(inked("crCross"), 10);
    EXPECT_EQ(inked("crDefault") , inked("crArrow"));
    // Every name fits beside its picture and the scroll bar: nothing is cut
    // and nothing scrolls sideways.
    int widest = 0;
    for (int i = 0; i < list->count(); ++i)
        widest = std::max(widest, list->fontMetrics().horizontalAdvance(list->item(i)->text()));
    EXPECT_GE(list->viewport()->width(), widest + DQCursorSampleSize + 4);
    EXPECT_FALSE(list->horizontalScrollBar()->isVisible());
    f.Grid->ClosePickList(false);
}

// Pen-style and brush-style rows' pick lists draw a sample of each style
// beside its name: ink where the style draws, none for the clear style.
TEST(PropGridTest, StylePickListsShowSamples)
{
    struct TCase
    {
        const char *Row;
        const char *Entry;
        int SampleWidth; // in row heights
        bool Inked;
    };
    const TCase cases[] = {
        {"BrushStyle", "bsSolid", 1, true},     {"BrushStyle", "bsCross", 1, true},
        {"BrushStyle", "bsClear", 1, false},    {"BottomFrame.Style", "psSolid", 2, true},
        {"BottomFrame.Style", "psDot", 2, true}, {"BottomFrame.Style", "psClear", 2, false},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(std::string(c.Row) + " " + c.Entry);
        TGridFixture f;
        if (QString::fromLatin1(c.Row).contains('.'))
            f.Core.ToggleRow(f.RowOf("BottomFrame"));
        const int row = f.RowOf(c.Row);
        f.Core.SetCurrentRow(row);
        f.Grid->SetTopRow(row);
        f.Grid->OpenPickList();
        QListWidget *list = f.Grid->PickList();
        ASSERT_NE(list, nullptr);
        list->setCurrentRow(-1);
        const QList<QListWidgetItem *> found = list->findItems(c.Entry, Qt::MatchExactly);
        ASSERT_FALSE(found.isEmpty());
        list->scrollToItem(found.first());
        QCoreApplication::processEvents();
        const QImage image = list->viewport()->grab().toImage();
        const QRect r = list->visualItemRect(found.first());
        // Dark pixels inside the sample's frame (the frame itself left out).
        int dark = 0;
        for (int y = r.top() + 2; y < r.bottom() - 1; ++y)
            for (int x = r.left() + 2; x < r.left() + c.SampleWidth * r.height() - 2; ++x)
                dark += qGray(image.pixel(x, y)) < 96;
        EXPECT_EQ(dark > 0, c.Inked) << dark;
        f.Grid->ClosePickList(false);
    }
}

// Ctrl+Enter in the value cell acts as a double-click: a boolean flips.
TEST(PropGridTest, CtrlEnterActsAsADoubleClick)
{
    TGridFixture f;
    f.Core.SetCurrentRow(f.RowOf("WordWrap"));
    QLineEdit *ed = f.Grid->Editor();
    ed->setFocus();
    EXPECT_EQ(ed->text(), "False");
    QTest::keyClick(ed, Qt::Key_Return, Qt::ControlModifier);
    EXPECT_TRUE(f.Memo.GetWordWrap());
    EXPECT_EQ(ed->text(), "True");
    // A plain Enter only enters what was typed.
    QTest::keyClick(ed, Qt::Key_Return);
    EXPECT_TRUE(f.Memo.GetWordWrap());
}

// A new font (the localized-names option switches it) gives the rows the
// font's height plus 5: the value editor and the clicks follow it.
TEST(PropGridTest, RowsFollowTheFont)
{
    TGridFixture f;
    QFont big = f.Grid->font();
    big.setPixelSize(24);
    f.Grid->setFont(big);
    const int row = QFontMetrics(big).height() + 5;
    const int halign = f.RowOf("HAlign");
    f.Grid->SetTopRow(halign - 2);
    QTest::mouseClick(f.Grid->viewport(), Qt::LeftButton, {}, QPoint(40, 2 * row + row / 2));
    EXPECT_EQ(f.Core.CurrentRow(), halign);
    EXPECT_EQ(f.Grid->Editor()->geometry(), QRect(f.Grid->Splitter() + 1, 2 * row, f.Grid->Editor()->width(), row - 2));
}
