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

// Makes the data layer usable from report scripts. BuildDbUnit fills a TUnit with constants,
// classes, properties, methods and event types, and each class entry points either at a data layer
// method or at a small adapter function defined above it. Arguments arrive as Variants and pass
// through TConv, for which the specialisations here add enumeration bounds, currency, handle and
// alignment conversions. Calls in the other direction, from a data set error to a script handler,
// go through TInterpreterDbEvent. DbUnit builds the unit once on first use, and the last step of
// the build registers the field and source classes for component streams.
template <>
struct TEnumRange<TFieldType>
{
    // The bounds run from ftUnknown to ftGuid, which is wider than the list of ftXxx constants in
    // BuildDbUnit: those names end at ftCursor.
    static constexpr int64_t Low = ftUnknown;
    static constexpr int64_t High = ftGuid;
};
// The upper bound is fkAggregate, one of the kinds without a named constant in BuildDbUnit, where
// the fkXxx names end at fkInternalCalc.
template <>
struct TEnumRange<TFieldKind>
{
    static constexpr int64_t Low = fkData;
    static constexpr int64_t High = fkAggregate;
};
// These bounds matter on the way back from a script: DataSetErrorEvent converts the handler's
// third argument to a TDataAction through TConv.
template <>
struct TEnumRange<TDataAction>
{
    static constexpr int64_t Low = daFail;
    static constexpr int64_t High = daRetry;
};
// The mode decides in TDbBlobStream whether the field's bytes are loaded at the start and whether
// they are stored at the end.
template <>
struct TEnumRange<TBlobStreamMode>
{
    static constexpr int64_t Low = bmRead;
    static constexpr int64_t High = bmReadWrite;
};
// The state range reaches dsOpening, although the dsXxx constants given to scripts stop at
// dsCurValue.
template <>
struct TEnumRange<TDataSetState>
{
    static constexpr int64_t Low = dsInactive;
    static constexpr int64_t High = dsOpening;
};

// A currency value: a count of 1/10000.
struct TDbCurrency
{
    // Held as an integer so that four decimals are exact: 12.5 is stored as 125000 and 0.0001 as
    // 1.
    int64_t Scaled = 0;
};
// Both directions move the scaled integer itself, so a currency value does not pass through a
// floating-point number between the Variant and the adapter. Rounding takes place only where a
// field's double is read or written, as in TField_Read_AsCurrency.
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
    // Zero is the default. The number has a meaning only for the data set that gave it out, so it
    // must go back to the same data set.
    int32_t Handle = 0;
};
template <>
struct TConv<TDbHandle>
{
    static TDbHandle From(const Variant &V)
    {
        // The pointer is only a carrier for the number. It is turned back into an integer here and
        // must not be dereferenced.
        const auto p = reinterpret_cast<intptr_t>(V2P(V));
        // Checked before the cast to 32 bits. On a 64-bit platform the value 0x100000005 would
        // otherwise be cut to 5 and could match another handle. Negative values are refused as
        // well.
        if (p < 0 || p > INT32_MAX)
            throw EDatabaseError(QStringLiteral("Invalid bookmark or record buffer"));
        return {int32_t(p)};
    }
    // The reverse of From: handle 7 leaves as the pointer value 7. Widening to intptr_t first
    // makes the integer as wide as a pointer before the cast.
    static Variant To(TDbHandle V) { return P2V(reinterpret_cast<void *>(intptr_t(V.Handle))); }
};

// The alignment ordinal: taLeftJustify, taRightJustify, taCenter.
struct TDbAlignment
{
    // Kept as a plain ordinal because the field stores its Alignment in the same form; the range
    // is enforced in TConv when a script supplies the value.
    uint8_t Value = 0;
};
template <>
struct TConv<TDbAlignment>
{
    static TDbAlignment From(const Variant &V)
    {
        const int64_t v = ToInt64(V);
        // The test runs on the 64-bit value, before it is narrowed to uint8_t. A script value of
        // 256 would become 0 after narrowing and pass as left alignment; here it is reported as
        // outside 0 to 2.
        if (v < 0 || v > 2)
            RangeError(v, 0, 2);
        return {uint8_t(v)};
    }
    static Variant To(TDbAlignment V) { return Variant(int32_t(V.Value)); }
};

// Declared ahead of the unnamed namespace because BuildDbUnit calls it and the definition stands
// at the end. The declaration must stay outside that namespace, or it would name a different
// function.
void DQRegisterDbStreamClasses();

namespace {

// --- Event bridges ------------------------------------------------------------

class TInterpreterDbEvent : public TInterpreterEvent
{
public:
    using TInterpreterEvent::TInterpreterEvent;
    // Factory passed to the unit together with DataSetErrorEvent for TDataSetErrorEvent. Both must
    // refer to this class, since DataSetErrorEvent casts the object it receives back to
    // TInterpreterDbEvent without a check.
    static TInterpreterEvent *Create(TInterpreterExpression *AOwner, TObject *AInstance, const QString &AUnitName,
                                     const QString &AFunctionName, const QString &APropName)
    {
        return new TInterpreterDbEvent(AOwner, AInstance, AUnitName, AFunctionName, APropName);
    }
    // The error reaches the script as an exception object of the database
    // error class that lives for the call.
    static void DataSetErrorEvent(TObject *Self, TDataSet *DataSet, EDatabaseError *E, TDataAction &Action)
    {
        // Self is the bridge object, not the component that raised the event; the data set comes
        // as a parameter of its own.
        auto *bridge = static_cast<TInterpreterDbEvent *>(Self);
        // The unique_ptr frees the script's exception object when this function returns, so a
        // handler may use it during the call but must not keep a reference to it. With a null E it
        // stays empty and the script receives a nil object.
        std::unique_ptr<TScriptExceptionObject> error;
        if (E)
            error = std::make_unique<TScriptExceptionObject>(ScriptExceptionClass(QStringLiteral("EDatabaseError")),
                                                             E->Message());
        // The argument order fixes the positions used afterwards: 0 is the data set, 1 the error,
        // 2 the action. The action goes out as its ordinal, for example daAbort as 1.
        bridge->CallFunction(nullptr, {O2V(DataSet), O2V(error.get()), Variant(int32_t(Action))});
        // The arguments are fetched after the call because the handler may have changed the third
        // one. That slot is the only way its choice gets back to the data layer.
        TInterpreterArgs *args = bridge->GetArgs();
        // With fewer than three arguments there is no slot to read, and Action keeps the value the
        // caller set. A number outside the TDataAction range does not count as an answer but goes
        // through TConv like any other script value.
        if (args->Count > 2)
            Action = TConv<TDataAction>::From(args->Values[2]);
    }
};

// --- Data set members that take or give more than a plain value ------------------

void DataSet_ArrayRecord(TInterpreterArgs &Args, TDataSet *DS)
{
    // Unpacks the script's open array in argument 0. OA and OAS are read in the loop below, so
    // this has to come first.
    Args.OpenArray(0);
    for (int32_t i = 0; i < Args.OAS; ++i) {
        // The count is tested as the loop goes, not up front. With five fields and six values,
        // fields 0 to 4 are already set when the sixth value raises the error, and the caller's
        // Post is not reached.
        if (i >= DS->FieldCount())
            throw EDatabaseError(QStringLiteral("Too many values: the dataset has %1 fields").arg(DS->FieldCount()));
        // An element without a value pointer is written as Null. It still uses up its position, so
        // the values after it keep their fields.
        const Variant *v = (*Args.OA)[size_t(i)].Value;
        DS->Fields(i)->SetAsVariant(v ? *v : Variant::Null());
    }
}

// Append opens the new record, the array fills it, and Post stores it; the order is fixed, since
// the fields are set on the record that Append opened. The result Variant is not touched because
// the script method has no result.
void TDataSet_AppendRecord(Variant &, TInterpreterArgs &Args)
{
    auto *ds = Self<TDataSet>(Args);
    ds->Append();
    DataSet_ArrayRecord(Args, ds);
    ds->Post();
}

// The same three steps as AppendRecord, with Insert in place of Append to open the record.
void TDataSet_InsertRecord(Variant &, TInterpreterArgs &Args)
{
    auto *ds = Self<TDataSet>(Args);
    ds->Insert();
    DataSet_ArrayRecord(Args, ds);
    ds->Post();
}

// Changes the current record and, unlike AppendRecord and InsertRecord, does not post. The data
// set stays in its editing state, and the script decides between Post and Cancel.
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
    // The mode splits into two questions. bmRead and bmReadWrite start with the field's present
    // bytes, while bmWrite starts empty; bmWrite and bmReadWrite store the result on destruction,
    // while bmRead does not.
    TDbBlobStream(TField *Field, TBlobStreamMode Mode) : FField(Field), FMode(Mode)
    {
        // A null field gives an empty stream rather than an error, and the destructor then finds
        // no field to store to.
        if (Mode != bmWrite && Field) {
            const QByteArray bytes = Field->AsBytes();
            WriteBuffer(bytes.constData(), bytes.size());
            // Writing the bytes leaves the position at their end. Without the rewind, the script's
            // first read would find nothing.
            SetPosition(0);
        }
    }
    // Storing happens only here, so a script that writes a blob must free the stream before it
    // posts the record. After Post the state is no longer an editing one and the bytes are
    // dropped.
    ~TDbBlobStream() override
    {
        TField *f = FField.Get();
        // The field is asked for again at this point because it may have gone, or been detached
        // from its data set, while the script held the stream.
        if (FMode == bmRead || !f || !f->DataSet())
            return;
        const TDataSetState s = f->DataSet()->State();
        // Outside edit and insert there is no record under change to receive the bytes, so they
        // are discarded silently.
        if (s != dsEdit && s != dsInsert)
            return;
        try {
            // The whole stream is stored, whatever the position the script left it at: the size is
            // taken first, then the position is set to 0. A bmWrite stream that was never written
            // to therefore stores an empty value.
            const int64_t size = Size();
            // The buffer can stay uninitialised because ReadBuffer is asked for exactly its size.
            QByteArray bytes(qsizetype(size), Qt::Uninitialized);
            SetPosition(0);
            ReadBuffer(bytes.data(), size);
            f->SetAsBytes(bytes);
        } catch (...) {
            // A destructor cannot report: the field keeps its value.
        }
    }

private:
    // A reference object instead of a plain pointer, since the script controls how long the stream
    // lives and it may outlast the field.
    TObjectRef<TField> FField;
    TBlobStreamMode FMode;
};

