/*
 * Runs the photo-bomb state in a two-state machine over a test world whose camera state and
 * position are plain fields, so a test moves the camera by writing them. Each machine test
 * requests a state, steps with Update and reads what was left behind, such as camera requests, the
 * chicken's position or offered stories. The offset formula is checked on its own through a static
 * call. The last test steps nothing and evaluates the rules of one transition while the world's
 * fields change.
 */
#include "AI/AnimalFsm.h"
#include "AI/AnimalFsmStates.h"
#include "AI/AnimalPhotoBombState.h"
#include "AnimalTestKit.h"
#include "Chicken/AI/ChickenAiManager.h"
#include "Chicken/AI/ChickenFsm.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace {

TEST(AnimalPhotoBomb, TheOffsetSitsAroundTheViewCentreAndIsZeroWithoutAnAspect)
{
    // At angle 0 the sideways offset lies wholly along x: 0.6 + 0.25 = 0.85, with the aspect of
    // 1.5 playing no part. The depth is 0.25 / atan(0.5), about 0.539.
    const QMP::Vector3 at0 = AnimalFsmStatePhotoBombAnimation::CameraOffset(0.0f, 0.25f, 0.6f, 1.0f, 1.5f);
    EXPECT_FLOAT_EQ(at0.x, 0.85f);
    EXPECT_FLOAT_EQ(at0.y, 0.0f);
    EXPECT_FLOAT_EQ(at0.z, 0.25f / std::atan(0.5f));
    // A quarter turn moves the offset onto y, where 0.25 is divided by the aspect: 0.6 + 0.25 /
    // 1.25 = 0.8. The x check has a tolerance because a float pi/2 is not exact.
    const QMP::Vector3 up = AnimalFsmStatePhotoBombAnimation::CameraOffset(static_cast<float>(M_PI / 2), 0.25f, 0.6f,
                                                                           1.0f, 1.25f);
    EXPECT_NEAR(up.x, 0.0f, 1e-6f);
    EXPECT_FLOAT_EQ(up.y, 0.6f + 0.25f / 1.25f);
    for (const float aspect : {0.0f, -1.0f}) {
        const QMP::Vector3 none = AnimalFsmStatePhotoBombAnimation::CameraOffset(1.0f, 0.25f, 0.6f, 1.0f, aspect);
        EXPECT_EQ(none.x, 0.0f);
        EXPECT_EQ(none.y, 0.0f);
        EXPECT_EQ(none.z, 0.0f);
    }
}

class AnimalPhotoBombTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        animal.world = &world;
        world.animals = {&animal};
        world.hasCamera = true;
        world.cameraState = 1;
        world.cameraPosition = QMP::Vector3(0.0f, 2.0f, -5.0f);
        manager = new TestAiManager(&animal);
        fsm = AnimalFsm::Create("Top", &animal);
        fsm->SetStateCount(2);
        bomb = AnimalFsmStatePhotoBombAnimation::Create("PhotoBomb", fsm, MakeRequest(30, 1, 2), 0.25f, 0.6f);
        fsm->AddState(0, bomb);
        // Gives the machine somewhere to go, so a test can leave the photo bomb and check what
        // happens on the way out.
        fsm->AddState(1, AnimalFsmStates::CreatePlainState("Elsewhere", fsm));
    }
    void TearDown() override
    {
        // The machine and manager go first; the animal and world they were built on are members
        // and outlive TearDown.
        fsm->Destroy();
        manager->Destroy();
    }

    TestAnimal animal;
    TestWorld world;
    TestAiManager* manager = nullptr;
    AnimalFsm* fsm = nullptr;
    AnimalFsmStatePhotoBombAnimation* bomb = nullptr;
};

