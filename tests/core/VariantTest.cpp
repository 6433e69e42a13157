/*
 * Exercises the Variant type through its public operations and compares what comes back with
 * expected values, many of them held in tables. Describe turns a value into text and Outcome runs
 * a call and turns either its result or its exception into text, so a table row can state a
 * success or a failure in the same way. The scalar tests cover conversion, arithmetic, comparison
 * and raw storage; the array tests cover bounds, sharing and resizing. The last tests plug in a
 * custom kind that keeps its own reference counts, so that copies and clears can be balanced
 * against each other. That kind has to outlive the variants that carry its code.
 */
#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <type_traits>
#include <vector>

#include "platform/core/Rounding.h"
#include "platform/core/SysUtils.h"
#include "platform/core/Variant.h"

namespace {

// "Kind:text", or "!ExceptionClass: message" for a failure; lets a table state
// both the type code and the value of a result in one string.
QString Describe(const Variant &v)
{
    // Null and Empty are settled before the general case at the end: casting Null to text throws,
    // and an Empty value would print as nothing after its colon.
    if (v.IsNull())
        return QStringLiteral("Null");
    if (v.IsEmpty())
        return QStringLiteral("Empty");
    // An array is shown by its type alone, such as "Array Integer"; its elements do not appear, so
    // tests read those one at a time.
    if (v.IsArray())
        return VarTypeAsText(v.Type());
    // Currency prints its scaled integer, not its decimal text. 1.23456 turned into currency shows
    // as "Currency:12346", which makes the rounding to four places visible without any number
    // formatting in between.
    if (v.Type() == varCurrency)
        return QStringLiteral("Currency:") + QString::number(v.AsCurrency());
    return VarTypeAsText(v.Type()) + u':' + v.AsString();
}

// The callable is run here, not by the caller, so that an exception from the tested operation
// lands in this try block. Only types derived from Exception become text; anything else leaves the
// function and fails the running test.
QString Outcome(const std::function<Variant()> &f)
{
    try {
        // Describe is inside the try as well, so a value that cannot be rendered as text is also
        // reported as a "!" string.
        return Describe(f());
    } catch (const Exception &e) {
        return QStringLiteral("!%1: %2").arg(QString::fromLatin1(e.ClassName()), e.Message());
    }
}

// Str yields a varUString and Ansi a varString. Both hold text, but the kind shows in the error
// messages ("UnicodeString" against "String") and decides the kind of a joined string.
Variant Str(const char *s) { return Variant(s); }
Variant Ansi(const char *s) { return Variant::FromString(QString::fromUtf8(s), varString); }
// The argument counts units of 1/10000, so Cur(15000) is 1.5 and Cur(1) is the smallest step above
// zero.
Variant Cur(int64_t scaled) { return Variant::FromCurrency(scaled); }
// Forces a varInt64 even for small numbers; Variant(9) with a plain int would be a varInteger and
// take the 32-bit path through arithmetic.
Variant I64(int64_t v) { return Variant(v); }

} // namespace

// Follows one value through copy, move, self-assignment and a change of kind, then checks which
// type code the constructors choose.
TEST(Variant, ScalarsStayInlineAndCopyAsPlainBytes)
{
    static_assert(sizeof(Variant) <= 32);
    // Standard containers such as std::vector move elements when they grow only if the move cannot
    // throw; otherwise they copy, which would cost a string or custom kind an extra copy and clear
    // per element.
    static_assert(std::is_nothrow_move_constructible_v<Variant>);
    Variant a(7);
    Variant b(a);
    Variant c;
    c = b;
    EXPECT_EQ(c.Type(), varInteger);
    EXPECT_EQ(c.AsInteger(), 7);
    Variant s("text");
    Variant moved(std::move(s));
    // The source of a move ends up Empty, which is stronger than the "valid but unspecified" state
    // of standard library types. The next assignment relies on it to cover copying text over an
    // empty value.
    EXPECT_TRUE(s.IsEmpty());
    EXPECT_EQ(moved.AsString(), QStringLiteral("text"));
    s = moved; // a string copied over an empty value, then over itself
    // The reference names the same object as s, so the assignment reads and writes one variant.
    // Releasing the old text before copying it would lose the value.
    const Variant &self = s;
    s = self;
    EXPECT_EQ(s.AsString(), QStringLiteral("text"));
    // Assigning a number replaces the kind along with the value; the variant does not stay a
    // string.
    s = 1.5;
    EXPECT_EQ(s.Type(), varDouble);

    // Constructors pick the code their C++ type stands for.
    EXPECT_EQ(Variant(int32_t(1)).Type(), varInteger);
    EXPECT_EQ(Variant(int64_t(1)).Type(), varInt64);
    // int64_t is long on some platforms and long long on others, so this case and the one before
    // it can be two different C++ types. Both have to reach varInt64.
    EXPECT_EQ(Variant(1LL).Type(), varInt64);
    EXPECT_EQ(Variant(1.0).Type(), varDouble);
    EXPECT_EQ(Variant(true).Type(), varBoolean);
    EXPECT_EQ(Variant(QStringLiteral("x")).Type(), varUString);
    EXPECT_EQ(Variant("x").Type(), varUString);
    EXPECT_EQ(Variant::Null().Type(), varNull);
    EXPECT_EQ(Variant().Type(), varEmpty);
}

