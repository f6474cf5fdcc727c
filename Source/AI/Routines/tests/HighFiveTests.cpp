/*
 * Drives the high five and tap screen routines through a faked world and checks what they ask of
 * it. A test scripts the world's fields (network flags, random draws, camera spot, balloons),
 * advances the routine by hand with CallUpdate, then reads back the recorded requests, go-tos,
 * pulses and awards. No animation plays, so a flag set between two updates stands in for the
 * network having moved on, and its place among the updates matters. Raised brings a high five to
 * its waiting state, where several tests take over.
 */
#include "FakeRoutineServices.h"
#include "Routine_HighFive.h"
#include "RoutineSteps.h"

using namespace routine_test;
using namespace RoutineSteps;

namespace {

class HighFiveTest : public RoutineWorld {
protected:
    // Walked before the camera and holding up the left hand (state 2).
    Routine_HighFive& Raised()
    {
        Routine_HighFive& five = Start<Routine_HighFive>(RoutineKind::kHighFive);
        five.CallUpdate(0.1f);
        five.CallUpdate(0.1f);
        five.CallUpdate(0.1f);
        // The pose shows in the union flags first and in the main flags only after the next
        // update, as while a transition blends in. The left idle pose in the main set is what
        // makes hand 0 the raised one.
        world.unionOnly = {Flag::kHighFive};
        five.CallUpdate(0.1f);
        world.unionOnly.clear();
        world.main = {Flag::kHighFive, Flag::kHighFivePoseIdleLeft};
        return five;
    }
};

TEST_F(HighFiveTest, TheCountGrowsWithTheLevelAndNeverPassesItsMaximum)
{
    struct Case {
        int32_t level; // -1: no profile
        int32_t max;
    };
    // No profile counts as the lowest level. The maximum is still 1 at level 4, reaches 2 at level
    // 10 and stays at 7 from level 40 to 90.
    for (const Case c : {Case{-1, 1}, Case{1, 1}, Case{4, 1}, Case{10, 2}, Case{40, 7}, Case{90, 7}}) {
        EXPECT_EQ(Routine_HighFive::MaxHighFives(c.level, c.level >= 0), c.max) << c.level;
        // A draw of exactly 1.0 is the edge case: it must give the maximum itself, not one more. A
        // draw of 0 must still give one high five.
        for (const float r : {0.0f, 0.5f, 0.999f, 1.0f}) {
            world.playerLevel = c.level;
            world.draws = {r, 0.0f};
            Routine_HighFive& five = Start<Routine_HighFive>(RoutineKind::kHighFive);
            EXPECT_GE(five.GetHighFiveCount(), 1);
            EXPECT_LE(five.GetHighFiveCount(), c.max) << c.level << " " << r;
            if (r == 1.0f)
            {
                EXPECT_EQ(five.GetHighFiveCount(), c.max);
            }
            five.Deactivate();
        }
    }
    EXPECT_TRUE(world.Called("detach balloons"));
}

TEST_F(HighFiveTest, WalksBeforeTheCameraThenPulsesAsksForAttentionAndGivesUp)
{
    const QMP::Vector3 spot(0.5f, 0.0f, 3.0f, 1.0f);
    world.cameraSpot = &spot;
    Routine_HighFive& five = Raised();
    ASSERT_EQ(world.goTos.size(), 1u);
    EXPECT_FLOAT_EQ(world.goTos[0].first.z, 3.0f);
    EXPECT_EQ(world.goToFlags[0], kMoveWalkToSpot);
    EXPECT_FLOAT_EQ(world.cameraDepths[0], director.GetPlacement().distance[TumboPositioning::kHighFiveZ]);
    EXPECT_EQ(world.Count("StartHighFive"), 1);
    ASSERT_EQ(five.GetState(), 2);
    // Nothing runs while it asks for attention.
    world.unionOnly = {Flag::kHighFiveGetAttention};
    // These 25 s are longer than the whole 15 s wait, so the 60 frames counted below also prove
    // that the wait's own clock stood still here.
    for (int32_t i = 0; i < 50; ++i)
        five.CallUpdate(0.5f);
    EXPECT_TRUE(world.pulses.empty());
    world.unionOnly.clear();
    int32_t frames = 0;
    std::vector<int32_t> attentionAt, pulseAt;
    // The frame limit keeps a wait that never ends from hanging the test.
    while (five.GetState() == 2 && frames < 1000) {
        const int32_t before = world.Count("HighFiveGetAttention");
        const size_t pulses = world.pulses.size();
        five.CallUpdate(0.25f);
        ++frames;
        if (world.Count("HighFiveGetAttention") > before)
            attentionAt.push_back(frames);
        if (world.pulses.size() > pulses)
            pulseAt.push_back(frames);
    }
    EXPECT_EQ(frames, 60); // 15 s
    EXPECT_EQ(attentionAt, std::vector<int32_t>({12, 24, 36, 48, 60}));
    // The first pulse comes after 2 s (8 frames of 0.25 s), then one every 3 s, each 1 s ahead of
    // the next call for attention in the list above.
    EXPECT_EQ(pulseAt, std::vector<int32_t>({8, 20, 32, 44, 56}));
    EXPECT_NEAR(world.pulses[0].x, world.hands[0].x - 0.2f, 1e-6f);
    EXPECT_TRUE(Posted(kEventFailed, RoutineKind::kHighFive));
    five.CallUpdate(0.1f);
    EXPECT_EQ(world.Count("SadReaction"), 1);
    // Giving up is a chain led by flags: the sad reaction must show and the network return to the
    // high five before the hand is lowered, and only standing idle ends the routine.
    world.main = {Flag::kEmotionReaction};
    five.CallUpdate(0.1f);
    world.main = {Flag::kHighFive};
    five.CallUpdate(0.1f);
    EXPECT_EQ(world.Count("StopHighFive"), 1);
    world.main = {Flag::kIdleIdle};
    five.CallUpdate(0.1f);
    five.CallUpdate(0.1f);
    EXPECT_TRUE(five.IsDone());
}

TEST_F(HighFiveTest, OnlyATapOnTheRaisedHandCountsAndTheLastOnePosts107)
{
    world.playerLevel = 40;
    world.draws = {1.0f, 0.0f}; // seven high fives, pose mode 0
    Routine_HighFive& five = Raised();
    ASSERT_EQ(five.GetHighFiveCount(), 7);
    // The right hand is not up: no count. The flag is gone after the update.
    Routine_HighFive::SetHandHit(1);
    five.CallUpdate(0.1f);
    EXPECT_EQ(five.GetHighFivesDone(), 0);
    EXPECT_FALSE(Routine_HighFive::IsHandHit(1));
    // A flag set before the wait never counts later.
    Routine_HighFive::SetHandHit(0);
    // The same update length as for the right hand, but hand 0 matches the pose that is up, so
    // this hit counts and brings its event, sound and award.
    five.CallUpdate(0.1f);
    EXPECT_EQ(five.GetHighFivesDone(), 1);
    EXPECT_EQ(CountPosted(kEventHighFiveGiven, -1), 1);
    EXPECT_EQ(world.Count("HighFiveNext"), 1);
    EXPECT_TRUE(world.Called("audio HiFive"));
    ASSERT_EQ(world.awards.size(), 1u);
    EXPECT_NEAR(world.awards[0].y, world.hands[0].y + 0.2f, 1e-6f);
    // Both poses up: either hand counts.
    world.main.insert(Flag::kHighFivePoseIdleRight);
    // Hits alternate 0, 1, 0, 1, 0, 1. With the one already counted they make seven, the drawn
    // count, so the last of them ends the wait with success.
    for (int32_t i = 0; i < 6; ++i) {
        Routine_HighFive::SetHandHit(i % 2);
        five.CallUpdate(0.1f);
    }
    EXPECT_EQ(five.GetHighFivesDone(), 7);
    EXPECT_TRUE(five.HasSucceeded());
    EXPECT_EQ(five.GetState(), 3);
    EXPECT_TRUE(Posted(kEventSucceeded, RoutineKind::kHighFive));
    EXPECT_EQ(world.awards.size(), 7u);
    five.CallUpdate(0.1f);
    EXPECT_EQ(world.Count("HappyReaction"), 1);
}

TEST_F(HighFiveTest, ThePoseLostEndsTheWaitAndAStopWhileWaitingLowersTheHand)
{
    Routine_HighFive& five = Raised();
    // An idle state as the network's destination means that the pose is being left, although the
    // main flags still show it.
    world.destination = {Flag::kIdleIdle};
    five.CallUpdate(0.1f);
    EXPECT_EQ(five.GetState(), 4);
    five.Deactivate();
    // Left in place, the idle destination would end the second wait as it did the first.
    world.destination.clear();
    Routine_HighFive& again = Raised();
    // No update follows: the request to lower the hand and the change of state happen inside
    // RequestStop itself.
    again.RequestStop();
    EXPECT_EQ(world.Count("StopHighFive"), 1);
    EXPECT_EQ(again.GetState(), 4);
}

TEST_F(HighFiveTest, TheQuestHookAsksOnlyWhileIdleRuns)
{
    world.questRoutine = RoutineKind::kHighFive;
    AIRoutine* five = director.GetRoutine(RoutineKind::kHighFive);
    // Before the director's first update Idle isn't the current routine, so the quest's wish is
    // passed over; the same call after that update stacks the high five.
    five->CallBackgroundUpdate(0.1f);
    EXPECT_FALSE(director.IsRoutineStacked(RoutineKind::kHighFive));
    director.Update(0.1f);
    ASSERT_EQ(director.GetCurrentRoutineKind(), RoutineKind::kIdle);
    five->CallBackgroundUpdate(0.1f);
    EXPECT_TRUE(director.IsRoutineStacked(RoutineKind::kHighFive));
}

class TapScreenTest : public RoutineWorld {};

TEST_F(TapScreenTest, ASpotBeyondTheFourthWallIsPulledBackInFrontOfIt)
{
    struct Case {
        bool spotFound;
        float wall;
        float z;
    };
    // With the wall at 5 the spot's z of 6 becomes 4.75, that is 0.25 in front of the wall. The
    // fallback of 7.5 is held back in the same way: a wall at 7 gives 6.75.
    const QMP::Vector3 spot(1.0f, 0.0f, 6.0f, 1.0f);
    // Without a spot: the camera (z 10) less 2.5.
    for (const Case c : {Case{true, 100.0f, 6.0f}, Case{true, 5.0f, 4.75f}, Case{false, 100.0f, 7.5f},
                         Case{false, 7.0f, 6.75f}}) {
        world.cameraSpot = c.spotFound ? &spot : nullptr;
        world.fourthWall = c.wall;
        world.goTos.clear();
        world.navState = -1;
        Routine_TapScreen& tap = Start<Routine_TapScreen>(RoutineKind::kTapScreen);
        tap.CallUpdate(0.1f);
        ASSERT_EQ(world.goTos.size(), 1u);
        EXPECT_FLOAT_EQ(world.goTos[0].first.z, c.z);
        EXPECT_FLOAT_EQ(world.goTos[0].first.y, 0.0f);
        tap.Deactivate();
    }
}

TEST_F(TapScreenTest, TapsUntilTheAnimationEndsAndABalloonStopsTheWalk)
{
    Routine_TapScreen& tap = Start<Routine_TapScreen>(RoutineKind::kTapScreen);
    tap.CallUpdate(0.1f);
    tap.CallUpdate(0.1f);
    ASSERT_EQ(tap.GetState(), 1);
    tap.CallUpdate(0.1f);
    EXPECT_EQ(world.Count("TapScreen"), 1);
    world.unionOnly = {Flag::kTappingScreen};
    tap.CallUpdate(0.1f);
    tap.RequestStop(); // the tapping plays out
    tap.CallUpdate(0.1f);
    EXPECT_EQ(tap.GetState(), 2);
    world.unionOnly.clear();
    tap.CallUpdate(0.1f);
    tap.CallUpdate(0.1f);
    EXPECT_TRUE(tap.IsDone());
    tap.Deactivate();

    // Without arrival the routine stays in its walk, the phase in which a tied balloon makes it
    // request its own stop. It is done one update later.
    world.arrive = false;
    Routine_TapScreen& again = Start<Routine_TapScreen>(RoutineKind::kTapScreen);
    again.CallUpdate(0.1f);
    world.balloons = 1;
    again.CallUpdate(0.1f);
    EXPECT_TRUE(again.IsStopRequested());
    again.CallUpdate(0.1f);
    EXPECT_TRUE(again.IsDone());
}

} // namespace
