/*
 * Carries objects, classes, pointers, sets, records and arrays inside Variant through custom
 * variant types, whose payload is either bare bits or the address of a counted block. Conversion
 * functions lead from native values to these and back, and raise interpreter errors for a value of
 * the wrong kind. A plain Variant copy shares a record or array, while script assignment copies
 * its contents. Record descriptors lay out, build and destroy record memory, data types supply the
 * starting value of a variable, and the array functions keep bounds, size and storage in step.
 */
#include "report/interp/ScriptValues.h"

#include <QHash>
#include <algorithm>
#include <cstring>
#include <mutex>
#include <new>
#include <unordered_map>

#include "report/interp/ScriptMemory.h"

namespace {

// Records and arrays are shared by reference counting: a value copy shares
// the memory, assignment copies the contents, and the memory goes when the
// last value lets go, so no value can point at released memory.
using TRefCounted = TScriptRefCounted;

// What an object value points to. The control block is shared with the object, so a value that
// outlives the object can still tell that it is gone.
struct TObjectBox : TRefCounted
{
    TObject *Obj = nullptr;
    std::shared_ptr<TObjectControlBlock> Block;
};

using THolderBox = TScriptRecordBox;

// The order gives each kind its slot in the six-place table inside Kind.
enum TScriptKind { skRecord, skObject, skClass, skPointer, skSet, skArray };

// One instance serves one kind. Objects, records and arrays have a counted address as payload and
// must be released; classes, pointers and sets are bare bits, so Clear and Copy have nothing to
// count for them.
class TScriptSimpleVariantType : public TCustomVariantType
{
public:
    explicit TScriptSimpleVariantType(TScriptKind kind) : FKind(kind) {}

    QString TypeName() const override
    {
        switch (FKind) {
        case skRecord: return QStringLiteral("Record");
        case skObject: return QStringLiteral("Object");
        case skClass: return QStringLiteral("Class");
        case skPointer: return QStringLiteral("Pointer");
        case skSet: return QStringLiteral("Set");
        case skArray: return QStringLiteral("Array");
        }
        return QString();
    }

    void CastTo(Variant &dest, const Variant &src, VarType code) override
    {
        if (code == TypeCode()) {
            Copy(dest, src);
            return;
        }
        // Sets, pointers and classes read as their bits when an ordinal is asked.
        if (FKind == skSet || FKind == skPointer || FKind == skClass) {
            // The 32-bit results keep only the low half of the payload, so an address is whole
            // only as varInt64. A set with payload 5 reads as Integer 5 and as Boolean True.
            uint64_t bits = src.Payload();
            switch (code) {
            case varInteger: dest = Variant(int32_t(bits)); return;
            case varInt64: dest = Variant(int64_t(bits)); return;
            case varLongWord: dest = Variant(uint32_t(bits)); return;
            case varBoolean: dest = Variant(bits != 0); return;
            default: break;
            }
        }
        TCustomVariantType::CastTo(dest, src, code);
    }

    void Clear(Variant &v) override
    {
        uint64_t p = v.Payload();
        // The value is emptied before its block is released, so it never names memory that is
        // going away, even while destructors of nested values run.
        v.SetRaw(varEmpty, 0);
        if (!p)
            return;
        switch (FKind) {
        case skObject: {
            auto *box = reinterpret_cast<TObjectBox *>(p);
            // Only the box goes with its last value. The object itself lives on, since a value
            // holding it does not own it.
            if (--box->Refs == 0)
                delete box;
            break;
        }
        case skArray: {
            auto *arr = reinterpret_cast<TInterpreterArrayRec *>(p);
            if (--arr->RefCount == 0)
                delete arr;
            break;
        }
        case skRecord: {
            auto *box = reinterpret_cast<THolderBox *>(p);
            if (--box->Refs == 0)
                delete box;
            break;
        }
        default:
            break;
        }
    }

    void Copy(Variant &dest, const Variant &src) override
    {
        // The new value takes one more reference to the same block. A zero payload is nil and has
        // no block to count.
        uint64_t p = src.Payload();
        if (p && (FKind == skObject || FKind == skRecord))
            ++reinterpret_cast<TRefCounted *>(p)->Refs;
        else if (p && FKind == skArray)
            ++reinterpret_cast<TInterpreterArrayRec *>(p)->RefCount;
        dest.SetRaw(src.Type(), p);
    }

    bool CompareOp(const Variant &left, const Variant &right, TVarOp op, bool &result) override
    {
        // Only equality has a meaning here; other operators are turned down by returning false
        // with result untouched. Records and arrays compare by address, so two arrays with equal
        // contents are still different values.
        if (op != opCmpEQ && op != opCmpNE)
            return false;
        bool eq = ScriptPayload(left) == ScriptPayload(right);
        result = op == opCmpEQ ? eq : !eq;
        return true;
    }

    static uint64_t ScriptPayload(const Variant &v);

private:
    TScriptKind FKind;
};

TScriptSimpleVariantType *Kind(TScriptKind kind)
{
    // The kinds live to the end of the process: values held by static
    // registries may be released after any static destructor has run.
    static TScriptSimpleVariantType *kinds[6] = {};
    // Each slot is filled from just one of the static initialisers below, and C++ runs such an
    // initialiser once even when threads race for it.
    if (!kinds[kind])
        kinds[kind] = new TScriptSimpleVariantType(kind);
    return kinds[kind];
}

} // namespace

// These codes are known only at run time, so they cannot be case labels. That is why the switches
// below test them with if in their default branch.
VarType varRecord() { static const VarType c = Kind(skRecord)->TypeCode(); return c; }
VarType varObject() { static const VarType c = Kind(skObject)->TypeCode(); return c; }
VarType varClass() { static const VarType c = Kind(skClass)->TypeCode(); return c; }
VarType varPointer() { static const VarType c = Kind(skPointer)->TypeCode(); return c; }
VarType varSet() { static const VarType c = Kind(skSet)->TypeCode(); return c; }
VarType varArray() { static const VarType c = Kind(skArray)->TypeCode(); return c; }

