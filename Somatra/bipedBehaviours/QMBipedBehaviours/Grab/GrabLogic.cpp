/*
 * Finds edges a character can hang from and turns a held one into requests for the body.
 * updateGrabDetection scores edges from sensed patches, its ring buffer and the game's list
 * through scoreEdge, and outputs the best. updateGrab takes a detected edge as input, checks
 * support, rest and predicted impact, then runs reach while no hand holds or hold once one does.
 * GrabData keeps the edge between updates, in its object's frame when that object moves. The start
 * functions belong before the first update, since they set the arm length used for scoring and
 * pulling.
 */
#include "QMBipedBehaviours/Grab/GrabLogic.h"
#include "QMBipedBehaviours/Network/NumericHelpers.h"
#include "QMBipedBehaviours/Environment/EnvironmentPatch.h"
#include "QMBipedBehaviours/Grab/GrabBlocks.h"
#include "QMBipedBehaviours/Grab/GrabEdges.h"
#include "QMBipedBehaviours/Hazard/HazardBlocks.h"
#include "QMBipedBehaviours/HeadSpine/HeadBlocks.h"
#include "QMBipedBehaviours/Network/NetworkBlocks.h"

#include "QMP/Quat.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace QMBipedBehaviours {

namespace {

constexpr float kHalfPi = 1.5707964f;
constexpr float kTinyRotation = 1.1920929e-7f;

// A unit direction (w 0), or `fallback` when v has no usable length.
QMP::Vector3 directionOr(const QMP::Vector3& v, const QMP::Vector3& fallback)
{
    const float length = v.magnitude();
    // Written as a negated comparison so that a NaN length takes the fallback as well.
    if (!(length >= kSmallestNormal))
        return fallback;
    const QMP::Vector3 u = v * (1.0f / length);
    return {u.x, u.y, u.z, 0.0f};
}

QMP::Vector3 normalise(const QMP::Vector3& v)
{
    // A zero vector comes out as the x axis, so callers get a unit direction even from the cross
    // product of parallel vectors.
    return directionOr(v, QMP::Vector3(1.0f, 0.0f, 0.0f));
}

QMP::Vector3 noW(const QMP::Vector3& v)
{
    return {v.x, v.y, v.z, 0.0f};
}

QMP::Vector3 horizontal(const QMP::Vector3& v, const QMP::Vector3& up)
{
    // Removes the part along up, which is exact only when up has unit length.
    return v - up * v.dot(up);
}

float clampf(float x, float lo, float hi)
{
    // A NaN x comes out as hi, because std::min keeps its first argument when the comparison
    // fails.
    return std::max(lo, std::min(hi, x));
}

// The unit direction and length of an edge; (1, 0, 0) and 0 for a zero one.
void edgeDirection(const Edge& e, QMP::Vector3& outDirection, float& outLength)
{
    const float length = e.edge.magnitude();
    if (length >= kSmallestNormal)
    {
        outDirection = noW(e.edge * (1.0f / length));
        outLength = length;
    }
    else
    {
        outDirection = {1.0f, 0.0f, 0.0f};
        outLength = 0.0f;
    }
}

QMP::Vector3 projectOnEdge(const Edge& e, const QMP::Vector3& p)
{
    QMP::Vector3 dir;
    float length;
    edgeDirection(e, dir, length);
    // s is the distance from the corner along the edge, clamped to the segment. On an edge of
    // length 2, a point level with s = 5 lands on the far end at s = 2.
    float s = (p - e.corner).dot(dir);
    if (length > 0.0f)
        s = clampf(s, 0.0f, length);
    return noW(e.corner + dir * s);
}

void reverseEdge(Edge& e)
{
    // The corner moves to the far end first, while e.edge still holds the old direction. Swapping
    // the two lines would send the corner the wrong way.
    e.corner = noW(e.corner + e.edge);
    e.edge = noW(-e.edge);
}

// The edge runs so that out x up points along it; an edge that is not a
// ledge then runs against the chest's z axis, its out normal turned over.
void orientEdge(Edge& e, const QMP::Vector3& chestZ)
{
    if (e.edge.dot(e.outNormal.cross(e.upNormal)) < 0.0f)
        reverseEdge(e);
    if (!e.isLedge && e.edge.dot(chestZ) > 0.0f)
    {
        // Turning both the edge and the out normal leaves the sign of edge . (out x up) unchanged,
        // so the first rule still holds after this step.
        reverseEdge(e);
        e.outNormal = noW(-e.outNormal);
    }
}

QMP::Vector3 rotationVectorOf(const QMP::Quat& q)
{
    const QMP::Vector3 v(q.x, q.y, q.z);
    const float s = v.magnitude();
    if (s < kTinyRotation || std::fabs(q.w) >= 1.0f)
        return {};
    // The vector part has length sin(angle / 2) and w is its cosine. A negative w takes the second
    // form, which gives the shorter turn the other way: s = 0.866 with w = -0.5 gives -120
    // degrees, not 240.
    const double angle = q.w >= 0.0f ? 2.0 * std::atan2(double(s), double(q.w))
                                     : -2.0 * std::atan2(double(s), double(-q.w));
    return noW(v * float(angle / double(s)));
}

QMP::Quat quatOfRotationVector(const QMP::Vector3& r)
{
    const float angle = r.magnitude();
    if (angle < kTinyRotation)
        return QMP::Quat::identity();
    // Dividing by the angle makes the axis unit length in the same step, so the vector part ends
    // up with length sin(angle / 2). The tiny-angle return above keeps this from dividing by zero.
    const QMP::Vector3 axis = r * (std::sin(angle * 0.5f) / angle);
    QMP::Quat q(axis.x, axis.y, axis.z, std::cos(angle * 0.5f));
    q.normalise();
    return q;
}

bool isRegisteredObject(const Edge& e, const GrabWorld& world)
{
    return world.isRegistered(e.shapeId);
}

// The box volume of a patch's object.
float boxVolume(const Environment::Patch& p)
{
    const QMP::Vector3 extent = p.boundsMax - p.boundsMin;
    return extent.x * extent.y * extent.z;
}

// A patch's isStatic flag sits where the object's state ends.
bool patchIsStatic(const Environment::Patch& p)
{
    return p.requireGeometryMatch;
}

bool patchExcluded(const Environment::Patch& p)
{
    return p.extraFlag;
}

int32_t faceCountOf(int32_t type)
{
    // The count serves as the wrap-around when the previous face normal is looked up: face 0 of a
    // corner pairs with face 2, and face 0 of the other types with face 1.
    return type == Environment::kPatchCorner ? 3 : 2;
}

} // namespace

