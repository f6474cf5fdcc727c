#include "Tav3dDatabase.h"
#include "TavATC.h"
#include "TavDXT.h"
#include "TavETC1.h"
#include "TavModelWriter.h"
#include "TavPVR.h"
#include "Tav3dTestPointers.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>
#include <random>
#include <string>

using tav3dtest::DatabasePtr;

namespace {

DatabasePtr LoadTexture(const tavmodel::Texture& texture, Tav3dLoadError* error = nullptr)
{
    tavmodel::Model model;
    model.textures.push_back(texture);
    std::vector<uint8_t> bytes;
    std::string reason;
    EXPECT_TRUE(tavmodel::WriteModel(model, &bytes, &reason)) << reason;
    return DatabasePtr(
        Tav3dDatabase::CreateFromMemory(nullptr, "texture.bof", bytes, Tav3dDatabase::kFlagPlainFile, error));
}

std::vector<uint8_t> RandomBytes(size_t n, uint32_t seed)
{
    std::mt19937 random(seed);
    std::vector<uint8_t> out(n);
    for (uint8_t& b : out)
        b = static_cast<uint8_t>(random());
    return out;
}

} // namespace

// Each block type goes through the decoder of its own format and mode: the
// result equals that decoder's on the same blocks.
TEST(Tav3dTextureDecode, BlockTypesUseTheDecoderOfTheirFormat)
{
    constexpr int32_t w = 16, h = 8;
    struct Case {
        int32_t type;
        std::function<void(const uint8_t*, uint8_t*)> reference;
    };
    const Case cases[] = {
        {6, [](const uint8_t* in, uint8_t* out) { DecompressDXTImage(out, w, h, in, kTavDXT1); }},
        {1, [](const uint8_t* in, uint8_t* out) { DecompressDXTImage(out, w, h, in, kTavDXT3); }},
        {2, [](const uint8_t* in, uint8_t* out) { DecompressDXTImage(out, w, h, in, kTavDXT5); }},
        {11, [](const uint8_t* in, uint8_t* out) { DecompressDXTImage(out, w, h, in, kTavDXT5); }},
        {15, [](const uint8_t* in, uint8_t* out) { TavETC1::DecompressETC1(in, w, h, out); }},
        {16, [](const uint8_t* in, uint8_t* out) { TavATC::Decompress(out, in, w, h, 73); }},
        {17, [](const uint8_t* in, uint8_t* out) { TavATC::Decompress(out, in, w, h, 74); }},
        {18, [](const uint8_t* in, uint8_t* out) { TavATC::Decompress(out, in, w, h, 75); }},
        {7, [](const uint8_t* in, uint8_t* out) { ASSERT_TRUE(TavPVR::DecompressPVRTC(in, true, w, h, out)); }},
        {8, [](const uint8_t* in, uint8_t* out) { ASSERT_TRUE(TavPVR::DecompressPVRTC(in, true, w, h, out)); }},
        {9, [](const uint8_t* in, uint8_t* out) { ASSERT_TRUE(TavPVR::DecompressPVRTC(in, false, w, h, out)); }},
        {10, [](const uint8_t* in, uint8_t* out) { ASSERT_TRUE(TavPVR::DecompressPVRTC(in, false, w, h, out)); }},
    };
    for (const Case& c : cases) {
        int64_t rows = 0, bytesPerRow = 0;
        ASSERT_EQ(Tav3dTexture::LevelLayout(c.type, w, h, 4, &rows, &bytesPerRow), 1);
        const std::vector<uint8_t> level = RandomBytes(static_cast<size_t>(rows * bytesPerRow), 7u + c.type);
        std::vector<uint8_t> expected(w * h * 4), decoded;
        c.reference(level.data(), expected.data());
        ASSERT_TRUE(Tav3dTexture::DecodeLevelBytes(c.type, w, h, 4, level, decoded)) << "type " << c.type;
        EXPECT_EQ(decoded, expected) << "type " << c.type;
    }
}

