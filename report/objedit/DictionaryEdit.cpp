/*
 * Holds a dictionary and text styles copied from a report, edits the copies by name and writes
 * them back in one step. Variables and categories share one flat list: an entry that starts with a
 * blank opens a category, and the entries up to the next such one belong to it, so position
 * decides membership. Aliases form a second list keyed by a data set or by DataSet."Field", where
 * an empty value under a field key means the field is excluded. Styles are tracked by object
 * rather than by name, which lets Apply carry renames over to the text objects.
 */
#include "report/objedit/DictionaryEdit.h"

#include <algorithm>

#include "platform/core/Exception.h"
#include "platform/core/NameCompare.h"
#include "platform/core/Strings.h"
#include "platform/core/SysUtils.h"
#include "report/engine/DQReport.h"
#include "report/engine/Dictionary.h"
#include "report/engine/Pages.h"
#include "report/model/Dataset.h"
#include "report/model/LibrarySettings.h"
#include "report/model/MemoView.h"
#include "report/model/Styles.h"
#include "report/model/Variables.h"

namespace {

bool IsCategoryName(const QString &Name) { return Name.startsWith(u' '); }

QStringList ListOf(const TStrings &List)
{
    QStringList out;
    for (int i = 0; i < List.Count(); ++i)
        out << List.Strings(i);
    return out;
}

// Position counts: the same entries in another order are a difference, and so is a name that
// differs only in letter case. The value types are compared as well as the texts, because a number
// 5 and a string "5" both read "5" through VarToStr.
bool SameVariables(const TDQVariables *A, const TDQVariables *B)
{
    if (A->Count() != B->Count())
        return false;
    for (int i = 0; i < A->Count(); ++i) {
        const TDQVariableItem *a = A->GetItem(i), *b = B->GetItem(i);
        if (a->Name() != b->Name() || a->IsConstString() != b->IsConstString() ||
            a->IsExpression() != b->IsExpression() || a->Value().Type() != b->Value().Type() || VarToStr(a->Value()) != VarToStr(b->Value()))
            return false;
    }
    return true;
}

bool SameLines(const TStrings *A, const TStrings *B) { return ListOf(*A) == ListOf(*B); }

// The styles in their saved form, so that Changed can compare two sets as plain bytes without
// going through their properties one by one.
QByteArray StylesBytes(TDQTextStyles *Styles)
{
    TMemoryStream stream;
    Styles->SaveToStream(&stream);
    return stream.Bytes();
}

// Works in both directions: the constructor fills the working copy from the report with it, and
// Apply fills the report from the working copy. A further list added to the dictionary has to be
// copied here and compared in Changed, or edits to it are lost or go unnoticed.
void CopyDictionary(TDQDictionary *To, const TDQDictionary *From)
{
    To->Clear();
    To->Variables()->Assign(From->Variables());
    To->FieldAliases()->Assign(From->FieldAliases());
    To->DisabledDatasets()->Assign(From->DisabledDatasets());
    To->EnabledDatasets()->Assign(From->EnabledDatasets());
}

} // namespace

QString DQCategoryKey(const QString &Caption) { return u' ' + Caption; }

QString DQFieldReference(const QString &DataSet, const QString &Field)
{
    return DataSet + QStringLiteral(".\"") + Field + u'"';
}

QString DQDictionaryCaption(const QString &Caption) { return Trim(Caption); }

QString DQDictionaryClearQuestion() { return QStringLiteral("清空数据字典吗?"); }

