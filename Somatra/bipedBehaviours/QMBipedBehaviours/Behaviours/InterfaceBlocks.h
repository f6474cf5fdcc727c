/*
 * Lays out the plain, 16-byte aligned records through which behaviour interfaces hand values to
 * the network or take them back from it. There are outputs, feedback inputs and, for the idle
 * sway, data of its own. A record that holds bools, directly or inside a nested member, lists
 * their byte offsets through forEachFlag; one without them carries QMBB_NO_FLAGS instead. Those
 * offsets follow from the member layout, so a bool added to a record must also be added to its
 * visitor. Importances start at 0, which leaves a value without weight until the interface logic
 * writes both.
 */
#pragma once

// The blocks of the behaviour interfaces that pass their behaviour's
// settings on as they stand. Every value has its importance, stored after
// all the values in the same order (one per element for arrays).

#include "QMBipedBehaviours/Behaviours/BehaviourRandom.h"
#include "QMBipedBehaviours/Network/BlockFlags.h"
#include "QMBipedBehaviours/Network/ValueTypes.h"

#include <cstddef>
#include <cstdint>

namespace QMBipedBehaviours {


struct alignas(16) SomatraRagdollBehaviourInterfaceOutputs
{
    bool ragdollFlag = false;
    float ragdollFlagImportance = 0.0f;

    // Calls f with the flag's byte offset counted from base, so a caller that holds this record
    // inside a larger one can pass the member's own offset as base. The flag is the first member
    // here, so a base of 32 gives 32.
    template <class F>
    static void forEachFlag(size_t base, F&& f)
    {
        f(base + offsetof(SomatraRagdollBehaviourInterfaceOutputs, ragdollFlag));
    }
    QMBB_FLAG_CHECK(SomatraRagdollBehaviourInterfaceOutputs)
};

struct alignas(16) ArmsBraceBehaviourInterfaceOutputs
{
    SpatialTarget hazard;
    Environment::Patch hazardPatch;
    float braceParam0 = 0.0f;
    float braceParam1 = 0.0f;
    float hazardImportance = 0.0f; // the hazard with its patch
    float braceParam0Importance = 0.0f;
    float braceParam1Importance = 0.0f;

    template <class F>
    static void forEachFlag(size_t base, F&& f)
    {
        // The bools belong to the nested patch, so its visitor gets the patch's offset in this
        // record added to base.
        forEachFlagOf<Environment::Patch>(base + offsetof(ArmsBraceBehaviourInterfaceOutputs, hazardPatch), f);
    }
    QMBB_FLAG_CHECK(ArmsBraceBehaviourInterfaceOutputs)
};

struct alignas(16) ArmsPlacementBehaviourInterfaceOutputs
{
    SpatialTarget target;
    float placementParam0 = 0.0f;
    float placementParam1 = 0.0f;
    float placementParam2 = 0.0f;
    float targetImportance = 0.0f;
    float placementParam0Importance = 0.0f;
    float placementParam1Importance = 0.0f;
    float placementParam2Importance = 0.0f;
    QMBB_NO_FLAGS(ArmsPlacementBehaviourInterfaceOutputs)
};

struct alignas(16) ArmsWindmillBehaviourInterfaceFeedbackInputs
{
    QMP::Matrix34 chestTM;
    float chestTMImportance = 0.0f;
    QMBB_NO_FLAGS(ArmsWindmillBehaviourInterfaceFeedbackInputs)
};

struct alignas(16) ArmsWindmillBehaviourInterfaceOutputs
{
    // One element per arm. With a single arm the update writes element 0 only and does not touch
    // element 1 or its importance.
    RotationRequest spinRequest[2];
    SpinParameters spinParams;
    float spinAmount[2] = {};
    float swingAmount[2] = {};
    bool spinFlag = false;
    bool swingFlag = false;
    float spinRequestImportance[2] = {};
    float spinParamsImportance = 0.0f;
    float spinAmountImportance[2] = {};
    float swingAmountImportance[2] = {};
    float spinFlagImportance = 0.0f;
    float swingFlagImportance = 0.0f;

    template <class F>
    static void forEachFlag(size_t base, F&& f)
    {
        using O = ArmsWindmillBehaviourInterfaceOutputs;
        // Keeps the order of storage: the flags nested in spinParams come before the record's own
        // two.
        forEachFlagOf<SpinParameters>(base + offsetof(O, spinParams), f);
        f(base + offsetof(O, spinFlag));
        f(base + offsetof(O, swingFlag));
    }
    QMBB_FLAG_CHECK(ArmsWindmillBehaviourInterfaceOutputs)
};

struct alignas(16) LegsPedalBehaviourInterfaceFeedbackInputs
{
    QMP::Matrix34 pelvisTM;
    float pelvisTMImportance = 0.0f;
    QMBB_NO_FLAGS(LegsPedalBehaviourInterfaceFeedbackInputs)
};

struct alignas(16) LegsPedalBehaviourInterfaceOutputs
{
    RotationRequest spinRequest[2];
    SpinParameters spinParams;
    float spinAmount[2] = {};
    float swingAmount[2] = {};
    // Scaled as a time, not as a length: the pedal update multiplies the behaviour's limit by the
    // time scale.
    float swingDistance = 0.0f; // the legs' swing time limit
    float spinRequestImportance[2] = {};
    float spinParamsImportance = 0.0f;
    float spinAmountImportance[2] = {};
    float swingAmountImportance[2] = {};
    float swingDistanceImportance = 0.0f;

