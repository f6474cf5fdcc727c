#pragma once

// Conversions between 32-bit floats and 16-bit IEEE 754 half floats, on the
// bit patterns. FromFloat truncates the mantissa (no rounding), flushes
// values below the smallest half denormal to +0 whatever their sign, turns
// finite values too large for a half into infinity, and keeps NaNs NaN.

#include <cstdint>

class TavHalf {
public:
    static uint16_t FromFloat(uint32_t floatBits);
    static uint32_t ToFloat(uint16_t halfBits);
};
