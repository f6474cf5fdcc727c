#include "QMBipedBehaviours/Network/Blocks.h"
#include "QMBipedBehaviours/Limbs/BraceDynamic.h"
#include "QMBipedBehaviours/Environment/EnvironmentPatch.h"
#include "QMBipedBehaviours/Grab/GrabEdges.h"

#include "SR/EnvironmentProbe.h"
#include "BipedTestHelpers.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

using namespace QMBipedBehaviours;
using namespace QMBipedBehaviours::Environment;
using QMP::Vector3;
using somatratest::expectNear;

// The top face (y = 1) of a 2 m box centred on the origin.
Patch unitTopFace()
{
    Patch p;
    p.reset();
    p.boundsMin = {-1, -1, -1};
    p.boundsMax = {1, 1, 1};
    p.corner = {0, 1, 0};
    p.knots[0] = {0, 1, 0};
    p.type = kPatchFace;
    p.mass = 10.0f;
    return p;
}

// The (+x, +y, +z) corner of the same box, faces x, y, z.
Patch unitBoxCorner()
{
    Patch p = unitTopFace();
    p.corner = {1, 1, 1};
    p.knots[0] = {1, 0, 0};
    p.knots[1] = {0, 1, 0};
    p.knots[2] = {0, 0, 1};
    p.edgeCount = 3;
    p.type = kPatchCorner;
    return p;
}

TEST(EnvironmentPatch, SpinningPatchReturnsToItsPoseAfterOneTurn)
{
    Patch p = unitBoxCorner();
    p.centre = {0, 0, 0};
    p.angularVelocity = {0, 6.2831853f, 0};
    p.nearestPoint = {1, 0.5f, 1};
    const Patch start = p;
    for (int i = 0; i < 60; ++i)
        p.update(1.0f / 60.0f);
    expectNear(p.corner, start.corner, 1e-4f);
    expectNear(p.nearestPoint, start.nearestPoint, 1e-4f);
    for (int k = 0; k < 3; ++k)
        expectNear(p.knots[k], start.knots[k], 1e-4f);
    // Half a turn puts the corner on the other side.
    for (int i = 0; i < 30; ++i)
        p.update(1.0f / 60.0f);
    expectNear(p.corner, {-1, 1, -1}, 1e-4f);
}

TEST(EnvironmentPatch, UpdateWithoutSpinOnlyTranslates)
{
    Patch p = unitBoxCorner();
    p.velocity = {1, 0, 0};
    p.acceleration = {0, -10, 0};
    p.update(0.5f);
    // The new velocity (1, -5, 0) moves everything by (0.5, -2.5, 0).
    expectNear(p.velocity, {1, -5, 0});
    expectNear(p.centre, {0.5f, -2.5f, 0});
    expectNear(p.corner, {1.5f, -1.5f, 1});
    expectNear(p.boundsMax, {1.5f, -1.5f, 1});
    expectNear(p.knots[0], {1, 0, 0});
}

TEST(EnvironmentPatch, InitialiseAndReset)
{
    Patch p = unitBoxCorner();
    p.initialise();
    EXPECT_EQ(p.boundsMin.x, 3.4028235e38f);
    EXPECT_EQ(p.boundsMax.z, -3.4028235e38f);
    EXPECT_EQ(p.objectIdA, -1);
    EXPECT_EQ(p.type, kPatchCorner); // the geometry stays
    EXPECT_EQ(p.mass, 10.0f);
    p.reset();
    EXPECT_EQ(p.type, kPatchNone);
    EXPECT_EQ(p.knots[2].z, 0.0f);
}

