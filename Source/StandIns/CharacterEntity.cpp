/*
 * Records a game event by its id and value count, without reading the values.
 */
#include "CharacterEntity.h"

#include "StandInRecord.h"

void CharacterEntity::OnGameEvent([[maybe_unused]] int32_t id, [[maybe_unused]] GameEventValue* const* values, [[maybe_unused]] int32_t count)
{
    standins::RecordF("CharacterEntity::OnGameEvent", "%d,%d", id, count);
}
