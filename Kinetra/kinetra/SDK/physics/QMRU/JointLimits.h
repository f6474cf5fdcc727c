#pragma once

// Twist-swing joint limits of the IK utilities.
//
// A joint rotation q (child relative to parent) is taken into the limit frame
// as conj(frame) * q * offset and back as frame * q * conj(offset). There it is
// split as q = swing * twist, the twist about x and the swing about an axis in
// the y-z plane, and described by three quarter-angle tangents:
//   twist  tau = -tan(alpha / 4) for a twist by alpha about x;
//   swing  (swing1, swing2) = tan(beta / 4) * (a.z, -a.y) for a swing by beta
//          about (0, a.y, a.z).
// The twist is limited to [lowerTwist, upperTwist]; the swing pair to the
// ellipse with semi-axes swingLimit1 and swingLimit2.
//
// Results are flag words: bit 0 (1) the twist was limited, bit 1 (2) the
// swing was limited; 0 means q is exactly as it was passed in.

#include "QMP/Quat.h"
#include "QMP/Vpu.h"

#include <cstdint>

namespace QMRU::JointLimits {

inline constexpr uint32_t kTwistLimited = 1;
inline constexpr uint32_t kSwingLimited = 2;

// The limit record (64 bytes, part of the IK joint records), with the
// defaults of a newly initialised joint.
struct Params
{
    QMP::Quat frame = QMP::Quat::identity();  // limit frame on the parent side
    QMP::Quat offset = QMP::Quat::identity(); // limit frame on the child side
    float lowerTwist = -1.0f;
    float lowerSwing1 = 0.0f; // lower swing limits: kept, not read by the clamps
    float lowerSwing2 = 0.0f;
    float spare = 0.0f;
    float upperTwist = 1.0f;
    float swingLimit1 = 1.0f; // swing ellipse semi-axis for swing1
    float swingLimit2 = 1.0f; // swing ellipse semi-axis for swing2
    float reserved = 0.0f;
};
static_assert(sizeof(Params) == 64);

struct TwistSwing
{
    float twist = 0.0f;
    float swing1 = 0.0f;
    float swing2 = 0.0f;
};

// q (in the limit frame) as twist and swing parameters. q and -q give the same
// parameters. A half-turn swing (x^2 + w^2 <= 1.2e-7) has twist 0.
TwistSwing decompose(const QMP::Quat& q);
// The rotation with the given parameters (w >= 0 for parameters in [-1, 1]).
QMP::Quat compose(const TwistSwing& params);

// Clamps q, already in the limit frame, into the limits. With no flag raised q
// is left bit for bit as it was and 0 is answered; otherwise q is rebuilt from
// the clamped parameters.
//  - The twist is clamped to [lowerTwist, upperTwist] (flag 1).
//  - Both semi-axes at least 0.001: a swing pair outside the ellipse is
//    replaced by the nearest point of the ellipse (flag 2).
//  - Either semi-axis below 0.001: each swing parameter whose magnitude is
//    above 1e-6 is clamped to plus or minus its own semi-axis (flag 2 when it
//    changes).
//  - Both semi-axes exactly 0: the joint is a hinge and its swing is locked.
//    Any swing is removed (flag 2 when a swing parameter was not 0), whether
//    or not the twist was limited in the same call. The limb IK and the rig's
//    clamp both set a hinge up this way, so a free swing is never meant.
uint32_t clampSimple(const Params& params, QMP::Quat& q);

// clampSimple in the joint's own frame: local = conj(frame) * q * offset is
// clamped and, when anything was clamped, q = frame * local * conj(offset).
// With result 0 q is not written.
uint32_t clamp(const Params& params, QMP::Quat& q);

// Which limits q (in the limit frame) lies outside, as flags: 1 twist outside
// [lowerTwist, upperTwist]; 2 swing outside the ellipse (both semi-axes at
// least 0.001) or a component of magnitude above 1e-6 beyond its semi-axis
// (either semi-axis below 0.001). Both semi-axes exactly 0: no swing
// violation (the clamps strip such a swing instead; see clampSimple).
uint32_t isViolatedSimple(const Params& params, const QMP::Quat& q);

// How far q (in the limit frame) lies towards or beyond its limits: 0 at the
// centre, 1 on one component's limit, growing outside. The sum of
//  - the twist term t^2, t = |twist - centre| / half-range (only when the
//    half-range is above 1e-6); inside the range t is first remapped by a
//    curve that keeps 0 at 0 and 1 at 1 and, for a small smoothness, stays
//    near 0 until close to the limit (smoothness clamped to [1e-5, 0.99]; near
//    1 it is almost linear);
//  - (swing1 / swingLimit1)^2 and (swing2 / swingLimit2)^2, each only when its
//    semi-axis is above 1e-6.
float degreeOfViolationSimple(const Params& params, const QMP::Quat& q, float smoothness);

// Clamps q by moving it back along the quick-slerp path from reference (which
// must lie inside the limits) to q: ten bisection steps find the largest
// fraction whose rotation is inside; q becomes that rotation and the fraction
// goes to outFraction (when given). q inside the limits: fraction 1, result
// 0, q unchanged. Both swing limits 0: clampSimple(q), fraction not written.
// Smoothness 0 uses the hard test (isViolatedSimple, result its flags); any
// other smoothness counts a rotation as violating when its
// degreeOfViolationSimple is above 1 (result 3).
uint32_t clampByInterpolationSimple(const Params& params, const QMP::Quat& reference, QMP::Quat& q, float smoothness,
                                    float* outFraction);
// The same in the joint's own frame (reference and q taken into the limit
// frame and q back; q not written with result 0).
uint32_t clampByInterpolation(const Params& params, const QMP::Quat& reference, QMP::Quat& q, float smoothness,
                              float* outFraction);

// Moves q back along the quick-slerp path from reference until the summed
// degree of violation of 20 evenly spaced samples (u = 0, 1/19, ..., 1) would
// pass violationBudget; q becomes the rotation at the interpolated fraction
// where the budget runs out (or the path's end, fraction 1). A hinge (both
// swing limits 0) first loses its swing. The fraction goes to outFraction
// when given; answers the last degree of violation computed.
float limitByAccumulatedViolationSimple(const Params& params, const QMP::Quat& reference, QMP::Quat& q,
                                        float violationBudget, float smoothness, float* outFraction);

// Four limit records side by side, one per lane (structure of arrays). Only
// the upper swings are semi-axes; the lower swings are carried along.
struct Params4
{
    QMP::vpu::QuatMP frame;
    QMP::vpu::QuatMP offset;
    QMP::vpu::vector4_t lowerTwist;
    QMP::vpu::vector4_t lowerSwing1;
    QMP::vpu::vector4_t lowerSwing2;
    QMP::vpu::vector4_t upperTwist;
    QMP::vpu::vector4_t swingLimit1;
    QMP::vpu::vector4_t swingLimit2;

    // Lane `lane` from / to a single record.
    void setLane(int lane, const Params& params);
    Params lane(int lane) const;
};
static_assert(sizeof(Params4) == 224);

// clamp on four lanes at once: lane i of q is clamped against lane i of the
// records in the joint's own frame, with the ellipse projections of all lanes
// made together. Every lane ends exactly as clamp leaves it; lane i's flags go
// to outFlags[i].
void clamp4(uint32_t outFlags[4], const Params4& params, QMP::vpu::QuatMP& q);

// Limits how far q may turn: when |q.w| < minCosHalfAngle, q is pulled toward
// reference (scaled by |q.w| / minCosHalfAngle and blended with the rest of
// the reference) and renormalised; answers 1. Otherwise 0 and q unchanged.
uint32_t clampRotationMagnitude(const QMP::Quat& reference, QMP::Quat& q, float minCosHalfAngle);

} // namespace QMRU::JointLimits
