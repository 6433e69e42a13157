/*
 * Lets the user compose an expression in one edit on page 0, with picker pages stacked behind it.
 * The pickers are filled from the dictionary and function libraries of FReport, and their OK
 * handlers compose a text, insert it through InsertText and return to page 0. A function with
 * parameters takes one more step: FunctionContinue builds the entry rows on page 4 and
 * FunctionArgumentsOk turns them into a call. A row's "..." button opens another builder inside
 * the form, so builders can nest. The remembered choices live in one static record that all
 * builders share.
 */
#include "report/objeditui/ExprBuilder.h"

#include <QCheckBox>
#include <QComboBox>
#include <QEventLoop>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "platform/core/StringTable.h"
#include "platform/core/Strings.h"
#include "platform/core/SysUtils.h"
#include "report/engine/Bands.h"
#include "report/engine/DQReport.h"
#include "report/engine/Dictionary.h"
#include "report/model/AddIns.h"
#include "report/model/Bases.h"
#include "report/objedit/ExprCompose.h"
#include "report/objeditui/AtLeastButton.h"
#include "report/objeditui/EditorCommon.h"

TDQFormExpressionBuilder::TRemembered &TDQFormExpressionBuilder::Remembered()
{
    // Created on the first call and handed out by reference, so a write through any builder is
    // seen by the next one.
    static TRemembered remembered;
    return remembered;
}

namespace {

// A button of the builder's pages: at least W by H, never the default.
QPushButton *BuilderButton(QWidget *parent, int id, int w = 75, int h = 25)
{
    auto *b = DQAtLeastPushButton(DQLoadStr(id), parent, w, h);
    // Push buttons in a QDialog are auto-default, so without this Enter could press whichever of
    // them has the focus instead of the default OK.
    b->setAutoDefault(false);
    return b;
}

// A page: its content over the foot row, as every page is drawn.
QVBoxLayout *BuilderPageLayout(QWidget *page)
{
    auto *main = new QVBoxLayout(page);
    main->setContentsMargins(8, 6, 8, 9);
    main->setSpacing(4);
    return main;
}

// Keeps the order and any duplicates, so a row in a list widget matches the index in the source
// list.
QStringList ListOf(TStringList &l)
{
    QStringList out;
    for (int i = 0; i < l.Count(); ++i)
        out << l.Strings(i);
    return out;
}

// Add-in libraries come first and the report's own library last. FindDesc searches in this order,
// so on equal names the add-in's function wins.
QList<TDQCustomFunctionLibrary *> Libraries(TDQReport *report)
{
    QList<TDQCustomFunctionLibrary *> libs;
    for (int i = 0; i < DQAddInFunctionCount(); ++i)
        libs << DQAddInFunctions(i);
    if (report && report->FunctionLibrary())
        libs << report->FunctionLibrary();
    return libs;
}

// Returns a pointer into the library's own list, or null for an unknown name. Callers read what
// they need at once and do not keep it.
const TDQFunctionDesc *FindDesc(TDQReport *report, const QString &name)
{
    for (TDQCustomFunctionLibrary *lib : Libraries(report))
        for (const TDQFunctionDesc &d : lib->FFunctionList)
            if (d.FuncName == name)
                return &d;
    return nullptr;
}

} // namespace

TDQFormExpressionBuilder::TDQFormExpressionBuilder(bool IsScript, TDQReport *Report, QWidget *Parent)
    : TDQForm(Parent), FIsScript(IsScript), FReport(DQEditorReport(Report)), FPages(new QStackedWidget(this))
{
    setWindowTitle(DQLoadStr(45700));
    // All five pages are added before any is built, so their indexes 0 to 4 are the numbers
    // ShowPage takes.
    for (int i = 0; i < 5; ++i)
        FPages->addWidget(new QWidget(FPages));
    auto *main = new QVBoxLayout(this);
    main->setContentsMargins(0, 0, 0, 0);
    main->addWidget(FPages);
    // The order matters: BuildArgumentPage copies the font of a label that BuildFunctionPage
    // creates. FillLists needs the widgets of all the pickers and so runs after them.
    BuildExpressionPage(FPages->widget(0));
    BuildDatabasePage(FPages->widget(1));
    BuildVariablePage(FPages->widget(2));
    BuildFunctionPage(FPages->widget(3));
    BuildArgumentPage(FPages->widget(4));
    // The box starts as the designer's flag (or this process's last state
    // without a designer) and gives its state back when the form goes.
    FChkUseTableName->setChecked(DQDesigner ? DQDesigner->UseTableName() : Remembered().UseTableNameFlag);
    FillLists();
    resize(452, 300);
}

