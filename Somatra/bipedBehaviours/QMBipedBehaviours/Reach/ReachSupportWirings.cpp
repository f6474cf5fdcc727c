/*
 * Gathers what an arm's reach-for-world module reads from the rest of the network and merges it
 * into that module's input block. The build step ties junctions to fields in the arm's grab, the
 * reach-for-world behaviour and the body frame; the combine step then reads those fields through
 * the junctions and writes each value with its importance. The junction pointers are the only link
 * between the two steps, so building has to come first.
 */
#include "QMBipedBehaviours/Network/Combine.h"
#include "QMBipedBehaviours/Reach/ReachSupportWirings.h"
#include "QMBipedBehaviours/Network/Modules.h"
#include "QMBipedBehaviours/Network/WiringSupport.h"
#include "QMBipedBehaviours/Balance/BodyFrameBlocks.h"
#include "QMBipedBehaviours/Grab/ArmGrabBlocks.h"
#include "QMBipedBehaviours/Hazard/HazardInterfaceBlocks.h"
#include "QMBipedBehaviours/Limbs/LimbBlocks.h"
#include "QMBipedBehaviours/Network/NetworkBlocks.h"
#include "QMBipedBehaviours/Reach/ReachBlocks.h"

namespace QMBipedBehaviours {

// --- the arm's reach for the world ---------------------------------------------
//
// Junctions in build order:
//   inputs.limbControl      winner takes all: arm.grab.outputs.limbControl;
//                           reachForWorldBehaviourInterface armLimbControl[arm]
//   inputs.reachParameters  winner takes all: arm.grab.outputs.reachParameters;
//                           reachForWorldBehaviourInterface armReachParameters[arm]
//   inputs.supportAmount    direct  bodyFrame.feedbackOutputs.supportAmount
//   inputs.pelvisTM         direct  bodyFrame.feedbackInputs.pelvisTM
//   inputs.supportTM        direct  bodyFrame.bodyBalance.outputs.supportTM

void ArmReachForWorldWiring::buildJunctions(SR::Module*, SR::Module* owner)
{
    // Picks this arm's element in the behaviour's per-arm arrays, which lets one wiring class
    // serve both arms; the index must stay within those arrays.
    const int32_t arm = owner->getChildIndex();
    const MyNetwork& root = *rootOf(owner);
    const ReachForWorldBehaviourInterfaceOutputs* world =
        root.reachForWorldBehaviourInterface()->block<kBlockOutputs>();
    // The arm's own grab ranks first: an edge in reach beats the behaviour's request.
    const ArmGrabOutputs* grab = as<Arm>(owner)->grab()->block<kBlockOutputs>();
    // Edges hold addresses into the other modules' blocks, not values, so those blocks must stay
    // in place for as long as the junctions are used.
    m_limbControl = m_store.make(2);
    m_limbControl->setEdge(0, &grab->limbControl, &grab->limbControlImportance);
    m_limbControl->setEdge(1, &world->armLimbControl[arm], &world->armLimbControlImportance[arm]);
    // A junction of its own, with its own importances: the parameters' winner is chosen separately
    // from the control's, so the edges keep the same source order in both.
    m_reachParameters = m_store.make(2);
    m_reachParameters->setEdge(0, &grab->reachParameters, &grab->reachParametersImportance);
    m_reachParameters->setEdge(1, &world->armReachParameters[arm], &world->armReachParametersImportance[arm]);
    const BodyFrame& frame = *root.bodyFrame();
    const BodyFrameFeedbackOutputs* frameOut = frame.block<kBlockFeedbackOutputs>();
    // The pelvis frame comes from the body frame's feedback inputs, while the support amount comes
    // from its feedback outputs.
    const BodyFrameFeedbackInputs* frameFb = frame.block<kBlockFeedbackInputs>();
    const BodyBalanceOutputs* balance = frame.bodyBalance()->block<kBlockOutputs>();
    m_supportAmount = edgeFrom(m_store, &frameOut->supportAmount, &frameOut->supportAmountImportance);
    m_pelvisTM = edgeFrom(m_store, &frameFb->pelvisTM, &frameFb->pelvisTMImportance);
    m_supportTM = edgeFrom(m_store, &balance->supportTM, &balance->supportTMImportance);
}

// Dereferences all five junctions without a null check, so it relies on buildJunctions having
// filled every one.
void ArmReachForWorldWiring::combineInputs(SR::Module* module)
{
    ArmReachForWorldInputs& in = *as<ArmReachForWorld>(module)->block<kBlockInputs>();
    combineJunction(*m_limbControl, CombineMode::winnerTakesAll, in.limbControl, in.limbControlImportance);
    // The parameters have no blend arithmetic; the winner is copied whole.
    in.reachParametersImportance = m_reachParameters->combineWinnerTakesAll(&in.reachParameters);
    // With a source importance of 0 the amount is left as it was and just the importance becomes
    // 0, so a reader has to check the importance before using the value.
    combineJunction(*m_supportAmount, CombineMode::directInput, in.supportAmount, in.supportAmountImportance);
    directRecordInto(*m_pelvisTM, in.pelvisTM, in.pelvisTMImportance);
    directRecordInto(*m_supportTM, in.supportTM, in.supportTMImportance);
}

} // namespace QMBipedBehaviours
