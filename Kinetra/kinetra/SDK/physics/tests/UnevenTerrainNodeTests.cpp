// The basic uneven-terrain node in a network: a two-legged rig over a
// programmable ground of steps and slopes, sensed through the controller
// interface's ray cast.

#include "IKNetworkFixture.h"
#include "IKNodes/IKNodeShared.h"
#include "IKNodes/NodeUnevenTerrain.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>

namespace {

using KR::iknodes::PosQuat;
using QMP::Vector3;

// Radians per degree, so limits and slopes can be written in degrees: 30.0f * kDeg is about
// 0.5236.
constexpr float kDeg = 3.14159265f / 180.0f;
constexpr float kStep = 1.0f / 30.0f;

KR::AttribDataUnevenTerrainSetup makeSetupUnevenTerrainNode()
{
    KR::AttribDataUnevenTerrainSetup s{};
    s.m_typeID = KR::AttribDataUnevenTerrainSetup::kTypeID;
    // Up is +y. TerrainController relies on this, because it looks only at the y part of a ray.
    s.m_upAxis = Vector3(0, 1, 0, 0);
    return s;
}

// Describes the two legs of the rig: hips at joint 1, leg 0 on joints 2 to 5 and leg 1 on joints 6
// to 9. The network tests and the locate test both start from this chain, so changing a value here
// moves the numbers they expect.
KR::AttribDataUnevenTerrainChain makeChainUnevenTerrainNode()
{
    KR::AttribDataUnevenTerrainChain c{};
    c.m_typeID = KR::AttribDataUnevenTerrainChain::kTypeID;
    c.m_hipsIndex = 1;
    c.m_hipsAdjust = 1;
    // A leg may not stretch fully straight. This is why a foot over a deep step is reached by
    // lowering the hips rather than by the leg alone.
    c.m_maxLegExtension = 0.99f;
    c.m_penetrationFix = 1;
    // The two alignment limits are stored as cosines, so a larger angle is a smaller number: cos
    // 30 is about 0.866 and cos 45 about 0.707. SlopeTiltsTheFootWithinItsLimits depends on both
    // angles.
    c.m_cosAlignClamp = std::cos(30.0f * kDeg);
    c.m_cosAlignIgnore = std::cos(45.0f * kDeg);
    c.m_footLiftFraction = 0.5f;
    c.m_numLegs = 2;
    // Byte offset of the leg array within the attribute. It must match the real layout, since
    // locate accepts 80 and refuses 84.
    c.m_legsOffset = 80;
    // Hip, knee, ankle and ball per leg. contact() repeats the ankle and ball indices (4 and 5, 8
    // and 9), so the two places must change together.
    const uint32_t joints[2][4] = {{2, 3, 4, 5}, {6, 7, 8, 9}};
    for (int l = 0; l < 2; ++l)
    {
        c.m_legs[l].m_kneeAxis = Vector3(1, 0, 0, 0);
        c.m_legs[l].m_hipIndex = joints[l][0];
        c.m_legs[l].m_kneeIndex = joints[l][1];
        c.m_legs[l].m_footIndices[0] = joints[l][2];
        c.m_legs[l].m_footIndices[1] = joints[l][3];
        c.m_legs[l].m_numFootJoints = 2;
    }
    return c;
}

// Ground whose height and normal the test programs per position; counts casts.
class TerrainController : public KR::CharacterControllerInterface
{
public:
    void resetRequestedProperties() override {}
    // Answers as if each ray were vertical: the ground is sampled at the start's x and z, and the
    // sideways part of delta is ignored. With the start at y 1.5, delta.y -2 and ground at 0.1,
    // the ray ends at -0.5, below the ground, so it hits at distance 1.4. On a miss the outputs
    // are left untouched.
    bool castRay(const Vector3& start, const Vector3& delta, float& outDistance, Vector3& outHitPosition,
                 Vector3& outHitNormal, Vector3& outHitVelocity, KR::Network*) override
    {
        // Counted before the hit test, so a ray that misses still counts as a cast. The tests
        // compare this number exactly.
        ++casts;
        lastStart = start;
        const float h = height(start.x, start.z);
        // A ray misses if it does not point down, starts below the ground or ends above it.
        // Writing the first test as a negated comparison also turns away a NaN direction.
        if (!(delta.y < 0.0f) || start.y < h || start.y + delta.y > h)
            return false;
        outDistance = start.y - h;
        outHitPosition = Vector3(start.x, h, start.z, 0);
        outHitNormal = normal(start.x, start.z);
        outHitVelocity = Vector3(0, 0, 0, 0);
        return true;
    }
    // Level ground at 0 until a test replaces it. Height and normal are independent, so a test can
    // tilt the normal over flat ground; one that wants a true slope must set both consistently.
    std::function<float(float, float)> height = [](float, float) { return 0.0f; };
    std::function<Vector3(float, float)> normal = [](float, float) { return Vector3(0, 1, 0, 0); };
    int casts = 0;
    Vector3 lastStart;
};

// Fixture for the basic node. A test calls buildTerrain first, then programs the ground, then runs
// frames and reads the pose or the node's state. Each test has its own fixture object, so the cast
// counter starts at 0.
class UnevenTerrainNetwork : public iktest::IKNetwork
{
protected:
    // The two pairs in inputCPs feed the node's optional weights: the first scales the hips
    // adjustment, the second the whole effect. A test that wants to drive a weight puts [4, 0]
    // there and passes a matching control parameter in cps.
    void buildTerrain(const std::string& inputCPs = "[[65535, 0], [65535, 0]]",
                      std::vector<std::string> cps = {}, KR::AttribDataUnevenTerrainChain chain = makeChainUnevenTerrainNode())
    {
        iktest::IKNodeSpec spec;
        spec.queuingTable = R"({"UPDATE_TIME_POS": "queuePassThroughChild0",
            "TRANSFORM_BUFFER": "nodeBasicUnevenTerrainQueueTransformBuffs",
            "UNEVEN_TERRAIN_IK_SETUP": "nodeBasicUnevenTerrainQueueIKSetupTransforms",
            "UNEVEN_TERRAIN_FOOT_LIFTING_TARGET": "nodeBasicUnevenTerrainQueueFootLiftingTargets",
            "TRAJECTORY_DELTA_TRANSFORM": "queuePassThroughChild0"})";
        spec.updateConnections = "nodeShareUpdateConnections1Child2OptionalInputCP";
        spec.inputCPs = inputCPs;
        spec.setupAttrib = iktest::fixedAttrib(makeSetupUnevenTerrainNode());
        spec.chainAttrib = iktest::fixedAttrib(chain);
        spec.controlParams = std::move(cps);
        spec.rig = iktest::legsRig();
        spec.rigChannels = 10;
        build(spec);
        // The interface and the ground flag are set on the built network, so they have to come
        // after build. Casting needs both: clearing either one later leaves the cast count at 0.
        net->setCharacterControllerInterface(&terrain);
        net->setCharacterOnGround(1);
    }

    // World contact point (mean of ankle and ball) of leg 0 or 1.
    Vector3 contact(const QMP::DataBuffer& buffer, int leg)
    {
        const PosQuat ankle = KR::iknodes::characterFrame(*rig(), buffer, leg == 0 ? 4 : 8);
        const PosQuat ball = KR::iknodes::characterFrame(*rig(), buffer, leg == 0 ? 5 : 9);
        return (ankle.t + ball.t) * 0.5f;
    }
    // The animated contact height (bind pose: the clip only turns the hips).
    float animatedContactHeight()
    {
        const QMP::DataBuffer* bind = rig()->getBindPose()->m_transformBuffer.get();
        return contact(*bind, 0).y;
    }
    // Looks up the state that node 2, the terrain node, holds for the current frame, or null if
    // there is none. The pointer leads into storage the network reuses from frame to frame, so
    // copy the struct to compare it across frames.
    const KR::UnevenTerrainState* state()
    {
        KR::NodeBinEntry* e = net->getAttribDataNodeBinEntry(KR::ATTRIB_SEMANTIC_NODE_SPECIFIC_STATE, 2,
                                                             KR::kAnyTarget, net->getCurrentFrameNo());
        return e ? static_cast<const KR::UnevenTerrainState*>(e->m_attribDataHandle.m_attribData) : nullptr;
    }
    // Checks position and rotation of each joint and reports the joint index on failure. It uses
    // EXPECT, so one bad joint does not hide the others.
    void expectFinite(const QMP::DataBuffer& buffer)
    {
        for (uint32_t j = 0; j < buffer.getLength(); ++j)
        {
            const Vector3 t = *buffer.getPosQuatChannelPos(j);
            const QMP::Quat q = *buffer.getPosQuatChannelQuat(j);
            EXPECT_TRUE(std::isfinite(t.x) && std::isfinite(t.y) && std::isfinite(t.z)) << j;
            EXPECT_TRUE(std::isfinite(q.x) && std::isfinite(q.y) && std::isfinite(q.z) && std::isfinite(q.w)) << j;
        }
    }
    // Runs one update with an absolute time instead of a step forward from the last frame. The
    // ASSERT leaves only this helper, so the calling test goes on after a failure here.
    void runAbsoluteFrame(float time)
    {
        temp->reset();
        net->startUpdate(time, true, true, true, false);
        // Starts at a non-zero value so that update is called at least once. The loop ends when
        // update returns 0, and the limit of 8 turns an update that never finishes into a test
        // failure instead of a hang.
        int s = -1;
        for (int i = 0; i < 8 && s != 0; ++i)
            s = net->update(nullptr);
        ASSERT_EQ(s, 0);
    }

    TerrainController terrain;
};

