/*
 * Steps grab detection and the grab itself against hand-built inputs and a scripted world, and
 * checks which edge is chosen and what the arms, spine and gaze are told. Each half has a fixture
 * holding its data, inputs, feedback and outputs. A test builds the fixture, which runs the start
 * function, then edits the fields it cares about and calls run(). The outputs are cleared before
 * each step but the data is kept, so a second run() sees what the first one left.
 */
#include "QMBipedBehaviours/Network/Blocks.h"
#include "QMBipedBehaviours/Grab/GrabLogic.h"
#include "QMBipedBehaviours/Network/Modules.h"
#include "BipedTestHelpers.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <set>

using namespace QMBipedBehaviours;
using QMP::Vector3;
using somatratest::finite;
using somatratest::kDt;

namespace {

// Both ids fit in 32 bits, so their high word is 0; a wider id has a test of its own further down.
constexpr uint64_t kBox = 0x10001000;
constexpr uint64_t kOtherBox = 0x20002000;

// Registered shapes by id; a scripted floor probe.
class FakeWorld final : public GrabWorld
{
public:
    bool isRegistered(uint64_t id) const override { return registered.count(id) != 0; }
    // Live means the same as registered here, so no test can have a shape that is known but dead.
    bool isLive(uint64_t id) const override { return isRegistered(id); }
    // The filter words are ignored and the set alone decides. Tests that send no filter data leave
    // the set empty and still get their edges.
    bool collidesWith(uint64_t id, const uint32_t (&)[4]) const override { return collides.count(id) != 0; }
    // No shape reports a moving frame, and the matrix is left untouched.
    bool movingFrame(uint64_t, QMP::Matrix34&) const override { return false; }
    bool probeFloor(const Vector3& origin, const Vector3& direction, float length, Vector3& outNormal) const override
    {
        // The ray is recorded before the hit is decided, so a test can check the count and the ray
        // of a probe that finds nothing.
        ++probes;
        lastOrigin = origin;
        lastDirection = direction;
        lastLength = length;
        // On a miss outNormal keeps the caller's value, so the result must be tested before the
        // normal is read.
        if (!floorHit)
            return false;
        outNormal = floorNormal;
        return true;
    }

