/*
 * Reads PNG files into RGB8 or RGBA8 rows through libpng, and writes images back out as PNG. Read
 * checks the signature and lets PNGSource::Start parse the header and set the transformations;
 * Decode then pulls the rows and destroys the libpng structures, so one source decodes at most
 * once. libpng reports errors by a long jump, so each stage that calls it sets its own setjmp, and
 * objects with destructors are kept in the callers, outside the frames that are jumped over. The
 * last error message is kept per thread.
 */
#include "ImageHandlers/TavPNG_ImageFile.h"

#include <png.h>

#include <csetjmp>
#include <cstdio>
#include <cstring>

using platform::flashui::File;
using platform::flashui::Image;
using platform::flashui::ImageFormat;
using platform::flashui::ImageSource;
using platform::flashui::ScanlineConverter;
using namespace tavimagehandlers;

namespace {

// One message per thread, so decodes running in parallel don't overwrite each other's. OnError
// sets it; Read and a successful ReadRows clear it.
thread_local std::string t_lastError;

// libpng calls this and then must not return: the jump goes back to the
// setjmp of the step that was running, which gives up on the image.
[[noreturn]] void OnError(png_structp png, png_const_charp message)
{
    // A plain array, since the jump below runs no destructors. Longer messages are cut to 99
    // characters.
    char kept[100];
    std::snprintf(kept, sizeof kept, "%s", message ? message : "");
    t_lastError = kept;
    png_longjmp(png, 1);
}

void OnWarning(png_structp, png_const_charp) {}

// Called by libpng whenever it needs input. A short read ends in png_error, which doesn't return,
// so libpng never continues with a partly filled buffer.
void ReadFromFile(png_structp png, png_bytep data, size_t length)
{
    File* file = static_cast<File*>(png_get_io_ptr(png));
    if (!ReadExact(*file, data, length))
        png_error(png, "Read Error.");
}

// Owns the libpng structures from Start until Decode ends, or until destruction if Decode is never
// called. The file given to Start is only borrowed and is read again during Decode.
class PNGSource final : public ImageSource {
public:
    ~PNGSource() override { Destroy(); }

    platform::flashui::ImageHeader& Access() { return header_; }

    // Reads the header and sets up the transformations; false on any libpng
    // error. Only plain locals here, as setjmp requires.
    bool Start(File& file)
    {
        m_png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, &OnError, &OnWarning);
        // The early returns here and below free nothing themselves; the destructor cleans up
        // whatever was created.
        if (!m_png)
            return false;
        m_info = png_create_info_struct(m_png);
        if (!m_info)
            return false;
        // Must come before the calls below: an error in any of them jumps back here, and the
        // function then returns false.
        if (setjmp(png_jmpbuf(m_png)))
            return false;
        // Has to precede png_read_info, which then rejects an oversized header as an error.
        png_set_user_limits(m_png, platform::flashui::kMaxImageSide, platform::flashui::kMaxImageSide);
        png_set_read_fn(m_png, &file, &ReadFromFile);
        // Read has already consumed the eight signature bytes, so libpng must not expect them
        // again.
        png_set_sig_bytes(m_png, 8);
        png_read_info(m_png, m_info);
        const png_byte colourType = png_get_color_type(m_png, m_info);
        const png_byte depth = png_get_bit_depth(m_png, m_info);
        if (depth == 16)
            png_set_strip_16(m_png);
        if (colourType == PNG_COLOR_TYPE_PALETTE)
            png_set_palette_to_rgb(m_png);
        if (colourType == PNG_COLOR_TYPE_GRAY && depth < 8)
            png_set_expand_gray_1_2_4_to_8(m_png);
        // Turns transparency entries into a fourth channel, which is why the channel count is read
        // only after all transformations are set.
        if (png_get_valid(m_png, m_info, PNG_INFO_tRNS))
            png_set_tRNS_to_alpha(m_png);
        // Together with the steps above this leaves 3 or 4 channels: grey becomes 3, grey with
        // alpha 4.
        if (colourType == PNG_COLOR_TYPE_GRAY || colourType == PNG_COLOR_TYPE_GRAY_ALPHA)
            png_set_gray_to_rgb(m_png);
        double fileGamma = 0;
        // Images without a gAMA chunk keep their values. A file gamma of 0.45455 times 2.2 is
        // about 1, so such an image hardly changes.
        if (png_get_gAMA(m_png, m_info, &fileGamma))
            png_set_gamma(m_png, 2.2, fileGamma);
        // Must be requested before png_read_update_info. Above 1, the pass count tells Decode that
        // it needs the whole image in memory.
        m_passes = png_get_interlace_type(m_png, m_info) == PNG_INTERLACE_NONE ? 1 : png_set_interlace_handling(m_png);
        // From here the channel and row sizes describe the transformed output: an 8-bit grey row
        // of 5 pixels without transparency reports 3 channels and 15 bytes.
        png_read_update_info(m_png, m_info);
        m_width = static_cast<int32_t>(png_get_image_width(m_png, m_info));
        m_height = static_cast<int32_t>(png_get_image_height(m_png, m_info));
        m_channels = png_get_channels(m_png, m_info);
        m_rowBytes = png_get_rowbytes(m_png, m_info);
        if (m_channels != 3 && m_channels != 4)
            return false;
        header_.width = m_width;
        header_.height = m_height;
        header_.format = m_channels == 4 ? ImageFormat::RGBA8 : ImageFormat::RGB8;
        return true;
    }

