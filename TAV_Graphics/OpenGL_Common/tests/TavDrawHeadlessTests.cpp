// The draw system and fonts on Mesa: strips land on the pixels they name, a
// batch of strip quads paints what its strips drawn one by one paint, and a
// line of text covers exactly the glyph rectangles of its font.

#include "FontFixtures.h"
#include "GLContext.h"
#include "HeadlessScreen.h"
#include "ImageFixtures.h"
#include "TavAppStartUp.h"
#include "TavDraw2D.h"
#include "TavDrawSystem.h"
#include "TavFile.h"
#include "TavFont.h"
#include "TavGraphicsDevice.h"
#include "TavRenderTarget.h"
#include "TavShaderManager.h"
#include "TavQuadBatch.h"
#include "TavTexture.h"
#include "TempDir.h"

#include <GLES2/gl2.h>
#include <GLES2/gl2ext.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

using platform::gl::Context;

std::vector<std::string> g_drawMessages;

void Collect(const char* text)
{
    g_drawMessages.emplace_back(text);
}

constexpr int kWidth = 320;
constexpr int kHeight = 480;

class DrawHeadlessTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!m_screen.Start(kWidth, kHeight))
            GTEST_SKIP() << "no headless GL context";
        g_drawMessages.clear();
        ASSERT_NO_FATAL_FAILURE(StartDrawSystem(m_dir.Str(), Collect));
        TavGraphicsDevice::SetRenderTarget(TavGraphicsDevice::GetScreenDepthBuffer(),
                                           TavGraphicsDevice::GetScreenTarget());
        TavGraphicsDevice::SetViewport(0, 0, kWidth, kHeight);
        const float black[4] = {0.0f, 0.0f, 0.0f, 0.0f};
        TavGraphicsDevice::ClearColour(black);
    }
    void TearDown() override
    {
        if (!m_screen.MakeCurrent())
            return;
        StopDrawSystem();
        m_screen.Stop();
    }
    std::string Messages() const
    {
        std::string all;
        for (const std::string& message : g_drawMessages)
            all += message + "\n";
        return all;
    }
    // The screen's pixels, row 0 at the top.
    std::vector<uint8_t> Read()
    {
        glBindFramebuffer(GL_FRAMEBUFFER, m_screen.Framebuffer());
        std::vector<uint8_t> gl(static_cast<size_t>(kWidth) * kHeight * 4);
        glReadPixels(0, 0, kWidth, kHeight, GL_RGBA, GL_UNSIGNED_BYTE, gl.data());
        std::vector<uint8_t> top(gl.size());
        for (int y = 0; y < kHeight; ++y)
            std::memcpy(&top[static_cast<size_t>(y) * kWidth * 4],
                        &gl[static_cast<size_t>(kHeight - 1 - y) * kWidth * 4], static_cast<size_t>(kWidth) * 4);
        return top;
    }
    static const uint8_t* Pixel(const std::vector<uint8_t>& pixels, int x, int y)
    {
        return &pixels[(static_cast<size_t>(y) * kWidth + x) * 4];
    }
    // The fixture font "DOCUMENTS:glyphs" over a 256 x 256 page of these
    // texels.
    TavFont* WriteFont(const std::vector<uint8_t>& rgba)
    {
        const std::vector<uint8_t> page = imagefixtures::Tga(256, 256, rgba);
        const std::vector<uint8_t> metrics = tavtest::FontFixture().Bytes();
        std::ofstream(m_dir.Path() / "glyphs.tga", std::ios::binary)
            .write(reinterpret_cast<const char*>(page.data()), static_cast<std::streamsize>(page.size()));
        std::ofstream(m_dir.Path() / "glyphs.abc", std::ios::binary)
            .write(reinterpret_cast<const char*>(metrics.data()), static_cast<std::streamsize>(metrics.size()));
        return TavFont::Create("DOCUMENTS:glyphs");
    }
    // A 16 x 16 texture of a different colour and alpha at every texel.
    static TavTexture* Ramp()
    {
        TavTexture* ramp = TavTexture::Create(TavFont::GetMemoryId(), "Ramp", 16, 16, 1, 3, 0, 0);
        if (!ramp)
            return nullptr;
        auto* texels = static_cast<uint8_t*>(ramp->Lock(0));
        for (int i = 0; i < 16 * 16; ++i) {
            texels[i * 4 + 0] = static_cast<uint8_t>(i);
            texels[i * 4 + 1] = static_cast<uint8_t>(255 - i);
            texels[i * 4 + 2] = static_cast<uint8_t>((i * 37) & 0xFF);
            texels[i * 4 + 3] = static_cast<uint8_t>(128 + (i & 127));
        }
        ramp->Unlock();
        return ramp;
    }

    HeadlessScreen m_screen;
    tavtest::TempDir m_dir;
};

