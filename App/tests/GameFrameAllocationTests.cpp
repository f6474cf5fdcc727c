// The render manager's frames, once warm, allocate nothing: the program runs
// headless through Mesa, and the world pass (the courtyard and the crates'
// renderers following their bodies) is counted between the game's frames
// (the program's other systems are not). The same for the two scenes'
// drawing. And the whole game's frames in the courtyard, once warm, allocate
// nothing of ours: no operator new, no block of the engine's heap, nothing
// the physics asks of Bullet.

#include "ComparisonScene/Kardavo.h"
#include "CountingNew.h"
#include "GameRender.h"
#include "GameRenderEnvironment.h"
#include "GameRenderWiring.h"
#include "GameStates.h"
#include "HeadlessGame.h"
#include "HeadlessDriver.h"
#include "MentorScene/MentorSceneManager.h"
#include "ProfileSyncLocal.h"
#include "Renderable/GameRenderable.h"

#include "TavGraphicsDevice.h"
#include "TavMemory.h"

#include <LinearMath/btAlignedAllocator.h>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>

namespace {

// Bullet's blocks come from malloc with its own alignment header either way,
// so blocks taken before the count began free alike.
std::atomic<uint64_t> g_bulletAllocations{0};

void* CountingBulletAlloc(size_t size)
{
    g_bulletAllocations.fetch_add(1, std::memory_order_relaxed);
    return std::malloc(size);
}

void BulletFree(void* block)
{
    std::free(block);
}

struct Allocations {
    uint64_t news = TavTest::newCalls();
    uint64_t heap = TavMemory::GetHeapAllocationCount();
    uint64_t bullet = g_bulletAllocations.load(std::memory_order_relaxed);
};

} // namespace

TEST(GameFrameAllocationTest, AWarmWorldFrameAllocatesNothing)
{
    // The drawing's allocations count too: every refresh is drawn.
    tavtest::HeadlessGame game(tavtest::HeadlessGameSettings{.drawEveryRefresh = true});
    {
        game.Launch();
        platform::shell::HeadlessDriver& driver = game.Driver();
        platform::shell::Application& app = game.App();
        tavtest::StepUntilMainGame(driver, 2000);
        ASSERT_EQ(GameStates::GetCurrentState(), GameStates::kMainGame);
        // Warm: the world has drawn on every frame since the main game began.
        driver.Step(8);
        EXPECT_TRUE(GameRenderEnvironment::HasEnvironment());
        EXPECT_GE(GameRenderable::GetPassListHead(GameRenderable::kOpaquePass).count, 3);
        const uint64_t newCallsBefore = TavTest::newCalls();
        for (int i = 0; i < 4; ++i) {
            TavGraphicsDevice::EnterCriticalSection();
            GameRenderWiring::UpdateObjectRenderers(game.RenderPart(), 1.0f / 30.0f);
            GameRender::Update(1.0f / 30.0f);
            GameRender::Render();
            TavGraphicsDevice::LeaveCriticalSection();
        }
        EXPECT_EQ(TavTest::newCalls() - newCallsBefore, 0u);
        EXPECT_TRUE(GameRender::WasFrameRendered());
        app.Terminate();
        EXPECT_FALSE(GameRenderEnvironment::HasEnvironment());
        EXPECT_EQ(GameRenderable::GetAllList().count, 0);
    }
}

