#include "PhysicsRigFixture.h"

#include "KR/Dispatcher.h"
#include "QMP/FastHeapAllocator.h"
#include "TestMaths.h"

#include <numbers>

namespace {

using namespace physicstest;
using RigQueries = RigFixture;
using tavtest::kPi;

TEST_F(RigQueries, SceneMembershipFollowsTheUsers)
{
    rig->addReference();
    rig->addReference();
    rig->removeReference();
    EXPECT_TRUE(rig->inScene);
    EXPECT_EQ(rig->additions, 1);
    EXPECT_EQ(rig->removals, 0);
    rig->removeReference();
    EXPECT_FALSE(rig->inScene);
    EXPECT_EQ(rig->removals, 1);
    EXPECT_EQ(rig->madeDynamic, 2);
    EXPECT_EQ(rig->drivesReset, 4);
}

TEST_F(RigQueries, JointBetweenPartsEitherWayRound)
{
    EXPECT_EQ(rig->findJointBetweenParts(3, 1), 2);
    EXPECT_EQ(rig->findJointBetweenParts(1, 3), 2);
    EXPECT_EQ(rig->findJointBetweenParts(0, 1), 0);
    EXPECT_EQ(rig->findJointBetweenParts(0, 2), -1);
}

TEST_F(RigQueries, InertiaOfTwoPointMassesAboutTheirCentre)
{
    rig->part(0).mass = 2.0f;
    rig->part(0).transform.translation = {-1.0f, 0.0f, 0.0f};
    rig->part(1).mass = 2.0f;
    rig->part(1).transform.translation = {1.0f, 0.0f, 0.0f};
    rig->part(2).mass = rig->part(3).mass = 0.0f;
    EXPECT_FLOAT_EQ(rig->calculateMass(), 4.0f);
    expectNear(rig->calculateCOMPosition(), {0.0f, 0.0f, 0.0f});
    const QMP::Matrix34 inertia = rig->calculateInertiaTensor();
    expectNear(inertia.xAxis, {0.0f, 0.0f, 0.0f});
    expectNear(inertia.yAxis, {0.0f, 4.0f, 0.0f});
    expectNear(inertia.zAxis, {0.0f, 0.0f, 4.0f});
    // Off-axis masses give products of inertia.
    rig->part(1).transform.translation = {1.0f, 1.0f, 0.0f};
    rig->part(0).transform.translation = {-1.0f, -1.0f, 0.0f};
    EXPECT_NEAR(rig->calculateInertiaTensor().xAxis.y, -4.0f, 1e-5f);
}

TEST_F(RigQueries, MasslessRigGivesZeroNotNaN)
{
    for (auto& part : rig->parts)
        part->mass = 0.0f;
    const QMP::Vector3 com = rig->calculateCOMPosition();
    const QMP::Vector3 velocity = rig->calculateCOMVelocity();
    const QMP::Matrix34 inertia = rig->calculateInertiaTensor();
    expectNear(com, {0, 0, 0}, 0.0f);
    expectNear(velocity, {0, 0, 0}, 0.0f);
    expectNear(inertia.yAxis, {0, 0, 0}, 0.0f);
}

TEST_F(RigQueries, COMVelocityIsMassWeighted)
{
    rig->part(0).mass = 3.0f;
    rig->part(0).vel = {4.0f, 0.0f, 0.0f};
    for (uint32_t i = 1; i < 4; ++i)
    {
        rig->part(i).mass = 1.0f;
        rig->part(i).vel = {0.0f, 0.0f, 0.0f};
    }
    expectNear(rig->calculateCOMVelocity(), {2.0f, 0.0f, 0.0f});
}

struct UpCase
{
    QMP::Vector3 up;
    int row; // 0 X, 1 Y, 2 Z
};

TEST_F(RigQueries, WorldRootLevelsTheRowThatShouldPointUp)
{
    const UpCase cases[] = {{{0, 0, 1}, 2}, {{1, 0, 0}, 0}, {{0, 1, 0}, 1}, {{0, -1, 0}, 1}};
    rig->part(0).transform = QMP::Matrix34::createFromQuat(axisAngle(1, 1, 1, 0.4f), {0, 1, 0});
    for (const UpCase& c : cases)
    {
        scene.up = c.up;
        QMP::Matrix34 out;
        rig->calculateWorldRootTM(out, nullptr, 1.0f, nullptr);
        const QMP::Vector3 rows[] = {out.xAxis, out.yAxis, out.zAxis};
        expectNear(rows[c.row], c.up);
        EXPECT_NEAR(out.xAxis.dot(out.yAxis), 0.0f, 1e-5f); // still a rotation
    }
}

TEST_F(RigQueries, WorldRootStandsOnTheFloorBelowTheTrajectoryParts)
{
    rig->part(0).transform.translation = {0.3f, 0.2f, -0.1f};
    QMP::Matrix34 out;
    rig->calculateWorldRootTM(out, nullptr, 1.0f, nullptr);
    expectNear(out.translation, {0.3f, 0.0f, -0.1f});
    expectNear(scene.lastStart, {0.3f, 0.25f, -0.1f});
    EXPECT_FLOAT_EQ(scene.lastDistance, 0.35f);
    EXPECT_EQ(scene.lastRig, rig.get());
}

TEST_F(RigQueries, WorldRootReanchoringFadesWithWeight)
{
    rig->part(0).transform.translation = {0.0f, 0.1f, 0.0f}; // the floor (y = 0) within the probe's reach
    QMP::Matrix34 reference = QMP::Matrix34::createFromQuat(axisAngle(0, 1, 0, 0.6f), {0.4f, 0.0f, 0.2f});

    QMP::Matrix34 out;
    rig->calculateWorldRootTM(out, &reference, 0.0f, nullptr);
    expectNear(out.translation, reference.translation);
    expectSameRotation(out.toQuat(), reference.toQuat());

    rig->calculateWorldRootTM(out, nullptr, 0.5f, nullptr);
    expectNear(out.translation, {0.2f, 0.0f, 0.1f});
    expectSameRotation(out.toQuat(), axisAngle(0, 1, 0, 0.3f));

    rig->calculateWorldRootTM(out, nullptr, 1.0f, nullptr);
    expectNear(out.translation, {0.0f, 0.0f, 0.0f});
    expectSameRotation(out.toQuat(), QMP::Quat::identity());
}

// The root found under the hips (the trajectory part, part 0) brought down
// onto the floor the body's underside rests on (the lowest part, part 3, a
// ball of 5 cm). The search below the hips reaches 0.3 m, 0.35 m from its
// start 5 cm over them: over a standing body it ends in the air. A body
// lifted clear of its floor gets its root back at the search's end a
// quarter metre after its underside leaves a step's clearance (8 cm) of it.
TEST_F(RigQueries, WorldRootComesDownOntoTheFloorTheBodyRestsOn)
{
    struct Case
    {
        const char* body;
        float hips;   // the trajectory part's height
        float under;  // the underside's height
        float slab;   // the top of something stood on under the body; 0 none
        float root;   // the root's height once lowered
    } cases[] = {
        {"standing", 0.62f, 0.0f, 0.0f, 0.0f},
        {"a foot raised in a step", 0.66f, 0.04f, 0.0f, 0.0f},
        {"lifted half the way clear", 0.825f, 0.205f, 0.0f, 0.2625f},
        {"lifted clear", 1.02f, 0.4f, 0.0f, 0.72f},
        {"lying", 0.1f, 0.0f, 0.0f, 0.0f},
        {"standing on a crate", 0.92f, 0.3f, 0.3f, 0.3f},
        {"high in the air", 3.0f, 2.6f, 0.0f, 2.7f},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.body);
        scene.slabs.clear();
        if (c.slab > 0.0f)
            scene.slabs.push_back({-1.0f, 1.0f, c.slab});
        rig->part(0).transform.translation = {0.2f, c.hips, -0.1f};
        rig->part(1).transform.translation = {0.2f, c.hips + 0.2f, -0.1f};
        rig->part(2).transform.translation = {0.2f, c.hips + 0.4f, -0.1f};
        rig->part(3).transform.translation = {0.25f, c.under + 0.05f, -0.1f};
        rig->part(3).radius = 0.05f;
        QMP::Matrix34 found;
        rig->calculateWorldRootTM(found, nullptr, 1.0f, nullptr);
        QMP::Matrix34 root = found;
        rig->lowerWorldRootOntoFloor(root);
        expectNear(root.translation, {0.2f, c.root, -0.1f});
        expectSameRotation(root.toQuat(), found.toQuat());
        EXPECT_EQ(scene.lastRig, rig.get());
    }
}

