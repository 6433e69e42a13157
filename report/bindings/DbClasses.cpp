/*
 * Puts fields, definitions, data sets and data sources on top of a TDBQuery, which keeps the rows,
 * the cursor and the edit state. A TDataSet attaches to a query with SetQuery, opens it and builds
 * fields from its columns. A move calls BeforeScroll, moves the query's cursor, sets FBof and ends
 * in Scrolled, which tells the enabled data sources. A TField holds no value of its own: it finds
 * its column by name in the query, and a write needs the data set in edit or insert state.
 * Bookmarks and record buffers are handles mapped to row numbers and end with Close. The
 * DQ_BEGIN_CLASS blocks publish properties and events as type information.
 */
#include "report/bindings/DbClasses.h"

#include <QDateTime>
#include <QFile>
#include <atomic>
#include <cmath>

#include "platform/core/Rounding.h"
#include "platform/core/Stream.h"
#include "platform/core/SysUtils.h"
#include "platform/core/Strings.h"
#include "report/bindings/BindingKit.h"

namespace {

// Describes an event's signature. The second value of a parameter tells how it is passed: pfVar
// marks one the handler may change, 0 a plain one. Callers keep the result in a function-local
// static, so each signature is built once.
const TTypeInfo *EventType(const char *Name, std::vector<TParamInfo> Params)
{
    return MethodTypeInfo(QString::fromLatin1(Name), std::move(Params));
}

const TTypeInfo *FieldNotifyType()
{
    // Built on the first call instead of at program start, so it does not depend on the order in
    // which the statics of other source files are set up.
    static const TTypeInfo *t = EventType("TFieldNotifyEvent", {{QStringLiteral("Sender"), 0, QStringLiteral("TField")}});
    return t;
}

// Handles of bookmarks and record buffers come from one counter for every
// data set, so that one data set never takes another's handle for its own.
int32_t NextDbHandle()
{
    // Handles run 1, 2, 3 and so on; 0 is never given out, because GetBookmark and
    // CompareBookmarks use 0 for "no bookmark". After 2147483647 the counter wraps to a negative
    // number, and the call that meets it returns 1 and leaves 2 for the next.
    static std::atomic<int32_t> next{1};
    int32_t h = next.fetch_add(1);
    if (h <= 0) { // wrapped: start again above 0
        next = 2;
        h = 1;
    }
    return h;
}

uint32_t NextDataSetSerial()
{
    // The serial goes into the first four bytes of each bookmark made by BookmarkBytes, and
    // RowOfBookmark refuses one that carries another data set's serial.
    static std::atomic<uint32_t> next{0x5D000001u};
    return next.fetch_add(1);
}

// Splits a list such as "Name; ;City" into "Name" and "City": parts are trimmed, blank parts
// dropped, and the order is kept.
QStringList SplitFieldNames(const QString &Names)
{
    QStringList out;
    for (const QString &n : Names.split(u';'))
        if (!n.trimmed().isEmpty())
            out << n.trimmed();
    return out;
}

// Goes by the kind of the stored value, so the text "12" is not a number here.
bool IsNumberValue(const TDBValue &V)
{
    return V.Kind() == TDBValueKind::Integer || V.Kind() == TDBValueKind::Float;
}

} // namespace

Variant DQDbToVariant(const TDBValue &V)
{
    switch (V.Kind()) {
    case TDBValueKind::Null: return Variant::Null();
    case TDBValueKind::Integer: {
        // A value that fits 32 bits becomes an ordinary 32-bit integer variant: 2147483647 does,
        // 2147483648 stays a 64-bit one.
        const int64_t i = V.AsInteger();
        if (i >= INT32_MIN && i <= INT32_MAX)
            return Variant(int32_t(i));
        return Variant(i);
    }
    case TDBValueKind::Float: return Variant(V.AsFloat());
    case TDBValueKind::Text: return Variant(V.AsString());
    // DQVariantToDb reads arrays back through the other half of this same converter.
    case TDBValueKind::Blob: return DQBind::TConv<QByteArray>::To(V.AsBytes());
    }
    // Reached only by a kind that has no case above.
    return Variant::Null();
}

// The tests run from the special cases to the general one: no value, array, Boolean, floating and
// date types, string, integers. What is left over is stored as text.
TDBValue DQVariantToDb(const Variant &V)
{
    const VarType t = V.Type();
    if (V.IsEmpty() || V.IsNull())
        return TDBValue();
    // An array of whatever element type is treated as a run of bytes, so several separate values
    // must be split up before they come here, as SetFieldValue and KeyList do.
    if (V.IsArray())
        return TDBValue(DQBind::TConv<QByteArray>::From(V));
    // A Boolean is stored as the integer 1 or 0, which TField::AsBoolean reads back as a number.
    if (t == varBoolean)
        return TDBValue(int64_t(V.AsBoolean() ? 1 : 0));
    // A date is stored as its day number; TField::AsDateTime takes a stored number as it is and
    // parses only text.
    if (t == varDouble || t == varSingle || t == varDate || t == varCurrency)
        return TDBValue(V.AsDouble());
    if (V.IsString())
        return TDBValue(V.AsString());
    // A 64-bit integer holds the full range of each of these types, unsigned varLongWord included.
    if (t == varSmallint || t == varInteger || t == varShortInt || t == varByte || t == varWord ||
        t == varLongWord || t == varInt64)
        return TDBValue(V.AsInt64());
    return TDBValue(VarToStr(V));
}

// --- Definitions ------------------------------------------------------------

DQ_IMPLEMENT_CLASS(TNamedItem)
DQ_IMPLEMENT_CLASS(TDefCollection)

// Published properties: the inspector, streaming and a script's published
// path read and write these through the class's type information.
namespace {

// The names carry no numbers of their own, so their order has to follow TFieldType. A name put in
// or left out in the middle would shift the ones after it. DataType of a field definition and
// BlobType of a blob field both use this list.
const TTypeInfo *FieldTypeInfo()
{
    static const TTypeInfo *t = EnumTypeInfo(
        QStringLiteral("TFieldType"),
        {"ftUnknown", "ftString", "ftSmallint", "ftInteger", "ftWord", "ftBoolean", "ftFloat", "ftCurrency", "ftBCD",
         "ftDate", "ftTime", "ftDateTime", "ftBytes", "ftVarBytes", "ftAutoInc", "ftBlob", "ftMemo", "ftGraphic",
         "ftFmtMemo", "ftParadoxOle", "ftDBaseOle", "ftTypedBinary", "ftCursor", "ftFixedChar", "ftWideString",
         "ftLargeint", "ftADT", "ftArray", "ftReference", "ftDataSet", "ftOraBlob", "ftOraClob", "ftVariant",
         "ftInterface", "ftIDispatch", "ftGuid"});
    return t;
}

// A set over a list of names: the place of a name gives its element, so the order has to follow
// the enumeration here too.
const TTypeInfo *FieldAttributesInfo()
{
    static const TTypeInfo *t = SetTypeInfo(
        QStringLiteral("TFieldAttributes"),
        EnumTypeInfo(QStringLiteral("TFieldAttribute"),
                     {"faHiddenCol", "faReadonly", "faRequired", "faLink", "faUnNamed", "faFixed"}));
    return t;
}

const TTypeInfo *IndexOptionsInfo()
{
    static const TTypeInfo *t = SetTypeInfo(
        QStringLiteral("TIndexOptions"),
        EnumTypeInfo(QStringLiteral("TIndexOption"), {"ixPrimary", "ixUnique", "ixDescending", "ixCaseInsensitive",
                                                      "ixExpression", "ixNonMaintained"}));
    return t;
}

} // namespace

DQ_BEGIN_CLASS(TFieldDef)
    b.Str("Name", [](Self &d) { return d.Name(); }, [](Self &d, const QString &v) { d.SetName(v); });
    b.Ord("Attributes", FieldAttributesInfo(), &Self::Attributes, &Self::SetAttributes);
    // Reading this property creates an empty child list when there is none yet; writing it copies
    // the given list and does not keep the pointer.
    b.Obj("ChildDefs", TFieldDefs::StaticClass(), &Self::ChildDefs, &Self::SetChildDefs);
    b.Ord("DataType", FieldTypeInfo(), &Self::DataType, &Self::SetDataType);
    b.Int("Precision", &Self::Precision, &Self::SetPrecision);
    b.Int("Size", &Self::Size, &Self::SetSize);
DQ_END_CLASS
DQ_IMPLEMENT_CLASS(TFieldDefs)
DQ_BEGIN_CLASS(TIndexDef)
    b.Str("Name", [](Self &d) { return d.Name(); }, [](Self &d, const QString &v) { d.SetName(v); });
    b.Str("CaseInsFields", &Self::CaseInsFields, &Self::CaseInsFields);
    b.Str("DescFields", &Self::DescFields, &Self::DescFields);
    b.Str("Expression", &Self::Expression, &Self::SetExpression);
    b.Str("Fields", &Self::Fields, &Self::SetFields);
    b.Ord("Options", IndexOptionsInfo(), &Self::Options, &Self::SetOptions);
    b.Str("Source", &Self::Source, &Self::SetSource);
    b.Int("GroupingLevel", &Self::GroupingLevel, &Self::GroupingLevel);
DQ_END_CLASS
DQ_IMPLEMENT_CLASS(TIndexDefs)
DQ_BEGIN_CLASS(TCheckConstraint)
    b.Str("CustomConstraint", &Self::CustomConstraint, &Self::CustomConstraint);
    // Naming a data member as both getter and setter reads and writes it directly, without running
    // code of the class.
    b.Str("ErrorMessage", &Self::ErrorMessage, &Self::ErrorMessage);
    b.Bool("FromDictionary", &Self::FromDictionary, &Self::FromDictionary);
    b.Str("ImportedConstraint", &Self::ImportedConstraint, &Self::ImportedConstraint);
DQ_END_CLASS
DQ_IMPLEMENT_CLASS(TCheckConstraints)

