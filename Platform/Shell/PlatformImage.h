#pragma once

// Image files as the platform reads them for pictures: PNG and JPEG files
// decoded into 8-bit RGBA pixels (straight alpha; 255 where the file has
// none), rows top to bottom.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace platform::shell {

struct PlatformImage
{
    uint32_t width = 0;
    uint32_t height = 0;
    std::vector<uint8_t> rgba; // width * height * 4 bytes
};

enum class ImageFileType
{
    Unknown,
    PNG,
    JPEG,
};

// From the file's first bytes.
ImageFileType DetectImageFileType(const std::filesystem::path& path);
// Null (with `outError` set) when the file is missing, not a PNG or JPEG, or
// damaged, or larger than 16384 pixels a side.
std::optional<PlatformImage> LoadPlatformImage(const std::filesystem::path& path, std::string* outError = nullptr);

} // namespace platform::shell
