#pragma once

// What a player sees of a Tumbo on its feet, for the program tests: its hips
// near their standing height over the floor and its body upright, the line
// from its hips to the top of its head within some degrees of the vertical.

#include "Character/Tumbo/Tumbo.h"

#include <cmath>

namespace tavtest {

// Standing, the hips are about 0.4 m over the floor (0.48 m on the sleeping
// bag); fallen or lying, below 0.26 m.
inline constexpr float kStandingHipHeight = 0.32f;
// A walking body leans up to about 15 degrees; a falling one goes past 40.
inline constexpr float kUprightDegrees = 25.0f;

// Degrees between the vertical and the line from the hips to the head top.
inline float TiltDegrees(const Tumbo& tumbo)
{
    const QMP::Vector3& hip = tumbo.GetJointTracker(Tumbo::kTrackerHip).GetPosition();
    const QMP::Vector3& head = tumbo.GetJointTracker(Tumbo::kTrackerHeadTop).GetPosition();
    const float across = std::hypot(head.x - hip.x, head.z - hip.z);
    return std::atan2(across, head.y - hip.y) * (180.0f / 3.1415927f);
}

inline float HipHeight(const Tumbo& tumbo)
{
    return tumbo.GetJointTracker(Tumbo::kTrackerHip).GetPosition().y;
}

inline bool StandsUpright(const Tumbo& tumbo)
{
    return HipHeight(tumbo) > kStandingHipHeight && TiltDegrees(tumbo) < kUprightDegrees;
}

} // namespace tavtest
