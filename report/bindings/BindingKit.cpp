/*
 * Converts values between script Variants and native types, and builds the table through which
 * native units become visible to the script interpreter. A TUnit runs its source's Build, whose
 * calls each append one TEntry, and RegisterEntry turns an entry into the matching adapter call.
 * Without a target the unit keeps its entries, for RegisterUnit to register or Census to count
 * later. With a target it sends each entry once the next one arrives and soon drops it, so a large
 * table need not stay in memory. Both ways rely on the newest entry staying open to change until
 * another is added.
 */
#include "report/bindings/BindingKit.h"

#include <cstring>
#include <limits>

#include "report/interp/InterpreterErrors.h"

namespace DQBind {

void RangeError(int64_t Value, int64_t Low, int64_t High)
{
    throw ERangeError(QStringLiteral("Range check error: %1 is outside %2..%3").arg(Value).arg(Low).arg(High));
}

// Floating values are checked before the conversion, because casting a double outside the
// integer's range is undefined in C++. Other types go straight to AsInt64.
int64_t ToInt64(const Variant &V)
{
    const VarType t = V.Type();
    if (t == varDouble || t == varSingle || t == varDate || t == varCurrency) {
        // The bounds are uneven on purpose: 2^63 is refused but -2^63 passes, since the largest
        // int64 has no exact double and would round up to 2^63.
        const double d = V.AsDouble();
        // Past the 64-bit range (or no number at all) there is no integer
        // to give.
        if (!std::isfinite(d) || d >= 9223372036854775808.0 || d < -9223372036854775808.0)
            throw ERangeError(QStringLiteral("Range check error: %1 is no 64-bit integer").arg(d));
    }
    return V.AsInt64();
}

int32_t ToInt32(const Variant &V)
{
    if (V.Type() == varInteger)
        return V.AsInteger();
    const int64_t v = ToInt64(V);
    if (v < std::numeric_limits<int32_t>::min() || v > std::numeric_limits<int32_t>::max())
        RangeError(v, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max());
    return int32_t(v);
}

// A null object passes through as null, so callers must be ready for it. A null Class turns the
// type check off.
TObject *CheckedObject(const Variant &V, TClass Class)
{
    TObject *obj = V2O(V);
    if (obj && Class && !obj->InheritsFrom(Class))
        throw EInvalidCast(QStringLiteral("Invalid class typecast"));
    return obj;
}

// Unlike CheckedObject this refuses a null object, with error 109, so callers can use the result
// directly. The InheritsFrom call relies on InterpreterError not returning.
TObject *SelfObject(const TInterpreterArgs &Args, TClass Class)
{
    if (Args.ObjTyp != varObject() || !Args.Obj)
        InterpreterError(109, -1);
    if (Class && !Args.Obj->InheritsFrom(Class))
        throw EInvalidCast(QStringLiteral("Invalid class typecast"));
    return Args.Obj;
}

TClass TConv<TClass>::From(const Variant &V) { return V2C(V); }

// ---------------------------------------------------------------------------
// Records.

namespace {

// The bytes are copied raw into fresh memory that the returned value then holds, so Data may be a
// local array but must be plain data without pointers to own.
Variant NewRecordValue(const QString &Type, const void *Data, size_t Size)
{
    void *mem = ::operator new(Size);
    std::memcpy(mem, Data, Size);
    Variant v = R2V(Type, mem);
    // Bound to its registered type now, so the holder frees the copy even
    // when no script expression ever looks at the value.
    if (TInterpreterRecHolder *h = V2RecHolder(v))
        h->InterpreterRecord = GlobalInterpreterAdapter()->GetRec(Type);
    return v;
}

// The record memory of a record value of type Type laid out as Size bytes
// of 32-bit integers; error 109 for any other value, a record of another
// type (or a script's own record of that name) included.
const void *RecordOf(const Variant &V, const char16_t *Type, int32_t Size)
{
    TInterpreterRecHolder *h = V2RecHolder(V);
    if (!h || !h->Rec || !SameName(h->FRecordType, QStringView(Type)))
        InterpreterError(109, -1);
    // A holder not yet bound to a type is resolved by its type name instead.
    std::shared_ptr<TInterpreterRecord> rt =
        h->InterpreterRecord ? h->InterpreterRecord : GlobalInterpreterAdapter()->GetRec(h->FRecordType);
    // A matching name is not enough, so the layout is compared too. For TRect, Size is 16, which
    // demands four varInteger fields at offsets 0, 4, 8 and 12; the loop stops at the first
    // mismatch.
    bool ints = rt && rt->RecordSize == Size && rt->FieldCount == Size / 4;
    for (int i = 0; ints && i < rt->FieldCount; ++i)
        ints = rt->Fields[size_t(i)].Typ == varInteger && rt->Fields[size_t(i)].Offset == 4 * i;
    if (!ints)
        InterpreterError(109, -1);
    // The pointer leads into memory owned by the holder, so it is good only while the value lives.
    // Callers copy from it at once.
    return h->Rec;
}

} // namespace

// The order in the array is the script record's layout: X at offset 0, Y at offset 4. Var2Point
// must read it back in the same order.
Variant Point2Var(const TPoint &P)
{
    const int32_t raw[2] = {P.X, P.Y};
    return NewRecordValue(QStringLiteral("TPoint"), raw, sizeof raw);
}

TPoint Var2Point(const Variant &V)
{
    int32_t raw[2];
    std::memcpy(raw, RecordOf(V, u"TPoint", sizeof raw), sizeof raw);
    return TPoint{raw[0], raw[1]};
}

// Going through an array of four integers keeps the script layout independent of how the native
// TRect arranges its members.
Variant Rect2Var(const TRect &R)
{
    const int32_t raw[4] = {R.Left, R.Top, R.Right, R.Bottom};
    return NewRecordValue(QStringLiteral("TRect"), raw, sizeof raw);
}

TRect Var2Rect(const Variant &V)
{
    int32_t raw[4];
    std::memcpy(raw, RecordOf(V, u"TRect", sizeof raw), sizeof raw);
    TRect r;
    r.Left = raw[0];
    r.Top = raw[1];
    r.Right = raw[2];
    r.Bottom = raw[3];
    return r;
}

// A value that is no array becomes the UTF-8 bytes of its text. An array is read from its own low
// bound, so one running from 1 to 3 gives bytes 0 to 2 of the result.
QByteArray TConv<QByteArray>::From(const Variant &V)
{
    if (!V.IsArray())
        return VarToStr(V).toUtf8();
    QByteArray bytes;
    const int32_t lo = VarArrayLowBound(V, 1);
    const int32_t hi = VarArrayHighBound(V, 1);
    for (int32_t i = lo; i <= hi; ++i) {
        // Elements may be of any type ToInt64 accepts; 255 is stored, while 256 or -1 ends the
        // whole conversion with a range error.
        const int64_t b = ToInt64(VarArrayGet(V, {i}));
        if (b < 0 || b > 255)
            RangeError(b, 0, 255);
        bytes.append(char(b));
    }
    return bytes;
}

// The array is zero-based with an inclusive high bound: three bytes give 0..2, and empty input
// asks for 0..-1.
Variant TConv<QByteArray>::To(const QByteArray &V)
{
    Variant a = VarArrayCreate({0, int32_t(V.size()) - 1}, varByte);
    // The cast to uint8_t matters where char is signed: byte 0xFF has to arrive as 255, not -1.
    for (int32_t i = 0; i < V.size(); ++i)
        VarArrayPut(a, Variant::FromByte(uint8_t(V[i])), {i});
    return a;
}

// ---------------------------------------------------------------------------
// Tables.

namespace {

// Types() and More() hand out references to these two, so they need static lifetime.
const TTypeArray NoWords{};
const TEntryExtra NoExtra;

// Shared words, null for the common all-0 array.
std::shared_ptr<const TTypeArray> SharedWords(const TTypeArray &Types)
{
    // One non-zero word is enough to store the whole array, zeros included.
    for (VarType w : Types)
        if (w != 0)
            return std::make_shared<const TTypeArray>(Types);
    return nullptr;
}

} // namespace

// Turns the null left by SharedWords back into the all-0 array, so callers need not know which
// form was stored.
const TTypeArray &TEntry::Types() const
{
    return Words ? *Words : NoWords;
}

// Entries without extra data read as a default TEntryExtra rather than through a null pointer.
const TEntryExtra &TEntry::More() const
{
    return Extra ? *Extra : NoExtra;
}

namespace {

QString SourceName(const TUnitSource &Source)
{
    return StaticName(Source.Name);
}

} // namespace

// FName is set before Build runs, because Add copies it into each entry.
TUnit::TUnit(const TUnitSource &Source) : FName(SourceName(Source))
{
    Source.Build(*this);
}

// Builds and registers in one pass. With entries A and B, A is sent when B is added, and the
// closing SendNewest sends B, which no later Add would do. At most the last two entries remain
// afterwards, so this unit is not one to pass to RegisterUnit or Census.
TUnit::TUnit(const TUnitSource &Source, TInterpreterAdapter *Target)
    : FName(SourceName(Source)), FTarget(Target)
{
    Source.Build(*this);
    SendNewest();
}

// The flag makes a repeated call harmless: an entry goes out once, until Add clears the flag for a
// new one. Without a target nothing is sent.
void TUnit::SendNewest()
{
    if (FTarget && !FNewestSent && !FEntries.empty())
        RegisterEntry(FTarget, FEntries.back());
    FNewestSent = true;
}

// Appends an entry preset with the unit's own name; callers fill in the rest through the returned
// reference. With a target, do not hold that reference across further Adds, as old entries are
// dropped.
TEntry &TUnit::Add(TEntryKind Kind, const QString &Name)
{
    if (FTarget) {
        // Only the newest entry is ever changed after it is added: the one
        // before it is complete once another comes.
        SendNewest();
        // Adding A, B and C in turn: B's arrival sends A, C's arrival sends B and drops A, leaving
        // B and C.
        while (FEntries.size() > 1)
            FEntries.pop_front();
        FNewestSent = false;
    }
    TEntry &e = FEntries.emplace_back();
    e.Kind = Kind;
    e.Unit = FName;
    e.Name = Name;
    return e;
}

TUnit &TUnit::ExtUnit(const QString &Name)
{
    Add(TEntryKind::ExtUnit, Name);
    return *this;
}

// An empty Name falls back to the class's own name, so Class must not be null then. An empty Unit
// keeps the name set by Add.
TUnit &TUnit::Class(TClass Class, const QString &Name, const QString &Unit)
{
    TEntry &e = Add(TEntryKind::Class, Name.isEmpty() ? Class->ClassName() : Name);
    e.Class = Class;
    if (!Unit.isEmpty())
        e.Unit = Unit;
    return *this;
}

// Also the base for IGet, IDGet and NotImplementedGet, which adjust the entry afterwards.
TUnit &TUnit::Get(TClass Class, const QString &Name, TInterpreterAdapterGetValue F, TParamCount Count,
                  const TTypeArray &Types, VarType ResTyp)
{
    TEntry &e = Add(TEntryKind::Get, Name);
    e.Class = Class;
    e.GetFunc = F;
    e.ParamCount = Count;
    e.Words = SharedWords(Types);
    e.ResTyp = ResTyp;
    return *this;
}

TUnit &TUnit::Set(TClass Class, const QString &Name, TInterpreterAdapterSetValue F, TParamCount Count,
                  const TTypeArray &Types)
{
    TEntry &e = Add(TEntryKind::Set, Name);
    e.Class = Class;
    e.SetFunc = F;
    e.ParamCount = Count;
    e.Words = SharedWords(Types);
    return *this;
}

// Changing the kind after Get has returned works because the entry has not been sent yet. Sent at
// once, it would reach AddGet instead of AddIGet.
TUnit &TUnit::IGet(TClass Class, const QString &Name, TInterpreterAdapterGetValue F, TParamCount Count,
                   const TTypeArray &Types, VarType ResTyp)
{
    Get(Class, Name, F, Count, Types, ResTyp);
    FEntries.back().Kind = TEntryKind::IGet;
    return *this;
}

TUnit &TUnit::ISet(TClass Class, const QString &Name, TInterpreterAdapterSetValue F, TParamCount Count,
                   const TTypeArray &Types)
{
    Set(Class, Name, F, Count, Types);
    FEntries.back().Kind = TEntryKind::ISet;
    return *this;
}

// A default member has no name; the empty one stored here is not passed on by RegisterEntry.
TUnit &TUnit::IDGet(TClass Class, TInterpreterAdapterGetValue F, TParamCount Count, const TTypeArray &Types,
                    VarType ResTyp)
{
    Get(Class, QString(), F, Count, Types, ResTyp);
    FEntries.back().Kind = TEntryKind::IDGet;
    return *this;
}

TUnit &TUnit::IDSet(TClass Class, TInterpreterAdapterSetValue F, TParamCount Count, const TTypeArray &Types)
{
    Set(Class, QString(), F, Count, Types);
    FEntries.back().Kind = TEntryKind::IDSet;
    return *this;
}

TUnit &TUnit::Function(const QString &Name, TInterpreterAdapterGetValue F, TParamCount Count, const TTypeArray &Types,
                       VarType ResTyp, const QString &Unit)
{
    TEntry &e = Add(TEntryKind::Function, Name);
    e.GetFunc = F;
    e.ParamCount = Count;
    e.Words = SharedWords(Types);
    e.ResTyp = ResTyp;
    if (!Unit.isEmpty())
        e.Unit = Unit;
    return *this;
}

TUnit &TUnit::Const(const QString &Name, const Variant &Value, const QString &Unit)
{
    TEntry &e = Add(TEntryKind::Const, Name);
    e.Value = Value;
    if (!Unit.isEmpty())
        e.Unit = Unit;
    return *this;
}

TUnit &TUnit::Record(const QString &Name, int32_t Size, const std::vector<TInterpreterRecField> &Fields,
                     TInterpreterAdapterNewRecord New, TInterpreterAdapterDisposeRecord Dispose)
{
    TEntry &e = Add(TEntryKind::Record, Name);
    // Record, RecGet, RecSet and Handler entries carry a TEntryExtra; the other kinds leave the
    // pointer null. It is filled before the move, which empties the local pointer.
    auto extra = std::make_shared<TEntryExtra>();
    extra->NewRecord = New;
    extra->DisposeRecord = Dispose;
    extra->RecordType = Name;
    extra->RecordSize = Size;
    extra->Fields = Fields;
    e.Extra = std::move(extra);
    return *this;
}

// The owning record is identified by its type name, held in the extra data, since a record has no
// class reference to store in Class.
TUnit &TUnit::RecGet(const QString &RecordType, const QString &Name, TInterpreterAdapterGetValue F, TParamCount Count,
                     const TTypeArray &Types, VarType ResTyp)
{
    TEntry &e = Add(TEntryKind::RecGet, Name);
    auto extra = std::make_shared<TEntryExtra>();
    extra->RecordType = RecordType;
    e.Extra = std::move(extra);
    e.GetFunc = F;
    e.ParamCount = Count;
    e.Words = SharedWords(Types);
    e.ResTyp = ResTyp;
    return *this;
}

TUnit &TUnit::RecSet(const QString &RecordType, const QString &Name, TInterpreterAdapterSetValue F, TParamCount Count,
                     const TTypeArray &Types)
{
    TEntry &e = Add(TEntryKind::RecSet, Name);
    auto extra = std::make_shared<TEntryExtra>();
    extra->RecordType = RecordType;
    e.Extra = std::move(extra);
    e.SetFunc = F;
    e.ParamCount = Count;
    e.Words = SharedWords(Types);
    return *this;
}

// Code is held as a plain void() pointer; C++ requires a cast back to the function's real
// signature before it is called.
TUnit &TUnit::Handler(const QString &Name, TInterpreterEventClass EventClass, void (*Code)())
{
    TEntry &e = Add(TEntryKind::Handler, Name);
    auto extra = std::make_shared<TEntryExtra>();
    extra->EventClass = EventClass;
    extra->Code = Code;
    e.Extra = std::move(extra);
    return *this;
}

namespace {
// Declared ahead because RegisteredClassName compares against its address while its own body calls
// RegisteredClassName.
void NotImplementedMember(Variant &, TInterpreterArgs &Args);

// The class the member was registered on: the nearest class of the object
// (or the class value itself) with a not-implemented entry of that name.
QString RegisteredClassName(const TInterpreterArgs &Args)
{
    TClass cls = nullptr;
    // For a class value the object slot holds the class reference itself, so it is reinterpreted
    // rather than asked for its type.
    if (Args.ObjTyp == varClass() && Args.Obj)
        cls = reinterpret_cast<TClass>(Args.Obj);
    else if (Args.ObjTyp == varObject() && Args.Obj)
        cls = Args.Obj->ClassType();
    // The whole list is searched for each class from the object's own upwards, so the nearest
    // registration wins: a member registered on a parent is reported under the parent's name.
    // Comparing GetFunc skips working getters with the same name.
    const TInterpreterMethodList &list = GlobalInterpreterAdapter()->FGetList;
    for (TClass c = cls; c; c = c->ClassParent())
        for (int i = 0; i < list.Count(); ++i) {
            auto *m = static_cast<TInterpreterMethod *>(list.Items(i));
            if (m->FClassType == c && m->GetFunc == &NotImplementedMember && SameName(m->Identifier, Args.Identifier))
                return c->ClassName();
        }
    // With no such entry the actual class is named; without an object or class the result is
    // empty.
    return cls ? cls->ClassName() : QString();
}

// One function stands in for every such member and learns from Args which was meant. It passes on
// "Class.Member ", or just the member's name when no class is known.
void NotImplementedMember(Variant &, TInterpreterArgs &Args)
{
    const QString cls = RegisteredClassName(Args);
    NotImplemented((cls.isEmpty() ? Args.Identifier : cls + u'.' + Args.Identifier) + u' ');
}
} // namespace

// The shared function pointer is what RegisteredClassName looks for, so a different stub here
// would break the class name in the message.
TUnit &TUnit::NotImplementedGet(TClass Class, const QString &Name, TParamCount Count)
{
    Get(Class, Name, &NotImplementedMember, Count);
    FEntries.back().NotImplemented = true;
    return *this;
}

// Marks the first n parameters with 1: IndexWords(2) gives 1, 1, 0 and so on. A larger n is capped
// at the array's length, and 0 gives the all-0 array.
TTypeArray TUnit::IndexWords(int n)
{
    TTypeArray t{};
    for (int i = 0; i < n && i < MaxInterpreterArgs; ++i)
        t[size_t(i)] = 1;
    return t;
}

// For units built without a target; entries go out in the order they were added.
void RegisterUnit(TInterpreterAdapter *Adapter, const TUnit &Unit)
{
    for (const TEntry &e : Unit.Entries())
        RegisterEntry(Adapter, e);
}

// The one place where a kind becomes an adapter call, used by RegisterUnit and SendNewest alike. A
// new TEntryKind needs a case here and in Census, as neither switch has a default.
void RegisterEntry(TInterpreterAdapter *Adapter, const TEntry &e)
{
    switch (e.Kind) {
    case TEntryKind::ExtUnit: Adapter->AddExtUnit(e.Name); break;
    case TEntryKind::Class: Adapter->AddClass(e.Unit, e.Class, e.Name); break;
    case TEntryKind::Get: Adapter->AddGet(e.Class, e.Name, e.GetFunc, e.ParamCount, e.Types(), e.ResTyp); break;
    case TEntryKind::Set: Adapter->AddSet(e.Class, e.Name, e.SetFunc, e.ParamCount, e.Types()); break;
    case TEntryKind::IGet: Adapter->AddIGet(e.Class, e.Name, e.GetFunc, e.ParamCount, e.Types(), e.ResTyp); break;
    case TEntryKind::ISet: Adapter->AddISet(e.Class, e.Name, e.SetFunc, e.ParamCount, e.Types()); break;
    case TEntryKind::IDGet: Adapter->AddIDGet(e.Class, e.GetFunc, e.ParamCount, e.Types(), e.ResTyp); break;
    case TEntryKind::IDSet: Adapter->AddIDSet(e.Class, e.SetFunc, e.ParamCount, e.Types()); break;
    case TEntryKind::Function:
        Adapter->AddFunction(e.Unit, e.Name, e.GetFunc, e.ParamCount, e.Types(), e.ResTyp);
        break;
    case TEntryKind::Const: Adapter->AddConst(e.Unit, e.Name, e.Value); break;
    case TEntryKind::Record:
        Adapter->AddRec(e.Unit, e.Name, e.More().RecordSize, e.More().Fields, e.More().NewRecord,
                        e.More().DisposeRecord, nullptr);
        break;
    case TEntryKind::RecGet:
        Adapter->AddRecGet(e.Unit, e.More().RecordType, e.Name, e.GetFunc, e.ParamCount, e.Types(), e.ResTyp);
        break;
    case TEntryKind::RecSet:
        Adapter->AddRecSet(e.Unit, e.More().RecordType, e.Name, e.SetFunc, e.ParamCount, e.Types());
        break;
    case TEntryKind::Handler: Adapter->AddHandler(e.Unit, e.Name, e.More().EventClass, e.More().Code); break;
    }
}

// Counts by kind alone, so a not-implemented getter counts as a read. A record member with both
// RecGet and RecSet counts twice, and external units are left out.
TCensus Census(const TUnit &Unit)
{
    TCensus c;
    c.Unit = Unit.Name();
    for (const TEntry &e : Unit.Entries()) {
        switch (e.Kind) {
        case TEntryKind::ExtUnit: break;
        case TEntryKind::Class: ++c.Classes; break;
        case TEntryKind::Get: ++c.Reads; break;
        case TEntryKind::Set: ++c.Writes; break;
        case TEntryKind::IGet: ++c.IndexedReads; break;
        case TEntryKind::ISet: ++c.IndexedWrites; break;
        case TEntryKind::IDGet: ++c.DefaultReads; break;
        case TEntryKind::IDSet: ++c.DefaultWrites; break;
        case TEntryKind::Function: ++c.Functions; break;
        case TEntryKind::Const: ++c.Constants; break;
        case TEntryKind::Record: ++c.Records; break;
        case TEntryKind::RecGet:
        case TEntryKind::RecSet: ++c.RecordMembers; break;
        case TEntryKind::Handler: ++c.EventTypes; break;
        }
    }
    return c;
}

// Each arg() fills the lowest-numbered marker left, so the calls must stay in marker order. Three
// plain, one indexed and no default reads print as "read 3+1i+0d".
QString TCensus::Text() const
{
    return QStringLiteral("%1: classes %2, read %3+%4i+%5d, write %6+%7i+%8d, functions %9, constants %10, "
                          "records %11 (members %12), event types %13")
        .arg(Unit)
        .arg(Classes)
        .arg(Reads)
        .arg(IndexedReads)
        .arg(DefaultReads)
        .arg(Writes)
        .arg(IndexedWrites)
        .arg(DefaultWrites)
        .arg(Functions)
        .arg(Constants)
        .arg(Records)
        .arg(RecordMembers)
        .arg(EventTypes);
}

// An empty UnitName leaves the constants under the unit's own name. As an example of the wrap
// below, 0xFF000000 (4278190080) is above INT32_MAX and is stored as -16777216, the same 32 bits.
void AddConsts(TUnit &Unit, std::initializer_list<TConstDef> Consts, const QString &UnitName)
{
    for (const TConstDef &c : Consts) {
        // Values beyond the signed 32-bit range (colours, masks) keep their
        // 32 bits as an integer value, as the platform's constants do.
        const Variant v = (c.Value >= INT32_MIN && c.Value <= INT32_MAX) ? Variant(int32_t(c.Value))
                                                                        : Variant(int32_t(uint32_t(c.Value)));
        Unit.Const(StaticName(c.Name), v, UnitName);
    }
}

} // namespace DQBind
