#pragma once
// The data-access classes scripts use: a data set over a query of the
// platform's data layer (states, navigation, field values, bookmarks,
// locating, filters), its fields, field and index definitions, check
// constraints, data sources and data links.
//
// Bookmarks and record buffers a script holds are numbers in a table of
// the data set that handed them out, never addresses: a freed, foreign or
// made-up one is an EDatabaseError, not a read of stray memory.
#include <QByteArray>
#include <QString>
#include <map>
#include <memory>
#include <vector>

#include "platform/core/Component.h"
#include "platform/core/Lists.h"
#include "platform/core/Variant.h"
#include "platform/db/DBErrors.h"
#include "platform/db/DBQuery.h"

class TStrings;
class TStream;
class TDataSet;
class TDataSource;
class TField;

enum TDataSetState : uint8_t {
    dsInactive, dsBrowse, dsEdit, dsInsert, dsSetKey, dsCalcFields, dsFilter, dsNewValue, dsOldValue, dsCurValue,
    dsBlockRead, dsInternalCalc, dsOpening
};
enum TFieldType : uint8_t {
    ftUnknown, ftString, ftSmallint, ftInteger, ftWord, ftBoolean, ftFloat, ftCurrency, ftBCD, ftDate, ftTime,
    ftDateTime, ftBytes, ftVarBytes, ftAutoInc, ftBlob, ftMemo, ftGraphic, ftFmtMemo, ftParadoxOle, ftDBaseOle,
    ftTypedBinary, ftCursor, ftFixedChar, ftWideString, ftLargeint, ftADT, ftArray, ftReference, ftDataSet,
    ftOraBlob, ftOraClob, ftVariant, ftInterface, ftIDispatch, ftGuid
};
enum TFieldKind : uint8_t { fkData, fkCalculated, fkLookup, fkInternalCalc, fkAggregate };
enum TIndexOption : uint8_t { ixPrimary, ixUnique, ixDescending, ixCaseInsensitive, ixExpression, ixNonMaintained };
enum TLocateOption : uint8_t { loCaseInsensitive, loPartialKey };
enum TFilterOption : uint8_t { foCaseInsensitive, foNoPartialCompare };
enum TResyncMode : uint8_t { rmExact, rmCenter };
enum TDataAction : uint8_t { daFail, daAbort, daRetry };
enum TBlobStreamMode : uint8_t { bmRead, bmWrite, bmReadWrite };
// Marks of a field definition's column.
enum TFieldAttribute : uint8_t { faHiddenCol, faReadonly, faRequired, faLink, faUnNamed, faFixed };
// Whether the server fills a field's value itself.
enum TAutoRefreshFlag : uint8_t { arNone, arAutoInc, arDefault };
// How a field takes part in the statements that write changes back.
enum TProviderFlag : uint8_t { pfInUpdate, pfInWhere, pfInKey, pfHidden };
using TFieldAttributes = TSet<TFieldAttribute>;
using TProviderFlags = TSet<TProviderFlag>;
using TIndexOptions = TSet<TIndexOption>;
using TLocateOptions = TSet<TLocateOption>;
using TFilterOptions = TSet<TFilterOption>;
using TResyncModes = TSet<TResyncMode>;

using TFieldNotifyEvent = TEvent<TField *>;
using TFieldGetTextEvent = TEvent<TField *, QString &, bool>;
using TFieldSetTextEvent = TEvent<TField *, const QString &>;
using TDataChangeEvent = TEvent<TObject *, TField *>;
using TDataSetNotifyEvent = TEvent<TDataSet *>;
using TDataSetErrorEvent = TEvent<TDataSet *, EDatabaseError *, TDataAction &>;
using TFilterRecordEvent = TEvent<TDataSet *, bool &>;

// A value of the data layer as a script value and back: null, whole
// numbers, floating numbers, texts and bytes keep their kind; a Boolean is
// 1 or 0, a date or currency its floating number.
Variant DQDbToVariant(const TDBValue &V);
TDBValue DQVariantToDb(const Variant &V);

// --- Definitions ------------------------------------------------------------

class TNamedItem : public TCollectionItem
{
    DQ_CLASS(TNamedItem, TCollectionItem)
public:
    using TCollectionItem::TCollectionItem;
    const QString &Name() const { return FName; }
    void SetName(const QString &V) { FName = V; }
    QString DisplayName() const override { return FName; }

private:
    QString FName;
};