    std::set<uint64_t> registered;
    std::set<uint64_t> collides;
    bool floorHit = false;
    Vector3 floorNormal{0.0f, 1.0f, 0.0f};
    // The probe is const in the interface, so the records it writes have to be mutable.
    mutable int probes = 0;
    mutable Vector3 lastOrigin;
    mutable Vector3 lastDirection;
    mutable float lastLength = 0.0f;
};

// Unit scales, gravity down y, two arms of 0.6 and 0.65 m.
std::unique_ptr<MyNetworkData> grabNetwork()
{
    auto n = std::make_unique<MyNetworkData>();
    // With all scales at 1, the lengths, times and masses written in the tests are used as they
    // stand.
    n->timeScale = 1.0f;
    n->lengthScale = 1.0f;
    n->massScale = 1.0f;
    n->gravityDirection = {0.0f, -1.0f, 0.0f};
    n->upDirection = {0.0f, 1.0f, 0.0f};
    n->gravityMagnitude = 10.0f;
    n->numArms = 2;
    // The lengths differ so that a score shows which arm sets the reach: the scoring test's 1.1 x
    // 0.65 = 0.715 m comes from the longer one.
    n->chainLengths[0] = 0.6f;
    n->chainLengths[1] = 0.65f;
    return n;
}

// The chest 1.4 m up, the pelvis 0.4 m under it, unturned and still.
HazardManagementFeedbackInputs standingHazardInputs()
{
    HazardManagementFeedbackInputs h;
    h.chestTM.translation = {0.0f, 1.4f, 0.0f};
    h.pelvisTM.translation = {0.0f, 1.0f, 0.0f};
    // The chest's position is given twice, in its frame and in its motion, and the two must agree.
    h.chestMotion.position = h.chestTM.translation;
    return h;
}

// minQuality is the one limit that tests vary: 0 admits a weak edge, a measured quality tests the
// boundary itself, and 2 lies above the game edge's 1.5.
GrabDetectionParams detectionParams(float minQuality)
{
    GrabDetectionParams p;
    p.values[kMaxChestDistance] = 5.0f;
    p.values[kMinEdgeLength] = 0.1f;
    p.values[kMinEdgeAngle] = 0.5f;
    p.values[kMaxTiltAngle] = 1.0f;
    p.values[kMinMass] = 1.0f;
    p.values[kMinVolume] = 0.001f;
    p.values[kMinQuality] = minQuality;
    return p;
}

// The corner of a box whose faces look up, along +x and along +z.
Environment::Patch grabbableCorner(uint64_t id, const Vector3& corner, bool isStatic, float mass)
{
    Environment::Patch p;
    p.reset();
    // The id is split into two signed words, low word first. For 0x00007f1234567890, A holds
    // 0x34567890 and B holds 0x7f12.
    p.objectIdA = int32_t(uint32_t(id));
    p.objectIdB = int32_t(uint32_t(id >> 32));
    // The corner is the box's maximum in all three axes, so the body of the box lies towards -x,
    // -y and -z, behind the faces.
    p.boundsMin = corner - Vector3(2.0f, 2.0f, 4.0f); // 16 m^3
    p.boundsMax = corner;
    p.corner = corner;
    p.knots[0] = {0.0f, 1.0f, 0.0f};
    p.knots[1] = {1.0f, 0.0f, 0.0f};
    p.knots[2] = {0.0f, 0.0f, 1.0f};
    p.edgeLengths[0] = p.edgeLengths[1] = p.edgeLengths[2] = 1.0f;
    p.type = Environment::kPatchCorner;
    p.mass = mass;
    // Static or moving is told through this flag. With it false the mass scales the edge's quality
    // and the edge is not remembered.
    p.requireGeometryMatch = isStatic;
    return p;
}

// A level edge along +z with its upper face behind it (-x).
Edge levelEdge(const Vector3& point)
{
    Edge e;
    // The edge is 1 m long and starts half a metre before the point, so the grab point is its
    // middle.
    e.corner = point - Vector3(0.0f, 0.0f, 0.5f);
    e.edge = {0.0f, 0.0f, 1.0f};
    e.upNormal = {0.0f, 1.0f, 0.0f};
    // With one face up and one along +x, the bisector of the normals leans 45 degrees from up. Its
    // cosine, sqrt(0.5), is what the tests give to tiltFactor.
    e.outNormal = {1.0f, 0.0f, 0.0f};
    e.point = point;
    // A preset quality; the scoring tests set it to 0 first, so that what they read afterwards
    // comes from scoreEdge.
    e.quality = 0.9f;
    e.isLedge = true;
    return e;
}

// All that a detection step reads and writes. The data lives as long as the fixture, so tests that
// compare two situations build a fixture for each.
struct Detection
{
    std::unique_ptr<MyNetworkData> network = grabNetwork();
    HazardManagementFeedbackInputs hmfb = standingHazardInputs();
    std::unique_ptr<GrabDetectionData> data = std::make_unique<GrabDetectionData>();
    std::unique_ptr<GrabDetectionInputs> in = std::make_unique<GrabDetectionInputs>();
    std::unique_ptr<GrabDetectionFeedbackInputs> fi = std::make_unique<GrabDetectionFeedbackInputs>();
    std::unique_ptr<GrabDetectionOutputs> out = std::make_unique<GrabDetectionOutputs>();
    FakeWorld world;

    explicit Detection(float minQuality = 0.1f)
    {
        // Starting happens in the constructor, before a test writes to the data; a later start
        // could undo a value such as a preset smoothedChestVelocity.
        startGrabDetection(*data, *network);
        in->params = detectionParams(minQuality);
        in->paramsImportance = 1.0f;
    }
    // Appends a patch and also raises the edge request. A test that wants patches without a
    // request must clear edgeRequested after this call.
    void offer(const Environment::Patch& p)
    {
        NearestPatches& n = fi->nearestPatches;
        n.patches[n.numPatches++] = p;
        fi->nearestPatchesImportance = 1.0f;
        fi->edgeRequested = true;
    }
    // The outputs are cleared first, so an importance of 1 afterwards was set by this step and not
    // left from an earlier one.
    void run()
    {
        *out = GrabDetectionOutputs{};
        updateGrabDetection(*data, *in, *fi, hmfb, *network, world, *out, kDt);
    }
};

// The small share of the score that depends on tilt: 1 for a cosine of 1, falling to 0.999 at the
// limit. For c = sqrt(0.5) and maxTilt = 1, cmax is 0.5403, the fraction is 0.1668 / 0.4597 =
// 0.363 and the factor is 0.999363. maxTilt must not be 0, as the divisor would be 0 too.
float tiltFactor(float c, float maxTilt)
{
    const float cmax = std::cos(maxTilt);
    return 0.999f + 0.001f * (c - cmax) / (1.0f - cmax);
}

} // namespace

// --- scoring ---------------------------------------------------------------

