#pragma once

// Stand-in for PunchBag until the system is built: each call records itself
// (StandInRecord.h) and answers a settable value. The change that builds the
// system deletes this file.

#include <cstdint>

class DynamicObject;

namespace PunchBag {
void LoadGlobalData();
void UnloadGlobalData();
// The strike target point on the bag (the stand-in: its root position).
void GetBagTarget(float outPoint[4], const DynamicObject* bag);
// The unlock group of the punch-bag moves.
const char* GetMovesUnlockableGroupName();
// The bag's bag actor, the identity contacts name it by.
const void* GetBagActor(const DynamicObject* bag);
} // namespace PunchBag
