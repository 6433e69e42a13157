#pragma once
// The dictionary editor's working state: copies of a report's variables by
// category, its field aliases and exclusions, its enabled and disabled data
// sets and its text styles. Every edit changes only the copies; Apply (the
// dialog's OK) writes them back, and dropping the object (Cancel) leaves
// the report as it was. Widget-free: the dialog shows these lists and
// forwards the user's edits.
#include <QList>
#include <QString>
#include <QStringList>
#include <map>
#include <memory>

class TDQDataset;
class TDQDictionary;
class TDQReport;
class TDQTextStyle;
class TDQTextStyles;
class TDQVariables;

// A category and the names of its variables, in list order.
struct TDQDictCategory
{
    QString Caption;
    QStringList Variables;
};

// What the value part shows for a variable: the data set and field its
// value refers to (empty when it refers to none of those offered) and the
// text of the expression box.
struct TDQDictValueChoice
{
    QString DataSet;
    QString Field;
    QString Expression;
};

// A field of a data set on the alias page.
struct TDQDictAliasField
{
    QString Name;
    QString Alias;
    bool Excluded = false;
};

// A data set offered to the report, with its alias (empty: none).
struct TDQDictAliasDataSet
{
    QString Name;
    QString Alias;
};

// The stored name of a category: a blank and its caption.
QString DQCategoryKey(const QString &Caption);
// A data-set field as a variable value or alias key: DataSet."Field".
QString DQFieldReference(const QString &DataSet, const QString &Field);
// "Prefix" + the smallest number from 1 that Taken refuses; a name in use
// is never given out.
template <class TTaken> QString DQFreeName(const QString &Prefix, TTaken Taken)
{
    for (int n = 1;; ++n) {
        const QString name = Prefix + QString::number(n);
        if (!Taken(name))
            return name;
    }
}
// A node caption as the dictionary keeps it: trimmed; empty when the
// caption cannot name anything.
QString DQDictionaryCaption(const QString &Caption);
// The question before Clear empties the working dictionary.
QString DQDictionaryClearQuestion();

class TDQDictionaryEdit
{
public:
    // Copies the report's dictionary and text styles. A list whose first
    // entry is a variable gains a category of its own at its head.
    explicit TDQDictionaryEdit(TDQReport *Report);
    ~TDQDictionaryEdit();
    TDQDictionaryEdit(const TDQDictionaryEdit &) = delete;
    TDQDictionaryEdit &operator=(const TDQDictionaryEdit &) = delete;

    TDQReport *Report() const { return FReport; }
    // The working copies.
    TDQDictionary *Working() const { return FWorking.get(); }
    TDQVariables *Variables() const;
    TDQVariables *Aliases() const;
    TDQTextStyles *Styles() const { return FStyles.get(); }

    // --- variables ------------------------------------------------------------
    QList<TDQDictCategory> Categories() const;
    bool IsCategory(const QString &Caption) const;
    bool IsVariable(const QString &Name) const;
    // Appends a category with a free generated caption, returned.
    QString NewCategory();
    // A variable with a free generated name at the end of the category
    // (before the next category's entry); empty when there is no such
    // category.
    QString NewVariable(const QString &Category);
    // False (nothing changed) for an empty caption or one another entry of
    // the same kind has; a change of letter case alone is taken.
    bool RenameCategory(const QString &Caption, const QString &NewCaption);
    bool RenameVariable(const QString &Name, const QString &NewName);
    // A category goes with every variable after it up to the next category.
    void DeleteCategory(const QString &Caption);
    void DeleteVariable(const QString &Name);

    QString Value(const QString &Name) const;
    // The value typed into the expression box: a formula to evaluate
    // unless the variable is constant text.
    void SetValue(const QString &Name, const QString &Value);
    // The expression tick ("计算公式") is its opposite: ticked, the value
    // is a formula the report evaluates (IsExpression); unticked, text
    // printed as it stands. Only the constant-text flag is stored in the
    // file; a reopened template reads every variable as not a formula.
    bool IsConstString(const QString &Name) const;
    void SetIsConstString(const QString &Name, bool Value);
    bool IsExpression(const QString &Name) const;

    // The data sets the value part offers (through the working aliases,
    // without the disabled ones), sorted, and the fields of one of them.
    QStringList OfferedDataSets() const;
    QStringList OfferedFields(const QString &DataSet) const;
    // How a variable's value shows: a reference DataSet."Field" to an
    // offered data set and field chooses them and leaves the expression
    // empty; anything else is an expression.
    TDQDictValueChoice ValueChoice(const QString &Name) const;
    // A field chosen for the variable: the value refers to it; an empty
    // field (the list's "none" entry) empties the value.
    void ChooseField(const QString &Name, const QString &DataSet, const QString &Field);

    // --- data sets and aliases ------------------------------------------------
    // The data sets of the report's forms, sorted: those not offered yet,
    // and those offered with their aliases.
    QStringList AvailableDataSets() const;
    QList<TDQDictAliasDataSet> OfferedDataSetAliases() const;
    void AddDataSets(const QStringList &Names);
    // Stops offering the data set; its own and its fields' entries go.
    void RemoveDataSet(const QString &Name);
    void RemoveAllDataSets();
    // The data set's fields with their aliases and exclusions; none when
    // its fields cannot be read.
    QList<TDQDictAliasField> AliasFields(const QString &DataSet) const;
    // An empty alias leaves the data set offered under its own name.
    void SetDataSetAlias(const QString &DataSet, const QString &Alias);
    // An empty alias leaves an excluded field excluded and takes any other
    // field's entry away.
    void SetFieldAlias(const QString &DataSet, const QString &Field, const QString &Alias);
    // An excluded field loses its alias; an included one its entry.
    void SetFieldExcluded(const QString &DataSet, const QString &Field, bool Excluded);
    // Drops entries whose data set or field no longer exists.
    void Pack();
    // Empties the working dictionary (variables, aliases, enabled and
    // disabled data sets); the styles stay.
    void Clear();

    // --- text styles ----------------------------------------------------------
    // A style with a free generated name; its index.
    int AddStyle();
    void DeleteStyle(int Index);
    // False for an empty name or one another style has.
    bool RenameStyle(int Index, const QString &NewName);

    // Whether the working copies differ from the report.
    bool Changed() const;
    // OK: the report takes the copies and its text objects the styles;
    // text objects that use a renamed style take its new name.
    void Apply();

private:
    int CategoryIndex(const QString &Caption) const;
    int VariableIndex(const QString &Name) const;
    TDQDataset *FindDataSet(const QString &Name, QString &RealName) const;
    QString FieldKey(const QString &DataSet, const QString &Field) const;

    TDQReport *FReport;
    std::unique_ptr<TDQDictionary> FWorking;
    std::unique_ptr<TDQTextStyles> FStyles;
    // The report's name of each working style that came from the report:
    // the text objects that use a renamed style follow it on OK.
    std::map<const TDQTextStyle *, QString> FStyleOrigins;
};
