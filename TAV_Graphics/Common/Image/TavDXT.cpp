/*
 * Turns S3TC blocks into rows of RGBA bytes on the CPU. The image loop finds each block in the
 * data, decodes it into a 64-byte scratch block and copies the part inside the image to the
 * output. Colour decoding writes all four bytes of a pixel and alpha decoding then replaces the
 * fourth, so colour has to run first. Nothing is kept between calls, and buffer sizes are the
 * caller's duty, as no function here receives them.
 */
#include "TavDXT.h"

#include <cstring>

namespace {

// Widens 5 and 6 bit channels by repeating their top bits at the bottom, so that full scale
// reaches 255: red 31 gives 248 | 7 = 255, red 16 gives 128 | 4 = 132.
void Expand565(uint16_t colour, uint8_t* out)
{
    const uint32_t r = (colour >> 11) & 0x1F;
    const uint32_t g = (colour >> 5) & 0x3F;
    const uint32_t b = colour & 0x1F;
    out[0] = static_cast<uint8_t>((r << 3) | (r >> 2));
    out[1] = static_cast<uint8_t>((g << 2) | (g >> 4));
    out[2] = static_cast<uint8_t>((b << 3) | (b >> 2));
    out[3] = 255;
}

} // namespace

size_t TavDXTDataSize(int32_t width, int32_t height, int32_t flags)
{
    if (width < 1 || height < 1)
        return 0;
    const int32_t kind = flags & 7;
    const size_t blockBytes = (kind == kTavDXT3 || kind == kTavDXT5) ? 16 : 8;
    // A 6 x 6 DXT5 image takes 2 x 2 blocks of 16 bytes, 64 in all. DecompressDXTImage steps
    // through the data by the same arithmetic, so the two have to change together.
    return static_cast<size_t>((width + 3) / 4) * static_cast<size_t>((height + 3) / 4) * blockBytes;
}

void TavDecodeDXTColourBlock(uint8_t* outBlock, const uint8_t* colourBlock, bool dxt1)
{
    const uint16_t c0 = static_cast<uint16_t>(colourBlock[0] | (colourBlock[1] << 8));
    const uint16_t c1 = static_cast<uint16_t>(colourBlock[2] | (colourBlock[3] << 8));
    uint8_t palette[4][4];
    Expand565(c0, palette[0]);
    Expand565(c1, palette[1]);
    // The order of the raw 16-bit values selects the mode for DXT1 only. Channel ends of 255 and 0
    // give 170 and 85 here, or 127 in the three-colour mode.
    if (c0 > c1 || !dxt1) {
        for (int c = 0; c < 3; ++c) {
            palette[2][c] = static_cast<uint8_t>((2 * palette[0][c] + palette[1][c]) / 3);
            palette[3][c] = static_cast<uint8_t>((palette[0][c] + 2 * palette[1][c]) / 3);
        }
        palette[2][3] = palette[3][3] = 255;
    } else {
        for (int c = 0; c < 3; ++c)
            palette[2][c] = static_cast<uint8_t>((palette[0][c] + palette[1][c]) / 2);
        palette[2][3] = 255;
        std::memset(palette[3], 0, 4);
    }
    const uint32_t indices = static_cast<uint32_t>(colourBlock[4]) | (static_cast<uint32_t>(colourBlock[5]) << 8) |
                             (static_cast<uint32_t>(colourBlock[6]) << 16) |
                             (static_cast<uint32_t>(colourBlock[7]) << 24);
    // Two bits a pixel, lowest first along the rows: pixel 5 (row 1, column 1) uses bits 10 and
    // 11.
    for (int i = 0; i < 16; ++i)
        std::memcpy(outBlock + i * 4, palette[(indices >> (2 * i)) & 3], 4);
}

void TavDecodeDXT3AlphaBlock(uint8_t* ioBlock, const uint8_t* alphaBlock)
{
    for (int i = 0; i < 16; ++i) {
        // Even pixels take the low half of a byte, odd ones the high half. Times 17 spreads 0 to
        // 15 over 0 to 255, so 8 becomes 136.
        const uint32_t nibble = (alphaBlock[i / 2] >> ((i & 1) * 4)) & 0xF;
        ioBlock[i * 4 + 3] = static_cast<uint8_t>(nibble * 17);
    }
}

void TavDecodeDXT5AlphaBlock(uint8_t* ioBlock, const uint8_t* alphaBlock)
{
    const uint32_t a0 = alphaBlock[0];
    const uint32_t a1 = alphaBlock[1];
    uint8_t palette[8];
    palette[0] = static_cast<uint8_t>(a0);
    palette[1] = static_cast<uint8_t>(a1);
    // Ends 200 and 60 give six steps between them, the first (6 * 200 + 60) / 7 = 180. Ends 60 and
    // 200, or equal ones, give four steps, the first 88, plus fixed 0 and 255.
    if (a0 > a1) {
        for (uint32_t i = 1; i <= 6; ++i)
            palette[1 + i] = static_cast<uint8_t>(((7 - i) * a0 + i * a1) / 7);
    } else {
        for (uint32_t i = 1; i <= 4; ++i)
            palette[1 + i] = static_cast<uint8_t>(((5 - i) * a0 + i * a1) / 5);
        palette[6] = 0;
        palette[7] = 255;
    }
    // The sixteen 3-bit indices cross byte borders, so all 48 bits are gathered before they are
    // split.
    uint64_t bits = 0;
    for (int i = 0; i < 6; ++i)
        bits |= static_cast<uint64_t>(alphaBlock[2 + i]) << (8 * i);
    for (int i = 0; i < 16; ++i)
        ioBlock[i * 4 + 3] = palette[(bits >> (3 * i)) & 7];
}

void DecompressDXTImage(uint8_t* output, int32_t width, int32_t height, const uint8_t* blocks, int32_t flags)
{
    if (width < 1 || height < 1)
        return;
    const int32_t kind = flags & 7;
    const bool dxt3 = kind == kTavDXT3;
    const bool dxt5 = kind == kTavDXT5;
    const size_t blockBytes = (dxt3 || dxt5) ? 16 : 8;
    const int32_t columns = (width + 3) / 4;
    const int32_t rows = (height + 3) / 4;
    uint8_t decoded[64];
    for (int32_t by = 0; by < rows; ++by) {
        for (int32_t bx = 0; bx < columns; ++bx) {
            const uint8_t* block = blocks + (static_cast<size_t>(by) * columns + bx) * blockBytes;
            if (dxt3 || dxt5) {
                // Alpha fills the first 8 bytes of a 16-byte block, colour the last 8.
                TavDecodeDXTColourBlock(decoded, block + 8, false);
                if (dxt3)
                    TavDecodeDXT3AlphaBlock(decoded, block);
                else
                    TavDecodeDXT5AlphaBlock(decoded, block);
            } else {
                TavDecodeDXTColourBlock(decoded, block, true);
            }
            for (int32_t y = 0; y < 4; ++y) {
                const int32_t py = by * 4 + y;
                if (py >= height)
                    break;
                // At width 6 the second block column copies 6 - 4 = 2 pixels a row.
                const int32_t count = (bx * 4 + 4 <= width) ? 4 : width - bx * 4;
                std::memcpy(output + (static_cast<size_t>(py) * width + bx * 4) * 4, decoded + y * 16,
                            static_cast<size_t>(count) * 4);
            }
        }
    }
}
