#pragma once

// DDS images for the UI kit (format id 3): DXT, ETC1 and ATC blocks, and
// 8-bit alpha, 24- and 32-bit masked pixels. Compressed blocks pass through
// when the device samples them, else they decode to RGBA8.

#include "ImageHandlers/TavImageHandlerSupport.h"

class TavDDS_ImageFile final : public platform::flashui::ImageFileHandler {
public:
    explicit TavDDS_ImageFile(TavTextureFormatQuery query = nullptr);
    // The handler the engine registers, asking the graphics device.
    static TavDDS_ImageFile& Get();

    int32_t FormatId() const override { return 3; }
    // "DDS " first.
    bool Match(platform::flashui::File& file, std::span<const uint8_t> firstBytes) override;
    std::unique_ptr<platform::flashui::ImageSource> Read(platform::flashui::File& file) override;

private:
    TavTextureFormatQuery m_query;
};
