/*
 * Builds the convex hull of support points about an up direction and measures distances and widths
 * against it. The feedback step weights the four limb points into a centroid, draws weak supports
 * towards it, builds the hull in the data block and uses the distance function's nearest point to
 * report where the centre of mass lies. Its weights are the importances stored by
 * combineSupportPoint, so the inputs have to be combined first. The distance function depends on
 * the corner order the build leaves, because an edge's direction decides which side is outside.
 */
#include "QMBipedBehaviours/Balance/SupportPolygon.h"
#include "QMBipedBehaviours/Network/NumericHelpers.h"

#include "QMP/Assert.h"

#include <cmath>
#include <cstdlib>

namespace QMBipedBehaviours {

namespace {



// The point moved along up to the height of `reference`.
QMP::Vector3 raisedTo(const QMP::Vector3& p, const QMP::Vector3& reference, const QMP::Vector3& up)
{
    // Only the height changes, given a unit up: with up (0, 1, 0), p (2, 0, 3) and a reference at
    // height 4, the result is (2, 4, 3).
    return p + up * (reference - p).dot(up);
}

} // namespace

int compareHullCandidates(const void* a, const void* b)
{
    const auto* x = static_cast<const HullCandidate*>(a);
    const auto* y = static_cast<const HullCandidate*>(b);
    if (x->angle < y->angle)
        return -1;
    if (x->angle > y->angle)
        return 1;
    // At equal angles the nearer point has to come first: the scan drops the earlier of two points
    // on one ray, so the far one survives as the corner.
    const float lx = x->offset.magnitudeSquared();
    const float ly = y->offset.magnitudeSquared();
    if (lx < ly)
        return -1;
    if (lx > ly)
        return 1;
    return 0;
}

void buildSupportPolygon(SupportPolygonShape& outPolygon, const QMP::Vector3* points, uint32_t count,
                         const QMP::Vector3& up, bool fullySupported)
{
    QMP_ASSERT(count <= kMaxSupportPolygonPoints, "a support polygon holds at most 32 points, not %u", count);
    outPolygon.numPoints = 0;
    outPolygon.fullySupported = fullySupported;
    if (count <= 2)
    {
        for (uint32_t i = 0; i < count; ++i)
            outPolygon.points[i] = points[i];
        outPolygon.numPoints = count;
        return;
    }

    // The reference direction: a horizontal axis, taken from z when up is
    // near x.
    QMP::Vector3 reference = up.x > 0.5f ? QMP::Vector3{0.0f, 0.0f, 1.0f} : QMP::Vector3{1.0f, 0.0f, 0.0f};
    // Removes the part along up, so the reference lies in the ground plane even when up is tilted.
    reference = reference * up.magnitudeSquared() - up * up.dot(reference);
    reference = unitOr(reference);
    // With up (0, 1, 0) the reference is x and across is z. An offset along z then has angle 0,
    // along x pi/2 and along -z pi, so rising angles run counter-clockwise about up.
    const QMP::Vector3 across = reference.cross(up);

    // Start from the point furthest back along the reference: every other
    // point then lies on its positive side, at an angle of 0 to pi.
    uint32_t start = 0;
    for (uint32_t i = 1; i < count; ++i)
        if (points[i].dot(reference) < points[start].dot(reference))
            start = i;
    const QMP::Vector3 origin = points[start];

    HullCandidate candidates[kMaxSupportPolygonPoints];
    uint32_t numCandidates = 0;
    for (uint32_t i = 0; i < count; ++i)
    {
        if (i == start)
            continue;
        HullCandidate& c = candidates[numCandidates++];
        c.offset = points[i] - origin;
        // A duplicate of the start point gets angle 0 and length 0, which sorts it first, where
        // the scan can drop it.
        c.angle = c.offset.magnitudeSquared() == 0.0f ? 0.0f
                                                       : std::atan2(reference.dot(c.offset), across.dot(c.offset));
    }
    std::qsort(candidates, numCandidates, sizeof(HullCandidate), compareHullCandidates);

    // Graham scan: a corner that does not turn left (strictly) about up is
    // dropped.
    QMP::Vector3* hull = outPolygon.points;
    uint32_t size = 0;
    hull[size++] = origin;
    // At least three points get this far, so candidates[0] exists.
    hull[size++] = origin + candidates[0].offset;
    for (uint32_t i = 1; i < numCandidates; ++i)
    {
        const QMP::Vector3 p = origin + candidates[i].offset;
        // For a start at 0 and candidates at 1 and 2 along one ray, the turn at 1 is zero, so 1 is
        // dropped and 2 takes its slot. The start point itself is never popped, and a push follows
        // each round of pops, so at least two corners remain.
        while (size > 1)
        {
            const QMP::Vector3& a = hull[size - 2];
            const QMP::Vector3& b = hull[size - 1];
            if (up.dot((b - a).cross(p - b)) > 0.0f)
                break;
            --size;
        }
        hull[size++] = p;
    }
    outPolygon.numPoints = size;
}

float getDistanceToPolygon(const SupportPolygonShape& polygon, const QMP::Vector3& point, const QMP::Vector3& up,
                           float margin, QMP::Vector3* outNearest)
{
    // Set before the early returns, so the caller gets a usable point even from an empty or fully
    // supported polygon.
    if (outNearest)
        *outNearest = point;
    if (polygon.fullySupported)
        return 0.0f;
    const uint32_t n = polygon.numPoints < kMaxSupportPolygonPoints ? polygon.numPoints : kMaxSupportPolygonPoints;
    if (n == 0)
        return 999999.0f;
    if (n == 1)
    {
        const QMP::Vector3 towards = raisedTo(polygon.points[0], point, up) - point;
        const float d = towards.magnitude();
        // At zero distance there is no direction to normalise, so x stands in. The result is then
        // -margin, which makes use of it only when the margin is negative.
        const QMP::Vector3 direction = d == 0.0f ? QMP::Vector3{1.0f, 0.0f, 0.0f} : towards * (1.0f / d);
        const float result = d - margin;
        if (result > 0.0f && outNearest)
            *outNearest = point + direction * result;
        return result;
    }

    float best = 0.0f;
    for (uint32_t i = 0; i < n; ++i)
    {
        const QMP::Vector3& pi = polygon.points[i];
        // The last corner joins back to the first. Two points give the same segment in both
        // directions with opposite normals, so a point off the line is outside one of them.
        const QMP::Vector3& pj = polygon.points[(i + 1) % n];
        // Points outwards for counter-clockwise corners: an edge along +z with up +y gives -x.
        // Being perpendicular to up, it also keeps height out of s.
        const QMP::Vector3 normal = unitOr((pj - pi).cross(up));
        const float s = (point - pi).dot(normal);
        float value;
        QMP::Vector3 direction;
        if (s <= 0.0f)
        {
            // Inside this edge's line: its depth, the boundary lying along
            // the normal.
            value = s - margin;
            // The value can exceed 0 here only with a negative margin, which shrinks the polygon.
            // At depth 1 with margin -3 the value is 2, and the point moves 2 inwards to the
            // boundary at depth 3.
            direction = -normal;
        }
        else
        {
            const QMP::Vector3 a = raisedTo(pi, point, up);
            const QMP::Vector3 b = raisedTo(pj, point, up);
            const QMP::Vector3 edge = b - a;
            // The small term avoids dividing by zero when the two corners coincide. The clamp
            // keeps the closest point on the edge: 6 along an edge of length 4 gives t = 1.5, cut
            // to 1, the end corner.
            float t = (point - a).dot(edge) / (edge.magnitudeSquared() + 1e-10f);
            t = t < 0.0f ? 0.0f : (t > 1.0f ? 1.0f : t);
            const QMP::Vector3 closest = a + edge * t;
            const QMP::Vector3 towards = closest - point;
            const float d = towards.magnitude();
            value = d - margin;
            direction = d == 0.0f ? QMP::Vector3{1.0f, 0.0f, 0.0f} : towards * (1.0f / d);
        }
        // The first edge seeds the result, since starting from 0 would hide the negative depths
        // inside. There the largest value is the shallowest depth: 1 from one side of a square of
        // side 4 gives -1, -3, -2 and -2, so -1 with no margin.
        if (i == 0 || value > best)
        {
            best = value;
            if (value > 0.0f && outNearest)
                *outNearest = point + direction * value;
        }
    }
    return best;
}

float getPolygonWidth(const SupportPolygonShape& polygon, const QMP::Vector3& direction)
{
    const uint32_t n = polygon.numPoints < kMaxSupportPolygonPoints ? polygon.numPoints : kMaxSupportPolygonPoints;
    if (n < 2)
        return 0.0f;
    // Seeded from a real point, as the projections may all share a sign: 3, 5 and 9 give a width
    // of 6, not 9.
    float lowest = polygon.points[0].dot(direction);
    float highest = lowest;
    for (uint32_t i = 1; i < n; ++i)
    {
        const float d = polygon.points[i].dot(direction);
        lowest = d < lowest ? d : lowest;
        highest = d > highest ? d : highest;
    }
    return highest - lowest;
}

void combineSupportPoint(SupportPolygonInputs& io, uint32_t limb, const QMP::Vector3& point, float importance)
{
    QMP_ASSERT(limb < 4, "support point %u of 4", limb);
    // With no importance the old point stays in place, but its zero amount keeps it out of both
    // the centroid and the hull.
    if (importance > 0.0f)
        io.supportPoints[limb] = point;
    io.supportAmounts[limb] = importance;
}

void supportPolygonFeedback(const SupportPolygonInputs& inputs, const DynamicState& centreOfMass,
                            float centreOfMassImportance, const QMP::Vector3& up, SupportPolygonData& ioData,
                            SupportPolygonFeedbackOutputs& outOutputs)
{
    const bool fullySupported = inputs.fullySupportedInput == 1.0f;
    float total = 0.0f;
    for (float w : inputs.supportAmounts)
        total += w;
    // Keeps the return below from being taken when the flag is set but no limb supports. The
    // polygon then goes out with no points, and its flag alone makes distances 0.
    if (fullySupported && total <= 1.0f)
        total = 1.0f;
    if (total == 0.0f)
        return;

    QMP::Vector3 centroid;
    for (uint32_t i = 0; i < 4; ++i)
        centroid = centroid + inputs.supportPoints[i] * inputs.supportAmounts[i];
    centroid = centroid * (1.0f / total);

    // A limb that supports only partly is drawn towards the centroid.
    QMP::Vector3 points[4];
    uint32_t count = 0;
    for (uint32_t i = 0; i < 4; ++i)
    {
        const float w = inputs.supportAmounts[i];
        // Points at 0 and 6 with amounts 1 and 0.5 have their centroid at 3 / 1.5 = 2. The first
        // stays at 0 and the second moves to 6 * 0.5 + 2 * 0.5 = 4.
        if (w > 0.0f)
            points[count++] = inputs.supportPoints[i] * w + centroid * (1.0f - w);
    }
    buildSupportPolygon(ioData.polygon, points, count, up, fullySupported);
    outOutputs.polygon = ioData.polygon;
    outOutputs.polygonImportance = 1.0f;

    if (centreOfMassImportance == 0.0f)
        return;
    const QMP::Vector3 m = centreOfMass.getPosition();
    QMP::Vector3 nearest;
    getDistanceToPolygon(ioData.polygon, m, up, 0.0f, &nearest);
    // The nearest point comes back at the height of m, so it is first lowered to the centroid's
    // height. For m (3, 1, 0), an edge at x = 2 and a centroid at height 0, it goes from (2, 1, 0)
    // to (2, 0, 0) and the offset is (1, 1, 0).
    outOutputs.offsetFromPolygon = m - (nearest + up * (centroid - nearest).dot(up));
    outOutputs.offsetFromPolygonImportance = 1.0f;
}

} // namespace QMBipedBehaviours
