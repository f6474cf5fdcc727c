// Images drawn from descriptions: hand-computed pixels and refusals.

#include "UiImageTool.h"

#include "TempDir.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <jpeglib.h>
#include <vector>

#include <algorithm>

namespace {

using uiimage::Draw;
using uiimage::Picture;

// Draws small pictures from inline descriptions or ones saved in a temporary folder, or fills
// their pixels directly, and checks pixels, refusals and written bytes against values worked out
// by hand. At reads one pixel as a word in the order the descriptions write colours, and InkOf
// builds on it to find where text landed. Tests share no pictures or folders, so they can run in
// any order. Several refusal tests mark a picture's width first and check that the mark survives
// the failed call.
uint32_t At(const Picture& p, int x, int y)
{
    // Widened to size_t before multiplying. Nothing checks the range, so x and y must lie inside
    // the picture.
    const uint8_t* d = &p.rgba[(static_cast<size_t>(y) * p.width + x) * 4];
    // Stored bytes are red, green, blue, alpha; the word puts alpha on top, so 16, 32, 48, 128
    // reads as 0x80102030, the same digits as "#80102030".
    return (uint32_t(d[3]) << 24) | (uint32_t(d[0]) << 16) | (uint32_t(d[1]) << 8) | d[2];
}

TEST(UiImageTool, ShapesDrawInOrderWithTheirColours)
{
    Picture p;
    std::vector<std::string> problems;
    ASSERT_TRUE(Draw(R"({"width":20,"height":10,"background":"#FF000000","shapes":[
        {"type":"rect","x":0,"y":0,"w":10,"h":10,"colour":"#FFFF0000"},
        {"type":"rect","x":10,"y":0,"w":10,"h":10,"colour":"#800000FF"},
        {"type":"circle","cx":5,"cy":5,"r":2,"colour":"#00FF00"}]})",
                     &p, &problems));
    ASSERT_EQ(p.width, 20);
    EXPECT_EQ(At(p, 0, 0), 0xFFFF0000u);
    EXPECT_EQ(At(p, 5, 5), 0xFF00FF00u);     // the circle over the rect
    // Blue at alpha 128 over black gives 255 * 128 / 255 = 128, 0x80; the opaque background keeps
    // the result's alpha at 255.
    EXPECT_EQ(At(p, 15, 5), 0xFF000080u);    // half blue over black
}

TEST(UiImageTool, RoundedCornersAndGradients)
{
    Picture p;
    ASSERT_TRUE(Draw(R"({"width":20,"height":20,"shapes":[
        {"type":"rect","x":0,"y":0,"w":20,"h":10,"radius":5,"colour":"#FFFFFFFF"},
        {"type":"gradient","x":0,"y":10,"w":20,"h":10,"from":"#FF000000","to":"#FFFFFFFF"}]})",
                     &p, nullptr));
    // With no background the picture starts clear. The corner circle is centred on (5, 5), and the
    // pixel's nearest point to it, (1, 1), is about 5.66 away, beyond the radius of 5, so no
    // sample is covered.
    EXPECT_EQ(At(p, 0, 0) >> 24, 0u);       // outside the corner's arc
    EXPECT_EQ(At(p, 10, 5), 0xFFFFFFFFu);
    // No direction is given, so this also fixes vertical as the default. The middle of the first
    // of ten rows is 5% of the way, about 13 of 255, and that of the last is 95%, about 242; the
    // bounds leave room for rounding.
    EXPECT_LT(At(p, 10, 10) & 0xFF, 20u);   // the gradient's dark top row
    EXPECT_GT(At(p, 10, 19) & 0xFF, 235u);  // and its light bottom row
}

