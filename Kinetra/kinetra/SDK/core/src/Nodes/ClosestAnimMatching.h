#pragma once

// The matching arithmetic of the closest-anim node: scoring a candidate
// clip's start pose against the character's last pose, fitting the heading
// that best lines the candidate up, choosing the best candidate, and easing
// the heading offset out over the first part of the chosen clip.
//
// Joint arrays are in comparison-slot order: one position, attitude and
// weight per matched joint.

#include "KR/Dispatcher.h"
#include "QMP/Quat.h"
#include "QMP/Vector3.h"

#include <cstdint>

namespace KR {

// Weights of one matched joint: w (1 - b) s_p for position error and
// w b s_q for attitude error.
struct ClosestAnimWeights
{
    float positionScale = 1.0f;
    float attitudeScale = 1.0f;
    float attitudeShare = 0.5f; // b
};

// Sum over joints of wp |pa - pb|^2 + wq (1 - |qa . qb|)^2.
float scoreClosestAnimFrame(const QMP::Vector3* currentPos, const QMP::Quat* currentAtt,
                            const QMP::Vector3* candidatePos, const QMP::Quat* candidateAtt, const float* jointWeights,
                            uint32_t count, const ClosestAnimWeights& weights);

// The index of the lowest score; the earlier candidate on equal scores.
// count must be at least 1.
uint32_t pickClosestAnimCandidate(const float* scores, uint32_t count);

// Running sums of the heading fit, accumulated frame by frame: positions in
// the X-Z plane, weighted by the joints' raw weights.
struct ClosestAnimHeadingSums
{
    float cross = 0.0f; // S_c
    float dot = 0.0f;   // S_d
    float norm = 0.0f;  // S_n
    void add(const QMP::Vector3* currentPos, const QMP::Vector3* candidatePos, const float* jointWeights,
             uint32_t count);
};

// The half-angle rotation about Y that best turns the candidate onto the
// current pose, or the identity when the fit is degenerate or the rotation's
// |w| is below `threshold` (a turn beyond the limit is dropped, not clamped).
QMP::Quat fitClosestAnimHeading(const ClosestAnimHeadingSums& sums, float threshold);

// The offset the node eases out: the fitted rotation's angle about `upAxis`.
inline QMP::Quat closestAnimHeadingOffset(const QMP::Quat& fitted, const QMP::Vector3& upAxis)
{
    return {upAxis.x * fitted.y, upAxis.y * fitted.y, upAxis.z * fitted.y, fitted.w};
}

// Eased progress of the offset at the child's current and previous real
// times; the whole offset at once (1 and 0) when the ease span
// (fraction x track duration) is below 1e-4 or the child wrapped.
struct ClosestAnimEase
{
    float current;
    float previous;
};
ClosestAnimEase closestAnimEase(float currentReal, float previousReal, float offsetFraction, float trackDuration);

// The offset still to come at progress e: from `offset` (e 0) to the
// identity (e 1), by the runtime's fast shorter-arc interpolation.
QMP::Quat closestAnimRemainingOffset(const QMP::Quat& offset, float e);
// The part of the offset applied between progress e0 and e1.
QMP::Quat closestAnimAppliedOffset(const QMP::Quat& offset, float e0, float e1);

struct ClosestAnimOffsetState
{
    QMP::Quat heading = QMP::Quat::identity();
    float offsetFraction = 0.0f;
    bool done = true;
};

// The child's trajectory delta with this frame's share of the heading offset:
// attitude input * applied(e(p), e(c)), position turned by the remaining
// offset R(e(c)). Passes the input through once done.
void applyClosestAnimTrajectoryOffset(QMP::Vector3* outPosition, QMP::Quat* outAttitude, bool* outFilteredOut,
                                      const QMP::Vector3& inPosition, const QMP::Quat& inAttitude,
                                      bool inFilteredOut, float trackDuration, float currentReal,
                                      float previousReal, const ClosestAnimOffsetState& state);

// True when the transform stage has nothing left to blend: the ease span is
// at most 1e-4, the child wrapped, or its previous time has passed the span.
bool closestAnimOffsetFinished(float currentReal, float previousReal, float offsetFraction, float trackDuration);

} // namespace KR

namespace KR {

struct AttribDataClosestAnimState;
// The offset fields of a state attribute (type 40): heading x, y, z, w and
// the offset fraction in its five words, done in its first flag byte.
ClosestAnimOffsetState readClosestAnimState(const AttribDataClosestAnimState& state);

// Task 145: 0 child's trajectory delta, 1 output delta, 2 child's sync event
// track, 3 child's time position, 4 the node's state.
void TaskClosestAnimTrajectoryDelta(Dispatcher::TaskParameters* p);

} // namespace KR
