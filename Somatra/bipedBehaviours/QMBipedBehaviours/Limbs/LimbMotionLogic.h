#pragma once

// The logic of the limb spin, swing and writhe modules as plain functions
// over their blocks and their limb's view (the limb's data, its measured
// state and its non-foot contact flag), so that the module entry points only
// gather the blocks and hand them over.
//
// Notation shared by the three: ls and ts are the limb's length and time
// scales, endPos and rootPos the translations of the limb's end and root
// transforms, x, y and z the rows of its root transform, and the apex is the
// arm's reach-cone apex (at the shoulder) or the leg's base (the hip). The
// limb hangs on the side `side` = (apex - rootPos) . z of its root.


#include "QMBipedBehaviours/Limbs/LimbBlocks.h"
#include "QMBipedBehaviours/Limbs/LimbMotionBlocks.h"
#include "QMBipedBehaviours/Network/NetworkBlocks.h"
namespace QMBipedBehaviours {

// What a spin, swing or writhe reads of its limb.
template <class LimbData>
struct LimbView
{
    const LimbData& data;          // ArmData or LegData
    const LimbFeedbackInputs& state;
    bool nonFootContact;           // the limb's inputs say a non-foot part touches something
};

// --- spin ------------------------------------------------------------------

// The torque the trunk still lacks, weighted about the limb root's axes and
// divided by the torque the limb can give (0.3 x its mass); `torqueState`
// follows it smoothly and is capped at 0.3 x mass x `limit`. A massless limb
// gives no torque: the answer is zero and the state stays zero.
template <class LimbData, class SpinInputs>
QMP::Vector3 getRequiredNormalisedTorque(QMP::Vector3& torqueState, const LimbView<LimbData>& limb,
                                         const SpinInputs& inputs, float dt, float limit);

// One step of the circle: no control (and a zeroed state) unless the spin is
// asked for, allowed and free of end constraints; otherwise the circle's
// plane from the torque, its radius, speed and stiffness from the torque's
// size, and a position target on it. A circle of radius 0 (a zero radius
// parameter) asks for no stiffness.
void updateArmSpin(ArmSpinData& data, const ArmSpinInputs& inputs, const LimbView<ArmData>& arm,
                   const MyNetworkData& network, ArmSpinOutputs& outputs, float dt);
void updateLegSpin(LegSpinData& data, const LegSpinInputs& inputs, const LimbView<LegData>& leg,
                   const MyNetworkData& network, LegSpinOutputs& outputs, float dt);
// The unmirrored direction on the circle, for the body sections to share
// (the arm reports nothing while an end constraint holds it).
void feedbackArmSpin(const ArmSpinData& data, const ArmSpinInputs& inputs, const LimbFeedbackInputs& state,
                     ArmSpinFeedbackOutputs& feedbackOutputs);
void feedbackLegSpin(const LegSpinData& data, const LegSpinInputs& inputs, LegSpinFeedbackOutputs& feedbackOutputs);

// --- swing -----------------------------------------------------------------

// A position target ahead of the limb end, where the missing rotation would
// carry it, with a stiffness and importance from the request's urgency.
void updateArmSwing(const ArmSwingInputs& inputs, const LimbView<ArmData>& arm, const MyNetworkData& network,
                    ArmSwingOutputs& outputs);
// As the arm, with the target on an ellipsoid about the hip; while the spine
// touches something a swing lasts at most `swingTimeLimit` seconds.
void updateLegSwing(LegSwingData& data, const LegSwingInputs& inputs, const LimbView<LegData>& leg,
                    const MyNetworkData& network, LegSwingOutputs& outputs, float dt);
void startLegSwing(LegSwingData& data);

// --- writhe ----------------------------------------------------------------

// Identity target, the generator seeded from the root's counter (which then
// moves on by one) and a timer of `initialTime`, so the first update picks a
// target at once.
void startLimbWrithe(LimbWritheData& data, SR::RootModule& root, float initialTime);
// Every `period` seconds a new target displaced in a random direction (drawn
// from stream `stream`), held relative to the moving root.
template <class LimbData>
void updateLimbWrithe(LimbWritheData& data, const LimbWritheInputs& inputs, const LimbView<LimbData>& limb,
                      uint32_t stream, LimbMotionOutputs& outputs, float dt);

} // namespace QMBipedBehaviours
