#pragma once

// Whole-file reading and writing for the content commands: a file they
// write is never left half written.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>

namespace KinetraTools {

// The file's bytes; false when it cannot be opened or read.
bool readFile(const std::filesystem::path& path, std::string& out);
// Into a temporary beside the target, renamed over it only when every byte
// was written; false (and no temporary left) otherwise.
bool writeFileWhole(const std::filesystem::path& path, const void* data, size_t size);
inline bool writeFileWhole(const std::filesystem::path& path, const std::string& text)
{
    return writeFileWhole(path, text.data(), text.size());
}

} // namespace KinetraTools
