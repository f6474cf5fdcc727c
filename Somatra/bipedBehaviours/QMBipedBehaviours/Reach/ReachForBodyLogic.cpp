/*
 * Turns the parameters of two reach behaviours into network requests and works out, for points on
 * the character's own body, which arm goes for them and how the chest helps. The interface's
 * update latches a body target in the body part's frame, carryReachForBodyTargets puts it into the
 * world, feedbackReachForBody classifies it and averages the hand contacts, and updateReachForBody
 * picks the arms. The last two share ReachForBodyData, so update acts on what the latest feedback
 * left there. The module methods at the end fetch the blocks and pass them to these plain
 * functions.
 */
#include "QMBipedBehaviours/Reach/ReachForBodyLogic.h"
#include "QMBipedBehaviours/Network/NumericHelpers.h"
#include "QMBipedBehaviours/Behaviours/InterfaceModule.h"
#include "QMBipedBehaviours/HeadSpine/SpineLogic.h"
#include "QMBipedBehaviours/Balance/BodyFrameBlocks.h"
#include "QMBipedBehaviours/Hazard/HazardInterfaceBlocks.h"
#include "QMBipedBehaviours/HeadSpine/SpineBlocks.h"
#include "QMBipedBehaviours/HeadSpine/SpineStateBlocks.h"
#include "QMBipedBehaviours/Limbs/LimbControl.h"
#include "QMBipedBehaviours/Network/NetworkBlocks.h"
#include "QMBipedBehaviours/Reach/ReachBlocks.h"
#include "QMBipedBehaviours/Reach/ReachForBodyBlocks.h"
#include "SR/Body.h"
#include "SR/Limb.h"

#include <algorithm>
#include <cmath>

