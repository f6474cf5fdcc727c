/*
 * Decodes PNG, JPEG and TIFF files held in memory to RGBA images, and encodes BGRA pixels as PNG
 * or JPEG. Each decoder checks the sides and the caller's pixel budget before it allocates the
 * image. libpng and libjpeg report errors by longjmp, so the functions that call setjmp work on a
 * state object owned by their caller, whose destructor releases the library's objects on success
 * and failure alike. libtiff reports through return values and reads through callbacks on a memory
 * stream. A failed decode sets a fixed reason string.
 */
#include "TavImageCodecs.h"

#include "TavMemory.h"
#include "TavMemoryStream.h"
#include "TavRGBAImage.h"
#include "TiffLibrary.h"

#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include <jpeglib.h>
#include <jerror.h>
#include <png.h>

namespace {

// Built on first use, so it does not depend on the order of static constructors. All three
// decoders allocate their pixels under this id.
TavMemoryId& ImageId()
{
    static TavMemoryId s_id("TAV Texture system");
    return s_id;
}

// ---- PNG --------------------------------------------------------------------

struct PngSource {
    const uint8_t* data;
    size_t size;
    // Stays at or below size, which keeps the subtraction in PngRead from wrapping.
    size_t position;
};

// Handed to libpng as its error pointer. PngDecodeInto and PngEncodeInto arm the jump before their
// first libpng call.
struct PngError {
    jmp_buf jump;
    char message[128];
};

// libpng counts on getting exactly the bytes it asked for. A short file therefore leaves through
// png_error, which does not return.
void PngRead(png_structp png, png_bytep out, size_t count)
{
    auto* source = static_cast<PngSource*>(png_get_io_ptr(png));
    if (count > source->size - source->position)
        png_error(png, "file ends early");
    std::memcpy(out, source->data + source->position, count);
    source->position += count;
}

// libpng requires an error handler that does not return. The jump lands in the setjmp of whichever
// function is running, PngDecodeInto or PngEncodeInto.
void PngFail(png_structp png, png_const_charp message)
{
    auto* error = static_cast<PngError*>(png_get_error_ptr(png));
    std::snprintf(error->message, sizeof(error->message), "%s", message);
    longjmp(error->jump, 1);
}

// Replaces libpng's default of printing warnings; the work goes on after one.
void PngWarn(png_structp, png_const_charp) {}

// Everything longjmp can skip over lives outside the function that calls
// setjmp, so no destructor is lost.
struct PngState {
    png_structp png = nullptr;
    png_infop info = nullptr;
    // Pointers into the image's own pixels, one a row. Only the array of pointers belongs to this
    // state.
    std::vector<png_bytep> rows;
    // Also runs when the info struct could not be created, hence the test.
    ~PngState() { png_destroy_read_struct(&png, info ? &info : nullptr, nullptr); }
};

// Expects an empty image and a state whose png and info exist. The steps are header, budget,
// conversions, allocation, pixels, and each depends on the one before. An error raised by libpng
// at any point comes back to the setjmp, which drops a partly filled image.
bool PngDecodeInto(PngState& state, PngSource& source, PngError& error, TavRGBAImage& image, const char*& reason,
                   uint64_t maxPixels)
{
    if (setjmp(error.jump)) {
        image.Reset();
        reason = "PNG data is damaged";
        return false;
    }
    png_set_read_fn(state.png, &source, PngRead);
    // A side above the limit makes png_read_info fail through PngFail, before anything is sized
    // from it.
    png_set_user_limits(state.png, kTavMaxImageSide, kTavMaxImageSide);
    png_read_info(state.png, state.info);
    png_uint_32 width = 0, height = 0;
    int depth = 0, colourType = 0, interlace = 0;
    png_get_IHDR(state.png, state.info, &width, &height, &depth, &colourType, &interlace, nullptr, nullptr);
    if (static_cast<uint64_t>(width) * height > maxPixels) {
        reason = "PNG image holds more pixels than the caller's budget";
        return false;
    }
    // The requests from here to the filler bring the PNG layouts to four 8-bit channels: 16-bit
    // samples are cut to 8, palette and grey become RGB, a transparency chunk becomes alpha, and
    // the filler adds 255 to pixels that still have no alpha.
    if (depth == 16)
        png_set_strip_16(state.png);
    if (colourType == PNG_COLOR_TYPE_PALETTE)
        png_set_palette_to_rgb(state.png);
    if (colourType == PNG_COLOR_TYPE_GRAY && depth < 8)
        png_set_expand_gray_1_2_4_to_8(state.png);
    if (png_get_valid(state.png, state.info, PNG_INFO_tRNS))
        png_set_tRNS_to_alpha(state.png);
    if (colourType == PNG_COLOR_TYPE_GRAY || colourType == PNG_COLOR_TYPE_GRAY_ALPHA)
        png_set_gray_to_rgb(state.png);
    png_set_filler(state.png, 0xFF, PNG_FILLER_AFTER);
    png_set_interlace_handling(state.png);
    // Applies the requests to the info struct, so the row size tested next is that of converted
    // rows: a width of 100 has to give 400 bytes. Without this call it would describe the file's
    // own layout.
    png_read_update_info(state.png, state.info);
    if (png_get_rowbytes(state.png, state.info) != static_cast<size_t>(width) * 4) {
        reason = "PNG layout cannot be converted";
        return false;
    }
    if (!image.Allocate(&ImageId(), static_cast<int32_t>(width), static_cast<int32_t>(height))) {
        reason = "PNG image too large";
        return false;
    }
    // libpng gets all the rows at once because an interlaced file visits them in several passes.
    // The pointers follow the image's pitch, which may differ from width x 4.
    state.rows.resize(height);
    for (png_uint_32 y = 0; y < height; ++y)
        state.rows[y] = image.Pixels() + static_cast<size_t>(y) * image.Pitch();
    png_read_image(state.png, state.rows.data());
    // Reads on to the end chunk, so a file cut off after its last pixel is refused too.
    png_read_end(state.png, nullptr);
    return true;
}

// ---- JPEG -------------------------------------------------------------------

struct JpegError {
    // Has to stay the first member: JpegFail casts the manager's address back to the whole struct.
    jpeg_error_mgr manager;
    jmp_buf jump;
};

// libjpeg requires that error_exit does not return. JpegEmit and JpegProgress call it as well, to
// turn a warning or an excess of scans into a failure.
void JpegFail(j_common_ptr info)
{
    longjmp(reinterpret_cast<JpegError*>(info->err)->jump, 1);
}

// Keeps libjpeg from printing to the standard error stream.
void JpegMessage(j_common_ptr) {}

// Level -1 is a warning: the data ends early (libjpeg would pad the rest
// with grey) or is corrupt (it would skip bytes or resynchronise). Either
// way the image is not the file's, so it is refused. Other levels are
// trace messages.
void JpegEmit(j_common_ptr info, int level)
{
    if (level < 0)
        JpegFail(info);
}

// A progressive file can hold thousands of tiny scans that each cost a pass
// over the whole image; no real texture has more than a few dozen.
void JpegProgress(j_common_ptr info)
{
    if (info->is_decompressor && reinterpret_cast<j_decompress_ptr>(info)->input_scan_number > 256)
        JpegFail(info);
}

// Lives in the frame of TavJPEG::Decode, outside the reach of the longjmp, so its destructor runs
// after JpegDecodeInto has returned false.
struct JpegState {
    jpeg_decompress_struct info{};
    JpegError error{};
    jpeg_progress_mgr progress{};
    // Set once jpeg_create_decompress has returned; until then the destructor leaves info alone.
    bool created = false;
    // One decoded row of three bytes a pixel, before alpha is added.
    std::vector<uint8_t> row;
    ~JpegState()
    {
        if (created)
            jpeg_destroy_decompress(&info);
    }
};

bool JpegDecodeInto(JpegState& state, const uint8_t* data, size_t size, TavRGBAImage& image, const char*& reason,
                    uint64_t maxPixels)
{
    // jpeg_std_error fills the whole manager with defaults, so the handlers below have to be set
    // after it. They must also be in place before jpeg_create_decompress, which can already raise
    // an error.
    state.info.err = jpeg_std_error(&state.error.manager);
    state.error.manager.error_exit = JpegFail;
    state.error.manager.emit_message = JpegEmit;
    state.error.manager.output_message = JpegMessage;
    if (setjmp(state.error.jump)) {
        image.Reset();
        // The code is that of the message that caused the jump. A file that ends early arrives
        // here as a warning, by way of JpegEmit.
        reason = state.error.manager.msg_code == JWRN_JPEG_EOF ? "JPEG data ends early" : "JPEG data is damaged";
        return false;
    }
    // Clears the struct except for a few fields such as err, which is why the memory limit and the
    // progress monitor are set only afterwards.
    jpeg_create_decompress(&state.info);
    state.created = true;
    // Without backing store, a limit makes an oversized image fail with
    // libjpeg's own error instead of exhausting memory.
    state.info.mem->max_memory_to_use = 256L << 20;
    state.progress.progress_monitor = JpegProgress;
    state.info.progress = &state.progress;
    // libjpeg reads the caller's buffer in place, so it has to stay valid until decoding is over.
    jpeg_mem_src(&state.info, data, static_cast<unsigned long>(size));
    if (jpeg_read_header(&state.info, TRUE) != JPEG_HEADER_OK) {
        reason = "JPEG header is damaged";
        return false;
    }
    // libjpeg has no conversion from these to RGB. Refusing them here gives a clearer reason than
    // its own error at the start of decoding would.
    if (state.info.jpeg_color_space == JCS_CMYK || state.info.jpeg_color_space == JCS_YCCK) {
        reason = "CMYK JPEG is not supported";
        return false;
    }
    if (state.info.image_width < 1 || state.info.image_height < 1 ||
        state.info.image_width > static_cast<JDIMENSION>(kTavMaxImageSide) ||
        state.info.image_height > static_cast<JDIMENSION>(kTavMaxImageSide)) {
        reason = "JPEG size out of range";
        return false;
    }
    // Checked before the decoder starts: a progressive file buffers every
    // coefficient of the image at the start.
    if (static_cast<uint64_t>(state.info.image_width) * state.info.image_height > maxPixels) {
        reason = "JPEG image holds more pixels than the caller's budget";
        return false;
    }
    // Grey images are expanded by the decoder, so every row has three bytes
    // a pixel.
    state.info.out_color_space = JCS_RGB;
    jpeg_start_decompress(&state.info);
    // The output fields are filled in by jpeg_start_decompress and mean nothing before it.
    const int32_t width = static_cast<int32_t>(state.info.output_width);
    const int32_t height = static_cast<int32_t>(state.info.output_height);
    const size_t components = static_cast<size_t>(state.info.output_components);
    if (components != 3 || !image.Allocate(&ImageId(), width, height)) {
        reason = components != 3 ? "JPEG colour layout cannot be converted" : "JPEG image too large";
        return false;
    }
    state.row.resize(static_cast<size_t>(width) * components);
    while (state.info.output_scanline < state.info.output_height) {
        // Taken before the read, because jpeg_read_scanlines moves output_scanline on.
        const int32_t y = static_cast<int32_t>(state.info.output_scanline);
        JSAMPROW rows[1] = {state.row.data()};
        if (jpeg_read_scanlines(&state.info, rows, 1) != 1) {
            image.Reset();
            reason = "JPEG data ends early";
            return false;
        }
        uint8_t* out = image.Pixels() + static_cast<size_t>(y) * image.Pitch();
        for (int32_t x = 0; x < width; ++x) {
            out[x * 4 + 0] = state.row[x * 3 + 0];
            out[x * 4 + 1] = state.row[x * 3 + 1];
            out[x * 4 + 2] = state.row[x * 3 + 2];
            out[x * 4 + 3] = 255;
        }
    }
    // Reads on to the end marker. If that is missing, the early-end warning jumps back and the
    // finished image is dropped.
    jpeg_finish_decompress(&state.info);
    return true;
}

// ---- TIFF -------------------------------------------------------------------

tmsize_t TiffRead(thandle_t handle, void* buffer, tmsize_t count)
{
    return static_cast<tmsize_t>(TavTIFF::ClientRead(static_cast<TavMemoryStream*>(handle), buffer, count));
}

// Files are opened for reading only, so a write reports no bytes.
tmsize_t TiffWrite(thandle_t, void*, tmsize_t)
{
    return 0;
}

// A refused seek turns -1 into the toff_t with all bits set, the customary failure value.
toff_t TiffSeek(thandle_t handle, toff_t offset, int whence)
{
    const int64_t result =
        TavTIFF::ClientSeek(static_cast<TavMemoryStream*>(handle), static_cast<int64_t>(offset), whence);
    return static_cast<toff_t>(result);
}

// The stream belongs to the code that opened the TIFF, so closing the TIFF leaves it as it is.
int TiffClose(thandle_t)
{
    return 0;
}

toff_t TiffSize(thandle_t handle)
{
    return static_cast<toff_t>(static_cast<TavMemoryStream*>(handle)->GetSize());
}

// 0 means the file cannot be mapped; libtiff then fetches its data through TiffRead.
int TiffMap(thandle_t, void**, toff_t*)
{
    return 0;
}

void TiffUnmap(thandle_t, void*, toff_t) {}

// Messages are formatted and dropped; the refusal reason is enough.
int TiffMessage(TIFF*, void*, const char* module, const char* format, va_list args)
{
    char text[2048];
    // snprintf answers the length it wanted to write, which can exceed the buffer. The message is
    // appended only if the prefix fitted, or the remaining size would wrap.
    const int used = std::snprintf(text, sizeof(text), "%s: ", module ? module : "");
    if (used >= 0 && static_cast<size_t>(used) < sizeof(text))
        std::vsnprintf(text + used, sizeof(text) - static_cast<size_t>(used), format, args);
    // Nonzero tells libtiff that the message is dealt with, so its global handlers are not called.
    return 1;
}

// libtiff is open (TiffLibrary.h) whenever either is set.
struct TiffState {
    TIFF* tiff = nullptr;
    uint32_t* raster = nullptr;
    ~TiffState()
    {
        // The raster comes from libtiff's own allocator and has to go back to it.
        if (raster)
            platform::tiff::Open()->free(raster);
        if (tiff)
            platform::tiff::Open()->close(tiff);
    }
};

// ---- encoders ---------------------------------------------------------------

void PngWrite(png_structp png, png_bytep data, size_t count)
{
    // The write pointer is the caller's file vector, which grows with every piece libpng hands
    // over.
    auto* out = static_cast<std::vector<uint8_t>*>(png_get_io_ptr(png));
    out->insert(out->end(), data, data + count);
}

// The vector holds the bytes at once, so there is nothing to flush.
void PngFlush(png_structp) {}

struct PngWriteState {
    png_structp png = nullptr;
    png_infop info = nullptr;
    std::vector<uint8_t> row;
    ~PngWriteState() { png_destroy_write_struct(&png, info ? &info : nullptr); }
};

// Writes the header, then one converted row at a time. A failure part way leaves the bytes written
// so far in the vector; EncodeBGRA clears them.
bool PngEncodeInto(PngWriteState& state, PngError& error, std::vector<uint8_t>& out, int32_t width, int32_t height,
                   int32_t pitch, const uint8_t* pixels, bool alpha)
{
    if (setjmp(error.jump))
        return false;
    png_set_write_fn(state.png, &out, PngWrite, PngFlush);
    png_set_IHDR(state.png, state.info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 8,
                 alpha ? PNG_COLOR_TYPE_RGB_ALPHA : PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(state.png, state.info);
    const int32_t channels = alpha ? 4 : 3;
    // Sized for the RGBA case; an RGB row fills the first three quarters.
    state.row.resize(static_cast<size_t>(width) * 4);
    for (int32_t y = 0; y < height; ++y) {
        const uint8_t* source = pixels + static_cast<size_t>(y) * pitch;
        uint8_t* row = state.row.data();
        for (int32_t x = 0; x < width; ++x) {
            // The source is blue first and PNG red first: the bytes 10, 20, 30, 40 become 30, 20,
            // 10, 40, or 30, 20, 10 without alpha.
            row[x * channels + 0] = source[x * 4 + 2];
            row[x * channels + 1] = source[x * 4 + 1];
            row[x * channels + 2] = source[x * 4 + 0];
            if (alpha)
                row[x * channels + 3] = source[x * 4 + 3];
        }
        png_write_row(state.png, row);
    }
    png_write_end(state.png, state.info);
    return true;
}

struct JpegWriteState {
    jpeg_compress_struct info{};
    JpegError error{};
    bool created = false;
    // Allocated by jpeg_mem_dest with malloc. jpeg_destroy_compress does not release it, hence the
    // separate free in the destructor.
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    std::vector<uint8_t> row;
    ~JpegWriteState()
    {
        if (created)
            jpeg_destroy_compress(&info);
        std::free(buffer);
    }
};

// Compresses into the state's buffer, one converted row at a time. Quality has to be 1 to 100
// already; EncodeBGRA limits it.
bool JpegEncodeInto(JpegWriteState& state, int32_t width, int32_t height, int32_t pitch, const uint8_t* pixels,
                    int32_t quality)
{
    state.info.err = jpeg_std_error(&state.error.manager);
    state.error.manager.error_exit = JpegFail;
    state.error.manager.output_message = JpegMessage;
    if (setjmp(state.error.jump))
        return false;
    jpeg_create_compress(&state.info);
    state.created = true;
    jpeg_mem_dest(&state.info, &state.buffer, &state.size);
    state.info.image_width = static_cast<JDIMENSION>(width);
    state.info.image_height = static_cast<JDIMENSION>(height);
    state.info.input_components = 3;
    state.info.in_color_space = JCS_RGB;
    // Derives its settings from in_color_space, so that comes first. The quality comes after,
    // because the defaults would overwrite its tables.
    jpeg_set_defaults(&state.info);
    jpeg_set_quality(&state.info, quality, TRUE);
    jpeg_start_compress(&state.info, TRUE);
    state.row.resize(static_cast<size_t>(width) * 3);
    for (int32_t y = 0; y < height; ++y) {
        const uint8_t* source = pixels + static_cast<size_t>(y) * pitch;
        for (int32_t x = 0; x < width; ++x) {
            state.row[x * 3 + 0] = source[x * 4 + 2];
            state.row[x * 3 + 1] = source[x * 4 + 1];
            state.row[x * 3 + 2] = source[x * 4 + 0];
        }
        JSAMPROW row = state.row.data();
        jpeg_write_scanlines(&state.info, &row, 1);
    }
    // Writes out what is still pending and stores the final buffer and size in the state; neither
    // is complete before this.
    jpeg_finish_compress(&state.info);
    return true;
}

} // namespace

// Rows start sourcePitch bytes apart, so the source may be padded. The file vector is emptied
// first and is empty again after a failure.
bool TavPNG::EncodeBGRA(std::vector<uint8_t>& outFile, int32_t width, int32_t height, int32_t sourcePitch,
                        const uint8_t* pixels, bool alpha)
{
    outFile.clear();
    if (!pixels || width <= 0 || height <= 0)
        return false;
    // Declared before the state so that it still exists while the state's destructor calls libpng.
    PngError error{};
    PngWriteState state;
    // libpng checks the version string against its own; the build's header
    // names the library it links.
    state.png = png_create_write_struct(PNG_LIBPNG_VER_STRING, &error, PngFail, PngWarn);
    if (!state.png)
        return false;
    state.info = png_create_info_struct(state.png);
    if (!state.info || !PngEncodeInto(state, error, outFile, width, height, sourcePitch, pixels, alpha)) {
        outFile.clear();
        return false;
    }
    return true;
}

// Maps 0 to 1 onto 1 to 100, rounding to nearest: 0.854 gives 85.4 and so 85.
int32_t TavJPEG::QualityFromFraction(float quality)
{
    const float scaled = quality * 100.0f;
    // Written as a negated comparison so that NaN, for which every comparison is false, gives 1 as
    // well.
    if (!(scaled > 1.0f))
        return 1;
    if (scaled >= 100.0f)
        return 100;
    return static_cast<int32_t>(scaled + 0.5f);
}

// A quality outside 1 to 100 is moved to the nearer end. The finished file is copied out of
// libjpeg's buffer, which the state frees on return.
bool TavJPEG::EncodeBGRA(std::vector<uint8_t>& outFile, int32_t width, int32_t height, int32_t sourcePitch,
                         const uint8_t* pixels, int32_t quality)
{
    outFile.clear();
    if (!pixels || width <= 0 || height <= 0)
        return false;
    JpegWriteState state;
    if (!JpegEncodeInto(state, width, height, sourcePitch, pixels, quality < 1 ? 1 : quality > 100 ? 100 : quality))
        return false;
    if (!state.buffer || state.size == 0)
        return false;
    outFile.assign(state.buffer, state.buffer + state.size);
    return true;
}

bool TavPNG::Decode(const uint8_t* data, size_t size, TavRGBAImage& outImage, const char** outReason,
                    uint64_t maxPixels)
{
    const char* ignored = nullptr;
    // Refers to the caller's own pointer, or to a local one if none was given, so later code can
    // set a reason without a test. On success the caller's pointer is not touched.
    const char*& reason = outReason ? *outReason : ignored;
    outImage.Reset();
    // The length is tested before png_sig_cmp, which reads eight bytes.
    if (!data || size < 8 || png_sig_cmp(data, 0, 8) != 0) {
        reason = "not a PNG file (bad signature)";
        return false;
    }
    PngError error{};
    PngState state;
    state.png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &error, PngFail, PngWarn);
    if (!state.png) {
        reason = "PNG reader could not start";
        return false;
    }
    state.info = png_create_info_struct(state.png);
    if (!state.info) {
        reason = "PNG reader could not start";
        return false;
    }
    PngSource source{data, size, 0};
    return PngDecodeInto(state, source, error, outImage, reason, maxPixels);
}

