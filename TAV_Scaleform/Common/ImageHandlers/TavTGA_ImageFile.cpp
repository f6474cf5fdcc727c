/*
 * Recognises TGA files and decodes them row by row into an image. Read takes the file in its
 * stored order, header, id field, colour map, and stops at the first pixel byte, where
 * TGASource::Decode carries on; the file must therefore stay alive and unmoved until then. Decode
 * gathers one row of stored pixels at a time, unpacking run-length packets when needed, and hands
 * it to the kit's converter. For colour-mapped files the rows hold indices and the header carries
 * the palette.
 */
#include "ImageHandlers/TavTGA_ImageFile.h"

#include <cstring>
#include <vector>

using platform::flashui::File;
using platform::flashui::Image;
using platform::flashui::ImageFormat;
using platform::flashui::ImageSource;
using platform::flashui::ScanlineConverter;
using namespace tavimagehandlers;

namespace {

struct TgaHeader {
    uint8_t idLength, colourMapType, imageType;
    uint16_t colourMapFirst, colourMapLength;
    uint8_t colourMapEntrySize;
    uint16_t width, height;
    uint8_t depth, descriptor;
};

// Fields are picked out by byte offset, so padding in TgaHeader does not matter. 16-bit values are
// low byte first: 40 01 (hex) is 320. Bytes 8 to 11 are not used.
TgaHeader Parse(const uint8_t* h)
{
    auto half = [&](int i) { return static_cast<uint16_t>(h[i] | h[i + 1] << 8); };
    return {h[0], h[1], h[2], half(3), half(5), h[7], half(12), half(14), h[16], h[17]};
}

bool EntrySizeOk(uint8_t size)
{
    return size == 0 || size == 24 || size == 32;
}

class TGASource final : public ImageSource {
public:
    TgaHeader tga{};
    File* file = nullptr;
    platform::flashui::ImageHeader& Access() { return header_; }

    bool Decode(Image& dest, ScanlineConverter convert, void* context) override
    {
        const int32_t w = dest.Width(), h = dest.Height();
        // With a depth of 8 the row holds palette indices, although header_.format names the
        // format of the palette's entries.
        const ImageFormat rowFormat = tga.depth == 8 ? ImageFormat::Palette8 : header_.format;
        const size_t pixelBytes = tga.depth / 8u;
        std::vector<uint8_t> row(static_cast<size_t>(w) * pixelBytes);
        const bool topFirst = (tga.descriptor & 0x20) != 0;
        // A run-length packet may carry over from one row into the next.
        uint32_t runLeft = 0;
        // These stay outside the row loop together with runLeft, so that a carried-over run still
        // knows its kind and colour. At width 4, packet 0x85 repeats a pixel 6 times: 4 fill this
        // row and 2 start the next.
        bool repeat = false;
        uint8_t pixel[4] = {0, 0, 0, 0};
        for (int32_t i = 0; i < h; ++i) {
            if (tga.imageType != 10) {
                if (!ReadExact(*file, row.data(), row.size()))
                    return false;
            } else {
                size_t at = 0;
                while (at < row.size()) {
                    if (runLeft == 0) {
                        uint8_t packet;
                        if (!ReadExact(*file, &packet, 1))
                            return false;
                        // The low seven bits hold the count less one, so a packet covers 1 to 128
                        // pixels and the loop always advances.
                        runLeft = (packet & 0x7Fu) + 1;
                        repeat = (packet & 0x80) != 0;
                        if (repeat && !ReadExact(*file, pixel, pixelBytes))
                            return false;
                    }
                    // Space left in the row, in whole pixels. Taking the smaller of this and
                    // runLeft keeps the writes inside the row buffer.
                    const size_t room = (row.size() - at) / pixelBytes;
                    const size_t n = runLeft < room ? runLeft : room;
                    if (repeat) {
                        for (size_t k = 0; k < n; ++k)
                            std::memcpy(row.data() + at + k * pixelBytes, pixel, pixelBytes);
                    } else if (!ReadExact(*file, row.data() + at, n * pixelBytes)) {
                        return false;
                    }
                    at += n * pixelBytes;
                    runLeft -= static_cast<uint32_t>(n);
                }
            }
            // Without the top-first bit the file starts with the bottom row: at height 4, the
            // first row read goes to y = 3.
            const int32_t y = topFirst ? i : h - 1 - i;
            convert(dest.Scanline(0, y), row.data(), w, rowFormat, context);
        }
        // A packet still running past the last row is a corrupt file.
        return runLeft == 0;
    }
};

}  // namespace

