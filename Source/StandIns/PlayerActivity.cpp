/*
 * Records a game event by its id and value count; the values themselves are not read.
 */
#include "PlayerActivity.h"

#include "StandInRecord.h"

void PlayerActivity::OnGameEvent([[maybe_unused]] int32_t id, [[maybe_unused]] GameEventValue* const* values, [[maybe_unused]] int32_t count)
{
    standins::RecordF("PlayerActivity::OnGameEvent", "%d,%d", id, count);
}
