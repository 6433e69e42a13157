/*
 * Turns numbers, dates and booleans into text and back, with the small string helpers that go with
 * it (trimming, case, comparison, quoting, replacing). Doubles and currency amounts are formatted
 * through one decimal form: a digit string with an exponent, rounded in decimal and then laid out
 * by a fixed style or by a pattern. Dates are split into a day number and milliseconds, decoded
 * into parts, and written by a pattern walker. Parsing runs the other way, with scanners that move
 * a position along the text; the Try functions report failure as false and their throwing
 * counterparts turn that into EConvertError. Separators, names and date patterns come from the
 * TFormatSettings passed in.
 */
#include "platform/core/SysUtils.h"

#include <QDateTime>

#include <algorithm>
#include <charconv>
#include <climits>
#include <cstring>
#include <cmath>
#include <limits>
#include <string>

#include "platform/core/Rounding.h"

namespace {

// ---------------------------------------------------------------------------
// Decimal digits of a value, the common ground of every number formatter.
// The value is 0.Digits x 10^Exponent; Digits has no leading or trailing
// zeros and is empty for zero.

struct TDecimal
{
    // Unless the kind is Finite the other fields say nothing: the sign of an infinity is in the
    // kind itself. Formatters must test Special before they read digits.
    enum Kind : uint8_t { Finite, NaN, PosInf, NegInf };
    Kind Special = Finite;
    bool Negative = false;
    std::string Digits;
    // 1234.5 is held as "12345" with Exponent 4, and 0.05 as "5" with Exponent -1. A positive
    // Exponent is thus the number of digits before the point.
    int Exponent = 0;