TEST_F(DrawHeadlessTest, AStripStartsAtTheTopLeftPixel)
{
    ASSERT_NE(TavDraw2D::GetColourTechnique(), nullptr) << Messages();
    const float x[4] = {0, 10, 0, 10};
    const float y[4] = {0, 0, 10, 10};
    const float red[16] = {1, 0, 0, 1, 1, 0, 0, 1, 1, 0, 0, 1, 1, 0, 0, 1};
    TavDrawSystem::DrawStrip2D(4, x, y, 0.0f, 0, red, nullptr, nullptr, nullptr, 0, nullptr, nullptr, nullptr,
                               nullptr, 0, 0);
    // The bottom-right corner of the screen, from pixel (320, 480).
    const float cx[4] = {310, 320, 310, 320};
    const float cy[4] = {470, 470, 480, 480};
    TavDrawSystem::DrawStrip2D(4, cx, cy, 0.0f, 0, nullptr, nullptr, nullptr, nullptr, 0, nullptr, nullptr, nullptr,
                               nullptr, 0, 0);
    ASSERT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    const std::vector<uint8_t> pixels = Read();
    struct Probe {
        int x, y;
        uint8_t r, g, b, a;
    } probes[] = {
        {0, 0, 255, 0, 0, 255},       {9, 9, 255, 0, 0, 255},     {10, 0, 0, 0, 0, 0},
        {0, 10, 0, 0, 0, 0},          {319, 479, 255, 255, 255, 255}, {310, 470, 255, 255, 255, 255},
        {309, 479, 0, 0, 0, 0},       {160, 240, 0, 0, 0, 0},
    };
    for (const Probe& p : probes) {
        const uint8_t* px = Pixel(pixels, p.x, p.y);
        EXPECT_EQ(px[0], p.r) << p.x << "," << p.y;
        EXPECT_EQ(px[1], p.g) << p.x << "," << p.y;
        EXPECT_EQ(px[2], p.b) << p.x << "," << p.y;
        EXPECT_EQ(px[3], p.a) << p.x << "," << p.y;
    }
}