TEST_F(UnevenTerrainNetwork, FeetFollowStepsUpAndDownWithinACentimetre)
{
    buildTerrain();
    const float h = animatedContactHeight();
    struct Ground
    {
        float left;
        float right;
    };
    // Level, a step up under one foot, a step down under the other (the
    // hips must drop to reach it), back to level.
    const Ground grounds[] = {{0.0f, 0.0f}, {0.12f, 0.0f}, {0.0f, -0.2f}, {0.05f, 0.05f}};
    for (const Ground& g : grounds)
    {
        // Captured by value, so the callback does not depend on the loop variable. Positive x is
        // the side of leg 0, the left one.
        terrain.height = [g](float x, float) { return x > 0.0f ? g.left : g.right; };
        // Smoothing spreads a change over several frames, so the contact heights are checked only
        // after 40 frames. The finite check runs on each frame, to catch a bad pose during the
        // transition too.
        for (int f = 0; f < 40; ++f)
        {
            runFrame(kStep);
            expectFinite(*pose());
        }
        SCOPED_TRACE(testing::Message() << g.left << " / " << g.right);
        const QMP::DataBuffer* out = pose();
        ASSERT_NE(out, nullptr);
        EXPECT_NEAR(contact(*out, 0).y, g.left + h, 0.01f);
        EXPECT_NEAR(contact(*out, 1).y, g.right + h, 0.01f);
        // The hips rest at height 1.0, so a value below 0.95 shows a real drop of more than 5 cm
        // and not just numerical noise.
        if (g.right < 0.0f)
        {
            EXPECT_LT(out->getPosQuatChannelPos(1)->y, 0.95f); // the hips dropped
        }
    }
}

TEST_F(UnevenTerrainNetwork, OneCastPerLegPerFrameAndTheFirstFrameUnsmoothed)
{
    buildTerrain();
    terrain.height = [](float, float) { return 0.1f; };
    const float h = animatedContactHeight();
    runFrame(kStep);
    // Two legs, one ray each. The counter is cumulative, so after the second frame it has to read
    // 4.
    EXPECT_EQ(terrain.casts, 2);
    const KR::UnevenTerrainState* s = state();
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->m_valid, 1);
    // The exact comparison with zero is intended: on the first frame there is no earlier position
    // from which a velocity could come.
    EXPECT_EQ(s->m_hipsVelocity.magnitudeSquared(), 0.0f);
    // No smoothing on the first frame: the feet are already on the ground.
    EXPECT_NEAR(contact(*pose(), 0).y, 0.1f + h, 0.01f);
    runFrame(kStep);
    EXPECT_EQ(terrain.casts, 4);
}

