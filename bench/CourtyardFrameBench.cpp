// The program's main thread in the courtyard, refresh by refresh: the whole
// program booted as `tumbo --headless --seed 1` boots it (the shell, the
// engine's delegate, the loading worker, a returning player's saved data
// folder), on a 1136 x 640 screen with the program's own shadow maps, played
// until the start scene is over and warm; then each iteration is one refresh
// of the shell: the main-game update (the UI, the camera, the Tumbo with the
// chicken and the squirrel, two physics steps, the AI director, the audio,
// the saves when due) and the render submission through the driver. The
// time is the main thread's CPU: what the driver asks of the rasteriser's
// own threads is not in it, what it does on the calling thread is.
//
// Beside it, in the same run, the physics alone on the same booted
// courtyard: each iteration the refresh's physics steps as the world takes
// them (the step announced, the scene simulated, the contact lists turned
// over), with nothing else of the game between them.
//
// Counters per refresh: `allocs`, the global operator new calls; `heap`, the
// blocks of the engine's heap; `bullet`, the blocks the physics asks of
// Bullet's allocator; `physics_steps`, the physics steps taken. The
// autosave's refreshes are among them (a save allocates as writing a file
// does; the frame allocation test measures between saves). The goal is the
// main thread at 2 ms a refresh or less, allocating nothing once warm.

#include "CountingNew.h"
#include "FrameTiming.h"
#include "HeadlessGame.h"
#include "PhysXUtils.h"
#include "PhysicsContact.h"
#include "TavMemory.h"

#include <LinearMath/btAlignedAllocator.h>
#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdint>
#include <cstdlib>

namespace {

// Bullet's blocks come from malloc with its own alignment header either way,
// so blocks taken before the count began free alike.
std::atomic<uint64_t> g_bulletBlocks{0};

void* CountingBulletAlloc(size_t size)
{
    g_bulletBlocks.fetch_add(1, std::memory_order_relaxed);
    return std::malloc(size);
}

void BulletFree(void* block)
{
    std::free(block);
}

// Refreshes after the start scene before the count begins: the caches a
// first use fills (the animals' animations, the solver's room for the
// contacts) are full by then.
constexpr int kWarmRefreshes = 600;
// At most this many refreshes for the start scene to end.
constexpr int kStartSceneRefreshes = 3600;
// Refreshes measured: about forty seconds of play, so that the autosave's
// refresh (every ten seconds of the seeded run's clock) is in the figure as
// often as the program meets it.
constexpr int kMeasuredRefreshes = 1200;

struct BootedCourtyard {
    tavtest::HeadlessGame game{[] {
        tavtest::HeadlessGameSettings settings;
        settings.pixelWidth = 1136;
        settings.pixelHeight = 640;
        settings.shadowMapSide = 0;
        settings.seed = 1;
        // The frame measured is the program's, its drawing included.
        settings.drawEveryRefresh = true;
        return settings;
    }()};
    bool ready = false;

    BootedCourtyard()
    {
        game.Launch();
        platform::shell::HeadlessDriver& driver = game.Driver();
        // Seed 1 opens on the dizzy start: the Tumbo rolls for the potion's
        // half minute before it stands in its idle again.
        ready = tavtest::StepUntilMainGame(driver, 2000) && tavtest::StepUntilStartSceneOver(driver, kStartSceneRefreshes);
        if (ready)
            driver.Step(kWarmRefreshes);
    }
};

void BM_CourtyardRefresh(benchmark::State& state)
{
    BootedCourtyard courtyard;
    if (!courtyard.ready) {
        state.SkipWithError("the courtyard's start scene did not end");
        return;
    }
    platform::shell::HeadlessDriver& driver = courtyard.game.Driver();
    btAlignedAllocSetCustom(CountingBulletAlloc, BulletFree);
    const uint64_t newCalls = TavTest::newCalls();
    const uint64_t heapBlocks = TavMemory::GetHeapAllocationCount();
    const uint64_t bulletBlocks = g_bulletBlocks.load(std::memory_order_relaxed);
    int64_t steps = 0;
    for (auto _ : state) {
        driver.Step(1);
        steps += FrameTiming::GetSubStepCount();
    }
    const double refreshes = static_cast<double>(state.iterations());
    state.counters["allocs"] = static_cast<double>(TavTest::newCalls() - newCalls) / refreshes;
    state.counters["heap"] = static_cast<double>(TavMemory::GetHeapAllocationCount() - heapBlocks) / refreshes;
    state.counters["bullet"] =
        static_cast<double>(g_bulletBlocks.load(std::memory_order_relaxed) - bulletBlocks) / refreshes;
    btAlignedAllocSetCustom(nullptr, nullptr);
    state.counters["physics_steps"] = static_cast<double>(steps) / refreshes;
}
BENCHMARK(BM_CourtyardRefresh)->Unit(benchmark::kMillisecond)->Iterations(kMeasuredRefreshes);

void BM_CourtyardPhysicsAlone(benchmark::State& state)
{
    BootedCourtyard courtyard;
    if (!courtyard.ready) {
        state.SkipWithError("the courtyard's start scene did not end");
        return;
    }
    const float step = FrameTiming::GetPhysicsStep();
    const int32_t steps = FrameTiming::GetSubStepCount();
    for (auto _ : state) {
        for (int32_t i = 0; i < steps; ++i) {
            PhysXUtils::SetNextTimeStep(step);
            PhysXUtils::Simulate(step);
            PhysXUtils::PostSimulate(step);
            PhysicsContacts::BeginStep();
        }
    }
    state.counters["physics_steps"] = static_cast<double>(steps);
}
BENCHMARK(BM_CourtyardPhysicsAlone)->Unit(benchmark::kMillisecond)->Iterations(kMeasuredRefreshes);

} // namespace