float grabArcSine(float x)
{
    // Rounding can push a dot product of unit vectors just past 1, and the square root below would
    // then be NaN.
    x = clampf(x, -1.0f, 1.0f);
    const float a = std::fabs(x);
    // A rational approximation for 0 to 1, mirrored for negative x. At a = 1 the root vanishes and
    // the fraction is 0.466094 / 0.296716, about 1.5708, a quarter turn.
    const float r = (1.507095f + a * (1.103007f - 2.144008f * a))
                        / (1.507172f + a * (-0.4089766f + a * (-0.93152f + a * (0.2836182f - 0.153578f * a))))
                    - std::sqrt(1.0f - a * a);
    return x < 0.0f ? -r : r;
}

uint64_t patchShapeId(const Environment::Patch& patch)
{
    // Both halves pass through uint32_t before widening. A negative objectIdA would otherwise be
    // sign-extended and overwrite the upper half with ones.
    return (uint64_t(uint32_t(patch.objectIdB)) << 32) | uint64_t(uint32_t(patch.objectIdA));
}

bool edgeHasObject(const Edge& edge)
{
    // Zero and all bits set both mean that there is no object.
    return edge.shapeId != Edge::kNoShape && edge.shapeId != 0;
}

float largestArmLength(const MyNetworkData& network)
{
    // Stays 0 without arms. At most two arms are read, whatever numArms says.
    float longest = 0.0f;
    for (uint32_t i = 0; i < std::min(network.numArms, 2u); ++i)
        longest = std::max(longest, network.chainLengths[i]);
    return longest;
}

// Sets e.quality from the angle, the distance and the reach of the edge, with v the velocity of
// the edge at e.point. The quality on entry matters: a positive one is kept as a weight and
// multiplied, while zero or less asks for a fresh score that may also swap the normals. The point
// must be set before the call, since distances are measured from it.
void scoreEdge(Edge& e, const GrabDetectionData& d, const GrabDetectionParams& params,
               const HazardManagementFeedbackInputs& hmfb, const MyNetworkData& network,
               const QMP::Vector3& v)
{
    const float* P = params.values;
    const float T = network.timeScale;
    const QMP::Vector3& up = network.upDirection;
    // A quarter turn minus the arc sine is the angle between the two normals: about 1.57 for a
    // square edge, and near 0 when both faces point the same way and there is nothing to grip.
    const float angle = kHalfPi - grabArcSine(e.upNormal.dot(e.outNormal));
    const float dist = (e.point - hmfb.chestTM.translation).magnitude();
    if (e.edge.magnitudeSquared() < P[kMinEdgeLength] * P[kMinEdgeLength] || angle < P[kMinEdgeAngle]
        || dist > P[kMaxChestDistance])
    {
        e.quality = 0.0f;
        return;
    }

    // Within reach now, or coming within reach in the next 3 T.
    const float reach = 1.1f * d.maxArmLength;
    float q = 1.0f;
    if (!(dist < reach))
    {
        const QMP::Vector3 r = d.smoothedChestVelocity - v;
        const QMP::Vector3 w = hmfb.chestMotion.position - e.point;
        const float rr = r.magnitudeSquared();
        // Time of closest approach of chest and edge if both keep their velocities. It stays 0
        // without relative motion, which then counts as not approaching.
        const float t = rr > 0.0f ? -w.dot(r) / rr : 0.0f;
        const float horizon = 3.0f * T;
        const bool approaches =
            t > 0.0f && t < horizon
            && ((e.point + v * t) - (hmfb.chestMotion.position + d.smoothedChestVelocity * t)).magnitude() < reach;
        if (!approaches)
        {
            e.quality = 0.0f;
            return;
        }
        // Fades with the wait. With T = 1, a chest 2 away closing straight in at speed 1 has t = 2
        // of a horizon of 3, so q is 1/3.
        q = 1.0f - t / horizon;
    }

    if (e.quality > 0.0f)
    {
        // The edge brought its own weight, so its normals are left as given and the tilt test
        // below is skipped.
        e.quality *= q;
        return;
    }
    e.quality = q;
    // Makes upNormal the face that points further up, whichever order the normals came in.
    if (e.upNormal.dot(up) < e.outNormal.dot(up))
        std::swap(e.upNormal, e.outNormal);
    // The bisector of the two faces measures the tilt. A level top with an upright wall gives 45
    // degrees, so c is about 0.707 and the edge passes only if kMaxTiltAngle is at least about
    // 0.785. Opposite normals cancel and fall back to up.
    const QMP::Vector3 n = directionOr(e.upNormal + e.outNormal, up);
    const float c = n.dot(up);
    const float cmax = std::cos(P[kMaxTiltAngle]);
    if (c < cmax)
    {
        e.quality = 0.0f;
        return;
    }
    // A tie-breaker that favours level edges.
    if (cmax < 0.999f)
        e.quality = q * (0.999f + (1.0f - 0.999f) * (c - cmax) / (1.0f - cmax));
}

