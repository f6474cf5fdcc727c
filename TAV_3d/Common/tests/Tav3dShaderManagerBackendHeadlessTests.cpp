// The 3D system on the real shader manager and Mesa: start-up loads the
// shadow file with the 3D parameter block and builds its seven techniques,
// and a material drawn by "DEFAULT" puts pixels into a render target.

#include "GLContext.h"
#include "HeadlessScreen.h"
#include "Tav3d.h"
#include "Tav3dMaterialRenderer.h"
#include "Tav3dMaterialsRenderManager.h"
#include "Tav3dMeshMaterial.h"
#include "Tav3dShaderManagerBackend.h"
#include "Tav3dLineResources.h"
#include "Tav3dShaderParameters.h"
#include "TavAppStartUp.h"
#include "TavFile.h"
#include "TavGraphicsDevice.h"
#include "TavRenderTarget.h"
#include "TavShaderManager.h"
#include "TavShaderParser.h"
#include "TavTexture.h"
#include "TavVertexBuffer.h"
#include "TavVertexDeclaration.h"
#include "TempDir.h"

#include <GLES2/gl2.h>
#include <GLES2/gl2ext.h>
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

using platform::gl::Context;

TavMemoryId g_backendHeadlessId("3D Shader Backend Headless Tests");
// The callback below fills this list and SetUp empties it, so text printed with a failure comes
// from the running test alone.
std::vector<std::string> g_backendMessages;

// The manager calls this through a plain function pointer, which is why the list is a global and
// not a fixture member. Each text is copied into a string, so it outlives the call.
void ShaderManagerBackendHeadlessCollect(const char* text) { g_backendMessages.emplace_back(text); }

// Joins the collected messages one per line. Used as the streamed part of an assertion, it runs
// just when that assertion fails, and so includes what was reported up to that moment.
std::string Messages()
{
    std::string all;
    for (const std::string& m : g_backendMessages)
        all += m + "\n";
    return all;
}

// Gives each test a GL context, the real content folder for reading, a temporary folder for
// writing, and a started shader manager. Tests call Tav3d::Initialise themselves, because what
// happens at that call and after it is what they measure.
class Tav3dBackendHeadlessTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // GTEST_SKIP returns from SetUp at once. The test body is then not run, but TearDown still
        // is, and it finds m_started false.
        if (!m_screen.Start(16, 16))
            GTEST_SKIP() << "no headless GL context";
        TavFile::SetResourceDirectory(TAV_CONTENT_DIR);
        TavFile::SetDocumentsDirectory(m_dir.Str().c_str());
        TavFile::SetCacheDirectory(m_dir.Str().c_str());
        ASSERT_EQ(TavFile::InitialiseFileSystem(), 1);
        g_backendMessages.clear();
        TavShaderManager::SetMessageCallback(ShaderManagerBackendHeadlessCollect);
        TavShaderManager::Initialise(1.0, 1.0);
        // Set last, so TearDown shuts the systems down just when all of them came up.
        m_started = true;
    }
    void TearDown() override
    {
        if (!m_started)
            return;
        // Shutdown runs in the reverse order of the start: the 3D system holds files and
        // techniques of the shader manager, and both need the GL context that the screen stops
        // last. A test may already have called Tav3d::Shutdown, so this can be the second call in
        // a row.
        Tav3d::Shutdown();
        TavShaderManager::Shutdown();
        TavShaderManager::SetMessageCallback(nullptr);
        TavFile::ShutdownFileSystem();
        m_screen.Stop();
    }

    HeadlessScreen m_screen;
    bool m_started = false;
    tavtest::TempDir m_dir;
};

