// The find-and-replace window over a page's texts and the frame dialog.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>

#include "platform/widgets/SpinEdit.h"
#include "report/engine/DQReport.h"
#include "report/model/MemoView.h"
#include "report/model/Styles.h"
#include "report/objeditui/FindReplaceForm.h"
#include "tests/support/FakeDesigner.h"
#include "tests/support/FakeUi.h"
#include "tests/support/TemplateParts.h"

namespace {

// Tests the find-and-replace window and the frame dialog in process, with fakes in place of the
// designer and the message boxes. TFindFixture is both the data and the host: the window searches
// the page objects it hands out and reports back through its overrides, which log the objects
// shown and the undo steps. The message box answer in TFakeUi has to be set before a replace is
// started, since the box is answered during that call. The frame dialog works through the global
// DQDesigner instead and runs modally, so a timer queued beforehand presses its controls.
TDQMemoView *AddFindMemo(TDQReportPage *Page, const QString &Name, const QString &Text)
{
    auto *m = templateparts::Add<TDQMemoView>(Page, Name, 1, 0, 30, 5);
    m->Memo()->SetText(Text);
    return m;
}

// A page of waybill texts and a host that logs what the window asks.
struct TFindFixture : IDQFindReplaceHost
{
    TDQReport Report;
    // Members are initialised in declaration order, so Report has to stay above Page, and Page
    // above the memos built on it.
    TDQReportPage *Page = templateparts::AddPage(Report);
    TDQMemoView *Sender = AddFindMemo(Page, "Sender", "寄件人abc");
    // The constructor forbids editing this memo's text, so a search for "abc" finds it while a
    // replace has to skip it.
    TDQMemoView *Locked = AddFindMemo(Page, "Locked", "ABC 运单");
    TDQMemoView *Other = AddFindMemo(Page, "Other", "收件人");
    TDQMemoView *Receiver = AddFindMemo(Page, "Receiver", "收件ABC");
    // Each entry is the object list of one FindBeforeReplace call, so the size counts undo steps
    // and the contents show what each step covers.
    QList<QList<TDQView *>> UndoSteps;
    int AfterReplaces = 0;
    QList<TDQView *> Shown;

    TFindFixture() { Locked->SetRestrictions(TDQRestrictions{dqrtDontEditMemo}); }
    QList<TDQView *> FindPageObjects() override { return Page->PageObjects(); }
    void FindShowObject(TDQView *View) override { Shown << View; }
    void FindBeforeReplace(const QList<TDQView *> &Objects) override { UndoSteps << Objects; }
    void FindAfterReplace() override { ++AfterReplaces; }
};

QStringList FoundNames(const TDQFindReplaceForm &f)
{
    // Column 0 holds the object's name. The names are returned in row order, so comparisons also
    // check the order of the results.
    QStringList out;
    for (int i = 0; i < f.ResultList()->topLevelItemCount(); ++i)
        out << f.ResultList()->topLevelItem(i)->text(0);
    return out;
}

QString MemoText(const TDQView *v)
{
    // Trimmed so that a line break at the end of the stored text does not affect comparisons.
    return v->Memo()->Text().trimmed();
}

// A frame dialog's designer: the page's selected objects and the brackets
// it was asked for.
struct TFrameDesigner : TFakeDesignerBase
{
    // Counted separately, so a test can tell that each opened change was also closed.
    int Befores = 0, Afters = 0;
    void BeforeChange() override { ++Befores; }
    void AfterChange() override { ++Afters; }
};

} // namespace

TEST(FindReplaceDialog, CaptionsSearchAndHistory)
{
    TFakeUi ui;
    TFindFixture page;
    TDQFindReplaceForm f(&page);
    EXPECT_EQ(f.windowTitle(), "查找和替换");
    EXPECT_EQ(f.MatchCaseCheck()->text(), "区分大小写");
    EXPECT_EQ(f.InMemoCheck()->text(), "在Memo中查找");
    EXPECT_EQ(f.ReplaceAllButton()->text(), "替换所有的");
    EXPECT_EQ(f.ResultList()->headerItem()->text(0), "对象");
    EXPECT_FALSE(f.MatchCaseCheck()->isChecked()) << "a first search ignores case";
    // There are no results yet. The same button is expected to be enabled once the search below
    // has found something.
    EXPECT_FALSE(f.ReplaceButton()->isEnabled());

    f.SearchCombo()->setEditText("abc");
    f.Search();
    // Rows follow the order in which the memos were added. Other has no "abc" in either case and
    // is left out.
    EXPECT_EQ(FoundNames(f), (QStringList{"Sender", "Locked", "Receiver"}));
    EXPECT_TRUE(f.SearchButton()->isEnabled());
    EXPECT_FALSE(f.StopButton()->isEnabled());
    EXPECT_TRUE(f.ReplaceButton()->isEnabled());

    f.MatchCaseCheck()->setChecked(true);
    f.Search();
    EXPECT_EQ(FoundNames(f), (QStringList{"Sender"})) << "only the exact case";
    f.InMemoCheck()->setChecked(false);
    f.Search();
    // Sender still holds "abc" in the exact case, so the empty list comes from switching off the
    // search in memo texts.
    EXPECT_TRUE(FoundNames(f).isEmpty());

    f.SearchCombo()->setEditText("收件");
    f.Search();
    f.SearchCombo()->setEditText("abc");
    f.Search();
    // "abc" was searched first, then "收件", then "abc" again. The repeat neither adds a second
    // entry nor moves the existing one to the front.
    EXPECT_EQ(f.SearchHistory(), (QStringList{"收件", "abc"})) << "each text once, newest first";

    f.InMemoCheck()->setChecked(true);
    f.MatchCaseCheck()->setChecked(false);
    f.Search();
    // Row 2 is Receiver in the order Sender, Locked, Receiver. The row is made both selected and
    // current, as a user's click would leave it.
    f.ResultList()->topLevelItem(2)->setSelected(true);
    f.ResultList()->setCurrentItem(f.ResultList()->topLevelItem(2));
    EXPECT_EQ(page.Shown.value(0), page.Receiver) << "choosing a row shows its object";
}