int32_t TDefCollection::IndexOf(const QString &Name) const
{
    // Compares without regard to case and skips items that are not TNamedItem. The first match
    // wins; -1 means that no item has the name.
    for (int32_t i = 0; i < Count(); ++i)
        if (auto *n = dynamic_cast<TNamedItem *>(Items(i)); n && n->Name().compare(Name, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

// Handing Owner to the base constructor is what enters the definition in its collection, so
// callers can write "new TFieldDef(this, ...)" and drop the result.
TFieldDef::TFieldDef(TFieldDefs *Owner, const QString &Name, TFieldType DataType, int32_t Size, bool Required,
                     int32_t FieldNo)
    : TNamedItem(Owner), FDataType(DataType), FSize(Size), FFieldNo(FieldNo)
{
    SetName(Name);
    // Required has no member of its own here; it lives as the faRequired bit, so copying the
    // attributes copies it too.
    if (Required)
        FAttributes.Include(faRequired);
}

TFieldDef::~TFieldDef() = default;

// The child list is made on first use and belongs to this definition. It gets the data set of the
// collection this definition stands in, or null when there is none.
TFieldDefs *TFieldDef::ChildDefs()
{
    if (!FChildDefs) {
        auto *defs = dynamic_cast<TDefCollection *>(Collection());
        FChildDefs = std::make_unique<TFieldDefs>(defs ? defs->DataSet() : nullptr);
    }
    return FChildDefs.get();
}

// Copies the definitions out of V; a null V empties the child list.
void TFieldDef::SetChildDefs(TFieldDefs *V) { ChildDefs()->AssignDefs(V); }

TClass TFieldDef::FieldClass() const { return DQFieldClassOf(FDataType); }

// Makes a field from the definition. Name, size and the required flag are set before the field
// joins the data set's list, so it never stands there unnamed. When the definition belongs to no
// data set, the field is left without one.
TField *TFieldDef::CreateField(TComponent *Owner)
{
    TField *f = DQNewField(FDataType, Owner);
    f->SetFieldName(Name());
    f->Size = FSize;
    f->Required = Required();
    if (auto *defs = dynamic_cast<TDefCollection *>(Collection()); defs && defs->DataSet())
        f->SetDataSet(defs->DataSet());
    return f;
}

// Refuses a blank name and one that differs from an existing name only in case. Code that makes a
// TFieldDef directly, as AssignDefs and Update do, goes past both checks.
void TFieldDefs::Add(const QString &Name, TFieldType DataType, int32_t Size, bool Required)
{
    if (Name.trimmed().isEmpty())
        throw EDatabaseError(QStringLiteral("Field name missing"));
    if (IndexOf(Name) >= 0)
        throw EDatabaseError(QStringLiteral("Duplicate field name '%1'").arg(Name));
    // Count() + 1 is worked out before the constructor runs, so the first definition gets field
    // number 1, the second 2.
    new TFieldDef(this, Name, DataType, Size, Required, Count() + 1);
}

// Throws for an unknown name; IndexOf is the way to ask without an exception.
TFieldDef *TFieldDefs::Find(const QString &Name) const
{
    const int32_t i = IndexOf(Name);
    if (i < 0)
        throw EDatabaseError(QStringLiteral("Field '%1' not found").arg(Name));
    return Items(i);
}

void TFieldDefs::AssignDefs(TFieldDefs *Source)
{
    // Assigning the list to itself keeps it (clearing first would lose it).
    if (Source == this)
        return;
    // A null source therefore leaves an empty list.
    Clear();
    if (!Source)
        return;
    for (int32_t i = 0; i < Source->Count(); ++i) {
        TFieldDef *s = Source->Items(i);
        // The false for Required is only a placeholder: SetAttributes on the next line brings over
        // the whole set with its faRequired bit.
        auto *d = new TFieldDef(this, s->Name(), s->DataType(), s->Size(), false, s->FieldNo());
        d->SetAttributes(s->Attributes());
        d->SetPrecision(s->Precision());
        d->SetInternalCalcField(s->InternalCalcField());
        // Looks at the member itself, since calling ChildDefs() on the source would create an
        // empty list there. The copy goes down through nested definitions to their full depth.
        if (s->FChildDefs && s->FChildDefs->Count() > 0)
            d->ChildDefs()->AssignDefs(s->FChildDefs.get());
    }
}

void TFieldDefs::Update()
{
    // With a closed data set the list is left as it is, so definitions added by hand survive a
    // call.
    TDataSet *ds = DataSet();
    if (!ds || !ds->Active())
        return;
    Clear();
    // Marked first: looking the fields up below asks for the definitions.
    SetUpdated(true);
    TDBQuery *q = ds->Query();
    for (int i = 0; i < q->FieldCount(); ++i) {
        const QString name = q->Fields(i).FieldName();
        // FindField runs EnsureFields, which would call this method again if the updated flag were
        // still false. A column that has no field is described as ftString of size 0, and numbers
        // count from 1.
        TField *f = ds->FindField(name);
        new TFieldDef(this, name, f ? f->DataType() : ftString, f ? f->Size : 0, false, i + 1);
    }
    SetUpdated(true);
}

TIndexDef::TIndexDef(TCollection *Owner, const QString &Name, const QString &Fields, TIndexOptions Options)
    : TNamedItem(Owner), FFields(Fields), FOptions(Options)
{
    SetName(Name);
    // For an expression index the Fields argument holds the expression, so it is kept under both
    // names.
    if (Options.Contains(ixExpression))
        FExpression = Fields;
}

// Only the index name is checked; the fields are not compared with the columns of the data set.
void TIndexDefs::Add(const QString &Name, const QString &Fields, TIndexOptions Options)
{
    if (IndexOf(Name) >= 0)
        throw EDatabaseError(QStringLiteral("Duplicate index name '%1'").arg(Name));
    new TIndexDef(this, Name, Fields, Options);
}

// Finds an index whose leading columns are the wanted ones, in the wanted order. With indexes
// "City;Name" and "City", a search for "city" returns the second, as an exact fit beats a longer
// one even when it comes later. A search for "Name" finds neither, because names are compared
// place by place.
TIndexDef *TIndexDefs::GetIndexForFields(const QString &Fields, bool CaseInsensitive) const
{
    const QStringList wanted = SplitFieldNames(Fields);
    if (wanted.isEmpty())
        return nullptr;
    TIndexDef *partial = nullptr;
    for (int32_t i = 0; i < Count(); ++i) {
        TIndexDef *d = Items(i);
        // An expression cannot be matched by column names. A caseless index is left out only in
        // the opposite case: when CaseInsensitive is false, both sorts of index will do.
        if (d->Options().Contains(ixExpression) || (CaseInsensitive && !d->Options().Contains(ixCaseInsensitive)))
            continue;
        const QStringList have = SplitFieldNames(d->Fields());
        if (have.size() < wanted.size())
            continue;
        bool match = true;
        for (qsizetype k = 0; k < wanted.size() && match; ++k)
            match = have[k].compare(wanted[k], Qt::CaseInsensitive) == 0;
        if (!match)
            continue;
        if (have.size() == wanted.size())
            return d;
        // The first longer index is remembered while the search goes on for one of the exact
        // length.
        if (!partial)
            partial = d;
    }
    return partial;
}

namespace {

QString SqlText(const QString &text) { return u'\'' + QString(text).replace(u'\'', QStringLiteral("''")) + u'\''; }

} // namespace

// Fills the list from SQLite's own catalogue: index_list names the indexes of a table, index_xinfo
// the columns of one index, and table_info shows a primary key that has no index.
void TIndexDefs::Update()
{
    TDataSet *ds = DataSet();
    // Without an open query and a connection there is nothing to read. The list keeps what it
    // holds and is still marked as updated.
    if (!ds || !ds->Active() || !ds->Query()->Connection()) {
        SetUpdated(true);
        return;
    }
    TDBConnection *connection = ds->Query()->Connection();
    Clear();
    // One query may draw on several tables, and their indexes all end up in this one list.
    for (const QString &table : ds->Query()->Tables()) {
        TDBQuery list(connection);
        list.SetSQL(QStringLiteral("PRAGMA index_list(%1)").arg(SqlText(table)));
        list.Open();
        bool hasPrimary = false;
        for (; !list.Eof(); list.Next()) {
            const QString name = list.FieldByName(QStringLiteral("name")).AsString();
            const QString origin = list.FieldByName(QStringLiteral("origin")).AsString();
            TIndexOptions options;
            if (list.FieldByName(QStringLiteral("unique")).AsInteger() != 0)
                options.Include(ixUnique);
            // SQLite gives the origin "pk" to the index it makes for a PRIMARY KEY clause.
            if (origin == QLatin1String("pk")) {
                options.Include(ixPrimary);
                hasPrimary = true;
            }
            // The key columns in order; an expression has no column name.
            TDBQuery info(connection);
            info.SetSQL(QStringLiteral("PRAGMA index_xinfo(%1)").arg(SqlText(name)));
            info.Open();
            QStringList fields, descending, caseless;
            bool expression = false;
            for (; !info.Eof(); info.Next()) {
                // index_xinfo also lists columns the index merely carries along, such as the row
                // id; their "key" is 0 and they are no part of the key.
                if (info.FieldByName(QStringLiteral("key")).AsInteger() == 0)
                    continue;
                const TDBValue column = info.FieldByName(QStringLiteral("name")).Value();
                if (column.IsNull()) {
                    expression = true;
                    continue;
                }
                fields << column.AsString();
                if (info.FieldByName(QStringLiteral("desc")).AsInteger() != 0)
                    descending << column.AsString();
                if (info.FieldByName(QStringLiteral("coll")).AsString().compare(QLatin1String("NOCASE"), Qt::CaseInsensitive) == 0)
                    caseless << column.AsString();
            }
            if (expression)
                options.Include(ixExpression);
            // The option speaks for the whole index, so it is set only when each named key column
            // descends. With key columns a and b and only b descending, the counts are 1 and 2 and
            // the option stays off.
            if (!fields.isEmpty() && descending.size() == fields.size())
                options.Include(ixDescending);
            // The same rule as for descending: one key column with another collation keeps
            // ixCaseInsensitive off.
            if (!fields.isEmpty() && caseless.size() == fields.size())
                options.Include(ixCaseInsensitive);
            // The first index of a name is kept and a later one passed over, where Add would throw
            // and stop the update halfway.
            if (IndexOf(name) < 0)
                new TIndexDef(this, name, fields.join(u';'), options);
        }
        // An integer primary key is the row id itself and has no index of
        // its own.
        if (!hasPrimary && IndexOf(QStringLiteral("PRIMARY")) < 0) {
            TDBQuery columns(connection);
            columns.SetSQL(QStringLiteral("PRAGMA table_info(%1)").arg(SqlText(table)));
            columns.Open();
            QStringList key;
            // table_info gives "pk" as 0 for columns outside the primary key.
            for (; !columns.Eof(); columns.Next())
                if (columns.FieldByName(QStringLiteral("pk")).AsInteger() != 0)
                    key << columns.FieldByName(QStringLiteral("name")).AsString();
            if (!key.isEmpty()) {
                TIndexOptions options;
                options.Include(ixPrimary);
                options.Include(ixUnique);
                // The test for an existing "PRIMARY" lets one such entry into the list, so with
                // several tables of this sort the first one has it.
                new TIndexDef(this, QStringLiteral("PRIMARY"), key.join(u';'), options);
            }
        }
    }
    SetUpdated(true);
}

// The throwing form of GetIndexForFields; it accepts a longer index that starts with the fields.
TIndexDef *TIndexDefs::FindIndexForFields(const QString &Fields) const
{
    if (TIndexDef *d = GetIndexForFields(Fields, false))
        return d;
    throw EDatabaseError(QStringLiteral("No index for fields '%1'").arg(Fields));
}

// A source of another class, or null, fails the cast and is left to the base class to handle.
void TCheckConstraint::Assign(TPersistent *Source)
{
    if (auto *c = dynamic_cast<TCheckConstraint *>(Source)) {
        CustomConstraint = c->CustomConstraint;
        ErrorMessage = c->ErrorMessage;
        ImportedConstraint = c->ImportedConstraint;
        FromDictionary = c->FromDictionary;
        return;
    }
    TCollectionItem::Assign(Source);
}

// The custom constraint names the item before the imported one does; the class's general name is
// used when both are empty.
QString TCheckConstraint::DisplayName() const
{
    if (!CustomConstraint.isEmpty())
        return CustomConstraint;
    if (!ImportedConstraint.isEmpty())
        return ImportedConstraint;
    return TCollectionItem::DisplayName();
}

// --- Fields -------------------------------------------------------------------

namespace {

// As with the other lists of names here, the order has to be that of the enumeration.
const TTypeInfo *FieldKindInfo()
{
    static const TTypeInfo *t = EnumTypeInfo(QStringLiteral("TFieldKind"),
                                             {"fkData", "fkCalculated", "fkLookup", "fkInternalCalc", "fkAggregate"});
    return t;
}

const TTypeInfo *AlignmentInfo()
{
    static const TTypeInfo *t =
        EnumTypeInfo(QStringLiteral("TAlignment"), {"taLeftJustify", "taRightJustify", "taCenter"});
    return t;
}

const TTypeInfo *AutoRefreshInfo()
{
    static const TTypeInfo *t =
        EnumTypeInfo(QStringLiteral("TAutoRefreshFlag"), {"arNone", "arAutoInc", "arDefault"});
    return t;
}

const TTypeInfo *ProviderFlagsInfo()
{
    static const TTypeInfo *t = SetTypeInfo(
        QStringLiteral("TProviderFlags"),
        EnumTypeInfo(QStringLiteral("TProviderFlag"), {"pfInUpdate", "pfInWhere", "pfInKey", "pfHidden"}));
    return t;
}

} // namespace

// Getter and setter of a settings member of the field subclasses.
#define DQ_FIELD_EXTRA(M)                                                                                            \
    [](Self &f) { return f.TFieldExtras::M; }, [](Self &f, decltype(TFieldExtras::M) v) { f.TFieldExtras::M = v; }

DQ_BEGIN_CLASS(TField)
    b.Ord("Alignment", AlignmentInfo(), &Self::Alignment, &Self::Alignment);
    b.Ord("AutoGenerateValue", AutoRefreshInfo(), &Self::AutoGenerateValue, &Self::AutoGenerateValue);
    b.Str("CustomConstraint", &Self::CustomConstraint, &Self::CustomConstraint);
    b.Str("ConstraintErrorMessage", &Self::ConstraintErrorMessage, &Self::ConstraintErrorMessage);
    b.Str("DefaultExpression", &Self::DefaultExpression, &Self::DefaultExpression);
    b.Str("DisplayLabel", &Self::DisplayLabel, &Self::DisplayLabel);
    b.Int("DisplayWidth", &Self::DisplayWidth, &Self::DisplayWidth);
    b.Ord("FieldKind", FieldKindInfo(), &Self::FieldKind, &Self::FieldKind);
    b.Str("FieldName", &Self::FieldName, &Self::SetFieldName);
    // A null setter makes the property read-only.
    b.Bool("HasConstraints", &Self::HasConstraints, nullptr);
    // Writing the index moves the field within its data set, through SetIndex.
    b.Int("Index", &Self::Index, &Self::SetIndex);
    b.Str("ImportedConstraint", &Self::ImportedConstraint, &Self::ImportedConstraint);
    // Only a data set (or nil) is taken: anything else would later be used
    // as one.
    b.Obj("LookupDataSet", TDataSet::StaticClass(), [](Self &f) { return f.LookupDataSet.Get(); },
          [](Self &f, TDataSet *v) { f.LookupDataSet = v; });
    b.Str("LookupKeyFields", &Self::LookupKeyFields, &Self::LookupKeyFields);
    b.Str("LookupResultField", &Self::LookupResultField, &Self::LookupResultField);
    b.Str("KeyFields", &Self::KeyFields, &Self::KeyFields);
    b.Bool("LookupCache", &Self::LookupCache, &Self::LookupCache);
    b.Str("Origin", &Self::Origin, &Self::Origin);
    b.Ord("ProviderFlags", ProviderFlagsInfo(), &Self::ProviderFlags, &Self::ProviderFlags);
    b.Bool("ReadOnly", &Self::ReadOnly, &Self::ReadOnly);
    b.Bool("Required", &Self::Required, &Self::Required);
    b.Bool("Visible", &Self::Visible, &Self::Visible);
    b.Event("OnChange", FieldNotifyType(), &Self::OnChange);
    b.Event("OnValidate", FieldNotifyType(), &Self::OnValidate);
    // Text is a pfVar parameter because GetText hands its own string to the handler and returns
    // whatever the handler leaves in it.
    static const TTypeInfo *getText =
        EventType("TFieldGetTextEvent", {{QStringLiteral("Sender"), 0, QStringLiteral("TField")},
                                         {QStringLiteral("Text"), pfVar, QStringLiteral("String")},
                                         {QStringLiteral("DisplayText"), 0, QStringLiteral("Boolean")}});
    static const TTypeInfo *setText =
        EventType("TFieldSetTextEvent", {{QStringLiteral("Sender"), 0, QStringLiteral("TField")},
                                         {QStringLiteral("Text"), pfConst, QStringLiteral("String")}});
    b.Event("OnGetText", getText, &Self::OnGetText);
    b.Event("OnSetText", setText, &Self::OnSetText);
DQ_END_CLASS
DQ_BEGIN_CLASS(TStringField)
    b.Str("EditMask", &Self::EditMask, &Self::EditMask);
    b.Bool("FixedChar", DQ_FIELD_EXTRA(FixedChar));
    b.Int("Size", &Self::Size, &Self::Size);
    b.Bool("Transliterate", DQ_FIELD_EXTRA(Transliterate));
DQ_END_CLASS
DQ_BEGIN_CLASS(TNumericField)
    b.Ord("Alignment", AlignmentInfo(), &Self::Alignment, &Self::Alignment);
    // The macro supplies a getter and a setter for a member of TFieldExtras, which holds the
    // settings that field subclasses publish in different selections.
    b.Str("DisplayFormat", DQ_FIELD_EXTRA(DisplayFormat));
    b.Str("EditFormat", DQ_FIELD_EXTRA(EditFormat));
DQ_END_CLASS
DQ_BEGIN_CLASS(TIntegerField)
    b.Int("MaxValue", [](Self &f) { return int32_t(f.MaxValue); }, [](Self &f, int32_t v) { f.MaxValue = v; });
    b.Int("MinValue", [](Self &f) { return int32_t(f.MinValue); }, [](Self &f, int32_t v) { f.MinValue = v; });
DQ_END_CLASS
DQ_IMPLEMENT_CLASS(TSmallintField)
DQ_IMPLEMENT_CLASS(TWordField)
DQ_IMPLEMENT_CLASS(TAutoIncField)
// The flag's published name is written in lower case; published names
// compare without regard to case, so scripts may write Currency.
DQ_BEGIN_CLASS(TFloatField)
    b.Bool("currency", DQ_FIELD_EXTRA(Currency));
    b.Float("MaxValue", DQ_FIELD_EXTRA(MaxValue));
    b.Float("MinValue", DQ_FIELD_EXTRA(MinValue));
    b.Int("Precision", DQ_FIELD_EXTRA(Precision));
DQ_END_CLASS
DQ_IMPLEMENT_CLASS(TCurrencyField)
DQ_BEGIN_CLASS(TBooleanField)
    b.Str("DisplayValues", DQ_FIELD_EXTRA(DisplayValues));
DQ_END_CLASS
DQ_BEGIN_CLASS(TDateTimeField)
    b.Str("DisplayFormat", DQ_FIELD_EXTRA(DisplayFormat));
    b.Str("EditMask", &Self::EditMask, &Self::EditMask);
DQ_END_CLASS
DQ_IMPLEMENT_CLASS(TDateField)
DQ_IMPLEMENT_CLASS(TTimeField)
DQ_BEGIN_CLASS(TBinaryField)
    b.Int("Size", &Self::Size, &Self::Size);
DQ_END_CLASS
DQ_IMPLEMENT_CLASS(TBytesField)
DQ_IMPLEMENT_CLASS(TVarBytesField)
DQ_BEGIN_CLASS(TBCDField)
    b.Bool("currency", DQ_FIELD_EXTRA(Currency));
    b.Float("MaxValue", DQ_FIELD_EXTRA(MaxValue));
    b.Float("MinValue", DQ_FIELD_EXTRA(MinValue));
    b.Int("Precision", DQ_FIELD_EXTRA(Precision));
    b.Int("Size", &Self::Size, &Self::Size);
DQ_END_CLASS
DQ_BEGIN_CLASS(TBlobField)
    b.Ord("BlobType", FieldTypeInfo(), &Self::DataType, &Self::SetFieldType);
    b.Bool("GraphicHeader", DQ_FIELD_EXTRA(GraphicHeader));
    b.Int("Size", &Self::Size, &Self::Size);
DQ_END_CLASS
DQ_BEGIN_CLASS(TMemoField)
    b.Bool("Transliterate", DQ_FIELD_EXTRA(Transliterate));
DQ_END_CLASS
DQ_IMPLEMENT_CLASS(TGraphicField)
#undef DQ_FIELD_EXTRA

TField::TField(TComponent *AOwner) : TComponent(AOwner) {}

// Leaves the data set's list, so FFields never keeps a pointer to a field that was deleted.
TField::~TField() { SetDataSet(nullptr); }

// Searched for at each call and not stored, so it stays right after SetIndex or after a field is
// deleted. A field without a data set gives -1.
int32_t TField::Index() const
{
    if (!FDataSet)
        return -1;
    for (int32_t i = 0; i < FDataSet->FieldCount(); ++i)
        if (FDataSet->Fields(i) == this)
            return i;
    return -1;
}

void TField::SetIndex(int32_t V)
{
    // A local copy is needed, because the loop below sets FDataSet to null for a moment.
    TDataSet *ds = FDataSet;
    if (!ds)
        throw EDatabaseError(QStringLiteral("Field '%1' has no dataset").arg(DisplayName()));
    if (V < 0 || V >= ds->FieldCount())
        throw EListError(QStringLiteral("List index out of bounds (%1)").arg(V));
    // Moves the field in its data set's list.
    std::vector<TField *> order;
    for (int32_t i = 0; i < ds->FieldCount(); ++i)
        if (ds->Fields(i) != this)
            order.push_back(ds->Fields(i));
    // The list lacks this field, so V up to the old count minus 1 is a valid place, the end
    // included. For fields A, B, C and C.SetIndex(0) it becomes C, A, B.
    order.insert(order.begin() + V, this);
    // Each field in turn leaves the data set's list and is appended again. Once the last has been
    // through, the list has exactly the order collected above.
    for (TField *f : order) {
        f->SetDataSet(nullptr);
        f->SetDataSet(ds);
    }
}

// Changes both sides of the link together: the field's pointer and the data set's list. Setting
// the same data set again returns early, so a field does not move to the end by accident.
void TField::SetDataSet(TDataSet *Value)
{
    if (Value == FDataSet)
        return;
    if (FDataSet)
        std::erase(FDataSet->FFields, this);
    FDataSet = Value;
    if (FDataSet)
        FDataSet->FFields.push_back(this);
}

// The column's number in the query, counted from 1. It can differ from Index() + 1, since fields
// may be reordered or absent. Without an open data set it is 0.
int32_t TField::FieldNo() const
{
    if (!FDataSet || !FDataSet->Active())
        return 0;
    return FDataSet->Query()->FindField(FFieldName) + 1;
}

// The common source of the typed readers below. The column is looked up by name on each call, so a
// field goes on working when the query is opened again with its columns in another order. A
// missing data set, a closed one and an unknown column throw.
TDBValue TField::RawValue() const
{
    if (!FDataSet)
        throw EDatabaseError(QStringLiteral("Field '%1' has no dataset").arg(DisplayName()));
    FDataSet->RequireActive();
    const int i = FDataSet->Query()->FindField(FFieldName);
    if (i < 0)
        throw EDatabaseError(QStringLiteral("Field '%1' not found").arg(FFieldName));
    return FDataSet->Query()->Fields(i).Value();
}

// The checks run before the value is touched: data set, open, not read-only, column known, edit or
// insert state. A refused write therefore changes nothing and sends no event.
void TField::SetRawValue(const TDBValue &V)
{
    if (!FDataSet)
        throw EDatabaseError(QStringLiteral("Field '%1' has no dataset").arg(DisplayName()));
    FDataSet->RequireActive();
    if (ReadOnly)
        throw EDatabaseError(QStringLiteral("Field '%1' cannot be modified").arg(DisplayName()));
    const int i = FDataSet->Query()->FindField(FFieldName);
    if (i < 0)
        throw EDatabaseError(QStringLiteral("Field '%1' not found").arg(FFieldName));
    const TDataSetState s = FDataSet->State();
    if (s != dsEdit && s != dsInsert)
        throw EDatabaseError(QStringLiteral("Dataset not in edit or insert mode"));
    // The value is in the query before OnChange runs, so a handler that reads the field sees the
    // new one. The data sources are told last, with this field as the one that changed.
    FDataSet->Query()->Fields(i).SetValue(V);
    FDataSet->FModified = true;
    OnChange(this);
    FDataSet->DataEvent(this);
}

namespace {

bool IsDateType(TFieldType Type) { return Type == ftDate || Type == ftTime || Type == ftDateTime; }

// A date written as text: in the program's own date format
// ("2024-01-02 13:45:00") or as ISO 8601 ("2024-01-02T13:45:00.250").
bool TextToDateTime(const QString &Text, double &Value)
{
    const QString t = Text.trimmed();
    if (TryStrToDateTime(t, Value))
        return true;
    // Tried only after the program's own format has failed.
    const QDateTime iso = QDateTime::fromString(t, Qt::ISODateWithMs);
    if (!iso.isValid())
        return false;
    // Day 0 is 1899-12-30 and the time is a fraction of a day: 1900-01-01T12:00 gives 2 days plus
    // 43200000 / 86400000, that is 2.5. The clock time is taken as written; a zone offset in the
    // text does not shift it.
    Value = double(QDate(1899, 12, 30).daysTo(iso.date())) + double(iso.time().msecsSinceStartOfDay()) / 86400000.0;
    return true;
}

} // namespace

// Null reads as 0, so a caller that has to tell the two apart must ask for null separately.
int32_t TField::AsInteger() const
{
    const TDBValue v = RawValue();
    if (v.IsNull())
        return 0;
    int64_t i = 0;
    // A fraction rounds half to even; a date or Boolean field's text reads
    // as its number, any other text as a whole decimal number.
    if (v.Kind() == TDBValueKind::Float ||
        (v.Kind() == TDBValueKind::Text && (IsDateType(FDataType) || FDataType == ftBoolean)))
        i = Round(AsFloat());
    else
        i = v.AsInteger();
    // The number is held in 64 bits until here, so one that is too large can be seen: 3000000000
    // throws instead of wrapping to a negative value.
    if (i < INT32_MIN || i > INT32_MAX)
        throw EDatabaseError(QStringLiteral("'%1' is not a valid integer value for field '%2'").arg(i).arg(DisplayName()));
    return int32_t(i);
}

// Text of a date field gives its day number and text of a Boolean field 1 or 0. Other text is
// converted by the value itself.
double TField::AsFloat() const
{
    const TDBValue v = RawValue();
    if (v.IsNull())
        return 0.0;
    if (v.Kind() == TDBValueKind::Text) {
        if (IsDateType(FDataType))
            return AsDateTime();
        if (FDataType == ftBoolean)
            return AsBoolean() ? 1.0 : 0.0;
    }
    return v.AsFloat();
}

// A stored number is already a day number with the time as its fraction. Text and blobs are
// parsed, and text that is no date throws. Null gives 0.0.
double TField::AsDateTime() const
{
    const TDBValue v = RawValue();
    switch (v.Kind()) {
    case TDBValueKind::Null: return 0.0;
    case TDBValueKind::Integer:
    case TDBValueKind::Float: return v.AsFloat();
    case TDBValueKind::Text:
    case TDBValueKind::Blob: break;
    }
    double value = 0;
    if (!TextToDateTime(v.AsString(), value))
        throw EDatabaseError(
            QStringLiteral("'%1' is not a valid date and time for field '%2'").arg(v.AsString(), DisplayName()));
    return value;
}

QString TField::AsString() const
{
    const TDBValue v = RawValue();
    // Comes before the Boolean test, so a null Boolean reads as an empty string and not as
    // "False".
    if (v.IsNull())
        return QString();
    // A Boolean reads as its name; a date kept as a number as the date.
    if (FDataType == ftBoolean)
        return AsBoolean() ? QStringLiteral("True") : QStringLiteral("False");
    // Only a date stored as a number is formatted, by the field's own type; one stored as text is
    // returned exactly as it stands in the database.
    if (IsDateType(FDataType) && v.Kind() != TDBValueKind::Text)
        return FDataType == ftDate ? DateToStr(v.AsFloat())
                                   : (FDataType == ftTime ? TimeToStr(v.AsFloat()) : DateTimeToStr(v.AsFloat()));
    return v.AsString();
}

// Null is False, and a number is True unless it is zero. Text must be one of the listed words
// after trimming and lowering: " Yes " is True, an empty text is False, "maybe" throws.
bool TField::AsBoolean() const
{
    const TDBValue v = RawValue();
    if (v.IsNull())
        return false;
    if (IsNumberValue(v))
        return v.AsFloat() != 0;
    const QString t = v.AsString().trimmed().toLower();
    for (const char *yes : {"true", "t", "yes", "y", "1"})
        if (t == QLatin1String(yes))
            return true;
    for (const char *no : {"false", "f", "no", "n", "0", ""})
        if (t == QLatin1String(no))
            return false;
    throw EDatabaseError(QStringLiteral("'%1' is not a valid boolean value for field '%2'").arg(v.AsString(), DisplayName()));
}

QString TField::GetText(bool Display) const
{
    QString text = AsString();
    // The handler may rewrite the text, and Display tells it whether the text is meant for showing
    // or for editing. The cast is needed because the event takes a non-const sender.
    if (OnGetText)
        OnGetText(const_cast<TField *>(this), text, Display);
    return text;
}

// A handler takes the place of the normal write: when one is set, nothing is stored unless the
// handler does it.
void TField::SetText(const QString &V)
{
    if (OnSetText)
        OnSetText(this, V);
    else
        SetAsString(V);
}

// Tells whether an edit could be started; unlike SetRawValue it does not ask for the edit state
// itself.
bool TField::CanModify() const { return !ReadOnly && FDataSet && FDataSet->CanModify(); }

// Judges one character without its place, so "1-2" passes character by character in an integer
// field. Such a text is caught only when it is converted.
bool TField::IsValidChar(QChar C) const
{
    switch (FDataType) {
    case ftSmallint:
    case ftInteger:
    case ftWord:
    case ftAutoInc:
    case ftLargeint: return C.isDigit() || C == u'+' || C == u'-';
    case ftFloat:
    case ftCurrency:
    case ftBCD: return C.isDigit() || C == u'+' || C == u'-' || C == u'.' || C == u'e' || C == u'E';
    default: return true;
    }
}

// A size fixed by the field type, not the length of the current value. Blobs, memos and the other
// types not listed give 0.
int32_t TField::DataSize() const
{
    switch (FDataType) {
    case ftString: return Size + 1;
    case ftSmallint:
    case ftWord:
    case ftBoolean: return 2;
    case ftInteger:
    case ftAutoInc:
    case ftDate:
    case ftTime: return 4;
    case ftFloat:
    case ftCurrency:
    case ftDateTime:
    case ftLargeint: return 8;
    case ftBCD: return 34;
    default: return 0;
    }
}

void TBlobField::LoadFromFile(const QString &FileName)
{
    // Only a plain file of a size a database value can have: a FIFO or a
    // device (/dev/zero) is refused before it is read.
    constexpr qint64 MaxBlobFileSize = qint64(64) << 20;
    QFile f;
    OpenPlainFileForReading(f, FileName, MaxBlobFileSize, QStringLiteral("a field's value"));
    QByteArray bytes;
    // Reading more than 67108864 bytes (64 << 20) fails in the same way as a read error, and the
    // field is still untouched at this point.
    if (!ReadDeviceLimited(f, MaxBlobFileSize, bytes) || bytes.size() > MaxBlobFileSize)
        throw EReadError(QStringLiteral("Cannot read file \"%1\". %2").arg(FileName, f.errorString()));
    SetAsBytes(bytes);
    // Set after the write, so a write that throws leaves the flag as it was.
    Modified = true;
}

void TBlobField::SaveToFile(const QString &FileName) const
{
    // The value is read before the file is opened: if reading throws, an existing file has not
    // been emptied yet.
    const QByteArray bytes = AsBytes();
    QFile f(FileName);
    // A write that stores fewer bytes than asked for counts as a failure too.
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(bytes) != bytes.size())
        throw EFCreateError(QStringLiteral("Cannot create file \"%1\". %2").arg(FileName, f.errorString()));
}

void TBlobField::LoadFromStream(TStream *Stream)
{
    if (!Stream)
        throw EDatabaseError(QStringLiteral("No stream to load field '%1' from").arg(DisplayName()));
    // The stream is read from its beginning, wherever the caller left its position.
    Stream->SetPosition(0);
    QByteArray bytes(qsizetype(Stream->Size()), Qt::Uninitialized);
    Stream->ReadBuffer(bytes.data(), bytes.size());
    SetAsBytes(bytes);
    Modified = true;
}

// Writes at the stream's current position without going back to the start, so values can be
// written one after another.
void TBlobField::SaveToStream(TStream *Stream) const
{
    if (!Stream)
        throw EDatabaseError(QStringLiteral("No stream to save field '%1' to").arg(DisplayName()));
    const QByteArray bytes = AsBytes();
    Stream->WriteBuffer(bytes.constData(), bytes.size());
}

// Several types share one class, so the class alone does not tell a field's type: ftInteger and
// ftLargeint are both TIntegerField. Types without a class of their own get plain TField.
TClass DQFieldClassOf(TFieldType Type)
{
    switch (Type) {
    case ftString:
    case ftFixedChar:
    case ftWideString: return TStringField::StaticClass();
    case ftSmallint: return TSmallintField::StaticClass();
    case ftInteger:
    case ftLargeint: return TIntegerField::StaticClass();
    case ftWord: return TWordField::StaticClass();
    case ftAutoInc: return TAutoIncField::StaticClass();
    case ftBoolean: return TBooleanField::StaticClass();
    case ftFloat: return TFloatField::StaticClass();
    case ftCurrency: return TCurrencyField::StaticClass();
    case ftBCD: return TBCDField::StaticClass();
    case ftDate: return TDateField::StaticClass();
    case ftTime: return TTimeField::StaticClass();
    case ftDateTime: return TDateTimeField::StaticClass();
    case ftBytes: return TBytesField::StaticClass();
    case ftVarBytes: return TVarBytesField::StaticClass();
    case ftBlob:
    case ftTypedBinary:
    case ftParadoxOle:
    case ftDBaseOle:
    case ftOraBlob: return TBlobField::StaticClass();
    case ftMemo:
    case ftFmtMemo:
    case ftOraClob: return TMemoField::StaticClass();
    case ftGraphic: return TGraphicField::StaticClass();
    default: return TField::StaticClass();
    }
}

// The class comes from DQFieldClassOf, and the chain turns it into an object. A class added there
// needs a branch here as well, otherwise its fields are made as plain TField.
TField *DQNewField(TFieldType Type, TComponent *Owner)
{
    const TClass c = DQFieldClassOf(Type);
    TField *f = nullptr;
    if (c == TStringField::StaticClass()) f = new TStringField(Owner);
    else if (c == TSmallintField::StaticClass()) f = new TSmallintField(Owner);
    else if (c == TIntegerField::StaticClass()) f = new TIntegerField(Owner);
    else if (c == TWordField::StaticClass()) f = new TWordField(Owner);
    else if (c == TAutoIncField::StaticClass()) f = new TAutoIncField(Owner);
    else if (c == TBooleanField::StaticClass()) f = new TBooleanField(Owner);
    else if (c == TFloatField::StaticClass()) f = new TFloatField(Owner);
    else if (c == TCurrencyField::StaticClass()) f = new TCurrencyField(Owner);
    else if (c == TBCDField::StaticClass()) f = new TBCDField(Owner);
    else if (c == TDateField::StaticClass()) f = new TDateField(Owner);
    else if (c == TTimeField::StaticClass()) f = new TTimeField(Owner);
    else if (c == TDateTimeField::StaticClass()) f = new TDateTimeField(Owner);
    else if (c == TBytesField::StaticClass()) f = new TBytesField(Owner);
    else if (c == TVarBytesField::StaticClass()) f = new TVarBytesField(Owner);
    else if (c == TBlobField::StaticClass()) f = new TBlobField(Owner);
    else if (c == TMemoField::StaticClass()) f = new TMemoField(Owner);
    else if (c == TGraphicField::StaticClass()) f = new TGraphicField(Owner);
    else f = new TField(Owner);
    // Stores the exact type, which the class cannot show where it serves several; TBlobField, for
    // instance, stands for five types.
    f->SetFieldType(Type);
    return f;
}

// --- Data sets ----------------------------------------------------------------

DQ_IMPLEMENT_CLASS(TDataSet)

TDataSet::TDataSet(TComponent *AOwner)
    : TComponent(AOwner), FFieldDefs(std::make_unique<TFieldDefs>(this)), FSerial(NextDataSetSerial())
{
}

// The fields' back pointers are cleared before the list goes. A field deleted later finds no data
// set in its destructor and does not reach into the destroyed list. Close is not called, so the
// close events do not run.
TDataSet::~TDataSet()
{
    // The query may outlive the data set: it forgets the data set.
    DetachQuery();
    // Fields outlive the list only as components of their owners.
    for (TField *f : FFields)
        f->FDataSet = nullptr;
    FFields.clear();
}

// An open data set is closed while FQuery still points to the old query, so its close events can
// still use it. The new query then gets this data set as its cursor, along with the data set's
// filter.
void TDataSet::SetQuery(TDBQuery *Query)
{
    if (Query == FQuery)
        return;
    if (Active())
        Close();
    DetachQuery();
    FQuery = Query;
    if (FQuery) {
        FQuery->SetCursor(this);
        ApplyFilter();
    }
}

// The row acceptor holds a pointer to this data set and has to be taken off before the data set
// goes away. The cursor is cleared only if it is still this one, as another data set may have
// attached itself since.
void TDataSet::DetachQuery()
{
    if (!FQuery)
        return;
    FQuery->SetRowAcceptor(nullptr);
    if (FQuery->Cursor() == this)
        FQuery->SetCursor(nullptr);
    FQuery = nullptr;
}

void TDataSet::RequireActive() const
{
    if (!Active())
        throw EDatabaseError(QStringLiteral("Cannot perform this operation on a closed dataset"));
}

void TDataSet::RequireBrowse(const char *What) const
{
    RequireActive();
    if (State() != dsBrowse)
        throw EDatabaseError(QStringLiteral("Cannot %1 while the dataset is being edited").arg(QLatin1StringView(What)));
}

// Worked out from the query at each call, so an edit started directly on the query shows here too.
// An open query that is neither editing nor inserting counts as dsBrowse.
TDataSetState TDataSet::State() const
{
    if (!Active())
        return dsInactive;
    switch (FQuery->State()) {
    case TDBDatasetState::Edit: return dsEdit;
    case TDBDatasetState::Insert: return dsInsert;
    default: return dsBrowse;
    }
}

// Called before fields are looked up, to bring them in line with the query. Only default fields
// are rebuilt when the columns change; fields made by hand stay. The cast is there because const
// lookups may have to build the list.
void TDataSet::EnsureFields() const
{
    if (!Active())
        return;
    auto *self = const_cast<TDataSet *>(this);
    // The query may have been opened again by another (a report's band):
    // default fields follow its columns.
    if (FDefaultFields && FFieldsColumns != FQuery->ColumnsVersion())
        self->FreeDefaultFields();
    if (FFields.empty()) {
        self->MakeDefaultFields();
        self->FFieldDefs->Update();
    } else if (!FFieldDefs->Updated()) {
        self->FFieldDefs->Update();
    }
}

// Opening an open data set only refreshes its fields and runs no events.
void TDataSet::Open()
{
    if (Active()) {
        EnsureFields();
        return;
    }
    if (!FQuery)
        throw EDatabaseError(QStringLiteral("%1: the dataset has no query").arg(Name()));
    BeforeOpen(this);
    // Comes after BeforeOpen, so a filter changed by that handler is already in force when the
    // query opens.
    ApplyFilter();
    FQuery->Open();
    // Default fields of an earlier opening may not fit the new columns. Fields made by hand are
    // kept, and then no default ones are added.
    if (FDefaultFields)
        FreeDefaultFields();
    if (FFields.empty())
        MakeDefaultFields();
    FFieldDefs->Update();
    FBof = true;
    FModified = false;
    // Data sources hear of the new state first, then AfterOpen runs, and Scrolled comes last, when
    // fields, definitions and flags are all in place.
    StateChanged();
    AfterOpen(this);
    Scrolled();
}

void TDataSet::Close()
{
    if (!FQuery)
        return;
    // Remembered here because Active() no longer tells once the query is closed. A data set that
    // was already closed is cleaned up without the close events.
    const bool active = Active();
    if (active)
        BeforeClose(this);
    FQuery->Close();
    FreeDefaultFields();
    FFieldDefs->Clear();
    FFieldDefs->SetUpdated(false);
    // Bookmarks and buffers map to row numbers of this opening, which mean nothing after the next
    // one. Handles kept by a script are unknown from here on.
    FBookmarks.clear();
    FBuffers.clear();
    FBof = true;
    FModified = false;
    StateChanged();
    if (active)
        AfterClose(this);
}

void TDataSet::MakeDefaultFields()
{
    for (int i = 0; i < FQuery->FieldCount(); ++i) {
        TFieldType type = ftString;
        switch (FQuery->ColumnKind(i)) {
        case TDBColumnKind::Integer: type = ftInteger; break;
        case TDBColumnKind::Float: type = ftFloat; break;
        case TDBColumnKind::Blob: type = ftBlob; break;
        case TDBColumnKind::Date: type = ftDate; break;
        case TDBColumnKind::Time: type = ftTime; break;
        case TDBColumnKind::DateTime: type = ftDateTime; break;
        case TDBColumnKind::Boolean: type = ftBoolean; break;
        case TDBColumnKind::Text:
        case TDBColumnKind::Unknown: type = ftString; break;
        }
        // The data set owns the fields it makes, and FreeDefaultFields goes by that owner when it
        // deletes them.
        TField *f = DQNewField(type, this);
        f->SetFieldName(FQuery->Fields(i).FieldName());
        f->SetDataSet(this);
    }
    FDefaultFields = true;
    // EnsureFields compares this number with the query's to notice that the query was opened again
    // with other columns.
    FFieldsColumns = FQuery->ColumnsVersion();
}

void TDataSet::FreeDefaultFields()
{
    if (!FDefaultFields)
        return;
    FDefaultFields = false;
    // Works on a copy, because deleting a field takes it out of FFields while the loop runs.
    const std::vector<TField *> fields = FFields;
    for (TField *f : fields)
        if (f->Owner() == this)
            delete f;
}

// A closed data set counts as being at its end, so a loop that runs until Eof stops at once.
bool TDataSet::Eof() const { return !Active() || FQuery->Eof(); }

// The last step of a move. The null field tells data sources that the whole record changed, while
// SetRawValue passes the one field it wrote.
void TDataSet::Scrolled()
{
    AfterScroll(this);
    DataEvent(nullptr);
}

void TDataSet::DataEvent(TField *Field)
{
    if (FDisableCount > 0)
        return;
    // A handler may add or remove data sources, so the loop runs over a copy. Each reference is
    // read again just before its call, as an earlier handler may have deleted that source.
    const auto sources = FSources;
    for (const auto &s : sources)
        if (TDataSource *src = s.Get(); src && src->Enabled())
            src->OnDataChange(src, Field);
}

void TDataSet::StateChanged()
{
    if (FDisableCount > 0)
        return;
    const auto sources = FSources;
    for (const auto &s : sources)
        if (TDataSource *src = s.Get(); src && src->Enabled())
            src->OnStateChange(src);
}

// Disabling is counted. From a count of 2 the first call stays quiet and the second sends one
// event for whatever happened in between. A call with the count at 0 does nothing.
void TDataSet::EnableControls()
{
    if (FDisableCount > 0 && --FDisableCount == 0)
        DataEvent(nullptr);
}

void TDataSet::AddDataSource(TDataSource *S)
{
    // References whose data source is gone are swept out at each addition, so they do not pile up.
    std::erase_if(FSources, [](const TObjectRef<TDataSource> &r) { return !r.Get(); });
    FSources.emplace_back(S);
}

void TDataSet::RemoveDataSource(TDataSource *S)
{
    std::erase_if(FSources, [S](const TObjectRef<TDataSource> &r) { return !r.Get() || r.Get() == S; });
}

void TDataSet::First()
{
    RequireActive();
    BeforeScroll(this);
    FQuery->First();
    // FBof is kept by this class and not read from the query, so each way of moving has to set it.
    FBof = true;
    Scrolled();
}

void TDataSet::Next()
{
    RequireActive();
    BeforeScroll(this);
    // At the end BeforeScroll has already run, but there is no move and so no AfterScroll.
    if (FQuery->Eof())
        return;
    FQuery->Next();
    // Stepping off the last row leaves FBof alone, so in a data set with a single row both Bof and
    // Eof are true after First and Next.
    if (!FQuery->Eof())
        FBof = false;
    Scrolled();
}

void TDataSet::Prior()
{
    RequireActive();
    BeforeScroll(this);
    if (FQuery->IsEmpty()) {
        FBof = true;
        return;
    }
    // At the end the last row is still current: coming back from there
    // moves to the row before it.
    if (FQuery->Eof())
        FQuery->Prior();
    // With three rows and the cursor past the end, the step above returns to the third row and the
    // one below goes to the second. If the row does not change, there was none before it, and that
    // is what sets FBof.
    const int before = Row();
    FQuery->Prior();
    FBof = Row() == before;
    Scrolled();
}

void TDataSet::Last()
{
    RequireActive();
    BeforeScroll(this);
    FQuery->Last();
    FBof = FQuery->IsEmpty();
    Scrolled();
}

// Moves step by step over the rows the query shows and returns how far it got, negative for
// backward. From the second of five rows, MoveBy(10) returns 3 and ends at Eof; MoveBy(-10)
// returns -1 and sets FBof.
int32_t TDataSet::MoveBy(int32_t Distance)
{
    RequireActive();
    BeforeScroll(this);
    int32_t moved = 0;
    while (Distance > 0) {
        const int before = Row();
        FQuery->Next();
        // The comparison with the old row also ends the loop when the cursor stands still without
        // reporting the end.
        if (FQuery->Eof() || Row() == before)
            break;
        FBof = false;
        ++moved;
        --Distance;
    }
    while (Distance < 0) {
        // Coming back from the end to the last row is not counted as a move, in line with Prior.
        if (FQuery->Eof())
            FQuery->Prior();
        const int before = Row();
        FQuery->Prior();
        if (Row() == before) {
            FBof = true;
            break;
        }
        --moved;
        ++Distance;
    }
    // Without a single completed step AfterScroll does not run, although BeforeScroll already has.
    if (moved != 0)
        Scrolled();
    return moved;
}

// Counts the visible rows up to the current one, so the cost grows with the position. With five
// rows, the second and fourth filtered out, the last one is record 3. A closed or empty data set
// and a new unposted row give 0.
int32_t TDataSet::RecNo() const
{
    if (!Active() || FQuery->IsEmpty() || State() == dsInsert)
        return 0;
    int32_t n = 0;
    for (int p = 0; p <= FQuery->PositionOf(Row()); ++p)
        n += FQuery->RowVisible(FQuery->RowAt(p)) ? 1 : 0;
    return n;
}

void TDataSet::SetRecNo(int32_t V)
{
    RequireActive();
    BeforeScroll(this);
    int32_t n = 0;
    // Counts visible rows until the wanted number comes up. For a number that is too high, or
    // below 1, the loop runs to the end; n then holds the count of visible rows for the message,
    // and the cursor has not moved.
    for (int p = 0; p < FQuery->RowCount(); ++p)
        if (const int r = FQuery->RowAt(p); FQuery->RowVisible(r) && ++n == V) {
            FQuery->MoveTo(r);
            FBof = n == 1;
            Scrolled();
            return;
        }
    throw EDatabaseError(QStringLiteral("Record %1 is not in the dataset (1..%2)").arg(V).arg(n));
}

void TDataSet::Edit()
{
    RequireActive();
    // Calling Edit again during an edit is harmless and sends no second notification.
    if (State() == dsEdit || State() == dsInsert)
        return;
    FQuery->Edit();
    StateChanged();
}

void TDataSet::Insert()
{
    RequireActive();
    FQuery->Insert();
    FBof = false;
    StateChanged();
}

void TDataSet::Append()
{
    RequireActive();
    FQuery->Append();
    FBof = false;
    StateChanged();
}

void TDataSet::Post()
{
    RequireActive();
    if (State() != dsEdit && State() != dsInsert)
        throw EDatabaseError(QStringLiteral("Dataset not in edit or insert mode"));
    // Runs once, before the loop, so a retry does not repeat it.
    BeforePost(this);
    // A post-error handler may ask to try again; a few times at most, as
    // the same error would otherwise repeat for ever.
    for (int attempt = 0;; ++attempt) {
        try {
            FQuery->Post();
            break;
        } catch (EDatabaseError &e) {
            // Without a handler the action stays daFail and the error goes on to the caller.
            TDataAction action = daFail;
            OnPostError(this, &e, action);
            // Attempts 0 to 7 may be repeated, which makes nine tries at most; after the ninth the
            // error is passed on even if the handler asks again.
            if (action == daRetry && attempt < 8)
                continue;
            // EAbort is the quiet exception by custom: it ends the operation without an error
            // message.
            if (action == daAbort)
                throw EAbort(QStringLiteral("Operation aborted"));
            // Throws the caught exception again with its own type. FModified is still set, since
            // it is cleared only after a successful post.
            throw;
        }
    }
    FModified = false;
    StateChanged();
    AfterPost(this);
    DataEvent(nullptr);
}

void TDataSet::Cancel()
{
    if (!Active())
        return;
    // Read before the query cancels, because the state is back to browsing afterwards. Data
    // sources are told only if there was something to cancel.
    const bool editing = State() != dsBrowse;
    FQuery->Cancel();
    FModified = false;
    if (editing) {
        StateChanged();
        DataEvent(nullptr);
    }
}

void TDataSet::Delete()
{
    RequireActive();
    // A new row is not stored yet, so deleting it means giving up the insert.
    if (State() == dsInsert) {
        Cancel();
        return;
    }
    if (FQuery->IsEmpty())
        throw EDatabaseError(QStringLiteral("Cannot perform this operation on an empty dataset"));
    FQuery->Delete();
    FModified = false;
    Scrolled();
}

// Stores a pending change before the cursor or the filter changes. If Post throws, the caller
// stops there too, and the cursor stays on the row being edited.
void TDataSet::CheckBrowseMode()
{
    RequireActive();
    if (State() == dsEdit || State() == dsInsert)
        Post();
}

// The check may delete default fields and make them anew, so a returned pointer should not be kept
// across a reopening of the query.
TField *TDataSet::Fields(int32_t Index) const
{
    EnsureFields();
    if (Index < 0 || Index >= int32_t(FFields.size()))
        throw EListError(QStringLiteral("List index out of bounds (%1)").arg(Index));
    return FFields[size_t(Index)];
}

// Returns null for an unknown name, without regard to case; FieldByName is the throwing form.
TField *TDataSet::FindField(const QString &Name) const
{
    EnsureFields();
    for (TField *f : FFields)
        if (f->FieldName().compare(Name, Qt::CaseInsensitive) == 0)
            return f;
    return nullptr;
}

TField *TDataSet::FieldByName(const QString &FieldName) const
{
    if (TField *f = FindField(FieldName))
        return f;
    // An unnamed data set is given by its class in the message.
    const QString owner = Name().isEmpty() ? ClassName() : Name();
    throw EDatabaseError(QStringLiteral("%1: Field '%2' not found").arg(owner, FieldName));
}

// Fields come in the order of the names. The first unknown name throws, and a blank list gives no
// fields.
std::vector<TField *> TDataSet::FieldList(const QString &Names) const
{
    std::vector<TField *> out;
    for (const QString &n : SplitFieldNames(Names))
        out.push_back(FieldByName(n));
    return out;
}

// One name gives the plain value, while several names give an array with the values in the same
// order.
Variant TDataSet::FieldValue(const QString &Names) const
{
    const std::vector<TField *> fields = FieldList(Names);
    if (fields.size() == 1)
        return fields[0]->AsVariant();
    QList<Variant> values;
    for (TField *f : fields)
        values << f->AsVariant();
    return VarArrayOf(values);
}

void TDataSet::SetFieldValue(const QString &Name, const Variant &Value)
{
    const std::vector<TField *> fields = FieldList(Name);
    if (fields.size() == 1) {
        fields[0]->SetAsVariant(Value);
        return;
    }
    // The count is checked before the first write, so a wrong number of values changes no field.
    if (!Value.IsArray() || VarArrayHighBound(Value, 1) - VarArrayLowBound(Value, 1) + 1 != int32_t(fields.size()))
        throw EDatabaseError(QStringLiteral("%1 values are needed for the fields '%2'").arg(fields.size()).arg(Name));
    // Arrays need not start at 0: with bounds 1 to 3, elements 1, 2 and 3 go to the first, second
    // and third field.
    const int32_t lo = VarArrayLowBound(Value, 1);
    for (size_t i = 0; i < fields.size(); ++i)
        fields[i]->SetAsVariant(VarArrayGet(Value, {lo + int32_t(i)}));
}

void TDataSet::GetFieldNames(TStrings *List) const
{
    EnsureFields();
    if (!List)
        return;
    List->Clear();
    for (TField *f : FFields)
        List->Add(f->FieldName());
}

// A null list is ignored here, whereas AssignDefs empties its list for one.
void TDataSet::SetFieldDefs(TFieldDefs *V)
{
    if (V && V != FFieldDefs.get())
        FFieldDefs->Assign(V);
}

namespace {

// Whether a cell equals a key value as Locate and Lookup compare them.
bool KeyMatches(const TDBValue &Cell, const Variant &Key, bool CaseInsensitive, bool Partial)
{
    // A null or empty key matches null cells and nothing else.
    if (Key.IsNull() || Key.IsEmpty())
        return Cell.IsNull();
    if (Cell.IsNull())
        return false;
    const TDBValue key = DQVariantToDb(Key);
    // Numbers are compared by value, so an integer cell 5 equals the key 5.0. If either side is
    // text, both are compared as text.
    if (IsNumberValue(Cell) && IsNumberValue(key))
        return Cell.AsFloat() == key.AsFloat();
    const QString a = Cell.AsString();
    const QString b = key.AsString();
    const Qt::CaseSensitivity cs = CaseInsensitive ? Qt::CaseInsensitive : Qt::CaseSensitive;
    // A partial key matches the start of the cell: "Lon" finds "London", and an empty text matches
    // each cell that is not null. Two numbers never get here, so partial keys do not work on them.
    return Partial ? a.startsWith(b, cs) : a.compare(b, cs) == 0;
}

// A plain value counts as a list of one key. The number of keys has to equal the number of key
// fields, or the search would compare keys that are not there.
QList<Variant> KeyList(const Variant &KeyValues, size_t Count)
{
    QList<Variant> keys;
    if (KeyValues.IsArray()) {
        const int32_t lo = VarArrayLowBound(KeyValues, 1), hi = VarArrayHighBound(KeyValues, 1);
        for (int32_t i = lo; i <= hi; ++i)
            keys << VarArrayGet(KeyValues, {i});
    } else {
        keys << KeyValues;
    }
    if (size_t(keys.size()) != Count)
        throw EDatabaseError(QStringLiteral("%1 key values are needed, %2 were given").arg(Count).arg(keys.size()));
    return keys;
}

} // namespace

// Searches from the top in the data set's order, not from the current row, and stops at the first
// visible row that matches all keys. A pending change is posted first. Without a match the cursor
// stays put, FFound becomes false and AfterScroll does not run.
bool TDataSet::Locate(const QString &KeyFields, const Variant &KeyValues, TLocateOptions Options)
{
    RequireActive();
    CheckBrowseMode();
    const std::vector<TField *> fields = FieldList(KeyFields);
    const QList<Variant> keys = KeyList(KeyValues, fields.size());
    std::vector<int> columns;
    // Column numbers are looked up once, ahead of the loop over the rows.
    for (TField *f : fields)
        columns.push_back(FQuery->FindField(f->FieldName()));
    const bool ci = Options.Contains(loCaseInsensitive), partial = Options.Contains(loPartialKey);
    BeforeScroll(this);
    for (int p = 0; p < FQuery->RowCount(); ++p) {
        const int r = FQuery->RowAt(p);
        if (!FQuery->RowVisible(r))
            continue;
        bool all = true;
        for (size_t k = 0; k < columns.size() && all; ++k)
            all = KeyMatches(FQuery->Cell(r, columns[k]), keys[qsizetype(k)], ci, partial);
        if (all) {
            FQuery->MoveTo(r);
            // RecNo counts visible rows, so FBof is also right when filtered-out rows stand before
            // the first visible one.
            FBof = RecNo() == 1;
            FFound = true;
            Scrolled();
            return true;
        }
    }
    FFound = false;
    return false;
}

// Reads from a matching row without moving the cursor, posting a change or running events. Keys
// must match in full and in case. Null is returned when no row matches, and also when the single
// result field of the row found is null.
Variant TDataSet::Lookup(const QString &KeyFields, const Variant &KeyValues, const QString &ResultFields)
{
    RequireActive();
    const std::vector<TField *> fields = FieldList(KeyFields);
    const std::vector<TField *> results = FieldList(ResultFields);
    const QList<Variant> keys = KeyList(KeyValues, fields.size());
    for (int p = 0; p < FQuery->RowCount(); ++p) {
        const int r = FQuery->RowAt(p);
        if (!FQuery->RowVisible(r))
            continue;
        bool all = true;
        for (size_t k = 0; k < fields.size() && all; ++k)
            all = KeyMatches(FQuery->Cell(r, FQuery->FindField(fields[k]->FieldName())), keys[qsizetype(k)], false,
                             false);
        if (!all)
            continue;
        QList<Variant> values;
        for (TField *f : results)
            values << DQDbToVariant(FQuery->Cell(r, FQuery->FindField(f->FieldName())));
        return values.size() == 1 ? values[0] : VarArrayOf(values);
    }
    return Variant::Null();
}

// The common search of FindFirst, FindLast, FindNext and FindPrior. It builds its own filter from
// the filter text, so it also works while Filtered is off; rows the query hides are skipped
// besides.
bool TDataSet::FindVisible(bool Forward, bool FromEnd)
{
    RequireActive();
    CheckBrowseMode();
    const TDBFilter filter(FFilterText, {FFilterOptions.Contains(foCaseInsensitive),
                                         FFilterOptions.Contains(foNoPartialCompare)});
    const int count = FQuery->RowCount();
    // From position 4, FindNext starts at 5 and FindPrior at 3, so the current row is not found
    // again. FindFirst starts at 0 and FindLast at the last position. Starting outside the range
    // means the loop does not run and nothing is found.
    int p = FromEnd ? (Forward ? 0 : count - 1) : FQuery->PositionOf(Row()) + (Forward ? 1 : -1);
    BeforeScroll(this);
    for (; p >= 0 && p < count; p += Forward ? 1 : -1) {
        const int r = FQuery->RowAt(p);
        if (!FQuery->RowVisible(r))
            continue;
        // The filter asks for cells by name, and they are read from row r without moving the
        // cursor. An unknown name throws with the cursor still in place.
        const bool ok = filter.Accepts([&](const QString &name) -> TDBValue {
            const int i = FQuery->FindField(name);
            if (i < 0)
                throw EDatabaseError(QStringLiteral("Field '%1' not found").arg(name));
            return FQuery->Cell(r, i);
        });
        if (ok) {
            FQuery->MoveTo(r);
            FBof = RecNo() == 1;
            FFound = true;
            Scrolled();
            return true;
        }
    }
    FFound = false;
    return false;
}

bool TDataSet::FindFirst() { return FindVisible(true, true); }
bool TDataSet::FindLast() { return FindVisible(false, true); }
bool TDataSet::FindNext() { return FindVisible(true, false); }
bool TDataSet::FindPrior() { return FindVisible(false, false); }

// A bookmark's bytes: the data set's serial number and the row, 4 bytes
// each, lowest first.
QByteArray TDataSet::BookmarkBytes() const
{
    if (!Active() || FQuery->IsEmpty())
        return QByteArray();
    QByteArray b(8, '\0');
    const uint32_t row = uint32_t(Row());
    // Shifting out the bytes gives the same order on each machine. Row 258 (0x102) is stored as 02
    // 01 00 00.
    for (int i = 0; i < 4; ++i) {
        b[i] = char((FSerial >> (8 * i)) & 0xFF);
        b[4 + i] = char((row >> (8 * i)) & 0xFF);
    }
    return b;
}

int TDataSet::RowOfBookmark(const QByteArray &Bytes) const
{
    if (Bytes.size() != 8)
        throw EDatabaseError(QStringLiteral("Invalid bookmark"));
    uint32_t serial = 0, row = 0;
    for (int i = 0; i < 4; ++i) {
        // The byte is made unsigned before it is widened. Where char is signed, 0xFF would
        // otherwise become 0xFFFFFFFF and spoil the bytes above it.
        serial |= uint32_t(uint8_t(Bytes[i])) << (8 * i);
        row |= uint32_t(uint8_t(Bytes[4 + i])) << (8 * i);
    }
    // The upper limit keeps the conversion to int below from giving a negative row.
    if (serial != FSerial || row > uint32_t(INT32_MAX))
        throw EDatabaseError(QStringLiteral("Invalid bookmark"));
    return int(row);
}

void TDataSet::SetBookmarkBytes(const QByteArray &Bytes)
{
    RequireActive();
    CheckBrowseMode();
    const int row = RowOfBookmark(Bytes);
    // A row that the filter hides cannot become the current one.
    if (!FQuery->RowVisible(row))
        throw EDatabaseError(QStringLiteral("Record not found"));
    BeforeScroll(this);
    FQuery->MoveTo(row);
    FBof = RecNo() == 1;
    Scrolled();
}

// Each call makes a new handle, even for the same row, and it lasts until FreeBookmark or Close. A
// closed or empty data set gives 0, the nil bookmark.
int32_t TDataSet::GetBookmark()
{
    if (!Active() || FQuery->IsEmpty())
        return 0;
    const int32_t h = NextDbHandle();
    FBookmarks[h] = Row();
    return h;
}

namespace {

int BookmarkRow(const std::map<int32_t, int> &Table, int32_t Handle)
{
    const auto it = Table.find(Handle);
    if (it == Table.end())
        throw EDatabaseError(QStringLiteral("Invalid bookmark %1: it was freed or does not belong to this dataset").arg(Handle));
    return it->second;
}

} // namespace

void TDataSet::GotoBookmark(int32_t Handle)
{
    RequireActive();
    // Looked up before the pending change is posted, so a bad handle throws with the edit still
    // open.
    const int row = BookmarkRow(FBookmarks, Handle);
    CheckBrowseMode();
    if (!FQuery->RowVisible(row))
        throw EDatabaseError(QStringLiteral("Record not found"));
    BeforeScroll(this);
    FQuery->MoveTo(row);
    FBof = RecNo() == 1;
    Scrolled();
}

// A single step of the query's cursor. From the end this lands on the last row, whereas Prior goes
// on to the row before it.
void TDataSet::CursorPrior()
{
    RequireActive();
    BeforeScroll(this);
    const int before = Row();
    const bool eof = FQuery->Eof();
    FQuery->Prior();
    // Coming back from the end leaves the row number the same although the step worked, so that
    // case must not count as the beginning.
    FBof = !eof && Row() == before;
    Scrolled();
}

// Row is the query's row number, as RowAt returns it, not a record number counted from 1 like that
// of SetRecNo.
void TDataSet::CursorMoveTo(int Row)
{
    RequireActive();
    CheckBrowseMode();
    BeforeScroll(this);
    FQuery->MoveTo(Row);
    FBof = RecNo() == 1;
    Scrolled();
}

// Answers without throwing: false for a closed data set, an unknown handle and a row that is
// filtered out.
bool TDataSet::BookmarkValid(int32_t Handle) const
{
    const auto it = FBookmarks.find(Handle);
    return Active() && it != FBookmarks.end() && FQuery->RowVisible(it->second);
}

int32_t TDataSet::CompareBookmarks(int32_t Handle1, int32_t Handle2) const
{
    // Nil (0) comes before every bookmark and equals itself.
    if (Handle1 == 0 || Handle2 == 0)
        return Handle1 == Handle2 ? 0 : (Handle1 == 0 ? -1 : 1);
    // By place in the data set's order, which an insert may make differ
    // from the order the rows were read in.
    const int a = FQuery->PositionOf(BookmarkRow(FBookmarks, Handle1)),
              b = FQuery->PositionOf(BookmarkRow(FBookmarks, Handle2));
    // Two handles on the same row compare as equal, even though the handles differ.
    return a < b ? -1 : (a > b ? 1 : 0);
}

void TDataSet::FreeBookmark(int32_t Handle)
{
    if (Handle == 0)
        return;
    // Called only for its exception, so freeing a handle twice is reported.
    BookmarkRow(FBookmarks, Handle);
    FBookmarks.erase(Handle);
}

// Returns the same handle for a row as long as the data set stays open, unlike GetBookmark. The
// table therefore holds at most one entry for a row.
int32_t TDataSet::ActiveBuffer()
{
    RequireActive();
    const int row = Row();
    for (const auto &[h, r] : FBuffers)
        if (r == row)
            return h;
    const int32_t h = NextDbHandle();
    FBuffers[h] = row;
    return h;
}

int TDataSet::BufferRow(int32_t Handle) const
{
    const auto it = FBuffers.find(Handle);
    if (it == FBuffers.end())
        throw EDatabaseError(QStringLiteral("Invalid record buffer %1").arg(Handle));
    return it->second;
}

// Puts up to two tests on the query: a row acceptor that asks OnFilterRecord, and a filter made
// from the filter text. Both depend on Filtered.
void TDataSet::ApplyFilter()
{
    if (!FQuery)
        return;
    FQuery->SetRowAcceptor(nullptr);
    if (FFiltered)
        FQuery->SetRowAcceptor([this] {
            // Starts as true, so rows pass when no handler is set.
            bool accept = true;
            OnFilterRecord(this, accept);
            return accept;
        });
    // A filter another laid on the query (a report's filter dialog) stays
    // while this data set has none of its own.
    if (!FFiltered || FFilterText.trimmed().isEmpty()) {
        // FFilterSet remembers that the filter on the query came from this data set. If neither it
        // nor Filtered is set, the query's filter is left alone.
        if (FFilterSet || FFiltered)
            FQuery->SetFilter(nullptr);
        FFilterSet = false;
        return;
    }
    FFilterSet = true;
    FQuery->SetFilter(std::make_shared<TDBFilter>(
        FFilterText, TDBFilterOptions{FFilterOptions.Contains(foCaseInsensitive),
                                      FFilterOptions.Contains(foNoPartialCompare)}));
}

// The new text is kept only if it can be applied: when posting the pending change or building the
// filter throws, the old text comes back and the exception goes on.
void TDataSet::SetFilter(const QString &V)
{
    const QString saved = FFilterText;
    FFilterText = V;
    try {
        if (FFiltered && Active())
            CheckBrowseMode();
        ApplyFilter();
    } catch (...) {
        FFilterText = saved;
        throw;
    }
    if (FFiltered && Active()) {
        // Data sources are told to read again, as the filter may have changed which rows they can
        // show.
        FBof = true;
        Scrolled();
    }
}

void TDataSet::SetFiltered(bool V)
{
    if (V == FFiltered)
        return;
    FFiltered = V;
    try {
        if (Active())
            CheckBrowseMode();
        ApplyFilter();
    } catch (...) {
        // V differs from the old value at this point, so !V is that old value.
        FFiltered = !V;
        throw;
    }
    if (Active()) {
        FBof = true;
        Scrolled();
    }
}

// The options take effect at once through ApplyFilter, and the former ones are put back if that
// throws.
void TDataSet::SetFilterOptions(TFilterOptions V)
{
    const TFilterOptions saved = FFilterOptions;
    FFilterOptions = V;
    try {
        ApplyFilter();
    } catch (...) {
        FFilterOptions = saved;
        throw;
    }
}

DQ_BEGIN_CLASS(TQueryDataSet)
    static const TTypeInfo *notify =
        EventType("TDataSetNotifyEvent", {{QStringLiteral("DataSet"), 0, QStringLiteral("TDataSet")}});
    static const TTypeInfo *error =
        EventType("TDataSetErrorEvent", {{QStringLiteral("DataSet"), 0, QStringLiteral("TDataSet")},
                                         {QStringLiteral("E"), 0, QStringLiteral("EDatabaseError")},
                                         {QStringLiteral("Action"), pfVar, QStringLiteral("TDataAction")}});
    // The address of an inherited member has the type of a TDataSet member; the casts turn it into
    // a member of this class, the form used for its own members.
    b.Event("BeforeOpen", notify, static_cast<TDataSetNotifyEvent Self::*>(&TDataSet::BeforeOpen));
    b.Event("AfterOpen", notify, static_cast<TDataSetNotifyEvent Self::*>(&TDataSet::AfterOpen));
    b.Event("BeforeClose", notify, static_cast<TDataSetNotifyEvent Self::*>(&TDataSet::BeforeClose));
    b.Event("AfterClose", notify, static_cast<TDataSetNotifyEvent Self::*>(&TDataSet::AfterClose));
    b.Event("BeforeScroll", notify, static_cast<TDataSetNotifyEvent Self::*>(&TDataSet::BeforeScroll));
    b.Event("AfterScroll", notify, static_cast<TDataSetNotifyEvent Self::*>(&TDataSet::AfterScroll));
    b.Event("BeforePost", notify, static_cast<TDataSetNotifyEvent Self::*>(&TDataSet::BeforePost));
    b.Event("AfterPost", notify, static_cast<TDataSetNotifyEvent Self::*>(&TDataSet::AfterPost));
    b.Event("OnPostError", error, static_cast<TDataSetErrorEvent Self::*>(&TDataSet::OnPostError));
    static const TTypeInfo *filter =
        EventType("TFilterRecordEvent", {{QStringLiteral("DataSet"), 0, QStringLiteral("TDataSet")},
                                         {QStringLiteral("Accept"), pfVar, QStringLiteral("Boolean")}});
    b.Event("OnFilterRecord", filter, static_cast<TFilterRecordEvent Self::*>(&TDataSet::OnFilterRecord));
DQ_END_CLASS

TQueryDataSet::TQueryDataSet(TComponent *AOwner, TDBConnection *Connection) : TDataSet(AOwner), FOwnQuery(Connection)
{
    // Runs in the constructor's body, when FOwnQuery already exists and can take this data set as
    // its cursor.
    SetQuery(&FOwnQuery);
}

TQueryDataSet::TQueryDataSet(TComponent *AOwner, TDBQuery *Query) : TDataSet(AOwner), FOwnQuery(nullptr)
{
    // The rows come from the caller's query, which this class uses but does not delete.
    SetQuery(Query);
}

// The own query goes before the base class's destructor runs.
TQueryDataSet::~TQueryDataSet() { DetachQuery(); }

// --- Data sources and links -----------------------------------------------------

DQ_BEGIN_CLASS(TDataSource)
    b.Bool("AutoEdit", &Self::AutoEdit, &Self::AutoEdit);
    // Only a data set (or nil) is taken: the source links itself to it.
    b.Obj("DataSet", TDataSet::StaticClass(), &Self::DataSet, &Self::SetDataSet);
    b.Bool("Enabled", &Self::Enabled, &Self::SetEnabled);
    static const TTypeInfo *change =
        EventType("TDataChangeEvent", {{QStringLiteral("Sender"), 0, QStringLiteral("TObject")},
                                       {QStringLiteral("Field"), 0, QStringLiteral("TField")}});
    b.Event("OnDataChange", change, &Self::OnDataChange);
    b.Event("OnStateChange", TypeInfoNotifyEvent(), &Self::OnStateChange);
    b.Event("OnUpdateData", TypeInfoNotifyEvent(), &Self::OnUpdateData);
DQ_END_CLASS
DQ_IMPLEMENT_CLASS(TDataLink)

TDataSource::~TDataSource()
{
    // The data set may be gone already, so the reference is checked before the source takes itself
    // off the list.
    if (TDataSet *ds = FDataSet.Get())
        ds->RemoveDataSource(this);
}

// Leaves the old data set's list before joining the new one, so a source is never told by two data
// sets. OnStateChange runs for null as well, so a listener learns that there is no data now.
void TDataSource::SetDataSet(TDataSet *V)
{
    if (V == FDataSet.Get())
        return;
    if (TDataSet *old = FDataSet.Get())
        old->RemoveDataSource(this);
    FDataSet = V;
    if (V)
        V->AddDataSource(this);
    OnStateChange(this);
}

void TDataSource::Edit()
{
    // Starts an edit only from browsing: a change already under way is left as it is, and with
    // AutoEdit off nothing starts here.
    if (AutoEdit && State() == dsBrowse)
        DataSet()->Edit();
}

bool TDataLink::Edit()
{
    if (!ReadOnly)
        if (TDataSource *s = DataSource())
            s->Edit();
    // The state is read again because the source may not have started an edit, for example with
    // AutoEdit off. The result tells whether editing is possible now, and an edit started
    // elsewhere counts too.
    const TDataSetState st = DataSource() ? DataSource()->State() : dsInactive;
    FEditing = !ReadOnly && (st == dsEdit || st == dsInsert);
    return FEditing;
}

int32_t TDataLink::RecordCount() const
{
    TDataSet *ds = DataSet();
    if (!ds || !ds->Active())
        return 0;
    // The number of records that fit the link's buffer: with BufferCount 10, a data set of 3
    // records gives 3 and one of 50 gives 10.
    return std::min(BufferCount, ds->RecordCount());
}
