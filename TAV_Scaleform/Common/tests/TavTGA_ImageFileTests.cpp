// TGA images for the kit: matching, row order, run-length packets within
// and across rows, colour maps and refusals.

#include "ImageHandlers/TavTGA_ImageFile.h"

#include "ImageHandlerTestSupport.h"
#include "TavScaleformImageFixtures.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

using namespace handlertest;
using namespace tavscaleformtesting;
using platform::flashui::ImageFormat;

// Builds TGA files in memory from a TgaSpec and checks how the handler claims, reads and decodes
// them. Load goes through matching first, while ReadDirect asks the handler to read at once. The
// two differ because matching is stricter: run-length files are never claimed, yet they decode
// when read directly. An unchanged spec is a 2 x 2 true-colour image of 32 bits, and the cases
// alter only the fields they are about. Pixels keep the file's blue, green, red order, so expected
// bytes can be compared with stored ones.
TEST(TGAImageFile, MatchTable)
{
    struct Case {
        const char* name;
        std::function<void(TgaSpec&)> change;
        bool claimed;
    };
    const Case cases[] = {
        {"type 2, no colour map", [](TgaSpec&) {}, true},
        {"type 1 with a colour map", [](TgaSpec& s) { s.colourMapType = 1, s.imageType = 1, s.depth = 8, s.colourMapEntrySize = 24, s.colourMapLength = 1, s.palette = {1, 2, 3}; }, true},
        {"type 2 with a colour map", [](TgaSpec& s) { s.colourMapType = 1; }, false},
        {"type 1 without one", [](TgaSpec& s) { s.imageType = 1, s.depth = 8; }, false},
        {"run-length type 10", [](TgaSpec& s) { s.imageType = 10; }, false},
        {"depth 16", [](TgaSpec& s) { s.depth = 16; }, false},
        {"depth 24", [](TgaSpec& s) { s.depth = 24; }, true},
        {"descriptor 64", [](TgaSpec& s) { s.descriptor = 64; }, false},
        {"descriptor 63", [](TgaSpec& s) { s.descriptor = 63; }, true},
        {"entry size 16", [](TgaSpec& s) { s.colourMapEntrySize = 16; }, false},
        {"one byte short of the pixels", [](TgaSpec& s) { s.data.pop_back(); }, false},
    };
    for (const Case& c : cases) {
        TgaSpec spec;
        // 16 bytes fill 2 x 2 pixels at 32 bits. The 24-bit case needs only 12 and is still
        // claimed, so spare bytes do no harm, while one byte fewer than needed does.
        spec.data = Pattern(2 * 2 * 4);
        c.change(spec);
        const Bytes file = WriteTGA(spec);
        platform::flashui::MemoryFile f("m.tga", std::string(file.begin(), file.end()));
        // Matching sees at most the first 64 bytes; the minimum keeps the span inside a shorter
        // file.
        EXPECT_EQ(TavTGA_ImageFile::Get().Match(f, std::span<const uint8_t>(file.data(), std::min<size_t>(file.size(), 64))),
                  c.claimed)
            << c.name;
    }
}

TEST(TGAImageFile, BottomUpFilesArriveTopRowFirst)
{
    TgaSpec spec;
    spec.width = 1;
    spec.height = 3;
    spec.depth = 24;
    spec.descriptor = 0;  // bottom row stored first
    spec.data = {1, 1, 1, 2, 2, 2, 3, 3, 3};
    auto image = Load(TavTGA_ImageFile::Get(), WriteTGA(spec));
    ASSERT_TRUE(image);
    EXPECT_EQ(image->Format(), ImageFormat::BGR8);
    // Rows are stored as 1, 2, 3 from the bottom up and so arrive as 3, 2, 1.
    EXPECT_EQ(Level(*image, 0), (Bytes{3, 3, 3, 2, 2, 2, 1, 1, 1}));
    // Bit 0x20 of the descriptor says the top row is stored first, so the rows pass through
    // unchanged.
    spec.descriptor = 0x20;
    image = Load(TavTGA_ImageFile::Get(), WriteTGA(spec));
    ASSERT_TRUE(image);
    EXPECT_EQ(Level(*image, 0), spec.data);
}

