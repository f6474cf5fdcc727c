/*
 * Recognises PVR files by their header and turns one into an image source that fills a destination
 * image on demand. Read brings either kind of header into one TavPVRHeader, maps its pixel format
 * to a kit format, refuses what it cannot serve and leaves the file at the first byte of pixel
 * data. PVRSource::Decode reads on from that position, so the file has to outlive the source and
 * must not be moved in between. Whether Decode copies blocks or unpacks them depends on the format
 * Read reported.
 */
#include "ImageHandlers/TavPVR_ImageFile.h"

#include "TavGraphicsDevice.h"
#include "TavPVR.h"

#include <vector>

using platform::flashui::File;
using platform::flashui::Image;
using platform::flashui::ImageFormat;
using platform::flashui::ImageSource;
using platform::flashui::ScanlineConverter;
using namespace tavimagehandlers;

namespace {

constexpr uint32_t kLegacyTag = 0x21525650;  // "PVR!"

// Builds the value byte by byte, lowest first, so host byte order and alignment do not matter: the
// bytes 50 56 52 21 (hex) give 0x21525650.
uint32_t Word(const uint8_t* p)
{
    return uint32_t{p[0]} | uint32_t{p[1]} << 8 | uint32_t{p[2]} << 16 | uint32_t{p[3]} << 24;
}

// Packs up to four channel letters into the low 32 bits, first letter lowest, and the bit counts
// into the high 32. Layout("rgba", 0x08080808) gives 0x0808080861626772; a shorter name leaves its
// remaining letter bytes zero.
constexpr uint64_t Layout(const char* names, uint32_t bits)
{
    uint64_t value = 0;
    for (int i = 0; i < 4 && names[i]; ++i)
        value |= uint64_t{static_cast<uint8_t>(names[i])} << (8 * i);
    return value | uint64_t{bits} << 32;
}

// The kit format a version-3 pixel format names; None when refused.
ImageFormat StoredFormat(uint64_t pixelFormat, uint32_t channelType)
{
    // A zero high half means the low half is a format number, not channel letters. Numbers from 12
    // up fall through and end as None, because the layouts compared below have non-zero bit
    // counts.
    if ((pixelFormat >> 32) == 0 && pixelFormat < 12) {
        switch (pixelFormat) {
        case 0: return ImageFormat::PVRTC2RGB;
        case 1: return ImageFormat::PVRTC2RGBA;
        case 2: return ImageFormat::PVRTC4RGB;
        case 3: return ImageFormat::PVRTC4RGBA;
        case 6: return ImageFormat::ETC1;
        case 7: return ImageFormat::DXT1;
        case 9: return ImageFormat::DXT3;
        case 11: return ImageFormat::DXT5;
        default: return ImageFormat::None;
        }
    }
    if (channelType == 0 || channelType == 10) {
        if (pixelFormat == Layout("a", 8))
            return ImageFormat::A8;
        if (pixelFormat == Layout("rgb", 0x080808))
            return ImageFormat::RGB8;
        if (pixelFormat == Layout("rgba", 0x08080808))
            return ImageFormat::RGBA8;
    } else if (channelType == 4 && pixelFormat == Layout("rgba", 0x04040404)) {
        return ImageFormat::RGBA4444;
    }
    return ImageFormat::None;
}

// Relies on the kit's enum keeping its PVRTC formats together, from PVRTC4RGB up to PVRTC2RGBA.
bool IsPVRTC(ImageFormat f)
{
    return f >= ImageFormat::PVRTC4RGB && f <= ImageFormat::PVRTC2RGBA;
}

class PVRSource final : public ImageSource {
public:
    ImageFormat stored = ImageFormat::None;
    File* file = nullptr;
    platform::flashui::ImageHeader& Access() { return header_; }

    bool Decode(Image& dest, ScanlineConverter convert, void* context) override
    {
        const int32_t w = dest.Width(), h = dest.Height();
        // The destination must have been made in the format Read reported, since both block paths
        // below write straight into its memory.
        if (dest.Format() != header_.format)
            return false;
        if (!platform::flashui::IsCompressedImageFormat(stored)) {
            // The level's bytes in the stored layout, row by row.
            std::vector<uint8_t> row(static_cast<size_t>(w) * static_cast<size_t>(platform::flashui::ImageBytesPerPixel(stored)));
            for (int32_t y = 0; y < h; ++y) {
                if (!ReadExact(*file, row.data(), row.size()))
                    return false;
                convert(dest.Scanline(0, y), row.data(), w, stored, context);
            }
            return true;
        }
        // Stored and reported formats agree, so the blocks go into the image unchanged. The length
        // is checked first so that a short file fails before the image is touched.
        if (header_.format == stored) {
            const size_t bytes = dest.LevelBytes(0);
            return file->BytesAvailable() >= static_cast<int64_t>(bytes) && ReadExact(*file, dest.LevelData(0), bytes);
        }
        return DecodeLevelToRGBA(*file, stored, w, h, dest.LevelData(0));
    }
};

}  // namespace

