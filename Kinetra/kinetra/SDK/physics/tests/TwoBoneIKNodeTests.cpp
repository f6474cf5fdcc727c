// The two-bone IK node: its solver record, the solve on a pose, and a network
// in which a clip under the node reaches a target that a control parameter
// moves.

#include "IKNetworkFixture.h"
#include "IKNodes/NodeTwoBoneIK.h"

#include "QMP/HeapAllocator.h"
#include "QMP/Matrix34.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

namespace {

using KR::iknodes::PosQuat;

// The tests work at three levels: some read back the solver parameters built from a setup and a
// chain record, some call the solving subtask directly on buffers they own, and some run whole
// frames of a network. All levels take their records from the two builders below and adjust only
// the fields a test is about. The chain is normally shoulder 1, elbow 2 and wrist 3, and results
// are judged by composing the output pose up to the wrist in character space. A fixture must build
// its network before it touches the rig, and a control parameter must be set before the frame that
// is to read it.
KR::AttribDataTwoBoneIKSetup makeSetupTwoBoneIKNode()
{
    KR::AttribDataTwoBoneIKSetup s{};
    s.m_typeID = KR::AttribDataTwoBoneIKSetup::kTypeID;
    s.m_defaultTargetOrientation = QMP::Quat::identity();
    s.m_defaultBlendWeight = 1.0f;
    return s;
}

// The end joint alone selects the chain: 3 gives the shoulder, elbow and wrist. Tests pass 1 or 77
// to ask for a chain that the rig cannot supply.
KR::AttribDataTwoBoneIKChain makeChainTwoBoneIKNode(uint32_t endJoint = 3)
{
    KR::AttribDataTwoBoneIKChain c{};
    c.m_typeID = KR::AttribDataTwoBoneIKChain::kTypeID;
    c.m_hingeAxis = QMP::Vector3(0, 0, 1, 0);
    c.m_referenceVector[1] = -1.0f;
    // 0.25 occurs nowhere else in the two records, so finding it in poleTarget.w shows where that
    // component came from.
    c.m_referenceValue = 0.25f;
    c.m_endJointIndex = endJoint;
    return c;
}

// With the character at the world origin and unrotated, world space and character space coincide.
KR::iknodes::PosQuat identityFrame()
{
    return {QMP::Vector3(0, 0, 0, 0), QMP::Quat::identity()};
}

TEST(TwoBoneIKParams, RecordFields)
{
    const KR::AttribDataTwoBoneIKSetup setup = makeSetupTwoBoneIKNode();
    const KR::AttribDataTwoBoneIKChain chain = makeChainTwoBoneIKNode();
    // The last two arguments differ so that swapping them would show: 0.5 must arrive as the
    // swivel angle and 0.75 as its orientation weight.
    const QMRU::TwoBoneIK::Params p = KR::makeTwoBoneIKParams(setup, chain, QMP::Quat::identity(), 0.5f, 0.75f);
    // The reach stays just short of the full length: for two unit bones the end could get to about
    // 1.99998, not 2.
    EXPECT_EQ(p.maxReachFraction, 0.999989986f);
    // The hinge axis goes into both axis fields.
    EXPECT_EQ(p.hingeAxis.z, 1.0f);
    EXPECT_EQ(p.poleAxis.x, p.hingeAxis.x);
    EXPECT_EQ(p.poleAxis.y, p.hingeAxis.y);
    EXPECT_EQ(p.poleAxis.z, p.hingeAxis.z);
    EXPECT_EQ(p.poleTarget.y, -1.0f);
    EXPECT_EQ(p.poleTarget.w, 0.25f); // the reference value follows the vector
    EXPECT_TRUE(p.usePoleAlignment);
    EXPECT_EQ(p.poleWeight, 1.0f);
    EXPECT_FALSE(p.useEndEffectorAxis);
    EXPECT_EQ(p.endEffectorAxisWeight, 1.0f);
    EXPECT_EQ(p.swivelAngle, 0.5f);
    EXPECT_EQ(p.swivelOrientationWeight, 0.75f);
    EXPECT_TRUE(p.useHingeLimits);
    // The limit is stored as the tangent of half the bend, so 0 allows a straight joint, while 1
    // would demand 90 degrees.
    EXPECT_EQ(p.minBendTanHalfAngle, 0.0f);
    EXPECT_EQ(p.hingeFadeRange, 0.0f);
    EXPECT_EQ(p.hingeAxisOffset, 0.0f);
    EXPECT_FALSE(p.useHingeAxisOffset);
}

TEST(TwoBoneIKParams, EndJointOrientationWeightFollowsEitherFlag)
{
    struct Case
    {
        uint8_t keep, use;
        float weight;
    };
    // The full truth table of the two flags: either one is enough for weight 1, and both together
    // do not add up to 2.
    const Case cases[] = {{0, 0, 0.0f}, {1, 0, 1.0f}, {0, 1, 1.0f}, {1, 1, 1.0f}};
    for (const Case& c : cases)
    {
        KR::AttribDataTwoBoneIKSetup setup = makeSetupTwoBoneIKNode();
        setup.m_keepEndJointOrientation = c.keep;
        setup.m_useTargetOrientation = c.use;
        const QMRU::TwoBoneIK::Params p = KR::makeTwoBoneIKParams(setup, makeChainTwoBoneIKNode(), QMP::Quat::identity(), 0, 0);
        // The casts make the flags print as digits; a uint8_t would be streamed as a character. A
        // failure ending in 01 means keep 0, use 1.
        EXPECT_EQ(p.endEffectorOrientationWeight, c.weight) << int(c.keep) << int(c.use);
    }
}

TEST(TwoBoneIKParams, CharacterSpaceReferenceTurnsIntoTheParentFrame)
{
    KR::AttribDataTwoBoneIKChain chain = makeChainTwoBoneIKNode();
    chain.m_referenceVector[0] = 1.0f;
    chain.m_referenceVector[1] = 0.0f;
    chain.m_referenceVectorInCharacterSpace = 1;
    // The sine and cosine of 45 degrees, half of the 90 degree turn, are both about 0.7071.
    const float h = std::sqrt(0.5f);
    const QMP::Quat aboutZ90(0, 0, h, h); // the parent frame is turned 90 degrees about z
    const QMRU::TwoBoneIK::Params p = KR::makeTwoBoneIKParams(makeSetupTwoBoneIKNode(), chain, aboutZ90, 0, 0);
    // Character x seen from a frame turned +90 about z is -y.
    EXPECT_NEAR(p.poleTarget.x, 0.0f, 1e-6f);
    // The sign tells the direction of the conversion: applying the parent rotation instead of its
    // inverse would give +1 here.
    EXPECT_NEAR(p.poleTarget.y, -1.0f, 1e-6f);
    // The reference value is no part of the vector, so the rotation must leave it exactly as it
    // was.
    EXPECT_EQ(p.poleTarget.w, 0.25f);
}

// The subtask on the fixture's rig; the network is built only for its rig.
class TwoBoneIKSolve : public iktest::IKNetwork
{
protected:
    void SetUp() override
    {
        iktest::IKNodeSpec spec;
        spec.queuingTable = R"({"UPDATE_TIME_POS": "queuePassThroughChild0",
            "TRANSFORM_BUFFER": "nodeTwoBoneIKQueueTwoBoneIKTransformBuffs",
            "TRAJECTORY_TRANSFORM": "nodeTwoBoneIKQueueTwoBoneIKSetup"})";
        spec.updateConnections = "nodeTwoBoneIKUpdateConnections";
        spec.inputCPs = "[[4, 0]]";
        spec.setupAttrib = iktest::fixedAttrib(makeSetupTwoBoneIKNode());
        spec.chainAttrib = iktest::fixedAttrib(makeChainTwoBoneIKNode());
        spec.controlParams = {iktest::controlParamNode("Vector3", R"({"vector3": [0.6, 0.7, 0.2]})")};
        // This has to come before the loop below, which reads the joints through rig().
        build(spec);
        // One channel for each joint from 0 to 4. Both buffers come from this fixture's heap and
        // must go back to it.
        const QMP::Memory::Requirements reqs = QMP::DataBuffer::getPosQuatMemoryRequirements(5);
        input = QMP::DataBuffer::createPosQuat(heap, reqs, 5);
        output = QMP::DataBuffer::createPosQuat(heap, reqs, 5);
        // The bind pose with the shoulder turned a little about y; the finger
        // is left out.
        for (uint32_t j = 0; j < 4; ++j)
        {
            // Nothing has been written to output yet, so what is read here is the rig's bind
            // transform, not a solved pose.
            const PosQuat local = KR::iknodes::readLocal(*rig(), *output, j);
            *input->getPosQuatChannelPos(j) = local.t;
            *input->getPosQuatChannelQuat(j) = local.q;
            input->setChannelUsed(j);
        }
        *input->getPosQuatChannelQuat(1) = QMP::Quat(0, std::sin(0.1f), 0, std::cos(0.1f));
        // The flag summarises which channels are used, so it is computed after the marking.
        // Channel 4 was never marked, which makes this a partly filled pose.
        input->calculateFullFlag();
    }
    void TearDown() override
    {
        // The buffers are returned to the heap they were created from before the base fixture
        // takes its network down.
        heap.free(input);
        heap.free(output);
        iktest::IKNetwork::TearDown();
    }
    // Solves from the same untouched input each time, so successive calls do not build on one
    // another. A null orientation supplies no target orientation; the weight is passed by address
    // and lives until the call returns.
    void solve(const QMP::Vector3& target, const QMP::Quat* orientation, float weight,
               const KR::AttribDataTwoBoneIKSetup& setup, const KR::AttribDataTwoBoneIKChain& chain)
    {
        KR::subTaskTwoBoneIKTransforms(*input, QMP::Vector3(0, 0, 0, 0), QMP::Quat::identity(), target, orientation,
                                       nullptr, &weight, nullptr, setup, chain, *rig(), *output, identityFrame());
    }
    // Composed from the local transforms up to joint 3, so the wrist can move although no local
    // position changes.
    QMP::Vector3 wristPosition() const { return KR::iknodes::characterFrame(*rig(), *output, 3).t; }

    QMP::HeapAllocator heap;
    QMP::DataBuffer* input = nullptr;
    QMP::DataBuffer* output = nullptr;
};