namespace {
uint64_t TScriptSimpleVariantType::ScriptPayload(const Variant &v)
{
    // An object counts by its own address rather than its box, so two values made separately for
    // one object are equal. A destroyed object gives zero and so equals nil.
    if (v.Type() == varObject())
        return reinterpret_cast<uint64_t>(V2O(v));
    if (v.IsEmpty() || v.IsNull())
        return 0;
    // A type that is not custom and has a code from 0x100 up, such as varString, falls through to
    // all ones, which keeps it from matching nil.
    if (v.Type() == varArray() || v.Type() == varRecord() || v.IsCustom() || v.Type() < 0x100)
        return v.Payload();
    return ~uint64_t(0);
}
} // namespace

// ---------------------------------------------------------------------------

size_t ScriptNameHash(const QString &name)
{
    // One remembered hash. Names that share a text buffer hit the same entry, so repeated lookups
    // skip hashing the characters.
    struct TMemo
    {
        QString Name; // keeps the text alive, so its address cannot be reused
        size_t Hash = 0;
    };
    // Never freed: names are hashed while static registries are torn down.
    static thread_local std::array<TMemo, 64> *memo = nullptr;
    if (!memo)
        memo = new std::array<TMemo, 64>();
    const uint64_t key = uint64_t(reinterpret_cast<uintptr_t>(name.constData())) * 0x9E3779B97F4A7C15ull;
    // The shift leaves the top six bits of the 64-bit product, a number from 0 to 63, which picks
    // one of the 64 entries. Names that land on the same entry push each other out.
    TMemo &m = (*memo)[size_t(key >> 58)];
    // A null name is not answered from the memo, because an unused entry also holds a null string
    // and its hash of 0 was never computed.
    if (m.Name.constData() == name.constData() && m.Name.size() == name.size() && !name.isNull())
        return m.Hash;
    m.Name = name;
    m.Hash = CmpHash(name);
    return m.Hash;
}

Variant O2V(TObject *obj)
{
    Variant v;
    if (!obj) {
        // Nil is an object value without a box, so code that reads the payload must test it for
        // zero before looking at the control block.
        v.SetRaw(varObject(), 0);
        return v;
    }
    auto *box = new TObjectBox;
    box->Obj = obj;
    box->Block = obj->ControlBlock();
    v.SetRaw(varObject(), reinterpret_cast<uint64_t>(box));
    return v;
}

// Gives nullptr for nil, for a destroyed object, and for empty, Null and nil pointer values. A
// pointer that is not nil raises error 53 like the other types; P2O is the way back from an
// address.
TObject *V2O(const Variant &v)
{
    VarType t = v.Type();
    if (t == varObject()) {
        auto *box = reinterpret_cast<TObjectBox *>(v.Payload());
        if (!box || !box->Block->Alive.load(std::memory_order_acquire))
            return nullptr;
        return box->Obj;
    }
    if (t == varEmpty || t == varNull || (t == varPointer() && v.Payload() == 0))
        return nullptr;
    InterpreterError(53, -1);
}

// Tells a destroyed object from a plain nil, which V2O reports alike as nullptr.
bool VarObjectDestroyed(const Variant &v)
{
    if (v.Type() != varObject())
        return false;
    auto *box = reinterpret_cast<TObjectBox *>(v.Payload());
    return box && !box->Block->Alive.load(std::memory_order_acquire);
}

Variant C2V(TClass cls)
{
    Variant v;
    v.SetRaw(varClass(), reinterpret_cast<uint64_t>(cls));
    return v;
}

TClass V2C(const Variant &v)
{
    VarType t = v.Type();
    if (t == varClass())
        return reinterpret_cast<TClass>(v.Payload());
    if (t == varEmpty || t == varNull || (t == varPointer() && v.Payload() == 0))
        return nullptr;
    // An object stands for its class. The class is read through V2O, so a destroyed object gives
    // nullptr and its memory is not touched.
    if (t == varObject()) {
        TObject *o = V2O(v);
        return o ? o->ClassType() : nullptr;
    }
    InterpreterError(53, -1);
}

namespace {

// Objects whose address became a pointer value, by that address. An entry
// counts only while its object lives; an address that comes back with a
// new object is taken over by it only when that object is remembered too.
struct TObjectPointers
{
    struct TEntry
    {
        TObject *Obj = nullptr;
        std::shared_ptr<TObjectControlBlock> Block;
        bool Alive() const { return Block->Alive.load(std::memory_order_acquire); }
    };
    // One table serves all threads, so O2P and P2O hold this lock for the whole of their lookup or
    // change.
    std::mutex Lock;
    std::unordered_map<const void *, TEntry> Items;
    size_t PruneAt = 256;
};

TObjectPointers &ObjectPointers()
{
    // Never freed: values may be converted while static objects go.
    static auto *pointers = new TObjectPointers;
    return *pointers;
}

} // namespace

// Hands out the object's address and remembers it, so that P2O can later turn the same address
// back into the object.
void *O2P(TObject *obj)
{
    if (!obj)
        return nullptr;
    TObjectPointers &p = ObjectPointers();
    std::lock_guard<std::mutex> lock(p.Lock);
    // Dead entries are swept out only when the table reaches its limit, which then becomes twice
    // the survivors but at least 256: 300 left alive puts the next sweep at 600.
    if (p.Items.size() >= p.PruneAt) {
        std::erase_if(p.Items, [](const auto &item) { return !item.second.Alive(); });
        p.PruneAt = std::max<size_t>(256, p.Items.size() * 2);
    }
    // Overwrites what an earlier object at this address may have left, so the entry follows the
    // object that lives there now.
    p.Items[static_cast<const void *>(obj)] = TObjectPointers::TEntry{obj, obj->ControlBlock()};
    return obj;
}