TEST_F(RigQueries, RootFromRootPartAppliesTheOffsetInThePartFrame)
{
    KinetraTools::PhysicsRigDefDesc desc = fourPartRig();
    desc.rootOffset[13] = 0.5f; // translation (0, 0.5, 0) in the part's frame
    build(desc, {1, 2, 4, 5}, {-1, 0, 1, -1, 2, 3});
    rig->part(0).transform = QMP::Matrix34::createFromQuat(axisAngle(0, 0, 1, kPi * 0.5f), {1, 1, 0});
    expectNear(rig->calculateRootTMFromRootPart().translation, {0.5f, 1.0f, 0.0f});
    // Without trajectory parts the root part places the character.
    desc.trajectoryParts.clear();
    build(desc, {1, 2, 4, 5}, {-1, 0, 1, -1, 2, 3});
    rig->part(0).transform = QMP::Matrix34::createFromQuat(axisAngle(0, 0, 1, kPi * 0.5f), {1, 1, 0});
    expectNear(rig->calculateTrajectoryPartsPosition(), {0.5f, 1.0f, 0.0f});
}

// A character flipping in the air: the root offset turns with the hip, but the
// world root is placed from the trajectory parts, so the character's root
// stays straight under the hip through the whole turn and its height follows
// the hip's, whatever way up the hip is.
TEST_F(RigQueries, WorldRootOfAHipTurningThroughAFlipStaysUnderTheHip)
{
    KinetraTools::PhysicsRigDefDesc desc = fourPartRig();
    desc.rootOffset[13] = -0.42f; // the trajectory under the hip in the hip's frame
    build(desc, {1, 2, 4, 5}, {-1, 0, 1, -1, 2, 3});
    const float turns[] = {0.0f, 0.25f, 0.5f, 0.75f, 1.0f};
    for (float turn : turns)
    {
        SCOPED_TRACE(turn);
        rig->part(0).transform = QMP::Matrix34::createFromQuat(axisAngle(1, 0, 0, 2.0f * kPi * turn), {0.2f, 3.0f, -0.4f});
        QMP::Matrix34 out;
        rig->calculateWorldRootTM(out, nullptr, 1.0f, nullptr);
        // In the air the probe finds no floor: the root is at the probe's end.
        expectNear(out.translation, {0.2f, 2.7f, -0.4f});
        expectNear(out.yAxis, {0.0f, 1.0f, 0.0f});
    }
    // Upside down, the root taken through the offset is above the hip.
    rig->part(0).transform = QMP::Matrix34::createFromQuat(axisAngle(1, 0, 0, kPi), {0.2f, 3.0f, -0.4f});
    expectNear(rig->calculateRootTMFromRootPart().translation, {0.2f, 3.42f, -0.4f});
}

