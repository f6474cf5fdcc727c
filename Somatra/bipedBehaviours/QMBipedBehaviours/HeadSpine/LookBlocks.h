#pragma once

// The blocks of the observe and protect behaviour interfaces and of the
// random look.

#include "QMBipedBehaviours/Behaviours/BehaviourRandom.h"
#include "QMBipedBehaviours/Network/BlockFlags.h"
#include "QMBipedBehaviours/Network/ValueTypes.h"

#include <type_traits>

namespace QMBipedBehaviours {

// What the observe logic keeps and hands on, as one block of seventeen
// words: the observed object's motion and the thresholds the environment
// awareness judges objects by.
struct alignas(16) ObserveBehaviourInterfaceData
{
    QMP::Vector3 observedPosition;
    QMP::Vector3 observedVelocity;
    int32_t observedIds[2] = {-1, -1}; // -1: none
    float minMass = 0.0f;
    float minDistance = 0.0f;
    float invSpeedSq = 0.0f;
    float invAccelerationSq = 0.0f;
    float invDistanceSq = 0.0f;
    float observeValue = 0.0f;
    float observeRate = 0.0f; // per second

    template <class F>
    static void forEachFlag(size_t, F&&)
    {
    }
    static bool validStateBytes(const uint8_t* bytes) { return flagBytesOk<ObserveBehaviourInterfaceData>(bytes); }
};

// What the observer sees: its own body's motion, the most interesting object
// the environment awareness senses (its state) and how interesting it is.
struct alignas(16) ObserveBehaviourInterfaceFeedbackInputs
{
    DynamicState bodyDynamicState;
    Environment::State interestingObjectState;
    float interestingObjectValue = 0.0f; // above 1: worth looking at
    float bodyDynamicStateImportance = 0.0f;
    float interestingObjectStateImportance = 0.0f;
    float interestingObjectValueImportance = 0.0f;

    template <class F>
    static void forEachFlag(size_t base, F&& f)
    {
        using S = ObserveBehaviourInterfaceFeedbackInputs;
        forEachFlagOf<Environment::State>(base + offsetof(S, interestingObjectState), f);
    }
    static bool validStateBytes(const uint8_t* bytes)
    {
        return flagBytesOk<ObserveBehaviourInterfaceFeedbackInputs>(bytes);
    }
};

struct alignas(16) ObserveBehaviourInterfaceOutputs
{
    ObserveBehaviourInterfaceData observeParameters;
    TargetRequest lookRequest;
    float observeParametersImportance = 0.0f;
    float lookRequestImportance = 0.0f;

    template <class F>
    static void forEachFlag(size_t, F&&)
    {
    }
    static bool validStateBytes(const uint8_t* bytes) { return flagBytesOk<ObserveBehaviourInterfaceOutputs>(bytes); }
};

// What the protect behaviour hands on to the hazard, balance, brace and
// swing modules; every value is sent with importance 1.
struct alignas(16) ProtectBehaviourInterfaceOutputs
{
    float protectParameters[4] = {}; // two settings, a length, a time
    uint32_t collisionFilter[4] = {}; // only while the behaviour asks for it
    float balanceValue0 = 0.0f;
    float balanceValue1 = 0.0f;
    float protectBraceParam0 = 0.0f;
    float protectBraceParam1 = 0.0f;
    float supportTargetWeight = 0.0f;
    float dodgeWeight = 0.0f;
    float braceWeight = 0.0f;
    float placementWeight = 0.0f;
    float armSwingAmount = 0.0f; // each arm's swing, ahead of the grab's and the windmill's
    float legSwingAmount = 0.0f; // each leg's swing, ahead of the pedal's
    float protectParametersImportance = 0.0f;
    float collisionFilterImportance = 0.0f;
    float singleValuesImportance[10] = {}; // balanceValue0 to legSwingAmount

    template <class F>
    static void forEachFlag(size_t, F&&)
    {
    }
    static bool validStateBytes(const uint8_t* bytes) { return flagBytesOk<ProtectBehaviourInterfaceOutputs>(bytes); }
};

struct alignas(16) ProtectBehaviourInterfaceFeedbackInputs
{
    Hazard hazard;
    float hazardImportance = 0.0f;

