// The insert-fields window: on its own (lists, captions, the drag's data,
// roll-up and splitter) and in the designer window, where its entries are
// dragged onto a page and onto the script editor through the event player.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QScrollBar>
#include <QMimeData>
#include <QSplitter>
#include <memory>

#include "platform/core/StringTable.h"
#include "report/designer/DesignSession.h"
#include "report/designerui/AddinToolbar.h"
#include "report/designerui/DesignerForm.h"
#include "report/designerui/InsFieldsForm.h"
#include "report/designerui/PageMenus.h"
#include "report/designerui/PageView.h"
#include "report/designerui/ScriptPage.h"
#include "report/designerui/WorkspaceWidget.h"
#include "report/editor/CodeEditTextBuffer.h"
#include "report/engine/DQReport.h"
#include "report/engine/Dictionary.h"
#include "report/engine/Pages.h"
#include "report/engine/ReportUnit.h"
#include "report/model/Dataset.h"
#include "report/model/LibrarySettings.h"
#include "report/model/MemoView.h"
#include "report/objedit/InsertFields.h"
#include "tests/designerui/DesignerWindowBench.h"
#include "tests/support/FakeUi.h"
#include "tests/support/TemplateParts.h"
#include "tools/dqtool/DesignerCommands.h"

namespace {

// A module of the program with the data set "Orders" (fields "Id", "Ship
// To" and "O'Brien").
struct TInsFieldsOrders
{
    TComponent Module;
    TInsFieldsOrders()
    {
        Module.SetName(QStringLiteral("Shop"));
        auto *orders = new TDQUserDataset(&Module);
        orders->SetName(QStringLiteral("Orders"));
        for (const char *f : {"Id", "Ship To", "O'Brien"})
            orders->FieldList()->Add(QString::fromUtf8(f));
        DQRegisterGlobalComponent(&Module);
        DQInsFieldsLastDataset().clear();
    }
    ~TInsFieldsOrders()
    {
        DQUnregisterGlobalComponent(&Module);
        DQInsFieldsLastDataset().clear();
    }
};

QStringList InsFieldsTexts(const QListWidget *List)
{
    QStringList l;
    for (int i = 0; i < List->count(); ++i)
        l << List->item(i)->text();
    return l;
}

} // namespace

TEST(InsFieldsWindowWidget, ListsFillWhenShownAndADragCarriesTheChosenField)
{
    TInsFieldsOrders orders;
    TDQReport report;
    TDQInsFieldsForm form;
    form.ReportSource = [&report] { return &report; };
    EXPECT_EQ(form.windowTitle(), QString::fromUtf8("插入数据字段"));
    EXPECT_EQ(form.geometry(), QRect(372, 202, 200, 300));
    // Hidden: a refresh fills nothing.
    form.RefreshData();
    EXPECT_EQ(form.lstDatasets->count(), 0);

    form.show();
    QApplication::processEvents();
    EXPECT_EQ(InsFieldsTexts(form.lstDatasets), QStringList({QStringLiteral("Shop.Orders"), DQLoadStr(47075)}));
    EXPECT_EQ(form.lstDatasets->currentRow(), 0);
    EXPECT_EQ(InsFieldsTexts(form.FlstFields),
              QStringList({QStringLiteral("Id"), QStringLiteral("O'Brien"), QStringLiteral("Ship To")}));
    EXPECT_FALSE(form.FlstFields->item(0)->icon().isNull());

    // Nothing chosen below: no drag.
    EXPECT_EQ(form.StartDrag(), nullptr);
    // A click on an entry chooses it.
    form.FlstFields->setCurrentRow(2);
    std::unique_ptr<QMimeData> data(form.StartDrag());
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(QString::fromUtf8(data->data(DQInsFieldsMimeType())), QStringLiteral("Shop.Orders.\"Ship To\""));
    EXPECT_EQ(data->text(), QStringLiteral("[Shop.Orders.\"Ship To\"]"));
    EXPECT_EQ(form.DBField(), QStringLiteral("Shop.Orders.\"Ship To\""));
    // The list's own drag asks the same of its model.
    std::unique_ptr<QMimeData> viaModel(form.FlstFields->model()->mimeData({form.FlstFields->model()->index(2, 0)}));
    ASSERT_NE(viaModel, nullptr);
    EXPECT_TRUE(viaModel->hasFormat(DQInsFieldsMimeType()));

    // The system entry, chosen by a click above, lists the built-in names.
    form.lstDatasets->setCurrentRow(1);
    EXPECT_EQ(form.FlstFields->item(2)->text(), QString::fromUtf8("日期"));
    form.FlstFields->setCurrentRow(2);
    data.reset(form.StartDrag());
    EXPECT_EQ(form.DBField(), QStringLiteral("_DQ_Date"));

    // The splitter: 10 is ignored, a height just inside the limit is taken.
    const int client = form.height();
    const int before = form.SplitterPos();
    form.SetSplitterPos(10);
    EXPECT_EQ(form.SplitterPos(), before);
    form.SetSplitterPos(client - 51);
    EXPECT_EQ(form.SplitterPos(), client - 51);

    // Roll-up and back to the height it had.
    form.RollUp();
    EXPECT_LE(form.height(), 10);
    form.RollUp();
    EXPECT_EQ(form.height(), client);

    // Hiding reports the close.
    bool closed = false;
    form.FOnCloseEvent = [&closed] { closed = true; };
    form.hide();
    EXPECT_TRUE(closed);
}

