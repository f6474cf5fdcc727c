// One physics sub-step of the sample biped through Character (the network's
// first half with the capsule move, the behaviour character's and the rig's
// pre-physics steps, PhysXUtils::Simulate, their post-physics steps, the
// network's second half, node flags, events and world transforms) against
// the same network, behaviour character and scene stepped by direct runtime
// calls (the network's update around the physics step, the behaviour
// character's and the rig's steps, the simulation). The ratio is what the
// engine's character layer adds. The world is built once per run and
// warmed up; each batch times a window of standing sub-steps.

#include "BipedWorld.h"

#include "KR/Dispatcher.h"
#include "KR/Network.h"
#include "KR/Task.h"
#include "PhysicsLayer/PhysicsLayer.h"
#include "PhysicsLayer/PhysicsRig.h"
#include "QMP/FastHeapAllocator.h"
#include "SR/Character.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>

namespace {

constexpr int kWarmUp = 10;
constexpr int kWindow = 30;
constexpr float kStep = kinetratesting::BipedWorld::kStep;

// The same sub-step without Character: the runtime driven directly.
void DirectSubStep(kinetratesting::BipedWorld& world)
{
    AnimNetworkInstance& instance = *world.character->GetNetworkInstance();
    KR::Network& network = *instance.GetNetwork();
    SR::Character* body = world.character->GetSomatraCharacter();
    KR::PhysicsRig* rig = KR::getPhysicsRig(&network);
    world.driveAllParts();
    network.startUpdate(kStep, false, true, true, true);
    KR::Task* stopped = nullptr;
    int32_t state = KR::Network::UPDATE_STATE_STARTED;
    for (int i = 0; i < 64 && state != KR::Network::UPDATE_STATE_COMPLETE; ++i) {
        state = network.update(&stopped);
        if (stopped && stopped->m_taskid == KR::TaskNetworkUpdatePhysicsID) {
            body->prePhysicsStep(kStep);
            rig->updatePrePhysics(kStep);
            PhysXUtils::Simulate(kStep);
            rig->updatePostPhysics(kStep);
            body->postPhysicsStep(kStep);
        }
    }
    instance.ResetTemporaryAllocator();
}

template <bool ThroughCharacter>
void runSubSteps(benchmark::State& state)
{
    using Clock = std::chrono::steady_clock;
    kinetratesting::BipedWorld world;
    std::string error;
    if (!world.create(error)) {
        state.SkipWithError(error.c_str());
        return;
    }
    for (int i = 0; i < kWarmUp; ++i)
        world.step();
    while (state.KeepRunningBatch(kWindow)) {
        const Clock::time_point start = Clock::now();
        for (int i = 0; i < kWindow; ++i) {
            if (ThroughCharacter)
                world.step();
            else
                DirectSubStep(world);
        }
        state.SetIterationTime(std::chrono::duration<double>(Clock::now() - start).count());
    }
    state.counters["hip_y"] = world.bonePosition(1).y;
}

void BM_SubStepThroughCharacter(benchmark::State& state)
{
    runSubSteps<true>(state);
}
BENCHMARK(BM_SubStepThroughCharacter)->UseManualTime()->Unit(benchmark::kMicrosecond);

void BM_SubStepDirectRuntimeBaseline(benchmark::State& state)
{
    runSubSteps<false>(state);
}
BENCHMARK(BM_SubStepDirectRuntimeBaseline)->UseManualTime()->Unit(benchmark::kMicrosecond);

} // namespace
