#pragma once

// The engine file system started once per fuzzing process on a private
// temporary folder (resources in <tmp>/res, "DOCUMENTS:" in <tmp>/docs,
// "CACHE:" in <tmp>/cache), removed when the process ends, and a way to put
// the fuzzer's bytes there as a resource file.

#include "TavFile.h"
#include "TempDir.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace tavfuzz {

inline const std::filesystem::path& Root()
{
    // A static folder: removed, with what the readers wrote, when the
    // process ends.
    static const tavtest::TempDir folder;
    static const std::filesystem::path root = [] {
        const std::filesystem::path& path = folder.Path();
        for (const char* sub : {"res", "docs", "cache"})
            std::filesystem::create_directories(path / sub);
        TavFile::SetResourceDirectory((path / "res").c_str());
        TavFile::SetDocumentsDirectory((path / "docs").c_str());
        TavFile::SetCacheDirectory((path / "cache").c_str());
        TavFile::InitialiseFileSystem();
        return path;
    }();
    return root;
}

// Writes the bytes as the resource file `name` (a path under the resources).
inline void WriteResource(const char* name, const uint8_t* data, size_t size)
{
    const std::filesystem::path path = Root() / "res" / name;
    std::filesystem::create_directories(path.parent_path());
    FILE* file = std::fopen(path.c_str(), "wb");
    if (!file)
        std::abort();
    if (size && std::fwrite(data, 1, size, file) != size)
        std::abort();
    std::fclose(file);
}

} // namespace tavfuzz
