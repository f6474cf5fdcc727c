#pragma once

// Stand-in for the game-event listener of the game's contact sounds until
// the physics contacts it reads are built: the call records itself
// (StandInRecord.h). The audio switches are real (GameLibrary,
// "Audio/GameAudio.h").

#include <cstdint>

class GameEventValue;

namespace GameAudio {
void OnGameEvent(int32_t id, GameEventValue* const* values);
} // namespace GameAudio
