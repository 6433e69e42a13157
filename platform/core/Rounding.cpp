#include "platform/core/Rounding.h"

#include <charconv>
#include <cmath>
#include <limits>

namespace {

// 2^63 as a double: the first value above the 64-bit range.
constexpr double kTwo63 = 9223372036854775808.0;

bool InInt64Range(double value)
{
    return value >= -kTwo63 && value < kTwo63;
}

[[noreturn]] void RaiseInvalidOp()
{
    throw EInvalidOp(QStringLiteral("Invalid floating point operation"));
}

int64_t RoundHalfEven(double value)
{
    const double lower = std::floor(value);
    const double diff = value - lower;
    double result = lower;
    if (diff > 0.5 || (diff == 0.5 && std::fmod(lower, 2.0) != 0.0))
        result = lower + 1.0;
    return static_cast<int64_t>(result);
}

using Int128 = __int128;

// n / d with halves to even; d is not 0.
Int128 DivRoundHalfEven(Int128 n, Int128 d)
{
    Int128 q = n / d;
    Int128 r = n % d;
    if (r < 0)
        r = -r;
    const Int128 ad = d < 0 ? -d : d;
    const Int128 twice = 2 * r;
    if (twice > ad || (twice == ad && (q & 1) != 0))
        q += ((n < 0) != (d < 0)) ? -1 : 1;
    return q;
}

} // namespace

int64_t Round(double value)
{
    if (!InInt64Range(value))
        RaiseInvalidOp();
    return RoundHalfEven(value);
}

int64_t Trunc(double value)
{
    if (!InInt64Range(value))
        RaiseInvalidOp();
    return static_cast<int64_t>(value);
}

double Frac(double value)
{
    if (!std::isfinite(value))
        return std::numeric_limits<double>::quiet_NaN();
    return value - std::trunc(value);
}

int32_t MulDiv(int32_t a, int32_t b, int32_t c)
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

bool TryRoundToCurrency(double value, int64_t &currency)
{
    if (!std::isfinite(value))
        return false;
    if (value == 0.0) {
        currency = 0;
        return true;
    }
    // Shortest text that reads back as the same double, e.g. "1.00015" or "5e-05".
    char buf[64];
    const auto res = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::scientific);
    if (res.ec != std::errc())
        return false;
    const char *p = buf;
    const char *end = res.ptr;
    bool negative = false;
    if (p < end && *p == '-') {
        negative = true;
        ++p;
    }
    Int128 mantissa = 0;
    int digitsAfterPoint = 0;
    bool afterPoint = false;
    for (; p < end && *p != 'e'; ++p) {
        if (*p == '.') {
            afterPoint = true;
            continue;
        }
        mantissa = mantissa * 10 + (*p - '0');
        if (afterPoint)
            ++digitsAfterPoint;
    }
    int exponent = 0;
    if (p < end && *p == 'e') {
        ++p;
        const bool negativeExponent = p < end && *p == '-';
        if (p < end && (*p == '-' || *p == '+'))
            ++p;
        std::from_chars(p, end, exponent);
        if (negativeExponent)
            exponent = -exponent;
    }
    // value = mantissa * 10^(exponent - digitsAfterPoint); scale by 10^4.
    int shift = exponent - digitsAfterPoint + 4;
    constexpr int64_t kMax = std::numeric_limits<int64_t>::max();
    Int128 scaled;
    if (shift >= 0) {
        if (shift > 19)
            return false;
        scaled = mantissa;
        for (int i = 0; i < shift; ++i) {
            scaled *= 10;
            if (scaled > Int128(kMax) + 1)
                return false;
        }
    } else if (-shift > 20) {
        // At most 17 significant digits: anything this small rounds to 0.
        scaled = 0;
    } else {
        Int128 divisor = 1;
        for (int i = 0; i < -shift; ++i)
            divisor *= 10;
        scaled = DivRoundHalfEven(mantissa, divisor);
    }
    if (negative)
        scaled = -scaled;
    if (scaled > Int128(kMax) || scaled < Int128(std::numeric_limits<int64_t>::min()))
        return false;
    currency = static_cast<int64_t>(scaled);
    return true;
}
