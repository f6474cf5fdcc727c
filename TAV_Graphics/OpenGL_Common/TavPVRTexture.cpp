// The GL upload of PVR files; the file reading is in the image library.

#include "TavDXT.h"
#include "TavETC1.h"
#include "TavGL.h"
#include "TavGraphicsDevice.h"
#include "TavMemory.h"
#include "TavPVR.h"
#include "internal/TavTextureUpload.h"

#include <GLES2/gl2ext.h>

namespace {

// The decode buffer is allocated and freed under this one id.
TavMemoryId& PVRId()
{
    static TavMemoryId s_id("TAV Texture system");
    return s_id;
}

// How one PVR pixel kind is handed to GL: plain kinds go through TexImage2D with format and type,
// compressed kinds through CompressedTexImage2D with internalFormat alone.
struct GLLayout {
    uint32_t internalFormat = 0; // compressed formats; else the format
    uint32_t format = 0;
    uint32_t type = 0;
    bool compressed = false;
    int32_t textureFormat = 0; // for the support test of compressed data
};

// Answers false for BGRA 8888 and unknown pixels and leaves `out` at its defaults; the loader then
// refuses the file before it has created any GL object.
bool LayoutFor(TavPVRPixels pixels, GLLayout& out)
{
    // ES 2.0 wants TexImage2D's internal format to equal its format, so one value fills both.
    auto plain = [&out](uint32_t format, uint32_t type) {
        out.internalFormat = out.format = format;
        out.type = type;
        return true;
    };
    // Format and type stay 0 because the compressed upload takes neither. The second argument is
    // the device's own format number, used only to ask whether the GL can sample the data.
    auto packed = [&out](uint32_t internal, int32_t textureFormat) {
        out.internalFormat = internal;
        out.compressed = true;
        out.textureFormat = textureFormat;
        return true;
    };
    switch (pixels) {
    case TavPVRPixels::kRGBA8888: return plain(GL_RGBA, GL_UNSIGNED_BYTE);
    case TavPVRPixels::kRGB888: return plain(GL_RGB, GL_UNSIGNED_BYTE);
    case TavPVRPixels::kA8: return plain(GL_ALPHA, GL_UNSIGNED_BYTE);
    case TavPVRPixels::kL8: return plain(GL_LUMINANCE, GL_UNSIGNED_BYTE);
    case TavPVRPixels::kLA88: return plain(GL_LUMINANCE_ALPHA, GL_UNSIGNED_BYTE);
    case TavPVRPixels::kRGB565: return plain(GL_RGB, GL_UNSIGNED_SHORT_5_6_5);
    case TavPVRPixels::kRGBA5551: return plain(GL_RGBA, GL_UNSIGNED_SHORT_5_5_5_1);
    case TavPVRPixels::kRGBA4444: return plain(GL_RGBA, GL_UNSIGNED_SHORT_4_4_4_4);
    case TavPVRPixels::kRGBAFloat32: return plain(GL_RGBA, GL_FLOAT);
    case TavPVRPixels::kRGBFloat32: return plain(GL_RGB, GL_FLOAT);
    case TavPVRPixels::kLAFloat32: return plain(GL_LUMINANCE_ALPHA, GL_FLOAT);
    case TavPVRPixels::kLFloat32: return plain(GL_LUMINANCE, GL_FLOAT);
    case TavPVRPixels::kAFloat32: return plain(GL_ALPHA, GL_FLOAT);
    case TavPVRPixels::kRGBAHalf: return plain(GL_RGBA, GL_HALF_FLOAT_OES);
    case TavPVRPixels::kRGBHalf: return plain(GL_RGB, GL_HALF_FLOAT_OES);
    case TavPVRPixels::kLAHalf: return plain(GL_LUMINANCE_ALPHA, GL_HALF_FLOAT_OES);
    case TavPVRPixels::kLHalf: return plain(GL_LUMINANCE, GL_HALF_FLOAT_OES);
    case TavPVRPixels::kAHalf: return plain(GL_ALPHA, GL_HALF_FLOAT_OES);
    case TavPVRPixels::kPVRTC2RGB: return packed(GL_COMPRESSED_RGB_PVRTC_2BPPV1_IMG, 71);
    case TavPVRPixels::kPVRTC2RGBA: return packed(GL_COMPRESSED_RGBA_PVRTC_2BPPV1_IMG, 70);
    case TavPVRPixels::kPVRTC4RGB: return packed(GL_COMPRESSED_RGB_PVRTC_4BPPV1_IMG, 69);
    case TavPVRPixels::kPVRTC4RGBA: return packed(GL_COMPRESSED_RGBA_PVRTC_4BPPV1_IMG, 68);
    case TavPVRPixels::kETC1: return packed(GL_ETC1_RGB8_OES, 72);
    case TavPVRPixels::kDXT1: return packed(GL_COMPRESSED_RGBA_S3TC_DXT1_EXT, 25);
    case TavPVRPixels::kDXT3: return packed(0x83F2, 26);
    case TavPVRPixels::kDXT5: return packed(0x83F3, 27);
    case TavPVRPixels::kBGRA8888:
    case TavPVRPixels::kUnknown: return false;
    }
    return false;
}

// Expands one face of one level to RGBA 8888, so `out` must hold width * height * 4 bytes. The
// cases match the kinds LayoutFor marks as compressed; a compressed kind added there needs a case
// here too, or the work buffer would be uploaded without being written.
void DecodeLevel(TavPVRPixels pixels, const uint8_t* data, int32_t width, int32_t height, uint8_t* out)
{
    switch (pixels) {
    case TavPVRPixels::kPVRTC2RGB:
    case TavPVRPixels::kPVRTC2RGBA: TavPVR::DecompressPVRTC(data, true, width, height, out); break;
    case TavPVRPixels::kPVRTC4RGB:
    case TavPVRPixels::kPVRTC4RGBA: TavPVR::DecompressPVRTC(data, false, width, height, out); break;
    case TavPVRPixels::kETC1: TavETC1::DecompressETC1(data, width, height, out); break;
    case TavPVRPixels::kDXT1: DecompressDXTImage(out, width, height, data, kTavDXT1); break;
    case TavPVRPixels::kDXT3: DecompressDXTImage(out, width, height, data, kTavDXT3); break;
    case TavPVRPixels::kDXT5: DecompressDXTImage(out, width, height, data, kTavDXT5); break;
    default: break;
    }
}

// Length of a side at a mip level, halved and rounded down but at least 1: a 16 x 4 image at level
// 3 gives 2 and, from 0, 1. The level must stay below 32, the width of the shifted value.
int32_t Side(uint32_t side, int32_t level)
{
    const uint32_t v = side >> level;
    return static_cast<int32_t>(v ? v : 1);
}

} // namespace

