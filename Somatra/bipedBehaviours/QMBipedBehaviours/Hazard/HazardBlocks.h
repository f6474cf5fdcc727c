#pragma once

// The blocks of the hazard modules: the hazard management container, the
// chest impact predictor, the hazard response, the free-fall management and
// the shield management under it, and apply-impulse under the root. Every
// value has its importance, stored after all the values in the same order.
// Look targets are TargetRequests read as look requests: `requestAxis` is
// the axis weighting, `requestFactorA`, `B` and `C` the strength, blend and
// weight.

#include "QMBipedBehaviours/Network/BlockFlags.h"
#include "QMBipedBehaviours/Hazard/HazardInterfaceBlocks.h"
#include "QMBipedBehaviours/Limbs/LimbSupportBlocks.h"
#include "QMBipedBehaviours/Network/ValueTypes.h"

#include <cstddef>
#include <cstdint>
#include <type_traits>

namespace QMBipedBehaviours {


// A force or impulse on a body part: linear (N or N s) and angular (N m or
// N m s), world axes.
struct alignas(16) ForceRecord
{
    QMP::Vector3 linear;
    QMP::Vector3 angular;
};

// An impulse for one part, one limb or the whole body (see ApplyImpulse).
struct alignas(16) ImpulseRequest
{
    QMP::Vector3 position;  // where it acts, world or the part's frame
    QMP::Vector3 direction; // scaled by magnitude, world or the part's frame
    float magnitude = 0.0f;
    float angularMultiplier = 0.0f; // 1 leaves the angular effect as it comes
    int32_t limbIndex = 0;          // below 0: the whole body
    int32_t partIndex = 0;          // below 0: the whole limb
    bool applyAtPosition = false;
    bool positionInWorldSpace = false;
    bool directionInWorldSpace = false;

    template <class F>
    static void forEachFlag(size_t base, F&& f)
    {
        f(base + offsetof(ImpulseRequest, applyAtPosition));
        f(base + offsetof(ImpulseRequest, positionInWorldSpace));
        f(base + offsetof(ImpulseRequest, directionInWorldSpace));
    }
};

// --- hazard management -----------------------------------------------------

struct alignas(16) HazardManagementData
{
    float timeHorizon = 0.0f; // seconds: how far ahead the chest's path is probed
    QMBB_NO_FLAGS(HazardManagementData)
};

struct alignas(16) HazardManagementFeedbackInputs
{
    QMP::Matrix34 chestTM;
    QMP::Matrix34 pelvisTM;
    DynamicState bodyDynamicState;
    BodyMotion chestMotion; // mass: the upper body's (the body less its legs)
    float supportAmount = 0.0f; // 0..1
    float chestTMImportance = 0.0f;
    float pelvisTMImportance = 0.0f;
    float bodyDynamicStateImportance = 0.0f;
    float chestMotionImportance = 0.0f;
    float supportAmountImportance = 0.0f;
    QMBB_NO_FLAGS(HazardManagementFeedbackInputs)
};

struct alignas(16) HazardManagementOutputs
{
    float impactSpeed = 0.0f; // m/s
    float impactSpeedImportance = 0.0f;
    QMBB_NO_FLAGS(HazardManagementOutputs)
};

// --- hazard response -------------------------------------------------------

struct alignas(16) HazardResponseData
{
    QMP::Vector3 lastHazardPosition;
    int32_t lastHazardObjectID[2] = {}; // the hazard patch's object, both words
    float lastHazardImportance = 0.0f;
    float braceDecisionTimeToImpact = 0.0f; // seconds
    float placementImportance = 0.0f;
    bool braceChosen = false;

    template <class F>
    static void forEachFlag(size_t base, F&& f)
    {
        f(base + offsetof(HazardResponseData, braceChosen));
    }
    QMBB_FLAG_CHECK(HazardResponseData)
};

struct ShieldParameters
{
    float shieldSpeedThreshold = 0.0f;     // m/s
    float shieldSpinThreshold = 0.0f;      // rad/s
    float shieldDirectionThreshold = 0.0f; // a cosine
};

struct alignas(16) HazardResponseInputs
{
    ShieldParameters shieldParameters;
    float supportTargetWeight = 0.0f;
    float dodgeWeight = 0.0f;
    float braceWeight = 0.0f;
    float placementWeight = 0.0f;
    float shieldParametersImportance = 0.0f;
    float supportTargetWeightImportance = 0.0f;
    float dodgeWeightImportance = 0.0f;
    float braceWeightImportance = 0.0f;
    float placementWeightImportance = 0.0f;
    QMBB_NO_FLAGS(HazardResponseInputs)
};

struct alignas(16) HazardResponseFeedbackInputs
{
    Hazard hazard;
    SpatialTarget supportTarget;
    bool multipleHazards = false;
    float hazardImportance = 0.0f;
    float supportTargetImportance = 0.0f;
    float multipleHazardsImportance = 0.0f;

