// PVR images for the kit: both headers, the pixel-format rules, refusals,
// and decoding of compressed and uncompressed first levels.

#include "ImageHandlers/TavPVR_ImageFile.h"

#include "ImageHandlerTestSupport.h"
#include "TavDXT.h"
#include "TavPVR.h"
#include "TavScaleformImageFixtures.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

using namespace handlertest;
using namespace tavscaleformtesting;
using platform::flashui::ImageFormat;

// Match is given the file and a view of its opening bytes, at most 64. The minimum keeps the view
// inside files shorter than that.
bool Matches(const Bytes& file)
{
    platform::flashui::MemoryFile f("m.pvr", std::string(file.begin(), file.end()));
    return TavPVR_ImageFile::Get().Match(f, std::span<const uint8_t>(file.data(), std::min<size_t>(file.size(), 64)));
}

TEST(PVRImageFile, MatchesVersion3AndLegacyHeaders)
{
    EXPECT_TRUE(Matches(WritePVR(PvrSpec())));
    EXPECT_TRUE(Matches(WriteLegacyPVR(0x12, 2, 2, 0xFF, Pattern(16))));
    Bytes untagged = WriteLegacyPVR(0x12, 2, 2, 0xFF, Pattern(16));
    // The legacy header holds eleven 32-bit fields before its tag, so the tag starts at byte 44.
    // Spoiling its first letter must be enough to reject the file.
    untagged[44] = 'X';
    EXPECT_FALSE(Matches(untagged));
    Bytes other = WritePVR(PvrSpec());
    // Byte 3 is the version in the newer header's four-byte signature, so the first three bytes
    // still match and only the version differs.
    other[3] = 0x04;
    EXPECT_FALSE(Matches(other));
    // Two bytes are fewer than either signature needs; the answer must be no, without reading past
    // them.
    EXPECT_FALSE(Matches(Bytes{0x50, 0x56}));
}

TEST(PVRImageFile, PixelFormatsAndRefusals)
{
    struct Case {
        const char* name;
        // Edits a default spec, so a case states only what sets it apart from a plain 4 x 4 DXT1
        // file.
        std::function<void(PvrSpec&)> change;
        bool loads;
        // Compared only when the image loads, which is why the refused cases leave it as {}.
        ImageFormat format;
    };
    const Case cases[] = {
        {"DXT1 falls back to RGBA", [](PvrSpec&) {}, true, ImageFormat::RGBA8},
        {"a 8", [](PvrSpec& s) { s.pixelFormat = PvrLayout("a", 8); }, true, ImageFormat::A8},
        {"rgb 888", [](PvrSpec& s) { s.pixelFormat = PvrLayout("rgb", 8); }, true, ImageFormat::RGB8},
        {"rgba 8888 type 10", [](PvrSpec& s) { s.pixelFormat = PvrLayout("rgba", 8), s.channelType = 10; }, true, ImageFormat::RGBA8},
        {"rgba 4444 type 4", [](PvrSpec& s) { s.pixelFormat = PvrLayout("rgba", 4), s.channelType = 4; }, true, ImageFormat::RGBA4444},
        {"rgba 4444 type 0", [](PvrSpec& s) { s.pixelFormat = PvrLayout("rgba", 4); }, false, {}},
        {"rgba 8888 type 4", [](PvrSpec& s) { s.pixelFormat = PvrLayout("rgba", 8), s.channelType = 4; }, false, {}},
        {"bgra 8888", [](PvrSpec& s) { s.pixelFormat = PvrLayout("bgra", 8); }, false, {}},
        {"low word 4", [](PvrSpec& s) { s.pixelFormat = 4; }, false, {}},
        {"low word 5", [](PvrSpec& s) { s.pixelFormat = 5; }, false, {}},
        {"low word 8", [](PvrSpec& s) { s.pixelFormat = 8; }, false, {}},
        {"low word 10", [](PvrSpec& s) { s.pixelFormat = 10; }, false, {}},
        {"two faces", [](PvrSpec& s) { s.faces = 2; }, false, {}},
        {"six faces", [](PvrSpec& s) { s.faces = 6; }, false, {}},
        {"non-square PVRTC", [](PvrSpec& s) { s.pixelFormat = 3, s.width = 16, s.height = 8; }, false, {}},
        {"non-square ETC1", [](PvrSpec& s) { s.pixelFormat = 6, s.width = 8; }, false, {}},
        {"non-square DXT", [](PvrSpec& s) { s.width = 8; }, true, ImageFormat::RGBA8},
        {"mip levels: only the first is used", [](PvrSpec& s) { s.mips = 3; }, true, ImageFormat::RGBA8},
    };
    // The handler asks this function which compressed formats it may pass through. With none
    // allowed, the DXT1 cases have to be decoded to RGBA8.
    TavPVR_ImageFile handler(&NoFormats);
    for (const Case& c : cases) {
        PvrSpec spec;
        // More than any case needs, the largest being 64 bytes for the 16 x 8 PVRTC or 4 x 4 RGBA
        // image. A refusal therefore comes from the header's values and not from missing data.
        spec.data = Pattern(256);
        c.change(spec);
        auto image = Load(handler, WritePVR(spec));
        EXPECT_EQ(image != nullptr, c.loads) << c.name;
        if (image) {
            EXPECT_EQ(image->Format(), c.format) << c.name;
            // Holds for the file that declares three mip levels too.
            EXPECT_EQ(image->LevelCount(), 1) << c.name;
        }
    }
    Bytes file = WritePVR(PvrSpec());
    // Byte 48 is the low byte of the metadata size. Pixel data starts after the 52-byte header and
    // the metadata, so a size of 200 would place it at byte 252.
    file[48] = 200;  // metadata past the end
    EXPECT_FALSE(Load(handler, file));
}

