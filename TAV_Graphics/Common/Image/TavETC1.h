#pragma once

// Software decoding of ETC1 (the 4 x 4 blocks of 64 bits of
// "GL_OES_compressed_ETC1_RGB8_texture") for GLs without it.

#include <cstddef>
#include <cstdint>

class TavETC1 {
public:
    // Bytes of block data a width x height image needs: ceil(w/4) x ceil(h/4)
    // blocks of 8 bytes; 0 for a side below 1.
    static size_t GetDataSize(int32_t width, int32_t height);
    // Decodes to width x height pixels of the bytes red, green, blue, 255
    // (rows of width x 4, top first). The data must hold GetDataSize bytes.
    // Images below 4 x 4 go through a 4 x 4 block and keep its top-left part.
    static void DecompressETC1(const uint8_t* data, int32_t width, int32_t height, uint8_t* output);
    // One block into 16 RGBA pixels (rows of 4).
    static void DecodeBlock(const uint8_t* block, uint8_t* outPixels);
};