TEST(UiImageTool, ShapesFarOffThePictureDrawNothingOfThemselves)
{
    // Coordinates beyond any integer pixel index: clipped, not converted.
    Picture p;
    // The first rect starts beyond 32-bit range, the second ends exactly at 0 and so only touches
    // the corner, and the third starts inside but runs far past the right edge.
    ASSERT_TRUE(Draw(R"({"width":4,"height":4,"background":"#FF000000","shapes":[
        {"type":"rect","x":8.9e9,"y":0,"w":10,"h":4,"colour":"#FFFFFFFF"},
        {"type":"rect","x":-9e9,"y":-9e9,"w":9e9,"h":9e9,"colour":"#FFFFFFFF"},
        {"type":"rect","x":0,"y":0,"w":1e12,"h":1,"colour":"#FFFF0000"}]})",
                     &p, nullptr));
    EXPECT_EQ(At(p, 3, 0), 0xFFFF0000u); // the wide rect's first row only
    EXPECT_EQ(At(p, 3, 1), 0xFF000000u);
}

TEST(UiImageTool, TheTriangleCoversItsInside)
{
    Picture p;
    ASSERT_TRUE(Draw(R"({"width":10,"height":10,"shapes":[
        {"type":"triangle","points":[0,0,10,0,0,10],"colour":"#FFFFFFFF"}]})",
                     &p, nullptr));
    // The slanted side is the line x + y = 10. The far corner of pixel (1, 1) sums to 4, wholly
    // inside; the near corner of pixel (8, 8) sums to 16, wholly outside.
    EXPECT_EQ(At(p, 1, 1), 0xFFFFFFFFu);
    EXPECT_EQ(At(p, 8, 8) >> 24, 0u);
}

TEST(UiImageTool, BadDescriptionsAreRefusedWithAReason)
{
    // Each entry has a flaw of its own, such as a missing height, a rect without "h", three
    // numbers for a triangle's six or a three-digit colour. The last is an ordinary literal, not a
    // raw one, so that \xC3 becomes a real byte: the start of a two-byte character that never
    // ends.
    const char* cases[] = {
        "nope",
        R"({"width":0,"height":10})",
        R"({"width":5000,"height":10})",
        R"({"width":10})",
        R"({"width":10,"height":10,"background":"red"})",
        R"({"width":10,"height":10,"shapes":[{"type":"star"}]})",
        R"({"width":10,"height":10,"shapes":[{"type":"rect","x":0,"y":0,"w":1,"colour":"#FFFFFF"}]})",
        R"({"width":10,"height":10,"shapes":[{"type":"triangle","points":[0,0,1],"colour":"#FFFFFF"}]})",
        R"({"width":10,"height":10,"shapes":[{"type":"gradient","x":0,"y":0,"w":1,"h":1,"from":"#FFF","to":"#FFFFFF"}]})",
        // Text that is not UTF-8.
        "{\"width\":10,\"height\":10,\"shapes\":[{\"type\":\"text\",\"text\":\"a\xC3\",\"x\":1,\"y\":1,\"size\":12,\"colour\":\"#FFFFFF\"}]}",
    };
    for (const char* json : cases) {
        Picture p;
        // A width no case asks for, so a refused Draw that wrote to the picture would show.
        p.width = 77;
        std::vector<std::string> problems;
        EXPECT_FALSE(Draw(json, &p, &problems)) << json;
        EXPECT_FALSE(problems.empty()) << json;
        EXPECT_EQ(p.width, 77) << json;
    }
}

// The extent of the pixels text left (alpha above zero); left > right when none.
struct Ink {
    // The starting values lie outside any picture (sides stop at 4096), so the first inked pixel
    // replaces all four. Right and bottom are inclusive: the width is right - left + 1.
    int left = 1 << 20, top = 1 << 20, right = -1, bottom = -1;
    int exact = 0;  // pixels of exactly the text's colour
};

// Works only on a picture with a clear background, since any pixel with alpha counts as ink; over
// an opaque panel the extent would be the whole picture.
Ink InkOf(const Picture& p, uint32_t colour)
{
    Ink ink;
    for (int y = 0; y < p.height; ++y)
        for (int x = 0; x < p.width; ++x) {
            const uint32_t v = At(p, x, y);
            if ((v >> 24) == 0)
                continue;
            ink.left = std::min(ink.left, x);
            ink.right = std::max(ink.right, x);
            ink.top = std::min(ink.top, y);
            ink.bottom = std::max(ink.bottom, y);
            // Compares alpha too, so a partly covered edge pixel widens the extent but is not
            // counted as exact.
            ink.exact += v == colour ? 1 : 0;
        }
    return ink;
}

