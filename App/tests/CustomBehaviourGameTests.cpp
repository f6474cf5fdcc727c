// The objects' scripted behaviours in the program: the snow action makes
// snow fall over the camera, the PlayAnim action hands the Tumbo to its
// custom-behaviour routine once its network lets it.

#include "HeadlessDriver.h"
#include "HeadlessGame.h"

#include "AIDirector.h"
#include "Camera/Camera.h"
#include "CameraManager.h"
#include "Character/Tumbo/Tumbo.h"
#include "DynamicObject/CustomBehaviour.h"
#include "GameTumboWiring.h"
#include "Particle/ParticleEffectFalling.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace custom_behaviour_game_tests {

bool Listed(const ParticleEffect* effect)
{
    for (const ParticleEffect* e = ParticleEffect::GetFirst(); e; e = e->GetNext())
        if (e == effect)
            return true;
    return false;
}

TEST(CustomBehaviourGameTest, SnowFallsOverTheCameraAndPlayAnimHandsTheTumboToItsRoutine)
{
    tavtest::HeadlessGame game;
    game.Launch();
    ASSERT_TRUE(tavtest::StepUntilPlayable(game.Driver(), 3000));
    game.Driver().Step(4);

    const ParticleEffectFalling* snow = nullptr;
    {
        CustomBehaviourSnowFalling action;
        ASSERT_TRUE(action.Start());
        snow = static_cast<const ParticleEffectFalling*>(action.GetEffect());
        ASSERT_NE(snow, nullptr);
        EXPECT_TRUE(Listed(snow));
        for (int frame = 0; frame < 30; ++frame) {
            game.Driver().Step(2);
            EXPECT_FALSE(action.Update(1.0f / 30.0f));  // it falls for as long as the action lives
        }
        const Camera* camera = CameraManager::GetRegistry().activeCamera;
        ASSERT_NE(camera, nullptr);
        EXPECT_FLOAT_EQ(snow->GetCentre()[0], camera->position.x);
        EXPECT_FLOAT_EQ(snow->GetCentre()[1], 4.0f);
        // Flakes are falling, drawn as quads.
        EXPECT_FALSE(snow->GetVertices().empty());
    }
    EXPECT_FALSE(Listed(snow));

    Tumbo* tumbo = GameTumboWiring::GetTumbo();
    AIDirector* director = AIDirector::Of(tumbo);
    ASSERT_NE(director, nullptr);
    CustomBehaviourPlayAnim play;
    bool started = false;
    for (int frame = 0; frame < 300 && !started; ++frame) {
        started = play.Start();
        game.Driver().Step(2);
    }
    ASSERT_TRUE(started);
    game.Driver().Step(2);
    EXPECT_EQ(director->GetCurrentRoutineKind(), RoutineKind::kCustomBehaviour);
    game.App().Terminate();
}

} // namespace custom_behaviour_game_tests