// A typed text is searched as typed: the box's history does not swap it for
// an entry that differs only in case, and keeps both spellings.
TEST(FindReplaceDialog, ATypedTextIsNotSwappedForAHistoryEntryOfAnotherCase)
{
    TFakeUi ui;
    TFindFixture page;
    TDQMemoView *lower = AddFindMemo(page.Page, "LowerApple", "an apple");
    TDQMemoView *upper = AddFindMemo(page.Page, "UpperApple", "Apple pie");
    TDQFindReplaceForm f(&page);
    f.show();
    f.activateWindow();
    // Key events and focus depend on an active window, so the form is activated before its line
    // edit is given the focus.
    QApplication::setActiveWindow(&f);
    f.SearchCombo()->setEditText("apple");
    f.Search();
    ASSERT_EQ(f.SearchHistory(), QStringList{"apple"});

    f.MatchCaseCheck()->setChecked(true);
    QLineEdit *edit = f.SearchCombo()->lineEdit();
    edit->setFocus();
    edit->clear();
    // Typed key by key so that any completion in the combo box gets its chance to change the text,
    // which setEditText would not exercise.
    QTest::keyClicks(edit, "Apple");
    QTest::keyClick(edit, Qt::Key_Return);
    EXPECT_EQ(f.SearchCombo()->currentText(), "Apple");
    QTest::mouseClick(f.SearchButton(), Qt::LeftButton);
    // Match case is on, so "an apple" is no hit. Had the box gone back to "apple", this list would
    // hold LowerApple instead.
    EXPECT_EQ(FoundNames(f), QStringList{upper->GetName()});
    EXPECT_EQ(f.SearchHistory(), (QStringList{"Apple", "apple"}));
    EXPECT_EQ(MemoText(lower), "an apple");
}

TEST(FindReplaceDialog, ReplaceSelectedAsksUntilAllAndIsOneUndoStep)
{
    TFakeUi ui;
    TFindFixture page;
    TDQFindReplaceForm f(&page);
    // No search has run, so there are no rows to select and the call ends in a message.
    f.ReplaceSelected();
    EXPECT_EQ(ui.BoxTexts, (QStringList{"没有选择对象"}));

    f.SearchCombo()->setEditText("abc");
    f.ReplaceCombo()->setEditText("单号");
    f.Search();
    for (int i = 0; i < f.ResultList()->topLevelItemCount(); ++i)
        f.ResultList()->topLevelItem(i)->setSelected(true);
    // The result row still carries the name Sender, which no object on the page has any more.
    page.Sender->SetName("Renamed"); // gone since the search: skipped

    ui.BoxTexts.clear();
    ui.BoxAnswer = mrAll;
    f.ReplaceSelected();
    ASSERT_EQ(ui.BoxTexts.size(), 1) << "All stops further questions";
    EXPECT_EQ(ui.BoxTexts[0], "将所选对象中的\n\r\"abc\"\n\r替换成\n\r\"单号\"?");
    EXPECT_EQ(MemoText(page.Sender), "寄件人abc");
    EXPECT_EQ(MemoText(page.Locked), "ABC 运单") << "its restrictions forbid editing the text";
    EXPECT_EQ(MemoText(page.Receiver), "收件单号");
    ASSERT_EQ(page.UndoSteps.size(), 1);
    // Three rows were selected, but Sender no longer exists under its old name and Locked may not
    // be edited, so the undo step lists Receiver alone. The label below counts one replacement and
    // one skipped object; the renamed one appears in neither number.
    EXPECT_EQ(page.UndoSteps[0], (QList<TDQView *>{page.Receiver}));
    EXPECT_EQ(page.AfterReplaces, 1);
    EXPECT_EQ(f.ResultLabel()->text(), "已替换 1 处,1 个对象不允许修改,已跳过");

    ui.BoxAnswer = mrCancel;
    f.ReplaceSelected();
    EXPECT_EQ(page.UndoSteps.size(), 1) << "Cancel records nothing";
}

