#pragma once

// The data records of the 25 behaviours of the biped network, member by
// member in their stored order. Each record holds the members its control
// parameters fill (zero until the first control update), the members its
// message parameters fill (at their creation values until a message update),
// the members its behaviour interface writes for the animation network, and
// members no parameter reaches, which keep their creation values for the
// life of the behaviour. A behaviour with animation inputs holds one pose
// record per input.
//
// Each record reads its parameters through one table of (array, element,
// member) rows; kParamNeeds (and getBehaviourParamNeeds by behaviour ID) says
// how long each array must be, so the network's loader can refuse a network
// whose parameter arrays are too short for a behaviour it drives. The reads
// themselves never pass an array's end: a member whose element is missing
// keeps its value.
//
// A record with bool members names them in a table of flag members after
// it: a stored record is taken only when each of their bytes reads 0 or 1,
// listed and checked as every block's are (Network/BlockFlags.h).
//
// Members named by their parameter (controlFloat4, messageBool0) are read by
// interface logic that names them itself.

#include "QMBipedBehaviours/Behaviours/BehaviourRecord.h"
#include "QMBipedBehaviours/Behaviours/ParamTable.h"
#include "QMBipedBehaviours/Network/NetworkBlocks.h"
#include "SR/Character.h"
#include "SR/PhysicsSerialisationBuffer.h"

#include "QMP/Vector3.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <type_traits>

namespace QMBipedBehaviours {

// Output control parameter i, when it is below count and its slot has a
// destination: a float, four floats (a vector, fourth 0), or a one-byte bool.
inline void writeFloatOutput(SR::OutputControlParamSlot* slots, uint32_t count, uint32_t i, float value)
{
    if (i < count && slots[i].value)
        std::memcpy(slots[i].value, &value, sizeof(value));
}
inline void writeVectorOutput(SR::OutputControlParamSlot* slots, uint32_t count, uint32_t i, const QMP::Vector3& v)
{
    const float f[4] = {v.x, v.y, v.z, 0.0f};
    if (i < count && slots[i].value)
        std::memcpy(slots[i].value, f, sizeof(f));
}
inline void writeBoolOutput(SR::OutputControlParamSlot* slots, uint32_t count, uint32_t i, bool value)
{
    const uint8_t byte = value ? 1 : 0;
    if (i < count && slots[i].value)
        std::memcpy(slots[i].value, &byte, 1);
}

// Animate (behaviour ID 1).
struct alignas(16) AnimateBehaviourData
{
    float limbWeight[6]{}; // control float 0 to 5
    BodyPoseData pose{}; // animation input 0; limbWeights from message float 12 to 17
    float limbPoseParam[6] = {0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f}; // message float 6 to 11
    float unsetFloats0[6] = {1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f}; // not set from parameters
    float poseLimbWeightCopy[6] = {1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f}; // message float 12 to 17
    bool cachePose = false; // message bool 0
    bool armsUseSecondLayer = true; // message bool 1
    bool headsUseSecondLayer = true; // message bool 2
    bool legsUseSecondLayer = true; // message bool 3
    bool spinesUseSecondLayer = true; // message bool 4
    bool poseFlag = true; // message bool 5

    QMBB_PARAM_TABLE_MEMBERS();
    static constexpr uint32_t kNumPoses = 1;
    BodyPoseData* poseRecord(uint32_t i) { return i == 0 ? &pose : nullptr; }
    QMBB_FLAG_TABLE_MEMBERS();
};
QMBB_PLAIN_RECORD(AnimateBehaviourData);

inline constexpr ParamField kAnimateParamFields[] = {
    {ParamSource::controlFloat, 0, 6, offsetof(AnimateBehaviourData, limbWeight)},
    {ParamSource::messageFloat, 12, 6, offsetof(AnimateBehaviourData, pose) + offsetof(BodyPoseData, limbWeights)},
    {ParamSource::messageFloat, 6, 6, offsetof(AnimateBehaviourData, limbPoseParam)},
    {ParamSource::messageFloat, 12, 6, offsetof(AnimateBehaviourData, poseLimbWeightCopy)},
    {ParamSource::messageBool, 0, 1, offsetof(AnimateBehaviourData, cachePose)},
    {ParamSource::messageBool, 1, 1, offsetof(AnimateBehaviourData, armsUseSecondLayer)},
    {ParamSource::messageBool, 2, 1, offsetof(AnimateBehaviourData, headsUseSecondLayer)},
    {ParamSource::messageBool, 3, 1, offsetof(AnimateBehaviourData, legsUseSecondLayer)},
    {ParamSource::messageBool, 4, 1, offsetof(AnimateBehaviourData, spinesUseSecondLayer)},
    {ParamSource::messageBool, 5, 1, offsetof(AnimateBehaviourData, poseFlag)},
};
QMBB_PARAM_TABLE_READS(AnimateBehaviourData, kAnimateParamFields)
inline constexpr FlagRun kAnimateFlagFields[] = {
    QMBB_FLAG_MEMBER(AnimateBehaviourData, cachePose),
    QMBB_FLAG_MEMBER(AnimateBehaviourData, armsUseSecondLayer),
    QMBB_FLAG_MEMBER(AnimateBehaviourData, headsUseSecondLayer),
    QMBB_FLAG_MEMBER(AnimateBehaviourData, legsUseSecondLayer),
    QMBB_FLAG_MEMBER(AnimateBehaviourData, spinesUseSecondLayer),
    QMBB_FLAG_MEMBER(AnimateBehaviourData, poseFlag),
};
QMBB_FLAG_TABLE(AnimateBehaviourData, kAnimateFlagFields)

// ArmsBrace (behaviour ID 2).
struct alignas(16) ArmsBraceBehaviourData
{
    QMP::Vector3 hazardVelocity{}; // control float 0 to 2 (fourth float 0)
    QMP::Vector3 hazardPosition{}; // control float 3 to 5 (fourth float 0)
    QMP::Vector3 hazardNormal{}; // control float 6 to 8 (fourth float 0)
    float hazardPatchValue = 0.0f; // control float 9
    float hazardRadius = 0.0f; // control float 10
    float hazardImportance = 0.0f; // control float 11
    float unsetFloats0[12] = {0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f}; // not set from parameters
    float braceParam0 = 0.3f; // message float 12
    float braceParam1 = 1.0f; // message float 13
    float unsetFloats1[3] = {1.0f, 0.25f, 1.0f}; // not set from parameters

    QMBB_PARAM_TABLE_MEMBERS();
    QMBB_NO_FLAGS(ArmsBraceBehaviourData)
};
QMBB_PLAIN_RECORD(ArmsBraceBehaviourData);

inline constexpr ParamField kArmsBraceParamFields[] = {
    {ParamSource::controlVector, 0, 1, offsetof(ArmsBraceBehaviourData, hazardVelocity)},
    {ParamSource::controlVector, 3, 1, offsetof(ArmsBraceBehaviourData, hazardPosition)},
    {ParamSource::controlVector, 6, 1, offsetof(ArmsBraceBehaviourData, hazardNormal)},
    {ParamSource::controlFloat, 9, 1, offsetof(ArmsBraceBehaviourData, hazardPatchValue)},
    {ParamSource::controlFloat, 10, 1, offsetof(ArmsBraceBehaviourData, hazardRadius)},
    {ParamSource::controlFloat, 11, 1, offsetof(ArmsBraceBehaviourData, hazardImportance)},
    {ParamSource::messageFloat, 12, 1, offsetof(ArmsBraceBehaviourData, braceParam0)},
    {ParamSource::messageFloat, 13, 1, offsetof(ArmsBraceBehaviourData, braceParam1)},
};
QMBB_PARAM_TABLE_READS(ArmsBraceBehaviourData, kArmsBraceParamFields)

// ArmsPlacement (behaviour ID 3).
struct alignas(16) ArmsPlacementBehaviourData
{
    QMP::Vector3 targetPosition{}; // control float 0 to 2 (fourth float 0)
    QMP::Vector3 targetNormal{}; // control float 3 to 5 (fourth float 0)
    QMP::Vector3 targetVelocity{}; // control float 6 to 8 (fourth float 0)
    float targetImportance = 0.0f; // control float 9
    float unsetFloats0[12] = {0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f}; // not set from parameters
    float placementParam0 = 0.3f; // message float 10
    float placementParam2 = 1.0f; // message float 11
    float placementParam1 = 1.0f; // message float 12
    float unsetFloats1[1] = {1.0f}; // not set from parameters

    QMBB_PARAM_TABLE_MEMBERS();
    QMBB_NO_FLAGS(ArmsPlacementBehaviourData)
};
QMBB_PLAIN_RECORD(ArmsPlacementBehaviourData);

inline constexpr ParamField kArmsPlacementParamFields[] = {
    {ParamSource::controlVector, 0, 1, offsetof(ArmsPlacementBehaviourData, targetPosition)},
    {ParamSource::controlVector, 3, 1, offsetof(ArmsPlacementBehaviourData, targetNormal)},
    {ParamSource::controlVector, 6, 1, offsetof(ArmsPlacementBehaviourData, targetVelocity)},
    {ParamSource::controlFloat, 9, 1, offsetof(ArmsPlacementBehaviourData, targetImportance)},
    {ParamSource::messageFloat, 10, 1, offsetof(ArmsPlacementBehaviourData, placementParam0)},
    {ParamSource::messageFloat, 11, 1, offsetof(ArmsPlacementBehaviourData, placementParam2)},
    {ParamSource::messageFloat, 12, 1, offsetof(ArmsPlacementBehaviourData, placementParam1)},
};
QMBB_PARAM_TABLE_READS(ArmsPlacementBehaviourData, kArmsPlacementParamFields)

// ArmsWindmill (behaviour ID 4).
struct alignas(16) ArmsWindmillBehaviourData
{
    QMP::Vector3 spinVelocity{}; // control float 0 to 2 (fourth float 0)
    float spinResponseTime = 0.0f; // control float 3
    float spinWeight[2]{}; // control float 4 to 5
    float unsetFloats0[4] = {0.0f, 0.0f, 90.0f, 0.0f}; // not set from parameters
    float spinFrequency = 3.0f; // message float 6
    float spinParam0 = 0.6f; // message float 7
    float spinAmount[2] = {1.0f, 1.0f}; // message float 8 to 9
    float swingParam0 = 0.25f; // message float 10
    float swingParam1 = 0.0f; // message float 11
    float swingParam2 = 0.1f; // message float 12
    float spinParam1 = 1.0f; // message float 13
    float spinParam2 = 0.5f; // message float 14
    float spinParam3 = 0.5f; // message float 15
    float swingParam3 = 0.2f; // message float 16
    float swingParam4 = 1.0f; // message float 17
    float swingAmount[2] = {0.0f, 0.0f}; // message float 18 to 19
    float unsetFloats1[3] = {0.5f, 1.0f, 1.0f}; // not set from parameters
    bool spinParamFlag = true; // message bool 0
    bool spinInBodyFrame = true; // message bool 1
    bool spinFlag = true; // message bool 2
    bool swingFlag = false; // message bool 3

