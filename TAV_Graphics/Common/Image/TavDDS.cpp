/*
 * Reads a DDS file held in memory and classifies its pixel format as a type from 1 to 15, or 0
 * when unsupported. That type then drives the rest: the engine texture format, the level sizes and
 * the choice of block decoder. LoadDDSFile checks just the length and the magic, so CheckLevels
 * has to pass before level data is read by the sizes in the header. The parsed record points into
 * the caller's buffer and copies no pixels.
 */
#include "TavDDS.h"

#include "TavATC.h"
#include "TavAssert.h"
#include "TavDXT.h"
#include "TavETC1.h"
#include "TavRGBAImage.h"

namespace {

uint32_t ReadU32(const uint8_t* p)
{
    // Assembling bytes works at any alignment and on any host byte order. The casts come before
    // the shifts because a byte promotes to int, where shifting 0x80 or more by 24 reaches the
    // sign bit.
    return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) | (static_cast<uint32_t>(p[2]) << 16) |
           (static_cast<uint32_t>(p[3]) << 24);
}

void WriteU32(uint8_t* p, uint32_t v)
{
    p[0] = static_cast<uint8_t>(v);
    p[1] = static_cast<uint8_t>(v >> 8);
    p[2] = static_cast<uint8_t>(v >> 16);
    p[3] = static_cast<uint8_t>(v >> 24);
}

// Packs four characters in the order ReadU32 would read them from the file. Being constexpr, it
// can be used in case labels.
constexpr uint32_t FourCC(const char (&text)[5])
{
    return static_cast<uint32_t>(static_cast<uint8_t>(text[0])) |
           (static_cast<uint32_t>(static_cast<uint8_t>(text[1])) << 8) |
           (static_cast<uint32_t>(static_cast<uint8_t>(text[2])) << 16) |
           (static_cast<uint32_t>(static_cast<uint8_t>(text[3])) << 24);
}

constexpr uint32_t kFlagAlpha = 0x2, kFlagFourCC = 0x4, kFlagRGB = 0x40, kFlagLuminance = 0x20000;

} // namespace

// Parses the header in place. The buffer must be writable, as red and blue may be exchanged in it,
// and must outlive outFile, whose data pointer refers to it. On failure outFile is left empty; on
// success the reason is not set.
bool TavDDS::LoadDDSFile(uint8_t* buffer, size_t size, TavDDSFile& outFile, const char** outReason)
{
    const char* ignored = nullptr;
    // Binds to the caller's pointer, or to a local one when none was given, so the code below can
    // assign a reason without testing for null.
    const char*& reason = outReason ? *outReason : ignored;
    outFile = TavDDSFile();
    if (!buffer || size < kHeaderBytes) {
        reason = "shorter than a DDS header";
        return false;
    }
    if (ReadU32(buffer) != kMagic) {
        reason = "not a DDS file (bad magic)";
        return false;
    }
    TavDDSHeader& h = outFile.header;
    h.height = ReadU32(buffer + 12);
    h.width = ReadU32(buffer + 16);
    h.mipMapCount = ReadU32(buffer + 28);
    h.pixelFlags = ReadU32(buffer + 80);
    h.fourCC = ReadU32(buffer + 84);
    h.bitsPerPixel = ReadU32(buffer + 88);
    h.redMask = ReadU32(buffer + 92);
    h.greenMask = ReadU32(buffer + 96);
    h.blueMask = ReadU32(buffer + 100);
    h.alphaMask = ReadU32(buffer + 104);
    outFile.data = buffer + kHeaderBytes;
    outFile.dataSize = size - kHeaderBytes;

    // A red mask of 0xFF puts red in the first byte of each pixel. Such files are turned into the
    // blue-first order that GetImageType recognises as type 1 or 2: bytes 10 20 30 40 become 30 20
    // 10 40.
    if ((h.pixelFlags & kFlagRGB) && h.bitsPerPixel == 32 && h.redMask == 0xFF && h.greenMask == 0xFF00 &&
        h.blueMask == 0xFF0000 && (h.alphaMask == 0xFF000000u || h.alphaMask == 0)) {
        // Only whole pixels are exchanged; trailing bytes are left as they are.
        uint8_t* p = outFile.data;
        for (size_t i = 0; i + 4 <= outFile.dataSize; i += 4) {
            const uint8_t first = p[i];
            p[i] = p[i + 2];
            p[i + 2] = first;
        }
        h.redMask = 0xFF0000;
        h.blueMask = 0xFF;
        // The masks in the buffer are updated as well. Loading the same buffer again then skips
        // the exchange instead of undoing it.
        WriteU32(buffer + 92, h.redMask);
        WriteU32(buffer + 100, h.blueMask);
    }
    return true;
}