// The data set argument is not used: the stream goes by the field and, when it is freed, by the
// data set the field belongs to then. DQScriptCreated marks the new stream as an object created
// for the script.
TStream *TDataSet_CreateBlobStream(TDataSet *, TField *Field, TBlobStreamMode Mode)
{
    return DQScriptCreated(new TDbBlobStream(Field, Mode));
}

// Outside edit and insert mode this raises an error before touching a field. Read-only fields are
// passed over and keep their values, so the record is not necessarily blank afterwards.
void TDataSet_ClearFields(TDataSet *DS)
{
    if (DS->State() != dsEdit && DS->State() != dsInsert)
        throw EDatabaseError(QStringLiteral("Dataset not in edit or insert mode"));
    for (int32_t i = 0; i < DS->FieldCount(); ++i)
        if (!DS->Fields(i)->ReadOnly)
            DS->Fields(i)->Clear();
}

// The string argument is accepted for the call's signature but not filled. The result only tells
// whether there is a current record: the data set is open and has rows.
bool TDataSet_GetCurrentRecord(TDataSet *DS, const QString &) { return DS->Active() && !DS->IsEmpty(); }

void TDataSet_GetFieldList(TDataSet *DS, TList *List, const QString &FieldNames)
{
    // The names are resolved before the list is looked at, so FieldList handles an unsuitable name
    // in the same way even when no list was passed.
    const std::vector<TField *> fields = DS->FieldList(FieldNames);
    // The list receives pointers to the data set's own fields, not copies. Existing entries stay,
    // as the fields are added behind them.
    if (List)
        for (TField *f : fields)
            List->Add(f);
}

// Runs the query again and tries to keep the place by row number, not by key. If rows were added
// or removed before the current one, the same number may show another record.
void TDataSet_Refresh(TDataSet *DS)
{
    // Comes first so that a pending edit is dealt with before the rows are replaced.
    DS->CheckBrowseMode();
    // Must be read before the query is reopened, because the position is not expected to survive
    // that.
    const int32_t rec = DS->RecNo();
    DS->Query()->Open();
    // Row numbers start at 1 here. At row 7, a refresh that returns nine rows goes back to row 7,
    // while one that returns five rows goes to the first. A number of 0 or below also leads to the
    // first row.
    if (rec > 0 && rec <= DS->RecordCount())
        DS->SetRecNo(rec);
    else
        DS->First();
}

// The sum of the fields' data sizes, limited to what a Word can hold: sizes 4, 8 and 20 give 32,
// and a total of 70000 is reported as 65535 instead of wrapping round to 4464.
Word TDataSet_Read_RecordSize(TDataSet *DS)
{
    int32_t size = 0;
    for (int32_t i = 0; i < DS->FieldCount(); ++i)
        size += DS->Fields(i)->DataSize();
    return Word(uint16_t(std::min(size, 65535)));
}

// Bookmarks and record buffers travel as handles of the data set's tables.
TDbHandle TDataSet_ActiveBuffer(TDataSet *DS) { return TDbHandle{DS->ActiveBuffer()}; }
// The handle has passed only the numeric range check in TConv by now. Whether it belongs to a
// bookmark is for the data set to decide.
bool TDataSet_BookmarkValid(TDataSet *DS, TDbHandle H) { return DS->BookmarkValid(H.Handle); }
int32_t TDataSet_CompareBookmarks(TDataSet *DS, TDbHandle A, TDbHandle B)
{
    return DS->CompareBookmarks(A.Handle, B.Handle);
}
// Handles are not freed by the Variant that carries them, so a script that takes one with
// GetBookmark gives it back here.
void TDataSet_FreeBookmark(TDataSet *DS, TDbHandle H) { DS->FreeBookmark(H.Handle); }
TDbHandle TDataSet_GetBookmark(TDataSet *DS) { return TDbHandle{DS->GetBookmark()}; }
void TDataSet_GotoBookmark(TDataSet *DS, TDbHandle H) { DS->GotoBookmark(H.Handle); }

// Disabling is counted, so the result stays true until each DisableControls has been matched by an
// EnableControls.
bool TDataSet_ControlsDisabled(TDataSet *DS) { return DS->ControlsDisabledCount() > 0; }
// A nil source gives false. The test compares the data set the source points at directly and
// follows no further links.
bool TDataSet_IsLinkedTo(TDataSet *DS, TDataSource *Source) { return Source && Source->DataSet() == DS; }
// The rows' numbers follow their order; cursor and text translation are
// the query's, so these calls have nothing to do.
bool TDataSet_IsSequenced(TDataSet *) { return true; }
void TDataSet_CursorPosChanged(TDataSet *) {}
void TDataSet_UpdateCursorPos(TDataSet *) {}
void TDataSet_Translate(TDataSet *, const QString &, const QString &, bool) {}
// The modes are ignored and nothing is fetched again. Only the check for a closed data set
// remains, so a script still gets the error in that case.
void TDataSet_Resync(TDataSet *DS, TResyncModes)
{
    if (!DS->Active())
        throw EDatabaseError(QStringLiteral("Cannot perform this operation on a closed dataset"));
}
// Checks the state and does nothing more: in edit or insert mode the call returns without changing
// the record.
void TDataSet_UpdateRecord(TDataSet *DS)
{
    if (DS->State() != dsEdit && DS->State() != dsInsert)
        throw EDatabaseError(QStringLiteral("Dataset not in edit or insert mode"));
}
// Scripts can read the property but get nil, as there is no designer to hand out.
TObject *TDataSet_Read_Designer(TDataSet *) { return nullptr; }
bool TDataSet_Read_AutoCalcFields(TDataSet *DS) { return DS->AutoCalcFields; }
void TDataSet_Write_AutoCalcFields(TDataSet *DS, bool V) { DS->AutoCalcFields = V; }

// --- Field members ---------------------------------------------------------------

bool TField_GetData(TField *F, TDbHandle Buffer)
{
    if (!F->DataSet())
        throw EDatabaseError(QStringLiteral("Field '%1' has no dataset").arg(F->DisplayName()));
    const int row = F->DataSet()->BufferRow(Buffer.Handle);
    return !F->DataSet()->Query()->Cell(row, F->DataSet()->Query()->FindField(F->FieldName())).IsNull();
}

// The buffer names the row to take the value from: the query's cell there becomes the field's raw
// value. For a buffer that stands for row 3, the field receives its own column's value of row 3.
void TField_SetData(TField *F, TDbHandle Buffer)
{
    if (!F->DataSet())
        throw EDatabaseError(QStringLiteral("Field '%1' has no dataset").arg(F->DisplayName()));
    // Resolved before the field is changed, so a handle the data set refuses leaves the field as
    // it was.
    const int row = F->DataSet()->BufferRow(Buffer.Handle);
    F->SetRawValue(F->DataSet()->Query()->Cell(row, F->DataSet()->Query()->FindField(F->FieldName())));
}