// The tolerance applies to rotations only; positions must match exactly. Quaternions are compared
// by component, so q and -q count as different even though they are the same rotation.
void expectSamePose(const QMP::DataBuffer& a, const QMP::DataBuffer& b, float tolerance)
{
    // A difference in length ends the helper here, before the loop could index past the shorter
    // buffer.
    ASSERT_EQ(a.getLength(), b.getLength());
    for (uint32_t j = 0; j < a.getLength(); ++j)
    {
        SCOPED_TRACE(testing::Message() << "channel " << j);
        EXPECT_EQ(a.isChannelUsed(j), b.isChannelUsed(j));
        // An unused channel carries no meaningful transform, so agreeing that it is unused is
        // enough.
        if (!a.isChannelUsed(j))
            continue;
        const QMP::Quat& p = *a.getPosQuatChannelQuat(j);
        const QMP::Quat& q = *b.getPosQuatChannelQuat(j);
        EXPECT_NEAR(p.x, q.x, tolerance);
        EXPECT_NEAR(p.y, q.y, tolerance);
        EXPECT_NEAR(p.z, q.z, tolerance);
        EXPECT_NEAR(p.w, q.w, tolerance);
        const QMP::Vector3& u = *a.getPosQuatChannelPos(j);
        const QMP::Vector3& v = *b.getPosQuatChannelPos(j);
        EXPECT_EQ(u.x, v.x);
        EXPECT_EQ(u.y, v.y);
        EXPECT_EQ(u.z, v.z);
    }
}

