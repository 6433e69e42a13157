/*
 * Keeps the two lists of the insert-fields window and builds the expression a drag carries. Reload
 * fills the upper list in a fixed order, data sets, categories, then the system entry, and the
 * choice of an upper entry refills the lower list. What an upper entry is follows mainly from its
 * position, so that order must hold. The last chosen entry is shared by the whole process as text,
 * not as an index, and so survives a reload that moves it.
 */
#include "report/objedit/InsertFields.h"

#include "platform/core/StringTable.h"
#include "platform/core/Strings.h"
#include "report/engine/Dictionary.h"
#include "report/objedit/ExprCompose.h"

namespace {

QStringList ListOf(const TStringList &List)
{
    QStringList out;
    for (int i = 0; i < List.Count(); ++i)
        out << List.Strings(i);
    return out;
}

// The caption of the system variables entry.
QString SystemEntry() { return DQLoadStr(47075); }

} // namespace

QString &DQInsFieldsLastDataset()
{
    static QString last;
    return last;
}

// Both bounds are exclusive: a client height of 300 accepts 11 to 249, and one of 61 or less
// accepts nothing.
bool DQInsFieldsSplitterAccepted(int Height, int ClientHeight) { return Height > 10 && Height < ClientHeight - 50; }

QString DQInsFieldsMimeType() { return QStringLiteral("application/x-dovetail-insert-field"); }

void TDQInsFieldsModel::Reload(TDQDictionary *Dictionary)
{
    // The pointer is kept and asked again by ChooseUpper, so the dictionary must outlive its use
    // here or be replaced by another Reload.
    FDictionary = Dictionary;
    FUpper.clear();
    FDataSetCount = 0;
    if (Dictionary) {
        TStringList sets, categories;
        Dictionary->GetDataSets(&sets, false);
        Dictionary->GetCategoryList(&categories);
        FUpper = ListOf(sets);
        FDataSetCount = int(FUpper.size());
        FUpper << ListOf(categories);
    }
    FUpper << SystemEntry();

    // The same entry again when it is still there, compared as the list
    // box compares its items (ignoring case).
    int chosen = 0;
    const QString &last = DQInsFieldsLastDataset();
    for (int i = 0; i < FUpper.size(); ++i)
        if (FUpper[i].compare(last, Qt::CaseInsensitive) == 0) {
            chosen = i;
            break;
        }
    // Also drops the old lower list and its index, which belong to the previous contents.
    ChooseUpper(chosen);
}

void TDQInsFieldsModel::RefreshData(TDQDictionary *Dictionary, bool Visible)
{
    if (!Visible)
        return;
    // Must come before Reload, which replaces FUpper and looks for this text in the new list.
    if (!FUpper.isEmpty() && FUpperIndex >= 0 && FUpperIndex < FUpper.size())
        DQInsFieldsLastDataset() = FUpper[FUpperIndex];
    Reload(Dictionary);
}

bool TDQInsFieldsModel::SystemChosen() const
{
    return FUpperIndex >= 0 && FUpperIndex == FUpper.size() - 1 && FUpper[FUpperIndex] == SystemEntry();
}

void TDQInsFieldsModel::ChooseUpper(int Index)
{
    FLower.clear();
    FLowerIndex = -1;
    FUpperIndex = Index >= 0 && Index < FUpper.size() ? Index : -1;
    if (FUpperIndex < 0)
        return;
    TStringList items;
    if (DataSetChosen()) {
        if (FDictionary)
            FDictionary->GetDataSetFields(FUpper[FUpperIndex], &items);
        FLower = ListOf(items);
    } else if (SystemChosen()) {
        // The fixed captions go first because StartDrag uses the row as an index into
        // DQSystemVariableNames; the dictionary's variables follow them.
        FLower = DQSystemVariableCaptions();
        if (FDictionary) {
            FDictionary->GetDQVariablsList(&items);
            FLower << ListOf(items);
        }
    } else if (FDictionary) {
        FDictionary->GetVariablesList(FUpper[FUpperIndex], &items);
        FLower = ListOf(items);
    }
}

void TDQInsFieldsModel::ChooseLower(int Index) { FLowerIndex = Index >= 0 && Index < FLower.size() ? Index : -1; }

QString TDQInsFieldsModel::StartDrag()
{
    if (FUpperIndex >= 0 && FUpperIndex < FUpper.size())
        DQInsFieldsLastDataset() = FUpper[FUpperIndex];
    // Nothing chosen: no stale expression from an earlier drag is dropped.
    FDBField.clear();
    if (FUpperIndex < 0 || FLowerIndex < 0)
        return FDBField;
    // The index is in range: ChooseLower checks it, and ChooseUpper resets it to -1 whenever the
    // list changes.
    const QString &entry = FLower[FLowerIndex];
    if (DataSetChosen()) {
        // A field the report could not read back is not dragged at all.
        FDBField = DQReadableFieldReference(FUpper[FUpperIndex], entry, true);
    } else if (SystemChosen()) {
        const QStringList &names = DQSystemVariableNames();
        // Rows past the fixed names are dictionary variables, which carry their own text.
        FDBField = FLowerIndex < names.size() ? names[FLowerIndex] : entry;
    } else {
        FDBField = entry;
    }
    return FDBField;
}
