#pragma once

// PVR images for the UI kit (format id 6): version-3 and legacy headers,
// PVRTC, ETC1 and DXT blocks and 8-bit alpha, RGB, RGBA and RGBA 4-4-4-4
// pixels. Only the first level is used; the file must have one face, and
// PVRTC and ETC1 images must be square.

#include "ImageHandlers/TavImageHandlerSupport.h"

class TavPVR_ImageFile final : public platform::flashui::ImageFileHandler {
public:
    explicit TavPVR_ImageFile(TavTextureFormatQuery query = nullptr);
    static TavPVR_ImageFile& Get();

    int32_t FormatId() const override { return 6; }
    // The version-3 magic first, or a legacy header: 52 first and "PVR!" at
    // byte 44.
    bool Match(platform::flashui::File& file, std::span<const uint8_t> firstBytes) override;
    // Uncompressed images decode the level's stored bytes row by row.
    std::unique_ptr<platform::flashui::ImageSource> Read(platform::flashui::File& file) override;

private:
    TavTextureFormatQuery m_query;
};
