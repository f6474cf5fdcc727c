#pragma once

// The blocks of the limb modules that move a limb end on their own: the spin
// (a hand or foot circling so that the limb's reaction turns the trunk), the
// swing (a limb end thrown once the way a wanted rotation goes) and the
// writhe (a limb end held towards random targets around the limb's root).
// Every value has its importance after all the values, in the same order.

#include "QMBipedBehaviours/Behaviours/BehaviourRandom.h"
#include "QMBipedBehaviours/Network/BlockFlags.h"
#include "QMBipedBehaviours/Network/ValueTypes.h"

#include <cstddef>
#include <cstdint>
#include <type_traits>

namespace QMBipedBehaviours {

// A spin's state, kept from step to step and zeroed whenever the spin is not
// active, so that a new spin starts from rest.
struct alignas(16) LimbSpinData
{
    QMP::Vector3 torqueState;   // N m, the smoothed torque error the circle works off
    QMP::Vector3 spinDirection; // unit, from the circle's centre to the end's target; zero while idle

    template <class F>
    static void forEachFlag(size_t, F&&)
    {
    }
    static bool validStateBytes(const uint8_t* bytes) { return flagBytesOk<LimbSpinData>(bytes); }
};
using ArmSpinData = LimbSpinData;
using LegSpinData = LimbSpinData;

struct alignas(16) ArmSpinInputs
{
    DynamicState spineDynamicState;
    RotationRequest spinRequest;      // the body rotation to produce
    QMP::Vector3 sharedSpinDirection; // the upper body's unit average of the arms' directions
    SpinParameters spinParameters;
    // Above 0: the torque smoothing rate (1/s). With an importance above 0 it
    // also scales the stiffness and, clamped to 0..0.99, the importance.
    float spinAmount = 0.0f;
    bool spinInPhase = false; // both arms follow the shared direction unmirrored
    bool isHanging = false;   // spinning stays allowed during a non-foot contact
    float spineDynamicStateImportance = 0.0f;
    float spinRequestImportance = 0.0f;
    float sharedSpinDirectionImportance = 0.0f;
    float spinParametersImportance = 0.0f;
    float spinAmountImportance = 0.0f;
    float spinInPhaseImportance = 0.0f;
    float isHangingImportance = 0.0f;

    template <class F>
    static void forEachFlag(size_t base, F&& f)
    {
        using I = ArmSpinInputs;
        forEachFlagOf<SpinParameters>(base + offsetof(I, spinParameters), f);
        f(base + offsetof(I, spinInPhase));
        f(base + offsetof(I, isHanging));
    }
    static bool validStateBytes(const uint8_t* bytes) { return flagBytesOk<ArmSpinInputs>(bytes); }
};

struct alignas(16) LegSpinInputs
{
    DynamicState spineDynamicState;
    RotationRequest spinRequest;
    QMP::Vector3 sharedSpinDirection; // the lower body's unit average of the legs' directions
    SpinParameters spinParameters;
    float spinAmount = 0.0f;
    bool isHanging = false;
    float spineDynamicStateImportance = 0.0f;
    float spinRequestImportance = 0.0f;
    float sharedSpinDirectionImportance = 0.0f;
    float spinParametersImportance = 0.0f;
    float spinAmountImportance = 0.0f;
    float isHangingImportance = 0.0f;

    template <class F>
    static void forEachFlag(size_t base, F&& f)
    {
        using I = LegSpinInputs;
        forEachFlagOf<SpinParameters>(base + offsetof(I, spinParameters), f);
        f(base + offsetof(I, isHanging));
    }
    static bool validStateBytes(const uint8_t* bytes) { return flagBytesOk<LegSpinInputs>(bytes); }
};

// The direction on the circle, unmirrored, which the body sections average
// into their shared spin direction.
struct alignas(16) LimbSpinFeedbackOutputs
{
    QMP::Vector3 spinDirection;
    float spinDirectionImportance = 0.0f;

    template <class F>
    static void forEachFlag(size_t, F&&)
    {
    }
    static bool validStateBytes(const uint8_t* bytes) { return flagBytesOk<LimbSpinFeedbackOutputs>(bytes); }
};
using ArmSpinFeedbackOutputs = LimbSpinFeedbackOutputs;
using LegSpinFeedbackOutputs = LimbSpinFeedbackOutputs;

// What a spin, swing or writhe module hands its limb.
struct alignas(16) LimbMotionOutputs
{
    LimbControl limbControl;
    float limbControlImportance = 0.0f;

