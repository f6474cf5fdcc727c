#pragma once

// The shield reaction as plain functions over the blocks: the shield and
// shield-action behaviour interfaces, which turn their behaviours into a
// shielding body pose and a shield request, and the shield management, which
// turns the winning request into one rotation of the whole body away from
// the hazard and keeps a fading request for a while after it ends.
//
// Names as the blocks hold them: the shield management's `shieldDirection`
// is the hazard direction and its importance the shield amount (shielding is
// on only above 0.99); `shieldTimeLimit` is how long the request fades out
// after shielding stops; the inputs' `shieldAmount` is the weight of turning
// away, passed on as the request's second factor.

#include "QMBipedBehaviours/Behaviours/BehaviourData.h"
#include "QMBipedBehaviours/Hazard/HazardBlocks.h"
#include "QMBipedBehaviours/Hazard/HazardInterfaceBlocks.h"
#include "QMBipedBehaviours/Hazard/ShieldBlocks.h"
#include "QMBipedBehaviours/Network/NetworkBlocks.h"

namespace QMBipedBehaviours {

// Shielding is on only above this hazard-direction importance, in the update
// and the feedback alike.
inline constexpr float kShieldOnAbove = 0.99f;
// The shield action's requests arrive just below a full one, so that a
// hazard the network finds itself (importance 1.0) wins a tie.
inline constexpr float kShieldActionImportanceScale = 0.999f;

namespace Animate {
// Copies a behaviour's body pose into one pose and weight per limb slot (body
// order) for every limb the network has: the slot's end transform as the
// pose, `driveCompensationScale` = weightA, `stiffnessScale` = weightB, and
// the slot's body-pose weight. Slots of limbs the network lacks keep theirs.
void cacheLimbTargets(PoseData (&poses)[6], float (&weights)[6], const BodyPoseData& bodyPose, float weightA,
                      float weightB, const MyNetworkData& network);
} // namespace Animate

// --- shield management -----------------------------------------------------

// `owner` is the hazard management's feedback inputs: its chest transform
// (with its weight) and its pelvis transform, the shielding frame used while
// the body balance offers none.
void updateShieldManagement(ShieldManagementData& data, const ShieldManagementInputs& inputs,
                            const ShieldManagementFeedbackInputs& feedbackInputs,
                            const HazardManagementFeedbackInputs& owner, const MyNetworkData& network,
                            ShieldManagementOutputs& outputs, float dt);
void feedbackShieldManagement(const ShieldManagementData& data, const ShieldManagementInputs& inputs,
                              const ShieldManagementFeedbackInputs& feedbackInputs,
                              const HazardManagementFeedbackInputs& owner,
                              ShieldManagementFeedbackOutputs& feedbackOutputs);

// --- shield interface --------------------------------------------------------

// `poseNeedsCaching` is the behaviour's request for its animation input 0:
// set by the entry, cleared once the animation pose is cached.
void updateShieldInterface(const ShieldBehaviourData& behaviour, bool& poseNeedsCaching, const MyNetworkData& network,
                           ShieldBehaviourInterfaceData& data, const ShieldBehaviourInterfaceFeedbackInputs& feedbackInputs,
                           ShieldBehaviourInterfaceOutputs& outputs);
void feedbackShieldInterface(ShieldBehaviourData& behaviour, const ShieldBehaviourInterfaceFeedbackInputs& feedbackInputs,
                             ShieldBehaviourInterfaceFeedbackOutputs& feedbackOutputs);

// --- shield-action interface -------------------------------------------------

void updateShieldActionInterface(const ShieldActionBehaviourData& behaviour, bool& poseNeedsCaching,
                                 const MyNetworkData& network, ShieldActionBehaviourInterfaceData& data,
                                 const ShieldActionBehaviourInterfaceFeedbackInputs& feedbackInputs,
                                 ShieldActionBehaviourInterfaceOutputs& outputs);
void feedbackShieldActionInterface(ShieldActionBehaviourData& behaviour,
                                   const ShieldActionBehaviourInterfaceFeedbackInputs& feedbackInputs);

} // namespace QMBipedBehaviours
