#include "report/data/DBDataset.h"

#include "platform/core/Exception.h"
#include "platform/core/Stream.h"
#include "platform/db/DBErrors.h"
#include "platform/db/DBQuery.h"

#include <algorithm>
#include <cstdint>
#include <initializer_list>
#include <typeinfo>
#include <utility>

DQ_BEGIN_CLASS(TDQDBDataset)
    b.Bool("OpenDataSet", &Self::OpenDataSet, &Self::SetOpenDataSet, true);
    b.Bool("CloseDataSet", &Self::CloseDataSet, &Self::SetCloseDataSet, false);
    b.Bool("ConvertNulls", &Self::ConvertNulls, &Self::SetConvertNulls, true);
    b.Obj("DataSet", TComponent::StaticClass(), &Self::DataSetObject, &Self::SetDataSetObject);
    using EventField = TNotifyEvent Self::*;
    for (const auto &event : std::initializer_list<std::pair<const char *, EventField>>{
             {"OnOpen", &Self::FOnOpen}, {"OnClose", &Self::FOnClose}, {"OnInit", &Self::FOnInit},
             {"OnFirst", &Self::FOnFirst}, {"OnNext", &Self::FOnNext}, {"OnPrior", &Self::FOnPrior}}) {
        const EventField field = event.second;
        b.Method(
            event.first, TypeInfoNotifyEvent(), [field](Self &o) { return (o.*field).Method(); },
            [field](Self &o, const TMethod &m) { o.*field = m; });
    }
    b.Method(
        "OnCheckEOF", DQCheckEOFEventType(), [](Self &o) { return o.FOnCheckEOF.Method(); },
        [](Self &o, const TMethod &m) { o.FOnCheckEOF = m; });
    b.Method(
        "OnGetFieldValue", DQGetFieldValueEventType(), [](Self &o) { return o.FOnGetFieldValue.Method(); },
        [](Self &o, const TMethod &m) { o.FOnGetFieldValue = m; });
DQ_END_CLASS

TDQDBDataset::TDQDBDataset(TComponent *AOwner, TDBQuery *Query) : TDQDataset(AOwner), FQuery(Query) {}

TDBQuery *TDQDBDataset::GetDataSet() const
{
    if (!FQuery)
        throw EDatabaseError(QStringLiteral("Unable to open dataset ") + Name());
    return FQuery;
}

TComponent *TDQDBDataset::DataSetObject() const
{
    IDBCursor *cursor = FQuery ? FQuery->Cursor() : nullptr;
    return cursor ? dynamic_cast<TComponent *>(cursor->CursorObject()) : nullptr;
}

void TDQDBDataset::SetDataSetObject(TComponent *DataSet)
{
    // Anything but a data set over a query leaves none.
    auto *cursor = dynamic_cast<IDBCursor *>(DataSet);
    SetQuery(cursor ? cursor->CursorQuery() : nullptr);
}

void TDQDBDataset::OpenQuery()
{
    if (IDBCursor *cursor = FQuery->Cursor())
        cursor->CursorOpen();
    else if (!FQuery->Active())
        FQuery->Open();
}

void TDQDBDataset::Open()
{
    if (FOpenDataSet) {
        GetDataSet();
        OpenQuery();
    }
    FOnOpen(this);
}

void TDQDBDataset::Close()
{
    FOnClose(this);
    if (!FCloseDataSet)
        return;
    if (IDBCursor *cursor = GetDataSet()->Cursor())
        cursor->CursorClose();
    else
        FQuery->Close();
}

void TDQDBDataset::Init()
{
    Open();
    FBookmark.reset();
    // The mark needs the query, opened or not by Open.
    TDBQuery *query = GetDataSet();
    if (query->Active() && query->RecordCount() > 0 && query->RowVisible(query->RecNo()))
        FBookmark = query->RecNo();
    FEof = false;
    TDQDataset::Init();
}

void TDQDBDataset::GotoBookmark()
{
    TDBQuery *query = GetDataSet();
    // A filter laid over the rows since (the user's, a script's) may hide
    // the marked row: the cursor then stays where the filter put it.
    if (FBookmark && query->Active() && query->RowVisible(*FBookmark)) {
        if (IDBCursor *cursor = query->Cursor())
            cursor->CursorMoveTo(*FBookmark);
        else
            query->MoveTo(*FBookmark);
    }
}

