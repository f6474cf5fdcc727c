#include "GameAudio.h"

#include "StandInRecord.h"

void GameAudio::Initialise()
{
    standins::Record("GameAudio::Initialise");
}

void GameAudio::Deinitialise()
{
    standins::Record("GameAudio::Deinitialise");
}

void GameAudio::PlayEventList([[maybe_unused]] int32_t flags)
{
    standins::RecordF("GameAudio::PlayEventList", "%d", flags);
}

void GameAudio::StopCategoryEvents([[maybe_unused]] const char* category)
{
    standins::RecordF("GameAudio::StopCategoryEvents", "%s", category);
}

void GameAudio::UpdateAmbience([[maybe_unused]] float dt)
{
    standins::RecordF("GameAudio::UpdateAmbience", "%g", static_cast<double>(dt));
}

void GameAudio::OnGameEvent([[maybe_unused]] int32_t id, [[maybe_unused]] GameEventValue* const* values)
{
    standins::RecordF("GameAudio::OnGameEvent", "%d", id);
}
