/*
 * Connects the spine and its child modules to the rest of the network. Each build step makes
 * junctions and gives them the addresses of other modules' values and importances; the matching
 * combine steps then merge each junction into one field of the module's own block, so building has
 * to come first. Requests run from the body sections into the spine, the support module's requests
 * run into the control module, and the limb controls of the children come back together as the
 * spine's output. The edge number is the rank where a junction merges by priority, and the combine
 * mode has to suit how many sources a junction has.
 */
#include "QMBipedBehaviours/Network/Combine.h"
#include "QMBipedBehaviours/HeadSpine/SpineWirings.h"
#include "QMBipedBehaviours/Network/Modules.h"
#include "QMBipedBehaviours/Network/WiringSupport.h"
#include "QMBipedBehaviours/Balance/BalanceBlocks.h"
#include "QMBipedBehaviours/Balance/BodyFrameBlocks.h"
#include "QMBipedBehaviours/Balance/BodySectionBlocks.h"
#include "QMBipedBehaviours/Behaviours/AnimateInterfaceBlocks.h"
#include "QMBipedBehaviours/Behaviours/InterfaceBlocks.h"
#include "QMBipedBehaviours/Grab/GrabBlocks.h"
#include "QMBipedBehaviours/Hazard/HazardInterfaceBlocks.h"
#include "QMBipedBehaviours/Hazard/ShieldBlocks.h"
#include "QMBipedBehaviours/HeadSpine/SpineBlocks.h"
#include "QMBipedBehaviours/HeadSpine/SpineStateBlocks.h"
#include "QMBipedBehaviours/Limbs/LimbBlocks.h"
#include "QMBipedBehaviours/Network/NetworkBlocks.h"
#include "QMBipedBehaviours/Reach/ReachBlocks.h"

