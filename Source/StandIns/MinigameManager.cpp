/*
 * Records the minigame lifecycle, updates, events and stop requests, without tracking an active
 * minigame. StopActiveMinigame can therefore be called at any time, and game events leave only
 * their id and value count.
 */
#include "MinigameManager.h"

#include "StandInRecord.h"

void MinigameManager::Initialise()
{
    standins::Record("MinigameManager::Initialise");
}

void MinigameManager::Deinitialise()
{
    standins::Record("MinigameManager::Deinitialise");
}

void MinigameManager::Update([[maybe_unused]] float dt)
{
    standins::RecordF("MinigameManager::Update", "%g", static_cast<double>(dt));
}

void MinigameManager::OnGameEvent([[maybe_unused]] int32_t id, [[maybe_unused]] GameEventValue* const* values, [[maybe_unused]] int32_t count)
{
    standins::RecordF("MinigameManager::OnGameEvent", "%d,%d", id, count);
}

void MinigameManager::StopActiveMinigame()
{
    standins::Record("MinigameManager::StopActiveMinigame");
}
