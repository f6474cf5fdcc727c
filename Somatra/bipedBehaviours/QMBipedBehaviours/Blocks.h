/*
 * Defines fixed-layout records that carry pose, balance, spine and network values between the
 * behaviour interfaces and the network. In the interface functions, an update call reads a
 * behaviour's settings, the network data and sometimes feedback inputs, then fills an outputs
 * block; a feedback call carries results the other way. To restore a block, pass its raw bytes to
 * validStateBytes first and copy them only if it returns true. That check depends on forEachFlag
 * reporting the offsets of the bools, so a bool added to a block must be reported there too.
 * Adding, resizing or reordering members shifts the stored offsets, and bytes saved under the
 * earlier layout no longer match.
 */
#pragma once

// The data blocks of the biped network's modules that are copied as whole
// records: into and out of state buffers, and wherever a module passes one
// by value. Members are named by their place (m0, m1, ...) until the module
// logic that fills and reads them names them; kinds, counts and order are
// fixed here. Each block copies member by member (its implicit copy), bools
// as bools, and lists its flag bytes through forEachFlag so that a stored
// block read back from outside is checked before it is taken.

#include "QMBipedBehaviours/ArmGrabBlocks.h"
#include "QMBipedBehaviours/BalanceBlocks.h"
#include "QMBipedBehaviours/BlockFlags.h"
#include "QMBipedBehaviours/BodyFrameBlocks.h"
#include "QMBipedBehaviours/BodySectionBlocks.h"
#include "QMBipedBehaviours/CoreBlocks.h"
#include "QMBipedBehaviours/EnvironmentAwarenessBlocks.h"
#include "QMBipedBehaviours/GrabBlocks.h"
#include "QMBipedBehaviours/HazardBlocks.h"
#include "QMBipedBehaviours/HazardInterfaceBlocks.h"
#include "QMBipedBehaviours/HeadBlocks.h"
#include "QMBipedBehaviours/InterfaceBlocks.h"
#include "QMBipedBehaviours/LimbBlocks.h"
#include "QMBipedBehaviours/LimbMotionBlocks.h"
#include "QMBipedBehaviours/LimbSupportBlocks.h"
#include "QMBipedBehaviours/LookBlocks.h"
#include "QMBipedBehaviours/PoseBlocks.h"
#include "QMBipedBehaviours/ReachBlocks.h"
#include "QMBipedBehaviours/SceneProbes.h"
#include "QMBipedBehaviours/ShieldBlocks.h"
#include "QMBipedBehaviours/SpineBlocks.h"
#include "QMBipedBehaviours/StepBlocks.h"
#include "QMBipedBehaviours/ValueTypes.h"

#include <cstddef>
#include <cstdint>

namespace QMBipedBehaviours {

struct alignas(16) BodyPoseData
{
    QMP::Matrix34 limbEndTransforms[6] = {};
    float limbWeights[6] = {};
    float poseWeight = {};

    // base is the offset of this record inside whatever holds it, so the reported offsets stay
    // right when the record is nested in a larger block. Types are passed through decltype, so a
    // member whose type changes is walked by its new type without editing the list.
    template <class F>
    static void forEachFlag(size_t base, F&& f)
    {
        forEachFlagOf<decltype(limbEndTransforms)>(base + offsetof(BodyPoseData, limbEndTransforms), f);
        forEachFlagOf<decltype(limbWeights)>(base + offsetof(BodyPoseData, limbWeights), f);
        forEachFlagOf<decltype(poseWeight)>(base + offsetof(BodyPoseData, poseWeight), f);
    }
    // Takes raw bytes rather than a BodyPoseData because reading a bool whose byte is neither 0
    // nor 1 is undefined behaviour in C++. The test therefore has to come before the bytes are
    // treated as the struct.
    static bool validStateBytes(const uint8_t* bytes) { return flagBytesOk<BodyPoseData>(bytes); }
};
// Trivial copyability is what permits copying the block to and from a byte buffer, and standard
// layout is what makes offsetof dependable in forEachFlag. A virtual function or a member with its
// own copy constructor would stop the build here.
static_assert(std::is_trivially_copyable_v<BodyPoseData> && std::is_standard_layout_v<BodyPoseData>);
// Six 64-byte matrices take 384 bytes, the seven floats bring that to 412, and the 16-byte
// alignment rounds it up to 416. The last 4 bytes are padding.
static_assert(sizeof(BodyPoseData) == 416, "stored layout");


// Per limb in body order (arms 0 and 1, head, legs 0 and 1, spine).





struct alignas(16) AnimateBehaviourInterfaceData
{
    // Body order differs from the order used by AnimateBehaviourInterfaceOutputs from index 3 on,
    // so a straight index copy between the two would mix up legs and spine. Leg 0 is index 3 here
    // and 4 there; the spine is index 5 here and 3 there.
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
// Six poses of 128 bytes give 768, six matrices add 384 and six weights add 24. The sum of 1176
// rounds up to 1184.
static_assert(sizeof(AnimateBehaviourInterfaceData) == 1184, "stored layout");

// Per limb in output order (arms 0 and 1, head, spine, legs 0 and 1).





struct alignas(16) AnimateBehaviourInterfaceOutputs
{
    // Both layers use the output order, so one limb has the same index in posesLayer1, posesLayer0
    // and their importance arrays.
    PoseData posesLayer1[6] = {};
    PoseData posesLayer0[6] = {};
    bool poseFlag = {};
    // Importances start at 0, so a writer has to set one along with its value; filling only the
    // pose leaves it at zero importance.
    float posesLayer1Importance[6] = {};
    float posesLayer0Importance[6] = {};
    float poseFlagImportance = {};

