/*
 * Checks how display formats are parsed and then applied. Parsing cuts a kind letter and pattern
 * out of a format string, or out of the suffix of an expression, into a TDQFormat and the
 * remaining pattern. That pair then goes with a Variant to DQFormatValue, whose text is compared.
 * Kinds 1 to 4 are number, date, time and boolean, and the variant picks a preset or the custom
 * pattern.
 */
#include <gtest/gtest.h>

#include "report/model/DisplayFormat.h"
#include "tests/support/Utf8Text.h"

namespace {

TDQFormat Fmt(int kind, int variant, int decimals = 0, char16_t sep = u'.')
{
    TDQFormat f;
    f.FormatIndex1 = uint8_t(kind);
    f.FormatIndex2 = uint8_t(variant);
    f.FormatPercent = uint8_t(decimals);
    f.FormatdelimiterChar = sep;
    return f;
}

} // namespace

TEST(DisplayFormat, KindLetter)
{
    struct Case { const char *in; int kind, variant; const char *rest; };
    const Case cases[] = {
        {"N#,##0.00", 1, 4, "#,##0.00"}, {"5", 1, 4, ""},   {"dyyyy", 2, 7, "yyyy"},
        {"Thh:nn", 3, 4, "hh:nn"},       {"bNo;Yes", 4, 4, "No;Yes"}, {"xyz", 9, 9, "xyz"},
    };
    for (const Case &c : cases) {
        QString s = U(c.in);
        // Kind and variant start at 9, which no known letter yields, so a field left untouched
        // shows. "xyz" has no kind letter and must keep 9, 9 and its whole text.
        TDQFormat f = Fmt(9, 9, 3, u',');
        DQGetFormatStr_1(s, f);
        EXPECT_EQ(f.FormatIndex1, c.kind) << c.in;
        EXPECT_EQ(f.FormatIndex2, c.variant) << c.in;
        EXPECT_EQ(f.FormatPercent, 3) << "decimals unchanged";
        EXPECT_EQ(s, U(c.rest)) << c.in;
    }
    QString empty;
    // Empty text resets kind and variant to 0 and the separator from comma to dot, but the 4
    // decimals survive.
    TDQFormat f = Fmt(2, 3, 4, u',');
    DQGetFormatStr_1(empty, f);
    EXPECT_EQ(f, Fmt(0, 0, 4, u'.'));
}

TEST(DisplayFormat, ExpressionSuffixOverridesTheView)
{
    const TDQViewFormat view{Fmt(2, 1), QStringLiteral("yyyy")};
    QString expr = QStringLiteral("Orders.Amount #N0.00");
    QString fmtStr;
    TDQFormat f;
    // The suffix after # wins over the view: N gives kind 1, variant 4, and 0.00 remains as the
    // pattern. The expression is edited in place and also loses the space before the suffix.
    DQGetFormatStr(&view, expr, fmtStr, f);
    EXPECT_EQ(expr, QStringLiteral("Orders.Amount"));
    EXPECT_EQ(fmtStr, QStringLiteral("0.00"));
    EXPECT_EQ(f, Fmt(1, 4, 0, u'.'));

    QString e2 = QStringLiteral("[Date] :dyyyy");
    // A suffix can also open with a colon, and the view may be null when the expression brings its
    // own format.
    DQGetFormatStr(nullptr, e2, fmtStr, f);
    EXPECT_EQ(e2, QStringLiteral("[Date]"));
    EXPECT_EQ(fmtStr, QStringLiteral("yyyy"));
    EXPECT_EQ(f.FormatIndex1, 2);

    QString e3 = QStringLiteral("Plain");
    DQGetFormatStr(&view, e3, fmtStr, f);
    EXPECT_EQ(e3, QStringLiteral("Plain"));
    EXPECT_EQ(fmtStr, QStringLiteral("yyyy"));
    EXPECT_EQ(f, Fmt(2, 1));

    // A single digit: kind number with an empty float pattern.
    QString e4 = QStringLiteral("X #5");
    DQGetFormatStr(nullptr, e4, fmtStr, f);
    EXPECT_EQ(fmtStr, QString());
    EXPECT_EQ(f.FormatIndex1, 1);
    EXPECT_EQ(DQFormatValue(Variant(3.5), f, fmtStr), FormatFloat(QString(), 3.5));
}

TEST(DisplayFormat, Numbers)
{
    // Variants 1 and 3 pad to the given decimals, and 2 and 3 group thousands, so 1234.5 with 2
    // decimals gives 1234.5, 1234.50, 1,234.5 and 1,234.50 in turn. Variant 4 follows the pattern
    // instead.
    struct Case { TDQFormat f; const char *fs; double v; const char *out; };
    const Case cases[] = {
        {Fmt(1, 0, 2), "", 1234.5, "1234.5"},
        {Fmt(1, 1, 2), "", 1234.5, "1234.50"},
        {Fmt(1, 2, 2), "", 1234.5, "1,234.5"},
        {Fmt(1, 3, 2), "", 1234.5, "1,234.50"},
        {Fmt(1, 1, 2, u','), "", 1.5, "1,50"},
        {Fmt(1, 4), "F3", 2.5, "2.500"},
        {Fmt(1, 4), "N1", 12345.0, "12,345.0"},
        {Fmt(1, 4), "0.00", 7.0, "7.00"},
        {Fmt(1, 4), "Fx", 7.0, "7"}, // a bad count falls back to the plain text
    };
    for (const Case &c : cases)
        EXPECT_EQ(DQFormatValue(Variant(c.v), c.f, U(c.fs)), U(c.out)) << c.fs << " " << c.v;
    EXPECT_EQ(DQFormatValue(Variant(QStringLiteral("abc")), Fmt(1, 1, 2), QString()), QStringLiteral("abc"));
}

