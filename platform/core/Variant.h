#pragma once
// The tagged value that script values, expression values, dataset fields and
// report variables are made of: a 16-bit type code plus a payload, with the
// desktop platform's conversion, comparison and arithmetic rules.
//
// Scalars live inline and copy as plain bytes; strings keep a QString in the
// payload; arrays share one reference-counted block and copy on write; values
// of a custom kind copy and clear through their kind (TCustomVariantType).
#include <QList>
#include <QString>
#include <bit>
#include <cstdint>
#include <memory>
#include <new>
#include <utility>

#include "platform/core/Exception.h"

using VarType = uint16_t;

constexpr VarType varEmpty = 0x0000;
constexpr VarType varNull = 0x0001;
constexpr VarType varSmallint = 0x0002;
constexpr VarType varInteger = 0x0003;
constexpr VarType varSingle = 0x0004;
constexpr VarType varDouble = 0x0005;
constexpr VarType varCurrency = 0x0006;
constexpr VarType varDate = 0x0007;
constexpr VarType varOleStr = 0x0008;
constexpr VarType varDispatch = 0x0009;
constexpr VarType varError = 0x000A;
constexpr VarType varBoolean = 0x000B;
constexpr VarType varVariant = 0x000C;
constexpr VarType varUnknown = 0x000D;
constexpr VarType varShortInt = 0x0010;
constexpr VarType varByte = 0x0011;
constexpr VarType varWord = 0x0012;
constexpr VarType varLongWord = 0x0013;
constexpr VarType varInt64 = 0x0014;
constexpr VarType varString = 0x0100;
constexpr VarType varUString = 0x0102;
constexpr VarType varTypeMask = 0x0FFF;
constexpr VarType varArrayFlag = 0x2000;
constexpr VarType varByRef = 0x4000;

// First code handed to a custom kind; codes run up to varTypeMask.
constexpr VarType varFirstCustomType = 0x010F;

// Errors of this unit that Exception.h does not declare.
DQ_DECLARE_EXCEPTION(EVariantBadVarTypeError, EVariantError)
DQ_DECLARE_EXCEPTION(EVariantArrayCreateError, EVariantError)
DQ_DECLARE_EXCEPTION(EVariantNotAnArrayError, EVariantError)
DQ_DECLARE_EXCEPTION(EVariantInvalidArgError, EVariantError)

// Operations, named as the platform names them.
enum TVarOp : uint8_t {
    opAdd, opSubtract, opMultiply, opDivide, opIntDivide, opModulus,
    opShiftLeft, opShiftRight, opAnd, opOr, opXor, opCompare,
    opNegate, opNot,
    opCmpEQ, opCmpNE, opCmpLT, opCmpLE, opCmpGT, opCmpGE
};

enum TVariantRelationship : uint8_t { vrEqual, vrLessThan, vrGreaterThan, vrNotEqual };

struct TVarArrayData;
class TCustomVariantType;

class Variant
{
public:
    Variant() noexcept : FType(varEmpty), FRaw(0) {}
    Variant(int32_t value) noexcept : FType(varInteger), FRaw(static_cast<uint32_t>(value)) {}
    Variant(int64_t value) noexcept : FType(varInt64), FRaw(static_cast<uint64_t>(value)) {}
    Variant(long long value) noexcept : FType(varInt64), FRaw(static_cast<uint64_t>(value)) {}
    Variant(uint32_t value) noexcept : FType(varLongWord), FRaw(value) {}
    Variant(double value) noexcept : FType(varDouble), FRaw(std::bit_cast<uint64_t>(value)) {}
    Variant(bool value) noexcept : FType(varBoolean), FRaw(value ? 0xFFFFu : 0u) {}
    Variant(const QString &value);
    Variant(QString &&value) noexcept;
    Variant(const char *utf8);
    // A pointer would otherwise quietly become a boolean.
    Variant(const void *) = delete;

    Variant(const Variant &other) : FType(other.FType)
    {
        if (IsPlainType(other.FType))
            FRaw = other.FRaw;
        else
            CopyFrom(other);
    }
    Variant(Variant &&other) noexcept : FType(varEmpty), FRaw(0) { TakeFrom(other); }
    ~Variant()
    {
        if (!IsPlainType(FType))
            Release();
    }
    [[gnu::always_inline]] Variant &operator=(const Variant &other)
    {
        if (IsPlainType(FType) && IsPlainType(other.FType)) {
            FType = other.FType;
            FRaw = other.FRaw;
            return *this;
        }
        return AssignSlow(other);
    }
    [[gnu::always_inline]] Variant &operator=(Variant &&other) noexcept
    {
        if (this != &other) {
            if (!IsPlainType(FType))
                Release();
            TakeFrom(other);
        }
        return *this;
    }

