// The texture-format table: GL formats, sizes and the support test of every
// engine format number 1 to 77.

#include "TavGraphicsDevice.h"

#include <GLES2/gl2.h>
#include <GLES2/gl2ext.h>

#ifndef GL_COMPRESSED_RGBA_S3TC_DXT3_EXT
#define GL_COMPRESSED_RGBA_S3TC_DXT3_EXT 0x83F2
#endif
#ifndef GL_COMPRESSED_RGBA_S3TC_DXT5_EXT
#define GL_COMPRESSED_RGBA_S3TC_DXT5_EXT 0x83F3
#endif
#ifndef GL_RED_EXT
#define GL_RED_EXT 0x1903
#endif

namespace {

enum class Size : uint8_t { kNone, kPixels, kBlock8, kBlock16, kPVRTC4, kPVRTC2 };
enum class Support : uint8_t {
    kNever,
    kAlways,
    kDXT1,
    kDXT3,
    kDXT5,
    kHalfFloat,
    kPackedDepthStencil,
    kDepthTexture,
    kPVRTC,
    kETC1,
    kATC,
    kRGB8,
    kRGBA8,
};

struct Format {
    uint8_t bits;
    uint8_t channels;
    uint8_t isFloat;
    uint32_t internalFormat;
    uint32_t format;
    uint32_t type;
    Size size;
    uint8_t bytesPerPixel; // for kPixels
    Support support;
};

constexpr uint32_t kNoEnum = GL_INVALID_ENUM;

// RGB formats 2, 4, 7 and 9 hold three bytes a pixel and upload as GL_RGB on
// both sides: GL ES refuses an RGBA internal format with RGB data.
constexpr Format kRGBx{32, 4, 0, GL_RGB, GL_RGB, GL_UNSIGNED_BYTE, Size::kPixels, 3, Support::kAlways};
constexpr Format kRGBA{32, 4, 0, GL_RGBA, GL_RGBA, GL_UNSIGNED_BYTE, Size::kPixels, 4, Support::kAlways};
constexpr Format kLum{8, 1, 0, GL_LUMINANCE, GL_LUMINANCE, GL_UNSIGNED_BYTE, Size::kPixels, 1, Support::kAlways};
constexpr Format kAlpha{8, 1, 0, GL_ALPHA, GL_ALPHA, GL_UNSIGNED_BYTE, Size::kPixels, 1, Support::kAlways};
constexpr Format kLumAlpha{16, 2, 0, GL_LUMINANCE_ALPHA, GL_LUMINANCE_ALPHA, GL_UNSIGNED_BYTE, Size::kPixels, 2,
                           Support::kAlways};
constexpr Format k565{16, 3, 0, GL_RGB, GL_RGB, GL_UNSIGNED_SHORT_5_6_5, Size::kPixels, 2, Support::kAlways};
constexpr Format k5551{16, 4, 0, GL_RGBA, GL_RGBA, GL_UNSIGNED_SHORT_5_5_5_1, Size::kPixels, 2, Support::kAlways};
constexpr Format k4444{16, 4, 0, GL_RGBA, GL_RGBA, GL_UNSIGNED_SHORT_4_4_4_4, Size::kPixels, 2, Support::kAlways};
constexpr Format kDXT1{4, 4, 0, GL_COMPRESSED_RGBA_S3TC_DXT1_EXT, GL_RGBA, GL_UNSIGNED_BYTE, Size::kBlock8, 0,
                       Support::kDXT1};
constexpr Format kDXT3{8, 4, 0, GL_COMPRESSED_RGBA_S3TC_DXT3_EXT, GL_RGBA, GL_UNSIGNED_BYTE, Size::kBlock16, 0,
                       Support::kDXT3};
constexpr Format kDXT5{8, 4, 0, GL_COMPRESSED_RGBA_S3TC_DXT5_EXT, GL_RGBA, GL_UNSIGNED_BYTE, Size::kBlock16, 0,
                       Support::kDXT5};
constexpr Format kBlockNone{8, 4, 0, kNoEnum, kNoEnum, kNoEnum, Size::kNone, 0, Support::kNever};
constexpr Format kNoneFormat{0, 0, 0, kNoEnum, kNoEnum, kNoEnum, Size::kNone, 0, Support::kNever};

constexpr Format Plain(uint8_t bits, uint8_t channels, uint8_t isFloat, uint32_t internal, uint32_t format,
                       uint32_t type, uint8_t bytes, Support support)
{
    return {bits, channels, isFloat, internal, format, type, Size::kPixels, bytes, support};
}

constexpr Format kFormats[78] = {
    kNoneFormat,
    /* 1 */ Plain(32, 3, 0, GL_RGB, GL_RGB, GL_UNSIGNED_BYTE, 3, Support::kAlways),
    /* 2 */ kRGBx,
    /* 3 */ kRGBA,
    /* 4 */ kRGBx,
    /* 5 */ kRGBA,
    /* 6 */ kRGBA,
    /* 7 */ kRGBx,
    /* 8 */ kRGBA,
    /* 9 */ kRGBx,
    /* 10 */ kLum,
    /* 11 */ kAlpha,
    /* 12 */ kLumAlpha,
    /* 13 */ kLumAlpha,
    /* 14 */ k565,
    /* 15 */ k5551,
    /* 16 */ k565,
    /* 17 */ k5551,
    /* 18 */ k4444,
    /* 19 */ k4444,
    /* 20 */ k565,
    /* 21 */ k5551,
    /* 22 */ kLum,
    /* 23 */ kAlpha,
    /* 24 */ kLumAlpha,
    /* 25 */ kDXT1,
    /* 26 */ kDXT3,
    /* 27 */ kDXT5,
    /* 28 */ kBlockNone,
    /* 29 */ kDXT1,
    /* 30 */ kDXT3,
    /* 31 */ kDXT5,
    /* 32 */ kBlockNone,
    /* 33 */ kDXT1,
    /* 34 */ kDXT3,
    /* 35 */ kDXT5,
    /* 36 */ kBlockNone,
    /* 37 */ kDXT1,
    /* 38 */ kDXT3,
    /* 39 */ kDXT5,
    /* 40 */ kBlockNone,
    /* 41 */ Plain(32, 1, 0, GL_RED_EXT, GL_RED_EXT, GL_UNSIGNED_INT, 4, Support::kNever),
    /* 42 */ Plain(64, 2, 0, kNoEnum, kNoEnum, kNoEnum, 8, Support::kNever),
    /* 43 */ Plain(128, 4, 0, GL_RGBA, GL_RGBA, GL_UNSIGNED_INT, 16, Support::kNever),
    /* 44 */ Plain(16, 1, 0, GL_RED_EXT, GL_RED_EXT, GL_UNSIGNED_SHORT, 2, Support::kNever),
    /* 45 */ Plain(32, 2, 0, kNoEnum, kNoEnum, kNoEnum, 4, Support::kNever),
    /* 46 */ Plain(64, 4, 0, GL_RGBA, GL_RGBA, GL_UNSIGNED_SHORT, 8, Support::kNever),
    /* 47 */ Plain(32, 1, 1, GL_RED_EXT, GL_RED_EXT, GL_FLOAT, 4, Support::kNever),
    /* 48 */ Plain(64, 2, 1, kNoEnum, kNoEnum, kNoEnum, 8, Support::kNever),
    /* 49 */ Plain(128, 4, 1, GL_RGBA, GL_RGBA, GL_FLOAT, 16, Support::kNever),
    /* 50 */ Plain(16, 1, 1, GL_RED_EXT, GL_RED_EXT, GL_HALF_FLOAT_OES, 2, Support::kHalfFloat),
    /* 51 */ Plain(32, 2, 1, kNoEnum, kNoEnum, kNoEnum, 4, Support::kNever),
    /* 52 */ Plain(64, 4, 1, GL_RGBA, GL_RGBA, GL_HALF_FLOAT_OES, 8, Support::kHalfFloat),
    /* 53 */ Plain(32, 1, 1, GL_RED_EXT, GL_RED_EXT, GL_FLOAT, 4, Support::kNever),
    /* 54 */ Plain(32, 1, 1, GL_RED_EXT, GL_RED_EXT, GL_FLOAT, 4, Support::kNever),
    /* 55 */ Plain(64, 2, 1, kNoEnum, kNoEnum, kNoEnum, 8, Support::kNever),
    /* 56 */ Plain(128, 4, 1, GL_RGBA, GL_RGBA, GL_FLOAT, 16, Support::kNever),
    /* 57 */ Plain(16, 1, 1, GL_RED_EXT, GL_RED_EXT, GL_HALF_FLOAT_OES, 2, Support::kHalfFloat),
    /* 58 */ Plain(32, 2, 1, kNoEnum, kNoEnum, kNoEnum, 4, Support::kNever),
    /* 59 */ Plain(64, 4, 1, GL_RGBA, GL_RGBA, GL_HALF_FLOAT_OES, 8, Support::kHalfFloat),
    /* 60 */ {32, 4, 1, kNoEnum, kNoEnum, kNoEnum, Size::kNone, 0, Support::kNever},
    /* 61 */ {16, 1, 1, kNoEnum, kNoEnum, kNoEnum, Size::kNone, 0, Support::kNever},
    /* 62 */ {32, 2, 1, kNoEnum, kNoEnum, kNoEnum, Size::kNone, 0, Support::kNever},
    /* 63 */ {64, 4, 1, kNoEnum, kNoEnum, kNoEnum, Size::kNone, 0, Support::kNever},
    /* 64 */ {32, 2, 0, kNoEnum, kNoEnum, kNoEnum, Size::kNone, 0, Support::kNever},
    /* 65 */ {64, 4, 0, kNoEnum, kNoEnum, kNoEnum, Size::kNone, 0, Support::kNever},
    /* 66 */ Plain(32, 2, 0, GL_DEPTH24_STENCIL8_OES, GL_DEPTH_STENCIL_OES, GL_UNSIGNED_INT_24_8_OES, 4,
                   Support::kPackedDepthStencil),
    /* 67 */ Plain(16, 1, 0, GL_DEPTH_COMPONENT16, GL_DEPTH_COMPONENT, GL_UNSIGNED_SHORT, 2, Support::kDepthTexture),
    /* 68 */ {4, 4, 0, GL_COMPRESSED_RGBA_PVRTC_4BPPV1_IMG, GL_RGBA, GL_UNSIGNED_BYTE, Size::kPVRTC4, 0,
              Support::kPVRTC},
    /* 69 */ {4, 3, 0, GL_COMPRESSED_RGB_PVRTC_4BPPV1_IMG, GL_RGBA, GL_UNSIGNED_BYTE, Size::kPVRTC4, 0,
              Support::kPVRTC},
    /* 70 */ {2, 4, 0, GL_COMPRESSED_RGBA_PVRTC_2BPPV1_IMG, GL_RGBA, GL_UNSIGNED_BYTE, Size::kPVRTC2, 0,
              Support::kPVRTC},
    /* 71 */ {2, 3, 0, GL_COMPRESSED_RGB_PVRTC_2BPPV1_IMG, GL_RGBA, GL_UNSIGNED_BYTE, Size::kPVRTC2, 0,
              Support::kPVRTC},
    /* 72 */ {4, 4, 0, GL_ETC1_RGB8_OES, GL_RGBA, GL_UNSIGNED_BYTE, Size::kBlock8, 0, Support::kETC1},
    /* 73 */ {4, 4, 0, GL_ATC_RGB_AMD, GL_RGBA, GL_UNSIGNED_BYTE, Size::kBlock8, 0, Support::kATC},
    /* 74 */ {8, 4, 0, GL_ATC_RGBA_EXPLICIT_ALPHA_AMD, GL_RGBA, GL_UNSIGNED_BYTE, Size::kBlock16, 0, Support::kATC},
    /* 75 */ {8, 4, 0, GL_ATC_RGBA_INTERPOLATED_ALPHA_AMD, GL_RGBA, GL_UNSIGNED_BYTE, Size::kBlock16, 0,
              Support::kATC},
    /* 76 */ Plain(32, 4, 0, GL_RGB8_OES, kNoEnum, kNoEnum, 4, Support::kRGB8),
    /* 77 */ Plain(32, 4, 0, GL_RGBA8_OES, kNoEnum, kNoEnum, 4, Support::kRGBA8),
};

const Format* Find(int32_t format)
{
    return (format >= 1 && format <= 77) ? &kFormats[format] : nullptr;
}

uint8_t Extension(const char* a, const char* b)
{
    return TavGraphicsDevice::GetGLExtensionSupported(a) || (b && TavGraphicsDevice::GetGLExtensionSupported(b));
}

uint64_t Ceil(int32_t value, int32_t unit)
{
    return value <= 0 ? 0 : static_cast<uint64_t>((value + unit - 1) / unit);
}

} // namespace

