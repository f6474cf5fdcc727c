#pragma once

// Stand-in for Tumbo until the system is built: each call records itself
// (StandInRecord.h) and answers a settable value. The change that builds the
// system deletes this file.

#include <cstdint>

class Character;

namespace Tumbo {
// The world's player character, which the calls below drive (null: none);
// the world sets it when it makes and destroys the player.
void SetPlayerCharacter(Character* player);
Character* GetPlayerCharacter();
// Crafts the player character's recipe of that name.
void ApplyTimedItem(const char* name);
void BroadcastRequest(const char* request);
// The player character's position; false (out untouched) without one.
bool GetPlayerPosition(float outPosition[3]);
// The percentage of the player character's active XP boost; 0 without one.
int32_t GetXpBoostPercent();
// The player character (the world's first character): placed at a position
// with an orientation quaternion (x, y, z, w); its animation network's state
// machines and control parameters.
void Teleport(const float position[3], const float orientation[4]);
// The last teleport's position (the origin before any).
void GetPosition(float outPosition[3]);
void SetStateMachineState(const char* from, const char* to);
void SetStateMachineTargetState(const char* machine, const char* target);
void SetControlParameter(const char* name, float value);
// The Tumbo's drive state (4: its physical behaviour drives the body); 0
// without a Tumbo. Tests set the answer.
int32_t GetDriveState();
void SetDriveState(int32_t state);
// Seconds left of a consumable effect ("TumboJuice", "Angry"); 0 when it
// does not run or there is no Tumbo. Tests set them.
float GetConsumableEffectTime(const char* effect);
void SetConsumableEffectTime(const char* effect, float seconds);
// The Tumbo's joint trackers (0 hip, 1 upper spine): world position;
// false (out untouched) without a Tumbo. Tests set them.
bool GetJointTrackerPosition(int32_t tracker, float outPosition[3]);
void SetJointTrackerPosition(int32_t tracker, const float position[3]);
// Whether the Tumbo's physical body is active. Tests set it.
bool IsPhysicalBodyActive();
void SetPhysicalBodyActive(bool active);
// A float control parameter of the Tumbo's network: the network's value
// when it has the node, else the value a test set (0 when none).
float GetControlParameter(const char* name);
void SetStandInControlParameter(const char* name, float value);
// Whether the Tumbo stands on a support (false in the air or without a
// Tumbo), whether its Idle routine's navigator has a move in progress, and
// its network's active node flags (bit i: flag i). Tests set them.
bool HasStandingSupport();
void SetStandingSupport(bool standing);
bool IsNavigatorMoving();
void SetNavigatorMoving(bool moving);
uint32_t GetActiveNodeFlags();
void SetActiveNodeFlags(uint32_t flags);
void ResetStandIn();
} // namespace Tumbo
