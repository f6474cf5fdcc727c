#pragma once

// The blocks environment awareness keeps: its patch set with the patches'
// local copies, the objects the scene probes sensed with a motion track for
// each, and the probe results the scene probes hand back.

#include "QMBipedBehaviours/Behaviours/BehaviourRandom.h"
#include "QMBipedBehaviours/Network/BlockFlags.h"
#include "QMBipedBehaviours/Environment/EnvironmentPatch.h"
#include "QMBipedBehaviours/Environment/ProbeChoiceState.h"
#include "QMBipedBehaviours/Hazard/HazardBlocks.h"
#include "QMBipedBehaviours/Environment/SceneProbes.h"

#include "QMP/Vector3.h"

#include <cstddef>
#include <cstdint>
#include <type_traits>

namespace QMBipedBehaviours {

// The patches of the set in their objects' frames, and the slot the next new
// patch overwrites once all three are in use. The fourth entry is spare.
struct alignas(16) PatchStore
{
    Environment::StoredPatch local[4] = {};
    int32_t writeIndex = 0;
    float spare[5] = {};

    template <class F>
    static void forEachFlag(size_t, F&&)
    {
    }
    static bool validStateBytes(const uint8_t* bytes) { return flagBytesOk<PatchStore>(bytes); }
};
static_assert(std::is_trivially_copyable_v<PatchStore> && std::is_standard_layout_v<PatchStore>);
static_assert(sizeof(PatchStore) == 416, "stored layout");

// A sensed object: its state (box, position, velocities, the acceleration
// its track estimates, shape, mass, whether it is static), its pose, its
// place in the previous step's list (which is also its track's index) and
// whether it is at rest, in which case its patches keep their world
// geometry. The scene probes' record is this record.
using SensedObject = SceneProbeRecord;

// A shape handle as the two words patches, tracks and results keep it in:
// low word first.
inline void splitShapeId(uint64_t shape, int32_t (&words)[2])
{
    words[0] = int32_t(uint32_t(shape & 0xFFFFFFFFu));
    words[1] = int32_t(uint32_t(shape >> 32));
}
inline uint64_t joinShapeId(int32_t low, int32_t high)
{
    return uint64_t(uint32_t(low)) | (uint64_t(uint32_t(high)) << 32);
}

// One probe hit as the scene probes hand it back: the hit's description (in
// the probe hit's seven vectors, the hit position and normal first for a
// contact), the point the hit is recorded at, the object hit, the kind of hit
// (0: no result; 7: a contact) and the trajectory request the probe served
// (-1 for a contact).
struct alignas(16) ProbeResult
{
    QMP::Vector3 geometry[7];
    float radius = 0.0f;
    uint8_t spare[3] = {};
    QMP::Vector3 probePoint;
    int32_t shapeId[2] = {-1, -1};
    int32_t hitKind = 0;
    int32_t requestIndex = 0;

    template <class F>
    static void forEachFlag(size_t, F&&)
    {
    }
    static bool validStateBytes(const uint8_t* bytes) { return flagBytesOk<ProbeResult>(bytes); }
};
static_assert(std::is_trivially_copyable_v<ProbeResult> && std::is_standard_layout_v<ProbeResult>);
static_assert(sizeof(ProbeResult) == 160, "stored layout");

struct alignas(16) EnvironmentAwarenessData
{
    Environment::Patch patches[3] = {};
    int32_t numPatches = 0; // 0..3
    PatchStore patchStore = {};
    SensedObject objects[16] = {}; // written by the scene probes
    SensedObject staticObject = {};  // what a random probe's hit is folded with
    SensedObject contactObject = {}; // the object a limb touches, when not listed
    ObjectTrack objectTracks[16] = {}; // in the order of objects
    QMP::Vector3 avoidSphereA; // where the last trajectory probe hit
    QMP::Vector3 avoidSphereB; // where the last random probe hit
    RandomGenerator random;
    int32_t trajectoryProbeIndex = 0;
    int32_t randomProbeIndex = 0;
    int32_t numObjects = 0; // entries of objects in use, written by the scene probes
    float lastInterest = 0.0f; // carried for the object the observe interface names
    bool trajectoryProbePending = false;
    bool avoidSphereAEnabled = false;
    bool avoidSphereBEnabled = false;

    template <class F>
    static void forEachFlag(size_t base, F&& f)
    {
        using D = EnvironmentAwarenessData;
        forEachFlagOf<decltype(patches)>(base + offsetof(D, patches), f);
        forEachFlagOf<decltype(objects)>(base + offsetof(D, objects), f);
        forEachFlagOf<SensedObject>(base + offsetof(D, staticObject), f);
        forEachFlagOf<SensedObject>(base + offsetof(D, contactObject), f);
        f(base + offsetof(D, trajectoryProbePending));
        f(base + offsetof(D, avoidSphereAEnabled));
        f(base + offsetof(D, avoidSphereBEnabled));
    }
    static bool validStateBytes(const uint8_t* bytes) { return flagBytesOk<EnvironmentAwarenessData>(bytes); }
};
static_assert(std::is_trivially_copyable_v<EnvironmentAwarenessData> && std::is_standard_layout_v<EnvironmentAwarenessData>);
static_assert(sizeof(EnvironmentAwarenessData) == 6016, "stored layout");

struct alignas(16) EnvironmentAwarenessFeedbackInputs
{
    QMP::Vector3 eyesFocus;
    ProbeResult trajectoryProbeResult; // written by the scene probes
    ProbeResult randomProbeResult;     // written by the scene probes
    ProbeResult contactProbeResult;    // written by the scene probes
    float eyesFocusRange = 0.0f;
    bool probesReady = false;
    float eyesFocusImportance = 0.0f;
    float trajectoryProbeResultImportance = 0.0f;
    float randomProbeResultImportance = 0.0f;
    float contactProbeResultImportance = 0.0f;
    float eyesFocusRangeImportance = 0.0f;
    float probesReadyImportance = 0.0f;

    template <class F>
    static void forEachFlag(size_t base, F&& f)
    {
        f(base + offsetof(EnvironmentAwarenessFeedbackInputs, probesReady));
    }
    static bool validStateBytes(const uint8_t* bytes) { return flagBytesOk<EnvironmentAwarenessFeedbackInputs>(bytes); }
};
static_assert(std::is_trivially_copyable_v<EnvironmentAwarenessFeedbackInputs> && std::is_standard_layout_v<EnvironmentAwarenessFeedbackInputs>);
static_assert(sizeof(EnvironmentAwarenessFeedbackInputs) == 528, "stored layout");

} // namespace QMBipedBehaviours