// Answers 0 on success and 1 on failure. A refusal before the texture is generated leaves
// outTexture untouched, while a GL error later deletes the texture and stores 0. Needs the GL
// context current on the calling thread.
int32_t TavPVR::LoadTextureFromPointer(const TavPVRFile& file, uint32_t* outTexture, TavPVRHeader* outHeader,
                                       TavPVRHeader* outDecompressedHeader, bool mayDecompress,
                                       int32_t levelsToSkip, bool* outDecompressed)
{
    const TavPVRHeader& header = file.header;
    if (outHeader)
        *outHeader = header;
    // Cleared ahead of the early returns, so a refused file does not leave the caller's old value
    // standing.
    if (outDecompressed)
        *outDecompressed = false;
    GLLayout layout;
    // The upload below walks levels and faces only, so a file with several surfaces is refused.
    if (!LayoutFor(file.pixels, layout) || header.surfaceCount > 1)
        return 1;
    const int32_t levels = static_cast<int32_t>(header.mipLevelCount);
    // The skip count is clamped so that the smallest level is still uploaded: with 5 levels, a
    // skip of 9 becomes 4 and a negative one becomes 0.
    int32_t first = levelsToSkip < 0 ? 0 : levelsToSkip;
    if (first > levels - 1)
        first = levels - 1;
    // Compressed data the GL cannot sample is decoded to RGBA 8888.
    const bool decode = layout.compressed && !TavGraphicsDevice::IsTextureFormatSupported(layout.textureFormat);
    if (decode && !mayDecompress)
        return 1;
    uint8_t* work = nullptr;
    if (decode) {
        // Sized for the first level that is uploaded, the largest one, and reused for every
        // smaller level and each face. A 64 x 32 file with one level skipped needs 32 * 16 * 4 =
        // 2048 bytes.
        const size_t bytes = static_cast<size_t>(Side(header.width, first)) * Side(header.height, first) * 4;
        work = static_cast<uint8_t*>(TAV_MEMORY_ALLOCATE(TavHeap::GetDefaultVirtualHeap(), &PVRId(), bytes, 16, 0));
        if (!work)
            return 1;
        // Written only when the data is decoded. Just the pixel format and channel type change;
        // the sizes and the level count remain the file's, even when levels are skipped.
        if (outDecompressedHeader) {
            *outDecompressedHeader = header;
            outDecompressedHeader->pixelFormat = 0x61626772ull | (0x08080808ull << 32);
            outDecompressedHeader->channelType = 0;
        }
        if (outDecompressed)
            *outDecompressed = true;
    }

    const TavGLFunctions& gl = TavGL();
    const GLenum target = header.faceCount >= 2 ? GL_TEXTURE_CUBE_MAP : GL_TEXTURE_2D;
    // The rows are tightly packed. An RGB 888 row 3 pixels wide is 9 bytes, and with GL's default
    // alignment of 4 each row would be read as 12, skewing the picture.
    gl.PixelStorei(GL_UNPACK_ALIGNMENT, 1);
    gl.GenTextures(1, outTexture);
    tavtexture::BindOnUnitZero(target, *outTexture);
    bool failed = gl.GetError() != GL_NO_ERROR;
    const uint8_t* level = file.data;
    // Starts at level 0 even when levels are skipped, because the data pointer has to pass over
    // their bytes to reach the first wanted level.
    for (int32_t i = 0; i < levels && !failed; ++i) {
        const uint64_t faceBytes = GetTextureDataSize(header, i, false, false);
        const int32_t w = Side(header.width, i), h = Side(header.height, i);
        // The data lies level by level, with all faces of a level together. The pointer advances
        // in the loop header so that the `continue` for a skipped level still moves it.
        for (uint32_t face = 0; face < header.faceCount; ++face, level += faceBytes) {
            if (i < first)
                continue;
            // GL numbers the six cube face targets consecutively from positive X, so the face
            // index is simply added.
            const GLenum faceTarget = target == GL_TEXTURE_CUBE_MAP ? GL_TEXTURE_CUBE_MAP_POSITIVE_X + face : target;
            if (decode) {
                DecodeLevel(file.pixels, level, w, h, work);
                // Levels are renumbered from 0, since GL needs the base level there: with two
                // skipped, file level 2 becomes GL level 0.
                gl.TexImage2D(faceTarget, i - first, GL_RGBA, w, h, 0, GL_RGBA, GL_UNSIGNED_BYTE, work);
            } else if (layout.compressed) {
                // GL rejects compressed data whose byte count does not match the format and size,
                // so the size of this single face is passed.
                gl.CompressedTexImage2D(faceTarget, i - first, layout.internalFormat, w, h, 0,
                                        static_cast<GLsizei>(faceBytes), level);
            } else {
                gl.TexImage2D(faceTarget, i - first, static_cast<GLint>(layout.format), w, h, 0, layout.format,
                              layout.type, level);
            }
        }
        // Checked once a level; an error ends the loop before the next level is read.
        failed = gl.GetError() != GL_NO_ERROR;
    }
    if (work)
        TavMemory::Free(TavHeap::GetDefaultVirtualHeap(), &PVRId(), work);
    // Puts back GL's initial alignment, on the failure path as well.
    gl.PixelStorei(GL_UNPACK_ALIGNMENT, 4);
    if (!failed) {
        const bool floats = header.channelType == 12;
        // Counts the uploaded levels, not the file's: 5 levels with 4 skipped leave one. A mipmap
        // filter on a single-level texture larger than 1 x 1 would make it incomplete, and it
        // would sample as black.
        const bool mipmapped = levels - first > 1;
        // Linear filtering of float textures is an extension of its own in ES 2.0, so float data
        // uses nearest filters.
        const GLenum magnification = floats ? GL_NEAREST : GL_LINEAR;
        const GLenum minification =
            mipmapped ? (floats ? GL_NEAREST_MIPMAP_NEAREST : GL_LINEAR_MIPMAP_NEAREST) : magnification;
        gl.TexParameteri(target, GL_TEXTURE_MIN_FILTER, static_cast<GLint>(minification));
        gl.TexParameteri(target, GL_TEXTURE_MAG_FILTER, static_cast<GLint>(magnification));
        const int32_t w = Side(header.width, first), h = Side(header.height, first);
        // A power of two shares no bit with the number below it: 64 & 63 is 0, but 48 & 47 is 32.
        // ES 2.0 cannot repeat other sizes, so these are clamped to the edge.
        const bool powerOfTwo = !(w & (w - 1)) && !(h & (h - 1));
        const GLint wrap = powerOfTwo ? GL_REPEAT : GL_CLAMP_TO_EDGE;
        gl.TexParameteri(target, GL_TEXTURE_WRAP_S, wrap);
        gl.TexParameteri(target, GL_TEXTURE_WRAP_T, wrap);
        failed = gl.GetError() != GL_NO_ERROR;
    }
    tavtexture::UnbindUnitZero(target);
    if (failed) {
        gl.DeleteTextures(1, outTexture);
        *outTexture = 0;
        return 1;
    }
    return 0;
}
