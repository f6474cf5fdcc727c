/*
 * Turns sensed motion and surface pieces into the values that later steps work from. Object
 * velocities are differenced step by step into smoothed accelerations, carried from one object
 * list to the next by previous index and confirmed by shape id. A moving body's path relative to a
 * patch is reduced to one or two straight segments for probing. Patches live in a set of at most
 * three, where fresh ones are merged in and ones without an object are aged or dropped. The
 * functions keep nothing between calls: tracks and patch sets belong to the caller.
 */
#include "QMBipedBehaviours/HazardLogic.h"

#include <algorithm>
#include <cmath>

namespace QMBipedBehaviours {

namespace {

QMP::Vector3 withoutW(const QMP::Vector3& v)
{
    return {v.x, v.y, v.z, 0.0f};
}

} // namespace

// Beyond the limit the size is folded back rather than capped, reaching zero at twice the limit.
// With a limit of 20, a size of 30 is scaled by 10/30 to 10, and 40 or more gives zero. Returns
// true only when it changed `a`.
bool softLimitAcceleration(QMP::Vector3& a, const MyNetworkData& network)
{
    const float limit = 20.0f * network.lengthScale / (network.timeScale * network.timeScale);
    const float size = a.magnitude();
    if (!(size > limit))
        return false;
    a = a * std::max(0.0f, (2.0f * limit - size) / size);
    return true;
}

void trackObject(ObjectTrack& T, const ObjectTrack* old, const QMP::Vector3& velocity,
                 const QMP::Vector3& angularVelocity, const int32_t (&shapeId)[2], const MyNetworkData& network,
                 float dt)
{
    // Both id words must match, so a list index now used by another object starts a new track
    // instead of reading the switch as a huge acceleration.
    const bool continues = old && old->shapeId[0] == shapeId[0] && old->shapeId[1] == shapeId[1];
    if (!continues)
    {
        T.velocity = velocity;
        T.previousVelocity = velocity;
        T.acceleration = QMP::Vector3();
        T.angularVelocity = withoutW(angularVelocity);
        T.accelerationSquared = 0.0f;
        T.trackedSteps = 0;
    }
    else if (!(dt > 0.0f))
    {
        // No time passed: no change of velocity to read.
        T = *old;
        T.velocity = velocity;
    }
    else
    {
        const ObjectTrack O = *old; // `track` may be the old track itself
        const float ts = network.timeScale;
        // The weight left to the old value falls as dt grows: at dt = ts / 2 it is 0.5 here and
        // 2/3 for the angular velocity.
        const float rA = 1.0f / (1.0f + 2.0f * dt / ts);
        const float rW = 1.0f / (1.0f + dt / ts);
        QMP::Vector3 A = withoutW(velocity - O.velocity) * (1.0f / dt);
        // Taken before the limit is applied, so accelerationSquared follows the raw change of
        // velocity.
        const float s = A.magnitudeSquared();
        const bool limited = softLimitAcceleration(A, network);
        const int32_t steps = limited ? 0 : O.trackedSteps;
        // Of two raw accelerations in a row the smaller, so that one jolt
        // does not reach the estimate.
        QMP::Vector3 C = A;
        // A track's first step stores previousVelocity equal to velocity, so without the steps
        // test the older difference would be zero and would win.
        if (!limited && steps > 0)
        {
            const QMP::Vector3 U = withoutW(O.velocity - O.previousVelocity) * (1.0f / dt);
            if (U.magnitudeSquared() < s)
                C = U;
        }
        if (!limited && steps >= 3)
        {
            T.acceleration = C + (O.acceleration - C) * rA;
            T.accelerationSquared = s + (O.accelerationSquared - s) * rA;
        }
        else
        {
            T.acceleration = C;
            T.accelerationSquared = s;
        }
        // Falling: the part along gravity is taken as it comes.
        const QMP::Vector3& down = network.gravityDirection;
        // With gravity 10 and a downward acceleration of 5, w is 0.5 and half of the smoothing lag
        // along gravity is removed. Upward acceleration gives 0.
        const float w = std::clamp(A.dot(down) / (network.gravityMagnitude + 1e-10f), 0.0f, 1.0f);
        T.acceleration = withoutW(T.acceleration + down * ((A - T.acceleration).dot(down) * w));
        T.previousVelocity = O.velocity;
        T.angularVelocity = withoutW(angularVelocity + (O.angularVelocity - angularVelocity) * rW);
        T.trackedSteps = steps + 1;
        T.velocity = velocity;
    }
    T.shapeId[0] = shapeId[0];
    T.shapeId[1] = shapeId[1];
}

void trackObjects(ObjectTrack (&tracks)[16], const SensedMotion* objects, int32_t numObjects,
                  const MyNetworkData& network, float dt)
{
    const int32_t n = std::clamp(numObjects, 0, 16);
    // Built aside because previousIndex may name any slot: if two objects swap places, writing in
    // place would destroy the second one's history before it is read.
    ObjectTrack fresh[16];
    for (int32_t k = 0; k < n; ++k)
    {
        const SensedMotion& o = objects[k];
        const ObjectTrack* old = (o.previousIndex >= 0 && o.previousIndex < 16) ? &tracks[o.previousIndex] : nullptr;
        trackObject(fresh[k], old, o.velocity, o.angularVelocity, o.shapeId, network, dt);
    }
    for (int32_t k = 0; k < n; ++k)
        tracks[k] = fresh[k];
}

// Works in the patch's moving frame, so the patch can be treated as standing still along the path.
// The segments are offsets: segmentB begins where segmentA ends.
ProbePath makeProbePath(const ProbeTrajectory& trajectory, const QMP::Vector3& patchVelocity,
                        const QMP::Vector3& patchAcceleration, const int32_t (&objectID)[2], int32_t requestIndex,
                        float t0, float t1)
{
    const QMP::Vector3 dv = trajectory.velocity - patchVelocity;
    const QMP::Vector3 da = trajectory.acceleration - patchAcceleration;
    const auto at = [&](float t) { return trajectory.position + dv * t + da * (0.5f * t * t); };
    const QMP::Vector3 p0 = at(t0);
    const QMP::Vector3 p1 = at(t1);
    const QMP::Vector3 c = p1 - p0;
    const float cc = c.magnitudeSquared() + 1e-10f;
    const QMP::Vector3 perp = da - c * (da.dot(c) / cc);
    float tStar;
    if (perp.magnitudeSquared() <= 0.01f)
        tStar = -dv.dot(da) / (da.magnitudeSquared() + 1e-10f);
    else
        tStar = -(dv - c * (dv.dot(c) / cc)).dot(perp) / perp.magnitudeSquared();
    tStar = std::clamp(tStar, 0.0f, std::max(0.0f, t1 - t0));
    const QMP::Vector3 deviation = at(t0 + tStar);
    const float s = std::clamp((deviation - p0).dot(c) / cc, 0.0f, 1.0f);

    ProbePath path;
    path.start = p0;
    // A bend that stays within the radius of the chord is covered by one sweep. With radius 0.2, a
    // deviation of 0.1 keeps one segment and 0.3 splits the path there.
    if ((p0 + c * s - deviation).magnitudeSquared() <= trajectory.radius * trajectory.radius)
        path.segmentA = c;
    else
    {
        path.segmentA = deviation - p0;
        path.segmentB = p1 - deviation;
    }
    path.radius = trajectory.radius;
    path.objectID[0] = objectID[0];
    path.objectID[1] = objectID[1];
    path.requestIndex = requestIndex;
    return path;
}

namespace {
int32_t patchCount(const PatchSetView& set)
{
    return std::clamp(set.numPatches, 0, 3);
}
} // namespace

void mergePatch(const PatchSetView& set, const Environment::Patch& fresh, const Environment::StoredPatch& freshLocal,
                bool updateMatched)
{
    const int32_t n = patchCount(set);
    set.numPatches = n;
    for (int32_t i = 0; i < n; ++i)
    {
        Environment::Patch& held = set.patches[i];
        if (!Environment::isSamePiece(fresh, held, freshLocal, set.local[i], 0.08f))
            continue;
        // A match ends the search even when nothing is copied, so the same piece is not stored
        // twice. Members not listed below, such as extraFlag, keep their held values.
        if (updateMatched || held.type == Environment::kPatchFixedFace)
        {
            held.boundsMin = fresh.boundsMin;
            held.boundsMax = fresh.boundsMax;
            held.objectIdA = fresh.objectIdA;
            held.objectIdB = fresh.objectIdB;
            held.mass = fresh.mass;
            held.requireGeometryMatch = fresh.requireGeometryMatch;
            held.corner = fresh.corner;
            for (int32_t k = 0; k < 3; ++k)
            {
                held.knots[k] = fresh.knots[k];
                held.edgeLengths[k] = fresh.edgeLengths[k];
            }
            held.nearestPoint = fresh.nearestPoint;
            held.edgeCount = fresh.edgeCount;
            held.radius = fresh.radius;
            held.type = fresh.type;
            set.local[i] = freshLocal;
        }
        return;
    }
    int32_t slot;
    if (n < 3)
    {
        slot = n;
        set.numPatches = n + 1;
    }
    else
        slot = std::clamp(set.writeIndex, 0, 2);
    set.patches[slot] = fresh;
    set.local[slot] = freshLocal;
    // Once the set is full the slots are replaced in turn: filling slot 2 sets writeIndex to 0, so
    // the next unmatched patch overwrites slot 0.
    set.writeIndex = slot + 1 >= set.numPatches ? 0 : slot + 1;
}

// Removal moves the last patch into slot j, so order is not kept, and a caller looping over the
// set should go from high to low to avoid skipping the moved one. An index outside the set does
// nothing.
void carryStrayPatch(const PatchSetView& set, int32_t j, const QMP::Vector3& focus, float focusRange, float dt)
{
    const int32_t n = patchCount(set);
    if (j < 0 || j >= n)
        return;
    Environment::Patch& patch = set.patches[j];
    patch.update(dt);
    patch.extraFlag = true; // excluded: no object behind it any more
    if ((patch.centre - focus).magnitudeSquared() < focusRange * focusRange)
    {
        set.numPatches = n - 1;
        set.patches[j] = set.patches[n - 1];
        set.local[j] = set.local[n - 1];
    }
}

} // namespace QMBipedBehaviours
