/*
 * Gives each test a file system of its own: SetUp creates three folders under m_temp, hands their
 * paths to the static TavFile settings and then starts the file system on them, and TearDown
 * undoes this. The disk helpers use the standard library instead of TavFile, so a test can prepare
 * and check bytes independently of the code it tests, while LoadText reads through TavFile.
 */
#pragma once

// A file system started on a temporary folder: the resource folder is
// <tmp>/res, "DOCUMENTS:" is <tmp>/docs and "CACHE:" is <tmp>/cache.

#include "TavFile.h"
#include "TempDir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

class TavFileSystemFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        for (const char* sub : {"res", "docs", "cache"})
            std::filesystem::create_directories(m_temp.Path() / sub);
        TavFile::SetResourceDirectory((m_temp.Path() / "res").c_str());
        TavFile::SetDocumentsDirectory((m_temp.Path() / "docs").c_str());
        TavFile::SetCacheDirectory((m_temp.Path() / "cache").c_str());
        TavFile::InitialiseFileSystem();
    }

    void TearDown() override
    {
        TavFile::ShutdownFileSystem();
        // These settings are static too, so they are cleared lest one test's choices reach the
        // next.
        TavFile::ClearFileExtensionSearch();
        TavFile::RemoveAllFileProtectionManifests();
    }

    std::filesystem::path Disk(const std::string& relative) const { return m_temp.Path() / relative; }

    void WriteDisk(const std::string& relative, const std::string& bytes) const
    {
        std::filesystem::create_directories(Disk(relative).parent_path());
        std::ofstream out(Disk(relative), std::ios::binary);
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    }

    std::string ReadDisk(const std::string& relative) const
    {
        // A missing file reads as an empty string, just as an empty file does.
        std::ifstream in(Disk(relative), std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }

    static std::string LoadText(const char* path)
    {
        TavFile file;
        if (!file.Load(path))
            return "<failed>";
        return std::string(static_cast<const char*>(file.GetData()), static_cast<size_t>(file.GetSize()));
    }

    tavtest::TempDir m_temp;
};
