#pragma once

// Writes small image files of every kind the UI image handlers read, with
// each header field settable so that tests can make the bad ones too.

#include <cstdint>
#include <string>
#include <vector>

namespace tavscaleformtesting {

using Bytes = std::vector<uint8_t>;

// n bytes of a fixed pattern that differs with the seed.
Bytes Pattern(size_t n, uint32_t seed = 1);

struct DdsSpec {
    uint32_t headerSize = 124;
    uint32_t flags = 0x1007;  // height, width, pixel format (+ caps)
    int32_t width = 4, height = 4;
    uint32_t mipCount = 0;    // written with flag 0x20000 when above 0
    uint32_t pixelFormatSize = 32;
    uint32_t pixelFlags = 0x4;
    std::string fourCC = "DXT1";
    uint32_t bits = 0;
    uint32_t masks[4] = {0, 0, 0, 0};  // R, G, B, A
    Bytes data;
};
Bytes WriteDDS(const DdsSpec& spec);

struct PvrSpec {
    uint64_t pixelFormat = 7;
    uint32_t channelType = 0;
    int32_t width = 4, height = 4;
    uint32_t faces = 1, mips = 1, surfaces = 1;
    Bytes metadata;
    Bytes data;
};
Bytes WritePVR(const PvrSpec& spec);
// A legacy 52-byte header ("PVR!" at byte 44) of the given type byte.
Bytes WriteLegacyPVR(uint32_t typeFlags, int32_t width, int32_t height, uint32_t alphaMask, const Bytes& data);
// The version-3 pixel-format value of channel names and bits per channel.
uint64_t PvrLayout(const char* names, uint32_t bitsPerChannel);

struct TgaSpec {
    uint8_t colourMapType = 0, imageType = 2;
    uint16_t colourMapLength = 0;
    uint8_t colourMapEntrySize = 0;
    int32_t width = 2, height = 2;
    uint8_t depth = 32, descriptor = 0x20;
    Bytes id, palette, data;
};
Bytes WriteTGA(const TgaSpec& spec);

struct PngSpec {
    int32_t width = 2, height = 2;
    int colourType = 6;  // PNG_COLOR_TYPE_RGB_ALPHA
    int bitDepth = 8;
    bool interlaced = false;
    Bytes rows;          // height rows of packed samples, no filter bytes
    Bytes palette;       // R, G, B triples for palette images
    Bytes transparency;  // tRNS alphas for palette images
    double gamma = 0;    // a gAMA chunk when above 0
};
Bytes WritePNG(const PngSpec& spec);

}  // namespace tavscaleformtesting
