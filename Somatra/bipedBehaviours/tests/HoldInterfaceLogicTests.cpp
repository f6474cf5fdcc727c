/*
 * Tests how the settings of the hold and hold-action behaviours become grab controls in the
 * network's scales, and how feedback returns to the behaviour. For hold-action it also covers the
 * edge supplied by the game: its normals, its link to a physics shape through a registry handle,
 * and the list of edges that grows from call to call. The inputs and outputs are plain blocks
 * owned by the test, and a recording physics object supplies the actor and shape.
 */
#include "QMBipedBehaviours/Network/Blocks.h"
#include "QMBipedBehaviours/Grab/EdgeObjectRegistry.h"
#include "QMBipedBehaviours/Behaviours/HoldInterfaceLogic.h"

#include "platform/physics/Material.h"
#include "platform/physics/RecordingPhysics.h"
#include "platform/physics/RigidActor.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <memory>

using namespace QMBipedBehaviours;

namespace {

// No scale is 1, so a forgotten factor changes the result. Times are multiplied by 2, lengths by
// 1.5 and masses by 3; a speed gets 1.5 / 2 = 0.75.
MyNetworkData holdBody()
{
    MyNetworkData network;
    network.numArms = 2;
    network.timeScale = 2.0f;
    network.lengthScale = 1.5f;
    network.massScale = 3.0f;
    network.upDirection = QMP::Vector3(0.0f, 1.0f, 0.0f);
    return network;
}

// An edge of length 1 along +x at height 1 with its normal up, so the expected normals can be read
// off the axes. The quality alone varies between tests.
HoldActionBehaviourData edgeAlongX(float quality)
{
    HoldActionBehaviourData b;
    b.holdEnabled = true;
    b.edgeStart = QMP::Vector3(0.0f, 1.0f, 0.0f);
    b.edgeEnd = QMP::Vector3(1.0f, 1.0f, 0.0f);
    b.edgeNormal = QMP::Vector3(0.0f, 1.0f, 0.0f);
    b.edgeQuality = quality;
    return b;
}

} // namespace

TEST(HoldInterface, SettingsInTheNetworksScales)
{
    const MyNetworkData network = holdBody();
    HoldBehaviourData b;
    auto out = std::make_unique<HoldBehaviourInterfaceOutputs>();
    updateHoldInterface(b, network, *out);
    EXPECT_EQ(out->grabControlImportance, 0.0f) << "hold off: nothing";

    b.holdEnabled = true;
    b.maxHoldTime = 0.0f;
    b.probeEnabled = false;
    // Bit 16 is set on top of the low value 7, so the result shows that the upper half is cut off.
    b.lockedAngularAxes = 0x10007;
    updateHoldInterface(b, network, *out);
    const GrabControl& c = out->grabControl;
    EXPECT_EQ(c.maxHoldTime, FLT_MAX) << "no limit when none is given";
    EXPECT_EQ(c.probeLength, 0.0f) << "probe off";
    EXPECT_FLOAT_EQ(c.minHoldTime, b.minHoldTime * 2.0f);
    EXPECT_FLOAT_EQ(c.distanceTolerances[1], b.distanceTolerance1 * 1.5f);
    // Tolerances are given in degrees and handed on in radians; an angle takes none of the
    // network's scales.
    EXPECT_NEAR(c.angleTolerances[0], b.angleTolerance0 * 0.017453292f, 1e-6f);
    EXPECT_EQ(c.lockedAngularAxes, 7u) << "low 16 bits";
    EXPECT_EQ(c.targetShapeId, ~uint64_t(0));
    EXPECT_EQ(c.options[2], false);
    EXPECT_EQ(c.desiredTM[0], 1.0f);
    // An urgency is a rate, so it is divided by the time scale. The volume below takes the length
    // scale three times, a factor of 3.375.
    EXPECT_FLOAT_EQ(c.rotationUrgency, b.rotationUrgency / 2.0f);
    EXPECT_FLOAT_EQ(out->grabDetectionParams.values[4], b.minMass * 3.0f);
    EXPECT_FLOAT_EQ(out->grabDetectionParams.values[5], b.minVolume * 1.5f * 1.5f * 1.5f);
    EXPECT_FLOAT_EQ(out->grabEnableConditions.values[1], b.minVerticalSpeed * 1.5f / 2.0f);
    EXPECT_EQ(out->turnAwayLimitImportance, 0.0f);
    EXPECT_EQ(out->filterDataImportance, 0.0f);

    // A limit that is given is scaled like other times: 4 x 2 = 8.
    b.maxHoldTime = 4.0f;
    updateHoldInterface(b, network, *out);
    EXPECT_FLOAT_EQ(out->grabControl.maxHoldTime, 8.0f);
}

