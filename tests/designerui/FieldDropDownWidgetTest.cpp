// The data-field shortcuts on the real workspace widget, driven through the
// designer's event player: the drop-down button's list and a pick, a field
// dropped from outside, and the selection a right click leaves.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QListWidget>
#include <QMenu>

#include "report/designer/DesignSession.h"
#include "report/designer/FieldDropDown.h"
#include "report/designer/PageEditor.h"
#include "report/designerui/DesignerForm.h"
#include "report/designerui/DesignerUi.h"
#include "report/designerui/InsFieldsForm.h"
#include "report/designerui/PageMenus.h"
#include "report/designerui/PageView.h"
#include "report/designerui/WorkspaceWidget.h"
#include "report/engine/Bands.h"
#include "report/engine/DQReport.h"
#include "report/engine/Pages.h"
#include "report/model/Dataset.h"
#include "report/model/LibrarySettings.h"
#include "report/model/MemoView.h"
#include "tests/designerui/DesignerWindowBench.h"
#include "tests/support/FakeUi.h"
#include "tests/support/TemplateParts.h"
#include "tools/dqtool/DesignerCommands.h"

// Plays text event lines against a real designer window and reads the outcome from the session,
// the field list and the memos. The fixture registers a dataset, builds a page with a bound band
// and two memos, and only then opens the window. At and OnButton turn object positions into event
// coordinates, and Play sends the line and fails on a rejected event. The dataset is registered
// globally, outside the report, so TearDown has to withdraw it after each test.
class DesignerFieldWidget : public TDesignerWindowBench
{
protected:
    void SetUp() override
    {
        FieldModule.SetName(QStringLiteral("FieldData"));
        auto *orders = new TDQUserDataset(&FieldModule);
        orders->SetName(QStringLiteral("Orders"));
        // Phone is added last on purpose: the sorted list must read Id, Phone, Ship To, which
        // differs from this order. The space in Ship To exercises the quoted form of a field name.
        for (const char *f : {"Id", "Ship To", "Phone"})
            orders->FieldList()->Add(QString::fromUtf8(f));
        DQRegisterGlobalComponent(&FieldModule);

        MakeReport(600, 500);
        Band = templateparts::AddBand<TDQBandMasterData>(Page, QStringLiteral("MasterData1"), 20, 20);
        // The name joins the module's and the dataset's names, so it must match both SetName calls
        // above.
        Band->FDataSetName = QStringLiteral("FieldData.Orders");
        Bound = templateparts::Add<TDQMemoView>(Page, QStringLiteral("Bound"), 10, 24, 50, 8);
        Bound->Memo()->SetText(QStringLiteral("[FieldData.Orders.\"Phone\"]"));
        Other = templateparts::Add<TDQMemoView>(Page, QStringLiteral("Other"), 80, 60, 30, 8);
        // The last argument is the tab to open, here 2, the report page; tab 1 is the data page.
        OpenDesigner(1000, 760, 2);
        Ws = Form->PageView()->WorkSpace();
    }
    void TearDown() override
    {
        // The window closes before the report it edits is freed. The module is unregistered last,
        // while it still exists, because as a fixture member it is destroyed after TearDown and
        // the registry must not keep its address.
        TDesignerWindowBench::TearDown();
        Report.reset();
        DQUnregisterGlobalComponent(&FieldModule);
    }
    // Plays one event line; workspace pixels are written as the player's
    // page pixels.
    void Play(const QString &Line)
    {
        QString error;
        // A failed assertion returns from Play only; the calling test carries on with the failure
        // recorded.
        ASSERT_TRUE(DQPlayDesignerEvent(Form, Line, error)) << qPrintable(Line) << " " << qPrintable(error);
    }
    QString At(int X, int Y) const
    {
        // The workspace's offset counts only when it sits directly on the work panel. At position
        // (12, 8), for example, At(400, 400) gives "412 408"; with another parent the numbers pass
        // unchanged.
        const QPoint off = Ws->parentWidget() == Form->PageView()->WorkPanel() ? Ws->pos() : QPoint();
        return QStringLiteral("%1 %2").arg(X + off.x()).arg(Y + off.y());
    }
    // The drop-down button's middle on the object.
    QString OnButton(TDQView *V) const { return At(V->DesignRight() - 8, V->DesignTop() + 8); }

    TComponent FieldModule;
    TDQBand *Band = nullptr;
    TDQMemoView *Bound = nullptr, *Other = nullptr;
    TDQWorkSpace *Ws = nullptr;
};

