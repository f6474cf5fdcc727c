/*
 * Turns rows of RGBA bytes into smaller pixels, one format per call. The bytes per pixel double as
 * the check on the format: a 0 ends the conversion before output is touched. The helpers each
 * reduce one pixel or channel and leave the packing to the switch.
 */
#include "TavImageConvert.h"

#include <cstring>

namespace {

inline uint8_t Luminance(const uint8_t* p)
{
    // The sum is cut, not rounded: pure red gives 255 x 0.3 = 76.5, stored as 76.
    return static_cast<uint8_t>(static_cast<int32_t>(p[2] * 0.11f + (p[0] * 0.3f + p[1] * 0.59f)));
}

inline uint32_t Five(uint32_t v)
{
    // Adding 3 rounds up from a remainder of 5. From 253 the sum reaches 256 and the shift would
    // give 32, spilling into the next field.
    return v >= 253 ? 31 : (v + 3) >> 3;
}

inline uint32_t Six(uint32_t v)
{
    return v == 255 ? 63 : (v + 1) >> 2;
}

inline uint32_t Four(uint32_t v)
{
    return v >= 249 ? 15 : (v + 7) >> 4;
}

inline void Store16(uint8_t* out, uint32_t v)
{
    const uint16_t word = static_cast<uint16_t>(v);
    // Copying bytes lets out have any alignment.
    std::memcpy(out, &word, 2);
}

} // namespace

int32_t TavConvertedBytesPerPixel(int32_t format)
{
    switch (format) {
    case 2: return 3;
    case 10:
    case 11: return 1;
    case 12:
    case 14:
    case 15:
    case 18: return 2;
    default: return 0;
    }
}

bool TavConvertImageFormat(int32_t format, const uint8_t* rgba, int32_t width, int32_t height, int32_t sourcePitch,
                           uint8_t* output)
{
    const int32_t bytes = TavConvertedBytesPerPixel(format);
    if (!bytes)
        return false;
    for (int32_t y = 0; y < height; ++y) {
        const uint8_t* source = rgba + static_cast<size_t>(y) * sourcePitch;
        uint8_t* out = output + static_cast<size_t>(y) * width * bytes;
        for (int32_t x = 0; x < width; ++x, source += 4, out += bytes) {
            switch (format) {
            case 2: std::memcpy(out, source, 3); break;
            case 10: out[0] = Luminance(source); break;
            case 11: out[0] = source[3]; break;
            case 12:
                out[0] = Luminance(source);
                out[1] = source[3];
                break;
            case 14: Store16(out, (Five(source[0]) << 11) | (Six(source[1]) << 5) | Five(source[2])); break;
            case 15:
                // The single alpha bit is set from 65 upwards, not from half.
                Store16(out, (Five(source[0]) << 11) | (Five(source[1]) << 6) | (Five(source[2]) << 1) |
                                 (source[3] >= 65 ? 1u : 0u));
                break;
            case 18:
                Store16(out, (Four(source[0]) << 12) | (Four(source[1]) << 8) | (Four(source[2]) << 4) |
                                 Four(source[3]));
                break;
            }
        }
    }
    return true;
}
