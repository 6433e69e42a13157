/*
 * Implements the run-time side of a tagged value: conversions between type codes, arithmetic,
 * logic, comparison, custom kinds and shared arrays. An operation sorts both operands' codes with
 * KindOf, picks one common form for the pair and converts each side to it; the converters raise
 * when a value cannot be read or does not fit. Codes in the custom range are handed to the
 * TCustomVariantType registered in an atomic slot table, so a kind has to exist before its values
 * are used. Copies of an array share one counted block, which is cloned just before a change.
 */
#include "platform/core/Variant.h"

#include <atomic>
#include <charconv>
#include <cmath>
#include <iterator>
#include <limits>
#include <new>
#include <vector>

#include "platform/core/Rounding.h"
#include "platform/core/SysUtils.h"

// Shared block of a variant array. Elements are stored with the first index
// running fastest, so growing the last dimension only appends.
struct TVarArrayData
{
    VarType FElemType = varVariant;
    // FLow and FCount run in parallel, one entry per dimension. A count is kept instead of a high
    // bound, so bounds 1..3 are stored as low 1 and count 3, and an empty dimension has count 0.
    std::vector<int32_t> FLow;
    std::vector<int32_t> FCount;
    // Its size equals the product of FCount. ElementOffset checks indices against FCount alone, so
    // code that changes a count must resize this list with it, as VarArrayRedim does.
    std::vector<Variant> FItems;
};

// Storage access for the free routines of this file.
class VariantAccess
{
public:
    static uint64_t Raw(const Variant &v) { return v.FRaw; }
    // Sets code and bits without a check and constructs no object. A string or array code must not
    // be passed: Release would then destroy a QString or reference that was never built.
    static Variant MakeRaw(VarType code, uint64_t raw)
    {
        Variant v;
        v.FType = code;
        v.FRaw = raw;
        return v;
    }
    static const QString &Str(const Variant &v) { return v.Str(); }
    static const Variant::ArrayRef &Arr(const Variant &v) { return v.Arr(); }
    static Variant::ArrayRef &Arr(Variant &v) { return v.Arr(); }
    static Variant MakeArray(Variant::ArrayRef data)
    {
        Variant v;
        // The element code has to be read here, before data is moved into the value's storage on
        // the next line.
        v.FType = static_cast<VarType>(varArrayFlag | data->FElemType);
        new (v.FArr) Variant::ArrayRef(std::move(data));
        return v;
    }
    // The constructor labels the value varUString and the code is then changed in place, which
    // works because the string codes share one QString storage. The caller must pass a string
    // code; nothing here tests it.
    static Variant MakeString(QString &&text, VarType code)
    {
        Variant v(std::move(text));
        v.FType = code;
        return v;
    }
};

