/*
 * Creates GL textures empty or from files, uploads their levels, and hands them to shader
 * samplers. CreateFromFile picks one of three paths by extension: PVR, DDS, or an image decoded to
 * RGBA and converted if another format is asked for. The GL work runs under the graphics lock, and
 * the creation paths end in Finish, which accounts the memory and marks the texture created. The
 * filter and wrap fields mirror the state of the GL object, so later setters can skip calls that
 * change nothing. A file that cannot be used is reported and gives null, whereas bad arguments to
 * Create, Lock or LockFromBuffer are fatal.
 */
#include "TavTexture.h"

#include "TavAssert.h"
#include "TavDDS.h"
#include "TavDebug.h"
#include "TavDrawSystem.h"
#include "TavFile.h"
#include "TavGL.h"
#include "TavGraphicsDevice.h"
#include "TavImageCodecs.h"
#include "TavImageConvert.h"
#include "TavPVR.h"
#include "TavRenderTarget.h"
#include "TavShaderManager.h"
#include "TavRGBAImage.h"
#include "TavTGA.h"
#include "internal/TavTextureUpload.h"

#include <GLES2/gl2ext.h>

#include <cstring>
#include <strings.h>

#ifndef GL_TEXTURE_COMPARE_MODE_EXT
// Fallbacks for GL headers that do not declare the shadow sampler extension's names;
// SetCompareMode needs both.
#define GL_TEXTURE_COMPARE_MODE_EXT 0x884C
#endif
#ifndef GL_TEXTURE_COMPARE_FUNC_EXT
#define GL_TEXTURE_COMPARE_FUNC_EXT 0x884D
#endif

using tavtexture::BindOnUnitZero;
using tavtexture::UnbindUnitZero;

