#include "platform/db/DBValue.h"

#include <QLocale>
#include <charconv>
#include <iterator>
#include <cmath>
#include <cstring>

#include "platform/db/DBErrors.h"

namespace {

[[noreturn]] void NotANumber(const QString &text, const char *what)
{
    throw EDatabaseError(QStringLiteral("\"%1\" is not a valid %2 value").arg(text.left(64), QLatin1StringView(what)));
}

// Latin-1 characters as a string, written in place.
QString Latin1Text(const char *text, qsizetype size)
{
    QString s(size, Qt::Uninitialized);
    char16_t *out = reinterpret_cast<char16_t *>(s.data());
    for (qsizetype i = 0; i < size; ++i)
        out[i] = char16_t(uchar(text[i]));
    return s;
}

QString IntegerText(int64_t value)
{
    char buffer[24];
    const auto r = std::to_chars(buffer, buffer + sizeof buffer, value);
    return Latin1Text(buffer, r.ptr - buffer);
}

// The text QString::number(value, 'g', QLocale::FloatingPointShortest)
// gives, without its locale machinery: the shortest digits that read back
// as the value, in plain decimal form unless the exponent form is shorter,
// the exponent with at least two digits. Zero, NaN and the infinities are
// left to Qt.
// The shortest digits of a finite value that is not zero, found directly
// when the value is an integer m over 10^k with m below 2^50 (most values
// a report shows): the first such k found is the coarsest decimal grid
// with a point that reads back as the value, and a grid that fine holds no
// other such point (its spacing is wider than the value's ulp), so these
// are the digits the shortest conversion gives. False for other values.
bool FewDecimalsDigits(double magnitude, char *digits, int &count, int &point)
{
    static constexpr double Powers[] = {1e0, 1e1, 1e2, 1e3, 1e4, 1e5, 1e6, 1e7, 1e8, 1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15};
    constexpr double Limit = 1125899906842624.0; // 2^50
    for (int k = 0; k < int(std::size(Powers)); ++k) {
        // Below 2^50 the product's rounding cannot move it to another
        // nearest integer when a point of this grid reads back.
        const double scaled = magnitude * Powers[k];
        if (scaled >= Limit)
            return false;
        const double m = std::nearbyint(scaled);
        // m and 10^k are exact: the quotient rounds as reading "m e-k" does.
        if (m == 0 || m / Powers[k] != magnitude)
            continue;
        count = int(std::to_chars(digits, digits + 20, uint64_t(m)).ptr - digits);
        point = count - k;
        while (count > 1 && digits[count - 1] == '0')
            --count;
        return true;
    }
    return false;
}

// The text QString::number(value, 'g', QLocale::FloatingPointShortest)
// gives, without its locale machinery: the shortest digits that read back
// as the value, in plain decimal form unless the exponent form is shorter,
// the exponent with at least two digits. Zero, NaN and the infinities are
// left to Qt.
QString FloatText(double value)
{
    if (value == 0 || !std::isfinite(value))
        return QString::number(value, 'g', QLocale::FloatingPointShortest);
    const bool negative = std::signbit(value);
    char digits[20];
    int count = 0;
    // The point's place in the digits: value = 0.digits * 10^point.
    int point = 0;
    if (!FewDecimalsDigits(std::fabs(value), digits, count, point)) {
        // The shortest digits as d.ddde±x: at most 17 digits, a point, a
        // sign and "e-324".
        char sci[32];
        const auto r = std::to_chars(sci, sci + sizeof sci, value, std::chars_format::scientific);
        const char *p = sci + negative;
        for (; *p != 'e'; ++p)
            if (*p != '.')
                digits[count++] = *p;
        int exponent = 0;
        std::from_chars(p + 1 + (p[1] == '+'), r.ptr, exponent);
        point = exponent + 1;
    }
    const int exponent = point - 1;
    // How many more characters the exponent form may take than the
    // decimal one before the decimal form gives way ("e+xx" against the
    // zeros the decimal form pads with).
    int bias = 4;
    if (count <= point && count > 1)
        ++bias;
    else if (count == 1 && point <= 0)
        --bias;
    const bool scientific = point <= 0 ? 1 - point > bias : point > count && point - count > bias;
    char text[40];
    char *o = text;
    if (negative)
        *o++ = '-';
    if (scientific) {
        *o++ = digits[0];
        if (count > 1) {
            *o++ = '.';
            std::memcpy(o, digits + 1, size_t(count - 1));
            o += count - 1;
        }
        *o++ = 'e';
        *o++ = exponent < 0 ? '-' : '+';
        const int magnitude = exponent < 0 ? -exponent : exponent;
        if (magnitude < 10)
            *o++ = '0';
        o = std::to_chars(o, text + sizeof text, magnitude).ptr;
    } else if (point <= 0) {
        *o++ = '0';
        *o++ = '.';
        std::memset(o, '0', size_t(-point));
        o += -point;
        std::memcpy(o, digits, size_t(count));
        o += count;
    } else if (point >= count) {
        std::memcpy(o, digits, size_t(count));
        o += count;
        std::memset(o, '0', size_t(point - count));
        o += point - count;
    } else {
        std::memcpy(o, digits, size_t(point));
        o += point;
        *o++ = '.';
        std::memcpy(o, digits + point, size_t(count - point));
        o += count - point;
    }
    return Latin1Text(text, o - text);
}

} // namespace

