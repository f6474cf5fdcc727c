#include "TavTexture.h"

#include "TavAssert.h"
#include "TavGL.h"
#include "TavGraphicsDevice.h"
#include "internal/TavDeviceState.h"

#include <GLES2/gl2ext.h>

#include <cstring>

namespace {

TavMemoryId& TextureId()
{
    static TavMemoryId s_id("TAV Texture system");
    return s_id;
}

bool IsPowerOfTwo(int32_t v)
{
    return v > 0 && (v & (v - 1)) == 0;
}

// Texture work binds on unit 0 directly and leaves texture 0 there, which is
// what the unit cache then says.
void BindOnUnitZero(uint32_t name)
{
    tavdevice::DeviceState& d = tavdevice::Device();
    if (d.activeUnit != GL_TEXTURE0) {
        d.activeUnit = GL_TEXTURE0;
        TavGL().ActiveTexture(GL_TEXTURE0);
    }
    TavGL().BindTexture(GL_TEXTURE_2D, name);
}

void UnbindUnitZero()
{
    TavGL().BindTexture(GL_TEXTURE_2D, 0);
    tavdevice::Device().units[0] = nullptr;
}

} // namespace

TavTexture* TavTexture::Create(TavMemoryId* memoryId, const char*, int32_t width, int32_t height, int32_t levels,
                               int32_t format, int32_t usage, int32_t)
{
    if (format != 3 || levels != 1 || usage != 0 || width <= 0 || height <= 0 || width > 8192 || height > 8192)
        TAV_FATAL("texture %dx%d, %d levels, format %d, usage %d is not available yet", width, height, levels, format,
                  usage);
    auto* texture = TAV_NEW(&TextureId()) TavTexture();
    texture->memoryId = memoryId;
    texture->format = format;
    texture->width = width;
    texture->height = height;
    texture->levelCount = levels;
    texture->usage = usage;
    texture->notPowerOfTwo = !IsPowerOfTwo(width) || !IsPowerOfTwo(height);

    TavGraphicsDevice::EnterCriticalSection();
    const TavGLFunctions& gl = TavGL();
    gl.GenTextures(1, &texture->name);
    BindOnUnitZero(texture->name);
    gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    texture->wrapS = texture->wrapT = texture->wrapR = GL_CLAMP_TO_EDGE;
    texture->maxLevel = levels - 1;
    if (TavGraphicsDevice::GetCapability(kTavCapTextureMaxLevel))
        gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL_APPLE, texture->maxLevel);
    gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    texture->magFilter = texture->minFilter = GL_LINEAR;
    gl.TexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    UnbindUnitZero();
    TavGraphicsDevice::RegisterGPUMemory(&texture->gpuHandle, memoryId, width * height * 4);
    TavGraphicsDevice::LeaveCriticalSection();
    texture->created = 1;
    return texture;
}

void TavTexture::Destroy(TavTexture* texture)
{
    if (!texture)
        return;
    TavGraphicsDevice::EnterCriticalSection();
    TavGraphicsDevice::UnbindAllTextures(texture);
    TavGL().DeleteTextures(1, &texture->name);
    TavGraphicsDevice::UnregisterGPUMemory(&texture->gpuHandle);
    TavGL().Flush();
    TavGL().Finish();
    TavGraphicsDevice::LeaveCriticalSection();
    if (texture->lockBuffer)
        TavMemory::Free(TavHeap::GetDefaultVirtualHeap(), &TextureId(), texture->lockBuffer);
    TAV_DELETE(texture);
}

void* TavTexture::Lock(int32_t level)
{
    if (level != 0 || locked)
        TAV_FATAL("texture lock of level %d (locked %d)", level, locked);
    const size_t bytes = static_cast<size_t>(width) * static_cast<size_t>(height) * 4;
    const size_t size = bytes < 512 ? 512 : bytes;
    lockBuffer =
        static_cast<uint8_t*>(TAV_MEMORY_ALLOCATE(TavHeap::GetDefaultVirtualHeap(), &TextureId(), size, 16, 1));
    if (!lockBuffer)
        return nullptr;
    std::memset(lockBuffer, 0xFF, size);
    locked = 1;
    lockedLevel = level;
    lockPitch = width * 4;
    return lockBuffer;
}

void TavTexture::Unlock()
{
    if (!locked)
        return;
    TavGraphicsDevice::EnterCriticalSection();
    const TavGLFunctions& gl = TavGL();
    BindOnUnitZero(name);
    gl.TexImage2D(GL_TEXTURE_2D, lockedLevel, GL_RGBA, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, lockBuffer);
    UnbindUnitZero();
    TavGraphicsDevice::LeaveCriticalSection();
    TavMemory::Free(TavHeap::GetDefaultVirtualHeap(), &TextureId(), lockBuffer);
    lockBuffer = nullptr;
    locked = 0;
    lockedLevel = -1;
    lockPitch = 0;
}

void TavTexture::SetDebugLabel(const char* label)
{
    if (label && TavGL().LabelObjectEXT && TavGraphicsDevice::GetGLExtensionSupported("GL_EXT_debug_label")) {
        TavGraphicsDevice::EnterCriticalSection();
        TavGL().LabelObjectEXT(GL_TEXTURE, name, 0, label);
        TavGraphicsDevice::LeaveCriticalSection();
    }
}