namespace {

class DesignerInsFieldsWindow : public TDesignerWindowBench
{
protected:
    void SetUp() override
    {
        DQInitReportUnit();
        MakeReport(600, 500);
        OpenDesigner(1000, 760, 2);
        Ws = Form->PageView()->WorkSpace();
    }
    void TearDown() override
    {
        TDesignerWindowBench::TearDown();
        Report.reset();
    }
    void Play(const QString &Line)
    {
        QString error;
        ASSERT_TRUE(DQPlayDesignerEvent(Form, Line, error)) << qPrintable(Line) << " " << qPrintable(error);
    }
    QString At(int X, int Y) const
    {
        const QPoint off = Ws->parentWidget() == Form->PageView()->WorkPanel() ? Ws->pos() : QPoint();
        return QStringLiteral("%1 %2").arg(X + off.x()).arg(Y + off.y());
    }
    QList<TDQMemoView *> Memos() const
    {
        QList<TDQMemoView *> l;
        for (TDQView *v : Page->PageObjects())
            if (auto *m = dynamic_cast<TDQMemoView *>(v))
                l << m;
        return l;
    }
    QString ScriptText() const { return Form->ScriptPage()->Editor()->Core()->Lines()->Text(); }

    TInsFieldsOrders Orders;
    TDQWorkSpace *Ws = nullptr;
};

} // namespace

TEST_F(DesignerInsFieldsWindow, TheToolButtonAndTheToolsMenuShowTheWindow)
{
    TDQInsFieldsForm *w = Form->InsFieldsWindow();
    ASSERT_NE(w, nullptr);
    // With no place stored (the first time) the window shows; hidden, the
    // button follows.
    QAction *button = Form->AddinBar()->BtnInsertFields();
    EXPECT_TRUE(w->isVisible());
    EXPECT_TRUE(button->isChecked());
    w->hide();
    EXPECT_FALSE(button->isChecked());
    EXPECT_TRUE(button->isEnabled());
    button->trigger();
    EXPECT_TRUE(w->isVisible());
    EXPECT_EQ(InsFieldsTexts(w->lstDatasets).first(), QStringLiteral("Shop.Orders"));
    Form->PageMenus()->Refresh();
    EXPECT_TRUE(Form->PageMenus()->Item(QStringLiteral("itmInsertFields"))->isChecked());
    w->hide();
    EXPECT_FALSE(button->isChecked());
    // The menu's switch shows it too, and the button follows.
    Form->PageMenus()->Refresh();
    Form->PageMenus()->Item(QStringLiteral("itmInsertFields"))->trigger();
    EXPECT_TRUE(w->isVisible());
    EXPECT_TRUE(button->isChecked());
    button->trigger();
    EXPECT_FALSE(w->isVisible());
}

TEST_F(DesignerInsFieldsWindow, DraggedEntriesBecomeTextObjectsAndNothingChosenInsertsNothing)
{
    const int before = int(Memos().size());
    Play(QStringLiteral("fieldwindow Shop.Orders|Ship To"));
    Play(QStringLiteral("dragfield ") + At(40, 60));
    ASSERT_EQ(Memos().size(), before + 1);
    TDQMemoView *m = Memos().last();
    EXPECT_EQ(m->Memo()->Text().trimmed(), QStringLiteral("[Shop.Orders.\"Ship To\"]"));
    EXPECT_EQ(Session->History().UndoCount(), 1);

    // A system variable is dropped as the name the parser knows.
    Play(QString::fromUtf8("fieldwindow 系统变量|日期"));
    Play(QStringLiteral("dragfield ") + At(40, 160));
    ASSERT_EQ(Memos().size(), before + 2);
    EXPECT_EQ(Memos().last()->Memo()->Text().trimmed(), QStringLiteral("[_DQ_Date]"));

    // An upper entry chosen anew leaves nothing chosen below: no object.
    Play(QStringLiteral("fieldwindow Shop.Orders"));
    Play(QStringLiteral("dragfield ") + At(40, 260));
    EXPECT_EQ(Memos().size(), before + 2);
    EXPECT_EQ(Session->History().UndoCount(), 2);
}