    // A negative value rounded away to nothing is zero here although Negative stays true. The
    // formatters pair Negative with this test so that they do not write "-0".
    bool IsZero() const { return Special == Finite && Digits.empty(); }
};

// Passed to RoundDecimal as its decimals to round by significant digits alone; it is recognised by
// value and not added to the exponent.
constexpr int NoDecimalLimit = INT_MAX;
// Doubles are formatted from 18 significant digits, as the platform's
// extended-precision formatter sees them; currency values are exact.
constexpr int DoublePrecision = 18;
// Nineteen digits hold any int64_t (the largest is 9223372036854775807), so rounding to this many
// significant digits changes no currency value. The pattern formatter also recognises currency by
// this number, so it must differ from DoublePrecision.
constexpr int CurrencyPrecision = 19;
// Bound on the widths, precisions and argument indexes read from a Format directive. It keeps the
// running sum in readNumber far from overflow and limits the padding one directive can ask for.
constexpr int MaxFormatNumber = 1000000;

// Restores the rule that Digits has no trailing zeros after a conversion or a rounding. A value of
// zeros alone ends with empty Digits, and its Exponent is reset so that it has no integer places
// left.
void StripTrailingZeros(TDecimal &d)
{
    while (!d.Digits.empty() && d.Digits.back() == '0')
        d.Digits.pop_back();
    if (d.Digits.empty())
        d.Exponent = 0;
}

// The value is printed in scientific notation with 18 significant digits and taken apart again.
// For 1234.5 the text is 1.23450000000000000e+03: its digits, without the point, are stripped to
// "12345" and the exponent 3 becomes Exponent 4.
TDecimal DecimalFromDouble(double v)
{
    TDecimal d;
    if (std::isnan(v)) {
        d.Special = TDecimal::NaN;
        return d;
    }
    if (std::isinf(v)) {
        d.Special = v > 0 ? TDecimal::PosInf : TDecimal::NegInf;
        return d;
    }
    // signbit also catches negative zero, which leaves here with Negative set and no digits.
    d.Negative = std::signbit(v);
    if (v == 0)
        return d;
    // One digit, a point, 17 decimals and a signed exponent of at most three digits fit in the
    // buffer with room to spare, so the result code needs no test.
    char buf[64];
    const auto res = std::to_chars(buf, buf + sizeof buf, std::fabs(v), std::chars_format::scientific,
                                   DoublePrecision - 1);
    const std::string text(buf, res.ptr);
    const size_t e = text.find('e');
    d.Digits.push_back(text[0]);
    for (size_t i = 2; i < e; ++i)
        d.Digits.push_back(text[i]);
    // Scientific notation has the point after the first digit and TDecimal has it before, hence
    // the extra one.
    d.Exponent = std::stoi(text.substr(e + 1)) + 1;
    StripTrailingZeros(d);
    return d;
}

// The shortest round-trip form of |v| in scientific notation: its digits
// (N of them, at most fifteen) and the power of ten of the first. False
// when the value is zero, subnormal or not finite or needs more digits.
bool ShortestDigits(double v, char (&Digits)[15], int &N, int &Exponent)
{
    if (!std::isnormal(v))
        return false;
    // Values of a modest size with at most four decimals (amounts,
    // measures): the nearest whole number of units of the k-th decimal is
    // the only k-decimal form near enough to give the value back (the
    // value's spacing there is under a quarter of a unit), and it does when
    // dividing it by 10^k, which rounds as reading the form does, gives the
    // value; the first k that does gives the fewest digits.
    if (const double a = std::fabs(v); a < 1e11) {
        static constexpr double Scale[] = {1, 10, 100, 1000, 10000};
        for (int k = 0; k < 5; ++k) {
            // For 12.5 the whole number is 12 at k = 0, and 12 / 1 is not 12.5; at k = 1 it is
            // 125, and 125 / 10 gives the value back. A result below 1 has no digit to show at
            // this scale, so the next one is tried.
            const double r = std::nearbyint(a * Scale[k]);
            if (r < 1 || r / Scale[k] != a)
                continue;
            // r / 10^k equals a value below 1e11 and k is at most 4, so r is below 1e15 and has at
            // most the fifteen digits that Digits can take. They come out last digit first.
            char rev[16] = {};
            int count = 0;
            for (uint64_t w = static_cast<uint64_t>(r); w != 0; w /= 10)
                rev[count++] = char('0' + w % 10);
            // The first digit of r stands count - 1 places above its last one, which is k places
            // after the point. For 125 and k = 1 that is 3 - 1 - 1 = 1, so 1.25 x 10^1.
            Exponent = count - 1 - k;
            // Zeros at the end of a whole number are at the front of rev and are skipped there:
            // 1200 leaves "12" with exponent 3.
            int first = 0;
            while (first < count && rev[first] == '0')
                ++first;
            N = 0;
            for (int i = count - 1; i >= first; --i)
                Digits[N++] = rev[i];
            return true;
        }
    }
    // Without a precision argument to_chars writes the fewest digits that read back as the same
    // double.
    char buf[40];
    const auto res = std::to_chars(buf, buf + sizeof buf, std::fabs(v), std::chars_format::scientific);
    if (res.ec != std::errc())
        return false;
    const char *p = buf;
    const char *end = res.ptr;
    N = 0;
    Digits[N++] = *p++;
    if (p < end && *p == '.')
        for (++p; p < end && *p != 'e'; ++p) {
            // A sixteenth digit makes the form too long. Digits and N are then partly filled and
            // must not be used.
            if (N == 15)
                return false;
            Digits[N++] = *p;
        }
    if (p == end || *p != 'e')
        return false;
    ++p;
    // from_chars accepts a minus sign but no plus, so the plus that to_chars writes is stepped
    // over.
    if (p < end && *p == '+')
        ++p;
    return std::from_chars(p, end, Exponent).ec == std::errc();
}

// The digits of a normal double whose shortest round-trip form has at most
// maxSig significant digits. They are what DecimalFromDouble followed by
// RoundDecimal to maxSig digits gives: the value lies within 2^-53 of that
// form, relative to its size, so within a ninth of a unit of the maxSig-th
// digit, and neither rounding can move it off. The shortest form is much
// cheaper to find than 18 exact digits. False (d unspecified) when the
// form is longer or the value is zero, subnormal or not finite.
bool ShortDecimalFromDouble(double v, int maxSig, TDecimal &d)
{
    char digits[15];
    int n = 0;
    int exponent = 0;
    // With more than fifteen digits asked for, the true expansion of the double can differ from
    // its shortest form in the digits shown, so such requests are left to the full conversion.
    if (maxSig > 15 || !ShortestDigits(v, digits, n, exponent) || n > maxSig)
        return false;
    d.Digits.assign(digits, n);
    d.Special = TDecimal::Finite;
    d.Negative = std::signbit(v);
    d.Exponent = exponent + 1;
    StripTrailingZeros(d);
    return true;
}

// A currency value is a count of 1/10000, so the point lies four places from the end of its
// digits: 12345 gets Exponent 1 and reads 1.2345, while 5 gets Exponent -3 and reads 0.0005.
// Nothing is rounded.
TDecimal DecimalFromCurrency(int64_t c)
{
    TDecimal d;
    d.Negative = c < 0;
    // Negating as unsigned also works for the lowest int64_t, whose magnitude has no signed
    // counterpart.
    const uint64_t mag = c < 0 ? 0 - static_cast<uint64_t>(c) : static_cast<uint64_t>(c);
    if (mag == 0)
        return d;
    d.Digits = std::to_string(mag);
    d.Exponent = static_cast<int>(d.Digits.size()) - 4;
    StripTrailingZeros(d);
    return d;
}

// Keeps at most maxSig significant digits and at most `decimals` digits after
// the point, rounding half away from zero at the last kept digit.
void RoundDecimal(TDecimal &d, int maxSig, int decimals)
{
    if (d.Special != TDecimal::Finite || d.Digits.empty())
        return;
    // The count of digits that stay, the smaller of the two limits. For 1234.567 with two decimals
    // it is 4 + 2 = 6: "1234567" is cut to "123456" and the 7 behind it rounds that up to
    // "123457".
    long long keep = maxSig;
    if (decimals != NoDecimalLimit)
        keep = std::min<long long>(keep, static_cast<long long>(d.Exponent) + decimals);
    if (keep >= static_cast<long long>(d.Digits.size()))
        return;
    // The first digit lies more than one place below the last kept decimal, so the value is under
    // half a unit there: 0.006 to one decimal has keep = -2 + 1 = -1 and becomes zero.
    if (keep < 0) {
        d.Digits.clear();
        d.Exponent = 0;
        return;
    }
    // keep may be 0 here. 0.06 to one decimal looks at the 6, is left with no digits, and the
    // carry below writes "1" with Exponent 0, which is 0.1.
    const bool up = d.Digits[static_cast<size_t>(keep)] >= '5';
    d.Digits.resize(static_cast<size_t>(keep));
    if (up) {
        // Nines turn to zeros while the carry runs left. When it leaves the front, as for 9.996 to
        // two decimals, a 1 goes before "000" and the exponent grows from 1 to 2, so the value is
        // 10; the zeros are stripped at the end.
        long long i = keep - 1;
        while (i >= 0 && d.Digits[static_cast<size_t>(i)] == '9') {
            d.Digits[static_cast<size_t>(i)] = '0';
            --i;
        }
        if (i < 0) {
            d.Digits.insert(d.Digits.begin(), '1');
            ++d.Exponent;
        } else {
            ++d.Digits[static_cast<size_t>(i)];
        }
    }
    StripTrailingZeros(d);
}

// Fixed texts that no format setting changes; a finite value gives an empty string.
QString SpecialText(const TDecimal &d)
{
    switch (d.Special) {
    case TDecimal::NaN: return QStringLiteral("NAN");
    case TDecimal::PosInf: return QStringLiteral("INF");
    case TDecimal::NegInf: return QStringLiteral("-INF");
    default: return {};
    }
}

// Places on either side of the stored digits read as zero, so callers can ask for positions before
// the first or after the last digit without a range test.
char DigitAt(const TDecimal &d, long long pos)
{
    return pos >= 0 && pos < static_cast<long long>(d.Digits.size()) ? d.Digits[static_cast<size_t>(pos)] : '0';
}

// The digits before the point: "12" with Exponent 4 gives 1200. A value below 1 has an Exponent of
// 0 or less and gives an empty string; the caller decides whether a 0 belongs there.
QString IntegerDigits(const TDecimal &d)
{
    QString s;
    for (long long i = 0; i < d.Exponent; ++i)
        s += QLatin1Char(DigitAt(d, i));
    return s;
}

// A separator follows a digit that has 3, 6, 9 and so on digits to its right: 1234567 becomes
// 1,234,567. The input must be bare digits, as a sign would be counted as one of them.
QString InsertThousands(const QString &digits, QChar sep)
{
    QString out;
    const qsizetype n = digits.size();
    for (qsizetype i = 0; i < n; ++i) {
        out += digits[i];
        const qsizetype left = n - 1 - i;
        if (left > 0 && left % 3 == 0)
            out += sep;
    }
    return out;
}

// minDigits is a minimum: a longer number is kept whole, and zero or a negative count adds
// nothing, which Format relies on when it passes -1 for a missing precision. Upper-casing matters
// for base 16.
QString PadNumber(uint64_t value, int minDigits, int base = 10)
{
    QString s = QString::number(value, base).toUpper();
    if (s.size() < minDigits)
        s.prepend(QString(minDigits - s.size(), u'0'));
    return s;
}

// The minimum width is held to four digits. Exponent 15 with minDigits 3 and forcePlus gives
// E+015; exponent -5 with minDigits 0 gives E-5.
QString ExponentText(int exponent, int minDigits, bool forcePlus)
{
    QString s = QStringLiteral("E");
    if (exponent < 0)
        s += u'-';
    else if (forcePlus)
        s += u'+';
    s += PadNumber(static_cast<uint64_t>(std::abs(exponent)), std::clamp(minDigits, 0, 4));
    return s;
}

// Fixed notation of an already rounded value, without sign.
QString FixedText(const TDecimal &d, int decimals, bool thousands, const TFormatSettings &fs)
{
    QString intPart = IntegerDigits(d);
    if (intPart.isEmpty())
        intPart = QStringLiteral("0");
    if (thousands)
        intPart = InsertThousands(intPart, fs.ThousandSeparator);
    if (decimals > 0) {
        intPart += fs.DecimalSeparator;
        // Places are counted from the point: 0.05 is "5" with Exponent -1, so two decimals ask for
        // positions -1 and 0 and get 0 and 5. Digits past the wanted decimals are dropped, which
        // is why the value must be rounded first.
        for (int i = 0; i < decimals; ++i)
            intPart += QLatin1Char(DigitAt(d, static_cast<long long>(d.Exponent) + i));
    }
    return intPart;
}

// num is the number without its sign, which shows through the choice of layout alone. An unknown
// CurrencyFormat is laid out like 0 and an unknown NegCurrFormat like 1. With the default
// settings, 1.50 becomes ￥1.50 and its negative ￥-1.50.
QString CurrencyText(const QString &num, bool negative, const TFormatSettings &fs)
{
    const QString &c = fs.CurrencyString;
    const QString sp = QStringLiteral(" ");
    if (!negative) {
        switch (fs.CurrencyFormat) {
        case 1: return num + c;
        case 2: return c + sp + num;
        case 3: return num + sp + c;
        default: return c + num;
        }
    }
    switch (fs.NegCurrFormat) {
    case 0: return u'(' + c + num + u')';
    case 1: return u'-' + c + num;
    case 2: return c + u'-' + num;
    case 3: return c + num + u'-';
    case 4: return u'(' + num + c + u')';
    case 5: return u'-' + num + c;
    case 6: return num + u'-' + c;
    case 7: return num + c + u'-';
    case 8: return u'-' + num + sp + c;
    case 9: return u'-' + c + sp + num;
    case 10: return num + sp + c + u'-';
    case 11: return c + sp + num + u'-';
    case 12: return c + sp + u'-' + num;
    case 13: return num + u'-' + sp + c;
    case 14: return u'(' + c + sp + num + u')';
    case 15: return u'(' + num + sp + c + u')';
    default: return u'-' + c + num;
    }
}

// The decimal is taken by value because rounding changes it. precision limits the significant
// digits; digits means decimals for the fixed, number and currency styles, but the least number of
// exponent digits for the general and exponent styles.
QString FloatToTextImpl(TDecimal d, TFloatFormat format, int precision, int digits, const TFormatSettings &fs)
{
    if (d.Special != TDecimal::Finite)
        return SpecialText(d);
    switch (format) {
    case TFloatFormat::ffGeneral: {
        RoundDecimal(d, precision, NoDecimalLimit);
        if (d.IsZero())
            return QStringLiteral("0");
        QString s = d.Negative ? QStringLiteral("-") : QString();
        // With precision 15, 0.0001 (Exponent -3) is written out and 0.00001 (Exponent -4) becomes
        // 1E-5; at the other end 1E14 is written out and 1E15 is not.
        if (d.Exponent > precision || d.Exponent < -3) {
            s += QLatin1Char(d.Digits[0]);
            if (d.Digits.size() > 1) {
                s += fs.DecimalSeparator;
                s += QString::fromLatin1(d.Digits.data() + 1, static_cast<qsizetype>(d.Digits.size() - 1));
            }
            return s + ExponentText(d.Exponent - 1, digits, false);
        }
        // Just enough decimals for the digits left after the integer part: 12.5 has three digits
        // and Exponent 2, so one decimal. Whole numbers such as 1200 would give a negative count
        // and get none.
        const int decimals = std::max(0, static_cast<int>(d.Digits.size()) - d.Exponent);
        return s + FixedText(d, decimals, false, fs);
    }
    case TFloatFormat::ffExponent: {
        // precision counts the digit before the point too, and missing digits are written as
        // zeros. 1234.5 with precision 3 and digits 3 gives 1.23E+003.
        RoundDecimal(d, precision, NoDecimalLimit);
        QString s = d.Negative && !d.IsZero() ? QStringLiteral("-") : QString();
        s += QLatin1Char(DigitAt(d, 0));
        if (precision > 1) {
            s += fs.DecimalSeparator;
            for (int i = 1; i < precision; ++i)
                s += QLatin1Char(DigitAt(d, i));
        }
        // Zero has Exponent 0, and taking one off would make it read E-001.
        return s + ExponentText(d.IsZero() ? 0 : d.Exponent - 1, digits, true);
    }
    case TFloatFormat::ffFixed:
    case TFloatFormat::ffNumber: {
        // Too many integer digits for the precision: the general form says it better.
        if (!d.IsZero() && d.Exponent > precision)
            return FloatToTextImpl(d, TFloatFormat::ffGeneral, precision, 0, fs);
        const int decimals = std::clamp(digits, 0, DoublePrecision);
        // Rounding can empty the digits, so the sign is decided after it: -0.001 with two decimals
        // gives 0.00.
        RoundDecimal(d, precision, decimals);
        const QString num = FixedText(d, decimals, format == TFloatFormat::ffNumber, fs);
        return d.Negative && !d.IsZero() ? u'-' + num : num;
    }
    case TFloatFormat::ffCurrency: {
        const int decimals = std::clamp(digits, 0, DoublePrecision);
        RoundDecimal(d, precision, decimals);
        return CurrencyText(FixedText(d, decimals, true, fs), d.Negative && !d.IsZero(), fs);
    }
    }
    return {};
}

// ---------------------------------------------------------------------------
// Number patterns ("#,##0.00;(#,##0.00);Zero").

QList<QString> SplitSections(const QString &fmt)
{
    // Quoted text is copied with its quotes, so a semicolon inside it does not split and
    // FormatNumberSection still sees the quotes. The list has one to three sections; a third
    // semicolon ends the scan and the rest is ignored.
    QList<QString> sections;
    QString current;
    QChar quote;
    for (QChar c : fmt) {
        if (!quote.isNull()) {
            if (c == quote)
                quote = QChar();
            current += c;
        } else if (c == u'\'' || c == u'"') {
            quote = c;
            current += c;
        } else if (c == u';') {
            sections << current;
            current.clear();
            if (sections.size() == 3)
                return sections;
        } else {
            current += c;
        }
    }
    sections << current;
    return sections;
}

// Works in two passes over one section. The first counts the digit places; the value is then
// rounded and cut into integer and fraction digits; the second copies the pattern and puts digits
// in those places. Both passes must treat quotes and the exponent alike, or digits land in the
// wrong places. withSign asks for a minus in front, for a negative value shown with the positive
// section.
QString FormatNumberSection(const QString &sec, const TDecimal &value, bool withSign, int maxPrecision,
                            const TFormatSettings &fs)
{
    // First pass: where the digits go.
    int intPlaces = 0, firstZero = -1, fracPlaces = 0, minFrac = 0, expDigits = 0;
    bool point = false, thousands = false, scientific = false;
    const qsizetype n = sec.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = sec[i];
        // A quote that is not closed runs to the end of the section, here and in the second pass.
        if (c == u'\'' || c == u'"') {
            const qsizetype close = sec.indexOf(c, i + 1);
            i = close < 0 ? n : close;
        } else if (c == u'0' || c == u'#') {
            if (!point) {
                if (c == u'0' && firstZero < 0)
                    firstZero = intPlaces;
                ++intPlaces;
            } else {
                ++fracPlaces;
                // The last 0 after the point sets the least number of decimals, even when # marks
                // stand before it.
                if (c == u'0')
                    minFrac = fracPlaces;
            }
        } else if (c == u'.') {
            point = true;
        } else if (c == u',') {
            thousands = true;
        } else if ((c == u'E' || c == u'e') && i + 1 < n && (sec[i + 1] == u'+' || sec[i + 1] == u'-')) {
            scientific = true;
            i += 2;
            while (i < n && sec[i] == u'0') {
                ++expDigits;
                ++i;
            }
            // What follows the exponent is literal text, so a 0 or # in it must not be counted as
            // a digit place.
            break;
        }
    }
    // The integer digits to show at least, from the first 0 up to the point: 1 for #,##0, 4 for
    // 0000, and 0 for #.##, which shows 0.5 as .5.
    const int minInt = firstZero < 0 ? 0 : intPlaces - firstZero;

