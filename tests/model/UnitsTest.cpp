#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "platform/core/Rounding.h"
#include "report/model/Units.h"

TEST(Units, ScreenPixelsThroughStoredUnits)
{
    EXPECT_EQ(DQToMMThousandths(1, dqutScreenPixels), 265);
    EXPECT_EQ(DQToMMThousandths(96, dqutScreenPixels), 25400);
    EXPECT_DOUBLE_EQ(DQFromMMThousandths(265, dqutScreenPixels), 1.0);
    EXPECT_DOUBLE_EQ(DQFromMMThousandths(25400, dqutScreenPixels), 96.0);
    EXPECT_DOUBLE_EQ(DQFromMMThousandths(10000, dqutScreenPixels), 37.8);
    // Whole pixels survive the round trip, also far from the origin.
    for (int px : {0, 1, 2, 3, 7, 95, 96, 97, 500, 794, 1123, 5000, -1, -37})
        EXPECT_DOUBLE_EQ(DQFromScreenPixels(px, dqutScreenPixels), px) << px;
}

TEST(Units, RepeatedScreenPixelConversionsKeepTheirValues)
{
    // Recent conversions are remembered: a sweep wide enough to reuse every
    // remembered slot many times must give each value its own result, in
    // any order, at the ends of the range too.
    std::vector<int32_t> values{std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max(), 0, -1};
    for (int32_t v = -40000; v <= 40000; v += 13)
        values.push_back(v);
    std::vector<double> first;
    for (int32_t v : values)
        first.push_back(DQFromMMThousandths(v, dqutScreenPixels));
    for (size_t i = values.size(); i-- > 0;)
        ASSERT_EQ(DQFromMMThousandths(values[i], dqutScreenPixels), first[i]) << values[i];
    for (size_t i = 0; i < values.size(); ++i) {
        // Whole hundredths of a pixel, close to the exact conversion.
        const double exact = values[i] / 25400.0 * 96.0;
        ASSERT_NEAR(first[i], exact, 0.01 + std::abs(exact) * 1e-5) << values[i];
        ASSERT_EQ(first[i], std::round(first[i] * 100) / 100) << values[i];
    }
}

TEST(Units, TableOfConversions)
{
    struct Case
    {
        TDQUnitType Unit;
        int32_t Stored;
        double Value;
    };
    const Case cases[] = {
        {dqutInches, 25400, 1.0000},      // 25.4 mm at 0.03937 = 0.99999800 -> 1.0000
        {dqutInches, 12345, 0.4860},      // four decimals
        {dqutMillimeters, 12345, 1.2345}, // ten-thousandths, not rounded
        {dqutMillimeters, 25000, 2.5},
        {dqutMMThousandths, 12345, 12345},
        {dqutScreenPixels, 1000, 3.78},
    };
    for (const Case &c : cases) {
        EXPECT_DOUBLE_EQ(DQFromMMThousandths(c.Stored, c.Unit), c.Value) << c.Unit << " " << c.Stored;
    }
    EXPECT_EQ(DQToMMThousandths(2.5, dqutMillimeters), 25000);
    EXPECT_EQ(DQToMMThousandths(1, dqutInches), 25400);
    EXPECT_EQ(DQToMMThousandths(12.5, dqutMMThousandths), 12); // half to even
    EXPECT_EQ(DQToMMThousandths(13.5, dqutMMThousandths), 14);
}

TEST(Units, SinglePrecisionInchFactor)
{
    // 0.03937 as a float is 0.0393700004..., not 1/25.4; 2100 tenths of a
    // millimetre at 600 dpi lands on 4960.62 only with that factor.
    EXPECT_NE(static_cast<double>(DQInchPerMM), 0.03937);
    EXPECT_FLOAT_EQ(DQInchPerMM, 0.03937f);
    EXPECT_EQ(DQToScreenPixels(210000, dqutMMThousandths), 794);
    EXPECT_EQ(DQToScreenPixels(297000, dqutMMThousandths), 1123);
}

TEST(Units, OutOfRangeUnitsAndValues)
{
    const auto bad = static_cast<TDQUnitType>(7);
    EXPECT_EQ(DQFromMMThousandths(12345, bad), 0);
    EXPECT_EQ(DQToMMThousandths(12345, bad), 0);
    EXPECT_THROW(DQToMMThousandths(1e12, dqutMMThousandths), EInvalidOp);
    EXPECT_THROW(DQToMMThousandths(std::nan(""), dqutScreenPixels), EInvalidOp);
}
