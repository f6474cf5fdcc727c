#pragma once

// The logic of the balance management's children as plain functions over
// their blocks, the balance management's gathered feedback and the network's
// data; the module entry points only find the blocks.


#include "QMBipedBehaviours/Balance/BalanceBlocks.h"
#include "QMBipedBehaviours/Network/NetworkBlocks.h"
namespace QMBipedBehaviours {

// Turns frame T (relative to the reference frame A) so that the request's
// `direction`, carried by T·A, swings towards its `referenceDirection` with
// the component along T·A's y axis removed, by the fraction w; T is then
// re-orthonormalised.
void leanTowardsDirection(const QMP::Matrix34& reference, QMP::Matrix34& ioFrame, const DirectionRequest& request,
                          float weight);

// The inverse of a rigid or scaled transform; a singular rotation part is
// kept as it is (with the translation carried back through it).
QMP::Matrix34 invertTransform(const QMP::Matrix34& m);

// The balance pose placed on the measured support: writes the pose root, the
// leg and arm ends relative to `supportTM`, the spine's orientation and
// offset and the head's orientation. Writes nothing without legs or when
// leg 0's pose has no importance.
void updateStaticBalance(const MyNetworkData& network, const BalanceManagementFeedbackInputs& management,
                         const StaticBalanceInputs& inputs, const StaticBalanceFeedbackInputs& feedbackInputs,
                         StaticBalanceOutputs& outputs);

// Switch-on: no step for a long time, no stepping leg.
void startSteppingBalance(SteppingBalanceData& data);
// The stepping series, the arm poses while stepping and the look ahead along
// the step.
void updateSteppingBalance(const MyNetworkData& network, const BalanceManagementFeedbackInputs& management,
                           const SteppingBalanceInputs& inputs, const SteppingBalanceFeedbackInputs& feedbackInputs,
                           SteppingBalanceData& data, SteppingBalanceOutputs& outputs, float dt);
void feedbackSteppingBalance(const SteppingBalanceData& data, SteppingBalanceFeedbackOutputs& feedbackOutputs);

// q turned by the rotations about y (a), z (b) and x (c), each times
// `scale` and each skipped when its angle is 0, every new turn on the right;
// then normalised (a near-zero result gives the identity).
QMP::Quat applyEulerScaled(const QMP::Quat& q, float a, float b, float c, float scale);

// The static pose turned, crouched and shifted by the pose parameters
// (values: yaw, pitch, roll, pelvis weight, spine weight, head weight,
// crouch amount; the vector is the chest's world-space shift). Nothing
// without an incoming pose.
void updateBalancePoser(const MyNetworkData& network, const BalanceManagementFeedbackInputs& management,
                        const BalancePoserInputs& inputs, BalancePoserOutputs& outputs);

} // namespace QMBipedBehaviours
