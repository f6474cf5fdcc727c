#include "QMRU/TwoBoneIK.h"

#include "QMRU/DebugDraw.h"
#include "QMRU/internal/IKMaths.h"

#include <algorithm>
#include <cmath>

namespace QMRU::TwoBoneIK {

namespace {

using internal::aboutAxis;
using internal::across;
using internal::blend;
using internal::normalised;
using internal::normalisedOr;
using internal::swivelAbout;

const QMP::Vector3 kXAxis{1.0f, 0.0f, 0.0f};
const QMP::Vector3 kWhite{1.0f, 1.0f, 1.0f};
constexpr float kTwoPi = 6.2831853f;

// The rotation by 2 atan(t) about the unit hinge h.
QMP::Quat hingeRotation(const QMP::Vector3& h, float t)
{
    return normalised({h.x * t, h.y * t, h.z * t, 1.0f});
}

// The chain from the chain-frame origin, one white line per entry, then a
// cross at `target`.
void drawChain(DebugDraw& draw, const PosQuat* chain, int entries, const QMP::Vector3& target)
{
    PosQuat world{{}, QMP::Quat::identity()};
    for (int i = 0; i < entries; ++i)
    {
        const PosQuat next = GeomUtils::compose(world, chain[i]);
        draw.drawLine(world.t, next.t, kWhite);
        world = next;
    }
    draw.drawPoint(target, 0.04f, kWhite);
}

} // namespace

int solveHingeRotation(const QMP::Vector3& hinge, const QMP::Vector3& lower, const QMP::Vector3& upper,
                       float targetDistance, float maxReachFraction, float& outTanHalfAngle1,
                       float& outTanHalfAngle2, const float* hingeAxisOffset)
{
    const float lowerLength = lower.magnitude();
    if (lowerLength <= 1e-4f)
        return 0;
    const float reach = std::min(targetDistance, (upper.magnitude() + lowerLength) * maxReachFraction);

    const float along = hingeAxisOffset ? *hingeAxisOffset : hinge.dot(lower);
    const QMP::Vector3 p = hinge * along;
    const QMP::Vector3 lowerUnit = normalisedOr(lower, kXAxis);
    const QMP::Vector3 n = normalisedOr(hinge.cross(lowerUnit), kXAxis);
    const QMP::Vector3 m = n.cross(hinge);

    // The lower bone turned by theta about the hinge puts the end at
    // c + s (cos theta m + sin theta n); its distance is the reach when
    // A cos theta + B sin theta = K.
    const QMP::Vector3 c = upper + p;
    const float s = lower.dot(m);
    if (std::fabs(s) < 1e-12f)
        return 0; // the lower bone lies along the hinge: turning it reaches nothing new
    float k = (reach * reach - c.magnitudeSquared() - s * s) / (2.0f * s);
    const float a = upper.dot(m);
    const float b = upper.dot(n);
    const float rangeSquared = a * a + b * b;
    if (k * k > rangeSquared)
        k = std::copysign(std::sqrt(rangeSquared), k); // the nearest reachable distance

    // tan(theta / 2) solves (A + K) t^2 - 2 B t + (K - A) = 0; the roots are
    // taken in the forms that avoid cancellation.
    const float discriminant = std::max(0.0f, 4.0f * (b * b + a * a - k * k));
    const float minusTwoB = -2.0f * b;
    const float sign = minusTwoB >= 0.0f ? 1.0f : -1.0f;
    const float q = -0.5f * (minusTwoB + sign * std::sqrt(discriminant));
    const float aPlusK = a + k;
    auto root = [&](bool useQuotient) {
        if (useQuotient)
            return std::fabs(q) > 0.0f ? (k - a) / q : 0.0f;
        return std::fabs(aPlusK) > 0.0f ? q / aPlusK : 0.0f;
    };
    // Both forms degenerate only when the upper bone lies along the hinge,
    // where every hinge angle gives the same reach: no turn is then taken.
    outTanHalfAngle1 = root(std::fabs(aPlusK) < 1e-6f);
    outTanHalfAngle2 = root(std::fabs(q) >= 1e-6f);
    return 1;
}

void solvePosition(const Params& params, PosQuat chain[4], const PosQuat& endTarget, DebugDraw* debugDraw)
{
    PosQuat& root = chain[0];
    PosQuat& mid = chain[1];
    const PosQuat& end = chain[2];

    const QMP::Vector3 d = endTarget.t - root.t;
    const QMP::Vector3 u = root.q.rotateVector(mid.t);
    const QMP::Vector3 h = root.q.rotateVector(params.hingeAxis);
    const QMP::Vector3 l = (root.q * mid.q).rotateVector(end.t);

    QMP::Quat qh = QMP::Quat::identity();
    float t1 = 0.0f;
    float t2 = 0.0f;
    if (solveHingeRotation(h, l, u, d.magnitude(), params.maxReachFraction, t1, t2,
                           params.useHingeAxisOffset ? &params.hingeAxisOffset : nullptr))
    {
        // The smaller rotation first (a tie takes the second root).
        const float t = std::fabs(t1) >= std::fabs(t2) ? t2 : t1;
        const float tAlternative = std::fabs(t1) >= std::fabs(t2) ? t1 : t2;
        qh = hingeRotation(h, t);

        if (params.useHingeLimits)
        {
            if (params.minBendTanHalfAngle == 0.0f)
            {
                if (h.dot(u.cross(qh.rotateVector(l))) < 0.0f)
                    qh = hingeRotation(h, tAlternative);
            }
            else
            {
                const QMP::Vector3 pu = across(u, h);
                const QMP::Vector3 pl = across(qh.rotateVector(l), h);
                if (pu.magnitudeSquared() >= 1e-12f && pl.magnitudeSquared() >= 1e-12f)
                {
                    const QMP::Vector3 nu = normalisedOr(pu, kXAxis);
                    const QMP::Vector3 nl = normalisedOr(pl, kXAxis);
                    // The tangent of half the bend, sin / (1 + cos): the same
                    // as sqrt((1 - c) / (1 + c)) without its loss of precision
                    // near a straight chain; capped as for c = -0.9999.
                    const QMP::Vector3 sine = nu.cross(nl);
                    const float cosine = std::clamp(nu.dot(nl), -0.9999f, 1.0f);
                    float bend = nu.dot(nl) < -0.9999f ? std::sqrt((1.0f - cosine) / (1.0f + cosine))
                                                       : sine.magnitude() / (1.0f + cosine);
                    if (sine.dot(h) < 0.0f)
                        bend = -bend;
                    if (std::fabs(bend) < params.minBendTanHalfAngle)
                    {
                        // Straighten the projected lower bone onto the upper,
                        // then bend it by the minimum the positive way.
                        const float turn = 2.0f * (std::atan(params.minBendTanHalfAngle) - std::atan(bend));
                        qh = normalised(aboutAxis(h, turn) * qh);
                    }
                    else if (bend < -params.minBendTanHalfAngle && std::fabs(t1 - t2) > 1e-4f)
                    {
                        qh = hingeRotation(h, tAlternative);
                    }
                }
            }
        }

        if (params.hingeFadeRange > 1e-6f)
        {
            const QMP::Vector3 uUnit = normalisedOr(u, kXAxis);
            const QMP::Vector3 lUnit = normalisedOr(l, kXAxis);
            const float w = std::clamp(
                (1.0f - std::fabs(uUnit.dot(h))) * (1.0f - std::fabs(lUnit.dot(h))) / params.hingeFadeRange, 0.0f,
                1.0f);
            qh = blend(QMP::Quat::identity(), qh, w);
        }
        // The same turn about the hinge, written in the root joint's frame.
        const QMP::Quat qhRoot = root.q.conjugate() * qh * root.q;
        mid.q = normalised(qhRoot * mid.q);
    }

    // Point the chain at the target.
    const QMP::Vector3 e = u + qh.rotateVector(l);
    QMP::Quat align;
    align.forRotation(e, d);
    root.q = align * root.q;

    if (d.magnitudeSquared() >= internal::kFloatMin)
    {
        const QMP::Vector3 dUnit = normalisedOr(d, kXAxis);
        if (params.usePoleAlignment)
        {
            const QMP::Quat pole = swivelAbout(dUnit, root.q.rotateVector(params.poleAxis), params.poleTarget);
            root.q = blend(QMP::Quat::identity(), pole, params.poleWeight) * root.q;
        }
        if (params.swivelAngle != 0.0f)
            root.q = aboutAxis(dUnit, params.swivelAngle) * root.q;
        if (params.useEndEffectorAxis || params.swivelOrientationWeight != 0.0f)
        {
            const QMP::Quat w2 = root.q * mid.q * end.q;
            QMP::Quat swivel = QMP::Quat::identity();
            if (params.useEndEffectorAxis)
            {
                const QMP::Quat axisSwivel = swivelAbout(dUnit, w2.rotateVector(params.endEffectorAxis),
                                                         endTarget.q.rotateVector(params.targetAxis));
                swivel = blend(QMP::Quat::identity(), axisSwivel, params.endEffectorAxisWeight);
            }
            if (params.swivelOrientationWeight != 0.0f)
            {
                const QMP::Quat error = endTarget.q * w2.conjugate();
                const float along = dUnit.dot({error.x, error.y, error.z});
                const QMP::Quat twist = normalised({dUnit.x * along, dUnit.y * along, dUnit.z * along, error.w});
                swivel = blend(swivel, twist, params.swivelOrientationWeight);
            }
            root.q = swivel * root.q;
        }
    }
    root.q = normalised(root.q);

    if (debugDraw)
        drawChain(*debugDraw, chain, 3, endTarget.t);
}

void solve(const Params& params, PosQuat chain[4], const PosQuat& target, DebugDraw* debugDraw)
{
    const PosQuat& effector = chain[3];
    // Where the end joint must be for the effector to sit on the target.
    PosQuat endTarget;
    endTarget.q = target.q * effector.q.conjugate();
    endTarget.t = target.t - endTarget.q.rotateVector(effector.t);
    endTarget.t.w = target.t.w;

    solvePosition(params, chain, endTarget, nullptr);

    PosQuat& end = chain[2];
    const QMP::Quat w01 = chain[0].q * chain[1].q;
    const QMP::Quat wanted = w01.conjugate() * target.q; // the end's local rotation meeting the target
    if (params.useEndEffectorAxis)
    {
        const QMP::Vector3 a = (end.q * effector.q).rotateVector(params.endEffectorAxis);
        const QMP::Vector3 b = wanted.rotateVector(params.targetAxis);
        QMP::Quat turn;
        turn.forRotation(a, b);
        end.q = blend(end.q, turn * end.q, params.endEffectorAxisWeight);
    }
    if (params.endEffectorOrientationWeight != 0.0f)
        end.q = blend(end.q, wanted * effector.q.conjugate(), params.endEffectorOrientationWeight);

    if (debugDraw)
        drawChain(*debugDraw, chain, 4, target.t);
}

int solveHingeAngles(const QMP::Vector3& hinge, const PosQuat chain[3], const QMP::Vector3& target,
                     float& outAngle1, float& outAngle2, float maxReachFraction, DebugDraw* debugDraw)
{
    const PosQuat& root = chain[0];
    const QMP::Vector3 upper = chain[1].t;
    const QMP::Vector3 lower = chain[1].q.rotateVector(chain[2].t);
    const QMP::Vector3 localTarget = root.q.conjugate().rotateVector(target - root.t);

    if (debugDraw)
    {
        // The circle the end joint sweeps as the hinge turns, and the circle
        // the target sweeps about the hinge axis through the root.
        constexpr int kSteps = 50;
        constexpr float kStep = kTwoPi / kSteps;
        auto toChain = [&](const QMP::Vector3& v) { return root.t + root.q.rotateVector(v); };
        for (int i = 0; i < kSteps; ++i)
        {
            const QMP::Quat r0 = aboutAxis(hinge, kStep * static_cast<float>(i));
            const QMP::Quat r1 = aboutAxis(hinge, kStep * static_cast<float>(i + 1));
            const QMP::Vector3 endFrom = toChain(upper + r0.rotateVector(lower));
            const QMP::Vector3 endTo = toChain(upper + r1.rotateVector(lower));
            const QMP::Vector3 targetFrom = toChain(r0.rotateVector(localTarget));
            const QMP::Vector3 targetTo = toChain(r1.rotateVector(localTarget));
            if (i == 0)
            {
                debugDraw->drawDashedLine(endFrom, endTo, 0.01f, kWhite);
                debugDraw->drawDashedLine(targetFrom, targetTo, 0.01f, kWhite);
            }
            else
            {
                debugDraw->drawLine(endFrom, endTo, kWhite);
                debugDraw->drawLine(targetFrom, targetTo, kWhite);
            }
        }
    }

    float t1 = 0.0f;
    float t2 = 0.0f;
    if (!solveHingeRotation(hinge, lower, upper, localTarget.magnitude(), maxReachFraction, t1, t2, nullptr))
        return 0;
    outAngle1 = 2.0f * std::atan(t1);
    outAngle2 = 2.0f * std::atan(t2);
    return 1;
}

} // namespace QMRU::TwoBoneIK
