// The game's sound content: the description in content/Audio, the UI's list
// and the level's lists must agree with each other.
#include "Audio/AudioCategories.h"
#include "Audio/AudioEventIds.h"
#include "Audio/AudioEventList.h"
#include "Audio/AudioManager.h"
#include "Audio/ObjectAudio.h"
#include "Audio/ScaleformAudio.h"

#include "AudioBankWriter.h"
#include "TavFile.h"
#include "TavJSON.h"
#include "TavSoundEvent.h"
#include "TavSoundMusic.h"
#include "TempDir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace {

// The iterators copy the whole file, opened in binary so that no line ending is translated on the
// way. A path that cannot be opened gives an empty string and no error, so the caller notices only
// when it builds from the text or parses it.
std::string ReadText(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Builds the banks from the description into a temporary resource directory, then asks for an
// event for each listed tag. Creating the event is the whole check and nothing is rendered here.
TEST(GameAudioContentTest, EveryListedSoundOfTheUiAndTheLevelPlaysFromTheBuiltBanks)
{
    const std::filesystem::path content(TAV_CONTENT_DIR);
    tavtest::TempDir temp;
    const auto res = temp.Path() / "res";
    std::filesystem::create_directories(res / "Media" / "Audio");
    std::string error;
    ASSERT_TRUE(audiowriter::BuildFromDescription(ReadText(content / "Audio" / "GameAudio.json"),
                                                  (content / "Audio").string(), (res / "Media" / "Audio").string(),
                                                  &error))
        << error;
    // copy_file does not create the target's folder and throws when it fails, so the folder is
    // made first.
    std::filesystem::create_directories(res / "Media" / "UI");
    std::filesystem::copy_file(content / "Media" / "UI" / "UiAudio.json", res / "Media" / "UI" / "UiAudio.json");
    std::filesystem::create_directories(temp.Path() / "docs");
    std::filesystem::create_directories(temp.Path() / "cache");
    // The three directories are set before the file system starts. The banks were written below
    // res, which is why the media paths further down begin at Media.
    TavFile::SetResourceDirectory(res.c_str());
    TavFile::SetDocumentsDirectory((temp.Path() / "docs").c_str());
    TavFile::SetCacheDirectory((temp.Path() / "cache").c_str());
    TavFile::InitialiseFileSystem();
    TavSoundEventInit init;
    init.output = platform::audio::OutputKind::Capture;
    ASSERT_EQ(TavSoundEvent::Initialise(init), 1);
    TavSoundEvent::SetMediaPath("Media\\Audio\\");

    EXPECT_EQ(AudioManager::Initialise("Media/Audio/", "FilesList.json"), 1);
    EXPECT_EQ(AudioManager::InitialiseScaleformAudio("Media/UI/UiAudio.json"), 1);
    AudioCategories::Initialise();
    for (const char* name : {AudioCategoryNames::kAmbience, AudioCategoryNames::kMusic, AudioCategoryNames::kSfx,
                             AudioCategoryNames::kUi, AudioCategoryNames::kVoTumbo})
        EXPECT_EQ(AudioCategories::SetVolume(name, 1.0f), 1) << name;

    const ObjectAudio* ui = AudioManager::GetScaleformAudio();
    ASSERT_NE(ui, nullptr);
    // The cast is there because GetScaleformAudio hands out a const pointer; the loop only reads
    // the entries.
    for (const AudioEventListEntry& entry : const_cast<ObjectAudio*>(ui)->GetList().GetEntries()) {
        EXPECT_NE(AudioManager::CreateEvent(&entry.tag, 0), nullptr);
    }
    // An empty list would pass the loop above without a single check, so one known id is also
    // looked up.
    EXPECT_NE(ObjectAudio::FindEvent(ui, AudioEventIds::SCREENTAP), nullptr);

    // The level table's audio lists.
    for (const char* file : {"CourtyardAmbientAudio.json", "CourtyardObjectAudio.json"}) {
        TavJSON level;
        // The level's lists are read straight from the content directory, as they are not copied
        // to the temporary one.
        const std::string text = ReadText(content / "Media" / "Environment" / file);
        ASSERT_EQ(level.Parse(text.data(), text.size()), 1) << file;
        AudioEventList list;
        ASSERT_EQ(AudioEventList::Load(level.GetRoot(), &list), 1) << file;
        for (const AudioEventListEntry& entry : list.GetEntries())
            EXPECT_NE(AudioManager::CreateEvent(&entry.tag, 0), nullptr) << file;
    }
    // The level's music cue and the contact sounds the game plays by id.
    for (const TavHashId* id : {&AudioEventIds::CollisionGround, &AudioEventIds::CollisionObject,
                                &AudioEventIds::CollisionTumbo})
        EXPECT_NE(AudioManager::CreateEvent(id, 0), nullptr);
    TavSoundMusicCue* cue = TavSoundMusic::CreateCue("Music_Courtyard");
    EXPECT_FALSE(cue->prompt.IsNull());
    TavSoundMusic::DestroyCue(cue);

    // Shut down in the reverse order of the start: categories, manager, sound events, file system.
    // The temporary directory was declared first, so its destructor runs after all of this.
    AudioCategories::Release();
    AudioManager::Deinitialise();
    TavSoundEvent::Shutdown();
    TavFile::ShutdownFileSystem();
}

} // namespace
