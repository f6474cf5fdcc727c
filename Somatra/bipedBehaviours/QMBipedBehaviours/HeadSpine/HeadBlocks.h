#pragma once

// The blocks of the head limb module and its six children (eyes, avoid,
// dodge, point, support, pose). Every value has its importance, stored after
// all the values in the same order.

#include "QMBipedBehaviours/Network/BlockFlags.h"
#include "QMBipedBehaviours/Limbs/LimbBlocks.h"
#include "QMBipedBehaviours/Limbs/LimbControl.h"
#include "QMBipedBehaviours/Network/ValueTypes.h"

#include <cstddef>
#include <cstdint>
#include <type_traits>

namespace QMBipedBehaviours {

// The look target record: `target` (world), `requestAxis` the axis weights,
// `urgency` (1/s), then strength (`requestFactorA`), blend
// (`requestFactorB`) and weight (`requestFactorC`).
using LookRequest = TargetRequest;

// What the head and its children reach through the head: the network's
// scales, the head's limb indices and its strength for this step.
struct alignas(16) HeadData
{
    float timeScale = 0.0f;
    float lengthScale = 0.0f;
    float massScale = 0.0f;
    int32_t limbIndex = 0;        // in the runtime body
    int32_t limbNetworkIndex = 0; // in the root's per-limb tables (2)
    float stiffness = 0.0f;       // 1/s, rewritten by every update
    float dampingRatio = 0.0f;
    float driveCompensation = 0.0f;
    float dodgeResponseWeight = 0.0f; // 1 from the start values

    template <class F>
    static void forEachFlag(size_t, F&&)
    {
    }
    static bool validStateBytes(const uint8_t* bytes) { return flagBytesOk<HeadData>(bytes); }
};

// The head's limb state, written by the root's feedback step before the
// feedback pass: the arms' and legs' limb state without the end, mid and
// centre positions and the end constraint. `endTM`'s first row is the face's
// forward direction; `reachLimit` is the view cone.
struct alignas(16) HeadFeedbackInputs
{
    LimbContact endContact;
    QMP::Matrix34 endTM;
    QMP::Matrix34 rootTM; // the neck root
    DynamicState centreOfMassState;
    LimbPartState endPartState;
    LimbPartState rootPartState;
    QMP::Vector3 basePosition;
    ReachLimit reachLimit;
    float partFlag = 0.0f; // 0 or 1
    float unusedValue = 0.0f;
    float solveValues[3] = {};
    bool inContact = false;      // some part of the head limb touches something
    bool chainInContact = false; // some part other than the head part does
    float endContactImportance = 0.0f;
    float endTMImportance = 0.0f;
    float rootTMImportance = 0.0f;
    float centreOfMassStateImportance = 0.0f;
    float endPartStateImportance = 0.0f;
    float rootPartStateImportance = 0.0f;
    float basePositionImportance = 0.0f;
    float reachLimitImportance = 0.0f;
    float partFlagImportance = 0.0f;
    float unusedValueImportance = 0.0f;
    float solveValuesImportance[3] = {};
    float inContactImportance = 0.0f;
    float chainInContactImportance = 0.0f;

    template <class F>
    static void forEachFlag(size_t base, F&& f)
    {
        using S = HeadFeedbackInputs;
        forEachFlagOf<LimbContact>(base + offsetof(S, endContact), f);
        forEachFlagOf<LimbPartState>(base + offsetof(S, endPartState), f);
        forEachFlagOf<LimbPartState>(base + offsetof(S, rootPartState), f);
        f(base + offsetof(S, inContact));
        f(base + offsetof(S, chainInContact));
    }
    static bool validStateBytes(const uint8_t* bytes) { return flagBytesOk<HeadFeedbackInputs>(bytes); }
};
static_assert(std::is_trivially_copyable_v<HeadFeedbackInputs> && std::is_standard_layout_v<HeadFeedbackInputs>);
static_assert(sizeof(HeadFeedbackInputs) == 560, "stored layout");

struct alignas(16) HeadInputs
{
    float supportAmount = 0.0f; // the upper body's, 0 to 1
    float strengthReduction = 0.0f;
    float compensationReduction = 0.0f;
    float dampingRatioReduction = 0.0f;
    bool chestInContact = false;
    float supportAmountImportance = 0.0f;
    float strengthReductionImportance = 0.0f;
    float compensationReductionImportance = 0.0f;
    float dampingRatioReductionImportance = 0.0f;
    float chestInContactImportance = 0.0f;