// Sends each row's value through CastTo and compares the outcome text. As the text carries the
// resulting kind, a right number under the wrong code also fails.
TEST(Variant, ConversionsFollowThePlatformRules)
{
    struct Case { Variant in; VarType to; const char *expected; };
    // Ties go to the even neighbour: 2.5 gives 2 and 3.5 gives 4. For currency the tie is judged
    // after scaling by 10000, so 0.00005 is 0.5 units and gives 0, while 0.00015 is 1.5 units and
    // gives 2. The largest Int64 fits its own kind but overflows as currency, because the scaling
    // multiplies it by 10000. Range failures and unreadable text raise different exception
    // classes, and both messages name the source and target kinds.
    const Case cases[] = {
        // Text to number: "." only; hexadecimal only for integers.
        {Str("1.5"), varDouble, "Double:1.5"},
        {Str("1,5"), varDouble, "!EVariantTypeCastError: Could not convert variant of type (UnicodeString) into type (Double)"},
        {Ansi("1,5"), varDouble, "!EVariantTypeCastError: Could not convert variant of type (String) into type (Double)"},
        {Str("1,5"), varInteger, "!EVariantTypeCastError: Could not convert variant of type (UnicodeString) into type (Integer)"},
        {Str("$1F"), varInteger, "Integer:31"},
        {Str("$1F"), varDouble, "!EVariantTypeCastError: Could not convert variant of type (UnicodeString) into type (Double)"},
        {Str("2.5"), varInteger, "Integer:2"},
        {Str("3.5"), varInteger, "Integer:4"},
        {Str("abc"), varInt64, "!EVariantTypeCastError: Could not convert variant of type (UnicodeString) into type (Int64)"},
        // Number to text: shortest form.
        {Variant(0.1), varUString, "UnicodeString:0.1"},
        {Variant(1e20), varString, "String:1E20"},
        {Variant::FromSingle(0.1f), varUString, "UnicodeString:0.1"},
        {Variant(-42), varOleStr, "OleStr:-42"},
        {Cur(15000), varUString, "UnicodeString:1.5"},
        // Floating to integer: halves to even; out of range is an overflow.
        {Variant(2.5), varInteger, "Integer:2"},
        {Variant(-2.5), varInteger, "Integer:-2"},
        {Variant(3.5), varSmallint, "Smallint:4"},
        {Variant(3e9), varInteger, "!EVariantOverflowError: Overflow while converting variant of type (Double) into type (Integer)"},
        {Variant(1e19), varInt64, "!EVariantOverflowError: Overflow while converting variant of type (Double) into type (Int64)"},
        {I64(5000000000), varInteger, "!EVariantOverflowError: Overflow while converting variant of type (Int64) into type (Integer)"},
        {Variant(300), varByte, "!EVariantOverflowError: Overflow while converting variant of type (Integer) into type (Byte)"},
        {Variant(255), varByte, "Byte:255"},
        {Variant(-1), varWord, "!EVariantOverflowError: Overflow while converting variant of type (Integer) into type (Word)"},
        {Variant(-32768), varSmallint, "Smallint:-32768"},
        {Variant(32768), varSmallint, "!EVariantOverflowError: Overflow while converting variant of type (Integer) into type (Smallint)"},
        {Variant(-129), varShortInt, "!EVariantOverflowError: Overflow while converting variant of type (Integer) into type (ShortInt)"},
        {Variant(-1), varLongWord, "!EVariantOverflowError: Overflow while converting variant of type (Integer) into type (LongWord)"},
        {Variant(1e39), varSingle, "!EVariantOverflowError: Overflow while converting variant of type (Double) into type (Single)"},
        // Currency: 1/10000 units, halves to even.
        {Variant(1.23456), varCurrency, "Currency:12346"},
        {Variant(0.00005), varCurrency, "Currency:0"},
        {Variant(0.00015), varCurrency, "Currency:2"},
        {Str("1.23456"), varCurrency, "Currency:12346"},
        {Variant(7), varCurrency, "Currency:70000"},
        {Cur(25000), varInteger, "Integer:2"},
        {Cur(35000), varInteger, "Integer:4"},
        {Cur(12345), varDouble, "Double:1.2345"},
        {Variant(1e20), varCurrency, "!EVariantOverflowError: Overflow while converting variant of type (Double) into type (Currency)"},
        {I64(std::numeric_limits<int64_t>::max()), varCurrency, "!EVariantOverflowError: Overflow while converting variant of type (Int64) into type (Currency)"},
        // Booleans: true is -1 as a number, "True" as text.
        {Variant(true), varInteger, "Integer:-1"},
        {Variant(true), varUString, "UnicodeString:True"},
        {Variant(false), varDouble, "Double:0"},
        {Str("TRUE"), varBoolean, "Boolean:True"},
        {Str("false"), varBoolean, "Boolean:False"},
        {Str("0"), varBoolean, "Boolean:False"},
        {Str("yes"), varBoolean, "!EVariantTypeCastError: Could not convert variant of type (UnicodeString) into type (Boolean)"},
        {Variant(2.5), varBoolean, "Boolean:True"},
        {Variant(0), varBoolean, "Boolean:False"},
        {Cur(1), varBoolean, "Boolean:True"},
        // Empty is 0, "" or false; Null converts to nothing but itself.
        {Variant(), varInteger, "Integer:0"},
        {Variant(), varUString, "UnicodeString:"},
        {Variant(), varBoolean, "Boolean:False"},
        {Variant(), varCurrency, "Currency:0"},
        {Variant::Null(), varDouble, "!EVariantTypeCastError: Could not convert variant of type (Null) into type (Double)"},
        {Variant::Null(), varUString, "!EVariantTypeCastError: Could not convert variant of type (Null) into type (UnicodeString)"},
        {Variant::Null(), varNull, "Null"},
        {Variant(5), varNull, "Null"},
        {Variant(5), varEmpty, "Empty"},
        {Variant(5), varVariant, "Integer:5"},
        // Codes that are no value at all.
        {Variant(5), 0x0015, "!EVariantBadVarTypeError: Invalid variant type"},
        {Variant(5), 0x0FFF, "!EVariantBadVarTypeError: Invalid variant type"},
        {Variant(5), varArrayFlag | varVariant, "!EVariantTypeCastError: Could not convert variant of type (Integer) into type (Array Variant)"},
    };
    // The row's source and target are streamed into the failure message, since the line number is
    // the same for all rows.
    for (const Case &c : cases)
        EXPECT_EQ(Outcome([&] { return c.in.CastTo(c.to); }), QString::fromUtf8(c.expected))
            << Describe(c.in).toStdString() << " -> " << VarTypeAsText(c.to).toStdString();
}

