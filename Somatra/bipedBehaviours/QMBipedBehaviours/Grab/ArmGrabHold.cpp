#include "QMBipedBehaviours/Grab/ArmGrabHold.h"
#include "QMBipedBehaviours/Network/NumericHelpers.h"

#include "QMBipedBehaviours/Limbs/LimbLogic.h"
#include "QMBipedBehaviours/Network/Modules.h"
#include "QMBipedBehaviours/Reach/ReachBlocks.h"
#include "QMBipedBehaviours/Grab/ArmGrabBlocks.h"
#include "QMBipedBehaviours/Grab/GrabEdges.h"
#include "QMBipedBehaviours/Grab/HoldTimer.h"
#include "QMBipedBehaviours/Limbs/LimbBlocks.h"
#include "QMBipedBehaviours/Limbs/LimbControl.h"
#include "QMBipedBehaviours/Network/NetworkBlocks.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace QMBipedBehaviours {

namespace {

const QMP::Vector3 kYAxis(0.0f, 1.0f, 0.0f);


// v without its component along `axis`; v whole for a zero axis.
QMP::Vector3 acrossAxis(const QMP::Vector3& v, const QMP::Vector3& axis)
{
    const float lengthSquared = axis.magnitudeSquared();
    if (!(lengthSquared > 0.0f))
        return v;
    return v - axis * (v.dot(axis) / lengthSquared);
}

// The edge's direction and length: (1, 0, 0) and 0 for a zero edge.
struct EdgeLine
{
    QMP::Vector3 dir;
    float length;
};

EdgeLine lineOf(const Edge& e)
{
    const float length = e.edge.magnitude();
    if (!(length >= kSmallestNormal))
        return {kXAxis, 0.0f};
    return {e.edge * (1.0f / length), length};
}

// The nearest point of the edge to `point` (of its line for a zero edge).
QMP::Vector3 projectOnEdge(const Edge& e, const EdgeLine& line, const QMP::Vector3& point)
{
    float s = (point - e.corner).dot(line.dir);
    if (line.length > 0.0f)
        s = std::clamp(s, 0.0f, line.length);
    return e.corner + line.dir * s;
}

// The rotation vector of `q` (angle times unit axis), the shorter way round;
// zero when no turn is needed.
QMP::Vector3 rotationVectorOf(const QMP::Quat& q)
{
    const QMP::Vector3 v(q.x, q.y, q.z);
    const float s = v.magnitude();
    const float c = q.w;
    if (s < 1.1920929e-7f || std::fabs(c) >= 1.0f)
        return {};
    if (c >= 0.0f)
        return v * (2.0f * std::atan2(s, c) / s);
    return v * (-2.0f * std::atan2(s, -c) / s);
}

QMP::Quat quatOfRotationVector(const QMP::Vector3& axis, float angle)
{
    const float s = std::sin(0.5f * angle);
    return {axis.x * s, axis.y * s, axis.z * s, std::cos(0.5f * angle)};
}

// Where a hanging arm's free hand goes once it has touched something for a
// while: swung around the shoulder in the chest's y-z plane from the hand's
// direction toward the edge's upper face, at most 45 degrees a step, and
// drawn in closer the larger the swing.
QMP::Vector3 wallSwingTarget(const QMP::Vector3& p, const ArmGrabLimb& arm, const ArmGrabInputs& in)
{
    const QMP::Vector3 X = in.chestTM.xAxis;
    const QMP::Vector3 Y = in.chestTM.yAxis;
    const QMP::Vector3 Z = in.chestTM.zAxis;
    const QMP::Vector3 c = in.chestTM.translation;
    const QMP::Vector3 H = arm.state.endTM.translation;
    const QMP::Vector3 A = unitOr(QMP::Vector3(0.0f, (H - c).dot(Y), (H - c).dot(Z)));
    const QMP::Vector3 B = unitOr(QMP::Vector3(0.0f, in.edge.upNormal.dot(Y), in.edge.upNormal.dot(Z)), kYAxis);
    QMP::Quat q;
    q.forRotation(A, B);
    const QMP::Vector3 rv = rotationVectorOf(q);
    if (rv.x == 0.0f && rv.y == 0.0f && rv.z == 0.0f)
        return p;
    const float angle = std::clamp(rv.magnitude(), 0.01745f, 0.785f);
    const float s = std::clamp(1.01254f - 0.716612f * angle, 0.45f, 1.0f);
    const QMP::Quat q1 = quatOfRotationVector(unitOr(rv), angle);
    const QMP::Vector3 D = unitOr(q1.rotateVector(A));
    const float radius = (arm.data.chainLength + 0.3f * arm.data.lengthScale) * s;
    const QMP::Vector3 base = arm.state.basePosition - c;
    const QMP::Vector3 local(D.x * radius, D.y * radius + base.dot(Y), D.z * radius + base.dot(Z));
    return c + X * local.x + Y * local.y + Z * local.z;
}

ReachWorldParameters grabReachParameters(float timeScale)
{
    // The arm's own settings (no swivel of its own, clearance 1), made
    // urgent and allowed far.
    ReachWorldParameters p;
    p.words[reachworld::kSwivel] = -2.0f;
    p.words[reachworld::kClearanceScale] = 1.0f;
    p.words[reachworld::kRequestImminence] = 6.0f / timeScale;
    p.words[reachworld::kMaxReachScale] = 5.0f;
    const int32_t one = 1;
    std::memcpy(&p.words[16], &one, sizeof(one));
    p.flags[0] = false;
    p.flags[1] = true;
    p.flags[2] = true;
    p.flags[3] = false; // no body target
    return p;
}

} // namespace

