#pragma once

// Loading fixture bytes through one handler, as the kit does.

#include "platform/flashui/Bridge.h"

#include <memory>
#include <string>
#include <vector>

namespace handlertest {

inline uint8_t NoFormats(int32_t) { return 0; }
inline uint8_t AllFormats(int32_t) { return 1; }

// The image, or null with the reason in *outError.
inline std::unique_ptr<platform::flashui::Image> Load(platform::flashui::ImageFileHandler& handler,
                                                      const std::vector<uint8_t>& bytes,
                                                      std::string* outError = nullptr)
{
    platform::flashui::MemoryFile file("test.img", std::string(bytes.begin(), bytes.end()));
    platform::flashui::ImageFileHandler* handlers[] = {&handler};
    std::string error;
    auto image = platform::flashui::LoadImage(file, handlers, &error);
    if (outError)
        *outError = error;
    return image;
}

// Read and decode without the match, as for files a handler reads but never
// claims (run-length TGA).
inline std::unique_ptr<platform::flashui::Image> ReadDirect(platform::flashui::ImageFileHandler& handler,
                                                            const std::vector<uint8_t>& bytes)
{
    platform::flashui::MemoryFile file("test.img", std::string(bytes.begin(), bytes.end()));
    auto source = handler.Read(file);
    if (!source)
        return nullptr;
    const platform::flashui::ImageHeader& h = source->Header();
    auto image = platform::flashui::Image::Create(h.format, h.width, h.height, h.levels);
    if (!image)
        return nullptr;
    image->SetPalette(h.palette);
    if (!source->Decode(*image, &platform::flashui::ConvertScanline, image.get()))
        return nullptr;
    return image;
}

inline std::vector<uint8_t> Level(const platform::flashui::Image& image, int32_t level)
{
    return std::vector<uint8_t>(image.LevelData(level), image.LevelData(level) + image.LevelBytes(level));
}

}  // namespace handlertest
