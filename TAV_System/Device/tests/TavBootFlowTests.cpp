/*
 * Steps the boot flow frame by frame through initialising, analysing and start-up, with fake
 * graphics functions that only record their calls. AppInit or the launch picks the first state;
 * each AppFrame then enters the waiting state and updates it, and the start-up state runs the
 * game's init. The initialising state uses a worker thread, so the tests repeat frames up to a
 * limit instead of counting them. The flow, the benchmark and the application config are
 * process-wide, which is why the fixture resets before and after each test.
 */
#include "DeviceTestSupport.h"

#include "BootFlowStateAnalysing.h"
#include "BootFlowStateInitialising.h"
#include "TavAppDelegate.h"
#include "TavAppStartUp.h"
#include "TavBootFlow.h"
#include "TavInput.h"
#include "TavPerf.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

using devicetest::FillGame;

namespace {

// Atomic, because the worker thread writes these two in FakeMakeCurrent while the test thread may
// read them.
std::atomic<int> g_contextCalls{0};
std::atomic<std::thread::id> g_contextThread{};
int32_t g_screenSamples = 0;
std::vector<int32_t> g_rebuilds; // the block's multisample level per rebuild
int g_graphicsUpdates = 0;

void FakeMakeCurrent()
{
    ++g_contextCalls;
    // Kept so that a test can show the call came from a thread other than its own.
    g_contextThread = std::this_thread::get_id();
}
int32_t FakeScreenSamples() { return g_screenSamples; }
void FakeRebuild(TavBackBufferDesc* block) { g_rebuilds.push_back(block->multisampleLevel); }
void FakeGraphicsUpdate(float) { ++g_graphicsUpdates; }

class TavBootFlowTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        devicetest::ResetEngineGlobals();
        TavBootFlow::Reset();
        TavInput::Initialise();
        g_contextCalls = 0;
        g_contextThread = std::thread::id{};
        g_screenSamples = 0;
        g_rebuilds.clear();
        g_graphicsUpdates = 0;
        InstallFakes();
    }
    // Apart from SetUp because the launch test calls it again once its Engine has been built.
    static void InstallFakes()
    {
        TavBootFlowGraphics graphics;
        graphics.update = FakeGraphicsUpdate;
        graphics.screenMultisampleCount = FakeScreenSamples;
        graphics.rebuild = FakeRebuild;
        graphics.makeContextCurrent = FakeMakeCurrent;
        TavBootFlow::SetGraphics(graphics);
    }
    void TearDown() override
    {
        TavBootFlow::Reset();
        devicetest::g_fill = nullptr;
        devicetest::ResetEngineGlobals();
    }

    // Frames until the worker has run and state 2 is current (bounded).
    static void RunUntilAnalysing()
    {
        // Yields after each frame to let the worker finish; the limit turns a stuck worker into a
        // failed test instead of a hang.
        for (int i = 0; i < 100000 && TavBootFlow::GetCurrentState() != TavBootFlow::kStateAnalysing; ++i) {
            TavBootFlow::AppFrame();
            std::this_thread::yield();
        }
        // A failed ASSERT leaves only this helper; the calling test goes on.
        ASSERT_EQ(TavBootFlow::GetCurrentState(), TavBootFlow::kStateAnalysing);
    }
};

TEST_F(TavBootFlowTest, WalksThroughItsStatesWithABenchmarkRunAndStartsTheGameOnce)
{
    devicetest::g_fill = [](TavAppStartUp* r, uint32_t* flags) { FillGame(r, flags, 7); };
    // A run of three frames that ends with device class mask 4; both numbers are checked below.
    TavPerf::SetStandInRun(3, 4);

    EXPECT_EQ(TavBootFlow::AppInit(), 1);
    // AppInit only names the next state. The change itself waits for the first frame.
    EXPECT_EQ(TavBootFlow::GetCurrentState(), TavBootFlow::kStateNone);
    EXPECT_EQ(TavBootFlow::GetNextState(), TavBootFlow::kStateInitialising);

    TavBootFlow::AppFrame();
    // At least, not equal: a quick worker may let the flow move on within this frame.
    EXPECT_GE(TavBootFlow::GetCurrentState(), TavBootFlow::kStateInitialising);
    RunUntilAnalysing();
    // The worker made the context current once, on its own thread, and is gone.
    EXPECT_EQ(g_contextCalls.load(), 1);
    EXPECT_NE(g_contextThread.load(), std::this_thread::get_id());
    EXPECT_EQ(BootFlowStateInitialising::GetWorker(), nullptr);

    // The entering frame ran the benchmark's first frame; two more finish it.
    EXPECT_EQ(TavPerf::GetRestartCount(), 1u);
    EXPECT_EQ(TavPerf::IsFinished(), 0);
    TavBootFlow::AppFrame();
    EXPECT_EQ(TavBootFlow::GetNextState(), TavBootFlow::kStateAnalysing);
    TavBootFlow::AppFrame();
    EXPECT_EQ(TavPerf::IsFinished(), 1);
    EXPECT_EQ(TavPerf::GetDeviceClassMask(), 4u);
    // The next state is named but not yet entered, so the game's init has not run at this point.
    EXPECT_EQ(TavBootFlow::GetNextState(), TavBootFlow::kStateStartUp);
    EXPECT_EQ(devicetest::g_initCalls, 0);

    // State 3: the game's record is taken and its init runs, once.
    TavBootFlow::AppFrame();
    EXPECT_EQ(TavBootFlow::GetCurrentState(), TavBootFlow::kStateStartUp);
    EXPECT_EQ(devicetest::g_initCalls, 1);
    EXPECT_EQ(TavGetAppConfig().frameCallback, &devicetest::CountingFrame);
    EXPECT_EQ(*TavGetStartUpFlags(), 7u);
    EXPECT_GT(g_graphicsUpdates, 0);
}

