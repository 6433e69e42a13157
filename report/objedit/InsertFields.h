#pragma once
// The insert-fields window without widgets: its upper list (the report's
// data sets, then the dictionary's variable categories, then the system
// variables entry), its lower list (the fields or variables of the upper
// entry chosen) and the expression a drag of a lower entry carries.
#include <QString>
#include <QStringList>

class TDQDictionary;

// The upper entry chosen last, in any insert-fields window of the process:
// it is chosen again when the lists are reloaded.
QString &DQInsFieldsLastDataset();

// The splitter between the two lists: a data-set list height is taken
// only when it lies strictly between 10 and the client height - 50.
bool DQInsFieldsSplitterAccepted(int Height, int ClientHeight);

// The MIME type a drag of a lower entry carries (its expression, UTF-8):
// the page and the script editor take drops of this kind only from here.
QString DQInsFieldsMimeType();

class TDQInsFieldsModel
{
public:
    // Reloads both lists from the dictionary (null: no data sets and no
    // categories), choosing the last chosen upper entry again, else the
    // first one.
    void Reload(TDQDictionary *Dictionary);
    // Reload, but only while the window shows; the chosen upper entry is
    // remembered first.
    void RefreshData(TDQDictionary *Dictionary, bool Visible);
    // An upper entry chosen (-1: none): the lower list is filled for it
    // and has no entry chosen.
    void ChooseUpper(int Index);
    void ChooseLower(int Index);

    const QStringList &Upper() const { return FUpper; }
    const QStringList &Lower() const { return FLower; }
    int UpperIndex() const { return FUpperIndex; }
    int LowerIndex() const { return FLowerIndex; }
    // The number of leading upper entries that are data sets.
    int DataSetCount() const { return FDataSetCount; }
    bool DataSetChosen() const { return FUpperIndex >= 0 && FUpperIndex < FDataSetCount; }
    bool SystemChosen() const;

    // A drag of the chosen lower entry begins: its expression, without
    // brackets. A data set's field is DataSet."Field", a system variable
    // the name the parser knows ("_DQ_Date"), a global or dictionary
    // variable its name. With no entry chosen in either list the drag
    // carries nothing (an empty text), so that nothing is dropped.
    QString StartDrag();
    // The expression of the last drag.
    const QString &DBField() const { return FDBField; }

private:
    TDQDictionary *FDictionary = nullptr;
    QStringList FUpper, FLower;
    int FDataSetCount = 0;
    int FUpperIndex = -1, FLowerIndex = -1;
    QString FDBField;
};
