// Bitmap fonts: the metrics reader's checks, measuring, wrapping, control
// codes and the glyph quads a draw writes, on the call recorder with the
// engine's own font shader.

#include "DeviceTestSupport.h"
#include "FontFixtures.h"
#include "ImageFixtures.h"
#include "TavDrawSystem.h"
#include "TavFile.h"
#include "TavFont.h"
#include "TavQuadBatch.h"
#include "TavShaderManager.h"
#include "TavTexture.h"
#include "TavVertexBuffer.h"
#include "TempDir.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

using tavtest::FontFixture;

// Builds fonts from a synthetic metrics fixture and checks TavFont with and without a device. The
// FontMetrics tests parse fixture bytes in memory and compare measuring and line breaking with
// widths worked out from the fixture's cells. The FontDrawTest tests write metrics and page files
// into a temporary directory, draw through the recorder, and read the results from the glyph quads
// in the dynamic vertex buffer, the characters the Record callback collects, and the logged GL
// calls. Load reports the reader's reason on failure but still returns null, so each caller
// asserts the pointer before using it.
TavFont* Load(const FontFixture& fixture)
{
    const std::vector<uint8_t> bytes = fixture.Bytes();
    const char* reason = nullptr;
    TavFont* font = TavFont::CreateFromMemory(bytes.data(), bytes.size(), nullptr, &reason);
    EXPECT_NE(font, nullptr) << (reason ? reason : "");
    return font;
}

float Width(const TavFont* font, const char* text, uint32_t flags = 0)
{
    float width = 0.0f, height = 0.0f;
    TavFont::GetTextExtent(font, text, flags, &width, &height, 0);
    return width;
}

TEST(FontMetrics, DamagedFilesAreRefusedWithAReason)
{
    const std::vector<uint8_t> good = FontFixture().Bytes();
    // Where the glyph count starts: 22 header bytes plus a table of 128 two-byte entries, one for
    // each code point from 0 to 127, puts it at byte 278.
    const size_t countAt = 22 + 2 * 128;
    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
    };
    auto with = [&](auto change) {
        std::vector<uint8_t> bytes = good;
        change(bytes);
        return bytes;
    };
    // Writes the value with its highest byte first, the order the metrics file uses.
    auto put32 = [](std::vector<uint8_t>& b, size_t at, uint32_t v) {
        for (int i = 0; i < 4; ++i)
            b[at + i] = static_cast<uint8_t>(v >> (24 - 8 * i));
    };
    // Three fixtures that are complete but unusable: one without '?', which missing characters
    // fall back to, one without '8', whose cell sets the fixed pitch, and one whose highest code
    // point, 31, is just below the space at 32.
    FontFixture noQuestion;
    noQuestion.glyphs.erase('?');
    FontFixture noEight;
    noEight.glyphs.erase('8');
    FontFixture tiny;
    tiny.highest = 31;
    tiny.glyphs.clear();
    // Offsets taken from the end rely on the fixture's one kerning pair: a four-byte count and a
    // six-byte pair make 10 bytes, so size - 10 is the count, and cutting 8 leaves two bytes.
    // Setting the high byte of the entry for 'A' to 0x7F makes its index at least 0x7F00, far past
    // the glyph table. 0x7FC00000 is a NaN for the float at byte 4.
    const Case cases[] = {
        {"empty", {}},
        {"header cut short", std::vector<uint8_t>(good.begin(), good.begin() + 10)},
        {"version 4", with([&](auto& b) { put32(b, 0, 4); })},
        {"glyph table cut short", std::vector<uint8_t>(good.begin(), good.begin() + 100)},
        {"glyph count past the file", with([&](auto& b) { put32(b, countAt, 0xFFFFFFFFu); })},
        {"glyph records cut short", std::vector<uint8_t>(good.begin(), good.begin() + countAt + 4 + 40)},
        {"index past the glyph table", with([](auto& b) { b[22 + 2 * 'A'] = 0x7F; })},
        {"kerning count past the file", with([&](auto& b) { put32(b, b.size() - 10, 1000); })},
        {"kerning section of two bytes", std::vector<uint8_t>(good.begin(), good.end() - 8)},
        {"no default glyph", noQuestion.Bytes()},
        {"no fixed-pitch glyph", noEight.Bytes()},
        {"highest code point below the space", tiny.Bytes()},
        {"line height not a number", with([&](auto& b) { put32(b, 4, 0x7FC00000u); })},
    };
    for (const Case& c : cases) {
        TavFontMetrics metrics;
        const char* reason = nullptr;
        EXPECT_EQ(TavFont::ReadMetrics(c.bytes.data(), c.bytes.size(), metrics, &reason), 0) << c.name;
        EXPECT_NE(reason, nullptr) << c.name;
        // A refused file must leave the metrics empty, so a caller cannot go on with half a table.
        // CreateFromMemory is then given a null reason pointer, which it has to accept.
        EXPECT_TRUE(metrics.glyphs.empty() && metrics.indexTable.empty()) << c.name;
        EXPECT_EQ(TavFont::CreateFromMemory(c.bytes.data(), c.bytes.size(), nullptr, nullptr), nullptr) << c.name;
    }
}

