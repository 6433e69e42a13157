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
#include "tests/support/FakeUi.h"
#include "tests/support/TemplateParts.h"

TEST(DesignerFindReplace, ReplaceAllIsOneUndoStep)
{
    DQRegisterDesignerUi();
    TFakeUi ui;
    TDQReport report;
    TDQReportPage *page = templateparts::AddPage(report);
    auto *a = templateparts::Add<TDQMemoView>(page, "MemoA", 5, 5, 40, 6);
    auto *b = templateparts::Add<TDQMemoView>(page, "MemoB", 5, 20, 40, 6);
    a->Memo()->SetText("寄件人abc");
    b->Memo()->SetText("ABC收件");
    std::unique_ptr<TDQDesignSession> session = DQCreateDesignSession();
    auto *form = dynamic_cast<TDQDesignerForm *>(session->Window());
    session->FReport = &report;
    report.FDesigning = true;
    report.FDocMode = dqdmDesigning;
    report.FDesigner = session.get();
    form->Open();
    QCoreApplication::processEvents();
    session->SelectTab(report.Pages()->Count()); // the page added last
    QCoreApplication::processEvents();

    ASSERT_TRUE(session->Dialogs.FindReplace);
    session->Dialogs.FindReplace();
    auto *find = form->findChild<TDQFindReplaceForm *>();
    ASSERT_NE(find, nullptr);
    find->cmbSearch->setEditText("abc");
    find->cmbReplace->setEditText("号");
    const int undoBefore = session->UndoCount();
    ui.BoxAnswer = mrYes;
    find->ReplaceAll();
    EXPECT_EQ(a->Memo()->Text().trimmed(), "寄件人号");
    EXPECT_EQ(b->Memo()->Text().trimmed(), "号收件");
    EXPECT_EQ(session->UndoCount(), undoBefore + 1);
    EXPECT_TRUE(session->GetModified());

    auto *editor = dynamic_cast<TDQReportPageEditor *>(session->PageEditor());
    ASSERT_NE(editor, nullptr);
    editor->Editor_BtnUndoClick();
    TDQView *ua = page->FindObject("MemoA"), *ub = page->FindObject("MemoB");
    ASSERT_TRUE(ua && ub);
    EXPECT_EQ(ua->Memo()->Text().trimmed(), "寄件人abc");
    EXPECT_EQ(ub->Memo()->Text().trimmed(), "ABC收件");

    session.reset();
    report.FDesigner = nullptr;
    report.FDesigning = false;
}
