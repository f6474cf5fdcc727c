#pragma once

#include "platform/physics/RigidBody.h"

#include <cstdint>

namespace platform::physics {

// A free body, or a kinematic one moved only by its targets.
class RigidDynamic : public RigidBody
{
public:
    virtual void setKinematic(bool kinematic) = 0;
    virtual bool isKinematic() const = 0;
    // The kinematic body moves to pose over the next step, with the velocity
    // that takes it there (setGlobalPose teleports instead). False, and
    // nothing set, for a non-kinematic body.
    virtual bool setKinematicTarget(const Transform& pose) = 0;
    // False when no target is pending.
    virtual bool kinematicTarget(Transform& outPose) const = 0;

    // Mass-normalised kinetic energy below which the body may sleep; 0
    // keeps it awake.
    virtual void setSleepThreshold(float energy) = 0;
    virtual float sleepThreshold() const = 0;
    // Wakes the body for at least `seconds`.
    virtual void wakeUp(float seconds = 0.4f) = 0;
    virtual float wakeCounter() const = 0;
    virtual void putToSleep() = 0;
    virtual bool isSleeping() const = 0;

    virtual void setSolverIterationCounts(uint32_t positionIterations, uint32_t velocityIterations = 1) = 0;
    virtual void solverIterationCounts(uint32_t& outPosition, uint32_t& outVelocity) const = 0;
    // Stored only.
    virtual void setContactReportThreshold(float threshold) = 0;
    virtual float contactReportThreshold() const = 0;
};

} // namespace platform::physics