// The buffer is resolved only when the field has a data set, and the row found is not used
// further. The handler receives the field itself, so it judges the field's value, not the
// buffer's.
void TField_Validate(TField *F, TDbHandle Buffer)
{
    if (F->DataSet())
        F->DataSet()->BufferRow(Buffer.Handle);
    F->OnValidate(F);
}

void TField_Assign(TField *F, TPersistent *Source)
{
    // The cast gives null both for a nil source and for an object that is no field, so these two
    // cases are told apart below. Between fields the raw value is copied without going through
    // text; names and display settings are not copied.
    if (auto *other = dynamic_cast<TField *>(Source)) {
        F->SetRawValue(other->RawValue());
        return;
    }
    // Assigning nil clears the field. It has to be tested before the last line, which is meant for
    // a real object of some other class.
    if (!Source) {
        F->Clear();
        return;
    }
    // The qualified name calls TComponent's own version directly and bypasses any override, so
    // this adapter is not entered again by that route.
    F->TComponent::Assign(Source);
}

// Looks at the first character only: for "12" the answer is the one for "1".
bool TField_IsValidChar(TField *F, const QString &Ch)
{
    // An empty text has no character that could be refused.
    return Ch.isEmpty() || F->IsValidChar(Ch[0]);
}

// Reads the current row's cell from the query instead of asking the field, which is what separates
// it from Value, NewValue and CurValue: those three go through AsVariant.
Variant TField_Read_OldValue(TField *F)
{
    TDataSet *ds = F->DataSet();
    if (!ds || !ds->Active())
        throw EDatabaseError(QStringLiteral("Field '%1' has no open dataset").arg(F->DisplayName()));
    // A record being inserted has no earlier value, and the query's current row would be some
    // other record, so the answer is Null.
    if (ds->State() == dsInsert)
        return Variant::Null();
    TDBQuery *q = ds->Query();
    return DQDbToVariant(q->Cell(q->RecNo(), q->FindField(F->FieldName())));
}

// A fixed answer: scripts can read the property, but index membership is not looked up.
bool TField_Read_IsIndexField(TField *) { return false; }
void TField_Write_LookupDataSet(TField *F, TDataSet *V) { F->LookupDataSet = V; }
// A fixed 0, since a field here is found by name in the query and not by a byte position in a
// record.
int32_t TField_Read_Offset(TField *) { return 0; }
bool TField_Read_HasConstraints(TField *F) { return F->HasConstraints(); }
int32_t TField_Read_Index(TField *F) { return F->Index(); }
void TField_Write_Index(TField *F, int32_t V) { F->SetIndex(V); }

// Subclass values.
QString TStringField_Read_Value(TField *F) { return F->AsString(); }
// A null value is the empty text; the text is kept whole (the database
// holds UTF-8).
// The text members take no null (the variant conversion error), unlike
// a string field's Value.
void TField_Write_AsString(TField *F, const Variant &V) { F->SetAsString(V.AsString()); }
void TField_Write_Text(TField *F, const Variant &V) { F->SetText(V.AsString()); }
// Null and unassigned values are caught before the conversion to text, so assigning Null from a
// script is accepted here, where AsString and Text would refuse it. It stores a null QString, not
// the text of a Variant.
void TStringField_Write_Value(TField *F, const Variant &V) { F->SetAsString(V.IsNull() || V.IsEmpty() ? QString() : VarToStr(V)); }
DateTime TDateTimeField_Read_Value(TField *F) { return DateTime(F->AsDateTime()); }
// Takes a double, so a script may assign either a date or a plain number. The value is passed on
// as it is and no date range is checked here.
void TDateTimeField_Write_Value(TField *F, double V) { F->SetAsFloat(V); }
// The field's double is scaled and rounded to the nearest 1/10000: 1.23456 becomes 12345.6 and
// then 12346, which is 1.2346. Rounding instead of truncating matters because a decimal such as
// 0.07 has no exact double and could otherwise lose its last unit.
TDbCurrency TField_Read_AsCurrency(TField *F) { return {int64_t(std::llround(F->AsFloat() * 10000.0))}; }
// The reverse of the read: 12346 is stored as 1.2346. Since the field receives a double, the
// exactness of the scaled integer ends here.
void TField_Write_AsCurrency(TField *F, TDbCurrency V) { F->SetAsFloat(double(V.Scaled) / 10000.0); }
DateTime TField_Read_AsDateTime(TField *F) { return DateTime(F->AsDateTime()); }
void TField_Write_AsDateTime(TField *F, double V) { F->SetAsFloat(V); }
QByteArray TBlobField_Read_Value(TField *F) { return F->AsBytes(); }
void TBlobField_Write_Value(TField *F, const QByteArray &V) { F->SetAsBytes(V); }
// Fetches the whole value to count its bytes, so on a large blob this costs as much as reading
// Value.
int32_t TBlobField_Read_BlobSize(TField *F) { return int32_t(F->AsBytes().size()); }

// A field is itself a TFieldExtras, so this only narrows the view to the settings the subclasses
// share. MaxValue, for example, is one member, whichever field class exposes it.
TFieldExtras &Extras(TField *F) { return *F; }

// One getter for plain settings, chosen at compile time by a member pointer such as
// &X::DisplayFormat. The auto return type gives a copy, so a caller cannot change the field
// through the result.
template <auto Member>
auto ExtraGet(TField *F)
{
    return Extras(F).*Member;
}
// T is written out in each registration because it sets the type a script value is converted to,
// for instance double for MaxValue and int32_t for Precision. No range is checked and no redraw or
// reformat is started here.
template <auto Member, class T>
void ExtraSet(TField *F, T V)
{
    Extras(F).*Member = V;
}


// Calls with nothing to do, and the published settings the data layer
// keeps but does not apply.
void TField_FocusControl(TField *) {}
bool TField_IsBlob(TField *F) { return F->IsBlob(); }
void TField_RefreshLookupList(TField *) {}
QString TField_Read_AttributeSet(TField *F) { return F->AttributeSet; }
void TField_Write_AttributeSet(TField *F, const QString &V) { F->AttributeSet = V; }
bool TField_Read_Calculated(TField *F) { return F->FieldKind == fkCalculated; }
// Writing False makes the field a data field whatever it was before: on a lookup field, Calculated
// := False also ends the lookup. Lookup behaves the same way towards calculated fields.
void TField_Write_Calculated(TField *F, bool V) { F->FieldKind = V ? fkCalculated : fkData; }
QString TField_Read_EditMask(TField *F) { return F->EditMask; }
void TField_Write_EditMask(TField *F, const QString &V) { F->EditMask = V; }
// Gives the same text as EditMask. It has no setter of its own.
QString TField_Read_EditMaskPtr(TField *F) { return F->EditMask; }
bool TField_Read_Lookup(TField *F) { return F->FieldKind == fkLookup; }
void TField_Write_Lookup(TField *F, bool V) { F->FieldKind = V ? fkLookup : fkData; }
int32_t TField_Read_Size(TField *F) { return F->Size; }
void TField_Write_Size(TField *F, int32_t V) { F->Size = V; }
TDbAlignment TField_Read_Alignment(TField *F) { return TDbAlignment{F->Alignment}; }
// The value is within 0 to 2 here, because TConv<TDbAlignment> refuses others before the adapter
// is called.
void TField_Write_Alignment(TField *F, TDbAlignment V) { F->Alignment = V.Value; }
QString TField_Read_CustomConstraint(TField *F) { return F->CustomConstraint; }
void TField_Write_CustomConstraint(TField *F, const QString &V) { F->CustomConstraint = V; }
QString TField_Read_ConstraintErrorMessage(TField *F) { return F->ConstraintErrorMessage; }
void TField_Write_ConstraintErrorMessage(TField *F, const QString &V) { F->ConstraintErrorMessage = V; }
QString TField_Read_DefaultExpression(TField *F) { return F->DefaultExpression; }
void TField_Write_DefaultExpression(TField *F, const QString &V) { F->DefaultExpression = V; }
QString TField_Read_DisplayLabel(TField *F) { return F->DisplayLabel; }
void TField_Write_DisplayLabel(TField *F, const QString &V) { F->DisplayLabel = V; }
int32_t TField_Read_DisplayWidth(TField *F) { return F->DisplayWidth; }
void TField_Write_DisplayWidth(TField *F, int32_t V) { F->DisplayWidth = V; }
TFieldKind TField_Read_FieldKind(TField *F) { return F->FieldKind; }
void TField_Write_FieldKind(TField *F, TFieldKind V) { F->FieldKind = V; }
QString TField_Read_ImportedConstraint(TField *F) { return F->ImportedConstraint; }
void TField_Write_ImportedConstraint(TField *F, const QString &V) { F->ImportedConstraint = V; }
// The field keeps the lookup data set in a reference object, and Get takes the plain pointer out
// of it. A null result means that there is no data set to look in.
TDataSet *TField_Read_LookupDataSet(TField *F) { return F->LookupDataSet.Get(); }
QString TField_Read_LookupKeyFields(TField *F) { return F->LookupKeyFields; }
void TField_Write_LookupKeyFields(TField *F, const QString &V) { F->LookupKeyFields = V; }
QString TField_Read_LookupResultField(TField *F) { return F->LookupResultField; }
void TField_Write_LookupResultField(TField *F, const QString &V) { F->LookupResultField = V; }
QString TField_Read_KeyFields(TField *F) { return F->KeyFields; }
void TField_Write_KeyFields(TField *F, const QString &V) { F->KeyFields = V; }
bool TField_Read_LookupCache(TField *F) { return F->LookupCache; }
void TField_Write_LookupCache(TField *F, bool V) { F->LookupCache = V; }
QString TField_Read_Origin(TField *F) { return F->Origin; }
void TField_Write_Origin(TField *F, const QString &V) { F->Origin = V; }
bool TField_Read_ReadOnly(TField *F) { return F->ReadOnly; }
void TField_Write_ReadOnly(TField *F, bool V) { F->ReadOnly = V; }
bool TField_Read_Required(TField *F) { return F->Required; }
void TField_Write_Required(TField *F, bool V) { F->Required = V; }
bool TField_Read_Visible(TField *F) { return F->Visible; }
void TField_Write_Visible(TField *F, bool V) { F->Visible = V; }

