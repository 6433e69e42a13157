#pragma once
// Named rounding rules. Every place that turns a fraction into a whole number
// says which rule it wants by calling one of these.
#include <cstdint>

#include "platform/core/Exception.h"

// A floating value that does not fit the integer it is rounded into.
DQ_DECLARE_EXCEPTION(EInvalidOp, EMathError)

// Nearest integer, halves to the even neighbour (2.5 -> 2, 3.5 -> 4).
// EInvalidOp for NaN, infinities and values outside the 64-bit range.
int64_t Round(double value);

// Drops the fraction toward zero. EInvalidOp as for Round.
int64_t Trunc(double value);

// The fraction with the value's sign: Frac(-1.25) == -0.25.
double Frac(double value);

// a * b / c with a 64-bit product; halves round away from zero. Gives -1 when
// c is 0 or the result does not fit 32 bits.
int32_t MulDiv(int32_t a, int32_t b, int32_t c);

// A double as a count of 1/10000 (the currency scale). The value is taken at
// its shortest decimal text, so 1.00015 rounds as the decimal it reads as, not
// as its binary neighbour; halves go to even. False for NaN, infinities and
// values outside the 64-bit range.
bool TryRoundToCurrency(double value, int64_t &currency);