    template <class F>
    static void forEachFlag(size_t base, F&& f)
    {
        forEachFlagOf<Hazard>(base + offsetof(HazardResponseFeedbackInputs, hazard), f);
        f(base + offsetof(HazardResponseFeedbackInputs, multipleHazards));
    }
    QMBB_FLAG_CHECK(HazardResponseFeedbackInputs)
};

struct alignas(16) HazardResponseOutputs
{
    BraceHazard braceHazard;
    DodgeHazard dodgeHazard;
    SpatialTarget supportTarget;
    SpatialTarget placementTarget;
    QMP::Vector3 shieldDirection;
    float impactSpeed = 0.0f; // m/s
    float braceHazardImportance = 0.0f;
    float dodgeHazardImportance = 0.0f;
    float supportTargetImportance = 0.0f;
    float placementTargetImportance = 0.0f;
    float shieldDirectionImportance = 0.0f;
    float impactSpeedImportance = 0.0f;

    template <class F>
    static void forEachFlag(size_t base, F&& f)
    {
        forEachFlagOf<BraceHazard>(base + offsetof(HazardResponseOutputs, braceHazard), f);
    }
    QMBB_FLAG_CHECK(HazardResponseOutputs)
};

// --- chest impact predictor ------------------------------------------------

struct alignas(16) ImpactPredictorData
{
    Hazard hazard; // the hazard the last feedback found
    ProbeTrajectory probeTrajectory;
    QMP::Vector3 lastHazardPatchPoint;
    float hazardousness = 0.0f;   // of the best patch; 0 when none
    float timeSinceHazard = 0.0f; // seconds

    template <class F>
    static void forEachFlag(size_t base, F&& f)
    {
        forEachFlagOf<Hazard>(base + offsetof(ImpactPredictorData, hazard), f);
    }
    QMBB_FLAG_CHECK(ImpactPredictorData)
};

struct ProtectParameters
{
    float hazardSensitivity = 0.0f;
    float supportTargetTime = 0.0f; // seconds
    float reachDistance = 0.0f;     // metres
    float hazardLookTime = 0.0f;    // seconds; negative: look at the remembered point
};

struct alignas(16) ImpactPredictorInputs
{
    ProtectParameters protectParameters;
    uint32_t collisionFilter[4] = {};
    float ignoreVerticalPredictionAmount = 0.0f; // 0..1
    float probeSize = 0.0f;                      // metres
    bool ignoreAcceleration = false;
    float protectParametersImportance = 0.0f;
    float collisionFilterImportance = 0.0f;
    float ignoreVerticalPredictionAmountImportance = 0.0f;
    float probeSizeImportance = 0.0f;
    float ignoreAccelerationImportance = 0.0f;

    template <class F>
    static void forEachFlag(size_t base, F&& f)
    {
        f(base + offsetof(ImpactPredictorInputs, ignoreAcceleration));
    }
    QMBB_FLAG_CHECK(ImpactPredictorInputs)
};

// Up to three patches near the character, the ones in use first.
struct alignas(16) NearestPatches
{
    Environment::Patch patches[3];
    int32_t numPatches = 0;

    template <class F>
    static void forEachFlag(size_t base, F&& f)
    {
        forEachFlagOf<decltype(patches)>(base + offsetof(NearestPatches, patches), f);
    }
};

struct alignas(16) ImpactPredictorFeedbackInputs
{
    NearestPatches patches;
    QMP::Vector3 supportDirection;
    float patchesImportance = 0.0f;
    float supportDirectionImportance = 0.0f;

    template <class F>
    static void forEachFlag(size_t base, F&& f)
    {
        forEachFlagOf<NearestPatches>(base + offsetof(ImpactPredictorFeedbackInputs, patches), f);
    }
    QMBB_FLAG_CHECK(ImpactPredictorFeedbackInputs)
};

struct alignas(16) ImpactPredictorFeedbackOutputs
{
    Hazard hazard;
    SpatialTarget supportTarget;
    bool multipleHazards = false;
    float hazardImportance = 0.0f;
    float supportTargetImportance = 0.0f;
    float multipleHazardsImportance = 0.0f;

