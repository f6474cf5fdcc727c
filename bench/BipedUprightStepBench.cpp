// One physics step of the game's biped standing on the Bullet-backed physics
// under the Balance behaviour: the behaviour network's update, the body
// step, the physics step, the body post-step and the network's feedback,
// against the physics step alone, timed inside the same frames. The ratio
// is what the behaviour network and body add to the character's physics.
//
// Each run restarts the biped standing and times a short window of frames
// (each window times the first half second of standing).
// Heap allocations are counted over whole frames after warm-up. A warm
// frame allocates nothing, the physics kit's contact bookkeeping included
// (the StandingBipedAllocations test holds it to that); the count here
// starts four frames after the build, while the feet are still landing and
// the kit's tables still reach their size.

#include "CountingNew.h"
#include "StandingBiped.h"
#include "BipedBenchStart.h"

#include "QMBipedBehaviours/Network/Blocks.h"
#include "QMBipedBehaviours/Behaviours/Behaviours.h"

#include "QMP/Memory.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <memory>

namespace {

constexpr int kWarmUp = 4;
constexpr int kWindow = 30; // frames timed per start

// Both runs step the whole character, so the body moves the same way in
// each; one times the whole frame, the other only its physics step.
enum class Timed
{
    wholeFrame,
    physicsOnly,
    characterOnly, // the frame less its physics step
};

template <Timed What>
void runStanding(benchmark::State& state)
{
    using Clock = std::chrono::steady_clock;
    int64_t steps = 0;
    uint64_t allocations = 0;
    int64_t countedBytes = 0;
    while (state.KeepRunningBatch(kWindow))
    {
        auto biped = std::make_unique<standingbiped::StandingBiped>();
        if (!StartStandingBiped(*biped, kWarmUp))
        {
            state.SkipWithError("the standing biped did not build");
            return;
        }
        SR::Character& character = *biped->behaviourCharacter;
        const uint64_t newCalls = TavTest::newCalls();
        const int64_t counted = QMP::Memory::allocatedBytes();
        Clock::duration timed{};
        for (int i = 0; i < kWindow; ++i)
        {
            const Clock::time_point frameStart = Clock::now();
            character.updateBodyOutputFlags(biped->outputChannels.data(), *biped->rigDef, *biped->map);
            character.prePhysicsStep(standingbiped::StandingBiped::kStep);
            const Clock::time_point physicsStart = Clock::now();
            biped->stepPhysicsOnly();
            const Clock::time_point physicsEnd = Clock::now();
            character.postPhysicsStep(standingbiped::StandingBiped::kStep);
            const Clock::duration whole = Clock::now() - frameStart;
            const Clock::duration physics = physicsEnd - physicsStart;
            timed += What == Timed::wholeFrame ? whole : What == Timed::physicsOnly ? physics : whole - physics;
        }
        allocations += TavTest::newCalls() - newCalls;
        countedBytes += QMP::Memory::allocatedBytes() - counted;
        steps += kWindow;
        // One manual time per batch: the batch's kWindow frames.
        state.SetIterationTime(std::chrono::duration<double>(timed).count());
        biped.reset();
    }
    state.counters["allocs_per_step"] = steps ? double(allocations) / double(steps) : 0.0;
    state.counters["counted_bytes_per_step"] = steps ? double(countedBytes) / double(steps) : 0.0;
}

void BM_StandingBipedStep(benchmark::State& state)
{
    runStanding<Timed::wholeFrame>(state);
}
BENCHMARK(BM_StandingBipedStep)->UseManualTime()->Unit(benchmark::kMicrosecond);

void BM_PhysicsStepBaseline(benchmark::State& state)
{
    runStanding<Timed::physicsOnly>(state);
}
BENCHMARK(BM_PhysicsStepBaseline)->UseManualTime()->Unit(benchmark::kMicrosecond);

// The behaviour network's passes and the body's steps alone, for the record.
void BM_CharacterPartOfTheStep(benchmark::State& state)
{
    runStanding<Timed::characterOnly>(state);
}
BENCHMARK(BM_CharacterPartOfTheStep)->UseManualTime()->Unit(benchmark::kMicrosecond);

} // namespace