TDQDictionaryEdit::TDQDictionaryEdit(TDQReport *Report)
    : FReport(Report), FWorking(std::make_unique<TDQDictionary>(Report)),
      FStyles(std::make_unique<TDQTextStyles>(Report))
{
    // Without a report both copies stay empty, Changed answers false and Apply does nothing.
    if (!FReport)
        return;
    CopyDictionary(FWorking.get(), FReport->Dictionary());
    FStyles->Assign(FReport->TextStyles());
    // The keys are the working style objects, so they can be recorded only after Assign has made
    // them. A key stays the same when its style is renamed, which is how Apply later pairs the old
    // name with the new one.
    for (int i = 0; i < FStyles->Count(); ++i)
        FStyleOrigins[FStyles->GetColumn(i)] = FStyles->GetColumn(i)->StyleName();

    // Variables ahead of every category get a category of their own; its
    // caption is a free one, so that an existing category of that name
    // keeps its own variables.
    TDQVariables *vars = Variables();
    // For the entries "Total", " Sales", "Sum" the first one is no category, so " Category1" goes
    // in at 0 and Total belongs to it, while Sum stays under Sales. Were " Category1" in the list
    // already, the new entry would be " Category2".
    if (vars->Count() > 0 && !IsCategoryName(vars->GetName(0))) {
        const QString caption = DQFreeName(QStringLiteral("Category"), [vars](const QString &c) {
            return vars->IndexOfName(DQCategoryKey(c)) >= 0;
        });
        vars->Insert(0, DQCategoryKey(caption), Variant(QString()));
    }
}

// Defined here because the header only forward-declares the dictionary and style classes, and
// unique_ptr needs their full types to delete them.
TDQDictionaryEdit::~TDQDictionaryEdit() = default;

TDQVariables *TDQDictionaryEdit::Variables() const { return FWorking->Variables(); }
TDQVariables *TDQDictionaryEdit::Aliases() const { return FWorking->FieldAliases(); }

// --- variables -------------------------------------------------------------------

QList<TDQDictCategory> TDQDictionaryEdit::Categories() const
{
    QList<TDQDictCategory> out;
    TDQVariables *vars = Variables();
    for (int i = 0; i < vars->Count(); ++i) {
        const QString name = vars->GetName(i);
        // The blank is cut from the caption, so callers pass captions without it and DQCategoryKey
        // puts it back. A variable ahead of the first category would be left out of the result;
        // the constructor sees to it that the list does not start with one.
        if (IsCategoryName(name))
            out.append(TDQDictCategory{name.mid(1), {}});
        else if (!out.isEmpty())
            out.last().Variables << name;
    }
    return out;
}

int TDQDictionaryEdit::CategoryIndex(const QString &Caption) const
{
    // An empty caption is refused before the lookup, as its key would be a lone blank.
    return Caption.isEmpty() ? -1 : Variables()->IndexOfName(DQCategoryKey(Caption));
}

int TDQDictionaryEdit::VariableIndex(const QString &Name) const
{
    // A name with a leading blank is refused, so that the methods for variables cannot read,
    // change or delete a category's entry.
    if (Name.isEmpty() || IsCategoryName(Name))
        return -1;
    return Variables()->IndexOfName(Name);
}

bool TDQDictionaryEdit::IsCategory(const QString &Caption) const { return CategoryIndex(Caption) >= 0; }
bool TDQDictionaryEdit::IsVariable(const QString &Name) const { return VariableIndex(Name) >= 0; }

QString TDQDictionaryEdit::NewCategory()
{
    TDQVariables *vars = Variables();
    const QString caption = DQFreeName(QStringLiteral("Category"), [vars](const QString &c) {
        return vars->IndexOfName(DQCategoryKey(c)) >= 0;
    });
    // The entry goes to the end of the list, where no variables follow it. Put in anywhere else it
    // would take over the variables after it from their category.
    vars->Add(DQCategoryKey(caption), Variant(QString()));
    return caption;
}

QString TDQDictionaryEdit::NewVariable(const QString &Category)
{
    TDQVariables *vars = Variables();
    const int header = CategoryIndex(Category);
    if (header < 0)
        return QString();
    // The name has to be free in the whole list, not just in this category, since variables are
    // looked up by name alone.
    const QString name =
        DQFreeName(QStringLiteral("Variable"), [vars](const QString &n) { return vars->IndexOfName(n) >= 0; });
    // Finds the end of the category. With " A", "x", " B" and category A, header is 0 and next
    // stops at 2, so the variable goes in between x and B. For the last category next reaches
    // Count, and the entry is added at the end instead.
    int next = header + 1;
    while (next < vars->Count() && !IsCategoryName(vars->GetName(next)))
        ++next;
    if (next < vars->Count())
        vars->Insert(next, name, Variant(QString()));
    else
        vars->Add(name, Variant(QString()));
    return name;
}

