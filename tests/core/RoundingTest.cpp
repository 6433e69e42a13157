#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <random>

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

namespace {

// MulDiv as first written, through the magnitudes in unsigned arithmetic: the
// inline version must give the same answer for every input.
int32_t MulDivByMagnitudes(int32_t a, int32_t b, int32_t c)
{
    if (c == 0)
        return -1;
    const int64_t product = static_cast<int64_t>(a) * b;
    const uint64_t absProduct = product < 0 ? 0 - static_cast<uint64_t>(product) : static_cast<uint64_t>(product);
    const uint64_t absDivisor = c < 0 ? 0 - static_cast<uint64_t>(static_cast<int64_t>(c)) : static_cast<uint64_t>(c);
    uint64_t q = absProduct / absDivisor;
    if ((absProduct % absDivisor) * 2 >= absDivisor)
        ++q;
    const bool negative = (product < 0) != (c < 0);
    if (negative ? q > uint64_t(1) << 31 : q > uint64_t(std::numeric_limits<int32_t>::max()))
        return -1;
    return negative ? static_cast<int32_t>(-static_cast<int64_t>(q)) : static_cast<int32_t>(q);
}

} // namespace

TEST(Rounding, MulDivAgreesWithTheMagnitudeFormAtTheEdgesAndAtRandom)
{
    constexpr int32_t kMax = std::numeric_limits<int32_t>::max();
    constexpr int32_t kMin = std::numeric_limits<int32_t>::min();
    // Every combination of these: signs, zero, exact halves, the 32-bit
    // limits and their neighbours, and the divisors fonts use.
    const int32_t edges[] = {0, 1, -1, 2, -2, 3, -3, 5, -5, 7, 12, -12, 13, -13, 72, -72, 96, 600, -600,
                             46340, 46341, -46341, 65536, -65536, kMax, kMax - 1, kMin, kMin + 1,
                             kMax / 2, kMin / 2, kMax / 2 + 1, kMin / 2 - 1};
    for (int32_t a : edges)
        for (int32_t b : edges)
            for (int32_t c : edges)
                ASSERT_EQ(MulDiv(a, b, c), MulDivByMagnitudes(a, b, c)) << a << " * " << b << " / " << c;

    // Results just inside and just outside the range, both signs.
    const struct { int32_t a, b, c; } limits[] = {
        {kMax, 2, 2}, {kMin, 2, 2}, {kMin, -2, 2}, {kMin, 2, -2}, {kMax, -2, -2},
        {kMax, 3, 2}, {kMin, 3, 2}, {-kMax, 3, 3}, {kMin, 1, -1}, {kMax, 1, -1},
        {1 << 30, 4, 2}, {1 << 30, -4, 2}, {(1 << 30) + 1, -4, 2}, {(1 << 30) + 1, 4, -2},
        {kMax, kMax, kMax - 1}, {kMin, kMin, kMin}, {kMin, kMin, kMax},
        {kMax, 2, 3}, {-kMax, 2, 3}, {kMin, kMax, kMin}, {kMin, kMax, kMax},
    };
    for (const auto &c : limits)
        EXPECT_EQ(MulDiv(c.a, c.b, c.c), MulDivByMagnitudes(c.a, c.b, c.c)) << c.a << " * " << c.b << " / " << c.c;

    // Values over the whole range, small values (where the halves are), and
    // divisors that land results near the 32-bit limits.
    std::mt19937_64 random(20261214);
    std::uniform_int_distribution<int32_t> any(kMin, kMax);
    std::uniform_int_distribution<int32_t> small(-1000, 1000);
    std::uniform_int_distribution<int32_t> sizes(-200000, 200000);
    for (int i = 0; i < 300000; ++i) {
        const int32_t a = i % 3 == 0 ? any(random) : i % 3 == 1 ? small(random) : sizes(random);
        const int32_t b = i % 2 == 0 ? any(random) : small(random);
        int32_t c = i % 5 == 0 ? any(random) : small(random);
        if (i % 7 == 0 && b != 0) // a divisor close to b: results near a
            c = static_cast<int32_t>(std::clamp<int64_t>(int64_t(b) + small(random) % 3, kMin, kMax));
        ASSERT_EQ(MulDiv(a, b, c), MulDivByMagnitudes(a, b, c)) << a << " * " << b << " / " << c;
    }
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
