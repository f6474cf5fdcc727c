#include "TavRenderTarget.h"

#include "TavAssert.h"
#include "TavGL.h"
#include "TavGraphicsDevice.h"
#include "internal/TavDeviceState.h"

#include <GLES2/gl2ext.h>

using namespace tavdevice;

namespace {

TavMemoryId& RenderTargetId()
{
    static TavMemoryId s_id("TAV Rendertarget system");
    return s_id;
}

// GL internal format of a colour or depth format, as far as the screen needs.
uint32_t InternalFormat(int32_t format)
{
    switch (format) {
    case 1: return GL_RGB;
    case 14:
    case 16:
    case 20: return GL_RGB565;
    case 15:
    case 17:
    case 21: return GL_RGB5_A1;
    case 66: return GL_DEPTH24_STENCIL8_OES;
    case 67: return GL_DEPTH_COMPONENT16;
    case 76: return GL_RGB8_OES;
    case 3:
    case 77: return GL_RGBA8_OES;
    default: return GL_RGBA8_OES;
    }
}

int32_t DepthBits(int32_t format)
{
    return format == 67 ? 16 : 32;
}

} // namespace

int32_t TavMultisampleSamples(int32_t setting)
{
    if (setting == 0)
        return 0;
    if (setting == 1)
        return 2;
    if (setting == 2)
        return 4;
    return 1;
}

TavRenderTarget* TavRenderTarget::CreateFromExisting(TavMemoryId* memoryId, int32_t format, uint32_t framebuffer,
                                                     uint32_t colourRenderbuffer, int32_t multisample)
{
    auto* target = TAV_NEW(&RenderTargetId()) TavRenderTarget();
    DeviceState& d = Device();
    target->memoryId = memoryId;
    target->format = format;
    target->framebuffer = framebuffer;
    target->colourRenderbuffer = colourRenderbuffer;
    target->width = d.width;
    target->height = d.height;
    target->fromExisting = 1;
    target->drawn = 1;
    target->multisampleDrawn = 1;
    ConstructionFrame frame;
    if (multisample && TavGraphicsDevice::GetCapability(kTavCapMultisampling)) {
        const TavGLFunctions& gl = TavGL();
        gl.GenFramebuffers(1, &target->multisampleFramebuffer);
        gl.BindFramebuffer(GL_FRAMEBUFFER, target->multisampleFramebuffer);
        gl.GenRenderbuffers(1, &target->multisampleRenderbuffer);
        gl.BindRenderbuffer(GL_RENDERBUFFER, target->multisampleRenderbuffer);
        gl.RenderbufferStorageMultisample(GL_RENDERBUFFER, TavMultisampleSamples(multisample), InternalFormat(format),
                                          target->width, target->height);
        gl.FramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER,
                                   target->multisampleRenderbuffer);
        gl.BindFramebuffer(GL_FRAMEBUFFER, 0);
        gl.BindRenderbuffer(GL_RENDERBUFFER, 0);
        target->multisampleActive = 1;
        target->multisample = multisample;
    }
    return target;
}

TavRenderTarget* TavRenderTarget::CreateForScreen(TavMemoryId* memoryId, uint32_t framebuffer,
                                                  uint32_t colourRenderbuffer, int32_t format, int32_t multisample)
{
    return CreateFromExisting(memoryId, format, framebuffer, colourRenderbuffer, multisample);
}

void TavRenderTarget::Destroy(TavRenderTarget* target)
{
    if (!target)
        return;
    TavGraphicsDevice::UnregisterGPUMemory(&target->gpuHandle);
    TavGraphicsDevice::EnterCriticalSection();
    const TavGLFunctions& gl = TavGL();
    if (!target->fromExisting) {
        if (target->framebuffer)
            gl.DeleteFramebuffers(1, &target->framebuffer);
        if (target->colourRenderbuffer)
            gl.DeleteRenderbuffers(1, &target->colourRenderbuffer);
    }
    if (target->multisample) {
        gl.DeleteFramebuffers(1, &target->multisampleFramebuffer);
        gl.DeleteRenderbuffers(1, &target->multisampleRenderbuffer);
    }
    gl.Flush();
    gl.Finish();
    // The device must not keep a binding to a target that is gone.
    if (TavGraphicsDevice::GetBoundColourTarget() == target)
        TavGraphicsDevice::ForgetRenderTargets();
    TavGraphicsDevice::LeaveCriticalSection();
    TAV_DELETE(target);
}