TEST_F(DesignerFieldWidget, TheButtonOpensTheFieldListAndAPickBindsAsOneStep)
{
    // The other object is selected; clicking the button keeps it so.
    Play(QStringLiteral("click ") + At(Other->DesignLeft() + 5, Other->DesignTop() + 5));
    ASSERT_TRUE(Session->Selection().Contains(Other));
    Play(QStringLiteral("move ") + OnButton(Bound));
    // Hovering alone must make Bound the button's object, before any press.
    EXPECT_EQ(dynamic_cast<TDQReportPageEditor *>(Session->PageEditor())->Mouse().DropDownView(), Bound);
    Play(QStringLiteral("click ") + OnButton(Bound));
    QListWidget *list = Ws->FieldList();
    ASSERT_FALSE(list->isHidden());
    QStringList entries;
    for (int i = 0; i < list->count(); ++i)
        entries << list->item(i)->text();
    // The dictionary's order (sorted), the bound field current.
    EXPECT_EQ(entries, (QStringList{QStringLiteral("Id"), QStringLiteral("Phone"), QStringLiteral("Ship To")}));
    // Bound shows Phone, which is row 1 of the sorted list.
    EXPECT_EQ(list->currentRow(), 1);
    // Each row shows the field picture of the insert-fields window.
    const QImage fieldPicture = DQInsFieldsFieldIcon().pixmap(16, 16).toImage();
    // Icons have no equality operator, so both are rendered at 16 by 16 and compared as images.
    for (int i = 0; i < list->count(); ++i)
        EXPECT_TRUE(list->item(i)->icon().pixmap(16, 16).toImage() == fieldPicture) << i;
    EXPECT_EQ(list->geometry(),
              DQFieldListBounds(QRect(Bound->DesignLeft(), Bound->DesignTop(),
                                      Bound->DesignWidth(), Bound->DesignHeight()),
                                Ws->height()));
    EXPECT_TRUE(Session->Selection().Contains(Other));
    EXPECT_FALSE(Session->Selection().Contains(Bound));

    // Counted after the list has opened, so the difference of one below belongs to the pick alone.
    const int undo = Session->History().UndoCount();
    Play(QStringLiteral("pick Ship To"));
    EXPECT_TRUE(list->isHidden());
    EXPECT_EQ(Bound->Memo()->Strings(0), QStringLiteral("[FieldData.Orders.\"Ship To\"]"));
    EXPECT_TRUE(Bound->GetDBFieldOnly());
    EXPECT_EQ(Session->History().UndoCount(), undo + 1);

    // A click elsewhere closes a list left open; a pick then has no list.
    Play(QStringLiteral("click ") + OnButton(Bound));
    // Proves the list is open again, so that finding it hidden after the next click means that
    // click closed it.
    ASSERT_FALSE(list->isHidden());
    Play(QStringLiteral("click ") + At(400, 400));
    EXPECT_TRUE(list->isHidden());
    QString error;
    // Called directly instead of through Play, which would turn the expected refusal into a
    // failure.
    EXPECT_FALSE(DQPlayDesignerEvent(Form, QStringLiteral("pick Id"), error));
    EXPECT_FALSE(error.isEmpty());
}

TEST_F(DesignerFieldWidget, ADroppedFieldBecomesATextObjectOnReportPagesOnly)
{
    struct TCase
    {
        const char *Name;
        int Tab;
        const char *Text;
        bool Made;
    };
    // Both accepted spellings, bare and bracketed, must end as a single bracketed field. The last
    // row repeats a valid field on tab 1, so only the tab can be the reason for refusing it.
    const TCase cases[] = {
        {"the field window's form", 2, "Orders.\"Ship To\"", true},
        {"the bound text's form", 2, "[Orders.\"Id\"]", true},
        {"plain text is no field", 2, "hello", false},
        {"on the data page", 1, "Orders.\"Id\"", false},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Name);
        Session->SelectTab(c.Tab);
        QCoreApplication::processEvents();
        // Taken after the tab switch so both counts concern the same page. Memos from earlier rows
        // stay, so the check is relative: the second row starts with one object more than the
        // first.
        const qsizetype before = Session->PageObjects().size();
        Play(QStringLiteral("dropfield ") + At(300, 300) + u' ' + QString::fromUtf8(c.Text));
        EXPECT_EQ(Session->PageObjects().size(), before + (c.Made ? 1 : 0));
        if (c.Made) {
            // The new object is expected at the end of the page's list.
            auto *memo = dynamic_cast<TDQMemoView *>(Session->PageObjects().last());
            ASSERT_NE(memo, nullptr);
            const QString field = DQDroppedField(QString::fromUtf8(c.Text));
            // Trimming keeps a line break at the end of the memo's text from mattering.
            EXPECT_EQ(memo->Memo()->Text().trimmed(), u'[' + field + u']');
            EXPECT_TRUE(Session->Selection().Contains(memo));
        }
    }
}

TEST_F(DesignerFieldWidget, RightClickKeepsTheSelectionItLandsOn)
{
    const QString onOther = At(Other->DesignLeft() + 5, Other->DesignTop() + 5);
    Play(QStringLiteral("click ") + onOther);
    Play(QStringLiteral("rightclick ") + onOther);
    EXPECT_TRUE(Session->Selection().Contains(Other));
    EXPECT_EQ(Session->Selection().Count(), 1);
    // The right click may leave the popup menu open; it is hidden so it does not outlast the test.
    if (QMenu *popup = Form->PageMenus() ? Form->PageMenus()->PopupMenu() : nullptr)
        popup->hide();
}
