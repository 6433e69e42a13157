// The dictionary dialog driven as a person would: captions, the value part
// following the selected variable, keys of the tree, Clear, Cancel and OK.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>

#include "report/engine/DQReport.h"
#include "report/engine/Dictionary.h"
#include "report/model/Dataset.h"
#include "report/model/LibrarySettings.h"
#include "report/model/Variables.h"
#include "report/objeditui/DictionaryForm.h"
#include "report/objeditui/ExprBuilder.h"
#include "tests/support/FakeUi.h"
#include "tests/support/TemplateParts.h"

namespace {

QTreeWidgetItem *DictNode(QTreeWidget *Tree, const QString &Text)
{
    const QList<QTreeWidgetItem *> found = Tree->findItems(Text, Qt::MatchExactly | Qt::MatchRecursive);
    return found.isEmpty() ? nullptr : found.first();
}

void ClickDictField(QListWidget *List, const QString &Text)
{
    const QList<QListWidgetItem *> found = List->findItems(Text, Qt::MatchExactly);
    ASSERT_FALSE(found.isEmpty()) << Text.toStdString();
    QTest::mouseClick(List->viewport(), Qt::LeftButton, {}, List->visualItemRect(found.first()).center());
}

QString DictVariableNames(TDQReport &Report)
{
    QStringList out;
    TDQVariables *v = Report.Dictionary()->Variables();
    for (int i = 0; i < v->Count(); ++i)
        out << v->GetName(i) + u'=' + VarToStr(v->GetItem(i)->Value());
    return out.join(u'|');
}

// Escape to the caption editor of a new node (never to the tree itself,
// where Escape cancels the dialog).
void CloseDictCaptionEditor(QTreeWidget *Tree)
{
    QWidget *editor = QApplication::focusWidget();
    if (editor && editor != Tree && Tree->isAncestorOf(editor))
        QTest::keyClick(editor, Qt::Key_Escape);
}

// Runs Steps once the dialog is up, then presses OK or Cancel.
bool RunDictDialog(TDQDictionaryForm &Form, bool Ok, const std::function<void()> &Steps)
{
    QTimer::singleShot(0, [&] {
        Steps();
        Form.SetModalResult(Ok ? mrOk : mrCancel);
    });
    return Form.Execute();
}

} // namespace