TEST_F(UnevenTerrainNetwork, FramesReuseTheNodesAttributes)
{
    buildTerrain();
    // Returns the address of node 2's attribute for the given semantic. The test compares these
    // addresses, not the contents, to show that later frames write into the same memory instead of
    // allocating again.
    auto attribOf = [&](uint16_t semantic) -> const void* {
        KR::NodeBinEntry* e = net->getAttribDataNodeBinEntry(semantic, 2, KR::kAnyTarget, net->getCurrentFrameNo());
        return e ? e->m_attribDataHandle.m_attribData : nullptr;
    };
    const uint16_t semantics[] = {KR::ATTRIB_SEMANTIC_UNEVEN_TERRAIN_IK_SETUP,
                                  KR::ATTRIB_SEMANTIC_UNEVEN_TERRAIN_FOOT_LIFTING_TARGET,
                                  KR::ATTRIB_SEMANTIC_NODE_SPECIFIC_STATE};
    // The first frame creates the attributes; the three frames that follow must find them again at
    // the same addresses.
    runFrame(kStep);
    const void* first[3];
    for (int i = 0; i < 3; ++i)
    {
        first[i] = attribOf(semantics[i]);
        ASSERT_NE(first[i], nullptr) << semantics[i];
    }
    for (int f = 0; f < 3; ++f)
        runFrame(kStep);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(attribOf(semantics[i]), first[i]) << semantics[i];
}

TEST_F(UnevenTerrainNetwork, SmoothingSpreadsASuddenStepOverFrames)
{
    buildTerrain();
    const float h = animatedContactHeight();
    // Lets the node settle on level ground first. The first frame is not smoothed, so raising the
    // ground before any frame had run would lift the foot at once and prove nothing.
    for (int f = 0; f < 5; ++f)
        runFrame(kStep);
    terrain.height = [](float x, float) { return x > 0.0f ? 0.1f : 0.0f; };
    runFrame(kStep);
    const float first = contact(*pose(), 0).y - h;
    EXPECT_GT(first, 0.0f);
    // 0.6 of the 0.1 step is 0.06, so the bound of 0.09 leaves some room but still fails if the
    // foot jumps the whole way.
    EXPECT_LT(first, 0.09f); // 0.6 of the step at most in one frame
}

TEST_F(UnevenTerrainNetwork, InTheAirNothingIsCastAndFeetKeepTheirHeight)
{
    buildTerrain();
    // The ground is raised on purpose: if the node still followed it, the foot would end up 0.1
    // higher, a hundred times the tolerance below.
    terrain.height = [](float, float) { return 0.1f; };
    // Has to follow buildTerrain, which puts the character on the ground.
    net->setCharacterOnGround(0);
    const float h = animatedContactHeight();
    for (int f = 0; f < 3; ++f)
        runFrame(kStep);
    EXPECT_EQ(terrain.casts, 0);
    EXPECT_NEAR(contact(*pose(), 0).y, h, 1e-3f);
    EXPECT_NEAR(pose()->getPosQuatChannelPos(1)->y, 1.0f, 1e-4f);
}

TEST_F(UnevenTerrainNetwork, WithoutAnInterfaceTheFeetAreNotProbed)
{
    buildTerrain();
    terrain.height = [](float, float) { return 0.1f; };
    // With no interface set the controller cannot be called, so the zero cast count is the weaker
    // check. The foot height shows that the node copes with a null interface and leaves the feet
    // as animated.
    net->setCharacterControllerInterface(nullptr);
    const float h = animatedContactHeight();
    for (int f = 0; f < 3; ++f)
        runFrame(kStep);
    EXPECT_EQ(terrain.casts, 0);
    EXPECT_NEAR(contact(*pose(), 0).y, h, 1e-3f);
}

TEST_F(UnevenTerrainNetwork, PausedAndAbsoluteFramesStayFinite)
{
    buildTerrain();
    terrain.height = [](float x, float) { return x > 0.0f ? 0.1f : -0.1f; };
    for (int f = 0; f < 3; ++f)
        runFrame(kStep);
    // Copied by value, because the next frame may write to the same storage and a kept pointer
    // would then compare the state with itself.
    const KR::UnevenTerrainState before = *state();
    // A frame of zero length, where dividing by the time step would give infinities or NaN.
    runFrame(0.0f);
    expectFinite(*pose());
    // A paused frame keeps the smoothing memories.
    EXPECT_EQ(state()->m_hipsPosition.y, before.m_hipsPosition.y);
    EXPECT_EQ(state()->m_legs[0].m_finalAnkleRoot.y, before.m_legs[0].m_finalAnkleRoot.y);
    runAbsoluteFrame(0.5f);
    expectFinite(*pose());
    // An ordinary step after the jump in time shows that the state left by the absolute frame can
    // be carried on from.
    runFrame(kStep);
    expectFinite(*pose());
}

TEST_F(UnevenTerrainNetwork, SlopeTiltsTheFootWithinItsLimits)
{
    buildTerrain();
    struct Case
    {
        float slope;
        float tilt;
    };
    // One case for each branch of the alignment limits. 20 degrees is under the 30 degree clamp
    // and is followed in full, 40 lies between clamp and ignore limit and is held at 30, and 50 is
    // past the 45 degree limit, so the foot is not tilted.
    const Case cases[] = {{20.0f, 20.0f}, {40.0f, 30.0f}, {50.0f, 0.0f}};
    const QMP::DataBuffer* bind = rig()->getBindPose()->m_transformBuffer.get();
    const PosQuat bindAnkle = KR::iknodes::characterFrame(*rig(), *bind, 4);
    for (const Case& c : cases)
    {
        // Flat ground at 0 with a tilted normal: the tilt about x alone.
        terrain.normal = [c](float, float) {
            // Unit normal of a surface that rises towards +z. With no x part, the only rotation
            // expected of the foot is about the x axis.
            return Vector3(0, std::cos(c.slope * kDeg), -std::sin(c.slope * kDeg), 0);
        };
        for (int f = 0; f < 40; ++f)
            runFrame(kStep);
        const PosQuat ankle = KR::iknodes::characterFrame(*rig(), *pose(), 4);
        // The rotation that takes the bind ankle to the posed one, in character space. This
        // removes the ankle's own rest rotation from the measured tilt.
        const QMP::Quat relative = ankle.q * bindAnkle.q.conjugate();
        // For a turn about x the quaternion has x = sin(a/2) and w = cos(a/2), so 20 degrees gives
        // about 0.174 and 0.985, and twice the arctangent returns 20. The absolute values make q
        // and -q equal, and also mean that only the size of the tilt is checked, not its
        // direction.
        const float angle = 2.0f * std::atan2(std::fabs(relative.x), std::fabs(relative.w)) / kDeg;
        EXPECT_NEAR(angle, c.tilt, 1.0f) << c.slope;
    }
}