    template <class F>
    static void forEachFlag(size_t base, F&& f)
    {
        forEachFlagOf<SpinParameters>(base + offsetof(LegsPedalBehaviourInterfaceOutputs, spinParams), f);
    }
    QMBB_FLAG_CHECK(LegsPedalBehaviourInterfaceOutputs)
};

struct alignas(16) BalancePoserBehaviourInterfaceFeedbackInputs
{
    QMP::Matrix34 balanceFrame;
    // The poser turns its offset by the balance frame only while this is above 0; at 0 the offset
    // goes out unturned.
    float balanceFrameImportance = 0.0f;
    QMBB_NO_FLAGS(BalancePoserBehaviourInterfaceFeedbackInputs)
};

struct alignas(16) BalancePoserBehaviourInterfaceOutputs
{
    BalancePoseParameters poseParameters;
    float poseParametersImportance = 0.0f;
    QMBB_NO_FLAGS(BalancePoserBehaviourInterfaceOutputs)
};

// The idle sway: the generator picks where each horizontal balance offset
// drifts next and how fast.
struct alignas(16) IdleAwakeBehaviourInterfaceData
{
    // Working state of the sway rather than a value handed to other modules, so nothing in this
    // record has an importance.
    RandomGenerator random;
    float swayOffsets[2] = {};
    float swayRates[2] = {};
    float swayTargets[2] = {};
    float swayTimer = 0.0f; // seconds
    QMBB_NO_FLAGS(IdleAwakeBehaviourInterfaceData)
};
// Stops the build when a change alters the record's size. Swapping two members of equal size would
// still pass, so their order needs care by hand.
static_assert(sizeof(IdleAwakeBehaviourInterfaceData) == 112, "stored layout");

struct alignas(16) IdleAwakeBehaviourInterfaceFeedbackInputs
{
    float supportAmount = 0.0f;
    float maxLimbSupportAmount = 0.0f;
    // With one-byte bools the five flags take bytes 8 to 12, and three bytes of padding follow, so
    // the first importance starts at byte 16. The record ends at byte 44 and is rounded up to 48
    // by its alignment.
    bool spineInContact = false;
    bool anyLegSupported = false;
    bool headInContact = false;
    bool anyArmInContact = false;
    bool balanceStepping = false;
    float supportAmountImportance = 0.0f;
    float maxLimbSupportAmountImportance = 0.0f;
    float spineInContactImportance = 0.0f;
    float anyLegSupportedImportance = 0.0f;
    float headInContactImportance = 0.0f;
    float anyArmInContactImportance = 0.0f;
    float balanceSteppingImportance = 0.0f;

    template <class F>
    static void forEachFlag(size_t base, F&& f)
    {
        using I = IdleAwakeBehaviourInterfaceFeedbackInputs;
        f(base + offsetof(I, spineInContact));
        f(base + offsetof(I, anyLegSupported));
        f(base + offsetof(I, headInContact));
        f(base + offsetof(I, anyArmInContact));
        f(base + offsetof(I, balanceStepping));
    }
    QMBB_FLAG_CHECK(IdleAwakeBehaviourInterfaceFeedbackInputs)
};

// Poses in body order (arms 0 and 1, head, legs 0 and 1, spine).
struct alignas(16) IdleAwakeBehaviourInterfaceOutputs
{
    // Indexed as bodyIndexOf does it: leg 1 is 3 + 1 = 4 and the spine is 5. The output order of
    // outputIndexOf differs from the head onwards, so the two must not be mixed.
    PoseData poses[6];
    RandomLookParameters randomLookParameters;
    float supportAmount = 0.0f;
    float balanceOffsets[2] = {};
    // Same indices as poses, so each limb's pose can be weighted on its own.
    float posesImportance[6] = {};
    float randomLookParametersImportance = 0.0f;
    float supportAmountImportance = 0.0f;
    float balanceOffsetsImportance[2] = {};
    QMBB_NO_FLAGS(IdleAwakeBehaviourInterfaceOutputs)
};

struct alignas(16) WritheBehaviourInterfaceOutputs
{
    PoseData headPose;
    WritheParameters armWritheParameters[2];
    WritheParameters legWritheParameters[2];
    // An array of one, which gives the spine the same form as the arms and legs, in the
    // importances and in the flag visitor too.
    WritheParameters spineWritheParameters[1];
    RandomLookParameters randomLookParameters;
    float headPoseImportance = 0.0f;
    float armWritheParametersImportance[2] = {};
    float legWritheParametersImportance[2] = {};
    float spineWritheParametersImportance[1] = {};
    float randomLookParametersImportance = 0.0f;

    template <class F>
    static void forEachFlag(size_t base, F&& f)
    {
        using O = WritheBehaviourInterfaceOutputs;
        // The array type is passed instead of the element type, so one call stands for both arms.
        forEachFlagOf<WritheParameters[2]>(base + offsetof(O, armWritheParameters), f);
        forEachFlagOf<WritheParameters[2]>(base + offsetof(O, legWritheParameters), f);
        forEachFlagOf<WritheParameters[1]>(base + offsetof(O, spineWritheParameters), f);
    }
    QMBB_FLAG_CHECK(WritheBehaviourInterfaceOutputs)
};


} // namespace QMBipedBehaviours
