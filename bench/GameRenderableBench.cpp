// The renderables' frame for 200 world-object renderers (one cube instance
// each, no physics), drawn on Mesa through the 3D system, against a plain
// loop that brings the same 200 instances' drawing transforms up to date and
// draws them with the same states, in the same run.
//
// Pair (run with --benchmark_filter=Renderables):
//   BM_RenderablesUpdateAndRender   GameRenderable::UpdateAll + RenderAll
//   BM_RenderablesPlainLoop         for each instance: UpdateRenderTransform,
//                                   Render (opaque), states set once
// The ratio is the first row's time over the second's: the renderables'
// bookkeeping (global lists, offset matrix, per-pass states) over the bare
// instance draws. Both finish the frame with glFinish. Measure in a Release
// build.

#include "GLContext.h"
#include "Renderable/GameRenderable.h"
#include "Renderable/RenderObject/GameRenderObject.h"
#include "Tav3d.h"
#include "Tav3dCamera.h"
#include "Tav3dDatabase.h"
#include "Tav3dInstance.h"
#include "Tav3dLighting.h"
#include "TavAppStartUp.h"
#include "TavFile.h"
#include "TavGraphicsDevice.h"
#include "TavModelWriter.h"
#include "TavRenderStates.h"
#include "TavShaderManager.h"

#include <GLES2/gl2.h>
#include <GLES2/gl2ext.h>
#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

namespace {

constexpr int kSide = 256;
constexpr int kObjects = 200;

struct Scene {
    std::unique_ptr<platform::gl::Context> context;
    GLuint framebuffer = 0, colour = 0;
    Tav3dDatabase* database = nullptr;
    std::vector<GameRenderObject*> renderers;
    std::vector<Tav3dInstance*> instances;
    Tav3dCamera camera;
    bool ready = false;

    Scene()
    {
        context = platform::gl::Context::Create(platform::gl::Api::GLES2);
        if (!context || !platform::gl::Context::SetCurrent(context.get()))
            return;
        glGenFramebuffers(1, &framebuffer);
        glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
        glGenRenderbuffers(1, &colour);
        glBindRenderbuffer(GL_RENDERBUFFER, colour);
        glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8_OES, kSide, kSide);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, colour);
        TavBackBufferDesc desc;
        desc.framebuffer = framebuffer;
        desc.colourRenderbuffer = colour;
        desc.depthFormat = 66;
        TavGraphicsDevice::Initialise(desc);
        TavFile::SetResourceDirectory(TAV_CONTENT_DIR);
        const std::string cache = "/tmp/tav_renderable_bench_cache";
        TavFile::SetCacheDirectory(cache.c_str());
        TavFile::SetDocumentsDirectory(cache.c_str());
        TavFile::InitialiseFileSystem();
        TavShaderManager::Initialise(1.0, 1.0);
        Tav3d::Initialise();