TObject *P2O(const void *p)
{
    if (!p)
        return nullptr;
    TObjectPointers &pointers = ObjectPointers();
    std::lock_guard<std::mutex> lock(pointers.Lock);
    // The address is only looked up, not read through, so a number that is no object's address
    // gives nullptr instead of a crash. An object that never passed through O2P is unknown here
    // too.
    auto it = pointers.Items.find(p);
    if (it == pointers.Items.end() || !it->second.Alive())
        return nullptr;
    return it->second.Obj;
}

Variant P2V(void *p)
{
    Variant v;
    v.SetRaw(varPointer(), reinterpret_cast<uint64_t>(p));
    return v;
}

void *V2P(const Variant &v)
{
    VarType t = v.Type();
    if (t == varPointer())
        return reinterpret_cast<void *>(v.Payload());
    if (t == varEmpty || t == varNull)
        return nullptr;
    // Goes through O2P rather than a bare cast, so the pointer can be turned back into the object
    // later.
    if (t == varObject())
        return O2P(V2O(v));
    if (t == varClass())
        return const_cast<TClassInfo *>(V2C(v));
    InterpreterError(53, -1);
}

// Wraps rec in a holder that is not yet bound to a record type. Until InterpreterRecord is set, as
// NewRecord does straight afterwards, the holder will not free the memory.
Variant R2V(const QString &recordType, void *rec)
{
    Q_ASSERT(!recordType.isEmpty());
    auto *box = new THolderBox;
    box->Holder = new TInterpreterRecHolder(recordType, rec);
    Variant v;
    v.SetRaw(varRecord(), reinterpret_cast<uint64_t>(box));
    return v;
}

// The holder is borrowed from the value's box, so it may be used only while some value still
// shares that box.
TInterpreterRecHolder *V2RecHolder(const Variant &v)
{
    if (v.Type() != varRecord() || !v.Payload())
        return nullptr;
    return reinterpret_cast<THolderBox *>(v.Payload())->Holder;
}

void *V2R(const Variant &v)
{
    TInterpreterRecHolder *h = V2RecHolder(v);
    if (!h)
        InterpreterError(109, -1);
    return h->Rec;
}

void *P2R(TObject *obj)
{
    // A nil obj also fails this cast, so it raises error 109 just as an object of another class
    // does.
    auto *h = dynamic_cast<TInterpreterRecHolder *>(obj);
    if (!h)
        InterpreterError(109, -1);
    return h->Rec;
}

Variant S2V(int32_t bits)
{
    Variant v;
    // Passing through uint32_t keeps the upper half of the payload zero. A set with bit 31 on
    // would otherwise be sign-extended and no longer equal the same set built from unsigned bits.
    v.SetRaw(varSet(), uint32_t(bits));
    return v;
}

int32_t V2S(const Variant &v)
{
    if (v.IsArray()) {
        // Each element of the array is a member number: 1 and 3 give 2 + 8 = 10. The mask keeps
        // the shift inside 32 bits, so 33 lands on the bit of 1.
        int32_t bits = 0;
        int32_t lo = VarArrayLowBound(v, 1), hi = VarArrayHighBound(v, 1);
        for (int32_t i = lo; i <= hi; ++i)
            bits |= int32_t(1u << (VarArrayGet(v, {i}).AsInteger() & 31));
        return bits;
    }
    if (v.Type() == varSet() || v.Type() == varPointer() || v.Type() == varClass())
        return int32_t(uint32_t(v.Payload()));
    if (v.IsEmpty() || v.IsNull())
        return 0;
    return v.AsInteger();
}

void NotImplemented(const QString &text)
{
    // The two texts are joined as they stand, so text must bring its own trailing space.
    InterpreterErrorN(2, -1, text + QStringLiteral("not implemented"));
}

// Describes a field at an offset the caller gives, stored in the form that typ names. AddField, by
// contrast, works out the offset itself and stores a Variant.
TInterpreterRecField RFD(const QString &name, int32_t offset, VarType typ)
{
    TInterpreterRecField f;
    f.Identifier = name;
    f.Offset = offset;
    f.Typ = typ;
    return f;
}

// Bytes that a field of the type takes in record memory. Zero means the code has no size here, and
// CopyFields then copies nothing for it unless it has a case of its own.
int32_t Typ2Size(VarType code)
{
    switch (code) {
    case 0: case 8: case 9: case 12: case 13: return int32_t(sizeof(Variant));
    case 2: return 2;
    case 3: return 4;
    case 5: case 7: return 8;
    case 17: return 1;
    default:
        if (code == varObject())
            return int32_t(sizeof(void *));
        return 0;
    }
}

// Answers 0 both for an empty name and for one it does not know. ScriptTypeName shows that same
// code as Variant, so a caller that must tell an unknown type apart has to do so itself.
VarType TypeName2VarTyp(const QString &name)
{
    if (name.isEmpty())
        return 0;
    static const QHash<TCmpName, VarType> names = [] {
        QHash<TCmpName, VarType> h;
        const std::pair<const char *, VarType> table[] = {
            {"AnsiString", 256}, {"boolean", 11}, {"bool", 11},    {"byte", 17},      {"char", 256},
            {"cardinal", 19},    {"dword", 19},        {"double", 5},   {"integer", 3},  {"longint", 3},    {"longbool", 11},
            {"PChar", 256},      {"shortint", 16},    {"string", 256}, {"ShortString", 256}, {"smallint", 2}, {"tdatetime", 7},
            {"word", 18},        {"wordbool", 11},
        };
        for (auto &e : table)
            h.insert(TCmpName(QString::fromLatin1(e.first)), e.second);
        return h;
    }();
    if (SameName(name, u"TObject"))
        return varObject();
    return names.value(TCmpName(name), 0);
}

