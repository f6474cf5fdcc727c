// Seeds for one image reader: files from our TGA writer, DDS and PVR files
// laid out here, and PNG, JPEG and TIFF images the libraries encode.

#include "TavTGA.h"
#include "FuzzSeedFiles.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <jpeglib.h>
#include <png.h>
#include <tiffio.h>

namespace {

using Bytes = std::vector<uint8_t>;

// Stores value low byte first whatever the host's byte order, growing the buffer with zeros when
// it is too short.
[[maybe_unused]] void Put32(Bytes& v, size_t at, uint32_t value)
{
    if (v.size() < at + 4)
        v.resize(at + 4);
    for (int i = 0; i < 4; ++i)
        v[at + i] = static_cast<uint8_t>(value >> (8 * i));
}

// Fills n bytes with a fixed sequence, so each run gives the same seeds. The shifted term disturbs
// the plain step of 37: bytes 0, 1 and 8 are 0, 37 and 41.
[[maybe_unused]] Bytes Pattern(size_t n)
{
    Bytes v(n);
    for (size_t i = 0; i < n; ++i)
        v[i] = static_cast<uint8_t>(i * 37 + (i >> 3));
    return v;
}

// Builds the seeds for the reader whose macro is defined at build time; with none defined the list
// is empty.
std::vector<Bytes> Seeds()
{
    std::vector<Bytes> seeds;
#if defined(TAV_FUZZ_IMAGE_TGA)
    const Bytes pixels = Pattern(9 * 5 * 4);
    // Bit 0 of mode asks for run-length packets and bit 1 for alpha, so the four files cover each
    // combination.
    for (int mode = 0; mode < 4; ++mode) {
        Bytes file;
        TavTGA::EncodeTGAImage(file, 9, 5, 36, pixels.data(), mode & 1, mode & 2);
        seeds.push_back(file);
    }
    // Neighbouring pixels of Pattern always differ, so the files above hold no run packets. Here
    // each 16-pixel row becomes a single run: header 0x8F and three colour bytes.
    Bytes flat(16 * 4 * 4, 0x40);
    Bytes file;
    TavTGA::EncodeTGAImage(file, 16, 4, 64, flat.data(), true, false);
    seeds.push_back(file);
#elif defined(TAV_FUZZ_IMAGE_DDS)
    struct Kind {
        uint32_t flags, fourCC, bits, r, g, b, a;
        size_t bytes;
    };
    auto code = [](const char* t) { uint32_t v; std::memcpy(&v, t, 4); return v; };
    // The last column is the data size of four levels, sides 8, 4, 2 and 1. At 8 bytes per 4 x 4
    // block that is four blocks and then one for each smaller level, 32 + 8 + 8 + 8; at 32 bits
    // per pixel it is 256 + 64 + 16 + 4.
    const Kind kinds[] = {
        {0x4, code("DXT1"), 0, 0, 0, 0, 0, 32 + 8 + 8 + 8},
        {0x4, code("DXT5"), 0, 0, 0, 0, 0, 64 + 16 + 16 + 16},
        {0x4, code("ETC "), 0, 0, 0, 0, 0, 32 + 8 + 8 + 8},
        {0x4, code("ATCI"), 0, 0, 0, 0, 0, 64 + 16 + 16 + 16},
        {0x40, 0, 32, 0xFF, 0xFF00, 0xFF0000, 0, 256 + 64 + 16 + 4},
        {0x40, 0, 24, 0xFF0000, 0xFF00, 0xFF, 0, 192 + 48 + 12 + 3},
    };
    for (const Kind& k : kinds) {
        // Four bytes of magic and a 124-byte header; the size stored at offset 4 leaves out the
        // magic.
        Bytes file(128, 0);
        Put32(file, 0, 0x20534444);
        Put32(file, 4, 124);
        Put32(file, 12, 8);
        Put32(file, 16, 8);
        Put32(file, 28, 4);
        // 0x4 says the four-character code names the format, 0x40 that the bit count and colour
        // masks describe it.
        Put32(file, 80, k.flags);
        Put32(file, 84, k.fourCC);
        Put32(file, 88, k.bits);
        Put32(file, 92, k.r);
        Put32(file, 96, k.g);
        Put32(file, 100, k.b);
        Put32(file, 104, k.a);
        const Bytes data = Pattern(k.bytes);
        file.insert(file.end(), data.begin(), data.end());
        seeds.push_back(file);
    }
#elif defined(TAV_FUZZ_IMAGE_PVR)
    // low and high are the two halves of the 64-bit pixel format. With high at 0, low is a
    // compressed format number.
    struct Kind {
        uint32_t low, high, channelType, width, height, levels, faces;
        size_t bytes;
    };
    // bytes must cover every level and face: the 4 x 2 image has levels of 8, 2 and 1 pixels at 4
    // bytes each, and the cube has six faces of four 8-byte blocks.
    const Kind kinds[] = {
        {3, 0, 0, 16, 16, 2, 1, 128 + 32},         // PVRTC 4 bpp RGBA
        {1, 0, 0, 16, 8, 1, 1, 32},                // PVRTC 2 bpp RGBA
        {7, 0, 0, 8, 8, 1, 6, 6 * 32},             // DXT1 cube
        {0x61626772, 0x08080808, 0, 4, 2, 3, 1, (8 + 2 + 1) * 4},
        {0x626772, 0x050605, 4, 3, 3, 1, 1, 18},
    };
    for (const Kind& k : kinds) {
        // The 8 bytes after the header are zeroed metadata, declared at offset 48, so a reader has
        // to step over them to reach the pixels.
        Bytes file(52 + 8, 0);
        Put32(file, 0, 0x03525650);
        Put32(file, 8, k.low);
        Put32(file, 12, k.high);
        Put32(file, 20, k.channelType);
        // Height comes before width in this header, and in the legacy one below.
        Put32(file, 24, k.height);
        Put32(file, 28, k.width);
        Put32(file, 32, 1);
        Put32(file, 36, 1);
        Put32(file, 40, k.faces);
        Put32(file, 44, k.levels);
        Put32(file, 48, 8);
        const Bytes data = Pattern(k.bytes);
        file.insert(file.end(), data.begin(), data.end());
        seeds.push_back(file);
    }
    Bytes legacy(52, 0); // legacy RGBA 8888, 4 x 4, mip-mapped
    Put32(legacy, 0, 52);
    Put32(legacy, 4, 4);
    Put32(legacy, 8, 4);
    // The legacy count leaves out the full-size level: 2 means 4 x 4, 2 x 2 and 1 x 1, the 16 + 4
    // + 1 pixels appended below.
    Put32(legacy, 12, 2);
    Put32(legacy, 16, 0x12 | 0x100);
    Put32(legacy, 44, 0x21525650);
    Put32(legacy, 48, 1);
    const Bytes data = Pattern((16 + 4 + 1) * 4);
    legacy.insert(legacy.end(), data.begin(), data.end());
    seeds.push_back(legacy);
#elif defined(TAV_FUZZ_IMAGE_PNG)
    for (int type : {PNG_COLOR_TYPE_RGB_ALPHA, PNG_COLOR_TYPE_PALETTE, PNG_COLOR_TYPE_GRAY}) {
        Bytes out;
        png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
        png_infop info = png_create_info_struct(png);
        // libpng passes its encoded bytes to this callback, which appends them to out through the
        // io pointer.
        png_set_write_fn(
            png, &out,
            [](png_structp p, png_bytep d, size_t n) {
                auto* o = static_cast<Bytes*>(png_get_io_ptr(p));
                o->insert(o->end(), d, d + n);
            },
            nullptr);
        const int channels = type == PNG_COLOR_TYPE_RGB_ALPHA ? 4 : 1;
        png_set_IHDR(png, info, 5, 3, 8, type, type == PNG_COLOR_TYPE_GRAY ? PNG_INTERLACE_ADAM7 : 0, 0, 0);
        png_color palette[4] = {{1, 2, 3}, {4, 5, 6}, {7, 8, 9}, {10, 11, 12}};
        // Just the first two of the four palette colours get an alpha, 0 and 99; libpng treats the
        // rest as opaque.
        png_byte alpha[2] = {0, 99};
        if (type == PNG_COLOR_TYPE_PALETTE) {
            png_set_PLTE(png, info, palette, 4);
            png_set_tRNS(png, info, alpha, 2, nullptr);
        }
        png_write_info(png, info);
        png_set_interlace_handling(png);
        Bytes rows = Pattern(5 * 3 * channels);
        // Indices are kept to 0 to 3, because the palette has four entries.
        if (type == PNG_COLOR_TYPE_PALETTE)
            for (auto& b : rows)
                b &= 3;
        // An Adam7 image is handed over in full seven times; after png_set_interlace_handling,
        // libpng picks the pixels of each pass itself.
        for (int pass = 0; pass < (type == PNG_COLOR_TYPE_GRAY ? 7 : 1); ++pass)
            for (int y = 0; y < 3; ++y)
                png_write_row(png, rows.data() + y * 5 * channels);
        png_write_end(png, info);
        png_destroy_write_struct(&png, &info);
        seeds.push_back(out);
    }
#elif defined(TAV_FUZZ_IMAGE_JPEG)
    for (int components : {1, 3}) {
        for (bool progressive : {false, true}) {
            jpeg_compress_struct info{};
            jpeg_error_mgr error{};
            // The error handler has to be in place before jpeg_create_compress, which can already
            // report errors.
            info.err = jpeg_std_error(&error);
            jpeg_create_compress(&info);
            unsigned char* buffer = nullptr;
            unsigned long size = 0;
            jpeg_mem_dest(&info, &buffer, &size);
            // Neither side is a multiple of 8, so the blocks at the right and bottom edges are
            // only partly covered by the image.
            info.image_width = 17;
            info.image_height = 9;
            info.input_components = components;
            info.in_color_space = components == 1 ? JCS_GRAYSCALE : JCS_RGB;
            // The defaults depend on in_color_space, so they come after it, and the progressive
            // script comes after the defaults, which would clear it.
            jpeg_set_defaults(&info);
            if (progressive)
                jpeg_simple_progression(&info);
            jpeg_start_compress(&info, TRUE);
            const Bytes rows = Pattern(17 * 9 * components);
            while (info.next_scanline < info.image_height) {
                JSAMPROW row = const_cast<JSAMPROW>(rows.data() + info.next_scanline * 17 * components);
                jpeg_write_scanlines(&info, &row, 1);
            }
            jpeg_finish_compress(&info);
            // Copied only after jpeg_finish_compress, when buffer and size are final.
            // jpeg_mem_dest leaves the buffer to the caller, hence the free below.
            seeds.emplace_back(buffer, buffer + size);
            jpeg_destroy_compress(&info);
            std::free(buffer);
        }
    }
#elif defined(TAV_FUZZ_IMAGE_TIFF)
    // Each TIFF is written to a temporary file, read back as bytes and removed; if no temporary
    // file can be made, that compression is skipped.
    for (uint16_t compression : {COMPRESSION_NONE, COMPRESSION_LZW, COMPRESSION_PACKBITS}) {
        char path[] = "/tmp/tav_tiff_seed_XXXXXX";
        const int fd = mkstemp(path);
        if (fd < 0)
            continue;
        TIFF* tiff = TIFFFdOpen(fd, path, "w");
        TIFFSetField(tiff, TIFFTAG_IMAGEWIDTH, 6);
        TIFFSetField(tiff, TIFFTAG_IMAGELENGTH, 4);
        TIFFSetField(tiff, TIFFTAG_SAMPLESPERPIXEL, 3);
        TIFFSetField(tiff, TIFFTAG_BITSPERSAMPLE, 8);
        TIFFSetField(tiff, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_RGB);
        TIFFSetField(tiff, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
        // Two rows per strip split the four rows into two strips.
        TIFFSetField(tiff, TIFFTAG_ROWSPERSTRIP, 2);
        TIFFSetField(tiff, TIFFTAG_COMPRESSION, compression);
        const Bytes rows = Pattern(6 * 4 * 3);
        for (int y = 0; y < 4; ++y)
            TIFFWriteScanline(tiff, const_cast<uint8_t*>(rows.data() + y * 18), y, 0);
        // Writes out the remaining data and the directory, and closes fd too, so the file is
        // opened again by its path.
        TIFFClose(tiff);
        FILE* in = std::fopen(path, "rb");
        Bytes out;
        if (in) {
            int c;
            while ((c = std::fgetc(in)) != EOF)
                out.push_back(static_cast<uint8_t>(c));
            std::fclose(in);
        }
        std::remove(path);
        seeds.push_back(out);
    }
#endif
    return seeds;
}

} // namespace

// Takes the output folder as its one argument. Answers 2 on wrong usage, otherwise what
// WriteSeedFiles returns.
int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s FOLDER\n", argv[0]);
        return 2;
    }
    return tavtest::WriteSeedFiles(argv[1], Seeds(), "");
}
