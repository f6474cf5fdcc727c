#pragma once

// The records the biped network passes between its modules through
// junctions. The blended ones list their members for the blend arithmetic
// (SR::BlendMembers); the rest are only ever copied whole. Members are named
// by their place: the module logic that fills and reads them gives them their
// meaning. Layouts are pinned because the records are stored in state
// buffers.

#include "QMBipedBehaviours/Network/BlockFlags.h"
#include "QMBipedBehaviours/Environment/EnvironmentPatch.h"
#include "QMBipedBehaviours/Grab/GrabEdges.h"
#include "QMBipedBehaviours/Limbs/LimbControl.h"

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace QMBipedBehaviours {

// --- blended ---------------------------------------------------------------

// A limb pose target. The pose modules multiply the network's normal
// stiffness by stiffnessScale, its damping ratio by dampingScale and the
// drive compensation by driveCompensationScale; jointControlScale goes
// straight to the limb control.
struct alignas(16) PoseData
{
    QMP::Matrix34 poseTransform; // identity
    QMP::Vector3 poseVectorA;
    QMP::Vector3 poseVectorB;
    float stiffnessScale = 0.0f;
    float dampingScale = 1.0f;
    float jointControlScale = 1.0f;
    float driveCompensationScale = 0.0f;
    float extraScale = 1.0f;
};

// Requests: an urgency of -1 (per second) is no request. The value forms
// take the network's time scale and ask with urgency 5 / timeScale, every
// factor 1 and no axis.
struct alignas(16) RotationRequest
{
    RotationRequest() = default;
    RotationRequest(const QMP::Vector3& inRequest, float timeScale) : request(inRequest), urgency(5.0f / timeScale) {}

    QMP::Vector3 request; // the rotation vector
    QMP::Vector3 requestAxis;
    float urgency = -1.0f;
    float requestFactorA = 1.0f;
    float requestFactorB = 1.0f;
};

struct alignas(16) TranslationRequest
{
    TranslationRequest() = default;
    TranslationRequest(const QMP::Vector3& inRequest, float timeScale)
        : request(inRequest), urgency(5.0f / timeScale)
    {
    }

    QMP::Vector3 request; // the translation
    QMP::Vector3 requestAxis;
    float urgency = -1.0f;
    float requestFactorA = 1.0f;
    float requestFactorB = 1.0f;
};

struct alignas(16) DirectionRequest
{
    DirectionRequest() = default;
    DirectionRequest(const QMP::Vector3& inDirection, const QMP::Vector3& inReference, float timeScale)
        : direction(inDirection), referenceDirection(inReference), urgency(5.0f / timeScale)
    {
    }

    QMP::Vector3 direction;
    QMP::Vector3 referenceDirection;
    QMP::Vector3 requestAxis;
    float urgency = -1.0f;
    float requestFactorA = 1.0f;
    float requestFactorB = 1.0f;
};

// A point to look at or reach for, built by the look, observe, reach, grab,
// impact-prediction, free-fall and stepping logic.
struct alignas(16) TargetRequest
{
    TargetRequest() = default;
    TargetRequest(const QMP::Vector3& inTarget, float timeScale) : target(inTarget), urgency(5.0f / timeScale) {}

    QMP::Vector3 target;
    QMP::Vector3 requestAxis;
    float urgency = -1.0f;
    float requestFactorA = 1.0f;
    float requestFactorB = 1.0f;
    float requestFactorC = 1.0f;
};

// A moving sphere for the head to get out of the way of.
struct alignas(16) DodgeHazard
{
    QMP::Vector3 position;
    QMP::Vector3 velocity;
    float radius = 0.0f;     // metres
    float engageFlag = 0.0f; // above 0.5: the head dodges at full amount at once
    float fadeTime = 0.0f;   // seconds
};

// The mass-weighted motion of a body or a body part: each vector is stored
// times the mass, so a junction's sum of parts is the state of the whole.
struct alignas(16) DynamicState
{
    DynamicState() = default;
    explicit DynamicState(float inMass) : mass(inMass) {}

    // The stored vector over the mass; zero when the mass is exactly 0.
    QMP::Vector3 getPosition() const { return unweighted(weightedPosition); }
    QMP::Vector3 getVelocity() const { return unweighted(weightedVelocity); }
    QMP::Vector3 getAngularVelocity() const { return unweighted(weightedAngularVelocity); }
    void setPosition(const QMP::Vector3& v) { weightedPosition = v * mass; }
    void setVelocity(const QMP::Vector3& v) { weightedVelocity = v * mass; }
    void setAngularVelocity(const QMP::Vector3& v) { weightedAngularVelocity = v * mass; }

    QMP::Vector3 weightedPosition;
    QMP::Vector3 weightedVelocity;
    QMP::Vector3 weightedAngularVelocity;
    float mass = 0.0f; // kg

private:
    QMP::Vector3 unweighted(const QMP::Vector3& v) const { return mass == 0.0f ? QMP::Vector3{} : v * (1.0f / mass); }
};

// A point on something to reach, brace against or look at.
struct alignas(16) SpatialTarget
{
    SpatialTarget() = default;
    SpatialTarget(const QMP::Vector3& inPosition, const QMP::Vector3& inNormal) : position(inPosition), normal(inNormal)
    {
    }

    QMP::Vector3 position;
    QMP::Vector3 normal;
    QMP::Vector3 velocity;
};

struct alignas(16) BalancePoseParameters
{
    QMP::Vector3 vector;
    float values[7] = {};
};

struct GrabFailureConditions { float values[3] = {}; };
struct GrabAliveParams { float values[2] = {}; };
struct GrabEnableConditions { float values[5] = {}; };
struct GrabDetectionParams { float values[7] = {}; };
struct RandomLookParameters { float values[8] = {}; };

// --- copied whole ----------------------------------------------------------

// How an arm holds on to something.
struct alignas(16) EndConstraintControl
{
    // The holding set-up: the identity frame, no objects, limits 0.1 and 0.2
    // times the length scale then 2pi/3 and 5pi/6, both masks 7, flags
    // (true, false, false, true).
    void initialise(float lengthScale)
    {
        desiredTransform = QMP::Matrix34::identity();
        objectIds[0] = objectIds[1] = -1;
        limits[0] = 0.1f * lengthScale;
        limits[1] = 0.2f * lengthScale;
        limits[2] = 2.0943952f;
        limits[3] = 2.6179938f;
        masks[0] = masks[1] = 7;
        flags[0] = true;
        flags[1] = false;
        flags[2] = false;
        flags[3] = true;
    }
    // The two objects of a grab edge.
    void setObjectIds(int32_t first, int32_t second)
    {
        objectIds[0] = first;
        objectIds[1] = second;
    }

    QMP::Matrix34 desiredTransform;
    int32_t objectIds[2] = {}; // -1: none
    float limits[4] = {};
    uint16_t masks[2] = {};
    bool flags[4] = {};

    template <class F>
    static void forEachFlag(size_t base, F&& f)
    {
        forEachFlagOf<decltype(flags)>(base + offsetof(EndConstraintControl, flags), f);
    }
};

// What the grab modules are told about holding on: the end constraint's
// set-up (the layout of EndConstraintControl, kept in plain words), the hold
// timer and the probe and rotation settings.
struct GrabControl
{
    float desiredTM[16] = {}; // x, y, z axis and translation rows
    uint64_t targetShapeId = 0; // all bits set: none
    float distanceTolerances[2] = {}; // metres
    float angleTolerances[2] = {};    // radians
    uint16_t lockedLinearAxes = 0;
    uint16_t lockedAngularAxes = 0;
    bool options[4] = {};
    float minHoldTime = 0.0f;     // seconds
    float maxHoldTime = 0.0f;     // seconds
    float releasePause = 0.0f;    // seconds
    float probeOffset = 0.0f;     // metres
    float probeLength = 0.0f;     // metres; 0 switches the floor probe off
    float maxFloorSlope = 0.0f;   // radians
    float unreadValue = 0.0f;
    float rotationUrgency = 0.0f; // 1/s
    float rotationStrength = 0.0f;
    float rotationBlend = 0.0f;

    template <class F>
    static void forEachFlag(size_t base, F&& f)
    {
        forEachFlagOf<decltype(options)>(base + offsetof(GrabControl, options), f);
    }
};

// How a limb steps: the balance behaviour interface's record for every step
// module, passed on whole (31 32-bit values). Lengths in metres, times in
// seconds, already scaled to the character.
struct StepParameters
{
    // Normal x, y, z and offset o: a point q lies normal . q + o above the
    // plane. Step targets may not rise above it; a zero normal: no plane.
    float groundPlane[4] = {};
    int32_t controlIndex = -1; // handed to the limb control as a float
    float lookAheadForward = 0.0f;  // the body's motion predicted over this, moving forward
    float lookAheadBackward = 0.0f; // and this, moving backward
    float liftHeight = 0.0f;        // lift of the end at the start of a step
    float liftFallOff = 0.0f;       // lift lost with the square of the step fraction
    float maxLift = 0.0f;
    float maxLower = 0.0f;          // how far below the target the end may be aimed
    float maxStepLength = 0.0f;     // longest step; a step this long keeps its full lift
    float referenceStepLength = 0.0f; // longer steps lower more slowly
    float lowerSpeed = 0.0f;        // m/s, lift taken away after lift-off
    float poseOffsetScale = 0.0f;   // on the balance pose's end offset
    float orientationUpBias = 0.0f; // tips the end's turn upward
    float comOffsetScale = 0.0f;    // on the centre of mass offset
    float orientationWeight = 1.0f; // of the end orientation target
    float collapseDistance = 0.0f;  // a supported limb shorter than this ...
    float collapseSpeed = 0.0f;     // ... whose root falls faster than this (m/s) collapses
    float stepDirectionThreshold = 0.0f; // cosine against the root's forward axis
    float stepAuxiliaryFactor = 0.0f;
    float pelvisDropPerLength = 0.0f;
    float stepScaleFactor = 1.0f; // for the limb control while the end is lifted
    float stepStrengthFactor = 1.0f;
    float stepStiffness = 0.0f;   // on the limb's strength
    float stepDampingRatio = 0.0f; // on the limb's damping ratio
    float legStiffnessReductions[2] = {}; // fraction taken off, by leg index
    float armStiffnessReductions[2] = {}; // by arm index
};

// The balance behaviour interface's stepping set-up: what the stepping
// balance reads from the balance behaviour.
struct SteppingBalanceParameters
{
    // Fields 2 to 7 to 0.2, 0, 1, 1, 1 and 0 and the flag set; fields 0 and
    // 1 keep what they hold.
    void initialise()
    {
        steppingParam2 = 0.2f;
        steppingParam3 = 0.0f;
        steppingParam4 = 1.0f;
        steppingParam5 = 1.0f;
        steppingParam6 = 1.0f;
        steppingParam7 = 0.0f;
        steppingFlag = true;
    }

    float steppingParam0 = 0.0f;
    int32_t steppingParam1 = 0;
    float steppingParam2 = 0.0f;
    float steppingParam3 = 0.0f;
    float steppingParam4 = 0.0f;
    float steppingParam5 = 0.0f;
    float steppingParam6 = 0.0f;
    float steppingParam7 = 0.0f;
    bool steppingFlag = false;

    template <class F>
    static void forEachFlag(size_t base, F&& f)
    {
        f(base + offsetof(SteppingBalanceParameters, steppingFlag));
    }
};

// The motion and contact of one body part of a limb (its root or end part),
// as the feedback step measures it.
struct alignas(16) LimbPartState
{
    LimbPartState() = default;
    LimbPartState(const QMP::Vector3& inPointVelocity, const QMP::Vector3& inAngularVelocity, bool inInContact,
                  int32_t inContactObject, int32_t inContactTag)
        : pointVelocity(inPointVelocity), angularVelocity(inAngularVelocity), contactObject(inContactObject),
          contactTag(inContactTag), inContact(inInContact)
    {
    }

    QMP::Vector3 pointVelocity; // at the limb's root or end point
    QMP::Vector3 angularVelocity;
    int32_t contactObject = 0; // the object the part last touched
    int32_t contactTag = 0;    // 0 after a contact was recorded, all bits set otherwise
    bool inContact = false;

    template <class F>
    static void forEachFlag(size_t base, F&& f)
    {
        f(base + offsetof(LimbPartState, inContact));
    }
};

namespace Environment {

struct State
{
    float words[28] = {};
    bool flag = false;

    template <class F>
    static void forEachFlag(size_t base, F&& f)
    {
        f(base + offsetof(State, flag));
    }
};

} // namespace Environment

// The chest's predicted path: a sphere of `radius` moving from `position`
// with `velocity` and `acceleration` for `timeHorizon` seconds; the hazard
// logic probes along it and reaches `reachDistance` for support.
struct alignas(16) ProbeTrajectory
{
    QMP::Vector3 position;
    QMP::Vector3 velocity;
    QMP::Vector3 acceleration;
    float radius = 0.0f;        // metres
    float reachDistance = 0.0f; // metres
    float timeHorizon = 0.0f;   // seconds
};

// What the chest is about to hit: where, on which patch, how soon and how
// fast.
struct alignas(16) Hazard
{
    QMP::Vector3 position; // the impact point
    QMP::Vector3 normal;   // the contact normal there
    Environment::Patch patch;
    ProbeTrajectory trajectory; // the path the hit was found on
    float mass = 0.0f;          // kg, of the threatened body part
    float timeToImpact = 0.0f;  // seconds
    float approachSpeed = 0.0f; // m/s
    float hazardValue = 0.0f;
    bool glancing = false;

    template <class F>
    static void forEachFlag(size_t base, F&& f)
    {
        forEachFlagOf<Environment::Patch>(base + offsetof(Hazard, patch), f);
        f(base + offsetof(Hazard, glancing));
    }
};

struct ReachWorldParameters
{
    float words[17] = {};
    bool flags[4] = {};

    template <class F>
    static void forEachFlag(size_t base, F&& f)
    {
        forEachFlagOf<decltype(flags)>(base + offsetof(ReachWorldParameters, flags), f);
    }
};

// --- balance records ------------------------------------------------------

// The motion summary of the whole body or of the chest.
struct alignas(16) BodyMotion
{
    QMP::Vector3 position;
    QMP::Vector3 velocity;
    QMP::Vector3 acceleration;
    float mass = 0.0f;
    float accelerationLevel = 0.0f; // smoothed squared acceleration magnitude
};

// The balance behaviour's settings as the balance modules read them.
struct alignas(16) BalanceParameters
{
    QMP::Vector3 desiredVelocity;
    float leanGain = 0.0f;         // radians per unit of normalised offset
    float velocityLeanGain = 0.0f;
    float maxLeanAngle = 0.0f;     // degrees
    float supportMargin = 0.0f;    // metres
    float supportLossPelvisDrop = 0.0f;
    float supportReductions[4] = {};   // legs 0 and 1, arms 0 and 1
    float supportPointWeights[4] = {}; // same order
    float supportPointForwardOffset = 0.0f;
    float supportPointSideOffset = 0.0f;
    float unreadValues[3] = {};
    float stepDirectionThreshold = 0.0f;
    float assistanceStrength = 0.0f;
    float assistanceThreshold = 0.0f;
};

// How far the balance pose may turn (radians, each side) and how high it may
// stand (metres).
struct BalancePoseLimits
{
    float minRotationZ = 0.0f;
    float maxRotationZ = 0.0f;
    float minRotationX = 0.0f;
    float maxRotationX = 0.0f;
    float minRotationY = 0.0f;
    float maxRotationY = 0.0f;
    float minHeight = 0.0f;
    float maxHeight = 0.0f;
    float limitsTime = 0.0f;
    float smoothingTime = 0.0f;
    bool enabled = false;

    template <class F>
    static void forEachFlag(size_t base, F&& f)
    {
        f(base + offsetof(BalancePoseLimits, enabled));
    }
};

// When a standing character re-places a foot.
struct FootAlignmentLimits
{
    float maxForwardOffset = 0.0f; // metres
    float maxSideError = 0.0f;     // metres
    float delay = 0.0f;            // seconds
    float fadeTime = 0.0f;         // seconds
    bool enabled = false;

    template <class F>
    static void forEachFlag(size_t base, F&& f)
    {
        f(base + offsetof(FootAlignmentLimits, enabled));
    }
};

struct alignas(16) BalanceAssistanceParameters
{
    QMP::Vector3 desiredVelocity;
    float scaleWithBalanceAmount = 0.0f; // 0 or 1
    float orientationStrength = 0.0f;
    float positionStrength = 0.0f;
    float maxAngularAcceleration = 0.0f;
    float maxLinearAcceleration = 0.0f;
    bool reactThroughFeet = false;

    template <class F>
    static void forEachFlag(size_t base, F&& f)
    {
        f(base + offsetof(BalanceAssistanceParameters, reactThroughFeet));
    }
};

// A limb end following a circle (arms windmilling, legs pedalling).
struct SpinParameters
{
    float radius = 0.0f;       // metres
    float angularSpeed = 0.0f; // radians per second
    float axisWeights[3] = {}; // root frame z, y, x
    float circleOffset[3] = {}; // metres along root frame z (mirrored per side), y, x
    float crossRadius = 0.0f;
    float compensationScale = 0.0f;
    bool useSharedDirection = false;

    template <class F>
    static void forEachFlag(size_t base, F&& f)
    {
        f(base + offsetof(SpinParameters, useSharedDirection));
    }
};

// A limb end moving to random targets.
struct alignas(16) WritheParameters
{
    QMP::Matrix34 relativeTarget; // in the limb root's frame
    float amplitude = 0.0f;        // fraction of the chain length
    float period = 0.0f;           // seconds
    float stiffnessScale = 0.0f;
    float compensationScale = 0.0f;
    bool useRelativeTarget = false;

    template <class F>
    static void forEachFlag(size_t base, F&& f)
    {
        f(base + offsetof(WritheParameters, useRelativeTarget));
    }
};

static_assert(sizeof(BodyMotion) == 64 && sizeof(BalanceParameters) == 112);
static_assert(sizeof(BalancePoseLimits) == 44 && sizeof(FootAlignmentLimits) == 20);
static_assert(sizeof(SpinParameters) == 44, "eleven 32-bit values");

static_assert(sizeof(PoseData) == 128); // 29 words, padded
static_assert(sizeof(RotationRequest) == 48 && sizeof(DirectionRequest) == 64 && sizeof(TargetRequest) == 48);
static_assert(sizeof(DynamicState) == 64 && sizeof(SpatialTarget) == 48);
static_assert(sizeof(GrabControl) == 136 && offsetof(GrabControl, minHoldTime) == 96);
static_assert(sizeof(StepParameters) == 31 * 4 && offsetof(StepParameters, orientationWeight) == 17 * 4
              && offsetof(StepParameters, armStiffnessReductions) == 29 * 4);
static_assert(sizeof(SteppingBalanceParameters) == 9 * 4 && sizeof(LimbPartState) == 48);
static_assert(sizeof(EndConstraintControl) == 22 * 4 + 8);
static_assert(sizeof(ReachWorldParameters) == 17 * 4 + 4);
static_assert(sizeof(ProbeTrajectory) == 64 && sizeof(Hazard) == 368, "stored layout");

} // namespace QMBipedBehaviours