TEST(TGAImageFile, RunLengthPackets)
{
    // 0xFF: one pixel repeated 128 times.
    TgaSpec spec;
    spec.imageType = 10;
    spec.width = 128;
    spec.height = 1;
    spec.depth = 32;
    // The top bit of a packet header marks a repeat and the low seven bits hold the count less
    // one: 0xFF is 127 + 1 = 128 copies of the four bytes that follow.
    spec.data = {0xFF, 9, 8, 7, 6};
    EXPECT_FALSE(Load(TavTGA_ImageFile::Get(), WriteTGA(spec))) << "never claimed by matching";
    auto image = ReadDirect(TavTGA_ImageFile::Get(), WriteTGA(spec));
    ASSERT_TRUE(image) << "but read when asked";
    Bytes expected;
    for (int i = 0; i < 128; ++i)
        expected.insert(expected.end(), {9, 8, 7, 6});
    EXPECT_EQ(Level(*image, 0), expected);

    // The cases fill four pixels. 0x83 repeats one pixel four times and fits exactly, 0x84 makes
    // five and overruns. 0x00 and 0x02 are raw packets of one and three pixels, the second
    // crossing the row end. 0x81 covers only two pixels, so another header is due where the data
    // ends.
    struct Case {
        const char* name;
        Bytes data;
        bool loads;
        Bytes pixels;  // top row first
    };
    // 2 x 2, 24 bits, rows stored top first.
    const Case cases[] = {
        {"a repeat packet across both rows", {0x83, 1, 2, 3}, true, {1, 2, 3, 1, 2, 3, 1, 2, 3, 1, 2, 3}},
        {"a raw packet across the rows", {0x00, 1, 1, 1, 0x02, 2, 2, 2, 3, 3, 3, 4, 4, 4}, true, {1, 1, 1, 2, 2, 2, 3, 3, 3, 4, 4, 4}},
        {"a repeat packet past the last row", {0x84, 1, 2, 3}, false, {}},
        {"a raw packet past the last row", {0x04, 1, 1, 1, 2, 2, 2, 3, 3, 3, 4, 4, 4, 5, 5, 5}, false, {}},
        {"a packet header missing", {0x81, 1, 2, 3}, false, {}},
        {"raw pixels missing", {0x03, 1, 2, 3}, false, {}},
    };
    for (const Case& c : cases) {
        TgaSpec s;
        s.imageType = 10;
        s.depth = 24;
        s.data = c.data;
        image = ReadDirect(TavTGA_ImageFile::Get(), WriteTGA(s));
        // A bad packet fails the whole load; no partly filled image comes back.
        EXPECT_EQ(image != nullptr, c.loads) << c.name;
        if (image) {
            EXPECT_EQ(Level(*image, 0), c.pixels) << c.name;
        }
    }
}

TEST(TGAImageFile, ColourMappedImagesLookUpTheirPalette)
{
    TgaSpec spec;
    spec.colourMapType = 1;
    spec.imageType = 1;
    spec.depth = 8;
    spec.colourMapEntrySize = 32;
    spec.colourMapLength = 2;
    spec.id = {'n', 'a', 'm', 'e'};  // skipped
    spec.palette = {10, 11, 12, 13, 20, 21, 22, 23};
    spec.width = 3;
    spec.height = 1;
    // Index 1 takes the second entry and index 0 the first; the one past the end gives zero bytes
    // instead of failing the load.
    spec.data = {1, 0, 7};  // 7 is past the palette
    auto image = Load(TavTGA_ImageFile::Get(), WriteTGA(spec));
    ASSERT_TRUE(image);
    EXPECT_EQ(image->Format(), ImageFormat::BGRA8);
    EXPECT_EQ(Level(*image, 0), (Bytes{20, 21, 22, 23, 10, 11, 12, 13, 0, 0, 0, 0}));

    // The image format follows the size of a palette entry, not the 8-bit depth of the indices:
    // 24-bit entries give BGR8.
    spec.colourMapEntrySize = 24;
    spec.palette = {10, 11, 12, 20, 21, 22};
    image = Load(TavTGA_ImageFile::Get(), WriteTGA(spec));
    ASSERT_TRUE(image);
    EXPECT_EQ(image->Format(), ImageFormat::BGR8);
    EXPECT_EQ(Level(*image, 0), (Bytes{20, 21, 22, 10, 11, 12, 0, 0, 0}));

    // A palette cut short is refused.
    spec.palette.pop_back();
    // The pixels come straight after the palette in the file, so they are removed too; otherwise
    // the first index could stand in for the missing palette byte.
    spec.data.clear();
    EXPECT_FALSE(Load(TavTGA_ImageFile::Get(), WriteTGA(spec)));
}

TEST(TGAImageFile, ReadRefusesWhatItCannotDecode)
{
    TavTGA_ImageFile& handler = TavTGA_ImageFile::Get();
    // Stops at the result of Read and decodes nothing, so the refusals below come from the header
    // alone.
    auto read = [&](const TgaSpec& spec) {
        const Bytes bytes = WriteTGA(spec);
        platform::flashui::MemoryFile f("r.tga", std::string(bytes.begin(), bytes.end()));
        return handler.Read(f) != nullptr;
    };
    TgaSpec spec;
    spec.data = Pattern(16);
    EXPECT_TRUE(read(spec));
    spec.depth = 16;
    EXPECT_FALSE(read(spec));
    spec.depth = 8;  // true-colour at 8 bits: no palette to look up
    EXPECT_FALSE(read(spec));
    // Back to a depth that is accepted, so that the zero width is the only reason left to refuse.
    spec.depth = 32;
    spec.width = 0;
    EXPECT_FALSE(read(spec));
    // Uncompressed rows cut short fail the decode.
    TgaSpec shortRows;
    shortRows.data = Pattern(15);
    EXPECT_FALSE(Load(handler, WriteTGA(shortRows)));
}

}  // namespace