TEST_F(UnevenTerrainNetwork, OverallWeightZeroGivesTheInputPose)
{
    // Connects the second weight pin to a float of 0, while the hips weight pin keeps its default.
    buildTerrain("[[65535, 0], [4, 0]]", {iktest::controlParamNode("Float", R"({"float": 0.0})")});
    terrain.height = [](float, float) { return 0.15f; };
    runFrame(kStep);
    const QMP::DataBuffer* out = pose();
    const QMP::DataBuffer* bind = rig()->getBindPose()->m_transformBuffer.get();
    // Starts at joint 2 because the clip turns the hips, which therefore do not match the bind
    // pose. The hips are checked by height below.
    for (uint32_t j = 2; j < 10; ++j)
    {
        const QMP::Quat a = *out->getPosQuatChannelQuat(j);
        const QMP::Quat b = *bind->getPosQuatChannelQuat(j);
        // The absolute dot product is 1 for equal rotations, whichever sign the quaternions carry.
        EXPECT_NEAR(std::fabs(a.dot(b)), 1.0f, 1e-4f) << j;
    }
    EXPECT_NEAR(out->getPosQuatChannelPos(1)->y, 1.0f, 1e-4f);
}

TEST_F(UnevenTerrainNetwork, HalfTheHipsWeightMovesTheHipsHalfWay)
{
    buildTerrain("[[4, 0], [65535, 0]]", {iktest::controlParamNode("Float", R"({"float": 1.0})")});
    // Only the ground under the right foot drops, far enough that the hips must come down.
    terrain.height = [](float x, float) { return x > 0.0f ? 0.0f : -0.25f; };
    for (int f = 0; f < 40; ++f)
        runFrame(kStep);
    const float adjusted = pose()->getPosQuatChannelPos(1)->y;
    // Makes sure there is a clear drop to halve. With the hips still near 1.0 the half-way check
    // below would pass whatever the weight did.
    ASSERT_LT(adjusted, 0.95f);
    // Changes the weight on the running network. One frame is enough to reach half way, so the
    // weight acts on the settled adjustment and is not smoothed itself: hips adjusted to 0.8 would
    // now stand at 0.9.
    pinValue<KR::AttribDataFloat>(4)->m_value = 0.5f;
    runFrame(kStep);
    EXPECT_NEAR(pose()->getPosQuatChannelPos(1)->y, 0.5f * (1.0f + adjusted), 1e-3f);
    expectFinite(*pose());
}

TEST(UnevenTerrainChainTest, LocateRefusesCountsBeyondTheAttributes)
{
    struct Case
    {
        uint32_t legs;
        uint32_t footJoints;
        uint32_t offset;
        bool ok;
    };
    // The first two cases sit on the limits: two legs, and three foot joints in a leg. The others
    // break one rule each: too many legs, no legs, too many foot joints, and a leg offset that
    // does not match the layout.
    const Case cases[] = {{2, 2, 80, true}, {1, 3, 80, true}, {3, 2, 80, false},
                          {0, 2, 80, false}, {2, 4, 80, false}, {2, 2, 84, false}};
    for (const Case& c : cases)
    {
        KR::AttribDataUnevenTerrainChain chain = makeChainUnevenTerrainNode();
        chain.m_numLegs = c.legs;
        chain.m_legsOffset = c.offset;
        chain.m_legs[0].m_numFootJoints = c.footJoints;
        EXPECT_EQ(KR::AttribDataUnevenTerrainChain::locate(&chain, sizeof(chain)), c.ok) << c.legs << " " << c.footJoints;
    }
    KR::AttribDataUnevenTerrainChain chain = makeChainUnevenTerrainNode();
    // The legs start at byte 80, so a size of 100 leaves only 20 bytes for them even though the
    // counts are valid.
    EXPECT_FALSE(KR::AttribDataUnevenTerrainChain::locate(&chain, 100)); // too short for two legs
}

} // namespace

