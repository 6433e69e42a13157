// Where the designer window's keys and texts go: the first keys typed after
// it opens go to the page shown, not to the first box of a tool bar (the
// page-number box of the prepared-page bar took them); after one of its
// modal dialogs it is the active window again (Ctrl+S works without a
// click); a dropped field's text shows in the status bar at once.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QStatusBar>
#include <QTest>
#include <QTimer>

#include "report/designer/FieldDropDown.h"
#include "report/designer/PageEditor.h"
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

TEST_F(DesignerFirstKeys, TheWindowIsActiveAgainAfterItsModalDialog)
{
    MakeReport();
    OpenDesigner(900, 700);
    QApplication::setActiveWindow(Form);
    QCoreApplication::processEvents();
    ASSERT_EQ(QApplication::activeWindow(), Form);
    {
        QDialog dialog(Form);
        QTimer::singleShot(0, &dialog, [&dialog] {
            QCoreApplication::processEvents();
            dialog.accept();
        });
        dialog.exec();
    }
    // As a window manager may leave it: no window active.
    QApplication::setActiveWindow(nullptr);
    QCoreApplication::processEvents();
    QDialog other(Form);
    other.setModal(true);
    other.show();
    QCoreApplication::processEvents();
    other.hide();
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    EXPECT_EQ(QApplication::activeWindow(), Form);
}

TEST_F(DesignerFirstKeys, ADroppedFieldsTextShowsInTheStatusBarAtOnce)
{
    MakeReport();
    OpenDesigner(900, 700);
    auto *editor = dynamic_cast<TDQReportPageEditor *>(Session->PageEditor());
    ASSERT_NE(editor, nullptr);
    TDQView *made = DQDropField(*editor, 100, 100, QStringLiteral("Orders.\"Name\""));
    ASSERT_NE(made, nullptr);
    QCoreApplication::processEvents();
    bool shown = false;
    for (QLabel *l : Form->statusBar()->findChildren<QLabel *>())
        shown = shown || l->text() == made->Name() + QStringLiteral(": [Orders.\"Name\"]");
    EXPECT_TRUE(shown);
}