    QMBB_PARAM_TABLE_MEMBERS();
    QMBB_FLAG_TABLE_MEMBERS();
};
QMBB_PLAIN_RECORD(ArmsWindmillBehaviourData);

inline constexpr ParamField kArmsWindmillParamFields[] = {
    {ParamSource::controlVector, 0, 1, offsetof(ArmsWindmillBehaviourData, spinVelocity)},
    {ParamSource::controlFloat, 3, 1, offsetof(ArmsWindmillBehaviourData, spinResponseTime)},
    {ParamSource::controlFloat, 4, 2, offsetof(ArmsWindmillBehaviourData, spinWeight)},
    {ParamSource::messageFloat, 6, 1, offsetof(ArmsWindmillBehaviourData, spinFrequency)},
    {ParamSource::messageFloat, 7, 1, offsetof(ArmsWindmillBehaviourData, spinParam0)},
    {ParamSource::messageFloat, 8, 2, offsetof(ArmsWindmillBehaviourData, spinAmount)},
    {ParamSource::messageFloat, 10, 1, offsetof(ArmsWindmillBehaviourData, swingParam0)},
    {ParamSource::messageFloat, 11, 1, offsetof(ArmsWindmillBehaviourData, swingParam1)},
    {ParamSource::messageFloat, 12, 1, offsetof(ArmsWindmillBehaviourData, swingParam2)},
    {ParamSource::messageFloat, 13, 1, offsetof(ArmsWindmillBehaviourData, spinParam1)},
    {ParamSource::messageFloat, 14, 1, offsetof(ArmsWindmillBehaviourData, spinParam2)},
    {ParamSource::messageFloat, 15, 1, offsetof(ArmsWindmillBehaviourData, spinParam3)},
    {ParamSource::messageFloat, 16, 1, offsetof(ArmsWindmillBehaviourData, swingParam3)},
    {ParamSource::messageFloat, 17, 1, offsetof(ArmsWindmillBehaviourData, swingParam4)},
    {ParamSource::messageFloat, 18, 2, offsetof(ArmsWindmillBehaviourData, swingAmount)},
    {ParamSource::messageBool, 0, 1, offsetof(ArmsWindmillBehaviourData, spinParamFlag)},
    {ParamSource::messageBool, 1, 1, offsetof(ArmsWindmillBehaviourData, spinInBodyFrame)},
    {ParamSource::messageBool, 2, 1, offsetof(ArmsWindmillBehaviourData, spinFlag)},
    {ParamSource::messageBool, 3, 1, offsetof(ArmsWindmillBehaviourData, swingFlag)},
};
QMBB_PARAM_TABLE_READS(ArmsWindmillBehaviourData, kArmsWindmillParamFields)
inline constexpr FlagRun kArmsWindmillFlagFields[] = {
    QMBB_FLAG_MEMBER(ArmsWindmillBehaviourData, spinParamFlag),
    QMBB_FLAG_MEMBER(ArmsWindmillBehaviourData, spinInBodyFrame),
    QMBB_FLAG_MEMBER(ArmsWindmillBehaviourData, spinFlag),
    QMBB_FLAG_MEMBER(ArmsWindmillBehaviourData, swingFlag),
};
QMBB_FLAG_TABLE(ArmsWindmillBehaviourData, kArmsWindmillFlagFields)

// The balance behaviour's record, member by member in its stored order.
// Control members start at zero and are written by every control update; the
// output members are written by the balance interface's feedback.
struct alignas(16) BalanceBehaviourData
{
    QMP::Vector3 desiredVelocity{};  // control float 0 to 2
    QMP::Vector3 groundPoint{};      // control float 13 to 15
    QMP::Vector3 groundNormal{};     // control float 16 to 18
    float legSupportStrength[2] = {}; // control float 3 to 4
    float armSupportStrength[2] = {}; // control float 5 to 6
    float supportPointForwardOffset = 0.0f; // control float 7
    float supportPointSideOffset = 0.0f;    // control float 8
    float legStepStrength[2] = {};   // control float 9 to 10
    float armStepStrength[2] = {};   // control float 11 to 12
    float assistOrientationStrength = 0.0f; // control float 19
    float assistPositionStrength = 0.0f;    // control float 20
    bool velocityInSupportFrame = false;    // control bool 0
    bool steppingFlag = false;              // control bool 1
    bool assistReactThroughFeet = false;    // control bool 2
    // Outputs (output control parameters 4, 5, 6, 0, 1, 2, 3, 7, 8, 9 and 10).
    QMP::Vector3 supportForwardDirection{};
    QMP::Vector3 supportSideDirection{};
    QMP::Vector3 supportVelocity{};
    float steadyTime = 0.0f;
    float lostBalanceTime = 0.0f;
    float supportedTime = 0.0f;
    float balanceAmount = 0.0f;
    float steppingTimerB = 0.0f;
    int32_t steppingCounter = 0;
    float legStepFractions[2] = {};
    // Bit 1 balance lost, bit 2 balance regained; handed out and cleared by
    // collectEmittedMessages.
    uint32_t emittedMessages = 0;
    BodyPoseData balancePose{};   // animation input 0; limb weights message float 79 to 84
    BodyPoseData readinessPose{}; // animation input 1; limb weights message float 85 to 90
    float spareFloats0[12] = {};
    float steppingParam7 = 0.3f; // message float 26
    float poseWeightCopy5 = 1.0f; // message float 84
    float poseWeightCopy6 = 1.0f; // message float 85
    float assistanceStrength = 1.0f; // message float 21
    float assistanceThreshold = 2.0f; // message float 22
    int32_t stepParam4 = -1; // message int 6
    float poseWeightCopy7 = 1.0f; // message float 86
    float poseWeightCopy8 = 0.0f; // message float 87
    float stepDelay = 0.0f; // message float 23
    float steppingParam0 = 0.8f; // message float 24
    float steppingParam6 = 1.0f; // message float 25
    int32_t steppingParam1 = 3; // message int 9
    float maxRotationZ = 25.0f; // message float 36
    float steppingParam4 = 1.0f; // message float 27
    float steppingParam2 = 0.0f; // message float 28
    float steppingParam3 = 20.0f; // message float 29
    float steppingParam5 = 1.0f; // message float 30
    float poseWeightCopy9 = 0.0f; // message float 88
    float footAlignMaxForwardOffset = 0.07f; // message float 31
    float footAlignMaxSideError = 0.1f; // message float 32
    float footAlignDelay = 0.4f; // message float 33
    float footAlignFadeTime = 1.0f; // message float 34
    float poseWeightCopy10 = 0.0f; // message float 89
    float minRotationZ = -45.0f; // message float 35
    float minRotationX = -30.0f; // message float 37
    float maxRotationX = 30.0f; // message float 38
    float minRotationY = -45.0f; // message float 39
    float maxRotationY = 45.0f; // message float 40
    float minHeight = 0.4f; // message float 41
    float maxHeight = 1.0f; // message float 42
    float poseLimitsTime = 0.3f; // message float 43
    float poseSmoothingTime = 0.4f; // message float 44
    float armPoseUnscaledFactor = 1.0f; // message float 45
    float armPoseStrengthScaledFactor = 0.0f; // message float 46
    float armPoseDampingScale = 1.0f; // message float 47
    float armPoseDriveCompensationScale = 0.2f; // message float 48
    float stepParam7 = 0.689264f; // message float 59
    float assistMaxLinearAcceleration = 0.0f; // message float 49
    float assistMaxAngularAcceleration = 0.0f; // message float 50
    float lostBalanceMessageTime = 1.0f; // message float 51
    float leanGain = 490.144f; // message float 52
    float velocityLeanGain = 0.588975f; // message float 53
    float maxLeanAngle = 60.0f; // message float 54
    float supportMargin = 0.309962f; // message float 55
    float secondaryMargin = 0.362223f; // message float 56
    float stepParam5 = 0.131771f; // message float 57
    float stepParam6 = 0.357784f; // message float 58
    float stepParam26 = 1.49244f; // message float 71
    float stepParam8 = 0.719179f; // message float 60
    float stepParam9 = 0.539953f; // message float 61
    float stepParam10 = 0.64042f; // message float 62
    float stepParam11 = 1.27787f; // message float 63
    float stepParam12 = 0.226633f; // message float 64
    float stepParam13 = 0.095612f; // message float 65
    float stepParam14 = 0.413091f; // message float 66
    float stepParam15 = 0.320232f; // message float 67
    float stepParam16 = 0.003486f; // message float 68
    float stepParam22 = 0.418489f; // message float 69
    float stepParam25 = 2.0f; // message float 70
    float stepParam17 = 0.381083f; // message float 72
    float stepParam23 = 0.5f; // message float 73
    float stepParam24 = 0.0f; // message float 74
    float stepParam18 = 0.7f; // message float 75
    float stepParam19 = 1.0f; // message float 76
    float stepDirectionThreshold = -0.589532f; // message float 77
    float stepParam21 = 0.146431f; // message float 78
    float spareFloats1[12] = {1.0f, 1.0f, 1.0f, 1.0f, 0.0f, 0.0f, 1.0f, 1.0f, 1.0f, 1.0f, 0.0f, 0.0f};
    float poseWeightCopy11 = 0.0f;                                   // message float 90
    float poseWeightCopy0To4[5] = {0.3f, 0.3f, 1.0f, 1.0f, 1.0f};    // message float 79 to 83
    bool supportWithArms = false;             // message bool 4
    bool assistanceEnabled = true;            // message bool 5
    bool stepWithLegs = true;                 // message bool 7
    bool stepWithArms = false;                // message bool 8
    bool footAlignEnabled = true;             // message bool 10
    bool poseLimitsEnabled = true;            // message bool 11
    bool spareFlags0[2] = {false, true};
    bool cacheBalancePose = false;            // message bool 12
    bool supportWithLegs = true;              // message bool 3
    bool cacheReadinessPose = false;          // message bool 13
    bool assistScaleWithBalanceAmount = true; // message bool 14
    bool spareFlag1 = false;

    QMBB_PARAM_TABLE_MEMBERS();
    static constexpr uint32_t kNumPoses = 2;
    // The first message float of each pose's limb weights.
    static constexpr uint16_t kPoseWeightsFirst[kNumPoses] = {79, 85};

    BodyPoseData* poseRecord(uint32_t i) { return i == 0 ? &balancePose : (i == 1 ? &readinessPose : nullptr); }
    // The first count (at most 11) output control parameters.
    void writeOutputs(SR::OutputControlParamSlot* slots, uint32_t count) const;

    QMBB_FLAG_TABLE_MEMBERS();
};
QMBB_PLAIN_RECORD(BalanceBehaviourData);

inline constexpr ParamField kBalanceParamFields[] = {
    {ParamSource::controlVector, 0, 1, offsetof(BalanceBehaviourData, desiredVelocity)},
    {ParamSource::controlVector, 13, 1, offsetof(BalanceBehaviourData, groundPoint)},
    {ParamSource::controlVector, 16, 1, offsetof(BalanceBehaviourData, groundNormal)},
    {ParamSource::controlFloat, 3, 2, offsetof(BalanceBehaviourData, legSupportStrength)},
    {ParamSource::controlFloat, 5, 2, offsetof(BalanceBehaviourData, armSupportStrength)},
    {ParamSource::controlFloat, 7, 1, offsetof(BalanceBehaviourData, supportPointForwardOffset)},
    {ParamSource::controlFloat, 8, 1, offsetof(BalanceBehaviourData, supportPointSideOffset)},
    {ParamSource::controlFloat, 9, 2, offsetof(BalanceBehaviourData, legStepStrength)},
    {ParamSource::controlFloat, 11, 2, offsetof(BalanceBehaviourData, armStepStrength)},
    {ParamSource::controlFloat, 19, 1, offsetof(BalanceBehaviourData, assistOrientationStrength)},
    {ParamSource::controlFloat, 20, 1, offsetof(BalanceBehaviourData, assistPositionStrength)},
    {ParamSource::controlBool, 0, 1, offsetof(BalanceBehaviourData, velocityInSupportFrame)},
    {ParamSource::controlBool, 1, 1, offsetof(BalanceBehaviourData, steppingFlag)},
    {ParamSource::controlBool, 2, 1, offsetof(BalanceBehaviourData, assistReactThroughFeet)},
    {ParamSource::messageFloat, 26, 1, offsetof(BalanceBehaviourData, steppingParam7)},
    {ParamSource::messageFloat, 84, 1, offsetof(BalanceBehaviourData, poseWeightCopy5)},
    {ParamSource::messageFloat, 85, 1, offsetof(BalanceBehaviourData, poseWeightCopy6)},
    {ParamSource::messageFloat, 21, 1, offsetof(BalanceBehaviourData, assistanceStrength)},
    {ParamSource::messageFloat, 22, 1, offsetof(BalanceBehaviourData, assistanceThreshold)},
    {ParamSource::messageInt, 6, 1, offsetof(BalanceBehaviourData, stepParam4)},
    {ParamSource::messageFloat, 86, 1, offsetof(BalanceBehaviourData, poseWeightCopy7)},
    {ParamSource::messageFloat, 87, 1, offsetof(BalanceBehaviourData, poseWeightCopy8)},
    {ParamSource::messageFloat, 23, 1, offsetof(BalanceBehaviourData, stepDelay)},
    {ParamSource::messageFloat, 24, 1, offsetof(BalanceBehaviourData, steppingParam0)},
    {ParamSource::messageFloat, 25, 1, offsetof(BalanceBehaviourData, steppingParam6)},
    {ParamSource::messageInt, 9, 1, offsetof(BalanceBehaviourData, steppingParam1)},
    {ParamSource::messageFloat, 36, 1, offsetof(BalanceBehaviourData, maxRotationZ)},
    {ParamSource::messageFloat, 27, 1, offsetof(BalanceBehaviourData, steppingParam4)},
    {ParamSource::messageFloat, 28, 1, offsetof(BalanceBehaviourData, steppingParam2)},
    {ParamSource::messageFloat, 29, 1, offsetof(BalanceBehaviourData, steppingParam3)},
    {ParamSource::messageFloat, 30, 1, offsetof(BalanceBehaviourData, steppingParam5)},
    {ParamSource::messageFloat, 88, 1, offsetof(BalanceBehaviourData, poseWeightCopy9)},
    {ParamSource::messageFloat, 31, 1, offsetof(BalanceBehaviourData, footAlignMaxForwardOffset)},
    {ParamSource::messageFloat, 32, 1, offsetof(BalanceBehaviourData, footAlignMaxSideError)},
    {ParamSource::messageFloat, 33, 1, offsetof(BalanceBehaviourData, footAlignDelay)},
    {ParamSource::messageFloat, 34, 1, offsetof(BalanceBehaviourData, footAlignFadeTime)},
    {ParamSource::messageFloat, 89, 1, offsetof(BalanceBehaviourData, poseWeightCopy10)},
    {ParamSource::messageFloat, 35, 1, offsetof(BalanceBehaviourData, minRotationZ)},
    {ParamSource::messageFloat, 37, 1, offsetof(BalanceBehaviourData, minRotationX)},
    {ParamSource::messageFloat, 38, 1, offsetof(BalanceBehaviourData, maxRotationX)},
    {ParamSource::messageFloat, 39, 1, offsetof(BalanceBehaviourData, minRotationY)},
    {ParamSource::messageFloat, 40, 1, offsetof(BalanceBehaviourData, maxRotationY)},
    {ParamSource::messageFloat, 41, 1, offsetof(BalanceBehaviourData, minHeight)},
    {ParamSource::messageFloat, 42, 1, offsetof(BalanceBehaviourData, maxHeight)},
    {ParamSource::messageFloat, 43, 1, offsetof(BalanceBehaviourData, poseLimitsTime)},
    {ParamSource::messageFloat, 44, 1, offsetof(BalanceBehaviourData, poseSmoothingTime)},
    {ParamSource::messageFloat, 45, 1, offsetof(BalanceBehaviourData, armPoseUnscaledFactor)},
    {ParamSource::messageFloat, 46, 1, offsetof(BalanceBehaviourData, armPoseStrengthScaledFactor)},
    {ParamSource::messageFloat, 47, 1, offsetof(BalanceBehaviourData, armPoseDampingScale)},
    {ParamSource::messageFloat, 48, 1, offsetof(BalanceBehaviourData, armPoseDriveCompensationScale)},
    {ParamSource::messageFloat, 59, 1, offsetof(BalanceBehaviourData, stepParam7)},
    {ParamSource::messageFloat, 49, 1, offsetof(BalanceBehaviourData, assistMaxLinearAcceleration)},
    {ParamSource::messageFloat, 50, 1, offsetof(BalanceBehaviourData, assistMaxAngularAcceleration)},
    {ParamSource::messageFloat, 51, 1, offsetof(BalanceBehaviourData, lostBalanceMessageTime)},
    {ParamSource::messageFloat, 52, 1, offsetof(BalanceBehaviourData, leanGain)},
    {ParamSource::messageFloat, 53, 1, offsetof(BalanceBehaviourData, velocityLeanGain)},
    {ParamSource::messageFloat, 54, 1, offsetof(BalanceBehaviourData, maxLeanAngle)},
    {ParamSource::messageFloat, 55, 1, offsetof(BalanceBehaviourData, supportMargin)},
    {ParamSource::messageFloat, 56, 1, offsetof(BalanceBehaviourData, secondaryMargin)},
    {ParamSource::messageFloat, 57, 1, offsetof(BalanceBehaviourData, stepParam5)},
    {ParamSource::messageFloat, 58, 1, offsetof(BalanceBehaviourData, stepParam6)},
    {ParamSource::messageFloat, 71, 1, offsetof(BalanceBehaviourData, stepParam26)},
    {ParamSource::messageFloat, 60, 1, offsetof(BalanceBehaviourData, stepParam8)},
    {ParamSource::messageFloat, 61, 1, offsetof(BalanceBehaviourData, stepParam9)},
    {ParamSource::messageFloat, 62, 1, offsetof(BalanceBehaviourData, stepParam10)},
    {ParamSource::messageFloat, 63, 1, offsetof(BalanceBehaviourData, stepParam11)},
    {ParamSource::messageFloat, 64, 1, offsetof(BalanceBehaviourData, stepParam12)},
    {ParamSource::messageFloat, 65, 1, offsetof(BalanceBehaviourData, stepParam13)},
    {ParamSource::messageFloat, 66, 1, offsetof(BalanceBehaviourData, stepParam14)},
    {ParamSource::messageFloat, 67, 1, offsetof(BalanceBehaviourData, stepParam15)},
    {ParamSource::messageFloat, 68, 1, offsetof(BalanceBehaviourData, stepParam16)},
    {ParamSource::messageFloat, 69, 1, offsetof(BalanceBehaviourData, stepParam22)},
    {ParamSource::messageFloat, 70, 1, offsetof(BalanceBehaviourData, stepParam25)},
    {ParamSource::messageFloat, 72, 1, offsetof(BalanceBehaviourData, stepParam17)},
    {ParamSource::messageFloat, 73, 1, offsetof(BalanceBehaviourData, stepParam23)},
    {ParamSource::messageFloat, 74, 1, offsetof(BalanceBehaviourData, stepParam24)},
    {ParamSource::messageFloat, 75, 1, offsetof(BalanceBehaviourData, stepParam18)},
    {ParamSource::messageFloat, 76, 1, offsetof(BalanceBehaviourData, stepParam19)},
    {ParamSource::messageFloat, 77, 1, offsetof(BalanceBehaviourData, stepDirectionThreshold)},
    {ParamSource::messageFloat, 78, 1, offsetof(BalanceBehaviourData, stepParam21)},
    {ParamSource::messageFloat, 90, 1, offsetof(BalanceBehaviourData, poseWeightCopy11)},
    {ParamSource::messageFloat, 79, 5, offsetof(BalanceBehaviourData, poseWeightCopy0To4)},
    {ParamSource::messageFloat, 79, 6, offsetof(BalanceBehaviourData, balancePose) + offsetof(BodyPoseData, limbWeights)},
    {ParamSource::messageFloat, 85, 6, offsetof(BalanceBehaviourData, readinessPose) + offsetof(BodyPoseData, limbWeights)},
    {ParamSource::messageBool, 4, 1, offsetof(BalanceBehaviourData, supportWithArms)},
    {ParamSource::messageBool, 5, 1, offsetof(BalanceBehaviourData, assistanceEnabled)},
    {ParamSource::messageBool, 7, 1, offsetof(BalanceBehaviourData, stepWithLegs)},
    {ParamSource::messageBool, 8, 1, offsetof(BalanceBehaviourData, stepWithArms)},
    {ParamSource::messageBool, 10, 1, offsetof(BalanceBehaviourData, footAlignEnabled)},
    {ParamSource::messageBool, 11, 1, offsetof(BalanceBehaviourData, poseLimitsEnabled)},
    {ParamSource::messageBool, 12, 1, offsetof(BalanceBehaviourData, cacheBalancePose)},
    {ParamSource::messageBool, 3, 1, offsetof(BalanceBehaviourData, supportWithLegs)},
    {ParamSource::messageBool, 13, 1, offsetof(BalanceBehaviourData, cacheReadinessPose)},
    {ParamSource::messageBool, 14, 1, offsetof(BalanceBehaviourData, assistScaleWithBalanceAmount)},
};

QMBB_PARAM_TABLE_READS(BalanceBehaviourData, kBalanceParamFields)

inline void BalanceBehaviourData::writeOutputs(SR::OutputControlParamSlot* slots, uint32_t count) const
{
    const auto put = [&](uint32_t i, const void* value, size_t size) {
        if (i < count && slots[i].value)
            std::memcpy(slots[i].value, value, size);
    };
    const auto putVector = [&](uint32_t i, const QMP::Vector3& v) {
        const float f[4] = {v.x, v.y, v.z, 0.0f};
        put(i, f, sizeof(f));
    };
    put(0, &steadyTime, sizeof(float));
    put(1, &lostBalanceTime, sizeof(float));
    put(2, &supportedTime, sizeof(float));
    put(3, &balanceAmount, sizeof(float));
    putVector(4, supportForwardDirection);
    putVector(5, supportSideDirection);
    putVector(6, supportVelocity);
    put(7, &steppingTimerB, sizeof(float));
    put(8, &steppingCounter, sizeof(int32_t));
    put(9, &legStepFractions[0], sizeof(float));
    put(10, &legStepFractions[1], sizeof(float));
}

inline constexpr FlagRun kBalanceFlagFields[] = {
    QMBB_FLAG_MEMBER(BalanceBehaviourData, velocityInSupportFrame),
    QMBB_FLAG_MEMBER(BalanceBehaviourData, steppingFlag),
    QMBB_FLAG_MEMBER(BalanceBehaviourData, assistReactThroughFeet),
    QMBB_FLAG_MEMBER(BalanceBehaviourData, supportWithArms),
    QMBB_FLAG_MEMBER(BalanceBehaviourData, assistanceEnabled),
    QMBB_FLAG_MEMBER(BalanceBehaviourData, stepWithLegs),
    QMBB_FLAG_MEMBER(BalanceBehaviourData, stepWithArms),
    QMBB_FLAG_MEMBER(BalanceBehaviourData, footAlignEnabled),
    QMBB_FLAG_MEMBER(BalanceBehaviourData, poseLimitsEnabled),
    QMBB_FLAG_MEMBER(BalanceBehaviourData, spareFlags0),
    QMBB_FLAG_MEMBER(BalanceBehaviourData, cacheBalancePose),
    QMBB_FLAG_MEMBER(BalanceBehaviourData, supportWithLegs),
    QMBB_FLAG_MEMBER(BalanceBehaviourData, cacheReadinessPose),
    QMBB_FLAG_MEMBER(BalanceBehaviourData, assistScaleWithBalanceAmount),
    QMBB_FLAG_MEMBER(BalanceBehaviourData, spareFlag1),
};
QMBB_FLAG_TABLE(BalanceBehaviourData, kBalanceFlagFields)

// BalancePoser (behaviour ID 6).
struct alignas(16) BalancePoserBehaviourData
{
    QMP::Vector3 poseOffset{}; // control float 4 to 6 (fourth float 0)
    float poseAngle0 = 0.0f; // control float 0
    float poseAngle1 = 0.0f; // control float 1
    float poseAngle2 = 0.0f; // control float 2
    float poseAmount = 0.0f; // control float 3
    float unsetFloats0[4] = {0.0f, 0.0f, 0.0f, 0.0f}; // not set from parameters
    float poseAmountReduction = 0.6f; // message float 7
    QMP::Vector3 poseDirection{1.0f, 1.0f, 1.0f, 0.0f}; // message float 8 to 10
    float angle1PerAmount = 30.0f; // message float 11
    float unsetFloats1[4] = {0.0f, 0.0f, 0.0f, 0.0f}; // not set from parameters
    bool offsetInBalanceFrame = false; // message bool 0

