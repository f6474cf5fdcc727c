/*
 * Decodes ATC images to RGBA one 4 x 4 block at a time. Each block is expanded into a 64-byte
 * scratch buffer, colour first and then alpha for the two formats that carry it, and the part
 * inside the image is copied to the output. Alpha blocks have the DXT3 or DXT5 layout and go to
 * the shared DXT decoders. GetDataSize and Decompress use the same rounding and block sizes, and
 * must stay in step.
 */
#include "TavATC.h"

#include "TavDXT.h"

#include <cstring>

namespace {

// An ATC colour block: the first colour is 5-5-5 with a mode bit on top, the
// second 5-6-5. Mode 0 interpolates at 3/8 and 5/8; mode 1 gives black, the
// first colour less a quarter of the second, the first and the second.
void DecodeColourBlock(uint8_t* out, const uint8_t* block)
{
    const uint32_t c0 = static_cast<uint32_t>(block[0] | (block[1] << 8));
    const uint32_t c1 = static_cast<uint32_t>(block[2] | (block[3] << 8));
    int32_t first[3];
    const uint32_t r0 = (c0 >> 10) & 0x1F, g0 = (c0 >> 5) & 0x1F, b0 = c0 & 0x1F;
    // Repeating the top bits at the bottom stretches 5 bits over the full range: 31 becomes 255
    // and 16 becomes 132.
    first[0] = static_cast<int32_t>((r0 << 3) | (r0 >> 2));
    first[1] = static_cast<int32_t>((g0 << 3) | (g0 >> 2));
    first[2] = static_cast<int32_t>((b0 << 3) | (b0 >> 2));
    int32_t second[3];
    const uint32_t r1 = (c1 >> 11) & 0x1F, g1 = (c1 >> 5) & 0x3F, b1 = c1 & 0x1F;
    second[0] = static_cast<int32_t>((r1 << 3) | (r1 >> 2));
    second[1] = static_cast<int32_t>((g1 << 2) | (g1 >> 4));
    second[2] = static_cast<int32_t>((b1 << 3) | (b1 >> 2));
    int32_t palette[4][3];
    for (int c = 0; c < 3; ++c) {
        // The top bit of the first colour selects the mode; the 5-bit mask above keeps it out of
        // red.
        if (c0 & 0x8000) {
            palette[0][c] = 0;
            const int32_t v = first[c] - second[c] / 4;
            // The subtraction can go below zero: 40 - 200 / 4 is -10, which would wrap to 246 when
            // stored as a byte.
            palette[1][c] = v < 0 ? 0 : v;
            palette[2][c] = first[c];
            palette[3][c] = second[c];
        } else {
            palette[0][c] = first[c];
            // With 255 and 0 the two middle colours are 159 and 95.
            palette[1][c] = (5 * first[c] + 3 * second[c]) / 8;
            palette[2][c] = (3 * first[c] + 5 * second[c]) / 8;
            palette[3][c] = second[c];
        }
    }
    const uint32_t indices = static_cast<uint32_t>(block[4]) | (static_cast<uint32_t>(block[5]) << 8) |
                             (static_cast<uint32_t>(block[6]) << 16) | (static_cast<uint32_t>(block[7]) << 24);
    // Two bits per pixel, lowest bits first, row by row from the top left.
    for (int i = 0; i < 16; ++i) {
        const int32_t* colour = palette[(indices >> (2 * i)) & 3];
        out[i * 4 + 0] = static_cast<uint8_t>(colour[0]);
        out[i * 4 + 1] = static_cast<uint8_t>(colour[1]);
        out[i * 4 + 2] = static_cast<uint8_t>(colour[2]);
        out[i * 4 + 3] = 255;
    }
}

} // namespace

size_t TavATC::GetDataSize(int32_t width, int32_t height, int32_t textureFormat)
{
    if (width < 1 || height < 1 || textureFormat < 73 || textureFormat > 75)
        return 0;
    const size_t blockBytes = textureFormat == 73 ? 8 : 16;
    // Partial blocks count as whole ones: 5 x 5 pixels take 2 x 2 blocks, 32 bytes in format 73
    // and 64 in the others.
    return static_cast<size_t>((width + 3) / 4) * static_cast<size_t>((height + 3) / 4) * blockBytes;
}

void TavATC::Decompress(uint8_t* output, const uint8_t* data, int32_t width, int32_t height, int32_t textureFormat)
{
    if (width < 1 || height < 1 || textureFormat < 73 || textureFormat > 75)
        return;
    const size_t blockBytes = textureFormat == 73 ? 8 : 16;
    const int32_t columns = (width + 3) / 4;
    const int32_t rows = (height + 3) / 4;
    uint8_t decoded[64];
    for (int32_t by = 0; by < rows; ++by) {
        for (int32_t bx = 0; bx < columns; ++bx) {
            const uint8_t* block = data + (static_cast<size_t>(by) * columns + bx) * blockBytes;
            if (textureFormat == 73) {
                DecodeColourBlock(decoded, block);
            } else {
                // Colour has to come first, because it writes 255 into every alpha byte and would
                // erase alpha decoded earlier.
                DecodeColourBlock(decoded, block + 8);
                if (textureFormat == 74)
                    TavDecodeDXT3AlphaBlock(decoded, block);
                else
                    TavDecodeDXT5AlphaBlock(decoded, block);
            }
            // Blocks on the bottom edge stop at the image height, so the output needs no room for
            // padding rows.
            for (int32_t y = 0; y < 4 && by * 4 + y < height; ++y) {
                // Clips the right edge: at width 6 the second block starts at column 4 and copies
                // 2 pixels. A full copy would spill into the next row.
                const int32_t count = (bx * 4 + 4 <= width) ? 4 : width - bx * 4;
                std::memcpy(output + (static_cast<size_t>(by * 4 + y) * width + bx * 4) * 4, decoded + y * 16,
                            static_cast<size_t>(count) * 4);
            }
        }
    }
}
