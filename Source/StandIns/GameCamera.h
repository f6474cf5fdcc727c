#pragma once

// Stand-in for GameCamera until the system is built: each call records itself
// (StandInRecord.h) and answers a settable value. The change that builds the
// system deletes this file.

#include <cstdint>

namespace GameCamera {
bool ProjectToScreen(const float position[4], float outNormalised[2]);
// The main camera's position, heading (yaw, radians) and vertical field of
// view (radians) for placing things in its view. Tests set the answer.
void GetPlacementView(float outPosition[3], float* outHeading, float* outFieldOfView);
void SetPlacementView(const float position[3], float heading, float fieldOfView);
} // namespace GameCamera
