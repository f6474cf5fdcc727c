#pragma once

// How an arm or a leg carries the body: while its end rests on a surface,
// the support control asks the end to go where it would be if the root were
// already where the balance wants it; the planted end cannot move, so the
// effort lifts the root. The feedback reports how much the limb supports,
// where, and how far the pelvis should sink when the end lost its surface.


#include "QMBipedBehaviours/Limbs/LimbBlocks.h"
#include "QMBipedBehaviours/Limbs/LimbSupportBlocks.h"
#include "QMBipedBehaviours/Network/NetworkBlocks.h"
namespace QMBipedBehaviours {

// The limb values the support reads, from an arm's or a leg's data.
struct LimbSupportState
{
    float timeScale = 0.0f;
    float limbStrength = 0.0f; // 1/s
    float limbDampingRatio = 0.0f;
    float limbCompensation = 0.0f;
    float endSupportedTime = 0.0f; // signed
    float endSupportAmount = 0.0f; // 0..1
};

template <class LimbData>
LimbSupportState supportStateOf(const LimbData& data)
{
    return {data.timeScale,        data.limbStrength,     data.limbDampingRatio,
            data.limbCompensation, data.endSupportedTime, data.endSupportAmount};
}

void startLimbSupport(LimbSupportData& data);

// The support control into `outputs`; nothing written when the support is
// not allowed or the balance gives no root target.
void updateSupport(const LimbSupportState& limb, const LimbFeedbackInputs& state, const MyNetworkData& network,
                   const LimbSupportInputs& inputs, LimbSupportData& data, LimbSupportOutputs& outputs);

// The control of an arm whose end is held by a constraint.
void updateSupportForHold(const LimbSupportState& limb, const LimbFeedbackInputs& state,
                          const LimbSupportInputs& inputs, LimbSupportOutputs& outputs);

// Writes the support feedback; answers the amount the body sections sum
// (a quarter of the support while the end is constrained; 0 when the
// support is not allowed).
float feedbackSupport(const LimbSupportState& limb, const LimbFeedbackInputs& state, const LimbSupportInputs& inputs,
                      LimbSupportData& data, LimbSupportFeedbackOutputs& outputs);

} // namespace QMBipedBehaviours