namespace {

// The predictive node over a clip with four sync events and one foot plant
// per leg and cycle, each shorter than a sync event: the left foot is planted
// over the first 20 % of the clip, the right one from 49 % to 69 %.
KR::AttribDataUnevenTerrainPredictionDef makePredictionDef()
{
    KR::AttribDataUnevenTerrainPredictionDef d{};
    d.m_typeID = KR::AttribDataUnevenTerrainPredictionDef::kTypeID;
    // Rise over run, so 1.0 means 45 degrees. LandingHitsSteeperThanTheGradientLimitAreDropped
    // repeats this number in its own check.
    d.m_maxGradient = 1.0f;
    d.m_lateralRatio = 0.5f;
    d.m_minLandingDistance = 0.05f;
    const uint64_t offset = KR::AttribDataUnevenTerrainPredictionDef::kTrackIDsOffset;
    // In stored form the pointer field holds a byte offset, which locate later turns into an
    // address. The bits are copied in because the value is not yet a valid pointer.
    std::memcpy(&d.m_trackIDs, &offset, sizeof(offset));
    // Track IDs by leg. They must equal the runtimeID values of LeftPlant and RightPlant in
    // buildPredictive, or the node could not find a leg's plants.
    d.m_trackIDStorage[0] = 1;
    d.m_trackIDStorage[1] = 2;
    return d;
}

// Adds the predictive node to the same ground, contact helpers and absolute frame. Its state is
// split over three attributes: the prediction, the foot state with probe results, and the targets
// handed to the leg IK.
class PredictiveTerrainNetwork : public UnevenTerrainNetwork
{
protected:
    // The third input pin switches the prediction on or off; the first two take their defaults in
    // these tests.
    void buildPredictive(const std::string& inputCPs = "[[65535, 0], [65535, 0], [65535, 0]]",
                         std::vector<std::string> cps = {})
    {
        iktest::IKNodeSpec spec;
        // Two queuing functions serve two semantics each: the setup function also makes the
        // prediction state, and the foot lifting function also makes NODE_SPECIFIC_STATE_2. The
        // event tracks pass through from the child, since the prediction needs them to find the
        // plants.
        spec.queuingTable = R"({"UPDATE_TIME_POS": "queuePassThroughChild0",
            "TIME_POS": "queuePassThroughChild0",
            "SYNC_EVENT_TRACK": "queuePassThroughChild0",
            "DURATION_EVENT_TRACK_SET": "queuePassThroughChild0",
            "TRANSFORM_BUFFER": "nodePredictiveUnevenTerrainQueueTransformBuffs",
            "UNEVEN_TERRAIN_IK_SETUP": "nodePredictiveUnevenTerrainQueueIKSetup",
            "UNEVEN_TERRAIN_PREDICTION_STATE": "nodePredictiveUnevenTerrainQueueIKSetup",
            "UNEVEN_TERRAIN_FOOT_LIFTING_TARGET": "nodePredictiveUnevenTerrainQueueFootLiftingTargets",
            "NODE_SPECIFIC_STATE_2": "nodePredictiveUnevenTerrainQueueFootLiftingTargets",
            "TRAJECTORY_DELTA_TRANSFORM": "queuePassThroughChild0"})";
        spec.updateConnections = "nodePredictiveUnevenTerrainUpdateConnections";
        spec.inputCPs = inputCPs;
        spec.setupAttrib = iktest::fixedAttrib(makeSetupUnevenTerrainNode());
        spec.chainAttrib = iktest::fixedAttrib(makeChainUnevenTerrainNode());
        spec.extraNodeAttrib = iktest::fixedAttrib(makePredictionDef());
        spec.extraNodeSemantic = "UNEVEN_TERRAIN_PREDICTION_DEF";
        spec.controlParams = std::move(cps);
        spec.rig = iktest::legsRig();
        spec.rigChannels = 10;
        // The sync events divide the clip into quarters, so 0.49 falls just before the third
        // event. The left plant starts exactly on event 0, which places its step start on the wrap
        // of the clip.
        spec.extraAssets = R"({"id": 401, "eventTrack": {"kind": "discrete", "name": "Sync",
                "events": [{"start": 0.0}, {"start": 0.25}, {"start": 0.5}, {"start": 0.75}]}},
            {"id": 400, "eventTrack": {"kind": "duration", "name": "LeftPlant", "runtimeID": 1,
                "events": [{"start": 0.0, "length": 0.2}]}},
            {"id": 402, "eventTrack": {"kind": "duration", "name": "RightPlant", "runtimeID": 2,
                "events": [{"start": 0.49, "length": 0.2}]}},)";
        spec.sourceEventTracks = R"({"discrete": [401], "duration": [400, 402]})";
        spec.sourceQueuing = R"(
            "SAMPLED_EVENTS_BUFFER": "nodeAnimSyncEventsQueueSampledEventsBufferDynamicSyncTrack",
            "DURATION_EVENT_TRACK_SET": "nodeAnimSyncEventsQueueDurationEventsTrackSetDynamicSyncTrack",)";
        build(spec);
        net->setCharacterControllerInterface(&terrain);
        net->setCharacterOnGround(1);
    }
    // Finds an attribute of node 2 for the current frame, or null. The cast is unchecked, so T has
    // to be the type stored under that semantic; the three accessors below keep the pairs
    // together.
    template <typename T>
    const T* nodeAttrib(uint16_t semantic)
    {
        KR::NodeBinEntry* e = net->getAttribDataNodeBinEntry(semantic, 2, KR::kAnyTarget, net->getCurrentFrameNo());
        return e ? static_cast<const T*>(e->m_attribDataHandle.m_attribData) : nullptr;
    }
    const KR::PredictiveTerrainState* prediction()
    {
        return nodeAttrib<KR::PredictiveTerrainState>(KR::ATTRIB_SEMANTIC_UNEVEN_TERRAIN_PREDICTION_STATE);
    }
    const KR::PredictiveTerrainFootState* footState()
    {
        return nodeAttrib<KR::PredictiveTerrainFootState>(KR::ATTRIB_SEMANTIC_NODE_SPECIFIC_STATE_2);
    }
    const KR::UnevenTerrainFootLiftingTarget* targets()
    {
        return nodeAttrib<KR::UnevenTerrainFootLiftingTarget>(KR::ATTRIB_SEMANTIC_UNEVEN_TERRAIN_FOOT_LIFTING_TARGET);
    }
};

TEST_F(PredictiveTerrainNetwork, FeetOnTheGroundAtEveryPlantAndOneCastPerLegPerFrame)
{
    buildPredictive();
    const float h = animatedContactHeight();
    const float grounds[] = {0.0f, 0.08f, -0.1f};
    int landingProbes = 0;
    for (float g : grounds)
    {
        terrain.height = [g](float, float) { return g; };
        // Two seconds are two whole cycles of the clip, so each ground is judged at about the same
        // point of the cycle.
        for (int f = 0; f < 60; ++f)
        {
            const int before = terrain.casts;
            runFrame(kStep);
            // Landing probes do not add to the cost: a leg that probes a landing point skips the
            // probe under its current foot in that frame.
            EXPECT_EQ(terrain.casts - before, 2);
            expectFinite(*pose());
            const KR::PredictiveTerrainFootState* fs = footState();
            ASSERT_NE(fs, nullptr);
            for (const auto& leg : fs->m_legs)
                landingProbes += leg.m_probeTurn == 1;
        }
        // After a settling second, every planted foot stands on the ground.
        const KR::PredictiveTerrainState* s = prediction();
        ASSERT_NE(s, nullptr);
        for (int leg = 0; leg < 2; ++leg)
        {
            const int32_t phase = s->m_legs[leg].m_stepPhase;
            SCOPED_TRACE(testing::Message() << "ground " << g << " leg " << leg << " phase " << phase);
            EXPECT_NE(phase, -1);
            // Phases 0 and 3 are the planted ones. In a swing phase the foot is rightly off the
            // ground, so its height is not checked.
            if (phase == 0 || phase == 3)
            {
                EXPECT_EQ(targets()->m_legs[leg].m_lockAllowed, 1);
                EXPECT_NEAR(contact(*pose(), leg).y, g + h, 0.01f);
            }
        }
    }
    // The swing models learnt the steps and landing points were probed.
    EXPECT_GT(landingProbes, 0);
}

