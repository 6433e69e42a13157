/*
 * Checks text conversion and formatting of numbers, currency, dates, booleans and strings against
 * exact expected results. Most tests walk a local table of inputs and expected texts, turn the
 * narrow strings into QString with U, and stream the input into the assertion so that a failing
 * row can be told from its neighbours. Failure paths go through ConvertErrorOf, which turns an
 * EConvertError into its message so that the wording can be compared as well. Expected texts rest
 * on the default format settings pinned in the first test; tests that need other separators or
 * date orders change a copy and pass it in. The last test switches the process locale and Qt's
 * default locale for a while and has to put both back before it ends.
 */
#include <QDate>
#include <QLocale>
#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

#include "platform/core/SysUtils.h"
#include "platform/core/Variant.h"
#include "tests/support/Utf8Text.h"

namespace {

// Adds a time fraction to a day serial. The plain sum holds from 1899-12-30 on; for earlier days
// the fraction runs away from zero (1899-12-29 6:00 is -1.25, while this sum would give -0.75), so
// use it for later dates.
double At(int y, int m, int d, int h = 0, int n = 0, int s = 0, int ms = 0)
{
    return EncodeDate(y, m, d) + EncodeTime(h, n, s, ms);
}

// The expected message of a conversion failure, checked whole.
template <typename F>
QString ConvertErrorOf(F &&f)
{
    try {
        // Any value f returns is dropped. An exception of another type is not caught here and
        // fails the calling test.
        f();
    } catch (const EConvertError &e) {
        return e.Message();
    }
    // Reached when f did not throw. The text matches no expected message, so a missing exception
    // shows up as a readable mismatch.
    return QStringLiteral("<no EConvertError>");
}

} // namespace

TEST(SysUtilsSettings, ChineseDesktopDefaults)
{
    // The expected texts in the tests below build on these defaults, so a changed default breaks
    // many tables at once; this test then shows the cause.
    const TFormatSettings &fs = DQFormatSettings();
    EXPECT_EQ(fs.DecimalSeparator, u'.');
    EXPECT_EQ(fs.ThousandSeparator, u',');
    EXPECT_EQ(fs.DateSeparator, u'-');
    // Single m and d mean no leading zeros, which is why dates below read "2024-3-5".
    EXPECT_EQ(fs.ShortDateFormat, U("yyyy-m-d"));
    EXPECT_EQ(fs.LongDateFormat, U("yyyy'年'M'月'd'日'"));
    EXPECT_EQ(fs.LongTimeFormat, U("H:mm:ss"));
    EXPECT_EQ(fs.CurrencyString, U("￥"));
    // Name arrays count from 0, so 11 is December.
    EXPECT_EQ(fs.LongMonthNames[11], U("十二月"));
    // Day names start with Sunday at index 0, whereas DayOfWeek returns 1 for Sunday.
    EXPECT_EQ(fs.ShortDayNames[0], U("星期日"));
    EXPECT_EQ(fs.LongDayNames[6], U("星期六"));
}

