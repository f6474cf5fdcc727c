#pragma once

// Truevision TGA files: the reader (8-bit grey, 24-bit and 32-bit, plain or
// run-length encoded) and the writer (24 or 32 bits, optionally run-length
// encoded). Pixels in the file are blue, green, red (and alpha).

#include <cstddef>
#include <cstdint>
#include <vector>

class TavRGBAImage;

class TavTGA {
public:
    // Decodes a TGA file held in memory into RGBA 8888, top row first. The
    // image ID and a colour map of a true-colour file are skipped. False with
    // a reason, and no image, for a short header, a pixel depth other than 8,
    // 24 or 32, an 8-bit image with a colour map, a side of 0, and pixel data
    // (or run-length packets) that end before the image is full.
    static bool LoadTGAImage(const uint8_t* data, size_t size, TavRGBAImage& outImage,
                             int32_t* outSourceBytesPerPixel, const char** outReason);
    // The same for a file loaded through the engine's file system.
    static bool LoadTGAImage(const char* path, TavRGBAImage& outImage, int32_t* outSourceBytesPerPixel,
                             const char** outReason);

    // Decodes run-length packets into pixelCount RGBA pixels. Packets may run
    // across rows. Answers the position after the last packet read, or null
    // when the packets end before the pixels do (the output is then partly
    // written). A packet is never allowed to write past pixelCount.
    static const uint8_t* DecodeRLE(const uint8_t* packets, const uint8_t* end, uint8_t* output,
                                    size_t pixelCount, int32_t sourceBytesPerPixel);

    // Encodes width x height source pixels of 4 bytes (rows of sourcePitch
    // bytes, top first; each pixel written as its bytes in order, so pass
    // blue, green, red, alpha) as a top-first TGA: 24 bits, or 32 with alpha;
    // run-length encoded when asked.
    static void EncodeTGAImage(std::vector<uint8_t>& outFile, int32_t width, int32_t height, int32_t sourcePitch,
                               const uint8_t* pixels, bool runLength, bool alpha);
    // Encodes and writes the file through the engine's file system; 1 when
    // it was written.
    static int32_t SaveTGAImage(const char* path, int32_t width, int32_t height, int32_t sourcePitch,
                                const uint8_t* pixels, bool runLength, bool alpha);
};
