// One image reader over arbitrary bytes: it must refuse or decode, never read
// or write outside its buffers. Which reader is chosen at build time.

#include "TavDDS.h"
#include "TavImageCodecs.h"
#include "TavPVR.h"
#include "TavRGBAImage.h"
#include "TavTGA.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

#include <zlib.h>

namespace {

[[maybe_unused]] void FuzzDDS(const uint8_t* data, size_t size)
{
    std::vector<uint8_t> buffer(data, data + size);
    TavDDSFile file;
    if (!TavDDS::LoadDDSFile(buffer.data(), buffer.size(), file, nullptr) || !TavDDS::CheckLevels(file, nullptr))
        return;
    const int32_t type = TavDDS::GetImageType(file.header);
    const uint8_t* level = file.data;
    for (int32_t i = 0; i < TavDDS::GetMipCount(file.header); ++i) {
        int32_t w = static_cast<int32_t>(file.header.width >> i), h = static_cast<int32_t>(file.header.height >> i);
        w = w ? w : 1, h = h ? h : 1;
        uint64_t bytes = 0;
        TavDDS::GetLevelSize(w, h, type, &bytes, nullptr, nullptr);
        if (type >= 9 && static_cast<uint64_t>(w) * h <= (1u << 20)) {
            std::vector<uint8_t> out(static_cast<size_t>(w) * h * 4);
            TavDDS::DecompressLevel(out.data(), level, type, w, h);
        }
        level += bytes;
    }
}

[[maybe_unused]] void FuzzPVR(const uint8_t* data, size_t size)
{
    TavPVRFile file;
    if (!TavPVR::ReadFile(data, size, file, nullptr))
        return;
    const TavPVRHeader& h = file.header;
    const uint8_t* level = file.data;
    for (uint32_t i = 0; i < h.mipLevelCount; ++i) {
        int32_t w = static_cast<int32_t>(h.width >> i), hh = static_cast<int32_t>(h.height >> i);
        w = w ? w : 1, hh = hh ? hh : 1;
        const uint64_t bytes = TavPVR::GetTextureDataSize(h, static_cast<int32_t>(i), false, false);
        if (TavPVR::IsPVRTC(file.pixels) && static_cast<uint64_t>(w) * hh <= (1u << 18)) {
            std::vector<uint8_t> out(static_cast<size_t>(w) * hh * 4);
            const bool two = file.pixels == TavPVRPixels::kPVRTC2RGB || file.pixels == TavPVRPixels::kPVRTC2RGBA;
            TavPVR::DecompressPVRTC(level, two, w, hh, out.data());
        }
        level += bytes * h.faceCount;
    }
}

// Nearly every mutant of a PNG file breaks a chunk's checksum, which libpng
// refuses before it looks at the chunk. The fuzzer's copy gets every chunk's
// checksum rewritten to match, so the mutated contents reach the decoder
// (the same as building libpng's reader with checksum errors ignored). The
// reader the game ships still refuses a bad checksum.
[[maybe_unused]] std::vector<uint8_t> WithPngChecksumsMended(const uint8_t* data, size_t size)
{
    std::vector<uint8_t> file(data, data + size);
    size_t at = 8; // after the signature
    while (file.size() - std::min(at, file.size()) >= 12) {
        const uint64_t length = static_cast<uint64_t>(file[at]) << 24 | static_cast<uint64_t>(file[at + 1]) << 16 |
                                static_cast<uint64_t>(file[at + 2]) << 8 | file[at + 3];
        if (length > file.size() - at - 12)
            break;
        const uLong crc = crc32(0L, file.data() + at + 4, static_cast<uInt>(length + 4));
        uint8_t* out = file.data() + at + 8 + length;
        out[0] = static_cast<uint8_t>(crc >> 24);
        out[1] = static_cast<uint8_t>(crc >> 16);
        out[2] = static_cast<uint8_t>(crc >> 8);
        out[3] = static_cast<uint8_t>(crc);
        at += 12 + static_cast<size_t>(length);
    }
    return file;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    TavRGBAImage image;
#if defined(TAV_FUZZ_IMAGE_DDS)
    FuzzDDS(data, size);
#elif defined(TAV_FUZZ_IMAGE_PVR)
    FuzzPVR(data, size);
#elif defined(TAV_FUZZ_IMAGE_TGA)
    TavTGA::LoadTGAImage(data, size, image, nullptr, nullptr);
#elif defined(TAV_FUZZ_IMAGE_PNG)
    const std::vector<uint8_t> mended = WithPngChecksumsMended(data, size);
    TavPNG::Decode(mended.data(), mended.size(), image, nullptr);
#elif defined(TAV_FUZZ_IMAGE_JPEG)
    TavJPEG::Decode(data, size, image, nullptr);
#elif defined(TAV_FUZZ_IMAGE_TIFF)
    TavTIFF::Decode(data, size, image, nullptr);
#endif
    return 0;
}