TEST(GrabDetection, ScoreEdgeByHowSoonTheChestComesWithinReach)
{
    struct Case
    {
        const char* name;
        Vector3 chestVelocity;
        // The two non-zero values lie on 1 - t/3 with t in seconds: 3 m at 2 m/s takes 1.5 s and
        // gives 0.5, and at 4 m/s 0.75 s gives 0.75.
        float quality; // before the tilt factor
    };
    // The grab point 3 m ahead; reach is 1.1 x 0.65 m.
    const Case cases[] = {
        {"closest at t = 1.5 T", {2.0f, 0.0f, 0.0f}, 0.5f},
        {"closest at t = 0.75 T", {4.0f, 0.0f, 0.0f}, 0.75f},
        {"moving away", {-2.0f, 0.0f, 0.0f}, 0.0f},
        {"still", {0.0f, 0.0f, 0.0f}, 0.0f},
        {"passes too far to the side", {2.0f, 0.0f, 1.0f}, 0.0f},
    };
    // In the sideways case the chest is nearest at t = 6/5 = 1.2 s. It is then 0.6 m short and 1.2
    // m to the side, 1.34 m away and outside the reach of 0.715 m.
    for (const Case& c : cases)
    {
        Detection d;
        // Written straight into the data, so the score is tested apart from the smoothing that a
        // full detection step does.
        d.data->smoothedChestVelocity = c.chestVelocity;
        Edge e = levelEdge(d.hmfb.chestTM.translation + Vector3(3.0f, 0.0f, 0.0f));
        e.quality = 0.0f;
        scoreEdge(e, *d.data, d.in->params, d.hmfb, *d.network, Vector3());
        EXPECT_NEAR(e.quality, c.quality * tiltFactor(std::sqrt(0.5f), 1.0f), 1e-5f) << c.name;
    }
}

TEST(GrabDetection, ScoreEdgeRejectsShortBluntFarAndTiltedEdges)
{
    Detection d;
    // The point is sqrt(0.09 + 0.04) = 0.36 m from the chest, already within reach, so it scores
    // in full although the chest is still.
    const Edge reachable = levelEdge(d.hmfb.chestTM.translation + Vector3(0.3f, 0.2f, 0.0f));
    Edge e = reachable;
    e.quality = 0.0f;
    scoreEdge(e, *d.data, d.in->params, d.hmfb, *d.network, Vector3());
    // This baseline must score, or the zeros below would prove nothing: each case spoils one
    // property of this same edge.
    EXPECT_NEAR(e.quality, tiltFactor(std::sqrt(0.5f), 1.0f), 1e-6f);

    struct Case
    {
        const char* name;
        void (*change)(Edge&);
    };
    // The first three cases against their limits: a length of 0.05 under 0.1, normals about 0.2
    // rad apart under 0.5, and a point 6.3 m away over 5.
    const Case cases[] = {
        {"shorter than minEdgeLength", [](Edge& x) { x.edge = {0.0f, 0.0f, 0.05f}; }},
        {"faces nearly parallel", [](Edge& x) { x.outNormal = {0.2f, 0.98f, 0.0f}; }},
        {"beyond maxChestDistance", [](Edge& x) { x.point = x.point + Vector3(6.0f, 0.0f, 0.0f); }},
        {"tilted past maxTiltAngle", [](Edge& x) {
             // The faces still meet at a right angle, so only the tilt can fail: the bisector
             // points down and out, cosine -0.707, below cos(1) = 0.540.
             x.upNormal = {1.0f, 0.0f, 0.0f};
             x.outNormal = {0.0f, -1.0f, 0.0f};
         }},
    };
    for (const Case& c : cases)
    {
        Edge x = reachable;
        x.quality = 0.0f;
        c.change(x);
        scoreEdge(x, *d.data, d.in->params, d.hmfb, *d.network, Vector3());
        EXPECT_EQ(x.quality, 0.0f) << c.name;
    }
}

TEST(GrabDetection, HalfTheMassHalvesAMovingObjectsEdge)
{
    float quality[2] = {};
    const float masses[2] = {100.0f, 50.0f};
    for (int i = 0; i < 2; ++i)
    {
        // A new fixture for each mass, so nothing kept from the heavier object can help the
        // lighter one.
        Detection d;
        d.world.registered = {kBox};
        d.offer(grabbableCorner(kBox, {0.3f, 1.5f, 0.0f}, false, masses[i]));
        d.run();
        ASSERT_EQ(d.out->edgeImportance, 1.0f);
        quality[i] = d.out->edge.quality;
        EXPECT_TRUE(d.data->edgeBuffer.isEmpty()) << "moving objects are not remembered";
    }
    // At 100 kg the mass takes nothing off and only the tilt factor is left; at 50 kg half of that
    // remains.
    EXPECT_NEAR(quality[0], tiltFactor(std::sqrt(0.5f), 1.0f), 1e-6f);
    EXPECT_NEAR(quality[1], 0.5f * quality[0], 1e-6f);
}

