#include "DeviceTestSupport.h"

#include "BootFlowStateAnalysing.h"
#include "BootFlowStateInitialising.h"
#include "TavAppDelegate.h"
#include "TavAppStartUp.h"
#include "TavBootFlow.h"
#include "TavInput.h"
#include "TavPerf.h"
#include "DeviceFacts.h"
#include "AppFolders.h"
#include "TavDevice.h"

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <thread>
#include <vector>

using devicetest::FillGame;

namespace {

std::atomic<int> g_contextCalls{0};
std::atomic<std::thread::id> g_contextThread{};
int32_t g_screenSamples = 0;
std::vector<int32_t> g_rebuilds; // the block's multisample level per rebuild
int g_graphicsUpdates = 0;

void FakeMakeCurrent()
{
    ++g_contextCalls;
    g_contextThread = std::this_thread::get_id();
}
int32_t FakeScreenSamples() { return g_screenSamples; }
void FakeRebuild(TavBackBufferDesc* block) { g_rebuilds.push_back(block->multisampleLevel); }
void FakeGraphicsUpdate(float) { ++g_graphicsUpdates; }

// The benchmark's scene and clock for the walk through the states: every
// timed frame takes exactly 1 ms.
int g_sceneDraws = 0;
uint64_t g_perfNow = 0;
void CountingScene(int32_t, uint8_t) { ++g_sceneDraws; }
uint64_t MillisecondClock()
{
    g_perfNow += 500;
    return g_perfNow;
}

// The stored benchmark result as the launch's start-up reads it.
std::filesystem::path ResultsFile()
{
    return platform::shell::AppCacheFolder() / "PerfResults.sav";
}

void WriteResults(const void* bytes, size_t size)
{
    std::ofstream out(ResultsFile(), std::ios::binary | std::ios::trunc);
    out.write(static_cast<const char*>(bytes), static_cast<std::streamsize>(size));
}

std::vector<uint8_t> ReadResults()
{
    std::ifstream in(ResultsFile(), std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The versions the launch will give the benchmark: the machine's system
// release and the deployment's default bundle version.
double RunningOSVersion()
{
    return TavVersionNumber(platform::device::ReadDeviceFacts().systemVersion.c_str());
}
double RunningAppVersion()
{
    return TavVersionNumber(TavDeviceSettings{}.bundleVersion);
}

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
        g_sceneDraws = 0;
        g_perfNow = 0;
        InstallFakes();
    }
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
        for (int i = 0; i < 100000 && TavBootFlow::GetCurrentState() != TavBootFlow::kStateAnalysing; ++i) {
            TavBootFlow::AppFrame();
            std::this_thread::yield();
        }
        ASSERT_EQ(TavBootFlow::GetCurrentState(), TavBootFlow::kStateAnalysing);
    }
};

TEST_F(TavBootFlowTest, WalksThroughItsStatesWithABenchmarkRunAndStartsTheGameOnce)
{
    devicetest::g_fill = [](TavAppStartUp* r, uint32_t* flags) { FillGame(r, flags, 7); };
    TavPerf::SetScene(CountingScene);
    TavPerf::SetClock(MillisecondClock);
    TavPerf::Initialise();

    EXPECT_EQ(TavBootFlow::AppInit(), 1);
    EXPECT_EQ(TavBootFlow::GetCurrentState(), TavBootFlow::kStateNone);
    EXPECT_EQ(TavBootFlow::GetNextState(), TavBootFlow::kStateInitialising);

    TavBootFlow::AppFrame();
    EXPECT_GE(TavBootFlow::GetCurrentState(), TavBootFlow::kStateInitialising);
    RunUntilAnalysing();
    // The worker made the context current once, on its own thread, and is gone.
    EXPECT_EQ(g_contextCalls.load(), 1);
    EXPECT_NE(g_contextThread.load(), std::this_thread::get_id());
    EXPECT_EQ(BootFlowStateInitialising::GetWorker(), nullptr);

    // The entering frame restarted the benchmark; the state stays until its
    // eight runs of fifteen frames are measured.
    EXPECT_EQ(TavPerf::GetRestartCount(), 1u);
    EXPECT_EQ(TavPerf::IsFinished(), 0);
    int frames = 0;
    while (TavBootFlow::GetNextState() == TavBootFlow::kStateAnalysing && frames < 1000) {
        EXPECT_EQ(devicetest::g_initCalls, 0);
        TavBootFlow::AppFrame();
        ++frames;
    }
    EXPECT_EQ(g_sceneDraws, 120);
    EXPECT_EQ(TavPerf::IsFinished(), 1);
    // Frame k adds k ms: 7260 ms x 0.125 / 1.1 = 825, a fast phone.
    EXPECT_EQ(TavPerf::GetDeviceClassMask(), 23u);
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
    TavPerf::SetResult(2);
    TavBootFlow::InitialiseStates();
    TavBootFlow::SetNextState(TavBootFlow::kStateAnalysing);
    TavBootFlow::AppFrame();
    EXPECT_EQ(TavPerf::GetRestartCount(), 0u);
    EXPECT_EQ(TavBootFlow::GetNextState(), TavBootFlow::kStateStartUp);
}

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
    EXPECT_DEATH(TavBootFlow::ChangeState(), "has no exit function");
    EXPECT_DEATH(TavBootFlow::UpdateState(), "has no update function");
}

