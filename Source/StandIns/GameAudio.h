#pragma once

// Stand-in for GameAudio until the system is built: each call records itself
// (StandInRecord.h) and answers a settable value. The change that builds the
// system deletes this file.

#include <cstdint>

class GameEventValue;

namespace GameAudio {
void Initialise();
void Deinitialise();
void PlayEventList(int32_t flags);
void StopCategoryEvents(const char* category);
void UpdateAmbience(float dt);
void OnGameEvent(int32_t id, GameEventValue* const* values);
} // namespace GameAudio