TDQFormExpressionBuilder::~TDQFormExpressionBuilder()
{
    // The check box is a child widget, destroyed only by the base class after this body, so it can
    // still be read. With nested builders the inner one writes first and the outer one's state is
    // what remains.
    Remembered().UseTableNameFlag = FChkUseTableName->isChecked();
    if (DQDesigner)
        DQDesigner->SetUseTableName(Remembered().UseTableNameFlag);
}

void TDQFormExpressionBuilder::BuildExpressionPage(QWidget *page)
{
    FLblHeading = new QLabel(DQLoadStr(45701), page);
    auto *group = new QGroupBox(DQLoadStr(45702), page);
    FEdit = new QPlainTextEdit(page);
    FEdit->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    auto *field = BuilderButton(group, 45703, 100);
    auto *var = BuilderButton(group, 45704, 100);
    auto *func = BuilderButton(group, 45705, 100);
    connect(field, &QPushButton::clicked, this, [this] { ShowPage(1); });
    connect(var, &QPushButton::clicked, this, [this] { ShowPage(2); });
    connect(func, &QPushButton::clicked, this, [this] { ShowPage(3); });
    auto *pickers = new QVBoxLayout;
    pickers->setSpacing(3);
    for (QWidget *w : {field, var, func})
        pickers->addWidget(w);
    auto *operators = new QGridLayout;
    operators->setHorizontalSpacing(4);
    operators->setContentsMargins(0, 2, 0, 0);
    operators->setVerticalSpacing(5);
    // Rows 0 and 1 hold the operators; the empty row 2 takes the spare height and keeps them
    // together at the top.
    operators->setRowStretch(2, 1);
    static const char *const ops[] = {"+", "-", "*", "/", "=", "<", ">", "<>", "<=", ">=", "Not", "And", "Or"};
    for (int i = 0; i < 13; ++i) {
        auto *b = DQAtLeastPushButton(QString::fromLatin1(ops[i]), group, 40, 25);
        b->setAutoDefault(false);
        // Seven to a row: "+" to ">" fill row 0, "<>" (i = 7) starts row 1 at column 0, and "Or"
        // (i = 12) lands in row 1, column 5.
        operators->addWidget(b, i / 7, i % 7);
        const QString op = b->text();
        // The spaces keep word operators apart from their operands: pressing "Or" after a gives "a
        // Or ", ready for the next operand.
        connect(b, &QPushButton::clicked, this, [this, op] { InsertText(u' ' + op + u' '); });
    }
    auto *insert = new QHBoxLayout(group);
    insert->setContentsMargins(7, 0, 5, 2);
    insert->setSpacing(14);
    insert->addLayout(pickers);
    insert->addLayout(operators);
    insert->addStretch(1);
    auto *validate = BuilderButton(page, 45712);
    auto *clear = BuilderButton(page, 45721);
    auto *ok = BuilderButton(page, DQStrOK);
    auto *cancel = BuilderButton(page, DQStrCancel);
    // The one default button of the form. It is set explicitly because BuilderButton turned
    // auto-default off.
    ok->setDefault(true);
    connect(validate, &QPushButton::clicked, this, [this] { Validate(); });
    connect(clear, &QPushButton::clicked, this, [this] {
        FEdit->clear();
        FEdit->setFocus();
    });
    connect(ok, &QPushButton::clicked, this, [this] { Finish(true); });
    connect(cancel, &QPushButton::clicked, this, [this] { Finish(false); });
    auto *main = BuilderPageLayout(page);
    main->addWidget(FLblHeading);
    main->addWidget(FEdit, 1);
    main->addWidget(group);
    main->addSpacing(6);
    main->addLayout(DQButtonRow({validate, clear}, {ok, cancel}, 6));
}

