// The docked inspector and the keys: an object picked from its object list
// hands the keys to the page, where Ctrl+arrow moves what was picked; a
// value typed into a row (a new name too) keeps them in the grid, where
// the next keys go on editing.
#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QLineEdit>
#include <QTest>

#include "report/designerui/PageView.h"
#include "report/designerui/ToolDocking.h"
#include "report/designerui/WorkspaceWidget.h"
#include "report/inspcore/InspectorCore.h"
#include "report/inspector/InspForm.h"
#include "report/inspector/PropGrid.h"
#include "report/model/MemoView.h"
#include "tests/designerui/DesignerWindowBench.h"

using namespace templateparts;

namespace {

class InspectorFocus : public TDesignerWindowBench
{
protected:
    // Opens the object list and chooses the line of Name with Enter.
    void Pick(TDQInspForm *Insp, const QString &Name)
    {
        TDQObjectCombo *combo = Insp->ObjectCombo();
        combo->setFocus();
        combo->showPopup();
        QCoreApplication::processEvents();
        int line = -1;
        for (int i = 0; i < combo->count(); ++i)
            if (combo->itemText(i).section(u' ', 0, 0) == Name)
                line = i;
        ASSERT_GE(line, 0) << Name.toStdString();
        combo->view()->setCurrentIndex(combo->model()->index(line, 0));
        QTest::keyClick(combo->view(), Qt::Key_Return);
        QCoreApplication::processEvents();
    }
    QWidget *Focus() const { return Form->focusWidget(); }
};

} // namespace

TEST_F(InspectorFocus, APickFromTheDockedListGivesThePageTheKeysATypedNameKeepsThem)
{
    MakeReport();
    auto *alpha = Add<TDQMemoView>(Page, QStringLiteral("Alpha"), 10, 10, 20, 6);
    auto *beta = Add<TDQMemoView>(Page, QStringLiteral("Beta"), 10, 30, 20, 6);
    OpenDesigner(1000, 760, 2);
    TDQInspForm *insp = Inspector();
    ASSERT_NE(insp, nullptr);
    ASSERT_TRUE(Form->Docks()->Dock(insp, Form->Docks()->RightSite()));
    QCoreApplication::processEvents();

    ASSERT_NO_FATAL_FAILURE(Pick(insp, QStringLiteral("Beta")));
    ASSERT_EQ(insp->Inspector()->ObjectCount(), 1);
    EXPECT_EQ(insp->Inspector()->Object(0), beta);
    EXPECT_EQ(Focus(), Form->PageView()->WorkSpace());
    const int32_t alphaLeft = alpha->FmmLeft, betaLeft = beta->FmmLeft;
    QTest::keyClick(Focus(), Qt::Key_Right, Qt::ControlModifier);
    EXPECT_GT(beta->FmmLeft, betaLeft);
    EXPECT_EQ(alpha->FmmLeft, alphaLeft);

    // A new name typed into the Name row: the keys stay in the grid's
    // editor, and the next ones edit there instead of moving the object.
    TDQInspectorCore *core = insp->Inspector();
    TDQPropertyInspectorItem *name = core->FindRow(QStringLiteral("Name"));
    ASSERT_NE(name, nullptr);
    core->SetCurrentRow(name->Row());
    QLineEdit *editor = insp->Grid()->Editor();
    editor->setFocus();
    editor->selectAll();
    QTest::keyClicks(editor, QStringLiteral("Gamma"));
    QTest::keyClick(editor, Qt::Key_Return);
    QCoreApplication::processEvents();
    EXPECT_EQ(beta->GetName(), QStringLiteral("Gamma"));
    EXPECT_EQ(Focus(), editor);
    const int32_t moved = beta->FmmLeft;
    QTest::keyClick(Focus(), Qt::Key_Right, Qt::ControlModifier);
    EXPECT_EQ(beta->FmmLeft, moved);

    // Floating, the inspector keeps the keys after a pick as well.
    Form->Docks()->Float(insp, Form->mapToGlobal(QPoint(600, 100)));
    QCoreApplication::processEvents();
    ASSERT_EQ(TDQDockHost::HostSite(insp), nullptr);
    ASSERT_NO_FATAL_FAILURE(Pick(insp, QStringLiteral("Alpha")));
    EXPECT_EQ(insp->Inspector()->Object(0), alpha);
    EXPECT_NE(Focus(), Form->PageView()->WorkSpace());
}
