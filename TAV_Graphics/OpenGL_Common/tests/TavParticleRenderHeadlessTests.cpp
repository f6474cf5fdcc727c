// Particle sprites drawn on Mesa: a sprite lands where the camera puts it,
// each blend mode mixes with the scene as its table row says, emitters are
// drawn back to front, and an emitter that no longer fits the frame's budget
// is skipped.

#include "GLContext.h"
#include "HeadlessScreen.h"
#include "TavAppStartUp.h"
#include "TavDraw2D.h"
#include "TavDrawSystem.h"
#include "TavFile.h"
#include "TavFont.h"
#include "TavGraphicsDevice.h"
#include "TavParticleAtmosphere.h"
#include "TavParticleEffect.h"
#include "TavParticleEffectInstance.h"
#include "TavParticleEmitter.h"
#include "TavParticleRender.h"
#include "TavShaderManager.h"
#include "TavShaderParser.h"
#include "TempDir.h"

#include <GLES2/gl2.h>
#include <GLES2/gl2ext.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

using platform::gl::Context;

constexpr int kParticleRenderHeadlessSize = 64;

std::string g_messages;

void ParticleRenderHeadlessCollect(const char* text)
{
    g_messages += text;
    g_messages += "\n";
}

// Column-major: the scene moved 5 units away from the camera (looking down
// -z), and a projection that keeps x and y and squeezes depth into range.
constexpr float kView[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, -5, 1};
constexpr float kProjection[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0.1f, 0, 0, 0, 0, 1};
constexpr float kRightAngle = 1.5707964f;

std::string Effect(const char* blend, float red, float green, float blue, float alpha, float size)
{
    char text[1024];
    std::snprintf(text, sizeof(text),
                  "{\"Emitters\":[{\"ParticleType\":\"P\",\"EmissionRate\":100,\"Immortal\":true}],"
                  "\"Particles\":[{\"Name\":\"P\",\"BlendMode\":\"%s\",\"SizeStart\":%g,\"SizeEnd\":%g,"
                  "\"Lifespan\":100,\"ColourGradientRed\":[%g,%g],\"ColourGradientGreen\":[%g,%g],"
                  "\"ColourGradientBlue\":[%g,%g],\"ColourGradientAlpha\":[%g,%g]}]}",
                  blend, size, size, red, red, green, green, blue, blue, alpha, alpha);
    return text;
}

class ParticleRenderHeadlessTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!m_screen.Start(kParticleRenderHeadlessSize, kParticleRenderHeadlessSize))
            GTEST_SKIP() << "no headless GL context";
        g_messages.clear();
        ASSERT_NO_FATAL_FAILURE(StartDrawSystem(m_dir.Str(), ParticleRenderHeadlessCollect));
        TavParticleEffect::Initialise(nullptr, 256);
    }
    void TearDown() override
    {
        if (!m_screen.MakeCurrent())
            return;
        TavParticleEffect::Shutdown();
        EXPECT_EQ(TavParticleEffect::GetEffectCount(), 0);
        StopDrawSystem();
        m_screen.Stop();
    }
    // An instance of a freshly parsed effect at (x, y, z), with particles.
    TavParticleEffectInstance* Place(const std::string& text, float x, float y, float z)
    {
        m_defs.emplace_back(new TavParticleEffectDef);
        std::string error;
        EXPECT_EQ(m_defs.back()->Parse(text.data(), text.size(), &error), 1) << error;
        TavParticleEffectInstance* instance = TavParticleEffectInstance::Create(*m_defs.back(), 1);
        const float p[3] = {x, y, z};
        instance->SetPositionImmediate(p);
        for (int32_t i = 0; i < instance->GetEmitterCount(); ++i) {
            TavParticleEmitter* e = instance->GetEmitter(i);
            e->speed = 0;
            e->gravity = 0;
            e->Update(0.0f);
            e->Update(0.015f); // one particle: rate 100 x 0.015
        }
        return instance;
    }
    void Clear(float r, float g, float b)
    {
        TavGraphicsDevice::SetRenderTarget(TavGraphicsDevice::GetScreenDepthBuffer(),
                                           TavGraphicsDevice::GetScreenTarget());
        TavGraphicsDevice::SetViewport(0, 0, kParticleRenderHeadlessSize, kParticleRenderHeadlessSize);
        glClearColor(r, g, b, 1);
        glDepthMask(GL_TRUE);
        glClearDepthf(1.0f);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        TavGraphicsDevice::InvalidateStateCache();
        TavGraphicsDevice::SetRenderTarget(TavGraphicsDevice::GetScreenDepthBuffer(),
                                           TavGraphicsDevice::GetScreenTarget());
        TavGraphicsDevice::SetViewport(0, 0, kParticleRenderHeadlessSize, kParticleRenderHeadlessSize);
    }
    static std::vector<uint8_t> Pixel(int x, int y)
    {
        std::vector<uint8_t> pixel(4);
        glReadPixels(x, y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, pixel.data());
        return pixel;
    }

    HeadlessScreen m_screen;
    tavtest::TempDir m_dir;
    std::vector<std::unique_ptr<TavParticleEffectDef>> m_defs;
};