// --- grab detection --------------------------------------------------------

void startGrabDetection(GrabDetectionData& data, const MyNetworkData& network)
{
    // The slots keep their old contents; the zero count is what makes the buffer empty.
    data.edgeBuffer.count = 0;
    data.maxArmLength = largestArmLength(network);
}

namespace {

// The working state of one detection update. Patches, remembered edges and game edges compete in
// turn for `best`, and an edge must be strictly better to replace it, so a tie goes to the earlier
// one.
struct DetectionStep
{
    GrabDetectionData& d;
    const GrabDetectionInputs& in;
    const HazardManagementFeedbackInputs& hmfb;
    const MyNetworkData& network;
    const GrabWorld& world;
    QMP::Vector3 bodyPoint; // the chest a little ahead
    Edge best;

    void score(Edge& e, const QMP::Vector3& v) { scoreEdge(e, d, in.params, hmfb, network, v); }

    // Builds up to three edges from a patch, scores them against `best`, and remembers the winner
    // if the patch is static. A patch that fails a filter leaves both `best` and the buffer
    // untouched.
    void scorePatch(const Environment::Patch& p)
    {
        const float L = network.lengthScale;
        const float M = network.massScale;
        const float* P = in.params.values;
        const uint64_t id = patchShapeId(p);
        // An id of 0 means the patch has no object, so there is nothing to look up and it is let
        // through.
        if (id != 0 && !world.isRegistered(id))
            return;
        const bool candidate = p.type == Environment::kPatchCorner || p.type == Environment::kPatchEdge
                               || p.type == Environment::kPatchBar;
        if (in.filterDataImportance != 0.0f && world.isLive(id))
        {
            if (!candidate || !world.collidesWith(id, in.filterData))
                return;
        }
        else if (!candidate)
            return;
        if (patchExcluded(p))
            return;
        const bool isStatic = patchIsStatic(p);
        // Movable objects must be heavy and big enough to hold on to; static ones are exempt.
        if (!isStatic && (p.mass < P[kMinMass] || boxVolume(p) < P[kMinVolume]))
            return;

        const bool bar = p.type == Environment::kPatchBar;
        int32_t n = 1;
        bool ledge = false;
        // A bar thinner than 0.2 L is never a ledge. Otherwise fewer than two short edges make a
        // ledge, so with n = 1 the answer is always yes, and only a corner with two or three short
        // edges fails.
        if (!(bar && p.radius < 0.2f * L))
        {
            n = p.type == Environment::kPatchCorner ? 3 : 1;
            int32_t shortEdges = 0;
            for (int32_t i = 0; i < n; ++i)
                if (p.edgeLengths[i] <= 0.2f * L)
                    ++shortEdges;
            ledge = shortEdges < 2;
        }
        const int32_t faces = faceCountOf(p.type);
        QMP::Vector3 directions[3];
        for (int32_t i = 0; i < n; ++i)
        {
            const int32_t j = i == 0 ? faces - 1 : i - 1;
            // Two faces meet along the cross product of their normals, so edge i lies between face
            // i and the one before it. A bar has its direction in knots[0] instead.
            directions[i] = bar ? p.knots[0] : normalise(p.knots[i].cross(p.knots[j]));
        }

        bool becameBest = false;
        const QMP::Vector3& up = network.upDirection;
        for (int32_t i = 0; i < n; ++i)
        {
            const QMP::Vector3& dir = directions[i];
            const int32_t j = i == 0 ? faces - 1 : i - 1;
            Edge e;
            e.corner = noW(p.corner);
            e.edge = noW(dir * p.edgeLengths[i]);
            e.shapeId = id;
            e.isLedge = ledge;
            // An edge already held is skipped here because updateGrabDetection scores the buffer
            // itself after the patches.
            if (d.edgeBuffer.findEdge(e) >= 0)
                continue;
            // Zero asks scoreEdge for a fresh score instead of a weighted one.
            e.quality = 0.0f;
            if (bar)
            {
                e.outNormal = normalise(e.edge.cross(up));
                // The part of up at right angles to the bar, scaled by the squared edge length to
                // avoid a division; normalise takes the scale out again.
                e.upNormal = normalise(up * e.edge.magnitudeSquared() - e.edge * e.edge.dot(up));
                // Lifts the line from the bar's axis to the top of its surface.
                e.corner = noW(e.corner + e.upNormal * p.radius);
            }
            else
            {
                // Slides the corner along the edge so that the edge is centred on the patch's
                // nearest point. With the corner at 0, the nearest point at 3 and length 2, it
                // then runs from 2 to 4.
                if (p.type == Environment::kPatchEdge)
                    e.corner = noW(e.corner + dir * (p.nearestPoint - e.corner).dot(dir)
                                   - dir * (0.5f * p.edgeLengths[i]));
                e.upNormal = noW(p.knots[i]);
                e.outNormal = noW(p.knots[j]);
            }
            // Needs the final corner from the branches above, because s is measured from it.
            float s = (bodyPoint - e.corner).dot(dir);
            if (p.edgeLengths[i] > 0.0f)
                s = clampf(s, 0.0f, p.edgeLengths[i]);
            e.point = noW(e.corner + dir * s);
            const QMP::Vector3 v = isStatic ? QMP::Vector3() : noW(p.getPointVelocity(e.point));
            score(e, v);
            if (e.quality > best.quality)
            {
                best = e;
                becameBest = true;
            }
        }
        // `best` may still be the winner of an earlier patch. Without this return it would be
        // discounted by this patch's mass and volume, or stored a second time.
        if (!becameBest)
            return;
        if (!isStatic)
        {
            // Light or small movable objects are marked down. With L = M = 1, a volume of 4 and a
            // mass of 50 scale the quality by 0.25 and then 0.5, so 0.8 becomes 0.1. Their edges
            // are not remembered; the buffer takes those of static patches.
            const float volumeRef = 16.0f * L * L * L;
            const float massRef = 100.0f * M;
            best.quality *= std::min(boxVolume(p), volumeRef) / volumeRef;
            best.quality *= std::min(p.mass, massRef) / massRef;
        }
        else if (best.quality > P[kMinQuality])
            d.edgeBuffer.addOrReplaceWorst(best);
    }