TEST(DictionaryDialog, ValuePartKeysClearCancelAndOk)
{
    TFakeUi ui;
    TDQComponent module;
    module.SetName(QStringLiteral("DialogData"));
    auto *customers = new TDQUserDataset(&module);
    customers->SetName(QStringLiteral("CustomersSet"));
    customers->SetAliasName(QStringLiteral("Customers"));
    for (const char *f : {"Name", "City"})
        customers->FieldList()->Add(QString::fromUtf8(f));
    DQRegisterGlobalComponent(&module);

    TDQReport report;
    TDQVariables *vars = report.Dictionary()->Variables();
    vars->AddCategory(QStringLiteral("Sender"));
    vars->SetVariable(QStringLiteral("SenderName"), Variant(QStringLiteral("Customers.\"Name\"")));
    vars->SetVariable(QStringLiteral("Total"), Variant(QStringLiteral("Price * 2")));
    const QString stored = DictVariableNames(report);

    TDQDictionaryForm form(&report);
    EXPECT_EQ(form.windowTitle(), QString::fromUtf8("数据字典"));
    EXPECT_EQ(form.Pages()->tabText(0), QString::fromUtf8("变量"));
    EXPECT_EQ(form.Pages()->tabText(1), QString::fromUtf8("字段别名"));
    EXPECT_EQ(form.Pages()->tabText(2), QString::fromUtf8("显示格式"));
    EXPECT_EQ(form.FormulaCheck()->text(), QString::fromUtf8("计算公式"));
    EXPECT_EQ(form.NewCategoryButton()->toolTip(), QString::fromUtf8("新建目录"));
    EXPECT_EQ(form.ClearButton()->text(), QStringLiteral("Clear"));
    EXPECT_EQ(form.OkButton()->text(), QString::fromUtf8("确认"));

    // Cancel after a value, a new variable and an accepted Clear: the
    // report keeps its dictionary.
    const bool cancelled = !RunDictDialog(form, false, [&] {
        QTreeWidget *tree = form.VariableTree();
        tree->setCurrentItem(DictNode(tree, "SenderName"));
        EXPECT_EQ(form.DataSetCombo()->currentText(), "Customers");
        EXPECT_EQ(form.FieldList()->currentItem()->text(), "Name");
        EXPECT_EQ(form.ExpressionEdit()->text(), "");

        tree->setCurrentItem(DictNode(tree, "Total"));
        EXPECT_EQ(form.FieldList()->currentRow(), 0);
        EXPECT_EQ(form.ExpressionEdit()->text(), "Price * 2");
        // A typed expression goes to the variable it was typed for.
        form.ExpressionEdit()->setFocus();
        form.ExpressionEdit()->selectAll();
        QTest::keyClicks(form.ExpressionEdit(), "Price * 3");
        QTest::keyClick(form.ExpressionEdit(), Qt::Key_Return);
        EXPECT_EQ(form.Edit()->Value("Total"), "Price * 3");
        ClickDictField(form.FieldList(), "City");
        EXPECT_EQ(form.Edit()->Value("Total"), "Customers.\"City\"");

        // Insert adds a variable to the category, Ctrl+Insert a category.
        tree->setFocus();
        QTest::keyClick(tree, Qt::Key_Insert);
        EXPECT_EQ(form.Edit()->Categories().value(0).Variables.value(2), "Variable1");
        CloseDictCaptionEditor(tree);
        tree->setFocus();
        QTest::keyClick(tree, Qt::Key_Insert, Qt::ControlModifier);
        EXPECT_TRUE(form.Edit()->IsCategory("Category1"));
        CloseDictCaptionEditor(tree);

        // Clear asks; No keeps everything, Yes empties the tree.
        ui.BoxAnswer = mrNo;
        form.ClearDictionary();
        EXPECT_EQ(form.Edit()->Categories().size(), 2);
        ui.BoxAnswer = mrYes;
        form.ClearDictionary();
        EXPECT_EQ(ui.BoxTexts.size(), 2);
        ASSERT_EQ(tree->topLevelItemCount(), 1);
        EXPECT_EQ(tree->topLevelItem(0)->text(0), QString::fromUtf8("[无]"));
    });
    EXPECT_TRUE(cancelled);
    EXPECT_EQ(DictVariableNames(report), stored);

    // OK writes the edits back; the dialog starts again from the report.
    const bool ok = RunDictDialog(form, true, [&] {
        QTreeWidget *tree = form.VariableTree();
        EXPECT_EQ(tree->topLevelItem(0)->text(0), "Sender");
        tree->setCurrentItem(DictNode(tree, "Total"));
        ClickDictField(form.FieldList(), "Name");
        QTreeWidgetItem *name = DictNode(tree, "SenderName");
        name->setText(0, "  From ");
        tree->setCurrentItem(DictNode(tree, "From"));
        form.FormulaCheck()->click();
    });
    EXPECT_TRUE(ok);
    EXPECT_TRUE(form.AppliedChange());
    EXPECT_EQ(DictVariableNames(report), " Sender=|From=Customers.\"Name\"|Total=Customers.\"Name\"");
    EXPECT_TRUE(vars->GetItem(1)->IsConstString());

    DQUnregisterGlobalComponent(&module);
}

// The expression tick decides how a variable prints: ticked, its value is a
// formula the report evaluates; unticked, text printed as it stands. A
// preview right after OK, before any save, prints what the tick says.
TEST(DictionaryDialog, TickedFormulaPrintsItsValue)
{
    TFakeUi ui;
    struct Case
    {
        const char *Formula;
        bool Ticked;
        const char *Printed;
    };
    const Case cases[] = {
        {"'SF' + '0001'", true, "SF0001"},
        {"1 + 2", true, "3"},
        {"'SF' + '0001'", false, "'SF' + '0001'"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.Formula);
        templateparts::OnePageReport r;
        templateparts::Band<TDQBandReportTitle>(r.Page, "Title", 0, QString::fromUtf8("[单号]"));
        TDQVariables *vars = r.Report.Dictionary()->Variables();
        vars->AddCategory(QStringLiteral("Waybill"));
        vars->SetVariable(QString::fromUtf8("单号"), Variant(QString()));

        TDQDictionaryForm form(&r.Report);
        const bool ok = RunDictDialog(form, true, [&] {
            QTreeWidget *tree = form.VariableTree();
            tree->setCurrentItem(DictNode(tree, QString::fromUtf8("单号")));
            // A new variable shows the tick set.
            EXPECT_TRUE(form.FormulaCheck()->isChecked());
            form.ExpressionEdit()->setFocus();
            QTest::keyClicks(form.ExpressionEdit(), QString::fromUtf8(c.Formula));
            QTest::keyClick(form.ExpressionEdit(), Qt::Key_Return);
            if (!c.Ticked)
                form.FormulaCheck()->click();
            EXPECT_EQ(form.FormulaCheck()->isChecked(), c.Ticked);
        });
        ASSERT_TRUE(ok);
        TDQVariableItem *item = vars->GetItem(vars->IndexOfName(QString::fromUtf8("单号")));
        EXPECT_EQ(item->IsExpression(), c.Ticked);
        EXPECT_EQ(item->IsConstString(), !c.Ticked);
        EXPECT_EQ(templateparts::BuildTextsAt(r.Report), std::string(c.Printed) + "@1,0");
    }
}

