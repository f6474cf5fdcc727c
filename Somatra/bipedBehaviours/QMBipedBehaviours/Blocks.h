#pragma once

// The data blocks of the biped network's modules that are copied as whole
// records: into and out of state buffers, and wherever a module passes one
// by value. Members are named by their place (m0, m1, ...) until the module
// logic that fills and reads them names them; kinds, counts and order are
// fixed here. Each block copies member by member (its implicit copy), bools
// as bools, and lists its flag bytes through forEachFlag so that a stored
// block read back from outside is checked before it is taken.

#include "QMBipedBehaviours/BlockFlags.h"
#include "QMBipedBehaviours/HazardBlocks.h"
#include "QMBipedBehaviours/InterfaceBlocks.h"
#include "QMBipedBehaviours/LimbBlocks.h"
#include "QMBipedBehaviours/LimbMotionBlocks.h"
#include "QMBipedBehaviours/ValueTypes.h"

#include <cstddef>
#include <cstdint>

namespace QMBipedBehaviours {

struct alignas(16) BodyPoseData
{
    QMP::Matrix34 limbEndTransforms[6] = {};
    float limbWeights[6] = {};
    float poseWeight = {};

    template <class F>
    static void forEachFlag(size_t base, F&& f)
    {
        forEachFlagOf<decltype(limbEndTransforms)>(base + offsetof(BodyPoseData, limbEndTransforms), f);
        forEachFlagOf<decltype(limbWeights)>(base + offsetof(BodyPoseData, limbWeights), f);
        forEachFlagOf<decltype(poseWeight)>(base + offsetof(BodyPoseData, poseWeight), f);
    }
    static bool validStateBytes(const uint8_t* bytes) { return flagBytesOk<BodyPoseData>(bytes); }
};
static_assert(std::is_trivially_copyable_v<BodyPoseData> && std::is_standard_layout_v<BodyPoseData>);
static_assert(sizeof(BodyPoseData) == 416, "stored layout");

// The stored form of a patch, in its object's frame.
using PatchStoreElement0 = Environment::StoredPatch;

struct alignas(16) PatchStore
{
    PatchStoreElement0 m0[4] = {};
    float m1[6] = {};

    template <class F>
    static void forEachFlag(size_t base, F&& f)
    {
        forEachFlagOf<decltype(m0)>(base + offsetof(PatchStore, m0), f);
        forEachFlagOf<decltype(m1)>(base + offsetof(PatchStore, m1), f);
    }
    static bool validStateBytes(const uint8_t* bytes) { return flagBytesOk<PatchStore>(bytes); }
};
static_assert(std::is_trivially_copyable_v<PatchStore> && std::is_standard_layout_v<PatchStore>);
static_assert(sizeof(PatchStore) == 416, "stored layout");

// Per limb in body order (arms 0 and 1, head, legs 0 and 1, spine).
struct alignas(16) AnimateBehaviourInterfaceData
{
    PoseData cachedPoses[6] = {};
    QMP::Matrix34 previousEndTransforms[6] = {};
    float previousWeights[6] = {};

    // No flag bytes.
    template <class F>
    static void forEachFlag(size_t, F&&)
    {
    }
    static bool validStateBytes(const uint8_t* bytes) { return flagBytesOk<AnimateBehaviourInterfaceData>(bytes); }
};
static_assert(std::is_trivially_copyable_v<AnimateBehaviourInterfaceData> && std::is_standard_layout_v<AnimateBehaviourInterfaceData>);
static_assert(sizeof(AnimateBehaviourInterfaceData) == 1184, "stored layout");

// Per limb in output order (arms 0 and 1, head, spine, legs 0 and 1).
struct alignas(16) AnimateBehaviourInterfaceOutputs
{
    PoseData posesLayer1[6] = {};
    PoseData posesLayer0[6] = {};
    bool poseFlag = {};
    float posesLayer1Importance[6] = {};
    float posesLayer0Importance[6] = {};
    float poseFlagImportance = {};

    template <class F>
    static void forEachFlag(size_t base, F&& f)
    {
        f(base + offsetof(AnimateBehaviourInterfaceOutputs, poseFlag));
    }
    static bool validStateBytes(const uint8_t* bytes) { return flagBytesOk<AnimateBehaviourInterfaceOutputs>(bytes); }
};
static_assert(std::is_trivially_copyable_v<AnimateBehaviourInterfaceOutputs> && std::is_standard_layout_v<AnimateBehaviourInterfaceOutputs>);
static_assert(sizeof(AnimateBehaviourInterfaceOutputs) == 1600, "stored layout");

struct alignas(16) ArmBraceInputs
{
    float m0[12] = {};
    Environment::Patch m1 = {};
    float m2[14] = {};
    float m3[13] = {};
    float m4[7] = {};
    bool m5 = {};
    float m6[8] = {};

    template <class F>
    static void forEachFlag(size_t base, F&& f)
    {
        forEachFlagOf<decltype(m0)>(base + offsetof(ArmBraceInputs, m0), f);
        forEachFlagOf<decltype(m1)>(base + offsetof(ArmBraceInputs, m1), f);
        forEachFlagOf<decltype(m2)>(base + offsetof(ArmBraceInputs, m2), f);
        forEachFlagOf<decltype(m3)>(base + offsetof(ArmBraceInputs, m3), f);
        forEachFlagOf<decltype(m4)>(base + offsetof(ArmBraceInputs, m4), f);
        forEachFlagOf<decltype(m5)>(base + offsetof(ArmBraceInputs, m5), f);
        forEachFlagOf<decltype(m6)>(base + offsetof(ArmBraceInputs, m6), f);
    }
    static bool validStateBytes(const uint8_t* bytes) { return flagBytesOk<ArmBraceInputs>(bytes); }
};
static_assert(std::is_trivially_copyable_v<ArmBraceInputs> && std::is_standard_layout_v<ArmBraceInputs>);
static_assert(sizeof(ArmBraceInputs) == 464, "stored layout");

struct alignas(16) ArmGrabInputs
{
    float m0[23] = {};
    int16_t m1 = {};
    bool m2 = {};
    float m3[22] = {};
    int16_t m4[2] = {};
    bool m5[4] = {};
    float m6[26] = {};
    int16_t m7 = {};
    bool m8[3] = {};
    float m9[11] = {};

    template <class F>
    static void forEachFlag(size_t base, F&& f)
    {
        forEachFlagOf<decltype(m0)>(base + offsetof(ArmGrabInputs, m0), f);
        forEachFlagOf<decltype(m1)>(base + offsetof(ArmGrabInputs, m1), f);
        forEachFlagOf<decltype(m2)>(base + offsetof(ArmGrabInputs, m2), f);
        forEachFlagOf<decltype(m3)>(base + offsetof(ArmGrabInputs, m3), f);
        forEachFlagOf<decltype(m4)>(base + offsetof(ArmGrabInputs, m4), f);
        forEachFlagOf<decltype(m5)>(base + offsetof(ArmGrabInputs, m5), f);
        forEachFlagOf<decltype(m6)>(base + offsetof(ArmGrabInputs, m6), f);
        forEachFlagOf<decltype(m7)>(base + offsetof(ArmGrabInputs, m7), f);
        forEachFlagOf<decltype(m8)>(base + offsetof(ArmGrabInputs, m8), f);
        forEachFlagOf<decltype(m9)>(base + offsetof(ArmGrabInputs, m9), f);
    }
    static bool validStateBytes(const uint8_t* bytes) { return flagBytesOk<ArmGrabInputs>(bytes); }
};
static_assert(std::is_trivially_copyable_v<ArmGrabInputs> && std::is_standard_layout_v<ArmGrabInputs>);
static_assert(sizeof(ArmGrabInputs) == 352, "stored layout");

struct alignas(16) ArmGrabOutputs
{
    LimbControl m0 = {};
    float m1[22] = {};
    int16_t m2[2] = {};
    bool m3[4] = {};
    float m4[17] = {};
    bool m5[4] = {};
    float m6[7] = {};

    template <class F>
    static void forEachFlag(size_t base, F&& f)
    {
        forEachFlagOf<decltype(m0)>(base + offsetof(ArmGrabOutputs, m0), f);
        forEachFlagOf<decltype(m1)>(base + offsetof(ArmGrabOutputs, m1), f);
        forEachFlagOf<decltype(m2)>(base + offsetof(ArmGrabOutputs, m2), f);
        forEachFlagOf<decltype(m3)>(base + offsetof(ArmGrabOutputs, m3), f);
        forEachFlagOf<decltype(m4)>(base + offsetof(ArmGrabOutputs, m4), f);
        forEachFlagOf<decltype(m5)>(base + offsetof(ArmGrabOutputs, m5), f);
        forEachFlagOf<decltype(m6)>(base + offsetof(ArmGrabOutputs, m6), f);
    }
    static bool validStateBytes(const uint8_t* bytes) { return flagBytesOk<ArmGrabOutputs>(bytes); }
};
static_assert(std::is_trivially_copyable_v<ArmGrabOutputs> && std::is_standard_layout_v<ArmGrabOutputs>);
static_assert(sizeof(ArmGrabOutputs) == 448, "stored layout");

struct alignas(16) ArmPoseInputs
{
    PoseData m0[2] = {};
    float m1[2] = {};

    template <class F>
    static void forEachFlag(size_t base, F&& f)
    {
        forEachFlagOf<decltype(m0)>(base + offsetof(ArmPoseInputs, m0), f);
        forEachFlagOf<decltype(m1)>(base + offsetof(ArmPoseInputs, m1), f);
    }
    static bool validStateBytes(const uint8_t* bytes) { return flagBytesOk<ArmPoseInputs>(bytes); }
};
static_assert(std::is_trivially_copyable_v<ArmPoseInputs> && std::is_standard_layout_v<ArmPoseInputs>);
static_assert(sizeof(ArmPoseInputs) == 272, "stored layout");

struct alignas(16) ArmReachForBodyPartData
{
    float m0[62] = {};

    template <class F>
    static void forEachFlag(size_t base, F&& f)
    {
        forEachFlagOf<decltype(m0)>(base + offsetof(ArmReachForBodyPartData, m0), f);
    }
    static bool validStateBytes(const uint8_t* bytes) { return flagBytesOk<ArmReachForBodyPartData>(bytes); }
};
static_assert(std::is_trivially_copyable_v<ArmReachForBodyPartData> && std::is_standard_layout_v<ArmReachForBodyPartData>);
static_assert(sizeof(ArmReachForBodyPartData) == 256, "stored layout");

struct alignas(16) ArmReachForBodyPartFeedbackOutputs
{
    float m0[15] = {};
    float m1[15] = {};
    float m2[11] = {};
    float m3[11] = {};
    float m4[23] = {};