    static Variant Null() noexcept
    {
        Variant v;
        v.FType = varNull;
        return v;
    }
    static Variant FromSmallint(int16_t value) noexcept;
    static Variant FromShortInt(int8_t value) noexcept;
    static Variant FromByte(uint8_t value) noexcept;
    static Variant FromWord(uint16_t value) noexcept;
    static Variant FromLongWord(uint32_t value) noexcept;
    static Variant FromSingle(float value) noexcept;
    static Variant FromCurrency(int64_t scaled) noexcept; // count of 1/10000
    static Variant FromDate(double days) noexcept;        // days since 1899-12-30
    // code is varOleStr, varString or varUString; EVariantBadVarTypeError otherwise.
    static Variant FromString(const QString &text, VarType code);

    VarType Type() const noexcept { return FType; }
    bool IsEmpty() const noexcept { return FType == varEmpty; }
    bool IsNull() const noexcept { return FType == varNull; }
    bool IsArray() const noexcept { return (FType & varArrayFlag) != 0 && (FType & varByRef) == 0; }
    bool IsString() const noexcept { return FType == varUString || FType == varString || FType == varOleStr; }
    bool IsCustom() const noexcept { return IsCustomType(FType); }

    // Conversions with the platform's rules. Null (even to text: VarToStr
    // gives "" for it) and values that do not convert raise
    // EVariantTypeCastError; values out of the target's range raise
    // EVariantOverflowError.
    int32_t AsInteger() const
    {
        if (FType == varInteger)
            return static_cast<int32_t>(static_cast<uint32_t>(FRaw));
        return AsIntegerSlow();
    }
    int64_t AsInt64() const;
    double AsDouble() const;
    float AsSingle() const;
    QString AsString() const;
    bool AsBoolean() const
    {
        if (FType == varBoolean)
            return (FRaw & 0xFFFF) != 0;
        return AsBooleanSlow();
    }
    int64_t AsCurrency() const; // count of 1/10000
    double AsDate() const;

    // The value converted to another standard or custom code. An array casts
    // only to its own code.
    Variant CastTo(VarType code) const;

    // Back to empty; a custom kind's Clear runs.
    [[gnu::always_inline]] void Clear()
    {
        if (!IsPlainType(FType))
            Release();
        FType = varEmpty;
        FRaw = 0;
    }

    // Raw access for custom kinds and the interpreter's conversion routines.
    // Payload gives the 8 payload bytes of a scalar or custom value (0 for
    // strings and arrays). SetRaw stores a code and payload as they are: it
    // releases a string or array held before, but never calls a custom kind's
    // Copy or Clear, so a kind's own Copy and Clear use it to fill and reset
    // values. Codes that own memory (strings, arrays) and unknown codes are
    // refused with EVariantBadVarTypeError.
    uint64_t Payload() const noexcept;
    void SetRaw(VarType code, uint64_t payload);

    // An Integer or a Boolean in place of what the value held (the same
    // values Variant(int32_t) and Variant(bool) give).
    [[gnu::always_inline]] void SetInteger(int32_t value) noexcept
    {
        if (!IsPlainType(FType))
            Release();
        FType = varInteger;
        FRaw = static_cast<uint32_t>(value);
    }
    [[gnu::always_inline]] void SetBoolean(bool value) noexcept
    {
        if (!IsPlainType(FType))
            Release();
        FType = varBoolean;
        FRaw = value ? 0xFFFFu : 0u;
    }

    // The payload of a custom kind's value, read inline by callers that
    // have checked the code already (Payload gives the same for them).
    [[gnu::always_inline]] uint64_t CustomPayload() const noexcept { return FRaw; }

    // Takes a copy of a plain value (no text, array or custom kind) into
    // one that holds nothing to let go (empty or plain), without checks.
    [[gnu::always_inline]] void SetPlain(const Variant &other) noexcept
    {
        FType = other.FType;
        FRaw = other.FRaw;
    }

    // Text of a string value without conversion; nullptr for other kinds.
    const QString *StringPtr() const noexcept;

