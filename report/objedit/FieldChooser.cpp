/*
 * Supplies the two lists of the field chooser and turns a pair of rows into text. The constructor
 * fills the left list once, as data sets, then categories, then one system entry, and later calls
 * tell the kind of a row from its position alone. The right list is read from the dictionary anew
 * at each call.
 */
#include "report/objedit/FieldChooser.h"

#include "platform/core/NameCompare.h"
#include "platform/core/StringTable.h"
#include "platform/core/Strings.h"
#include "report/engine/Dictionary.h"
#include "report/objedit/ExprCompose.h"

namespace {

QStringList ListOf(TStrings &List)
{
    QStringList out;
    for (int i = 0; i < List.Count(); ++i)
        out << List.Strings(i);
    return out;
}

} // namespace

TDQFieldChooserModel::TDQFieldChooserModel(TDQDictionary *Dictionary) : FDictionary(Dictionary)
{
    if (FDictionary) {
        TStringList sets;
        FDictionary->GetDataSets(&sets);
        FLeft = ListOf(sets);
        // Taken before the categories are appended, since IsDataSet treats every row below this
        // count as a data set.
        FDataSetCount = int(FLeft.size());
        TStringList categories;
        FDictionary->GetCategoryList(&categories);
        FLeft << ListOf(categories);
    }
    // Has to stay the last entry, because IsSystem tests for the last row. Without a dictionary it
    // is the only one.
    FLeft << DQLoadStr(47075);
}

int TDQFieldChooserModel::InitialLeft(const QString &LastDataSet) const
{
    if (!LastDataSet.isEmpty())
        for (int i = 0; i < FLeft.size(); ++i)
            if (DQCmp(FLeft[i], LastDataSet))
                return i;
    return FLeft.isEmpty() ? -1 : 0;
}

QStringList TDQFieldChooserModel::RightEntries(int Left) const
{
    if (Left < 0 || Left >= FLeft.size())
        return {};
    if (IsSystem(Left)) {
        QStringList out = DQSystemVariableCaptions();
        if (FDictionary) {
            TStringList globals;
            FDictionary->GetDQVariablsList(&globals);
            out << ListOf(globals);
        }
        return out;
    }
    if (!FDictionary)
        return {};
    TStringList list;
    if (IsDataSet(Left))
        FDictionary->GetDataSetFields(FLeft[Left], &list);
    else
        FDictionary->GetVariablesList(FLeft[Left], &list);
    return ListOf(list);
}

QString TDQFieldChooserModel::Selected(int Left, int Right, bool UseTableName, bool &FieldOnly) const
{
    const QStringList right = RightEntries(Left);
    // Returns before FieldOnly is set, so the caller's value stands when nothing is chosen.
    if (Right < 0 || Right >= right.size())
        return {};
    const QString &entry = right[Right];
    if (IsDataSet(Left)) {
        FieldOnly = true;
        // Empty (nothing chosen) for a field the report could not read back.
        return DQReadableFieldReference(FLeft[Left], entry, UseTableName);
    }
    FieldOnly = false;
    // The built-in captions come first on the right, so rows 0 to 9 index the names directly; row
    // 10 is the first global variable and returns its own text.
    if (IsSystem(Left) && Right < DQSystemVariableNames().size())
        return DQSystemVariableNames()[Right];
    return entry;
}