void TDQDBDataset::Exit()
{
    // The mark is dropped and the query closed (when asked for) whatever
    // going back raises; that error is the one the caller hears of.
    try {
        if (FBookmark && (FRangeBegin == dqrbCurrent || FRangeEnd == dqreCurrent))
            GotoBookmark();
    } catch (const Exception &) {
        FBookmark.reset();
        try {
            Close();
        } catch (const Exception &) {
        }
        throw;
    }
    FBookmark.reset();
    Close();
}

void TDQDBDataset::First()
{
    TDBQuery *query = GetDataSet();
    if (FRangeBegin == dqrbFirst) {
        if (IDBCursor *cursor = query->Cursor(); cursor && query->Active())
            cursor->CursorFirst();
        else if (query->Active())
            query->First();
    } else if (FRangeBegin == dqrbCurrent) {
        GotoBookmark();
    }
    FEof = false;
    TDQDataset::First();
}

void TDQDBDataset::Last()
{
    TDBQuery *query = GetDataSet();
    if (FRangeEnd == dqreLast) {
        if (IDBCursor *cursor = query->Cursor(); cursor && query->Active())
            cursor->CursorLast();
        else if (query->Active())
            query->Last();
    } else if (FRangeEnd == dqreCurrent) {
        GotoBookmark();
    }
    FEof = true;
    TDQDataset::Last();
}

void TDQDBDataset::Next()
{
    TDBQuery *query = GetDataSet();
    FEof = false;
    // The range ends with the row Init marked: at it, the data set does not
    // move on.
    if (FRangeEnd == dqreCurrent && FBookmark && query->Active() && !query->Eof() && query->RecNo() == *FBookmark) {
        FEof = true;
        return;
    }
    if (IDBCursor *cursor = query->Cursor(); cursor && query->Active())
        cursor->CursorNext();
    else if (query->Active())
        query->Next();
    TDQDataset::Next();
}

void TDQDBDataset::Prior()
{
    TDBQuery *query = GetDataSet();
    if (IDBCursor *cursor = query->Cursor(); cursor && query->Active())
        cursor->CursorPrior();
    else if (query->Active())
        query->Prior();
    TDQDataset::Prior();
}

void TDQDBDataset::MoveBy(int aDistance)
{
    TDBQuery *query = GetDataSet();
    if (!query->Active())
        return;
    for (; aDistance > 0 && !query->Eof(); --aDistance)
        query->Next();
    for (; aDistance < 0; ++aDistance) {
        const int at = query->RecNo();
        const bool eof = query->Eof();
        query->Prior();
        if (query->RecNo() == at && query->Eof() == eof)
            break;
    }
}

bool TDQDBDataset::Eof()
{
    // The count range and OnCheckEOF first, as for every data set.
    const bool eof = TDQDataset::Eof();
    return eof || FEof || GetDataSet()->Eof();
}

bool TDQDBDataset::Active() { return FQuery && FQuery->Active(); }

int TDQDBDataset::FieldIndex(const QString &aName)
{
    if (!FQuery || !FQuery->Active() || aName.isEmpty())
        return -1;
    // The usual case, a data set without aliases over the columns the
    // answers were found with, is checked here without a call.
    const bool hold = (FIndexesColumns == FQuery->ColumnsVersion() && FIndexesAliases.isEmpty() &&
                       FieldAlias()->Count() == 0) ||
                      KeptAliasesHold();
    // A report asks its few names with the same strings row after row: the
    // answers kept with those strings are looked at first, by where their
    // characters lie. An entry holds a copy of its name, so characters
    // shared with it are the same name.
    if (hold) {
        const QChar *characters = aName.constData();
        for (const TPlacedIndex &placed : FPlacedIndexes)
            if (placed.Name.constData() == characters && placed.Name.size() == aName.size() &&
                placed.Name.data_ptr().isSharedWith(aName.data_ptr()))
                return placed.Index;
        if (const int *recent = FRecentIndexes.Find(aName))
            return Place(aName, *recent);
        if (const auto it = FIndexes.constFind(aName); it != FIndexes.constEnd()) {
            FRecentIndexes.Remember(aName, *it);
            return Place(aName, *it);
        }
    }
    const int i = FindFieldIndex(aName);
    // Names come from the report's texts, so there are few; the bound only
    // guards against a script that makes up names without end.
    if (FIndexes.size() < 1024)
        FIndexes.insert(aName, i);
    FRecentIndexes.Remember(aName, i);
    return Place(aName, i);
}

