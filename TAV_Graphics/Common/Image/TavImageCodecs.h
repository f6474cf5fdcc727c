#pragma once

// PNG, JPEG and TIFF decoding through libpng, libjpeg and libtiff, from
// files held in memory, to RGBA 8888 (top row first). Each answers false
// with a reason, and no image, for anything it cannot decode; a library's
// own error never stops the program.

#include <cstddef>
#include <cstdint>
#include <vector>

// The most pixels one decoded image may hold unless the caller gives its own
// budget: the game's textures are at most 4096 x 4096. A file's header is
// checked against the budget before anything is decoded, so a few bytes
// cannot ask for a gigabyte of pixels.
constexpr uint64_t kTavImagePixelBudget = 4096ull * 4096ull;

class TavMemoryStream;
class TavRGBAImage;
struct tiff;

class TavPNG {
public:
    // Every colour type and bit depth: grey and palette images are expanded,
    // 16-bit channels cut to 8 bits, a transparency table gives alpha,
    // interlaced images are assembled. An image of more than maxPixels is
    // refused before decoding.
    static bool Decode(const uint8_t* data, size_t size, TavRGBAImage& outImage, const char** outReason,
                       uint64_t maxPixels = kTavImagePixelBudget);

    // Encodes width x height BGRA pixels (rows of sourcePitch bytes, top
    // first) as an 8-bit PNG: colour type 6 (RGBA) with alpha, else 2 (RGB),
    // no interlace. False (outFile empty) when libpng fails.
    static bool EncodeBGRA(std::vector<uint8_t>& outFile, int32_t width, int32_t height, int32_t sourcePitch,
                           const uint8_t* pixels, bool alpha);
};

class TavJPEG {
public:
    // Grey and colour (YCbCr, RGB) images; CMYK is refused. So is a file
    // that ends early or that libjpeg finds corrupt (any warning: libjpeg
    // would otherwise pad or resynchronise and answer a made-up image), and
    // an image of more than maxPixels, before decoding.
    static bool Decode(const uint8_t* data, size_t size, TavRGBAImage& outImage, const char** outReason,
                       uint64_t maxPixels = kTavImagePixelBudget);

    // libjpeg's quality for a quality from 0 to 1: x 100, clamped to 1..100.
    static int32_t QualityFromFraction(float quality);
    // Encodes width x height BGRA pixels (rows of sourcePitch bytes, top
    // first) as a baseline RGB JPEG of the quality (1 to 100). False
    // (outFile empty) when libjpeg fails.
    static bool EncodeBGRA(std::vector<uint8_t>& outFile, int32_t width, int32_t height, int32_t sourcePitch,
                           const uint8_t* pixels, int32_t quality);
};

class TavTIFF {
public:
    // Opens a TIFF on a memory stream through libtiff's client procedures
    // (read-only); the stream must outlive the TIFF. Null when libtiff
    // refuses the header or cannot be opened (TiffLibrary.h).
    static tiff* OpenFromStream(TavMemoryStream* stream, const char* name);
    // An image of more than maxPixels is refused before decoding.
    static bool Decode(const uint8_t* data, size_t size, TavRGBAImage& outImage, const char** outReason,
                       uint64_t maxPixels = kTavImagePixelBudget);

    // The client procedures. Read answers the bytes actually read (0 at the
    // end). Seek: whence 1 from the current position, 2 from the end, else
    // from the start; answers the new position, or -1 (position unchanged)
    // for a target outside the stream.
    static int64_t ClientRead(TavMemoryStream* stream, void* buffer, int64_t count);
    static int64_t ClientSeek(TavMemoryStream* stream, int64_t offset, int32_t whence);
};
