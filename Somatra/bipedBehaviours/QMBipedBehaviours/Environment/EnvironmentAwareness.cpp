/*
 * Tracks the motion of sensed objects, keeps up to three surface patches found by probes, and
 * chooses which probe to send next. In update, a request is either aimed at the object it would
 * reach first or sent out with a random sideways push. In feedback, the object tracks are renewed
 * first, then the most interesting object is scored from them, and then probe results are merged
 * into the patch set, which follows the objects. The tracks, patches and avoid spheres left in the
 * data block by feedback steer the next choice of probe.
 */
#include "QMBipedBehaviours/Environment/EnvironmentAwarenessLogic.h"
#include "QMBipedBehaviours/Network/NumericHelpers.h"
#include "QMBipedBehaviours/Hazard/HazardLogic.h"
#include "QMBipedBehaviours/Network/Modules.h"
#include "QMBipedBehaviours/Environment/EnvironmentAwarenessBlocks.h"
#include "QMBipedBehaviours/Environment/EnvironmentPatch.h"
#include "QMBipedBehaviours/Environment/ProbeChoiceState.h"
#include "QMBipedBehaviours/Hazard/HazardBlocks.h"
#include "QMBipedBehaviours/Network/NetworkBlocks.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <type_traits>

namespace QMBipedBehaviours {

namespace {

// The w lane carries no meaning for these vectors but may hold leftovers, so it is cleared before
// a result is stored.
QMP::Vector3 withoutW(const QMP::Vector3& v)
{
    return {v.x, v.y, v.z, 0.0f};
}

} // namespace

bool softLimitAcceleration(QMP::Vector3& a, const MyNetworkData& network)
{
    // Up to the limit the acceleration passes unchanged. Beyond it the size becomes twice the
    // limit minus the size, and zero from twice the limit on. With both scales at 1 the limit is
    // 20, so 30 shrinks to 10 and 45 to nothing: an implausible jolt counts for less the larger it
    // is.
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
    // A track carries on only when both id words agree. An index that now belongs to another shape
    // would otherwise give a false jump in velocity, read as acceleration.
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
        // previousVelocity and trackedSteps stay as they were, so the next step with a positive dt
        // carries on from the same history.
        T.velocity = velocity;
    }
    else
    {
        const ObjectTrack O = *old; // `track` may be the old track itself
        const float ts = network.timeScale;
        // Shares of the old value that survive one step, in a form that stays between 0 and 1 for
        // any positive dt. With dt 0.1 and a time scale of 1, acceleration keeps 1 / 1.2, about
        // 0.83, and angular velocity 1 / 1.1, about 0.91, so acceleration follows faster.
        const float rA = 1.0f / (1.0f + 2.0f * dt / ts);
        const float rW = 1.0f / (1.0f + dt / ts);
        QMP::Vector3 A = withoutW(velocity - O.velocity) * (1.0f / dt);
        // Taken before the limiter changes A, so accelerationSquared reports the raw size even
        // when the estimate itself is cut down.
        const float s = A.magnitudeSquared();
        const bool limited = softLimitAcceleration(A, network);
        // A limited step restarts the count. It also skips the smoothing below, so the history
        // from before the jolt is not blended in.
        const int32_t steps = limited ? 0 : O.trackedSteps;
        // Of two raw accelerations in a row the smaller, so that one jolt
        // does not reach the estimate.
        QMP::Vector3 C = A;
        if (!limited && steps > 0)
        {
            // The change of velocity of the step before, divided by the present dt. It needs steps
            // > 0, since a fresh track has previousVelocity equal to velocity and would give a
            // false zero.
            const QMP::Vector3 U = withoutW(O.velocity - O.previousVelocity) * (1.0f / dt);
            if (U.magnitudeSquared() < s)
                C = U;
        }
        // Smoothing starts once three steps have been counted. Before that the estimate is taken
        // directly, so that it does not have to creep up from the zero a new track starts with.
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
        // The weight is the share of gravity found in the raw acceleration. With gravity 10 and a
        // downward part of 5 it is 0.5, and half the gap between raw and smoothed value along
        // gravity is closed; in full free fall the raw part replaces the smoothed one. The small
        // constant avoids a division by zero without gravity.
        const float w = std::clamp(A.dot(down) / (network.gravityMagnitude + 1e-10f), 0.0f, 1.0f);
        T.acceleration = withoutW(T.acceleration + down * ((A - T.acceleration).dot(down) * w));
        T.previousVelocity = O.velocity;
        T.angularVelocity = withoutW(angularVelocity + (O.angularVelocity - angularVelocity) * rW);
        // After a limited step this stores 1, so the next step can already compare two
        // accelerations but is not smoothed yet.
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
    // New tracks are built aside because the list may have changed order. Writing straight into
    // tracks could overwrite an entry that a later object still names as its previousIndex.
    ObjectTrack fresh[16];
    for (int32_t k = 0; k < n; ++k)
    {
        const SensedMotion& o = objects[k];
        // An index outside the 16 tracks, such as -1, gives a null old track and so a fresh start.
        const ObjectTrack* old = (o.previousIndex >= 0 && o.previousIndex < 16) ? &tracks[o.previousIndex] : nullptr;
        trackObject(fresh[k], old, o.velocity, o.angularVelocity, o.shapeId, network, dt);
    }
    for (int32_t k = 0; k < n; ++k)
        tracks[k] = fresh[k];
}

ProbePath makeProbePath(const ProbeTrajectory& trajectory, const QMP::Vector3& patchVelocity,
                        const QMP::Vector3& patchAcceleration, const int32_t (&objectID)[2], int32_t requestIndex,
                        float t0, float t1)
{
    // The path is worked out relative to the patch, so a moving target can be probed as if it
    // stood still.
    const QMP::Vector3 dv = trajectory.velocity - patchVelocity;
    const QMP::Vector3 da = trajectory.acceleration - patchAcceleration;
    const auto at = [&](float t) { return trajectory.position + dv * t + da * (0.5f * t * t); };
    const QMP::Vector3 p0 = at(t0);
    const QMP::Vector3 p1 = at(t1);
    const QMP::Vector3 c = p1 - p0;
    // The small constant keeps the divisions by cc finite when start and end coincide.
    const float cc = c.magnitudeSquared() + 1e-10f;
    const QMP::Vector3 perp = da - c * (da.dot(c) / cc);
    float tStar;
    // When the relative acceleration has almost no part across the chord, the path can leave the
    // chord only by running past an end and turning back, so the turning time is used. The
    // constant in the divisor covers zero acceleration, which gives time 0.
    if (perp.magnitudeSquared() <= 0.01f)
        tStar = -dv.dot(da) / (da.magnitudeSquared() + 1e-10f);
    else
        tStar = -(dv - c * (dv.dot(c) / cc)).dot(perp) / perp.magnitudeSquared();
    tStar = std::clamp(tStar, 0.0f, std::max(0.0f, t1 - t0));
    const QMP::Vector3 deviation = at(t0 + tStar);
    const float s = std::clamp((deviation - p0).dot(c) / cc, 0.0f, 1.0f);

    ProbePath path;
    path.start = p0;
    // One segment is enough while the bend stays within the probe's radius. Take position 0, t0 =
    // 0, t1 = 1, relative velocity (4, 2, 0) and acceleration (0, -4, 0): the chord is (4, 0, 0),
    // tStar is 0.5 and the bend point (2, 0.5, 0). A radius of 0.5 keeps the chord, while 0.4
    // splits the path there.
    if ((p0 + c * s - deviation).magnitudeSquared() <= trajectory.radius * trajectory.radius)
        path.segmentA = c;
    else
    {
        path.segmentA = deviation - p0;
        // The second segment starts where the first ends, so start + segmentA + segmentB is again
        // the end of the path.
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
    // Limits a stored count to the three slots before it is used as an index.
    return std::clamp(set.numPatches, 0, 3);
}
} // namespace

void mergePatch(const PatchSetView& set, const Environment::Patch& fresh, const Environment::StoredPatch& freshLocal,
                bool updateMatched)
{
    const int32_t n = patchCount(set);
    // The view is const but its members refer to the owner's data, so this writes the clamped
    // count back.
    set.numPatches = n;
    for (int32_t i = 0; i < n; ++i)
    {
        Environment::Patch& held = set.patches[i];
        if (!Environment::isSamePiece(fresh, held, freshLocal, set.local[i], 0.08f))
            continue;
        // A match that may not be updated is still a match: the held patch stays as it is and the
        // function returns without adding a duplicate. A held fixed face takes the new geometry in
        // either case.
        if (updateMatched || held.type == Environment::kPatchFixedFace)
        {
            // Centre, velocity, acceleration and angular velocity are not copied here. For patches
            // of moving objects, feedbackEnvironmentAwareness brings them up to date from the
            // object and its track.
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
            // The local copy has to change together with the patch, because fromLocal later
            // rebuilds the patch from it.
            set.local[i] = freshLocal;
        }
        return;
    }
    int32_t slot;
    // Free slots are filled first, then the slots are replaced in turn. The third patch goes to
    // slot 2 and sets writeIndex to 0, so a fourth replaces slot 0 and a fifth slot 1.
    if (n < 3)
    {
        slot = n;
        set.numPatches = n + 1;
    }
    else
        slot = std::clamp(set.writeIndex, 0, 2);
    set.patches[slot] = fresh;
    set.local[slot] = freshLocal;
    set.writeIndex = slot + 1 >= set.numPatches ? 0 : slot + 1;
}

void carryStrayPatch(const PatchSetView& set, int32_t j, const QMP::Vector3& focus, float focusRange, float dt)
{
    const int32_t n = patchCount(set);
    if (j < 0 || j >= n)
        return;
    Environment::Patch& patch = set.patches[j];
    // With no object left to read from, the patch moves on by its own stored motion.
    patch.update(dt);
    patch.extraFlag = true; // excluded: no object behind it any more
    if ((patch.centre - focus).magnitudeSquared() < focusRange * focusRange)
    {
        // The last patch fills the gap, together with its local copy. This changes the order, so a
        // caller looping over the set has to run from the back.
        set.numPatches = n - 1;
        set.patches[j] = set.patches[n - 1];
        set.local[j] = set.local[n - 1];
    }
}

} // namespace QMBipedBehaviours