    template <class F>
    static void forEachFlag(size_t base, F&& f)
    {
        forEachFlagOf<decltype(m0)>(base + offsetof(ArmReachForBodyPartFeedbackOutputs, m0), f);
        forEachFlagOf<decltype(m1)>(base + offsetof(ArmReachForBodyPartFeedbackOutputs, m1), f);
        forEachFlagOf<decltype(m2)>(base + offsetof(ArmReachForBodyPartFeedbackOutputs, m2), f);
        forEachFlagOf<decltype(m3)>(base + offsetof(ArmReachForBodyPartFeedbackOutputs, m3), f);
        forEachFlagOf<decltype(m4)>(base + offsetof(ArmReachForBodyPartFeedbackOutputs, m4), f);
    }
    static bool validStateBytes(const uint8_t* bytes) { return flagBytesOk<ArmReachForBodyPartFeedbackOutputs>(bytes); }
};
static_assert(std::is_trivially_copyable_v<ArmReachForBodyPartFeedbackOutputs> && std::is_standard_layout_v<ArmReachForBodyPartFeedbackOutputs>);
static_assert(sizeof(ArmReachForBodyPartFeedbackOutputs) == 304, "stored layout");

struct alignas(16) ArmReachForBodyPartInputs
{
    float m0[80] = {};
    bool m1[2] = {};
    float m2[13] = {};

    template <class F>
    static void forEachFlag(size_t base, F&& f)
    {
        forEachFlagOf<decltype(m0)>(base + offsetof(ArmReachForBodyPartInputs, m0), f);
        forEachFlagOf<decltype(m1)>(base + offsetof(ArmReachForBodyPartInputs, m1), f);
        forEachFlagOf<decltype(m2)>(base + offsetof(ArmReachForBodyPartInputs, m2), f);
    }
    static bool validStateBytes(const uint8_t* bytes) { return flagBytesOk<ArmReachForBodyPartInputs>(bytes); }
};
static_assert(std::is_trivially_copyable_v<ArmReachForBodyPartInputs> && std::is_standard_layout_v<ArmReachForBodyPartInputs>);
static_assert(sizeof(ArmReachForBodyPartInputs) == 384, "stored layout");

struct alignas(16) ArmReachForWorldFeedbackOutputs
{
    float m0[15] = {};
    float m1[15] = {};
    float m2[3][11] = {};
    float m3[7] = {};

    template <class F>
    static void forEachFlag(size_t base, F&& f)
    {
        forEachFlagOf<decltype(m0)>(base + offsetof(ArmReachForWorldFeedbackOutputs, m0), f);
        forEachFlagOf<decltype(m1)>(base + offsetof(ArmReachForWorldFeedbackOutputs, m1), f);
        forEachFlagOf<decltype(m2)>(base + offsetof(ArmReachForWorldFeedbackOutputs, m2), f);
        forEachFlagOf<decltype(m3)>(base + offsetof(ArmReachForWorldFeedbackOutputs, m3), f);
    }
    static bool validStateBytes(const uint8_t* bytes) { return flagBytesOk<ArmReachForWorldFeedbackOutputs>(bytes); }
};
static_assert(std::is_trivially_copyable_v<ArmReachForWorldFeedbackOutputs> && std::is_standard_layout_v<ArmReachForWorldFeedbackOutputs>);
static_assert(sizeof(ArmReachForWorldFeedbackOutputs) == 288, "stored layout");

struct alignas(16) ArmReachForWorldInputs
{
    LimbControl m0 = {};
    float m1[17] = {};
    bool m2[4] = {};
    float m3[38] = {};

    template <class F>
    static void forEachFlag(size_t base, F&& f)
    {
        forEachFlagOf<decltype(m0)>(base + offsetof(ArmReachForWorldInputs, m0), f);
        forEachFlagOf<decltype(m1)>(base + offsetof(ArmReachForWorldInputs, m1), f);
        forEachFlagOf<decltype(m2)>(base + offsetof(ArmReachForWorldInputs, m2), f);
        forEachFlagOf<decltype(m3)>(base + offsetof(ArmReachForWorldInputs, m3), f);
    }
    static bool validStateBytes(const uint8_t* bytes) { return flagBytesOk<ArmReachForWorldInputs>(bytes); }
};
static_assert(std::is_trivially_copyable_v<ArmReachForWorldInputs> && std::is_standard_layout_v<ArmReachForWorldInputs>);
static_assert(sizeof(ArmReachForWorldInputs) == 464, "stored layout");

struct alignas(16) ArmStepInputs
{
    float m0[31] = {};
    float m1[13] = {};
    float m2[80] = {};
    bool m3[3] = {};
    float m4[13] = {};

    template <class F>
    static void forEachFlag(size_t base, F&& f)
    {
        forEachFlagOf<decltype(m0)>(base + offsetof(ArmStepInputs, m0), f);
        forEachFlagOf<decltype(m1)>(base + offsetof(ArmStepInputs, m1), f);
        forEachFlagOf<decltype(m2)>(base + offsetof(ArmStepInputs, m2), f);
        forEachFlagOf<decltype(m3)>(base + offsetof(ArmStepInputs, m3), f);
        forEachFlagOf<decltype(m4)>(base + offsetof(ArmStepInputs, m4), f);
    }
    static bool validStateBytes(const uint8_t* bytes) { return flagBytesOk<ArmStepInputs>(bytes); }
};
static_assert(std::is_trivially_copyable_v<ArmStepInputs> && std::is_standard_layout_v<ArmStepInputs>);
static_assert(sizeof(ArmStepInputs) == 560, "stored layout");

struct alignas(16) ArmSupportInputs
{
    float m0[25] = {};
    float m1[59] = {};
    float m2[11] = {};
    float m3[2] = {};
    bool m4 = {};
    float m5[9] = {};

    template <class F>
    static void forEachFlag(size_t base, F&& f)
    {
        forEachFlagOf<decltype(m0)>(base + offsetof(ArmSupportInputs, m0), f);
        forEachFlagOf<decltype(m1)>(base + offsetof(ArmSupportInputs, m1), f);
        forEachFlagOf<decltype(m2)>(base + offsetof(ArmSupportInputs, m2), f);
        forEachFlagOf<decltype(m3)>(base + offsetof(ArmSupportInputs, m3), f);
        forEachFlagOf<decltype(m4)>(base + offsetof(ArmSupportInputs, m4), f);
        forEachFlagOf<decltype(m5)>(base + offsetof(ArmSupportInputs, m5), f);
    }
    static bool validStateBytes(const uint8_t* bytes) { return flagBytesOk<ArmSupportInputs>(bytes); }
};
static_assert(std::is_trivially_copyable_v<ArmSupportInputs> && std::is_standard_layout_v<ArmSupportInputs>);
static_assert(sizeof(ArmSupportInputs) == 432, "stored layout");

struct alignas(16) BalanceAssistantFeedbackInputs
{
    float m0[58] = {};
    bool m1 = {};
    float m2[10] = {};
    bool m3 = {};
    float m4[10] = {};
    bool m5 = {};
    int16_t m6 = {};
    float m7[8] = {};

    template <class F>
    static void forEachFlag(size_t base, F&& f)
    {
        forEachFlagOf<decltype(m0)>(base + offsetof(BalanceAssistantFeedbackInputs, m0), f);
        forEachFlagOf<decltype(m1)>(base + offsetof(BalanceAssistantFeedbackInputs, m1), f);
        forEachFlagOf<decltype(m2)>(base + offsetof(BalanceAssistantFeedbackInputs, m2), f);
        forEachFlagOf<decltype(m3)>(base + offsetof(BalanceAssistantFeedbackInputs, m3), f);
        forEachFlagOf<decltype(m4)>(base + offsetof(BalanceAssistantFeedbackInputs, m4), f);
        forEachFlagOf<decltype(m5)>(base + offsetof(BalanceAssistantFeedbackInputs, m5), f);
        forEachFlagOf<decltype(m6)>(base + offsetof(BalanceAssistantFeedbackInputs, m6), f);
        forEachFlagOf<decltype(m7)>(base + offsetof(BalanceAssistantFeedbackInputs, m7), f);
    }
    static bool validStateBytes(const uint8_t* bytes) { return flagBytesOk<BalanceAssistantFeedbackInputs>(bytes); }
};
static_assert(std::is_trivially_copyable_v<BalanceAssistantFeedbackInputs> && std::is_standard_layout_v<BalanceAssistantFeedbackInputs>);
static_assert(sizeof(BalanceAssistantFeedbackInputs) == 368, "stored layout");

// Poses per limb in body order (arms 0 and 1, head, legs 0 and 1, spine).
struct alignas(16) BalanceBehaviourInterfaceData
{
    PoseData cachedBalancePoses[6] = {};
    QMP::Matrix34 cachedReadinessTMs[2] = {};
    float steadyTime = {};      // seconds
    float lostBalanceTime = {}; // seconds
    float timeSinceStart = {};  // seconds since switch-on
    float supportedTime = {};   // seconds
    float cachedReadinessWeights[2] = {};

    // No flag bytes.
    template <class F>
    static void forEachFlag(size_t, F&&)
    {
    }
    static bool validStateBytes(const uint8_t* bytes) { return flagBytesOk<BalanceBehaviourInterfaceData>(bytes); }
};
static_assert(std::is_trivially_copyable_v<BalanceBehaviourInterfaceData> && std::is_standard_layout_v<BalanceBehaviourInterfaceData>);

struct alignas(16) BalanceBehaviourInterfaceInputs
{
    float legStrengthReduction[2] = {};
    float armStrengthReduction[2] = {};
    float legStrengthReductionImportance[2] = {};
    float armStrengthReductionImportance[2] = {};

    template <class F>
    static void forEachFlag(size_t, F&&)
    {
    }
    static bool validStateBytes(const uint8_t* bytes) { return flagBytesOk<BalanceBehaviourInterfaceInputs>(bytes); }
};

struct alignas(16) BalanceBehaviourInterfaceFeedbackInputs
{
    QMP::Matrix34 supportTM = {};
    BodyMotion bodyMotion = {};
    QMP::Vector3 supportVelocity = {};
    float balanceAmount = {};
    float maxLegSupportedTime = {};
    float steppingTimerA = {};
    float steppingTimerB = {};
    int32_t steppingCounter = {};
    float legStepFractions[2] = {};
    float supportTMImportance = {};
    float bodyMotionImportance = {};
    float supportVelocityImportance = {};
    float balanceAmountImportance = {};
    float maxLegSupportedTimeImportance = {};
    float steppingTimerAImportance = {};
    float steppingTimerBImportance = {};
    float steppingCounterImportance = {};
    float legStepFractionsImportance[2] = {};

