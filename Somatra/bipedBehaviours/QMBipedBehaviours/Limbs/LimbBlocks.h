#pragma once

// The blocks of the arm and leg limb modules: the limb state the root writes
// into their feedback inputs each step, the per-limb settings and timers,
// and the merged control they hand back.

#include "QMBipedBehaviours/Network/BlockFlags.h"
#include "QMBipedBehaviours/Limbs/LimbContact.h"
#include "QMBipedBehaviours/Network/ValueTypes.h"

#include <cstddef>
#include <cstdint>
#include <type_traits>

namespace QMBipedBehaviours {

// The limb's reach cone in world space: apex the frame's translation, axis
// its third row.
struct alignas(16) ReachLimit
{
    QMP::Matrix34 frame;
    float angle = 0.0f;    // half-angle, radians
    float distance = 0.0f; // metres
};

// The limb state, the same for arms and legs; every field has its
// importance after all the values.
struct alignas(16) LimbFeedbackInputs
{
    LimbContact endContact;
    DynamicState centreOfMassState;
    QMP::Matrix34 endTM;
    QMP::Matrix34 rootTM;
    LimbPartState endPartState;
    LimbPartState rootPartState;
    QMP::Vector3 basePosition;
    QMP::Vector3 endPosition;
    QMP::Vector3 midPosition;
    QMP::Vector3 endCentre; // average end translation of the limbs of this kind
    ReachLimit reachLimit;
    float partFlag = 0.0f;  // 0 or 1
    float unusedValue = 0.0f;
    float solveValues[3] = {};
    bool isConstrained = false;
    bool inContact = false;
    bool chainInContact = false;
    float endContactImportance = 0.0f;
    float centreOfMassStateImportance = 0.0f;
    float endTMImportance = 0.0f;
    float rootTMImportance = 0.0f;
    float endPartStateImportance = 0.0f;
    float rootPartStateImportance = 0.0f;
    float basePositionImportance = 0.0f;
    float endPositionImportance = 0.0f;
    float midPositionImportance = 0.0f;
    float endCentreImportance = 0.0f;
    float reachLimitImportance = 0.0f;
    float partFlagImportance = 0.0f;
    float unusedValueImportance = 0.0f;
    float solveValuesImportance[3] = {};
    float isConstrainedImportance = 0.0f;
    float inContactImportance = 0.0f;
    float chainInContactImportance = 0.0f;

    template <class F>
    static void forEachFlag(size_t base, F&& f)
    {
        using S = LimbFeedbackInputs;
        forEachFlagOf<LimbContact>(base + offsetof(S, endContact), f);
        forEachFlagOf<LimbPartState>(base + offsetof(S, endPartState), f);
        forEachFlagOf<LimbPartState>(base + offsetof(S, rootPartState), f);
        f(base + offsetof(S, isConstrained));
        f(base + offsetof(S, inContact));
        f(base + offsetof(S, chainInContact));
    }
    static bool validStateBytes(const uint8_t* bytes) { return flagBytesOk<LimbFeedbackInputs>(bytes); }
};
static_assert(std::is_trivially_copyable_v<LimbFeedbackInputs> && std::is_standard_layout_v<LimbFeedbackInputs>);
using ArmFeedbackInputs = LimbFeedbackInputs;
using LegFeedbackInputs = LimbFeedbackInputs;

// No flag bytes in the limbs' data.
struct alignas(16) ArmData
{
    float timeScale = 0.0f;
    float lengthScale = 0.0f;
    float massScale = 0.0f;
    int32_t limbIndex = 0;        // in the runtime body
    int32_t limbNetworkIndex = 0; // in the root's per-limb tables
    int32_t armIndex = 0;
    float chainLength = 0.0f;
    float limbStrength = 0.0f; // 1/s
    float limbDampingRatio = 0.0f;
    float limbCompensation = 0.0f;
    float inContactTime = 0.0f;    // signed: in contact (+) or out (-) since
    float endSupportedTime = 0.0f; // signed, the end resting on a surface
    float endSupportAmount = 0.0f; // 0 to 1

    template <class F>
    static void forEachFlag(size_t, F&&)
    {
    }
    static bool validStateBytes(const uint8_t* bytes) { return flagBytesOk<ArmData>(bytes); }
};

struct alignas(16) LegData
{
    float timeScale = 0.0f;
    float lengthScale = 0.0f;
    float massScale = 0.0f;
    int32_t limbIndex = 0;
    int32_t limbNetworkIndex = 0;
    int32_t legIndex = 0;
    float chainLength = 0.0f;
    float supportedTime = 0.0f; // signed timer of the supported flag
    float endSupportedTime = 0.0f;
    float endSupportAmount = 0.0f;
    float limbStrength = 0.0f;
    float limbDampingRatio = 0.0f;
    float limbCompensation = 0.0f;
    float previousPartFlag = 0.0f;

    template <class F>
    static void forEachFlag(size_t, F&&)
    {
    }
    static bool validStateBytes(const uint8_t* bytes) { return flagBytesOk<LegData>(bytes); }
};

struct alignas(16) ArmInputs
{
    QMP::Vector3 centreOfShoulders;
    float strengthReduction = 0.0f;
    float compensationReduction = 0.0f;
    float dampingRatioReduction = 0.0f;
    bool nonFootContact = false;
    bool braceSelected = false;
    float centreOfShouldersImportance = 0.0f;
    float strengthReductionImportance = 0.0f;
    float compensationReductionImportance = 0.0f;
    float dampingRatioReductionImportance = 0.0f;
    float nonFootContactImportance = 0.0f;
    float braceSelectedImportance = 0.0f;

