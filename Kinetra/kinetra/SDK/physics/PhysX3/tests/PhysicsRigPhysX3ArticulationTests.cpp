#include "PhysicsRigFixture.h"
#include "ArticulationRigFixture.h"
#include "PhysX3/KinetraPhysX3Filtering.h"
#include "PhysX3/PhysicsRigPhysX3Articulation.h"
#include "PhysX3/PhysicsScenePhysX3.h"
#include "PhysicsLayer/AnimToPhysicsMap.h"

#include "platform/physics/Articulation.h"
#include "platform/physics/Physics.h"
#include "platform/physics/RecordingPhysics.h"
#include "platform/physics/RigidDynamic.h"
#include "platform/physics/Scene.h"
#include "platform/physics/Shape.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <vector>

namespace physx3test {
namespace {

namespace pp = platform::physics;
using Rig = KR::PhysicsRigPhysX3Articulation;

// A rig built in its own block over a scene of the given physics.
struct BuiltRig
{
    std::unique_ptr<RigDefBlock> block;
    std::unique_ptr<KR::PhysicsScenePhysX3> wrapper;
    std::vector<uint8_t> memory;
    Rig* rig = nullptr;

    BuiltRig(pp::Physics& physics, pp::Scene& scene, const RigLayout& layout) : block(new RigDefBlock(layout))
    {
        wrapper = std::make_unique<KR::PhysicsScenePhysX3>(scene);
        const QMP::Memory::Requirements req = Rig::getMemoryRequirements(block->def);
        memory.resize(req.size + req.alignment);
        QMP::Memory::Resource resource{memory.data(), memory.size()};
        rig = Rig::init(resource, block->def, wrapper.get(), 0, 15, nullptr, nullptr, 16, 41);
        (void)physics;
    }
    ~BuiltRig()
    {
        if (rig)
        {
            rig->term();
            rig->~Rig();
        }
    }
};

struct RecordingWorld
{
    pp::RecordingPhysics physics;
    pp::Scene* scene = nullptr;
    RecordingWorld()
    {
        pp::SceneDesc desc;
        desc.filterShader = KR::kinetraPhysX3FilterShader;
        scene = physics.createScene(desc);
    }
};

uint32_t log2Count(const pp::RecordingPhysics& physics, const std::string& needle)
{
    return uint32_t(physics.logMatching(needle).size());
}

TEST(PhysicsRigPhysX3Articulation, LinkAndKinematicBodyShapesCarryTheRigFilterWords)
{
    RecordingWorld w;
    RigLayout layout = boxChain(3);
    layout.sets.push_back({{0, 1}, true});
    layout.sets.push_back({{1, 2}, false});
    BuiltRig built(w.physics, *w.scene, layout);
    ASSERT_NE(built.rig, nullptr);
    for (uint32_t i = 0; i < 3; ++i)
    {
        Rig::PartPhysX3Articulation* part = built.rig->getArticulationPart(i);
        pp::Shape* linkShape = nullptr;
        pp::Shape* bodyShape = nullptr;
        ASSERT_EQ(part->link()->getShapes({&linkShape, 1}), 1u);
        ASSERT_EQ(part->m_kinematicBody->getShapes({&bodyShape, 1}), 1u);
        const uint32_t always = i < 2 ? 1u : 0u;
        const pp::FilterData link = linkShape->simulationFilterData();
        const pp::FilterData body = bodyShape->simulationFilterData();
        EXPECT_EQ(link.word0, 16u);
        EXPECT_EQ(link.word1, 41u);
        EXPECT_EQ(link.word2, uint32_t(built.rig->getRigID()));
        EXPECT_EQ(link.word3, always);
        EXPECT_EQ(body.word0, 18u);
        EXPECT_EQ(body.word1, 43u);
        EXPECT_EQ(body.word3, always);
        EXPECT_EQ(bodyShape->queryFilterData().word0, 18u);
        EXPECT_EQ(part->m_allSets, (i < 2 ? 1u : 0u) | (i > 0 ? 2u : 0u));
        EXPECT_TRUE(part->m_kinematicBody->isKinematic());
    }
    // The second set becomes active for one step.
    const int32_t sets[] = {1};
    built.rig->setCollisionSetList(sets, 1);
    built.rig->updatePrePhysics(1.0f / 60.0f);
    pp::Shape* shape = nullptr;
    built.rig->getArticulationPart(2)->link()->getShapes({&shape, 1});
    EXPECT_EQ(shape->simulationFilterData().word3, 2u);
}

TEST(PhysicsRigPhysX3Articulation, SwingLimitsTakeYFromByte196AndZFrom200WithThreeDegreesAtLeast)
{
    struct Case
    {
        float at196, at200, y, z, tangential;
    };
    const Case cases[] = {
        {0.0f, 0.0f, 0.05235988f, 0.05235988f, 0.8f * (2.0f / 0.10471976f) * (2.0f / 0.10471976f)},
        {0.4f, 0.7f, 0.4f, 0.7f, 0.8f * (2.0f / 1.1f) * (2.0f / 1.1f)},
        {0.9f, 0.01f, 0.9f, 0.05235988f, 0.8f * (2.0f / 0.95235988f) * (2.0f / 0.95235988f)},
    };
    for (const Case& c : cases)
    {
        RecordingWorld w;
        RigLayout layout = boxChain(2);
        layout.joints[0].limits[0] = c.at196;
        layout.joints[0].limits[1] = c.at200;
        BuiltRig built(w.physics, *w.scene, layout);
        ASSERT_NE(built.rig, nullptr);
        pp::ArticulationJoint* joint = built.rig->getArticulationJoint(0)->m_joint;
        float y = 0.0f, z = 0.0f;
        joint->swingLimit(y, z);
        EXPECT_FLOAT_EQ(y, c.y);
        EXPECT_FLOAT_EQ(z, c.z);
        EXPECT_NEAR(joint->tangentialDamping(), c.tangential, c.tangential * 1e-5f);
        // Written limits (after a widening) keep the same axes, unclamped.
        built.rig->getArticulationJoint(0)->writeLimits();
        joint->swingLimit(y, z);
        EXPECT_FLOAT_EQ(y, c.at196);
        EXPECT_FLOAT_EQ(z, c.at200);
    }
    EXPECT_NEAR(0.8f * (2.0f / 0.10471976f) * (2.0f / 0.10471976f), 291.8f, 0.1f);
}

TEST(PhysicsRigPhysX3Articulation, ShapesFollowCreationOrderAndCapsulesLieAlongTheRecordZAxis)
{
    RecordingWorld w;
    RigLayout layout = boxChain(2);
    layout.parts[0].shapes.clear();
    ShapeLayout capsule = verticalCapsule(0.05f, 0.3f, 0);
    ShapeLayout box = boxShape(0.1f, 0.1f, 0.1f, 2);
    ShapeLayout sphere = sphereShape(0.07f, 1);
    layout.parts[0].shapes = {box, sphere, capsule};
    layout.parts[0].maxAngularVelocity = -1.0f;
    BuiltRig built(w.physics, *w.scene, layout);
    ASSERT_NE(built.rig, nullptr);
    Rig::PartPhysX3Articulation* part = built.rig->getArticulationPart(0);
    pp::Shape* shapes[3] = {};
    ASSERT_EQ(part->link()->getShapes(shapes), 3u);
    EXPECT_EQ(shapes[0]->kind(), pp::GeometryKind::Capsule);
    EXPECT_EQ(shapes[1]->kind(), pp::GeometryKind::Sphere);
    EXPECT_EQ(shapes[2]->kind(), pp::GeometryKind::Box);
    const pp::CapsuleGeometry geometry = std::get<pp::CapsuleGeometry>(shapes[0]->geometry());
    EXPECT_FLOAT_EQ(geometry.halfHeight, 0.15f);
    EXPECT_FLOAT_EQ(geometry.radius, 0.05f);
    // The kit capsule's x axis runs along the record's z axis (world y here).
    const pp::Vec3 axis = shapes[0]->localPose().q.rotate({1.0f, 0.0f, 0.0f});
    EXPECT_NEAR(std::fabs(axis.y), 1.0f, 1e-6f);
    EXPECT_NEAR(axis.x, 0.0f, 1e-6f);
    EXPECT_NEAR(axis.z, 0.0f, 1e-6f);
    EXPECT_FLOAT_EQ(part->m_kinematicBody->maxAngularVelocity(), 1000000.0f);
    EXPECT_FLOAT_EQ(built.rig->getArticulationPart(1)->m_kinematicBody->maxAngularVelocity(), 7.0f);
    EXPECT_GT(part->getMass(), 0.0f);
}

// A part's lowest point is the underside of its shapes where the part
// stands, turned with it: what a body rests on the ground with, its
// centre a part's thickness above that.
TEST(PhysicsRigPhysX3Articulation, APartsLowestPointIsTheUndersideOfItsShapes)
{
    struct Case
    {
        const char* name;
        std::vector<ShapeLayout> shapes;
        float turn; // about the world z axis
        float lowest, highest;
    };
    constexpr float kPi = 3.14159265f;
    ShapeLayout raisedBox = boxShape(0.1f, 0.1f, 0.1f);
    raisedBox.pose = at(0.0f, 0.3f, 0.0f);
    ShapeLayout loweredSphere = sphereShape(0.07f, 1);
    loweredSphere.pose = at(0.0f, -0.2f, 0.0f);
    const float halfway = 0.25f * std::sqrt(0.5f); // (0.2 + 0.05) at 45 degrees
    const Case cases[] = {
        {"a flat box", {boxShape(0.2f, 0.05f, 0.05f)}, 0.0f, 0.95f, 1.05f},
        {"the box stood on its end", {boxShape(0.2f, 0.05f, 0.05f)}, 0.5f * kPi, 0.8f, 1.2f},
        {"the box turned halfway", {boxShape(0.2f, 0.05f, 0.05f)}, 0.25f * kPi, 1.0f - halfway, 1.0f + halfway},
        {"a standing capsule", {verticalCapsule(0.05f, 0.3f)}, 0.0f, 0.8f, 1.2f},
        {"the lowest of its shapes", {raisedBox, loweredSphere}, 0.0f, 0.73f, 1.4f},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        RecordingWorld w;
        RigLayout layout = boxChain(1);
        layout.parts[0].shapes = c.shapes;
        BuiltRig built(w.physics, *w.scene, layout);
        ASSERT_NE(built.rig, nullptr);
        KR::PhysicsRig::Part* part = built.rig->getPart(0);
        part->setTransform(QMP::Matrix34::createFromQuat(
            QMP::Quat(0.0f, 0.0f, std::sin(0.5f * c.turn), std::cos(0.5f * c.turn)), QMP::Vector3(0.0f, 1.0f, 0.0f)));
        EXPECT_NEAR(part->getLowestHeight(QMP::Vector3(0.0f, 1.0f, 0.0f)), c.lowest, 1e-5f);
        // With the world upside down its lowest point is the top.
        EXPECT_NEAR(part->getLowestHeight(QMP::Vector3(0.0f, -1.0f, 0.0f)), -c.highest, 1e-5f);
    }
}

TEST(PhysicsRigPhysX3Articulation, ComplianceSettersClampAsTheKitNeeds)
{
    RecordingWorld w;
    BuiltRig built(w.physics, *w.scene, boxChain(2));
    ASSERT_NE(built.rig, nullptr);
    Rig::JointPhysX3Articulation* joint = built.rig->getArticulationJoint(0);
    struct Case
    {
        float factor, internal;
    };
    for (const Case& c : {Case{0.0f, 1.0f}, Case{1.0f, 0.5f}, Case{2000.0f, 0.001f}})
    {
        joint->setInternalComplianceFactor(c.factor);
        EXPECT_FLOAT_EQ(joint->m_joint->internalCompliance(), c.internal) << c.factor;
    }
    joint->setExternalCompliance(0.0f);
    EXPECT_FLOAT_EQ(joint->m_joint->externalCompliance(), 0.001f);
}

TEST(PhysicsRigPhysX3Articulation, AnUnchangedDriveTargetReachesTheKitOnce)
{
    RecordingWorld w;
    BuiltRig built(w.physics, *w.scene, boxChain(2));
    ASSERT_NE(built.rig, nullptr);
    const uint32_t before = log2Count(w.physics, "setTargetOrientation");
    const QMP::Quat q(0.0f, 0.0f, 0.38268343f, 0.92387953f);
    built.rig->getArticulationJoint(0)->setDriveTargetOrientation(q);
    built.rig->getArticulationJoint(0)->setDriveTargetOrientation(q);
    EXPECT_EQ(log2Count(w.physics, "setTargetOrientation"), before + 1);
    EXPECT_FLOAT_EQ(built.rig->getArticulationJoint(0)->getDriveTargetOrientation().z, q.z);
}

TEST(PhysicsRigPhysX3Articulation, StoreStateWritesAllOrNothingAndRestoresOnlyACompleteRecord)
{
    RecordingWorld w;
    BuiltRig built(w.physics, *w.scene, boxChain(2));
    ASSERT_NE(built.rig, nullptr);
    Rig::PartPhysX3Articulation* part = built.rig->getArticulationPart(1);
    part->setTransform(QMP::Matrix34::createFromQuat(QMP::Quat(0.0f, 0.6f, 0.0f, 0.8f), {1.0f, 2.0f, 3.0f}));
    part->setVel({0.5f, -1.0f, 2.0f});
    part->setAngVel({3.0f, 0.25f, -0.75f});

    std::vector<uint8_t> small(80, 0xAB);
    EXPECT_FALSE(part->storeState(small.data(), 80));
    EXPECT_EQ(small, std::vector<uint8_t>(80, 0xAB));
    EXPECT_FALSE(part->restoreState(small.data(), 80));
    EXPECT_FLOAT_EQ(part->getVel().y, -1.0f);

    alignas(16) uint8_t record[96];
    ASSERT_TRUE(part->storeState(record, sizeof(record)));
    part->setTransform(QMP::Matrix34::identity());
    part->setVel({});
    part->setAngVel({});
    ASSERT_TRUE(part->restoreState(record, sizeof(record)));
    EXPECT_FLOAT_EQ(part->getTransform().translation.z, 3.0f);
    EXPECT_NEAR(part->getTransform().toQuat().y, 0.6f, 1e-6f);
    EXPECT_FLOAT_EQ(part->getVel().z, 2.0f);
    EXPECT_FLOAT_EQ(part->getAngVel().z, -0.75f);
    EXPECT_FLOAT_EQ(part->link()->linearVelocity().x, 0.5f);
}

TEST(PhysicsRigPhysX3Articulation, PrePhysicsLowersExternalComplianceOnlyBelowTheCurrentValue)
{
    RecordingWorld w;
    BuiltRig built(w.physics, *w.scene, boxChain(2));
    ASSERT_NE(built.rig, nullptr);
    Rig::JointPhysX3Articulation* joint = built.rig->getArticulationJoint(0);
    const float c = 1.0f + 10.0f / 60.0f + 100.0f / 3600.0f;
    EXPECT_NEAR(c, 1.194f, 0.001f);
    struct Case
    {
        float before, after;
    };
    for (const Case& k : {Case{2.0f, c}, Case{1.0f, 1.0f}})
    {
        joint->setDamping(10.0f);
        joint->setStiffness(100.0f);
        joint->m_joint->setExternalCompliance(k.before);
        built.rig->updatePrePhysics(1.0f / 60.0f);
        EXPECT_NEAR(joint->m_joint->externalCompliance(), k.after, 1e-5f) << k.before;
    }
}

TEST(PhysicsRigPhysX3Articulation, SeparationRequestsKeepTheMostIterationsAndTheSmallestTolerance)
{
    RecordingWorld w;
    BuiltRig built(w.physics, *w.scene, boxChain(2));
    ASSERT_NE(built.rig, nullptr);
    pp::Articulation* articulation = built.rig->getArticulation();

    built.rig->resetJointDrives();
    built.rig->updatePrePhysics(1.0f / 60.0f);
    EXPECT_EQ(articulation->maxProjectionIterations(), 0u);
    EXPECT_FLOAT_EQ(articulation->separationTolerance(), 0.0f);

    built.rig->resetJointDrives();
    built.rig->requestJointSeparationParameters(3, 0.1f);
    built.rig->requestJointSeparationParameters(5, 0.2f);
    built.rig->requestJointSeparationParameters(0, 0.01f);
    built.rig->updatePrePhysics(1.0f / 60.0f);
    EXPECT_EQ(articulation->maxProjectionIterations(), 5u);
    EXPECT_FLOAT_EQ(articulation->separationTolerance(), 0.1f);

    built.rig->resetJointDrives();
    EXPECT_TRUE(std::isinf(built.rig->getRequestedSeparationTolerance()));
}

TEST(PhysicsRigPhysX3Articulation, KeyframingWithoutTimeStepTeleportsAndStopsTheParts)
{
    RecordingWorld w;
    BuiltRig built(w.physics, *w.scene, boxChain(3));
    ASSERT_NE(built.rig, nullptr);
    built.rig->addReference();
    QMP::Matrix34 targets[3];
    for (uint32_t i = 0; i < 3; ++i)
    {
        built.rig->getArticulationPart(i)->setVel({1.0f, 2.0f, 3.0f});
        targets[i] = at(float(i), 5.0f, -1.0f);
    }
    const uint8_t driven[3] = {1, 1, 0};
    built.rig->moveToPartTMsKinematically(targets, targets, driven, true, 1.0f, false, 0.0f);
    for (uint32_t i = 0; i < 2; ++i)
    {
        Rig::PartPhysX3Articulation* part = built.rig->getArticulationPart(i);
        EXPECT_TRUE(part->isKinematic());
        EXPECT_FLOAT_EQ(part->link()->globalPose().p.y, 5.0f);
        EXPECT_FLOAT_EQ(part->getVel().x, 0.0f);
        EXPECT_FLOAT_EQ(part->link()->linearVelocity().z, 0.0f);
        EXPECT_EQ(part->m_driven & 1, 1);
    }
    EXPECT_FALSE(built.rig->getArticulationPart(2)->isKinematic());
    EXPECT_FLOAT_EQ(built.rig->getArticulationPart(2)->getVel().x, 1.0f);
    EXPECT_TRUE(built.rig->isInScene());

    // Every part keyframed: only the kinematic bodies stay in the scene.
    const uint8_t all[3] = {1, 1, 1};
    built.rig->moveToPartTMsKinematically(targets, nullptr, all, true, 1.0f, false, 1.0f / 60.0f);
    EXPECT_FALSE(built.rig->isInScene());
    built.rig->removeReference();
}

TEST(PhysicsRigPhysX3Articulation, VelocityDriveWithNegativeAccelerationSetsErrorOverTimeStep)
{
    RecordingWorld w;
    BuiltRig built(w.physics, *w.scene, boxChain(2));
    ASSERT_NE(built.rig, nullptr);
    built.rig->addReference();
    const float dt = 0.05f;
    QMP::Matrix34 targets[2] = {at(0.0f, 1.5f, 0.0f), at(0.4f, 1.0f, 0.25f)};
    const uint8_t driven[2] = {1, 1};
    built.rig->driveToPartTMsByVelocity(targets, targets, driven, true, true, false, 1.0f, 1.0f, dt, 1.0f, -1.0f,
                                        -1.0f);
    Rig::PartPhysX3Articulation* root = built.rig->getArticulationPart(0);
    Rig::PartPhysX3Articulation* tip = built.rig->getArticulationPart(1);
    EXPECT_NEAR(root->getVel().y, 0.5f / dt, 1e-3f);
    EXPECT_NEAR(root->getVel().x, 0.0f, 1e-4f);
    EXPECT_NEAR(tip->getVel().z, 0.25f / dt, 1e-3f);
    EXPECT_NEAR(tip->getVel().y, 0.0f, 1e-4f); // no gravity term
    EXPECT_NEAR(root->getLinearDriveError(), 0.5f, 1e-5f);
    EXPECT_NEAR(built.rig->getMaxLinearDriveError(), 0.5f, 1e-5f);

    // A keyframed part's error does not count.
    root->makeKinematic(true, 1.0f, false);
    root->m_driven |= 1;
    EXPECT_FLOAT_EQ(root->getLinearDriveError(), 0.0f);
    EXPECT_NEAR(built.rig->getMaxLinearDriveError(), 0.25f, 1e-5f);
    built.rig->removeReference();
}

TEST(PhysicsRigPhysX3Articulation, VelocityDriveSlowsAnApproachFasterThanTheTarget)
{
    RecordingWorld w;
    BuiltRig built(w.physics, *w.scene, boxChain(2));
    ASSERT_NE(built.rig, nullptr);
    built.rig->addReference();
    Rig::PartPhysX3Articulation* part = built.rig->getArticulationPart(0);
    part->setVel({10.0f, 0.0f, 0.0f});
    // Error 0.5 along x, a still target, dt 1, acceleration 20: the approach
    // speed 10 exceeds a' = 20 * 0.5 / 10 = 1, which replaces the desired 0.5.
    QMP::Matrix34 targets[2] = {at(0.5f, 1.0f, 0.0f), at(0.4f, 1.0f, 0.0f)};
    const uint8_t driven[2] = {1, 0};
    built.rig->driveToPartTMsByVelocity(targets, targets, driven, true, true, false, 1.0f, 0.0f, 1.0f, 1.0f, 20.0f,
                                        -1.0f);
    EXPECT_NEAR(part->getVel().x, 1.0f, 1e-5f);
    EXPECT_NEAR(part->getVel().y, 0.0f, 1e-6f);
    // With a small acceleration limit the change is bounded by it instead.
    part->setVel({10.0f, 0.0f, 0.0f});
    built.rig->driveToPartTMsByVelocity(targets, targets, driven, true, true, false, 1.0f, 0.0f, 1.0f, 1.0f, 2.0f,
                                        -1.0f);
    EXPECT_NEAR(part->getVel().x, 8.0f, 1e-5f);
    built.rig->removeReference();
}

TEST(PhysicsRigPhysX3Articulation, LimitingAngularVelocitiesSlowsOnlyTheFasterPartsAboutTheirOwnAxes)
{
    RecordingWorld w;
    BuiltRig built(w.physics, *w.scene, boxChain(3));
    ASSERT_NE(built.rig, nullptr);
    Rig& rig = *built.rig;
    const QMP::Vector3 spins[3] = {{0.0f, 0.0f, 30.0f}, {3.0f, -4.0f, 0.0f}, {-60.0f, 80.0f, 0.0f}};
    for (uint32_t i = 0; i < 3; ++i)
        rig.getArticulationPart(i)->setAngVel(spins[i]);
    rig.limitAngularVelocities(7.0f);
    const QMP::Vector3 wanted[3] = {{0.0f, 0.0f, 7.0f}, {3.0f, -4.0f, 0.0f}, {-4.2f, 5.6f, 0.0f}};
    for (uint32_t i = 0; i < 3; ++i)
    {
        const QMP::Vector3 w = rig.getArticulationPart(i)->getAngVel();
        EXPECT_NEAR(w.x, wanted[i].x, 1e-4f) << "part " << i;
        EXPECT_NEAR(w.y, wanted[i].y, 1e-4f) << "part " << i;
        EXPECT_NEAR(w.z, wanted[i].z, 1e-4f) << "part " << i;
    }
}

TEST(PhysicsRigPhysX3Articulation, JointDriveWithZeroStrengthSetsNoStiffnessAndNoTarget)
{
    RecordingWorld w;
    BuiltRig built(w.physics, *w.scene, boxChain(3));
    ASSERT_NE(built.rig, nullptr);
    QMP::Matrix34 targets[3];
    targets[1] = QMP::Matrix34::createFromQuat(QMP::Quat(0.0f, 0.0f, 0.38268343f, 0.92387953f));
    const uint8_t driven[3] = {1, 1, 1};
    const uint32_t before = log2Count(w.physics, "setTargetOrientation");
    built.rig->driveJointsToPartTMs(targets, driven, 0.0f, 1.0f, 1.0f, 1.0f, true);
    EXPECT_EQ(log2Count(w.physics, "setTargetOrientation"), before);
    EXPECT_FLOAT_EQ(built.rig->getArticulationJoint(0)->m_joint->stiffness(), 0.0f);

    built.rig->driveJointsToPartTMs(targets, driven, 2.0f, 1.0f, 0.0f, 1.0f, true);
    Rig::JointPhysX3Articulation* joint = built.rig->getArticulationJoint(0);
    EXPECT_FLOAT_EQ(joint->m_joint->stiffness(), 2.0f * 0.024f * 1000.0f);
    EXPECT_FLOAT_EQ(joint->m_joint->internalCompliance(), 0.001f);
    EXPECT_NEAR(joint->m_joint->targetOrientation().z, 0.38268343f, 1e-6f);
    // Joint 1 turns back relative to its parent.
    EXPECT_NEAR(built.rig->getArticulationJoint(1)->m_joint->targetOrientation().z, -0.38268343f, 1e-6f);
}

TEST(PhysicsRigPhysX3Articulation, JointDrivesFromAnAnimationPoseTargetEachChosenChildRelativeToItsParent)
{
    // Hips, Spine, Head, LeftArm over the six-channel animation rig whose
    // Chest channel has no part: the Head and LeftArm targets carry it.
    using physicstest::AlignedBlock;
    AlignedBlock anim(KinetraTools::writeAnimRigDef(physicstest::animRig()));
    ASSERT_TRUE(reinterpret_cast<KR::AnimRigDef*>(anim.data)->locate(anim.size));
    AlignedBlock mapBlock(KinetraTools::writeAnimToPhysicsMapAttrib({1, 2, 4, 5}, {-1, 0, 1, -1, 2, 3},
                                                                    {1, 1, 1, 1, 1, 1}));
    ASSERT_TRUE(KR::AttribDataAnimToPhysicsMap::locate(reinterpret_cast<KR::AttribData*>(mapBlock.data),
                                                       mapBlock.size));
    const KR::AnimToPhysicsMap* map = reinterpret_cast<KR::AttribDataAnimToPhysicsMap*>(mapBlock.data)->getMap();
    const auto* animRig = reinterpret_cast<const KR::AnimRigDef*>(anim.data);

    RigLayout layout = boxChain(4);
    layout.joints[2].parent = 1;
    RigDefBlock block(layout);
    RecordingWorld w;
    KR::PhysicsScenePhysX3 wrapper(*w.scene);
    std::vector<uint8_t> memory(Rig::getMemoryRequirements(block.def).size + 16);
    QMP::Memory::Resource resource{memory.data(), memory.size()};
    Rig* rig = Rig::init(resource, block.def, &wrapper, 0, 15, animRig, map, 16, 41);
    ASSERT_NE(rig, nullptr);

    QMP::HeapAllocator heap;
    const uint32_t n = animRig->getNumBones();
    QMP::DataBuffer* pose = QMP::DataBuffer::createPosQuat(heap, QMP::DataBuffer::getPosQuatMemoryRequirements(n), n);
    const QMP::DataBuffer* bind = animRig->getBindPose()->m_transformBuffer.get();
    for (uint32_t c = 0; c < n; ++c)
    {
        *pose->getPosQuatChannelPos(c) = *bind->getPosQuatChannelPos(c);
        *pose->getPosQuatChannelQuat(c) = *bind->getPosQuatChannelQuat(c);
        pose->setChannelUsed(c);
    }
    *pose->getPosQuatChannelQuat(4) = physicstest::axisAngle(0, 0, 1, 0.3f);
    pose->calculateFullFlag();

    uint8_t flags[6] = {1, 1, 1, 1, 1, 0}; // LeftArm's channel not chosen
    const KR::PhysicsRig::PartChooser chooser{map, flags};
    rig->driveJointsToTargets(pose, 1.0f, 1.0f, 1.0f, 1.0f, true, chooser, -1.0f);

    const QMP::Quat chest = physicstest::axisAngle(1, 0, 0, 0.3f);
    const QMP::Quat head = chest * physicstest::axisAngle(0, 0, 1, 0.3f);
    const pp::Quat got = rig->getArticulationJoint(1)->m_joint->targetOrientation();
    const float dot = got.x * head.x + got.y * head.y + got.z * head.z + got.w * head.w;
    EXPECT_NEAR(std::fabs(dot), 1.0f, 1e-5f);
    const pp::Quat spine = rig->getArticulationJoint(0)->m_joint->targetOrientation();
    EXPECT_NEAR(std::fabs(spine.w), 1.0f, 1e-5f);
    EXPECT_GT(rig->getArticulationJoint(1)->getStiffness(), 0.0f);
    EXPECT_FLOAT_EQ(rig->getArticulationJoint(2)->getStiffness(), 0.0f);

    // Without a flag table every part with a channel is driven, LeftArm too.
    rig->driveJointsToTargets(pose, 1.0f, 1.0f, 1.0f, 1.0f, true, KR::PhysicsRig::PartChooser{map, nullptr}, -1.0f);
    EXPECT_GT(rig->getArticulationJoint(2)->getStiffness(), 0.0f);

    // A part the chooser's map gives no channel (LeftArm here) is not
    // driven, whatever the flag table says, and the table (an entry per
    // channel, on the heap so that a read before it is caught) is never read
    // for it.
    AlignedBlock unmappedBlock(KinetraTools::writeAnimToPhysicsMapAttrib({1, 2, 4, -1}, {-1, 0, 1, -1, 2, -1},
                                                                         {1, 1, 1, 1, 1, 1}));
    ASSERT_TRUE(KR::AttribDataAnimToPhysicsMap::locate(reinterpret_cast<KR::AttribData*>(unmappedBlock.data),
                                                       unmappedBlock.size));
    const KR::AnimToPhysicsMap* unmapped =
        reinterpret_cast<KR::AttribDataAnimToPhysicsMap*>(unmappedBlock.data)->getMap();
    const std::unique_ptr<uint8_t[]> everyChannel(new uint8_t[6]{1, 1, 1, 1, 1, 1});
    const float headStiffness = rig->getArticulationJoint(1)->getStiffness();
    const float armStiffness = rig->getArticulationJoint(2)->getStiffness();
    rig->driveJointsToTargets(pose, 2.0f, 1.0f, 1.0f, 1.0f, true,
                              KR::PhysicsRig::PartChooser{unmapped, everyChannel.get()}, -1.0f);
    EXPECT_FLOAT_EQ(rig->getArticulationJoint(1)->getStiffness(), 2.0f * headStiffness);
    EXPECT_FLOAT_EQ(rig->getArticulationJoint(2)->getStiffness(), armStiffness);

    heap.free(pose);
    rig->term();
    rig->~Rig();
}

TEST(PhysicsRigPhysX3Articulation, ImpulseMassExponentScalesByPartMassOverMeanMass)
{
    struct Case
    {
        float exponent, scale;
    };
    // Bodies of 1 and 3 units of volume: the mean is 2, the heavy one 1.5 of it.
    for (const Case& c : {Case{0.0f, 1.0f}, Case{1.0f, 1.5f}})
    {
        RecordingWorld w;
        RigLayout layout = boxChain(2);
        layout.parts[0].shapes[0].density = 1000.0f;
        layout.parts[1].shapes[0].density = 3000.0f;
        BuiltRig built(w.physics, *w.scene, layout);
        ASSERT_NE(built.rig, nullptr);
        built.rig->addReference();
        Rig::PartPhysX3Articulation* heavy = built.rig->getArticulationPart(1);
        const QMP::Vector3 com = heavy->getCOMPosition();
        w.physics.clearLog();
        built.rig->receiveImpulse(1, com, {0.0f, 0.0f, 1.0f}, 12.0f, 1.0f, c.exponent, 0.0f, 1.0f, 1.0f, 0.0f, true,
                                  true, false);
        const std::vector<std::string> forces = w.physics.logMatching("addForce");
        ASSERT_FALSE(forces.empty());
        const std::string& entry = forces.back();
        // The impulse along z is the third number.
        const size_t open = entry.find("((");
        ASSERT_NE(open, std::string::npos) << entry;
        const char* p = entry.c_str() + open + 2;
        char* end = nullptr;
        std::strtof(p, &end);
        std::strtof(end + 1, &end);
        const float z = std::strtof(end + 1, &end);
        EXPECT_NEAR(z, 12.0f * c.scale, 1e-4f) << entry;
        built.rig->removeReference();
    }
}

TEST(PhysicsRigPhysX3Articulation, ANonFiniteLinkPoseBecomesIdentityAtRestAndFlagsTheRig)
{
    RecordingWorld w;
    BuiltRig built(w.physics, *w.scene, boxChain(2));
    ASSERT_NE(built.rig, nullptr);
    built.rig->addReference();
    Rig::PartPhysX3Articulation* part = built.rig->getArticulationPart(1);
    pp::Transform bad = part->link()->globalPose();
    bad.p.y = std::numeric_limits<float>::quiet_NaN();
    part->link()->setGlobalPose(bad, true);
    part->link()->setLinearVelocity({1.0f, 1.0f, 1.0f}, true);
    built.rig->updatePostPhysics(1.0f / 60.0f);
    EXPECT_TRUE(built.rig->hasInvalidPart());
    const QMP::Matrix34 tm = part->getTransform();
    EXPECT_FLOAT_EQ(tm.translation.y, 0.0f);
    EXPECT_FLOAT_EQ(tm.xAxis.x, 1.0f);
    EXPECT_FLOAT_EQ(part->getVel().x, 0.0f);
    EXPECT_FALSE(std::isnan(part->link()->globalPose().p.y));
    EXPECT_FALSE(built.rig->getArticulationPart(0)->getTransform().translation.y != 1.0f);
    built.rig->removeReference();
}

TEST(PhysicsRigPhysX3Articulation, SetKinematicPosOnAnUnreferencedRigParksEveryPart)
{
    RecordingWorld w;
    BuiltRig built(w.physics, *w.scene, boxChain(3));
    ASSERT_NE(built.rig, nullptr);
    built.rig->setKinematicPos({0.0f, -1000.0f, 0.0f});
    for (uint32_t i = 0; i < 3; ++i)
    {
        Rig::PartPhysX3Articulation* part = built.rig->getArticulationPart(i);
        EXPECT_TRUE(part->isKinematic());
        EXPECT_FLOAT_EQ(part->link()->globalPose().p.y, -1000.0f);
        EXPECT_FLOAT_EQ(part->link()->globalPose().p.x, 0.4f * float(i));
        EXPECT_TRUE(part->link()->actorFlags() & pp::ActorFlag::DisableGravity);
    }
    // The first user brings it back to life.
    built.rig->addReference();
    EXPECT_TRUE(built.rig->isInScene());
    EXPECT_FALSE(built.rig->getArticulationPart(0)->isKinematic());
    built.rig->removeReference();
    EXPECT_FALSE(built.rig->isInScene());
}

TEST(PhysicsRigPhysX3Articulation, DisableThenReenableSleepingRestoresTheThreshold)
{
    RecordingWorld w;
    BuiltRig built(w.physics, *w.scene, boxChain(2));
    ASSERT_NE(built.rig, nullptr);
    built.rig->getArticulation()->setSleepThreshold(0.25f);
    built.rig->disableSleeping();
    EXPECT_FLOAT_EQ(built.rig->getArticulation()->sleepThreshold(), 0.0f);
    built.rig->reenableSleeping();
    EXPECT_FLOAT_EQ(built.rig->getArticulation()->sleepThreshold(), 0.25f);
}

TEST(PhysicsRigPhysX3Articulation, CollectsMaterialsThenTheArticulation)
{
    RecordingWorld w;
    RigLayout layout = boxChain(2);
    layout.materials.push_back(MaterialLayout{0.2f, 0.1f, 0.2f});
    BuiltRig built(w.physics, *w.scene, layout);
    ASSERT_NE(built.rig, nullptr);
    std::vector<std::pair<std::string, const void*>> seen;
    built.rig->collectPhysXObjects(
        [](void* context, const Rig::KitObjectRecord& record) {
            static_cast<std::vector<std::pair<std::string, const void*>>*>(context)->push_back(
                {record.typeName, record.object});
        },
        &seen);
    ASSERT_EQ(seen.size(), 3u);
    EXPECT_EQ(seen[0].first, "PxMaterial");
    EXPECT_EQ(seen[0].second, built.rig->getMaterial(0));
    EXPECT_EQ(seen[1].second, built.rig->getMaterial(1));
    EXPECT_EQ(seen[2].first, "PxArticulation");
    EXPECT_EQ(seen[2].second, built.rig->getArticulation());
}

TEST(PhysicsRigPhysX3Articulation, MemoryGrowsPerMaterialPartAndJoint)
{
    RigDefBlock empty(RigLayout{{}, {}, {}, {}});
    RigDefBlock two(boxChain(2));
    RigDefBlock three(boxChain(3));
    const uint32_t e = Rig::getMemoryRequirements(empty.def).size;
    const uint32_t a = Rig::getMemoryRequirements(two.def).size;
    const uint32_t b = Rig::getMemoryRequirements(three.def).size;
    EXPECT_GE(e, uint32_t(sizeof(Rig)));
    EXPECT_GT(b, a);
    EXPECT_GE(b - a, uint32_t(sizeof(Rig::PartPhysX3Articulation) + sizeof(Rig::JointPhysX3Articulation)));
    EXPECT_EQ(Rig::getMemoryRequirements(two.def).alignment, 16u);
}

TEST(PhysicsRigPhysX3Articulation, DefinitionsTheBuildCannotUseAreRefused)
{
    struct Case
    {
        const char* what;
        std::function<void(RigDefBlock&)> spoil;
    };
    const Case cases[] = {
        {"creation index 32", [](RigDefBlock& b) { RigDefBlock::poke(&b.shape(1, 1, 0), 64, int32_t(32)); }},
        {"negative creation index", [](RigDefBlock& b) { RigDefBlock::poke(&b.shape(0, 1, 0), 64, int32_t(-1)); }},
        {"material index = count", [](RigDefBlock& b) { RigDefBlock::poke(&b.shape(0, 1, 0), 72, int32_t(1)); }},
        {"zero density", [](RigDefBlock& b) { RigDefBlock::poke(&b.shape(2, 1, 0), 68, 0.0f); }},
        {"NaN density", [](RigDefBlock& b) {
             RigDefBlock::poke(&b.shape(2, 1, 0), 68, std::numeric_limits<float>::quiet_NaN());
         }},
        {"infinite extent", [](RigDefBlock& b) {
             RigDefBlock::poke(&b.shape(0, 1, 0), 80, std::numeric_limits<float>::infinity());
         }},
        {"joint child not j + 1", [](RigDefBlock& b) { b.joints[1]->m_childPartIndex = 1; }},
        {"joint parent above child", [](RigDefBlock& b) { b.joints[0]->m_parentPartIndex = 2; }},
        {"joint parent negative", [](RigDefBlock& b) { b.joints[0]->m_parentPartIndex = -1; }},
        {"parts without joints", [](RigDefBlock& b) { b.def->m_numJoints = 0; }},
        {"collision set part out of range", [](RigDefBlock& b) {
             const_cast<int32_t*>(reinterpret_cast<const KR::PhysicsRigCollisionSetRecord*>(b.def->m_table.get())
                                      ->m_parts.get())[0] = 3;
         }},
    };
    for (const Case& c : cases)
    {
        RigLayout layout = boxChain(3);
        layout.sets.push_back({{0, 2}, true});
        RigDefBlock block(layout);
        EXPECT_TRUE(KR::checkPhysicsRigDefArticulation(*block.def)) << c.what;
        c.spoil(block);
        EXPECT_FALSE(KR::checkPhysicsRigDefArticulation(*block.def)) << c.what;

        RecordingWorld w;
        KR::PhysicsScenePhysX3 wrapper(*w.scene);
        std::vector<uint8_t> memory(Rig::getMemoryRequirements(block.def).size + 16);
        QMP::Memory::Resource resource{memory.data(), memory.size()};
        EXPECT_EQ(Rig::init(resource, block.def, &wrapper, 0, 15, nullptr, nullptr, 16, 41), nullptr) << c.what;
        EXPECT_TRUE(w.physics.logMatching("createArticulation").empty()) << c.what;
    }
}

// ---------------------------------------------------------------------------
// End to end on the Bullet-backed physics.

struct BulletWorld
{
    pp::Physics* physics = pp::createBulletPhysics();
    pp::Scene* scene = nullptr;
    pp::Material* material = nullptr;

