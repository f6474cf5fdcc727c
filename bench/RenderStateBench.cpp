// The graphics device's render-state apply against issuing the GL calls
// directly, on a headless Mesa context, in the same run.
//
// Pairs to compare (run with --benchmark_filter=State):
//   nothing changed: BM_StateApplyUnchanged  vs BM_StateDirectAll
//                    (a renderer without a cache sends its whole state)
//   one change:      BM_StateApplyOneChange  vs BM_StateDirectOneChange
//                    (blend toggled each call: one GL call either way)
// The ratio of a pair is the device row's time over the direct row's time.
// Measure in a Release build: the sanitised Debug build times the checks.

#include "GLContext.h"
#include "TavAppStartUp.h"
#include "TavGraphicsDevice.h"

#include <GLES2/gl2.h>
#include <GLES2/gl2ext.h>
#include <benchmark/benchmark.h>

#include <memory>

namespace {

// One context and device for the whole run.
struct Setup {
    std::unique_ptr<platform::gl::Context> context;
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
        glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8_OES, 64, 64);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, renderbuffer);
        TavBackBufferDesc desc;
        desc.framebuffer = framebuffer;
        desc.colourRenderbuffer = renderbuffer;
        TavGraphicsDevice::Initialise(desc);
        TavGraphicsDevice::EnterCriticalSection();
        TavGraphicsDevice::SetRenderTarget(TavGraphicsDevice::GetScreenDepthBuffer(),
                                           TavGraphicsDevice::GetScreenTarget());
        TavGraphicsDevice::ApplyRenderStates();
        ok = true;
    }
};

bool Ready(benchmark::State& state)
{
    static Setup s_setup;
    if (!s_setup.ok)
        state.SkipWithError("no headless GL context");
    return s_setup.ok;
}

void BM_StateApplyUnchanged(benchmark::State& state)
{
    if (!Ready(state))
        return;
    for (auto _ : state) {
        // What a draw sets before it draws, all of it already in place.
        TavGraphicsDevice::SetBlend(0);
        TavGraphicsDevice::SetDepthTest(0);
        TavGraphicsDevice::SetColourMask(15);
        TavGraphicsDevice::ApplyRenderStates();
    }
}
BENCHMARK(BM_StateApplyUnchanged);

void BM_StateDirectAll(benchmark::State& state)
{
    if (!Ready(state))
        return;
    for (auto _ : state) {
        glDisable(GL_BLEND);
        glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ZERO);
        glBlendEquationSeparate(GL_FUNC_ADD, GL_FUNC_ADD);
        glEnable(GL_CULL_FACE);
        glCullFace(GL_BACK);
        glDisable(GL_DEPTH_TEST);
        glDepthMask(GL_FALSE);
        glDepthFunc(GL_LEQUAL);
        glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
        glViewport(0, 0, 64, 64);
    }
}
BENCHMARK(BM_StateDirectAll);

void BM_StateApplyOneChange(benchmark::State& state)
{
    if (!Ready(state))
        return;
    uint8_t on = 0;
    for (auto _ : state) {
        on ^= 1;
        TavGraphicsDevice::SetBlend(on);
        TavGraphicsDevice::ApplyRenderStates();
    }
    TavGraphicsDevice::SetBlend(0);
    TavGraphicsDevice::ApplyRenderStates();
}
BENCHMARK(BM_StateApplyOneChange);

void BM_StateDirectOneChange(benchmark::State& state)
{
    if (!Ready(state))
        return;
    bool on = false;
    for (auto _ : state) {
        on = !on;
        if (on)
            glEnable(GL_BLEND);
        else
            glDisable(GL_BLEND);
    }
    glDisable(GL_BLEND);
}
BENCHMARK(BM_StateDirectOneChange);

} // namespace