TEST_F(PredictiveTerrainNetwork, LandingProbesAlternateWithTheCurrentFootAndBetweenCAndD)
{
    buildPredictive();
    // -1 means that nothing is remembered yet, for the probe as well as for the turn between C and
    // D.
    int32_t lastProbe[2] = {-1, -1};
    int32_t lastLandingTurn[2] = {-1, -1};
    int landing[2] = {};
    for (int f = 0; f < 150; ++f)
    {
        runFrame(kStep);
        const KR::PredictiveTerrainFootState* fs = footState();
        ASSERT_NE(fs, nullptr);
        for (int leg = 0; leg < 2; ++leg)
        {
            const auto& l = fs->m_legs[leg];
            SCOPED_TRACE(testing::Message() << "frame " << f << " leg " << leg);
            if (l.m_probeTurn == 1)
            {
                // Never two landing probes in a row, and C and D take turns.
                EXPECT_EQ(lastProbe[leg], 0);
                // The first landing probe of a run has no predecessor, so either point may come
                // first.
                if (lastLandingTurn[leg] != -1)
                {
                    EXPECT_NE(l.m_landingTurn, lastLandingTurn[leg]);
                }
                lastLandingTurn[leg] = l.m_landingTurn;
                ++landing[leg];
            }
            else if (l.m_landingTurn == -1)
                lastLandingTurn[leg] = -1;
            lastProbe[leg] = l.m_probeTurn;
        }
    }
    // The checks in the loop run only on landing probes, so each leg must have made at least one
    // for the test to mean anything.
    EXPECT_GT(landing[0], 0);
    EXPECT_GT(landing[1], 0);
}

TEST_F(PredictiveTerrainNetwork, StepStartsOncePerCycleAlsoOnTheWrapAndASinglePlantIsBothEnds)
{
    buildPredictive();
    // One frame runs ahead of the loop to supply the previous position and plant events for the
    // first comparison.
    runFrame(kStep);
    float previousP = prediction()->m_eventPosition;
    int32_t previousNext[2] = {prediction()->m_legs[0].m_nextPlantEvent, prediction()->m_legs[1].m_nextPlantEvent};
    int starts[2] = {};
    int wrappedStarts = 0;
    bool phaseSeen[2][4] = {};
    const int frames = 90; // three cycles of one second
    for (int f = 0; f < frames; ++f)
    {
        runFrame(kStep);
        const KR::PredictiveTerrainState* s = prediction();
        ASSERT_NE(s, nullptr);
        EXPECT_EQ(s->m_predictionValid, 1);
        const float p = s->m_eventPosition;
        for (int leg = 0; leg < 2; ++leg)
        {
            const KR::PredictiveTerrainLeg& l = s->m_legs[leg];
            // Traces carry the event position, as a failure here usually depends on where in the
            // cycle it occurs.
            SCOPED_TRACE(testing::Message() << "frame " << f << " leg " << leg << " p " << p);
            // One plant per cycle: the backward search finds the same plant.
            EXPECT_EQ(l.m_previousPlantEvent, l.m_nextPlantEvent);
            // The next plant lies strictly ahead and at most one cycle of a second away. A plant
            // reached in this very frame therefore counts as a full cycle off, not as zero.
            EXPECT_GT(l.m_nextPlantEventTime, 0.0f);
            EXPECT_LE(l.m_nextPlantEventTime, 1.0f + 1e-4f);
            // Uses the plant that was next before this frame, since the current value may already
            // have moved on to the following one.
            const float e = float(previousNext[leg]);
            // The event counts as crossed in the half-open range from the old position (excluded)
            // to the new one (included), so it cannot count twice. On a wrap the range has two
            // parts: going from 3.9 to 0.03, event 0 is crossed as 0 <= 0.03, while event 1 is
            // neither above 3.9 nor at most 0.03.
            const bool crossed = p >= previousP ? (previousP < e && e <= p) : (e > previousP || e <= p);
            EXPECT_EQ(l.m_stepStarted, crossed ? 1 : 0);
            // The phase can be -1 when no steps are followed, which must not be used as an index.
            if (l.m_stepPhase >= 0 && l.m_stepPhase < 4)
                phaseSeen[leg][l.m_stepPhase] = true;
            if (l.m_stepStarted)
            {
                ++starts[leg];
                // A position lower than the last one means the clip wrapped in this frame.
                wrappedStarts += p < previousP;
            }
            previousNext[leg] = l.m_nextPlantEvent;
        }
        previousP = p;
    }
    EXPECT_EQ(starts[0], 3);
    EXPECT_EQ(starts[1], 3);
    EXPECT_GE(wrappedStarts, 1); // the left plant's event is event 0
    // Both plants (the left one starting exactly on its sync event) leave
    // room for the two halves of a swing. (Phase 3 needs a plant that starts
    // a sync event or more before its event E1; these are shorter.)
    for (int leg = 0; leg < 2; ++leg)
        for (int phase = 0; phase < 3; ++phase)
            EXPECT_TRUE(phaseSeen[leg][phase]) << leg << " " << phase;
}

TEST_F(PredictiveTerrainNetwork, AbsoluteAndPausedFramesStayFiniteAndAnAbsoluteFrameForgetsTheMotion)
{
    buildPredictive();
    terrain.height = [](float x, float) { return x > 0.0f ? 0.05f : -0.05f; };
    // One and a half cycles, enough for the node to gather motion that the absolute frame must
    // then discard.
    for (int f = 0; f < 45; ++f)
        runFrame(kStep);
    runFrame(0.0f);
    expectFinite(*pose());
    runAbsoluteFrame(0.3f);
    expectFinite(*pose());
    const KR::PredictiveTerrainState* s = prediction();
    ASSERT_NE(s, nullptr);
    // The jump in time makes older root samples useless, so the history, the swing model and the
    // landing points all start again.
    EXPECT_EQ(s->m_sampleCount, 0u);
    for (const auto& leg : s->m_legs)
    {
        EXPECT_EQ(leg.m_swing.m_state, KR::TerrainSwingModel::kNothingLearned);
        EXPECT_EQ(leg.m_landingPointsValid, 0);
    }
    // A zero step directly after the reset combines no elapsed time with an empty history, the
    // case most likely to divide by zero.
    runFrame(0.0f);
    expectFinite(*pose());
    runFrame(kStep);
    expectFinite(*pose());
}

