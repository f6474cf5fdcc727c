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

// Steps the game's refreshes until the Tumbo has stood upright, neither
// moving over the ground nor turning, for half a second (a step or a turn on
// the spot takes a few tenths of one), at most maxFrames; true when it did.
template <class Driver>
bool StepUntilStandingStill(Driver& driver, const Tumbo& tumbo, int maxFrames = 1200)
{
    auto heading = [&tumbo] {
        const QMP::Vector3 f = tumbo.GetRootOrientation().rotateVector(QMP::Vector3(0.0f, 0.0f, 1.0f, 0.0f));
        return std::atan2(f.x, f.z) * (180.0f / 3.1415927f);
    };
    QMP::Vector3 was = tumbo.GetRootPosition();
    float wasHeading = heading();
    int still = 0;
    for (int i = 0; i < maxFrames && still < 30; ++i) {
        driver.Step(1);
        const QMP::Vector3 at = tumbo.GetRootPosition();
        const float now = heading();
        const bool moved = std::hypot(at.x - was.x, at.z - was.z) >= 0.002f ||
                           std::fabs(std::remainder(now - wasHeading, 360.0f)) >= 0.2f;
        still = !moved && StandsUpright(tumbo) ? still + 1 : 0;
        was = at;
        wasHeading = now;
    }
    return still >= 30;
}

} // namespace tavtest
