#pragma once

// What the UI tests stand on: a file system in a temporary folder, a
// translation database written there, the UI kit's loader over movies written
// in the test (TavScaleform loads through it, TavFlashManager bridges them),
// and the stand-ins' call log. Everything is down again when the test ends.

#include "StandInLog.h"
#include "TavFile.h"
#include "TavFlashManager.h"
#include "TavScaleform.h"
#include "TavScaleformTestReset.h"
#include "TavTranslator.h"
#include "TempDir.h"

#include "platform/flashui/Movie.h"
#include "platform/flashui/Testing.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <utility>
#include <vector>

namespace uitest {

using platform::flashui::Value;

// A movie (stage 1024 x 768) with the given root children and script.
inline std::string MovieJson(const std::string& children, const std::string& script = "",
                             const std::string& extra = "")
{
    return platform::flashui::testing::MovieJson(children, script, extra, {1024, 768, 30});
}

class UiKitTest : public ::testing::Test {
protected:
    UiKitTest() : m_loader(States()) {}
    void SetUp() override
    {
        ASSERT_TRUE(TavScaleformTestStart(m_dir.Str() + "/", &m_loader));
        standins::Reset();
        standins::SetRecording(true);
    }
    void TearDown() override
    {
        TavScaleformTestReset();
        TavTranslator::Deinitialise();
        TavFile::ShutdownFileSystem();
        standins::Reset();
    }
    platform::flashui::LoaderStates States()
    {
        platform::flashui::LoaderStates s;
        s.log = &m_log;
        s.fileOpener = &m_files;
        s.scriptLimits.processorSeconds = 30; // sanitized builds run scripts slowly
        return s;
    }
    void AddMovie(const std::string& path, const std::string& json) { m_files.files[path] = json; }
    // A file in the resource folder.
    void WriteFile(const std::string& name, const std::string& bytes)
    {
        const auto path = m_dir.Path() / name;
        std::filesystem::create_directories(path.parent_path());
        std::ofstream(path, std::ios::binary) << bytes;
    }
    // One US English translation database of (key, text) rows.
    void WriteTranslations(const std::vector<std::pair<std::string, std::string>>& rows)
    {
        std::string db;
        auto putInt = [&db](int32_t v) {
            for (int shift = 0; shift < 32; shift += 8)
                db.push_back(static_cast<char>((static_cast<uint32_t>(v) >> shift) & 0xFF));
        };
        auto putString = [&](const std::string& text) {
            putInt(static_cast<int32_t>(text.size()));
            db += text;
            db.push_back('\0');
        };
        putInt(1);
        putString("US ENGLISH");
        putInt(static_cast<int32_t>(rows.size()));
        for (const auto& [key, text] : rows) {
            putString(key);
            putString(text);
        }
        WriteFile("strings.bin", db);
        ASSERT_NE(TavTranslator::Create("strings.bin", TavTranslator::kLanguageUSEnglish), nullptr);
    }

    tavtest::TempDir m_dir;
    platform::flashui::testing::RecordingLog m_log;
    platform::flashui::testing::MemoryFileOpener m_files;
    platform::flashui::Loader m_loader;
};

} // namespace uitest
