// The articulation ragdoll's per-step rig work while a 15-part biped follows
// an animated pose by joint drives: the rig's joint drives, pre-physics and
// post-physics updates, against the raw physics-layer calls that do the same
// kit work (drive gains, compliances, limit enables, targets only when they
// change, pose and velocity read-back, drive reset). Arg 0 leaves the
// simulation out (the rig's own cost), arg 1 steps the Bullet scene in
// between (the whole physics step). ArticulationRigWorldRoot: the root a
// behaviour takes from the rig, plain (arg 0) and brought down onto the
// floor (arg 1).

#include "ArticulationRigFixture.h"
#include "PhysX3/KinetraPhysX3Filtering.h"
#include "PhysX3/PhysicsRigPhysX3Articulation.h"
#include "PhysX3/PhysicsScenePhysX3.h"

#include "platform/physics/Articulation.h"
#include "platform/physics/Material.h"
#include "platform/physics/Physics.h"
#include "platform/physics/RigidActor.h"
#include "platform/physics/Scene.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <vector>

namespace {

namespace pp = platform::physics;
using Rig = KR::PhysicsRigPhysX3Articulation;

constexpr float kStep = 1.0f / 60.0f;
constexpr uint32_t kParts = 15;
constexpr uint32_t kFrames = 120;

struct World
{
    pp::Physics* physics = pp::createBulletPhysics();
    pp::Scene* scene = nullptr;
    std::unique_ptr<physx3test::RigDefBlock> block;
    std::unique_ptr<KR::PhysicsScenePhysX3> wrapper;
    std::vector<uint8_t> memory;
    Rig* rig = nullptr;
    // Animated world part transforms, one set per frame.
    std::vector<QMP::Matrix34> frames;