// Tests the flags in a fixed order, RGB, luminance, alpha, then four-character code, and the first
// one set decides. An RGB file with unlisted masks gives 0 without its other flags being tried.
// Masks must match exactly.
int32_t TavDDS::GetImageType(const TavDDSHeader& h)
{
    if (h.pixelFlags & kFlagRGB) {
        if (h.bitsPerPixel == 32 && h.redMask == 0xFF0000 && h.greenMask == 0xFF00 && h.blueMask == 0xFF) {
            if (h.alphaMask == 0xFF000000u)
                return 1;
            if (h.alphaMask == 0)
                return 2;
        }
        // A single 32-bit channel: red covers the whole pixel and the other masks are zero.
        if (h.bitsPerPixel == 32 && h.redMask == 0xFFFFFFFFu && !h.greenMask && !h.blueMask && !h.alphaMask)
            return 3;
        if (h.bitsPerPixel == 24 && h.redMask == 0xFF0000 && h.greenMask == 0xFF00 && h.blueMask == 0xFF &&
            !h.alphaMask)
            return 4;
        if (h.bitsPerPixel == 16 && h.redMask == 0xF800 && h.greenMask == 0x07E0 && h.blueMask == 0x001F &&
            !h.alphaMask)
            return 5;
        return 0;
    }
    if (h.pixelFlags & kFlagLuminance) {
        if (h.bitsPerPixel == 8)
            return 6;
        if (h.bitsPerPixel == 16)
            return 8;
        return 0;
    }
    if (h.pixelFlags & kFlagAlpha)
        return h.bitsPerPixel == 8 ? 7 : 0;
    if (h.pixelFlags & kFlagFourCC) {
        switch (h.fourCC) {
        case FourCC("DXT1"): return 9;
        // DXT2 shares the block layout of DXT3, and DXT4 that of DXT5; they differ in whether
        // colour is premultiplied by alpha, which the type does not record.
        case FourCC("DXT2"):
        case FourCC("DXT3"): return 10;
        case FourCC("DXT4"):
        case FourCC("DXT5"): return 11;
        case FourCC("ETC "): return 12;
        case FourCC("ATC "): return 13;
        case FourCC("ATCA"): return 14;
        case FourCC("ATCI"): return 15;
        default: return 0;
        }
    }
    return 0;
}

int32_t TavDDS::GetTextureFormat(int32_t type)
{
    // Indexed by type; entry 0 repeats the fallback 80. Types 2 and 4, both RGB without alpha,
    // share format 7, and types 13 to 15 give the numbers TavATC expects.
    static constexpr int32_t kFormats[16] = {80, 6, 7, 53, 7, 20, 10, 11, 13, 29, 30, 31, 72, 73, 74, 75};
    return (type >= 1 && type <= 15) ? kFormats[type] : 80;
}

int32_t TavDDS::GetMipCount(const TavDDSHeader& header)
{
    // A count of 0 means the file does not state one, and the base image is then the single level.
    return header.mipMapCount ? static_cast<int32_t>(header.mipMapCount) : 1;
}

