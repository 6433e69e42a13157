// The object inspector window, offscreen: its texts, the object list, the
// tabs, the hint panel, the splitters, roll-up, the change hooks and the
// value cell's keys.
#include <gtest/gtest.h>

#include <QImage>
#include <QLabel>
#include <QPixmap>
#include <QLineEdit>
#include <QMouseEvent>
#include <QTabBar>
#include <QTest>
#include <QToolButton>

#include "platform/core/Exception.h"
#include "report/engine/DQReport.h"
#include "report/inspcore/PropNames.h"
#include "report/inspector/InspForm.h"
#include "report/inspector/PropGrid.h"
#include "report/model/LibrarySettings.h"
#include "report/model/MemoView.h"
#include "report/model/ResourceManager.h"
#include "tests/support/FakeUi.h"

namespace {

// Sets up a shown inspector form with two named memos and records what its callbacks report. The
// memos are declared before Form, so they are destroyed after it and the pointers handed to the
// form stay valid for its whole life.
struct TInspFormFixture
{
    TFakeUi Ui;
    TDQMemoView Memo1, Memo2;
    TDQInspForm Form;
    // Left unsorted on purpose: the object list test expects the form to put Band1 first, which a
    // plain copy of these lines would not do.
    QStringList Lines{QStringLiteral("Memo2 TDQMemoView"), QStringLiteral("Band1 TDQBand"),
                      QStringLiteral("Memo1 TDQMemoView")};
    int ListFills = 0;
    QStringList Chosen;

    // Callbacks are set before the form is shown, so a list request made while showing is counted
    // too. Grid errors go to Ui.BoxTexts. The events are processed at the end so that layout and
    // visibility are settled before a test measures or clicks.
    TInspFormFixture()
    {
        Memo1.SetName(QStringLiteral("Memo1"));
        Memo2.SetName(QStringLiteral("Memo2"));
        Form.OnGetObjects = [this](QStringList &l) {
            ++ListFills;
            l = Lines;
        };
        Form.OnSelectionChanged = [this](const QString &name) { Chosen << name; };
        Form.Grid()->OnError = [this](const QString &m) { Ui.BoxTexts << m; };
        Form.show();
        QCoreApplication::processEvents();
    }
    // Replaces the inspected objects in one update: the clear keeps earlier objects from staying
    // in the selection, and the BeginUpdate and EndUpdate pair must stay balanced. An empty vector
    // leaves nothing inspected.
    void Inspect(std::vector<TObject *> objects)
    {
        Form.BeginUpdate();
        Form.ClearObjects();
        Form.AddObjects(objects);
        Form.EndUpdate();
    }
    // Reads the captions in row order. The result depends on the selected tab, so a list taken
    // before a tab switch must not be reused after it.
    QStringList Captions() const
    {
        QStringList r;
        for (int i = 0; i < Form.Inspector()->RowCount(); ++i)
            r << Form.Inspector()->ItemByRow(i)->Caption();
        return r;
    }
    // Scrolls the row into view and clicks at its middle. The offset is taken from TopRow again
    // because the grid may not scroll as far as asked: with rows 20 high, row 7 under a top row of
    // 5 is clicked at y = 2 * 20 + 10 = 50. A missing row ends this helper but not the test that
    // called it.
    void ClickRow(const QString &caption)
    {
        TDQPropsPageItem *row = Form.Inspector()->FindRow(caption);
        ASSERT_NE(row, nullptr) << caption.toStdString();
        TDQPropGrid *g = Form.Grid();
        g->SetTopRow(row->Row());
        QTest::mouseClick(g->viewport(), Qt::LeftButton, {},
                          QPoint(20, (row->Row() - g->TopRow()) * g->RowHeight() + g->RowHeight() / 2));
    }
};

} // namespace