class TDefCollection : public TCollection
{
    DQ_CLASS(TDefCollection, TCollection)
public:
    explicit TDefCollection(TClass ItemClass = nullptr, TDataSet *DataSet = nullptr)
        : TCollection(ItemClass), FDataSet(DataSet) {}
    TDataSet *DataSet() const { return FDataSet; }
    bool Updated() const { return FUpdated; }
    void SetUpdated(bool V) { FUpdated = V; }
    // Position of the item of that name (without regard to case), -1.
    int32_t IndexOf(const QString &Name) const;

private:
    TDataSet *FDataSet;
    bool FUpdated = false;
};

class TFieldDefs;

class TFieldDef : public TNamedItem
{
    DQ_CLASS(TFieldDef, TNamedItem)
public:
    TFieldDef() = default;
    TFieldDef(TFieldDefs *Owner, const QString &Name, TFieldType DataType, int32_t Size, bool Required,
              int32_t FieldNo);
    ~TFieldDef() override;
    TFieldType DataType() const { return FDataType; }
    void SetDataType(TFieldType V) { FDataType = V; }
    int32_t Size() const { return FSize; }
    void SetSize(int32_t V) { FSize = V; }
    int32_t Precision() const { return FPrecision; }
    void SetPrecision(int32_t V) { FPrecision = V; }
    // Required is the faRequired mark of the attributes.
    bool Required() const { return FAttributes.Contains(faRequired); }
    TFieldAttributes Attributes() const { return FAttributes; }
    void SetAttributes(TFieldAttributes V) { FAttributes = V; }
    // Definitions of the parts of a structured column; made on first use.
    TFieldDefs *ChildDefs();
    // Takes a copy of the definitions in V (none for nil).
    void SetChildDefs(TFieldDefs *V);
    int32_t FieldNo() const { return FFieldNo; }
    bool InternalCalcField() const { return FInternalCalc; }
    void SetInternalCalcField(bool V) { FInternalCalc = V; }
    // The field class the definition's type makes.
    TClass FieldClass() const;
    // A new field of that class named after the definition, on the data
    // set of the collection, owned by Owner.
    TField *CreateField(TComponent *Owner);

private:
    TFieldType FDataType = ftUnknown;
    int32_t FSize = 0;
    int32_t FPrecision = 0;
    TFieldAttributes FAttributes;
    int32_t FFieldNo = 0;
    bool FInternalCalc = false;
    std::unique_ptr<TFieldDefs> FChildDefs;
    friend class TFieldDefs;
};

class TFieldDefs : public TDefCollection
{
    DQ_CLASS(TFieldDefs, TDefCollection)
public:
    explicit TFieldDefs(TDataSet *Owner = nullptr) : TDefCollection(TFieldDef::StaticClass(), Owner) {}
    void Add(const QString &Name, TFieldType DataType, int32_t Size, bool Required);
    // EDatabaseError naming the field when there is none.
    TFieldDef *Find(const QString &Name) const;
    TFieldDef *Items(int32_t Index) const { return static_cast<TFieldDef *>(TCollection::Items(Index)); }
    // Definitions of the data set's columns, when it is open.
    void Update();
    // Replaces the definitions by copies of Source's (with their children).
    void AssignDefs(TFieldDefs *Source);
};

class TIndexDef : public TNamedItem
{
    DQ_CLASS(TIndexDef, TNamedItem)
public:
    TIndexDef() = default;
    TIndexDef(TCollection *Owner, const QString &Name, const QString &Fields, TIndexOptions Options);
    const QString &Fields() const { return FFields; }
    void SetFields(const QString &V) { FFields = V; }
    const QString &Expression() const { return FExpression; }
    void SetExpression(const QString &V) { FExpression = V; }
    TIndexOptions Options() const { return FOptions; }
    void SetOptions(TIndexOptions V) { FOptions = V; }
    const QString &Source() const { return FSource; }
    void SetSource(const QString &V) { FSource = V; }
    // Published settings the data layer keeps but does not use.
    QString CaseInsFields, DescFields;
    int32_t GroupingLevel = 0;

private:
    QString FFields, FExpression, FSource;
    TIndexOptions FOptions;
};

