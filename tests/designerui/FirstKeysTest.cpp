// The first keys typed after the designer opens go to the page shown, not
// to the first box of a tool bar (the page-number box of the prepared-page
// bar took them): Ctrl+A and Delete, typed before any click, empty the page.
#include <gtest/gtest.h>

#include <QApplication>
#include <QTest>

#include "report/designerui/PageView.h"
#include "report/designerui/WorkspaceWidget.h"
#include "report/model/MemoView.h"
#include "tests/designerui/DesignerWindowBench.h"

namespace {

class DesignerFirstKeys : public TDesignerWindowBench
{
};

} // namespace

TEST_F(DesignerFirstKeys, CtrlAAndDeleteBeforeAnyClickEmptyThePage)
{
    MakeReport();
    templateparts::Add<TDQMemoView>(Page, QStringLiteral("Memo1"), 10, 10, 30, 6);
    templateparts::Add<TDQMemoView>(Page, QStringLiteral("Memo2"), 10, 30, 30, 6);
    OpenDesigner(900, 700);
    QApplication::setActiveWindow(Form);
    QCoreApplication::processEvents();
    ASSERT_TRUE(Session->PageTabActive());
    QWidget *focus = QApplication::focusWidget();
    ASSERT_NE(focus, nullptr);
    EXPECT_EQ(focus, Form->PageView()->WorkSpace());
    QTest::keyClick(focus, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Delete);
    EXPECT_TRUE(Page->PageObjects().isEmpty());
}
