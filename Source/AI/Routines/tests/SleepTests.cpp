/*
 * Takes Routine_Sleep from the walk to the bed through tiring, lying down and sleeping to waking,
 * and checks what it asks of the animation network and the services at each stage. The tests play
 * the network's part: they set world.main and world.source, call an update, and read the state,
 * the counted requests and the recorded calls. SleepTest::Asleep() makes the whole way to state 4
 * for tests that begin asleep. Variations, interval and sleep time are static in the routine, so
 * they outlast a test unless cleared or set again.
 */
#include "FakeRoutineServices.h"
#include "Routine_Sleep.h"
#include "RoutineSteps.h"

#include "TavDictionary.h"
#include "TavJSON.h"

#include <cstring>

using namespace routine_test;
using namespace RoutineSteps;

namespace {

void ReadSleepData(const char* json)
{
    TavJSON document;
    // A failed assertion leaves this helper but not the test that called it; the old data would
    // then stay in use, with the failure recorded.
    ASSERT_TRUE(document.Parse(json, std::strlen(json)));
    // The data is static, so the earlier variations are dropped before the new ones are read.
    Routine_Sleep::ClearData();
    Routine_Sleep::ReadData(document.GetRoot());
}

class SleepTest : public RoutineWorld {
protected:
    // Clears the static data so that one test's variations do not reach the next.
    ~SleepTest() override { Routine_Sleep::ClearData(); }