    QMBB_PARAM_TABLE_MEMBERS();
    QMBB_FLAG_TABLE_MEMBERS();
};
QMBB_PLAIN_RECORD(BalancePoserBehaviourData);

inline constexpr ParamField kBalancePoserParamFields[] = {
    {ParamSource::controlVector, 4, 1, offsetof(BalancePoserBehaviourData, poseOffset)},
    {ParamSource::controlFloat, 0, 1, offsetof(BalancePoserBehaviourData, poseAngle0)},
    {ParamSource::controlFloat, 1, 1, offsetof(BalancePoserBehaviourData, poseAngle1)},
    {ParamSource::controlFloat, 2, 1, offsetof(BalancePoserBehaviourData, poseAngle2)},
    {ParamSource::controlFloat, 3, 1, offsetof(BalancePoserBehaviourData, poseAmount)},
    {ParamSource::messageFloat, 7, 1, offsetof(BalancePoserBehaviourData, poseAmountReduction)},
    {ParamSource::messageVector, 8, 1, offsetof(BalancePoserBehaviourData, poseDirection)},
    {ParamSource::messageFloat, 11, 1, offsetof(BalancePoserBehaviourData, angle1PerAmount)},
    {ParamSource::messageBool, 0, 1, offsetof(BalancePoserBehaviourData, offsetInBalanceFrame)},
};
QMBB_PARAM_TABLE_READS(BalancePoserBehaviourData, kBalancePoserParamFields)
inline constexpr FlagRun kBalancePoserFlagFields[] = {
    QMBB_FLAG_MEMBER(BalancePoserBehaviourData, offsetInBalanceFrame),
};
QMBB_FLAG_TABLE(BalancePoserBehaviourData, kBalancePoserFlagFields)

// Characteristics (behaviour ID 7).
struct alignas(16) CharacteristicsBehaviourData
{
    float strengthScale[7]{}; // control float 0 to 6
    float compensationScale[7]{}; // control float 7 to 13
    float extraScale[7]{}; // control float 14 to 20
    float dampingRatioScale[7]{}; // control float 21 to 27
    float unsetFloats0[28] = {1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f}; // not set from parameters

    QMBB_PARAM_TABLE_MEMBERS();
    QMBB_NO_FLAGS(CharacteristicsBehaviourData)
};
QMBB_PLAIN_RECORD(CharacteristicsBehaviourData);

inline constexpr ParamField kCharacteristicsParamFields[] = {
    {ParamSource::controlFloat, 0, 7, offsetof(CharacteristicsBehaviourData, strengthScale)},
    {ParamSource::controlFloat, 7, 7, offsetof(CharacteristicsBehaviourData, compensationScale)},
    {ParamSource::controlFloat, 14, 7, offsetof(CharacteristicsBehaviourData, extraScale)},
    {ParamSource::controlFloat, 21, 7, offsetof(CharacteristicsBehaviourData, dampingRatioScale)},
};
QMBB_PARAM_TABLE_READS(CharacteristicsBehaviourData, kCharacteristicsParamFields)

// SomatraRagdoll (behaviour ID 8).
struct alignas(16) SomatraRagdollBehaviourData
{
    bool ragdollFlag = false; // message bool 0

    QMBB_PARAM_TABLE_MEMBERS();
    QMBB_FLAG_TABLE_MEMBERS();
};
QMBB_PLAIN_RECORD(SomatraRagdollBehaviourData);

inline constexpr ParamField kSomatraRagdollParamFields[] = {
    {ParamSource::messageBool, 0, 1, offsetof(SomatraRagdollBehaviourData, ragdollFlag)},
};
QMBB_PARAM_TABLE_READS(SomatraRagdollBehaviourData, kSomatraRagdollParamFields)
inline constexpr FlagRun kSomatraRagdollFlagFields[] = {
    QMBB_FLAG_MEMBER(SomatraRagdollBehaviourData, ragdollFlag),
};
QMBB_FLAG_TABLE(SomatraRagdollBehaviourData, kSomatraRagdollFlagFields)

// Eyes (behaviour ID 9).
struct alignas(16) EyesBehaviourData
{
    QMP::Vector3 gazeDirection{}; // written by the interface (output control parameter)
    QMP::Vector3 focusPoint{}; // written by the interface (output control parameter)
    float focusDistance = 0.0f; // written by the interface (output control parameter)

    QMBB_PARAM_TABLE_MEMBERS();
    // The first count (at most 3) output control parameters.
    void writeOutputs(SR::OutputControlParamSlot* slots, uint32_t count) const;
    QMBB_NO_FLAGS(EyesBehaviourData)
};
QMBB_PLAIN_RECORD(EyesBehaviourData);

inline constexpr BehaviourParamNeeds EyesBehaviourData::kParamNeeds = {};
inline bool EyesBehaviourData::updateFromControlParams(const BehaviourParamArrays&)
{
    return true;
}
inline bool EyesBehaviourData::updateFromMessageParams(const BehaviourParamArrays&)
{
    return true;
}
inline void EyesBehaviourData::writeOutputs(SR::OutputControlParamSlot* slots, uint32_t count) const
{
    writeVectorOutput(slots, count, 0, gazeDirection);
    writeVectorOutput(slots, count, 1, focusPoint);
    writeFloatOutput(slots, count, 2, focusDistance);
}

// FreeFall (behaviour ID 10).
struct alignas(16) FreeFallBehaviourData
{
    QMP::Vector3 targetOrientation{}; // control float 0 to 2 (fourth float 0)
    float orientationWeight = 0.0f; // control float 3
    float orientationErrorDegrees = 0.0f; // written by the interface (output control parameter)
    float unsetFloats0[4] = {0.0f, 0.0f, 0.0f, 0.0f}; // not set from parameters
    float startOrientationTime = 0.2f; // message float 4
    float stopOrientationTime = 0.4f; // message float 5
    float rotationStiffness = 0.0f; // message float 6
    float angularDamping = 0.0f; // message float 7
    float orientationTime = 0.5f; // message float 8
    float upperBodyRotationScale = 1.0f; // message float 9
    float lowerBodyRotationScale = 1.0f; // message float 10
    float armSpinAmount[2] = {1.0f, 1.0f}; // message float 11 to 12
    float legSpinAmount[2] = {1.0f, 1.0f}; // message float 13 to 14
    int32_t bodyAxisA = 1; // message int 3
    int32_t bodyAxisB = 0; // message int 4
    int32_t targetDirectionA = 2; // message int 5
    int32_t targetDirectionB = 0; // message int 6
    float alignmentLimit = 0.9f; // message float 15
    float impactHorizontalVelocityScale = 0.5f; // message float 16
    float unsetFloats1[1] = {1.0f}; // not set from parameters
    bool startOrientationAtTimeBeforeImpact = false; // message bool 0
    bool stopOrientationAtTimeBeforeImpact = true; // message bool 1
    bool spinEnabled = true; // message bool 2

