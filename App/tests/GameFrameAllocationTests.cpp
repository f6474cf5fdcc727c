// The render manager's frames, once warm, allocate nothing: the program runs
// headless through Mesa, and the world pass (the courtyard and the crates'
// renderers following their bodies) is counted between the game's frames
// (the program's other systems are not). The same for the two scenes'
// drawing.

#include "ComparisonScene/Kardavo.h"
#include "CountingNew.h"
#include "GameRender.h"
#include "GameRenderEnvironment.h"
#include "GameRenderWiring.h"
#include "GameStates.h"
#include "HeadlessGame.h"
#include "HeadlessDriver.h"
#include "MentorScene/MentorSceneManager.h"
#include "Renderable/GameRenderable.h"

#include "TavGraphicsDevice.h"

#include <gtest/gtest.h>

TEST(GameFrameAllocationTest, AWarmWorldFrameAllocatesNothing)
{
    tavtest::HeadlessGame game;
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
            GameRenderWiring::UpdateObjectRenderers(1.0f / 30.0f);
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
