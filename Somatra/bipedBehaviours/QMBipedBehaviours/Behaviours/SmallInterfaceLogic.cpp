/*
 * Turns behaviour records into the output blocks of their interfaces, and writes results from the
 * feedback blocks back into the records. The first part consists of functions that work only on
 * the records and blocks they are given; the module entry points at the end look up the behaviour,
 * and the network data where scales or limb counts are needed, and call them. On the way, degrees
 * become radians, and many lengths, times and rates are adapted with the network's lengthScale and
 * timeScale. When a lookup fails, the entry point does nothing and the blocks stay as they are.
 * Only the hazard awareness keeps a value of its own between steps, its hazard-free time.
 */
#include "QMBipedBehaviours/Behaviours/SmallInterfaceLogic.h"

#include "QMBipedBehaviours/Behaviours/InterfaceLogic.h"
#include "QMBipedBehaviours/Behaviours/InterfaceModule.h"
#include "QMBipedBehaviours/Behaviours/InterfaceBlocks.h"
#include "QMBipedBehaviours/Environment/EnvironmentPatch.h"
#include "QMBipedBehaviours/Hazard/HazardInterfaceBlocks.h"
#include "QMBipedBehaviours/HeadSpine/HeadBlocks.h"
#include "QMBipedBehaviours/Limbs/LimbBlocks.h"
#include "QMBipedBehaviours/Network/NetworkBlocks.h"

#include <algorithm>
#include <cmath>