namespace {

TavMemoryId& TextureId()
{
    static TavMemoryId s_id("TAV Texture system");
    return s_id;
}

TavMemoryId& DDSId()
{
    static TavMemoryId s_id("DDS API");
    return s_id;
}

// Longest side Create accepts, in texels; a larger one is fatal there.
constexpr int32_t kMaxSide = 16384;

bool IsPowerOfTwo(int32_t v)
{
    // A power of two has a single bit set, so clearing the lowest bit leaves zero: 64 & 63 is 0,
    // but 96 & 95 is 64. The first test keeps zero and negative sides out.
    return v > 0 && (v & (v - 1)) == 0;
}

// Side length of a mip level, never below 1: a side of 256 is 32 at level 3, and a side of 4 is 1
// from level 2 on. The level test keeps the shift within the width of the type, since a larger
// shift is undefined.
int32_t Shifted(int32_t side, int32_t level)
{
    const int32_t v = level < 31 ? side >> level : 0;
    return v > 0 ? v : 1;
}

// A heap block that frees itself.
class Buffer {
public:
    // The allocation may fail, in which case Data() is null; callers test it before use.
    Buffer(TavMemoryId* id, size_t bytes) : m_id(id)
    {
        m_data = static_cast<uint8_t*>(TAV_MEMORY_ALLOCATE(TavHeap::GetDefaultVirtualHeap(), id, bytes, 16, 0));
    }
    ~Buffer()
    {
        if (m_data)
            TavMemory::Free(TavHeap::GetDefaultVirtualHeap(), m_id, m_data);
    }
    // A copy would free the same block a second time.
    Buffer(const Buffer&) = delete;
    Buffer& operator=(const Buffer&) = delete;
    uint8_t* Data() { return m_data; }

private:
    TavMemoryId* m_id;
    uint8_t* m_data = nullptr;
};

// Size for the memory accounting only, not for uploads. Bits are multiplied before the division by
// 8, so formats below one byte per pixel count properly: a 4x4 level at 4 bits is 8 bytes. A 1x1
// level at 4 bits rounds down to 0. At 32 bits, a 4x4 texture with three levels counts 64 + 16 + 4
// = 84 bytes.
int64_t AccountedBytes(int32_t format, int32_t width, int32_t height, int32_t levels)
{
    int64_t total = 0;
    const int64_t bits = TavGraphicsDevice::GetTextureBitsPerPixel(format);
    for (int32_t i = 0; i < levels; ++i)
        total += static_cast<int64_t>(Shifted(width, i)) * Shifted(height, i) * bits / 8;
    return total;
}

// Uploads one level of the bound GL_TEXTURE_2D in the texture's format.
void UploadLevel(int32_t format, int32_t level, int32_t width, int32_t height, const void* data)
{
    // The caller holds the graphics lock and has bound the texture. For an uncompressed format,
    // null data allocates the level and leaves its contents undefined, which is how Create
    // reserves storage.
    const TavGLFunctions& gl = TavGL();
    const uint64_t bytes = TavGraphicsDevice::GetTextureLevelBytes(format, width, height);
    if (TavGraphicsDevice::IsCompressedTextureFormat(format)) {
        gl.CompressedTexImage2D(GL_TEXTURE_2D, level, TavGraphicsDevice::GetTextureInternalFormat(format), width,
                                height, 0, static_cast<GLsizei>(bytes), data);
        return;
    }
    const uint32_t glFormat = TavGraphicsDevice::GetTextureGLFormat(format);
    // OpenGL ES 2 depth textures take the same unsized name as internal format and as format.
    const uint32_t internal =
        TavGraphicsDevice::IsDepthTextureFormat(format) ? glFormat : TavGraphicsDevice::GetTextureInternalFormat(format);
    // GL assumes rows padded to the unpack alignment, so the alignment has to fit this format's
    // row pitch or rows after the first would be read from the wrong offset. The object must stay
    // alive until TexImage2D has read the data.
    tavtexture::UnpackAlignment alignment(TavGraphicsDevice::GetTextureRowPitch(format, width));
    gl.TexImage2D(GL_TEXTURE_2D, level, static_cast<GLint>(internal), width, height, 0, glFormat,
                  TavGraphicsDevice::GetTextureGLType(format), data);
}

// The texture must be bound to GL_TEXTURE_2D. The cached field has to match the GL object, because
// an equal value skips the GL call; a field changed without its GL call would leave the two apart.
void SetParameter(uint32_t& cached, GLenum name, uint32_t value)
{
    if (cached != value) {
        cached = value;
        TavGL().TexParameteri(GL_TEXTURE_2D, name, static_cast<GLint>(value));
    }
}

// Wraps, filters and the maximum level of a freshly loaded texture (bound).
void SetLoadedParameters(TavTexture& texture, uint32_t magnification, uint32_t minification)
{
    // Core OpenGL ES 2 treats a texture with other than power-of-two sides as incomplete unless it
    // is clamped, and an incomplete texture samples as black.
    const uint32_t wrap = texture.notPowerOfTwo ? GL_CLAMP_TO_EDGE : GL_REPEAT;
    SetParameter(texture.wrapS, GL_TEXTURE_WRAP_S, wrap);
    SetParameter(texture.wrapT, GL_TEXTURE_WRAP_T, wrap);
    // Recorded for samplers only; a 2D texture has no third coordinate to wrap.
    texture.wrapR = wrap;
    SetParameter(texture.magFilter, GL_TEXTURE_MAG_FILTER, magnification);
    SetParameter(texture.minFilter, GL_TEXTURE_MIN_FILTER, minification);
    // levelCount must be final before this runs. Three levels give a maximum level of 2.
    texture.maxLevel = texture.levelCount - 1;
    if (TavGraphicsDevice::GetCapability(kTavCapTextureMaxLevel))
        TavGL().TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL_APPLE, texture.maxLevel);
}

// Fills in the record only. No GL object exists yet: the caller supplies the name, uploads the
// levels and calls Finish.
TavTexture* NewTexture(TavMemoryId* memoryId, int32_t format, int32_t width, int32_t height, int32_t levels)
{
    auto* texture = TAV_NEW(&TextureId()) TavTexture();
    texture->memoryId = memoryId;
    texture->format = format;
    texture->width = width;
    texture->height = height;
    texture->levelCount = levels;
    texture->usage = 0;
    texture->notPowerOfTwo = !IsPowerOfTwo(width) || !IsPowerOfTwo(height);
    return texture;
}

// Call last, once format, sides and levelCount are final, because the registered size is computed
// from them.
void Finish(TavTexture& texture)
{
    TavGraphicsDevice::RegisterGPUMemory(
        &texture.gpuHandle, texture.memoryId,
        static_cast<int32_t>(AccountedBytes(texture.format, texture.width, texture.height, texture.levelCount)));
    texture.created = 1;
}

// Returns null so that a loader can report and leave in one statement. The reason may be null when
// a decoder gave none.
TavTexture* Refuse(const char* path, const char* reason)
{
    TavDebug::Printf("texture \"%s\" refused: %s", path ? path : "(memory)", reason ? reason : "unknown error");
    return nullptr;
}

// ---- single-level images -----------------------------------------------------