    template <class F>
    static void forEachFlag(size_t base, F&& f)
    {
        forEachFlagOf<Hazard>(base + offsetof(ProtectBehaviourInterfaceFeedbackInputs, hazard), f);
    }
    static bool validStateBytes(const uint8_t* bytes)
    {
        return flagBytesOk<ProtectBehaviourInterfaceFeedbackInputs>(bytes);
    }
};

// RandomLookParameters' values in order.
enum RandomLookParam : uint32_t
{
    kLookIntervalScale = 0,
    kLookImportance,
    kLookPitchRange, // radians
    kLookYawRange,   // radians
    kLookRequestFactor,
    kLookDistance,   // metres
    kLookHeightOffset, // metres
    kLookSmoothingTime, // seconds
};

struct alignas(16) RandomLookInputs
{
    RandomLookParameters randomLookParameters;
    float randomLookParametersImportance = 0.0f;

    template <class F>
    static void forEachFlag(size_t, F&&)
    {
    }
    static bool validStateBytes(const uint8_t* bytes) { return flagBytesOk<RandomLookInputs>(bytes); }
};

struct alignas(16) RandomLookFeedbackInputs
{
    QMP::Matrix34 lookFrameForward; // the body frame; its x axis points forward
    QMP::Vector3 lookFrameOrigin;   // the head
    float lookFrameForwardImportance = 0.0f;
    float lookFrameOriginImportance = 0.0f;

    template <class F>
    static void forEachFlag(size_t, F&&)
    {
    }
    static bool validStateBytes(const uint8_t* bytes) { return flagBytesOk<RandomLookFeedbackInputs>(bytes); }
};

struct alignas(16) RandomLookData
{
    QMP::Vector3 targetPosition;
    QMP::Vector3 smoothedPosition;
    QMP::Vector3 smoothedVelocity;
    RandomGenerator random;
    float timeToNextLook = 0.0f; // seconds
    bool restart = false;        // jump onto the next target

    template <class F>
    static void forEachFlag(size_t base, F&& f)
    {
        f(base + offsetof(RandomLookData, restart));
    }
    static bool validStateBytes(const uint8_t* bytes) { return flagBytesOk<RandomLookData>(bytes); }
};

struct alignas(16) RandomLookOutputs
{
    TargetRequest lookTarget;
    float lookTargetImportance = 0.0f;

    template <class F>
    static void forEachFlag(size_t, F&&)
    {
    }
    static bool validStateBytes(const uint8_t* bytes) { return flagBytesOk<RandomLookOutputs>(bytes); }
};

static_assert(sizeof(ObserveBehaviourInterfaceData) == 80, "seventeen words, padded");
static_assert(std::is_trivially_copyable_v<RandomLookData> && std::is_standard_layout_v<RandomLookData>);

struct ObserveBehaviourData;
struct ProtectBehaviourData;

// Observe: the thresholds from the behaviour's settings in the network's
// units, the observed object's motion, and a look at it while it is
// interesting enough (level above 1).
void updateObserveInterface(const ObserveBehaviourData& behaviour, float timeScale, float lengthScale,
                            float massScale, const ObserveBehaviourInterfaceFeedbackInputs& feedbackInputs,
                            ObserveBehaviourInterfaceData& data, ObserveBehaviourInterfaceOutputs& outputs);
// Protect: relays the behaviour's settings.
void updateProtectInterface(const ProtectBehaviourData& behaviour, float timeScale, float lengthScale,
                            ProtectBehaviourInterfaceOutputs& outputs);

// Random look. The entry (after seeding the generator) arms an immediate first
// target; the update glances about the frame from the body's forward
// direction, up and the head's position.
void startRandomLook(RandomLookData& data, float timeScale);
void updateRandomLook(const RandomLookInputs& inputs, const RandomLookFeedbackInputs& feedbackInputs,
                      const QMP::Vector3& upDirection, float timeScale, float dt, RandomLookData& data,
                      RandomLookOutputs& outputs);

} // namespace QMBipedBehaviours
