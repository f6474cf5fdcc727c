#pragma once

// The arm and leg limb modules' own logic: the default control settings from
// the characteristics reductions, the contact and support timers, and the
// geometric services their sub-modules use through the limb's view.


#include "QMBipedBehaviours/Limbs/LimbBlocks.h"
#include "QMBipedBehaviours/Network/NetworkBlocks.h"
namespace QMBipedBehaviours {

// The signed timer rule: positive and growing while `on`, negative and
// shrinking while not; each change restarts it at 0.
float signedTimerStep(float timer, bool on, float dt);

void startArm(ArmData& data, const MyNetworkData& network, int32_t arrayIndex);
void startLeg(LegData& data, const MyNetworkData& network, int32_t arrayIndex);

void updateArm(ArmData& data, const ArmInputs& inputs, const MyNetworkData& network);
void updateLeg(LegData& data, const LegInputs& inputs, const MyNetworkData& network, LegOutputs& outputs);

void feedbackArm(ArmData& data, const LimbFeedbackInputs& state, const MyNetworkData& network,
                 ArmFeedbackOutputs& outputs, float dt);
void feedbackLeg(LegData& data, const LimbFeedbackInputs& state, const MyNetworkData& network,
                 LegFeedbackOutputs& outputs, float dt);

// The end-constraint record that asks for nothing, for a limb of the given
// length scale.
EndConstraintControl defaultEndConstraint(float lengthScale);

// Shifts `target` along the arm's root frame by how far the centre of the
// shoulders lies ahead, seen from `point`; returns the weight used (0 to 1).
float shiftTargetByRootFrame(const ArmInputs& inputs, const LimbFeedbackInputs& state, float lengthScale,
                             const QMP::Vector3& point, QMP::Vector3& target, const QMP::Vector3& offset);

// Whether `target` lies in the limb's reach cone; a target already inside
// stays inside until 1.4 times the cone's angle (hysteresis). `narrowing`
// shrinks the arm's cone by that fraction.
bool isArmTargetInReachCone(const LimbFeedbackInputs& state, const QMP::Vector3& target, bool& inside,
                            float narrowing);
bool isLegTargetInReachCone(const LimbFeedbackInputs& state, const QMP::Vector3& target, bool& inside);

// A target the arm's end reaches by going around the line from `pivot` to
// the arm's root instead of straight across it, when the straight path would
// pass within `clearance` of that line.
QMP::Vector3 arcTargetAroundAxis(const LimbFeedbackInputs& state, const QMP::Vector3& target,
                                 const QMP::Vector3& pivot, float clearance, float* outAngle = nullptr,
                                 QMP::Vector3* outDirection = nullptr);

} // namespace QMBipedBehaviours