    // A remembered or offered edge scored at the projection of `towards`.
    void scoreAlong(Edge& e, const QMP::Vector3& towards)
    {
        e.point = projectOnEdge(e, towards);
        // Zero velocity is passed because scorePatch stores edges of static patches only.
        score(e, QMP::Vector3());
    }
};

} // namespace

// Outputs the best edge of this update along with a request to look at it. The order matters:
// edges of a lost object are marked first, patches may then add to the buffer, and the buffer is
// scored after that. When nothing qualifies, the edge and look outputs are not written.
void updateGrabDetection(GrabDetectionData& d, const GrabDetectionInputs& in, const GrabDetectionFeedbackInputs& fi,
                         const HazardManagementFeedbackInputs& hmfb, const MyNetworkData& network,
                         const GrabWorld& world, GrabDetectionOutputs& out, float dt)
{
    const float T = network.timeScale;
    EdgeBuffer& buffer = d.edgeBuffer;
    const uint32_t held = std::min<uint32_t>(buffer.count, EdgeBuffer::kCapacity);

    // The object hung on stopped colliding with the character.
    const uint64_t last = d.lastEdgeShapeId;
    // The signed test on `last` rejects 0 as well as the all-ones value for no object, so neither
    // reaches the world queries.
    if (in.filterDataImportance != 0.0f && fi.isHanging && int64_t(last) > 0 && world.isLive(last)
        && !world.collidesWith(last, in.filterData))
    {
        out.edgeObjectLost = true;
        out.edgeObjectLostImportance = 1.0f;
        if (!buffer.isEmpty())
        {
            for (uint32_t i = 0; i < held; ++i)
            {
                Edge& e = buffer.edges[(buffer.oldest + i) % EdgeBuffer::kCapacity];
                if (e.shapeId == last)
                    e.quality = -1.0f;
            }
            buffer.removeOldEdgesBelow(0.0f);
        }
    }

    const bool usePatches = fi.edgeRequested && fi.nearestPatchesImportance != 0.0f;
    const bool useBuffer = fi.edgeRequested && !buffer.isEmpty();
    // With no source of edges the update stops here, and the smoothed velocity keeps its value
    // until a later update gets past this point.
    if (!usePatches && !useBuffer && in.holdActionEdgesImportance[0] == 0.0f)
        return;

    // The chest's velocity smoothed over about 0.3 T.
    const QMP::Vector3 c = hmfb.chestMotion.velocity;
    if (T > 0.0f)
    {
        const float k = dt / (0.3f * T);
        // Close to exp(-k) but cheap, and between 0 and 1 for any positive dt, so a long step
        // cannot overshoot. With T = 1 and dt = 0.03, k is 0.1 and f about 0.905.
        const float f = 1.0f / (1.0f + k + 0.5f * k * k);
        d.smoothedChestVelocity = noW(c + (d.smoothedChestVelocity - c) * f);
    }
    else
        d.smoothedChestVelocity = noW(c);

    DetectionStep step{d, in, hmfb, network, world, {}, {}};
    // A default edge has quality -1. Starting at 0 means that an edge must score above zero to be
    // chosen.
    step.best.quality = 0.0f;
    step.bodyPoint = noW(hmfb.chestMotion.position + d.smoothedChestVelocity * (0.2f * T));

    const int32_t numPatches = std::clamp(fi.nearestPatches.numPatches, 0, 3);
    if (usePatches && numPatches > 0)
        for (int32_t i = 0; i < numPatches; ++i)
            step.scorePatch(fi.nearestPatches.patches[i]);

    // The count is read again instead of using `held`, since scorePatch may have added edges in
    // the meantime.
    if (fi.edgeRequested && !buffer.isEmpty())
        for (uint32_t i = 0; i < std::min<uint32_t>(buffer.count, EdgeBuffer::kCapacity); ++i)
        {
            Edge& e = buffer.edges[(buffer.oldest + i) % EdgeBuffer::kCapacity];
            // Without the reset, scoreEdge would take the last update's quality as a weight and
            // multiply it down further on each pass.
            e.quality = 0.0f;
            step.scoreAlong(e, step.bodyPoint);
            if (e.quality > step.best.quality)
                step.best = e;
        }

    // The game's edges up to the last one offered; one above quality 1 is
    // taken as it stands and beats every scored edge.
    int32_t lastOffered = -1;
    for (int32_t k = 9; k >= 0 && lastOffered < 0; --k)
        if (in.holdActionEdgesImportance[k] != 0.0f)
            lastOffered = k;
    for (int32_t j = 0; j <= lastOffered; ++j)
    {
        Edge e = in.holdActionEdges[j];
        e.point = projectOnEdge(e, hmfb.chestTM.translation);
        // A quality from just above 0 up to 1 acts as the game's weight: 0.5 on an edge within
        // reach stays 0.5. Zero or less is scored afresh.
        if (e.quality <= 1.0f)
            step.score(e, QMP::Vector3());
        if (e.quality > step.best.quality)
            step.best = e;
    }

    const Edge& best = step.best;
    // An edge without an object needs only a positive quality; one with an object must also exceed
    // the minimum.
    if (best.quality > 0.0f && (best.quality > in.params.values[kMinQuality] || best.shapeId == Edge::kNoShape))
    {
        out.edge = best;
        out.edgeImportance = 1.0f;
        // Kept for the next update, which checks whether this object still collides with the
        // character.
        d.lastEdgeShapeId = best.shapeId;
        LookRequest look;
        look.target = best.point;
        look.requestAxis = {1.0f, 1.0f, 1.0f, 0.0f};
        look.urgency = 6.0f / T;
        look.requestFactorA = 1.0f;
        look.requestFactorB = 0.0f;
        look.requestFactorC = 0.7f;
        out.lookRequest = look;
        out.lookRequestImportance = 1.0f;
    }
}

