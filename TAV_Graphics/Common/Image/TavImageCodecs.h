#pragma once

// PNG, JPEG and TIFF decoding through libpng, libjpeg and libtiff, from
// files held in memory, to RGBA 8888 (top row first). Each answers false
// with a reason, and no image, for anything it cannot decode; a library's
// own error never stops the program.

#include <cstddef>
#include <cstdint>

class TavMemoryStream;
class TavRGBAImage;
struct tiff;

class TavPNG {
public:
    // Every colour type and bit depth: grey and palette images are expanded,
    // 16-bit channels cut to 8 bits, a transparency table gives alpha,
    // interlaced images are assembled.
    static bool Decode(const uint8_t* data, size_t size, TavRGBAImage& outImage, const char** outReason);
};

class TavJPEG {
public:
    // Grey and colour (YCbCr, RGB) images; CMYK is refused.
    static bool Decode(const uint8_t* data, size_t size, TavRGBAImage& outImage, const char** outReason);
};

class TavTIFF {
public:
    // Opens a TIFF on a memory stream through libtiff's client procedures
    // (read-only); the stream must outlive the TIFF. Null when libtiff
    // refuses the header.
    static tiff* OpenFromStream(TavMemoryStream* stream, const char* name);
    static bool Decode(const uint8_t* data, size_t size, TavRGBAImage& outImage, const char** outReason);

    // The client procedures. Read answers the bytes actually read (0 at the
    // end). Seek: whence 1 from the current position, 2 from the end, else
    // from the start; answers the new position, or -1 (position unchanged)
    // for a target outside the stream.
    static int64_t ClientRead(TavMemoryStream* stream, void* buffer, int64_t count);
    static int64_t ClientSeek(TavMemoryStream* stream, int64_t offset, int32_t whence);
};