TEST(UiImageTool, TextDrawsItsColourInsideItsLine)
{
    Picture p;
    std::vector<std::string> problems;
    ASSERT_TRUE(Draw(R"({"width":120,"height":60,"shapes":[
        {"type":"text","text":"Hello","x":20,"y":15,"size":16,"colour":"#FF20C040"}]})",
                     &p, &problems))
        << (problems.empty() ? "" : problems[0]);
    const Ink ink = InkOf(p, 0xFF20C040u);
    EXPECT_GT(ink.exact, 20);  // the stems are fully covered
    EXPECT_GE(ink.left, 20);
    // Five letters of at most one em each: 20 + 80 = 100.
    EXPECT_LE(ink.right, 20 + 5 * 16);
    EXPECT_GE(ink.top, 15);
    // Allows a line one and a half ems tall: 15 + 24 = 39.
    EXPECT_LE(ink.bottom, 15 + 16 * 3 / 2);
    // 5 * 16 / 3 is 26 in whole numbers, more than one 16-pixel letter is expected to span.
    EXPECT_GT(ink.right - ink.left, 5 * 16 / 3);  // all five letters, not one

    // Over an opaque panel the text blends: no pixel turns transparent, and
    // half-alpha text mixes its colour with the panel's.
    ASSERT_TRUE(Draw(R"({"width":60,"height":30,"background":"#FF000000","shapes":[
        {"type":"text","text":"ll","x":5,"y":5,"size":20,"colour":"#80FFFFFF"}]})",
                     &p, nullptr));
    int mixed = 0;
    for (int y = 0; y < p.height; ++y)
        for (int x = 0; x < p.width; ++x) {
            ASSERT_EQ(At(p, x, y) >> 24, 0xFFu);
            // White at alpha 128 over black is 0x80 in each channel, reached only where a letter
            // covers the whole pixel; edge pixels come out darker and are not counted.
            mixed += At(p, x, y) == 0xFF808080u ? 1 : 0;
        }
    EXPECT_GT(mixed, 10);
}

TEST(UiImageTool, TextAlignsOnItsX)
{
    struct Case {
        const char* align;
        int x;
    };
    // Each x leaves room for the text on the side it grows towards in a picture 200 wide.
    const Case cases[] = {{"left", 10}, {"centre", 100}, {"right", 190}};
    Ink inks[3];
    for (int i = 0; i < 3; ++i) {
        Picture p;
        // The text begins and ends with the same letter, so the blank margins beside the ink are
        // alike at both ends and the three alignments can be compared.
        const std::string json = std::string(R"({"width":200,"height":40,"shapes":[{"type":"text","text":"MOMOM",)") +
                                 R"("size":20,"y":5,"colour":"#FFFFFFFF","align":")" + cases[i].align +
                                 R"(","x":)" + std::to_string(cases[i].x) + "}]}";
        ASSERT_TRUE(Draw(json, &p, nullptr)) << json;
        inks[i] = InkOf(p, 0xFFFFFFFFu);
        // Fails when nothing was drawn, as an empty Ink has left at 1 << 20 and right at -1; the
        // checks after the loop would otherwise compare those.
        ASSERT_LE(inks[i].left, inks[i].right) << cases[i].align;
    }
    EXPECT_GE(inks[0].left, 10);
    // Up to 3 pixels are allowed for the blank margin the font puts before the first letter.
    EXPECT_LE(inks[0].left, 13);
    // Centred: as far left of x as right of it, within the font's bearings.
    EXPECT_NEAR(100 - inks[1].left, inks[1].right + 1 - 100, 2);
    // x is the edge just past the text, so the last inked column can be 189 at most.
    EXPECT_LE(inks[2].right, 189);
    EXPECT_GE(inks[2].right, 186);
    // Alignment may only move the text: the same letters must span the same number of columns.
    EXPECT_EQ(inks[0].right - inks[0].left, inks[2].right - inks[2].left);
}

