/*
 * Records the id of each game event, ignoring its values.
 */
#include "GameAudio.h"

#include "StandInRecord.h"

void GameAudio::OnGameEvent([[maybe_unused]] int32_t id, [[maybe_unused]] GameEventValue* const* values)
{
    standins::RecordF("GameAudio::OnGameEvent", "%d", id);
}
