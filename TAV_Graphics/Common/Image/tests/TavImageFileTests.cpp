// DDS, TGA, BMP and PVR files built in the test, and the format conversions.

#include "TavBMP.h"
#include "TavDDS.h"
#include "TavImageConvert.h"
#include "TavPVR.h"
#include "TavRGBAImage.h"
#include "TavTGA.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

// Writes a little-endian word at a byte offset, growing the vector with zeros when needed:
// 0x12345678 is stored as 78 56 34 12. It never shrinks the vector, so the fields can be written
// in whatever order suits.
void Put32(std::vector<uint8_t>& v, size_t at, uint32_t value)
{
    if (v.size() < at + 4)
        v.resize(at + 4);
    for (int i = 0; i < 4; ++i)
        v[at + i] = static_cast<uint8_t>(value >> (8 * i));
}

constexpr uint32_t kFourCC = 0x4, kRGB = 0x40;

// Builds a DDS file with zeroed level data. dataBytes is independent of the size and level count,
// which lets tests make files whose data is too short for what the header claims.
std::vector<uint8_t> Dds(uint32_t width, uint32_t height, uint32_t mips, uint32_t flags, uint32_t fourCC,
                         uint32_t bits, uint32_t r, uint32_t g, uint32_t b, uint32_t a, size_t dataBytes)
{
    // 128 bytes are the 4-byte magic and the 124-byte header, whose own size field does not count
    // the magic.
    std::vector<uint8_t> file(128 + dataBytes, 0);
    Put32(file, 0, TavDDS::kMagic);
    Put32(file, 4, 124);
    // DDS stores the height before the width, the reverse of the parameter order.
    Put32(file, 12, height);
    Put32(file, 16, width);
    Put32(file, 28, mips);
    Put32(file, 80, flags);
    Put32(file, 84, fourCC);
    Put32(file, 88, bits);
    Put32(file, 92, r);
    Put32(file, 96, g);
    Put32(file, 100, b);
    Put32(file, 104, a);
    return file;
}

// Copies four characters as they lie in memory, so on a little-endian machine Put32 writes them
// back in reading order. The text needs four characters, hence the trailing space in codes such as
// "ETC ".
uint32_t Code(const char* text)
{
    uint32_t v = 0;
    std::memcpy(&v, text, 4);
    return v;
}

TEST(TavDDS, ShortFilesAndMagic)
{
    std::vector<uint8_t> file = Dds(4, 4, 1, kFourCC, Code("DXT1"), 0, 0, 0, 0, 0, 0);
    TavDDSFile dds;
    const char* reason = nullptr;
    // One byte less than the magic and header together; 128 bytes, a header without any data, does
    // load.
    EXPECT_FALSE(TavDDS::LoadDDSFile(file.data(), 127, dds, &reason));
    EXPECT_NE(reason, nullptr);
    ASSERT_TRUE(TavDDS::LoadDDSFile(file.data(), 128, dds, &reason));
    EXPECT_EQ(dds.dataSize, 0u);
    // The texture loader's check refuses a header without its level data.
    EXPECT_FALSE(TavDDS::CheckLevels(dds, &reason));
    file[0] = 'X';
    EXPECT_FALSE(TavDDS::LoadDDSFile(file.data(), file.size(), dds, &reason));
}

