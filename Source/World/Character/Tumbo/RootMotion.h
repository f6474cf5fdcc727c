#pragma once

// RootMotion: a displacement and a yaw spread evenly over a duration, plus
// what was added for the next step alone. Each step takes dt / (time left)
// of what remains, and the step that reaches the end takes the whole rest,
// so the total is exactly what was asked for however the steps fall.

#include "QMP/Vector3.h"

#include <cstdint>

struct RootMotion {
    enum Mode : int32_t { kNone = 0, kLinear = 1 };

    int32_t mode = kNone;
    QMP::Vector3 remainingOffset;
    // Radians about the vertical axis still to apply.
    float remainingYaw = 0.0f;
    QMP::Vector3 accumulatedOffset;
    float accumulatedYaw = 0.0f;
    float duration = 0.0f;
    float elapsed = 0.0f;

    // Linear motion over `seconds`; what was accumulated stays.
    void Set(const QMP::Vector3& offset, float yaw, float seconds);
    // Adds to the next step only.
    void Add(const QMP::Vector3& offset, float yaw);
    void Clear() { *this = RootMotion(); }
    // This step's offset and yaw (world space, radians): the accumulated
    // part (then cleared) plus this step's share of the linear motion.
    void Step(float dt, QMP::Vector3& outOffset, float& outYaw);
};