TEST(FontMetrics, TheKerningSectionIsOptional)
{
    FontFixture fixture;
    fixture.writeKerning = false;
    TavFont* font = Load(fixture);
    ASSERT_NE(font, nullptr);
    EXPECT_TRUE(font->kerning.empty());
    EXPECT_EQ(Width(font, "AV"), 22.0f);
    TavFont::Destroy(font);
}

TEST(FontMetrics, KerningFixedPitchAndMissingGlyphsInTheWidth)
{
    TavFont* font = Load(FontFixture());
    ASSERT_NE(font, nullptr);
    struct Case {
        const char* text;
        uint32_t flags;
        float width;
    } cases[] = {
        {"AV", 0, 19.0f},                 // 11 + 11 - 3 for the pair
        {"VA", 0, 22.0f},                 // no pair this way round
        {"AV", TavFont::kFixedPitch, 32.0f}, // two '8' cells, no kerning
        {"Z", 0, 11.0f},                  // missing: the '?' glyph
        {"\xC3\xA9", 0, 11.0f},           // beyond the highest code point: '?'
        {"A\xEF\xA0\x85", 0, 11.0f},      // 0xF805 takes no width
        {"A\xEF\xA0\x92" "A", 0, 22.0f},  // a colour code takes no width
        {"AB\nA", 0, 22.0f},              // the widest line
    };
    for (const Case& c : cases)
        EXPECT_FLOAT_EQ(Width(font, c.text, c.flags), c.width) << c.text;
    // A character's own width is not the distance it moves the text: 12 here, against the 11 that
    // "Z" adds in the table above.
    EXPECT_FLOAT_EQ(TavFont::GetCharacterWidth(font, 'Z'), 12.0f);

    // Two lines of 20 and one gap of 4 make 44, doubled by the vertical scale to 88. The gap
    // counts between lines, so the single-line height below is 20 * 2 = 40.
    font->SetLineSpacing(4.0f);
    font->SetScale(1.0f, 2.0f);
    float width = 0.0f, height = 0.0f;
    TavFont::GetTextExtent(font, "A\nV", 0, &width, &height, 0);
    EXPECT_FLOAT_EQ(height, (2 * 20.0f + 4.0f) * 2.0f);
    TavFont::GetTextExtent(font, "A\nV", 0, &width, &height, 1);
    EXPECT_FLOAT_EQ(height, 40.0f) << "single line stops at the break";
    TavFont::Destroy(font);
}

