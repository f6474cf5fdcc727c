#include "QMBipedBehaviours/Modules.h"
#include "QMBipedBehaviours/WiringSupport.h"

namespace QMBipedBehaviours {

namespace {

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
// Junctions in build order; those marked (later) join when the grab's
// outputs are laid out:
//   inputs.edge, edgeBlocked, numHoldingArms, turnedAway, endConstraint,
//   isHanging        direct (later) hazardManagement.grab outputs, same names
//   inputs.chestTM   direct: spines[0] feedback inputs, the chest's transform
//   inputs.failureConditions  priority: hold, then hold-action grabFailureConditions
//   inputs.aliveParams        priority: hold, then hold-action grabAliveParams
//   inputs.armEnableAmount    largest weighted: hold, then hold-action armEnableAmount[arm]
//   feedbackInputs.holdTiming direct: the arm's hold feedbackOutputs.holdTiming

void ArmGrabWiring::buildJunctions(SR::Module*, SR::Module* owner)
{
    const Arm& arm = *as<Arm>(owner);
    const MyNetwork& root = *as<MyNetwork>(arm.getOwner());
    const int32_t i = owner == root.arms(0) ? 0 : 1;
    m_spineState = root.spines(0)->block<kBlockFeedbackInputs>();
    m_chestTM = edgeFrom(m_store, &m_chestTMCopy, &m_spineState->importanceOf(SpineStateValue::endTM));
    const HoldBehaviourInterfaceOutputs* hold = root.holdBehaviourInterface()->block<kBlockOutputs>();
    const HoldActionBehaviourInterfaceOutputs* action = root.holdActionBehaviourInterface()->block<kBlockOutputs>();
    m_failureConditions = twoEdges(m_store, &hold->grabFailureConditions, &hold->grabFailureConditionsImportance,
                                   &action->grabFailureConditions, &action->grabFailureConditionsImportance);
    m_aliveParams = twoEdges(m_store, &hold->grabAliveParams, &hold->grabAliveParamsImportance,
                             &action->grabAliveParams, &action->grabAliveParamsImportance);
    m_armEnableAmount = twoEdges(m_store, &hold->armEnableAmount[i], &hold->armEnableAmountImportance[i],
                                 &action->armEnableAmount[i], &action->armEnableAmountImportance[i]);
    const ArmHoldFeedbackOutputs* timing = arm.hold()->block<kBlockFeedbackOutputs>();
    m_holdTiming = edgeFrom(m_store, &timing->holdTiming, &timing->holdTimingImportance);
}

void ArmGrabWiring::combineInputs(SR::Module* module)
{
    ArmGrabInputs& in = *as<ArmGrab>(module)->block<kBlockInputs>();
    refreshChestTM();
    directRecordInto(*m_chestTM, in.chestTM, in.chestTMImportance);
    combineJunction(*m_failureConditions, CombineMode::priority, in.failureConditions,
                    in.failureConditionsImportance);
    combineJunction(*m_aliveParams, CombineMode::priority, in.aliveParams, in.aliveParamsImportance);
    combineJunction(*m_armEnableAmount, CombineMode::largestWeighted, in.armEnableAmount,
                    in.armEnableAmountImportance);
}

void ArmGrabWiring::refreshChestTM()
{
    const QMP::Matrix34 chest = m_spineState->endTM();
    m_chestTMCopy.xAxis = chest.xAxis;
    m_chestTMCopy.yAxis = chest.yAxis;
    m_chestTMCopy.zAxis = chest.zAxis;
    m_chestTMCopy.translation = chest.translation;
}

void ArmGrabWiring::combineFeedbackInputs(SR::Module* module)
{
    ArmGrabFeedbackInputs& fb = *as<ArmGrab>(module)->block<kBlockFeedbackInputs>();
    combineJunction(*m_holdTiming, CombineMode::directInput, fb.holdTiming, fb.holdTimingImportance);
}

// --- the arm's hold ------------------------------------------------------------
//
//   inputs.holdTimer      direct (later) hazardManagement.grab outputs holdTimer
//   inputs.endConstraint  direct: the arm's grab outputs endConstraint

void ArmHoldWiring::buildJunctions(SR::Module*, SR::Module* owner)
{
    const ArmGrabOutputs* grab = as<Arm>(owner)->grab()->block<kBlockOutputs>();
    m_endConstraint = edgeFrom(m_store, &grab->endConstraint, &grab->endConstraintImportance);
}

void ArmHoldWiring::combineInputs(SR::Module* module)
{
    ArmHoldInputs& in = *as<ArmHold>(module)->block<kBlockInputs>();
    directRecordInto(*m_endConstraint, in.endConstraint, in.endConstraintImportance);
}

} // namespace QMBipedBehaviours