TavTexture* CreateFromRGBA(TavMemoryId* memoryId, const char* path, const TavRGBAImage& image,
                           int32_t requestedFormat)
{
    // Formats 78 and 80 are stored as plain format 3, the decoded image's own layout, so they need
    // no conversion.
    const int32_t format = (requestedFormat == 78 || requestedFormat == 80) ? 3 : requestedFormat;
    uint8_t* converted = nullptr;
    // For format 3, converted stays null and the image's pixels are uploaded directly. The
    // conversion comes before NewTexture, so a failed allocation leaves no texture to undo.
    if (format != 3) {
        converted = TavTexture::CreateConvertedImageFormatData(format, image.Pixels(), image.Width(), image.Height(),
                                                              image.Pitch());
        if (!converted)
            return Refuse(path, "out of memory");
    }
    TavTexture* texture = NewTexture(memoryId, format, image.Width(), image.Height(), 1);
    {
        TavGraphicsLock lock;
        TavGL().GenTextures(1, &texture->name);
        BindOnUnitZero(GL_TEXTURE_2D, texture->name);
        SetLoadedParameters(*texture, GL_LINEAR, GL_LINEAR);
        UploadLevel(format, 0, image.Width(), image.Height(), converted ? converted : image.Pixels());
        UnbindUnitZero(GL_TEXTURE_2D);
        Finish(*texture);
    }
    // TexImage2D has copied the pixels by the time it returns, so the block can go. Freeing null
    // does nothing.
    TavTexture::FreeConvertedImageFormatData(converted);
    return texture;
}

// ---- PVR -----------------------------------------------------------------------

TavTexture* CreateFromPVR(TavMemoryId* memoryId, const char* path, const uint8_t* data, size_t size,
                          int32_t levelsToSkip)
{
    TavPVRFile file;
    const char* reason = nullptr;
    if (!TavPVR::ReadFile(data, size, file, &reason))
        return Refuse(path, reason);
    if (file.pixels == TavPVRPixels::kBGRA8888)
        return Refuse(path, "BGRA PVR files are not supported");
    // Held until the function returns, covering the loader's GL calls as well as the ones below.
    TavGraphicsLock lock;
    uint32_t name = 0;
    TavPVRHeader header, decompressedHeader;
    bool decompressed = false;
    if (TavPVR::LoadTextureFromPointer(file, &name, &header, &decompressedHeader, true, levelsToSkip,
                                       &decompressed) != 0)
        return Refuse(path, "the PVR upload failed");
    // The header describes the whole file while the GL object starts at the first level kept.
    // Skipping is clamped so that at least one level remains: with 5 levels, a request to skip 9
    // becomes 4.
    const int32_t levels = static_cast<int32_t>(header.mipLevelCount);
    int32_t skip = levelsToSkip < 0 ? 0 : levelsToSkip;
    if (skip > levels - 1)
        skip = levels - 1;
    int32_t format = 3;
    // A zero upper half means the lower half is a compressed format number; otherwise the field
    // spells out channels and their widths. Channel layouts, unlisted numbers and files the loader
    // had to decompress are all recorded as format 3.
    if (!decompressed && (header.pixelFormat >> 32) == 0) {
        switch (header.pixelFormat) {
        case 0: format = 71; break;
        case 1: format = 70; break;
        case 2: format = 69; break;
        case 3: format = 68; break;
        case 6: format = 72; break;
        case 7: format = 25; break;
        case 9: format = 26; break;
        case 11: format = 27; break;
        default: format = 3; break;
        }
    }
    // Sides and level count are those of the first level kept. A 256x256 file with 9 levels and 2
    // skipped becomes a 64x64 texture with 7.
    TavTexture* texture = NewTexture(memoryId, format, Shifted(static_cast<int32_t>(header.width), skip),
                                     Shifted(static_cast<int32_t>(header.height), skip), levels - skip);
    texture->name = name;
    // The loader set these; the cache records them.
    const bool floats = header.channelType == 12;
    texture->magFilter = floats ? GL_NEAREST : GL_LINEAR;
    // These values must repeat what the loader gave GL, because SetFilter compares against them
    // and skips equal ones. Float textures use nearest filtering, as linear filtering of floats
    // needs a separate extension in OpenGL ES 2.
    texture->minFilter = texture->levelCount > 1 ? (floats ? GL_NEAREST_MIPMAP_NEAREST : GL_LINEAR_MIPMAP_NEAREST)
                                                 : texture->magFilter;
    texture->wrapS = texture->wrapT = texture->wrapR = texture->notPowerOfTwo ? GL_CLAMP_TO_EDGE : GL_REPEAT;
    texture->maxLevel = texture->levelCount - 1;
    if (TavGraphicsDevice::GetCapability(kTavCapTextureMaxLevel)) {
        // A file with several faces was loaded as a cube map, and a GL texture name can only be
        // bound to the target it was first bound to.
        BindOnUnitZero(header.faceCount >= 2 ? GL_TEXTURE_CUBE_MAP : GL_TEXTURE_2D, name);
        TavGL().TexParameteri(header.faceCount >= 2 ? GL_TEXTURE_CUBE_MAP : GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL_APPLE,
                              texture->maxLevel);
        UnbindUnitZero(header.faceCount >= 2 ? GL_TEXTURE_CUBE_MAP : GL_TEXTURE_2D);
    }
    Finish(*texture);
    return texture;
}

