/*
 * Turns TGA bytes into a top-first RGBA image, and 4-byte pixels back into TGA bytes. The path
 * overload of LoadTGAImage loads the file and hands its bytes to the memory overload, which reads
 * the 18-byte header, checks the data length, allocates, and fills the pixels through DecodeRLE or
 * a plain row loop. Both ways convert with ConvertPixel, and a bottom-first image is mirrored in
 * place afterwards. For writing, SaveTGAImage calls EncodeTGAImage, which passes each row to
 * EncodeRow when packets are wanted.
 */
#include "TavTGA.h"

#include "TavFile.h"
#include "TavMemory.h"
#include "TavRGBAImage.h"

#include <cstring>

namespace {

TavMemoryId& TGAId()
{
    // Static because TavRGBAImage keeps this address until its Reset, so the id must outlive the
    // images allocated with it.
    static TavMemoryId s_id("TGA API");
    return s_id;
}

// Swaps the stored blue, green, red to red, green, blue. A one-byte pixel is grey and fills all
// three colours; without a stored alpha the pixel is opaque.
inline void ConvertPixel(uint8_t* out, const uint8_t* in, int32_t bytesPerPixel)
{
    if (bytesPerPixel == 1) {
        out[0] = out[1] = out[2] = in[0];
        out[3] = 255;
    } else {
        out[0] = in[2];
        out[1] = in[1];
        out[2] = in[0];
        out[3] = bytesPerPixel == 4 ? in[3] : 255;
    }
}

// Appends one row's packets; pixels compare as whole 4-byte words.
void EncodeRow(std::vector<uint8_t>& out, const uint8_t* row, int32_t width, int32_t bytesPerPixel)
{
    auto word = [row](int32_t i) {
        uint32_t v;
        std::memcpy(&v, row + i * 4, 4);
        return v;
    };
    auto pixel = [&](int32_t i) { out.insert(out.end(), row + i * 4, row + i * 4 + bytesPerPixel); };
    int32_t i = 0;
    while (i < width) {
        const int32_t left = width - i;
        if (left == 1) {
            out.push_back(0);
            pixel(i);
            i += 1;
        } else if (word(i) != word(i + 1)) {
            // A header of 1 is a raw packet of two pixels. The second is taken without looking
            // further, so A B B B becomes raw A B and then a run of two.
            out.push_back(1);
            pixel(i);
            pixel(i + 1);
            i += 2;
        } else {
            int32_t run = 2;
            // The header holds the run length less one in seven bits, hence the cap of 128: 200
            // equal pixels give 0xFF for 128 and 0xC7 for the other 72.
            while (run < 128 && i + run < width && word(i + run) == word(i))
                ++run;
            out.push_back(static_cast<uint8_t>(0x80 + run - 1));
            pixel(i);
            i += run;
        }
    }
}

} // namespace

const uint8_t* TavTGA::DecodeRLE(const uint8_t* packets, const uint8_t* end, uint8_t* output, size_t pixelCount,
                                 int32_t bytesPerPixel)
{
    const size_t bpp = static_cast<size_t>(bytesPerPixel);
    size_t written = 0;
    while (written < pixelCount) {
        if (packets >= end)
            return nullptr;
        const uint8_t header = *packets++;
        // 0x82 means one stored pixel repeated three times, 0x02 three pixels stored one after
        // another.
        size_t count = static_cast<size_t>(header & 0x7F) + 1;
        // Clipped before the byte count is worked out, so the surplus pixels of a last raw packet
        // need not be present in the data.
        if (count > pixelCount - written)
            count = pixelCount - written;
        const bool run = (header & 0x80) != 0;
        const size_t needed = run ? bpp : bpp * count;
        if (static_cast<size_t>(end - packets) < needed)
            return nullptr;
        for (size_t i = 0; i < count; ++i)
            ConvertPixel(output + (written + i) * 4, packets + (run ? 0 : i * bpp), bytesPerPixel);
        packets += needed;
        written += count;
    }
    return packets;
}