namespace {

// Renames entry Index to Stored unless another entry has that name; a
// change of letter case alone is always taken.
bool RenameEntry(TDQVariables *Vars, int Index, const QString &Stored)
{
    if (Index < 0)
        return false;
    const QString old = Vars->GetName(Index);
    // When the old and new names match through DQCmp, the name found in the list would be the
    // entry itself, so the search for a duplicate is skipped.
    if (!DQCmp(old, Stored) && Vars->IndexOfName(Stored) >= 0)
        return false;
    Vars->SetName(Index, Stored);
    return true;
}

} // namespace

bool TDQDictionaryEdit::RenameCategory(const QString &Caption, const QString &NewCaption)
{
    const QString caption = DQDictionaryCaption(NewCaption);
    if (caption.isEmpty())
        return false;
    // The key carries the blank, so a category clashes only with another category: a category
    // Sales and a variable Sales can stand side by side.
    return RenameEntry(Variables(), CategoryIndex(Caption), DQCategoryKey(caption));
}

bool TDQDictionaryEdit::RenameVariable(const QString &Name, const QString &NewName)
{
    const QString name = DQDictionaryCaption(NewName);
    if (name.isEmpty() || IsCategoryName(name))
        return false;
    return RenameEntry(Variables(), VariableIndex(Name), name);
}

void TDQDictionaryEdit::DeleteCategory(const QString &Caption)
{
    TDQVariables *vars = Variables();
    const int header = CategoryIndex(Caption);
    if (header < 0)
        return;
    vars->Delete(header);
    // The index does not advance: each deletion moves the next entry into the same place. With "
    // A", "x", "y", " B" and header 0, the entries A, x and y go in turn and the loop stops at B.
    while (header < vars->Count() && !IsCategoryName(vars->GetName(header)))
        vars->Delete(header);
}

void TDQDictionaryEdit::DeleteVariable(const QString &Name) { Variables()->Delete(VariableIndex(Name)); }

// An unknown name and a variable with an empty value both give an empty string; IsVariable tells
// them apart.
QString TDQDictionaryEdit::Value(const QString &Name) const
{
    const int i = VariableIndex(Name);
    return i >= 0 ? VarToStr(Variables()->GetItem(i)->Value()) : QString();
}

void TDQDictionaryEdit::SetValue(const QString &Name, const QString &Value)
{
    const int i = VariableIndex(Name);
    if (i < 0)
        return;
    // A value typed while "计算公式" is ticked is a formula the report
    // evaluates; unticked it is printed as it stands.
    TDQVariableItem *item = Variables()->GetItem(i);
    item->SetValue(Variant(Value));
    item->SetIsExpression(!item->IsConstString());
}

bool TDQDictionaryEdit::IsConstString(const QString &Name) const
{
    const int i = VariableIndex(Name);
    return i >= 0 && Variables()->GetItem(i)->IsConstString();
}

bool TDQDictionaryEdit::IsExpression(const QString &Name) const
{
    const int i = VariableIndex(Name);
    return i >= 0 && Variables()->GetItem(i)->IsExpression();
}

// Keeps the two flags opposite, as SetValue does. ChooseField departs from this by turning the
// expression flag off whatever the constant-text flag says.
void TDQDictionaryEdit::SetIsConstString(const QString &Name, bool Value)
{
    const int i = VariableIndex(Name);
    if (i < 0)
        return;
    TDQVariableItem *item = Variables()->GetItem(i);
    item->SetIsConstString(Value);
    item->SetIsExpression(!Value);
}

QStringList TDQDictionaryEdit::OfferedDataSets() const
{
    TStringList list;
    FWorking->GetDataSets(&list, false);
    QStringList out = ListOf(list);
    // The sort is case-sensitive, so capital letters come ahead of small ones.
    out.sort();
    return out;
}

