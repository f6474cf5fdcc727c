// The physical constraint on the kit's articulation rig: its joint lives in
// the rig's own joint map, so the rig's sweep and the operator never both
// release it.

#include "ArticulationRigFixture.h"

#include "SR/OperatorPhysicalConstraint.h"
#include "SR/RigPhysicsAccessPhysX3.h"

#include "PhysX3/KinetraPhysX3Filtering.h"
#include "PhysX3/PhysicsRigPhysX3Articulation.h"
#include "PhysX3/PhysicsScenePhysX3.h"

#include "platform/physics/Joints.h"
#include "platform/physics/RecordingPhysics.h"
#include "platform/physics/Scene.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace somatratest {
namespace {

namespace pp = platform::physics;
using PhysicalConstraintKitRigRig = KR::PhysicsRigPhysX3Articulation;

class ConstraintOnKitRig : public testing::Test
{
protected:
    void SetUp() override
    {
        pp::SceneDesc desc;
        desc.filterShader = KR::kinetraPhysX3FilterShader;
        scene = physics.createScene(desc);
        block = std::make_unique<physx3test::RigDefBlock>(physx3test::boxChain(3));
        wrapper = std::make_unique<KR::PhysicsScenePhysX3>(*scene);
        const QMP::Memory::Requirements req = PhysicalConstraintKitRigRig::getMemoryRequirements(block->def);
        memory.resize(req.size + req.alignment);
        QMP::Memory::Resource resource{memory.data(), memory.size()};
        rig = PhysicalConstraintKitRigRig::init(resource, block->def, wrapper.get(), 3, 15, nullptr, nullptr, 16, 41);
        ASSERT_NE(rig, nullptr);
        SR::setRigPhysicsAccess(&access);
        def.m_inertiaScale = 1.0f;
        state.m_joint = nullptr;
        state.m_partIndex = -1;
        state.m_rig = nullptr;
        in.partIndex = 1;
    }
    void TearDown() override
    {
        SR::releasePhysicalConstraintJoint(state);
        SR::setRigPhysicsAccess(nullptr);
        if (rig)
        {
            rig->term();
            rig->~PhysicalConstraintKitRigRig();
        }
        wrapper.reset();
        scene->release();
    }
    size_t jointReleases() const
    {
        size_t n = 0;
        for (const std::string& line : physics.logMatching(".release"))
            n += line.find("D6Joint") != std::string::npos;
        return n;
    }
    bool inMap(pp::D6Joint* joint) const { return rig->getJointMap().find(joint) != nullptr; }

    pp::RecordingPhysics physics;
    pp::Scene* scene = nullptr;
    std::unique_ptr<physx3test::RigDefBlock> block;
    std::unique_ptr<KR::PhysicsScenePhysX3> wrapper;
    std::vector<uint8_t> memory;
    PhysicalConstraintKitRigRig* rig = nullptr;
    SR::RigPhysicsAccessPhysX3 access{&physics};
    SR::AttribDataOperatorPhysicalConstraintDef def{};
    SR::AttribDataOperatorPhysicalConstraintState state{};
    SR::PhysicalConstraintInputs in;
};

TEST_F(ConstraintOnKitRig, SweptJointIsForgottenAndReplacedOnce)
{
    SR::updatePhysicalConstraint(state, def, *rig, in);
    pp::D6Joint* first = state.m_joint;
    ASSERT_NE(first, nullptr);
    EXPECT_TRUE(inMap(first));
    rig->sweepJointMap(); // marked by the update: kept
    EXPECT_TRUE(inMap(first));
    rig->sweepJointMap(); // a step with no update: the rig releases it
    EXPECT_EQ(jointReleases(), 1u);
    SR::forgetPhysicalConstraintJoint(state);
    SR::updatePhysicalConstraint(state, def, *rig, in);
    EXPECT_EQ(physics.logMatching("createD6Joint").size(), 2u);
    EXPECT_EQ(jointReleases(), 1u);
    EXPECT_TRUE(inMap(state.m_joint));
}

TEST_F(ConstraintOnKitRig, OperatorReleaseTakesTheJointOutOfTheMapFirst)
{
    SR::updatePhysicalConstraint(state, def, *rig, in);
    pp::D6Joint* joint = state.m_joint;
    ASSERT_NE(joint, nullptr);
    in.active = false;
    SR::updatePhysicalConstraint(state, def, *rig, in);
    EXPECT_EQ(jointReleases(), 1u);
    EXPECT_FALSE(inMap(joint));
    rig->sweepJointMap();
    rig->sweepJointMap();
    EXPECT_EQ(jointReleases(), 1u);
}

} // namespace
} // namespace somatratest