// Code page 1252 puts the trademark sign at 0x99 and Unicode at 0x2122. A font with a glyph at
// either place must serve both codes, so one font of each kind is loaded. highest is raised to
// 0x2200 so that 0x2122 lies inside the index table.
TEST(FontMetrics, TheTrademarkSignTakesTheCodePage1252Glyph)
{
    FontFixture fixture;
    fixture.highest = 0x2200;
    fixture.glyphs[0x99] = FontFixture::Cell(0x99);
    TavFont* font = Load(fixture);
    ASSERT_NE(font, nullptr);
    EXPECT_TRUE(font->HasGlyph(0x2122));
    EXPECT_EQ(font->FindGlyph(0x2122), font->FindGlyph(0x99));
    EXPECT_NE(font->FindGlyph(0x2122), font->FindGlyph('?'));
    TavFont::Destroy(font);

    FontFixture reverse;
    reverse.highest = 0x2200;
    reverse.glyphs[0x2122] = FontFixture::Cell(0x2122);
    font = Load(reverse);
    ASSERT_NE(font, nullptr);
    EXPECT_EQ(font->FindGlyph(0x99), font->FindGlyph(0x2122));
    TavFont::Destroy(font);
}

// "AB" is 22 wide, so a width of 30 holds one word and three words take three lines. A word wider
// than the limit stays whole: ten letters at 20 make one line. A trailing space opens no new line,
// and empty text has none.
TEST(FontMetrics, LinesBreakAtSpacesAndNeverInsideAWord)
{
    TavFont* font = Load(FontFixture());
    ASSERT_NE(font, nullptr);
    struct Case {
        const char* text;
        float width;
        int32_t lines;
    } cases[] = {
        {"", 100.0f, 0},          {"AB AB AB", 30.0f, 3}, {"AB AB AB", 1000.0f, 1},
        {"ABABABABAB", 20.0f, 1}, {"AB ", 20.0f, 1},      {"AB\nAB", 1000.0f, 2},
    };
    for (const Case& c : cases)
        EXPECT_EQ(TavFont::GetLineCount(font, c.text, c.width, 0), c.lines) << c.text << " in " << c.width;
    const char* next = nullptr;
    int32_t count = 0;
    const char text[] = "AB \xEF\xA0\x92" "AB";
    const float width = TavFont::FindLineBreak(font, text, 30.0f, 0, &next, &count);
    // The break falls after the space and before the three-byte colour code, so the code is left
    // for the next line to apply. The count of 2 and the width of 22 leave the space out.
    EXPECT_EQ(count, 2);
    EXPECT_EQ(next, text + 3);
    EXPECT_FLOAT_EQ(width, 22.0f);
    TavFont::Destroy(font);
}

// ---- files ---------------------------------------------------------------------------

TavMemoryId g_fontTestId("Font Tests");
std::vector<TavFontCharacter> g_characters;

void Record(TavFontCharacter& character)
{
    g_characters.push_back(character);
}