TEST(EnvironmentPatch, FaceAndEdgeTables)
{
    Patch corner = unitBoxCorner();
    EXPECT_EQ(corner.getPreviousFaceIndex(0), 2);
    EXPECT_EQ(corner.getFaceIndex(1), 1);
    Patch ball;
    ball.makeBall({1, 2, 3}, 0.5f, {0, 0, 1}, 2.0f, 7, 8);
    EXPECT_EQ(ball.getPreviousFaceIndex(0), -1);
    EXPECT_EQ(ball.getFaceIndex(0), -1);
    expectNear(ball.boundsMin, {0.5f, 1.5f, 2.5f});
    EXPECT_EQ(ball.type, kPatchBall);
    Vector3 directions[3];
    EXPECT_EQ(unitTopFace().getEdgeDirections(directions), 0);
    Patch bar = unitTopFace();
    bar.type = kPatchBar;
    bar.knots[0] = {0, 0, 2};
    ASSERT_EQ(bar.getEdgeDirections(directions), 1);
    expectNear(directions[0], {0, 0, 1});
    // Corner edges: face j's normal crossed with the previous face's.
    ASSERT_EQ(corner.getEdgeDirections(directions), 3);
    expectNear(directions[0], Vector3{1, 0, 0}.cross({0, 0, 1}));
    expectNear(directions[1], Vector3{0, 1, 0}.cross({1, 0, 0}));
    // A stored type outside the table runs no loop.
    Patch bad = corner;
    bad.type = 99;
    EXPECT_EQ(bad.getPreviousFaceIndex(0), -1);
    bad.update(0.1f);
}

TEST(EnvironmentPatch, PointVelocities)
{
    Patch p = unitTopFace();
    p.velocity = {1, 0, 0};
    p.angularVelocity = {0, 0, 1};
    expectNear(p.getPointVelocity({0, 1, 0}), {0, 0, 0});
    // Over t <= 0.01 the instantaneous velocity.
    expectNear(p.getAveragePointVelocity({0, 1, 0}, 0.01f), {0, 0, 0});
    // A quarter turn about z in pi/2 s carries (0, 1, 0) to (-1, 0, 0), plus
    // the drift.
    const float t = 1.5707963f;
    expectNear(p.getAveragePointVelocity({0, 1, 0}, t), (Vector3{-1, 0, 0} + Vector3{t, 0, 0} - Vector3{0, 1, 0}) * (1 / t),
               1e-5f);
}

TEST(EnvironmentPatch, LocalFormRoundTrip)
{
    Patch p = unitBoxCorner();
    p.nearestPoint = {1, 0.2f, 0.3f};
    QMP::Quat q;
    q.setYRotation(0.7f);
    const QMP::Matrix34 frame = QMP::Matrix34::createFromQuat(q, {3, -1, 2});
    StoredPatch stored;
    p.toLocal(frame, stored);
    Patch back;
    back.reset();
    back.fromLocal(frame, stored);
    expectNear(back.corner, p.corner, 1e-5f);
    expectNear(back.nearestPoint, p.nearestPoint, 1e-5f);
    for (int k = 0; k < 3; ++k)
        expectNear(back.knots[k], p.knots[k], 1e-5f);
    EXPECT_EQ(back.type, kPatchCorner);
}

TEST(EnvironmentPatch, SamePieceAndMatching)
{
    Patch a = unitTopFace();
    a.objectIdA = 1;
    a.objectIdB = 2;
    Patch b = a;
    b.objectIdB = 3;
    StoredPatch sa, sb;
    a.toLocal(QMP::Matrix34::identity(), sa);
    b.toLocal(QMP::Matrix34::identity(), sb);
    EXPECT_FALSE(isSamePiece(a, b, sa, sb, 0.1f)); // coinciding, other object
    b.objectIdB = 2;
    EXPECT_TRUE(isSamePiece(a, b, sa, sb, 0.1f));
    // With geometry required, a face 0.5 higher is another piece; the same
    // plane with a far corner is the same one.
    a.requireGeometryMatch = true;
    StoredPatch higher = sb;
    higher.corner = {0, 1.5f, 0};
    EXPECT_FALSE(isSamePiece(a, b, sa, higher, 0.1f));
    StoredPatch along = sb;
    along.corner = {5, 1.0f, 5};
    EXPECT_TRUE(isSamePiece(a, b, sa, along, 0.1f));
    // Comparisons are strict.
    StoredPatch edgeOfTolerance = sb;
    edgeOfTolerance.corner = {0, 1.25f, 0};
    EXPECT_FALSE(matchesWithin(sa, edgeOfTolerance, 0.25f));
}

