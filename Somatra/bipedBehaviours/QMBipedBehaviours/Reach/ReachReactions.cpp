#include "QMBipedBehaviours/Network/Modules.h"
#include "QMBipedBehaviours/Network/NumericHelpers.h"
#include "QMBipedBehaviours/Reach/ReachPoseLogic.h"
#include "QMBipedBehaviours/Limbs/LimbBlocks.h"
#include "QMBipedBehaviours/Limbs/LimbControl.h"
#include "QMBipedBehaviours/Limbs/LimbMotionBlocks.h"
#include "QMBipedBehaviours/Network/NetworkBlocks.h"
#include "QMBipedBehaviours/Reach/ReachBlocks.h"

#include <algorithm>
#include <cmath>

namespace QMBipedBehaviours {

namespace {



bool touchesLimb(const ReachBodyTarget& target, float importance, int32_t limbIndex)
{
    return importance > 0.0f && target.limbIndex == limbIndex && target.onLimb != 0;
}

} // namespace

void updateArmReachReaction(const ArmReachReactionInputs& inputs, const ArmView& arm, ArmReachReactionOutputs& outputs)
{
    const ArmData& ad = arm.data;
    const LimbFeedbackInputs& state = arm.state;

    // The request: whichever arm reaches for a point on this one, with the
    // larger of the two importances. The touched point itself is not used:
    // the hand goes to the behaviour's reaction pose.
    bool any = false;
    float w = 0.0f;
    for (int32_t i = 0; i < 2; ++i)
        if (touchesLimb(inputs.armTargets[i], inputs.armTargetsImportance[i], ad.limbIndex))
        {
            any = true;
            w = std::max(w, inputs.armTargetsImportance[i]);
        }
    if (!any)
        return;

    QMP::Matrix34 pose;
    pose.multiply(inputs.reactionPose, state.rootTM);
    const QMP::Vector3 X = pose.translation;
    const QMP::Vector3 a = state.reachLimit.frame.zAxis;
    const QMP::Vector3 E = state.endTM.translation;

    // Aim beyond the pose point along the cone axis by as much as the hand
    // is still off sideways (up to half the arm), so it arrives from outside.
    const QMP::Vector3 d = X - E;
    const QMP::Vector3 sideways = d - a * d.dot(a);
    const QMP::Vector3 target = X + a * std::min(sideways.magnitude(), 0.5f * ad.chainLength);

    outputs.reactionDistance = (E - target).magnitude();
    outputs.reactionDistanceImportance = 1.0f;
    const float orientationWeight = outputs.reactionDistance > 0.01f ? 0.01f / outputs.reactionDistance : 1.0f;

    LimbControl& ctl = outputs.limbControl;
    ctl.reinit(ad.limbStrength, ad.limbDampingRatio, ad.limbCompensation);
    ctl.setEndTargetPosition(target, 1.0f, QMP::Vector3());
    ctl.setEndTargetOrientation(pose, orientationWeight, QMP::Vector3());
    ctl.setDampingScaleWeight(1.0f);
    outputs.limbControlImportance = w;
}

void updateLegReachReaction(const LimbReachReactionInputs& inputs, const LegView& leg, const MyNetworkData& network,
                            LimbMotionOutputs& outputs)
{
    const LegData& ld = leg.data;
    const LimbFeedbackInputs& state = leg.state;
    if (!(inputs.supportAmount <= 1e-5f) || !(inputs.reachPointImportance > 0.0f)
        || !touchesLimb(inputs.target, inputs.targetImportance, ld.limbIndex))
        return;

    const QMP::Vector3 R = state.rootTM.translation;
    const QMP::Vector3 E = state.endTM.translation;
    const QMP::Vector3 touched = inputs.target.position;
    const QMP::Vector3 reach = inputs.reachPoint;

    // q1: from the leg's present direction to its default one, about the hip.
    QMP::Matrix34 defaultEnd;
    defaultEnd.multiply(network.defaultPoseEndsRelativeToRoot[std::clamp(ld.limbNetworkIndex, 0, 5)], state.rootTM);
    QMP::Quat q1;
    q1.forRotation(E - R, defaultEnd.translation - R);

    // In the default direction: the foot, the touched point and the leg's
    // axis from the foot up to the hip.
    const QMP::Vector3 foot = R + q1.rotateVector(E - R);
    const QMP::Vector3 touchedInDefault = R + q1.rotateVector(touched - R);
    const QMP::Vector3 n = unitOr(R - foot, QMP::Vector3(0.0f, 1.0f, 0.0f));

    // How far along the leg the foot moves so that the touched point comes
    // level with the reach point, more the nearer the point is to the foot.
    float s = 0.0f;
    const float touchedAlong = (touchedInDefault - R).dot(n);
    const float footAlong = (foot - R).dot(n);
    if (touchedAlong < -0.01f && (reach - R).dot(n) < -0.01f && footAlong < 0.0f)
    {
        const float f = touchedAlong / footAlong;
        s = (touchedInDefault - reach).dot(n) * (1.0f + f);
    }

    // q2: the swing about the hip bringing the touched point's direction
    // onto the reach point's.
    QMP::Quat q2;
    q2.forRotation(touched - R, reach - R);

    // The shifted foot, carried back out of the default direction (the
    // inverse of q1) and swung by q2 about the hip, kept within the leg's
    // reach.
    const QMP::Vector3 shifted = foot - n * s;
    QMP::Vector3 offset = q2.rotateVector(q1.conjugate().rotateVector(shifted - R));
    const float length = offset.magnitude();
    if (ld.chainLength > 0.0f && length > ld.chainLength)
        offset = offset * (ld.chainLength / length);

    LimbControl& ctl = outputs.limbControl;
    ctl.reinit(ld.limbStrength, ld.limbDampingRatio, ld.limbCompensation);
    ctl.setEndTargetPosition(R + offset, 2.0f, QMP::Vector3());
    ctl.setDampingScaleWeight(1.0f);
    outputs.limbControlImportance = inputs.targetImportance;
}

// ---------------------------------------------------------------------------

void ArmReachReaction::update(float, KR::InstanceDebugInterface*)
{
    const Arm* arm = static_cast<const Arm*>(m_owner);
    const ArmView view{*arm->block<kBlockData>(), *arm->block<kBlockInputs>(), *arm->block<kBlockFeedbackInputs>()};
    updateArmReachReaction(*block<kBlockInputs>(), view, *block<kBlockOutputs>());
}

void LegReachReaction::update(float, KR::InstanceDebugInterface*)
{
    const Leg* leg = static_cast<const Leg*>(m_owner);
    const LegView view{*leg->block<kBlockData>(), *leg->block<kBlockFeedbackInputs>()};
    updateLegReachReaction(*block<kBlockInputs>(), view, *static_cast<const MyNetwork*>(leg->getOwner())->data(),
                           *block<kBlockOutputs>());
}

} // namespace QMBipedBehaviours