void TDQFormExpressionBuilder::BuildDatabasePage(QWidget *page)
{
    auto *group = new QGroupBox(DQLoadStr(45713), page);
    auto *dataSetLabel = new QLabel(DQLoadStr(45706), group);
    auto *fieldLabel = new QLabel(DQLoadStr(45707), group);
    FLstDatasets = new QListWidget(group);
    FLstFields = new QListWidget(group);
    FChkUseTableName = new QCheckBox(DQLoadStr(45722), group);
    auto *grid = new QGridLayout(group);
    grid->setContentsMargins(7, 0, 7, 5);
    grid->setHorizontalSpacing(8);
    grid->setVerticalSpacing(2);
    grid->addWidget(dataSetLabel, 0, 0);
    grid->addWidget(fieldLabel, 0, 1);
    grid->addWidget(FLstDatasets, 1, 0);
    grid->addWidget(FLstFields, 1, 1);
    grid->addWidget(FChkUseTableName, 2, 0, 1, 2);
    grid->setRowStretch(1, 1);
    grid->setColumnStretch(0, 1);
    grid->setColumnStretch(1, 1);
    auto *ok = BuilderButton(page, DQStrOK);
    auto *cancel = BuilderButton(page, DQStrCancel);
    // The fields follow the data set's row. FillFields reads the current item itself, so the
    // signal's row number is dropped.
    connect(FLstDatasets, &QListWidget::currentRowChanged, this, [this] { FillFields(); });
    connect(FLstFields, &QListWidget::itemDoubleClicked, this, [this] { DataFieldOk(); });
    connect(ok, &QPushButton::clicked, this, [this] { DataFieldOk(); });
    connect(cancel, &QPushButton::clicked, this, [this] { ShowPage(0); });
    auto *main = BuilderPageLayout(page);
    main->addWidget(group, 1);
    main->addSpacing(6);
    main->addLayout(DQButtonRow({}, {ok, cancel}, 6));
}

void TDQFormExpressionBuilder::BuildVariablePage(QWidget *page)
{
    auto *group = new QGroupBox(DQLoadStr(45708), page);
    FLstVariableFolder = new QListWidget(group);
    FLstVariables = new QListWidget(group);
    auto *lists = new QHBoxLayout(group);
    lists->setContentsMargins(7, 0, 7, 7);
    lists->setSpacing(8);
    lists->addWidget(FLstVariableFolder, 1);
    lists->addWidget(FLstVariables, 1);
    auto *ok = BuilderButton(page, DQStrOK);
    auto *cancel = BuilderButton(page, DQStrCancel);
    connect(FLstVariableFolder, &QListWidget::currentRowChanged, this, [this] { FillVariables(); });
    connect(FLstVariables, &QListWidget::itemDoubleClicked, this, [this] { VariableOk(); });
    connect(ok, &QPushButton::clicked, this, [this] { VariableOk(); });
    connect(cancel, &QPushButton::clicked, this, [this] { ShowPage(0); });
    auto *main = BuilderPageLayout(page);
    main->addWidget(group, 1);
    main->addSpacing(6);
    main->addLayout(DQButtonRow({}, {ok, cancel}, 6));
}

