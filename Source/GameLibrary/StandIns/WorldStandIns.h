#pragma once

// Stand-ins for the game world and its objects: the level description and
// world, entities and dynamic objects, the character entity, audio triggers,
// hotspots and the object types the framework loads and unloads.
// Each call records itself (see StandInLog.h) and answers a settable value.

#include <cstdint>
class GameEventValue;

namespace GameWorldSpec {
void Initialise();
void Deinitialise();
// Makes the named level current (the stand-in keeps its name only).
void SelectLevel(const char* name);
// The current level record's name and its gameplay music cue.
const char* GetCurrentLevelName();
const char* GetCurrentMusicCue();
} // namespace GameWorldSpec

namespace GameWorld {
void Create(int32_t level);
void Populate();
void Update(float step);
void Destroy();
} // namespace GameWorld

namespace EntitySystem {
void Initialise();
void Deinitialise();
} // namespace EntitySystem

namespace DynamicObject {
void InitialiseSystem();
void DestroyAll();
int32_t FindAllWithLabel(const char* label);
void RemoveAllPlacedObjects();
} // namespace DynamicObject

namespace DynamicObjectSpecification {
void Deinitialise();
} // namespace DynamicObjectSpecification

namespace CharacterEntity {
void OnGameEvent(int32_t id, GameEventValue* const* values, int32_t count);
} // namespace CharacterEntity

namespace DeflectData {
void Load();
} // namespace DeflectData

namespace AudioTriggers {
void Initialise();
void Clear();
} // namespace AudioTriggers

namespace HotspotManager {
void Initialise();
} // namespace HotspotManager

namespace Trampoline {
void LoadTrampolineData();
void UnloadTrampolineData();
} // namespace Trampoline

namespace PunchBag {
void LoadGlobalData();
void UnloadGlobalData();
} // namespace PunchBag

namespace Dummy {
void LoadGlobalData();
void UnloadGlobalData();
} // namespace Dummy

namespace HeldItemManager {
void LoadHeldItemIds();
void UnloadHeldItemIds();
} // namespace HeldItemManager

namespace Collectable {
void CollectAll();
} // namespace Collectable

namespace CoreItem {
void OnGameEvent(int32_t id, GameEventValue* const* values, int32_t count);
} // namespace CoreItem

namespace ObjectCap {
void EnforceCap();
} // namespace ObjectCap

namespace ObjectPlacementManager {
void Update(float dt);
} // namespace ObjectPlacementManager

namespace SnowMachine {
void DestroyEffects();
} // namespace SnowMachine

namespace CraftingManager {
void Initialise();
} // namespace CraftingManager