    template <class F>
    static void forEachFlag(size_t base, F&& f)
    {
        f(base + offsetof(HeadInputs, chestInContact));
    }
    static bool validStateBytes(const uint8_t* bytes) { return flagBytesOk<HeadInputs>(bytes); }
};

// The merged head control the root hands to the runtime head limb, and the
// average of the avoid, dodge and point controls it is merged from.
struct alignas(16) HeadOutputs
{
    LimbControl limbControl;
    LimbControl avoidDodgePointControl;
    float limbControlImportance = 0.0f;
    float avoidDodgePointControlImportance = 0.0f;

    template <class F>
    static void forEachFlag(size_t, F&&)
    {
    }
    static bool validStateBytes(const uint8_t* bytes) { return flagBytesOk<HeadOutputs>(bytes); }
};

struct alignas(16) HeadFeedbackOutputs
{
    QMP::Vector3 headPosition;
    bool inContact = false;
    float headPositionImportance = 0.0f;
    float inContactImportance = 0.0f;

    template <class F>
    static void forEachFlag(size_t base, F&& f)
    {
        f(base + offsetof(HeadFeedbackOutputs, inContact));
    }
    static bool validStateBytes(const uint8_t* bytes) { return flagBytesOk<HeadFeedbackOutputs>(bytes); }
};

// --- eyes ------------------------------------------------------------------

struct alignas(16) HeadEyesData
{
    QMP::Vector3 lookOffset;    // the point looked at, relative to the head position
    QMP::Vector3 focusPosition; // world
    float focusRange = 0.0f;    // metres
    bool targetInView = false;  // the view test's memory between steps

    template <class F>
    static void forEachFlag(size_t base, F&& f)
    {
        f(base + offsetof(HeadEyesData, targetInView));
    }
    static bool validStateBytes(const uint8_t* bytes) { return flagBytesOk<HeadEyesData>(bytes); }
};

struct alignas(16) HeadEyesInputs
{
    LookRequest lookRequest;
    float lookRequestImportance = 0.0f;

    template <class F>
    static void forEachFlag(size_t, F&&)
    {
    }
    static bool validStateBytes(const uint8_t* bytes) { return flagBytesOk<HeadEyesInputs>(bytes); }
};

struct alignas(16) HeadEyesOutputs
{
    LookRequest lookRequest; // passed on to the point module while its target is in view
    QMP::Vector3 focusPosition;
    float focusRange = 0.0f;
    float lookRequestImportance = 0.0f;
    float focusPositionImportance = 0.0f;
    float focusRangeImportance = 0.0f;

    template <class F>
    static void forEachFlag(size_t, F&&)
    {
    }
    static bool validStateBytes(const uint8_t* bytes) { return flagBytesOk<HeadEyesOutputs>(bytes); }
};

struct alignas(16) HeadEyesFeedbackOutputs
{
    QMP::Vector3 focusPosition;
    QMP::Vector3 focusDirection; // unit
    float focusRange = 0.0f;
    float focusPositionImportance = 0.0f;
    float focusDirectionImportance = 0.0f;
    float focusRangeImportance = 0.0f;

    template <class F>
    static void forEachFlag(size_t, F&&)
    {
    }
    static bool validStateBytes(const uint8_t* bytes) { return flagBytesOk<HeadEyesFeedbackOutputs>(bytes); }
};

// --- one control with its importance, and the requests to the chest -------

struct alignas(16) HeadChildOutputs
{
    LimbControl limbControl;
    float limbControlImportance = 0.0f;

    template <class F>
    static void forEachFlag(size_t, F&&)
    {
    }
    static bool validStateBytes(const uint8_t* bytes) { return flagBytesOk<HeadChildOutputs>(bytes); }
};
using HeadAvoidOutputs = HeadChildOutputs;
using HeadDodgeOutputs = HeadChildOutputs;
using HeadPointOutputs = HeadChildOutputs;
using HeadSupportOutputs = HeadChildOutputs;

// How the body sections should move the chest so that the head gets where
// the avoid or dodge module wants it.
struct alignas(16) HeadChestRequests
{
    TranslationRequest translationRequest;
    RotationRequest rotationRequest;
    float translationRequestImportance = 0.0f;
    float rotationRequestImportance = 0.0f;

    template <class F>
    static void forEachFlag(size_t, F&&)
    {
    }
    static bool validStateBytes(const uint8_t* bytes) { return flagBytesOk<HeadChestRequests>(bytes); }
};
using HeadAvoidFeedbackOutputs = HeadChestRequests;
using HeadDodgeFeedbackOutputs = HeadChestRequests;

// --- avoid -----------------------------------------------------------------

struct alignas(16) HeadAvoidData
{
    QMP::Vector3 avoidOffset; // how far and along which normal the head is to move
    float avoidAmount = 0.0f; // 0 to 1
    float safeDistance = 0.0f; // metres