    TDecimal d = value;
    QString intDigits, fracDigits;
    int exponent = 0;
    if (scientific) {
        // The places before and after the point together give the significant digits. 12345 in
        // 0.00E+00 has 3: the digits become 123, one stands before the point, the exponent is 5 -
        // 1 = 4, and the result is 1.23E+04.
        RoundDecimal(d, std::clamp(intPlaces + fracPlaces, 1, maxPrecision), NoDecimalLimit);
        if (d.IsZero()) {
            intDigits = QString(minInt, u'0');
        } else {
            exponent = d.Exponent - intPlaces;
            for (int i = 0; i < intPlaces; ++i)
                intDigits += QLatin1Char(DigitAt(d, i));
            for (long long i = intPlaces; i < static_cast<long long>(d.Digits.size()); ++i)
                fracDigits += QLatin1Char(d.Digits[static_cast<size_t>(i)]);
        }
    } else {
        // More than 18 digits before the point: the general form, as the
        // platform's formatter gives ("-1E300", not three hundred digits).
        if (d.Exponent > 18) {
            // The copy shows a minus only when withSign asks for it, since a section written for
            // negative values marks them in its own way.
            TDecimal v = value;
            v.Negative = withSign;
            return FloatToTextImpl(v, TFloatFormat::ffGeneral, maxPrecision == CurrencyPrecision ? CurrencyPrecision : 15, 0, fs);
        }
        RoundDecimal(d, maxPrecision, fracPlaces);
        intDigits = IntegerDigits(d);
        if (intDigits.size() < minInt)
            intDigits.prepend(QString(minInt - intDigits.size(), u'0'));
        for (int i = 0; i < fracPlaces; ++i)
            fracDigits += QLatin1Char(DigitAt(d, static_cast<long long>(d.Exponent) + i));
    }
    // Zeros in optional places are dropped down to the last 0 of the pattern: in 0.0# the value 2
    // has the decimals 00, keeps one and reads 2.0.
    while (fracDigits.size() > minFrac && fracDigits.endsWith(u'0'))
        fracDigits.chop(1);
    if (fracDigits.size() < minFrac)
        fracDigits += QString(minFrac - fracDigits.size(), u'0');

    // Second pass: lay the digits into the pattern.
    QString out;
    const qsizetype intLen = intDigits.size();
    // fromRight counts from the units digit, which is 0. The separator goes after the digit, so
    // places 3, 6 and so on get one.
    auto emitIntDigit = [&](qsizetype fromRight) {
        out += intDigits[intLen - 1 - fromRight];
        if (thousands && fromRight > 0 && fromRight % 3 == 0)
            out += fs.ThousandSeparator;
    };
    auto emitIntFrom = [&](qsizetype lowest) {
        for (qsizetype q = intLen - 1; q >= lowest; --q)
            emitIntDigit(q);
    };
    int intSeen = 0, fracSeen = 0;
    bool pointSeen = false, exponentDone = false;
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = sec[i];
        if (exponentDone) {
            // The first pass stopped at the exponent: what follows is text.
            if (c == u'\'' || c == u'"') {
                const qsizetype close = sec.indexOf(c, i + 1);
                const qsizetype end = close < 0 ? n : close;
                out += sec.mid(i + 1, end - i - 1);
                i = end;
            } else {
                out += c;
            }
        } else if (c == u'\'' || c == u'"') {
            const qsizetype close = sec.indexOf(c, i + 1);
            const qsizetype end = close < 0 ? n : close;
            out += sec.mid(i + 1, end - i - 1);
            i = end;
        } else if (c == u'0' || c == u'#') {
            if (!pointSeen) {
                // The first place also writes the digits that have no place of their own. With
                // #,##0 and 1234567 there are 4 places for 7 digits, so 1,23 is written first and
                // the places themselves then give 4,567.
                if (intSeen == 0)
                    emitIntFrom(intPlaces);
                const qsizetype fromRight = intPlaces - 1 - intSeen;
                // A place to the left of the number's first digit writes nothing; the zeros that 0
                // marks call for are already in intDigits.
                if (fromRight >= 0 && fromRight < intLen)
                    emitIntDigit(fromRight);
                ++intSeen;
            } else {
                if (fracSeen < fracDigits.size())
                    out += fracDigits[fracSeen];
                ++fracSeen;
            }
        } else if (c == u'.') {
            if (!pointSeen) {
                pointSeen = true;
                // With no integer places in front of it the point writes the integer digits
                // itself: .00 shows 12.3 as 12.30.
                if (intPlaces == 0)
                    emitIntFrom(0);
                // When no decimals are left the separator goes too, so 0.## shows 5 as 5.
                if (!fracDigits.isEmpty())
                    out += fs.DecimalSeparator;
            }
        } else if (c == u',') {
            // A flag, not a literal.
        } else if (scientific && (c == u'E' || c == u'e') && i + 1 < n && (sec[i + 1] == u'+' || sec[i + 1] == u'-')) {
            out += c;
            if (exponent < 0)
                out += u'-';
            else if (sec[i + 1] == u'+')
                out += u'+';
            // One to four digits at least, whatever the number of zeros in the pattern. With E- in
            // the pattern a positive exponent gets no sign.
            out += PadNumber(static_cast<uint64_t>(std::abs(exponent)), std::max(1, std::min(expDigits, 4)));
            // Lands on the last character of the exponent, which the loop's own increment then
            // passes.
            i += 1 + expDigits;
            exponentDone = true;
        } else {
            out += c;
        }
    }
    // Judged on the rounded value, so -0.001 in 0.00 reads 0.00 without a minus.
    const bool shownZero = d.IsZero();
    return withSign && !shownZero ? u'-' + out : out;
}

// Chooses the section by the value before rounding. A negative value takes the second section
// without a minus, so -5 in 0;(0) reads (5); when that section is missing or empty it takes the
// first one with a minus. A zero falls back to the first section in the same way when there is no
// third.
QString FormatNumberPattern(const QString &fmt, const TDecimal &value, int maxPrecision, const TFormatSettings &fs)
{
    if (value.Special != TDecimal::Finite)
        return SpecialText(value);
    const int generalPrecision = maxPrecision == CurrencyPrecision ? CurrencyPrecision : 15;
    if (fmt.isEmpty())
        return FloatToTextImpl(value, TFloatFormat::ffGeneral, generalPrecision, 0, fs);
    const QList<QString> sections = SplitSections(fmt);
    QString sec = sections[0];
    bool withSign = false;
    if (value.IsZero()) {
        if (sections.size() >= 3 && !sections[2].isEmpty())
            sec = sections[2];
    } else if (value.Negative) {
        if (sections.size() >= 2 && !sections[1].isEmpty())
            sec = sections[1];
        else
            withSign = true;
    }
    // Reached when the first section is the one chosen and is empty, as in ;(0) with a positive
    // value. The general form stands in for it.
    if (sec.isEmpty()) {
        TDecimal v = value;
        v.Negative = withSign;
        return FloatToTextImpl(v, TFloatFormat::ffGeneral, generalPrecision, 0, fs);
    }
    return FormatNumberSection(sec, value, withSign, maxPrecision, fs);
}

// ---------------------------------------------------------------------------
// Dates: day numbers since 1899-12-30 and the time of day in milliseconds.

constexpr int64_t DateDelta = 693594; // days from 0001-01-01 (day 1) to 1899-12-30
constexpr int64_t MSecsPerDay = 86400000;
// The first row is for common years and the second for leap years; months are counted from 0.
constexpr int MonthDays[2][12] = {{31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31},
                                  {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31}};

// Splits a date-time into its day number and time of day. The fraction is
// the time whatever the sign (-1.25 is 1899-12-29 06:00); a time that rounds
// to a full day moves on to the next day instead of reading 24:00.
bool SplitDateTime(double dt, int64_t &day, int64_t &msec)
{
    // Besides NaN and infinities this refuses day numbers so large that the year would no longer
    // fit an int further on.
    if (!std::isfinite(dt) || std::fabs(dt) > 1e9)
        return false;
    const double whole = std::trunc(dt);
    day = static_cast<int64_t>(whole);
    // Rounding to whole milliseconds absorbs the error of binary fractions, and it is also what
    // can bring the time up to a full day.
    msec = Round(std::fabs(dt - whole) * MSecsPerDay);
    if (msec >= MSecsPerDay) {
        msec -= MSecsPerDay;
        ++day;
    }
    return true;
}

// Takes whole periods off the day count: 146097 days are 400 years, 36524 a century, 1461 four
// years and 365 a year. The year is 1 plus the years taken off. Days before 0001-01-01 give zeros
// and false.
bool DecodeDayNumber(int64_t day, int &year, int &month, int &dom)
{
    int64_t t = day + DateDelta; // 1 = 0001-01-01
    if (t <= 0) {
        year = month = dom = 0;
        return false;
    }
    --t;
    int64_t y = 1 + (t / 146097) * 400;
    t %= 146097;
    int64_t i = t / 36524;
    int64_t d = t % 36524;
    // 400 years have one day more than four times 36524. On their last day, t = 146096, the
    // division gives 4 with 0 left, but the day still belongs to the fourth century, so it goes
    // back as i = 3 and d = 36524. The same correction serves the last day of a leap year below,
    // where 1460 / 365 gives 4.
    if (i == 4) {
        --i;
        d += 36524;
    }
    y += i * 100;
    i = d / 1461;
    d %= 1461;
    y += i * 4;
    i = d / 365;
    d %= 365;
    if (i == 4) {
        --i;
        d += 365;
    }
    y += i;
    const int leap = IsLeapYear(static_cast<int>(y)) ? 1 : 0;
    int m = 0;
    // d is the day of the year counted from 0, below 365 or, in a leap year, below 366, so the
    // loop stops at December at the latest.
    while (d >= MonthDays[leap][m]) {
        d -= MonthDays[leap][m];
        ++m;
    }
    year = static_cast<int>(y);
    month = m + 1;
    dom = static_cast<int>(d) + 1;
    return true;
}

int CurrentYear()
{
    return QDate::currentDate().year();
}

// The zeros stand for a value that could not be decoded; a Month or DayOfWeek of 0 makes the name
// lookups write nothing.
struct TDateParts
{
    int Year = 0, Month = 0, Day = 0, DayOfWeek = 0;
    int Hour = 0, Min = 0, Sec = 0, MSec = 0;
    bool HasTime = false;
};

