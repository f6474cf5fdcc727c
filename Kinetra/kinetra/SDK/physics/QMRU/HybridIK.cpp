#include "QMRU/HybridIK.h"

#include "QMP/Assert.h"

#include "QMRU/DebugDraw.h"
#include "QMRU/IKRecords.h"
#include "QMRU/JointLimits.h"
#include "QMRU/TwoBoneIK.h"
#include "QMRU/internal/IKMaths.h"

#include <algorithm>
#include <cmath>

namespace QMRU::HybridIK {

namespace {

using internal::blend;
using internal::kFloatEpsilon;
using internal::normalised;
using internal::normalisedOr;

// A point closer to the pivot than this (squared) gives no direction to turn.
constexpr float kPivotEpsilon = 9.999999e-9f;
constexpr float kOppositeSoftness = 0.2f;
constexpr float kHingeAxisSoftness = 0.2f;
constexpr float kHingeOppositeSoftness = 0.2f;
constexpr float kHalfTurnGuard = 0.2f;
constexpr float kSoftLimitSmoothness = 0.1f;
constexpr float kReachEpsilon = 1e-6f;

const QMP::Vector3 kXAxis{1.0f, 0.0f, 0.0f};
const QMP::Vector3 kWhite{1.0f, 1.0f, 1.0f};
const QMP::Vector3 kYellow{1.0f, 1.0f, 0.0f};
const QMP::Vector3 kCyan{0.0f, 1.0f, 1.0f};

QMP::Quat scaled(const QMP::Quat& q, float s)
{
    return {q.x * s, q.y * s, q.z * s, q.w * s};
}

QMP::Quat sum(const QMP::Quat& a, const QMP::Quat& b)
{
    return {a.x + b.x, a.y + b.y, a.z + b.z, a.w + b.w};
}

// q or -q, whichever does not point away from `reference`.
QMP::Quat alignedTo(const QMP::Quat& q, const QMP::Quat& reference)
{
    return q.dot(reference) < 0.0f ? -q : q;
}

// Fades q towards the identity: its vector part and w scaled by f, the rest
// given to w with w's sign, then normalised.
QMP::Quat fadeToIdentity(const QMP::Quat& q, float f)
{
    const float rest = 1.0f - f;
    return normalised({q.x * f, q.y * f, q.z * f, q.w * f + (q.w > 0.0f ? rest : -rest)});
}

// The part of `change` that turns about the unit axis (its twist), or the
// identity when that part vanishes.
QMP::Quat twistAbout(const QMP::Vector3& unitAxis, const QMP::Quat& change)
{
    const float along = unitAxis.dot({change.x, change.y, change.z});
    return normalised({unitAxis.x * along, unitAxis.y * along, unitAxis.z * along, change.w});
}

QMP::Vector3 hingeAxisOf(const IKJointParams& joint)
{
    return normalisedOr(joint.hingeAxis, kXAxis);
}

// The turn of a joint taking unit direction v1 to unit direction v2, both in
// the joint's parent frame: about the hinge for a hinge joint (faded where
// that is ill-conditioned), else the shortest turn faded as the two directions
// near opposite (where the shortest turn's axis is arbitrary and flips).
QMP::Quat turnOf(const IKJointParams& joint, const QMP::Vector3& v1, const QMP::Vector3& v2)
{
    if (joint.isHinge)
        return GeomUtils::forRotationAroundAxisSoft(v1, v2, hingeAxisOf(joint), kHingeAxisSoftness,
                                                    kHingeOppositeSoftness);
    QMP::Quat r;
    r.forRotation(v1, v2);
    const float k = std::fabs(v1.dot(v2) + 1.0f) / kOppositeSoftness;
    if (k < 1.0f)
        r = fadeToIdentity(r, k);
    return r;
}

QMP::Quat preferredRotationOf(const IKJointParams& joint)
{
    return {joint.limitCentre[0], joint.limitCentre[1], joint.limitCentre[2], joint.limitCentre[3]};
}

bool hardLimits(const IKJointParams& joint)
{
    return (joint.limitsEnabled & 1u) != 0 && joint.useLimits != 0;
}

// One solve's state: the running end effector and base of the joint being
// updated.
class Solver
{
public:
    Solver(const Params& params, PosQuat* joints, const uint32_t* indices, uint32_t jointCount, const PosQuat& target,
           DebugDraw* debugDraw)
        : m_params(params), m_joints(joints), m_indices(indices), m_count(jointCount), m_target(target),
          m_draw(debugDraw)
    {
    }