// The As... accessors return plain C++ values but follow the same rules as CastTo, including which
// exception is thrown, so callers can use either route.
TEST(Variant, AccessorsConvertLikeCasts)
{
    EXPECT_EQ(Str("$1F").AsInteger(), 31);
    EXPECT_EQ(Str("-12").AsInt64(), -12);
    EXPECT_DOUBLE_EQ(Str("1.5").AsDouble(), 1.5);
    // AsCurrency returns the scaled integer: 1.23456 becomes 12345.6 units and rounds to 12346.
    EXPECT_EQ(Variant(1.23456).AsCurrency(), 12346);
    EXPECT_TRUE(Str("True").AsBoolean());
    EXPECT_EQ(Variant(true).AsInteger(), -1);
    EXPECT_EQ(Variant().AsString(), QString());
    EXPECT_THROW(Variant::Null().AsInteger(), EVariantTypeCastError);
    EXPECT_THROW(Variant::Null().AsBoolean(), EVariantTypeCastError);
    EXPECT_THROW(Str("1,5").AsDouble(), EVariantTypeCastError);
    EXPECT_THROW(Variant(3e9).AsInteger(), EVariantOverflowError);
    // VarToStr is the lenient route: it gives an empty string for Null, where casting Null to
    // varUString throws.
    EXPECT_EQ(VarToStr(Variant::Null()), QString());
    EXPECT_EQ(VarToStr(Variant(2.5)), QStringLiteral("2.5"));
}

TEST(Variant, DateTextRoundTrip)
{
    // A date is a whole number of days with the time as a fraction. 13:04:05 is 47045 of 86400
    // seconds, so about 0.5445 is added to the day number.
    const double when = EncodeDate(2024, 3, 5) + EncodeTime(13, 4, 5, 0);
    const Variant date = Variant::FromDate(when);
    const QString text = date.AsString();
    EXPECT_EQ(text, DateTimeToStr(when));
    // Month and day carry no leading zero, so "2024-03-05" would fail here.
    EXPECT_TRUE(text.startsWith(QStringLiteral("2024-3-5"))) << text.toStdString();

    const Variant back = Variant(text).CastTo(varDate);
    EXPECT_EQ(back.Type(), varDate);
    // The tolerance of 1e-8 days is a little under a millisecond, so hours, minutes and seconds
    // must all survive the trip through text while tiny floating-point differences are accepted.
    EXPECT_NEAR(back.AsDate(), when, 1e-8);
    // A date is days since 1899-12-30: as a number it is that count.
    EXPECT_DOUBLE_EQ(Variant::FromDate(2.5).AsDouble(), 2.5);
    // 45356 is the day number of 5 March 2024. A whole day count converts to an integer without
    // loss.
    EXPECT_EQ(Variant::FromDate(45356.0).CastTo(varInteger).AsInteger(), 45356);
    EXPECT_THROW(Str("no date").CastTo(varDate), EVariantTypeCastError);
}

