/*
 * Builds a patch from a probe hit, carries it along its object's motion, converts it to and from
 * the object's frame, and decides whether two patches are one piece and how interesting a patch
 * is. The type picks how many knots, faces and edges count, so type and knots have to be written
 * together. Corner and nearest point are positions, while knots are directions: they turn with the
 * object but take no translation. The order of the knots matters too, because edge directions are
 * cross products of neighbouring ones and edgeLengths is indexed the same way.
 */
#include "QMBipedBehaviours/Environment/EnvironmentPatch.h"
#include "QMBipedBehaviours/Network/NumericHelpers.h"

#include "SR/EnvironmentProbe.h"

#include "QMP/Quat.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace QMBipedBehaviours::Environment {

namespace {

constexpr float kRotationEpsilon = 1.1920929e-7f;
// Stands for infinity in the inverted bounds of an empty patch.
constexpr float kLargestFloat = 3.4028235e38f;

// Indexed by patch type 0 to 6.
constexpr int32_t kMovedKnots[7] = {-1, 3, 2, 1, 1, 0, 0};
// A fixed face (6) has one face but no moved knot, so update, toLocal and fromLocal leave its
// normal alone.
constexpr int32_t kFaces[7] = {-1, 3, 2, 1, 0, 0, 1};
constexpr int32_t kEdges[7] = {-1, 3, 1, 0, 1, 0, 0};

int32_t lookUp(const int32_t (&table)[7], int32_t type)
{
    // The range check comes before the read, since a type from a stored record may be any integer.
    return (type >= 0 && type < 7) ? table[type] : -1;
}

// Unit length, or `fallback` for a vector too short to carry a direction.

// The rotation by the rotation vector v (the identity for a tiny one),
// normalised again.
QMP::Quat rotationOf(const QMP::Vector3& v)
{
    const float angle = v.magnitude();
    // Written as a negated comparison so that a NaN angle also gives the identity; it also keeps
    // the division below away from zero.
    if (!(angle >= kRotationEpsilon))
        return QMP::Quat::identity();
    // Dividing by the angle makes v a unit axis in the same step. For v = (0, 0, 1.5708), s is
    // 0.7071 / 1.5708 = 0.450, so z and w both come out as 0.7071, a quarter turn about z.
    const float s = std::sin(angle * 0.5f) / angle;
    QMP::Quat q(v.x * s, v.y * s, v.z * s, std::cos(angle * 0.5f));
    q.normalise(kRotationEpsilon);
    return q;
}

QMP::Vector3 withW(const QMP::Vector3& v, float w)
{
    return {v.x, v.y, v.z, w};
}

// Into the frame's axes (dot products with its rows) and back.
QMP::Vector3 intoFrame(const QMP::Matrix34& frame, const QMP::Vector3& v)
{
    // Rotation only: for a position the caller subtracts the frame's translation first.
    return {v.dot(frame.xAxis), v.dot(frame.yAxis), v.dot(frame.zAxis)};
}
// Undoes intoFrame provided the frame's axes are orthonormal.
QMP::Vector3 outOfFrame(const QMP::Matrix34& frame, const QMP::Vector3& v)
{
    return frame.xAxis * v.x + frame.yAxis * v.y + frame.zAxis * v.z;
}

} // namespace

int32_t movedKnotCount(int32_t type)
{
    return lookUp(kMovedKnots, type);
}
int32_t faceCount(int32_t type)
{
    return lookUp(kFaces, type);
}
int32_t edgeCountOfType(int32_t type)
{
    return lookUp(kEdges, type);
}

void Patch::initialise()
{
    // Minimum above maximum, so the first point folded in with min and max replaces both.
    boundsMin = {kLargestFloat, kLargestFloat, kLargestFloat, kLargestFloat};
    boundsMax = {-kLargestFloat, -kLargestFloat, -kLargestFloat, -kLargestFloat};
    centre.setToZero();
    velocity.setToZero();
    angularVelocity.setToZero();
    acceleration.setToZero();
    objectIdA = objectIdB = -1;
    requireGeometryMatch = false;
}

void Patch::reset()
{
    // Mass and auxiliaryScalar survive a reset, as neither function writes them.
    initialise();
    corner.setToZero();
    for (QMP::Vector3& k : knots)
        k.setToZero();
    nearestPoint.setToZero();
    edgeLengths[0] = edgeLengths[1] = edgeLengths[2] = 0.0f;
    edgeCount = 0;
    radius = 0.0f;
    type = kPatchNone;
    extraFlag = false;
}

