/*
 * Builds image files in memory from specs, copying most header fields as given without checking
 * them against the pixel data. The DDS, PVR and TGA headers are laid out by hand at fixed offsets,
 * while PNG goes through libpng with a callback that appends to the output vector.
 */
#include "TavScaleformImageFixtures.h"

#include <png.h>

#include <algorithm>
#include <csetjmp>
#include <cstring>

namespace tavscaleformtesting {

namespace {

// Writes the low byte first whatever the host's byte order, and grows the vector when the field
// ends past it.
void Put32(Bytes& v, size_t at, uint32_t value)
{
    if (v.size() < at + 4)
        v.resize(at + 4);
    for (int i = 0; i < 4; ++i)
        v[at + i] = static_cast<uint8_t>(value >> (8 * i));
}

// Unlike Put32 this never grows the vector, so both bytes must already lie inside it.
void Put16(Bytes& v, size_t at, uint32_t value)
{
    v[at] = static_cast<uint8_t>(value);
    v[at + 1] = static_cast<uint8_t>(value >> 8);
}

}  // namespace

// A linear congruential sequence in wrapping 32-bit arithmetic: the same seed gives the same bytes
// on each run, and a shorter result is a prefix of a longer one. The byte comes from bits 16 to 23
// because the lowest bits of such a sequence repeat quickly.
Bytes Pattern(size_t n, uint32_t seed)
{
    Bytes v(n);
    uint32_t x = seed * 2654435761u + 12345u;
    for (size_t i = 0; i < n; ++i) {
        x = x * 1103515245u + 12345u;
        v[i] = static_cast<uint8_t>(x >> 16);
    }
    return v;
}

Bytes WriteDDS(const DdsSpec& s)
{
    Bytes f(128, 0);
    std::memcpy(f.data(), "DDS ", 4);
    Put32(f, 4, s.headerSize);
    Put32(f, 8, s.flags | (s.mipCount ? 0x20000u : 0u));
    Put32(f, 12, static_cast<uint32_t>(s.height));
    Put32(f, 16, static_cast<uint32_t>(s.width));
    Put32(f, 28, s.mipCount);
    Put32(f, 76, s.pixelFormatSize);
    Put32(f, 80, s.pixelFlags);
    uint32_t code = 0;
    // The added spaces guarantee four bytes to copy and pad a short code: "DX" becomes "DX" and
    // two spaces.
    std::memcpy(&code, (s.fourCC + "    ").data(), 4);
    Put32(f, 84, code);
    Put32(f, 88, s.bits);
    for (int i = 0; i < 4; ++i)
        Put32(f, 92 + 4 * i, s.masks[i]);
    f.insert(f.end(), s.data.begin(), s.data.end());
    return f;
}

// Packs channel names into the low four bytes and their bit counts into the high four, first
// channel lowest. "rgba" with 8 gives 0x0808080861626772; "rgb" leaves the fourth byte of each
// half zero. A count above 255 would spill into the next channel.
uint64_t PvrLayout(const char* names, uint32_t bitsPerChannel)
{
    uint64_t v = 0;
    for (int i = 0; i < 4 && names[i]; ++i) {
        v |= uint64_t{static_cast<uint8_t>(names[i])} << (8 * i);
        v |= uint64_t{bitsPerChannel} << (32 + 8 * i);
    }
    return v;
}

Bytes WritePVR(const PvrSpec& s)
{
    Bytes f(52, 0);
    Put32(f, 0, 0x03525650);
    // The 64-bit format is stored as two words, low half first.
    Put32(f, 8, static_cast<uint32_t>(s.pixelFormat));
    Put32(f, 12, static_cast<uint32_t>(s.pixelFormat >> 32));
    Put32(f, 20, s.channelType);
    Put32(f, 24, static_cast<uint32_t>(s.height));
    Put32(f, 28, static_cast<uint32_t>(s.width));
    Put32(f, 32, 1);
    Put32(f, 36, s.surfaces);
    Put32(f, 40, s.faces);
    Put32(f, 44, s.mips);
    Put32(f, 48, static_cast<uint32_t>(s.metadata.size()));
    f.insert(f.end(), s.metadata.begin(), s.metadata.end());
    f.insert(f.end(), s.data.begin(), s.data.end());
    return f;
}

Bytes WriteLegacyPVR(uint32_t typeFlags, int32_t width, int32_t height, uint32_t alphaMask, const Bytes& data)
{
    Bytes f(52, 0);
    // This layout opens with the header's own size and puts height before width; its tag comes at
    // offset 44, not at the start as in WritePVR.
    Put32(f, 0, 52);
    Put32(f, 4, static_cast<uint32_t>(height));
    Put32(f, 8, static_cast<uint32_t>(width));
    Put32(f, 16, typeFlags);
    Put32(f, 20, static_cast<uint32_t>(data.size()));
    Put32(f, 40, alphaMask);
    Put32(f, 44, 0x21525650);
    Put32(f, 48, 1);
    f.insert(f.end(), data.begin(), data.end());
    return f;
}

Bytes WriteTGA(const TgaSpec& s)
{
    // The header, then the id, palette and pixels copied in after it.
    const size_t header = 18;
    Bytes f(header + s.id.size() + s.palette.size() + s.data.size(), 0);
    // The id length has a single byte, so an id must stay within 255 bytes for the palette and
    // pixels to be found after it.
    f[0] = static_cast<uint8_t>(s.id.size());
    f[1] = s.colourMapType;
    f[2] = s.imageType;
    Put16(f, 5, s.colourMapLength);
    f[7] = s.colourMapEntrySize;
    Put16(f, 12, static_cast<uint32_t>(s.width));
    Put16(f, 14, static_cast<uint32_t>(s.height));
    f[16] = s.depth;
    f[17] = s.descriptor;
    // Each copy returns where it stopped, which is where the next block begins; the vector was
    // sized for exactly these three.
    auto at = std::copy(s.id.begin(), s.id.end(), f.begin() + header);
    at = std::copy(s.palette.begin(), s.palette.end(), at);
    std::copy(s.data.begin(), s.data.end(), at);
    return f;
}

namespace {

void Append(png_structp png, png_bytep data, size_t n)
{
    auto* out = static_cast<Bytes*>(png_get_io_ptr(png));
    out->insert(out->end(), data, data + n);
}

bool Encode(png_structp png, png_infop info, const PngSpec& s, Bytes* out, png_bytep* rows)
{
    // libpng reports an error by jumping back here. The row table, output and png structs belong
    // to WritePNG, so they are still released after a failure.
    if (setjmp(png_jmpbuf(png)))
        return false;
    png_set_write_fn(png, out, &Append, nullptr);
    png_set_IHDR(png, info, static_cast<png_uint_32>(s.width), static_cast<png_uint_32>(s.height), s.bitDepth,
                 s.colourType, s.interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    // Three bytes make one palette entry, so 12 bytes declare 4 colours.
    if (!s.palette.empty())
        png_set_PLTE(png, info, reinterpret_cast<png_const_colorp>(s.palette.data()),
                     static_cast<int>(s.palette.size() / 3));
    if (!s.transparency.empty())
        png_set_tRNS(png, info, s.transparency.data(), static_cast<int>(s.transparency.size()), nullptr);
    if (s.gamma > 0)
        png_set_gAMA(png, info, s.gamma);
    png_write_info(png, info);
    // PNG stores 16-bit samples high byte first. The swap is set after the header is written and
    // before the rows it applies to.
    if (s.bitDepth == 16)
        png_set_swap(png);  // rows hold little-endian samples
    png_write_image(png, rows);
    png_write_end(png, nullptr);
    return true;
}

}  // namespace

Bytes WritePNG(const PngSpec& s)
{
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    // The stride is derived, not given: 24 bytes over a height of 4 makes 6 per row. The height
    // must not be zero.
    const size_t rowBytes = s.rows.size() / static_cast<size_t>(s.height);
    std::vector<png_bytep> rows(static_cast<size_t>(s.height));
    for (size_t y = 0; y < rows.size(); ++y)
        rows[y] = const_cast<png_bytep>(s.rows.data() + y * rowBytes);
    Bytes out;
    // A failed encode returns an empty vector, not the bytes written up to the error.
    if (!Encode(png, info, s, &out, rows.data()))
        out.clear();
    png_destroy_write_struct(&png, &info);
    return out;
}

}  // namespace tavscaleformtesting