    void Swap(Variant &other) noexcept;

private:
    friend class VariantAccess;

    static bool IsPlainType(VarType t) noexcept
    {
        return (t < 0x0100 && t != varOleStr) || (t & varByRef) != 0;
    }
    static bool IsCustomType(VarType t) noexcept
    {
        return t >= varFirstCustomType && t <= varTypeMask;
    }

    void CopyFrom(const Variant &other);
    Variant &AssignSlow(const Variant &other);
    // *this must hold nothing. Inline: the interpreter moves values on
    // every step, and scalars and texts need no call.
    [[gnu::always_inline]] void TakeFrom(Variant &src) noexcept
    {
        FType = src.FType;
        if (IsPlainType(src.FType)) {
            FRaw = src.FRaw;
        } else if (src.FType == varUString || src.FType == varString || src.FType == varOleStr) {
            QString &from = *std::launder(reinterpret_cast<QString *>(src.FStr));
            new (FStr) QString(std::move(from));
            from.~QString();
        } else {
            TakeOwned(src);
        }
        src.FType = varEmpty;
        src.FRaw = 0;
    }
    void TakeOwned(Variant &src) noexcept; // arrays and custom kinds
    void Release() noexcept;
    int32_t AsIntegerSlow() const;
    bool AsBooleanSlow() const;

    using ArrayRef = std::shared_ptr<TVarArrayData>;
    QString &Str() noexcept;
    const QString &Str() const noexcept;
    ArrayRef &Arr() noexcept;
    const ArrayRef &Arr() const noexcept;

    VarType FType;
    union {
        uint64_t FRaw;
        alignas(QString) unsigned char FStr[sizeof(QString)];
        alignas(ArrayRef) unsigned char FArr[sizeof(ArrayRef)];
    };
};

inline void swap(Variant &a, Variant &b) noexcept { a.Swap(b); }

// Arithmetic and logic. Null in gives Null out; empty counts as 0, "" or
// false beside the other operand. Two strings add by joining; a string beside
// a number is read as a number. Integer results widen to Int64, then Double,
// on overflow. Division by zero raises EZeroDivide ("/") or EDivByZero
// (div, mod).
Variant VarBinaryOp(const Variant &left, const Variant &right, TVarOp op);
// opNegate or opNot.
Variant VarUnaryOp(const Variant &value, TVarOp op);

// Comparison. Null equals only Null and sorts below everything else; empty
// compares as 0, "" or false; a number beside a string compares as numbers
// when the string reads as a number and as text otherwise.
bool VarCompareOp(const Variant &left, const Variant &right, TVarOp op);
TVariantRelationship VarCompareValue(const Variant &left, const Variant &right);

inline Variant operator+(const Variant &a, const Variant &b) { return VarBinaryOp(a, b, opAdd); }
inline Variant operator-(const Variant &a, const Variant &b) { return VarBinaryOp(a, b, opSubtract); }
inline Variant operator*(const Variant &a, const Variant &b) { return VarBinaryOp(a, b, opMultiply); }
inline Variant operator/(const Variant &a, const Variant &b) { return VarBinaryOp(a, b, opDivide); }
inline Variant operator%(const Variant &a, const Variant &b) { return VarBinaryOp(a, b, opModulus); }
inline Variant operator-(const Variant &a) { return VarUnaryOp(a, opNegate); }
inline bool operator==(const Variant &a, const Variant &b) { return VarCompareOp(a, b, opCmpEQ); }
inline bool operator!=(const Variant &a, const Variant &b) { return VarCompareOp(a, b, opCmpNE); }
inline bool operator<(const Variant &a, const Variant &b) { return VarCompareOp(a, b, opCmpLT); }
inline bool operator<=(const Variant &a, const Variant &b) { return VarCompareOp(a, b, opCmpLE); }
inline bool operator>(const Variant &a, const Variant &b) { return VarCompareOp(a, b, opCmpGT); }
inline bool operator>=(const Variant &a, const Variant &b) { return VarCompareOp(a, b, opCmpGE); }
inline Variant VarIntDiv(const Variant &a, const Variant &b) { return VarBinaryOp(a, b, opIntDivide); }
inline Variant VarMod(const Variant &a, const Variant &b) { return VarBinaryOp(a, b, opModulus); }
inline Variant VarAnd(const Variant &a, const Variant &b) { return VarBinaryOp(a, b, opAnd); }
inline Variant VarOr(const Variant &a, const Variant &b) { return VarBinaryOp(a, b, opOr); }
inline Variant VarXor(const Variant &a, const Variant &b) { return VarBinaryOp(a, b, opXor); }
inline Variant VarShl(const Variant &a, const Variant &b) { return VarBinaryOp(a, b, opShiftLeft); }
inline Variant VarShr(const Variant &a, const Variant &b) { return VarBinaryOp(a, b, opShiftRight); }
inline Variant VarNot(const Variant &a) { return VarUnaryOp(a, opNot); }

