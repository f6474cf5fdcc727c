#pragma once

// The blocks of the balance management and its children: the static
// balance (the balance pose placed on the measured support), the stepping
// balance (arms and gaze while the legs step) and the balance poser (a
// turned and crouched version of the static pose). Every value has its
// importance, stored after all the values in the same order (one per
// element for arrays).

#include "QMBipedBehaviours/Network/BlockFlags.h"
#include "QMBipedBehaviours/Network/ValueTypes.h"

#include <cstddef>
#include <cstdint>
#include <type_traits>

namespace QMBipedBehaviours {


// What the balance management gathers for its children: the reach modules'
// body requests (each winner-takes-all field over the averages of the same
// step), the body frame's pelvis and chest and its support measures.
struct alignas(16) BalanceManagementFeedbackInputs
{
    DirectionRequest chestDirectionRequest;
    DirectionRequest reachForBodyChestDirection;
    DirectionRequest reachForWorldChestDirection;
    DirectionRequest pelvisDirectionRequest;
    DirectionRequest reachForBodyPelvisDirection;
    DirectionRequest reachForWorldPelvisDirection;
    QMP::Matrix34 pelvisTM;
    QMP::Matrix34 chestTM;
    RotationRequest pelvisRotationRequest;
    TranslationRequest pelvisTranslationRequest;
    TranslationRequest reachForBodyPelvisTranslation;
    TranslationRequest reachForWorldPelvisTranslation;
    float impactSpeed = 0.0f;   // m/s
    float supportAmount = 0.0f; // 0..1
    bool someLimbStepping = false;
    float chestDirectionRequestImportance = 0.0f;
    float reachForBodyChestDirectionImportance = 0.0f;
    float reachForWorldChestDirectionImportance = 0.0f;
    float pelvisDirectionRequestImportance = 0.0f;
    float reachForBodyPelvisDirectionImportance = 0.0f;
    float reachForWorldPelvisDirectionImportance = 0.0f;
    float pelvisTMImportance = 0.0f;
    float chestTMImportance = 0.0f;
    float pelvisRotationRequestImportance = 0.0f;
    float pelvisTranslationRequestImportance = 0.0f;
    float reachForBodyPelvisTranslationImportance = 0.0f;
    float reachForWorldPelvisTranslationImportance = 0.0f;
    float impactSpeedImportance = 0.0f;
    float supportAmountImportance = 0.0f;
    float someLimbSteppingImportance = 0.0f;

    template <class F>
    static void forEachFlag(size_t base, F&& f)
    {
        f(base + offsetof(BalanceManagementFeedbackInputs, someLimbStepping));
    }
    QMBB_FLAG_CHECK(BalanceManagementFeedbackInputs)
};

struct alignas(16) BalanceManagementInputs
{
    bool supportWithLegs = false;
    bool supportWithArms = false;
    float supportWithLegsImportance = 0.0f;
    float supportWithArmsImportance = 0.0f;