void TDQFormExpressionBuilder::BuildFunctionPage(QWidget *page)
{
    auto *group = new QGroupBox(DQLoadStr(45710), page);
    FTreeFunctions = new QTreeWidget(group);
    FTreeFunctions->setHeaderHidden(true);
    FLstFunc = new QListWidget(group);
    FFuncNameLabel = new QLabel(group);
    QFont bold = font();
    bold.setBold(true);
    FFuncNameLabel->setFont(bold);
    // The function's texts change with the choice: they never widen the
    // dialog.
    FFuncNameLabel->setMinimumWidth(1);
    FFuncDescription = new QLabel(group);
    FFuncDescription->setWordWrap(true);
    FFuncDescription->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    FFuncDescription->setMinimumHeight(50);
    auto *grid = new QGridLayout(group);
    grid->setContentsMargins(7, 0, 7, 3);
    grid->setHorizontalSpacing(8);
    grid->setVerticalSpacing(4);
    grid->addWidget(FTreeFunctions, 0, 0);
    grid->addWidget(FLstFunc, 0, 1);
    grid->addWidget(FFuncNameLabel, 1, 0, 1, 2);
    grid->addWidget(FFuncDescription, 2, 0, 1, 2);
    grid->setRowStretch(0, 1);
    // Stretch factors share the width in proportion: of 408 pixels the tree gets 150 and the
    // function list 258.
    grid->setColumnStretch(0, 150);
    grid->setColumnStretch(1, 258);
    auto *cont = BuilderButton(page, 45709);
    auto *cancel = BuilderButton(page, DQStrCancel);
    connect(FTreeFunctions, &QTreeWidget::currentItemChanged, this, [this] { FillFunctions(); });
    connect(FLstFunc, &QListWidget::currentRowChanged, this, [this] { ShowFunctionDescription(); });
    connect(FLstFunc, &QListWidget::itemDoubleClicked, this, [this] { FunctionContinue(); });
    connect(cont, &QPushButton::clicked, this, [this] { FunctionContinue(); });
    connect(cancel, &QPushButton::clicked, this, [this] { ShowPage(0); });
    auto *main = BuilderPageLayout(page);
    main->addWidget(group, 1);
    main->addSpacing(6);
    main->addLayout(DQButtonRow({}, {cont, cancel}, 6));
}

void TDQFormExpressionBuilder::BuildArgumentPage(QWidget *page)
{
    auto *group = new QGroupBox(DQLoadStr(45711), page);
    FCopyFuncName = new QLabel(group);
    // Takes the bold font from the function page, which must therefore be built already.
    FCopyFuncName->setFont(FFuncNameLabel->font());
    FCopyFuncName->setMinimumWidth(1);
    FCopyFuncDescription = new QLabel(group);
    FCopyFuncDescription->setWordWrap(true);
    FCopyFuncDescription->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    FCopyFuncDescription->setMinimumHeight(44);
    FArgumentScroll = new QScrollArea(group);
    // Lets the rows widget grow to the width of the viewport, so the entries widen with the
    // dialog.
    FArgumentScroll->setWidgetResizable(true);
    auto *column = new QVBoxLayout(group);
    column->setContentsMargins(7, 0, 7, 5);
    column->setSpacing(2);
    column->addWidget(FCopyFuncName);
    column->addWidget(FCopyFuncDescription);
    column->addSpacing(2);
    column->addWidget(FArgumentScroll, 1);
    auto *ok = BuilderButton(page, DQStrOK);
    auto *cancel = BuilderButton(page, DQStrCancel);
    connect(ok, &QPushButton::clicked, this, [this] { FunctionArgumentsOk(); });
    // Cancel goes back to the expression and not to the function list; nothing has been inserted
    // by then.
    connect(cancel, &QPushButton::clicked, this, [this] { ShowPage(0); });
    auto *main = BuilderPageLayout(page);
    main->addWidget(group, 1);
    main->addSpacing(6);
    main->addLayout(DQButtonRow({}, {ok, cancel}, 6));
}

