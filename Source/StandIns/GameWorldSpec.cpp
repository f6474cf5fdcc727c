#include "GameWorldSpec.h"

#include "StandInRecord.h"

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
std::mutex g_levelMutex;
std::string g_musicCue;
} // namespace

bool GameWorldSpec::SelectLevel(const char* name)
{
    standins::RecordF("GameWorldSpec::SelectLevel", "%s", name ? name : "");
    std::lock_guard<std::mutex> lock(g_levelMutex);
    standins::Answers& answers = standins::GetAnswers();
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
    g_musicCue = "Music_" + standins::GetAnswers().currentLevelName;
    return g_musicCue.c_str();
}

GameWorldCameraSpec GameWorldSpec::GetCurrentCameraSpec()
{
    standins::Record("GameWorldSpec::GetCurrentCameraSpec");
    std::lock_guard<std::mutex> lock(g_levelMutex);
    return standins::GetAnswers().levelCamera;
}
