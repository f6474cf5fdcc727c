/*
 * Plays the sneeze and yoga routines update by update against a faked world. A test puts flags
 * into world.main to stand for what the animation reports, calls CallUpdate, then reads the
 * routine's state number and the requests, go-tos and events that were recorded. Flags are set
 * before the update meant to see them, so the order of the lines is part of each test. The last
 * fixture goes through the director instead, and checks that eleven routines each return to Idle
 * when no flag ever answers them.
 */
#include "FakeRoutineServices.h"
#include "Routine_Sneeze.h"
#include "RoutineSteps.h"

using namespace routine_test;
using namespace RoutineSteps;

namespace {

class SneezeTest : public RoutineWorld {
protected:
    // Turned to +z and waiting to sneeze (state 1).
    Routine_Sneeze& Turned()
    {
        world.forward = QMP::Vector3(1.0f, 0.0f, 0.0f, 0.0f);
        world.position = QMP::Vector3(2.0f, 0.0f, -1.0f, 1.0f);
        Routine_Sneeze& sneeze = Start<Routine_Sneeze>(RoutineKind::kSneeze);
        sneeze.CallUpdate(0.1f); // GoTo
        sneeze.CallUpdate(0.1f); // arrived, turned
        return sneeze;
    }
};

TEST_F(SneezeTest, TurnsOnTheSpotToFacePlusZThenSneezesAndEnds)
{
    Routine_Sneeze& sneeze = Turned();
    ASSERT_EQ(world.goTos.size(), 1u);
    EXPECT_FLOAT_EQ(world.goTos[0].first.x, 2.0f);
    EXPECT_FLOAT_EQ(world.goTos[0].first.z, -1.0f);
    EXPECT_FLOAT_EQ(world.goTos[0].second.z, 1.0f);
    EXPECT_EQ(world.goToFlags[0], 0u);
    EXPECT_EQ(sneeze.GetState(), 1);
    EXPECT_EQ(world.navStops, 0);
    EXPECT_TRUE(sneeze.HasStarted());

    // From here each update takes one step: the idle flags bring the Sneeze request, kSneeze
    // showing moves to state 2, kIdleIdle moves to 3, then come 4 and done. No Stop is requested,
    // as the routine waits for the animation to end by itself.
    world.main = {Flag::kIdle, Flag::kIdleIdle};
    sneeze.CallUpdate(0.1f);
    EXPECT_EQ(world.Count("Sneeze"), 1);
    world.main = {Flag::kSneeze};
    sneeze.CallUpdate(0.1f);
    EXPECT_EQ(sneeze.GetState(), 2);
    world.main = {Flag::kIdleIdle};
    sneeze.CallUpdate(0.1f);
    EXPECT_EQ(sneeze.GetState(), 3);
    sneeze.CallUpdate(0.1f);
    EXPECT_EQ(sneeze.GetState(), 4);
    EXPECT_EQ(world.Count("Stop"), 0);
    sneeze.CallUpdate(0.1f);
    EXPECT_TRUE(sneeze.IsDone());
    sneeze.Deactivate();
    EXPECT_TRUE(world.live.empty());
    EXPECT_EQ(world.interests.size(), 1u);
    EXPECT_EQ(world.interests[0].first, kInterestNone);
}

// The gesture handler acts at once, without an update, and keeps no memory of an earlier tap: two
// taps give two SneezeFail requests and two failed events.
TEST_F(SneezeTest, AHeadTapWhileSneezingSpoilsItEachTimeAndEndsNothing)
{
    Routine_Sneeze& sneeze = Turned();
    world.main = {Flag::kSneeze};
    sneeze.CallUpdate(0.1f);
    ASSERT_EQ(sneeze.GetState(), 2);
    world.headHit = true;
    EXPECT_TRUE(sneeze.HandlesGesture(1));
    EXPECT_TRUE(sneeze.HandlesGesture(1));
    EXPECT_EQ(world.Count("SneezeFail"), 2);
    EXPECT_EQ(CountPosted(kEventFailed, RoutineKind::kSneeze), 2);
    // Without SNEEZE in the main set the tap does nothing.
    world.main = {Flag::kTickle};
    EXPECT_TRUE(sneeze.HandlesGesture(1));
    EXPECT_EQ(world.Count("SneezeFail"), 2);
    EXPECT_EQ(sneeze.GetState(), 2);
    EXPECT_FALSE(sneeze.IsStopRequested());
}

TEST_F(SneezeTest, AHeadTapEndsItOnlyWhileTurning)
{
    world.headHit = true;
    {
        Routine_Sneeze& sneeze = Start<Routine_Sneeze>(RoutineKind::kSneeze);
        world.arrive = false;
        sneeze.CallUpdate(0.1f);
        // During the turn a tap jumps straight to state 4 and halts the navigator, but it does so
        // without raising the stop request.
        EXPECT_TRUE(sneeze.HandlesGesture(3));
        EXPECT_EQ(sneeze.GetState(), 4);
        EXPECT_EQ(world.navStops, 1);
        EXPECT_FALSE(sneeze.IsStopRequested());
        sneeze.Deactivate();
    }
    world.arrive = true;
    Routine_Sneeze& sneeze = Turned();
    for (const int32_t state : {1, 3}) {
        if (state == 3) {
            world.main = {Flag::kSneeze};
            sneeze.CallUpdate(0.1f);
            // kIdleIdle is enough to leave state 2 even with kSneeze still up. Afterwards kSneeze
            // alone is put back, so that the absence of SneezeFail comes from state 3 and not from
            // a missing flag.
            world.main = {Flag::kIdleIdle, Flag::kSneeze};
            sneeze.CallUpdate(0.1f);
            world.main = {Flag::kSneeze};
        }
        ASSERT_EQ(sneeze.GetState(), state);
        EXPECT_TRUE(sneeze.HandlesGesture(3));
        EXPECT_EQ(sneeze.GetState(), state);
        EXPECT_EQ(world.Count("SneezeFail"), 0);
    }
    // A miss is handled too, and changes nothing.
    world.headHit = false;
    EXPECT_TRUE(sneeze.HandlesGesture(3));
    EXPECT_TRUE(Events().empty());
}

TEST_F(SneezeTest, ThroughTheDirectorAStopDuringTheTurnEndsItAtOnce)
{
    world.arrive = false;
    director.RequestSneeze();
    director.Update(0.1f);
    director.Update(0.1f);
    ASSERT_EQ(director.GetCurrentRoutineKind(), RoutineKind::kSneeze);
    director.RequestYoga();
    director.Update(0.1f);
    director.Update(0.1f);
    EXPECT_EQ(director.GetCurrentRoutineKind(), RoutineKind::kYoga);
    EXPECT_EQ(world.Count("Sneeze"), 0);
    EXPECT_TRUE(world.live.empty());
}

class YogaTest : public RoutineWorld {};

TEST_F(YogaTest, LastsFifteenToThirtySecondsThenStops)
{
    struct Case {
        float draw;
        float seconds;
    };
    // The draw spreads the length linearly over 15 to 30 seconds: 0.5 gives 15 + 0.5 * 15 = 22.5.
    // It is queued before Start because the duration is already fixed when Start returns.
    for (const Case c : {Case{0.0f, 15.0f}, Case{1.0f, 30.0f}, Case{0.5f, 22.5f}}) {
        world.draws = {c.draw};
        world.requests.clear();
        Routine_Yoga& yoga = Start<Routine_Yoga>(RoutineKind::kYoga);
        EXPECT_FLOAT_EQ(yoga.GetDuration(), c.seconds);
        world.main = {Flag::kIdle};
        yoga.CallUpdate(0.1f);
        EXPECT_EQ(world.Count("DoRoutine"), 1);
        EXPECT_FLOAT_EQ(world.parameters["ControlParameters|RoutineType"], 9.0f);
        world.main = {Flag::kYoga};
        yoga.CallUpdate(0.1f);
        ASSERT_EQ(yoga.GetState(), 1);
        int32_t frames = 0;
        while (yoga.GetState() == 1 && frames < 1000) {
            yoga.CallUpdate(0.5f);
            ++frames;
        }
        // Half-second steps give 30, 60 and 45 frames for 15, 30 and 22.5 seconds. The 1e-4 taken
        // off before rounding up keeps a tiny float excess from adding a frame.
        EXPECT_EQ(frames, static_cast<int32_t>(std::ceil(c.seconds / 0.5f - 1e-4f)));
        yoga.CallUpdate(0.1f);
        EXPECT_EQ(world.Count("Stop"), 1);
        world.main = {Flag::kIdle};
        yoga.CallUpdate(0.1f);
        yoga.CallUpdate(0.1f);
        EXPECT_TRUE(yoga.IsDone());
        yoga.Deactivate();
    }
}

// RequestStop comes before the first update, so although kIdle is showing no DoRoutine goes out,
// and with nothing begun there is no animation to Stop.
TEST_F(YogaTest, AStopBeforeItStartsEndsAtOnceWithoutStop)
{
    Routine_Yoga& yoga = Start<Routine_Yoga>(RoutineKind::kYoga);
    world.main = {Flag::kIdle};
    yoga.RequestStop();
    yoga.CallUpdate(0.1f);
    EXPECT_TRUE(yoga.IsDone());
    EXPECT_EQ(world.Count("Stop"), 0);
    EXPECT_EQ(world.Count("DoRoutine"), 0);
}

TEST_F(YogaTest, AStopDuringYogaStopsItOnTheNextUpdatesAndLeavingTheAnimationEndsIt)
{
    Routine_Yoga& yoga = Start<Routine_Yoga>(RoutineKind::kYoga);
    world.main = {Flag::kYoga};
    yoga.CallUpdate(0.1f);
    yoga.RequestStop();
    yoga.CallUpdate(0.1f);
    EXPECT_EQ(yoga.GetState(), 2);
    yoga.CallUpdate(0.1f);
    EXPECT_EQ(world.Count("Stop"), 1);
    yoga.Deactivate();

    // Dropped out of the yoga animation some other way: done.
    Routine_Yoga& again = Start<Routine_Yoga>(RoutineKind::kYoga);
    world.main = {Flag::kYoga};
    again.CallUpdate(0.1f);
    world.main.clear();
    again.CallUpdate(0.1f);
    EXPECT_EQ(again.GetState(), 3);
    again.CallUpdate(0.1f);
    EXPECT_TRUE(again.IsDone());
}

} // namespace

