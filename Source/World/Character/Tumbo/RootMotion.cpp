/*
 * Pays out movement step by step: Step hands over what Add gathered, then a share of what Set
 * asked for, until the duration is used up.
 */
#include "RootMotion.h"

void RootMotion::Set(const QMP::Vector3& offset, float yaw, float seconds)
{
    // Whatever an unfinished linear motion still had to give is dropped, not added to the new one.
    mode = kLinear;
    remainingOffset = offset;
    remainingYaw = yaw;
    duration = seconds;
    elapsed = 0.0f;
}

void RootMotion::Add(const QMP::Vector3& offset, float yaw)
{
    accumulatedOffset.x += offset.x;
    accumulatedOffset.y += offset.y;
    accumulatedOffset.z += offset.z;
    accumulatedYaw += yaw;
}

void RootMotion::Step(float dt, QMP::Vector3& outOffset, float& outYaw)
{
    outOffset = QMP::Vector3(accumulatedOffset.x, accumulatedOffset.y, accumulatedOffset.z);
    outYaw = accumulatedYaw;
    accumulatedOffset = QMP::Vector3();
    accumulatedYaw = 0.0f;
    if (mode != kLinear)
        return;
    const float left = duration - elapsed;
    // For 1 m over 1 s in steps of 0.25 s, the first share is 0.25 / 1 and the second 0.25 / 0.75
    // of the remaining 0.75 m, 0.25 m both times. A zero duration fails this test, so nothing
    // divides by zero and all is given at once.
    if (dt < left) {
        const float share = dt / left;
        const QMP::Vector3 part(remainingOffset.x * share, remainingOffset.y * share, remainingOffset.z * share);
        const float yawPart = remainingYaw * share;
        remainingOffset.x -= part.x;
        remainingOffset.y -= part.y;
        remainingOffset.z -= part.z;
        remainingYaw -= yawPart;
        outOffset.x += part.x;
        outOffset.y += part.y;
        outOffset.z += part.z;
        outYaw += yawPart;
        elapsed += dt;
        return;
    }
    outOffset.x += remainingOffset.x;
    outOffset.y += remainingOffset.y;
    outOffset.z += remainingOffset.z;
    outYaw += remainingYaw;
    Clear();
}