TEST_F(TwoBoneIKSolve, WeightOneReachesTheTarget)
{
    const QMP::Vector3 targets[] = {{0.6f, 0.7f, 0.2f, 0}, {0.3f, 1.5f, -0.3f, 0}, {-0.2f, 0.6f, 0.5f, 0}};
    for (const QMP::Vector3& target : targets)
    {
        solve(target, nullptr, 1.0f, makeSetupTwoBoneIKNode(), makeChainTwoBoneIKNode());
        const QMP::Vector3 wrist = wristPosition();
        EXPECT_NEAR(wrist.x, target.x, 1e-3f);
        EXPECT_NEAR(wrist.y, target.y, 1e-3f);
        EXPECT_NEAR(wrist.z, target.z, 1e-3f);
        // Positions are never changed.
        for (uint32_t j = 1; j < 4; ++j)
            EXPECT_EQ(output->getPosQuatChannelPos(j)->x, input->getPosQuatChannelPos(j)->x);
    }
}

// The input's shoulder is turned 0.2 radians away from the bind pose (half angle 0.1), so
// returning the bind pose instead of the input would fail.
TEST_F(TwoBoneIKSolve, WeightZeroGivesTheInputPose)
{
    solve(QMP::Vector3(0.6f, 0.7f, 0.2f, 0), nullptr, 0.0f, makeSetupTwoBoneIKNode(), makeChainTwoBoneIKNode());
    // The fast interpolation's weights at 0 are within a rounding of 1.
    expectSamePose(*output, *input, 2e-7f);
}

