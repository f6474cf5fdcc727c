// Software forms of the stored texture levels: a device that lacks a
// block-compressed format gets the level as RGBA 8888 instead, and the
// uncompressed and run-length types always go to the device as RGBA. No
// device is touched here, so the loader and the tools can use it too.

#include "Tav3dDatabase.h"
#include "internal/Tav3dFileLoader.h"

#include "TavATC.h"
#include "TavDXT.h"
#include "TavETC1.h"
#include "TavPVR.h"
#include "TavTGA.h"

#include <algorithm>
#include <cstring>

namespace {

// Bytes of one 4 x 4 block of a block type, 0 for any other type.
int32_t BlockBytes(int32_t type)
{
    switch (type) {
    case 6: case 15: case 16: return 8;
    case 1: case 2: case 11: case 17: case 18: return 16;
    default: return 0;
    }
}

// The stored rows of blocks, laid into the full ceil(w / 4) x ceil(h / 4)
// grid the decoders read. The file rounds a row down to whole blocks, so a
// side that is not a multiple of 4 leaves its last blocks zero.
void GridFromRows(std::span<const uint8_t> bytes, int64_t rows, int64_t bytesPerRow, int32_t blockBytes, int32_t w,
                  int32_t h, std::vector<uint8_t>& grid)
{
    const int64_t across = (static_cast<int64_t>(w) + 3) / 4, down = (static_cast<int64_t>(h) + 3) / 4;
    grid.assign(static_cast<size_t>(across * down * blockBytes), 0);
    const int64_t storedAcross = std::min<int64_t>(across, bytesPerRow / blockBytes);
    const int64_t storedDown = std::min<int64_t>(down, rows);
    for (int64_t r = 0; r < storedDown; ++r)
        std::memcpy(&grid[static_cast<size_t>(r * across * blockBytes)], &bytes[static_cast<size_t>(r * bytesPerRow)],
                    static_cast<size_t>(storedAcross * blockBytes));
}

// Each run-length packet holds up to 4 rows; `scratch` of at least
// 4 x w x 4 bytes takes them when `out` is null (a check only).
bool DecodeRunLength(std::span<const uint8_t> bytes, int64_t packets, int32_t w, int32_t h, int32_t bytesPerPixel,
                     uint8_t* out, uint8_t* scratch)
{
    // The packet decoder reads a 2-byte pixel as 3 bytes.
    if (bytesPerPixel != 1 && bytesPerPixel != 3 && bytesPerPixel != 4)
        return false;
    const uint8_t* p = bytes.data();
    const uint8_t* end = p + bytes.size();
    const size_t rowBytes = static_cast<size_t>(w) * 4;
    for (int64_t packet = 0; packet < packets; ++packet) {
        if (end - p < 4)
            return false;
        const int32_t size = Tav3dReadI32(p);
        p += 4;
        if (size < 0 || size > end - p)
            return false;
        const int64_t firstRow = packet * 4;
        const int64_t rowCount = std::min<int64_t>(4, h - firstRow);
        if (rowCount > 0) {
            uint8_t* to = out ? out + static_cast<size_t>(firstRow) * rowBytes : scratch;
            if (!TavTGA::DecodeRLE(p, p + size, to, static_cast<size_t>(rowCount) * static_cast<size_t>(w),
                                   bytesPerPixel))
                return false;
        }
        p += size;
    }
    return true;
}

} // namespace

bool Tav3dTexture::DecodeLevelBytes(int32_t type, int32_t w, int32_t h, int32_t bytesPerPixel,
                                    std::span<const uint8_t> bytes, std::vector<uint8_t>& out)
{
    int64_t rows = 0, bytesPerRow = 0;
    if (w < 1 || h < 1 || w > kMaxSide || h > kMaxSide ||
        !LevelLayout(type, w, h, bytesPerPixel, &rows, &bytesPerRow))
        return false;
    if (type != kRunLengthType && static_cast<int64_t>(bytes.size()) < rows * bytesPerRow)
        return false;
    const size_t pixels = static_cast<size_t>(w) * static_cast<size_t>(h);
    switch (type) {
    case 0: {
        if (bytesPerPixel != 3 && bytesPerPixel != 4)
            return false;
        out.resize(pixels * 4);
        for (size_t p = 0; p < pixels; ++p) {
            const uint8_t* in = &bytes[p * static_cast<size_t>(bytesPerPixel)];
            out[4 * p + 0] = in[0];
            out[4 * p + 1] = in[1];
            out[4 * p + 2] = in[2];
            out[4 * p + 3] = bytesPerPixel == 4 ? in[3] : 255;
        }
        return true;
    }
    case kRunLengthType:
        // Rows no packet reaches (a height above 4 that is not a multiple of
        // 4) stay transparent black.
        out.assign(pixels * 4, 0);
        return DecodeRunLength(bytes, rows, w, h, bytesPerPixel, out.data(), nullptr);
    case 7: case 8: case 9: case 10: {
        // The decoder reads the level rounded up to its smallest image (16 x 8
        // at 2 bits a pixel, 8 x 8 at 4); bytes the file lacks read as zero.
        const bool two = type <= 8;
        const int64_t paddedW = two ? (w + 15) / 16 * 16 : (w + 7) / 8 * 8;
        const int64_t paddedH = (h + 7) / 8 * 8;
        std::vector<uint8_t> padded(static_cast<size_t>(paddedW * paddedH * (two ? 2 : 4) / 8), 0);
        std::memcpy(padded.data(), bytes.data(), std::min(padded.size(), static_cast<size_t>(rows * bytesPerRow)));
        out.resize(pixels * 4);
        return TavPVR::DecompressPVRTC(padded.data(), two, w, h, out.data());
    }
    default: break;
    }
    const int32_t blockBytes = BlockBytes(type);
    if (blockBytes == 0)
        return false; // 3: no decoder for its format; 4, 5, 12: the device always takes them
    std::vector<uint8_t> grid;
    GridFromRows(bytes, rows, bytesPerRow, blockBytes, w, h, grid);
    out.resize(pixels * 4);
    switch (type) {
    case 6: DecompressDXTImage(out.data(), w, h, grid.data(), kTavDXT1); break;
    case 1: DecompressDXTImage(out.data(), w, h, grid.data(), kTavDXT3); break;
    case 2: case 11: DecompressDXTImage(out.data(), w, h, grid.data(), kTavDXT5); break;
    case 15: TavETC1::DecompressETC1(grid.data(), w, h, out.data()); break;
    default: TavATC::Decompress(out.data(), grid.data(), w, h, type - 16 + 73); break;
    }
    return true;
}

bool Tav3dTexture::CheckRunLengthLevel(int32_t w, int32_t h, int32_t bytesPerPixel, std::span<const uint8_t> bytes)
{
    int64_t rows = 0, bytesPerRow = 0;
    if (w < 1 || h < 1 || w > kMaxSide || !LevelLayout(kRunLengthType, w, h, bytesPerPixel, &rows, &bytesPerRow))
        return false;
    std::vector<uint8_t> scratch(static_cast<size_t>(w) * 4 * 4);
    return DecodeRunLength(bytes, rows, w, h, bytesPerPixel, nullptr, scratch.data());
}

bool Tav3dTexture::DecodeLevel(int32_t level, std::vector<uint8_t>& out) const
{
    if (level < 0 || level >= static_cast<int32_t>(levels.size()))
        return false;
    const int32_t w = std::max(1, width >> level);
    const int32_t h = std::max(1, height >> level);
    return DecodeLevelBytes(storageType, w, h, bytesPerPixel, levels[static_cast<size_t>(level)], out);
}
