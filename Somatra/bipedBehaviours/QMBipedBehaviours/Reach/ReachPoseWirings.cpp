/*
 * Links the arms' reach, reaction, pose and placement modules and the legs' pose module to the
 * blocks that supply their inputs. Each buildJunctions records the addresses of values and
 * importances, choosing array entries by the owner's child index where the source has one per
 * limb. The combine methods then merge what those addresses hold into the module's own block,
 * followed by a repair step where merging can spoil a matrix or a normal. Building must come
 * before combining, because the junction pointers start null and are used unchecked, and the
 * source blocks must not move afterwards.
 */
#include "QMBipedBehaviours/Network/Combine.h"
#include "QMBipedBehaviours/Reach/ReachPoseWirings.h"
#include "QMBipedBehaviours/Network/Modules.h"
#include "QMBipedBehaviours/Network/NumericHelpers.h"
#include "QMBipedBehaviours/Network/WiringSupport.h"
#include "QMBipedBehaviours/Balance/BalanceBlocks.h"
#include "QMBipedBehaviours/Balance/BodyFrameBlocks.h"
#include "QMBipedBehaviours/Behaviours/AnimateInterfaceBlocks.h"
#include "QMBipedBehaviours/Behaviours/BalanceInterfaceBlocks.h"
#include "QMBipedBehaviours/Behaviours/InterfaceBlocks.h"
#include "QMBipedBehaviours/Hazard/HazardBlocks.h"
#include "QMBipedBehaviours/Hazard/HazardInterfaceBlocks.h"
#include "QMBipedBehaviours/HeadSpine/LookBlocks.h"
#include "QMBipedBehaviours/Limbs/LimbBlocks.h"
#include "QMBipedBehaviours/Limbs/PoseBlocks.h"
#include "QMBipedBehaviours/Network/NetworkBlocks.h"
#include "QMBipedBehaviours/Reach/ReachBlocks.h"

