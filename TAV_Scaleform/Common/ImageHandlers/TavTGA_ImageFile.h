#pragma once

// TGA images for the UI kit (format id 5): true-colour (24, 32 bits),
// run-length true-colour and 8-bit colour-mapped files.

#include "ImageHandlers/TavImageHandlerSupport.h"

class TavTGA_ImageFile final : public platform::flashui::ImageFileHandler {
public:
    static TavTGA_ImageFile& Get();

    int32_t FormatId() const override { return 5; }
    // From the 18 header bytes: colour-map type 0 with image type 2, or 1
    // with 1; entry size 0, 24 or 32; depth 8, 24 or 32; descriptor at most
    // 63; and the file at least 18 + width x height x depth / 8 bytes long.
    // Run-length files are read but never claimed here.
    bool Match(platform::flashui::File& file, std::span<const uint8_t> firstBytes) override;
    // Rows arrive top first whatever the file's order. A run-length packet
    // that runs past a row's end continues into the next row; one that runs
    // past the last row fails the decode. Nothing is written past the image.
    std::unique_ptr<platform::flashui::ImageSource> Read(platform::flashui::File& file) override;
};