TEST_F(PredictiveTerrainNetwork, WithoutAnInterfaceNothingIsCastAndTheLastResultsStand)
{
    buildPredictive();
    terrain.height = [](float, float) { return 0.07f; };
    for (int f = 0; f < 10; ++f)
        runFrame(kStep);
    // A copy, since the frames below reuse the storage behind the pointer.
    const KR::PredictiveTerrainFootState before = *footState();
    net->setCharacterControllerInterface(nullptr);
    // Frames have already cast rays here, so the check is that the count stops rising, not that it
    // is 0.
    const int casts = terrain.casts;
    for (int f = 0; f < 5; ++f)
        runFrame(kStep);
    EXPECT_EQ(terrain.casts, casts);
    const KR::PredictiveTerrainFootState* after = footState();
    for (int leg = 0; leg < 2; ++leg)
    {
        // Index 0 is the probe under the current foot; the landing points follow at 1 and 2.
        EXPECT_EQ(after->m_legs[leg].m_hit[0], before.m_legs[leg].m_hit[0]);
        EXPECT_EQ(after->m_legs[leg].m_positions[0].y, before.m_legs[leg].m_positions[0].y);
        // The feet still stand on the last ground sensed.
        EXPECT_EQ(targets()->m_legs[leg].m_hit, 1);
        // Unlike the basic node's test without an interface, the ground was sensed before the
        // interface went away, so the target stays at 0.07 and does not fall back to the
        // animation.
        EXPECT_NEAR(targets()->m_legs[leg].m_target.y, 0.07f, 1e-4f);
    }
}

TEST_F(PredictiveTerrainNetwork, PredictionSwitchedOffFollowsNoStepsAndProbesTheFeetOnly)
{
    buildPredictive("[[65535, 0], [65535, 0], [4, 0]]",
                    {iktest::controlParamNode("Bool", R"({"bool": false})")});
    for (int f = 0; f < 40; ++f)
    {
        runFrame(kStep);
        const KR::PredictiveTerrainState* s = prediction();
        ASSERT_NE(s, nullptr);
        EXPECT_EQ(s->m_predictionValid, 0);
        for (int leg = 0; leg < 2; ++leg)
        {
            // -1 stands for no step being followed. Without a known plant the foot may not be
            // locked either.
            EXPECT_EQ(s->m_legs[leg].m_stepPhase, -1);
            EXPECT_EQ(targets()->m_legs[leg].m_lockAllowed, 0);
            EXPECT_EQ(footState()->m_legs[leg].m_probeTurn, 0);
        }
    }
}

TEST(UnevenTerrainPredictionDef, LocateChecksTheTrackOffsetAndSize)
{
    struct Case
    {
        uint64_t offset;
        uint32_t size;
        bool accepted;
    };
    // The IDs are stored at byte 48 and take 8 bytes, so 56 is the smallest size that fits and 55
    // is one byte short. The other cases have an offset that does not point at the storage, or a
    // size that ends before it.
    const Case cases[] = {{48, 56, true}, {48, 55, false}, {40, 56, false}, {0, 56, false}, {48, 16, false}};
    for (const Case& c : cases)
    {
        // Aligned raw bytes stand for a loaded asset block, so the pointer fix-up works on memory
        // as it would arrive.
        alignas(16) uint8_t block[64] = {};
        KR::AttribDataUnevenTerrainPredictionDef d = makePredictionDef();
        std::memcpy(&d.m_trackIDs, &c.offset, sizeof(c.offset));
        std::memcpy(block, &d, sizeof(d));
        auto* attrib = reinterpret_cast<KR::AttribData*>(block);
        SCOPED_TRACE(testing::Message() << c.offset << " / " << c.size);
        ASSERT_EQ(KR::AttribDataUnevenTerrainPredictionDef::locate(attrib, c.size), c.accepted);
        // After a refusal the field does not hold a usable address, so it must not be followed.
        if (!c.accepted)
            continue;
        auto* located = reinterpret_cast<KR::AttribDataUnevenTerrainPredictionDef*>(block);
        EXPECT_EQ(located->m_trackIDs[1], 2u);
        // Turns the address back into the stored offset, and relocate must then restore the
        // address. Reading the IDs before and after shows that the round trip keeps them
        // reachable.
        KR::AttribDataUnevenTerrainPredictionDef::dislocate(attrib);
        uint64_t stored;
        std::memcpy(&stored, &located->m_trackIDs, sizeof(stored));
        EXPECT_EQ(stored, 48u);
        KR::AttribDataUnevenTerrainPredictionDef::relocate(attrib);
        EXPECT_EQ(located->m_trackIDs[0], 1u);
    }
}

} // namespace

namespace {

// The character walks forward (the host moves its world root) up an even
// slope: the ground frame follows the predicted root, landing hits ahead are
// kept, and the support-set estimate keeps planted feet on the slope.
TEST_F(PredictiveTerrainNetwork, WalkingUpAnEvenSlopeKeepsPlantedFeetOnIt)
{
    buildPredictive();
    constexpr float kGrade = 0.1f;
    terrain.height = [](float, float z) { return kGrade * z; };
    terrain.normal = [](float, float) {
        // Scales (0, 1, -0.1) to unit length. Its dot product with the slope direction (0, 0.1, 1)
        // is -0.1 + 0.1 = 0, so the normal agrees with the height function.
        const float k = 1.0f / std::sqrt(1.0f + kGrade * kGrade);
        return Vector3(0, k, -kGrade * k, 0);
    };
    const float h = animatedContactHeight();
    bool planeSeen = false;
    bool retainedSeen = false;
    int checkedPlants = 0;
    for (int f = 0; f < 120; ++f)
    {
        // 0.8 units per second along z. Using f + 1 moves the character from the first frame on,
        // so the motion history contains no standing start.
        const float z = 0.8f * kStep * float(f + 1);
        QMP::Matrix34 root = QMP::Matrix34::identity();
        // The root climbs with the ground; kept at height 0 it would sink into the slope by 0.32
        // over the 120 frames.
        root.translation = Vector3(0, kGrade * z, z, 0);
        net->setCharacterWorldRootTransform(root, true);
        runFrame(kStep);
        expectFinite(*pose());
        const KR::PredictiveTerrainFootState* fs = footState();
        ASSERT_NE(fs, nullptr);
        planeSeen |= fs->m_planeValid == 1;
        for (const auto& leg : fs->m_legs)
            retainedSeen |= leg.m_retained[0] || leg.m_retained[1];
        // The first two seconds let the swing models learn. The flags above are gathered from the
        // start, but targets are judged only afterwards.
        if (f < 60)
            continue;
        const KR::PredictiveTerrainState* s = prediction();
        for (int leg = 0; leg < 2; ++leg)
        {
            const KR::UnevenTerrainTargetLeg& t = targets()->m_legs[leg];
            // Only a planted foot with a hit has to lie on the slope; a swinging foot's target may
            // be above it.
            if (!t.m_hit || !(s->m_legs[leg].m_stepPhase == 0 || s->m_legs[leg].m_stepPhase == 3))
                continue;
            SCOPED_TRACE(testing::Message() << "frame " << f << " leg " << leg);
            // The target lies on the slope.
            EXPECT_NEAR(t.m_target.y, kGrade * t.m_target.z, 0.01f);
            ++checkedPlants;
        }
    }
    // These three checks keep the test from passing without having exercised the ground plane, the
    // kept landing hits and the planted targets.
    EXPECT_TRUE(planeSeen);
    EXPECT_TRUE(retainedSeen);
    EXPECT_GT(checkedPlants, 0);
    (void)h;
}

} // namespace

