#pragma once

// Stand-in for Balloon until the system is built: each call records itself
// (StandInRecord.h) and answers a settable value. The change that builds the
// system deletes this file.

#include <cstdint>

class DynamicObject;

// Balloons tied to the player character.
namespace Balloon {
// The type new balloons take (0: red).
void SetCurrentType(int32_t type);
// Ties a balloon to the player character at an attachment point (-1: a body
// point chosen at random) that destroys itself after countdown seconds (-1:
// the balloon's own countdown).
void SpawnForCharacter(int32_t attachmentPoint, float countdown);
// Balloons tied to a holder (null: the player character) of the balloon
// item (empty: any). Tests set the counts; none without.
int32_t CountAttachedBalloons(const void* holder, const char* balloonId);
void SetStandInAttachedBalloons(const void* holder, const char* balloonId, int32_t count);
// A balloon object's colour item ("balloon_red"); "" for anything else.
const char* GetColourName(const DynamicObject* balloon);
void ResetStandIn();
} // namespace Balloon