TEST(UiImageTool, TextIsUtf8AndMissingCharactersShowTheDefault)
{
    Picture accented, plain, missing, question;
    // In a raw literal the escape stays as six characters, so it is the JSON reader that turns it
    // into the accented letter.
    ASSERT_TRUE(Draw(R"({"width":40,"height":30,"shapes":[
        {"type":"text","text":"\u00e9","x":5,"y":2,"size":20,"colour":"#FFFFFF"}]})",
                     &accented, nullptr));
    ASSERT_TRUE(Draw(R"({"width":40,"height":30,"shapes":[
        {"type":"text","text":"e","x":5,"y":2,"size":20,"colour":"#FFFFFF"}]})",
                     &plain, nullptr));
    EXPECT_NE(accented.rgba, plain.rgba);  // one character, with its accent
    // Rows count downwards, so the accent above the letter gives a smaller top.
    EXPECT_LT(InkOf(accented, 0xFFFFFFFFu).top, InkOf(plain, 0xFFFFFFFFu).top);
    // The three bytes are one UTF-8 character that the font lacks.
    ASSERT_TRUE(Draw("{\"width\":40,\"height\":30,\"shapes\":[{\"type\":\"text\",\"text\":\"\xE4\xB8\xAD\","
                     "\"x\":5,\"y\":2,\"size\":20,\"colour\":\"#FFFFFF\"}]}",
                     &missing, nullptr));
    ASSERT_TRUE(Draw(R"({"width":40,"height":30,"shapes":[
        {"type":"text","text":"?","x":5,"y":2,"size":20,"colour":"#FFFFFF"}]})",
                     &question, nullptr));
    EXPECT_EQ(missing.rgba, question.rgba);
}