namespace {

using Int128 = __int128;

// Currency is held as a 64-bit count of ten-thousandths: 1.25 is stored as 12500.
constexpr int64_t kCurrencyScale = 10000;
// The largest whole number whose scaled form fits 64 bits: 9223372036854775807 / 10000 gives
// 922337203685477. ToCurrency tests against it before multiplying, since a signed overflow could
// not be detected reliably afterwards.
constexpr int64_t kMaxCurrencyUnits = std::numeric_limits<int64_t>::max() / kCurrencyScale;
// Exactly 2^63, one more than the largest int64_t. That maximum has no exact double, so the range
// test uses this value as an excluded upper limit.
constexpr double kTwo63 = 9223372036854775808.0;
// Caps one array at 16M elements so that a bad bound cannot ask for gigabytes.
constexpr int64_t kMaxArrayElements = int64_t(1) << 24;
constexpr int kMaxArrayDims = 64;

// ---- errors ---------------------------------------------------------------

[[noreturn]] void RaiseCastError(VarType from, VarType to)
{
    throw EVariantTypeCastError(QStringLiteral("Could not convert variant of type (%1) into type (%2)")
                                    .arg(VarTypeAsText(from), VarTypeAsText(to)));
}

// For a value that was read but does not fit the target; RaiseCastError is for one that has no
// reading in the target type.
[[noreturn]] void RaiseOverflowError(VarType from, VarType to)
{
    throw EVariantOverflowError(QStringLiteral("Overflow while converting variant of type (%1) into type (%2)")
                                    .arg(VarTypeAsText(from), VarTypeAsText(to)));
}

[[noreturn]] void RaiseInvalidOp()
{
    throw EVariantInvalidOpError(QStringLiteral("Invalid variant operation"));
}

[[noreturn]] void RaiseBadVarType()
{
    throw EVariantBadVarTypeError(QStringLiteral("Invalid variant type"));
}

[[noreturn]] void RaiseBadIndex()
{
    throw EVariantBadIndexError(QStringLiteral("Variant or safe array index out of bounds"));
}

[[noreturn]] void RaiseNotAnArray()
{
    throw EVariantNotAnArrayError(QStringLiteral("Variant is not an array"));
}

[[noreturn]] void RaiseArrayCreate()
{
    throw EVariantArrayCreateError(QStringLiteral("Error creating variant or safe array"));
}

[[noreturn]] void RaiseZeroDivide()
{
    throw EZeroDivide(QStringLiteral("Floating point division by zero"));
}

[[noreturn]] void RaiseFloatInvalid()
{
    throw EInvalidOp(QStringLiteral("Invalid floating point operation"));
}

[[noreturn]] void RaiseFloatOverflow()
{
    throw EOverflow(QStringLiteral("Floating point overflow"));
}

// For integer division and remainder in IntOp. FloatOp and CurrencyOp report a zero divisor
// through RaiseZeroDivide, or RaiseFloatInvalid for 0 / 0.
[[noreturn]] void RaiseDivByZero()
{
    throw EDivByZero(QStringLiteral("Division by zero"));
}

[[noreturn]] void RaiseIntOverflow()
{
    throw EIntOverflow(QStringLiteral("Integer overflow"));
}

// ---- classification -------------------------------------------------------

// How a code takes part in conversions and operations.
enum class K : uint8_t { Empty, Null, Int, Int64, Double, Currency, Date, Bool, String, Custom, Other };

// Codes carrying the array or by-reference flag lie above varTypeMask, so they miss the custom
// range and end as Other, together with varDispatch, varUnknown and varError.
K KindOf(VarType t)
{
    switch (t) {
    case varEmpty: return K::Empty;
    case varNull: return K::Null;
    case varSmallint:
    case varInteger:
    case varShortInt:
    case varByte:
    case varWord: return K::Int;
    // LongWord goes with the 64-bit kind because values past 2147483647 do not fit an Integer. One
    // LongWord operand is therefore enough to make integer arithmetic wide.
    case varLongWord:
    case varInt64: return K::Int64;
    case varSingle:
    case varDouble: return K::Double;
    case varCurrency: return K::Currency;
    case varDate: return K::Date;
    case varBoolean: return K::Bool;
    case varOleStr:
    case varString:
    case varUString: return K::String;
    default:
        if (t >= varFirstCustomType && t <= varTypeMask)
            return K::Custom;
        return K::Other;
    }
}

bool IsStringCode(VarType t)
{
    return t == varUString || t == varString || t == varOleStr;
}

// Codes a scalar payload may carry (SetRaw and array elements).
bool IsPlainValueCode(VarType t)
{
    return t <= varDate || t == varDispatch || t == varError || t == varBoolean || t == varUnknown
           || (t >= varShortInt && t <= varInt64);
}

// ---- raw readers ----------------------------------------------------------

int64_t IntValue(const Variant &v)
{
    // The payload is read at the width of the code, and the narrow signed cast restores the sign:
    // a Smallint -1 is kept as 0xFFFF and comes back as -1. For currency the result is in
    // ten-thousandths, not whole numbers. Strings and arrays must not get here, as their storage
    // holds an object.
    const uint64_t raw = VariantAccess::Raw(v);
    switch (v.Type()) {
    case varSmallint: return static_cast<int16_t>(static_cast<uint16_t>(raw));
    case varInteger: return static_cast<int32_t>(static_cast<uint32_t>(raw));
    case varShortInt: return static_cast<int8_t>(static_cast<uint8_t>(raw));
    case varByte: return static_cast<uint8_t>(raw);
    case varWord: return static_cast<uint16_t>(raw);
    case varLongWord: return static_cast<uint32_t>(raw);
    // True counts as -1, with all bits set, so bitwise operators treat it as a full mask: True and
    // 6 gives 6.
    case varBoolean: return (raw & 0xFFFF) != 0 ? -1 : 0;
    default: return static_cast<int64_t>(raw); // varInt64, varCurrency
    }
}

double FloatValue(const Variant &v)
{
    const uint64_t raw = VariantAccess::Raw(v);
    if (v.Type() == varSingle)
        return std::bit_cast<float>(static_cast<uint32_t>(raw));
    return std::bit_cast<double>(raw);
}

bool BoolValue(const Variant &v)
{
    return (VariantAccess::Raw(v) & 0xFFFF) != 0;
}

const QString &StrValue(const Variant &v)
{
    return VariantAccess::Str(v);
}

// ---- number helpers -------------------------------------------------------

bool FitsInt32(int64_t v)
{
    return v >= std::numeric_limits<int32_t>::min() && v <= std::numeric_limits<int32_t>::max();
}

bool TryRoundDouble(double d, int64_t &out)
{
    // Written as a negated range test so that NaN, for which both comparisons are false, is
    // refused too. Casting it or an out-of-range double to int64_t would be undefined.
    if (!(d >= -kTwo63 && d < kTwo63))
        return false;
    out = Round(d);
    return true;
}

// Currency units rounded to whole numbers, halves to even.
int64_t CurrencyToInt(int64_t c)
{
    // For example 2.5 is 25000 units and gives 2, while 3.5 is 35000 units and gives 4.
    return static_cast<int64_t>(DivRoundHalfEven(c, kCurrencyScale));
}

// A float shown by its own shortest text (0.1f reads "0.1", not its double
// expansion).
double SingleAsDecimal(float f)
{
    if (!std::isfinite(f))
        return f;
    char buf[32];
    // The shortest text of a float fits well within 32 characters. Should either step fail, d
    // keeps the plain widened value it was initialised with.
    const auto res = std::to_chars(buf, buf + sizeof buf, f);
    double d = f;
    if (res.ec == std::errc())
        std::from_chars(buf, res.ptr, d);
    return d;
}

// Gives an Integer when the value fits 32 bits and an Int64 otherwise, so 2147483647 + 1 becomes
// the Int64 2147483648 instead of wrapping.
Variant MakeInt(int64_t v)
{
    return FitsInt32(v) ? Variant(static_cast<int32_t>(v)) : Variant(v);
}

// ---- conversions ----------------------------------------------------------

Variant CustomCast(const Variant &v, VarType code);

// The result may be wider than target, which serves for error texts and custom casts; callers that
// need a narrower range check it themselves, as ToRangedInt and AsIntegerSlow do. Null and the
// Other kind raise a cast error.
int64_t ToInt64(const Variant &v, VarType target)
{
    switch (KindOf(v.Type())) {
    case K::Empty: return 0;
    case K::Int:
    case K::Int64:
    case K::Bool: return IntValue(v);
    case K::Double:
    case K::Date: {
        int64_t r;
        if (!TryRoundDouble(FloatValue(v), r))
            RaiseOverflowError(v.Type(), target);
        return r;
    }
    case K::Currency: return CurrencyToInt(IntValue(v));
    case K::String: {
        const QString &s = StrValue(v);
        int64_t r;
        // The integer reading comes first because a double would lose digits: "9007199254740993"
        // is 2^53 + 1 and would come back as an even neighbour. Text such as "12.7" falls through
        // to the float reading and is rounded.
        if (TryStrToInt64(s, r))
            return r;
        double d;
        if (TryStrToFloat(s, d)) {
            if (!TryRoundDouble(d, r))
                RaiseOverflowError(v.Type(), target);
            return r;
        }
        RaiseCastError(v.Type(), target);
    }
    // CustomCast returns a value that already has the target code, or raises, so this recursion
    // goes one level deep. The other converters use the same pattern.
    case K::Custom: return ToInt64(CustomCast(v, target), target);
    default: RaiseCastError(v.Type(), target);
    }
}

double ToDouble(const Variant &v, VarType target)
{
    switch (KindOf(v.Type())) {
    case K::Empty: return 0.0;
    case K::Int:
    case K::Int64:
    case K::Bool: return static_cast<double>(IntValue(v));
    // A Single is widened through its decimal text, so 0.1f becomes the double 0.1 and compares
    // equal to it, rather than 0.100000001490116.
    case K::Double: return v.Type() == varSingle ? SingleAsDecimal(std::bit_cast<float>(uint32_t(VariantAccess::Raw(v))))
                                                 : FloatValue(v);
    case K::Date: return FloatValue(v);
    case K::Currency: return static_cast<double>(IntValue(v)) / kCurrencyScale;
    case K::String: {
        double d;
        if (TryStrToFloat(StrValue(v), d))
            return d;
        RaiseCastError(v.Type(), target);
    }
    case K::Custom: return ToDouble(CustomCast(v, target), target);
    default: RaiseCastError(v.Type(), target);
    }
}

int64_t ToCurrency(const Variant &v)
{
    switch (KindOf(v.Type())) {
    case K::Empty: return 0;
    case K::Int:
    case K::Int64:
    case K::Bool: {
        const int64_t i = IntValue(v);
        if (i > kMaxCurrencyUnits || i < -kMaxCurrencyUnits)
            RaiseOverflowError(v.Type(), varCurrency);
        return i * kCurrencyScale;
    }
    case K::Double:
    case K::Date: {
        int64_t c;
        if (!TryRoundToCurrency(ToDouble(v, varCurrency), c))
            RaiseOverflowError(v.Type(), varCurrency);
        return c;
    }
    case K::Currency: return IntValue(v);
    case K::String: {
        int64_t c;
        if (TryStrToCurr(StrValue(v), c))
            return c;
        RaiseCastError(v.Type(), varCurrency);
    }
    case K::Custom: return ToCurrency(CustomCast(v, varCurrency));
    default: RaiseCastError(v.Type(), varCurrency);
    }
}

double ToDate(const Variant &v)
{
    switch (KindOf(v.Type())) {
    case K::String: {
        double d;
        // Date text is tried before a plain number, so text that both parsers accept is taken as a
        // date.
        if (TryStrToDateTime(StrValue(v), d) || TryStrToFloat(StrValue(v), d))
            return d;
        RaiseCastError(v.Type(), varDate);
    }
    case K::Custom: return ToDate(CustomCast(v, varDate));
    default: return ToDouble(v, varDate);
    }
}

bool ToBool(const Variant &v)
{
    switch (KindOf(v.Type())) {
    case K::Empty: return false;
    case K::Bool: return BoolValue(v);
    case K::Int:
    case K::Int64:
    // Currency is tested in its scaled units and not rounded first, so 0.0001, stored as 1, is
    // true.
    case K::Currency: return IntValue(v) != 0;
    case K::Double:
    case K::Date: return FloatValue(v) != 0.0;
    case K::String: {
        bool b;
        if (TryStrToBool(StrValue(v), b))
            return b;
        RaiseCastError(v.Type(), varBoolean);
    }
    case K::Custom: return ToBool(CustomCast(v, varBoolean));
    default: RaiseCastError(v.Type(), varBoolean);
    }
}

QString ToStr(const Variant &v, VarType target)
{
    switch (KindOf(v.Type())) {
    case K::Empty: return QString();
    case K::String: return StrValue(v);
    case K::Int:
    case K::Int64: return QString::number(IntValue(v));
    case K::Bool: return BoolValue(v) ? QStringLiteral("True") : QStringLiteral("False");
    case K::Double: return FloatToStr(ToDouble(v, target));
    case K::Currency: return CurrToStr(IntValue(v));
    case K::Date: return DateTimeToStr(FloatValue(v));
    case K::Custom: return ToStr(CustomCast(v, target), target);
    default: RaiseCastError(v.Type(), target);
    }
}

float ToSingle(const Variant &v)
{
    const double d = ToDouble(v, varSingle);
    // Infinity and NaN pass through to the cast unchanged; a finite value beyond the float range
    // raises instead of turning into infinity.
    if (std::isfinite(d) && std::fabs(d) > std::numeric_limits<float>::max())
        RaiseOverflowError(v.Type(), varSingle);
    return static_cast<float>(d);
}

// Integer target with a range check.
Variant ToRangedInt(const Variant &v, VarType code, int64_t lo, int64_t hi)
{
    const int64_t i = ToInt64(v, code);
    if (i < lo || i > hi)
        RaiseOverflowError(v.Type(), code);
    // Keeps as many low bits as the target is wide, judged by its upper limit: 0xFF for ShortInt
    // and Byte, 0xFFFF for Smallint and Word, 32 bits for the rest. A ShortInt -2 is thus stored
    // as 0xFE, in the form FromShortInt uses, and IntValue restores the sign.
    const uint64_t mask = hi > 0xFFFF ? 0xFFFFFFFFu : hi > 0xFF ? 0xFFFFu : 0xFFu;
    return VariantAccess::MakeRaw(code, static_cast<uint64_t>(i) & mask);
}

// Asks the source's kind for the target code. A kind may answer with a standard value of another
// code, which CastTo then converts; an answer of another custom code is refused, so that two kinds
// cannot pass a value back and forth without end.
Variant CustomCast(const Variant &v, VarType code)
{
    TCustomVariantType *kind = FindCustomVariantType(v.Type());
    if (!kind)
        RaiseCastError(v.Type(), code);
    Variant dest;
    kind->CastTo(dest, v, code);
    if (dest.Type() == code)
        return dest;
    // The kind gave another standard value; finish the conversion from there.
    if (dest.IsCustom())
        RaiseCastError(v.Type(), code);
    return dest.CastTo(code);
}

// The string codes need a constructed QString and cannot be made from raw bits. For the codes left
// to the default case an all-zero payload reads as zero, or as an unassigned reference.
Variant DefaultElement(VarType elemType)
{
    switch (elemType) {
    case varVariant: return Variant();
    case varOleStr:
    case varString:
    case varUString: return Variant::FromString(QString(), elemType);
    case varBoolean: return Variant(false);
    default: return VariantAccess::MakeRaw(elemType, 0);
    }
}

bool IsValidElementType(VarType t)
{
    return t == varVariant || IsStringCode(t) || (IsPlainValueCode(t) && t != varEmpty && t != varNull);
}

// ---- arithmetic -----------------------------------------------------------

// Empty beside another operand stands for that operand's zero.
Variant NeutralFor(const Variant &other)
{
    switch (KindOf(other.Type())) {
    case K::String: return Variant::FromString(QString(), other.Type());
    case K::Bool: return Variant(false);
    // Integer 0 serves the numeric kinds and dates alike, because Arith takes the result type from
    // the other operand: Empty + Currency 1.5 stays Currency.
    default: return Variant(int32_t(0));
    }
}

Variant CheckedDouble(double a, double b, double r, bool asDate)
{
    // Raises only when finite operands gave a non-finite result. An infinity or NaN that was
    // already in an operand is passed on as the result.
    if (!std::isfinite(r) && std::isfinite(a) && std::isfinite(b))
        RaiseFloatOverflow();
    return asDate ? Variant::FromDate(r) : Variant(r);
}

double FloatOp(double a, double b, TVarOp op)
{
    switch (op) {
    case opAdd: return a + b;
    case opSubtract: return a - b;
    case opMultiply: return a * b;
    default:
        // 0 / 0 and NaN / 0 count as an invalid operation, any other dividend as a division by
        // zero. Without this test the division would quietly give NaN or infinity.
        if (b == 0.0) {
            if (a == 0.0 || std::isnan(a))
                RaiseFloatInvalid();
            RaiseZeroDivide();
        }
        return a / b;
    }
}

// Works in ten-thousandths with a 128-bit intermediate, since the product of two scaled values can
// pass 64 bits even when the result fits. A product carries the scale twice and is divided by it
// once: 1.5 * 2 is 15000 * 20000 / 10000 = 30000, or 3. A quotient loses the scale, so the
// dividend is scaled first: 1 / 3 is 10000 * 10000 / 30000, rounded to 3333, or 0.3333.
Variant CurrencyOp(int64_t a, int64_t b, TVarOp op)
{
    Int128 r;
    switch (op) {
    case opAdd: r = Int128(a) + b; break;
    case opSubtract: r = Int128(a) - b; break;
    case opMultiply: r = DivRoundHalfEven(Int128(a) * b, kCurrencyScale); break;
    default:
        if (b == 0) {
            if (a == 0)
                RaiseFloatInvalid();
            RaiseZeroDivide();
        }
        r = DivRoundHalfEven(Int128(a) * kCurrencyScale, b);
        break;
    }
    if (r > std::numeric_limits<int64_t>::max() || r < std::numeric_limits<int64_t>::min())
        RaiseFloatOverflow();
    return Variant::FromCurrency(static_cast<int64_t>(r));
}

Variant IntegerOp(int64_t a, int64_t b, TVarOp op, bool wide)
{
    int64_t r;
    bool overflow = false;
    switch (op) {
    case opAdd: overflow = __builtin_add_overflow(a, b, &r); break;
    case opSubtract: overflow = __builtin_sub_overflow(a, b, &r); break;
    default: overflow = __builtin_mul_overflow(a, b, &r); break;
    }
    // Past 64 bits the operation is redone in doubles, so a large sum or product loses precision
    // instead of raising. The builtins report the overflow without the undefined behaviour of a
    // plain signed operation.
    if (overflow)
        return Variant(FloatOp(static_cast<double>(a), static_cast<double>(b), op));
    // A wide operand keeps the result Int64 even when it is small: Int64 2 plus Integer 3 is the
    // Int64 5.
    return wide ? Variant(r) : MakeInt(r);
}

QString JoinStrings(const Variant &l, const Variant &r, VarType &code)
{
    const VarType a = l.Type();
    const VarType b = r.Type();
    // The result takes the stronger of the two string codes: varUString before varString before
    // varOleStr.
    code = (a == varUString || b == varUString) ? varUString
           : (a == varString || b == varString) ? varString
                                                : varOleStr;
    return StrValue(l) + StrValue(r);
}

// The order of the tests sets which type wins: two strings are joined for opAdd, then a date, then
// currency, then floating point, and integers last. So "2" + "3" is "23", while "2" * "3" and "2"
// + 3 are computed as doubles and give 6 and 5. Null and Empty must be dealt with before the call,
// as VarBinaryOp does.
Variant Arith(const Variant &l, const Variant &r, TVarOp op)
{
    const K kl = KindOf(l.Type());
    const K kr = KindOf(r.Type());
    if (kl == K::String && kr == K::String && op == opAdd) {
        VarType code;
        QString s = JoinStrings(l, r, code);
        return VariantAccess::MakeString(std::move(s), code);
    }
    if (kl == K::Date || kr == K::Date) {
        const double a = ToDate(l);
        const double b = ToDate(r);
        // A date plus or minus a number is a date, but the difference of two dates is a plain
        // count of days, as are products and quotients involving a date.
        const bool asDate = (op == opAdd) || (op == opSubtract && !(kl == K::Date && kr == K::Date));
        return CheckedDouble(a, b, FloatOp(a, b, op), asDate);
    }
    if (kl == K::Currency || kr == K::Currency)
        return CurrencyOp(ToCurrency(l), ToCurrency(r), op);
    if (op == opDivide || kl == K::Double || kr == K::Double || kl == K::String || kr == K::String) {
        const double a = ToDouble(l, varDouble);
        const double b = ToDouble(r, varDouble);
        return CheckedDouble(a, b, FloatOp(a, b, op), false);
    }
    // Integers and booleans (true counts -1).
    return IntegerOp(IntValue(l), IntValue(r), op, kl == K::Int64 || kr == K::Int64);
}

Variant IntOp(const Variant &l, const Variant &r, TVarOp op)
{
    const bool wide = KindOf(l.Type()) == K::Int64 || KindOf(r.Type()) == K::Int64;
    const VarType target = wide ? varInt64 : varInteger;
    const int64_t a = ToInt64(l, target);
    const int64_t b = ToInt64(r, target);
    // Operands read from text or a double can pass 32 bits although neither has a 64-bit code,
    // because ToInt64 checks no range. Shifts then work on 64 bits so that the high bits are not
    // cut off.
    const bool narrow = !wide && FitsInt32(a) && FitsInt32(b);
    switch (op) {
    case opIntDivide:
        if (b == 0)
            RaiseDivByZero();
        // The quotient would be 2^63, which int64_t cannot hold; the division itself is undefined
        // and traps on x86.
        if (a == std::numeric_limits<int64_t>::min() && b == -1)
            RaiseIntOverflow();
        return wide ? Variant(a / b) : MakeInt(a / b);
    case opModulus:
        if (b == 0)
            RaiseDivByZero();
        // The remainder by -1 is 0 for every dividend. Answering here avoids the smallest int64_t
        // % -1, which is undefined just like the division.
        if (b == -1)
            return wide ? Variant(int64_t(0)) : Variant(int32_t(0));
        return wide ? Variant(a % b) : MakeInt(a % b);
    case opShiftLeft:
        // The count is taken modulo the width, since a larger shift is undefined in C++: an
        // Integer 1 shifted left by 33 shifts by 1 and gives 2. The value is shifted as unsigned,
        // so -1 shifted right by 1 gives 2147483647.
        if (narrow)
            return Variant(static_cast<int32_t>(static_cast<uint32_t>(a) << (b & 31)));
        return Variant(static_cast<int64_t>(static_cast<uint64_t>(a) << (b & 63)));
    default: // opShiftRight: logical, as on unsigned bits
        if (narrow)
            return Variant(static_cast<int32_t>(static_cast<uint32_t>(a) >> (b & 31)));
        return Variant(static_cast<int64_t>(static_cast<uint64_t>(a) >> (b & 63)));
    }
}

Variant LogicOp(const Variant &l, const Variant &r, TVarOp op)
{
    const K kl = KindOf(l.Type());
    const K kr = KindOf(r.Type());
    // Boolean logic applies to two booleans or a boolean beside text. A boolean beside a number is
    // handled bitwise as -1 or 0, so True or 4 gives -1, and two strings are combined as integers.
    const bool boolish = (kl == K::Bool && (kr == K::Bool || kr == K::String))
                         || (kr == K::Bool && kl == K::String);
    if (boolish) {
        const bool a = ToBool(l);
        const bool b = ToBool(r);
        switch (op) {
        case opAnd: return Variant(a && b);
        case opOr: return Variant(a || b);
        default: return Variant(a != b);
        }
    }
    const bool wide = kl == K::Int64 || kr == K::Int64;
    const VarType target = wide ? varInt64 : varInteger;
    const int64_t a = ToInt64(l, target);
    const int64_t b = ToInt64(r, target);
    int64_t res;
    switch (op) {
    case opAnd: res = a & b; break;
    case opOr: res = a | b; break;
    default: res = a ^ b; break;
    }
    return wide ? Variant(res) : MakeInt(res);
}

// ---- comparison -----------------------------------------------------------

TVariantRelationship RelationshipOf(int c)
{
    return c < 0 ? vrLessThan : c > 0 ? vrGreaterThan : vrEqual;
}

// Tests for equality last instead of assuming it, so that NaN operands come out as vrNotEqual.
// ApplyRelation then answers true for opCmpNE and false for the other five comparisons.
template<typename T>
TVariantRelationship Order(T a, T b)
{
    if (a < b)
        return vrLessThan;
    if (b < a)
        return vrGreaterThan;
    if (a == b)
        return vrEqual;
    return vrNotEqual; // unordered (NaN)
}

bool IsIntegralKind(K k)
{
    return k == K::Int || k == K::Int64 || k == K::Bool;
}

TVariantRelationship CompareTexts(const QString &a, const QString &b)
{
    return RelationshipOf(AnsiCompareStr(a, b));
}

TVariantRelationship CompareNumbers(const Variant &l, const Variant &r)
{
    const K kl = KindOf(l.Type());
    const K kr = KindOf(r.Type());
    // Two booleans are ordered as 0 and 1, giving False < True. Through IntValue, where true is
    // -1, the order would be reversed.
    if (kl == K::Bool && kr == K::Bool)
        return Order<int>(BoolValue(l), BoolValue(r));
    if (IsIntegralKind(kl) && IsIntegralKind(kr))
        return Order(IntValue(l), IntValue(r));
    const bool lExact = IsIntegralKind(kl) || kl == K::Currency;
    const bool rExact = IsIntegralKind(kr) || kr == K::Currency;
    if (lExact && rExact) {
        // Whole numbers are brought to currency units, so 2 against 2.5 is 20000 against 25000
        // with no rounding. The product needs 128 bits, as a large Int64 times 10000 passes 64.
        const Int128 a = kl == K::Currency ? Int128(IntValue(l)) : Int128(IntValue(l)) * kCurrencyScale;
        const Int128 b = kr == K::Currency ? Int128(IntValue(r)) : Int128(IntValue(r)) * kCurrencyScale;
        return Order(a, b);
    }
    // Integers go to long double directly, because where that type is wider than double it keeps
    // integers past 2^53 distinct.
    auto wide = [](const Variant &v, K k) -> long double {
        if (IsIntegralKind(k))
            return static_cast<long double>(IntValue(v));
        if (k == K::Currency)
            return static_cast<long double>(IntValue(v)) / kCurrencyScale;
        return ToDouble(v, varDouble);
    };
    return Order(wide(l, kl), wide(r, kr));
}

// Needed when the operands were swapped for the call; vrEqual and vrNotEqual read the same from
// both sides.
TVariantRelationship Flip(TVariantRelationship r)
{
    return r == vrLessThan ? vrGreaterThan : r == vrGreaterThan ? vrLessThan : r;
}

// A string against a number, date or boolean: by value when the text reads as
// one, otherwise as texts.
TVariantRelationship CompareStringWith(const Variant &s, const Variant &other)
{
    const QString &text = StrValue(s);
    const K k = KindOf(other.Type());
    if (k == K::Bool) {
        bool b;
        if (TryStrToBool(text, b))
            return Order<int>(b, BoolValue(other));
    } else if (k == K::Date) {
        double d;
        if (TryStrToDateTime(text, d) || TryStrToFloat(text, d))
            return Order(d, FloatValue(other));
    } else {
        double d;
        // The parsed number is wrapped as a Double variant so that the numeric rules apply: "10"
        // against 9 is greater by value, although it sorts before "9" as text.
        if (TryStrToFloat(text, d))
            return CompareNumbers(Variant(d), other);
    }
    return CompareTexts(text, ToStr(other, varUString));
}

TVariantRelationship Relate(const Variant &l, const Variant &r)
{
    const K kl = KindOf(l.Type());
    const K kr = KindOf(r.Type());
    // Null equals Null and sorts below everything else. This differs from VarBinaryOp, where a
    // Null operand makes an arithmetic or logic result Null.
    if (kl == K::Null || kr == K::Null) {
        if (kl == kr)
            return vrEqual;
        return kl == K::Null ? vrLessThan : vrGreaterThan;
    }
    if (kl == K::Other || kr == K::Other) {
        // Opaque references compare by identity only.
        if (l.Type() == r.Type() && !l.IsArray())
            return VariantAccess::Raw(l) == VariantAccess::Raw(r) ? vrEqual : vrNotEqual;
        RaiseInvalidOp();
    }
    if (kl == K::Empty || kr == K::Empty) {
        if (kl == kr)
            return vrEqual;
        if (kl == K::Empty)
            return Relate(NeutralFor(r), r);
        return Relate(l, NeutralFor(l));
    }
    if (kl == K::String && kr == K::String)
        return CompareTexts(StrValue(l), StrValue(r));
    if (kl == K::String)
        return CompareStringWith(l, r);
    if (kr == K::String)
        return Flip(CompareStringWith(r, l));
    return CompareNumbers(l, r);
}

bool ApplyRelation(TVariantRelationship rel, TVarOp op)
{
    switch (op) {
    case opCmpEQ: return rel == vrEqual;
    case opCmpNE: return rel != vrEqual;
    case opCmpLT: return rel == vrLessThan;
    case opCmpLE: return rel == vrLessThan || rel == vrEqual;
    case opCmpGT: return rel == vrGreaterThan;
    case opCmpGE: return rel == vrGreaterThan || rel == vrEqual;
    default: RaiseInvalidOp();
    }
}

bool CustomCompare(const Variant &l, const Variant &r, TVarOp op)
{
    // The left operand's kind decides when both are custom. A CompareOp that returns false means
    // the comparison is not supported, not that its outcome is false; the outcome travels in
    // result.
    TCustomVariantType *kind = FindCustomVariantType(l.IsCustom() ? l.Type() : r.Type());
    bool result = false;
    if (!kind || !kind->CompareOp(l, r, op, result))
        RaiseInvalidOp();
    return result;
}

// ---- custom kind registry -------------------------------------------------

constexpr int kCustomSlots = varTypeMask - varFirstCustomType + 1;
// Slot n serves code varFirstCustomType + n. Static storage starts out null, which
// FindCustomVariantType returns as "no such kind".
std::atomic<TCustomVariantType *> gCustomKinds[kCustomSlots];
std::atomic<int> gNextCustomSlot{0};

} // namespace

