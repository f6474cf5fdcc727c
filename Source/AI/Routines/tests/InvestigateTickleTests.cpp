/*
 * Checks four routines: investigating an object or animal, being tickled, the backflip and the
 * custom behaviour. Most checks start one routine directly, step it with CallUpdate and change the
 * fake world's flags, positions and draws in between; a few let the director run it. The world
 * records go-tos, requests, events and calls, and these records are what the tests compare. The
 * tickling tests add a fake character, because that routine also looks at how the body lies and
 * moves.
 */
#include "FakeRoutineCharacter.h"
#include "FakeRoutineServices.h"
#include "Routine_BeingTickled.h"
#include "Routine_Investigate.h"
#include "RoutineSteps.h"

#include "Character/Tumbo/Tumbo.h"

using namespace routine_test;
using namespace RoutineSteps;

namespace {

// Objects are only compared and looked up by address here.
DynamicObject* Object(int32_t i)
{
    // Static storage gives the same index the same address in every call, and different indices
    // different ones. Valid indices are 0 to 7; the pointer must not be dereferenced.
    static char storage[8];
    return reinterpret_cast<DynamicObject*>(&storage[i]);
}

class InvestigateTest : public RoutineWorld {
protected:
    // Gives the routine without starting it, so objects can be listed before it is activated and
    // picks its target.
    Routine_Investigate& Routine() { return Get<Routine_Investigate>(RoutineKind::kInvestigate); }
};

TEST_F(InvestigateTest, TheNearestBallGunWinsAndIsAskedToFire)
{
    world.position = QMP::Vector3(0.0f, 0.0f, 0.0f, 1.0f);
    world.objectPositions[Object(0)] = QMP::Vector3(5.0f, 0.0f, 0.0f, 1.0f);
    // In the plane the distances are 5, 2 and about 4.24, so this one wins. With its height of 9
    // included it would be about 9.2 away and come last.
    world.objectPositions[Object(1)] = QMP::Vector3(0.0f, 9.0f, -2.0f, 1.0f); // high up, near in the plane
    world.objectPositions[Object(2)] = QMP::Vector3(-3.0f, 0.0f, 3.0f, 1.0f);
    for (int32_t i = 0; i < 3; ++i)
        Routine().AddObject(Object(i));
    Routine_Investigate& investigate = Start<Routine_Investigate>(RoutineKind::kInvestigate);
    EXPECT_EQ(investigate.GetTargetObject(), Object(1));
    EXPECT_EQ(investigate.GetInvestigateType(), Routine_Investigate::kListedObject);
    // No update has run yet: the choice of target, the gun's call and the point of interest all
    // belong to the activation.
    EXPECT_TRUE(world.Called("ball gun fire"));
    ASSERT_EQ(world.interests.size(), 1u);
    EXPECT_EQ(world.interests[0], std::make_pair(kInterestDynamicObject, Object(1)));

    // Turning toward it for at least 1.5 s, then the walk to the spot.
    world.sampleTravel[Routine_Investigate::kSampleBallGun] = 0.3f;
    int32_t frames = 0;
    while (investigate.GetState() == 0 && frames < 100) {
        investigate.CallUpdate(0.25f);
        ++frames;
    }
    // Six frames of 0.25 s are the full 1.5 s, so arriving early doesn't cut the turn short.
    EXPECT_EQ(frames, 6);
    EXPECT_FLOAT_EQ(world.goTos[0].second.z, -1.0f);
    investigate.CallUpdate(0.1f);
    ASSERT_EQ(world.goTos.size(), 2u);
    // The stop is 1.0 short of the gun: the sampled travel of 0.3 plus 0.7. The chicken test shows
    // the same margin, with 0.5 of travel and a stop at 1.2.
    EXPECT_NEAR(world.goTos[1].first.z, -2.0f + 1.0f, 1e-5f);
    investigate.CallUpdate(0.1f);
    EXPECT_EQ(investigate.GetState(), 2);
    EXPECT_TRUE(world.live.empty());
    investigate.CallUpdate(0.1f);
    EXPECT_EQ(world.Count("DoRoutine"), 1);
    EXPECT_FLOAT_EQ(world.parameters["ControlParameters|RoutineType"], 6.0f);
    EXPECT_FLOAT_EQ(world.parameters["ControlParameters|InvestigateType"], 2.0f);
    world.unionOnly = {Flag::kInvestigating};
    investigate.CallUpdate(0.1f);
    // The firing event fires the gun on a signed draw above 0.5.
    world.sampledEvent = Routine_Investigate::kFireEvent;
    // The event stays sampled over both updates. The first draw is on the limit and doesn't fire,
    // the second does, hence a count of exactly one.
    world.draws = {0.5f, 0.8f};
    investigate.CallUpdate(0.1f);
    investigate.CallUpdate(0.1f);
    EXPECT_EQ(std::count(world.calls.begin(), world.calls.end(), "ball gun start firing"), 1);
    world.unionOnly.clear();
    investigate.CallUpdate(0.1f);
    investigate.CallUpdate(0.1f);
    EXPECT_TRUE(investigate.IsDone());
}

TEST_F(InvestigateTest, NothingToLookAtEndsAtOnce)
{
    Routine_Investigate& investigate = Start<Routine_Investigate>(RoutineKind::kInvestigate);
    // With no listed object and no animal there is nothing to walk to, and a single update is
    // enough to finish.
    investigate.CallUpdate(0.1f);
    EXPECT_TRUE(investigate.IsDone());
    EXPECT_TRUE(world.goTos.empty());
    EXPECT_TRUE(world.interests.empty());
}

TEST_F(InvestigateTest, TheChickenIsApproachedAlongXAndTheSquirrelOtherwise)
{
    struct Case {
        float draw;
        bool chicken;
        bool squirrel;
        int32_t type;
    };
    // The draw picks an animal first: 0.9 the chicken, 0.4 the squirrel. A missing chicken falls
    // back to the squirrel, but not the other way round, so the last case finds nothing and goes
    // to state 5 at once.
    for (const Case c : {Case{0.9f, true, true, Routine_Investigate::kChicken},
                         Case{0.4f, true, true, Routine_Investigate::kSquirrel},
                         Case{0.9f, false, true, Routine_Investigate::kSquirrel},
                         Case{0.9f, true, false, Routine_Investigate::kChicken},
                         Case{0.4f, true, false, Routine_Investigate::kNone}}) {
        world.animals[RoutineServices::kChicken] = c.chicken ? Object(4) : nullptr;
        world.animals[RoutineServices::kSquirrel] = c.squirrel ? Object(5) : nullptr;
        world.draws = {c.draw};
        Routine_Investigate& investigate = Start<Routine_Investigate>(RoutineKind::kInvestigate);
        EXPECT_EQ(investigate.GetInvestigateType(), c.type);
        EXPECT_EQ(investigate.GetState(), c.type == Routine_Investigate::kNone ? 5 : 0);
        investigate.Deactivate();
    }
    EXPECT_TRUE(world.Called("end 1"));
    EXPECT_TRUE(world.Called("end 0"));

    // The chicken stands ahead and to the left (-x): approach along -x.
    world.animals[RoutineServices::kChicken] = Object(4);
    world.objectPositions[Object(4)] = QMP::Vector3(-2.0f, 0.0f, 3.0f, 1.0f);
    world.sampleTravel[Routine_Investigate::kSampleChicken] = 0.5f;
    world.draws = {0.9f};
    world.goTos.clear();
    world.navState = -1;
    Routine_Investigate& investigate = Start<Routine_Investigate>(RoutineKind::kInvestigate);
    // Ten updates make 2.5 s, enough for the turn; the limit keeps a turn that never ends from
    // hanging the test.
    for (int32_t i = 0; i < 10 && investigate.GetState() == 0; ++i)
        investigate.CallUpdate(0.25f);
    investigate.CallUpdate(0.1f);
    ASSERT_EQ(world.goTos.size(), 2u);
    EXPECT_FLOAT_EQ(world.goTos[1].second.x, -1.0f);
    EXPECT_FLOAT_EQ(world.goTos[1].second.z, 0.0f);
    // The approach direction is (-1, 0, 0), so the goal is 1.2 to the right of the chicken, at x =
    // -0.8, and keeps its z of 3. From this side the animation is mirrored.
    EXPECT_NEAR(world.goTos[1].first.x, -2.0f + 1.2f, 1e-5f);
    EXPECT_FLOAT_EQ(world.goTos[1].first.z, 3.0f);
    EXPECT_FLOAT_EQ(world.parameters["ControlParameters|MirrorInvestigateAnim"], 1.0f);
    investigate.Deactivate();

    // An animal that refuses: done at once.
    world.animalAccepts = false;
    world.draws = {0.9f};
    Routine_Investigate& refused = Start<Routine_Investigate>(RoutineKind::kInvestigate);
    // The refusal is handled during activation: the target is dropped before any update runs.
    EXPECT_EQ(refused.GetState(), 5);
    EXPECT_EQ(refused.GetTargetObject(), nullptr);
}

TEST_F(InvestigateTest, ARemovedTargetStopsTheWalk)
{
    Routine().AddObject(Object(0));
    // Keeps the walk unfinished, so that the object is removed while the routine is on its way
    // there.
    world.arrive = false;
    Routine_Investigate& investigate = Start<Routine_Investigate>(RoutineKind::kInvestigate);
    investigate.CallUpdate(0.1f);
    investigate.OnObjectRemoved(Object(0));
    EXPECT_EQ(investigate.GetTargetObject(), nullptr);
    EXPECT_EQ(investigate.GetState(), 5);
    investigate.Deactivate();
    // The second start finds no target, which shows that the removal also took the object off the
    // routine's list.
    Routine_Investigate& again = Start<Routine_Investigate>(RoutineKind::kInvestigate);
    EXPECT_EQ(again.GetState(), 5);
}

// The tickled body lies still on its back unless a test moves it.
class TickledTest : public RoutineWorld {
protected:
    void SetUp() override
    {
        // Hip and chest are almost level, 0.12 and 0.14 high, and 0.3 apart along the ground: a
        // lying body.
        body.joints[Tumbo::kTrackerHip] = QMP::Vector3(0.0f, 0.12f, 0.0f, 1.0f);
        body.joints[Tumbo::kTrackerSpineHi] = QMP::Vector3(0.0f, 0.14f, 0.3f, 1.0f);
        RoutineCharacter::SetOverride(&body);
    }
    // The override points at a member of this fixture and must be cleared before the fixture is
    // destroyed.
    void TearDown() override { RoutineCharacter::SetOverride(nullptr); }
    FakeRoutineCharacter body;
};

TEST_F(TickledTest, TheGetUpTimeGrowsWithTheLevel)
{
    // The values fit 2 s plus 0.06 s per level: 2.06 at level 1 and 5.0 at level 50, beyond which
    // the time no longer grows.
    EXPECT_FLOAT_EQ(Routine_BeingTickled::GetUpTime(1), 2.06f);
    EXPECT_FLOAT_EQ(Routine_BeingTickled::GetUpTime(50), 5.0f);
    EXPECT_FLOAT_EQ(Routine_BeingTickled::GetUpTime(80), 5.0f);
}

TEST_F(TickledTest, TwoFingersHoldItDownAndReleasingOneLetsItUpTheNextFrame)
{
    world.playerLevel = 1;
    Routine_BeingTickled& tickled = Start<Routine_BeingTickled>(RoutineKind::kBeingTickled);
    EXPECT_TRUE(tickled.IsFlagged());
    world.unionOnly = {Flag::kTickle, Flag::kTickleFallen};
    world.touches = 2;
    // Ten seconds pass, far more than the 2.06 s of level 1, so only the two touches keep it down.
    // The time is already up when one finger lifts, which is why the very next update starts the
    // scramble.
    for (int32_t i = 0; i < 100; ++i)
        tickled.CallUpdate(0.1f);
    EXPECT_EQ(tickled.GetState(), 0);
    // Event 106 with 3 once for the whole tickling, not every frame.
    EXPECT_EQ(CountPosted(kEventStarted, 3), 1);
    world.touches = 1;
    tickled.CallUpdate(0.1f);
    EXPECT_EQ(tickled.GetState(), 4);
    EXPECT_EQ(world.Count("TickleGetUp"), 1);
    EXPECT_FLOAT_EQ(world.parameters["ControlParameters|ScrambleAmount"], 1.0f);
    EXPECT_TRUE(world.Called("state AnimationStates AnimationStates|ScrambleGetUp|ClosestAnim1"));
    EXPECT_TRUE(world.Called("detach balloons"));
    tickled.CallUpdate(0.1f);
    EXPECT_TRUE(tickled.IsDone());
    tickled.Deactivate();
    // Having got up, the tickling isn't a failure when deactivated, and deactivation sets the
    // scramble amount back to 0.
    EXPECT_FALSE(Posted(kEventFailed, 3));
    EXPECT_FLOAT_EQ(world.parameters["ControlParameters|ScrambleAmount"], 0.0f);
}

// Its time up, the tickled body scrambles up once it lies at rest on the
// ground: not while it still sinks (the scramble's keyframes took a body in
// mid-fall and it fell out of the scramble), nor while it sits up.
TEST_F(TickledTest, TheScrambleWaitsForTheBodyToLieAtRest)
{
    // Each refused case differs from the first in one thing only: the sinking body lies flat but
    // moves down at 0.4, and the sitting one is still but has its chest 0.28 above the hip.
    const struct {
        const char* name;
        QMP::Vector3 hipVelocity;
        QMP::Vector3 chest;
        bool scrambles;
    } cases[] = {
        {"lying still", QMP::Vector3(0.0f, 0.0f, 0.0f, 0.0f), QMP::Vector3(0.0f, 0.14f, 0.3f, 1.0f), true},
        {"sinking", QMP::Vector3(0.0f, -0.4f, 0.1f, 0.0f), QMP::Vector3(0.0f, 0.14f, 0.3f, 1.0f), false},
        {"sitting up", QMP::Vector3(0.0f, 0.0f, 0.0f, 0.0f), QMP::Vector3(0.0f, 0.4f, 0.1f, 1.0f), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        world.calls.clear();
        world.requests.clear();
        world.playerLevel = 1;
        body.hipVelocity = c.hipVelocity;
        body.joints[Tumbo::kTrackerSpineHi] = c.chest;
        Routine_BeingTickled& tickled = Start<Routine_BeingTickled>(RoutineKind::kBeingTickled);
        world.unionOnly = {Flag::kTickle, Flag::kTickleFallen};
        // Three seconds are past the 2.06 s of level 1, so the time is up in all cases and only
        // the body decides.
        for (int32_t i = 0; i < 30; ++i)
            tickled.CallUpdate(0.1f);
        EXPECT_EQ(tickled.GetState() == 4, c.scrambles);
        EXPECT_EQ(world.Count("TickleGetUp"), c.scrambles ? 1 : 0);
        tickled.Deactivate();
    }
}

TEST_F(TickledTest, ItGetsUpAfterItsTimeAndTheStoryNeedsThePlayersConsent)
{
    for (const bool consent : {false, true}) {
        world.calls.clear();
        world.sharing = consent;
        world.playerLevel = 50;
        Routine_BeingTickled& tickled = Start<Routine_BeingTickled>(RoutineKind::kBeingTickled);
        world.unionOnly = {Flag::kTickleFallen};
        int32_t frames = 0;
        while (tickled.GetState() == 0 && frames < 1000) {
            tickled.CallUpdate(0.25f);
            ++frames;
        }
        // Consent has no effect on the time, which is the same 20 frames of 0.25 s in both runs;
        // it decides only whether the story is shared.
        EXPECT_EQ(frames, 20); // 5 s
        EXPECT_EQ(world.Called("story 15"), consent);
        tickled.Deactivate();
    }
}

TEST_F(TickledTest, RunningOffPanicsAndACutShortTicklingPosts108)
{
    Routine_BeingTickled& tickled = Start<Routine_BeingTickled>(RoutineKind::kBeingTickled);
    tickled.CallUpdate(0.1f);
    EXPECT_EQ(tickled.GetState(), 0);
    // Getting up while jogging ends the tickling without any wait for time or touches. It counts
    // as a success with one award, and Panic is stacked to run next.
    world.unionOnly = {Flag::kJogging, Flag::kTickleGetUp};
    tickled.CallUpdate(0.1f);
    EXPECT_EQ(tickled.GetState(), 4);
    EXPECT_TRUE(director.IsRoutineStacked(RoutineKind::kPanic));
    EXPECT_TRUE(Posted(kEventSucceeded, 3));
    EXPECT_EQ(world.Count("TickleGetUp"), 1);
    EXPECT_EQ(world.awards.size(), 1u);
    tickled.Deactivate();

    Routine_BeingTickled& again = Start<Routine_BeingTickled>(RoutineKind::kBeingTickled);
    // Deactivated before any update, the tickling never came to its end, so the failure event is
    // posted; interactions are enabled again on this path too.
    again.Deactivate();
    EXPECT_TRUE(Posted(kEventFailed, 3));
    EXPECT_TRUE(world.Called("enable interactions"));
}

class BackflipTest : public RoutineWorld {};

TEST_F(BackflipTest, OutsideTheTempleItEndsInItsFirstUpdate)
{
    world.level = "Courtyard";
    // The request goes through the director, which needs these two updates to run the backflip and
    // fall back to Idle. The empty go-to list shows that not even the walk was begun.
    director.RequestBackflip(QMP::Vector3(2, 0, 2), QMP::Vector3(0, 0, 1));
    director.Update(0.1f);
    director.Update(0.1f);
    EXPECT_EQ(director.GetCurrentRoutineKind(), RoutineKind::kIdle);
    EXPECT_TRUE(world.goTos.empty());
}

TEST_F(BackflipTest, WalksFlipsAndABalloonTiedDuringTheWalkStopsIt)
{
    // Start activates the routine directly, so the request that normally carries the position and
    // direction is handed over here first.
    director.GetRoutine(RoutineKind::kBackflip)->Prepare([] {
        RoutineRequest request;
        request.position = QMP::Vector3(2.0f, 0.0f, 2.0f, 1.0f);
        request.direction = QMP::Vector3(0.0f, 0.0f, 1.0f, 1.0f);
        return request;
    }());
    Routine_Backflip& flip = Start<Routine_Backflip>(RoutineKind::kBackflip);
    flip.CallUpdate(0.1f);
    EXPECT_EQ(world.goToFlags[0], kMoveFixedWalk);
    flip.CallUpdate(0.1f);
    ASSERT_EQ(flip.GetState(), 1);
    flip.CallUpdate(0.1f);
    // The whole list is compared, so an extra request or a swapped order fails as well as a
    // missing one.
    EXPECT_EQ(world.requests, std::vector<std::string>({"Backflip", "Stop"}));
    world.unionOnly = {Flag::kBackflip};
    flip.CallUpdate(0.1f);
    world.unionOnly.clear();
    flip.CallUpdate(0.1f);
    flip.CallUpdate(0.1f);
    EXPECT_TRUE(flip.IsDone());
    flip.Deactivate();
    EXPECT_TRUE(world.live.empty());

    world.arrive = false;
    world.navState = -1;
    Routine_Backflip& again = Start<Routine_Backflip>(RoutineKind::kBackflip);
    again.CallUpdate(0.1f);
    // The balloon appears in mid-walk. The update that notices it only requests the stop; the one
    // after finds the routine done.
    world.balloons = 1;
    again.CallUpdate(0.1f);
    EXPECT_TRUE(again.IsStopRequested());
    EXPECT_EQ(world.navState, -1);
    again.CallUpdate(0.1f);
    EXPECT_TRUE(again.IsDone());
}

class CustomBehaviourTest : public RoutineWorld {};

TEST_F(CustomBehaviourTest, HoldsTheDirectorUntilTheCharacterIsIdleAgain)
{
    AIRoutine& custom = *director.GetRoutine(RoutineKind::kCustomBehaviour);
    custom.Activate();
    custom.CallUpdate(0.1f);
    EXPECT_EQ(world.Count("StartCustomBehaviour"), 1);
    world.main = {Flag::kCustomBehaviour};
    custom.CallUpdate(0.1f);
    // Idle alone may still be on the way back from the behaviour. The routine holds on until the
    // network also shows kIdleIdle.
    world.main = {Flag::kIdle};
    custom.CallUpdate(0.1f);
    EXPECT_FALSE(custom.IsDone());
    world.main = {Flag::kIdle, Flag::kIdleIdle};
    custom.CallUpdate(0.1f);
    EXPECT_TRUE(custom.IsDone());
    EXPECT_TRUE(custom.HasStarted());
}

} // namespace