    template <class F>
    static void forEachFlag(size_t base, F&& f)
    {
        f(base + offsetof(BalanceManagementInputs, supportWithLegs));
        f(base + offsetof(BalanceManagementInputs, supportWithArms));
    }
    QMBB_FLAG_CHECK(BalanceManagementInputs)
};

// The pose the body balance tracks and the head's orientation, merged from
// the static balance and the balance poser.
struct alignas(16) BalanceManagementOutputs
{
    QMP::Matrix34 balancePoseTM;
    QMP::Quat headOrientation;
    float balancePoseTMImportance = 0.0f;
    float headOrientationImportance = 0.0f;
    QMBB_NO_FLAGS(BalanceManagementOutputs)
};

// The balance pose, one transform per limb end: the legs relative to the
// pose root, the arms relative to the chest.
struct alignas(16) StaticBalanceInputs
{
    QMP::Matrix34 headPoseTM;
    QMP::Matrix34 chestPoseTM;
    QMP::Matrix34 legPoseTMs[2];
    QMP::Matrix34 armPoseTMs[2];
    // The idle sway: the pose root's place along the support frame's x and z.
    float idleAwakeValues[2] = {};
    // The protective crouch (fraction of the root's height) and lean (radians
    // about the support frame's z axis).
    float protectValues[2] = {};
    float headPoseTMImportance = 0.0f;
    float chestPoseTMImportance = 0.0f;
    float legPoseTMsImportance[2] = {};
    float armPoseTMsImportance[2] = {};
    float idleAwakeValuesImportance[2] = {};
    float protectValuesImportance[2] = {};
    QMBB_NO_FLAGS(StaticBalanceInputs)
};

// Only supportTM and headVector are fed; the requests stay zero (nothing
// in the network asks the static balance for a root lean).
struct alignas(16) StaticBalanceFeedbackInputs
{
    DirectionRequest rootDirectionRequest;
    DirectionRequest spineDirectionRequest;
    QMP::Matrix34 supportTM; // the support frame measured on the body
    RotationRequest rootRotationRequest;
    TranslationRequest rootTranslationRequest;
    QMP::Vector3 headVector;
    float rootDirectionRequestImportance = 0.0f;
    float spineDirectionRequestImportance = 0.0f;
    float supportTMImportance = 0.0f;
    float rootRotationRequestImportance = 0.0f;
    float rootTranslationRequestImportance = 0.0f;
    float headVectorImportance = 0.0f;
    QMBB_NO_FLAGS(StaticBalanceFeedbackInputs)
};

// Targets relative to the measured support frame. pelvisPoseTM is the
// output junction's average of the two leg targets; chestPoseTM is the arms'
// third slot, which the update never writes.
struct alignas(16) StaticBalanceOutputs
{
    QMP::Matrix34 balancePoseTM;
    QMP::Matrix34 legPoseEndTMs[2];
    QMP::Matrix34 pelvisPoseTM;
    QMP::Matrix34 armPoseEndTMs[2];
    QMP::Matrix34 chestPoseTM;
    QMP::Quat spineOrientation;
    QMP::Vector3 spineOffset;
    QMP::Quat headOrientation;
    float balancePoseTMImportance = 0.0f;
    float legPoseEndTMsImportance[2] = {};
    float pelvisPoseTMImportance = 0.0f;
    float armPoseEndTMsImportance[2] = {};
    float chestPoseTMImportance = 0.0f;
    float spineOrientationImportance = 0.0f;
    float spineOffsetImportance = 0.0f;
    float headOrientationImportance = 0.0f;
    QMBB_NO_FLAGS(StaticBalanceOutputs)
};

// The stepping series, carried from step to step.
struct alignas(16) SteppingBalanceData
{
    QMP::Vector3 stepDirection; // unit, horizontal
    float timeSinceStep = 0.0f; // seconds
    float steppingTime = 0.0f;  // seconds in the current series
    float stepWeight = 0.0f;    // 1 while stepping, then falling to 0
    int32_t stepCount = 0;      // stepping phases in the current series
    int32_t steppingLegIndex = -1;
    uint32_t spareWord = 0;
    bool isStepping = false;

    template <class F>
    static void forEachFlag(size_t base, F&& f)
    {
        f(base + offsetof(SteppingBalanceData, isStepping));
    }
    QMBB_FLAG_CHECK(SteppingBalanceData)
};

struct alignas(16) SteppingBalanceInputs
{
    QMP::Matrix34 readinessPoseTMs[2]; // ready-made stepping arm poses, relative to the chest
    QMP::Matrix34 armPoseTMs[2];       // the balance pose's arms, relative to the chest
    SteppingBalanceParameters steppingParameters;
    float readinessPoseTMsImportance[2] = {};
    float armPoseTMsImportance[2] = {};
    float steppingParametersImportance = 0.0f;

