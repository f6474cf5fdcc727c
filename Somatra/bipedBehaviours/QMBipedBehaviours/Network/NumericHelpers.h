#pragma once

// Small numeric helpers shared by several biped modules. They take the
// network's scales and directions as values, so that they stand apart from
// the root module's data.

#include "QMP/Matrix34.h"
#include "QMP/Vector3.h"

#include <cstdint>

namespace QMBipedBehaviours {

// The smallest normal float: a length below it counts as no length.
inline constexpr float kSmallestNormal = 1.1754944e-38f;

// The x axis, the limbs' and the body's reference direction.
inline constexpr QMP::Vector3 kXAxis(1.0f, 0.0f, 0.0f);

// v scaled to unit length, or `fallback` when v has no usable length (zero,
// denormal or not a number).
inline QMP::Vector3 unitOr(const QMP::Vector3& v, const QMP::Vector3& fallback = QMP::Vector3(1.0f, 0.0f, 0.0f))
{
    const float length = v.magnitude();
    if (!(length >= kSmallestNormal))
        return fallback;
    return v * (1.0f / length);
}

// Folds an acceleration back below the limit A = 20 · lengthScale /
// timeScale²: above it, v becomes v · max(0, (2A - |v|) / |v|), so a vector
// just above the limit shrinks and one of 2A or more becomes zero; answers
// whether it folded.
bool foldExcessAcceleration(float lengthScale, float timeScale, QMP::Vector3& ioVector);

// With T = timeScale, d = downDirection (unit) and V = d·(v·d), the part of
// the value v along d: s = (v·d) / gravityMagnitude clamped to [1e-6, 1],
// w = 5·s / T, Y = 1 + dt·w + (dt·w)²/2, Z = 1 + dt/(T/2) + (dt/(T/2))²/2
// (second-order exponentials), and the answer V + (v + (u - v)/Z - V)/Y for
// the target u.
QMP::Vector3 filterAgainstGravity(const QMP::Vector3& downDirection, float gravityMagnitude, float timeScale,
                                  const QMP::Vector3& target, const QMP::Vector3& value, float dt);

// With R = √6·b / (t/2): outTriple = (b, a, min(max(1, R), e/t)); when
// R·t/2 is at most `threshold` the answer is 0; otherwise, with m = min(1, R)
// and J = (1 - a)/a, outTriple.y becomes c / (m + (J + 1)·c) and the answer
// is m² / (J + m) (small terms keep the divisions finite).
float computeResponseParameters(QMP::Vector3& outTriple, float a, float b, float t, float c, float threshold,
                                float e);

// The spine's frame: the direction from the root's translation to the end's
// ((1, 0, 0) and length 0 when they coincide), outHeight = that length plus
// `heightOffset`, outFrame = the root transform turned by the shortest
// rotation that takes its y axis onto the direction.
void computeSpineFrame(QMP::Matrix34& outFrame, float& outHeight, float heightOffset,
                       const QMP::Matrix34& spineRoot, const QMP::Matrix34& spineEnd);

// The mean of `count` transforms (the arms' or legs' reference ends): the
// sum of their axes made orthonormal, the mean of their translations. No
// transforms, or axes that cancel out, give the identity rotation (and, with
// none, a zero translation), never the NaN of normalising a zero matrix.
void averageTransform(QMP::Matrix34& outMean, const QMP::Matrix34* transforms, uint32_t count);

} // namespace QMBipedBehaviours
