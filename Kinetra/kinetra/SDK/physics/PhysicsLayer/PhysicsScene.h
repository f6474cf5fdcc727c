#pragma once

// KR::PhysicsScene: what the animation runtime's physics layer asks of the
// physics scene that its rigs live in. The physics kit's scene wrapper
// implements it; the engine writes the two time steps each frame.

#include "QMP/Vector3.h"

namespace KR {

class PhysicsRig;

class PhysicsScene
{
public:
    virtual ~PhysicsScene() = default;

    // The unit direction opposite to gravity.
    virtual QMP::Vector3 getWorldUpDirection() const = 0;

    // The hit point of a ray cast straight down (against the world up) from
    // `start` over `distance`, ignoring the shapes of `rigToIgnore` (may be
    // null); the end of the ray when nothing is hit.
    virtual QMP::Vector3 getFloorPositionBelow(const QMP::Vector3& start, const PhysicsRig* rigToIgnore,
                                               float distance) const = 0;

    // Seconds: the step about to be simulated and the one simulated last.
    float getNextPhysicsTimeStep() const { return m_nextTimeStep; }
    float getLastPhysicsTimeStep() const { return m_lastTimeStep; }
    void setNextPhysicsTimeStep(float dt) { m_nextTimeStep = dt; }
    void setLastPhysicsTimeStep(float dt) { m_lastTimeStep = dt; }

private:
    float m_nextTimeStep = 0.0f;
    float m_lastTimeStep = 0.0f;
};

} // namespace KR
