/*
 * Connects each arm's grab and hold modules to the blocks they read. Each wiring resolves its
 * sources once in buildJunctions and keeps their addresses as junction edges; the combine calls
 * then merge whatever those blocks hold at that moment into the module's own inputs, so
 * buildJunctions has to come first. The grab draws on the whole-body grab, the chest and the two
 * hold behaviours, and the hold draws on the grab timer and its sibling's end constraint. The
 * hold's timing returns to the grab through the separate feedback merge.
 */
#include "QMBipedBehaviours/Network/Combine.h"
#include "QMBipedBehaviours/Grab/ArmGrabWirings.h"
#include "QMBipedBehaviours/Network/Modules.h"
#include "QMBipedBehaviours/Network/WiringSupport.h"
#include "QMBipedBehaviours/Grab/ArmGrabBlocks.h"
#include "QMBipedBehaviours/Grab/GrabBlocks.h"
#include "QMBipedBehaviours/Hazard/HazardInterfaceBlocks.h"
#include "QMBipedBehaviours/HeadSpine/SpineStateBlocks.h"
#include "QMBipedBehaviours/Limbs/LimbBlocks.h"
#include "QMBipedBehaviours/Network/NetworkBlocks.h"

namespace QMBipedBehaviours {

namespace {

// The order of the arguments carries meaning: for a priority merge the second source is the one
// that takes precedence, so callers pass the hold behaviour first and the hold-action behaviour
// second.
template <class Store>
SR::Junction* twoEdges(Store& store, const void* first, const float* firstImportance, const void* second,
                       const float* secondImportance)
{
    SR::Junction* junction = store.make(2);
    junction->setEdge(0, first, firstImportance);
    junction->setEdge(1, second, secondImportance);
    return junction;
}

} // namespace

// --- the arm's grab ------------------------------------------------------------
//
// Junctions in build order:
//   inputs.edge, edgeBlocked, numHoldingArms, turnedAway
//                    direct: hazardManagement.grab outputs, same names
//   inputs.chestTM   direct: spines[0] feedback inputs, the chest's transform
//   inputs.endConstraint, isHanging  direct: hazardManagement.grab outputs
//   inputs.failureConditions  priority: hold, then hold-action grabFailureConditions
//   inputs.aliveParams        priority: hold, then hold-action grabAliveParams
//   inputs.armEnableAmount    largest weighted: hold, then hold-action armEnableAmount[arm]
//   feedbackInputs.holdTiming direct: the arm's hold feedbackOutputs.holdTiming

void ArmGrabWiring::buildJunctions(SR::Module*, SR::Module* owner)
{
    const Arm& arm = *as<Arm>(owner);
    const MyNetwork& root = *as<MyNetwork>(arm.getOwner());
    // An owner that is not arm 0 is taken as arm 1. The index picks this arm's entry in the two
    // armEnableAmount arrays below.
    const int32_t i = owner == root.arms(0) ? 0 : 1;
    const GrabOutputs* grab = root.hazardManagement()->grab()->block<kBlockOutputs>();
    // The junctions built from here on use up the store exactly: eight with one edge and three
    // with two make 11 junctions and 14 edges, the figures in JunctionStore<11, 14>. A further
    // input needs both figures raised.
    m_edge = edgeFrom(m_store, &grab->edge, &grab->edgeImportance);
    m_edgeBlocked = edgeFrom(m_store, &grab->edgeBlocked, &grab->edgeBlockedImportance);
    m_numHoldingArms = edgeFrom(m_store, &grab->numHoldingArms, &grab->numHoldingArmsImportance);
    m_turnedAway = edgeFrom(m_store, &grab->turnedAway, &grab->turnedAwayImportance);
    m_spineState = root.spines(0)->block<kBlockFeedbackInputs>();
    // The value's address is that of this object's own copy, while the importance is read straight
    // from the spine's block. The wiring must therefore stay at the same address once built, and
    // the copy needs refreshing before each merge.
    m_chestTM = edgeFrom(m_store, &m_chestTMCopy, &m_spineState->importanceOf(SpineStateValue::endTM));
    m_endConstraint = edgeFrom(m_store, &grab->endConstraint, &grab->endConstraintImportance);
    m_isHanging = edgeFrom(m_store, &grab->isHanging, &grab->isHangingImportance);
    const HoldBehaviourInterfaceOutputs* hold = root.holdBehaviourInterface()->block<kBlockOutputs>();
    const HoldActionBehaviourInterfaceOutputs* action = root.holdActionBehaviourInterface()->block<kBlockOutputs>();
    m_failureConditions = twoEdges(m_store, &hold->grabFailureConditions, &hold->grabFailureConditionsImportance,
                                   &action->grabFailureConditions, &action->grabFailureConditionsImportance);
    m_aliveParams = twoEdges(m_store, &hold->grabAliveParams, &hold->grabAliveParamsImportance,
                             &action->grabAliveParams, &action->grabAliveParamsImportance);
    m_armEnableAmount = twoEdges(m_store, &hold->armEnableAmount[i], &hold->armEnableAmountImportance[i],
                                 &action->armEnableAmount[i], &action->armEnableAmountImportance[i]);
    // The timing comes from the hold of this same arm, so one arm's timing doesn't reach the other
    // arm's grab.
    const ArmHoldFeedbackOutputs* timing = arm.hold()->block<kBlockFeedbackOutputs>();
    m_holdTiming = edgeFrom(m_store, &timing->holdTiming, &timing->holdTimingImportance);
}

void ArmGrabWiring::combineInputs(SR::Module* module)
{
    ArmGrabInputs& in = *as<ArmGrab>(module)->block<kBlockInputs>();
    directRecordInto(*m_edge, in.edge, in.edgeImportance);
    combineJunction(*m_edgeBlocked, CombineMode::directInput, in.edgeBlocked, in.edgeBlockedImportance);
    // The holding-arm count is kept, like a record, while its source has no
    // importance.
    directRecordInto(*m_numHoldingArms, in.numHoldingArms, in.numHoldingArmsImportance);
    combineJunction(*m_turnedAway, CombineMode::directInput, in.turnedAway, in.turnedAwayImportance);
    // Has to precede the chest merge below; otherwise the junction would pair an earlier chest
    // transform with the spine's current importance.
    refreshChestTM();
    directRecordInto(*m_chestTM, in.chestTM, in.chestTMImportance);
    directRecordInto(*m_endConstraint, in.endConstraint, in.endConstraintImportance);
    combineJunction(*m_isHanging, CombineMode::directInput, in.isHanging, in.isHangingImportance);
    // Both priority merges rely on the edge order set in buildJunctions; swapping the edges there
    // would let the hold behaviour override the hold-action behaviour.
    combineJunction(*m_failureConditions, CombineMode::priority, in.failureConditions,
                    in.failureConditionsImportance);
    combineJunction(*m_aliveParams, CombineMode::priority, in.aliveParams, in.aliveParamsImportance);
    combineJunction(*m_armEnableAmount, CombineMode::largestWeighted, in.armEnableAmount,
                    in.armEnableAmountImportance);
}

void ArmGrabWiring::refreshChestTM()
{
    // The source and the copy are different types, so the axes and the translation are carried
    // over one by one.
    const QMP::Matrix34 chest = m_spineState->endTM();
    m_chestTMCopy.xAxis = chest.xAxis;
    m_chestTMCopy.yAxis = chest.yAxis;
    m_chestTMCopy.zAxis = chest.zAxis;
    m_chestTMCopy.translation = chest.translation;
}

// Kept apart from combineInputs because the timing is a feedback value, which the hold child
// produces in its own feedback step.
void ArmGrabWiring::combineFeedbackInputs(SR::Module* module)
{
    ArmGrabFeedbackInputs& fb = *as<ArmGrab>(module)->block<kBlockFeedbackInputs>();
    combineJunction(*m_holdTiming, CombineMode::directInput, fb.holdTiming, fb.holdTimingImportance);
}

// --- the arm's hold ------------------------------------------------------------
//
//   inputs.holdTimer      direct: hazardManagement.grab outputs holdTimer
//   inputs.endConstraint  direct: the arm's grab outputs endConstraint

void ArmHoldWiring::buildJunctions(SR::Module*, SR::Module* owner)
{
    const MyNetwork& root = *as<MyNetwork>(owner->getOwner());
    const GrabOutputs* timer = root.hazardManagement()->grab()->block<kBlockOutputs>();
    m_holdTimer = edgeFrom(m_store, &timer->holdTimer, &timer->holdTimerImportance);
    // The end constraint is taken from this arm's grab rather than from the whole-body grab, so
    // the hold sees what the arm's grab made of it. The timer above skips that stage and comes
    // directly from the whole-body grab.
    const ArmGrabOutputs* grab = as<Arm>(owner)->grab()->block<kBlockOutputs>();
    m_endConstraint = edgeFrom(m_store, &grab->endConstraint, &grab->endConstraintImportance);
}

void ArmHoldWiring::combineInputs(SR::Module* module)
{
    ArmHoldInputs& in = *as<ArmHold>(module)->block<kBlockInputs>();
    directRecordInto(*m_holdTimer, in.holdTimer, in.holdTimerImportance);
    directRecordInto(*m_endConstraint, in.endConstraint, in.endConstraintImportance);
}

} // namespace QMBipedBehaviours
