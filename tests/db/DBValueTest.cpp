// A number's text is written without Qt's locale machinery; it must stay
// the text QString::number gives, which reports show and files keep.
#include <gtest/gtest.h>

#include <QLocale>
#include <QString>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <random>

#include "platform/db/DBValue.h"

namespace {

QString DBValueTextQtFloat(double d)
{
    return QString::number(d, 'g', QLocale::FloatingPointShortest);
}

double DBValueTextFromBits(uint64_t bits)
{
    double d;
    std::memcpy(&d, &bits, sizeof d);
    return d;
}

// Every mismatch is reported with the value's bits, so a failure can be
// replayed; the count of failures is capped to keep the log readable.
void DBValueTextExpectFloat(double d, int &failures)
{
    const QString got = TDBValue(d).AsString();
    const QString want = DBValueTextQtFloat(d);
    if (got != want && ++failures <= 20) {
        uint64_t bits;
        std::memcpy(&bits, &d, sizeof bits);
        ADD_FAILURE() << "bits 0x" << std::hex << bits << ": got " << got.toStdString() << ", Qt gives "
                      << want.toStdString();
    }
}

} // namespace

TEST(DBValueTextTest, FloatsHardToFormatReadAsQtWritesThem)
{
    const double inf = std::numeric_limits<double>::infinity();
    const double hard[] = {
        0.0, -0.0, std::nan(""), -std::nan(""), inf, -inf,
        0.5, -0.5, 1.5, 2.5, 1e-1, 0.25, 0.125, 1.0, -1.0, 10.0, 100.0, 210.0, 210.5, 1234.5,
        // Where the decimal form gives way to the exponent form, on both sides.
        1e-4, 1e-5, 1.5e-4, 1.5e-5, 1.25e-5, 0.0001234, 0.00001234, 1e4, 1e5, 1e6, 1e7, 1e9, 1e10, 1e11,
        123e5, 1234e5, 12e6, 12e7, 1.5e5, 1.5e6, 1.5e7, 1.23456e6, 1.23456e10, 1e15, 1e16, 1e17, 1e21, 1e22,
        123456789012345678.0, 9007199254740992.0, 9007199254740993.0, -9007199254740991.0,
        // Extremes of magnitude, subnormals among them.
        DBL_MAX, -DBL_MAX, DBL_MIN, -DBL_MIN, DBL_TRUE_MIN, -DBL_TRUE_MIN, DBL_EPSILON, 1e308, 1e-308, 2.2250738585072009e-308,
        1e100, 1e-100, 1.7976931348623157e308, 4.9406564584124654e-324, 5e-324, 1e-320, 1e-99, 1e99,
        // Last digits that round, or that need all seventeen digits.
        0.1 + 0.2, 1.0 / 3.0, 2.0 / 3.0, -2.0 / 3.0, 0.3, 0.7, 1.005, 2.675, 1.0000000000000002, 0.9999999999999999,
        123.456, 5e-7, 4.35, 8.345, 100.0 / 3.0, 1e23, 8.41e21, 5.764607523034235e39, 9.5e-5, 9.9999e-5, 99999.99,
        999999.5, 9999999999999998.0, 0.30000000000000004, 3.0517578125e-05, 299792458.0, 6.02214076e23,
        // About 2^50, where whole values and few decimals stop being read
        // as an integer over a power of ten.
        1125899906842623.0, 1125899906842624.0, 1125899906842625.0, 112589990684262.4, 11258999068426.25,
        0.000123456789012345, 1.23456789012345e-10, 3e-12, 7e-15, 7e-16, 1.5e-15, 0.1e-15, 123456789.123456,
    };
    int failures = 0;
    for (double d : hard)
        DBValueTextExpectFloat(d, failures);
    EXPECT_EQ(failures, 0);
}

TEST(DBValueTextTest, RandomFloatsReadAsQtWritesThem)
{
    std::mt19937_64 random(20261214);
    int failures = 0;
    // Any bits at all (NaNs and infinities included), values of every
    // decimal magnitude, money-like values with a few decimals, and short
    // decimals of every size down to 10^-18.
    std::uniform_int_distribution<int> exponent(-330, 310);
    std::uniform_real_distribution<double> unit(1.0, 10.0);
    std::uniform_int_distribution<int64_t> cents(-100000000000, 100000000000);
    std::uniform_int_distribution<int> places(0, 6);
    std::uniform_int_distribution<int> fewDigits(1, 17);
    std::uniform_int_distribution<int> anyPlaces(0, 18);
    for (int i = 0; i < 100000; ++i) {
        DBValueTextExpectFloat(DBValueTextFromBits(random()), failures);
        const double scaled = unit(random) * std::pow(10.0, exponent(random));
        DBValueTextExpectFloat((random() & 1) ? -scaled : scaled, failures);
        DBValueTextExpectFloat(double(cents(random)) / std::pow(10.0, places(random)), failures);
        const int64_t shortDecimal = int64_t(random() % uint64_t(std::pow(10.0, fewDigits(random))));
        DBValueTextExpectFloat(double(shortDecimal) / std::pow(10.0, anyPlaces(random)), failures);
    }
    EXPECT_EQ(failures, 0);
}

TEST(DBValueTextTest, IntegersReadAsQtWritesThem)
{
    const int64_t hard[] = {0, 1, -1, 9, 10, -10, 99, 100, 210, 2147483647, -2147483648LL, 4294967296LL,
                            std::numeric_limits<int64_t>::max(), std::numeric_limits<int64_t>::min(),
                            std::numeric_limits<int64_t>::min() + 1, 999999999999999999LL, 1000000000000000000LL};
    for (int64_t v : hard)
        EXPECT_EQ(TDBValue(v).AsString(), QString::number(v)) << v;
    std::mt19937_64 random(7);
    for (int i = 0; i < 10000; ++i) {
        const int64_t v = int64_t(random()) >> (random() % 64);
        ASSERT_EQ(TDBValue(v).AsString(), QString::number(v)) << v;
    }
}
