#pragma once

// Geometry of the uneven-terrain leg solve that needs no solver: a foot's
// joint chain in world space with its contact point, its alignment to the
// sensed ground, the projection of its contact point onto its own ground
// plane, and the distance along `up` that brings a leg's end within reach.
// All world space; nothing allocates.

#include "QMP/Matrix34.h"
#include "QMP/Quat.h"
#include "QMP/Vector3.h"

#include <cstdint>

namespace KR {

// p transformed by m (rows as axes, translation added); w = 0.
QMP::Vector3 terrainTransformPoint(const QMP::Matrix34& m, const QMP::Vector3& p);
// p rotated by m's axes; w = 0.
QMP::Vector3 terrainRotatePoint(const QMP::Matrix34& m, const QMP::Vector3& p);
// p expressed in m: ((p - T)·X, ·Y, ·Z); w = 0.
QMP::Vector3 terrainExpressPoint(const QMP::Matrix34& m, const QMP::Vector3& p);

struct TerrainFootChain
{
    static constexpr uint32_t kMaxJoints = 3;

    QMP::Matrix34 m_parentTransform;            // the knee, world
    QMP::Matrix34 m_jointTransforms[kMaxJoints]; // world; the first is the ankle
    QMP::Vector3 m_contactPoint;                // world
    QMP::Vector3 m_contactPointAnkle;           // in the ankle transform
    uint32_t m_numJoints = 1;
    int32_t m_parentIndex = -1;
    uint32_t m_jointIndices[kMaxJoints] = {};

    QMP::Matrix34& ankle() { return m_jointTransforms[0]; }
    const QMP::Matrix34& ankle() const { return m_jointTransforms[0]; }

    QMP::Vector3 averageJointPosition() const;
    // Stores `point` (world) and its expression in the ankle transform.
    void setContactPoint(const QMP::Vector3& point);
    // World contact point from the ankle-space one and the ankle transform.
    void updateContactPoint();
    // Tilts the ankle about its contact point toward the ground `normal`
    // (rotation from `up`; a tilt whose cosine is below `cosIgnore` is
    // dropped, one below `cosClamp` is clamped to it), then applies `tilt`
    // (the root tilt) and moves the ankle so the contact point lands on
    // `target` plus its animated height `contact - projected` measured
    // perpendicular to the tilted ground.
    void alignToGround(const QMP::Vector3& up, const QMP::Quat& tilt, const QMP::Vector3& target,
                       const QMP::Vector3& normal, const QMP::Vector3& projected, float cosClamp, float cosIgnore);
    // The point under the contact point on the foot's own ground plane (the
    // foot's tilt against `animatedAnkle` applied to `up`), `height` being the
    // animated contact height; outputs the point and that plane's normal.
    void projectOntoGround(const QMP::Vector3& up, const QMP::Matrix34& animatedAnkle, float height,
                           QMP::Vector3& outPoint, QMP::Vector3& outNormal) const;
};

// The signed distance t along `up` that brings a point at `hip - d` to the
// distance `reach` from `hip` (|d + t·up| = reach), the root with the smaller
// magnitude; 0 when already within reach (|d|² - reach² ≤ 0.0001) or when no
// such point exists.
float terrainDistanceToReach(const QMP::Vector3& d, const QMP::Vector3& up, float reach);
// The hips drop of one leg: terrainDistanceToReach held within half the reach
// either way, so that a hip never moves by more than half its leg's reach.
float terrainHipDrop(const QMP::Vector3& d, const QMP::Vector3& up, float reach);

} // namespace KR
