#include "report/objeditui/ExprBuilder.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QTreeWidget>

#include "platform/core/StringTable.h"
#include "platform/core/Strings.h"
#include "report/engine/Bands.h"
#include "report/engine/DQReport.h"
#include "report/engine/Dictionary.h"
#include "report/model/AddIns.h"
#include "report/model/Bases.h"
#include "report/objedit/ExprCompose.h"
#include "report/objeditui/EditorCommon.h"

QString TDQFormExpressionBuilder::LastDataSet;
QString TDQFormExpressionBuilder::LastVariableFolder;
bool TDQFormExpressionBuilder::UseTableNameFlag = true;

namespace {

QPushButton *Button(QWidget *parent, int id, int x, int y, int w = 75, int h = 25)
{
    auto *b = new QPushButton(DQLoadStr(id), parent);
    b->setGeometry(x, y, w, h);
    b->setAutoDefault(false);
    return b;
}

QStringList ListOf(TStringList &l)
{
    QStringList out;
    for (int i = 0; i < l.Count(); ++i)
        out << l.Strings(i);
    return out;
}

QList<TDQCustomFunctionLibrary *> Libraries(TDQReport *report)
{
    QList<TDQCustomFunctionLibrary *> libs;
    for (int i = 0; i < DQAddInFunctionCount(); ++i)
        libs << DQAddInFunctions(i);
    if (report && report->FunctionLibrary())
        libs << report->FunctionLibrary();
    return libs;
}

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
    setFixedSize(452, 300);
    FPages->setGeometry(0, 0, 452, 300);
    for (int i = 0; i < 5; ++i)
        FPages->addWidget(new QWidget(FPages));
    BuildExpressionPage(FPages->widget(0));
    BuildDatabasePage(FPages->widget(1));
    BuildVariablePage(FPages->widget(2));
    BuildFunctionPage(FPages->widget(3));
    BuildArgumentPage(FPages->widget(4));
    // The box starts as the designer's flag (or this process's last state
    // without a designer) and gives its state back when the form goes.
    FChkUseTableName->setChecked(DQDesigner ? DQDesigner->FUseTableName : UseTableNameFlag);
    FillLists();
}

TDQFormExpressionBuilder::~TDQFormExpressionBuilder()
{
    UseTableNameFlag = FChkUseTableName->isChecked();
    if (DQDesigner)
        DQDesigner->FUseTableName = UseTableNameFlag;
}

void TDQFormExpressionBuilder::BuildExpressionPage(QWidget *page)
{
    FLblHeading = new QLabel(DQLoadStr(45701), page);
    FLblHeading->setGeometry(8, 6, 300, 16);
    auto *group = new QGroupBox(DQLoadStr(45702), page);
    group->setGeometry(8, 150, 436, 106);
    FEdit = new QPlainTextEdit(page);
    FEdit->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    FEdit->setGeometry(8, 6 + 16 + 4, 436, 150 - 4 - 26);
    auto *field = Button(group, 45703, 10, 20, 100);
    auto *var = Button(group, 45704, 10, 48, 100);
    auto *func = Button(group, 45705, 10, 76, 100);
    connect(field, &QPushButton::clicked, this, [this] { ShowPage(1); });
    connect(var, &QPushButton::clicked, this, [this] { ShowPage(2); });
    connect(func, &QPushButton::clicked, this, [this] { ShowPage(3); });
    static const char *const ops[] = {"+", "-", "*", "/", "=", "<", ">", "<>", "<=", ">=", "Not", "And", "Or"};
    for (int i = 0; i < 13; ++i) {
        auto *b = new QPushButton(QString::fromLatin1(ops[i]), group);
        b->setAutoDefault(false);
        b->setGeometry(124 + (i % 7) * 44, 22 + (i / 7) * 30, 40, 25);
        const QString op = b->text();
        connect(b, &QPushButton::clicked, this, [this, op] { InsertText(u' ' + op + u' '); });
    }
    auto *validate = Button(page, 45712, 8, 266);
    auto *clear = Button(page, 45721, 90, 266);
    auto *ok = Button(page, DQStrOK, 288, 266);
    auto *cancel = Button(page, DQStrCancel, 369, 266);
    ok->setDefault(true);
    connect(validate, &QPushButton::clicked, this, [this] { Validate(); });
    connect(clear, &QPushButton::clicked, this, [this] {
        FEdit->clear();
        FEdit->setFocus();
    });
    connect(ok, &QPushButton::clicked, this, [this] { Finish(true); });
    connect(cancel, &QPushButton::clicked, this, [this] { Finish(false); });
}