QString ScriptTypeName(VarType code)
{
    // Several codes share one name: 0 and 12 are both Variant, and 8, 256 and 258 are all string.
    // The text therefore cannot be turned back into the exact code.
    switch (code) {
    case 0: return QStringLiteral("Variant");
    case 1: return QStringLiteral("Null");
    case 2: return QStringLiteral("Smallint");
    case 3: return QStringLiteral("Integer");
    case 4: return QStringLiteral("Single");
    case 5: return QStringLiteral("Double");
    case 6: return QStringLiteral("Currency");
    case 7: return QStringLiteral("TDateTime");
    case 8: case 256: case 258: return QStringLiteral("string");
    case 11: return QStringLiteral("Boolean");
    case 12: return QStringLiteral("Variant");
    case 17: return QStringLiteral("Byte");
    case 18: return QStringLiteral("Word");
    case 19: return QStringLiteral("Cardinal");
    case 20: return QStringLiteral("Int64");
    default:
        if (code == varArray())
            return QStringLiteral("array");
        if (code == varRecord())
            return QStringLiteral("record");
        if (code == varObject())
            return QStringLiteral("TObject");
        if (code == varClass())
            return QStringLiteral("class");
        if (code == varPointer())
            return QStringLiteral("Pointer");
        if (code == varSet())
            return QStringLiteral("set");
        return VarTypeAsText(code);
    }
}

// ---------------------------------------------------------------------------
// Records.

namespace {

void InitField(char *rec, const TInterpreterRecField &f)
{
    char *at = rec + f.Offset;
    // Variants and strings need their constructors run before anything is assigned to them. For
    // other codes the zeroed memory from NewRecord is already the starting value.
    if (f.Typ == 0 || f.Typ == 12)
        new (at) Variant();
    else if (f.Typ == 8 || f.Typ == 256)
        new (at) QString();
}

void DoneField(char *rec, const TInterpreterRecField &f)
{
    char *at = rec + f.Offset;
    // Must list the same codes as InitField. A code handled there but not here would leak, and one
    // handled only here would destroy something never built.
    if (f.Typ == 0 || f.Typ == 12)
        reinterpret_cast<Variant *>(at)->~Variant();
    else if (f.Typ == 8 || f.Typ == 256)
        reinterpret_cast<QString *>(at)->~QString();
}

void CopyFields(TInterpreterRecord *rt, char *dst, const char *src)
{
    // Both records must already be initialised, since strings and Variants are assigned over, not
    // constructed.
    for (int i = 0; i < rt->FieldCount; ++i) {
        const TInterpreterRecField &f = rt->Fields[size_t(i)];
        char *d = dst + f.Offset;
        const char *s = src + f.Offset;
        switch (f.Typ) {
        // A Variant of code 0 is assigned the script's way, so a nested record or array is copied
        // in depth. Code 12 takes a plain copy, which shares it.
        case 0:
            InterpreterVarAssignment(*reinterpret_cast<Variant *>(d), *reinterpret_cast<const Variant *>(s));
            break;
        case 12:
            *reinterpret_cast<Variant *>(d) = *reinterpret_cast<const Variant *>(s);
            break;
        case 8:
        case 256:
            *reinterpret_cast<QString *>(d) = *reinterpret_cast<const QString *>(s);
            break;
        // Typ2Size answers zero for codes 4, 6 and 11, so their sizes are written out here.
        case 4: std::memcpy(d, s, 4); break;
        case 6: std::memcpy(d, s, 8); break;
        case 11: std::memcpy(d, s, 4); break;
        default: {
            int32_t size = Typ2Size(f.Typ);
            if (size > 0)
                std::memcpy(d, s, size_t(size));
        }
        }
    }
}

} // namespace

void TInterpreterRecord::AddField(const QString &, const QString &identifier, const TDataTypeRef &dataType,
                                  const Variant &, VarType typeCode, const QString &typeName)
{
    if (FieldCount >= MaxInterpreterArgs)
        InterpreterErrorN(2, -1, QStringLiteral("More than 33 record fields: ") + identifier);
    // The field becomes a whole Variant at the present end of the record, which is why Typ is 0
    // and RecordSize grows by one Variant. The declared type survives only in DataType, Ranged and
    // RangedName.
    TInterpreterRecField &f = Fields[size_t(FieldCount)];
    f.Identifier = identifier;
    f.Typ = 0;
    f.Offset = RecordSize;
    f.DataType = dataType;
    // A field of a simple type other than Integer takes what is stored in
    // it converted (and range-checked) as a variable of the type does.
    bool converted = false;
    switch (typeCode) {
    case varSmallint: case varShortInt: case varByte: case varWord: case varLongWord: case varInt64:
    case varSingle: case varDouble: case varCurrency: case varDate: case varBoolean: case varOleStr: case varString:
        converted = true;
        break;
    default: break;
    }
    f.Ranged = converted ? typeCode : 0;
    f.RangedName = converted ? typeName : QString();
    RecordSize += int32_t(sizeof(Variant));
    ++FieldCount;
}

int TInterpreterRecord::FieldIndex(const QString &name) const
{
    for (int i = 0; i < FieldCount; ++i)
        if (SameName(Fields[size_t(i)].Identifier, name))
            return i;
    return -1;
}

void TInterpreterRecord::NewRecord(Variant &value)
{
    void *mem = nullptr;
    if (CreateFunc) {
        CreateFunc(mem);
    } else {
        // At least one byte is asked for, so a record without fields still has memory of its own.
        mem = ::operator new(size_t(std::max<int32_t>(RecordSize, 1)));
        std::memset(mem, 0, size_t(std::max<int32_t>(RecordSize, 1)));
        // Two passes: the first constructs the slots, and the second lets declared types assign
        // starting values to them, which works only on a Variant that already exists. A field that
        // is itself a record gets its own memory this way.
        for (int i = 0; i < FieldCount; ++i)
            InitField(static_cast<char *>(mem), Fields[size_t(i)]);
        for (int i = 0; i < FieldCount; ++i) {
            const TInterpreterRecField &f = Fields[size_t(i)];
            if (f.Typ == 0 && f.DataType)
                f.DataType->Init(*reinterpret_cast<Variant *>(static_cast<char *>(mem) + f.Offset));
        }
    }
    Variant v = R2V(Identifier, mem);
    // Binding the holder lets it destroy the fields later, and the shared reference keeps the type
    // alive as long as its values.
    V2RecHolder(v)->InterpreterRecord = SharedRef();
    value = std::move(v);
}