    template <class F>
    static void forEachFlag(size_t base, F&& f)
    {
        forEachFlagOf<LimbControl>(base + offsetof(LimbMotionOutputs, limbControl), f);
    }
    static bool validStateBytes(const uint8_t* bytes) { return flagBytesOk<LimbMotionOutputs>(bytes); }
};
using ArmSpinOutputs = LimbMotionOutputs;
using LegSpinOutputs = LimbMotionOutputs;
using ArmSwingOutputs = LimbMotionOutputs;
using LegSwingOutputs = LimbMotionOutputs;
using ArmWritheOutputs = LimbMotionOutputs;
using LegWritheOutputs = LimbMotionOutputs;

struct alignas(16) ArmSwingInputs
{
    RotationRequest swingRequest; // the body rotation to help
    // With an importance other than 0: 0 switches the swing off, the value
    // clamped to 0..1 scales the importance and the value scales the stiffness.
    float swingAmount = 0.0f;
    int16_t numHoldingArms = 0;
    bool limitToBasePlane = false; // keep the hand on its side of the plane through the shoulder
    float swingRequestImportance = 0.0f;
    float swingAmountImportance = 0.0f;
    float numHoldingArmsImportance = 0.0f;
    float limitToBasePlaneImportance = 0.0f;

    template <class F>
    static void forEachFlag(size_t base, F&& f)
    {
        f(base + offsetof(ArmSwingInputs, limitToBasePlane));
    }
    static bool validStateBytes(const uint8_t* bytes) { return flagBytesOk<ArmSwingInputs>(bytes); }
};

struct alignas(16) LegSwingInputs
{
    RotationRequest swingRequest;
    float swingAmount = 0.0f;
    float swingTimeLimit = 0.0f; // s a swing may last while the spine touches something (1 s without importance)
    bool spineInContact = false;
    float swingRequestImportance = 0.0f;
    float swingAmountImportance = 0.0f;
    float swingTimeLimitImportance = 0.0f;
    float spineInContactImportance = 0.0f;

    template <class F>
    static void forEachFlag(size_t base, F&& f)
    {
        f(base + offsetof(LegSwingInputs, spineInContact));
    }
    static bool validStateBytes(const uint8_t* bytes) { return flagBytesOk<LegSwingInputs>(bytes); }
};

struct alignas(16) LegSwingData
{
    float swingTime = 0.0f;          // s of spine contact in the current run of contact
    uint8_t spineContactHistory = 0; // one bit per update, newest in bit 0

    template <class F>
    static void forEachFlag(size_t, F&&)
    {
    }
    static bool validStateBytes(const uint8_t* bytes) { return flagBytesOk<LegSwingData>(bytes); }
};

// A writhe's state: its current target, its own generator (stored with the
// block, so a loaded network continues the same sequence) and its timer.
struct alignas(16) LimbWritheData
{
    QMP::Matrix34 relativeTarget; // the end's target in the limb root's frame
    RandomGenerator random;
    float timeSinceTarget = 0.0f; // s since relativeTarget was chosen

    template <class F>
    static void forEachFlag(size_t, F&&)
    {
    }
    static bool validStateBytes(const uint8_t* bytes) { return flagBytesOk<LimbWritheData>(bytes); }
};
using ArmWritheData = LimbWritheData;
using LegWritheData = LimbWritheData;

struct alignas(16) LimbWritheInputs
{
    WritheParameters writheParameters;
    float writheParametersImportance = 0.0f;

    template <class F>
    static void forEachFlag(size_t base, F&& f)
    {
        forEachFlagOf<WritheParameters>(base + offsetof(LimbWritheInputs, writheParameters), f);
    }
    static bool validStateBytes(const uint8_t* bytes) { return flagBytesOk<LimbWritheInputs>(bytes); }
};
using ArmWritheInputs = LimbWritheInputs;
using LegWritheInputs = LimbWritheInputs;

static_assert(std::is_trivially_copyable_v<LimbSpinData> && std::is_standard_layout_v<LimbSpinData>);
static_assert(std::is_trivially_copyable_v<ArmSpinInputs> && std::is_standard_layout_v<ArmSpinInputs>);
static_assert(std::is_trivially_copyable_v<LegSpinInputs> && std::is_standard_layout_v<LegSpinInputs>);
static_assert(std::is_trivially_copyable_v<LimbMotionOutputs> && std::is_standard_layout_v<LimbMotionOutputs>);
static_assert(std::is_trivially_copyable_v<ArmSwingInputs> && std::is_standard_layout_v<ArmSwingInputs>);
static_assert(std::is_trivially_copyable_v<LegSwingInputs> && std::is_standard_layout_v<LegSwingInputs>);
static_assert(std::is_trivially_copyable_v<LimbWritheData> && std::is_standard_layout_v<LimbWritheData>);
static_assert(std::is_trivially_copyable_v<LimbWritheInputs> && std::is_standard_layout_v<LimbWritheInputs>);

} // namespace QMBipedBehaviours