TEST_F(DrawHeadlessTest, ABatchOfStripQuadsPaintsWhatItsStripsPaintOneByOne)
{
    ASSERT_NE(TavDraw2D::GetColourTechnique(), nullptr) << Messages();
    // Overlapping translucent quads, turned and sheared so that no edge
    // falls on a pixel boundary, half of them sampling a textured ramp:
    // blending shows any change of order, coverage or interpolation.
    constexpr int kQuads = 24;
    float x[kQuads * 4], y[kQuads * 4], u[kQuads * 4], v[kQuads * 4], colours[kQuads * 16];
    for (int q = 0; q < kQuads; ++q) {
        const float cx = 40.0f + 11.3f * static_cast<float>(q), cy = 60.0f + 13.7f * static_cast<float>(q % 9);
        const float angle = 0.37f * static_cast<float>(q);
        const float ax = 45.5f * std::cos(angle), ay = 45.5f * std::sin(angle);
        const float bx = -30.25f * std::sin(angle) + 7.0f, by = 30.25f * std::cos(angle);
        // Strip order: top-left, top-right, bottom-left, bottom-right.
        const float corners[4][2] = {
            {cx - ax - bx, cy - ay - by}, {cx + ax - bx, cy + ay - by}, {cx - ax + bx, cy - ay + by},
            {cx + ax + bx, cy + ay + by}};
        const float uv[4][2] = {{0.1f, 0.05f}, {0.93f, 0.05f}, {0.1f, 0.88f}, {0.93f, 0.88f}};
        for (int i = 0; i < 4; ++i) {
            x[q * 4 + i] = corners[i][0];
            y[q * 4 + i] = corners[i][1];
            u[q * 4 + i] = uv[i][0];
            v[q * 4 + i] = uv[i][1];
            const float colour[4] = {0.2f + 0.03f * static_cast<float>(q), 0.9f - 0.02f * static_cast<float>(i),
                                     0.5f, 0.35f + 0.1f * static_cast<float>(i)};
            std::memcpy(&colours[(q * 4 + i) * 4], colour, sizeof colour);
        }
    }
    TavTexture* ramp = Ramp();
    ASSERT_NE(ramp, nullptr);
    TavGraphicsDevice::SetBlend(1);
    TavGraphicsDevice::SetBlendFunction(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_FUNC_ADD, GL_ONE, GL_ONE_MINUS_SRC_ALPHA,
                                        GL_FUNC_ADD);
    for (TavTexture* texture : {TavGraphicsDevice::GetWhiteTexture(), ramp}) {
        const float black[4] = {0.0f, 0.0f, 0.0f, 0.0f};
        TavGraphicsDevice::ClearColour(black);
        for (int q = 0; q < kQuads; ++q)
            TavDrawSystem::DrawStrip2D(4, x + q * 4, y + q * 4, 0.0f, 1, colours + q * 16, u + q * 4, v + q * 4,
                                       texture, 1, nullptr, nullptr, nullptr, nullptr, 0, 1);
        const std::vector<uint8_t> oneByOne = Read();
        TavGraphicsDevice::SetRenderTarget(TavGraphicsDevice::GetScreenDepthBuffer(),
                                           TavGraphicsDevice::GetScreenTarget());
        TavGraphicsDevice::ClearColour(black);
        TavDrawSystem::DrawStripQuads2D(kQuads, x, y, 0.0f, 1, colours, u, v, texture, 1);
        ASSERT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
        const std::vector<uint8_t> batched = Read();
        TavGraphicsDevice::SetRenderTarget(TavGraphicsDevice::GetScreenDepthBuffer(),
                                           TavGraphicsDevice::GetScreenTarget());
        size_t painted = 0, different = 0;
        for (size_t i = 0; i < oneByOne.size(); i += 4) {
            painted += oneByOne[i + 3] != 0 ? 1 : 0;
            different += std::memcmp(&oneByOne[i], &batched[i], 4) != 0 ? 1 : 0;
        }
        EXPECT_GT(painted, 20000u) << "the quads cover much of the screen";
        EXPECT_EQ(different, 0u) << (texture == ramp ? "textured" : "plain") << " quads: pixels differ";
    }
    TavTexture::Destroy(ramp);
}

TEST_F(DrawHeadlessTest, AFrameOfThousandsOfStripsPaintsEveryStripAndTheNextFrameTheSame)
{
    ASSERT_NE(TavDraw2D::GetColourTechnique(), nullptr) << Messages();
    // 4 x 4 pixel squares in a grid, each its own colour, drawn one strip at
    // a time: thousands of uploads to the stream buffer in one frame, each
    // read by a draw still queued when the next is written.
    constexpr int kCell = 4;
    constexpr int kColumns = kWidth / kCell;
    constexpr int kSquares = 6000;
    auto colourOf = [](int q, int channel) {
        const int values[3] = {q & 0xFF, (q >> 8) * 9 + 20, 255 - (q * 7 & 0x7F)};
        return values[channel];
    };
    auto frame = [&] {
        const float black[4] = {0.0f, 0.0f, 0.0f, 0.0f};
        TavGraphicsDevice::ClearColour(black);
        for (int q = 0; q < kSquares; ++q) {
            const float left = static_cast<float>(q % kColumns * kCell);
            const float top = static_cast<float>(q / kColumns * kCell);
            const float x[4] = {left, left + kCell, left, left + kCell};
            const float y[4] = {top, top, top + kCell, top + kCell};
            float colours[16];
            for (int i = 0; i < 4; ++i) {
                for (int c = 0; c < 3; ++c)
                    colours[i * 4 + c] = static_cast<float>(colourOf(q, c)) / 255.0f;
                colours[i * 4 + 3] = 1.0f;
            }
            TavDrawSystem::DrawStrip2D(4, x, y, 0.0f, 0, colours, nullptr, nullptr, nullptr, 0, nullptr, nullptr,
                                       nullptr, nullptr, 0, 0);
        }
        EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
        return Read();
    };
    const std::vector<uint8_t> first = frame();
    int wrong = 0;
    for (int q = 0; q < kSquares; ++q) {
        const uint8_t* px = Pixel(first, q % kColumns * kCell + 1, q / kColumns * kCell + 2);
        const bool right = px[0] == colourOf(q, 0) && px[1] == colourOf(q, 1) && px[2] == colourOf(q, 2) && px[3] == 255;
        if (!right && ++wrong <= 5)
            ADD_FAILURE() << "square " << q << " painted " << int(px[0]) << "," << int(px[1]) << "," << int(px[2])
                          << "," << int(px[3]);
    }
    EXPECT_EQ(wrong, 0);
    TavGraphicsDevice::SetRenderTarget(TavGraphicsDevice::GetScreenDepthBuffer(),
                                       TavGraphicsDevice::GetScreenTarget());
    const std::vector<uint8_t> second = frame();
    EXPECT_TRUE(first == second) << "the second frame of the same strips painted other pixels";
}

