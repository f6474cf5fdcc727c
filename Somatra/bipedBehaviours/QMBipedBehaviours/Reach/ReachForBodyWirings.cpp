/*
 * Connects the leg's and the spine's reach reactions to the body frame that feeds them.
 * buildJunctions stores the addresses of each source value and its importance, and combineInputs
 * later reads through those addresses into the module's input block. The source blocks must
 * therefore stay in place for as long as the wiring is used. buildJunctions has to run first,
 * because the junction pointers start null and combineInputs dereferences them without a check.
 */
#include "QMBipedBehaviours/Network/Combine.h"
#include "QMBipedBehaviours/Reach/ReachForBodyWirings.h"
#include "QMBipedBehaviours/Network/Modules.h"
#include "QMBipedBehaviours/Network/WiringSupport.h"
#include "QMBipedBehaviours/Balance/BodyFrameBlocks.h"
#include "QMBipedBehaviours/Network/NetworkBlocks.h"
#include "QMBipedBehaviours/Reach/ReachBlocks.h"

namespace QMBipedBehaviours {

namespace {

// Climbs from the limb to the network that owns it, then down to the coordinator's output block,
// so the limb must be a direct child of the network. The result is a reference because callers
// keep addresses of its members in their edges; addresses taken from a local copy would dangle.
const ReachForBodyOutputs& reachOf(SR::Module* limb)
{
    return *as<MyNetwork>(limb->getOwner())->bodyFrame()->reachForBody()->block<kBlockOutputs>();
}

} // namespace

// Junctions in build order, the leg's:
//   inputs.target          direct  bodyFrame.reachForBody outputs target [1]
//   inputs.supportAmount   direct  bodyFrame.feedbackOutputs.supportAmount
//   inputs.reachPoint      direct  bodyFrame.reachForBody outputs reachPoint
// the spine's:
//   inputs.target          direct  bodyFrame.reachForBody outputs target [1]
//   inputs.reachPoint      direct  bodyFrame.reachForBody outputs reachPoint
//   inputs.supportAmount   direct  bodyFrame.feedbackOutputs.supportAmount

void LegReachReactionWiring::buildJunctions(SR::Module*, SR::Module* owner)
{
    const ReachForBodyOutputs& reach = reachOf(owner);
    // The value and its importance sit in parallel arrays, so both must use the same index.
    m_target = edgeFrom(m_store, &reach.targets[1], &reach.targetsImportance[1]);
    const BodyFrameFeedbackOutputs* frame = as<MyNetwork>(owner->getOwner())->bodyFrame()->block<kBlockFeedbackOutputs>();
    m_supportAmount = edgeFrom(m_store, &frame->supportAmount, &frame->supportAmountImportance);
    m_reachPoint = edgeFrom(m_store, &reach.reachPoint, &reach.reachPointImportance);
}

void LegReachReactionWiring::combineInputs(SR::Module* module)
{
    LegReachReactionInputs& in = *as<LegReachReaction>(module)->block<kBlockInputs>();
    directRecordInto(*m_target, in.target, in.targetImportance);
    combineJunction(*m_supportAmount, CombineMode::directInput, in.supportAmount, in.supportAmountImportance);
    directRecordInto(*m_reachPoint, in.reachPoint, in.reachPointImportance);
}

void SpineReachReactionWiring::buildJunctions(SR::Module*, SR::Module* owner)
{
    const ReachForBodyOutputs& reach = reachOf(owner);
    m_target = edgeFrom(m_store, &reach.targets[1], &reach.targetsImportance[1]);
    m_reachPoint = edgeFrom(m_store, &reach.reachPoint, &reach.reachPointImportance);
    const BodyFrameFeedbackOutputs* frame = as<MyNetwork>(owner->getOwner())->bodyFrame()->block<kBlockFeedbackOutputs>();
    m_supportAmount = edgeFrom(m_store, &frame->supportAmount, &frame->supportAmountImportance);
}

void SpineReachReactionWiring::combineInputs(SR::Module* module)
{
    SpineReachReactionInputs& in = *as<SpineReachReaction>(module)->block<kBlockInputs>();
    directRecordInto(*m_target, in.target, in.targetImportance);
    directRecordInto(*m_reachPoint, in.reachPoint, in.reachPointImportance);
    // A float fed by one edge is copied with its importance every time.
    in.supportAmount = *static_cast<const float*>(m_supportAmount->edge(0).data);
    // Index 0 is the only edge, since edgeFrom was given a single source for this junction.
    in.supportAmountImportance = *m_supportAmount->edge(0).importance;
}

} // namespace QMBipedBehaviours