TEST(Tav3dTextureDecode, KnownBlocks)
{
    // DXT1: colour 0 pure red above colour 1, every index 0.
    const std::vector<uint8_t> red = {0x00, 0xF8, 0x00, 0x00, 0, 0, 0, 0};
    std::vector<uint8_t> out;
    ASSERT_TRUE(Tav3dTexture::DecodeLevelBytes(6, 4, 4, 4, red, out));
    for (size_t p = 0; p < 16; ++p)
        ASSERT_EQ(std::vector<uint8_t>(out.begin() + 4 * p, out.begin() + 4 * p + 4),
                  (std::vector<uint8_t>{255, 0, 0, 255}));
    // DXT5 (type 2): alpha endpoints 0x80, every alpha index 0, then the red
    // colour block.
    std::vector<uint8_t> dxt5 = {0x80, 0x80, 0, 0, 0, 0, 0, 0};
    dxt5.insert(dxt5.end(), red.begin(), red.end());
    ASSERT_TRUE(Tav3dTexture::DecodeLevelBytes(2, 4, 4, 4, dxt5, out));
    EXPECT_EQ(out[0], 255);
    EXPECT_EQ(out[3], 0x80);
    // A 2 x 2 level is one block; its top-left pixels are kept.
    ASSERT_TRUE(Tav3dTexture::DecodeLevelBytes(6, 2, 2, 4, red, out));
    EXPECT_EQ(out.size(), 16u);
    EXPECT_EQ(out[4], 255);
}

TEST(Tav3dTextureDecode, SidesNotAMultipleOfFourDecodeTheStoredBlocks)
{
    // 6 x 4 DXT1: the file rounds the row down to one block; the pixels past
    // it read a zero block (black).
    const std::vector<uint8_t> red = {0x00, 0xF8, 0x00, 0x00, 0, 0, 0, 0};
    std::vector<uint8_t> out;
    ASSERT_TRUE(Tav3dTexture::DecodeLevelBytes(6, 6, 4, 4, red, out));
    ASSERT_EQ(out.size(), 6u * 4u * 4u);
    EXPECT_EQ(out[3 * 4], 255); // x 3, red
    EXPECT_EQ(out[4 * 4], 0);   // x 4, outside the stored block
}

TEST(Tav3dTextureDecode, TypesWithoutASoftwareFormAndShortData)
{
    std::vector<uint8_t> out;
    const std::vector<uint8_t> bytes(64, 0);
    for (int32_t type : {3, 4, 5, 12, 14, 19, -1})
        EXPECT_FALSE(Tav3dTexture::DecodeLevelBytes(type, 4, 4, 4, bytes, out)) << type;
    // PVRTC needs power-of-two block counts: 24 pixels are 3 blocks of 8.
    EXPECT_FALSE(Tav3dTexture::DecodeLevelBytes(9, 24, 8, 4, std::vector<uint8_t>(96, 0), out));
    // Fewer bytes than the layout.
    EXPECT_FALSE(Tav3dTexture::DecodeLevelBytes(6, 8, 8, 4, std::vector<uint8_t>(31, 0), out));
    EXPECT_FALSE(Tav3dTexture::DecodeLevelBytes(0, 2, 2, 3, std::vector<uint8_t>(11, 0), out));
}

