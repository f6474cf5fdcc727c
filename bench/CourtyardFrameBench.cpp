// The program's main thread in the courtyard, game frame by game frame: the
// whole program booted as `tumbo --headless --seed 27` boots it (the shell,
// the engine's delegate, the loading worker, a returning player's saved data
// folder, so the Tumbo with the chicken and the squirrel), on the program's
// screen (1136 x 640 pixels at two pixels a point) with its own shadow maps,
// the driver asked what the program asks of it before it loads (on a
// software renderer the GL calls carried out on the driver's own thread, no
// rasteriser threads) and the heap set as the program sets it; played until
// the start scene is over and warm.
//
// One iteration is one game frame: two refreshes of the shell (60 a second),
// of which the second runs the frame (the game's update rate is 30 a
// second): the main-game update (the UI, the camera, the Tumbo and the
// animals, two physics steps of 1/60 s, the AI director, the audio, the
// saves when due) and the render submission through the driver. Its time is
// the main thread's CPU: what the driver does on its own thread is not in
// it, what it does on the calling thread is. ProgramFrameBench's
// BM_ProgramCourtyard/1 measures the same scene from outside the program,
// per refresh: twice its main_ms is this figure.
//
// /1 keeps the program's pace: each game frame starts a thirtieth of a
// second after the last (the wait not measured), so the frame finds the
// processor's caches as the program's frame does, emptied by the driver's
// thread drawing the last picture in between. /0 runs the frames back to
// back, as a loop over a warm cache; the difference is what the caches cost.
//
// Beside it, in the same run, the physics alone on the same booted
// courtyard: each iteration a game frame's physics steps as the world takes
// them (the step announced, the scene simulated, the contact lists turned
// over), with nothing else of the game between them.
//
// Counters per game frame: `allocs`, the global operator new calls; `heap`,
// the blocks of the engine's heap; `bullet`, the blocks the physics asks of
// Bullet's allocator; `physics_steps`, the physics steps taken;
// `game_frames`, the frames the game ran (1: the iteration is one). The
// autosave's frames are among them (a save allocates as writing a file does;
// the frame allocation test measures between saves). The goal is the main
// thread at 2 ms a game frame or less, allocating nothing once warm.

#include "CountingNew.h"
#include "FrameTiming.h"
#include "GLContext.h"
#include "HeadlessGame.h"
#include "PhysXUtils.h"
#include "PhysicsContact.h"
#include "TavMemory.h"

#include <LinearMath/btAlignedAllocator.h>
#include <benchmark/benchmark.h>

#include <malloc.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <thread>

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

// The refreshes of one game frame: the game updates at 30 a second, the
// display refreshes at 60.
constexpr int kRefreshesPerGameFrame = 2;
constexpr auto kGameFramePeriod = std::chrono::microseconds(1'000'000 / 30);
// Refreshes after the start scene before the count begins: the caches a
// first use fills (the animals' animations, the solver's room for the
// contacts) are full by then.
constexpr int kWarmRefreshes = 600;
// At most this many refreshes for the start scene to end.
constexpr int kStartSceneRefreshes = 3600;
// Game frames measured: forty seconds of play, so that the autosave's frame
// (every ten seconds of the seeded run's clock) is in the figure as often as
// the program meets it.
constexpr int kMeasuredFrames = 1200;

// What the program's main() does before anything loads the GL driver or
// fills the heap (App/main.cpp): without it the driver's work would be on
// the calling thread here and on its own thread in the program.
void SetUpAsTheProgram()
{
    platform::gl::ChooseSoftwareRasteriserThreads();
    platform::gl::ChooseDriverGLThread();
    mallopt(M_MMAP_THRESHOLD, 256 * 1024);
    mallopt(M_TRIM_THRESHOLD, 4 * 1024 * 1024);
}

// The frames the game has run (its view controller's count).
uint64_t GameFramesRun()
{
    platform::shell::Application* app = platform::shell::Application::Shared();
    platform::shell::Window* window = app ? app->KeyWindow() : nullptr;
    auto* controller = window ? dynamic_cast<TavViewController*>(window->RootViewController()) : nullptr;
    return controller ? controller->GetFramesDrawn() : 0;
}

struct BootedCourtyard {
    bool setUp = (SetUpAsTheProgram(), true);
    tavtest::HeadlessGame game{[] {
        tavtest::HeadlessGameSettings settings;
        // The program's default screen: 1136 x 640 pixels at its default
        // two pixels a point (the layout and the camera go by the points).
        settings.pixelWidth = 568;
        settings.pixelHeight = 320;
        settings.scale = 2.0f;
        settings.shadowMapSide = 0;
        // The quick walk-on: the Tumbo walks to the middle and stands in
        // its idle some 600 refreshes into the main game.
        settings.seed = tavtest::kQuickStart;
        // The frame measured is the program's, its drawing included.
        settings.drawEveryRefresh = true;
        return settings;
    }()};
    bool ready = false;

    BootedCourtyard()
    {
        game.Launch();
        platform::shell::HeadlessDriver& driver = game.Driver();
        ready = tavtest::StepUntilMainGame(driver, 2000) && tavtest::StepUntilStartSceneOver(driver, kStartSceneRefreshes);
        if (ready)
            driver.Step(kWarmRefreshes);
    }
};


void BM_CourtyardGameFrame(benchmark::State& state)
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
    const uint64_t gameFrames = GameFramesRun();
    const bool paced = state.range(0) != 0;
    int64_t steps = 0;
    auto next = std::chrono::steady_clock::now();
    for (auto _ : state) {
        if (paced) {
            state.PauseTiming();
            next += kGameFramePeriod;
            std::this_thread::sleep_until(next);
            state.ResumeTiming();
        }
        driver.Step(kRefreshesPerGameFrame);
        steps += FrameTiming::GetSubStepCount();
    }
    const double frames = static_cast<double>(state.iterations());
    state.counters["allocs"] = static_cast<double>(TavTest::newCalls() - newCalls) / frames;
    state.counters["heap"] = static_cast<double>(TavMemory::GetHeapAllocationCount() - heapBlocks) / frames;
    state.counters["bullet"] =
        static_cast<double>(g_bulletBlocks.load(std::memory_order_relaxed) - bulletBlocks) / frames;
    btAlignedAllocSetCustom(nullptr, nullptr);
    state.counters["physics_steps"] = static_cast<double>(steps) / frames;
    state.counters["game_frames"] = static_cast<double>(GameFramesRun() - gameFrames) / frames;
}
BENCHMARK(BM_CourtyardGameFrame)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->Iterations(kMeasuredFrames);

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
BENCHMARK(BM_CourtyardPhysicsAlone)->Unit(benchmark::kMillisecond)->Iterations(kMeasuredFrames);

} // namespace
