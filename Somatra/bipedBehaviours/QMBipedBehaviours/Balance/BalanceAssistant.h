#pragma once

// The balance assistant: direct pushes on the physics rig's pelvis and chest
// that turn the pelvis's up axis toward the balance target's and pull the
// centre of mass back over the feet, with the opposite force through the
// supporting feet when asked. The pushes are worked out here from the
// blocks alone; the module's update hands them to the rig's bodies.


#include "QMBipedBehaviours/Balance/BodyFrameBlocks.h"
#include "QMBipedBehaviours/Network/NetworkBlocks.h"
namespace QMBipedBehaviours {

// What the rig's bodies receive this step, in world space (N, N m).
struct BalanceAssistance
{
    QMP::Vector3 pelvisTorque;
    QMP::Vector3 pelvisForce;
    QMP::Vector3 chestForce;
    QMP::Vector3 footForces[2]; // on each supporting foot
    bool torque = false;
    bool force = false;
    bool footSupports[2] = {}; // the foot gets footForces[i]
};

// The pelvis part's mass and its diagonal (mass-space) inertia's length.
struct BalanceAssistantBodyValues
{
    float pelvisMass = 0.0f;
    float pelvisInertiaLength = 0.0f;
};

// Nothing asked (the result stays empty) unless the three inputs all have
// importance.
BalanceAssistance computeBalanceAssistance(const BalanceAssistantInputs& inputs,
                                           const BalanceAssistantFeedbackInputs& feedbackInputs,
                                           const DynamicState& bodyDynamicState, const MyNetworkData& network,
                                           const BalanceAssistantBodyValues& body);

} // namespace QMBipedBehaviours
