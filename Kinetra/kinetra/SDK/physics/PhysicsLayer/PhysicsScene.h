#pragma once

// KR::PhysicsScene: what the animation runtime's physics layer asks of the
// physics scene that its rigs live in. The physics kit's scene wrapper
// implements it; the engine writes the two time steps each frame.

#include "QMP/Vector3.h"

namespace KR {

class CharacterControllerInterface;
class PhysicsRig;

class PhysicsScene
{
public:
    virtual ~PhysicsScene() = default;

    // The unit direction opposite to gravity.
    virtual QMP::Vector3 getWorldUpDirection() const = 0;

    // Casts a ray from `start` along `delta` (world space; its length is the
    // reach) into the collision world. Given a rig, the shapes of every
    // physics rig part are ignored; given a controller, the character
    // capsules too (either may be null). True on a hit, with the distance,
    // hit position, surface normal and the hit body's velocity at that point
    // written; false with the outputs untouched otherwise. The base has no
    // world and never hits.
    virtual bool castRayIntoCollisionWorld(const QMP::Vector3& start, const QMP::Vector3& delta,
                                           const PhysicsRig* rig, const CharacterControllerInterface* controller,
                                           float& outHitDistance, QMP::Vector3& outHitPosition,
                                           QMP::Vector3& outHitNormal, QMP::Vector3& outHitVelocity) const
    {
        (void)start, (void)delta, (void)rig, (void)controller, (void)outHitDistance, (void)outHitPosition,
            (void)outHitNormal, (void)outHitVelocity;
        return false;
    }

    // The hit point of a ray cast straight down (against the world up) from
    // `start` over `distance`, ignoring the shapes of `rigToIgnore` (may be
    // null); the end of the ray when nothing is hit.
    virtual QMP::Vector3 getFloorPositionBelow(const QMP::Vector3& start, const PhysicsRig* rigToIgnore,
                                               float distance) const = 0;

    // The world's gravity (w = 0). The base has no world and no gravity.
    virtual QMP::Vector3 getGravity() const { return QMP::Vector3(0.0f, 0.0f, 0.0f, 0.0f); }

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
