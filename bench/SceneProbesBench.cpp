// The scene probes over four steps (one scene query, three refreshes of the
// held objects) against the plain sphere overlap of the same scene run on
// each of the four steps, on a Bullet scene of 200 registered boxes within
// the probe. Heap allocations of the probes are counted per step.

#include "QMBipedBehaviours/Network/Blocks.h"
#include "QMBipedBehaviours/Network/Modules.h"
#include "QMBipedBehaviours/Environment/SceneProbes.h"

#include "SR/ContactFeedback.h"

#include "platform/physics/Material.h"
#include "platform/physics/Physics.h"
#include "platform/physics/RigidDynamic.h"
#include "platform/physics/Scene.h"
#include "platform/physics/Shape.h"

#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdlib>
#include <memory>
#include <new>
#include <vector>

namespace {
// Builds the same Bullet world for two rows: one steps the scene probes, the other runs a plain
// sphere overlap, four times per timed iteration in both. BoxWorld holds the physics objects and
// the probe state that carries over from step to step, so a measurement keeps to one instance. The
// counter here is raised by the replaced operator new, and the probe row reads it before and after
// a run of untimed steps.
std::atomic<uint64_t> g_newCalls{0};
} // namespace

// malloc(0) may return null, which would look like a failure here, so a zero size asks for one
// byte. Relaxed order is enough because only the total matters.
void* operator new(std::size_t size)
{
    g_newCalls.fetch_add(1, std::memory_order_relaxed);
    if (void* p = std::malloc(size ? size : 1))
        return p;
    throw std::bad_alloc();
}
// The replaced new above takes its memory from malloc, which the compiler
// cannot see when it pairs the calls.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void operator delete(void* p) noexcept
{
    std::free(p);
}
void operator delete(void* p, std::size_t) noexcept
{
    std::free(p);
}
#pragma GCC diagnostic pop

namespace {

namespace pp = platform::physics;
using namespace QMBipedBehaviours;

struct BoxWorld
{
    BoxWorld()
    {
        physics = pp::createBulletPhysics({}, nullptr);
        scene = physics->createScene({});
        material = physics->createMaterial(0.5f, 0.5f, 0.0f);
        SR::createGrabbableActorSet();
        // Sized in full before the loop, because the address of each element is handed to
        // registerGrabbableShape and a later growth could move them.
        indices.resize(200, -1);
        for (int i = 0; i < 200; ++i)
        {
            // Box 137 goes to x = 7 * 0.5 - 2.5 = 1.0, y = 3 * 0.5 = 1.5, z = 2 * 0.5 = 1.0. The
            // farthest centre, (-2.5, 2, 1.5), is about 3.54 from the origin, inside the radius of
            // 4.
            const pp::Vec3 at{float(i % 10) * 0.5f - 2.5f, float((i / 10) % 5) * 0.5f, float(i / 50) * 0.5f};
            pp::RigidDynamic* b = physics->createRigidDynamic(pp::Transform{at});
            pp::Shape* shape = b->createShape(pp::BoxGeometry{{0.1f, 0.1f, 0.1f}}, *material);
            const float d[] = {1000.0f};
            b->updateMassAndInertia(d);
            scene->addActor(*b);
            SR::registerGrabbableShape(shape, &indices[size_t(i)]);
        }
        context.scene = scene;
        context.objectMap = SR::getGrabbableActorSet();
        context.headPosition = {0, 1, -5};
        context.filter.flags = pp::QueryFlag::Dynamic;
        inputs.probeRadius = 4.0f;
        inputs.probeWeight = 1.0f;
    }
    ~BoxWorld()
    {
        // The registered shapes come from physics, so the set goes before it.
        SR::destroyGrabbableActorSet();
        physics->release();
    }
    void probeStep()
    {
        turns.startStep();
        const SceneProbeTarget target{records, &count};
        runSceneProbes(turns, data, inputs, outputs, target, context, *scratch);
    }

    pp::Physics* physics = nullptr;
    pp::Scene* scene = nullptr;
    pp::Material* material = nullptr;
    std::vector<int32_t> indices;
    SceneProbeContext context;
    SceneProbeTurns turns;
    SceneProbesData data;
    SceneProbesInputs inputs;
    SceneProbesFeedbackOutputs outputs;
    SceneProbeRecord records[kMaxSceneProbes];
    int32_t count = 0;
    std::unique_ptr<SceneProbeScratch> scratch = std::make_unique<SceneProbeScratch>();
};

void BM_SceneProbesFourSteps(benchmark::State& state)
{
    BoxWorld world;
    // Warm-up, so that allocations made on first use stay out of the count below.
    for (int i = 0; i < 8; ++i)
        world.probeStep();
    constexpr int kCountedSteps = 40;
    const uint64_t before = g_newCalls.load();
    for (int i = 0; i < kCountedSteps; ++i)
        world.probeStep();
    // The 40 counted steps are ten whole rounds of four, so the average weighs query and refresh
    // steps as they occur.
    state.counters["allocs_per_step"] = double(g_newCalls.load() - before) / kCountedSteps;
    state.counters["objects"] = double(world.count);
    for (auto _ : state)
    {
        for (int i = 0; i < 4; ++i)
            world.probeStep();
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_SceneProbesFourSteps);

void BM_PlainOverlapEveryStep(benchmark::State& state)
{
    BoxWorld world;
    std::vector<pp::QueryHit> hits(kMaxSceneProbeHits);
    int32_t found = 0;
    for (auto _ : state)
    {
        for (int i = 0; i < 4; ++i)
            found = world.scene->overlapMultiple(pp::SphereGeometry{world.inputs.probeRadius}, pp::Transform{}, hits,
                                                 world.context.filter);
        benchmark::DoNotOptimize(found);
        benchmark::ClobberMemory();
    }
    state.counters["hits"] = double(found);
}
BENCHMARK(BM_PlainOverlapEveryStep);

} // namespace

BENCHMARK_MAIN();