// An integer field's range is whole; a BCD field's is a currency value.
int32_t TIntegerField_Read_MaxValue(TField *F) { return int32_t(Extras(F).MaxValue); }
void TIntegerField_Write_MaxValue(TField *F, int32_t V) { Extras(F).MaxValue = V; }
int32_t TIntegerField_Read_MinValue(TField *F) { return int32_t(Extras(F).MinValue); }
void TIntegerField_Write_MinValue(TField *F, int32_t V) { Extras(F).MinValue = V; }
// Uses the same 1/10000 scaling as the value: a stored limit of 1.5 reads as 15000 units. It
// converts on each access because the shared member is a double.
TDbCurrency TBCDField_Read_MaxValue(TField *F) { return TDbCurrency{int64_t(std::llround(Extras(F).MaxValue * 10000))}; }
void TBCDField_Write_MaxValue(TField *F, TDbCurrency V) { Extras(F).MaxValue = double(V.Scaled) / 10000; }
TDbCurrency TBCDField_Read_MinValue(TField *F) { return TDbCurrency{int64_t(std::llround(Extras(F).MinValue * 10000))}; }
void TBCDField_Write_MinValue(TField *F, TDbCurrency V) { Extras(F).MinValue = double(V.Scaled) / 10000; }

void TBlobField_Clear(TBlobField *B) { B->Clear(); }
bool TBlobField_IsBlob(TBlobField *B) { return B->IsBlob(); }
void TBlobField_SetFieldType(TBlobField *B, TFieldType T) { B->SetFieldType(T); }
bool TBlobField_Read_Modified(TBlobField *B) { return B->Modified; }
void TBlobField_Write_Modified(TBlobField *B, bool V) { B->Modified = V; }
// Does the same as the SetFieldType method, so that changing BlobType and calling the method
// cannot drift apart.
void TBlobField_Write_BlobType(TBlobField *B, TFieldType T) { B->SetFieldType(T); }

// --- Definitions ---------------------------------------------------------------

void TFieldDef_Create(Variant &Value, TInterpreterArgs &Args)
{
    // The owner's class is checked before the downcast. A nil owner is allowed and is what makes
    // the new definition the script's own.
    auto *owner = static_cast<TFieldDefs *>(CheckedObject(Args.Values[0], TFieldDefs::StaticClass()));
    const QString name = VarToStr(Args.Values[1]);
    const TFieldType type = TConv<TFieldType>::From(Args.Values[2]);
    auto *d = new TFieldDef(owner, name, type, ToInt32(Args.Values[3]), Args.Values[4].AsBoolean(),
                            ToInt32(Args.Values[5]));
    // An item of a collection belongs to it; one without is the script's.
    Value = O2V(owner ? d : DQScriptCreated(d));
}

// Follows TFieldDef_Create with four arguments: owner, name, fields and options.
void TIndexDef_Create(Variant &Value, TInterpreterArgs &Args)
{
    auto *owner = static_cast<TIndexDefs *>(CheckedObject(Args.Values[0], TIndexDefs::StaticClass()));
    auto *d = new TIndexDef(owner, VarToStr(Args.Values[1]), VarToStr(Args.Values[2]),
                            TConv<TIndexOptions>::From(Args.Values[3]));
    // A definition given to a collection is freed by it, so it must not also be handed to the
    // script as its property.
    Value = O2V(owner ? d : DQScriptCreated(d));
}

void TFieldDefs_Assign(TFieldDefs *D, TFieldDefs *Source) { D->AssignDefs(Source); }

// Copies definitions one by one, so the two collections share no items afterwards. A nil source
// simply empties the target.
void TIndexDefs_Assign(TIndexDefs *D, TIndexDefs *Source)
{
    // Must come before Clear. Assigning a collection to itself would otherwise empty it and then
    // copy nothing.
    if (Source == D)
        return;
    D->Clear();
    if (!Source)
        return;
    for (int32_t i = 0; i < Source->Count(); ++i) {
        TIndexDef *s = Source->Items(i);
        // Passing D as the owner puts the copy into D. The constructor takes only name, fields and
        // options, so the other settings are copied one at a time below; a new setting on
        // TIndexDef needs a line here too.
        auto *d = new TIndexDef(D, s->Name(), s->Fields(), s->Options());
        d->SetSource(s->Source());
        d->SetExpression(s->Expression());
        d->CaseInsFields = s->CaseInsFields;
        d->DescFields = s->DescFields;
        d->GroupingLevel = s->GroupingLevel;
    }
}

void TCheckConstraints_Write_Items(TCheckConstraints *C, int32_t Index, TCheckConstraint *Value)
{
    C->SetItems(Index, Value);
}

// Add returns the general item type, and the cast relies on this collection creating only
// TCheckConstraint items.
TCheckConstraint *TCheckConstraints_Add(TCheckConstraints *C) { return static_cast<TCheckConstraint *>(C->Add()); }

QString TFieldDef_Read_Name(TFieldDef *D) { return D->Name(); }
void TFieldDefs_Clear(TFieldDefs *D) { D->Clear(); }
int32_t TFieldDefs_IndexOf(TFieldDefs *D, const QString &Name) { return D->IndexOf(Name); }
int32_t TFieldDefs_Read_Count(TFieldDefs *D) { return D->Count(); }
TFieldDef *TFieldDefs_Read_Items(TFieldDefs *D, int32_t Index) { return D->Items(Index); }

QString TIndexDef_Read_Expression(TIndexDef *D) { return D->Expression(); }
QString TIndexDef_Read_Fields(TIndexDef *D) { return D->Fields(); }
QString TIndexDef_Read_Name(TIndexDef *D) { return D->Name(); }
QString TIndexDef_Read_Source(TIndexDef *D) { return D->Source(); }
void TIndexDefs_Clear(TIndexDefs *D) { D->Clear(); }
int32_t TIndexDefs_IndexOf(TIndexDefs *D, const QString &Name) { return D->IndexOf(Name); }
int32_t TIndexDefs_Read_Count(TIndexDefs *D) { return D->Count(); }
TIndexDef *TIndexDefs_Read_Items(TIndexDefs *D, int32_t Index) { return D->Items(Index); }

void TCheckConstraint_Assign(TCheckConstraint *C, TPersistent *Source) { C->Assign(Source); }
QString TCheckConstraint_GetDisplayName(TCheckConstraint *C) { return C->DisplayName(); }
QString TCheckConstraint_Read_CustomConstraint(TCheckConstraint *C) { return C->CustomConstraint; }
void TCheckConstraint_Write_CustomConstraint(TCheckConstraint *C, const QString &V) { C->CustomConstraint = V; }
QString TCheckConstraint_Read_ErrorMessage(TCheckConstraint *C) { return C->ErrorMessage; }
void TCheckConstraint_Write_ErrorMessage(TCheckConstraint *C, const QString &V) { C->ErrorMessage = V; }
bool TCheckConstraint_Read_FromDictionary(TCheckConstraint *C) { return C->FromDictionary; }
void TCheckConstraint_Write_FromDictionary(TCheckConstraint *C, bool V) { C->FromDictionary = V; }
QString TCheckConstraint_Read_ImportedConstraint(TCheckConstraint *C) { return C->ImportedConstraint; }
void TCheckConstraint_Write_ImportedConstraint(TCheckConstraint *C, const QString &V) { C->ImportedConstraint = V; }
TCheckConstraint *TCheckConstraints_Read_Items(TCheckConstraints *C, int32_t Index) { return C->Items(Index); }

