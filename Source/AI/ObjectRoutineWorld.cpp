/*
 * Sends routine events through GameEvents, passing pointers to payloads that live only until
 * PostEvent returns.
 */
#include "ObjectRoutineWorld.h"

#include "GameEvents.h"

void ObjectRoutineWorld::PostEvent(int32_t id, int32_t kind, const std::string& name)
{
    GameEventInt value(kind);
    if (name.empty()) {
        GameEvents::Broadcast1(id, &value);
        return;
    }
    GameEventString text(name.c_str());
    GameEvents::Broadcast2(id, &value, &text);
}