    QMBB_PARAM_TABLE_MEMBERS();
    // The first count (at most 1) output control parameters.
    void writeOutputs(SR::OutputControlParamSlot* slots, uint32_t count) const;
    QMBB_FLAG_TABLE_MEMBERS();
};
QMBB_PLAIN_RECORD(FreeFallBehaviourData);

inline constexpr ParamField kFreeFallParamFields[] = {
    {ParamSource::controlVector, 0, 1, offsetof(FreeFallBehaviourData, targetOrientation)},
    {ParamSource::controlFloat, 3, 1, offsetof(FreeFallBehaviourData, orientationWeight)},
    {ParamSource::messageFloat, 4, 1, offsetof(FreeFallBehaviourData, startOrientationTime)},
    {ParamSource::messageFloat, 5, 1, offsetof(FreeFallBehaviourData, stopOrientationTime)},
    {ParamSource::messageFloat, 6, 1, offsetof(FreeFallBehaviourData, rotationStiffness)},
    {ParamSource::messageFloat, 7, 1, offsetof(FreeFallBehaviourData, angularDamping)},
    {ParamSource::messageFloat, 8, 1, offsetof(FreeFallBehaviourData, orientationTime)},
    {ParamSource::messageFloat, 9, 1, offsetof(FreeFallBehaviourData, upperBodyRotationScale)},
    {ParamSource::messageFloat, 10, 1, offsetof(FreeFallBehaviourData, lowerBodyRotationScale)},
    {ParamSource::messageFloat, 11, 2, offsetof(FreeFallBehaviourData, armSpinAmount)},
    {ParamSource::messageFloat, 13, 2, offsetof(FreeFallBehaviourData, legSpinAmount)},
    {ParamSource::messageInt, 3, 1, offsetof(FreeFallBehaviourData, bodyAxisA)},
    {ParamSource::messageInt, 4, 1, offsetof(FreeFallBehaviourData, bodyAxisB)},
    {ParamSource::messageInt, 5, 1, offsetof(FreeFallBehaviourData, targetDirectionA)},
    {ParamSource::messageInt, 6, 1, offsetof(FreeFallBehaviourData, targetDirectionB)},
    {ParamSource::messageFloat, 15, 1, offsetof(FreeFallBehaviourData, alignmentLimit)},
    {ParamSource::messageFloat, 16, 1, offsetof(FreeFallBehaviourData, impactHorizontalVelocityScale)},
    {ParamSource::messageBool, 0, 1, offsetof(FreeFallBehaviourData, startOrientationAtTimeBeforeImpact)},
    {ParamSource::messageBool, 1, 1, offsetof(FreeFallBehaviourData, stopOrientationAtTimeBeforeImpact)},
    {ParamSource::messageBool, 2, 1, offsetof(FreeFallBehaviourData, spinEnabled)},
};
QMBB_PARAM_TABLE_READS(FreeFallBehaviourData, kFreeFallParamFields)
inline void FreeFallBehaviourData::writeOutputs(SR::OutputControlParamSlot* slots, uint32_t count) const
{
    writeFloatOutput(slots, count, 0, orientationErrorDegrees);
}
inline constexpr FlagRun kFreeFallFlagFields[] = {
    QMBB_FLAG_MEMBER(FreeFallBehaviourData, startOrientationAtTimeBeforeImpact),
    QMBB_FLAG_MEMBER(FreeFallBehaviourData, stopOrientationAtTimeBeforeImpact),
    QMBB_FLAG_MEMBER(FreeFallBehaviourData, spinEnabled),
};
QMBB_FLAG_TABLE(FreeFallBehaviourData, kFreeFallFlagFields)

// HazardAwareness (behaviour ID 11).
struct alignas(16) HazardAwarenessBehaviourData
{
    QMP::Vector3 hazardPosition{}; // control float 0 to 2 (fourth float 0)
    QMP::Vector3 hazardVelocity{}; // control float 3 to 5 (fourth float 0)
    float hazardPatchValue = 0.0f; // control float 6
    float hazardRadius = 0.0f; // control float 7
    bool useHazard = false; // control bool 0
    float hazardFreeTime = 0.0f; // written by the interface (output control parameter)
    float hazardLevel = 0.0f; // written by the interface (output control parameter)
    float impactTime = 0.0f; // written by the interface (output control parameter)
    float impactSpeed = 0.0f; // written by the interface (output control parameter)
    float unsetFloats0[8] = {0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f}; // not set from parameters
    float ignoreVerticalPredictionAmount = 0.0f; // message float 8
    float hazardLevelThreshold = 0.43f; // message float 9
    float probeSize = 0.5f; // message float 10
    float unsetFloats1[2] = {0.0f, 0.0f}; // not set from parameters
    bool ignoreAcceleration = false; // message bool 1
    bool unsetFlags0[1] = {false}; // not set from parameters

    QMBB_PARAM_TABLE_MEMBERS();
    // The first count (at most 4) output control parameters.
    void writeOutputs(SR::OutputControlParamSlot* slots, uint32_t count) const;
    QMBB_FLAG_TABLE_MEMBERS();
};
QMBB_PLAIN_RECORD(HazardAwarenessBehaviourData);

inline constexpr ParamField kHazardAwarenessParamFields[] = {
    {ParamSource::controlVector, 0, 1, offsetof(HazardAwarenessBehaviourData, hazardPosition)},
    {ParamSource::controlVector, 3, 1, offsetof(HazardAwarenessBehaviourData, hazardVelocity)},
    {ParamSource::controlFloat, 6, 1, offsetof(HazardAwarenessBehaviourData, hazardPatchValue)},
    {ParamSource::controlFloat, 7, 1, offsetof(HazardAwarenessBehaviourData, hazardRadius)},
    {ParamSource::controlBool, 0, 1, offsetof(HazardAwarenessBehaviourData, useHazard)},
    {ParamSource::messageFloat, 8, 1, offsetof(HazardAwarenessBehaviourData, ignoreVerticalPredictionAmount)},
    {ParamSource::messageFloat, 9, 1, offsetof(HazardAwarenessBehaviourData, hazardLevelThreshold)},
    {ParamSource::messageFloat, 10, 1, offsetof(HazardAwarenessBehaviourData, probeSize)},
    {ParamSource::messageBool, 1, 1, offsetof(HazardAwarenessBehaviourData, ignoreAcceleration)},
};
QMBB_PARAM_TABLE_READS(HazardAwarenessBehaviourData, kHazardAwarenessParamFields)
inline void HazardAwarenessBehaviourData::writeOutputs(SR::OutputControlParamSlot* slots, uint32_t count) const
{
    writeFloatOutput(slots, count, 0, hazardFreeTime);
    writeFloatOutput(slots, count, 1, hazardLevel);
    writeFloatOutput(slots, count, 2, impactTime);
    writeFloatOutput(slots, count, 3, impactSpeed);
}
inline constexpr FlagRun kHazardAwarenessFlagFields[] = {
    QMBB_FLAG_MEMBER(HazardAwarenessBehaviourData, useHazard),
    QMBB_FLAG_MEMBER(HazardAwarenessBehaviourData, ignoreAcceleration),
    QMBB_FLAG_MEMBER(HazardAwarenessBehaviourData, unsetFlags0),
};
QMBB_FLAG_TABLE(HazardAwarenessBehaviourData, kHazardAwarenessFlagFields)

// HeadAvoid (behaviour ID 12).
struct alignas(16) HeadAvoidBehaviourData
{
    QMP::Vector3 avoidPosition{}; // control float 0 to 2 (fourth float 0)
    QMP::Vector3 avoidNormal{}; // control float 3 to 5 (fourth float 0)
    float safeDistance = 0.0f; // control float 6
    float avoidImportance = 0.0f; // control float 7
    float unsetFloats0[8] = {0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f}; // not set from parameters
    bool avoidFlag = false; // message bool 0

    QMBB_PARAM_TABLE_MEMBERS();
    QMBB_FLAG_TABLE_MEMBERS();
};
QMBB_PLAIN_RECORD(HeadAvoidBehaviourData);

inline constexpr ParamField kHeadAvoidParamFields[] = {
    {ParamSource::controlVector, 0, 1, offsetof(HeadAvoidBehaviourData, avoidPosition)},
    {ParamSource::controlVector, 3, 1, offsetof(HeadAvoidBehaviourData, avoidNormal)},
    {ParamSource::controlFloat, 6, 1, offsetof(HeadAvoidBehaviourData, safeDistance)},
    {ParamSource::controlFloat, 7, 1, offsetof(HeadAvoidBehaviourData, avoidImportance)},
    {ParamSource::messageBool, 0, 1, offsetof(HeadAvoidBehaviourData, avoidFlag)},
};
QMBB_PARAM_TABLE_READS(HeadAvoidBehaviourData, kHeadAvoidParamFields)
inline constexpr FlagRun kHeadAvoidFlagFields[] = {
    QMBB_FLAG_MEMBER(HeadAvoidBehaviourData, avoidFlag),
};
QMBB_FLAG_TABLE(HeadAvoidBehaviourData, kHeadAvoidFlagFields)

// HeadDodge (behaviour ID 13).
struct alignas(16) HeadDodgeBehaviourData
{
    QMP::Vector3 hazardPosition{}; // control float 0 to 2 (fourth float 0)
    QMP::Vector3 hazardVelocity{}; // control float 3 to 5 (fourth float 0)
    float hazardRadius = 0.0f; // control float 6
    float dodgeImportance = 0.0f; // control float 7
    float unsetFloats0[10] = {0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f}; // not set from parameters

    QMBB_PARAM_TABLE_MEMBERS();
    QMBB_NO_FLAGS(HeadDodgeBehaviourData)
};
QMBB_PLAIN_RECORD(HeadDodgeBehaviourData);

inline constexpr ParamField kHeadDodgeParamFields[] = {
    {ParamSource::controlVector, 0, 1, offsetof(HeadDodgeBehaviourData, hazardPosition)},
    {ParamSource::controlVector, 3, 1, offsetof(HeadDodgeBehaviourData, hazardVelocity)},
    {ParamSource::controlFloat, 6, 1, offsetof(HeadDodgeBehaviourData, hazardRadius)},
    {ParamSource::controlFloat, 7, 1, offsetof(HeadDodgeBehaviourData, dodgeImportance)},
};
QMBB_PARAM_TABLE_READS(HeadDodgeBehaviourData, kHeadDodgeParamFields)

// Hold (behaviour ID 14).
struct alignas(16) HoldBehaviourData
{
    float armEnableAmount[2]{}; // control float 0 to 1
    float pullFraction = 0.0f; // control float 2
    float supportStrength = 0.0f; // control float 3
    uint32_t filterData[4]{}; // control int 2 to 5
    bool holdEnabled = false; // control bool 0
    bool useFilterData = false; // control bool 1
    QMP::Vector3 edgeOutNormal{}; // written by the interface (output control parameter)
    float numHoldingArms = 0.0f; // written by the interface (output control parameter)
    float grabProgress = 0.0f; // written by the interface (output control parameter)
    float holdTime = 0.0f; // written by the interface (output control parameter)
    bool armConstrained[2]{}; // feedback (behaviour output)
    float lyingElevation = 25.0f; // message float 4
    float minVerticalSpeed = 0.8f; // message float 5
    float supportThreshold = 0.65f; // message float 6
    float supportTimerLimit = 0.5f; // message float 7
    float maxFallSpeed = 0.06f; // message float 8
    float maxReachTime = 5.0f; // message float 13
    float probeOffset = 0.3f; // message float 9
    float probeLength = 2.3f; // message float 10
    float maxFloorSlope = 20.0f; // message float 11
    float maxOffSideTime = 1.0f; // message float 12
    float unsetFloats0[1] = {0.0f}; // not set from parameters
    float retryPause = 3.0f; // message float 14
    float distanceTolerance0 = 0.1f; // message float 15
    float angleTolerance0 = 120.0f; // message float 16
    float distanceTolerance1 = 0.25f; // message float 17
    float angleTolerance1 = 160.0f; // message float 18
    int32_t lockedLinearAxes = 7; // message int 7
    int32_t lockedAngularAxes = 7; // message int 8
    float unsetFloats1[3] = {0.0f, 0.0f, 0.0f}; // not set from parameters
    float minHoldTime = 0.1f; // message float 19
    float maxHoldTime = 10.0f; // message float 20
    float releasePause = 0.5f; // message float 21
    float holdPhaseFraction = 0.8f; // message float 22
    float rotationUrgency = 2.0f; // message float 23
    float rotationStrength = 1.0f; // message float 24
    float rotationBlend = 1.0f; // message float 25
    float maxChestDistance = 2.0f; // message float 26
    float minEdgeLength = 0.25f; // message float 27
    float minEdgeAngle = 10.0f; // message float 28
    float maxTiltAngle = 50.0f; // message float 29
    float minMass = 30.0f; // message float 30
    float minVolume = 0.5f; // message float 31
    float minQuality = 0.0f; // message float 32
    float unsetFloats2[4] = {1.0f, 1.0f, 0.25f, 0.5f}; // not set from parameters
    bool probeEnabled = true; // message bool 6
    bool constraintOption1 = false; // message bool 9
    bool constraintOption0 = true; // message bool 10
    bool constraintOption3 = true; // message bool 11
    bool unsetFlags0[2] = {true, false}; // not set from parameters

