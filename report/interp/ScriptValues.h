#pragma once
// Script values: the platform Variant plus six kinds of value that belong to
// the interpreter (records, objects, classes, pointers, sets and script
// arrays), the conversion routines native bindings use to move values in and
// out of scripts, the data types of declared variables, record types and
// script arrays.
#include <QList>
#include <QString>
#include <QStringList>
#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/core/NameCompare.h"
#include "platform/core/Object.h"
#include "platform/core/Variant.h"
#include "report/interp/InterpreterErrors.h"

constexpr int MaxInterpreterArgs = 33;
constexpr VarType varVarFlag = 0x4000;   // var parameter
constexpr VarType varConstFlag = 0x8000; // const parameter

using TTypeArray = std::array<VarType, MaxInterpreterArgs>;
using TNameArray = std::array<QString, MaxInterpreterArgs>;
using TValueArray = std::array<Variant, MaxInterpreterArgs>;
using TParamCount = int8_t; // -1: any number of arguments

// Cmp-compatible hash of a name, remembered for the last few names asked
// (identifiers come from token texts that share one string per spelling).
size_t ScriptNameHash(const QString &name);

struct TScriptNameHasher
{
    size_t operator()(const QString &s) const { return ScriptNameHash(s); }
};

// Cmp with shortcuts for the same string data and for plain ASCII names
// (any other character goes to Cmp, whose folding may map it to ASCII).
inline bool SameName(QStringView a, QStringView b)
{
    if (a.size() != b.size())
        return false;
    const char16_t *p = a.utf16();
    const char16_t *q = b.utf16();
    if (p == q)
        return true;
    for (qsizetype i = 0; i < a.size(); ++i) {
        char16_t x = p[i], y = q[i];
        if (x == y)
            continue;
        if ((x | y) >= 0x80)
            return Cmp(a, b);
        if (x >= u'A' && x <= u'Z')
            x = char16_t(x + 32);
        if (y >= u'A' && y <= u'Z')
            y = char16_t(y + 32);
        if (x != y)
            return false;
    }
    return true;
}

struct TScriptNameEqual
{
    bool operator()(const QString &a, const QString &b) const { return SameName(a, b); }
};

// Codes of the interpreter's own kinds; each kind is registered on first use.
VarType varRecord();
VarType varObject();
VarType varClass();
VarType varPointer();
VarType varSet();
VarType varArray();

// Base of every registry entry (and of the record holder): a script-visible
// name with its unit and the registering code's data.
class TInterpreterIdentifier : public TObject
{
public:
    TInterpreterIdentifier() = default;
    TInterpreterIdentifier(const QString &unitName, const QString &identifier, void *data = nullptr)
        : UnitName(unitName), Identifier(identifier), Data(data)
    {
    }
    ~TInterpreterIdentifier() override = default;

    QString UnitName;
    QString Identifier;
    void *Data = nullptr;
};

// Data type of a declared variable, parameter, result or record field.
class IInterpreterDataType
{
public:
    virtual ~IInterpreterDataType() = default;
    virtual void Init(Variant &value) const = 0;
    virtual VarType GetTyp() const = 0;
};
using TDataTypeRef = std::shared_ptr<const IInterpreterDataType>;

class TInterpreterRecord;

class TInterpreterSimpleDataType : public IInterpreterDataType
{
public:
    explicit TInterpreterSimpleDataType(VarType typ) : FTyp(typ) {}
    void Init(Variant &value) const override;
    VarType GetTyp() const override { return FTyp; }
    VarType FTyp;
};

class TInterpreterRecordDataType : public IInterpreterDataType
{
public:
    explicit TInterpreterRecordDataType(std::shared_ptr<TInterpreterRecord> rec) : FRecordDesc(std::move(rec)) {}
    void Init(Variant &value) const override;
    VarType GetTyp() const override { return 0; }
    std::shared_ptr<TInterpreterRecord> FRecordDesc;
};

