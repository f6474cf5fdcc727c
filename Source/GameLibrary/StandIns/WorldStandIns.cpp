/*
 * Replaces the world and object calls with functions that write one log entry each and do no game
 * work. Calls without arguments go through Record with just their qualified name; those with
 * arguments go through RecordF, which adds them as text. No order is enforced, so a Destroy before
 * a Create is simply logged in that order. The names are plain string literals, so renaming a
 * function leaves its logged name unchanged until the string is edited too.
 */
#include "WorldStandIns.h"

#include "internal/StandInHelpers.h"
#include "StandInLog.h"

void GameWorldSpec::Initialise()
{
    standins::Record("GameWorldSpec::Initialise");
}

void GameWorldSpec::Deinitialise()
{
    standins::Record("GameWorldSpec::Deinitialise");
}

void GameWorld::Create([[maybe_unused]] int32_t level)
{
    // The level goes in as a number, so Create(3) is logged with "3".
    standins::RecordF("GameWorld::Create", "%d", level);
}

void GameWorld::Populate()
{
    standins::Record("GameWorld::Populate");
}

void GameWorld::Update([[maybe_unused]] float step)
{
    // %g takes a double and keeps six significant digits: a step of 1/60 is logged as 0.0166667,
    // so close steps can look equal.
    standins::RecordF("GameWorld::Update", "%g", static_cast<double>(step));
}

void GameWorld::Destroy()
{
    standins::Record("GameWorld::Destroy");
}

void EntitySystem::Initialise()
{
    standins::Record("EntitySystem::Initialise");
}

void EntitySystem::Deinitialise()
{
    standins::Record("EntitySystem::Deinitialise");
}

void DynamicObject::InitialiseSystem()
{
    standins::Record("DynamicObject::InitialiseSystem");
}

void DynamicObject::DestroyAll()
{
    standins::Record("DynamicObject::DestroyAll");
}

int32_t DynamicObject::FindAllWithLabel([[maybe_unused]] const char* label)
{
    // The label is formatted with %s, so it must be a valid NUL-terminated string.
    standins::RecordF("DynamicObject::FindAllWithLabel", "%s", label);
    // The count comes from the shared answers and does not depend on the label.
    return standins::GetAnswers().ambienceObjects;
}

void DynamicObject::RemoveAllPlacedObjects()
{
    standins::Record("DynamicObject::RemoveAllPlacedObjects");
}

void DynamicObjectSpecification::Deinitialise()
{
    standins::Record("DynamicObjectSpecification::Deinitialise");
}

void CharacterEntity::OnGameEvent([[maybe_unused]] int32_t id, [[maybe_unused]] GameEventValue* const* values, [[maybe_unused]] int32_t count)
{
    // Only the id and the count are logged, as in "12,3" for event 12 with three values; the
    // values array is never read, so it may be null here.
    standins::RecordF("CharacterEntity::OnGameEvent", "%d,%d", id, count);
}

void DeflectData::Load()
{
    standins::Record("DeflectData::Load");
}

void AudioTriggers::Initialise()
{
    standins::Record("AudioTriggers::Initialise");
}

void AudioTriggers::Clear()
{
    standins::Record("AudioTriggers::Clear");
}

void HotspotManager::Initialise()
{
    standins::Record("HotspotManager::Initialise");
}

void Trampoline::LoadTrampolineData()
{
    standins::Record("Trampoline::LoadTrampolineData");
}

void Trampoline::UnloadTrampolineData()
{
    standins::Record("Trampoline::UnloadTrampolineData");
}

void PunchBag::LoadGlobalData()
{
    standins::Record("PunchBag::LoadGlobalData");
}

void PunchBag::UnloadGlobalData()
{
    standins::Record("PunchBag::UnloadGlobalData");
}

void Dummy::LoadGlobalData()
{
    standins::Record("Dummy::LoadGlobalData");
}

void Dummy::UnloadGlobalData()
{
    standins::Record("Dummy::UnloadGlobalData");
}

void HeldItemManager::LoadHeldItemIds()
{
    standins::Record("HeldItemManager::LoadHeldItemIds");
}

void HeldItemManager::UnloadHeldItemIds()
{
    standins::Record("HeldItemManager::UnloadHeldItemIds");
}

void Collectable::CollectAll()
{
    standins::Record("Collectable::CollectAll");
}

void CoreItem::OnGameEvent([[maybe_unused]] int32_t id, [[maybe_unused]] GameEventValue* const* values, [[maybe_unused]] int32_t count)
{
    // Same "id,count" text as CharacterEntity::OnGameEvent, so only the name tells the two
    // receivers apart.
    standins::RecordF("CoreItem::OnGameEvent", "%d,%d", id, count);
}

void ObjectCap::EnforceCap()
{
    standins::Record("ObjectCap::EnforceCap");
}

void ObjectPlacementManager::Update([[maybe_unused]] float dt)
{
    standins::RecordF("ObjectPlacementManager::Update", "%g", static_cast<double>(dt));
}

void SnowMachine::DestroyEffects()
{
    standins::Record("SnowMachine::DestroyEffects");
}

void CraftingManager::Initialise()
{
    standins::Record("CraftingManager::Initialise");
}