// Runs each row through VarBinaryOp. The expected kind matters as much as the value, because the
// choice of result kind (Integer, Int64, Double, Currency, Date or text) is the rule under test.
TEST(Variant, ArithmeticPromotesAndJoinsLikeThePlatform)
{
    // The ends of the 32-bit range are where a result stops fitting: kMax + 1 and kMin - 1 must
    // come back as Int64 and not wrap around.
    constexpr int32_t kMax = std::numeric_limits<int32_t>::max();
    constexpr int32_t kMin = std::numeric_limits<int32_t>::min();
    const double day = EncodeDate(2024, 3, 5);
    struct Case { Variant l; TVarOp op; Variant r; const char *expected; };
    // Some rows depend on a step before the operation. 7.5 div 2 first rounds 7.5 to 8 and gives
    // 4. True counts as -1, all bits set, so True and 5 is 5. Shift counts are taken modulo 32 for
    // an Integer, so 1 shl 33 is 1 shl 1, or 2; shifting right fills with zeros, so -16 shr 28 is
    // 15. Cur(5) times 0.5 is 2.5 units, a tie that goes to 2. The smallest Int64 mod -1 must be
    // 0, although C++ leaves that same % expression undefined.
    const Case cases[] = {
        // Strings join; a string beside a number is read as a number.
        {Str("1"), opAdd, Str("2"), "UnicodeString:12"},
        {Ansi("a"), opAdd, Ansi("b"), "String:ab"},
        {Ansi("a"), opAdd, Str("b"), "UnicodeString:ab"},
        {Str("1"), opAdd, Variant(2), "Double:3"},
        {Variant(2), opAdd, Str("1.5"), "Double:3.5"},
        {Str("6"), opMultiply, Str("7"), "Double:42"},
        {Str("abc"), opAdd, Variant(1), "!EVariantTypeCastError: Could not convert variant of type (UnicodeString) into type (Double)"},
        {Str("1,5"), opSubtract, Variant(1), "!EVariantTypeCastError: Could not convert variant of type (UnicodeString) into type (Double)"},
        // Empty is the other side's zero; Null wins.
        {Variant(), opAdd, Str("a"), "UnicodeString:a"},
        {Variant(), opSubtract, Variant(5), "Integer:-5"},
        {Variant(), opAdd, Variant(), "Integer:0"},
        {Variant::Null(), opAdd, Variant(1), "Null"},
        {Str("a"), opAdd, Variant::Null(), "Null"},
        {Variant(1), opIntDivide, Variant::Null(), "Null"},
        // Integer overflow widens to Int64, Int64 overflow to Double.
        {Variant(2), opAdd, Variant(3), "Integer:5"},
        {Variant(kMax), opAdd, Variant(1), "Int64:2147483648"},
        {Variant(kMin), opSubtract, Variant(1), "Int64:-2147483649"},
        {Variant(65536), opMultiply, Variant(65536), "Int64:4294967296"},
        {I64(1), opAdd, Variant(1), "Int64:2"},
        {I64(std::numeric_limits<int64_t>::max()), opAdd, I64(1), "Double:9.22337203685478E18"},
        {Variant::FromSmallint(30000), opAdd, Variant::FromSmallint(30000), "Integer:60000"},
        {Variant::FromByte(200), opAdd, Variant::FromByte(100), "Integer:300"},
        {Variant(true), opAdd, Variant(true), "Integer:-2"},
        {Variant(2), opMultiply, Variant(1.5), "Double:3"},
        // "/" always divides as floating point; div and mod truncate.
        {Variant(7), opDivide, Variant(2), "Double:3.5"},
        {Variant(6), opDivide, Variant(3), "Double:2"},
        {Variant(7), opIntDivide, Variant(2), "Integer:3"},
        {Variant(-7), opIntDivide, Variant(2), "Integer:-3"},
        {Variant(-7), opModulus, Variant(2), "Integer:-1"},
        {Variant(7.5), opIntDivide, Variant(2), "Integer:4"},
        {Str("9"), opModulus, Variant(4), "Integer:1"},
        {I64(9), opIntDivide, Variant(2), "Int64:4"},
        {Variant(kMin), opIntDivide, Variant(-1), "Int64:2147483648"},
        {I64(std::numeric_limits<int64_t>::min()), opIntDivide, Variant(-1), "!EIntOverflow: Integer overflow"},
        {I64(std::numeric_limits<int64_t>::min()), opModulus, Variant(-1), "Int64:0"},
        {Variant(1), opDivide, Variant(0), "!EZeroDivide: Floating point division by zero"},
        {Variant(0.0), opDivide, Variant(0), "!EInvalidOp: Invalid floating point operation"},
        {Variant(1), opIntDivide, Variant(0), "!EDivByZero: Division by zero"},
        {Variant(1), opModulus, Variant(), "!EDivByZero: Division by zero"},
        {Variant(1e308), opMultiply, Variant(10), "!EOverflow: Floating point overflow"},
        // Currency stays currency, rounded to four places, halves to even.
        {Cur(15000), opAdd, Variant(1), "Currency:25000"},
        {Cur(10001), opMultiply, Cur(10001), "Currency:10002"},
        {Cur(10000), opDivide, Variant(3), "Currency:3333"},
        {Cur(5), opMultiply, Variant(0.5), "Currency:2"},
        {Cur(10000), opDivide, Cur(0), "!EZeroDivide: Floating point division by zero"},
        // Dates move by days; the difference of two dates is a number.
        {Variant::FromDate(day), opAdd, Variant(1), "Date:"},
        {Variant::FromDate(day + 1), opSubtract, Variant::FromDate(day), "Double:1"},
        // Logic: boolean on booleans, bitwise on integers.
        {Variant(true), opAnd, Variant(false), "Boolean:False"},
        {Variant(true), opOr, Variant(false), "Boolean:True"},
        {Variant(true), opXor, Variant(true), "Boolean:False"},
        {Str("True"), opAnd, Variant(true), "Boolean:True"},
        {Variant(12), opAnd, Variant(10), "Integer:8"},
        {Variant(12), opOr, Variant(10), "Integer:14"},
        {Variant(12), opXor, Variant(10), "Integer:6"},
        {Variant(true), opAnd, Variant(5), "Integer:5"},
        {Variant(1), opShiftLeft, Variant(4), "Integer:16"},
        {Variant(1), opShiftLeft, Variant(33), "Integer:2"},
        {Variant(-16), opShiftRight, Variant(28), "Integer:15"},
        {I64(1), opShiftLeft, Variant(40), "Int64:1099511627776"},
        // Arrays and opaque references take part in nothing.
        {VarArrayOf({Variant(1)}), opAdd, Variant(1), "!EVariantInvalidOpError: Invalid variant operation"},
    };
    for (const Case &c : cases) {
        QString expected = QString::fromUtf8(c.expected);
        // The date row holds only the prefix, and its text is completed here with the formatter
        // the library itself uses. The suffix is fixed to day + 1, so a further date row with
        // another result would need its own handling.
        if (expected == QStringLiteral("Date:"))
            expected += DateTimeToStr(day + 1);
        // VarBinaryOp takes both operands before the operator, while the table lists the operator
        // between them.
        EXPECT_EQ(Outcome([&] { return VarBinaryOp(c.l, c.r, c.op); }), expected)
            << Describe(c.l).toStdString() << " op" << int(c.op) << " " << Describe(c.r).toStdString();
    }
    // The operators are the same operations.
    EXPECT_EQ(Describe(Variant(2) + Variant(3) * Variant(4)), QStringLiteral("Integer:14"));
    // The plain literal is converted to a Variant on its way into the operator, so a mixed
    // expression joins text just as two variants do.
    EXPECT_EQ(Describe(Str("a") + "b"), QStringLiteral("UnicodeString:ab"));
    EXPECT_EQ(Describe(Variant(7) % Variant(4)), QStringLiteral("Integer:3"));
}