TEST(InspFormTest, CaptionTabsAndStartingBounds)
{
    TInspFormFixture f;
    EXPECT_EQ(f.Form.windowTitle(), "对象查看器");
    ASSERT_EQ(f.Form.Tabs()->count(), 2);
    EXPECT_EQ(f.Form.Tabs()->tabText(0), "属性");
    EXPECT_EQ(f.Form.Tabs()->tabText(1), "事件");
    EXPECT_EQ(f.Form.size(), QSize(184, 308));
    // The hint is drawn blue on the button-face background.
    QLabel *hint = f.Form.LabelCommon();
    EXPECT_EQ(hint->palette().color(hint->foregroundRole()), QColor(Qt::blue));
    hint->setText(QStringLiteral("IIIIHHHH||||"));
    const QImage shot = hint->grab().toImage();
    // Counts strongly blue pixels in the rendered label, since a palette entry alone does not
    // prove what is painted. Edge pixels blended with the background may fail the limits, so a
    // single match is enough.
    int blue = 0;
    for (int y = 0; y < shot.height(); ++y)
        for (int x = 0; x < shot.width(); ++x)
            if (const QColor c = shot.pixelColor(x, y); c.blue() > 200 && c.red() < 80 && c.green() < 80)
                ++blue;
    EXPECT_GT(blue, 0);
    EXPECT_EQ(f.Form.ObjectCombo()->maxVisibleItems(), 12);
    // The hint labels stretch with the panel they sit in.
    f.Form.resize(300, 308);
    QCoreApplication::processEvents();
    // QRect::right() is the last pixel inside, so adding 1 gives the first one past the label. In
    // a parent 100 wide the label must end at 97, leaving a margin of 2.
    EXPECT_EQ(f.Form.LabelCommon()->geometry().right() + 1, f.Form.LabelCommon()->parentWidget()->width() - 2);
}

TEST(InspFormTest, ObjectListFindsLinesByNameAndRefillsOnlyWhenNeeded)
{
    TInspFormFixture f;
    // This first selection has to fetch the list, so the count goes from 0 to 1. The later counts
    // in this test build on it.
    f.Form.SetCurrentObject("TDQMemoView", "Memo1");
    EXPECT_EQ(f.ListFills, 1);
    // Sorted; each line is a name, a blank and a class name.
    EXPECT_EQ(f.Form.Objects(),
              QStringList({"Band1 TDQBand", "Memo1 TDQMemoView", "Memo2 TDQMemoView"}));
    EXPECT_EQ(f.Form.SelectedObjectName(), "Memo1");
    EXPECT_EQ(f.Form.CurObjectClassName(), "TDQMemoView");

    // The object already selected: no refill, the focus stays where it is.
    f.Form.Grid()->Editor()->setFocus();
    QWidget *focus = QApplication::focusWidget();
    f.Form.SetCurrentObject("TDQMemoView", "Memo1");
    EXPECT_EQ(f.ListFills, 1);
    EXPECT_EQ(QApplication::focusWidget(), focus);

    // Opening the list refills it and keeps the selection, if it remains.
    f.Lines.removeAll("Band1 TDQBand");
    f.Form.ObjectCombo()->showPopup();
    f.Form.ObjectCombo()->hidePopup();
    EXPECT_EQ(f.ListFills, 2);
    EXPECT_EQ(f.Form.Objects().size(), 2);
    EXPECT_EQ(f.Form.SelectedObjectName(), "Memo1");
    f.Lines.removeAll("Memo1 TDQMemoView");
    // Memo1 has just been taken out of the source lines, so the refresh finds no line for the
    // selected object and the selection becomes empty instead of moving to a neighbour.
    f.Form.RefreshObjects();
    EXPECT_EQ(f.Form.SelectedObjectName(), "");

    // A programmatic selection is not reported; the user's choice is, by name.
    f.Form.SetCurrentObject("TDQMemoView", "Memo2");
    EXPECT_TRUE(f.Chosen.isEmpty());
    // Qt emits activated for a user's choice and not for a change made by code, so the test emits
    // it by hand. Index 0 is Memo2 because the two removals above left it as the sole line.
    emit f.Form.ObjectCombo()->activated(0);
    EXPECT_EQ(f.Chosen, QStringList{"Memo2"});
}

TEST(InspFormTest, TabsSwitchBetweenPropertiesAndEvents)
{
    TInspFormFixture f;
    f.Inspect({&f.Memo1});
    const QStringList props = f.Captions();
    EXPECT_TRUE(props.contains("Name"));
    EXPECT_FALSE(props.contains("OnBeforePrint"));
    f.Form.Tabs()->setCurrentIndex(1);
    const QStringList events = f.Captions();
    EXPECT_TRUE(events.contains("OnBeforePrint"));
    EXPECT_FALSE(events.contains("Name"));
    f.Form.Tabs()->setCurrentIndex(0);
    // Compares the whole list, so coming back to the first tab must give the same rows in the same
    // order.
    EXPECT_EQ(f.Captions(), props);
}