void TDQFormExpressionBuilder::BuildDatabasePage(QWidget *page)
{
    auto *group = new QGroupBox(DQLoadStr(45713), page);
    group->setGeometry(8, 6, 436, 250);
    (new QLabel(DQLoadStr(45706), group))->setGeometry(10, 18, 200, 16);
    (new QLabel(DQLoadStr(45707), group))->setGeometry(222, 18, 200, 16);
    FLstDatasets = new QListWidget(group);
    FLstDatasets->setGeometry(10, 36, 204, 180);
    FLstFields = new QListWidget(group);
    FLstFields->setGeometry(222, 36, 204, 180);
    FChkUseTableName = new QCheckBox(DQLoadStr(45722), group);
    FChkUseTableName->setGeometry(10, 222, 200, 20);
    auto *ok = Button(page, DQStrOK, 288, 266);
    auto *cancel = Button(page, DQStrCancel, 369, 266);
    connect(FLstDatasets, &QListWidget::currentRowChanged, this, [this] { FillFields(); });
    connect(FLstFields, &QListWidget::itemDoubleClicked, this, [this] { DataFieldOk(); });
    connect(ok, &QPushButton::clicked, this, [this] { DataFieldOk(); });
    connect(cancel, &QPushButton::clicked, this, [this] { ShowPage(0); });
}

void TDQFormExpressionBuilder::BuildVariablePage(QWidget *page)
{
    auto *group = new QGroupBox(DQLoadStr(45708), page);
    group->setGeometry(8, 6, 436, 250);
    FLstVariableFolder = new QListWidget(group);
    FLstVariableFolder->setGeometry(10, 20, 204, 220);
    FLstVariables = new QListWidget(group);
    FLstVariables->setGeometry(222, 20, 204, 220);
    auto *ok = Button(page, DQStrOK, 288, 266);
    auto *cancel = Button(page, DQStrCancel, 369, 266);
    connect(FLstVariableFolder, &QListWidget::currentRowChanged, this, [this] { FillVariables(); });
    connect(FLstVariables, &QListWidget::itemDoubleClicked, this, [this] { VariableOk(); });
    connect(ok, &QPushButton::clicked, this, [this] { VariableOk(); });
    connect(cancel, &QPushButton::clicked, this, [this] { ShowPage(0); });
}

void TDQFormExpressionBuilder::BuildFunctionPage(QWidget *page)
{
    auto *group = new QGroupBox(DQLoadStr(45710), page);
    group->setGeometry(8, 6, 436, 250);
    FTreeFunctions = new QTreeWidget(group);
    FTreeFunctions->setHeaderHidden(true);
    FTreeFunctions->setGeometry(10, 20, 150, 150);
    FLstFunc = new QListWidget(group);
    FLstFunc->setGeometry(168, 20, 258, 150);
    FFuncNameLabel = new QLabel(group);
    QFont bold = font();
    bold.setBold(true);
    FFuncNameLabel->setFont(bold);
    FFuncNameLabel->setGeometry(10, 176, 416, 16);
    FFuncDescription = new QLabel(group);
    FFuncDescription->setWordWrap(true);
    FFuncDescription->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    FFuncDescription->setGeometry(10, 194, 416, 50);
    auto *cont = Button(page, 45709, 288, 266);
    auto *cancel = Button(page, DQStrCancel, 369, 266);
    connect(FTreeFunctions, &QTreeWidget::currentItemChanged, this, [this] { FillFunctions(); });
    connect(FLstFunc, &QListWidget::currentRowChanged, this, [this] { ShowFunctionDescription(); });
    connect(FLstFunc, &QListWidget::itemDoubleClicked, this, [this] { FunctionContinue(); });
    connect(cont, &QPushButton::clicked, this, [this] { FunctionContinue(); });
    connect(cancel, &QPushButton::clicked, this, [this] { ShowPage(0); });
}