TEST_F(Tav3dBackendHeadlessTest, StartUpBuildsTheShadowTechniquesWithTheParameterBlock)
{
    ASSERT_EQ(Tav3d::Initialise(), 1);
    Tav3dShaderManagerBackend* backend = Tav3d::GetShaderManagerBackend();
    ASSERT_NE(backend, nullptr);
    const Tav3dShaderParameters& p = Tav3dShaderParameters::Get();
    ASSERT_NE(p.shadowFile, nullptr);
    EXPECT_EQ(p.shadowFile->block, backend->GetParameterBlock());
    for (int32_t i = 0; i < Tav3dShaderParameters::kShadowTechniqueCount; ++i) {
        // A null slot ends the test here, before the next lines read through it.
        ASSERT_NE(p.shadowTechniques[i], nullptr) << i << "\n" << Messages();
        EXPECT_NE(p.shadowTechniques[i]->program, 0u);
        // A count of 1 shows that each slot holds its own record; two slots sharing one technique
        // would raise it to 2.
        EXPECT_EQ(p.shadowTechniques[i]->referenceCount, 1);
    }
    // The four depth variants are four programs.
    for (int32_t i = 0; i < 4; ++i)
        for (int32_t j = i + 1; j < 4; ++j)
            EXPECT_NE(p.shadowTechniques[i], p.shadowTechniques[j]);
    // The skinned depth technique reads the palette from the block.
    const TavShaderTechnique* skinned = p.shadowTechniques[Tav3dShaderParameters::kShadowDepthSkinned];
    // Looks for the bone palette among the technique's block bindings. AsParameter turns the
    // handle into the manager's record, so the comparison is by identity and not by name.
    bool bonesFromBlock = false;
    for (const TavShaderBlockBinding& binding : skinned->blockParameterBindings)
        bonesFromBlock |= binding.parameter == Tav3dShaderManagerBackend::AsParameter(p.bones);
    EXPECT_TRUE(bonesFromBlock);

    // Shut down here and not just in TearDown: the count must reach zero while the shader manager
    // still runs, which shows that the 3D system unloaded its own files.
    Tav3d::Shutdown();
    EXPECT_EQ(TavShaderManager::GetLoadedShaderCount(), 0u);
}

// The game's start leaves the shadow, line, primitive and light-shaft
// programs to its loading worker, which takes the context between the main
// thread's frames and links them once; the main thread then finds them all
// without linking again.
TEST_F(Tav3dBackendHeadlessTest, ALoadingWorkerBuildsTheProgramsTheStartLeftOnce)
{
    ASSERT_EQ(Tav3d::Initialise(), 1);
    // The linked-program count is a running total, so the tests compare differences from a
    // baseline taken after the start.
    const int32_t started = TavShaderParser::GetLinkedProgramCount();
    ASSERT_TRUE(RunOnWorkerBetweenFrames([] { Tav3d::CreateLaterTechniques(); }));
    // A GL context is current on one thread at a time, so the main thread has to take it back
    // after the worker has used it.
    ASSERT_TRUE(TavGraphicsDevice::MakeContextCurrent());
    const int32_t built = TavShaderParser::GetLinkedProgramCount();
    // Seven shadow programs, a line, three primitive and two shaft programs.
    EXPECT_EQ(built - started, 13) << Messages();

    // Get() builds whatever is still missing. The count in "built" was read before this call, so a
    // program linked by it, or by the other Get() calls below, would show in the later comparison.
    const Tav3dShaderParameters& p = Tav3dShaderParameters::Get();
    for (int32_t i = 0; i < Tav3dShaderParameters::kShadowTechniqueCount; ++i)
        ASSERT_NE(p.shadowTechniques[i], nullptr) << i << "\n" << Messages();
    ASSERT_NE(Tav3dLineResources::Get().technique, nullptr) << Messages();
    EXPECT_NE(Tav3dLightShaftResources::Get().shaft, nullptr) << Messages();
    EXPECT_NE(Tav3dLightShaftResources::Get().mask, nullptr) << Messages();
    // Repeats the worker's call on the main thread; with everything in place it must link nothing.
    Tav3d::CreateLaterTechniques();
    EXPECT_EQ(TavShaderParser::GetLinkedProgramCount(), built);
    TavGraphicsDevice::EnterCriticalSection();
    EXPECT_EQ(glIsProgram(p.shadowTechniques[0]->program), GL_TRUE);
    EXPECT_EQ(glIsProgram(Tav3dLineResources::Get().technique->program), GL_TRUE);
    TavGraphicsDevice::LeaveCriticalSection();
}

