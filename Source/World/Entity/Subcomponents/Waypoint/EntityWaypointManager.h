#pragma once

// Turns objects' waypoint locators into ordered waypoint sets when the
// objects are made, and watches the monitored entities (the player
// character, or an object the player drags): when an entity's target points
// pass through every waypoint of a set in order, game event 96 goes out with
// the set's and the entity's names and the set's owner is rewarded. The
// entity system starts and shuts it; the world steps it.
//
// Main thread.

#include "TavArray.h"

#include <cstdint>

class Entity;
class EntityWaypointTracker;
struct EntityWaypointSet;

namespace EntityWaypointManager {

// Margin added to each waypoint's radius (metres).
inline constexpr float kMargin = 0.3f;
// After a completion the set ignores the entity until more than this many
// whole seconds have passed.
inline constexpr int64_t kCooldownSeconds = 2;
// The event a completion broadcasts: the set's name, the entity's name.
inline constexpr int32_t kEventWaypointsCompleted = 96;

// The game clock in whole seconds; null: the system clock.
using Clock = int64_t (*)();
void SetClock(Clock clock);

// The entity system's start-up hook; nothing to do.
void Initialise();
// Destroys every set and every tracker.
void Shutdown();

// The entity's actor locators with the waypoint kind, grouped by name into
// sets (in order of first appearance) named after the entity; each set is
// added to every tracker and to `created` (may be null).
void CreateWaypointSetsFromEntity(Entity& entity, TavArray<EntityWaypointSet*>* created);
// A tracker for the entity with every existing set, unless it has one.
void StartMonitoringEntity(Entity& entity);
void StopMonitoringEntity(const Entity& entity);
bool IsMonitored(const Entity& entity);
// The entity goes: its tracker, then every set made from its locators
// (taken out of every tracker first).
void RemoveEntity(const Entity& entity);
// The per-step watch.
void Update(float dt);

const TavArray<EntityWaypointSet*>& GetSets();
EntityWaypointTracker* FindTracker(const Entity& entity);

} // namespace EntityWaypointManager
