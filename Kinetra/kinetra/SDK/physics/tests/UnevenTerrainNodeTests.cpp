// The basic uneven-terrain node in a network: a two-legged rig over a
// programmable ground of steps and slopes, sensed through the controller
// interface's ray cast.

#include "IKNetworkFixture.h"
#include "IKNodes/IKNodeShared.h"
#include "IKNodes/NodeUnevenTerrain.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

namespace {

using KR::iknodes::PosQuat;
using QMP::Vector3;

constexpr float kDeg = 3.14159265f / 180.0f;
constexpr float kStep = 1.0f / 30.0f;

KR::AttribDataUnevenTerrainSetup makeSetup()
{
    KR::AttribDataUnevenTerrainSetup s{};
    s.m_typeID = KR::AttribDataUnevenTerrainSetup::kTypeID;
    s.m_upAxis = Vector3(0, 1, 0, 0);
    return s;
}

KR::AttribDataUnevenTerrainChain makeChain()
{
    KR::AttribDataUnevenTerrainChain c{};
    c.m_typeID = KR::AttribDataUnevenTerrainChain::kTypeID;
    c.m_hipsIndex = 1;
    c.m_hipsAdjust = 1;
    c.m_maxLegExtension = 0.99f;
    c.m_penetrationFix = 1;
    c.m_cosAlignClamp = std::cos(30.0f * kDeg);
    c.m_cosAlignIgnore = std::cos(45.0f * kDeg);
    c.m_footLiftFraction = 0.5f;
    c.m_numLegs = 2;
    c.m_legsOffset = 80;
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
    bool castRay(const Vector3& start, const Vector3& delta, float& outDistance, Vector3& outHitPosition,
                 Vector3& outHitNormal, Vector3& outHitVelocity, KR::Network*) override
    {
        ++casts;
        lastStart = start;
        const float h = height(start.x, start.z);
        if (!(delta.y < 0.0f) || start.y < h || start.y + delta.y > h)
            return false;
        outDistance = start.y - h;
        outHitPosition = Vector3(start.x, h, start.z, 0);
        outHitNormal = normal(start.x, start.z);
        outHitVelocity = Vector3(0, 0, 0, 0);
        return true;
    }
    std::function<float(float, float)> height = [](float, float) { return 0.0f; };
    std::function<Vector3(float, float)> normal = [](float, float) { return Vector3(0, 1, 0, 0); };
    int casts = 0;
    Vector3 lastStart;
};

class UnevenTerrainNetwork : public iktest::IKNetwork
{
protected:
    void buildTerrain(const std::string& inputCPs = "[[65535, 0], [65535, 0]]",
                      std::vector<std::string> cps = {}, KR::AttribDataUnevenTerrainChain chain = makeChain())
    {
        iktest::IKNodeSpec spec;
        spec.queuingTable = R"({"UPDATE_TIME_POS": "queuePassThroughChild0",
            "TRANSFORM_BUFFER": "nodeBasicUnevenTerrainQueueTransformBuffs",
            "UNEVEN_TERRAIN_IK_SETUP": "nodeBasicUnevenTerrainQueueIKSetupTransforms",
            "UNEVEN_TERRAIN_FOOT_LIFTING_TARGET": "nodeBasicUnevenTerrainQueueFootLiftingTargets",
            "TRAJECTORY_DELTA_TRANSFORM": "queuePassThroughChild0"})";
        spec.updateConnections = "nodeShareUpdateConnections1Child2OptionalInputCP";
        spec.inputCPs = inputCPs;
        spec.setupAttrib = iktest::fixedAttrib(makeSetup());
        spec.chainAttrib = iktest::fixedAttrib(chain);
        spec.controlParams = std::move(cps);
        spec.rig = iktest::legsRig();
        spec.rigChannels = 10;
        build(spec);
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
    const KR::UnevenTerrainState* state()
    {
        KR::NodeBinEntry* e = net->getAttribDataNodeBinEntry(KR::ATTRIB_SEMANTIC_NODE_SPECIFIC_STATE, 2,
                                                             KR::kAnyTarget, net->getCurrentFrameNo());
        return e ? static_cast<const KR::UnevenTerrainState*>(e->m_attribDataHandle.m_attribData) : nullptr;
    }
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
    void runAbsoluteFrame(float time)
    {
        temp->reset();
        net->startUpdate(time, true, true, true, false);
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
        terrain.height = [g](float x, float) { return x > 0.0f ? g.left : g.right; };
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
    EXPECT_EQ(terrain.casts, 2);
    const KR::UnevenTerrainState* s = state();
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->m_valid, 1);
    EXPECT_EQ(s->m_hipsVelocity.magnitudeSquared(), 0.0f);
    // No smoothing on the first frame: the feet are already on the ground.
    EXPECT_NEAR(contact(*pose(), 0).y, 0.1f + h, 0.01f);
    runFrame(kStep);
    EXPECT_EQ(terrain.casts, 4);
}

