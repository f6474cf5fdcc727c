/*
 * Connects the random look module to the blocks it reads. buildJunctions has to run first, because
 * it makes the three junctions that both combine methods dereference. After that the parameters
 * are merged into the update inputs and the two look frame values into the feedback inputs.
 */
#include "QMBipedBehaviours/Network/Combine.h"
#include "QMBipedBehaviours/HeadSpine/LookWirings.h"
#include "QMBipedBehaviours/Network/Modules.h"
#include "QMBipedBehaviours/Balance/BodyFrameBlocks.h"
#include "QMBipedBehaviours/Behaviours/InterfaceBlocks.h"
#include "QMBipedBehaviours/HeadSpine/HeadBlocks.h"
#include "QMBipedBehaviours/HeadSpine/LookBlocks.h"
#include "QMBipedBehaviours/Network/NetworkBlocks.h"

namespace QMBipedBehaviours {

void RandomLookWiring::buildJunctions(SR::Module*, SR::Module* owner)
{
    auto* root = static_cast<MyNetwork*>(owner);
    const IdleAwakeBehaviourInterfaceOutputs* idle = root->idleAwakeBehaviourInterface()->block<kBlockOutputs>();
    const WritheBehaviourInterfaceOutputs* writhe = root->writheBehaviourInterface()->block<kBlockOutputs>();
    // Edge order carries meaning: the priority combine lets the writhe on edge 1 win over the idle
    // on edge 0. The edges made here, 2 + 1 + 1, match the 4 in m_store's type, so a further
    // source needs a larger store.
    m_parameters = m_store.make(2);
    m_parameters->setEdge(0, &idle->randomLookParameters, &idle->randomLookParametersImportance);
    m_parameters->setEdge(1, &writhe->randomLookParameters, &writhe->randomLookParametersImportance);
    const BodyFrameFeedbackInputs* frame = root->bodyFrame()->block<kBlockFeedbackInputs>();
    m_lookFrameForward = m_store.make(1);
    m_lookFrameForward->setEdge(0, &frame->pelvisTM, &frame->pelvisTMImportance);
    const HeadFeedbackOutputs* head = root->heads(0)->block<kBlockFeedbackOutputs>();
    m_lookFrameOrigin = m_store.make(1);
    m_lookFrameOrigin->setEdge(0, &head->headPosition, &head->headPositionImportance);
}

void RandomLookWiring::combineInputs(SR::Module* module)
{
    RandomLookInputs& in = *static_cast<RandomLook*>(module)->block<kBlockInputs>();
    combineJunction(*m_parameters, CombineMode::priority, in.randomLookParameters, in.randomLookParametersImportance);
}

void RandomLookWiring::combineFeedbackInputs(SR::Module* module)
{
    // The pelvis frame and the head position, read after the body frame's and
    // the head's feedback of this step.
    RandomLookFeedbackInputs& in = *static_cast<RandomLook*>(module)->block<kBlockFeedbackInputs>();
    // With a single edge there is nothing to merge, so the value is written straight into the
    // block and the returned importance is stored beside it.
    in.lookFrameForwardImportance = m_lookFrameForward->combineDirectInput(&in.lookFrameForward);
    in.lookFrameOriginImportance = m_lookFrameOrigin->combineDirectInput(&in.lookFrameOrigin);
}

} // namespace QMBipedBehaviours