// ---- DDS -----------------------------------------------------------------------

// Level bytes as GL takes them, from a DDS level of a type GL samples directly.
// Types 1, 2 and 4 are stored blue first and are swizzled (2 and 4 to 3-byte
// RGB); the others go as they are.
const uint8_t* PrepareDDSLevel(int32_t type, const uint8_t* level, int32_t width, int32_t height, uint8_t* work)
{
    const size_t pixels = static_cast<size_t>(width) * static_cast<size_t>(height);
    switch (type) {
    case 1:
        for (size_t i = 0; i < pixels; ++i) {
            work[i * 4 + 0] = level[i * 4 + 2];
            work[i * 4 + 1] = level[i * 4 + 1];
            work[i * 4 + 2] = level[i * 4 + 0];
            work[i * 4 + 3] = level[i * 4 + 3];
        }
        return work;
    case 2:
    case 4: {
        // Type 2 has a fourth byte per pixel, which is dropped. Its second pixel is read from
        // bytes 4 to 6 and written to bytes 3 to 5, with the first and third swapped.
        const size_t stride = type == 2 ? 4 : 3;
        for (size_t i = 0; i < pixels; ++i) {
            work[i * 3 + 0] = level[i * stride + 2];
            work[i * 3 + 1] = level[i * stride + 1];
            work[i * 3 + 2] = level[i * stride + 0];
        }
        return work;
    }
    default: return level;
    }
}

TavTexture* CreateFromDDS(TavMemoryId* memoryId, const char* path, const uint8_t* data, size_t size)
{
    // The reader works in place; the file's bytes are the caller's.
    Buffer copy(&DDSId(), size ? size : 1);
    if (!copy.Data())
        return Refuse(path, "out of memory");
    if (size)
        std::memcpy(copy.Data(), data, size);
    TavDDSFile file;
    const char* reason = nullptr;
    // CheckLevels runs only once the header has been accepted. Both come before any size is read
    // from the header, as the upload loop relies on those sizes to walk the file data.
    if (!TavDDS::LoadDDSFile(copy.Data(), size, file, &reason) || !TavDDS::CheckLevels(file, &reason))
        return Refuse(path, reason);
    const int32_t type = TavDDS::GetImageType(file.header);
    const int32_t width = TavDDS::GetWidth(file.header), height = TavDDS::GetHeight(file.header);
    const int32_t levels = TavDDS::GetMipCount(file.header);
    // Core OpenGL ES 2 does not support mipmaps on textures with other sides.
    if (levels > 1 && (!IsPowerOfTwo(width) || !IsPowerOfTwo(height)))
        return Refuse(path, "a mip-mapped DDS must have power-of-two sides");
    int32_t format = TavDDS::GetTextureFormat(type);
    if (TavGraphicsDevice::GetTextureInternalFormat(format) == GL_INVALID_ENUM)
        return Refuse(path, "the DDS pixel layout has no texture format");
    // A compressed format this GL lacks can still be decoded to RGBA on the CPU and stored as
    // format 3. An uncompressed one has no such route and is refused.
    const bool decode = !TavGraphicsDevice::IsTextureFormatSupported(format);
    if (decode && !TavGraphicsDevice::IsCompressedTextureFormat(format))
        return Refuse(path, "the DDS pixel layout is not supported by this GL");
    if (decode)
        format = 3;
    // One work buffer for the largest level: decoded RGBA or swizzled pixels.
    const bool needsWork = decode || type == 1 || type == 2 || type == 4;
    // Levels shrink, so a buffer for level 0 serves them all. When no work is needed one byte is
    // still allocated, so that a null pointer means only a failed allocation.
    Buffer work(&DDSId(), needsWork ? static_cast<size_t>(width) * height * 4 : 1);
    if (!work.Data())
        return Refuse(path, "out of memory");

    // Every refusal lies above this point, so none of them has a texture or GL name to release.
    TavTexture* texture = NewTexture(memoryId, format, width, height, levels);
    TavGraphicsLock lock;
    TavGL().GenTextures(1, &texture->name);
    BindOnUnitZero(GL_TEXTURE_2D, texture->name);
    const uint8_t* level = file.data;
    for (int32_t i = 0; i < levels; ++i) {
        const int32_t w = Shifted(width, i), h = Shifted(height, i);
        uint64_t bytes = 0;
        // The size of the level as stored in the file, which may differ from what is uploaded. A
        // 4x4 level of type 2 takes 64 bytes in the file but 48 after the swizzle, so the pointer
        // must advance by this value.
        TavDDS::GetLevelSize(w, h, type, &bytes, nullptr, nullptr);
        if (decode) {
            TavDDS::DecompressLevel(work.Data(), level, type, w, h);
            UploadLevel(3, i, w, h, work.Data());
        } else {
            UploadLevel(format, i, w, h, PrepareDDSLevel(type, level, w, h, work.Data()));
        }
        level += bytes;
    }
    SetLoadedParameters(*texture, GL_LINEAR, GL_LINEAR);
    UnbindUnitZero(GL_TEXTURE_2D);
    Finish(*texture);
    return texture;
}