// Reports no failure: a number that SplitDateTime refuses leaves every field zero, and a day
// before 0001-01-01 has zero date fields but its real time.
TDateParts PartsOf(double dt)
{
    TDateParts p;
    int64_t day = 0, ms = 0;
    if (!SplitDateTime(dt, day, ms))
        return p;
    // 1 is Sunday and 7 is Saturday, the order of the day names in the settings. Day 1 of the era
    // leaves 1 after division by 7 and gets 2, a Monday.
    if (DecodeDayNumber(day, p.Year, p.Month, p.Day))
        p.DayOfWeek = static_cast<int>(((day + DateDelta) % 7 + 7) % 7) + 1;
    // Lets the c format leave the time out at exactly midnight.
    p.HasTime = ms != 0;
    p.Hour = static_cast<int>(ms / 3600000);
    p.Min = static_cast<int>(ms / 60000 % 60);
    p.Sec = static_cast<int>(ms / 1000 % 60);
    p.MSec = static_cast<int>(ms % 1000);
    return p;
}

// ---------------------------------------------------------------------------
// Date-time patterns.

QChar AsciiUpper(QChar c)
{
    return c >= u'a' && c <= u'z' ? QChar(c.unicode() - 32) : c;
}

// Folds the text but not the word, so word must be given in upper case. A word that would run past
// the end of the text does not match.
bool MatchesAt(const QString &s, qsizetype pos, const char *word)
{
    const qsizetype len = static_cast<qsizetype>(std::strlen(word));
    if (pos + len > s.size())
        return false;
    for (qsizetype k = 0; k < len; ++k)
        if (AsciiUpper(s[pos + k]) != QLatin1Char(word[k]))
            return false;
    return true;
}

// Does an am/pm marker follow (outside quotes)? Then h and hh count 1 to 12.
bool TwelveHourAhead(const QString &fmt, qsizetype from)
{
    for (qsizetype i = from; i < fmt.size(); ++i) {
        const QChar c = fmt[i];
        if (c == u'\'' || c == u'"') {
            const qsizetype close = fmt.indexOf(c, i + 1);
            // An unclosed quote makes the rest of the pattern literal, so no marker can follow.
            if (close < 0)
                return false;
            i = close;
        } else if (MatchesAt(fmt, i, "AM/PM") || MatchesAt(fmt, i, "A/P") || MatchesAt(fmt, i, "AMPM")) {
            return true;
        }
    }
    return false;
}

// Walks the pattern once. Quoted text is copied, a run of the same letter in either case is one
// token whose length picks the form, and other characters are copied or replaced by the separators
// of the settings. Formats inside formats are expanded by a call to itself with the settings' text
// and depth + 1.
void AppendDateTime(QString &out, const QString &fmt, const TDateParts &p, const TFormatSettings &fs, int depth)
{
    // Nested formats (c, ddddd, t...) expand at most twice, so settings that
    // name themselves cannot recurse for ever.
    if (depth > 2)
        return;
    auto number = [&](int v, int width) { out += PadNumber(static_cast<uint64_t>(std::max(v, 0)), width); };
    // index starts at 1; the 0 of a date that could not be decoded writes nothing.
    auto name = [&](const QString *names, int count, int index) {
        if (index >= 1 && index <= count)
            out += names[index - 1];
    };
    // The last letter token. Separators, literals and quoted text leave it alone, so in h:mm the m
    // still follows an hour.
    QChar lastToken;
    const qsizetype n = fmt.size();
    qsizetype i = 0;
    while (i < n) {
        const QChar c = fmt[i];
        const QChar up = AsciiUpper(c);
        if (c == u'\'' || c == u'"') {
            const qsizetype close = fmt.indexOf(c, i + 1);
            const qsizetype end = close < 0 ? n : close;
            out += fmt.mid(i + 1, end - i - 1);
            // For an unclosed quote this is n + 1, which ends the loop.
            i = end + 1;
            continue;
        }
        qsizetype count = 1;
        // A is not in the list because its markers set their own length below; characters outside
        // the list are taken one at a time.
        if (QStringLiteral("YMDEGHNSZTC").contains(up)) {
            while (i + count < n && AsciiUpper(fmt[i + count]) == up)
                ++count;
        }
        bool token = true;
        switch (up.unicode()) {
        case u'Y':
            if (count <= 2)
                number(p.Year % 100, 2);
            else
                number(p.Year, 4);
            break;
        // In yyyy-mm hh:mm the first mm is the month and the second the minutes. n means minutes
        // wherever it stands.
        case u'M':
            // After an hour any run of m is the minutes, two digits at most.
            if (lastToken == u'H')
                number(p.Min, static_cast<int>(std::min<qsizetype>(count, 2)));
            else if (count <= 2)
                number(p.Month, static_cast<int>(count));
            else if (count == 3)
                name(fs.ShortMonthNames, 12, p.Month);
            else
                name(fs.LongMonthNames, 12, p.Month);
            break;
        case u'D':
            switch (count) {
            case 1:
            case 2: number(p.Day, static_cast<int>(count)); break;
            case 3: name(fs.ShortDayNames, 7, p.DayOfWeek); break;
            case 4: name(fs.LongDayNames, 7, p.DayOfWeek); break;
            case 5: AppendDateTime(out, fs.ShortDateFormat, p, fs, depth + 1); break;
            default: AppendDateTime(out, fs.LongDateFormat, p, fs, depth + 1); break;
            }
            break;
        case u'E':
            number(p.Year, count == 1 ? 1 : 2);
            break;
        case u'G':
            out += QStringLiteral("公元");
            break;
        // On the twelve-hour clock midnight and noon both show 12, since 0 and 12 leave 0 after
        // division by 12. The search starts behind this token, so a marker in front of the hour
        // does not affect it.
        case u'H': {
            int h = p.Hour;
            if (TwelveHourAhead(fmt, i + count)) {
                h %= 12;
                if (h == 0)
                    h = 12;
            }
            number(h, count == 1 ? 1 : 2);
            break;
        }
        case u'N': number(p.Min, count == 1 ? 1 : 2); break;
        case u'S': number(p.Sec, count == 1 ? 1 : 2); break;
        case u'Z': number(p.MSec, count < 3 ? 1 : 3); break;
        case u'T':
            AppendDateTime(out, count == 1 ? fs.ShortTimeFormat : fs.LongTimeFormat, p, fs, depth + 1);
            break;
        case u'C':
            AppendDateTime(out, fs.ShortDateFormat, p, fs, depth + 1);
            if (p.HasTime) {
                out += u' ';
                AppendDateTime(out, fs.LongTimeFormat, p, fs, depth + 1);
            }
            break;
        case u'A':
            // The letters are copied from the pattern, so am/pm writes lower case; AMPM takes its
            // texts from the settings instead.
            if (MatchesAt(fmt, i, "AM/PM")) {
                out += p.Hour < 12 ? fmt.mid(i, 2) : fmt.mid(i + 3, 2);
                count = 5;
            } else if (MatchesAt(fmt, i, "A/P")) {
                out += p.Hour < 12 ? fmt[i] : fmt[i + 2];
                count = 3;
            } else if (MatchesAt(fmt, i, "AMPM")) {
                out += p.Hour < 12 ? fs.TimeAMString : fs.TimePMString;
                count = 4;
            } else {
                out += c;
                token = false;
            }
            break;
        case u'/': out += fs.DateSeparator; token = false; break;
        case u':': out += fs.TimeSeparator; token = false; break;
        default: out += c; token = false; break;
        }
        if (token)
            lastToken = up;
        i += count;
    }
}

// ---------------------------------------------------------------------------
// Text to number.

bool IsNumberBlank(QChar c) { return c == u' '; }
bool IsDigit(QChar c) { return c >= u'0' && c <= u'9'; }

// Leading blanks, a sign, decimal digits or "$"/"0x" hexadecimal, nothing
// after. Decimal values must fit in [-2^(bits-1), 2^(bits-1)-1]; hexadecimal
// ones are bit patterns of at most `bits` bits.
bool ParseInteger(const QString &s, int bits, int64_t &value)
{
    const qsizetype n = s.size();
    qsizetype i = 0;
    while (i < n && IsNumberBlank(s[i]))
        ++i;
    bool neg = false;
    if (i < n && (s[i] == u'-' || s[i] == u'+')) {
        neg = s[i] == u'-';
        ++i;
    }
    bool hex = false;
    // The prefix comes after the sign, so -$10 is accepted and gives -16.
    if (i < n && s[i] == u'$') {
        hex = true;
        ++i;
    } else if (i + 1 < n && s[i] == u'0' && (s[i + 1] == u'x' || s[i + 1] == u'X')) {
        hex = true;
        i += 2;
    }
    // Blanks, a sign or a prefix with nothing after them are no number. Blanks behind the digits
    // are refused by the loops below, unlike in ScanNumberText.
    if (i >= n)
        return false;
    uint64_t mag = 0;
    if (hex) {
        // Shifting a 64-bit value by 64 is undefined, so the limit for 64 bits is written out.
        const uint64_t limit = bits == 64 ? UINT64_MAX : (uint64_t(1) << bits) - 1;
        for (; i < n; ++i) {
            const int h = HexDigitValue(s[i]);
            // Tested before the shift, which would otherwise push bits out at the top. Leading
            // zeros do not count towards the size.
            if (h < 0 || mag > (limit >> 4))
                return false;
            mag = (mag << 4) | static_cast<uint64_t>(h);
        }
        if (bits == 32) {
            // The 32-bit pattern takes its sign from its own top bit: $FFFFFFFF gives -1.
            const uint32_t bitsValue = neg ? 0u - static_cast<uint32_t>(mag) : static_cast<uint32_t>(mag);
            value = static_cast<int32_t>(bitsValue);
        } else {
            value = static_cast<int64_t>(neg ? 0 - mag : mag);
        }
        return true;
    }
    // The negative side reaches one further: with 32 bits the limit is 2147483648 after a minus
    // and 2147483647 otherwise.
    const uint64_t limit = (uint64_t(1) << (bits - 1)) - (neg ? 0 : 1);
    for (; i < n; ++i) {
        if (!IsDigit(s[i]))
            return false;
        const uint64_t d = static_cast<uint64_t>(s[i].unicode() - u'0');
        // Tests mag * 10 + d > limit without the overflow. For 2147483648 the last step has mag
        // 214748364 and d 8: (2147483647 - 8) / 10 is 214748363, so it fails, while after a minus
        // the quotient is 214748364 and it passes.
        if (mag > (limit - d) / 10)
            return false;
        mag = mag * 10 + d;
    }
    value = neg ? static_cast<int64_t>(0 - mag) : static_cast<int64_t>(mag);
    return true;
}

// The pieces of a decimal number in text: [blanks][sign]digits[sep digits]
// [E[sign]digits][blanks]. Thousands separators are not part of it.
struct TNumberText
{
    bool Negative = false;
    std::string IntDigits, FracDigits;
    long long Exponent = 0;
};