TEST(InspFormTest, HintPanelShowsNameHintOrEventHeader)
{
    TInspFormFixture f;
    // The flag is shared by the whole process, so its value is kept here and put back below;
    // otherwise later tests would run with the wrong names.
    const bool localized = DQLocalizedPropertyNames;
    DQLocalizedPropertyNames = false;
    f.Inspect({&f.Memo1});
    EXPECT_EQ(f.Form.LabelTitle()->text(), "AllowHtmlTag"); // the first row is current
    f.ClickRow("AutoWidth");
    EXPECT_EQ(f.Form.LabelTitle()->text(), "AutoWidth");
    EXPECT_EQ(f.Form.LabelCommon()->text(), "如果内容过多，可以自动变宽");

    f.Form.Tabs()->setCurrentIndex(1);
    f.ClickRow("OnBeforePrint");
    // The expected header is built from the event's own type information, so the test does not
    // depend on the exact parameter list. The panel shows it on the first line and the hint on the
    // next.
    const QString header = GetMethodDefinition(GetPropInfo(&f.Memo1, "OnBeforePrint")->PropType);
    EXPECT_TRUE(header.startsWith("procedure ")) << header.toStdString();
    EXPECT_EQ(f.Form.LabelCommon()->text(), header + "\n打印前");
    // With localized names the title is the hint: only the header shows.
    DQLocalizedPropertyNames = true;
    f.Form.UpdateHintPanel();
    EXPECT_EQ(f.Form.LabelTitle()->text(), "打印前");
    EXPECT_EQ(f.Form.LabelCommon()->text(), header);
    DQLocalizedPropertyNames = localized;
    // No objects, no row: both labels are empty.
    f.Inspect({});
    EXPECT_EQ(f.Form.LabelTitle()->text(), "");
    EXPECT_EQ(f.Form.LabelCommon()->text(), "");
}

TEST(InspFormTest, SplitterLimitsAndRollUp)
{
    TInspFormFixture f;
    f.Inspect({&f.Memo1});
    const int width = f.Form.Grid()->viewport()->width();
    const int before = f.Form.SplitterPos();
    // A position 10 pixels or less from either edge is ignored, not moved to the nearest limit.
    // With a viewport 180 wide, 10 and 170 leave the splitter where it was, while 11 and 169 are
    // taken.
    f.Form.SetSplitterPos(10);
    f.Form.SetSplitterPos(width - 10);
    EXPECT_EQ(f.Form.SplitterPos(), before);
    f.Form.SetSplitterPos(11);
    EXPECT_EQ(f.Form.SplitterPos(), 11);
    f.Form.SetSplitterPos(width - 11);
    EXPECT_EQ(f.Form.SplitterPos(), width - 11);

    f.Form.SetSplitterPos1(150);
    EXPECT_EQ(f.Form.SplitterPos1(), 150);
    // The label lies in a panel of its own, so its top is mapped to form coordinates before the
    // comparison. The strict less-than demands at least one free pixel between grid and label.
    EXPECT_EQ(f.Form.Grid()->geometry().bottom() + 1 < f.Form.LabelCommon()->mapTo(&f.Form, QPoint(0, 0)).y(), true);

    // Twice on the title bar: up to the title, then back to the same height.
    const int height = f.Form.height();
    // A double-click on the title bar reaches a widget as a non-client event. It is sent directly
    // because there is no window frame to click offscreen; y = -5 lies above the client area.
    QMouseEvent dbl(QEvent::NonClientAreaMouseButtonDblClick, QPointF(10, -5), QPointF(10, -5), Qt::LeftButton,
                    Qt::LeftButton, {});
    QApplication::sendEvent(&f.Form, &dbl);
    EXPECT_TRUE(f.Form.RolledUp());
    EXPECT_LE(f.Form.height(), 10);
    QApplication::sendEvent(&f.Form, &dbl);
    EXPECT_FALSE(f.Form.RolledUp());
    EXPECT_EQ(f.Form.height(), height);
    EXPECT_EQ(f.Form.SplitterPos1(), 150);

    // Rolls up by the direct call this time, to show that RestorePos undoes it just as a second
    // double-click does.
    f.Form.TitleDoubleClick();
    f.Form.RestorePos();
    EXPECT_EQ(f.Form.height(), height);
    f.Form.RestorePos(); // not rolled up: nothing
    EXPECT_EQ(f.Form.height(), height);
}