// ---- Variant --------------------------------------------------------------

Variant::Variant(const QString &value) : FType(varUString)
{
    new (FStr) QString(value);
}

Variant::Variant(QString &&value) noexcept : FType(varUString)
{
    new (FStr) QString(std::move(value));
}

Variant::Variant(const char *utf8) : FType(varUString)
{
    new (FStr) QString(QString::fromUtf8(utf8));
}

QString &Variant::Str() noexcept
{
    return *std::launder(reinterpret_cast<QString *>(FStr));
}

const QString &Variant::Str() const noexcept
{
    return *std::launder(reinterpret_cast<const QString *>(FStr));
}

Variant::ArrayRef &Variant::Arr() noexcept
{
    return *std::launder(reinterpret_cast<ArrayRef *>(FArr));
}

const Variant::ArrayRef &Variant::Arr() const noexcept
{
    return *std::launder(reinterpret_cast<const ArrayRef *>(FArr));
}

// Builds the value into storage that holds no live object; whatever was there must have been
// released already. The string and array branches leave FType untouched, so it must be set to
// other's code by the caller.
void Variant::CopyFrom(const Variant &other)
{
    if (IsStringCode(other.FType)) {
        new (FStr) QString(other.Str());
    } else if (other.IsArray()) {
        new (FArr) ArrayRef(other.Arr());
    } else {
        // A kind's Copy may call SetRaw, which destroys a string or array if FType names one.
        // Making this value Empty first keeps it from acting on storage where nothing was
        // constructed.
        FType = varEmpty;
        FRaw = 0;
        if (TCustomVariantType *kind = FindCustomVariantType(other.FType)) {
            kind->Copy(*this, other);
        } else {
            FType = other.FType;
            FRaw = other.FRaw;
        }
    }
}