float armGrabCloseRangeSquared(float lengthScale)
{
    const float r = 0.3f * lengthScale;
    return r * r;
}

float hangingSupportFactor(float holdFraction, int32_t numHoldingArms, uint32_t numArms)
{
    const float r = 0.5f * float(numHoldingArms) / float(std::max(numArms, 1u));
    if (holdFraction < r)
        return 1.0f;
    if (holdFraction > 2.0f * r || !(r > 0.0f))
        return 0.1f;
    return 1.0f - 0.9f * (holdFraction - r) / r;
}

void startArmGrab(ArmGrabData& data)
{
    data.handTarget = QMP::Vector3(0.0f, 0.0f, 0.0f, 0.0f);
    data.otherHoldTime = 0.0f;
    data.offSideTime = 0.0f;
    data.reachWeight = 0.0f;
}

void updateArmGrab(const ArmGrabLimb& arm, const ArmGrabInputs& in, const ArmGrabFeedbackInputs& fi, ArmGrabData& d,
                   ArmGrabOutputs& out, float dt)
{
    if (in.edgeImportance == 0.0f || !(in.armEnableAmount > 0.0f))
    {
        d.hasTarget = false;
        return;
    }
    const ArmData& ad = arm.data;
    const LimbFeedbackInputs& a = arm.state;
    const float L = ad.lengthScale;
    const Edge& E = in.edge;
    const EdgeLine line = lineOf(E);
    const int32_t n = in.numHoldingArms;
    const float maxOffSideTime = in.failureConditions.values[0];
    const float maxReachTime = in.failureConditions.values[1];
    const float retryPause = in.failureConditions.values[2];
    const QMP::Vector3 H = a.endTM.translation;

    const bool constrained = a.isConstrained;
    // The hold child is counting the time since this arm let go.
    const bool giveUp = !constrained && fi.holdTimingImportance > 0.0f && fi.holdTiming > 0.0f;

    // The other arm may reach for a while after the first hand holds, then
    // rests, then tries again.
    if (n != 0)
        d.otherHoldTime += dt;
    if (d.otherHoldTime > maxReachTime + retryPause || n == 0)
        d.otherHoldTime = 0.0f;
    const bool timedOut = d.otherHoldTime > maxReachTime;
    if (giveUp || (timedOut && !constrained) || in.edgeBlocked)
    {
        d.hasTarget = false;
        return;
    }

    EndConstraintControl C = in.endConstraintImportance > 0.0f ? in.endConstraint : defaultEndConstraint(L);
    setEndConstraintShapeId(C, E.shapeId);
    if (!in.isHanging)
    {
        if (C.flags[3])
            C.masks[1] = 0;
        C.flags[2] = false;
        C.flags[0] = false;
    }
    else
        C.flags[2] = true;

    const bool sendConstraint = !(constrained && in.turnedAway && n == 1);

    // The hand's frame on the edge: x out between the two faces, z along it.
    QMP::Matrix34 F;
    F.xAxis = unitOr(E.upNormal + E.outNormal);
    F.zAxis = QMP::Vector3(line.dir.x, line.dir.y, line.dir.z, E.edge.w);
    F.yAxis = unitOr(F.zAxis.cross(F.xAxis));

    // How far this shoulder lies along the chest's z axis, and the grab
    // point moved along the edge toward this arm's side.
    const float side = (a.basePosition - in.chestTM.translation).dot(in.chestTM.zAxis);
    const QMP::Vector3 shifted = projectOnEdge(E, line, E.point - line.dir * side);

    QMP::Vector3 p;
    if (constrained)
        p = E.corner + E.edge * d.edgeFraction; // the held point moves with the edge
    else
    {
        p = projectOnEdge(E, line, H);
        d.edgeFraction = (p - E.corner).dot(E.edge) / (E.edge.magnitudeSquared() + 1e-10f);
    }
    if ((H - p).magnitudeSquared() < armGrabCloseRangeSquared(L) || constrained)
    {
        // Close by: keep the hand's own point unless both hands hold and
        // this one is on the wrong side of the grab point or too near it.
        const bool onPositiveSide = (p - E.point).dot(E.edge) > 0.0f;
        if (n >= 2 && (onPositiveSide != (side < 0.0f) || (p - E.point).magnitude() <= 0.2f * L))
            p = shifted;
    }
    else
        p = shifted;

    F.translation = p;
    QMP::Vector3 v;
    if (d.hasTarget && dt > 0.0f)
        v = acrossAxis((p - d.handTarget) * (1.0f / dt), E.edge);
    d.handTarget = QMP::Vector3(p.x, p.y, p.z, 0.0f);
    d.hasTarget = true;
    C.desiredTransform = F;

    const float along = (H - E.point).dot(E.edge);
    const bool crossed = n >= 2 && constrained && side * along > 0.0f && std::fabs(along) > 0.1f * L;

    bool strained = false;
    if (n >= 2)
    {
        if (constrained)
        {
            QMP::Vector3 h = H;
            a.rootTM.inverseTransformVector(h);
            d.offSideTime += h.x < -0.1f * L ? dt : -dt;
        }
        else
            d.offSideTime = 0.0f;
        d.offSideTime = std::clamp(d.offSideTime, 0.0f, std::max(1.5f * maxOffSideTime, 0.0f));
        strained = d.offSideTime > maxOffSideTime;
    }

    if (crossed || strained || (in.turnedAway && n >= 2))
    {
        out.releaseRequest = (p - H).magnitudeSquared();
        out.releaseRequestImportance = 1.0f;
    }

    if (!sendConstraint)
    {
        // The hold child lets the hand go once its minimum time has passed.
        d.reachWeight = 0.0f;
        return;
    }
    out.endConstraint = C;
    out.endConstraintImportance = 1.0f;

    if (constrained)
    {
        // Hanging, the arm carries the body less the longer the hold has run.
        out.supportStrength =
            in.isHanging ? in.aliveParams.values[1] * hangingSupportFactor(fi.holdTiming, n, arm.numArms) : 0.25f;
        out.supportStrengthImportance = 1.0f;
        d.reachWeight = 0.0f;
        return;
    }

    // Poor edges are not reached for; good ones fully.
    float w = 1.0f;
    if (E.quality < 0.1f)
    {
        d.reachWeight = 0.0f;
        return;
    }
    if (E.quality <= 0.2f)
    {
        w = (E.quality - 0.1f) / 0.1f;
        if (!(w > 0.0f))
        {
            d.reachWeight = w;
            return;
        }
    }

    LimbControl& control = out.limbControl;
    control.reinit(ad.limbStrength * (n == 0 ? 2.0f : 1.5f), ad.limbDampingRatio, ad.limbCompensation);
    const QMP::Vector3 reach = p - a.rootTM.translation;
    const QMP::Vector3 vTarget = acrossAxis(v, reach);
    const QMP::Vector3 vRoot = acrossAxis(a.rootPartState.pointVelocity, reach);
    if (!in.isHanging)
    {
        control.setEndTargetPosition(p, 1.0f, vTarget);
        control.setEndTargetNormal(F.xAxis, 0.25f, QMP::Vector3(), kXAxis);
    }
    else
    {
        // The free hand has touched something for a while: swing it up
        // around the shoulder.
        if (ad.inContactTime > 0.3f * ad.timeScale)
            p = wallSwingTarget(p, arm, in);
        control.setEndTargetPosition(p, 0.7f, vTarget);
        QMP::Matrix34 G;
        G.xAxis = unitOr(E.outNormal);
        G.zAxis = line.dir;
        G.yAxis = unitOr(G.zAxis.cross(G.xAxis));
        if (!G.isValidTM3x3(0.01f))
            G.xAxis = unitOr(E.outNormal * line.dir.magnitudeSquared() - line.dir * line.dir.dot(E.outNormal));
        QMP::Matrix34 M;
        M.interpolate(a.endTM, G, 0.5f);
        control.setEndTargetNormal(M.xAxis, 1.0f, QMP::Vector3(), kXAxis);
    }
    control.setRootTarget(a.rootTM, 1.0f, vRoot, a.rootPartState.angularVelocity * 0.25f);
    control.setStrengthScaleWeight(1.0f);
    out.limbControlImportance = w;

    out.reachParameters = grabReachParameters(ad.timeScale);
    out.reachParametersImportance = w;
    d.reachWeight = w;
}