    template <class F>
    static void forEachFlag(size_t, F&&)
    {
    }
    static bool validStateBytes(const uint8_t* bytes) { return flagBytesOk<BalanceBehaviourInterfaceFeedbackInputs>(bytes); }
};

struct alignas(16) BalanceBehaviourInterfaceFeedbackOutputs
{
    BodyMotion bodyMotion = {};
    float steadyTime = {};
    float lostBalanceTime = {};
    float supportedTime = {};
    float balanceAmount = {};
    float steppingTimerB = {};
    int32_t steppingCounter = {};
    float bodyMotionImportance = {};
    float steadyTimeImportance = {};
    float lostBalanceTimeImportance = {};
    float supportedTimeImportance = {};
    float balanceAmountImportance = {};
    float steppingTimerBImportance = {};
    float steppingCounterImportance = {};

    template <class F>
    static void forEachFlag(size_t, F&&)
    {
    }
    static bool validStateBytes(const uint8_t* bytes) { return flagBytesOk<BalanceBehaviourInterfaceFeedbackOutputs>(bytes); }
};

struct alignas(16) BalanceBehaviourInterfaceOutputs
{
    PoseData armPoses[2] = {};
    StepParameters stepParameters = {};
    BalanceParameters balanceParameters = {};
    QMP::Matrix34 armPoseTMs[2] = {};
    QMP::Matrix34 headPoseTM = {};
    QMP::Matrix34 chestPoseTM = {};
    QMP::Matrix34 legPoseTMs[2] = {};
    QMP::Matrix34 averageArmPoseTM = {};
    QMP::Matrix34 averageLegPoseTM = {};
    QMP::Matrix34 readinessPoseTMs[2] = {};
    BalanceAssistanceParameters assistanceParameters = {};
    BalancePoseLimits poseLimits = {};
    SteppingBalanceParameters steppingParameters = {};
    FootAlignmentLimits footAlignment = {};
    bool supportWithLegs = {};
    bool supportWithArms = {};
    bool stepWithLegs = {};
    bool stepWithArms = {};
    float armPosesImportance[2] = {};
    float stepParametersImportance = {};
    float balanceParametersImportance = {};
    float armPoseTMsImportance[2] = {};
    float headPoseTMImportance = {};
    float chestPoseTMImportance = {};
    float legPoseTMsImportance[2] = {};
    float averageArmPoseTMImportance = {};
    float averageLegPoseTMImportance = {};
    float readinessPoseTMsImportance[2] = {};
    float assistanceParametersImportance = {};
    float poseLimitsImportance = {};
    float steppingParametersImportance = {};
    float footAlignmentImportance = {};
    float supportWithLegsImportance = {};
    float supportWithArmsImportance = {};
    float stepWithLegsImportance = {};
    float stepWithArmsImportance = {};

    template <class F>
    static void forEachFlag(size_t base, F&& f)
    {
        using O = BalanceBehaviourInterfaceOutputs;
        forEachFlagOf<BalanceAssistanceParameters>(base + offsetof(O, assistanceParameters), f);
        forEachFlagOf<BalancePoseLimits>(base + offsetof(O, poseLimits), f);
        forEachFlagOf<SteppingBalanceParameters>(base + offsetof(O, steppingParameters), f);
        forEachFlagOf<FootAlignmentLimits>(base + offsetof(O, footAlignment), f);
        f(base + offsetof(O, supportWithLegs));
        f(base + offsetof(O, supportWithArms));
        f(base + offsetof(O, stepWithLegs));
        f(base + offsetof(O, stepWithArms));
    }
    static bool validStateBytes(const uint8_t* bytes) { return flagBytesOk<BalanceBehaviourInterfaceOutputs>(bytes); }
};
static_assert(std::is_trivially_copyable_v<BalanceBehaviourInterfaceOutputs> && std::is_standard_layout_v<BalanceBehaviourInterfaceOutputs>);

struct alignas(16) BalanceManagementFeedbackInputs
{
    float m0[6][15] = {};
    float m1[43] = {};
    float m2[3][11] = {};
    float m3[2] = {};
    bool m4 = {};
    float m5[15] = {};

    template <class F>
    static void forEachFlag(size_t base, F&& f)
    {
        forEachFlagOf<decltype(m0)>(base + offsetof(BalanceManagementFeedbackInputs, m0), f);
        forEachFlagOf<decltype(m1)>(base + offsetof(BalanceManagementFeedbackInputs, m1), f);
        forEachFlagOf<decltype(m2)>(base + offsetof(BalanceManagementFeedbackInputs, m2), f);
        forEachFlagOf<decltype(m3)>(base + offsetof(BalanceManagementFeedbackInputs, m3), f);
        forEachFlagOf<decltype(m4)>(base + offsetof(BalanceManagementFeedbackInputs, m4), f);
        forEachFlagOf<decltype(m5)>(base + offsetof(BalanceManagementFeedbackInputs, m5), f);
    }
    static bool validStateBytes(const uint8_t* bytes) { return flagBytesOk<BalanceManagementFeedbackInputs>(bytes); }
};
static_assert(std::is_trivially_copyable_v<BalanceManagementFeedbackInputs> && std::is_standard_layout_v<BalanceManagementFeedbackInputs>);
static_assert(sizeof(BalanceManagementFeedbackInputs) == 736, "stored layout");

struct alignas(16) BodyBalanceData
{
    float m0[115] = {};
    float m1[2][4] = {};
    float m2[5] = {};
    float m3[2][4] = {};
    float m4[8] = {};
    bool m5[5] = {};

    template <class F>
    static void forEachFlag(size_t base, F&& f)
    {
        forEachFlagOf<decltype(m0)>(base + offsetof(BodyBalanceData, m0), f);
        forEachFlagOf<decltype(m1)>(base + offsetof(BodyBalanceData, m1), f);
        forEachFlagOf<decltype(m2)>(base + offsetof(BodyBalanceData, m2), f);
        forEachFlagOf<decltype(m3)>(base + offsetof(BodyBalanceData, m3), f);
        forEachFlagOf<decltype(m4)>(base + offsetof(BodyBalanceData, m4), f);
        forEachFlagOf<decltype(m5)>(base + offsetof(BodyBalanceData, m5), f);
    }
    static bool validStateBytes(const uint8_t* bytes) { return flagBytesOk<BodyBalanceData>(bytes); }
};
static_assert(std::is_trivially_copyable_v<BodyBalanceData> && std::is_standard_layout_v<BodyBalanceData>);
static_assert(sizeof(BodyBalanceData) == 592, "stored layout");

struct alignas(16) BodyBalanceFeedbackInputsElement0
{
    float m0[4] = {};

    template <class F>
    static void forEachFlag(size_t base, F&& f)
    {
        forEachFlagOf<decltype(m0)>(base + offsetof(BodyBalanceFeedbackInputsElement0, m0), f);
    }
    static bool validStateBytes(const uint8_t* bytes) { return flagBytesOk<BodyBalanceFeedbackInputsElement0>(bytes); }
};
static_assert(std::is_trivially_copyable_v<BodyBalanceFeedbackInputsElement0> && std::is_standard_layout_v<BodyBalanceFeedbackInputsElement0>);
static_assert(sizeof(BodyBalanceFeedbackInputsElement0) == 16, "stored layout");

struct alignas(16) BodyBalanceFeedbackInputsElement3
{
    float m0[16] = {};
    bool m1 = {};

    template <class F>
    static void forEachFlag(size_t base, F&& f)
    {
        forEachFlagOf<decltype(m0)>(base + offsetof(BodyBalanceFeedbackInputsElement3, m0), f);
        forEachFlagOf<decltype(m1)>(base + offsetof(BodyBalanceFeedbackInputsElement3, m1), f);
    }
    static bool validStateBytes(const uint8_t* bytes) { return flagBytesOk<BodyBalanceFeedbackInputsElement3>(bytes); }
};
static_assert(std::is_trivially_copyable_v<BodyBalanceFeedbackInputsElement3> && std::is_standard_layout_v<BodyBalanceFeedbackInputsElement3>);
static_assert(sizeof(BodyBalanceFeedbackInputsElement3) == 80, "stored layout");

struct alignas(16) BodyBalanceFeedbackInputsElement6
{
    float m0[10] = {};
    bool m1 = {};

    template <class F>
    static void forEachFlag(size_t base, F&& f)
    {
        forEachFlagOf<decltype(m0)>(base + offsetof(BodyBalanceFeedbackInputsElement6, m0), f);
        forEachFlagOf<decltype(m1)>(base + offsetof(BodyBalanceFeedbackInputsElement6, m1), f);
    }
    static bool validStateBytes(const uint8_t* bytes) { return flagBytesOk<BodyBalanceFeedbackInputsElement6>(bytes); }
};
static_assert(std::is_trivially_copyable_v<BodyBalanceFeedbackInputsElement6> && std::is_standard_layout_v<BodyBalanceFeedbackInputsElement6>);
static_assert(sizeof(BodyBalanceFeedbackInputsElement6) == 48, "stored layout");

struct alignas(16) BodyBalanceFeedbackInputs
{
    BodyBalanceFeedbackInputsElement0 m0[32] = {};
    float m1 = {};
    bool m2 = {};
    BodyBalanceFeedbackInputsElement3 m3[4] = {};
    float m4[32] = {};
    QMP::Matrix34 m5[4] = {};
    BodyBalanceFeedbackInputsElement6 m6[4] = {};
    float m7[3][4] = {};
    float m8[2] = {};
    bool m9 = {};
    uint8_t m10[4] = {};
    bool m11[2] = {};
    float m12 = {};
    float m13[4] = {};
    float m14[2] = {};
    float m15[5][4] = {};
    float m16[3] = {};
    float m17[4] = {};
    float m18[2] = {};