TEST(PVRImageFile, UncompressedImagesDecodeTheStoredLevel)
{
    struct Case {
        uint64_t layout;
        uint32_t channelType;
        int32_t bytesPerPixel;
    };
    const Case cases[] = {{PvrLayout("a", 8), 0, 1}, {PvrLayout("rgb", 8), 0, 3}, {PvrLayout("rgba", 8), 0, 4},
                          {PvrLayout("rgba", 4), 4, 2}};
    TavPVR_ImageFile handler(&NoFormats);
    for (const Case& c : cases) {
        PvrSpec spec;
        spec.pixelFormat = c.layout;
        spec.channelType = c.channelType;
        // Three pixels a row gives rows of 3, 9, 12 and 6 bytes in the four cases. Most are not
        // multiples of 4, so a reader that expected padded rows would fail.
        spec.width = 3;
        spec.height = 2;
        // Moves the pixels from byte 52 to byte 64; a reader that ignored the metadata size would
        // return these bytes as the first pixels.
        spec.metadata = Pattern(12, 9);  // skipped
        spec.data = Pattern(static_cast<size_t>(3 * 2 * c.bytesPerPixel), 5);
        auto image = Load(handler, WritePVR(spec));
        ASSERT_TRUE(image) << c.bytesPerPixel;
        // The bytes come back exactly as stored, the 16-bit 4444 pixels included; nothing is
        // widened to 8 bits a channel.
        EXPECT_EQ(Level(*image, 0), spec.data) << c.bytesPerPixel;
        // One byte short: the decode fails instead of claiming success.
        spec.data.pop_back();
        EXPECT_FALSE(Load(handler, WritePVR(spec))) << c.bytesPerPixel;
    }
}

TEST(PVRImageFile, CompressedLevelsPassThroughOrDecode)
{
    PvrSpec dxt;
    dxt.width = 8;
    dxt.height = 4;
    // DXT1 takes 8 bytes for each 4 x 4 block, and 8 x 4 pixels make two blocks.
    dxt.data = Pattern(16, 4);
    // The same file goes through both handlers, so the only difference is whether the device is
    // said to sample the format.
    TavPVR_ImageFile without(&NoFormats), with(&AllFormats);
    auto rgba = Load(without, WritePVR(dxt));
    ASSERT_TRUE(rgba);
    std::vector<uint8_t> expected(8 * 4 * 4);
    // The expected pixels come from the decoder called directly. This checks that the handler
    // passes it the right data, size and format, not that the decoder itself is correct.
    DecompressDXTImage(expected.data(), 8, 4, dxt.data.data(), kTavDXT1);
    EXPECT_EQ(Level(*rgba, 0), expected);
    auto blocks = Load(with, WritePVR(dxt));
    ASSERT_TRUE(blocks);
    EXPECT_EQ(blocks->Format(), ImageFormat::DXT1);
    EXPECT_EQ(Level(*blocks, 0), dxt.data);

    PvrSpec pvrtc;
    pvrtc.pixelFormat = 3;  // 4 bits per pixel, RGBA
    pvrtc.width = pvrtc.height = 16;
    // 16 * 16 pixels at 4 bits each are 128 bytes.
    pvrtc.data = Pattern(128, 6);
    rgba = Load(without, WritePVR(pvrtc));
    ASSERT_TRUE(rgba);
    // The buffer is reused from the DXT1 part, so it is resized to 1024 bytes and cleared before
    // the direct decode fills it.
    expected.assign(16 * 16 * 4, 0);
    ASSERT_TRUE(TavPVR::DecompressPVRTC(pvrtc.data.data(), false, 16, 16, expected.data()));
    EXPECT_EQ(Level(*rgba, 0), expected);
    blocks = Load(with, WritePVR(pvrtc));
    ASSERT_TRUE(blocks);
    EXPECT_EQ(blocks->Format(), ImageFormat::PVRTC4RGBA);
    EXPECT_EQ(Level(*blocks, 0), pvrtc.data);
    // With 100 of the 128 bytes left, both paths must refuse: passing blocks through needs the
    // length check as much as decoding does.
    pvrtc.data.resize(100);
    EXPECT_FALSE(Load(with, WritePVR(pvrtc)));
    EXPECT_FALSE(Load(without, WritePVR(pvrtc)));
}

TEST(PVRImageFile, LegacyHeadersConvert)
{
    const Bytes pixels = Pattern(2 * 2 * 4, 8);
    // The older header is converted on loading, and the pixel bytes after it must arrive unchanged
    // and in the same order.
    auto image = Load(TavPVR_ImageFile::Get(), WriteLegacyPVR(0x12, 2, 2, 0xFF000000, pixels));
    ASSERT_TRUE(image);
    EXPECT_EQ(image->Format(), ImageFormat::RGBA8);
    EXPECT_EQ(Level(*image, 0), pixels);
    // A legacy layout the kit does not take (RGB 565).
    EXPECT_FALSE(Load(TavPVR_ImageFile::Get(), WriteLegacyPVR(0x13, 2, 2, 0, Pattern(8))));
}

}  // namespace