    bool Decode(Image& dest, ScanlineConverter convert, void* context) override
    {
        // After an earlier Decode m_png is null, so a second call fails here. The row size must be
        // exactly one byte per channel, as the buffers and the converter assume.
        if (!m_png || dest.Width() != m_width || dest.Height() != m_height ||
            m_rowBytes != static_cast<size_t>(m_width) * static_cast<size_t>(m_channels))
            return Fail();
        const ImageFormat rowFormat = m_channels == 4 ? ImageFormat::RGBA8 : ImageFormat::RGB8;
        // Rows rounded up to whole 4-byte words; interlaced images are read
        // whole, plain ones a row at a time.
        const size_t pitch = (m_rowBytes + 3) / 4 * 4;
        // A 5-pixel RGB row has 15 bytes and gets a pitch of 16. Both vectors live here and not in
        // ReadRows, so a jump out of libpng cannot skip their destructors.
        std::vector<uint8_t> pixels(pitch * (m_passes > 1 ? static_cast<size_t>(m_height) : 1));
        std::vector<png_bytep> rows(m_passes > 1 ? static_cast<size_t>(m_height) : 1);
        for (size_t y = 0; y < rows.size(); ++y)
            rows[y] = pixels.data() + y * pitch;
        const bool ok = ReadRows(dest, convert, context, rows.data(), rowFormat);
        Destroy();
        return ok;
    }

private:
    bool ReadRows(Image& dest, ScanlineConverter convert, void* context, png_bytep* rows, ImageFormat rowFormat)
    {
        // A fresh jump target is needed because Start has returned, and jumping into a finished
        // function is undefined.
        if (setjmp(png_jmpbuf(m_png)))
            return false;
        // An interlaced row is complete only after the last pass, so conversion waits until the
        // whole image is read.
        if (m_passes > 1) {
            png_read_image(m_png, rows);
            for (int32_t y = 0; y < m_height; ++y)
                convert(dest.Scanline(0, y), rows[y], m_width, rowFormat, context);
        } else {
            for (int32_t y = 0; y < m_height; ++y) {
                // Every row reuses the same buffer, so it must be converted before the next read
                // overwrites it.
                png_read_row(m_png, rows[0], nullptr);
                convert(dest.Scanline(0, y), rows[0], m_width, rowFormat, context);
            }
        }
        t_lastError.clear();
        return true;
    }

    bool Fail()
    {
        Destroy();
        return false;
    }

    void Destroy()
    {
        // The pointers are null afterwards, so the destructor can call this again after Decode
        // without freeing twice.
        if (m_png)
            png_destroy_read_struct(&m_png, m_info ? &m_info : nullptr, nullptr);
        m_png = nullptr;
        m_info = nullptr;
    }

    png_structp m_png = nullptr;
    png_infop m_info = nullptr;
    int32_t m_width = 0, m_height = 0, m_passes = 1;
    png_byte m_channels = 0;
    size_t m_rowBytes = 0;
};

}  // namespace