bool TavJPEG::Decode(const uint8_t* data, size_t size, TavRGBAImage& outImage, const char** outReason,
                     uint64_t maxPixels)
{
    const char* ignored = nullptr;
    const char*& reason = outReason ? *outReason : ignored;
    outImage.Reset();
    // Only a lower bound. Data of another format passes here and is refused by jpeg_read_header,
    // with the reason for damaged data.
    if (!data || size < 4) {
        reason = "shorter than a JPEG header";
        return false;
    }
    JpegState state;
    return JpegDecodeInto(state, data, size, outImage, reason, maxPixels);
}

// A read that gets nothing clears the stream's error and answers 0, so libtiff sees a plain end of
// data.
int64_t TavTIFF::ClientRead(TavMemoryStream* stream, void* buffer, int64_t count)
{
    if (count <= 0)
        return 0;
    const size_t read = stream->Read(buffer, static_cast<size_t>(count));
    if (!read)
        stream->ClearError();
    return static_cast<int64_t>(read);
}

// 1 counts from the current position, 2 from the end, anything else from the start: -8 from the
// end of 100 bytes gives 92. The end itself is a valid target, a position beyond it is not.
int64_t TavTIFF::ClientSeek(TavMemoryStream* stream, int64_t offset, int32_t whence)
{
    int64_t target = offset;
    if (whence == 1)
        target = static_cast<int64_t>(stream->Tell()) + offset;
    else if (whence == 2)
        target = static_cast<int64_t>(stream->GetSize()) + offset;
    if (target < 0 || target > static_cast<int64_t>(stream->GetSize()) ||
        !stream->Seek(target, TavMemoryStream::kSeekFromBegin)) {
        stream->ClearError();
        return -1;
    }
    return target;
}