// The game's start leaves the three particle programs for later: none is
// linked until they are first needed; the first frame that draws particles
// links them once and draws the sprite as an eager start would.
TEST_F(ParticleRenderHeadlessTest, ProgramsLeftForLaterAreLinkedByTheFirstDrawOnce)
{
    TavParticleEffect::Shutdown();
    const int32_t before = TavShaderParser::GetLinkedProgramCount();
    TavParticleEffect::Initialise(nullptr, 256, true);
    EXPECT_EQ(TavParticleRender::IsInitialised(), 1);
    EXPECT_EQ(TavShaderParser::GetLinkedProgramCount(), before);
    Place(Effect("Transparent", 1, 0, 0, 1, 0.5f), 0, 0, 0);
    Clear(0, 0, 0);
    TavParticleRender::RenderAll(kView, kProjection, kRightAngle);
    const int32_t built = TavShaderParser::GetLinkedProgramCount();
    EXPECT_EQ(built, before + 3) << g_messages;
    EXPECT_EQ(TavParticleRender::GetDrawnEmitterCount(), 1);
    const std::vector<uint8_t> inside = Pixel(32, 32);
    EXPECT_EQ(inside[0], 255);
    EXPECT_EQ(inside[1], 0);
    EXPECT_EQ(Pixel(10, 10)[0], 0);
    // Built once: neither the next frame nor a later build links again.
    TavParticleRender::RenderAll(kView, kProjection, kRightAngle);
    TavParticleRender::CreateLaterTechniques();
    EXPECT_EQ(TavParticleRender::HasTechnique(), 1);
    EXPECT_EQ(TavParticleRender::HasAtmosphereTechniques(), 1);
    EXPECT_EQ(TavShaderParser::GetLinkedProgramCount(), built);
}

TEST_F(ParticleRenderHeadlessTest, SpriteCoversItsSquareAndNothingElse)
{
    Place(Effect("Transparent", 1, 0, 0, 1, 0.5f), 0, 0, 0);
    Clear(0, 0, 0);
    TavParticleRender::RenderAll(kView, kProjection, kRightAngle);
    EXPECT_EQ(TavParticleRender::GetDrawnEmitterCount(), 1);
    ASSERT_EQ(TavParticleRender::HasTechnique(), 1) << g_messages;
    // Half a unit wide in a clip space two units wide: the middle quarter
    // of the target, pixels 24 to 39.
    const std::vector<uint8_t> inside = Pixel(32, 32);
    EXPECT_EQ(inside[0], 255);
    EXPECT_EQ(inside[1], 0);
    const std::vector<uint8_t> edge = Pixel(25, 38);
    EXPECT_EQ(edge[0], 255);
    const std::vector<uint8_t> outside = Pixel(20, 32);
    EXPECT_EQ(outside[0], 0);
    const std::vector<uint8_t> corner = Pixel(2, 60);
    EXPECT_EQ(corner[0], 0);
}

TEST_F(ParticleRenderHeadlessTest, EachBlendModeMixesWithTheScene)
{
    // Scene (0, 0.5, 0); sprite red at half alpha.
    struct Case {
        const char* blend;
        int red, green;
    } cases[] = {
        {"Transparent", 128, 64}, // 1 x .5 + 0, .5 x .5
        {"Additive", 255, 128},   // one, one: adds, never darkens
        {"Subtract", 128, 0},     // .5 - 0, 0 - .5 x .5 clamped
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.blend);
        TavParticleEffectInstance::DestroyAll();
        Place(Effect(c.blend, 1, 0, 0, 0.5f, 0.5f), 0, 0, 0);
        Clear(0, 0.5f, 0);
        TavParticleRender::RenderAll(kView, kProjection, kRightAngle);
        const std::vector<uint8_t> p = Pixel(32, 32);
        EXPECT_NEAR(p[0], c.red, 2);
        EXPECT_NEAR(p[1], c.green, 2);
        EXPECT_EQ(p[2], 0);
    }
}