// Angular velocity, acceleration and requireGeometryMatch are not written, so a reused patch keeps
// its old ones unless initialise or reset ran first.
void Patch::makeBall(const QMP::Vector3& position, float ballRadius, const QMP::Vector3& ballVelocity,
                     float ballMass, int32_t idA, int32_t idB)
{
    const QMP::Vector3 extent{ballRadius, ballRadius, ballRadius};
    boundsMin = position - extent;
    boundsMax = position + extent;
    centre = position;
    corner = position;
    nearestPoint = position;
    velocity = ballVelocity;
    mass = ballMass;
    objectIdA = idA;
    objectIdB = idB;
    auxiliaryScalar = 0.0f;
    edgeCount = 0;
    radius = ballRadius;
    type = kPatchBall;
}

void Patch::update(float dt)
{
    // Both offsets must be taken before centre moves, or the rotation would be about the wrong
    // pivot.
    const QMP::Vector3 nearestOffset = nearestPoint - centre;
    const QMP::Vector3 cornerOffset = corner - centre;
    // Velocity is advanced first and the step uses the new value: from rest with acceleration 10
    // and dt 0.1, velocity becomes 1 and the step 0.1.
    velocity = velocity + acceleration * dt;
    const QMP::Vector3 step = velocity * dt;
    centre = centre + step;
    // The bounds are shifted but not turned, so they keep their size while the object rotates.
    boundsMin = boundsMin + step;
    boundsMax = boundsMax + step;
    const QMP::Quat q = rotationOf(angularVelocity * dt);
    nearestPoint = q.rotateVector(nearestOffset) + centre;
    corner = q.rotateVector(cornerOffset) + centre;
    for (int32_t i = 0; i < movedKnotCount(type); ++i)
        knots[i] = q.rotateVector(knots[i]);
}

QMP::Vector3 Patch::getPointVelocity(const QMP::Vector3& point) const
{
    return velocity + angularVelocity.cross(point - centre);
}

QMP::Vector3 Patch::getAveragePointVelocity(const QMP::Vector3& point, float t) const
{
    // Over so short a time the division by t would mostly magnify rounding error.
    if (!(t > 0.01f))
        return getPointVelocity(point);
    const QMP::Vector3 turned = rotationOf(angularVelocity * t).rotateVector(point - centre);
    // Where the point ends up after t, by the closed form rather than by update's stepping. With
    // no rotation or velocity, acceleration 2 and t = 0.5, it moves 0.25, a mean velocity of 0.5.
    const QMP::Vector3 end = turned + centre + velocity * t + acceleration * (t * t * 0.5f);
    return (end - point) * (1.0f / t);
}

void Patch::toLocal(const QMP::Matrix34& frame, StoredPatch& outStored) const
{
    outStored.corner = intoFrame(frame, corner - frame.translation);
    outStored.nearestPoint = intoFrame(frame, nearestPoint - frame.translation);
    // Knots beyond the type's count are not written and keep what outStored held before.
    for (int32_t i = 0; i < movedKnotCount(type); ++i)
        outStored.knots[i] = intoFrame(frame, knots[i]);
    outStored.type = type;
}

void Patch::fromLocal(const QMP::Matrix34& frame, const StoredPatch& stored)
{
    corner = frame.translation + outOfFrame(frame, stored.corner);
    nearestPoint = frame.translation + outOfFrame(frame, stored.nearestPoint);
    // Counts by the stored type, because this patch's own type is still the old one until the last
    // line.
    for (int32_t i = 0; i < movedKnotCount(stored.type); ++i)
        knots[i] = outOfFrame(frame, stored.knots[i]);
    type = stored.type;
}

int32_t Patch::getFaceIndex(int32_t i) const
{
    // Passes i through unchecked against the face count; -1 means the type has no faces.
    return faceCount(type) <= 0 ? -1 : i;
}

int32_t Patch::getPreviousFaceIndex(int32_t i) const
{
    const int32_t faces = faceCount(type);
    if (faces <= 0)
        return -1;
    // Wraps round: on a corner, face 0 is preceded by face 2.
    return i == 0 ? faces - 1 : i - 1;
}

int32_t Patch::getEdgeDirections(QMP::Vector3 (&outDirections)[3]) const
{
    const int32_t count = getRawEdgeDirections(*this, outDirections);
    // Two parallel faces give a zero cross product, which becomes the x axis here; entries past
    // the count stay zero.
    for (int32_t j = 0; j < count; ++j)
        outDirections[j] = unitOr(outDirections[j], {1.0f, 0.0f, 0.0f, 0.0f});
    return count;
}