std::shared_ptr<TInterpreterRecord> TInterpreterRecord::SharedRef()
{
    if (auto p = weak_from_this().lock())
        return p;
    // No shared_ptr owns this descriptor, so the result is a pointer with an empty owner: it
    // counts nothing and deletes nothing. Such a descriptor has to outlive the records made from
    // it.
    return std::shared_ptr<TInterpreterRecord>(std::shared_ptr<void>(), this);
}

TInterpreterRecHolder::TInterpreterRecHolder(const QString &recordType, void *rec)
    : FRecordType(recordType), Rec(rec)
{
}

TInterpreterRecHolder::~TInterpreterRecHolder()
{
    // A holder that was never bound to its type cannot know its fields;
    // its memory is left alone rather than freed the wrong way.
    if (!InterpreterRecord || !Rec)
        return;
    TInterpreterRecord *rt = InterpreterRecord.get();
    // Memory goes back the way it came. A type with a CreateFunc therefore needs a matching
    // DestroyFunc; without one, the fields would be destroyed and the block passed to operator
    // delete as if NewRecord had allocated it.
    if (rt->DestroyFunc) {
        rt->DestroyFunc(Rec);
        return;
    }
    for (int i = 0; i < rt->FieldCount; ++i)
        DoneField(static_cast<char *>(Rec), rt->Fields[size_t(i)]);
    ::operator delete(Rec);
}

// ---------------------------------------------------------------------------
// Value handling.

void InterpreterVarCopy(Variant &dest, const Variant &source)
{
    // Shares the memory of a record or array, so a later change through one value shows in the
    // other. InterpreterVarAssignment is the one that copies contents.
    dest = source;
}

namespace {

bool SameRecordType(const TInterpreterRecHolder *a, const TInterpreterRecHolder *b)
{
    if (a->InterpreterRecord && a->InterpreterRecord == b->InterpreterRecord)
        return true;
    // Two separate descriptors count as one type when name and number of fields agree; the field
    // types are not compared. A holder without a descriptor matches nothing.
    return SameName(a->FRecordType, b->FRecordType) && a->InterpreterRecord && b->InterpreterRecord &&
           a->InterpreterRecord->FieldCount == b->InterpreterRecord->FieldCount;
}

bool SameShape(const TInterpreterArrayRec *a, const TInterpreterArrayRec *b)
{
    if (a->Dimension != b->Dimension || a->ItemType != b->ItemType)
        return false;
    // Bounds count, not just lengths: 0..2 and 1..3 both have three elements and still differ.
    for (int i = 0; i < a->Dimension; ++i)
        if (a->BeginPos[size_t(i)] != b->BeginPos[size_t(i)] || a->EndPos[size_t(i)] != b->EndPos[size_t(i)])
            return false;
    return true;
}

QString ArrayTypeText(const TInterpreterArrayRec *a)
{
    QString dims;
    for (int i = 0; i < a->Dimension; ++i) {
        if (i)
            dims += u',';
        dims += QString::number(a->BeginPos[size_t(i)]) + QStringLiteral("..") + QString::number(a->EndPos[size_t(i)]);
    }
    // For two dimensions of Integer this reads, for example, array [0..2,1..5] of Integer.
    return QStringLiteral("array [%1] of %2").arg(dims, ScriptTypeName(VarType(a->ItemType)));
}

QString ValueTypeText(const Variant &v)
{
    // Arrays and records get their full description, because the type code alone would say only
    // array or record and an error message could then name the same type twice.
    if (TInterpreterArrayRec *a = V2Array(v))
        return ArrayTypeText(a);
    if (TInterpreterRecHolder *h = V2RecHolder(v))
        return h->FRecordType;
    return ScriptTypeName(v.Type());
}

} // namespace

// When both sides are alike, the contents are written into the memory the destination already has,
// so other values that share that memory see the new contents too.
void InterpreterVarAssignment(Variant &dest, const Variant &source)
{
    const VarType st = source.Type();
    if (source.IsCustom() && st == varArray()) {
        TInterpreterArrayRec *src = V2Array(source);
        TInterpreterArrayRec *dst = V2Array(dest);
        // Both values share one array, so there is nothing to copy.
        if (src == dst)
            return;
        if (src && dst) {
            // A dynamic array follows the source's length; a fixed one
            // keeps its bounds, so another shape is an error below.
            if (dst->Dynamic && dst->Dimension == 1 && src->Dimension == 1 && dst->ItemType == src->ItemType &&
                dst->BeginPos[0] == src->BeginPos[0] && dst->Size != src->Size)
                InterpreterArraySetLength(dest, src->Size);
            // Tested after the resize: a dynamic 0..1 that takes a 0..4 has grown to 0..4 by now
            // and passes, while a fixed one falls through to error 183.
            if (SameShape(src, dst)) {
                if (dst->IntItems()) {
                    dst->Ints = src->Ints;
                    return;
                }
                for (int32_t i = 0; i < src->Size; ++i) {
                    // Elements of item type 0 may themselves be records or arrays, so they are
                    // assigned in depth; typed ones take a plain copy.
                    if (dst->ItemType == 0)
                        InterpreterVarAssignment(dst->Memory[size_t(i)], src->Memory[size_t(i)]);
                    else
                        dst->Memory[size_t(i)] = src->Memory[size_t(i)];
                }
                return;
            }
        }
        InterpreterErrorN2(183, -1, ValueTypeText(dest), ValueTypeText(source));
    }
    if (source.IsCustom() && st == varRecord()) {
        TInterpreterRecHolder *s = V2RecHolder(source);
        TInterpreterRecHolder *d = V2RecHolder(dest);
        // The field layout comes from the descriptor, so a record without one cannot be copied.
        if (!s || !s->InterpreterRecord)
            InterpreterErrorN(31, -1, QStringLiteral("Unknown RecordType"));
        if (s == d)
            return;
        TInterpreterRecord *rt = s->InterpreterRecord.get();
        if (d && SameRecordType(d, s)) {
            if (rt->CopyFunc)
                rt->CopyFunc(d->Rec, s->Rec);
            else
                CopyFields(rt, static_cast<char *>(d->Rec), static_cast<const char *>(s->Rec));
            return;
        }
        // A destination of another kind gets a copy of its own.
        Variant fresh;
        rt->NewRecord(fresh);
        TInterpreterRecHolder *f = V2RecHolder(fresh);
        if (rt->CopyFunc)
            rt->CopyFunc(f->Rec, s->Rec);
        else
            CopyFields(rt, static_cast<char *>(f->Rec), static_cast<const char *>(s->Rec));
        // The destination changes only once the copy is complete, so an error on the way leaves
        // its old value in place.
        dest = std::move(fresh);
        return;
    }
    dest = source;
}