    template <class F>
    static void forEachFlag(size_t base, F&& f)
    {
        forEachFlagOf<decltype(m0)>(base + offsetof(BodyBalanceFeedbackInputs, m0), f);
        forEachFlagOf<decltype(m1)>(base + offsetof(BodyBalanceFeedbackInputs, m1), f);
        forEachFlagOf<decltype(m2)>(base + offsetof(BodyBalanceFeedbackInputs, m2), f);
        forEachFlagOf<decltype(m3)>(base + offsetof(BodyBalanceFeedbackInputs, m3), f);
        forEachFlagOf<decltype(m4)>(base + offsetof(BodyBalanceFeedbackInputs, m4), f);
        forEachFlagOf<decltype(m5)>(base + offsetof(BodyBalanceFeedbackInputs, m5), f);
        forEachFlagOf<decltype(m6)>(base + offsetof(BodyBalanceFeedbackInputs, m6), f);
        forEachFlagOf<decltype(m7)>(base + offsetof(BodyBalanceFeedbackInputs, m7), f);
        forEachFlagOf<decltype(m8)>(base + offsetof(BodyBalanceFeedbackInputs, m8), f);
        forEachFlagOf<decltype(m9)>(base + offsetof(BodyBalanceFeedbackInputs, m9), f);
        forEachFlagOf<decltype(m10)>(base + offsetof(BodyBalanceFeedbackInputs, m10), f);
        forEachFlagOf<decltype(m11)>(base + offsetof(BodyBalanceFeedbackInputs, m11), f);
        forEachFlagOf<decltype(m12)>(base + offsetof(BodyBalanceFeedbackInputs, m12), f);
        forEachFlagOf<decltype(m13)>(base + offsetof(BodyBalanceFeedbackInputs, m13), f);
        forEachFlagOf<decltype(m14)>(base + offsetof(BodyBalanceFeedbackInputs, m14), f);
        forEachFlagOf<decltype(m15)>(base + offsetof(BodyBalanceFeedbackInputs, m15), f);
        forEachFlagOf<decltype(m16)>(base + offsetof(BodyBalanceFeedbackInputs, m16), f);
        forEachFlagOf<decltype(m17)>(base + offsetof(BodyBalanceFeedbackInputs, m17), f);
        forEachFlagOf<decltype(m18)>(base + offsetof(BodyBalanceFeedbackInputs, m18), f);
    }
    static bool validStateBytes(const uint8_t* bytes) { return flagBytesOk<BodyBalanceFeedbackInputs>(bytes); }
};
static_assert(std::is_trivially_copyable_v<BodyBalanceFeedbackInputs> && std::is_standard_layout_v<BodyBalanceFeedbackInputs>);
static_assert(sizeof(BodyBalanceFeedbackInputs) == 1632, "stored layout");

struct alignas(16) BodyBalanceInputs
{
    float m0[25] = {};
    float m1[80] = {};
    bool m2[4] = {};
    float m3[11] = {};

    template <class F>
    static void forEachFlag(size_t base, F&& f)
    {
        forEachFlagOf<decltype(m0)>(base + offsetof(BodyBalanceInputs, m0), f);
        forEachFlagOf<decltype(m1)>(base + offsetof(BodyBalanceInputs, m1), f);
        forEachFlagOf<decltype(m2)>(base + offsetof(BodyBalanceInputs, m2), f);
        forEachFlagOf<decltype(m3)>(base + offsetof(BodyBalanceInputs, m3), f);
    }
    static bool validStateBytes(const uint8_t* bytes) { return flagBytesOk<BodyBalanceInputs>(bytes); }
};
static_assert(std::is_trivially_copyable_v<BodyBalanceInputs> && std::is_standard_layout_v<BodyBalanceInputs>);
static_assert(sizeof(BodyBalanceInputs) == 480, "stored layout");

struct alignas(16) BodyBalanceOutputs
{
    float m0[75] = {};
    float m1[35] = {};
    int16_t m2[2] = {};
    bool m3[3] = {};
    float m4[26] = {};

    template <class F>
    static void forEachFlag(size_t base, F&& f)
    {
        forEachFlagOf<decltype(m0)>(base + offsetof(BodyBalanceOutputs, m0), f);
        forEachFlagOf<decltype(m1)>(base + offsetof(BodyBalanceOutputs, m1), f);
        forEachFlagOf<decltype(m2)>(base + offsetof(BodyBalanceOutputs, m2), f);
        forEachFlagOf<decltype(m3)>(base + offsetof(BodyBalanceOutputs, m3), f);
        forEachFlagOf<decltype(m4)>(base + offsetof(BodyBalanceOutputs, m4), f);
    }
    static bool validStateBytes(const uint8_t* bytes) { return flagBytesOk<BodyBalanceOutputs>(bytes); }
};
static_assert(std::is_trivially_copyable_v<BodyBalanceOutputs> && std::is_standard_layout_v<BodyBalanceOutputs>);
static_assert(sizeof(BodyBalanceOutputs) == 560, "stored layout");

struct alignas(16) BodyFrameFeedbackInputs
{
    float m0[37] = {};
    float m1[3][13] = {};
    float m2[105] = {};
    bool m3[4] = {};
    float m4[21] = {};

    template <class F>
    static void forEachFlag(size_t base, F&& f)
    {
        forEachFlagOf<decltype(m0)>(base + offsetof(BodyFrameFeedbackInputs, m0), f);
        forEachFlagOf<decltype(m1)>(base + offsetof(BodyFrameFeedbackInputs, m1), f);
        forEachFlagOf<decltype(m2)>(base + offsetof(BodyFrameFeedbackInputs, m2), f);
        forEachFlagOf<decltype(m3)>(base + offsetof(BodyFrameFeedbackInputs, m3), f);
        forEachFlagOf<decltype(m4)>(base + offsetof(BodyFrameFeedbackInputs, m4), f);
    }
    static bool validStateBytes(const uint8_t* bytes) { return flagBytesOk<BodyFrameFeedbackInputs>(bytes); }
};
static_assert(std::is_trivially_copyable_v<BodyFrameFeedbackInputs> && std::is_standard_layout_v<BodyFrameFeedbackInputs>);
static_assert(sizeof(BodyFrameFeedbackInputs) == 816, "stored layout");

struct alignas(16) BodySectionFeedbackInputs
{
    float m0[16] = {};
    bool m1 = {};
    float m2[4][11] = {};
    float m3[5] = {};
    float m4[5] = {};
    float m5[10] = {};
    bool m6 = {};
    float m7[12] = {};

    template <class F>
    static void forEachFlag(size_t base, F&& f)
    {
        forEachFlagOf<decltype(m0)>(base + offsetof(BodySectionFeedbackInputs, m0), f);
        forEachFlagOf<decltype(m1)>(base + offsetof(BodySectionFeedbackInputs, m1), f);
        forEachFlagOf<decltype(m2)>(base + offsetof(BodySectionFeedbackInputs, m2), f);
        forEachFlagOf<decltype(m3)>(base + offsetof(BodySectionFeedbackInputs, m3), f);
        forEachFlagOf<decltype(m4)>(base + offsetof(BodySectionFeedbackInputs, m4), f);
        forEachFlagOf<decltype(m5)>(base + offsetof(BodySectionFeedbackInputs, m5), f);
        forEachFlagOf<decltype(m6)>(base + offsetof(BodySectionFeedbackInputs, m6), f);
        forEachFlagOf<decltype(m7)>(base + offsetof(BodySectionFeedbackInputs, m7), f);
    }
    static bool validStateBytes(const uint8_t* bytes) { return flagBytesOk<BodySectionFeedbackInputs>(bytes); }
};
static_assert(std::is_trivially_copyable_v<BodySectionFeedbackInputs> && std::is_standard_layout_v<BodySectionFeedbackInputs>);
static_assert(sizeof(BodySectionFeedbackInputs) == 384, "stored layout");

struct alignas(16) BodySectionOutputs
{
    float m0[5][11] = {};
    float m1[10] = {};

    template <class F>
    static void forEachFlag(size_t base, F&& f)
    {
        forEachFlagOf<decltype(m0)>(base + offsetof(BodySectionOutputs, m0), f);
        forEachFlagOf<decltype(m1)>(base + offsetof(BodySectionOutputs, m1), f);
    }
    static bool validStateBytes(const uint8_t* bytes) { return flagBytesOk<BodySectionOutputs>(bytes); }
};
static_assert(std::is_trivially_copyable_v<BodySectionOutputs> && std::is_standard_layout_v<BodySectionOutputs>);
static_assert(sizeof(BodySectionOutputs) == 272, "stored layout");

struct alignas(16) EnvironmentAwarenessDataElement3
{
    float m0[45] = {};
    bool m1[3] = {};

    template <class F>
    static void forEachFlag(size_t base, F&& f)
    {
        forEachFlagOf<decltype(m0)>(base + offsetof(EnvironmentAwarenessDataElement3, m0), f);
        forEachFlagOf<decltype(m1)>(base + offsetof(EnvironmentAwarenessDataElement3, m1), f);
    }
    static bool validStateBytes(const uint8_t* bytes) { return flagBytesOk<EnvironmentAwarenessDataElement3>(bytes); }
};
static_assert(std::is_trivially_copyable_v<EnvironmentAwarenessDataElement3> && std::is_standard_layout_v<EnvironmentAwarenessDataElement3>);
static_assert(sizeof(EnvironmentAwarenessDataElement3) == 192, "stored layout");

struct alignas(16) EnvironmentAwarenessDataElement12
{
    float m0[20] = {};

    template <class F>
    static void forEachFlag(size_t base, F&& f)
    {
        forEachFlagOf<decltype(m0)>(base + offsetof(EnvironmentAwarenessDataElement12, m0), f);
    }
    static bool validStateBytes(const uint8_t* bytes) { return flagBytesOk<EnvironmentAwarenessDataElement12>(bytes); }
};
static_assert(std::is_trivially_copyable_v<EnvironmentAwarenessDataElement12> && std::is_standard_layout_v<EnvironmentAwarenessDataElement12>);
static_assert(sizeof(EnvironmentAwarenessDataElement12) == 80, "stored layout");

struct alignas(16) EnvironmentAwarenessData
{
    Environment::Patch m0[3] = {};
    float m1 = {};
    PatchStore m2 = {};
    EnvironmentAwarenessDataElement3 m3[16] = {};
    float m4[28] = {};
    bool m5 = {};
    float m6[17] = {};
    bool m7[2] = {};
    float m8[28] = {};
    bool m9 = {};
    float m10[17] = {};
    bool m11[2] = {};
    EnvironmentAwarenessDataElement12 m12[16] = {};
    float m13[8] = {};
    float m14[18] = {};
    float m15[4] = {};
    bool m16[3] = {};

