// The stand-in view's frames, once warm, allocate nothing: the program runs
// headless through Mesa, and the level's and the walking figure's own
// drawing steps are counted between the game's frames (the program's other
// systems are not). The same for the two scenes' drawing.

#include "ComparisonScene/Kardavo.h"
#include "CountingNew.h"
#include "GameStates.h"
#include "HeadlessGame.h"
#include "HeadlessDriver.h"
#include "MentorScene/MentorSceneManager.h"
#include "StandInFigure.h"
#include "StandInLevel.h"

#include <gtest/gtest.h>

TEST(StandInFigureAllocationTest, AWarmFigureOrLevelFrameAllocatesNothing)
{
    tavtest::HeadlessGame game;
    {
        game.Launch();
        platform::shell::HeadlessDriver& driver = game.Driver();
        platform::shell::Application& app = game.App();
        for (int i = 0; i < 2000 && GameStates::GetCurrentState() != GameStates::kMainGame; ++i)
            driver.Step(1);
        ASSERT_EQ(GameStates::GetCurrentState(), GameStates::kMainGame);
        // Warm: the level has drawn on every frame since the main game began.
        driver.Step(8);
        EXPECT_TRUE(standin::LevelShown());
        uint64_t newCallsBefore = TavTest::newCalls();
        for (int i = 0; i < 4; ++i)
            EXPECT_TRUE(standin::DrawLevel(96, 64));
        EXPECT_EQ(TavTest::newCalls() - newCallsBefore, 0u);
        // The figure (drawn when no level is shown) starts on its first
        // call and casts its shadow from then on.
        for (int i = 0; i < 4; ++i)
            standin::DrawFigure(1.0f / 30.0f, 96, 64);
        EXPECT_TRUE(standin::FigureShown());
        newCallsBefore = TavTest::newCalls();
        for (int i = 0; i < 4; ++i)
            standin::DrawFigure(1.0f / 30.0f, 96, 64);
        EXPECT_EQ(TavTest::newCalls() - newCallsBefore, 0u);
        app.Terminate();
        EXPECT_FALSE(standin::LevelShown());
        EXPECT_FALSE(standin::FigureShown());
    }
}

// The belt ceremony's and the comparison scene's drawing, once warm, allocate
// nothing either: each scene is drawn directly a few more times on the live
// device after its state has run a few frames.
TEST(StandInFigureAllocationTest, AWarmSceneFrameAllocatesNothing)
{
    tavtest::HeadlessGame game;
    {
        game.Launch();
        platform::shell::HeadlessDriver& driver = game.Driver();
        platform::shell::Application& app = game.App();
        for (int i = 0; i < 2000 && GameStates::GetCurrentState() != GameStates::kMainGame; ++i)
            driver.Step(1);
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