// Types up to 8 are sized by bits per pixel, the rest by 4 x 4 blocks, where a row means a row of
// blocks. Type 4 at width 3 has a pitch of 9 bytes; type 9 at 5 x 5 has a pitch of 16, 2 rows and
// 32 bytes. A side below 1 gives zero, and each output pointer may be null.
int32_t TavDDS::GetLevelSize(int32_t width, int32_t height, int32_t type, uint64_t* outBytes, uint64_t* outRowPitch,
                             int32_t* outRowCount)
{
    if (type < 1 || type > 15)
        TAV_FATAL("DDS type %d has no level size", type);
    uint64_t pitch = 0;
    int32_t rows = 0;
    if (type <= 8) {
        static constexpr uint64_t kBits[9] = {0, 32, 32, 32, 24, 16, 8, 8, 16};
        pitch = width > 0 ? static_cast<uint64_t>(width) * kBits[type] / 8 : 0;
        rows = height > 0 ? height : 0;
    } else {
        const uint64_t blockBytes = (type == 9 || type == 12 || type == 13) ? 8 : 16;
        pitch = width > 0 ? static_cast<uint64_t>((width + 3) / 4) * blockBytes : 0;
        rows = height > 0 ? (height + 3) / 4 : 0;
    }
    if (outBytes)
        *outBytes = pitch * static_cast<uint64_t>(rows);
    if (outRowPitch)
        *outRowPitch = pitch;
    if (outRowCount)
        *outRowCount = rows;
    return rows;
}

// The order of the checks matters: type 0 would stop the program in GetLevelSize, and the size
// limit has to hold before the sides are cast to signed values and the levels are counted.
bool TavDDS::CheckLevels(const TavDDSFile& file, const char** outReason)
{
    const char* ignored = nullptr;
    const char*& reason = outReason ? *outReason : ignored;
    const TavDDSHeader& h = file.header;
    const int32_t type = GetImageType(h);
    if (type == 0) {
        reason = "unsupported DDS pixel format";
        return false;
    }
    if (h.width < 1 || h.height < 1 || h.width > static_cast<uint32_t>(kTavMaxImageSide) ||
        h.height > static_cast<uint32_t>(kTavMaxImageSide)) {
        reason = "DDS size out of range";
        return false;
    }
    // Counts the halvings of the longer side down to 1, plus the base level: 256 allows 9 levels,
    // 5 allows 3. The limit also keeps the shifts below within the width of the type.
    uint32_t largest = h.width > h.height ? h.width : h.height;
    int32_t possible = 1;
    while (largest > 1) {
        largest >>= 1;
        ++possible;
    }
    if (h.mipMapCount > static_cast<uint32_t>(possible)) {
        reason = "DDS has more mip levels than its size allows";
        return false;
    }
    const int32_t levels = GetMipCount(h);
    uint64_t total = 0;
    for (int32_t level = 0; level < levels; ++level) {
        const int32_t w = static_cast<int32_t>(h.width >> level), hh = static_cast<int32_t>(h.height >> level);
        uint64_t bytes = 0;
        // The shorter side reaches 0 before the longer one does, yet a level is at least one pixel
        // wide and high: 8 x 2 continues as 4 x 1, 2 x 1 and 1 x 1.
        GetLevelSize(w ? w : 1, hh ? hh : 1, type, &bytes, nullptr, nullptr);
        total += bytes;
    }
    // Trailing bytes after the last level are accepted.
    if (total > file.dataSize) {
        reason = "DDS level data runs past the end of the file";
        return false;
    }
    return true;
}

// Handles the block-compressed types 9 to 15; uncompressed types stop the program, so callers have
// to branch on the type first. The decoders take their arguments in different orders.
void TavDDS::DecompressLevel(uint8_t* output, const uint8_t* data, int32_t type, int32_t width, int32_t height)
{
    switch (type) {
    case 9: DecompressDXTImage(output, width, height, data, kTavDXT1); break;
    case 10: DecompressDXTImage(output, width, height, data, kTavDXT3); break;
    case 11: DecompressDXTImage(output, width, height, data, kTavDXT5); break;
    case 12: TavETC1::DecompressETC1(data, width, height, output); break;
    case 13: TavATC::Decompress(output, data, width, height, 73); break;
    case 14: TavATC::Decompress(output, data, width, height, 74); break;
    case 15: TavATC::Decompress(output, data, width, height, 75); break;
    default: TAV_FATAL("DDS type %d is not block-compressed", type);
    }
}