    template <class F>
    static void forEachFlag(size_t base, F&& f)
    {
        f(base + offsetof(ArmInputs, nonFootContact));
        f(base + offsetof(ArmInputs, braceSelected));
    }
    static bool validStateBytes(const uint8_t* bytes) { return flagBytesOk<ArmInputs>(bytes); }
};

struct alignas(16) LegInputs
{
    QMP::Vector3 centreOfHips;
    QMP::Vector3 legSupportCentre;
    float strengthReduction = 0.0f;
    float compensationReduction = 0.0f;
    float dampingRatioReduction = 0.0f;
    bool braceSelected = false;
    bool nonFootContact = false;
    float centreOfHipsImportance = 0.0f;
    float legSupportCentreImportance = 0.0f;
    float strengthReductionImportance = 0.0f;
    float compensationReductionImportance = 0.0f;
    float dampingRatioReductionImportance = 0.0f;
    float braceSelectedImportance = 0.0f;
    float nonFootContactImportance = 0.0f;

    template <class F>
    static void forEachFlag(size_t base, F&& f)
    {
        f(base + offsetof(LegInputs, braceSelected));
        f(base + offsetof(LegInputs, nonFootContact));
    }
    static bool validStateBytes(const uint8_t* bytes) { return flagBytesOk<LegInputs>(bytes); }
};

struct alignas(16) ArmOutputs
{
    LimbControl limbControl;
    LimbControl spinOrSwingControl;
    EndConstraintControl endConstraint;
    float releaseRequest = 0.0f;
    float endJointRelaxation = 0.0f; // the runtime end-joint weight is 1 minus it
    float limbControlImportance = 0.0f;
    float spinOrSwingControlImportance = 0.0f;
    float endConstraintImportance = 0.0f;
    float releaseRequestImportance = 0.0f;
    float endJointRelaxationImportance = 0.0f;

    template <class F>
    static void forEachFlag(size_t base, F&& f)
    {
        forEachFlagOf<EndConstraintControl>(base + offsetof(ArmOutputs, endConstraint), f);
    }
    static bool validStateBytes(const uint8_t* bytes) { return flagBytesOk<ArmOutputs>(bytes); }
};

struct alignas(16) LegOutputs
{
    LimbControl limbControl;
    LimbControl spinOrSwingControl;
    EndConstraintControl endConstraint;
    bool endJointControlled = false; // false: the runtime end-joint weight is 0.01
    float limbControlImportance = 0.0f;
    float spinOrSwingControlImportance = 0.0f;
    float endConstraintImportance = 0.0f;
    float endJointControlledImportance = 0.0f;

    template <class F>
    static void forEachFlag(size_t base, F&& f)
    {
        forEachFlagOf<EndConstraintControl>(base + offsetof(LegOutputs, endConstraint), f);
        f(base + offsetof(LegOutputs, endJointControlled));
    }
    static bool validStateBytes(const uint8_t* bytes) { return flagBytesOk<LegOutputs>(bytes); }
};

struct alignas(16) ArmFeedbackOutputs
{
    QMP::Vector3 basePosition;
    float endSupportAmount = 0.0f;
    bool inContact = false;
    float basePositionImportance = 0.0f;
    float endSupportAmountImportance = 0.0f;
    float inContactImportance = 0.0f;

    template <class F>
    static void forEachFlag(size_t base, F&& f)
    {
        f(base + offsetof(ArmFeedbackOutputs, inContact));
    }
    static bool validStateBytes(const uint8_t* bytes) { return flagBytesOk<ArmFeedbackOutputs>(bytes); }
};

struct alignas(16) LegFeedbackOutputs
{
    QMP::Vector3 basePosition;
    float supportedTime = 0.0f;
    float endSupportAmount = 0.0f;
    bool supported = false;
    float basePositionImportance = 0.0f;
    float supportedTimeImportance = 0.0f;
    float endSupportAmountImportance = 0.0f;
    float supportedImportance = 0.0f;

    template <class F>
    static void forEachFlag(size_t base, F&& f)
    {
        f(base + offsetof(LegFeedbackOutputs, supported));
    }
    static bool validStateBytes(const uint8_t* bytes) { return flagBytesOk<LegFeedbackOutputs>(bytes); }
};

// The characteristics behaviour's reductions, per limb slot: 1 and 2 the
// arms, 3 the head, 4 and 5 the legs, 6 the spine (slot 0 read by none).
struct alignas(16) CharacteristicsBehaviourInterfaceOutputs
{
    float strengthReduction[7] = {};
    float compensationReduction[7] = {};
    float extraReduction[7] = {};
    float dampingRatioReduction[7] = {};
    float strengthReductionImportance[7] = {};
    float compensationReductionImportance[7] = {};
    float extraReductionImportance[7] = {};
    float dampingRatioReductionImportance[7] = {};

    template <class F>
    static void forEachFlag(size_t, F&&)
    {
    }
    static bool validStateBytes(const uint8_t* bytes) { return flagBytesOk<CharacteristicsBehaviourInterfaceOutputs>(bytes); }
};

} // namespace QMBipedBehaviours