TEST(EnvironmentPatch, Scoring)
{
    PatchScoreCriteria criteria;
    criteria.minMass = 1.0f;
    criteria.maxSize = 1.0f;
    criteria.velocityWeight = 1.0f;
    criteria.distanceWeight = 0.5f;
    criteria.trackedIdA = 4;
    criteria.trackedIdB = 5;
    criteria.trackedBonus = 10.0f;
    criteria.decayRate = 1.0f;
    Patch p = unitTopFace();
    p.centre = {2, 0, 0};
    p.velocity = {0, 3, 0};
    float previous = 100.0f;
    p.mass = 0.5f;
    EXPECT_EQ(scorePatch(criteria, p, 0.1f, previous), 0.0f);
    p.mass = 2.0f;
    EXPECT_FLOAT_EQ(scorePatch(criteria, p, 0.1f, previous), 9.0f - 2.0f);
    EXPECT_EQ(previous, 100.0f);
    // A box whose half extents sum past three times the size scores 0.
    Patch big = p;
    big.boundsMax = {2.1f, 1, 1};
    EXPECT_EQ(scorePatch(criteria, big, 0.1f, previous), 0.0f);
    // The tracked object keeps a decaying memory of its score.
    p.objectIdA = 4;
    p.objectIdB = 5;
    EXPECT_FLOAT_EQ(scorePatch(criteria, p, 0.25f, previous), 80.0f);
    EXPECT_FLOAT_EQ(previous, 80.0f);
}

SR::EnvironmentProbeHit boxHit(const Vector3& contact)
{
    SR::EnvironmentProbeHit hit;
    hit.m_type = SR::EnvironmentProbeHit::kBox;
    hit.m_a = {1, 0, 0};
    hit.m_b = {0, 1, 0};
    hit.m_c = {0, 0, 1};
    hit.m_d = {0, 0, 0};
    hit.m_e = {1, 2, 3};
    hit.m_contactPoint = contact;
    return hit;
}

TEST(EnvironmentPatch, BuildFromProbedBox)
{
    Patch p;
    p.reset();
    // Nearest the +y face (2.5 - 2 beats the others), on the +x, +y, -z side:
    // the walk starts at y, and the odd sign swaps the last two.
    p.buildFromProbeResult(boxHit({0.5f, 2.5f, -1.0f}), 1.0f, 1.0f);
    EXPECT_EQ(p.type, kPatchCorner);
    EXPECT_EQ(p.edgeCount, 3);
    expectNear(p.corner, {1, 2, -3});
    expectNear(p.knots[0], {0, 1, 0});
    expectNear(p.knots[1], {1, 0, 0});
    expectNear(p.knots[2], {0, 0, -1});
    // Walking y, z, x the lengths are 2h of the next axis (6, 2, 4); the
    // swap exchanges the first two.
    EXPECT_EQ(p.edgeLengths[0], 2.0f);
    EXPECT_EQ(p.edgeLengths[1], 6.0f);
    EXPECT_EQ(p.edgeLengths[2], 4.0f);
    expectNear(p.nearestPoint, {0.5f, 2.5f, -1.0f});
}

TEST(EnvironmentPatch, BuildFromProbedTriangleCorner)
{
    // A triangle (wound about its normal +y) whose edges 0 (T0-T1) and 1
    // (T1-T2) fold down sharply and whose edge 2 is flat: a corner at T1.
    // The walk starts at edge 1 (nearest the contact), meets the flat edge 2
    // between the two sharp ones and swaps them.
    SR::EnvironmentProbeHit hit;
    hit.m_type = SR::EnvironmentProbeHit::kTriangle;
    hit.m_a = {0, 1, 0};
    hit.m_b = {0, 0, 0};
    hit.m_c = {0, 0, 1};
    hit.m_d = {1, 0, 0};
    hit.m_e = {-1, 0, 0};
    hit.m_f = {0.70710678f, 0, 0.70710678f};
    hit.m_g = {0, 1, 0};
    hit.m_contactPoint = {0.6f, 0, 0.35f};
    Patch p;
    p.reset();
    p.buildFromProbeResult(hit, 1.0f, 1.0f);
    EXPECT_EQ(p.type, kPatchCorner);
    EXPECT_EQ(p.edgeCount, 2);
    expectNear(p.corner, {0, 0, 1});
    expectNear(p.knots[1], {-1, 0, 0});
    expectNear(p.knots[2], {0.70710678f, 0, 0.70710678f});
    EXPECT_FLOAT_EQ(p.edgeLengths[0], 1.4142135f);
    EXPECT_FLOAT_EQ(p.edgeLengths[1], 1.0f);
    EXPECT_FLOAT_EQ(p.edgeLengths[2], 0.5f);
    expectNear(p.boundsMin, {0, 0, 0});
    expectNear(p.boundsMax, {1, 0, 1});
    // One sharp edge: the corner far back along it.
    hit.m_f = {0, 1, 0};
    p.reset();
    p.buildFromProbeResult(hit, 1.0f, 2.0f);
    EXPECT_EQ(p.type, kPatchEdge);
    expectNear(p.corner, {0, 0, -2000.0f}, 1e-2f);
}