void Variant::TakeOwned(Variant &src) noexcept
{
    if (src.IsArray()) {
        new (FArr) ArrayRef(std::move(src.Arr()));
        // The moved-from reference is destroyed here while src keeps its old code, so the caller
        // must reset src's type before it can be released again.
        src.Arr().~ArrayRef();
    } else {
        FRaw = src.FRaw;
    }
}

namespace {

// The last reference to an array goes: arrays nested in it that nothing
// else holds are taken out and freed one after the other, so that an array
// nested in itself a million levels deep is freed without a call per level.
void ReleaseNestedArrays(std::shared_ptr<TVarArrayData> Outer) noexcept
{
    std::vector<std::shared_ptr<TVarArrayData>> pending;
    const auto takeNested = [&pending](TVarArrayData &data) noexcept {
        for (Variant &item : data.FItems)
            if (item.IsArray()) {
                std::shared_ptr<TVarArrayData> &inner = VariantAccess::Arr(item);
                // A count of 1 means this element is the sole owner, so its block may be taken
                // apart. A block shared elsewhere is left in place and just loses one reference
                // when its holder goes.
                if (inner && inner.use_count() == 1) {
                    try {
                        pending.push_back(std::move(inner));
                    } catch (...) {
                        // No room for the list: this one is freed the usual way.
                        return;
                    }
                }
            }
    };
    takeNested(*Outer);
    // The elements taken out are now null references, so destroying this block does not descend
    // into them. With a holding b and b holding c, the blocks are freed in the order a, b, c at a
    // constant call depth.
    Outer.reset();
    while (!pending.empty()) {
        std::shared_ptr<TVarArrayData> next = std::move(pending.back());
        pending.pop_back();
        takeNested(*next);
    }
}

} // namespace

