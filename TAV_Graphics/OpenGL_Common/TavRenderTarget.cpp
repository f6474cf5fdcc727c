#include "TavRenderTarget.h"

#include "TavAssert.h"
#include "TavBMP.h"
#include "TavFile.h"
#include "TavImageCodecs.h"
#include "TavTGA.h"
#include "TavGL.h"
#include "TavGraphicsDevice.h"
#include "internal/TavDeviceState.h"

#include <GLES2/gl2ext.h>

#include <cstring>
#include <strings.h>
#include <vector>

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

// Hands the framebuffer binding back to the screen after building a target.
// The screen is a framebuffer object of its own; 0 is the window system's,
// which a surfaceless context has none of.
void BindScreenFramebuffer()
{
    TavGL().BindFramebuffer(GL_FRAMEBUFFER, TavGraphicsDevice::GetScreenFramebuffer());
}

// A multisample colour framebuffer beside a target's own, resolved into it.
void CreateMultisampleColour(TavRenderTarget& target, uint32_t internalFormat, int32_t multisample)
{
    const TavGLFunctions& gl = TavGL();
    gl.GenFramebuffers(1, &target.multisampleFramebuffer);
    gl.BindFramebuffer(GL_FRAMEBUFFER, target.multisampleFramebuffer);
    gl.GenRenderbuffers(1, &target.multisampleRenderbuffer);
    gl.BindRenderbuffer(GL_RENDERBUFFER, target.multisampleRenderbuffer);
    gl.RenderbufferStorageMultisample(GL_RENDERBUFFER, TavMultisampleSamples(multisample), internalFormat,
                                      target.width, target.height);
    gl.FramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, target.multisampleRenderbuffer);
    BindScreenFramebuffer();
    gl.BindRenderbuffer(GL_RENDERBUFFER, 0);
    target.multisampleActive = 1;
    target.multisample = multisample;
}

bool IsDepthFormat(int32_t format)
{
    return format == 66 || format == 67;
}

const char* Extension(const char* path)
{
    const char* dot = path ? std::strrchr(path, '.') : nullptr;
    const char* slash = path ? std::strrchr(path, '/') : nullptr;
    return dot && (!slash || dot > slash) ? dot + 1 : "";
}

int32_t SaveEncoded(const char* path, const std::vector<uint8_t>& file, bool encoded)
{
    if (!encoded || file.empty())
        return 0;
    return TavFile::Save(path, file.data(), static_cast<int32_t>(file.size())) ? 1 : 0;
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
    if (multisample && TavGraphicsDevice::GetCapability(kTavCapMultisampling))
        CreateMultisampleColour(*target, InternalFormat(format), multisample);
    return target;
}

TavRenderTarget* TavRenderTarget::CreateFromTexture(TavMemoryId* memoryId, int32_t format, uint32_t texture,
                                                    int32_t level, int32_t width, int32_t height,
                                                    int32_t multisample)
{
    if (level != 0 && !TavGraphicsDevice::GetCapability(kTavCapRenderToMipLevel))
        TAV_FATAL("render target on mip level %d without render to mip level", level);
    auto* target = TAV_NEW(&RenderTargetId()) TavRenderTarget();
    target->memoryId = memoryId;
    target->format = format;
    target->fromTexture = 1;
    target->width = width;
    target->height = height;
    target->drawn = 1;
    target->multisampleDrawn = 1;
    ConstructionFrame frame;
    const TavGLFunctions& gl = TavGL();
    gl.GenFramebuffers(1, &target->framebuffer);
    gl.BindFramebuffer(GL_FRAMEBUFFER, target->framebuffer);
    // The multisampled render-to-texture attachment is not available through
    // this GL, so the level is always attached plainly; a multisample
    // setting then gets a multisample framebuffer resolved into it.
    gl.FramebufferTexture2D(GL_FRAMEBUFFER, IsDepthFormat(format) ? GL_DEPTH_ATTACHMENT : GL_COLOR_ATTACHMENT0,
                            GL_TEXTURE_2D, texture, level);
    BindScreenFramebuffer();
    if (multisample && TavGraphicsDevice::GetCapability(kTavCapMultisampling))
        CreateMultisampleColour(*target, format == 3 ? InternalFormat(77) : InternalFormat(format), multisample);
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

TavDepthBuffer* TavDepthBuffer::CreateFromTexture(TavMemoryId* memoryId, int32_t format, uint32_t texture,
                                                  int32_t width, int32_t height, int32_t multisample)
{
    auto* buffer = TAV_NEW(&RenderTargetId()) TavDepthBuffer();
    buffer->memoryId = memoryId;
    buffer->format = format;
    buffer->width = width;
    buffer->height = height;
    buffer->depthTexture = 1;
    buffer->textureName = texture;
    ConstructionFrame frame;
    const TavGLFunctions& gl = TavGL();
    gl.GenFramebuffers(1, &buffer->framebuffer);
    gl.BindFramebuffer(GL_FRAMEBUFFER, buffer->framebuffer);
    if (TavGraphicsDevice::GetCapability(kTavCapDepthTextures)) {
        gl.FramebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_TEXTURE_2D, texture, 0);
        if (format == 66)
            gl.FramebufferTexture2D(GL_FRAMEBUFFER, GL_STENCIL_ATTACHMENT, GL_TEXTURE_2D, texture, 0);
    }
    if (multisample && TavGraphicsDevice::GetCapability(kTavCapMultisampling)) {
        gl.GenRenderbuffers(1, &buffer->multisampleRenderbuffer);
        gl.BindRenderbuffer(GL_RENDERBUFFER, buffer->multisampleRenderbuffer);
        gl.RenderbufferStorageMultisample(GL_RENDERBUFFER, TavMultisampleSamples(multisample), InternalFormat(format),
                                          width, height);
        gl.BindRenderbuffer(GL_RENDERBUFFER, 0);
        buffer->multisampleActive = 1;
        buffer->multisample = multisample;
    }
    BindScreenFramebuffer();
    // The texture accounts for the memory.
    return buffer;
}

