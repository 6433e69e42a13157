/*
 * Compares the wording of numbers with fixed expected texts: Chinese capital money, Chinese lower
 * case, digit by digit, and English. Money goes in as an integer count of ten-thousandths, the
 * other functions take text or plain numbers. Refusal differs by function: those that read text
 * throw EConvertError, while the English and single-digit ones return an empty string.
 */
#include <gtest/gtest.h>

#include "report/model/NumberWords.h"
#include "tests/support/Utf8Text.h"

namespace {
// Scales to ten-thousandths and rounds half away from zero. The cast cuts toward zero, so the half
// needs the sign of v: 1234.56 gives 12345600 and -8 gives -80000.
int64_t Curr(double v) { return static_cast<int64_t>(v * 10000 + (v < 0 ? -0.5 : 0.5)); }
} // namespace

TEST(NumberWords, CapitalMoney)
{
    struct Case { int64_t amount; const char *text; };
    // In these cases 整 closes the text when the amount rounded to hundredths is a multiple of ten:
    // 0.5 gives 50 and gets it, 1.234 gives 123 and does not.
    const Case cases[] = {
        {Curr(1234.56), "壹仟贰佰叁拾肆元伍角陆分"},
        {Curr(100), "壹佰元整"},
        {Curr(10.05), "壹拾元零伍分"},
        {Curr(0.5), "零伍角整"},
        {Curr(1000000), "壹佰万元整"},
        {Curr(100000001), "壹亿零壹元整"},
        {0, "零整"},
        {Curr(-8), "负捌元整"},
        {Curr(1.05), "壹元零伍分"},
        {Curr(1.234), "壹元贰角叁分肆厘"},
        {12345, "壹元贰角叁分肆厘伍"},      // no unit after the fourth decimal
        {Curr(10010), "壹万零壹拾元整"},
        {Curr(1.995), "壹元玖角玖分伍厘整"}, // 199.5 hundredths round to 200
    };
    for (const Case &c : cases)
        EXPECT_EQ(DQCurrToBIGNum(c.amount), U(c.text)) << c.text;
}

TEST(NumberWords, CapitalMoneyKeepsFenOfHugeAmounts)
{
    // 12345678901234.56: beyond what a double's shortest text keeps exactly.
    const int64_t amount = 123456789012345600LL;
    EXPECT_EQ(DQCurrToBIGNum(amount), U("壹拾贰兆叁仟肆佰伍拾陆亿柒仟捌佰玖拾万壹仟贰佰叁拾肆元伍角陆分"));
}

TEST(NumberWords, ChineseLowerCase)
{
    struct Case { const char *in; const char *out; };
    // The longest negative case is even because doubles above 2^53 hold only even integers here.
    const Case cases[] = {
        {"12", "十二"},         {"105.5", "一百零五点五"}, {"1010", "一千零一十"},
        {"100001", "十万零一"}, {"1000000", "一百万"},     {"-3", "负三"},
        {"3.05", "三点零五"},   {"0.5", "零点五"},         {"0", "零"},
        {"100000000", "一亿"},  {"1200000005", "十二亿零五"},
        {"100000000.5", "一亿点五"},
        {"123456789012.34", "一千二百三十四亿五千六百七十八万九千零一十二点三四"},
        {"1000000000000000", "一千万亿"},
        {"-9999999999999998", "负九千九百九十九万九千九百九十九亿九千九百九十九万九千九百九十八"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(DQChineseNumber(U(c.in)), U(c.out)) << c.in;
    // Past 10^16 a double has no digits left to word.
    for (const char *in : {"abc", "1e16", "-1e16", "1e300"})
        EXPECT_THROW(DQChineseNumber(U(in)), EConvertError) << in;
}

TEST(NumberWords, DigitsAndSingleDigits)
{
    EXPECT_EQ(DQNumToBig(2015), U("二○一五"));
    EXPECT_EQ(DQNumToBig(0), U("○"));
    // Outer blanks are dropped, but a leading zero is a digit and stays.
    EXPECT_EQ(DQSmallToBig(U(" 2015 ")), U("贰零壹伍"));
    EXPECT_EQ(DQSmallToBig(U("0120")), U("零壹贰零"));
    for (const char *in : {"20a", "1-2", "-5", "1.5", "-0.25", "-", "1E-7", "１２"})
        EXPECT_THROW(DQSmallToBig(U(in)), EConvertError) << in;
    // Positions count from 1 at the units digit leftwards: in 123.5 position 1 is 3 and position 2
    // is 2.
    EXPECT_EQ(DQSinglNumToBig(123.5, 2), U("贰"));
    EXPECT_EQ(DQSinglNumToBig(123.5, 1), U("叁"));
    EXPECT_EQ(DQSinglNumToBig(123.5, 5), QString());
    EXPECT_EQ(DQSinglNumToBig(123.5, 0), QString());
    EXPECT_EQ(DQSinglNumToBig(-123.5, 4), QString()) << "the sign is no digit";
    EXPECT_EQ(DQSinglNumToBig(120, 2), U("贰")) << "whole numbers count from their last digit";
}

TEST(NumberWords, English)
{
    EXPECT_EQ(DQNumToLetters(21), QStringLiteral("twenty-one"));
    EXPECT_EQ(DQNumToLetters(1234.5), QStringLiteral("one thousand and two hundred thirty-four and Cents fifty"));
    EXPECT_EQ(DQNumToLetters(0.25), QStringLiteral("25/100"));
    // The trailing blank is part of the expected text.
    EXPECT_EQ(DQNumToLetters(100), QStringLiteral("one hundred "));
    EXPECT_EQ(DQNumToLetters(2000000), QStringLiteral("two million and "));
    EXPECT_EQ(DQNumToLetters(-1), QString());
    // 4294967296 is 2^32, one more than an unsigned 32-bit integer holds.
    EXPECT_EQ(DQNumToLetters(4294967296.0), QString());
    EXPECT_EQ(DQMonth_EnglishShort(1), QStringLiteral("Jan"));
    EXPECT_EQ(DQMonth_EnglishLong(12), QStringLiteral("December"));
    EXPECT_EQ(DQMonth_EnglishShort(13), QString());
    EXPECT_EQ(DQMonth_EnglishLong(0), QString());
}
