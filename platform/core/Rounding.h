#pragma once
// Named rounding rules. Every place that turns a fraction into a whole number
// says which rule it wants by calling one of these.
#include <cmath>
#include <cstdint>
#include <string_view>
#if defined(__x86_64__)
#include <emmintrin.h>
#endif

#include "platform/core/Exception.h"

// A floating value that does not fit the integer it is rounded into.
DQ_DECLARE_EXCEPTION(EInvalidOp, EMathError)

// Raises EInvalidOp for a value Round or Trunc cannot turn into 64 bits.
[[noreturn]] void DQRaiseRoundRange();

// True for a value within the 64-bit range (false for NaN and infinities).
inline bool DQFitsInt64(double value)
{
    // 2^63 as a double: the first value above the 64-bit range.
    return value >= -9223372036854775808.0 && value < 9223372036854775808.0;
}

// Round without its range check, for values the caller knows are within
// the 64-bit range (screen pixels of a 32-bit length are under 10^7).
inline int64_t RoundInRange(double value)
{
#if defined(__x86_64__)
    // The conversion instruction rounds by the current mode, to nearest
    // with ties to even unless changed: what rint does, in one step.
    return _mm_cvtsd_si64(_mm_set_sd(value));
#else
    return static_cast<int64_t>(std::rint(value));
#endif
}

// Nearest integer, halves to the even neighbour (2.5 -> 2, 3.5 -> 4).
// EInvalidOp for NaN, infinities and values outside the 64-bit range.
// Inline: views round a dozen values each time they are placed or drawn,
// and a call cost more than the rounding.
inline int64_t Round(double value)
{
    if (!DQFitsInt64(value)) [[unlikely]]
        DQRaiseRoundRange();
    return RoundInRange(value);
}

// Drops the fraction toward zero. EInvalidOp as for Round.
inline int64_t Trunc(double value)
{
    if (!DQFitsInt64(value)) [[unlikely]]
        DQRaiseRoundRange();
    return static_cast<int64_t>(value);
}

// The fraction with the value's sign: Frac(-1.25) == -0.25.
double Frac(double value);

// a * b / c with a 64-bit product; halves round away from zero. Gives -1 when
// c is 0 or the result does not fit 32 bits.
// Inline: fonts work their point size out this way every time a text is
// measured or drawn, mostly with constant b or c, which then need no division.
inline int32_t MulDiv(int32_t a, int32_t b, int32_t c)
{
    if (c == 0) [[unlikely]]
        return -1;
    // At most 2^62 in magnitude, so neither the division nor the negations
    // below overflow.
    const int64_t product = static_cast<int64_t>(a) * b;
    const int64_t divisor = c;
    int64_t q = product / divisor; // toward zero
    const int64_t r = product % divisor;
    // A remainder of half the divisor or more steps away from zero.
    if ((r < 0 ? -r : r) * 2 >= (divisor < 0 ? -divisor : divisor))
        q += (product < 0) == (divisor < 0) ? 1 : -1;
    if (q < INT32_MIN || q > INT32_MAX) [[unlikely]]
        return -1;
    return static_cast<int32_t>(q);
}

// A double as a count of 1/10000 (the currency scale). The value is taken at
// its shortest decimal text, so 1.00015 rounds as the decimal it reads as, not
// as its binary neighbour; halves go to even. False for NaN, infinities and
// values outside the 64-bit range.
bool TryRoundToCurrency(double value, int64_t &currency);

// The decimal value digits x 10^exponent ("15" and -1 read 1.5) with the
// given sign, as a count of 1/10000; halves go to even. The digits may be
// any number of '0'..'9' (leading zeros too). False when there are no digits,
// a character is not a digit or the result is outside the 64-bit range.
bool TryDecimalToCurrency(bool negative, std::string_view digits, long long exponent, int64_t &currency);

// n / d with halves to the even neighbour, in 128 bits so that the product of
// two 64-bit values divides without overflow. d must not be 0.
__int128 DivRoundHalfEven(__int128 n, __int128 d);