// Fills all the pickers once, from the constructor, and restores the remembered data set and
// folder where they still exist. Without a report or a dictionary the data sets stay empty, but
// the last variable folder and the function tree are filled anyway.
void TDQFormExpressionBuilder::FillLists()
{
    TDQDictionary *dict = FReport ? FReport->Dictionary() : nullptr;
    FLstDatasets->clear();
    if (dict) {
        TStringList sets;
        dict->GetDataSets(&sets);
        FLstDatasets->addItems(ListOf(sets));
    }
    const auto found = FLstDatasets->findItems(Remembered().LastDataSet, Qt::MatchExactly);
    // Takes the remembered row if it is found, else the first row, else -1 for an empty list.
    FLstDatasets->setCurrentRow(!found.isEmpty() ? FLstDatasets->row(found.first()) : FLstDatasets->count() ? 0 : -1);
    // Setting the row signals only when it changes, and an empty list stays at -1, so the fill is
    // also called directly. It clears its list first, so running twice does no harm.
    FillFields();

    FLstVariableFolder->clear();
    if (dict) {
        TStringList cats;
        dict->GetCategoryList(&cats);
        FLstVariableFolder->addItems(ListOf(cats));
    }
    // This folder must be added last: FillVariables and VariableOk know it by its position, not by
    // its text. It also means the list is never empty, so row 0 below is always valid.
    FLstVariableFolder->addItem(DQLoadStr(47075));
    const auto folder = FLstVariableFolder->findItems(Remembered().LastVariableFolder, Qt::MatchExactly);
    FLstVariableFolder->setCurrentRow(!folder.isEmpty() ? FLstVariableFolder->row(folder.first()) : 0);
    FillVariables();

    FTreeFunctions->clear();
    // The root has no parent, which is how FillFunctions tells it from a category.
    auto *root = new QTreeWidgetItem(FTreeFunctions, QStringList{DQLoadStr(47348)});
    for (const QString &c : DQFunctionCategories(Libraries(FReport)))
        new QTreeWidgetItem(root, QStringList{c});
    FTreeFunctions->expandAll();
    FTreeFunctions->setCurrentItem(root);
    FillFunctions();
}

// Leaves the list empty when there is no report, no dictionary or no chosen data set.
void TDQFormExpressionBuilder::FillFields()
{
    FLstFields->clear();
    TDQDictionary *dict = FReport ? FReport->Dictionary() : nullptr;
    if (!dict || !FLstDatasets->currentItem())
        return;
    TStringList fields;
    dict->GetDataSetFields(FLstDatasets->currentItem()->text(), &fields);
    FLstFields->addItems(ListOf(fields));
}

void TDQFormExpressionBuilder::FillVariables()
{
    FLstVariables->clear();
    QListWidgetItem *folder = FLstVariableFolder->currentItem();
    if (!folder)
        return;
    TDQDictionary *dict = FReport ? FReport->Dictionary() : nullptr;
    // The last folder shows the system variables first and the dictionary's globals after them.
    // VariableOk maps rows below 10 to system names by index, so nothing may be put in front of
    // them. The captions need no dictionary and appear without a report too.
    if (FLstVariableFolder->currentRow() == FLstVariableFolder->count() - 1) {
        FLstVariables->addItems(DQSystemVariableCaptions());
        if (dict) {
            TStringList globals;
            dict->GetDQVariablsList(&globals);
            FLstVariables->addItems(ListOf(globals));
        }
    } else if (dict) {
        TStringList vars;
        dict->GetVariablesList(folder->text(), &vars);
        FLstVariables->addItems(ListOf(vars));
    }
}

void TDQFormExpressionBuilder::FillFunctions()
{
    FLstFunc->clear();
    QTreeWidgetItem *item = FTreeFunctions->currentItem();
    if (item) {
        // Under the root the category passed on is an empty string; under any other item it is
        // that item's text.
        const QString category = item->parent() ? item->text(0) : QString();
        FLstFunc->addItems(DQFunctionsOf(Libraries(FReport), category));
    }
    // Preselects the first function, so the labels have something to show and Continue works at
    // once. The direct call after it clears the labels when the list is empty and no row change is
    // signalled.
    FLstFunc->setCurrentRow(FLstFunc->count() ? 0 : -1);
    ShowFunctionDescription();
}

void TDQFormExpressionBuilder::ShowFunctionDescription()
{
    const TDQFunctionDesc *d = FLstFunc->currentItem() ? FindDesc(FReport, FLstFunc->currentItem()->text()) : nullptr;
    const QString text = d ? d->Description : QString();
    // The description holds two parts split at the first bar: "F(x)|Adds x" puts "F(x)" in the
    // bold label and "Adds x" below it. Without a bar the whole text goes to the bold label. The
    // second part is cut at 1000 characters, and an unknown function clears both labels.
    const qsizetype bar = text.indexOf(u'|');
    FFuncNameLabel->setText(bar < 0 ? text : text.left(bar));
    FFuncDescription->setText(bar < 0 ? QString() : text.mid(bar + 1, 1000));
}

