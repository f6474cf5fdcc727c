/*
 * Connects the head, its children and several behaviour interfaces to the records they read, using
 * junctions whose edges point at another module's value and importance. Building walks the owner
 * chain to find the source records and sets the edges; combining later merges those edges into the
 * module's own blocks. Building must come first, because the combine methods dereference the
 * junction members untested. Look requests pass from the network through the eyes to the point
 * child, and the children's controls return to the head's outputs. The interfaces near the end
 * take feedback the other way, from the eyes, arms, hazard modules and body reach.
 */
#include "QMBipedBehaviours/Network/Combine.h"
#include "QMBipedBehaviours/HeadSpine/HeadWirings.h"
#include "QMBipedBehaviours/Network/Modules.h"
#include "QMBipedBehaviours/Balance/BalanceBlocks.h"
#include "QMBipedBehaviours/Balance/BodyFrameBlocks.h"
#include "QMBipedBehaviours/Balance/BodySectionBlocks.h"
#include "QMBipedBehaviours/Behaviours/AnimateInterfaceBlocks.h"
#include "QMBipedBehaviours/Behaviours/InterfaceBlocks.h"
#include "QMBipedBehaviours/Grab/GrabBlocks.h"
#include "QMBipedBehaviours/Hazard/HazardBlocks.h"
#include "QMBipedBehaviours/Hazard/HazardInterfaceBlocks.h"
#include "QMBipedBehaviours/Hazard/ShieldBlocks.h"
#include "QMBipedBehaviours/HeadSpine/HeadBlocks.h"
#include "QMBipedBehaviours/HeadSpine/LookBlocks.h"
#include "QMBipedBehaviours/Limbs/LimbBlocks.h"
#include "QMBipedBehaviours/Network/NetworkBlocks.h"
#include "QMBipedBehaviours/Reach/ReachBlocks.h"
#include "QMBipedBehaviours/Reach/ReachForBodyBlocks.h"