class TInterpreterArrayDataType : public IInterpreterDataType
{
public:
    void Init(Variant &value) const override;
    VarType GetTyp() const override { return varArray(); }
    std::array<int32_t, 10> FArrayBegin{};
    std::array<int32_t, 10> FArrayEnd{};
    int32_t FDimension = 0;
    VarType FArrayType = 0;
    TDataTypeRef FElementType;
    bool FDynamic = false;
    QString FElementTypeName;
};

// Field of a record type. Type 0 holds a whole Variant at the offset.
struct TInterpreterRecField
{
    QString Identifier;
    int32_t Offset = 0;
    VarType Typ = 0;
    TDataTypeRef DataType;
    // A script field declared of a simple type other than Integer: kept in
    // a Variant, its values are converted to the type and checked against
    // it as a variable's are.
    VarType Ranged = 0;
    QString RangedName;
};
TInterpreterRecField RFD(const QString &name, int32_t offset, VarType typ);

using TInterpreterAdapterNewRecord = void (*)(void *&value);
using TInterpreterAdapterDisposeRecord = void (*)(void *value);
using TInterpreterAdapterCopyRecord = void (*)(void *&dest, const void *source);

class TInterpreterRecord : public TInterpreterIdentifier, public std::enable_shared_from_this<TInterpreterRecord>
{
public:
    using TInterpreterIdentifier::TInterpreterIdentifier;
    // This record type as a shared reference (a non-owning one when the
    // type is not held by a shared pointer).
    std::shared_ptr<TInterpreterRecord> SharedRef();
    // Field of a script record: always a whole Variant.
    void AddField(const QString &unitName, const QString &identifier, const TDataTypeRef &dataType,
                  const Variant &value, VarType typeCode, const QString &typeName);
    // A fresh record of this type in a record value.
    void NewRecord(Variant &value);
    int FieldIndex(const QString &name) const;

    int32_t RecordSize = 0;
    int32_t FieldCount = 0;
    std::array<TInterpreterRecField, MaxInterpreterArgs> Fields;
    TInterpreterAdapterNewRecord CreateFunc = nullptr;
    TInterpreterAdapterDisposeRecord DestroyFunc = nullptr;
    TInterpreterAdapterCopyRecord CopyFunc = nullptr;
};

// Record memory inside a varRecord value; owns the memory.
class TInterpreterRecHolder : public TInterpreterIdentifier
{
public:
    TInterpreterRecHolder(const QString &recordType, void *rec);
    ~TInterpreterRecHolder() override;
    QString FRecordType;
    std::shared_ptr<TInterpreterRecord> InterpreterRecord;
    void *Rec = nullptr;
};

// Bytes a value of a code takes in a record field.
int32_t Typ2Size(VarType code);
// Declared type name to code; 0 for unknown names.
VarType TypeName2VarTyp(const QString &name);
// Value as a variable declared of type code (named typeName) keeps it: a
// value out of the type's range raises naming the declared type.
Variant InterpreterDeclaredValue(const Variant &value, VarType code, const QString &typeName);

// Conversions used by native bindings.
Variant O2V(TObject *obj);
// The object of an object value; nil for nil, empty, null and objects that
// were destroyed. Other kinds raise error 53.
TObject *V2O(const Variant &v);
Variant C2V(TClass cls);
TClass V2C(const Variant &v);
Variant P2V(void *p);
// The pointer of an object value is the object's address (nil for nil and
// destroyed objects).
void *V2P(const Variant &v);
// Pointer values of objects. The address of an object that becomes a
// pointer value (through V2P or O2P) is remembered, so that a class cast
// can turn that pointer back into the object while it lives. P2O never
// reads the memory it is given: any other address, and the address of a
// destroyed object, gives nullptr.
void *O2P(TObject *obj);
TObject *P2O(const void *p);
Variant R2V(const QString &recordType, void *rec);
void *V2R(const Variant &v);
void *P2R(TObject *obj);
Variant S2V(int32_t bits);
int32_t V2S(const Variant &v);
// The record holder of a record value, or nullptr.
TInterpreterRecHolder *V2RecHolder(const Variant &v);