    template <class F>
    static void forEachFlag(size_t base, F&& f)
    {
        forEachFlagOf<SteppingBalanceParameters>(base + offsetof(SteppingBalanceInputs, steppingParameters), f);
    }
    QMBB_FLAG_CHECK(SteppingBalanceInputs)
};

struct alignas(16) SteppingBalanceFeedbackInputs
{
    BodyMotion bodyMotion; // position and velocity are read
    QMP::Matrix34 legEndTMs[2];
    QMP::Vector3 legStepDirections[2];
    bool anyStepToTarget = false; // a step is held back
    bool legIsStepping[2] = {};
    float bodyMotionImportance = 0.0f;
    float legEndTMsImportance[2] = {};
    float legStepDirectionsImportance[2] = {};
    float anyStepToTargetImportance = 0.0f;
    float legIsSteppingImportance[2] = {};

    template <class F>
    static void forEachFlag(size_t base, F&& f)
    {
        using I = SteppingBalanceFeedbackInputs;
        f(base + offsetof(I, anyStepToTarget));
        forEachFlagOf<bool[2]>(base + offsetof(I, legIsStepping), f);
    }
    QMBB_FLAG_CHECK(SteppingBalanceFeedbackInputs)
};

// Time since the last step, time spent stepping and the step count.
struct alignas(16) SteppingBalanceFeedbackOutputs
{
    float steppingTimerA = 0.0f;
    float steppingTimerB = 0.0f;
    int32_t steppingCounter = 0;
    float steppingTimerAImportance = 0.0f;
    float steppingTimerBImportance = 0.0f;
    float steppingCounterImportance = 0.0f;
    QMBB_NO_FLAGS(SteppingBalanceFeedbackOutputs)
};

struct alignas(16) SteppingBalanceOutputs
{
    PoseData armPoses[2];
    TargetRequest lookRequest;
    float armPosesImportance[2] = {};
    float lookRequestImportance = 0.0f;
    QMBB_NO_FLAGS(SteppingBalanceOutputs)
};

struct alignas(16) BalancePoserInputs
{
    QMP::Matrix34 balancePoseTM;
    BalancePoseParameters poseParameters;
    QMP::Quat spineOrientation;
    QMP::Vector3 spineOffset;
    QMP::Quat headOrientation;
    float balancePoseTMImportance = 0.0f;
    float poseParametersImportance = 0.0f;
    float spineOrientationImportance = 0.0f;
    float spineOffsetImportance = 0.0f;
    float headOrientationImportance = 0.0f;
    QMBB_NO_FLAGS(BalancePoserInputs)
};

struct alignas(16) BalancePoserOutputs
{
    QMP::Matrix34 balancePoseTM;
    QMP::Quat spineOrientation;
    QMP::Vector3 spineOffset;
    QMP::Quat headOrientation;
    float balancePoseTMImportance = 0.0f;
    float spineOrientationImportance = 0.0f;
    float spineOffsetImportance = 0.0f;
    float headOrientationImportance = 0.0f;
    QMBB_NO_FLAGS(BalancePoserOutputs)
};

QMBB_STORED_LAYOUT(BalanceManagementFeedbackInputs, 784)
QMBB_STORED_LAYOUT(BalanceManagementInputs, 16)
QMBB_STORED_LAYOUT(BalanceManagementOutputs, 96)
QMBB_STORED_LAYOUT(StaticBalanceInputs, 448)
QMBB_STORED_LAYOUT(StaticBalanceFeedbackInputs, 336)
QMBB_STORED_LAYOUT(StaticBalanceOutputs, 544)
QMBB_STORED_LAYOUT(SteppingBalanceData, 48)
QMBB_STORED_LAYOUT(SteppingBalanceInputs, 320)
QMBB_STORED_LAYOUT(SteppingBalanceFeedbackInputs, 272)
QMBB_STORED_LAYOUT(SteppingBalanceFeedbackOutputs, 32)
QMBB_STORED_LAYOUT(SteppingBalanceOutputs, 320)
QMBB_STORED_LAYOUT(BalancePoserInputs, 192)
QMBB_STORED_LAYOUT(BalancePoserOutputs, 128)

} // namespace QMBipedBehaviours
