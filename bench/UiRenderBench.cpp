// The UI kit's RenderMovies of a canvas of 200 rectangles, 20 images and 20
// text lines against drawing the same quads and texts directly through the
// same 2D back end, on a headless Mesa context, in the same run.
//
// Pair (run with --benchmark_filter=Ui): BM_UiRenderMovies vs BM_UiDrawDirect;
// the ratio is the first row's time over the second's (goal: at most 1.3).
// Measure in a Release build: the sanitised Debug build times the checks.

#include "GLContext.h"
#include "TavAppStartUp.h"
#include "TavDraw2D.h"
#include "TavDrawSystem.h"
#include "TavFile.h"
#include "TavFont.h"
#include "TavGraphicsDevice.h"
#include "TavMemory.h"
#include "TavScaleform.h"
#include "TavScaleformRenderBackend.h"
#include "TavShaderManager.h"
#include "TavTexture.h"

#include "platform/flashui/Movie.h"
#include "platform/flashui/Testing.h"

#include <GLES2/gl2.h>
#include <GLES2/gl2ext.h>
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

namespace {

using namespace platform::flashui;

// Builds the scene as JSON by appending 240 child objects, each with a trailing comma, then
// wrapping them in the stage and the export table. The 256 by 480 stage must stay in step with the
// renderbuffer and the screen size set in Setup.
std::string CanvasJson()
{
    std::string children;
    // Twenty columns, 12 units apart: i = 45 gives column 5 and row 2, so x = 60 and y = 24. The
    // last of the ten rows ends at y = 118, clear of the images at 130.
    for (int i = 0; i < 200; ++i)
        children += R"({"type":"rect","name":"r)" + std::to_string(i) + R"(","x":)" + std::to_string(i % 20 * 12) + R"(,"y":)" + std::to_string(i / 20 * 12) +
                    R"(,"w":10,"h":10,"colour":"#FF3A7BD5"},)";
    for (int i = 0; i < 20; ++i)
        children += R"({"type":"image","name":"i)" + std::to_string(i) + R"(","x":)" + std::to_string(i * 12) +
                    R"(,"y":130,"w":10,"h":10,"image":{"export":"pic"}},)";
    // The last line starts at 150 + 19 * 16 = 454 and ends at 470, still inside the stage.
    for (int i = 0; i < 20; ++i)
        children += R"({"type":"text","name":"t)" + std::to_string(i) + R"(","x":0,"y":)" + std::to_string(150 + i * 16) +
                    R"(,"w":200,"h":16,"text":{"value":"Line of text","size":14}},)";
    // Drops the comma after the last child, which JSON does not allow before the closing bracket.
    children.pop_back();
    return R"({"uiMovie":1,"stage":{"width":256,"height":480,"frameRate":30},"exports":[{"name":"pic","width":8,"height":8}],)"
           R"("root":{"type":"clip","children":[)" + children + "]}}";
}

// Members are destroyed in reverse order once the destructor's body has run: the loader goes
// before the file opener whose address it was given, and the context goes last.
struct Setup {
    std::unique_ptr<platform::gl::Context> context;
    testing::MemoryFileOpener files;
    std::unique_ptr<Loader> loader;
    TavScaleformMovie* movie = nullptr;
    TavTexture* texture = nullptr;
    bool ok = false;