void TDQFormExpressionBuilder::SetHeading(const QString &Text)
{
    // An empty text leaves the heading that the constructor loaded.
    if (!Text.isEmpty())
        FLblHeading->setText(Text);
}

void TDQFormExpressionBuilder::SetExpression(const QString &Text)
{
    FEdit->setPlainText(Text);
    // With everything selected, the first thing typed or picked replaces the old expression,
    // unless the user moves the caret before.
    FEdit->selectAll();
}

QString TDQFormExpressionBuilder::Expression() const { return DQExprOneLine(FEdit->toPlainText()); }

void TDQFormExpressionBuilder::InsertText(const QString &Text)
{
    FEdit->textCursor().insertText(Text);
    FEdit->setFocus();
}

void TDQFormExpressionBuilder::ShowPage(int Index)
{
    FPages->setCurrentIndex(Index);
    // Gives the focus back to the edit, so typing goes on where a picker's text was inserted.
    if (Index == 0)
        FEdit->setFocus();
}

int TDQFormExpressionBuilder::CurrentPage() const { return FPages->currentIndex(); }

void TDQFormExpressionBuilder::DataFieldOk()
{
    // Without a data set there is nothing to compose, and the page stays open.
    if (!FLstDatasets->currentItem())
        return;
    Remembered().LastDataSet = FLstDatasets->currentItem()->text();
    // A data set without a chosen field is let through with an empty field name.
    const QString field = FLstFields->currentItem() ? FLstFields->currentItem()->text() : QString();
    InsertText(DQExprFieldText(Remembered().LastDataSet, field, FChkUseTableName->isChecked(), FIsScript));
    ShowPage(0);
}

void TDQFormExpressionBuilder::VariableOk()
{
    const int row = FLstVariables->currentRow();
    if (row < 0)
        return;
    const bool system = FLstVariableFolder->currentRow() == FLstVariableFolder->count() - 1;
    // The folder cannot be null here: FillVariables lists variables only for a current folder, and
    // a row has been found.
    Remembered().LastVariableFolder = FLstVariableFolder->currentItem()->text();
    // The list shows captions for the system variables, but the expression needs their names. In
    // the last folder row 3 gives DQSystemVariableNames()[3], while row 12 is a global and gives
    // its own text, as does a row of any other folder.
    const QString name = system && row < 10 ? DQSystemVariableNames()[row] : FLstVariables->item(row)->text();
    InsertText(DQExprVariableText(name, FIsScript));
    ShowPage(0);
}