// Fills t while it reads, so t has a meaning only when the result is true. Digits may be missing
// on one side of the separator, as in .5 and 5., but not on both, and an E needs at least one
// digit behind it.
bool ScanNumberText(const QString &s, QChar decimalSep, TNumberText &t)
{
    const qsizetype n = s.size();
    qsizetype i = 0;
    while (i < n && IsNumberBlank(s[i]))
        ++i;
    if (i < n && (s[i] == u'-' || s[i] == u'+')) {
        t.Negative = s[i] == u'-';
        ++i;
    }
    while (i < n && IsDigit(s[i]))
        t.IntDigits.push_back(static_cast<char>(s[i++].unicode()));
    if (i < n && s[i] == decimalSep) {
        ++i;
        while (i < n && IsDigit(s[i]))
            t.FracDigits.push_back(static_cast<char>(s[i++].unicode()));
    }
    if (t.IntDigits.empty() && t.FracDigits.empty())
        return false;
    if (i < n && (s[i] == u'E' || s[i] == u'e')) {
        ++i;
        bool expNeg = false;
        if (i < n && (s[i] == u'-' || s[i] == u'+')) {
            expNeg = s[i] == u'-';
            ++i;
        }
        if (i >= n || !IsDigit(s[i]))
            return false;
        long long e = 0;
        while (i < n && IsDigit(s[i])) {
            // Capped so that a long run of digits cannot overflow; the cap lies far outside the
            // exponent range of a double.
            e = std::min<long long>(e * 10 + (s[i].unicode() - u'0'), 100000000);
            ++i;
        }
        t.Exponent = expNeg ? -e : e;
    }
    while (i < n && IsNumberBlank(s[i]))
        ++i;
    return i == n;
}

// Builds the text in the form from_chars reads whatever the locale: a point as separator, no plus
// sign in front, and a 0 where the integer digits are missing.
bool NumberTextToDouble(const TNumberText &t, double &value)
{
    std::string text;
    if (t.Negative)
        text += '-';
    text += t.IntDigits.empty() ? std::string("0") : t.IntDigits;
    if (!t.FracDigits.empty())
        text += '.' + t.FracDigits;
    text += 'e' + std::to_string(t.Exponent);
    double v = 0;
    const auto res = std::from_chars(text.data(), text.data() + text.size(), v);
    if (res.ec == std::errc()) {
        if (std::isinf(v))
            return false;
        value = v;
        return true;
    }
    if (res.ec != std::errc::result_out_of_range)
        return false;
    // Out of range: too large fails, too small is zero.
    const std::string all = t.IntDigits + t.FracDigits;
    const size_t first = all.find_first_not_of('0');
    if (first == std::string::npos) {
        value = t.Negative ? -0.0 : 0.0;
        return true;
    }
    // The place of the first non-zero digit relative to the point, with the exponent applied. For
    // 1E400 it is 1 - 0 + 400 = 401, too large; for 0.001E-400 it is 1 - 3 - 400 = -402, too
    // small, and the result is a zero with the sign kept.
    const long long order = static_cast<long long>(t.IntDigits.size()) - static_cast<long long>(first) + t.Exponent;
    if (order > 0)
        return false;
    value = t.Negative ? -0.0 : 0.0;
    return true;
}

// Exact conversion to a count of 1/10000, halves to the even neighbour.
bool NumberTextToCurrency(const TNumberText &t, int64_t &value)
{
    // The digits are passed without the separator and the exponent is lowered to match: 1.23 goes
    // in as 123 with exponent -2.
    return TryDecimalToCurrency(t.Negative, t.IntDigits + t.FracDigits,
                                t.Exponent - static_cast<long long>(t.FracDigits.size()), value);
}

// ---------------------------------------------------------------------------
// Text to date and time.

void ScanBlanks(const QString &s, qsizetype &pos)
{
    while (pos < s.size() && IsNumberBlank(s[pos]))
        ++pos;
}

// Reads digits until the number reaches 1000, so at most four after any leading zeros: from
// 20240115 it takes 2024 and leaves 0115. length counts leading zeros too, which lets ScanDate
// tell 24 from 0024. Blanks in front are not skipped, and without a digit pos and the outputs stay
// as they were.
bool ScanNumber(const QString &s, qsizetype &pos, int &number, int &length)
{
    qsizetype i = pos;
    int v = 0;
    while (i < s.size() && IsDigit(s[i]) && v < 1000) {
        v = v * 10 + (s[i].unicode() - u'0');
        ++i;
    }
    if (i == pos)
        return false;
    length = static_cast<int>(i - pos);
    number = v;
    pos = i;
    return true;
}

// Blanks in front of the character are consumed even when it does not match.
bool ScanChar(const QString &s, qsizetype &pos, QChar c)
{
    ScanBlanks(s, pos);
    if (pos < s.size() && s[pos] == c) {
        ++pos;
        return true;
    }
    return false;
}

// An empty word does not match, so a marker text left empty in the settings is ignored. As in
// ScanChar, blanks are consumed either way.
bool ScanString(const QString &s, qsizetype &pos, const QString &word)
{
    ScanBlanks(s, pos);
    if (word.isEmpty() || pos + word.size() > s.size())
        return false;
    if (QStringView(s).mid(pos, word.size()).compare(word, Qt::CaseInsensitive) != 0)
        return false;
    pos += word.size();
    return true;
}

enum class TDateOrder { MDY, DMY, YMD };

// The first y, m or d of the short date format decides how dates are read; without one the order
// is month, day, year. The default yyyy-m-d gives YMD.
TDateOrder DateOrderOf(const QString &shortDateFormat)
{
    for (QChar c : shortDateFormat) {
        switch (AsciiUpper(c).unicode()) {
        case u'Y': return TDateOrder::YMD;
        case u'M': return TDateOrder::MDY;
        case u'D': return TDateOrder::DMY;
        default: break;
        }
    }
    return TDateOrder::MDY;
}

// Reads two or three numbers with the date separator between them and leaves the range checks to
// TryEncodeDate. Two numbers are a month and a day of the current year, day first in DMY order.
// pos ends behind trailing blanks, where TryStrToDateTime goes on with the time.
bool ScanDate(const QString &s, qsizetype &pos, double &date, const TFormatSettings &fs)
{
    ScanBlanks(s, pos);
    int n1 = 0, n2 = 0, n3 = 0, l1 = 0, l2 = 0, l3 = 0;
    if (!(ScanNumber(s, pos, n1, l1) && ScanChar(s, pos, fs.DateSeparator) && ScanNumber(s, pos, n2, l2)))
        return false;
    const TDateOrder order = DateOrderOf(fs.ShortDateFormat);
    int y = 0, m = 0, d = 0;
    if (ScanChar(s, pos, fs.DateSeparator)) {
        if (!ScanNumber(s, pos, n3, l3))
            return false;
        int yearLength = 0;
        switch (order) {
        case TDateOrder::MDY: y = n3; yearLength = l3; m = n1; d = n2; break;
        case TDateOrder::DMY: y = n3; yearLength = l3; m = n2; d = n1; break;
        case TDateOrder::YMD: y = n1; yearLength = l1; m = n2; d = n3; break;
        }
        // A year of one or two digits falls in the hundred years that begin `window` years before
        // the current one. In 2024 with a window of 50 the base is 1974: 80 becomes 1980, while 30
        // becomes 1930, lies below the base and moves on to 2030. A window of 0 keeps the current
        // century.
        if (yearLength <= 2) {
            const int window = fs.TwoDigitYearCenturyWindow;
            const int base = CurrentYear() - window;
            y += base / 100 * 100;
            if (window > 0 && y < base)
                y += 100;
        }
    } else {
        y = CurrentYear();
        if (order == TDateOrder::DMY) {
            d = n1;
            m = n2;
        } else {
            m = n1;
            d = n2;
        }
    }
    // One more separator behind the last number is accepted and skipped.
    ScanChar(s, pos, fs.DateSeparator);
    ScanBlanks(s, pos);
    return TryEncodeDate(y, m, d, date);
}

// Reads an hour with optional minutes, seconds and fraction, each needing the part before it. A
// half-day marker may stand in front or behind; the one behind is looked for when none was found
// in front.
bool ScanTime(const QString &s, qsizetype &pos, double &time, const TFormatSettings &fs)
{
    auto scanMarker = [&](int &base) {
        if (ScanString(s, pos, fs.TimeAMString) || ScanString(s, pos, QStringLiteral("AM")))
            base = 0;
        else if (ScanString(s, pos, fs.TimePMString) || ScanString(s, pos, QStringLiteral("PM")))
            base = 12;
    };
    int base = -1;
    scanMarker(base);
    ScanBlanks(s, pos);
    int hour = 0, min = 0, sec = 0, msec = 0, len = 0;
    if (!ScanNumber(s, pos, hour, len))
        return false;
    if (ScanChar(s, pos, fs.TimeSeparator)) {
        if (!ScanNumber(s, pos, min, len))
            return false;
        if (ScanChar(s, pos, fs.TimeSeparator)) {
            if (!ScanNumber(s, pos, sec, len))
                return false;
            if (ScanChar(s, pos, fs.DecimalSeparator)) {
                // Fractions of a second: ".5" is half a second.
                int digits = 0;
                while (pos < s.size() && IsDigit(s[pos])) {
                    if (++digits > 3)
                        return false;
                    msec = msec * 10 + (s[pos].unicode() - u'0');
                    ++pos;
                }
                if (digits == 0)
                    return false;
                // Fewer than three digits are scaled up to milliseconds: .5 reads 5 and becomes
                // 500.
                for (; digits < 3; ++digits)
                    msec *= 10;
            }
        }
    }
    if (base < 0)
        scanMarker(base);
    // With a marker the hour must be 1 to 12, and 12 begins the half day: 12 AM is hour 0 and 12
    // PM is hour 12.
    if (base >= 0) {
        if (hour == 0 || hour > 12)
            return false;
        if (hour == 12)
            hour = 0;
        hour += base;
    }
    ScanBlanks(s, pos);
    return TryEncodeTime(hour, min, sec, msec, time);
}

// pattern is UTF-8 text with %1 where the refused input goes.
[[noreturn]] void RaiseConvert(const char *pattern, const QString &s)
{
    throw EConvertError(QString::fromUtf8(pattern).arg(s));
}

} // namespace

// ---------------------------------------------------------------------------