TEST(SysUtilsFormat, DirectivesAndTypes)
{
    struct Case { const char *fmt; TVarRecList args; const char *expected; };
    // For %e the precision counts significant digits, not decimals: "%.3e" of -12345.678 keeps
    // 1.23, and the exponent has at least three digits. A "*" takes its width from the list just
    // before its value, so {4, 7, 3, 8} prints 7 in width 4 and 8 in width 3. The argument's type
    // sets the size for %x: -1 gives eight F's and -1LL sixteen. Currency arguments are raw
    // ten-thousandths, so -5 is -0.0005, which rounds to zero and loses its sign.
    const Case cases[] = {
        {"%d-%s", {5, "x"}, "5-x"},
        {"%0:s %1:s %0:s", {"a", "b"}, "a b a"},
        {"%1:s %s", {"a", "b", "c"}, "b c"},          // unindexed goes on after the index
        {"%5d|%-5d|", {42, 42}, "   42|42   |"},
        {"%.5d", {-12}, "-00012"},                     // precision pads integers with zeros
        {"%6.3d", {7}, "   007"},
        {"%*d|%-*d|", {4, 7, 3, 8}, "   7|8  |"},
        {"%*d", {-3, 1}, "1  "},                       // a negative "*" width aligns left
        {"%u", {-1}, "4294967295"},
        {"%x %X", {255, 171}, "FF AB"},
        {"%.4x", {255}, "00FF"},
        {"%x", {-1}, "FFFFFFFF"},
        {"%x", {-1LL}, "FFFFFFFFFFFFFFFF"},
        {"%d", {3000000000LL}, "3000000000"},
        {"%e", {1.0}, "1.00000000000000E+000"},
        {"%.3e", {-12345.678}, "-1.23E+004"},
        {"%e", {0.0}, "0.00000000000000E+000"},
        {"%f|%.0f|%.1f", {1.5, 2.5, 0.05}, "1.50|3|0.1"},
        {"%.2f", {-0.001}, "0.00"},
        {"%8.2f|", {3.14159}, "    3.14|"},
        {"%g", {1.0 / 3}, "0.333333333333333"},
        {"%g|%g", {0.1, 100.0}, "0.1|100"},
        {"%n", {1234567.891}, "1,234,567.89"},
        {"%.0n", {-999999.5}, "-1,000,000"},
        {"%m|%m", {1234.5, -1234.5}, "￥1,234.50|￥-1,234.50"},
        {"%.6f", {TVarRec::Currency(31416)}, "3.141600"}, // 3.1416 as a currency value
        {"%m", {TVarRec::Currency(-5)}, "￥0.00"},
        {"%s|%.2s|%-4s|%4s", {QChar(u'z'), "abc", "ab", "ab"}, "z|ab|ab  |  ab"},
        {"100%% %s", {"done"}, "100% done"},
        {"no directives", {}, "no directives"},
        {"%s", {QString::fromUtf8("宋体")}, "宋体"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(Format(U(c.fmt), c.args), U(c.expected)) << c.fmt;
}

TEST(SysUtilsFormat, PointerIsHexOfAllBits)
{
    // The address is made up and is not dereferenced; just its digits matter.
    const void *p = reinterpret_cast<const void *>(static_cast<uintptr_t>(0xBEEF));
    const QString text = Format(QStringLiteral("%p"), {p});
    // Two hex digits per byte: 16 characters on a 64-bit build, 8 on a 32-bit one.
    EXPECT_EQ(text.size(), int(sizeof(void *) * 2));
    // The seven-character ending fits both pointer sizes and also pins upper case and zero
    // padding.
    EXPECT_TRUE(text.endsWith(QStringLiteral("000BEEF"))) << text.toStdString();
}

TEST(SysUtilsFormat, MismatchRaisesWithTheFormatInTheMessage)
{
    struct Case { const char *fmt; TVarRecList args; };
    // Rows fail for different reasons (wrong type, missing argument, broken directive), yet they
    // share one message that quotes the whole format string.
    const Case cases[] = {
        {"%s", {5}},          // a number for %s
        {"%s", {2.5}},
        {"%s", {true}},       // Booleans fit no directive
        {"%d", {1.5}},
        {"%f", {5}},
        {"%p", {5}},
        {"%d %d", {1}},       // too few arguments
        {"%2:s", {"a"}},      // index past the end
        {"abc%", {}},         // directive cut off
        {"%5", {1}},
        {"%k", {1}},          // unknown type
        {"%*d", {"x", 1}},    // "*" needs an integer
        {"%99999999d", {1}},  // absurd width
    };
    for (const Case &c : cases) {
        const QString fmt = U(c.fmt);
        // A single arg call fills %1 once and does not scan the inserted text again, so formats
        // such as "%5" or "%2:s" come through unchanged in the expected message.
        EXPECT_EQ(ConvertErrorOf([&] { Format(fmt, c.args); }),
                  QStringLiteral("Format '%1' invalid or incompatible with argument").arg(fmt))
            << c.fmt;
    }
}

TEST(SysUtilsFormatFloat, Patterns)
{
    struct Case { const char *fmt; double value; const char *expected; };
    // Sections split by ";" serve positive, negative and zero values in that order. A negative
    // section of its own gets no automatic sign, so "(0.0)" turns -1.25 into "(1.3)". In exponent
    // patterns the integer places set how many digits stand before the point: "##0.0E+0" takes
    // three from 12345, giving 123.45, which rounds to 123.5 with exponent 2. "E+" writes the sign
    // of a positive exponent and "E-" leaves it out.
    const Case cases[] = {
        {"#,##0.00", 1234567.891, "1,234,567.89"},
        {"#,##0", 999.5, "1,000"},
        {"#,##0", 12, "12"},
        {"#,##0", 0, "0"},
        {"0.00", 0.125, "0.13"},          // halves away from zero
        {"0.00", 1.005, "1.00"},          // 1.005 is stored just below the half
        {"0", 2.5, "3"},
        {"0", -2.5, "-3"},
        {"0", -0.4, "0"},                 // no "-0"
        {"0.0", 1e-20, "0.0"},
        {"#.##", 0.5, ".5"},
        {"#", 0, ""},
        {"0.##", 1, "1"},
        {"0.0#", 1.25, "1.25"},
        {"0.0#", 1.2, "1.2"},
        {"000", 7, "007"},
        {"00-00", 1234, "12-34"},
        {"0-0", 12345, "1234-5"},         // extra integer digits go to the first place
        {".00", 12.5, "12.50"},
        {"#,0000000", 1, "0,000,001"},
        {"0.00E+00", 12345, "1.23E+04"},
        {"0.00E-00", 12345, "1.23E04"},
        {"0.00E+00", 0.00012345, "1.23E-04"},
        {"0.00e-0", 0.00012345, "1.23e-4"},
        {"##0.0E+0", 12345, "123.5E+2"},
        {"0.00E+00", 0, "0.00E+00"},
        {"0E+0 '#'0.0", 12345, "1E+4 #0.0"},   // after the exponent everything is text
        {"\"$\"#,##0", -1234, "-$1,234"},
        {"0 'kg'", 5, "5 kg"},
        {"'#'0", 5, "#5"},
        {"0.0;(0.0);'zero'", -1.25, "(1.3)"},
        {"0.0;(0.0);'zero'", 0, "zero"},
        {"0.0;(0.0);'zero'", 3, "3.0"},
        {"0.0;;'zero'", -1.25, "-1.3"},   // empty negative section: first section with "-"
        {"0.0;(0.0)", 0, "0.0"},          // no zero section
        {"'a;b' 0", 1, "a;b 1"},          // ";" inside quotes does not split
        {"", 0.1, "0.1"},                 // empty pattern: general form
        {"", 1e20, "1E20"},
        {"0.############", -1e300, "-1E300"},  // more than 18 digits before the point: general form
        {"#,##0.00", 1e19, "1E19"},
        {"0", 1e17, "100000000000000000"},
        {"0.00", std::numeric_limits<double>::quiet_NaN(), "NAN"},
        {"0.00", -std::numeric_limits<double>::infinity(), "-INF"},
    };
    // The value is printed as well because several rows share a pattern.
    for (const Case &c : cases)
        EXPECT_EQ(FormatFloat(U(c.fmt), c.value), U(c.expected)) << c.fmt << " " << c.value;
}

TEST(SysUtilsFormatFloat, CurrencyIsExact)
{
    // FormatCurr takes an integer count of ten-thousandths: 12345678 is 1234.5678, shown as
    // 1,234.57.
    EXPECT_EQ(FormatCurr(QStringLiteral("#,##0.00"), 12345678), QStringLiteral("1,234.57"));
    EXPECT_EQ(FormatCurr(QStringLiteral("0.0000"), -1), QStringLiteral("-0.0001"));
    // The same -1 that prints as -0.0001 with four decimals rounds to zero here, and the sign goes
    // with it.
    EXPECT_EQ(FormatCurr(QStringLiteral("0.00"), -1), QStringLiteral("0.00"));
    // The nineteen digits of the largest int64_t exceed what a double can hold, so a detour
    // through double would change the last ones. An empty pattern shows the four decimals in full.
    EXPECT_EQ(FormatCurr(QString(), std::numeric_limits<int64_t>::max()), QStringLiteral("922337203685477.5807"));
    // The smallest int64_t has no positive counterpart in that type, so taking its magnitude needs
    // care. The value is -922337203685477.5808, and .5808 rounds the last digit up to 8.
    EXPECT_EQ(FormatCurr(QStringLiteral("0"), std::numeric_limits<int64_t>::min()), QStringLiteral("-922337203685478"));
}

TEST(SysUtilsFormatFloat, DecimalSeparatorComesFromSettings)
{
    // A copy, so the shared defaults stay as they are for the other tests.
    TFormatSettings fs = DQFormatSettings();
    fs.DecimalSeparator = u',';
    fs.ThousandSeparator = u'.';
    // Inside a pattern "." and "," keep their roles whatever the settings say; the settings choose
    // just the characters written out.
    EXPECT_EQ(FormatFloat(QStringLiteral("#,##0.00"), 1234.5, fs), QStringLiteral("1.234,50"));
    EXPECT_EQ(FloatToStr(0.25, fs), QStringLiteral("0,25"));
    // FloatToStr does not group digits, so the thousand separator has no effect here.
    EXPECT_EQ(FloatToStr(-1234.5, fs), QStringLiteral("-1234,5"));
    EXPECT_EQ(FloatToStr(1.5e-5, fs), QStringLiteral("1,5E-5"));
}

TEST(SysUtilsFloatToStr, ShortestAtFifteenDigits)
{
    struct Case { double value; const char *expected; };
    // Values are rounded to fifteen significant digits: 123456789012345678 has 678 after the
    // fifteenth, so the digits end in 346. Plain notation reaches up to fifteen integer digits,
    // hence 1e14 is written out and 1e15 is not; on the small side 0.0001 is still plain and
    // 0.00001 takes an exponent. Negative zero prints without a sign.
    const Case cases[] = {
        {0.1, "0.1"},
        {0.3, "0.3"},
        {1.0 / 3, "0.333333333333333"},
        {2.0 / 3, "0.666666666666667"},
        {1e20, "1E20"},
        {1.5e-5, "1.5E-5"},
        {0.0001, "0.0001"},
        {0.00001, "1E-5"},
        {123456789012345678.0, "1.23456789012346E17"},
        {1e15, "1E15"},
        {1e14, "100000000000000"},
        {-0.0, "0"},
        {0, "0"},
        {-2.5, "-2.5"},
        {100, "100"},
        {1e-300, "1E-300"},
        {5e-324, "4.94065645841247E-324"},
        {std::numeric_limits<double>::quiet_NaN(), "NAN"},
        {std::numeric_limits<double>::infinity(), "INF"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(FloatToStr(c.value), U(c.expected)) << c.expected;
}

// FloatToStr takes a shorter way for values whose shortest form has at most
// fifteen digits; it must give what rounding the exact digits gives
// (FloatToStrF's general form at fifteen digits takes that way always),
// also next to rounding boundaries, for long forms and for subnormals.
TEST(SysUtilsFloatToStr, ShortWayGivesTheRoundedExactDigits)
{
    // Hand-picked hard spots: 0.1 + 0.2 has a 17-digit shortest form, 999999999999999.5 is an
    // exact tie at the fifteenth digit that carries into a sixteenth, and the values around
    // 2.225e-308 lie on both sides of the border between normal and subnormal numbers.
    std::vector<double> values = {0.1 + 0.2, 1 - 1e-16, 0.9999999999999995, 0.9999999999999994, 999999999999999.4,
                                  999999999999999.5, 1e15 - 0.5, 123456789012345.67, 2.5e-308, 2.2250738585072014e-308,
                                  2.225073858507201e-308, 1.7976931348623157e308, 4.35, 1.005, 0.045, 1e23, 8.41e21,
                                  5e-324, 1e-310, 0.1 * 3, 1.0 / 7, 100.0 / 3};
    // Steps through negative and positive values of short decimals, products with rounding noise
    // and large numbers ending in .5. With i = 12 the last term is 120000000000000.5, sixteen
    // digits with a tie at the fifteenth.
    for (int i = -2000; i <= 2000; ++i)
        values.insert(values.end(), {i / 10.0, i / 100.0, i * 0.7, i / 1000.0 * 1.1, double(i) * 1e13 + 0.5});
    // A fixed seed gives the same values on each run, so a failure can be repeated.
    uint64_t state = 0x2545F4914F6CDD1DULL;
    for (int i = 0; i < 20000; ++i) {
        // Unsigned arithmetic wraps modulo 2^64, which this generator relies on; with a signed
        // type the overflow would be undefined.
        state = state * 6364136223846793005ULL + 1442695040888963407ULL;
        double v;
        // Copies the raw bits into a double, which spreads the values over the whole exponent
        // range and both signs. memcpy avoids the undefined behaviour of reading the integer
        // through a double pointer.
        std::memcpy(&v, &state, sizeof v);
        values.push_back(v);
        // The shift leaves 44 bits, so the number is not negative and stays below about 1.76e13.
        // Divided by 1000 it has at most fourteen digits, which feeds the short way with ordinary
        // decimals that the raw bit patterns hardly ever hit.
        values.push_back(double(int64_t(state >> 20)) / 1000.0);
    }
    for (double v : values) {
        // Random bits can form a NaN, which has no digits to compare.
        if (std::isnan(v))
            continue;
        // Hexfloat prints the exact value; the default stream precision would make neighbouring
        // doubles look alike.
        EXPECT_EQ(FloatToStr(v), FloatToStrF(v, TFloatFormat::ffGeneral, 15, 0)) << std::hexfloat << v;
    }
}

TEST(SysUtilsFloatToStr, FloatFormatsAndCurrency)
{
    struct Case { double value; TFloatFormat format; int precision, digits; const char *expected; };
    // The meaning of digits depends on the format. It is the number of decimals for fixed, number
    // and currency, but the least number of exponent digits for ffExponent: 2 gives E+03, 0 gives
    // E-4. In general form the precision decides the notation: 1234.5678 has four integer digits,
    // so precision 3 forces 1.23E3 while precision 6 gives 1234.57.
    const Case cases[] = {
        {1234.5678, TFloatFormat::ffFixed, 15, 2, "1234.57"},
        {1234.5678, TFloatFormat::ffNumber, 15, 2, "1,234.57"},
        {-1234.5678, TFloatFormat::ffCurrency, 15, 2, "￥-1,234.57"},
        {1234.5678, TFloatFormat::ffCurrency, 15, 0, "￥1,235"},
        {1234.5678, TFloatFormat::ffExponent, 4, 2, "1.235E+03"},
        {-0.00012, TFloatFormat::ffExponent, 2, 0, "-1.2E-4"},
        {1234.5678, TFloatFormat::ffGeneral, 3, 0, "1.23E3"},
        {1234.5678, TFloatFormat::ffGeneral, 6, 0, "1234.57"},
        {0.5, TFloatFormat::ffFixed, 15, 0, "1"},
        {-0.001, TFloatFormat::ffFixed, 15, 2, "0.00"},
        {1e20, TFloatFormat::ffFixed, 15, 2, "1E20"},     // too wide for fixed
        {1.25, TFloatFormat::ffFixed, 2, 4, "1.3000"},     // precision limits the digits
    };
    for (const Case &c : cases)
        EXPECT_EQ(FloatToStrF(c.value, c.format, c.precision, c.digits), U(c.expected)) << c.expected;

    // Currency values are integers in ten-thousandths here too, so 15000 is 1.5.
    EXPECT_EQ(CurrToStr(15000), QStringLiteral("1.5"));
    EXPECT_EQ(CurrToStr(-1), QStringLiteral("-0.0001"));
    EXPECT_EQ(CurrToStr(std::numeric_limits<int64_t>::max()), QStringLiteral("922337203685477.5807"));
    EXPECT_EQ(CurrToStrF(12345678, TFloatFormat::ffCurrency, 2), U("￥1,234.57"));
    EXPECT_EQ(IntToStr(3000000000LL), QStringLiteral("3000000000"));
    EXPECT_EQ(IntToStr(std::numeric_limits<int64_t>::min()), QStringLiteral("-9223372036854775808"));
    EXPECT_EQ(IntToHex(255, 4), QStringLiteral("00FF"));
    // The second argument is a minimum width; longer numbers are not cut.
    EXPECT_EQ(IntToHex(0x1234, 2), QStringLiteral("1234"));
    // The argument is widened to 64 bits, so an int of -1 shows sixteen F's even though "%x" in
    // Format shows eight for it.
    EXPECT_EQ(IntToHex(-1, 2), QStringLiteral("FFFFFFFFFFFFFFFF"));
    // An oversized width is capped at 32 characters instead of building a string of a billion.
    EXPECT_EQ(IntToHex(1, 1000000000).size(), 32);
}

TEST(SysUtilsStrTo, Integers)
{
    struct Case { const char *text; bool ok; int32_t value; };
    // Leading spaces are skipped but trailing ones are refused. Decimal text must fit the signed
    // range, while hex text may fill all 32 bits and is then read as signed: $FFFFFFFF becomes -1,
    // and $100000000 needs a 33rd bit and fails. Full-width digits do not count as digits.
    const Case cases[] = {
        {"42", true, 42},          {"  -17", true, -17},      {"+5", true, 5},
        {"007", true, 7},          {"$FF", true, 255},        {"0x1F", true, 31},
        {"0X1f", true, 31},        {"-$10", true, -16},       {"2147483647", true, INT32_MAX},
        {"-2147483648", true, INT32_MIN},                     {"$FFFFFFFF", true, -1},
        {"", false, 0},            {" ", false, 0},           {"42 ", false, 0},
        {"4 2", false, 0},         {"2147483648", false, 0},  {"-2147483649", false, 0},
        {"$", false, 0},           {"0x", false, 0},          {"1.0", false, 0},
        {"--1", false, 0},         {"$100000000", false, 0},  {"１２", false, 0},
        {"x", false, 0},
    };
    for (const Case &c : cases) {
        // A preset that no row expects, so a call that reports success without storing a value is
        // caught.
        int32_t v = -99;
        EXPECT_EQ(TryStrToInt(U(c.text), v), c.ok) << c.text;
        if (c.ok) {
            EXPECT_EQ(v, c.value) << c.text;
        }
        // The Def variant has to agree with the Try variant: the parsed number on success, the
        // fallback 7 otherwise.
        EXPECT_EQ(StrToIntDef(U(c.text), 7), c.ok ? c.value : 7) << c.text;
    }
    EXPECT_EQ(ConvertErrorOf([] { StrToInt(QStringLiteral("x")); }), QStringLiteral("'x' is not a valid integer value"));
    EXPECT_EQ(StrToInt(QStringLiteral(" 12")), 12);

    int64_t v = 0;
    EXPECT_TRUE(TryStrToInt64(QStringLiteral("9223372036854775807"), v));
    EXPECT_EQ(v, INT64_MAX);
    EXPECT_TRUE(TryStrToInt64(QStringLiteral("-9223372036854775808"), v));
    EXPECT_EQ(v, INT64_MIN);
    // Sixteen hex digits fill the 64 bits and read as -1, the same rule as for 32 bits.
    EXPECT_TRUE(TryStrToInt64(QStringLiteral("$FFFFFFFFFFFFFFFF"), v));
    EXPECT_EQ(v, -1);
    EXPECT_TRUE(TryStrToInt64(QStringLiteral("3000000000"), v));
    EXPECT_EQ(v, 3000000000LL);
    EXPECT_FALSE(TryStrToInt64(QStringLiteral("9223372036854775808"), v));
    // Seventeen hex digits, 65 bits: refused rather than cut down to the lower 64.
    EXPECT_FALSE(TryStrToInt64(QStringLiteral("$1FFFFFFFFFFFFFFFF"), v));
    // Exponent notation is left to the float parser, even where the value would be a whole number.
    EXPECT_EQ(ConvertErrorOf([] { StrToInt64(QStringLiteral("1e3")); }),
              QStringLiteral("'1e3' is not a valid integer value"));
}

TEST(SysUtilsStrTo, FloatsAndCurrency)
{
    struct Case { const char *text; bool ok; double value; };
    // Unlike the integer parser, this one accepts trailing spaces. Thousand separators and hex are
    // refused. A number too small for a double becomes 0 and counts as success, while one too
    // large is a failure.
    const Case cases[] = {
        {"1.5", true, 1.5},    {" 1.5 ", true, 1.5}, {"-.5", true, -0.5}, {"+2.", true, 2},
        {"1e3", true, 1000},   {"1E-2", true, 0.01}, {"007", true, 7},    {"1e-400", true, 0},
        {"1,5", false, 0},     {"1,000", false, 0},  {"", false, 0},      {".", false, 0},
        {"1e", false, 0},      {"e5", false, 0},     {"1e400", false, 0}, {"1.2.3", false, 0},
        {"abc", false, 0},     {"0x10", false, 0},   {"1 5", false, 0},   {"- 1", false, 0},
    };
    for (const Case &c : cases) {
        double v = -99;
        EXPECT_EQ(TryStrToFloat(U(c.text), v), c.ok) << c.text;
        if (c.ok) {
            // Exact equality is meant: the parser must give the same double as the compiler's
            // literal.
            EXPECT_EQ(v, c.value) << c.text;
        }
    }
    EXPECT_EQ(StrToFloat(QStringLiteral("0.1")), 0.1);
    EXPECT_EQ(StrToFloatDef(QStringLiteral("x"), 2.5), 2.5);
    EXPECT_EQ(ConvertErrorOf([] { StrToFloat(QStringLiteral("1,5")); }),
              QStringLiteral("'1,5' is not a valid floating point value"));

    TFormatSettings comma = DQFormatSettings();
    comma.DecimalSeparator = u',';
    double v = 0;
    EXPECT_TRUE(TryStrToFloat(QStringLiteral("1,5"), v, comma));
    EXPECT_EQ(v, 1.5);
    // The configured separator replaces the point; the two are not accepted side by side.
    EXPECT_FALSE(TryStrToFloat(QStringLiteral("1.5"), v, comma));

    struct CurrCase { const char *text; bool ok; int64_t value; };
    // Text is scaled to ten-thousandths and rounded half to even: 1.23455 is 12345.5 and goes to
    // 12346, 1.23445 is 12344.5 and goes to 12344, while 1.234451 is just past the half and goes
    // up. FormatFloat differs, as it rounds halves away from zero. The last accepted and first
    // refused values pin the int64_t limits.
    const CurrCase currCases[] = {
        {"12.5", true, 125000},
        {"1.23455", true, 12346},   // halves to the even neighbour
        {"1.23445", true, 12344},
        {"1.234451", true, 12345},
        {"-0.00005", true, 0},
        {"1e-5", true, 0},
        {"1.5e2", true, 1500000},
        {"922337203685477.5807", true, INT64_MAX},
        {"-922337203685477.5808", true, INT64_MIN},
        {"922337203685477.5808", false, 0},
        {"1e30", false, 0},
        {"1,5", false, 0},
    };
    for (const CurrCase &c : currCases) {
        int64_t cv = -99;
        EXPECT_EQ(TryStrToCurr(U(c.text), cv), c.ok) << c.text;
        if (c.ok) {
            EXPECT_EQ(cv, c.value) << c.text;
        }
    }
    // Currency failures use the floating point wording; there is no message of their own.
    EXPECT_EQ(ConvertErrorOf([] { StrToCurr(QStringLiteral("x")); }),
              QStringLiteral("'x' is not a valid floating point value"));
}

TEST(SysUtilsStrTo, Booleans)
{
    struct Case { const char *text; bool ok; bool value; };
    // The words are matched without regard to case, and other text must parse as a number, where
    // nonzero means true. A space before a word makes it fail.
    const Case cases[] = {
        {"True", true, true}, {"true", true, true},  {"FALSE", true, false}, {"1", true, true},
        {"0", true, false},   {"-1", true, true},    {"2.5", true, true},    {"0.0", true, false},
        {"yes", false, false}, {"", false, false},   {"t", false, false},    {" True", false, false},
    };
    for (const Case &c : cases) {
        // Starts as the opposite of the expected value, so a success that stores nothing is
        // noticed.
        bool v = !c.value;
        EXPECT_EQ(TryStrToBool(U(c.text), v), c.ok) << c.text;
        if (c.ok) {
            EXPECT_EQ(v, c.value) << c.text;
        }
    }
    EXPECT_EQ(ConvertErrorOf([] { StrToBool(QStringLiteral("yes")); }),
              QStringLiteral("'yes' is not a valid boolean value"));
    // By default true is written as "-1", which TryStrToBool reads back as true; the second
    // argument selects the words instead.
    EXPECT_EQ(BoolToStr(true), QStringLiteral("-1"));
    EXPECT_EQ(BoolToStr(false), QStringLiteral("0"));
    EXPECT_EQ(BoolToStr(true, true), QStringLiteral("True"));
}

TEST(SysUtilsDates, KnownSerialsAndRoundTrips)
{
    // Day 0 is 1899-12-30, so 1900-01-01 is day 2. The two extreme serials below are the ends of
    // the supported years 1 to 9999 and bound the loop that follows.
    EXPECT_EQ(EncodeDate(1899, 12, 30), 0);
    EXPECT_EQ(EncodeDate(1900, 1, 1), 2);
    EXPECT_EQ(EncodeDate(2000, 1, 1), 36526);
    EXPECT_EQ(EncodeDate(1, 1, 1), -693593);
    EXPECT_EQ(EncodeDate(9999, 12, 31), 2958465);
    EXPECT_EQ(EncodeTime(12, 0, 0, 0), 0.5);
    EXPECT_EQ(EncodeTime(6, 0, 0, 0), 0.25);

    // The stride of 997 days samples about 3,660 dates, with changing days, months and leap years,
    // without visiting each day.
    for (int day = -693593; day <= 2958465; day += 997) {
        int y = 0, m = 0, d = 0;
        DecodeDate(day, y, m, d);
        // ASSERT stops at the first bad day; a wrong calendar rule would otherwise print thousands
        // of failures.
        ASSERT_EQ(EncodeDate(y, m, d), day) << day;
    }
    // The step is 604793 ms, or 10 min 4.793 s, so hours, minutes, seconds and milliseconds keep
    // changing. The fields are put together again below and must give the exact millisecond
    // despite the fraction stored in a double.
    for (int ms = 0; ms < 86400000; ms += 86399 * 7) {
        int h = 0, n = 0, s = 0, z = 0;
        DecodeTime(EncodeTime(ms / 3600000, ms / 60000 % 60, ms / 1000 % 60, ms % 1000), h, n, s, z);
        ASSERT_EQ(((h * 60 + n) * 60 + s) * 1000 + z, ms);
    }
    int y = 0, m = 0, d = 0, h = 0, n = 0, s = 0, z = 0;
    DecodeDate(EncodeDate(2024, 2, 29), y, m, d);
    EXPECT_EQ((QList<int>{y, m, d}), (QList<int>{2024, 2, 29}));
    // Before 1899-12-30 the fraction is still the time of day.
    DecodeDate(-1.25, y, m, d);
    // The whole part -1 is 1899-12-29, and the size of the fraction, 0.25, is 6:00.
    DecodeTime(-1.25, h, n, s, z);
    EXPECT_EQ((QList<int>{y, m, d, h, n}), (QList<int>{1899, 12, 29, 6, 0}));
    // A time that rounds up to a whole day reads as the next midnight, not 24:00.
    DecodeDate(EncodeDate(2024, 3, 5) + 0.9999999999, y, m, d);
    // The input is about 9 microseconds short of midnight. Both decoders must round the same way:
    // if just the time rolled over, the pair would read 2024-03-05 0:00, a day early.
    DecodeTime(EncodeDate(2024, 3, 5) + 0.9999999999, h, n, s, z);
    EXPECT_EQ((QList<int>{y, m, d, h, n, s, z}), (QList<int>{2024, 3, 6, 0, 0, 0, 0}));
    // NaN has no date and yields zeros in the three fields.
    DecodeDate(std::numeric_limits<double>::quiet_NaN(), y, m, d);
    EXPECT_EQ((QList<int>{y, m, d}), (QList<int>{0, 0, 0}));
}

TEST(SysUtilsDates, CalendarHelpers)
{
    EXPECT_EQ(DayOfWeek(EncodeDate(2024, 3, 3)), 1); // a Sunday
    EXPECT_EQ(DayOfWeek(0), 7);                      // 1899-12-30 was a Saturday
    // The fraction is dropped toward zero: -1.5 belongs to day -1, 1899-12-29, a Friday.
    EXPECT_EQ(DayOfWeek(-1.5), 6);
    EXPECT_FALSE(IsLeapYear(1900));
    EXPECT_TRUE(IsLeapYear(2000));
    EXPECT_TRUE(IsLeapYear(2024));
    EXPECT_EQ(DaysInMonth(2024, 2), 29);
    EXPECT_EQ(DaysInMonth(2023, 2), 28);
    // A month outside 1 to 12 gives 0 days instead of an exception.
    EXPECT_EQ(DaysInMonth(2023, 13), 0);

    // When the target month is shorter, the day is pulled back to its last day instead of spilling
    // into the next month.
    EXPECT_EQ(IncMonth(EncodeDate(2024, 1, 31), 1), EncodeDate(2024, 2, 29));
    EXPECT_EQ(IncMonth(EncodeDate(2024, 3, 31), -1), EncodeDate(2024, 2, 29));
    EXPECT_EQ(IncMonth(EncodeDate(2024, 1, 15), -1), EncodeDate(2023, 12, 15));
    EXPECT_EQ(IncMonth(EncodeDate(2024, 11, 15), 3), EncodeDate(2025, 2, 15));
    EXPECT_EQ(IncMonth(EncodeDate(2024, 1, 15) + 0.5, 12), EncodeDate(2025, 1, 15) + 0.5);
    // The result crosses day 0, where the fraction changes direction. 1899-12-29 6:00 becomes
    // 1900-01-29 6:00, that is 30.25; simply adding 31 days to -1.25 would give 29.75, or 18:00.
    EXPECT_EQ(IncMonth(-1.25, 1), EncodeDate(1900, 1, 29) + 0.25);

    double v = 0;
    EXPECT_FALSE(TryEncodeDate(2023, 2, 29, v));
    EXPECT_FALSE(TryEncodeDate(0, 1, 1, v));
    EXPECT_FALSE(TryEncodeDate(10000, 1, 1, v));
    EXPECT_FALSE(TryEncodeDate(2024, 13, 1, v));
    EXPECT_FALSE(TryEncodeTime(24, 0, 0, 0, v));
    EXPECT_FALSE(TryEncodeTime(0, 60, 0, 0, v));
    EXPECT_FALSE(TryEncodeTime(0, 0, 0, 1000, v));
    EXPECT_EQ(ConvertErrorOf([] { EncodeDate(2023, 2, 29); }), QStringLiteral("Invalid argument to date encode"));
    EXPECT_EQ(ConvertErrorOf([] { EncodeTime(0, 0, -1, 0); }), QStringLiteral("Invalid argument to time encode"));

    const double today = Date();
    const double now = Now();
    EXPECT_EQ(today, std::trunc(today));
    // The clock is read twice, so midnight may pass between the calls; the margin of two days
    // allows for that.
    EXPECT_TRUE(now >= today && now < today + 2);
    EXPECT_GE(Time(), 0);
    EXPECT_LT(Time(), 1);
}

TEST(SysUtilsFormatDateTime, Patterns)
{
    const double dt = At(2024, 3, 5, 14, 7, 9, 45); // a Tuesday afternoon
    struct Case { const char *fmt; const char *expected; };
    // The meaning of m depends on what stands before it: in "mm/dd hh:mm" the first is the month
    // and the second the minutes. "ampm" takes its text from the settings, while "am/pm" and "a/p"
    // write their own letters. Letters without a meaning, as in "x:q", are copied. An empty
    // pattern acts like "c", the short date followed by the long time.
    const Case cases[] = {
        {"yyyy-mm-dd hh:nn:ss.zzz", "2024-03-05 14:07:09.045"},
        {"yy/m/d", "24-3-5"},                      // "/" is the date separator
        {"yyyy'年'M'月'd'日'", "2024年3月5日"},
        {"yyyy MM dd", "2024 03 05"},
        {"ddd|dddd", "星期二|星期二"},
        {"mmm|mmmm", "三月|三月"},
        {"h:m:s", "14:7:9"},
        {"hh:mm", "14:07"},                        // m after h is minutes
        {"hh:mmm|h:mmmm|h:m", "14:07|14:07|14:7"}, // any run of them, two digits at most
        {"hh'时'mm'分'", "14时07分"},
        {"mm/dd hh:mm", "03-05 14:07"},
        {"h:mm am/pm", "2:07 pm"},
        {"h:mm AM/PM", "2:07 PM"},
        {"hh a/p", "02 p"},
        {"h ampm", "2 下午"},
        {"c", "2024-3-5 14:07:09"},
        {"ddddd", "2024-3-5"},
        {"dddddd", "2024年3月5日"},
        {"t|tt", "14:07|14:07:09"},
        {"z|zzz", "45|045"},
        {"e|gg", "2024|公元"},
        {"\"at\" h", "at 14"},
        {"x:q", "x:q"},
        {"", "2024-3-5 14:07:09"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(FormatDateTime(U(c.fmt), dt), U(c.expected)) << c.fmt;

    // The twelve-hour clock shows midnight as 12, not 0.
    EXPECT_EQ(FormatDateTime(QStringLiteral("h am/pm"), At(2024, 3, 5)), QStringLiteral("12 am"));
    // "c" leaves the time out when it is exactly midnight.
    EXPECT_EQ(FormatDateTime(QStringLiteral("c"), At(2024, 3, 5)), QStringLiteral("2024-3-5"));
    EXPECT_EQ(FormatDateTime(QStringLiteral("yyyy-mm-dd h:nn"), -1.25), QStringLiteral("1899-12-29 6:00"));

    EXPECT_EQ(DateToStr(dt), QStringLiteral("2024-3-5"));
    EXPECT_EQ(TimeToStr(dt), QStringLiteral("14:07:09"));
    EXPECT_EQ(DateTimeToStr(dt), QStringLiteral("2024-3-5 14:07:09"));

    // Settings whose formats name themselves must not recurse for ever.
    TFormatSettings loop = DQFormatSettings();
    // "ddddd" stands for ShortDateFormat, so this setting refers to itself.
    loop.ShortDateFormat = QStringLiteral("ddddd");
    EXPECT_EQ(FormatDateTime(QStringLiteral("ddddd"), dt, loop), QString());
}

TEST(SysUtilsStrToDate, AcceptAndRefuse)
{
    const int thisYear = QDate::currentDate().year();
    // Works out the expected year for two digits, in a window from 50 years back to 49 years
    // ahead. If this year were 2030, base would be 1980: 80 gives 1980 and stays, while 24 gives
    // 1924, lies before base and becomes 2024.
    auto windowed = [&](int yy) {
        const int base = thisYear - 50;
        int y = yy + base / 100 * 100;
        return y < base ? y + 100 : y;
    };
    struct Case { const char *text; bool ok; double value; };
    // One trailing separator is accepted, but a time or other text after the date is not. An
    // impossible day such as 2024-2-30 is refused and does not roll over into March.
    const Case cases[] = {
        {"2024-3-5", true, EncodeDate(2024, 3, 5)},
        {" 2024-03-05 ", true, EncodeDate(2024, 3, 5)},
        {"2024-3-5-", true, EncodeDate(2024, 3, 5)},
        {"0024-3-5", true, EncodeDate(24, 3, 5)},          // four digits: no century window
        {"24-3-5", true, EncodeDate(windowed(24), 3, 5)},
        {"80-1-1", true, EncodeDate(windowed(80), 1, 1)},
        {"3-5", true, EncodeDate(thisYear, 3, 5)},         // year left out
        {"2024/3/5", false, 0},
        {"2024-2-30", false, 0},
        {"2024-3", false, 0},
        {"2024-3-5 10:00", false, 0},
        {"2024-3-5x", false, 0},
        {"", false, 0},
        {"abc", false, 0},
    };
    for (const Case &c : cases) {
        double v = -99;
        EXPECT_EQ(TryStrToDate(U(c.text), v), c.ok) << c.text;
        if (c.ok) {
            EXPECT_EQ(v, c.value) << c.text;
        }
    }
    EXPECT_EQ(ConvertErrorOf([] { StrToDate(QStringLiteral("abc")); }), QStringLiteral("'abc' is not a valid date"));

    TFormatSettings dmy = DQFormatSettings();
    // The order of day, month and year is taken from this format, so "5/3/2024" is 5 March and not
    // 3 May.
    dmy.ShortDateFormat = QStringLiteral("dd/mm/yyyy");
    dmy.DateSeparator = u'/';
    EXPECT_EQ(StrToDate(QStringLiteral("5/3/2024"), dmy), EncodeDate(2024, 3, 5));
}

TEST(SysUtilsStrToDate, TimesAndDateTimes)
{
    struct Case { const char *text; bool ok; double value; };
    // Digits after the point are a decimal fraction, so .5 is 500 ms and .045 is 45 ms, with three
    // digits at most. With an AM or PM mark the hour must lie between 1 and 12, where 12 AM is 0
    // and 12 PM is noon. The mark may stand before or after the time.
    const Case times[] = {
        {"10:30", true, EncodeTime(10, 30, 0, 0)},
        {"10:30:15", true, EncodeTime(10, 30, 15, 0)},
        {" 1:02:03.5", true, EncodeTime(1, 2, 3, 500)},  // fraction of a second
        {"1:02:03.045", true, EncodeTime(1, 2, 3, 45)},
        {"10", true, EncodeTime(10, 0, 0, 0)},
        {"下午3:15", true, EncodeTime(15, 15, 0, 0)},
        {"3:15 PM", true, EncodeTime(15, 15, 0, 0)},
        {"12:00 am", true, 0},
        {"12 PM", true, 0.5},
        {"25:00", false, 0},
        {"10:60", false, 0},
        {"13:00 PM", false, 0},
        {"0:30 AM", false, 0},
        {"10:", false, 0},
        {"1:02:03.1234", false, 0},
        {"10:30 x", false, 0},
        {"", false, 0},
    };
    for (const Case &c : times) {
        double v = -99;
        EXPECT_EQ(TryStrToTime(U(c.text), v), c.ok) << c.text;
        if (c.ok) {
            EXPECT_EQ(v, c.value) << c.text;
        }
    }
    EXPECT_EQ(ConvertErrorOf([] { StrToTime(QStringLiteral("25:00")); }), QStringLiteral("'25:00' is not a valid time"));

    // A time without a date yields just the fraction, on day 0. Before day 0 the time is
    // subtracted: -1 with 6:00 gives -1.25.
    const Case dateTimes[] = {
        {"2024-3-5 10:30:00", true, At(2024, 3, 5, 10, 30)},
        {"2024-3-5", true, EncodeDate(2024, 3, 5)},
        {"10:30", true, EncodeTime(10, 30, 0, 0)},
        {"1899-12-29 6:00", true, -1.25},
        {"2024-3-5 xx", false, 0},
        {"2024-3-5 10:30 x", false, 0},
        {"2024-13-5 10:30", false, 0},
    };
    for (const Case &c : dateTimes) {
        double v = -99;
        EXPECT_EQ(TryStrToDateTime(U(c.text), v), c.ok) << c.text;
        if (c.ok) {
            EXPECT_EQ(v, c.value) << c.text;
        }
    }
    EXPECT_EQ(ConvertErrorOf([] { StrToDateTime(QStringLiteral("x")); }),
              QStringLiteral("'x' is not a valid date and time"));

    // What the formatter writes, the parser reads back.
    const double dt = At(2031, 12, 1, 8, 5, 0);
    // The chosen time has whole seconds because the written text carries no milliseconds. The
    // comparison is exact, so parsing must arrive at the very same double.
    EXPECT_EQ(StrToDateTime(DateTimeToStr(dt)), dt);
}

TEST(SysUtilsText, TrimAndCase)
{
    EXPECT_EQ(Trim(QStringLiteral(" \t a b \r\n")), QStringLiteral("a b"));
    EXPECT_EQ(TrimLeft(QStringLiteral("  a ")), QStringLiteral("a "));
    EXPECT_EQ(TrimRight(QStringLiteral("  a ")), QStringLiteral("  a"));
    // U+3000 is the full-width space, which counts as white space in Unicode but is kept by Trim.
    const QString ideographic = U("\u3000x\u3000");
    EXPECT_EQ(Trim(ideographic), ideographic); // only characters up to U+0020 go
    EXPECT_EQ(Trim(QStringLiteral("   ")), QString());

    // UpperCase and LowerCase change ASCII letters and leave accented ones alone; the Ansi
    // versions below cover those too.
    EXPECT_EQ(UpperCase(U("abcäé")), U("ABCäé"));
    EXPECT_EQ(LowerCase(U("ABCÄÉ")), U("abcÄÉ"));
    struct Case { const char *in; const char *upper; const char *lower; };
    const Case cases[] = {
        {"abcäé", "ABCÄÉ", "abcäé"},
        {"straße", "STRAßE", "straße"},       // no "SS": one character in, one out
        {"ﬁx", "ﬁX", "ﬁx"},
        {"Σσ", "ΣΣ", "σσ"},
        {"𐐨a", "𐐀A", "𐐨a"},                   // outside the BMP
        {"汉字", "汉字", "汉字"},
    };
    for (const Case &c : cases) {
        const QString in = U(c.in);
        EXPECT_EQ(AnsiUpperCase(in), U(c.upper)) << c.in;
        EXPECT_EQ(AnsiLowerCase(in), U(c.lower)) << c.in;
        // Size counts UTF-16 units, so this also checks that a surrogate pair stays a pair.
        EXPECT_EQ(AnsiUpperCase(in).size(), in.size()) << c.in;
    }
}

TEST(SysUtilsText, Comparisons)
{
    EXPECT_LT(CompareText(QStringLiteral("abc"), QStringLiteral("ABD")), 0);
    EXPECT_EQ(CompareText(QStringLiteral("abc"), QStringLiteral("ABC")), 0);
    EXPECT_GT(CompareText(QStringLiteral("abcd"), QStringLiteral("ABC")), 0);
    EXPECT_NE(CompareText(U("é"), U("É")), 0); // ASCII only
    // CompareStr goes by character code, where "a" (97) comes after "B" (66).
    EXPECT_GT(CompareStr(QStringLiteral("a"), QStringLiteral("B")), 0);
    EXPECT_LT(CompareStr(QStringLiteral("ab"), QStringLiteral("abc")), 0);
    EXPECT_TRUE(SameText(QStringLiteral("Hello"), QStringLiteral("hELLO")));
    EXPECT_FALSE(SameText(U("Straße"), U("STRASSE")));

    EXPECT_EQ(AnsiCompareText(U("é"), U("É")), 0);
    EXPECT_EQ(AnsiCompareText(QStringLiteral("b"), QStringLiteral("A")), 1);
    // AnsiCompareStr puts letters before case: "a" precedes "A", yet "A" still precedes "b". Case
    // settles just otherwise equal text, and the result is exactly -1, 0 or 1.
    EXPECT_EQ(AnsiCompareStr(QStringLiteral("a"), QStringLiteral("A")), -1);
    EXPECT_EQ(AnsiCompareStr(QStringLiteral("A"), QStringLiteral("b")), -1);
    EXPECT_EQ(AnsiCompareStr(QStringLiteral("b"), QStringLiteral("A")), 1);
    EXPECT_EQ(AnsiCompareStr(QStringLiteral("x"), QStringLiteral("x")), 0);
}

TEST(SysUtilsText, QuotingReplacingAndLines)
{
    EXPECT_EQ(QuotedStr(QStringLiteral("it's")), QStringLiteral("'it''s'"));
    EXPECT_EQ(AnsiQuotedStr(QStringLiteral("a\"b"), u'"'), QStringLiteral("\"a\"\"b\""));

    struct Case { const char *in; const char *out; };
    // Text without both an opening and a closing quote is returned unchanged, and whatever follows
    // the closing quote is dropped.
    const Case dequote[] = {
        {"'it''s'", "it's"}, {"abc", "abc"}, {"'abc", "'abc"}, {"''", ""}, {"", ""}, {"'ab'cd", "ab"},
    };
    for (const Case &c : dequote)
        EXPECT_EQ(AnsiDequotedStr(U(c.in), u'\''), U(c.out)) << c.in;

    QString src = QStringLiteral("'ab''c'd");
    EXPECT_EQ(AnsiExtractQuotedStr(src, u'\''), QStringLiteral("ab'c"));
    // The quoted part, including its quotes, is removed from src, so repeated calls can work
    // through a line.
    EXPECT_EQ(src, QStringLiteral("d"));
    src = QStringLiteral("abc");
    EXPECT_EQ(AnsiExtractQuotedStr(src, u'\''), QString());
    // Without a leading quote the result is empty and src is untouched; comparing src tells this
    // apart from an empty quoted string.
    EXPECT_EQ(src, QStringLiteral("abc"));
    src = QStringLiteral("'open");
    // An open quote takes the rest of the text, whereas AnsiDequotedStr gives such input back as
    // it is.
    EXPECT_EQ(AnsiExtractQuotedStr(src, u'\''), QStringLiteral("open"));
    EXPECT_EQ(src, QString());

    struct Repl { const char *s, *from, *to; bool all, ignoreCase; const char *expected; };
    // Replaced text is not searched again, so "a" to "aa" turns "aa" into "aaaa" and ends. An
    // empty search text changes nothing. Ignoring case reaches beyond ASCII: "ä" also matches "Ä".
    const Repl repl[] = {
        {"aXbxc", "x", "-", true, true, "a-b-c"},
        {"aXbxc", "x", "-", true, false, "aXb-c"},
        {"aXbxc", "x", "-", false, true, "a-bxc"},
        {"aa", "a", "aa", true, false, "aaaa"},
        {"abc", "", "-", true, false, "abc"},
        {"ÄBäb", "ä", "_", true, true, "_B_b"},
    };
    for (const Repl &r : repl)
        EXPECT_EQ(StringReplace(U(r.s), U(r.from), U(r.to), r.all, r.ignoreCase), U(r.expected)) << r.s;

    // CR, LF, CR LF and LF CR each count as one break, so "d\n\re" gets one, while two LFs in a
    // row remain two breaks.
    EXPECT_EQ(AdjustLineBreaks(QStringLiteral("a\nb\rc\r\nd\n\re\n\nf")),
              QStringLiteral("a\r\nb\r\nc\r\nd\r\ne\r\n\r\nf"));
}

TEST(SysUtilsLocale, NeitherTheProcessNorQtLocaleChangesTheResults)
{
    // A locale with "," decimals and "." thousands, where one is installed;
    // Qt's default locale is set to it in any case.
    const std::string saved = std::setlocale(LC_ALL, nullptr);
    // Stops at the first locale that can be set. A failed setlocale call changes nothing, so on a
    // machine with none of them the process locale stays as it was.
    for (const char *name : {"de_DE.UTF-8", "de_DE.utf8", "fr_FR.UTF-8", "ru_RU.UTF-8"})
        if (std::setlocale(LC_ALL, name))
            break;
    // A default-constructed QLocale takes on the current default, so this must come before
    // setDefault.
    const QLocale savedDefault;
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));

    const double dt = At(2024, 3, 5, 14, 7, 9);
    struct Case { QString actual; const char *expected; };
    // The actual texts are produced while the table is built, under the foreign locales; the
    // comparison follows after the restore. Moving the calls into the loop below would test
    // nothing.
    const Case cases[] = {
        {FloatToStr(1234.5), "1234.5"},
        {Format(QStringLiteral("%.2f|%n|%m|%g|%e"), {1234.5, 1234.5, 1234.5, 0.25, 1.0}),
         "1234.50|1,234.50|￥1,234.50|0.25|1.00000000000000E+000"},
        {FormatFloat(QStringLiteral("#,##0.00;(0.0)"), -1234.5), "(1234.5)"},
        {CurrToStr(StrToCurr(QStringLiteral("1.5"))), "1.5"},
        {QString::number(StrToFloat(QStringLiteral(" 2.5e1 "))), "25"},
        {DateTimeToStr(dt), "2024-3-5 14:07:09"},
        {FormatDateTime(QStringLiteral("mmmm dddd am/pm"), dt), "三月 星期二 pm"},
        {DateToStr(StrToDate(QStringLiteral("2024-3-5"))), "2024-3-5"},
        {Variant(1.5).AsString(), "1.5"},
        {QString::number(Variant(QStringLiteral("2.5")).AsDouble()), "2.5"},
        {AnsiUpperCase(QStringLiteral("iı")), "II"},
    };
    double refused = 0;
    // Also read under the foreign locales, with the result kept for the check at the end.
    const bool commaRead = TryStrToFloat(QStringLiteral("1,5"), refused);

    // Both locales are restored before the checks, so failure output and later tests run under the
    // original ones.
    std::setlocale(LC_ALL, saved.c_str());
    QLocale::setDefault(savedDefault);
    for (const Case &c : cases)
        EXPECT_EQ(c.actual, QString::fromUtf8(c.expected));
    // German text would read "1,5" as one and a half; the default settings must still refuse it.
    EXPECT_FALSE(commaRead);
}

