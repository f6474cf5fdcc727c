#include "TavScreen.h"

#include "TavGL.h"
#include "TavGraphicsDevice.h"
#include "TavRenderTarget.h"

#include <GLES2/gl2.h>
#include <GLES2/gl2ext.h>

namespace {

struct ScreenState {
    int32_t width = 0;
    int32_t height = 0;
    TavRenderTarget* defaultTarget = nullptr;
    TavRenderTarget* currentTarget = nullptr;
};

ScreenState& Screen()
{
    static ScreenState s_screen;
    return s_screen;
}

} // namespace

void TavScreen::Initialise()
{
    ScreenState& screen = Screen();
    screen.width = TavGraphicsDevice::GetScreenWidth();
    screen.height = TavGraphicsDevice::GetScreenHeight();
    screen.defaultTarget = TavGraphicsDevice::GetScreenTarget();
    screen.currentTarget = screen.defaultTarget;
    // The depth buffer is the device's, made when a pass first binds it.
    // The application never binds a framebuffer of its own here, so no
    // wrappers of foreign framebuffers exist to be dropped.
}

void TavScreen::BeginRender()
{
    ScreenState& screen = Screen();
    TavGraphicsDevice::BeginRenderBlock();
    // Vertex array, buffers, attribute arrays, texture units (unit 0 left
    // active) and the dither state, whatever the application left bound.
    TavGraphicsDevice::InvalidateStateCache();
    TavGraphicsDevice::ForgetRenderTargets();
    if (screen.currentTarget)
        TavRenderTarget::SetMultisampleActive(screen.currentTarget, 1);
    if (TavDepthBuffer* depth = TavGraphicsDevice::GetScreenDepthBufferIfMade())
        TavDepthBuffer::SetMultisampleActive(depth, 1);
    screen.currentTarget = screen.defaultTarget;
    {
        TavGraphicsLock lock;
        Bind(TavGraphicsDevice::GetScreenDepthBufferIfMade());
    }
    TavGraphicsDevice::EndRenderBlock();
}

void TavScreen::EndRender()
{
    TavGraphicsLock lock;
    TavGraphicsDevice::BeginRenderBlock();
    Bind(TavGraphicsDevice::GetScreenDepthBufferIfMade());
    if (TavGraphicsDevice::GetCapability(kTavCapFramebufferDiscard) && TavGL().DiscardFramebufferEXT) {
        static const GLenum kAttachments[2] = {GL_DEPTH_ATTACHMENT, GL_STENCIL_ATTACHMENT};
        TavGL().DiscardFramebufferEXT(GL_DRAW_FRAMEBUFFER_APPLE, 2, kAttachments);
    }
    TavGraphicsDevice::EndRenderBlock();
}

void TavScreen::Bind(TavDepthBuffer* depth)
{
    ScreenState& screen = Screen();
    TavGraphicsDevice::SetRenderTarget(depth, screen.currentTarget);
    TavGraphicsDevice::SetViewport(0, 0, screen.width, screen.height);
}

void TavScreen::SetAsRenderTarget()
{
    Bind(TavGraphicsDevice::GetScreenDepthBuffer());
}

void TavScreen::SetAsColourTarget()
{
    Bind(nullptr);
}

void TavScreen::ResolveMultisample()
{
    SetAsRenderTarget();
    TavGraphicsDevice::ResolveMultisample();
}

TavRenderTarget* TavScreen::GetCurrentTarget()
{
    return Screen().currentTarget;
}

TavDepthBuffer* TavScreen::GetDepthBuffer()
{
    return TavGraphicsDevice::GetScreenDepthBuffer();
}

int32_t TavScreen::GetWidth()
{
    return Screen().width;
}

int32_t TavScreen::GetHeight()
{
    return Screen().height;
}