const TFormatSettings &DQFormatSettings()
{
    // Built on the first call and shared by reference afterwards; the language runs this
    // initialisation once even when several threads arrive together.
    static const TFormatSettings settings = [] {
        TFormatSettings fs;
        fs.DecimalSeparator = u'.';
        fs.ThousandSeparator = u',';
        fs.DateSeparator = u'-';
        fs.TimeSeparator = u':';
        fs.ListSeparator = u',';
        fs.ShortDateFormat = QStringLiteral("yyyy-m-d");
        fs.LongDateFormat = QStringLiteral("yyyy'年'M'月'd'日'");
        // The mm means minutes in these two formats because it follows an hour token in
        // AppendDateTime.
        fs.ShortTimeFormat = QStringLiteral("H:mm");
        fs.LongTimeFormat = QStringLiteral("H:mm:ss");
        fs.TimeAMString = QStringLiteral("上午");
        fs.TimePMString = QStringLiteral("下午");
        fs.CurrencyString = QStringLiteral("￥");
        fs.CurrencyFormat = 0;
        fs.NegCurrFormat = 2;
        fs.CurrencyDecimals = 2;
        const char *months[12] = {"一月", "二月", "三月", "四月", "五月", "六月",
                                  "七月", "八月", "九月", "十月", "十一月", "十二月"};
        for (int i = 0; i < 12; ++i)
            fs.ShortMonthNames[i] = fs.LongMonthNames[i] = QString::fromUtf8(months[i]);
        const char *days[7] = {"星期日", "星期一", "星期二", "星期三", "星期四", "星期五", "星期六"};
        for (int i = 0; i < 7; ++i)
            fs.ShortDayNames[i] = fs.LongDayNames[i] = QString::fromUtf8(days[i]);
        fs.TwoDigitYearCenturyWindow = 50;
        return fs;
    }();
    return settings;
}

QString Format(const QString &fmt, const TVarRecList &args, const TFormatSettings &fs)
{
    // One below the largest qsizetype, because the other overload adds 1 to what is left of the
    // limit.
    return Format(fmt, args, fs, std::numeric_limits<qsizetype>::max() - 1);
}

// Copies fmt and replaces its directives, each a % with an optional index and colon, minus, width
// and precision, then a type letter. Arguments are taken in order, and a * uses one up before the
// value does, so %*.*f takes three. A directive that is cut short, has an unknown type or lacks a
// fitting argument throws EConvertError.
QString Format(const QString &fmt, const TVarRecList &args, const TFormatSettings &fs, qsizetype maxLength)
{
    auto fail = [&]() -> void {
        throw EConvertError(QStringLiteral("Format '%1' invalid or incompatible with argument").arg(fmt));
    };
    QString out;
    qsizetype argIndex = 0;
    const qsizetype n = fmt.size();
    qsizetype i = 0;

    auto nextArg = [&]() -> const TVarRec & {
        // Also catches an index in the directive that points past the last argument.
        if (argIndex >= args.size())
            fail();
        return args[argIndex++];
    };
    // A number in the directive: digits, or "*" taking an integer argument.
    auto readNumber = [&](int &value) -> bool {
        if (i < n && fmt[i] == u'*') {
            ++i;
            const TVarRec &a = nextArg();
            if (a.VType != TVarRec::vtInteger && a.VType != TVarRec::vtInt64)
                fail();
            // The bound makes the cast to int exact and lets a negative width be negated later.
            if (a.VInt > MaxFormatNumber || a.VInt < -MaxFormatNumber)
                fail();
            value = static_cast<int>(a.VInt);
            return true;
        }
        if (i >= n || !IsDigit(fmt[i]))
            return false;
        long long v = 0;
        while (i < n && IsDigit(fmt[i])) {
            v = v * 10 + (fmt[i].unicode() - u'0');
            if (v > MaxFormatNumber)
                fail();
            ++i;
        }
        value = static_cast<int>(v);
        return true;
    };

    while (i < n) {
        const QChar c = fmt[i++];
        if (c != u'%') {
            out += c;
            continue;
        }
        if (i >= n)
            fail();
        if (fmt[i] == u'%') {
            out += u'%';
            ++i;
            continue;
        }
        int width = 0, prec = -1, number = 0;
        bool left = false;
        // A leading number is an index if a colon follows and the width if not, so it is read
        // before its meaning is known. In %1:8d the 1 is the index and the second call reads the
        // 8.
        bool haveNumber = readNumber(number);
        if (haveNumber && i < n && fmt[i] == u':') {
            ++i;
            // Digits cannot give a negative number; a * argument can.
            if (number < 0)
                fail();
            // Later directives go on from this index: after %0:s a plain %s takes argument 1.
            argIndex = number;
            haveNumber = false;
        }
        if (haveNumber) {
            width = number;
        } else {
            if (i < n && fmt[i] == u'-') {
                left = true;
                ++i;
            }
            if (readNumber(number))
                width = number;
        }
        if (i < n && fmt[i] == u'.') {
            ++i;
            // A point without a number means precision 0, so %.s gives an empty text.
            if (!readNumber(prec))
                prec = 0;
        }
        // A negative "*" width aligns left; a negative "*" precision is none.
        if (width < 0) {
            left = true;
            width = -width;
        }
        if (prec < 0)
            prec = -1;
        if (i >= n)
            fail();
        const QChar type = AsciiUpper(fmt[i++]);
        const TVarRec &a = nextArg();
        QString text;
        const bool isInt = a.VType == TVarRec::vtInteger || a.VType == TVarRec::vtInt64;
        const bool isFloat = a.VType == TVarRec::vtExtended || a.VType == TVarRec::vtCurrency;
        const int digits = prec;
        switch (type.unicode()) {
        case u'D':
            if (!isInt)
                fail();
            {
                // The precision is the least number of digits, not counting the sign: %.5d shows
                // -42 as -00042. The magnitude is taken unsigned so that the lowest int64_t works
                // too.
                const uint64_t mag = a.VInt < 0 ? 0 - static_cast<uint64_t>(a.VInt) : static_cast<uint64_t>(a.VInt);
                text = PadNumber(mag, digits);
                if (a.VInt < 0)
                    text.prepend(u'-');
            }
            break;
        case u'U':
        case u'X':
            if (!isInt)
                fail();
            {
                // The argument's type decides the size of the bit pattern: with %x, -1 gives eight
                // F's as vtInteger and sixteen as vtInt64.
                const uint64_t bits = a.VType == TVarRec::vtInteger ? static_cast<uint32_t>(a.VInt)
                                                                    : static_cast<uint64_t>(a.VInt);
                text = PadNumber(bits, digits, type == u'U' ? 10 : 16);
            }
            break;
        case u'E':
        case u'F':
        case u'G':
        case u'N':
        case u'M': {
            // Integers are not converted: %f with an integer argument throws.
            if (!isFloat)
                fail();
            const bool curr = a.VType == TVarRec::vtCurrency;
            const TDecimal d = curr ? DecimalFromCurrency(a.VInt) : DecimalFromDouble(a.VExtended);
            const int fullPrecision = curr ? CurrencyPrecision : DoublePrecision;
            // For E and G the precision is the number of significant digits, 15 when missing. For
            // F, N and M it is the number of decimals, and the significant digits stay at the full
            // precision of the type.
            switch (type.unicode()) {
            case u'E':
                text = FloatToTextImpl(d, TFloatFormat::ffExponent, prec < 0 ? 15 : std::clamp(prec, 1, DoublePrecision), 3, fs);
                break;
            case u'G':
                text = FloatToTextImpl(d, TFloatFormat::ffGeneral, prec < 0 ? 15 : std::clamp(prec, 1, DoublePrecision), 3, fs);
                break;
            case u'F':
                text = FloatToTextImpl(d, TFloatFormat::ffFixed, fullPrecision, prec < 0 ? 2 : prec, fs);
                break;
            case u'N':
                text = FloatToTextImpl(d, TFloatFormat::ffNumber, fullPrecision, prec < 0 ? 2 : prec, fs);
                break;
            default:
                text = FloatToTextImpl(d, TFloatFormat::ffCurrency, fullPrecision, prec < 0 ? fs.CurrencyDecimals : prec, fs);
                break;
            }
            break;
        }
        case u'P':
            if (a.VType != TVarRec::vtPointer)
                fail();
            text = PadNumber(static_cast<uint64_t>(a.VInt), static_cast<int>(sizeof(void *) * 2), 16);
            break;
        case u'S':
            if (a.VType != TVarRec::vtString && a.VType != TVarRec::vtChar)
                fail();
            text = prec >= 0 ? a.VString.left(prec) : a.VString;
            break;
        default:
            fail();
        }
        // The width is a minimum; a longer text is kept whole.
        if (width > text.size()) {
            const QString pad(width - text.size(), u' ');
            text = left ? text + pad : pad + text;
        }
        if (text.size() > maxLength - out.size()) {
            // Past the limit: what is made so far, one character over.
            out += QStringView(text).left(maxLength - out.size() + 1);
            return out;
        }
        out += text;
        if (out.size() > maxLength)
            return out;
    }
    return out;
}

// Half cases follow the digits of the stored double, not the ones typed: 1.005 is held as
// 1.00499999999999989, so 0.00 shows 1.00.
QString FormatFloat(const QString &fmt, double value, const TFormatSettings &fs)
{
    return FormatNumberPattern(fmt, DecimalFromDouble(value), DoublePrecision, fs);
}

QString FormatCurr(const QString &fmt, int64_t currency, const TFormatSettings &fs)
{
    return FormatNumberPattern(fmt, DecimalFromCurrency(currency), CurrencyPrecision, fs);
}

// An empty pattern means c. A date that cannot be decoded does not throw; its number fields are
// written as zeros and its names are left out.
QString FormatDateTime(const QString &fmt, double dateTime, const TFormatSettings &fs)
{
    QString out;
    const TDateParts parts = PartsOf(dateTime);
    AppendDateTime(out, fmt.isEmpty() ? QStringLiteral("c") : fmt, parts, fs, 0);
    return out;
}

namespace {

// The general form of a normal value whose shortest round-trip form has at
// most fifteen digits and whose point lies from three places before the
// first digit up to fifteen after it: the digits as they stand, with
// leading or trailing zeros and the point where the form says (what
// FloatToTextImpl makes of them). Most amounts and measures are such
// values. False when the value is not one.
bool ShortFloatText(double value, const TFormatSettings &fs, QString &text)
{
    char digits[15];
    int n = 0;
    int exponent = 0;
    if (!ShortestDigits(value, digits, n, exponent))
        return false;
    while (n > 1 && digits[n - 1] == '0')
        --n;
    // Digits before the point.
    const int before = exponent + 1;
    // The limits of the general style at precision 15; before is what TDecimal calls Exponent.
    if (before > 15 || before < -3)
        return false;
    // The longest text is a sign, a 0, the point, three zeros and fifteen digits, 21 characters in
    // all.
    char16_t out[40];
    int k = 0;
    if (std::signbit(value))
        out[k++] = u'-';
    const char16_t point = fs.DecimalSeparator.unicode();
    // 0.0005 has the digit 5 and before = -3, so three zeros go between the point and the 5.
    if (before <= 0) {
        out[k++] = u'0';
        out[k++] = point;
        for (int i = before; i < 0; ++i)
            out[k++] = u'0';
        for (int i = 0; i < n; ++i)
            out[k++] = char16_t(digits[i]);
    } else {
        // Places behind the last digit are filled with zeros: 1200 arrives as 12 with before = 4.
        for (int i = 0; i < before; ++i)
            out[k++] = i < n ? char16_t(digits[i]) : u'0';
        if (n > before) {
            out[k++] = point;
            for (int i = before; i < n; ++i)
                out[k++] = char16_t(digits[i]);
        }
    }
    text = QString(reinterpret_cast<const QChar *>(out), k);
    return true;
}

} // namespace