uint8_t TavGraphicsDevice::IsTextureFormatSupported(int32_t format)
{
    const Format* f = Find(format);
    if (!f)
        return 0;
    switch (f->support) {
    case Support::kNever: return 0;
    case Support::kAlways: return 1;
    case Support::kDXT1: return Extension("GL_EXT_texture_compression_dxt1", "GL_EXT_texture_compression_s3tc");
    case Support::kDXT3: return Extension("GL_EXT_texture_compression_dxt3", "GL_EXT_texture_compression_s3tc");
    case Support::kDXT5: return Extension("GL_EXT_texture_compression_dxt5", "GL_EXT_texture_compression_s3tc");
    case Support::kHalfFloat: return GetCapability(kTavCapHalfFloatTextures);
    case Support::kPackedDepthStencil: return Extension("GL_OES_packed_depth_stencil", nullptr);
    case Support::kDepthTexture: return GetCapability(kTavCapDepthTextures);
    case Support::kPVRTC: return GetCapability(kTavCapPVRTC);
    case Support::kETC1: return Extension("GL_OES_compressed_ETC1_RGB8_texture", nullptr);
    case Support::kATC: return Extension("GL_ATI_texture_compression_atitc", "GL_AMD_compressed_ATC_texture");
    case Support::kRGB8: return Extension("GL_OES_rgb8_rgba8", nullptr);
    case Support::kRGBA8: return Extension("GL_OES_rgb8_rgba8", "GL_ARM_rgba8");
    }
    return 0;
}