TEST(PatchSweep, NearestPointOnAFace)
{
    Patch p = unitTopFace();
    Vector3 edges[3];
    getRawEdgeDirections(p, edges);
    Vector3 out;
    EXPECT_EQ(findNearestPoint(p, out, edges, {0.3f, 2.0f, 0.2f}, false), 1);
    expectNear(out, {0.3f, 1.0f, 0.2f});
    EXPECT_EQ(findNearestPoint(p, out, edges, {0.3f, 0.0f, 0.2f}, false), 0);
    expectNear(out, {0.3f, 0.0f, 0.2f});
    EXPECT_EQ(findNearestPoint(p, out, edges, {0.3f, 0.0f, 0.2f}, true), 0);
    expectNear(out, {0.3f, 1.0f, 0.2f});
    // Within bounds: a query beside the box is clamped into it.
    EXPECT_EQ(findNearestPointInBounds(p, out, {3.0f, 2.0f, 0.0f}, false), -1);
    expectNear(out, {1.0f, 1.0f, 0.0f});
}

TEST(PatchSweep, SolveGapTime)
{
    float target = 0.0f;
    EXPECT_FLOAT_EQ(solveGapTime(1, 1, 0, target), 1.00001f);
    // Closing past the target already: the target drops to the gap.
    target = 2.0f;
    EXPECT_EQ(solveGapTime(1, 1, 0, target), 0.0f);
    EXPECT_EQ(target, 1.0f);
    // Moving apart never closes.
    target = 0.0f;
    EXPECT_EQ(solveGapTime(1, -1, -1, target), -1.0f);
    // Pure acceleration: 1 = t^2 / 2.
    target = 1e-5f;
    EXPECT_NEAR(solveGapTime(1, 0, 2, target), 1.0f, 1e-5f);
}

TEST(PatchSweep, BoundsTimesOfImpact)
{
    Patch p = unitTopFace();
    SweptSphere s;
    s.sphereRadius = 0.5f;
    s.horizon = 10.0f;
    s.position = {0.2f, 0.3f, 0};
    EXPECT_EQ(boundsTimeOfImpact(p, s, true), 0.0f);
    // From x = 5 at 1 m/s a 0.5 m sphere meets the 1 m half extent at t = 3.5.
    s.position = {5, 0, 0};
    s.velocity = {-1, 0, 0};
    EXPECT_NEAR(boundsTimeOfImpact(p, s, true), 3.5f, 1e-3f);
    float entry = 0, exit = 0;
    ASSERT_TRUE(boundsImpactInterval(p, s, entry, exit));
    EXPECT_NEAR(entry, 3.5f, 1e-3f);
    EXPECT_NEAR(exit, 6.5f, 1e-3f);
    EXPECT_TRUE(mayTouchBounds(p, s));
    // Passing above the box: rejected cheaply and by the axis walk.
    s.position = {5, 3, 0};
    EXPECT_FALSE(mayTouchBounds(p, s));
    EXPECT_EQ(boundsTimeOfImpact(p, s, true), -1.0f);
}

TEST(PatchSweep, RotatingFrame)
{
    Patch p = unitTopFace();
    SweptSphere s;
    s.position = {3, 0, 0};
    s.velocity = {-1, 0, 0};
    s.horizon = 2.0f;
    p.angularVelocity = {0, 0.1f, 0};
    SweptSphere same = s;
    toRotatingFrame(p, same);
    expectNear(same.position, s.position, 0);
    expectNear(same.velocity, s.velocity, 0);
    // A still point seen from a box turning at 2 rad/s about y moves the
    // other way: its velocity is about -omega x p.
    p.angularVelocity = {0, 2, 0};
    SweptSphere still;
    still.position = {1, 0, 0};
    still.horizon = 0.04f;
    toRotatingFrame(p, still);
    expectNear(still.position, {1, 0, 0});
    expectNear(still.velocity, Vector3{0, -2, 0}.cross({1, 0, 0}), 2e-3f);
}

