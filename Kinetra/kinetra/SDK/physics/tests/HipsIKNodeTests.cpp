// The hips-IK node: its Euler rotation, the solve on a pose (the feet stay
// planted while the hips move and turn) and a network in which the hips
// weight, not the feet's orientation weight, switches the node off.

#include "IKNetworkFixture.h"
#include "IKNodes/NodeHipsIK.h"

#include "QMP/HeapAllocator.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

using KR::iknodes::PosQuat;

// Baseline setup for the direct solves and for the networks. It is returned by value, so the
// planted-feet test can set m_offsetsInHipsFrame on its own copy for each case.
KR::AttribDataHipsIKSetup makeSetupHipsIKNode()
{
    KR::AttribDataHipsIKSetup s{};
    s.m_typeID = KR::AttribDataHipsIKSetup::kTypeID;
    s.m_twistAxis[1] = 1.0f; // the vertical
    s.m_endJointTargetOrientationWeight = 1.0f;
    s.m_defaultFootOrientationWeight = 0.0f;
    s.m_swivelOrientationWeight = 0.0f;
    return s;
}

// Joint 1 is the hips; each row of legs runs from the thigh down to the ankle (4 or 8) and the
// ball (5 or 9). These indices must match the ten-joint legs rig. useEffector moves the planted
// point from the ankle to the ball.
KR::AttribDataHipsIKChain makeChain(bool useEffector = false)
{
    KR::AttribDataHipsIKChain c{};
    c.m_typeID = KR::AttribDataHipsIKChain::kTypeID;
    c.m_legHingeAxis[0] = QMP::Vector3(1, 0, 0, 0);
    c.m_legHingeAxis[1] = QMP::Vector3(1, 0, 0, 0);
    c.m_hipsJointIndex = 1;
    const uint32_t legs[2][4] = {{2, 3, 4, 5}, {6, 7, 8, 9}};
    for (int l = 0; l < 2; ++l)
        for (int j = 0; j < 4; ++j)
            c.m_legJoints[l][j] = legs[l][j];
    c.m_useEffectorJoint = useEffector ? 1 : 0;
    return c;
}

TEST(HipsIKEuler, AnglesInDegreesComposeYThenZThenX)
{
    // A quaternion holds the half angle: for 90 degrees that is pi/4, where sine and cosine are
    // both about 0.7071, so s45 serves as the axis part and as w.
    const float s45 = std::sin(0.25f * 3.14159265f);
    struct Case
    {
        QMP::Vector3 degrees;
        QMP::Quat expected;
    };
    // The one-axis cases come out the same in any order; only the case with 90 degrees on all
    // three axes pins the order qy * qz * qx.
    const QMP::Quat qx(s45, 0, 0, s45), qy(0, s45, 0, s45), qz(0, 0, s45, s45);
    const Case cases[] = {
        {{90, 0, 0, 0}, qx},
        {{0, 90, 0, 0}, qy},
        {{0, 0, 90, 0}, qz},
        {{90, 90, 90, 0}, qy * qz * qx},
        {{0, 0, 0, 0}, QMP::Quat::identity()},
    };
    for (const Case& c : cases)
    {
        const QMP::Quat q = KR::hipsIKEulerRotation(c.degrees);
        SCOPED_TRACE(testing::Message() << c.degrees.x << " " << c.degrees.y << " " << c.degrees.z);
        // Compared component by component, so the sign of the quaternion counts here, unlike in
        // expectSameRotation.
        EXPECT_NEAR(q.x, c.expected.x, 1e-6f);
        EXPECT_NEAR(q.y, c.expected.y, 1e-6f);
        EXPECT_NEAR(q.z, c.expected.z, 1e-6f);
        EXPECT_NEAR(q.w, c.expected.w, 1e-6f);
    }
}

