#pragma once

// PVR texture files (the version-3 header and the legacy 52-byte one), their
// level sizes and software PVRTC decoding. The GL upload,
// TavPVR::LoadTextureFromPointer, lives with the textures in the GL library
// (TavPVRTexture.cpp); everything here is GL-free.

#include <cstddef>
#include <cstdint>

// The version-3 header as read (52 bytes on disk, little-endian).
struct TavPVRHeader {
    uint32_t version = 0x03525650;
    uint32_t flags = 0;
    uint64_t pixelFormat = 0;
    uint32_t colourSpace = 0;
    uint32_t channelType = 0;
    uint32_t height = 0;
    uint32_t width = 0;
    uint32_t depth = 1;
    uint32_t surfaceCount = 1;
    uint32_t faceCount = 1;
    uint32_t mipLevelCount = 1;
    uint32_t metadataSize = 0;
};

// The legacy header (52 bytes on disk; 44 in the oldest files, which lack the
// magic and the surface count).
struct TavPVRLegacyHeader {
    uint32_t headerSize = 52;
    uint32_t height = 0;
    uint32_t width = 0;
    uint32_t mipMapCount = 0;
    uint32_t flags = 0;
    uint32_t dataSize = 0;
    uint32_t bitsPerPixel = 0;
    uint32_t redMask = 0, greenMask = 0, blueMask = 0, alphaMask = 0;
    uint32_t magic = 0;
    uint32_t surfaceCount = 0;
};

// The pixel layouts the loader knows. Everything else is refused.
enum class TavPVRPixels : int32_t {
    kUnknown,
    kRGBA8888,
    kRGB888,
    kA8,
    kL8,
    kLA88,
    kBGRA8888, // recognised, and refused by the loader
    kRGB565,
    kRGBA5551,
    kRGBA4444,
    kRGBAFloat32,
    kRGBFloat32,
    kLAFloat32,
    kLFloat32,
    kAFloat32,
    kRGBAHalf,
    kRGBHalf,
    kLAHalf,
    kLHalf,
    kAHalf,
    kPVRTC2RGB,
    kPVRTC2RGBA,
    kPVRTC4RGB,
    kPVRTC4RGBA,
    kETC1,
    kDXT1,
    kDXT3,
    kDXT5,
};

// A PVR file held in memory, checked: every level of every surface and face
// lies inside the data.
struct TavPVRFile {
    TavPVRHeader header;
    TavPVRPixels pixels = TavPVRPixels::kUnknown;
    const uint8_t* data = nullptr; // level 0 of surface 0, face 0
    size_t dataSize = 0;           // bytes from data to the end of the file
};

class TavPVR {
public:
    static constexpr uint32_t kVersion3 = 0x03525650;
    static constexpr uint64_t kCompressedPVRTC2RGB = 0, kCompressedPVRTC2RGBA = 1, kCompressedPVRTC4RGB = 2,
                              kCompressedPVRTC4RGBA = 3, kCompressedETC1 = 6, kCompressedDXT1 = 7,
                              kCompressedDXT3 = 9, kCompressedDXT5 = 11;

    // Reads and checks a PVR file. Answers false with a reason (a static
    // text) for a short or inconsistent header, an unknown pixel format, a
    // depth other than 1, more than one surface, a face count other than 1
    // or 6, a side outside 1 to kTavMaxImageSide, more levels than the size
    // allows, or level data beyond the end of the file.
    static bool ReadFile(const uint8_t* fileData, size_t fileSize, TavPVRFile& outFile, const char** outReason);

    static void ConvertLegacyHeader(const TavPVRLegacyHeader& legacy, TavPVRHeader& outHeader);
    static TavPVRPixels GetPixels(const TavPVRHeader& header);
    // Bits per pixel of a layout (0 for kUnknown).
    static int32_t GetBitsPerPixel(TavPVRPixels pixels);
    static bool IsPVRTC(TavPVRPixels pixels);
    static bool IsCompressed(TavPVRPixels pixels);

    // Bytes of one level (mipLevel >= 0) or of all levels (-1), for one or
    // every surface and face. Each side is the level-0 side shifted by the
    // level (at least 1), then rounded up to a whole number of the format's
    // smallest block (PVRTC 2 bpp 16 x 8, PVRTC 4 bpp 8 x 8, DXT and ETC1
    // 4 x 4).
    static uint64_t GetTextureDataSize(const TavPVRHeader& header, int32_t mipLevel, bool allSurfaces,
                                       bool allFaces);

    // Decodes one PVRTC level to width x height pixels of the bytes red,
    // green, blue, alpha. The data holds the level's bytes by the size rule;
    // the block counts (sides rounded up to the smallest block, over 8 or 4
    // columns and 4 rows) must be powers of two, as the format's twiddled
    // block order needs: false otherwise, with nothing written.
    static bool DecompressPVRTC(const uint8_t* data, bool twoBitsPerPixel, int32_t width, int32_t height,
                                uint8_t* output);

    // The GL upload (TavPVRTexture.cpp, in the GL library): uploads a checked
    // file into a new GL texture, level `skip` (at most the last) becoming
    // level 0. Decodes compressed data the GL cannot sample when allowed.
    // Answers 0 on success, 1 on failure.
    static int32_t LoadTextureFromPointer(const TavPVRFile& file, uint32_t* outTexture, TavPVRHeader* outHeader,
                                          TavPVRHeader* outDecompressedHeader, bool mayDecompress,
                                          int32_t levelsToSkip, bool* outDecompressed);
};