QStringList TDQDictionaryEdit::OfferedFields(const QString &DataSet) const
{
    // An offered name may be a dictionary alias, which the data-set lookup
    // knows only by the name it stands for.
    QString real;
    const QString name = FReport && FWorking->FindDataSet(DataSet, FReport->Owner(), real)
                             ? DataSet
                             : FWorking->GetRealDataSetName(DataSet);
    TStringList list;
    try {
        FWorking->GetDataSetFields(name, &list);
    } catch (const Exception &) {
        // Fields that cannot be read leave the list empty rather than passing the error on to the
        // caller.
        return {};
    }
    return ListOf(list);
}

TDQDictValueChoice TDQDictionaryEdit::ValueChoice(const QString &Name) const
{
    TDQDictValueChoice choice;
    const QString value = Value(Name);
    // The whole text counts as an expression until both a data set and a field are matched. A
    // reference to an offered data set with an unknown field therefore gives the data set, an
    // empty field and the full text.
    choice.Expression = value;
    QString dataSet, field;
    TDQDictionary::ExtractFieldName(value, dataSet, field);
    if (dataSet.isEmpty())
        return choice;
    // The value names the data set and field by their real names or, as the
    // value part writes it, by the names the lists show.
    const QString realDataSet = FWorking->GetRealDataSetName(dataSet);
    // With the data set Customers offered as Clients, both Customers."Name" and Clients."Name"
    // choose Clients: the first matches by the real name, the second by the offered one. The first
    // data set that matches ends the search, even when it lacks the field.
    for (const QString &offered : OfferedDataSets()) {
        const QString real = FWorking->GetRealDataSetName(offered);
        if (!DQCmp(offered, dataSet) && !DQCmp(real, dataSet) && !DQCmp(real, realDataSet))
            continue;
        choice.DataSet = offered;
        QString found;
        TDQDataset *ds = FindDataSet(offered, found);
        for (const QString &f : OfferedFields(offered)) {
            if (DQCmp(f, field) || DQCmp(FWorking->GetRealFieldName(ds, f), field)) {
                choice.Field = f;
                choice.Expression.clear();
                break;
            }
        }
        break;
    }
    return choice;
}

void TDQDictionaryEdit::ChooseField(const QString &Name, const QString &DataSet, const QString &Field)
{
    // SetValue turns the expression flag on for a variable that is not constant text, so the flag
    // has to be cleared after this call, not before it.
    SetValue(Name, Field.isEmpty() || DataSet.isEmpty() ? QString() : DQFieldReference(DataSet, Field));
    // A field reference is read from its data set, never evaluated.
    const int i = VariableIndex(Name);
    if (i >= 0)
        Variables()->GetItem(i)->SetIsExpression(false);
}

// --- data sets and aliases -------------------------------------------------------------

TDQDataset *TDQDictionaryEdit::FindDataSet(const QString &Name, QString &RealName) const
{
    // Gives the caller a usable name even without a report. With one, the name is tried as given
    // first and then as an alias, through the real name it stands for; an error in either lookup
    // counts as not found.
    RealName = Name;
    if (!FReport)
        return nullptr;
    try {
        if (TDQDataset *ds = FWorking->FindDataSet(Name, FReport->Owner(), RealName))
            return ds;
        return FWorking->FindDataSet(FWorking->GetRealDataSetName(Name), FReport->Owner(), RealName);
    } catch (const Exception &) {
        return nullptr;
    }
}

// Field entries name the data set as the dictionary's field lists look it
// up: by its alias or its own name.
QString TDQDictionaryEdit::FieldKey(const QString &DataSet, const QString &Field) const
{
    // The result of the lookup is not needed, only the name it resolves to, so a key can be built
    // for a data set that is not found as well.
    QString real;
    FindDataSet(DataSet, real);
    return DQFieldReference(real.isEmpty() ? DataSet : real, Field);
}

namespace {

QStringList FormDataSets(TDQReport *Report)
{
    TStringList names;
    DQGetComponents(Report ? Report->Owner() : nullptr, TDQDataset::StaticClass(), &names, nullptr);
    QStringList out = ListOf(names);
    // A name that turns up more than once among the components is listed once.
    out.removeDuplicates();
    out.sort();
    return out;
}

} // namespace