namespace {

// The value that empty and Null turn into. Codes 4 to 7 share a Currency zero, so the result's own
// type may differ from the code; TInterpreterSimpleDataType::Init is the one that gives each its
// exact type.
Variant ZeroOf(VarType code)
{
    switch (code) {
    case 2: return Variant::FromSmallint(0);
    case 3: return Variant(int32_t(0));
    case 17: return Variant::FromByte(0);
    case 4: case 5: case 6: case 7: return Variant::FromCurrency(0);
    case 8: return Variant::FromString(QString(), varOleStr);
    case 256: return Variant::FromString(QString(), varString);
    case 11: return Variant(false);
    case 12: return Variant::Null();
    default: return Variant().CastTo(code);
    }
}

} // namespace

Variant InterpreterVarAsType(const Variant &v, VarType code)
{
    // Tested before everything else, so an unset value converts to the zero of the type and does
    // not reach a cast.
    if (v.IsEmpty() || v.IsNull())
        return ZeroOf(code);
    // Arrays and records do not convert. They pass unchanged, still sharing their memory, to a
    // Variant (code 0 or 12) or to their own kind; other targets raise error 183 with both types
    // named.
    if (v.Type() == varArray() || v.Type() == varRecord()) {
        if (code == 0 || code == 12 || code == v.Type())
            return v;
        InterpreterErrorN2(183, -1, ScriptTypeName(code), ValueTypeText(v));
    }
    if (code == 0 || code == v.Type())
        return v;
    if (code == varObject()) {
        // Only objects and nil become objects.
        return O2V(V2O(v));
    }
    if (code == varArray() || code == varRecord())
        InterpreterErrorN2(183, -1, ScriptTypeName(code), ValueTypeText(v));
    return v.CastTo(code);
}

Variant InterpreterDeclaredValue(const Variant &value, VarType code, const QString &typeName)
{
    try {
        return InterpreterVarAsType(value, code);
    } catch (EVariantOverflowError &e) {
        // A Word is kept as a Smallint: the message names the declared type.
        const QString kept = QStringLiteral("(%1)").arg(VarTypeAsText(code));
        // Only the bracketed ending is exchanged: a message that ends in (Smallint) ends in (Word)
        // for a variable declared as Word. An empty name, or one that itself starts with a
        // bracket, leaves the message alone.
        if (!typeName.isEmpty() && !typeName.startsWith(u'(') && e.Message().endsWith(kept))
            e.SetMessage(e.Message().chopped(kept.size()) + u'(' + typeName + u')');
        // Rethrows the exception caught by reference, so the changed message travels with it.
        throw;
    }
}

Variant Var2Type(const Variant &v, VarType code)
{
    if (v.IsEmpty() || v.IsNull())
        return ZeroOf(code);
    // Settles True as 1 here, whatever number CastTo would give for it.
    if (v.Type() == varBoolean && code == varInteger)
        return Variant(int32_t(v.AsBoolean() ? 1 : 0));
    if (code == 0 || code == v.Type())
        return v;
    return v.CastTo(code);
}

void InterpreterVarFree(Variant &v)
{
    v.Clear();
}

// ---------------------------------------------------------------------------
// Data types.

void TInterpreterSimpleDataType::Init(Variant &value) const
{
    // Set to empty first, which is already the final value for a Variant and for an object; V2O
    // reads the empty value as nil.
    value = Variant();
    if (FTyp == 0 || FTyp == varObject())
        return;
    switch (FTyp) {
    case 2: value = Variant::FromSmallint(0); break;
    case 3: value = Variant(int32_t(0)); break;
    case 17: value = Variant::FromByte(0); break;
    case 4: value = Variant::FromSingle(0); break;
    case 5: value = Variant(0.0); break;
    case 6: value = Variant::FromCurrency(0); break;
    case 7: value = Variant::FromDate(0); break;
    case 8: value = Variant::FromString(QString(), varOleStr); break;
    case 256: value = Variant::FromString(QString(), varString); break;
    case 11: value = Variant(false); break;
    case 12: value = Variant::Null(); break;
    default:
        // Codes without a case of their own try a cast from empty. A type that cannot do this
        // starts empty instead of making the declaration fail.
        try {
            value = Variant().CastTo(FTyp);
        } catch (const Exception &) {
            value = Variant();
        }
    }
}

void TInterpreterRecordDataType::Init(Variant &value) const
{
    // Each call allocates new memory, so two variables of one record type do not share their
    // fields.
    FRecordDesc->NewRecord(value);
}

void TInterpreterArrayDataType::Init(Variant &value) const
{
    TInterpreterArrayRec *arr = InterpreterArrayInit(FDimension, FArrayBegin.data(), FArrayEnd.data(), FArrayType, FElementType);
    // This flag is what later lets an assignment change the array's length; without it the bounds
    // stay fixed and a source of another length is refused.
    arr->Dynamic = FDynamic;
    arr->ItemTypeName = FElementTypeName;
    value = Array2V(arr);
}

// ---------------------------------------------------------------------------
// Script arrays.

