/*
 * Recognises DDS files, checks their 128-byte header and turns the pixel data after it into images
 * for the UI kit. Read parses the header into a DDSSource, which keeps the stored format, the
 * channel masks and a pointer to the file; its Decode later reads the levels from where the header
 * ended. The reported format is settled in Read by asking the device query, and Decode compares it
 * with the stored one to choose between copying blocks, decoding them in software and rebuilding
 * masked pixels. The file must therefore stay open and unmoved between the two calls.
 */
#include "ImageHandlers/TavDDS_ImageFile.h"

#include "TavGraphicsDevice.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <vector>

using platform::flashui::File;
using platform::flashui::Image;
using platform::flashui::ImageFormat;
using platform::flashui::ImageSource;
using platform::flashui::ScanlineConverter;
using namespace tavimagehandlers;

namespace {

// Two separate flag words share this enum: the kHeader bits are tested against the word at offset
// 8, the kPixel bits against the one at offset 80, inside the pixel format.
enum : uint32_t {
    kHeaderHeight = 0x2,
    kHeaderWidth = 0x4,
    kHeaderPitch = 0x8,
    kHeaderPixelFormat = 0x1000,
    kHeaderMipMapCount = 0x20000,
    kHeaderLinearSize = 0x80000,
    kPixelAlphaPixels = 0x1,
    kPixelAlpha = 0x2,
    kPixelFourCC = 0x4,
    kPixelRGB = 0x40,
};

// Builds a little-endian word byte by byte, so neither the alignment of p nor the host's byte
// order matters. The bytes 7C 00 00 00 give 124.
uint32_t Word(const uint8_t* p)
{
    return uint32_t{p[0]} | uint32_t{p[1]} << 8 | uint32_t{p[2]} << 16 | uint32_t{p[3]} << 24;
}

// Packs four characters in the same order as Word, so a code read from the file compares equal.
// Being constexpr, it can serve as a case label.
constexpr uint32_t Code(const char (&t)[5])
{
    return uint32_t(uint8_t(t[0])) | uint32_t(uint8_t(t[1])) << 8 | uint32_t(uint8_t(t[2])) << 16 |
           uint32_t(uint8_t(t[3])) << 24;
}

// The distance from bit 0 to the mask's lowest set bit: 0x00FF0000 gives 16. An empty mask would
// count 32 zeros, and shifting a 32-bit word by 32 is undefined, hence the 0.
int32_t Shift(uint32_t mask)
{
    return mask ? std::countr_zero(mask) : 0;
}

// Carries what Read learned from the header over to Decode. The file is borrowed, not owned, and
// must outlive this object.
class DDSSource final : public ImageSource {
public:
    ImageFormat stored = ImageFormat::None;
    int32_t bits = 0;
    uint32_t masks[4] = {0, 0, 0, 0};
    bool hasAlphaMask = false;
    File* file = nullptr;

    platform::flashui::ImageHeader& Access() { return header_; }
    bool Decode(Image& dest, ScanlineConverter convert, void* context) override
    {
        // A header without a pixel format leaves stored at None, and such an image is refused here
        // rather than in Read.
        if (stored == ImageFormat::None || dest.Format() != header_.format)
            return false;
        const bool compressed = platform::flashui::IsCompressedImageFormat(stored);
        std::vector<uint8_t> fileRow, row;
        // Levels lie one after another in the file, largest first, so they must be read in order
        // and none may be skipped.
        for (int32_t level = 0; level < dest.LevelCount(); ++level) {
            const int32_t w = dest.LevelWidth(level), h = dest.LevelHeight(level);
            if (compressed && header_.format == stored) {
                // Whole blocks, also for levels below 4 x 4.
                const size_t bytes = dest.LevelBytes(level);
                // The bytes left are compared first, so a truncated level fails before anything is
                // written to the destination.
                if (file->BytesAvailable() < static_cast<int64_t>(bytes) || !ReadExact(*file, dest.LevelData(level), bytes))
                    return false;
            } else if (compressed) {
                // Reached when the reported format differs from the stored one, which
                // ReportedFormat does only by answering RGBA8.
                if (header_.format != ImageFormat::RGBA8 || !DecodeLevelToRGBA(*file, stored, w, h, dest.LevelData(level)))
                    return false;
            } else {
                // 1 for A8, 3 for RGB8 and 4 for RGBA8, the depths Read accepts.
                const size_t bytesPerPixel = static_cast<size_t>(bits / 8);
                fileRow.resize(static_cast<size_t>(w) * bytesPerPixel);
                row.resize(static_cast<size_t>(w) * 4);
                for (int32_t y = 0; y < h; ++y) {
                    // Rows are taken back to back without padding: a 24-bit row of 5 pixels is 15
                    // bytes.
                    if (!ReadExact(*file, fileRow.data(), fileRow.size()))
                        return false;
                    const uint8_t* source = fileRow.data();
                    // A8 rows skip this step and go to the converter as they were read.
                    if (stored == ImageFormat::RGBA8 || stored == ImageFormat::RGB8) {
                        // Rebuild R, G, B (and A) bytes from the masked words.
                        for (int32_t x = 0; x < w; ++x) {
                            const uint8_t* p = fileRow.data() + static_cast<size_t>(x) * bytesPerPixel;
                            const uint32_t word = bits == 32 ? Word(p) : uint32_t{p[0]} | uint32_t{p[1]} << 8 | uint32_t{p[2]} << 16;
                            uint8_t* out = row.data() + static_cast<size_t>(x) * bytesPerPixel;
                            // With a red mask of 0x00FF0000 the word 0x80102030 gives 0x00100000,
                            // shifted down by 16 to 0x10. The output order is R, G, B whatever
                            // order the file uses.
                            for (int c = 0; c < 3; ++c)
                                out[c] = static_cast<uint8_t>((word & masks[c]) >> Shift(masks[c]));
                            // Without an alpha mask the fourth byte of the word has no meaning, so
                            // the pixel becomes opaque.
                            if (stored == ImageFormat::RGBA8)
                                out[3] = hasAlphaMask ? static_cast<uint8_t>((word & masks[3]) >> Shift(masks[3])) : 255;
                        }
                        source = row.data();
                    }
                    convert(dest.Scanline(level, y), source, w, stored, context);
                }
            }
        }
        return true;
    }
};

}  // namespace

