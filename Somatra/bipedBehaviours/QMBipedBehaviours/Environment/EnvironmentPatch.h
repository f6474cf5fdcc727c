#pragma once

// Environment patches: the small pieces of simple geometry (a corner where
// three faces meet, an edge, a face, a bar, a ball) through which the
// character senses what is around it, together with the motion of the object
// each belongs to; and the geometric questions asked of them (nearest point,
// when a moving sphere first touches them).

#include "QMBipedBehaviours/Network/BlockFlags.h"

#include "QMP/Matrix34.h"
#include "QMP/Vector3.h"

#include <cstddef>
#include <cstdint>
#include <type_traits>

namespace SR {
struct EnvironmentProbeHit;
}

namespace QMBipedBehaviours::Environment {

enum PatchType : int32_t
{
    kPatchNone = 0,
    kPatchCorner = 1,
    kPatchEdge = 2,
    kPatchFace = 3,
    kPatchBar = 4,
    kPatchBall = 5,
    kPatchFixedFace = 6,
};

// Per patch type: how many knots turn with the object, how many are face
// normals, how many sharp edges leave the corner. -1 for "none" and for any
// type outside the table (a stored record read back from outside), so that
// no loop runs.
int32_t movedKnotCount(int32_t type);
int32_t faceCount(int32_t type);
int32_t edgeCountOfType(int32_t type);

// The form a patch is kept in, in the local frame of its object.
struct alignas(16) StoredPatch
{
    QMP::Vector3 corner;
    QMP::Vector3 knots[3];
    QMP::Vector3 nearestPoint;
    int32_t type = 0;

    template <class F>
    static void forEachFlag(size_t, F&&)
    {
    }
    static bool validStateBytes(const uint8_t* bytes) { return flagBytesOk<StoredPatch>(bytes); }
};

struct alignas(16) Patch
{
    // Empty bounds, no motion, no object; the geometry and mass stay.
    void initialise();
    // `initialise`, and the geometry cleared (type none).
    void reset();
    void makeBall(const QMP::Vector3& position, float ballRadius, const QMP::Vector3& ballVelocity, float ballMass,
                  int32_t idA, int32_t idB);
    // Carries the patch along its object's motion for one step.
    void update(float dt);
    QMP::Vector3 getPointVelocity(const QMP::Vector3& point) const;
    // The mean velocity over the next t seconds of a point carried by the
    // object (the instantaneous one for t <= 0.01).
    QMP::Vector3 getAveragePointVelocity(const QMP::Vector3& point, float t) const;
    void toLocal(const QMP::Matrix34& frame, StoredPatch& outStored) const;
    void fromLocal(const QMP::Matrix34& frame, const StoredPatch& stored);
    int32_t getFaceIndex(int32_t i) const;
    int32_t getPreviousFaceIndex(int32_t i) const;
    // Up to three unit edge directions (the rest zeroed); the edge count.
    int32_t getEdgeDirections(QMP::Vector3 (&outDirections)[3]) const;
    // The geometry part from an environment probe's hit.
    void buildFromProbeResult(const SR::EnvironmentProbeHit& hit, float timeScale, float lengthScale);

    QMP::Vector3 boundsMin;
    QMP::Vector3 boundsMax;
    QMP::Vector3 centre; // the pivot of the object's rotation
    QMP::Vector3 velocity;
    QMP::Vector3 angularVelocity; // radians per second about centre
    QMP::Vector3 acceleration;
    int32_t objectIdA = -1;
    int32_t objectIdB = -1;
    float auxiliaryScalar = 0.0f;
    float mass = 0.0f;
    bool requireGeometryMatch = false;
    // The geometry part.
    QMP::Vector3 corner;
    QMP::Vector3 knots[3]; // outward face normals; a bar's unit axis first
    QMP::Vector3 nearestPoint;
    float edgeLengths[3] = {};
    int32_t edgeCount = 0;
    float radius = 0.0f;
    int32_t type = 0;
    bool extraFlag = false;

