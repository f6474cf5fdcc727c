#pragma once

// The view of an object that the character's fighting routines use when
// they aim at it, strike it and follow how it moves. The base serves
// objects with one physics body (their root actor); animals, the dummy and
// the punch bag derive from it and answer per body part.
//
// Main thread.

#include "DynamicObject/HittableData.h"
#include "Entity/Physics/PhysicsEntity.h"

#include "QMP/Vector3.h"

#include <cstdint>

class DynamicObject;

namespace platform::physics {
class RigidActor;
}

class HittableObject {
public:
    // Bit 23 of filter word 3: a shape the fighting routines' contact
    // handling looks at.
    static constexpr uint32_t kHittableMarker = 0x800000;
    static constexpr uint32_t kMaxMarkedShapes = 32;
    static constexpr uint32_t kMaxExtentShapes = 10;

    // `owner` and `data` may be null (tests); the last hit starts cleared.
    HittableObject(DynamicObject* owner, const HittableData* data);
    virtual ~HittableObject() = default;
    HittableObject(const HittableObject&) = delete;
    HittableObject& operator=(const HittableObject&) = delete;

    // World position of the actor's centre of mass, w 1.
    virtual QMP::Vector3 GetCentreOfMass() const;
    // The actor's velocities when it is a dynamic body, else zero; w 0.
    virtual QMP::Vector3 GetLinearVelocity() const;
    virtual QMP::Vector3 GetAngularVelocity() const;
    virtual PhysicsMatrix GetCentreOfMassTransform() const;
    virtual QMP::Vector3 GetTargetPoint(int32_t part) const;
    virtual QMP::Vector3 GetTargetPointAt(int32_t part, float distance) const;
    virtual PhysicsMatrix GetPartTransform(int32_t part) const;
    // Sets or clears kHittableMarker in word 3 of both filter data of the
    // actor's first kMaxMarkedShapes shapes; every other bit is kept.
    virtual void SetHittableMarker(bool on);
    // The horizontal unit vector of a - b - GetTargetPoint(part); zero when
    // it has no horizontal length.
    virtual QMP::Vector3 GetHorizontalHitDirection(int32_t part, const QMP::Vector3& a, const QMP::Vector3& b) const;
    // The centre of the owner's physics world bounds, w 1.
    virtual QMP::Vector3 GetBoundsCentre() const;
    virtual void ResetMotion();
    // `dt` above 0 (the physics step).
    virtual void UpdateMotion(float dt);
    virtual float GetHitArc() const;
    // Half the size of the box, in the actor's frame, that holds the origin
    // and the boxes of the first kMaxExtentShapes shapes; w 0.
    virtual QMP::Vector3 GetLocalHalfExtents() const;

    // Stores the actor and caches GetLocalHalfExtents.
    void SetActor(platform::physics::RigidActor* actor);
    void SetOwnerActor(platform::physics::RigidActor* actor) { m_ownerActor = actor; }
    // The striker's hit: the point is kept in the hit actor's frame.
    void RecordHit(PhysicsActorRecord* hitActor, void* hitter, const QMP::Vector3& hitVector,
                   const QMP::Vector3& worldPoint);
    // The stored point where the hit actor is now; out unchanged before any
    // hit.
    void GetHitPoint(QMP::Vector3* out) const;

    const HittableData* GetData() const { return m_data; }
    DynamicObject* GetOwner() const { return m_owner; }
    platform::physics::RigidActor* GetActor() const { return m_actor; }
    platform::physics::RigidActor* GetOwnerActor() const { return m_ownerActor; }
    const QMP::Vector3& GetCachedLocalHalfExtents() const { return m_localHalfExtents; }
    const QMP::Vector3& GetAcceleration() const { return m_acceleration; }
    PhysicsActorRecord* GetHitActor() const { return m_hitActor; }
    const QMP::Vector3& GetHitVector() const { return m_hitVector; }
    void* GetHitter() const { return m_hitter; }

protected:
    const HittableData* m_data = nullptr;
    DynamicObject* m_owner = nullptr;
    platform::physics::RigidActor* m_ownerActor = nullptr;
    platform::physics::RigidActor* m_actor = nullptr;
    QMP::Vector3 m_localHalfExtents;
    QMP::Vector3 m_acceleration;
    QMP::Vector3 m_previousVelocity;
    PhysicsActorRecord* m_hitActor = nullptr;
    QMP::Vector3 m_hitVector;
    QMP::Vector3 m_hitLocalPoint;
    void* m_hitter = nullptr;
};
