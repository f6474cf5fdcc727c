/*
 * Leads the meditation, press-up, open floor training and floor scrubbing routines through walk,
 * start, loop and stop by changing what the scripted network shows between updates. Arrived()
 * covers the request and the walk, so most tests begin in kStart; each then shows the number that
 * the routine waits for and checks the request or parameter it answers with. Random choices come
 * from world.draws, which has to be filled before the routine is started. The routines end once
 * the network shows that the exercise is over, so tests finish by changing the numbers again.
 */
#include "FakeRoutineServices.h"
#include "Routine_Exercise.h"
#include "Routine_ScrubFloor.h"
#include "RoutineSteps.h"

#include "TavJSON.h"

#include <cstring>

using namespace routine_test;
using namespace RoutineSteps;

namespace {

class ExerciseTest : public RoutineWorld {
protected:
    // Requested at a spot, walked there (two updates), now starting.
    template <typename T> T& Arrived(int32_t kind)
    {
        const QMP::Vector3 spot(3.0f, 0.0f, 1.0f);
        const QMP::Vector3 facing(1.0f, 0.0f, 0.0f);
        RoutineRequest request;
        request.position = QMP::Vector3(spot.x, spot.y, spot.z, 1.0f);
        request.direction = QMP::Vector3(facing.x, facing.y, facing.z, 1.0f);
        // Prepare has to come before Start, so that the activated routine already knows the spot
        // and facing it should walk to.
        director.GetRoutine(kind)->Prepare(request);
        T& routine = Start<T>(kind);
        routine.CallUpdate(0.1f);
        routine.CallUpdate(0.1f);
        return routine;
    }
};

// HeightAt takes the time left, not the time passed: 15 is the start and 0 the end. The rise and
// the sinking last 2.25 s each, so 1.125 s into the rise, or 1.125 s before the end, the height is
// 0.5.
TEST_F(ExerciseTest, MeditateRisesBobsFourTimesAndSinks)
{
    // Rising over the first 15 % of the 15 s.
    EXPECT_FLOAT_EQ(Routine_Meditate::HeightAt(15.0f), 0.0f);
    EXPECT_NEAR(Routine_Meditate::HeightAt(15.0f - 1.125f), 0.5f, 1e-5f);
    EXPECT_FLOAT_EQ(Routine_Meditate::HeightAt(0.85f * 15.0f), 1.0f);
    // Sinking over the last 15 %.
    EXPECT_FLOAT_EQ(Routine_Meditate::HeightAt(0.15f * 15.0f - 1e-4f) > 0.99f, true);
    EXPECT_NEAR(Routine_Meditate::HeightAt(1.125f), 0.5f, 1e-5f);
    EXPECT_FLOAT_EQ(Routine_Meditate::HeightAt(0.0f), 0.0f);
    // Between, four bobs from 1.0 down to 0.5 and back.
    int32_t lows = 0;
    // The scan begins at the top of the rise with the height about to drop, hence 1.0 and falling.
    float previous = 1.0f;
    bool falling = true;
    // Walks from 12.75 s down to 2.25 s left. A low is counted at the first sample that rises
    // after a fall, so previous is then the lowest sample of that bob and has to be close to 0.5.
    for (float t = 0.85f * 15.0f; t >= 0.15f * 15.0f; t -= 0.01f) {
        const float h = Routine_Meditate::HeightAt(t);
        EXPECT_GE(h, 0.5f - 1e-5f);
        EXPECT_LE(h, 1.0f + 1e-5f);
        if (falling && h > previous) {
            ++lows;
            EXPECT_LT(previous, 0.51f);
        }
        falling = h <= previous;
        previous = h;
    }
    EXPECT_EQ(lows, 4);
}

TEST_F(ExerciseTest, MeditateRunsItsFifteenSecondsThroughTheNetwork)
{
    auto& meditate = Arrived<Routine_Meditate>(RoutineKind::kMeditate);
    ASSERT_EQ(meditate.GetState(), Routine_Exercise::kStart);
    EXPECT_EQ(world.goToFlags[0], 0u);
    // The idle number tells the routine that the character stands ready, and it answers with
    // DoRoutine and its routine type.
    world.main = {Flag::kIdle};
    meditate.CallUpdate(0.1f);
    EXPECT_EQ(world.Count("DoRoutine"), 1);
    EXPECT_FLOAT_EQ(world.parameters["ControlParameters|RoutineType"], 4.0f);
    world.main = {Flag::kMeditateIdle};
    meditate.CallUpdate(0.1f);
    ASSERT_EQ(meditate.GetState(), Routine_Exercise::kLoop);
    int32_t frames = 0;
    while (meditate.GetState() == Routine_Exercise::kLoop && frames < 1000) {
        // A step of 0.25 s has an exact float value, so 15 s take exactly 60 updates and the count
        // can be compared without a tolerance.
        meditate.CallUpdate(0.25f);
        ++frames;
    }
    EXPECT_EQ(frames, 60);
    meditate.CallUpdate(0.1f);
    EXPECT_EQ(world.Count("Stop"), 1);
    world.main = {Flag::kIdle};
    meditate.CallUpdate(0.1f);
    meditate.CallUpdate(0.1f);
    EXPECT_TRUE(meditate.IsDone());
    meditate.Deactivate();
    EXPECT_TRUE(world.live.empty());
}

TEST_F(ExerciseTest, MeditateFailsInOneActivationOfFourOnlyHighUp)
{
    // The limit is exclusive: a first draw of 0.2 may fall, one of 0.25 does not. The second draw
    // is multiplied by the 15 s to give the time left at which the fall is due.
    struct Case {
        float chance;
        float at;
        bool fails;
    };
    // The second draw places the fall: at 0.5 (7.5 s left) the character is
    // bobbing, at 0.9 (13.5 s left) still rising below 95 % (the fall waits
    // for the height), at 0.05 sinking low: no fall.
    for (const Case c : {Case{0.1f, 0.5f, true}, Case{0.25f, 0.5f, false}, Case{0.2f, 0.9f, true},
                         Case{0.2f, 0.05f, false}}) {
        world.draws = {c.chance, c.at};
        world.requests.clear();
        auto& meditate = Arrived<Routine_Meditate>(RoutineKind::kMeditate);
        // Showing the hover directly takes the routine from kStart to kLoop without passing
        // through the idle and DoRoutine first.
        world.main = {Flag::kMeditateIdle};
        meditate.CallUpdate(0.1f);
        bool lowFail = false;
        // 160 updates of 0.1 s make 16 s, enough to outlast the 15 s of meditation when no fall
        // comes.
        for (int32_t i = 0; i < 160 && meditate.GetState() == Routine_Exercise::kLoop; ++i) {
            // A grown request list means that this very update asked for something, so the height
            // parameter read next is the one that went with the request.
            const size_t before = world.requests.size();
            meditate.CallUpdate(0.1f);
            if (world.requests.size() > before && world.parameters["ControlParameters|MeditateHeight"] < 0.95f)
                lowFail = true;
        }
        EXPECT_EQ(world.Count("MeditateFail") > 0, c.fails) << c.chance << " " << c.at;
        EXPECT_FALSE(lowFail);
        meditate.Deactivate();
    }
}

// The fall crashes out of the hover once, whichever way the network takes
// the character afterwards: down to its idle, where the meditation is over,
// or back into the hover, where it sits out its time without falling again;
// either way the routine ends standing idle.
TEST_F(ExerciseTest, MeditateFallsOnceAndEndsWhereverTheCrashLeavesTheCharacter)
{
    for (const bool backToTheHover : {false, true}) {
        SCOPED_TRACE(backToTheHover ? "back to the hover" : "down to the idle");
        world.draws = {0.1f, 0.5f}; // a fall with 7.5 s left
        // The requests of the earlier pass would otherwise be counted with this one's, and the
        // checks for exactly one fall would fail.
        world.requests.clear();
        auto& meditate = Arrived<Routine_Meditate>(RoutineKind::kMeditate);
        world.main = {Flag::kMeditateIdle};
        meditate.CallUpdate(0.1f);
        for (int32_t i = 0; i < 160 && world.Count("MeditateFail") == 0; ++i)
            meditate.CallUpdate(0.1f);
        ASSERT_EQ(world.Count("MeditateFail"), 1);
        // The crash plays: neither the hover nor the idle shows.
        world.main = {};
        // Three seconds with neither number showing: the routine has to wait through this without
        // ending or asking for a second fall.
        for (int32_t i = 0; i < 30; ++i)
            meditate.CallUpdate(0.1f);
        if (backToTheHover) {
            world.main = {Flag::kMeditateIdle};
            // Twenty seconds is well beyond the 7.5 s left at the fall, so the time runs out
            // inside this loop and Stop is requested.
            for (int32_t i = 0; i < 200 && world.Count("Stop") == 0; ++i)
                meditate.CallUpdate(0.1f);
            EXPECT_EQ(world.Count("MeditateFail"), 1);
            EXPECT_GE(world.Count("Stop"), 1);
        }
        world.main = {Flag::kIdle};
        meditate.CallUpdate(0.1f);
        meditate.CallUpdate(0.1f);
        EXPECT_TRUE(meditate.IsDone());
        EXPECT_EQ(world.Count("MeditateFail"), 1);
        if (!backToTheHover) {
            EXPECT_EQ(world.Count("Stop"), 0); // nothing to stop: the crash ended the meditation
        }
        meditate.Deactivate();
    }
}

// Started without a prepared spot, in a level other than the fixture's own. The routine has to
// finish before it asks for a walk or registers an interest.
TEST_F(ExerciseTest, MeditateOutsideTheTempleEndsInItsFirstUpdate)
{
    world.level = "Courtyard";
    auto& meditate = Start<Routine_Meditate>(RoutineKind::kMeditate);
    meditate.CallUpdate(0.1f);
    EXPECT_TRUE(meditate.IsDone());
    EXPECT_TRUE(world.goTos.empty());
    EXPECT_TRUE(world.interests.empty());
}

TEST_F(ExerciseTest, PressupEnergyFallsForTwentySecondsAndTheNetworkFollowsAFifthOfTheWay)
{
    // A first draw of 0.9 means no failure in this run, which GetFailAt reports as -1, a level the
    // energy cannot fall below.
    world.draws = {0.9f};
    auto& pressups = Arrived<Routine_Pressups>(RoutineKind::kPressups);
    EXPECT_EQ(world.goToFlags[0], 2u);
    EXPECT_GE(world.navStops, 2); // at activation and on arrival
    pressups.CallUpdate(0.1f);
    EXPECT_EQ(world.Count("StartPressup"), 1);
    world.unionOnly = {Flag::kPressup};
    pressups.CallUpdate(0.1f);
    ASSERT_EQ(pressups.GetState(), Routine_Exercise::kLoop);
    // For press-ups the time left is the energy, running from 1 to 0, and not a number of seconds.
    // It loses 0.05 a second, hence the 20 s.
    EXPECT_FLOAT_EQ(pressups.GetTimeLeft(), 1.0f);
    EXPECT_FLOAT_EQ(pressups.GetFailAt(), -1.0f);
    world.parameters["ControlParameters|PressupEnergy"] = 0.0f;
    pressups.CallUpdate(1.0f);
    EXPECT_NEAR(pressups.GetTimeLeft(), 0.95f, 1e-6f);
    // The parameter moves a fifth of the way to the energy after the energy has dropped: 0 + 0.2 *
    // 0.95 = 0.19. The next step aims at 0.9 and starts from 0.19.
    EXPECT_NEAR(world.parameters["ControlParameters|PressupEnergy"], 0.19f, 1e-6f);
    pressups.CallUpdate(1.0f);
    EXPECT_NEAR(world.parameters["ControlParameters|PressupEnergy"], 0.19f + 0.2f * (0.9f - 0.19f), 1e-5f);
    // Starts at two for the one-second updates already made above.
    int32_t seconds = 2;
    while (pressups.GetState() == Routine_Exercise::kLoop && seconds < 100) {
        pressups.CallUpdate(1.0f);
        ++seconds;
    }
    EXPECT_EQ(seconds, 20);
    EXPECT_EQ(world.Count("FailPressup"), 0);
    world.main = {Flag::kPressup};
    pressups.CallUpdate(0.1f);
    EXPECT_EQ(world.Count("StopPressup"), 1);
    // The press-up number has to be gone from both lists before the routine regards the exercise
    // as over.
    world.main.clear();
    world.unionOnly.clear();
    pressups.CallUpdate(0.1f);
    pressups.CallUpdate(0.1f);
    EXPECT_TRUE(pressups.IsDone());
}

TEST_F(ExerciseTest, PressupsFailBelowTheirLevelAndABalloonStopsThem)
{
    // The first draw chooses a failure, the second sets its level, so the press-ups fail once the
    // energy is below 0.5.
    world.draws = {0.1f, 0.5f};
    auto& pressups = Arrived<Routine_Pressups>(RoutineKind::kPressups);
    world.unionOnly = {Flag::kPressup};
    pressups.CallUpdate(0.1f);
    EXPECT_FLOAT_EQ(pressups.GetFailAt(), 0.5f);
    world.parameters["ControlParameters|PressupEnergy"] = 1.0f;
    pressups.CallUpdate(1.0f);
    EXPECT_EQ(world.Count("FailPressup"), 0);
    // It is the network's parameter that is compared with the level. The routine's own energy is
    // still about 0.945 here, while the parameter moves from 0.3 to about 0.43, below 0.5.
    world.parameters["ControlParameters|PressupEnergy"] = 0.3f;
    pressups.CallUpdate(0.1f);
    EXPECT_EQ(world.Count("FailPressup"), 1);

    // A balloon acts as a stop request within the same update: it empties the energy and cancels
    // the failure level. The change to kStop follows one update later.
    world.balloons = 1;
    pressups.CallUpdate(0.1f);
    EXPECT_TRUE(pressups.IsStopRequested());
    EXPECT_FLOAT_EQ(pressups.GetTimeLeft(), 0.0f);
    EXPECT_FLOAT_EQ(pressups.GetFailAt(), -1.0f);
    pressups.CallUpdate(0.1f);
    EXPECT_EQ(pressups.GetState(), Routine_Exercise::kStop);
}

// A stop asked for after the walk, before the network shows the press-ups,
// is kept: once they show they are stopped, not started on a full energy.
TEST_F(ExerciseTest, AStopWhilePressupsAreStartingStopsThemOnceTheyShow)
{
    world.draws = {0.1f, 0.5f};
    auto& pressups = Arrived<Routine_Pressups>(RoutineKind::kPressups);
    pressups.CallUpdate(0.1f);
    ASSERT_EQ(pressups.GetState(), Routine_Exercise::kStart);
    EXPECT_EQ(world.Count("StartPressup"), 1);
    pressups.RequestStop();
    // The press-ups show after the stop was asked for, so the routine goes from kStart straight to
    // kStop and does not refill the energy.
    world.unionOnly = {Flag::kPressup};
    world.main = {Flag::kPressup};
    pressups.CallUpdate(0.1f);
    EXPECT_EQ(pressups.GetState(), Routine_Exercise::kStop);
    EXPECT_FLOAT_EQ(pressups.GetTimeLeft(), 0.0f);
    EXPECT_FLOAT_EQ(pressups.GetFailAt(), -1.0f);
    pressups.CallUpdate(0.1f);
    EXPECT_EQ(world.Count("StopPressup"), 1);
    EXPECT_EQ(world.Count("FailPressup"), 0);
    world.main.clear();
    world.unionOnly.clear();
    pressups.CallUpdate(0.1f);
    pressups.CallUpdate(0.1f);
    EXPECT_TRUE(pressups.IsDone());
}

TEST_F(ExerciseTest, AStopDuringTheWalkEndsAtOnceDuringTheLoopGoesThroughStop)
{
    // Keeps the character from arriving, so the routine is still in kWalk when the stop comes.
    world.arrive = false;
    director.RequestPressups(QMP::Vector3(3, 0, 1), QMP::Vector3(1, 0, 0));
    director.Update(0.1f);
    director.Update(0.1f);
    ASSERT_EQ(director.GetCurrentRoutineKind(), RoutineKind::kPressups);
    ASSERT_EQ(director.GetRoutine(RoutineKind::kPressups)->GetState(), Routine_Exercise::kWalk);
    director.GetRoutine(RoutineKind::kPressups)->RequestStop();
    // Checked with no update in between: a stop during the walk takes effect inside RequestStop,
    // since the network has no exercise to leave. The director changes to the idle routine in its
    // next update.
    EXPECT_EQ(director.GetRoutine(RoutineKind::kPressups)->GetState(), Routine_Exercise::kDone);
    director.Update(0.1f);
    EXPECT_EQ(director.GetCurrentRoutineKind(), RoutineKind::kIdle);
    EXPECT_EQ(world.Count("StartPressup"), 0);

    world.arrive = true;
    auto& training = Start<Routine_OpenFloorTraining>(RoutineKind::kOpenFloorTraining);
    training.CallUpdate(0.1f);
    training.CallUpdate(0.1f);
    world.main = {Flag::kOpenFloorTrainingIdle};
    training.CallUpdate(0.1f);
    ASSERT_EQ(training.GetState(), Routine_Exercise::kLoop);
    // In the loop the request is only noted; the next update moves to kStop, and Stop is sent once
    // the network shows the training number.
    training.RequestStop();
    training.CallUpdate(0.1f);
    EXPECT_EQ(training.GetState(), Routine_Exercise::kStop);
    world.main = {Flag::kOpenFloorTrainingOn};
    training.CallUpdate(0.1f);
    EXPECT_EQ(world.Count("Stop"), 1);
    world.main = {Flag::kIdle};
    training.CallUpdate(0.1f);
    training.CallUpdate(0.1f);
    EXPECT_TRUE(training.IsDone());
}

TEST_F(ExerciseTest, OpenFloorTrainingStaysWhereItStandsFacingPlusZ)
{
    // No request is prepared, so the walk target has to come from the character's current
    // position.
    world.position = QMP::Vector3(-2.0f, 0.0f, 4.0f, 1.0f);
    world.draws = {1.0f};
    auto& training = Start<Routine_OpenFloorTraining>(RoutineKind::kOpenFloorTraining);
    // A draw of 1 gives a training time of 20 s.
    EXPECT_FLOAT_EQ(training.GetTimeLeft(), 20.0f);
    training.CallUpdate(0.1f);
    ASSERT_EQ(world.goTos.size(), 1u);
    EXPECT_FLOAT_EQ(world.goTos[0].first.x, -2.0f);
    EXPECT_FLOAT_EQ(world.goTos[0].first.z, 4.0f);
    EXPECT_FLOAT_EQ(world.goTos[0].second.z, 1.0f);
    training.CallUpdate(0.1f);
    world.main = {Flag::kIdle};
    training.CallUpdate(0.1f);
    EXPECT_FLOAT_EQ(world.parameters["ControlParameters|RoutineType"], 2.0f);
}

TEST_F(ExerciseTest, ScrubFloorTimeComesFromItsDataAndAnythingElseEndsTheScrubbingAtOnce)
{
    // The last three cases are valid JSON without a usable number: a string, a missing key and an
    // array as root. Coming after 7.5, their zeros show that ReadData resets the time rather than
    // keeping the earlier one.
    struct Case {
        const char* json;
        float seconds;
    };
    for (const Case c : {Case{R"({"ScrubFloorTime": 12})", 12.0f}, Case{R"({"ScrubFloorTime": 7.5})", 7.5f},
                         Case{R"({"ScrubFloorTime": "long"})", 0.0f}, Case{R"({"Other": 3})", 0.0f},
                         Case{"[1, 2]", 0.0f}}) {
        TavJSON document;
        ASSERT_TRUE(document.Parse(c.json, std::strlen(c.json)));
        Routine_ScrubFloor::ReadData(document.GetRoot());
        EXPECT_FLOAT_EQ(Routine_ScrubFloor::GetScrubFloorTime(), c.seconds) << c.json;
    }

    // The time is still 0 from the last case above, so the loop ends in its first update: one
    // update enters it, the next one leaves for kStop.
    auto& scrub = Arrived<Routine_ScrubFloor>(RoutineKind::kScrubFloor);
    world.main = {Flag::kIdle};
    scrub.CallUpdate(0.1f);
    EXPECT_FLOAT_EQ(world.parameters["ControlParameters|RoutineType"], 0.0f);
    world.main = {Flag::kScrubFloor};
    scrub.CallUpdate(0.1f);
    scrub.CallUpdate(0.1f);
    EXPECT_EQ(scrub.GetState(), Routine_Exercise::kStop);
    // Deactivated in the middle of the stop, without waiting for the idle. Both drop calls have to
    // be made on this path as well.
    scrub.Deactivate();
    EXPECT_TRUE(world.Called("drop 0"));
    EXPECT_TRUE(world.Called("drop 1"));
}

} // namespace