    Setup()
    {
        context = platform::gl::Context::Create(platform::gl::Api::GLES2);
        if (!context || !platform::gl::Context::SetCurrent(context.get()))
            return;
        GLuint framebuffer = 0, renderbuffer = 0;
        glGenFramebuffers(1, &framebuffer);
        glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
        glGenRenderbuffers(1, &renderbuffer);
        glBindRenderbuffer(GL_RENDERBUFFER, renderbuffer);
        glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8_OES, 256, 480);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, renderbuffer);
        TavBackBufferDesc desc;
        desc.framebuffer = framebuffer;
        desc.colourRenderbuffer = renderbuffer;
        TavGraphicsDevice::Initialise(desc);
        TavFile::SetResourceDirectory(TAV_BUNDLE_DIR "/");
        TavFile::SetDocumentsDirectory("/tmp");
        TavFile::SetCacheDirectory("/tmp");
        TavFile::InitialiseFileSystem();
        TavShaderManager::Initialise(1.0, 1.0);
        TavDrawSystem::CreateTextResources();
        TavFont::InitialiseCommon();
        TavDrawSystem::CreateResources();
        TavDraw2D::Initialise();
        if (TavScaleform::Initialise(0) != 1)
            return;
        // Stored before Create asks for this name, since the loader reads through the in-memory
        // opener.
        files.files["canvas.gfx"] = CanvasJson();
        LoaderStates states;
        states.fileOpener = &files;
        loader = std::make_unique<Loader>(states);
        TavScaleform::SetLoader(loader.get());
        TavScaleformMovie::SetScreenSize(256, 480);
        TavScaleform* definition = TavScaleform::Create("canvas.gfx");
        static TavMemoryId s_id("UiRenderBench");
        texture = TavTexture::Create(&s_id, "pic", 8, 8, 1, 3, 0, 0);
        // The name matches the export in CanvasJson, so the images draw this 8 by 8 texture; it is
        // swapped in before the movie is made.
        TavScaleform::ReplaceImageWithTexture(definition, "pic", texture);
        movie = TavScaleformMovie::Create(definition, 1);
        TavGraphicsDevice::SetRenderTarget(TavGraphicsDevice::GetScreenDepthBuffer(),
                                           TavGraphicsDevice::GetScreenTarget());
        // Set last, so that every early return above leaves it false and Ready skips the
        // benchmarks.
        ok = movie != nullptr;
    }
    // The kit's textures and fonts go while their context is still there.
    ~Setup()
    {
        if (!context)
            return;
        platform::gl::Context::SetCurrent(context.get());
        TavScaleformMovie::Destroy(movie);
        // Takes the head each time instead of walking the list, because destroying an entry
        // changes the list; the loop relies on Destroy removing it.
        while (auto* n = TavScaleform::GetList().GetHead())
            TavScaleform::Destroy(n->item);
        TavTexture::Destroy(texture);
        TavScaleform::Shutdown();
    }
};

// The function-local static builds the setup on the first call and both benchmarks share it. A
// failed setup is not tried again: each caller gets null and a skipped row.
Setup* Ready(benchmark::State& state)
{
    static Setup s_setup;
    if (!s_setup.ok)
        state.SkipWithError("no headless GL context or draw system");
    return s_setup.ok ? &s_setup : nullptr;
}

void BM_UiRenderMovies(benchmark::State& state)
{
    if (!Ready(state))
        return;
    for (auto _ : state) {
        TavGraphicsDevice::BeginRenderBlock();
        TavScaleform::RenderMovies(1);
        TavGraphicsDevice::EndRenderBlock();
        // Waits for the drawing inside the timed frame; without it the loop could time little more
        // than the issuing of commands.
        glFinish();
    }
}
BENCHMARK(BM_UiRenderMovies);

void BM_UiDrawDirect(benchmark::State& state)
{
    Setup* s = Ready(state);
    if (!s)
        return;
    // The same draws, taken from the movie's captured list, straight to the
    // back end.
    const DisplayList& list = s->movie->GetKitMovie()->GetDisplayHandle();
    TavScaleformRenderBackend& backend = *TavScaleform::GetKitRenderBackend();
    // Wrapped once outside the loop, so its cost is not timed. One handle is enough, as all 20
    // images use the same export.
    const uint32_t wrapped = backend.WrapTexture(s->texture->name, 8, 8);
    for (auto _ : state) {
        TavGraphicsDevice::BeginRenderBlock();
        backend.BeginFrame(list.frame);
        for (const DrawItem& item : list.items) {
            if (item.type == NodeType::Text)
                backend.DrawText(item.font, item.fontSize, item.text, item.corners, item.align, item.argb);
            else
                backend.DrawQuad(item.imageResource ? wrapped : 0, item.corners, item.argb);
        }
        backend.EndFrame();
        TavGraphicsDevice::EndRenderBlock();
        glFinish();
    }
}
BENCHMARK(BM_UiDrawDirect);

} // namespace
