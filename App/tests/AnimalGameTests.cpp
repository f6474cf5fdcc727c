// The animals in the whole program, headless: the sample profile's chicken
// appears in its own volume with its network and behaviour, and comes in
// towards its coop, walking on the courtyard floor.

#include "GameStates.h"
#include "HeadlessDriver.h"
#include "HeadlessGame.h"

#include "AI/AnimalAiManager.h"
#include "AI/AnimalFsm.h"
#include "AI/AnimalFsmState.h"
#include "AI/AnimalPathStates.h"
#include "AI/AnimalFsmStateGoToTarget.h"
#include "AI/MainCameraFsm.h"
#include "Animal.h"
#include "AnimalManager.h"
#include "CameraManager.h"
#include "CameraUtilities.h"
#include "Chicken/AI/ChickenFsm.h"
#include "CraftingItem.h"
#include "FlowManager.h"
#include "GameDebugCommands.h"
#include "Core/GameFlags.h"
#include "Tutorial/TutorialManager.h"

#include "TavAppCallback.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace animalgame {

constexpr int kWidth = 480;
constexpr int kHeight = 320;

// The running states from the top machine down: "Entrance",
// "AnimatedBehaviour/PerformCasualActions/...".
std::string StatePath(const Animal* animal)
{
    std::string path;
    const AnimalFsm* machine = animal && animal->aiManager ? animal->aiManager->machine : nullptr;
    while (machine && machine->GetCurrentState()) {
        const AnimalFsmState* state = machine->GetCurrentState();
        path += (path.empty() ? "" : "/") + std::string(state->GetName());
        machine = state->child;
        if (const auto* walk = dynamic_cast<const AnimalFsmStateGoToTargetPathfinding*>(state); walk && walk->mover) {
            path += "/" + std::string(walk->mover->GetName());
            machine = walk->mover->child;
        }
    }
    return path;
}

bool StartsWith(const std::string& text, const char* prefix)
{
    return text.rfind(prefix, 0) == 0;
}

float Distance(const QMP::Vector3& a, const QMP::Vector3& b)
{
    return std::hypot(a.x - b.x, a.z - b.z);
}

struct AnimalGame {
    tavtest::HeadlessGame game{{.pixelWidth = kWidth, .pixelHeight = kHeight, .overlay = false}};
    std::vector<std::string> seen;

    bool Start()
    {
        game.Launch();
        if (!tavtest::StepUntilMainGame(game.Driver(), 5000))
            return false;
        FlowManager::Clear();
        GameFlags::SetWorldPaused(false);
        CameraManager::SetMainState(MainCameraFsm::State::kBegin);
        TutorialManager::Permissions() = TutorialInteractionPermissions{};
        return true;
    }
    Animal* Chicken() const { return AnimalManager::GetChicken(); }
    // One refresh, noting each new state path of the chicken.
    void Step()
    {
        game.Driver().Step(1);
        const std::string path = StatePath(Chicken());
        if (!path.empty() && (seen.empty() || seen.back() != path))
            seen.push_back(path);
    }
    // Steps until the chicken's state path starts with the prefix, at most
    // `refreshes` times.
    bool StepUntil(const char* prefix, int refreshes)
    {
        for (int i = 0; i < refreshes; ++i) {
            if (StartsWith(StatePath(Chicken()), prefix))
                return true;
            Step();
        }
        return StartsWith(StatePath(Chicken()), prefix);
    }
    bool Saw(const char* prefix) const
    {
        for (const std::string& path : seen)
            if (StartsWith(path, prefix))
                return true;
        return false;
    }
    int32_t TopState() const
    {
        const Animal* chicken = Chicken();
        const AnimalFsm* machine = chicken && chicken->aiManager ? chicken->aiManager->machine : nullptr;
        const AnimalFsmState* current = machine ? machine->GetCurrentState() : nullptr;
        for (uint32_t i = 0; current && i < machine->GetStateCount(); ++i)
            if (machine->GetState(i) == current)
                return static_cast<int32_t>(i);
        return -1;
    }
};

TEST(AnimalGameTest, TheOwnedChickenAppearsInItsVolumeAndWalksTowardsItsCoop)
{
    AnimalGame run;
    ASSERT_TRUE(run.Start());

    // The sample profile owns a chicken: it is in the world, its behaviour
    // running, placed in its own volume near the coop.
    for (int i = 0; i < 10 && !run.Chicken(); ++i)
        run.Step();
    Animal* chicken = run.Chicken();
    ASSERT_NE(chicken, nullptr);
    ASSERT_NE(chicken->aiManager, nullptr);
    ASSERT_NE(chicken->GetCharacter(), nullptr) << "the chicken's network did not load";
    const QMP::Vector3 home = chicken->GetPhysicsRootPosition();
    EXPECT_NEAR(home.x, 6.0f, 0.5f);
    EXPECT_NEAR(home.z, -0.6f, 0.5f);

    // It comes in first: it faces its coop and sets off towards it, its
    // network walking it over the courtyard floor.
    for (int i = 0; i < 1200; ++i)
        run.Step();
    ASSERT_FALSE(run.seen.empty());
    EXPECT_EQ(run.seen.front().rfind("Entrance/GoToHabitat", 0), 0u) << run.seen.front();
    EXPECT_TRUE(run.Saw("Entrance/GoToHabitat/Go To Target Waypoints/Pace To Target"));
    const QMP::Vector3 now = chicken->GetCharacterPosition();
    EXPECT_GT(Distance(now, home), 0.5f) << "the chicken never walked";
    EXPECT_NEAR(now.y, 0.0f, 0.05f) << "the chicken walks on the floor";
    EXPECT_NEAR(chicken->GetPhysicsRootPosition().x, now.x, 0.01f) << "its body follows its pose";
}

} // namespace animalgame
