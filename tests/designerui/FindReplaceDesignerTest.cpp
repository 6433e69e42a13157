// The designer's find-and-replace window: a replace-all is one undo step
// that puts every changed text back.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QCoreApplication>

#include "report/designer/DesignSession.h"
#include "report/designer/PageEditor.h"
#include "report/designerui/DesignerForm.h"
#include "report/designerui/DesignerUi.h"
#include "report/engine/DQReport.h"
#include "report/engine/Pages.h"
#include "report/model/MemoView.h"
#include "report/objeditui/FindReplaceForm.h"
#include "tests/designerui/DesignerWindowBench.h"
#include "tests/support/FakeUi.h"
#include "tests/support/TemplateParts.h"

// Replaces a word in two memos through the find-and-replace window, then undoes once and expects
// both original texts back. The window is opened through the session's dialog hook, and the undo
// goes through the page editor.
class DesignerFindReplace : public TDesignerWindowBench
{
};

TEST_F(DesignerFindReplace, ReplaceAllIsOneUndoStep)
{
    MakeReport();
    auto *a = templateparts::Add<TDQMemoView>(Page, "MemoA", 5, 5, 40, 6);
    auto *b = templateparts::Add<TDQMemoView>(Page, "MemoB", 5, 20, 40, 6);
    // Upper case here and lower case in the other memo, so one search for abc has to match both.
    a->Memo()->SetText("寄件人abc");
    b->Memo()->SetText("ABC收件");
    OpenDesigner(900, 700, Report->Pages()->Count()); // the page added last

    ASSERT_TRUE(Session->Dialogs.FindReplace);
    Session->Dialogs.FindReplace();
    // The window is looked up among the form's children, so the hook must have run first.
    auto *find = Form->findChild<TDQFindReplaceForm *>();
    ASSERT_NE(find, nullptr);
    find->SearchCombo()->setEditText("abc");
    find->ReplaceCombo()->setEditText("号");
    const int undoBefore = Session->History().UndoCount();
    // Set beforehand, because a box raised during ReplaceAll takes its answer from here.
    Ui.BoxAnswer = mrYes;
    find->ReplaceAll();
    EXPECT_EQ(a->Memo()->Text().trimmed(), "寄件人号");
    EXPECT_EQ(b->Memo()->Text().trimmed(), "号收件");
    // Two memos changed, yet the count grows by one.
    EXPECT_EQ(Session->History().UndoCount(), undoBefore + 1);
    EXPECT_TRUE(Session->GetModified());

    auto *editor = dynamic_cast<TDQReportPageEditor *>(Session->PageEditor());
    ASSERT_NE(editor, nullptr);
    editor->Editor_BtnUndoClick();
    // Found again by name, so the check does not depend on the old pointers surviving the undo.
    TDQView *ua = Page->FindObject("MemoA"), *ub = Page->FindObject("MemoB");
    ASSERT_TRUE(ua && ub);
    EXPECT_EQ(ua->Memo()->Text().trimmed(), "寄件人abc");
    EXPECT_EQ(ub->Memo()->Text().trimmed(), "ABC收件");
}