TEST(GrabDetection, OfEqualEdgesTheFirstFoundStaysBest)
{
    // The corner's first two edges (along +x, then +z) score alike.
    Detection d;
    d.world.registered = {kBox, kOtherBox};
    d.offer(grabbableCorner(kBox, {0.3f, 1.5f, 0.0f}, true, 1e8f));
    // This corner is 0.37 m from the chest, also within reach, so it ties with the first box. A
    // later edge must be strictly better to replace the best.
    d.offer(grabbableCorner(kOtherBox, {0.3f, 1.5f, 0.2f}, true, 1e8f));
    d.run();
    ASSERT_EQ(d.out->edgeImportance, 1.0f);
    EXPECT_EQ(d.out->edge.shapeId, kBox);
    // The shape id shows the order between patches; the direction shows the order within one
    // patch, +x before +z.
    EXPECT_FLOAT_EQ(d.out->edge.edge.x, 1.0f);
    EXPECT_FLOAT_EQ(d.out->edge.edge.z, 0.0f);
    EXPECT_TRUE(d.out->edge.isLedge);
}

TEST(GrabDetection, AStaticEdgeExactlyAtMinQualityIsNeitherRememberedNorOutput)
{
    const Environment::Patch corner = grabbableCorner(kBox, {0.3f, 1.5f, 0.0f}, true, 1e8f);
    float quality = 0.0f;
    {
        // The first pass measures the quality with no minimum in the way. Using the measured float
        // as the next minimum makes the two exactly equal, which a rounded constant might not.
        Detection d(0.0f);
        d.world.registered = {kBox};
        d.offer(corner);
        d.run();
        quality = d.out->edge.quality;
        ASSERT_GT(quality, 0.0f);
        EXPECT_EQ(d.data->edgeBuffer.size(), 1u);
    }
    // Same corner, with the minimum equal to its quality: the comparison is strict, so equality
    // fails both for the memory and for the output.
    Detection d(quality);
    d.world.registered = {kBox};
    d.offer(corner);
    d.run();
    EXPECT_EQ(d.out->edgeImportance, 0.0f);
    EXPECT_TRUE(d.data->edgeBuffer.isEmpty());
}

TEST(GrabDetection, PatchesOfUnregisteredOrExcludedObjectsGiveNothing)
{
    Detection d;
    d.offer(grabbableCorner(kBox, {0.3f, 1.5f, 0.0f}, true, 1e8f));
    d.run();
    EXPECT_EQ(d.out->edgeImportance, 0.0f) << "not registered";

    Detection e;
    e.world.registered = {kBox};
    Environment::Patch p = grabbableCorner(kBox, {0.3f, 1.5f, 0.0f}, true, 1e8f);
    // The object is registered this time, so the flag alone is what excludes the patch.
    p.extraFlag = true;
    e.offer(p);
    e.run();
    EXPECT_EQ(e.out->edgeImportance, 0.0f) << "excluded";
}

TEST(GrabDetection, AShapeIdAboveThirtyTwoBitsIsKeptWhole)
{
    const uint64_t high = 0x00007f1234567890ull;
    Detection d;
    d.world.registered = {high};
    d.offer(grabbableCorner(high, {0.3f, 1.5f, 0.0f}, true, 1e8f));
    d.run();
    ASSERT_EQ(d.out->edgeImportance, 1.0f);
    EXPECT_EQ(d.out->edge.shapeId, high);
    EXPECT_EQ(d.data->lastEdgeShapeId, high);

    // A registered shape that shares only the low word is another shape.
    Detection e;
    // A lookup that dropped the high word would find 0x34567890 here and wrongly accept the patch.
    e.world.registered = {high & 0xffffffffull};
    e.offer(grabbableCorner(high, {0.3f, 1.5f, 0.0f}, true, 1e8f));
    e.run();
    EXPECT_EQ(e.out->edgeImportance, 0.0f);
}