int32_t getRawEdgeDirections(const Patch& patch, QMP::Vector3 (&outDirections)[3])
{
    for (QMP::Vector3& v : outDirections)
        v.setToZero();
    const int32_t count = edgeCountOfType(patch.type);
    // A bar has no faces to cross, so its axis in knots[0] serves as the direction.
    if (patch.type == kPatchBar)
    {
        outDirections[0] = patch.knots[0];
        return count;
    }
    for (int32_t j = 0; j < count; ++j)
    {
        const int32_t previous = patch.getPreviousFaceIndex(j);
        // For a corner with outward normals x, y, z this gives -y, -z, -x: each direction leaves
        // the corner along an edge of the solid.
        outDirections[j] = previous < 0 ? QMP::Vector3{} : patch.knots[j].cross(patch.knots[previous]);
    }
    return count;
}

// Writes the geometry only; object, motion and mass are left to the caller, and the bounds change
// just for a triangle. An unknown hit type returns with type, corner and knots as they were.
void Patch::buildFromProbeResult(const SR::EnvironmentProbeHit& hit, float, float lengthScale)
{
    edgeCount = 0;
    radius = 0.0f;
    if (hit.m_type < SR::EnvironmentProbeHit::kNone || hit.m_type > SR::EnvironmentProbeHit::kContactPoint)
        return;
    nearestPoint = hit.m_contactPoint;
    const QMP::Vector3& p = hit.m_contactPoint;
    switch (hit.m_type)
    {
    case SR::EnvironmentProbeHit::kNone:
        type = kPatchNone;
        break;
    case SR::EnvironmentProbeHit::kTriangle:
    {
        const QMP::Vector3& n = hit.m_a;
        const QMP::Vector3 vertices[3] = {hit.m_b, hit.m_c, hit.m_d};
        const QMP::Vector3 neighbours[3] = {hit.m_e, hit.m_f, hit.m_g};
        knots[0] = n;
        QMP::Vector3 directions[3];
        int32_t nearest = 0;
        float nearestDistanceSquared = 1e10f;
        for (int32_t k = 0; k < 3; ++k)
        {
            const QMP::Vector3& start = vertices[k];
            directions[k] = unitOr(vertices[(k + 1) % 3] - start, {1.0f, 0.0f, 0.0f});
            // The foot lies on the edge's infinite line and is not clamped to its ends.
            const QMP::Vector3 foot = start + directions[k] * (p - start).dot(directions[k]);
            const float distanceSquared = (p - foot).magnitudeSquared();
            if (distanceSquared < nearestDistanceSquared)
            {
                nearestDistanceSquared = distanceSquared;
                nearest = k;
            }
        }
        int32_t knotCount = 1;
        int32_t lastSharp = -1;
        int32_t lastPlain = -1;
        bool plainBetween = false;
        // Starts at the edge nearest the hit, so that when all three are sharp the nearest one is
        // among the two kept.
        for (int32_t i = 0; i < 3 && edgeCount < 2; ++i)
        {
            const int32_t k = (nearest + i) % 3;
            const QMP::Vector3& m = neighbours[k];
            // Sharp means convex by a margin: for unit normals this is the sine of the angle
            // between the faces. With n = z, the edge along x and a neighbour facing -y it is 1; a
            // coplanar neighbour gives 0 and a concave one a negative value.
            if (n.cross(m).dot(directions[k]) >= 0.01f)
            {
                const float length = m.magnitude();
                knots[knotCount++] = length >= kSmallestNormal ? withW(m * (1.0f / length), m.w)
                                                                : QMP::Vector3{1.0f, 0.0f, 0.0f, 0.0f};
                edgeLengths[edgeCount] = (vertices[(k + 1) % 3] - vertices[k]).magnitude();
                ++edgeCount;
                lastSharp = k;
            }
            else
            {
                lastPlain = k;
                if (edgeCount == 1)
                    plainBetween = true;
            }
        }
        // Sharp, plain, sharp in visiting order means the second one found precedes the first
        // around the triangle; the swap restores winding order.
        if (edgeCount == 2 && plainBetween)
        {
            std::swap(knots[1], knots[2]);
            std::swap(edgeLengths[0], edgeLengths[1]);
        }
        // Without a sharp edge the hit point itself anchors the face. With one, the corner is a
        // point on the edge's line, set far back against the direction n x m in which the edge
        // leaves it.
        if (edgeCount == 0)
            corner = p;
        else if (edgeCount == 1)
            corner = withW(vertices[lastSharp] - directions[lastSharp] * (1000.0f * lengthScale), 0.0f);
        else
        {
            // j is the edge left out, so the corner is the vertex the other two share. If edges 0
            // and 1 are sharp, j is 2 and the corner is vertex 1.
            const int32_t j = lastPlain >= 0 ? lastPlain : (nearest + 2) % 3;
            corner = vertices[(j + 2) % 3];
            // Direction 0 is knots[0] x knots[2], along the second sharp edge, so the lengths
            // trade places to match. The third edge runs into the solid, where the triangle gives
            // no length.
            std::swap(edgeLengths[0], edgeLengths[1]);
            edgeLengths[2] = 0.5f * lengthScale;
        }
        QMP::Vector3 low = vertices[0];
        QMP::Vector3 high = vertices[0];
        for (const QMP::Vector3& v : vertices)
        {
            low = {std::min(low.x, v.x), std::min(low.y, v.y), std::min(low.z, v.z)};
            high = {std::max(high.x, v.x), std::max(high.y, v.y), std::max(high.z, v.z)};
        }
        boundsMin = low;
        boundsMax = high;
        type = knotCount == 1 ? kPatchFace : (knotCount == 2 ? kPatchEdge : kPatchCorner);
        break;
    }
    case SR::EnvironmentProbeHit::kBox:
    {
        const QMP::Vector3 axes[3] = {hit.m_a, hit.m_b, hit.m_c};
        const QMP::Vector3& c = hit.m_d;
        const float half[3] = {hit.m_e.x, hit.m_e.y, hit.m_e.z};
        float sides[3];
        int32_t first = 0;
        float best = -1e10f;
        for (int32_t j = 0; j < 3; ++j)
        {
            const float along = (p - c).dot(axes[j]);
            // The signs pick the box corner in the hit point's octant, with zero counted as
            // negative. For half extents (1, 2, 3) and p - c = (1, -0.5, 0.2), the corner is c +
            // (1, -2, 3) in box axes.
            sides[j] = along > 0.0f ? 1.0f : -1.0f;
            if (along - half[j] > best)
            {
                best = along - half[j];
                first = j;
            }
        }
        QMP::Vector3 point = c;
        for (int32_t k = 0; k < 3; ++k)
        {
            const int32_t j = (first + k) % 3;
            point = point + axes[j] * (sides[j] * half[j]);
            knots[k] = axes[j] * sides[j];
            // Edge k runs along the axis of the next knot, hence the full extent of axis j + 1.
            edgeLengths[k] = 2.0f * half[(j + 1) % 3];
        }
        corner = point;
        // An odd number of negative signs mirrors the order of the normals, which would turn the
        // edge directions outward; swapping two knots and their lengths puts this right for
        // right-handed axes.
        if (sides[0] * sides[1] * sides[2] < 0.0f)
        {
            std::swap(knots[1], knots[2]);
            std::swap(edgeLengths[0], edgeLengths[1]);
        }
        edgeCount = 3;
        type = kPatchCorner;
        break;
    }
    case SR::EnvironmentProbeHit::kSphere:
        type = kPatchBall;
        corner = hit.m_a;
        radius = hit.m_radius;
        break;
    case SR::EnvironmentProbeHit::kCapsule:
    {
        const QMP::Vector3& a = hit.m_a;
        const QMP::Vector3& b = hit.m_b;
        const QMP::Vector3 middle = (a + b) * 0.5f;
        // The corner is the end on the hit point's side of the middle, and the axis points from it
        // to the other end.
        if ((p - middle).dot(b - a) <= 0.0f)
        {
            corner = a;
            knots[0] = unitOr(b - a, {1.0f, 0.0f, 0.0f});
        }
        else
        {
            corner = b;
            knots[0] = unitOr(a - b, {-1.0f, 0.0f, 0.0f});
        }
        radius = hit.m_radius;
        edgeLengths[0] = hit.m_c.x;
        type = kPatchBar;
        break;
    }
    case SR::EnvironmentProbeHit::kPlane:
        type = kPatchFace;
        corner = hit.m_a;
        knots[0] = hit.m_b;
        break;
    case SR::EnvironmentProbeHit::kConvexCorner:
        type = kPatchCorner;
        corner = hit.m_a;
        // Normals and lengths are copied in the hit's order, with no reordering as for the box.
        knots[0] = hit.m_b;
        knots[1] = hit.m_c;
        knots[2] = hit.m_d;
        edgeLengths[0] = hit.m_e.x;
        edgeLengths[1] = hit.m_e.y;
        edgeLengths[2] = hit.m_e.z;
        break;
    default: // the contact point
        type = kPatchFixedFace;
        corner = hit.m_a;
        knots[0] = hit.m_b;
        break;
    }
}

