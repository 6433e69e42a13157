/*
 * Checks number and text helpers at the edges of their ranges, with tables of inputs and expected
 * results. Currency values are 64-bit counts of ten-thousandths, so a count of 1 means 0.0001. Two
 * tests hold separate routines to the same answers: currency from text against currency from a
 * double, and the string table loader against IsValidUtf8. A change to one side of such a pair has
 * to be matched on the other.
 */
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <iterator>
#include <string>

#include "platform/core/Codecs.h"
#include "platform/core/Rounding.h"
#include "platform/core/StringTable.h"
#include "platform/core/SysUtils.h"

// The value is the digits times ten to the exponent, counted in ten-thousandths: "15" with
// exponent -1 is 1.5, which gives 15000.
TEST(DecimalToCurrency, DigitsAndExponentRoundToEvenAtFourPlaces)
{
    struct Case
    {
        bool negative;
        const char *digits;
        long long exponent;
        bool ok;
        int64_t out;
    };
    // "000123456" with -5 is 1.23456, or 12345.6 counts, and rounds to 12346. "15" and "25" with
    // -5 are 1.5 and 2.5 counts, and both go to the even 2. The negative side reaches one count
    // further than the positive, as int64_t does.
    const Case cases[] = {
        {false, "15", -1, true, 15000},
        {false, "000123456", -5, true, 12346},       // leading zeros are harmless
        {false, "5", -5, true, 0},                   // half: to even
        {false, "15", -5, true, 2},
        {true, "15", -5, true, -2},
        {false, "25", -5, true, 2},
        {false, "250001", -9, true, 3},              // just above half
        {false, "0000", 100000000, true, 0},         // zero whatever the exponent
        {false, "1", LLONG_MIN, true, 0},            // no overflow working out the place
        {false, "1", LLONG_MAX, false, 0},
        {false, "1", 20, false, 0},
        {false, "1", 14, true, 1000000000000000000},
        {false, "9223372036854775807", -4, true, INT64_MAX},
        {false, "9223372036854775808", -4, false, 0},
        {true, "9223372036854775808", -4, true, INT64_MIN},
        {false, "92233720368547758075", -5, false, 0}, // rounds up past the top
        {false, "", 0, false, 0},
        {false, "1x", 0, false, 0},
        {false, "-1", 0, false, 0},
        {false, "1.5", 0, false, 0},
    };
    for (const Case &c : cases) {
        // A value no case expects, so that a write on failure shows up.
        int64_t out = -99;
        EXPECT_EQ(TryDecimalToCurrency(c.negative, c.digits, c.exponent, out), c.ok) << c.digits << "e" << c.exponent;
        // A failure leaves the result alone.
        EXPECT_EQ(out, c.ok ? c.out : -99) << c.digits << "e" << c.exponent;
    }

    // A digit far down a long text still breaks a tie: 0.00005000...0001.
    const std::string longDigits = "5" + std::string(1000, '0') + "1";
    int64_t out = 0;
    // The last digit stands 1001 places after the 5, so this exponent puts the 5 in the fifth
    // decimal place. That is half a count, which alone would go to 0; the final 1 lifts it to 1.
    ASSERT_TRUE(TryDecimalToCurrency(false, longDigits, -5 - 1001, out));
    EXPECT_EQ(out, 1);
}

TEST(DecimalToCurrency, TextAndDoubleAgreeOnTheSameDecimal)
{
    // StrToCurr reads the text, TryRoundToCurrency the double's shortest
    // text: both must land on the same count.
    const char *texts[] = {"1.00015", "-0.00025", "0.00035", "922337203685477.5", "1e-30", "12345.67895", "0.1",
                           "1e15"};
    // 1.00015 is 10001.5 counts, a tie that goes to 10002, though its nearest double need not be
    // an exact tie. 1e15 would be 10^19 counts, more than int64_t holds, so both routines must
    // refuse it.
    for (const char *text : texts) {
        const QString s = QString::fromLatin1(text);
        // Equal starting values let a text refused by both sides compare equal below.
        int64_t fromText = 0;
        int64_t fromDouble = 0;
        const bool textOk = TryStrToCurr(s, fromText);
        const bool doubleOk = TryRoundToCurrency(StrToFloat(s), fromDouble);
        EXPECT_EQ(textOk, doubleOk) << text;
        EXPECT_EQ(fromText, fromDouble) << text;
    }
}

