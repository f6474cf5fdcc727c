#pragma once

// Stand-in for GameWorld until the system is built: each call records itself
// (StandInRecord.h) and answers a settable value. The change that builds the
// system deletes this file.

#include <cstdint>

namespace GameWorld {
void Create(int32_t level);
void Populate();
void Update(float step);
void Destroy();
// The sleeping bag's position and orientation quaternion (x, y, z, w).
void GetSleepingBagTransform(float outPosition[3], float outOrientation[4]);
} // namespace GameWorld