TEST_F(TwoBoneIKSolve, AZeroTargetOrientationActsAsIdentity)
{
    KR::AttribDataTwoBoneIKSetup setup = makeSetupTwoBoneIKNode();
    // The flag gives the orientation a weight of 1, so the two quaternions really take part in the
    // solve.
    setup.m_useTargetOrientation = 1;
    const QMP::Vector3 target(0.6f, 0.7f, 0.2f, 0);
    // A zero quaternion has no length to normalise by and describes no rotation.
    const QMP::Quat zero(0, 0, 0, 0);
    const QMP::Quat identity = QMP::Quat::identity();
    solve(target, &zero, 1.0f, setup, makeChainTwoBoneIKNode());
    QMP::HeapAllocator copyHeap;
    QMP::DataBuffer* fromZero = QMP::DataBuffer::createPosQuat(
        copyHeap, QMP::DataBuffer::getPosQuatMemoryRequirements(5), 5);
    // The second solve overwrites output, so the first result has to be copied out before it.
    KR::iknodes::copyBuffer(*fromZero, *output);
    solve(target, &identity, 1.0f, setup, makeChainTwoBoneIKNode());
    expectSamePose(*fromZero, *output, 0.0f);
    copyHeap.free(fromZero);
}

TEST_F(TwoBoneIKSolve, AWorldTargetAtTheCharacterMatchesTheCharacterSpaceTarget)
{
    KR::AttribDataTwoBoneIKSetup worldSetup = makeSetupTwoBoneIKNode();
    worldSetup.m_worldSpaceTarget = 1;
    // A half angle of 0.4 turns the character 0.8 radians about y. Together with the offset, this
    // makes a missed rotation or translation visible.
    const float h = std::sin(0.4f);
    const PosQuat world{QMP::Vector3(5, 0, -2, 0), QMP::Quat(0, h, 0, std::cos(0.4f))};
    const QMP::Vector3 local(0.6f, 0.7f, 0.2f, 0);
    // Rotate first, then translate: this takes the local point into the world, and the node has to
    // undo it.
    QMP::Vector3 worldTarget = world.t + world.q.rotateVector(local);
    float weight = 1.0f;
    KR::subTaskTwoBoneIKTransforms(*input, QMP::Vector3(0, 0, 0, 0), QMP::Quat::identity(), worldTarget, nullptr,
                                   nullptr, &weight, nullptr, worldSetup, makeChainTwoBoneIKNode(), *rig(), *output, world);
    const QMP::Vector3 wrist = wristPosition();
    // The wrist is read in character space, so it is compared with local, not with worldTarget.
    EXPECT_NEAR(wrist.x, local.x, 1e-3f);
    EXPECT_NEAR(wrist.y, local.y, 1e-3f);
    EXPECT_NEAR(wrist.z, local.z, 1e-3f);
}

TEST_F(TwoBoneIKSolve, AChainWithoutItsRootPassesThePoseThrough)
{
    // End joint 1: its middle joint is 0 and the root would be -1.
    solve(QMP::Vector3(0.6f, 0.7f, 0.2f, 0), nullptr, 1.0f, makeSetupTwoBoneIKNode(), makeChainTwoBoneIKNode(1));
    // Zero tolerance fits a pose that is handed on without blending, even though the weight is 1.
    expectSamePose(*output, *input, 0.0f);
    // 77 lies beyond the five channels, the opposite end of the range from the missing root above.
    solve(QMP::Vector3(0.6f, 0.7f, 0.2f, 0), nullptr, 1.0f, makeSetupTwoBoneIKNode(), makeChainTwoBoneIKNode(77));
    expectSamePose(*output, *input, 0.0f);
}

