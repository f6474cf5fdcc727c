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

void GameWorldSpec::SelectLevel(const char* name)
{
    standins::RecordF("GameWorldSpec::SelectLevel", "%s", name ? name : "");
    std::lock_guard<std::mutex> lock(g_levelMutex);
    standins::GetAnswers().currentLevelName = name ? name : "";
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
