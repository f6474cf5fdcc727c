/*
 * Decodes PNG and JPEG files into tightly packed RGBA bytes. The first bytes of the file, not its
 * name, choose the decoder. The PNG side uses libpng's simplified interface, which reports failure
 * by return value; the JPEG side uses libjpeg, whose errors leave by a long jump back into
 * DecodeJpeg. Both turn a failure into an empty result, with a text for the caller that asked for
 * one.
 */
#include "PlatformImage.h"

#include <png.h>

#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <memory>

#include <jpeglib.h>

namespace platform::shell {

namespace {

// At this limit a picture takes 16384 * 16384 * 4 = 1073741824 bytes, which still fits in 32 bits.
constexpr uint32_t kMaxSide = 16384;

void SetError(std::string* out, const std::string& text)
{
    if (out)
        *out = text;
}

std::optional<PlatformImage> LoadPng(const std::filesystem::path& path, std::string* error)
{
    png_image image;
    std::memset(&image, 0, sizeof(image));
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, path.c_str())) {
        SetError(error, std::string("PNG: ") + image.message);
        return std::nullopt;
    }
    if (image.width == 0 || image.height == 0 || image.width > kMaxSide || image.height > kMaxSide) {
        png_image_free(&image);
        SetError(error, "PNG: the image size is not supported");
        return std::nullopt;
    }
    // Set after the header is read, which fills in the file's own format, and before
    // PNG_IMAGE_SIZE, which depends on it: a 2 by 3 picture then needs 24 bytes.
    image.format = PNG_FORMAT_RGBA;
    PlatformImage out;
    out.width = image.width;
    out.height = image.height;
    out.rgba.resize(PNG_IMAGE_SIZE(image));
    if (!png_image_finish_read(&image, nullptr, out.rgba.data(), 0, nullptr)) {
        SetError(error, std::string("PNG: ") + image.message);
        png_image_free(&image);
        return std::nullopt;
    }
    return out;
}

struct JpegError
{
    // Has to stay the first member: libjpeg knows only the manager, and JpegFail casts its address
    // back to the whole struct.
    jpeg_error_mgr manager;
    std::jmp_buf jump;
    char message[JMSG_LENGTH_MAX];
};

// libjpeg's error_exit must not return, and the default one ends the process. The text is
// formatted before the jump, while the decoder still holds the details.
void JpegFail(j_common_ptr info)
{
    JpegError* error = reinterpret_cast<JpegError*>(info->err);
    (*info->err->format_message)(info, error->message);
    std::longjmp(error->jump, 1);
}

void JpegQuiet(j_common_ptr, int) {}

// Decodes into `out` (sized here after the header is read); no C++ object
// with a destructor, and no allocation of ours, lives in this frame across
// the long jump.
bool DecodeJpeg(std::FILE* file, PlatformImage& out, std::string* error)
{
    jpeg_decompress_struct info;
    JpegError jerr;
    info.err = jpeg_std_error(&jerr.manager);
    jerr.manager.error_exit = JpegFail;
    jerr.manager.emit_message = JpegQuiet;
    // setjmp has to run before the first libjpeg call that can fail; a later error comes back here
    // with a nonzero value.
    if (setjmp(jerr.jump)) {
        jpeg_destroy_decompress(&info);
        SetError(error, std::string("JPEG: ") + jerr.message);
        return false;
    }
    jpeg_create_decompress(&info);
    jpeg_stdio_src(&info, file);
    jpeg_read_header(&info, TRUE);
    // Has to stand between reading the header, which sets a default, and the start; grey files
    // then also arrive as three components.
    info.out_color_space = JCS_RGB;
    jpeg_start_decompress(&info);
    if (info.output_width == 0 || info.output_height == 0 || info.output_width > kMaxSide ||
        info.output_height > kMaxSide || info.output_components != 3) {
        jpeg_destroy_decompress(&info);
        SetError(error, "JPEG: the image size is not supported");
        return false;
    }
    out.width = info.output_width;
    out.height = info.output_height;
    // Filling with 255 sets the alpha, so the loop below writes only red, green and blue.
    out.rgba.assign(static_cast<size_t>(out.width) * out.height * 4, 255);
    // The row comes from the decoder's own pool: an error in the rows below
    // or in the finish jumps past this frame, and jpeg_destroy_decompress
    // then frees it with the decoder.
    JSAMPARRAY rows = (*info.mem->alloc_sarray)(reinterpret_cast<j_common_ptr>(&info), JPOOL_IMAGE,
                                                 static_cast<JDIMENSION>(out.width) * 3, 1);
    const JSAMPROW row = rows[0];
    while (info.output_scanline < info.output_height) {
        // Read first, because jpeg_read_scanlines advances output_scanline. With a width of 10,
        // row 2 starts at byte 80.
        const uint32_t y = info.output_scanline;
        jpeg_read_scanlines(&info, rows, 1);
        uint8_t* target = &out.rgba[static_cast<size_t>(y) * out.width * 4];
        for (uint32_t x = 0; x < out.width; ++x) {
            target[x * 4 + 0] = row[x * 3 + 0];
            target[x * 4 + 1] = row[x * 3 + 1];
            target[x * 4 + 2] = row[x * 3 + 2];
        }
    }
    jpeg_finish_decompress(&info);
    jpeg_destroy_decompress(&info);
    return true;
}

std::optional<PlatformImage> LoadJpeg(const std::filesystem::path& path, std::string* error)
{
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (!file) {
        SetError(error, "the file cannot be opened");
        return std::nullopt;
    }
    PlatformImage out;
    const bool ok = DecodeJpeg(file, out, error);
    // DecodeJpeg returns here after an error too, so the file is closed on both paths.
    std::fclose(file);
    if (!ok)
        return std::nullopt;
    return out;
}

} // namespace

ImageFileType DetectImageFileType(const std::filesystem::path& path)
{
    unsigned char head[8] = {};
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (!file)
        return ImageFileType::Unknown;
    const size_t n = std::fread(head, 1, sizeof(head), file);
    std::fclose(file);
    static const unsigned char kPng[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    if (n == 8 && std::memcmp(head, kPng, 8) == 0)
        return ImageFileType::PNG;
    if (n >= 3 && head[0] == 0xFF && head[1] == 0xD8 && head[2] == 0xFF)
        return ImageFileType::JPEG;
    return ImageFileType::Unknown;
}

std::optional<PlatformImage> LoadPlatformImage(const std::filesystem::path& path, std::string* error)
{
    switch (DetectImageFileType(path)) {
    case ImageFileType::PNG: return LoadPng(path, error);
    case ImageFileType::JPEG: return LoadJpeg(path, error);
    default: SetError(error, "not a PNG or JPEG file"); return std::nullopt;
    }
}

} // namespace platform::shell