    BulletWorld()
    {
        pp::SceneDesc desc;
        desc.filterShader = KR::kinetraPhysX3FilterShader;
        scene = physics->createScene(desc);
        material = physics->createMaterial(0.8f, 0.7f, 0.0f);
        pp::RigidStatic* ground = physics->createRigidStatic(pp::Transform{pp::Vec3{0.0f, -0.5f, 0.0f}});
        pp::Shape* shape = ground->createShape(pp::BoxGeometry{{20.0f, 0.5f, 20.0f}}, *material);
        shape->setSimulationFilterData({4, 0, 0, 0});
        shape->setQueryFilterData({4, 0, 0, 0});
        scene->addActor(*ground);
    }
    ~BulletWorld() { physics->release(); }

    void step(Rig& rig, float dt)
    {
        rig.updatePrePhysics(dt);
        scene->simulate(dt);
        scene->fetchResults(true);
        rig.updatePostPhysics(dt);
    }
};

bool finiteVector(const QMP::Vector3& v)
{
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

TEST(PhysicsRigPhysX3ArticulationBullet, ADroppedBipedComesToRestOnTheGround)
{
    BulletWorld w;
    {
        // Lying face down half a metre above the ground.
        BuiltRig built(*w.physics, *w.scene, biped(0.6f, 2.0f, 0.0f, 1.5707964f));
        ASSERT_NE(built.rig, nullptr);
        Rig& rig = *built.rig;
        rig.addReference();
        const float dt = 1.0f / 60.0f;
        for (int s = 0; s < 60 * 6; ++s)
            w.step(rig, dt);
        for (uint32_t i = 0; i < rig.getNumParts(); ++i)
        {
            Rig::PartPhysX3Articulation* part = rig.getArticulationPart(i);
            SCOPED_TRACE(part->m_record->getName());
            ASSERT_TRUE(finiteVector(part->getPosition()));
            EXPECT_LT(part->getVel().magnitude(), 0.1f);
            EXPECT_LT(part->getAngVel().magnitude(), 0.5f);
            EXPECT_GT(part->getCOMPosition().y, 0.0f);
            EXPECT_LT(part->getCOMPosition().y, 0.4f);
        }
        EXPECT_FALSE(rig.hasInvalidPart());
        rig.removeReference();
    }
}

TEST(PhysicsRigPhysX3ArticulationBullet, JointDrivesHoldAPoseOnAKinematicPelvis)
{
    BulletWorld w;
    BuiltRig built(*w.physics, *w.scene, biped(1.0f, 40.0f, 40000.0f));
    ASSERT_NE(built.rig, nullptr);
    Rig& rig = *built.rig;
    rig.addReference();
    Rig::PartPhysX3Articulation* pelvis = rig.getArticulationPart(0);
    pelvis->makeKinematic(true, 1.0f, true);
    enum
    {
        kNumParts = 15
    };
    // Joint-relative target rotations (swing about z and y only).
    const float swingZ[kNumParts] = {0.0f, 0.1f, 0.1f, 0.0f, 0.2f, 0.5f, -0.6f, -0.5f, 0.6f, -0.4f, 0.5f, 0.0f,
                                     0.3f, 0.4f, 0.0f};
    const float swingY[kNumParts] = {0.0f, 0.0f, 0.1f, 0.2f, 0.0f, 0.3f, 0.0f, -0.3f, 0.0f, 0.0f, 0.0f, 0.2f,
                                     0.0f, 0.0f, -0.2f};
    QMP::Quat relative[kNumParts];
    QMP::Matrix34 targets[kNumParts];
    targets[0] = rig.getArticulationPart(0)->getTransform();
    for (uint32_t i = 1; i < kNumParts; ++i)
    {
        QMP::Quat z(0.0f, 0.0f, std::sin(swingZ[i] * 0.5f), std::cos(swingZ[i] * 0.5f));
        QMP::Quat y(0.0f, std::sin(swingY[i] * 0.5f), 0.0f, std::cos(swingY[i] * 0.5f));
        relative[i] = z * y;
        const int32_t parent = rig.getArticulationJoint(i - 1)->getParentPartIndex();
        targets[i] = QMP::Matrix34::createFromQuat(targets[parent].toQuat() * relative[i]);
    }
    uint8_t driven[kNumParts];
    for (uint8_t& d : driven)
        d = 1;
    driven[0] = 0;
    const float dt = 1.0f / 60.0f;
    for (int s = 0; s < 60 * 3; ++s)
    {
        rig.driveJointsToPartTMs(targets, driven, 1.0f, 1.0f, 1.0f, 1.0f, true);
        w.step(rig, dt);
    }
    for (uint32_t j = 0; j + 1 < kNumParts; ++j)
    {
        const QMP::Quat q = rig.getJointOrientation(j);
        const QMP::Quat& want = relative[j + 1];
        const float dot = std::fabs(q.x * want.x + q.y * want.y + q.z * want.z + q.w * want.w);
        const float angle = 2.0f * std::acos(std::min(dot, 1.0f));
        EXPECT_LT(angle, 0.0873f) << "joint " << j; // 5 degrees
    }
    // The pelvis stays where it was welded.
    EXPECT_NEAR(pelvis->link()->globalPose().p.y, 2.0f, 0.05f);
    rig.removeReference();
}

// A biped lying on the ground, its parts turning at most 7 rad/s, driven by
// velocity as a get-up lifts a lying body (400 m/s², 4000 rad/s²) onto its
// own pose turned a quarter round the vertical through its pelvis: the drive
// asks for spins of about 90 rad/s, and they are kept to the 7 rad/s the
// physics lets the parts keep. The body turns onto the pose where it lies and
// is never thrown. (Left at 90 rad/s, the spins are slowed by the physics
// only after its solve, leaving behind the velocity the rest of the body was
// given to balance them: this body then leaves the ground at 14 m/s.)
TEST(PhysicsRigPhysX3ArticulationBullet, AVelocityDriveWithItsSpinsKeptToTheMostTurnsALyingBodyWithoutThrowingIt)
{
    BulletWorld w;
    RigLayout layout = biped(0.6f, 2.0f, 0.0f, 1.5707964f);
    for (PartLayout& part : layout.parts)
        part.maxAngularVelocity = 7.0f;
    BuiltRig built(*w.physics, *w.scene, layout);
    ASSERT_NE(built.rig, nullptr);
    Rig& rig = *built.rig;
    rig.addReference();
    const float dt = 1.0f / 60.0f;
    for (int s = 0; s < 60 * 3; ++s)
        w.step(rig, dt);
    const uint32_t count = rig.getNumParts();
    ASSERT_EQ(count, 15u);
    const QMP::Vector3 pivot = rig.getArticulationPart(0)->getPosition();
    const QMP::Quat quarter(0.0f, std::sin(0.7853982f), 0.0f, std::cos(0.7853982f));
    QMP::Matrix34 targets[15];
    for (uint32_t i = 0; i < count; ++i)
    {
        const QMP::Matrix34 now = rig.getArticulationPart(i)->getTransform();
        const QMP::Vector3 at = quarter.rotateVector(now.translation - pivot) + pivot;
        targets[i] = QMP::Matrix34::createFromQuat(quarter * now.toQuat(), {at.x, at.y, at.z});
    }
    uint8_t driven[15];
    for (uint8_t& d : driven)
        d = 1;
    float fastest = 0.0f;
    float highest = 0.0f;
    for (int s = 0; s < 60 * 2; ++s)
    {
        rig.driveToPartTMsByVelocity(targets, targets, driven, true, true, false, 1.0f, 1.0f, dt, 1.0f, 400.0f,
                                     4000.0f);
        rig.limitAngularVelocities(7.0f);
        w.step(rig, dt);
        for (uint32_t i = 0; i < count; ++i)
        {
            const Rig::PartPhysX3Articulation* part = rig.getArticulationPart(i);
            ASSERT_TRUE(finiteVector(part->getPosition())) << "step " << s;
            fastest = std::max(fastest, part->getVel().magnitude());
            highest = std::max(highest, part->getCOMPosition().y);
        }
    }
    EXPECT_LT(fastest, 10.0f) << "a part was thrown";
    EXPECT_LT(highest, 0.5f) << "the body left the ground";
    for (uint32_t i = 0; i < count; ++i)
    {
        const Rig::PartPhysX3Articulation* part = rig.getArticulationPart(i);
        SCOPED_TRACE(part->m_record->getName());
        EXPECT_LT((part->getPosition() - targets[i].translation).magnitude(), 0.1f);
    }
    rig.removeReference();
}

} // namespace
} // namespace physx3test
