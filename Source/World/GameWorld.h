#pragma once

// The running level: created for the current level of the level table,
// populated with the level's static collision, the player character, the
// saved world's objects and the level's own scene files, then stepped once
// per physics sub-step. It is the one place that advances the physics
// simulation, so it fixes the order in which characters, objects and
// contacts see a step. One world at a time.
//
// Created and populated on the Initialise Game worker, destroyed on the
// Deinitialise Game worker while the main thread only shows the loading
// screen; stepped on the main thread. No locks.

#include "PlayerSource.h"

#include <cstdint>

class AnimNetworkDef;
class Character;
class HotspotManager;
class HotspotsContainer;
class LevelCollision;
class ProfileSource;
class TriggerVolumes;

namespace platform::physics {
class RigidActor;
}

class NavHeightMap;
class Pathfinder;

namespace GameWorld {
// Makes the world for the level (the index in the level table) and its
// contact list. A second Create without Destroy changes nothing.
void Create(int32_t level);
// Builds the level's content, in order: static collision, the hotspot
// manager with the level's hotspot file, the player character at the
// level's entry position, the level's audio triggers and trigger boxes, the
// saved world's objects (profile's profile's, when it has one), the level's
// scene files (only environment props when a saved world made objects). Logs
// the counts once. Once per world; nothing without a world.
void Populate(const ProfileSource& profile);
// One world step of `step` seconds (above 0): the characters before the
// physics, finished objects deleted, the simulation with the contact
// modifier's speed and step set, the contacts dispatched, the characters
// after the physics (kept above the floor), the waypoint watch, the
// objects' update, the projectiles, the hotspots' positions, the step's
// contacts kept as the previous step's, and the audio triggers.
void Update(float step);
// Tears the world down: the characters, the contact list, the level's
// collision (every grabbable record it registered), the trigger boxes and
// the hotspot manager (letting the objects' containers go). Objects and the
// audio triggers stay for the game's shut-down. Safe without a world.
void Destroy();
bool IsPopulated();
// The sleeping bag's position and orientation quaternion (x, y, z, w): the
// first live "CoreItem" whose name contains "SleepingBag"; the origin and
// the identity without one.
void GetSleepingBagTransform(float outPosition[3], float outOrientation[4]);

// The world's hotspot manager: made by Populate, deleted by Destroy; null
// outside that span.
HotspotManager* GetHotspotManager();
// The level's trigger boxes: made by Populate, deleted by Destroy.
TriggerVolumes* GetTriggerVolumes();
// The player character's own hotspots (its character hotspot), which the
// player character registers when it is made; null until then.
HotspotsContainer* GetPlayerHotspots();
void SetPlayerHotspots(HotspotsContainer* container);

// The level's path finder and navigation height map: made by Populate
// (the path finder only when the level's navigation builds), deleted by
// Destroy; null outside that span.
Pathfinder* GetPathfinder();
NavHeightMap* GetNavHeightMap();

// The world's first character (the player); null without one.
Character* GetPlayerCharacter();

// How the world makes, steps and destroys its player character: the game
// implements it above the world (the world cannot name the character) and
// installs it before the world is populated. One physics sub-step of the
// player is BeforePhysics, the simulation, AfterPhysics.
class PlayerHost {
public:
    // Runs on the Initialise Game worker, only with the player type's
    // definition loaded; the world places what it answers at the level's
    // entry position. Null: the world has no player.
    virtual Character* CreatePlayer(AnimNetworkDef& definition) = 0;
    // The player this host made, as the world is destroyed.
    virtual void DestroyPlayer(Character& player) = 0;
    virtual void BeforePhysics(Character& player, float step) = 0;
    virtual void AfterPhysics(Character& player, float step) = 0;
    // What the player's link asks as the player's Tumbo; a host whose player
    // is no Tumbo answers the source without one.
    virtual const PlayerSource& GetPlayerSource() const { return PlayerSource::None(); }

protected:
    ~PlayerHost() = default;
};
// Null: the next world makes no player. Installed before Populate; kept
// until replaced. A player already made is stepped and destroyed by the
// host that made it, so the host must outlive its world.
void SetPlayerHost(PlayerHost* host);
// The host that made the world's player (what the game above keeps with
// it); null without a world or a player.
PlayerHost* GetPlayerHost();
// What the systems above the world do inside each world step, at the two
// points the step leaves them. The program's composition implements it once,
// so that the whole step's order reads in one place and a second user cannot
// silently replace the first.
class StepListener {
public:
    // Just before the physics step: forces that must reach the step they are
    // meant for (the balloons').
    virtual void BeforePhysicsStep(float step) = 0;
    // Right after the objects' own updates: the systems that keep objects of
    // their own in the world (the animals).
    virtual void AfterObjects(float step) = 0;

protected:
    ~StepListener() = default;
};
// Null: nothing runs at those points. A listener stays until cleared with
// null; giving another while one is set is a fatal stop.
void SetStepListener(StepListener* listener);
// The level's target volumes, read by Populate.
inline constexpr const char* kTargetVolumesPath = "Media/Environment/Town/TargetVolumes.json";
// The level's static collision actor; null without one.
platform::physics::RigidActor* GetGroundActor();
LevelCollision* GetLevelCollision();
// The number of world steps since Create.
uint64_t GetStepCount();

// The current level's play-area box; false without one (tests set it).
bool GetLevelBounds(float outMin[3], float outMax[3]);
void SetLevelBounds(const float min[3], const float max[3]);
void ClearLevelBounds();

// The height below which a character is put back (metres).
inline constexpr float kFloorClampHeight = -0.05f;
} // namespace GameWorld