TEST(GrabDetection, AGameEdgeAboveQualityOneWithoutObjectIsOutputAsItStands)
{
    // The minimum of 2 is above the edge's 1.5, and no shape is registered. The game's edge comes
    // through all the same, with its quality unchanged.
    Detection d(2.0f);
    Edge game = levelEdge({3.0f, 2.0f, 0.0f});
    // The edge runs from z = -1 to z = 1, so the chest at z = 0 projects onto its middle.
    game.corner = {3.0f, 2.0f, -1.0f};
    game.edge = {0.0f, 0.0f, 2.0f};
    game.quality = 1.5f;
    game.gameIndex = 0;
    d.in->holdActionEdges[0] = game;
    d.in->holdActionEdgesImportance[0] = 1.0f;
    d.run();
    ASSERT_EQ(d.out->edgeImportance, 1.0f);
    EXPECT_EQ(d.out->edge.quality, 1.5f);
    EXPECT_EQ(d.out->edge.gameIndex, 0);
    // The grab point moves to the projection of the chest.
    EXPECT_FLOAT_EQ(d.out->edge.point.z, 0.0f);
    EXPECT_FLOAT_EQ(d.out->edge.point.x, 3.0f);
    EXPECT_EQ(d.out->lookRequestImportance, 1.0f);
    EXPECT_FLOAT_EQ(d.out->lookRequest.urgency, 6.0f);
}

TEST(GrabDetection, WithoutRequestOrGameEdgeNothingChanges)
{
    Detection d;
    d.world.registered = {kBox};
    d.offer(grabbableCorner(kBox, {0.3f, 1.5f, 0.0f}, true, 1e8f));
    // Cleared after offer(), which had set it. The patch itself is good, so its absence from the
    // output is due to the missing request.
    d.fi->edgeRequested = false;
    d.hmfb.chestMotion.velocity = {1.0f, 0.0f, 0.0f};
    d.run();
    EXPECT_EQ(d.out->edgeImportance, 0.0f);
    // The chest moves at 1 m/s, so a zero here shows that the step ended before it smoothed the
    // velocity.
    EXPECT_EQ(d.data->smoothedChestVelocity.x, 0.0f);
}

TEST(GrabDetection, AHeldObjectThatStopsCollidingIsReportedAndForgotten)
{
    Detection d;
    d.world.registered = {kBox};
    d.world.collides = {kBox};
    d.offer(grabbableCorner(kBox, {0.3f, 1.5f, 0.0f}, true, 1e8f));
    // Sending the filter data brings the collision filter into play, so the box must now be in
    // both sets to give an edge.
    d.in->filterDataImportance = 1.0f;
    d.run();
    ASSERT_EQ(d.data->edgeBuffer.size(), 1u);
    EXPECT_EQ(d.out->edgeObjectLostImportance, 0.0f);

    d.fi->isHanging = true;
    // The box stays registered and its patch stays offered; only the filter result changes, so the
    // loss is put down to that.
    d.world.collides.clear();
    d.run();
    EXPECT_TRUE(d.out->edgeObjectLost);
    EXPECT_EQ(d.out->edgeObjectLostImportance, 1.0f);
    EXPECT_TRUE(d.data->edgeBuffer.isEmpty());
    EXPECT_EQ(d.out->edgeImportance, 0.0f) << "its patch no longer passes the filter";
}

// --- grab --------------------------------------------------------------------

namespace {

// The two controls built from this differ in hold time and tolerance, so an output of 4 and 0.1 or
// of 7 and 0.3 tells which one was used.
GrabControl holdControl(float maxHoldTime, float tolerance)
{
    GrabControl c;
    c.distanceTolerances[0] = tolerance;
    c.minHoldTime = 0.1f;
    c.maxHoldTime = maxHoldTime;
    c.releasePause = 0.5f;
    c.probeOffset = 0.2f;
    c.probeLength = 1.0f;
    c.maxFloorSlope = 0.5f;
    c.rotationUrgency = 3.0f;
    return c;
}

// The grab step on its own, with no detection run before it. Its enable conditions are real ones,
// so tests about other rules switch them off with ignoreEnableConditions.
struct Grabbing
{
    std::unique_ptr<MyNetworkData> network = grabNetwork();
    HazardManagementFeedbackInputs hmfb = standingHazardInputs();
    std::unique_ptr<GrabData> data = std::make_unique<GrabData>();
    std::unique_ptr<GrabInputs> in = std::make_unique<GrabInputs>();
    std::unique_ptr<GrabFeedbackInputs> fi = std::make_unique<GrabFeedbackInputs>();
    std::unique_ptr<GrabOutputs> out = std::make_unique<GrabOutputs>();
    FakeWorld world;