bool ExtensionIs(const char* extension, const char* wanted)
{
    // A path without an extension may give null, which matches nothing.
    return extension && strcasecmp(extension, wanted) == 0;
}

} // namespace

TavTexture* TavTexture::Create(TavMemoryId* memoryId, const char*, int32_t width, int32_t height, int32_t levels,
                               int32_t format, int32_t usage, int32_t multisample)
{
    // Usage 0 is a plain texture, 1 and 2 get render targets, 3 gets a depth buffer. The format
    // must be known to the device and have a non-zero size.
    if (usage < 0 || usage > 3 || levels < 1 || width <= 0 || height <= 0 || width > kMaxSide || height > kMaxSide ||
        TavGraphicsDevice::GetTextureInternalFormat(format) == GL_INVALID_ENUM ||
        TavGraphicsDevice::GetTextureLevelBytes(format, 1, 1) == 0)
        TAV_FATAL("texture %dx%d, %d levels, format %d, usage %d is not available", width, height, levels, format,
                  usage);
    TavTexture* texture = NewTexture(memoryId, format, width, height, levels);
    texture->usage = usage;

    TavGraphicsLock lock;
    const TavGLFunctions& gl = TavGL();
    gl.GenTextures(1, &texture->name);
    BindOnUnitZero(GL_TEXTURE_2D, texture->name);
    gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    // GL is set directly here rather than through SetParameter, so each field has to be filled by
    // hand to keep the cache true.
    texture->wrapS = texture->wrapT = texture->wrapR = GL_CLAMP_TO_EDGE;
    texture->maxLevel = levels - 1;
    if (TavGraphicsDevice::GetCapability(kTavCapTextureMaxLevel))
        gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL_APPLE, texture->maxLevel);
    const uint32_t minification = levels > 1 ? GL_LINEAR_MIPMAP_NEAREST : GL_LINEAR;
    gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, static_cast<GLint>(minification));
    texture->magFilter = GL_LINEAR;
    texture->minFilter = minification;
    if (TavGraphicsDevice::IsDepthTextureFormat(format))
        texture->depthTextureMode = GL_LUMINANCE;
    // Compressed levels get no storage here, as CompressedTexImage2D needs real data; they come
    // into being with the first upload through Unlock or LockFromBuffer.
    if (!TavGraphicsDevice::IsCompressedTextureFormat(format))
        for (int32_t i = 0; i < levels; ++i)
            UploadLevel(format, i, Shifted(width, i), Shifted(height, i), nullptr);
    UnbindUnitZero(GL_TEXTURE_2D);
    if (usage == 1 || usage == 2) {
        // Without support for rendering to mip levels only level 0 gets a target, so
        // renderTargetCount can be smaller than levelCount.
        const int32_t targets = TavGraphicsDevice::GetCapability(kTavCapRenderToMipLevel) ? levels : 1;
        texture->renderTargets = static_cast<TavRenderTarget**>(TAV_MEMORY_ALLOCATE(
            TavHeap::GetDefaultVirtualHeap(), &TextureId(), sizeof(TavRenderTarget*) * targets, 16, 1));
        texture->renderTargetCount = targets;
        for (int32_t i = 0; i < targets; ++i) {
            texture->renderTargets[i] = TavRenderTarget::CreateFromTexture(
                memoryId, format, texture->name, i, Shifted(width, i), Shifted(height, i), multisample);
            // The texture owns its targets and its depth buffer, and Destroy releases them;
            // ownerTexture is only a link back.
            texture->renderTargets[i]->ownerTexture = texture;
        }
    } else if (usage == 3) {
        texture->depthBuffer =
            TavDepthBuffer::CreateFromTexture(memoryId, format, texture->name, width, height, multisample);
        texture->depthBuffer->ownerTexture = texture;
    }
    Finish(*texture);
    // Textures made to be rendered into are not passed on here.
    if (usage == 0)
        TavDrawSystem::DrawTextureAllocation(texture);
    return texture;
}