int TDQDBDataset::Place(const QString &aName, int aIndex)
{
    // The oldest entry makes room.
    FPlacedIndexes[FNextPlaced] = TPlacedIndex{aName, aIndex};
    FNextPlaced = (FNextPlaced + 1) % PlacedIndexCount;
    return aIndex;
}

int TDQDBDataset::FindFieldIndex(const QString &aName)
{
    // An alias's field first, else the name itself, both without regard to
    // case.
    QString field;
    if (AliasedField(aName, field))
        if (const int i = FQuery->FindField(field); i >= 0)
            return i;
    return FQuery->FindField(aName);
}

bool TDQDBDataset::KeptAliasesHold()
{
    const TStrings *aliases = FieldAlias();
    const int count = aliases->Count();
    bool hold = FIndexesColumns == FQuery->ColumnsVersion() && count == FIndexesAliases.size();
    for (int i = 0; hold && i < count; ++i) {
        // A line still shared with the copy kept cannot have changed.
        const QString line = aliases->Strings(i);
        const QString &kept = FIndexesAliases.at(i);
        hold = line.size() == kept.size() && (line.constData() == kept.constData() || line == kept);
    }
    if (hold)
        return true;
    FIndexesColumns = FQuery->ColumnsVersion();
    FIndexesAliases.clear();
    for (int i = 0; i < count; ++i)
        FIndexesAliases.append(aliases->Strings(i));
    FIndexes.clear();
    FRecentIndexes.Clear();
    for (TPlacedIndex &placed : FPlacedIndexes)
        placed = TPlacedIndex{};
    return false;
}

Variant TDQDBDataset::GetFieldValue(const QString &aName)
{
    const int i = FieldIndex(aName);
    if (i < 0 || FQuery->Eof())
        return Variant::Null();
    const TDBValue &value = FQuery->FieldValue(i);
    if (value.IsNull())
        return ConvertNulls() ? EmptyValue(i) : Variant::Null();
    return value.AsVariant();
}

Variant TDQDBDataset::EmptyValue(int i)
{
    if (FEmptyValuesColumns != FQuery->ColumnsVersion()) {
        FEmptyValues.clear();
        FEmptyValuesColumns = FQuery->ColumnsVersion();
    }
    if (auto found = FEmptyValues.constFind(i); found != FEmptyValues.constEnd())
        return *found;
    // SQLite keeps any value in any column: the declared type tells what
    // the column holds, else the values themselves do.
    Variant empty(0);
    const TDBColumnKind kind = FQuery->ColumnKind(i);
    if (kind == TDBColumnKind::Boolean)
        empty = Variant(false);
    else if (kind == TDBColumnKind::Text)
        empty = Variant(QString());
    FEmptyValues.insert(i, empty);
    return empty;
}

uint64_t TDQDBDataset::SlotsStamp()
{
    // A class of its own may read its fields its own way.
    if (!FQuery || !FQuery->Active() || FieldAlias()->Count() != 0 || typeid(*this) != typeid(TDQDBDataset))
        return 0;
    return FQuery->ColumnsVersion();
}

int TDQDBDataset::FieldSlot(const QString &aName) { return SlotsStamp() != 0 ? FieldIndex(aName) : -1; }

Variant TDQDBDataset::SlotValue(int aSlot)
{
    // GetFieldValue once the name is found (a null comes as Null).
    if (aSlot < 0 || FQuery->Eof())
        return Variant::Null();
    const TDBValue &value = FQuery->FieldValue(aSlot);
    if (value.IsNull())
        return Variant::Null();
    return value.AsVariant();
}

QString TDQDBDataset::GetFieldDisplayText(const QString &aName)
{
    if (FQuery && !FQuery->Active() && FQuery->Connection())
        OpenQuery();
    const int i = FieldIndex(aName);
    if (i < 0 || FQuery->Eof())
        return QString();
    return FQuery->FieldValue(i).AsString();
}

bool TDQDBDataset::FieldIsNull(const QString &aName)
{
    // A name that is no field is not a null field.
    const int i = FieldIndex(aName);
    return i >= 0 && (FQuery->Eof() || FQuery->FieldValue(i).IsNull());
}

