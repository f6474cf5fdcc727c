#pragma once

// KR::PhysicsScenePhysX3: the animation runtime's physics scene over one
// physics kit scene: world up, gravity, the animation ray casts into the
// collision world (filtered by KinetraPhysX3QueryFilterCallback) and the
// solver-state hooks. While any wrapper exists the global actor map of the
// physics rigs exists: each wrapper holds one reference of it.
//
// Ray-cast masks on word 0 of the shapes' query data: 1 and 32 always, 8
// (character capsules) when a controller casts, 16 (physics rig parts) when
// a rig casts.

#include "PhysicsLayer/PhysicsScene.h"
#include "QMP/Vector3.h"

#include <cstdint>

namespace platform::physics {
class Scene;
struct QueryHit;
} // namespace platform::physics

namespace KR {

class PhysicsScenePhysX3 : public PhysicsScene
{
public:
    // Word-0 bits that every animation ray cast ignores.
    static constexpr uint32_t kRayBlockAlways = 1 | 32;
    static constexpr uint32_t kRayBlockController = 8;
    static constexpr uint32_t kRayBlockRig = 16;

    // Up (0, 1, 0), both time steps 1.0; takes one reference of the actor map.
    // The scene must outlive the wrapper.
    explicit PhysicsScenePhysX3(platform::physics::Scene& scene);
    // Releases the wrapper's reference of the actor map.
    ~PhysicsScenePhysX3() override;
    PhysicsScenePhysX3(const PhysicsScenePhysX3&) = delete;
    PhysicsScenePhysX3& operator=(const PhysicsScenePhysX3&) = delete;

    QMP::Vector3 getWorldUpDirection() const override { return m_worldUp; }
    // Word-0 block mask 33, plus 8 with a controller, plus 16 with a rig; the
    // rig's owner client (0 without a rig). A zero delta casts along (1, 0, 0)
    // over length 0; a non-finite start or delta never hits.
    bool castRayIntoCollisionWorld(const QMP::Vector3& start, const QMP::Vector3& delta, const PhysicsRig* rig,
                                   const CharacterControllerInterface* controller, float& outHitDistance,
                                   QMP::Vector3& outHitPosition, QMP::Vector3& outHitNormal,
                                   QMP::Vector3& outHitVelocity) const override;
    // Down (against up) over `distance` with mask 41 (57 and the rig's owner
    // client with a rig): the hit position, else start - up * distance.
    QMP::Vector3 getFloorPositionBelow(const QMP::Vector3& start, const PhysicsRig* rigToIgnore,
                                       float distance) const override;
    // w = 0.
    QMP::Vector3 getGravity() const override;
    virtual void setGravity(const QMP::Vector3& gravity);
    // One closest-hit ray cast (position, normal and distance asked for)
    // over static and dynamic shapes through a pre-filter blocking the
    // word-0 bits given; true on a hit.
    virtual bool raycast(platform::physics::QueryHit& outHit, const QMP::Vector3& origin,
                         const QMP::Vector3& unitDirection, float distance, uint32_t word0BlockMask,
                         uint8_t clientID) const;
    // The scene keeps no solver state of its own: both answer true and
    // touch nothing.
    virtual bool storeSolverState(void* buffer);
    virtual bool restoreSolverState(const void* buffer);

    platform::physics::Scene& getPhysXScene() const { return m_scene; }
    // False when the actor map could not be built (the rigs then register
    // nothing).
    bool hasActorMap() const { return m_holdsActorMap; }

private:
    QMP::Vector3 m_worldUp{0.0f, 1.0f, 0.0f, 0.0f};
    platform::physics::Scene& m_scene;
    bool m_holdsActorMap = false;
};

} // namespace KR