    template <class F>
    static void forEachFlag(size_t base, F&& f)
    {
        forEachFlagOf<decltype(m0)>(base + offsetof(EnvironmentAwarenessData, m0), f);
        forEachFlagOf<decltype(m1)>(base + offsetof(EnvironmentAwarenessData, m1), f);
        forEachFlagOf<decltype(m2)>(base + offsetof(EnvironmentAwarenessData, m2), f);
        forEachFlagOf<decltype(m3)>(base + offsetof(EnvironmentAwarenessData, m3), f);
        forEachFlagOf<decltype(m4)>(base + offsetof(EnvironmentAwarenessData, m4), f);
        forEachFlagOf<decltype(m5)>(base + offsetof(EnvironmentAwarenessData, m5), f);
        forEachFlagOf<decltype(m6)>(base + offsetof(EnvironmentAwarenessData, m6), f);
        forEachFlagOf<decltype(m7)>(base + offsetof(EnvironmentAwarenessData, m7), f);
        forEachFlagOf<decltype(m8)>(base + offsetof(EnvironmentAwarenessData, m8), f);
        forEachFlagOf<decltype(m9)>(base + offsetof(EnvironmentAwarenessData, m9), f);
        forEachFlagOf<decltype(m10)>(base + offsetof(EnvironmentAwarenessData, m10), f);
        forEachFlagOf<decltype(m11)>(base + offsetof(EnvironmentAwarenessData, m11), f);
        forEachFlagOf<decltype(m12)>(base + offsetof(EnvironmentAwarenessData, m12), f);
        forEachFlagOf<decltype(m13)>(base + offsetof(EnvironmentAwarenessData, m13), f);
        forEachFlagOf<decltype(m14)>(base + offsetof(EnvironmentAwarenessData, m14), f);
        forEachFlagOf<decltype(m15)>(base + offsetof(EnvironmentAwarenessData, m15), f);
        forEachFlagOf<decltype(m16)>(base + offsetof(EnvironmentAwarenessData, m16), f);
    }
    static bool validStateBytes(const uint8_t* bytes) { return flagBytesOk<EnvironmentAwarenessData>(bytes); }
};
static_assert(std::is_trivially_copyable_v<EnvironmentAwarenessData> && std::is_standard_layout_v<EnvironmentAwarenessData>);
static_assert(sizeof(EnvironmentAwarenessData) == 6016, "stored layout");

struct alignas(16) EnvironmentAwarenessFeedbackInputs
{
    float m0[33] = {};
    float m1[3] = {};
    float m2[37] = {};
    float m3[3] = {};
    float m4[37] = {};
    float m5[3] = {};
    float m6[9] = {};
    bool m7 = {};
    float m8[6] = {};

    template <class F>
    static void forEachFlag(size_t base, F&& f)
    {
        forEachFlagOf<decltype(m0)>(base + offsetof(EnvironmentAwarenessFeedbackInputs, m0), f);
        forEachFlagOf<decltype(m1)>(base + offsetof(EnvironmentAwarenessFeedbackInputs, m1), f);
        forEachFlagOf<decltype(m2)>(base + offsetof(EnvironmentAwarenessFeedbackInputs, m2), f);
        forEachFlagOf<decltype(m3)>(base + offsetof(EnvironmentAwarenessFeedbackInputs, m3), f);
        forEachFlagOf<decltype(m4)>(base + offsetof(EnvironmentAwarenessFeedbackInputs, m4), f);
        forEachFlagOf<decltype(m5)>(base + offsetof(EnvironmentAwarenessFeedbackInputs, m5), f);
        forEachFlagOf<decltype(m6)>(base + offsetof(EnvironmentAwarenessFeedbackInputs, m6), f);
        forEachFlagOf<decltype(m7)>(base + offsetof(EnvironmentAwarenessFeedbackInputs, m7), f);
        forEachFlagOf<decltype(m8)>(base + offsetof(EnvironmentAwarenessFeedbackInputs, m8), f);
    }
    static bool validStateBytes(const uint8_t* bytes) { return flagBytesOk<EnvironmentAwarenessFeedbackInputs>(bytes); }
};
static_assert(std::is_trivially_copyable_v<EnvironmentAwarenessFeedbackInputs> && std::is_standard_layout_v<EnvironmentAwarenessFeedbackInputs>);
static_assert(sizeof(EnvironmentAwarenessFeedbackInputs) == 528, "stored layout");

struct alignas(16) GrabDetectionInputs
{
    Edge m0[10] = {};
    float m1[11] = {};
    float m2[10] = {};
    float m3[2] = {};

    template <class F>
    static void forEachFlag(size_t base, F&& f)
    {
        forEachFlagOf<decltype(m0)>(base + offsetof(GrabDetectionInputs, m0), f);
        forEachFlagOf<decltype(m1)>(base + offsetof(GrabDetectionInputs, m1), f);
        forEachFlagOf<decltype(m2)>(base + offsetof(GrabDetectionInputs, m2), f);
        forEachFlagOf<decltype(m3)>(base + offsetof(GrabDetectionInputs, m3), f);
    }
    static bool validStateBytes(const uint8_t* bytes) { return flagBytesOk<GrabDetectionInputs>(bytes); }
};
static_assert(std::is_trivially_copyable_v<GrabDetectionInputs> && std::is_standard_layout_v<GrabDetectionInputs>);
static_assert(sizeof(GrabDetectionInputs) == 1056, "stored layout");

struct alignas(16) GrabFeedbackInputs
{
    float m0[8] = {};
    Environment::Patch m1 = {};
    float m2[15] = {};
    float m3[4] = {};
    bool m4 = {};
    float m5[16] = {};
    bool m6 = {};
    float m7[36] = {};
    int16_t m8 = {};
    bool m9[2] = {};
    float m10[9] = {};

    template <class F>
    static void forEachFlag(size_t base, F&& f)
    {
        forEachFlagOf<decltype(m0)>(base + offsetof(GrabFeedbackInputs, m0), f);
        forEachFlagOf<decltype(m1)>(base + offsetof(GrabFeedbackInputs, m1), f);
        forEachFlagOf<decltype(m2)>(base + offsetof(GrabFeedbackInputs, m2), f);
        forEachFlagOf<decltype(m3)>(base + offsetof(GrabFeedbackInputs, m3), f);
        forEachFlagOf<decltype(m4)>(base + offsetof(GrabFeedbackInputs, m4), f);
        forEachFlagOf<decltype(m5)>(base + offsetof(GrabFeedbackInputs, m5), f);
        forEachFlagOf<decltype(m6)>(base + offsetof(GrabFeedbackInputs, m6), f);
        forEachFlagOf<decltype(m7)>(base + offsetof(GrabFeedbackInputs, m7), f);
        forEachFlagOf<decltype(m8)>(base + offsetof(GrabFeedbackInputs, m8), f);
        forEachFlagOf<decltype(m9)>(base + offsetof(GrabFeedbackInputs, m9), f);
        forEachFlagOf<decltype(m10)>(base + offsetof(GrabFeedbackInputs, m10), f);
    }
    static bool validStateBytes(const uint8_t* bytes) { return flagBytesOk<GrabFeedbackInputs>(bytes); }
};
static_assert(std::is_trivially_copyable_v<GrabFeedbackInputs> && std::is_standard_layout_v<GrabFeedbackInputs>);
static_assert(sizeof(GrabFeedbackInputs) == 608, "stored layout");

struct alignas(16) GrabInputs
{
    float m0[22] = {};
    int16_t m1[2] = {};
    bool m2[4] = {};
    float m3[10] = {};
    float m4[22] = {};
    int16_t m5[2] = {};
    bool m6[4] = {};
    float m7[10] = {};
    Edge m8[10] = {};
    float m9[23] = {};
    int16_t m10 = {};
    bool m11 = {};
    float m12[9] = {};
    bool m13[2] = {};
    float m14[2] = {};
    float m15[10] = {};
    float m16[7] = {};

    template <class F>
    static void forEachFlag(size_t base, F&& f)
    {
        forEachFlagOf<decltype(m0)>(base + offsetof(GrabInputs, m0), f);
        forEachFlagOf<decltype(m1)>(base + offsetof(GrabInputs, m1), f);
        forEachFlagOf<decltype(m2)>(base + offsetof(GrabInputs, m2), f);
        forEachFlagOf<decltype(m3)>(base + offsetof(GrabInputs, m3), f);
        forEachFlagOf<decltype(m4)>(base + offsetof(GrabInputs, m4), f);
        forEachFlagOf<decltype(m5)>(base + offsetof(GrabInputs, m5), f);
        forEachFlagOf<decltype(m6)>(base + offsetof(GrabInputs, m6), f);
        forEachFlagOf<decltype(m7)>(base + offsetof(GrabInputs, m7), f);
        forEachFlagOf<decltype(m8)>(base + offsetof(GrabInputs, m8), f);
        forEachFlagOf<decltype(m9)>(base + offsetof(GrabInputs, m9), f);
        forEachFlagOf<decltype(m10)>(base + offsetof(GrabInputs, m10), f);
        forEachFlagOf<decltype(m11)>(base + offsetof(GrabInputs, m11), f);
        forEachFlagOf<decltype(m12)>(base + offsetof(GrabInputs, m12), f);
        forEachFlagOf<decltype(m13)>(base + offsetof(GrabInputs, m13), f);
        forEachFlagOf<decltype(m14)>(base + offsetof(GrabInputs, m14), f);
        forEachFlagOf<decltype(m15)>(base + offsetof(GrabInputs, m15), f);
        forEachFlagOf<decltype(m16)>(base + offsetof(GrabInputs, m16), f);
    }
    static bool validStateBytes(const uint8_t* bytes) { return flagBytesOk<GrabInputs>(bytes); }
};
static_assert(std::is_trivially_copyable_v<GrabInputs> && std::is_standard_layout_v<GrabInputs>);
static_assert(sizeof(GrabInputs) == 1456, "stored layout");

struct alignas(16) GrabOutputs
{
    float m0[23] = {};
    int16_t m1 = {};
    bool m2 = {};
    float m3[22] = {};
    int16_t m4[2] = {};
    bool m5[4] = {};
    float m6[11] = {};
    float m7[11] = {};
    float m8[21] = {};
    int16_t m9 = {};
    bool m10[3] = {};
    float m11[13] = {};

    template <class F>
    static void forEachFlag(size_t base, F&& f)
    {
        forEachFlagOf<decltype(m0)>(base + offsetof(GrabOutputs, m0), f);
        forEachFlagOf<decltype(m1)>(base + offsetof(GrabOutputs, m1), f);
        forEachFlagOf<decltype(m2)>(base + offsetof(GrabOutputs, m2), f);
        forEachFlagOf<decltype(m3)>(base + offsetof(GrabOutputs, m3), f);
        forEachFlagOf<decltype(m4)>(base + offsetof(GrabOutputs, m4), f);
        forEachFlagOf<decltype(m5)>(base + offsetof(GrabOutputs, m5), f);
        forEachFlagOf<decltype(m6)>(base + offsetof(GrabOutputs, m6), f);
        forEachFlagOf<decltype(m7)>(base + offsetof(GrabOutputs, m7), f);
        forEachFlagOf<decltype(m8)>(base + offsetof(GrabOutputs, m8), f);
        forEachFlagOf<decltype(m9)>(base + offsetof(GrabOutputs, m9), f);
        forEachFlagOf<decltype(m10)>(base + offsetof(GrabOutputs, m10), f);
        forEachFlagOf<decltype(m11)>(base + offsetof(GrabOutputs, m11), f);
    }
    static bool validStateBytes(const uint8_t* bytes) { return flagBytesOk<GrabOutputs>(bytes); }
};
static_assert(std::is_trivially_copyable_v<GrabOutputs> && std::is_standard_layout_v<GrabOutputs>);
static_assert(sizeof(GrabOutputs) == 432, "stored layout");

struct alignas(16) HeadFeedbackInputs
{
    float m0[16] = {};
    bool m1 = {};
    float m2[45] = {};
    float m3[10] = {};
    bool m4 = {};
    float m5[10] = {};
    bool m6 = {};
    float m7[22] = {};
    float m8[5] = {};
    bool m9[2] = {};
    float m10[15] = {};

