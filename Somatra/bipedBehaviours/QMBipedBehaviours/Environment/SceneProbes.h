#pragma once

// The scene probes: the network's eyes on the physics scene. In one probing
// step of four a sphere overlap around the probe centre finds the nearby
// registered objects and up to 16 of them become probe records (bounds,
// pose, velocities, mass); in the other three the records held are
// refreshed from the scene.

#include "QMBipedBehaviours/Environment/SceneProbeScratch.h"
#include "QMBipedBehaviours/Network/BlockFlags.h"

#include "QMP/Matrix34.h"
#include "QMP/Vector3.h"

#include "SR/ContactFeedback.h"

#include "platform/physics/Queries.h"

#include <cstddef>
#include <cstdint>
#include <span>
#include <type_traits>

namespace platform::physics {
class RigidActor;
class Scene;
class Shape;
} // namespace platform::physics

namespace SR {
class Body;
struct EnvironmentProbe;
struct EnvironmentProbeHit;
} // namespace SR

namespace QMBipedBehaviours {

class SceneProbeTurns;
struct EnvironmentAwarenessFeedbackInputs;
struct EnvironmentAwarenessOutputs;

// One sensed object. The shape is kept as its full handle (the shape's
// address): it is only ever compared with the keys of the registered-shape
// map, and used only once the map has it, so a record read back from a
// stored state cannot lead anywhere.
struct alignas(16) SceneProbeRecord
{
    QMP::Vector3 boundsMin;
    QMP::Vector3 boundsMax;
    QMP::Vector3 position;
    QMP::Vector3 linearVelocity;
    QMP::Vector3 angularVelocity;
    QMP::Vector3 spare;
    uint64_t shape = 0;
    float mass = 0.0f;
    bool isStatic = false;
    QMP::Matrix34 orientation;
    int32_t previousProbeIndex = 0; // the object's index in the last list
    bool isFixed = false;           // static, or a kinematic body

    template <class F>
    static void forEachFlag(size_t base, F&& f)
    {
        f(base + offsetof(SceneProbeRecord, isStatic));
        f(base + offsetof(SceneProbeRecord, isFixed));
    }
    static bool validStateBytes(const uint8_t* bytes) { return flagBytesOk<SceneProbeRecord>(bytes); }
};
static_assert(std::is_trivially_copyable_v<SceneProbeRecord> && std::is_standard_layout_v<SceneProbeRecord>);
static_assert(sizeof(SceneProbeRecord) == 192, "stored layout");

struct alignas(16) SceneProbesData
{
    bool phaseReset = false; // set by the entry: the next step queries

    template <class F>
    static void forEachFlag(size_t base, F&& f)
    {
        f(base + offsetof(SceneProbesData, phaseReset));
    }
    static bool validStateBytes(const uint8_t* bytes) { return flagBytesOk<SceneProbesData>(bytes); }
};

struct alignas(16) SceneProbesInputs
{
    QMP::Vector3 probeCentre; // world
    float probeRadius = 0.0f; // metres
    float probeCentreImportance = 0.0f;
    float probeWeight = 0.0f; // the radius's importance; 0 switches probing off

    template <class F>
    static void forEachFlag(size_t, F&&)
    {
    }
    static bool validStateBytes(const uint8_t* bytes) { return flagBytesOk<SceneProbesInputs>(bytes); }
};

struct alignas(16) SceneProbesFeedbackOutputs
{
    bool probesUpdated = false;
    float probesUpdatedImportance = 0.0f;

