#pragma once
// The field chooser's lists without widgets: on the left the data sets the
// report's dictionary offers, its variable categories and the system
// variables; on the right what the left entry holds; and the text a choice
// gives back.
#include <QString>
#include <QStringList>

class TDQDictionary;

class TDQFieldChooserModel
{
public:
    explicit TDQFieldChooserModel(TDQDictionary *Dictionary);

    const QStringList &LeftEntries() const { return FLeft; }
    // The data sets come first on the left.
    int DataSetCount() const { return FDataSetCount; }
    bool IsDataSet(int Left) const { return Left >= 0 && Left < FDataSetCount; }
    bool IsSystem(int Left) const { return Left >= 0 && Left == FLeft.size() - 1; }
    // The entry equal to LastDataSet (letter case ignored), else the first.
    int InitialLeft(const QString &LastDataSet) const;
    // A data set's fields (aliases applied), the system variables (the ten
    // built-in ones, then the dictionary's global ones), or a category's
    // variables; nothing for no choice.
    QStringList RightEntries(int Left) const;

    // The text a choice gives back, empty when either side has none. A data
    // set field is "DataSet.\"Field\"" with UseTableName, else "\"Field\"",
    // and sets FieldOnly; the first ten system entries give the names the
    // parser knows ("_DQ_Page" ...), later ones and variables their names.
    QString Selected(int Left, int Right, bool UseTableName, bool &FieldOnly) const;

private:
    TDQDictionary *FDictionary;
    QStringList FLeft;
    int FDataSetCount = 0;
};