QString TDQDBDataset::GetFieldDisplayLabel(const QString &aName)
{
    const int i = FieldIndex(aName);
    return i < 0 ? QString() : FQuery->Fields(i).FieldName();
}

int TDQDBDataset::FieldWidth(const QString &aName)
{
    const int i = FieldIndex(aName);
    if (i < 0)
        return 0;
    // SQLite keeps a text of any length in any column: the rows tell.
    int width = 0;
    for (int position = 0; position < FQuery->RowCount(); ++position) {
        const int row = FQuery->RowAt(position);
        if (FQuery->RowVisible(row))
            width = std::max(width, int(FQuery->Cell(row, i).AsString().size()));
    }
    return width;
}

int TDQDBDataset::FirstValueKind(int i)
{
    TDBValueKind kind = TDBValueKind::Null;
    if (i < 0 || FQuery->RecordCount() == 0)
        return int(kind);
    // The first row with a value there tells; the cursor goes back to
    // where it was (reports ask before they walk, after a walk too).
    const bool eof = FQuery->Eof();
    const int at = FQuery->RecNo();
    for (FQuery->First(); !FQuery->Eof(); FQuery->Next())
        if ((kind = FQuery->Fields(i).Value().Kind()) != TDBValueKind::Null)
            break;
    FQuery->First();
    while (!FQuery->Eof() && (eof || FQuery->RecNo() < at))
        FQuery->Next();
    return int(kind);
}

bool TDQDBDataset::IsBlobField(const QString &aName)
{
    if (FQuery && !FQuery->Active())
        OpenQuery();
    if (FQuery && TDBValueKind(FirstValueKind(FieldIndex(aName))) == TDBValueKind::Blob)
        return true;
    return TDQDataset::IsBlobField(aName);
}

void TDQDBDataset::AssignBlobFieldTo(const QString &aName, TObject *aDest)
{
    const int i = FieldIndex(aName);
    if (i < 0 || FQuery->Eof())
        return;
    const QByteArray bytes = FQuery->Fields(i).AsBytes();
    TMemoryStream ms;
    ms.WriteBuffer(bytes.constData(), bytes.size());
    const bool skipped = DQSkipBlobHeader(&ms);
    if (ms.Size() > 0)
        DQLoadBlobInto(&ms, aDest, skipped);
}

void TDQDBDataset::GetFieldsList(TStrings *aList)
{
    aList->Clear();
    if (!FQuery || !FQuery->Active())
        return;
    for (int i = 0; i < FQuery->FieldCount(); ++i)
        aList->Add(FQuery->Fields(i).FieldName());
}

QList<QPair<QString, bool>> TDQDBDataset::UserFilterFields()
{
    QList<QPair<QString, bool>> fields;
    if (!FQuery)
        return fields;
    if (!FQuery->Active())
        OpenQuery();
    for (int i = 0; i < FQuery->FieldCount(); ++i) {
        const TDBValueKind kind = TDBValueKind(FirstValueKind(i));
        fields.append({FQuery->Fields(i).FieldName(), kind == TDBValueKind::Integer || kind == TDBValueKind::Float});
    }
    return fields;
}

void TDQDBDataset::ApplyUserFilter(const QString &aFilter)
{
    if (!FQuery)
        return;
    // A text the filter cannot read, or one naming a field the rows lack,
    // raises and leaves the query as it was.
    auto saved = FUserFiltered ? FSavedFilter : FQuery->Filter();
    FQuery->SetFilter(std::make_shared<const TDBFilter>(aFilter));
    FSavedFilter = std::move(saved);
    FUserFiltered = true;
}

void TDQDBDataset::SetScriptFilter(const QString &aFilter)
{
    if (!FQuery)
        throw Exception(QStringLiteral("The data set \"%1\" has no query").arg(Name()));
    // A text the filter cannot read raises and leaves the rows as they were.
    std::shared_ptr<const TDBFilter> filter =
        aFilter.trimmed().isEmpty() ? nullptr : std::make_shared<const TDBFilter>(aFilter);
    FQuery->SetFilter(filter);
    // The filter dialog's filter, if one is on, gives way to this one for
    // good: it is what the data set returns to.
    if (FUserFiltered)
        FSavedFilter = std::move(filter);
}

void TDQDBDataset::RestoreFilter()
{
    if (!FQuery || !FUserFiltered)
        return;
    FUserFiltered = false;
    FQuery->SetFilter(std::exchange(FSavedFilter, nullptr));
}