QString FloatToStr(double value, const TFormatSettings &fs)
{
    QString text;
    if (ShortFloatText(value, fs, text))
        return text;
    TDecimal d;
    if (!ShortDecimalFromDouble(value, 15, d))
        d = DecimalFromDouble(value);
    return FloatToTextImpl(std::move(d), TFloatFormat::ffGeneral, 15, 0, fs);
}

// precision is forced into 1 to 18: the styles need at least one digit, and a double is expanded
// to no more than 18.
QString FloatToStrF(double value, TFloatFormat format, int precision, int digits, const TFormatSettings &fs)
{
    return FloatToTextImpl(DecimalFromDouble(value), format, std::clamp(precision, 1, DoublePrecision), digits, fs);
}

// Shows up to four decimals without trailing zeros, so 15000 gives 1.5. No exponent appears, since
// the decimal's Exponent lies between -3 and 15 for any currency value.
QString CurrToStr(int64_t currency, const TFormatSettings &fs)
{
    return FloatToTextImpl(DecimalFromCurrency(currency), TFloatFormat::ffGeneral, CurrencyPrecision, 0, fs);
}

// For the fixed, number and currency styles digits is the number of decimals: 12345 with ffFixed
// and 2 gives 1.23.
QString CurrToStrF(int64_t currency, TFloatFormat format, int digits, const TFormatSettings &fs)
{
    return FloatToTextImpl(DecimalFromCurrency(currency), format, CurrencyPrecision, digits, fs);
}

QString IntToStr(int64_t value)
{
    return QString::number(value);
}

// digits is a minimum. A negative value shows its 64-bit pattern, so -1 gives sixteen F's even
// when digits is 8.
QString IntToHex(int64_t value, int digits)
{
    // More than 32 digits can only be zeros; the cap keeps a wild count harmless.
    return PadNumber(static_cast<uint64_t>(value), std::clamp(digits, 0, 32), 16);
}

// -1 marks a character that is no hexadecimal digit, which makes ParseInteger refuse the text.
int HexDigitValue(QChar c)
{
    const char16_t u = c.unicode();
    if (u >= u'0' && u <= u'9')
        return u - u'0';
    if (u >= u'a' && u <= u'f')
        return u - u'a' + 10;
    if (u >= u'A' && u <= u'F')
        return u - u'A' + 10;
    return -1;
}

// value keeps its old content when the text is refused. The cast loses nothing, because
// ParseInteger with 32 bits gives a result in the int32_t range.
bool TryStrToInt(const QString &s, int32_t &value)
{
    int64_t v = 0;
    if (!ParseInteger(s, 32, v))
        return false;
    value = static_cast<int32_t>(v);
    return true;
}

bool TryStrToInt64(const QString &s, int64_t &value)
{
    return ParseInteger(s, 64, value);
}

int32_t StrToInt(const QString &s)
{
    int32_t v = 0;
    if (!TryStrToInt(s, v))
        RaiseConvert("'%1' is not a valid integer value", s);
    return v;
}

int64_t StrToInt64(const QString &s)
{
    int64_t v = 0;
    if (!TryStrToInt64(s, v))
        RaiseConvert("'%1' is not a valid integer value", s);
    return v;
}

// A number out of range gives def, just like a text that is no number.
int32_t StrToIntDef(const QString &s, int32_t def)
{
    int32_t v = 0;
    return TryStrToInt(s, v) ? v : def;
}

// Thousands separators are refused, so 1,234.5 fails with the default settings. A number too large
// for a double fails as well, while one too small becomes 0.
bool TryStrToFloat(const QString &s, double &value, const TFormatSettings &fs)
{
    TNumberText t;
    return ScanNumberText(s, fs.DecimalSeparator, t) && NumberTextToDouble(t, value);
}

double StrToFloat(const QString &s, const TFormatSettings &fs)
{
    double v = 0;
    if (!TryStrToFloat(s, v, fs))
        RaiseConvert("'%1' is not a valid floating point value", s);
    return v;
}

double StrToFloatDef(const QString &s, double def, const TFormatSettings &fs)
{
    double v = 0;
    return TryStrToFloat(s, v, fs) ? v : def;
}

// The digits go to the 1/10000 count without a double in between, so no binary rounding error gets
// in.
bool TryStrToCurr(const QString &s, int64_t &currency, const TFormatSettings &fs)
{
    TNumberText t;
    return ScanNumberText(s, fs.DecimalSeparator, t) && NumberTextToCurrency(t, currency);
}

int64_t StrToCurr(const QString &s, const TFormatSettings &fs)
{
    int64_t v = 0;
    if (!TryStrToCurr(s, v, fs))
        RaiseConvert("'%1' is not a valid floating point value", s);
    return v;
}

// A number is tried first, and any but 0 is true, which reads back the -1 and 0 that BoolToStr
// writes. The words may be in any case but must have no blanks around them. value is unchanged on
// failure.
bool TryStrToBool(const QString &s, bool &value)
{
    double f = 0;
    if (TryStrToFloat(s, f)) {
        value = f != 0;
        return true;
    }
    if (s.compare(QLatin1String("True"), Qt::CaseInsensitive) == 0) {
        value = true;
        return true;
    }
    if (s.compare(QLatin1String("False"), Qt::CaseInsensitive) == 0) {
        value = false;
        return true;
    }
    return false;
}

bool StrToBool(const QString &s)
{
    bool v = false;
    if (!TryStrToBool(s, v))
        RaiseConvert("'%1' is not a valid boolean value", s);
    return v;
}

QString BoolToStr(bool value, bool useBoolStrs)
{
    if (useBoolStrs)
        return value ? QStringLiteral("True") : QStringLiteral("False");
    return value ? QStringLiteral("-1") : QStringLiteral("0");
}

// Counts the days of the earlier years with their leap days, adds the day of the year and moves
// the origin. For 1899-12-30 itself y is 1898: 692770 + 474 - 18 + 4 + 364 = 693594, which less
// DateDelta is 0. DecodeDayNumber is the inverse.
bool TryEncodeDate(int year, int month, int day, double &date)
{
    if (year < 1 || year > 9999 || month < 1 || month > 12 || day < 1 || day > DaysInMonth(year, month))
        return false;
    const int leap = IsLeapYear(year) ? 1 : 0;
    int64_t dayOfYear = day;
    for (int m = 0; m < month - 1; ++m)
        dayOfYear += MonthDays[leap][m];
    const int64_t y = year - 1;
    date = static_cast<double>(y * 365 + y / 4 - y / 100 + y / 400 + dayOfYear - DateDelta);
    return true;
}

// Gives a fraction of a day, from 0 up to but not including 1: 06:00 is 21600000 / 86400000 =
// 0.25. 24:00 and a second of 60 are refused.
bool TryEncodeTime(int hour, int min, int sec, int msec, double &time)
{
    if (hour < 0 || hour > 23 || min < 0 || min > 59 || sec < 0 || sec > 59 || msec < 0 || msec > 999)
        return false;
    time = (hour * 3600000.0 + min * 60000.0 + sec * 1000.0 + msec) / MSecsPerDay;
    return true;
}

double EncodeDate(int year, int month, int day)
{
    double d = 0;
    if (!TryEncodeDate(year, month, day, d))
        throw EConvertError(QStringLiteral("Invalid argument to date encode"));
    return d;
}

double EncodeTime(int hour, int min, int sec, int msec)
{
    double t = 0;
    if (!TryEncodeTime(hour, min, sec, msec, t))
        throw EConvertError(QStringLiteral("Invalid argument to time encode"));
    return t;
}

// Zeros in all three outputs mean the date could not be decoded, which IncMonth tests for.
void DecodeDate(double date, int &year, int &month, int &day)
{
    const TDateParts p = PartsOf(date);
    year = p.Year;
    month = p.Month;
    day = p.Day;
}

// The fraction counts without its sign, so -1.25 gives 06:00 just as 1.25 does.
void DecodeTime(double time, int &hour, int &min, int &sec, int &msec)
{
    const TDateParts p = PartsOf(time);
    hour = p.Hour;
    min = p.Min;
    sec = p.Sec;
    msec = p.MSec;
}

// From 1 for Sunday to 7 for Saturday, and 0 when the date cannot be decoded.
int DayOfWeek(double date)
{
    return PartsOf(date).DayOfWeek;
}