void feedbackArmGrab(const ArmGrabData& data, ArmGrabFeedbackOutputs& feedbackOutputs)
{
    if (data.reachWeight > 0.35f)
    {
        feedbackOutputs.isReaching = true;
        feedbackOutputs.isReachingImportance = 1.0f;
    }
}

void startArmHold(ArmHoldData& data, float timeScale)
{
    data.timeSinceRelease = -1.0f;
    data.holdTimer = HoldTimer::forTimeScale(timeScale);
}

void updateArmHold(const ArmHoldInputs& in, ArmHoldData& d, ArmHoldOutputs& out)
{
    if (in.holdTimerImportance > 0.0f)
        d.holdTimer = in.holdTimer;
    if (in.endConstraintImportance == 0.0f)
    {
        // The grab stopped asking: a fresh hold still lasts its minimum time.
        if (d.holdTime > 0.0f && d.holdTime < d.holdTimer.minHoldTime && d.endConstraint.limits[0] > 0.0f)
        {
            out.endConstraint = d.endConstraint;
            out.holdTM = d.endConstraint.desiredTransform;
            out.endConstraintImportance = 1.0f;
            out.holdTMImportance = 1.0f;
        }
        return;
    }
    const uint64_t previous = endConstraintShapeId(d.endConstraint);
    d.endConstraint = in.endConstraint;
    // No maximum time means no hold at all; a hold that has run its
    // maximum time lets go.
    if (!(d.holdTimer.maxHoldTime > 0.0f) || d.holdTime >= d.holdTimer.maxHoldTime)
        return;
    // Not the object just let go, while the release pause runs.
    if (d.timeSinceRelease > -1.0f && endConstraintShapeId(in.endConstraint) == previous)
        return;
    out.endConstraint = in.endConstraint;
    out.holdTM = d.endConstraint.desiredTransform;
    out.endConstraintImportance = 1.0f;
    out.holdTMImportance = 1.0f;
}