TavDepthBuffer* TavDepthBuffer::CreateFromTexture(TavMemoryId* memoryId, int32_t format, const uint32_t* texture,
                                                  int32_t width, int32_t height, int32_t multisample)
{
    return CreateFromTexture(memoryId, format, texture ? *texture : 0, width, height, multisample);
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

int32_t TavRenderTarget::SaveToFile(TavRenderTarget* target, const char* path, float jpegQuality, uint8_t pngAlpha)
{
    const char* extension = Extension(path);
    enum class Kind { Tga, Bmp, Jpeg, Png } kind;
    if (strcasecmp(extension, "tga") == 0)
        kind = Kind::Tga;
    else if (strcasecmp(extension, "bmp") == 0)
        kind = Kind::Bmp;
    else if (strcasecmp(extension, "jpg") == 0 || strcasecmp(extension, "jpeg") == 0)
        kind = Kind::Jpeg;
    else if (strcasecmp(extension, "png") == 0)
        kind = Kind::Png;
    else
        TAV_FATAL("cannot save a render target as \"%s\": unknown extension", path ? path : "(null)");
    const int32_t width = target->width, height = target->height;
    if (width <= 0 || height <= 0)
        return 0;
    target->readBackPitch = width * 4;
    const size_t bytes = static_cast<size_t>(width) * 4 * static_cast<size_t>(height);
    target->readBackBuffer =
        static_cast<uint8_t*>(TAV_MEMORY_ALLOCATE(TavHeap::GetDefaultVirtualHeap(), &RenderTargetId(), bytes, 16, 0));
    if (!target->readBackBuffer) {
        target->readBackPitch = -1;
        return 0;
    }
    {
        TavGraphicsLock lock;
        TavSavedRenderTargets saved;
        TavGraphicsDevice::SaveRenderTargets(saved);
        TavGraphicsDevice::SetRenderTarget(nullptr, target);
        TavGL().ReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, target->readBackBuffer);
        TavGraphicsDevice::RestoreRenderTargets(saved);
    }
    target->locked = 1;
    uint8_t* pixels = target->readBackBuffer;
    for (size_t i = 0; i < bytes; i += 4) {
        const uint8_t red = pixels[i];
        pixels[i] = pixels[i + 2];
        pixels[i + 2] = red;
    }
    const int32_t pitch = target->readBackPitch;
    int32_t result = 0;
    switch (kind) {
    case Kind::Tga: result = TavTGA::SaveTGAImage(path, width, height, pitch, pixels, true, pngAlpha != 0); break;
    case Kind::Bmp: result = TavBMP::SaveBMPImage(path, width, height, pitch, pixels, 0, 1, 2); break;
    case Kind::Jpeg: result = SaveAsJPGFile(path, jpegQuality, width, height, pitch, pixels); break;
    case Kind::Png: result = SaveAsPNGFile(path, pngAlpha, width, height, pitch, pixels); break;
    }
    TavMemory::Free(TavHeap::GetDefaultVirtualHeap(), &RenderTargetId(), target->readBackBuffer);
    target->readBackBuffer = nullptr;
    target->locked = 0;
    target->readBackPitch = -1;
    return result ? 1 : 0;
}

int32_t TavRenderTarget::SaveAsJPGFile(const char* path, float quality, int32_t width, int32_t height, int32_t pitch,
                                       const uint8_t* bgra)
{
    std::vector<uint8_t> file;
    const bool encoded =
        TavJPEG::EncodeBGRA(file, width, height, pitch, bgra, TavJPEG::QualityFromFraction(quality));
    return SaveEncoded(path, file, encoded);
}

int32_t TavRenderTarget::SaveAsPNGFile(const char* path, uint8_t alpha, int32_t width, int32_t height, int32_t pitch,
                                       const uint8_t* bgra)
{
    std::vector<uint8_t> file;
    const bool encoded = TavPNG::EncodeBGRA(file, width, height, pitch, bgra, alpha != 0);
    return SaveEncoded(path, file, encoded);
}
