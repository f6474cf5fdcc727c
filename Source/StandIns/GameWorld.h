#pragma once

// Stand-in for GameWorld until the system is built: each call records itself
// (StandInRecord.h). Populate puts a static ground into the physics scene
// (a 40 m slab whose top is y = 0) and makes the stand-in player character
// at the origin; Update steps it once per physics sub-step (pre-physics,
// PhysXUtils::Simulate, post-physics, UpdateIfTimePassed); Destroy releases
// both. Without a scene or the player's network definition the world stays
// empty. The change that builds the system deletes this file.

#include <cstdint>

class Character;
class PlayerCharacter;

namespace platform::physics {
class RigidActor;
}

namespace GameWorld {
void Create(int32_t level);
void Populate();
void Update(float step);
void Destroy();
// The sleeping bag's position and orientation quaternion (x, y, z, w).
void GetSleepingBagTransform(float outPosition[3], float outOrientation[4]);

// The world's first character (the player); null without one.
PlayerCharacter* GetPlayerCharacter();
// The ground actor; null without one.
platform::physics::RigidActor* GetGroundActor();
// The current level's bounding box; false without one (tests set it).
bool GetLevelBounds(float outMin[3], float outMax[3]);
void SetLevelBounds(const float min[3], const float max[3]);
void ClearLevelBounds();
} // namespace GameWorld