    Grabbing()
    {
        startGrab(*data, *network);
        in->enableConditions.values[kLyingElevation] = 0.5f;
        in->enableConditions.values[kMinVerticalSpeed] = 0.5f;
        in->enableConditions.values[kMaxFallSpeed] = 5.0f;
        in->enableConditions.values[kSupportThreshold] = 0.5f;
        in->enableConditions.values[kSupportTimerLimit] = 1.0f;
        in->enableConditionsImportance = 1.0f;
        in->detectedControl = holdControl(4.0f, 0.1f);
        in->detectedControlImportance = 1.0f;
        in->gameControl = holdControl(7.0f, 0.3f);
        in->gameControlImportance = 1.0f;
        in->turnAwayLimit = 1.0f;
        in->holdPhaseFraction = 0.5f;
    }
    // Presents an edge as detection would. That only offers it; tests of a held edge also set
    // data->edge and report a constrained arm with its end at the grab point.
    void detect(const Edge& e)
    {
        in->detectedEdge = e;
        in->detectedEdgeImportance = 1.0f;
    }
    void run()
    {
        *out = GrabOutputs{};
        updateGrab(*data, *in, *fi, hmfb, *network, world, *out, kDt);
    }
};

} // namespace

TEST(Grab, WithoutGravityGrabbingIsAlwaysAllowed)
{
    Grabbing g;
    g.network->gravityMagnitude = 0.0f;
    // Full support in both halves, so gravity is the only difference between the grab that is
    // allowed and the one that is not.
    g.hmfb.supportAmount = 1.0f;
    g.run();
    EXPECT_TRUE(g.data->grabAllowed);
    // The support timer still has the value it counts down from, so it played no part in the
    // decision.
    EXPECT_EQ(g.data->supportTimer, 0.25f);
    EXPECT_EQ(g.out->upDirectionImportance, 0.0f);

    // With gravity, a supported body may not grab.
    Grabbing s;
    s.hmfb.supportAmount = 1.0f;
    s.run();
    EXPECT_FALSE(s.data->grabAllowed);
    EXPECT_EQ(s.out->upDirectionImportance, 1.0f);
}

TEST(Grab, GrabbingWaitsForSupportToBeLostAWhile)
{
    Grabbing g;
    g.hmfb.supportAmount = 0.0f;
    int steps = 0;
    // The bound ends the loop if grabbing is never allowed. With steps of 1/60 s, for example, the
    // timer loses 0.0333 each time: 0.233 after seven steps, 0.267 after eight.
    while (!g.data->grabAllowed && steps < 100)
    {
        g.run();
        ++steps;
    }
    // 0.25 s at twice the rate: the timer turns negative on the 8th step.
    EXPECT_EQ(steps, 8);
}

TEST(Grab, APredictedImpactOnTheEdgesUpperFaceVetoesTheGrab)
{
    struct Case
    {
        const char* name;
        Vector3 offset; // of the impact from the grab point
        bool vetoed;
    };
    // The upper face lies towards -x, so a negative x offset is a distance in from the edge. 0.5 m
    // in vetoes and 0.3 m does not; 0.05 m above still counts as on the face, 0.2 m does not.
    const Case cases[] = {
        {"on the upper face, well in", {-0.5f, 0.05f, 0.0f}, true},
        {"on the upper face, near the edge", {-0.3f, 0.0f, 0.0f}, false},
        {"above the upper face", {-0.5f, 0.2f, 0.0f}, false},
    };
    for (const Case& c : cases)
    {
        Grabbing g;
        g.in->ignoreEnableConditions = true;
        const Edge e = levelEdge({0.3f, 1.8f, 0.0f});
        g.detect(e);
        g.fi->hazard.position = e.point + c.offset;
        g.fi->hazardImportance = 1.0f;
        g.run();
        // Still allowed in all cases: the veto withholds the edge from the outputs and leaves the
        // permission alone.
        EXPECT_TRUE(g.data->grabAllowed) << c.name;
        EXPECT_EQ(g.out->edgeImportance, c.vetoed ? 0.0f : 1.0f) << c.name;
    }
}