// A null query falls back to the graphics device's own check; the shared handler from Get is built
// that way.
TavPVR_ImageFile::TavPVR_ImageFile(TavTextureFormatQuery query)
    : m_query(query ? query : &TavGraphicsDevice::IsTextureFormatSupported)
{
}

TavPVR_ImageFile& TavPVR_ImageFile::Get()
{
    static TavPVR_ImageFile handler;
    return handler;
}

bool TavPVR_ImageFile::Match(File&, std::span<const uint8_t> firstBytes)
{
    if (firstBytes.size() < 4)
        return false;
    const uint32_t first = Word(firstBytes.data());
    if (first == TavPVR::kVersion3)
        return true;
    // The size test has to come before the read at byte 44, since firstBytes may hold as few as
    // four bytes here.
    return first == 52 && firstBytes.size() >= 52 && Word(firstBytes.data() + 44) == kLegacyTag;
}

std::unique_ptr<ImageSource> TavPVR_ImageFile::Read(File& file)
{
    uint8_t b[52];
    if (!ReadExact(file, b, sizeof b))
        return nullptr;
    TavPVRHeader header;
    if (Word(b) == TavPVR::kVersion3) {
        header.version = Word(b);
        header.flags = Word(b + 4);
        header.pixelFormat = uint64_t{Word(b + 8)} | uint64_t{Word(b + 12)} << 32;
        header.colourSpace = Word(b + 16);
        header.channelType = Word(b + 20);
        header.height = Word(b + 24);
        header.width = Word(b + 28);
        header.depth = Word(b + 32);
        header.surfaceCount = Word(b + 36);
        header.faceCount = Word(b + 40);
        header.mipLevelCount = Word(b + 44);
        header.metadataSize = Word(b + 48);
        // Metadata lies between the header and the pixels, so it is skipped to put the file at the
        // first level. A size larger than the rest of the file is refused.
        if (header.metadataSize > static_cast<uint64_t>(file.BytesAvailable()) ||
            file.SkipBytes(static_cast<int32_t>(header.metadataSize)) != static_cast<int32_t>(header.metadataSize))
            return nullptr;
    } else if (Word(b) == 52 && Word(b + 44) == kLegacyTag) {
        TavPVRLegacyHeader legacy;
        uint32_t* fields[] = {&legacy.headerSize, &legacy.height,    &legacy.width,    &legacy.mipMapCount,
                              &legacy.flags,      &legacy.dataSize,  &legacy.bitsPerPixel, &legacy.redMask,
                              &legacy.greenMask,  &legacy.blueMask,  &legacy.alphaMask, &legacy.magic,
                              &legacy.surfaceCount};
        // The table follows file order, one 32-bit word per field: entry 11, magic, comes from
        // byte 44, and the 13 entries use up the 52 bytes.
        for (size_t i = 0; i < std::size(fields); ++i)
            *fields[i] = Word(b + 4 * i);
        TavPVR::ConvertLegacyHeader(legacy, header);
    } else {
        return nullptr;
    }
    header.mipLevelCount = 1;
    const ImageFormat stored = StoredFormat(header.pixelFormat, header.channelType);
    // The sides are compared while still unsigned, so a huge value is refused here and cannot turn
    // negative in the int32_t casts below.
    if (stored == ImageFormat::None || header.faceCount != 1 || header.width < 1 || header.height < 1 ||
        header.width > static_cast<uint32_t>(platform::flashui::kMaxImageSide) ||
        header.height > static_cast<uint32_t>(platform::flashui::kMaxImageSide))
        return nullptr;
    // A 256 x 128 image is refused in PVRTC or ETC1 but passes in DXT.
    if ((IsPVRTC(stored) || stored == ImageFormat::ETC1) && header.width != header.height)
        return nullptr;
    auto source = std::make_unique<PVRSource>();
    source->stored = stored;
    source->file = &file;
    platform::flashui::ImageHeader& out = source->Access();
    out.width = static_cast<int32_t>(header.width);
    out.height = static_cast<int32_t>(header.height);
    out.format = ReportedFormat(stored, m_query);
    out.levels = 1;
    return source;
}