TEST_F(ParticleRenderHeadlessTest, NearerEmitterIsDrawnLastWhateverTheCreationOrder)
{
    // Depth writes are off, so only the order decides which opaque sprite
    // shows: the blue one is nearer the camera but created first.
    Place(Effect("Transparent", 0, 0, 1, 1, 0.5f), 0, 0, 1);
    Place(Effect("Transparent", 1, 0, 0, 1, 0.5f), 0, 0, -1);
    Clear(0, 0, 0);
    TavParticleRender::RenderAll(kView, kProjection, kRightAngle);
    const std::vector<uint8_t> p = Pixel(32, 32);
    EXPECT_EQ(p[0], 0);
    EXPECT_EQ(p[2], 255);
}

TEST_F(ParticleRenderHeadlessTest, EmitterThatNoLongerFitsIsSkippedWhileLaterOnesDraw)
{
    // Budget 256: the first emitter takes 1 sprite, the second (300 live)
    // does not fit and the third (1 again) still does.
    Place(Effect("Additive", 1, 0, 0, 1, 0.5f), 0, 0, 0);
    TavParticleEffectInstance* big = Place(Effect("Additive", 0, 1, 0, 1, 0.5f), 0, 0, 0);
    TavParticleEmitter* e = big->GetEmitter(0);
    ASSERT_GE(e->capacity, 300);
    e->liveCount = 300;
    Place(Effect("Additive", 0, 0, 1, 1, 0.5f), 0, 0, 0);
    Clear(0, 0, 0);
    TavParticleRender::RenderAll(kView, kProjection, kRightAngle);
    EXPECT_EQ(TavParticleRender::GetDrawnEmitterCount(), 2);
    const std::vector<uint8_t> p = Pixel(32, 32);
    EXPECT_EQ(p[0], 255);
    EXPECT_EQ(p[1], 0);
    EXPECT_EQ(p[2], 255);
}

