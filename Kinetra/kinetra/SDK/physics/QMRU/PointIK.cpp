/*
 * Aims a chain by writing one local joint rotation at a time straight into the caller's joint
 * array. The solve loop recomputes the pivot from the rotations written so far, the step turns the
 * running state into a fraction for that joint, and the joint turn applies it and reports how much
 * was really achieved. That report lowers the remaining correction, while unspent weight is
 * carried to later steps. The pivot in the context must be refreshed before each step, because
 * turning one joint moves those after it.
 */
#include "QMRU/PointIK.h"

#include "QMP/Assert.h"

#include "QMRU/DebugDraw.h"
#include "QMRU/IKRecords.h"
#include "QMRU/internal/IKMaths.h"

#include <algorithm>
#include <cmath>

namespace QMRU::PointIK {

namespace {

using internal::blend;
using internal::normalised;
using internal::normalisedOr;

const QMP::Vector3 kZero{0.0f, 0.0f, 0.0f};
const QMP::Vector3 kWhite{1.0f, 1.0f, 1.0f};

// The joint at chain position i as (its position, its parent's rotation).
PosQuat pivotAt(const PosQuat& rootPivot, const PosQuat* joints, const uint32_t* chain, uint32_t i)
{
    // The pivot carries the parent's rotation, not the joint's own, so it stays valid while joint
    // i itself is turned but is stale once an earlier joint changes. For i = 0 the root pivot is
    // returned as it is.
    PosQuat pivot = rootPivot;
    for (uint32_t k = 0; k < i; ++k)
    {
        const QMP::Quat rotation = pivot.q * joints[chain[k]].q;
        pivot = {pivot.t + rotation.rotateVector(joints[chain[k + 1]].t), rotation};
    }
    return pivot;
}

// The end joint's world transform, from the pivot of chain position i.
PosQuat endFrom(const StepContext& c, uint32_t i, const PosQuat& pivot)
{
    PosQuat world{pivot.t, pivot.q * c.joints[c.chain[i]].q};
    for (uint32_t k = i + 1; k < c.chainLength; ++k)
        world = GeomUtils::compose(world, c.joints[c.chain[k]]);
    return world;
}

// The turn about the direction n (not normalised) that takes w back to the
// bearing of v about it.
QMP::Quat turnAbout(const QMP::Vector3& n, const QMP::Vector3& v, const QMP::Vector3& w)
{
    const float alpha = v.dot(n.cross(w));
    const float beta = v.dot(n.cross(n.cross(w)));
    QMP::Quat q{-alpha * n.x, -alpha * n.y, -alpha * n.z, beta - std::sqrt(alpha * alpha + beta * beta)};
    return normalised(q);
}

// Distance between two unit quaternions, from 0 to sqrt(2). The absolute dot makes q and -q count
// as the same rotation, and the max keeps rounding from giving the root a negative argument.
float chord(const QMP::Quat& a, const QMP::Quat& b)
{
    return std::sqrt(std::max(0.0f, 2.0f * (1.0f - std::fabs(a.dot(b)))));
}

} // namespace

float rotateJoint(const StepContext& c, uint32_t position, float fraction)
{
    const uint32_t j = c.chain[position];
    const IKJointParams& joint = c.params->jointParams[j];
    if (fraction == 0.0f || joint.weight == 0.0f || joint.byteH == 0)
        return 0.0f;
    const float t = fraction;
    const QMP::Quat identity = QMP::Quat::identity();

    const PosQuat end = endFrom(c, position, c.pivot);
    const QMP::Vector3 p = c.pivot.t;
    const QMP::Vector3 e = end.t;
    const QMP::Vector3 d = normalisedOr(end.q.rotateVector(c.params->pointingVector), kZero);

    // The aim point: the farther meeting of the forward aim ray with the
    // sphere through the target about the joint (or the ray's point nearest
    // the joint when the sphere does not reach the ray).
    const QMP::Vector3 m = e - p;
    const float b = m.dot(d);
    const QMP::Vector3 toTarget = c.target - p;
    const float r2 = toTarget.magnitudeSquared();
    const float m2 = m.magnitudeSquared();
    // Raises the sphere's radius just enough to touch the ray, so s is never negative. With m2 =
    // 4, r2 = 1 and b = -1, rEff2 is 3 and s = 1, the nearest point; with b = 1, rEff2 is 4 and s
    // = 0, the ray's start.
    const float rEff2 = b < 0.0f ? std::max(r2, m2 - b * b) : std::max(r2, m2);
    const float s = -b + std::sqrt(std::max(0.0f, b * b - m2 + rEff2));
    const QMP::Vector3 aim = e + d * s;

    QMP::Quat full;
    full.forRotation(aim - p, toTarget);
    const QMP::Quat rMin = blend(identity, full, t);

    QMP::Quat r = rMin;
    // With the target on the joint there is no direction to level or swivel about, so r stays the
    // minimal turn.
    if (r2 > 1e-12f)
    {
        if (c.params->useUpVector)
        {
            const QMP::Vector3 u = c.params->upVector;
            const QMP::Vector3 h = end.q.rotateVector(c.side);
            const float inverseDistance = 1.0f / std::sqrt(r2);
            const QMP::Vector3 dir = toTarget * inverseDistance;
            const QMP::Vector3 a = (aim - p) * inverseDistance;
            QMP::Quat level;
            level.forRotation(h, h - u * h.dot(u));
            const QMP::Vector3 v = level.conjugate().rotateVector(dir);
            const float alpha = v.dot(u.cross(a));
            const float beta = v.dot(u.cross(u.cross(a)));
            const QMP::Quat heading =
                normalised({-alpha * u.x, -alpha * u.y, -alpha * u.z, beta - std::sqrt(alpha * alpha + beta * beta)});
            const QMP::Vector3 x = heading.conjugate().rotateVector(v);
            QMP::Quat tilt;
            tilt.forRotation(a, x);
            // Applied right to left: tilt takes a to x, heading takes x to v, and level takes v to
            // the target direction. Each factor is blended on its own, so only at t = 1 do they
            // surely chain into the whole turn.
            r = blend(identity, level, t) * blend(identity, heading, t) * blend(identity, tilt, t);
        }
        else if (!c.params->keepRotationMinimal)
        {
            const QMP::Vector3 v = e - p;
            const QMP::Quat q = turnAbout(toTarget, v, rMin.rotateVector(v));
            // The extra turn is about the target direction, so at t = 1 it leaves the aim on the
            // target and changes only the roll around that line.
            r = blend(rMin, q * rMin, t);
        }
    }

    // The wanted local rotation: r applied in the joint's parent frame.
    const QMP::Quat q = c.joints[j].q;
    // The joint's world rotation is pivot.q * q, so the world turn r is conjugated by pivot.q to
    // act on the local rotation.
    const QMP::Quat wanted = normalised(c.pivot.q.conjugate() * r * c.pivot.q * q);
    QMP::Quat result = wanted;

    if (joint.isHinge)
    {
        // Keep only the turn about the hinge (in the joint's own frame),
        // fading it out as the wanted axis leaves the hinge.
        const QMP::Quat delta = q.conjugate() * wanted;
        const QMP::Vector3 axis = normalisedOr(joint.hingeAxis, {1.0f, 0.0f, 0.0f});
        const QMP::Vector3 deltaAxis{delta.x, delta.y, delta.z};
        const float along = axis.dot(deltaAxis);
        QMP::Quat twist = normalised({axis.x * along, axis.y * along, axis.z * along, delta.w});
        float cosine = 1.0f;
        // For a nearly zero turn the axis is mostly rounding noise, so the cosine stays 1 and no
        // fade is applied.
        if (delta.w * delta.w < 1.0f - 1e-6f)
        {
            const float length = deltaAxis.magnitude();
            cosine = length > 0.0f ? along / length : 1.0f;
        }
        // A cosine of 0.1 keeps half of the twist, and one of 0 keeps none.
        if (std::fabs(cosine) < 0.2f)
            twist = normalised(blend(identity, twist, std::fabs(cosine) / 0.2f));
        result = normalised(q * twist);
    }

    if (isViolated(joint, result, 1.0f) != 0)
    {
        JointLimits::Params limits = joint.limits;
        const float centre = (limits.lowerTwist + limits.upperTwist) * 0.5f;
        const float half = std::max(0.0f, (limits.upperTwist - limits.lowerTwist) * 0.5f);
        // An inverted range collapses to its middle: lower 0.5 and upper 0.1 both become 0.3. An
        // ordered range keeps its bounds, apart from rounding.
        limits.lowerTwist = centre - half;
        limits.upperTwist = centre + half;
        limits.swingLimit1 = std::max(0.0f, limits.swingLimit1);
        limits.swingLimit2 = std::max(0.0f, limits.swingLimit2);
        limits.lowerSwing1 = -limits.swingLimit1;
        limits.lowerSwing2 = -limits.swingLimit2;
        limits.reserved = joint.scalarG;
        // The current rotation q is the reference and must lie inside the limits; the joint then
        // stops part of the way to the wanted rotation. The flags are ignored because the progress
        // is measured from the result below.
        JointLimits::clampByInterpolation(limits, q, result, 0.1f, nullptr);
    }
    c.joints[j].q = result;

    float achieved = 0.0f;
    const float c0 = chord(wanted, q);
    // If limits or the hinge leave half of the chord to go, a request of 0.5 reports 0.25. A
    // result farther from the wanted rotation than q was reports 0, and so does a step that wanted
    // no turn.
    if (c0 > 0.0f)
        achieved = t * std::max(0.0f, 1.0f - chord(wanted, result) / c0);

    if (c.debugDraw)
    {
        const PosQuat after = endFrom(c, position, c.pivot);
        const QMP::Vector3 pointing = normalisedOr(after.q.rotateVector(c.params->pointingVector), kZero);
        const float distance = (c.target - after.t).magnitude();
        c.debugDraw->drawDashedLine(after.t, after.t + pointing * distance, 0.025f, kWhite);
        c.debugDraw->drawPoint(c.target, 0.05f, kWhite);
    }
    return achieved;
}

int stepJoint(const StepContext& c, uint32_t position, State& state)
{
    const IKJointParams& joint = c.params->jointParams[c.chain[position]];
    const float w = joint.weight + state.carry;
    float applied = 0.0f;
    if (joint.byteH != 0)
    {
        // The weight is a share of the initial error, while the joint turn takes a fraction of
        // what is left. With w = 0.25 and 0.5 remaining it requests 0.5; fully achieved, that
        // applies 0.25 and leaves 0.25.
        const float requested = state.remaining > 0.0f ? std::min(1.0f, w / state.remaining) : 1.0f;
        applied = rotateJoint(c, position, requested) * state.remaining;
    }
    const float others = static_cast<float>(c.chainLength) - 1.0f;
    // A chain of one joint has nobody to hand weight to, and the test avoids dividing by zero. In
    // a chain of three, 0.5 of unspent weight adds 0.25 to the carry. A disabled joint passes on
    // its weight this way too.
    if (std::fabs(others) >= 1e-6f)
        state.carry += std::min(1.0f, std::max(0.0f, w - applied)) / others;
    state.remaining = std::max(0.0f, state.remaining - applied);
    return state.remaining < 1e-4f ? 1 : 0;
}

void solve(const Params& params, PosQuat* joints, const uint32_t* chain, uint32_t chainLength,
           const QMP::Vector3& target, const PosQuat* rootParent, DebugDraw* debugDraw)
{
    if (chainLength == 0)
        return;
    QMP_ASSERT(params.jointParams != nullptr, "the point IK needs the joint records of its %u joints", chainLength);
    const PosQuat& root = joints[chain[0]];
    const PosQuat rootPivot = rootParent ? PosQuat{rootParent->t + rootParent->q.rotateVector(root.t), rootParent->q}
                                         : PosQuat{root.t, QMP::Quat::identity()};

    StepContext context{&params, joints, chain, chainLength, target, {}, rootPivot, debugDraw};
    // The side vector, fixed in the end joint's frame, that the up-vector
    // form keeps level.
    const QMP::Quat endRotation = endFrom(context, 0, rootPivot).q;
    // Taken once, before any joint turns, so that all steps level the same vector.
    context.side = endRotation.conjugate().rotateVector(params.upVector).cross(params.pointingVector);

    State state;
    for (uint32_t i = 0; i < chainLength; ++i)
    {
        context.pivot = pivotAt(rootPivot, joints, chain, i);
        if (stepJoint(context, i, state) != 0)
            return;
    }
    // The state continues from the first pass, so this one spends only what is left; the end joint
    // is stepped twice in a row.
    for (uint32_t i = chainLength; i-- > 0;)
    {
        context.pivot = pivotAt(rootPivot, joints, chain, i);
        if (stepJoint(context, i, state) != 0)
            return;
    }
}

} // namespace QMRU::PointIK