    QMBB_PARAM_TABLE_MEMBERS();
    // The first count (at most 6) output control parameters.
    void writeOutputs(SR::OutputControlParamSlot* slots, uint32_t count) const;
    QMBB_FLAG_TABLE_MEMBERS();
};
QMBB_PLAIN_RECORD(HoldBehaviourData);

inline constexpr ParamField kHoldParamFields[] = {
    {ParamSource::controlFloat, 0, 2, offsetof(HoldBehaviourData, armEnableAmount)},
    {ParamSource::controlFloat, 2, 1, offsetof(HoldBehaviourData, pullFraction)},
    {ParamSource::controlFloat, 3, 1, offsetof(HoldBehaviourData, supportStrength)},
    {ParamSource::controlInt, 2, 4, offsetof(HoldBehaviourData, filterData)},
    {ParamSource::controlBool, 0, 1, offsetof(HoldBehaviourData, holdEnabled)},
    {ParamSource::controlBool, 1, 1, offsetof(HoldBehaviourData, useFilterData)},
    {ParamSource::messageFloat, 4, 1, offsetof(HoldBehaviourData, lyingElevation)},
    {ParamSource::messageFloat, 5, 1, offsetof(HoldBehaviourData, minVerticalSpeed)},
    {ParamSource::messageFloat, 6, 1, offsetof(HoldBehaviourData, supportThreshold)},
    {ParamSource::messageFloat, 7, 1, offsetof(HoldBehaviourData, supportTimerLimit)},
    {ParamSource::messageFloat, 8, 1, offsetof(HoldBehaviourData, maxFallSpeed)},
    {ParamSource::messageFloat, 13, 1, offsetof(HoldBehaviourData, maxReachTime)},
    {ParamSource::messageFloat, 9, 1, offsetof(HoldBehaviourData, probeOffset)},
    {ParamSource::messageFloat, 10, 1, offsetof(HoldBehaviourData, probeLength)},
    {ParamSource::messageFloat, 11, 1, offsetof(HoldBehaviourData, maxFloorSlope)},
    {ParamSource::messageFloat, 12, 1, offsetof(HoldBehaviourData, maxOffSideTime)},
    {ParamSource::messageFloat, 14, 1, offsetof(HoldBehaviourData, retryPause)},
    {ParamSource::messageFloat, 15, 1, offsetof(HoldBehaviourData, distanceTolerance0)},
    {ParamSource::messageFloat, 16, 1, offsetof(HoldBehaviourData, angleTolerance0)},
    {ParamSource::messageFloat, 17, 1, offsetof(HoldBehaviourData, distanceTolerance1)},
    {ParamSource::messageFloat, 18, 1, offsetof(HoldBehaviourData, angleTolerance1)},
    {ParamSource::messageInt, 7, 1, offsetof(HoldBehaviourData, lockedLinearAxes)},
    {ParamSource::messageInt, 8, 1, offsetof(HoldBehaviourData, lockedAngularAxes)},
    {ParamSource::messageFloat, 19, 1, offsetof(HoldBehaviourData, minHoldTime)},
    {ParamSource::messageFloat, 20, 1, offsetof(HoldBehaviourData, maxHoldTime)},
    {ParamSource::messageFloat, 21, 1, offsetof(HoldBehaviourData, releasePause)},
    {ParamSource::messageFloat, 22, 1, offsetof(HoldBehaviourData, holdPhaseFraction)},
    {ParamSource::messageFloat, 23, 1, offsetof(HoldBehaviourData, rotationUrgency)},
    {ParamSource::messageFloat, 24, 1, offsetof(HoldBehaviourData, rotationStrength)},
    {ParamSource::messageFloat, 25, 1, offsetof(HoldBehaviourData, rotationBlend)},
    {ParamSource::messageFloat, 26, 1, offsetof(HoldBehaviourData, maxChestDistance)},
    {ParamSource::messageFloat, 27, 1, offsetof(HoldBehaviourData, minEdgeLength)},
    {ParamSource::messageFloat, 28, 1, offsetof(HoldBehaviourData, minEdgeAngle)},
    {ParamSource::messageFloat, 29, 1, offsetof(HoldBehaviourData, maxTiltAngle)},
    {ParamSource::messageFloat, 30, 1, offsetof(HoldBehaviourData, minMass)},
    {ParamSource::messageFloat, 31, 1, offsetof(HoldBehaviourData, minVolume)},
    {ParamSource::messageFloat, 32, 1, offsetof(HoldBehaviourData, minQuality)},
    {ParamSource::messageBool, 6, 1, offsetof(HoldBehaviourData, probeEnabled)},
    {ParamSource::messageBool, 9, 1, offsetof(HoldBehaviourData, constraintOption1)},
    {ParamSource::messageBool, 10, 1, offsetof(HoldBehaviourData, constraintOption0)},
    {ParamSource::messageBool, 11, 1, offsetof(HoldBehaviourData, constraintOption3)},
};
QMBB_PARAM_TABLE_READS(HoldBehaviourData, kHoldParamFields)
inline void HoldBehaviourData::writeOutputs(SR::OutputControlParamSlot* slots, uint32_t count) const
{
    writeFloatOutput(slots, count, 0, numHoldingArms);
    writeBoolOutput(slots, count, 1, armConstrained[0]);
    writeBoolOutput(slots, count, 2, armConstrained[1]);
    writeFloatOutput(slots, count, 3, grabProgress);
    writeFloatOutput(slots, count, 4, holdTime);
    writeVectorOutput(slots, count, 5, edgeOutNormal);
}
inline constexpr FlagRun kHoldFlagFields[] = {
    QMBB_FLAG_MEMBER(HoldBehaviourData, holdEnabled),
    QMBB_FLAG_MEMBER(HoldBehaviourData, useFilterData),
    QMBB_FLAG_MEMBER(HoldBehaviourData, armConstrained),
    QMBB_FLAG_MEMBER(HoldBehaviourData, probeEnabled),
    QMBB_FLAG_MEMBER(HoldBehaviourData, constraintOption1),
    QMBB_FLAG_MEMBER(HoldBehaviourData, constraintOption0),
    QMBB_FLAG_MEMBER(HoldBehaviourData, constraintOption3),
    QMBB_FLAG_MEMBER(HoldBehaviourData, unsetFlags0),
};
QMBB_FLAG_TABLE(HoldBehaviourData, kHoldFlagFields)

// HoldAction (behaviour ID 15).
struct alignas(16) HoldActionBehaviourData
{
    QMP::Vector3 edgeStart{}; // control float 1 to 3 (fourth float 0)
    QMP::Vector3 edgeEnd{}; // control float 4 to 6 (fourth float 0)
    QMP::Vector3 edgeNormal{}; // control float 7 to 9 (fourth float 0)
    float edgeQuality = 0.0f; // control float 0
    float pullFraction = 0.0f; // control float 10
    float supportStrength = 0.0f; // control float 11
    float armEnableAmount[2]{}; // control float 12 to 13
    bool holdEnabled = false; // control bool 0
    bool edgeIsLedge = false; // control bool 1
    int32_t edgeObject = 0; // control int 2
    float numHoldingArms = 0.0f; // written by the interface (output control parameter)
    float grabProgress = 0.0f; // written by the interface (output control parameter)
    float holdTime = 0.0f; // written by the interface (output control parameter)
    bool armConstrained[2]{}; // feedback (behaviour output)
    float unsetFloats0[12] = {0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f}; // not set from parameters
    float lyingElevation = 25.0f; // message float 14
    float minVerticalSpeed = 0.8f; // message float 15
    float supportThreshold = 0.65f; // message float 16
    float supportTimerLimit = 0.5f; // message float 17
    float maxFallSpeed = 0.06f; // message float 18
    float maxOffSideTime = 1.0f; // message float 19
    float maxReachTime = 5.0f; // message float 20
    float retryPause = 3.0f; // message float 21
    float distanceTolerance0 = 0.1f; // message float 22
    float angleTolerance0 = 120.0f; // message float 23
    float distanceTolerance1 = 0.25f; // message float 24
    float angleTolerance1 = 160.0f; // message float 25
    int32_t lockedLinearAxes = 7; // message int 3
    int32_t lockedAngularAxes = 7; // message int 4
    float minHoldTime = 0.1f; // message float 26
    float maxHoldTime = 0.0f; // message float 27
    float releasePause = 0.5f; // message float 28
    float holdPhaseFraction = 0.8f; // message float 29
    float rotationUrgency = 2.0f; // message float 30
    float rotationStrength = 1.0f; // message float 31
    float rotationBlend = 1.0f; // message float 32
    float maxChestDistance = 2.0f; // message float 33
    float unsetFloats1[6] = {0.0f, 0.25f, 0.5f, 1.0f, 1.0f, 0.0f}; // not set from parameters
    bool constraintOption1 = false; // message bool 5
    bool unsetFlags0[2] = {false, true}; // not set from parameters
    bool constraintOption3 = true; // message bool 7
    bool constraintOption0 = true; // message bool 6

    QMBB_PARAM_TABLE_MEMBERS();
    // The first count (at most 5) output control parameters.
    void writeOutputs(SR::OutputControlParamSlot* slots, uint32_t count) const;
    QMBB_FLAG_TABLE_MEMBERS();
};
QMBB_PLAIN_RECORD(HoldActionBehaviourData);

inline constexpr ParamField kHoldActionParamFields[] = {
    {ParamSource::controlVector, 1, 1, offsetof(HoldActionBehaviourData, edgeStart)},
    {ParamSource::controlVector, 4, 1, offsetof(HoldActionBehaviourData, edgeEnd)},
    {ParamSource::controlVector, 7, 1, offsetof(HoldActionBehaviourData, edgeNormal)},
    {ParamSource::controlFloat, 0, 1, offsetof(HoldActionBehaviourData, edgeQuality)},
    {ParamSource::controlFloat, 10, 1, offsetof(HoldActionBehaviourData, pullFraction)},
    {ParamSource::controlFloat, 11, 1, offsetof(HoldActionBehaviourData, supportStrength)},
    {ParamSource::controlFloat, 12, 2, offsetof(HoldActionBehaviourData, armEnableAmount)},
    {ParamSource::controlBool, 0, 1, offsetof(HoldActionBehaviourData, holdEnabled)},
    {ParamSource::controlBool, 1, 1, offsetof(HoldActionBehaviourData, edgeIsLedge)},
    {ParamSource::controlInt, 2, 1, offsetof(HoldActionBehaviourData, edgeObject)},
    {ParamSource::messageFloat, 14, 1, offsetof(HoldActionBehaviourData, lyingElevation)},
    {ParamSource::messageFloat, 15, 1, offsetof(HoldActionBehaviourData, minVerticalSpeed)},
    {ParamSource::messageFloat, 16, 1, offsetof(HoldActionBehaviourData, supportThreshold)},
    {ParamSource::messageFloat, 17, 1, offsetof(HoldActionBehaviourData, supportTimerLimit)},
    {ParamSource::messageFloat, 18, 1, offsetof(HoldActionBehaviourData, maxFallSpeed)},
    {ParamSource::messageFloat, 19, 1, offsetof(HoldActionBehaviourData, maxOffSideTime)},
    {ParamSource::messageFloat, 20, 1, offsetof(HoldActionBehaviourData, maxReachTime)},
    {ParamSource::messageFloat, 21, 1, offsetof(HoldActionBehaviourData, retryPause)},
    {ParamSource::messageFloat, 22, 1, offsetof(HoldActionBehaviourData, distanceTolerance0)},
    {ParamSource::messageFloat, 23, 1, offsetof(HoldActionBehaviourData, angleTolerance0)},
    {ParamSource::messageFloat, 24, 1, offsetof(HoldActionBehaviourData, distanceTolerance1)},
    {ParamSource::messageFloat, 25, 1, offsetof(HoldActionBehaviourData, angleTolerance1)},
    {ParamSource::messageInt, 3, 1, offsetof(HoldActionBehaviourData, lockedLinearAxes)},
    {ParamSource::messageInt, 4, 1, offsetof(HoldActionBehaviourData, lockedAngularAxes)},
    {ParamSource::messageFloat, 26, 1, offsetof(HoldActionBehaviourData, minHoldTime)},
    {ParamSource::messageFloat, 27, 1, offsetof(HoldActionBehaviourData, maxHoldTime)},
    {ParamSource::messageFloat, 28, 1, offsetof(HoldActionBehaviourData, releasePause)},
    {ParamSource::messageFloat, 29, 1, offsetof(HoldActionBehaviourData, holdPhaseFraction)},
    {ParamSource::messageFloat, 30, 1, offsetof(HoldActionBehaviourData, rotationUrgency)},
    {ParamSource::messageFloat, 31, 1, offsetof(HoldActionBehaviourData, rotationStrength)},
    {ParamSource::messageFloat, 32, 1, offsetof(HoldActionBehaviourData, rotationBlend)},
    {ParamSource::messageFloat, 33, 1, offsetof(HoldActionBehaviourData, maxChestDistance)},
    {ParamSource::messageBool, 5, 1, offsetof(HoldActionBehaviourData, constraintOption1)},
    {ParamSource::messageBool, 7, 1, offsetof(HoldActionBehaviourData, constraintOption3)},
    {ParamSource::messageBool, 6, 1, offsetof(HoldActionBehaviourData, constraintOption0)},
};
QMBB_PARAM_TABLE_READS(HoldActionBehaviourData, kHoldActionParamFields)
inline void HoldActionBehaviourData::writeOutputs(SR::OutputControlParamSlot* slots, uint32_t count) const
{
    writeFloatOutput(slots, count, 0, numHoldingArms);
    writeBoolOutput(slots, count, 1, armConstrained[0]);
    writeBoolOutput(slots, count, 2, armConstrained[1]);
    writeFloatOutput(slots, count, 3, grabProgress);
    writeFloatOutput(slots, count, 4, holdTime);
}
inline constexpr FlagRun kHoldActionFlagFields[] = {
    QMBB_FLAG_MEMBER(HoldActionBehaviourData, holdEnabled),
    QMBB_FLAG_MEMBER(HoldActionBehaviourData, edgeIsLedge),
    QMBB_FLAG_MEMBER(HoldActionBehaviourData, armConstrained),
    QMBB_FLAG_MEMBER(HoldActionBehaviourData, constraintOption1),
    QMBB_FLAG_MEMBER(HoldActionBehaviourData, unsetFlags0),
    QMBB_FLAG_MEMBER(HoldActionBehaviourData, constraintOption3),
    QMBB_FLAG_MEMBER(HoldActionBehaviourData, constraintOption0),
};
QMBB_FLAG_TABLE(HoldActionBehaviourData, kHoldActionFlagFields)

// IdleAwake (behaviour ID 16).
struct alignas(16) IdleAwakeBehaviourData
{
    float lookRequestScale = 0.0f; // control float 0
    BodyPoseData pose{}; // animation input 0; limbWeights from message float 15 to 20
    float swayPositive0 = 0.0f; // message float 1
    float swayNegative0 = 0.0f; // message float 2
    float swayNegative1 = 0.0f; // message float 3
    float swayPositive1 = 0.0f; // message float 4
    float swayInterval = 0.0f; // message float 5
    float swaySmoothingTime = 0.0f; // message float 6
    float lookInterval = 1.0f; // message float 7
    float lookAngleRangeA = 30.0f; // message float 8
    float lookAngleRangeB = 90.0f; // message float 9
    float lookWeightStanding = 0.5f; // message float 10
    float lookWeightLying = 1.0f; // message float 11
    float lookSmoothingTime = 0.5f; // message float 12
    float lookDistance = 5.0f; // message float 13
    float lookHeight = -0.8f; // message float 14
    float unsetFloats0[1] = {0.25f}; // not set from parameters
    float poseLimbWeightCopy[6] = {1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f}; // message float 15 to 20

    QMBB_PARAM_TABLE_MEMBERS();
    static constexpr uint32_t kNumPoses = 1;
    BodyPoseData* poseRecord(uint32_t i) { return i == 0 ? &pose : nullptr; }
    QMBB_NO_FLAGS(IdleAwakeBehaviourData)
};
QMBB_PLAIN_RECORD(IdleAwakeBehaviourData);

inline constexpr ParamField kIdleAwakeParamFields[] = {
    {ParamSource::controlFloat, 0, 1, offsetof(IdleAwakeBehaviourData, lookRequestScale)},
    {ParamSource::messageFloat, 15, 6, offsetof(IdleAwakeBehaviourData, pose) + offsetof(BodyPoseData, limbWeights)},
    {ParamSource::messageFloat, 1, 1, offsetof(IdleAwakeBehaviourData, swayPositive0)},
    {ParamSource::messageFloat, 2, 1, offsetof(IdleAwakeBehaviourData, swayNegative0)},
    {ParamSource::messageFloat, 3, 1, offsetof(IdleAwakeBehaviourData, swayNegative1)},
    {ParamSource::messageFloat, 4, 1, offsetof(IdleAwakeBehaviourData, swayPositive1)},
    {ParamSource::messageFloat, 5, 1, offsetof(IdleAwakeBehaviourData, swayInterval)},
    {ParamSource::messageFloat, 6, 1, offsetof(IdleAwakeBehaviourData, swaySmoothingTime)},
    {ParamSource::messageFloat, 7, 1, offsetof(IdleAwakeBehaviourData, lookInterval)},
    {ParamSource::messageFloat, 8, 1, offsetof(IdleAwakeBehaviourData, lookAngleRangeA)},
    {ParamSource::messageFloat, 9, 1, offsetof(IdleAwakeBehaviourData, lookAngleRangeB)},
    {ParamSource::messageFloat, 10, 1, offsetof(IdleAwakeBehaviourData, lookWeightStanding)},
    {ParamSource::messageFloat, 11, 1, offsetof(IdleAwakeBehaviourData, lookWeightLying)},
    {ParamSource::messageFloat, 12, 1, offsetof(IdleAwakeBehaviourData, lookSmoothingTime)},
    {ParamSource::messageFloat, 13, 1, offsetof(IdleAwakeBehaviourData, lookDistance)},
    {ParamSource::messageFloat, 14, 1, offsetof(IdleAwakeBehaviourData, lookHeight)},
    {ParamSource::messageFloat, 15, 6, offsetof(IdleAwakeBehaviourData, poseLimbWeightCopy)},
};
QMBB_PARAM_TABLE_READS(IdleAwakeBehaviourData, kIdleAwakeParamFields)

// LegsPedal (behaviour ID 17).
struct alignas(16) LegsPedalBehaviourData
{
    QMP::Vector3 spinVelocity{}; // control float 0 to 2 (fourth float 0)
    float spinResponseTime = 0.0f; // control float 3
    float spinWeight[2]{}; // control float 4 to 5
    float unsetFloats0[4] = {0.0f, 0.0f, 90.0f, 0.0f}; // not set from parameters
    float spinFrequency = 3.0f; // message float 6
    float spinParam0 = 0.4f; // message float 7
    float spinAmount[2] = {1.0f, 1.0f}; // message float 8 to 9
    float spinParam1 = 1.0f; // message float 10
    float spinParam2 = 1.0f; // message float 11
    float spinParam3 = 1.0f; // message float 12
    float swingAmount[2] = {0.0f, 0.0f}; // message float 13 to 14
    float swingTimeLimit = 0.8f; // message float 15
    float unsetFloats1[3] = {0.8f, 1.0f, 1.0f}; // not set from parameters
    bool spinParamFlag = true; // message bool 0
    bool spinInBodyFrame = true; // message bool 1

