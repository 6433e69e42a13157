/*
 * Turns amounts and numbers into Chinese or English words, with month names and single digits by
 * table lookup. The capital money form reads integer digits from right to left in groups of four,
 * while the lower-case form prints a double into a fixed twelve-character field and reads it from
 * left to right. LowerAny splits values from 10^8 up, so that LowerWords gets one eight-digit
 * group at a time. The functions share constant tables only and can be called in any order.
 */
#include "report/model/NumberWords.h"

#include <cmath>

#include "platform/core/Rounding.h"

namespace {

// The order is fixed because callers compute indexes: 0 to 9 are digits, 9 + p gives 拾, 佰, 仟 for p
// = 1 to 3, and 12 + g gives 万, 亿, 兆 for g = 1 to 3.
const char16_t *const ChineseNumeric[23] = {
    u"零", u"壹", u"贰", u"叁", u"肆", u"伍", u"陆", u"柒", u"捌", u"玖", u"拾", u"佰",
    u"仟", u"万", u"亿", u"兆", u"元", u"角", u"分", u"厘", u"点", u"负", u"整",
};

QString Num(int i) { return QString::fromUtf16(ChineseNumeric[i]); }

const char16_t LowerDigits[] = u"零一二三四五六七八九";
// Units of the nine integer places of the twelve-character form; the units
// place gets a placeholder that the decimal point removes.
const char16_t LowerUnits[] = u"亿千百十万千百十";
constexpr QChar Placeholder = u'\x01';

// Entry i holds the word for i + 1. Zero has no entry, so it must be ruled out before indexing.
const char *const Numbers[19] = {"one", "two", "three", "four", "five", "six", "seven", "eight", "nine", "ten",
                                 "eleven", "twelve", "thirteen", "fourteen", "fifteen", "sixteen", "seventeen",
                                 "eighteen", "nineteen"};
const char *const Tenths[9] = {"ten", "twenty", "thirty", "forty", "fifty", "sixty", "seventy", "eighty", "ninety"};

const char *const ShortMonths[12] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                     "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
const char *const LongMonths[12] = {"January", "February", "March",     "April",   "May",      "June",
                                    "July",    "August",   "September", "October", "November", "December"};

// The twelve-character rule for 0 <= value < 10^8 (the Chinese numerals of
// the integer places, the point and two decimals).
QString LowerWords(double Value)
{
    // The field puts the units at position 9, the point at 10 and the decimals at 11 and 12, so
    // the position alone selects the unit. In 105.50 the digits 1, 0, 5 stand at 7, 8, 9.
    const QString s = Format(QStringLiteral("%12.2f"), {Value});
    QString result;
    int zeros = 0;
    for (int pos = 1; pos <= 10 && pos <= s.size(); ++pos) {
        const QChar c = s[pos - 1];
        if (c == u' ')
            continue;
        if (c == u'.') {
            // Drops the placeholder of a non-zero units digit or the 零 of trailing zeros: 一百零
            // becomes 一百, and 0 becomes an empty text that the callers must handle.
            if (!result.isEmpty())
                result.chop(1);
            // Marks that the point was passed; a run of zeros in nine integer places cannot count
            // this far.
            zeros = 15;
            continue;
        }
        const int d = c.unicode() - u'0';
        if (d != 0) {
            zeros = 0;
            result += QChar(LowerDigits[d]);
            result += pos <= 8 ? QChar(LowerUnits[pos - 1]) : Placeholder;
            continue;
        }
        // 万 has to be written even when its own digit is zero, and before a pending 零: for
        // 1000005, 一百零 turns into 一百万零 and ends as 一百万零五.
        if (pos == 5) {
            if (result.endsWith(QChar(u'零'))) {
                result.chop(1);
                result += QStringLiteral("万零");
            } else {
                result += QChar(u'万');
            }
        }
        // Only the first zero of a run is written.
        if (zeros == 0)
            result += QChar(u'零');
        ++zeros;
    }
    const QChar d1 = s.size() >= 11 ? s[10] : QChar(u'0');
    const QChar d2 = s.size() >= 12 ? s[11] : QChar(u'0');
    // A zero tenth is spoken only when a hundredth follows: 0.05 gives 点零五, 0.50 gives 点五.
    if (d1 == u'0' && d2 != u'0') {
        result += QStringLiteral("点零");
        result += QChar(LowerDigits[d2.unicode() - u'0']);
    } else if (d1 != u'0') {
        if (zeros == 15)
            result += QChar(u'点');
        result += QChar(LowerDigits[d1.unicode() - u'0']);
        if (d2 != u'0')
            result += QChar(LowerDigits[d2.unicode() - u'0']);
    }
    return result;
}

// Lower-case numerals stop below 10^16: two groups of eight digits joined
// by 亿, as many digits as a double holds.
constexpr double MaxLower = 1e16;

// Any value from 0 below MaxLower: the hundred-millions and above are
// worded on their own and joined with 亿, so no place is lost and no 万
// follows 亿 directly.
QString LowerAny(double Value)
{
    if (Value < 1e8)
        return LowerWords(Value);
    // The whole part and the hundredths apart (both exact), so that rounding
    // cannot carry digits from one group into the other.
    const double intPart = std::floor(Value);
    auto whole = static_cast<int64_t>(intPart);
    int cents = static_cast<int>(std::nearbyint((Value - intPart) * 100));
    // A fraction such as 0.999 rounds to 100 hundredths, which must carry into the whole part
    // before it is split.
    if (cents == 100) {
        ++whole;
        cents = 0;
    }
    const int64_t high = whole / 100000000;
    const int64_t low = whole % 100000000;
    const double rest = static_cast<double>(low) + cents / 100.0;
    QString result = LowerWords(static_cast<double>(high)) + QChar(u'亿');
    if (low >= 1) {
        // The lower group does not fill its eight places, so the gap is read as 零: 100000005.5
        // gives 一亿零五点五.
        if (low < 10000000)
            result += QChar(u'零');
        result += LowerWords(rest);
    } else if (cents > 0) {
        result += LowerWords(rest); // starts with 点
    }
    return result;
}

// Words the leading group and recurses on the remainder: 1234 gives "one thousand and two hundred
// thirty-four". Zero yields an empty text, which ends the recursion.
QString EnglishWords(int64_t n)
{
    if (n <= 0)
        return QString();
    if (n < 20)
        return QLatin1String(Numbers[n - 1]);
    if (n < 100) {
        QString s = QLatin1String(Tenths[n / 10 - 1]);
        if (n % 10)
            s += u'-' + QLatin1String(Numbers[n % 10 - 1]);
        return s;
    }
    if (n < 1000)
        return QLatin1String(Numbers[n / 100 - 1]) + QStringLiteral(" hundred ") + EnglishWords(n % 100);
    if (n < 1000000)
        return EnglishWords(n / 1000) + QStringLiteral(" thousand and ") + EnglishWords(n % 1000);
    if (n < 1000000000)
        return EnglishWords(n / 1000000) + QStringLiteral(" million and ") + EnglishWords(n % 1000000);
    return EnglishWords(n / 1000000000) + QStringLiteral(" billion and ") + EnglishWords(n % 1000000000);
}

} // namespace

