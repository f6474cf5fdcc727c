/*
 * Gives audio tests a complete running setup: the texts below go to disk, the file system, sound
 * system and audio manager start on them in that order, and teardown undoes this in reverse. The
 * names tie the texts together: the list file names the project and event files, the event files
 * map tags to project paths, and the project names samples in the bank built during setup. A name
 * changed in one place must be changed in the others too.
 */
#pragma once

// A small sound bundle written into a temporary resource folder, with the
// sound system started on the on-demand output: the five game categories,
// one-shots, loops (one that is stolen at its limit, one whose start is
// refused at its limit), an ambience loop and a music cue; a list file with
// one project and two event files. The audio manager is loaded from it.

#include "Audio/AudioCategories.h"
#include "Audio/AudioManager.h"

#include "AudioBankWriter.h"
#include "TavFile.h"
#include "TavSoundEvent.h"
#include "TavSoundMusic.h"
#include "TempDir.h"
#include "platform/audio/Testing.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace audiotest {

// The two limited loops differ in onLimit alone: sfx/refused sets it, while sfx/single leaves the
// default. There is deliberately no sfx/none, which the tag Missing points to.
inline const char* const kProject = R"({"project": "Game",
  "banks": [{"name": "sfx", "load": 1}],
  "categories": [{"name": "ambience"}, {"name": "music"}, {"name": "SFX"}, {"name": "UI"}, {"name": "VO_Tumbo"}],
  "events": [
    {"path": "ui/tap", "category": "UI", "sounds": [{"bank": "sfx", "sample": "short"}]},
    {"path": "sfx/hit", "category": "SFX", "sounds": [{"bank": "sfx", "sample": "short"}]},
    {"path": "sfx/long", "category": "SFX", "sounds": [{"bank": "sfx", "sample": "tone"}]},
    {"path": "sfx/loop", "category": "SFX", "sounds": [{"bank": "sfx", "sample": "tone"}], "loop": true},
    {"path": "sfx/single", "category": "SFX", "sounds": [{"bank": "sfx", "sample": "tone"}], "loop": true,
     "maxPlaybacks": 1},
    {"path": "sfx/refused", "category": "SFX", "sounds": [{"bank": "sfx", "sample": "tone"}], "loop": true,
     "maxPlaybacks": 1, "onLimit": "failIfQuietest"},
    {"path": "amb/wind", "category": "ambience", "sounds": [{"bank": "sfx", "sample": "tone"}], "loop": true}],
  "music": {"cues": [{"name": "theme", "layers": [{"bank": "sfx", "sample": "tone"}]}]}})";

inline const char* const kList =
    R"({"FEV_FILES": [{"FILE_NAME": "Game.sndproj"}],
        "JSON_FILES": [{"FILE_NAME": "Events.json"}, {"FILE_NAME": "More.json"}]})";

// SCREENTAP and Elsewhere share one path, so two tags may lead to the same project event. The
// manager tests count these nine entries, so adding one changes their expected totals.
inline const char* const kEvents = R"({"PROJECT_NAME": "Game", "EVENTS": [
    {"TAG": "SCREENTAP", "PATH": "ui/tap"},
    {"TAG": "Hit", "PATH": "sfx/hit"},
    {"TAG": "Long", "PATH": "sfx/long"},
    {"TAG": "Loop", "PATH": "sfx/loop"},
    {"TAG": "Single", "PATH": "sfx/single"},
    {"TAG": "Refused", "PATH": "sfx/refused"},
    {"TAG": "Wind", "PATH": "amb/wind"},
    {"TAG": "Missing", "PATH": "sfx/none"},
    {"TAG": "Elsewhere", "PATH": "ui/tap"}]})";

// The same TAG as the first file, and one with an unknown project.
inline const char* const kMoreEvents = R"({"PROJECT_NAME": "Game", "EVENTS": [
    {"TAG": "Hit", "PATH": "sfx/long"}]})";

inline void WriteFile(const std::filesystem::path& path, const std::string& bytes)
{
    std::filesystem::create_directories(path.parent_path());
    // Binary mode keeps the bank's bytes from being altered by newline translation. The temporary
    // stream closes at the end of the statement, so the file is complete when this returns.
    std::ofstream(path, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

class AudioBundle : public ::testing::Test {
protected:
    void SetUp() override
    {
        namespace aw = audiowriter;
        const auto res = m_temp.Path() / "res";
        const auto audio = res / "Media" / "Audio";
        const auto bank = aw::WriteBank({aw::WavSample("tone", aw::Tone(440.0f, 1.0f, 0.5f)),
                                         aw::WavSample("short", aw::Tone(880.0f, 0.02f, 0.5f))});
        WriteFile(audio / "sfx.fsb", std::string(bank.begin(), bank.end()));
        WriteFile(audio / "Game.sndproj", kProject);
        WriteFile(audio / "FilesList.json", kList);
        WriteFile(audio / "Events.json", kEvents);
        WriteFile(audio / "More.json", kMoreEvents);
        std::filesystem::create_directories(m_temp.Path() / "docs");
        std::filesystem::create_directories(m_temp.Path() / "cache");
        // The directories are set before the file system starts, and the file system starts before
        // anything loads from it.
        TavFile::SetResourceDirectory(res.c_str());
        TavFile::SetDocumentsDirectory((m_temp.Path() / "docs").c_str());
        TavFile::SetCacheDirectory((m_temp.Path() / "cache").c_str());
        TavFile::InitialiseFileSystem();
        TavSoundEventInit init;
        init.output = platform::audio::OutputKind::Capture;
        // If this fails, the test body is skipped but TearDown still runs, and m_loaded keeps its
        // 0.
        ASSERT_EQ(TavSoundEvent::Initialise(init), 1);
        TavSoundEvent::SetMediaPath("Media\\Audio\\");
        // The answer is kept rather than asserted, so that a test can check it itself.
        m_loaded = AudioManager::Initialise("Media/Audio/", "FilesList.json");
        AudioCategories::Initialise();
    }

    void TearDown() override
    {
        AudioCategories::Release();
        AudioManager::Deinitialise();
        // Clears a flag that a test may have set on the kit; this has to come before the shutdown.
        TavSoundEvent::GetKit()->SetOtherAudioPlaying(false);
        TavSoundEvent::Shutdown();
        TavFile::ShutdownFileSystem();
    }

    // Renders frames of the mix (the kit reports ends in the next update).
    static void Render(int32_t frames)
    {
        // Two floats per frame, so 1024 frames need 2048. The samples are dropped, as callers want
        // the time to pass.
        std::vector<float> out(2 * static_cast<size_t>(frames));
        ASSERT_EQ(TavSound::GetSystem()->Render(out.data(), frames), platform::audio::Result::Ok);
    }
    static platform::audio::testing::InstanceView View(const TavSoundEventHandle* record)
    {
        // The record must not be null. If the lookup fails, the test is marked failed and the view
        // comes back without instance data.
        platform::audio::testing::InstanceView view;
        EXPECT_TRUE(platform::audio::testing::ViewInstance(*TavSound::GetSystem(), record->instance, &view));
        return view;
    }
    static int32_t Living() { return platform::audio::testing::LivingInstances(*TavSound::GetSystem()); }

    tavtest::TempDir m_temp;
    int32_t m_loaded = 0;
};

} // namespace audiotest
