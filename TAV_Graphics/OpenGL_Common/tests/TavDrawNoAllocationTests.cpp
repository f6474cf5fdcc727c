// Strips and text are drawn every frame: after warm-up they take no heap
// memory (on the call recorder with its record switched off).

#include "CountingNew.h"
#include "DeviceTestSupport.h"
#include "FontFixtures.h"
#include "ImageFixtures.h"
#include "TavDraw2D.h"
#include "TavDrawSystem.h"
#include "TavFile.h"
#include "TavFont.h"
#include "TavParticleAtmosphere.h"
#include "TavParticleEffect.h"
#include "TavParticleEffectInstance.h"
#include "TavParticleRender.h"
#include "TavShaderManager.h"
#include "TempDir.h"

#include <filesystem>
#include <fstream>

namespace {

// Brings up the file system, device, shader manager, text, font and 2D drawing on the recorder,
// then lets two tests measure steady frames in the same way. Each test wraps one frame in a
// lambda, runs it until the buffers have grown, switches the recorder's log off, and compares
// TavTest::newCalls() before and after a further run of frames. The counter is read as a
// difference, so what set-up and warm-up allocated does not matter. The particle test then draws
// one more logged frame to check which buffers its draws read from.
class DrawNoAllocationTest : public RecordedDeviceTest {
protected:
    void SetUp() override
    {
        RecordedDeviceTest::SetUp();
        TavFile::SetResourceDirectory(TAV_CONTENT_DIR);
        TavFile::SetDocumentsDirectory(m_dir.Str().c_str());
        TavFile::SetCacheDirectory(m_dir.Str().c_str());
        ASSERT_EQ(TavFile::InitialiseFileSystem(), 1);
        gl.activeAttributes = {"VSPosition", "VSColour0", "VSTexCoord0", "VSTexCoord1", "VSTexCoord2", "VSTexCoord3"};
        gl.activeUniforms = {{"g_viewProjection", GL_FLOAT_MAT4, 1, 1},
                             {"g_viewportDimensions", GL_FLOAT_VEC4, 1, 2},
                             {"FontTextureScale", GL_FLOAT_VEC4, 1, 3},
                             {"texTexture", GL_SAMPLER_2D, 1, 4},
                             {"FontTexture", GL_SAMPLER_2D, 1, 5}};
        Start();
        TavShaderManager::Initialise(1.0, 1.0);
        TavDrawSystem::CreateTextResources();
        TavFont::InitialiseCommon();
        TavDrawSystem::CreateResources();
        TavDraw2D::Initialise();
        BindScreen();
    }
    // Shuts down in the reverse order of the start, so the drawing and font layers go while the
    // shader manager and device they were started on still exist.
    void TearDown() override
    {
        TavDraw2D::Shutdown();
        TavDrawSystem::ReleaseResources();
        TavFont::ShutdownCommon();
        TavDrawSystem::ReleaseTextResources();
        TavShaderManager::Shutdown();
        RecordedDeviceTest::TearDown();
        TavFile::ShutdownFileSystem();
    }
    tavtest::TempDir m_dir;
};

TEST_F(DrawNoAllocationTest, FramesOfStripsAndTextAllocateNothingAfterWarmUp)
{
    const std::vector<uint8_t> page = imagefixtures::Tga(256, 256, std::vector<uint8_t>(256 * 256 * 4, 255));
    const std::vector<uint8_t> metrics = tavtest::FontFixture().Bytes();
    std::ofstream(m_dir.Path() / "glyphs.tga", std::ios::binary)
        .write(reinterpret_cast<const char*>(page.data()), static_cast<std::streamsize>(page.size()));
    std::ofstream(m_dir.Path() / "glyphs.abc", std::ios::binary)
        .write(reinterpret_cast<const char*>(metrics.data()), static_cast<std::streamsize>(metrics.size()));
    TavFont* font = TavFont::Create("DOCUMENTS:glyphs");
    ASSERT_NE(font, nullptr);
    const float x[4] = {0, 100, 0, 100};
    const float y[4] = {0, 0, 100, 100};
    const float white[4] = {1, 1, 1, 1};
    auto frame = [&] {
        TavDrawSystem::DrawStrip2D(4, x, y, 0.0f, 0, nullptr, nullptr, nullptr, nullptr, 0, nullptr, nullptr, nullptr,
                                   nullptr, 0, 0);
        TavFont::DrawTextAt(font, "Frame 16.7 ms \xEF\xA0\x92" "AV", 4.0f, 4.0f, white, 0, 0.0f, nullptr, nullptr);
        TavFont::DrawTextInRect(font, "AB AB AB AB", 10.0f, 200.0f, 40.0f, 300.0f, white, TavFont::kCentreX, 0.0f,
                                nullptr, nullptr);
    };
    // Two frames let storage that grows on first use reach its size; the measured frames repeat
    // exactly the same draws, so no later growth is expected.
    frame();
    frame();
    // The recorder keeps its calls as strings, which would themselves allocate and be counted, so
    // the log is off for just the measured frames.
    gl.recording = false;
    const uint64_t newCallsBefore = TavTest::newCalls();
    for (int i = 0; i < 10; ++i)
        frame();
    gl.recording = true;
    EXPECT_EQ(TavTest::newCalls() - newCallsBefore, 0u);
    TavFont::Destroy(font);
}

TEST_F(DrawNoAllocationTest, ParticleFramesAllocateNothingAfterWarmUp)
{
    // Replaces the uniform list given in SetUp with the names the particle drawing uses. It has to
    // be in place before TavParticleEffect::Initialise; HasTechnique below confirms that a
    // technique came out of it.
    gl.activeUniforms = {{"g_matWorldView", GL_FLOAT_MAT4, 1, 1},
                         {"g_matProj", GL_FLOAT_MAT4, 1, 2},
                         {"g_particleColour", GL_FLOAT_VEC4, 1, 3},
                         {"g_particleDistanceFade", GL_FLOAT_VEC4, 1, 4},
                         {"texSource", GL_SAMPLER_2D, 1, 5},
                         {"g_particleAttrs", GL_FLOAT_VEC4, 1, 6},
                         {"g_particleCentroid", GL_FLOAT_VEC4, 1, 7},
                         {"g_particleRotation", GL_FLOAT_VEC4, 1, 8}};
    TavParticleEffect::Initialise(nullptr, 2048);
    ASSERT_EQ(TavParticleRender::HasTechnique(), 1);
    // Atmospheres of both kinds draw after the sprites every frame.
    TavParticleAtmosphere::Desc atmosphere;
    atmosphere.count = 500;
    atmosphere.rotationSpeed = 0.3f;
    ASSERT_NE(TavParticleAtmosphere::Create(atmosphere), nullptr);
    // The same Desc serves twice: the second atmosphere keeps the count of 500 and the rotation
    // speed, and changes kind and size.
    atmosphere.kind = TavParticleAtmosphere::kQuads;
    atmosphere.size = 0.05f;
    ASSERT_NE(TavParticleAtmosphere::Create(atmosphere), nullptr);
    TavParticleEffect* effect = TavParticleEffect::Create("particles/sample_sparks.json");
    ASSERT_NE(effect, nullptr);
    const float origin[3] = {0, 0, 0};
    for (int i = 0; i < 3; ++i)
        TavParticleEffect::CreateInstance(effect, 1)->SetPositionImmediate(origin);
    // Column-major: elements 12 to 14 move the world by -5 along z, so the effect at the origin
    // lands at z = -5. The projection scales z by 0.1, giving -0.5, inside the clip range of -1 to
    // 1.
    const float view[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, -5, 1};
    const float projection[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0.1f, 0, 0, 0, 0, 1};
    auto frame = [&] {
        TavParticleEffect::UpdateAll(1.0f / 60.0f);
        TavParticleEffect::RenderAll(view, projection, 1.5707964f);
    };
    // 120 frames of 1/60 s simulate two seconds of warm-up; the 30 measured frames add another
    // half second.
    for (int i = 0; i < 120; ++i)
        frame();
    // Without these two checks the test could pass by drawing nothing.
    ASSERT_GT(TavParticleRender::GetDrawnEmitterCount(), 0);
    ASSERT_EQ(TavParticleRender::GetDrawnAtmosphereCount(), 2);
    gl.recording = false;
    const uint64_t newCallsBefore = TavTest::newCalls();
    for (int i = 0; i < 30; ++i)
        frame();
    gl.recording = true;
    EXPECT_EQ(TavTest::newCalls() - newCallsBefore, 0u);

    // A frame's sprites go to a GL buffer in one upload, and every emitter
    // and atmosphere draws from GL buffers, none from client memory. The
    // device keeps the attribute pointers the last frame set while they stay
    // the same; with its caches forgotten the frame sends every pointer it
    // draws with.
    TavGraphicsDevice::InvalidateStateCache();
    gl.ClearCalls();
    frame();
    EXPECT_EQ(gl.Count("glBufferData"), 1u);
    EXPECT_GE(gl.Count("glDrawElements"), 3u);
    // An empty list would let the loop below pass without checking a buffer.
    ASSERT_FALSE(gl.attributeArrayBuffers.empty());
    for (GLuint buffer : gl.attributeArrayBuffers)
        EXPECT_NE(buffer, 0u);
    TavParticleEffect::Shutdown();
}

} // namespace
