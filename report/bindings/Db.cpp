// Unit "Db": data sets over the data layer's queries, their fields, field
// and index definitions, check constraints, data sources and data links,
// the data-access constants, the database error class and the seven
// data-access event types.
#include <QFile>

#include "platform/core/Lists.h"
#include "platform/core/Stream.h"
#include "platform/core/Strings.h"
#include "report/bindings/DbClasses.h"
#include "report/bindings/Units.h"
#include "report/interp/ScriptException.h"

namespace DQBind {

template <>
struct TEnumRange<TFieldType>
{
    static constexpr int64_t Low = ftUnknown;
    static constexpr int64_t High = ftGuid;
};
template <>
struct TEnumRange<TFieldKind>
{
    static constexpr int64_t Low = fkData;
    static constexpr int64_t High = fkAggregate;
};
template <>
struct TEnumRange<TDataAction>
{
    static constexpr int64_t Low = daFail;
    static constexpr int64_t High = daRetry;
};
template <>
struct TEnumRange<TBlobStreamMode>
{
    static constexpr int64_t Low = bmRead;
    static constexpr int64_t High = bmReadWrite;
};
template <>
struct TEnumRange<TDataSetState>
{
    static constexpr int64_t Low = dsInactive;
    static constexpr int64_t High = dsOpening;
};

// A currency value: a count of 1/10000.
struct TDbCurrency
{
    int64_t Scaled = 0;
};
template <>
struct TConv<TDbCurrency>
{
    static TDbCurrency From(const Variant &V) { return {V.AsCurrency()}; }
    static Variant To(TDbCurrency V) { return Variant::FromCurrency(V.Scaled); }
};

// A bookmark or record buffer: a handle of the data set's own table that
// travels as a pointer value. Whatever a script passes is only looked up
// in the table, never used as an address.
struct TDbHandle
{
    int32_t Handle = 0;
};
template <>
struct TConv<TDbHandle>
{
    static TDbHandle From(const Variant &V)
    {
        const auto p = reinterpret_cast<intptr_t>(V2P(V));
        if (p < 0 || p > INT32_MAX)
            throw EDatabaseError(QStringLiteral("Invalid bookmark or record buffer"));
        return {int32_t(p)};
    }
    static Variant To(TDbHandle V) { return P2V(reinterpret_cast<void *>(intptr_t(V.Handle))); }
};

// The alignment ordinal: taLeftJustify, taRightJustify, taCenter.
struct TDbAlignment
{
    uint8_t Value = 0;
};
template <>
struct TConv<TDbAlignment>
{
    static TDbAlignment From(const Variant &V)
    {
        const int64_t v = ToInt64(V);
        if (v < 0 || v > 2)
            RangeError(v, 0, 2);
        return {uint8_t(v)};
    }
    static Variant To(TDbAlignment V) { return Variant(int32_t(V.Value)); }
};

void DQRegisterDbStreamClasses();

namespace {

// --- Event bridges ------------------------------------------------------------

class TInterpreterDbEvent : public TInterpreterEvent
{
public:
    using TInterpreterEvent::TInterpreterEvent;
    static TInterpreterEvent *Create(TInterpreterExpression *AOwner, TObject *AInstance, const QString &AUnitName,
                                     const QString &AFunctionName, const QString &APropName)
    {
        return new TInterpreterDbEvent(AOwner, AInstance, AUnitName, AFunctionName, APropName);
    }
    // The error reaches the script as an exception object of the database
    // error class that lives for the call.
    static void DataSetErrorEvent(TObject *Self, TDataSet *DataSet, EDatabaseError *E, TDataAction &Action)
    {
        auto *bridge = static_cast<TInterpreterDbEvent *>(Self);
        std::unique_ptr<TScriptExceptionObject> error;
        if (E)
            error = std::make_unique<TScriptExceptionObject>(ScriptExceptionClass(QStringLiteral("EDatabaseError")),
                                                             E->Message());
        bridge->CallFunction(nullptr, {O2V(DataSet), O2V(error.get()), Variant(int32_t(Action))});
        TInterpreterArgs *args = bridge->GetArgs();
        if (args->Count > 2)
            Action = TConv<TDataAction>::From(args->Values[2]);
    }
};

// --- Data set members that take or give more than a plain value ------------------

void DataSet_ArrayRecord(TInterpreterArgs &Args, TDataSet *DS)
{
    Args.OpenArray(0);
    for (int32_t i = 0; i < Args.OAS; ++i) {
        if (i >= DS->FieldCount())
            throw EDatabaseError(QStringLiteral("Too many values: the dataset has %1 fields").arg(DS->FieldCount()));
        const Variant *v = (*Args.OA)[size_t(i)].Value;
        DS->Fields(i)->SetAsVariant(v ? *v : Variant::Null());
    }
}

void TDataSet_AppendRecord(Variant &, TInterpreterArgs &Args)
{
    auto *ds = Self<TDataSet>(Args);
    ds->Append();
    DataSet_ArrayRecord(Args, ds);
    ds->Post();
}

void TDataSet_InsertRecord(Variant &, TInterpreterArgs &Args)
{
    auto *ds = Self<TDataSet>(Args);
    ds->Insert();
    DataSet_ArrayRecord(Args, ds);
    ds->Post();
}

void TDataSet_SetFields(Variant &, TInterpreterArgs &Args)
{
    auto *ds = Self<TDataSet>(Args);
    ds->Edit();
    DataSet_ArrayRecord(Args, ds);
}

// A blob field's bytes as a memory stream; one opened for writing hands its
// bytes to the field when it is freed, while the data set is still edited.
class TDbBlobStream : public TMemoryStream
{
public:
    TDbBlobStream(TField *Field, TBlobStreamMode Mode) : FField(Field), FMode(Mode)
    {
        if (Mode != bmWrite && Field) {
            const QByteArray bytes = Field->AsBytes();
            WriteBuffer(bytes.constData(), bytes.size());
            SetPosition(0);
        }
    }
    ~TDbBlobStream() override
    {
        TField *f = FField.Get();
        if (FMode == bmRead || !f || !f->DataSet())
            return;
        const TDataSetState s = f->DataSet()->State();
        if (s != dsEdit && s != dsInsert)
            return;
        try {
            const int64_t size = Size();
            QByteArray bytes(qsizetype(size), Qt::Uninitialized);
            SetPosition(0);
            ReadBuffer(bytes.data(), size);
            f->SetAsBytes(bytes);
        } catch (...) {
            // A destructor cannot report: the field keeps its value.
        }
    }

private:
    TObjectRef<TField> FField;
    TBlobStreamMode FMode;
};

TStream *TDataSet_CreateBlobStream(TDataSet *, TField *Field, TBlobStreamMode Mode)
{
    return DQScriptCreated(new TDbBlobStream(Field, Mode));
}

void TDataSet_ClearFields(TDataSet *DS)
{
    if (DS->State() != dsEdit && DS->State() != dsInsert)
        throw EDatabaseError(QStringLiteral("Dataset not in edit or insert mode"));
    for (int32_t i = 0; i < DS->FieldCount(); ++i)
        if (!DS->Fields(i)->ReadOnly)
            DS->Fields(i)->Clear();
}

bool TDataSet_GetCurrentRecord(TDataSet *DS, const QString &) { return DS->Active() && !DS->IsEmpty(); }

void TDataSet_GetFieldList(TDataSet *DS, TList *List, const QString &FieldNames)
{
    const std::vector<TField *> fields = DS->FieldList(FieldNames);
    if (List)
        for (TField *f : fields)
            List->Add(f);
}

void TDataSet_Refresh(TDataSet *DS)
{
    DS->CheckBrowseMode();
    const int32_t rec = DS->RecNo();
    DS->Query()->Open();
    if (rec > 0 && rec <= DS->RecordCount())
        DS->SetRecNo(rec);
    else
        DS->First();
}

uint16_t TDataSet_RecordSize(TDataSet *DS)
{
    int32_t size = 0;
    for (int32_t i = 0; i < DS->FieldCount(); ++i)
        size += DS->Fields(i)->DataSize();
    return uint16_t(std::min(size, 65535));
}

// --- Field members ---------------------------------------------------------------

bool TField_GetData(TField *F, TDbHandle Buffer)
{
    if (!F->DataSet())
        throw EDatabaseError(QStringLiteral("Field '%1' has no dataset").arg(F->DisplayName()));
    const int row = F->DataSet()->BufferRow(Buffer.Handle);
    return !F->DataSet()->Query()->Cell(row, F->DataSet()->Query()->FindField(F->FieldName())).IsNull();
}

void TField_SetData(TField *F, TDbHandle Buffer)
{
    if (!F->DataSet())
        throw EDatabaseError(QStringLiteral("Field '%1' has no dataset").arg(F->DisplayName()));
    const int row = F->DataSet()->BufferRow(Buffer.Handle);
    F->SetRawValue(F->DataSet()->Query()->Cell(row, F->DataSet()->Query()->FindField(F->FieldName())));
}

void TField_Validate(TField *F, TDbHandle Buffer)
{
    if (F->DataSet())
        F->DataSet()->BufferRow(Buffer.Handle);
    F->OnValidate(F);
}

void TField_Assign(TField *F, TPersistent *Source)
{
    if (auto *other = dynamic_cast<TField *>(Source)) {
        F->SetRawValue(other->RawValue());
        return;
    }
    if (!Source) {
        F->Clear();
        return;
    }
    F->TComponent::Assign(Source);
}

bool TField_IsValidChar(TField *F, const QString &Ch)
{
    // An empty text has no character that could be refused.
    return Ch.isEmpty() || F->IsValidChar(Ch[0]);
}

Variant TField_OldValue(TField *F)
{
    TDataSet *ds = F->DataSet();
    if (!ds || !ds->Active())
        throw EDatabaseError(QStringLiteral("Field '%1' has no open dataset").arg(F->DisplayName()));
    if (ds->State() == dsInsert)
        return Variant::Null();
    TDBQuery *q = ds->Query();
    return DQDbToVariant(q->Cell(q->RecNo(), q->FindField(F->FieldName())));
}

bool TField_IsIndexField(TField *) { return false; }
void TField_SetLookupDataSet(TField *F, TDataSet *V) { F->LookupDataSet = V; }
int32_t TField_Offset(TField *) { return 0; }
bool TField_HasConstraints(TField *F) { return F->HasConstraints(); }
int32_t TField_Index(TField *F) { return F->Index(); }
void TField_SetIndex(TField *F, int32_t V) { F->SetIndex(V); }

// Subclass values.
QString TStringField_Value(TField *F) { return F->AsString(); }
// A null value is the empty text; the text is kept whole (the database
// holds UTF-8).
void TStringField_SetValue(TField *F, const Variant &V) { F->SetAsString(V.IsNull() || V.IsEmpty() ? QString() : VarToStr(V)); }
DateTime TDateTimeField_Value(TField *F) { return DateTime(F->AsFloat()); }
void TDateTimeField_SetValue(TField *F, double V) { F->SetAsFloat(V); }
TDbCurrency TField_AsCurrency(TField *F) { return {int64_t(std::llround(F->AsFloat() * 10000.0))}; }
void TField_SetAsCurrency(TField *F, TDbCurrency V) { F->SetAsFloat(double(V.Scaled) / 10000.0); }
DateTime TField_AsDateTime(TField *F) { return DateTime(F->AsFloat()); }
void TField_SetAsDateTime(TField *F, double V) { F->SetAsFloat(V); }
QByteArray TBlobField_Value(TField *F) { return F->AsBytes(); }
void TBlobField_SetValue(TField *F, const QByteArray &V) { F->SetAsBytes(V); }
int32_t TBlobField_BlobSize(TField *F) { return int32_t(F->AsBytes().size()); }

TFieldExtras &Extras(TField *F) { return *F; }

template <auto Member>
auto ExtraGet(TField *F)
{
    return Extras(F).*Member;
}
template <auto Member, class T>
void ExtraSet(TField *F, T V)
{
    Extras(F).*Member = V;
}

// --- Definitions ---------------------------------------------------------------

void TFieldDef_Create(Variant &Value, TInterpreterArgs &Args)
{
    auto *owner = static_cast<TFieldDefs *>(CheckedObject(Args.Values[0], TFieldDefs::StaticClass()));
    const QString name = VarToStr(Args.Values[1]);
    const TFieldType type = TConv<TFieldType>::From(Args.Values[2]);
    auto *d = new TFieldDef(owner, name, type, ToInt32(Args.Values[3]), Args.Values[4].AsBoolean(),
                            ToInt32(Args.Values[5]));
    // An item of a collection belongs to it; one without is the script's.
    Value = O2V(owner ? d : DQScriptCreated(d));
}

void TIndexDef_Create(Variant &Value, TInterpreterArgs &Args)
{
    auto *owner = static_cast<TIndexDefs *>(CheckedObject(Args.Values[0], TIndexDefs::StaticClass()));
    auto *d = new TIndexDef(owner, VarToStr(Args.Values[1]), VarToStr(Args.Values[2]),
                            TConv<TIndexOptions>::From(Args.Values[3]));
    Value = O2V(owner ? d : DQScriptCreated(d));
}

void TFieldDefs_Assign(TFieldDefs *D, TFieldDefs *Source) { D->AssignDefs(Source); }

void TIndexDefs_Assign(TIndexDefs *D, TIndexDefs *Source)
{
    if (Source == D)
        return;
    D->Clear();
    if (!Source)
        return;
    for (int32_t i = 0; i < Source->Count(); ++i) {
        TIndexDef *s = Source->Items(i);
        auto *d = new TIndexDef(D, s->Name(), s->Fields(), s->Options());
        d->SetSource(s->Source());
        d->SetExpression(s->Expression());
        d->CaseInsFields = s->CaseInsFields;
        d->DescFields = s->DescFields;
        d->GroupingLevel = s->GroupingLevel;
    }
}

void TCheckConstraints_SetItems(TCheckConstraints *C, int32_t Index, TCheckConstraint *Value)
{
    C->SetItems(Index, Value);
}

TCheckConstraint *TCheckConstraints_Add(TCheckConstraints *C) { return static_cast<TCheckConstraint *>(C->Add()); }

// Constructors of field classes take an owner component.
template <class T>
void FieldConstructor(Variant &Value, TInterpreterArgs &Args)
{
    auto *owner = static_cast<TComponent *>(CheckedObject(Args.Values[0], TComponent::StaticClass()));
    Value = O2V(DQScriptCreated(new T(owner)));
}

template <class T>
TUnit &FieldClass(TUnit &U)
{
    U.Class(T::StaticClass());
    return U.Get(T::StaticClass(), QStringLiteral("Create"), &FieldConstructor<T>, 1, {}, varObject());
}

} // namespace

namespace {

// Small members, as functions the wrapper templates can name.
using FD = TFieldDef;
using FDS = TFieldDefs;
using F = TField;
using X = TFieldExtras;
using B = TBlobField;
using ID = TIndexDef;
using IDS = TIndexDefs;
using DL = TDataLink;
using DS = TDataSource;
using CC = TCheckConstraint;
using CCS = TCheckConstraints;
using D = TDataSet;
constexpr auto Db_Name_1 = +[](FD *d) { return d->Name(); };
constexpr auto Db_Clear_2 = +[](FDS *d) { d->Clear(); };
constexpr auto Db_IndexOf_3 = +[](FDS *d, const QString &n) { return d->IndexOf(n); };
constexpr auto Db_Count_4 = +[](FDS *d) { return d->Count(); };
constexpr auto Db_Items_5 = +[](FDS *d, int32_t i) { return d->Items(i); };
constexpr auto Db_FocusControl_6 = +[](F *) {};
constexpr auto Db_IsBlob_7 = +[](F *f) { return f->IsBlob(); };
constexpr auto Db_RefreshLookupList_8 = +[](F *) {};
constexpr auto Db_AttributeSet_9 = +[](F *f) { return f->AttributeSet; };
constexpr auto Db_AttributeSet_10 = +[](F *f, const QString &v) { f->AttributeSet = v; };
constexpr auto Db_Calculated_11 = +[](F *f) { return f->FieldKind == fkCalculated; };
constexpr auto Db_Calculated_12 = +[](F *f, bool v) { f->FieldKind = v ? fkCalculated : fkData; };
constexpr auto Db_EditMask_13 = +[](F *f) { return f->EditMask; };
constexpr auto Db_EditMask_14 = +[](F *f, const QString &v) { f->EditMask = v; };
constexpr auto Db_EditMaskPtr_15 = +[](F *f) { return f->EditMask; };
constexpr auto Db_Lookup_16 = +[](F *f) { return f->FieldKind == fkLookup; };
constexpr auto Db_Lookup_17 = +[](F *f, bool v) { f->FieldKind = v ? fkLookup : fkData; };
constexpr auto Db_Size_18 = +[](F *f) { return f->Size; };
constexpr auto Db_Size_19 = +[](F *f, int32_t v) { f->Size = v; };
constexpr auto Db_Alignment_20 = +[](F *f) { return TDbAlignment{f->Alignment}; };
constexpr auto Db_Alignment_21 = +[](F *f, TDbAlignment v) { f->Alignment = v.Value; };
constexpr auto Db_CustomConstraint_22 = +[](F *f) { return f->CustomConstraint; };
constexpr auto Db_CustomConstraint_23 = +[](F *f, const QString &v) { f->CustomConstraint = v; };
constexpr auto Db_ConstraintErrorMessage_24 = +[](F *f) { return f->ConstraintErrorMessage; };
constexpr auto Db_ConstraintErrorMessage_25 = +[](F *f, const QString &v) { f->ConstraintErrorMessage = v; };
constexpr auto Db_DefaultExpression_26 = +[](F *f) { return f->DefaultExpression; };
constexpr auto Db_DefaultExpression_27 = +[](F *f, const QString &v) { f->DefaultExpression = v; };
constexpr auto Db_DisplayLabel_28 = +[](F *f) { return f->DisplayLabel; };
constexpr auto Db_DisplayLabel_29 = +[](F *f, const QString &v) { f->DisplayLabel = v; };
constexpr auto Db_DisplayWidth_30 = +[](F *f) { return f->DisplayWidth; };
constexpr auto Db_DisplayWidth_31 = +[](F *f, int32_t v) { f->DisplayWidth = v; };
constexpr auto Db_FieldKind_32 = +[](F *f) { return f->FieldKind; };
constexpr auto Db_FieldKind_33 = +[](F *f, TFieldKind v) { f->FieldKind = v; };
constexpr auto Db_ImportedConstraint_34 = +[](F *f) { return f->ImportedConstraint; };
constexpr auto Db_ImportedConstraint_35 = +[](F *f, const QString &v) { f->ImportedConstraint = v; };
constexpr auto Db_LookupDataSet_36 = +[](F *f) { return f->LookupDataSet.Get(); };
constexpr auto Db_LookupKeyFields_37 = +[](F *f) { return f->LookupKeyFields; };
constexpr auto Db_LookupKeyFields_38 = +[](F *f, const QString &v) { f->LookupKeyFields = v; };
constexpr auto Db_LookupResultField_39 = +[](F *f) { return f->LookupResultField; };
constexpr auto Db_LookupResultField_40 = +[](F *f, const QString &v) { f->LookupResultField = v; };
constexpr auto Db_KeyFields_41 = +[](F *f) { return f->KeyFields; };
constexpr auto Db_KeyFields_42 = +[](F *f, const QString &v) { f->KeyFields = v; };
constexpr auto Db_LookupCache_43 = +[](F *f) { return f->LookupCache; };
constexpr auto Db_LookupCache_44 = +[](F *f, bool v) { f->LookupCache = v; };
constexpr auto Db_Origin_45 = +[](F *f) { return f->Origin; };
constexpr auto Db_Origin_46 = +[](F *f, const QString &v) { f->Origin = v; };
constexpr auto Db_ReadOnly_47 = +[](F *f) { return f->ReadOnly; };
constexpr auto Db_ReadOnly_48 = +[](F *f, bool v) { f->ReadOnly = v; };
constexpr auto Db_Required_49 = +[](F *f) { return f->Required; };
constexpr auto Db_Required_50 = +[](F *f, bool v) { f->Required = v; };
constexpr auto Db_Visible_51 = +[](F *f) { return f->Visible; };
constexpr auto Db_Visible_52 = +[](F *f, bool v) { f->Visible = v; };
constexpr auto Db_MaxValue_53 = +[](F *f) { return int32_t(Extras(f).MaxValue); };
constexpr auto Db_MaxValue_54 = +[](F *f, int32_t v) { Extras(f).MaxValue = v; };
constexpr auto Db_MinValue_55 = +[](F *f) { return int32_t(Extras(f).MinValue); };
constexpr auto Db_MinValue_56 = +[](F *f, int32_t v) { Extras(f).MinValue = v; };
constexpr auto Db_MaxValue_57 = +[](F *f) { return TDbCurrency{int64_t(std::llround(Extras(f).MaxValue * 10000))}; };
constexpr auto Db_MaxValue_58 = +[](F *f, TDbCurrency v) { Extras(f).MaxValue = double(v.Scaled) / 10000; };
constexpr auto Db_MinValue_59 = +[](F *f) { return TDbCurrency{int64_t(std::llround(Extras(f).MinValue * 10000))}; };
constexpr auto Db_MinValue_60 = +[](F *f, TDbCurrency v) { Extras(f).MinValue = double(v.Scaled) / 10000; };
constexpr auto Db_Clear_61 = +[](B *b) { b->Clear(); };
constexpr auto Db_IsBlob_62 = +[](B *b) { return b->IsBlob(); };
constexpr auto Db_SetFieldType_63 = +[](B *b, TFieldType t) { b->SetFieldType(t); };
constexpr auto Db_Modified_64 = +[](B *b) { return b->Modified; };
constexpr auto Db_Modified_65 = +[](B *b, bool v) { b->Modified = v; };
constexpr auto Db_BlobType_66 = +[](B *b, TFieldType t) { b->SetFieldType(t); };
constexpr auto Db_Expression_67 = +[](ID *d) { return d->Expression(); };
constexpr auto Db_Fields_68 = +[](ID *d) { return d->Fields(); };
constexpr auto Db_Name_69 = +[](ID *d) { return d->Name(); };
constexpr auto Db_Source_70 = +[](ID *d) { return d->Source(); };
constexpr auto Db_Clear_71 = +[](IDS *d) { d->Clear(); };
constexpr auto Db_IndexOf_72 = +[](IDS *d, const QString &n) { return d->IndexOf(n); };
constexpr auto Db_Count_73 = +[](IDS *d) { return d->Count(); };
constexpr auto Db_Items_74 = +[](IDS *d, int32_t i) { return d->Items(i); };
constexpr auto Db_ActiveRecord_75 = +[](DL *l) { return l->ActiveRecord; };
constexpr auto Db_ActiveRecord_76 = +[](DL *l, int32_t v) { l->ActiveRecord = v; };
constexpr auto Db_BufferCount_77 = +[](DL *l) { return l->BufferCount; };
constexpr auto Db_BufferCount_78 = +[](DL *l, int32_t v) {
                if (v < 1)
                    throw EDatabaseError(QStringLiteral("Buffer count %1 is below 1").arg(v));
                l->BufferCount = v;
            };
constexpr auto Db_DataSourceFixed_79 = +[](DL *l) { return l->DataSourceFixed; };
constexpr auto Db_DataSourceFixed_80 = +[](DL *l, bool v) { l->DataSourceFixed = v; };
constexpr auto Db_ReadOnly_81 = +[](DL *l) { return l->ReadOnly; };
constexpr auto Db_ReadOnly_82 = +[](DL *l, bool v) { l->ReadOnly = v; };
constexpr auto Db_AutoEdit_83 = +[](DS *s) { return s->AutoEdit; };
constexpr auto Db_AutoEdit_84 = +[](DS *s, bool v) { s->AutoEdit = v; };
constexpr auto Db_Assign_85 = +[](CC *c, TPersistent *s) { c->Assign(s); };
constexpr auto Db_GetDisplayName_86 = +[](CC *c) { return c->DisplayName(); };
constexpr auto Db_CustomConstraint_87 = +[](CC *c) { return c->CustomConstraint; };
constexpr auto Db_CustomConstraint_88 = +[](CC *c, const QString &v) { c->CustomConstraint = v; };
constexpr auto Db_ErrorMessage_89 = +[](CC *c) { return c->ErrorMessage; };
constexpr auto Db_ErrorMessage_90 = +[](CC *c, const QString &v) { c->ErrorMessage = v; };
constexpr auto Db_FromDictionary_91 = +[](CC *c) { return c->FromDictionary; };
constexpr auto Db_FromDictionary_92 = +[](CC *c, bool v) { c->FromDictionary = v; };
constexpr auto Db_ImportedConstraint_93 = +[](CC *c) { return c->ImportedConstraint; };
constexpr auto Db_ImportedConstraint_94 = +[](CC *c, const QString &v) { c->ImportedConstraint = v; };
constexpr auto Db_Items_95 = +[](CCS *c, int32_t i) { return c->Items(i); };
constexpr auto Db_ActiveBuffer_96 = +[](D *d) { return TDbHandle{d->ActiveBuffer()}; };
constexpr auto Db_BookmarkValid_97 = +[](D *d, TDbHandle h) { return d->BookmarkValid(h.Handle); };
constexpr auto Db_ControlsDisabled_98 = +[](D *d) { return d->ControlsDisabledCount() > 0; };
constexpr auto Db_CompareBookmarks_99 = +[](D *d, TDbHandle a, TDbHandle b) { return d->CompareBookmarks(a.Handle, b.Handle); };
constexpr auto Db_CursorPosChanged_100 = +[](D *) {};
constexpr auto Db_FreeBookmark_101 = +[](D *d, TDbHandle h) { d->FreeBookmark(h.Handle); };
constexpr auto Db_GetBookmark_102 = +[](D *d) { return TDbHandle{d->GetBookmark()}; };
constexpr auto Db_GotoBookmark_103 = +[](D *d, TDbHandle h) { d->GotoBookmark(h.Handle); };
constexpr auto Db_IsLinkedTo_104 = +[](D *d, TDataSource *s) { return s && s->DataSet() == d; };
constexpr auto Db_IsSequenced_105 = +[](D *) { return true; };
constexpr auto Db_Resync_106 = +[](D *d, TResyncModes) {
                if (!d->Active())
                    throw EDatabaseError(QStringLiteral("Cannot perform this operation on a closed dataset"));
            };
constexpr auto Db_Translate_107 = +[](D *, const QString &, const QString &, bool) {};
constexpr auto Db_UpdateCursorPos_108 = +[](D *) {};
constexpr auto Db_UpdateRecord_109 = +[](D *d) {
                if (d->State() != dsEdit && d->State() != dsInsert)
                    throw EDatabaseError(QStringLiteral("Dataset not in edit or insert mode"));
            };
constexpr auto Db_Designer_110 = +[](D *) { return static_cast<TObject *>(nullptr); };
constexpr auto Db_RecordSize_111 = +[](D *d) { return Word(TDataSet_RecordSize(d)); };
constexpr auto Db_AutoCalcFields_112 = +[](D *d) { return d->AutoCalcFields; };
constexpr auto Db_AutoCalcFields_113 = +[](D *d, bool v) { d->AutoCalcFields = v; };

} // namespace

static void BuildDbUnit(TUnit &u)
{
    // A script's "uses Db" names this unit.
    u.ExtUnit(QStringLiteral("Db"));
    // 1. States, data events, update states.
    AddConsts(u, {{u"dsInactive", 0}, {u"dsBrowse", 1}, {u"dsEdit", 2}, {u"dsInsert", 3}, {u"dsSetKey", 4},
                  {u"dsCalcFields", 5}, {u"dsFilter", 6}, {u"dsNewValue", 7}, {u"dsOldValue", 8},
                  {u"dsCurValue", 9}, {u"deFieldChange", 0}, {u"deRecordChange", 1}, {u"deDataSetChange", 2},
                  {u"deDataSetScroll", 3}, {u"deLayoutChange", 4}, {u"deUpdateRecord", 5}, {u"deUpdateState", 6},
                  {u"deCheckBrowseMode", 7}, {u"dePropertyChange", 8}, {u"deFieldListChange", 9},
                  {u"deFocusControl", 10}, {u"usUnmodified", 0}, {u"usModified", 1}, {u"usInserted", 2},
                  {u"usDeleted", 3}});
    // 2. The database error class.
    u.Class(ScriptExceptionClass(QStringLiteral("EDatabaseError")));
    // 3. Field types.
    AddConsts(u, {{u"ftUnknown", 0}, {u"ftString", 1}, {u"ftSmallint", 2}, {u"ftInteger", 3}, {u"ftWord", 4},
                  {u"ftBoolean", 5}, {u"ftFloat", 6}, {u"ftCurrency", 7}, {u"ftBCD", 8}, {u"ftDate", 9},
                  {u"ftTime", 10}, {u"ftDateTime", 11}, {u"ftBytes", 12}, {u"ftVarBytes", 13}, {u"ftAutoInc", 14},
                  {u"ftBlob", 15}, {u"ftMemo", 16}, {u"ftGraphic", 17}, {u"ftFmtMemo", 18}, {u"ftParadoxOle", 19},
                  {u"ftDBaseOle", 20}, {u"ftTypedBinary", 21}, {u"ftCursor", 22}});
    // 4. Field definitions.
    using FD = TFieldDef;
    u.Class(FD::StaticClass())
        .Get(FD::StaticClass(), QStringLiteral("Create"), &TFieldDef_Create, 6, {}, varObject())
        .Method<FD, &FD::CreateField>(QStringLiteral("CreateField"))
        .Read<FD, &FD::InternalCalcField>(QStringLiteral("InternalCalcField"))
        .Write<FD, &FD::SetInternalCalcField>(QStringLiteral("InternalCalcField"))
        .Read<FD, &FD::DataType>(QStringLiteral("DataType"))
        .Read<FD, &FD::FieldClass>(QStringLiteral("FieldClass"))
        .Read<FD, &FD::FieldNo>(QStringLiteral("FieldNo"))
        .Read<FD, Db_Name_1>(QStringLiteral("Name"))
        .Read<FD, &FD::Precision>(QStringLiteral("Precision"))
        .Write<FD, &FD::SetPrecision>(QStringLiteral("Precision"))
        .Read<FD, &FD::Required>(QStringLiteral("Required"))
        .Read<FD, &FD::Size>(QStringLiteral("Size"));
    using FDS = TFieldDefs;
    u.Class(FDS::StaticClass())
        .Constructor<FDS, TDataSet *>()
        .Method<FDS, &FDS::Add>(QStringLiteral("Add"))
        .Method<FDS, &TFieldDefs_Assign>(QStringLiteral("Assign"))
        .Method<FDS, Db_Clear_2>(QStringLiteral("Clear"))
        .Method<FDS, &FDS::Find>(QStringLiteral("Find"))
        .Method<FDS, Db_IndexOf_3>(QStringLiteral("IndexOf"))
        .Method<FDS, &FDS::Update>(QStringLiteral("Update"))
        .Read<FDS, Db_Count_4>(QStringLiteral("Count"))
        .IndexedRead<FDS, Db_Items_5>(QStringLiteral("Items"));
    // 5. Field kinds.
    AddConsts(u, {{u"fkData", 0}, {u"fkCalculated", 1}, {u"fkLookup", 2}, {u"fkInternalCalc", 3}});
    // 6. Fields.
    using F = TField;
    u.Class(F::StaticClass())
        .Get(F::StaticClass(), QStringLiteral("Create"), &FieldConstructor<F>, 1, {}, varObject())
        .Method<F, &TField_Assign>(QStringLiteral("Assign"))
        .Method<F, &F::Clear>(QStringLiteral("Clear"))
        .Method<F, Db_FocusControl_6>(QStringLiteral("FocusControl"))
        .Method<F, &TField_GetData>(QStringLiteral("GetData"))
        .Method<F, Db_IsBlob_7>(QStringLiteral("IsBlob"))
        .Method<F, &TField_IsValidChar>(QStringLiteral("IsValidChar"))
        .Method<F, Db_RefreshLookupList_8>(QStringLiteral("RefreshLookupList"))
        .Method<F, &TField_SetData>(QStringLiteral("SetData"))
        .Method<F, &F::SetFieldType>(QStringLiteral("SetFieldType"))
        .Method<F, &TField_Validate>(QStringLiteral("Validate"))
        .Read<F, &F::AsBoolean>(QStringLiteral("AsBoolean"))
        .Write<F, &F::SetAsBoolean>(QStringLiteral("AsBoolean"))
        .Read<F, &TField_AsCurrency>(QStringLiteral("AsCurrency"))
        .Write<F, &TField_SetAsCurrency>(QStringLiteral("AsCurrency"))
        .Read<F, &TField_AsDateTime>(QStringLiteral("AsDateTime"))
        .Write<F, &TField_SetAsDateTime>(QStringLiteral("AsDateTime"))
        .Read<F, &F::AsFloat>(QStringLiteral("AsFloat"))
        .Write<F, &F::SetAsFloat>(QStringLiteral("AsFloat"))
        .Read<F, &F::AsInteger>(QStringLiteral("AsInteger"))
        .Write<F, &F::SetAsInteger>(QStringLiteral("AsInteger"))
        .Read<F, &F::AsString>(QStringLiteral("AsString"))
        .Write<F, &F::SetAsString>(QStringLiteral("AsString"))
        .Read<F, &F::AsVariant>(QStringLiteral("AsVariant"))
        .Write<F, &F::SetAsVariant>(QStringLiteral("AsVariant"))
        .Read<F, Db_AttributeSet_9>(QStringLiteral("AttributeSet"))
        .Write<F, Db_AttributeSet_10>(QStringLiteral("AttributeSet"))
        .Read<F, Db_Calculated_11>(QStringLiteral("Calculated"))
        .Write<F, Db_Calculated_12>(QStringLiteral("Calculated"))
        .Read<F, &F::CanModify>(QStringLiteral("CanModify"))
        .Read<F, &F::AsVariant>(QStringLiteral("CurValue"))
        .Read<F, &F::DataSet>(QStringLiteral("DataSet"))
        .Write<F, &F::SetDataSet>(QStringLiteral("DataSet"))
        .Read<F, &F::DataSize>(QStringLiteral("DataSize"))
        .Read<F, &F::DataType>(QStringLiteral("DataType"))
        .Read<F, &F::DisplayName>(QStringLiteral("DisplayName"))
        .Read<F, &F::DisplayText>(QStringLiteral("DisplayText"))
        .Read<F, Db_EditMask_13>(QStringLiteral("EditMask"))
        .Write<F, Db_EditMask_14>(QStringLiteral("EditMask"))
        .Read<F, Db_EditMaskPtr_15>(QStringLiteral("EditMaskPtr"))
        .Read<F, &F::FieldNo>(QStringLiteral("FieldNo"))
        .Read<F, &TField_IsIndexField>(QStringLiteral("IsIndexField"))
        .Read<F, &F::IsNull>(QStringLiteral("IsNull"))
        .Read<F, Db_Lookup_16>(QStringLiteral("Lookup"))
        .Write<F, Db_Lookup_17>(QStringLiteral("Lookup"))
        .Read<F, &F::AsVariant>(QStringLiteral("NewValue"))
        .Write<F, &F::SetAsVariant>(QStringLiteral("NewValue"))
        .Read<F, &TField_Offset>(QStringLiteral("Offset"))
        .Read<F, &TField_OldValue>(QStringLiteral("OldValue"))
        .Read<F, Db_Size_18>(QStringLiteral("Size"))
        .Write<F, Db_Size_19>(QStringLiteral("Size"))
        .Read<F, &F::Text>(QStringLiteral("Text"))
        .Write<F, &F::SetText>(QStringLiteral("Text"))
        .Read<F, &F::AsVariant>(QStringLiteral("Value"))
        .Write<F, &F::SetAsVariant>(QStringLiteral("Value"))
        .Read<F, Db_Alignment_20>(QStringLiteral("Alignment"))
        .Write<F, Db_Alignment_21>(QStringLiteral("Alignment"))
        .Read<F, Db_CustomConstraint_22>(QStringLiteral("CustomConstraint"))
        .Write<F, Db_CustomConstraint_23>(QStringLiteral("CustomConstraint"))
        .Read<F, Db_ConstraintErrorMessage_24>(QStringLiteral("ConstraintErrorMessage"))
        .Write<F, Db_ConstraintErrorMessage_25>(QStringLiteral("ConstraintErrorMessage"))
        .Read<F, Db_DefaultExpression_26>(QStringLiteral("DefaultExpression"))
        .Write<F, Db_DefaultExpression_27>(QStringLiteral("DefaultExpression"))
        .Read<F, Db_DisplayLabel_28>(QStringLiteral("DisplayLabel"))
        .Write<F, Db_DisplayLabel_29>(QStringLiteral("DisplayLabel"))
        .Read<F, Db_DisplayWidth_30>(QStringLiteral("DisplayWidth"))
        .Write<F, Db_DisplayWidth_31>(QStringLiteral("DisplayWidth"))
        .Read<F, Db_FieldKind_32>(QStringLiteral("FieldKind"))
        .Write<F, Db_FieldKind_33>(QStringLiteral("FieldKind"))
        .Read<F, &F::FieldName>(QStringLiteral("FieldName"))
        .Write<F, &F::SetFieldName>(QStringLiteral("FieldName"))
        .Read<F, &TField_HasConstraints>(QStringLiteral("HasConstraints"))
        .Read<F, &TField_Index>(QStringLiteral("Index"))
        .Write<F, &TField_SetIndex>(QStringLiteral("Index"))
        .Read<F, Db_ImportedConstraint_34>(QStringLiteral("ImportedConstraint"))
        .Write<F, Db_ImportedConstraint_35>(QStringLiteral("ImportedConstraint"))
        .Read<F, Db_LookupDataSet_36>(QStringLiteral("LookupDataSet"))
        .Write<F, &TField_SetLookupDataSet>(QStringLiteral("LookupDataSet"))
        .Read<F, Db_LookupKeyFields_37>(QStringLiteral("LookupKeyFields"))
        .Write<F, Db_LookupKeyFields_38>(QStringLiteral("LookupKeyFields"))
        .Read<F, Db_LookupResultField_39>(QStringLiteral("LookupResultField"))
        .Write<F, Db_LookupResultField_40>(QStringLiteral("LookupResultField"))
        .Read<F, Db_KeyFields_41>(QStringLiteral("KeyFields"))
        .Write<F, Db_KeyFields_42>(QStringLiteral("KeyFields"))
        .Read<F, Db_LookupCache_43>(QStringLiteral("LookupCache"))
        .Write<F, Db_LookupCache_44>(QStringLiteral("LookupCache"))
        .Read<F, Db_Origin_45>(QStringLiteral("Origin"))
        .Write<F, Db_Origin_46>(QStringLiteral("Origin"))
        .Read<F, Db_ReadOnly_47>(QStringLiteral("ReadOnly"))
        .Write<F, Db_ReadOnly_48>(QStringLiteral("ReadOnly"))
        .Read<F, Db_Required_49>(QStringLiteral("Required"))
        .Write<F, Db_Required_50>(QStringLiteral("Required"))
        .Read<F, Db_Visible_51>(QStringLiteral("Visible"))
        .Write<F, Db_Visible_52>(QStringLiteral("Visible"));

    using X = TFieldExtras;
    FieldClass<TStringField>(u)
        .Read<TStringField, &TStringField_Value>(QStringLiteral("Value"))
        .Write<TStringField, &TStringField_SetValue>(QStringLiteral("Value"))
        .Read<TStringField, &ExtraGet<&X::Transliterate>>(QStringLiteral("Transliterate"))
        .Write<TStringField, &ExtraSet<&X::Transliterate, bool>>(QStringLiteral("Transliterate"));
    FieldClass<TNumericField>(u)
        .Read<TNumericField, &ExtraGet<&X::DisplayFormat>>(QStringLiteral("DisplayFormat"))
        .Write<TNumericField, &ExtraSet<&X::DisplayFormat, QString>>(QStringLiteral("DisplayFormat"))
        .Read<TNumericField, &ExtraGet<&X::EditFormat>>(QStringLiteral("EditFormat"))
        .Write<TNumericField, &ExtraSet<&X::EditFormat, QString>>(QStringLiteral("EditFormat"));
    FieldClass<TIntegerField>(u)
        .Read<TIntegerField, &F::AsInteger>(QStringLiteral("Value"))
        .Write<TIntegerField, &F::SetAsInteger>(QStringLiteral("Value"))
        .Read<TIntegerField, Db_MaxValue_53>(QStringLiteral("MaxValue"))
        .Write<TIntegerField, Db_MaxValue_54>(QStringLiteral("MaxValue"))
        .Read<TIntegerField, Db_MinValue_55>(QStringLiteral("MinValue"))
        .Write<TIntegerField, Db_MinValue_56>(QStringLiteral("MinValue"));
    FieldClass<TSmallintField>(u);
    FieldClass<TWordField>(u);
    FieldClass<TAutoIncField>(u);
    FieldClass<TFloatField>(u)
        .Read<TFloatField, &F::AsFloat>(QStringLiteral("Value"))
        .Write<TFloatField, &F::SetAsFloat>(QStringLiteral("Value"))
        .Read<TFloatField, &ExtraGet<&X::Currency>>(QStringLiteral("Currency"))
        .Write<TFloatField, &ExtraSet<&X::Currency, bool>>(QStringLiteral("Currency"))
        .Read<TFloatField, &ExtraGet<&X::MaxValue>>(QStringLiteral("MaxValue"))
        .Write<TFloatField, &ExtraSet<&X::MaxValue, double>>(QStringLiteral("MaxValue"))
        .Read<TFloatField, &ExtraGet<&X::MinValue>>(QStringLiteral("MinValue"))
        .Write<TFloatField, &ExtraSet<&X::MinValue, double>>(QStringLiteral("MinValue"))
        .Read<TFloatField, &ExtraGet<&X::Precision>>(QStringLiteral("Precision"))
        .Write<TFloatField, &ExtraSet<&X::Precision, int32_t>>(QStringLiteral("Precision"));
    FieldClass<TCurrencyField>(u);
    FieldClass<TBooleanField>(u)
        .Read<TBooleanField, &F::AsBoolean>(QStringLiteral("Value"))
        .Write<TBooleanField, &F::SetAsBoolean>(QStringLiteral("Value"))
        .Read<TBooleanField, &ExtraGet<&X::DisplayValues>>(QStringLiteral("DisplayValues"))
        .Write<TBooleanField, &ExtraSet<&X::DisplayValues, QString>>(QStringLiteral("DisplayValues"));
    FieldClass<TDateTimeField>(u)
        .Read<TDateTimeField, &TDateTimeField_Value>(QStringLiteral("Value"))
        .Write<TDateTimeField, &TDateTimeField_SetValue>(QStringLiteral("Value"))
        .Read<TDateTimeField, &ExtraGet<&X::DisplayFormat>>(QStringLiteral("DisplayFormat"))
        .Write<TDateTimeField, &ExtraSet<&X::DisplayFormat, QString>>(QStringLiteral("DisplayFormat"));
    FieldClass<TDateField>(u);
    FieldClass<TTimeField>(u);
    FieldClass<TBinaryField>(u);
    FieldClass<TBytesField>(u);
    FieldClass<TVarBytesField>(u);
    FieldClass<TBCDField>(u)
        .Read<TBCDField, &TField_AsCurrency>(QStringLiteral("Value"))
        .Write<TBCDField, &TField_SetAsCurrency>(QStringLiteral("Value"))
        .Read<TBCDField, &ExtraGet<&X::Currency>>(QStringLiteral("Currency"))
        .Write<TBCDField, &ExtraSet<&X::Currency, bool>>(QStringLiteral("Currency"))
        .Read<TBCDField, Db_MaxValue_57>(QStringLiteral("MaxValue"))
        .Write<TBCDField, Db_MaxValue_58>(QStringLiteral("MaxValue"))
        .Read<TBCDField, Db_MinValue_59>(QStringLiteral("MinValue"))
        .Write<TBCDField, Db_MinValue_60>(QStringLiteral("MinValue"));
    using B = TBlobField;
    FieldClass<B>(u)
        .Method<B, &TField_Assign>(QStringLiteral("Assign"))
        .Method<B, Db_Clear_61>(QStringLiteral("Clear"))
        .Method<B, Db_IsBlob_62>(QStringLiteral("IsBlob"))
        .Method<B, &B::LoadFromFile>(QStringLiteral("LoadFromFile"))
        .Method<B, &B::LoadFromStream>(QStringLiteral("LoadFromStream"))
        .Method<B, &B::SaveToFile>(QStringLiteral("SaveToFile"))
        .Method<B, &B::SaveToStream>(QStringLiteral("SaveToStream"))
        .Method<B, Db_SetFieldType_63>(QStringLiteral("SetFieldType"))
        .Read<B, &TBlobField_BlobSize>(QStringLiteral("BlobSize"))
        .Read<B, Db_Modified_64>(QStringLiteral("Modified"))
        .Write<B, Db_Modified_65>(QStringLiteral("Modified"))
        .Read<B, &TBlobField_Value>(QStringLiteral("Value"))
        .Write<B, &TBlobField_SetValue>(QStringLiteral("Value"))
        .Read<B, &ExtraGet<&X::Transliterate>>(QStringLiteral("Transliterate"))
        .Write<B, &ExtraSet<&X::Transliterate, bool>>(QStringLiteral("Transliterate"))
        .Read<B, &B::DataType>(QStringLiteral("BlobType"))
        .Write<B, Db_BlobType_66>(QStringLiteral("BlobType"));
    FieldClass<TMemoField>(u);
    FieldClass<TGraphicField>(u);

    // 7. Index options.
    AddConsts(u, {{u"ixPrimary", 0}, {u"ixUnique", 1}, {u"ixDescending", 2}, {u"ixCaseInsensitive", 3},
                  {u"ixExpression", 4}});
    // 8. Index definitions, data links and sources, check constraints.
    using ID = TIndexDef;
    u.Class(ID::StaticClass())
        .Get(ID::StaticClass(), QStringLiteral("Create"), &TIndexDef_Create, 4, {}, varObject())
        .Read<ID, Db_Expression_67>(QStringLiteral("Expression"))
        .Read<ID, Db_Fields_68>(QStringLiteral("Fields"))
        .Read<ID, Db_Name_69>(QStringLiteral("Name"))
        .Read<ID, &ID::Options>(QStringLiteral("Options"))
        .Read<ID, Db_Source_70>(QStringLiteral("Source"))
        .Write<ID, &ID::SetSource>(QStringLiteral("Source"));
    using IDS = TIndexDefs;
    u.Class(IDS::StaticClass())
        .Constructor<IDS, TDataSet *>()
        .Method<IDS, &IDS::Add>(QStringLiteral("Add"))
        .Method<IDS, &TIndexDefs_Assign>(QStringLiteral("Assign"))
        .Method<IDS, Db_Clear_71>(QStringLiteral("Clear"))
        .Method<IDS, &IDS::FindIndexForFields>(QStringLiteral("FindIndexForFields"))
        .Method<IDS, &IDS::GetIndexForFields>(QStringLiteral("GetIndexForFields"))
        .Method<IDS, Db_IndexOf_72>(QStringLiteral("IndexOf"))
        .Method<IDS, &IDS::Update>(QStringLiteral("Update"))
        .Read<IDS, Db_Count_73>(QStringLiteral("Count"))
        .IndexedRead<IDS, Db_Items_74>(QStringLiteral("Items"));
    {
        const TEntry items = u.Entries().back();
        u.IDGet(items.Class, items.GetFunc, items.ParamCount, items.Types(), items.ResTyp);
    }
    u.Read<IDS, &IDS::Updated>(QStringLiteral("Updated")).Write<IDS, &IDS::SetUpdated>(QStringLiteral("Updated"));

    using DL = TDataLink;
    u.Class(DL::StaticClass())
        .Constructor<DL>()
        .Method<DL, &DL::Edit>(QStringLiteral("Edit"))
        .Method<DL, &DL::UpdateRecord>(QStringLiteral("UpdateRecord"))
        .Read<DL, &DL::Active>(QStringLiteral("Active"))
        .Read<DL, Db_ActiveRecord_75>(QStringLiteral("ActiveRecord"))
        .Write<DL, Db_ActiveRecord_76>(QStringLiteral("ActiveRecord"))
        .Read<DL, Db_BufferCount_77>(QStringLiteral("BufferCount"))
        .Write<DL, Db_BufferCount_78>(QStringLiteral("BufferCount"))
        .Read<DL, &DL::DataSet>(QStringLiteral("DataSet"))
        .Read<DL, &DL::DataSource>(QStringLiteral("DataSource"))
        .Write<DL, &DL::SetDataSource>(QStringLiteral("DataSource"))
        .Read<DL, Db_DataSourceFixed_79>(QStringLiteral("DataSourceFixed"))
        .Write<DL, Db_DataSourceFixed_80>(QStringLiteral("DataSourceFixed"))
        .Read<DL, &DL::Editing>(QStringLiteral("Editing"))
        .Read<DL, Db_ReadOnly_81>(QStringLiteral("ReadOnly"))
        .Write<DL, Db_ReadOnly_82>(QStringLiteral("ReadOnly"))
        .Read<DL, &DL::RecordCount>(QStringLiteral("RecordCount"));
    using DS = TDataSource;
    u.Class(DS::StaticClass())
        .Constructor<DS, TComponent *>()
        .Method<DS, &DS::Edit>(QStringLiteral("Edit"))
        .Method<DS, &DS::IsLinkedTo>(QStringLiteral("IsLinkedTo"))
        .Read<DS, &DS::State>(QStringLiteral("State"))
        .Read<DS, Db_AutoEdit_83>(QStringLiteral("AutoEdit"))
        .Write<DS, Db_AutoEdit_84>(QStringLiteral("AutoEdit"))
        .Read<DS, &DS::DataSet>(QStringLiteral("DataSet"))
        .Write<DS, &DS::SetDataSet>(QStringLiteral("DataSet"))
        .Read<DS, &DS::Enabled>(QStringLiteral("Enabled"))
        .Write<DS, &DS::SetEnabled>(QStringLiteral("Enabled"));
    using CC = TCheckConstraint;
    u.Class(CC::StaticClass())
        .Method<CC, Db_Assign_85>(QStringLiteral("Assign"))
        .Method<CC, Db_GetDisplayName_86>(QStringLiteral("GetDisplayName"))
        .Read<CC, Db_CustomConstraint_87>(QStringLiteral("CustomConstraint"))
        .Write<CC, Db_CustomConstraint_88>(QStringLiteral("CustomConstraint"))
        .Read<CC, Db_ErrorMessage_89>(QStringLiteral("ErrorMessage"))
        .Write<CC, Db_ErrorMessage_90>(QStringLiteral("ErrorMessage"))
        .Read<CC, Db_FromDictionary_91>(QStringLiteral("FromDictionary"))
        .Write<CC, Db_FromDictionary_92>(QStringLiteral("FromDictionary"))
        .Read<CC, Db_ImportedConstraint_93>(QStringLiteral("ImportedConstraint"))
        .Write<CC, Db_ImportedConstraint_94>(QStringLiteral("ImportedConstraint"));
    using CCS = TCheckConstraints;
    u.Class(CCS::StaticClass())
        .Constructor<CCS, TPersistent *>()
        .Method<CCS, &TCheckConstraints_Add>(QStringLiteral("Add"))
        .IndexedRead<CCS, Db_Items_95>(QStringLiteral("Items"))
        .IndexedWrite<CCS, &TCheckConstraints_SetItems>(QStringLiteral("Items"));

    // 9. Bookmark flags to filter options.
    AddConsts(u, {{u"bfCurrent", 0}, {u"bfBOF", 1}, {u"bfEOF", 2}, {u"bfInserted", 3}, {u"gmCurrent", 0},
                  {u"gmNext", 1}, {u"gmPrior", 2}, {u"grOK", 0}, {u"grBOF", 1}, {u"grEOF", 2}, {u"grError", 3},
                  {u"rmExact", 0}, {u"rmCenter", 1}, {u"daFail", 0}, {u"daAbort", 1}, {u"daRetry", 2},
                  {u"ukModify", 0}, {u"ukInsert", 1}, {u"ukDelete", 2}, {u"bmRead", 0}, {u"bmWrite", 1},
                  {u"bmReadWrite", 2}, {u"loCaseInsensitive", 0}, {u"loPartialKey", 1},
                  {u"foCaseInsensitive", 0}, {u"foNoPartialCompare", 1}});

    // 10. The data set.
    using D = TDataSet;
    u.Class(D::StaticClass())
        .Method<D, Db_ActiveBuffer_96>(QStringLiteral("ActiveBuffer"))
        .Method<D, &D::Append>(QStringLiteral("Append"))
        .Get(D::StaticClass(), QStringLiteral("AppendRecord"), &TDataSet_AppendRecord, 1)
        .Method<D, Db_BookmarkValid_97>(QStringLiteral("BookmarkValid"))
        .Method<D, &D::Cancel>(QStringLiteral("Cancel"))
        .Method<D, &D::CheckBrowseMode>(QStringLiteral("CheckBrowseMode"))
        .Method<D, &TDataSet_ClearFields>(QStringLiteral("ClearFields"))
        .Method<D, &D::Close>(QStringLiteral("Close"))
        .Method<D, Db_ControlsDisabled_98>(QStringLiteral("ControlsDisabled"))
        .Method<D, Db_CompareBookmarks_99>(
            QStringLiteral("CompareBookmarks"))
        .Method<D, &TDataSet_CreateBlobStream>(QStringLiteral("CreateBlobStream"))
        .Method<D, Db_CursorPosChanged_100>(QStringLiteral("CursorPosChanged"))
        .Method<D, &D::Delete>(QStringLiteral("Delete"))
        .Method<D, &D::DisableControls>(QStringLiteral("DisableControls"))
        .Method<D, &D::Edit>(QStringLiteral("Edit"))
        .Method<D, &D::EnableControls>(QStringLiteral("EnableControls"))
        .Method<D, &D::FieldByName>(QStringLiteral("FieldByName"))
        .Method<D, &D::FindField>(QStringLiteral("FindField"))
        .Method<D, &D::FindFirst>(QStringLiteral("FindFirst"))
        .Method<D, &D::FindLast>(QStringLiteral("FindLast"))
        .Method<D, &D::FindNext>(QStringLiteral("FindNext"))
        .Method<D, &D::FindPrior>(QStringLiteral("FindPrior"))
        .Method<D, &D::First>(QStringLiteral("First"))
        .Method<D, Db_FreeBookmark_101>(QStringLiteral("FreeBookmark"))
        .Method<D, Db_GetBookmark_102>(QStringLiteral("GetBookmark"))
        .Method<D, &TDataSet_GetCurrentRecord>(QStringLiteral("GetCurrentRecord"))
        .Method<D, &TDataSet_GetFieldList>(QStringLiteral("GetFieldList"))
        .Method<D, &D::GetFieldNames>(QStringLiteral("GetFieldNames"))
        .Method<D, Db_GotoBookmark_103>(QStringLiteral("GotoBookmark"))
        .Method<D, &D::Insert>(QStringLiteral("Insert"))
        .Get(D::StaticClass(), QStringLiteral("InsertRecord"), &TDataSet_InsertRecord, 1)
        .Method<D, &D::IsEmpty>(QStringLiteral("IsEmpty"))
        .Method<D, Db_IsLinkedTo_104>(QStringLiteral("IsLinkedTo"))
        .Method<D, Db_IsSequenced_105>(QStringLiteral("IsSequenced"))
        .Method<D, &D::Last>(QStringLiteral("Last"))
        .Method<D, &D::Locate>(QStringLiteral("Locate"))
        .Method<D, &D::Lookup>(QStringLiteral("Lookup"))
        .Method<D, &D::MoveBy>(QStringLiteral("MoveBy"))
        .Method<D, &D::Next>(QStringLiteral("Next"))
        .Method<D, &D::Open>(QStringLiteral("Open"))
        .Method<D, &D::Post>(QStringLiteral("Post"))
        .Method<D, &D::Prior>(QStringLiteral("Prior"))
        .Method<D, &TDataSet_Refresh>(QStringLiteral("Refresh"))
        .Method<D, Db_Resync_106>(QStringLiteral("Resync"))
        .Get(D::StaticClass(), QStringLiteral("SetFields"), &TDataSet_SetFields, 1)
        .Method<D, Db_Translate_107>(QStringLiteral("Translate"))
        .Method<D, Db_UpdateCursorPos_108>(QStringLiteral("UpdateCursorPos"))
        .Method<D, Db_UpdateRecord_109>(QStringLiteral("UpdateRecord"))
        .Read<D, &D::BOF>(QStringLiteral("BOF"))
        .Read<D, &D::BookmarkBytes>(QStringLiteral("Bookmark"))
        .Write<D, &D::SetBookmarkBytes>(QStringLiteral("Bookmark"))
        .Read<D, &D::CanModify>(QStringLiteral("CanModify"))
        .Read<D, &D::DataSource>(QStringLiteral("DataSource"))
        .Read<D, &D::DefaultFields>(QStringLiteral("DefaultFields"))
        .Read<D, Db_Designer_110>(QStringLiteral("Designer"))
        .Read<D, &D::Eof>(QStringLiteral("EOF"))
        .Read<D, &D::FieldCount>(QStringLiteral("FieldCount"))
        .Read<D, &D::FieldDefs>(QStringLiteral("FieldDefs"))
        .Write<D, &D::SetFieldDefs>(QStringLiteral("FieldDefs"))
        .IndexedRead<D, &D::Fields>(QStringLiteral("Fields"))
        .DefaultIndexed<D, &D::FieldValue, &D::SetFieldValue>(QStringLiteral("FieldValues"))
        .Read<D, &D::Found>(QStringLiteral("Found"))
        .Read<D, &D::Modified>(QStringLiteral("Modified"))
        .Read<D, &D::RecordCount>(QStringLiteral("RecordCount"))
        .Read<D, &D::RecNo>(QStringLiteral("RecNo"))
        .Write<D, &D::SetRecNo>(QStringLiteral("RecNo"))
        .Read<D, Db_RecordSize_111>(QStringLiteral("RecordSize"))
        .Read<D, &D::State>(QStringLiteral("State"))
        .Read<D, &D::Filter>(QStringLiteral("Filter"))
        .Write<D, &D::SetFilter>(QStringLiteral("Filter"))
        .Read<D, &D::Filtered>(QStringLiteral("Filtered"))
        .Write<D, &D::SetFiltered>(QStringLiteral("Filtered"))
        .Read<D, &D::FilterOptions>(QStringLiteral("FilterOptions"))
        .Write<D, &D::SetFilterOptions>(QStringLiteral("FilterOptions"))
        .Read<D, &D::Active>(QStringLiteral("Active"))
        .Write<D, &D::SetActive>(QStringLiteral("Active"))
        .Read<D, Db_AutoCalcFields_112>(QStringLiteral("AutoCalcFields"))
        .Write<D, Db_AutoCalcFields_113>(QStringLiteral("AutoCalcFields"));

    // 11. Event types.
    u.Event<TField *>(QStringLiteral("TFieldNotifyEvent"))
        .Event<TField *, QString &, bool>(QStringLiteral("TFieldGetTextEvent"))
        .Event<TField *, const QString &>(QStringLiteral("TFieldSetTextEvent"))
        .Event<TObject *, TField *>(QStringLiteral("TDataChangeEvent"))
        .Event<TDataSet *>(QStringLiteral("TDataSetNotifyEvent"))
        .Handler(QStringLiteral("TDataSetErrorEvent"), &TInterpreterDbEvent::Create,
                 EventCode(&TInterpreterDbEvent::DataSetErrorEvent))
        .Event<TDataSet *, bool &>(QStringLiteral("TFilterRecordEvent"));
    // 12. Outside the adapter: the classes streams find by name.
    DQRegisterDbStreamClasses();
}

const TUnitSource DbSource{u"Db", &BuildDbUnit};

const TUnit &DbUnit()
{
    static const TUnit unit(DbSource);
    return unit;
}

// The classes components read from a stream find by name.
void DQRegisterDbStreamClasses()
{
    RegisterClasses({TStringField::StaticClass(), TNumericField::StaticClass(), TIntegerField::StaticClass(),
                     TSmallintField::StaticClass(), TWordField::StaticClass(), TAutoIncField::StaticClass(),
                     TFloatField::StaticClass(), TCurrencyField::StaticClass(), TBooleanField::StaticClass(),
                     TDateTimeField::StaticClass(), TDateField::StaticClass(), TTimeField::StaticClass(),
                     TBinaryField::StaticClass(), TBytesField::StaticClass(), TVarBytesField::StaticClass(),
                     TBCDField::StaticClass(), TBlobField::StaticClass(), TMemoField::StaticClass(),
                     TGraphicField::StaticClass(), TDataSource::StaticClass(), TCheckConstraint::StaticClass(),
                     TCheckConstraints::StaticClass()});
}

} // namespace DQBind
