/*
 * Turns shield requests into a turning-away rotation and a body pose, in a loop between two
 * layers. The interfaces' updates publish time limits, weights, poses and, for the shield action,
 * a hazard direction. updateShieldManagement shields while the direction's importance exceeds
 * kShieldOnAbove, then holds and fades. Between steps it keeps the last twist and the shielding
 * time, from which feedbackShieldManagement reports weights and a bearing; the interfaces scale
 * their poses by such weights. The module entry points at the end fetch the blocks and hand them
 * to these functions.
 */
#include "QMBipedBehaviours/Hazard/ShieldLogic.h"
#include "QMBipedBehaviours/Network/NumericHelpers.h"

#include "QMBipedBehaviours/Behaviours/InterfaceLogic.h"
#include "QMBipedBehaviours/Behaviours/InterfaceModule.h"
#include "QMBipedBehaviours/Hazard/HazardBlocks.h"
#include "QMBipedBehaviours/Hazard/HazardInterfaceBlocks.h"
#include "QMBipedBehaviours/Hazard/ShieldBlocks.h"
#include "QMBipedBehaviours/Network/NetworkBlocks.h"

#include "QMRU/GeomUtils.h"

#include <algorithm>
#include <cmath>

namespace QMBipedBehaviours {

namespace {

constexpr float kQuatEpsilon = 1.1920929e-07f;
constexpr float kMinTurnAngle = 0.34906587f;  // 20 degrees
constexpr float kFlipTwistAngle = 2.9670599f; // 170 degrees
constexpr float kHalfPi = 1.5707964f;
constexpr float kHalfPiSquared = 2.4674013f;
constexpr float kDegreesToRadians = 0.017453292f;
constexpr float kRadiansToDegrees = 57.295776f;
constexpr float kTurnsToRadians = 6.2831855f;
constexpr int32_t kSpineSlot = 5; // in body order

// The shield management's feedback values as the shield interface holds
// them, and the three the shield-action interface holds.
enum ShieldFeedback : int32_t
{
    kTwistAngle = 0,
    kHazardBearing = 1,
    kUpperBodyPoseWeight = 2,
    kLowerBodyPoseWeight = 3,
    kHasFrame = 4
};
// The upper-body entry carries the plain shield weight and the lower-body entry the weight
// reported while no chest frame is known, so arms and head follow the one, legs and spine the
// other.
enum ShieldActionFeedback : int32_t
{
    kActionHazardAngle = 0,
    kActionUpperBodyPoseWeight = 1,
    kActionLowerBodyPoseWeight = 2
};

// The rotation vector of a quaternion, the short way round; zero for a
// rotation too small to give an axis.
QMP::Vector3 rotationVectorOf(const QMP::Quat& q)
{
    const QMP::Vector3 v(q.x, q.y, q.z);
    const float s = v.magnitude();
    // Written as negated comparisons so that a NaN also ends in the zero vector; past this test s
    // is a usable divisor.
    if (!(s >= kQuatEpsilon) || !(std::fabs(q.w) < 1.0f))
        return {};
    // A quaternion and its negative are the same rotation, so a negative w is folded over: w =
    // -0.5 with s = 0.866 gives -120 degrees rather than 240. The result stays within 180 degrees
    // either way.
    const float angle = q.w >= 0.0f ? 2.0f * std::atan2(s, q.w) : -2.0f * std::atan2(s, -q.w);
    return v * (angle / s);
}

// v turned by the rotation vector r (unchanged for a vanishing r).
QMP::Vector3 rotateByVector(const QMP::Vector3& v, const QMP::Vector3& r)
{
    const float angle = r.magnitude();
    if (!(angle >= kQuatEpsilon))
        return v;
    const QMP::Vector3 axis = r * (1.0f / angle);
    const float s = std::sin(0.5f * angle);
    const QMP::Quat q(axis.x * s, axis.y * s, axis.z * s, std::cos(0.5f * angle));
    return q.rotateVector(v);
}


float fadeWeight(float time, float limit)
{
    // A limit of 0 (or less) has no hold: the request is gone at once.
    if (!(limit > 0.0f))
        return 0.0f;
    return std::clamp(1.0f - time / limit, 0.0f, 1.0f);
}

bool isUpperBody(LimbKind kind)
{
    return kind == LimbKind::arm || kind == LimbKind::head;
}

// Calls f(kind, i) for every limb the network has: arms, heads, legs, spines.
template <class F>
void forEachLimb(const MyNetworkData& network, F&& f)
{
    // The caps add up to the six slots of the pose and weight arrays (2 + 1 + 2 + 1), so a network
    // reporting more limbs cannot index past them.
    const uint32_t counts[] = {std::min(network.numArms, 2u), std::min(network.numHeads, 1u),
                               std::min(network.numLegs, 2u), std::min(network.numSpines, 1u)};
    const LimbKind kinds[] = {LimbKind::arm, LimbKind::head, LimbKind::leg, LimbKind::spine};
    for (int k = 0; k < 4; ++k)
        for (uint32_t i = 0; i < counts[k]; ++i)
            f(kinds[k], int32_t(i));
}

PoseData poseFromTransform(const QMP::Matrix34& transform)
{
    PoseData pose;
    pose.poseTransform = transform;
    pose.stiffnessScale = 1.0f;
    pose.driveCompensationScale = 1.0f;
    return pose;
}

// The shielding pose into the outputs' pose list (output order): the cached
// poses when the animation pose is used, else the body pose itself; each
// limb's importance its own weight times the upper- or lower-body weight
// times `scale`.
template <class Outputs>
void writeShieldPoses(bool useCached, const PoseData (&cachedPoses)[6], const float (&cachedWeights)[6],
                      const BodyPoseData& bodyPose, float upperWeight, float lowerWeight, float scale,
                      const MyNetworkData& network, Outputs& outputs)
{
    // The sources are in body order and the outputs in their own, so each limb needs two indices.
    // A limb weight of 0.5 with a side weight of 0.8 and a scale of 1 gives an importance of 0.4.
    forEachLimb(network, [&](LimbKind kind, int32_t i) {
        const int32_t slot = bodyIndexOf(kind, i);
        const int32_t out = outputIndexOf(kind, i);
        const float side = isUpperBody(kind) ? upperWeight : lowerWeight;
        if (useCached)
        {
            outputs.poses[out] = cachedPoses[slot];
            outputs.posesImportance[out] = cachedWeights[slot] * side * scale;
        }
        else
        {
            outputs.poses[out] = poseFromTransform(bodyPose.limbEndTransforms[slot]);
            outputs.posesImportance[out] = bodyPose.limbWeights[slot] * side * scale;
        }
    });
}

BalancePoseParameters shieldBalancePose(float pitchDegrees, float pelvisWeight, float spineWeight, float headWeight,
                                        float crouch)
{
    BalancePoseParameters p;
    p.values[1] = pitchDegrees * kDegreesToRadians;
    p.values[3] = pelvisWeight;
    p.values[4] = spineWeight;
    p.values[5] = headWeight;
    p.values[6] = crouch;
    return p;
}

} // namespace

void Animate::cacheLimbTargets(PoseData (&poses)[6], float (&weights)[6], const BodyPoseData& bodyPose,
                               float weightA, float weightB, const MyNetworkData& network)
{
    forEachLimb(network, [&](LimbKind kind, int32_t i) {
        const int32_t slot = bodyIndexOf(kind, i);
        // Starting from a fresh pose drops whatever an earlier caching left in the fields not set
        // below.
        poses[slot] = PoseData();
        poses[slot].poseTransform = bodyPose.limbEndTransforms[slot];
        poses[slot].driveCompensationScale = weightA;
        poses[slot].stiffnessScale = weightB;
        weights[slot] = bodyPose.limbWeights[slot];
    });
}

// --- shield management -----------------------------------------------------

void updateShieldManagement(ShieldManagementData& data, const ShieldManagementInputs& inputs,
                            const ShieldManagementFeedbackInputs& fb, const HazardManagementFeedbackInputs& owner,
                            const MyNetworkData& network, ShieldManagementOutputs& outputs, float dt)
{
    const float amount = inputs.shieldDirectionImportance;
    const float holdDuration = inputs.shieldTimeLimit;
    const bool shielding = amount > kShieldOnAbove;
    // A hold needs an earlier shielding step to have left a time behind. With a limit of 0 the
    // second test fails, so there is no hold once shielding stops.
    const bool holding = data.shieldingTime != 0.0f && data.shieldingTime < holdDuration;
    if (!shielding && !holding)
    {
        // Zero marks the idle state, for which feedbackShieldManagement reports nothing. No
        // request is written either.
        data.shieldingTime = 0.0f;
        return;
    }

    const bool chestKnown = owner.chestTMImportance != 0.0f;
    // The balance frame is used only together with a known chest; otherwise the pelvis gives the
    // up axis and the heading.
    const QMP::Matrix34& source = chestKnown && fb.balanceStateImportance > 0.0f ? fb.balanceState : owner.pelvisTM;

    // Restarted on each shielding step, the time stays at dt until the request drops, then grows
    // through the hold. With dt = 0.1 and a limit of 0.5 the first hold step stands at 0.2, a
    // weight of 0.6.
    if (shielding)
        data.shieldingTime = 0.0f;
    data.shieldingTime += dt;
    // Saved before the reset because the flip test below compares against it. The stored twist
    // stays 0 in a hold and when no turn is made.
    const float previousTwist = data.twistAngle;
    data.twistAngle = 0.0f;
    const float ts = network.timeScale;

    if (!shielding)
    {
        // Hold: the chest eased back towards the spine's reference pose while
        // the request fades out.
        QMP::Matrix34 reference = network.defaultPoseEndsRelativeToRoot[kSpineSlot];
        reference.translation = QMP::Vector3();
        QMP::Matrix34 chest = owner.chestTM;
        chest.translation = QMP::Vector3();
        QMP::Matrix34 product;
        product.multiply(reference, chest);
        RotationRequest request(rotationVectorOf(product.toQuat()), ts);
        // The limit is above 0 here, because a hold is entered only with a time already below it
        // and, with a non-negative dt, that time is positive.
        request.urgency = 1.0f / holdDuration;
        request.requestFactorB = 0.0f;
        outputs.spineShield[0] = request;
        outputs.spineShieldImportance[0] = fadeWeight(data.shieldingTime, holdDuration);
        return;
    }

    // Shield: upright in the shielding frame, then turned so that its front
    // faces away from the hazard.
    const QMP::Vector3& direction = inputs.shieldDirection;
    QMP::Matrix34 target = owner.chestTM;
    QMRU::GeomUtils::rotateFrameToDirection(target, source.yAxis);
    const float d = std::clamp(std::fabs(direction.dot(source.yAxis)), -1.0f, 1.0f);
    // For a unit direction this is its angle from the up or down axis, 0 to 90 degrees. Close to
    // that axis the sideways part is too small for a steady heading, so the turn is left out: a
    // dot product of 0.95 gives 18 degrees and no turn, 0.9 gives 26 and a turn.
    const float angle = std::acos(d);
    if (angle >= kMinTurnAngle)
    {
        const QMP::Vector3 across = direction - source.yAxis * direction.dot(source.yAxis);
        const QMP::Vector3 away = unitOr(-across, QMP::Vector3(1.0f, 0.0f, 0.0f));
        QMP::Quat turn;
        turn.forRotation(source.xAxis, away);
        QMP::Vector3 r = rotationVectorOf(turn);
        float twist = r.dot(target.yAxis);
        // Past 170 degrees either way round is nearly the same turn: keep the
        // way the body already turns rather than flipping back.
        if ((twist > 0.0f) != (previousTwist > 0.0f) && std::fabs(twist) > kFlipTwistAngle)
        {
            // A new twist of -175 degrees after a positive one becomes +175. Twist and vector
            // change sign together so that both describe the same turn.
            twist = -twist;
            r = -r;
        }
        // One request turns by at most 90 degrees: 175 is shortened to 90 about the same axis. The
        // twist stored next is the unshortened one, which the next step's flip test and the
        // feedback then see.
        if (r.magnitudeSquared() > kHalfPiSquared)
            r = r * (kHalfPi / r.magnitude());
        data.twistAngle = twist;
        QMRU::GeomUtils::rotateTMToDirection(target, rotateByVector(source.xAxis, r));
    }

    // From the chest as it is to the target, less the part about the chest's
    // own up axis that the shielding frame's sideways axis measures.
    const QMP::Quat relative = target.toQuat() * owner.chestTM.toQuat().conjugate();
    QMP::Vector3 v = rotationVectorOf(relative);
    v = v - owner.chestTM.yAxis * v.dot(source.zAxis);

    RotationRequest request(v, ts);
    const float turnAwayWeight = inputs.shieldAmount;
    // The tenfold urgency needs an importance of exactly 1.0. A full shield action arrives as
    // 0.999, enough to shield but not to match, and takes the plain urgency, which ignores the
    // turning-away weight.
    request.urgency = (amount == 1.0f && chestKnown) ? (10.0f / ts) * turnAwayWeight : 1.0f / ts;
    request.requestFactorA = 2.0f;
    request.requestFactorB = turnAwayWeight;
    outputs.spineShield[0] = request;
    outputs.spineShieldImportance[0] = 1.0f;
}

void feedbackShieldManagement(const ShieldManagementData& data, const ShieldManagementInputs& inputs,
                              const ShieldManagementFeedbackInputs& fb, const HazardManagementFeedbackInputs& owner,
                              ShieldManagementFeedbackOutputs& out)
{
    // A positive time is the sign of a shielding or holding step; otherwise the outputs are left
    // untouched.
    if (!(data.shieldingTime > 0.0f))
        return;
    const float amount = inputs.shieldDirectionImportance;
    // The same test as the update's, so that a request the update does not
    // shield on is reported as fading, not as full.
    const float weight = amount > kShieldOnAbove ? 1.0f : fadeWeight(data.shieldingTime, inputs.shieldTimeLimit);
    out.shieldWeight = weight;
    out.shieldWeightImportance = 1.0f;
    if (owner.chestTMImportance == 0.0f)
    {
        out.shieldWeightNoFrame = weight;
        out.shieldWeightNoFrameImportance = 1.0f;
        out.hasFrame = 0.0f;
    }
    else
        out.hasFrame = 1.0f;
    out.hasFrameImportance = 1.0f;
    // A hold can outlast the direction, so the bearing is reported only while some hazard
    // importance remains.
    if (amount > 0.0f)
    {
        const QMP::Matrix34& frame = fb.balanceStateImportance > 0.0f ? fb.balanceState : owner.chestTM;
        const QMP::Vector3& h = inputs.shieldDirection;
        // A bearing of 0 lies along the frame's x axis and +90 degrees along its z axis; the part
        // along y has no effect.
        out.hazardBearing = std::atan2(h.dot(frame.zAxis), h.dot(frame.xAxis));
        out.hazardBearingImportance = 1.0f;
    }
    // Reported at full importance through the hold too, where the twist is 0.
    // updateShieldInterface therefore tests this importance, not the angle, to see whether
    // shielding is active.
    out.twistAngle = data.twistAngle;
    out.twistAngleImportance = 1.0f;
}

// --- shield interface --------------------------------------------------------

void updateShieldInterface(const ShieldBehaviourData& behaviour, bool& poseNeedsCaching, const MyNetworkData& network,
                           ShieldBehaviourInterfaceData& data, const ShieldBehaviourInterfaceFeedbackInputs& fb,
                           ShieldBehaviourInterfaceOutputs& outputs)
{
    // Leaves every output unwritten, thresholds and time limit included, and puts off the caching
    // of the animation pose to a later update.
    if (fb.holdOrFallActive)
        return;
    // Speeds are scaled by length over time, turn rates by one over time and durations by time; at
    // a time scale of 1, half a turn becomes 3.14 radians. These values go out before the
    // shielding test below, so they are there before shielding has begun.
    const float ts = network.timeScale;
    const float ls = network.lengthScale;
    const bool useAnimationPose = behaviour.messageBool0;

    // The hazard response's thresholds: a speed, a turn rate given in turns,
    // a second speed.
    outputs.shieldParameters[0] = behaviour.messageFloat1 * ls / ts;
    outputs.shieldParameters[1] = behaviour.messageFloat2 * kTurnsToRadians / ts;
    outputs.shieldParameters[2] = behaviour.messageFloat3 * ls / ts;
    outputs.shieldParametersImportance = 1.0f;
    outputs.shieldTimeLimit = behaviour.messageFloat6 * ts;
    outputs.shieldTimeLimitImportance = 1.0f;

    const BalancePoseParameters balancePose =
        shieldBalancePose(behaviour.messageFloat4, 1.0f, 1.0f, 1.0f, behaviour.messageFloat5);

    // The animation pose is taken once per activation.
    if (useAnimationPose && poseNeedsCaching)
    {
        Animate::cacheLimbTargets(data.cachedPoses, data.cachedWeights, behaviour.pose, 1.0f, 1.0f, network);
        // Clearing the flag freezes the cached pose: later updates reuse it until the flag is set
        // again.
        poseNeedsCaching = false;
    }

    // Only while the shield management acts on a request.
    if (!(fb.shieldFeedbackImportance[kTwistAngle] > 0.0f))
        return;
    writeShieldPoses(useAnimationPose, data.cachedPoses, data.cachedWeights, behaviour.pose,
                     fb.shieldFeedback[kUpperBodyPoseWeight], fb.shieldFeedback[kLowerBodyPoseWeight], 1.0f, network,
                     outputs);
    outputs.shieldAmount = behaviour.controlFloat0;
    outputs.shieldAmountImportance = 1.0f;
    outputs.poseParameters = balancePose;
    outputs.poseParametersImportance = 1.0f;
}

void feedbackShieldInterface(ShieldBehaviourData& behaviour, const ShieldBehaviourInterfaceFeedbackInputs& fb,
                             ShieldBehaviourInterfaceFeedbackOutputs& out)
{
    const bool shielding = fb.shieldFeedbackImportance[kTwistAngle] > 0.0f;
    behaviour.outputValue0 = shielding ? 1.0f : 0.0f;
    behaviour.outputValue1 = fb.shieldFeedback[kHazardBearing] * kRadiansToDegrees;
    out.isShielding = shielding;
    out.isShieldingImportance = 1.0f;
}

// --- shield-action interface -------------------------------------------------

void updateShieldActionInterface(const ShieldActionBehaviourData& behaviour, bool& poseNeedsCaching,
                                 const MyNetworkData& network, ShieldActionBehaviourInterfaceData& data,
                                 const ShieldActionBehaviourInterfaceFeedbackInputs& fb,
                                 ShieldActionBehaviourInterfaceOutputs& outputs)
{
    const bool useAnimationPose = behaviour.messageBool0;
    // The animation pose is taken afresh at every update.
    if (useAnimationPose)
    {
        Animate::cacheLimbTargets(data.cachedPoses, data.cachedWeights, behaviour.pose, 1.0f, 1.0f, network);
        poseNeedsCaching = false;
    }

    // A NaN importance reads as none.
    const float importance = std::clamp(behaviour.controlFloat0, 0.0f, 1.0f);
    if (!(importance > 0.0f))
        return;

    outputs.shieldTimeLimit = behaviour.messageFloat7 * network.timeScale;
    outputs.shieldTimeLimitImportance = importance;
    outputs.shieldAmount = behaviour.controlFloat4;
    outputs.shieldAmountImportance = importance;
    outputs.shieldActionActive = true;
    outputs.shieldActionActiveImportance = 1.0f;

    // Measured from where the body is; until its position is known there is
    // no direction to shield along.
    if (fb.bodyPositionImportance > 0.0f)
    {
        const QMP::Vector3 hazardPosition(behaviour.controlFloat1, behaviour.controlFloat2, behaviour.controlFloat3);
        outputs.shieldDirection = unitOr(hazardPosition - fb.bodyPosition, QMP::Vector3(1.0f, 0.0f, 0.0f));
        // An importance of 1 gives 0.999 and is enough to shield; 0.99 gives 0.989, which stays
        // under kShieldOnAbove.
        outputs.shieldDirectionImportance = importance * kShieldActionImportanceScale;
    }

    // Reached when the behaviour stops using the animation pose after a caching has cleared the
    // flag. This step asks for the input again and writes no poses, though the shield request
    // above still stands. Later steps find the flag set and use the body pose.
    if (!useAnimationPose && !poseNeedsCaching)
    {
        // The body pose arrives from the next step on.
        poseNeedsCaching = true;
        return;
    }
    writeShieldPoses(useAnimationPose, data.cachedPoses, data.cachedWeights, behaviour.pose,
                     fb.shieldFeedback[kActionUpperBodyPoseWeight], fb.shieldFeedback[kActionLowerBodyPoseWeight],
                     importance, network, outputs);

    outputs.poseParameters = shieldBalancePose(behaviour.messageFloat5, 0.3f, 1.0f, 0.0f, behaviour.messageFloat6);
    // The balance pose counts only while a bearing comes back: with a bearing importance of 0 the
    // product is 0.
    outputs.poseParametersImportance = importance * fb.shieldFeedbackImportance[kActionHazardAngle];
}

void feedbackShieldActionInterface(ShieldActionBehaviourData& behaviour,
                                   const ShieldActionBehaviourInterfaceFeedbackInputs& fb)
{
    behaviour.outputValue0 = fb.shieldFeedback[kActionHazardAngle] * kRadiansToDegrees;
}

// ---------------------------------------------------------------------------
// Module entry points

namespace {
// The cast is unchecked, so root must be the MyNetwork module itself.
const MyNetworkData& rootData(const SR::Module* root)
{
    return *static_cast<const MyNetwork*>(root)->data();
}
} // namespace

void ShieldManagement::update(float dt, KR::InstanceDebugInterface*)
{
    // The shield management sits two levels down: its owner is the hazard management, whose own
    // owner is the network root. The interfaces below have the root as their direct owner.
    const auto* owner = static_cast<const HazardManagement*>(m_owner);
    updateShieldManagement(*block<kBlockData>(), *block<kBlockInputs>(), *block<kBlockFeedbackInputs>(),
                           *owner->block<kBlockFeedbackInputs>(), rootData(owner->getOwner()), *block<kBlockOutputs>(),
                           dt);
}

void ShieldManagement::feedback(float, KR::InstanceDebugInterface*)
{
    const auto* owner = static_cast<const HazardManagement*>(m_owner);
    feedbackShieldManagement(*block<kBlockData>(), *block<kBlockInputs>(), *block<kBlockFeedbackInputs>(),
                             *owner->block<kBlockFeedbackInputs>(), *block<kBlockFeedbackOutputs>());
}

void ShieldBehaviourInterface::setStartValues()
{
    // Asks for the animation input from the start, so that the first update finds the caching flag
    // set.
    if (ShieldBehaviour* behaviour = behaviourOf<ShieldBehaviour>(m_owner))
        behaviour->setAnimationInputWanted(0, true);
}

void ShieldBehaviourInterface::update(float, KR::InstanceDebugInterface*)
{
    ShieldBehaviour* behaviour = behaviourOf<ShieldBehaviour>(m_owner);
    if (!behaviour)
        return;
    // The flag makes a round trip: read from the behaviour, changed by the logic where needed and
    // written back, so that a cleared flag carries over to the next step.
    bool wanted = behaviour->isAnimationInputWanted(0);
    updateShieldInterface(behaviour->getData(), wanted, rootData(m_owner), *block<kBlockData>(),
                          *block<kBlockFeedbackInputs>(), *block<kBlockOutputs>());
    behaviour->setAnimationInputWanted(0, wanted);
}

void ShieldBehaviourInterface::feedback(float, KR::InstanceDebugInterface*)
{
    if (ShieldBehaviour* behaviour = behaviourOf<ShieldBehaviour>(m_owner))
        feedbackShieldInterface(behaviour->getData(), *block<kBlockFeedbackInputs>(), *block<kBlockFeedbackOutputs>());
}

void ShieldActionBehaviourInterface::setStartValues()
{
    // Here the set flag also keeps a first update without the animation pose from skipping its
    // poses.
    if (ShieldActionBehaviour* behaviour = behaviourOf<ShieldActionBehaviour>(m_owner))
        behaviour->setAnimationInputWanted(0, true);
}

void ShieldActionBehaviourInterface::update(float, KR::InstanceDebugInterface*)
{
    ShieldActionBehaviour* behaviour = behaviourOf<ShieldActionBehaviour>(m_owner);
    if (!behaviour)
        return;
    bool wanted = behaviour->isAnimationInputWanted(0);
    updateShieldActionInterface(behaviour->getData(), wanted, rootData(m_owner), *block<kBlockData>(),
                                *block<kBlockFeedbackInputs>(), *block<kBlockOutputs>());
    // The logic may have turned the flag on as well as off, so this write can renew the request
    // for the input.
    behaviour->setAnimationInputWanted(0, wanted);
}

void ShieldActionBehaviourInterface::feedback(float, KR::InstanceDebugInterface*)
{
    if (ShieldActionBehaviour* behaviour = behaviourOf<ShieldActionBehaviour>(m_owner))
        feedbackShieldActionInterface(behaviour->getData(), *block<kBlockFeedbackInputs>());
}

} // namespace QMBipedBehaviours
