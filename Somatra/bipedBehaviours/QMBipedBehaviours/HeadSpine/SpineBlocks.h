#pragma once

// The blocks of the spine's children that turn requests and poses into the
// spine's limb controls: support (the chest held relative to the pelvis),
// pose (whole-spine poses), control (the merged body requests) and writhe
// (random chest poses). Every value has its importance, stored after all the
// values in the same order.

#include "QMBipedBehaviours/Behaviours/BehaviourRandom.h"
#include "QMBipedBehaviours/Network/BlockFlags.h"
#include "QMBipedBehaviours/Limbs/LimbControl.h"
#include "QMBipedBehaviours/Network/ValueTypes.h"

#include <cstddef>
#include <cstdint>
#include <type_traits>

namespace QMBipedBehaviours {


// The spine's gains and its body requests as last received, each with the
// response triple and weight it gives.
struct alignas(16) SpineData
{
    RotationRequest chestRotationRequest;
    RotationRequest pelvisRotationRequest;
    TranslationRequest chestTranslationRequest;
    TranslationRequest pelvisTranslationRequest;
    float timeScale = 0.0f;
    float lengthScale = 0.0f;
    float massScale = 0.0f;
    QMP::Vector3 responseTriples[4]; // {urgency, importance, stiffness scale} per request
    int32_t limbIndex = 0;           // the body's limb index
    int32_t limbNetworkIndex = 0;    // the network's per-limb slot (5 for the spine)
    float limbReferenceLength = 0.0f;
    float longTime = 0.0f; // seconds since the body last stepped
    float stiffness = 0.0f;
    float dampingRatio = 0.0f;
    float driveCompensation = 0.0f;
    float responseWeights[4] = {};
    QMBB_NO_FLAGS(SpineData)
};

struct alignas(16) SpineInputs
{
    RotationRequest chestRotationRequest;
    RotationRequest pelvisRotationRequest;
    TranslationRequest chestTranslationRequest;
    TranslationRequest pelvisTranslationRequest;
    float supportAmount = 0.0f;       // the importance of the spine's reference pose
    float chestControlAmount = 0.0f;  // how much the chest is supported
    float pelvisControlAmount = 0.0f; // how much the pelvis is supported
    float strengthReduction = 0.0f;
    float compensationReduction = 0.0f;
    float dampingRatioReduction = 0.0f;
    bool balanceStepping = false;
    float chestRotationRequestImportance = 0.0f;
    float pelvisRotationRequestImportance = 0.0f;
    float chestTranslationRequestImportance = 0.0f;
    float pelvisTranslationRequestImportance = 0.0f;
    float supportAmountImportance = 0.0f;
    float chestControlAmountImportance = 0.0f;
    float pelvisControlAmountImportance = 0.0f;
    float strengthReductionImportance = 0.0f;
    float compensationReductionImportance = 0.0f;
    float dampingRatioReductionImportance = 0.0f;
    float balanceSteppingImportance = 0.0f;

    template <class F>
    static void forEachFlag(size_t base, F&& f)
    {
        f(base + offsetof(SpineInputs, balanceStepping));
    }
    static bool validStateBytes(const uint8_t* bytes) { return flagBytesOk<SpineInputs>(bytes); }
};

// The children's controls merged by priority: what the network applies to
// the spine.
struct alignas(16) SpineOutputs
{
    LimbControl limbControl;
    float limbControlImportance = 0.0f;
    QMBB_NO_FLAGS(SpineOutputs)
};

// The chest's world transform and motion, as the body frame reads it.
struct alignas(16) SpineEndState
{
    QMP::Matrix34 endTM;
    QMP::Vector3 velocity;
    QMP::Vector3 angularVelocity;
};

// What the spine reports back: the chest's state, its body requests as
// answered (urgency and importance from their responses), its reference
// pose and how far the pelvis and chest are supported.
struct alignas(16) SpineFeedbackOutputs
{
    SpineEndState endState;
    RotationRequest pelvisRotationRequest;
    RotationRequest chestRotationRequest;
    TranslationRequest pelvisTranslationRequest;
    TranslationRequest chestTranslationRequest;
    QMP::Quat referenceOrientation;
    QMP::Vector3 referencePosition;
    float pelvisSupportTotal = 0.0f;
    float chestSupportTotal = 0.0f;
    bool inContact = false;
    float endStateImportance = 0.0f;
    float pelvisRotationRequestImportance = 0.0f;
    float chestRotationRequestImportance = 0.0f;
    float pelvisTranslationRequestImportance = 0.0f;
    float chestTranslationRequestImportance = 0.0f;
    float referenceOrientationImportance = 0.0f;
    float referencePositionImportance = 0.0f;
    float pelvisSupportTotalImportance = 0.0f;
    float chestSupportTotalImportance = 0.0f;
    float inContactImportance = 0.0f;