// Uses the temporary directory for resources as well as documents, so test fonts load by bare
// name. The font and draw shaders are copied into it first, because resources are no longer looked
// up in the content directory.
class FontDrawTest : public RecordedDeviceTest {
protected:
    void SetUp() override
    {
        RecordedDeviceTest::SetUp();
        TavFile::SetResourceDirectory(m_dir.Str().c_str());
        TavFile::SetDocumentsDirectory(m_dir.Str().c_str());
        std::filesystem::create_directories(m_dir.Path() / "cache");
        std::filesystem::create_directories(m_dir.Path() / "shaders");
        std::filesystem::copy_file(std::string(TAV_CONTENT_DIR) + "/shaders/font.glshad",
                                   m_dir.Path() / "shaders" / "font.glshad");
        std::filesystem::copy_file(std::string(TAV_CONTENT_DIR) + "/shaders/draw.glshad",
                                   m_dir.Path() / "shaders" / "draw.glshad");
        TavFile::SetCacheDirectory((m_dir.Path() / "cache").string().c_str());
        ASSERT_EQ(TavFile::InitialiseFileSystem(), 1);
        gl.activeAttributes = {"VSPosition", "VSTexCoord0", "VSTexCoord2", "VSTexCoord3"};
        Start();
        TavShaderManager::Initialise(1.0, 1.0);
        TavDrawSystem::CreateTextResources();
        TavFont::InitialiseCommon();
        g_characters.clear();
    }
    void TearDown() override
    {
        TavFont::ShutdownCommon();
        TavDrawSystem::ReleaseTextResources();
        TavShaderManager::Shutdown();
        RecordedDeviceTest::TearDown();
        TavFile::ShutdownFileSystem();
    }
    // The temporary stream closes at the end of the statement, so the file is complete before the
    // next call opens it. An empty byte list still creates the file, which the load test relies
    // on.
    void Write(const char* name, const std::vector<uint8_t>& bytes)
    {
        std::ofstream(m_dir.Path() / name, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    }
    std::vector<uint8_t> Page()
    {
        return imagefixtures::Tga(256, 256, std::vector<uint8_t>(256 * 256 * 4, 255));
    }
    // Vertex v of the glyph quads the last draw wrote (twelve words).
    const float* Vertex(int v)
    {
        // The tests read words 0 and 1 as the position, 3 and 4 as texel coordinates, 7 as the
        // channel mask and 8 to 11 as the colour. Four vertices make a glyph, so Vertex(4) opens
        // the second quad.
        const uint8_t* data = TavGraphicsDevice::GetDynamicVertexBuffer()->GetMemoryData();
        return reinterpret_cast<const float*>(data + static_cast<size_t>(v) * TavDrawSystem::kGlyphVertexBytes);
    }

    tavtest::TempDir m_dir;
};

// A font needs both name.abc and name.tga. Each refused name lacks a different part: "missing" has
// neither file, "empty" has a page but zero bytes of metrics, and "nopage" has metrics alone.
TEST_F(FontDrawTest, AMissingOrEmptyMetricsFileOrPageFailsToLoad)
{
    Write("empty.abc", {});
    Write("empty.tga", Page());
    Write("nopage.abc", FontFixture().Bytes());
    Write("good.abc", FontFixture().Bytes());
    Write("good.tga", Page());
    EXPECT_EQ(TavFont::Create("missing"), nullptr);
    EXPECT_EQ(TavFont::Create("empty"), nullptr);
    EXPECT_EQ(TavFont::Create("nopage"), nullptr);
    TavFont* font = TavFont::Create("good");
    ASSERT_NE(font, nullptr);
    EXPECT_EQ(font->loaded, 1);
    ASSERT_NE(font->page, nullptr);
    EXPECT_EQ(font->page->width, 256);
    TavFont::Destroy(font);
}

TEST_F(FontDrawTest, AColourCodeRecoloursTheTextAfterItAndTakesNoSpace)
{
    Write("good.abc", FontFixture().Bytes());
    Write("good.tga", Page());
    TavFont* font = TavFont::Create("good");
    ASSERT_NE(font, nullptr);
    const float colour[4] = {0.2f, 0.4f, 0.6f, 0.5f};
    // The bytes EF A0 92 encode U+F812, the code that turns text red here. The literal is split
    // after them, since the hex escape would otherwise take the following 'B' as another digit.
    TavFont::DrawTextAt(font, "A\xEF\xA0\x92" "B", 10.0f, 20.0f, colour, 0, 0.0f, Record, nullptr);
    ASSERT_EQ(g_characters.size(), 2u);
    EXPECT_EQ(g_characters[0].codePoint, static_cast<uint32_t>('A'));
    EXPECT_EQ(g_characters[1].index, 2) << "the control code counts as a character";
    EXPECT_EQ(g_characters[1].characterCount, 3);
    // The code replaces red, green and blue but keeps the caller's alpha of 0.5, so faded text
    // stays faded.
    const float red[4] = {0.95f, 0.05f, 0.05f, 0.5f};
    for (int i = 0; i < 4; ++i) {
        EXPECT_FLOAT_EQ(g_characters[0].colour[i], colour[i]);
        EXPECT_FLOAT_EQ(g_characters[1].colour[i], red[i]);
        EXPECT_FLOAT_EQ(Vertex(4)[8 + i], red[i]) << "the second quad's colour";
    }
    // 'B' follows 'A' by its advance: the code takes no space.
    EXPECT_FLOAT_EQ(g_characters[1].centreX - g_characters[0].centreX, 11.0f);
    EXPECT_EQ(gl.Count("glDrawElements"), 1u);
    EXPECT_EQ(gl.Last("glDrawElements"), TavGLRecorder::Call("glDrawElements", GL_TRIANGLES, 12, GL_UNSIGNED_SHORT,
                                                              static_cast<const void*>(nullptr)));

    // The first quad's top-left corner: pixel (10 + 1, 20) in the 2D space.
    const float w = 320.0f, h = 480.0f;
    // x = 1 - 22 / 320 = 0.93125 and y = 1.5 - 40 / 320 = 1.375; the extra pixel in x is the
    // glyph's own offset from the pen.
    EXPECT_NEAR(Vertex(0)[0], 1.0f - 2.0f * 11.0f / w, 1e-5f);
    EXPECT_NEAR(Vertex(0)[1], h / w - 2.0f * 20.0f / w, 1e-5f);
    // Texel rectangle of 'A' and the alpha channel selector.
    const tavtest::FixtureGlyph a = FontFixture::Cell('A');
    EXPECT_FLOAT_EQ(Vertex(0)[3], a.x);
    EXPECT_FLOAT_EQ(Vertex(2)[4], static_cast<float>(a.y + a.height));
    uint32_t mask = 0;
    std::memcpy(&mask, &Vertex(0)[7], 4);
    EXPECT_EQ(mask, 0xFF000000u);
    EXPECT_EQ(TavDrawSystem::GetTextNesting(), 0);
    TavFont::Destroy(font);
}

// The graphics start leaves the font's programs for later: none is linked
// until the first text is drawn, which links them once and draws.
TEST_F(FontDrawTest, ProgramsLeftForLaterAreLinkedByTheFirstTextDrawnOnce)
{
    TavFont::ShutdownCommon();
    const size_t linked = gl.Count("glLinkProgram");
    TavFont::InitialiseCommon(true);
    EXPECT_EQ(TavFont::IsCommonReady(), 1);
    EXPECT_EQ(gl.Count("glLinkProgram"), linked);
    Write("good.abc", FontFixture().Bytes());
    Write("good.tga", Page());
    TavFont* font = TavFont::Create("good");
    ASSERT_NE(font, nullptr);
    TavFont::DrawTextAt(font, "AV", 0.0f, 0.0f, nullptr, 0, 0.0f, nullptr, nullptr);
    const size_t afterFirst = gl.Count("glLinkProgram");
    EXPECT_GT(afterFirst, linked);
    EXPECT_EQ(gl.Count("glDrawElements"), 1u);
    TavFont::DrawTextAt(font, "AV", 0.0f, 0.0f, nullptr, 0, 0.0f, nullptr, nullptr);
    // Asking for the deferred programs once they are linked must do nothing, or they would be
    // linked twice.
    TavFont::CreateLaterTechniques();
    EXPECT_EQ(gl.Count("glLinkProgram"), afterFirst);
    EXPECT_EQ(gl.Count("glDrawElements"), 2u);
    TavFont::Destroy(font);
}

TEST_F(FontDrawTest, FixedPitchCentresEveryGlyphInTheEightCell)
{
    Write("good.abc", FontFixture().Bytes());
    Write("good.tga", Page());
    TavFont* font = TavFont::Create("good");
    ASSERT_NE(font, nullptr);
    TavFont::DrawTextAt(font, "AV", 0.0f, 0.0f, nullptr, TavFont::kFixedPitch, 0.0f, Record, nullptr);
    ASSERT_EQ(g_characters.size(), 2u);
    // Offset 2, cell 14 wide, advance 14: centres at 9 and 9 + 16.
    EXPECT_FLOAT_EQ(g_characters[0].centreX, 9.0f);
    EXPECT_FLOAT_EQ(g_characters[1].centreX, 25.0f);
    EXPECT_FLOAT_EQ(g_characters[0].width, 12.0f) << "the glyph keeps its own width";
    // Record appends, so without this index 1 would still be the fixed-pitch 'V'. The natural step
    // is 11 - 3 = 8.
    g_characters.clear();
    TavFont::DrawTextAt(font, "AV", 0.0f, 0.0f, nullptr, 0, 0.0f, Record, nullptr);
    EXPECT_FLOAT_EQ(g_characters[1].centreX - g_characters[0].centreX, 8.0f) << "kerned by -3";
    TavFont::Destroy(font);
}

// One draw covers at most 4096 quads, so 5000 characters split into 4096 and 904, with 24576 and
// 5424 indices. Both draws start at offset 0 of the index buffer, so the second part's vertices
// are addressed from index 0 again.
TEST_F(FontDrawTest, ALongTextIsDrawnInPartsTheQuadIndexBufferCovers)
{
    Write("good.abc", FontFixture().Bytes());
    Write("good.tga", Page());
    TavFont* font = TavFont::Create("good");
    ASSERT_NE(font, nullptr);
    const std::string text(5000, 'x');
    gl.ClearCalls();
    TavFont::DrawTextAt(font, text.c_str(), 0.0f, 0.0f, nullptr, 0, 0.0f, nullptr, nullptr);
    EXPECT_EQ(gl.Only({"glDrawElements"}),
              (std::vector<std::string>{
                  TavGLRecorder::Call("glDrawElements", GL_TRIANGLES, 4096 * 6, GL_UNSIGNED_SHORT,
                                      static_cast<const void*>(nullptr)),
                  TavGLRecorder::Call("glDrawElements", GL_TRIANGLES, 904 * 6, GL_UNSIGNED_SHORT,
                                      static_cast<const void*>(nullptr)),
              }));
    TavFont::Destroy(font);
}

TEST_F(FontDrawTest, NestedBatchesOfOneFontSetStatesOnce)
{
    Write("good.abc", FontFixture().Bytes());
    Write("good.tga", Page());
    TavFont* font = TavFont::Create("good");
    ASSERT_NE(font, nullptr);
    ASSERT_EQ(TavDrawSystem::BeginText(font, 0), 1);
    // Sends the states the outer batch set, so that calls logged after the clear can come from the
    // inner batch alone.
    TavGraphicsDevice::ApplyRenderStates();
    gl.ClearCalls();
    ASSERT_EQ(TavDrawSystem::BeginText(font, 0), 1);
    TavGraphicsDevice::ApplyRenderStates();
    EXPECT_TRUE(gl.calls.empty());
    TavDrawSystem::EndText(font);
    EXPECT_EQ(TavDrawSystem::GetOpenFont(), font);
    TavDrawSystem::EndText(font);
    EXPECT_EQ(TavDrawSystem::GetOpenFont(), nullptr);
    TavFont::Destroy(font);
}

// The screen's quads are drawn with their triangles in a GL buffer, not
// client memory (which the GL copies at every draw): the buffer is given
// them when they are new or their kinds change, and a batch that repeats
// the last one's quads gives it nothing.
TEST_F(FontDrawTest, AQuadBatchDrawsItsTrianglesFromABufferGivenThemOnlyWhenTheyChange)
{
    Write("good.abc", FontFixture().Bytes());
    Write("good.tga", Page());
    TavFont* font = TavFont::Create("good");
    ASSERT_NE(font, nullptr);
    const float x[4] = {10, 20, 20, 10}, y[4] = {10, 10, 20, 20}, u[4] = {0, 1, 1, 0}, v[4] = {0, 0, 1, 1};
    const float colour[4] = {1, 1, 1, 1};
    // What the buffer was last given by a flush (empty when nothing) and
    // the flush's draws.
    struct Flushed {
        std::vector<uint16_t> given;
        std::vector<std::string> draws;
        bool boundForDrawing = false;
    };
    // Runs one flush and works out from the log which buffer received indices. The data goes in
    // through the GL_ARRAY_BUFFER target, so the latest binding of that target names the receiver.
    // The same buffer must be bound as the element array after the upload to count as used for
    // drawing.
    auto flush = [&](TavQuadBatch& batch) {
        gl.ClearCalls();
        batch.Flush();
        Flushed out;
        GLuint bound = 0, given = 0;
        for (const std::string& call : gl.calls) {
            unsigned name = 0;
            if (std::sscanf(call.c_str(), "glBindBuffer(34962,%u)", &name) == 1 /* GL_ARRAY_BUFFER */)
                bound = name;
            // Fresh storage with contents: the stream buffer's are for
            // streaming, an index buffer's for drawing more than once.
            const std::string dynamic = ",1," + std::to_string(GL_DYNAMIC_DRAW) + ")";
            if (call.rfind("glBufferData(" + std::to_string(GL_ARRAY_BUFFER) + ",", 0) == 0 &&
                call.size() > dynamic.size() && call.compare(call.size() - dynamic.size(), dynamic.size(), dynamic) == 0)
                given = bound;
            if (given && call == TavGLRecorder::Call("glBindBuffer", GL_ELEMENT_ARRAY_BUFFER, given))
                out.boundForDrawing = true;
        }
        if (given) {
            const std::vector<uint8_t>& bytes = gl.BufferContents(given);
            out.given.resize(bytes.size() / 2);
            std::memcpy(out.given.data(), bytes.data(), out.given.size() * 2);
        }
        out.draws = gl.Only({"glDrawElements"});
        return out;
    };
    // A fill, two glyphs and the font's page as a picture: three runs.
    auto fillTextPicture = [&](TavQuadBatch& batch) {
        batch.AddQuad(nullptr, x, y, u, v, colour);
        batch.AddText(font, "AB", 0, 0, 200, 40, colour, 0);
        batch.AddQuad(font->page, x, y, u, v, colour);
    };
    // The last argument is a byte offset into two-byte indices: the fill's 6 end at byte 12, and
    // the glyphs' 12 more end at 18 * 2 = 36.
    const std::vector<std::string> threeRuns = {
        TavGLRecorder::Call("glDrawElements", GL_TRIANGLES, 6, GL_UNSIGNED_SHORT, reinterpret_cast<const void*>(0)),
        TavGLRecorder::Call("glDrawElements", GL_TRIANGLES, 12, GL_UNSIGNED_SHORT, reinterpret_cast<const void*>(12)),
        TavGLRecorder::Call("glDrawElements", GL_TRIANGLES, 6, GL_UNSIGNED_SHORT, reinterpret_cast<const void*>(36))};
    TavQuadBatch batch;
    fillTextPicture(batch);
    const Flushed first = flush(batch);
    // Quads and glyphs split along different diagonals: an added quad gives (0, 1, 3), (3, 1, 2)
    // and a glyph (0, 1, 2), (0, 2, 3). Each quad shifts its pattern by four, so the picture, the
    // fourth, starts at 12.
    EXPECT_EQ(first.given, (std::vector<uint16_t>{0, 1, 3, 3, 1, 2, 4, 5, 6, 4, 6, 7, 8, 9, 10, 8, 10, 11, 12, 13, 15,
                                                  15, 13, 14}));
    EXPECT_TRUE(first.boundForDrawing);
    EXPECT_EQ(first.draws, threeRuns);

    // The flush emptied the batch, so the same items are added again. With the same kinds in the
    // same order the indices come out identical, and nothing is uploaded.
    fillTextPicture(batch);
    const Flushed again = flush(batch);
    EXPECT_TRUE(again.given.empty()) << "the same quads again";
    EXPECT_EQ(again.draws, threeRuns);

    // The text first: its glyphs take the fill's place.
    batch.AddText(font, "A", 0, 0, 200, 40, colour, 0);
    batch.AddQuad(nullptr, x, y, u, v, colour);
    // The glyph's pattern now comes first and the fill's follows from vertex 4, so the indices are
    // uploaded anew and the fill's draw starts at byte 12.
    const Flushed changed = flush(batch);
    EXPECT_EQ(changed.given, (std::vector<uint16_t>{0, 1, 2, 0, 2, 3, 4, 5, 7, 7, 5, 6}));
    EXPECT_EQ(changed.draws,
              (std::vector<std::string>{
                  TavGLRecorder::Call("glDrawElements", GL_TRIANGLES, 6, GL_UNSIGNED_SHORT, reinterpret_cast<const void*>(0)),
                  TavGLRecorder::Call("glDrawElements", GL_TRIANGLES, 6, GL_UNSIGNED_SHORT,
                                      reinterpret_cast<const void*>(12))}));
    TavFont::Destroy(font);
}

} // namespace