// Feedback goes to two places, the output block and the behaviour's own fields, and both are
// checked.
TEST(HoldInterface, FeedbackWritesTheBehavioursOutputs)
{
    HoldBehaviourData b;
    auto in = std::make_unique<HoldBehaviourInterfaceFeedbackInputs>();
    in->numHoldingArms = 2;
    in->grabProgress = 0.5f;
    in->armConstrained[1] = true;
    // The fourth component carries a value of its own and must survive the copy into the
    // behaviour.
    in->edgeOutNormal = QMP::Vector3(0.0f, 0.0f, 1.0f, 0.25f);
    auto out = std::make_unique<HoldBehaviourInterfaceFeedbackOutputs>();
    feedbackHoldInterface(b, holdBody(), *in, *out);
    EXPECT_EQ(out->numHoldingArms, 2);
    // The behaviour stores the count as a float, while the blocks hold an integer.
    EXPECT_EQ(b.numHoldingArms, 2.0f);
    EXPECT_EQ(b.grabProgress, 0.5f);
    EXPECT_TRUE(b.armConstrained[1]);
    EXPECT_EQ(b.edgeOutNormal.w, 0.25f);
}

TEST(HoldActionInterface, GameEdgeNormalsAndFallbacks)
{
    const MyNetworkData network = holdBody();
    // Without an edge object no registry is needed, and the shape id keeps all its bits set, which
    // means no shape.
    const Edge edge = gameEdgeFrom(edgeAlongX(1.0f), network, nullptr);
    EXPECT_FLOAT_EQ(edge.edge.x, 1.0f);
    // The outward normal is the edge direction crossed with up: (1, 0, 0) x (0, 1, 0) = (0, 0, 1).
    EXPECT_FLOAT_EQ(edge.outNormal.z, 1.0f) << "edge x up";
    EXPECT_FLOAT_EQ(edge.upNormal.y, 1.0f);
    EXPECT_EQ(edge.shapeId, ~uint64_t(0));

    // Both the edge and its normal have zero length here, so there is nothing to normalise or
    // cross, and the edge's default normals must remain.
    HoldActionBehaviourData degenerate = edgeAlongX(1.0f);
    degenerate.edgeEnd = degenerate.edgeStart;
    degenerate.edgeNormal = QMP::Vector3();
    const Edge point = gameEdgeFrom(degenerate, network, nullptr);
    const Edge defaults;
    EXPECT_EQ((point.outNormal - defaults.outNormal).magnitudeSquared(), 0.0f)
        << "a zero-length edge keeps the default normals";
    EXPECT_EQ((point.upNormal - defaults.upNormal).magnitudeSquared(), 0.0f);
}