// A kind of value added at run time. Constructing one registers it and gives
// it a fresh code (never a standard code, never reused in the process);
// destroying it unregisters it. Values of the kind carry an 8-byte payload and
// every copy and clear of them goes through Copy and Clear.
class TCustomVariantType
{
public:
    TCustomVariantType();
    virtual ~TCustomVariantType();
    TCustomVariantType(const TCustomVariantType &) = delete;
    TCustomVariantType &operator=(const TCustomVariantType &) = delete;

    VarType TypeCode() const noexcept { return FCode; }

    // Name shown by VarTypeAsText and in conversion errors.
    virtual QString TypeName() const;
    // dest (empty on entry) := src converted to code. Default: the kind's own
    // code copies, anything else raises EVariantTypeCastError.
    virtual void CastTo(Variant &dest, const Variant &src, VarType code);
    // dest (empty on entry) := src, a value of another kind, as this kind.
    // Default: EVariantTypeCastError.
    virtual void Cast(Variant &dest, const Variant &src);
    // Releases what v's payload holds; v must end empty (SetRaw(varEmpty, 0)).
    // Runs from destructors, so it must not throw.
    virtual void Clear(Variant &v);
    // dest (empty on entry) := a copy of src. Default: code and payload as
    // they are.
    virtual void Copy(Variant &dest, const Variant &src);
    // A value of the kind that counts as unassigned (VarIsClear).
    virtual bool IsClear(const Variant &v) const;
    // left op right for opCmpEQ .. opCmpGE; false refuses (EVariantInvalidOpError).
    virtual bool CompareOp(const Variant &left, const Variant &right, TVarOp op, bool &result);
    // left := left op right for the arithmetic and logical ops (unary ones with
    // right empty); false refuses (EVariantInvalidOpError).
    virtual bool BinaryOp(Variant &left, const Variant &right, TVarOp op);

private:
    VarType FCode;
};

// The registered kind of a code, or nullptr.
TCustomVariantType *FindCustomVariantType(VarType code) noexcept;

// Variant arrays. bounds holds low and high bound pairs, one per dimension;
// elements start as the element type's empty value. A varVariant array holds
// values of any kind; a typed array converts what is put into it.
Variant VarArrayCreate(const QList<int32_t> &bounds, VarType elemType);
// A varVariant array with bounds 0 .. count - 1.
Variant VarArrayOf(const QList<Variant> &values);
bool VarIsArray(const Variant &v) noexcept;
int VarArrayDimCount(const Variant &v) noexcept; // 0 for a non-array
int32_t VarArrayLowBound(const Variant &v, int dim);  // dim from 1
int32_t VarArrayHighBound(const Variant &v, int dim);
Variant VarArrayGet(const Variant &a, const QList<int32_t> &indices);
void VarArrayPut(Variant &a, const Variant &value, const QList<int32_t> &indices);
// New high bound of the last dimension; kept elements keep their values.
void VarArrayRedim(Variant &a, int32_t highBound);

// Helpers the platform has.
inline bool VarIsEmpty(const Variant &v) noexcept { return v.IsEmpty(); }
inline bool VarIsNull(const Variant &v) noexcept { return v.IsNull(); }
bool VarIsClear(const Variant &v);
inline VarType VarTypeOf(const Variant &v) noexcept { return v.Type(); }
inline Variant VarAsType(const Variant &v, VarType code) { return v.CastTo(code); }
bool VarIsOrdinal(const Variant &v) noexcept;
bool VarIsFloat(const Variant &v) noexcept;
bool VarIsNumeric(const Variant &v) noexcept;
bool VarIsStr(const Variant &v) noexcept;
// Text of the value; Null gives "".
QString VarToStr(const Variant &v);
// "Integer", "String", "UnicodeString", "Array Variant", ...
QString VarTypeAsText(VarType code);