TEST_F(RigQueries, ModifiedLimitsLastUntilReset)
{
    rig->applyModifiedJointLimits();
    EXPECT_EQ(rig->joint(1).writes, 0);
    EXPECT_TRUE(rig->expandJointLimits(1, axisAngle(1, 0, 0, -0.8f)));
    EXPECT_NEAR(rig->joint(1).m_limits.m_twistLow, -0.8f, 1e-5f);
    rig->applyModifiedJointLimits();
    EXPECT_EQ(rig->joint(1).writes, 1);
    rig->resetJointLimits();
    EXPECT_FLOAT_EQ(rig->joint(1).m_limits.m_twistLow, -0.3f);
    rig->applyModifiedJointLimits();
    EXPECT_EQ(rig->joint(1).writes, 1);
}

// ---------------------------------------------------------------------------
// Pose conversions

using PoseTransfer = RigFixture;

TEST_F(PoseTransfer, ChannelsBetweenPartsUseTheBindPose)
{
    QMP::DataBuffer* pose = newPose();
    // Turning the chest (no part) in the pose must not move the head part.
    *pose->getPosQuatChannelQuat(3) = axisAngle(0, 1, 0, 1.0f);
    std::vector<QMP::Matrix34> posed(5), bound(5);
    rig->calculateWorldPartTMs(posed.data(), pose, QMP::Matrix34::identity());
    rig->calculateWorldPartTMs(bound.data(), bind(), QMP::Matrix34::identity());
    expectNear(posed[3].translation, bound[3].translation);
    expectNear(bound[1].translation, {0, 1, 0});
    expectNear(bound[2].translation, {0, 1.2f, 0});
    // Head: 0.15 up in the chest, which is 0.2 above the spine, turned 0.3 about X.
    expectNear(bound[3].translation, {0, 1.4f + 0.15f * std::cos(0.3f), 0.15f * std::sin(0.3f)});
}

