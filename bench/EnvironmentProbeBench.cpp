// The environment probe against a registered convex box on a Bullet scene:
// one sweep that meets a face near a corner, then the corner search over the
// hull's polygons. Baseline: the same sphere sweep asked of the scene
// directly, the least a probe does. The ratio is the probe's own cost over
// the kit's query.

#include "SR/ContactFeedback.h"
#include "SR/EnvironmentProbe.h"
#include "SR/RigPhysicsAccessPhysX3.h"

#include "PhysX3/PhysicsScenePhysX3.h"

#include "platform/physics/Cooking.h"
#include "platform/physics/Material.h"
#include "platform/physics/Physics.h"
#include "platform/physics/RigidActor.h"
#include "platform/physics/Scene.h"
#include "platform/physics/Shape.h"
#include "platform/physics/Streams.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>
#include <vector>

namespace {

namespace pp = platform::physics;

// Registered by address as the shape's record; static, so it outlives every ProbeScene.
int gRecord = 1;

// A box with its top face at y = 0 and a probe falling on it near the corner (1, 0, 1). The
// constructor also sets process-wide state, the grabbable set and the rig's physics access, which
// the destructor takes down, so build one at a time.
struct ProbeScene
{
    ProbeScene()
    {
        physics = pp::createBulletPhysics({}, nullptr);
        scene = physics->createScene({});
        pp::Material* material = physics->createMaterial(0.5f, 0.5f, 0.0f);
        std::vector<pp::Vec3> cube;
        // The low three bits of i pick the signs of x, y and z: i = 5 (binary 101) gives (1, -1,
        // 1).
        for (int i = 0; i < 8; ++i)
            cube.push_back({(i & 1) ? 1.0f : -1.0f, (i & 2) ? 1.0f : -1.0f, (i & 4) ? 1.0f : -1.0f});
        pp::Cooking* cooking = physics->createCooking({});
        pp::MemoryOutputStream out;
        // The hull is cooked to bytes in memory and read back as a mesh, so the cooking object can
        // go once the bytes are written.
        if (!cooking->cookConvexMesh(cube, out))
            std::abort();
        cooking->release();
        pp::MemoryInputStream in(out.data());
        pp::ConvexMesh* mesh = physics->createConvexMesh(in);
        // Lowered by the box's half height of 1, which puts the top face at y = 0.
        pp::RigidActor* actor = physics->createRigidStatic(pp::Transform{{0, -1, 0}});
        pp::Shape* shape = actor->createShape(pp::ConvexMeshGeometry{mesh, {}}, *material);
        scene->addActor(*actor);
        wrapper = std::make_unique<KR::PhysicsScenePhysX3>(*scene);
        // The set has to exist before a shape is registered in it.
        SR::createGrabbableActorSet();
        SR::registerGrabbableShape(shape, &gRecord);
        SR::setRigPhysicsAccess(&access);
        // The sphere starts 2 above the top face and may travel 5 down. With its radius of 0.05 it
        // touches after 1.95, at 0.1 and 0.2 from the two nearest edges.
        probe.m_start = QMP::Vector3(0.9f, 2.0f, 0.8f);
        probe.m_segment0 = QMP::Vector3(0.0f, -5.0f, 0.0f);
        probe.m_radius = 0.05f;
    }
    ~ProbeScene()
    {
        // The global pointer is cleared first, since it points at a member of this object. The
        // wrapper, built on the scene, goes before the physics that made the scene.
        SR::setRigPhysicsAccess(nullptr);
        SR::destroyGrabbableActorSet();
        wrapper.reset();
        physics->release();
    }

    pp::Physics* physics = nullptr;
    pp::Scene* scene = nullptr;
    std::unique_ptr<KR::PhysicsScenePhysX3> wrapper;
    // Its address is handed to setRigPhysicsAccess, so the fixture must stay where it was built
    // until the destructor clears it.
    SR::RigPhysicsAccessPhysX3 access;
    SR::EnvironmentProbe probe;
};

void BM_ProbeConvexCorner(benchmark::State& state)
{
    ProbeScene s;
    SR::EnvironmentProbeHit hit;
    for (auto _ : state)
    {
        const bool found = SR::probeEnvironment(hit, s.probe, s.wrapper.get(), 0, 0, 0, 1.0f);
        // Any other kind of hit would mean the corner search was not what got timed, so the run
        // stops instead of reporting a figure.
        if (!found || hit.m_type != SR::EnvironmentProbeHit::kConvexCorner)
            std::abort();
        benchmark::DoNotOptimize(hit);
    }
}
BENCHMARK(BM_ProbeConvexCorner);

void BM_SceneSweepBaseline(benchmark::State& state)
{
    ProbeScene s;
    SR::SomatraPhysX3QueryFilterCallback callback;
    callback.m_ignoredID = 0xFFFFFFFFu; // as the probe asks: no rig ignored
    pp::QueryFilter filter;
    // The box is a static actor, so static shapes are enough; PreFilter has the callback asked
    // about the shape, as part of the query's cost.
    filter.flags = pp::QueryFlag::Static | pp::QueryFlag::PreFilter;
    pp::QueryHit hit;
    for (auto _ : state)
    {
        // Start, radius and reach repeat ProbeScene's probe, its (0, -5, 0) split into a unit
        // direction and a length of 5. Change them together or the ratio compares two different
        // sweeps.
        const bool found = s.scene->sweepSingle(pp::SphereGeometry{0.05f}, pp::Transform{{0.9f, 2.0f, 0.8f}},
                                                {0.0f, -1.0f, 0.0f}, 5.0f, pp::HitFlag::Default, hit, filter,
                                                &callback, 0);
        if (!found)
            std::abort();
        benchmark::DoNotOptimize(hit);
    }
}
BENCHMARK(BM_SceneSweepBaseline);

} // namespace

BENCHMARK_MAIN();