TEST(DisplayFormat, DatesTimesBooleans)
{
    const double d = EncodeDate(2024, 3, 5) + EncodeTime(14, 7, 9, 0);
    EXPECT_EQ(DQFormatValue(Variant::FromDate(d), Fmt(2, 1), QString()), QStringLiteral("2024.03.05"));
    EXPECT_EQ(DQFormatValue(Variant::FromDate(d), Fmt(2, 2), QString()), U("2024年03月05日"));
    EXPECT_EQ(DQFormatValue(Variant::FromDate(d), Fmt(2, 4), QString()), QStringLiteral("2024/03/05"));
    EXPECT_EQ(DQFormatValue(Variant::FromDate(d), Fmt(2, 7), QStringLiteral("yyyy/m/d")), QStringLiteral("2024/3/5"));
    // Under the date kind, text that reads as a date is converted first; under the time kind
    // below, the same text comes back unchanged.
    EXPECT_EQ(DQFormatValue(Variant(QStringLiteral("2024-3-5")), Fmt(2, 1), QString()), QStringLiteral("2024.03.05"));
    EXPECT_EQ(DQFormatValue(Variant::FromDate(d), Fmt(3, 0), QString()), QStringLiteral("14:07:09"));
    EXPECT_EQ(DQFormatValue(Variant::FromDate(d), Fmt(3, 4), QStringLiteral("h:nn")), QStringLiteral("14:07"));
    EXPECT_EQ(DQFormatValue(Variant(QStringLiteral("2024-3-5")), Fmt(3, 0), QString()), QStringLiteral("2024-3-5"));

    EXPECT_EQ(DQFormatValue(Variant(1), Fmt(4, 1), QString()), QStringLiteral("Yes"));
    EXPECT_EQ(DQFormatValue(Variant(0), Fmt(4, 1), QString()), QStringLiteral("No"));
    // Without a semicolon the pattern is the text for true alone, so false gives an empty string.
    EXPECT_EQ(DQFormatValue(Variant(true), Fmt(4, 4), QStringLiteral("on")), QStringLiteral("on"));
    EXPECT_EQ(DQFormatValue(Variant(false), Fmt(4, 4), QStringLiteral("on")), QString());
}

// A day number outside 0001-01-01 .. 9999-12-31 is no date: it prints as
// its own text, as any value that cannot be formatted does; the first and
// last days of the calendar still format.
TEST(DisplayFormat, DayNumbersBeyondTheCalendarPrintAsTheyStand)
{
    // Day 2958465 is 9999-12-31. Half a day more is noon of that day and still formats, while one
    // whole day more prints as 2958466.
    const struct
    {
        Variant Value;
        int Kind;
        const char *Expected;
    } cases[] = {
        {Variant(1e15), 2, "1E15"},
        {Variant(-1e15), 2, "-1E15"},
        {Variant(1e15), 3, "1E15"},
        {Variant::FromDate(EncodeDate(9999, 12, 31) + 0.5), 2, "9999.12.31"},
        {Variant::FromDate(EncodeDate(1, 1, 1)), 2, "0001.01.01"},
        {Variant(EncodeDate(9999, 12, 31) + 1), 2, "2958466"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(DQFormatValue(c.Value, Fmt(c.Kind, 7), QStringLiteral("yyyy.mm.dd")).toStdString(), c.Expected)
            << VarToStr(c.Value).toStdString();
}

// Currency values format from their fixed-point form: no digit goes
// through a double.
TEST(DisplayFormat, CurrencyKeepsEveryDigit)
{
    const Variant big = Variant::FromCurrency(9999999999999999LL); // 999999999999.9999
    EXPECT_EQ(DQFormatValue(big, Fmt(1, 7), QStringLiteral("#,##0.0000")), QStringLiteral("999,999,999,999.9999"));
    EXPECT_EQ(DQFormatValue(big, Fmt(1, 7), QStringLiteral("F4")), QStringLiteral("999999999999.9999"));
    // The raw integer counts ten-thousandths. Doubles of this size lie 0.125 apart, so a trip
    // through one would turn .5807 into .6250.
    EXPECT_EQ(DQFormatValue(Variant::FromCurrency(-9223372036854775807LL), Fmt(1, 7), QStringLiteral("0.0000")),
              QStringLiteral("-922337203685477.5807"));
}

TEST(DisplayFormat, EmptyNullTextAndUnknownKinds)
{
    EXPECT_EQ(DQFormatValue(Variant(), Fmt(1, 1, 2), QString()), QString());
    EXPECT_EQ(DQFormatValue(Variant::Null(), Fmt(0, 0), QString()), QString());
    EXPECT_EQ(DQFormatValue(Variant::FromString(QStringLiteral("  "), varString), Fmt(1, 1, 2), QString()),
              QStringLiteral("  "));
    // Kind 0 yields the plain text, but the unknown kind 5 yields an empty string rather than
    // falling back to it.
    EXPECT_EQ(DQFormatValue(Variant(12), Fmt(0, 0), QString()), QStringLiteral("12"));
    EXPECT_EQ(DQFormatValue(Variant(12), Fmt(5, 0), QString()), QString());
}

TEST(DisplayFormat, SettingsArePassedNotShared)
{
    TFormatSettings fs = DQFormatSettings();
    fs.DecimalSeparator = u'!';
    // The comma in the format beats the ! in the settings passed in. Changing fs must leave the
    // shared settings alone, since fs is a copy.
    EXPECT_EQ(DQFormatValue(Variant(1.5), Fmt(1, 1, 1, u','), QString(), fs), QStringLiteral("1,5"));
    EXPECT_EQ(DQFormatSettings().DecimalSeparator, u'.');
    EXPECT_EQ(FloatToStr(1.5), QStringLiteral("1.5"));
}