TavPNG_ImageFile& TavPNG_ImageFile::Get()
{
    static TavPNG_ImageFile handler;
    return handler;
}

const std::string& TavPNG_ImageFile::LastError()
{
    return t_lastError;
}

// The length test comes first because png_sig_cmp looks at eight bytes; it returns 0 on a match.
bool TavPNG_ImageFile::Match(File&, std::span<const uint8_t> firstBytes)
{
    return firstBytes.size() >= 8 && png_sig_cmp(firstBytes.data(), 0, 8) == 0;
}

std::unique_ptr<ImageSource> TavPNG_ImageFile::Read(File& file)
{
    // Cleared first, so a wrong or short signature, which involves no libpng error, leaves no old
    // message behind.
    t_lastError.clear();
    uint8_t signature[8];
    if (!ReadExact(file, signature, sizeof signature) || png_sig_cmp(signature, 0, 8) != 0)
        return nullptr;
    auto source = std::make_unique<PNGSource>();
    if (!source->Start(file))
        return nullptr;
    return source;
}

// Copies the bytes into a memory file and loads it with this handler as the only candidate, so
// data in another format is not picked up by a different one.
std::unique_ptr<Image> TavPNG_ImageFile::DecodeMemory(std::span<const uint8_t> bytes)
{
    platform::flashui::MemoryFile file("memory.png", std::string(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
    platform::flashui::ImageFileHandler* handlers[] = {&Get()};
    return platform::flashui::LoadImage(file, handlers, nullptr);
}

namespace {

void WriteToVector(png_structp png, png_bytep data, size_t length)
{
    auto* out = static_cast<std::vector<uint8_t>*>(png_get_io_ptr(png));
    if (!out)
        png_error(png, "Write Error.");
    out->insert(out->end(), data, data + length);
}

// The vector has every byte as soon as it is written. A null flush callback would make libpng use
// its default, which treats the output pointer as a stdio file.
void FlushNothing(png_structp) {}

// Only plain locals, as setjmp requires.
bool WriteRows(png_structp png, png_infop info, const Image& image, std::vector<uint8_t>* out, png_bytep* rows,
               int colourType)
{
    if (setjmp(png_jmpbuf(png)))
        return false;
    png_set_write_fn(png, out, &WriteToVector, &FlushNothing);
    png_set_IHDR(png, info, static_cast<png_uint_32>(image.Width()), static_cast<png_uint_32>(image.Height()), 8,
                 colourType, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    // Lets libpng swap red and blue while writing, so BGR images need no converted copy.
    if (image.Format() == ImageFormat::BGR8 || image.Format() == ImageFormat::BGRA8)
        png_set_bgr(png);
    png_write_image(png, rows);
    png_write_end(png, nullptr);
    return true;
}

}  // namespace

bool TavPNG_ImageFile::Write(const Image& image, std::vector<uint8_t>* outFile)
{
    const ImageFormat f = image.Format();
    int colourType;
    if (f == ImageFormat::RGB8 || f == ImageFormat::BGR8)
        colourType = PNG_COLOR_TYPE_RGB;
    else if (f == ImageFormat::RGBA8 || f == ImageFormat::BGRA8)
        colourType = PNG_COLOR_TYPE_RGB_ALPHA;
    else
        return false;
    std::vector<png_bytep> rows(static_cast<size_t>(image.Height()));
    // The rows point straight into the image's level 0. The const_cast only satisfies libpng's
    // parameter type; writing doesn't change the pixels.
    for (size_t y = 0; y < rows.size(); ++y)
        rows[y] = const_cast<png_bytep>(image.LevelData(0) + y * static_cast<size_t>(image.Pitch(0)));
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, &OnError, &OnWarning);
    if (!png)
        return false;
    png_infop info = png_create_info_struct(png);
    // Output is collected here first, so a failed write leaves the caller's vector untouched.
    std::vector<uint8_t> bytes;
    const bool ok = info && WriteRows(png, info, image, &bytes, rows.data(), colourType);
    // Reached after success, a libpng error and a failed info allocation alike, so the structures
    // are freed on each of these paths.
    png_destroy_write_struct(&png, info ? &info : nullptr);
    if (ok)
        *outFile = std::move(bytes);
    return ok;
}