// The caller closes the result and must keep the stream alive until then, since libtiff stores
// only the pointer. Null means that libtiff is not available, the options could not be allocated
// or the file was refused.
tiff* TavTIFF::OpenFromStream(TavMemoryStream* stream, const char* name)
{
    const platform::tiff::Functions* lib = platform::tiff::Open();
    if (!lib)
        return nullptr;
    TIFFOpenOptions* options = lib->openOptionsAlloc();
    if (!options)
        return nullptr;
    lib->openOptionsSetErrorHandler(options, TiffMessage, nullptr);
    lib->openOptionsSetWarningHandler(options, TiffMessage, nullptr);
    // No single allocation beyond what the largest accepted image needs.
    lib->openOptionsSetMaxSingleMemAlloc(options, static_cast<tmsize_t>(kTavMaxImageSide) * kTavMaxImageSide * 4);
    TIFF* result = lib->clientOpen(name ? name : "memory", "r", stream, TiffRead, TiffWrite, TiffSeek, TiffClose,
                                   TiffSize, TiffMap, TiffUnmap, options);
    // Needed only during the open, so they are freed whether or not it succeeded.
    lib->openOptionsFree(options);
    return result;
}

bool TavTIFF::Decode(const uint8_t* data, size_t size, TavRGBAImage& outImage, const char** outReason,
                     uint64_t maxPixels)
{
    const char* ignored = nullptr;
    const char*& reason = outReason ? *outReason : ignored;
    outImage.Reset();
    if (!data || size < 8) {
        reason = "shorter than a TIFF header";
        return false;
    }
    const platform::tiff::Functions* lib = platform::tiff::Open();
    if (!lib) {
        reason = "TIFF images cannot be read: libtiff is not available";
        return false;
    }
    // Declared before the state, so that the TIFF is closed before the stream it reads from goes
    // away.
    TavMemoryStream stream;
    stream.Initialise(data, size);
    TiffState state;
    state.tiff = OpenFromStream(&stream, "memory");
    if (!state.tiff) {
        reason = "TIFF header is damaged";
        return false;
    }
    // A missing size tag leaves its zero in place, and the range check below refuses it.
    uint32_t width = 0, height = 0;
    lib->getField(state.tiff, TIFFTAG_IMAGEWIDTH, &width);
    lib->getField(state.tiff, TIFFTAG_IMAGELENGTH, &height);
    if (width < 1 || height < 1 || width > static_cast<uint32_t>(kTavMaxImageSide) ||
        height > static_cast<uint32_t>(kTavMaxImageSide)) {
        reason = "TIFF size out of range";
        return false;
    }
    if (static_cast<uint64_t>(width) * height > maxPixels) {
        reason = "TIFF image holds more pixels than the caller's budget";
        return false;
    }
    char message[1024];
    // Asks libtiff whether its RGBA conversion covers this layout before the raster is allocated.
    // The function needs room for a message, which is not passed on.
    if (!lib->rgbaImageOK(state.tiff, message)) {
        reason = "TIFF layout cannot be converted";
        return false;
    }
    // The raster and the image exist side by side for the copy, so decoding needs at least 8 bytes
    // a pixel: 8 million for a million pixels.
    const size_t pixels = static_cast<size_t>(width) * height;
    state.raster = static_cast<uint32_t*>(lib->malloc(static_cast<tmsize_t>(pixels * 4)));
    if (!state.raster) {
        reason = "TIFF image too large";
        return false;
    }
    if (!lib->readRGBAImage(state.tiff, width, height, state.raster, 0)) {
        reason = "TIFF data is damaged";
        return false;
    }
    if (!outImage.Allocate(&ImageId(), static_cast<int32_t>(width), static_cast<int32_t>(height))) {
        reason = "TIFF image too large";
        return false;
    }
    // The raster is bottom row first, each pixel the bytes R, G, B, A.
    for (uint32_t y = 0; y < height; ++y) {
        // With a height of 3, output row 0 reads raster row 2.
        const uint32_t* source = state.raster + static_cast<size_t>(height - 1 - y) * width;
        uint8_t* out = outImage.Pixels() + static_cast<size_t>(y) * outImage.Pitch();
        for (uint32_t x = 0; x < width; ++x) {
            const uint32_t p = source[x];
            out[x * 4 + 0] = static_cast<uint8_t>(TIFFGetR(p));
            out[x * 4 + 1] = static_cast<uint8_t>(TIFFGetG(p));
            out[x * 4 + 2] = static_cast<uint8_t>(TIFFGetB(p));
            out[x * 4 + 3] = static_cast<uint8_t>(TIFFGetA(p));
        }
    }
    return true;
}