TEST(InspFormTest, WritesRunTheHooksAndSurviveAReselection)
{
    TInspFormFixture f;
    f.Inspect({&f.Memo1, &f.Memo2});
    EXPECT_FALSE(f.Captions().contains("Name")); // several objects: no Name row
    int before = 0, after = 0;
    TObject *first = nullptr;
    QString prop;
    f.Form.OnBeforeModify = [&](TObject *o, const QString &p) {
        ++before;
        first = o;
        prop = p;
    };
    // The designer re-selects after every change, from inside the write.
    f.Form.OnAfterModify = [&] {
        ++after;
        f.Form.BeginUpdate();
        f.Form.ClearObjects();
        f.Form.AddObject(&f.Memo2);
        f.Form.EndUpdate();
    };
    f.Form.Inspector()->SetRowText("LineSpacing", "6");
    // One write to a row shared by two objects counts as one modification: each hook runs once,
    // and the before hook is given the first selected object.
    EXPECT_EQ(before, 1);
    EXPECT_EQ(after, 1);
    EXPECT_EQ(first, &f.Memo1);
    EXPECT_EQ(prop, "LineSpacing");
    EXPECT_EQ(f.Memo1.GetLineSpacing(), 6);
    EXPECT_EQ(f.Memo2.GetLineSpacing(), 6);
    EXPECT_EQ(f.Form.Inspector()->ObjectCount(), 1);
    EXPECT_TRUE(f.Captions().contains("Name"));

    // A refusing hook stops the write before anything is written.
    f.Form.OnAfterModify = nullptr;
    f.Form.OnBeforeModify = [](TObject *, const QString &) { throw EAbort(QString()); };
    // The exception has to pass through SetRowText to the caller. Memo2, now the only object
    // inspected, keeps the 6 from the first write.
    EXPECT_THROW(f.Form.Inspector()->SetRowText("LineSpacing", "8"), EAbort);
    EXPECT_EQ(f.Memo2.GetLineSpacing(), 6);
}

TEST(InspFormTest, ReadOnlyWindowOffersNoEditing)
{
    TInspFormFixture f;
    f.Inspect({&f.Memo1});
    f.Form.SetReadOnly(true);
    EXPECT_TRUE(f.Form.ReadOnly());
    // HAlign is a pick list row and normally has a button, so its absence here comes from the
    // read-only state. The second half repeats the click with editing allowed to prove it.
    f.ClickRow("HAlign");
    EXPECT_FALSE(f.Form.Grid()->Button()->isVisible());
    EXPECT_TRUE(f.Form.Grid()->Editor()->isReadOnly());
    f.Form.SetReadOnly(false);
    f.ClickRow("HAlign");
    EXPECT_TRUE(f.Form.Grid()->Button()->isVisible());
}

TEST(InspFormTest, EventRowsBindProceduresInTheCurrentReport)
{
    TInspFormFixture f;
    TDQReport report;
    f.Form.SetCurReport(&report);
    // The current report is read through the class and not through this form, so it is shared
    // state that the test has to reset before it ends.
    EXPECT_EQ(TDQInspForm::CurReport(), &report);
    f.Inspect({&f.Memo1});
    f.Form.Tabs()->setCurrentIndex(1);
    // The blanks around the name are intentional: the binding, the report's table and the cell
    // must all hold the trimmed name.
    f.Form.Inspector()->SetRowText("OnBeforePrint", " Memo1_OnBeforePrint ");
    EXPECT_EQ(DQBoundEventProc(&f.Memo1, "OnBeforePrint"), "Memo1_OnBeforePrint");
    ASSERT_EQ(report.ReportEventVars()->Count(), 1);
    EXPECT_EQ(report.ReportEventVars()->GetEventPropVar(&f.Memo1, "OnBeforePrint"), "Memo1_OnBeforePrint");
    EXPECT_EQ(f.Form.Inspector()->FindRow("OnBeforePrint")->GetDisplayValue(), "Memo1_OnBeforePrint");

    // Two objects bound differently show an empty cell.
    f.Inspect({&f.Memo1, &f.Memo2});
    EXPECT_EQ(f.Form.Inspector()->FindRow("OnBeforePrint")->GetDisplayValue(), "");
    // Writing to the shared row binds both memos, so the differing values become one and the cell
    // shows text again.
    f.Form.Inspector()->SetRowText("OnBeforePrint", "Common");
    EXPECT_EQ(DQBoundEventProc(&f.Memo2, "OnBeforePrint"), "Common");
    EXPECT_EQ(f.Form.Inspector()->FindRow("OnBeforePrint")->GetDisplayValue(), "Common");

    // Clearing removes the bindings; the report's events bind too.
    f.Form.Inspector()->SetRowText("OnBeforePrint", "");
    EXPECT_EQ(report.ReportEventVars()->Count(), 0);
    EXPECT_EQ(DQBoundEventProc(&f.Memo1, "OnBeforePrint"), "");
    // The events tab is still selected from above, which is why the report's OnBeginDoc can be
    // written without another switch.
    f.Inspect({&report});
    f.Form.Inspector()->SetRowText("OnBeginDoc", "Report_OnBeginDoc");
    EXPECT_EQ(DQBoundEventProc(&report, "OnBeginDoc"), "Report_OnBeginDoc");
    // The report is declared after the fixture and so is destroyed before the form. Both the
    // inspected object and the current report are dropped here, or they would be left pointing at
    // a destroyed report.
    f.Form.ClearObjects();
    f.Form.SetCurReport(nullptr);
}

