/*
 * Builds a 24-bit bitmap in memory, header fields first and then the rows from the bottom up, and
 * saves it in one write. Multi-byte fields go through Put16 and Put32, which append the lowest
 * byte first as the format requires. The order of the calls is the file layout.
 */
#include "TavBMP.h"

#include "TavFile.h"

namespace {

void Put16(std::vector<uint8_t>& out, uint32_t v)
{
    out.push_back(static_cast<uint8_t>(v));
    out.push_back(static_cast<uint8_t>(v >> 8));
}

void Put32(std::vector<uint8_t>& out, uint32_t v)
{
    Put16(out, v & 0xFFFF);
    Put16(out, v >> 16);
}

} // namespace

void TavBMP::EncodeBMPImage(std::vector<uint8_t>& out, int32_t width, int32_t height, int32_t sourcePitch,
                            const uint8_t* pixels, int32_t blueOffset, int32_t greenOffset, int32_t redOffset)
{
    // Rounds up to a multiple of 4: width 5 gives 15 bytes, padded to 16.
    const uint32_t rowBytes = (static_cast<uint32_t>(width) * 3 + 3) & ~3u;
    const uint32_t imageBytes = rowBytes * static_cast<uint32_t>(height);
    out.clear();
    Put16(out, 0x4D42);
    // 54 is the 14-byte file header plus the 40-byte info header.
    Put32(out, 54 + imageBytes);
    Put32(out, 0);
    Put32(out, 54);
    Put32(out, 40);
    Put32(out, static_cast<uint32_t>(width));
    // A positive height marks the rows as bottom-up, matching the loop below.
    Put32(out, static_cast<uint32_t>(height));
    Put16(out, 1);
    Put16(out, 24);
    Put32(out, 0);
    Put32(out, imageBytes);
    Put32(out, 11814);
    Put32(out, 11814);
    Put32(out, 0);
    Put32(out, 0);
    for (int32_t y = height - 1; y >= 0; --y) {
        const uint8_t* row = pixels + static_cast<size_t>(y) * sourcePitch;
        for (int32_t x = 0; x < width; ++x) {
            out.push_back(row[x * 4 + blueOffset]);
            out.push_back(row[x * 4 + greenOffset]);
            out.push_back(row[x * 4 + redOffset]);
        }
        for (uint32_t pad = static_cast<uint32_t>(width) * 3; pad < rowBytes; ++pad)
            out.push_back(0);
    }
}

int32_t TavBMP::SaveBMPImage(const char* path, int32_t width, int32_t height, int32_t sourcePitch,
                             const uint8_t* pixels, int32_t blueOffset, int32_t greenOffset, int32_t redOffset)
{
    std::vector<uint8_t> file;
    EncodeBMPImage(file, width, height, sourcePitch, pixels, blueOffset, greenOffset, redOffset);
    return TavFile::Save(path, file.data(), static_cast<int32_t>(file.size()));
}