TEST(Grab, AFloorProbeBeyondTheEdgeBlocksItWhenTheFloorIsFlatEnough)
{
    struct Case
    {
        const char* name;
        bool hit;
        Vector3 normal;
        bool blocked;
    };
    // The second normal leans 60 degrees from up, too steep to stand on, so a floor that is hit
    // need not block the edge.
    const Case cases[] = {
        {"flat floor", true, {0.0f, 1.0f, 0.0f}, true},
        {"steeper than maxFloorSlope", true, {0.866f, 0.5f, 0.0f}, false},
        {"nothing below", false, {0.0f, 1.0f, 0.0f}, false},
    };
    for (const Case& c : cases)
    {
        Grabbing g;
        g.in->ignoreEnableConditions = true;
        const Edge e = levelEdge({0.3f, 1.8f, 0.0f});
        g.detect(e);
        g.world.floorHit = c.hit;
        g.world.floorNormal = c.normal;
        g.run();
        ASSERT_EQ(g.world.probes, 1) << c.name;
        // The probe starts probeOffset beyond the edge along its outward normal, 0.3 + 0.2 = 0.5,
        // at the edge's own height, and goes straight down.
        EXPECT_FLOAT_EQ(g.world.lastOrigin.x, 0.5f) << c.name;
        EXPECT_FLOAT_EQ(g.world.lastOrigin.y, 1.8f) << c.name;
        EXPECT_FLOAT_EQ(g.world.lastDirection.y, -1.0f) << c.name;
        EXPECT_EQ(g.world.lastLength, 1.0f) << c.name;
        EXPECT_EQ(g.out->edgeBlocked, c.blocked) << c.name;
        // Sent with full importance even when the answer is false, so a clear edge is reported
        // too.
        EXPECT_EQ(g.out->edgeBlockedImportance, 1.0f) << c.name;
        EXPECT_FALSE(g.data->edgeUnchecked) << c.name;

        // The same edge is not probed again; the result stays.
        g.run();
        EXPECT_EQ(g.world.probes, 1) << c.name;
        EXPECT_EQ(g.out->edgeBlocked, c.blocked) << c.name;
    }
}

TEST(Grab, AGameEdgeIsNeverProbedAndHoldsByTheGamesControl)
{
    struct Case
    {
        int16_t gameIndex;
        int probes;
        float maxHoldTime;
        float tolerance;
    };
    const Case cases[] = {{-1, 1, 4.0f, 0.1f}, {2, 0, 7.0f, 0.3f}};
    for (const Case& c : cases)
    {
        Grabbing g;
        g.in->ignoreEnableConditions = true;
        Edge e = levelEdge({0.3f, 1.8f, 0.0f});
        e.gameIndex = c.gameIndex;
        g.detect(e);
        // The floor is there to be hit, so the zero count for the game's edge means that no probe
        // was made. For the detected edge the flat floor blocks it, yet the hold still goes out in
        // this step.
        g.world.floorHit = true;
        g.run();
        EXPECT_EQ(g.world.probes, c.probes) << c.gameIndex;
        ASSERT_EQ(g.out->holdTimerImportance, 1.0f) << c.gameIndex;
        EXPECT_EQ(g.out->holdTimer.maxHoldTime, c.maxHoldTime) << c.gameIndex;
        ASSERT_EQ(g.out->endConstraintImportance, 1.0f) << c.gameIndex;
        EXPECT_EQ(g.out->endConstraint.limits[0], c.tolerance) << c.gameIndex;
        EXPECT_EQ(g.out->spineStrengthScale, 4.0f) << c.gameIndex;
    }
}

TEST(Grab, AControlWithoutAMaximumHoldTimePassesNoHoldOn)
{
    struct Case
    {
        const char* name;
        float maxHoldTime;
        float importance;
    };
    const Case cases[] = {{"zero maxHoldTime", 0.0f, 1.0f}, {"control not sent", 4.0f, 0.0f}};
    for (const Case& c : cases)
    {
        Grabbing g;
        g.in->ignoreEnableConditions = true;
        g.in->detectedControl.maxHoldTime = c.maxHoldTime;
        g.in->detectedControlImportance = c.importance;
        g.detect(levelEdge({0.3f, 1.8f, 0.0f}));
        g.run();
        // The edge still reaches the arms; only the constraint and the hold timer are withheld.
        EXPECT_EQ(g.out->edgeImportance, 1.0f) << c.name;
        EXPECT_EQ(g.out->endConstraintImportance, 0.0f) << c.name;
        EXPECT_EQ(g.out->holdTimerImportance, 0.0f) << c.name;
    }
}

TEST(Grab, HangingNeedsTheEdgeAboveTheChestAndTheSpineUpright)
{
    struct Case
    {
        float heightAboveChest; // of the grab point, lengthScale
        float spineUp;          // cosine of the spine from up
        bool hanging;
    };
    // The cases sit just either side of 0.3 for the height and 0.75 for the cosine, and each
    // failing case misses one of the two.
    const Case cases[] = {
        {0.31f, 0.76f, true}, {0.29f, 0.76f, false}, {0.31f, 0.74f, false}, {0.5f, 0.9f, true}};
    for (const Case& c : cases)
    {
        Grabbing g;
        g.in->ignoreEnableConditions = true;
        const Vector3 chest = g.hmfb.chestTM.translation;
        // The sine that goes with spineUp, so the spine direction has unit length and the pelvis
        // stays 0.4 m from the chest at any lean.
        const float side = std::sqrt(1.0f - c.spineUp * c.spineUp);
        g.hmfb.pelvisTM.translation = chest - Vector3(side, c.spineUp, 0.0f) * 0.4f;
        const Edge e = levelEdge(chest + Vector3(0.3f, c.heightAboveChest, 0.0f));
        g.detect(e);
        g.data->edge = e;
        g.fi->armIsConstrained[0] = true;
        g.fi->armEndTM[0].translation = e.point;
        g.run();
        EXPECT_EQ(g.data->isHanging, c.hanging) << c.heightAboveChest << " " << c.spineUp;
        EXPECT_EQ(g.out->isHanging, c.hanging) << c.heightAboveChest << " " << c.spineUp;
        EXPECT_EQ(g.out->numHoldingArms, 1);
        EXPECT_EQ(g.out->edgeImportance, 1.0f);
        EXPECT_EQ(g.out->bodyRotationImportance, 1.0f);
        EXPECT_TRUE(finite(g.out->bodyRotation.request));
        EXPECT_TRUE(finite(g.out->lookRequest.target));
    }
}