TEST_F(PoseTransfer, UnusedTrajectoryChannelComesFromTheBindPose)
{
    QMP::DataBuffer* pose = newPose();
    *pose->getPosQuatChannelPos(0) = {5, 5, 5};
    pose->setChannelUnused(0);
    std::vector<QMP::Matrix34> out(5);
    const QMP::Matrix34 root = QMP::Matrix34::createFromQuat(QMP::Quat::identity(), {1, 0, 0});
    rig->calculateWorldPartTMs(out.data(), pose, root);
    expectNear(out[0].translation, {1, 0, 0});
    expectNear(out[1].translation, {1, 1, 0});
}

TEST_F(PoseTransfer, PoseRoundTripThroughTheParts)
{
    QMP::DataBuffer* pose = newPose();
    *pose->getPosQuatChannelQuat(1) = axisAngle(0, 1, 0, 0.7f);
    *pose->getPosQuatChannelQuat(2) = axisAngle(1, 0, 0, 0.2f);
    *pose->getPosQuatChannelQuat(4) = axisAngle(0, 0, 1, -0.4f);
    *pose->getPosQuatChannelQuat(5) = axisAngle(1, 1, 0, 0.5f);
    const QMP::Matrix34 root = QMP::Matrix34::createFromQuat(axisAngle(0, 1, 0, 1.0f), {2, 0, 3});
    std::vector<QMP::Matrix34> out(5);
    rig->calculateWorldPartTMs(out.data(), pose, root);
    for (uint32_t i = 0; i < 4; ++i)
        rig->part(i).transform = out[i + 1];

    QMP::DataBuffer* back = newPose(false);
    *back->getPosQuatChannelQuat(0) = QMP::Quat::identity();
    *back->getPosQuatChannelPos(0) = {};
    back->setChannelUsed(0);
    *back->getPosQuatChannelQuat(3) = axisAngle(0, 1, 0, 2.0f); // replaced by the bind pose
    EXPECT_TRUE(rig->calculateTransformsFromPhysics(back, root, nullptr));
    for (uint32_t c : {1u, 2u, 4u, 5u})
    {
        SCOPED_TRACE(c);
        expectSameRotation(*back->getPosQuatChannelQuat(c), *pose->getPosQuatChannelQuat(c));
        expectNear(*back->getPosQuatChannelPos(c), *pose->getPosQuatChannelPos(c));
    }
    expectSameRotation(*back->getPosQuatChannelQuat(3), *bind()->getPosQuatChannelQuat(3));
    EXPECT_TRUE(back->isChannelUsed(3));
}

TEST_F(PoseTransfer, ReadBackHonoursTheOutputMask)
{
    QMP::DataBuffer* back = newPose(false);
    const uint8_t mask[6] = {0, 0, 1, 0, 0, 0};
    const KR::PhysicsRig::OutputFilter filter{mask, map()};
    EXPECT_FALSE(rig->calculateTransformsFromPhysics(back, QMP::Matrix34::identity(), &filter));
    EXPECT_TRUE(back->isChannelUsed(2));
    EXPECT_FALSE(back->isChannelUsed(1));
    EXPECT_FALSE(back->isChannelUsed(4));
    EXPECT_TRUE(back->isChannelUsed(3)); // between parts: the bind pose
}

TEST_F(PoseTransfer, PartTransformsRelativeToPartZeroUseThePoseBetween)
{
    QMP::DataBuffer* pose = newPose();
    *pose->getPosQuatChannelQuat(3) = QMP::Quat::identity(); // chest straight in the pose
    std::vector<QMP::Matrix34> out(4);
    rig->calculatePartTMsFromTransforms(out.data(), pose);
    expectNear(out[0].translation, {0, 0, 0});
    // Spine relative to hips, then head: spine 0.2 + chest 0.2 + head 0.15.
    expectNear(out[2].translation, {0, 0.2f + 0.2f + 0.15f, 0});
    QMP::Quat local;
    *pose->getPosQuatChannelQuat(3) = axisAngle(1, 0, 0, 0.5f);
    rig->calculatePartLocalRotation(2, pose, local);
    expectSameRotation(local, axisAngle(1, 0, 0, 0.5f));
    rig->calculatePartLocalRotation(0, pose, local); // no physics parent: its own channel only
    expectSameRotation(local, QMP::Quat::identity());
}