// --- Data links and sources -------------------------------------------------------

int32_t TDataLink_Read_ActiveRecord(TDataLink *L) { return L->ActiveRecord; }
void TDataLink_Write_ActiveRecord(TDataLink *L, int32_t V) { L->ActiveRecord = V; }
int32_t TDataLink_Read_BufferCount(TDataLink *L) { return L->BufferCount; }
// A link must cover at least one record: 1 is accepted, while 0 and negative counts raise the
// error and leave the old count in place.
void TDataLink_Write_BufferCount(TDataLink *L, int32_t V)
{
    if (V < 1)
        throw EDatabaseError(QStringLiteral("Buffer count %1 is below 1").arg(V));
    L->BufferCount = V;
}
bool TDataLink_Read_DataSourceFixed(TDataLink *L) { return L->DataSourceFixed; }
void TDataLink_Write_DataSourceFixed(TDataLink *L, bool V) { L->DataSourceFixed = V; }
bool TDataLink_Read_ReadOnly(TDataLink *L) { return L->ReadOnly; }
void TDataLink_Write_ReadOnly(TDataLink *L, bool V) { L->ReadOnly = V; }
bool TDataSource_Read_AutoEdit(TDataSource *S) { return S->AutoEdit; }
void TDataSource_Write_AutoEdit(TDataSource *S, bool V) { S->AutoEdit = V; }

// --- Field classes ------------------------------------------------------------------

// Constructors of field classes take an owner component.
template <class T>
void FieldConstructor(Variant &Value, TInterpreterArgs &Args)
{
    // CheckedObject verifies the class before the cast, as a script may pass an object of some
    // other class as the owner.
    auto *owner = static_cast<TComponent *>(CheckedObject(Args.Values[0], TComponent::StaticClass()));
    Value = O2V(DQScriptCreated(new T(owner)));
}

// Registers the class and its Create with one parameter, then returns the unit so that the caller
// can chain the class's own properties. Field classes with nothing to add are registered by this
// call alone.
template <class T>
TUnit &FieldClass(TUnit &U)
{
    U.Class(T::StaticClass());
    return U.Get(T::StaticClass(), QStringLiteral("Create"), &FieldConstructor<T>, 1, {}, varObject());
}

} // namespace

