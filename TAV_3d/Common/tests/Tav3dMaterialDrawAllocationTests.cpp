// Drawing a material runs per frame: after the first draw it takes no heap
// memory.

#include "CountingNew.h"
#include "Tav3d.h"
#include "Tav3dCamera.h"
#include "Tav3dDatabase.h"
#include "Tav3dFakeShaderBackend.h"
#include "Tav3dInstance.h"
#include "Tav3dLighting.h"
#include "Tav3dShadow.h"
#include "TavModelWriter.h"
#include "TavShadowMap.h"
#include "Tav3dMaterialsRenderManager.h"
#include "Tav3dMeshMaterial.h"
#include "Tav3dShaderManagerBackend.h"
#include "Tav3dTestDevice.h"
#include "TavFile.h"
#include "TavTexture.h"
#include "TavVertexBuffer.h"
#include "TempDir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace {

// The fixture adds nothing to the device fixture. Its tests measure alike: the work runs once
// unmeasured, newCalls() is read, the same work is repeated, and the difference between the two
// readings has to be zero.
class Tav3dMaterialDrawAllocationTest : public Tav3dDeviceTest {};

// One draw warms up and four are counted. A failure here means that something on the path of
// draw() asks for heap memory each time, or does so on a path the warm-up did not take.
TEST_F(Tav3dMaterialDrawAllocationTest, DrawAllocatesNothingAfterWarmUp)
{
    Tav3dFakeShaderBackend backend;
    Tav3dMaterialsRenderManager::Initialise(&backend);
    // The description puts several kinds of work into a single draw: a pass with state changes, a
    // layer, a float and a matrix attribute, a utility texture and a material parameter. Removing
    // one of them takes its upload path out of the measurement.
    const std::string text = R"({ "Materials" : ["A"], "Shader" : { "Filename" : "shaders/a",
        "Method" : { "Name" : "Base", "Passes" : [ { "ShaderTechnique" : "P", "StateChanges" : [ { "ZEnable" : true },
                     { "BlendFunction" : "TRANSLUCENT" }, { "CullMode" : "NONE" } ] } ] } },
        "Layers" : [ { "Name" : "DIFFUSE", "Index" : 0, "UVIndex" : 0 } ],
        "ExposedAttributes" : [ { "Name" : "Glow", "Type" : "float", "ShaderParameter" : "g_glow" },
                                { "Name" : "Bend", "Type" : "Matrix4", "ShaderParameter" : "g_bend" } ],
        "Samplers" : [ { "ShaderSampler" : "texWhite", "SourceType" : "Utility", "UtilityName" : "WHITE" } ],
        "Parameters" : [ { "ShaderParameter" : "g_colour", "Type" : "Material", "Value" : "DIFFUSECOLOUR" } ] })";
    Tav3dMaterialRenderer* r =
        Tav3dMaterialsRenderManager::CreateRendererFromMemory("a.json", text.data(), text.size());
    Tav3dMaterialRendererInstance* instance =
        Tav3dMaterialsRenderManager::CreateRendererInstance(nullptr, nullptr, "A", 0);
    Tav3dMaterialsRenderManager::EnableLayer(instance, "DIFFUSE");
    Tav3dMeshMaterialLayer layer;
    layer.uvPlacementIndex = 0;
    Tav3dMeshMaterial mesh;
    mesh.layers = &layer;
    mesh.layerCount = 1;
    mesh.indexCount = 3;
    Tav3dMaterialsRenderManager::BuildProductConfigurations(instance, nullptr, &mesh, 0);
    // The instance gets a bare pointer into this vector, so the vector must not be resized or go
    // out of scope while draws still read it.
    std::vector<uint8_t> block = r->defaultAttributeBlock;
    instance->attributeBlock = block.data();
    TavMatrix placement;
    Tav3dMaterialDrawSources sources;
    // The layer's uvPlacementIndex of 0 picks the single matrix given here; a larger index would
    // need a longer array and count.
    sources.uvPlacementMatrices = &placement;
    sources.uvPlacementMatrixCount = 1;
    // The fake backend appends each draw to this vector. Room for 16 covers the five draws made,
    // so growth of the test's own record is not counted against the engine.
    backend.draws.reserve(16);
    const uint32_t flags = Tav3dMaterialsRenderManager::kDrawUVTransforms | Tav3dMaterialsRenderManager::kDrawSkinned;

    r->draw(instance, sources, mesh, flags);
    const uint64_t newCallsBefore = TavTest::newCalls();
    // The flags already contain kDrawSkinned, so the XOR removes it for i = 1 and 3 and leaves it
    // for 0 and 2. The description has a rigid method only, and the warm-up was skinned, so the
    // rigid path must be free of allocations even on its first run at i = 1.
    for (int32_t i = 0; i < 4; ++i)
        r->draw(instance, sources, mesh, flags ^ (i & 1 ? Tav3dMaterialsRenderManager::kDrawSkinned : 0));
    EXPECT_EQ(TavTest::newCalls() - newCallsBefore, 0u);
    // One warm-up plus four counted draws. Without this check a draw() that returned early would
    // pass the allocation test.
    EXPECT_EQ(backend.draws.size(), 5u);

    // The instance goes before its renderer, and both go before Shutdown(). The backend is a local
    // of this test and so outlives all three calls.
    Tav3dMaterialsRenderManager::DestroyRendererInstance(instance, nullptr, &mesh, 0);
    Tav3dMaterialsRenderManager::DestroyRenderer(r);
    Tav3dMaterialsRenderManager::Shutdown();
}