TEST_F(ParticleRenderHeadlessTest, SampleEffectDrawsItsSprites)
{
    TavParticleEffect* effect = TavParticleEffect::Create("particles/sample_sparks.json");
    ASSERT_NE(effect, nullptr);
    // Its textures are not shipped: the cache still counts them, and the
    // sprites draw with the white texture.
    EXPECT_EQ(TavParticleEffect::GetTextureReferences("textures/spark.tga"), 1);
    TavParticleEffectInstance* instance = TavParticleEffect::CreateInstance(effect, 0);
    ASSERT_NE(instance, nullptr);
    // Emitters have no position until placed.
    const float origin[3] = {0, -0.5f, 0};
    instance->SetPositionImmediate(origin);
    for (int i = 0; i < 30; ++i)
        TavParticleEffect::UpdateAll(1.0f / 60.0f);
    Clear(0, 0, 0);
    TavParticleEffect::RenderAll(kView, kProjection, kRightAngle);
    EXPECT_EQ(TavParticleRender::GetDrawnEmitterCount(), 2);
    std::vector<uint8_t> pixels(kParticleRenderHeadlessSize * kParticleRenderHeadlessSize * 4);
    glReadPixels(0, 0, kParticleRenderHeadlessSize, kParticleRenderHeadlessSize, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    int lit = 0;
    for (size_t i = 0; i < pixels.size(); i += 4)
        lit += pixels[i] + pixels[i + 1] + pixels[i + 2] > 0 ? 1 : 0;
    EXPECT_GT(lit, 0);
    TavParticleEffect::Destroy(effect);
    EXPECT_EQ(TavParticleEffectInstance::GetInstanceCount(), 0);
    EXPECT_EQ(TavParticleEffect::GetTextureReferences("textures/spark.tga"), 0);
}

TEST_F(ParticleRenderHeadlessTest, EffectsSharingATexturePathShareOneEntry)
{
    const std::string text =
        "{\"Emitters\":[{\"ParticleType\":\"A\"}],\"Particles\":[{\"Name\":\"A\",\"TextureFilePath\":"
        "\"textures/shared.tga\"},{\"Name\":\"B\",\"TextureFilePath\":\"textures/shared.tga\"}]}";
    ASSERT_EQ(TavFile::Save("CACHE:shared.json", text.data(), static_cast<int32_t>(text.size())), 1);
    TavParticleEffect* first = TavParticleEffect::Create("CACHE:shared.json");
    TavParticleEffect* second = TavParticleEffect::Create("CACHE:shared.json");
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(TavParticleEffect::GetEffectCount(), 2);
    EXPECT_EQ(TavParticleEffect::GetTextureReferences("textures/shared.tga"), 4);
    TavParticleEffect::Destroy(first);
    EXPECT_EQ(TavParticleEffect::GetTextureReferences("textures/shared.tga"), 2);
    EXPECT_EQ(TavParticleEffect::ReleaseTexture("textures/elsewhere.tga"), 0);
    // Shutdown (in TearDown) takes the rest.
}

TEST_F(ParticleRenderHeadlessTest, RefusedFileMakesNoEffect)
{
    const std::string text = "{\"Emitters\":[]}";
    ASSERT_EQ(TavFile::Save("CACHE:broken.json", text.data(), static_cast<int32_t>(text.size())), 1);
    EXPECT_EQ(TavParticleEffect::Create("CACHE:broken.json"), nullptr);
    EXPECT_EQ(TavParticleEffect::Create("CACHE:missing.json"), nullptr);
    EXPECT_EQ(TavParticleEffect::GetEffectCount(), 0);
}

TEST(ParticleRender, BlendTableAndUnknownModeDrawsAdditively)
{
    uint32_t out[6];
    TavParticleRender::BlendFor(0, out);
    EXPECT_EQ(out[0], static_cast<uint32_t>(GL_SRC_ALPHA));
    EXPECT_EQ(out[1], static_cast<uint32_t>(GL_ONE_MINUS_SRC_ALPHA));
    EXPECT_EQ(out[4], static_cast<uint32_t>(GL_ZERO));
    TavParticleRender::BlendFor(2, out);
    EXPECT_EQ(out[2], static_cast<uint32_t>(GL_FUNC_SUBTRACT));
    EXPECT_EQ(out[5], static_cast<uint32_t>(GL_FUNC_SUBTRACT));
    uint32_t additive[6], unknown[6];
    TavParticleRender::BlendFor(1, additive);
    TavParticleRender::BlendFor(9, unknown);
    EXPECT_EQ(std::memcmp(additive, unknown, sizeof(additive)), 0);
    EXPECT_EQ(additive[0], static_cast<uint32_t>(GL_ONE));
    EXPECT_EQ(additive[1], static_cast<uint32_t>(GL_ONE));
}

TEST(ParticleRender, SortIsFarthestFirstAndStable)
{
    const float distances[] = {3, 7, 3, 1, 7, 5, 3};
    std::vector<TavParticleRender::Entry> entries, scratch(7);
    for (int i = 0; i < 7; ++i)
        entries.push_back({nullptr, distances[i], i, 0});
    TavParticleRender::SortBackToFront(entries.data(), scratch.data(), 7);
    const int expected[] = {1, 4, 5, 0, 2, 6, 3};
    for (int i = 0; i < 7; ++i)
        EXPECT_EQ(entries[static_cast<size_t>(i)].firstQuad, expected[i]) << i;
}

// Atmospheres: points that turn about their centroid, and still quads.
TEST_F(ParticleRenderHeadlessTest, AnAtmosphereOfPointsTurnsAboutItsCentroid)
{
    // One red point half a unit right of the centroid, 3 pixels wide.
    const float position[3] = {0.5f, 0.0f, 0.0f};
    TavParticleAtmosphere::Desc desc;
    desc.kind = TavParticleAtmosphere::kPoints;
    desc.count = 1;
    desc.positions = position;
    desc.colour[1] = desc.colour[2] = 0.0f;
    desc.size = 3.0f;
    desc.rotationSpeed = kRightAngle;
    TavParticleAtmosphere* a = TavParticleAtmosphere::Create(desc);
    ASSERT_NE(a, nullptr);
    ASSERT_EQ(TavParticleRender::HasAtmosphereTechniques(), 1) << g_messages;

    Clear(0, 0, 0);
    TavParticleRender::RenderAll(kView, kProjection, kRightAngle);
    EXPECT_EQ(TavParticleRender::GetDrawnAtmosphereCount(), 1);
    // x 0.5 of the clip space: pixel 48.
    EXPECT_EQ(Pixel(48, 32)[0], 255);
    EXPECT_EQ(Pixel(32, 32)[0], 0);

    // A second at a quarter turn a second: the point has swung onto the
    // depth axis, straight in front of the camera.
    TavParticleEffect::UpdateAll(1.0f);
    EXPECT_NEAR(a->rotation, kRightAngle, 1e-5f);
    Clear(0, 0, 0);
    TavParticleRender::RenderAll(kView, kProjection, kRightAngle);
    EXPECT_EQ(Pixel(32, 32)[0], 255);
    EXPECT_EQ(Pixel(48, 32)[0], 0);
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST_F(ParticleRenderHeadlessTest, AnAtmosphereOfQuadsCoversItsSquaresAndFollowsItsCentroid)
{
    // One green quad a unit wide at the centroid, added onto black.
    const float position[3] = {0.0f, 0.0f, 0.0f};
    TavParticleAtmosphere::Desc desc;
    desc.kind = TavParticleAtmosphere::kQuads;
    desc.count = 1;
    desc.positions = position;
    desc.colour[0] = desc.colour[2] = 0.0f;
    desc.size = 1.0f;
    desc.blendMode = 1;
    TavParticleAtmosphere* a = TavParticleAtmosphere::Create(desc);
    ASSERT_NE(a, nullptr);
    Clear(0, 0, 0);
    TavParticleRender::RenderAll(kView, kProjection, kRightAngle);
    // Half of the clip space's width: pixels 16 to 47.
    EXPECT_EQ(Pixel(32, 32)[1], 255);
    EXPECT_EQ(Pixel(17, 46)[1], 255);
    EXPECT_EQ(Pixel(12, 32)[1], 0);
    EXPECT_EQ(Pixel(52, 32)[1], 0);

    // Moved half a unit right: pixels 32 to 63; quads do not turn.
    const float centroid[3] = {0.5f, 0.0f, 0.0f};
    a->SetCentroid(centroid);
    TavParticleEffect::UpdateAll(1.0f);
    Clear(0, 0, 0);
    TavParticleRender::RenderAll(kView, kProjection, kRightAngle);
    EXPECT_EQ(Pixel(52, 32)[1], 255);
    EXPECT_EQ(Pixel(24, 32)[1], 0);
}

TEST_F(ParticleRenderHeadlessTest, AtmospheresOutOfRangeAreRefusedAndShutdownDestroysTheRest)
{
    struct Case {
        const char* name;
        int32_t kind;
        int32_t count;
        float size;
    } cases[] = {
        {"no motes", TavParticleAtmosphere::kPoints, 0, 2.0f},
        {"more than a quad buffer", TavParticleAtmosphere::kQuads, TavParticleAtmosphere::kMaxMotes + 1, 1.0f},
        {"unknown kind", 7, 10, 1.0f},
        {"zero size", TavParticleAtmosphere::kPoints, 10, 0.0f},
        {"size not a number", TavParticleAtmosphere::kPoints, 10, std::nanf("")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TavParticleAtmosphere::Desc desc;
        desc.kind = c.kind;
        desc.count = c.count;
        desc.size = c.size;
        EXPECT_EQ(TavParticleAtmosphere::Create(desc), nullptr);
    }
    EXPECT_EQ(TavParticleAtmosphere::GetCount(), 0);

    // The largest cloud of random motes is made and drawn.
    TavParticleAtmosphere::Desc big;
    big.kind = TavParticleAtmosphere::kQuads;
    big.count = TavParticleAtmosphere::kMaxMotes;
    big.size = 0.01f;
    ASSERT_NE(TavParticleAtmosphere::Create(big), nullptr);
    big.kind = TavParticleAtmosphere::kPoints;
    ASSERT_NE(TavParticleAtmosphere::Create(big), nullptr);
    Clear(0, 0, 0);
    TavParticleRender::RenderAll(kView, kProjection, kRightAngle);
    EXPECT_EQ(TavParticleRender::GetDrawnAtmosphereCount(), 2);
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));

    TavParticleEffect::Shutdown();
    EXPECT_EQ(TavParticleAtmosphere::GetCount(), 0);
    TavParticleAtmosphere::Desc after;
    after.count = 1;
    EXPECT_EQ(TavParticleAtmosphere::Create(after), nullptr);
}

} // namespace