QString TDBValue::AsString() const
{
    switch (Kind()) {
    case TDBValueKind::Null: return {};
    case TDBValueKind::Integer: return IntegerText(std::get<int64_t>(FData));
    case TDBValueKind::Float: return FloatText(std::get<double>(FData));
    case TDBValueKind::Text: return std::get<QString>(FData);
    case TDBValueKind::Blob: return QString::fromUtf8(std::get<QByteArray>(FData));
    }
    return {};
}

int64_t TDBValue::AsInteger() const
{
    switch (Kind()) {
    case TDBValueKind::Null: return 0;
    case TDBValueKind::Integer: return std::get<int64_t>(FData);
    case TDBValueKind::Float: {
        const double d = std::get<double>(FData);
        // Outside this range the conversion is undefined behaviour.
        if (!(d > -9.2e18 && d < 9.2e18))
            NotANumber(AsString(), "integer");
        return int64_t(d);
    }
    case TDBValueKind::Text:
    case TDBValueKind::Blob: {
        const QString text = AsString().trimmed();
        bool ok = false;
        const qlonglong v = text.toLongLong(&ok);
        if (!ok)
            NotANumber(text, "integer");
        return v;
    }
    }
    return 0;
}

double TDBValue::AsFloat() const
{
    switch (Kind()) {
    case TDBValueKind::Null: return 0;
    case TDBValueKind::Integer: return double(std::get<int64_t>(FData));
    case TDBValueKind::Float: return std::get<double>(FData);
    case TDBValueKind::Text:
    case TDBValueKind::Blob: {
        const QString text = AsString().trimmed();
        bool ok = false;
        const double v = text.toDouble(&ok);
        if (!ok)
            NotANumber(text, "floating point");
        return v;
    }
    }
    return 0;
}

QByteArray TDBValue::AsBytes() const
{
    if (Kind() == TDBValueKind::Blob)
        return std::get<QByteArray>(FData);
    return AsString().toUtf8();
}

Variant TDBValue::AsVariant() const
{
    switch (Kind()) {
    case TDBValueKind::Null: return Variant::Null();
    case TDBValueKind::Integer: return Variant(std::get<int64_t>(FData));
    case TDBValueKind::Float: return Variant(std::get<double>(FData));
    case TDBValueKind::Text: return Variant(std::get<QString>(FData));
    case TDBValueKind::Blob: return Variant(AsString());
    }
    return {};
}
