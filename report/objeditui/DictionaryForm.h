#pragma once
// The dictionary editor "数据字典": the report's variables by category with
// a value that is a data-set field or an expression, the data sets offered
// to the report with their field aliases and excluded fields, and the
// report's text styles. Works on the copies of TDQDictionaryEdit; OK writes
// them back.
#include <QString>
#include <memory>

#include "platform/widgets/DQForm.h"
#include "report/objedit/DictionaryEdit.h"

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QMenu;
class QPushButton;
class QTabWidget;
class QToolButton;
class QTreeWidget;
class QTreeWidgetItem;
class QWidget;
class TDQColorPickerButton;
class TDQReport;
class TDQTextStyle;

class TDQDictionaryForm : public TDQForm
{
public:
    explicit TDQDictionaryForm(TDQReport *Report, QWidget *Parent = nullptr);
    ~TDQDictionaryForm() override;

    // Modal on every page, on the variables page alone, or on the styles
    // page alone; true after OK (the report then holds the answers).
    bool Execute();
    bool EditVar();
    bool EditStyle();
    // Whether the last OK changed the report.
    bool AppliedChange() const { return FAppliedChange; }
    TDQDictionaryEdit *Edit() const { return FEdit.get(); }

    // Fills every page from the working copies (as when the dialog shows).
    void FillAll();

    // --- variables page ---------------------------------------------------------
    void NewCategory();
    void NewVariable();
    void DeleteNode();
    // Caption editing of the selected node.
    void EditNode();
    // The value part shows the selected variable; a pending expression goes
    // to the variable it was typed for first.
    void ShowValue();
    void CommitExpression();
    void ChooseExpression();

    // --- alias page -------------------------------------------------------------
    void AddSelectedDataSets();
    void AddAllDataSets();
    void RemoveDataSet();
    void RemoveAllDataSets();
    void ShowAlias();
    void CommitAlias();
    void ExcludeClicked();
    void PackDictionary();
    // Asks first; the working dictionary is emptied, which Cancel undoes.
    void ClearDictionary();

    // --- styles page ------------------------------------------------------------
    void AddStyle();
    void DeleteStyle();
    void ChooseFont();
    void ChooseDisplayFormat();
    TDQTextStyle *CurrentStyle() const;

    // The controls the tests and dqtool drive.
    QTabWidget *Pages() const { return FPages; }
    QTreeWidget *VariableTree() const { return FVariableTree; }
    QToolButton *NewCategoryButton() const { return FNewCategoryButton; }
    QComboBox *DataSetCombo() const { return FDataSetCombo; }
    QListWidget *FieldList() const { return FFieldList; }
    QLineEdit *ExpressionEdit() const { return FExpressionEdit; }
    QToolButton *ExpressionButton() const { return FExpressionButton; }
    QCheckBox *FormulaCheck() const { return FFormulaCheck; }
    QPushButton *ClearButton() const { return FClearButton; }
    QPushButton *OkButton() const { return FOkButton; }

protected:
    bool eventFilter(QObject *Watched, QEvent *Event) override;

private:
    bool Run(bool Variables, bool Aliases, bool Styles);
    void FillVariables(const QString &Select = QString());
    void FillDataSets();
    void FillFields();
    void FieldChosen();
    void VariableRenamed(QTreeWidgetItem *Item);
    void ShowEmptyState();
    void FillAliases();
    void AliasNodeExpanded(QTreeWidgetItem *Item);
    void LoadAliasFields(QTreeWidgetItem *Item);
    void FillStyles(int Select = 0);
    void StyleRenamed(QTreeWidgetItem *Item);
    void ShowStyle();
    void StyleChanged();
    QString SelectedVariable() const;

    void BuildVariablesPage();
    void BuildAliasesPage();
    void BuildStylesPage(TDQReport *Report);

    QTabWidget *FPages;
    QWidget *FVariablesPage, *FAliasesPage, *FStylesPage;
    QLabel *FVariablesLabel, *FValueLabel, *FAllDataSetsLabel, *FAliasLabel, *FHAlignLabel, *FVAlignLabel;
    QTreeWidget *FVariableTree;
    QToolButton *FNewCategoryButton, *FNewVariableButton, *FEditNodeButton, *FDeleteNodeButton;
    QComboBox *FDataSetCombo;
    QListWidget *FFieldList;
    QLineEdit *FExpressionEdit;
    QToolButton *FExpressionButton;
    QCheckBox *FFormulaCheck;
    QMenu *FVariableMenu;
    QAction *FNewCategoryAction, *FNewVariableAction, *FDeleteAction;

    QListWidget *FAvailableDataSetList;
    QToolButton *FAddDataSetButton, *FAddAllDataSetsButton, *FRemoveDataSetButton, *FRemoveAllDataSetsButton;
    QTreeWidget *FAliasTree;
    QGroupBox *FAppearanceGroup;
    QLineEdit *FAliasEdit;
    QCheckBox *FExcludeCheck;
    QPushButton *FPackButton, *FClearButton;

    QTreeWidget *FStyleTree;
    QToolButton *FAddStyleButton, *FEditStyleButton, *FDeleteStyleButton;
    QGroupBox *FAlignmentGroup, *FOtherGroup;
    QComboBox *FHAlignCombo, *FVAlignCombo;
    QPushButton *FFontButton, *FDisplayFormatButton;
    TDQColorPickerButton *FFillColorButton;
    QWidget *FStylePreview;
    QPushButton *FOkButton, *FCancelButton;

    TDQReport *FReport;
    std::unique_ptr<TDQDictionaryEdit> FEdit;
    bool FAppliedChange = false;
    bool FFilling = false;
    // The variable whose expression is being typed and whether it changed.
    QString FActiveVariable;
    bool FExpressionChanged = false;
    // The alias node being typed for; the busy flag keeps the exclude box's
    // handler still while the panel is filled.
    QTreeWidgetItem *FActiveNode = nullptr;
    bool FAliasChanged = false;
    bool FBusyFlag = false;
};