namespace QMBipedBehaviours {

namespace {

// The coordinator compares squared distances against this; a hand farther
// away counts as out of the race for the new target.
constexpr float kFarSquared = 1e7f;
// A reaching arm whose reach has faded beyond this lets the nearer arm alone
// take on a new target.
constexpr float kFadedReach = 0.7f;
// The spine's reaction acts only while the body is unsupported.
constexpr float kUnsupported = 1e-5f;


// Replaces whatever w the source carried by 0. Callers wrap it around both the input and the
// result of unitOr, so a stray w neither enters the length nor survives into a stored normal.
QMP::Vector3 direction(const QMP::Vector3& v)
{
    return QMP::Vector3(v.x, v.y, v.z, 0.0f);
}

// The count is cut to the array's capacity, so a network that reports more limbs than the array
// holds is not read past its end. A count of 0 finds nothing.
bool contains(const int32_t* indices, uint32_t count, uint32_t capacity, int32_t limbIndex)
{
    const uint32_t n = std::min(count, capacity);
    for (uint32_t i = 0; i < n; ++i)
        if (indices[i] == limbIndex)
            return true;
    return false;
}

} // namespace

// The base part of a leg or arm counts as trunk: part 0 of a leg gives kRegionSpine, part 1 gives
// kRegionLeg. The result decides whether the spine reacts and whether the other arm has to hold
// still, so a changed mapping changes both.
ReachBodyRegion bodyRegionOf(const MyNetworkData& network, int32_t limbIndex, int32_t partIndex)
{
    if (network.numSpines > 0 && limbIndex == network.spineLimbIndices[0])
        return kRegionSpine;
    if (contains(network.legLimbIndices, network.numLegs, 2, limbIndex))
        return partIndex == 0 ? kRegionSpine : kRegionLeg;
    if (contains(network.headLimbIndices, network.numHeads, 1, limbIndex))
        return kRegionHead;
    if (contains(network.armLimbIndices, network.numArms, 2, limbIndex))
        return partIndex == 0 ? kRegionSpine : kRegionArm;
    return kRegionOther;
}

// --- the coordinator -------------------------------------------------------

void startReachForBody(ReachForBodyData& data)
{
    // feedbackReachForBody overwrites a hand's transform only while that hand touches, so
    // afterwards the field holds the last touching pose. The identity covers the time before the
    // first touch.
    data.handTMs[0] = QMP::Matrix34::identity();
    data.handTMs[1] = QMP::Matrix34::identity();
    data.handTouching[0] = false;
    data.handTouching[1] = false;
}

// Works in three stages: take over the requests, test for completion, average the contacts. Both
// early returns come before the contact stage, so the contact fields then keep the values of an
// earlier step.
void feedbackReachForBody(ReachForBodyData& data, const ReachForBodyFeedbackInputs& in, const MyNetworkData& network,
                          ReachForBodyFeedbackOutputs& out, float dt)
{
    data.anyReaching = false;
    bool anyNewTarget = false;
    for (int32_t arm = 0; arm < 2; ++arm)
    {
        // Copied before the skip below, so an arm whose request has gone shows importance 0 to
        // updateReachForBody although its target record still holds the old point.
        data.reachImportances[arm] = in.armTargetsImportance[arm];
        if (!(in.armTargetsImportance[arm] > 0.0f))
            continue;
        data.anyReaching = true;
        const ReachForBodyRequest& request = in.armTargets[arm];
        ReachBodyTarget& target = data.targets[arm];
        // Point and normal are refreshed in each step because the body part carrying them moves.
        // Limb, part and region are latched only when the target is new.
        target.position = request.position;
        target.normal = request.normal;
        target.requestAge += dt;
        // The exact comparison works because updateReachForBodyInterface assigns 0 to a new target
        // and adds dt in the steps after. The age is set back to exactly 0 here for the same
        // reason: updateReachForBody compares it with 0 to find new targets.
        if (request.timeSinceTarget == 0.0f)
        {
            target.requestAge = 0.0f;
            target.limbIndex = request.limbIndex;
            target.onLimb = request.partIndex;
            target.reachMode = bodyRegionOf(network, request.limbIndex, request.partIndex);
            anyNewTarget = true;
        }
    }
    if (!data.anyReaching)
        return;

    // A new target rules out completion from the start. Its arm may still be idle in this step,
    // and the loop alone would then report the reach as finished before it had begun.
    bool finished = !anyNewTarget;
    for (int32_t arm = 0; arm < 2; ++arm)
        finished = finished && (in.armReachStatesImportance[arm] == 0.0f || in.armReachStates[arm] == kReachIdle);
    if (finished)
    {
        // A nonzero value with an importance above 0 is what feedbackReachForBodyInterface takes
        // as the end of the reach.
        out.reachForBodyFeedback = 1.0f;
        out.reachForBodyFeedbackImportance = 1.0f;
        return;
    }

    // The arm reach modules report where they stand: a hand at its target
    // touches, and the further its reach has faded the looser it holds.
    data.averageContactPosition = QMP::Vector3(0.0f, 0.0f, 0.0f, 0.0f);
    data.contactCount = 0;
    data.averageGrip = 0.0f;
    float sum = 0.0f;
    for (int32_t arm = 0; arm < 2; ++arm)
    {
        const float release = in.armReleaseAmounts[arm];
        // Release and hand position are stored for both arms, touching or not, because the brace
        // hazard choice in updateReachForBody compares hands that are still on their way.
        data.reachValues[arm] = release;
        data.handPositions[arm] = in.armEndTMs[arm].translation;
        data.handTouching[arm] = in.armReachStatesImportance[arm] > 0.0f && in.armReachStates[arm] == kReachAtTarget;
        if (!data.handTouching[arm])
            continue;
        data.handTMs[arm] = in.armEndTMs[arm];
        data.handWeights[arm] = in.armReachStatesImportance[arm];
        data.handLoosenesses[arm] = release;
        // Position is weighted by grip times importance, while the average grip is a plain mean
        // over the touching hands. With importances of 1 and releases of 0.25 and 0.75 the grips
        // are 0.75 and 0.25: the contact point is 0.75 of the first hand's position plus 0.25 of
        // the second's, and the average grip is 1.0 / 2 = 0.5.
        const float grip = 1.0f - release;
        data.averageGrip += grip;
        data.contactCount += 1;
        data.averageContactPosition = data.averageContactPosition + in.armEndTMs[arm].translation * (grip * data.handWeights[arm]);
        sum += grip * data.handWeights[arm];
    }
    if (data.contactCount != 0)
    {
        data.averageGrip /= float(data.contactCount);
        // Hands that all let go weigh nothing: there is no contact point to
        // average, and its importance (the grip) is 0.
        if (sum != 0.0f)
            data.averageContactPosition = data.averageContactPosition * (1.0f / sum);
    }
}

// Chooses the arms in steps that build on each other: decide activity for new targets, combine it
// with the input flags, let a brace hazard take one arm out, then write the outputs. armActive
// outlives the call, so a decision made here holds until a later target or hazard changes it.
void updateReachForBody(ReachForBodyData& data, const ReachForBodyInputs& inputs, const MyNetworkData& network,
                        ReachForBodyOutputs& outputs)
{
    if (!data.anyReaching)
        return;

    // An arm's activity is decided once, when its target is new; it never
    // reaches for a point on itself.
    for (int32_t arm = 0; arm < 2; ++arm)
    {
        const ReachBodyTarget& target = data.targets[arm];
        // The importance test is needed as well as the age. A target's age stands still while its
        // arm has no request, so a record left at age 0 would otherwise look new again in later
        // steps.
        if (!(target.requestAge == 0.0f && data.reachImportances[arm] > 0.0f))
            continue;
        // The arm is switched on first and the carrier off second, so an arm whose target lies on
        // itself ends up inactive. If both arms get new targets on each other in the same step,
        // arm 1 is handled last: it reaches and arm 0 holds still.
        data.armActive[arm] = true;
        if (target.reachMode == kRegionArm)
        {
            // Arm limbs are taken to be numbered in a row from firstArmLimbIndex. With a first
            // index of 3, a target on limb 4 gives carrier 1. The range test keeps any other limb
            // from indexing past the two arms.
            const int32_t carrier = target.limbIndex - network.firstArmLimbIndex;
            if (carrier >= 0 && carrier < 2)
                data.armActive[carrier] = false;
        }
    }

    bool reaches[2];
    int32_t count = 0;
    for (int32_t arm = 0; arm < 2; ++arm)
    {
        reaches[arm] = inputs.armReachFlags[arm] && data.armActive[arm];
        count += reaches[arm] ? 1 : 0;
        // Settings are kept from the last step that brought some, so the parameters written
        // further down stay filled when this step's importance is 0.
        if (inputs.armReachSettingsImportance[arm] > 0.0f)
            data.armParameters[arm] = inputs.armReachSettings[arm];
    }

    // A brace hazard while both arms reach and one of them is nearly done:
    // the arm nearer to the hazard stops reaching, so it is free to brace.
    const bool faded = (reaches[0] && data.reachValues[0] > kFadedReach) || (reaches[1] && data.reachValues[1] > kFadedReach);
    if (count == 2 && inputs.braceHazardImportance > 0.0f && faded)
    {
        const QMP::Vector3& hazard = inputs.braceHazard.hazardPosition;
        // The first distance is capped at kFarSquared, and the negated test puts a NaN at the cap
        // too. Squared distances of 4 and 1 stop arm 1, and equal ones below the cap stop arm 0.
        // When both hands are beyond the cap, about 3162 units away, neither arm stops.
        float d0 = (hazard - data.handPositions[0]).magnitudeSquared();
        if (!(d0 < kFarSquared))
            d0 = kFarSquared;
        const float d1 = (hazard - data.handPositions[1]).magnitudeSquared();
        if (d1 < d0)
        {
            reaches[1] = false;
            // Clearing the lasting flag as well keeps the arm out after the hazard has passed. It
            // reaches again only once a new target of its own switches it on.
            data.armActive[1] = false;
        }
        else if (d0 < kFarSquared)
        {
            reaches[0] = false;
            data.armActive[0] = false;
        }
    }

    // With no arm left to reach, this step writes nothing at all, not even the enabled flags.
    if (!reaches[0] && !reaches[1])
        return;

    int32_t reacher = -1;
    for (int32_t arm = 0; arm < 2; ++arm)
    {
        const float importance = data.reachImportances[arm];
        // Slots 2 and 3 hold the arms' own targets. An arm that has a request but does not reach
        // still gets its target and parameters here, and the enabled flag written below tells the
        // two cases apart.
        if (importance != 0.0f)
        {
            outputs.targets[2 + arm] = data.targets[arm];
            outputs.targetsImportance[2 + arm] = importance;
            outputs.parameters[arm] = data.armParameters[arm];
            outputs.parametersImportance[arm] = 1.0f;
        }
        // The strict comparison leaves a tie with arm 0: importances 1 and 1 choose arm 0, 0.4 and
        // 0.6 choose arm 1. The test for reacher < 0 has to come first, because it keeps -1 from
        // being used as an index.
        if (reaches[arm] && importance > 0.0f
            && (reacher < 0 || importance > data.reachImportances[reacher]))
            reacher = arm;
    }
    for (int32_t arm = 0; arm < 2; ++arm)
    {
        // Both flags go out with full importance, so a false arrives as a decision to hold still
        // and not as a missing value.
        outputs.reachEnabled[arm] = reaches[arm];
        outputs.reachEnabledImportance[arm] = 1.0f;
    }
    // The legs' and the spine's reactions need the target a hand is actually
    // going for: the reaching arm's (the more important one when both reach).
    if (reacher >= 0)
    {
        outputs.targets[1] = data.targets[reacher];
        outputs.targetsImportance[1] = data.reachImportances[reacher];
    }
    if (data.contactCount != 0)
    {
        outputs.reachPoint = data.averageContactPosition;
        outputs.reachPointImportance = data.averageGrip;
    }
}

// Has to run after the interface's update has written its outputs and before the coordinator's
// feedback reads its inputs. For a skipped arm nothing is written into those inputs.
void carryReachForBodyTargets(MyNetwork& network, const SR::Body& body)
{
    const ReachForBodyBehaviourInterfaceOutputs* requests =
        network.reachForBodyBehaviourInterface()->block<kBlockOutputs>();
    ReachForBodyFeedbackInputs* fb = network.bodyFrame()->reachForBody()->block<kBlockFeedbackInputs>();
    if (!requests || !fb)
        return;
    for (int32_t arm = 0; arm < 2; ++arm)
    {
        const float importance = requests->targetsImportance[arm];
        const ReachForBodyRequest& request = requests->targets[arm];
        // The interface gives importance 1 to an arm without a target too, so it is the limb index
        // of -1 that drops such an arm here. The range is checked before the limb is looked up.
        if (importance == 0.0f || request.limbIndex < 0 || uint32_t(request.limbIndex) >= body.getNumLimbs())
            continue;
        const SR::Limb* limb = body.getLimb(request.limbIndex);
        if (!limb || request.partIndex < 0 || uint32_t(request.partIndex) >= limb->getNumPartsInChain())
            continue;
        const KR::PhysicsRig::Part* part = limb->getPart(uint32_t(request.partIndex));
        if (!part)
            continue;
        const QMP::Matrix34 tm = part->getTransform();
        // Working on a copy leaves the interface's record in the body part's frame, ready to be
        // carried again from the part's next pose. The copy also takes timeSinceTarget along, by
        // which the coordinator recognises a new target.
        ReachForBodyRequest world = request;
        // The point takes the part's full transform, the normal only its rotation, since moving
        // the part must not change a direction. The normal is then brought back to unit length,
        // with the x axis as the fallback.
        tm.transformVector(world.position);
        world.position.w = 0.0f;
        tm.rotateVector(world.normal);
        world.normal = direction(unitOr(direction(world.normal), QMP::Vector3(1.0f, 0.0f, 0.0f, 0.0f)));
        fb->armTargets[arm] = world;
        fb->armTargetsImportance[arm] = importance;
    }
}

// --- the spine's reaction --------------------------------------------------

void updateSpineReachReaction(const SpineReachReactionInputs& inputs, const SpineReachView& view,
                              SpineReachReactionOutputs& outputs)
{
    const ReachBodyTarget& target = inputs.target;
    // Acts only when some hand already touches with a grip above 0, since without a contact point
    // there is nothing to swing toward the target. The negated comparisons make a NaN return as
    // well. Targets on an arm or the head leave the spine alone.
    if (!(inputs.supportAmount <= kUnsupported) || !(inputs.targetImportance > 0.0f)
        || !(inputs.reachPointImportance > 0.0f)
        || (target.reachMode != kRegionLeg && target.reachMode != kRegionSpine))
        return;

    const QMP::Matrix34& e = view.chestTM;
    const QMP::Matrix34& R = view.pelvisTM;
    const QMP::Vector3 T = target.position;
    const QMP::Vector3 h = inputs.reachPoint;

    // The hands' contact point in the chest's frame, then placed as it would
    // lie with the chest in its reference pose on the present pelvis.
    const QMP::Vector3 d = h - e.translation;
    // Dot products with the chest's axes stand in for the inverse rotation, which holds for unit
    // axes at right angles. The two transforms after it make P a world point again. If the chest
    // already sits in its reference pose on the pelvis, W equals the chest's transform and P comes
    // back as the contact point itself.
    QMP::Vector3 P(d.dot(e.xAxis), d.dot(e.yAxis), d.dot(e.zAxis), 0.0f);
    QMP::Matrix34 W;
    W.multiply(view.referenceChestTM, R);
    W.transformVector(P);

    // About the chest: the contact point's direction onto the target's; for
    // a trunk target only the twist about the spine's axis.
    QMP::Vector3 a = P - e.translation;
    QMP::Vector3 b = T - e.translation;
    if (target.reachMode == kRegionSpine)
    {
        const QMP::Vector3 n = unitOr(e.translation - R.translation, QMP::Vector3(1.0f, 0.0f, 0.0f, 0.0f));
        // Taking out the part along the spine's axis leaves only what lies across it, so the
        // rotation between the two turns about that axis. With n = (0, 0, 1), a vector (1, 2, 3)
        // becomes (1, 2, 0).
        a = a - n * a.dot(n);
        b = b - n * b.dot(n);
    }
    QMP::Quat q1;
    q1.forRotation(a, b);

    QMP::Quat qW = W.toQuat();
    // The swing is put on the reference orientation, not on the present one, so a turn the chest
    // has already made is not added again in the next step.
    const QMP::Quat q = q1 * qW;

    // The chest's place: for a leg target the reference chest swings about
    // the pelvis as the contact point's direction swings onto the target's,
    // so the hands come toward the point; a trunk target only twists the
    // chest, which stays at its reference place.
    QMP::Vector3 chestPosition = W.translation;
    if (target.reachMode == kRegionLeg)
    {
        QMP::Quat q2;
        // A pure rotation keeps the chest's distance from the pelvis. With the pelvis at the
        // origin, the reference chest at (0, 0, 0.5), the contact along (1, 0, 0) and the target
        // along (0, 0, -1), the chest's place moves to (0.5, 0, 0).
        q2.forRotation(P - R.translation, T - R.translation);
        chestPosition = R.translation + q2.rotateVector(W.translation - R.translation);
    }

    // The importance stays at -1 while the control is being filled; the last line sets the real
    // one.
    outputs.limbControlImportance = -1.0f;
    LimbControl& control = outputs.limbControl;
    control.reinit(view.spine.stiffness, view.spine.dampingRatio, view.spine.driveCompensation);
    control.setEndTargetOrientation(q, 1.0f, QMP::Vector3());
    control.setEndTargetPosition(chestPosition, 1.0f, QMP::Vector3());
    control.setDampingScaleWeight(1.0f);
    control.setDebugValue(QMP::Vector3(0.0f, 1.0f, 1.0f, 0.0f));
    outputs.limbControlImportance = inputs.targetImportance;
}

// --- the reach-for-body interface ------------------------------------------

void startReachForBodyInterface(ReachForBodyBehaviourInterfaceData& data)
{
    data.hasTarget = false;
    for (int32_t arm = 0; arm < 2; ++arm)
    {
        // This flag is handed on as the arm's reach flag, which updateReachForBody requires before
        // it lets the arm reach.
        data.armCanReach[arm] = true;
        data.targets[arm] = ReachForBodyRequest{};
        data.targets[arm].position = QMP::Vector3(0.0f, 0.0f, 0.0f, 0.0f);
        data.targets[arm].normal = QMP::Vector3(0.0f, 0.0f, 0.0f, 0.0f);
        data.targets[arm].limbIndex = -1;
        data.targets[arm].partIndex = -1;
    }
}

void updateReachForBodyInterface(ReachForBodyBehaviourInterfaceData& data, const ReachForBodyBehaviourRequest& request,
                                 const MyNetworkData& network, ReachForBodyBehaviourInterfaceOutputs& outputs,
                                 float dt)
{
    int32_t count = 0;
    bool anyNew = false;
    for (int32_t arm = 0; arm < 2; ++arm)
    {
        const ReachForBodyArmRequest& r = request.arms[arm];
        ReachForBodyRequest& target = data.targets[arm];
        // Limb, part, point and normal are read only in a step that flags a new target; changing
        // them without the flag has no effect. The settings further down are read afresh in each
        // step.
        if (r.newTarget)
        {
            target.limbIndex = r.limbIndex;
            target.partIndex = r.partIndex;
            target.position = direction(r.position);
            target.normal = direction(unitOr(direction(r.normal), QMP::Vector3(1.0f, 0.0f, 0.0f, 0.0f)));
            target.timeSinceTarget = 0.0f;
            anyNew = true;
        }
        else
            target.timeSinceTarget += dt;
        count += target.valid() ? 1 : 0;
    }

    // A finished reach keeps the interface quiet until the behaviour sends a
    // new target; without one, the old targets would start it over.
    data.hasTarget = (anyNew || data.hasTarget) && count != 0;
    if (!data.hasTarget)
        return;

    const float L = network.lengthScale;
    const float T = network.timeScale;
    // Speeds scale as length over time: a length scale of 2 and a time scale of 0.5 give 4, so a
    // maximum speed of 1.5 becomes 6. A time scale of 0 or less leaves the length scale alone and
    // avoids the division.
    const float speedScale = T > 0.0f ? L / T : L;
    const uint32_t numArms = std::min<uint32_t>(network.numArms, 2);
    for (uint32_t arm = 0; arm < numArms; ++arm)
    {
        const ReachForBodyArmRequest& r = request.arms[arm];
        const ReachForBodyRequest& target = data.targets[arm];
        // The pose is passed on even when this arm has no valid target, because that arm may be
        // the one the other hand reaches for.
        outputs.armReactionPoses[arm] = r.targetFrame;
        outputs.armReactionPosesImportance[arm] = r.targetFrameImportance;
        outputs.targets[arm] = target;
        outputs.targetsImportance[arm] = 1.0f;
        if (target.valid())
        {
            ReachBodyParameters& s = outputs.armReachSettings[arm];
            // Lengths are multiplied by the length scale and times by the time scale, while
            // strength, swivel and clearance are plain factors and pass unscaled. A hold time of 2
            // at time scale 0.5 becomes 1.
            s.reachTolerance = r.reachTolerance * L;
            s.maxReachTime = r.maxReachTime * T;
            s.holdTime = r.holdTime * T;
            s.timeoutFadeTime = r.timeoutFadeTime * T;
            s.doneFadeTime = r.doneFadeTime * T;
            s.maxStrengthScale = r.maxStrengthScale;
            s.maxSpeed = r.maxSpeed * speedScale;
            s.swivel = r.swivel;
            s.clearanceScale = r.clearanceScale;
            s.surfaceOffset = r.surfaceOffset * L;
            s.controlIndex = request.controlIndex;
            outputs.armReachSettingsImportance[arm] = 1.0f;
        }
        outputs.armReachFlags[arm] = data.armCanReach[arm];
        outputs.armReachFlagsImportance[arm] = 1.0f;
    }
}

void feedbackReachForBodyInterface(ReachForBodyBehaviourInterfaceData& data,
                                   const ReachForBodyBehaviourInterfaceFeedbackInputs& in)
{
    // Without a report the state stays as it is. A reported 0 sets hasTarget, but the next update
    // clears it again if neither arm's target is valid.
    if (in.reachForBodyFeedbackImportance > 0.0f)
        data.hasTarget = !(in.reachForBodyFeedback != 0.0f);
}

// --- the reach-for-world interface -----------------------------------------

void updateReachForWorldInterface(const ReachForWorldArmRequest (&arms)[2], const MyNetworkData& network,
                                  ReachForWorldBehaviourInterfaceOutputs& outputs)
{
    const float T = network.timeScale;
    // Multiplying by this divides by the time scale: at 0.5 a value of 2 becomes 4. A scale of 0
    // or less leaves values unchanged.
    const float perTime = T > 0.0f ? 1.0f / T : 1.0f;
    const QMP::Vector3 axis(0.0f, 0.5f, 0.5f, 0.0f);
    const uint32_t numArms = std::min<uint32_t>(network.numArms, 2);
    float largest = 0.0f;
    for (uint32_t arm = 0; arm < numArms; ++arm)
    {
        const ReachForWorldArmRequest& r = arms[arm];
        if (!(r.armImportance > 0.0f))
            continue;
        LimbControl& control = outputs.armLimbControl[arm];
        // The behaviour's drive values are factors on the network's defaults, so 1 gives exactly
        // the default stiffness, damping and compensation.
        control.reinit(r.stiffnessScale * network.defaultStrength, r.dampingScale * network.defaultDampingRatio,
                       r.compensationScale * network.defaultCompensation);
        control.setEndTargetPosition(r.position, r.positionWeight, QMP::Vector3());
        control.setEndTargetNormal(unitOr(direction(r.normal), QMP::Vector3(1.0f, 0.0f, 0.0f, 0.0f)), r.normalWeight,
                                   QMP::Vector3(), QMP::Vector3(1.0f, 0.0f, 0.0f, 0.0f));
        control.setDampingScaleWeight(1.0f);
        control.setDebugValue(axis);
        outputs.armLimbControlImportance[arm] = r.armImportance;

        ReachWorldParameters& p = outputs.armReachParameters[arm];
        p = ReachWorldParameters{};
        // The order here must match the order in which requestOf fills reachValues: swivel, the
        // five amounts, then the largest reach. Swapping entries on one side alone would send a
        // value to the wrong setting.
        constexpr int kReachWords[7] = {reachworld::kSwivel,
                                        reachworld::kChestRotationAmount,
                                        reachworld::kPelvisRotationAmount,
                                        reachworld::kChestTranslationAmount,
                                        reachworld::kPelvisTranslationAmount,
                                        reachworld::kClearanceScale,
                                        reachworld::kMaxReachScale};
        for (int32_t i = 0; i < 7; ++i)
            p.words[kReachWords[i]] = r.reachValues[i];
        p.words[reachworld::kRequestImminence] = r.imminenceTime * perTime;
        p.flags[0] = r.flags[0];
        p.flags[1] = r.flags[1];
        outputs.armReachParametersImportance[arm] = r.armImportance;
        largest = std::max(largest, r.armImportance);
    }
    outputs.spineStrengthScale = 1.5f;
    // The spine's strength scale counts as much as the more important reaching arm. With no arm
    // reaching, the importance is 0.
    outputs.spineStrengthScaleImportance = largest;

    // One look target for both hands: each arm's target weighted by its look
    // weight.
    TargetRequest sum;
    sum.target = QMP::Vector3(0.0f, 0.0f, 0.0f, 0.0f);
    sum.requestAxis = QMP::Vector3(0.0f, 0.0f, 0.0f, 0.0f);
    sum.urgency = 0.0f;
    sum.requestFactorA = 0.0f;
    sum.requestFactorB = 0.0f;
    sum.requestFactorC = 0.0f;
    float weights = 0.0f;
    for (uint32_t arm = 0; arm < numArms; ++arm)
    {
        // The look goes by its own weight and not by the arm's importance, so an arm that does not
        // reach can still draw the gaze.
        const float c = arms[arm].lookWeight;
        if (c == 0.0f)
            continue;
        sum.target = sum.target + arms[arm].position * c;
        sum.requestAxis = sum.requestAxis + axis * c;
        sum.urgency += arms[arm].urgencyTime * perTime * c;
        sum.requestFactorA += c;
        sum.requestFactorC += 0.7f * c;
        weights += c;
    }
    // Dividing by the summed weights gives a mean: weights 1 and 3 put the target at a quarter of
    // the first point plus three quarters of the second. Factor A comes out as 1 and factor C as
    // 0.7 whatever the weights, and factor B stays 0. A sum of 0 sends no request and avoids the
    // division.
    if (weights > 0.0f)
    {
        const float k = 1.0f / weights;
        sum.target = sum.target * k;
        sum.requestAxis = sum.requestAxis * k;
        sum.urgency *= k;
        sum.requestFactorA *= k;
        sum.requestFactorB *= k;
        sum.requestFactorC *= k;
        outputs.lookRequest = sum;
        outputs.lookRequestImportance = 1.0f;
    }
}

void feedbackReachForWorldInterface(const ReachForWorldBehaviourInterfaceFeedbackInputs& in,
                                    ReachForWorldBehaviourInterfaceFeedbackOutputs& out)
{
    for (int32_t arm = 0; arm < 2; ++arm)
    {
        out.armDistanceToTarget[arm] = in.armDistanceToTarget[arm];
        out.armDistanceToTargetImportance[arm] = in.armDistanceToTargetImportance[arm];
    }
}

// --- module entry points ---------------------------------------------------

namespace {

// Climbs the owner chain, beginning with the module itself, to the nearest MyNetwork. The result
// is null when there is none, and the callers then skip their step.
const MyNetworkData* rootDataOf(SR::Module* module)
{
    for (SR::Module* m = module; m; m = m->getOwner())
        if (MyNetwork* root = dynamic_cast<MyNetwork*>(m))
            return root->data();
    return nullptr;
}

QMP::Vector3 vectorAt(const float* f)
{
    // Reads three floats in a row, which is why the control vectors in requestOf start at members
    // 4, 7, 10 and 13.
    return QMP::Vector3(f[0], f[1], f[2], 0.0f);
}

// The reach-for-body behaviour's parameters by role: per arm a new-target
// flag, the point and its normal (control vectors: positions first, then
// normals), limb and part (control integers: limbs first), the target frame
// from the pose input with its limb weight, and the settings (message floats
// in arm pairs; the clearance and swivel are fixed members).
ReachForBodyBehaviourRequest requestOf(const ReachForBodyBehaviourData& b)
{
    ReachForBodyBehaviourRequest r;
    const float* positions[2] = {&b.controlFloat4, &b.controlFloat7};
    const float* normals[2] = {&b.controlFloat10, &b.controlFloat13};
    const bool flags[2] = {b.controlBool0, b.controlBool1};
    const int32_t limbs[2] = {b.controlInt2, b.controlInt3};
    const int32_t parts[2] = {b.controlInt4, b.controlInt5};
    const float timeoutFade[2] = {b.messageFloat16, b.messageFloat17};
    const float doneFade[2] = {b.messageFloat18, b.messageFloat19};
    const float maxReachTime[2] = {b.messageFloat20, b.messageFloat21};
    const float holdTime[2] = {b.messageFloat22, b.messageFloat23};
    const float tolerance[2] = {b.messageFloat24, b.messageFloat25};
    const float maxSpeed[2] = {b.messageFloat26, b.messageFloat27};
    const float strength[2] = {b.messageFloat28, b.messageFloat29};
    const float surfaceOffset[2] = {b.messageFloat30, b.messageFloat31};
    for (int32_t i = 0; i < 2; ++i)
    {
        ReachForBodyArmRequest& a = r.arms[i];
        a.newTarget = flags[i];
        a.position = vectorAt(positions[i]);
        a.normal = vectorAt(normals[i]);
        a.limbIndex = limbs[i];
        a.partIndex = parts[i];
        a.targetFrame = b.pose.limbEndTransforms[i];
        a.targetFrameImportance = b.pose.limbWeights[i];
        a.reachTolerance = tolerance[i];
        a.maxReachTime = maxReachTime[i];
        a.holdTime = holdTime[i];
        a.timeoutFadeTime = timeoutFade[i];
        a.doneFadeTime = doneFade[i];
        a.maxStrengthScale = strength[i];
        a.maxSpeed = maxSpeed[i];
        // One array holds both settings in arm pairs, clearance first: arm 1 takes its clearance
        // from entry 1 and its swivel from entry 3.
        a.swivel = b.unsetFloats1[2 + i];
        a.clearanceScale = b.unsetFloats1[i];
        a.surfaceOffset = surfaceOffset[i];
    }
    r.controlIndex = b.messageInt6;
    return r;
}

// The reach-for-world behaviour's parameters by role, per arm: importance
// and time (control floats 0-3), the point and normal (control vectors),
// urgency, position weight and look weight (control floats 16-21); the
// drive scales, normal weight and reach values (message floats in arm
// pairs; the largest reach is a fixed member); two message flags.
void requestOf(const ReachForWorldBehaviourData& b, ReachForWorldArmRequest (&arms)[2])
{
    const float importance[2] = {b.controlFloat0, b.controlFloat1};
    const float time[2] = {b.controlFloat2, b.controlFloat3};
    const float* positions[2] = {&b.controlFloat4, &b.controlFloat7};
    const float* normals[2] = {&b.controlFloat10, &b.controlFloat13};
    const float urgency[2] = {b.controlFloat16, b.controlFloat17};
    const float positionWeight[2] = {b.controlFloat18, b.controlFloat19};
    const float lookWeight[2] = {b.controlFloat20, b.controlFloat21};
    const float stiffness[2] = {b.messageFloat24, b.messageFloat25};
    const float normalWeight[2] = {b.messageFloat26, b.messageFloat27};
    const float damping[2] = {b.messageFloat28, b.messageFloat29};
    const float swivel[2] = {b.messageFloat30, b.messageFloat31};
    const float compensation[2] = {b.messageFloat32, b.messageFloat33};
    const float amounts[5][2] = {{b.messageFloat34, b.messageFloat35},
                                 {b.messageFloat36, b.messageFloat37},
                                 {b.messageFloat38, b.messageFloat39},
                                 {b.messageFloat40, b.messageFloat41},
                                 {b.messageFloat42, b.messageFloat43}};
    const bool flags[2][2] = {{b.messageBool0, b.messageBool1}, {b.messageBool2, b.messageBool3}};
    for (int32_t i = 0; i < 2; ++i)
    {
        ReachForWorldArmRequest& a = arms[i];
        a.armImportance = importance[i];
        a.imminenceTime = time[i];
        a.urgencyTime = urgency[i];
        a.stiffnessScale = stiffness[i];
        a.dampingScale = damping[i];
        a.compensationScale = compensation[i];
        a.position = vectorAt(positions[i]);
        a.normal = vectorAt(normals[i]);
        a.positionWeight = positionWeight[i];
        a.normalWeight = normalWeight[i];
        a.reachValues[0] = swivel[i];
        // The table is indexed by setting first and arm second, so messageFloat43 is amounts[4][1]
        // and lands in reachValues[5] of arm 1, which kReachWords sends to the clearance scale.
        for (int32_t k = 0; k < 5; ++k)
            a.reachValues[1 + k] = amounts[k][i];
        a.reachValues[6] = b.unsetFloats1[2 + i];
        a.lookWeight = lookWeight[i];
        a.flags[0] = flags[i][0];
        a.flags[1] = flags[i][1];
    }
}

} // namespace

void ReachForBody::setStartValues()
{
    startReachForBody(*block<kBlockData>());
}

void ReachForBody::update(float, KR::InstanceDebugInterface*)
{
    if (const MyNetworkData* network = rootDataOf(this))
        updateReachForBody(*block<kBlockData>(), *block<kBlockInputs>(), *network, *block<kBlockOutputs>());
}

void ReachForBody::feedback(float dt, KR::InstanceDebugInterface*)
{
    // Only the feedback step takes dt, since that is where the targets' ages advance.
    if (const MyNetworkData* network = rootDataOf(this))
        feedbackReachForBody(*block<kBlockData>(), *block<kBlockFeedbackInputs>(), *network,
                             *block<kBlockFeedbackOutputs>(), dt);
}

void SpineReachReaction::update(float, KR::InstanceDebugInterface*)
{
    const Spine* spine = dynamic_cast<const Spine*>(m_owner);
    const MyNetworkData* network = rootDataOf(this);
    if (!spine || !network)
        return;
    const SpineData& data = *spine->block<kBlockData>();
    const SpineLimbState state = spineLimbStateOf(*spine->block<kBlockFeedbackInputs>());
    // The clamp keeps the index within the entries 0 to 5, so a limb index of -1 reads entry 0.
    const int32_t slot = std::clamp(data.limbNetworkIndex, 0, 5);
    // The view holds references, so state has to remain a named local that lives until the call
    // below has returned.
    const SpineReachView view{data, state.endTM, state.rootTM, network->defaultPoseEndsRelativeToRoot[slot]};
    updateSpineReachReaction(*block<kBlockInputs>(), view, *block<kBlockOutputs>());
}

void ReachForBodyBehaviourInterface::setStartValues()
{
    startReachForBodyInterface(*block<kBlockData>());
}

void ReachForBodyBehaviourInterface::update(float dt, KR::InstanceDebugInterface*)
{
    const ReachForBodyBehaviour* b = behaviourOf<ReachForBodyBehaviour>(m_owner);
    const MyNetworkData* network = rootDataOf(this);
    if (b && network)
        updateReachForBodyInterface(*block<kBlockData>(), requestOf(b->getData()), *network, *block<kBlockOutputs>(),
                                    dt);
}

void ReachForBodyBehaviourInterface::feedback(float, KR::InstanceDebugInterface*)
{
    feedbackReachForBodyInterface(*block<kBlockData>(), *block<kBlockFeedbackInputs>());
}

void ReachForWorldBehaviourInterface::update(float, KR::InstanceDebugInterface*)
{
    const ReachForWorldBehaviour* b = behaviourOf<ReachForWorldBehaviour>(m_owner);
    const MyNetworkData* network = rootDataOf(this);
    if (!b || !network)
        return;
    ReachForWorldArmRequest arms[2];
    requestOf(b->getData(), arms);
    updateReachForWorldInterface(arms, *network, *block<kBlockOutputs>());
}

void ReachForWorldBehaviourInterface::feedback(float, KR::InstanceDebugInterface*)
{
    feedbackReachForWorldInterface(*block<kBlockFeedbackInputs>(), *block<kBlockFeedbackOutputs>());
}

} // namespace QMBipedBehaviours