bool TavTGA::LoadTGAImage(const uint8_t* data, size_t size, TavRGBAImage& outImage, int32_t* outBytesPerPixel,
                          const char** outReason)
{
    const char* ignored = nullptr;
    // Bound to the caller's pointer or to the local one, so the failure paths can assign a reason
    // without testing for null.
    const char*& reason = outReason ? *outReason : ignored;
    outImage.Reset();
    if (!data || size < 18) {
        reason = "shorter than a TGA header";
        return false;
    }
    const uint32_t idLength = data[0];
    const uint32_t colourMapType = data[1];
    const uint32_t imageType = data[2];
    const uint32_t colourMapLength = data[5] | (data[6] << 8);
    const uint32_t colourMapEntryBits = data[7];
    // Two-byte fields have the low byte first: 0x2C, 0x01 is 300.
    const int32_t width = data[12] | (data[13] << 8);
    const int32_t height = data[14] | (data[15] << 8);
    const uint32_t depth = data[16];
    const bool topFirst = (data[17] & 0x20) != 0;
    int32_t bpp = 0;
    if (depth == 8) {
        if (colourMapLength != 0) {
            reason = "8-bit TGA with a colour map is not supported";
            return false;
        }
        bpp = 1;
    } else if (depth == 24) {
        bpp = 3;
    } else if (depth == 32) {
        bpp = 4;
    } else {
        reason = "unsupported TGA pixel depth";
        return false;
    }
    if (width < 1 || height < 1) {
        reason = "TGA has no pixels";
        return false;
    }
    size_t offset = 18 + idLength;
    // The map is measured in bits and rounded up to bytes: 256 entries of 24 bits skip 768 bytes.
    if (colourMapType == 1)
        offset += (static_cast<size_t>(colourMapLength) * colourMapEntryBits + 7) / 8;
    // Must come before the subtraction below, where an offset past the end would turn into a huge
    // available size.
    if (offset > size) {
        reason = "TGA ends inside its header fields";
        return false;
    }
    const uint8_t* pixels = data + offset;
    const uint8_t* end = data + size;
    const size_t pixelCount = static_cast<size_t>(width) * static_cast<size_t>(height);
    const bool runLength = imageType == 9 || imageType == 10 || imageType == 11;
    // Check the bytes before allocating: a packet of 1 + bpp bytes covers at
    // most 128 pixels.
    const size_t available = static_cast<size_t>(end - pixels);
    // For packets this is only an upper bound, with 128 added for the division's rounding: 10
    // bytes of 24-bit data let 2 x 128 + 128 = 384 pixels through. DecodeRLE makes the exact
    // check.
    if (runLength ? pixelCount > available / (1 + static_cast<size_t>(bpp)) * 128 + 128
                  : pixelCount * static_cast<size_t>(bpp) > available) {
        reason = "TGA pixel data is shorter than the image";
        return false;
    }
    if (!outImage.Allocate(&TGAId(), width, height)) {
        reason = "TGA image too large";
        return false;
    }
    uint8_t* out = outImage.Pixels();
    const size_t pitch = static_cast<size_t>(width) * 4;
    if (runLength) {
        // Output rows are packed without gaps, so one call fills the whole image even when packets
        // cross rows.
        if (!DecodeRLE(pixels, end, out, pixelCount, bpp)) {
            outImage.Reset();
            reason = "TGA run-length data ends before the image";
            return false;
        }
    } else {
        for (int32_t row = 0; row < height; ++row) {
            const uint8_t* source = pixels + static_cast<size_t>(row) * width * bpp;
            uint8_t* destination = out + static_cast<size_t>(row) * pitch;
            for (int32_t x = 0; x < width; ++x)
                ConvertPixel(destination + x * 4, source + x * bpp, bpp);
        }
    }
    if (!topFirst) {
        // Stored bottom row first: mirror the rows.
        std::vector<uint8_t> swap(pitch);
        // With an odd height the middle row stays put: for 5 rows, 0 swaps with 4 and 1 with 3.
        for (int32_t row = 0; row < height / 2; ++row) {
            uint8_t* a = out + static_cast<size_t>(row) * pitch;
            uint8_t* b = out + static_cast<size_t>(height - 1 - row) * pitch;
            std::memcpy(swap.data(), a, pitch);
            std::memcpy(a, b, pitch);
            std::memcpy(b, swap.data(), pitch);
        }
    }
    if (outBytesPerPixel)
        *outBytesPerPixel = bpp;
    return true;
}

bool TavTGA::LoadTGAImage(const char* path, TavRGBAImage& outImage, int32_t* outBytesPerPixel,
                          const char** outReason)
{
    TavFile file;
    // A negative size is refused here because the cast to size_t below would make it enormous.
    if (!path || !file.Load(path) || file.GetSize() < 0) {
        if (outReason)
            *outReason = "the file cannot be read";
        outImage.Reset();
        return false;
    }
    return LoadTGAImage(static_cast<const uint8_t*>(file.GetData()), static_cast<size_t>(file.GetSize()), outImage,
                        outBytesPerPixel, outReason);
}

void TavTGA::EncodeTGAImage(std::vector<uint8_t>& out, int32_t width, int32_t height, int32_t sourcePitch,
                            const uint8_t* pixels, bool runLength, bool alpha)
{
    out.assign(18, 0);
    out[2] = runLength ? 10 : 2;
    // Each side is stored in 16 bits, so it must not exceed 65535.
    out[12] = static_cast<uint8_t>(width);
    out[13] = static_cast<uint8_t>(width >> 8);
    out[14] = static_cast<uint8_t>(height);
    out[15] = static_cast<uint8_t>(height >> 8);
    out[16] = alpha ? 32 : 24;
    // 0x20 marks the top row as first, the bit LoadTGAImage tests; 0x08 declares eight alpha bits.
    out[17] = alpha ? 0x28 : 0x20;
    const int32_t bpp = alpha ? 4 : 3;
    std::vector<uint8_t> row(static_cast<size_t>(width) * 4);
    for (int32_t y = 0; y < height; ++y) {
        const uint8_t* source = pixels + static_cast<size_t>(y) * sourcePitch;
        if (runLength) {
            // EncodeRow compares whole words, so alpha is cleared in a copy when it is not
            // written. Otherwise pixels of equal colour but different alpha would break a run.
            std::memcpy(row.data(), source, row.size());
            if (!alpha)
                for (int32_t x = 0; x < width; ++x)
                    row[x * 4 + 3] = 0;
            EncodeRow(out, row.data(), width, bpp);
        } else {
            for (int32_t x = 0; x < width; ++x)
                out.insert(out.end(), source + x * 4, source + x * 4 + bpp);
        }
    }
}

int32_t TavTGA::SaveTGAImage(const char* path, int32_t width, int32_t height, int32_t sourcePitch,
                             const uint8_t* pixels, bool runLength, bool alpha)
{
    std::vector<uint8_t> file;
    EncodeTGAImage(file, width, height, sourcePitch, pixels, runLength, alpha);
    return TavFile::Save(path, file.data(), static_cast<int32_t>(file.size()));
}