QString DQChineseNumeric(int Index)
{
    return Index >= 0 && Index < 23 ? Num(Index) : QString();
}

QString DQCurrToBIGNum(int64_t Amount)
{
    // Digits straight from the currency value, so large amounts keep their
    // fen (a double would lose them above 10^13).
    const bool negative = Amount < 0;
    // Negating in unsigned arithmetic also works for the smallest int64_t, whose magnitude does
    // not fit the signed type.
    const uint64_t abs = negative ? uint64_t(0) - uint64_t(Amount) : uint64_t(Amount);
    const QString intDigits = QString::number(abs / 10000);
    QString decDigits = QStringLiteral("%1").arg(abs % 10000, 4, 10, QChar(u'0'));
    while (decDigits.endsWith(u'0'))
        decDigits.chop(1);

    QString result;
    // Starts as true so that zeros at the right end write no 零. It is carried across groups, so
    // 10005 gives 壹万零伍 with a single 零.
    bool prevZero = true;
    bool unitsZero = false;
    const qsizetype n = intDigits.size();
    for (qsizetype g = 0; g * 4 < n; ++g) {
        QString t;
        for (int p = 0; p < 4 && g * 4 + p < n; ++p) {
            const int d = intDigits[n - 1 - (g * 4 + p)].unicode() - u'0';
            if (d == 0) {
                if (g == 0 && p == 0)
                    unitsZero = true;
                // A zero in the last place of a group writes nothing itself; the gap shows through
                // a later place or the empty-group case below.
                if (!prevZero && p != 0)
                    t.prepend(Num(0));
                prevZero = true;
            } else {
                if (p > 0)
                    t.prepend(Num(9 + p));
                t.prepend(Num(d));
                prevZero = false;
            }
        }
        // A group of four zeros has no unit, but leaves one 零 between its neighbours: 100005000
        // gives 壹亿零伍仟.
        if (t.isEmpty()) {
            if (!result.isEmpty() && !result.startsWith(Num(0)))
                result.prepend(Num(0));
        } else {
            // The integer part has at most 15 digits, so g stays within 0 to 3 and the unit index
            // within 万 to 兆.
            result.prepend(t + (g == 0 ? QString() : Num(12 + static_cast<int>(std::min<qsizetype>(g, 3)))));
        }
    }
    if (!result.isEmpty())
        result += Num(16);
    if (!decDigits.isEmpty()) {
        // After a zero units digit the 零 is written here and a zero tenth is skipped below, so
        // 10.05 reads 壹拾元零伍分 and not 零零伍分.
        if (unitsZero)
            result += Num(0);
        for (qsizetype i = 0; i < decDigits.size(); ++i) {
            const int d = decDigits[i].unicode() - u'0';
            if (!(d == 0 && unitsZero))
                result += Num(d);
            if (i == 0 && d != 0)
                result += Num(17);
            else if (i == 1)
                result += Num(18);
            else if (i == 2)
                result += Num(19);
        }
    }
    // Reached only for amount 0, as any other amount has left an integer or decimal digit.
    if (result.isEmpty())
        result = Num(0);
    if (negative)
        result.prepend(Num(21));
    // Hundredths, halves to even.
    const uint64_t hundredths = abs / 100;
    const uint64_t rest = abs % 100;
    const uint64_t rounded = rest > 50 || (rest == 50 && (hundredths & 1)) ? hundredths + 1 : hundredths;
    // 整 closes the text when the rounded hundredths digit is zero: 1.50 has 150 hundredths and
    // gives 壹元伍角整, 1.05 has 105 and gets none.
    if (rounded % 10 == 0)
        result += Num(22);
    return result;
}