TEST(PatchSweep, SphereFallingOntoAFace)
{
    Patch p = unitTopFace();
    SweptSphere s;
    s.position = {0, 4, 0};
    s.velocity = {0, -1, 0};
    s.sphereRadius = 0.5f;
    s.horizon = 5.0f;
    SweepResult r;
    ASSERT_TRUE(sweepSphere(p, s, {0, -1, 0}, r, 1.0f, 1.0f, false));
    // 3 m to the face less the radius and a little margin.
    EXPECT_NEAR(r.contactTime, 2.5f - 1e-4f, 1e-3f);
    expectNear(r.contactNormal, {0, 1, 0});
    expectNear(r.contactPoint, {0, 1, 0}, 1e-3f);
    EXPECT_NEAR(r.approachSpeedAtContact, 1.0f, 1e-5f);
    // Moving away: no contact.
    s.velocity = {0, 1, 0};
    EXPECT_FALSE(sweepSphere(p, s, {0, -1, 0}, r, 1.0f, 1.0f, false));
}

TEST(PatchSweep, ProximityRatio)
{
    Patch p = unitTopFace();
    p.nearestPoint = {0, 1, 0};
    EXPECT_EQ(proximityRatio(p, {0, 1, 0}, {0, 5, 0}, false), 1.0f);
    EXPECT_FLOAT_EQ(proximityRatio(p, {0, 2, 0}, {0, 4, 0}, false), 1.25f);
    EXPECT_FLOAT_EQ(proximityRatio(p, {0, 2, 0}, {0, 4, 0}, true), 1.75f);
    // A point on the origin gives no 0/0.
    EXPECT_EQ(proximityRatio(p, {0, 1, 0}, {0, 1, 0}, false), 1.0f);
}

Edge edgeAt(float x, float quality = 0.5f)
{
    Edge e;
    e.corner = {x, 0, 0};
    e.quality = quality;
    return e;
}

TEST(GrabEdges, DefaultsAndSameness)
{
    const Edge e;
    EXPECT_EQ(e.edge.x, 1.0f);
    EXPECT_EQ(e.outNormal.z, 1.0f);
    EXPECT_EQ(e.shapeId, Edge::kNoShape);
    EXPECT_EQ(e.quality, -1.0f);
    EXPECT_EQ(e.gameIndex, -1);
    // Unattached: the corner counts, within 0.01 inclusive.
    Edge a = edgeAt(0), b = edgeAt(0.0075f);
    EXPECT_TRUE(Edge::isSameEdge(a, b));
    b.corner.x = 0.02f;
    EXPECT_FALSE(Edge::isSameEdge(a, b));
    // Attached: the same ids and edge vector, the corner 1 m away.
    // A handle whose high word alone differs is another shape.
    a.shapeId = b.shapeId = 0x0000000400000003ull;
    b.corner.x = 1.0f;
    EXPECT_TRUE(Edge::isSameEdge(a, b));
    b.shapeId = 0x0000000500000003ull;
    EXPECT_FALSE(Edge::isSameEdge(a, b));
}

TEST(GrabEdges, BufferKeepsTheLastFour)
{
    EdgeBuffer buffer{};
    EXPECT_TRUE(buffer.isEmpty());
    for (int i = 0; i < 5; ++i)
        EXPECT_TRUE(buffer.addEdge(edgeAt(float(i)), true));
    EXPECT_EQ(buffer.size(), 4u);
    for (uint32_t i = 0; i < 4; ++i)
        EXPECT_EQ(buffer.getEdge(i)->corner.x, float(i + 1));
    EXPECT_EQ(buffer.getEdge(4), nullptr);
    // A duplicate within 0.01 changes nothing.
    const EdgeBuffer before = buffer;
    EXPECT_FALSE(buffer.addEdge(edgeAt(3.005f), true));
    EXPECT_EQ(buffer.next, before.next);
    EXPECT_EQ(buffer.getEdge(0)->corner.x, 1.0f);
    EXPECT_EQ(buffer.findEdge(edgeAt(4)), 0); // slot 0 was overwritten by the fifth
}