// levelsToSkip affects PVR files only, and requestedFormat only the images decoded to RGBA. With
// data given, nothing is read from disk and path supplies just the extension and the name used in
// messages.
TavTexture* TavTexture::CreateFromFile(TavMemoryId* memoryId, const char* path, int32_t levelsToSkip,
                                       int32_t requestedFormat, const void* data, size_t dataSize, uint8_t inMemory)
{
    // Declared at function scope because data may point into it until the decoders are done.
    TavFile file;
    char loadedName[TavFile::kPathCapacity] = {};
    const char* kindName = path;
    if (inMemory && (!data || !dataSize))
        return Refuse(path, "no data");
    if (!data) {
        if (!path)
            return Refuse(path, "no path and no data");
        // The alternatives in registration order, then the path itself.
        const int32_t candidates = TavFile::GetExtensionSearchCount(path);
        bool loaded = false;
        for (int32_t i = 0; i < candidates && !loaded; ++i) {
            if (!TavFile::ApplyExtensionSearch(loadedName, sizeof(loadedName), path, i))
                continue;
            // A file's error stays until cleared: a missing alternative must
            // not fail the candidates after it.
            file.ClearError();
            // The first candidate that loads wins.
            loaded = file.Load(loadedName) != 0;
        }
        if (!loaded)
            return Refuse(path, "the file cannot be read");
        data = file.GetData();
        dataSize = static_cast<size_t>(file.GetSize());
        // The file found may have another extension than the path asked for, and the decoder has
        // to follow the contents that were loaded.
        kindName = loadedName;
    }
    const char* extension = TavFile::GetExtension(kindName);
    const auto* bytes = static_cast<const uint8_t*>(data);
    const char* reason = nullptr;
    TavRGBAImage image;
    bool decoded = false;
    // These two containers can hold GPU formats and mip levels, so they build their textures
    // themselves. The formats below are decoded to one RGBA level first.
    if (ExtensionIs(extension, "pvr") || ExtensionIs(extension, "dds")) {
        TavTexture* texture = ExtensionIs(extension, "pvr")
                                  ? CreateFromPVR(memoryId, path, bytes, dataSize, levelsToSkip)
                                  : CreateFromDDS(memoryId, path, bytes, dataSize);
        TavDrawSystem::DrawTextureAllocation(texture);
        return texture;
    }
    if (ExtensionIs(extension, "tga"))
        decoded = TavTGA::LoadTGAImage(bytes, dataSize, image, nullptr, &reason);
    else if (ExtensionIs(extension, "tif"))
        decoded = TavTIFF::Decode(bytes, dataSize, image, &reason, kTavImagePixelBudget);
    else if (ExtensionIs(extension, "jpg") || ExtensionIs(extension, "jpeg"))
        decoded = TavJPEG::Decode(bytes, dataSize, image, &reason, kTavImagePixelBudget);
    else if (ExtensionIs(extension, "png"))
        decoded = TavPNG::Decode(bytes, dataSize, image, &reason, kTavImagePixelBudget);
    else
        return Refuse(path, "unknown image file extension");
    if (!decoded)
        return Refuse(path, reason);
    TavTexture* texture = CreateFromRGBA(memoryId, path, image, requestedFormat);
    TavDrawSystem::DrawTextureAllocation(texture);
    return texture;
}