void TavRenderTarget::SetMultisampleActive(TavRenderTarget* target, uint8_t on)
{
    target->multisampleActive = on == 1 && !target->multisampledTexture && target->multisample ? 1 : 0;
}

TavDepthBuffer* TavDepthBuffer::Create(TavMemoryId* memoryId, int32_t width, int32_t height, int32_t format,
                                       int32_t multisample)
{
    auto* buffer = TAV_NEW(&RenderTargetId()) TavDepthBuffer();
    buffer->memoryId = memoryId;
    buffer->format = format;
    buffer->width = width;
    buffer->height = height;
    {
        ConstructionFrame frame;
        const TavGLFunctions& gl = TavGL();
        const uint32_t internal = InternalFormat(format);
        gl.GenRenderbuffers(1, &buffer->renderbuffer);
        gl.BindRenderbuffer(GL_RENDERBUFFER, buffer->renderbuffer);
        gl.RenderbufferStorage(GL_RENDERBUFFER, internal, width, height);
        gl.GenFramebuffers(1, &buffer->framebuffer);
        gl.BindFramebuffer(GL_FRAMEBUFFER, buffer->framebuffer);
        gl.FramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, buffer->renderbuffer);
        if (format == 66)
            gl.FramebufferRenderbuffer(GL_FRAMEBUFFER, GL_STENCIL_ATTACHMENT, GL_RENDERBUFFER, buffer->renderbuffer);
        if (multisample && TavGraphicsDevice::GetCapability(kTavCapMultisampling)) {
            gl.GenRenderbuffers(1, &buffer->multisampleRenderbuffer);
            gl.BindRenderbuffer(GL_RENDERBUFFER, buffer->multisampleRenderbuffer);
            gl.RenderbufferStorageMultisample(GL_RENDERBUFFER, TavMultisampleSamples(multisample), internal, width,
                                              height);
            buffer->multisampleActive = 1;
            buffer->multisample = multisample;
        }
        gl.BindRenderbuffer(GL_RENDERBUFFER, 0);
    }
    TavGraphicsDevice::RegisterGPUMemory(&buffer->gpuHandle, memoryId, width * height * DepthBits(format) / 8);
    return buffer;
}

void TavDepthBuffer::Destroy(TavDepthBuffer* buffer)
{
    if (!buffer)
        return;
    TavGraphicsDevice::UnregisterGPUMemory(&buffer->gpuHandle);
    if (!buffer->borrowed) {
        TavGraphicsDevice::EnterCriticalSection();
        const TavGLFunctions& gl = TavGL();
        if (buffer->renderbuffer)
            gl.DeleteRenderbuffers(1, &buffer->renderbuffer);
        if (buffer->multisampleRenderbuffer)
            gl.DeleteRenderbuffers(1, &buffer->multisampleRenderbuffer);
        if (buffer->framebuffer)
            gl.DeleteFramebuffers(1, &buffer->framebuffer);
        if (buffer->multisampleFramebuffer)
            gl.DeleteFramebuffers(1, &buffer->multisampleFramebuffer);
        gl.Flush();
        gl.Finish();
        TavGraphicsDevice::LeaveCriticalSection();
    }
    if (TavGraphicsDevice::GetBoundDepthBuffer() == buffer)
        TavGraphicsDevice::ForgetRenderTargets();
    TAV_DELETE(buffer);
}

void TavDepthBuffer::SetMultisampleActive(TavDepthBuffer* buffer, uint8_t on)
{
    buffer->multisampleActive = on == 1 && !buffer->multisampledTexture && buffer->multisample ? 1 : 0;
}