    template <class F>
    static void forEachFlag(size_t base, F&& f)
    {
        // The bool sits right after the twelve poses, at offset 1536. Three padding bytes follow
        // it before the floats, and they are not reported because they hold no value.
        f(base + offsetof(AnimateBehaviourInterfaceOutputs, poseFlag));
    }
    static bool validStateBytes(const uint8_t* bytes) { return flagBytesOk<AnimateBehaviourInterfaceOutputs>(bytes); }
};
static_assert(std::is_trivially_copyable_v<AnimateBehaviourInterfaceOutputs> && std::is_standard_layout_v<AnimateBehaviourInterfaceOutputs>);
// Twelve 128-byte poses end at 1536, the bool with its padding takes 4 bytes, and thirteen floats
// end at 1592, which rounds up to 1600.
static_assert(sizeof(AnimateBehaviourInterfaceOutputs) == 1600, "stored layout");


















// Holds what the balance interface keeps between steps: cached poses and running times. The
// steady, lost-balance and supported times have counterparts of the same names in
// BalanceBehaviourInterfaceFeedbackOutputs.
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






// Values come first and their importances follow in the same order, one float per value or per
// array element. A new value needs its importance added as well.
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
    // The importance is a float although the counter itself is an integer.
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






// The larger records come first, then the four bools packed into 4 bytes, then the float
// importances. The bools therefore cause no padding between them and the floats.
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
        // These nested records report their own bools, shifted by the record's place in this
        // block. The four direct bools below have no nested type to walk, so their offsets go
        // straight to f.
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












































// Shared, read-only input to the interface update and feedback functions, which take it by const
// reference. It holds the scales, gravity, limb counts and limb index tables for one body.
struct alignas(16) MyNetworkData
{
    // Values the network's own logic keeps from step to step.
    float stepValues[21] = {};
    // The 21 floats before this end at byte 84, and the matrix alignment moves this array to 96.
    // Up to three more floats could join stepValues without shifting anything after it.
    QMP::Matrix34 defaultPoseEndsRelativeToRoot[6] = {};
    QMP::Matrix34 secondaryEndsRelativeToRoot[6] = {};
    QMP::Matrix34 averageLegDefaultPose = {};
    QMP::Matrix34 averageArmDefaultPose = {};
    QMP::Vector3 gravityDirection = {};
    QMP::Vector3 upDirection = {};
    QMP::Vector3 gravity = {};
    // Scales time-based settings so they suit the body's size. The hazard level is ts / (ts + time
    // to impact): a time scale of 0.5 s and an impact 1.5 s away give 0.25.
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
    // The index tables have room for two arms, one head, two legs and one spine, matching the
    // six-entry limb arrays. Unused entries stay 0, which is also a valid limb index, so loops
    // must be bounded by numArms and the other counts, not by the table contents.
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
// Checks positions inside the block as well as its size, because swapping two members of equal
// size would leave the total unchanged. Even so, a swap between two checked offsets, such as
// timeScale with lengthScale, still compiles and silently changes the meaning of stored data.
static_assert(offsetof(MyNetworkData, averageLegDefaultPose) == 864 && offsetof(MyNetworkData, timeScale) == 1040
              && offsetof(MyNetworkData, limbDefinitionValues) == 1140 && offsetof(MyNetworkData, bodyValue) == 1200,
              "stored layout");
static_assert(sizeof(MyNetworkData) == 1216, "stored layout");


















// Floats and bools alternate in runs, so each bool run is padded up to the next 4-byte boundary.
// For example, m1 is at byte 64 and m2 starts at 68.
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
        // The bools lie at offsets 64 (m1), 288 (m4), 332 (m6), and 444 and 445 (m9), each shifted
        // by base.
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
// m10 ends at byte 508, and the alignment rounds the size up to 512.
static_assert(sizeof(SpineFeedbackInputs) == 512, "stored layout");



} // namespace QMBipedBehaviours