class TIndexDefs : public TDefCollection
{
    DQ_CLASS(TIndexDefs, TDefCollection)
public:
    explicit TIndexDefs(TDataSet *Owner = nullptr) : TDefCollection(TIndexDef::StaticClass(), Owner) {}
    void Add(const QString &Name, const QString &Fields, TIndexOptions Options);
    // The index whose fields start with Fields; EDatabaseError when none.
    TIndexDef *FindIndexForFields(const QString &Fields) const;
    // The same, or null; with CaseInsensitive only case-insensitive ones.
    TIndexDef *GetIndexForFields(const QString &Fields, bool CaseInsensitive) const;
    TIndexDef *Items(int32_t Index) const { return static_cast<TIndexDef *>(TCollection::Items(Index)); }
    // The indexes of the tables the open data set reads, as the database
    // keeps them (a table's integer primary key as "PRIMARY"); a closed
    // data set or none leaves the definitions as they are.
    void Update();
};

class TCheckConstraint : public TCollectionItem
{
    DQ_CLASS(TCheckConstraint, TCollectionItem)
public:
    using TCollectionItem::TCollectionItem;
    void Assign(TPersistent *Source) override;
    QString DisplayName() const override;
    QString CustomConstraint, ErrorMessage, ImportedConstraint;
    bool FromDictionary = false;
};

class TCheckConstraints : public TCollection
{
    DQ_CLASS(TCheckConstraints, TCollection)
public:
    explicit TCheckConstraints(TPersistent *Owner = nullptr)
        : TCollection(TCheckConstraint::StaticClass()), FOwner(Owner) {}
    TCheckConstraint *Items(int32_t Index) const { return static_cast<TCheckConstraint *>(TCollection::Items(Index)); }

protected:
    TPersistent *GetOwner() const override { return FOwner; }

private:
    TPersistent *FOwner;
};

// --- Fields -------------------------------------------------------------------

// Settings of the field subclasses (display and edit formats, ranges) that
// the data layer keeps for scripts but does not apply.
struct TFieldExtras
{
    QString DisplayFormat, EditFormat, DisplayValues;
    bool Transliterate = true, Currency = false, FixedChar = false, GraphicHeader = true;
    int32_t Precision = 15;
    double MaxValue = 0, MinValue = 0;
};

class TField : public TComponent, public TFieldExtras
{
    DQ_CLASS(TField, TComponent)
public:
    explicit TField(TComponent *AOwner = nullptr);
    ~TField() override;

    TDataSet *DataSet() const { return FDataSet; }
    // Leaves the former data set's field list and joins the new one's.
    void SetDataSet(TDataSet *Value);
    const QString &FieldName() const { return FFieldName; }
    void SetFieldName(const QString &V) { FFieldName = V; }
    TFieldType DataType() const { return FDataType; }
    void SetFieldType(TFieldType V) { FDataType = V; }
    // Column number in the data set (1 first), 0 when unbound.
    int32_t FieldNo() const;

    // The cell of the data set's current record; EDatabaseError without
    // an open data set.
    TDBValue RawValue() const;
    // Only while the data set is edited or inserting.
    void SetRawValue(const TDBValue &V);

    Variant AsVariant() const { return DQDbToVariant(RawValue()); }
    void SetAsVariant(const Variant &V) { SetRawValue(DQVariantToDb(V)); }
    // Each As... reads the value as this field's class converts it: a
    // date field's text as a date, a Boolean field's as True or False.
    QString AsString() const;
    void SetAsString(const QString &V) { SetRawValue(TDBValue(V)); }
    int32_t AsInteger() const;
    void SetAsInteger(int32_t V) { SetRawValue(TDBValue(int64_t(V))); }
    double AsFloat() const;
    void SetAsFloat(double V) { SetRawValue(TDBValue(V)); }
    bool AsBoolean() const;
    double AsDateTime() const;
    void SetAsBoolean(bool V) { SetRawValue(TDBValue(int64_t(V ? 1 : 0))); }
    QByteArray AsBytes() const { return RawValue().AsBytes(); }
    void SetAsBytes(const QByteArray &V) { SetRawValue(TDBValue(V)); }
    bool IsNull() const { return RawValue().IsNull(); }
    void Clear() { SetRawValue(TDBValue()); }
    // The text shown for the value (through OnGetText when it is set).
    QString DisplayText() const { return GetText(true); }
    QString Text() const { return GetText(false); }
    void SetText(const QString &V);
    QString DisplayName() const { return DisplayLabel.isEmpty() ? FFieldName : DisplayLabel; }
    bool CanModify() const;
    virtual bool IsBlob() const { return false; }
    bool IsValidChar(QChar C) const;
    int32_t DataSize() const;
    // Position in the data set's field list, -1 without a data set.
    int32_t Index() const;
    // Moves the field to that position of its data set's list.
    void SetIndex(int32_t V);
    bool HasConstraints() const { return !CustomConstraint.isEmpty() || !ImportedConstraint.isEmpty(); }