TEST_F(TavBootFlowTest, ACachedBenchmarkResultIsNotRestartedAndLeavesOnTheFirstUpdate)
{
    // Stores a finished result beforehand, so entering the analysing state starts no run, and the
    // same frame already names the start-up state.
    TavPerf::SetResult(2);
    TavBootFlow::InitialiseStates();
    TavBootFlow::SetNextState(TavBootFlow::kStateAnalysing);
    TavBootFlow::AppFrame();
    EXPECT_EQ(TavPerf::GetRestartCount(), 0u);
    EXPECT_EQ(TavBootFlow::GetNextState(), TavBootFlow::kStateStartUp);
}

// One row of the rebuild rule: the screen's present samples, the level the game asks for, the
// classes the game allows it on, the class the benchmark found, and whether a rebuild must follow.
// A classMask of 0 allows every class.
struct RebuildCase {
    const char* name;
    int32_t screenSamples;
    int32_t level;
    uint32_t classMask;
    uint32_t benchmarkMask;
    bool rebuild;
};

TEST_F(TavBootFlowTest, RebuildsOnlyWhenTheLevelChangesAndTheClassAllowsIt)
{
    // The level has to differ and the masks have to share a bit: 6 & 4 is 4 and rebuilds, 2 & 4 is
    // 0 and does not. Going from 2 samples down to 0 is a change like any other.
    const RebuildCase cases[] = {
        {"same level", 2, 2, 0, 4, false},
        {"any class", 0, 2, 0, 4, true},
        {"shared class bit", 0, 2, 6, 4, true},
        {"no shared bit", 0, 2, 2, 4, false},
        {"down to none", 2, 0, 1, 1, true},
    };
    for (const RebuildCase& c : cases) {
        SCOPED_TRACE(c.name);
        g_rebuilds.clear();
        g_screenSamples = c.screenSamples;
        TavAppStartUp config;
        config.graphics.multisampleLevel = c.level;
        config.multisampleClassMask = c.classMask;
        config.maximumUpdateRate = 30;
        // Clears what the previous row left in the config, so the update rate of 30 checked below
        // belongs to this row.
        TavGetAppConfig() = TavAppStartUp{};
        TavApplyStartUpConfig(&config);
        TavPerf::SetResult(c.benchmarkMask);
        TavBootFlow::InitialiseStates();

        EXPECT_EQ(BootFlowStateAnalysing::Finish(), c.rebuild);
        EXPECT_EQ(g_rebuilds.size(), c.rebuild ? 1u : 0u);
        if (c.rebuild) {
            EXPECT_EQ(g_rebuilds[0], c.level);
        }
        // Applied in every case; the next state is the start-up.
        EXPECT_EQ(TavGetAppConfig().maximumUpdateRate, 30u);
        EXPECT_EQ(TavBootFlow::GetNextState(), TavBootFlow::kStateStartUp);
    }
}

TEST_F(TavBootFlowTest, AMissingStateFunctionStopsTheProcess)
{
    // The tables are empty until AppInit fills them.
    TavBootFlow::SetNextState(TavBootFlow::kStateStartUp);
    // EXPECT_DEATH runs its statement in a child process, so the second check finds this process
    // in the same state as the first.
    EXPECT_DEATH(TavBootFlow::ChangeState(), "has no exit function");
    EXPECT_DEATH(TavBootFlow::UpdateState(), "has no update function");
}

TEST_F(TavBootFlowTest, TheLaunchHandsTheFirstFramesToTheBootFlow)
{
    devicetest::g_fill = [](TavAppStartUp* r, uint32_t* flags) { FillGame(r, flags, kTavStartUpBootFlow); };
    // A run of a single frame keeps the way to the game's init short.
    TavPerf::SetStandInRun(1, 1);
    devicetest::Engine engine;
    InstallFakes();
    engine.App().Launch();
    // The first activation ran the boot flow's init, not the game's.
    EXPECT_EQ(devicetest::g_initCalls, 0);
    EXPECT_EQ(TavBootFlow::GetNextState(), TavBootFlow::kStateInitialising);
    EXPECT_EQ(TavGetAppConfig().frameCallback, &TavBootFlow::AppFrame);

    // Steps until the game's init has run, however long the worker takes.
    for (int i = 0; i < 100000 && devicetest::g_initCalls == 0; ++i) {
        engine.Driver().Step();
        std::this_thread::yield();
    }
    EXPECT_EQ(devicetest::g_initCalls, 1);
    EXPECT_EQ(g_contextCalls.load(), 1);
    // The step that ran init has not drawn a game frame as well, so the two steps below give
    // exactly 2.
    EXPECT_EQ(devicetest::g_frameCalls, 0);
    // From the next frame on the game draws.
    engine.Driver().Step(2);
    EXPECT_EQ(devicetest::g_frameCalls, 2);
    EXPECT_EQ(TavBootFlow::GetCurrentState(), TavBootFlow::kStateStartUp);
}

} // namespace
