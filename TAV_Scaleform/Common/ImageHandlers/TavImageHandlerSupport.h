#pragma once

// What the four image handlers share: the device-format choice for
// compressed images, exact reads from the kit's file, scratch blocks from the
// engine heap and the software decoders behind one call.

#include "platform/flashui/Bridge.h"

#include <cstddef>
#include <cstdint>

// Answers 1 when the graphics device samples an engine texture format (by
// default TavGraphicsDevice::IsTextureFormatSupported).
using TavTextureFormatQuery = uint8_t (*)(int32_t textureFormat);

namespace tavimagehandlers {

using platform::flashui::File;
using platform::flashui::ImageFormat;

// The engine texture format a compressed kit format needs; 0 for others.
int32_t DeviceFormatFor(ImageFormat format);
// A compressed format stays when the device samples it; otherwise the image
// is decoded to RGBA8. Uncompressed formats stay.
ImageFormat ReportedFormat(ImageFormat stored, TavTextureFormatQuery query);

// Exactly n bytes, or false (a short file).
bool ReadExact(File& file, void* destination, size_t n);

// A block from the engine heap (default virtual heap, memory id
// "TavScaleform", alignment 16, flags 1), freed when it goes.
class ScratchBlock {
public:
    explicit ScratchBlock(size_t size);
    ~ScratchBlock();
    ScratchBlock(const ScratchBlock&) = delete;
    ScratchBlock& operator=(const ScratchBlock&) = delete;
    uint8_t* Data() const { return m_data; }

private:
    uint8_t* m_data = nullptr;
};

// Reads one level of compressed blocks (whole blocks, checked against the
// bytes left) and decodes them into width x height RGBA8 pixels. False for a
// short file, a format without a decoder or blocks the decoder refuses.
bool DecodeLevelToRGBA(File& file, ImageFormat stored, int32_t width, int32_t height, uint8_t* outRGBA);

}  // namespace tavimagehandlers
