#pragma once

// Stepping with an arm or a leg: the feedback decides where the end goes
// (the balance's target, or a point predicted from the body's motion and the
// balance pose), keeps the target within the step length and below the
// ground plane and measures the step; the update starts the step, lifts the
// end, lowers it onto the target and ends the step when it touches down.
// Arms and legs run the same code; StepType picks the limb count and the
// stiffness reduction.


#include "QMBipedBehaviours/Balance/StepBlocks.h"
#include "QMBipedBehaviours/Limbs/LimbBlocks.h"
#include "QMBipedBehaviours/Network/NetworkBlocks.h"
namespace QMBipedBehaviours {

// What the step logic reads of the limb it belongs to.
struct StepLimb
{
    float timeScale = 1.0f;
    float lengthScale = 1.0f;
    int32_t index = 0; // arm or leg index, 0 or 1
    float limbStrength = 0.0f;
    float limbDampingRatio = 0.0f;
    float limbCompensation = 0.0f;
    float endSupportedTime = 0.0f; // signed: above 0 while the end rests on a surface
    float endSupportAmount = 0.0f; // 0..1
};
StepLimb stepLimbOf(const ArmData& data);
StepLimb stepLimbOf(const LegData& data);

// The start values: nothing under way, the end's target where it stands.
void startStep(LimbStepData& data, const LimbFeedbackInputs& state, float stepLength);

// One update: writes `outputs` only while a step runs and has not touched
// down this step.
void updateStep(const StepLimb& limb, const LimbFeedbackInputs& state, const MyNetworkData& network,
                const LimbStepInputs& inputs, LimbStepOutputs& outputs, LimbStepData& data, float dt,
                StepType type);
// One feedback: aims the step and reports it.
void feedbackStep(const StepLimb& limb, const LimbFeedbackInputs& state, const MyNetworkData& network,
                  const LimbStepInputs& inputs, LimbStepFeedbackOutputs& outputs, LimbStepData& data,
                  StepType type);

} // namespace QMBipedBehaviours
