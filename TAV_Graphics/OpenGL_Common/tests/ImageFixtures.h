#pragma once

// Small image files built in the tests: DDS, PVR (version 3 and legacy), TGA
// through our writer, PNG and JPEG through the libraries.

#include "TavTGA.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include <jpeglib.h>
#include <png.h>

namespace imagefixtures {

using Bytes = std::vector<uint8_t>;

inline void Put32(Bytes& v, size_t at, uint32_t value)
{
    if (v.size() < at + 4)
        v.resize(at + 4);
    for (int i = 0; i < 4; ++i)
        v[at + i] = static_cast<uint8_t>(value >> (8 * i));
}

inline uint32_t Code(const char* text)
{
    uint32_t v = 0;
    std::memcpy(&v, text, 4);
    return v;
}

inline Bytes Dds(uint32_t width, uint32_t height, uint32_t mips, uint32_t flags, uint32_t fourCC, uint32_t bits,
                 uint32_t r, uint32_t g, uint32_t b, uint32_t a, const Bytes& data)
{
    Bytes file(128, 0);
    Put32(file, 0, 0x20534444);
    Put32(file, 4, 124);
    Put32(file, 12, height);
    Put32(file, 16, width);
    Put32(file, 28, mips);
    Put32(file, 80, flags);
    Put32(file, 84, fourCC);
    Put32(file, 88, bits);
    Put32(file, 92, r);
    Put32(file, 96, g);
    Put32(file, 100, b);
    Put32(file, 104, a);
    file.insert(file.end(), data.begin(), data.end());
    return file;
}

constexpr uint64_t kPvrRGBA8888 = 0x61626772ull | (0x08080808ull << 32);

inline Bytes Pvr3(uint64_t pixelFormat, uint32_t width, uint32_t height, uint32_t levels, uint32_t faces,
                  const Bytes& data)
{
    Bytes file(52, 0);
    Put32(file, 0, 0x03525650);
    Put32(file, 8, static_cast<uint32_t>(pixelFormat));
    Put32(file, 12, static_cast<uint32_t>(pixelFormat >> 32));
    Put32(file, 24, height);
    Put32(file, 28, width);
    Put32(file, 32, 1);
    Put32(file, 36, 1);
    Put32(file, 40, faces);
    Put32(file, 44, levels);
    file.insert(file.end(), data.begin(), data.end());
    return file;
}

// A TGA of RGBA pixels (rows top first).
inline Bytes Tga(int width, int height, const Bytes& rgba, bool runLength = false)
{
    Bytes bgra(rgba.size());
    for (size_t i = 0; i + 3 < rgba.size(); i += 4) {
        bgra[i] = rgba[i + 2];
        bgra[i + 1] = rgba[i + 1];
        bgra[i + 2] = rgba[i];
        bgra[i + 3] = rgba[i + 3];
    }
    Bytes file;
    TavTGA::EncodeTGAImage(file, width, height, width * 4, bgra.data(), runLength, true);
    return file;
}

inline Bytes Png(int width, int height, const Bytes& rgba)
{
    Bytes out;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    png_set_write_fn(
        png, &out,
        [](png_structp p, png_bytep d, size_t n) {
            auto* o = static_cast<Bytes*>(png_get_io_ptr(p));
            o->insert(o->end(), d, d + n);
        },
        nullptr);
    png_set_IHDR(png, info, width, height, 8, PNG_COLOR_TYPE_RGB_ALPHA, 0, 0, 0);
    png_write_info(png, info);
    for (int y = 0; y < height; ++y)
        png_write_row(png, const_cast<uint8_t*>(rgba.data() + y * width * 4));
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    return out;
}

inline Bytes Jpeg(int width, int height, uint8_t r, uint8_t g, uint8_t b)
{
    jpeg_compress_struct info{};
    jpeg_error_mgr error{};
    info.err = jpeg_std_error(&error);
    jpeg_create_compress(&info);
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&info, &buffer, &size);
    info.image_width = width;
    info.image_height = height;
    info.input_components = 3;
    info.in_color_space = JCS_RGB;
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, 100, TRUE);
    jpeg_start_compress(&info, TRUE);
    Bytes row(width * 3);
    for (int x = 0; x < width; ++x)
        row[x * 3] = r, row[x * 3 + 1] = g, row[x * 3 + 2] = b;
    while (info.next_scanline < info.image_height) {
        JSAMPROW p = row.data();
        jpeg_write_scanlines(&info, &p, 1);
    }
    jpeg_finish_compress(&info);
    Bytes out(buffer, buffer + size);
    jpeg_destroy_compress(&info);
    std::free(buffer);
    return out;
}

// A DXT1 block of one 5-6-5 colour (every index 0).
inline Bytes Dxt1Solid(uint16_t colour, int blocks)
{
    Bytes out;
    for (int i = 0; i < blocks; ++i) {
        const uint8_t block[8] = {static_cast<uint8_t>(colour), static_cast<uint8_t>(colour >> 8), 0, 0, 0, 0, 0, 0};
        out.insert(out.end(), block, block + 8);
    }
    return out;
}

} // namespace imagefixtures