bool matchesWithin(const StoredPatch& a, const StoredPatch& b, float d)
{
    // The one tolerance serves both as a distance and as a limit on the difference of unit
    // directions.
    const float d2 = d * d;
    if ((a.corner - b.corner).magnitudeSquared() < d2)
        return true;
    const int32_t facesA = faceCount(a.type);
    const int32_t facesB = faceCount(b.type);
    for (int32_t i = 0; i < facesA; ++i)
        for (int32_t j = 0; j < facesB; ++j)
        {
            // Compares planes, not corners: with normal z and d = 0.05, corners (0, 0, 1) and (5,
            // 0, 1.02) match because their offsets differ by 0.02.
            const float offsetA = a.corner.dot(a.knots[i]);
            const float offsetB = b.corner.dot(b.knots[j]);
            if (std::fabs(offsetA - offsetB) < d && (a.knots[i] - b.knots[j]).magnitudeSquared() < d2)
                return true;
        }
    if (a.type == kPatchFixedFace && b.type == kPatchFixedFace)
        return true;
    // Tried only with the fixed face as a, so the order of the arguments matters.
    if (a.type == kPatchFixedFace && std::fabs((b.corner - a.corner).dot(a.knots[0])) < d)
        return true;
    if (a.type == kPatchBar && b.type == kPatchBar)
    {
        const QMP::Vector3& axisA = a.knots[0];
        const QMP::Vector3& axisB = b.knots[0];
        // The foot is the axis line's closest point to the origin, so sliding along the bar makes
        // no difference: on an x axis, (1, 2, 0) and (9, 2, 0) both give (0, 2, 0). The cross
        // product likewise accepts opposite axes.
        const QMP::Vector3 footA = a.corner - axisA * a.corner.dot(axisA);
        const QMP::Vector3 footB = b.corner - axisB * b.corner.dot(axisB);
        if (axisB.cross(axisA).magnitudeSquared() < d2 && (footA - footB).magnitudeSquared() < d2)
            return true;
    }
    return false;
}