    template <class F>
    static void forEachFlag(size_t base, F&& f)
    {
        f(base + offsetof(Patch, requireGeometryMatch));
        f(base + offsetof(Patch, extraFlag));
    }
};
static_assert(std::is_trivially_copyable_v<Patch> && std::is_standard_layout_v<Patch>);
static_assert(sizeof(Patch) == 240 && sizeof(StoredPatch) == 96, "stored layout");

// Whether two patches describe one piece of one object.
bool isSamePiece(const Patch& a, const Patch& b, const StoredPatch& storedA, const StoredPatch& storedB,
                 float tolerance);
bool matchesWithin(const StoredPatch& a, const StoredPatch& b, float tolerance);

// What makes a patch interesting to the environment-awareness logic.
struct PatchScoreCriteria
{
    QMP::Vector3 referencePosition;
    QMP::Vector3 referenceVelocity;
    int32_t trackedIdA = -1;
    int32_t trackedIdB = -1;
    float minMass = 0.0f;
    float maxSize = 0.0f;
    float velocityWeight = 0.0f;
    float accelerationWeight = 0.0f;
    float distanceWeight = 0.0f;
    float trackedBonus = 0.0f;
    float decayRate = 0.0f;
};
float scorePatch(const PatchScoreCriteria& criteria, const Patch& patch, float dt, float& ioPreviousScore);

// --- nearest point and sweeps ----------------------------------------------

// A sphere on the path position + velocity t + acceleration t^2 / 2 for t in
// [0, horizon].
struct alignas(16) SweptSphere
{
    QMP::Vector3 position;
    QMP::Vector3 velocity;
    QMP::Vector3 acceleration;
    float sphereRadius = 0.0f;
    float spare = 0.0f;
    float horizon = 0.0f; // seconds
};

struct alignas(16) SweepResult
{
    QMP::Vector3 relativeVelocity;
    QMP::Vector3 contactPoint;
    QMP::Vector3 contactNormal;
    float approachSpeed = 0.0f;
    float approachSpeedAtContact = 0.0f;
    float contactTime = 0.0f;
    float separation = 0.0f;
    float unused = 0.0f;
    bool clampedToBounds = false;
};

// The raw (not normalised) edge directions findNearestPoint takes: the cross
// products of consecutive face normals, or a bar's axis. The edge count.
int32_t getRawEdgeDirections(const Patch& patch, QMP::Vector3 (&outDirections)[3]);

// 1 when the nearest point lies on a face or an edge, 0 when the query is
// behind every face (inside).
int32_t findNearestPoint(const Patch& patch, QMP::Vector3& outPoint, const QMP::Vector3 (&edges)[3],
                         const QMP::Vector3& query, bool projectInside);
// The same kept inside the object's bounds: 1 on the surface, -1 when the
// bounds clamp moved it, 0 inside (or within the patch's radius).
int32_t findNearestPointInBounds(const Patch& patch, QMP::Vector3& outPoint, const QMP::Vector3& query,
                                 bool keepProjection);
// When a gap closing with the given speed and acceleration reaches 1e-5
// past the target (which the solver may lower); -1 for never.
float solveGapTime(float gap, float closingSpeed, float closingAcceleration, float& ioTarget);
float boundsTimeOfImpact(const Patch& patch, const SweptSphere& sphere, bool entering);
bool boundsImpactInterval(const Patch& patch, const SweptSphere& sphere, float& outEntryTime, float& outExitTime);
bool mayTouchBounds(const Patch& patch, const SweptSphere& sphere);
void toRotatingFrame(const Patch& patch, SweptSphere& ioSphere);
bool sweepSphere(const Patch& patch, const SweptSphere& sphere, const QMP::Vector3& direction, SweepResult& outResult,
                 float timeScale, float lengthScale, bool useRotatingFrame);
float proximityRatio(const Patch& patch, const QMP::Vector3& point, const QMP::Vector3& origin, bool strong);

} // namespace QMBipedBehaviours::Environment