bool IsLeapYear(int year)
{
    return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

// A month out of range has 0 days, so no day passes a test against it.
int DaysInMonth(int year, int month)
{
    if (month < 1 || month > 12)
        return 0;
    return MonthDays[IsLeapYear(year) ? 1 : 0][month - 1];
}

// Keeps the day of the month where the new month has it and takes the last day otherwise: January
// 31 plus one month is February 28 or 29. The time of day is carried over.
double IncMonth(double date, int numberOfMonths)
{
    int y = 0, m = 0, d = 0;
    DecodeDate(date, y, m, d);
    if (y == 0)
        throw EConvertError(QStringLiteral("Invalid argument to date encode"));
    // Year and month become one count of months, in 64 bits so that any int can be added. 2024-01
    // less one month is 24288 - 1 = 24287, which is year 2023 with 11 left over, so December.
    const int64_t total = static_cast<int64_t>(y) * 12 + (m - 1) + numberOfMonths;
    // Rounds down for a negative total too; plain division rounds towards zero and would take nm
    // outside 1 to 12.
    const int64_t ny = total >= 0 ? total / 12 : (total - 11) / 12;
    const int nm = static_cast<int>(total - ny * 12) + 1;
    if (ny < 1 || ny > 9999)
        throw EConvertError(QStringLiteral("Invalid argument to date encode"));
    const int nd = std::min(d, DaysInMonth(static_cast<int>(ny), nm));
    const double result = EncodeDate(static_cast<int>(ny), nm, nd);
    // A negative day number has its time added away from zero (-1.25 is day -1 at 06:00), so the
    // time is taken without a sign and put back on the side of the new date.
    const double time = std::fabs(date - std::trunc(date));
    return result >= 0 ? result + time : result - time;
}

// The clock is read once, so that date and time belong to the same moment even around midnight.
double Now()
{
    const QDateTime now = QDateTime::currentDateTime();
    const QDate d = now.date();
    const QTime t = now.time();
    return EncodeDate(d.year(), d.month(), d.day()) + EncodeTime(t.hour(), t.minute(), t.second(), t.msec());
}

double Date()
{
    const QDate d = QDate::currentDate();
    return EncodeDate(d.year(), d.month(), d.day());
}

double Time()
{
    const QTime t = QTime::currentTime();
    return EncodeTime(t.hour(), t.minute(), t.second(), t.msec());
}

// ddddd expands to the short date format of the settings.
QString DateToStr(double date, const TFormatSettings &fs)
{
    return FormatDateTime(QStringLiteral("ddddd"), date, fs);
}

// tt expands to the long time format of the settings; a single t would be the short one.
QString TimeToStr(double time, const TFormatSettings &fs)
{
    return FormatDateTime(QStringLiteral("tt"), time, fs);
}

// The time is left out at exactly midnight: with the default settings 1.5 gives 1899-12-31
// 12:00:00 and 1.0 just 1899-12-31.
QString DateTimeToStr(double dateTime, const TFormatSettings &fs)
{
    return FormatDateTime(QStringLiteral("c"), dateTime, fs);
}

// The text must be used up. ScanDate skips trailing blanks, but anything else left over, such as a
// time, makes it fail.
bool TryStrToDate(const QString &s, double &date, const TFormatSettings &fs)
{
    qsizetype pos = 0;
    double d = 0;
    if (!ScanDate(s, pos, d, fs) || pos < s.size())
        return false;
    date = d;
    return true;
}

// Leftover text fails here too. A bare hour is enough: 8 gives 08:00.
bool TryStrToTime(const QString &s, double &time, const TFormatSettings &fs)
{
    qsizetype pos = 0;
    double t = 0;
    if (!ScanTime(s, pos, t, fs) || pos < s.size())
        return false;
    time = t;
    return true;
}

// Tries a date, alone or followed by a time; if that fails, the whole text is read again as a
// time, which falls on day 0. For dates before day 0 the time is subtracted, the form
// SplitDateTime reads: 1899-12-29 06:00 is -1.25.
bool TryStrToDateTime(const QString &s, double &dateTime, const TFormatSettings &fs)
{
    qsizetype pos = 0;
    double d = 0, t = 0;
    if (ScanDate(s, pos, d, fs) && (pos >= s.size() || (ScanTime(s, pos, t, fs) && pos >= s.size()))) {
        dateTime = d >= 0 ? d + t : d - t;
        return true;
    }
    return TryStrToTime(s, dateTime, fs);
}

double StrToDate(const QString &s, const TFormatSettings &fs)
{
    double v = 0;
    if (!TryStrToDate(s, v, fs))
        RaiseConvert("'%1' is not a valid date", s);
    return v;
}

double StrToTime(const QString &s, const TFormatSettings &fs)
{
    double v = 0;
    if (!TryStrToTime(s, v, fs))
        RaiseConvert("'%1' is not a valid time", s);
    return v;
}

double StrToDateTime(const QString &s, const TFormatSettings &fs)
{
    double v = 0;
    if (!TryStrToDateTime(s, v, fs))
        RaiseConvert("'%1' is not a valid date and time", s);
    return v;
}

// Takes off control characters as well as blanks, since everything up to U+0020 counts. A text of
// nothing else gives an empty string.
QString Trim(const QString &s)
{
    qsizetype b = 0, e = s.size();
    while (b < e && s[b] <= u' ')
        ++b;
    while (e > b && s[e - 1] <= u' ')
        --e;
    return s.mid(b, e - b);
}

QString TrimLeft(const QString &s)
{
    qsizetype b = 0;
    while (b < s.size() && s[b] <= u' ')
        ++b;
    return s.mid(b);
}

QString TrimRight(const QString &s)
{
    qsizetype e = s.size();
    while (e > 0 && s[e - 1] <= u' ')
        --e;
    return s.left(e);
}

// Changes ASCII letters alone, unlike AnsiUpperCase, which also maps letters beyond them.
QString UpperCase(const QString &s)
{
    QString r = s;
    for (QChar &c : r)
        if (c >= u'a' && c <= u'z')
            c = QChar(c.unicode() - 32);
    return r;
}

QString LowerCase(const QString &s)
{
    QString r = s;
    for (QChar &c : r)
        if (c >= u'A' && c <= u'Z')
            c = QChar(c.unicode() + 32);
    return r;
}

namespace {

// Simple (one to one) case mapping per code point; a mapping that would
// change the number of UTF-16 units leaves the character alone.
QString MapCase(const QString &s, bool upper)
{
    QString r = s;
    const qsizetype n = r.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = r[i];
        // A surrogate pair is one character and is mapped as a whole, then its second half is
        // passed over. A lone surrogate is treated as a single unit below.
        if (c.isHighSurrogate() && i + 1 < n && r[i + 1].isLowSurrogate()) {
            const char32_t cp = QChar::surrogateToUcs4(c, r[i + 1]);
            const char32_t m = upper ? QChar::toUpper(cp) : QChar::toLower(cp);
            if (QChar::requiresSurrogates(m)) {
                r[i] = QChar(QChar::highSurrogate(m));
                r[i + 1] = QChar(QChar::lowSurrogate(m));
            }
            ++i;
            continue;
        }
        const char32_t m = upper ? QChar::toUpper(char32_t(c.unicode())) : QChar::toLower(char32_t(c.unicode()));
        if (!QChar::requiresSurrogates(m))
            r[i] = QChar(static_cast<char16_t>(m));
    }
    return r;
}

int Sign(int v) { return v < 0 ? -1 : (v > 0 ? 1 : 0); }

} // namespace

QString AnsiUpperCase(const QString &s)
{
    return MapCase(s, true);
}

QString AnsiLowerCase(const QString &s)
{
    return MapCase(s, false);
}

// Folds ASCII letters alone and returns the difference of the first unequal units, or of the
// lengths when one text begins the other. The sign and 0 carry the meaning, not the size of the
// result.
int CompareText(const QString &a, const QString &b)
{
    const qsizetype n = std::min(a.size(), b.size());
    for (qsizetype i = 0; i < n; ++i) {
        const int d = AsciiUpper(a[i]).unicode() - AsciiUpper(b[i]).unicode();
        if (d != 0)
            return d;
    }
    return static_cast<int>(a.size() - b.size());
}

// Plain code unit order, so B comes before a, while AnsiCompareStr puts a first.
int CompareStr(const QString &a, const QString &b)
{
    const qsizetype n = std::min(a.size(), b.size());
    for (qsizetype i = 0; i < n; ++i) {
        const int d = a[i].unicode() - b[i].unicode();
        if (d != 0)
            return d;
    }
    return static_cast<int>(a.size() - b.size());
}

// Folds case beyond ASCII as well and gives exactly -1, 0 or 1.
int AnsiCompareText(const QString &a, const QString &b)
{
    return Sign(QString::compare(a, b, Qt::CaseInsensitive));
}

int AnsiCompareStr(const QString &a, const QString &b)
{
    // Letters compare without case first; only texts equal but for case are
    // then told apart, the lower-case letter first.
    const int r = Sign(QString::compare(a, b, Qt::CaseInsensitive));
    // The resulting order of single letters is a, A, b, B.
    if (r != 0)
        return r;
    const qsizetype n = std::min(a.size(), b.size());
    for (qsizetype i = 0; i < n; ++i)
        if (a[i] != b[i])
            return a[i].isLower() ? -1 : 1;
    return Sign(static_cast<int>(a.size() - b.size()));
}

// Ignores the case of ASCII letters alone; other letters must match exactly.
bool SameText(const QString &a, const QString &b)
{
    return CompareText(a, b) == 0;
}

QString QuotedStr(const QString &s)
{
    return AnsiQuotedStr(s, u'\'');
}

// A quote inside the text is doubled, so it's becomes 'it''s' with a single quote;
// AnsiExtractQuotedStr undoes this.
QString AnsiQuotedStr(const QString &s, QChar quote)
{
    QString r;
    r.reserve(s.size() + 2);
    r += quote;
    for (QChar c : s) {
        r += c;
        if (c == quote)
            r += quote;
    }
    r += quote;
    return r;
}

// Takes a quoted text off the front of src and returns it without its quotes, a doubled quote read
// as one. src keeps what follows the closing quote: from 'it''s'x it returns it's and leaves x. If
// src does not start with the quote the result is empty and src is unchanged; if no quote closes
// the text, all of it is taken and src ends empty.
QString AnsiExtractQuotedStr(QString &src, QChar quote)
{
    if (src.isEmpty() || src[0] != quote)
        return {};
    QString r;
    const qsizetype n = src.size();
    qsizetype i = 1;
    while (i < n) {
        if (src[i] == quote) {
            if (i + 1 < n && src[i + 1] == quote) {
                r += quote;
                i += 2;
                continue;
            }
            ++i;
            break;
        }
        r += src[i++];
    }
    src = src.mid(i);
    return r;
}

// Text without quotes comes back unchanged, and so does one whose quote is not closed, such as
// 'abc. The test of both ends tells '' (a quoted empty text, which gives an empty string) from
// those.
QString AnsiDequotedStr(const QString &s, QChar quote)
{
    QString rest = s;
    const QString r = AnsiExtractQuotedStr(rest, quote);
    if ((r.isEmpty() || rest.isEmpty()) && !s.isEmpty() && (s.front() != quote || s.back() != quote))
        return s;
    return r;
}

QString StringReplace(const QString &s, const QString &from, const QString &to, bool all, bool ignoreCase)
{
    // An empty search text would match at once everywhere without moving pos, and the loop would
    // not end.
    if (from.isEmpty())
        return s;
    // Upper-casing keeps the length, so positions found in the folded text
    // are positions in the original.
    const QString hay = ignoreCase ? AnsiUpperCase(s) : s;
    const QString needle = ignoreCase ? AnsiUpperCase(from) : from;
    QString out;
    qsizetype pos = 0;
    // The search runs over the source and not over the output, so replaced text is not searched
    // again: replacing aa by b in aaa gives ba.
    while (true) {
        const qsizetype found = hay.indexOf(needle, pos);
        if (found < 0)
            break;
        out += QStringView(s).mid(pos, found - pos);
        out += to;
        pos = found + from.size();
        if (!all)
            break;
    }
    out += QStringView(s).mid(pos);
    return out;
}

// CR LF and LF CR each count as one break, while two equal characters in a row are two, so an
// empty line between them is kept.
QString AdjustLineBreaks(const QString &s)
{
    QString out;
    const qsizetype n = s.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = s[i];
        if (c == u'\r' || c == u'\n') {
            out += QStringLiteral("\r\n");
            const QChar partner = c == u'\r' ? u'\n' : u'\r';
            if (i + 1 < n && s[i + 1] == partner)
                ++i;
        } else {
            out += c;
        }
    }
    return out;
}
