#pragma once

// SR::GravityCompensation: the body's gravity compensation, made with the
// body for its limbs. Each step it measures the rig's mass distribution,
// shares the body's weight among the supporting limbs, walks every limb chain
// from the free ends towards the supports and applies at every controlled
// joint a torque pair that cancels the gravity torque of what the joint
// holds. It also leaves one load multiplier per chain joint in each limb
// (`jointWeights`) for the limb's drives.

#include "QMP/Vector3.h"

#include <cstdint>

namespace KR {
class PhysicsRig;
}

namespace SR {

class Limb;

struct GravityCompensation
{
    static constexpr uint32_t kMaxLimbs = 32;
    // The pass works on stack records: one per rig part (a rig of up to 64
    // joints has up to 65 parts); a rig with more parts is not compensated.
    static constexpr uint32_t kMaxParts = 65;

    // One rig part in a pass: the part together with the load that has
    // reached it so far.
    struct PartRecord
    {
        QMP::Vector3 weightedPosition; // augmented centre of mass x augmented mass
        QMP::Vector3 torque;
        float augmentedMass = 0.0f;
        float mass = 0.0f;
        bool baseOfSupport = false;
    };

    struct LimbData
    {
        uint32_t* parts = nullptr; // rig part index per chain part
        uint32_t numParts = 0;
        float gravityBlend = 0.0f;
        float supportWeight = 1.0f;
        float loadFactor = 1.0f;
        uint8_t supporting = 0;
        uint8_t supportGroup = 0;
        // Set by the behaviour network while the limb's parts are to collide
        // with the rest of the body.
        uint8_t selfCollision = 0;
    };

    uint32_t limbOrder[kMaxLimbs];
    QMP::Vector3 gravity;
    QMP::Vector3 supportOffset;
    QMP::Vector3 centreOfMass;
    LimbData* limbData = nullptr;
    uint32_t numLimbs = 0;
    float totalAugmentedMass = 0.0f;
    float totalMass = 0.0f;
    Limb* limbs = nullptr;
    int32_t rootLimb = -1;

    // The pass over the rig. `jointOutputFlags` (one per rig joint) names
    // the joints under behaviour control this step: only they get torques.
    // `lengthScale` sizes the footprint and the torque clamp. Negligible
    // gravity does nothing; no non-finite torque reaches the rig.
    // The part of gravity that the supports carry: gravity projected on
    // T = supportOffset + the vertical offset of the mean support position
    // from the centre of mass. A zero offset gives gravity; so does a T of
    // zero length, where the projection has no direction.
    static QMP::Vector3 supportForce(const QMP::Vector3& gravity, const QMP::Vector3& supportOffset,
                                     const QMP::Vector3& meanSupport, const QMP::Vector3& centreOfMass);
    void apply(KR::PhysicsRig& rig, const uint8_t* jointOutputFlags, float lengthScale);
    void applyToLimb(uint32_t limbIndex, KR::PhysicsRig& rig, PartRecord* records, const QMP::Vector3* loads,
                     const uint8_t* jointOutputFlags, float lengthScale);

    // Limb order 0..31, one limb record per limb (part lists from the limbs'
    // chains). False when memory ran out (what was made is freed).
    bool init(Limb* bodyLimbs, uint32_t count);
    void term();
};

} // namespace SR