void TDQFormExpressionBuilder::BuildArgumentPage(QWidget *page)
{
    auto *group = new QGroupBox(DQLoadStr(45711), page);
    group->setGeometry(8, 6, 436, 250);
    FCopyFuncName = new QLabel(group);
    FCopyFuncName->setFont(FFuncNameLabel->font());
    FCopyFuncName->setGeometry(10, 18, 416, 16);
    FCopyFuncDescription = new QLabel(group);
    FCopyFuncDescription->setWordWrap(true);
    FCopyFuncDescription->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    FCopyFuncDescription->setGeometry(10, 36, 416, 44);
    FFuncParamSB = new QScrollArea(group);
    FFuncParamSB->setGeometry(10, 84, 416, 158);
    auto *ok = Button(page, DQStrOK, 288, 266);
    auto *cancel = Button(page, DQStrCancel, 369, 266);
    connect(ok, &QPushButton::clicked, this, [this] { FunctionArgumentsOk(); });
    connect(cancel, &QPushButton::clicked, this, [this] { ShowPage(0); });
}

void TDQFormExpressionBuilder::FillLists()
{
    TDQDictionary *dict = FReport ? FReport->Dictionary() : nullptr;
    FLstDatasets->clear();
    if (dict) {
        TStringList sets;
        dict->GetDataSets(&sets);
        FLstDatasets->addItems(ListOf(sets));
    }
    const auto found = FLstDatasets->findItems(LastDataSet, Qt::MatchExactly);
    FLstDatasets->setCurrentRow(!found.isEmpty() ? FLstDatasets->row(found.first()) : FLstDatasets->count() ? 0 : -1);
    FillFields();

    FLstVariableFolder->clear();
    if (dict) {
        TStringList cats;
        dict->GetCategoryList(&cats);
        FLstVariableFolder->addItems(ListOf(cats));
    }
    FLstVariableFolder->addItem(DQLoadStr(47075));
    const auto folder = FLstVariableFolder->findItems(LastVariableFolder, Qt::MatchExactly);
    FLstVariableFolder->setCurrentRow(!folder.isEmpty() ? FLstVariableFolder->row(folder.first()) : 0);
    FillVariables();

    FTreeFunctions->clear();
    auto *root = new QTreeWidgetItem(FTreeFunctions, QStringList{DQLoadStr(47348)});
    for (const QString &c : DQFunctionCategories(Libraries(FReport)))
        new QTreeWidgetItem(root, QStringList{c});
    FTreeFunctions->expandAll();
    FTreeFunctions->setCurrentItem(root);
    FillFunctions();
}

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
        const QString category = item->parent() ? item->text(0) : QString();
        FLstFunc->addItems(DQFunctionsOf(Libraries(FReport), category));
    }
    FLstFunc->setCurrentRow(FLstFunc->count() ? 0 : -1);
    ShowFunctionDescription();
}

void TDQFormExpressionBuilder::ShowFunctionDescription()
{
    const TDQFunctionDesc *d = FLstFunc->currentItem() ? FindDesc(FReport, FLstFunc->currentItem()->text()) : nullptr;
    const QString text = d ? d->Description : QString();
    const qsizetype bar = text.indexOf(u'|');
    FFuncNameLabel->setText(bar < 0 ? text : text.left(bar));
    FFuncDescription->setText(bar < 0 ? QString() : text.mid(bar + 1, 1000));
}

void TDQFormExpressionBuilder::SetHeading(const QString &Text)
{
    if (!Text.isEmpty())
        FLblHeading->setText(Text);
}

void TDQFormExpressionBuilder::SetExpression(const QString &Text)
{
    FEdit->setPlainText(Text);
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
    if (Index == 0)
        FEdit->setFocus();
}

int TDQFormExpressionBuilder::CurrentPage() const { return FPages->currentIndex(); }

void TDQFormExpressionBuilder::DataFieldOk()
{
    if (!FLstDatasets->currentItem())
        return;
    LastDataSet = FLstDatasets->currentItem()->text();
    const QString field = FLstFields->currentItem() ? FLstFields->currentItem()->text() : QString();
    InsertText(DQExprFieldText(LastDataSet, field, FChkUseTableName->isChecked(), FIsScript));
    ShowPage(0);
}