    QMBB_PARAM_TABLE_MEMBERS();
    QMBB_FLAG_TABLE_MEMBERS();
};
QMBB_PLAIN_RECORD(LegsPedalBehaviourData);

inline constexpr ParamField kLegsPedalParamFields[] = {
    {ParamSource::controlVector, 0, 1, offsetof(LegsPedalBehaviourData, spinVelocity)},
    {ParamSource::controlFloat, 3, 1, offsetof(LegsPedalBehaviourData, spinResponseTime)},
    {ParamSource::controlFloat, 4, 2, offsetof(LegsPedalBehaviourData, spinWeight)},
    {ParamSource::messageFloat, 6, 1, offsetof(LegsPedalBehaviourData, spinFrequency)},
    {ParamSource::messageFloat, 7, 1, offsetof(LegsPedalBehaviourData, spinParam0)},
    {ParamSource::messageFloat, 8, 2, offsetof(LegsPedalBehaviourData, spinAmount)},
    {ParamSource::messageFloat, 10, 1, offsetof(LegsPedalBehaviourData, spinParam1)},
    {ParamSource::messageFloat, 11, 1, offsetof(LegsPedalBehaviourData, spinParam2)},
    {ParamSource::messageFloat, 12, 1, offsetof(LegsPedalBehaviourData, spinParam3)},
    {ParamSource::messageFloat, 13, 2, offsetof(LegsPedalBehaviourData, swingAmount)},
    {ParamSource::messageFloat, 15, 1, offsetof(LegsPedalBehaviourData, swingTimeLimit)},
    {ParamSource::messageBool, 0, 1, offsetof(LegsPedalBehaviourData, spinParamFlag)},
    {ParamSource::messageBool, 1, 1, offsetof(LegsPedalBehaviourData, spinInBodyFrame)},
};
QMBB_PARAM_TABLE_READS(LegsPedalBehaviourData, kLegsPedalParamFields)
inline constexpr FlagRun kLegsPedalFlagFields[] = {
    QMBB_FLAG_MEMBER(LegsPedalBehaviourData, spinParamFlag),
    QMBB_FLAG_MEMBER(LegsPedalBehaviourData, spinInBodyFrame),
};
QMBB_FLAG_TABLE(LegsPedalBehaviourData, kLegsPedalFlagFields)

// Look (behaviour ID 18).
struct alignas(16) LookBehaviourData
{
    QMP::Vector3 lookPosition{}; // control float 0 to 2 (fourth float 0)
    float lookWeight = 0.0f; // control float 3
    float lookImportance = 0.0f; // control float 4
    float unsetFloats0[6] = {0.0f, 0.0f, 0.0f, 0.0f, 0.2f, 1.0f}; // not set from parameters

    QMBB_PARAM_TABLE_MEMBERS();
    QMBB_NO_FLAGS(LookBehaviourData)
};
QMBB_PLAIN_RECORD(LookBehaviourData);

inline constexpr ParamField kLookParamFields[] = {
    {ParamSource::controlVector, 0, 1, offsetof(LookBehaviourData, lookPosition)},
    {ParamSource::controlFloat, 3, 1, offsetof(LookBehaviourData, lookWeight)},
    {ParamSource::controlFloat, 4, 1, offsetof(LookBehaviourData, lookImportance)},
};
QMBB_PARAM_TABLE_READS(LookBehaviourData, kLookParamFields)

// Observe (behaviour ID 19).
struct alignas(16) ObserveBehaviourData
{
    float controlFloat0 = 0.0f; // control float 0
    float messageFloat1 = 1.5f; // message float 1
    float messageFloat2 = 8.0f; // message float 2
    float messageFloat3 = 4.0f; // message float 3
    float messageFloat4 = 4.0f; // message float 4
    float messageFloat5 = 0.1f; // message float 5
    float messageFloat6 = 0.5f; // message float 6
    float messageFloat7 = 0.5f; // message float 7
    float outputValue0 = 1.0f; // output control parameter 0

    QMBB_PARAM_TABLE_MEMBERS();
    // The first count (at most 1) output control parameters.
    void writeOutputs(SR::OutputControlParamSlot* slots, uint32_t count) const;
    QMBB_NO_FLAGS(ObserveBehaviourData)
};
QMBB_PLAIN_RECORD(ObserveBehaviourData);

inline constexpr ParamField kObserveParamFields[] = {
    {ParamSource::controlFloat, 0, 1, offsetof(ObserveBehaviourData, controlFloat0)},
    {ParamSource::messageFloat, 1, 1, offsetof(ObserveBehaviourData, messageFloat1)},
    {ParamSource::messageFloat, 2, 1, offsetof(ObserveBehaviourData, messageFloat2)},
    {ParamSource::messageFloat, 3, 1, offsetof(ObserveBehaviourData, messageFloat3)},
    {ParamSource::messageFloat, 4, 1, offsetof(ObserveBehaviourData, messageFloat4)},
    {ParamSource::messageFloat, 5, 1, offsetof(ObserveBehaviourData, messageFloat5)},
    {ParamSource::messageFloat, 6, 1, offsetof(ObserveBehaviourData, messageFloat6)},
    {ParamSource::messageFloat, 7, 1, offsetof(ObserveBehaviourData, messageFloat7)},
};
QMBB_PARAM_TABLE_READS(ObserveBehaviourData, kObserveParamFields)
inline void ObserveBehaviourData::writeOutputs(SR::OutputControlParamSlot* slots, uint32_t count) const
{
    writeFloatOutput(slots, count, 0, outputValue0);
}

// Protect (behaviour ID 20).
struct alignas(16) ProtectBehaviourData
{
    int32_t controlInt1 = 0; // control int 1
    int32_t controlInt2 = 0; // control int 2
    int32_t controlInt3 = 0; // control int 3
    int32_t controlInt4 = 0; // control int 4
    bool controlBool0 = false; // control bool 0
    float messageFloat0 = 1.0f; // message float 0
    float messageFloat1 = 1.0f; // message float 1
    float messageFloat2 = 1.0f; // message float 2
    float messageFloat3 = 1.0f; // message float 3
    float messageFloat4 = 1.0f; // message float 4
    float messageFloat5 = 1.0f; // message float 5
    float messageFloat6 = 1.0f; // message float 6
    float messageFloat7 = 0.5f; // message float 7
    float messageFloat8 = 0.75f; // message float 8
    float messageFloat9 = 1.0f; // message float 9
    float messageFloat10 = 0.5f; // message float 10
    float messageFloat11 = 0.25f; // message float 11
    float messageFloat12 = 0.75f; // message float 12
    float messageFloat13 = 0.3f; // message float 13
    float messageFloat14 = 1.0f; // message float 14
    float unsetFloats0[4] = {0.0f, 0.0f, 0.0f, 0.0f}; // not set from parameters
    bool unsetFlags0[1] = {false}; // not set from parameters

    QMBB_PARAM_TABLE_MEMBERS();
    QMBB_FLAG_TABLE_MEMBERS();
};
QMBB_PLAIN_RECORD(ProtectBehaviourData);

inline constexpr ParamField kProtectParamFields[] = {
    {ParamSource::controlInt, 1, 1, offsetof(ProtectBehaviourData, controlInt1)},
    {ParamSource::controlInt, 2, 1, offsetof(ProtectBehaviourData, controlInt2)},
    {ParamSource::controlInt, 3, 1, offsetof(ProtectBehaviourData, controlInt3)},
    {ParamSource::controlInt, 4, 1, offsetof(ProtectBehaviourData, controlInt4)},
    {ParamSource::controlBool, 0, 1, offsetof(ProtectBehaviourData, controlBool0)},
    {ParamSource::messageFloat, 0, 1, offsetof(ProtectBehaviourData, messageFloat0)},
    {ParamSource::messageFloat, 1, 1, offsetof(ProtectBehaviourData, messageFloat1)},
    {ParamSource::messageFloat, 2, 1, offsetof(ProtectBehaviourData, messageFloat2)},
    {ParamSource::messageFloat, 3, 1, offsetof(ProtectBehaviourData, messageFloat3)},
    {ParamSource::messageFloat, 4, 1, offsetof(ProtectBehaviourData, messageFloat4)},
    {ParamSource::messageFloat, 5, 1, offsetof(ProtectBehaviourData, messageFloat5)},
    {ParamSource::messageFloat, 6, 1, offsetof(ProtectBehaviourData, messageFloat6)},
    {ParamSource::messageFloat, 7, 1, offsetof(ProtectBehaviourData, messageFloat7)},
    {ParamSource::messageFloat, 8, 1, offsetof(ProtectBehaviourData, messageFloat8)},
    {ParamSource::messageFloat, 9, 1, offsetof(ProtectBehaviourData, messageFloat9)},
    {ParamSource::messageFloat, 10, 1, offsetof(ProtectBehaviourData, messageFloat10)},
    {ParamSource::messageFloat, 11, 1, offsetof(ProtectBehaviourData, messageFloat11)},
    {ParamSource::messageFloat, 12, 1, offsetof(ProtectBehaviourData, messageFloat12)},
    {ParamSource::messageFloat, 13, 1, offsetof(ProtectBehaviourData, messageFloat13)},
    {ParamSource::messageFloat, 14, 1, offsetof(ProtectBehaviourData, messageFloat14)},
};
QMBB_PARAM_TABLE_READS(ProtectBehaviourData, kProtectParamFields)
inline constexpr FlagRun kProtectFlagFields[] = {
    QMBB_FLAG_MEMBER(ProtectBehaviourData, controlBool0),
    QMBB_FLAG_MEMBER(ProtectBehaviourData, unsetFlags0),
};
QMBB_FLAG_TABLE(ProtectBehaviourData, kProtectFlagFields)

// ReachForBody (behaviour ID 21).
struct alignas(16) ReachForBodyBehaviourData
{
    float controlFloat4 = 0.0f; // control float 4
    float controlFloat5 = 0.0f; // control float 5
    float controlFloat6 = 0.0f; // control float 6
    float controlFloat7 = 0.0f; // control float 7
    float controlFloat8 = 0.0f; // control float 8
    float controlFloat9 = 0.0f; // control float 9
    float controlFloat10 = 0.0f; // control float 10
    float controlFloat11 = 0.0f; // control float 11
    float controlFloat12 = 0.0f; // control float 12
    float controlFloat13 = 0.0f; // control float 13
    float controlFloat14 = 0.0f; // control float 14
    float controlFloat15 = 0.0f; // control float 15
    float controlFloat0 = 0.0f; // control float 0
    float controlFloat1 = 0.0f; // control float 1
    float controlFloat2 = 0.0f; // control float 2
    float controlFloat3 = 0.0f; // control float 3
    int32_t controlInt2 = 0; // control int 2
    int32_t controlInt3 = 0; // control int 3
    int32_t controlInt4 = 0; // control int 4
    int32_t controlInt5 = 0; // control int 5
    bool controlBool0 = false; // control bool 0
    bool controlBool1 = false; // control bool 1
    BodyPoseData pose{}; // animation input 0; limbWeights from message float 32 to 37
    float unsetFloats0[16] = {0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f}; // not set from parameters
    float messageFloat16 = 1.0f; // message float 16
    float messageFloat17 = 1.0f; // message float 17
    float messageFloat18 = 1.0f; // message float 18
    float messageFloat19 = 1.0f; // message float 19
    float messageFloat20 = 5.0f; // message float 20
    float messageFloat21 = 5.0f; // message float 21
    float messageFloat22 = 2.0f; // message float 22
    float messageFloat23 = 2.0f; // message float 23
    float messageFloat24 = 0.15f; // message float 24
    float messageFloat25 = 0.15f; // message float 25
    float messageFloat26 = 2.0f; // message float 26
    float messageFloat27 = 2.0f; // message float 27
    float messageFloat28 = 1.0f; // message float 28
    float messageFloat29 = 1.0f; // message float 29
    int32_t messageInt6 = -1; // message int 6
    float messageFloat30 = 0.01f; // message float 30
    float messageFloat31 = 0.01f; // message float 31
    float unsetFloats1[4] = {1.0f, 1.0f, 20.0f, 20.0f}; // not set from parameters
    int32_t unsetInts0[4] = {-1, -1, -1, -1}; // not set from parameters
    float messageFloat32 = 1.0f; // message float 32
    float messageFloat33 = 1.0f; // message float 33
    float messageFloat34 = 1.0f; // message float 34
    float messageFloat35 = 1.0f; // message float 35
    float messageFloat36 = 1.0f; // message float 36
    float messageFloat37 = 1.0f; // message float 37
    bool unsetFlags0[2] = {false, false}; // not set from parameters

