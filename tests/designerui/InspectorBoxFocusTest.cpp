// The inspector and the keys after a box or dialog it opened: once the box
// closes the window system hands the activation to the designer window,
// yet the grid's value cell has the keys again, and a Delete there leaves
// the page's objects alone, floating or docked.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPointer>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include "report/designerui/ToolDocking.h"
#include "report/engine/Bands.h"
#include "report/inspcore/InspectorCore.h"
#include "report/inspector/InspForm.h"
#include "report/inspector/PropGrid.h"
#include "report/model/MemoView.h"
#include "tests/designerui/DesignerWindowBench.h"
#include "tests/designerui/RealModals.h"

using namespace templateparts;

namespace {

class InspectorBoxFocus : public TDesignerWindowBench
{
protected:
    static void Settle()
    {
        for (int i = 0; i < 5; ++i)
            QCoreApplication::processEvents();
    }
};

} // namespace

TEST_F(InspectorBoxFocus, TheGridHasTheKeysAgainAfterEveryBoxOrDialog)
{
    enum class Act { TypeAndEnter, ClickButton, DoubleClick };
    struct Case
    {
        const char *Name;
        const char *Object;
        const char *Row;
        Act How;
        const char *Typed;
        int FakeBoxes;   // message boxes and colour dialogs among them
        bool RowDialog;  // a dialog the row opens by itself
    };
    const Case cases[] = {
        {"name taken", "Memo1", "Name", Act::TypeAndEnter, "PageHeader1", 1, false},
        {"bad number", "Memo1", "Left", Act::TypeAndEnter, "12x", 1, false},
        {"colour dialog cancelled", "Memo1", "FillColor", Act::DoubleClick, "", 1, false},
        {"band dialog confirmed", "MasterData1", "DataSetName", Act::ClickButton, "", 0, true},
    };
    const bool docked[] = {false, true};

    for (bool dock : docked) {
        MakeReport();
        AddBand<TDQBandPageHeader>(Page, QStringLiteral("PageHeader1"), 5);
        AddBand<TDQBandMasterData>(Page, QStringLiteral("MasterData1"), 30);
        Add<TDQMemoView>(Page, QStringLiteral("Memo1"), 10, 31, 20, 5);
        OpenDesigner(1000, 760, 2);
        TDQInspForm *insp = Inspector();
        ASSERT_NE(insp, nullptr);
        if (dock)
            ASSERT_TRUE(Form->Docks()->Dock(insp, Form->Docks()->RightSite()));
        else
            Form->Docks()->Float(insp, Form->mapToGlobal(QPoint(600, 100)));
        Settle();
        ASSERT_EQ(TDQDockHost::HostSite(insp) != nullptr, dock);
        // Each box or dialog closes as soon as it runs; then, as a window
        // manager does, the activation goes to the designer window.
        TRealModals boxes(Ui);
        boxes.HandOverTo(Form);
        TDQPropGrid *grid = insp->Grid();
        QLineEdit *editor = grid->Editor();

        for (const Case &c : cases) {
            SCOPED_TRACE(std::string(dock ? "docked, " : "floating, ") + c.Name);
            Session->SelectByNames({QString::fromLatin1(c.Object)});
            Settle();
            TDQInspectorCore *core = insp->Inspector();
            TDQPropertyInspectorItem *row = core->FindRow(QString::fromLatin1(c.Row));
            ASSERT_NE(row, nullptr);
            core->SetCurrentRow(row->Row());
            grid->window()->activateWindow();
            editor->setFocus();
            Settle();
            const QStringList before = PageObjectNames();
            const int boxesBefore = int(Ui.BoxTexts.size()) + Ui.ColorDialogs;
            const int modalsBefore = boxes.Modals;

            if (c.How == Act::TypeAndEnter) {
                editor->selectAll();
                QTest::keyClicks(editor, QString::fromLatin1(c.Typed));
                QTest::keyClick(editor, Qt::Key_Return);
            } else if (c.How == Act::DoubleClick) {
                QMouseEvent dbl(QEvent::MouseButtonDblClick, QPointF(2, 2), editor->mapToGlobal(QPointF(2, 2)),
                                Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
                QApplication::sendEvent(editor, &dbl);
            } else {
                auto *button = grid->findChild<QToolButton *>();
                ASSERT_TRUE(button && button->isVisible());
                boxes.Answer = c.RowDialog ? mrOk : mrCancel;
                button->click();
            }
            Settle();

            // Exactly one modal window was shown and closed.
            EXPECT_EQ(int(Ui.BoxTexts.size()) + Ui.ColorDialogs - boxesBefore, c.FakeBoxes);
            EXPECT_EQ(boxes.Modals - modalsBefore, 1);
            EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
            EXPECT_EQ(QApplication::focusWidget(), editor);
            EXPECT_EQ(QApplication::activeWindow(), editor->window());
            EXPECT_EQ(core->CurrentRow(), core->FindRow(QString::fromLatin1(c.Row))->Row());
            QWidget *target = QApplication::focusWidget() ? QApplication::focusWidget() : Form;
            QTest::keyClick(target, Qt::Key_Delete);
            Settle();
            EXPECT_EQ(PageObjectNames(), before);
            // The half-typed value is dropped before the next case.
            QTest::keyClick(editor, Qt::Key_Escape);
        }
        TearDown();
    }
}
