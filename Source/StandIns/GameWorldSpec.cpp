/*
 * Answers questions about the current level from the settable standins::GetAnswers() and caches
 * that level's audio lists and music cue. Selecting a level by name or index changes only the
 * current index and name; the first audio or cue query afterwards reads the level's file. The
 * cache is keyed by level name, so repeated queries for one level do not touch the file again.
 * Both selecting calls and the audio, cue and camera queries hold g_levelMutex while they work.
 */
#include "GameWorldSpec.h"

#include "StandInRecord.h"

#include "Audio/AudioEventList.h"
#include "JsonHelpers.h"

#include "TavJSON.h"
#include "TavString.h"

#include <mutex>
#include <string>

void GameWorldSpec::Initialise()
{
    standins::Record("GameWorldSpec::Initialise");
}

void GameWorldSpec::Deinitialise()
{
    standins::Record("GameWorldSpec::Deinitialise");
}

namespace {
// Not recursive: code holding it must not call a GameWorldSpec function that locks it too.
std::mutex g_levelMutex;
// Backs the pointer GetCurrentMusicCue returns; the next call overwrites the text.
std::string g_musicCue;

struct LevelAudio {
    std::string level;  // the level the lists were read for
    // Tells "nothing read yet" from a cached level whose name is empty.
    bool read = false;
    std::string musicCue;
    AudioEventList ambient;
    AudioEventList objects;
};

LevelAudio& levelAudio()
{
    static LevelAudio audio;
    return audio;
}

// Reads the current level's audio file once per level.
LevelAudio& currentLevelAudio()
{
    LevelAudio& audio = levelAudio();
    const std::string level = standins::GetAnswers().currentLevelName;
    if (audio.read && audio.level == level)
        return audio;
    // Set before loading, so a level without an audio file is not tried again on each query.
    audio.read = true;
    audio.level = level;
    // The lists are refilled in place: pointers handed out earlier stay valid but then show the
    // new level's events.
    audio.musicCue.clear();
    audio.ambient.Clear();
    audio.objects.Clear();
    TavJSON file;
    const std::string path = "Media/Levels/" + level + "Audio.json";
    if (!JsonHelpers::LoadFile(path.c_str(), &file, 0, nullptr))
        return audio;
    TavStringT cue;
    if (JsonHelpers::GetString(file.GetRoot(), "MUSIC_CUE", &cue))
        audio.musicCue = cue.CStr();
    const TavJSONValue* list = nullptr;
    if (JsonHelpers::GetObject(file.GetRoot(), "AMBIENT_AUDIO", &list))
        AudioEventList::Load(list, &audio.ambient);
    if (JsonHelpers::GetObject(file.GetRoot(), "OBJECT_AUDIO", &list))
        AudioEventList::Load(list, &audio.objects);
    return audio;
}
} // namespace

const AudioEventList* GameWorldSpec::GetCurrentAmbientAudio()
{
    std::lock_guard<std::mutex> lock(g_levelMutex);
    return &currentLevelAudio().ambient;
}

const AudioEventList* GameWorldSpec::GetCurrentObjectAudio()
{
    std::lock_guard<std::mutex> lock(g_levelMutex);
    return &currentLevelAudio().objects;
}

bool GameWorldSpec::SelectLevel(const char* name)
{
    standins::RecordF("GameWorldSpec::SelectLevel", "%s", name ? name : "");
    std::lock_guard<std::mutex> lock(g_levelMutex);
    standins::Answers& answers = standins::GetAnswers();
    // The first match wins; a null name matches nothing and returns false.
    for (size_t i = 0; i < answers.levelNames.size(); ++i) {
        if (name && answers.levelNames[i] == name) {
            answers.currentLevelIndex = static_cast<int32_t>(i);
            answers.currentLevelName = name;
            return true;
        }
    }
    return false;
}

int32_t GameWorldSpec::GetCurrentLevelIndex()
{
    std::lock_guard<std::mutex> lock(g_levelMutex);
    return standins::GetAnswers().currentLevelIndex;
}

void GameWorldSpec::SetCurrentLevelIndex(int32_t index)
{
    standins::RecordF("GameWorldSpec::SetCurrentLevelIndex", "%d", index);
    std::lock_guard<std::mutex> lock(g_levelMutex);
    standins::Answers& answers = standins::GetAnswers();
    // With three levels 0 to 2 are accepted; -1 or 3 is recorded but leaves index and name as they
    // were.
    if (index >= 0 && index < static_cast<int32_t>(answers.levelNames.size())) {
        answers.currentLevelIndex = index;
        answers.currentLevelName = answers.levelNames[static_cast<size_t>(index)];
    }
}

const char* GameWorldSpec::GetCurrentLevelName()
{
    return standins::GetAnswers().currentLevelName.c_str();
}

const char* GameWorldSpec::GetCurrentMusicCue()
{
    std::lock_guard<std::mutex> lock(g_levelMutex);
    const LevelAudio& audio = currentLevelAudio();
    g_musicCue = audio.musicCue.empty() ? "Music_" + standins::GetAnswers().currentLevelName : audio.musicCue;
    return g_musicCue.c_str();
}

GameWorldCameraSpec GameWorldSpec::GetCurrentCameraSpec()
{
    standins::Record("GameWorldSpec::GetCurrentCameraSpec");
    std::lock_guard<std::mutex> lock(g_levelMutex);
    return standins::GetAnswers().levelCamera;
}