// A null query falls back to the graphics device, so m_query is always set. Passing another
// function lets a caller decide which formats count as supported.
TavDDS_ImageFile::TavDDS_ImageFile(TavTextureFormatQuery query)
    : m_query(query ? query : &TavGraphicsDevice::IsTextureFormatSupported)
{
}

TavDDS_ImageFile& TavDDS_ImageFile::Get()
{
    static TavDDS_ImageFile handler;
    return handler;
}

bool TavDDS_ImageFile::Match(File&, std::span<const uint8_t> firstBytes)
{
    return firstBytes.size() >= 4 && std::memcmp(firstBytes.data(), "DDS ", 4) == 0;
}

std::unique_ptr<ImageSource> TavDDS_ImageFile::Read(File& file)
{
    // Four bytes of magic and a 124-byte header, whose first word must state that size. Reading
    // all 128 leaves the file at the first level.
    uint8_t h[128];
    if (!ReadExact(file, h, sizeof h) || std::memcmp(h, "DDS ", 4) != 0 || Word(h + 4) != 124)
        return nullptr;
    const uint32_t flags = Word(h + 8);
    auto source = std::make_unique<DDSSource>();
    source->file = &file;
    platform::flashui::ImageHeader& header = source->Access();
    // A side whose flag is missing becomes 0, and one above the int32_t range turns negative; the
    // range check below rejects both.
    header.height = (flags & kHeaderHeight) ? static_cast<int32_t>(Word(h + 12)) : 0;
    header.width = (flags & kHeaderWidth) ? static_cast<int32_t>(Word(h + 16)) : 0;
    if (header.width < 1 || header.height < 1 || header.width > platform::flashui::kMaxImageSide ||
        header.height > platform::flashui::kMaxImageSide)
        return nullptr;
    uint32_t levels = (flags & kHeaderMipMapCount) ? Word(h + 28) : 1;
    // A chain ends at 1 x 1.
    const uint32_t fullChain = static_cast<uint32_t>(std::bit_width(static_cast<uint32_t>(std::max(header.width, header.height))));
    // A 256 x 64 image has at most 9 levels (256 down to 1), so a claimed 12 is cut to 9 and a
    // claimed 0 raised to 1.
    header.levels = static_cast<int32_t>(levels < 1 ? 1 : levels > fullChain ? fullChain : levels);
    if (flags & kHeaderPixelFormat) {
        const uint8_t* pf = h + 76;
        if (Word(pf) != 32)
            return nullptr;
        const uint32_t pfFlags = Word(pf + 4);
        // A four-character code takes precedence: when this bit is set, the depth and the masks
        // are not looked at.
        if (pfFlags & kPixelFourCC) {
            switch (Word(pf + 8)) {
            case Code("ATC "): source->stored = ImageFormat::ATCRGB; break;
            case Code("ETC "): source->stored = ImageFormat::ETC1; break;
            case Code("DXT1"): source->stored = ImageFormat::DXT1; break;
            case Code("DXT3"): source->stored = ImageFormat::DXT3; break;
            case Code("DXT5"): source->stored = ImageFormat::DXT5; break;
            case Code("ATCA"): source->stored = ImageFormat::ATCExplicitAlpha; break;
            case Code("ATCI"): source->stored = ImageFormat::ATCInterpolatedAlpha; break;
            default: return nullptr;
            }
        } else if (pfFlags & (kPixelRGB | kPixelAlpha)) {
            source->bits = static_cast<int32_t>(Word(pf + 12));
            if (source->bits == 8 && (pfFlags & kPixelAlpha))
                source->stored = ImageFormat::A8;
            else if (source->bits == 24)
                source->stored = ImageFormat::RGB8;
            else if (source->bits == 32)
                source->stored = ImageFormat::RGBA8;
            else
                return nullptr;
            // The red, green and blue masks are at file offsets 92, 96 and 100, the alpha mask at
            // 104.
            for (int c = 0; c < 3; ++c)
                source->masks[c] = Word(pf + 16 + 4 * c);
            source->hasAlphaMask = (pfFlags & kPixelAlphaPixels) != 0;
            if (source->hasAlphaMask)
                source->masks[3] = Word(pf + 28);
        } else {
            return nullptr;
        }
    }
    // Fixed once here, because Decode relies on comparing this format with the stored one.
    header.format = ReportedFormat(source->stored, m_query);
    return source;
}