namespace QMBipedBehaviours {

namespace {

// The one head these wirings serve. Slots in other modules' lists are offsets from it, and the
// offset depends on the list: 0 + 3 = 3 in the characteristics arrays, 2 + 0 = 2 in the pose
// lists.
constexpr int32_t kHeadIndex = 0;

// Sets one edge and hands the same junction back, so that a junction can be made, connected and
// stored in a single expression. The value pointer is untyped and carries no size, so the compiler
// cannot check that the source matches the field it is later combined into; whoever adds an edge
// has to.
SR::Junction* edgeFrom(SR::Junction* junction, uint32_t i, const void* value, const float* importance)
{
    junction->setEdge(i, value, importance);
    return junction;
}

// An unchecked downcast: the caller must already know that the module is a head. It serves both a
// head's own wiring and a child's wiring that is given the head as its owner.
Head* headOf(SR::Module* module)
{
    return static_cast<Head*>(module);
}

} // namespace

// --- head ------------------------------------------------------------------

void HeadWiring::buildJunctions(SR::Module* module, SR::Module* owner)
{
    // The head is both a reader and a source here: its children's outputs feed two junctions, and
    // one of its own output fields feeds the second of them.
    Head* head = headOf(module);
    const HeadOutputs* out = head->block<kBlockOutputs>();
    // Three edges for the children that steer the head by target: point, dodge and avoid. They are
    // merged by average, so unlike the junction below, their order expresses no precedence.
    m_avoidDodgePoint = m_store.make(3);
    m_avoidDodgePoint->setEdge(0, &head->point()->block<kBlockOutputs>()->limbControl,
                               &head->point()->block<kBlockOutputs>()->limbControlImportance);
    m_avoidDodgePoint->setEdge(1, &head->dodge()->block<kBlockOutputs>()->limbControl,
                               &head->dodge()->block<kBlockOutputs>()->limbControlImportance);
    m_avoidDodgePoint->setEdge(2, &head->avoid()->block<kBlockOutputs>()->limbControl,
                               &head->avoid()->block<kBlockOutputs>()->limbControlImportance);

    // Rising priority: the pose, the support, the average above, the
    // high-priority pose.
    const HeadPoseOutputs* pose = head->pose()->block<kBlockOutputs>();
    const HeadSupportOutputs* support = head->support()->block<kBlockOutputs>();
    // The edge index is the rank in this junction, so moving an edge changes which control
    // prevails. The pose child appears twice, with its ordinary control at the bottom and its
    // high-priority control at the top.
    m_limbControl = m_store.make(4);
    m_limbControl->setEdge(0, &pose->limbControl, &pose->limbControlImportance);
    m_limbControl->setEdge(1, &support->limbControl, &support->limbControlImportance);
    // This source is the head's own output field, not a child's. It holds the current average only
    // once combineOutputs has merged the first junction.
    m_limbControl->setEdge(2, &out->avoidDodgePointControl, &out->avoidDodgePointControlImportance);
    m_limbControl->setEdge(3, &pose->highPriorityLimbControl, &pose->highPriorityLimbControlImportance);

    // The head sits directly under the network, so its owner is the network itself. The children's
    // wirings below get the head as owner and have to go one level further up.
    auto* root = static_cast<MyNetwork*>(owner);
    const CharacteristicsBehaviourInterfaceOutputs* c = root->characteristicsBehaviourInterface()->block<kBlockOutputs>();
    // Gives 0 + 3 = 3. Value and importance must be taken at the same slot, or a reduction would
    // be weighted by another part's importance.
    const int32_t slot = kHeadIndex + 3;
    // The positions in m_reductions are fixed by convention with combineInputs: 0 is strength, 1
    // is compensation, 2 is damping ratio. All three are read through untyped pointers, so a swap
    // would compile and silently reduce the wrong quantity.
    m_reductions[0] = edgeFrom(m_store.make(1), 0, &c->strengthReduction[slot], &c->strengthReductionImportance[slot]);
    m_reductions[1] =
        edgeFrom(m_store.make(1), 0, &c->compensationReduction[slot], &c->compensationReductionImportance[slot]);
    m_reductions[2] =
        edgeFrom(m_store.make(1), 0, &c->dampingRatioReduction[slot], &c->dampingRatioReductionImportance[slot]);
    // The support amount comes from the upper body's feedback outputs, while the contact flag
    // below comes from its feedback inputs. Both are therefore results of a feedback pass, read
    // here as inputs to the head's update.
    const BodySectionFeedbackOutputs* upperOut = root->upperBody()->block<kBlockFeedbackOutputs>();
    const BodySectionFeedbackInputs* upperIn = root->upperBody()->block<kBlockFeedbackInputs>();
    m_supportAmount =
        edgeFrom(m_store.make(1), 0, &upperOut->supportAmount, &upperOut->supportAmountImportance);
    m_chestInContact = edgeFrom(m_store.make(1), 0, &upperIn->inContact, &upperIn->inContactImportance);
}

// Each of these junctions has a single edge, so there is nothing to blend and the direct mode is
// enough. A second source for any of them would need a larger junction and a mode that merges.
void HeadWiring::combineInputs(SR::Module* module)
{
    HeadInputs& in = *headOf(module)->block<kBlockInputs>();
    combineJunction(*m_supportAmount, CombineMode::directInput, in.supportAmount, in.supportAmountImportance);
    // The indices follow the order set in buildJunctions: strength, compensation, damping ratio.
    combineJunction(*m_reductions[0], CombineMode::directInput, in.strengthReduction, in.strengthReductionImportance);
    combineJunction(*m_reductions[1], CombineMode::directInput, in.compensationReduction,
                    in.compensationReductionImportance);
    combineJunction(*m_reductions[2], CombineMode::directInput, in.dampingRatioReduction,
                    in.dampingRatioReductionImportance);
    combineJunction(*m_chestInContact, CombineMode::directInput, in.chestInContact, in.chestInContactImportance);
}

// Gathers the controls of the children into the head's single limb control. The children's output
// blocks must already hold this step's results, otherwise controls from an earlier step are
// merged.
void HeadWiring::combineOutputs(SR::Module* module)
{
    HeadOutputs& out = *headOf(module)->block<kBlockOutputs>();
    // Has to precede the next merge, which reads this result and its importance as its edge 2. In
    // the reverse order the limb control would use the average left from the previous call.
    combineJunction(*m_avoidDodgePoint, CombineMode::average, out.avoidDodgePointControl,
                    out.avoidDodgePointControlImportance);
    // Merges by rank: pose, then support, then the average just written, then the high-priority
    // pose.
    combineJunction(*m_limbControl, CombineMode::priority, out.limbControl, out.limbControlImportance);
}

// --- children --------------------------------------------------------------

void HeadEyesWiring::buildJunctions(SR::Module*, SR::Module* owner)
{
    // Later edges win ties, so the order is the order of precedence among
    // equal requests. The reach-for-body coordinator's first target is a body
    // point of the same size as a look request and is read as one; the
    // coordinator leaves it cleared, so today it never wins.
    auto* root = static_cast<MyNetwork*>(owner->getOwner());
    // The sources are spread over behaviour interfaces, balance, hazard handling and the body
    // frame, yet each offers a look request with its own importance, so they can compete in one
    // junction.
    const LookBehaviourInterfaceOutputs* look = root->lookBehaviourInterface()->block<kBlockOutputs>();
    const RandomLookOutputs* random = root->randomLook()->block<kBlockOutputs>();
    const SteppingBalanceOutputs* stepping =
        root->balanceManagement()->steppingBalance()->block<kBlockOutputs>();
    const ObserveBehaviourInterfaceOutputs* observe = root->observeBehaviourInterface()->block<kBlockOutputs>();
    const ImpactPredictorOutputs* impact =
        root->hazardManagement()->chestImpactPredictor()->block<kBlockOutputs>();
    const FreeFallManagementOutputs* landing =
        root->hazardManagement()->freeFallManagement()->block<kBlockOutputs>();
    const ReachForWorldBehaviourInterfaceOutputs* reach =
        root->reachForWorldBehaviourInterface()->block<kBlockOutputs>();
    const ReachForBodyOutputs* bodyReach = root->bodyFrame()->reachForBody()->block<kBlockOutputs>();
    // Edge 6 passes a body target where a look request is expected. Only the sizes are compared
    // here; the fields of the two types must also stay in matching order, because the junction
    // sees just an address.
    static_assert(sizeof(ReachBodyTarget) == sizeof(LookRequest));
    // The count must cover the highest edge index used below, 9. A new source needs a larger count
    // and a deliberate position: if the look interface (edge 0) and the grab (edge 9) ask with
    // equal importance, the grab is followed.
    m_lookRequest = m_store.make(10);
    m_lookRequest->setEdge(0, &look->lookTarget, &look->lookTargetImportance);
    m_lookRequest->setEdge(1, &random->lookTarget, &random->lookTargetImportance);
    m_lookRequest->setEdge(2, &stepping->lookRequest, &stepping->lookRequestImportance);
    m_lookRequest->setEdge(3, &observe->lookRequest, &observe->lookRequestImportance);
    m_lookRequest->setEdge(4, &impact->hazardLookTarget, &impact->hazardLookTargetImportance);
    m_lookRequest->setEdge(5, &landing->landingLookTarget, &landing->landingLookTargetImportance);
    m_lookRequest->setEdge(6, &bodyReach->targets[0], &bodyReach->targetsImportance[0]);
    m_lookRequest->setEdge(7, &reach->lookRequest, &reach->lookRequestImportance);
    const GrabDetectionOutputs* detection = root->hazardManagement()->grabDetection()->block<kBlockOutputs>();
    const GrabOutputs* grab = root->hazardManagement()->grab()->block<kBlockOutputs>();
    m_lookRequest->setEdge(8, &detection->lookRequest, &detection->lookRequestImportance);
    m_lookRequest->setEdge(9, &grab->lookRequest, &grab->lookRequestImportance);
}

void HeadEyesWiring::combineInputs(SR::Module* module)
{
    HeadEyesInputs& in = *static_cast<HeadEyes*>(module)->block<kBlockInputs>();
    // One request is taken rather than a mixture, since a blend of two targets could make the head
    // look at a point between them that nobody asked for.
    combineJunction(*m_lookRequest, CombineMode::winnerTakesAll, in.lookRequest, in.lookRequestImportance);
}

void HeadAvoidWiring::buildJunctions(SR::Module*, SR::Module* owner)
{
    // The hazard response's support target first: the interface's target,
    // the later edge, wins where both are set.
    auto* root = static_cast<MyNetwork*>(owner->getOwner());
    // The response's support target enters the same junction as the interface's avoid target, so
    // both must share the layout of the destination field.
    const HazardResponseOutputs* response = root->hazardManagement()->hazardResponse()->block<kBlockOutputs>();
    const HeadAvoidBehaviourInterfaceOutputs* o = root->headAvoidBehaviourInterface()->block<kBlockOutputs>();
    m_avoidTarget = m_store.make(2);
    m_avoidTarget->setEdge(0, &response->supportTarget, &response->supportTargetImportance);
    m_avoidTarget->setEdge(1, &o->avoidTarget, &o->avoidTargetImportance);
    // Distance and flag have the interface as their sole source. When the hazard response supplies
    // the target, these two values still come from the interface.
    m_safeDistance = edgeFrom(m_store.make(1), 0, &o->safeDistance, &o->safeDistanceImportance);
    m_avoidFlag = edgeFrom(m_store.make(1), 0, &o->avoidFlag, &o->avoidFlagImportance);
}

void HeadAvoidWiring::combineInputs(SR::Module* module)
{
    HeadAvoidInputs& in = *static_cast<HeadAvoid*>(module)->block<kBlockInputs>();
    // The target is merged by rank, with the interface's edge above the hazard response's.
    combineJunction(*m_avoidTarget, CombineMode::priority, in.avoidTarget, in.avoidTargetImportance);
    // The merge may shorten the normal; the avoid logic measures depth along
    // it.
    QMP::Vector3& n = in.avoidTarget.normal;
    const float length = n.magnitude();
    // Restores unit length: a merged normal of (0, 0.5, 0) has length 0.5 and is scaled by 2 to
    // (0, 1, 0). The threshold is the smallest normal float; below it the reciprocal could
    // overflow, and for zero it would divide by zero, so the x axis is used instead. The step runs
    // whether or not a target was set, so an all-zero normal is an ordinary case.
    n = length < 1.1754944e-38f ? QMP::Vector3(1.0f, 0.0f, 0.0f, 0.0f) : n * (1.0f / length);
    combineJunction(*m_safeDistance, CombineMode::directInput, in.safeDistance, in.safeDistanceImportance);
    combineJunction(*m_avoidFlag, CombineMode::directInput, in.avoidFlag, in.avoidFlagImportance);
}

void HeadDodgeWiring::buildJunctions(SR::Module*, SR::Module* owner)
{
    auto* root = static_cast<MyNetwork*>(owner->getOwner());
    const HazardResponseOutputs* response = root->hazardManagement()->hazardResponse()->block<kBlockOutputs>();
    const HeadDodgeBehaviourInterfaceOutputs* o = root->headDodgeBehaviourInterface()->block<kBlockOutputs>();
    // Both sources describe a hazard to dodge, and combineInputs averages them. Neither edge
    // therefore outranks the other by position, in contrast to the avoid target above.
    m_dodgeHazard = m_store.make(2);
    m_dodgeHazard->setEdge(0, &response->dodgeHazard, &response->dodgeHazardImportance);
    m_dodgeHazard->setEdge(1, &o->dodgeHazard, &o->dodgeHazardImportance);
}

void HeadDodgeWiring::combineInputs(SR::Module* module)
{
    HeadDodgeInputs& in = *static_cast<HeadDodge*>(module)->block<kBlockInputs>();
    // The averaged hazard may lie between the two sources when both are set; with one source of
    // weight it is that source's hazard.
    combineJunction(*m_dodgeHazard, CombineMode::average, in.dodgeHazard, in.dodgeHazardImportance);
}

void HeadPointWiring::buildJunctions(SR::Module*, SR::Module* owner)
{
    // The point child reads what the eyes put out, not the network's look requests, so the choice
    // among the ten sources is made once. The eyes must be updated before this input is combined,
    // or the point follows the eyes' previous output.
    const HeadEyesOutputs* eyes = headOf(owner)->eyes()->block<kBlockOutputs>();
    m_lookRequest = edgeFrom(m_store.make(1), 0, &eyes->lookRequest, &eyes->lookRequestImportance);
    // The support amount here is the body frame's, whereas the head's own support amount comes
    // from the upper body. The two fields share a name but not a source.
    const BodyFrameFeedbackOutputs* frame =
        static_cast<MyNetwork*>(owner->getOwner())->bodyFrame()->block<kBlockFeedbackOutputs>();
    m_supportAmount = edgeFrom(m_store.make(1), 0, &frame->supportAmount, &frame->supportAmountImportance);
}

// Both junctions have one edge, so request and support amount are passed on with their importances
// and no merging.
void HeadPointWiring::combineInputs(SR::Module* module)
{
    HeadPointInputs& in = *static_cast<HeadPoint*>(module)->block<kBlockInputs>();
    combineJunction(*m_lookRequest, CombineMode::directInput, in.lookRequest, in.lookRequestImportance);
    combineJunction(*m_supportAmount, CombineMode::directInput, in.supportAmount, in.supportAmountImportance);
}

void HeadSupportWiring::buildJunctions(SR::Module*, SR::Module* owner)
{
    // Without this edge the support never acts: the balance pose's head
    // orientation is its only target.
    const BalanceManagementOutputs* balance =
        static_cast<MyNetwork*>(owner->getOwner())->balanceManagement()->block<kBlockOutputs>();
    m_headOrientation =
        edgeFrom(m_store.make(1), 0, &balance->headOrientation, &balance->headOrientationImportance);
}

// Passes on the balance's orientation together with its importance, which lets the support logic
// tell a requested orientation from none.
void HeadSupportWiring::combineInputs(SR::Module* module)
{
    HeadSupportInputs& in = *static_cast<HeadSupport*>(module)->block<kBlockInputs>();
    combineJunction(*m_headOrientation, CombineMode::directInput, in.headOrientation, in.headOrientationImportance);
}

void HeadPoseWiring::buildJunctions(SR::Module*, SR::Module* owner)
{
    auto* root = static_cast<MyNetwork*>(owner->getOwner());
    const int32_t slot = 2 + kHeadIndex; // the head's place in the interfaces' pose lists
    const AnimateBehaviourInterfaceOutputs* animate = root->animateBehaviourInterface()->block<kBlockOutputs>();
    const IdleAwakeBehaviourInterfaceOutputs* idle = root->idleAwakeBehaviourInterface()->block<kBlockOutputs>();
    const WritheBehaviourInterfaceOutputs* writhe = root->writheBehaviourInterface()->block<kBlockOutputs>();
    // Ordinary poses in rising rank: animation layer 0, idle, writhe. The first two are lists
    // indexed by slot, while writhe has a separate field for the head.
    m_pose = m_store.make(3);
    m_pose->setEdge(0, &animate->posesLayer0[slot], &animate->posesLayer0Importance[slot]);
    m_pose->setEdge(1, &idle->poses[slot], &idle->posesImportance[slot]);
    m_pose->setEdge(2, &writhe->headPose, &writhe->headPoseImportance);
    const ShieldBehaviourInterfaceOutputs* shield = root->shieldBehaviourInterface()->block<kBlockOutputs>();
    const ShieldActionBehaviourInterfaceOutputs* shieldAction =
        root->shieldActionBehaviourInterface()->block<kBlockOutputs>();
    // Poses that go to the high-priority control. Animation is split between the junctions: layer
    // 0 ranks lowest among the ordinary poses, while layer 1 is the last edge here and so wins
    // ties against both shield sources.
    m_highPriorityPose = m_store.make(3);
    m_highPriorityPose->setEdge(0, &shield->poses[slot], &shield->posesImportance[slot]);
    m_highPriorityPose->setEdge(1, &shieldAction->poses[slot], &shieldAction->posesImportance[slot]);
    m_highPriorityPose->setEdge(2, &animate->posesLayer1[slot], &animate->posesLayer1Importance[slot]);
}

void HeadPoseWiring::combineInputs(SR::Module* module)
{
    HeadPoseInputs& in = *static_cast<HeadPose*>(module)->block<kBlockInputs>();
    combineJunction(*m_pose, CombineMode::priority, in.pose, in.poseImportance);
    // Merging transforms element by element can leave axes that are neither unit length nor
    // perpendicular, so the rotation is repaired in place before the pose logic reads it. The
    // high-priority pose below is chosen whole from one source and needs no such repair.
    in.pose.poseTransform.orthonormalise();
    combineJunction(*m_highPriorityPose, CombineMode::winnerTakesAll, in.highPriorityPose,
                    in.highPriorityPoseImportance);
}

// --- interfaces fed back from the head and the arms ------------------------

void EyesBehaviourInterfaceWiring::buildJunctions(SR::Module*, SR::Module* owner)
{
    // The interface belongs to the network directly, so the owner is cast without a further step
    // up, and the path then goes down to the eyes of head 0.
    const HeadEyesFeedbackOutputs* eyes =
        static_cast<MyNetwork*>(owner)->heads(kHeadIndex)->eyes()->block<kBlockFeedbackOutputs>();
    m_junctions[0] = edgeFrom(m_store.make(1), 0, &eyes->focusDirection, &eyes->focusDirectionImportance);
    m_junctions[1] = edgeFrom(m_store.make(1), 0, &eyes->focusPosition, &eyes->focusPositionImportance);
    m_junctions[2] = edgeFrom(m_store.make(1), 0, &eyes->focusRange, &eyes->focusRangeImportance);
}

// Source and destination use different names for the same values: focus direction becomes gaze
// direction, focus position becomes focus point, and focus range becomes focus distance. The
// junction index is what ties each pair together.
void EyesBehaviourInterfaceWiring::combineFeedbackInputs(SR::Module* module)
{
    EyesBehaviourInterfaceFeedbackInputs& in =
        *static_cast<EyesBehaviourInterface*>(module)->block<kBlockFeedbackInputs>();
    combineJunction(*m_junctions[0], CombineMode::directInput, in.gazeDirection, in.gazeDirectionImportance);
    combineJunction(*m_junctions[1], CombineMode::directInput, in.focusPoint, in.focusPointImportance);
    combineJunction(*m_junctions[2], CombineMode::directInput, in.focusDistance, in.focusDistanceImportance);
}

void HoldBehaviourInterfaceWiring::buildJunctions(SR::Module*, SR::Module* owner)
{
    auto* root = static_cast<MyNetwork*>(owner);
    const GrabFeedbackOutputs* grab = root->hazardManagement()->grab()->block<kBlockFeedbackOutputs>();
    m_numHoldingArms = edgeFrom(m_store.make(1), 0, &grab->numHoldingArms, &grab->numHoldingArmsImportance);
    m_grabProgress = edgeFrom(m_store.make(1), 0, &grab->grabProgress, &grab->grabProgressImportance);
    m_holdTime = edgeFrom(m_store.make(1), 0, &grab->holdTime, &grab->holdTimeImportance);
    for (int32_t i = 0; i < 2; ++i)
    {
        // The constrained flag is read from the arm's feedback inputs, not its feedback outputs,
        // so it does not depend on what the arm's own feedback logic computes.
        const ArmFeedbackInputs* arm = root->arms(i)->block<kBlockFeedbackInputs>();
        m_armConstrained[i] = edgeFrom(m_store.make(1), 0, &arm->isConstrained, &arm->isConstrainedImportance);
    }
    m_edgeOutNormal = edgeFrom(m_store.make(1), 0, &grab->edgeOutNormal, &grab->edgeOutNormalImportance);
}

void HoldBehaviourInterfaceWiring::combineFeedbackInputs(SR::Module* module)
{
    // Hold and hold action share the record.
    auto* in = static_cast<HoldBehaviourInterfaceFeedbackInputs*>(blocksOf(module)->getBlock(kBlockFeedbackInputs));
    // This form writes the value through the pointer and returns the importance, which must be
    // stored by hand; dropping the assignment would leave an old importance beside a new value.
    in->numHoldingArmsImportance = m_numHoldingArms->combineDirectInput(&in->numHoldingArms);
    combineJunction(*m_grabProgress, CombineMode::directInput, in->grabProgress, in->grabProgressImportance);
    combineJunction(*m_holdTime, CombineMode::directInput, in->holdTime, in->holdTimeImportance);
    for (int32_t i = 0; i < 2; ++i)
        combineJunction(*m_armConstrained[i], CombineMode::directInput, in->armConstrained[i],
                        in->armConstrainedImportance[i]);
    in->edgeOutNormalImportance = m_edgeOutNormal->combineDirectInput(&in->edgeOutNormal);
}

// Builds a two-stage path: the predictor's hazard goes into this module's feedback inputs, and a
// second junction goes from those inputs to the module's own feedback outputs.
void HazardAwarenessBehaviourInterfaceWiring::buildJunctions(SR::Module* module, SR::Module* owner)
{
    const ImpactPredictorFeedbackOutputs* predictor =
        static_cast<MyNetwork*>(owner)->hazardManagement()->chestImpactPredictor()->block<kBlockFeedbackOutputs>();
    m_predictedHazard = edgeFrom(m_store.make(1), 0, &predictor->hazard, &predictor->hazardImportance);
    const HazardAwarenessBehaviourInterfaceFeedbackInputs* in =
        static_cast<HazardAwarenessBehaviourInterface*>(module)->block<kBlockFeedbackInputs>();
    // The source is the module's own input record, which is why this method needs the module as
    // well as the owner.
    m_hazardCopy = edgeFrom(m_store.make(1), 0, &in->predictedHazard, &in->predictedHazardImportance);
}

void HazardAwarenessBehaviourInterfaceWiring::combineFeedbackInputs(SR::Module* module)
{
    HazardAwarenessBehaviourInterfaceFeedbackInputs& in =
        *static_cast<HazardAwarenessBehaviourInterface*>(module)->block<kBlockFeedbackInputs>();
    in.predictedHazardImportance = m_predictedHazard->combineDirectInput(&in.predictedHazard);
}

// Second stage of the path. It must run after combineFeedbackInputs in the same pass, otherwise it
// publishes the hazard of the pass before.
void HazardAwarenessBehaviourInterfaceWiring::combineFeedbackOutputs(SR::Module* module)
{
    HazardAwarenessBehaviourInterfaceFeedbackOutputs& out =
        *static_cast<HazardAwarenessBehaviourInterface*>(module)->block<kBlockFeedbackOutputs>();
    // Copied whole: a hazard is never blended.
    out.predictedHazardImportance = m_hazardCopy->combineDirectInput(&out.predictedHazard);
}

void ShieldBehaviourInterfaceWiring::buildJunctions(SR::Module*, SR::Module* owner)
{
    // The arms' grab flags, which come first, join when the grab modules
    // have outputs.
    auto* root = static_cast<MyNetwork*>(owner);
    // Four conditions feed one flag: edges 0 and 1 are the two arms' constraints, 2 is falling,
    // and 3 is an active shield action.
    m_holdOrFallActive = m_store.make(4);
    for (int32_t i = 0; i < 2; ++i)
    {
        const ArmFeedbackInputs* arm = root->arms(i)->block<kBlockFeedbackInputs>();
        m_holdOrFallActive->setEdge(uint32_t(i), &arm->isConstrained, &arm->isConstrainedImportance);
    }
    const FreeFallManagementFeedbackOutputs* fall =
        root->hazardManagement()->freeFallManagement()->block<kBlockFeedbackOutputs>();
    m_holdOrFallActive->setEdge(2, &fall->isFalling, &fall->isFallingImportance);
    const ShieldActionBehaviourInterfaceOutputs* action = root->shieldActionBehaviourInterface()->block<kBlockOutputs>();
    m_holdOrFallActive->setEdge(3, &action->shieldActionActive, &action->shieldActionActiveImportance);
    const ShieldManagementFeedbackOutputs* shield =
        root->hazardManagement()->shieldManagement()->block<kBlockFeedbackOutputs>();
    // The order of this list defines the meaning of shieldFeedback[i] in the interface's record: 0
    // twist angle, 1 hazard bearing, 2 shield weight, 3 weight without frame, 4 frame present. The
    // importances below must keep the same order. Both arrays are local, which is fine because the
    // edges receive the addresses they contain, not the addresses of the arrays.
    const float* values[5] = {&shield->twistAngle, &shield->hazardBearing, &shield->shieldWeight,
                              &shield->shieldWeightNoFrame, &shield->hasFrame};
    const float* importances[5] = {&shield->twistAngleImportance, &shield->hazardBearingImportance,
                                   &shield->shieldWeightImportance, &shield->shieldWeightNoFrameImportance,
                                   &shield->hasFrameImportance};
    for (int32_t i = 0; i < 5; ++i)
        m_shieldFeedback[i] = edgeFrom(m_store.make(1), 0, values[i], importances[i]);
}

void ShieldBehaviourInterfaceWiring::combineFeedbackInputs(SR::Module* module)
{
    ShieldBehaviourInterfaceFeedbackInputs& in =
        *static_cast<ShieldBehaviourInterface*>(module)->block<kBlockFeedbackInputs>();
    // The flags are joined as a logical or, so one constrained arm is enough to report hold or
    // fall; averaging would turn it into a fraction.
    combineJunction(*m_holdOrFallActive, CombineMode::anyTrue, in.holdOrFallActive, in.holdOrFallActiveImportance);
    for (int32_t i = 0; i < 5; ++i)
        combineJunction(*m_shieldFeedback[i], CombineMode::directInput, in.shieldFeedback[i],
                        in.shieldFeedbackImportance[i]);
}

// The falling flag used here is the same field that feeds the shield interface's combined flag, so
// both interfaces see one source.
void FreeFallBehaviourInterfaceWiring::buildJunctions(SR::Module*, SR::Module* owner)
{
    const FreeFallManagementFeedbackOutputs* fall =
        static_cast<MyNetwork*>(owner)->hazardManagement()->freeFallManagement()->block<kBlockFeedbackOutputs>();
    m_orientationError =
        edgeFrom(m_store.make(1), 0, &fall->orientationError, &fall->orientationErrorImportance);
    m_isFalling = edgeFrom(m_store.make(1), 0, &fall->isFalling, &fall->isFallingImportance);
}

void FreeFallBehaviourInterfaceWiring::combineFeedbackInputs(SR::Module* module)
{
    FreeFallBehaviourInterfaceFeedbackInputs& in =
        *static_cast<FreeFallBehaviourInterface*>(module)->block<kBlockFeedbackInputs>();
    combineJunction(*m_orientationError, CombineMode::directInput, in.orientationError, in.orientationErrorImportance);
    combineJunction(*m_isFalling, CombineMode::directInput, in.isFalling, in.isFallingImportance);
}

void ProtectBehaviourInterfaceWiring::buildJunctions(SR::Module*, SR::Module* owner)
{
    // The same predictor record also feeds the hazard awareness interface, so a change to its
    // hazard type affects both destinations.
    const ImpactPredictorFeedbackOutputs* predictor =
        static_cast<MyNetwork*>(owner)->hazardManagement()->chestImpactPredictor()->block<kBlockFeedbackOutputs>();
    m_hazard = edgeFrom(m_store.make(1), 0, &predictor->hazard, &predictor->hazardImportance);
}

void ProtectBehaviourInterfaceWiring::combineFeedbackInputs(SR::Module* module)
{
    ProtectBehaviourInterfaceFeedbackInputs& in =
        *static_cast<ProtectBehaviourInterface*>(module)->block<kBlockFeedbackInputs>();
    // The hazard is taken over whole, and its importance comes back as the return value.
    in.hazardImportance = m_hazard->combineDirectInput(&in.hazard);
}

void ReachForWorldBehaviourInterfaceWiring::buildJunctions(SR::Module*, SR::Module* owner)
{
    auto* root = static_cast<MyNetwork*>(owner);
    for (int32_t i = 0; i < 2; ++i)
    {
        // Arm i supplies element i of the interface's distance array. The loop here and the one in
        // combineFeedbackInputs must cover the same arms, since an index left unbuilt would be
        // dereferenced there.
        const ArmReachForWorldFeedbackOutputs* reach = root->arms(i)->reachForWorld()->block<kBlockFeedbackOutputs>();
        m_distanceToTarget[i] =
            edgeFrom(m_store.make(1), 0, &reach->distanceToTarget, &reach->distanceToTargetImportance);
    }
}

void ReachForWorldBehaviourInterfaceWiring::combineFeedbackInputs(SR::Module* module)
{
    ReachForWorldBehaviourInterfaceFeedbackInputs& in =
        *static_cast<ReachForWorldBehaviourInterface*>(module)->block<kBlockFeedbackInputs>();
    for (int32_t i = 0; i < 2; ++i)
        combineJunction(*m_distanceToTarget[i], CombineMode::directInput, in.armDistanceToTarget[i],
                        in.armDistanceToTargetImportance[i]);
}

void ReachForBodyBehaviourInterfaceWiring::buildJunctions(SR::Module*, SR::Module* owner)
{
    // The reach coordinator is found under the body frame, not under the arms as for reaching into
    // the world, so a single edge carries its feedback.
    const ReachForBodyFeedbackOutputs* reach =
        static_cast<MyNetwork*>(owner)->bodyFrame()->reachForBody()->block<kBlockFeedbackOutputs>();
    m_feedback = edgeFrom(m_store.make(1), 0, &reach->reachForBodyFeedback, &reach->reachForBodyFeedbackImportance);
}

void ReachForBodyBehaviourInterfaceWiring::combineFeedbackInputs(SR::Module* module)
{
    ReachForBodyBehaviourInterfaceFeedbackInputs& in =
        *static_cast<ReachForBodyBehaviourInterface*>(module)->block<kBlockFeedbackInputs>();
    combineJunction(*m_feedback, CombineMode::directInput, in.reachForBodyFeedback, in.reachForBodyFeedbackImportance);
}

} // namespace QMBipedBehaviours