// --- grab ------------------------------------------------------------------

void edgeToObjectFrame(Edge& e, const GrabWorld& world)
{
    // The signed test catches the all-ones value for no object. Such edges, and those whose object
    // has no moving frame, stay in world space.
    if (int64_t(e.shapeId) < 0 || e.shapeId == 0)
        return;
    QMP::Matrix34 frame;
    if (!world.movingFrame(e.shapeId, frame))
        return;
    // Rows are the object's axes: R^T v is the dot product with each.
    auto intoFrame = [&](const QMP::Vector3& v) {
        return QMP::Vector3(v.dot(frame.xAxis), v.dot(frame.yAxis), v.dot(frame.zAxis));
    };
    // Positions have the origin removed before they are rotated; the edge and the normals are
    // directions and are only rotated.
    e.corner = intoFrame(e.corner - frame.translation);
    e.point = intoFrame(e.point - frame.translation);
    e.edge = intoFrame(e.edge);
    e.upNormal = intoFrame(e.upNormal);
    e.outNormal = intoFrame(e.outNormal);
}

void edgeToWorldFrame(Edge& e, const GrabWorld& world)
{
    // The early returns must match those of edgeToObjectFrame. An edge left in world space there
    // would otherwise be transformed here.
    if (int64_t(e.shapeId) < 0 || e.shapeId == 0)
        return;
    QMP::Matrix34 frame;
    if (!world.movingFrame(e.shapeId, frame))
        return;
    auto outOfFrame = [&](const QMP::Vector3& v) {
        return noW(frame.xAxis * v.x + frame.yAxis * v.y + frame.zAxis * v.z);
    };
    e.corner = noW(outOfFrame(e.corner) + frame.translation);
    e.point = noW(outOfFrame(e.point) + frame.translation);
    e.edge = outOfFrame(e.edge);
    e.upNormal = outOfFrame(e.upNormal);
    e.outNormal = outOfFrame(e.outNormal);
}

void startGrab(GrabData& d, const MyNetworkData& network)
{
    d.edgeRequested = false;
    d.grabAllowed = false;
    d.edgeBlocked = false;
    // Starts on the supported side. The timer falls at twice real time, so grabbing waits a little
    // over 0.125 s without support, provided the limit is at least 0.25.
    d.supportTimer = 0.25f;
    d.hangDirection = {1.0f, 0.0f, 0.0f, 0.0f};
    d.turnedAwayTime = 0.0f;
    d.restTime = 0.0f;
    d.holdTime = 0.0f;
    // Forces a floor probe for the first detected edge, even if it equals the one still stored.
    d.edgeUnchecked = true;
    d.edgeIsNew = true;
    d.maxArmLength = largestArmLength(network);
}

namespace {

// The end constraint and hold timer of a hold control. A control nobody
// sends, or one whose longest hold is not above 0, asks for no hold: nothing
// is passed on, so the arms are never handed a hold that ends before it
// starts.
void passOnHold(const GrabControl& control, float controlImportance, GrabOutputs& out)
{
    if (controlImportance == 0.0f || !(control.maxHoldTime > 0.0f))
        return;
    // The copy below takes the leading bytes of the control as an end constraint. A field placed
    // ahead of minHoldTime would break that, and this check stops the build.
    static_assert(offsetof(GrabControl, minHoldTime) == sizeof(EndConstraintControl));
    std::memcpy(static_cast<void*>(&out.endConstraint), &control, sizeof(EndConstraintControl));
    out.endConstraintImportance = 1.0f;
    out.holdTimer = {control.minHoldTime, control.maxHoldTime, control.releasePause};
    out.holdTimerImportance = 1.0f;
}

// The references and hand data shared by reach and hold. updateGrab fills in holdingArms and
// handPosition before it calls either one.
struct GrabStep
{
    GrabData& d;
    const GrabInputs& in;
    const GrabFeedbackInputs& fi;
    const HazardManagementFeedbackInputs& hmfb;
    const MyNetworkData& network;
    const GrabWorld& world;
    GrabOutputs& out;
    float dt;
    int32_t holdingArms = 0;
    QMP::Vector3 handPosition;

    // An edge without an object passes, since there is no registration it could have lost.
    bool hasUnregisteredObject(const Edge& e) const { return edgeHasObject(e) && !isRegisteredObject(e, world); }

    const GrabControl& controlFor(const Edge& e, float& outImportance) const
    {
        if (e.gameIndex < 0)
        {
            outImportance = in.detectedControlImportance;
            return in.detectedControl;
        }
        outImportance = in.gameControlImportance;
        return in.gameControl;
    }