// Run-length levels written by the model writer load and decode to RGBA:
// grey, RGB (opaque) and RGBA pixels kept as blue, green, red, alpha; a
// height above 4 that is not a multiple of 4 leaves the rows past the last
// packet's four transparent black.
TEST(Tav3dTextureDecode, RunLengthLevelsFromTheWriter)
{
    constexpr int32_t w = 8, h = 6;
    for (int32_t bpp : {1, 3, 4}) {
        std::vector<uint8_t> pixels(static_cast<size_t>(w * h * bpp));
        for (int32_t p = 0; p < w * h; ++p)
            for (int32_t k = 0; k < bpp; ++k) // runs in the top rows, varied values below
                pixels[static_cast<size_t>(p * bpp + k)] =
                    static_cast<uint8_t>(p < 12 ? 10 + k : p * 3 + k * 50);
        tavmodel::Texture t;
        t.name = "rle";
        t.width = w;
        t.height = h;
        t.bytesPerPixel = bpp;
        t.storageType = 13;
        t.levels = {tavmodel::MakeRunLengthLevel(w, h, bpp, pixels.data()),
                    tavmodel::MakeRunLengthLevel(w / 2, h / 2, bpp, pixels.data())};
        Tav3dLoadError error;
        DatabasePtr database = LoadTexture(t, &error);
        ASSERT_TRUE(database) << error.text;
        std::vector<uint8_t> out;
        ASSERT_TRUE(database->textures[0].DecodeLevel(0, out));
        ASSERT_EQ(out.size(), static_cast<size_t>(w * h * 4));
        for (int32_t p = 0; p < w * h; ++p) {
            const uint8_t* in = &pixels[static_cast<size_t>(p * bpp)];
            const uint8_t* got = &out[static_cast<size_t>(p * 4)];
            if (p >= 4 * w) {
                EXPECT_EQ(got[0] | got[1] | got[2] | got[3], 0) << "bpp " << bpp << " pixel " << p;
                continue;
            }
            const uint8_t want[4] = {bpp == 1 ? in[0] : in[2], bpp == 1 ? in[0] : in[1], in[0],
                                     bpp == 4 ? in[3] : uint8_t{255}};
            ASSERT_EQ(std::memcmp(got, want, 4), 0) << "bpp " << bpp << " pixel " << p;
        }
        ASSERT_TRUE(database->textures[0].DecodeLevel(1, out));
        EXPECT_EQ(out.size(), static_cast<size_t>(w / 2 * h / 2 * 4));
        EXPECT_FALSE(database->textures[0].DecodeLevel(2, out));
    }
}

TEST(Tav3dTextureDecode, BadRunLengthAndOversizedTexturesAreRefused)
{
    const uint8_t grey[16] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
    tavmodel::Texture t;
    t.name = "rle";
    t.width = 4;
    t.height = 4;
    t.bytesPerPixel = 1;
    t.storageType = 13;
    t.levels = {tavmodel::MakeRunLengthLevel(4, 4, 1, grey)};
    ASSERT_TRUE(LoadTexture(t));

    struct Case {
        const char* what;
        std::function<void(tavmodel::Texture&)> change;
        const char* reason;
    };
    const Case cases[] = {
        {"packets end before the pixels",
         [](tavmodel::Texture& x) {
             // The packet keeps its size field but loses its last pixel.
             std::vector<uint8_t>& level = x.levels[0];
             level.pop_back();
             level[0] = static_cast<uint8_t>(level.size() - 4);
         },
         "run-length packets end"},
        {"2-byte pixels", [](tavmodel::Texture& x) { x.bytesPerPixel = 2; }, "1, 3 or 4 bytes per pixel"},
        {"kept level wider than the device takes",
         [](tavmodel::Texture& x) {
             x.storageType = 4;
             x.width = 32768;
             x.height = 1;
             x.levels = {std::vector<uint8_t>(32768, 0)};
         },
         "above the largest"},
        // 16384 x 1028 grey pixels in runs of 128: 263 KB of packets that
        // would decode to 67 MB of RGBA at upload, past the 4096 x 4096 a
        // texture may decode to.
        {"run-length level past the decoded budget",
         [](tavmodel::Texture& x) {
             x.width = 16384;
             x.height = 1028;
             std::vector<uint8_t> packet(4);
             for (int32_t run = 0; run < 4 * 16384 / 128; ++run)
                 packet.insert(packet.end(), {0xFF, 0x40});
             const int32_t packetBytes = static_cast<int32_t>(packet.size() - 4);
             std::memcpy(packet.data(), &packetBytes, 4);
             x.levels = {{}};
             for (int32_t p = 0; p < 1028 / 4; ++p)
                 x.levels[0].insert(x.levels[0].end(), packet.begin(), packet.end());
         },
         "pixels a texture may decode to"},
    };
    for (const Case& c : cases) {
        tavmodel::Texture bad = t;
        c.change(bad);
        Tav3dLoadError error;
        EXPECT_FALSE(LoadTexture(bad, &error)) << c.what;
        EXPECT_NE(std::strstr(error.text, c.reason), nullptr) << c.what << ": " << error.text;
        EXPECT_NE(std::strstr(error.text, "TEXTURES/texture[0]"), nullptr) << error.text;
    }
}
