// One whole game frame on the courtyard as the program steps it: two world
// steps of 1/60 s (the Tumbo's root motion, its network before and after the
// physics with its behaviour character and rig, the support step and its
// Update; the physics with the game's filter and contact modifier; contact
// dispatch, the placed objects, projectiles, waypoints, hotspots and sound
// triggers), beside the physics step alone on the same populated scene in
// the same run. The game's goal is a whole simulated frame under 2 ms on one
// core, allocating nothing once warm.
//
// Counters per frame: `tumbo_ms`, the Tumbo's own steps before and after
// each physics step; `physics_ms`, what lies between them (the physics step
// with the rig the network drives, and contact dispatch); `allocs`, the
// global operator new calls. The rest of a frame is the world's own step.

#include "CountingNew.h"
#include "CourtyardScene.h"

#include <benchmark/benchmark.h>

#include <chrono>

namespace {

using courtyardscene::Courtyard;
using Clock = std::chrono::steady_clock;
Clock::duration g_tumboTime{};
Clock::duration g_physicsTime{};
Clock::time_point g_beforePhysicsEnd{};

// The Tumbo's steps timed, and the physics between them.
class TimedTumboHost final : public courtyardscene::TumboHost {
public:
    void BeforePhysics(Character& player, float step) override
    {
        const Clock::time_point start = Clock::now();
        TumboHost::BeforePhysics(player, step);
        g_beforePhysicsEnd = Clock::now();
        g_tumboTime += g_beforePhysicsEnd - start;
    }
    void AfterPhysics(Character& player, float step) override
    {
        const Clock::time_point start = Clock::now();
        g_physicsTime += start - g_beforePhysicsEnd;
        TumboHost::AfterPhysics(player, step);
        g_tumboTime += Clock::now() - start;
    }
};
TimedTumboHost g_timedHost;

void BM_CourtyardGameFrame(benchmark::State& state)
{
    Courtyard courtyard(g_timedHost);
    if (!courtyard.ready) {
        state.SkipWithError("the courtyard could not be populated");
        return;
    }
    g_tumboTime = {};
    g_physicsTime = {};
    const uint64_t newCalls = TavTest::newCalls();
    for (auto _ : state)
        Courtyard::Frame();
    const double frames = static_cast<double>(state.iterations());
    state.counters["tumbo_ms"] = std::chrono::duration<double, std::milli>(g_tumboTime).count() / frames;
    state.counters["physics_ms"] = std::chrono::duration<double, std::milli>(g_physicsTime).count() / frames;
    state.counters["allocs"] = static_cast<double>(TavTest::newCalls() - newCalls) / frames;
}
BENCHMARK(BM_CourtyardGameFrame)->Unit(benchmark::kMillisecond);

// The physics alone on the same populated scene (the Tumbo's rig and
// capsule and the placed objects in it, not driven): two steps.
void BM_CourtyardPhysicsAlone(benchmark::State& state)
{
    Courtyard courtyard(g_timedHost);
    if (!courtyard.ready) {
        state.SkipWithError("the courtyard could not be populated");
        return;
    }
    for (auto _ : state) {
        PhysXUtils::Simulate(courtyardscene::kStep);
        PhysXUtils::PostSimulate(courtyardscene::kStep);
        PhysXUtils::Simulate(courtyardscene::kStep);
        PhysXUtils::PostSimulate(courtyardscene::kStep);
    }
}
BENCHMARK(BM_CourtyardPhysicsAlone)->Unit(benchmark::kMillisecond);

} // namespace