    void reach(Edge& A, const Edge& B);
    void hold(Edge& A, Edge& B);
};

// Runs while no hand holds. A is the edge in world space, for output; B is the same edge in its
// object's frame, for storing. The floor probe runs when the edge changes, and its answer is
// reused from d.edgeBlocked until then.
void GrabStep::reach(Edge& A, const Edge& B)
{
    const float g = network.gravityMagnitude;
    d.edgeRequested = in.detectedControlImportance != 0.0f && !in.ignoreEnableConditions;
    if (in.detectedEdgeImportance > 0.0f)
    {
        if (hasUnregisteredObject(A))
            return;
        out.edge = A;
        out.edgeImportance = 1.0f;
        d.edgeIsNew = true;

        // Floor just beyond the edge: a ledge over a floor is no ledge.
        if (A.gameIndex < 0 && (d.edgeUnchecked || !Edge::isSameEdge(B, d.edge)))
        {
            bool blocked = false;
            const GrabControl& probe = in.detectedControl;
            if (g != 0.0f && probe.probeLength != 0.0f)
            {
                const QMP::Vector3 from =
                    fi.hazardImportance > 0.0f ? projectOnEdge(A, fi.hazard.position) : A.point;
                const QMP::Vector3 origin = noW(from + A.outNormal * probe.probeOffset);
                QMP::Vector3 normal;
                if (world.probeFloor(origin, network.gravityDirection, probe.probeLength, normal))
                {
                    const float c = clampf(normal.dot(network.upDirection), -1.0f, 1.0f);
                    // Floor flatter than the limit blocks the edge. With maxFloorSlope at 0.5 the
                    // cosine is 0.878: level floor gives c = 1 and blocks, while a 40 degree slope
                    // gives 0.766 and does not.
                    blocked = c > std::cos(probe.maxFloorSlope);
                }
            }
            d.edgeBlocked = blocked;
            d.edgeUnchecked = false;
        }
        out.edgeBlocked = d.edgeBlocked;
        out.edgeBlockedImportance = 1.0f;
        // Stored after the comparison above, which needs the previous edge.
        d.edge = B;
        float importance = 0.0f;
        const GrabControl& control = controlFor(A, importance);
        passOnHold(control, importance, out);
    }
    d.isHanging = false;
    d.turnedAwayTime = 0.0f;
    out.spineStrengthScale = 4.0f;
    out.spineStrengthScaleImportance = 1.0f;
}

// Runs while at least one hand holds. It refreshes the stored edge, tracks hanging and turning
// away, and then requests a body rotation, a pull and a look target. Its early returns come before
// the edge output, so no hold is passed on in those cases.
void GrabStep::hold(Edge& A, Edge& B)
{
    const float T = network.timeScale;
    const float L = network.lengthScale;
    const QMP::Vector3& up = network.upDirection;
    const QMP::Vector3 chest = hmfb.chestTM.translation;
    const QMP::Vector3 pelvis = hmfb.pelvisTM.translation;
    const QMP::Vector3 Z = hmfb.chestTM.zAxis;

    if (hasUnregisteredObject(A) || in.detectedEdgeObjectLost)
        return;

    // The stored edge kept in step with its object or with the game's copy.
    if (int64_t(A.shapeId) < 0)
    {
        const Edge& D = d.edge;
        // How far along the stored edge the hands were aimed. The fresh copy gets its point at the
        // same distance, so the grip does not slide when the game updates the edge.
        const float t = (D.point - D.corner).dot(normalise(D.edge));
        // B must run the same way as the stored edge, or t would be counted from the wrong end.
        if (D.edge.dot(B.edge) < 0.0f)
            reverseEdge(B);
        B.point = noW(B.corner + normalise(B.edge) * t);
        B.gameIndex = D.gameIndex;
        d.edge = B;
    }
    else
    {
        // A game edge that now belongs to another object is no longer the one being held.
        if (in.detectedEdgeImportance > 0.0f && A.gameIndex >= 0 && A.shapeId != d.edge.shapeId)
            return;
        if (hasUnregisteredObject(d.edge))
            return;
    }

    Edge E = d.edge;
    edgeToWorldFrame(E, world);
    // Game edges may carry a quality above 1; the output stays within 0 to 1.
    E.quality = clampf(E.quality, 0.0f, 1.0f);
    orientEdge(E, Z);

    bool turnedAway = false;
    if (network.gravityMagnitude != 0.0f)
    {
        // orientEdge made the edge run along out x up, so its cross product with the up normal
        // points against the out normal, into the wall.
        const QMP::Vector3 hangCandidate = normalise(horizontal(E.edge.cross(E.upNormal), up));
        const QMP::Vector3 facing =
            normalise(horizontal((hmfb.chestTM.xAxis + hmfb.pelvisTM.xAxis) * 0.5f, up));
        const float spineUp = normalise(chest - pelvis).dot(up);
        // Hanging starts with the grab point more than 0.3 L above the chest and the spine within
        // about 41 degrees of upright. It ends only when the spine leans further and a leg has
        // support, so swinging alone does not end it. The wall direction is fixed at the start.
        if (!d.isHanging)
        {
            d.isHanging = (E.point - chest).dot(up) > 0.3f * L && spineUp > 0.75f;
            if (d.isHanging)
                d.hangDirection = hangCandidate;
        }
        else if (spineUp <= 0.75f && fi.anyLegSupported)
        {
            d.isHanging = false;
            d.turnedAwayTime = 0.0f;
        }
        if (d.isHanging)
        {
            out.isHanging = true;
            out.isHangingImportance = 1.0f;
            // Below -0.5 the body faces more than 120 degrees away from the wall. Turning back
            // past that resets the time at once.
            d.turnedAwayTime = facing.dot(d.hangDirection) < -0.5f ? d.turnedAwayTime + dt : 0.0f;
            turnedAway = d.turnedAwayTime > in.turnAwayLimit;
        }
    }
    out.turnedAway = E.isLedge && turnedAway;
    out.turnedAwayImportance = 1.0f;

    // With both hands on, the grab point goes between them, once.
    if (d.edgeIsNew && holdingArms >= 2)
    {
        E.point = projectOnEdge(E, handPosition);
        // E is in world space here, so the stored copy has to be converted back into the object's
        // frame. reach sets edgeIsNew again for the next grab.
        d.edge = E;
        edgeToObjectFrame(d.edge, world);
        d.edgeIsNew = false;
    }
    out.edge = E;
    out.edgeImportance = 1.0f;
    float importance = 0.0f;
    const GrabControl& control = controlFor(E, importance);
    passOnHold(control, importance, out);
    out.swingAmount = 0.0f;
    out.swingAmountImportance = 1.0f;

    // Turn the upper body toward the wall.
    const QMP::Vector3 up2 = normalise(up + E.outNormal * 0.5f);
    const QMP::Vector3 f = normalise(horizontal(-normalise(E.edge), up));
    QMP::Matrix34 desired;
    // With f against the edge, this x axis points toward the wall. It is the same chest axis that
    // serves as the facing direction above.
    desired.xAxis = normalise(up2.cross(f));
    desired.yAxis = up2;
    desired.zAxis = f;
    desired.translation = {};
    QMP::Quat qd = desired.toQuat();
    QMP::Quat qc = hmfb.chestTM.toQuat();
    // The turn that takes the present chest orientation to the desired one.
    const QMP::Quat r = qd * qc.conjugate();
    RotationRequest rotation(rotationVectorOf(r), T);
    rotation.requestAxis = {1.0f, 1.0f, 1.0f, 0.0f};
    rotation.urgency = control.rotationUrgency;
    rotation.requestFactorA = control.rotationStrength;
    rotation.requestFactorB = control.rotationBlend;
    out.bodyRotation = rotation;
    out.bodyRotationImportance = 1.0f;

    // Pull the body in toward the hands.
    const QMP::Vector3 dv = handPosition - fi.centreOfShoulders;
    const float len = dv.magnitude();
    const QMP::Vector3 pull = len > 0.0f ? noW(dv * (1.0f / len)) : QMP::Vector3(1.0f, 0.0f, 0.0f);
    const float pullFraction = in.aliveParams.values[0];
    // Asks for the distance beyond a shortened arm. With an arm of 0.7, a pull fraction of 0.2 and
    // hands 0.66 away, the target is 0.56 and the request 0.1 toward the hands. Closer than that
    // it turns negative and pushes away.
    TranslationRequest translation(noW(pull * (len - d.maxArmLength * (1.0f - pullFraction))), T);
    translation.requestAxis = {1.0f, 1.0f, 1.0f, 0.0f};
    out.bodyTranslation = translation;
    out.bodyTranslationImportance = 1.0f;

    // Look toward the hands while pulling, later swung from down the spine.
    const GrabControl& timing = d.edge.shapeId == Edge::kNoShape ? in.gameControl : in.detectedControl;
    // With a fraction of 0.5 and a longest hold of 4, pulling lasts for the first 2 of holdTime.
    const float phaseEnd = in.holdPhaseFraction * timing.maxHoldTime;
    const bool pulling = d.holdTime <= phaseEnd;
    const QMP::Vector3 V = pulling ? pull : normalise(pelvis - chest);
    const float angle = pulling ? 1.22173f : 1.13446f;
    const float zUp = Z.dot(up);
    // The sign of zUp and the order of the blend below both flip between the phases, so the weight
    // of `away` is 0.5 + zUp, limited to 0 to 1, in both. At zUp = 0.2 it is 0.7.
    const float t = clampf(pulling ? zUp : -zUp, -0.5f, 0.5f) + 0.5f;
    QMP::Quat q;
    q.forRotation(V, Z);
    const QMP::Vector3 axis = normalise(rotationVectorOf(q));
    const QMP::Quat q1 = quatOfRotationVector(axis * angle);
    const QMP::Vector3 toward = q1.rotateVector(V);
    const QMP::Vector3 away = q1.conjugate().rotateVector(V);
    const QMP::Vector3 dir =
        pulling ? normalise(toward + (away - toward) * t) : normalise(away + (toward - away) * t);
    LookRequest look;
    look.target = noW(chest + dir * L);
    look.requestAxis = {1.0f, 1.0f, 1.0f, 0.0f};
    look.urgency = 8.0f / T;
    look.requestFactorA = 1.5f;
    look.requestFactorB = 0.5f;
    look.requestFactorC = 1.0f;
    out.lookRequest = look;
    out.lookRequestImportance = 1.0f;
}

} // namespace