uint32_t TavGraphicsDevice::GetTextureInternalFormat(int32_t format)
{
    const Format* f = Find(format);
    return f ? f->internalFormat : kNoEnum;
}

uint32_t TavGraphicsDevice::GetTextureGLFormat(int32_t format)
{
    const Format* f = Find(format);
    return f ? f->format : kNoEnum;
}

uint32_t TavGraphicsDevice::GetTextureGLType(int32_t format)
{
    const Format* f = Find(format);
    return f ? f->type : kNoEnum;
}

uint8_t TavGraphicsDevice::IsCompressedTextureFormat(int32_t format)
{
    return (format >= 25 && format <= 39 && format % 4 != 0) || (format >= 68 && format <= 75);
}

uint8_t TavGraphicsDevice::IsDepthTextureFormat(int32_t format)
{
    return format == 66 || format == 67;
}

uint8_t TavGraphicsDevice::IsPVRTCTextureFormat(int32_t format)
{
    return format >= 68 && format <= 71;
}

int32_t TavGraphicsDevice::GetTextureBitsPerPixel(int32_t format)
{
    const Format* f = Find(format);
    return f ? f->bits : 0;
}

int32_t TavGraphicsDevice::GetTextureChannelCount(int32_t format)
{
    const Format* f = Find(format);
    return f ? f->channels : 0;
}

