/*
 * Delivers each event to the rows of one borrowed listener table, in table order and on the
 * caller's thread. The numbered variants pack their values into a stack array and go through
 * Broadcast, so the array lives just as long as the call.
 */
#include "GameEvents.h"

namespace GameEvents {

namespace {
std::span<const Listener> g_listeners;
} // namespace

void SetListeners(std::span<const Listener> table)
{
    g_listeners = table;
}

void TraceEvent(int32_t)
{
}

void Broadcast(int32_t id, GameEventValue* const* values, int32_t count)
{
    // A negative count is treated as 0, so listeners get null values with a count of 0.
    if (count <= 0) {
        values = nullptr;
        count = 0;
    }
    TraceEvent(id);

    for (const Listener& row : g_listeners) {
        if (id == kPhysicsContact && !row.hearsContacts)
            continue;
        // Asked anew for each event, so a system may come and go between broadcasts.
        if (row.exists && !row.exists())
            continue;
        row.onGameEvent(id, values, count);
    }
}

void Broadcast1(int32_t id, GameEventValue* value0)
{
    GameEventValue* values[] = {value0};
    Broadcast(id, values, 1);
}

void Broadcast2(int32_t id, GameEventValue* value0, GameEventValue* value1)
{
    GameEventValue* values[] = {value0, value1};
    Broadcast(id, values, 2);
}

void Broadcast3(int32_t id, GameEventValue* value0, GameEventValue* value1, GameEventValue* value2)
{
    GameEventValue* values[] = {value0, value1, value2};
    Broadcast(id, values, 3);
}

void Broadcast4(int32_t id, GameEventValue* value0, GameEventValue* value1, GameEventValue* value2,
                GameEventValue* value3)
{
    GameEventValue* values[] = {value0, value1, value2, value3};
    Broadcast(id, values, 4);
}

} // namespace GameEvents