TEST_F(DesignerInsFieldsWindow, OnTheScriptEditorAFieldBecomesGetValueWithQuotesDoubled)
{
    Session->SelectTab(0);
    QApplication::processEvents();
    Play(QStringLiteral("fieldwindow Shop.Orders|O'Brien"));
    Play(QStringLiteral("dragfield script"));
    EXPECT_TRUE(ScriptText().contains(QStringLiteral("GetValue('Shop.Orders.\"O''Brien\"')")))
        << qPrintable(ScriptText());
    EXPECT_FALSE(Form->ScriptPage()->Editor()->DQCanCopy());
    EXPECT_TRUE(Session->GetEditorScriptText().contains(QStringLiteral("O''Brien")));

    // A read-only script refuses the drop.
    Form->ScriptPage()->Editor()->Core()->SetReadOnly(true);
    const QString before = ScriptText();
    Play(QStringLiteral("fieldwindow Shop.Orders|Id"));
    Play(QStringLiteral("dragfield script"));
    EXPECT_EQ(ScriptText(), before);
}

TEST_F(DesignerInsFieldsWindow, TheReportDataCommandRunsItsDialogAndRefreshesTheWindow)
{
    // Without the dialog the command is off.
    Session->Dialogs.ReportData = nullptr;
    Session->EnableControls();
    EXPECT_FALSE(Form->Action(dqcmReportData)->isEnabled());

    QString last = QStringLiteral("unset");
    Session->Dialogs.ReportData = [&last](TDQReport *R, const QString &LastDataSet) {
        last = LastDataSet;
        R->Dictionary()->EnabledDatasets()->Add(QStringLiteral("Nothing here"));
        return true;
    };
    Session->EnableControls();
    ASSERT_TRUE(Form->Action(dqcmReportData)->isEnabled());
    Play(QStringLiteral("fieldwindow"));
    ASSERT_EQ(InsFieldsTexts(Form->InsFieldsWindow()->lstDatasets).first(), QStringLiteral("Shop.Orders"));
    Session->SetModified(false);
    Form->RunCommand(dqcmReportData);
    EXPECT_NE(last, QStringLiteral("unset"));
    EXPECT_TRUE(Session->GetModified());
    // Only the enabled data sets are offered now: none of this report's.
    EXPECT_EQ(InsFieldsTexts(Form->InsFieldsWindow()->lstDatasets), QStringList{DQLoadStr(47075)});
}

TEST_F(DesignerInsFieldsWindow, TheVariablesAndStylesCommandsRunTheirDialogs)
{
    // The designer's user interface supplies both dialogs.
    EXPECT_TRUE(Session->Dialogs.Variables);
    EXPECT_TRUE(Session->Dialogs.Styles);
    Session->EnableControls();
    EXPECT_TRUE(Form->Action(dqcmVariables)->isEnabled());
    EXPECT_TRUE(Form->Action(dqcmStyles)->isEnabled());

    QStringList ran;
    Session->Dialogs.Variables = [&ran](TDQReport *) {
        ran << QStringLiteral("variables");
        return true;
    };
    Session->Dialogs.Styles = [&ran](TDQReport *) {
        ran << QStringLiteral("styles");
        return false;
    };
    Session->SetModified(false);
    Form->RunCommand(dqcmStyles);
    EXPECT_FALSE(Session->GetModified());
    Form->RunCommand(dqcmVariables);
    EXPECT_TRUE(Session->GetModified());
    EXPECT_EQ(ran, (QStringList{QStringLiteral("styles"), QStringLiteral("variables")}));
}

// An entry wider than the narrow window is not cut off: the list scrolls
// sideways to show "总页数(需要选择'两遍报表')" whole.
TEST(InsFieldsWindowWidget, LongEntriesScrollInsteadOfBeingCut)
{
    TDQReport report;
    TDQInsFieldsForm form;
    form.ReportSource = [&report] { return &report; };
    form.show();
    QApplication::processEvents();
    ASSERT_GE(form.FlstFields->count(), 10);
    QListWidgetItem *total = form.FlstFields->item(9);
    EXPECT_EQ(total->text(), QString::fromUtf8("总页数(需要选择'两遍报表')"));
    const int need = form.FlstFields->fontMetrics().horizontalAdvance(total->text());
    EXPECT_GE(form.FlstFields->visualItemRect(total).width(), need);
    if (need + 24 > form.FlstFields->viewport()->width()) {
        EXPECT_GT(form.FlstFields->horizontalScrollBar()->maximum(), 0);
    }
}