TEST(GrabEdges, ReplaceWorstAndDropOld)
{
    EdgeBuffer buffer{};
    const float qualities[] = {0.5f, 0.2f, 0.2f, 0.9f};
    for (int i = 0; i < 4; ++i)
        buffer.addEdge(edgeAt(float(i), qualities[i]), true);
    EXPECT_TRUE(buffer.addOrReplaceWorst(edgeAt(10, 0.3f)));
    EXPECT_EQ(buffer.getEdge(1)->corner.x, 10.0f); // the older of the two 0.2s
    EXPECT_EQ(buffer.getEdge(2)->corner.x, 2.0f);
    EXPECT_EQ(buffer.size(), 4u);
    // Nothing worse than the newcomer: not stored.
    EXPECT_FALSE(buffer.addOrReplaceWorst(edgeAt(11, 0.1f)));
    // All at 1 or more: the oldest is the candidate.
    EdgeBuffer good{};
    for (int i = 0; i < 4; ++i)
        good.addEdge(edgeAt(float(i), 1.0f), true);
    EXPECT_TRUE(good.addOrReplaceWorst(edgeAt(9, 1.5f)));
    EXPECT_EQ(good.getEdge(0)->corner.x, 9.0f);

    EdgeBuffer invalid{};
    const float marks[] = {-1.0f, 0.5f, -1.0f};
    for (int i = 0; i < 3; ++i)
        invalid.addEdge(edgeAt(float(i), marks[i]), true);
    invalid.removeOldEdgesBelow(0.0f);
    EXPECT_EQ(invalid.size(), 2u);
    EXPECT_EQ(invalid.getEdge(0)->corner.x, 1.0f);
}

TEST(GrabEdges, StoredBufferWithBadCountersIsRefused)
{
    EdgeBuffer buffer{};
    buffer.addEdge(edgeAt(0), true);
    EXPECT_TRUE(EdgeBuffer::validStateBytes(reinterpret_cast<const uint8_t*>(&buffer)));
    buffer.count = 9;
    EXPECT_FALSE(EdgeBuffer::validStateBytes(reinterpret_cast<const uint8_t*>(&buffer)));
}

TEST(BraceDynamic, InitialiseAndQuadratic)
{
    BraceDynamic brace{};
    brace.initialise(2, 3, 4);
    EXPECT_EQ(brace.massC, 2.0f);
    EXPECT_EQ(brace.massA, 3.0f);
    EXPECT_EQ(brace.massB, 4.0f);
    EXPECT_EQ(brace.braceLimit, 10.0f);
    // K = 2P + A - 3D = 0 (F140): q is 0, not 0/0.
    const Vector3 n{1, 0, 0};
    brace.vectorC = {1, 0, 0};
    brace.vectorD = {-1, 0, 0};
    brace.vectorA = {-3, 0, 0};
    const float root = brace.solveQuadratic(n, 1.0f, 1.0f, 1.0f, {0, 0, 0});
    EXPECT_TRUE(std::isfinite(root));
    // A negative discriminant gives 0: alpha, gamma > 0 and beta 0.
    BraceDynamic flat{};
    flat.initialise(1, 1, 1);
    flat.vectorA = {1, 0, 0};
    flat.vectorB = {0, 0, 1};
    EXPECT_EQ(flat.solveQuadratic(n, 2.0f, 1.0f, 1.0f, {0, 0, 0}), 0.0f);
}

TEST(BraceDynamic, SolveClampsToTheReachableRange)
{
    BraceDynamic brace{};
    brace.initialise(40, 5, 10);
    // An object 1 m out along the normal closing at 2 m/s.
    brace.setPositions({0, 0, 0}, {0, 0, 0}, {1, 0, 0});
    brace.setVelocities({0, 0, 0}, {0, 0, 0}, {-2, 0, 0});
    const Vector3 n{1, 0, 0};
    const float t = brace.solve(n, {0, 0, 0});
    EXPECT_TRUE(std::isfinite(t));
    EXPECT_GE(t, 0.0f);
    EXPECT_LE(t, 0.5f); // never past the time the object arrives
    // A reach limit of 0 and a closing object: the step 5 answer
    // (rho limit - pC) / pD.
    brace.braceLimit = 0.0f;
    EXPECT_FLOAT_EQ(brace.solve(n, {0, 0, 0}), 0.5f);
    EXPECT_FLOAT_EQ(brace.massFactor(), std::sqrt(10.0f * 40.0f / (5.0f * 55.0f) + 1.0f));
    BraceDynamic light{};
    light.initialise(1, 1, 0);
    EXPECT_EQ(light.massFactor(), 1.0f);
}

} // namespace