void Variant::Release() noexcept
{
    if (IsStringCode(FType)) {
        Str().~QString();
    } else if (IsArray()) {
        ArrayRef &arr = Arr();
        // Only the last owner goes through the list-based release; otherwise, destroying the
        // reference merely lowers the count.
        if (arr && arr.use_count() == 1)
            ReleaseNestedArrays(std::move(arr));
        arr.~ArrayRef();
    } else if (TCustomVariantType *kind = FindCustomVariantType(FType)) {
        kind->Clear(*this);
        // Clear belongs to the kind and may leave a string or an array behind. That still owns
        // memory, so it is released as well before the value becomes Empty.
        if (!IsPlainType(FType) && !IsCustomType(FType)) {
            Release();
            FType = varEmpty;
        }
    }
    FType = varEmpty;
    FRaw = 0;
}

Variant &Variant::AssignSlow(const Variant &other)
{
    if (this == &other)
        return *this;
    // The copy is completed before the old value is given up, so a throwing copy leaves this value
    // unchanged, and other may safely be an element of the array being replaced.
    Variant copy(other);
    Swap(copy);
    return *this;
}

void Variant::Swap(Variant &other) noexcept
{
    if (this == &other)
        return;
    Variant tmp(std::move(other));
    other.TakeFrom(*this);
    TakeFrom(tmp);
}

Variant Variant::FromSmallint(int16_t value) noexcept
{
    // The cast to the unsigned type of the same width keeps the sign from spreading into the upper
    // payload bits: -1 is stored as 0xFFFF.
    return VariantAccess::MakeRaw(varSmallint, static_cast<uint16_t>(value));
}

Variant Variant::FromShortInt(int8_t value) noexcept
{
    return VariantAccess::MakeRaw(varShortInt, static_cast<uint8_t>(value));
}

Variant Variant::FromByte(uint8_t value) noexcept
{
    return VariantAccess::MakeRaw(varByte, value);
}

Variant Variant::FromWord(uint16_t value) noexcept
{
    return VariantAccess::MakeRaw(varWord, value);
}

Variant Variant::FromLongWord(uint32_t value) noexcept
{
    return VariantAccess::MakeRaw(varLongWord, value);
}

Variant Variant::FromSingle(float value) noexcept
{
    return VariantAccess::MakeRaw(varSingle, std::bit_cast<uint32_t>(value));
}