void feedbackArmHold(const LimbFeedbackInputs& state, ArmHoldData& d, ArmHoldFeedbackOutputs& fo, float dt)
{
    if (state.isConstrained)
    {
        d.holdTime += dt;
        d.timeSinceRelease = -1.0f;
        // A hold with no maximum time has run all of it.
        const float maxHoldTime = d.holdTimer.maxHoldTime;
        fo.holdTiming = maxHoldTime > 0.0f ? d.holdTime / maxHoldTime : 1.0f;
        fo.holdTimingImportance = 1.0f;
    }
    else if (d.holdTime > 0.0f)
    {
        // The hand has just let go.
        d.timeSinceRelease = 0.0f;
        d.holdTime = 0.0f;
    }
    else if (d.timeSinceRelease > -1.0f)
    {
        d.timeSinceRelease += dt;
        if (d.timeSinceRelease <= d.holdTimer.releasePause)
        {
            fo.holdTiming = d.timeSinceRelease;
            fo.holdTimingImportance = 1.0f;
        }
        else
            d.timeSinceRelease = -1.0f;
    }
}

// ---------------------------------------------------------------------------
// Module entry points: the arm's data and state through the owner, the
// root's data through the owner's owner.

namespace {

const MyNetworkData& networkOfArm(const SR::Module* arm)
{
    return *static_cast<const MyNetwork*>(arm->getOwner())->data();
}

ArmGrabLimb grabLimbOf(const Arm& arm)
{
    return {*arm.block<kBlockData>(), *arm.block<kBlockFeedbackInputs>(), networkOfArm(&arm).numArms};
}

} // namespace

void ArmGrab::setStartValues()
{
    startArmGrab(*block<kBlockData>());
}
void ArmGrab::update(float dt, KR::InstanceDebugInterface*)
{
    updateArmGrab(grabLimbOf(*static_cast<const Arm*>(m_owner)), *block<kBlockInputs>(),
                  *block<kBlockFeedbackInputs>(), *block<kBlockData>(), *block<kBlockOutputs>(), dt);
}
void ArmGrab::feedback(float, KR::InstanceDebugInterface*)
{
    feedbackArmGrab(*block<kBlockData>(), *block<kBlockFeedbackOutputs>());
}

void ArmHold::setStartValues()
{
    startArmHold(*block<kBlockData>(), networkOfArm(m_owner).timeScale);
}
void ArmHold::update(float, KR::InstanceDebugInterface*)
{
    updateArmHold(*block<kBlockInputs>(), *block<kBlockData>(), *block<kBlockOutputs>());
}
void ArmHold::feedback(float dt, KR::InstanceDebugInterface*)
{
    feedbackArmHold(*static_cast<const Arm*>(m_owner)->block<kBlockFeedbackInputs>(), *block<kBlockData>(),
                    *block<kBlockFeedbackOutputs>(), dt);
}

} // namespace QMBipedBehaviours