    QMBB_PARAM_TABLE_MEMBERS();
    static constexpr uint32_t kNumPoses = 1;
    BodyPoseData* poseRecord(uint32_t i) { return i == 0 ? &pose : nullptr; }
    QMBB_FLAG_TABLE_MEMBERS();
};
QMBB_PLAIN_RECORD(ReachForBodyBehaviourData);

inline constexpr ParamField kReachForBodyParamFields[] = {
    {ParamSource::controlFloat, 4, 1, offsetof(ReachForBodyBehaviourData, controlFloat4)},
    {ParamSource::controlFloat, 5, 1, offsetof(ReachForBodyBehaviourData, controlFloat5)},
    {ParamSource::controlFloat, 6, 1, offsetof(ReachForBodyBehaviourData, controlFloat6)},
    {ParamSource::controlFloat, 7, 1, offsetof(ReachForBodyBehaviourData, controlFloat7)},
    {ParamSource::controlFloat, 8, 1, offsetof(ReachForBodyBehaviourData, controlFloat8)},
    {ParamSource::controlFloat, 9, 1, offsetof(ReachForBodyBehaviourData, controlFloat9)},
    {ParamSource::controlFloat, 10, 1, offsetof(ReachForBodyBehaviourData, controlFloat10)},
    {ParamSource::controlFloat, 11, 1, offsetof(ReachForBodyBehaviourData, controlFloat11)},
    {ParamSource::controlFloat, 12, 1, offsetof(ReachForBodyBehaviourData, controlFloat12)},
    {ParamSource::controlFloat, 13, 1, offsetof(ReachForBodyBehaviourData, controlFloat13)},
    {ParamSource::controlFloat, 14, 1, offsetof(ReachForBodyBehaviourData, controlFloat14)},
    {ParamSource::controlFloat, 15, 1, offsetof(ReachForBodyBehaviourData, controlFloat15)},
    {ParamSource::controlFloat, 0, 1, offsetof(ReachForBodyBehaviourData, controlFloat0)},
    {ParamSource::controlFloat, 1, 1, offsetof(ReachForBodyBehaviourData, controlFloat1)},
    {ParamSource::controlFloat, 2, 1, offsetof(ReachForBodyBehaviourData, controlFloat2)},
    {ParamSource::controlFloat, 3, 1, offsetof(ReachForBodyBehaviourData, controlFloat3)},
    {ParamSource::controlInt, 2, 1, offsetof(ReachForBodyBehaviourData, controlInt2)},
    {ParamSource::controlInt, 3, 1, offsetof(ReachForBodyBehaviourData, controlInt3)},
    {ParamSource::controlInt, 4, 1, offsetof(ReachForBodyBehaviourData, controlInt4)},
    {ParamSource::controlInt, 5, 1, offsetof(ReachForBodyBehaviourData, controlInt5)},
    {ParamSource::controlBool, 0, 1, offsetof(ReachForBodyBehaviourData, controlBool0)},
    {ParamSource::controlBool, 1, 1, offsetof(ReachForBodyBehaviourData, controlBool1)},
    {ParamSource::messageFloat, 32, 6, offsetof(ReachForBodyBehaviourData, pose) + offsetof(BodyPoseData, limbWeights)},
    {ParamSource::messageFloat, 16, 1, offsetof(ReachForBodyBehaviourData, messageFloat16)},
    {ParamSource::messageFloat, 17, 1, offsetof(ReachForBodyBehaviourData, messageFloat17)},
    {ParamSource::messageFloat, 18, 1, offsetof(ReachForBodyBehaviourData, messageFloat18)},
    {ParamSource::messageFloat, 19, 1, offsetof(ReachForBodyBehaviourData, messageFloat19)},
    {ParamSource::messageFloat, 20, 1, offsetof(ReachForBodyBehaviourData, messageFloat20)},
    {ParamSource::messageFloat, 21, 1, offsetof(ReachForBodyBehaviourData, messageFloat21)},
    {ParamSource::messageFloat, 22, 1, offsetof(ReachForBodyBehaviourData, messageFloat22)},
    {ParamSource::messageFloat, 23, 1, offsetof(ReachForBodyBehaviourData, messageFloat23)},
    {ParamSource::messageFloat, 24, 1, offsetof(ReachForBodyBehaviourData, messageFloat24)},
    {ParamSource::messageFloat, 25, 1, offsetof(ReachForBodyBehaviourData, messageFloat25)},
    {ParamSource::messageFloat, 26, 1, offsetof(ReachForBodyBehaviourData, messageFloat26)},
    {ParamSource::messageFloat, 27, 1, offsetof(ReachForBodyBehaviourData, messageFloat27)},
    {ParamSource::messageFloat, 28, 1, offsetof(ReachForBodyBehaviourData, messageFloat28)},
    {ParamSource::messageFloat, 29, 1, offsetof(ReachForBodyBehaviourData, messageFloat29)},
    {ParamSource::messageInt, 6, 1, offsetof(ReachForBodyBehaviourData, messageInt6)},
    {ParamSource::messageFloat, 30, 1, offsetof(ReachForBodyBehaviourData, messageFloat30)},
    {ParamSource::messageFloat, 31, 1, offsetof(ReachForBodyBehaviourData, messageFloat31)},
    {ParamSource::messageFloat, 32, 1, offsetof(ReachForBodyBehaviourData, messageFloat32)},
    {ParamSource::messageFloat, 33, 1, offsetof(ReachForBodyBehaviourData, messageFloat33)},
    {ParamSource::messageFloat, 34, 1, offsetof(ReachForBodyBehaviourData, messageFloat34)},
    {ParamSource::messageFloat, 35, 1, offsetof(ReachForBodyBehaviourData, messageFloat35)},
    {ParamSource::messageFloat, 36, 1, offsetof(ReachForBodyBehaviourData, messageFloat36)},
    {ParamSource::messageFloat, 37, 1, offsetof(ReachForBodyBehaviourData, messageFloat37)},
};
QMBB_PARAM_TABLE_READS(ReachForBodyBehaviourData, kReachForBodyParamFields)
inline constexpr FlagRun kReachForBodyFlagFields[] = {
    QMBB_FLAG_MEMBER(ReachForBodyBehaviourData, controlBool0),
    QMBB_FLAG_MEMBER(ReachForBodyBehaviourData, controlBool1),
    QMBB_FLAG_MEMBER(ReachForBodyBehaviourData, unsetFlags0),
};
QMBB_FLAG_TABLE(ReachForBodyBehaviourData, kReachForBodyFlagFields)

// ReachForWorld (behaviour ID 22).
struct alignas(16) ReachForWorldBehaviourData
{
    float controlFloat4 = 0.0f; // control float 4
    float controlFloat5 = 0.0f; // control float 5
    float controlFloat6 = 0.0f; // control float 6
    float controlFloat7 = 0.0f; // control float 7
    float controlFloat8 = 0.0f; // control float 8
    float controlFloat9 = 0.0f; // control float 9
    float controlFloat10 = 0.0f; // control float 10
    float controlFloat11 = 0.0f; // control float 11
    float controlFloat12 = 0.0f; // control float 12
    float controlFloat13 = 0.0f; // control float 13
    float controlFloat14 = 0.0f; // control float 14
    float controlFloat15 = 0.0f; // control float 15
    float controlFloat0 = 0.0f; // control float 0
    float controlFloat1 = 0.0f; // control float 1
    float controlFloat2 = 0.0f; // control float 2
    float controlFloat3 = 0.0f; // control float 3
    float controlFloat16 = 0.0f; // control float 16
    float controlFloat17 = 0.0f; // control float 17
    float controlFloat18 = 0.0f; // control float 18
    float controlFloat19 = 0.0f; // control float 19
    float controlFloat20 = 0.0f; // control float 20
    float controlFloat21 = 0.0f; // control float 21
    float controlFloat22 = 0.0f; // control float 22
    float controlFloat23 = 0.0f; // control float 23
    float unsetFloats0[16] = {0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f}; // not set from parameters
    float messageFloat24 = 1.0f; // message float 24
    float messageFloat25 = 1.0f; // message float 25
    float messageFloat26 = 0.0f; // message float 26
    float messageFloat27 = 0.0f; // message float 27
    float messageFloat28 = 1.0f; // message float 28
    float messageFloat29 = 1.0f; // message float 29
    float messageFloat30 = -2.0f; // message float 30
    float messageFloat31 = -2.0f; // message float 31
    float messageFloat32 = 1.0f; // message float 32
    float messageFloat33 = 1.0f; // message float 33
    float messageFloat34 = 0.0f; // message float 34
    float messageFloat35 = 0.0f; // message float 35
    float messageFloat36 = 0.0f; // message float 36
    float messageFloat37 = 0.0f; // message float 37
    float messageFloat38 = 0.0f; // message float 38
    float messageFloat39 = 0.0f; // message float 39
    float messageFloat40 = 0.0f; // message float 40
    float messageFloat41 = 0.0f; // message float 41
    float messageFloat42 = 0.0f; // message float 42
    float messageFloat43 = 0.0f; // message float 43
    float unsetFloats1[12] = {0.0f, 0.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f}; // not set from parameters
    bool messageBool0 = false; // message bool 0
    bool messageBool1 = false; // message bool 1
    bool messageBool2 = false; // message bool 2
    bool messageBool3 = false; // message bool 3

    QMBB_PARAM_TABLE_MEMBERS();
    QMBB_FLAG_TABLE_MEMBERS();
};
QMBB_PLAIN_RECORD(ReachForWorldBehaviourData);

inline constexpr ParamField kReachForWorldParamFields[] = {
    {ParamSource::controlFloat, 4, 1, offsetof(ReachForWorldBehaviourData, controlFloat4)},
    {ParamSource::controlFloat, 5, 1, offsetof(ReachForWorldBehaviourData, controlFloat5)},
    {ParamSource::controlFloat, 6, 1, offsetof(ReachForWorldBehaviourData, controlFloat6)},
    {ParamSource::controlFloat, 7, 1, offsetof(ReachForWorldBehaviourData, controlFloat7)},
    {ParamSource::controlFloat, 8, 1, offsetof(ReachForWorldBehaviourData, controlFloat8)},
    {ParamSource::controlFloat, 9, 1, offsetof(ReachForWorldBehaviourData, controlFloat9)},
    {ParamSource::controlFloat, 10, 1, offsetof(ReachForWorldBehaviourData, controlFloat10)},
    {ParamSource::controlFloat, 11, 1, offsetof(ReachForWorldBehaviourData, controlFloat11)},
    {ParamSource::controlFloat, 12, 1, offsetof(ReachForWorldBehaviourData, controlFloat12)},
    {ParamSource::controlFloat, 13, 1, offsetof(ReachForWorldBehaviourData, controlFloat13)},
    {ParamSource::controlFloat, 14, 1, offsetof(ReachForWorldBehaviourData, controlFloat14)},
    {ParamSource::controlFloat, 15, 1, offsetof(ReachForWorldBehaviourData, controlFloat15)},
    {ParamSource::controlFloat, 0, 1, offsetof(ReachForWorldBehaviourData, controlFloat0)},
    {ParamSource::controlFloat, 1, 1, offsetof(ReachForWorldBehaviourData, controlFloat1)},
    {ParamSource::controlFloat, 2, 1, offsetof(ReachForWorldBehaviourData, controlFloat2)},
    {ParamSource::controlFloat, 3, 1, offsetof(ReachForWorldBehaviourData, controlFloat3)},
    {ParamSource::controlFloat, 16, 1, offsetof(ReachForWorldBehaviourData, controlFloat16)},
    {ParamSource::controlFloat, 17, 1, offsetof(ReachForWorldBehaviourData, controlFloat17)},
    {ParamSource::controlFloat, 18, 1, offsetof(ReachForWorldBehaviourData, controlFloat18)},
    {ParamSource::controlFloat, 19, 1, offsetof(ReachForWorldBehaviourData, controlFloat19)},
    {ParamSource::controlFloat, 20, 1, offsetof(ReachForWorldBehaviourData, controlFloat20)},
    {ParamSource::controlFloat, 21, 1, offsetof(ReachForWorldBehaviourData, controlFloat21)},
    {ParamSource::controlFloat, 22, 1, offsetof(ReachForWorldBehaviourData, controlFloat22)},
    {ParamSource::controlFloat, 23, 1, offsetof(ReachForWorldBehaviourData, controlFloat23)},
    {ParamSource::messageFloat, 24, 1, offsetof(ReachForWorldBehaviourData, messageFloat24)},
    {ParamSource::messageFloat, 25, 1, offsetof(ReachForWorldBehaviourData, messageFloat25)},
    {ParamSource::messageFloat, 26, 1, offsetof(ReachForWorldBehaviourData, messageFloat26)},
    {ParamSource::messageFloat, 27, 1, offsetof(ReachForWorldBehaviourData, messageFloat27)},
    {ParamSource::messageFloat, 28, 1, offsetof(ReachForWorldBehaviourData, messageFloat28)},
    {ParamSource::messageFloat, 29, 1, offsetof(ReachForWorldBehaviourData, messageFloat29)},
    {ParamSource::messageFloat, 30, 1, offsetof(ReachForWorldBehaviourData, messageFloat30)},
    {ParamSource::messageFloat, 31, 1, offsetof(ReachForWorldBehaviourData, messageFloat31)},
    {ParamSource::messageFloat, 32, 1, offsetof(ReachForWorldBehaviourData, messageFloat32)},
    {ParamSource::messageFloat, 33, 1, offsetof(ReachForWorldBehaviourData, messageFloat33)},
    {ParamSource::messageFloat, 34, 1, offsetof(ReachForWorldBehaviourData, messageFloat34)},
    {ParamSource::messageFloat, 35, 1, offsetof(ReachForWorldBehaviourData, messageFloat35)},
    {ParamSource::messageFloat, 36, 1, offsetof(ReachForWorldBehaviourData, messageFloat36)},
    {ParamSource::messageFloat, 37, 1, offsetof(ReachForWorldBehaviourData, messageFloat37)},
    {ParamSource::messageFloat, 38, 1, offsetof(ReachForWorldBehaviourData, messageFloat38)},
    {ParamSource::messageFloat, 39, 1, offsetof(ReachForWorldBehaviourData, messageFloat39)},
    {ParamSource::messageFloat, 40, 1, offsetof(ReachForWorldBehaviourData, messageFloat40)},
    {ParamSource::messageFloat, 41, 1, offsetof(ReachForWorldBehaviourData, messageFloat41)},
    {ParamSource::messageFloat, 42, 1, offsetof(ReachForWorldBehaviourData, messageFloat42)},
    {ParamSource::messageFloat, 43, 1, offsetof(ReachForWorldBehaviourData, messageFloat43)},
    {ParamSource::messageBool, 0, 1, offsetof(ReachForWorldBehaviourData, messageBool0)},
    {ParamSource::messageBool, 1, 1, offsetof(ReachForWorldBehaviourData, messageBool1)},
    {ParamSource::messageBool, 2, 1, offsetof(ReachForWorldBehaviourData, messageBool2)},
    {ParamSource::messageBool, 3, 1, offsetof(ReachForWorldBehaviourData, messageBool3)},
};
QMBB_PARAM_TABLE_READS(ReachForWorldBehaviourData, kReachForWorldParamFields)
inline constexpr FlagRun kReachForWorldFlagFields[] = {
    QMBB_FLAG_MEMBER(ReachForWorldBehaviourData, messageBool0),
    QMBB_FLAG_MEMBER(ReachForWorldBehaviourData, messageBool1),
    QMBB_FLAG_MEMBER(ReachForWorldBehaviourData, messageBool2),
    QMBB_FLAG_MEMBER(ReachForWorldBehaviourData, messageBool3),
};
QMBB_FLAG_TABLE(ReachForWorldBehaviourData, kReachForWorldFlagFields)

// Shield (behaviour ID 23).
struct alignas(16) ShieldBehaviourData
{
    float controlFloat0 = 0.0f; // control float 0
    float outputValue0 = 0.0f; // output control parameter 0
    float outputValue1 = 0.0f; // output control parameter 1
    BodyPoseData pose{}; // animation input 0; limbWeights from message float 7 to 12
    float messageFloat1 = 7.0f; // message float 1
    float messageFloat2 = 1.5f; // message float 2
    float messageFloat3 = 6.0f; // message float 3
    float messageFloat4 = 15.0f; // message float 4
    float messageFloat5 = 0.2f; // message float 5
    float messageFloat6 = 1.0f; // message float 6
    float unsetFloats0[1] = {1.0f}; // not set from parameters
    float messageFloat7 = 1.0f; // message float 7
    float messageFloat8 = 1.0f; // message float 8
    float messageFloat9 = 1.0f; // message float 9
    float messageFloat10 = 1.0f; // message float 10
    float messageFloat11 = 1.0f; // message float 11
    float messageFloat12 = 1.0f; // message float 12
    bool messageBool0 = false; // message bool 0