    template <class F>
    static void forEachFlag(size_t base, F&& f)
    {
        forEachFlagOf<decltype(m0)>(base + offsetof(HeadFeedbackInputs, m0), f);
        forEachFlagOf<decltype(m1)>(base + offsetof(HeadFeedbackInputs, m1), f);
        forEachFlagOf<decltype(m2)>(base + offsetof(HeadFeedbackInputs, m2), f);
        forEachFlagOf<decltype(m3)>(base + offsetof(HeadFeedbackInputs, m3), f);
        forEachFlagOf<decltype(m4)>(base + offsetof(HeadFeedbackInputs, m4), f);
        forEachFlagOf<decltype(m5)>(base + offsetof(HeadFeedbackInputs, m5), f);
        forEachFlagOf<decltype(m6)>(base + offsetof(HeadFeedbackInputs, m6), f);
        forEachFlagOf<decltype(m7)>(base + offsetof(HeadFeedbackInputs, m7), f);
        forEachFlagOf<decltype(m8)>(base + offsetof(HeadFeedbackInputs, m8), f);
        forEachFlagOf<decltype(m9)>(base + offsetof(HeadFeedbackInputs, m9), f);
        forEachFlagOf<decltype(m10)>(base + offsetof(HeadFeedbackInputs, m10), f);
    }
    static bool validStateBytes(const uint8_t* bytes) { return flagBytesOk<HeadFeedbackInputs>(bytes); }
};
static_assert(std::is_trivially_copyable_v<HeadFeedbackInputs> && std::is_standard_layout_v<HeadFeedbackInputs>);
static_assert(sizeof(HeadFeedbackInputs) == 512, "stored layout");

struct alignas(16) HeadPoseInputs
{
    PoseData m0[2] = {};
    float m1[2] = {};

    template <class F>
    static void forEachFlag(size_t base, F&& f)
    {
        forEachFlagOf<decltype(m0)>(base + offsetof(HeadPoseInputs, m0), f);
        forEachFlagOf<decltype(m1)>(base + offsetof(HeadPoseInputs, m1), f);
    }
    static bool validStateBytes(const uint8_t* bytes) { return flagBytesOk<HeadPoseInputs>(bytes); }
};
static_assert(std::is_trivially_copyable_v<HeadPoseInputs> && std::is_standard_layout_v<HeadPoseInputs>);
static_assert(sizeof(HeadPoseInputs) == 272, "stored layout");

struct alignas(16) HoldActionBehaviourInterfaceUserInputs
{
    Edge m0[10] = {};
    float m1[10] = {};

    template <class F>
    static void forEachFlag(size_t base, F&& f)
    {
        forEachFlagOf<decltype(m0)>(base + offsetof(HoldActionBehaviourInterfaceUserInputs, m0), f);
        forEachFlagOf<decltype(m1)>(base + offsetof(HoldActionBehaviourInterfaceUserInputs, m1), f);
    }
    static bool validStateBytes(const uint8_t* bytes) { return flagBytesOk<HoldActionBehaviourInterfaceUserInputs>(bytes); }
};
static_assert(std::is_trivially_copyable_v<HoldActionBehaviourInterfaceUserInputs> && std::is_standard_layout_v<HoldActionBehaviourInterfaceUserInputs>);
static_assert(sizeof(HoldActionBehaviourInterfaceUserInputs) == 1008, "stored layout");

struct alignas(16) LegPoseInputs
{
    PoseData m0[2] = {};
    float m1[2] = {};

    template <class F>
    static void forEachFlag(size_t base, F&& f)
    {
        forEachFlagOf<decltype(m0)>(base + offsetof(LegPoseInputs, m0), f);
        forEachFlagOf<decltype(m1)>(base + offsetof(LegPoseInputs, m1), f);
    }
    static bool validStateBytes(const uint8_t* bytes) { return flagBytesOk<LegPoseInputs>(bytes); }
};
static_assert(std::is_trivially_copyable_v<LegPoseInputs> && std::is_standard_layout_v<LegPoseInputs>);
static_assert(sizeof(LegPoseInputs) == 272, "stored layout");

struct alignas(16) LegStepInputs
{
    float m0[31] = {};
    float m1[13] = {};
    float m2[80] = {};
    bool m3[3] = {};
    float m4[13] = {};

    template <class F>
    static void forEachFlag(size_t base, F&& f)
    {
        forEachFlagOf<decltype(m0)>(base + offsetof(LegStepInputs, m0), f);
        forEachFlagOf<decltype(m1)>(base + offsetof(LegStepInputs, m1), f);
        forEachFlagOf<decltype(m2)>(base + offsetof(LegStepInputs, m2), f);
        forEachFlagOf<decltype(m3)>(base + offsetof(LegStepInputs, m3), f);
        forEachFlagOf<decltype(m4)>(base + offsetof(LegStepInputs, m4), f);
    }
    static bool validStateBytes(const uint8_t* bytes) { return flagBytesOk<LegStepInputs>(bytes); }
};
static_assert(std::is_trivially_copyable_v<LegStepInputs> && std::is_standard_layout_v<LegStepInputs>);
static_assert(sizeof(LegStepInputs) == 560, "stored layout");

struct alignas(16) LegSupportInputs
{
    float m0[25] = {};
    float m1[59] = {};
    float m2[11] = {};
    float m3[2] = {};
    bool m4 = {};
    float m5[9] = {};

    template <class F>
    static void forEachFlag(size_t base, F&& f)
    {
        forEachFlagOf<decltype(m0)>(base + offsetof(LegSupportInputs, m0), f);
        forEachFlagOf<decltype(m1)>(base + offsetof(LegSupportInputs, m1), f);
        forEachFlagOf<decltype(m2)>(base + offsetof(LegSupportInputs, m2), f);
        forEachFlagOf<decltype(m3)>(base + offsetof(LegSupportInputs, m3), f);
        forEachFlagOf<decltype(m4)>(base + offsetof(LegSupportInputs, m4), f);
        forEachFlagOf<decltype(m5)>(base + offsetof(LegSupportInputs, m5), f);
    }
    static bool validStateBytes(const uint8_t* bytes) { return flagBytesOk<LegSupportInputs>(bytes); }
};
static_assert(std::is_trivially_copyable_v<LegSupportInputs> && std::is_standard_layout_v<LegSupportInputs>);
static_assert(sizeof(LegSupportInputs) == 432, "stored layout");

// The network's picture of the body, read by every module through its owner
// chain. Per-limb arrays are indexed by the limb's network index: 0 and 1 the
// arms, 2 the head, 3 and 4 the legs, 5 the spine.
struct alignas(16) MyNetworkData
{
    // Values the network's own logic keeps from step to step.
    float stepValues[21] = {};
    QMP::Matrix34 defaultPoseEndsRelativeToRoot[6] = {};
    QMP::Matrix34 secondaryEndsRelativeToRoot[6] = {};
    QMP::Matrix34 averageLegDefaultPose = {};
    QMP::Matrix34 averageArmDefaultPose = {};
    QMP::Vector3 gravityDirection = {};
    QMP::Vector3 upDirection = {};
    QMP::Vector3 gravity = {};
    float timeScale = {};
    float lengthScale = {};
    float massScale = {};
    float maxStrength = {};
    float defaultStrength = {};
    float defaultDampingRatio = {};
    float defaultCompensation = {};
    float smallValue = {};
    float totalMass = {};
    uint32_t numArms = {};
    uint32_t numHeads = {};
    uint32_t numLegs = {};
    uint32_t numSpines = {};
    int32_t armLimbIndices[2] = {};
    int32_t headLimbIndices[1] = {};
    int32_t legLimbIndices[2] = {};
    int32_t spineLimbIndices[1] = {};
    int32_t firstArmLimbIndex = {};
    int32_t firstHeadLimbIndex = {};
    int32_t firstLegLimbIndex = {};
    int32_t firstSpineLimbIndex = {};
    float fallbackStiffness = {};
    float fallbackDamping = {};
    float limbDefinitionValues[6] = {};
    float chainLengths[6] = {};
    float fallbackCompensation = {};
    float gravityMagnitude = {};
    float minStiffness = {};
    uint32_t bodyValue = {};

    // No flag bytes.
    template <class F>
    static void forEachFlag(size_t, F&&)
    {
    }
    static bool validStateBytes(const uint8_t* bytes) { return flagBytesOk<MyNetworkData>(bytes); }
};
static_assert(std::is_trivially_copyable_v<MyNetworkData> && std::is_standard_layout_v<MyNetworkData>);
static_assert(offsetof(MyNetworkData, averageLegDefaultPose) == 864 && offsetof(MyNetworkData, timeScale) == 1040
              && offsetof(MyNetworkData, limbDefinitionValues) == 1140 && offsetof(MyNetworkData, bodyValue) == 1200,
              "stored layout");
static_assert(sizeof(MyNetworkData) == 1216, "stored layout");

struct alignas(16) ReachForBodyBehaviourInterfaceOutputs
{
    float m0[19] = {};
    float m1[19] = {};
    float m2[32] = {};
    float m3[22] = {};
    int16_t m4 = {};
    float m5[8] = {};

    template <class F>
    static void forEachFlag(size_t base, F&& f)
    {
        forEachFlagOf<decltype(m0)>(base + offsetof(ReachForBodyBehaviourInterfaceOutputs, m0), f);
        forEachFlagOf<decltype(m1)>(base + offsetof(ReachForBodyBehaviourInterfaceOutputs, m1), f);
        forEachFlagOf<decltype(m2)>(base + offsetof(ReachForBodyBehaviourInterfaceOutputs, m2), f);
        forEachFlagOf<decltype(m3)>(base + offsetof(ReachForBodyBehaviourInterfaceOutputs, m3), f);
        forEachFlagOf<decltype(m4)>(base + offsetof(ReachForBodyBehaviourInterfaceOutputs, m4), f);
        forEachFlagOf<decltype(m5)>(base + offsetof(ReachForBodyBehaviourInterfaceOutputs, m5), f);
    }
    static bool validStateBytes(const uint8_t* bytes) { return flagBytesOk<ReachForBodyBehaviourInterfaceOutputs>(bytes); }
};
static_assert(std::is_trivially_copyable_v<ReachForBodyBehaviourInterfaceOutputs> && std::is_standard_layout_v<ReachForBodyBehaviourInterfaceOutputs>);
static_assert(sizeof(ReachForBodyBehaviourInterfaceOutputs) == 416, "stored layout");

struct alignas(16) ReachForBodyData
{
    float m0[68] = {};
    float m1[22] = {};
    float m2[10] = {};
    bool m3 = {};
    int16_t m4[2] = {};

