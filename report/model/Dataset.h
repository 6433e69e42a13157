#pragma once
// Report datasets: what bands iterate. TDQDataset maps field aliases to
// real names and limits the iteration to a range; TDQUserDataset takes its
// records and values from events. Every dataset is in DQDataSetList for its
// whole life, so expressions find it by alias.
#include <QHash>
#include <QList>
#include <QPair>
#include <QString>
#include <cstdint>
#include <memory>

#include "platform/core/Strings.h"
#include "report/model/Persistent.h"
#include "report/model/RecentNames.h"

enum TDQRangeBegin { dqrbFirst, dqrbCurrent, dqrbDefault };
enum TDQRangeEnd { dqreLast, dqreCurrent, dqreCount, dqreDefault };

using TDQUserDatasetOnGetFieldValue = TEvent<TObject *, const QString &, Variant &>;
using TDQUserDatasetOnGetFieldDisplayText = TEvent<TObject *, const QString &, QString &>;
using TDQUserDatasetOnGetFieldsList = TEvent<TObject *, TStrings *>;
using TDQCheckEOFEvent = TEvent<TObject *, bool &>;
using TDQGetFieldIsNullEvent = TEvent<const QString &, bool &>;

// The published types of OnCheckEOF and OnGetFieldValue, which every kind
// of data set publishes.
const TTypeInfo *DQCheckEOFEventType();
const TTypeInfo *DQGetFieldValueEventType();

class TDQDataset : public TDQComponent
{
    DQ_CLASS(TDQDataset, TDQComponent)
public:
    explicit TDQDataset(TComponent *AOwner = nullptr);
    ~TDQDataset() override;

    virtual void Open() {}
    virtual void Close() {}
    virtual void Init() { FOnInit(this); }
    virtual void Exit() {}
    virtual void First();
    virtual void Last() {}
    virtual void Next();
    virtual void Prior();
    virtual bool Eof();
    virtual bool Active() = 0;
    // Whether there is anything behind the data set to read: a database
    // wrapper without its query has not, and lists of data sets leave it out.
    virtual bool HasSource() const { return true; }
    virtual QString FindField(const QString &aName);
    virtual QString GetRealFieldName(const QString &aName) { return FindField(aName); }
    virtual Variant GetFieldValue(const QString &aName) = 0;
    virtual QString GetFieldDisplayText(const QString &aName) = 0;
    virtual QString GetFieldDisplayLabel(const QString &) { return QString(); }
    virtual bool FieldIsNull(const QString &aName);
    virtual int FieldWidth(const QString &) { return 0; }
    virtual void GetFieldsList(TStrings *aList) = 0;
    virtual bool IsBlobField(const QString &aName);
    // Destination: a TPicture (its graphic loads the bytes) or a TStream.
    virtual void AssignBlobFieldTo(const QString &, TObject *) {}
    // Rows the user may narrow before a build (a master data band with
    // ShowDBFilter over a database query): the fields offered, each with
    // whether it holds numbers; ApplyUserFilter lays a filter expression
    // over the data set's own filter (raising for a text the data set cannot
    // read) and RestoreFilter puts the data set's own filter back. A data
    // set that cannot be filtered so says false and ignores the rest.
    // A field read row after row by one name (a group's condition, a
    // total): FieldSlot gives a number for aName through which SlotValue
    // reads the current row's value as GetFieldValue(aName) would, for as
    // long as SlotsStamp gives what it gave when the number was found (a
    // null comes as Null, whatever ConvertNulls says). A stamp of 0 or a
    // number of -1: the field is read by name.
    virtual uint64_t SlotsStamp() { return 0; }
    virtual int FieldSlot(const QString &) { return -1; }
    virtual Variant SlotValue(int) { return Variant::Null(); }
    virtual bool UserFilterable() { return false; }
    virtual QList<QPair<QString, bool>> UserFilterFields() { return {}; }
    virtual void ApplyUserFilter(const QString &) {}
    virtual void RestoreFilter() {}
    // A script's SetFilter: the rows from now on are those the filter text
    // passes (an empty text passes every row). Only a data set over a
    // database query takes one; the others refuse with a message.
    virtual void SetScriptFilter(const QString &aFilter);