void TDQFormExpressionBuilder::FunctionContinue()
{
    if (!FLstFunc->currentItem())
        return;
    // Kept in members because FunctionArgumentsOk and the "..." buttons need the name after this
    // call has returned.
    FFuncName = FLstFunc->currentItem()->text();
    const TDQFunctionDesc *d = FindDesc(FReport, FFuncName);
    FFuncPara = d ? d->FuncPara : QString();
    // A function without parameters needs no argument page and goes straight into the expression.
    if (FFuncPara.isEmpty()) {
        InsertText(DQExprFunctionText(FFuncName, FIsScript));
        ShowPage(0);
        return;
    }
    FCopyFuncName->setText(FFuncNameLabel->text());
    FCopyFuncDescription->setText(FFuncDescription->text());
    // One row per argument, 40 pixels apart: its kind, and below it the
    // entry (an edit with a "..." of its own, or the band list).
    auto *rows = new QWidget;
    auto *grid = new QGridLayout(rows);
    grid->setContentsMargins(10, 0, 14, 4);
    grid->setHorizontalSpacing(20);
    grid->setVerticalSpacing(1);
    grid->setColumnStretch(0, 1);
    grid->setColumnMinimumWidth(1, 20);
    // The old entries are dropped from the list before the scroll area deletes them further down,
    // so no dangling pointers stay behind.
    FArgEditors.clear();
    for (int i = 0; i < FFuncPara.size(); ++i) {
        const QChar letter = FFuncPara[i];
        // Argument i takes two grid rows: the third (i = 2) has its caption in row 4 and its entry
        // in row 5.
        grid->addWidget(new QLabel(DQExprArgumentCaption(letter), rows), 2 * i, 0, 1, 2);
        grid->setRowMinimumHeight(2 * i + 1, 25);
        // The letter C, in either case, asks for a band; every other letter gets a free text
        // entry.
        if (letter.toUpper() == u'C') {
            auto *combo = new QComboBox(rows);
            combo->setEditable(true);
            // This entry must stay at index 0, where FunctionArgumentsOk looks for it. As the
            // first item added, it is also the one chosen at the start.
            combo->addItem(DQLoadStr(47076));
            // With no edited object to start from, only an open designer can supply the page.
            // Without one the list has just its first entry, but a name can still be typed.
            for (TDQView *v : DQEditPageObjects(nullptr))
                if (auto *b = dynamic_cast<TDQCustomBandView *>(v)) {
                    if (b->BandType() == dqbtMasterData)
                        combo->addItem(b->Name() + QStringLiteral(" (Master Data)"));
                    else if (b->BandType() == dqbtDetailData)
                        combo->addItem(b->Name() + QStringLiteral(" (Detail Data)"));
                }
            grid->addWidget(combo, 2 * i + 1, 0, Qt::AlignTop);
            // Exactly one entry is appended per parameter letter, so the index in FArgEditors is
            // the argument's number. SetArgument and FunctionArgumentsOk rely on that.
            FArgEditors << combo;
        } else {
            auto *edit = new QLineEdit(rows);
            grid->addWidget(edit, 2 * i + 1, 0, Qt::AlignTop);
            auto *more = DQAtLeastPushButton(QStringLiteral("..."), rows, 20, 20);
            more->setAutoDefault(false);
            grid->addWidget(more, 2 * i + 1, 1, Qt::AlignTop);
            // Captured by value and counted from 1 for the heading: the first argument (i = 0)
            // shows as 1.
            const int number = i + 1;
            connect(more, &QPushButton::clicked, this, [this, edit, number] {
                // Works on a copy, because the inner builder empties its text on Cancel. The entry
                // is written only after OK and so survives a cancel.
                QString text = edit->text();
                // The text carries the platform's directives (%d, %s).
                QString heading = DQLoadStr(45728);
                try {
                    heading = Format(heading, {number, FFuncName});
                } catch (const Exception &) {
                    // A language module's text that takes other arguments shows as it is.
                }
                // The argument is built inside this same dialog.
                if (DQGetExpressionInside(heading, text, this, FIsScript, FReport))
                    edit->setText(text);
                edit->selectAll();
            });
            FArgEditors << edit;
        }
    }
    // The row after the last entry, row 6 for three arguments, takes the spare height, so the
    // entries stay at the top.
    grid->setRowStretch(2 * int(FFuncPara.size()), 1);
    // The scroll area takes ownership of rows and deletes the widget it held before, together with
    // the entries of the previous function.
    FArgumentScroll->setWidget(rows);
    ShowPage(4);
}

void TDQFormExpressionBuilder::SetArgument(int Row, const QString &Text)
{
    // value() gives null for a row out of range; both casts then fail and the call does nothing.
    QWidget *w = FArgEditors.value(Row);
    if (auto *e = dynamic_cast<QLineEdit *>(w))
        e->setText(Text);
    else if (auto *c = dynamic_cast<QComboBox *>(w)) {
        // A text that matches an item selects it, and any other text goes into the combo's edit
        // line. That leaves the current index as it was, which is why FunctionArgumentsOk compares
        // the text as well.
        const int at = c->findText(Text);
        if (at >= 0)
            c->setCurrentIndex(at);
        else
            c->setEditText(Text);
    }
}

int TDQFormExpressionBuilder::ArgumentCount() const { return static_cast<int>(FArgEditors.size()); }

