#pragma once

// The blocks of the arm and leg step modules, which move one hand or foot to
// a new support point when the balance needs a step. Arms and legs use the
// same records.

#include "QMBipedBehaviours/Network/BlockFlags.h"
#include "QMBipedBehaviours/Network/ValueTypes.h"

#include <cstddef>
#include <cstdint>
#include <type_traits>

namespace QMBipedBehaviours {

enum class StepType : int32_t
{
    arm = 0,
    leg = 1
};

// The step's state. The feedback aims the step (target, start offset,
// direction, length) while none runs; the update starts, lifts, lowers and
// ends it. Idle: isStepping false; stepping: isStepping and not liftedOff;
// lifted off: both.
struct alignas(16) LimbStepData
{
    QMP::Vector3 otherEndsCentre; // mean end position of the other limbs of the kind
    QMP::Vector3 endTarget;       // where the end is to be put down
    QMP::Vector3 requestedTarget; // the balance's target, kept from the step's start
    QMP::Vector3 startOffset;     // end minus otherEndsCentre when the step started
    QMP::Vector3 stepDirection;   // unit, horizontal, from the start towards endTarget
    float stepTime = 0.0f;        // s since the step started
    float stepLength = 0.0f;      // m, horizontal, fixed when the step starts
    bool isStepping = false;
    bool stepToTarget = false; // the step goes to requestedTarget
    bool liftedOff = false;    // the end has begun to leave its support this step

    template <class F>
    static void forEachFlag(size_t base, F&& f)
    {
        f(base + offsetof(LimbStepData, isStepping));
        f(base + offsetof(LimbStepData, stepToTarget));
        f(base + offsetof(LimbStepData, liftedOff));
    }
    static bool validStateBytes(const uint8_t* bytes) { return flagBytesOk<LimbStepData>(bytes); }
};
static_assert(std::is_trivially_copyable_v<LimbStepData> && std::is_standard_layout_v<LimbStepData>);
static_assert(sizeof(LimbStepData) == 96, "stored layout");

struct alignas(16) LimbStepInputs
{
    StepParameters stepParameters;
    DynamicState bodyDynamicState; // the whole body
    QMP::Matrix34 supportTM;       // the balance's support frame
    QMP::Matrix34 poseEndTMs[2];   // balance pose ends of the kind, relative to supportTM, by limb index
    QMP::Matrix34 poseRootTM;      // balance pose of the chest (arms) or pelvis (legs)
    QMP::Vector3 groundNormal;
    QMP::Vector3 groundVelocity;
    QMP::Vector3 desiredVelocity;
    QMP::Vector3 requestedTarget;
    bool stepNow = false;
    bool stepEnabled = false;
    bool stepRecommended = false;
    float stepParametersImportance = 0.0f;
    float bodyDynamicStateImportance = 0.0f;
    float supportTMImportance = 0.0f;
    float poseEndTMsImportance[2] = {};
    float poseRootTMImportance = 0.0f;
    float groundNormalImportance = 0.0f;
    float groundVelocityImportance = 0.0f;
    float desiredVelocityImportance = 0.0f;
    float requestedTargetImportance = 0.0f;
    float stepNowImportance = 0.0f;
    float stepEnabledImportance = 0.0f;
    float stepRecommendedImportance = 0.0f;

    template <class F>
    static void forEachFlag(size_t base, F&& f)
    {
        f(base + offsetof(LimbStepInputs, stepNow));
        f(base + offsetof(LimbStepInputs, stepEnabled));
        f(base + offsetof(LimbStepInputs, stepRecommended));
    }
    static bool validStateBytes(const uint8_t* bytes) { return flagBytesOk<LimbStepInputs>(bytes); }
};
static_assert(std::is_trivially_copyable_v<LimbStepInputs> && std::is_standard_layout_v<LimbStepInputs>);
static_assert(sizeof(LimbStepInputs) == 576, "stored layout");

// Read by the body balance, the stepping balance, the balance assistant and
// the balance interface. A value the feedback does not write this step stays
// cleared with importance 0.
struct alignas(16) LimbStepFeedbackOutputs
{
    QMP::Vector3 stepDirection;
    float stepLength = 0.0f;   // only while the balance recommends stepping
    float pelvisDrop = 0.0f;   // only while stepping
    float stepFraction = 0.0f; // 0..1, only while stepping
    bool isStepping = false;
    bool stepLimited = false; // refused, cancelled or pulled back
    bool stepToTarget = false;
    float stepDirectionImportance = 0.0f;
    float stepLengthImportance = 0.0f;
    float pelvisDropImportance = 0.0f;
    float stepFractionImportance = 0.0f;
    float isSteppingImportance = 0.0f;
    float stepLimitedImportance = 0.0f;
    float stepToTargetImportance = 0.0f;

    template <class F>
    static void forEachFlag(size_t base, F&& f)
    {
        f(base + offsetof(LimbStepFeedbackOutputs, isStepping));
        f(base + offsetof(LimbStepFeedbackOutputs, stepLimited));
        f(base + offsetof(LimbStepFeedbackOutputs, stepToTarget));
    }
    static bool validStateBytes(const uint8_t* bytes) { return flagBytesOk<LimbStepFeedbackOutputs>(bytes); }
};
static_assert(std::is_trivially_copyable_v<LimbStepFeedbackOutputs>
              && std::is_standard_layout_v<LimbStepFeedbackOutputs>);
static_assert(sizeof(LimbStepFeedbackOutputs) == 64, "stored layout");

struct alignas(16) LimbStepOutputs
{
    LimbControl limbControl;
    bool endJointControlled = false; // true whenever the update writes a control
    float limbControlImportance = 0.0f;
    float endJointControlledImportance = 0.0f;

    template <class F>
    static void forEachFlag(size_t base, F&& f)
    {
        f(base + offsetof(LimbStepOutputs, endJointControlled));
    }
    static bool validStateBytes(const uint8_t* bytes) { return flagBytesOk<LimbStepOutputs>(bytes); }
};
static_assert(std::is_trivially_copyable_v<LimbStepOutputs> && std::is_standard_layout_v<LimbStepOutputs>);
static_assert(sizeof(LimbStepOutputs) == 256, "stored layout");

using ArmStepData = LimbStepData;
using LegStepData = LimbStepData;
using ArmStepInputs = LimbStepInputs;
using LegStepInputs = LimbStepInputs;
using ArmStepFeedbackOutputs = LimbStepFeedbackOutputs;
using LegStepFeedbackOutputs = LimbStepFeedbackOutputs;
using ArmStepOutputs = LimbStepOutputs;
using LegStepOutputs = LimbStepOutputs;

} // namespace QMBipedBehaviours