// Checks the two unary operations, which choose their result kind from the operand. Negating the
// smallest Integer widens to Int64, since 2147483648 has no 32-bit form, and negating True gives 1
// because True counts as -1.
TEST(Variant, UnaryMinusAndNot)
{
    struct Case { Variant in; TVarOp op; const char *expected; };
    // For opNot, text that reads as a number is inverted bitwise: "3" becomes 3 and then -4.
    // "True" is inverted as a boolean. "x" is neither, and its error names Boolean as the type
    // that could not be reached. Empty counts as the integer 0, so its inverse is -1.
    const Case cases[] = {
        {Variant(5), opNegate, "Integer:-5"},
        {Variant(std::numeric_limits<int32_t>::min()), opNegate, "Int64:2147483648"},
        {Str("2.5"), opNegate, "Double:-2.5"},
        {Cur(15000), opNegate, "Currency:-15000"},
        {Variant(true), opNegate, "Integer:1"},
        {Variant(), opNegate, "Integer:0"},
        {Variant::Null(), opNegate, "Null"},
        {Str("x"), opNegate, "!EVariantTypeCastError: Could not convert variant of type (UnicodeString) into type (Double)"},
        {Variant(true), opNot, "Boolean:False"},
        {Variant(0), opNot, "Integer:-1"},
        {Variant(5), opNot, "Integer:-6"},
        {I64(0), opNot, "Int64:-1"},
        {Str("3"), opNot, "Integer:-4"},
        {Str("True"), opNot, "Boolean:False"},
        {Str("x"), opNot, "!EVariantTypeCastError: Could not convert variant of type (UnicodeString) into type (Boolean)"},
        {Variant::Null(), opNot, "Null"},
        {Variant(), opNot, "Integer:-1"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(Outcome([&] { return VarUnaryOp(c.in, c.op); }), QString::fromUtf8(c.expected))
            << Describe(c.in).toStdString() << " op" << int(c.op);
}

// Each row states one relation, and the loop derives from it the answers of all six operators, the
// mirrored comparison and VarCompareValue, so they cannot disagree with one another.
TEST(Variant, ComparisonAcrossKinds)
{
    const double day = EncodeDate(2024, 3, 5);
    // rel is the relation of l to r, written as '=', '<' or '>'.
    struct Case { Variant l; Variant r; char rel; };
    // Null equals itself and sorts below 0, empty text and Empty. Text order does not follow
    // character codes, since "a" comes before "B" although its code is higher. 9007199254740993 is
    // 2^53 + 1, which a double cannot hold; comparing it as a double would round it to 2^53 and
    // wrongly report equality. Currency is compared by its value, so Cur(15000) equals 1.5.
    const Case cases[] = {
        {Variant(1), Str("1"), '='},
        {Variant(2), Str("10"), '<'},      // as numbers, not as texts
        {Str("10"), Variant(2.5), '>'},
        {Str("abc"), Variant(5), '>'},      // no number: compared as texts
        {Str("abc"), Str("abd"), '<'},
        {Str("a"), Str("B"), '<'},
        {Ansi("x"), Str("x"), '='},
        {Variant::Null(), Variant::Null(), '='},
        {Variant::Null(), Variant(0), '<'},
        {Str(""), Variant::Null(), '>'},
        {Variant(), Variant(0), '='},
        {Variant(), Str(""), '='},
        {Variant(), Variant(false), '='},
        {Variant(), Variant::Null(), '>'},
        {Variant(), Variant(), '='},
        {Variant(true), Variant(-1), '='},
        {Variant(true), Variant(1), '<'},
        {Variant(false), Variant(true), '<'},
        {Str("True"), Variant(true), '='},
        {Cur(15000), Variant(1.5), '='},
        {Cur(10000), Variant(1), '='},
        {Cur(10001), I64(1), '>'},
        {I64(9007199254740993), Variant(9007199254740992.0), '>'},
        {Variant(1.5), Variant(2), '<'},
        {Variant::FromDate(day), Str("2024-3-5"), '='},
        {Variant::FromDate(day), Variant(day + 1), '<'},
    };
    for (const Case &c : cases) {
        const std::string what = Describe(c.l).toStdString() + " vs " + Describe(c.r).toStdString();
        EXPECT_EQ(c.l == c.r, c.rel == '=') << what;
        EXPECT_EQ(c.l != c.r, c.rel != '=') << what;
        EXPECT_EQ(c.l < c.r, c.rel == '<') << what;
        EXPECT_EQ(c.l <= c.r, c.rel != '>') << what;
        EXPECT_EQ(c.l > c.r, c.rel == '>') << what;
        EXPECT_EQ(c.l >= c.r, c.rel != '<') << what;
        // Swapping the sides mirrors the answer.
        EXPECT_EQ(c.r < c.l, c.rel == '>') << what;
        // Translates the row's character into the library's own enumeration; anything but '=' and
        // '<' counts as greater.
        const TVariantRelationship rel = c.rel == '=' ? vrEqual : c.rel == '<' ? vrLessThan : vrGreaterThan;
        EXPECT_EQ(VarCompareValue(c.l, c.r), rel) << what;
    }
    // A comparison asked for as an operator code delivers its answer as a Boolean variant, not as
    // a C++ bool.
    EXPECT_EQ(Describe(VarBinaryOp(Variant(1), Variant(2), opCmpLT)), QStringLiteral("Boolean:True"));
    // Comparing an array with a scalar throws even for ==, so code that may meet arrays has to
    // test VarIsArray first. The cast to void discards the unused result.
    EXPECT_THROW((void)(VarArrayOf({}) == Variant(1)), EVariantInvalidOpError);
}

// Checks the readable names of type codes and the predicates that sort values into groups.
TEST(Variant, HelpersNameAndClassifyCodes)
{
    struct Case { VarType code; const char *text; };
    // Array and by-reference flags become a prefix before the element's name. A code without a
    // name falls back to four hexadecimal digits after "$".
    const Case cases[] = {
        {varEmpty, "Empty"}, {varInteger, "Integer"}, {varDouble, "Double"}, {varCurrency, "Currency"},
        {varDate, "Date"}, {varOleStr, "OleStr"}, {varBoolean, "Boolean"}, {varInt64, "Int64"},
        {varString, "String"}, {varUString, "UnicodeString"}, {varArrayFlag | varVariant, "Array Variant"},
        {varByRef | varInteger, "ByRef Integer"}, {0x00FF, "$00FF"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(VarTypeAsText(c.code), QString::fromLatin1(c.text)) << c.code;

    EXPECT_TRUE(VarIsNumeric(Variant(1)));
    // The groups follow the kind, not what could be converted: a boolean and a currency count as
    // numeric, while a date and the text "1" do not, even though both can be cast to a number.
    EXPECT_TRUE(VarIsNumeric(Variant(true)));
    EXPECT_TRUE(VarIsNumeric(Cur(1)));
    EXPECT_FALSE(VarIsNumeric(Variant::FromDate(1)));
    EXPECT_FALSE(VarIsNumeric(Str("1")));
    EXPECT_TRUE(VarIsStr(Ansi("a")));
    EXPECT_FALSE(VarIsStr(Variant(1)));
    EXPECT_TRUE(VarIsEmpty(Variant()));
    EXPECT_TRUE(VarIsNull(Variant::Null()));
    EXPECT_TRUE(VarIsClear(Variant()));
    // Clear means no value at all; a stored 0 is a value.
    EXPECT_FALSE(VarIsClear(Variant(0)));
    EXPECT_EQ(VarTypeOf(Variant::FromWord(1)), varWord);
    EXPECT_EQ(Describe(VarAsType(Str("12"), varInteger)), QStringLiteral("Integer:12"));
    // FromString accepts a code only to choose between string kinds, so a numeric code is an error
    // and not a request to convert.
    EXPECT_THROW(Variant::FromString(QStringLiteral("x"), varInteger), EVariantBadVarTypeError);
}

// SetRaw writes a type code and its bits with no conversion, and Payload reads the bits back.
// Custom kinds depend on this pair to store their handles.
TEST(Variant, RawPayloadAccess)
{
    Variant v("owned text");
    v.SetRaw(varInteger, 0x1234); // the string is released, the integer stored as is
    EXPECT_EQ(v.Type(), varInteger);
    EXPECT_EQ(v.AsInteger(), 0x1234);
    EXPECT_EQ(v.Payload(), 0x1234u);
    // True is stored as sixteen set bits, the 16-bit form of -1, which agrees with its value as a
    // number.
    EXPECT_EQ(Variant(true).Payload(), 0xFFFFu);
    // A double's payload is its bit pattern, not its numeric value; this pattern is the number
    // 2.0.
    EXPECT_EQ(Variant(std::bit_cast<double>(uint64_t(0x4000000000000000))).Payload(), 0x4000000000000000u);
    // Text does not live in the payload, so a string reads as 0 here whatever it contains.
    EXPECT_EQ(Str("x").Payload(), 0u);
    // A bare number cannot supply the text of a string or the elements of an array, so SetRaw
    // refuses those kinds as well as codes that do not exist.
    EXPECT_THROW(v.SetRaw(varUString, 1), EVariantBadVarTypeError);
    EXPECT_THROW(v.SetRaw(varArrayFlag | varVariant, 1), EVariantBadVarTypeError);
    EXPECT_THROW(v.SetRaw(0x0FFE, 1), EVariantBadVarTypeError); // no such kind
    EXPECT_EQ(v.AsInteger(), 0x1234); // a refused SetRaw changes nothing
}

// Builds a two-dimensional array and checks that reads and writes reach the right element and that
// wrong index lists are refused.
TEST(VariantArray, MultiDimensionalArraysCheckEveryIndex)
{
    // Bounds come in pairs of low and high: the first dimension runs from 1 to 3 and the second
    // from 0 to 1, which makes six elements. The helpers that ask for a bound number the
    // dimensions from 1.
    Variant a = VarArrayCreate({1, 3, 0, 1}, varInteger);
    EXPECT_TRUE(VarIsArray(a));
    EXPECT_EQ(a.Type(), varArrayFlag | varInteger);
    EXPECT_EQ(VarArrayDimCount(a), 2);
    EXPECT_EQ(VarArrayLowBound(a, 1), 1);
    EXPECT_EQ(VarArrayHighBound(a, 1), 3);
    EXPECT_EQ(VarArrayLowBound(a, 2), 0);
    EXPECT_EQ(VarArrayHighBound(a, 2), 1);
    // An element that was never written reads as the zero of the element type.
    EXPECT_EQ(Describe(VarArrayGet(a, {3, 1})), QStringLiteral("Integer:0"));

    // Each element stores its own index as i * 10 + j, so {3, 1} holds 31. If two index pairs
    // reached the same slot, or the dimensions were mixed up, the later reads would show it.
    for (int i = 1; i <= 3; ++i)
        for (int j = 0; j <= 1; ++j)
            VarArrayPut(a, Variant(i * 10 + j), {i, j});
    VarArrayPut(a, Str("7"), {2, 0}); // a typed array converts what it is given
    EXPECT_EQ(Describe(VarArrayGet(a, {2, 0})), QStringLiteral("Integer:7"));
    EXPECT_EQ(Describe(VarArrayGet(a, {3, 1})), QStringLiteral("Integer:31"));
    EXPECT_EQ(Describe(VarArrayGet(a, {1, 1})), QStringLiteral("Integer:11"));
    EXPECT_THROW(VarArrayPut(a, Str("x"), {1, 0}), EVariantTypeCastError);
    // The refused write above must leave the element alone: {1, 0} still holds 1 * 10 + 0.
    EXPECT_EQ(Describe(VarArrayGet(a, {1, 0})), QStringLiteral("Integer:10"));

    // The lists go below and above each dimension, then give too few indexes, too many and none. A
    // wrong number of indexes raises the same exception as a wrong value.
    const QList<int32_t> badIndexes[] = {{0, 0}, {4, 0}, {1, -1}, {1, 2}, {1}, {1, 0, 0}, {}};
    for (const QList<int32_t> &idx : badIndexes) {
        EXPECT_THROW(VarArrayGet(a, idx), EVariantBadIndexError) << idx.size();
        EXPECT_THROW(VarArrayPut(a, Variant(1), idx), EVariantBadIndexError) << idx.size();
    }
    try {
        VarArrayGet(a, {9, 9});
        // Reached only if the read did not throw, in which case the message check in the handler
        // would be skipped unnoticed.
        ADD_FAILURE();
    } catch (const EVariantBadIndexError &e) {
        EXPECT_EQ(e.Message(), QStringLiteral("Variant or safe array index out of bounds"));
    }
    // Dimensions 0 and 3 lie just outside the valid numbers 1 and 2.
    EXPECT_THROW(VarArrayLowBound(a, 0), EVariantBadIndexError);
    EXPECT_THROW(VarArrayHighBound(a, 3), EVariantBadIndexError);

    const Variant scalar(5);
    // Asking a scalar for its dimension count gives 0, so it can serve as a test, but asking it
    // for an element or a bound throws.
    EXPECT_EQ(VarArrayDimCount(scalar), 0);
    EXPECT_FALSE(VarIsArray(scalar));
    EXPECT_THROW(VarArrayGet(scalar, {0}), EVariantNotAnArrayError);
    EXPECT_THROW(VarArrayLowBound(scalar, 1), EVariantNotAnArrayError);
    EXPECT_EQ(Outcome([&] { return Variant(a.AsInteger()); }),
              QStringLiteral("!EVariantTypeCastError: Could not convert variant of type (Array Integer) into type (Integer)"));
}

// An assigned array behaves as a separate value: writing through one variant must not show through
// another.
TEST(VariantArray, CopiesAreIndependentValues)
{
    Variant a = VarArrayOf({Variant(1), Str("two"), Variant::Null()});
    EXPECT_EQ(a.Type(), varArrayFlag | varVariant);
    EXPECT_EQ(VarArrayLowBound(a, 1), 0);
    EXPECT_EQ(VarArrayHighBound(a, 1), 2);
    EXPECT_TRUE(VarArrayGet(a, {2}).IsNull());

    Variant b = a;
    // The write has to give b its own elements first; a still reads Integer 1 at the same index.
    VarArrayPut(b, Variant(9.5), {0});
    EXPECT_EQ(Describe(VarArrayGet(a, {0})), QStringLiteral("Integer:1"));
    EXPECT_EQ(Describe(VarArrayGet(b, {0})), QStringLiteral("Double:9.5"));

    // An array stored into itself holds the old contents, not a loop.
    VarArrayPut(a, a, {1});
    // Element 1 of the inner array is still the text "two", the value it had before the store
    // replaced that element in the outer array.
    const Variant inner = VarArrayGet(a, {1});
    EXPECT_EQ(Describe(VarArrayGet(inner, {1})), QStringLiteral("UnicodeString:two"));

    // A high bound one below the low bound is a valid empty dimension: -1 - 0 + 1 is 0 elements.
    // The bounds can still be queried, but no index is valid.
    const Variant empty = VarArrayCreate({0, -1}, varVariant);
    EXPECT_EQ(VarArrayHighBound(empty, 1), -1);
    EXPECT_THROW(VarArrayGet(empty, {0}), EVariantBadIndexError);
}

// VarArrayRedim moves the upper bound of the last dimension and keeps the elements that still fit;
// the rest of the test collects bounds that must be refused.
TEST(VariantArray, RedimKeepsValuesAndRefusesBadBounds)
{
    Variant a = VarArrayCreate({1, 2}, varUString);
    VarArrayPut(a, Str("x"), {1});
    // This copy is taken before the resize and must keep its upper bound of 2 afterwards.
    Variant before = a;
    VarArrayRedim(a, 4);
    EXPECT_EQ(VarArrayHighBound(a, 1), 4);
    EXPECT_EQ(Describe(VarArrayGet(a, {1})), QStringLiteral("UnicodeString:x"));
    // Elements added by growing start as the element type's empty value, here an empty string.
    EXPECT_EQ(Describe(VarArrayGet(a, {4})), QStringLiteral("UnicodeString:"));
    EXPECT_EQ(VarArrayHighBound(before, 1), 2);
    // Shrinking to 1 drops elements 2 to 4, so index 2 is out of bounds from here on.
    VarArrayRedim(a, 1);
    EXPECT_THROW(VarArrayGet(a, {2}), EVariantBadIndexError);

    Variant grid = VarArrayCreate({0, 1, 0, 0}, varDouble);
    VarArrayPut(grid, Variant(1.5), {1, 0});
    // Only the last dimension grows, from one position to three. A value must stay under its index
    // {1, 0}, even if its place in storage has to change.
    VarArrayRedim(grid, 2);
    EXPECT_EQ(Describe(VarArrayGet(grid, {1, 0})), QStringLiteral("Double:1.5"));
    EXPECT_EQ(Describe(VarArrayGet(grid, {1, 2})), QStringLiteral("Double:0"));

    // The low bound is 1, so only an upper bound of 0 would mean empty; -5 gives a negative count
    // and is refused.
    EXPECT_THROW(VarArrayRedim(a, -5), EVariantArrayCreateError);
    Variant scalar(1);
    EXPECT_THROW(VarArrayRedim(scalar, 3), EVariantNotAnArrayError);
    // Half a pair, no pairs at all, and a high bound two below the low one are each refused.
    EXPECT_THROW(VarArrayCreate({1}, varInteger), EVariantArrayCreateError);
    EXPECT_THROW(VarArrayCreate({}, varInteger), EVariantArrayCreateError);
    EXPECT_THROW(VarArrayCreate({5, 3}, varInteger), EVariantArrayCreateError);
    // One dimension of 2^30 + 1 elements is too large. In the next line each dimension has only
    // 4096 positions, but together they make 2^36 elements, so the product has to be checked
    // without wrapping in 32 bits.
    EXPECT_THROW(VarArrayCreate({0, 1 << 30}, varByte), EVariantArrayCreateError);
    EXPECT_THROW(VarArrayCreate({0, 4095, 0, 4095, 0, 4095}, varByte), EVariantArrayCreateError);
    EXPECT_THROW(VarArrayCreate({0, 1}, varNull), EVariantBadVarTypeError);

    // Beside an empty dimension the element count stays 0, so a dimension
    // past the element cap is refused on its own (its count would not fit
    // and its bounds would read back wrong).
    EXPECT_THROW(VarArrayCreate({0, -1, INT32_MIN, INT32_MAX - 1}, varVariant), EVariantArrayCreateError);
    Variant empty = VarArrayCreate({0, -1, 0, 0}, varVariant);
    EXPECT_THROW(VarArrayRedim(empty, INT32_MAX), EVariantArrayCreateError);
    // The refused resize leaves the array usable, and a modest bound is accepted although the
    // first dimension is empty.
    VarArrayRedim(empty, 5);
    EXPECT_EQ(VarArrayHighBound(empty, 2), 5);
    // The index fits the second dimension but not the empty first one, so there is still nothing
    // to read.
    EXPECT_THROW(VarArrayGet(empty, {0, 0}), EVariantBadIndexError);
}

namespace {

// A kind whose payload indexes a reference count kept by the test, and which
// counts every Copy and Clear it is asked for.
class CountingKind : public TCustomVariantType
{
public:
    // One slot for each value made, holding how many live variants refer to it; a variant's
    // payload is its index here. Slots are not removed, so an index stays valid for the life of
    // the kind.
    std::vector<int> Refs;
    int Copies = 0;
    int Clears = 0;

    // Creates a slot with a count of one and stores its index straight into a new variant. This
    // first reference is not counted in Copies, which matters for the final balance.
    Variant Make()
    {
        Refs.push_back(1);
        Variant v;
        v.SetRaw(TypeCode(), Refs.size() - 1);
        return v;
    }
    // Adds up the references of all slots; 0 means that each value made was also released.
    int Live() const
    {
        int n = 0;
        for (int r : Refs)
            n += r;
        return n;
    }

    QString TypeName() const override { return QStringLiteral("Counted"); }
    // Both variants end up naming the same slot, whose count goes up by one; no new slot is made.
    void Copy(Variant &dest, const Variant &src) override
    {
        ++Copies;
        ++Refs[src.Payload()];
        dest.SetRaw(src.Type(), src.Payload());
    }
    void Clear(Variant &v) override
    {
        ++Clears;
        // The index must be read while v still holds it; once SetRaw has emptied the variant, the
        // slot to decrement is no longer known.
        --Refs[v.Payload()];
        v.SetRaw(varEmpty, 0);
    }
    // An integer result carries the index but is no reference, so the count stays as it is. Other
    // targets go to the base class, which raises the cast error.
    void CastTo(Variant &dest, const Variant &src, VarType code) override
    {
        // The payload itself, under the asked code: what script handles do.
        if (code == varInteger)
            dest.SetRaw(varInteger, src.Payload());
        else
            TCustomVariantType::CastTo(dest, src, code);
    }
    // The return value says whether the comparison is supported, and result is written only when
    // it is. Returning false makes the caller raise EVariantInvalidOpError, so ordering and mixed
    // kinds fail and do not compare as unequal.
    bool CompareOp(const Variant &left, const Variant &right, TVarOp op, bool &result) override
    {
        if (op != opCmpEQ || left.Type() != right.Type())
            return false;
        result = left.Payload() == right.Payload();
        return true;
    }
};

} // namespace

// Follows the reference counts through construction, assignment, moves, array sharing and
// destruction.
TEST(VariantCustomKind, EveryCopyAndClearGoesThroughTheKind)
{
    // Declared outside the inner block so that it is still there when the variants in the block
    // are destroyed and hand their references back.
    CountingKind kind;
    {
        Variant a = kind.Make();
        Variant b(a);                 // copy
        Variant c;
        c = b;                        // copy
        Variant d(std::move(c));      // a move hands the reference on
        EXPECT_TRUE(c.IsEmpty());
        d = Variant(5);               // clear
        b.Clear();                    // clear
        EXPECT_EQ(kind.Live(), 1);    // only a is left

        Variant arr = VarArrayOf({a, a}); // list copies, then array copies
        Variant shared = arr;             // shares the block: no element copy
        // Taken after the list and array copies, so that only the copies caused by the write are
        // measured.
        const int copiesBefore = kind.Copies;
        VarArrayPut(shared, Variant(0), {0}); // unshares: both elements copied, one cleared
        EXPECT_EQ(kind.Copies, copiesBefore + 2);
        EXPECT_EQ(VarArrayGet(arr, {0}).Type(), kind.TypeCode());
        EXPECT_EQ(kind.Live(), 4);    // a, arr's two elements, shared's second

        Variant other = kind.Make();
        a = other;                    // the old value of a is cleared
        // The first slot is now held by arr's two elements and shared's second one, and the second
        // slot by a and other.
        EXPECT_EQ(kind.Refs[0], 3);
        EXPECT_EQ(kind.Refs[1], 2);
        const int copies = kind.Copies;
        const int clears = kind.Clears;
        // Swapping is built from moves, so ownership changes hands while both counters stand
        // still. The same must hold for the swap of two arrays.
        std::swap(a, other);          // moves copy and clear nothing
        swap(arr, shared);
        EXPECT_EQ(kind.Copies, copies);
        EXPECT_EQ(kind.Clears, clears);
    }
    EXPECT_EQ(kind.Live(), 0);
    // A reference begins in Make or Copy and ends in one Clear. Make leaves one slot behind for
    // each call, so copies plus slots must equal clears; a missed or doubled Clear breaks the
    // balance.
    EXPECT_EQ(kind.Copies + int(kind.Refs.size()), kind.Clears);
}

// Covers the code a kind receives, how casts and operators reach its overrides, and what remains
// of the code once the kind is destroyed.
TEST(VariantCustomKind, CodesConversionsAndOperations)
{
    // Held by pointer so that the kind can be destroyed in the middle of the test while second
    // stays alive.
    auto first = std::make_unique<CountingKind>();
    CountingKind second;
    const VarType code = first->TypeCode();
    EXPECT_GE(code, varFirstCustomType);
    EXPECT_LE(code, varTypeMask);
    EXPECT_NE(code, second.TypeCode());
    // A live kind can be found by its code; a built-in code has no custom kind and gives a null
    // pointer, not an exception.
    EXPECT_EQ(FindCustomVariantType(code), first.get());
    EXPECT_EQ(FindCustomVariantType(varInteger), nullptr);
    EXPECT_EQ(VarTypeAsText(code), QStringLiteral("Counted"));

    Variant v = first->Make();
    EXPECT_TRUE(v.IsCustom());
    EXPECT_EQ(v.Type(), code);
    // The first value made has index 0, and the kind's own CastTo passes that index on as the
    // integer.
    EXPECT_EQ(Describe(v.CastTo(varInteger)), QStringLiteral("Integer:0"));
    EXPECT_EQ(v.CastTo(code).Type(), code);
    EXPECT_EQ(Outcome([&] { return v.CastTo(varDouble); }),
              QStringLiteral("!EVariantTypeCastError: Could not convert variant of type (Counted) into type (Double)"));
    EXPECT_EQ(Outcome([&] { return Variant(1).CastTo(code); }),
              QStringLiteral("!EVariantTypeCastError: Could not convert variant of type (Integer) into type (Counted)"));
    // The accessor also goes through the kind's CastTo, so it returns the index as well.
    EXPECT_EQ(v.AsInteger(), 0);

    Variant same = v;
    EXPECT_TRUE(v == same);
    // The kind answers equality between its own values only. Less-than, a different kind on the
    // other side, and the arithmetic it does not override all end in EVariantInvalidOpError.
    EXPECT_THROW((void)(v < same), EVariantInvalidOpError);
    EXPECT_THROW((void)(v == Variant(1)), EVariantInvalidOpError);
    EXPECT_THROW(v + Variant(1), EVariantInvalidOpError);
    EXPECT_THROW(-v, EVariantInvalidOpError);
    EXPECT_FALSE(VarIsClear(v));
    // Both references are given back before the kind is destroyed, since clearing a variant later
    // would need a kind that no longer exists.
    same.Clear();
    v.Clear();
    EXPECT_EQ(first->Live(), 0);

    // Codes are never handed out twice, even after a kind is gone.
    first.reset();
    EXPECT_EQ(FindCustomVariantType(code), nullptr);
    CountingKind third;
    // A variant or table that still holds the old code can therefore not be mistaken for a value
    // of a newer kind.
    EXPECT_NE(third.TypeCode(), code);
    Variant raw;
    // The code of a destroyed kind is treated like one that never existed, so no new value can be
    // created under it.
    EXPECT_THROW(raw.SetRaw(code, 1), EVariantBadVarTypeError);
}