    World()
    {
        pp::SceneDesc desc;
        desc.filterShader = KR::kinetraPhysX3FilterShader;
        scene = physics->createScene(desc);
        pp::Material* material = physics->createMaterial(0.8f, 0.7f, 0.0f);
        pp::RigidStatic* ground = physics->createRigidStatic(pp::Transform{pp::Vec3{0.0f, -0.5f, 0.0f}});
        ground->createShape(pp::BoxGeometry{{20.0f, 0.5f, 20.0f}}, *material)->setSimulationFilterData({4, 0, 0, 0});
        scene->addActor(*ground);
        block = std::make_unique<physx3test::RigDefBlock>(physx3test::biped(1.0f, 40.0f, 40000.0f));
        wrapper = std::make_unique<KR::PhysicsScenePhysX3>(*scene);
        const QMP::Memory::Requirements req = Rig::getMemoryRequirements(block->def);
        memory.resize(req.size + req.alignment);
        QMP::Memory::Resource resource{memory.data(), memory.size()};
        rig = Rig::init(resource, block->def, wrapper.get(), 0, 15, nullptr, nullptr, 16, 41);
        rig->addReference();
        rig->getArticulationPart(0)->makeKinematic(true, 1.0f, true);

        // A swinging pose: every joint swings about z with its own phase.
        frames.resize(kFrames * kParts);
        for (uint32_t f = 0; f < kFrames; ++f)
        {
            QMP::Matrix34* tms = &frames[f * kParts];
            tms[0] = rig->getArticulationPart(0)->getTransform();
            for (uint32_t i = 1; i < kParts; ++i)
            {
                const float angle = 0.4f * std::sin(0.1f * float(f) + 0.7f * float(i));
                const QMP::Quat q(0.0f, 0.0f, std::sin(angle * 0.5f), std::cos(angle * 0.5f));
                const int32_t parent = rig->getArticulationJoint(i - 1)->getParentPartIndex();
                tms[i] = QMP::Matrix34::createFromQuat(tms[parent].toQuat() * q);
            }
        }
    }
    ~World()
    {
        rig->removeReference();
        rig->term();
        rig->~Rig();
        physics->release();
    }
    void simulate()
    {
        scene->simulate(kStep);
        scene->fetchResults(true);
    }
};

void ArticulationRigJointDriveStepLayer(benchmark::State& state)
{
    World w;
    const bool withStep = state.range(0) != 0;
    uint8_t driven[kParts];
    for (uint8_t& d : driven)
        d = 1;
    driven[0] = 0;
    uint32_t frame = 0;
    for (auto _ : state)
    {
        w.rig->driveJointsToPartTMs(&w.frames[frame * kParts], driven, 1.0f, 1.0f, 1.0f, 1.0f, true);
        w.rig->updatePrePhysics(kStep);
        if (withStep)
            w.simulate();
        w.rig->updatePostPhysics(kStep);
        frame = (frame + 1) % kFrames;
    }
    state.SetItemsProcessed(state.iterations());
}

// The plain baseline: the same kit calls made directly on the links and
// their inbound joints.
void ArticulationRigJointDriveStepRaw(benchmark::State& state)
{
    World w;
    const bool withStep = state.range(0) != 0;
    pp::ArticulationLink* links[kParts];
    pp::ArticulationJoint* joints[kParts] = {};
    QMP::Quat parentFrames[kParts], childFrames[kParts], cached[kParts];
    float defaultDamping[kParts] = {}, defaultStiffness[kParts] = {};
    int32_t parents[kParts] = {};
    for (uint32_t i = 0; i < kParts; ++i)
    {
        links[i] = w.rig->getArticulationPart(i)->link();
        if (i == 0)
            continue;
        Rig::JointPhysX3Articulation* joint = w.rig->getArticulationJoint(i - 1);
        joints[i] = joint->m_joint;
        parentFrames[i] = joint->m_parentFrameRotation;
        childFrames[i] = joint->m_childFrameRotation;
        defaultDamping[i] = joint->m_defaultDamping;
        defaultStiffness[i] = joint->m_defaultStiffness;
        parents[i] = joint->getParentPartIndex();
        cached[i] = {0.0f, 0.0f, 0.0f, 0.0f};
    }
    pp::Transform poses[kParts];
    pp::Vec3 velocities[kParts], angularVelocities[kParts];
    uint32_t frame = 0;
    for (auto _ : state)
    {
        const QMP::Matrix34* tms = &w.frames[frame * kParts];
        for (uint32_t i = 1; i < kParts; ++i)
        {
            pp::ArticulationJoint* joint = joints[i];
            joint->setStiffness(defaultStiffness[i]);
            joint->setDamping(defaultDamping[i]);
            joint->setInternalCompliance(1.0f);
            joint->setExternalCompliance(1.0f);
            joint->setSwingLimitEnabled(true);
            joint->setTwistLimitEnabled(true);
            const QMP::Quat q = parentFrames[i].conjugate() * tms[parents[i]].toQuat().conjugate() *
                                tms[i].toQuat() * childFrames[i];
            if (q.x != cached[i].x || q.y != cached[i].y || q.z != cached[i].z || q.w != cached[i].w)
                joint->setTargetOrientation({q.x, q.y, q.z, q.w});
            cached[i] = q;
        }
        if (withStep)
            w.simulate();
        for (uint32_t i = 0; i < kParts; ++i)
        {
            poses[i] = links[i]->globalPose();
            velocities[i] = links[i]->linearVelocity();
            angularVelocities[i] = links[i]->angularVelocity();
        }
        for (uint32_t i = 1; i < kParts; ++i)
        {
            joints[i]->setStiffness(0.0f);
            joints[i]->setDamping(defaultDamping[i]);
            joints[i]->setInternalCompliance(1.0f);
        }
        benchmark::DoNotOptimize(poses);
        benchmark::DoNotOptimize(velocities);
        benchmark::DoNotOptimize(angularVelocities);
        frame = (frame + 1) % kFrames;
    }
    state.SetItemsProcessed(state.iterations());
}

// The character root a behaviour takes from the rig each frame, for the
// biped standing on the ground: the root the rig implies (a ray down from
// its trajectory parts), then the same brought down onto the floor the
// body rests on (each part's lowest point and a second ray). The first is
// the baseline the second's extra work is read against.
void ArticulationRigWorldRoot(benchmark::State& state)
{
    World w;
    w.simulate();
    const bool lowered = state.range(0) != 0;
    QMP::Matrix34 root;
    for (auto _ : state)
    {
        w.rig->calculateWorldRootTM(root, nullptr, 1.0f, nullptr);
        if (lowered)
            w.rig->lowerWorldRootOntoFloor(root);
        benchmark::DoNotOptimize(root);
    }
    state.SetItemsProcessed(state.iterations());
}

BENCHMARK(ArticulationRigJointDriveStepLayer)->Arg(0)->Arg(1);
BENCHMARK(ArticulationRigWorldRoot)->Arg(0)->Arg(1);
BENCHMARK(ArticulationRigJointDriveStepRaw)->Arg(0)->Arg(1);

} // namespace

BENCHMARK_MAIN();