// Takes ten-thousandths, not whole units: 12500 makes 1.25. AsCurrency returns the same scaled
// form.
Variant Variant::FromCurrency(int64_t scaled) noexcept
{
    return VariantAccess::MakeRaw(varCurrency, static_cast<uint64_t>(scaled));
}

Variant Variant::FromDate(double days) noexcept
{
    return VariantAccess::MakeRaw(varDate, std::bit_cast<uint64_t>(days));
}

Variant Variant::FromString(const QString &text, VarType code)
{
    if (!IsStringCode(code))
        RaiseBadVarType();
    Variant v(text);
    v.FType = code;
    return v;
}

int32_t Variant::AsIntegerSlow() const
{
    const int64_t i = ToInt64(*this, varInteger);
    // ToInt64 accepts the full 64-bit range, so text such as "3000000000" gets this far and is
    // refused here rather than cut to 32 bits.
    if (!FitsInt32(i))
        RaiseOverflowError(FType, varInteger);
    return static_cast<int32_t>(i);
}

bool Variant::AsBooleanSlow() const
{
    if (FType == varNull)
        RaiseCastError(varNull, varBoolean);
    return ToBool(*this);
}

int64_t Variant::AsInt64() const
{
    if (FType == varInt64)
        return static_cast<int64_t>(FRaw);
    if (FType == varNull)
        RaiseCastError(varNull, varInt64);
    return ToInt64(*this, varInt64);
}

double Variant::AsDouble() const
{
    if (FType == varDouble)
        return std::bit_cast<double>(FRaw);
    if (FType == varNull)
        RaiseCastError(varNull, varDouble);
    return ToDouble(*this, varDouble);
}

float Variant::AsSingle() const
{
    if (FType == varNull)
        RaiseCastError(varNull, varSingle);
    return ToSingle(*this);
}

QString Variant::AsString() const
{
    if (IsStringCode(FType))
        return Str();
    if (FType == varNull)
        RaiseCastError(varNull, varUString);
    return ToStr(*this, varUString);
}

int64_t Variant::AsCurrency() const
{
    if (FType == varNull)
        RaiseCastError(varNull, varCurrency);
    return ToCurrency(*this);
}

double Variant::AsDate() const
{
    if (FType == varNull)
        RaiseCastError(varNull, varDate);
    return ToDate(*this);
}

Variant Variant::CastTo(VarType code) const
{
    if (code == FType || code == varVariant)
        return *this;
    // The source's kind is asked before the target's, so a cast between two custom kinds goes
    // through the source's CastTo; the target's Cast serves standard sources.
    if (IsCustomType(FType))
        return CustomCast(*this, code);
    if (IsCustomType(code)) {
        TCustomVariantType *kind = FindCustomVariantType(code);
        if (!kind)
            RaiseBadVarType();
        Variant dest;
        kind->Cast(dest, *this);
        return dest;
    }
    if (code == varEmpty)
        return Variant();
    if (code == varNull)
        return Null();
    const bool knownTarget = IsStringCode(code) || (IsPlainValueCode(code) && code != varEmpty && code != varNull);
    if (!knownTarget) {
        // An array of a valid element type is a real code that a value cannot be converted to,
        // hence a cast error. Other unsupported codes are reported as a bad type.
        if ((code & varArrayFlag) != 0 && (code & varByRef) == 0 && IsValidElementType(code & varTypeMask))
            RaiseCastError(FType, code);
        RaiseBadVarType();
    }
    if (FType == varNull)
        RaiseCastError(varNull, code);
    switch (code) {
    case varSmallint: return ToRangedInt(*this, code, INT16_MIN, INT16_MAX);
    case varInteger: return ToRangedInt(*this, code, INT32_MIN, INT32_MAX);
    case varShortInt: return ToRangedInt(*this, code, INT8_MIN, INT8_MAX);
    case varByte: return ToRangedInt(*this, code, 0, UINT8_MAX);
    case varWord: return ToRangedInt(*this, code, 0, UINT16_MAX);
    case varLongWord: return ToRangedInt(*this, code, 0, UINT32_MAX);
    case varInt64: return Variant(ToInt64(*this, code));
    case varSingle: return FromSingle(ToSingle(*this));
    case varDouble: return Variant(ToDouble(*this, code));
    case varCurrency: return FromCurrency(ToCurrency(*this));
    case varDate: return FromDate(ToDate(*this));
    case varBoolean: return Variant(ToBool(*this));
    case varOleStr:
    case varString:
    case varUString: return VariantAccess::MakeString(ToStr(*this, code), code);
    case varError:
        // An Error code is taken only from the narrow integer kinds or from Empty, whose zero
        // payload gives 0. The cast keeps the 32-bit pattern of a negative number.
        if (KindOf(FType) == K::Int || FType == varEmpty)
            return VariantAccess::MakeRaw(varError, static_cast<uint32_t>(IntValue(*this)));
        RaiseCastError(FType, code);
    default: // varDispatch, varUnknown: only an unassigned reference
        if (FType == varEmpty)
            return VariantAccess::MakeRaw(code, 0);
        RaiseCastError(FType, code);
    }
}

uint64_t Variant::Payload() const noexcept
{
    if (IsStringCode(FType) || IsArray())
        return 0;
    return FRaw;
}

// Frees a string or array held so far, but overwrites a custom payload without calling Clear,
// because the default Clear itself works through this method. A payload that owns something must
// be freed by its kind first. String and unflagged array codes are refused, since raw bits cannot
// stand for their objects.
void Variant::SetRaw(VarType code, uint64_t payload)
{
    const bool ok = IsPlainValueCode(code) || (code & varByRef) != 0
                    || (IsCustomType(code) && FindCustomVariantType(code) != nullptr);
    if (!ok)
        RaiseBadVarType();
    if (IsStringCode(FType))
        Str().~QString();
    else if (IsArray())
        Arr().~ArrayRef();
    FType = code;
    FRaw = payload;
}

const QString *Variant::StringPtr() const noexcept
{
    return IsStringCode(FType) ? &Str() : nullptr;
}

// ---- operations -----------------------------------------------------------

Variant VarBinaryOp(const Variant &left, const Variant &right, TVarOp op)
{
    // The shortcuts for two Integers and two Doubles depend on the order of the TVarOp
    // enumerators: opAdd, opSubtract and opMultiply first, then opDivide, and the opCmp values
    // last. A new enumerator must keep that order.
    if (left.Type() == varInteger && right.Type() == varInteger && op <= opMultiply)
        return IntegerOp(IntValue(left), IntValue(right), op, false);
    if (left.Type() == varDouble && right.Type() == varDouble && op <= opDivide) {
        const double a = FloatValue(left);
        const double b = FloatValue(right);
        return CheckedDouble(a, b, FloatOp(a, b, op), false);
    }
    if (op >= opCmpEQ)
        return Variant(VarCompareOp(left, right, op));
    if (op == opCompare || op == opNegate || op == opNot)
        RaiseInvalidOp();

    if (left.IsCustom() || right.IsCustom()) {
        TCustomVariantType *kind = FindCustomVariantType(left.IsCustom() ? left.Type() : right.Type());
        // BinaryOp works in place: it receives a copy of the left operand and turns it into the
        // result, so left itself is not changed.
        Variant result(left);
        if (!kind || !kind->BinaryOp(result, right, op))
            RaiseInvalidOp();
        return result;
    }
    const K kl = KindOf(left.Type());
    const K kr = KindOf(right.Type());
    if (kl == K::Other || kr == K::Other)
        RaiseInvalidOp();
    // The Other kind is refused before this, so an array beside Null raises, while the remaining
    // kinds beside Null give Null.
    if (kl == K::Null || kr == K::Null)
        return Variant::Null();
    if (kl == K::Empty || kr == K::Empty) {
        // Two Empty operands act as Integer zeros: their sum is 0, and an integer division of them
        // raises as 0 by 0 does.
        if (kl == kr)
            return VarBinaryOp(Variant(int32_t(0)), Variant(int32_t(0)), op);
        if (kl == K::Empty)
            return VarBinaryOp(NeutralFor(right), right, op);
        return VarBinaryOp(left, NeutralFor(left), op);
    }
    switch (op) {
    case opAdd:
    case opSubtract:
    case opMultiply:
    case opDivide: return Arith(left, right, op);
    case opIntDivide:
    case opModulus:
    case opShiftLeft:
    case opShiftRight: return IntOp(left, right, op);
    default: return LogicOp(left, right, op);
    }
}