namespace QMBipedBehaviours {

namespace {

// Angles are in degrees in the behaviour records and in radians in the blocks: 90 becomes about
// 1.5708.
constexpr float kToRadians = 0.017453292f;
constexpr float kToDegrees = 57.295776f;
constexpr float kPi = 3.14159265f;

// v in the frame whose rotation rows are m's: v.x·row 0 + v.y·row 1 +
// v.z·row 2.
QMP::Vector3 inFrame(const QMP::Vector3& v, const QMP::Matrix34& m)
{
    // The matrix's translation takes no part, so a vector is turned but not moved. With xAxis (0,
    // 1, 0), the input (1, 0, 0) gives (0, 1, 0).
    return m.xAxis * v.x + m.yAxis * v.y + m.zAxis * v.z;
}

// What the windmill and the pedal share: the request for every limb of the
// kind, with its weight as importance, and the circle's first two values.
template <class Behaviour, class Outputs>
void writeSpin(const Behaviour& behaviour, const MyNetworkData& network, const QMP::Matrix34& bodyFrame,
               uint32_t limbCount, bool clampWeight, Outputs& out)
{
    // Used as a divisor below, so the time scale must not be 0.
    const float ts = network.timeScale;
    QMP::Vector3 w = behaviour.spinVelocity * kToRadians;
    // The turn happens before the request is built, because the request takes the finished vector.
    // Without the flag the velocity is used in the axes it was given in.
    if (behaviour.spinInBodyFrame)
        w = inFrame(w, bodyFrame);
    RotationRequest request(w, ts);
    // The added 0.001 keeps the divisor above 0 for a response time of 0, which gives an urgency
    // of 1000 at a time scale of 1. A response time of 0.2 gives 1 / 0.201, about 4.98.
    request.urgency = 1.0f / ((behaviour.spinResponseTime + 0.001f) * ts);
    request.requestFactorA = 2.0f;

    out.spinParams.radius = behaviour.spinParam0 * network.lengthScale;
    // Turns per unit of time into radians: a frequency of 0.5 gives about 3.14 at a time scale of
    // 1 and half of that at a time scale of 2.
    out.spinParams.angularSpeed = 2.0f * behaviour.spinFrequency * kPi / ts;
    out.spinParams.axisWeights[0] = behaviour.spinParam1;
    out.spinParams.axisWeights[1] = behaviour.spinParam2;
    out.spinParams.axisWeights[2] = behaviour.spinParam3;
    out.spinParams.useSharedDirection = behaviour.spinParamFlag;
    out.spinParamsImportance = 1.0f;

    // The output arrays have two elements, so a larger limb count is cut to 2. With fewer limbs
    // the remaining elements and their importances are not written.
    for (uint32_t i = 0; i < std::min(limbCount, 2u); ++i)
    {
        out.spinRequest[i] = request;
        const float weight = behaviour.spinWeight[i];
        // The pedal asks for the clamp and the windmill does not: a weight of 1.5 goes out as 1
        // for a leg and as 1.5 for an arm.
        out.spinRequestImportance[i] = clampWeight ? std::clamp(weight, 0.0f, 1.0f) : weight;
        out.swingAmount[i] = behaviour.swingAmount[i];
        out.swingAmountImportance[i] = 1.0f;
    }
}

} // namespace

// Returns v at unit length, or the x axis when v is too short to have a usable direction, so
// callers get a direction even from an unset vector. (3, 4, 0) gives (0.6, 0.8, 0), and (0, 0, 0)
// gives (1, 0, 0).
QMP::Vector3 normalisedWithFallback(const QMP::Vector3& v)
{
    const float lengthSquared = v.magnitudeSquared();
    // The bound is the smallest normal float, reached by lengths of about 1.08e-19. The test comes
    // before the division, which a zero length would turn into infinity.
    if (lengthSquared < 1.1754944e-38f)
        return {1.0f, 0.0f, 0.0f, 0.0f};
    QMP::Vector3 n = v * (1.0f / std::sqrt(lengthSquared));
    // The fourth component is carried over from the input unscaled; the fallback above returns 0
    // there.
    n.w = v.w;
    return n;
}

// Writes the hazard twice, as a target point with a normal and as a ball-shaped patch, both under
// the single hazardImportance.
void updateArmsBraceInterface(const ArmsBraceBehaviourData& behaviour, ArmsBraceBehaviourInterfaceOutputs& out)
{
    // Filled as a fresh local and then assigned whole, so a field not set here gets its default
    // and not a value from an earlier step.
    SpatialTarget hazard;
    hazard.position = behaviour.hazardPosition;
    hazard.velocity = behaviour.hazardVelocity;
    hazard.normal = normalisedWithFallback(behaviour.hazardNormal);
    out.hazard = hazard;
    // The hazard as a ball whose surface touches the hazard point.
    const QMP::Vector3 contact = behaviour.hazardPosition - hazard.normal * behaviour.hazardRadius;
    // The reset has to come before makeBall, because the two object ids passed to it are read from
    // this same patch and so are the ones the reset leaves. A zero hazard normal has become the x
    // axis by now, so a radius of 0.5 puts the ball's centre 0.5 towards negative x from the
    // hazard point.
    out.hazardPatch.reset();
    out.hazardPatch.makeBall(contact, behaviour.hazardRadius, behaviour.hazardVelocity, behaviour.hazardPatchValue,
                             out.hazardPatch.objectIdA, out.hazardPatch.objectIdB);
    out.hazardImportance = behaviour.hazardImportance;
    out.braceParam0 = behaviour.braceParam0;
    out.braceParam0Importance = 1.0f;
    out.braceParam1 = behaviour.braceParam1;
    out.braceParam1Importance = 1.0f;
}

// Passes the target on with its normal brought to unit length. Position, velocity and the three
// parameters are handed over without any scaling, and only the target's importance comes from the
// behaviour.
void updateArmsPlacementInterface(const ArmsPlacementBehaviourData& behaviour,
                                  ArmsPlacementBehaviourInterfaceOutputs& out)
{
    SpatialTarget target;
    target.position = behaviour.targetPosition;
    target.velocity = behaviour.targetVelocity;
    target.normal = normalisedWithFallback(behaviour.targetNormal);
    out.target = target;
    out.targetImportance = behaviour.targetImportance;
    out.placementParam0 = behaviour.placementParam0;
    out.placementParam0Importance = 1.0f;
    out.placementParam1 = behaviour.placementParam1;
    out.placementParam1Importance = 1.0f;
    out.placementParam2 = behaviour.placementParam2;
    out.placementParam2Importance = 1.0f;
}

// writeSpin fills the part of spinParams shared with the pedal; the lines after it add the circle
// offsets, the cross radius and the compensation scale, which it leaves alone.
void updateArmsWindmillInterface(const ArmsWindmillBehaviourData& behaviour, const MyNetworkData& network,
                                 const ArmsWindmillBehaviourInterfaceFeedbackInputs& feedbackInputs,
                                 ArmsWindmillBehaviourInterfaceOutputs& out)
{
    writeSpin(behaviour, network, feedbackInputs.chestTM, network.numArms, false, out);
    const float ls = network.lengthScale;
    out.spinParams.circleOffset[0] = behaviour.swingParam0 * ls;
    out.spinParams.circleOffset[1] = behaviour.swingParam1 * ls;
    out.spinParams.circleOffset[2] = behaviour.swingParam2 * ls;
    out.spinParams.crossRadius = behaviour.swingParam3 * ls;
    out.spinParams.compensationScale = behaviour.swingParam4;
    for (uint32_t i = 0; i < std::min(network.numArms, 2u); ++i)
    {
        // Treated as a rate and divided by the time scale, so 2 at a time scale of 0.5 gives 4.
        // The pedal passes its spinAmount on undivided.
        out.spinAmount[i] = behaviour.spinAmount[i] / network.timeScale;
        out.spinAmountImportance[i] = 1.0f;
    }
    out.spinFlag = behaviour.spinFlag;
    out.spinFlagImportance = 1.0f;
    out.swingFlag = behaviour.swingFlag;
    out.swingFlagImportance = 1.0f;
}

// Shares writeSpin with the windmill but takes the pelvis as body frame and has the weights
// clamped to 0..1.
void updateLegsPedalInterface(const LegsPedalBehaviourData& behaviour, const MyNetworkData& network,
                              const LegsPedalBehaviourInterfaceFeedbackInputs& feedbackInputs,
                              LegsPedalBehaviourInterfaceOutputs& out)
{
    writeSpin(behaviour, network, feedbackInputs.pelvisTM, network.numLegs, true, out);
    // The pedal has no settings for the circle's offset and cross radius, so these are written as
    // 0, and the compensation scale as 1, on every update.
    for (float& offset : out.spinParams.circleOffset)
        offset = 0.0f;
    out.spinParams.crossRadius = 0.0f;
    out.spinParams.compensationScale = 1.0f;
    for (uint32_t i = 0; i < std::min(network.numLegs, 2u); ++i)
    {
        out.spinAmount[i] = behaviour.spinAmount[i];
        out.spinAmountImportance[i] = 1.0f;
    }
    // A time, so it is multiplied by the time scale where rates are divided: a limit of 0.5 at a
    // time scale of 2 gives 1.
    out.swingDistance = behaviour.swingTimeLimit * network.timeScale;
    out.swingDistanceImportance = 1.0f;
}

// Packs the pose into one vector and seven numbered values. The slots are fixed by position: 0 to
// 2 hold angles in radians, 3 to 5 a unit direction, 6 the amount.
void updateBalancePoserInterface(const BalancePoserBehaviourData& behaviour,
                                 const BalancePoserBehaviourInterfaceFeedbackInputs& feedbackInputs,
                                 BalancePoserBehaviourInterfaceOutputs& out)
{
    BalancePoseParameters p;
    // An importance of 0 means that no balance frame has arrived, and the offset then goes out as
    // given even when the behaviour asks for the frame.
    if (behaviour.offsetInBalanceFrame && feedbackInputs.balanceFrameImportance > 0.0f)
        p.vector = inFrame(behaviour.poseOffset, feedbackInputs.balanceFrame);
    else
        p.vector = behaviour.poseOffset;
    p.values[0] = behaviour.poseAngle0 * kToRadians;
    // This angle grows with the pose amount: 10 degrees plus an amount of 0.5 times 20 degrees
    // gives 20 degrees, about 0.349 radians. The sum is made in degrees and converted once.
    p.values[1] = (behaviour.poseAngle1 + behaviour.poseAmount * behaviour.angle1PerAmount) * kToRadians;
    p.values[2] = behaviour.poseAngle2 * kToRadians;
    const QMP::Vector3 direction = normalisedWithFallback(behaviour.poseDirection);
    p.values[3] = direction.x;
    p.values[4] = direction.y;
    p.values[5] = direction.z;
    // The reduction lowers only this value, not the amount used for the angle above: 0.8 with a
    // reduction of 0.25 gives 0.6.
    p.values[6] = behaviour.poseAmount * (1.0f - behaviour.poseAmountReduction);
    out.poseParameters = p;
    out.poseParametersImportance = 1.0f;
}

// Turns scales into reductions, so a scale of 1 becomes 0 and stands for no change.
void updateCharacteristicsInterface(const CharacteristicsBehaviourData& behaviour,
                                    CharacteristicsBehaviourInterfaceOutputs& out)
{
    for (int i = 0; i < 7; ++i)
    {
        // A scale of 0.25 gives a reduction of 0.75. Negative scales count as 0 and give 1, the
        // largest reduction possible; there is no upper limit, so a scale of 1.5 gives -0.5.
        out.strengthReduction[i] = 1.0f - std::max(0.0f, behaviour.strengthScale[i]);
        out.compensationReduction[i] = 1.0f - std::max(0.0f, behaviour.compensationScale[i]);
        out.extraReduction[i] = 1.0f - std::max(0.0f, behaviour.extraScale[i]);
        out.dampingRatioReduction[i] = 1.0f - std::max(0.0f, behaviour.dampingRatioScale[i]);
        out.strengthReductionImportance[i] = 1.0f;
        out.compensationReductionImportance[i] = 1.0f;
        out.extraReductionImportance[i] = 1.0f;
        out.dampingRatioReductionImportance[i] = 1.0f;
    }
}

void updateSomatraRagdollInterface(const SomatraRagdollBehaviourData& behaviour,
                                   SomatraRagdollBehaviourInterfaceOutputs& out)
{
    out.ragdollFlag = behaviour.ragdollFlag;
    // Stays 1 when the flag is false too, so false is passed on as a stated value and not as a
    // missing one.
    out.ragdollFlagImportance = 1.0f;
}

// Runs from the network to the behaviour: copies the gaze results into the record without looking
// at their importances.
void feedbackEyesInterface(EyesBehaviourData& behaviour, const EyesBehaviourInterfaceFeedbackInputs& feedbackInputs)
{
    behaviour.gazeDirection = feedbackInputs.gazeDirection;
    behaviour.focusPoint = feedbackInputs.focusPoint;
    behaviour.focusDistance = feedbackInputs.focusDistance;
}

// Writes the free-fall parameters on every call, but the spin outputs only while the character is
// falling.
void updateFreeFallInterface(const FreeFallBehaviourData& behaviour, const MyNetworkData& network,
                             const FreeFallBehaviourInterfaceFeedbackInputs& feedbackInputs,
                             FreeFallBehaviourInterfaceOutputs& out)
{
    const float ts = network.timeScale;
    // The three components together form a rotation vector: its direction is the axis and its
    // length the angle.
    const QMP::Vector3 r = behaviour.targetOrientation * kToRadians;
    const float angle = r.magnitude();
    QMP::Quat q = QMP::Quat::identity();
    // A near-zero angle keeps the identity, since the division by the angle below would fail at 0.
    if (!(angle < 1.1920929e-7f))
    {
        // Scales the vector straight to the quaternion's x, y and z without normalising the axis
        // first. For (0, 0, 90) degrees the angle is 1.5708 and s about 0.450, which gives (0, 0,
        // 0.707, 0.707).
        const float s = std::sin(0.5f * angle) / angle;
        q = QMP::Quat(r.x * s, r.y * s, r.z * s, std::cos(0.5f * angle));
    }
    FreeFallParameters& p = out.freeFallParameters;
    p.orientationOffset = q;
    p.rotationStiffness = behaviour.rotationStiffness;
    p.angularDamping = behaviour.angularDamping;
    p.impactHorizontalVelocityScale = behaviour.impactHorizontalVelocityScale;
    p.orientationTime = behaviour.orientationTime * ts;
    p.upperBodyRotationScale = behaviour.upperBodyRotationScale;
    p.lowerBodyRotationScale = behaviour.lowerBodyRotationScale;
    p.startOrientationTime = behaviour.startOrientationTime * ts;
    p.stopOrientationTime = behaviour.stopOrientationTime * ts;
    p.orientationWeight = behaviour.orientationWeight;
    p.bodyAxisA = behaviour.bodyAxisA;
    p.bodyAxisB = behaviour.bodyAxisB;
    p.targetDirectionA = behaviour.targetDirectionA;
    p.targetDirectionB = behaviour.targetDirectionB;
    p.alignmentLimit = behaviour.alignmentLimit;
    p.startOrientationAtTimeBeforeImpact = behaviour.startOrientationAtTimeBeforeImpact;
    p.stopOrientationAtTimeBeforeImpact = behaviour.stopOrientationAtTimeBeforeImpact;
    out.freeFallParametersImportance = 1.0f;

    // Leaves the spin outputs and their importances untouched, so whatever must be written outside
    // a fall belongs above this line.
    if (!feedbackInputs.isFalling)
        return;
    out.spinEnabled = behaviour.spinEnabled;
    out.spinEnabledImportance = 1.0f;
    for (uint32_t i = 0; i < std::min(network.numArms, 2u); ++i)
        if (behaviour.armSpinAmount[i] > 0.0f)
        {
            out.armSpinAmount[i] = behaviour.armSpinAmount[i] / ts;
            out.armSpinAmountImportance[i] = 1.0f;
        }
    for (uint32_t i = 0; i < std::min(network.numLegs, 2u); ++i)
        if (behaviour.legSpinAmount[i] > 0.0f)
        {
            out.legSpinAmount[i] = behaviour.legSpinAmount[i] / ts;
            out.legSpinAmountImportance[i] = 1.0f;
        }
}

// Passes the falling state and the orientation error on to the feedback outputs and stores the
// error in the behaviour as well. An error of 0.5 radians is reported as about 28.65 degrees.
void feedbackFreeFallInterface(FreeFallBehaviourData& behaviour,
                               const FreeFallBehaviourInterfaceFeedbackInputs& feedbackInputs,
                               FreeFallBehaviourInterfaceFeedbackOutputs& feedbackOutputs)
{
    feedbackOutputs.isFalling = feedbackInputs.isFalling;
    feedbackOutputs.isFallingImportance = feedbackInputs.isFallingImportance;
    feedbackOutputs.orientationErrorDegrees = feedbackInputs.orientationError * kToDegrees;
    feedbackOutputs.orientationErrorDegreesImportance = feedbackInputs.orientationErrorImportance;
    behaviour.orientationErrorDegrees = feedbackOutputs.orientationErrorDegrees;
}

// Passes on the prediction settings and, if the behaviour supplies a hazard of its own, puts it in
// the first patch.
void updateHazardAwarenessInterface(const HazardAwarenessBehaviourData& behaviour, const MyNetworkData& network,
                                    HazardAwarenessBehaviourInterfaceOutputs& out)
{
    out.ignoreAcceleration = behaviour.ignoreAcceleration;
    out.ignoreAccelerationImportance = 1.0f;
    out.ignoreVerticalPredictionAmount = behaviour.ignoreVerticalPredictionAmount;
    out.ignoreVerticalPredictionAmountImportance = 1.0f;
    out.probeSize = behaviour.probeSize * network.lengthScale;
    out.probeSizeImportance = 1.0f;
    // Without a supplied hazard the patches, their count and their importance are not written at
    // all.
    if (behaviour.useHazard)
    {
        for (Environment::Patch& patch : out.hazardPatches)
            patch.reset();
        // The ball is centred on the hazard position itself, unlike in the arms brace, where that
        // position lies on the ball's surface. All patches are reset first, so the other slots
        // hold nothing from an earlier hazard.
        out.hazardPatches[0].makeBall(behaviour.hazardPosition, behaviour.hazardRadius, behaviour.hazardVelocity,
                                      behaviour.hazardPatchValue, out.hazardPatches[0].objectIdA,
                                      out.hazardPatches[0].objectIdB);
        out.numHazardPatches = 1;
        out.hazardPatchesImportance = 1.0f;
    }
}

// Rates the predicted impact as a level from 0 to 1, keeps count of the time without a notable
// hazard and reports both to the feedback outputs and the behaviour.
void feedbackHazardAwarenessInterface(HazardAwarenessBehaviourData& behaviour, const MyNetworkData& network,
                                      const PredictedImpact& impact, HazardAwarenessBehaviourInterfaceData& data,
                                      HazardAwarenessBehaviourInterfaceFeedbackOutputs& out, float dt)
{
    const float ts = network.timeScale;
    float level = 0.0f;
    // Impacts at or below this speed, 0.1 when both scales are 1, keep level 0 and so do not count
    // as a hazard, though their time is still reported below.
    if (impact.impact && impact.speed > 0.1f * network.lengthScale / ts)
        level = ts / (ts + impact.timeToImpact);
    // Only a level strictly above the threshold restarts the count. With a threshold of 0.3, a
    // level of 0.5 sets it to 0, while 0.25 adds dt to the time kept in data.
    data.hazardFreeTime = behaviour.hazardLevelThreshold < level ? 0.0f : data.hazardFreeTime + dt;
    out.hazardFreeTime = data.hazardFreeTime;
    out.hazardFreeTimeImportance = 1.0f;
    out.hazardLevel = level;
    out.hazardLevelImportance = 1.0f;
    behaviour.hazardFreeTime = data.hazardFreeTime;
    behaviour.hazardLevel = level;
    // The small addition keeps an impact at time 0 apart from no impact, which is reported as
    // exactly 0.
    behaviour.impactTime = impact.impact ? impact.timeToImpact + 1e-4f : 0.0f;
    // Needs a non-zero hazard value besides the impact, so a time can be reported together with a
    // speed of 0.
    behaviour.impactSpeed = impact.hasImpactValue ? impact.speed : 0.0f;
}

// The target's velocity is not set and keeps its default. The safe distance is a length and
// follows the length scale.
void updateHeadAvoidInterface(const HeadAvoidBehaviourData& behaviour, const MyNetworkData& network,
                              HeadAvoidBehaviourInterfaceOutputs& out)
{
    SpatialTarget target;
    target.position = behaviour.avoidPosition;
    target.normal = normalisedWithFallback(behaviour.avoidNormal);
    out.avoidTarget = target;
    out.avoidTargetImportance = behaviour.avoidImportance;
    out.safeDistance = behaviour.safeDistance * network.lengthScale;
    out.safeDistanceImportance = 1.0f;
    out.avoidFlag = behaviour.avoidFlag;
    out.avoidFlagImportance = 1.0f;
}

void updateHeadDodgeInterface(const HeadDodgeBehaviourData& behaviour, const MyNetworkData& network,
                              HeadDodgeBehaviourInterfaceOutputs& out)
{
    DodgeHazard hazard;
    hazard.position = behaviour.hazardPosition;
    // The fourth components of position and velocity are cleared, so nothing stored there in the
    // behaviour reaches the dodge.
    hazard.position.w = 0.0f;
    hazard.velocity = behaviour.hazardVelocity;
    hazard.velocity.w = 0.0f;
    hazard.radius = behaviour.hazardRadius;
    hazard.engageFlag = 1.0f;
    // A fixed time of 0.5, stretched by the network's time scale.
    hazard.fadeTime = 0.5f * network.timeScale;
    out.dodgeHazard = hazard;
    out.dodgeHazardImportance = behaviour.dodgeImportance;
}

// The behaviour's weight travels inside the request, while its importance goes out beside it, so
// the two can be set independently.
void updateLookInterface(const LookBehaviourData& behaviour, const MyNetworkData& network,
                         LookBehaviourInterfaceOutputs& out)
{
    LookRequest request(behaviour.lookPosition, network.timeScale);
    request.requestFactorA = 1.0f;
    request.requestFactorB = behaviour.lookWeight;
    out.lookTarget = request;
    out.lookTargetImportance = behaviour.lookImportance;
}

// ---------------------------------------------------------------------------
// Module entry points: the behaviour looked up through the root's character.

namespace {

// The cast is unchecked, so a root that is not null must be a MyNetwork. Null is passed through
// for the callers to test.
const MyNetworkData* networkOf(SR::Module* root)
{
    return root ? static_cast<MyNetwork*>(root)->data() : nullptr;
}

} // namespace

// Needs no network data, because the reductions depend on no scale. The entry points that use
// scales or limb counts test for both the behaviour and the network.
void CharacteristicsBehaviourInterface::update(float, KR::InstanceDebugInterface*)
{
    if (const CharacteristicsBehaviour* b = behaviourOf<CharacteristicsBehaviour>(m_owner))
        updateCharacteristicsInterface(b->getData(), *block<kBlockOutputs>());
}

void SomatraRagdollBehaviourInterface::update(float, KR::InstanceDebugInterface*)
{
    if (const SomatraRagdollBehaviour* b = behaviourOf<SomatraRagdollBehaviour>(m_owner))
        updateSomatraRagdollInterface(b->getData(), *block<kBlockOutputs>());
}

// The behaviour is taken as non-const here because the gaze results are written into its record.
void EyesBehaviourInterface::feedback(float, KR::InstanceDebugInterface*)
{
    if (EyesBehaviour* b = behaviourOf<EyesBehaviour>(m_owner))
        feedbackEyesInterface(b->getData(), *block<kBlockFeedbackInputs>());
}

void ArmsBraceBehaviourInterface::update(float, KR::InstanceDebugInterface*)
{
    if (const ArmsBraceBehaviour* b = behaviourOf<ArmsBraceBehaviour>(m_owner))
        updateArmsBraceInterface(b->getData(), *block<kBlockOutputs>());
}

void ArmsPlacementBehaviourInterface::update(float, KR::InstanceDebugInterface*)
{
    if (const ArmsPlacementBehaviour* b = behaviourOf<ArmsPlacementBehaviour>(m_owner))
        updateArmsPlacementInterface(b->getData(), *block<kBlockOutputs>());
}

void HeadDodgeBehaviourInterface::update(float, KR::InstanceDebugInterface*)
{
    const HeadDodgeBehaviour* b = behaviourOf<HeadDodgeBehaviour>(m_owner);
    const MyNetworkData* network = networkOf(m_owner);
    if (b && network)
        updateHeadDodgeInterface(b->getData(), *network, *block<kBlockOutputs>());
}

void BalancePoserBehaviourInterface::update(float, KR::InstanceDebugInterface*)
{
    if (const BalancePoserBehaviour* b = behaviourOf<BalancePoserBehaviour>(m_owner))
        updateBalancePoserInterface(b->getData(), *block<kBlockFeedbackInputs>(), *block<kBlockOutputs>());
}

// Gives the count a defined start, since feedback only adds to it or sets it to 0.
void HazardAwarenessBehaviourInterface::setStartValues()
{
    block<kBlockData>()->hazardFreeTime = 0.0f;
}

void HazardAwarenessBehaviourInterface::update(float, KR::InstanceDebugInterface*)
{
    const HazardAwarenessBehaviour* b = behaviourOf<HazardAwarenessBehaviour>(m_owner);
    const MyNetworkData* network = networkOf(m_owner);
    if (b && network)
        updateHazardAwarenessInterface(b->getData(), *network, *block<kBlockOutputs>());
}

// Gathers the predictor's inputs into a PredictedImpact, so that the function above does not
// depend on the layout of the feedback block.
void HazardAwarenessBehaviourInterface::feedback(float dt, KR::InstanceDebugInterface*)
{
    HazardAwarenessBehaviour* b = behaviourOf<HazardAwarenessBehaviour>(m_owner);
    const MyNetworkData* network = networkOf(m_owner);
    if (!b || !network)
        return;
    // The predictor writes a hazard only for a predicted impact; its impact
    // value is the approach speed at contact.
    const HazardAwarenessBehaviourInterfaceFeedbackInputs& in = *block<kBlockFeedbackInputs>();
    PredictedImpact impact;
    // The importance alone tells whether there is an impact; speed and time are copied either way
    // and matter only when this is true.
    impact.impact = in.predictedHazardImportance > 0.0f;
    impact.speed = in.predictedHazard.approachSpeed;
    impact.timeToImpact = in.predictedHazard.timeToImpact;
    impact.hasImpactValue = impact.impact && in.predictedHazard.hazardValue != 0.0f;
    feedbackHazardAwarenessInterface(b->getData(), *network, impact, *block<kBlockData>(),
                                     *block<kBlockFeedbackOutputs>(), dt);
}

void LookBehaviourInterface::update(float, KR::InstanceDebugInterface*)
{
    const LookBehaviour* b = behaviourOf<LookBehaviour>(m_owner);
    const MyNetworkData* network = networkOf(m_owner);
    if (b && network)
        updateLookInterface(b->getData(), *network, *block<kBlockOutputs>());
}

void HeadAvoidBehaviourInterface::update(float, KR::InstanceDebugInterface*)
{
    const HeadAvoidBehaviour* b = behaviourOf<HeadAvoidBehaviour>(m_owner);
    const MyNetworkData* network = networkOf(m_owner);
    if (b && network)
        updateHeadAvoidInterface(b->getData(), *network, *block<kBlockOutputs>());
}

// Reads the feedback input block besides the behaviour, since the falling state found there
// decides whether spin is written.
void FreeFallBehaviourInterface::update(float, KR::InstanceDebugInterface*)
{
    const FreeFallBehaviour* b = behaviourOf<FreeFallBehaviour>(m_owner);
    const MyNetworkData* network = networkOf(m_owner);
    if (b && network)
        updateFreeFallInterface(b->getData(), *network, *block<kBlockFeedbackInputs>(), *block<kBlockOutputs>());
}

// Asks for no network data: its only conversion is from radians to degrees.
void FreeFallBehaviourInterface::feedback(float, KR::InstanceDebugInterface*)
{
    if (FreeFallBehaviour* b = behaviourOf<FreeFallBehaviour>(m_owner))
        feedbackFreeFallInterface(b->getData(), *block<kBlockFeedbackInputs>(), *block<kBlockFeedbackOutputs>());
}

// The feedback input block supplies the chest frame, needed when the spin velocity is given
// relative to the body.
void ArmsWindmillBehaviourInterface::update(float, KR::InstanceDebugInterface*)
{
    const ArmsWindmillBehaviour* b = behaviourOf<ArmsWindmillBehaviour>(m_owner);
    const MyNetworkData* network = networkOf(m_owner);
    if (b && network)
        updateArmsWindmillInterface(b->getData(), *network, *block<kBlockFeedbackInputs>(), *block<kBlockOutputs>());
}

void LegsPedalBehaviourInterface::update(float, KR::InstanceDebugInterface*)
{
    const LegsPedalBehaviour* b = behaviourOf<LegsPedalBehaviour>(m_owner);
    const MyNetworkData* network = networkOf(m_owner);
    if (b && network)
        updateLegsPedalInterface(b->getData(), *network, *block<kBlockFeedbackInputs>(), *block<kBlockOutputs>());
}

} // namespace QMBipedBehaviours