TEST_F(TwoBoneIKSolve, APoseWithFewerChannelsThanTheRigPassesThrough)
{
    // Three channels: the wrist (3) is not among them.
    QMP::HeapAllocator shortHeap;
    QMP::DataBuffer* shortPose =
        QMP::DataBuffer::createPosQuat(shortHeap, QMP::DataBuffer::getPosQuatMemoryRequirements(3), 3);
    for (uint32_t j = 0; j < 3; ++j)
    {
        *shortPose->getPosQuatChannelPos(j) = *input->getPosQuatChannelPos(j);
        *shortPose->getPosQuatChannelQuat(j) = *input->getPosQuatChannelQuat(j);
        shortPose->setChannelUsed(j);
    }
    float weight = 1.0f;
    KR::subTaskTwoBoneIKTransforms(*shortPose, QMP::Vector3(0, 0, 0, 0), QMP::Quat::identity(),
                                   QMP::Vector3(0.6f, 0.7f, 0.2f, 0), nullptr, nullptr, &weight, nullptr, makeSetupTwoBoneIKNode(),
                                   makeChainTwoBoneIKNode(), *rig(), *output, identityFrame());
    // The output was created with five channels; its length must follow the input's three.
    ASSERT_EQ(output->getLength(), 3u);
    // The 16 bytes are the quaternion's four floats, compared bit for bit.
    for (uint32_t j = 0; j < 3; ++j)
        EXPECT_EQ(std::memcmp(output->getPosQuatChannelQuat(j), shortPose->getPosQuatChannelQuat(j), 16), 0) << j;
    shortHeap.free(shortPose);
}

// End to end: the clip under the node, the target moving each frame.
class TwoBoneIKEndToEnd : public iktest::IKNetwork, public testing::WithParamInterface<bool>
{
protected:
    void SetUp() override
    {
        worldSpace = GetParam();
        KR::AttribDataTwoBoneIKSetup setup = makeSetupTwoBoneIKNode();
        // The parameter changes only the space in which the target is given; the wrist is expected
        // at the same character-space point in both runs.
        setup.m_worldSpaceTarget = worldSpace ? 1 : 0;
        iktest::IKNodeSpec spec;
        spec.queuingTable = R"({"UPDATE_TIME_POS": "queuePassThroughChild0",
            "TRANSFORM_BUFFER": "nodeTwoBoneIKQueueTwoBoneIKTransformBuffs",
            "TRAJECTORY_DELTA_TRANSFORM_BUFFER": "nodeTwoBoneIKQueueTwoBoneIKTrajectoryDeltaAndTransformBuffs",
            "TRAJECTORY_TRANSFORM": "nodeTwoBoneIKQueueTwoBoneIKSetup"})";
        spec.updateConnections = "nodeTwoBoneIKUpdateConnections";
        // The entries name a node and a pin: node 4 drives the target and node 5 the blend weight,
        // while 65535 leaves an input unconnected. The order of controlParams below has to agree
        // with these numbers.
        spec.inputCPs = "[[4, 0], [65535, 0], [65535, 0], [5, 0]]";
        spec.setupAttrib = iktest::fixedAttrib(setup);
        spec.chainAttrib = iktest::fixedAttrib(makeChainTwoBoneIKNode());
        spec.controlParams = {iktest::controlParamNode("Vector3", R"({"vector3": [0.6, 0.7, 0.2]})"),
                              iktest::controlParamNode("Float", R"({"float": 1.0})")};
        spec.requestDeltaAndTransforms = true; // task 59 runs beside task 58
        build(spec);
    }
    bool worldSpace = false;
};

