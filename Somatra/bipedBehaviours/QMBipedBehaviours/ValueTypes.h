#pragma once

// The records the biped network passes between its modules through
// junctions. The blended ones list their members for the blend arithmetic
// (SR::BlendMembers); the rest are only ever copied whole. Members are named
// by their place: the module logic that fills and reads them gives them their
// meaning. Layouts are pinned because the records are stored in state
// buffers.

#include "QMBipedBehaviours/BlockFlags.h"
#include "QMBipedBehaviours/LimbControl.h"

#include <cstddef>

#include <cstdint>

namespace QMBipedBehaviours {

// --- blended ---------------------------------------------------------------

struct alignas(16) PoseData
{
    QMP::Matrix34 pose; // identity
    QMP::Vector3 vectors[2];
    float values[5] = {0.0f, 1.0f, 1.0f, 0.0f, 1.0f};
};

// A request: a target vector, a second vector and three floats, the first of
// which starts at -1 (no request).
struct alignas(16) RotationRequest
{
    QMP::Vector3 target;
    QMP::Vector3 vector;
    float values[3] = {-1.0f, 1.0f, 1.0f};
};

struct alignas(16) TranslationRequest
{
    QMP::Vector3 target;
    QMP::Vector3 vector;
    float values[3] = {-1.0f, 1.0f, 1.0f};
};

struct alignas(16) DirectionRequest
{
    QMP::Vector3 target;
    QMP::Vector3 reference;
    QMP::Vector3 vector;
    float values[3] = {-1.0f, 1.0f, 1.0f};
};

struct alignas(16) DodgeHazard
{
    QMP::Vector3 vectors[2];
    float values[3] = {};
};

struct alignas(16) DynamicState
{
    DynamicState() = default;
    explicit DynamicState(float v) : value(v) {}

    QMP::Vector3 vectors[3];
    float value = 0.0f;
};

struct alignas(16) SpatialTarget
{
    QMP::Vector3 vectors[3];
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

struct Edge
{
    float words[23] = {};
    int16_t index = 0;
    bool flag = false;

    template <class F>
    static void forEachFlag(size_t base, F&& f)
    {
        f(base + offsetof(Edge, flag));
    }
};

struct EndConstraintControl
{
    float words[22] = {};
    int16_t shorts[2] = {};
    bool flags[4] = {};

    template <class F>
    static void forEachFlag(size_t base, F&& f)
    {
        forEachFlagOf<decltype(flags)>(base + offsetof(EndConstraintControl, flags), f);
    }
};

struct GrabControl
{
    float words[22] = {};
    int16_t shorts[2] = {};
    bool flags[4] = {};
    float moreWords[10] = {};

    template <class F>
    static void forEachFlag(size_t base, F&& f)
    {
        forEachFlagOf<decltype(flags)>(base + offsetof(GrabControl, flags), f);
    }
};

struct StepParameters
{
    float words[31] = {};
};

namespace Environment {

struct Patch
{
    float words[28] = {};
    bool flag = false;
    float moreWords[20] = {};
    float record[3] = {};
    float lastWords[3] = {};
    bool lastFlag = false;

    template <class F>
    static void forEachFlag(size_t base, F&& f)
    {
        f(base + offsetof(Patch, flag));
        f(base + offsetof(Patch, lastFlag));
    }
};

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

struct alignas(16) Hazard
{
    float words[8] = {};
    Environment::Patch patch;
    float moreWords[15] = {};
    QMP::Vector3 vector;
    bool flag = false;

    template <class F>
    static void forEachFlag(size_t base, F&& f)
    {
        forEachFlagOf<Environment::Patch>(base + offsetof(Hazard, patch), f);
        f(base + offsetof(Hazard, flag));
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

// What the stepping balance reads from the balance behaviour.
struct SteppingBalanceParameters
{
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
static_assert(sizeof(RotationRequest) == 48 && sizeof(DirectionRequest) == 64);
static_assert(sizeof(DynamicState) == 64 && sizeof(SpatialTarget) == 48);
static_assert(sizeof(Edge) == 23 * 4 + 4);
static_assert(sizeof(EndConstraintControl) == 22 * 4 + 8);
static_assert(sizeof(Environment::Patch) == 4 * (28 + 1 + 20 + 3 + 3 + 1));
static_assert(sizeof(ReachWorldParameters) == 17 * 4 + 4);

} // namespace QMBipedBehaviours

namespace SR {

template <> struct BlendMembers<QMBipedBehaviours::PoseData>
{
    static constexpr bool kIsRecord = true;
    template <class A, class B, class F> static void visit(A& a, B& b, F&& f)
    {
        f(a.pose, b.pose); f(a.vectors, b.vectors); f(a.values, b.values);
    }
};
template <> struct BlendMembers<QMBipedBehaviours::RotationRequest>
{
    static constexpr bool kIsRecord = true;
    template <class A, class B, class F> static void visit(A& a, B& b, F&& f)
    {
        f(a.target, b.target); f(a.vector, b.vector); f(a.values, b.values);
    }
};
template <> struct BlendMembers<QMBipedBehaviours::TranslationRequest>
{
    static constexpr bool kIsRecord = true;
    template <class A, class B, class F> static void visit(A& a, B& b, F&& f)
    {
        f(a.target, b.target); f(a.vector, b.vector); f(a.values, b.values);
    }
};
template <> struct BlendMembers<QMBipedBehaviours::DirectionRequest>
{
    static constexpr bool kIsRecord = true;
    template <class A, class B, class F> static void visit(A& a, B& b, F&& f)
    {
        f(a.target, b.target); f(a.reference, b.reference); f(a.vector, b.vector); f(a.values, b.values);
    }
};
template <> struct BlendMembers<QMBipedBehaviours::DodgeHazard>
{
    static constexpr bool kIsRecord = true;
    template <class A, class B, class F> static void visit(A& a, B& b, F&& f)
    {
        f(a.vectors, b.vectors); f(a.values, b.values);
    }
};
template <> struct BlendMembers<QMBipedBehaviours::DynamicState>
{
    static constexpr bool kIsRecord = true;
    template <class A, class B, class F> static void visit(A& a, B& b, F&& f)
    {
        f(a.vectors, b.vectors); f(a.value, b.value);
    }
};
template <> struct BlendMembers<QMBipedBehaviours::SpatialTarget>
{
    static constexpr bool kIsRecord = true;
    template <class A, class B, class F> static void visit(A& a, B& b, F&& f) { f(a.vectors, b.vectors); }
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