namespace QMBipedBehaviours {

namespace {


// Fills a junction made with one edge and hands it back, so that making and filling fit in one
// assignment. The references are turned into addresses, so the arguments have to be fields of a
// lasting block; a temporary would bind here and leave the edge pointing at nothing.
template <class T>
SR::Junction* single(SR::Junction* junction, const T& value, const float& importance)
{
    junction->setEdge(0, &value, &importance);
    return junction;
}

// Indexes the strength, compensation and damping ratio arrays alike, so the three reductions and
// their importances are taken from the same entry.
constexpr int32_t kSpineCharacteristicsSlot = 6;
constexpr int32_t kSpinePoseSlot = 3;     // in the animate and shield interfaces' order
constexpr int32_t kSpineIdlePoseSlot = 5; // in body order

} // namespace

// --- spine ----------------------------------------------------------------

void SpineWiring::buildJunctions(SR::Module* module, SR::Module* owner)
{
    // The spine's owner is the network itself, so a cast is enough here. The child wirings below
    // have the spine as owner and go through rootOf instead.
    MyNetwork* root = as<MyNetwork>(owner);
    // The sections' requests for the spine; the shield management's request
    // for this spine blends over the upper body's by its importance.
    const BodySectionOutputs& upper = *root->upperBody()->block<kBlockOutputs>();
    const BodySectionOutputs& lower = *root->lowerBody()->block<kBlockOutputs>();
    const ShieldManagementOutputs& shield = *root->hazardManagement()->shieldManagement()->block<kBlockOutputs>();
    const int32_t element = 0; // the network's only spine, array element 0
    // The size given to make has to cover the edges set after it: two sources here, edges 0 and 1.
    // This is the only one of the four body requests with a second source, which is why it alone
    // is combined by priority.
    m_chestRotationRequest = m_store.make(2);
    m_chestRotationRequest->setEdge(0, &upper.spineRotationRequest, &upper.spineRotationRequestImportance);
    m_chestRotationRequest->setEdge(1, &shield.spineShield[element], &shield.spineShieldImportance[element]);
    // The pelvis takes its requests from the lower body and the chest from the upper body; mixing
    // up the two sections would still compile, as both are the same block type.
    m_pelvisRotationRequest =
        single(m_store.make(1), lower.spineRotationRequest, lower.spineRotationRequestImportance);
    m_chestTranslationRequest =
        single(m_store.make(1), upper.spineTranslationRequest, upper.spineTranslationRequestImportance);
    m_pelvisTranslationRequest =
        single(m_store.make(1), lower.spineTranslationRequest, lower.spineTranslationRequestImportance);
    const IdleAwakeBehaviourInterfaceOutputs& idle = *root->idleAwakeBehaviourInterface()->block<kBlockOutputs>();
    const BodyFrameFeedbackOutputs& frameOut = *root->bodyFrame()->block<kBlockFeedbackOutputs>();
    // Two modules report a support amount, and the combine step picks one of them instead of
    // mixing, so the result is an amount that one source really gave.
    m_supportAmount = m_store.make(2);
    m_supportAmount->setEdge(0, &idle.supportAmount, &idle.supportAmountImportance);
    m_supportAmount->setEdge(1, &frameOut.supportAmount, &frameOut.supportAmountImportance);
    // How much the limbs hold each end up.
    const BodySectionFeedbackInputs& upperFb = *root->upperBody()->block<kBlockFeedbackInputs>();
    const BodySectionFeedbackInputs& lowerFb = *root->lowerBody()->block<kBlockFeedbackInputs>();
    // The limb support amounts are read from the sections' feedback input blocks, not from their
    // outputs, so they are as recent as the last time those feedback inputs were combined.
    m_chestControlAmount =
        single(m_store.make(1), upperFb.limbSupportAmount, upperFb.limbSupportAmountImportance);
    m_pelvisControlAmount =
        single(m_store.make(1), lowerFb.limbSupportAmount, lowerFb.limbSupportAmountImportance);
    const BodyBalanceFeedbackOutputs& balanceOut = *root->bodyFrame()->bodyBalance()->block<kBlockFeedbackOutputs>();
    m_balanceStepping = single(m_store.make(1), balanceOut.someLimbStepping, balanceOut.someLimbSteppingImportance);
    const CharacteristicsBehaviourInterfaceOutputs& c =
        *root->characteristicsBehaviourInterface()->block<kBlockOutputs>();
    const int32_t slot = kSpineCharacteristicsSlot;
    // The array position carries the meaning: 0 is strength, 1 compensation, 2 damping ratio.
    // combineInputs relies on the same order.
    m_reductions[0] = single(m_store.make(1), c.strengthReduction[slot], c.strengthReductionImportance[slot]);
    m_reductions[1] = single(m_store.make(1), c.compensationReduction[slot], c.compensationReductionImportance[slot]);
    m_reductions[2] = single(m_store.make(1), c.dampingRatioReduction[slot], c.dampingRatioReductionImportance[slot]);

    // Rising priority: the ordinary pose, the support control, the reach
    // reaction, the writhe, the high-priority pose.
    auto* spine = as<Spine>(module);
    const SpinePoseOutputs& pose = *spine->pose()->block<kBlockOutputs>();
    const SpineControlOutputs& control = *spine->control()->block<kBlockOutputs>();
    const SpineReachReactionOutputs& reaction = *spine->reachReaction()->block<kBlockOutputs>();
    const SpineWritheOutputs& writhe = *spine->writhe()->block<kBlockOutputs>();
    // One edge per source, with the edge number as its rank. The pose module appears twice, at the
    // bottom (0) and the top (4), so an ordinary pose gives way to a writhe at edge 3 while a
    // high-priority pose overrides it.
    m_limbControl = m_store.make(5);
    m_limbControl->setEdge(0, &pose.limbControl, &pose.limbControlImportance);
    m_limbControl->setEdge(1, &control.limbControl, &control.limbControlImportance);
    m_limbControl->setEdge(2, &reaction.limbControl, &reaction.limbControlImportance);
    m_limbControl->setEdge(3, &writhe.limbControl, &writhe.limbControlImportance);
    m_limbControl->setEdge(4, &pose.highPriorityLimbControl, &pose.highPriorityLimbControlImportance);
}

void SpineWiring::combineInputs(SR::Module* module)
{
    SpineInputs& in = *as<Spine>(module)->block<kBlockInputs>();
    // Priority mode is needed because the shield's edge can override the upper body's. The
    // requests with one edge have nothing to be ranked against and use direct input.
    combineJunction(*m_chestRotationRequest, CombineMode::priority, in.chestRotationRequest,
                    in.chestRotationRequestImportance);
    combineJunction(*m_pelvisRotationRequest, CombineMode::directInput, in.pelvisRotationRequest,
                    in.pelvisRotationRequestImportance);
    combineJunction(*m_chestTranslationRequest, CombineMode::directInput, in.chestTranslationRequest,
                    in.chestTranslationRequestImportance);
    combineJunction(*m_pelvisTranslationRequest, CombineMode::directInput, in.pelvisTranslationRequest,
                    in.pelvisTranslationRequestImportance);
    combineJunction(*m_supportAmount, CombineMode::winnerTakesAll, in.supportAmount, in.supportAmountImportance);
    combineJunction(*m_chestControlAmount, CombineMode::directInput, in.chestControlAmount,
                    in.chestControlAmountImportance);
    combineJunction(*m_pelvisControlAmount, CombineMode::directInput, in.pelvisControlAmount,
                    in.pelvisControlAmountImportance);
    combineJunction(*m_balanceStepping, CombineMode::directInput, in.balanceStepping, in.balanceSteppingImportance);
    combineJunction(*m_reductions[0], CombineMode::directInput, in.strengthReduction, in.strengthReductionImportance);
    combineJunction(*m_reductions[1], CombineMode::directInput, in.compensationReduction,
                    in.compensationReductionImportance);
    combineJunction(*m_reductions[2], CombineMode::directInput, in.dampingRatioReduction,
                    in.dampingRatioReductionImportance);
}

// Kept apart from combineInputs because the sources are the outputs of the spine's own children:
// the merge is current only once those children have updated, and they in turn depend on the
// spine's inputs.
void SpineWiring::combineOutputs(SR::Module* module)
{
    SpineOutputs& out = *as<Spine>(module)->block<kBlockOutputs>();
    combineJunction(*m_limbControl, CombineMode::priority, out.limbControl, out.limbControlImportance);
}

// --- spine control ----------------------------------------------------------

void SpineControlWiring::buildJunctions(SR::Module*, SR::Module* owner)
{
    const SpineSupportOutputs& s = *as<Spine>(owner)->support()->block<kBlockOutputs>();
    // One row per body request, one column per edge, the support's second request ranking above
    // its first. Row order fixes the index in m_requests: row 2, column 1 is the second chest
    // translation request, which ends up in chestTranslationRequest through m_requests[2]. Untyped
    // pointers let rotations and translations share the table, so the compiler will not notice a
    // misplaced entry.
    const void* values[4][2] = {{&s.chestRotationRequest, &s.secondChestRotationRequest},
                                {&s.pelvisRotationRequest, &s.secondPelvisRotationRequest},
                                {&s.chestTranslationRequest, &s.secondChestTranslationRequest},
                                {&s.pelvisTranslationRequest, &s.secondPelvisTranslationRequest}};
    // Has to mirror the table of values cell by cell, since the loop pairs them by the same two
    // indices; a swapped entry would weigh one request by the importance of another.
    const float* importances[4][2] = {
        {&s.chestRotationRequestImportance, &s.secondChestRotationRequestImportance},
        {&s.pelvisRotationRequestImportance, &s.secondPelvisRotationRequestImportance},
        {&s.chestTranslationRequestImportance, &s.secondChestTranslationRequestImportance},
        {&s.pelvisTranslationRequestImportance, &s.secondPelvisTranslationRequestImportance}};
    for (int i = 0; i < 4; ++i)
    {
        m_requests[i] = m_store.make(2);
        for (uint32_t e = 0; e < 2; ++e)
            m_requests[i]->setEdge(e, values[i][e], importances[i][e]);
    }
    // Rising priority: the reach into the world, the grab, the body balance.
    MyNetwork* root = rootOf(owner);
    const ReachForWorldBehaviourInterfaceOutputs& world =
        *root->reachForWorldBehaviourInterface()->block<kBlockOutputs>();
    const BodyBalanceOutputs& balance = *root->bodyFrame()->bodyBalance()->block<kBlockOutputs>();
    const GrabOutputs& grab = *root->hazardManagement()->grab()->block<kBlockOutputs>();
    // The rank comes from the edge number and not from the order in which the blocks are fetched:
    // balance is looked up before grab yet outranks it.
    m_spineStrengthScale = m_store.make(3);
    m_spineStrengthScale->setEdge(0, &world.spineStrengthScale, &world.spineStrengthScaleImportance);
    m_spineStrengthScale->setEdge(1, &grab.spineStrengthScale, &grab.spineStrengthScaleImportance);
    m_spineStrengthScale->setEdge(2, &balance.spineStrengthScale, &balance.spineStrengthScaleImportance);
}

void SpineControlWiring::combineInputs(SR::Module* module)
{
    SpineControlInputs& in = *as<SpineControl>(module)->block<kBlockInputs>();
    // The indices follow the rows of the tables in buildJunctions, so reordering either side alone
    // would send a request to the wrong field.
    combineJunction(*m_requests[0], CombineMode::priority, in.chestRotationRequest, in.chestRotationRequestImportance);
    combineJunction(*m_requests[1], CombineMode::priority, in.pelvisRotationRequest,
                    in.pelvisRotationRequestImportance);
    combineJunction(*m_requests[2], CombineMode::priority, in.chestTranslationRequest,
                    in.chestTranslationRequestImportance);
    combineJunction(*m_requests[3], CombineMode::priority, in.pelvisTranslationRequest,
                    in.pelvisTranslationRequestImportance);
    combineJunction(*m_spineStrengthScale, CombineMode::priority, in.spineStrengthScale,
                    in.spineStrengthScaleImportance);
}

// --- spine support ----------------------------------------------------------

void SpineSupportWiring::buildJunctions(SR::Module*, SR::Module* owner)
{
    // Rising priority: the spine's own reference pose, the static balance,
    // the balance poser.
    const SpineFeedbackOutputs& spine = *as<Spine>(owner)->block<kBlockFeedbackOutputs>();
    BalanceManagement* management = rootOf(owner)->balanceManagement();
    const StaticBalanceOutputs& still = *management->staticBalance()->block<kBlockOutputs>();
    const BalancePoserOutputs& poser = *management->balancePoser()->block<kBlockOutputs>();
    // Edge 0 is the spine's own feedback output, so the pose it last reported serves as the base
    // that the balance modules override.
    m_poseOrientation = m_store.make(3);
    m_poseOrientation->setEdge(0, &spine.referenceOrientation, &spine.referenceOrientationImportance);
    m_poseOrientation->setEdge(1, &still.spineOrientation, &still.spineOrientationImportance);
    m_poseOrientation->setEdge(2, &poser.spineOrientation, &poser.spineOrientationImportance);
    // Takes the same three sources in the same order as the orientation, so that both halves of
    // the pose follow one ranking.
    m_poseOffset = m_store.make(3);
    m_poseOffset->setEdge(0, &spine.referencePosition, &spine.referencePositionImportance);
    m_poseOffset->setEdge(1, &still.spineOffset, &still.spineOffsetImportance);
    m_poseOffset->setEdge(2, &poser.spineOffset, &poser.spineOffsetImportance);
    const BodyBalanceOutputs& balance = *rootOf(owner)->bodyFrame()->bodyBalance()->block<kBlockOutputs>();
    // Destined for the feedback input block, unlike the two pose junctions, and so merged in
    // combineFeedbackInputs.
    m_spineTargetTM = single(m_store.make(1), balance.spineTargetTM, balance.spineTargetTMImportance);
}

void SpineSupportWiring::combineFeedbackInputs(SR::Module* module)
{
    SpineSupportFeedbackInputs& fb = *as<SpineSupport>(module)->block<kBlockFeedbackInputs>();
    combineJunction(*m_spineTargetTM, CombineMode::directInput, fb.spineTargetTM, fb.spineTargetTMImportance);
}

void SpineSupportWiring::combineInputs(SR::Module* module)
{
    SpineSupportInputs& in = *as<SpineSupport>(module)->block<kBlockInputs>();
    combineJunction(*m_poseOrientation, CombineMode::priority, in.poseOrientation, in.poseOrientationImportance);
    // Blending unit orientations shortens them: halfway between (1, 0, 0, 0) and (0, 1, 0, 0) lies
    // (0.5, 0.5, 0, 0), of length about 0.71. The length therefore has to be restored after the
    // merge; the offset has no such constraint.
    in.poseOrientation.normalise(1.1920929e-7f);
    combineJunction(*m_poseOffset, CombineMode::priority, in.poseOffset, in.poseOffsetImportance);
}

// --- spine pose -------------------------------------------------------------

void SpinePoseWiring::buildJunctions(SR::Module*, SR::Module* owner)
{
    MyNetwork* root = rootOf(owner);
    const AnimateBehaviourInterfaceOutputs& animate = *root->animateBehaviourInterface()->block<kBlockOutputs>();
    const IdleAwakeBehaviourInterfaceOutputs& idle = *root->idleAwakeBehaviourInterface()->block<kBlockOutputs>();
    m_pose = m_store.make(2);
    // The two interfaces order their poses differently, so the spine is entry 3 here and entry 5
    // in the idle poses below. The idle pose ranks above the animation.
    m_pose->setEdge(0, &animate.posesLayer0[kSpinePoseSlot], &animate.posesLayer0Importance[kSpinePoseSlot]);
    m_pose->setEdge(1, &idle.poses[kSpineIdlePoseSlot], &idle.posesImportance[kSpineIdlePoseSlot]);
    // Winner takes all: the shield poses, then the layered animation, which
    // wins a tie.
    const ShieldBehaviourInterfaceOutputs& shield = *root->shieldBehaviourInterface()->block<kBlockOutputs>();
    const ShieldActionBehaviourInterfaceOutputs& shieldAction =
        *root->shieldActionBehaviourInterface()->block<kBlockOutputs>();
    // The animation's second layer competes here, while its first layer only feeds the ordinary
    // pose.
    m_highPriorityPose = m_store.make(3);
    m_highPriorityPose->setEdge(0, &shield.poses[kSpinePoseSlot], &shield.posesImportance[kSpinePoseSlot]);
    m_highPriorityPose->setEdge(1, &shieldAction.poses[kSpinePoseSlot], &shieldAction.posesImportance[kSpinePoseSlot]);
    m_highPriorityPose->setEdge(2, &animate.posesLayer1[kSpinePoseSlot], &animate.posesLayer1Importance[kSpinePoseSlot]);
}

void SpinePoseWiring::combineInputs(SR::Module* module)
{
    SpinePoseInputs& in = *as<SpinePose>(module)->block<kBlockInputs>();
    combineJunction(*m_pose, CombineMode::priority, in.pose, in.poseImportance);
    // The blend mixes matrices.
    in.pose.poseTransform.orthonormalise();
    // The winning pose is taken whole and no matrices are mixed, so this transform needs no
    // orthonormalising, unlike the one above.
    combineJunction(*m_highPriorityPose, CombineMode::winnerTakesAll, in.highPriorityPose,
                    in.highPriorityPoseImportance);
}

// --- spine writhe -----------------------------------------------------------

void SpineWritheWiring::buildJunctions(SR::Module*, SR::Module* owner)
{
    // Index 0 counts spines, of which there is one; it is not the spine's place in the body order
    // of the writhe slots, where it comes last.
    const WritheBehaviourInterfaceOutputs& writhe = *rootOf(owner)->writheBehaviourInterface()->block<kBlockOutputs>();
    m_writheParameters =
        single(m_store.make(1), writhe.spineWritheParameters[0], writhe.spineWritheParametersImportance[0]);
}

void SpineWritheWiring::combineInputs(SR::Module* module)
{
    // The importance is the return value of the combine call. Without one the record keeps its
    // earlier contents, so a reader has to check the importance before using the parameters.
    SpineWritheInputs& in = *as<SpineWrithe>(module)->block<kBlockInputs>();
    // A whole record, copied when it has an importance (it does not blend).
    in.writheParametersImportance = m_writheParameters->combineDirectInput(&in.writheParameters);
}

} // namespace QMBipedBehaviours
