#pragma once
// A report dataset over a query of the data-access layer: bands iterate the
// query's rows and expressions read its fields by name ([NAME."FIELD"]).
// The query is the caller's. When a script's data set has taken the query
// (its cursor), the rows are moved through that data set, so that its
// open and scroll events fire while the band walks them. Init opens it (OpenDataSet) and marks the
// current row: the range may start there (dqrbCurrent) or end there
// (dqreCurrent), and Exit goes back to it for such a range, then closes
// the query when CloseDataSet asks for it.
#include <QHash>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <memory>
#include <optional>

#include "report/model/Dataset.h"
#include "report/model/RecentNames.h"

class TDBFilter;
class TDBQuery;

class TDQDBDataset : public TDQDataset
{
    DQ_CLASS(TDQDBDataset, TDQDataset)
public:
    explicit TDQDBDataset(TComponent *AOwner = nullptr, TDBQuery *Query = nullptr);

    TDBQuery *Query() const { return FQuery; }
    // The reference only: the query is neither opened nor closed here.
    void SetQuery(TDBQuery *Query) { FQuery = Query; }
    // The query; EDatabaseError "Unable to open dataset NAME" without one.
    TDBQuery *GetDataSet() const;
    // The script's data set the rows move through (published as DataSet);
    // null without one. Setting one takes its query.
    TComponent *DataSetObject() const;
    void SetDataSetObject(TComponent *DataSet);

    bool OpenDataSet() const { return FOpenDataSet; }
    void SetOpenDataSet(bool Value) { FOpenDataSet = Value; }
    bool CloseDataSet() const { return FCloseDataSet; }
    void SetCloseDataSet(bool Value) { FCloseDataSet = Value; }
    // After Open has opened the query; before Close closes it.
    TNotifyEvent FOnOpen, FOnClose;

    void Open() override;
    void Close() override;
    void Init() override;
    void Exit() override;
    void First() override;
    void Last() override;
    void Next() override;
    void Prior() override;
    // Moves the query aDistance rows on (back when negative), stopping at
    // either end.
    void MoveBy(int aDistance);
    bool Eof() override;
    bool Active() override;
    bool HasSource() const override { return FQuery != nullptr; }
    // The row Init marked; none before Init, after Exit, or when the query
    // had no row.
    std::optional<int> Bookmark() const { return FBookmark; }
    Variant GetFieldValue(const QString &aName) override;
    QString GetFieldDisplayText(const QString &aName) override;
    // The column's name as the statement gives it (its "AS" name); empty
    // without such a column.
    QString GetFieldDisplayLabel(const QString &aName) override;
    // Characters the column's widest value takes among the rows in view; 0
    // without such a column.
    int FieldWidth(const QString &aName) override;
    bool FieldIsNull(const QString &aName) override;
    // A slot is a column of the query; the stamp is the query's columns
    // version while the query is open and no alias lines are set (0
    // otherwise), so a changed query, columns or alias list gives another.
    uint64_t SlotsStamp() override;
    int FieldSlot(const QString &aName) override;
    Variant SlotValue(int aSlot) override;
    // SQLite types values, not columns: a field is a blob when its first
    // value that is not null is bytes. Asking opens the query.
    bool IsBlobField(const QString &aName) override;
    // The current row's bytes (an 8-byte blob header skipped) into a
    // stream or picture.
    void AssignBlobFieldTo(const QString &aName, TObject *aDest) override;
    void GetFieldsList(TStrings *aList) override;
    // The query's filter while a user's filter lies over it.
    bool UserFilterable() override { return FQuery != nullptr; }
    QList<QPair<QString, bool>> UserFilterFields() override;
    void ApplyUserFilter(const QString &aFilter) override;
    void RestoreFilter() override;
    void SetScriptFilter(const QString &aFilter) override;

private:
    // Opens the query (through its data set when it has one).
    void OpenQuery();
    // Index of the field behind a name or alias; -1 when there is none.
    // A report reads the same few names at every row: the answer is found
    // once and kept with the query's columns and the alias lines it was
    // found with.
    int FieldIndex(const QString &aName);
    int FindFieldIndex(const QString &aName);
    // Whether the kept answers still hold (checked for a data set with
    // alias lines); when they do not, they are dropped and the columns and
    // alias lines of now are noted.
    bool KeptAliasesHold();
    // The kind of the first value that is not null in column i (Null when
    // every row holds null there); the cursor stays where it was.
    int FirstValueKind(int i);
    // What a null of column i reads as with ConvertNulls: the empty text
    // for a text column, false for a boolean one, 0 for the others.
    Variant EmptyValue(int i);
    QHash<int, Variant> FEmptyValues;
    uint64_t FEmptyValuesColumns = 0;
    // Makes the marked row current when the query still shows it.
    void GotoBookmark();
    TDBQuery *FQuery;
    bool FOpenDataSet = true;
    bool FCloseDataSet = false;
    std::optional<int> FBookmark;
    // The range ended at the marked row (dqreCurrent) or Last was called.
    bool FEof = false;
    bool FUserFiltered = false;
    std::shared_ptr<const TDBFilter> FSavedFilter;
    uint64_t FIndexesColumns = 0;
    QStringList FIndexesAliases;
    QHash<QString, int> FIndexes;
    TDQRecentNames<int> FRecentIndexes;
    struct TPlacedIndex
    {
        QString Name;
        int Index = -1;
    };
    // The answers last given, by the strings they were asked with.
    static constexpr int PlacedIndexCount = 8;
    TPlacedIndex FPlacedIndexes[PlacedIndexCount];
    int FNextPlaced = 0;
    // Keeps aIndex as the answer for the string aName; gives aIndex.
    int Place(const QString &aName, int aIndex);
};