    template <class F>
    static void forEachFlag(size_t base, F&& f)
    {
        forEachFlagOf<decltype(m0)>(base + offsetof(ReachForBodyData, m0), f);
        forEachFlagOf<decltype(m1)>(base + offsetof(ReachForBodyData, m1), f);
        forEachFlagOf<decltype(m2)>(base + offsetof(ReachForBodyData, m2), f);
        forEachFlagOf<decltype(m3)>(base + offsetof(ReachForBodyData, m3), f);
        forEachFlagOf<decltype(m4)>(base + offsetof(ReachForBodyData, m4), f);
    }
    static bool validStateBytes(const uint8_t* bytes) { return flagBytesOk<ReachForBodyData>(bytes); }
};
static_assert(std::is_trivially_copyable_v<ReachForBodyData> && std::is_standard_layout_v<ReachForBodyData>);
static_assert(sizeof(ReachForBodyData) == 416, "stored layout");

struct alignas(16) ReachForBodyFeedbackInputs
{
    LimbControl m0[2] = {};
    float m1[19] = {};
    float m2[19] = {};
    float m3[60] = {};

    template <class F>
    static void forEachFlag(size_t base, F&& f)
    {
        forEachFlagOf<decltype(m0)>(base + offsetof(ReachForBodyFeedbackInputs, m0), f);
        forEachFlagOf<decltype(m1)>(base + offsetof(ReachForBodyFeedbackInputs, m1), f);
        forEachFlagOf<decltype(m2)>(base + offsetof(ReachForBodyFeedbackInputs, m2), f);
        forEachFlagOf<decltype(m3)>(base + offsetof(ReachForBodyFeedbackInputs, m3), f);
    }
    static bool validStateBytes(const uint8_t* bytes) { return flagBytesOk<ReachForBodyFeedbackInputs>(bytes); }
};
static_assert(std::is_trivially_copyable_v<ReachForBodyFeedbackInputs> && std::is_standard_layout_v<ReachForBodyFeedbackInputs>);
static_assert(sizeof(ReachForBodyFeedbackInputs) == 880, "stored layout");

struct alignas(16) ReachForBodyOutputs
{
    float m0[52] = {};
    float m1[22] = {};
    int16_t m2 = {};
    float m3[9] = {};

    template <class F>
    static void forEachFlag(size_t base, F&& f)
    {
        forEachFlagOf<decltype(m0)>(base + offsetof(ReachForBodyOutputs, m0), f);
        forEachFlagOf<decltype(m1)>(base + offsetof(ReachForBodyOutputs, m1), f);
        forEachFlagOf<decltype(m2)>(base + offsetof(ReachForBodyOutputs, m2), f);
        forEachFlagOf<decltype(m3)>(base + offsetof(ReachForBodyOutputs, m3), f);
    }
    static bool validStateBytes(const uint8_t* bytes) { return flagBytesOk<ReachForBodyOutputs>(bytes); }
};
static_assert(std::is_trivially_copyable_v<ReachForBodyOutputs> && std::is_standard_layout_v<ReachForBodyOutputs>);
static_assert(sizeof(ReachForBodyOutputs) == 336, "stored layout");

struct alignas(16) ReachForWorldBehaviourInterfaceOutputs
{
    LimbControl m0[2] = {};
    ReachWorldParameters m1[2] = {};
    float m2[19] = {};

    template <class F>
    static void forEachFlag(size_t base, F&& f)
    {
        forEachFlagOf<decltype(m0)>(base + offsetof(ReachForWorldBehaviourInterfaceOutputs, m0), f);
        forEachFlagOf<decltype(m1)>(base + offsetof(ReachForWorldBehaviourInterfaceOutputs, m1), f);
        forEachFlagOf<decltype(m2)>(base + offsetof(ReachForWorldBehaviourInterfaceOutputs, m2), f);
    }
    static bool validStateBytes(const uint8_t* bytes) { return flagBytesOk<ReachForWorldBehaviourInterfaceOutputs>(bytes); }
};
static_assert(std::is_trivially_copyable_v<ReachForWorldBehaviourInterfaceOutputs> && std::is_standard_layout_v<ReachForWorldBehaviourInterfaceOutputs>);
static_assert(sizeof(ReachForWorldBehaviourInterfaceOutputs) == 704, "stored layout");

struct alignas(16) ShieldActionBehaviourInterfaceData
{
    PoseData m0[6] = {};
    float m1[6] = {};

    template <class F>
    static void forEachFlag(size_t base, F&& f)
    {
        forEachFlagOf<decltype(m0)>(base + offsetof(ShieldActionBehaviourInterfaceData, m0), f);
        forEachFlagOf<decltype(m1)>(base + offsetof(ShieldActionBehaviourInterfaceData, m1), f);
    }
    static bool validStateBytes(const uint8_t* bytes) { return flagBytesOk<ShieldActionBehaviourInterfaceData>(bytes); }
};
static_assert(std::is_trivially_copyable_v<ShieldActionBehaviourInterfaceData> && std::is_standard_layout_v<ShieldActionBehaviourInterfaceData>);
static_assert(sizeof(ShieldActionBehaviourInterfaceData) == 800, "stored layout");

struct alignas(16) ShieldActionBehaviourInterfaceOutputs
{
    PoseData m0[6] = {};
    float m1[11] = {};
    float m2[6] = {};
    bool m3 = {};
    float m4[11] = {};

    template <class F>
    static void forEachFlag(size_t base, F&& f)
    {
        forEachFlagOf<decltype(m0)>(base + offsetof(ShieldActionBehaviourInterfaceOutputs, m0), f);
        forEachFlagOf<decltype(m1)>(base + offsetof(ShieldActionBehaviourInterfaceOutputs, m1), f);
        forEachFlagOf<decltype(m2)>(base + offsetof(ShieldActionBehaviourInterfaceOutputs, m2), f);
        forEachFlagOf<decltype(m3)>(base + offsetof(ShieldActionBehaviourInterfaceOutputs, m3), f);
        forEachFlagOf<decltype(m4)>(base + offsetof(ShieldActionBehaviourInterfaceOutputs, m4), f);
    }
    static bool validStateBytes(const uint8_t* bytes) { return flagBytesOk<ShieldActionBehaviourInterfaceOutputs>(bytes); }
};
static_assert(std::is_trivially_copyable_v<ShieldActionBehaviourInterfaceOutputs> && std::is_standard_layout_v<ShieldActionBehaviourInterfaceOutputs>);
static_assert(sizeof(ShieldActionBehaviourInterfaceOutputs) == 896, "stored layout");

struct alignas(16) ShieldBehaviourInterfaceData
{
    PoseData m0[6] = {};
    float m1[6] = {};

    template <class F>
    static void forEachFlag(size_t base, F&& f)
    {
        forEachFlagOf<decltype(m0)>(base + offsetof(ShieldBehaviourInterfaceData, m0), f);
        forEachFlagOf<decltype(m1)>(base + offsetof(ShieldBehaviourInterfaceData, m1), f);
    }
    static bool validStateBytes(const uint8_t* bytes) { return flagBytesOk<ShieldBehaviourInterfaceData>(bytes); }
};
static_assert(std::is_trivially_copyable_v<ShieldBehaviourInterfaceData> && std::is_standard_layout_v<ShieldBehaviourInterfaceData>);
static_assert(sizeof(ShieldBehaviourInterfaceData) == 800, "stored layout");

struct alignas(16) ShieldBehaviourInterfaceOutputs
{
    PoseData m0[6] = {};
    float m1[11] = {};
    float m2[15] = {};

    template <class F>
    static void forEachFlag(size_t base, F&& f)
    {
        forEachFlagOf<decltype(m0)>(base + offsetof(ShieldBehaviourInterfaceOutputs, m0), f);
        forEachFlagOf<decltype(m1)>(base + offsetof(ShieldBehaviourInterfaceOutputs, m1), f);
        forEachFlagOf<decltype(m2)>(base + offsetof(ShieldBehaviourInterfaceOutputs, m2), f);
    }
    static bool validStateBytes(const uint8_t* bytes) { return flagBytesOk<ShieldBehaviourInterfaceOutputs>(bytes); }
};
static_assert(std::is_trivially_copyable_v<ShieldBehaviourInterfaceOutputs> && std::is_standard_layout_v<ShieldBehaviourInterfaceOutputs>);
static_assert(sizeof(ShieldBehaviourInterfaceOutputs) == 880, "stored layout");

struct alignas(16) SpineControlInputs
{
    float m0[4][11] = {};
    float m1[6] = {};

    template <class F>
    static void forEachFlag(size_t base, F&& f)
    {
        forEachFlagOf<decltype(m0)>(base + offsetof(SpineControlInputs, m0), f);
        forEachFlagOf<decltype(m1)>(base + offsetof(SpineControlInputs, m1), f);
    }
    static bool validStateBytes(const uint8_t* bytes) { return flagBytesOk<SpineControlInputs>(bytes); }
};
static_assert(std::is_trivially_copyable_v<SpineControlInputs> && std::is_standard_layout_v<SpineControlInputs>);
static_assert(sizeof(SpineControlInputs) == 208, "stored layout");

struct alignas(16) SpineData
{
    float m0[4][11] = {};
    float m1[26] = {};

    template <class F>
    static void forEachFlag(size_t base, F&& f)
    {
        forEachFlagOf<decltype(m0)>(base + offsetof(SpineData, m0), f);
        forEachFlagOf<decltype(m1)>(base + offsetof(SpineData, m1), f);
    }
    static bool validStateBytes(const uint8_t* bytes) { return flagBytesOk<SpineData>(bytes); }
};
static_assert(std::is_trivially_copyable_v<SpineData> && std::is_standard_layout_v<SpineData>);
static_assert(sizeof(SpineData) == 288, "stored layout");

struct alignas(16) SpineFeedbackInputs
{
    float m0[16] = {};
    bool m1 = {};
    float m2[13] = {};
    float m3[42] = {};
    bool m4 = {};
    float m5[10] = {};
    bool m6 = {};
    float m7[22] = {};
    float m8[5] = {};
    bool m9[2] = {};
    float m10[15] = {};

