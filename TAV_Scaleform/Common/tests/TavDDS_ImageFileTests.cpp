// DDS images for the kit: compressed blocks passed through or decoded,
// masked pixels, refusals and whole-block level sizes.

#include "ImageHandlers/TavDDS_ImageFile.h"

#include "ImageHandlerTestSupport.h"
#include "TavATC.h"
#include "TavDXT.h"
#include "TavETC1.h"
#include "TavScaleformImageFixtures.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

using namespace handlertest;
using namespace tavscaleformtesting;
using platform::flashui::ImageFormat;

// Loads each code twice: with a device that takes no compressed format, where the handler has to
// decode to RGBA, and with one that takes them all, where the blocks have to arrive unchanged.
TEST(DDSImageFile, CompressedBlocksPassThroughOrDecodeToRGBA)
{
    using Decoder = std::function<void(uint8_t*, const uint8_t*, int32_t, int32_t)>;
    struct Case {
        const char* code;
        ImageFormat format;
        // Bytes in one 4 x 4 block, which sets how much data the fixture needs.
        size_t blockBytes;
        Decoder decode;
    };
    const Case cases[] = {
        {"DXT1", ImageFormat::DXT1, 8, [](uint8_t* o, const uint8_t* b, int32_t w, int32_t h) { DecompressDXTImage(o, w, h, b, kTavDXT1); }},
        {"DXT3", ImageFormat::DXT3, 16, [](uint8_t* o, const uint8_t* b, int32_t w, int32_t h) { DecompressDXTImage(o, w, h, b, kTavDXT3); }},
        {"DXT5", ImageFormat::DXT5, 16, [](uint8_t* o, const uint8_t* b, int32_t w, int32_t h) { DecompressDXTImage(o, w, h, b, kTavDXT5); }},
        {"ETC ", ImageFormat::ETC1, 8, [](uint8_t* o, const uint8_t* b, int32_t w, int32_t h) { TavETC1::DecompressETC1(b, w, h, o); }},
        {"ATC ", ImageFormat::ATCRGB, 8, [](uint8_t* o, const uint8_t* b, int32_t w, int32_t h) { TavATC::Decompress(o, b, w, h, 73); }},
        {"ATCA", ImageFormat::ATCExplicitAlpha, 16, [](uint8_t* o, const uint8_t* b, int32_t w, int32_t h) { TavATC::Decompress(o, b, w, h, 74); }},
        {"ATCI", ImageFormat::ATCInterpolatedAlpha, 16, [](uint8_t* o, const uint8_t* b, int32_t w, int32_t h) { TavATC::Decompress(o, b, w, h, 75); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        DdsSpec spec;
        spec.fourCC = c.code;
        spec.width = 8;
        spec.height = 4;
        // An 8 x 4 image is two 4 x 4 blocks, so DXT1 gets 2 * 8 = 16 bytes and DXT5 gets 2 * 16 =
        // 32.
        spec.data = Pattern(2 * c.blockBytes, 7);
        const Bytes file = WriteDDS(spec);

        TavDDS_ImageFile without(&NoFormats);
        auto decoded = Load(without, file);
        ASSERT_TRUE(decoded);
        EXPECT_EQ(decoded->Format(), ImageFormat::RGBA8);
        std::vector<uint8_t> expected(8 * 4 * 4);
        // The expected pixels come from the same decoders called directly, so this checks that the
        // handler picks the right decoder and passes the right size, not that the decoder itself
        // is correct.
        c.decode(expected.data(), spec.data.data(), 8, 4);
        EXPECT_EQ(Level(*decoded, 0), expected);

        TavDDS_ImageFile with(&AllFormats);
        auto passed = Load(with, file);
        ASSERT_TRUE(passed);
        EXPECT_EQ(passed->Format(), c.format);
        EXPECT_EQ(Level(*passed, 0), spec.data);
    }
}

TEST(DDSImageFile, TheDeviceIsAskedForTheMatchingTextureFormat)
{
    // Static so that the lambda can use it without a capture. It outlives the test for that reason
    // and has to be cleared, or a repeated run in one process would add to the old list.
    static std::vector<int32_t> asked;
    asked.clear();
    // Says yes to 26 alone, the number asked for DXT3, so that code passes through and the other
    // six are decoded.
    TavDDS_ImageFile handler([](int32_t f) -> uint8_t { asked.push_back(f); return f == 26; });
    DdsSpec spec;
    // One 4 x 4 block of the larger, 16-byte kind; the 8-byte codes need only the first half.
    spec.data = Pattern(16);
    for (const char* code : {"DXT1", "DXT3", "DXT5", "ETC ", "ATC ", "ATCA", "ATCI"}) {
        spec.fourCC = code;
        auto image = Load(handler, WriteDDS(spec));
        ASSERT_TRUE(image) << code;
        EXPECT_EQ(image->Format() != ImageFormat::RGBA8, std::string(code) == "DXT3") << code;
    }
    // One question per load, in the order of the codes above, so a repeated or skipped query fails
    // here too.
    EXPECT_EQ(asked, (std::vector<int32_t>{25, 26, 27, 72, 73, 74, 75}));
}

TEST(DDSImageFile, MaskedPixelsRebuildRGBAThroughTheMaskShifts)
{
    // Pixels stored as bytes B, G, R, A: the masks say where each channel is.
    DdsSpec spec;
    spec.width = 2;
    spec.height = 1;
    spec.pixelFlags = 0x41;  // RGB with alpha
    spec.bits = 32;
    // The first pixel, bytes 30 20 10 40, reads as the little-endian value 0x40102030. Masking
    // with 0x00FF0000 and shifting down 16 bits gives red 0x10, and the alpha mask with a shift of
    // 24 gives 0x40.
    spec.masks[0] = 0x00FF0000, spec.masks[1] = 0x0000FF00, spec.masks[2] = 0x000000FF, spec.masks[3] = 0xFF000000;
    spec.data = {0x30, 0x20, 0x10, 0x40, 0x03, 0x02, 0x01, 0x04};
    TavDDS_ImageFile handler(&NoFormats);
    auto image = Load(handler, WriteDDS(spec));
    ASSERT_TRUE(image);
    EXPECT_EQ(image->Format(), ImageFormat::RGBA8);
    EXPECT_EQ(Level(*image, 0), (Bytes{0x10, 0x20, 0x30, 0x40, 0x01, 0x02, 0x03, 0x04}));

    // Without the alpha flag, alpha is 255; 24 bits give RGB.
    spec.pixelFlags = 0x40;
    image = Load(handler, WriteDDS(spec));
    ASSERT_TRUE(image);
    EXPECT_EQ(Level(*image, 0), (Bytes{0x10, 0x20, 0x30, 0xFF, 0x01, 0x02, 0x03, 0xFF}));
    // The masks stay as they are and now apply to 3-byte pixels: 30 20 10 reads as 0x102030, which
    // gives red 0x10, green 0x20 and blue 0x30.
    spec.bits = 24;
    spec.data = {0x30, 0x20, 0x10, 0x03, 0x02, 0x01};
    image = Load(handler, WriteDDS(spec));
    ASSERT_TRUE(image);
    EXPECT_EQ(image->Format(), ImageFormat::RGB8);
    EXPECT_EQ(Level(*image, 0), (Bytes{0x10, 0x20, 0x30, 0x01, 0x02, 0x03}));
}

TEST(DDSImageFile, HeadersThatBreakTheRulesAreRefused)
{
    struct Case {
        const char* name;
        // Changes a header that is otherwise a valid 4 x 4 DXT1 one, so each case tests a single
        // departure.
        std::function<void(DdsSpec&)> change;
        bool loads;
        // Looked at only when the image loads; the refused cases leave it empty.
        ImageFormat format;
    };
    const Case cases[] = {
        {"8-bit alpha", [](DdsSpec& s) { s.pixelFlags = 0x2, s.bits = 8; }, true, ImageFormat::A8},
        {"8 bits without the alpha flag", [](DdsSpec& s) { s.pixelFlags = 0x40, s.bits = 8; }, false, {}},
        {"16 bits", [](DdsSpec& s) { s.pixelFlags = 0x40, s.bits = 16; }, false, {}},
        {"header size 123", [](DdsSpec& s) { s.headerSize = 123; }, false, {}},
        {"code DXT2", [](DdsSpec& s) { s.fourCC = "DXT2"; }, false, {}},
        {"pixel-format block size 31", [](DdsSpec& s) { s.pixelFormatSize = 31; }, false, {}},
        {"no recognised pixel flags", [](DdsSpec& s) { s.pixelFlags = 0x200; }, false, {}},
        {"no width flag", [](DdsSpec& s) { s.flags = 0x1003; }, false, {}},
        {"no pixel format: nothing to decode", [](DdsSpec& s) { s.flags = 0x7; }, false, {}},
        {"wider than the kit takes", [](DdsSpec& s) { s.width = 16384; }, false, {}},
    };
    TavDDS_ImageFile handler(&NoFormats);
    for (const Case& c : cases) {
        DdsSpec spec;
        // 64 bytes cover a 4 x 4 image even at 32 bits a pixel, so the small cases cannot be
        // refused for want of data.
        spec.data = Pattern(64);
        c.change(spec);
        auto image = Load(handler, WriteDDS(spec));
        EXPECT_EQ(image != nullptr, c.loads) << c.name;
        if (image) {
            EXPECT_EQ(image->Format(), c.format) << c.name;
        }
    }
    Bytes notDds = WriteDDS(DdsSpec());
    // Spoils the last byte of the four-byte file mark, so the handler does not claim the file at
    // all; the message is about finding no handler, not about decoding.
    notDds[3] = 'X';
    std::string error;
    EXPECT_FALSE(Load(handler, notDds, &error));
    EXPECT_NE(error.find("no image handler"), std::string::npos);
}

TEST(DDSImageFile, CompressedLevelsReadWholeBlocksCheckedAgainstTheData)
{
    // 8 x 8 DXT1 with four levels: 8 x 8, 4 x 4, 2 x 2 and 1 x 1 take 32, 8,
    // 8 and 8 bytes, the small levels a whole block each.
    DdsSpec spec;
    spec.width = spec.height = 8;
    spec.mipCount = 4;
    // The sum of the four levels, 32 + 8 + 8 + 8 bytes, with nothing to spare.
    spec.data = Pattern(56, 3);
    TavDDS_ImageFile with(&AllFormats);
    auto image = Load(with, WriteDDS(spec));
    ASSERT_TRUE(image);
    ASSERT_EQ(image->LevelCount(), 4);
    const size_t sizes[] = {32, 8, 8, 8};
    // Runs through 0, 32, 40 and 48, as the levels lie one after another without padding.
    size_t at = 0;
    for (int32_t level = 0; level < 4; ++level) {
        EXPECT_EQ(Level(*image, level), Bytes(spec.data.begin() + at, spec.data.begin() + at + sizes[level]));
        at += sizes[level];
    }
    // Decoded on the CPU, the 1 x 1 level is the first pixel of its block.
    TavDDS_ImageFile without(&NoFormats);
    auto rgba = Load(without, WriteDDS(spec));
    ASSERT_TRUE(rgba);
    uint8_t block[4 * 4 * 4];
    // The 1 x 1 level starts at 32 + 8 + 8 = 48. Its block is decoded whole as 4 x 4 pixels, and
    // the level keeps only the first 4 bytes of the result.
    DecompressDXTImage(block, 4, 4, spec.data.data() + 48, kTavDXT1);
    EXPECT_EQ(Level(*rgba, 3), Bytes(block, block + 4));

    // One byte short of the last block: refused, in both modes.
    spec.data.pop_back();
    EXPECT_FALSE(Load(with, WriteDDS(spec)));
    EXPECT_FALSE(Load(without, WriteDDS(spec)));
    // More levels than the size allows stop at 1 x 1.
    spec.mipCount = 9;
    // The full 56 bytes again, which is enough for four levels only. The count has to be cut from
    // nine to four before the data is measured, or this file would be refused.
    spec.data = Pattern(56, 3);
    image = Load(with, WriteDDS(spec));
    ASSERT_TRUE(image);
    EXPECT_EQ(image->LevelCount(), 4);
}

TEST(DDSImageFile, ShortUncompressedDataFailsTheDecode)
{
    DdsSpec spec;
    spec.pixelFlags = 0x41;
    spec.bits = 32;
    spec.masks[0] = 0xFF, spec.masks[1] = 0xFF00, spec.masks[2] = 0xFF0000, spec.masks[3] = 0xFF000000;
    // 4 x 4 pixels at 4 bytes need 64 bytes and get 63.
    spec.data = Pattern(4 * 4 * 4 - 1);
    TavDDS_ImageFile handler(&NoFormats);
    std::string error;
    EXPECT_FALSE(Load(handler, WriteDDS(spec), &error));
    // The handler claims this file and fails only while decoding, which the message tells apart
    // from a file that no handler claims.
    EXPECT_NE(error.find("could not be decoded"), std::string::npos);
}

}  // namespace
