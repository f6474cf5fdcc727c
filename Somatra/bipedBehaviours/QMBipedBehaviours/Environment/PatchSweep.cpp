// The nearest-point and sweep tests of an environment patch.

#include "QMBipedBehaviours/Environment/EnvironmentPatch.h"
#include "QMBipedBehaviours/Network/NumericHelpers.h"

#include "QMP/Quat.h"

#include <algorithm>
#include <cmath>

namespace QMBipedBehaviours::Environment {

namespace {

// Shortest rotation vector, in radians, that rotationOf turns into a real rotation; below it the
// division by the angle would lose its meaning.
constexpr float kRotationEpsilon = 1.1920929e-7f;
// Enough for the axis walk of a box entry: each round must find a later time.
constexpr int32_t kMaxAxisRounds = 16;

// Any index other than 0 or 1 reads z, so callers keep k within 0 to 2.
float component(const QMP::Vector3& v, int32_t k)
{
    return k == 0 ? v.x : (k == 1 ? v.y : v.z);
}

QMP::Vector3 boxCentre(const Patch& patch)
{
    return (patch.boundsMin + patch.boundsMax) * 0.5f;
}
QMP::Vector3 boxHalfExtent(const Patch& patch)
{
    return (patch.boundsMax - patch.boundsMin) * 0.5f;
}

// Clamps p into the patch's bounding box; true when a coordinate moved.
bool clampToBounds(const Patch& patch, QMP::Vector3& p)
{
    const QMP::Vector3 before = p;
    p.x = std::clamp(p.x, patch.boundsMin.x, patch.boundsMax.x);
    p.y = std::clamp(p.y, patch.boundsMin.y, patch.boundsMax.y);
    p.z = std::clamp(p.z, patch.boundsMin.z, patch.boundsMax.z);
    return p.x != before.x || p.y != before.y || p.z != before.z;
}


// The length of v is the angle in radians and its direction is the axis. Dividing the sine by the
// angle normalises the axis in the same step: (0, 0, pi) gives s = 1/pi and the quaternion (0, 0,
// 1, 0).
QMP::Quat rotationOf(const QMP::Vector3& v)
{
    const float angle = v.magnitude();
    // The negated comparison also sends a NaN length to the identity.
    if (!(angle >= kRotationEpsilon))
        return QMP::Quat::identity();
    const float s = std::sin(angle * 0.5f) / angle;
    return {v.x * s, v.y * s, v.z * s, std::cos(angle * 0.5f)};
}

} // namespace

// Tries the faces first, then the inside, then the edges, and writes outPoint on each path.
// Returns 1 for a point on a face or an edge and 0 when the query lies behind the plane of every
// face. Edges start at patch.corner, so the query is first made relative to it. A patch with no
// faces goes straight to the edges.
int32_t findNearestPoint(const Patch& patch, QMP::Vector3& outPoint, const QMP::Vector3 (&edges)[3],
                         const QMP::Vector3& query, bool projectInside)
{
    const QMP::Vector3 r = query - patch.corner;
    const int32_t faces = faceCount(patch.type);
    float largest = -3.4028235e38f;
    int32_t largestFace = -1;
    for (int32_t i = 0; i < faces; ++i)
    {
        const QMP::Vector3& normal = patch.knots[i];
        const float d = r.dot(normal);
        const QMP::Vector3 across = r.cross(normal);
        // The query projects onto face i when it is on the outer side of the plane and between the
        // two edges that bound the face. Crossing with the normal turns the offset sideways, so
        // the signs of the two dot products tell on which side of each edge it lies.
        if (d >= 0.0f && across.dot(edges[i]) >= 0.0f && across.dot(edges[(i + 1) % faces]) <= 0.0f)
        {
            outPoint = query - normal * d;
            return 1;
        }
        if (largestFace < 0 || d > largest)
        {
            largest = d;
            largestFace = i;
        }
    }
    // With all distances negative, the largest is the shallowest depth, so that face is the
    // shortest way out. Depths of -3, -1 and -2 pick the second face and move the query by 1 along
    // its normal.
    if (faces > 0 && largest < 0.0f)
    {
        outPoint = projectInside ? query - patch.knots[largestFace] * largest : query;
        return 0;
    }
    const int32_t edgeCount = std::max(0, edgeCountOfType(patch.type));
    // Starting from a projection of 0 means that a query behind all edges ends up at the corner
    // itself.
    int32_t best = 0;
    float bestProjection = 0.0f;
    for (int32_t j = 0; j < edgeCount; ++j)
    {
        const float projection = r.dot(edges[j]);
        if (projection > bestProjection)
        {
            bestProjection = projection;
            best = j;
        }
    }
    const QMP::Vector3& edge = edges[best];
    const float lengthSquared = edge.magnitudeSquared();
    // The projection is not divided by the edge length, so the far end is reached at
    // lengthSquared. For an edge of length 2 and a projection of 6, a bar is cut to 4 and stops at
    // its end, while other types run on to 1.5 edge lengths and rely on the caller to clamp to the
    // bounds.
    if (patch.type == kPatchBar)
        bestProjection = std::min(bestProjection, lengthSquared);
    // The small addend keeps an edge of no length from dividing by zero; the result is then the
    // corner.
    outPoint = patch.corner + edge * (bestProjection / (lengthSquared + 1e-10f));
    return 1;
}

// Returns 0 when the query is inside the patch or within its radius, -1 when the bounding box had
// to move the nearest point, and 1 otherwise. The radius is added after clamping, so the rounded
// surface may reach beyond the box.
int32_t findNearestPointInBounds(const Patch& patch, QMP::Vector3& outPoint, const QMP::Vector3& query,
                                 bool keepProjection)
{
    QMP::Vector3 edges[3];
    getRawEdgeDirections(patch, edges);
    QMP::Vector3 point;
    const int32_t status = findNearestPoint(patch, point, edges, query, false);
    const bool moved = clampToBounds(patch, point);
    // With a zero radius the distance stays huge, and only the inside test below can return 0.
    float distance = 1e10f;
    if (patch.radius != 0.0f)
    {
        const QMP::Vector3 toQuery = query - point;
        distance = toQuery.magnitude();
        point = point + unitOr(toQuery, {1.0f, 0.0f, 0.0f}) * patch.radius;
    }
    if ((status == 0 && !moved) || distance < patch.radius)
    {
        outPoint = keepProjection ? point : query;
        return 0;
    }
    outPoint = point;
    return moved ? -1 : 1;
}

// Finds t at which gap - closingSpeed * t - closingAcceleration * t * t / 2 comes down to
// ioTarget. Returns -1 when there is no such time. ioTarget can be lowered when the gap is already
// smaller, so callers must read it back or reset it before the next call.
float solveGapTime(float gap, float closingSpeed, float closingAcceleration, float& ioTarget)
{
    if (closingAcceleration > 0.01f)
    {
        const float t0 = std::max(0.0f, -closingSpeed / (2.0f * closingAcceleration));
        const float g0 = gap - closingSpeed * t0 - closingAcceleration * t0 * t0 * 0.5f;
        // A gap already under the target counts as contact now, with the target lowered to it. A
        // gap of 0.5, target 1, speed 0 and acceleration 2 give t0 = 0 and g0 = 0.5, so the target
        // becomes 0.5 and the time 0.
        if (g0 < ioTarget)
        {
            if (g0 < 0.0f)
                return -1.0f;
            ioTarget = g0;
            if (t0 == 0.0f)
                return 0.0f;
        }
    }
    else if (gap > 0.0f && ioTarget > gap && closingSpeed > 0.0f)
    {
        ioTarget = gap;
        return 0.0f;
    }
    const float v = gap - (ioTarget - 1e-5f);
    // Negative when the motion turns back before the target is reached: gap 5, target 1, speed 2
    // and acceleration -1 give about 4 - 8 = -4.
    const float discriminant = closingSpeed * closingSpeed + 2.0f * closingAcceleration * v;
    if (discriminant < 0.0f)
        return -1.0f;
    const float s = std::sqrt(discriminant);
    // Both returns are the same root of the quadratic; the one with the larger divisor is used to
    // keep precision. Without acceleration the second form applies: gap 3, target 1 and speed 2
    // give 2 * 2 / (2 + 2), about 1.
    if (closingAcceleration * closingAcceleration > (s + closingSpeed) * (s + closingSpeed))
        return (s - closingSpeed) / closingAcceleration;
    if (s + closingSpeed == 0.0f)
        return 0.0f;
    return 2.0f * v / (s + closingSpeed);
}

// Treats the box as grown by the sphere radius on each axis. It solves for one axis that is still
// outside, checks the other two at that time, and moves on to whichever is outside, until none is.
// Returns 0 for a start inside and -1 when no entry is found within the horizon.
float boundsTimeOfImpact(const Patch& patch, const SweptSphere& sphere, bool entering)
{
    const QMP::Vector3 half = boxHalfExtent(patch);
    QMP::Vector3 x = sphere.position - boxCentre(patch);
    QMP::Vector3 v = sphere.velocity - patch.velocity;
    const QMP::Vector3 a = sphere.acceleration - patch.acceleration;
    if (!entering)
    {
        // For the exit, the motion is played backwards from its end: same acceleration, reversed
        // end velocity. The time found then counts back from the horizon.
        const float h = sphere.horizon;
        x = x + v * h + a * (h * h * 0.5f);
        v = -(v + a * h);
    }
    float r = sphere.sphereRadius;
    auto at = [&](int32_t k, float t) {
        return component(x, k) + component(v, k) * t + component(a, k) * t * t * 0.5f;
    };
    auto outside = [&](int32_t k, float t) { return std::fabs(at(k, t)) > r + component(half, k); };

    int32_t axis = -1;
    for (int32_t k = 0; k < 3 && axis < 0; ++k)
        if (outside(k, 0.0f))
            axis = k;
    if (axis < 0)
        return 0.0f;
    float previous = -1.0f;
    for (int32_t round = 0; round < kMaxAxisRounds; ++round)
    {
        // Mirrors the axis so that the sphere always approaches from the positive side and one gap
        // formula serves both faces.
        const float side = at(axis, previous < 0.0f ? 0.0f : previous) >= 0.0f ? 1.0f : -1.0f;
        const float t = solveGapTime(side * component(x, axis) - component(half, axis), -side * component(v, axis),
                                     -side * component(a, axis), r);
        // Times must strictly grow, or the walk could swing between two axes. Starting from -1
        // lets the first round accept time 0, and the negated test rejects NaN.
        if (!(t > previous) || t > sphere.horizon)
            return -1.0f;
        previous = t;
        const int32_t next = (axis + 1) % 3;
        const int32_t after = (axis + 2) % 3;
        if (outside(next, t))
            axis = next;
        else if (outside(after, t))
            axis = after;
        else
            return t;
    }
    return -1.0f;
}

// The backward time is turned into forward time: a horizon of 2 and a backward time of 0.5 give an
// exit at 1.5. On failure outExitTime is left untouched, but outEntryTime has been written.
bool boundsImpactInterval(const Patch& patch, const SweptSphere& sphere, float& outEntryTime, float& outExitTime)
{
    outEntryTime = boundsTimeOfImpact(patch, sphere, true);
    const float backward = boundsTimeOfImpact(patch, sphere, false);
    if (outEntryTime == -1.0f || backward == -1.0f)
        return false;
    outExitTime = sphere.horizon - backward;
    return true;
}

bool mayTouchBounds(const Patch& patch, const SweptSphere& sphere)
{
    const QMP::Vector3 half = boxHalfExtent(patch);
    const QMP::Vector3 s0 = sphere.position - boxCentre(patch);
    const QMP::Vector3 s1 = s0 + (sphere.velocity - patch.velocity) * sphere.horizon;
    const QMP::Vector3 s2 = s1 + (sphere.acceleration - patch.acceleration) * (sphere.horizon * 0.5f);
    for (int32_t k = 0; k < 3; ++k)
    {
        const float limit = component(half, k) + sphere.sphereRadius;
        const float a = component(s0, k), b = component(s1, k), c = component(s2, k);
        // Rejects only when the three points are all beyond the same face. Points beyond different
        // faces prove nothing, so true means a possible touch, not a certain one.
        if ((a > limit && b > limit && c > limit) || (a < -limit && b < -limit && c < -limit))
            return false;
    }
    return true;
}

// Replaces the path by one seen from a frame that turns with the patch. Positions at 0, h and 2h
// are turned back by the patch's spin up to that time, and a parabola is laid through them.
void toRotatingFrame(const Patch& patch, SweptSphere& ioSphere)
{
    const float spinSquared = patch.angularVelocity.magnitudeSquared();
    const float h = ioSphere.horizon * 0.25f;
    // A path with no length in time has nothing to refit.
    if (!(spinSquared > 0.04f) || !(h > 0.0f))
        return;
    const QMP::Vector3 p = ioSphere.position - patch.centre;
    const QMP::Vector3 v = ioSphere.velocity - patch.velocity;
    const QMP::Vector3 a = ioSphere.acceleration - patch.acceleration;
    const QMP::Vector3 p0 = p;
    QMP::Vector3 p1 = p + v * h + a * (h * h * 0.5f);
    QMP::Vector3 p2 = p + v * (2.0f * h) + a * (2.0f * h * h);
    const QMP::Vector3 theta = patch.angularVelocity * -h;
    // Below 1 radian per second the cross product stands in for the rotation. Above it a true
    // rotation is used, applied twice for the second sample because twice the time has passed.
    if (spinSquared < 1.0f)
    {
        p1 = p1 + theta.cross(p1);
        p2 = p2 + (theta * 2.0f).cross(p2);
    }
    else
    {
        const QMP::Quat q = rotationOf(theta);
        p1 = q.rotateVector(p1);
        p2 = (q * q).rotateVector(p2);
    }
    ioSphere.position = p0 + patch.centre;
    // Start slope and second difference of a parabola through three evenly spaced samples. Samples
    // 0, 1, 4 with h = 1 give velocity 0 and acceleration 2, which is t squared. The patch's own
    // motion is added back because the sweep subtracts it again.
    ioSphere.velocity = (p1 * 4.0f - p0 * 3.0f - p2) * (1.0f / (2.0f * h)) + patch.velocity;
    ioSphere.acceleration = (p0 - p1 * 2.0f + p2) * (1.0f / (h * h)) + patch.acceleration;
}

// Alternates between finding the nearest patch point and solving for the time the sphere reaches
// it along the normal, then searches again from where the sphere is at that time. outResult is
// filled along the way, so its values count only when true is returned.
bool sweepSphere(const Patch& patch, const SweptSphere& inSphere, const QMP::Vector3& direction, SweepResult& outResult,
                 float, float lengthScale, bool useRotatingFrame)
{
    outResult.contactTime = 0.0f;
    SweptSphere sphere = inSphere;
    if (useRotatingFrame)
        toRotatingFrame(patch, sphere);
    if (!mayTouchBounds(patch, sphere))
        return false;
    QMP::Vector3 edges[3];
    getRawEdgeDirections(patch, edges);
    const QMP::Vector3& p = sphere.position;
    const QMP::Vector3 dv = sphere.velocity - patch.velocity;
    const QMP::Vector3 da = sphere.acceleration - patch.acceleration;
    // The first search starts far out along direction, so that direction rather than the sphere's
    // position picks the first surface point.
    QMP::Vector3 search = p + direction * (1000.0f * lengthScale);
    const float reach = patch.radius + sphere.sphereRadius;
    const float contactDistanceSquared = reach * reach * 1.01f;

    QMP::Vector3 nearest;
    QMP::Vector3 normal;
    float gap = 0.0f;
    float targetGap = 0.0f;
    float t = 0.0f;
    float previousT = 0.0f;
    bool converged = false;
    for (int32_t iteration = 0; iteration < 4 && !converged; ++iteration)
    {
        // Reset each round because solveGapTime may have lowered it.
        targetGap = sphere.sphereRadius + 1e-4f;
        const int32_t status = findNearestPoint(patch, nearest, edges, search, false);
        outResult.clampedToBounds = clampToBounds(patch, nearest);
        if (status == 0 && !outResult.clampedToBounds)
            return false;
        normal = unitOr(search - nearest, {1.0f, 0.0f, 0.0f});
        outResult.contactNormal = normal;
        // Measured from the sphere's start, not from the search point, so each round's time counts
        // from the start of the sweep.
        gap = (p - nearest).dot(normal) - patch.radius;
        outResult.separation = gap;
        outResult.approachSpeed = -dv.dot(normal);
        const float closingAcceleration = -da.dot(normal);
        previousT = t;
        t = solveGapTime(gap, outResult.approachSpeed, closingAcceleration, targetGap);
        outResult.contactTime = t;
        if (t < 0.0f || t > sphere.horizon)
            return false;
        search = p + dv * t + da * (t * t * 0.5f);
        converged = (search - nearest).magnitudeSquared() < contactDistanceSquared;
    }
    // An unsettled search still counts if the last two times differ by at most a tenth of the
    // horizon, such as 0.05 for a horizon of 0.5.
    if (!converged && std::fabs(t - previousT) > 0.1f * sphere.horizon)
        return false;
    outResult.separation = std::max(0.0f, gap - targetGap);
    outResult.approachSpeedAtContact = outResult.approachSpeed - da.dot(normal) * t;
    outResult.relativeVelocity = dv + da * t;
    outResult.contactPoint = nearest + normal * patch.radius;
    // Flat patches report their face normal; the contact point above still uses the normal found
    // by the search.
    if (patch.type == kPatchFace || patch.type == kPatchFixedFace)
        outResult.contactNormal = patch.knots[0];
    return true;
}

// Compares squared distances, so it starts at 1 on the patch and grows as the point leaves it.
// With distances 1 to the patch and 2 to the origin it gives 1.25, or 1.75 with the factor of 3.
float proximityRatio(const Patch& patch, const QMP::Vector3& point, const QMP::Vector3& origin, bool strong)
{
    const float f = (strong || patch.type == kPatchFixedFace) ? 3.0f : 1.0f;
    const float near = (point - patch.nearestPoint).magnitudeSquared();
    const float far = (point - origin).magnitudeSquared();
    // A point on the origin: on the patch too it is as near as can be (1),
    // otherwise as far as can be.
    if (!(far > 0.0f))
        return near > 0.0f ? 3.4028235e38f : 1.0f;
    return 1.0f + f * near / far;
}

} // namespace QMBipedBehaviours::Environment
