/*
 * Connects the observe interface's feedback inputs to one value of the body frame and two of the
 * environment awareness. buildJunctions makes one edge per value in m_store and keeps pointers to
 * them; combineFeedbackInputs then fills the input block through these edges. The pointers are
 * null until buildJunctions has run, so it has to come first.
 */
#include "QMBipedBehaviours/Behaviours/ObserveWirings.h"
#include "QMBipedBehaviours/Network/Modules.h"
#include "QMBipedBehaviours/Network/WiringSupport.h"
#include "QMBipedBehaviours/Balance/BodyFrameBlocks.h"
#include "QMBipedBehaviours/Hazard/HazardBlocks.h"
#include "QMBipedBehaviours/HeadSpine/LookBlocks.h"
#include "QMBipedBehaviours/Network/NetworkBlocks.h"

namespace QMBipedBehaviours {

// The owner must be the MyNetwork root, since both source modules are reached through it.
void ObserveBehaviourInterfaceWiring::buildJunctions(SR::Module*, SR::Module* owner)
{
    const MyNetwork& root = *as<MyNetwork>(owner);
    const BodyFrameFeedbackInputs* frame = root.bodyFrame()->block<kBlockFeedbackInputs>();
    const EnvironmentAwarenessFeedbackOutputs* awareness = root.environmentAwareness()->block<kBlockFeedbackOutputs>();
    // The edge is given addresses, not values, so the source block has to stay in place while the
    // edge is used.
    m_bodyDynamicState = edgeFrom(m_store, &frame->bodyDynamicState, &frame->bodyDynamicStateImportance);
    m_interestingObjectState =
        edgeFrom(m_store, &awareness->interestingObjectState, &awareness->interestingObjectStateImportance);
    m_interestingObjectValue =
        edgeFrom(m_store, &awareness->interestingObjectValue, &awareness->interestingObjectValueImportance);
}

// Hands over each value together with its importance, and dereferences the edges without a null
// check.
void ObserveBehaviourInterfaceWiring::combineFeedbackInputs(SR::Module* module)
{
    ObserveBehaviourInterfaceFeedbackInputs& in =
        *as<ObserveBehaviourInterface>(module)->block<kBlockFeedbackInputs>();
    directRecordInto(*m_bodyDynamicState, in.bodyDynamicState, in.bodyDynamicStateImportance);
    directRecordInto(*m_interestingObjectState, in.interestingObjectState, in.interestingObjectStateImportance);
    directRecordInto(*m_interestingObjectValue, in.interestingObjectValue, in.interestingObjectValueImportance);
}

} // namespace QMBipedBehaviours