// A field chosen for a variable is read from its data set, not evaluated,
// whatever the tick showed before.
TEST(DictionaryDialog, ChosenFieldIsNoFormula)
{
    TFakeUi ui;
    TDQComponent module;
    module.SetName(QStringLiteral("FormulaData"));
    auto *orders = new TDQUserDataset(&module);
    orders->SetName(QStringLiteral("OrdersSet"));
    orders->SetAliasName(QStringLiteral("Orders"));
    orders->FieldList()->Add(QStringLiteral("No"));
    DQRegisterGlobalComponent(&module);

    TDQReport report;
    TDQVariables *vars = report.Dictionary()->Variables();
    vars->AddCategory(QStringLiteral("Waybill"));
    vars->SetVariable(QStringLiteral("Number"), Variant(QString()));
    TDQDictionaryForm form(&report);
    ASSERT_TRUE(RunDictDialog(form, true, [&] {
        form.VariableTree()->setCurrentItem(DictNode(form.VariableTree(), "Number"));
        form.ExpressionEdit()->setFocus();
        QTest::keyClicks(form.ExpressionEdit(), "1 + 2");
        QTest::keyClick(form.ExpressionEdit(), Qt::Key_Return);
        EXPECT_TRUE(form.Edit()->IsExpression("Number"));
        ClickDictField(form.FieldList(), "No");
        EXPECT_FALSE(form.Edit()->IsExpression("Number"));
    }));
    EXPECT_FALSE(vars->GetItem(vars->IndexOfName("Number"))->IsExpression());
    DQUnregisterGlobalComponent(&module);
}

// The trees and lists carry their pictures: categories and variables,
// data sets and fields.
TEST(DictionaryDialog, NodesCarryTheirPictures)
{
    TFakeUi ui;
    TDQReport report;
    TDQVariables *vars = report.Dictionary()->Variables();
    vars->AddCategory(QStringLiteral("Waybill"));
    vars->SetVariable(QStringLiteral("Number"), Variant(QStringLiteral("1")));
    TDQDictionaryForm form(&report);
    EXPECT_FALSE(RunDictDialog(form, false, [&] {
        QTreeWidgetItem *category = DictNode(form.VariableTree(), "Waybill");
        QTreeWidgetItem *variable = DictNode(form.VariableTree(), "Number");
        ASSERT_NE(category, nullptr);
        ASSERT_NE(variable, nullptr);
        EXPECT_FALSE(category->icon(0).isNull());
        EXPECT_FALSE(variable->icon(0).isNull());
        EXPECT_NE(category->icon(0).cacheKey(), variable->icon(0).cacheKey());
    }));
}

// The "..." beside the value opens the expression builder as a window of
// its own over the dialog, and its answer becomes the variable's formula.
TEST(DictionaryDialog, ExpressionButtonOpensTheBuilderWindow)
{
    TFakeUi ui;
    TDQReport report;
    TDQVariables *vars = report.Dictionary()->Variables();
    vars->AddCategory(QStringLiteral("Waybill"));
    vars->SetVariable(QStringLiteral("Number"), Variant(QString()));
    TDQDictionaryForm form(&report);
    bool builderSeen = false;
    ASSERT_TRUE(RunDictDialog(form, true, [&] {
        form.VariableTree()->setCurrentItem(DictNode(form.VariableTree(), "Number"));
        QTimer::singleShot(0, [&] {
            auto *builder = dynamic_cast<TDQFormExpressionBuilder *>(QApplication::activeModalWidget());
            ASSERT_NE(builder, nullptr);
            builderSeen = true;
            EXPECT_TRUE(builder->isWindow());
            builder->InsertText(QStringLiteral("1 + 2"));
            builder->SetModalResult(mrOk);
        });
        form.ExpressionButton()->click();
    }));
    EXPECT_TRUE(builderSeen);
    TDQVariableItem *item = vars->GetItem(vars->IndexOfName("Number"));
    EXPECT_EQ(VarToStr(item->Value()), "1 + 2");
    EXPECT_TRUE(item->IsExpression());
}
