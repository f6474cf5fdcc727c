#pragma once

// Each arm's grab and hold. The grab child turns the grab's chosen edge into
// this arm's part of the grab: whether it reaches at all, the point on the
// edge its hand goes for, the end constraint that will hold the hand there,
// when it asks to let go and how strongly it carries the body while hanging.
// The hold child stands between it and the runtime limb: it passes the end
// constraint on, keeps a fresh hold for its minimum time, ends it after its
// maximum time and does not take hold again at once of what it let go.


#include "QMBipedBehaviours/Grab/ArmGrabBlocks.h"
#include "QMBipedBehaviours/Limbs/LimbBlocks.h"
namespace QMBipedBehaviours {

// What the arm's grab reads of its arm.
struct ArmGrabLimb
{
    const ArmData& data;
    const LimbFeedbackInputs& state;
    uint32_t numArms = 2; // of the whole body
};

void startArmGrab(ArmGrabData& data);
void updateArmGrab(const ArmGrabLimb& arm, const ArmGrabInputs& inputs, const ArmGrabFeedbackInputs& feedbackInputs,
                   ArmGrabData& data, ArmGrabOutputs& outputs, float dt);
void feedbackArmGrab(const ArmGrabData& data, ArmGrabFeedbackOutputs& feedbackOutputs);

// The hand closer than this (squared, m²) to its own point on the edge keeps
// that point: three tenths of this arm's own length scale.
float armGrabCloseRangeSquared(float lengthScale);

// The support strength factor of a hanging arm: full until the hold has run
// `r` of its maximum time, where r is half the holding arms' share of all the
// arms; then down to 0.1 at 2r.
float hangingSupportFactor(float holdFraction, int32_t numHoldingArms, uint32_t numArms);

void startArmHold(ArmHoldData& data, float timeScale);
void updateArmHold(const ArmHoldInputs& inputs, ArmHoldData& data, ArmHoldOutputs& outputs);
void feedbackArmHold(const LimbFeedbackInputs& state, ArmHoldData& data, ArmHoldFeedbackOutputs& feedbackOutputs,
                     float dt);

} // namespace QMBipedBehaviours
