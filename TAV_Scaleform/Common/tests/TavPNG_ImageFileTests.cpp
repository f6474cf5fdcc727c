// PNG images for the kit through libpng: every colour type to RGB or RGBA,
// interlacing, truncation, the writer and in-memory data.

#include "ImageHandlers/TavPNG_ImageFile.h"

#include "ImageHandlerTestSupport.h"
#include "TavScaleformImageFixtures.h"

#include <gtest/gtest.h>

#include <png.h>

namespace {

using namespace handlertest;
using namespace tavscaleformtesting;
using platform::flashui::ImageFormat;

// Each case is written to a PNG in memory, loaded through the handler and compared byte for byte.
// The result has four channels when the file carries alpha, in its pixels or as a tRNS chunk, and
// three otherwise.
TEST(PNGImageFile, ColourTypesBecomeRGBOrRGBA)
{
    struct Case {
        const char* name;
        PngSpec spec;
        ImageFormat format;
        Bytes pixels;
    };
    PngSpec rgba;
    rgba.rows = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
    PngSpec rgb;
    rgb.colourType = PNG_COLOR_TYPE_RGB;
    rgb.rows = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
    // The indices form a 2 x 2 image over three colours, but only two transparency entries are
    // given. One tRNS entry is enough to make the whole image RGBA, and a colour past the end of
    // the list gets alpha 255.
    PngSpec palette;
    palette.colourType = PNG_COLOR_TYPE_PALETTE;
    palette.rows = {0, 1, 1, 2};
    palette.palette = {10, 11, 12, 20, 21, 22, 30, 31, 32};
    palette.transparency = {0, 128};  // entry 2 stays opaque
    // Sixteen-bit samples are cut to their high byte, so 0x1234 comes out as 0x12. Taking the low
    // byte, or mixing up the byte order, would give 0x34.
    PngSpec deep;
    deep.colourType = PNG_COLOR_TYPE_RGB;
    deep.bitDepth = 16;
    deep.width = 1;
    deep.height = 1;
    deep.rows = {0x34, 0x12, 0x78, 0x56, 0xBC, 0x9A};  // little-endian samples 0x1234, 0x5678, 0x9ABC
    PngSpec grey;
    grey.colourType = PNG_COLOR_TYPE_GRAY;
    grey.rows = {0, 100, 200, 255};
    PngSpec greyAlpha;
    greyAlpha.colourType = PNG_COLOR_TYPE_GRAY_ALPHA;
    greyAlpha.width = 1;
    greyAlpha.height = 1;
    greyAlpha.rows = {50, 60};
    // Each row starts on a new byte and is packed from the high bits, so 0x40 is 01 00 followed by
    // unused bits. Two-bit values are stretched to the full range by a factor of 85: 1 becomes 85
    // and 3 becomes 255.
    PngSpec twoBit;
    twoBit.colourType = PNG_COLOR_TYPE_GRAY;
    twoBit.bitDepth = 2;
    twoBit.rows = {0x40, 0xC0};  // 1, 0 then 3, 0
    const Case cases[] = {
        {"RGBA", rgba, ImageFormat::RGBA8, rgba.rows},
        {"RGB", rgb, ImageFormat::RGB8, rgb.rows},
        {"palette with tRNS", palette, ImageFormat::RGBA8,
         {10, 11, 12, 0, 20, 21, 22, 128, 20, 21, 22, 128, 30, 31, 32, 255}},
        {"16-bit", deep, ImageFormat::RGB8, {0x12, 0x56, 0x9A}},
        {"grey", grey, ImageFormat::RGB8, {0, 0, 0, 100, 100, 100, 200, 200, 200, 255, 255, 255}},
        {"grey with alpha", greyAlpha, ImageFormat::RGBA8, {50, 50, 50, 60}},
        {"2-bit grey", twoBit, ImageFormat::RGB8, {85, 85, 85, 0, 0, 0, 255, 255, 255, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        const Bytes file = WritePNG(c.spec);
        ASSERT_FALSE(file.empty()) << c.name;
        auto image = Load(TavPNG_ImageFile::Get(), file);
        ASSERT_TRUE(image) << c.name;
        EXPECT_EQ(image->Format(), c.format) << c.name;
        EXPECT_EQ(image->Width(), c.spec.width) << c.name;
        EXPECT_EQ(Level(*image, 0), c.pixels) << c.name;
        // The message is kept by the class rather than by an image, so a successful load has to
        // leave it empty.
        EXPECT_EQ(TavPNG_ImageFile::LastError(), "") << c.name;
    }
}

// The same pixels are stored plain and interlaced. Both results are compared with the source rows,
// not just with each other, so an error common to both paths still shows.
TEST(PNGImageFile, InterlacedDecodesLikePlain)
{
    for (int type : {PNG_COLOR_TYPE_RGB_ALPHA, PNG_COLOR_TYPE_RGB}) {
        PngSpec spec;
        spec.colourType = type;
        // An RGB row here is 13 * 3 = 39 bytes. Padding it to 40 would shift every later row and
        // fail the comparison.
        spec.width = 13;  // rows not a multiple of 4 bytes for RGB
        spec.height = 9;
        spec.rows = Pattern(static_cast<size_t>(13 * 9 * (type == PNG_COLOR_TYPE_RGB ? 3 : 4)), 21);
        auto plain = Load(TavPNG_ImageFile::Get(), WritePNG(spec));
        spec.interlaced = true;
        auto interlaced = Load(TavPNG_ImageFile::Get(), WritePNG(spec));
        ASSERT_TRUE(plain && interlaced);
        EXPECT_EQ(Level(*plain, 0), spec.rows);
        EXPECT_EQ(Level(*interlaced, 0), spec.rows);
    }
}

TEST(PNGImageFile, GammaCorrectsToTheScreen)
{
    // A file gamma of 1/2.2 on a 2.2 screen is no change; a linear file
    // (1.0) is encoded for the screen: 0.5 becomes 0.5^(1/2.2), 186.
    PngSpec spec;
    spec.colourType = PNG_COLOR_TYPE_RGB;
    spec.width = spec.height = 1;
    spec.rows = {128, 128, 128};
    // The exponents cancel, 1/2.2 * 2.2 = 1, so 128 should survive; the tolerance of 1 leaves room
    // for rounding.
    spec.gamma = 1 / 2.2;
    auto same = Load(TavPNG_ImageFile::Get(), WritePNG(spec));
    ASSERT_TRUE(same);
    EXPECT_NEAR(Level(*same, 0)[0], 128, 1);
    spec.gamma = 1.0;
    auto linear = Load(TavPNG_ImageFile::Get(), WritePNG(spec));
    ASSERT_TRUE(linear);
    // Worked through, (128 / 255)^(1 / 2.2) * 255 is about 186.4.
    EXPECT_NEAR(Level(*linear, 0)[0], 186, 2);
}

TEST(PNGImageFile, ATruncatedFileFailsKeepingTheMessage)
{
    PngSpec spec;
    spec.width = 16;
    spec.height = 16;
    spec.rows = Pattern(16 * 16 * 4, 5);
    // The end of a PNG is a 4-byte checksum for the last pixel chunk and a 12-byte IEND chunk.
    // Dropping 20 bytes therefore also takes the last 4 bytes of compressed data, not merely the
    // trailer.
    const Bytes file = WritePNG(spec);
    // Cut inside the pixel data, inside the header and right after the
    // signature: every one fails cleanly (the sanitizers watch the jumps).
    for (size_t keep : {file.size() - 20, size_t{40}, size_t{20}, size_t{8}}) {
        const Bytes cut(file.begin(), file.begin() + static_cast<std::ptrdiff_t>(keep));
        std::string error;
        EXPECT_FALSE(Load(TavPNG_ImageFile::Get(), cut, &error)) << keep;
        EXPECT_EQ(TavPNG_ImageFile::LastError(), "Read Error.") << keep;
    }
    // A corrupt chunk: libpng's own message, at most 99 characters.
    Bytes corrupt = file;
    // The signature and IHDR take 33 bytes and the next chunk's length 4 more, so byte 40 is the
    // last letter of that chunk's type. Inverting it leaves something that is not a letter, which
    // libpng rejects.
    corrupt[40] ^= 0xFF;
    EXPECT_FALSE(Load(TavPNG_ImageFile::Get(), corrupt));
    EXPECT_FALSE(TavPNG_ImageFile::LastError().empty());
    EXPECT_LE(TavPNG_ImageFile::LastError().size(), 99u);
}

TEST(PNGImageFile, WriterRoundTripsAndMemoryDataDecodes)
{
    auto image = platform::flashui::Image::Create(ImageFormat::BGRA8, 3, 2);
    const Bytes pixels = Pattern(3 * 2 * 4, 30);
    std::copy(pixels.begin(), pixels.end(), image->LevelData(0));
    Bytes file;
    ASSERT_TRUE(TavPNG_ImageFile::Write(*image, &file));
    // The bytes just written are decoded directly, with no file object or handler instance
    // between.
    auto back = TavPNG_ImageFile::DecodeMemory(file);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->Format(), ImageFormat::RGBA8);
    // B, G, R, A written as R, G, B, A.
    for (size_t i = 0; i < 6; ++i) {
        // The source is BGRA and the decoded image RGBA, so red and blue trade places: byte 0 of a
        // decoded pixel must equal byte 2 of the source pixel. Alpha keeps its position.
        EXPECT_EQ(Level(*back, 0)[i * 4 + 0], pixels[i * 4 + 2]);
        EXPECT_EQ(Level(*back, 0)[i * 4 + 2], pixels[i * 4 + 0]);
        EXPECT_EQ(Level(*back, 0)[i * 4 + 3], pixels[i * 4 + 3]);
    }
    // An alpha-only image is refused by the writer, which reports it by returning false.
    auto alpha = platform::flashui::Image::Create(ImageFormat::A8, 2, 2);
    EXPECT_FALSE(TavPNG_ImageFile::Write(*alpha, &file));
}

}  // namespace