    QMBB_PARAM_TABLE_MEMBERS();
    static constexpr uint32_t kNumPoses = 1;
    BodyPoseData* poseRecord(uint32_t i) { return i == 0 ? &pose : nullptr; }
    // The first count (at most 2) output control parameters.
    void writeOutputs(SR::OutputControlParamSlot* slots, uint32_t count) const;
    QMBB_FLAG_TABLE_MEMBERS();
};
QMBB_PLAIN_RECORD(ShieldBehaviourData);

inline constexpr ParamField kShieldParamFields[] = {
    {ParamSource::controlFloat, 0, 1, offsetof(ShieldBehaviourData, controlFloat0)},
    {ParamSource::messageFloat, 7, 6, offsetof(ShieldBehaviourData, pose) + offsetof(BodyPoseData, limbWeights)},
    {ParamSource::messageFloat, 1, 1, offsetof(ShieldBehaviourData, messageFloat1)},
    {ParamSource::messageFloat, 2, 1, offsetof(ShieldBehaviourData, messageFloat2)},
    {ParamSource::messageFloat, 3, 1, offsetof(ShieldBehaviourData, messageFloat3)},
    {ParamSource::messageFloat, 4, 1, offsetof(ShieldBehaviourData, messageFloat4)},
    {ParamSource::messageFloat, 5, 1, offsetof(ShieldBehaviourData, messageFloat5)},
    {ParamSource::messageFloat, 6, 1, offsetof(ShieldBehaviourData, messageFloat6)},
    {ParamSource::messageFloat, 7, 1, offsetof(ShieldBehaviourData, messageFloat7)},
    {ParamSource::messageFloat, 8, 1, offsetof(ShieldBehaviourData, messageFloat8)},
    {ParamSource::messageFloat, 9, 1, offsetof(ShieldBehaviourData, messageFloat9)},
    {ParamSource::messageFloat, 10, 1, offsetof(ShieldBehaviourData, messageFloat10)},
    {ParamSource::messageFloat, 11, 1, offsetof(ShieldBehaviourData, messageFloat11)},
    {ParamSource::messageFloat, 12, 1, offsetof(ShieldBehaviourData, messageFloat12)},
    {ParamSource::messageBool, 0, 1, offsetof(ShieldBehaviourData, messageBool0)},
};
QMBB_PARAM_TABLE_READS(ShieldBehaviourData, kShieldParamFields)
inline void ShieldBehaviourData::writeOutputs(SR::OutputControlParamSlot* slots, uint32_t count) const
{
    writeFloatOutput(slots, count, 0, outputValue0);
    writeFloatOutput(slots, count, 1, outputValue1);
}
inline constexpr FlagRun kShieldFlagFields[] = {
    QMBB_FLAG_MEMBER(ShieldBehaviourData, messageBool0),
};
QMBB_FLAG_TABLE(ShieldBehaviourData, kShieldFlagFields)

// ShieldAction (behaviour ID 24).
struct alignas(16) ShieldActionBehaviourData
{
    float controlFloat1 = 0.0f; // control float 1
    float controlFloat2 = 0.0f; // control float 2
    float controlFloat3 = 0.0f; // control float 3
    float controlFloat0 = 0.0f; // control float 0
    float controlFloat4 = 0.0f; // control float 4
    float outputValue0 = 0.0f; // output control parameter 0
    BodyPoseData pose{}; // animation input 0; limbWeights from message float 8 to 13
    float unsetFloats0[4] = {0.0f, 0.0f, 0.0f, 0.0f}; // not set from parameters
    float messageFloat5 = 15.0f; // message float 5
    float messageFloat6 = 0.2f; // message float 6
    float messageFloat7 = 1.0f; // message float 7
    float unsetFloats1[2] = {1.0f, 1.0f}; // not set from parameters
    float messageFloat8 = 1.0f; // message float 8
    float messageFloat9 = 1.0f; // message float 9
    float messageFloat10 = 1.0f; // message float 10
    float messageFloat11 = 1.0f; // message float 11
    float messageFloat12 = 1.0f; // message float 12
    float messageFloat13 = 1.0f; // message float 13
    bool messageBool0 = false; // message bool 0

    QMBB_PARAM_TABLE_MEMBERS();
    static constexpr uint32_t kNumPoses = 1;
    BodyPoseData* poseRecord(uint32_t i) { return i == 0 ? &pose : nullptr; }
    // The first count (at most 1) output control parameters.
    void writeOutputs(SR::OutputControlParamSlot* slots, uint32_t count) const;
    QMBB_FLAG_TABLE_MEMBERS();
};
QMBB_PLAIN_RECORD(ShieldActionBehaviourData);

inline constexpr ParamField kShieldActionParamFields[] = {
    {ParamSource::controlFloat, 1, 1, offsetof(ShieldActionBehaviourData, controlFloat1)},
    {ParamSource::controlFloat, 2, 1, offsetof(ShieldActionBehaviourData, controlFloat2)},
    {ParamSource::controlFloat, 3, 1, offsetof(ShieldActionBehaviourData, controlFloat3)},
    {ParamSource::controlFloat, 0, 1, offsetof(ShieldActionBehaviourData, controlFloat0)},
    {ParamSource::controlFloat, 4, 1, offsetof(ShieldActionBehaviourData, controlFloat4)},
    {ParamSource::messageFloat, 8, 6, offsetof(ShieldActionBehaviourData, pose) + offsetof(BodyPoseData, limbWeights)},
    {ParamSource::messageFloat, 5, 1, offsetof(ShieldActionBehaviourData, messageFloat5)},
    {ParamSource::messageFloat, 6, 1, offsetof(ShieldActionBehaviourData, messageFloat6)},
    {ParamSource::messageFloat, 7, 1, offsetof(ShieldActionBehaviourData, messageFloat7)},
    {ParamSource::messageFloat, 8, 1, offsetof(ShieldActionBehaviourData, messageFloat8)},
    {ParamSource::messageFloat, 9, 1, offsetof(ShieldActionBehaviourData, messageFloat9)},
    {ParamSource::messageFloat, 10, 1, offsetof(ShieldActionBehaviourData, messageFloat10)},
    {ParamSource::messageFloat, 11, 1, offsetof(ShieldActionBehaviourData, messageFloat11)},
    {ParamSource::messageFloat, 12, 1, offsetof(ShieldActionBehaviourData, messageFloat12)},
    {ParamSource::messageFloat, 13, 1, offsetof(ShieldActionBehaviourData, messageFloat13)},
    {ParamSource::messageBool, 0, 1, offsetof(ShieldActionBehaviourData, messageBool0)},
};
QMBB_PARAM_TABLE_READS(ShieldActionBehaviourData, kShieldActionParamFields)
inline void ShieldActionBehaviourData::writeOutputs(SR::OutputControlParamSlot* slots, uint32_t count) const
{
    writeFloatOutput(slots, count, 0, outputValue0);
}
inline constexpr FlagRun kShieldActionFlagFields[] = {
    QMBB_FLAG_MEMBER(ShieldActionBehaviourData, messageBool0),
};
QMBB_FLAG_TABLE(ShieldActionBehaviourData, kShieldActionFlagFields)

// Writhe (behaviour ID 25).
struct alignas(16) WritheBehaviourData
{
    float controlFloat0 = 0.0f; // control float 0
    float controlFloat1 = 0.0f; // control float 1
    float controlFloat2 = 0.0f; // control float 2
    float controlFloat3 = 0.0f; // control float 3
    float controlFloat4 = 0.0f; // control float 4
    float controlFloat5 = 0.0f; // control float 5
    BodyPoseData pose{}; // animation input 0; limbWeights from message float 24 to 29
    float messageFloat6 = 1.0f; // message float 6
    float messageFloat7 = 1.0f; // message float 7
    float messageFloat8 = 0.75f; // message float 8
    float messageFloat9 = 0.75f; // message float 9
    float messageFloat10 = 15.0f; // message float 10
    float messageFloat11 = 15.0f; // message float 11
    float messageFloat12 = 1.0f; // message float 12
    float messageFloat13 = 0.75f; // message float 13
    float messageFloat14 = 15.0f; // message float 14
    float messageFloat15 = 1.0f; // message float 15
    float messageFloat16 = 1.0f; // message float 16
    float messageFloat17 = 0.75f; // message float 17
    float messageFloat18 = 0.75f; // message float 18
    float messageFloat19 = 10.0f; // message float 19
    float messageFloat20 = 10.0f; // message float 20
    float messageFloat21 = 1.0f; // message float 21
    float messageFloat22 = 0.75f; // message float 22
    float messageFloat23 = 15.0f; // message float 23
    float unsetFloats0[6] = {1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f}; // not set from parameters
    float messageFloat24 = 1.0f; // message float 24
    float messageFloat25 = 1.0f; // message float 25
    float messageFloat26 = 1.0f; // message float 26
    float messageFloat27 = 1.0f; // message float 27
    float messageFloat28 = 1.0f; // message float 28
    float messageFloat29 = 1.0f; // message float 29
    bool messageBool0 = true; // message bool 0
    bool messageBool1 = true; // message bool 1
    bool messageBool2 = true; // message bool 2
    bool messageBool3 = true; // message bool 3
    bool messageBool4 = true; // message bool 4
    bool messageBool5 = true; // message bool 5

    QMBB_PARAM_TABLE_MEMBERS();
    static constexpr uint32_t kNumPoses = 1;
    BodyPoseData* poseRecord(uint32_t i) { return i == 0 ? &pose : nullptr; }
    QMBB_FLAG_TABLE_MEMBERS();
};
QMBB_PLAIN_RECORD(WritheBehaviourData);

inline constexpr ParamField kWritheParamFields[] = {
    {ParamSource::controlFloat, 0, 1, offsetof(WritheBehaviourData, controlFloat0)},
    {ParamSource::controlFloat, 1, 1, offsetof(WritheBehaviourData, controlFloat1)},
    {ParamSource::controlFloat, 2, 1, offsetof(WritheBehaviourData, controlFloat2)},
    {ParamSource::controlFloat, 3, 1, offsetof(WritheBehaviourData, controlFloat3)},
    {ParamSource::controlFloat, 4, 1, offsetof(WritheBehaviourData, controlFloat4)},
    {ParamSource::controlFloat, 5, 1, offsetof(WritheBehaviourData, controlFloat5)},
    {ParamSource::messageFloat, 24, 6, offsetof(WritheBehaviourData, pose) + offsetof(BodyPoseData, limbWeights)},
    {ParamSource::messageFloat, 6, 1, offsetof(WritheBehaviourData, messageFloat6)},
    {ParamSource::messageFloat, 7, 1, offsetof(WritheBehaviourData, messageFloat7)},
    {ParamSource::messageFloat, 8, 1, offsetof(WritheBehaviourData, messageFloat8)},
    {ParamSource::messageFloat, 9, 1, offsetof(WritheBehaviourData, messageFloat9)},
    {ParamSource::messageFloat, 10, 1, offsetof(WritheBehaviourData, messageFloat10)},
    {ParamSource::messageFloat, 11, 1, offsetof(WritheBehaviourData, messageFloat11)},
    {ParamSource::messageFloat, 12, 1, offsetof(WritheBehaviourData, messageFloat12)},
    {ParamSource::messageFloat, 13, 1, offsetof(WritheBehaviourData, messageFloat13)},
    {ParamSource::messageFloat, 14, 1, offsetof(WritheBehaviourData, messageFloat14)},
    {ParamSource::messageFloat, 15, 1, offsetof(WritheBehaviourData, messageFloat15)},
    {ParamSource::messageFloat, 16, 1, offsetof(WritheBehaviourData, messageFloat16)},
    {ParamSource::messageFloat, 17, 1, offsetof(WritheBehaviourData, messageFloat17)},
    {ParamSource::messageFloat, 18, 1, offsetof(WritheBehaviourData, messageFloat18)},
    {ParamSource::messageFloat, 19, 1, offsetof(WritheBehaviourData, messageFloat19)},
    {ParamSource::messageFloat, 20, 1, offsetof(WritheBehaviourData, messageFloat20)},
    {ParamSource::messageFloat, 21, 1, offsetof(WritheBehaviourData, messageFloat21)},
    {ParamSource::messageFloat, 22, 1, offsetof(WritheBehaviourData, messageFloat22)},
    {ParamSource::messageFloat, 23, 1, offsetof(WritheBehaviourData, messageFloat23)},
    {ParamSource::messageFloat, 24, 1, offsetof(WritheBehaviourData, messageFloat24)},
    {ParamSource::messageFloat, 25, 1, offsetof(WritheBehaviourData, messageFloat25)},
    {ParamSource::messageFloat, 26, 1, offsetof(WritheBehaviourData, messageFloat26)},
    {ParamSource::messageFloat, 27, 1, offsetof(WritheBehaviourData, messageFloat27)},
    {ParamSource::messageFloat, 28, 1, offsetof(WritheBehaviourData, messageFloat28)},
    {ParamSource::messageFloat, 29, 1, offsetof(WritheBehaviourData, messageFloat29)},
    {ParamSource::messageBool, 0, 1, offsetof(WritheBehaviourData, messageBool0)},
    {ParamSource::messageBool, 1, 1, offsetof(WritheBehaviourData, messageBool1)},
    {ParamSource::messageBool, 2, 1, offsetof(WritheBehaviourData, messageBool2)},
    {ParamSource::messageBool, 3, 1, offsetof(WritheBehaviourData, messageBool3)},
    {ParamSource::messageBool, 4, 1, offsetof(WritheBehaviourData, messageBool4)},
    {ParamSource::messageBool, 5, 1, offsetof(WritheBehaviourData, messageBool5)},
};
QMBB_PARAM_TABLE_READS(WritheBehaviourData, kWritheParamFields)
inline constexpr FlagRun kWritheFlagFields[] = {
    QMBB_FLAG_MEMBER(WritheBehaviourData, messageBool0),
    QMBB_FLAG_MEMBER(WritheBehaviourData, messageBool1),
    QMBB_FLAG_MEMBER(WritheBehaviourData, messageBool2),
    QMBB_FLAG_MEMBER(WritheBehaviourData, messageBool3),
    QMBB_FLAG_MEMBER(WritheBehaviourData, messageBool4),
    QMBB_FLAG_MEMBER(WritheBehaviourData, messageBool5),
};
QMBB_FLAG_TABLE(WritheBehaviourData, kWritheFlagFields)

} // namespace QMBipedBehaviours
