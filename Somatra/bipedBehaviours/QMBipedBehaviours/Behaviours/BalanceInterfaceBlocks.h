/*
 * Lays out five 16-byte-aligned blocks of plain values through which the balance interface
 * exchanges data with other modules: its own data, its inputs, its feedback in both directions and
 * its outputs. In the input, feedback and output blocks each value has a matching importance
 * float, and values and importances alike start at zero. Every block also lists the offsets of its
 * bool members through forEachFlag, and validStateBytes uses that listing to check raw bytes
 * before they are taken as the block. A bool added to a block therefore has to be added to its
 * listing as well.
 */
#pragma once

// The balance interface's blocks: its parameters and what it gathers from
// and reports to the balance modules.

#include "QMBipedBehaviours/Network/BlockFlags.h"
#include "QMBipedBehaviours/Network/ValueTypes.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <type_traits>

namespace QMBipedBehaviours {


// Carries no importances, unlike the other blocks here. Three of its timers, steadyTime,
// lostBalanceTime and supportedTime, appear again under the same names in the feedback outputs.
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
// Trivial copyability is what lets the block be saved and restored as raw bytes, so a member with
// its own copy constructor or destructor stops the build here.
static_assert(std::is_trivially_copyable_v<BalanceBehaviourInterfaceData> && std::is_standard_layout_v<BalanceBehaviourInterfaceData>);

// Importances are held per element: legStrengthReductionImportance[1] belongs to
// legStrengthReduction[1]. The eight floats take 32 bytes, a multiple of 16, so the alignment adds
// no padding.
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
    // A whole count, though its importance is a float like the others.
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

// Narrower than the feedback inputs: supportTM, supportVelocity, maxLegSupportedTime,
// steppingTimerA and legStepFractions have no counterpart here, while steadyTime, lostBalanceTime
// and supportedTime occur only on this side.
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
    // These start false, whereas BalanceBehaviourData's members of the same names start with both
    // leg flags true and both arm flags false.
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

    // Offsets are reported relative to base, so a block nested in a larger one can be listed in
    // place: with base 1024, a flag at offset 32 is reported as 1056. f is called many times, so
    // it is passed on as an lvalue and not forwarded.
    template <class F>
    static void forEachFlag(size_t base, F&& f)
    {
        using O = BalanceBehaviourInterfaceOutputs;
        // Nested parameter types list their own flags, shifted by where the member sits in this
        // block.
        forEachFlagOf<BalanceAssistanceParameters>(base + offsetof(O, assistanceParameters), f);
        forEachFlagOf<BalancePoseLimits>(base + offsetof(O, poseLimits), f);
        forEachFlagOf<SteppingBalanceParameters>(base + offsetof(O, steppingParameters), f);
        forEachFlagOf<FootAlignmentLimits>(base + offsetof(O, footAlignment), f);
        // f receives an offset and not the bool, because reading a bool whose byte is neither 0
        // nor 1 is undefined behaviour.
        f(base + offsetof(O, supportWithLegs));
        f(base + offsetof(O, supportWithArms));
        f(base + offsetof(O, stepWithLegs));
        f(base + offsetof(O, stepWithArms));
    }
    static bool validStateBytes(const uint8_t* bytes) { return flagBytesOk<BalanceBehaviourInterfaceOutputs>(bytes); }
};
// Standard layout also keeps the offsetof uses in forEachFlag well defined.
static_assert(std::is_trivially_copyable_v<BalanceBehaviourInterfaceOutputs> && std::is_standard_layout_v<BalanceBehaviourInterfaceOutputs>);


} // namespace QMBipedBehaviours