TEST(Grab, AHeldGameEdgeFollowsTheGamesCopy)
{
    Grabbing g;
    g.in->ignoreEnableConditions = true;
    Edge held = levelEdge({0.3f, 1.8f, 0.0f});
    held.gameIndex = 3;
    g.data->edge = held;
    g.fi->armIsConstrained[1] = true;
    g.fi->armEndTM[1].translation = held.point;

    // Withdrawn by the game: nothing reaches the arms.
    g.run();
    EXPECT_EQ(g.out->edgeImportance, 0.0f);
    EXPECT_EQ(g.out->endConstraintImportance, 0.0f);

    // Offered again, moved up: the grab point keeps its distance from the
    // corner, and the hold comes from the game's control.
    Edge moved = held;
    moved.corner = moved.corner + Vector3(0.0f, 0.1f, 0.0f);
    // The game's point is put on the corner on purpose. The held one was 0.5 m along the edge, so
    // z = 0 below shows that this distance was kept; taking the game's point would give -0.5.
    moved.point = moved.corner;
    g.in->holdActionEdges[3] = moved;
    g.in->holdActionEdgesImportance[3] = 1.0f;
    g.run();
    ASSERT_EQ(g.out->edgeImportance, 1.0f);
    EXPECT_NEAR(g.out->edge.point.y, 1.9f, 1e-6f);
    EXPECT_NEAR(g.out->edge.point.z, 0.0f, 1e-6f);
    EXPECT_EQ(g.out->edge.gameIndex, 3);
    EXPECT_EQ(g.out->holdTimer.maxHoldTime, 7.0f);
}

TEST(Grab, AClearedDetectedControlLooksWithoutDividingByItsHoldTime)
{
    Grabbing g;
    g.in->ignoreEnableConditions = true;
    g.in->detectedControl = GrabControl{};
    g.in->detectedControlImportance = 0.0f;
    const Edge e = levelEdge({0.3f, 1.8f, 0.0f});
    g.detect(e);
    g.data->edge = e;
    // The held and the detected edge share one registered shape, so both belong to a known object
    // and the hold goes on through two steps.
    g.data->edge.shapeId = kBox;
    g.world.registered = {kBox};
    g.in->detectedEdge.shapeId = kBox;
    g.fi->armIsConstrained[0] = true;
    g.fi->armEndTM[0].translation = e.point;
    g.run();
    g.run();
    EXPECT_EQ(g.out->endConstraintImportance, 0.0f);
    EXPECT_EQ(g.out->lookRequestImportance, 1.0f);
    // A division by a zero hold time would surface here as an infinite or undefined target.
    EXPECT_TRUE(finite(g.out->lookRequest.target));
    EXPECT_TRUE(finite(g.out->bodyTranslation.request));
}

TEST(Grab, FeedbackReportsProgressAndTheRequest)
{
    Grabbing g;
    g.detect(levelEdge({0.3f, 1.8f, 0.0f}));
    g.in->detectedEdge.quality = 0.4f;
    auto fo = std::make_unique<GrabFeedbackOutputs>();
    // Feedback is worked out from the data and inputs directly, with no grab step before it. While
    // no arm holds, progress is the detected edge's quality, 0.4; with both arms holding it is 1.
    feedbackGrab(*g.data, *g.in, g.world, *fo);
    EXPECT_FLOAT_EQ(fo->grabProgress, 0.4f);
    g.data->numHoldingArms = 2;
    feedbackGrab(*g.data, *g.in, g.world, *fo);
    EXPECT_FLOAT_EQ(fo->grabProgress, 1.0f);
    EXPECT_EQ(fo->numHoldingArms, 2);
    EXPECT_EQ(fo->edgeRequestedImportance, 1.0f);
}