    template <class F>
    static void forEachFlag(size_t base, F&& f)
    {
        forEachFlagOf<Hazard>(base + offsetof(ImpactPredictorFeedbackOutputs, hazard), f);
        f(base + offsetof(ImpactPredictorFeedbackOutputs, multipleHazards));
    }
    QMBB_FLAG_CHECK(ImpactPredictorFeedbackOutputs)
};

struct alignas(16) ImpactPredictorOutputs
{
    ProbeTrajectory probeTrajectory;
    TargetRequest hazardLookTarget;
    float probeTrajectoryImportance = 0.0f;
    float hazardLookTargetImportance = 0.0f;
    QMBB_NO_FLAGS(ImpactPredictorOutputs)
};

// --- free-fall management --------------------------------------------------

struct alignas(16) FreeFallManagementData
{
    float fallTime = 0.0f;         // seconds spent falling
    int32_t fallingFrames = 0;     // consecutive steps moving with gravity, untouched
    float orientationError = 0.0f; // radians
    bool isFalling = false;

    template <class F>
    static void forEachFlag(size_t base, F&& f)
    {
        f(base + offsetof(FreeFallManagementData, isFalling));
    }
    QMBB_FLAG_CHECK(FreeFallManagementData)
};

struct alignas(16) FreeFallManagementInputs
{
    FreeFallParameters freeFallParameters;
    float freeFallParametersImportance = 0.0f;

    template <class F>
    static void forEachFlag(size_t base, F&& f)
    {
        forEachFlagOf<FreeFallParameters>(base + offsetof(FreeFallManagementInputs, freeFallParameters), f);
    }
    QMBB_FLAG_CHECK(FreeFallManagementInputs)
};

struct alignas(16) FreeFallManagementFeedbackInputs
{
    Hazard hazard;
    float supportAmount = 0.0f; // the largest of the limbs' and the spine's
    bool inContact = false;
    float hazardImportance = 0.0f;
    float supportAmountImportance = 0.0f;
    float inContactImportance = 0.0f;

    template <class F>
    static void forEachFlag(size_t base, F&& f)
    {
        forEachFlagOf<Hazard>(base + offsetof(FreeFallManagementFeedbackInputs, hazard), f);
        f(base + offsetof(FreeFallManagementFeedbackInputs, inContact));
    }
    QMBB_FLAG_CHECK(FreeFallManagementFeedbackInputs)
};

struct alignas(16) FreeFallManagementFeedbackOutputs
{
    float orientationError = 0.0f; // radians
    bool isFalling = false;
    float orientationErrorImportance = 0.0f;
    float isFallingImportance = 0.0f;

    template <class F>
    static void forEachFlag(size_t base, F&& f)
    {
        f(base + offsetof(FreeFallManagementFeedbackOutputs, isFalling));
    }
    QMBB_FLAG_CHECK(FreeFallManagementFeedbackOutputs)
};

struct alignas(16) FreeFallManagementOutputs
{
    PoseData spinePose;
    RotationRequest upperBodyRotation;
    RotationRequest lowerBodyRotation;
    TargetRequest landingLookTarget;
    ForceRecord pelvisForce;
    ForceRecord chestForce;
    ForceRecord bodyForce;
    float orientationErrorDegrees = 0.0f;
    float spinePoseImportance = 0.0f;
    float upperBodyRotationImportance = 0.0f;
    float lowerBodyRotationImportance = 0.0f;
    float landingLookTargetImportance = 0.0f;
    float pelvisForceImportance = 0.0f;
    float chestForceImportance = 0.0f;
    float bodyForceImportance = 0.0f;
    float orientationErrorDegreesImportance = 0.0f;
    QMBB_NO_FLAGS(FreeFallManagementOutputs)
};

// --- shield management -----------------------------------------------------

struct alignas(16) ShieldManagementInputs
{
    QMP::Vector3 shieldDirection;
    float shieldTimeLimit = 0.0f; // seconds
    float shieldAmount = 0.0f;
    float shieldDirectionImportance = 0.0f;
    float shieldTimeLimitImportance = 0.0f;
    float shieldAmountImportance = 0.0f;
    QMBB_NO_FLAGS(ShieldManagementInputs)
};

// --- apply impulse ---------------------------------------------------------

struct alignas(16) ApplyImpulseInputs
{
    ImpulseRequest impulses[2];
    ForceRecord pelvisImpulse;
    ForceRecord chestImpulse;
    ForceRecord bodyImpulse;
    ForceRecord pelvisForce;
    ForceRecord chestForce;
    ForceRecord bodyForce;
    float impulsesImportance[2] = {};
    float pelvisImpulseImportance = 0.0f;
    float chestImpulseImportance = 0.0f;
    float bodyImpulseImportance = 0.0f;
    float pelvisForceImportance = 0.0f;
    float chestForceImportance = 0.0f;
    float bodyForceImportance = 0.0f;