TInterpreterArrayRec *V2Array(const Variant &v)
{
    // Gives nullptr both for other types and for an array value without memory. The pointer is
    // borrowed and adds no reference.
    if (v.Type() != varArray() || !v.Payload())
        return nullptr;
    return reinterpret_cast<TInterpreterArrayRec *>(v.Payload());
}

// Takes over a reference the caller already holds and adds none. Calling it twice for one
// reference would release the array twice.
Variant Array2V(TInterpreterArrayRec *arr)
{
    Variant v;
    v.SetRaw(varArray(), reinterpret_cast<uint64_t>(arr));
    return v;
}

int32_t GetArraySize(int32_t dimension, const int32_t *beginPos, const int32_t *endPos)
{
    int64_t size = 1;
    for (int32_t i = 0; i < dimension; ++i) {
        // Multiplies the lengths: 1..3 by 0..4 gives 3 * 5 = 15. The limit is tested in every
        // turn, so the 64-bit product cannot overflow before it is noticed.
        size *= int64_t(endPos[i]) - beginPos[i] + 1;
        if (size < 0)
            size = 0;
        if (size > 0x7FFFFFF)
            InterpreterError(175, -1);
    }
    return int32_t(size);
}

int32_t GetArrayOffset(int32_t dimension, const int32_t *beginPos, const int32_t *endPos, const int32_t *indices)
{
    int64_t offset = 0, stride = 1;
    for (int32_t k = 0; k < dimension; ++k) {
        // Checking each index by itself keeps one that is out of range from reaching another valid
        // element through the sum.
        if (indices[k] < beginPos[k] || indices[k] > endPos[k])
            InterpreterError(171, -1);
        // The first index moves fastest. In 0..1 by 0..2, the indices 1 and 2 give 1 * 1 + 2 * 2 =
        // 5, the last of six elements.
        offset += (int64_t(indices[k]) - beginPos[k]) * stride;
        stride *= int64_t(endPos[k]) - beginPos[k] + 1;
    }
    return int32_t(offset);
}

namespace {

void InitElement(TInterpreterArrayRec *arr, Variant &e)
{
    // Item type 0 leaves the starting value to DT, which may build a nested record or array for
    // each element; without DT the element is empty.
    if (arr->ItemType == 0) {
        if (arr->DT)
            arr->DT->Init(e);
        else
            e = Variant();
        return;
    }
    TInterpreterSimpleDataType(VarType(arr->ItemType)).Init(e);
}

// Converts when a value is stored, so reading an element needs no conversion. Item type 12 keeps
// the value as it is, with any record or array in it still shared.
Variant ElementValue(int32_t itemType, const Variant &value)
{
    switch (itemType) {
    // As a variable of the type takes it: a value out of its range is an
    // error, never cut to its low bits.
    case 2: case 17: return InterpreterVarAsType(value, VarType(itemType));
    case 3: return Variant(value.AsInteger());
    case 5: return Variant(value.AsDouble());
    case 7: return Variant::FromDate(value.AsDouble());
    case 256: case 8: return Variant::FromString(VarToStr(value), VarType(itemType));
    case 11: return Variant(value.AsBoolean());
    case 12: return value;
    default:
        if (itemType == varObject())
            return O2V(V2O(value));
        return InterpreterVarAsType(value, VarType(itemType));
    }
}

void CheckOneDim(const TInterpreterArrayRec *arr)
{
    if (arr->Dimension != 1)
        throw EScriptLibError(QStringLiteral("Sorry, for one-dimensional arrays only"));
}

TInterpreterArrayRec *ArrayOf(const Variant &v)
{
    // Raises error 176 for a value that holds no array, so callers can use the result without
    // testing it.
    TInterpreterArrayRec *arr = V2Array(v);
    if (!arr)
        InterpreterError(176, -1);
    return arr;
}

} // namespace

// The new array carries one reference that belongs to the caller, who passes it on through Array2V
// or drops it with InterpreterArrayFree.
TInterpreterArrayRec *InterpreterArrayInit(int32_t dimension, const int32_t *beginPos, const int32_t *endPos,
                                           int32_t itemType, const TDataTypeRef &dataType)
{
    if (dimension < 1 || dimension > 10)
        InterpreterError(174, -1);
    // An end below the start means no elements. It is accepted for a single dimension, or where
    // the start is 0 or the end is -1; otherwise it is error 175.
    for (int32_t i = 0; i < dimension; ++i)
        if (endPos[i] < beginPos[i] && !(dimension == 1 || beginPos[i] == 0 || endPos[i] == -1))
            InterpreterError(175, -1);
    auto *box = new TInterpreterArrayRec;
    TInterpreterArrayRec &a = *box;
    a.Dimension = dimension;
    for (int32_t i = 0; i < dimension; ++i) {
        a.BeginPos[size_t(i)] = beginPos[i];
        // An empty range is stored with its end just below its start, so that its length works out
        // as 0: 0..-5 becomes 0..-1.
        a.EndPos[size_t(i)] = endPos[i] < beginPos[i] ? beginPos[i] - 1 : endPos[i];
    }
    a.ItemType = itemType;
    a.DT = dataType;
    a.ElementSize = Typ2Size(VarType(itemType));
    try {
        a.Size = GetArraySize(dimension, a.BeginPos.data(), a.EndPos.data());
        if (a.IntItems()) {
            a.Ints.assign(size_t(a.Size), 0);
        } else {
            a.Memory.resize(size_t(a.Size));
            for (Variant &e : a.Memory)
                InitElement(&a, e);
        }
    } catch (...) {
        // The size check and the element initialisers may raise after the array was allocated, and
        // no value owns it yet, so it has to be deleted here.
        delete box;
        throw;
    }
    return &a;
}

// Drops the creator's reference only; the memory stays while another value shares it.
void InterpreterArrayFree(TInterpreterArrayRec *arr)
{
    if (!arr)
        return;
    Variant v = Array2V(arr); // takes over the creator's reference
}