TEST(DivRoundHalfEven, HalvesGoToTheEvenQuotientWhateverTheSigns)
{
    struct Case
    {
        __int128 n, d, q;
    };
    const __int128 big = __int128(INT64_MAX) * INT64_MAX;
    // In the last row INT64_MAX / 2 + 1 is 2^62. Twice that is 2^63, one more than the divisor, so
    // the remainder is just above half and the quotient rises to a value beyond 64 bits.
    const Case cases[] = {
        {7, 2, 4},   {5, 2, 2},   {-5, 2, -2}, {-7, 2, -4}, {5, -2, -2}, {-7, -2, 4},
        {1, 3, 0},   {2, 3, 1},   {-2, 3, -1}, {6, 3, 2},   {0, 5, 0},
        {big, INT64_MAX, INT64_MAX},
        {big + INT64_MAX / 2 + 1, INT64_MAX, __int128(INT64_MAX) + 1}, // above half
    };
    // The comparison is made on the full 128 bits; the message shows only the low 64.
    for (const Case &c : cases)
        EXPECT_TRUE(DivRoundHalfEven(c.n, c.d) == c.q)
            << static_cast<long long>(c.n) << " / " << static_cast<long long>(c.d);
}

TEST(HexDigitValue, OnlyAsciiHexDigitsCount)
{
    struct Case
    {
        char16_t c;
        int value;
    };
    // The neighbours of each range, such as '/' before '0' and ':' after '9', catch a bound that
    // is off by one.
    const Case cases[] = {
        {u'0', 0},  {u'9', 9},   {u'a', 10},  {u'f', 15},   {u'A', 10},  {u'F', 15},
        {u'/', -1}, {u':', -1},  {u'@', -1},  {u'G', -1},   {u'`', -1},  {u'g', -1},
        {u' ', -1}, {u'\0', -1}, {u'Ａ', -1}, {u'１', -1}, // full-width forms are not digits
    };
    for (const Case &c : cases)
        EXPECT_EQ(HexDigitValue(QChar(c.c)), c.value) << int(c.c);
}

TEST(StringTableText, TakesExactlyTheTextsStrictUtf8Accepts)
{
    struct Case
    {
        const char *text;
        bool valid;
    };
    const Case cases[] = {
        {"\xE6\x89\x93\xE5\x8D\xB0", true},  // 打印
        {"\xF0\x9F\x98\x80", true},          // outside the BMP
        {"\xEF\xBF\xBF", true},              // a noncharacter is still UTF-8
        {"\xC0\x80", false},                 // overlong
        {"\xED\xA0\x80", false},             // surrogate
        {"\xF4\x90\x80\x80", false},         // above U+10FFFF
        {"\xE6\x89", false},                 // cut short before the next field
        {"\x80", false},
    };
    // The table is process-wide, so a destructor puts the shipped one back even when an ASSERT
    // leaves the test early.
    struct ShippedTableAfterwards
    {
        ~ShippedTableAfterwards() { DQStringTable::Reset(); }
    } restore;
    QTemporaryDir dir;
    QByteArray bytes;
    // Each line holds an id, a text and a flag parted by tabs. Ids start at 1, so case i is looked
    // up as i + 1.
    for (size_t i = 0; i < std::size(cases); ++i)
        bytes += QByteArray::number(qulonglong(i + 1)) + '\t' + cases[i].text + "\tflag\n";
    const QString name = dir.filePath(QStringLiteral("table.tsv"));
    QFile f(name);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size());
    // Closing flushes the buffered bytes before the loader opens the file.
    f.close();

    QStringList warnings;
    // Malformed texts do not fail the load as a whole; just their own ids are absent afterwards.
    ASSERT_TRUE(DQStringTable::LoadFromFile(name, &warnings));
    for (size_t i = 0; i < std::size(cases); ++i) {
        const QByteArray text(cases[i].text);
        ASSERT_EQ(IsValidUtf8(text), cases[i].valid) << i;
        EXPECT_EQ(DQStringTable::Contains(int(i) + 1), cases[i].valid) << i;
        EXPECT_EQ(DQLoadStr(int(i) + 1), cases[i].valid ? QString::fromUtf8(text) : QString()) << i;
    }
}