    bool Visible() const { return FVisible; }
    void SetVisible(bool Value) { FVisible = Value; }
    QString AliasName() const { return FAliasName; }
    void SetAliasName(const QString &Value) { FAliasName = Value; }
    TStrings *FieldAlias() const { return FFieldAlias.get(); }
    void SetFieldAlias(TStrings *Value) { FFieldAlias->Assign(Value); }
    bool ConvertNulls() const { return FConvertNulls; }
    void SetConvertNulls(bool Value) { FConvertNulls = Value; }
    QString DictionaryKey() const { return FDictionaryKey; }
    void SetDictionaryKey(const QString &Value) { FDictionaryKey = Value; }
    TDQRangeBegin RangeBegin() const { return FRangeBegin; }
    void SetRangeBegin(TDQRangeBegin Value) { FRangeBegin = Value; }
    TDQRangeEnd RangeEnd() const { return FRangeEnd; }
    void SetRangeEnd(TDQRangeEnd Value) { FRangeEnd = Value; }
    int RangeEndCount() const { return FRangeEndCount; }
    void SetRangeEndCount(int Value) { FRangeEndCount = Value; }
    int RecordNo() const { return FRecordNo; }

    TDQUserDatasetOnGetFieldValue FOnGetFieldValue;
    TDQUserDatasetOnGetFieldDisplayText FOnGetFieldDisplayText;
    TDQUserDatasetOnGetFieldsList FOnGetFieldsList;
    TNotifyEvent FOnInit, FOnFirst, FOnNext, FOnLast, FOnPrior, FOnAfterFirst;
    TDQCheckEOFEvent FOnCheckEOF;
    TDQGetFieldIsNullEvent FOnGetIsBlobField, FOnGetFieldIsNull;
    TObject *FOwnerComp = nullptr;

protected:
    bool FVisible = true;
    QString FAliasName;
    std::unique_ptr<TStringList> FFieldAlias;
    bool FConvertNulls = true;
    QString FDictionaryKey;
    TDQRangeBegin FRangeBegin = dqrbFirst;
    TDQRangeEnd FRangeEnd = dqreLast;
    int FRangeEndCount = 0;
    int FRecordNo = 0;

    // The field an alias line ("FIELD=ALIAS") gives aName, when one does.
    bool AliasedField(const QString &aName, QString &aField) const;
};

class TDQUserDataset : public TDQDataset
{
    DQ_CLASS(TDQUserDataset, TDQDataset)
public:
    explicit TDQUserDataset(TComponent *AOwner = nullptr);
    ~TDQUserDataset() override;

    bool Active() override { return true; }
    // The field names handed out by OnGetFieldsList are asked once per use
    // (Init to Exit), not for every value read.
    void Init() override;
    void Exit() override;
    QString FindField(const QString &aName) override;
    Variant GetFieldValue(const QString &aName) override;
    QString GetFieldDisplayText(const QString &aName) override;
    void GetFieldsList(TStrings *aList) override;
    void AssignBlobFieldTo(const QString &aName, TObject *aDest) override;

    TStringList *FieldList() const { return FFieldList.get(); }
    void ClearFieldList() { FFieldList->Clear(); }

private:
    std::unique_ptr<TStringList> FFieldList;
    // aName when the list holds it (in any case), else empty.
    QString ListedField(const TStringList *aFields, const QString &aName) const;
    // OnGetFieldsList's names while the data set is in use.
    TStringList FUsedFields;
    bool FInUse = false;
    bool FUsedFieldsKnown = false;
    // Names FindField answered from those names while in use (no alias
    // lines and no fixed field list then), so each row does not compare
    // them again; emptied with them.
    QHash<QString, QString> FFoundFields;
    // The latest of those answers, looked at first, each with whether it
    // is the name as asked (decided once, when it is remembered).
    struct TFoundField
    {
        QString Field;
        bool AsAsked = false;
    };
    TDQRecentNames<TFoundField> FRecentFields;
    void RememberFound(const QString &aName, const QString &aField);
    void ForgetFoundFields();
    // True when FindField would give aName itself from the answers kept
    // (a field asked by the name it is listed under, the usual case): the
    // events then get aName as it is, without a copy of the answer.
    bool AnswersAsAsked(const QString &aName) const;
};

// The bytes of a variant byte array into the stream, which is rewound.
void DQVariantToStream(const Variant &aValue, TMemoryStream *aStream);
// Loads Stream (from its position) into Dest: a TPicture's current graphic
// or a TStream (rewound afterwards); anything else is left alone.
void DQLoadBlobInto(TMemoryStream *Stream, TObject *Dest, bool HeaderSkipped);
// True (and the stream positioned after it) when the stream starts with
// the 8-byte blob header 1, 256, size - 8.
bool DQSkipBlobHeader(TMemoryStream *Stream);