namespace SR {

template <> struct BlendMembers<QMBipedBehaviours::PoseData>
{
    static constexpr bool kIsRecord = true;
    template <class A, class B, class F> static void visit(A& a, B& b, F&& f)
    {
        f(a.poseTransform, b.poseTransform); f(a.poseVectorA, b.poseVectorA); f(a.poseVectorB, b.poseVectorB);
        f(a.stiffnessScale, b.stiffnessScale); f(a.dampingScale, b.dampingScale);
        f(a.jointControlScale, b.jointControlScale); f(a.driveCompensationScale, b.driveCompensationScale);
        f(a.extraScale, b.extraScale);
    }
};
// The rotation and translation requests share a layout.
template <class T> struct RequestBlend
{
    static constexpr bool kIsRecord = true;
    template <class A, class B, class F> static void visit(A& a, B& b, F&& f)
    {
        f(a.request, b.request); f(a.requestAxis, b.requestAxis); f(a.urgency, b.urgency);
        f(a.requestFactorA, b.requestFactorA); f(a.requestFactorB, b.requestFactorB);
    }
};
template <> struct BlendMembers<QMBipedBehaviours::RotationRequest> : RequestBlend<QMBipedBehaviours::RotationRequest> {};
template <> struct BlendMembers<QMBipedBehaviours::TranslationRequest> : RequestBlend<QMBipedBehaviours::TranslationRequest> {};
template <> struct BlendMembers<QMBipedBehaviours::DirectionRequest>
{
    static constexpr bool kIsRecord = true;
    template <class A, class B, class F> static void visit(A& a, B& b, F&& f)
    {
        f(a.direction, b.direction); f(a.referenceDirection, b.referenceDirection); f(a.requestAxis, b.requestAxis);
        f(a.urgency, b.urgency); f(a.requestFactorA, b.requestFactorA); f(a.requestFactorB, b.requestFactorB);
    }
};
template <> struct BlendMembers<QMBipedBehaviours::TargetRequest>
{
    static constexpr bool kIsRecord = true;
    template <class A, class B, class F> static void visit(A& a, B& b, F&& f)
    {
        f(a.target, b.target); f(a.requestAxis, b.requestAxis); f(a.urgency, b.urgency);
        f(a.requestFactorA, b.requestFactorA); f(a.requestFactorB, b.requestFactorB);
        f(a.requestFactorC, b.requestFactorC);
    }
};
template <> struct BlendMembers<QMBipedBehaviours::DodgeHazard>
{
    static constexpr bool kIsRecord = true;
    template <class A, class B, class F> static void visit(A& a, B& b, F&& f)
    {
        f(a.position, b.position); f(a.velocity, b.velocity); f(a.radius, b.radius);
        f(a.engageFlag, b.engageFlag); f(a.fadeTime, b.fadeTime);
    }
};
template <> struct BlendMembers<QMBipedBehaviours::DynamicState>
{
    static constexpr bool kIsRecord = true;
    template <class A, class B, class F> static void visit(A& a, B& b, F&& f)
    {
        f(a.weightedPosition, b.weightedPosition); f(a.weightedVelocity, b.weightedVelocity);
        f(a.weightedAngularVelocity, b.weightedAngularVelocity); f(a.mass, b.mass);
    }
};
template <> struct BlendMembers<QMBipedBehaviours::SpatialTarget>
{
    static constexpr bool kIsRecord = true;
    template <class A, class B, class F> static void visit(A& a, B& b, F&& f)
    {
        f(a.position, b.position); f(a.normal, b.normal); f(a.velocity, b.velocity);
    }
};
template <> struct BlendMembers<QMBipedBehaviours::BalancePoseParameters>
{
    static constexpr bool kIsRecord = true;
    template <class A, class B, class F> static void visit(A& a, B& b, F&& f)
    {
        f(a.vector, b.vector); f(a.values, b.values);
    }
};
// The float-only records blend member by member as their one array.
template <class T> struct FloatArrayBlend
{
    static constexpr bool kIsRecord = true;
    template <class A, class B, class F> static void visit(A& a, B& b, F&& f) { f(a.values, b.values); }
};
template <> struct BlendMembers<QMBipedBehaviours::GrabFailureConditions> : FloatArrayBlend<QMBipedBehaviours::GrabFailureConditions> {};
template <> struct BlendMembers<QMBipedBehaviours::GrabAliveParams> : FloatArrayBlend<QMBipedBehaviours::GrabAliveParams> {};
template <> struct BlendMembers<QMBipedBehaviours::GrabEnableConditions> : FloatArrayBlend<QMBipedBehaviours::GrabEnableConditions> {};
template <> struct BlendMembers<QMBipedBehaviours::GrabDetectionParams> : FloatArrayBlend<QMBipedBehaviours::GrabDetectionParams> {};
template <> struct BlendMembers<QMBipedBehaviours::RandomLookParameters> : FloatArrayBlend<QMBipedBehaviours::RandomLookParameters> {};

} // namespace SR