Variant VarUnaryOp(const Variant &value, TVarOp op)
{
    if (op != opNegate && op != opNot)
        RaiseInvalidOp();
    if (value.IsCustom()) {
        TCustomVariantType *kind = FindCustomVariantType(value.Type());
        Variant result(value);
        // Unary operators reach a kind through BinaryOp with an Empty right operand, so a kind
        // tells them apart by op alone.
        if (!kind || !kind->BinaryOp(result, Variant(), op))
            RaiseInvalidOp();
        return result;
    }
    const K k = KindOf(value.Type());
    if (k == K::Other)
        RaiseInvalidOp();
    if (k == K::Null)
        return Variant::Null();
    if (op == opNegate) {
        switch (k) {
        case K::Empty: return Variant(int32_t(0));
        case K::Int:
        // Cannot overflow, as the value fits 32 bits: -(-2147483648) becomes the Int64 2147483648.
        // Negating True gives 1, since it counts as -1.
        case K::Bool: return MakeInt(-IntValue(value));
        case K::Int64: {
            const int64_t i = IntValue(value);
            // 2^63 does not fit int64_t, so the result changes to a Double, as an overflow does in
            // IntegerOp. The currency case below raises instead.
            if (i == std::numeric_limits<int64_t>::min())
                return Variant(-static_cast<double>(i));
            return Variant(-i);
        }
        case K::Double: return Variant(-ToDouble(value, varDouble));
        case K::Currency: {
            const int64_t c = IntValue(value);
            if (c == std::numeric_limits<int64_t>::min())
                RaiseFloatOverflow();
            return Variant::FromCurrency(-c);
        }
        case K::Date: return Variant::FromDate(-FloatValue(value));
        default: return Variant(-ToDouble(value, varDouble)); // text read as a number
        }
    }
    switch (k) {
    case K::Empty: return Variant(int32_t(-1));
    case K::Bool: return Variant(!BoolValue(value));
    case K::Int64: return Variant(~IntValue(value));
    case K::String: {
        const QString &s = StrValue(value);
        int64_t i;
        double d;
        bool b;
        // The number readings go before the boolean one, so the text "1" is complemented bitwise
        // to -2 and not treated as true.
        if (TryStrToInt64(s, i))
            return MakeInt(~i);
        if (TryStrToFloat(s, d) && TryRoundDouble(d, i))
            return MakeInt(~i);
        if (TryStrToBool(s, b))
            return Variant(!b);
        RaiseCastError(value.Type(), varBoolean);
    }
    default: return MakeInt(~ToInt64(value, varInteger));
    }
}

bool VarCompareOp(const Variant &left, const Variant &right, TVarOp op)
{
    if (left.Type() == varInteger && right.Type() == varInteger)
        return ApplyRelation(Order(IntValue(left), IntValue(right)), op);
    if (left.Type() == varDouble && right.Type() == varDouble)
        return ApplyRelation(Order(FloatValue(left), FloatValue(right)), op);
    if (left.IsCustom() || right.IsCustom())
        return CustomCompare(left, right, op);
    return ApplyRelation(Relate(left, right), op);
}

TVariantRelationship VarCompareValue(const Variant &left, const Variant &right)
{
    if (left.IsCustom() || right.IsCustom()) {
        // The relation is found by up to three questions to the kind. One that is unordered
        // answers false to each and gives vrNotEqual; one that does not support a question raises.
        if (CustomCompare(left, right, opCmpEQ))
            return vrEqual;
        if (CustomCompare(left, right, opCmpLT))
            return vrLessThan;
        if (CustomCompare(left, right, opCmpGT))
            return vrGreaterThan;
        return vrNotEqual;
    }
    return Relate(left, right);
}

// ---- custom kinds ---------------------------------------------------------

TCustomVariantType::TCustomVariantType()
{
    // The counter only goes up, so codes are not reused after a kind is destroyed and an old value
    // cannot be taken for one of a newer kind.
    const int slot = gNextCustomSlot.fetch_add(1);
    if (slot >= kCustomSlots)
        throw EVariantError(QStringLiteral("Too many custom variant types have been registered"));
    FCode = static_cast<VarType>(varFirstCustomType + slot);
    // Pairs with the acquire load in FindCustomVariantType: a thread that sees the pointer also
    // sees FCode, which is why FCode is set first.
    gCustomKinds[slot].store(this, std::memory_order_release);
}

TCustomVariantType::~TCustomVariantType()
{
    // Once the slot is null, CopyFrom and Release treat values with this code as plain bits, so a
    // kind whose payloads own something must outlive its values.
    gCustomKinds[FCode - varFirstCustomType].store(nullptr, std::memory_order_release);
}

QString TCustomVariantType::TypeName() const
{
    return QStringLiteral("$") + QString::number(FCode, 16).toUpper().rightJustified(4, u'0');
}

void TCustomVariantType::CastTo(Variant &dest, const Variant &src, VarType code)
{
    if (code != FCode)
        RaiseCastError(src.Type(), code);
    Copy(dest, src);
}

void TCustomVariantType::Cast(Variant &, const Variant &src)
{
    RaiseCastError(src.Type(), FCode);
}

// This default and the one in Copy treat the payload as plain bits. A kind whose payload owns a
// resource has to override both, or copies would share it and nothing would free it.
void TCustomVariantType::Clear(Variant &v)
{
    v.SetRaw(varEmpty, 0);
}

void TCustomVariantType::Copy(Variant &dest, const Variant &src)
{
    dest.SetRaw(src.Type(), src.Payload());
}

bool TCustomVariantType::IsClear(const Variant &) const
{
    return false;
}

bool TCustomVariantType::CompareOp(const Variant &, const Variant &, TVarOp, bool &)
{
    return false;
}

// Returning false means the operator is not supported, and the caller raises an invalid operation.
bool TCustomVariantType::BinaryOp(Variant &, const Variant &, TVarOp)
{
    return false;
}

TCustomVariantType *FindCustomVariantType(VarType code) noexcept
{
    if (code < varFirstCustomType || code > varTypeMask)
        return nullptr;
    return gCustomKinds[code - varFirstCustomType].load(std::memory_order_acquire);
}

// ---- arrays ---------------------------------------------------------------

namespace {

// The reference points into the shared block and holds only as long as some value keeps that
// block; MutableArrayOf may replace the block of v.
const TVarArrayData &ArrayOf(const Variant &v)
{
    if (!v.IsArray())
        RaiseNotAnArray();
    return *VariantAccess::Arr(v);
}

// The array's block, unshared so that it may be changed.
TVarArrayData &MutableArrayOf(Variant &v)
{
    if (!v.IsArray())
        RaiseNotAnArray();
    auto &ref = VariantAccess::Arr(v);
    // Cloning copies the elements, but an array nested in one still shares its own block with the
    // original until it is changed in turn.
    if (ref.use_count() > 1)
        ref = std::make_shared<TVarArrayData>(*ref);
    return *ref;
}

size_t ElementOffset(const TVarArrayData &data, const QList<int32_t> &indices)
{
    if (static_cast<size_t>(indices.size()) != data.FLow.size())
        RaiseBadIndex();
    size_t offset = 0;
    size_t stride = 1;
    // Each index is made relative to its low bound and weighted by the product of the earlier
    // counts. With bounds 1..2 and 0..2, indices (2, 1) give 1 * 1 + 1 * 2 = 3. The subtraction is
    // done in 64 bits because two distant 32-bit numbers could overflow.
    for (size_t i = 0; i < data.FLow.size(); ++i) {
        const int64_t rel = int64_t(indices[qsizetype(i)]) - data.FLow[i];
        if (rel < 0 || rel >= data.FCount[i])
            RaiseBadIndex();
        offset += size_t(rel) * stride;
        stride *= size_t(data.FCount[i]);
    }
    return offset;
}

const TVarArrayData &CheckedDim(const Variant &v, int dim)
{
    const TVarArrayData &data = ArrayOf(v);
    if (dim < 1 || size_t(dim) > data.FLow.size())
        RaiseBadIndex();
    return data;
}

} // namespace

