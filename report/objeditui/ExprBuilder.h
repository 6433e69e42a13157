#pragma once
// The expression builder "表达式编辑器": free typing in a wrapping edit,
// operator buttons, and pickers for a data field, a variable and a function
// call (with a row per argument). Every designer input that asks for an
// expression goes through DQGetExpression.
#include <QString>

#include "platform/widgets/DQForm.h"

class QCheckBox;
class QLabel;
class QListWidget;
class QPlainTextEdit;
class QPushButton;
class QScrollArea;
class QStackedWidget;
class QTreeWidget;
class QWidget;
class TDQReport;

class TDQFormExpressionBuilder : public TDQForm
{
public:
    // Report: where data sets, variables and functions come from (the open
    // designer's report when there is one).
    TDQFormExpressionBuilder(bool IsScript, TDQReport *Report = nullptr, QWidget *Parent = nullptr);
    ~TDQFormExpressionBuilder() override;

    void SetHeading(const QString &Text);
    void SetExpression(const QString &Text);
    // The edit's text as returned on OK: one line.
    QString Expression() const;

    // Inserts at the caret, replacing the selection.
    void InsertText(const QString &Text);
    // The pickers' pages (0 expression, 1 data field, 2 variable, 3
    // function, 4 arguments) and their answers, reachable for tests and
    // dqtool.
    void ShowPage(int Index);
    int CurrentPage() const;
    QListWidget *DataSets() const { return FLstDatasets; }
    QListWidget *Fields() const { return FLstFields; }
    QCheckBox *UseTableName() const { return FChkUseTableName; }
    QListWidget *VariableFolders() const { return FLstVariableFolder; }
    QListWidget *Variables() const { return FLstVariables; }
    QTreeWidget *FunctionTree() const { return FTreeFunctions; }
    QListWidget *Functions() const { return FLstFunc; }
    QPlainTextEdit *Edit() const { return FEdit; }
    void DataFieldOk();
    void VariableOk();
    void FunctionContinue();
    // Text typed or chosen in argument row i.
    void SetArgument(int Row, const QString &Text);
    int ArgumentCount() const;
    bool FunctionArgumentsOk();
    // The Validate button: a message box says whether the expression is
    // right and, if not, what and where. Returns whether it is right.
    bool Validate();

    // The remembered choices of the pickers, shared by every builder
    // window and kept for the process (they outlive each window): the data
    // set and the variable folder last chosen (the band editor's data
    // source too), and the table-name box while no designer is open (an
    // open designer keeps its own).
    struct TRemembered
    {
        QString LastDataSet;
        QString LastVariableFolder;
        bool UseTableNameFlag = true;
    };
    static TRemembered &Remembered();

private:
    void BuildExpressionPage(QWidget *page);
    void BuildDatabasePage(QWidget *page);
    void BuildVariablePage(QWidget *page);
    void BuildFunctionPage(QWidget *page);
    void BuildArgumentPage(QWidget *page);
    void FillLists();
    void FillFields();
    void FillVariables();
    void FillFunctions();
    void ShowFunctionDescription();
    void Finish(bool Ok);

    bool FIsScript;
    TDQReport *FReport;
    QString FFuncName, FFuncPara;
    QStackedWidget *FPages;
    QLabel *FLblHeading;
    QPlainTextEdit *FEdit;
    QListWidget *FLstDatasets, *FLstFields, *FLstVariableFolder, *FLstVariables, *FLstFunc;
    QCheckBox *FChkUseTableName;
    QTreeWidget *FTreeFunctions;
    QLabel *FFuncNameLabel, *FFuncDescription, *FCopyFuncName, *FCopyFuncDescription;
    QScrollArea *FArgumentScroll;
    QList<QWidget *> FArgEditors;
};

// Shows the builder modally on Expression (Host: the window it belongs
// to); true after OK, with the expression as one line; false (and
// Expression emptied) after Cancel. An empty heading keeps "表达式".
bool DQGetExpression(const QString &Heading, QString &Expression, QWidget *Host, bool IsScript,
                     TDQReport *Report = nullptr);
// The same inside Host: a borderless child over its top-left corner (an
// argument built inside the builder that asks for it); the call waits for
// the answer.
bool DQGetExpressionInside(const QString &Heading, QString &Expression, QWidget *Host, bool IsScript,
                           TDQReport *Report = nullptr);
