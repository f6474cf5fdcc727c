#pragma once

// Stand-in for MinigameManager until the system is built: each call records itself
// (StandInRecord.h) and answers a settable value. The change that builds the
// system deletes this file.

#include <cstdint>

class GameEventValue;

namespace MinigameManager {
void Initialise();
void Deinitialise();
void Update(float dt);
void OnGameEvent(int32_t id, GameEventValue* const* values, int32_t count);
void StopActiveMinigame();
} // namespace MinigameManager