    // Published and plain settings the data layer keeps but does not use.
    QString DisplayLabel, EditMask, AttributeSet, CustomConstraint, ConstraintErrorMessage, DefaultExpression,
        ImportedConstraint, Origin, LookupKeyFields, LookupResultField, KeyFields;
    TFieldKind FieldKind = fkData;
    TAutoRefreshFlag AutoGenerateValue = arNone;
    TProviderFlags ProviderFlags{pfInUpdate, pfInWhere};
    uint8_t Alignment = 0;
    int32_t Size = 0;
    int32_t DisplayWidth = 10;
    bool LookupCache = false, ReadOnly = false, Required = false, Visible = true;
    TObjectRef<TDataSet> LookupDataSet;

    TFieldNotifyEvent OnChange, OnValidate;
    TFieldGetTextEvent OnGetText;
    TFieldSetTextEvent OnSetText;

private:
    friend class TDataSet;
    QString GetText(bool Display) const;
    TDataSet *FDataSet = nullptr;
    QString FFieldName;
    TFieldType FDataType = ftUnknown;
};

#define DQ_DB_FIELD(Cls, Parent, Type)                                                                              \
    class Cls : public Parent                                                                                      \
    {                                                                                                              \
        DQ_CLASS(Cls, Parent)                                                                                      \
    public:                                                                                                        \
        explicit Cls(TComponent *AOwner = nullptr) : Parent(AOwner) { SetFieldType(Type); }                        \
    };

DQ_DB_FIELD(TStringField, TField, ftString)
DQ_DB_FIELD(TNumericField, TField, ftUnknown)
DQ_DB_FIELD(TIntegerField, TNumericField, ftInteger)
DQ_DB_FIELD(TSmallintField, TIntegerField, ftSmallint)
DQ_DB_FIELD(TWordField, TIntegerField, ftWord)
DQ_DB_FIELD(TAutoIncField, TIntegerField, ftAutoInc)
DQ_DB_FIELD(TFloatField, TNumericField, ftFloat)
DQ_DB_FIELD(TCurrencyField, TFloatField, ftCurrency)
DQ_DB_FIELD(TBooleanField, TField, ftBoolean)
DQ_DB_FIELD(TDateTimeField, TField, ftDateTime)
DQ_DB_FIELD(TDateField, TDateTimeField, ftDate)
DQ_DB_FIELD(TTimeField, TDateTimeField, ftTime)
DQ_DB_FIELD(TBinaryField, TField, ftUnknown)
DQ_DB_FIELD(TBytesField, TBinaryField, ftBytes)
DQ_DB_FIELD(TVarBytesField, TBytesField, ftVarBytes)
DQ_DB_FIELD(TBCDField, TNumericField, ftBCD)

class TBlobField : public TField
{
    DQ_CLASS(TBlobField, TField)
public:
    explicit TBlobField(TComponent *AOwner = nullptr) : TField(AOwner) { SetFieldType(ftBlob); }
    bool IsBlob() const override { return true; }
    void LoadFromFile(const QString &FileName);
    void SaveToFile(const QString &FileName) const;
    void LoadFromStream(TStream *Stream);
    void SaveToStream(TStream *Stream) const;
    bool Modified = false;
};
DQ_DB_FIELD(TMemoField, TBlobField, ftMemo)
DQ_DB_FIELD(TGraphicField, TBlobField, ftGraphic)
#undef DQ_DB_FIELD

// The field class of a type; TField for the kinds without one.
TClass DQFieldClassOf(TFieldType Type);
// A new field of that class.
TField *DQNewField(TFieldType Type, TComponent *Owner);

// --- Data sets ----------------------------------------------------------------

class TDataSet : public TComponent, public IDBCursor
{
    DQ_CLASS(TDataSet, TComponent)
public:
    explicit TDataSet(TComponent *AOwner = nullptr);
    ~TDataSet() override;

