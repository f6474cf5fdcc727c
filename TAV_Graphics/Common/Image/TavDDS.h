#pragma once

// DirectDraw Surface files: the header fields the engine reads, the DDS
// image types (the module's own numbering 1 to 15, 0 for unsupported), level
// sizes and software decoding of the block formats.

#include <cstddef>
#include <cstdint>

// The header fields that are read, from the file's offsets 12 to 104.
struct TavDDSHeader {
    uint32_t height = 0;
    uint32_t width = 0;
    uint32_t mipMapCount = 0;
    uint32_t pixelFlags = 0; // 0x2 alpha only, 0x4 four-character code, 0x40 RGB, 0x20000 luminance
    uint32_t fourCC = 0;
    uint32_t bitsPerPixel = 0;
    uint32_t redMask = 0, greenMask = 0, blueMask = 0, alphaMask = 0;
};

// A DDS file held in memory.
struct TavDDSFile {
    TavDDSHeader header;
    uint8_t* data = nullptr; // offset 128 of the buffer
    size_t dataSize = 0;     // buffer size less 128
};

class TavDDS {
public:
    static constexpr uint32_t kMagic = 0x20534444; // "DDS "
    static constexpr size_t kHeaderBytes = 128;

    // Reads the header of a DDS file held in a buffer the caller owns. False
    // with a reason for fewer than 128 bytes or a wrong magic. A 32-bit RGB
    // file stored red first (masks R 0xFF, G 0xFF00, B 0xFF0000, alpha
    // 0xFF000000 or 0) has the first and third byte of every whole 4-byte
    // pixel exchanged in place and its red and blue masks exchanged, so that
    // it reads as type 1 or 2 like the files stored blue first.
    static bool LoadDDSFile(uint8_t* buffer, size_t size, TavDDSFile& outFile, const char** outReason);

    // Checks what the texture loader relies on: a known type, sides of 1 to
    // kTavMaxImageSide, no more levels than the size allows, and every
    // level's bytes (by GetLevelSize) inside the data. False with a reason.
    static bool CheckLevels(const TavDDSFile& file, const char** outReason);

    static int32_t GetImageType(const TavDDSHeader& header);
    // The texture format for a type; 80 (no format) outside 1 to 15.
    static int32_t GetTextureFormat(int32_t type);
    static int32_t GetWidth(const TavDDSHeader& header) { return static_cast<int32_t>(header.width); }
    static int32_t GetHeight(const TavDDSHeader& header) { return static_cast<int32_t>(header.height); }
    // At least 1.
    static int32_t GetMipCount(const TavDDSHeader& header);

    // Bytes, row pitch and row count of a level. Block types count whole
    // blocks, rounded up: a 6 x 6 DXT1 level is 2 x 2 blocks, 32 bytes. A
    // side of 0 or less gives 0. Answers the row count. A type outside 1 to
    // 15 is a programming error (fatal stop).
    static int32_t GetLevelSize(int32_t width, int32_t height, int32_t type, uint64_t* outBytes,
                                uint64_t* outRowPitch, int32_t* outRowCount);

    // Decodes one block-compressed level (types 9 to 15) to RGBA 8888 rows of
    // width x 4 bytes. The data holds the level's GetLevelSize bytes; the
    // output width x height x 4. Another type is a programming error.
    static void DecompressLevel(uint8_t* output, const uint8_t* data, int32_t type, int32_t width, int32_t height);
};