TEST(TavDDS, RedFirstPixelsAreExchanged)
{
    // The red mask 0xFF puts red in each pixel's first byte. After loading, bytes 0 and 2 of a
    // pixel have changed places while the fourth stays: 1 2 3 4 becomes 3 2 1 4.
    std::vector<uint8_t> file = Dds(2, 1, 1, kRGB, 0, 32, 0xFF, 0xFF00, 0xFF0000, 0, 8);
    const uint8_t pixels[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    std::memcpy(file.data() + 128, pixels, 8);
    TavDDSFile dds;
    ASSERT_TRUE(TavDDS::LoadDDSFile(file.data(), file.size(), dds, nullptr));
    // Type 2 is 32-bit colour without an alpha mask. The second file differs in having one and
    // gives type 1.
    EXPECT_EQ(TavDDS::GetImageType(dds.header), 2);
    const uint8_t swapped[8] = {3, 2, 1, 4, 7, 6, 5, 8};
    EXPECT_EQ(std::memcmp(dds.data, swapped, 8), 0);

    std::vector<uint8_t> withAlpha = Dds(2, 1, 1, kRGB, 0, 32, 0xFF, 0xFF00, 0xFF0000, 0xFF000000u, 8);
    ASSERT_TRUE(TavDDS::LoadDDSFile(withAlpha.data(), withAlpha.size(), dds, nullptr));
    EXPECT_EQ(TavDDS::GetImageType(dds.header), 1);
}

TEST(TavDDS, Types)
{
    struct Case {
        uint32_t flags, fourCC, bits, r, g, b, a;
        int32_t type;
        int32_t format;
    };
    // Each row gives header fields, the image type and the texture format for that type. DXT2
    // shares its result with DXT3, and DXT4 with DXT5. The last two rows, an unknown code and an
    // alpha mask that overlaps blue, give type 0 and format 80.
    const Case cases[] = {
        {kRGB, 0, 32, 0xFF0000, 0xFF00, 0xFF, 0xFF000000u, 1, 6},
        {kRGB, 0, 32, 0xFF0000, 0xFF00, 0xFF, 0, 2, 7},
        {kRGB, 0, 32, 0xFFFFFFFFu, 0, 0, 0, 3, 53},
        {kRGB, 0, 24, 0xFF0000, 0xFF00, 0xFF, 0, 4, 7},
        {kRGB, 0, 16, 0xF800, 0x07E0, 0x001F, 0, 5, 20},
        {0x20000, 0, 8, 0, 0, 0, 0, 6, 10},
        {0x2, 0, 8, 0, 0, 0, 0, 7, 11},
        {0x20000, 0, 16, 0, 0, 0, 0, 8, 13},
        {kFourCC, Code("DXT1"), 0, 0, 0, 0, 0, 9, 29},
        {kFourCC, Code("DXT2"), 0, 0, 0, 0, 0, 10, 30},
        {kFourCC, Code("DXT3"), 0, 0, 0, 0, 0, 10, 30},
        {kFourCC, Code("DXT4"), 0, 0, 0, 0, 0, 11, 31},
        {kFourCC, Code("DXT5"), 0, 0, 0, 0, 0, 11, 31},
        {kFourCC, Code("ETC "), 0, 0, 0, 0, 0, 12, 72},
        {kFourCC, Code("ATC "), 0, 0, 0, 0, 0, 13, 73},
        {kFourCC, Code("ATCA"), 0, 0, 0, 0, 0, 14, 74},
        {kFourCC, Code("ATCI"), 0, 0, 0, 0, 0, 15, 75},
        {kFourCC, Code("BC7 "), 0, 0, 0, 0, 0, 0, 80},
        {kRGB, 0, 32, 0xFF0000, 0xFF00, 0xFF, 0xFF, 0, 80},
    };
    for (const Case& c : cases) {
        TavDDSHeader h;
        h.pixelFlags = c.flags, h.fourCC = c.fourCC, h.bitsPerPixel = c.bits;
        h.redMask = c.r, h.greenMask = c.g, h.blueMask = c.b, h.alphaMask = c.a;
        EXPECT_EQ(TavDDS::GetImageType(h), c.type) << c.type;
        // Feeds the type just found into the format lookup, so the two functions are tested as a
        // chain.
        EXPECT_EQ(TavDDS::GetTextureFormat(TavDDS::GetImageType(h)), c.format) << c.type;
    }
}

TEST(TavDDS, LevelSizesRoundBlocksUp)
{
    uint64_t bytes = 0, pitch = 0;
    int32_t rows = 0;
    // Type 9 is DXT1 with 8 bytes a block. 6 x 6 rounds up to 2 x 2 blocks: 16 bytes for a row of
    // blocks and 32 in total.
    EXPECT_EQ(TavDDS::GetLevelSize(6, 6, 9, &bytes, &pitch, &rows), 2);
    EXPECT_EQ(bytes, 32u);
    EXPECT_EQ(pitch, 16u);
    // Even a single pixel takes a whole 16-byte DXT5 block.
    TavDDS::GetLevelSize(1, 1, 11, &bytes, &pitch, &rows);
    EXPECT_EQ(bytes, 16u);
    // 24-bit rows are packed: 3 pixels x 3 bytes x 2 rows = 18, where padding to four bytes would
    // give 24. Rows are pixel rows here.
    TavDDS::GetLevelSize(3, 2, 4, &bytes, &pitch, &rows);
    EXPECT_EQ(bytes, 18u);
    EXPECT_EQ(rows, 2);
}

TEST(TavDDS, LevelDataMustFit)
{
    // 8 x 8 DXT1 with 4 levels: 32 + 8 + 8 + 8 = 56 bytes.
    for (size_t data : {size_t(55), size_t(56)}) {
        std::vector<uint8_t> file = Dds(8, 8, 4, kFourCC, Code("DXT1"), 0, 0, 0, 0, 0, data);
        TavDDSFile dds;
        // Loading accepts both sizes; it is CheckLevels that compares the data with what the
        // levels need.
        ASSERT_TRUE(TavDDS::LoadDDSFile(file.data(), file.size(), dds, nullptr));
        EXPECT_EQ(TavDDS::CheckLevels(dds, nullptr), data == 56) << data;
    }
    // More levels than an 8 x 8 image has, also when the count reads negative.
    for (uint32_t mips : {5u, 0x80000004u}) {
        // An 8 x 8 image has four levels: 8, 4, 2 and 1. 4096 bytes is far more than they need, so
        // the level count must be what is refused, not the data size.
        std::vector<uint8_t> file = Dds(8, 8, mips, kFourCC, Code("DXT1"), 0, 0, 0, 0, 0, 4096);
        TavDDSFile dds;
        ASSERT_TRUE(TavDDS::LoadDDSFile(file.data(), file.size(), dds, nullptr));
        EXPECT_FALSE(TavDDS::CheckLevels(dds, nullptr)) << mips;
    }
}

// Only the low bytes of width and height are written, so both must stay below 256. Type 2 is plain
// colour, 10 is run-length coded, and descriptor 0x20 means that the top row comes first.
std::vector<uint8_t> TgaHeader(uint8_t type, int width, int height, uint8_t depth, uint8_t descriptor)
{
    std::vector<uint8_t> h(18, 0);
    h[2] = type;
    h[12] = static_cast<uint8_t>(width);
    h[14] = static_cast<uint8_t>(height);
    h[16] = depth;
    h[17] = descriptor;
    return h;
}

TEST(TavTGA, BottomUpRowsAreMirrored)
{
    // Descriptor 0 means that the first stored row is the bottom one.
    std::vector<uint8_t> file = TgaHeader(2, 1, 2, 24, 0);
    const uint8_t pixels[] = {10, 20, 30, 1, 2, 3};
    file.insert(file.end(), pixels, pixels + 6);
    TavRGBAImage image;
    int32_t bpp = 0;
    ASSERT_TRUE(TavTGA::LoadTGAImage(file.data(), file.size(), image, &bpp, nullptr));
    // Counts the bytes of a pixel in the file, not the four of the decoded image.
    EXPECT_EQ(bpp, 3);
    // The file stores blue, green, red, so 10 20 30 reads as 30 20 10, with alpha 255 added. The
    // image is one pixel wide, so its second row starts at byte 4.
    const uint8_t bottom[4] = {30, 20, 10, 255};
    EXPECT_EQ(std::memcmp(image.Pixels() + 4, bottom, 4), 0);
    const uint8_t top[4] = {3, 2, 1, 255};
    EXPECT_EQ(std::memcmp(image.Pixels(), top, 4), 0);
}

TEST(TavTGA, RunLengthPackets)
{
    std::vector<uint8_t> file = TgaHeader(10, 8, 1, 32, 0x20);
    // A set top bit marks a run: 0x83 repeats one pixel 3 + 1 times. 0x03 announces 3 + 1 literal
    // pixels. Together they fill the eight pixels of the row.
    const uint8_t packets[] = {0x83, 1, 2, 3, 4, 0x03, 10, 11, 12, 13, 20, 21, 22, 23, 30, 31, 32, 33, 40, 41, 42, 43};
    file.insert(file.end(), packets, packets + sizeof(packets));
    TavRGBAImage image;
    ASSERT_TRUE(TavTGA::LoadTGAImage(file.data(), file.size(), image, nullptr, nullptr));
    for (int i = 0; i < 4; ++i) {
        const uint8_t run[4] = {3, 2, 1, 4};
        EXPECT_EQ(std::memcmp(image.Pixels() + i * 4, run, 4), 0) << i;
    }
    // Pixel 6 is the third literal, stored as 30 31 32 33; red and blue change places and alpha
    // stays.
    const uint8_t literal[4] = {32, 31, 30, 33};
    EXPECT_EQ(std::memcmp(image.Pixels() + 6 * 4, literal, 4), 0);
}

TEST(TavTGA, HostileFilesAreRefused)
{
    struct Case {
        const char* name;
        std::vector<uint8_t> file;
    };
    std::vector<Case> cases;
    // One byte short of the 18-byte header.
    cases.push_back({"short header", std::vector<uint8_t>(17, 0)});
    cases.push_back({"depth 16", TgaHeader(2, 1, 1, 16, 0)});
    auto mapped = TgaHeader(2, 1, 1, 8, 0);
    // Byte 5 is the low byte of the colour map's length, so the header claims one entry.
    mapped[5] = 1;
    cases.push_back({"grey with colour map", mapped});
    auto shortPixels = TgaHeader(2, 2, 2, 24, 0);
    // 2 x 2 pixels of 3 bytes need 12 bytes, and 11 are there.
    shortPixels.resize(18 + 11);
    cases.push_back({"pixels short", shortPixels});
    // A run packet of 128 pixels into a 2-pixel image is cut, not overflowed;
    // a literal packet whose pixels are missing is refused.
    auto literalShort = TgaHeader(10, 4, 1, 24, 0);
    // The packet promises four pixels, 12 bytes, and brings just one.
    literalShort.insert(literalShort.end(), {0x03, 1, 2, 3});
    cases.push_back({"literal short", literalShort});
    auto noPixels = TgaHeader(2, 0, 1, 24, 0);
    cases.push_back({"width 0", noPixels});
    for (const Case& c : cases) {
        TavRGBAImage image;
        const char* reason = nullptr;
        EXPECT_FALSE(TavTGA::LoadTGAImage(c.file.data(), c.file.size(), image, nullptr, &reason)) << c.name;
        EXPECT_TRUE(image.Empty()) << c.name;
        EXPECT_NE(reason, nullptr) << c.name;
    }
    auto longRun = TgaHeader(10, 2, 1, 24, 0);
    longRun.insert(longRun.end(), {0xFF, 9, 8, 7});
    TavRGBAImage image;
    ASSERT_TRUE(TavTGA::LoadTGAImage(longRun.data(), longRun.size(), image, nullptr, nullptr));
    EXPECT_EQ(image.Width(), 2);
}

TEST(TavTGA, WriterPacketsAndRoundTrip)
{
    const uint8_t equal[8] = {1, 2, 3, 0, 1, 2, 3, 0};
    std::vector<uint8_t> file;
    // The last two arguments choose run-length coding and alpha. The pixels are equal, so one run
    // packet holds them: a count byte of 0x81 for two pixels and three colour bytes.
    TavTGA::EncodeTGAImage(file, 2, 1, 8, equal, true, false);
    ASSERT_EQ(file.size(), 18u + 4u);
    EXPECT_EQ(file[18], 0x81);
    EXPECT_EQ(file[2], 10);
    EXPECT_EQ(file[17], 0x20);
    const uint8_t different[8] = {1, 2, 3, 0, 4, 5, 6, 0};
    // Unequal pixels go into one literal packet, 1 + 2 x 3 = 7 bytes. The same vector is reused,
    // so the size also shows that the encoder replaces its old content.
    TavTGA::EncodeTGAImage(file, 2, 1, 8, different, true, false);
    ASSERT_EQ(file.size(), 18u + 7u);
    EXPECT_EQ(file[18], 0x01);

    // A 130-pixel row of one colour and a stripe, with alpha, through the reader.
    const int width = 130, height = 3;
    // Rows 0 and 2 have one colour over 130 pixels, more than the 128 a packet can hold, so their
    // runs must be split. In row 1 the first byte changes with each pixel, which leaves no runs.
    std::vector<uint8_t> source(width * height * 4);
    for (int i = 0; i < width * height; ++i) {
        const int row = i / width;
        source[i * 4 + 0] = static_cast<uint8_t>(row == 1 ? i : 7);
        source[i * 4 + 1] = 8;
        source[i * 4 + 2] = 9;
        source[i * 4 + 3] = static_cast<uint8_t>(row * 50);
    }
    for (bool rle : {false, true}) {
        TavTGA::EncodeTGAImage(file, width, height, width * 4, source.data(), rle, true);
        TavRGBAImage image;
        ASSERT_TRUE(TavTGA::LoadTGAImage(file.data(), file.size(), image, nullptr, nullptr)) << rle;
        for (int i = 0; i < width * height; ++i) {
            // The source has blue first and the reader returns red first, so bytes 0 and 2 are
            // compared crosswise.
            ASSERT_EQ(image.Pixels()[i * 4 + 0], source[i * 4 + 2]) << i;
            ASSERT_EQ(image.Pixels()[i * 4 + 2], source[i * 4 + 0]) << i;
            ASSERT_EQ(image.Pixels()[i * 4 + 3], source[i * 4 + 3]) << i;
        }
    }
}

TEST(TavBMP, ThreeByTwoLayout)
{
    const uint8_t pixels[2 * 3 * 4] = {1, 2, 3, 0, 4, 5, 6, 0, 7, 8, 9, 0, 11, 12, 13, 0, 14, 15, 16, 0, 17, 18, 19, 0};
    std::vector<uint8_t> file;
    // 12 is the source pitch, and 2, 1, 0 are the offsets of blue, green and red within a source
    // pixel.
    TavBMP::EncodeBMPImage(file, 3, 2, 12, pixels, 2, 1, 0);
    // A row of 3 x 3 = 9 bytes is padded to 12; two rows and the 54 header bytes make 78. Byte 34
    // below holds the size of the pixel data alone, 24.
    ASSERT_EQ(file.size(), 78u);
    EXPECT_EQ(file[0], 'B');
    EXPECT_EQ(file[1], 'M');
    EXPECT_EQ(file[2], 78);
    EXPECT_EQ(file[34], 24);
    // First stored row is the last source row, bytes at the blue, green, red offsets.
    EXPECT_EQ(file[54], 13);
    EXPECT_EQ(file[55], 12);
    EXPECT_EQ(file[56], 11);
    EXPECT_EQ(file[63], 0); // padding
    // The second stored row starts at 54 + 12 = 66 with the blue of the first source pixel.
    EXPECT_EQ(file[66], 3);
}

TEST(TavImageConvert, Table)
{
    struct Case {
        int32_t format;
        uint8_t r, g, b, a;
        uint32_t expected;
    };
    // The first two rows fix the one-bit alpha of format 15: 64 gives 0 and 65 gives 1. Format 10
    // ignores alpha, 11 keeps nothing else, 12 puts it in the high byte, and 2 drops it and leaves
    // the colour bytes in order.
    const Case cases[] = {
        {15, 255, 255, 255, 64, 0xFFFE}, {15, 255, 255, 255, 65, 0xFFFF}, {14, 252, 0, 0, 255, 31u << 11},
        {14, 244, 0, 0, 255, 30u << 11}, {14, 0, 255, 0, 255, 63u << 5},  {18, 249, 0, 8, 255, 0xF00F},
        {10, 100, 100, 100, 0, 100},     {11, 1, 2, 3, 77, 77},           {12, 0, 0, 0, 5, 5u << 8},
        {2, 1, 2, 3, 4, 0x030201},
    };
    for (const Case& c : cases) {
        const uint8_t pixel[4] = {c.r, c.g, c.b, c.a};
        uint8_t out[4] = {};
        ASSERT_TRUE(TavConvertImageFormat(c.format, pixel, 1, 1, 4, out)) << c.format;
        uint32_t value = 0;
        // Two-byte formats are written as a native 16-bit word and read back the same way; other
        // sizes are gathered byte by byte, lowest first.
        if (TavConvertedBytesPerPixel(c.format) == 2) {
            uint16_t word;
            std::memcpy(&word, out, 2);
            value = word;
        } else {
            for (int i = 0; i < TavConvertedBytesPerPixel(c.format); ++i)
                value |= static_cast<uint32_t>(out[i]) << (8 * i);
        }
        EXPECT_EQ(value, c.expected) << c.format << " " << int(c.r);
    }
    uint8_t out[4];
    const uint8_t pixel[4] = {};
    // Format 3 has no conversion and must be reported as such.
    EXPECT_FALSE(TavConvertImageFormat(3, pixel, 1, 1, 4, out));
}

// Builds a version 3 PVR file: a 52-byte header, then metadata bytes, then zeroed pixel data. The
// 64-bit pixel format is stored as its low word and then its high word, and the height comes
// before the width.
std::vector<uint8_t> Pvr3(uint64_t pixelFormat, uint32_t channelType, uint32_t width, uint32_t height,
                          uint32_t levels, uint32_t faces, size_t dataBytes, uint32_t metadata = 0)
{
    std::vector<uint8_t> file(52 + metadata + dataBytes, 0);
    Put32(file, 0, TavPVR::kVersion3);
    Put32(file, 8, static_cast<uint32_t>(pixelFormat));
    Put32(file, 12, static_cast<uint32_t>(pixelFormat >> 32));
    Put32(file, 20, channelType);
    Put32(file, 24, height);
    Put32(file, 28, width);
    Put32(file, 32, 1);
    Put32(file, 36, 1);
    Put32(file, 40, faces);
    Put32(file, 44, levels);
    Put32(file, 48, metadata);
    return file;
}

// The low word holds the channel letters as bytes, 'r' (0x72) lowest, and the high word holds 8
// bits for each channel.
constexpr uint64_t kRGBA8888 = 0x61626772ull | (0x08080808ull << 32);

TEST(TavPVR, LevelSizes)
{
    TavPVRHeader h;
    h.pixelFormat = TavPVR::kCompressedPVRTC4RGBA;
    h.width = h.height = 4;
    // PVRTC needs at least 2 x 2 blocks of 8 bytes. A 4 x 4 image at 4 bits covers one block and
    // an 8 x 8 image at 2 bits covers two, yet both take 32 bytes.
    EXPECT_EQ(TavPVR::GetTextureDataSize(h, 0, true, true), 32u);
    h.pixelFormat = TavPVR::kCompressedPVRTC2RGBA;
    h.width = h.height = 8;
    EXPECT_EQ(TavPVR::GetTextureDataSize(h, 0, true, true), 32u);
    h.pixelFormat = kRGBA8888;
    h.width = 64, h.height = 32, h.mipLevelCount = 3;
    // Level -1 sums the levels: (64 x 32 + 32 x 16 + 16 x 8) x 4 = 10752.
    EXPECT_EQ(TavPVR::GetTextureDataSize(h, -1, true, true), 10752u);
    h.faceCount = 6;
    EXPECT_EQ(TavPVR::GetTextureDataSize(h, 2, true, true), 16u * 8 * 4 * 6);
}

TEST(TavPVR, ReadChecksTheData)
{
    // 4 x 4 RGBA with 3 levels: 16 + 4 + 1 = 21 pixels, 84 bytes.
    auto file = Pvr3(kRGBA8888, 0, 4, 4, 3, 1, 84, 12);
    TavPVRFile pvr;
    const char* reason = nullptr;
    ASSERT_TRUE(TavPVR::ReadFile(file.data(), file.size(), pvr, &reason)) << reason;
    // The result points into the caller's buffer, past 52 header and 12 metadata bytes, so the
    // file must outlive it.
    EXPECT_EQ(pvr.data, file.data() + 64);
    EXPECT_EQ(pvr.pixels, TavPVRPixels::kRGBA8888);
    EXPECT_FALSE(TavPVR::ReadFile(file.data(), file.size() - 1, pvr, &reason));

    struct Case {
        const char* name;
        size_t offset;
        uint32_t value;
    };
    // Each case changes one header field of a good file. In 32 bits, 0xFFFFFFF0 + 52 would wrap to
    // 36 and seem to fit, and the huge height would give 2^34 bytes and wrap to 0. Four levels is
    // one more than a 4 x 4 image has.
    const Case cases[] = {
        {"metadata past the end", 48, 0xFFFFFFF0u}, {"two surfaces", 36, 2}, {"three faces", 40, 3},
        {"depth 2", 32, 2}, {"too many levels", 44, 4}, {"width 0", 28, 0}, {"huge", 24, 0x40000000},
        {"unknown format", 8, 0x12345678},
    };
    for (const Case& c : cases) {
        auto bad = file;
        Put32(bad, c.offset, c.value);
        EXPECT_FALSE(TavPVR::ReadFile(bad.data(), bad.size(), pvr, &reason)) << c.name;
    }
}

TEST(TavPVR, LegacyCubeMapHeader)
{
    TavPVRLegacyHeader legacy;
    legacy.headerSize = 52;
    legacy.width = legacy.height = 8;
    // The low byte gives the pixel type, 0x100 says that there are mip levels, and 0x1000 marks a
    // cube map.
    legacy.flags = 0x12 | 0x100 | 0x1000;
    legacy.mipMapCount = 3;
    legacy.surfaceCount = 6;
    TavPVRHeader h;
    TavPVR::ConvertLegacyHeader(legacy, h);
    EXPECT_EQ(h.faceCount, 6u);
    // The legacy count leaves out the top level, so 3 becomes 4. The six legacy surfaces turn into
    // six faces of one surface.
    EXPECT_EQ(h.mipLevelCount, 4u);
    EXPECT_EQ(h.surfaceCount, 1u);
    EXPECT_EQ(TavPVR::GetPixels(h), TavPVRPixels::kRGBA8888);
    // Without 0x100 the level count becomes 1, although mipMapCount still says 3.
    legacy.flags = 0x19;
    legacy.alphaMask = 1;
    TavPVR::ConvertLegacyHeader(legacy, h);
    EXPECT_EQ(TavPVR::GetPixels(h), TavPVRPixels::kPVRTC4RGBA);
    EXPECT_EQ(h.mipLevelCount, 1u);
}

// A PVRTC word pair: modulation word, colour word.
void PutBlock(std::vector<uint8_t>& data, size_t index, uint32_t modulation, uint32_t colour)
{
    Put32(data, index * 8, modulation);
    Put32(data, index * 8 + 4, colour);
}

TEST(TavPVR, PvrtcFlatColoursAndModulation)
{
    // Every block: colour A opaque black, colour B opaque white.
    const uint32_t colour = 0x8000u | (0xFFFFu << 16);
    for (bool twoBpp : {false, true}) {
        // Four blocks either way: a 4 bpp block covers 4 x 4 pixels of the 8 x 8 image, a 2 bpp
        // block 8 x 4 of the 16 x 8 one.
        const int blocks = twoBpp ? 2 * 2 : 2 * 2;
        std::vector<uint8_t> data(blocks * 8);
        // 4 bpp: all modulation 3 (B); 2 bpp: all bits set (B).
        for (int i = 0; i < blocks; ++i)
            PutBlock(data, i, 0xFFFFFFFFu, colour);
        const int width = twoBpp ? 16 : 8, height = 8;
        std::vector<uint8_t> out(width * height * 4);
        ASSERT_TRUE(TavPVR::DecompressPVRTC(data.data(), twoBpp, width, height, out.data()));
        // The blocks share the same colours, so blending between neighbours changes nothing and no
        // pixel may differ.
        for (int i = 0; i < width * height; ++i)
            ASSERT_EQ(out[i * 4], 255) << i;
        for (int i = 0; i < blocks; ++i)
            PutBlock(data, i, 0, colour);
        ASSERT_TRUE(TavPVR::DecompressPVRTC(data.data(), twoBpp, width, height, out.data()));
        for (int i = 0; i < width * height; ++i) {
            ASSERT_EQ(out[i * 4], 0) << i;
            ASSERT_EQ(out[i * 4 + 3], 255) << i;
        }
    }
    // 4 bpp standard modulation 1 is 3/8 of the way to B; punch-through value
    // 2 is half-way with alpha 0.
    std::vector<uint8_t> data(4 * 8);
    // 0x55555555 is the two-bit value 1 sixteen times, once for each pixel of the block.
    for (int i = 0; i < 4; ++i)
        PutBlock(data, i, 0x55555555u, colour);
    std::vector<uint8_t> out(8 * 8 * 4);
    ASSERT_TRUE(TavPVR::DecompressPVRTC(data.data(), false, 8, 8, out.data()));
    EXPECT_EQ(out[0], 96); // 255 x 3 / 8
    // 0xAAAAAAAA repeats the value 2, and setting bit 0 of the colour word switches the block to
    // punch-through mode.
    for (int i = 0; i < 4; ++i)
        PutBlock(data, i, 0xAAAAAAAAu, colour | 1);
    ASSERT_TRUE(TavPVR::DecompressPVRTC(data.data(), false, 8, 8, out.data()));
    EXPECT_EQ(out[0], 128);
    EXPECT_EQ(out[3], 0);
    // A 4 x 4 image is decoded from the 8 x 8 minimum and cropped.
    std::vector<uint8_t> small(4 * 4 * 4);
    ASSERT_TRUE(TavPVR::DecompressPVRTC(data.data(), false, 4, 4, small.data()));
    // 16 bytes are the four pixels of the small image's top row, which must match the start of the
    // large image's top row.
    EXPECT_EQ(std::memcmp(small.data(), out.data(), 16), 0);
}

} // namespace

