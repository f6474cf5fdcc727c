#pragma once

// Images the kit loads from files: the pixel formats it knows, the decoded
// image (every mip level, an optional palette), the image-file handlers the
// host registers (match, header, decode) and the scan-line conversion the
// kit hands a handler's decode.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

namespace platform::flashui {

class File;

// The kit's pixel formats, by the kit's numbers. Uncompressed formats are
// named by their byte order in memory.
enum class ImageFormat : int32_t {
    None = 0,
    RGBA8 = 1,
    BGRA8 = 2,
    RGB8 = 3,
    BGR8 = 4,
    A8 = 9,
    RGBA4444 = 20,  // 16-bit words, red in the top four bits
    DXT1 = 50,
    DXT3 = 51,
    DXT5 = 52,
    PVRTC4RGB = 53,
    PVRTC4RGBA = 54,
    PVRTC2RGB = 55,
    PVRTC2RGBA = 56,
    ETC1 = 57,
    ATCRGB = 59,
    ATCExplicitAlpha = 60,
    ATCInterpolatedAlpha = 61,
    Palette8 = 100,  // one index byte per pixel into the image's palette
};

// Bytes per pixel of an uncompressed format; 0 for compressed formats and
// None.
int32_t ImageBytesPerPixel(ImageFormat format);
bool IsCompressedImageFormat(ImageFormat format);
// Bytes of one level: uncompressed, width x height x bytes per pixel;
// compressed, whole blocks (4 x 4 for DXT, ETC1 and ATC; PVRTC sides
// rounded up to 8 x 8 at 4 bits or 16 x 8 at 2 bits per pixel, as its
// decoders need). 0 for None or a side below 1.
size_t ImageLevelBytes(ImageFormat format, int32_t width, int32_t height);

// Sides and sizes the kit accepts for an image; a handler's header beyond
// them is refused before anything is allocated.
inline constexpr int32_t kMaxImageSide = 8192;
inline constexpr size_t kMaxImageBytes = size_t{256} << 20;
inline constexpr int32_t kMaxImageLevels = 14;
// How many of a file's first bytes the kit hands a handler's Match.
inline constexpr size_t kImageMatchBytes = 64;

// A decoded image. Level i is max(1, width >> i) x max(1, height >> i);
// uncompressed levels are rows of Pitch(level) = level width x bytes per
// pixel, top row first; compressed levels hold their blocks as stored.
class Image {
public:
    // Null for None, a side outside 1..kMaxImageSide, a level count outside
    // 1..kMaxImageLevels or more than kMaxImageBytes in all.
    static std::unique_ptr<Image> Create(ImageFormat format, int32_t width, int32_t height, int32_t levels = 1);

    ImageFormat Format() const { return format_; }
    int32_t Width() const { return width_; }
    int32_t Height() const { return height_; }
    int32_t LevelCount() const { return static_cast<int32_t>(levels_.size()); }
    int32_t LevelWidth(int32_t level) const;
    int32_t LevelHeight(int32_t level) const;
    // Row bytes of an uncompressed level; 0 for a compressed one.
    int32_t Pitch(int32_t level) const;
    uint8_t* LevelData(int32_t level) { return levels_[static_cast<size_t>(level)].data(); }
    const uint8_t* LevelData(int32_t level) const { return levels_[static_cast<size_t>(level)].data(); }
    size_t LevelBytes(int32_t level) const { return levels_[static_cast<size_t>(level)].size(); }
    // Row `row` of an uncompressed level.
    uint8_t* Scanline(int32_t level, int32_t row);

    // Palette entries in the image's own format (BytesPerPixel bytes each).
    // Palette8 source rows are looked up in it by the scan-line converter.
    void SetPalette(std::vector<uint8_t> entries) { palette_ = std::move(entries); }
    const std::vector<uint8_t>& Palette() const { return palette_; }

private:
    Image() = default;
    ImageFormat format_ = ImageFormat::None;
    int32_t width_ = 0, height_ = 0;
    std::vector<std::vector<uint8_t>> levels_;
    std::vector<uint8_t> palette_;
};

// Converts one row of `width` pixels of sourceFormat into the destination
// image's format; `context` is what the kit handed the decode with it.
using ScanlineConverter = void (*)(uint8_t* dest, const uint8_t* source, int32_t width, ImageFormat sourceFormat,
                                   void* context);
// The kit's converter; context is the destination Image. Same format:
// copied. Palette8: each index's entry of the image's palette (an index past
// the palette gives zero bytes). Among RGBA8, BGRA8, RGB8, BGR8 and A8: the
// channels reordered (alpha 255 where the source has none; A8 into colour
// formats as white with that alpha). Any other pair writes zeros.
void ConvertScanline(uint8_t* dest, const uint8_t* source, int32_t width, ImageFormat sourceFormat, void* context);

// What a handler's Read found: the image's size, the format the kit
// allocates for it, its mip levels and the palette (entries in that format)
// to attach before decoding.
struct ImageHeader {
    int32_t width = 0;
    int32_t height = 0;
    ImageFormat format = ImageFormat::None;
    int32_t levels = 1;
    std::vector<uint8_t> palette;
};

// An image being read: the header, then one Decode into an image the kit
// made from it. Reads its file, which must outlive it.
class ImageSource {
public:
    virtual ~ImageSource() = default;
    const ImageHeader& Header() const { return header_; }
    // Fills every level of dest (made from Header()), converting rows
    // through convert(…, context). True on success; false leaves dest
    // partly written, and the kit drops it.
    virtual bool Decode(Image& dest, ScanlineConverter convert, void* context) = 0;

protected:
    ImageHeader header_;
};

// One image-file format. Handlers are stateless: the kit may call them from
// the thread that loads a definition.
class ImageFileHandler {
public:
    virtual ~ImageFileHandler() = default;
    virtual int32_t FormatId() const = 0;
    virtual bool IsReader() const { return true; }
    // optional: a handler that only reads answers no
    virtual bool IsWriter() const { return false; }
    // True when the handler claims the file, from the file's first bytes (at
    // most kImageMatchBytes; fewer for a shorter file). The file is at its
    // start and may be read.
    virtual bool Match(File& file, std::span<const uint8_t> firstBytes) = 0;
    // Reads the header from the file's start; null when the file is refused.
    virtual std::unique_ptr<ImageSource> Read(File& file) = 0;
};

// Loads an image through the first handler whose Match claims the file:
// header, an image with every level and the palette, then the decode.
// Null with a reason when no handler claims it, its header is refused or
// out of the kit's bounds, or its decode fails.
std::unique_ptr<Image> LoadImage(File& file, std::span<ImageFileHandler* const> handlers, std::string* outError);

// Level 0 of an image as RGBA8 rows (width x 4 bytes each); false for a
// compressed format, which only the host's image creator knows how to use.
bool ImageToRGBA8(const Image& image, std::vector<uint8_t>* outRGBA);

}  // namespace platform::flashui