TEST(HoldActionInterface, EdgeObjectIsResolvedThroughTheRegistryOnly)
{
    platform::physics::RecordingPhysics physics;
    // The edge is given at z = 0, so a corner at z = 5 shows that the object's pose was applied.
    const platform::physics::Transform pose({0.0f, 0.0f, 5.0f});
    platform::physics::RigidStatic* actor = physics.createRigidStatic(pose);
    ASSERT_NE(actor, nullptr);
    platform::physics::Material* material = physics.createMaterial(0.5f, 0.5f, 0.0f);
    platform::physics::Shape* shape = actor->createShape(platform::physics::BoxGeometry{}, *material);
    ASSERT_NE(shape, nullptr);

    EdgeObjectRegistry registry;
    const int32_t handle = registry.add(*actor);
    ASSERT_GT(handle, 0);
    const MyNetworkData network = holdBody();

    HoldActionBehaviourData b = edgeAlongX(1.0f);
    b.edgeObject = handle;
    Edge edge = gameEdgeFrom(b, network, &registry);
    EXPECT_EQ(edge.shapeId, uint64_t(reinterpret_cast<uintptr_t>(shape))) << "the shape's whole handle";
    EXPECT_FLOAT_EQ(edge.corner.z, 5.0f) << "moved into world space with the object's pose";

    // Unknown, stale and pointer-like values name nothing.
    for (int32_t value : {0, -1, handle + 1, int32_t(0x7fffffff)})
    {
        // A handle that names nothing still yields an edge. It has no shape, and its points are
        // taken as they were given, hence the corner at z = 0.
        b.edgeObject = value;
        edge = gameEdgeFrom(b, network, &registry);
        EXPECT_EQ(edge.shapeId, ~uint64_t(0)) << value;
        EXPECT_FLOAT_EQ(edge.corner.z, 0.0f) << value;
    }
    registry.remove(handle);
    b.edgeObject = handle;
    EXPECT_EQ(gameEdgeFrom(b, network, &registry).shapeId, ~uint64_t(0)) << "removed";
    // Adding the same actor again gives it a different handle, so a handle kept from before the
    // removal cannot start to name it again.
    const int32_t again = registry.add(*actor);
    EXPECT_NE(again, handle) << "a new generation";
    EXPECT_EQ(registry.find(handle), nullptr);
    actor->release();
    material->release();
}

TEST(HoldActionInterface, EdgeListGivesGameIndicesAndIgnoresEnableConditionsForHighQuality)
{
    const MyNetworkData network = holdBody();
    // This block is kept through the whole test because each update may append its edge to the
    // list already there.
    auto edges = std::make_unique<HoldActionBehaviourInterfaceUserInputs>();
    auto out = std::make_unique<HoldActionBehaviourInterfaceOutputs>();

    updateHoldActionInterface(edgeAlongX(0.0f), network, nullptr, *edges, *out);
    EXPECT_EQ(edges->edgesImportance[0], 0.0f) << "quality 0: nothing appended";
    EXPECT_FALSE(out->ignoreEnableConditions);
    EXPECT_FLOAT_EQ(out->grabDetectionParams.values[0], 2.0f * 1.5f);
    EXPECT_EQ(out->grabDetectionParams.values[1], 0.0f);
    EXPECT_EQ(out->grabControl.maxHoldTime, FLT_MAX);

    updateHoldActionInterface(edgeAlongX(1.5f), network, nullptr, *edges, *out);
    EXPECT_EQ(edges->edgesImportance[0], 1.0f);
    // The game index is the slot where the edge was stored: 0 for this one and 1 for the next.
    EXPECT_EQ(edges->edges[0].gameIndex, 0) << "the game-edge branches see a game index";
    EXPECT_TRUE(out->ignoreEnableConditions);

    updateHoldActionInterface(edgeAlongX(0.5f), network, nullptr, *edges, *out);
    EXPECT_EQ(edges->edges[1].gameIndex, 1);
    *out = HoldActionBehaviourInterfaceOutputs{};
    // The outputs were just cleared and quality 0 appends nothing, so the flag can come only from
    // the stored edges.
    updateHoldActionInterface(edgeAlongX(0.0f), network, nullptr, *edges, *out);
    EXPECT_TRUE(out->ignoreEnableConditions) << "the 1.5 edge is still in the list";

    // A full list has its last slot overwritten.
    for (int i = 0; i < 12; ++i)
        updateHoldActionInterface(edgeAlongX(0.25f + 0.01f * float(i)), network, nullptr, *edges, *out);
    // Two slots are taken before the loop. The first eight edges fill slots 2 to 9 and the last
    // four overwrite slot 9 in turn, which leaves the quality for i = 11, 0.36, with the index
    // still 9.
    EXPECT_EQ(edges->edges[9].gameIndex, 9);
    EXPECT_FLOAT_EQ(edges->edges[9].quality, 0.25f + 0.11f);
}