// A record value's payload: the box that shares its holder by reference
// count among the values copied from it.
struct TScriptRefCounted
{
    int32_t Refs = 1;
};
struct TScriptRecordBox : TScriptRefCounted
{
    TInterpreterRecHolder *Holder = nullptr;
    ~TScriptRecordBox() { delete Holder; }
};

// V2RecHolder inline, RecordCode being varRecord() (the compiled
// interpreter's field access).
[[gnu::always_inline]] inline TInterpreterRecHolder *V2RecHolderInline(const Variant &v, VarType RecordCode)
{
    if (v.Type() != RecordCode)
        return nullptr;
    const uint64_t p = v.CustomPayload();
    return p ? reinterpret_cast<const TScriptRecordBox *>(p)->Holder : nullptr;
}
// True for an object value whose object is gone.
bool VarObjectDestroyed(const Variant &v);
[[noreturn]] void NotImplemented(const QString &text);

// Name of a code in messages ("Integer", "string", "array", ...).
QString ScriptTypeName(VarType code);

// Value handling.
void InterpreterVarCopy(Variant &dest, const Variant &source);
void InterpreterVarAssignment(Variant &dest, const Variant &source);
Variant InterpreterVarAsType(const Variant &v, VarType code);
Variant Var2Type(const Variant &v, VarType code);
// Releases a script array or record held by an owning value, then clears it.
void InterpreterVarFree(Variant &v);

// Script arrays.
struct TInterpreterArrayRec
{
    int32_t Dimension = 0;
    std::array<int32_t, 10> BeginPos{};
    std::array<int32_t, 10> EndPos{};
    int32_t ItemType = 0;
    TDataTypeRef DT;
    int32_t ElementSize = 0;
    int32_t Size = 0;
    // One value per element, kept in the element's code; Integer elements
    // are kept as plain numbers in Ints instead (Memory stays empty).
    std::vector<Variant> Memory;
    std::vector<int32_t> Ints;
    int32_t RefCount = 1; // values that share this array
    // Declared without bounds (`array of`): takes the source's length on
    // assignment; a fixed array keeps its bounds.
    bool Dynamic = false;
    // The element type as declared (a Word is kept as a Smallint): named
    // by a value out of its range.
    QString ItemTypeName;
    bool IntItems() const { return ItemType == 3; }
    // Element i (from 0) as a value.
    Variant Item(size_t i) const { return IntItems() ? Variant(Ints[i]) : Memory[i]; }
};

TInterpreterArrayRec *InterpreterArrayInit(int32_t dimension, const int32_t *beginPos, const int32_t *endPos,
                                           int32_t itemType, const TDataTypeRef &dataType);
void InterpreterArrayFree(TInterpreterArrayRec *arr);
int32_t GetArraySize(int32_t dimension, const int32_t *beginPos, const int32_t *endPos);
int32_t GetArrayOffset(int32_t dimension, const int32_t *beginPos, const int32_t *endPos, const int32_t *indices);
Variant InterpreterArrayGetElement(const int32_t *indices, const TInterpreterArrayRec *arr);
void InterpreterArraySetElement(const int32_t *indices, const Variant &value, TInterpreterArrayRec *arr);
TInterpreterArrayRec *V2Array(const Variant &v); // nullptr for non-arrays
// Wraps a new array (from InterpreterArrayInit) in a value that takes over
// its reference.
Variant Array2V(TInterpreterArrayRec *arr);
int32_t InterpreterArrayLength(const Variant &v);
int32_t InterpreterArrayLow(const Variant &v);
int32_t InterpreterArrayHigh(const Variant &v);
void InterpreterArraySetLength(const Variant &v, int32_t newLength);
void InterpreterArrayElementDelete(const Variant &v, int32_t index);
void InterpreterArrayElementInsert(const Variant &v, int32_t index, const Variant &value);