namespace {

// A ledge that keeps 10 cm ahead of the walking character: every landing
// point lies on it, steeper than the prediction definition's gradient limit
// as seen from the root, so no landing hit may be kept.
TEST_F(PredictiveTerrainNetwork, LandingHitsSteeperThanTheGradientLimitAreDropped)
{
    buildPredictive();
    float rootZ = 0.0f;
    // Captures rootZ by reference, so the ledge moves along whenever the loop updates it. That
    // update must come before runFrame, or the rays would meet the ledge of the previous frame.
    terrain.height = [&rootZ](float, float z) { return z > rootZ + 0.1f ? 0.3f : 0.0f; };
    int steepHits = 0;
    for (int f = 0; f < 120; ++f)
    {
        rootZ = 0.8f * kStep * float(f + 1);
        QMP::Matrix34 root = QMP::Matrix34::identity();
        root.translation = Vector3(0, 0, rootZ, 0);
        net->setCharacterWorldRootTransform(root, true);
        runFrame(kStep);
        expectFinite(*pose());
        const KR::PredictiveTerrainFootState* fs = footState();
        ASSERT_NE(fs, nullptr);
        // The gradient below is measured in the ground frame, so frames without a valid plane are
        // passed over.
        if (!fs->m_planeValid)
            continue;
        for (int leg = 0; leg < 2; ++leg)
        {
            const auto& l = fs->m_legs[leg];
            SCOPED_TRACE(testing::Message() << "frame " << f << " leg " << leg);
            // Landing hits are entries 1 and 2. m_retained covers only these, hence the index r -
            // 1.
            for (int r = 1; r < 3; ++r)
            {
                if (!l.m_hit[r])
                    continue;
                const Vector3 q = l.m_positions[r] - fs->m_origin;
                const float forward = q.dot(fs->m_forward);
                // Height over distance ahead, with 1.0 being m_maxGradient from makePredictionDef.
                // A hit 0.3 up and 0.2 ahead gives 1.5 and must be dropped; at 0.5 ahead it gives
                // 0.6 and is not judged. The first test keeps points beside or behind the root out
                // of the division.
                if (forward > 0.0f && q.dot(fs->m_up) / forward > 1.0f)
                {
                    ++steepHits;
                    EXPECT_EQ(l.m_retained[r - 1], 0);
                }
            }
        }
    }
    EXPECT_GT(steepHits, 0);
}

} // namespace

namespace {

// The host walks the character along a circle: the root predicted for each
// leg's next plant event lies where the character will really be then.
TEST_F(PredictiveTerrainNetwork, PredictedRootFollowsATurningWalk)
{
    buildPredictive();
    constexpr float kSpeed = 0.8f;
    constexpr float kTurn = 0.6f; // radians per second
    // Heading after t seconds, as a turn about the up axis. The quaternion takes half the angle:
    // after one second the turn is 0.6 radians and h is 0.3.
    auto attitude = [](float t) {
        const float h = 0.5f * kTurn * t;
        return QMP::Quat(0, std::sin(h), 0, std::cos(h));
    };
    // Adds up the path in 400 short pieces, each in the heading at its middle, which keeps the
    // error far below the 2 cm tolerance. The path is a circle of radius 0.8 / 0.6, about 1.33.
    auto position = [&](float t) {
        Vector3 p(0, 0, 0, 0);
        const int steps = 400;
        const float ds = t / float(steps);
        for (int i = 0; i < steps; ++i)
            p = p + attitude((float(i) + 0.5f) * ds).rotateVector(Vector3(0, 0, 1, 0)) * (kSpeed * ds);
        return p;
    };
    int checked = 0;
    for (int f = 0; f < 60; ++f)
    {
        const float t = kStep * float(f + 1);
        net->setCharacterWorldRootTransform(QMP::Matrix34::createFromQuat(attitude(t), position(t)), true);
        runFrame(kStep);
        // The prediction needs some frames of root motion before the turn can be read from it.
        if (f < 10)
            continue;
        const KR::PredictiveTerrainState* s = prediction();
        ASSERT_NE(s, nullptr);
        for (int leg = 0; leg < 2; ++leg)
        {
            const KR::PredictiveTerrainLeg& l = s->m_legs[leg];
            if (!l.m_rootPointsValid)
                continue;
            SCOPED_TRACE(testing::Message() << "frame " << f << " leg " << leg);
            // m_rootA belongs to the moment of the next plant and m_rootB to 35 % of the way there
            // in time. The turn matters: over one second a straight-line guess would miss sideways
            // by 1.33 * (1 - cos 0.6), about 0.23, more than ten times the tolerance.
            const Vector3 a = position(t + l.m_nextPlantEventTime);
            const Vector3 b = position(t + 0.35f * l.m_nextPlantEventTime);
            EXPECT_NEAR(l.m_rootA.x, a.x, 0.02f);
            EXPECT_NEAR(l.m_rootA.z, a.z, 0.02f);
            EXPECT_NEAR(l.m_rootB.x, b.x, 0.02f);
            EXPECT_NEAR(l.m_rootB.z, b.z, 0.02f);
            ++checked;
        }
    }
    // Frames without valid root points are skipped, so at least one must have been compared.
    EXPECT_GT(checked, 0);
}

} // namespace
