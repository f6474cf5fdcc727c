// DXT, ETC1 and ATC blocks built by hand, and half-float conversion.

#include "TavATC.h"
#include "TavDXT.h"
#include "TavETC1.h"
#include "TavHalf.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstring>
#include <vector>

namespace {

uint32_t Bits(float f)
{
    return std::bit_cast<uint32_t>(f);
}

// A DXT1 block of two 5-6-5 colours and 16 two-bit indices (pixel 0 lowest).
std::vector<uint8_t> Dxt1Block(uint16_t c0, uint16_t c1, uint32_t indices)
{
    return {static_cast<uint8_t>(c0), static_cast<uint8_t>(c0 >> 8), static_cast<uint8_t>(c1),
            static_cast<uint8_t>(c1 >> 8), static_cast<uint8_t>(indices), static_cast<uint8_t>(indices >> 8),
            static_cast<uint8_t>(indices >> 16), static_cast<uint8_t>(indices >> 24)};
}

TEST(TavDXT, EqualColoursUseThreeColourModeWithTransparentBlack)
{
    // Every pixel takes index 3.
    const auto block = Dxt1Block(0xF800, 0xF800, 0xFFFFFFFFu);
    uint8_t out[4 * 4 * 4];
    DecompressDXTImage(out, 4, 4, block.data(), kTavDXT1);
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(std::memcmp(out + i * 4, "\0\0\0\0", 4), 0) << i;
}

TEST(TavDXT, FourColourModeInterpolatesThirds)
{
    // c0 white > c1 black; indices 0,1,2,3 on the first four pixels.
    const auto block = Dxt1Block(0xFFFF, 0x0000, 0b11100100);
    uint8_t out[64];
    DecompressDXTImage(out, 4, 4, block.data(), kTavDXT1);
    const uint8_t expected[4][4] = {{255, 255, 255, 255}, {0, 0, 0, 255}, {170, 170, 170, 255}, {85, 85, 85, 255}};
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(std::memcmp(out + i * 4, expected[i], 4), 0) << i;
}

TEST(TavDXT, Dxt5AlphaWithZeroAndFullEndpointsGivesZeroAnd255)
{
    std::vector<uint8_t> block(16, 0);
    block[0] = 0;   // a0
    block[1] = 255; // a1: a0 <= a1, six-value mode
    // Pixel 0 index 6, pixel 1 index 7.
    const uint64_t indices = 6 | (7 << 3);
    for (int i = 0; i < 6; ++i)
        block[2 + i] = static_cast<uint8_t>(indices >> (8 * i));
    const auto colour = Dxt1Block(0xFFFF, 0, 0);
    std::memcpy(block.data() + 8, colour.data(), 8);
    uint8_t out[64];
    DecompressDXTImage(out, 4, 4, block.data(), kTavDXT5);
    EXPECT_EQ(out[3], 0);
    EXPECT_EQ(out[7], 255);
}

TEST(TavDXT, Dxt3AlphaNibblesTimes17)
{
    std::vector<uint8_t> block(16, 0);
    block[0] = 0xA5; // pixel 0: 5, pixel 1: 10
    const auto colour = Dxt1Block(0x0000, 0xFFFF, 0);
    std::memcpy(block.data() + 8, colour.data(), 8);
    uint8_t out[64];
    DecompressDXTImage(out, 4, 4, block.data(), kTavDXT3);
    EXPECT_EQ(out[3], 85);
    EXPECT_EQ(out[7], 170);
    // DXT3 colour blocks always use four colours even when c0 <= c1.
    EXPECT_EQ(out[0], 0);
    EXPECT_EQ(out[3 + 8], 0); // pixel 2 alpha nibble 0
}

TEST(TavDXT, SixBySixWritesOnlyTheImage)
{
    const size_t bytes = TavDXTDataSize(6, 6, kTavDXT1);
    EXPECT_EQ(bytes, 32u); // 2 x 2 blocks
    std::vector<uint8_t> blocks;
    for (int i = 0; i < 4; ++i) {
        const auto b = Dxt1Block(static_cast<uint16_t>(0x1000 * (i + 1)), 0, 0);
        blocks.insert(blocks.end(), b.begin(), b.end());
    }
    std::vector<uint8_t> out(6 * 6 * 4 + 16, 0xCD);
    DecompressDXTImage(out.data(), 6, 6, blocks.data(), kTavDXT1);
    for (size_t i = 6 * 6 * 4; i < out.size(); ++i)
        EXPECT_EQ(out[i], 0xCD);
    // Pixel (5, 5) lies in block 3.
    const uint8_t* p = out.data() + (5 * 6 + 5) * 4;
    const uint32_t r5 = (0x4000 >> 11) & 0x1F;
    EXPECT_EQ(p[0], (r5 << 3) | (r5 >> 2));
}

TEST(TavHalf, Conversions)
{
    struct Case {
        float value;
        uint16_t half;
    };
    const Case cases[] = {{1.0f, 0x3C00}, {65504.0f, 0x7BFF}, {65536.0f, 0x7C00}, {-1e-10f, 0x0000},
                          {-2.0f, 0xC000}, {0.5f, 0x3800}};
    for (const Case& c : cases)
        EXPECT_EQ(TavHalf::FromFloat(Bits(c.value)), c.half) << c.value;
    EXPECT_EQ(TavHalf::ToFloat(0x3C00), Bits(1.0f));
    EXPECT_EQ(TavHalf::ToFloat(0x0001), Bits(5.9604644775390625e-08f)); // 2^-24
    EXPECT_EQ(TavHalf::ToFloat(0x8000), Bits(-0.0f));
    EXPECT_EQ(TavHalf::ToFloat(0x7C00), Bits(std::numeric_limits<float>::infinity()));
    // A NaN stays a NaN, even one whose set bits are all below the half's.
    EXPECT_EQ(TavHalf::FromFloat(0x7F800001u) & 0x7C00, 0x7C00);
    EXPECT_NE(TavHalf::FromFloat(0x7F800001u) & 0x3FF, 0);
    // Every half round-trips through float.
    for (uint32_t h = 0; h < 0x10000; ++h) {
        if (((h & 0x7C00) == 0x7C00 && (h & 0x3FF)) || h == 0x8000)
            continue; // NaNs keep NaN-ness, not the pattern; -0 becomes +0
        ASSERT_EQ(TavHalf::FromFloat(TavHalf::ToFloat(static_cast<uint16_t>(h))), h) << h;
    }
}

// An ETC1 block from its two words (big-endian on disk).
std::vector<uint8_t> Etc1Block(uint32_t high, uint32_t low)
{
    return {static_cast<uint8_t>(high >> 24), static_cast<uint8_t>(high >> 16), static_cast<uint8_t>(high >> 8),
            static_cast<uint8_t>(high),       static_cast<uint8_t>(low >> 24),  static_cast<uint8_t>(low >> 16),
            static_cast<uint8_t>(low >> 8),   static_cast<uint8_t>(low)};
}

TEST(TavETC1, IndividualModeWithFlip)
{
    // Individual mode: half 1 base (8, 4, 2) x 17, half 2 base (1, 1, 1) x 17;
    // tables 0 and 7; flip: top half (y < 2) is half 1.
    const uint32_t high = (8u << 28) | (1u << 24) | (4u << 20) | (1u << 16) | (2u << 12) | (1u << 8) | (0u << 5) |
                          (7u << 2) | 0 /*diff*/ | 1 /*flip*/;
    // Pixel (0,0): index 0 (+2); pixel (0,3): msb 1 lsb 1 (-183).
    const uint32_t bit03 = 0 * 4 + 3;
    const uint32_t low = (1u << bit03) | (1u << (bit03 + 16));
    const auto block = Etc1Block(high, low);
    uint8_t out[64];
    TavETC1::DecompressETC1(block.data(), 4, 4, out);
    EXPECT_EQ(out[0], 136 + 2);
    EXPECT_EQ(out[1], 68 + 2);
    EXPECT_EQ(out[2], 34 + 2);
    EXPECT_EQ(out[3], 255);
    const uint8_t* p = out + (3 * 4 + 0) * 4;
    EXPECT_EQ(p[0], 0); // 17 - 183 clamps
}

TEST(TavETC1, DifferentialModeAndSmallImage)
{
    // Differential: base 5-bit (16, 8, 4), delta (-1, +3, 0); no flip: right
    // half (x >= 2) uses the second colour.
    const uint32_t high = (16u << 27) | (7u << 24) | (8u << 19) | (3u << 16) | (4u << 11) | (0u << 8) | 2u;
    const auto block = Etc1Block(high, 0);
    uint8_t full[64];
    TavETC1::DecompressETC1(block.data(), 4, 4, full);
    EXPECT_EQ(full[0], ((16 << 3) | (16 >> 2)) + 2);
    const uint8_t* right = full + 2 * 4;
    EXPECT_EQ(right[0], ((15 << 3) | (15 >> 2)) + 2);
    EXPECT_EQ(right[1], ((11 << 3) | (11 >> 2)) + 2);
    // A 2 x 2 image keeps the block's top-left 2 x 2 pixels.
    uint8_t small[2 * 2 * 4];
    TavETC1::DecompressETC1(block.data(), 2, 2, small);
    EXPECT_EQ(std::memcmp(small, full, 8), 0);
    EXPECT_EQ(std::memcmp(small + 8, full + 16, 8), 0);
}

TEST(TavATC, RgbBlockModes)
{
    // Mode 0: c0 white (5-5-5), c1 black; index 1 lies at 3/8 of the way.
    std::vector<uint8_t> block = {0xFF, 0x7F, 0x00, 0x00, 0b11100100, 0, 0, 0};
    uint8_t out[64];
    TavATC::Decompress(out, block.data(), 4, 4, 73);
    EXPECT_EQ(out[0], 255);
    EXPECT_EQ(out[4], (5 * 255) / 8);
    EXPECT_EQ(out[12], 0);
    // Mode 1 (top bit): index 0 is black.
    block[1] = 0xFF;
    TavATC::Decompress(out, block.data(), 4, 4, 73);
    EXPECT_EQ(out[0], 0);
    EXPECT_EQ(out[8], 255);
    EXPECT_EQ(TavATC::GetDataSize(6, 6, 74), 64u);
}

} // namespace