    template <class F>
    static void forEachFlag(size_t base, F&& f)
    {
        forEachFlagOf<decltype(m0)>(base + offsetof(SpineFeedbackInputs, m0), f);
        forEachFlagOf<decltype(m1)>(base + offsetof(SpineFeedbackInputs, m1), f);
        forEachFlagOf<decltype(m2)>(base + offsetof(SpineFeedbackInputs, m2), f);
        forEachFlagOf<decltype(m3)>(base + offsetof(SpineFeedbackInputs, m3), f);
        forEachFlagOf<decltype(m4)>(base + offsetof(SpineFeedbackInputs, m4), f);
        forEachFlagOf<decltype(m5)>(base + offsetof(SpineFeedbackInputs, m5), f);
        forEachFlagOf<decltype(m6)>(base + offsetof(SpineFeedbackInputs, m6), f);
        forEachFlagOf<decltype(m7)>(base + offsetof(SpineFeedbackInputs, m7), f);
        forEachFlagOf<decltype(m8)>(base + offsetof(SpineFeedbackInputs, m8), f);
        forEachFlagOf<decltype(m9)>(base + offsetof(SpineFeedbackInputs, m9), f);
        forEachFlagOf<decltype(m10)>(base + offsetof(SpineFeedbackInputs, m10), f);
    }
    static bool validStateBytes(const uint8_t* bytes) { return flagBytesOk<SpineFeedbackInputs>(bytes); }
};
static_assert(std::is_trivially_copyable_v<SpineFeedbackInputs> && std::is_standard_layout_v<SpineFeedbackInputs>);
static_assert(sizeof(SpineFeedbackInputs) == 512, "stored layout");

struct alignas(16) SpineFeedbackOutputs
{
    float m0[35] = {};
    float m1[3][11] = {};
    float m2[10] = {};
    bool m3 = {};
    float m4[10] = {};

    template <class F>
    static void forEachFlag(size_t base, F&& f)
    {
        forEachFlagOf<decltype(m0)>(base + offsetof(SpineFeedbackOutputs, m0), f);
        forEachFlagOf<decltype(m1)>(base + offsetof(SpineFeedbackOutputs, m1), f);
        forEachFlagOf<decltype(m2)>(base + offsetof(SpineFeedbackOutputs, m2), f);
        forEachFlagOf<decltype(m3)>(base + offsetof(SpineFeedbackOutputs, m3), f);
        forEachFlagOf<decltype(m4)>(base + offsetof(SpineFeedbackOutputs, m4), f);
    }
    static bool validStateBytes(const uint8_t* bytes) { return flagBytesOk<SpineFeedbackOutputs>(bytes); }
};
static_assert(std::is_trivially_copyable_v<SpineFeedbackOutputs> && std::is_standard_layout_v<SpineFeedbackOutputs>);
static_assert(sizeof(SpineFeedbackOutputs) == 368, "stored layout");

struct alignas(16) SpineInputs
{
    float m0[4][11] = {};
    float m1[6] = {};
    bool m2 = {};
    float m3[11] = {};

    template <class F>
    static void forEachFlag(size_t base, F&& f)
    {
        forEachFlagOf<decltype(m0)>(base + offsetof(SpineInputs, m0), f);
        forEachFlagOf<decltype(m1)>(base + offsetof(SpineInputs, m1), f);
        forEachFlagOf<decltype(m2)>(base + offsetof(SpineInputs, m2), f);
        forEachFlagOf<decltype(m3)>(base + offsetof(SpineInputs, m3), f);
    }
    static bool validStateBytes(const uint8_t* bytes) { return flagBytesOk<SpineInputs>(bytes); }
};
static_assert(std::is_trivially_copyable_v<SpineInputs> && std::is_standard_layout_v<SpineInputs>);
static_assert(sizeof(SpineInputs) == 256, "stored layout");

struct alignas(16) SpinePoseInputs
{
    PoseData m0[2] = {};
    float m1[2] = {};

    template <class F>
    static void forEachFlag(size_t base, F&& f)
    {
        forEachFlagOf<decltype(m0)>(base + offsetof(SpinePoseInputs, m0), f);
        forEachFlagOf<decltype(m1)>(base + offsetof(SpinePoseInputs, m1), f);
    }
    static bool validStateBytes(const uint8_t* bytes) { return flagBytesOk<SpinePoseInputs>(bytes); }
};
static_assert(std::is_trivially_copyable_v<SpinePoseInputs> && std::is_standard_layout_v<SpinePoseInputs>);
static_assert(sizeof(SpinePoseInputs) == 272, "stored layout");

struct alignas(16) SpineSupportOutputs
{
    float m0[8][11] = {};
    float m1[8] = {};

    template <class F>
    static void forEachFlag(size_t base, F&& f)
    {
        forEachFlagOf<decltype(m0)>(base + offsetof(SpineSupportOutputs, m0), f);
        forEachFlagOf<decltype(m1)>(base + offsetof(SpineSupportOutputs, m1), f);
    }
    static bool validStateBytes(const uint8_t* bytes) { return flagBytesOk<SpineSupportOutputs>(bytes); }
};
static_assert(std::is_trivially_copyable_v<SpineSupportOutputs> && std::is_standard_layout_v<SpineSupportOutputs>);
static_assert(sizeof(SpineSupportOutputs) == 384, "stored layout");

struct alignas(16) StaticBalanceFeedbackInputs
{
    float m0[15] = {};
    float m1[15] = {};
    float m2[27] = {};
    float m3[11] = {};
    float m4[10] = {};

    template <class F>
    static void forEachFlag(size_t base, F&& f)
    {
        forEachFlagOf<decltype(m0)>(base + offsetof(StaticBalanceFeedbackInputs, m0), f);
        forEachFlagOf<decltype(m1)>(base + offsetof(StaticBalanceFeedbackInputs, m1), f);
        forEachFlagOf<decltype(m2)>(base + offsetof(StaticBalanceFeedbackInputs, m2), f);
        forEachFlagOf<decltype(m3)>(base + offsetof(StaticBalanceFeedbackInputs, m3), f);
        forEachFlagOf<decltype(m4)>(base + offsetof(StaticBalanceFeedbackInputs, m4), f);
    }
    static bool validStateBytes(const uint8_t* bytes) { return flagBytesOk<StaticBalanceFeedbackInputs>(bytes); }
};
static_assert(std::is_trivially_copyable_v<StaticBalanceFeedbackInputs> && std::is_standard_layout_v<StaticBalanceFeedbackInputs>);
static_assert(sizeof(StaticBalanceFeedbackInputs) == 320, "stored layout");

struct alignas(16) StaticBalanceInputs
{
    float m0[110] = {};

    template <class F>
    static void forEachFlag(size_t base, F&& f)
    {
        forEachFlagOf<decltype(m0)>(base + offsetof(StaticBalanceInputs, m0), f);
    }
    static bool validStateBytes(const uint8_t* bytes) { return flagBytesOk<StaticBalanceInputs>(bytes); }
};
static_assert(std::is_trivially_copyable_v<StaticBalanceInputs> && std::is_standard_layout_v<StaticBalanceInputs>);
static_assert(sizeof(StaticBalanceInputs) == 448, "stored layout");

struct alignas(16) StaticBalanceOutputs
{
    float m0[134] = {};

    template <class F>
    static void forEachFlag(size_t base, F&& f)
    {
        forEachFlagOf<decltype(m0)>(base + offsetof(StaticBalanceOutputs, m0), f);
    }
    static bool validStateBytes(const uint8_t* bytes) { return flagBytesOk<StaticBalanceOutputs>(bytes); }
};
static_assert(std::is_trivially_copyable_v<StaticBalanceOutputs> && std::is_standard_layout_v<StaticBalanceOutputs>);
static_assert(sizeof(StaticBalanceOutputs) == 544, "stored layout");

struct alignas(16) SteppingBalanceFeedbackInputs
{
    float m0[14] = {};
    float m1[40] = {};
    bool m2 = {};
    int16_t m3 = {};
    float m4[8] = {};

    template <class F>
    static void forEachFlag(size_t base, F&& f)
    {
        forEachFlagOf<decltype(m0)>(base + offsetof(SteppingBalanceFeedbackInputs, m0), f);
        forEachFlagOf<decltype(m1)>(base + offsetof(SteppingBalanceFeedbackInputs, m1), f);
        forEachFlagOf<decltype(m2)>(base + offsetof(SteppingBalanceFeedbackInputs, m2), f);
        forEachFlagOf<decltype(m3)>(base + offsetof(SteppingBalanceFeedbackInputs, m3), f);
        forEachFlagOf<decltype(m4)>(base + offsetof(SteppingBalanceFeedbackInputs, m4), f);
    }
    static bool validStateBytes(const uint8_t* bytes) { return flagBytesOk<SteppingBalanceFeedbackInputs>(bytes); }
};
static_assert(std::is_trivially_copyable_v<SteppingBalanceFeedbackInputs> && std::is_standard_layout_v<SteppingBalanceFeedbackInputs>);
static_assert(sizeof(SteppingBalanceFeedbackInputs) == 256, "stored layout");

struct alignas(16) SteppingBalanceInputs
{
    float m0[78] = {};

    template <class F>
    static void forEachFlag(size_t base, F&& f)
    {
        forEachFlagOf<decltype(m0)>(base + offsetof(SteppingBalanceInputs, m0), f);
    }
    static bool validStateBytes(const uint8_t* bytes) { return flagBytesOk<SteppingBalanceInputs>(bytes); }
};
static_assert(std::is_trivially_copyable_v<SteppingBalanceInputs> && std::is_standard_layout_v<SteppingBalanceInputs>);
static_assert(sizeof(SteppingBalanceInputs) == 320, "stored layout");

struct alignas(16) SteppingBalanceOutputs
{
    PoseData m0[2] = {};
    float m1[15] = {};

    template <class F>
    static void forEachFlag(size_t base, F&& f)
    {
        forEachFlagOf<decltype(m0)>(base + offsetof(SteppingBalanceOutputs, m0), f);
        forEachFlagOf<decltype(m1)>(base + offsetof(SteppingBalanceOutputs, m1), f);
    }
    static bool validStateBytes(const uint8_t* bytes) { return flagBytesOk<SteppingBalanceOutputs>(bytes); }
};
static_assert(std::is_trivially_copyable_v<SteppingBalanceOutputs> && std::is_standard_layout_v<SteppingBalanceOutputs>);
static_assert(sizeof(SteppingBalanceOutputs) == 320, "stored layout");

} // namespace QMBipedBehaviours
