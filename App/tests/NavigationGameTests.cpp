// The Tumbo sent across the courtyard in the program: the world's path
// finder plans the way on the courtyard's navigation mesh and the
// navigator's locomotion controller asks the Tumbo's network to walk it.

#include "HeadlessDriver.h"
#include "HeadlessGame.h"

#include "AIDirector.h"
#include "AnimNetworkInstance.h"
#include "AnimationStateFlag.h"
#include "Character/Tumbo/Tumbo.h"
#include "CharacterNavigator.h"
#include "Core/GameFlags.h"
#include "FlowManager.h"
#include "GameStates.h"
#include "GameTumboWiring.h"
#include "GameWorld.h"
#include "NavController.h"
#include "NavHeightMap.h"
#include "Pathfinder.h"

#include <gtest/gtest.h>

#include <cmath>

namespace navigation_game_tests {

TEST(NavigationGameTest, TheTumboIsSentAcrossTheCourtyardOnTheMesh)
{
    tavtest::HeadlessGame game;
    game.Launch();
    platform::shell::HeadlessDriver& driver = game.Driver();
    ASSERT_TRUE(tavtest::StepUntilMainGame(driver, 5000));
    FlowManager::Clear();
    GameFlags::SetWorldPaused(false);
    driver.Step(2);
    // The world built the courtyard's navigation with its objects in it.
    Pathfinder* pathfinder = GameWorld::GetPathfinder();
    ASSERT_NE(pathfinder, nullptr);
    EXPECT_EQ(Pathfinder::GetCurrent(), pathfinder);
    ASSERT_NE(pathfinder->GetNavMesh(), nullptr);
    ASSERT_NE(pathfinder->GetSecondaryNavMesh(), nullptr);
    ASSERT_NE(GameWorld::GetNavHeightMap(), nullptr);
    EXPECT_TRUE(GameWorld::GetNavHeightMap()->HasGrid());
    Tumbo* tumbo = GameTumboWiring::GetTumbo();
    ASSERT_NE(tumbo, nullptr);
    CharacterNavigator* navigator = GameTumboWiring::GetNavigator();
    ASSERT_NE(navigator, nullptr);
    const AIDirector* director = AIDirector::Of(tumbo);
    ASSERT_NE(director, nullptr);
    EXPECT_EQ(director->GetNavigator(), navigator);
    EXPECT_EQ(navigator->GetState(), CharacterNavigator::kIdle);

    const QMP::Vector3 start = tumbo->GetRootPosition();
    const QMP::Vector3 destination(start.x + 3.0f, 0.0f, start.z + 1.5f, 0.0f);
    navigator->GoTo(destination, QMP::Vector3(1.0f, 0.0f, 0.0f, 0.0f), 0);
    driver.Step(2);
    // A path on the mesh to the destination, walked by the locomotion
    // controller, which asked the network to leave its idle.
    const NavPath& path = navigator->GetPath();
    ASSERT_GE(path.pointCount, 2);
    EXPECT_EQ(path.complete, 1);
    EXPECT_NEAR(path.end.x, destination.x, 0.05f);
    EXPECT_NEAR(path.end.z, destination.z, 0.05f);
    EXPECT_NEAR(path.length, std::hypot(3.0f, 1.5f), 0.1f);
    ASSERT_NE(navigator->GetActiveController(), nullptr);
    EXPECT_EQ(navigator->GetActiveController()->GetKind(), NavController::kLocomotion);
    EXPECT_EQ(navigator->GetState(), CharacterNavigator::kMoving);
    driver.Step(30);
    EXPECT_FALSE(tumbo->GetNetworkInstance()->HasFlag(AnimNetworkInstance::kMainFlags, IDLE_IDLE));
    for (int frame = 0; frame < 150; ++frame) {
        driver.Step(2);
        // It keeps to the walkable mesh.
        const QMP::Vector3& at = tumbo->GetRootPosition();
        const float p[3] = {at.x, at.y, at.z};
        float nearest[3];
        ASSERT_EQ(pathfinder->FindNearestPoly(p, nearest), 1);
        ASSERT_LT(std::hypot(nearest[0] - at.x, nearest[2] - at.z), 0.35f) << frame;
    }
    EXPECT_EQ(navigator->Stop(), CharacterNavigator::kIdle);
    EXPECT_EQ(navigator->GetActiveController(), nullptr);
    game.App().Terminate();
    EXPECT_EQ(Pathfinder::GetCurrent(), nullptr);
}

} // namespace navigation_game_tests
