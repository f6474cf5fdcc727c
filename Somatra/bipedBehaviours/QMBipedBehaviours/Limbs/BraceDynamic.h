#pragma once

// The collision model of a brace: the body (origin), the bracing limb's end
// and the approaching object as three masses meeting along the contact
// normal, and how far or how fast the limb should give. One per brace module
// instance; the brace logic fills its vectors.

#include "QMP/Vector3.h"

namespace QMBipedBehaviours {

struct alignas(16) BraceDynamic
{
    // massC the body's half mass, massA the limb's, massB the object's; the
    // reach limit 10.
    void initialise(float inMassC, float inMassA, float inMassB);
    // The common centre of the body and the limb end (weighted by their half
    // masses) into weightedPointA, and the end (vectorB) and the object
    // (vectorC) relative to it.
    void setPositions(const QMP::Vector3& origin, const QMP::Vector3& end, const QMP::Vector3& object);
    // The same for the velocities: weightedPointB, vectorA (end), vectorD
    // (object).
    void setVelocities(const QMP::Vector3& origin, const QMP::Vector3& end, const QMP::Vector3& object);
    // The time (0 or more) at which the limb's end, pushed out along the
    // normal with the given velocity, meets the object.
    float solve(const QMP::Vector3& normal, const QMP::Vector3& velocity) const;
    // A root of the impact quadratic, or 0 when it has none.
    float solveQuadratic(const QMP::Vector3& normal, float reducedMass, float energy, float direction,
                         const QMP::Vector3& velocity) const;
    // How much heavier the object makes the brace: at least 1.
    float massFactor() const;

    float braceLimit = 0.0f;  // the longest reach
    float braceOffset = 0.0f; // the shortest reach
    QMP::Vector3 vectorA;
    QMP::Vector3 vectorB;
    QMP::Vector3 vectorC;
    QMP::Vector3 vectorD;
    QMP::Vector3 weightedPointA;
    QMP::Vector3 weightedPointB;
    float massA = 0.0f;
    float massB = 0.0f;
    float massC = 0.0f;
};

} // namespace QMBipedBehaviours