TEST_F(DrawHeadlessTest, ALineOfTextCoversTheGlyphRectanglesOfItsFont)
{
    // A page whose 'A' cell is opaque and whose 'B' cell is opaque only in
    // its top half: the glyph images decide the covered pixels.
    const tavtest::FixtureGlyph a = tavtest::FontFixture::Cell('A');
    const tavtest::FixtureGlyph b = tavtest::FontFixture::Cell('B');
    std::vector<uint8_t> rgba(256 * 256 * 4, 0);
    auto fill = [&](const tavtest::FixtureGlyph& g, int rows) {
        for (int y = g.y; y < g.y + rows; ++y)
            for (int x = g.x; x < g.x + g.width; ++x)
                for (int c = 0; c < 4; ++c)
                    rgba[(static_cast<size_t>(y) * 256 + x) * 4 + c] = 255;
    };
    fill(a, a.height);
    fill(b, b.height / 2);
    TavFont* font = WriteFont(rgba);
    ASSERT_NE(font, nullptr);
    // The page samples texel for texel.
    font->page->SetFilter(GL_NEAREST, GL_NEAREST);

    const float green[4] = {0.0f, 1.0f, 0.0f, 1.0f};
    TavFont::DrawTextAt(font, "AB", 50.0f, 100.0f, green, 0, 0.0f, nullptr, nullptr);
    ASSERT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    EXPECT_TRUE(g_drawMessages.empty()) << Messages();
    const std::vector<uint8_t> pixels = Read();
    // 'A': offset 1 from x 50, 12 x 20 from y 100. 'B': pen 11 further.
    auto covered = [](int x, int y) {
        const bool inA = x >= 51 && x < 63 && y >= 100 && y < 120;
        const bool inB = x >= 62 && x < 74 && y >= 100 && y < 110;
        return inA || inB;
    };
    int mismatches = 0;
    for (int y = 90; y < 130; ++y) {
        for (int x = 40; x < 90; ++x) {
            const uint8_t* px = Pixel(pixels, x, y);
            const bool lit = px[1] > 127;
            if (lit != covered(x, y) && ++mismatches <= 4)
                ADD_FAILURE() << "pixel " << x << "," << y << " green " << int(px[1]);
        }
    }
    EXPECT_EQ(mismatches, 0);
    TavFont::Destroy(font);
}

