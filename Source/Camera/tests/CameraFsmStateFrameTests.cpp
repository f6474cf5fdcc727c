/*
 * Checks which child state the main camera's frame state picks for a given game situation. Tests
 * write fields of the game view, run frames with Step and compare the current child's name. Frame
 * Default is the hub: activities leave from it and fall back to it when their fields are cleared.
 * The last test skips the transitions and updates one child directly to read the framer's speed
 * limits.
 */
#include "AI/CameraFsmStateFrame.h"

#include "MainCameraFixture.h"

namespace {

using View = CameraGameView;

class FrameChildTest : public MainCameraTest {
protected:
    // The two steps bring the machine to the frame state with its default child. A failed ASSERT
    // here keeps the test body from running, so no test starts from another state.
    void SetUp() override
    {
        MainCameraTest::SetUp();
        Step(2);
        ASSERT_EQ(CurrentIndex(), MainCameraFsm::kFrame);
        ASSERT_EQ(CurrentChild(), "Frame Default");
    }
    // Changes all three walking signals together, so no test steps with only some of them set.
    void Walk(bool on)
    {
        game.moveState = on ? 1 : View::kMoveArrived;
        game.markerActive = on;
        game.combinedFlags.set(View::kFlagLocomotion, on);
    }
};

TEST_F(FrameChildTest, TheFirstMatchingTransitionOfFrameDefaultWins)
{
    // The first two rows set a minigame and a routine that each have a child of their own, so only
    // the order of the transitions decides. The other rows set a single cause.
    struct Case {
        const char* name;
        int32_t minigame;
        int32_t routine;
        const char* expected;
    } cases[] = {
        {"deflect before fighting", MinigameType::kMinigameDeflect, RoutineKind::kHitDynamicObject, "MinigameDeflect"},
        {"trampoline before skating", MinigameType::kMinigameTrampoline, RoutineKind::kSkating, "MinigameTrampoline"},
        {"dummy", MinigameType::kMinigameDummy, 0, "MinigameDummy"},
        {"punch bag", MinigameType::kMinigamePunchbag, 0, "MinigamePunchBag"},
        {"fighting", 0, RoutineKind::kHitDynamicObject, "RoutineFighting"},
        {"investigating", 0, RoutineKind::kInvestigate, "RoutineInvestigate"},
        {"skating", 0, RoutineKind::kSkating, "RoutineSkating"},
    };
    for (const Case& c : cases) {
        game.minigameType = c.minigame;
        game.routineKind = c.routine;
        Step();
        EXPECT_EQ(CurrentChild(), c.expected) << c.name;
        // The activity ends: back to Frame Default in the same frame.
        game.minigameType = 0;
        game.routineKind = 0;
        // This step also readies the next row, which relies on starting from Frame Default.
        Step();
        EXPECT_EQ(CurrentChild(), "Frame Default") << c.name;
    }
}

TEST_F(FrameChildTest, NavigationIsFramedOnlyWhileWalkingWithoutAMinigame)
{
    // Both causes are present from the start, and the minigame must win over the walk.
    game.minigameType = MinigameType::kMinigameDeflect;
    Walk(true);
    Step();
    EXPECT_EQ(CurrentChild(), "MinigameDeflect");
    game.minigameType = 0;
    Step();
    // Ending the minigame leads back to Frame Default first, so the walk gets a second step to
    // take over.
    Step();
    EXPECT_EQ(CurrentChild(), "NavigationPlayer");
    // A minigame starts while the walk goes on: left at once. (The
    // trampoline's stage takes over only on the next frame.)
    game.minigameType = MinigameType::kMinigameTrampoline;
    Step();
    EXPECT_NE(CurrentChild(), "NavigationPlayer");
    game.minigameType = 0;
    Step(2);
    EXPECT_EQ(CurrentChild(), "NavigationPlayer");
    Walk(false);
    Step();
    EXPECT_EQ(CurrentChild(), "Frame Default");
}

TEST_F(FrameChildTest, SleepingFramesNothingUntilSleepingAndEntranceAreBothClear)
{
    game.primaryFlags.set(View::kFlagSleepingIdle);
    Step();
    EXPECT_EQ(CurrentChild(), "Nothing");
    // Set before the sleeping flag is cleared, so no step ever sees both flags clear; the three
    // steps that follow show that the entrance flag alone holds the state.
    game.primaryFlags.set(View::kFlagEntrance);
    game.primaryFlags.reset(View::kFlagSleepingIdle);
    Step(3);
    EXPECT_EQ(CurrentChild(), "Nothing");
    game.primaryFlags.reset(View::kFlagEntrance);
    Step();
    EXPECT_EQ(CurrentChild(), "Frame Default");
    EXPECT_FALSE(Framer().targets.IsEmpty());
}

TEST_F(FrameChildTest, FrameDefaultCatchesUpWithAFallingCharacterDriftingSidewaysForOneFrame)
{
    // The first row meets every condition; each later row breaks exactly one of them and must
    // leave the framer at its usual limits.
    struct Case {
        const char* name;
        bool falling;
        float distance;
        float sideways;
        float dt;
        bool caughtUp;
    } cases[] = {
        {"falling, drifting", true, 1.0f, 2.0f, kFrame, true},
        {"not falling", false, 1.0f, 2.0f, kFrame, false},
        {"falling near the ground", true, 0.5f, 2.0f, kFrame, false},
        {"falling, not drifting", true, 1.0f, 0.0f, kFrame, false},
        {"no time passes", true, 1.0f, 2.0f, 0.0f, false},
    };
    for (const Case& c : cases) {
        game.primaryFlags.set(View::kFlagFreefall, c.falling);
        game.freefallDistance = c.distance;
        // The camera looks along -z from x = 1.5: moving in -x leaves its
        // centre plane.
        game.characterPosition = Vector4(1.0f, 0, 0, 1);
        game.characterVelocity = Vector4(-c.sideways, 0, 0, 0);
        // Calling Update directly lets a row pass a dt of zero and keeps transitions from changing
        // the child in between.
        Main().GetState(MainCameraFsm::kFrame)->child->GetState(0)->Update(c.dt);
        if (c.caughtUp) {
            EXPECT_NEAR(Framer().maxSpeed, c.sideways, 1e-4f) << c.name;
            // Enough to reach the drift speed from rest within one frame: a drift of 2 with a dt
            // of 0.1 would need 20.
            EXPECT_NEAR(Framer().acceleration, c.sideways / c.dt, 1e-2f) << c.name;
        } else {
            // The second row runs right after the catch-up, so finding 5 and 3 here also proves
            // that the raised limits do not outlast their frame.
            EXPECT_EQ(Framer().maxSpeed, 5.0f) << c.name;
            EXPECT_EQ(Framer().acceleration, 3.0f) << c.name;
        }
    }
}

} // namespace
