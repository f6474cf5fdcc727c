/*
 * Gives the image handlers their common steps for compressed textures and file input.
 * ReportedFormat maps a stored format to the engine's number through DeviceFormatFor and asks the
 * query whether it can stay compressed. When it cannot, DecodeLevelToRGBA reads one level into a
 * ScratchBlock with ReadExact and hands it to the decoder for that format.
 */
#include "ImageHandlers/TavImageHandlerSupport.h"

#include "TavATC.h"
#include "TavDXT.h"
#include "TavETC1.h"
#include "TavMemory.h"
#include "TavPVR.h"
#include "TavScaleformAllocator.h"

namespace tavimagehandlers {

int32_t DeviceFormatFor(ImageFormat format)
{
    switch (format) {
    case ImageFormat::DXT1: return 25;
    case ImageFormat::DXT3: return 26;
    case ImageFormat::DXT5: return 27;
    case ImageFormat::PVRTC4RGB: return 69;
    case ImageFormat::PVRTC4RGBA: return 68;
    case ImageFormat::PVRTC2RGB: return 71;
    case ImageFormat::PVRTC2RGBA: return 70;
    case ImageFormat::ETC1: return 72;
    case ImageFormat::ATCRGB: return 73;
    case ImageFormat::ATCExplicitAlpha: return 74;
    case ImageFormat::ATCInterpolatedAlpha: return 75;
    default: return 0;
    }
}

// Formats without a device number stay as they are and the query is not called. A null query
// counts as a refusal, so compressed images then become RGBA8.
ImageFormat ReportedFormat(ImageFormat stored, TavTextureFormatQuery query)
{
    const int32_t device = DeviceFormatFor(stored);
    if (device == 0)
        return stored;
    return query && query(device) ? stored : ImageFormat::RGBA8;
}

// Loops because one Read may deliver fewer bytes than asked for. Asking for 0 bytes succeeds
// without touching the file; after a failure the destination may be partly filled and the file has
// moved on.
bool ReadExact(File& file, void* destination, size_t n)
{
    uint8_t* out = static_cast<uint8_t*>(destination);
    while (n > 0) {
        // Read takes an int32_t count, so larger requests are split into pieces of at most 1 GiB.
        const int32_t chunk = static_cast<int32_t>(n > (1u << 30) ? (1u << 30) : n);
        const int32_t got = file.Read(out, chunk);
        if (got <= 0)
            return false;
        out += got;
        n -= static_cast<size_t>(got);
    }
    return true;
}

// A size of 0 still asks for one byte. The allocation can fail, so users must test Data() before
// writing.
ScratchBlock::ScratchBlock(size_t size)
    : m_data(static_cast<uint8_t*>(TAV_MEMORY_ALLOCATE(TavHeap::GetDefaultVirtualHeap(),
                                                       &TavScaleformAllocator::GetMemoryId(), size ? size : 1, 16, 1)))
{
}

ScratchBlock::~ScratchBlock()
{
    TavMemory::Free(TavHeap::GetDefaultVirtualHeap(), &TavScaleformAllocator::GetMemoryId(), m_data);
}

bool DecodeLevelToRGBA(File& file, ImageFormat stored, int32_t width, int32_t height, uint8_t* outRGBA)
{
    const size_t bytes = platform::flashui::ImageLevelBytes(stored, width, height);
    // Checked before allocating, so a header that promises more than the file holds costs no heap
    // memory.
    if (bytes == 0 || file.BytesAvailable() < static_cast<int64_t>(bytes))
        return false;
    ScratchBlock blocks(bytes);
    if (!blocks.Data() || !ReadExact(file, blocks.Data(), bytes))
        return false;
    // The level's bytes are consumed by now, so the file stands at the next level whatever the
    // decoder answers. Only the PVRTC decoder reports a result of its own.
    switch (stored) {
    case ImageFormat::DXT1: DecompressDXTImage(outRGBA, width, height, blocks.Data(), kTavDXT1); return true;
    case ImageFormat::DXT3: DecompressDXTImage(outRGBA, width, height, blocks.Data(), kTavDXT3); return true;
    case ImageFormat::DXT5: DecompressDXTImage(outRGBA, width, height, blocks.Data(), kTavDXT5); return true;
    case ImageFormat::ETC1: TavETC1::DecompressETC1(blocks.Data(), width, height, outRGBA); return true;
    case ImageFormat::ATCRGB:
    case ImageFormat::ATCExplicitAlpha:
    case ImageFormat::ATCInterpolatedAlpha:
        TavATC::Decompress(outRGBA, blocks.Data(), width, height, DeviceFormatFor(stored));
        return true;
    case ImageFormat::PVRTC4RGB:
    // The flag selects the 2-bit layout, so it is false here and true for the PVRTC2 pair.
    case ImageFormat::PVRTC4RGBA: return TavPVR::DecompressPVRTC(blocks.Data(), false, width, height, outRGBA);
    case ImageFormat::PVRTC2RGB:
    case ImageFormat::PVRTC2RGBA: return TavPVR::DecompressPVRTC(blocks.Data(), true, width, height, outRGBA);
    default: return false;
    }
}

}  // namespace tavimagehandlers
