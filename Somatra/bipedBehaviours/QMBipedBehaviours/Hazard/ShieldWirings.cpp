/*
 * Links the shield-action interface's feedback inputs to their two sources, the body frame's
 * dynamic state and the shield management's feedback outputs. buildJunctions must run before
 * combineFeedbackInputs, which dereferences the stored junctions without checking them.
 */
#include "QMBipedBehaviours/Network/Combine.h"
#include "QMBipedBehaviours/Hazard/ShieldWirings.h"
#include "QMBipedBehaviours/Network/Modules.h"
#include "QMBipedBehaviours/Network/WiringSupport.h"
#include "QMBipedBehaviours/Balance/BodyFrameBlocks.h"
#include "QMBipedBehaviours/Hazard/HazardInterfaceBlocks.h"
#include "QMBipedBehaviours/Hazard/ShieldBlocks.h"
#include "QMBipedBehaviours/Network/NetworkBlocks.h"

namespace QMBipedBehaviours {

void ShieldActionBehaviourInterfaceWiring::buildJunctions(SR::Module*, SR::Module* owner)
{
    MyNetwork* root = as<MyNetwork>(owner);
    const BodyFrameFeedbackInputs* frame = root->bodyFrame()->block<kBlockFeedbackInputs>();
    m_bodyDynamicState = edgeFrom(m_store, &frame->bodyDynamicState, &frame->bodyDynamicStateImportance);
    const ShieldManagementFeedbackOutputs* shield =
        root->hazardManagement()->shieldManagement()->block<kBlockFeedbackOutputs>();
    // The three slots must keep the order of the ShieldActionFeedback indices in ShieldLogic.cpp:
    // bearing, upper-body weight, lower-body weight.
    m_shieldFeedback[0] = edgeFrom(m_store, &shield->hazardBearing, &shield->hazardBearingImportance);
    m_shieldFeedback[1] = edgeFrom(m_store, &shield->shieldWeight, &shield->shieldWeightImportance);
    m_shieldFeedback[2] = edgeFrom(m_store, &shield->shieldWeightNoFrame, &shield->shieldWeightNoFrameImportance);
}

void ShieldActionBehaviourInterfaceWiring::combineFeedbackInputs(SR::Module* module)
{
    ShieldActionBehaviourInterfaceFeedbackInputs& in =
        *as<ShieldActionBehaviourInterface>(module)->block<kBlockFeedbackInputs>();
    // The hazard direction is measured from the body's position, which the
    // interface's update needs before any of its own feedback.
    DynamicState body;
    const float bodyImportance = m_bodyDynamicState->combineDirectInput(&body);
    // A body state without mass is treated like one that did not arrive: position and importance
    // are not written here. updateShieldActionInterface gives a shield direction only when that
    // importance is above 0.
    if (bodyImportance > 0.0f && body.mass != 0.0f)
    {
        in.bodyPosition = body.getPosition();
        in.bodyPositionImportance = bodyImportance;
    }
    for (int32_t i = 0; i < 3; ++i)
        combineJunction(*m_shieldFeedback[i], CombineMode::directInput, in.shieldFeedback[i],
                        in.shieldFeedbackImportance[i]);
}

} // namespace QMBipedBehaviours
