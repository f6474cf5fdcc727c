#pragma once

// Software decoding of the ATC block formats of
// "GL_AMD_compressed_ATC_texture" for GLs without them.

#include <cstddef>
#include <cstdint>

class TavATC {
public:
    // Texture formats: 73 RGB (8-byte blocks), 74 explicit alpha and 75
    // interpolated alpha (16-byte blocks: alpha first, then colour).
    // Bytes a width x height image needs: ceil(w/4) x ceil(h/4) blocks; 0 for
    // a side below 1 or another format.
    static size_t GetDataSize(int32_t width, int32_t height, int32_t textureFormat);
    // Decodes to RGBA 8888 (rows of width x 4, top first); the data must hold
    // GetDataSize bytes. Another format decodes nothing.
    static void Decompress(uint8_t* output, const uint8_t* data, int32_t width, int32_t height,
                           int32_t textureFormat);
};