void TavTexture::Destroy(TavTexture* texture)
{
    if (!texture)
        return;
    TavGraphicsDevice::EnterCriticalSection();
    // Must come before the texture is deleted. The device's unit table holds texture pointers, and
    // BindToSampler skips binding when the pointer is already there, so a stale entry could match
    // a new texture at the same address.
    TavGraphicsDevice::UnbindAllTextures(texture);
    TavGL().DeleteTextures(1, &texture->name);
    TavGraphicsDevice::UnregisterGPUMemory(&texture->gpuHandle);
    // For textures that are not render targets the count is 0 and the loop does nothing.
    for (int32_t i = 0; i < texture->renderTargetCount; ++i)
        TavRenderTarget::Destroy(texture->renderTargets[i]);
    if (texture->renderTargets)
        TavMemory::Free(TavHeap::GetDefaultVirtualHeap(), &TextureId(), texture->renderTargets);
    texture->renderTargets = nullptr;
    texture->renderTargetCount = 0;
    TavDepthBuffer::Destroy(texture->depthBuffer);
    texture->depthBuffer = nullptr;
    TavGL().Flush();
    // Waits until GL has completed the commands issued so far, the deletions included, before the
    // critical section is left.
    TavGL().Finish();
    TavGraphicsDevice::LeaveCriticalSection();
    // Still set when the texture is destroyed while locked; the pending pixels are dropped without
    // an upload.
    if (texture->lockBuffer)
        TavMemory::Free(TavHeap::GetDefaultVirtualHeap(), &TextureId(), texture->lockBuffer);
    TAV_DELETE(texture);
}

// Gives the caller a CPU block for one whole level, which Unlock uploads and frees. Only one level
// can be locked at a time. The current texels are not read back, so whatever the caller leaves
// unwritten reaches GL as 0xFF bytes.
void* TavTexture::Lock(int32_t level)
{
    if (level < 0 || level >= levelCount || locked)
        TAV_FATAL("texture lock of level %d of %d (locked %d)", level, levelCount, locked);
    const int32_t w = Shifted(width, level), h = Shifted(height, level);
    const uint64_t bytes = TavGraphicsDevice::GetTextureLevelBytes(format, w, h);
    // Small levels still get 512 bytes: a 4x4 level at 4 bytes per pixel needs only 64.
    const size_t size = bytes < 512 ? 512 : static_cast<size_t>(bytes);
    lockBuffer =
        static_cast<uint8_t*>(TAV_MEMORY_ALLOCATE(TavHeap::GetDefaultVirtualHeap(), &TextureId(), size, 16, 1));
    // The texture stays unlocked in this case, so a following Unlock does nothing.
    if (!lockBuffer)
        return nullptr;
    std::memset(lockBuffer, 0xFF, size);
    locked = 1;
    lockedLevel = level;
    // Callers must step rows by this pitch, the same one UploadLevel bases its unpack alignment
    // on.
    lockPitch = static_cast<int32_t>(TavGraphicsDevice::GetTextureRowPitch(format, w));
    return lockBuffer;
}

void TavTexture::Unlock()
{
    if (!locked)
        return;
    {
        TavGraphicsLock lock;
        BindOnUnitZero(GL_TEXTURE_2D, name);
        // Replaces the entire level, not just the parts written. The buffer can be freed
        // afterwards because GL has taken its copy.
        UploadLevel(format, lockedLevel, Shifted(width, lockedLevel), Shifted(height, lockedLevel), lockBuffer);
        UnbindUnitZero(GL_TEXTURE_2D);
    }
    TavMemory::Free(TavHeap::GetDefaultVirtualHeap(), &TextureId(), lockBuffer);
    lockBuffer = nullptr;
    locked = 0;
    lockedLevel = -1;
    lockPitch = 0;
}

// Uploads straight from the caller's memory, without the lock buffer or the locked state. pixels
// must hold the whole level in the texture's own format and row pitch, and remains the caller's to
// free.
void TavTexture::LockFromBuffer(const void* pixels, int32_t level)
{
    if (level < 0 || level >= levelCount || !pixels)
        TAV_FATAL("texture upload to level %d of %d", level, levelCount);
    TavGraphicsLock lock;
    BindOnUnitZero(GL_TEXTURE_2D, name);
    UploadLevel(format, level, Shifted(width, level), Shifted(height, level), pixels);
    UnbindUnitZero(GL_TEXTURE_2D);
}