QStringList TDQDictionaryEdit::AvailableDataSets() const
{
    QStringList out;
    // Takes the names that have no alias entry, and OfferedDataSetAliases takes those that have
    // one, so a data set of the forms shows in exactly one of the two lists. An entry for a data
    // set the forms do not have shows in neither.
    for (const QString &name : FormDataSets(FReport))
        if (Aliases()->IndexOfName(name) < 0)
            out << name;
    return out;
}

QList<TDQDictAliasDataSet> TDQDictionaryEdit::OfferedDataSetAliases() const
{
    QList<TDQDictAliasDataSet> out;
    for (const QString &name : FormDataSets(FReport)) {
        const int i = Aliases()->IndexOfName(name);
        if (i >= 0)
            out.append(TDQDictAliasDataSet{name, VarToStr(Aliases()->GetItem(i)->Value())});
    }
    return out;
}

void TDQDictionaryEdit::AddDataSets(const QStringList &Names)
{
    // Names already in the list are passed over, which keeps the alias they have.
    for (const QString &name : Names)
        if (!name.isEmpty() && Aliases()->IndexOfName(name) < 0)
            Aliases()->Add(name, Variant(QString()));
}

void TDQDictionaryEdit::RemoveDataSet(const QString &Name)
{
    QString real;
    FindDataSet(Name, real);
    TDQVariables *aliases = Aliases();
    // Runs backwards, so that a deletion shifts only entries already seen. Removing Orders takes
    // away Orders and Orders."Total" but leaves Customers."Total". Field entries are matched by
    // the given name and by the real one, as FieldKey may have used either.
    for (int i = aliases->Count() - 1; i >= 0; --i) {
        const QString key = aliases->GetName(i);
        QString dataSet, field;
        TDQDictionary::ExtractFieldName(key, dataSet, field);
        const bool fieldOf = !dataSet.isEmpty() && (DQCmp(dataSet, Name) || DQCmp(dataSet, real));
        if (fieldOf || (!key.contains(u'"') && DQCmp(key, Name)))
            aliases->Delete(i);
    }
}

void TDQDictionaryEdit::RemoveAllDataSets() { Aliases()->Clear(); }

QList<TDQDictAliasField> TDQDictionaryEdit::AliasFields(const QString &DataSet) const
{
    QList<TDQDictAliasField> out;
    QString real;
    TDQDataset *ds = FindDataSet(DataSet, real);
    if (!ds)
        return out;
    TStringList fields;
    try {
        ds->GetFieldsList(&fields);
    } catch (const Exception &) {
        return out;
    }
    for (const QString &f : ListOf(fields)) {
        TDQDictAliasField field{f, QString(), false};
        // An entry has three states: none means the field shows under its own name, one with text
        // holds the alias, and one with an empty value marks the field as excluded.
        const int i = Aliases()->IndexOfName(FieldKey(DataSet, f));
        if (i >= 0) {
            field.Alias = VarToStr(Aliases()->GetItem(i)->Value());
            field.Excluded = field.Alias.isEmpty();
        }
        out.append(field);
    }
    return out;
}

void TDQDictionaryEdit::SetDataSetAlias(const QString &DataSet, const QString &Alias)
{
    if (!DataSet.isEmpty())
        Aliases()->Add(DataSet, Variant(Trim(Alias)));
}

void TDQDictionaryEdit::SetFieldAlias(const QString &DataSet, const QString &Field, const QString &Alias)
{
    const QString key = FieldKey(DataSet, Field);
    // Trimmed before the test, so an alias of blanks counts as empty.
    const QString alias = Trim(Alias);
    const int i = Aliases()->IndexOfName(key);
    if (!alias.isEmpty())
        Aliases()->Add(key, Variant(alias));
    else if (i >= 0 && !VarToStr(Aliases()->GetItem(i)->Value()).isEmpty())
        Aliases()->Delete(i);
}