uint8_t TavGraphicsDevice::IsFloatTextureFormat(int32_t format)
{
    const Format* f = Find(format);
    return f ? f->isFloat : 0;
}

uint64_t TavGraphicsDevice::GetTextureRowPitch(int32_t format, int32_t width)
{
    const Format* f = Find(format);
    if (!f || width <= 0)
        return 0;
    switch (f->size) {
    case Size::kNone: return 0;
    case Size::kPixels: return static_cast<uint64_t>(width) * f->bytesPerPixel;
    case Size::kBlock8: return Ceil(width, 4) * 8;
    case Size::kBlock16: return Ceil(width, 4) * 16;
    case Size::kPVRTC4: return width < 8 ? 16 : Ceil(width, 4) * 8;
    case Size::kPVRTC2: return width < 16 ? 16 : Ceil(width, 8) * 8;
    }
    return 0;
}

uint64_t TavGraphicsDevice::GetTextureLevelBytes(int32_t format, int32_t width, int32_t height)
{
    const Format* f = Find(format);
    if (!f || width <= 0 || height <= 0)
        return 0;
    const uint64_t pitch = GetTextureRowPitch(format, width);
    switch (f->size) {
    case Size::kNone: return 0;
    case Size::kPixels: return pitch * static_cast<uint64_t>(height);
    case Size::kBlock8:
    case Size::kBlock16: return pitch * Ceil(height, 4);
    case Size::kPVRTC4:
    case Size::kPVRTC2: return pitch * (height < 8 ? 2 : Ceil(height, 4));
    }
    return 0;
}