    template <class F>
    static void forEachFlag(size_t, F&&)
    {
    }
    static bool validStateBytes(const uint8_t* bytes) { return flagBytesOk<HeadAvoidData>(bytes); }
};

struct alignas(16) HeadAvoidInputs
{
    SpatialTarget avoidTarget; // a point on the surface, its velocity and the surface normal
    float safeDistance = 0.0f; // metres
    bool avoidFlag = false;
    float avoidTargetImportance = 0.0f;
    float safeDistanceImportance = 0.0f;
    float avoidFlagImportance = 0.0f;

    template <class F>
    static void forEachFlag(size_t base, F&& f)
    {
        f(base + offsetof(HeadAvoidInputs, avoidFlag));
    }
    static bool validStateBytes(const uint8_t* bytes) { return flagBytesOk<HeadAvoidInputs>(bytes); }
};

// --- dodge -----------------------------------------------------------------

// The record stiffnessDemand fills: x the urgency, y the response scale, z
// the stiffness scale.
using StiffnessDemand = QMP::Vector3;

struct alignas(16) HeadDodgeData
{
    QMP::Vector3 dodgeOffset;
    StiffnessDemand demand;
    float dodgeAmount = 0.0f;   // 0 to 1 in use (at least 1 while engaged)
    float dodgeResponse = 0.0f; // 0 to 1

    template <class F>
    static void forEachFlag(size_t, F&&)
    {
    }
    static bool validStateBytes(const uint8_t* bytes) { return flagBytesOk<HeadDodgeData>(bytes); }
};

struct alignas(16) HeadDodgeInputs
{
    DodgeHazard dodgeHazard;
    float dodgeHazardImportance = 0.0f;

    template <class F>
    static void forEachFlag(size_t, F&&)
    {
    }
    static bool validStateBytes(const uint8_t* bytes) { return flagBytesOk<HeadDodgeInputs>(bytes); }
};

// --- point -----------------------------------------------------------------

struct alignas(16) HeadPointData
{
    // The head orientation the module steers toward, the head position as
    // its translation; a zero translation means "not set".
    QMP::Matrix34 pointTM;
    StiffnessDemand demand;

    template <class F>
    static void forEachFlag(size_t, F&&)
    {
    }
    static bool validStateBytes(const uint8_t* bytes) { return flagBytesOk<HeadPointData>(bytes); }
};

struct alignas(16) HeadPointInputs
{
    LookRequest lookRequest;
    float supportAmount = 0.0f; // 0 to 1
    float lookRequestImportance = 0.0f;
    float supportAmountImportance = 0.0f;

    template <class F>
    static void forEachFlag(size_t, F&&)
    {
    }
    static bool validStateBytes(const uint8_t* bytes) { return flagBytesOk<HeadPointInputs>(bytes); }
};

struct alignas(16) HeadPointFeedbackOutputs
{
    RotationRequest rotationRequest;
    float rotationRequestImportance = 0.0f;

    template <class F>
    static void forEachFlag(size_t, F&&)
    {
    }
    static bool validStateBytes(const uint8_t* bytes) { return flagBytesOk<HeadPointFeedbackOutputs>(bytes); }
};

// --- support and pose ------------------------------------------------------

struct alignas(16) HeadSupportInputs
{
    QMP::Quat headOrientation; // the balance pose's, in the neck root's frame
    float headOrientationImportance = 0.0f;

    template <class F>
    static void forEachFlag(size_t, F&&)
    {
    }
    static bool validStateBytes(const uint8_t* bytes) { return flagBytesOk<HeadSupportInputs>(bytes); }
};

struct alignas(16) HeadPoseInputs
{
    PoseData pose;
    PoseData highPriorityPose;
    float poseImportance = 0.0f;
    float highPriorityPoseImportance = 0.0f;

    template <class F>
    static void forEachFlag(size_t, F&&)
    {
    }
    static bool validStateBytes(const uint8_t* bytes) { return flagBytesOk<HeadPoseInputs>(bytes); }
};
static_assert(std::is_trivially_copyable_v<HeadPoseInputs> && std::is_standard_layout_v<HeadPoseInputs>);
static_assert(sizeof(HeadPoseInputs) == 272, "stored layout");

struct alignas(16) HeadPoseOutputs
{
    LimbControl limbControl;
    LimbControl highPriorityLimbControl;
    float limbControlImportance = 0.0f;
    float highPriorityLimbControlImportance = 0.0f;

    template <class F>
    static void forEachFlag(size_t, F&&)
    {
    }
    static bool validStateBytes(const uint8_t* bytes) { return flagBytesOk<HeadPoseOutputs>(bytes); }
};

} // namespace QMBipedBehaviours