#include "TavFile.h"
#include "TempDir.h"

#include <fstream>
#include <iterator>

namespace {

TEST(TavImageWriters, SaveThroughTheFileSystemAndReadBack)
{
    tavtest::TempDir dir;
    // Both directories must be set before the file system is initialised. They share one temporary
    // folder, which the test can also open directly.
    TavFile::SetResourceDirectory(dir.Str().c_str());
    TavFile::SetDocumentsDirectory(dir.Str().c_str());
    ASSERT_EQ(TavFile::InitialiseFileSystem(), 1);
    const uint8_t pixels[2 * 2 * 4] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
    EXPECT_EQ(TavTGA::SaveTGAImage("DOCUMENTS:shot.tga", 2, 2, 8, pixels, true, true), 1);
    // Offsets 0, 1, 2 treat the source as blue first, the order the TGA writer also takes, so the
    // colour bytes are stored unchanged.
    EXPECT_EQ(TavBMP::SaveBMPImage("DOCUMENTS:shot.bmp", 2, 2, 8, pixels, 0, 1, 2), 1);
    TavRGBAImage image;
    EXPECT_TRUE(TavTGA::LoadTGAImage("DOCUMENTS:shot.tga", image, nullptr, nullptr));
    TavRGBAImage missing;
    EXPECT_FALSE(TavTGA::LoadTGAImage("DOCUMENTS:missing.tga", missing, nullptr, nullptr));
    TavFile::ShutdownFileSystem();
    // Reads the file with the standard library and not TavFile, which shows that the name after
    // "DOCUMENTS:" ended up in the folder on disk.
    std::ifstream bmp(dir.Path() / "shot.bmp", std::ios::binary);
    const std::vector<uint8_t> bytes(std::istreambuf_iterator<char>(bmp), {});
    // Rows of 2 x 3 = 6 bytes are padded to 8, and two of them make 16.
    ASSERT_EQ(bytes.size(), 54u + 16u);
    EXPECT_EQ(bytes[54], 9); // bottom row first
    ASSERT_EQ(image.Width(), 2);
    EXPECT_EQ(image.Pixels()[0], 3); // blue, green, red, alpha stored; red first read
}

} // namespace