namespace {

// A network that never takes a routine's animation up (no flag ever shows)
// does not keep the character in the routine: each gives up after its
// patience and the director returns to Idle.
class StartPatienceTest : public routine_test::RoutineWorld {};

TEST_F(StartPatienceTest, EveryRoutineGivesUpOnANetworkThatNeverAnswers)
{
    using Request = void (*)(AIDirector&);
    struct Case {
        int32_t kind;
        Request request;
    };
    // Static, so that the lambdas can name it without a capture; a capturing lambda would not
    // convert to the plain function pointer in Case.
    static const QMP::Vector3 kForward(0.0f, 0.0f, 1.0f);
    const Case cases[] = {
        {RoutineKind::kSneeze, [](AIDirector& d) { d.RequestSneeze(); }},
        {RoutineKind::kYoga, [](AIDirector& d) { d.RequestYoga(); }},
        {RoutineKind::kMeditate, [](AIDirector& d) { d.RequestMeditate(QMP::Vector3(), kForward); }},
        {RoutineKind::kPressups, [](AIDirector& d) { d.RequestPressups(QMP::Vector3(), kForward); }},
        {RoutineKind::kOpenFloorTraining, [](AIDirector& d) { d.RequestOpenFloorTraining(); }},
        {RoutineKind::kScrubFloor, [](AIDirector& d) { d.RequestScrubFloor(QMP::Vector3(), kForward); }},
        {RoutineKind::kHighFive, [](AIDirector& d) { d.RequestHighFive(); }},
        {RoutineKind::kTapScreen, [](AIDirector& d) { d.RequestTapScreen(); }},
        {RoutineKind::kSleep, [](AIDirector& d) { d.RequestSleep(kForward); }},
        {RoutineKind::kBackflip, [](AIDirector& d) { d.RequestBackflip(QMP::Vector3(), kForward); }},
        {RoutineKind::kCustomBehaviour, [](AIDirector& d) { d.RequestCustomBehaviour(); }},
    };
    director.Update(0.1f);
    for (const Case& c : cases) {
        world.navState = -1;
        world.position = QMP::Vector3(0.0f, 0.0f, 0.0f, 1.0f);
        world.forward = QMP::Vector3(0.0f, 0.0f, 1.0f, 0.0f);
        c.request(director);
        bool ran = false;
        int32_t frames = 0;
        for (; frames < 200; ++frames) {
            director.Update(0.1f);
            // The director may still be in Idle on the first updates, so Idle counts as the end
            // only after the wanted routine has been current once.
            ran = ran || director.GetCurrentRoutineKind() == c.kind;
            if (ran && director.GetCurrentRoutineKind() == RoutineKind::kIdle)
                break;
        }
        EXPECT_TRUE(ran) << c.kind;
        // At 0.1 s an update, 46 to 59 frames put the return to Idle at roughly 4.6 to 6 seconds.
        // A routine that never gives up runs to 200 and fails here; one that quits early fails the
        // next check.
        EXPECT_LT(frames, 60) << c.kind;
        EXPECT_GT(frames, 45) << c.kind;
        EXPECT_EQ(director.GetCurrentRoutineKind(), RoutineKind::kIdle) << c.kind;
    }
}

} // namespace