// A getter and a setter are two separate entries joined only by their name, so the spelling must
// match; a name with a Read and no Write is read-only for scripts. Constants are given as literal
// ordinals and must agree with the C++ enumerations, because the adapters cast the numbers a
// script passes.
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
    // The 6 is the number of arguments TFieldDef_Create reads. Apart from InternalCalcField and
    // Precision, the properties are read-only, so a script sets name, type and size when it
    // creates the definition.
    u.Class(FD::StaticClass())
        .Get(FD::StaticClass(), QStringLiteral("Create"), &TFieldDef_Create, 6, {}, varObject())
        .Method<FD, &FD::CreateField>(QStringLiteral("CreateField"))
        .Read<FD, &FD::InternalCalcField>(QStringLiteral("InternalCalcField"))
        .Write<FD, &FD::SetInternalCalcField>(QStringLiteral("InternalCalcField"))
        .Read<FD, &FD::DataType>(QStringLiteral("DataType"))
        .Read<FD, &FD::FieldClass>(QStringLiteral("FieldClass"))
        .Read<FD, &FD::FieldNo>(QStringLiteral("FieldNo"))
        .Read<FD, &TFieldDef_Read_Name>(QStringLiteral("Name"))
        .Read<FD, &FD::Precision>(QStringLiteral("Precision"))
        .Write<FD, &FD::SetPrecision>(QStringLiteral("Precision"))
        .Read<FD, &FD::Required>(QStringLiteral("Required"))
        .Read<FD, &FD::Size>(QStringLiteral("Size"));
    using FDS = TFieldDefs;
    // Items can be reached by index but not replaced: there is an indexed read and no indexed
    // write. New entries come from Add, Assign, Update or a definition created with the collection
    // as its owner.
    u.Class(FDS::StaticClass())
        .Constructor<FDS, TDataSet *>()
        .Method<FDS, &FDS::Add>(QStringLiteral("Add"))
        .Method<FDS, &TFieldDefs_Assign>(QStringLiteral("Assign"))
        .Method<FDS, &TFieldDefs_Clear>(QStringLiteral("Clear"))
        .Method<FDS, &FDS::Find>(QStringLiteral("Find"))
        .Method<FDS, &TFieldDefs_IndexOf>(QStringLiteral("IndexOf"))
        .Method<FDS, &FDS::Update>(QStringLiteral("Update"))
        .Read<FDS, &TFieldDefs_Read_Count>(QStringLiteral("Count"))
        .IndexedRead<FDS, &TFieldDefs_Read_Items>(QStringLiteral("Items"));
    // 5. Field kinds.
    AddConsts(u, {{u"fkData", 0}, {u"fkCalculated", 1}, {u"fkLookup", 2}, {u"fkInternalCalc", 3}});
    // 6. Fields.
    using F = TField;
    // Some names share accessors on purpose: AsVariant, Value and NewValue read and write the same
    // value, and CurValue reads it. OldValue alone goes to the query. AsString and Text have their
    // own setters so that Null is refused.
    u.Class(F::StaticClass())
        .Get(F::StaticClass(), QStringLiteral("Create"), &FieldConstructor<F>, 1, {}, varObject())
        .Method<F, &TField_Assign>(QStringLiteral("Assign"))
        .Method<F, &F::Clear>(QStringLiteral("Clear"))
        .Method<F, &TField_FocusControl>(QStringLiteral("FocusControl"))
        .Method<F, &TField_GetData>(QStringLiteral("GetData"))
        .Method<F, &TField_IsBlob>(QStringLiteral("IsBlob"))
        .Method<F, &TField_IsValidChar>(QStringLiteral("IsValidChar"))
        .Method<F, &TField_RefreshLookupList>(QStringLiteral("RefreshLookupList"))
        .Method<F, &TField_SetData>(QStringLiteral("SetData"))
        .Method<F, &F::SetFieldType>(QStringLiteral("SetFieldType"))
        .Method<F, &TField_Validate>(QStringLiteral("Validate"))
        .Read<F, &F::AsBoolean>(QStringLiteral("AsBoolean"))
        .Write<F, &F::SetAsBoolean>(QStringLiteral("AsBoolean"))
        .Read<F, &TField_Read_AsCurrency>(QStringLiteral("AsCurrency"))
        .Write<F, &TField_Write_AsCurrency>(QStringLiteral("AsCurrency"))
        .Read<F, &TField_Read_AsDateTime>(QStringLiteral("AsDateTime"))
        .Write<F, &TField_Write_AsDateTime>(QStringLiteral("AsDateTime"))
        .Read<F, &F::AsFloat>(QStringLiteral("AsFloat"))
        .Write<F, &F::SetAsFloat>(QStringLiteral("AsFloat"))
        .Read<F, &F::AsInteger>(QStringLiteral("AsInteger"))
        .Write<F, &F::SetAsInteger>(QStringLiteral("AsInteger"))
        .Read<F, &F::AsString>(QStringLiteral("AsString"))
        .Write<F, &TField_Write_AsString>(QStringLiteral("AsString"))
        .Read<F, &F::AsVariant>(QStringLiteral("AsVariant"))
        .Write<F, &F::SetAsVariant>(QStringLiteral("AsVariant"))
        .Read<F, &TField_Read_AttributeSet>(QStringLiteral("AttributeSet"))
        .Write<F, &TField_Write_AttributeSet>(QStringLiteral("AttributeSet"))
        .Read<F, &TField_Read_Calculated>(QStringLiteral("Calculated"))
        .Write<F, &TField_Write_Calculated>(QStringLiteral("Calculated"))
        .Read<F, &F::CanModify>(QStringLiteral("CanModify"))
        .Read<F, &F::AsVariant>(QStringLiteral("CurValue"))
        .Read<F, &F::DataSet>(QStringLiteral("DataSet"))
        .Write<F, &F::SetDataSet>(QStringLiteral("DataSet"))
        .Read<F, &F::DataSize>(QStringLiteral("DataSize"))
        .Read<F, &F::DataType>(QStringLiteral("DataType"))
        .Read<F, &F::DisplayName>(QStringLiteral("DisplayName"))
        .Read<F, &F::DisplayText>(QStringLiteral("DisplayText"))
        .Read<F, &TField_Read_EditMask>(QStringLiteral("EditMask"))
        .Write<F, &TField_Write_EditMask>(QStringLiteral("EditMask"))
        .Read<F, &TField_Read_EditMaskPtr>(QStringLiteral("EditMaskPtr"))
        .Read<F, &F::FieldNo>(QStringLiteral("FieldNo"))
        .Read<F, &TField_Read_IsIndexField>(QStringLiteral("IsIndexField"))
        .Read<F, &F::IsNull>(QStringLiteral("IsNull"))
        .Read<F, &TField_Read_Lookup>(QStringLiteral("Lookup"))
        .Write<F, &TField_Write_Lookup>(QStringLiteral("Lookup"))
        .Read<F, &F::AsVariant>(QStringLiteral("NewValue"))
        .Write<F, &F::SetAsVariant>(QStringLiteral("NewValue"))
        .Read<F, &TField_Read_Offset>(QStringLiteral("Offset"))
        .Read<F, &TField_Read_OldValue>(QStringLiteral("OldValue"))
        .Read<F, &TField_Read_Size>(QStringLiteral("Size"))
        .Write<F, &TField_Write_Size>(QStringLiteral("Size"))
        .Read<F, &F::Text>(QStringLiteral("Text"))
        .Write<F, &TField_Write_Text>(QStringLiteral("Text"))
        .Read<F, &F::AsVariant>(QStringLiteral("Value"))
        .Write<F, &F::SetAsVariant>(QStringLiteral("Value"))
        .Read<F, &TField_Read_Alignment>(QStringLiteral("Alignment"))
        .Write<F, &TField_Write_Alignment>(QStringLiteral("Alignment"))
        .Read<F, &TField_Read_CustomConstraint>(QStringLiteral("CustomConstraint"))
        .Write<F, &TField_Write_CustomConstraint>(QStringLiteral("CustomConstraint"))
        .Read<F, &TField_Read_ConstraintErrorMessage>(QStringLiteral("ConstraintErrorMessage"))
        .Write<F, &TField_Write_ConstraintErrorMessage>(QStringLiteral("ConstraintErrorMessage"))
        .Read<F, &TField_Read_DefaultExpression>(QStringLiteral("DefaultExpression"))
        .Write<F, &TField_Write_DefaultExpression>(QStringLiteral("DefaultExpression"))
        .Read<F, &TField_Read_DisplayLabel>(QStringLiteral("DisplayLabel"))
        .Write<F, &TField_Write_DisplayLabel>(QStringLiteral("DisplayLabel"))
        .Read<F, &TField_Read_DisplayWidth>(QStringLiteral("DisplayWidth"))
        .Write<F, &TField_Write_DisplayWidth>(QStringLiteral("DisplayWidth"))
        .Read<F, &TField_Read_FieldKind>(QStringLiteral("FieldKind"))
        .Write<F, &TField_Write_FieldKind>(QStringLiteral("FieldKind"))
        .Read<F, &F::FieldName>(QStringLiteral("FieldName"))
        .Write<F, &F::SetFieldName>(QStringLiteral("FieldName"))
        .Read<F, &TField_Read_HasConstraints>(QStringLiteral("HasConstraints"))
        .Read<F, &TField_Read_Index>(QStringLiteral("Index"))
        .Write<F, &TField_Write_Index>(QStringLiteral("Index"))
        .Read<F, &TField_Read_ImportedConstraint>(QStringLiteral("ImportedConstraint"))
        .Write<F, &TField_Write_ImportedConstraint>(QStringLiteral("ImportedConstraint"))
        .Read<F, &TField_Read_LookupDataSet>(QStringLiteral("LookupDataSet"))
        .Write<F, &TField_Write_LookupDataSet>(QStringLiteral("LookupDataSet"))
        .Read<F, &TField_Read_LookupKeyFields>(QStringLiteral("LookupKeyFields"))
        .Write<F, &TField_Write_LookupKeyFields>(QStringLiteral("LookupKeyFields"))
        .Read<F, &TField_Read_LookupResultField>(QStringLiteral("LookupResultField"))
        .Write<F, &TField_Write_LookupResultField>(QStringLiteral("LookupResultField"))
        .Read<F, &TField_Read_KeyFields>(QStringLiteral("KeyFields"))
        .Write<F, &TField_Write_KeyFields>(QStringLiteral("KeyFields"))
        .Read<F, &TField_Read_LookupCache>(QStringLiteral("LookupCache"))
        .Write<F, &TField_Write_LookupCache>(QStringLiteral("LookupCache"))
        .Read<F, &TField_Read_Origin>(QStringLiteral("Origin"))
        .Write<F, &TField_Write_Origin>(QStringLiteral("Origin"))
        .Read<F, &TField_Read_ReadOnly>(QStringLiteral("ReadOnly"))
        .Write<F, &TField_Write_ReadOnly>(QStringLiteral("ReadOnly"))
        .Read<F, &TField_Read_Required>(QStringLiteral("Required"))
        .Write<F, &TField_Write_Required>(QStringLiteral("Required"))
        .Read<F, &TField_Read_Visible>(QStringLiteral("Visible"))
        .Write<F, &TField_Write_Visible>(QStringLiteral("Visible"));

    using X = TFieldExtras;
    // Value is registered again for this class as text, while TField's Value is a Variant. The
    // adapter takes a TField pointer, and the template argument ties the entry to the subclass.
    FieldClass<TStringField>(u)
        .Read<TStringField, &TStringField_Read_Value>(QStringLiteral("Value"))
        .Write<TStringField, &TStringField_Write_Value>(QStringLiteral("Value"))
        .Read<TStringField, &ExtraGet<&X::Transliterate>>(QStringLiteral("Transliterate"))
        .Write<TStringField, &ExtraSet<&X::Transliterate, bool>>(QStringLiteral("Transliterate"));
    // Only the two formats are added at this level. Limits and typed values are registered by the
    // integer, float and BCD classes, since their types differ.
    FieldClass<TNumericField>(u)
        .Read<TNumericField, &ExtraGet<&X::DisplayFormat>>(QStringLiteral("DisplayFormat"))
        .Write<TNumericField, &ExtraSet<&X::DisplayFormat, QString>>(QStringLiteral("DisplayFormat"))
        .Read<TNumericField, &ExtraGet<&X::EditFormat>>(QStringLiteral("EditFormat"))
        .Write<TNumericField, &ExtraSet<&X::EditFormat, QString>>(QStringLiteral("EditFormat"));
    // Value uses the field's integer accessors directly. The limits need adapters, because the
    // shared members are doubles and a script expects whole numbers.
    FieldClass<TIntegerField>(u)
        .Read<TIntegerField, &F::AsInteger>(QStringLiteral("Value"))
        .Write<TIntegerField, &F::SetAsInteger>(QStringLiteral("Value"))
        .Read<TIntegerField, &TIntegerField_Read_MaxValue>(QStringLiteral("MaxValue"))
        .Write<TIntegerField, &TIntegerField_Write_MaxValue>(QStringLiteral("MaxValue"))
        .Read<TIntegerField, &TIntegerField_Read_MinValue>(QStringLiteral("MinValue"))
        .Write<TIntegerField, &TIntegerField_Write_MinValue>(QStringLiteral("MinValue"));
    // This class and the next two get only a constructor here, as they have no members beyond
    // those of the classes they extend.
    FieldClass<TSmallintField>(u);
    FieldClass<TWordField>(u);
    FieldClass<TAutoIncField>(u);
    // The limits are bound straight to the shared double members. TIntegerField and TBCDField
    // reach the same members through converting adapters.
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
    // DisplayValues is stored as one text and not taken apart here.
    FieldClass<TBooleanField>(u)
        .Read<TBooleanField, &F::AsBoolean>(QStringLiteral("Value"))
        .Write<TBooleanField, &F::SetAsBoolean>(QStringLiteral("Value"))
        .Read<TBooleanField, &ExtraGet<&X::DisplayValues>>(QStringLiteral("DisplayValues"))
        .Write<TBooleanField, &ExtraSet<&X::DisplayValues, QString>>(QStringLiteral("DisplayValues"));
    // Reading gives a DateTime, while writing accepts a double, so numbers and dates can both be
    // assigned.
    FieldClass<TDateTimeField>(u)
        .Read<TDateTimeField, &TDateTimeField_Read_Value>(QStringLiteral("Value"))
        .Write<TDateTimeField, &TDateTimeField_Write_Value>(QStringLiteral("Value"))
        .Read<TDateTimeField, &ExtraGet<&X::DisplayFormat>>(QStringLiteral("DisplayFormat"))
        .Write<TDateTimeField, &ExtraSet<&X::DisplayFormat, QString>>(QStringLiteral("DisplayFormat"));
    FieldClass<TDateField>(u);
    FieldClass<TTimeField>(u);
    FieldClass<TBinaryField>(u);
    FieldClass<TBytesField>(u);
    FieldClass<TVarBytesField>(u);
    // Value is a currency here, so a script sees four decimals even where the field holds more.
    // Use AsFloat for the unrounded number.
    FieldClass<TBCDField>(u)
        .Read<TBCDField, &TField_Read_AsCurrency>(QStringLiteral("Value"))
        .Write<TBCDField, &TField_Write_AsCurrency>(QStringLiteral("Value"))
        .Read<TBCDField, &ExtraGet<&X::Currency>>(QStringLiteral("Currency"))
        .Write<TBCDField, &ExtraSet<&X::Currency, bool>>(QStringLiteral("Currency"))
        .Read<TBCDField, &TBCDField_Read_MaxValue>(QStringLiteral("MaxValue"))
        .Write<TBCDField, &TBCDField_Write_MaxValue>(QStringLiteral("MaxValue"))
        .Read<TBCDField, &TBCDField_Read_MinValue>(QStringLiteral("MinValue"))
        .Write<TBCDField, &TBCDField_Write_MinValue>(QStringLiteral("MinValue"));
    using B = TBlobField;
    // BlobType reads DataType and writes through SetFieldType, so it is a second name for the
    // field's type and not a separate setting. Assign is bound to the same adapter as on TField,
    // which copies a raw value from another field.
    FieldClass<B>(u)
        .Method<B, &TField_Assign>(QStringLiteral("Assign"))
        .Method<B, &TBlobField_Clear>(QStringLiteral("Clear"))
        .Method<B, &TBlobField_IsBlob>(QStringLiteral("IsBlob"))
        .Method<B, &B::LoadFromFile>(QStringLiteral("LoadFromFile"))
        .Method<B, &B::LoadFromStream>(QStringLiteral("LoadFromStream"))
        .Method<B, &B::SaveToFile>(QStringLiteral("SaveToFile"))
        .Method<B, &B::SaveToStream>(QStringLiteral("SaveToStream"))
        .Method<B, &TBlobField_SetFieldType>(QStringLiteral("SetFieldType"))
        .Read<B, &TBlobField_Read_BlobSize>(QStringLiteral("BlobSize"))
        .Read<B, &TBlobField_Read_Modified>(QStringLiteral("Modified"))
        .Write<B, &TBlobField_Write_Modified>(QStringLiteral("Modified"))
        .Read<B, &TBlobField_Read_Value>(QStringLiteral("Value"))
        .Write<B, &TBlobField_Write_Value>(QStringLiteral("Value"))
        .Read<B, &ExtraGet<&X::Transliterate>>(QStringLiteral("Transliterate"))
        .Write<B, &ExtraSet<&X::Transliterate, bool>>(QStringLiteral("Transliterate"))
        .Read<B, &B::DataType>(QStringLiteral("BlobType"))
        .Write<B, &TBlobField_Write_BlobType>(QStringLiteral("BlobType"));
    FieldClass<TMemoField>(u);
    FieldClass<TGraphicField>(u);

    // 7. Index options.
    AddConsts(u, {{u"ixPrimary", 0}, {u"ixUnique", 1}, {u"ixDescending", 2}, {u"ixCaseInsensitive", 3},
                  {u"ixExpression", 4}});
    // 8. Index definitions, data links and sources, check constraints.
    using ID = TIndexDef;
    // Create takes the four arguments that TIndexDef_Create reads. Source is the only property
    // that can be changed afterwards; name, fields, options and expression are read-only for
    // scripts.
    u.Class(ID::StaticClass())
        .Get(ID::StaticClass(), QStringLiteral("Create"), &TIndexDef_Create, 4, {}, varObject())
        .Read<ID, &TIndexDef_Read_Expression>(QStringLiteral("Expression"))
        .Read<ID, &TIndexDef_Read_Fields>(QStringLiteral("Fields"))
        .Read<ID, &TIndexDef_Read_Name>(QStringLiteral("Name"))
        .Read<ID, &ID::Options>(QStringLiteral("Options"))
        .Read<ID, &TIndexDef_Read_Source>(QStringLiteral("Source"))
        .Write<ID, &ID::SetSource>(QStringLiteral("Source"));
    using IDS = TIndexDefs;
    // The chain stops at Items on purpose, because the block below takes the entry registered
    // last. Another registration placed after Items would be picked up instead.
    u.Class(IDS::StaticClass())
        .Constructor<IDS, TDataSet *>()
        .Method<IDS, &IDS::Add>(QStringLiteral("Add"))
        .Method<IDS, &TIndexDefs_Assign>(QStringLiteral("Assign"))
        .Method<IDS, &TIndexDefs_Clear>(QStringLiteral("Clear"))
        .Method<IDS, &IDS::FindIndexForFields>(QStringLiteral("FindIndexForFields"))
        .Method<IDS, &IDS::GetIndexForFields>(QStringLiteral("GetIndexForFields"))
        .Method<IDS, &TIndexDefs_IndexOf>(QStringLiteral("IndexOf"))
        .Method<IDS, &IDS::Update>(QStringLiteral("Update"))
        .Read<IDS, &TIndexDefs_Read_Count>(QStringLiteral("Count"))
        .IndexedRead<IDS, &TIndexDefs_Read_Items>(QStringLiteral("Items"));
    {
        // Takes a copy and not a reference: the next line registers one more entry, which may move
        // the list's storage and leave a reference dangling.
        const TEntry items = u.Entries().back();
        // Registers the getter of Items a second time through IDGet, with the same class,
        // parameters and result type. Reusing the entry keeps the two registrations alike.
        u.IDGet(items.Class, items.GetFunc, items.ParamCount, items.Types(), items.ResTyp);
    }
    // The chain was interrupted by the block above, so the remaining property of TIndexDefs starts
    // from the unit again.
    u.Read<IDS, &IDS::Updated>(QStringLiteral("Updated")).Write<IDS, &IDS::SetUpdated>(QStringLiteral("Updated"));

    using DL = TDataLink;
    // A link created by a script has no data set of its own to assign: DataSet is read-only and
    // follows from DataSource, which can be written.
    u.Class(DL::StaticClass())
        .Constructor<DL>()
        .Method<DL, &DL::Edit>(QStringLiteral("Edit"))
        .Method<DL, &DL::UpdateRecord>(QStringLiteral("UpdateRecord"))
        .Read<DL, &DL::Active>(QStringLiteral("Active"))
        .Read<DL, &TDataLink_Read_ActiveRecord>(QStringLiteral("ActiveRecord"))
        .Write<DL, &TDataLink_Write_ActiveRecord>(QStringLiteral("ActiveRecord"))
        .Read<DL, &TDataLink_Read_BufferCount>(QStringLiteral("BufferCount"))
        .Write<DL, &TDataLink_Write_BufferCount>(QStringLiteral("BufferCount"))
        .Read<DL, &DL::DataSet>(QStringLiteral("DataSet"))
        .Read<DL, &DL::DataSource>(QStringLiteral("DataSource"))
        .Write<DL, &DL::SetDataSource>(QStringLiteral("DataSource"))
        .Read<DL, &TDataLink_Read_DataSourceFixed>(QStringLiteral("DataSourceFixed"))
        .Write<DL, &TDataLink_Write_DataSourceFixed>(QStringLiteral("DataSourceFixed"))
        .Read<DL, &DL::Editing>(QStringLiteral("Editing"))
        .Read<DL, &TDataLink_Read_ReadOnly>(QStringLiteral("ReadOnly"))
        .Write<DL, &TDataLink_Write_ReadOnly>(QStringLiteral("ReadOnly"))
        .Read<DL, &DL::RecordCount>(QStringLiteral("RecordCount"));
    using DS = TDataSource;
    // State has no setter. A script changes it through Edit or through the data set.
    u.Class(DS::StaticClass())
        .Constructor<DS, TComponent *>()
        .Method<DS, &DS::Edit>(QStringLiteral("Edit"))
        .Method<DS, &DS::IsLinkedTo>(QStringLiteral("IsLinkedTo"))
        .Read<DS, &DS::State>(QStringLiteral("State"))
        .Read<DS, &TDataSource_Read_AutoEdit>(QStringLiteral("AutoEdit"))
        .Write<DS, &TDataSource_Write_AutoEdit>(QStringLiteral("AutoEdit"))
        .Read<DS, &DS::DataSet>(QStringLiteral("DataSet"))
        .Write<DS, &DS::SetDataSet>(QStringLiteral("DataSet"))
        .Read<DS, &DS::Enabled>(QStringLiteral("Enabled"))
        .Write<DS, &DS::SetEnabled>(QStringLiteral("Enabled"));
    using CC = TCheckConstraint;
    // No constructor is registered for the single constraint; a script gets one from the Add
    // method of TCheckConstraints.
    u.Class(CC::StaticClass())
        .Method<CC, &TCheckConstraint_Assign>(QStringLiteral("Assign"))
        .Method<CC, &TCheckConstraint_GetDisplayName>(QStringLiteral("GetDisplayName"))
        .Read<CC, &TCheckConstraint_Read_CustomConstraint>(QStringLiteral("CustomConstraint"))
        .Write<CC, &TCheckConstraint_Write_CustomConstraint>(QStringLiteral("CustomConstraint"))
        .Read<CC, &TCheckConstraint_Read_ErrorMessage>(QStringLiteral("ErrorMessage"))
        .Write<CC, &TCheckConstraint_Write_ErrorMessage>(QStringLiteral("ErrorMessage"))
        .Read<CC, &TCheckConstraint_Read_FromDictionary>(QStringLiteral("FromDictionary"))
        .Write<CC, &TCheckConstraint_Write_FromDictionary>(QStringLiteral("FromDictionary"))
        .Read<CC, &TCheckConstraint_Read_ImportedConstraint>(QStringLiteral("ImportedConstraint"))
        .Write<CC, &TCheckConstraint_Write_ImportedConstraint>(QStringLiteral("ImportedConstraint"));
    using CCS = TCheckConstraints;
    // Unlike the field and index definitions, Items can also be written by index, which goes to
    // SetItems of the collection.
    u.Class(CCS::StaticClass())
        .Constructor<CCS, TPersistent *>()
        .Method<CCS, &TCheckConstraints_Add>(QStringLiteral("Add"))
        .IndexedRead<CCS, &TCheckConstraints_Read_Items>(QStringLiteral("Items"))
        .IndexedWrite<CCS, &TCheckConstraints_Write_Items>(QStringLiteral("Items"));

    // 9. Bookmark flags to filter options.
    AddConsts(u, {{u"bfCurrent", 0}, {u"bfBOF", 1}, {u"bfEOF", 2}, {u"bfInserted", 3}, {u"gmCurrent", 0},
                  {u"gmNext", 1}, {u"gmPrior", 2}, {u"grOK", 0}, {u"grBOF", 1}, {u"grEOF", 2}, {u"grError", 3},
                  {u"rmExact", 0}, {u"rmCenter", 1}, {u"daFail", 0}, {u"daAbort", 1}, {u"daRetry", 2},
                  {u"ukModify", 0}, {u"ukInsert", 1}, {u"ukDelete", 2}, {u"bmRead", 0}, {u"bmWrite", 1},
                  {u"bmReadWrite", 2}, {u"loCaseInsensitive", 0}, {u"loPartialKey", 1},
                  {u"foCaseInsensitive", 0}, {u"foNoPartialCompare", 1}});

    // 10. The data set.
    using D = TDataSet;
    // AppendRecord, InsertRecord and SetFields use Get with a raw handler because they take an
    // open array, which the typed Method form is not used for here. FieldValues is the default
    // indexed property. The Bookmark property travels as bytes, while GetBookmark and GotoBookmark
    // use handles, so the two forms must not be mixed. No constructor is registered for this
    // class.
    u.Class(D::StaticClass())
        .Method<D, &TDataSet_ActiveBuffer>(QStringLiteral("ActiveBuffer"))
        .Method<D, &D::Append>(QStringLiteral("Append"))
        .Get(D::StaticClass(), QStringLiteral("AppendRecord"), &TDataSet_AppendRecord, 1)
        .Method<D, &TDataSet_BookmarkValid>(QStringLiteral("BookmarkValid"))
        .Method<D, &D::Cancel>(QStringLiteral("Cancel"))
        .Method<D, &D::CheckBrowseMode>(QStringLiteral("CheckBrowseMode"))
        .Method<D, &TDataSet_ClearFields>(QStringLiteral("ClearFields"))
        .Method<D, &D::Close>(QStringLiteral("Close"))
        .Method<D, &TDataSet_ControlsDisabled>(QStringLiteral("ControlsDisabled"))
        .Method<D, &TDataSet_CompareBookmarks>(
            QStringLiteral("CompareBookmarks"))
        .Method<D, &TDataSet_CreateBlobStream>(QStringLiteral("CreateBlobStream"))
        .Method<D, &TDataSet_CursorPosChanged>(QStringLiteral("CursorPosChanged"))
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
        .Method<D, &TDataSet_FreeBookmark>(QStringLiteral("FreeBookmark"))
        .Method<D, &TDataSet_GetBookmark>(QStringLiteral("GetBookmark"))
        .Method<D, &TDataSet_GetCurrentRecord>(QStringLiteral("GetCurrentRecord"))
        .Method<D, &TDataSet_GetFieldList>(QStringLiteral("GetFieldList"))
        .Method<D, &D::GetFieldNames>(QStringLiteral("GetFieldNames"))
        .Method<D, &TDataSet_GotoBookmark>(QStringLiteral("GotoBookmark"))
        .Method<D, &D::Insert>(QStringLiteral("Insert"))
        .Get(D::StaticClass(), QStringLiteral("InsertRecord"), &TDataSet_InsertRecord, 1)
        .Method<D, &D::IsEmpty>(QStringLiteral("IsEmpty"))
        .Method<D, &TDataSet_IsLinkedTo>(QStringLiteral("IsLinkedTo"))
        .Method<D, &TDataSet_IsSequenced>(QStringLiteral("IsSequenced"))
        .Method<D, &D::Last>(QStringLiteral("Last"))
        .Method<D, &D::Locate>(QStringLiteral("Locate"))
        .Method<D, &D::Lookup>(QStringLiteral("Lookup"))
        .Method<D, &D::MoveBy>(QStringLiteral("MoveBy"))
        .Method<D, &D::Next>(QStringLiteral("Next"))
        .Method<D, &D::Open>(QStringLiteral("Open"))
        .Method<D, &D::Post>(QStringLiteral("Post"))
        .Method<D, &D::Prior>(QStringLiteral("Prior"))
        .Method<D, &TDataSet_Refresh>(QStringLiteral("Refresh"))
        .Method<D, &TDataSet_Resync>(QStringLiteral("Resync"))
        .Get(D::StaticClass(), QStringLiteral("SetFields"), &TDataSet_SetFields, 1)
        .Method<D, &TDataSet_Translate>(QStringLiteral("Translate"))
        .Method<D, &TDataSet_UpdateCursorPos>(QStringLiteral("UpdateCursorPos"))
        .Method<D, &TDataSet_UpdateRecord>(QStringLiteral("UpdateRecord"))
        .Read<D, &D::BOF>(QStringLiteral("BOF"))
        .Read<D, &D::BookmarkBytes>(QStringLiteral("Bookmark"))
        .Write<D, &D::SetBookmarkBytes>(QStringLiteral("Bookmark"))
        .Read<D, &D::CanModify>(QStringLiteral("CanModify"))
        .Read<D, &D::DataSource>(QStringLiteral("DataSource"))
        .Read<D, &D::DefaultFields>(QStringLiteral("DefaultFields"))
        .Read<D, &TDataSet_Read_Designer>(QStringLiteral("Designer"))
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
        .Read<D, &TDataSet_Read_RecordSize>(QStringLiteral("RecordSize"))
        .Read<D, &D::State>(QStringLiteral("State"))
        .Read<D, &D::Filter>(QStringLiteral("Filter"))
        .Write<D, &D::SetFilter>(QStringLiteral("Filter"))
        .Read<D, &D::Filtered>(QStringLiteral("Filtered"))
        .Write<D, &D::SetFiltered>(QStringLiteral("Filtered"))
        .Read<D, &D::FilterOptions>(QStringLiteral("FilterOptions"))
        .Write<D, &D::SetFilterOptions>(QStringLiteral("FilterOptions"))
        .Read<D, &D::Active>(QStringLiteral("Active"))
        .Write<D, &D::SetActive>(QStringLiteral("Active"))
        .Read<D, &TDataSet_Read_AutoCalcFields>(QStringLiteral("AutoCalcFields"))
        .Write<D, &TDataSet_Write_AutoCalcFields>(QStringLiteral("AutoCalcFields"));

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

// Ties the name of the unit to its build function. DbUnit passes it on, so the function is not
// called directly from here.
const TUnitSource DbSource{u"Db", &BuildDbUnit};

const TUnit &DbUnit()
{
    // A function-local static is built on the first call, and the language guarantees that this
    // happens once even when several threads call at the same time. Later calls return the same
    // object, so the reference stays valid until the program ends.
    static const TUnit unit(DbSource);
    return unit;
}

// The classes components read from a stream find by name.
void DQRegisterDbStreamClasses()
{
    // Contains the concrete field classes, the data source and the check constraints. TField
    // itself is not in the list, nor are the definition collections or TDataSet. A new field class
    // needs an entry here as well as a FieldClass call in BuildDbUnit, because the two
    // registrations do not depend on each other.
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