TEST_P(TwoBoneIKEndToEnd, TheWristFollowsAMovingTarget)
{
    // The rotation is identity, so adding the translation is all it takes to move a local target
    // into the world.
    QMP::Matrix34 world = QMP::Matrix34::createFromQuat(QMP::Quat(0, 0, 0, 1), QMP::Vector3(3, 0, 1, 0));
    if (worldSpace)
        net->setCharacterWorldRootTransform(world, false);
    for (int frame = 0; frame < 20; ++frame)
    {
        // The angle runs from 0 to 2.85 radians in 20 frames, taking the target along nearly half
        // a circle of radius 0.2 about (0.5, 0.8).
        const float a = 0.15f * frame;
        const QMP::Vector3 local(0.5f + 0.2f * std::cos(a), 0.8f + 0.2f * std::sin(a), 0.2f, 0);
        // Set before runFrame so that this frame, not the next, solves for the new target.
        pinValue<KR::AttribDataVector3>(4)->m_value = worldSpace ? local + world.translation : local;
        runFrame(1.0f / 30.0f);
        const QMP::DataBuffer* out = pose();
        ASSERT_NE(out, nullptr);
        SCOPED_TRACE(testing::Message() << "frame " << frame);
        const QMP::DataBuffer* combined = deltaAndTransforms();
        ASSERT_NE(combined, nullptr);
        // The plain pose and the one delivered with the trajectory delta are queued through
        // separate entries of the table, so each must reach the target by itself.
        for (const QMP::DataBuffer* buffer : {out, combined})
        {
            const QMP::Vector3 wrist = KR::iknodes::characterFrame(*rig(), *buffer, 3).t;
            EXPECT_NEAR(wrist.x, local.x, 1e-3f);
            EXPECT_NEAR(wrist.y, local.y, 1e-3f);
            EXPECT_NEAR(wrist.z, local.z, 1e-3f);
        }
    }
}

TEST_P(TwoBoneIKEndToEnd, BlendWeightZeroLeavesTheClipPose)
{
    // Replaces the 1.0 from SetUp; the target stays connected, so the weight alone holds the pose.
    pinValue<KR::AttribDataFloat>(5)->m_value = 0.0f;
    runFrame(1.0f / 30.0f);
    const QMP::DataBuffer* out = pose();
    ASSERT_NE(out, nullptr);
    // The clip keeps the elbow and wrist at their bind pose.
    const QMP::Quat& elbow = *out->getPosQuatChannelQuat(2);
    // These are the sine and cosine of 0.15, an elbow bent 0.3 radians about z. The small
    // tolerance leaves room for the interpolation's rounding at weight 0.
    EXPECT_NEAR(elbow.z, 0.149438132f, 1e-6f);
    EXPECT_NEAR(elbow.w, 0.988771078f, 1e-6f);
}

// A definition that leaves the target unconnected keeps the clip's pose.
class TwoBoneIKWithoutTarget : public iktest::IKNetwork
{
protected:
    void SetUp() override
    {
        iktest::IKNodeSpec spec;
        spec.queuingTable = R"({"UPDATE_TIME_POS": "queuePassThroughChild0",
            "TRANSFORM_BUFFER": "nodeTwoBoneIKQueueTwoBoneIKTransformBuffs",
            "TRAJECTORY_TRANSFORM": "nodeTwoBoneIKQueueTwoBoneIKSetup"})";
        spec.updateConnections = "nodeTwoBoneIKUpdateConnections";
        // The target is the node's first input, and 65535 connects it to nothing.
        spec.inputCPs = "[[65535, 0]]";
        spec.setupAttrib = iktest::fixedAttrib(makeSetupTwoBoneIKNode());
        spec.chainAttrib = iktest::fixedAttrib(makeChainTwoBoneIKNode());
        build(spec);
    }
};

TEST_F(TwoBoneIKWithoutTarget, ThePosePassesThrough)
{
    runFrame(1.0f / 30.0f);
    const QMP::DataBuffer* out = pose();
    ASSERT_NE(out, nullptr);
    // Compared exactly, unlike in the weight-zero test, because the clip's rotation should arrive
    // without any interpolation. The setup's default weight is 1, so a zero weight is not what
    // keeps the pose.
    EXPECT_EQ(out->getPosQuatChannelQuat(2)->z, 0.149438132f);
    EXPECT_EQ(out->getPosQuatChannelQuat(3)->w, 1.0f);
}

// Bool() runs each parameterised test with false and then true; the lambda turns these into the
// suffixes Character and World.
INSTANTIATE_TEST_SUITE_P(TargetSpaces, TwoBoneIKEndToEnd, testing::Bool(),
                         [](const testing::TestParamInfo<bool>& info) { return info.param ? "World" : "Character"; });

} // namespace
