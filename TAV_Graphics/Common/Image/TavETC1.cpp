/*
 * Decodes ETC1 blocks to RGBA bytes on the CPU. A block is read as two big-endian words: the first
 * gives two base colours, two modifier tables and the direction of the split, the second a 2-bit
 * index for each pixel. The image loop decodes each block into a 64-byte scratch buffer and copies
 * the part inside the image, so the output needs no padding to whole blocks.
 */
#include "TavETC1.h"

#include <cstring>

namespace {

// Brightness steps by table number, the small one first. The sign is not stored here but comes
// from the pixel's high index bit.
constexpr int32_t kModifiers[8][2] = {{2, 8}, {5, 17}, {9, 29}, {13, 42}, {18, 60}, {24, 80}, {33, 106}, {47, 183}};

uint8_t Clamp(int32_t v)
{
    return static_cast<uint8_t>(v < 0 ? 0 : (v > 255 ? 255 : v));
}

} // namespace

size_t TavETC1::GetDataSize(int32_t width, int32_t height)
{
    if (width < 1 || height < 1)
        return 0;
    return static_cast<size_t>((width + 3) / 4) * static_cast<size_t>((height + 3) / 4) * 8;
}

void TavETC1::DecodeBlock(const uint8_t* block, uint8_t* outPixels)
{
    const uint32_t high = (static_cast<uint32_t>(block[0]) << 24) | (static_cast<uint32_t>(block[1]) << 16) |
                          (static_cast<uint32_t>(block[2]) << 8) | block[3];
    const uint32_t low = (static_cast<uint32_t>(block[4]) << 24) | (static_cast<uint32_t>(block[5]) << 16) |
                         (static_cast<uint32_t>(block[6]) << 8) | block[7];
    int32_t base[2][3];
    if (high & 2) {
        // Differential: a 5-bit base and a signed 3-bit delta per channel.
        for (int c = 0; c < 3; ++c) {
            // Red, green and blue lie in successive bytes from the top, hence 8 bits less for each
            // channel.
            const int32_t shift = 27 - 8 * c;
            const int32_t first = static_cast<int32_t>((high >> shift) & 0x1F);
            // Three bits in two's complement: 6 means -2, so a first value of 10 gives a second of
            // 8, widened to 82 and 66. The mask below wraps a sum outside 0 to 31, so 30 + 3 gives
            // 1.
            int32_t delta = static_cast<int32_t>((high >> (shift - 3)) & 7);
            if (delta >= 4)
                delta -= 8;
            const int32_t second = (first + delta) & 0x1F;
            base[0][c] = (first << 3) | (first >> 2);
            base[1][c] = (second << 3) | (second >> 2);
        }
    } else {
        for (int c = 0; c < 3; ++c) {
            const int32_t shift = 28 - 8 * c;
            base[0][c] = static_cast<int32_t>((high >> shift) & 0xF) * 17;
            base[1][c] = static_cast<int32_t>((high >> (shift - 4)) & 0xF) * 17;
        }
    }
    const uint32_t tables[2] = {(high >> 5) & 7, (high >> 2) & 7};
    const bool flip = (high & 1) != 0;
    for (int32_t x = 0; x < 4; ++x) {
        for (int32_t y = 0; y < 4; ++y) {
            // Index bits run down the columns while the output runs along the rows: x 2, y 1 reads
            // bits 9 and 25 and writes at byte 24.
            const int32_t bit = x * 4 + y;
            const uint32_t lsb = (low >> bit) & 1;
            const uint32_t msb = (low >> (bit + 16)) & 1;
            // With flip set the halves lie one above the other, otherwise side by side.
            const int32_t half = flip ? (y >= 2) : (x >= 2);
            const int32_t magnitude = kModifiers[tables[half]][lsb];
            const int32_t modifier = msb ? -magnitude : magnitude;
            uint8_t* pixel = outPixels + (y * 4 + x) * 4;
            // The same step goes to all three channels; a base of 30 with -42 is held at 0.
            for (int c = 0; c < 3; ++c)
                pixel[c] = Clamp(base[half][c] + modifier);
            pixel[3] = 255;
        }
    }
}

void TavETC1::DecompressETC1(const uint8_t* data, int32_t width, int32_t height, uint8_t* output)
{
    if (width < 1 || height < 1)
        return;
    const int32_t columns = (width + 3) / 4;
    const int32_t rows = (height + 3) / 4;
    uint8_t decoded[64];
    for (int32_t by = 0; by < rows; ++by) {
        for (int32_t bx = 0; bx < columns; ++bx) {
            DecodeBlock(data + (static_cast<size_t>(by) * columns + bx) * 8, decoded);
            for (int32_t y = 0; y < 4 && by * 4 + y < height; ++y) {
                const int32_t count = (bx * 4 + 4 <= width) ? 4 : width - bx * 4;
                std::memcpy(output + (static_cast<size_t>(by * 4 + y) * width + bx * 4) * 4, decoded + y * 16,
                            static_cast<size_t>(count) * 4);
            }
        }
    }
}