// Fills spec in place with what both hips fixtures share; callers vary only the control parameters
// and how they are connected. rigChannels must agree with the joints that makeChain names, 0 to 9.
std::string legsSpec(iktest::IKNodeSpec& spec, const std::string& inputCPs, std::vector<std::string> cps)
{
    spec.queuingTable = R"({"UPDATE_TIME_POS": "queuePassThroughChild0",
        "TRANSFORM_BUFFER": "nodeHipsIKQueueUpdateTransforms",
        "TRAJECTORY_DELTA_TRANSFORM_BUFFER": "nodeHipsIKQueueUpdateTrajectoryDeltaAndTransforms"})";
    spec.updateConnections = "nodeShareUpdateConnectionsChildrenOptionalInputCPs";
    spec.inputCPs = inputCPs;
    spec.setupAttrib = iktest::fixedAttrib(makeSetupHipsIKNode());
    spec.chainAttrib = iktest::fixedAttrib(makeChain());
    spec.controlParams = std::move(cps);
    spec.rig = iktest::legsRig();
    spec.rigChannels = 10;
    return {};
}

// Calls the subtask directly on two buffers of its own. The network is built without control
// parameters and no frame is run; it is there to supply the rig.
class HipsIKSolve : public iktest::IKNetwork
{
protected:
    void SetUp() override
    {
        iktest::IKNodeSpec spec;
        legsSpec(spec, "[]", {});
        build(spec);
        const QMP::Memory::Requirements reqs = QMP::DataBuffer::getPosQuatMemoryRequirements(10);
        input = QMP::DataBuffer::createPosQuat(heap, reqs, 10);
        output = QMP::DataBuffer::createPosQuat(heap, reqs, 10);
        // The bind pose, the balls left out.
        for (uint32_t j = 0; j < 10; ++j)
        {
            if (j == 5 || j == 9)
                continue;
            // No channel of output has been written yet, so readLocal falls back to the rig's bind
            // pose for each joint.
            const PosQuat local = KR::iknodes::readLocal(*rig(), *output, j);
            *input->getPosQuatChannelPos(j) = local.t;
            *input->getPosQuatChannelQuat(j) = local.q;
            input->setChannelUsed(j);
        }
        // Has to follow the setChannelUsed calls, since it sums up which channels are present.
        // With 5 and 9 absent the input is a partial pose, so the solve also meets missing
        // channels.
        input->calculateFullFlag();
    }
    void TearDown() override
    {
        // The buffers go back to the heap that made them, while that heap, a member of this
        // fixture, still exists.
        heap.free(input);
        heap.free(output);
        iktest::IKNetwork::TearDown();
    }
    // Channels hold transforms relative to the parent, so a planted foot has different leg
    // channels before and after. Only its frame in character space can be compared.
    PosQuat frameOf(const QMP::DataBuffer& buffer, int32_t joint)
    {
        return KR::iknodes::characterFrame(*rig(), buffer, joint);
    }
    void expectNear(const QMP::Vector3& a, const QMP::Vector3& b, float tolerance)
    {
        EXPECT_NEAR(a.x, b.x, tolerance);
        EXPECT_NEAR(a.y, b.y, tolerance);
        EXPECT_NEAR(a.z, b.z, tolerance);
    }
    // Same rotation (either sign).
    void expectSameRotation(const QMP::Quat& a, const QMP::Quat& b, float tolerance)
    {
        // The dot product is the cosine of half the angle between the two, so the tolerance is
        // loose in angle: 1e-5 lets through about 0.5 degrees, and 2e-4 about 2.3 degrees.
        EXPECT_NEAR(std::fabs(a.dot(b)), 1.0f, tolerance);
    }

    QMP::HeapAllocator heap;
    // Holds the bind pose as the reference for the checks; output is overwritten by each solve, so
    // a test must check it before solving again.
    QMP::DataBuffer* input = nullptr;
    QMP::DataBuffer* output = nullptr;
};