// The camera is held; the chicken jumps in front of it, keeps its place in
// the picture as the camera moves, and at the end the camera rests.
TEST_F(AnimalPhotoBombTest, TheChickenJumpsInFrontOfTheHeldCameraAndFollowsIt)
{
    fsm->RequestState(0, 1);
    fsm->Update(0.1f);
    EXPECT_EQ(world.cameraRequests, std::vector<std::string>{"11!"});
    EXPECT_FALSE(animal.draggable);
    const float distance = std::hypot(animal.characterPosition.x - 0.0f, animal.characterPosition.y - 2.0f);
    EXPECT_NEAR(animal.characterPosition.z, -5.0f + 0.25f / std::atan(0.5f), 1e-4f) << "in front of the lens";
    EXPECT_GT(distance, 0.0f);
    const QMP::Vector3 before = animal.characterPosition;
    world.cameraPosition = QMP::Vector3(1.0f, 2.0f, -5.0f);
    fsm->Update(0.1f);
    // The camera moved 1 along x, so the chicken must too: the offset chosen on entry is kept, not
    // picked anew.
    EXPECT_NEAR(animal.characterPosition.x, before.x + 1.0f, 1e-5f);
    fsm->RequestState(1, 1);
    fsm->Update(0.1f);
    EXPECT_EQ(world.cameraRequests, (std::vector<std::string>{"11!", "5"}));
    EXPECT_TRUE(animal.draggable);
}

// A camera moved on sends the chicken off as a body and is left alone.
TEST_F(AnimalPhotoBombTest, ACameraMovedOffThePhotoBombSendsTheChickenPhysicalAndQueuesNoPause)
{
    fsm->RequestState(0, 1);
    fsm->Update(0.1f);
    world.cameraState = 3;
    fsm->Update(0.1f);
    EXPECT_EQ(manager->physicalRequests, 1) << "the chicken drops out of the picture";
    fsm->RequestState(1, 1);
    fsm->Update(0.1f);
    EXPECT_EQ(world.cameraRequests, std::vector<std::string>{"11!"}) << "no pause for a camera moved on";
}

// The story is offered once, at the marked moment only.
TEST_F(AnimalPhotoBombTest, TheStoryIsOfferedOnceAtItsMomentOnly)
{
    fsm->RequestState(0, 1);
    fsm->Update(0.1f);
    const int32_t moment = bomb->storyMoment;
    ASSERT_GE(moment, 0);
    ASSERT_LT(moment, 5);
    // Each event is wrong in one half: the first has the right id with another moment, the second
    // the right moment with another id. The modulo keeps the wrong moment within 0 to 4, so 4
    // becomes 0.
    animal.sampledEvents = {{70, (moment + 1) % 5}, {63, moment}};
    fsm->Update(0.1f);
    EXPECT_EQ(world.storiesOffered, 0);
    animal.sampledEvents = {{70, moment}};
    // The matching event stays in place for both steps, so a second offer would show as a count of
    // 2.
    fsm->Update(0.1f);
    fsm->Update(0.1f);
    EXPECT_EQ(world.storiesOffered, 1);
}

// While a minigame runs the chicken's deed is always the fly attempt.
TEST(ChickenDeed, WithAMinigameRunningTheDeedIsTheFlyAttempt)
{
    TestAnimal chicken("Chicken");
    TestWorld world;
    chicken.world = &world;
    world.animals = {&chicken};
    world.hasCamera = true;
    world.cameraState = 1;
    world.viewClass = 1;
    ChickenAiManager* manager = ChickenAiManager::Create(&chicken, ChickenAiManager::Settings());
    AnimalFsm* fsm = AnimalFsm::Create("Scratch", &chicken);
    fsm->SetStateCount(1);
    auto* deed = new ChickenFsmStatePerformRandomDeed(fsm);
    deed->Initialise();
    fsm->AddState(0, deed);
    FsmStateTransition* toBomb = nullptr;
    // Finds the transition by its target's name, as its index is not fixed here.
    for (uint32_t i = 0; i < deed->child->GetTransitionCount(); ++i)
        if (static_cast<AnimalFsmState*>(deed->child->GetTransition(i)->to)->GetName() == std::string("PerformPhotoBomb"))
            toBomb = deed->child->GetTransition(i);
    ASSERT_NE(toBomb, nullptr);
    EXPECT_TRUE(toBomb->AllRulesPass()) << "no minigame, camera playing, chicken out of view";
    // Each condition is broken alone and put back before the next, so every refusal has a single
    // cause.
    world.minigame = 3;
    EXPECT_FALSE(toBomb->AllRulesPass());
    world.minigame = 0;
    world.viewClass = 2;
    EXPECT_FALSE(toBomb->AllRulesPass()) << "in the picture";
    world.viewClass = 1;
    world.cameraState = 4;
    EXPECT_FALSE(toBomb->AllRulesPass());
    fsm->Destroy();
    manager->Destroy();
}

} // namespace