    template <class F>
    static void forEachFlag(size_t base, F&& f)
    {
        forEachFlagOf<decltype(impulses)>(base + offsetof(ApplyImpulseInputs, impulses), f);
    }
    QMBB_FLAG_CHECK(ApplyImpulseInputs)
};

// --- environment awareness (the blocks the hazard modules meet) -----------

// One probe trajectory per request; this network has one, the chest's.
struct alignas(16) EnvironmentAwarenessInputs
{
    float observeParameters[17] = {};
    ProbeTrajectory trajectoryRequests[1];
    float observeParametersImportance = 0.0f;
    float trajectoryRequestsImportance[1] = {};
    QMBB_NO_FLAGS(EnvironmentAwarenessInputs)
};

// A sphere sweep for the scene probes: from `start` along `segmentA`, then
// `segmentB` (zero for a straight sweep).
struct alignas(16) ProbePath
{
    QMP::Vector3 start;
    QMP::Vector3 segmentA;
    QMP::Vector3 segmentB;
    float radius = 0.0f;        // metres
    int32_t objectID[2] = {};   // the object probed for, both words
    int32_t requestIndex = 0;
};

struct alignas(16) EnvironmentAwarenessOutputs
{
    ProbePath trajectoryProbe;
    ProbePath randomProbe;
    float trajectoryProbeImportance = 0.0f;
    float randomProbeImportance = 0.0f;
    QMBB_NO_FLAGS(EnvironmentAwarenessOutputs)
};

struct alignas(16) EnvironmentAwarenessFeedbackOutputs
{
    NearestPatches nearestPatches;
    Environment::State interestingObjectState;
    float interestingObjectValue = 0.0f;
    float nearestPatchesImportance = 0.0f;
    float interestingObjectStateImportance = 0.0f;
    float interestingObjectValueImportance = 0.0f;

    template <class F>
    static void forEachFlag(size_t base, F&& f)
    {
        using O = EnvironmentAwarenessFeedbackOutputs;
        forEachFlagOf<NearestPatches>(base + offsetof(O, nearestPatches), f);
        forEachFlagOf<Environment::State>(base + offsetof(O, interestingObjectState), f);
    }
    QMBB_FLAG_CHECK(EnvironmentAwarenessFeedbackOutputs)
};

// The motion track environment awareness keeps of one sensed object.
struct alignas(16) ObjectTrack
{
    QMP::Vector3 velocity;         // at the last feedback
    QMP::Vector3 previousVelocity; // one step earlier
    QMP::Vector3 acceleration;     // the estimate
    QMP::Vector3 angularVelocity;  // smoothed
    int32_t shapeId[2] = {-1, -1}; // the object tracked, both words
    float accelerationSquared = 0.0f; // smoothed squared raw acceleration
    int32_t trackedSteps = 0;         // since the track began or was cut
};


QMBB_STORED_LAYOUT(HazardManagementData, 16)
QMBB_STORED_LAYOUT(HazardManagementFeedbackInputs, 288)
QMBB_STORED_LAYOUT(HazardManagementOutputs, 16)
QMBB_STORED_LAYOUT(HazardResponseData, 48)
QMBB_STORED_LAYOUT(HazardResponseInputs, 48)
QMBB_STORED_LAYOUT(HazardResponseFeedbackInputs, 432)
QMBB_STORED_LAYOUT(HazardResponseOutputs, 480)
QMBB_STORED_LAYOUT(ImpactPredictorData, 464)
QMBB_STORED_LAYOUT(ImpactPredictorInputs, 64)
QMBB_STORED_LAYOUT(ImpactPredictorFeedbackInputs, 768)
QMBB_STORED_LAYOUT(ImpactPredictorFeedbackOutputs, 432)
QMBB_STORED_LAYOUT(ImpactPredictorOutputs, 128)
QMBB_STORED_LAYOUT(FreeFallManagementData, 16)
QMBB_STORED_LAYOUT(FreeFallManagementInputs, 96)
QMBB_STORED_LAYOUT(FreeFallManagementFeedbackInputs, 400)
QMBB_STORED_LAYOUT(FreeFallManagementFeedbackOutputs, 16)
QMBB_STORED_LAYOUT(FreeFallManagementOutputs, 416)
QMBB_STORED_LAYOUT(ShieldManagementInputs, 48)
QMBB_STORED_LAYOUT(ApplyImpulseInputs, 352)
QMBB_STORED_LAYOUT(EnvironmentAwarenessInputs, 160)
QMBB_STORED_LAYOUT(EnvironmentAwarenessOutputs, 144)
QMBB_STORED_LAYOUT(EnvironmentAwarenessFeedbackOutputs, 880)
QMBB_STORED_LAYOUT(ObjectTrack, 80)

} // namespace QMBipedBehaviours