    template <class F>
    static void forEachFlag(size_t base, F&& f)
    {
        f(base + offsetof(SceneProbesFeedbackOutputs, probesUpdated));
    }
    static bool validStateBytes(const uint8_t* bytes) { return flagBytesOk<SceneProbesFeedbackOutputs>(bytes); }
};

inline constexpr uint32_t kMaxSceneProbes = 16;

// What a probing needs of the world around the network.
struct SceneProbeContext
{
    const platform::physics::Scene* scene = nullptr;
    // The registered shapes: shape -> a record whose first word is the
    // int the probes keep an object's list index in. Null: nothing is
    // registered.
    const SR::GrabbableActorMap* objectMap = nullptr;
    const platform::physics::RigidActor* excludedActor = nullptr; // never probed
    QMP::Vector3 headPosition;
    float minDynamicMass = 0.0f; // lighter bodies are not probed
    float massScale = 1.0f;      // a static object's mass is massScale x 1e8
    platform::physics::QueryFilter filter;
    platform::physics::QueryFilterCallback* preFilter = nullptr;
    uint8_t client = 0;
    // The contact records of the limbs' end parts, in body limb order (null
    // entries for limbs without one): when the query finds nothing, a
    // registered body a limb end touches is listed.
    std::span<const SR::PartContactInfo* const> limbEndContacts;
    // Runs one directed probe (a sphere swept along the probe's path, at the
    // probe's shape when it names one, else at the scene's registered static
    // geometry); true with `hit` filled when it met something. Null: no
    // directed probes.
    using DirectedProbe = bool (*)(void* user, SR::EnvironmentProbeHit& hit, const SR::EnvironmentProbe& probe);
    DirectedProbe directedProbe = nullptr;
    void* directedProbeUser = nullptr;
};

// What the probing takes from the character's body: the actor the body
// excludes from probing, and the contact records of its limbs' ends in body
// limb order (at most kMaxSceneProbeLimbs, kept in `endContacts`, which the
// context then points at).
inline constexpr uint32_t kMaxSceneProbeLimbs = 16;
void takeBodyIntoContext(SceneProbeContext& context, const SR::Body& body,
                         const SR::PartContactInfo* (&endContacts)[kMaxSceneProbeLimbs]);

// Where the probes write: the environment awareness's object list.
struct SceneProbeTarget
{
    SceneProbeRecord* records = nullptr; // kMaxSceneProbes of them
    int32_t* count = nullptr;
    // The environment awareness's probe requests, where the directed probes'
    // and the limb contact's results go, and the records of the object a
    // random probe hit and of a touched object that is not listed. Null:
    // no directed probes and no contact result.
    const EnvironmentAwarenessOutputs* requests = nullptr;
    EnvironmentAwarenessFeedbackInputs* results = nullptr;
    SceneProbeRecord* staticObject = nullptr;
    SceneProbeRecord* contactObject = nullptr;
};

// The record builders. makeProbe is false, and writes nothing, for the
// excluded actor, a body lighter than the context's minimum, or a shape the
// map does not hold with a record.
bool makeProbe(SceneProbeRecord& record, const platform::physics::Shape& shape, int32_t index,
               const SceneProbeContext& context);
void fillProbe(SceneProbeRecord& record, const platform::physics::Shape& shape, int32_t index);

// A shape's interest score (lower is better): its distance along and off
// the head's line of sight, by how far it lies outside the probe. 0 for a
// shape centred on the probe centre.
float sceneProbeScore(const QMP::Vector3& shapeCentre, float outside, float distance, const QMP::Vector3& head,
                      const QMP::Vector3& lookDirection);

// The directed probes: the environment awareness's trajectory probe when it
// asks for one, else its random probe. A hit is handed back as the matching
// probe result with importance 1; the object a random probe hit is recorded
// as the static object (index -1).
void runDirectedProbes(const SceneProbeTarget& target, const SceneProbeContext& context);

// The feedback's probing; answers the phase it ran (-1: none). The probe
// results of the last step are cleared first, probing or not, so that a
// result is folded in only in the step it was found.
int32_t runSceneProbes(SceneProbeTurns& turns, SceneProbesData& data, const SceneProbesInputs& inputs,
                       SceneProbesFeedbackOutputs& feedbackOutputs, const SceneProbeTarget& target,
                       const SceneProbeContext& context, SceneProbeScratch& scratch);

} // namespace QMBipedBehaviours