    void run(const PosQuat* rootTransform, PosQuat& outEndEffector);

private:
    PosQuat& jointAt(uint32_t j) { return m_joints[m_indices[j]]; }
    const IKJointParams& recordAt(uint32_t j) const { return m_params.joints[m_indices[j]]; }
    bool limitAware(const IKJointParams& joint, uint32_t j) const { return joint.byteM != 0 && j + 2 < m_count; }

    void updateJoint(uint32_t j, bool forward, bool active);
    void subStep(uint32_t s, const IKJointParams& joint, IKSolverData& data);
    float auxiliaryStep(const IKJointParams& joint, QMP::Quat& rotation, const IKSolverData& data, bool pointing,
                        bool orientation) const;
    void biasStep(const IKJointParams& joint, QMP::Quat& rotation) const;
    void positionStep(const IKJointParams& joint, IKSolverData& data, QMP::Quat& rotation);
    void limitAwarePositionStep(const IKJointParams& joint, const IKSolverData& data, QMP::Quat& rotation) const;
    void partnerStep(const IKJointParams& joint, IKSolverData& data, const QMP::Quat& before, QMP::Quat& rotation);
    void drawJoint(const IKJointParams& joint, uint32_t j);

    const Params& m_params;
    PosQuat* m_joints;
    const uint32_t* m_indices;
    uint32_t m_count;
    PosQuat m_target;
    DebugDraw* m_draw;
    PosQuat m_effector{}; // relative to the current joint's frame
    PosQuat m_base{};     // the current joint's parent frame at its pivot
};

void Solver::run(const PosQuat* rootTransform, PosQuat& outEndEffector)
{
    const PosQuat root = rootTransform ? *rootTransform : PosQuat{{}, QMP::Quat::identity()};
    if (m_draw)
    {
        m_draw->drawPoint(m_target.t, 0.1f, kWhite);
        m_draw->drawFrame(m_target, 0.05f);
    }

    // The end effector seen from the first joint's frame.
    m_effector = {{}, QMP::Quat::identity()};
    for (uint32_t j = 1; j < m_count; ++j)
        m_effector = GeomUtils::compose(m_effector, jointAt(j));

    const bool rootFirst = m_params.optionA != 0;
    const bool oneDirection = m_params.optionB != 0;
    const int32_t iterations =
        std::max<int32_t>(0, m_params.iterationCount) + ((rootFirst || oneDirection) ? 0 : 1);
    // Which passes update joints. Without either option the first iteration
    // only runs the backward pass and the last only the forward one, so the
    // passes alternate starting and ending where the chain changes most.
    const bool backwardActive = !rootFirst || !oneDirection;
    const PosQuat base0{root.t + root.q.rotateVector(jointAt(0).t), root.q};

    for (int32_t i = 0; i < iterations; ++i)
    {
        const bool last = i + 1 == iterations;
        const bool forwardActive = rootFirst || (i > 0 && !oneDirection);
        m_base = base0;
        for (uint32_t j = 0; j < m_count; ++j)
            updateJoint(j, true, forwardActive);
        // The backward pass also carries the end effector back to the first
        // joint's frame for the next forward pass, so it runs (updating
        // nothing when inactive) on every iteration but the last.
        if (!last || rootFirst != oneDirection)
        {
            m_effector = {{}, QMP::Quat::identity()};
            for (uint32_t j = m_count; j-- > 0;)
                updateJoint(j, false, backwardActive);
        }
    }

    // The end effector from the root through every chain entry, whichever
    // pass ran last.
    PosQuat end = root;
    for (uint32_t j = 0; j < m_count; ++j)
        end = GeomUtils::compose(end, jointAt(j));
    end.t.w = 0.0f;
    outEndEffector = end;

    if (m_draw)
    {
        PosQuat at = root;
        for (uint32_t j = 0; j < m_count; ++j)
        {
            const PosQuat next = GeomUtils::compose(at, jointAt(j));
            m_draw->drawLine(at.t, next.t, kYellow);
            at = next;
        }
    }
}

void Solver::updateJoint(uint32_t j, bool forward, bool active)
{
    PosQuat& transform = jointAt(j);
    const IKJointParams& joint = recordAt(j);
    if (active && joint.weight != 0.0f && joint.byteH != 0)
    {
        const QMP::Quat toBase = m_base.q.conjugate();
        IKSolverData data{m_effector,
                          {toBase.rotateVector(m_target.t - m_base.t), toBase * m_target.q},
                          m_base,
                          transform.q,
                          j,
                          m_indices,
                          m_count,
                          m_draw};
        const QMP::Quat q0 = transform.q;
        subStep(0, joint, data);
        if (joint.isEndEffector == 0)
            subStep(1, joint, data);
        // A limit-aware joint was kept within its limits by its steps; it
        // only gets the hard clamp here, without the weighting.
        weightAndClamp(joint, q0, transform.q, !limitAware(joint, j));
        m_effector = data.endEffector; // a partner step may have moved it
        if (m_draw)
            drawJoint(joint, j);
    }

    if (forward)
    {
        if (j + 1 < m_count)
        {
            const PosQuat& next = jointAt(j + 1);
            const QMP::Quat back = next.q.conjugate();
            m_effector = {back.rotateVector(m_effector.t - next.t), back * m_effector.q};
            m_base.q = normalised(m_base.q * transform.q);
            m_base.t = m_base.t + m_base.q.rotateVector(next.t);
        }
    }
    else if (j > 0)
    {
        m_effector = GeomUtils::compose(transform, m_effector);
        const PosQuat& previous = jointAt(j - 1);
        m_base.t = m_base.t - m_base.q.rotateVector(transform.t);
        m_base.q = normalised(m_base.q * previous.q.conjugate());
    }
}

void Solver::subStep(uint32_t s, const IKJointParams& joint, IKSolverData& data)
{
    const uint32_t flags = m_params.controlFlags;
    const bool position = (flags & (s ? kStepPositionSub1 : kStepPositionSub0)) != 0;
    const bool pointing = (flags & (s ? kStepPointingSub1 : kStepPointingSub0)) != 0;
    const bool orientation = (flags & (s ? kStepOrientationSub1 : kStepOrientationSub0)) != 0;
    const bool bias = (flags & (s ? kStepBiasSub1 : kStepBiasSub0)) != 0;

    QMP::Quat& rotation = jointAt(data.chainPosition).q;
    if (bias)
        biasStep(joint, rotation);
    if (!position && !pointing && !orientation)
        return;

    const QMP::Quat start = rotation;
    QMP::Quat auxiliary{0.0f, 0.0f, 0.0f, 0.0f};
    float auxiliaryWeight = 0.0f;
    if (pointing || orientation)
    {
        auxiliaryWeight = auxiliaryStep(joint, rotation, data, pointing, orientation);
        QMP::Quat turned = rotation;
        if (limitAware(joint, data.chainPosition))
            weightAndClamp(joint, start, turned, true);
        auxiliary = scaled(turned, auxiliaryWeight);
        rotation = start;
    }

    QMP::Quat positioned = start;
    float positionWeight;
    if (position)
    {
        positionWeight = m_params.positionWeight * joint.jointScalars[0];
        positionStep(joint, data, positioned);
    }
    else
    {
        positionWeight = std::max(0.0f, 1.0f - auxiliaryWeight);
    }

    const QMP::Quat combined = sum(auxiliary, scaled(alignedTo(positioned, auxiliary), positionWeight));
    if (!(combined.magnitudeSquared() > 0.0f))
        rotation = start;
    else
        rotation = normalised(combined);
}

float Solver::auxiliaryStep(const IKJointParams& joint, QMP::Quat& rotation, const IKSolverData& data, bool pointing,
                            bool orientation) const
{
    const QMP::Quat q = rotation;
    QMP::Quat total{0.0f, 0.0f, 0.0f, 0.0f};
    float weight = 0.0f;
    bool any = false;

    if (pointing && m_params.flagByte != 0)
    {
        const QMP::Vector3 from =
            normalisedOr((q * data.endEffector.q).rotateVector(m_params.effectorPointingAxis), kXAxis);
        const QMP::Vector3 to = normalisedOr(data.target.q.rotateVector(m_params.targetPointingDirection), kXAxis);
        const QMP::Quat turned = turnOf(joint, from, to) * q;
        const float c = m_params.pointingWeight * joint.jointScalars[1];
        weight += c;
        total = scaled(alignedTo(turned, q), c);
        any = true;
    }

    if (orientation)
    {
        // The rotation that makes the end effector's rotation the target's.
        QMP::Quat goal = normalised(data.target.q * data.endEffector.q.conjugate());
        if (joint.isHinge)
            goal = normalised(twistAbout(hingeAxisOf(joint), goal * q.conjugate()) * q);
        const float c = m_params.orientationWeight * joint.jointScalars[2];
        weight += c;
        total = sum(total, scaled(alignedTo(goal, any ? total : q), c));
    }

    if (total.magnitudeSquared() > 0.0f)
        rotation = normalised(total);
    return weight;
}

void Solver::biasStep(const IKJointParams& joint, QMP::Quat& rotation) const
{
    float c = m_params.scalarD * joint.jointScalars[3];
    if (!(c > 0.0f))
        return; // negative, zero or NaN
    c = std::min(c, 1.0f);
    QMP::Quat goal = joint.referenceOrientation;
    if (joint.isHinge)
        goal = normalised(twistAbout(hingeAxisOf(joint), goal * rotation.conjugate()) * rotation);
    rotation = normalised(blend(rotation, goal, c));
}

void Solver::positionStep(const IKJointParams& joint, IKSolverData& data, QMP::Quat& rotation)
{
    // The last joint sits on the end effector: turning it moves nothing.
    if (data.chainPosition + 1 >= m_count)
        return;
    if (limitAware(joint, data.chainPosition))
    {
        limitAwarePositionStep(joint, data, rotation);
        return;
    }
    const QMP::Quat before = rotation;
    if (!forRotationToTarget(joint, before, rotation, m_params.scalarC, data))
        return;
    if (joint.indexN >= 0)
        partnerStep(joint, data, before, rotation);
}

// The plain turn; when it breaks the joint's limits, the better (nearer the
// target) of two rotations within them: the turn clamped into the limits, and
// the farthest point inside the limits along the way from the joint's
// clamped current rotation to the turn.
void Solver::limitAwarePositionStep(const IKJointParams& joint, const IKSolverData& data,
                                    QMP::Quat& rotation) const
{
    QMP::Quat turned;
    if (!forRotationToTarget(joint, rotation, turned, data))
        return;
    if (!hardLimits(joint) || isViolated(joint, turned, 1.0f) == 0)
    {
        rotation = turned;
        return;
    }
    const JointLimits::Params& limits = joint.limits;
    QMP::Quat clamped = turned;
    JointLimits::clamp(limits, clamped);
    QMP::Quat reference = rotation;
    JointLimits::clamp(limits, reference);
    QMP::Quat along = turned;
    JointLimits::clampByInterpolation(limits, reference, along, 0.0f, nullptr);
    JointLimits::clamp(limits, along);

    const QMP::Vector3& e = data.endEffector.t;
    const QMP::Vector3& t = data.target.t;
    const float clampedError = (clamped.rotateVector(e) - t).magnitudeSquared();
    const float alongError = (along.rotateVector(e) - t).magnitudeSquared();
    rotation = alongError < clampedError ? along : clamped;
}

// The partner joint, further along the chain, bends like the middle joint of
// a two-bone chain so that the end effector's distance from this joint's pivot
// becomes the target's (as near as its reach allows); this joint is then
// turned again towards the target. The partner keeps within its hard limits,
// and the change is kept only when it brings the end effector nearer the
// target than the plain turn did.
void Solver::partnerStep(const IKJointParams& joint, IKSolverData& data, const QMP::Quat& before,
                         QMP::Quat& rotation)
{
    const uint32_t partnerIndex = static_cast<uint32_t>(joint.indexN);
    uint32_t k = data.chainPosition + 1;
    while (k < m_count && m_indices[k] != partnerIndex)
        ++k;
    if (k + 1 >= m_count)
        return; // not between this joint and the end effector
    const IKJointParams& partner = m_params.joints[partnerIndex];
    if (partner.weight == 0.0f || partner.byteH == 0)
        return;

    // Everything in this joint's own frame, its pivot at the origin.
    PosQuat parent{{}, QMP::Quat::identity()};
    for (uint32_t m = data.chainPosition + 1; m < k; ++m)
        parent = GeomUtils::compose(parent, jointAt(m));
    PosQuat& partnerTransform = jointAt(k);
    const QMP::Vector3 pivot = parent.t + parent.q.rotateVector(partnerTransform.t);
    const PosQuat& effector = data.endEffector;
    const QMP::Vector3 upper = pivot;
    const QMP::Vector3 lower = effector.t - pivot;

    QMP::Vector3 hinge;
    if (partner.isHinge)
    {
        hinge = normalisedOr(parent.q.rotateVector(partner.hingeAxis), kXAxis);
    }
    else
    {
        const QMP::Vector3 normal = upper.cross(lower);
        if (normal.magnitudeSquared() < 1e-12f)
            return; // a straight chain: no plane to bend in
        hinge = normalisedOr(normal, kXAxis);
    }
    float t1 = 0.0f;
    float t2 = 0.0f;
    if (!TwoBoneIK::solveHingeRotation(hinge, lower, upper, data.target.t.magnitude(), 1.0f, t1, t2, nullptr))
        return;
    const float t = std::fabs(t1) <= std::fabs(t2) ? t1 : t2;
    const QMP::Quat bend = normalised({hinge.x * t, hinge.y * t, hinge.z * t, 1.0f});

    const QMP::Quat oldPartner = partnerTransform.q;
    QMP::Quat newPartner = normalised(parent.q.conjugate() * bend * parent.q * oldPartner);
    if (hardLimits(partner))
        JointLimits::clamp(partner.limits, newPartner);
    // The partner's change as it turns the end effector about the partner's
    // pivot, in this joint's frame.
    const QMP::Quat change = normalised(parent.q * newPartner * oldPartner.conjugate() * parent.q.conjugate());
    IKSolverData moved = data;
    moved.endEffector = {pivot + change.rotateVector(effector.t - pivot), change * effector.q};

    QMP::Quat aimed;
    if (!forRotationToTarget(joint, before, aimed, m_params.scalarC, moved))
        return;
    const QMP::Vector3& goal = data.target.t;
    const float plainError = (rotation.rotateVector(effector.t) - goal).magnitudeSquared();
    const float partnerError = (aimed.rotateVector(moved.endEffector.t) - goal).magnitudeSquared();
    if (!(partnerError < plainError))
        return;
    partnerTransform.q = newPartner;
    data.endEffector = moved.endEffector;
    rotation = aimed;
}

// The joint's frame and, for a joint with swing limits, the cone its child
// x axis may sweep (sampled at the centre of its twist range).
void Solver::drawJoint(const IKJointParams& joint, uint32_t j)
{
    const PosQuat frame{m_base.t, m_base.q * jointAt(j).q};
    m_draw->drawFrame(frame, 0.04f);
    if ((joint.limitsEnabled & 1u) == 0)
        return;
    const JointLimits::Params& limits = joint.limits;
    if (limits.swingLimit1 <= 0.0f && limits.swingLimit2 <= 0.0f)
        return;
    constexpr int kSegments = 16;
    constexpr float kStep = 6.2831853f / kSegments;
    constexpr float kLength = 0.1f;
    const float twist = 0.5f * (limits.lowerTwist + limits.upperTwist);
    const QMP::Quat toLimit = m_base.q * limits.frame;
    QMP::Vector3 previous;
    for (int i = 0; i <= kSegments; ++i)
    {
        const float angle = kStep * static_cast<float>(i);
        const QMP::Quat r =
            JointLimits::compose({twist, limits.swingLimit1 * std::cos(angle), limits.swingLimit2 * std::sin(angle)});
        const QMP::Vector3 point = m_base.t + (toLimit * r).rotateVector(kXAxis) * kLength;
        if (i > 0)
        {
            m_draw->drawLine(previous, point, kCyan);
            m_draw->drawLine(m_base.t, point, kCyan);
        }
        previous = point;
    }
}

} // namespace

bool forRotationToTarget(const IKJointParams& joint, const QMP::Quat& q, QMP::Quat& outQ, const IKSolverData& data)
{
    const QMP::Vector3& e = data.endEffector.t;
    const QMP::Vector3& t = data.target.t;
    if (!(e.magnitudeSquared() > kPivotEpsilon) || !(t.magnitudeSquared() > kPivotEpsilon))
        return false;
    const QMP::Vector3 from = normalisedOr(q.rotateVector(e), kXAxis);
    const QMP::Vector3 to = normalisedOr(t, kXAxis);
    outQ = normalised(turnOf(joint, from, to) * q);
    return true;
}

bool forRotationToTarget(const IKJointParams& joint, const QMP::Quat& q, QMP::Quat& outQ, float overshoot,
                         const IKSolverData& data)
{
    if (!forRotationToTarget(joint, q, outQ, data))
        return false;
    const QMP::Quat preferred = preferredRotationOf(joint);
    if (!(preferred.w <= 1.0f))
        return true; // no preferred rotation
    const QMP::Vector3& e = data.endEffector.t;
    const QMP::Vector3& t = data.target.t;
    const float reach = q.rotateVector(e).magnitude();
    const float distance = t.magnitude();
    if (!(reach > kReachEpsilon || distance < kReachEpsilon))
        return true;

    const float ratio = distance < kReachEpsilon ? 0.0f : distance / reach;
    const float product = reach * distance;
    const float cosine = product < kReachEpsilon ? 0.0f : data.initialRotation.rotateVector(e).dot(t) / product;
    float b;
    QMP::Quat goal;
    if (ratio > 1.0f)
    {
        // Out of reach: extrapolate the turn away from where the joint began.
        b = -overshoot;
        goal = data.initialRotation;
    }
    else
    {
        // Within reach the direction alone leaves the bend free; lean towards
        // the preferred rotation, the more the nearer the target and the
        // straighter it lies ahead or behind.
        const float slack = 1.0f - ratio;
        b = slack * slack * cosine * cosine;
        goal = preferred;
    }
    goal = alignedTo(goal, outQ);
    outQ = normalised(sum(scaled(outQ, 1.0f - b), scaled(goal, b)));
    return true;
}

uint32_t weightAndClamp(const IKJointParams& joint, const QMP::Quat& q0, QMP::Quat& q, bool applyWeight)
{
    if (applyWeight && joint.weight != 1.0f)
        q = normalised(QMP::Quat::fastInterpolate(q0, alignedTo(q, q0), joint.weight));
    if ((joint.limitsEnabled & 1u) == 0)
        return 0;
    const bool soft = joint.byteC != 0;
    const bool hard = joint.useLimits != 0;
    if (!soft && !hard)
        return 0;

    const JointLimits::Params& limits = joint.limits;
    const QMP::Quat r0 = limits.frame.conjugate() * q0 * limits.offset;
    QMP::Quat r = limits.frame.conjugate() * q * limits.offset;
    uint32_t code = 0;
    bool changed = false;
    if (soft)
    {
        float fraction = 1.0f;
        JointLimits::limitByAccumulatedViolationSimple(limits, r0, r, joint.scalarE, kSoftLimitSmoothness, &fraction);
        if (fraction < 1.0f)
            code |= kClampedSoft;
        changed = true;
    }
    if (hard)
    {
        // A turn near a half turn has an ill-defined twist-swing split; pull
        // it back towards where the joint began before clamping.
        if (!soft && JointLimits::clampRotationMagnitude(r0, r, kHalfTurnGuard) != 0)
        {
            code |= kClampedHalfTurn;
            changed = true;
        }
        const uint32_t flags = JointLimits::clampSimple(limits, r);
        if (flags != 0)
        {
            code |= flags;
            changed = true;
        }
    }
    if (changed)
        q = normalised(limits.frame * r * limits.offset.conjugate());
    return code;
}

void solve(const Params& params, PosQuat* joints, const uint32_t* indices, uint32_t jointCount, const PosQuat& target,
           PosQuat& outEndEffector, const PosQuat* rootTransform, DebugDraw* debugDraw)
{
    if (jointCount == 0)
    {
        outEndEffector = rootTransform ? *rootTransform : PosQuat{{}, QMP::Quat::identity()};
        outEndEffector.t.w = 0.0f;
        return;
    }
    QMP_ASSERT(joints != nullptr && indices != nullptr, "the hybrid IK needs the joints and the indices of its %u "
                                                        "joints",
               jointCount);
    QMP_ASSERT(params.joints != nullptr, "the hybrid IK needs the joint records of its %u joints", jointCount);
    Solver solver(params, joints, indices, jointCount, target, debugDraw);
    solver.run(rootTransform, outEndEffector);
}

} // namespace QMRU::HybridIK
