/*
 * Records an event's id and value count, leaving the values unread.
 */
#include "CoreItem.h"

#include "StandInRecord.h"

void CoreItem::OnGameEvent([[maybe_unused]] int32_t id, [[maybe_unused]] GameEventValue* const* values, [[maybe_unused]] int32_t count)
{
    standins::RecordF("CoreItem::OnGameEvent", "%d,%d", id, count);
}
