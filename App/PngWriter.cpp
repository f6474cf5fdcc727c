/*
 * Moves RGBA pixel images to and from PNG files through libpng's simplified API, whose png_image
 * struct carries the size, the format and the error text of each call.
 */
#include "PngWriter.h"

#include <png.h>

#include <cstdio>
#include <memory>

namespace {
struct FileCloser {
    void operator()(FILE* file) const { std::fclose(file); }
};
using File = std::unique_ptr<FILE, FileCloser>;
} // namespace

bool WritePng(const std::string& path, const platform::gl::PixelImage& image, std::string& outError)
{
    // The buffer must hold exactly four bytes a pixel, 24 for a 2 x 3 image. The cast comes first
    // so that the product is computed in size_t, not int.
    if (image.width <= 0 || image.height <= 0 ||
        image.rgba.size() != static_cast<size_t>(image.width) * image.height * 4) {
        outError = "no image to write";
        return false;
    }
    png_image png{};
    png.version = PNG_IMAGE_VERSION;
    png.width = static_cast<png_uint_32>(image.width);
    png.height = static_cast<png_uint_32>(image.height);
    png.format = PNG_FORMAT_RGBA;
    if (!png_image_write_to_file(&png, path.c_str(), 0, image.rgba.data(), 0, nullptr)) {
        outError = "cannot write " + path + ": " + png.message;
        return false;
    }
    return true;
}

bool ReadPng(const std::string& path, platform::gl::PixelImage& outImage, std::string& outError)
{
    png_image png{};
    png.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&png, path.c_str())) {
        outError = "cannot read " + path + ": " + png.message;
        return false;
    }
    // Set before the buffer is sized, since PNG_IMAGE_SIZE depends on the format, and before the
    // decode, which converts to it.
    png.format = PNG_FORMAT_RGBA;
    platform::gl::PixelImage image;
    image.width = static_cast<int>(png.width);
    image.height = static_cast<int>(png.height);
    image.rgba.resize(PNG_IMAGE_SIZE(png));
    if (!png_image_finish_read(&png, nullptr, image.rgba.data(), 0, nullptr)) {
        outError = "cannot decode " + path + ": " + png.message;
        png_image_free(&png);
        return false;
    }
    // Assigned only after a full decode, so a failed read leaves the caller's image as it was.
    outImage = std::move(image);
    return true;
}
