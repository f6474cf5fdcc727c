// PNG, JPEG and TIFF images encoded in the test through the libraries, then
// decoded; and the TIFF client procedures.

#include "TavImageCodecs.h"
#include "TavMemoryStream.h"
#include "TavRGBAImage.h"
#include "TempDir.h"
#include "TiffLibrary.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <vector>

#include <jpeglib.h>
#include <png.h>
#include <tiffio.h>

namespace {

// ---- PNG writer --------------------------------------------------------------

struct PngSpec {
    // The defaults describe a 2 x 2 image of 8-bit RGBA, so a spec that sets nothing else needs 16
    // bytes of rows.
    int width = 2, height = 2;
    int colourType = PNG_COLOR_TYPE_RGB_ALPHA;
    int depth = 8;
    std::vector<uint8_t> rows; // packed as the colour type and depth say, rows top first
    std::vector<png_color> palette;
    // Alpha by palette index, starting at 0. It may be shorter than the palette; entries past its
    // end are opaque.
    std::vector<uint8_t> transparency;
};

// libpng calls this for each piece of output. The io pointer is the vector handed to
// png_set_write_fn, and appending keeps the pieces in file order.
void PngAppend(png_structp png, png_bytep data, size_t size)
{
    auto* out = static_cast<std::vector<uint8_t>*>(png_get_io_ptr(png));
    out->insert(out->end(), data, data + size);
}

// Encodes in memory. The row length is not stored in the spec but found by dividing the size of
// rows by the height, so rows must hold whole rows of equal length: 16 bytes over 2 rows gives 8
// bytes a row.
std::vector<uint8_t> EncodePng(const PngSpec& spec)
{
    std::vector<uint8_t> out;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    png_set_write_fn(png, &out, PngAppend, nullptr);
    png_set_IHDR(png, info, spec.width, spec.height, spec.depth, spec.colourType, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    // The palette and the transparency table must be set before png_write_info, which writes their
    // chunks ahead of the pixel data.
    if (!spec.palette.empty())
        png_set_PLTE(png, info, spec.palette.data(), static_cast<int>(spec.palette.size()));
    if (!spec.transparency.empty())
        png_set_tRNS(png, info, spec.transparency.data(), static_cast<int>(spec.transparency.size()), nullptr);
    png_write_info(png, info);
    const size_t rowBytes = spec.rows.size() / spec.height;
    for (int y = 0; y < spec.height; ++y)
        png_write_row(png, spec.rows.data() + y * rowBytes);
    // Writes the closing 12-byte IEND chunk, which the truncation test counts on when it picks its
    // last cut.
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    return out;
}

// Reads one pixel from tightly packed RGBA rows, top row first. The result is a copy, so it stays
// valid when the image is decoded into again. x and y must lie inside the image.
std::vector<uint8_t> Pixel(const TavRGBAImage& image, int x, int y)
{
    const uint8_t* p = image.Pixels() + (y * image.Width() + x) * 4;
    return {p[0], p[1], p[2], p[3]};
}

using Bytes = std::vector<uint8_t>;

TEST(TavPNG, ColourTypesAndDepths)
{
    PngSpec rgba;
    rgba.rows = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
    TavRGBAImage image;
    // Two calls give two separate vectors, but both live until the whole statement ends, and equal
    // input gives files of equal size, so the pointer and the length agree.
    ASSERT_TRUE(TavPNG::Decode(EncodePng(rgba).data(), EncodePng(rgba).size(), image, nullptr));
    EXPECT_EQ(Pixel(image, 1, 1), (Bytes{13, 14, 15, 16}));

    PngSpec deep; // 16-bit RGB: the high byte of each channel counts
    deep.colourType = PNG_COLOR_TYPE_RGB;
    deep.depth = 16;
    deep.width = 1, deep.height = 1;
    // PNG stores 16-bit samples high byte first: 0x1234, 0xABCD and 0xFF00 become 0x12, 0xAB and
    // 0xFF. Alpha is filled in as 255 because the file has none.
    deep.rows = {0x12, 0x34, 0xAB, 0xCD, 0xFF, 0x00};
    auto file = EncodePng(deep);
    ASSERT_TRUE(TavPNG::Decode(file.data(), file.size(), image, nullptr));
    EXPECT_EQ(Pixel(image, 0, 0), (Bytes{0x12, 0xAB, 0xFF, 255}));

    PngSpec indexed; // palette of 3 with a transparency table of 2
    indexed.colourType = PNG_COLOR_TYPE_PALETTE;
    indexed.width = 3, indexed.height = 1;
    indexed.rows = {0, 1, 2};
    indexed.palette = {{10, 20, 30}, {40, 50, 60}, {70, 80, 90}};
    indexed.transparency = {0, 128};
    file = EncodePng(indexed);
    ASSERT_TRUE(TavPNG::Decode(file.data(), file.size(), image, nullptr));
    EXPECT_EQ(Pixel(image, 0, 0), (Bytes{10, 20, 30, 0}));
    EXPECT_EQ(Pixel(image, 1, 0), (Bytes{40, 50, 60, 128}));
    // Index 2 lies past the two-entry transparency table and so comes out opaque.
    EXPECT_EQ(Pixel(image, 2, 0), (Bytes{70, 80, 90, 255}));

    PngSpec grey;
    grey.colourType = PNG_COLOR_TYPE_GRAY;
    grey.width = 1, grey.height = 1;
    grey.rows = {77};
    file = EncodePng(grey);
    ASSERT_TRUE(TavPNG::Decode(file.data(), file.size(), image, nullptr));
    EXPECT_EQ(Pixel(image, 0, 0), (Bytes{77, 77, 77, 255}));
}

TEST(TavPNG, DamagedFilesAreRefused)
{
    PngSpec rgba;
    rgba.rows.assign(16, 9);
    const auto file = EncodePng(rgba);
    TavRGBAImage image;
    const char* reason = nullptr;
    auto badSignature = file;
    badSignature[1] = 'X';
    EXPECT_FALSE(TavPNG::Decode(badSignature.data(), badSignature.size(), image, &reason));
    // 7 bytes is less than the 8-byte signature, and 20 ends inside the header chunk, which runs
    // to byte 33. Dropping 13 bytes removes the IEND chunk and the last checksum byte of the chunk
    // before it.
    for (size_t cut : {size_t(7), size_t(20), file.size() / 2, file.size() - 13}) {
        EXPECT_FALSE(TavPNG::Decode(file.data(), cut, image, &reason)) << cut;
        EXPECT_TRUE(image.Empty());
    }
    auto badCrc = file;
    // The header's fields fill bytes 16 to 28 and its checksum bytes 29 to 32. Byte 30 is
    // therefore part of the stored checksum: the size and colour type still read correctly, and it
    // is the checksum comparison that has to fail.
    badCrc[30] ^= 0x40; // inside the header chunk
    EXPECT_FALSE(TavPNG::Decode(badCrc.data(), badCrc.size(), image, &reason));
}

// ---- JPEG writer -------------------------------------------------------------

std::vector<uint8_t> EncodeJpeg(int width, int height, int components, const std::vector<uint8_t>& pixels,
                                bool progressive = false)
{
    jpeg_compress_struct info{};
    jpeg_error_mgr error{};
    // The error manager must be in place before jpeg_create_compress, which can already report
    // errors through it.
    info.err = jpeg_std_error(&error);
    jpeg_create_compress(&info);
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    // With a null buffer and size 0 libjpeg allocates the output itself and may move it as it
    // grows. Both variables have their final values after jpeg_finish_compress.
    jpeg_mem_dest(&info, &buffer, &size);
    info.image_width = width;
    info.image_height = height;
    info.input_components = components;
    // Must be set before jpeg_set_defaults, which chooses the file's colour space and component
    // layout from it.
    info.in_color_space = components == 1 ? JCS_GRAYSCALE : JCS_RGB;
    jpeg_set_defaults(&info);
    // Quality 100 keeps the loss small enough for the tolerances of 2 and 3 in the tests.
    jpeg_set_quality(&info, 100, TRUE);
    if (progressive)
        jpeg_simple_progression(&info);
    jpeg_start_compress(&info, TRUE);
    while (info.next_scanline < info.image_height) {
        // libjpeg's row type is not const although the compressor just reads the row.
        // jpeg_write_scanlines advances next_scanline, which moves the loop on.
        JSAMPROW row = const_cast<JSAMPROW>(pixels.data() + info.next_scanline * width * components);
        jpeg_write_scanlines(&info, &row, 1);
    }
    jpeg_finish_compress(&info);
    std::vector<uint8_t> out(buffer, buffer + size);
    jpeg_destroy_compress(&info);
    // Destroying the compressor does not free the memory destination's buffer; it belongs to the
    // caller, so it is copied to the vector first and freed here.
    std::free(buffer);
    return out;
}

TEST(TavJPEG, ColourAndGreyImages)
{
    const int w = 16, h = 8;
    std::vector<uint8_t> rgb(w * h * 3);
    // One flat colour, because sharp edges would make JPEG's error larger than the tolerance of 3.
    for (int i = 0; i < w * h; ++i)
        rgb[i * 3] = 200, rgb[i * 3 + 1] = 100, rgb[i * 3 + 2] = 50;
    auto file = EncodeJpeg(w, h, 3, rgb);
    TavRGBAImage image;
    ASSERT_TRUE(TavJPEG::Decode(file.data(), file.size(), image, nullptr));
    ASSERT_EQ(image.Width(), w);
    // The last pixel of the last row, so a decode that stops short would show here.
    const auto p = Pixel(image, 15, 7);
    EXPECT_NEAR(p[0], 200, 3);
    EXPECT_NEAR(p[1], 100, 3);
    EXPECT_NEAR(p[2], 50, 3);
    EXPECT_EQ(p[3], 255);

    // One component: every pixel expanded to grey, none read past its row.
    std::vector<uint8_t> grey(w * h, 90);
    file = EncodeJpeg(w, h, 1, grey);
    ASSERT_TRUE(TavJPEG::Decode(file.data(), file.size(), image, nullptr));
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const auto q = Pixel(image, x, y);
            ASSERT_NEAR(q[0], 90, 2);
            ASSERT_EQ(q[0], q[2]);
            ASSERT_EQ(q[3], 255);
        }

    const char* reason = nullptr;
    // A cut at 3 leaves the start-of-image marker and one byte of the next. A cut at 100 falls in
    // the frame header, after 2 bytes of marker, 18 of JFIF header and 69 of quantisation table.
    for (size_t cut : {size_t(3), size_t(100), file.size() / 2}) {
        TavRGBAImage cutImage;
        // libjpeg pads a file that ends inside its scan data with grey, which
        // is acceptable; cutting into the headers must refuse.
        if (cut < 200)
            EXPECT_FALSE(TavJPEG::Decode(file.data(), cut, cutImage, &reason)) << cut;
        else
            TavJPEG::Decode(file.data(), cut, cutImage, &reason);
    }
}

// Writes a new frame size into the file's start-of-frame segment, as a
// hostile file would claim it.
void PatchJpegSize(Bytes& file, uint16_t width, uint16_t height)
{
    // Walks the segments from just after the two-byte start-of-image marker.
    size_t at = 2;
    while (at + 9 < file.size() && file[at] == 0xFF) {
        const uint8_t marker = file[at + 1];
        // 0xC0 starts a baseline frame and 0xC2 a progressive one, the two kinds EncodeJpeg makes.
        if (marker == 0xC0 || marker == 0xC2) {
            // After the marker come two length bytes and one precision byte, then the height
            // before the width, both high byte first. 16384 is written as 0x40, 0x00.
            file[at + 5] = static_cast<uint8_t>(height >> 8);
            file[at + 6] = static_cast<uint8_t>(height);
            file[at + 7] = static_cast<uint8_t>(width >> 8);
            file[at + 8] = static_cast<uint8_t>(width);
            return;
        }
        // A segment's length counts its own two bytes but not the marker's, hence the extra 2: a
        // length of 16 at offset 2 leads to the next marker at 20.
        at += 2 + (static_cast<size_t>(file[at + 2]) << 8 | file[at + 3]);
    }
    ADD_FAILURE() << "no start-of-frame segment";
}

// A file that ends inside its scan or that libjpeg finds corrupt is refused,
// not padded or resynchronised into a made-up image; a size past the
// caller's pixel budget is refused before anything is decoded.
TEST(TavJPEG, DamagedAndOversizedFilesAreRefused)
{
    const int w = 64, h = 64;
    std::vector<uint8_t> rgb(w * h * 3);
    // A varied pattern makes the scan data long, so a cut at three quarters of the file lands
    // inside it. A row has 192 bytes, so i / 192 is the row number and shifts the pattern from row
    // to row.
    for (size_t i = 0; i < rgb.size(); ++i)
        rgb[i] = static_cast<uint8_t>(i * 7 + i / 192);
    const Bytes baseline = EncodeJpeg(w, h, 3, rgb);
    const Bytes progressive = EncodeJpeg(w, h, 3, rgb, true);
    TavRGBAImage image;
    ASSERT_TRUE(TavJPEG::Decode(baseline.data(), baseline.size(), image, nullptr));
    ASSERT_TRUE(TavJPEG::Decode(progressive.data(), progressive.size(), image, nullptr));
    // The caller's budget: exactly the image's pixels pass, one fewer does not.
    ASSERT_TRUE(TavJPEG::Decode(baseline.data(), baseline.size(), image, nullptr, w * h));
    const char* reason = nullptr;
    EXPECT_FALSE(TavJPEG::Decode(baseline.data(), baseline.size(), image, &reason, w * h - 1));
    // The image still held the picture of the successful call before, so this shows that a refusal
    // clears it.
    EXPECT_TRUE(image.Empty());

    struct Case {
        const char* what;
        Bytes file;
        // A piece of text that the decoder's reason must contain, which proves that the file was
        // refused for the intended cause.
        const char* reason;
    };
    std::vector<Case> cases;
    cases.push_back({"ends inside the scan", Bytes(baseline.begin(), baseline.begin() + baseline.size() * 3 / 4),
                     "ends early"});
    cases.push_back({"progressive ends inside a scan",
                     Bytes(progressive.begin(), progressive.begin() + progressive.size() * 3 / 4), "ends early"});
    Bytes extraneous = baseline;
    // Offset 2 is just after the start-of-image marker. libjpeg by itself would skip these bytes
    // with a warning and go on.
    extraneous.insert(extraneous.begin() + 2, {0x12, 0x34, 0x56}); // stray bytes before the next marker
    cases.push_back({"extraneous bytes before a marker", extraneous, "damaged"});
    Bytes huge = baseline;
    // Claims 268,435,456 pixels while the scan data stays that of 64 x 64. The reason must be the
    // budget and not an early end, so the size has to be checked before the scan is read.
    PatchJpegSize(huge, 16384, 16384);
    cases.push_back({"16384 x 16384 baseline", huge, "budget"});
    Bytes hugeProgressive = progressive;
    PatchJpegSize(hugeProgressive, 16384, 16384);
    cases.push_back({"16384 x 16384 progressive", hugeProgressive, "budget"});
    Bytes justOver = baseline;
    // 4097 x 4096 is 4096 pixels more than 4096 x 4096. The loop below passes no budget, so the
    // decoder's default one applies.
    PatchJpegSize(justOver, 4097, 4096);
    cases.push_back({"4097 x 4096", justOver, "budget"});
    for (const Case& c : cases) {
        // Cleared so that the text left by the previous case cannot satisfy this one.
        reason = nullptr;
        EXPECT_FALSE(TavJPEG::Decode(c.file.data(), c.file.size(), image, &reason)) << c.what;
        EXPECT_TRUE(image.Empty()) << c.what;
        // Has to stop the test here, since strstr may not be given a null pointer.
        ASSERT_NE(reason, nullptr) << c.what;
        EXPECT_NE(std::strstr(reason, c.reason), nullptr) << c.what << ": " << reason;
    }
}

// ---- TIFF --------------------------------------------------------------------

TEST(TavTIFF, ClientProcedures)
{
    // Each byte equals its own offset, so the first byte read tells where the read began.
    std::vector<uint8_t> bytes(100);
    for (size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = static_cast<uint8_t>(i);
    TavMemoryStream stream;
    stream.Initialise(bytes.data(), bytes.size());
    // The last argument is the usual origin: 0 from the start, 1 from the current position, 2 from
    // the end. 100 - 4 gives 96.
    EXPECT_EQ(TavTIFF::ClientSeek(&stream, -4, 2), 96);
    EXPECT_EQ(stream.Tell(), 96u);
    uint8_t buffer[16];
    EXPECT_EQ(TavTIFF::ClientRead(&stream, buffer, 16), 4); // only 4 were left
    EXPECT_EQ(buffer[0], 96);
    EXPECT_EQ(TavTIFF::ClientRead(&stream, buffer, 16), 0);
    EXPECT_EQ(TavTIFF::ClientSeek(&stream, 8, 0), 8);
    EXPECT_EQ(TavTIFF::ClientSeek(&stream, 4, 1), 12);
    // 12 - 13 falls before the start. The seek fails with -1 and leaves the position at 12.
    EXPECT_EQ(TavTIFF::ClientSeek(&stream, -13, 1), -1);
    EXPECT_EQ(stream.Tell(), 12u);
    EXPECT_EQ(TavTIFF::ClientSeek(&stream, 101, 0), -1);
}

// Writes a real file with libtiff and reads it back. The name is fixed, so a second call with the
// same directory replaces the first file.
std::vector<uint8_t> EncodeTiff(const tavtest::TempDir& dir, int width, int height, const std::vector<uint8_t>& rgba)
{
    const std::string path = dir.Str() + "/image.tif";
    TIFF* tiff = TIFFOpen(path.c_str(), "w");
    // The tags must be set before the first scanline, because libtiff works out strip and row
    // sizes from them.
    TIFFSetField(tiff, TIFFTAG_IMAGEWIDTH, width);
    TIFFSetField(tiff, TIFFTAG_IMAGELENGTH, height);
    TIFFSetField(tiff, TIFFTAG_SAMPLESPERPIXEL, 4);
    TIFFSetField(tiff, TIFFTAG_BITSPERSAMPLE, 8);
    TIFFSetField(tiff, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_RGB);
    TIFFSetField(tiff, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    // Associated alpha: libtiff's RGBA reader would premultiply unassociated alpha.
    const uint16_t extra[1] = {EXTRASAMPLE_ASSOCALPHA};
    TIFFSetField(tiff, TIFFTAG_EXTRASAMPLES, 1, extra);
    TIFFSetField(tiff, TIFFTAG_ROWSPERSTRIP, 1);
    TIFFSetField(tiff, TIFFTAG_COMPRESSION, COMPRESSION_LZW);
    for (int y = 0; y < height; ++y)
        TIFFWriteScanline(tiff, const_cast<uint8_t*>(rgba.data() + y * width * 4), y, 0);
    // Closing writes the remaining data and the directory; the file is not complete for the read
    // below until then.
    TIFFClose(tiff);
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

TEST(TavTIFF, DecodesTopRowFirstAndRefusesDamage)
{
    tavtest::TempDir dir;
    const int w = 3, h = 2;
    // Red and alpha both depend on the pixel number, so a swapped row or column is noticed. Pixel
    // (2, 1) is number 5: red 50, alpha 205.
    std::vector<uint8_t> rgba(w * h * 4);
    for (int i = 0; i < w * h; ++i)
        rgba[i * 4] = static_cast<uint8_t>(i * 10), rgba[i * 4 + 1] = 1, rgba[i * 4 + 2] = 2,
        rgba[i * 4 + 3] = static_cast<uint8_t>(200 + i);
    const auto file = EncodeTiff(dir, w, h, rgba);
    ASSERT_GT(file.size(), 8u);
    TavRGBAImage image;
    const char* reason = nullptr;
    ASSERT_TRUE(TavTIFF::Decode(file.data(), file.size(), image, &reason)) << reason;
    // With the rows upside down this would be pixel 3, with red 30 and alpha 203.
    EXPECT_EQ(Pixel(image, 0, 0), (Bytes{0, 1, 2, 200}));
    EXPECT_EQ(Pixel(image, 2, 1), (Bytes{50, 1, 2, 205}));
    // 4 bytes is half of the TIFF header, and 9 is the header with one byte after it and no
    // directory.
    for (size_t cut : {size_t(4), size_t(9), file.size() / 2}) {
        EXPECT_FALSE(TavTIFF::Decode(file.data(), cut, image, &reason)) << cut;
        EXPECT_TRUE(image.Empty());
    }
}

// libtiff is opened with the first TIFF read: without it a TIFF is refused
// with a reason that names it (and nothing is left half made); once it can be
// opened again the same file reads.
TEST(TavTIFF, WithoutLibtiffATiffIsRefusedAndTheReasonNamesIt)
{
    tavtest::TempDir dir;
    const std::vector<uint8_t> rgba = {9, 8, 7, 255};
    // Encoded before the library name is changed, by calling libtiff directly and not through the
    // loader that the name belongs to.
    const auto file = EncodeTiff(dir, 1, 1, rgba);
    platform::tiff::SetLibraryName("libtav_no_such_tiff.so");
    TavRGBAImage image;
    const char* reason = nullptr;
    EXPECT_FALSE(TavTIFF::Decode(file.data(), file.size(), image, &reason));
    ASSERT_NE(reason, nullptr);
    EXPECT_NE(std::strstr(reason, "libtiff"), nullptr) << reason;
    EXPECT_TRUE(image.Empty());
    EXPECT_NE(platform::tiff::OpenError(), nullptr);
    // Null brings back the usual library. The name is not tied to this test's objects, so leaving
    // the false one set would also break TIFF tests that run later.
    platform::tiff::SetLibraryName(nullptr);
    // Succeeds only if the earlier failure to open the library was not remembered as final.
    ASSERT_TRUE(TavTIFF::Decode(file.data(), file.size(), image, &reason)) << reason;
    EXPECT_EQ(Pixel(image, 0, 0), (Bytes{9, 8, 7, 255}));
}

} // namespace

#include "TavJpegMemory.h"

namespace {

TEST(TavJPEG, DecoderMemoryComesFromTheEngine)
{
    std::vector<uint8_t> grey(16 * 16, 50);
    const auto file = EncodeJpeg(16, 16, 1, grey);
    // The count runs on from earlier work, so the change is compared and not the value. It is read
    // after encoding, which leaves the encoder's own allocations out.
    const uint64_t before = TavJpegMemory::GetSmallAllocationCount();
    TavRGBAImage image;
    ASSERT_TRUE(TavJPEG::Decode(file.data(), file.size(), image, nullptr));
    EXPECT_GT(TavJpegMemory::GetSmallAllocationCount(), before);
}

} // namespace

#include <csetjmp>
#include <jerror.h>

namespace {

// The manager must stay the first member: the error handler gets a pointer to it and casts that to
// the whole struct to reach the jump buffer.
struct BackingStoreError {
    jpeg_error_mgr manager;
    jmp_buf jump;
};

TEST(TavJPEG, BackingStoreIsAnErrorNotATemporaryFile)
{
    // A progressive image must keep all its coefficients; with a memory
    // limit below that, libjpeg asks for backing store and gets error 51.
    const int w = 256, h = 256;
    // A flat colour will do, as the space for coefficients depends on the image's size and not on
    // its content.
    std::vector<uint8_t> rgb(w * h * 3, 77);
    jpeg_compress_struct out{};
    jpeg_error_mgr outError{};
    out.err = jpeg_std_error(&outError);
    jpeg_create_compress(&out);
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&out, &buffer, &size);
    out.image_width = w, out.image_height = h, out.input_components = 3, out.in_color_space = JCS_RGB;
    jpeg_set_defaults(&out);
    jpeg_simple_progression(&out);
    jpeg_start_compress(&out, TRUE);
    while (out.next_scanline < out.image_height) {
        JSAMPROW row = rgb.data() + out.next_scanline * w * 3;
        jpeg_write_scanlines(&out, &row, 1);
    }
    jpeg_finish_compress(&out);
    // The encoded buffer outlives the compressor and is the decoder's source, so it is not freed
    // until the end of the test.
    jpeg_destroy_compress(&out);

    jpeg_decompress_struct in{};
    BackingStoreError error{};
    in.err = jpeg_std_error(&error.manager);
    // libjpeg requires that error_exit does not return. The jump goes back to the setjmp below,
    // which then yields 1.
    error.manager.error_exit = [](j_common_ptr info) {
        longjmp(reinterpret_cast<BackingStoreError*>(info->err)->jump, 1);
    };
    // Volatile because an ordinary local changed after setjmp has no reliable value once longjmp
    // has come back.
    volatile int failures = 0;
    if (setjmp(error.jump) == 0) {
        jpeg_create_decompress(&in);
        // The memory manager exists only after jpeg_create_decompress, and the limit must be set
        // before decoding starts. With the default chroma subsampling the coefficients take 256 x
        // 256 x 1.5 x 2 = 196,608 bytes, far over 1000.
        in.mem->max_memory_to_use = 1000;
        jpeg_mem_src(&in, buffer, size);
        jpeg_read_header(&in, TRUE);
        // libjpeg sets up its large arrays here, so this is the call that is expected to fail.
        jpeg_start_decompress(&in);
    } else {
        failures = failures + 1;
    }
    EXPECT_EQ(failures, 1);
    EXPECT_EQ(error.manager.msg_code, JERR_NO_BACKING_STORE);
    // Valid after an error too, and needed on both paths to release the decoder's memory.
    jpeg_destroy_decompress(&in);
    std::free(buffer);
}

} // namespace