TEST(UiImageTool, BadTextFieldsAreRefusedNamingTheField)
{
    struct Case {
        const char* shape;
        const char* field;
    };
    // Each case spoils one field, by leaving it out, giving it the wrong type or going out of
    // range. Sizes 2 and 300 fall outside 4 to 256, and 12.5 shows that a size must be whole.
    const Case cases[] = {
        {R"({"type":"text","x":1,"y":1,"size":12,"colour":"#FFFFFF"})", "\"text\""},
        {R"({"type":"text","text":5,"x":1,"y":1,"size":12,"colour":"#FFFFFF"})", "\"text\""},
        {R"({"type":"text","text":"a","y":1,"size":12,"colour":"#FFFFFF"})", "\"x\""},
        {R"({"type":"text","text":"a","x":1,"y":"top","size":12,"colour":"#FFFFFF"})", "\"y\""},
        {R"({"type":"text","text":"a","x":1,"y":1,"size":2,"colour":"#FFFFFF"})", "\"size\""},
        {R"({"type":"text","text":"a","x":1,"y":1,"size":12.5,"colour":"#FFFFFF"})", "\"size\""},
        {R"({"type":"text","text":"a","x":1,"y":1,"size":300,"colour":"#FFFFFF"})", "\"size\""},
        {R"({"type":"text","text":"a","x":1,"y":1,"size":12,"colour":"white"})", "\"colour\""},
        {R"({"type":"text","text":"a","x":1,"y":1,"size":12})", "\"colour\""},
        {R"({"type":"text","text":"a","x":1,"y":1,"size":12,"colour":"#FFFFFF","align":"middle"})", "\"align\""},
    };
    for (const Case& c : cases) {
        // A shape before the text, so the refusal must name the right one.
        const std::string json =
            std::string(R"({"width":10,"height":10,"shapes":[{"type":"rect","x":0,"y":0,"w":1,"h":1,"colour":"#FFFFFF"},)") +
            c.shape + "]}";
        Picture p;
        p.width = 77;
        std::vector<std::string> problems;
        EXPECT_FALSE(Draw(json, &p, &problems)) << json;
        // One flaw gives one reason, with no follow-on messages.
        ASSERT_EQ(problems.size(), 1u) << json;
        // Shapes are counted from 0, so the text after the rect is shape 1.
        EXPECT_NE(problems[0].find("shape 1 (text)"), std::string::npos) << problems[0];
        // The quotes are part of the search: a bare x would also match the x in "text".
        EXPECT_NE(problems[0].find(c.field), std::string::npos) << problems[0];
        EXPECT_EQ(p.width, 77) << json;
    }
}

TEST(UiImageTool, TgaAndPngCarryThePixels)
{
    Picture p;
    ASSERT_TRUE(Draw(R"({"width":2,"height":1,"background":"#80102030"})", &p, nullptr));
    const std::string tga = uiimage::WriteTga(p);
    // An 18-byte header, then two pixels of 4 bytes.
    ASSERT_EQ(tga.size(), 18u + 8u);
    // The first pixel starts at byte 18 in the order blue, green, red, alpha, not the red-first
    // order of Picture.
    EXPECT_EQ(static_cast<uint8_t>(tga[18]), 0x30);  // blue first
    EXPECT_EQ(static_cast<uint8_t>(tga[21]), 0x80);  // alpha last
    const std::string png = uiimage::WritePng(p);
    ASSERT_GT(png.size(), 8u);
    // A PNG signature starts with a non-letter byte, so the name is at bytes 1 to 3.
    EXPECT_EQ(png.substr(1, 3), "PNG");
}

// A folder of descriptions, as the bundle's canvas images: each drawn under
// its own path and written as its name asks; one that does not draw is
// named, and the others are still there.
TEST(UiImageTool, AFolderIsDrawnUnderItsPathsAndABadDescriptionIsNamed)
{
    tavtest::TempDir dir;
    std::filesystem::create_directories(dir.Path() / "shop");
    // The unnamed stream closes at the end of the statement, so the file is complete before
    // DrawFolder reads it.
    std::ofstream(dir.Path() / "coin.tga.image.json") << R"({"width":2,"height":1,"background":"#FFF0C020"})";
    std::ofstream(dir.Path() / "shop" / "gem.png.image.json") << R"({"width":1,"height":1})";
    // Lacks the ".image.json" ending, so it must be passed over without a problem: two files are
    // expected, not three.
    std::ofstream(dir.Path() / "shop" / "notes.txt") << "not a picture";
    std::map<std::string, std::string> files;
    std::vector<std::string> problems;
    ASSERT_TRUE(uiimage::DrawFolder(dir.Str(), "", &files, &problems));
    ASSERT_EQ(files.size(), 2u);
    ASSERT_EQ(files.count("coin.tga"), 1u);
    ASSERT_EQ(files["coin.tga"].size(), 18u + 8u);
    EXPECT_EQ(static_cast<uint8_t>(files["coin.tga"][18]), 0x20);
    ASSERT_EQ(files.count("shop/gem.png"), 1u);
    EXPECT_EQ(files["shop/gem.png"].substr(1, 3), "PNG");
    EXPECT_TRUE(problems.empty());

    std::ofstream(dir.Path() / "shop" / "bad.tga.image.json") << R"({"width":0})";
    // Emptied so that the two files counted below must come from this second, failing call.
    files.clear();
    EXPECT_FALSE(uiimage::DrawFolder(dir.Str(), "", &files, &problems));
    EXPECT_EQ(files.size(), 2u);
    ASSERT_FALSE(problems.empty());
    EXPECT_NE(problems.back().find("bad.tga.image.json"), std::string::npos) << problems.back();
    // A folder that does not exist is a failure, not an empty result.
    EXPECT_FALSE(uiimage::DrawFolder((dir.Path() / "none").string(), "", &files, &problems));
}

// The loading screen's pictures: an uncompressed version-3 PVR and a JPEG,
// read back through libjpeg.
TEST(UiImageTool, AnRgb565PvrHoldsEachChannelAtItsNearestLevelInHalfTheBytes)
{
    // Red sits in the top five bits, green in the next six, blue in the last five. For 128 the
    // levels are 16, 32 and 16: 0x8000 + 0x0400 + 0x0010 = 0x8410. For 7, 3, 1 they are 1, 1 and
    // 0: 0x0800 + 0x0020 = 0x0820.
    const struct {
        const char* colour;
        uint16_t word;
    } cases[] = {
        {"#FFFF0000", 0xF800}, {"#FF00FF00", 0x07E0}, {"#FF0000FF", 0x001F}, {"#FFFFFFFF", 0xFFFF},
        // 128 is 16.06 of 31 and 32.1 of 63.
        {"#FF808080", 0x8410},
        // Rounded, not cut: 7 is 0.85 of 31, 3 is 0.74 of 63, 1 is 0.12 of 31.
        {"#FF070301", 0x0820},
    };
    for (const auto& c : cases) {
        Picture p;
        const std::string json =
            std::string(R"({"width":3,"height":2,"pvrPixels":"rgb565","background":")") + c.colour + "\"}";
        ASSERT_TRUE(Draw(json, &p, nullptr)) << c.colour;
        const std::string pvr = uiimage::WritePvr(p);
        // A 52-byte header and six pixels of 2 bytes: 64 in all.
        ASSERT_EQ(pvr.size(), 52u + 3u * 2u * 2u) << c.colour;
        // Reads a little-endian word by starting at its highest byte, at + 3, and shifting down to
        // the lowest.
        auto word = [&pvr](size_t at) {
            uint32_t v = 0;
            for (int i = 3; i >= 0; --i)
                v = (v << 8) | static_cast<uint8_t>(pvr[at + static_cast<size_t>(i)]);
            return v;
        };
        EXPECT_EQ(word(8), 0x00626772u);  // "rgb"
        EXPECT_EQ(word(12), 0x00050605u); // five, six and five bits
        EXPECT_EQ(word(20), 4u);          // unsigned shorts, normalised
        // Height comes before width in this header; the picture is not square, so a swap would
        // show.
        EXPECT_EQ(word(24), 2u);          // height
        EXPECT_EQ(word(28), 3u);          // width
        for (size_t i = 52; i < pvr.size(); i += 2) {
            // Each char is made unsigned first, as a negative one would fill the upper bits with
            // ones. The shift binds tighter than the |, so only the second byte moves up.
            const uint16_t pixel =
                static_cast<uint16_t>(static_cast<uint8_t>(pvr[i]) | static_cast<uint8_t>(pvr[i + 1]) << 8);
            EXPECT_EQ(pixel, c.word) << c.colour << " at " << i;
        }
    }
    // Only the two layouts are known; a refused description leaves the
    // picture as it was.
    Picture kept;
    kept.width = 7;
    std::vector<std::string> problems;
    EXPECT_FALSE(Draw(R"({"width":3,"height":2,"pvrPixels":"rgb555"})", &kept, &problems));
    EXPECT_EQ(kept.width, 7);
    ASSERT_EQ(problems.size(), 1u);
    EXPECT_NE(problems[0].find("pvrPixels"), std::string::npos);
    Picture plain;
    ASSERT_TRUE(Draw(R"({"width":3,"height":2,"pvrPixels":"rgba8888"})", &plain, nullptr));
    // 24 bytes of pixels, against 12 for the same size in "rgb565".
    EXPECT_EQ(uiimage::WritePvr(plain).size(), 52u + 3u * 2u * 4u);
}

TEST(UiImageTool, PvrAndJpegCarryThePixelsAndTheNamePicksTheWriter)
{
    Picture p;
    ASSERT_TRUE(Draw(R"({"width":16,"height":8,"background":"#FF2040C0"})", &p, nullptr));
    const std::string pvr = uiimage::WritePvr(p);
    ASSERT_EQ(pvr.size(), 52u + 16u * 8u * 4u);
    auto word = [&pvr](size_t at) {
        uint32_t v = 0;
        for (int i = 3; i >= 0; --i)
            v = (v << 8) | static_cast<uint8_t>(pvr[at + static_cast<size_t>(i)]);
        return v;
    };
    EXPECT_EQ(word(0), 0x03525650u);   // version 3
    EXPECT_EQ(word(8), 0x61626772u);   // "rgba"
    EXPECT_EQ(word(12), 0x08080808u);  // eight bits each
    EXPECT_EQ(word(24), 8u);           // height
    EXPECT_EQ(word(28), 16u);          // width
    EXPECT_EQ(word(44), 1u);           // one level
    // The header ends at byte 52, so 52 to 55 are the first pixel's red, green, blue and alpha.
    EXPECT_EQ(static_cast<uint8_t>(pvr[52]), 0x20);  // red first
    EXPECT_EQ(static_cast<uint8_t>(pvr[54]), 0xC0);

    const std::string jpeg = uiimage::WriteJpeg(p, 95);
    ASSERT_GT(jpeg.size(), 4u);
    // 0xFF 0xD8 is the marker that opens every JPEG.
    EXPECT_EQ(static_cast<uint8_t>(jpeg[0]), 0xFF);
    EXPECT_EQ(static_cast<uint8_t>(jpeg[1]), 0xD8);
    jpeg_decompress_struct info{};
    jpeg_error_mgr errors{};
    // Set before jpeg_create_decompress, which already reports its errors through it.
    info.err = jpeg_std_error(&errors);
    jpeg_create_decompress(&info);
    // libjpeg reads straight from this buffer without copying it, so jpeg must stay unchanged
    // until decompression ends.
    jpeg_mem_src(&info, reinterpret_cast<const unsigned char*>(jpeg.data()), static_cast<unsigned long>(jpeg.size()));
    ASSERT_EQ(jpeg_read_header(&info, TRUE), JPEG_HEADER_OK);
    jpeg_start_decompress(&info);
    EXPECT_EQ(info.output_width, 16u);
    EXPECT_EQ(info.output_height, 8u);
    std::vector<uint8_t> row(16u * 3u);
    JSAMPROW rows[1] = {row.data()};
    jpeg_read_scanlines(&info, rows, 1);
    // JPEG is lossy, so each channel may be a few levels off even in a flat colour.
    EXPECT_NEAR(row[0], 0x20, 6);
    EXPECT_NEAR(row[1], 0x40, 6);
    EXPECT_NEAR(row[2], 0xC0, 6);
    // The remaining rows must be read as well: jpeg_finish_decompress treats unread rows as an
    // error.
    while (info.output_scanline < info.output_height)
        jpeg_read_scanlines(&info, rows, 1);
    jpeg_finish_decompress(&info);
    jpeg_destroy_decompress(&info);

    EXPECT_EQ(uiimage::WriteFor("a/Loading_screen_HD.pvr", p), pvr);
    EXPECT_EQ(uiimage::WriteFor("x.tga", p), uiimage::WriteTga(p));
    EXPECT_EQ(uiimage::WriteFor("x.png", p), uiimage::WritePng(p));
    // Only the opening marker is compared, so this does not depend on the quality WriteFor picks.
    EXPECT_EQ(uiimage::WriteFor("x.jpg", p).substr(0, 2), jpeg.substr(0, 2));
}

TEST(UiImageTool, AReducedPictureIsTheMeanOfTheAreaEachPixelCovers)
{
    // 3 x 2 to 2 x 1: each output pixel covers one and a half columns.
    Picture p;
    p.width = 3;
    p.height = 2;
    p.pvrPixels = uiimage::PvrPixels::kRGB565;
    p.rgba = {0,   0, 0, 255, 90, 0, 0, 255, 180, 0, 0, 255,
              60,  0, 0, 255, 90, 0, 0, 255, 240, 0, 0, 255};
    const Picture r = uiimage::Reduce(p, 2, 1);
    ASSERT_EQ(r.width, 2);
    ASSERT_EQ(r.height, 1);
    EXPECT_EQ(r.pvrPixels, uiimage::PvrPixels::kRGB565);
    // Left: column 0 whole (mean 30) and half of column 1 (90), 2 : 1.
    EXPECT_EQ(At(r, 0, 0), 0xFF320000u);
    // Right: half of column 1 (90) and column 2 whole (mean 210), 1 : 2.
    EXPECT_EQ(At(r, 1, 0), 0xFFAA0000u);

    // Colours weigh by their alpha: a clear pixel's colour does not show.
    Picture q;
    q.width = 2;
    q.height = 1;
    q.rgba = {255, 255, 255, 0, 10, 20, 30, 255};
    // Alpha is the plain mean, 127.5 rounded up to 0x80. The clear white pixel weighs nothing, so
    // the colour stays 10, 20, 30; an unweighted mean would give a red of about 133.
    EXPECT_EQ(At(uiimage::Reduce(q, 1, 1), 0, 0), 0x800A141Eu);
    // The same size is the same picture.
    EXPECT_EQ(uiimage::Reduce(p, 3, 2).rgba, p.rgba);
}

TEST(UiImageTool, ADescriptionDrawnFromAnotherIsItReducedToItsSize)
{
    tavtest::TempDir dir;
    // The stream is a temporary, closed when the statement ends, so a description can be read as
    // soon as write returns.
    auto write = [&](const char* name, const std::string& text) {
        std::ofstream(dir.Path() / name, std::ios::binary) << text;
    };
    write("big.pvr.image.json", R"({"width":40,"height":20,"pvrPixels":"rgb565","shapes":[
        {"type":"rect","x":0,"y":0,"w":20,"h":20,"colour":"#FFFF0000"},
        {"type":"circle","cx":30,"cy":10,"r":6,"colour":"#FF0000FF"}]})");
    // Names the other description by file name alone: it is looked up in this one's folder, not
    // the working directory.
    write("small.pvr.image.json", R"({"drawnFrom":"big.pvr.image.json","width":10,"height":5})");
    Picture big, small;
    std::vector<std::string> problems;
    ASSERT_TRUE(uiimage::DrawFile((dir.Path() / "big.pvr.image.json").string(), &big, &problems));
    ASSERT_TRUE(uiimage::DrawFile((dir.Path() / "small.pvr.image.json").string(), &small, &problems));
    EXPECT_TRUE(problems.empty());
    EXPECT_EQ(small.width, 10);
    EXPECT_EQ(small.height, 5);
    // Taken over from the big description, since the small one names no layout.
    EXPECT_EQ(small.pvrPixels, uiimage::PvrPixels::kRGB565);
    EXPECT_EQ(small.rgba, uiimage::Reduce(big, 10, 5).rgba);
    // At a quarter of the size this pixel covers columns and rows 8 to 11 of the big picture, all
    // inside the red half.
    EXPECT_EQ(At(small, 2, 2), 0xFFFF0000u);

    // Its own pvrPixels win; a chain, a larger size, a missing or a broken
    // description are refused.
    write("own.pvr.image.json", R"({"drawnFrom":"big.pvr.image.json","width":10,"height":5,"pvrPixels":"rgba8888"})");
    ASSERT_TRUE(uiimage::DrawFile((dir.Path() / "own.pvr.image.json").string(), &small, &problems));
    EXPECT_EQ(small.pvrPixels, uiimage::PvrPixels::kRGBA8888);
    // 5 x 2 would fit the small picture, so the refusal is for the chain and not the size.
    write("chain.png.image.json", R"({"drawnFrom":"small.pvr.image.json","width":5,"height":2})");
    // One column wider than the 40 of the named picture, the smallest step past the limit.
    write("larger.png.image.json", R"({"drawnFrom":"big.pvr.image.json","width":41,"height":20})");
    write("missing.png.image.json", R"({"drawnFrom":"nothing.png.image.json","width":5,"height":2})");
    write("broken.png.image.json", R"({"drawnFrom":"big.pvr.image.json","width":5})");
    // The last name was never written, so it tests a description that cannot be read at all.
    for (const char* name : {"chain.png.image.json", "larger.png.image.json", "missing.png.image.json",
                             "broken.png.image.json", "absent.png.image.json"}) {
        Picture untouched;
        std::vector<std::string> why;
        EXPECT_FALSE(uiimage::DrawFile((dir.Path() / name).string(), &untouched, &why)) << name;
        EXPECT_FALSE(why.empty()) << name;
        EXPECT_EQ(untouched.width, 0) << name;
    }
}

} // namespace
