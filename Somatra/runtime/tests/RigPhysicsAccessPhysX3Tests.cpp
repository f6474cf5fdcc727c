// The behaviour runtime's access to the physics kit's articulation rig: each
// call reaches the right kit call (recorded), rigs of another kind get the
// fallbacks, and the plug-in start installs the access.

#include "ArticulationRigFixture.h"
#include "FakeRig.h"

#include "SR/ContactFeedback.h"
#include "SR/RigPhysicsAccessPhysX3.h"

#include "PhysX3/KinetraPhysX3Filtering.h"
#include "PhysX3/PhysicsRigPhysX3Articulation.h"
#include "PhysX3/PhysicsScenePhysX3.h"

#include "platform/physics/Articulation.h"
#include "platform/physics/Joints.h"
#include "platform/physics/Queries.h"
#include "platform/physics/RecordingPhysics.h"
#include "platform/physics/RigidBody.h"
#include "platform/physics/RigidDynamic.h"
#include "platform/physics/Scene.h"
#include "platform/physics/Shape.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace somatratest {
namespace {

namespace pp = platform::physics;
using RigPhysicsAccessPhysX3Rig = KR::PhysicsRigPhysX3Articulation;

// A three-part box chain built as the kit's articulation rig over a
// recording physics, owned by client 3.
struct RecordedRig
{
    pp::RecordingPhysics physics;
    pp::Scene* scene = nullptr;
    std::unique_ptr<physx3test::RigDefBlock> block;
    std::unique_ptr<KR::PhysicsScenePhysX3> wrapper;
    std::vector<uint8_t> memory;
    RigPhysicsAccessPhysX3Rig* rig = nullptr;