TEST(InspFormTest, ValueCellKeysGoThroughTheClipboardService)
{
    TInspFormFixture f;
    f.Inspect({&f.Memo1});
    f.ClickRow("LineSpacing");
    QLineEdit *ed = f.Form.Grid()->Editor();
    ed->setFocus();
    ed->setText("12");
    ed->selectAll();
    QTest::keyClick(ed, Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(f.Ui.ClipText, "12");
    // The copy left the text selected, so the cut needs no new selection.
    QTest::keyClick(ed, Qt::Key_X, Qt::ControlModifier); // clears the cell
    EXPECT_EQ(ed->text(), "");
    // Changing the fake clipboard directly proves that the paste reads from it: a paste of the
    // text cut before would give 12.
    f.Ui.ClipText = "9";
    QTest::keyClick(ed, Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(ed->text(), "9");
    QTest::keyClick(ed, Qt::Key_A, Qt::ControlModifier);
    EXPECT_EQ(ed->selectedText(), "9");
    QTest::keyClick(ed, Qt::Key_Return);
    EXPECT_EQ(f.Memo1.GetLineSpacing(), 9);
}

// With localized names on, a font's rows take the font's own names and
// hints ("Style" of a font is its 字形, not a line's 线型), while rows of
// the same name elsewhere keep the general entry.
TEST(InspFormTest, FontRowsTakeTheirOwnLocalizedNames)
{
    TInspFormFixture f;
    const bool localized = DQLocalizedPropertyNames;
    DQLocalizedPropertyNames = true;
    f.Inspect({&f.Memo1});
    struct Row
    {
        const char *Path;
        const char *Name;
        const char *Hint;
    };
    // Paths are plain ASCII, while the names and hints are UTF-8 and must be decoded as such. The
    // last two rows lie outside the font and check that its special names do not spread to them.
    const Row rows[] = {
        {"Font.Style", "字形", "粗体、斜体、下划线和删除线"},
        {"Font.Size", "字号", "字体的大小，以磅为单位"},
        {"Font.Charset", "字符集", "字体的字符集"},
        {"Font.Orientation", "方向", "文字旋转的角度，以0.1度为单位"},
        {"Font.Pitch", "字宽方式", "字符等宽或可变宽"},
        {"Font.Quality", "品质", "字体的显示品质"},
        {"Font.Name", "字体名", "字体的名称"},
        {"Font.Style.fsBold", "粗体", "粗体"},
        {"Name", "名称", "对象的名称"},
        {"Height", "高度", "对象的高度"},
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(r.Path);
        // Nothing here expands Font first, so FindRow has to find nested rows, down to
        // Font.Style.fsBold, by their path alone.
        TDQPropsPageItem *item = f.Form.Inspector()->FindRow(QString::fromLatin1(r.Path));
        ASSERT_NE(item, nullptr);
        EXPECT_EQ(item->VirtualCaption(), QString::fromUtf8(r.Name));
        EXPECT_EQ(item->PropCommon(), QString::fromUtf8(r.Hint));
    }
    // The hint panel of the font's size names it once, with its hint.
    f.ClickRow("Font.Size");
    EXPECT_EQ(f.Form.LabelTitle()->text(), QString::fromUtf8("字号"));
    EXPECT_EQ(f.Form.LabelCommon()->text(), QString::fromUtf8("字体的大小，以磅为单位"));
    // A caption with a general entry only keeps it.
    QString name, hint;
    // The same caption as in the first table row, but asked for with TDQFrameLine as its class,
    // gives 线型 where the font's row gave 字形.
    DQLocalizeCaption(QStringLiteral("Style"), {QStringLiteral("TDQFrameLine")}, name, hint);
    EXPECT_EQ(name, QString::fromUtf8("线型"));
    DQLocalizedPropertyNames = localized;
}
