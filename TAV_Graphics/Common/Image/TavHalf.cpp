#include "TavHalf.h"

uint16_t TavHalf::FromFloat(uint32_t floatBits)
{
    const uint32_t exponent = (floatBits >> 23) & 0xFF;
    const uint32_t mantissa = floatBits & 0x7FFFFF;
    const uint32_t sign = (floatBits >> 16) & 0x8000;
    if (exponent < 102)
        return 0;
    if (exponent <= 112)
        return static_cast<uint16_t>(sign | (((mantissa | 0x800000) >> (113 - exponent)) >> 13));
    if (exponent <= 142)
        return static_cast<uint16_t>(sign | ((exponent - 112) << 10) | (mantissa >> 13));
    if (exponent != 255 || mantissa == 0)
        return static_cast<uint16_t>(sign | 0x7C00);
    // A NaN whose set bits are all below the ones a half keeps still needs
    // one mantissa bit, or it would read as infinity.
    const uint32_t kept = mantissa >> 13;
    return static_cast<uint16_t>(sign | 0x7C00 | (kept ? kept : 1));
}

uint32_t TavHalf::ToFloat(uint16_t halfBits)
{
    const uint32_t sign = static_cast<uint32_t>(halfBits & 0x8000) << 16;
    int32_t exponent = (halfBits >> 10) & 0x1F;
    uint32_t mantissa = halfBits & 0x3FF;
    if (exponent == 31)
        return sign | 0x7F800000 | (mantissa << 13);
    if (exponent == 0) {
        if (mantissa == 0)
            return sign;
        // A denormal: normalise it for the float's wider exponent.
        exponent = 1;
        while (!(mantissa & 0x400)) {
            mantissa <<= 1;
            --exponent;
        }
        mantissa &= 0x3FF;
    }
    return sign | (mantissa << 13) | (static_cast<uint32_t>(exponent + 112) << 23);
}