// The belt ceremony's and the comparison scene's drawing, once warm, allocate
// nothing either: each scene is drawn directly a few more times on the live
// device after its state has run a few frames.
TEST(GameFrameAllocationTest, AWarmSceneFrameAllocatesNothing)
{
    tavtest::HeadlessGame game;
    {
        game.Launch();
        platform::shell::HeadlessDriver& driver = game.Driver();
        platform::shell::Application& app = game.App();
        tavtest::StepUntilMainGame(driver, 2000);
        ASSERT_EQ(GameStates::GetCurrentState(), GameStates::kMainGame);
        const struct {
            int32_t state;
            void (*render)();
        } scenes[] = {{GameStates::kLevelUpScene, [] { MentorSceneManager::Render(); }},
                      {GameStates::kComparisonScene, Kardavo::Render}};
        for (const auto& scene : scenes) {
            SCOPED_TRACE(scene.state);
            GameStates::RequestState(scene.state);
            for (int i = 0; i < 10 && GameStates::GetCurrentState() != scene.state; ++i)
                driver.Step(1);
            ASSERT_EQ(GameStates::GetCurrentState(), scene.state);
            driver.Step(4);
            const uint64_t newCallsBefore = TavTest::newCalls();
            for (int i = 0; i < 4; ++i)
                scene.render();
            EXPECT_EQ(TavTest::newCalls() - newCallsBefore, 0u);
            GameStates::RequestState(GameStates::kMainGame);
            for (int i = 0; i < 10 && GameStates::GetCurrentState() != GameStates::kMainGame; ++i)
                driver.Step(1);
            ASSERT_EQ(GameStates::GetCurrentState(), GameStates::kMainGame);
        }
        app.Terminate();
    }
}

// A returning player's courtyard (the Tumbo, the chicken, the crates, the
// HUD, the idle hint) played for 300 refreshes after a warm-up: every system
// of the game runs as in the program, and none of them allocates. The warm-up
// is long enough for the caches a first use fills (the animations the
// animals play, the physics solver's room for the contacts); the run is a
// repeatable one, as `tumbo --seed 27` plays it: the returning player's
// quickest walk-on, then the Tumbo idles and the animals wander near its
// links. (The "Dizzy" start of seed 1 rolls the Tumbo on the ground for half
// a minute, longer than the wait for its start scene to end; at seed 7 the
// press-ups' Tumbo gets up to its standing height and topples again about
// every five seconds for most of a minute.) A mesh
// first drawn in the run (an animal's paw coming into view) draws through a
// vertex array record made when its buffers were loaded.
TEST(GameFrameAllocationTest, AWarmCourtyardAllocatesNothingOfOurs)
{
    btAlignedAllocSetCustom(CountingBulletAlloc, BulletFree);
    {
        tavtest::HeadlessGameSettings settings;
        settings.seed = tavtest::kQuickStart;
        settings.drawEveryRefresh = true;
        tavtest::HeadlessGame game(settings);
        game.Launch();
        platform::shell::HeadlessDriver& driver = game.Driver();
        ASSERT_TRUE(tavtest::StepUntilMainGame(driver, 2000));
        // Warm: the start scene has played, the Tumbo stands in its idle.
        ASSERT_TRUE(tavtest::StepUntilStartSceneOver(driver));
        driver.Step(600);
        // The autosave writes the profile every ten seconds of wall time; a
        // save allocates as the writing of a file does, and it is not a
        // frame's work. The refreshes are measured in stretches that start
        // as a save has been written and end well before the next, until 300
        // are counted, however fast the machine plays them.
        Allocations measured{0, 0, 0};
        int frames = 0;
        for (int stretch = 0; stretch < 20 && frames < 300; ++stretch) {
            const int32_t saves = ProfileSync::GetCommitCount();
            for (int i = 0; i < 3000 && ProfileSync::GetCommitCount() == saves; ++i)
                driver.Step(1);
            ASSERT_NE(ProfileSync::GetCommitCount(), saves) << "no autosave";
            driver.Step(2);
            const auto start = std::chrono::steady_clock::now();
            const Allocations before;
            while (frames < 300 && std::chrono::steady_clock::now() - start < std::chrono::seconds(6)) {
                driver.Step(1);
                ++frames;
            }
            const Allocations after;
            EXPECT_EQ(ProfileSync::GetCommitCount(), saves + 1) << "a save in the stretch";
            measured.news += after.news - before.news;
            measured.heap += after.heap - before.heap;
            measured.bullet += after.bullet - before.bullet;
        }
        EXPECT_EQ(frames, 300);
        EXPECT_EQ(measured.news, 0u);
        EXPECT_EQ(measured.heap, 0u);
        EXPECT_EQ(measured.bullet, 0u);
        EXPECT_TRUE(GameRender::WasFrameRendered());
        game.App().Terminate();
    }
    btAlignedAllocSetCustom(nullptr, nullptr);
}