TEST_F(HipsIKSolve, TheFeetStayPlantedWhileTheHipsMoveAndTurn)
{
    struct Case
    {
        const char* name;
        QMP::Vector3 offset;
        QMP::Vector3 eulerDegrees;
        bool inHipsFrame;
        bool useEffector;
    };
    const Case cases[] = {
        {"down", {0, -0.1f, 0, 0}, {0, 0, 0, 0}, false, false},
        {"down and forward, turned", {0, -0.08f, 0.05f, 0}, {0, 20, 0, 0}, false, false},
        {"sideways, tilted", {0.04f, -0.05f, 0, 0}, {0, 0, 8, 0}, false, false},
        {"in the hips frame", {0, -0.1f, 0.02f, 0}, {5, 15, 0, 0}, true, false},
        {"balls planted", {0, -0.08f, 0.05f, 0}, {0, 20, 0, 0}, false, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        KR::AttribDataHipsIKSetup setup = makeSetupHipsIKNode();
        setup.m_offsetsInHipsFrame = c.inHipsFrame ? 1 : 0;
        const KR::AttribDataHipsIKChain chain = makeChain(c.useEffector);
        KR::subTaskHipsIKTransforms(*input, *output, *rig(), setup, chain, c.offset,
                                    KR::hipsIKEulerRotation(c.eulerDegrees), 0.0f, 1.0f);
        // The hips moved by the whole offset (the hips' parent is the root).
        const PosQuat hipsBefore = frameOf(*input, 1);
        const PosQuat hipsAfter = frameOf(*output, 1);
        // The same sum holds for the hips-frame case because the bind pose leaves the hips
        // unturned. An offset taken along the already turned hips would miss: 15 degrees about y
        // moves about 0.005 of the 0.02 in z over to x.
        expectNear(hipsAfter.t, hipsBefore.t + c.offset, 1e-5f);
        const uint32_t planted[2] = {c.useEffector ? 5u : 4u, c.useEffector ? 9u : 8u};
        for (uint32_t foot : planted)
        {
            SCOPED_TRACE(testing::Message() << "foot " << foot);
            expectNear(frameOf(*output, int32_t(foot)).t, frameOf(*input, int32_t(foot)).t, 1e-3f);
        }
    }
}

TEST_F(HipsIKSolve, FootOrientationWeightChoosesBetweenAnimatedAndTwisted)
{
    // A turn purely about the twist axis, so the twist is the whole turn and the second check can
    // expect turn times the animated orientation.
    const QMP::Quat turn = KR::hipsIKEulerRotation(QMP::Vector3(0, 30, 0, 0));
    // w1 = 0: the ankles keep their animated orientation.
    KR::subTaskHipsIKTransforms(*input, *output, *rig(), makeSetupHipsIKNode(), makeChain(), QMP::Vector3(0, -0.05f, 0, 0),
                                turn, 0.0f, 1.0f);
    expectSameRotation(frameOf(*output, 4).q, frameOf(*input, 4).q, 1e-5f);
    // w1 = 1: they turn with the hips' twist about the vertical.
    KR::subTaskHipsIKTransforms(*input, *output, *rig(), makeSetupHipsIKNode(), makeChain(), QMP::Vector3(0, -0.05f, 0, 0),
                                turn, 1.0f, 1.0f);
    expectSameRotation(frameOf(*output, 4).q, turn * frameOf(*input, 4).q, 1e-4f);
}

TEST_F(HipsIKSolve, HalfTheHipsWeightMovesTheHipsHalfWay)
{
    const QMP::Quat turn = KR::hipsIKEulerRotation(QMP::Vector3(0, 40, 0, 0));
    KR::subTaskHipsIKTransforms(*input, *output, *rig(), makeSetupHipsIKNode(), makeChain(), QMP::Vector3(0, -0.1f, 0, 0), turn,
                                0.0f, 0.5f);
    // The bind hips stand at height 1, so half of the -0.1 offset gives 0.95, and half of the 40
    // degree turn gives 20.
    expectNear(frameOf(*output, 1).t, QMP::Vector3(0, 0.95f, 0, 0), 1e-5f);
    expectSameRotation(frameOf(*output, 1).q, KR::hipsIKEulerRotation(QMP::Vector3(0, 20, 0, 0)), 2e-4f);
    // The ankle still stays put at half weight, so the legs have to be solved for the hips'
    // weighted position, not for the full offset.
    expectNear(frameOf(*output, 4).t, frameOf(*input, 4).t, 1e-3f);
}

TEST_F(HipsIKSolve, NoOffsetKeepsThePose)
{
    KR::subTaskHipsIKTransforms(*input, *output, *rig(), makeSetupHipsIKNode(), makeChain(), QMP::Vector3(0, 0, 0, 0),
                                QMP::Quat::identity(), 0.0f, 1.0f);
    // Includes balls 5 and 9, which the input lacks: both sides must then resolve them to the same
    // bind pose.
    for (int32_t j = 1; j < 10; ++j)
    {
        SCOPED_TRACE(testing::Message() << "joint " << j);
        expectNear(frameOf(*output, j).t, frameOf(*input, j).t, 1e-4f);
    }
}

// End to end: the hips offset from a control parameter, the feet's weight w1
// on connection 3 and the hips weight w2 on connection 4.
class HipsIKEndToEnd : public iktest::IKNetwork
{
protected:
    void SetUp() override
    {
        iktest::IKNodeSpec spec;
        // The three control parameters are nodes 4, 5 and 6, in the order listed. The two middle
        // entries connect none of them but keep the weights at positions 3 and 4.
        legsSpec(spec, "[[4, 0], [65535, 0], [65535, 0], [5, 0], [6, 0]]",
                 {iktest::controlParamNode("Vector3", R"({"vector3": [0, -0.1, 0.03]})"),
                  iktest::controlParamNode("Float", R"({"float": 0.0})"),
                  iktest::controlParamNode("Float", R"({"float": 1.0})")});
        spec.requestDeltaAndTransforms = true; // task 63 beside task 62
        build(spec);
    }
    QMP::Vector3 hipsPosition()
    {
        const QMP::DataBuffer* out = pose();
        // Without a pose this returns a position that no check expects, so the test fails on
        // values instead of reading through a null pointer.
        return out ? *out->getPosQuatChannelPos(1) : QMP::Vector3(-1, -1, -1, 0);
    }
};

TEST_F(HipsIKEndToEnd, TheHipsWeightSwitchesTheNodeOffNotTheFeetWeight)
{
    // w1 = 0, w2 = 1: the hips move.
    runFrame(1.0f / 30.0f);
    QMP::Vector3 hips = hipsPosition();
    // Bind height 1 minus the 0.1 offset. w1 is 0 in this frame, so hips that move show that the
    // feet's weight does not gate the node.
    EXPECT_NEAR(hips.y, 0.9f, 1e-5f);
    EXPECT_NEAR(hips.z, 0.03f, 1e-5f);
    const QMP::DataBuffer* combined = deltaAndTransforms();
    ASSERT_NE(combined, nullptr);
    EXPECT_NEAR(combined->getPosQuatChannelPos(1)->y, 0.9f, 1e-5f);
    const QMP::DataBuffer* out = pose();
    // Expected height: 1 - 0.9 * cos(0.15), about 0.110. An ankle carried down with the hips would
    // sit 0.1 lower, far outside the tolerance.
    const PosQuat ankle = KR::iknodes::characterFrame(*rig(), *out, 4);
    // The clip only turns the hips about y, so the planted ankle stays at the
    // bind pose's height: thigh and knee together bend by 0.15 rad.
    EXPECT_NEAR(ankle.t.y, 1.0f - 0.9f * std::cos(0.15f), 1e-3f);

    // w2 = 0: the child's pose passes through.
    pinValue<KR::AttribDataFloat>(6)->m_value = 0.0f;
    runFrame(1.0f / 30.0f);
    hips = hipsPosition();
    // Exact comparison, because a passed-through pose is the child's own values with no solve
    // arithmetic in between.
    EXPECT_EQ(hips.y, 1.0f);
    EXPECT_EQ(hips.z, 0.0f);
    // Fetched again after the second frame; the combined output is queued by its own function, so
    // it needs its own check that w2 switches it off.
    combined = deltaAndTransforms();
    ASSERT_NE(combined, nullptr);
    EXPECT_EQ(combined->getPosQuatChannelPos(1)->y, 1.0f);
}

} // namespace
