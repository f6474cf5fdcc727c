#pragma once

// A private temporary folder for a fuzz target or seed writer, removed at
// exit; the engine's "DOCUMENTS:" points into it.

#include "TavFile.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

inline const std::string& FuzzDocumentsFolder(const char* name)
{
    static std::string folder;
    if (folder.empty()) {
        std::string pattern = (std::filesystem::temp_directory_path() / (std::string(name) + "_XXXXXX")).string();
        if (!::mkdtemp(pattern.data())) {
            std::perror("mkdtemp");
            std::abort();
        }
        folder = pattern;
        std::atexit([] {
            std::error_code error;
            std::filesystem::remove_all(folder, error);
        });
        TavFile::SetDocumentsDirectory(folder.c_str());
    }
    return folder;
}

inline bool FuzzWriteFile(const std::string& path, const void* data, size_t size)
{
    FILE* file = std::fopen(path.c_str(), "wb");
    if (!file)
        return false;
    const bool ok = size == 0 || std::fwrite(data, 1, size, file) == size;
    return std::fclose(file) == 0 && ok;
}
