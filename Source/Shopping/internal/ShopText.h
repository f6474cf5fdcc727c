#pragma once

// How the catalogue reads the texts of its attributes. Every reading takes
// the whole text and never fails: a text without a number reads as 0, a
// number out of its field's range is held at the field's bound, and a value
// that is not finite reads as 0.

#include <cstdint>

class TavStringT;

namespace shoptext {

// True when the text equals "true" ignoring the case of ASCII letters.
bool IsTrue(const char* text);
// A decimal number (leading white space, sign, digits, fraction, exponent);
// 0 when the text does not start with one or it is not finite.
double Number(const char* text);
// Number rounded to single precision (0 when that is not finite).
float Single(const char* text);
// A number truncated toward zero into a field's range: negative values give
// 0 for the unsigned reading.
uint32_t Unsigned(double value);
int32_t Signed(double value);
// Unsigned, then held at INT32_MAX: for the signed fields that take an
// unsigned reading (quantities, levels, indices).
int32_t NonNegative(double value);
// A decimal integer: leading white space, an optional "+" or "-", then
// digits; anything after the digits is ignored; held in the int32 range.
int32_t Integer(const char* text);

} // namespace shoptext