void TDQDictionaryEdit::SetFieldExcluded(const QString &DataSet, const QString &Field, bool Excluded)
{
    const QString key = FieldKey(DataSet, Field);
    if (Excluded)
        Aliases()->Add(key, Variant(QString()));
    else
        Aliases()->DeleteByName(key);
}

void TDQDictionaryEdit::Pack() { FWorking->Pack(); }

void TDQDictionaryEdit::Clear() { FWorking->Clear(); }

// --- text styles -------------------------------------------------------------------

int TDQDictionaryEdit::AddStyle()
{
    // A new style gets no entry in FStyleOrigins: the report has no name for it, so no text object
    // has to follow it in Apply.
    TDQTextStyle *style = FStyles->Add();
    style->CreateUniqueName();
    return FStyles->Count() - 1;
}

void TDQDictionaryEdit::DeleteStyle(int Index)
{
    if (Index >= 0 && Index < FStyles->Count()) {
        // Erased while the style still exists, since Apply reads the name through each key and
        // would otherwise reach a deleted object.
        FStyleOrigins.erase(FStyles->GetColumn(Index));
        FStyles->Delete(Index);
    }
}

bool TDQDictionaryEdit::RenameStyle(int Index, const QString &NewName)
{
    const QString name = DQDictionaryCaption(NewName);
    if (Index < 0 || Index >= FStyles->Count() || name.isEmpty())
        return false;
    TDQTextStyle *style = FStyles->GetColumn(Index);
    TDQTextStyle *other = FStyles->IndexOfName(name);
    // Finding the style itself is no clash, which lets a change of letter case through. The old
    // name stays in FStyleOrigins until Apply.
    if (other && other != style)
        return false;
    style->SetStyleName(name);
    return true;
}

// --- OK ----------------------------------------------------------------------------

bool TDQDictionaryEdit::Changed() const
{
    if (!FReport)
        return false;
    TDQDictionary *d = FReport->Dictionary();
    // The category the constructor may put at the head counts as a difference, so for such a
    // report this is true before the user has edited anything.
    return !SameVariables(Variables(), d->Variables()) || !SameVariables(Aliases(), d->FieldAliases()) ||
           !SameLines(FWorking->DisabledDatasets(), d->DisabledDatasets()) ||
           !SameLines(FWorking->EnabledDatasets(), d->EnabledDatasets()) ||
           StylesBytes(FStyles.get()) != StylesBytes(FReport->TextStyles());
}

void TDQDictionaryEdit::Apply()
{
    if (!FReport)
        return;
    TDQDictionary *d = FReport->Dictionary();
    CopyDictionary(d, FWorking.get());
    d->ClearCache();
    // Each text object's style is looked up once by the name it had, so
    // that two styles that swapped names keep their own objects.
    std::vector<std::pair<QString, QString>> renamed;
    // Styles deleted in the editor have no entry here, so text objects that used one keep its
    // name.
    for (auto &[style, origin] : FStyleOrigins) {
        if (style->StyleName() != origin)
            renamed.emplace_back(origin, style->StyleName());
        // The name just applied becomes the origin, so a second Apply looks for text objects under
        // that name and not under the one from before.
        origin = style->StyleName();
    }
    FReport->TextStyles()->Assign(FStyles.get());
    if (!renamed.empty())
        for (int i = 0; i < FReport->Pages()->Count(); ++i)
            for (TDQView *v : FReport->Pages()->Pages(i)->Objects()) {
                auto *memo = dynamic_cast<TDQCustomMemoView *>(v);
                if (!memo || memo->StyleName().isEmpty())
                    continue;
                // With A and B swapped the pairs are A to B and B to A. An object with A takes B
                // and leaves the loop; going on, the second pair could turn it back to A.
                for (const auto &[from, to] : renamed)
                    if (memo->StyleName().compare(from, Qt::CaseInsensitive) == 0) {
                        memo->SetStyleName(to);
                        break;
                    }
            }
    // Comes last, once the report has the new styles and the text objects carry the new names; run
    // earlier, a renamed style would not be found under the name an object still had.
    FReport->TextStyles()->Apply();
}