    template <class F>
    static void forEachFlag(size_t base, F&& f)
    {
        f(base + offsetof(SpineFeedbackOutputs, inContact));
    }
    static bool validStateBytes(const uint8_t* bytes) { return flagBytesOk<SpineFeedbackOutputs>(bytes); }
};

// Each request is the priority merge of the support's own request (first)
// and the one it passes on from the spine (second).
struct alignas(16) SpineControlInputs
{
    RotationRequest chestRotationRequest;
    RotationRequest pelvisRotationRequest;
    TranslationRequest chestTranslationRequest;
    TranslationRequest pelvisTranslationRequest;
    // Added (times its importance) to the spine's damping ratio.
    float spineStrengthScale = 0.0f;
    float chestRotationRequestImportance = 0.0f;
    float pelvisRotationRequestImportance = 0.0f;
    float chestTranslationRequestImportance = 0.0f;
    float pelvisTranslationRequestImportance = 0.0f;
    float spineStrengthScaleImportance = 0.0f;
    QMBB_NO_FLAGS(SpineControlInputs)
};

struct alignas(16) SpineControlOutputs
{
    LimbControl limbControl;
    float limbControlImportance = 0.0f;
    QMBB_NO_FLAGS(SpineControlOutputs)
};

// The wanted chest orientation and position relative to the support frame.
struct alignas(16) SpineSupportInputs
{
    QMP::Quat poseOrientation;
    QMP::Vector3 poseOffset;
    float poseOrientationImportance = 0.0f;
    float poseOffsetImportance = 0.0f;
    QMBB_NO_FLAGS(SpineSupportInputs)
};

struct alignas(16) SpineSupportFeedbackInputs
{
    QMP::Matrix34 spineTargetTM; // the support frame from the body balance
    float spineTargetTMImportance = 0.0f;
    QMBB_NO_FLAGS(SpineSupportFeedbackInputs)
};

// The support's own requests, then the spine's requests passed on.
struct alignas(16) SpineSupportOutputs
{
    RotationRequest chestRotationRequest;
    RotationRequest pelvisRotationRequest;
    TranslationRequest chestTranslationRequest;
    TranslationRequest pelvisTranslationRequest;
    RotationRequest secondChestRotationRequest;
    RotationRequest secondPelvisRotationRequest;
    TranslationRequest secondChestTranslationRequest;
    TranslationRequest secondPelvisTranslationRequest;
    float chestRotationRequestImportance = 0.0f;
    float pelvisRotationRequestImportance = 0.0f;
    float chestTranslationRequestImportance = 0.0f;
    float pelvisTranslationRequestImportance = 0.0f;
    float secondChestRotationRequestImportance = 0.0f;
    float secondPelvisRotationRequestImportance = 0.0f;
    float secondChestTranslationRequestImportance = 0.0f;
    float secondPelvisTranslationRequestImportance = 0.0f;
    QMBB_NO_FLAGS(SpineSupportOutputs)
};

// `pose` (animation, idle) goes in at the lowest priority of the spine's
// merge, `highPriorityPose` (shield, layered animation) at the highest.
struct alignas(16) SpinePoseInputs
{
    PoseData pose;
    PoseData highPriorityPose;
    float poseImportance = 0.0f;
    float highPriorityPoseImportance = 0.0f;
    QMBB_NO_FLAGS(SpinePoseInputs)
};

struct alignas(16) SpinePoseOutputs
{
    LimbControl limbControl;
    LimbControl highPriorityLimbControl;
    float limbControlImportance = 0.0f;
    float highPriorityLimbControlImportance = 0.0f;
    QMBB_NO_FLAGS(SpinePoseOutputs)
};

struct alignas(16) SpineWritheData
{
    QMP::Matrix34 relativeTarget; // the chest's target relative to the pelvis
    RandomGenerator random;        // every draw from stream 0
    float timeSinceTarget = 0.0f;  // seconds
    QMBB_NO_FLAGS(SpineWritheData)
};

struct alignas(16) SpineWritheInputs
{
    WritheParameters writheParameters;
    float writheParametersImportance = 0.0f;

    template <class F>
    static void forEachFlag(size_t base, F&& f)
    {
        forEachFlagOf<WritheParameters>(base + offsetof(SpineWritheInputs, writheParameters), f);
    }
    static bool validStateBytes(const uint8_t* bytes) { return flagBytesOk<SpineWritheInputs>(bytes); }
};

struct alignas(16) SpineWritheOutputs
{
    LimbControl limbControl;
    float limbControlImportance = 0.0f;
    QMBB_NO_FLAGS(SpineWritheOutputs)
};

QMBB_STORED_LAYOUT(SpineData, 320)
QMBB_STORED_LAYOUT(SpineInputs, 272)
QMBB_STORED_LAYOUT(SpineOutputs, 256)
QMBB_STORED_LAYOUT(SpineFeedbackOutputs, 384)
QMBB_STORED_LAYOUT(SpineControlInputs, 224)
QMBB_STORED_LAYOUT(SpineControlOutputs, 256)
QMBB_STORED_LAYOUT(SpineSupportInputs, 48)
QMBB_STORED_LAYOUT(SpineSupportFeedbackInputs, 80)
QMBB_STORED_LAYOUT(SpineSupportOutputs, 416)
QMBB_STORED_LAYOUT(SpinePoseInputs, 272)
QMBB_STORED_LAYOUT(SpinePoseOutputs, 496)
QMBB_STORED_LAYOUT(SpineWritheData, 144)
QMBB_STORED_LAYOUT(SpineWritheInputs, 112)
QMBB_STORED_LAYOUT(SpineWritheOutputs, 256)

} // namespace QMBipedBehaviours

namespace SR {
template <> struct BlendMembers<QMBipedBehaviours::SpineEndState>
{
    static constexpr bool kIsRecord = true;
    template <class A, class B, class F> static void visit(A& a, B& b, F&& f)
    {
        f(a.endTM, b.endTM); f(a.velocity, b.velocity); f(a.angularVelocity, b.angularVelocity);
    }
};
} // namespace SR