bool isSamePiece(const Patch& a, const Patch& b, const StoredPatch& storedA, const StoredPatch& storedB,
                 float tolerance)
{
    if (a.objectIdA != b.objectIdA || a.objectIdB != b.objectIdB)
        return false;
    // Only a's flag is consulted. Without it, or when either patch is a bar, ball or fixed face,
    // sharing the object is enough.
    if (a.requireGeometryMatch && a.type <= kPatchFace && b.type <= kPatchFace)
        return matchesWithin(storedA, storedB, tolerance);
    return true;
}

float scorePatch(const PatchScoreCriteria& criteria, const Patch& patch, float dt, float& ioPreviousScore)
{
    if (patch.mass < criteria.minMass)
        return 0.0f;
    const QMP::Vector3 half = (patch.boundsMax - patch.boundsMin) * 0.5f;
    // Limits the mean half extent: halves of 1, 2 and 3 just pass a maxSize of 2. Both early
    // returns leave ioPreviousScore untouched.
    if (half.x + half.y + half.z > 3.0f * criteria.maxSize)
        return 0.0f;
    float score = criteria.accelerationWeight * patch.acceleration.magnitudeSquared()
                  + criteria.velocityWeight * (patch.velocity - criteria.referenceVelocity).magnitudeSquared()
                  - criteria.distanceWeight * (patch.centre - criteria.referencePosition).magnitudeSquared();
    if (patch.objectIdA == criteria.trackedIdA && patch.objectIdB == criteria.trackedIdB)
    {
        // The tracked object gets a bonus and cannot fall faster than its old score decays, which
        // keeps the choice from flickering. With a previous score of 10, dt 0.1 and rate 2, the
        // floor is 10 / 1.2 = 8.33.
        score = std::max(score + criteria.trackedBonus, ioPreviousScore / (dt * criteria.decayRate + 1.0f));
        ioPreviousScore = score;
    }
    return score;
}

} // namespace QMBipedBehaviours::Environment