    // At the bed, tired, lying down and asleep (state 4).
    Routine_Sleep& Asleep()
    {
        // Some tests fall asleep twice. Old requests would spoil the exact counts below, and old
        // states could move the routine on too early.
        world.requests.clear();
        world.main.clear();
        world.navState = -1;
        // The bed has to be handed over before the start, since the walk takes its goal from the
        // request.
        director.GetRoutine(RoutineKind::kSleep)->Prepare(Bed());
        Routine_Sleep& sleep = Start<Routine_Sleep>(RoutineKind::kSleep);
        sleep.CallUpdate(0.1f);
        sleep.CallUpdate(0.1f);
        EXPECT_EQ(sleep.GetState(), 1);
        world.main = {Flag::kIdle};
        sleep.CallUpdate(0.1f);
        EXPECT_EQ(world.Count("TiredVariant"), 1);
        // A tired idle given as the source of a transition means that it is ending. It is shown
        // for one update, which is enough to move on to state 3; the request to lie down follows
        // an update later.
        world.source = {Flag::kTiredIdle};
        sleep.CallUpdate(0.1f);
        world.source.clear();
        EXPECT_EQ(sleep.GetState(), 3);
        sleep.CallUpdate(0.1f);
        EXPECT_EQ(world.Count("DoRoutine"), 1);
        EXPECT_FLOAT_EQ(world.parameters["ControlParameters|RoutineType"], 3.0f);
        // State 4 is entered when the network reports the sleeping idle, not when the lying down
        // is requested.
        world.main = {Flag::kSleepingIdle};
        sleep.CallUpdate(0.1f);
        EXPECT_EQ(sleep.GetState(), 4);
        return sleep;
    }
    static RoutineRequest Bed()
    {
        RoutineRequest request;
        request.position = QMP::Vector3(-3.0f, 0.0f, 2.0f, 1.0f);
        request.direction = QMP::Vector3(0.0f, 0.0f, -1.0f, 1.0f);
        return request;
    }
    // Seconds asleep at each "IdleVariant", with the index written.
    std::vector<std::pair<float, float>> Animations(Routine_Sleep& sleep, float seconds)
    {
        std::vector<std::pair<float, float>> out;
        // Counts whole steps of 0.1 s instead of adding up floats, so the times do not drift.
        // Adding 0.5 rounds to the nearest step: 66 s gives 660 updates.
        for (int32_t i = 1; i <= static_cast<int32_t>(seconds * 10.0f + 0.5f); ++i) {
            const int32_t before = world.Count("IdleVariant");
            sleep.CallUpdate(0.1f);
            // Comparing the count around one update ties the request to its step, and the index is
            // read before a later request can overwrite it.
            if (world.Count("IdleVariant") > before)
                out.emplace_back(static_cast<float>(i) / 10.0f, world.parameters["ControlParameters|IdleType"]);
        }
        return out;
    }
};

// The tired idle plays as long as it plays: the network took the request
// up, so it is not asked again and the routine's patience does not run out
// on it; the lying down follows once it ends.
TEST_F(SleepTest, ATiredIdleLongerThanThePatienceStillLeadsToTheLyingDown)
{
    world.navState = -1;
    director.GetRoutine(RoutineKind::kSleep)->Prepare(Bed());
    Routine_Sleep& sleep = Start<Routine_Sleep>(RoutineKind::kSleep);
    sleep.CallUpdate(0.1f);
    sleep.CallUpdate(0.1f);
    ASSERT_EQ(sleep.GetState(), 1);
    // The tired idle is already playing when the routine first sees the idle, so it has no reason
    // to request one; the count of 0 below rests on that.
    world.main = {Flag::kIdle, Flag::kTiredIdle};
    // Runs for twice the patience, long enough for a limit that wrongly kept counting to end the
    // routine.
    for (float t = 0.0f; t < 2.0f * kStartPatience; t += 0.5f)
        sleep.CallUpdate(0.5f);
    EXPECT_EQ(sleep.GetState(), 1);
    // Not asked again while it tires.
    EXPECT_EQ(world.Count("TiredVariant"), 0);
    world.main = {Flag::kIdle};
    world.source = {Flag::kTiredIdle};
    sleep.CallUpdate(0.1f);
    world.source.clear();
    EXPECT_EQ(sleep.GetState(), 3);
    sleep.CallUpdate(0.1f);
    EXPECT_EQ(world.Count("DoRoutine"), 1);
    sleep.Deactivate();
}

// A tired idle that ends without the network reporting its transition's
// source (the state gone from the main set, the idle there): the lying
// down still follows, and the tired idle is not asked for again.
TEST_F(SleepTest, ATiredIdleGoneFromTheMainSetLeadsToTheLyingDown)
{
    world.navState = -1;
    director.GetRoutine(RoutineKind::kSleep)->Prepare(Bed());
    Routine_Sleep& sleep = Start<Routine_Sleep>(RoutineKind::kSleep);
    sleep.CallUpdate(0.1f);
    sleep.CallUpdate(0.1f);
    ASSERT_EQ(sleep.GetState(), 1);
    world.main = {Flag::kIdle};
    sleep.CallUpdate(0.1f);
    EXPECT_EQ(world.Count("TiredVariant"), 1);
    // Idle still, not yet tiring: no lying down.
    sleep.CallUpdate(0.1f);
    EXPECT_EQ(sleep.GetState(), 1);
    world.main = {Flag::kIdle, Flag::kTiredIdle};
    sleep.CallUpdate(0.1f);
    EXPECT_EQ(sleep.GetState(), 1);
    world.main = {Flag::kIdle};
    // The tired idle was there in the previous update and is gone now. Having seen it once is what
    // tells this from the plain idle above, where the routine stayed in state 1.
    sleep.CallUpdate(0.1f);
    EXPECT_EQ(sleep.GetState(), 3);
    sleep.CallUpdate(0.1f);
    EXPECT_EQ(world.Count("DoRoutine"), 1);
    // Up to two requests are allowed, because the routine may ask again while the idle shows no
    // sign of tiring.
    EXPECT_LE(world.Count("TiredVariant"), 2);
    sleep.Deactivate();
}

// A walk to the bed the navigator ends short of it: settled near the bed,
// the Tumbo tires there; anywhere else (no path, no headway) the sleep ends
// with the navigator stopped and nothing asked of the network, rather than
// waiting for an arrival that cannot come.
TEST_F(SleepTest, AWalkEndedShortOfTheBedTiresThereWhenSettledAndEndsTheSleepOtherwise)
{
    for (const bool settled : {true, false}) {
        SCOPED_TRACE(settled);
        world.requests.clear();
        world.navState = -1;
        world.endShort = true;
        world.settled = settled;
        // The counter runs on through both rounds, so the test compares with its value at the
        // start of the round.
        const int32_t stops = world.navStops;
        director.GetRoutine(RoutineKind::kSleep)->Prepare(Bed());
        Routine_Sleep& sleep = Start<Routine_Sleep>(RoutineKind::kSleep);
        sleep.CallUpdate(0.1f);
        sleep.CallUpdate(0.1f);
        if (settled) {
            EXPECT_EQ(sleep.GetState(), 1);
            EXPECT_EQ(world.navStops, stops);
        } else {
            EXPECT_EQ(world.navStops, stops + 1);
            EXPECT_EQ(world.navState, -1);
            // Allows up to three updates to finish but stops at the first that reports done, so
            // the exact number is left open.
            for (int32_t i = 0; i < 3 && !sleep.IsDone(); ++i)
                sleep.CallUpdate(0.1f);
            EXPECT_TRUE(sleep.IsDone());
            EXPECT_EQ(world.Count("TiredVariant"), 0);
            EXPECT_EQ(world.Count("DoRoutine"), 0);
        }
        sleep.Deactivate();
    }
    world.endShort = false;
}

TEST_F(SleepTest, WalksToTheBedLiesDownAndFallingAsleepStartsTheTimerAndTheReward)
{
    ReadSleepData(R"({"SleepVariations": [{"KinetraIndex": 4}, {"KinetraIndex": 7.9}], "TimeBetweenSleepAnimations": 20})");
    // A draw of 0 picks the first variation.
    world.draws = {0.0f};
    Routine_Sleep& sleep = Asleep();
    ASSERT_EQ(world.goTos.size(), 1u);
    EXPECT_FLOAT_EQ(world.goTos[0].first.x, -3.0f);
    EXPECT_EQ(world.goToFlags[0], kMoveWalkToSpot);
    EXPECT_TRUE(world.Called("release balloons"));
    EXPECT_TRUE(world.Called("sleep rewards"));
    EXPECT_TRUE(world.Called("start sleep timer " + std::to_string(Routine_Sleep::GetSleepTime())));
    EXPECT_TRUE(Posted(kEventStarted, RoutineKind::kSleep));
    EXPECT_TRUE(Posted(kEventSucceeded, RoutineKind::kSleep));
    // One entry is live while asleep; the waking test checks that it is gone after the stop.
    EXPECT_EQ(world.live.size(), 1u);
    sleep.CallUpdate(0.1f);
    EXPECT_EQ(world.suppressed, std::vector<uint32_t>({8}));
}

TEST_F(SleepTest, TheFirstAnimationComesFiveSecondsAfterFallingAsleepThenEveryInterval)
{
    ReadSleepData(
        R"({"SleepVariations": [{"KinetraIndex": 4}, {"KinetraIndex": 7.9}, {"KinetraIndex": 9}], "TimeBetweenSleepAnimations": 20})");
    // The index 7.9 is cut to 7, not rounded to 8.
    EXPECT_EQ(Routine_Sleep::GetSleepVariations(), std::vector<int32_t>({4, 7, 9}));
    world.draws = {4.0f}; // 4 modulo 3: the second variation first
    Routine_Sleep& sleep = Asleep();
    // 66 s takes in the fourth animation at 5 + 3 * 20 = 65 s and ends well before a fifth at 85
    // s.
    const auto animations = Animations(sleep, 66.0f);
    ASSERT_EQ(animations.size(), 4u);
    const float at[] = {5.0f, 25.0f, 45.0f, 65.0f};
    // Every variation plays, the last one included, then the cycle restarts.
    const float index[] = {7.0f, 9.0f, 4.0f, 7.0f};
    for (size_t i = 0; i < animations.size(); ++i) {
        // The tolerance is one update of 0.1 s and a little for rounding.
        EXPECT_NEAR(animations[i].first, at[i], 0.11f) << i;
        EXPECT_FLOAT_EQ(animations[i].second, index[i]) << i;
    }
}

TEST_F(SleepTest, OneVariationPlaysEveryTimeAndNonePlaysNothing)
{
    ReadSleepData(R"({"SleepVariations": [{"KinetraIndex": 5}], "TimeBetweenSleepAnimations": 2})");
    // With one variation any draw leads to the same entry: 200 modulo 1 is 0.
    world.draws = {200.0f};
    Routine_Sleep& sleep = Asleep();
    const auto animations = Animations(sleep, 10.0f);
    ASSERT_FALSE(animations.empty());
    for (const auto& animation : animations)
        EXPECT_FLOAT_EQ(animation.second, 5.0f);
    // The sleep is ended before the data is replaced, so the running routine does not lose its
    // variations midway.
    sleep.RequestStop();
    sleep.Deactivate();

    // An empty list must be handled apart, as there is nothing to draw from or take a modulo by;
    // the routine sleeps on without a request.
    ReadSleepData(R"({"SleepVariations": [], "TimeBetweenSleepAnimations": 2})");
    Routine_Sleep& again = Asleep();
    EXPECT_TRUE(Animations(again, 10.0f).empty());
}

TEST_F(SleepTest, WakingWhileTheTimerRunsDestroysItAfterwardsLeavesIt)
{
    for (const float remaining : {100.0f, 0.0f}) {
        // Calls from the first round would otherwise make the timer look destroyed in the second.
        world.calls.clear();
        world.sleepTimer = false;
        Routine_Sleep& sleep = Asleep();
        // Set once the character is asleep, so this is the value found at the stop: 100 s left
        // destroys the timer, 0 leaves it in place.
        world.sleepRemaining = remaining;
        sleep.RequestStop();
        // The state changes within RequestStop itself, while the request to the network is checked
        // after the following update.
        EXPECT_EQ(sleep.GetState(), 5);
        sleep.CallUpdate(0.1f);
        EXPECT_EQ(world.Count("Stop") > 0, true);
        EXPECT_EQ(world.Called("destroy sleep timer"), remaining > 0.0f);
        EXPECT_TRUE(world.live.empty());
        // Waking is complete when the plain idle is back; the routine then has two updates to
        // report done.
        world.main = {Flag::kIdle};
        sleep.CallUpdate(0.1f);
        sleep.CallUpdate(0.1f);
        EXPECT_TRUE(sleep.IsDone());
        sleep.Deactivate();
        world.requests.clear();
    }
}

TEST_F(SleepTest, ARunningTimerIsNotRestartedAndAStopBeforeLyingDownEndsWithoutWaking)
{
    // The timer exists before the character falls asleep, so sleeping must go on with it rather
    // than start the full time again.
    world.sleepTimer = true;
    world.sleepRemaining = 50.0f;
    Routine_Sleep& sleep = Asleep();
    EXPECT_FALSE(world.Called("start sleep timer " + std::to_string(Routine_Sleep::GetSleepTime())));
    sleep.RequestStop();
    sleep.Deactivate();

    // One update stops the routine during the walk, two stop it after the arrival at the bed. Both
    // go straight to state 6, past the waking of state 5, and send no "Stop", as there is no lying
    // down to undo.
    for (const int32_t updates : {1, 2}) {
        world.requests.clear();
        world.main.clear();
        Routine_Sleep& walking = Start<Routine_Sleep>(RoutineKind::kSleep);
        world.arrive = updates == 2;
        for (int32_t i = 0; i < updates; ++i)
            walking.CallUpdate(0.1f);
        walking.RequestStop();
        EXPECT_EQ(walking.GetState(), 6);
        walking.CallUpdate(0.1f);
        EXPECT_TRUE(walking.IsDone());
        EXPECT_EQ(world.Count("Stop"), 0);
        walking.Deactivate();
    }
}

TEST_F(SleepTest, TheRemoteSleepTimeIsClampedToADay)
{
    struct Case {
        bool present;
        int32_t value;
        int32_t seconds;
    };
    // A section without the key keeps the value in use.
    for (const Case c : {Case{true, 3600, 3600}, Case{true, 0, 1}, Case{true, -50, 1}, Case{true, 999999999, 86400},
                         Case{false, 0, 86400}}) {
        TavDictionary dictionary;
        if (c.present)
            dictionary.AddInt(dictionary.GetRoot(), "Sleep Time", c.value);
        // A second key keeps the section from being empty when the sleep time is left out.
        dictionary.AddInt(dictionary.GetRoot(), "Sleep XP", 5);
        Routine_Sleep::ReadMetadata(dictionary.GetRoot());
        EXPECT_EQ(Routine_Sleep::GetSleepTime(), c.seconds) << c.value;
    }
    // A null section is accepted and changes nothing.
    Routine_Sleep::ReadMetadata(nullptr);
    EXPECT_EQ(Routine_Sleep::GetSleepTime(), 86400);
}

TEST_F(SleepTest, TheSleepStoriesNeedThePlayersOwnConsent)
{
    struct Stories : FakeServices {
        void EnableSleepStories(bool on) override { states.push_back(on); }
        std::vector<bool> states;
    };
    Stories stories;
    // Replaces the base fixture's services so that the calls land in stories. That is a local
    // object, so the director must be given world again before the test returns.
    director.SetServices(&stories);
    for (const bool consent : {false, true}) {
        stories.states.clear();
        stories.sharing = consent;
        Routine_Sleep& sleep = Start<Routine_Sleep>(RoutineKind::kSleep);
        sleep.Deactivate();
        // Activation passes the consent on as it is, and Deactivate turns the stories off even if
        // they were never on.
        EXPECT_EQ(stories.states, std::vector<bool>({consent, false}));
    }
    director.SetServices(&world);
}

} // namespace