void TDQFormExpressionBuilder::VariableOk()
{
    const int row = FLstVariables->currentRow();
    if (row < 0)
        return;
    const bool system = FLstVariableFolder->currentRow() == FLstVariableFolder->count() - 1;
    LastVariableFolder = FLstVariableFolder->currentItem()->text();
    const QString name = system && row < 10 ? DQSystemVariableNames()[row] : FLstVariables->item(row)->text();
    InsertText(DQExprVariableText(name, FIsScript));
    ShowPage(0);
}

void TDQFormExpressionBuilder::FunctionContinue()
{
    if (!FLstFunc->currentItem())
        return;
    FFuncName = FLstFunc->currentItem()->text();
    const TDQFunctionDesc *d = FindDesc(FReport, FFuncName);
    FFuncPara = d ? d->FuncPara : QString();
    if (FFuncPara.isEmpty()) {
        InsertText(DQExprFunctionText(FFuncName, FIsScript));
        ShowPage(0);
        return;
    }
    FCopyFuncName->setText(FFuncNameLabel->text());
    FCopyFuncDescription->setText(FFuncDescription->text());
    auto *rows = new QWidget;
    const int width = FFuncParamSB->width() - 24;
    rows->resize(width, 40 * int(FFuncPara.size()) + 4);
    FArgEditors.clear();
    for (int i = 0; i < FFuncPara.size(); ++i) {
        const QChar letter = FFuncPara[i];
        (new QLabel(DQExprArgumentCaption(letter), rows))->setGeometry(10, i * 40, 200, 14);
        if (letter.toUpper() == u'C') {
            auto *combo = new QComboBox(rows);
            combo->setEditable(true);
            combo->addItem(DQLoadStr(47076));
            for (TDQView *v : DQEditPageObjects(nullptr))
                if (auto *b = dynamic_cast<TDQCustomBandView *>(v)) {
                    if (b->BandType() == dqbtMasterData)
                        combo->addItem(b->Name() + QStringLiteral(" (Master Data)"));
                    else if (b->BandType() == dqbtDetailData)
                        combo->addItem(b->Name() + QStringLiteral(" (Detail Data)"));
                }
            combo->setGeometry(10, i * 40 + 15, width - 60, 21);
            FArgEditors << combo;
        } else {
            auto *edit = new QLineEdit(rows);
            edit->setGeometry(10, i * 40 + 15, width - 60, 21);
            auto *more = new QPushButton(QStringLiteral("..."), rows);
            more->setAutoDefault(false);
            more->setGeometry(width - 40, i * 40 + 15, 20, 20);
            const int number = i + 1;
            connect(more, &QPushButton::clicked, this, [this, edit, number] {
                QString text = edit->text();
                const QString heading = DQLoadStr(45728).arg(number).arg(FFuncName);
                if (DQGetExpression(heading, text, nullptr, FIsScript, FReport))
                    edit->setText(text);
                edit->selectAll();
            });
            FArgEditors << edit;
        }
    }
    FFuncParamSB->setWidget(rows);
    ShowPage(4);
}

void TDQFormExpressionBuilder::SetArgument(int Row, const QString &Text)
{
    QWidget *w = FArgEditors.value(Row);
    if (auto *e = dynamic_cast<QLineEdit *>(w))
        e->setText(Text);
    else if (auto *c = dynamic_cast<QComboBox *>(w)) {
        const int at = c->findText(Text);
        if (at >= 0)
            c->setCurrentIndex(at);
        else
            c->setEditText(Text);
    }
}

int TDQFormExpressionBuilder::ArgumentCount() const { return static_cast<int>(FArgEditors.size()); }

bool TDQFormExpressionBuilder::FunctionArgumentsOk()
{
    QStringList args;
    for (QWidget *w : FArgEditors) {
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
    TDQReport scratch;
    TDQParser &parser = FReport ? *FReport->Parser() : *scratch.Parser();
    const TDQExprCheck check = DQExprValidate(parser, FEdit->toPlainText());
    if (check.Ok) {
        DQMessageBox(QStringLiteral("表达式有效。"), windowTitle(), mtInformation, mbOK);
        return true;
    }
    QString text = check.Message;
    if (check.Column > 0)
        text += QStringLiteral("\n(column %1)").arg(check.Column);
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
    Expression = ok ? form.Expression() : QString();
    return ok;
}