    RecordedRig()
    {
        pp::SceneDesc desc;
        desc.filterShader = KR::kinetraPhysX3FilterShader;
        scene = physics.createScene(desc);
        block = std::make_unique<physx3test::RigDefBlock>(physx3test::boxChain(3));
        wrapper = std::make_unique<KR::PhysicsScenePhysX3>(*scene);
        const QMP::Memory::Requirements req = RigPhysicsAccessPhysX3Rig::getMemoryRequirements(block->def);
        memory.resize(req.size + req.alignment);
        QMP::Memory::Resource resource{memory.data(), memory.size()};
        rig = RigPhysicsAccessPhysX3Rig::init(resource, block->def, wrapper.get(), 3, 15, nullptr, nullptr, 16, 41);
    }
    ~RecordedRig()
    {
        if (rig)
        {
            rig->term();
            rig->~RigPhysicsAccessPhysX3Rig();
        }
        wrapper.reset();
        scene->release();
    }
    RigPhysicsAccessPhysX3Rig::PartPhysX3Articulation& part(uint32_t i) const { return *rig->getArticulationPart(i); }
    RigPhysicsAccessPhysX3Rig::JointPhysX3Articulation& joint(uint32_t j) const { return *rig->getArticulationJoint(j); }
    std::string name(const void* object) const { return physics.nameOf(object); }
    static pp::Shape* firstShape(pp::RigidActor* actor)
    {
        pp::Shape* shape = nullptr;
        actor->getShapes({&shape, 1});
        return shape;
    }
};

TEST(RigPhysicsAccessPhysX3, EachDriveCallReachesTheKitCall)
{
    RecordedRig r;
    ASSERT_NE(r.rig, nullptr);
    SR::RigPhysicsAccessPhysX3 access(&r.physics);
    KR::PhysicsRig::Joint& j1 = r.joint(1);
    KR::PhysicsRig::Part& p2 = r.part(2);
    const std::string joint = r.name(r.joint(1).m_joint);
    const std::string link = r.name(r.part(2).link());

    struct Case
    {
        const char* what;
        std::function<void()> call;
        std::vector<std::string> expected;
    };
    const QMP::Quat target(0.0f, 0.0f, 0.6f, 0.8f);
    const Case cases[] = {
        {"stiffness", [&] { access.setJointStiffness(j1, 120.0f); }, {joint + ".setStiffness(120)"}},
        {"damping", [&] { access.setJointDamping(j1, 7.5f); }, {joint + ".setDamping(7.5)"}},
        {"drive target", [&] { access.setJointDriveTarget(j1, target); },
         {joint + ".setTargetOrientation((0,0,0.600000024,0.800000012))"}},
        {"same drive target again", [&] { access.setJointDriveTarget(j1, target); }, {}},
        {"external compliance floors at 0.001", [&] { access.setJointExternalCompliance(j1, 0.0f); },
         {joint + ".setExternalCompliance(0.00100000005)"}},
        {"internal compliance 0 gives 1", [&] { access.setJointInternalCompliance(j1, 0.0f); },
         {joint + ".setInternalCompliance(1)"}},
        {"internal compliance 3 gives 1/4", [&] { access.setJointInternalCompliance(j1, 3.0f); },
         {joint + ".setInternalCompliance(0.25)"}},
        {"limit switch", [&] { access.setJointLimitsEnabled(j1, false); },
         {joint + ".setSwingLimitEnabled(false)", joint + ".setTwistLimitEnabled(false)"}},
        {"inertia", [&] { access.setPartInertia(p2, {1.0f, 2.0f, 3.0f}); },
         {link + ".setMassSpaceInertia((1,2,3))"}},
        {"force", [&] { access.addPartForce(p2, {0.0f, 5.0f, 0.0f}, pp::ForceMode::Impulse); },
         {link + ".addForce((0,5,0),Impulse,true)"}},
        {"torque", [&] { access.addPartTorque(p2, {1.0f, 0.0f, 0.0f}, pp::ForceMode::Acceleration); },
         {link + ".addTorque((1,0,0),Acceleration,true)"}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        r.physics.clearLog();
        c.call();
        EXPECT_EQ(r.physics.log(), c.expected);
    }
    EXPECT_EQ(access.getJointStiffness(j1), 120.0f);
    EXPECT_EQ(access.getJointDamping(j1), 7.5f);
    const QMP::Quat read = access.getJointDriveTarget(j1);
    EXPECT_NEAR(read.z, 0.6f, 1e-6f);
    EXPECT_NEAR(read.w, 0.8f, 1e-6f);
    EXPECT_EQ(r.part(2).m_frameFlags & 2, 2) << "the rig restores the base inertia later";
}

TEST(RigPhysicsAccessPhysX3, PartsActorsAndScenesComeFromTheKitRig)
{
    RecordedRig r;
    ASSERT_NE(r.rig, nullptr);
    SR::RigPhysicsAccessPhysX3 access(&r.physics);
    RigPhysicsAccessPhysX3Rig::PartPhysX3Articulation& part = r.part(1);

    KR::PhysicsRig::Part* outPart = nullptr;
    KR::PhysicsRig* outRig = nullptr;
    ASSERT_TRUE(access.getFromActor(part.link(), outPart, outRig));
    EXPECT_EQ(outPart, &part);
    EXPECT_EQ(outRig, r.rig);
    ASSERT_TRUE(access.getFromActor(part.m_kinematicBody, outPart, outRig));
    EXPECT_EQ(outPart, &part);
    pp::RigidDynamic* stranger = r.physics.createRigidDynamic({});
    EXPECT_FALSE(access.getFromActor(stranger, outPart, outRig));
    EXPECT_EQ(outPart, nullptr);
    EXPECT_EQ(outRig, nullptr);
    EXPECT_FALSE(access.getFromActor(nullptr, outPart, outRig));
    stranger->release();

    EXPECT_EQ(access.getPartActor(part), part.link());
    EXPECT_EQ(access.getPartKinematicActor(part), part.m_kinematicBody);
    EXPECT_FALSE(access.isPartKinematic(part));
    part.makeKinematic(true, 1.0f, false);
    EXPECT_TRUE(access.isPartKinematic(part));
    part.makeKinematic(false, 1.0f, false);

    EXPECT_EQ(access.getKitScene(*r.wrapper), r.scene);
    SomatraTesting::FakeScene otherScene;
    EXPECT_EQ(access.getKitScene(otherScene), nullptr);
    EXPECT_EQ(access.getRigClientID(*r.rig), 3u);

    // Collision: the first link shape's simulation flag; off turns off every shape's flags.
    EXPECT_TRUE(access.getPartCollision(part));
    r.physics.clearLog();
    access.setPartCollision(part, false);
    EXPECT_FALSE(access.getPartCollision(part));
    EXPECT_FALSE(r.physics.logMatching(r.name(RecordedRig::firstShape(part.link())) + ".set").empty());
    access.setPartCollision(part, true);
    EXPECT_TRUE(access.getPartCollision(part));

    // Augmented mass and centre of mass, and the base inertia the build measured.
    const float mass = part.getMass();
    part.setExtraMass(2.0f, part.getCOMPosition());
    EXPECT_FLOAT_EQ(access.getPartAugmentedMass(part), mass + 2.0f);
    const QMP::Vector3 com = access.getPartAugmentedCOMPosition(part);
    EXPECT_NEAR((com - part.getCOMPosition()).magnitude(), 0.0f, 1e-5f);
    const QMP::Vector3 inertia = access.getPartBaseInertia(part);
    EXPECT_EQ(inertia.x, part.m_inertia.x);
    EXPECT_EQ(inertia.z, part.m_inertia.z);
    EXPECT_GT(inertia.x, 0.0f);

    // Shape values grow the part's shapes' contact offsets.
    r.physics.clearLog();
    access.setPartShapeValue(*r.rig, 1, 0.05f);
    EXPECT_FALSE(r.physics.logMatching(".setContactOffset").empty());
    r.physics.clearLog();
    access.setPartShapeValue(*r.rig, 7, 0.05f); // beyond the parts: nothing
    EXPECT_TRUE(r.physics.log().empty());

    // The query filter test of the animation runtime.
    pp::Shape* shape = RecordedRig::firstShape(part.link());
    const uint32_t rigID = uint32_t(r.rig->getRigID());
    EXPECT_EQ(access.kinetraPreFilter(0, 0, rigID, *shape), pp::HitType::None);
    EXPECT_EQ(access.kinetraPreFilter(0, 16, rigID + 1, *shape), pp::HitType::None);
    EXPECT_EQ(access.kinetraPreFilter(0, 0, rigID + 1, *shape), pp::HitType::Block);
}

TEST(RigPhysicsAccessPhysX3, JointStateListsAndJointsComeFromTheKitRig)
{
    RecordedRig r;
    ASSERT_NE(r.rig, nullptr);
    SR::RigPhysicsAccessPhysX3 access(&r.physics);

    // The joint rotation is the rig's own.
    r.part(2).setTransform(QMP::Matrix34::createFromQuat(QMP::Quat(0.0f, 0.0f, 0.38268343f, 0.9238795f),
                                                         r.part(2).getPosition()));
    const QMP::Quat fromRig = r.rig->getJointOrientation(1);
    const QMP::Quat fromAccess = access.getJointQuat(*r.rig, 1);
    EXPECT_EQ(fromAccess.z, fromRig.z);
    EXPECT_EQ(fromAccess.w, fromRig.w);
    EXPECT_EQ(access.getJointQuat(*r.rig, 2).w, 1.0f) << "no joint 2: identity";

    // Drive scales default to 1 and follow the joint's.
    SR::JointDriveScales scales = access.getJointDriveScales(r.joint(0));
    EXPECT_EQ(scales.stiffness, 1.0f);
    EXPECT_EQ(scales.damping, 1.0f);
    EXPECT_EQ(scales.compensation, 1.0f);
    r.joint(0).m_stiffnessScale = 2.0f;
    r.joint(0).m_driveCompensationScale = 0.5f;
    scales = access.getJointDriveScales(r.joint(0));
    EXPECT_EQ(scales.stiffness, 2.0f);
    EXPECT_EQ(scales.compensation, 0.5f);

    // Soft limits: none after the build; a given one is reported with its frame.
    SR::JointSoftLimit limit;
    EXPECT_FALSE(access.getJointSoftLimit(*r.rig, 0, limit));
    KR::PhysicsRigSoftLimitRecord record{};
    record.m_frame = QMP::Matrix34::createFromQuat(QMP::Quat(0.0f, 0.70710677f, 0.0f, 0.70710677f), {});
    record.m_swing1Motion = 0;
    record.m_swing2Motion = 1;
    record.m_twistMotion = 2;
    record.m_swing1Limit = 0.4f;
    record.m_swing2Limit = 0.3f;
    record.m_twistLow = -0.2f;
    record.m_twistHigh = 0.25f;
    record.m_strength = 6.0f;
    r.joint(0).setSoftLimit(&record);
    ASSERT_TRUE(access.getJointSoftLimit(*r.rig, 0, limit));
    EXPECT_NEAR(limit.frame.y, 0.70710677f, 1e-6f);
    EXPECT_EQ(limit.swing2Motion, 1u);
    EXPECT_EQ(limit.twistMotion, 2u);
    EXPECT_EQ(limit.swing1Limit, 0.4f);
    EXPECT_EQ(limit.twistHigh, 0.25f);
    EXPECT_EQ(limit.strength, 6.0f);
    EXPECT_FALSE(access.getJointSoftLimit(*r.rig, 5, limit));
    r.joint(0).setSoftLimit(nullptr);
    EXPECT_EQ(r.joint(0).getSoftLimitFrameRotation().w, 1.0f);

    // The part index list keeps at most 32, replacing the last.
    std::vector<int32_t> parts(40);
    for (size_t i = 0; i < parts.size(); ++i)
        parts[i] = int32_t(i);
    access.setPartIndexList(*r.rig, parts.data(), uint32_t(parts.size()));
    ASSERT_EQ(r.rig->getPartIndexCount(), 32u);
    EXPECT_EQ(r.rig->getPartIndexList()[31], 31);
    access.setPartIndexList(*r.rig, parts.data() + 5, 2);
    ASSERT_EQ(r.rig->getPartIndexCount(), 2u);
    EXPECT_EQ(r.rig->getPartIndexList()[0], 5);

    // End-constraint joints come from the physics given; none without one.
    r.physics.clearLog();
    pp::D6Joint* d6 = access.createD6Joint(nullptr, pp::Transform{}, r.part(2).link(), pp::Transform{});
    ASSERT_NE(d6, nullptr);
    EXPECT_EQ(r.physics.logMatching("Physics.createD6Joint").size(), 1u);
    d6->release();
    SR::RigPhysicsAccessPhysX3 withoutPhysics;
    EXPECT_EQ(withoutPhysics.createD6Joint(nullptr, pp::Transform{}, r.part(2).link(), pp::Transform{}), nullptr);
}

// Rigs, parts and joints the kit did not build get the fallbacks.
TEST(RigPhysicsAccessPhysX3, OtherRigsGetTheFallbacks)
{
    SomatraTesting::FakeScene scene;
    SomatraTesting::FakeRig rig(SomatraTesting::bipedRigDesc(), &scene);
    SR::RigPhysicsAccessPhysX3 access;
    KR::PhysicsRig::Part& part = *rig.getPart(1);
    KR::PhysicsRig::Joint& joint = *rig.getJoint(1);
    EXPECT_EQ(access.getPartActor(part), nullptr);
    EXPECT_EQ(access.getPartKinematicActor(part), nullptr);
    EXPECT_FALSE(access.isPartKinematic(part));
    EXPECT_FALSE(access.getPartCollision(part));
    access.setPartCollision(part, false);
    access.setPartShapeValue(rig, 1, 0.1f);
    access.setJointStiffness(joint, 5.0f);
    EXPECT_EQ(access.getJointStiffness(joint), 0.0f);
    EXPECT_EQ(access.getJointQuat(rig, 1).w, 1.0f);
    EXPECT_EQ(access.getPartAugmentedMass(part), part.getMass());
    EXPECT_EQ(access.getRigClientID(rig), 0u);
    SR::JointSoftLimit limit;
    EXPECT_FALSE(access.getJointSoftLimit(rig, 1, limit));
    const int32_t list[] = {1, 2};
    access.setPartIndexList(rig, list, 2);
    access.addPartForce(part, {1.0f, 0.0f, 0.0f}, pp::ForceMode::Force);
}

TEST(RigPhysicsAccessPhysX3, PluginStartInstallsTheAccessAndTheShapeMap)
{
    pp::RecordingPhysics physics;
    SR::startBehaviourPlugin(&physics);
    SR::startBehaviourPlugin(&physics);
    EXPECT_NE(dynamic_cast<const SR::RigPhysicsAccessPhysX3*>(SR::getRigPhysicsAccess()), nullptr);
    ASSERT_NE(SR::getGrabbableActorSet(), nullptr);
    EXPECT_EQ(SR::getGrabbableActorSet()->capacity(), 389u);
    SR::releaseBehaviourPlugin();
    EXPECT_EQ(SR::getRigPhysicsAccess(), nullptr);
    EXPECT_EQ(SR::getGrabbableActorSet(), nullptr);
    SR::releaseBehaviourPlugin();
}

} // namespace
} // namespace somatratest