// Without a worker, the first use builds a module's programs, and only that
// module's.
TEST_F(Tav3dBackendHeadlessTest, WithoutAWorkerTheFirstUseBuildsThatModulesPrograms)
{
    ASSERT_EQ(Tav3d::Initialise(), 1);
    const int32_t started = TavShaderParser::GetLinkedProgramCount();
    ASSERT_NE(Tav3dLineResources::Get().technique, nullptr) << Messages();
    // Exactly one more: the line module has a single program, and asking for it must not pull in
    // the shadow programs.
    EXPECT_EQ(TavShaderParser::GetLinkedProgramCount(), started + 1);
    EXPECT_NE(Tav3dLineResources::Get().technique, nullptr);
    EXPECT_EQ(TavShaderParser::GetLinkedProgramCount(), started + 1);
    // A shut-down and restarted 3D system leaves them for later again.
    Tav3d::Shutdown();
    // A fresh baseline after the shutdown. The restart must leave it unchanged, and the first use
    // of the shadow parameters must raise it.
    const int32_t stopped = TavShaderParser::GetLinkedProgramCount();
    ASSERT_EQ(Tav3d::Initialise(), 1);
    EXPECT_EQ(TavShaderParser::GetLinkedProgramCount(), stopped);
    EXPECT_NE(Tav3dShaderParameters::Get().shadowTechniques[0], nullptr) << Messages();
    EXPECT_GT(TavShaderParser::GetLinkedProgramCount(), stopped);
}