TEST_F(Tav3dMaterialDrawAllocationTest, ShaderManagerServicesAllocateNothingPerFrame)
{
    tavtest::TempDir dir;
    TavFile::SetResourceDirectory(dir.Str().c_str());
    TavFile::SetDocumentsDirectory(dir.Str().c_str());
    std::filesystem::create_directories(dir.Path() / "cache");
    TavFile::SetCacheDirectory((dir.Path() / "cache").string().c_str());
    ASSERT_EQ(TavFile::InitialiseFileSystem(), 1);
    // The stream is a temporary, so the file is flushed and closed at the end of this statement,
    // before LoadShaderFile() reads it.
    std::ofstream(dir.Path() / "unit.glshad", std::ios::binary)
        << "TavShaders {\nTavVertexShader(VS) {\nattribute vec4 VSPosition;\n"
           "void main() { gl_Position = VSPosition; }\n}\n"
           "TavPixelShader(PS) { void main() { gl_FragColor = vec4(1.0); } }\n}\n"
           "TavTechnique(Lit, VS, None, PS)\n";
    // The shader text declares no uniforms. The names looked up below come from these lists, which
    // must therefore be filled before the technique is made.
    gl.activeAttributes = {"VSPosition"};
    gl.activeUniforms = {{"g_matWVP", GL_FLOAT_MAT4, 1, 7},
                         {"g_tint", GL_FLOAT_VEC4, 1, 8},
                         {"texDiffuse", GL_SAMPLER_2D, 1, 9}};
    TavShaderManager::Initialise(1.0, 1.0);
    {
        // The inner block ends the backend's life before TavShaderManager::Shutdown() is called.
        Tav3dShaderManagerBackend backend;
        // This parameter is looked up without a file and before one is loaded, whereas g_tint and
        // texDiffuse below are looked up in the loaded file. Both kinds are written in each frame.
        TavShaderParameter* wvp = backend.FindParameter(nullptr, "g_matWVP");
        TavShaderFile* file = backend.LoadShaderFile("unit");
        TavShaderTechnique* lit = backend.GetTechnique(file, "Lit", TavShaderKeyValueArray());
        ASSERT_NE(lit, nullptr);
        TavShaderParameter* tint = backend.FindParameter(file, "g_tint");
        TavShaderSamplerInternal* sampler = backend.FindSampler(file, "texDiffuse");
        TavTexture* texture = TavTexture::Create(Tav3dMaterialsRenderManager::GetMemoryId(), nullptr, 8, 8, 1, 3, 0, 0);
        TavIndexBuffer* indices =
            TavIndexBuffer::Create(Tav3dMaterialsRenderManager::GetMemoryId(), 6, 2, TavIndexBuffer::kMemoryOnly);
        // DrawIndexed() takes no buffer, so the indices have to be bound first. Six indices are
        // enough for the two triangles drawn.
        TavGraphicsDevice::SetIndexBuffer(indices);
        gl.recording = false;
        float matrix[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
        float colour[4] = {1, 1, 1, 1};
        const Tav3dSamplerState state;
        // Both values differ from those of the frame before: matrix[12] runs 0, 1, 2, 3, 4 and
        // colour[0] runs 0, 1, 0, 1, 0. An upload can therefore not be skipped as unchanged.
        auto frame = [&](int32_t i) {
            matrix[12] = static_cast<float>(i);
            colour[0] = static_cast<float>(i & 1);
            backend.SetParameter(wvp, matrix, 16, 0);
            backend.SetParameter(tint, colour, 4, 1);
            backend.SetSampler(sampler, kTav3dSamplerTexture, texture, state);
            backend.DrawIndexed(lit, GL_TRIANGLES, 0, 2);
        };
        frame(0);
        const uint64_t newCallsBefore = TavTest::newCalls();
        for (int32_t i = 1; i < 5; ++i)
            frame(i);
        EXPECT_EQ(TavTest::newCalls() - newCallsBefore, 0u);
        gl.recording = true;

        // The buffer is unbound before it is destroyed, and further down the technique is released
        // before the file it came from.
        TavGraphicsDevice::SetIndexBuffer(nullptr);
        TavIndexBuffer::Destroy(indices);
        TavTexture::Destroy(texture);
        backend.ReleaseTechnique(lit);
        backend.UnloadShaderFile(file);
    }
    TavShaderManager::Shutdown();
    TavFile::ShutdownFileSystem();
}

// A whole frame is measured: a shadow pass over three cubes, then a scene pass that uses the
// resulting shadow.
TEST_F(Tav3dMaterialDrawAllocationTest, ShadowAndScenePassesOfAFrameAllocateNothingAfterWarmUp)
{
    Tav3dFakeShaderBackend backend;
    // The frame clears this list at its end, and clear() keeps the capacity, so one reservation
    // serves all frames.
    backend.draws.reserve(256);
    TavShadowMap::CreateResources();
    ASSERT_EQ(Tav3d::Initialise(&backend), 1);
    {
        tavmodel::Model model;
        model.meshes.push_back(tavmodel::MakeCube("cube", 1.0f, -1));
        tavmodel::Scene scene;
        scene.name = "CUBE";
        scene.mesh = 0;
        model.scenes.push_back(scene);
        std::vector<uint8_t> bytes;
        std::string error;
        ASSERT_TRUE(tavmodel::WriteModel(model, &bytes, &error)) << error;
        Tav3dDatabase* db = Tav3dDatabase::CreateFromMemory(nullptr, "frame.bof", bytes, Tav3dDatabase::kFlagPlainFile);
        ASSERT_NE(db, nullptr);
        std::vector<Tav3dInstance*> cubes;
        for (int i = 0; i < 3; ++i) {
            cubes.push_back(db->CreateInstance(nullptr, "CUBE", 0));
            // The cubes stand at x = 0, 1 and 2 with z = -5, around the focus point (0, 0, -5)
            // given to the shadow.
            cubes.back()->worldMatrix.rows[3][0] = static_cast<float>(i);
            cubes.back()->worldMatrix.rows[3][2] = -5.0f;
        }
        Tav3dCamera camera;
        TavMatrix eye;
        eye.rows[2][2] = -1.0f;
        camera.SetFromMatrices(eye, TavMatrix());
        Tav3dShadow* shadow = Tav3dShadow::Create();
        shadow->CreateShadowMap(0, 64, 64);
        Tav3dLighting::GetLight(0).shadowFlag = 1;
        const float direction[4] = {0.3f, -1.0f, 0.2f, 0.0f};
        auto frame = [&] {
            TavGraphicsDevice::BeginRenderBlock();
            Tav3dShadow::SetShadowRenderStates();
            shadow->SetLightDirection(0, direction);
            const float focus[3] = {0, 0, -5};
            shadow->UpdateShadowMatrix(0, focus, 25.0f);
            Tav3dShadow::SetOrthographicProjection(shadow->cascades[0], 10, 10, 1, 100);
            shadow->BeginShadowRender(0);
            for (Tav3dInstance* cube : cubes)
                cube->RenderToShadowMap(Tav3dInstance::kOpaque);
            shadow->EndShadowRender(0);
            Tav3dShadow::RestoreRenderStates();
            Tav3dInstance::SetCamera(&camera);
            // The shadow is made active only for the scene pass, after its map has been rendered,
            // and is taken out again before the frame ends.
            Tav3dShadow::SetActive(shadow);
            for (Tav3dInstance* cube : cubes) {
                cube->UpdateRenderTransform();
                cube->Render(0, Tav3dInstance::kOpaque | Tav3dInstance::kDepthSort);
            }
            Tav3dShadow::SetActive(nullptr);
            TavGraphicsDevice::EndRenderBlock();
            backend.draws.clear();
        };
        // The recorder's own call log allocates; the engine must not.
        gl.recording = false;
        frame();
        const uint64_t newCallsBefore = TavTest::newCalls();
        for (int i = 0; i < 3; ++i)
            frame();
        gl.recording = true;
        EXPECT_EQ(TavTest::newCalls() - newCallsBefore, 0u);

        Tav3dShadow::Destroy(shadow);
        // Instances are destroyed before the database that created them.
        for (Tav3dInstance* cube : cubes)
            Tav3dInstance::Destroy(cube);
        Tav3dDatabase::Destroy(db);
    }
    // The camera set in the frame was a local of the block just closed, so the reference to it is
    // cleared before the engine shuts down.
    Tav3dInstance::SetCamera(nullptr);
    TavGraphicsDevice::ForgetRenderTargets();
    Tav3d::Shutdown();
    TavShadowMap::ReleaseResources();
}

} // namespace
