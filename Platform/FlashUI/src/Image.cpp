// Decoded images, scan-line conversion and loading through the handlers.
#include "platform/flashui/Image.h"

#include "platform/flashui/Bridge.h"

#include <algorithm>
#include <cstring>

namespace platform::flashui {

// Block-compressed formats, None and unknown values give 0. Callers take 0 to mean that single
// pixels cannot be addressed, and they test for it before they divide by the result or step
// through a row.
int32_t ImageBytesPerPixel(ImageFormat format)
{
    switch (format) {
    case ImageFormat::RGBA8:
    case ImageFormat::BGRA8: return 4;
    case ImageFormat::RGB8:
    case ImageFormat::BGR8: return 3;
    case ImageFormat::RGBA4444: return 2;
    case ImageFormat::A8:
    case ImageFormat::Palette8: return 1;
    default: return 0;
    }
}

// The test uses the enumerators' numeric values, so renumbering the enum or adding a compressed
// format means changing these two ranges as well.
bool IsCompressedImageFormat(ImageFormat format)
{
    const int32_t f = static_cast<int32_t>(format);
    return (f >= 50 && f <= 57) || (f >= 59 && f <= 61);
}

// Block formats round each side up to whole blocks, so even a tiny level takes one full block.
// DXT1 at 5x5 needs 2 * 2 * 8 = 32 bytes, and PVRTC4 at 2x2 still needs 32. A side below 1 gives
// 0.
size_t ImageLevelBytes(ImageFormat format, int32_t width, int32_t height)
{
    if (width < 1 || height < 1)
        return 0;
    const size_t w = static_cast<size_t>(width), h = static_cast<size_t>(height);
    const auto blocks = [&](size_t bw, size_t bh, size_t bytes) { return (w + bw - 1) / bw * ((h + bh - 1) / bh) * bytes; };
    switch (format) {
    case ImageFormat::DXT1:
    case ImageFormat::ETC1:
    case ImageFormat::ATCRGB: return blocks(4, 4, 8);
    case ImageFormat::DXT3:
    case ImageFormat::DXT5:
    case ImageFormat::ATCExplicitAlpha:
    case ImageFormat::ATCInterpolatedAlpha: return blocks(4, 4, 16);
    case ImageFormat::PVRTC4RGB:
    case ImageFormat::PVRTC4RGBA: return blocks(8, 8, 32);
    case ImageFormat::PVRTC2RGB:
    case ImageFormat::PVRTC2RGBA: return blocks(16, 8, 32);
    default: return w * h * static_cast<size_t>(ImageBytesPerPixel(format));
    }
}

// Gives null for a format with neither a pixel size nor a block size, and for sides, level counts
// or totals out of range. On success each level is allocated and filled with zeros.
std::unique_ptr<Image> Image::Create(ImageFormat format, int32_t width, int32_t height, int32_t levels)
{
    if (format == ImageFormat::None || (ImageBytesPerPixel(format) == 0 && !IsCompressedImageFormat(format)) ||
        width < 1 || height < 1 || width > kMaxImageSide || height > kMaxImageSide || levels < 1 ||
        levels > kMaxImageLevels)
        return nullptr;
    // The whole chain is summed before anything is allocated, so an oversized request costs no
    // memory. Each side halves per level and stops at 1: a 256x64 image has a level 7 of 2x1.
    size_t total = 0;
    for (int32_t i = 0; i < levels; ++i)
        total += ImageLevelBytes(format, std::max(1, width >> i), std::max(1, height >> i));
    if (total > kMaxImageBytes)
        return nullptr;
    std::unique_ptr<Image> image(new Image());
    image->format_ = format;
    image->width_ = width;
    image->height_ = height;
    image->levels_.resize(static_cast<size_t>(levels));
    for (int32_t i = 0; i < levels; ++i)
        image->levels_[static_cast<size_t>(i)].assign(
            ImageLevelBytes(format, image->LevelWidth(i), image->LevelHeight(i)), 0);
    return image;
}

int32_t Image::LevelWidth(int32_t level) const { return std::max(1, width_ >> level); }
int32_t Image::LevelHeight(int32_t level) const { return std::max(1, height_ >> level); }

// Block-compressed formats have a pitch of 0, so Scanline then returns the start of the level for
// any row.
int32_t Image::Pitch(int32_t level) const { return LevelWidth(level) * ImageBytesPerPixel(format_); }

uint8_t* Image::Scanline(int32_t level, int32_t row)
{
    return LevelData(level) + static_cast<size_t>(row) * static_cast<size_t>(Pitch(level));
}

namespace {

// A pixel's R, G, B, A from an uncompressed format; false for others.
bool Unpack(const uint8_t* p, ImageFormat f, uint8_t rgba[4])
{
    switch (f) {
    case ImageFormat::RGBA8: std::memcpy(rgba, p, 4); return true;
    case ImageFormat::BGRA8: rgba[0] = p[2]; rgba[1] = p[1]; rgba[2] = p[0]; rgba[3] = p[3]; return true;
    case ImageFormat::RGB8: rgba[0] = p[0]; rgba[1] = p[1]; rgba[2] = p[2]; rgba[3] = 255; return true;
    case ImageFormat::BGR8: rgba[0] = p[2]; rgba[1] = p[1]; rgba[2] = p[0]; rgba[3] = 255; return true;
    case ImageFormat::A8: rgba[0] = rgba[1] = rgba[2] = 255; rgba[3] = p[0]; return true;
    // The two bytes form a little-endian value with red in the top four bits. Multiplying by 17
    // spreads 0..15 over 0..255: bytes 0x34 0x12 make 0x1234, which gives 0x11, 0x22, 0x33, 0x44.
    case ImageFormat::RGBA4444: {
        const uint16_t v = static_cast<uint16_t>(p[0] | p[1] << 8);
        for (int i = 0; i < 4; ++i)
            rgba[i] = static_cast<uint8_t>(((v >> (12 - 4 * i)) & 15) * 17);
        return true;
    }
    default: return false;
    }
}

// The reverse of Unpack, for fewer formats: RGBA4444 can be read but not written. RGB targets drop
// the alpha and A8 keeps nothing else.
bool Pack(uint8_t* p, ImageFormat f, const uint8_t rgba[4])
{
    switch (f) {
    case ImageFormat::RGBA8: std::memcpy(p, rgba, 4); return true;
    case ImageFormat::BGRA8: p[0] = rgba[2]; p[1] = rgba[1]; p[2] = rgba[0]; p[3] = rgba[3]; return true;
    case ImageFormat::RGB8: p[0] = rgba[0]; p[1] = rgba[1]; p[2] = rgba[2]; return true;
    case ImageFormat::BGR8: p[0] = rgba[2]; p[1] = rgba[1]; p[2] = rgba[0]; return true;
    case ImageFormat::A8: p[0] = rgba[3]; return true;
    default: return false;
    }
}

}  // namespace

// Converts one row to the format of the image passed as context, which is also where the palette
// comes from. Pixels that cannot be converted become zero bytes, so the row is still written over
// its full width.
void ConvertScanline(uint8_t* dest, const uint8_t* source, int32_t width, ImageFormat sourceFormat, void* context)
{
    const Image& image = *static_cast<const Image*>(context);
    const ImageFormat destFormat = image.Format();
    const int32_t destBytes = ImageBytesPerPixel(destFormat);
    if (width <= 0 || destBytes == 0)
        return;
    const size_t rowBytes = static_cast<size_t>(width) * static_cast<size_t>(destBytes);
    if (sourceFormat == destFormat) {
        std::memcpy(dest, source, rowBytes);
        return;
    }
    if (sourceFormat == ImageFormat::Palette8) {
        // Palette entries are already in the destination's format, so 768 bytes at 3 bytes a pixel
        // make 256 entries. An index past the last entry writes zeros instead of reading beyond
        // the palette.
        const std::vector<uint8_t>& palette = image.Palette();
        const size_t entries = palette.size() / static_cast<size_t>(destBytes);
        for (int32_t x = 0; x < width; ++x, dest += destBytes) {
            if (source[x] < entries)
                std::memcpy(dest, palette.data() + size_t{source[x]} * static_cast<size_t>(destBytes),
                            static_cast<size_t>(destBytes));
            else
                std::memset(dest, 0, static_cast<size_t>(destBytes));
        }
        return;
    }
    const int32_t sourceBytes = ImageBytesPerPixel(sourceFormat);
    uint8_t rgba[4];
    for (int32_t x = 0; x < width; ++x, dest += destBytes) {
        if (sourceBytes == 0 || !Unpack(source + static_cast<size_t>(x) * static_cast<size_t>(sourceBytes),
                                        sourceFormat, rgba) ||
            !Pack(dest, destFormat, rgba))
            std::memset(dest, 0, static_cast<size_t>(destBytes));
    }
}

// The first reader whose Match accepts the file decides the outcome: if its header, size or
// decoding fails, no later handler is tried. outError may be null.
std::unique_ptr<Image> LoadImage(File& file, std::span<ImageFileHandler* const> handlers, std::string* outError)
{
    auto fail = [&](std::string why) {
        if (outError)
            *outError = file.GetFilePath() + ": " + why;
        return std::unique_ptr<Image>();
    };
    uint8_t head[kImageMatchBytes] = {};
    file.Seek(0, 0);
    const int32_t got = file.GetLength() > 0 ? file.Read(head, static_cast<int32_t>(sizeof head)) : 0;
    const std::span<const uint8_t> first(head, static_cast<size_t>(std::max(got, 0)));
    for (ImageFileHandler* handler : handlers) {
        if (!handler || !handler->IsReader())
            continue;
        // Match may have moved the file position, so the file is rewound before each handler looks
        // at it and again before Read.
        file.Seek(0, 0);
        if (!handler->Match(file, first))
            continue;
        file.Seek(0, 0);
        std::unique_ptr<ImageSource> source = handler->Read(file);
        if (!source)
            return fail("the image header is refused");
        const ImageHeader& h = source->Header();
        std::unique_ptr<Image> image = Image::Create(h.format, h.width, h.height, h.levels);
        if (!image)
            return fail("the image is larger than the kit takes");
        // The palette has to be in place before Decode, because ConvertScanline looks up colours
        // in the image it receives as context.
        if (!h.palette.empty())
            image->SetPalette(h.palette);
        if (!source->Decode(*image, &ConvertScanline, image.get()))
            return fail("the image could not be decoded");
        return image;
    }
    return fail("no image handler reads this image");
}

// Converts level 0 only. Compressed and palette images return false and leave outRGBA as it was.
bool ImageToRGBA8(const Image& image, std::vector<uint8_t>* outRGBA)
{
    const ImageFormat f = image.Format();
    const int32_t bytes = ImageBytesPerPixel(f);
    if (bytes == 0 || f == ImageFormat::Palette8)
        return false;
    const size_t pixels = static_cast<size_t>(image.Width()) * static_cast<size_t>(image.Height());
    outRGBA->resize(pixels * 4);
    const uint8_t* in = image.LevelData(0);
    for (size_t i = 0; i < pixels; ++i)
        Unpack(in + i * static_cast<size_t>(bytes), f, outRGBA->data() + i * 4);
    return true;
}

}  // namespace platform::flashui