    // The query whose rows the data set shows; not owned.
    TDBQuery *Query() const { return FQuery; }
    void SetQuery(TDBQuery *Query);

    bool Active() const { return FQuery && FQuery->Active(); }
    void SetActive(bool V) { V ? Open() : Close(); }
    void Open();
    void Close();
    TDataSetState State() const;

    void First();
    void Next();
    void Prior();
    void Last();
    int32_t MoveBy(int32_t Distance);
    bool BOF() const { return FBof; }
    bool Eof() const;
    bool IsEmpty() const { return !Active() || FQuery->IsEmpty(); }
    int32_t RecordCount() const { return Active() ? FQuery->RecordCount() : 0; }
    // 1-based position among the visible records; 0 when there is none.
    int32_t RecNo() const;
    void SetRecNo(int32_t V);

    void Edit();
    void Insert();
    void Append();
    void Post();
    void Cancel();
    // Removes the current record from the data set's view of the rows.
    void Delete();
    void CheckBrowseMode();
    bool Modified() const { return FModified; }
    bool CanModify() const { return Active(); }

    int32_t FieldCount() const
    {
        EnsureFields();
        return int32_t(FFields.size());
    }
    TField *Fields(int32_t Index) const;
    TField *FindField(const QString &Name) const;
    TField *FieldByName(const QString &Name) const;
    bool DefaultFields() const { return FDefaultFields; }
    Variant FieldValue(const QString &Names) const;
    void SetFieldValue(const QString &Name, const Variant &Value);
    void GetFieldNames(TStrings *List) const;
    // Fields of a list of names separated by ';'.
    std::vector<TField *> FieldList(const QString &Names) const;
    // The definitions of the open data set's columns.
    TFieldDefs *FieldDefs() const
    {
        EnsureFields();
        return FFieldDefs.get();
    }
    void SetFieldDefs(TFieldDefs *V);

    bool Locate(const QString &KeyFields, const Variant &KeyValues, TLocateOptions Options);
    Variant Lookup(const QString &KeyFields, const Variant &KeyValues, const QString &ResultFields);
    bool Found() const { return FFound; }
    bool FindFirst();
    bool FindLast();
    bool FindNext();
    bool FindPrior();

    // Bookmarks as bytes (a copy: the record's identity in this data set).
    QByteArray BookmarkBytes() const;
    void SetBookmarkBytes(const QByteArray &Bytes);
    // Bookmarks as handles in the data set's own table.
    int32_t GetBookmark();
    void GotoBookmark(int32_t Handle);
    bool BookmarkValid(int32_t Handle) const;
    int32_t CompareBookmarks(int32_t Handle1, int32_t Handle2) const;
    void FreeBookmark(int32_t Handle);
    // The current record as a buffer handle (for TField.GetData/SetData).
    int32_t ActiveBuffer();
    // The row a buffer handle stands for; EDatabaseError for another one.
    int BufferRow(int32_t Handle) const;

    const QString &Filter() const { return FFilterText; }
    void SetFilter(const QString &V);
    bool Filtered() const { return FFiltered; }
    void SetFiltered(bool V);
    TFilterOptions FilterOptions() const { return FFilterOptions; }
    void SetFilterOptions(TFilterOptions V);

    bool AutoCalcFields = true;
    TDataSource *DataSource() const { return nullptr; }
    int32_t ControlsDisabledCount() const { return FDisableCount; }
    void DisableControls() { ++FDisableCount; }
    void EnableControls();

    // The data sources linked to this data set (they drop out as they go).
    void AddDataSource(TDataSource *S);
    void RemoveDataSource(TDataSource *S);

    TDataSetNotifyEvent BeforeOpen, AfterOpen, BeforeClose, AfterClose, BeforeScroll, AfterScroll, BeforePost,
        AfterPost;
    TDataSetErrorEvent OnPostError;
    // Asked about each record the filter text lets through while Filtered
    // is set, with the record current; Accept false hides it.
    TFilterRecordEvent OnFilterRecord;