// Updates the timers and counts the holding arms, decides whether grabbing is allowed, then picks
// the edge and calls reach or hold. The arm count is output even when grabbing is refused.
void updateGrab(GrabData& d, const GrabInputs& in, const GrabFeedbackInputs& fi,
                const HazardManagementFeedbackInputs& hmfb, const MyNetworkData& network, const GrabWorld& world,
                GrabOutputs& out, float dt)
{
    const float T = network.timeScale;
    const float L = network.lengthScale;
    const float g = network.gravityMagnitude;
    const QMP::Vector3& up = network.upDirection;
    const float* C = in.enableConditions.values;
    GrabStep step{d, in, fi, hmfb, network, world, out, dt, 0, {}};

    d.edgeRequested = false;

    // Signed support timer: grabbing waits until support has been lost a
    // while.
    bool unsupported = true;
    if (g != 0.0f)
    {
        // Support is lost twice as fast as it is regained. From a limit of 0.1 it takes just over
        // 0.05 s without support to go negative, and up to 0.1 s with support to come back.
        d.supportTimer += hmfb.supportAmount > C[kSupportThreshold] ? dt : -2.0f * dt;
        const float limit = C[kSupportTimerLimit];
        d.supportTimer = std::max(-limit, std::min(limit, d.supportTimer));
        unsupported = d.supportTimer < 0.0f;
    }

    // Holding arms and their hands' mean position.
    QMP::Vector3 handSum;
    for (uint32_t i = 0; i < std::min(network.numArms, 2u); ++i)
        if (fi.armIsConstrained[i])
        {
            ++step.holdingArms;
            handSum = handSum + fi.armEndTM[i].translation;
        }
    const int32_t n = step.holdingArms;
    step.handPosition = n > 0 ? noW(handSum * (1.0f / float(n))) : QMP::Vector3();
    out.numHoldingArms = int16_t(n);
    out.numHoldingArmsImportance = 1.0f;
    d.numHoldingArms = int16_t(n);
    // Runs on while either hand holds, so changing hands does not restart it.
    d.holdTime = n > 0 ? d.holdTime + dt : 0.0f;
    const bool holding = n > 0;

    // Without gravity, or with the enable conditions ignored, grabbing is always allowed.
    bool allowed = true;
    if (!in.ignoreEnableConditions && g != 0.0f)
    {
        const QMP::Vector3 spine = normalise(hmfb.chestTM.translation - hmfb.pelvisTM.translation);
        // The angle between the spine and the horizontal. The absolute value makes hanging head
        // down count like standing upright.
        const float elevation = std::fabs(grabArcSine(spine.dot(up)));
        out.upDirection = noW(up);
        out.upDirectionImportance = 1.0f;
        const bool lowerBodyLying =
            fi.lowerBodyFrameImportance > 0.0f
            && std::acos(clampf(fi.lowerBodyFrame.transform.zAxis.dot(up), -1.0f, 1.0f)) < C[kLyingElevation];
        const QMP::Vector3 v = hmfb.bodyDynamicState.getVelocity();
        const QMP::Vector3 w = hmfb.bodyDynamicState.getAngularVelocity();
        bool moving;
        // Two tests, so that a grab is not dropped by the motion it causes. Once grabbing, only a
        // fast fall or a fast spin counts as moving; before that, vertical speed in either
        // direction does.
        if (d.grabAllowed || holding)
            moving = v.dot(up) < -C[kMaxFallSpeed] * L / T || w.magnitude() > 1.0f / T;
        else
            moving = std::fabs(v.dot(up)) > C[kMinVerticalSpeed] * L / T;
        if (!moving && (elevation < C[kLyingElevation] || lowerBodyLying))
            d.restTime += dt;
        else
            d.restTime -= dt;
        // The cap lies at twice the 0.3 T limit below. After a long rest, the body must be active
        // for 0.3 T before grabbing is allowed again.
        d.restTime = clampf(d.restTime, 0.0f, 0.6f * T);
        allowed = unsupported && d.restTime <= 0.3f * T;
    }
    d.grabAllowed = allowed;
    if (!allowed)
        return;

    // A predicted chest impact on the edge's upper face vetoes the grab.
    if (in.detectedEdgeImportance > 0.0f && fi.hazardImportance > 0.0f)
    {
        const Edge& E = in.detectedEdge;
        const QMP::Vector3& u = E.upNormal;
        const QMP::Vector3 m = (E.upNormal + E.outNormal) * -0.5f;
        // The direction within the upper face that leads away from the edge, against the out
        // normal.
        const QMP::Vector3 w = normalise(m - u * u.dot(m));
        const QMP::Vector3 h = fi.hazard.position - E.point;
        // True when the impact lies within 0.1 L of the upper face's plane and more than 0.4 L in
        // from the edge, so the chest would land on top.
        if (std::fabs(h.dot(u)) < 0.1f * L && h.dot(w) > 0.4f * L)
            return;
    }

    // The edge: this step's detected one, or the game's copy of the held
    // game edge. A stored index outside the game's list names no edge.
    Edge A = in.detectedEdge;
    Edge B = in.detectedEdge;
    const int32_t k = d.edge.gameIndex;
    if (holding && (in.detectedEdgeImportance == 0.0f || in.detectedEdge.gameIndex == k) && k >= 0)
    {
        // The range test must come first, because k indexes the list in the second one.
        if (k > 9 || in.holdActionEdgesImportance[k] == 0.0f)
            return;
        A = B = in.holdActionEdges[k];
    }
    if (in.detectedEdgeImportance > 0.0f)
    {
        // The edges are oriented before B is converted, because the chest axis is in world space.
        orientEdge(A, hmfb.chestTM.zAxis);
        orientEdge(B, hmfb.chestTM.zAxis);
        edgeToObjectFrame(B, world);
    }

    if (holding)
        step.hold(A, B);
    else
        step.reach(A, B);
}

void feedbackGrab(const GrabData& d, const GrabInputs& in, const GrabWorld& world, GrabFeedbackOutputs& out)
{
    out.numHoldingArms = d.numHoldingArms;
    // Full progress once a hand holds; before that, the quality of the detected edge stands in for
    // it.
    out.grabProgress = d.numHoldingArms != 0          ? 1.0f
                       : in.detectedEdgeImportance > 0.0f ? in.detectedEdge.quality
                                                          : 0.0f;
    out.holdTime = d.holdTime;
    Edge e = d.edge;
    // Works on a copy, so the stored edge stays in its object's frame.
    edgeToWorldFrame(e, world);
    out.edgeOutNormal = noW(e.outNormal);
    out.edgeRequested = d.edgeRequested;
    out.edgeOutNormalImportance = 1.0f;
    out.grabProgressImportance = 1.0f;
    out.holdTimeImportance = 1.0f;
    out.numHoldingArmsImportance = 1.0f;
    out.edgeRequestedImportance = 1.0f;
}

} // namespace QMBipedBehaviours