// --- probe results, objects and the probe choice ---------------------------

namespace QMBipedBehaviours {

namespace {


bool sameShape(const int32_t (&words)[2], uint64_t shape)
{
    return joinShapeId(words[0], words[1]) == shape;
}

bool sameShape(const Environment::Patch& patch, uint64_t shape)
{
    return joinShapeId(patch.objectIdA, patch.objectIdB) == shape;
}

int32_t objectCount(const EnvironmentAwarenessData& data)
{
    return std::clamp(data.numObjects, 0, 16);
}

// The sensed object with the shape, or -1.
int32_t findObject(const EnvironmentAwarenessData& data, uint64_t shape)
{
    // The first match wins if a shape is listed twice. The index is also valid for objectTracks,
    // which trackObjects keeps in the order of the object list.
    const int32_t n = objectCount(data);
    for (int32_t k = 0; k < n; ++k)
        if (data.objects[k].shape == shape)
            return k;
    return -1;
}

// Requests up to the last one with non-zero importance.
int32_t requestCount(const EnvironmentAwarenessInputs& inputs)
{
    // The count may include gaps: importances of 0, 1, 0, 1 followed by zeros give 4. Callers
    // therefore test the importance of each request again.
    constexpr int32_t kRequests = int32_t(std::extent_v<decltype(EnvironmentAwarenessInputs::trajectoryRequests)>);
    int32_t n = 0;
    for (int32_t i = 0; i < kRequests; ++i)
        if (inputs.trajectoryRequestsImportance[i] != 0.0f)
            n = i + 1;
    return n;
}

// With n = 3 the order is 0, 1, 2, 0. The range test also fails for n = 0, so the modulo is not
// reached with a zero divisor.
int32_t nextCyclic(int32_t index, int32_t n)
{
    // A stored index outside the requests starts over.
    return (index >= 0 && index < n) ? (index + 1) % n : 0;
}

Environment::SweptSphere sphereOf(const ProbeTrajectory& trajectory)
{
    Environment::SweptSphere sphere;
    sphere.position = trajectory.position;
    sphere.velocity = trajectory.velocity;
    sphere.acceleration = trajectory.acceleration;
    sphere.sphereRadius = trajectory.radius;
    sphere.horizon = trajectory.timeHorizon;
    return sphere;
}

// Turns a sphere back into a trajectory. Radius, horizon and reach come from the request, since
// only the motion may have changed on the way through the rotating frame.
ProbeTrajectory trajectoryOf(const Environment::SweptSphere& sphere, const ProbeTrajectory& request)
{
    ProbeTrajectory trajectory = request;
    trajectory.position = sphere.position;
    trajectory.velocity = sphere.velocity;
    trajectory.acceleration = sphere.acceleration;
    return trajectory;
}

// The patch a trajectory probe would aim at: the object's state with the
// motion its track estimates.
Environment::Patch trackedPatch(const SensedObject& object, const ObjectTrack& track)
{
    // patchOfObject takes the acceleration from the object's spare field and zeroes
    // auxiliaryScalar, so the values from the track must be written after it.
    Environment::Patch patch = patchOfObject(object);
    patch.acceleration = track.acceleration;
    patch.angularVelocity = track.angularVelocity;
    patch.auxiliaryScalar = track.accelerationSquared;
    return patch;
}

// Moves the box and its centre only. That is enough for a candidate used in the interval test, but
// the corner and knots stay behind.
void shiftPatch(Environment::Patch& patch, const QMP::Vector3& by)
{
    patch.boundsMin = patch.boundsMin + by;
    patch.boundsMax = patch.boundsMax + by;
    patch.centre = patch.centre + by;
}

// A disabled sphere answers false here and in insideAvoidSphere, so neither is the negation of the
// other. A position exactly on the surface is false in both as well.
bool outsideAvoidSphere(bool enabled, const QMP::Vector3& centre, const QMP::Vector3& position, float radius)
{
    return enabled && (position - centre).magnitudeSquared() > radius * radius;
}

bool insideAvoidSphere(bool enabled, const QMP::Vector3& centre, const QMP::Vector3& position, float radius)
{
    return enabled && (position - centre).magnitudeSquared() < radius * radius;
}

// Goes round the requests, starting after the one used last, and sends a probe for the first that
// has an object to aim at. Returns false with the outputs untouched when no request has one, and
// the caller then falls back to randomProbe.
bool tryTrajectoryProbe(EnvironmentAwarenessData& data, const EnvironmentAwarenessInputs& inputs,
                        EnvironmentAwarenessOutputs& outputs, ProbeChoiceState& choice, int32_t n, float dt)
{
    const int32_t numObjects = objectCount(data);
    const int32_t numPatches = std::clamp(data.numPatches, 0, 3);
    for (int32_t r = 0; r < n; ++r)
    {
        // The index lives in the data block and moves on even for skipped requests, so the next
        // call goes on from here and one busy request cannot keep the others out.
        data.trajectoryProbeIndex = nextCyclic(data.trajectoryProbeIndex, n);
        const int32_t i = data.trajectoryProbeIndex;
        if (inputs.trajectoryRequestsImportance[i] == 0.0f)
            continue;
        const ProbeTrajectory& request = inputs.trajectoryRequests[i];
        const float radius = request.radius;
        int32_t best = -1;
        float bestScore = 1e10f;
        float bestEntry = 0.0f, bestExit = 0.0f;
        Environment::Patch bestPatch;
        Environment::SweptSphere bestSphere;
        for (int32_t k = 0; k < numObjects; ++k)
        {
            const SensedObject& object = data.objects[k];
            Environment::Patch patch = trackedPatch(object, data.objectTracks[k]);
            Environment::SweptSphere sphere = sphereOf(request);
            // Patch and sphere are passed together and belong to the same frame from here on. That
            // is why bestPatch and bestSphere are saved as a pair and the path is not built from
            // the plain request.
            Environment::toRotatingFrame(patch, sphere);
            float entry = 0.0f, exit = 0.0f;
            if (!Environment::boundsImpactInterval(patch, sphere, entry, exit))
            {
                bool held = false;
                // An object that misses is not tried again if it already has a patch whose corner
                // lies within two probe radii of the request's position.
                for (int32_t j = 0; j < numPatches && !held; ++j)
                    held = sameShape(data.patches[j], object.shape)
                           && (data.patches[j].corner - request.position).magnitudeSquared()
                                  <= 4.0f * radius * radius;
                if (held || outsideAvoidSphere(data.avoidSphereAEnabled, data.avoidSphereA, request.position, radius)
                    || outsideAvoidSphere(data.avoidSphereBEnabled, data.avoidSphereB, request.position, radius))
                    continue;
                // A near miss: the box moved by the probe's size away from
                // the path, and tried once more.
                const QMP::Vector3 offset = patch.centre - request.position;
                const float offsetSquared = offset.magnitudeSquared();
                // An object centred exactly on the request gives no direction to shift in, and the
                // division below would be by zero.
                if (!(offsetSquared > 0.0f))
                    continue;
                shiftPatch(patch, offset * (2.0f * radius / offsetSquared));
                if (!Environment::boundsImpactInterval(patch, sphere, entry, exit))
                    continue;
            }
            const bool isLast = choice.hasLastProbed && object.shape == choice.lastProbedShape;
            // The object probed last has to be clearly the earliest to be chosen again. With entry
            // times of 0.4 for it and 0.5 for another, its score is 0.6 and the other wins; at 0.3
            // it scores 0.45 and is kept.
            const float score = entry * (isLast ? 1.5f : 1.0f);
            const bool bestIsLast =
                best >= 0 && choice.hasLastProbed && data.objects[best].shape == choice.lastProbedShape;
            if (score < bestScore * (bestIsLast ? 1.5f : 1.0f))
            {
                best = k;
                // Holds the plain entry time, not the weighted score, because the comparison above
                // applies the factor of 1.5 to the best one itself. Storing the score would count
                // the factor twice.
                bestScore = entry;
                bestEntry = entry;
                bestExit = exit;
                bestPatch = patch;
                bestSphere = sphere;
            }
        }
        if (best < 0)
            continue;
        choice.lastProbedShape = data.objects[best].shape;
        choice.hasLastProbed = true;
        data.trajectoryProbePending = true;
        int32_t id[2];
        splitShapeId(data.objects[best].shape, id);
        // The interval is widened by three steps before entry and one after exit. With dt 0.02,
        // entry 0.30 and exit 0.50 become 0.24 and 0.52, so a small error in the predicted times
        // still leaves the surface on the path.
        outputs.trajectoryProbe = makeProbePath(trajectoryOf(bestSphere, request), bestPatch.velocity,
                                                bestPatch.acceleration, id, i, bestEntry - 3.0f * dt, bestExit + dt);
        outputs.trajectoryProbeImportance = 1.0f;
        return true;
    }
    return false;
}

// Sends at most one probe, for the next request with non-zero importance, and needs no object to
// aim at. The patch serves only as a carrier for the sideways push that makeProbePath subtracts
// from the request's motion.
void randomProbe(EnvironmentAwarenessData& data, const EnvironmentAwarenessInputs& inputs,
                 const MyNetworkData& network, EnvironmentAwarenessOutputs& outputs, ProbeChoiceState& choice,
                 int32_t n)
{
    const float ts = network.timeScale;
    const float ls = network.lengthScale;
    for (int32_t r = 0; r < n; ++r)
    {
        data.randomProbeIndex = nextCyclic(data.randomProbeIndex, n);
        const int32_t i = data.randomProbeIndex;
        if (inputs.trajectoryRequestsImportance[i] == 0.0f)
            continue;
        ++choice.randomProbeCount;
        const ProbeTrajectory& request = inputs.trajectoryRequests[i];
        Environment::Patch patch;
        patch.reset();
        if (!insideAvoidSphere(data.avoidSphereAEnabled, data.avoidSphereA, request.position, request.radius)
            && !insideAvoidSphere(data.avoidSphereBEnabled, data.avoidSphereB, request.position, request.radius))
        {
            // Braces evaluate their elements from left to right, so the three draws go to x, y and
            // z in a fixed order and a given seed repeats the same probes.
            QMP::Vector3 drift{data.random.nextFloatInRange(-1.0f, 1.0f), data.random.nextFloatInRange(-1.0f, 1.0f),
                               data.random.nextFloatInRange(-1.0f, 1.0f), 0.0f};
            const QMP::Vector3& up = network.upDirection;
            // Removes the part along up, so the push is across it. What is left is then scaled to
            // length 2, or dropped if too short to have a direction.
            drift = drift - up * drift.dot(up);
            const float length = drift.magnitude();
            drift = length >= kSmallestNormal ? drift * (2.0f / length) : QMP::Vector3();
            const float T = request.timeHorizon;
            // No horizon, no path to push sideways.
            if (T > 0.0f)
                patch.acceleration = patch.acceleration + drift * (request.reachDistance / (T * T));
        }
        // The thresholds follow the network's length and time scale, so a larger or slower body
        // counts as still at matching speeds.
        const float stillSpeed = 0.05f * ls / ts;
        const float stillAcceleration = 0.1f * ls / (ts * ts);
        if (request.velocity.magnitudeSquared() < stillSpeed * stillSpeed
            && request.acceleration.magnitudeSquared() < stillAcceleration * stillAcceleration)
        {
            // Clearing the flag hands the next update back to the trajectory probe even though
            // nothing was sent this time.
            data.trajectoryProbePending = false;
            return;
        }
        const int32_t none[2] = {patch.objectIdA, patch.objectIdB};
        outputs.randomProbe = makeProbePath(request, patch.velocity, patch.acceleration, none, i, 0.0f,
                                            request.timeHorizon);
        outputs.randomProbeImportance = 1.0f;
        data.trajectoryProbePending = false;
        return;
    }
}

} // namespace

void storeProbeHit(ProbeResult& result, const SR::EnvironmentProbeHit& hit)
{
    // The order of the seven vectors has to match the one in probeHitOf, or the geometry would
    // come back in the wrong places.
    const QMP::Vector3* vectors[7] = {&hit.m_a, &hit.m_b, &hit.m_c, &hit.m_d, &hit.m_e, &hit.m_f, &hit.m_g};
    for (int32_t k = 0; k < 7; ++k)
        result.geometry[k] = *vectors[k];
    result.radius = hit.m_radius;
    result.probePoint = hit.m_contactPoint;
    // The shape pointer is kept as a number split into two words. It serves only to recognise the
    // shape and is not turned back into a pointer.
    splitShapeId(uint64_t(reinterpret_cast<uintptr_t>(hit.m_shape)), result.shapeId);
    result.hitKind = hit.m_type;
    result.requestIndex = int32_t(hit.m_tag);
}

// Undoes storeProbeHit except for the shape pointer, which is not restored. Code that needs the
// shape uses the id words in the result.
SR::EnvironmentProbeHit probeHitOf(const ProbeResult& result)
{
    SR::EnvironmentProbeHit hit;
    QMP::Vector3* vectors[7] = {&hit.m_a, &hit.m_b, &hit.m_c, &hit.m_d, &hit.m_e, &hit.m_f, &hit.m_g};
    for (int32_t k = 0; k < 7; ++k)
        *vectors[k] = result.geometry[k];
    hit.m_radius = result.radius;
    hit.m_contactPoint = result.probePoint;
    hit.m_type = result.hitKind;
    hit.m_tag = uint32_t(result.requestIndex);
    return hit;
}

Environment::Patch patchOfObject(const SensedObject& object)
{
    Environment::Patch patch;
    // Puts the fields that are not set below, such as the corner and the knots, into a defined
    // state before a probe result fills them.
    patch.reset();
    patch.boundsMin = object.boundsMin;
    patch.boundsMax = object.boundsMax;
    patch.centre = object.position;
    patch.velocity = object.linearVelocity;
    patch.angularVelocity = object.angularVelocity;
    patch.acceleration = object.spare;
    int32_t id[2];
    splitShapeId(object.shape, id);
    patch.objectIdA = id[0];
    patch.objectIdB = id[1];
    patch.auxiliaryScalar = 0.0f;
    patch.mass = object.mass;
    // Static objects set this flag, and feedbackEnvironmentAwareness uses it to leave their
    // patches where they were found.
    patch.requireGeometryMatch = object.isStatic;
    return patch;
}

Environment::State stateOfObject(const SensedObject& object)
{
    Environment::State state;
    const QMP::Vector3* vectors[6] = {&object.boundsMin,      &object.boundsMax,       &object.position,
                                      &object.linearVelocity, &object.angularVelocity, &object.spare};
    // Layout of the state: words 0 to 23 hold the six vectors, four words each, 24 and 25 the
    // shape id, 26 zero and 27 the mass. Readers depend on these positions.
    for (int32_t v = 0; v < 6; ++v)
    {
        state.words[4 * v + 0] = vectors[v]->x;
        state.words[4 * v + 1] = vectors[v]->y;
        state.words[4 * v + 2] = vectors[v]->z;
        state.words[4 * v + 3] = vectors[v]->w;
    }
    int32_t id[2];
    splitShapeId(object.shape, id);
    // Copied bit for bit, since a conversion to a floating-point number could round a large id and
    // the shape would no longer be recognised.
    std::memcpy(&state.words[24], id, sizeof(id));
    state.words[26] = 0.0f;
    state.words[27] = object.mass;
    state.flag = object.isStatic;
    return state;
}

void startEnvironmentAwareness(EnvironmentAwarenessData& data, SR::RootModule& root)
{
    data.trajectoryProbePending = false;
    // The module draws from its own generator, seeded from the root, so its random probes do not
    // depend on how often other modules draw.
    seedFromRoot(data.random, root);
}

void updateEnvironmentAwareness(EnvironmentAwarenessData& data, const EnvironmentAwarenessInputs& inputs,
                                const EnvironmentAwarenessFeedbackInputs& feedbackInputs,
                                const MyNetworkData& network, EnvironmentAwarenessOutputs& outputs,
                                ProbeChoiceState& choice, float dt)
{
    // Without the ready flag no probe is chosen and the indices and the pending flag stay put, so
    // the turn is not lost.
    if (!feedbackInputs.probesReady)
        return;
    const int32_t n = requestCount(inputs);
    if (n == 0)
        return;
    // The number of requests can shrink between updates, so the stored index is clamped before it
    // is used.
    const int32_t current = std::clamp(data.trajectoryProbeIndex, 0, n - 1);
    const ProbeTrajectory& request = inputs.trajectoryRequests[current];
    const float T = request.timeHorizon;
    const bool moves =
        (request.velocity * T - request.acceleration * (0.5f * T * T)).magnitude() >= request.radius;
    // While the request moves, the two kinds of probe take turns: a trajectory probe sets the
    // pending flag, the next update goes to randomProbe, and that clears it. If the request hardly
    // moves, a trajectory probe is tried at each update, with the random one as fallback when no
    // object is found.
    if (!(data.trajectoryProbePending && moves) && tryTrajectoryProbe(data, inputs, outputs, choice, n, dt))
        return;
    randomProbe(data, inputs, network, outputs, choice, n);
}

void mergeProbeResult(const SensedObject& object, const PatchSetView& set, const ProbeResult& result,
                      const MyNetworkData& network, bool updateMatched)
{
    Environment::Patch fresh = patchOfObject(object);
    // The object supplies the motion and identity, the hit then adds the surface. The local copy
    // must be made last and with the object's present orientation, so that fromLocal can later
    // turn the same geometry along with the object.
    fresh.buildFromProbeResult(probeHitOf(result), network.timeScale, network.lengthScale);
    Environment::StoredPatch local;
    fresh.toLocal(object.orientation, local);
    mergePatch(set, fresh, local, updateMatched);
}

void feedbackEnvironmentAwareness(EnvironmentAwarenessData& data, const EnvironmentAwarenessInputs& inputs,
                                  const EnvironmentAwarenessFeedbackInputs& feedbackInputs,
                                  const MyNetworkData& network, EnvironmentAwarenessFeedbackOutputs& feedbackOutputs,
                                  float dt)
{
    const int32_t numObjects = objectCount(data);

    // 1. The tracks, in the order of the list.
    SensedMotion motion[16];
    for (int32_t k = 0; k < numObjects; ++k)
    {
        const SensedObject& object = data.objects[k];
        motion[k].velocity = object.linearVelocity;
        motion[k].angularVelocity = object.angularVelocity;
        splitShapeId(object.shape, motion[k].shapeId);
        motion[k].previousIndex = object.previousProbeIndex;
    }
    // Comes before the scoring and the patches because both read objectTracks by the object's
    // present index. Until this call the tracks are still in the order of the previous list.
    trackObjects(data.objectTracks, motion, numObjects, network, dt);

    // 2. and 3. The most interesting object for the observe interface.
    const float* P = inputs.observeParameters;
    int32_t named[2];
    // The id is stored bit for bit within the float parameters, hence the copy instead of a
    // conversion. When both words are -1 the carried interest is dropped.
    std::memcpy(named, &P[8], sizeof(named));
    if (named[0] == -1 && named[1] == -1)
        data.lastInterest = 0.0f;
    const QMP::Vector3 observedPosition{P[0], P[1], P[2], 0.0f};
    const QMP::Vector3 observedVelocity{P[4], P[5], P[6], 0.0f};
    float bestScore = -1.0f;
    int32_t winner = -1;
    for (int32_t k = 0; k < numObjects; ++k)
    {
        SensedObject& object = data.objects[k];
        // Puts the smoothed acceleration on the object itself, where the score, stateOfObject and
        // patchOfObject pick it up.
        object.spare = data.objectTracks[k].acceleration;
        const QMP::Vector3 half = (object.boundsMax - object.boundsMin) * 0.5f;
        float score = 0.0f;
        // Objects lighter than P[10], or with a mean half extent above P[11], keep a score of 0.
        // Half extents of 1, 2 and 3 have a mean of 2, so they pass with P[11] = 2 and fail with
        // 1.9.
        if (!(object.mass < P[10]) && !(half.x + half.y + half.z > 3.0f * P[11]))
        {
            // Acceleration and speed relative to the observer raise the score, distance lowers it,
            // all squared. With weights P[13] = 0, P[12] = 1 and P[14] = 0.1, a relative speed of
            // 2 at distance 3 scores 4 - 0.9 = 3.1.
            score = P[13] * object.spare.magnitudeSquared()
                    + P[12] * (object.linearVelocity - observedVelocity).magnitudeSquared()
                    - P[14] * (object.position - observedPosition).magnitudeSquared();
            if (sameShape(named, object.shape))
            {
                score += P[15];
                // A decay that would not shrink the carried value is none.
                const float divisor = dt * P[16] + 1.0f;
                const float decayed = divisor > 0.0f ? data.lastInterest / divisor : 0.0f;
                // Interest in the named object fades instead of dropping at once. With a carried
                // value of 9, dt 0.1 and P[16] = 5 the divisor is 1.5 and the value 6, so a new
                // score of 4 is raised to 6, and 6 is carried on.
                score = std::max(score, decayed);
                data.lastInterest = score;
            }
        }
        if (score > bestScore)
        {
            bestScore = score;
            winner = k;
        }
    }
    // A rejected object scores 0 and can still beat the starting value of -1, so a winner alone is
    // not enough. Without a positive score the feedback outputs are left untouched.
    if (winner >= 0 && bestScore > 0.0f)
    {
        feedbackOutputs.interestingObjectState = stateOfObject(data.objects[winner]);
        feedbackOutputs.interestingObjectStateImportance = 1.0f;
        feedbackOutputs.interestingObjectValue = bestScore;
        feedbackOutputs.interestingObjectValueImportance = 1.0f;
    }

    // 4. The patch set, kept up only while the chest asks for probes.
    const int32_t requests = requestCount(inputs);
    for (int32_t i = 0; i < requests; ++i)
    {
        if (inputs.trajectoryRequestsImportance[i] == 0.0f)
            continue;
        const PatchSetView set{data.patches, data.patchStore.local, data.numPatches, data.patchStore.writeIndex};
        const ProbeResult& trajectory = feedbackInputs.trajectoryProbeResult;
        const ProbeResult& random = feedbackInputs.randomProbeResult;
        const ProbeResult& contact = feedbackInputs.contactProbeResult;

        data.avoidSphereAEnabled = false;
        // A hit is used only for the request that sent the probe, and only if its object is still
        // in the list. The hit point then becomes the avoid sphere's centre for the next choice of
        // probe.
        if (trajectory.hitKind != 0 && trajectory.requestIndex == i)
            if (const int32_t k = findObject(data, joinShapeId(trajectory.shapeId[0], trajectory.shapeId[1])); k >= 0)
            {
                mergeProbeResult(data.objects[k], set, trajectory, network, true);
                data.avoidSphereAEnabled = true;
                data.avoidSphereA = trajectory.probePoint;
            }

        data.avoidSphereBEnabled = false;
        if (random.hitKind != 0 && random.requestIndex == i)
        {
            // Random hits are merged with staticObject as their source, whatever shape id the
            // result carries, so no lookup is needed.
            mergeProbeResult(data.staticObject, set, random, network, true);
            data.avoidSphereBEnabled = true;
            data.avoidSphereB = random.probePoint;
        }

        if (contact.hitKind != 0)
        {
            const uint64_t shape = joinShapeId(contact.shapeId[0], contact.shapeId[1]);
            const SensedObject* object = nullptr;
            // The contact object is tried first because it need not be in the sensed list. If
            // neither knows the shape, the result is dropped.
            if (data.contactObject.shape == shape)
                object = &data.contactObject;
            else if (const int32_t k = findObject(data, shape); k >= 0)
                object = &data.objects[k];
            if (object)
                mergeProbeResult(*object, set, contact, network, false);
        }

        // Runs from the back because carryStrayPatch may move the last patch into slot j. If patch
        // 1 of 3 is dropped, patch 2 takes its place and has already been handled, so none is
        // skipped or updated twice.
        for (int32_t j = std::clamp(data.numPatches, 0, 3) - 1; j >= 0; --j)
        {
            Environment::Patch& patch = data.patches[j];
            if (patch.requireGeometryMatch)
                continue; // static geometry stays where it was found
            const int32_t k = findObject(data, joinShapeId(patch.objectIdA, patch.objectIdB));
            if (k < 0)
            {
                carryStrayPatch(set, j, feedbackInputs.eyesFocus, feedbackInputs.eyesFocusRange, dt);
                continue;
            }
            const SensedObject& object = data.objects[k];
            const ObjectTrack& track = data.objectTracks[k];
            const Environment::Patch state = patchOfObject(object);
            patch.boundsMin = state.boundsMin;
            patch.boundsMax = state.boundsMax;
            patch.centre = state.centre;
            patch.velocity = state.velocity;
            patch.objectIdA = state.objectIdA;
            patch.objectIdB = state.objectIdB;
            patch.mass = state.mass;
            patch.requireGeometryMatch = state.requireGeometryMatch;
            patch.acceleration = track.acceleration;
            patch.angularVelocity = track.angularVelocity;
            patch.auxiliaryScalar = track.accelerationSquared;
            // Takes back the mark set by carryStrayPatch, in case the object has returned to the
            // list after being lost.
            patch.extraFlag = false;
            // The surface points are rebuilt from the local copy with the present orientation, so
            // they turn with the object. For a fixed object they stay as they are.
            if (!object.isFixed)
                patch.fromLocal(object.orientation, data.patchStore.local[j]);
        }

        NearestPatches& nearest = feedbackOutputs.nearestPatches;
        for (int32_t j = 0; j < 3; ++j)
            nearest.patches[j] = data.patches[j];
        // The three slots are copied regardless of how many are filled, so readers have to go by
        // this count.
        nearest.numPatches = std::clamp(data.numPatches, 0, 3);
        feedbackOutputs.nearestPatchesImportance = 1.0f;
    }
}

// --- the module --------------------------------------------------------------

void EnvironmentAwareness::setStartValues()
{
    // The owner is cast without a check, so this module must sit directly below the root.
    startEnvironmentAwareness(*block<kBlockData>(), *static_cast<SR::RootModule*>(m_owner));
}

void EnvironmentAwareness::update(float dt, KR::InstanceDebugInterface*)
{
    // Without network data there are no scales to work with, so the step is skipped and the
    // outputs keep their values.
    const MyNetworkData* network = static_cast<const MyNetwork*>(m_owner)->data();
    if (!network)
        return;
    updateEnvironmentAwareness(*block<kBlockData>(), *block<kBlockInputs>(), *block<kBlockFeedbackInputs>(), *network,
                               *block<kBlockOutputs>(), m_probeChoice, dt);
}

void EnvironmentAwareness::feedback(float dt, KR::InstanceDebugInterface*)
{
    const MyNetworkData* network = static_cast<const MyNetwork*>(m_owner)->data();
    if (!network)
        return;
    // Hands over the same data block as update, without the probe choice: tracks, patches and
    // avoid spheres written here are what the next update reads.
    feedbackEnvironmentAwareness(*block<kBlockData>(), *block<kBlockInputs>(), *block<kBlockFeedbackInputs>(),
                                 *network, *block<kBlockFeedbackOutputs>(), dt);
}

} // namespace QMBipedBehaviours