    // The band's moves of the query's rows (IDBCursor).
    TObject *CursorObject() override { return this; }
    TDBQuery *CursorQuery() override { return FQuery; }
    // The moves keep the query's own steps (the band counts on them: Prior
    // from the end lands on the last row) and add the scroll events.
    void CursorOpen() override { Open(); }
    void CursorClose() override { Close(); }
    void CursorFirst() override { First(); }
    void CursorNext() override { Next(); }
    void CursorPrior() override;
    void CursorLast() override { Last(); }
    void CursorMoveTo(int Row) override;

protected:
    // Leaves the query without a word (no events): for a query about to go.
    void DetachQuery();

private:
    friend class TField;
    void RequireActive() const;
    void RequireBrowse(const char *What) const;
    void MakeDefaultFields();
    // Fields for a query that someone else opened (a report's band).
    void EnsureFields() const;
    void FreeDefaultFields();
    void ApplyFilter();
    void Scrolled();
    void StateChanged();
    void DataEvent(TField *Field);
    int Row() const { return FQuery->RecNo(); }
    int RowOfBookmark(const QByteArray &Bytes) const;
    bool FindVisible(bool Forward, bool FromEnd);

    TDBQuery *FQuery = nullptr;
    std::vector<TField *> FFields; // owned through the component list, or the script's fields
    bool FDefaultFields = false;
    // The query's columns version the default fields were made for.
    uint64_t FFieldsColumns = 0;
    // The filter on the query is this data set's (so it may clear it).
    bool FFilterSet = false;
    std::unique_ptr<TFieldDefs> FFieldDefs;
    bool FBof = true;
    bool FFound = false;
    bool FModified = false;
    bool FInserting = false;
    QString FFilterText;
    bool FFiltered = false;
    TFilterOptions FFilterOptions;
    int32_t FDisableCount = 0;
    // Handle tables: bookmark handle to row, buffer handle to row.
    std::map<int32_t, int> FBookmarks;
    std::map<int32_t, int> FBuffers;
    int32_t FNextHandle = 1;
    // Identifies this data set in a bookmark's bytes.
    uint32_t FSerial;
    std::vector<TObjectRef<TDataSource>> FSources;
};

// A data set over a query, with the settings a report's data component
// publishes (its events): the query is its own, or one the program keeps
// (the data sets the program and dqtool hand to scripts).
class TQueryDataSet : public TDataSet
{
    DQ_CLASS(TQueryDataSet, TDataSet)
public:
    explicit TQueryDataSet(TComponent *AOwner = nullptr, TDBConnection *Connection = nullptr);
    TQueryDataSet(TComponent *AOwner, TDBQuery *Query);
    ~TQueryDataSet() override;
    const QString &SQL() const { return Query() ? Query()->SQL() : FOwnQuery.SQL(); }
    void SetSQL(const QString &V) { (Query() ? Query() : &FOwnQuery)->SetSQL(V); }

private:
    TDBQuery FOwnQuery;
};

class TDataSource : public TComponent
{
    DQ_CLASS(TDataSource, TComponent)
public:
    explicit TDataSource(TComponent *AOwner = nullptr) : TComponent(AOwner) {}
    ~TDataSource() override;
    TDataSet *DataSet() const { return FDataSet.Get(); }
    void SetDataSet(TDataSet *V);
    TDataSetState State() const { return DataSet() && FEnabled ? DataSet()->State() : dsInactive; }
    void Edit();
    bool IsLinkedTo(TDataSet *V) const { return V && V == DataSet(); }
    bool AutoEdit = true;
    bool Enabled() const { return FEnabled; }
    void SetEnabled(bool V) { FEnabled = V; }

    TDataChangeEvent OnDataChange;
    TNotifyEvent OnStateChange, OnUpdateData;

private:
    TObjectRef<TDataSet> FDataSet;
    bool FEnabled = true;
};

class TDataLink : public TPersistent
{
    DQ_CLASS(TDataLink, TPersistent)
public:
    TDataLink() = default;
    TDataSource *DataSource() const { return FDataSource.Get(); }
    void SetDataSource(TDataSource *V) { FDataSource = V; }
    TDataSet *DataSet() const { return FDataSource.Get() ? FDataSource.Get()->DataSet() : nullptr; }
    bool Active() const { return DataSet() && DataSet()->Active(); }
    bool Editing() const { return FEditing; }
    bool Edit();
    void UpdateRecord() {}
    int32_t RecordCount() const;
    int32_t ActiveRecord = 0, BufferCount = 1;
    bool DataSourceFixed = false, ReadOnly = false;

private:
    TObjectRef<TDataSource> FDataSource;
    bool FEditing = false;
};
