#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "platform/core/Rounding.h"

TEST(Rounding, RoundTiesToEvenAndRefusesWhatDoesNotFit)
{
    struct Case { double in; int64_t out; };
    const Case cases[] = {
        {0.5, 0}, {1.5, 2}, {2.5, 2}, {3.5, 4}, {-0.5, 0}, {-2.5, -2}, {-3.5, -4},
        {2.4999999999999996, 2}, {2.5000000000000004, 3}, {-7.6, -8},
        {4503599627370497.0, 4503599627370497}, // above 2^52 every double is whole
        {-9223372036854775808.0, std::numeric_limits<int64_t>::min()},
    };
    for (const Case &c : cases)
        EXPECT_EQ(Round(c.in), c.out) << c.in;

    for (double bad : {9223372036854775808.0, -1e19, std::nan(""), double(INFINITY)}) {
        try {
            Round(bad);
            ADD_FAILURE() << bad;
        } catch (const EInvalidOp &e) {
            EXPECT_EQ(e.Message(), QStringLiteral("Invalid floating point operation"));
        }
        EXPECT_THROW(Trunc(bad), EInvalidOp) << bad;
    }
}

TEST(Rounding, TruncAndFracKeepTheSign)
{
    EXPECT_EQ(Trunc(1.7), 1);
    EXPECT_EQ(Trunc(-1.7), -1);
    EXPECT_EQ(Trunc(-0.2), 0);
    EXPECT_DOUBLE_EQ(Frac(-1.25), -0.25);
    EXPECT_DOUBLE_EQ(Frac(3.75), 0.75);
    EXPECT_EQ(Frac(4.0), 0.0);
    EXPECT_TRUE(std::isnan(Frac(INFINITY)));
}

TEST(Rounding, MulDivRoundsHalvesAwayFromZeroAndFlagsFailureWithMinusOne)
{
    constexpr int32_t kMax = std::numeric_limits<int32_t>::max();
    constexpr int32_t kMin = std::numeric_limits<int32_t>::min();
    struct Case { int32_t a, b, c, out; };
    const Case cases[] = {
        {10, 3, 4, 8},        // 7.5
        {5, 1, 2, 3},         // 2.5 away from zero, not to even
        {-5, 1, 2, -3},
        {5, -1, 2, -3},
        {-5, -1, 2, 3},
        {5, 1, -2, -3},
        {7, 1, 3, 2},         // 2.33
        {100, 100, 3, 3333},
        {kMax, kMax, kMax, kMax}, // product needs 62 bits
        {kMin, 1, 1, kMin},
        {1, 1, 0, -1},        // no divisor
        {kMax, 2, 1, -1},     // result too large
        {kMin, -1, 1, -1},    // 2^31 does not fit either
    };
    for (const Case &c : cases)
        EXPECT_EQ(MulDiv(c.a, c.b, c.c), c.out) << c.a << " * " << c.b << " / " << c.c;
}

TEST(Rounding, CurrencyRoundsTheDecimalTextToEvenAtFourPlaces)
{
    struct Case { double in; int64_t out; };
    const Case cases[] = {
        {1.23456, 12346},
        {0.00005, 0},      // half of the last place: to even
        {0.00015, 2},
        {-0.00015, -2},
        {1.00015, 10002},  // 10001.5 as written, whatever its binary form
        {1.00025, 10002},
        {0.1, 1000},
        {1e-30, 0},
        {-1.5, -15000},
        {922337203685477.0, 9223372036854770000},
    };
    for (const Case &c : cases) {
        int64_t out = -99;
        EXPECT_TRUE(TryRoundToCurrency(c.in, out)) << c.in;
        EXPECT_EQ(out, c.out) << c.in;
    }
    int64_t out = 0;
    for (double bad : {922337203685477.6, 1e19, -1e300, std::nan(""), double(INFINITY)})
        EXPECT_FALSE(TryRoundToCurrency(bad, out)) << bad;
}
