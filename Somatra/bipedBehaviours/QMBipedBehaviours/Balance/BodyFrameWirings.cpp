#include "QMBipedBehaviours/Network/Combine.h"
#include "QMBipedBehaviours/Balance/BodyFrameWirings.h"
#include "QMBipedBehaviours/Network/Wirings.h"
#include "QMBipedBehaviours/Network/Modules.h"
#include "QMBipedBehaviours/Network/WiringSupport.h"

#include "QMBipedBehaviours/HeadSpine/SpineLogic.h"
#include "QMBipedBehaviours/Balance/SupportPolygon.h"
#include "QMBipedBehaviours/Balance/BalanceBlocks.h"
#include "QMBipedBehaviours/Balance/BodyFrameBlocks.h"
#include "QMBipedBehaviours/Balance/BodySectionBlocks.h"
#include "QMBipedBehaviours/Balance/StepBlocks.h"
#include "QMBipedBehaviours/Behaviours/BalanceInterfaceBlocks.h"
#include "QMBipedBehaviours/Behaviours/InterfaceBlocks.h"
#include "QMBipedBehaviours/Grab/ArmGrabBlocks.h"
#include "QMBipedBehaviours/Grab/GrabEdges.h"
#include "QMBipedBehaviours/Hazard/HazardBlocks.h"
#include "QMBipedBehaviours/Hazard/HazardInterfaceBlocks.h"
#include "QMBipedBehaviours/HeadSpine/HeadBlocks.h"
#include "QMBipedBehaviours/HeadSpine/LookBlocks.h"
#include "QMBipedBehaviours/HeadSpine/SpineBlocks.h"
#include "QMBipedBehaviours/HeadSpine/SpineStateBlocks.h"
#include "QMBipedBehaviours/Limbs/LimbBlocks.h"
#include "QMBipedBehaviours/Limbs/LimbControl.h"
#include "QMBipedBehaviours/Limbs/LimbSupportBlocks.h"
#include "QMBipedBehaviours/Limbs/PoseBlocks.h"
#include "QMBipedBehaviours/Network/NetworkBlocks.h"
#include "QMBipedBehaviours/Reach/ReachBlocks.h"

#include <cstring>

#include <type_traits>

namespace QMBipedBehaviours {

namespace {

// The edges of one junction, gathered before it is made (a junction's edge
// count is fixed when it is carved).
struct EdgeList
{
    static constexpr uint32_t kMaxEdges = 12;
    const void* data[kMaxEdges] = {};
    const float* importance[kMaxEdges] = {};
    uint32_t count = 0;