TEST_F(TavBootFlowTest, TheLaunchHandsTheFirstFramesToTheBootFlow)
{
    devicetest::g_fill = [](TavAppStartUp* r, uint32_t* flags) { FillGame(r, flags, kTavStartUpBootFlow); };
    devicetest::Engine engine;
    InstallFakes();
    // A known result, as a stored one would give: no measurement.
    TavPerf::SetResult(1);
    engine.App().Launch();
    // The first activation ran the boot flow's init, not the game's. Its
    // worker may already be done by the first frame (a slow, busy machine
    // runs it before the main thread gets back): then the analysis is next.
    EXPECT_EQ(devicetest::g_initCalls, 0);
    const int32_t next = TavBootFlow::GetNextState();
    EXPECT_TRUE(next == TavBootFlow::kStateInitialising || next == TavBootFlow::kStateAnalysing) << next;
    EXPECT_EQ(TavGetAppConfig().frameCallback, &TavBootFlow::AppFrame);

    for (int i = 0; i < 100000 && devicetest::g_initCalls == 0; ++i) {
        engine.Driver().Step();
        std::this_thread::yield();
    }
    EXPECT_EQ(devicetest::g_initCalls, 1);
    EXPECT_EQ(g_contextCalls.load(), 1);
    EXPECT_EQ(devicetest::g_frameCalls, 0);
    // From the next frame on the game draws.
    engine.Driver().Step(2);
    EXPECT_EQ(devicetest::g_frameCalls, 2);
    EXPECT_EQ(TavBootFlow::GetCurrentState(), TavBootFlow::kStateStartUp);
    EXPECT_EQ(TavPerf::GetRestartCount(), 0u);
}

// The launch with the graphics bit starts the benchmark on the stored
// results file; the boot flow then measures only without a valid one.
class TavBootFlowCacheTest : public TavBootFlowTest {
protected:
    // Launches with the boot flow and the graphics and runs frames until the
    // analysing state has had its first update.
    void LaunchToAnalysing(devicetest::Engine& engine)
    {
        devicetest::g_fill = [](TavAppStartUp* r, uint32_t* flags) {
            FillGame(r, flags, kTavStartUpSystem | kTavStartUpGraphics | kTavStartUpBootFlow);
        };
        InstallFakes();
        engine.App().Launch();
        for (int i = 0; i < 100000 && TavBootFlow::GetCurrentState() != TavBootFlow::kStateAnalysing; ++i) {
            engine.Driver().Step();
            std::this_thread::yield();
        }
        ASSERT_EQ(TavBootFlow::GetCurrentState(), TavBootFlow::kStateAnalysing);
    }
};

TEST_F(TavBootFlowCacheTest, AStoredValidResultSkipsTheMeasurement)
{
    devicetest::Engine engine;
    uint8_t bytes[TavPerf::kResultsFileSize];
    TavPerf::FormatResults(bytes, RunningOSVersion(), RunningAppVersion(), 19, 2500.0);
    WriteResults(bytes, sizeof bytes);

    LaunchToAnalysing(engine);
    EXPECT_EQ(TavPerf::GetRestartCount(), 0u);
    EXPECT_EQ(TavPerf::GetDeviceClassMask(), 19u);
    EXPECT_EQ(TavBootFlow::GetNextState(), TavBootFlow::kStateStartUp);
    for (int i = 0; i < 10 && devicetest::g_initCalls == 0; ++i)
        engine.Driver().Step();
    EXPECT_EQ(devicetest::g_initCalls, 1);
}

struct RefusedFileCase {
    const char* name;
    bool otherOS;        // a result stored before an OS update
    size_t size;         // bytes kept of a valid file
};

TEST_F(TavBootFlowCacheTest, ARefusedResultsFileMeasuresAgainAndStoresTheNewResult)
{
    const RefusedFileCase cases[] = {
        {"other OS version", true, TavPerf::kResultsFileSize},
        {"short file", false, 20},
        {"empty file", false, 0},
    };
    for (const RefusedFileCase& c : cases) {
        SCOPED_TRACE(c.name);
        devicetest::Engine engine;
        uint8_t bytes[TavPerf::kResultsFileSize];
        TavPerf::FormatResults(bytes, RunningOSVersion() + (c.otherOS ? 1.0 : 0.0), RunningAppVersion(), 23, 500.0);
        WriteResults(bytes, c.size);

        LaunchToAnalysing(engine);
        EXPECT_EQ(TavPerf::GetRestartCount(), 1u);
        EXPECT_EQ(TavPerf::IsFinished(), 0);
        EXPECT_EQ(devicetest::g_initCalls, 0);
        // The real test scene measures on the headless device; a stepping
        // clock makes every frame 1 ms, a fast phone.
        TavPerf::SetClock(MillisecondClock);
        for (int i = 0; i < 1000 && devicetest::g_initCalls == 0; ++i)
            engine.Driver().Step();
        EXPECT_EQ(devicetest::g_initCalls, 1);
        EXPECT_EQ(TavPerf::IsFinished(), 1);
        EXPECT_EQ(TavPerf::GetDeviceClassMask(), 23u);

        // The new result is stored for the next start on these versions.
        const std::vector<uint8_t> stored = ReadResults();
        int32_t perfClass = 0;
        double score = 0;
        ASSERT_EQ(TavPerf::ParseResults(stored.data(), stored.size(), RunningOSVersion(), RunningAppVersion(),
                                        &perfClass, &score),
                  1);
        EXPECT_EQ(perfClass, 23);
        EXPECT_DOUBLE_EQ(score, TavPerf::GetScore());
    }
}

TEST(TavVersionNumberTest, TheLeadingDecimalNumberOfAVersionText)
{
    const struct {
        const char* text;
        double number;
    } cases[] = {
        {"6.1", 6.1}, {"6.1.3", 6.1}, {"10", 10.0}, {"6.8.0-31-generic", 6.8}, {"5.", 5.0},
        {"", 0.0},    {"v6.1", 0.0},  {nullptr, 0.0},
    };
    for (const auto& c : cases)
        EXPECT_DOUBLE_EQ(TavVersionNumber(c.text), c.number) << (c.text ? c.text : "null");
}

} // namespace