// Composes the call from the entries in argument order. When DQExprCallText throws, the message is
// shown, nothing is inserted, and page 4 stays open with the entries as typed.
bool TDQFormExpressionBuilder::FunctionArgumentsOk()
{
    QStringList args;
    for (QWidget *w : FArgEditors) {
        // The last argument is 0 only while the first entry is chosen and its text untouched.
        // Typing Band7 over it leaves the index at 0 but changes the text, so 1 is passed.
        if (auto *e = dynamic_cast<QLineEdit *>(w))
            args << e->text();
        else if (auto *c = dynamic_cast<QComboBox *>(w))
            args << DQExprBandArgument(c->currentText(), c->currentIndex() == 0 && c->currentText() == c->itemText(0) ? 0 : 1);
    }
    QString call;
    try {
        call = DQExprCallText(FFuncName, args);
    } catch (const EDQObjEditor &e) {
        DQMessageBox(e.Message(), windowTitle(), mtError, mbOK);
        return false;
    }
    InsertText(DQExprFunctionText(call, FIsScript));
    ShowPage(0);
    return true;
}

bool TDQFormExpressionBuilder::Validate()
{
    // Supplies a parser when there is no report. It must live until the check is done, because the
    // parser belongs to it.
    TDQReport scratch;
    TDQParser &parser = FReport ? *FReport->Parser() : *scratch.Parser();
    const TDQExprCheck check = DQExprValidate(parser, FEdit->toPlainText());
    if (check.Ok) {
        DQMessageBox(QString::fromUtf8("表达式正确。"), windowTitle(), mtInformation, mbOK);
        return true;
    }
    QString text = check.Message;
    // The position is added only when it is above zero: column 5 adds a second line with "(第5列)".
    if (check.Column > 0)
        text += QString::fromUtf8("\n(第%1列)").arg(check.Column);
    DQMessageBox(text, windowTitle(), mtError, mbOK);
    return false;
}

void TDQFormExpressionBuilder::Finish(bool Ok) { SetModalResult(Ok ? mrOk : mrCancel); }

bool DQGetExpression(const QString &Heading, QString &Expression, QWidget *Host, bool IsScript, TDQReport *Report)
{
    TDQFormExpressionBuilder form(IsScript, Report, Host);
    form.SetHeading(Heading);
    form.SetExpression(Expression);
    const bool ok = form.exec() == mrOk;
    // The caller's text is lost on Cancel, so a caller that wants to keep it must pass a copy and
    // look at the result.
    Expression = ok ? form.Expression() : QString();
    return ok;
}

// Host must not be null, since its window is looked up below. The call blocks in a local event
// loop instead of exec(), which would show the form as a modal window of its own.
bool DQGetExpressionInside(const QString &Heading, QString &Expression, QWidget *Host, bool IsScript,
                           TDQReport *Report)
{
    TDQFormExpressionBuilder form(IsScript, Report, Host);
    form.SetHeading(Heading);
    form.SetExpression(Expression);
    // A borderless child over the host at (0, 0); the host's own work waits
    // until OK or Cancel.
    form.setWindowFlags(Qt::Widget);
    form.setParent(Host);
    // A child paints its own ground, so the host's rows do not show through.
    form.setAutoFillBackground(true);
    form.move(0, 0);
    QEventLoop loop;
    // Connected before the form is shown, so an early answer cannot be missed.
    QObject::connect(&form, &QDialog::finished, &loop, &QEventLoop::quit);
    // The host's window closing ends the wait too (as a cancel).
    if (auto *window = qobject_cast<QDialog *>(Host->window()))
        QObject::connect(window, &QDialog::finished, &loop, &QEventLoop::quit);
    // Changing the parent hides a widget, so it has to be shown again, and raised above the host's
    // other children.
    form.show();
    form.raise();
    // A child widget is not activated like a window, so the edit is given the focus by hand.
    form.Edit()->setFocus();
    loop.exec();
    // If the host's window ended the loop, the form has had no answer of its own, so its result is
    // not mrOk and the text is emptied.
    const bool ok = form.result() == mrOk;
    Expression = ok ? form.Expression() : QString();
    return ok;
}