namespace QMBipedBehaviours {

namespace {



// One candidate input for a junction. The value is untyped, so nothing checks that it matches the
// field it is later merged into; all sources listed for one junction must point to that field's
// type.
struct Source
{
    const void* value;
    const float* importance;
};

// Makes one junction with an edge for each listed source, taking N from the length of the braced
// list. List position becomes edge index, which matters to the callers: later entries have higher
// priority in a priority merge and win ties in a winner-takes-all merge. The list itself may be a
// temporary, because only the pointers inside it are handed to the edges.
template <class Store, size_t N>
SR::Junction* edgesFrom(Store& store, const Source (&edges)[N])
{
    SR::Junction* junction = store.make(uint32_t(N));
    for (size_t i = 0; i < N; ++i)
        junction->setEdge(uint32_t(i), edges[i].value, edges[i].importance);
    return junction;
}

} // namespace

// Works in place on the transform alone; the pose's other fields and its importance stay as the
// merge left them.
void orthonormalisePose(PoseData& pose)
{
    pose.poseTransform.orthonormalise();
}

// --- reach for a body part ---------------------------------------------------
//
// Junctions in build order:
//   inputs.target          direct    bodyFrame.reachForBody outputs target [2 + armIndex]
//   inputs.reachEnabled    direct    bodyFrame.reachForBody outputs flag [armIndex]
//   inputs.parameters      direct    bodyFrame.reachForBody outputs parameters [armIndex]
//   inputs.supportAmount   direct    bodyFrame.feedbackOutputs.supportAmount
//   inputs.supportTM       direct    bodyFrame.bodyBalance.outputs.supportTM
//   inputs.pelvisTM        direct    bodyFrame.feedbackInputs.pelvisTM
//   inputs.basePositions[0], [1]     arms[i].feedbackOutputs.basePosition
//   inputs.endPositions[0], [1]      arms[i].feedbackInputs.endPosition
//   inputs.midPositions[0], [1]      arms[i].feedbackInputs.midPosition
//   feedbackInputs.reactionDistance  winner takes all: arms[0], arms[1] reachReaction outputs

void ArmReachForBodyPartWiring::buildJunctions(SR::Module*, SR::Module* owner)
{
    // The wiring uses 13 junctions and 14 edges: twelve with a single source and the reaction
    // distance with two. These are the sizes given to JunctionStore in the class, so adding an
    // input here means raising them too.
    MyNetwork* root = rootOf(owner);
    const int32_t arm = owner->getChildIndex();
    const ReachForBodyOutputs* reach = root->bodyFrame()->reachForBody()->block<kBlockOutputs>();
    // The arms' own targets start at entry 2, so arm 0 reads targets[2] and arm 1 reads
    // targets[3]. The flag and the parameters below have one entry per arm and take the plain arm
    // index.
    m_target = edgeFrom(m_store, &reach->targets[2 + arm], &reach->targetsImportance[2 + arm]);
    m_reachEnabled = edgeFrom(m_store, &reach->reachEnabled[arm], &reach->reachEnabledImportance[arm]);
    m_parameters = edgeFrom(m_store, &reach->parameters[arm], &reach->parametersImportance[arm]);
    const BodyFrame& frame = *root->bodyFrame();
    const BodyFrameFeedbackOutputs* frameOut = frame.block<kBlockFeedbackOutputs>();
    const BodyFrameFeedbackInputs* frameFb = frame.block<kBlockFeedbackInputs>();
    const BodyBalanceOutputs* balance = frame.bodyBalance()->block<kBlockOutputs>();
    m_supportAmount = edgeFrom(m_store, &frameOut->supportAmount, &frameOut->supportAmountImportance);
    m_supportTM = edgeFrom(m_store, &balance->supportTM, &balance->supportTMImportance);
    m_pelvisTM = edgeFrom(m_store, &frameFb->pelvisTM, &frameFb->pelvisTMImportance);
    // Both arms' positions are wired whichever arm owns the module, since the reach also has to
    // find its way around the other arm. The index is the absolute arm number, not "own" and
    // "other", so the logic must know which arm it is running for.
    for (int32_t i = 0; i < 2; ++i)
    {
        // The base position is something the arm computes in its feedback outputs, while the end
        // and mid positions below are read from its feedback inputs.
        const ArmFeedbackOutputs* out = root->arms(i)->block<kBlockFeedbackOutputs>();
        m_basePositions[i] = edgeFrom(m_store, &out->basePosition, &out->basePositionImportance);
    }
    for (int32_t i = 0; i < 2; ++i)
    {
        const LimbFeedbackInputs* state = root->arms(i)->block<kBlockFeedbackInputs>();
        m_endPositions[i] = edgeFrom(m_store, &state->endPosition, &state->endPositionImportance);
    }
    for (int32_t i = 0; i < 2; ++i)
    {
        const LimbFeedbackInputs* state = root->arms(i)->block<kBlockFeedbackInputs>();
        m_midPositions[i] = edgeFrom(m_store, &state->midPosition, &state->midPositionImportance);
    }
    const ArmReachReactionOutputs* r0 = root->arms(0)->reachReaction()->block<kBlockOutputs>();
    const ArmReachReactionOutputs* r1 = root->arms(1)->reachReaction()->block<kBlockOutputs>();
    // Both arms' reach modules get the same two sources, including the reaction of the arm that is
    // itself reaching. Arm 1 is listed last so that it wins when the importances are equal.
    m_reactionDistance = edgesFrom(m_store, {Source{&r0->reactionDistance, &r0->reactionDistanceImportance},
                                             Source{&r1->reactionDistance, &r1->reactionDistanceImportance}});
}

void ArmReachForBodyPartWiring::combineInputs(SR::Module* module)
{
    // The cast is unchecked, so this wiring must only be given the module class it is registered
    // for.
    ArmReachForBodyPartInputs& in = *static_cast<ArmReachForBodyPart*>(module)->block<kBlockInputs>();
    directRecordInto(*m_target, in.target, in.targetImportance);
    // A flag fed by one edge is copied with its importance every time.
    in.reachEnabled = *static_cast<const bool*>(m_reachEnabled->edge(0).data);
    in.reachEnabledImportance = *m_reachEnabled->edge(0).importance;
    directRecordInto(*m_parameters, in.parameters, in.parametersImportance);
    combineJunction(*m_supportAmount, CombineMode::directInput, in.supportAmount, in.supportAmountImportance);
    directRecordInto(*m_supportTM, in.supportTM, in.supportTMImportance);
    directRecordInto(*m_pelvisTM, in.pelvisTM, in.pelvisTMImportance);
    // These loops mirror the ones in buildJunctions: entry i of each input array belongs to arm i.
    for (int32_t i = 0; i < 2; ++i)
        directRecordInto(*m_basePositions[i], in.basePositions[i], in.basePositionsImportance[i]);
    for (int32_t i = 0; i < 2; ++i)
        directRecordInto(*m_endPositions[i], in.endPositions[i], in.endPositionsImportance[i]);
    for (int32_t i = 0; i < 2; ++i)
        directRecordInto(*m_midPositions[i], in.midPositions[i], in.midPositionsImportance[i]);
}

// Handles the reaction distance on its own because it belongs to the feedback input block, which
// is filled separately from the ordinary inputs. It closes a loop between two modules: the reach
// publishes its target, the reaction reads that target, and the distance the reaction reports
// comes back here.
void ArmReachForBodyPartWiring::combineFeedbackInputs(SR::Module* module)
{
    ArmReachForBodyPartFeedbackInputs& fb = *static_cast<ArmReachForBodyPart*>(module)->block<kBlockFeedbackInputs>();
    combineJunction(*m_reactionDistance, CombineMode::winnerTakesAll, fb.reactionDistance,
                    fb.reactionDistanceImportance);
}

// --- the arm's reaction ------------------------------------------------------
//
//   inputs.armTargets[0], [1]  direct  arms[i].reachForBodyPart.feedbackOutputs.target
//   inputs.supportAmount       direct  bodyFrame.feedbackOutputs.supportAmount
//   inputs.reachPoint          direct  bodyFrame.reachForBody.outputs.reachPoint
//   inputs.reactionPose        direct  reachForBodyBehaviourInterface.outputs.armReactionPoses[armIndex]

void ArmReachReactionWiring::buildJunctions(SR::Module*, SR::Module* owner)
{
    MyNetwork* root = rootOf(owner);
    // Each arm's reaction listens to both arms' reaches. The target comes from the reach module's
    // feedback outputs, so it is the target that module reports, not the coordinator's request.
    for (int32_t i = 0; i < 2; ++i)
    {
        const ArmReachForBodyPartFeedbackOutputs* out =
            root->arms(i)->reachForBodyPart()->block<kBlockFeedbackOutputs>();
        m_armTargets[i] = edgeFrom(m_store, &out->target, &out->targetImportance);
    }
    const BodyFrame& frame = *root->bodyFrame();
    const BodyFrameFeedbackOutputs* frameOut = frame.block<kBlockFeedbackOutputs>();
    const ReachForBodyOutputs* reach = frame.reachForBody()->block<kBlockOutputs>();
    m_supportAmount = edgeFrom(m_store, &frameOut->supportAmount, &frameOut->supportAmountImportance);
    m_reachPoint = edgeFrom(m_store, &reach->reachPoint, &reach->reachPointImportance);
    const int32_t arm = owner->getChildIndex();
    const ReachForBodyBehaviourInterfaceOutputs* behaviour =
        root->reachForBodyBehaviourInterface()->block<kBlockOutputs>();
    // This is the only input here that depends on the owning arm: arm 0 takes armReactionPoses[0]
    // and arm 1 takes armReactionPoses[1]. The other four junctions have the same sources for both
    // arms.
    m_reactionPose =
        edgeFrom(m_store, &behaviour->armReactionPoses[arm], &behaviour->armReactionPosesImportance[arm]);
}

void ArmReachReactionWiring::combineInputs(SR::Module* module)
{
    ArmReachReactionInputs& in = *static_cast<ArmReachReaction*>(module)->block<kBlockInputs>();
    for (int32_t i = 0; i < 2; ++i)
        directRecordInto(*m_armTargets[i], in.armTargets[i], in.armTargetsImportance[i]);
    combineJunction(*m_supportAmount, CombineMode::directInput, in.supportAmount, in.supportAmountImportance);
    directRecordInto(*m_reachPoint, in.reachPoint, in.reachPointImportance);
    directRecordInto(*m_reactionPose, in.reactionPose, in.reactionPoseImportance);
}

// --- the leg's and the spine's reactions ---------------------------------------
//
// The leg's reaction takes its support amount and reach point in
// ReachSupportWirings.cpp, its target in ReachForBodyWirings.cpp; the spine's
// reaction has its wiring there too, and so has the arm's reach for the world
// in ReachSupportWirings.cpp.

// --- poses -------------------------------------------------------------------
//
// ArmPose, inputs.pose (priority, rising): animate posesLayer0[arm]; balance
// armPoses[arm]; stepping balance armPoses[arm]; idle-awake poses[arm]. inputs.highPriorityPose (winner
// takes all, in order): shield pose [arm]; shield-action pose
// [arm]; animate posesLayer1[arm], last so that it wins ties.
// LegPose, pose: animate posesLayer0[4 + leg]; idle-awake poses[3 + leg].
// highPriorityPose: shield [4 + leg]; shield action
// [4 + leg]; animate posesLayer1[4 + leg].

void ArmPoseWiring::buildJunctions(SR::Module*, SR::Module* owner)
{
    // The same index selects the entry in every source array below, as each of them keeps the arms
    // at 0 and 1. The legs need offsets instead.
    const int32_t arm = owner->getChildIndex();
    MyNetwork* root = rootOf(owner);
    const AnimateBehaviourInterfaceOutputs* animate = root->animateBehaviourInterface()->block<kBlockOutputs>();
    const BalanceBehaviourInterfaceOutputs* balance = root->balanceBehaviourInterface()->block<kBlockOutputs>();
    const IdleAwakeBehaviourInterfaceOutputs* idle = root->idleAwakeBehaviourInterface()->block<kBlockOutputs>();
    const SteppingBalanceOutputs* stepping =
        root->balanceManagement()->steppingBalance()->block<kBlockOutputs>();
    // List order is the priority order, lowest first, so the idle-awake pose ranks above the
    // stepping, balance and animation poses. Reordering the entries changes which behaviour
    // prevails.
    m_pose = edgesFrom(m_store, {Source{&animate->posesLayer0[arm], &animate->posesLayer0Importance[arm]},
                                 Source{&balance->armPoses[arm], &balance->armPosesImportance[arm]},
                                 Source{&stepping->armPoses[arm], &stepping->armPosesImportance[arm]},
                                 Source{&idle->poses[arm], &idle->posesImportance[arm]}});
    const ShieldBehaviourInterfaceOutputs* shield = root->shieldBehaviourInterface()->block<kBlockOutputs>();
    const ShieldActionBehaviourInterfaceOutputs* shieldAction =
        root->shieldActionBehaviourInterface()->block<kBlockOutputs>();
    m_highPriorityPose = edgesFrom(m_store, {Source{&shield->poses[arm], &shield->posesImportance[arm]},
                                             Source{&shieldAction->poses[arm], &shieldAction->posesImportance[arm]},
                                             Source{&animate->posesLayer1[arm], &animate->posesLayer1Importance[arm]}});
}

void ArmPoseWiring::combineInputs(SR::Module* module)
{
    LimbPoseInputs& in = *static_cast<ArmPose*>(module)->block<kBlockInputs>();
    combineJunction(*m_pose, CombineMode::priority, in.pose, in.poseImportance);
    // Must follow the merge, because a blend of rotation matrices is in general no longer a
    // rotation: averaging the identity with a quarter turn gives axes about 0.71 long. The
    // high-priority pose gets no such step, since winner takes all picks one source instead of
    // blending.
    orthonormalisePose(in.pose);
    combineJunction(*m_highPriorityPose, CombineMode::winnerTakesAll, in.highPriorityPose,
                    in.highPriorityPoseImportance);
}

void LegPoseWiring::buildJunctions(SR::Module*, SR::Module* owner)
{
    const int32_t leg = owner->getChildIndex();
    MyNetwork* root = rootOf(owner);
    const AnimateBehaviourInterfaceOutputs* animate = root->animateBehaviourInterface()->block<kBlockOutputs>();
    const IdleAwakeBehaviourInterfaceOutputs* idle = root->idleAwakeBehaviourInterface()->block<kBlockOutputs>();
    // The two arrays place the legs differently. Leg 0 reads posesLayer0[4] but idle poses[3], and
    // leg 1 reads posesLayer0[5] but idle poses[4], so the offsets 4 and 3 must not be unified.
    // The balance and stepping sources that the arm pose has are not wired for the legs.
    m_pose = edgesFrom(m_store, {Source{&animate->posesLayer0[4 + leg], &animate->posesLayer0Importance[4 + leg]},
                                 Source{&idle->poses[3 + leg], &idle->posesImportance[3 + leg]}});
    const ShieldBehaviourInterfaceOutputs* shield = root->shieldBehaviourInterface()->block<kBlockOutputs>();
    const ShieldActionBehaviourInterfaceOutputs* shieldAction =
        root->shieldActionBehaviourInterface()->block<kBlockOutputs>();
    // All three arrays here keep the legs from entry 4 on, and the animation layer stays last to
    // win ties as it does for the arms.
    m_highPriorityPose =
        edgesFrom(m_store, {Source{&shield->poses[4 + leg], &shield->posesImportance[4 + leg]},
                            Source{&shieldAction->poses[4 + leg], &shieldAction->posesImportance[4 + leg]},
                            Source{&animate->posesLayer1[4 + leg], &animate->posesLayer1Importance[4 + leg]}});
}

void LegPoseWiring::combineInputs(SR::Module* module)
{
    LimbPoseInputs& in = *static_cast<LegPose*>(module)->block<kBlockInputs>();
    combineJunction(*m_pose, CombineMode::priority, in.pose, in.poseImportance);
    // As for the arm, the blended transform is repaired after the merge and before the pose logic
    // can read it.
    orthonormalisePose(in.pose);
    combineJunction(*m_highPriorityPose, CombineMode::winnerTakesAll, in.highPriorityPose,
                    in.highPriorityPoseImportance);
}

// --- placement ---------------------------------------------------------------
//
//   inputs.target (priority): hazardResponse placementTarget; armsPlacement target
//   inputs.maxReachScale (priority): armsPlacement placementParam2; protect protectBraceParam1
//   inputs.swivel (priority): armsPlacement placementParam0; protect protectBraceParam0
//   inputs.placementParam1 (direct): armsPlacement placementParam1

void ArmPlacementWiring::buildJunctions(SR::Module*, SR::Module* owner)
{
    // Nothing in this method uses the owner's child index, so the placement modules of both arms
    // are wired to the same target and settings.
    const ArmsPlacementBehaviourInterfaceOutputs* p =
        rootOf(owner)->armsPlacementBehaviourInterface()->block<kBlockOutputs>();
    const HazardResponseOutputs* response =
        rootOf(owner)->hazardManagement()->hazardResponse()->block<kBlockOutputs>();
    const ProtectBehaviourInterfaceOutputs* protect = rootOf(owner)->protectBehaviourInterface()->block<kBlockOutputs>();
    // In rising priority: the hazard response's target under the behaviour's,
    // the placement behaviour's settings under the protect behaviour's.
    m_target = edgesFrom(m_store, {Source{&response->placementTarget, &response->placementTargetImportance},
                                   Source{&p->target, &p->targetImportance}});
    // The protect behaviour keeps these importances in one shared array, not beside each value:
    // protectBraceParam1 goes with entry 3, and protectBraceParam0, used for the swivel below,
    // with entry 2. A wrong index would still compile and weigh the value by another setting's
    // importance.
    m_maxReachScale = edgesFrom(m_store, {Source{&p->placementParam2, &p->placementParam2Importance},
                                          Source{&protect->protectBraceParam1, &protect->singleValuesImportance[3]}});
    m_swivel = edgesFrom(m_store, {Source{&p->placementParam0, &p->placementParam0Importance},
                                   Source{&protect->protectBraceParam0, &protect->singleValuesImportance[2]}});
    m_placementParam1 = edgeFrom(m_store, &p->placementParam1, &p->placementParam1Importance);
}

void ArmPlacementWiring::combineInputs(SR::Module* module)
{
    ArmPlacementInputs& in = *static_cast<ArmPlacement*>(module)->block<kBlockInputs>();
    combineJunction(*m_target, CombineMode::priority, in.target, in.targetImportance);
    // The placement logic reads the normal as a unit vector.
    QMP::Vector3& n = in.target.normal;
    // Measured after the merge, since blending unit normals shortens them: a merged normal of
    // (0.5, 0.5, 0) has length about 0.707 and is scaled back to (0.707, 0.707, 0).
    const float length = n.magnitude();
    // The first test catches a zero or vanishingly short normal, whose reciprocal length could
    // overflow. The second catches NaN, which is unequal to itself and would pass the first test
    // because every ordered comparison with it is false. Either case gets the x axis, the same
    // fallback the reach logic uses for its unit vectors.
    if (length < kSmallestNormal || !(length == length))
        n = QMP::Vector3(1.0f, 0.0f, 0.0f);
    else
        n = n * (1.0f / length);
    // With both sources active, the protect behaviour's value ranks above the placement
    // behaviour's, here and for the swivel, because it was listed second when the junctions were
    // built.
    combineJunction(*m_maxReachScale, CombineMode::priority, in.maxReachScale, in.maxReachScaleImportance);
    combineJunction(*m_swivel, CombineMode::priority, in.swivel, in.swivelImportance);
    combineJunction(*m_placementParam1, CombineMode::directInput, in.placementParam1, in.placementParam1Importance);
}

} // namespace QMBipedBehaviours