TEST_F(PoseTransfer, ClampChannelToJointLimits)
{
    QMP::Quat out;
    const QMP::Quat twist = axisAngle(1, 0, 0, 1.0f);
    EXPECT_EQ(rig->clampChannelToJointLimits(out, 3, twist, 1.0f), -1); // the chest has no part
    expectSameRotation(out, twist, 0.0f);
    EXPECT_EQ(rig->clampChannelToJointLimits(out, 2, twist, 1.0f), 0); // spine: joint 0, twist within 0.5
    expectSameRotation(out, axisAngle(1, 0, 0, 0.5f));
}

TEST_F(PoseTransfer, BindPoseExtents)
{
    QMP::Vector3 extents;
    rig->calculateBindPoseExtents(extents);
    EXPECT_GT(extents.y, 0.5f);

    KinetraTools::PhysicsRigDefDesc one;
    one.parts = {{"Hips"}};
    build(one, {1}, {-1, 0, -1, -1, -1, -1});
    rig->calculateBindPoseExtents(extents);
    expectNear(extents, {0, 0, 0}, 0.0f);

    build(KinetraTools::PhysicsRigDefDesc{}, {}, {-1, -1, -1, -1, -1, -1});
    rig->calculateBindPoseExtents(extents);
    expectNear(extents, {-19998.0f, -19998.0f, -19998.0f}, 0.0f);
    EXPECT_EQ(rig->calculateMass(), 0.0f);
    expectNear(rig->calculateCOMPosition(), {0, 0, 0}, 0.0f);
    expectNear(rig->calculateInertiaTensor().xAxis, {0, 0, 0}, 0.0f);
}

class MoveToPose : public RigFixture
{
protected:
    void SetUp() override
    {
        RigFixture::SetUp();
        dispatcher = KR::DispatcherBasic::create();
        temp = QMP::FastHeapAllocator::create(64 * 1024);
        dispatcher->setTempMemoryAllocator(temp);
    }
    void TearDown() override
    {
        dispatcher->destroy();
        QMP::FastHeapAllocator::destroy(temp);
    }
    KR::Dispatcher* dispatcher = nullptr;
    QMP::FastHeapAllocator* temp = nullptr;
};

TEST_F(MoveToPose, ZeroStepLeavesThePartsAtRest)
{
    QMP::DataBuffer* pose = newPose();
    QMP::DataBuffer* previous = newPose();
    *previous->getPosQuatChannelPos(1) = {0, 2, 0};
    rig->moveToPose(pose, previous, QMP::Matrix34::identity(), QMP::Matrix34::identity(), 0.0f, dispatcher);
    for (uint32_t i = 0; i < 4; ++i)
    {
        expectNear(rig->part(i).vel, {0, 0, 0}, 0.0f);
        expectNear(rig->part(i).angVel, {0, 0, 0}, 0.0f);
    }
    expectNear(rig->part(0).transform.translation, {0, 1, 0});
}

TEST_F(MoveToPose, VelocitiesCarryThePreviousPoseToThePose)
{
    QMP::DataBuffer* pose = newPose();
    QMP::DataBuffer* previous = newPose();
    *previous->getPosQuatChannelPos(1) = {0, 0.9f, 0};
    *pose->getPosQuatChannelQuat(1) = axisAngle(0, 1, 0, kPi); // a half turn since the previous pose
    const float dt = 0.1f;
    rig->moveToPose(pose, previous, QMP::Matrix34::identity(), QMP::Matrix34::identity(), dt, dispatcher);
    expectNear(rig->part(0).vel, {0, 1.0f, 0}, 1e-4f);
    EXPECT_NEAR(rig->part(0).angVel.magnitude() * dt, kPi, 1e-4f);
    EXPECT_NEAR(std::fabs(rig->part(0).angVel.y) * dt, kPi, 1e-4f);
}

