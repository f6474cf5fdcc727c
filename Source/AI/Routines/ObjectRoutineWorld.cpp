/*
 * Keeps one process-wide pointer that Get resolves to the installed world or a built-in fallback,
 * and packs an id, a kind and an optional name into a one- or two-value game event.
 */
#include "ObjectRoutineWorld.h"

#include "GameEvents.h"

namespace {

ObjectRoutineWorld g_harmless;
ObjectRoutineWorld* g_installed = nullptr;

} // namespace

ObjectRoutineWorld& ObjectRoutineWorld::Get()
{
    return g_installed ? *g_installed : g_harmless;
}

void ObjectRoutineWorld::Install(ObjectRoutineWorld* world)
{
    g_installed = world;
}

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