TEST(FindReplaceDialog, ReplaceAllNamesItsScopeAndCounts)
{
    TFakeUi ui;
    TFindFixture page;
    TDQFindReplaceForm f(&page);
    f.SearchCombo()->setEditText("abc");
    f.ReplaceCombo()->setEditText("X");

    ui.BoxAnswer = mrNo;
    // Search is not called in this test, so the rows checked further down come from ReplaceAll
    // itself.
    f.ReplaceAll();
    EXPECT_EQ(MemoText(page.Sender), "寄件人abc");
    EXPECT_TRUE(page.UndoSteps.isEmpty());
    ASSERT_EQ(ui.BoxTexts.size(), 1);
    EXPECT_EQ(ui.BoxTexts[0], "将报表中所有的\n\r\"abc\"\n\r替换成\n\r\"X\"?");
    EXPECT_TRUE(ui.BoxCalls[0].startsWith("确认|"));

    ui.BoxAnswer = mrYes;
    f.ReplaceAll();
    EXPECT_EQ(MemoText(page.Sender), "寄件人X");
    EXPECT_EQ(MemoText(page.Receiver), "收件X");
    EXPECT_EQ(MemoText(page.Locked), "ABC 运单");
    // Locked is listed as a hit although its text was left alone. The undo step below leaves it
    // out.
    EXPECT_EQ(FoundNames(f), (QStringList{"Sender", "Locked", "Receiver"}));
    EXPECT_EQ(f.ResultList()->topLevelItem(0)->text(1), "寄件人abc") << "rows show the text before the change";
    ASSERT_EQ(page.UndoSteps.size(), 1);
    EXPECT_EQ(page.UndoSteps[0], (QList<TDQView *>{page.Sender, page.Receiver}));
    EXPECT_EQ(f.ResultLabel()->text(), "已替换 2 处,1 个对象不允许修改,已跳过");

    f.CloseWindow();
    EXPECT_EQ(f.ResultList()->topLevelItemCount(), 0);
}

TEST(FrameDialog, OkGivesEverySelectedObjectTheFrameAndCancelNothing)
{
    TDQReport report;
    TDQReportPage *page = templateparts::AddPage(report);
    TDQMemoView *top = AddFindMemo(page, "Memo1", "a");
    TDQMemoView *second = AddFindMemo(page, "Memo2", "b");
    TDQMemoView *third = AddFindMemo(page, "Memo3", "c");
    TDQMemoView *unselected = AddFindMemo(page, "Memo4", "d");
    top->FTopFrame->FVisible = true;
    // A double top line makes this frame easy to tell from those of the other memos when it is
    // copied to them.
    top->FTopFrame->FDoubleFrame = true;
    TFrameDesigner designer;
    designer.FakeObjects = page->PageObjects();
    // Memo4 is on the page but not selected, which lets the test show that the dialog keeps to the
    // selection.
    designer.FakeSelected = {top, second, third};
    // The dialog reaches the selection through this global. It is cleared at the end of the test
    // because designer is a local object.
    DQDesigner = &designer;

    {
        TDQFormFrameProp f;
        EXPECT_EQ(f.windowTitle(), "边框属性");
        EXPECT_EQ(f.SideCheck(0)->text(), "左边框");
        EXPECT_EQ(f.DoubleCheck(3)->text(), "双线");
        // ShowEditor blocks until the dialog closes, so the steps are queued first and run inside
        // its event loop. Setting the modal result ends that loop.
        QTimer::singleShot(0, [] {
            auto *form = dynamic_cast<TDQFormFrameProp *>(QApplication::activeModalWidget());
            ASSERT_NE(form, nullptr);
            EXPECT_TRUE(form->SideCheck(1)->isChecked()) << "the top-most object's frame is shown";
            form->SideCheck(2)->setChecked(true);
            form->SetModalResult(mrCancel);
        });
        EXPECT_EQ(f.ShowEditor(top), mrCancel);
    }
    EXPECT_FALSE(top->FRightFrame->FVisible);
    EXPECT_EQ(designer.Befores, 0) << "Cancel records no undo step";

    {
        TDQFormFrameProp f;
        QTimer::singleShot(0, [] {
            auto *form = dynamic_cast<TDQFormFrameProp *>(QApplication::activeModalWidget());
            ASSERT_NE(form, nullptr);
            form->DiagonalButton(2)->click();
            form->SetModalResult(mrOk);
        });
        EXPECT_EQ(f.ShowEditor(top), mrOk);
    }
    for (TDQView *v : {second, third}) {
        EXPECT_TRUE(v->FTopFrame->FVisible);
        EXPECT_TRUE(v->FTopFrame->FDoubleFrame);
        // The stored value is not the button's index: pressing diagonal button 2 gives 3. The
        // visible, double top line was not touched in the dialog, so these objects got it from the
        // frame shown for top.
        EXPECT_EQ(v->FLeftRightFrame, 3);
    }
    EXPECT_FALSE(unselected->FTopFrame->FVisible);
    // One bracket covers all three objects, so the whole change is undone in a single step.
    EXPECT_EQ(designer.Befores, 1);
    EXPECT_EQ(designer.Afters, 1);
    DQDesigner = nullptr;
}