TEST_F(PoseTransfer, IntegrateClampsToTheJointWithThePreviousRotationAsReference)
{
    QMP::DataBuffer* pose = newPose();
    *pose->getPosQuatChannelQuat(2) = axisAngle(1, 0, 0, 0.8f); // beyond joint 0's twist of 0.5
    const uint32_t n = anim()->getNumBones();
    QMP::DataBuffer* rates =
        QMP::DataBuffer::createPosVelAngVel(heap, QMP::DataBuffer::getPosVelAngVelMemoryRequirements(n), n);
    auto* linear = static_cast<QMP::Vector3*>(rates->getElementData(0));
    auto* angular = static_cast<QMP::Vector3*>(rates->getElementData(1));
    for (uint32_t c = 0; c < n; ++c)
        linear[c] = angular[c] = {};
    linear[1] = {1, 0, 0};
    angular[2] = {2, 0, 0}; // keeps turning further out
    rig->integrateTransforms(pose, rates, 0.1f, false);
    expectNear(*pose->getPosQuatChannelPos(1), {0.1f, 1, 0});
    const float before = 2.0f * std::atan2(pose->getPosQuatChannelQuat(2)->x, pose->getPosQuatChannelQuat(2)->w);
    EXPECT_GT(before, 0.9f);
    // With the limits the twist may not pass the previous rotation's.
    rig->integrateTransforms(pose, rates, 0.1f, true);
    EXPECT_NEAR(2.0f * std::atan2(pose->getPosQuatChannelQuat(2)->x, pose->getPosQuatChannelQuat(2)->w), before, 1e-4f);
    heap.free(rates);
}

} // namespace

namespace {

using namespace physicstest;

class InitialiseForNode : public RigFixture
{
protected:
    void SetUp() override
    {
        RigFixture::SetUp();
        dispatcher = KR::DispatcherBasic::create();
        temp = QMP::FastHeapAllocator::create(64 * 1024);
        dispatcher->setTempMemoryAllocator(temp);
        const QMP::Memory::Requirements req = KR::AttribDataPhysicsTrajectoryState::getMemoryRequirements(6);
        block = heap.allocate(req.size, req.alignment);
        QMP::Memory::Resource resource{static_cast<uint8_t*>(block), req.size};
        init = KR::AttribDataPhysicsTrajectoryState::init(resource, 6, 0);
        for (uint32_t k = 0; k < 2; ++k)
        {
            QMP::DataBuffer* pose = static_cast<KR::AttribDataPhysicsTrajectoryState*>(init)
                                        ->getTransforms(k)
                                        ->m_transformBuffer.get();
            for (uint32_t c = 0; c < 6; ++c)
            {
                *pose->getPosQuatChannelPos(c) = *bind()->getPosQuatChannelPos(c);
                *pose->getPosQuatChannelQuat(c) = *bind()->getPosQuatChannelQuat(c);
                pose->setChannelUsed(c);
            }
            if (k == 1)
                *pose->getPosQuatChannelPos(1) = {0, 0.9f, 0}; // the previous pose, 0.1 lower
        }
        const float dt = 0.1f;
        std::memcpy(init->bytes() + 160, &dt, sizeof(dt));
    }
    void TearDown() override
    {
        for (KR::AttribDataHandle& h : states)
            heap.free(h.m_attribData);
        heap.free(block);
        dispatcher->destroy();
        QMP::FastHeapAllocator::destroy(temp);
    }
    KR::AttribData* newNodeState()
    {
        states.emplace_back();
        return KR::AttribDataPhysicsNodeState::create(states.back(), heap, 6);
    }

    KR::Dispatcher* dispatcher = nullptr;
    QMP::FastHeapAllocator* temp = nullptr;
    void* block = nullptr;
    KR::AttribData* init = nullptr;
    std::vector<KR::AttribDataHandle> states;
};

TEST_F(InitialiseForNode, FirstUserPlacesTheRigOthersLeaveIt)
{
    KR::AttribData* node = newNodeState();
    KR::initialiseRigForPhysicsNode(init, rig.get(), node, dispatcher);
    EXPECT_EQ(rig->getRefCount(), 1);
    EXPECT_EQ(node->bytes()[32], 1); // the node holds its reference
    expectNear(rig->part(0).transform.translation, {0, 1, 0});
    expectNear(rig->part(0).vel, {0, 1.0f, 0}, 1e-4f);

    // Again for the same node: no second reference, the rig left where it is.
    rig->part(0).vel = {7, 7, 7};
    KR::initialiseRigForPhysicsNode(init, rig.get(), node, dispatcher);
    EXPECT_EQ(rig->getRefCount(), 1);
    // Another node while the rig is driven: a reference, no move.
    KR::initialiseRigForPhysicsNode(init, rig.get(), newNodeState(), dispatcher);
    EXPECT_EQ(rig->getRefCount(), 2);
    expectNear(rig->part(0).vel, {7, 7, 7}, 0.0f);
}

} // namespace