TEST_F(Tav3dBackendHeadlessTest, DefaultRendererDrawsAnIndexedMeshIntoARenderTarget)
{
    ASSERT_EQ(Tav3d::Initialise(), 1);
    Tav3dShaderBackend* backend = Tav3d::GetShaderBackend();
    constexpr int kSide = 16;

    TavTexture* canvas = TavTexture::Create(&g_backendHeadlessId, "canvas", kSide, kSide, 1, 3, 1, 0);
    ASSERT_NE(canvas, nullptr);
    TavGraphicsDevice::BeginRenderBlock();

    Tav3dMeshMaterial mesh;
    mesh.firstIndex = 0;
    mesh.indexCount = 3;
    // No renderer has this name, so the instance falls back to the "DEFAULT" one, which is the one
    // under test.
    Tav3dMaterialRendererInstance* instance =
        Tav3dMaterialsRenderManager::CreateRendererInstance(nullptr, &mesh, "NoSuchMaterial", 0);
    ASSERT_NE(instance, nullptr);
    Tav3dMaterialsRenderManager::BuildProductConfigurations(instance, nullptr, &mesh, 0);

    // Without a "DIFFUSE" layer the surface is white, lit here by the
    // ambient colour alone.
    const float green[4] = {0.0f, 1.0f, 0.0f, 1.0f};
    backend->SetParameter(backend->FindParameter(nullptr, "g_lightAmbient"), green, 4, 0);
    static constexpr float kIdentity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    // With the identity, vertex positions are already clip-space coordinates.
    backend->SetParameter(Tav3dShaderParameters::Get().worldViewProjection, kIdentity, 16, 0);

    // One triangle over the lower-left half of clip space.
    struct Vertex {
        float x, y, z, nx, ny, nz, u, v;
    };
    const Vertex triangle[3] = {{-1, -1, 0, 0, 0, 1, 0, 0}, {1, -1, 0, 0, 0, 1, 1, 0}, {-1, 1, 0, 0, 0, 1, 0, 1}};
    // In each entry the second number is the byte offset and the third the float count: position
    // at 0, normal at 3 * 4 = 12, texture coordinates at 6 * 4 = 24. A change to Vertex has to be
    // repeated here.
    const TavVertexElement elements[] = {{0, 0, 3, 0, 0}, {0, 12, 3, 1, 0}, {0, 24, 2, 4, 0}};
    TavVertexDeclaration* declaration = TavGraphicsDevice::CreateVertexDeclaration(&g_backendHeadlessId, 3, elements);
    TavVertexBuffer* vertices = TavVertexBuffer::Create(&g_backendHeadlessId, 3, sizeof(Vertex), 0);
    // Three indices of 2 bytes each, matching the uint16_t writes below.
    TavIndexBuffer* indices = TavIndexBuffer::Create(&g_backendHeadlessId, 3, 2, 0);
    std::memcpy(vertices->Lock(1), triangle, sizeof(triangle));
    EXPECT_EQ(vertices->Unlock(), 1);
    auto* index = static_cast<uint16_t*>(indices->Lock(1));
    index[0] = 0;
    index[1] = 1;
    index[2] = 2;
    EXPECT_EQ(indices->Unlock(), 1);

    TavGraphicsDevice::SetRenderTarget(nullptr, canvas->GetRenderTarget(0));
    TavGraphicsDevice::SetViewport(0, 0, kSide, kSide);
    TavGraphicsDevice::SetCullMode(2);
    TavGraphicsDevice::SetDepthTest(0);
    const float blue[4] = {0, 0, 1, 1};
    // Cleared after the target is set, so the blue fills the canvas and marks every pixel the
    // triangle leaves alone.
    TavGraphicsDevice::ClearColour(blue);
    TavGraphicsDevice::SetVertexDeclaration(declaration);
    TavGraphicsDevice::SetStreamSource(0, vertices);
    TavGraphicsDevice::SetIndexBuffer(indices);
    Tav3dMaterialDrawSources sources;
    Tav3dMaterialsRenderManager::Draw(instance, sources, mesh, 0);
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));

    // Reads the framebuffer still bound, so it must come before the target is dropped.
    uint8_t pixels[kSide * kSide * 4] = {};
    glReadPixels(0, 0, kSide, kSide, GL_RGBA, GL_UNSIGNED_BYTE, pixels);
    // Four bytes per pixel, rows from the bottom up: at(2, 2) starts at byte (2 * 16 + 2) * 4 =
    // 136. Ints are returned so a failure prints numbers instead of characters.
    auto at = [&](int x, int y) {
        const uint8_t* p = pixels + (y * kSide + x) * 4;
        return std::vector<int>{p[0], p[1], p[2], p[3]};
    };
    // The slanted edge runs along x + y = 16 in pixels. The centre (2.5, 2.5) sums to 5 and lies
    // inside, (13.5, 13.5) sums to 27 and lies outside, both far enough from the edge that
    // rounding cannot matter.
    EXPECT_EQ(at(2, 2), (std::vector<int>{0, 255, 0, 255})) << Messages();    // inside: white lit green
    EXPECT_EQ(at(13, 13), (std::vector<int>{0, 0, 255, 255})) << Messages(); // outside: the clear colour

    // The device lets go of the buffers and the target before they are destroyed below, so it is
    // not left pointing at freed objects.
    TavGraphicsDevice::UnbindBuffers();
    TavGraphicsDevice::SetStreamSource(0, nullptr);
    TavGraphicsDevice::SetIndexBuffer(nullptr);
    TavGraphicsDevice::EndRenderBlock();
    TavGraphicsDevice::ForgetRenderTargets();
    Tav3dMaterialsRenderManager::DestroyRendererInstance(instance, nullptr, &mesh, 0);
    TavVertexBuffer::Destroy(vertices);
    TavIndexBuffer::Destroy(indices);
    TavGraphicsDevice::ReleaseVertexDeclaration(declaration);
    TavTexture::Destroy(canvas);
}

} // namespace