// Fills, textured quads and text in one batch paint what the fills and
// textured quads drawn as strips and the text drawn by its font paint, one
// by one in the same order: translucent, overlapping, turned and sheared
// quads on a page of graded coverage sampled between texels, so that any
// change of order, coverage, interpolation or colour shows.
TEST_F(DrawHeadlessTest, AQuadBatchPaintsWhatItsQuadsAndTextDrawnOneByOnePaint)
{
    ASSERT_NE(TavFont::GetQuadsTechnique(), nullptr) << Messages();
    ASSERT_NE(TavFont::GetFillsTechnique(), nullptr) << Messages();
    std::vector<uint8_t> rgba(256 * 256 * 4);
    for (size_t i = 0; i < rgba.size(); ++i)
        rgba[i] = static_cast<uint8_t>((i * 29 + i / 1024) & 0xFF);
    TavFont* font = WriteFont(rgba);
    ASSERT_NE(font, nullptr);
    font->SetScale(1.37f, 1.37f);
    TavTexture* ramp = Ramp();
    ASSERT_NE(ramp, nullptr);

    constexpr int kQuads = 18;
    struct Quad {
        TavTexture* texture;
        float x[4], y[4], u[4], v[4], colour[4];
    };
    std::vector<Quad> quads;
    for (int q = 0; q < kQuads; ++q) {
        const float cx = 40.0f + 13.3f * static_cast<float>(q), cy = 60.0f + 17.7f * static_cast<float>(q % 7);
        const float angle = 0.41f * static_cast<float>(q);
        const float ax = 45.5f * std::cos(angle), ay = 45.5f * std::sin(angle);
        const float bx = -30.25f * std::sin(angle) + 7.0f, by = 30.25f * std::cos(angle);
        Quad quad{q % 3 == 0 ? nullptr : ramp, {}, {}, {}, {}, {}};
        // Top-left, top-right, bottom-right, bottom-left.
        const float corners[4][2] = {{cx - ax - bx, cy - ay - by},
                                     {cx + ax - bx, cy + ay - by},
                                     {cx + ax + bx, cy + ay + by},
                                     {cx - ax + bx, cy - ay + by}};
        const float uv[4][2] = {{0.1f, 0.05f}, {0.93f, 0.05f}, {0.93f, 0.88f}, {0.1f, 0.88f}};
        for (int i = 0; i < 4; ++i) {
            quad.x[i] = corners[i][0];
            quad.y[i] = corners[i][1];
            quad.u[i] = uv[i][0];
            quad.v[i] = uv[i][1];
        }
        const float colour[4] = {0.2f + 0.03f * static_cast<float>(q), 0.9f - 0.04f * static_cast<float>(q % 5),
                                 0.5f, 0.3f + 0.035f * static_cast<float>(q)};
        std::memcpy(quad.colour, colour, sizeof colour);
        quads.push_back(quad);
    }
    auto text = [](int q, float box[4]) {
        box[0] = 20.0f + 9.5f * static_cast<float>(q);
        box[1] = 70.0f + 21.25f * static_cast<float>(q % 6);
        box[2] = box[0] + 60.0f;
        box[3] = box[1] + 70.0f;
    };
    const float ink[4] = {0.95f, 0.3f, 0.1f, 0.8f};
    const char* const kText = "AVB x8 BA AB";

    TavGraphicsDevice::SetBlend(1);
    TavGraphicsDevice::SetBlendFunction(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_FUNC_ADD, GL_ONE, GL_ZERO,
                                        GL_FUNC_ADD);
    const float black[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    TavGraphicsDevice::ClearColour(black);
    for (int q = 0; q < kQuads; ++q) {
        const Quad& quad = quads[static_cast<size_t>(q)];
        // Strip order: top-left, top-right, bottom-left, bottom-right.
        static constexpr int kStrip[4] = {0, 1, 3, 2};
        float x[4], y[4], u[4], v[4], colours[16];
        for (int i = 0; i < 4; ++i) {
            x[i] = quad.x[kStrip[i]];
            y[i] = quad.y[kStrip[i]];
            u[i] = quad.u[kStrip[i]];
            v[i] = quad.v[kStrip[i]];
            std::memcpy(&colours[i * 4], quad.colour, sizeof quad.colour);
        }
        TavTexture* texture = quad.texture ? quad.texture : TavGraphicsDevice::GetWhiteTexture();
        TavDrawSystem::DrawStrip2D(4, x, y, 0.0f, 1, colours, u, v, texture, 1, nullptr, nullptr, nullptr, nullptr, 0,
                                   1);
        float box[4];
        text(q, box);
        TavFont::DrawTextInRect(font, kText, box[0], box[1], box[2], box[3], ink, TavFont::kCentreY, 0.0f, nullptr,
                                nullptr);
    }
    const std::vector<uint8_t> oneByOne = Read();
    TavGraphicsDevice::SetRenderTarget(TavGraphicsDevice::GetScreenDepthBuffer(), TavGraphicsDevice::GetScreenTarget());

    TavGraphicsDevice::ClearColour(black);
    TavQuadBatch batch;
    for (int q = 0; q < kQuads; ++q) {
        const Quad& quad = quads[static_cast<size_t>(q)];
        batch.AddQuad(quad.texture, quad.x, quad.y, quad.u, quad.v, quad.colour);
        float box[4];
        text(q, box);
        batch.AddText(font, kText, box[0], box[1], box[2], box[3], ink, TavFont::kCentreY);
    }
    // Every quad and the text after it are a run each, the fills drawn by
    // the program that reads no texture.
    EXPECT_EQ(batch.GetRunCount(), 2 * kQuads);
    batch.Flush();
    ASSERT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    EXPECT_TRUE(g_drawMessages.empty()) << Messages();
    const std::vector<uint8_t> batched = Read();
    size_t painted = 0, different = 0;
    for (size_t i = 0; i < oneByOne.size(); i += 4) {
        painted += oneByOne[i + 3] != 0 ? 1 : 0;
        different += std::memcmp(&oneByOne[i], &batched[i], 4) != 0 ? 1 : 0;
    }
    EXPECT_GT(painted, 20000u) << "the quads and text cover much of the screen";
    EXPECT_EQ(different, 0u) << "pixels differ";
    TavTexture::Destroy(ramp);
    TavFont::Destroy(font);
}

// A run is the quads of one texture in a row, or fills in a row: a fill
// samples nothing and is drawn by a program that reads no texture, so it
// joins no run of textured quads or glyphs (not even of the white texture)
// and none joins its run; a textured quad or glyph of another texture, or a
// quad of the font's page as a picture rather than as glyphs, starts the
// next.
TEST_F(DrawHeadlessTest, AQuadBatchBreaksItsRunsWhereTheTextureChanges)
{
    TavFont* font = WriteFont(std::vector<uint8_t>(256 * 256 * 4, 255));
    ASSERT_NE(font, nullptr);
    TavTexture* ramp = Ramp();
    ASSERT_NE(ramp, nullptr);
    TavTexture* white = TavGraphicsDevice::GetWhiteTexture();
    const float x[4] = {10, 20, 20, 10}, y[4] = {10, 10, 20, 20}, u[4] = {0, 1, 1, 0}, v[4] = {0, 0, 1, 1};
    const float colour[4] = {1, 1, 1, 1};
    TavQuadBatch batch;
    batch.AddQuad(nullptr, x, y, u, v, colour);
    batch.AddQuad(nullptr, x, y, u, v, colour);
    batch.AddText(font, "AB", 0, 0, 200, 40, colour, 0);
    batch.AddQuad(nullptr, x, y, u, v, colour);
    batch.AddQuad(ramp, x, y, u, v, colour);
    batch.AddQuad(ramp, x, y, u, v, colour);
    batch.AddQuad(nullptr, x, y, u, v, colour);
    batch.AddText(font, "A", 0, 0, 200, 40, colour, 0);
    batch.AddQuad(font->page, x, y, u, v, colour);
    batch.AddQuad(white, x, y, u, v, colour);
    batch.AddQuad(nullptr, x, y, u, v, colour);
    batch.AddQuad(ramp, x, y, u, v, colour);
    struct Expected {
        TavTexture* texture;
        bool glyphs;
        int32_t first, count;
    };
    const Expected expected[] = {{nullptr, false, 0, 2},     {font->page, true, 2, 2}, {nullptr, false, 4, 1},
                                 {ramp, false, 5, 2},        {nullptr, false, 7, 1},   {font->page, true, 8, 1},
                                 {font->page, false, 9, 1}, {white, false, 10, 1},    {nullptr, false, 11, 1},
                                 {ramp, false, 12, 1}};
    constexpr int32_t kRuns = static_cast<int32_t>(std::size(expected));
    ASSERT_EQ(batch.GetQuadCount(), 13);
    ASSERT_EQ(batch.GetRunCount(), kRuns);
    for (int32_t i = 0; i < kRuns; ++i) {
        const TavQuadBatch::Run& run = batch.GetRun(i);
        EXPECT_EQ(run.texture, expected[i].texture) << "run " << i;
        EXPECT_EQ(run.font != nullptr, expected[i].glyphs) << "run " << i;
        EXPECT_EQ(run.firstQuad, expected[i].first) << "run " << i;
        EXPECT_EQ(run.quadCount, expected[i].count) << "run " << i;
    }
    // Only fills: one run that binds no texture of its own.
    TavQuadBatch fills;
    fills.AddQuad(nullptr, x, y, u, v, colour);
    fills.AddQuad(nullptr, x, y, u, v, colour);
    ASSERT_EQ(fills.GetRunCount(), 1);
    EXPECT_EQ(fills.GetRun(0).texture, nullptr);
    EXPECT_EQ(fills.GetRun(0).quadCount, 2);
    batch.Clear();
    TavTexture::Destroy(ramp);
    TavFont::Destroy(font);
}

} // namespace
