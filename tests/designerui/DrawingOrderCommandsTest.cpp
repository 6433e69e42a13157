// Bring to front and send to back in the designer window: the standard
// bar's buttons are there on every page tab, the Edit menu's items only
// with a selection, and the buttons without a selection change nothing.
#include <gtest/gtest.h>

#include <QAction>
#include <QCoreApplication>

#include "report/designer/CommandState.h"
#include "report/designerui/PageMenus.h"
#include "report/inspector/InspForm.h"
#include "report/model/LineShape.h"
#include "tests/designerui/DesignerWindowBench.h"
#include "tests/support/TemplateParts.h"

using namespace templateparts;

namespace {

TDQInspForm *OrderTestInspector(QObject *Form)
{
    for (QObject *child : Form->children())
        if (auto *f = dynamic_cast<TDQInspForm *>(child))
            return f;
    return nullptr;
}

} // namespace

class DrawingOrderCommands : public TDesignerWindowBench
{
protected:
    void SetUp() override
    {
        MakeReport(400, 300);
        Back = Add<TDQShapeView>(Page, QStringLiteral("Back"), 10, 10, 20, 10);
        Front = Add<TDQShapeView>(Page, QStringLiteral("Front"), 15, 12, 20, 10);
        OpenDesigner(900, 700);
    }
    QAction *MenuItem(const char *Name) { return Form->PageMenus()->Item(QString::fromLatin1(Name)); }
    void Select(const QString &Name)
    {
        TDQInspForm *insp = OrderTestInspector(Form);
        ASSERT_NE(insp, nullptr);
        ASSERT_TRUE(insp->OnSelectionChanged);
        insp->OnSelectionChanged(Name);
        QCoreApplication::processEvents();
    }

    TDQShapeView *Back = nullptr;
    TDQShapeView *Front = nullptr;
};

TEST_F(DrawingOrderCommands, BarButtonsOnEveryPageTabMenuItemsWithASelection)
{
    ASSERT_EQ(Session->Selection().Count(), 0);
    Session->EnableControls();
    for (TDQDesignerCommand c : {dqcmBringToFront, dqcmSendToBack}) {
        ASSERT_NE(Form->Action(c), nullptr);
        EXPECT_TRUE(Form->Action(c)->isEnabled()) << DQCommandName(c).toStdString();
    }
    EXPECT_FALSE(MenuItem("padBringtoFront")->isEnabled());
    EXPECT_FALSE(MenuItem("padSendtoBack")->isEnabled());

    // Without a selection the button leaves the page, its history and the
    // modified flag alone.
    const QList<TDQView *> before = Page->PageObjects();
    Form->Action(dqcmSendToBack)->trigger();
    EXPECT_EQ(Page->PageObjects(), before);
    EXPECT_EQ(Session->History().UndoCount(), 0);
    EXPECT_FALSE(Session->GetModified());

    Select(QStringLiteral("Front"));
    ASSERT_EQ(Session->Selection().Count(), 1);
    EXPECT_TRUE(MenuItem("padBringtoFront")->isEnabled());
    EXPECT_TRUE(MenuItem("padSendtoBack")->isEnabled());
    EXPECT_TRUE(Form->Action(dqcmSendToBack)->isEnabled());
    MenuItem("padSendtoBack")->trigger();
    EXPECT_LT(Page->PageObjects().indexOf(Front), Page->PageObjects().indexOf(Back));
    EXPECT_EQ(Session->History().UndoCount(), 1);
    Form->Action(dqcmBringToFront)->trigger();
    EXPECT_GT(Page->PageObjects().indexOf(Front), Page->PageObjects().indexOf(Back));

    // The script tab has no drawing-order buttons.
    Session->SelectTab(0);
    QCoreApplication::processEvents();
    EXPECT_FALSE(Form->Action(dqcmBringToFront)->isEnabled());
    EXPECT_FALSE(Form->Action(dqcmSendToBack)->isEnabled());
}
