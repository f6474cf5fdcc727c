#include "QMBipedBehaviours/Limbs/LimbBraceLogic.h"

#include "QMBipedBehaviours/Balance/BodyBalanceLogic.h"
#include "QMBipedBehaviours/Limbs/BraceDynamic.h"
#include "QMBipedBehaviours/Environment/EnvironmentPatch.h"
#include "QMBipedBehaviours/Limbs/LimbLogic.h"
#include "QMBipedBehaviours/Network/Modules.h"
#include "QMBipedBehaviours/Network/NumericHelpers.h"
#include "QMBipedBehaviours/Limbs/LimbBlocks.h"
#include "QMBipedBehaviours/Limbs/LimbControl.h"
#include "QMBipedBehaviours/Limbs/LimbSupportBlocks.h"
#include "QMBipedBehaviours/Network/NetworkBlocks.h"

#include <algorithm>
#include <cmath>

namespace QMBipedBehaviours {

namespace {

// The limb values a brace reads, from an arm's or a leg's data.
struct BraceLimb
{
    float timeScale = 0.0f;
    float lengthScale = 0.0f;
    float chainLength = 0.0f;
    float limbStrength = 0.0f; // 1/s
    float limbCompensation = 0.0f;
};

template <class LimbData>
BraceLimb braceLimbOf(const LimbData& d)
{
    return {d.timeScale, d.lengthScale, d.chainLength, d.limbStrength, d.limbCompensation};
}

// What the two brace kinds share of their inputs.
struct BraceHazardView
{
    const BraceHazard& hazard;
    float hazardImportance;
    const BodyMotion& chest;
    const QMP::Vector3& braceEndCentre;
    float braceValue;
    float braceValueImportance;
    bool braceSelected;
};

BraceHazardView viewOf(const ArmBraceInputs& in)
{
    return {in.braceHazard, in.braceHazardImportance, in.chestMotion, in.braceEndCentre,
            in.braceValue,  in.braceValueImportance,  in.braceSelected};
}

BraceHazardView viewOf(const LegBraceInputs& in)
{
    return {in.braceHazard, in.braceHazardImportance, in.chestMotion, in.braceEndCentre,
            in.braceValue,  in.braceValueImportance,  in.braceSelected};
}

// The reach-cone hysteresis flag and the cone test of each limb kind. An
// arm's brace never asks (it skips the selection), but the test is the arm's.
bool& coneFlag(ArmBraceData& data)
{
    return data.braceActive;
}
bool& coneFlag(LegBraceData& data)
{
    return data.inReachCone;
}
bool inReachCone(const LimbFeedbackInputs& state, const QMP::Vector3& target, ArmBraceData& data)
{
    return isArmTargetInReachCone(state, target, coneFlag(data), 0.0f);
}
bool inReachCone(const LimbFeedbackInputs& state, const QMP::Vector3& target, LegBraceData& data)
{
    return isLegTargetInReachCone(state, target, coneFlag(data));
}

// Builds the brace control from the collision model and writes it when the
// brace is worth its importance. `isArm` picks the arm's forms of the
// in-place brace; `skipSelection` leaves out the reach-cone and chooser
// tests.
template <class Data>
void applyBraceDynamic(BraceDynamic& dynamic, const BraceLimb& limb, const LimbFeedbackInputs& state,
                       const MyNetworkData& network, const BraceHazardView& in, Data& data,
                       LimbBraceOutputs& outputs, const QMP::Vector3& origin, const QMP::Vector3& hazardPoint,
                       bool skipSelection, bool contactBrace, float maxDistance, bool isArm)
{
    data.braceAmount = 0.0f;
    const BraceHazard& H = in.hazard;
    const QMP::Matrix34& R = state.rootTM;
    const QMP::Vector3 end = state.endTM.translation;

    // The chest's velocity half a time scale ahead stands for the origin's.
    const QMP::Vector3 originVelocity = in.chest.velocity + in.chest.acceleration * (0.5f * limb.timeScale);
    const QMP::Vector3& hazardVelocity = H.patchVelocity;
    const QMP::Vector3& endVelocity = state.endPartState.pointVelocity;

    const float distance = (hazardPoint - origin).magnitude();
    const QMP::Vector3 direction = unitOr(hazardPoint - origin, kXAxis);
    data.braceDirection = direction;
    const float limit = 2.0f * limb.limbStrength * in.hazardImportance;

    // A hazard that does not close on the origin asks for nothing.
    if (!((hazardVelocity - originVelocity).dot(direction) < 0.0f))
        return;
    const float closing = (originVelocity - hazardVelocity).dot(direction);

    LimbControl control;
    control.reinit(0.0f, 0.0f, 0.0f);
    QMP::Vector3 response;
    if (!contactBrace)
    {
        // Reach out to meet the hazard where it will be when the end gets
        // there.
        dynamic.setPositions(origin, end, hazardPoint);
        dynamic.setVelocities(originVelocity, endVelocity, hazardVelocity);
        const float t = dynamic.solve(direction, QMP::Vector3());
        if (!(t >= 0.001f))
            return;
        data.imminence = 1.0f / t;
        const float amount = computeResponseParameters(response, 1.0f, data.imminence, limb.limbStrength, 1.0f,
                                                       network.minStiffness, limit);
        data.braceAmount = amount;
        if (amount == 0.0f)
            return;
        QMP::Vector3 target = hazardPoint + hazardVelocity * t;
        const QMP::Vector3 reach = target - state.basePosition;
        const float reachLength = reach.magnitude();
        if (reachLength > maxDistance)
            target = state.basePosition + reach * (maxDistance / reachLength);

        control.reinit(limb.limbStrength * response.z, 0.8f, limb.limbCompensation);
        control.setDampingScaleWeight(1.0f);
        control.setEndTargetPosition(target, 1.0f, QMP::Vector3());
        control.setEndTargetNormal(H.hazardNormal, 0.5f, QMP::Vector3(), kXAxis);
        control.setGravityCompensation(0.0f);
        control.setRootTarget(R, 1.0f, QMP::Vector3(), state.rootPartState.angularVelocity * 0.5f);
        control.setDebugValue(QMP::Vector3());
        control.setSkinWidth(0.2f * limb.lengthScale);
    }
    else
    {
        // The end already rests: it braces in place and the body is moved.
        const QMP::Vector3 u = unitOr(hazardVelocity - originVelocity, kXAxis);
        const QMP::Vector3 w = in.braceEndCentre - origin;
        QMP::Vector3 rootOffset;
        if (isArm)
            rootOffset = w - u * u.dot(w);
        else
        {
            const float wLength = w.magnitude();
            const QMP::Vector3 wn = unitOr(w, kXAxis);
            const float g = std::max(0.0f, -wn.dot(u));
            const float gc = std::min(1.0f, g);
            const float j = std::max(0.0f, 2.0f * std::sqrt(1.0f - gc * gc));
            rootOffset = (wn - H.hazardNormal) * (0.2f * std::min(1.0f, j) * 0.5f * wLength);
        }
        data.imminence = closing / (3.0f * std::max(dynamic.braceOffset, distance));
        const float k = dynamic.massFactor();
        const float amount = computeResponseParameters(response, 1.0f, data.imminence, limb.limbStrength / k, 1.0f,
                                                       network.minStiffness / k, limit);
        data.braceAmount = amount;
        if (amount == 0.0f)
            return;
        control.reinit(limb.limbStrength * response.z, network.defaultDampingRatio, limb.limbCompensation);
        control.setDampingScaleWeight(1.0f);
        if (isArm)
        {
            control.setEndTargetPosition(end, 1.0f, state.rootPartState.pointVelocity);
            control.setEndTargetNormal(H.hazardNormal, 0.5f, QMP::Vector3(), kXAxis);
        }
        else
            control.setEndTargetPosition(end, 1.0f, state.endPartState.pointVelocity);
        control.setGravityCompensation(0.0f);
        control.setAuxiliaryGain(0.0f);
        QMP::Matrix34 rootTarget = R;
        rootTarget.translation = R.translation + rootOffset;
        QMP::Vector3 rootVelocity = hazardVelocity;
        if (!isArm)
        {
            // The root point's velocity with its part along u replaced by the
            // hazard's.
            const QMP::Vector3& v = state.rootPartState.pointVelocity;
            rootVelocity = v + u * u.dot(hazardVelocity - v);
        }
        control.setRootTarget(rootTarget, 1.0f, rootVelocity, QMP::Vector3());
        control.setDebugValue(QMP::Vector3());
    }

    if (in.braceValueImportance > 0.0f)
        control.setEffectorValueB(in.braceValue);

    if (!skipSelection && !contactBrace)
    {
        if (!inReachCone(state, control.getEndTargetPosition(), data))
            return;
        if (!in.braceSelected)
            return;
    }
    outputs.limbControl = control;
    outputs.limbControlImportance = data.braceAmount;
}

} // namespace

bool keepsArmBrace(const QMP::Vector3& u, const QMP::Vector3& n, const QMP::Vector3& m, bool active)
{
    const float h = active ? 1.3f : 0.7f;
    return !(u.cross(n).magnitude() * h < 0.45f && m.dot(u) < 0.0f);
}

float armBraceApproachFraction(const QMP::Vector3& m, const QMP::Vector3& crossZ, const QMP::Vector3& hazardNormal)
{
    // The cap is a plain fraction: the shoulders' distance from the centre of
    // mass it multiplies already grows with the character's size.
    return std::min(std::max(0.0f, m.dot(hazardNormal) + 0.5f * crossZ.magnitude()), 0.4f);
}

QMP::Vector3 nearestPointOnPatch(const Environment::Patch& patch, const QMP::Vector3& query)
{
    QMP::Vector3 point;
    const bool bounded = patch.boundsMin.x <= patch.boundsMax.x && patch.boundsMin.y <= patch.boundsMax.y
                         && patch.boundsMin.z <= patch.boundsMax.z;
    if (bounded)
    {
        Environment::findNearestPointInBounds(patch, point, query, true);
        return point;
    }
    // No bounds yet (an emptied patch): the nearest point of the unbounded
    // geometry.
    QMP::Vector3 edges[3];
    Environment::getRawEdgeDirections(patch, edges);
    Environment::findNearestPoint(patch, point, edges, query, false);
    return point;
}

void startArmBrace(ArmBraceData& data)
{
    data.braceActive = false;
}

void updateArmBrace(const ArmData& arm, const ArmInputs& armInputs, const LimbFeedbackInputs& state,
                    const MyNetworkData& network, const ArmBraceInputs& inputs,
                    const LimbBraceFeedbackInputs& feedbackInputs, ArmBraceData& data, LimbBraceOutputs& outputs)
{
    if (state.isConstrained)
        return;
    const BraceHazard& H = inputs.braceHazard;
    const QMP::Matrix34& R = state.rootTM;

    // The shoulder's offset from the shoulders' centre, carried to the
    // hazard and shifted along the arm's root frame.
    QMP::Vector3 offset = state.basePosition - armInputs.centreOfShoulders;
    offset.w = 0.0f;
    data.braceTarget = H.hazardPosition + offset;
    shiftTargetByRootFrame(armInputs, state, arm.lengthScale, H.hazardPosition, data.braceTarget, offset);

    data.braceAmount = 0.0f;
    if (inputs.braceHazardImportance == 0.0f)
        return;

    // Approach correction: the target slides across the hazard's normal by a
    // share of the shoulders' height above the centre of mass.
    const QMP::Vector3 c = inputs.bodyDynamicState.getPosition();
    const QMP::Vector3 dv = armInputs.centreOfShoulders - c;
    float len = dv.magnitude();
    QMP::Vector3 n = kXAxis;
    if (len > 0.0f)
        n = dv * (1.0f / len);
    else
        len = 0.0f;
    const QMP::Vector3& Z = R.zAxis;
    const QMP::Vector3 cz = n.cross(Z);
    const QMP::Vector3 m = n + cz * 0.5f;
    const float k = armBraceApproachFraction(m, cz, H.hazardNormal);
    data.braceTarget = data.braceTarget + H.hazardNormal.cross(Z) * (len * k);

    const QMP::Vector3 u = unitOr(data.braceTarget - inputs.chestMotion.position, kXAxis);
    if (!keepsArmBrace(u, n, m, data.braceActive))
    {
        data.braceActive = false;
        return;
    }
    data.braceActive = true;
    data.hazardObjectID[0] = H.patch.objectIdA;
    data.hazardObjectID[1] = H.patch.objectIdB;

    const QMP::Vector3 hazardPoint = nearestPointOnPatch(H.patch, data.braceTarget);
    const float f = inputs.reachScaleImportance != 0.0f ? inputs.reachScale : 1.0f;
    BraceDynamic dynamic;
    dynamic.initialise(0.5f * network.totalMass, 0.5f * state.centreOfMassState.mass, H.patch.mass);
    // The collision model measures the end's reach from the chest (the
    // origin below) while the arm reaches out from its shoulder, by the
    // asked-for share of its length: the farthest the hand gets from the
    // chest is the shoulder's distance from it plus that reach. The nearest
    // it keeps to the chest is a share of the arm alone, which folds to
    // bring the hand in.
    const float shoulderFromChest = (state.basePosition - inputs.chestMotion.position).magnitude();
    dynamic.braceLimit = arm.chainLength * f + shoulderFromChest;
    dynamic.braceOffset = 0.2f * arm.chainLength;
    const float maxDistance = f < 1.0f ? arm.chainLength * f : 100.0f * arm.chainLength;
    applyBraceDynamic(dynamic, braceLimbOf(arm), state, network, viewOf(inputs), data, outputs,
                      inputs.chestMotion.position, hazardPoint, true, feedbackInputs.contactBrace, maxDistance, true);
}

void updateLegBrace(const LegData& leg, const LimbFeedbackInputs& state, const MyNetworkData& network,
                    const LegBraceInputs& inputs, const LimbBraceFeedbackInputs& feedbackInputs, LegBraceData& data,
                    LimbBraceOutputs& outputs)
{
    const BraceHazard& H = inputs.braceHazard;
    const QMP::Vector3& chest = inputs.chestMotion.position;
    // A point 30 % of the way from the hip to the chest.
    data.braceOrigin = state.basePosition + (chest - state.basePosition) * 0.3f;
    data.braceOrigin.w = 0.0f;
    // The origin's offset from the chest, laid onto the hazard's surface.
    const QMP::Vector3 d = data.braceOrigin - chest;
    const QMP::Vector3 q = H.hazardPosition + (d - H.hazardNormal * H.hazardNormal.dot(d));
    data.braceTarget = nearestPointOnPatch(H.patch, q);

    if (2.0f * leg.limbStrength * inputs.braceHazardImportance == 0.0f)
        return;
    data.hazardObjectID[0] = H.patch.objectIdA;
    data.hazardObjectID[1] = H.patch.objectIdB;

    // The foot touches something and the leg points down within 60 degrees
    // of gravity.
    const QMP::Vector3 down = unitOr(state.endTM.translation - state.rootTM.translation, kXAxis);
    const bool standing = state.endPartState.inContact && down.dot(network.gravityDirection) > 0.5f;

    BraceDynamic dynamic;
    dynamic.initialise(0.5f * network.totalMass, 0.5f * state.centreOfMassState.mass, H.patch.mass);
    dynamic.braceLimit = 0.95f * leg.chainLength;
    dynamic.braceOffset = 0.2f * leg.chainLength;
    applyBraceDynamic(dynamic, braceLimbOf(leg), state, network, viewOf(inputs), data, outputs, data.braceOrigin,
                      data.braceTarget, false, feedbackInputs.contactBrace || standing, 0.95f * leg.chainLength,
                      false);
}

void feedbackArmBrace(const ArmData& arm, const LimbFeedbackInputs& state, const ArmBraceInputs& inputs,
                      const ArmBraceData& data, LimbBraceFeedbackOutputs& feedbackOutputs)
{
    feedbackOutputs.endPosition = state.endTM.translation;
    feedbackOutputs.endPositionImportance = 1.0f;
    if (state.isConstrained || data.braceAmount == 0.0f)
        return;
    // The brace direction with three quarters of its part along the trunk's
    // second axis taken out: the upper body turns, it does not bend.
    const QMP::Vector3& Y = state.rootTM.yAxis;
    const QMP::Vector3 v = unitOr(data.braceDirection - Y * (0.75f * Y.dot(data.braceDirection)), kXAxis);
    QMP::Quat turn;
    turn.forRotation(state.reachLimit.frame.zAxis, v);
    RotationRequest request(rotationVectorOf(turn), arm.timeScale);
    request.requestAxis = QMP::Vector3(1.0f, 0.0f, 0.0f);
    request.urgency = data.imminence;
    if (inputs.rotationStiffnessScaleImportance != 0.0f)
        request.requestFactorA = inputs.rotationStiffnessScale;
    feedbackOutputs.rotationRequest = request;
    feedbackOutputs.rotationRequestImportance = 1.0f;
}

void feedbackLegBrace(const LimbFeedbackInputs& state, const LegBraceData& data,
                      LimbBraceFeedbackOutputs& feedbackOutputs)
{
    const QMP::Vector3 end = state.endTM.translation;
    feedbackOutputs.endPosition = end;
    feedbackOutputs.endPositionImportance = 1.0f;
    QMP::Quat turn;
    turn.forRotation(data.braceTarget - data.braceOrigin, end - data.braceOrigin);
    feedbackOutputs.braceState.offsetRotation = rotationVectorOf(turn);
    feedbackOutputs.braceState.offsetRotation.w = 0.0f;
    feedbackOutputs.braceState.limbMass = state.centreOfMassState.mass;
    feedbackOutputs.braceStateImportance = 1.0f;
}

// ---------------------------------------------------------------------------
// Module entry points: the limb's data, inputs and state through the owner,
// the root's data through the owner's owner.

namespace {

template <class Limb>
const MyNetworkData& networkOfLimb(const Limb& limb)
{
    return *static_cast<const MyNetwork*>(limb.getOwner())->data();
}

} // namespace

void ArmBrace::setStartValues()
{
    startArmBrace(*block<kBlockData>());
}
void ArmBrace::update(float, KR::InstanceDebugInterface*)
{
    const Arm& arm = *static_cast<const Arm*>(m_owner);
    updateArmBrace(*arm.block<kBlockData>(), *arm.block<kBlockInputs>(), *arm.block<kBlockFeedbackInputs>(),
                   networkOfLimb(arm), *block<kBlockInputs>(), *block<kBlockFeedbackInputs>(), *block<kBlockData>(),
                   *block<kBlockOutputs>());
}
void ArmBrace::feedback(float, KR::InstanceDebugInterface*)
{
    const Arm& arm = *static_cast<const Arm*>(m_owner);
    feedbackArmBrace(*arm.block<kBlockData>(), *arm.block<kBlockFeedbackInputs>(), *block<kBlockInputs>(),
                     *block<kBlockData>(), *block<kBlockFeedbackOutputs>());
}

void LegBrace::update(float, KR::InstanceDebugInterface*)
{
    const Leg& leg = *static_cast<const Leg*>(m_owner);
    updateLegBrace(*leg.block<kBlockData>(), *leg.block<kBlockFeedbackInputs>(), networkOfLimb(leg),
                   *block<kBlockInputs>(), *block<kBlockFeedbackInputs>(), *block<kBlockData>(),
                   *block<kBlockOutputs>());
}
void LegBrace::feedback(float, KR::InstanceDebugInterface*)
{
    const Leg& leg = *static_cast<const Leg*>(m_owner);
    feedbackLegBrace(*leg.block<kBlockFeedbackInputs>(), *block<kBlockData>(), *block<kBlockFeedbackOutputs>());
}

} // namespace QMBipedBehaviours