// Bounds come in pairs of low and high, one per dimension: {1, 3, 0, 1} gives counts 3 and 2, six
// elements in all. A high bound one below the low makes an empty dimension; anything lower raises.
Variant VarArrayCreate(const QList<int32_t> &bounds, VarType elemType)
{
    if (!IsValidElementType(elemType))
        RaiseBadVarType();
    if (bounds.isEmpty() || bounds.size() % 2 != 0 || bounds.size() / 2 > kMaxArrayDims)
        RaiseArrayCreate();
    auto data = std::make_shared<TVarArrayData>();
    data->FElemType = elemType;
    int64_t total = 1;
    for (qsizetype i = 0; i < bounds.size(); i += 2) {
        const int64_t count = int64_t(bounds[i + 1]) - bounds[i] + 1;
        // Checked per dimension too: beside an empty dimension the product
        // stays 0, and a count past 32 bits would wrap when stored.
        if (count < 0 || count > kMaxArrayElements)
            RaiseArrayCreate();
        // Both factors are at most 2^24 here, so the product stays within 2^48 and cannot overflow
        // before the test that follows.
        total *= count;
        if (total > kMaxArrayElements)
            RaiseArrayCreate();
        data->FLow.push_back(bounds[i]);
        data->FCount.push_back(static_cast<int32_t>(count));
    }
    data->FItems.assign(size_t(total), DefaultElement(elemType));
    return VariantAccess::MakeArray(std::move(data));
}

Variant VarArrayOf(const QList<Variant> &values)
{
    if (values.size() > kMaxArrayElements)
        RaiseArrayCreate();
    auto data = std::make_shared<TVarArrayData>();
    data->FElemType = varVariant;
    data->FLow.push_back(0);
    data->FCount.push_back(static_cast<int32_t>(values.size()));
    data->FItems.assign(values.begin(), values.end());
    return VariantAccess::MakeArray(std::move(data));
}

bool VarIsArray(const Variant &v) noexcept
{
    return v.IsArray();
}

int VarArrayDimCount(const Variant &v) noexcept
{
    return v.IsArray() ? static_cast<int>(VariantAccess::Arr(v)->FLow.size()) : 0;
}

int32_t VarArrayLowBound(const Variant &v, int dim)
{
    return CheckedDim(v, dim).FLow[size_t(dim - 1)];
}

int32_t VarArrayHighBound(const Variant &v, int dim)
{
    const TVarArrayData &data = CheckedDim(v, dim);
    // Summed in 64 bits because low plus count can pass the 32-bit range before 1 is taken off:
    // low 2147483647 with count 1. For an empty dimension the result is one below the low bound.
    return static_cast<int32_t>(int64_t(data.FLow[size_t(dim - 1)]) + data.FCount[size_t(dim - 1)] - 1);
}

Variant VarArrayGet(const Variant &a, const QList<int32_t> &indices)
{
    const TVarArrayData &data = ArrayOf(a);
    return data.FItems[ElementOffset(data, indices)];
}

void VarArrayPut(Variant &a, const Variant &value, const QList<int32_t> &indices)
{
    // Check and convert before unsharing, so a failed put leaves copies alone.
    const TVarArrayData &shared = ArrayOf(a);
    const size_t offset = ElementOffset(shared, indices);
    // The finished copy also covers value being an element of a, or a itself. In the latter case
    // the copy raises the use count, so the array is cloned and the old block goes into the new
    // one, without forming a cycle.
    Variant stored = shared.FElemType == varVariant ? value : value.CastTo(shared.FElemType);
    MutableArrayOf(a).FItems[offset] = std::move(stored);
}

// Changes the last dimension only. Since its stride is the largest, kept elements stay at their
// offsets: going from 2 x 3 to 2 x 4 resizes six items to eight and (i, j) remains at i + 2 * j,
// counted from the low bounds. Checks come before the unsharing, so a refused size leaves the
// array as it was.
void VarArrayRedim(Variant &a, int32_t highBound)
{
    const TVarArrayData &shared = ArrayOf(a);
    const size_t last = shared.FLow.size() - 1;
    const int64_t count = int64_t(highBound) - shared.FLow[last] + 1;
    if (count < 0 || count > kMaxArrayElements)
        RaiseArrayCreate();
    int64_t total = count;
    for (size_t i = 0; i < last; ++i)
        total *= shared.FCount[i];
    if (total > kMaxArrayElements)
        RaiseArrayCreate();
    // From here on the block must be reached through data: unsharing may have moved a to a clone,
    // leaving the earlier reference on the old block.
    TVarArrayData &data = MutableArrayOf(a);
    data.FCount[last] = static_cast<int32_t>(count);
    data.FItems.resize(size_t(total), DefaultElement(data.FElemType));
}

// ---- helpers --------------------------------------------------------------

bool VarIsClear(const Variant &v)
{
    if (v.IsEmpty())
        return true;
    if ((v.Type() == varDispatch || v.Type() == varUnknown) && v.Payload() == 0)
        return true;
    if (TCustomVariantType *kind = FindCustomVariantType(v.Type()))
        return kind->IsClear(v);
    return false;
}

bool VarIsOrdinal(const Variant &v) noexcept
{
    const K k = KindOf(v.Type());
    return k == K::Int || k == K::Int64 || k == K::Bool;
}

bool VarIsFloat(const Variant &v) noexcept
{
    const K k = KindOf(v.Type());
    // Currency counts as a float here although it is stored as an integer; a date does not count
    // as numeric at all.
    return k == K::Double || k == K::Currency;
}

bool VarIsNumeric(const Variant &v) noexcept
{
    return VarIsOrdinal(v) || VarIsFloat(v);
}

bool VarIsStr(const Variant &v) noexcept
{
    return IsStringCode(v.Type());
}

QString VarToStr(const Variant &v)
{
    // Null gives an empty text here, whereas AsString raises a cast error for it.
    if (v.IsNull())
        return QString();
    return v.AsString();
}

QString VarTypeAsText(VarType code)
{
    // Indexed by the code itself, so the order of the names must follow the numbering of the
    // codes, and a gap needs its own entry.
    static const char *const kNames[] = {
        "Empty", "Null", "Smallint", "Integer", "Single", "Double", "Currency", "Date",
        "OleStr", "Dispatch", "Error", "Boolean", "Variant", "Unknown", "Decimal", "$000F",
        "ShortInt", "Byte", "Word", "LongWord", "Int64", "UInt64"};
    const VarType base = code & varTypeMask;
    QString name;
    if (base < std::size(kNames))
        name = QString::fromLatin1(kNames[base]);
    else if (base == varString)
        name = QStringLiteral("String");
    else if (base == varUString)
        name = QStringLiteral("UnicodeString");
    else if (base == 0x0101)
        name = QStringLiteral("Any");
    else if (TCustomVariantType *kind = FindCustomVariantType(base))
        name = kind->TypeName();
    else
        name = QStringLiteral("$") + QString::number(base, 16).toUpper().rightJustified(4, u'0');
    // The flags are put in front of the base name, array first, so a code with both reads as
    // "ByRef Array Integer".
    if (code & varArrayFlag)
        name = QStringLiteral("Array ") + name;
    if (code & varByRef)
        name = QStringLiteral("ByRef ") + name;
    return name;
}
