#pragma once

// The punch bag's hit target for the fighting routines: it aims at the
// chain's hanging point, and while the player holds the bag it answers the
// step-indexed questions (target point, frame, hit direction) from a
// prediction of the bag's swing up to 89 steps ahead. While the bag is not
// held, or before the first prediction, the answers are the live ones of the
// base. Main thread.

#include "DynamicObject/HittableObject.h"
#include "PhysicsValues.h"

#include "TavArray.h"

#include "QMP/Vector3.h"

#include <cstdint>

class PunchBag;

// One step of the predicted swing: the bag relative to the hanging point,
// its velocity relative to the handle, and a frame built from its direction
// of motion (rows: side, f x side, forward f, (0, 0, 0, 1)).
struct SwingSample {
    QMP::Vector3 offset;
    QMP::Vector3 velocity;
    QMP::Vector3 pose[4];
};

class PunchBagHittable final : public HittableObject {
public:
    static constexpr uint32_t kSampleCount = 90;

    PunchBagHittable(PunchBag* owner, const HittableData* data);
    ~PunchBagHittable() override;

    // The hanging point.
    QMP::Vector3 GetCentreOfMass() const override;
    QMP::Vector3 GetTargetPoint(int32_t step) const override;
    PhysicsMatrix GetPartTransform(int32_t step) const override;
    QMP::Vector3 GetHorizontalHitDirection(int32_t step, const QMP::Vector3& a, const QMP::Vector3& b) const override;
    // The centre of the hit actor's world bounds, w 1.
    QMP::Vector3 GetBoundsCentre() const override;
    // Rebuilds the prediction with the handle's velocity.
    void UpdateMotion(float dt) override;
    // The bag's size, whatever its shapes: (0.28, 0.5, 0.28, 0).
    QMP::Vector3 GetLocalHalfExtents() const override;

    // Empties `table` and fills up to `count` samples (at most its capacity,
    // which it never grows): the observed state, then predictions each `dt`
    // after the last, driven by gravity less `extra` / dt.
    void PredictSwing(float dt, const PhysicsVec3& extra, const PhysicsVec3& handleVelocity,
                      uint32_t count, TavArray<SwingSample>& table) const;
    // The same from a given start (offset from the hanging point, velocity
    // relative to the handle), for any pendulum.
    static void PredictSwingFrom(float dt, float gravityY, float linearDamping, const PhysicsVec3& offset,
                                 const PhysicsVec3& velocity, const PhysicsVec3& extra,
                                 const PhysicsVec3& handleVelocity, uint32_t count,
                                 TavArray<SwingSample>& table);
    // The prediction's speed factor for a speed in m/s (0.8 from 8 m/s).
    static float SpeedFactor(float speed);

    const TavArray<SwingSample>& GetTable() const { return m_table; }

private:
    // The sample the predicted answers read; null while they fall back.
    const SwingSample* PredictedSample(int32_t step) const;

    PunchBag* m_bag = nullptr;
    TavArray<SwingSample> m_table;
};