QString DQChineseNumber(const QString &Text, const TFormatSettings &Settings)
{
    double value = StrToFloat(Text, Settings);
    // The range check comes before LowerAny, whose cast to int64_t needs a finite value; this also
    // rejects NaN.
    if (!std::isfinite(value) || std::fabs(value) >= MaxLower)
        throw EConvertError(QStringLiteral("%1 is too large for Chinese numerals (they stop below 10^16)")
                                .arg(Trim(Text)));
    QString result;
    if (value < 0) {
        result = QChar(u'负');
        value = -value;
    }
    QString words = LowerAny(value);
    // LowerAny leaves out a zero integer part: 0 comes back empty and 0.5 as 点五, which becomes
    // 零点五.
    if (words.isEmpty())
        words = QChar(u'零');
    else if (words.startsWith(u'点'))
        words.prepend(QChar(u'零'));
    result += words;
    // A leading ten is read without 一, so 12 gives 十二. After 负 the text no longer starts with 一十
    // and stays whole.
    if (result.startsWith(QStringLiteral("一十")))
        result.remove(0, 1);
    return result;
}

QString DQSmallToBig(const QString &Text)
{
    // Digits only: a sign or a decimal point has no capital numeral here
    // (the money and number words say those).
    const QString s = Trim(Text);
    QString result;
    for (const QChar c : s) {
        if (c < u'0' || c > u'9')
            throw EConvertError(QStringLiteral("'%1' in '%2' is not a digit").arg(c).arg(s));
        result += Num(c.unicode() - u'0');
    }
    return result;
}

QString DQNumToBig(int64_t N)
{
    // Zero is ○ here, not 零. A minus sign is no digit and is kept as it is.
    static const char16_t digits[] = u"○一二三四五六七八九十";
    const QString s = QString::number(N);
    QString result;
    for (QChar c : s)
        result += c.isDigit() ? QChar(digits[c.unicode() - u'0']) : c;
    return result;
}

QString DQSinglNumToBig(double Value, int Index)
{
    if (Index <= 0)
        return QString();
    const QString s = FloatToStr(Value);
    // A whole number has no point: its units digit is the last one.
    qsizetype point = s.indexOf(u'.');
    // In exponent form a character's distance from the point is not its decimal place.
    if (s.contains(u'E'))
        return QString();
    if (point < 0)
        point = s.size();
    // For 123.45 the point is at 3, so index 1 picks 3 and index 3 picks 1; index 4 falls before
    // the text. A minus sign is caught by the digit test.
    const qsizetype at = point - Index;
    if (at < 0 || !s[at].isDigit())
        return QString();
    return Num(s[at].unicode() - u'0');
}

QString DQNumToLetters(double Value)
{
    // Written as a negated comparison so that NaN is refused too.
    if (!(Value >= 0) || Value > 4294967295.99)
        return QString();
    const int64_t n = static_cast<int64_t>(std::trunc(Value));
    const double frac = Value - static_cast<double>(n);
    QString result = EnglishWords(n);
    if (frac != 0) {
        const int64_t cents = Round(frac * 100);
        // Without whole units the cents are given as a fraction: 0.5 becomes "50/100".
        if (!result.isEmpty())
            result += QStringLiteral(" and Cents ") + EnglishWords(cents);
        else
            result = QString::number(cents) + QStringLiteral("/100");
    }
    return result;
}

QString DQMonth_EnglishShort(int Month)
{
    // Months outside 1 to 12 give an empty text.
    return Month >= 1 && Month <= 12 ? QString::fromLatin1(ShortMonths[Month - 1]) : QString();
}

QString DQMonth_EnglishLong(int Month)
{
    return Month >= 1 && Month <= 12 ? QString::fromLatin1(LongMonths[Month - 1]) : QString();
}