TavTGA_ImageFile& TavTGA_ImageFile::Get()
{
    static TavTGA_ImageFile handler;
    return handler;
}

// Looser than Read in places: a zero side or 8-bit true colour can match here and still be refused
// there.
bool TavTGA_ImageFile::Match(File& file, std::span<const uint8_t> firstBytes)
{
    if (firstBytes.size() < 18)
        return false;
    const TgaHeader t = Parse(firstBytes.data());
    if (!((t.colourMapType == 0 && t.imageType == 2) || (t.colourMapType == 1 && t.imageType == 1)))
        return false;
    if (!EntrySizeOk(t.colourMapEntrySize) || !(t.depth == 8 || t.depth == 24 || t.depth == 32) || t.descriptor > 63)
        return false;
    // Widened to 64 bits because two 16-bit sides times 4 bytes can overflow an int. The id field
    // and colour map are not counted, so this is a lower bound: 64 x 32 at 24 bits needs 6162
    // bytes.
    const int64_t need = 18 + int64_t{t.width} * t.height * (t.depth / 8);
    return file.GetLength() >= need;
}

std::unique_ptr<ImageSource> TavTGA_ImageFile::Read(File& file)
{
    uint8_t h[18];
    if (!ReadExact(file, h, sizeof h))
        return nullptr;
    const TgaHeader t = Parse(h);
    if (!EntrySizeOk(t.colourMapEntrySize))
        return nullptr;
    const bool trueColour = t.colourMapType == 0 && (t.imageType == 2 || t.imageType == 10);
    const bool mapped = t.colourMapType == 1 && t.imageType == 1;
    if (!trueColour && !mapped)
        return nullptr;
    auto source = std::make_unique<TGASource>();
    source->tga = t;
    source->file = &file;
    platform::flashui::ImageHeader& header = source->Access();
    header.width = t.width;
    header.height = t.height;
    if (t.width < 1 || t.height < 1)
        return nullptr;
    if (trueColour && t.depth == 32)
        header.format = ImageFormat::BGRA8;
    else if (trueColour && t.depth == 24)
        header.format = ImageFormat::BGR8;
    else if (mapped && t.depth == 8 && (t.colourMapEntrySize == 24 || t.colourMapEntrySize == 32))
        header.format = t.colourMapEntrySize == 24 ? ImageFormat::BGR8 : ImageFormat::BGRA8;
    else
        return nullptr;
    // The optional id field sits directly after the header and must be passed before the colour
    // map or pixels are read.
    if (t.idLength && file.SkipBytes(t.idLength) != t.idLength)
        return nullptr;
    if (mapped) {
        // Entries are B, G, R (A) as the image's format; an index past them
        // decodes to zero bytes.
        const size_t entryBytes = t.colourMapEntrySize / 8u;
        header.palette.resize(size_t{t.colourMapLength} * entryBytes);
        if (!ReadExact(file, header.palette.data(), header.palette.size()))
            return nullptr;
        // The whole map is read first to bring the file to the pixels, then cut to what an 8-bit
        // index can reach: 300 entries of 3 bytes read 900 bytes and keep 768.
        if (header.palette.size() > 256 * entryBytes)
            header.palette.resize(256 * entryBytes);
    }
    return source;
}
