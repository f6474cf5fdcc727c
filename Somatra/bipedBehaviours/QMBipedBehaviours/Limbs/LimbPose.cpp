/*
 * Turns poses given relative to a limb's root into world-space targets for the limb's end. The
 * module entry points gather the owner's blocks into a view, the arm and leg functions reduce it
 * to the few drive values they share, and updateLimbPose writes up to two controls, one for the
 * high-priority pose and one for the ordinary pose. Nothing is kept between updates, so the result
 * depends on the current inputs alone.
 */
#include "QMBipedBehaviours/Limbs/LimbLogic.h"
#include "QMBipedBehaviours/Network/Modules.h"
#include "QMBipedBehaviours/Reach/ReachPoseLogic.h"
#include "QMBipedBehaviours/Limbs/LimbBlocks.h"
#include "QMBipedBehaviours/Limbs/LimbControl.h"
#include "QMBipedBehaviours/Limbs/PoseBlocks.h"

#include <algorithm>
#include <cmath>

namespace QMBipedBehaviours {

namespace {

// The part of the arm and leg data that the shared code needs. Callers fill it by position, so the
// order of the fields must match their braces.
struct LimbDrive
{
    float strength;
    float dampingRatio;
    float compensation;
};

// The pose carried into the world by the limb's root: the end's target
// transform, and the pose's velocities (given in the root's frame) rotated.
void buildPoseControl(LimbControl& ctl, const PoseData& p, const QMP::Matrix34& target, const QMP::Matrix34& rootTM,
                      const LimbDrive& drive, float dampingRatio)
{
    // Copies are taken because rotateVector works in place and the pose is a const input.
    QMP::Vector3 velocity = p.poseVectorA;
    QMP::Vector3 angularVelocity = p.poseVectorB;
    rootTM.rotateVector(velocity);
    rootTM.rotateVector(angularVelocity);
    ctl.reinit(drive.strength * p.stiffnessScale, dampingRatio, drive.compensation * p.driveCompensationScale);
    ctl.setEndTargetPosition(target.translation, 1.0f, velocity);
    ctl.setEndTargetOrientation(target, 1.0f, angularVelocity);
    ctl.setDampingScaleWeight(p.extraScale);
    ctl.setJointControlScale(p.jointControlScale);
}

QMP::Matrix34 inWorld(const PoseData& p, const QMP::Matrix34& rootTM)
{
    // The local pose comes first and the root second, as the vectors are rows; swapping them would
    // give another transform.
    QMP::Matrix34 target;
    target.multiply(p.poseTransform, rootTM);
    return target;
}

void updateLimbPose(const LimbPoseInputs& in, const LimbFeedbackInputs& state, const LimbDrive& drive,
                    float chainLength, bool dampByDistance, LimbPoseOutputs& out)
{
    if (in.highPriorityPoseImportance > 0.0f)
    {
        const PoseData& p = in.highPriorityPose;
        buildPoseControl(out.highPriorityLimbControl, p, inWorld(p, state.rootTM), state.rootTM, drive,
                         drive.dampingRatio * p.dampingScale);
        out.highPriorityLimbControlImportance = in.highPriorityPoseImportance;
    }
    // A high-priority pose of full importance makes the ordinary one pointless, so it is skipped.
    // At an importance of 0.4 both controls are written.
    if (in.highPriorityPoseImportance < 1.0f && in.poseImportance > 0.0f)
    {
        const PoseData& p = in.pose;
        const QMP::Matrix34 target = inWorld(p, state.rootTM);
        float dampingRatio = drive.dampingRatio * p.dampingScale;
        if (dampByDistance)
        {
            // A weakly held pose far from the hand is approached slowly: up
            // to a damping ratio of 8 once the hand is a whole arm away at
            // stiffness scale 0.3.
            const float d = chainLength > 0.0f ? (state.endTM.translation - target.translation).magnitude() / chainLength
                                               : 0.0f;
            // At stiffness scale 0.65 and a distance of one arm length, t is 0.35 / 0.7 = 0.5, so
            // a base ratio of 1 becomes 4 + 0.5 = 4.5. A scale of 1 or more gives t = 0 and leaves
            // the ratio alone.
            const float t = std::clamp(d * std::max(0.0f, 1.0f - p.stiffnessScale) / 0.7f, 0.0f, 1.0f);
            dampingRatio = 8.0f * t + (1.0f - t) * dampingRatio;
        }
        buildPoseControl(out.limbControl, p, target, state.rootTM, drive, dampingRatio);
        out.limbControlImportance = in.poseImportance;
    }
}

} // namespace

void updateArmPose(const LimbPoseInputs& inputs, const ArmView& arm, LimbPoseOutputs& outputs)
{
    const ArmData& d = arm.data;
    updateLimbPose(inputs, arm.state, {d.limbStrength, d.limbDampingRatio, d.limbCompensation}, d.chainLength, true,
                   outputs);
}

void updateLegPose(const LimbPoseInputs& inputs, const LegView& leg, LimbPoseOutputs& outputs)
{
    const LegData& d = leg.data;
    // Passing false keeps the leg's damping independent of its distance from the target.
    updateLimbPose(inputs, leg.state, {d.limbStrength, d.limbDampingRatio, d.limbCompensation}, d.chainLength, false,
                   outputs);
}

// ---------------------------------------------------------------------------

void ArmPose::update(float, KR::InstanceDebugInterface*)
{
    const Arm* arm = static_cast<const Arm*>(m_owner);
    // The view refers to the owner's blocks and copies nothing, so it must not outlive this call.
    const ArmView view{*arm->block<kBlockData>(), *arm->block<kBlockInputs>(), *arm->block<kBlockFeedbackInputs>()};
    updateArmPose(*block<kBlockInputs>(), view, *block<kBlockOutputs>());
}

void LegPose::update(float, KR::InstanceDebugInterface*)
{
    const Leg* leg = static_cast<const Leg*>(m_owner);
    const LegView view{*leg->block<kBlockData>(), *leg->block<kBlockFeedbackInputs>()};
    updateLegPose(*block<kBlockInputs>(), view, *block<kBlockOutputs>());
}

} // namespace QMBipedBehaviours