void TavTexture::SetFilter(uint32_t magnification, uint32_t minification)
{
    // Leaves early so that repeated settings cost neither the lock nor a bind. Samplers that
    // copied the old filters keep them until BindToSampler runs again.
    if (magFilter == magnification && minFilter == minification)
        return;
    TavGraphicsLock lock;
    BindOnUnitZero(GL_TEXTURE_2D, name);
    SetParameter(magFilter, GL_TEXTURE_MAG_FILTER, magnification);
    SetParameter(minFilter, GL_TEXTURE_MIN_FILTER, minification);
    UnbindUnitZero(GL_TEXTURE_2D);
}

// With GL_COMPARE_REF_TO_TEXTURE_EXT, shader lookups return the outcome of a depth comparison
// instead of the depth. The caller must know that the device has shadow samplers; nothing here
// checks it.
void TavTexture::SetCompareMode(uint32_t mode, uint32_t function)
{
    if (compareMode == mode && compareFunction == function)
        return;
    TavGraphicsLock lock;
    BindOnUnitZero(GL_TEXTURE_2D, name);
    SetParameter(compareMode, GL_TEXTURE_COMPARE_MODE_EXT, mode);
    SetParameter(compareFunction, GL_TEXTURE_COMPARE_FUNC_EXT, function);
    UnbindUnitZero(GL_TEXTURE_2D);
}

void TavTexture::SetDebugLabel(const char* label)
{
    // Needs both the function pointer and the extension, and does nothing otherwise. The length of
    // 0 tells GL that the label ends in a NUL.
    if (label && TavGL().LabelObjectEXT && TavGraphicsDevice::GetGLExtensionSupported("GL_EXT_debug_label")) {
        TavGraphicsDevice::EnterCriticalSection();
        TavGL().LabelObjectEXT(GL_TEXTURE, name, 0, label);
        TavGraphicsDevice::LeaveCriticalSection();
    }
}

// Returns a block of tightly packed pixels that the caller releases with
// FreeConvertedImageFormatData, or null when memory runs out. A format without a conversion is
// fatal. At 2 bytes per pixel a 100x50 image takes 10000 bytes, whatever the source pitch.
uint8_t* TavTexture::CreateConvertedImageFormatData(int32_t format, const uint8_t* rgba, int32_t width,
                                                    int32_t height, int32_t sourcePitch)
{
    const int32_t bytesPerPixel = TavConvertedBytesPerPixel(format);
    if (!bytesPerPixel)
        TAV_FATAL("no conversion from RGBA 8888 to texture format %d", format);
    const size_t bytes = static_cast<size_t>(width) * static_cast<size_t>(height) * bytesPerPixel;
    auto* out = static_cast<uint8_t*>(
        TAV_MEMORY_ALLOCATE(TavHeap::GetDefaultVirtualHeap(), &TextureId(), bytes ? bytes : 1, 16, 0));
    if (out)
        TavConvertImageFormat(format, rgba, width, height, sourcePitch, out);
    return out;
}

void TavTexture::FreeConvertedImageFormatData(uint8_t* data)
{
    if (data)
        TavMemory::Free(TavHeap::GetDefaultVirtualHeap(), &TextureId(), data);
}

void TavTexture::BindToSampler(TavShaderSamplerInternal* sampler, TavTexture* texture)
{
    if (!sampler)
        return;
    // A sampler has a single source, so the render target is cleared along with setting the
    // texture. With a null texture the old filter and wrap values stay.
    sampler->sourceKind = texture ? kTavSamplerSourceTexture : kTavSamplerSourceNone;
    sampler->texture = texture;
    sampler->renderTarget = nullptr;
    if (texture) {
        // Copies, not references: a later change to the texture shows up in the sampler only after
        // another call.
        sampler->magFilter = texture->magFilter;
        sampler->minFilter = texture->minFilter;
        sampler->wrapS = texture->wrapS;
        sampler->wrapT = texture->wrapT;
        sampler->wrapR = texture->wrapR;
        sampler->maxAnisotropy = texture->maxAnisotropy;
    }
    // A sampler without an assigned unit just remembers its texture; no GL binding is made.
    if (!sampler->slot || sampler->slot->unit < 0)
        return;
    // The slot stores the GL enum, while the device's table counts from zero: GL_TEXTURE0 + 3
    // becomes 3.
    const int32_t unit = sampler->slot->unit - GL_TEXTURE0;
    tavdevice::DeviceState& d = tavdevice::Device();
    if (unit < 0 || unit >= TavGraphicsDevice::kMaxTextureUnits || d.units[unit] == texture)
        return;
    TavGraphicsLock lock;
    TavGraphicsDevice::BindTexture(unit, texture);
}