        tavmodel::Model model;
        model.meshes.push_back(tavmodel::MakeCube("cube", 0.5f, -1));
        tavmodel::Scene scene;
        scene.name = "ENVIRONMENT";
        scene.mesh = 0;
        model.scenes.push_back(scene);
        std::vector<uint8_t> bytes;
        std::string error;
        if (!tavmodel::WriteModel(model, &bytes, &error))
            return;
        database = Tav3dDatabase::CreateFromMemory(nullptr, "bench.bof", bytes, Tav3dDatabase::kFlagPlainFile);
        if (!database)
            return;
        for (int i = 0; i < kObjects; ++i) {
            auto* renderer = new GameRenderObject(database, nullptr, true, "bench");
            TavMatrix world;
            world.rows[3][0] = -9.5f + static_cast<float>(i % 20);
            world.rows[3][2] = -9.5f + static_cast<float>(i / 20) * 2.0f;
            renderer->SetMatrix(world);
            renderer->ready = 1;
            renderers.push_back(renderer);
            instances.push_back(renderer->GetFirstInstance(0));
        }
        Tav3dLight4& key = Tav3dLighting::GetLight(0);
        key.direction[1] = -1.0f;
        key.colour[0] = key.colour[1] = key.colour[2] = 0.8f;
        Tav3dLighting::MarkChanged();
        TavMatrix frame, projection;
        frame.rows[1][1] = 0.0f;
        frame.rows[1][2] = -1.0f; // up: -z
        frame.rows[2][1] = -1.0f; // looking down
        frame.rows[2][2] = 0.0f;
        frame.rows[3][1] = 30.0f;
        projection.rows[0][0] = projection.rows[1][1] = 1.0f / 12.0f;
        projection.rows[2][2] = 1.0f / (1.0f - 100.0f);
        projection.rows[3][2] = 1.0f / (1.0f - 100.0f);
        camera.SetFromMatrices(frame, projection);
        ready = true;
    }

    ~Scene()
    {
        for (GameRenderObject* renderer : renderers)
            delete renderer;
        Tav3dDatabase::Destroy(database);
        if (context) {
            Tav3d::Shutdown();
            TavShaderManager::Shutdown();
            TavFile::ShutdownFileSystem();
            TavGraphicsDevice::Shutdown();
            glDeleteRenderbuffers(1, &colour);
            glDeleteFramebuffers(1, &framebuffer);
            platform::gl::Context::SetCurrent(nullptr);
        }
    }

    void Begin()
    {
        TavGraphicsDevice::BeginRenderBlock();
        TavGraphicsDevice::SetRenderTarget(TavGraphicsDevice::GetScreenDepthBuffer(),
                                           TavGraphicsDevice::GetScreenTarget());
        TavGraphicsDevice::SetViewport(0, 0, kSide, kSide);
        static constexpr float kBlack[4] = {0, 0, 0, 1};
        TavGraphicsDevice::Clear(kBlack, 1.0f, 0);
        Tav3dInstance::SetCamera(&camera);
    }

    void End()
    {
        Tav3dInstance::SetCamera(nullptr);
        TavGraphicsDevice::EndRenderBlock();
        glFinish();
    }
};

Scene& TheScene()
{
    static Scene scene;
    return scene;
}

void BM_RenderablesUpdateAndRender(benchmark::State& state)
{
    Scene& scene = TheScene();
    if (!scene.ready) {
        state.SkipWithError("no headless GL context or 3D system");
        return;
    }
    for (auto _ : state) {
        scene.Begin();
        GameRenderable::UpdateAll(1.0f / 30.0f);
        GameRenderable::RenderAll();
        scene.End();
    }
    state.SetItemsProcessed(state.iterations() * kObjects);
}
BENCHMARK(BM_RenderablesUpdateAndRender)->Unit(benchmark::kMicrosecond);

void BM_RenderablesPlainLoop(benchmark::State& state)
{
    Scene& scene = TheScene();
    if (!scene.ready) {
        state.SkipWithError("no headless GL context or 3D system");
        return;
    }
    for (auto _ : state) {
        scene.Begin();
        TavRenderStates saved;
        TavGraphicsDevice::GetRenderStates(saved);
        TavGraphicsDevice::SetBlend(0);
        TavGraphicsDevice::SetDepthTest(1);
        TavGraphicsDevice::SetDepthWrite(1);
        TavGraphicsDevice::SetDepthFunction(GL_LEQUAL);
        TavGraphicsDevice::SetCullMode(0);
        for (Tav3dInstance* instance : scene.instances) {
            instance->UpdateRenderTransform();
            instance->Render(0, Tav3dInstance::kOpaque);
        }
        TavGraphicsDevice::SetRenderStates(saved);
        scene.End();
    }
    state.SetItemsProcessed(state.iterations() * kObjects);
}
BENCHMARK(BM_RenderablesPlainLoop)->Unit(benchmark::kMicrosecond);

} // namespace
