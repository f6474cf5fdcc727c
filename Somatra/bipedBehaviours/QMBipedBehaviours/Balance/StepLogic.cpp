#include "QMBipedBehaviours/Balance/StepLogic.h"
#include "QMBipedBehaviours/Network/NumericHelpers.h"

#include "QMBipedBehaviours/Network/Modules.h"
#include "QMBipedBehaviours/Balance/StepBlocks.h"
#include "QMBipedBehaviours/Limbs/LimbBlocks.h"
#include "QMBipedBehaviours/Limbs/LimbControl.h"
#include "QMBipedBehaviours/Network/NetworkBlocks.h"
#include "QMRU/GeomUtils.h"

#include <algorithm>
#include <cmath>

namespace QMBipedBehaviours {

namespace {


QMP::Vector3 normalised(const QMP::Vector3& v)
{
    const float length = v.magnitude();
    if (!(length >= kSmallestNormal))
        return {1.0f, 0.0f, 0.0f};
    return v * (1.0f / length);
}

// The part of v perpendicular to a (a of any length). A zero a leaves v
// whole: there is no direction to take away.
QMP::Vector3 flatten(const QMP::Vector3& v, const QMP::Vector3& a)
{
    const float aa = a.dot(a);
    if (!(aa >= kSmallestNormal))
        return v;
    return v - a * (v.dot(a) / aa);
}

uint32_t limbCount(const MyNetworkData& network, StepType type)
{
    return type == StepType::arm ? network.numArms : network.numLegs;
}

// Limb indices are 0 or 1; anything else reads slot 0 rather than past the
// two-element tables.
int32_t slotOf(const StepLimb& limb)
{
    return limb.index == 1 ? 1 : 0;
}

// The lift of the end above its target this step: the full lift height at
// the start, shrinking as the step goes on; once the end has left its
// support it falls off with the fraction squared and is taken away at the
// lowering speed, and what is left shrinks for short steps.
float liftAmount(const StepParameters& p, const LimbStepData& data, float frac, float lengthScale)
{
    float lift = p.liftHeight * (1.0f - frac);
    if (data.liftedOff)
    {
        const float slowing = std::min(1.0f, p.referenceStepLength / (data.stepLength + 0.01f * lengthScale));
        lift -= p.liftFallOff * frac * frac + slowing * p.lowerSpeed * data.stepTime;
        // A step length limit of 0 or less gives no scale to measure the step
        // by: the lift keeps its value rather than dividing by it.
        if (lift > 0.0f && p.maxStepLength > 0.0f)
            lift *= data.stepLength / p.maxStepLength;
    }
    // Lowered at most maxLower, then raised at most maxLift; a lift that is
    // not a number counts as the full lowering.
    float amount = lift > -p.maxLower ? lift : -p.maxLower;
    amount = amount < p.maxLift ? amount : p.maxLift;
    return amount;
}

QMP::Quat endOrientationTarget(const LimbStepInputs& in, const LimbStepData& data, const QMP::Vector3& target,
                               const QMP::Vector3& rootPos, const QMP::Vector3& rootX, const QMP::Vector3& up,
                               int32_t slot)
{
    const StepParameters& p = in.stepParameters;
    if (data.stepToTarget && in.supportTMImportance > 0.0f)
    {
        // The balance pose's end, given in the support frame, in the world.
        QMP::Matrix34 world;
        world.multiply(in.poseEndTMs[slot], in.supportTM);
        return world.toQuat();
    }
    // From the target towards the limb's root, tipped up; turned about it so
    // that the frame faces along the step when the root faces that way.
    const QMP::Vector3 d = normalised(rootPos - target + up * p.orientationUpBias);
    const QMP::Vector3 hint =
        rootX.dot(data.stepDirection) > p.stepDirectionThreshold ? data.stepDirection : -data.stepDirection;
    QMP::Matrix34 frame;
    QMRU::GeomUtils::setTMFromXAxis(frame, d, hint, QMP::Vector3(0.0f, 0.0f, 0.0f));
    return frame.toQuat();
}

// The stiffness a step drives the limb with: its strength scaled by the
// step's stiffness, less the limb's reduction.
float stepStiffnessOf(const StepLimb& limb, const StepParameters& p, StepType type)
{
    const int32_t slot = slotOf(limb);
    const float reduction =
        type == StepType::arm ? p.armStiffnessReductions[slot] : p.legStiffnessReductions[slot];
    return limb.limbStrength * p.stepStiffness * (1.0f - reduction);
}

// A limb whose step would have no stiffness (its step strength 0) does not
// step: its step control would win over its support and leave the limb
// limp under the body's weight.
bool canStep(const StepLimb& limb, const StepParameters& p, StepType type)
{
    return stepStiffnessOf(limb, p, type) > 0.0f;
}

} // namespace

StepLimb stepLimbOf(const ArmData& data)
{
    StepLimb limb;
    limb.timeScale = data.timeScale;
    limb.lengthScale = data.lengthScale;
    limb.index = data.armIndex;
    limb.limbStrength = data.limbStrength;
    limb.limbDampingRatio = data.limbDampingRatio;
    limb.limbCompensation = data.limbCompensation;
    limb.endSupportedTime = data.endSupportedTime;
    limb.endSupportAmount = data.endSupportAmount;
    return limb;
}

StepLimb stepLimbOf(const LegData& data)
{
    StepLimb limb;
    limb.timeScale = data.timeScale;
    limb.lengthScale = data.lengthScale;
    limb.index = data.legIndex;
    limb.limbStrength = data.limbStrength;
    limb.limbDampingRatio = data.limbDampingRatio;
    limb.limbCompensation = data.limbCompensation;
    limb.endSupportedTime = data.endSupportedTime;
    limb.endSupportAmount = data.endSupportAmount;
    return limb;
}

void startStep(LimbStepData& data, const LimbFeedbackInputs& state, float stepLength)
{
    data.stepLength = stepLength;
    data.isStepping = false;
    data.stepToTarget = false;
    data.endTarget = state.endTM.translation;
    data.endTarget.w = 0.0f;
}

void updateStep(const StepLimb& limb, const LimbFeedbackInputs& state, const MyNetworkData& network,
                const LimbStepInputs& in, LimbStepOutputs& out, LimbStepData& data, float dt, StepType type)
{
    if (!in.stepEnabled || limbCount(network, type) < 2)
        return;
    if (!canStep(limb, in.stepParameters, type))
    {
        data.isStepping = false;
        return;
    }
    const bool wanted = in.stepNow || in.requestedTargetImportance > 0.0f
                        || (data.stepToTarget && in.supportTMImportance > 0.0f);
    if (!wanted)
    {
        data.isStepping = false;
        return;
    }
    const StepParameters& p = in.stepParameters;
    const float ls = limb.lengthScale;
    const float ts = limb.timeScale;
    const QMP::Vector3 up = in.groundNormalImportance > 0.0f ? in.groundNormal : network.upDirection;

    if (!data.isStepping)
    {
        // The target, length, direction and start offset are those the
        // feedback measured last step.
        data.isStepping = true;
        data.liftedOff = false;
        data.stepTime = 0.0f;
        data.stepToTarget = in.requestedTargetImportance > 0.0f;
        data.requestedTarget = in.requestedTarget;
    }

    const QMP::Vector3 endPos = state.endTM.translation;
    // An end that already stands on its target (a step of length 0) has
    // finished the step.
    const float frac = data.stepLength > 0.0f
                           ? (endPos - (data.otherEndsCentre + data.startOffset)).dot(data.stepDirection)
                                 / data.stepLength
                           : 1.0f;
    const float amount = liftAmount(p, data, frac, ls);

    QMP::Vector3 target = data.endTarget + up * amount;
    if (amount < 0.0f)
        target = target - data.stepDirection * (0.25f * amount);
    target = target - in.desiredVelocity * (0.05f * ts);

    if (!data.liftedOff && limb.endSupportAmount < 1.0f)
        data.liftedOff = true;

    // Touch-down: lifted off (or being lowered), resting on a surface and no
    // longer moving along the step relative to the ground.
    const QMP::Vector3 relativeEndVelocity = state.endPartState.pointVelocity - in.groundVelocity;
    if ((data.liftedOff || amount < 0.0f) && limb.endSupportedTime > 0.0f
        && relativeEndVelocity.dot(data.stepDirection) < 0.1f * ls / ts)
    {
        data.isStepping = false;
        data.stepToTarget = false;
        data.stepLength = 0.0f;
        return;
    }

    const int32_t slot = slotOf(limb);
    // Compensation only while the end is being lifted off a support it no
    // longer fully rests on.
    const float compensation = (limb.endSupportAmount < 1.0f && amount > 0.0f) ? 1.0f : 0.0f;
    LimbControl& ctl = out.limbControl;
    ctl.reinit(stepStiffnessOf(limb, p, type), limb.limbDampingRatio * p.stepDampingRatio,
               limb.limbCompensation * compensation);
    const QMP::Vector3 zero(0.0f, 0.0f, 0.0f);
    ctl.setEndTargetPosition(target, 1.0f, zero);
    ctl.setRootTarget(state.rootTM, 1.0f, zero, state.rootPartState.angularVelocity);
    ctl.setEndTargetOrientation(
        endOrientationTarget(in, data, target, state.rootTM.translation, state.rootTM.xAxis, up, slot),
        p.orientationWeight, zero);
    ctl.setDampingScaleWeight(p.stepStrengthFactor);
    ctl.setGravityCompensation(0.0f); // the stepping end does not support
    ctl.setAuxiliaryGain(p.stepAuxiliaryFactor);
    if (amount > 0.0f)
        ctl.setEffectorValueA(p.stepScaleFactor);
    ctl.setTargetPartIndex(float(p.controlIndex));
    ctl.setSkinWidth(0.2f * ls);
    out.limbControlImportance = 1.0f;
    out.endJointControlled = true;
    out.endJointControlledImportance = 1.0f;

    data.stepTime += dt;
}

void feedbackStep(const StepLimb& limb, const LimbFeedbackInputs& state, const MyNetworkData& network,
                  const LimbStepInputs& in, LimbStepFeedbackOutputs& out, LimbStepData& data, StepType type)
{
    const uint32_t n = limbCount(network, type);
    if (!in.stepEnabled || n < 2)
        return;
    // Nothing to offer the balance's choice of stepping limb.
    if (!canStep(limb, in.stepParameters, type))
    {
        data.isStepping = false;
        return;
    }
    const StepParameters& p = in.stepParameters;
    const float ls = limb.lengthScale;
    QMP::Vector3 endPos = state.endTM.translation;
    endPos.w = 0.0f;
    const QMP::Vector3 rootPos = state.rootTM.translation;
    const QMP::Vector3 rootX = state.rootTM.xAxis;

    // A fully supported limb that has gone short while its root falls fast
    // is collapsing: no step.
    if (limb.endSupportAmount >= 1.0f && (endPos - rootPos).magnitude() < p.collapseDistance
        && state.rootPartState.pointVelocity.dot(network.gravityDirection) > p.collapseSpeed)
    {
        data.isStepping = false;
        out.stepLimited = true;
        out.stepLimitedImportance = 1.0f;
        return;
    }

    const QMP::Vector3 C = (state.endCentre * float(n) - endPos) * (1.0f / float(n - 1));
    data.otherEndsCentre = C;
    const QMP::Vector3& worldUp = network.upDirection;
    const QMP::Vector3 upB = in.groundNormalImportance > 0.0f ? in.groundNormal : worldUp;
    const int32_t slot = slotOf(limb);

    if (data.stepToTarget)
        data.endTarget = data.requestedTarget;
    else
    {
        // Where the body will be: its centre of mass, moved sideways towards
        // the balance pose's foot placement and ahead by its motion over the
        // ground.
        const QMP::Vector3 rel = in.bodyDynamicState.getVelocity() - in.groundVelocity;
        const float f = (normalised(rel).dot(rootX) + 1.0f) * 0.5f;
        const float look = p.lookAheadForward * f + p.lookAheadBackward * (1.0f - f);
        const QMP::Vector3 com = in.bodyDynamicState.getPosition();
        if (in.poseEndTMsImportance[slot] == 0.0f)
            return;
        QMP::Vector3 poseOffset = in.poseEndTMs[slot].translation - in.poseRootTM.translation;
        in.supportTM.rotateVector(poseOffset);
        poseOffset = flatten(poseOffset, worldUp) * p.poseOffsetScale;
        QMP::Vector3 comOffset = (com - C) * p.comOffsetScale;
        comOffset = flatten(flatten(comOffset, rootX), worldUp);
        // The pose offset counts less the further the centre of mass already
        // lies its way; with no pose offset scale there is nothing to weigh.
        const float w = p.poseOffsetScale != 0.0f
                            ? std::clamp(1.0f - normalised(poseOffset).dot(comOffset) / p.poseOffsetScale, 0.0f, 1.0f)
                            : 1.0f;
        data.endTarget = com + comOffset + poseOffset * w + rel * look;
    }

    // Onto the level of the other ends, seen from the world's and the
    // ground's up.
    data.endTarget = C + flatten(data.endTarget - C, worldUp);
    data.endTarget = C + flatten(data.endTarget - C, upB);

    // No longer than the longest step (a negative limit counts as 0).
    const float maxLength = std::max(p.maxStepLength, 0.0f);
    const QMP::Vector3 reach = data.endTarget - C;
    const float reachLength = reach.magnitude();
    if (reachLength > maxLength)
        data.endTarget = C + reach * (maxLength / reachLength);

    const QMP::Vector3 pn(p.groundPlane[0], p.groundPlane[1], p.groundPlane[2]);
    if (pn.magnitudeSquared() > 0.0f)
    {
        const float o = p.groundPlane[3];
        const float dEnd = pn.dot(endPos) + o;
        const float dTarget = pn.dot(data.endTarget) + o;
        if (!data.isStepping && dTarget > dEnd && dEnd > -0.3f * ls)
        {
            // A step up from an end not well below the plane is refused.
            out.stepLimited = true;
            out.stepLimitedImportance = 1.0f;
            return;
        }
        if (dTarget > 0.0f && dEnd < 0.0f)
        {
            out.stepLimited = true;
            out.stepLimitedImportance = 1.0f;
            data.endTarget = data.endTarget - pn * dTarget;
        }
        else if (dEnd > 0.0f && dTarget > dEnd)
        {
            out.stepLimited = true;
            out.stepLimitedImportance = 1.0f;
            data.endTarget = data.endTarget - pn * (dTarget - dEnd);
        }
    }

    if (!data.isStepping)
    {
        data.startOffset = endPos - C;
        const QMP::Vector3 v = flatten(data.endTarget - endPos, upB);
        const float length = v.magnitude();
        if (length >= kSmallestNormal)
        {
            data.stepLength = length;
            data.stepDirection = v * (1.0f / length);
        }
        else
        {
            data.stepLength = 0.0f;
            data.stepDirection = QMP::Vector3(1.0f, 0.0f, 0.0f);
        }
    }
    else
    {
        // A step of no length has no fraction to speak of: 0.
        const float quotient = data.stepLength > 0.0f
                                   ? (endPos - (C + data.startOffset)).dot(data.stepDirection) / data.stepLength
                                   : 0.0f;
        out.stepFraction = std::isnan(quotient) ? 0.0f : std::clamp(quotient, 0.0f, 1.0f);
        out.stepFractionImportance = 1.0f;
    }
    data.stepDirection = normalised(flatten(data.endTarget - (C + data.startOffset), upB));

    out.isStepping = data.isStepping;
    out.isSteppingImportance = 1.0f;
    out.stepToTarget = data.stepToTarget;
    out.stepToTargetImportance = 1.0f;
    out.stepDirection = data.stepDirection;
    out.stepDirectionImportance = 1.0f;
    if (data.isStepping)
    {
        // Larger when the target lies below the other ends.
        out.pelvisDrop = data.stepLength * p.pelvisDropPerLength + (C - data.endTarget).dot(worldUp);
        out.pelvisDropImportance = 1.0f;
    }
    if (in.stepRecommended)
    {
        out.stepLength = data.stepLength;
        out.stepLengthImportance = 1.0f;
    }
}

// ---------------------------------------------------------------------------

namespace {

const MyNetworkData& rootDataOf(const SR::Module* limb)
{
    return *static_cast<const MyNetwork*>(limb->getOwner())->data();
}

} // namespace

void ArmStep::setStartValues()
{
    const Arm* arm = static_cast<const Arm*>(m_owner);
    startStep(*block<kBlockData>(), *arm->block<kBlockFeedbackInputs>(), arm->block<kBlockData>()->lengthScale);
}

void ArmStep::update(float dt, KR::InstanceDebugInterface*)
{
    const Arm* arm = static_cast<const Arm*>(m_owner);
    updateStep(stepLimbOf(*arm->block<kBlockData>()), *arm->block<kBlockFeedbackInputs>(), rootDataOf(arm),
               *block<kBlockInputs>(), *block<kBlockOutputs>(), *block<kBlockData>(), dt, StepType::arm);
}

void ArmStep::feedback(float, KR::InstanceDebugInterface*)
{
    const Arm* arm = static_cast<const Arm*>(m_owner);
    feedbackStep(stepLimbOf(*arm->block<kBlockData>()), *arm->block<kBlockFeedbackInputs>(), rootDataOf(arm),
                 *block<kBlockInputs>(), *block<kBlockFeedbackOutputs>(), *block<kBlockData>(), StepType::arm);
}

void LegStep::setStartValues()
{
    const Leg* leg = static_cast<const Leg*>(m_owner);
    startStep(*block<kBlockData>(), *leg->block<kBlockFeedbackInputs>(), 1.0f);
}

void LegStep::update(float dt, KR::InstanceDebugInterface*)
{
    const Leg* leg = static_cast<const Leg*>(m_owner);
    updateStep(stepLimbOf(*leg->block<kBlockData>()), *leg->block<kBlockFeedbackInputs>(), rootDataOf(leg),
               *block<kBlockInputs>(), *block<kBlockOutputs>(), *block<kBlockData>(), dt, StepType::leg);
}

void LegStep::feedback(float, KR::InstanceDebugInterface*)
{
    const Leg* leg = static_cast<const Leg*>(m_owner);
    feedbackStep(stepLimbOf(*leg->block<kBlockData>()), *leg->block<kBlockFeedbackInputs>(), rootDataOf(leg),
                 *block<kBlockInputs>(), *block<kBlockFeedbackOutputs>(), *block<kBlockData>(), StepType::leg);
}

} // namespace QMBipedBehaviours
