#pragma once

// The Windows bitmap writer: 24-bit, bottom row first, rows padded to 4 bytes.

#include <cstdint>
#include <vector>

class TavBMP {
public:
    // Encodes width x height source pixels of 4 bytes (rows of sourcePitch
    // bytes, top first), taking blue, green and red from the given byte
    // offsets of each pixel.
    static void EncodeBMPImage(std::vector<uint8_t>& outFile, int32_t width, int32_t height, int32_t sourcePitch,
                               const uint8_t* pixels, int32_t blueOffset, int32_t greenOffset, int32_t redOffset);
    // Encodes and writes the file through the engine's file system; 1 when
    // it was written.
    static int32_t SaveBMPImage(const char* path, int32_t width, int32_t height, int32_t sourcePitch,
                                const uint8_t* pixels, int32_t blueOffset, int32_t greenOffset, int32_t redOffset);
};
