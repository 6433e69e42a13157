/*
 * Turns doubles and decimal digits into whole numbers, with halves going to the even neighbour.
 * TryRoundToCurrency only splits a double into sign, digits and exponent; TryDecimalToCurrency
 * then does the scaling, rounding and range checks in integers. Both leave the output untouched
 * when they return false. DivRoundHalfEven applies the same tie rule to an integer quotient.
 */
#include "platform/core/Rounding.h"

#include <charconv>
#include <cstdint>
#include <cmath>
#include <limits>

void DQRaiseRoundRange()
{
    throw EInvalidOp(QStringLiteral("Invalid floating point operation"));
}

double Frac(double value)
{
    if (!std::isfinite(value))
        return std::numeric_limits<double>::quiet_NaN();
    return value - std::trunc(value);
}

bool TryRoundToCurrency(double value, int64_t &currency)
{
    if (!std::isfinite(value))
        return false;
    // Shortest text that reads back as the same double, e.g. "1.00015e+00".
    char buf[64];
    const auto res = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::scientific);
    if (res.ec != std::errc())
        return false;
    std::string_view text(buf, static_cast<size_t>(res.ptr - buf));
    const bool negative = !text.empty() && text.front() == '-';
    if (negative)
        text.remove_prefix(1);
    const size_t e = text.find('e');
    if (e == std::string_view::npos)
        return false;
    std::string_view exponentText = text.substr(e + 1);
    if (!exponentText.empty() && exponentText.front() == '+')
        exponentText.remove_prefix(1);
    int exponent = 0;
    if (std::from_chars(exponentText.data(), exponentText.data() + exponentText.size(), exponent).ec != std::errc())
        return false;
    char digits[32];
    size_t count = 0;
    for (const char c : text.substr(0, e)) {
        if (c == '.')
            continue;
        if (count == sizeof digits)
            return false;
        digits[count++] = c;
    }
    // d.ddd x 10^exponent is ddd x 10^(exponent - digits after the point).
    return TryDecimalToCurrency(negative, std::string_view(digits, count),
                                exponent + 1 - static_cast<long long>(count), currency);
}

bool TryDecimalToCurrency(bool negative, std::string_view digits, long long exponent, int64_t &currency)
{
    if (digits.empty())
        return false;
    for (const char c : digits)
        if (c < '0' || c > '9')
            return false;
    // Leading zeros must go first, since the size checks below treat n as the count of significant
    // digits.
    const size_t first = digits.find_first_not_of('0');
    if (first == std::string_view::npos) {
        currency = 0;
        return true;
    }
    digits.remove_prefix(first);
    const long long n = static_cast<long long>(digits.size());
    // At least 10^20 units: past any 64-bit count.
    if (exponent > 19)
        return false;
    // Under a hundredth of 1/10000: rounds to 0 whatever the digits.
    if (exponent < -n - 5) {
        currency = 0;
        return true;
    }
    // Digits before the point once the value is scaled by 10^4.
    const long long point = n + exponent + 4;
    // At most 19 digits are gathered, so mag stays under 10^19 and cannot overflow 128 bits.
    if (point > 19)
        return false;
    unsigned __int128 mag = 0;
    for (long long k = 0; k < point; ++k)
        mag = mag * 10 + static_cast<unsigned>(k < n ? digits[static_cast<size_t>(k)] - '0' : 0);
    // 1.00015 arrives as 100015 and -5: point is 5, mag is 10001 and next is '5' with nothing
    // after it. The odd mag steps up to 10002. A point of -1 means less than a tenth of a unit, so
    // mag stays 0.
    if (point >= 0 && point < n) {
        const char next = digits[static_cast<size_t>(point)];
        const bool restNonZero = digits.find_first_not_of('0', static_cast<size_t>(point) + 1) != std::string_view::npos;
        if (next > '5' || (next == '5' && (restNonZero || (mag & 1))))
            ++mag;
    }
    // The negative side reaches one further, to 2^63.
    const unsigned __int128 limit =
        negative ? static_cast<unsigned __int128>(INT64_MAX) + 1 : static_cast<unsigned __int128>(INT64_MAX);
    if (mag > limit)
        return false;
    // Negating as unsigned lets a magnitude of 2^63 become INT64_MIN without signed overflow.
    currency = negative ? static_cast<int64_t>(0 - static_cast<uint64_t>(mag)) : static_cast<int64_t>(mag);
    return true;
}

__int128 DivRoundHalfEven(__int128 n, __int128 d)
{
    __int128 q = n / d;
    __int128 r = n % d;
    if (r < 0)
        r = -r;
    const __int128 ad = d < 0 ? -d : d;
    const __int128 twice = 2 * r;
    // Division truncates toward zero, so a step moves away from it: -7 / 2 gives q -3, a tie on an
    // odd q, hence -4. The direction comes from n and d because q may be 0 and carry no sign, as
    // in -3 / 4.
    if (twice > ad || (twice == ad && (q & 1) != 0))
        q += ((n < 0) != (d < 0)) ? -1 : 1;
    return q;
}