    EdgeList& add(const void* value, const float* weight)
    {
        QMP_ASSERT(count < kMaxEdges, "too many edges");
        data[count] = value;
        importance[count] = weight;
        ++count;
        return *this;
    }
};

// Null for an empty list: the destination then keeps its cleared value.
template <class Store>
SR::Junction* make(Store& store, const EdgeList& edges)
{
    if (edges.count == 0)
        return nullptr;
    SR::Junction* junction = store.make(edges.count);
    for (uint32_t i = 0; i < edges.count; ++i)
        junction->setEdge(i, edges.data[i], edges.importance[i]);
    return junction;
}

template <class Store>
SR::Junction* one(Store& store, const void* value, const float* weight)
{
    return make(store, EdgeList().add(value, weight));
}

template <class T>
void combine(SR::Junction* junction, CombineMode mode, T& value, float& importance)
{
    if (junction)
        combineJunction(*junction, mode, value, importance);
}

// The direct mode alone, for records that do not blend.
template <class T>
void direct(SR::Junction* junction, T& value, float& importance)
{
    if (!junction)
        return;
    if constexpr (std::is_same_v<T, float> || std::is_same_v<T, bool>)
    {
        value = *static_cast<const T*>(junction->edge(0).data);
        importance = *junction->edge(0).importance;
    }
    else
        importance = junction->combineDirectInput(&value);
}

// The limbs in slot order: legs 0 and 1, then arms 0 and 1.
struct LimbBlocks
{
    const LimbFeedbackInputs* state[4] = {};
    const LimbSupportFeedbackOutputs* support[4] = {};
};

LimbBlocks limbBlocksOf(const MyNetwork& root)
{
    LimbBlocks b;
    for (int32_t i = 0; i < 2; ++i)
    {
        b.state[i] = root.legs(i)->block<kBlockFeedbackInputs>();
        b.state[2 + i] = root.arms(i)->block<kBlockFeedbackInputs>();
        b.support[i] = root.legs(i)->support()->block<kBlockFeedbackOutputs>();
        b.support[2 + i] = root.arms(i)->support()->block<kBlockFeedbackOutputs>();
    }
    return b;
}

} // namespace

// ---------------------------------------------------------------------------
// BodyFrame

void BodyFrameWiring::buildJunctions(SR::Module* module, SR::Module* owner)
{
    const MyNetwork& root = *as<MyNetwork>(owner);
    BodyFrame& frame = *as<BodyFrame>(module);
    const LimbBlocks limbs = limbBlocksOf(root);
    const LegFeedbackOutputs* legOut[2] = {root.legs(0)->block<kBlockFeedbackOutputs>(),
                                           root.legs(1)->block<kBlockFeedbackOutputs>()};
    const ArmFeedbackOutputs* armOut[2] = {root.arms(0)->block<kBlockFeedbackOutputs>(),
                                           root.arms(1)->block<kBlockFeedbackOutputs>()};

    // The spine's words are copied into aligned records before each merge;
    // the importances are the spine's own.
    const Spine& spine = *root.spines(0);
    m_spineState = spine.block<kBlockFeedbackInputs>();
    const SpineFeedbackInputs& spineState = *m_spineState;
    const SpineFeedbackOutputs* spineOut = spine.block<kBlockFeedbackOutputs>();
    m_spineOut = spineOut;
    const Head& head = *root.heads(0);
    const HeadFeedbackInputs* headState = head.block<kBlockFeedbackInputs>();
    const HeadFeedbackOutputs* headOut = head.block<kBlockFeedbackOutputs>();
    refreshSpineCopies();

    m_spineFeedback = one(m_store, &m_spineFeedbackCopy, &spineOut->endStateImportance);
    m_spineDynamicState =
        one(m_store, &m_spineDynamicStateCopy, &spineState.importanceOf(SpineStateValue::dynamicState));
    m_chestTM = one(m_store, &m_spineChestTMCopy, &spineState.importanceOf(SpineStateValue::endTM));
    m_pelvisTM = one(m_store, &m_spinePelvisTMCopy, &spineState.importanceOf(SpineStateValue::rootTM));
    m_spineInContact = one(m_store, &spineOut->inContact, &spineOut->inContactImportance);

    // The head, the arms, the spine, then the legs.
    EdgeList body;
    body.add(&headState->centreOfMassState, &headState->centreOfMassStateImportance);
    for (uint32_t slot : {2u, 3u})
        body.add(&limbs.state[slot]->centreOfMassState, &limbs.state[slot]->centreOfMassStateImportance);
    body.add(&m_spineDynamicStateCopy, &spineState.importanceOf(SpineStateValue::dynamicState));
    for (uint32_t slot : {0u, 1u})
        body.add(&limbs.state[slot]->centreOfMassState, &limbs.state[slot]->centreOfMassStateImportance);
    m_bodyDynamicState = make(m_store, body);
    for (uint32_t i = 0; i < 2; ++i)
        m_legDynamicStates[i] =
            one(m_store, &limbs.state[i]->centreOfMassState, &limbs.state[i]->centreOfMassStateImportance);

    EdgeList legEnds, armEnds, allEnds, legPoints, armPoints, allPoints;
    for (uint32_t i = 0; i < 2; ++i)
    {
        legEnds.add(&limbs.state[i]->endTM, &limbs.state[i]->endTMImportance);
        armEnds.add(&limbs.state[2 + i]->endTM, &limbs.state[2 + i]->endTMImportance);
        legPoints.add(&limbs.support[i]->supportPoint, &limbs.support[i]->supportPointImportance);
        armPoints.add(&limbs.support[2 + i]->supportPoint, &limbs.support[2 + i]->supportPointImportance);
    }
    for (uint32_t slot : {2u, 3u, 0u, 1u})
    {
        allEnds.add(&limbs.state[slot]->endTM, &limbs.state[slot]->endTMImportance);
        allPoints.add(&limbs.support[slot]->supportPoint, &limbs.support[slot]->supportPointImportance);
    }
    m_legEndTM = make(m_store, legEnds);
    m_armEndTM = make(m_store, armEnds);
    m_limbEndTM = make(m_store, allEnds);
    m_legSupportCentre = make(m_store, legPoints);
    m_armSupportCentre = make(m_store, armPoints);
    m_supportCentre = make(m_store, allPoints);

    EdgeList shoulders, hips, supportedTimes, legsSupported, nonFoot, anyPart;
    for (uint32_t i = 0; i < 2; ++i)
    {
        shoulders.add(&armOut[i]->basePosition, &armOut[i]->basePositionImportance);
        hips.add(&legOut[i]->basePosition, &legOut[i]->basePositionImportance);
        supportedTimes.add(&legOut[i]->supportedTime, &legOut[i]->supportedTimeImportance);
        legsSupported.add(&legOut[i]->supported, &legOut[i]->supportedImportance);
        nonFoot.add(&limbs.state[i]->chainInContact, &limbs.state[i]->chainInContactImportance);
        anyPart.add(&legOut[i]->supported, &legOut[i]->supportedImportance);
    }
    for (uint32_t i = 0; i < 2; ++i)
    {
        nonFoot.add(&armOut[i]->inContact, &armOut[i]->inContactImportance);
        anyPart.add(&armOut[i]->inContact, &armOut[i]->inContactImportance);
    }
    for (EdgeList* list : {&nonFoot, &anyPart})
    {
        list->add(&headOut->inContact, &headOut->inContactImportance);
        list->add(&spineOut->inContact, &spineOut->inContactImportance);
    }
    m_centreOfShoulders = make(m_store, shoulders);
    m_centreOfHips = make(m_store, hips);
    m_maxLegSupportedTime = make(m_store, supportedTimes);
    m_anyLegSupported = make(m_store, legsSupported);
    m_nonFootContact = make(m_store, nonFoot);
    m_anyPartInContact = make(m_store, anyPart);

    const SupportPolygonFeedbackOutputs* polygon = frame.supportPolygon()->block<kBlockFeedbackOutputs>();
    m_comOffsetFromSupport = one(m_store, &polygon->offsetFromPolygon, &polygon->offsetFromPolygonImportance);
    const BodyFrameInputs* in = frame.block<kBlockInputs>();
    m_impactSpeed = one(m_store, &in->impactSpeed, &in->impactSpeedImportance);
    const HazardManagementOutputs* hazard = root.hazardManagement()->block<kBlockOutputs>();
    m_impactSpeedInput = one(m_store, &hazard->impactSpeed, &hazard->impactSpeedImportance);
    const BodyBalanceFeedbackOutputs* balance = frame.bodyBalance()->block<kBlockFeedbackOutputs>();
    m_supportAmount = make(m_store, EdgeList()
                                        .add(&balance->balanceAmount, &balance->balanceAmountImportance)
                                        .add(&m_spineSupportAmountCopy,
                                             &spineState.importanceOf(SpineStateValue::supportAmount)));
    const BodyBalanceOutputs* balanceOut = frame.bodyBalance()->block<kBlockOutputs>();
    m_balanceRotationRequest = one(m_store, &balanceOut->assistanceRotationRequest,
                                   &balanceOut->assistanceRotationRequestImportance);
}

void BodyFrameWiring::refreshSpineCopies()
{
    const SpineFeedbackInputs& words = *m_spineState;
    m_spineDynamicStateCopy = words.dynamicState();
    const SpineLimbState state = spineLimbStateOf(words);
    m_spineChestTMCopy = state.endTM;
    m_spinePelvisTMCopy = state.rootTM;
    m_spineSupportAmountCopy = state.supportAmount;
    static_assert(sizeof(SpineLeadingFeedback) == sizeof(SpineEndState));
    std::memcpy(static_cast<void*>(&m_spineFeedbackCopy), &m_spineOut->endState, sizeof(SpineLeadingFeedback));
}

void BodyFrameWiring::combineInputs(SR::Module* module)
{
    BodyFrameInputs& in = *as<BodyFrame>(module)->block<kBlockInputs>();
    direct(m_impactSpeedInput, in.impactSpeed, in.impactSpeedImportance);
}

void BodyFrameWiring::combineFeedbackInputs(SR::Module* module)
{
    BodyFrameFeedbackInputs& fb = *as<BodyFrame>(module)->block<kBlockFeedbackInputs>();
    refreshSpineCopies();
    direct(m_spineFeedback, fb.spineFeedback, fb.spineFeedbackImportance);
    combine(m_bodyDynamicState, CombineMode::sum, fb.bodyDynamicState, fb.bodyDynamicStateImportance);
    direct(m_spineDynamicState, fb.spineDynamicState, fb.spineDynamicStateImportance);
    for (uint32_t i = 0; i < 2; ++i)
        direct(m_legDynamicStates[i], fb.legDynamicStates[i],
                fb.legDynamicStatesImportance[i]);
    combine(m_legEndTM, CombineMode::average, fb.legEndTM, fb.legEndTMImportance);
    combine(m_armEndTM, CombineMode::average, fb.armEndTM, fb.armEndTMImportance);
    combine(m_limbEndTM, CombineMode::average, fb.limbEndTM, fb.limbEndTMImportance);
    direct(m_chestTM, fb.chestTM, fb.chestTMImportance);
    direct(m_pelvisTM, fb.pelvisTM, fb.pelvisTMImportance);
    combine(m_legSupportCentre, CombineMode::average, fb.legSupportCentre, fb.legSupportCentreImportance);
    combine(m_armSupportCentre, CombineMode::average, fb.armSupportCentre, fb.armSupportCentreImportance);
    combine(m_supportCentre, CombineMode::average, fb.supportCentre, fb.supportCentreImportance);
    combine(m_centreOfShoulders, CombineMode::average, fb.centreOfShoulders, fb.centreOfShouldersImportance);
    combine(m_centreOfHips, CombineMode::average, fb.centreOfHips, fb.centreOfHipsImportance);
    combine(m_maxLegSupportedTime, CombineMode::largestValue, fb.maxLegSupportedTime,
            fb.maxLegSupportedTimeImportance);
    combine(m_anyLegSupported, CombineMode::anyTrue, fb.anyLegSupported, fb.anyLegSupportedImportance);
    direct(m_spineInContact, fb.spineInContact, fb.spineInContactImportance);
    combine(m_nonFootContact, CombineMode::anyTrue, fb.nonFootContact, fb.nonFootContactImportance);
    combine(m_anyPartInContact, CombineMode::anyTrue, fb.anyPartInContact, fb.anyPartInContactImportance);
}

void BodyFrameWiring::combineFeedbackOutputs(SR::Module* module)
{
    BodyFrameFeedbackOutputs& out = *as<BodyFrame>(module)->block<kBlockFeedbackOutputs>();
    direct(m_comOffsetFromSupport, out.comOffsetFromSupport,
            out.comOffsetFromSupportImportance);
    direct(m_impactSpeed, out.impactSpeed, out.impactSpeedImportance);
    refreshSpineCopies();
    combine(m_supportAmount, CombineMode::largestValue, out.supportAmount, out.supportAmountImportance);
}

void BodyFrameWiring::combineOutputs(SR::Module* module)
{
    BodyFrameOutputs& out = *as<BodyFrame>(module)->block<kBlockOutputs>();
    direct(m_balanceRotationRequest, out.balanceRotationRequest,
            out.balanceRotationRequestImportance);
}

// ---------------------------------------------------------------------------
// BodyBalance

void BodyBalanceWiring::buildJunctions(SR::Module* module, SR::Module* owner)
{
    BodyFrame& frame = *as<BodyFrame>(owner);
    const MyNetwork& root = *as<MyNetwork>(frame.getOwner());
    BodyBalance& balance = *as<BodyBalance>(module);
    const BalanceBehaviourInterfaceOutputs* bio = root.balanceBehaviourInterface()->block<kBlockOutputs>();

    m_balanceParameters = one(m_store, &bio->balanceParameters, &bio->balanceParametersImportance);
    const BalanceManagementOutputs* management = root.balanceManagement()->block<kBlockOutputs>();
    m_balancePoseTM = one(m_store, &management->balancePoseTM, &management->balancePoseTMImportance);
    m_chestPoseTM = one(m_store, &bio->chestPoseTM, &bio->chestPoseTMImportance);
    for (uint32_t i = 0; i < 2; ++i)
        m_legPoseTMs[i] = one(m_store, &bio->legPoseTMs[i], &bio->legPoseTMsImportance[i]);
    m_poseLimits = one(m_store, &bio->poseLimits, &bio->poseLimitsImportance);
    m_footAlignment = one(m_store, &bio->footAlignment, &bio->footAlignmentImportance);
    m_supportWith[0] = one(m_store, &bio->supportWithLegs, &bio->supportWithLegsImportance);
    m_supportWith[1] = one(m_store, &bio->supportWithArms, &bio->supportWithArmsImportance);
    m_stepWith[0] = one(m_store, &bio->stepWithLegs, &bio->stepWithLegsImportance);
    m_stepWith[1] = one(m_store, &bio->stepWithArms, &bio->stepWithArmsImportance);

    const SupportPolygonFeedbackOutputs* polygon = frame.supportPolygon()->block<kBlockFeedbackOutputs>();
    m_supportPolygon = one(m_store, &polygon->polygon, &polygon->polygonImportance);
    const LimbBlocks limbs = limbBlocksOf(root);
    const float* endSupport[4] = {};
    const float* endSupportImportance[4] = {};
    for (int32_t i = 0; i < 2; ++i)
    {
        const LegFeedbackOutputs* leg = root.legs(i)->block<kBlockFeedbackOutputs>();
        const ArmFeedbackOutputs* arm = root.arms(i)->block<kBlockFeedbackOutputs>();
        endSupport[i] = &leg->endSupportAmount;
        endSupportImportance[i] = &leg->endSupportAmountImportance;
        endSupport[2 + i] = &arm->endSupportAmount;
        endSupportImportance[2 + i] = &arm->endSupportAmountImportance;
    }
    EdgeList forced;
    for (uint32_t i = 0; i < 4; ++i)
    {
        m_endContacts[i] = one(m_store, &limbs.state[i]->endContact, &limbs.state[i]->endContactImportance);
        m_endTMs[i] = one(m_store, &limbs.state[i]->endTM, &limbs.state[i]->endTMImportance);
        m_endPartStates[i] = one(m_store, &limbs.state[i]->endPartState, &limbs.state[i]->endPartStateImportance);
        m_supportAmounts[i] =
            one(m_store, &limbs.support[i]->supportAmount, &limbs.support[i]->supportAmountImportance);
        m_endSupportAmounts[i] = one(m_store, endSupport[i], endSupportImportance[i]);
        forced.add(&limbs.support[i]->supportForced, &limbs.support[i]->supportForcedImportance);
    }
    // The steps in limb order: legs 0 and 1, then arms 0 and 1.
    const LimbStepFeedbackOutputs* steps[4] = {
        root.legs(0)->step()->block<kBlockFeedbackOutputs>(), root.legs(1)->step()->block<kBlockFeedbackOutputs>(),
        root.arms(0)->step()->block<kBlockFeedbackOutputs>(), root.arms(1)->step()->block<kBlockFeedbackOutputs>()};
    EdgeList toTarget, limited;
    for (uint32_t i = 0; i < 4; ++i)
    {
        m_stepLengths[i] = one(m_store, &steps[i]->stepLength, &steps[i]->stepLengthImportance);
        m_isStepping[i] = one(m_store, &steps[i]->isStepping, &steps[i]->isSteppingImportance);
        toTarget.add(&steps[i]->stepToTarget, &steps[i]->stepToTargetImportance);
        limited.add(&steps[i]->stepLimited, &steps[i]->stepLimitedImportance);
    }
    m_anyStepToTarget = make(m_store, toTarget);
    m_anyStepLimited = make(m_store, limited);

    // The steps' pelvis drops come before the supports'.
    EdgeList drops, solve;
    for (uint32_t i = 0; i < 2; ++i)
        drops.add(&steps[i]->pelvisDrop, &steps[i]->pelvisDropImportance);
    for (uint32_t i = 0; i < 2; ++i)
    {
        drops.add(&limbs.support[i]->pelvisDrop, &limbs.support[i]->pelvisDropImportance);
        solve.add(&limbs.state[i]->solveValues[1], &limbs.state[i]->solveValuesImportance[1]);
    }
    m_pelvisDrop = make(m_store, drops);
    m_legSolveValue = make(m_store, solve);
    m_supportForced = make(m_store, forced);

    const BodyBalanceFeedbackInputs* self = balance.block<kBlockFeedbackInputs>();
    EdgeList stepping;
    for (uint32_t i = 0; i < 4; ++i)
        stepping.add(&self->isStepping[i], &self->isSteppingImportance[i]);
    m_someLimbStepping = make(m_store, stepping);
}

void BodyBalanceWiring::combineInputs(SR::Module* module)
{
    BodyBalanceInputs& in = *as<BodyBalance>(module)->block<kBlockInputs>();
    direct(m_balanceParameters, in.balanceParameters, in.balanceParametersImportance);
    direct(m_balancePoseTM, in.balancePoseTM, in.balancePoseTMImportance);
    direct(m_chestPoseTM, in.chestPoseTM, in.chestPoseTMImportance);
    for (uint32_t i = 0; i < 2; ++i)
        direct(m_legPoseTMs[i], in.legPoseTMs[i], in.legPoseTMsImportance[i]);
    direct(m_poseLimits, in.poseLimits, in.poseLimitsImportance);
    direct(m_footAlignment, in.footAlignment, in.footAlignmentImportance);
    direct(m_supportWith[0], in.supportWithLegs, in.supportWithLegsImportance);
    direct(m_supportWith[1], in.supportWithArms, in.supportWithArmsImportance);
    direct(m_stepWith[0], in.stepWithLegs, in.stepWithLegsImportance);
    direct(m_stepWith[1], in.stepWithArms, in.stepWithArmsImportance);
}

void BodyBalanceWiring::combineFeedbackInputs(SR::Module* module)
{
    BodyBalanceFeedbackInputs& fb = *as<BodyBalance>(module)->block<kBlockFeedbackInputs>();
    direct(m_supportPolygon, fb.supportPolygon, fb.supportPolygonImportance);
    for (uint32_t i = 0; i < 4; ++i)
    {
        direct(m_endContacts[i], fb.endContacts[i], fb.endContactsImportance[i]);
        direct(m_endTMs[i], fb.endTMs[i], fb.endTMsImportance[i]);
        direct(m_endPartStates[i], fb.endPartStates[i], fb.endPartStatesImportance[i]);
        direct(m_supportAmounts[i], fb.supportAmounts[i], fb.supportAmountsImportance[i]);
        direct(m_endSupportAmounts[i], fb.endSupportAmounts[i],
                fb.endSupportAmountsImportance[i]);
        direct(m_stepLengths[i], fb.stepLengths[i], fb.stepLengthsImportance[i]);
    }
    combine(m_pelvisDrop, CombineMode::largestWeighted, fb.pelvisDrop, fb.pelvisDropImportance);
    combine(m_legSolveValue, CombineMode::average, fb.legSolveValue, fb.legSolveValueImportance);
    combine(m_supportForced, CombineMode::anyTrue, fb.supportForced, fb.supportForcedImportance);
    for (uint32_t i = 0; i < 4; ++i)
        direct(m_isStepping[i], fb.isStepping[i], fb.isSteppingImportance[i]);
    combine(m_anyStepToTarget, CombineMode::anyTrue, fb.anyStepToTarget, fb.anyStepToTargetImportance);
    combine(m_anyStepLimited, CombineMode::anyTrue, fb.anyStepLimited, fb.anyStepLimitedImportance);
}

void BodyBalanceWiring::combineFeedbackOutputs(SR::Module* module)
{
    BodyBalanceFeedbackOutputs& out = *as<BodyBalance>(module)->block<kBlockFeedbackOutputs>();
    combine(m_someLimbStepping, CombineMode::anyTrue, out.someLimbStepping, out.someLimbSteppingImportance);
}

// ---------------------------------------------------------------------------
// SupportPolygon

void SupportPolygonWiring::buildJunctions(SR::Module*, SR::Module* owner)
{
    const LimbBlocks limbs = limbBlocksOf(*as<MyNetwork>(as<BodyFrame>(owner)->getOwner()));
    for (uint32_t i = 0; i < 4; ++i)
        m_supportPoints[i] = one(m_store, &limbs.support[i]->supportPoint, &limbs.support[i]->supportPointImportance);
    // The spine's own support amount: at exactly 1 the polygon counts as
    // fully supported.
    const MyNetwork& root = *as<MyNetwork>(as<BodyFrame>(owner)->getOwner());
    const SpineFeedbackInputs& spine = *root.spines(0)->block<kBlockFeedbackInputs>();
    m_spineSupportAmount =
        one(m_store, &spine.supportAmount(), &spine.importanceOf(SpineStateValue::supportAmount));
}

void SupportPolygonWiring::combineFeedbackInputs(SR::Module* module)
{
    SupportPolygonFeedbackInputs& fb = *as<SupportPolygon>(module)->block<kBlockFeedbackInputs>();
    for (uint32_t i = 0; i < 4; ++i)
    {
        const SR::Junction::Edge& edge = m_supportPoints[i]->edge(0);
        combineSupportPoint(fb, i, *static_cast<const QMP::Vector3*>(edge.data), *edge.importance);
    }
    direct(m_spineSupportAmount, fb.fullySupportedInput, fb.fullySupportedInputImportance);
}

// ---------------------------------------------------------------------------
// ReachForBody

void ReachForBodyWiring::buildJunctions(SR::Module*, SR::Module* owner)
{
    const MyNetwork& root = *as<MyNetwork>(as<BodyFrame>(owner)->getOwner());
    const ReachForBodyBehaviourInterfaceOutputs* reach = root.reachForBodyBehaviourInterface()->block<kBlockOutputs>();
    for (int32_t j = 0; j < 2; ++j)
        m_armReachFlags[j] = one(m_store, &reach->armReachFlags[j], &reach->armReachFlagsImportance[j]);
    for (int32_t j = 0; j < 2; ++j)
        m_armReachSettings[j] = one(m_store, &reach->armReachSettings[j], &reach->armReachSettingsImportance[j]);
    const HazardResponseOutputs* hazard = root.hazardManagement()->hazardResponse()->block<kBlockOutputs>();
    m_braceHazard = one(m_store, &hazard->braceHazard, &hazard->braceHazardImportance);
    for (int32_t j = 0; j < 2; ++j)
    {
        const Arm& arm = *root.arms(j);
        const LimbBraceOutputs* brace = arm.brace()->block<kBlockOutputs>();
        const ArmFeedbackOutputs* out = arm.block<kBlockFeedbackOutputs>();
        const LimbFeedbackInputs* state = arm.block<kBlockFeedbackInputs>();
        m_armBraceControls[j] = one(m_store, &brace->limbControl, &brace->limbControlImportance);
        m_armBasePositions[j] = one(m_store, &out->basePosition, &out->basePositionImportance);
        m_armEndTMs[j] = one(m_store, &state->endTM, &state->endTMImportance);
        const ArmReachForBodyPartFeedbackOutputs* part = arm.reachForBodyPart()->block<kBlockFeedbackOutputs>();
        m_armReachStates[j] = one(m_store, &part->state, &part->stateImportance);
        m_armDistancesToTarget[j] = one(m_store, &part->distanceToTarget, &part->distanceToTargetImportance);
        m_armReleaseAmounts[j] = one(m_store, &part->releaseAmount, &part->releaseAmountImportance);
    }
}

void ReachForBodyWiring::combineInputs(SR::Module* module)
{
    ReachForBodyInputs& in = *as<ReachForBody>(module)->block<kBlockInputs>();
    for (uint32_t j = 0; j < 2; ++j)
    {
        direct(m_armReachFlags[j], in.armReachFlags[j], in.armReachFlagsImportance[j]);
        direct(m_armReachSettings[j], in.armReachSettings[j], in.armReachSettingsImportance[j]);
    }
    direct(m_braceHazard, in.braceHazard, in.braceHazardImportance);
}

void ReachForBodyWiring::combineFeedbackInputs(SR::Module* module)
{
    ReachForBodyFeedbackInputs& fb = *as<ReachForBody>(module)->block<kBlockFeedbackInputs>();
    for (uint32_t j = 0; j < 2; ++j)
    {
        direct(m_armBraceControls[j], fb.armBraceControls[j], fb.armBraceControlsImportance[j]);
        direct(m_armBasePositions[j], fb.armBasePositions[j], fb.armBasePositionsImportance[j]);
        direct(m_armEndTMs[j], fb.armEndTMs[j], fb.armEndTMsImportance[j]);
        direct(m_armReachStates[j], fb.armReachStates[j], fb.armReachStatesImportance[j]);
        direct(m_armDistancesToTarget[j], fb.armDistancesToTarget[j], fb.armDistancesToTargetImportance[j]);
        direct(m_armReleaseAmounts[j], fb.armReleaseAmounts[j], fb.armReleaseAmountsImportance[j]);
    }
}

// ---------------------------------------------------------------------------
// BalanceAssistant

void BalanceAssistantWiring::buildJunctions(SR::Module*, SR::Module* owner)
{
    BodyFrame& frame = *as<BodyFrame>(owner);
    const MyNetwork& root = *as<MyNetwork>(frame.getOwner());
    const BodyBalanceOutputs* balanceOut = frame.bodyBalance()->block<kBlockOutputs>();
    const BodyBalanceFeedbackOutputs* balanceFb = frame.bodyBalance()->block<kBlockFeedbackOutputs>();
    const BalanceBehaviourInterfaceOutputs* bio = root.balanceBehaviourInterface()->block<kBlockOutputs>();
    m_spineTargetTM = one(m_store, &balanceOut->spineTargetTM, &balanceOut->spineTargetTMImportance);
    m_balanceAmount = one(m_store, &balanceFb->balanceAmount, &balanceFb->balanceAmountImportance);
    m_assistanceParameters = one(m_store, &bio->assistanceParameters, &bio->assistanceParametersImportance);
    for (int32_t i = 0; i < 2; ++i)
    {
        const LimbFeedbackInputs* leg = root.legs(i)->block<kBlockFeedbackInputs>();
        m_legEndPartStates[i] = one(m_store, &leg->endPartState, &leg->endPartStateImportance);
        m_legEndTMs[i] = one(m_store, &leg->endTM, &leg->endTMImportance);
        const LimbStepFeedbackOutputs* step = root.legs(i)->step()->block<kBlockFeedbackOutputs>();
        m_legIsStepping[i] = one(m_store, &step->isStepping, &step->isSteppingImportance);
    }
    m_spineState = root.spines(0)->block<kBlockFeedbackInputs>();
    m_pelvisTM = one(m_store, &m_pelvisTMCopy, &m_spineState->importanceOf(SpineStateValue::rootTM));
    m_pelvisPartState =
        one(m_store, &m_pelvisPartStateCopy, &m_spineState->importanceOf(SpineStateValue::rootPartState));
}

void BalanceAssistantWiring::combineInputs(SR::Module* module)
{
    BalanceAssistantInputs& in = *as<BalanceAssistant>(module)->block<kBlockInputs>();
    direct(m_spineTargetTM, in.spineTargetTM, in.spineTargetTMImportance);
    direct(m_balanceAmount, in.balanceAmount, in.balanceAmountImportance);
    direct(m_assistanceParameters, in.assistanceParameters,
            in.assistanceParametersImportance);
}

void BalanceAssistantWiring::combineFeedbackInputs(SR::Module* module)
{
    BalanceAssistantFeedbackInputs& fb = *as<BalanceAssistant>(module)->block<kBlockFeedbackInputs>();
    m_pelvisTMCopy = spineLimbStateOf(*m_spineState).rootTM;
    direct(m_pelvisTM, fb.pelvisTM, fb.pelvisTMImportance);
    m_pelvisPartStateCopy = m_spineState->rootPartState();
    direct(m_pelvisPartState, fb.pelvisPartState, fb.pelvisPartStateImportance);
    for (uint32_t i = 0; i < 2; ++i)
    {
        direct(m_legIsStepping[i], fb.legIsStepping[i], fb.legIsSteppingImportance[i]);
        direct(m_legEndPartStates[i], fb.legEndPartStates[i],
                fb.legEndPartStatesImportance[i]);
        direct(m_legEndTMs[i], fb.legEndTMs[i], fb.legEndTMsImportance[i]);
    }
}

// ---------------------------------------------------------------------------
// Limb support and brace

void LimbSupportWiring::buildJunctions(SR::Module*, SR::Module* owner)
{
    const MyNetwork& root = *as<MyNetwork>(owner->getOwner());
    const bool arm = dynamic_cast<const Arm*>(owner) != nullptr;
    const int32_t i = owner->getChildIndex();
    const BalanceBehaviourInterfaceOutputs* bio = root.balanceBehaviourInterface()->block<kBlockOutputs>();
    const BodyBalanceOutputs* balance = root.bodyFrame()->bodyBalance()->block<kBlockOutputs>();

    m_balanceParameters = one(m_store, &bio->balanceParameters, &bio->balanceParametersImportance);
    if (arm)
    {
        m_supportAllowed = one(m_store, &bio->supportWithArms, &bio->supportWithArmsImportance);
        const BodySectionOutputs* upper = root.upperBody()->block<kBlockOutputs>();
        m_rotationRequest = one(m_store, &upper->rotationRequest, &upper->rotationRequestImportance);
        m_translationRequest = one(m_store, &upper->translationRequest, &upper->translationRequestImportance);
        m_desiredRootTM = one(m_store, &balance->chestTM, &balance->chestTMImportance);
        m_rootRotationDamping =
            one(m_store, &balance->armSupportStrengthScale, &balance->armSupportStrengthScaleImportance);
        // Priority: the body balance's strength, then the grab's while hanging.
        const ArmGrabOutputs* grab = as<Arm>(owner)->grab()->block<kBlockOutputs>();
        m_strengthScale =
            make(m_store, EdgeList()
                              .add(&balance->armSupportStrengths[i], &balance->armSupportStrengthsImportance[i])
                              .add(&grab->supportStrength, &grab->supportStrengthImportance));
        const ArmHoldOutputs* hold = as<Arm>(owner)->hold()->block<kBlockOutputs>();
        m_holdTM = one(m_store, &hold->holdTM, &hold->holdTMImportance);
        m_balancePoseTM = one(m_store, &bio->armPoseTMs[i], &bio->armPoseTMsImportance[i]);
    }
    else
    {
        m_supportAllowed = one(m_store, &bio->supportWithLegs, &bio->supportWithLegsImportance);
        m_desiredRootTM = one(m_store, &balance->pelvisTM, &balance->pelvisTMImportance);
        m_rootRotationDamping =
            one(m_store, &balance->legSupportStrengthScale, &balance->legSupportStrengthScaleImportance);
        m_strengthScale =
            one(m_store, &balance->legSupportStrengths[i], &balance->legSupportStrengthsImportance[i]);
        m_balancePoseTM = one(m_store, &bio->legPoseTMs[i], &bio->legPoseTMsImportance[i]);
    }
    m_strengthScaleMode = arm ? CombineMode::priority : CombineMode::directInput;
}

void LimbSupportWiring::combineInputs(SR::Module* module)
{
    LimbSupportInputs& in = *static_cast<LimbSupportInputs*>(blocksOf(module)->getBlock(kBlockInputs));
    direct(m_balanceParameters, in.balanceParameters, in.balanceParametersImportance);
    direct(m_supportAllowed, in.supportAllowed, in.supportAllowedImportance);
    direct(m_rotationRequest, in.rotationRequest, in.rotationRequestImportance);
    direct(m_translationRequest, in.translationRequest, in.translationRequestImportance);
    direct(m_desiredRootTM, in.desiredRootTM, in.desiredRootTMImportance);
    direct(m_rootRotationDamping, in.rootRotationDamping,
            in.rootRotationDampingImportance);
    combine(m_strengthScale, m_strengthScaleMode, in.strengthScale, in.strengthScaleImportance);
    direct(m_balancePoseTM, in.balancePoseTM, in.balancePoseTMImportance);
    direct(m_holdTM, in.holdTM, in.holdTMImportance);
}

void LimbBraceWiring::buildJunctions(SR::Module*, SR::Module* owner)
{
    const MyNetwork& root = *as<MyNetwork>(owner->getOwner());
    const BodyFrameFeedbackOutputs* frameOut = root.bodyFrame()->block<kBlockFeedbackOutputs>();
    m_chestMotion = one(m_store, &frameOut->chestMotion, &frameOut->chestMotionImportance);
    const bool isArm = dynamic_cast<const Arm*>(owner) != nullptr;
    const BodySectionFeedbackInputs* section =
        (isArm ? root.upperBody() : root.lowerBody())->block<kBlockFeedbackInputs>();
    m_braceEndCentre = one(m_store, &section->braceEndCentre, &section->braceEndCentreImportance);
    const HazardResponseOutputs* response = root.hazardManagement()->hazardResponse()->block<kBlockOutputs>();
    const ProtectBehaviourInterfaceOutputs* protect = root.protectBehaviourInterface()->block<kBlockOutputs>();
    if (const Arm* arm = dynamic_cast<const Arm*>(owner))
    {
        // The arms' second hazard edge: the arms-brace interface's hazard with
        // its patch, copied into a brace-hazard record before each merge.
        m_braceInterface = root.armsBraceBehaviourInterface()->block<kBlockOutputs>();
        m_braceHazard = make(m_store, EdgeList()
                                          .add(&response->braceHazard, &response->braceHazardImportance)
                                          .add(&m_interfaceHazardCopy, &m_braceInterface->hazardImportance));
        const BodyFrameFeedbackInputs* frameFb = root.bodyFrame()->block<kBlockFeedbackInputs>();
        m_bodyDynamicState = one(m_store, &frameFb->bodyDynamicState, &frameFb->bodyDynamicStateImportance);
        const ArmInputs* in = arm->block<kBlockInputs>();
        m_braceSelected = one(m_store, &in->braceSelected, &in->braceSelectedImportance);
        const ArmsBraceBehaviourInterfaceOutputs* braceSettings =
            root.armsBraceBehaviourInterface()->block<kBlockOutputs>();
        // Rising priority: the brace behaviour's settings, then the protect
        // behaviour's.
        m_reachScale = make(m_store, EdgeList()
                                         .add(&braceSettings->braceParam1, &braceSettings->braceParam1Importance)
                                         .add(&protect->protectBraceParam1, &protect->singleValuesImportance[3]));
        m_braceValue = make(m_store, EdgeList()
                                         .add(&braceSettings->braceParam0, &braceSettings->braceParam0Importance)
                                         .add(&protect->protectBraceParam0, &protect->singleValuesImportance[2]));
    }
    else
    {
        m_braceHazard = one(m_store, &response->braceHazard, &response->braceHazardImportance);
        const LegInputs* in = as<Leg>(owner)->block<kBlockInputs>();
        m_braceSelected = one(m_store, &in->braceSelected, &in->braceSelectedImportance);
    }
}

void LimbBraceWiring::combineInputs(SR::Module* module)
{
    if (ArmBrace* arm = dynamic_cast<ArmBrace*>(module))
    {
        ArmBraceInputs& in = *arm->block<kBlockInputs>();
        m_interfaceHazardCopy.hazardPosition = m_braceInterface->hazard.position;
        m_interfaceHazardCopy.patchVelocity = m_braceInterface->hazard.velocity;
        m_interfaceHazardCopy.hazardNormal = m_braceInterface->hazard.normal;
        m_interfaceHazardCopy.patch = m_braceInterface->hazardPatch;
        if (m_braceHazard)
            in.braceHazardImportance = m_braceHazard->combineWinnerTakesAll(&in.braceHazard);
        direct(m_braceEndCentre, in.braceEndCentre, in.braceEndCentreImportance);
        direct(m_chestMotion, in.chestMotion, in.chestMotionImportance);
        direct(m_bodyDynamicState, in.bodyDynamicState, in.bodyDynamicStateImportance);
        direct(m_braceSelected, in.braceSelected, in.braceSelectedImportance);
        combine(m_reachScale, CombineMode::priority, in.reachScale, in.reachScaleImportance);
        combine(m_braceValue, CombineMode::priority, in.braceValue, in.braceValueImportance);
        return;
    }
    LegBraceInputs& in = *as<LegBrace>(module)->block<kBlockInputs>();
    direct(m_chestMotion, in.chestMotion, in.chestMotionImportance);
    direct(m_braceEndCentre, in.braceEndCentre, in.braceEndCentreImportance);
    direct(m_braceHazard, in.braceHazard, in.braceHazardImportance);
    direct(m_braceSelected, in.braceSelected, in.braceSelectedImportance);
}

// ---------------------------------------------------------------------------
// The balance interface's feedback from the body frame and body balance

void BalanceBehaviourInterfaceWiring::buildBodyJunctions(SR::Module* owner)
{
    const MyNetwork& root = *as<MyNetwork>(owner);
    const BodyFrame& frame = *root.bodyFrame();
    const BodyBalanceFeedbackOutputs* balance = frame.bodyBalance()->block<kBlockFeedbackOutputs>();
    const BodyFrameFeedbackInputs* frameFb = frame.block<kBlockFeedbackInputs>();
    const BodyFrameFeedbackOutputs* frameOut = frame.block<kBlockFeedbackOutputs>();
    m_supportTM = one(m_bodyStore, &balance->supportTM, &balance->supportTMImportance);
    m_supportVelocity = one(m_bodyStore, &balance->supportVelocity, &balance->supportVelocityImportance);
    m_balanceAmount = one(m_bodyStore, &balance->balanceAmount, &balance->balanceAmountImportance);
    m_maxLegSupportedTime =
        one(m_bodyStore, &frameFb->maxLegSupportedTime, &frameFb->maxLegSupportedTimeImportance);
    m_bodyMotion = one(m_bodyStore, &frameOut->bodyMotion, &frameOut->bodyMotionImportance);
}

void BalanceBehaviourInterfaceWiring::combineBodyFeedbackInputs(SR::Module* module)
{
    BalanceBehaviourInterfaceFeedbackInputs& fb = *as<BalanceBehaviourInterface>(module)->block<kBlockFeedbackInputs>();
    direct(m_supportTM, fb.supportTM, fb.supportTMImportance);
    direct(m_supportVelocity, fb.supportVelocity, fb.supportVelocityImportance);
    direct(m_balanceAmount, fb.balanceAmount, fb.balanceAmountImportance);
    direct(m_maxLegSupportedTime, fb.maxLegSupportedTime, fb.maxLegSupportedTimeImportance);
    direct(m_bodyMotion, fb.bodyMotion, fb.bodyMotionImportance);
}

// ---------------------------------------------------------------------------
// The balance poser and idle-awake interfaces' feedback

void BalancePoserBehaviourInterfaceWiring::buildJunctions(SR::Module*, SR::Module* owner)
{
    const BodyBalanceFeedbackOutputs* balance =
        as<MyNetwork>(owner)->bodyFrame()->bodyBalance()->block<kBlockFeedbackOutputs>();
    m_balanceFrame = one(m_store, &balance->supportTM, &balance->supportTMImportance);
}

void BalancePoserBehaviourInterfaceWiring::combineFeedbackInputs(SR::Module* module)
{
    BalancePoserBehaviourInterfaceFeedbackInputs& fb =
        *as<BalancePoserBehaviourInterface>(module)->block<kBlockFeedbackInputs>();
    direct(m_balanceFrame, fb.balanceFrame, fb.balanceFrameImportance);
}

void SpineFrameInterfaceWiring::buildJunctions(SR::Module* module, SR::Module* owner)
{
    m_spineState = as<MyNetwork>(owner)->spines(0)->block<kBlockFeedbackInputs>();
    const bool chest = dynamic_cast<ArmsWindmillBehaviourInterface*>(module) != nullptr;
    m_frame = one(m_store, &m_frameCopy,
                  &m_spineState->importanceOf(chest ? SpineStateValue::endTM : SpineStateValue::rootTM));
}

void SpineFrameInterfaceWiring::combineFeedbackInputs(SR::Module* module)
{
    const SpineLimbState state = spineLimbStateOf(*m_spineState);
    if (auto* windmill = dynamic_cast<ArmsWindmillBehaviourInterface*>(module))
    {
        m_frameCopy = state.endTM;
        ArmsWindmillBehaviourInterfaceFeedbackInputs& fb = *windmill->block<kBlockFeedbackInputs>();
        direct(m_frame, fb.chestTM, fb.chestTMImportance);
        return;
    }
    m_frameCopy = state.rootTM;
    LegsPedalBehaviourInterfaceFeedbackInputs& fb = *as<LegsPedalBehaviourInterface>(module)->block<kBlockFeedbackInputs>();
    direct(m_frame, fb.pelvisTM, fb.pelvisTMImportance);
}

void IdleAwakeBehaviourInterfaceWiring::buildJunctions(SR::Module*, SR::Module* owner)
{
    const MyNetwork& root = *as<MyNetwork>(owner);
    const BodyFrame& frame = *root.bodyFrame();
    const BodyFrameFeedbackOutputs* frameOut = frame.block<kBlockFeedbackOutputs>();
    m_supportAmount = one(m_store, &frameOut->supportAmount, &frameOut->supportAmountImportance);
    EdgeList legs, arms, supports;
    for (int32_t i = 0; i < 2; ++i)
    {
        const LegFeedbackOutputs* leg = root.legs(i)->block<kBlockFeedbackOutputs>();
        const ArmFeedbackOutputs* arm = root.arms(i)->block<kBlockFeedbackOutputs>();
        legs.add(&leg->supported, &leg->supportedImportance);
        arms.add(&arm->inContact, &arm->inContactImportance);
    }
    const LimbBlocks limbs = limbBlocksOf(root);
    for (uint32_t slot : {2u, 3u, 0u, 1u})
        supports.add(&limbs.support[slot]->supportAmount, &limbs.support[slot]->supportAmountImportance);
    m_anyLegSupported = make(m_store, legs);
    m_anyArmInContact = make(m_store, arms);
    m_maxLimbSupportAmount = make(m_store, supports);
    const BodyBalanceFeedbackOutputs* balance = frame.bodyBalance()->block<kBlockFeedbackOutputs>();
    m_balanceStepping = one(m_store, &balance->someLimbStepping, &balance->someLimbSteppingImportance);
    const SpineFeedbackOutputs* spine = root.spines(0)->block<kBlockFeedbackOutputs>();
    m_spineInContact = one(m_store, &spine->inContact, &spine->inContactImportance);
    const HeadFeedbackOutputs* head = root.heads(0)->block<kBlockFeedbackOutputs>();
    m_headInContact = one(m_store, &head->inContact, &head->inContactImportance);
}

void IdleAwakeBehaviourInterfaceWiring::combineFeedbackInputs(SR::Module* module)
{
    IdleAwakeBehaviourInterfaceFeedbackInputs& fb =
        *as<IdleAwakeBehaviourInterface>(module)->block<kBlockFeedbackInputs>();
    direct(m_supportAmount, fb.supportAmount, fb.supportAmountImportance);
    combine(m_anyLegSupported, CombineMode::anyTrue, fb.anyLegSupported, fb.anyLegSupportedImportance);
    combine(m_anyArmInContact, CombineMode::anyTrue, fb.anyArmInContact, fb.anyArmInContactImportance);
    combine(m_maxLimbSupportAmount, CombineMode::largestValue, fb.maxLimbSupportAmount,
            fb.maxLimbSupportAmountImportance);
    direct(m_balanceStepping, fb.balanceStepping, fb.balanceSteppingImportance);
    direct(m_spineInContact, fb.spineInContact, fb.spineInContactImportance);
    direct(m_headInContact, fb.headInContact, fb.headInContactImportance);
}

// ---------------------------------------------------------------------------
// The arms' and legs' merges of their children's outputs. A child whose
// outputs block is not laid out yet (no field of the name and type the merge
// reads) takes no part: its edge joins once its record has the field.

namespace {

template <class B>
concept HasLimbControlOutput = requires {
    requires std::is_same_v<decltype(B::limbControl), LimbControl>;
    requires std::is_same_v<decltype(B::limbControlImportance), float>;
};
template <class B>
concept HasHighPriorityLimbControlOutput = requires {
    requires std::is_same_v<decltype(B::highPriorityLimbControl), LimbControl>;
    requires std::is_same_v<decltype(B::highPriorityLimbControlImportance), float>;
};
template <class B>
concept HasEndConstraintOutput = requires {
    requires std::is_same_v<decltype(B::endConstraint), EndConstraintControl>;
    requires std::is_same_v<decltype(B::endConstraintImportance), float>;
};
template <class B>
concept HasReleaseRequestOutput = requires {
    requires std::is_same_v<decltype(B::releaseRequest), float>;
    requires std::is_same_v<decltype(B::releaseRequestImportance), float>;
};
template <class B>
concept HasEndJointRelaxationOutput = requires {
    requires std::is_same_v<decltype(B::endJointRelaxation), float>;
    requires std::is_same_v<decltype(B::endJointRelaxationImportance), float>;
};
template <class B>
concept HasEndJointControlledOutput = requires {
    requires std::is_same_v<decltype(B::endJointControlled), bool>;
    requires std::is_same_v<decltype(B::endJointControlledImportance), float>;
};

// A child's outputs record, which must be complete here: the field checks
// above would otherwise find no field in an incomplete record and quietly
// leave the child out of the limb's merge.
template <class C>
struct CompleteOutputs
{
    using type = typename C::template Block<kBlockOutputs>;
    static_assert(sizeof(type) > 0, "include the child's block header");
};
template <class C>
using OutputsOf = typename CompleteOutputs<C>::type;

template <class C>
void addLimbControl(EdgeList& edges, const C* child)
{
    if constexpr (HasLimbControlOutput<OutputsOf<C>>)
    {
        const OutputsOf<C>* out = child->template block<kBlockOutputs>();
        edges.add(&out->limbControl, &out->limbControlImportance);
    }
}

template <class C>
void addHighPriorityLimbControl(EdgeList& edges, const C* child)
{
    if constexpr (HasHighPriorityLimbControlOutput<OutputsOf<C>>)
    {
        const OutputsOf<C>* out = child->template block<kBlockOutputs>();
        edges.add(&out->highPriorityLimbControl, &out->highPriorityLimbControlImportance);
    }
}

template <class C>
void addEndJointRelaxation(EdgeList& edges, const C* child)
{
    if constexpr (HasEndJointRelaxationOutput<OutputsOf<C>>)
    {
        const OutputsOf<C>* out = child->template block<kBlockOutputs>();
        edges.add(&out->endJointRelaxation, &out->endJointRelaxationImportance);
    }
}

template <class C>
void addEndConstraint(EdgeList& edges, const C* child)
{
    if constexpr (HasEndConstraintOutput<OutputsOf<C>>)
    {
        const OutputsOf<C>* out = child->template block<kBlockOutputs>();
        edges.add(&out->endConstraint, &out->endConstraintImportance);
    }
}

template <class C>
void addReleaseRequest(EdgeList& edges, const C* child)
{
    if constexpr (HasReleaseRequestOutput<OutputsOf<C>>)
    {
        const OutputsOf<C>* out = child->template block<kBlockOutputs>();
        edges.add(&out->releaseRequest, &out->releaseRequestImportance);
    }
}

template <class C>
void addEndJointControlled(EdgeList& edges, const C* child)
{
    if constexpr (HasEndJointControlledOutput<OutputsOf<C>>)
    {
        const OutputsOf<C>* out = child->template block<kBlockOutputs>();
        edges.add(&out->endJointControlled, &out->endJointControlledImportance);
    }
}

} // namespace

void ArmWiring::buildLimbJunctions(SR::Module* module, SR::Module* owner)
{
    const Arm& arm = *as<Arm>(module);
    const ArmOutputs* self = arm.block<kBlockOutputs>();

    EdgeList spinOrSwing;
    addLimbControl(spinOrSwing, arm.spin());
    addLimbControl(spinOrSwing, arm.swing());
    m_spinOrSwingControl = make(m_limbStore, spinOrSwing);

    // In rising priority.
    EdgeList controls;
    addLimbControl(controls, arm.pose());
    addLimbControl(controls, arm.placement());
    controls.add(&self->spinOrSwingControl, &self->spinOrSwingControlImportance);
    addLimbControl(controls, arm.brace());
    addLimbControl(controls, arm.support());
    addLimbControl(controls, arm.step());
    addLimbControl(controls, arm.reachForWorld());
    addLimbControl(controls, arm.reachForBodyPart());
    addLimbControl(controls, arm.reachReaction());
    addLimbControl(controls, arm.writhe());
    addHighPriorityLimbControl(controls, arm.pose());
    m_limbControl = make(m_limbStore, controls);

    EdgeList relaxation, constraint, release;
    addEndJointRelaxation(relaxation, arm.placement());
    addEndConstraint(constraint, arm.hold());
    addReleaseRequest(release, arm.grab());
    m_endJointRelaxation = make(m_limbStore, relaxation);
    m_endConstraint = make(m_limbStore, constraint);
    m_releaseRequest = make(m_limbStore, release);

    const BodyFrameFeedbackInputs* frame = as<MyNetwork>(owner)->bodyFrame()->block<kBlockFeedbackInputs>();
    m_centreOfShoulders = one(m_limbStore, &frame->centreOfShoulders, &frame->centreOfShouldersImportance);
    m_nonFootContact = one(m_limbStore, &frame->nonFootContact, &frame->nonFootContactImportance);
    const BraceChooserOutputs* chooser = as<MyNetwork>(owner)->upperBody()->braceChooser()->block<kBlockOutputs>();
    const int32_t i = module == as<MyNetwork>(owner)->arms(0) ? 0 : 1;
    m_braceSelected = one(m_limbStore, &chooser->braceSelected[i], &chooser->braceSelectedImportance[i]);
}

void ArmWiring::combineLimbInputs(SR::Module* module)
{
    ArmInputs& in = *as<Arm>(module)->block<kBlockInputs>();
    direct(m_centreOfShoulders, in.centreOfShoulders, in.centreOfShouldersImportance);
    direct(m_nonFootContact, in.nonFootContact, in.nonFootContactImportance);
    direct(m_braceSelected, in.braceSelected, in.braceSelectedImportance);
}

void ArmWiring::combineOutputs(SR::Module* module)
{
    ArmOutputs& out = *as<Arm>(module)->block<kBlockOutputs>();
    combine(m_spinOrSwingControl, CombineMode::winnerTakesAll, out.spinOrSwingControl,
            out.spinOrSwingControlImportance);
    combine(m_limbControl, CombineMode::priority, out.limbControl, out.limbControlImportance);
    direct(m_endJointRelaxation, out.endJointRelaxation, out.endJointRelaxationImportance);
    direct(m_endConstraint, out.endConstraint, out.endConstraintImportance);
    direct(m_releaseRequest, out.releaseRequest, out.releaseRequestImportance);
}

void LegWiring::buildLimbJunctions(SR::Module* module, SR::Module* owner)
{
    const Leg& leg = *as<Leg>(module);
    const LegOutputs* self = leg.block<kBlockOutputs>();

    EdgeList spinOrSwing;
    addLimbControl(spinOrSwing, leg.spin());
    addLimbControl(spinOrSwing, leg.swing());
    m_spinOrSwingControl = make(m_limbStore, spinOrSwing);

    EdgeList controls;
    addLimbControl(controls, leg.pose());
    controls.add(&self->spinOrSwingControl, &self->spinOrSwingControlImportance);
    addLimbControl(controls, leg.brace());
    addLimbControl(controls, leg.support());
    addLimbControl(controls, leg.step());
    addLimbControl(controls, leg.reachReaction());
    addLimbControl(controls, leg.writhe());
    addHighPriorityLimbControl(controls, leg.pose());
    m_limbControl = make(m_limbStore, controls);

    EdgeList endJoint;
    addEndJointControlled(endJoint, leg.step());
    addEndJointControlled(endJoint, leg.support());
    m_endJointControlled = make(m_limbStore, endJoint);

    const BodyFrameFeedbackInputs* frame = as<MyNetwork>(owner)->bodyFrame()->block<kBlockFeedbackInputs>();
    m_centreOfHips = one(m_limbStore, &frame->centreOfHips, &frame->centreOfHipsImportance);
    m_legSupportCentre = one(m_limbStore, &frame->legSupportCentre, &frame->legSupportCentreImportance);
    m_nonFootContact = one(m_limbStore, &frame->nonFootContact, &frame->nonFootContactImportance);
    const BraceChooserOutputs* chooser = as<MyNetwork>(owner)->lowerBody()->braceChooser()->block<kBlockOutputs>();
    const int32_t i = module == as<MyNetwork>(owner)->legs(0) ? 0 : 1;
    m_braceSelected = one(m_limbStore, &chooser->braceSelected[i], &chooser->braceSelectedImportance[i]);
}

void LegWiring::combineLimbInputs(SR::Module* module)
{
    LegInputs& in = *as<Leg>(module)->block<kBlockInputs>();
    direct(m_centreOfHips, in.centreOfHips, in.centreOfHipsImportance);
    direct(m_legSupportCentre, in.legSupportCentre, in.legSupportCentreImportance);
    direct(m_nonFootContact, in.nonFootContact, in.nonFootContactImportance);
    direct(m_braceSelected, in.braceSelected, in.braceSelectedImportance);
}

void LegWiring::combineOutputs(SR::Module* module)
{
    LegOutputs& out = *as<Leg>(module)->block<kBlockOutputs>();
    combine(m_spinOrSwingControl, CombineMode::winnerTakesAll, out.spinOrSwingControl,
            out.spinOrSwingControlImportance);
    combine(m_limbControl, CombineMode::priority, out.limbControl, out.limbControlImportance);
    combine(m_endJointControlled, CombineMode::winnerTakesAll, out.endJointControlled,
            out.endJointControlledImportance);
}

} // namespace QMBipedBehaviours