Variant InterpreterArrayGetElement(const int32_t *indices, const TInterpreterArrayRec *arr)
{
    // The array indices must hold one entry for each dimension. The returned offset counts from 0,
    // whatever the lower bounds are.
    int32_t pos = GetArrayOffset(arr->Dimension, arr->BeginPos.data(), arr->EndPos.data(), indices);
    return arr->Item(size_t(pos));
}

void InterpreterArraySetElement(const int32_t *indices, const Variant &value, TInterpreterArrayRec *arr)
{
    int32_t pos = GetArrayOffset(arr->Dimension, arr->BeginPos.data(), arr->EndPos.data(), indices);
    try {
        if (arr->IntItems()) {
            // As ElementValue converts to Integer.
            arr->Ints[size_t(pos)] = value.AsInteger();
            return;
        }
        Variant &e = arr->Memory[size_t(pos)];
        // An element of item type 0 is assigned in depth, so a nested record keeps its own memory.
        // A typed element is replaced by the converted value.
        if (arr->ItemType == 0)
            InterpreterVarAssignment(e, value);
        else
            e = ElementValue(arr->ItemType, value);
    } catch (EVariantOverflowError &e) {
        // A value out of range names the element type as declared (a Word
        // is kept as a Smallint, a DWord as an Integer).
        const QString kept = QStringLiteral("(%1)").arg(VarTypeAsText(VarType(arr->ItemType)));
        // The same exchange of the bracketed type name as in InterpreterDeclaredValue. An element
        // of item type 0 has no declared simple type to name.
        if (!arr->ItemTypeName.isEmpty() && arr->ItemType != 0 && e.Message().endsWith(kept))
            e.SetMessage(e.Message().chopped(kept.size()) + u'(' + arr->ItemTypeName + u')');
        throw;
    }
}

int32_t InterpreterArrayLength(const Variant &v)
{
    TInterpreterArrayRec *arr = ArrayOf(v);
    CheckOneDim(arr);
    return arr->Size;
}

int32_t InterpreterArrayLow(const Variant &v)
{
    TInterpreterArrayRec *arr = ArrayOf(v);
    CheckOneDim(arr);
    return arr->BeginPos[0];
}

int32_t InterpreterArrayHigh(const Variant &v)
{
    TInterpreterArrayRec *arr = ArrayOf(v);
    CheckOneDim(arr);
    // For an empty array this is one below the low bound, so a loop from low to high does not run.
    return arr->EndPos[0];
}

void InterpreterArraySetLength(const Variant &v, int32_t newLength)
{
    // The value is const because its payload stays the same. The array behind it changes, so all
    // values that share it see the new length.
    TInterpreterArrayRec *arr = ArrayOf(v);
    if (arr->Dimension != 1)
        throw EScriptLibError(QStringLiteral("Sorry. Dynamic arrays support is made for one-dimensional arrays only"));
    // A negative length empties the array, while one above the limit that GetArraySize also uses
    // is error 175.
    if (newLength < 0)
        newLength = 0;
    if (newLength > 0x7FFFFFF)
        InterpreterError(175, -1);
    int32_t n = arr->Size;
    if (newLength == n)
        return;
    // The new elements count against the run's memory budget before they
    // are made: one call may ask for gigabytes.
    if (newLength > n)
        ReserveScriptMemory(int64_t(newLength - n) * (arr->IntItems() ? int64_t(sizeof(int32_t)) : int64_t(sizeof(Variant))));
    if (arr->IntItems()) {
        arr->Ints.resize(size_t(newLength), 0);
    } else {
        arr->Memory.resize(size_t(newLength));
        // Elements below the old length keep their values, and only the added ones need a starting
        // value. When the array shrinks, the loop does not run.
        for (int32_t i = n; i < newLength; ++i)
            InitElement(arr, arr->Memory[size_t(i)]);
    }
    // Moves the end by the difference instead of assuming a start of 0: 1..3 set to length 5
    // becomes 1..5.
    arr->EndPos[0] += newLength - n;
    arr->Size = newLength;
}

void InterpreterArrayElementDelete(const Variant &v, int32_t index)
{
    TInterpreterArrayRec *arr = ArrayOf(v);
    CheckOneDim(arr);
    // In an empty array the high bound lies below the low one, so no index gets past this test.
    if (index < arr->BeginPos[0] || index > arr->EndPos[0])
        InterpreterError(171, -1);
    // Storage counts from 0 and index from the low bound: index 5 in an array 3..7 erases slot 2.
    if (arr->IntItems())
        arr->Ints.erase(arr->Ints.begin() + (index - arr->BeginPos[0]));
    else
        arr->Memory.erase(arr->Memory.begin() + (index - arr->BeginPos[0]));
    // Bound, size and storage must change together, because GetArrayOffset checks an index against
    // the bounds alone before the storage is read.
    arr->EndPos[0] -= 1;
    arr->Size -= 1;
}

void InterpreterArrayElementInsert(const Variant &v, int32_t index, const Variant &value)
{
    TInterpreterArrayRec *arr = ArrayOf(v);
    CheckOneDim(arr);
    // The new element goes in front of an existing one, so index must name an element already
    // there. An empty array has none, and adding at the end takes InterpreterArraySetLength
    // instead.
    if (index < arr->BeginPos[0] || index > arr->EndPos[0])
        InterpreterError(171, -1);
    if (arr->IntItems()) {
        arr->Ints.insert(arr->Ints.begin() + (index - arr->BeginPos[0]), 0);
    } else {
        // Prepared outside the storage, so a failing initialiser leaves the array as it was.
        Variant e;
        InitElement(arr, e);
        arr->Memory.insert(arr->Memory.begin() + (index - arr->BeginPos[0]), std::move(e));
    }
    arr->EndPos[0] += 1;
    arr->Size += 1;
    // Must come after the bounds have grown, because the store checks index against them. It also
    // converts the value to the item type.
    InterpreterArraySetElement(&index, value, arr);
}
