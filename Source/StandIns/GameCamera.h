#pragma once

// Stand-in for GameCamera until the system is built: each call records itself
// (StandInRecord.h) and answers a settable value. The change that builds the
// system deletes this file.

#include <cstdint>

namespace GameCamera {
bool ProjectToScreen(const float position[4], float outNormalised[2]);
} // namespace GameCamera
