#pragma once

// PNG images for the UI kit (format id 4) through libpng: every PNG becomes
// 8-bit RGB (format 3) or RGBA (format 1); palettes and grey expand, tRNS
// becomes alpha, 16-bit channels reduce, gAMA corrects to a screen gamma of
// 2.2. A libpng error (such as "Read Error." from a truncated file) fails
// the read or decode, keeping its message; the structures are only
// destroyed after it.

#include "ImageHandlers/TavImageHandlerSupport.h"

#include <string>
#include <vector>

class TavPNG_ImageFile final : public platform::flashui::ImageFileHandler {
public:
    static TavPNG_ImageFile& Get();

    int32_t FormatId() const override { return 4; }
    // The eight signature bytes first.
    bool Match(platform::flashui::File& file, std::span<const uint8_t> firstBytes) override;
    std::unique_ptr<platform::flashui::ImageSource> Read(platform::flashui::File& file) override;

    // The message of the last libpng error a read or decode on this thread
    // ended with ("" when the last one succeeded); at most 99 characters.
    static const std::string& LastError();

    // Decodes PNG bytes held in memory (an image the movie embeds).
    static std::unique_ptr<platform::flashui::Image> DecodeMemory(std::span<const uint8_t> bytes);

    // Writes level 0 of an RGB (formats 3, 4) or RGBA (formats 1, 2) image as
    // an 8-bit PNG; false for another format or a libpng error ("Write
    // Error." when the output fails). Not registered with the kit.
    static bool Write(const platform::flashui::Image& image, std::vector<uint8_t>* outFile);
};