TEST_F(UnevenTerrainNetwork, FramesReuseTheNodesAttributes)
{
    buildTerrain();
    auto attribOf = [&](uint16_t semantic) -> const void* {
        KR::NodeBinEntry* e = net->getAttribDataNodeBinEntry(semantic, 2, KR::kAnyTarget, net->getCurrentFrameNo());
        return e ? e->m_attribDataHandle.m_attribData : nullptr;
    };
    const uint16_t semantics[] = {KR::ATTRIB_SEMANTIC_UNEVEN_TERRAIN_IK_SETUP,
                                  KR::ATTRIB_SEMANTIC_UNEVEN_TERRAIN_FOOT_LIFTING_TARGET,
                                  KR::ATTRIB_SEMANTIC_NODE_SPECIFIC_STATE};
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
    for (int f = 0; f < 5; ++f)
        runFrame(kStep);
    terrain.height = [](float x, float) { return x > 0.0f ? 0.1f : 0.0f; };
    runFrame(kStep);
    const float first = contact(*pose(), 0).y - h;
    EXPECT_GT(first, 0.0f);
    EXPECT_LT(first, 0.09f); // 0.6 of the step at most in one frame
}

TEST_F(UnevenTerrainNetwork, InTheAirNothingIsCastAndFeetKeepTheirHeight)
{
    buildTerrain();
    terrain.height = [](float, float) { return 0.1f; };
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
    const KR::UnevenTerrainState before = *state();
    runFrame(0.0f);
    expectFinite(*pose());
    // A paused frame keeps the smoothing memories.
    EXPECT_EQ(state()->m_hipsPosition.y, before.m_hipsPosition.y);
    EXPECT_EQ(state()->m_legs[0].m_finalAnkleRoot.y, before.m_legs[0].m_finalAnkleRoot.y);
    runAbsoluteFrame(0.5f);
    expectFinite(*pose());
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
    const Case cases[] = {{20.0f, 20.0f}, {40.0f, 30.0f}, {50.0f, 0.0f}};
    const QMP::DataBuffer* bind = rig()->getBindPose()->m_transformBuffer.get();
    const PosQuat bindAnkle = KR::iknodes::characterFrame(*rig(), *bind, 4);
    for (const Case& c : cases)
    {
        // Flat ground at 0 with a tilted normal: the tilt about x alone.
        terrain.normal = [c](float, float) {
            return Vector3(0, std::cos(c.slope * kDeg), -std::sin(c.slope * kDeg), 0);
        };
        for (int f = 0; f < 40; ++f)
            runFrame(kStep);
        const PosQuat ankle = KR::iknodes::characterFrame(*rig(), *pose(), 4);
        const QMP::Quat relative = ankle.q * bindAnkle.q.conjugate();
        const float angle = 2.0f * std::atan2(std::fabs(relative.x), std::fabs(relative.w)) / kDeg;
        EXPECT_NEAR(angle, c.tilt, 1.0f) << c.slope;
    }
}

TEST_F(UnevenTerrainNetwork, OverallWeightZeroGivesTheInputPose)
{
    buildTerrain("[[65535, 0], [4, 0]]", {iktest::controlParamNode("Float", R"({"float": 0.0})")});
    terrain.height = [](float, float) { return 0.15f; };
    runFrame(kStep);
    const QMP::DataBuffer* out = pose();
    const QMP::DataBuffer* bind = rig()->getBindPose()->m_transformBuffer.get();
    for (uint32_t j = 2; j < 10; ++j)
    {
        const QMP::Quat a = *out->getPosQuatChannelQuat(j);
        const QMP::Quat b = *bind->getPosQuatChannelQuat(j);
        EXPECT_NEAR(std::fabs(a.dot(b)), 1.0f, 1e-4f) << j;
    }
    EXPECT_NEAR(out->getPosQuatChannelPos(1)->y, 1.0f, 1e-4f);
}

TEST_F(UnevenTerrainNetwork, HalfTheHipsWeightMovesTheHipsHalfWay)
{
    buildTerrain("[[4, 0], [65535, 0]]", {iktest::controlParamNode("Float", R"({"float": 1.0})")});
    terrain.height = [](float x, float) { return x > 0.0f ? 0.0f : -0.25f; };
    for (int f = 0; f < 40; ++f)
        runFrame(kStep);
    const float adjusted = pose()->getPosQuatChannelPos(1)->y;
    ASSERT_LT(adjusted, 0.95f);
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
    const Case cases[] = {{2, 2, 80, true}, {1, 3, 80, true}, {3, 2, 80, false},
                          {0, 2, 80, false}, {2, 4, 80, false}, {2, 2, 84, false}};
    for (const Case& c : cases)
    {
        KR::AttribDataUnevenTerrainChain chain = makeChain();
        chain.m_numLegs = c.legs;
        chain.m_legsOffset = c.offset;
        chain.m_legs[0].m_numFootJoints = c.footJoints;
        EXPECT_EQ(KR::AttribDataUnevenTerrainChain::locate(&chain, sizeof(chain)), c.ok) << c.legs << " " << c.footJoints;
    }
    KR::AttribDataUnevenTerrainChain chain = makeChain();
    EXPECT_FALSE(KR::AttribDataUnevenTerrainChain::locate(&chain, 100)); // too short for two legs
}

} // namespace
