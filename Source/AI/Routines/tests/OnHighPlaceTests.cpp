/*
 * Exercises the routine for a character standing on an object, here a crate at the origin, and the
 * sub-states it queues: rest, turn, walk to the edge, jump and follow hotspots. A tap or a recent
 * move request replaces the resting queue with a turn, a walk and a jump, while a tap on the
 * object underfoot leads along its hotspots. Some tests drive the routine frame by frame, others
 * call a sub-state's Enter, Update and Exit directly. The rays meet the boxes in objects.boxes,
 * which are kept apart from the bounds in objects.bounds, so a test that changes one does not
 * change the other.
 */
#include "FakeObjectRoutineWorld.h"
#include "Routine_OnHighPlace.h"
#include "RoutineSteps.h"

#include "AnimationStateFlag.h"

#include <cmath>

using namespace routine_test;

namespace {

// A crate 1.7 m high, 1.01 m square, centred at the origin.
FakeObjectWorld::Box Crate(float height = 1.7f, float half = 0.505f)
{
    // Opposite corners, with the bottom on the floor. The defaults give sides at 0.505 either way
    // and a top at 1.7, the height at which the character is placed.
    return {QMP::Vector3(-half, 0.0f, -half, 1.0f), QMP::Vector3(half, height, half, 1.0f)};
}

// Puts the character on the crate, idle, before the test body runs. Activation is left to the
// tests, since some check what happens before it.
class OnHighPlaceTest : public ObjectRoutineTest {
protected:
    OnHighPlaceTest()
    {
        objects.boxes.push_back(Crate());
        objects.standing = Obj(1);
        objects.names[Obj(1)] = "Crate";
        // Centre and full size here, not corners as in the box: 0.85 is half of 1.7, and 1.01 is
        // twice 0.505.
        objects.bounds[Obj(1)] = {QMP::Vector3(0.0f, 0.85f, 0.0f, 1.0f), QMP::Vector3(1.01f, 1.7f, 1.01f, 0.0f)};
        world.position = QMP::Vector3(0.0f, 1.7f, 0.0f, 1.0f);
        world.main = {IDLE, IDLE_IDLE};
    }
    Routine_OnHighPlace& Routine() { return Get<Routine_OnHighPlace>(RoutineKind::kOnHighPlace); }
    int32_t Front() const
    {
        // Routine() is not const, so the cast lets this const reader use it; the queue is read and
        // not changed.
        const AIState* front =
            const_cast<OnHighPlaceTest*>(this)->Routine().GetStates().GetFront();
        // An empty queue gives -1, which lets a test compare the front even before the first
        // activation.
        return front ? front->GetIndex() : -1;
    }
    template <typename T> T& State(int32_t index)
    {
        // The cast is unchecked, so T has to be the class of the state stored at that index.
        return *static_cast<T*>(Routine().GetStates().GetState(index));
    }
    // Updates until the front sub-state is `index` (false after `frames`).
    bool RunUntilFront(int32_t index, int32_t frames)
    {
        // The front is looked at before each update, so a state already in front costs no frame.
        // The updates go straight to the routine and bypass the director.
        for (int32_t i = 0; i < frames; ++i) {
            if (Front() == index)
                return true;
            Routine().CallUpdate(0.1f);
        }
        // The loop ends right after an update, so the effect of that last frame still has to be
        // looked at.
        return Front() == index;
    }
};

TEST_F(OnHighPlaceTest, AMoveRequestedShortlyBeforeTheActivationIsCarriedOutAndLaterForgotten)
{
    struct Case {
        float waited;
        bool carriedOut;
    };
    // The cases at 2.9 and 3.1 s close in on the age at which a waiting move is dropped.
    for (const Case c : {Case{0.0f, true}, Case{2.9f, true}, Case{3.1f, false}, Case{10.0f, false}}) {
        SCOPED_TRACE(c.waited);
        const QMP::Vector3 spot(2.0f, 0.0f, 3.0f, 1.0f);
        ASSERT_NE(director.RequestMoveTo(spot, QMP::Vector3(0, 0, 1, 0), false, 0.0f, 10.0f), nullptr);
        EXPECT_TRUE(Routine().HasPendingTarget());
        // The half-frame margin keeps rounding in t from adding a frame: 2.9 gives 29 updates, 3.1
        // gives 31 and 0 gives none.
        for (float t = 0.0f; t + 0.05f < c.waited; t += 0.1f)
            Routine().CallBackgroundUpdate(0.1f);
        Routine_OnHighPlace& highPlace = Start<Routine_OnHighPlace>(RoutineKind::kOnHighPlace);
        if (c.carriedOut) {
            EXPECT_EQ(Front(), Routine_OnHighPlace::kTurnTowards);
            // The count includes the front state: the turn, the walk to the edge and the jump. A
            // resting routine has 1.
            EXPECT_EQ(highPlace.GetStates().GetQueuedCount(), 3);
            EXPECT_EQ(State<OnHighPlaceState_Jump>(Routine_OnHighPlace::kJump).GetTarget().x, 2.0f);
            EXPECT_TRUE(objects.markerShown);
            EXPECT_EQ(objects.markerRadius, 0.3f);
        } else {
            EXPECT_EQ(Front(), Routine_OnHighPlace::kRest);
            EXPECT_EQ(highPlace.GetStates().GetQueuedCount(), 1);
        }
        // Activation uses up the waiting move whether or not it was carried out, so it cannot come
        // back in a later activation.
        EXPECT_FALSE(highPlace.HasPendingTarget());
        highPlace.Deactivate();
        // Cleared by hand, so that the next case that carries out its move has to show the marker
        // itself.
        objects.markerShown = false;
    }
}

TEST_F(OnHighPlaceTest, TheJumpDistanceIsTheTargetsDistanceOverTwoPointEightClamped)
{
    struct Case {
        float distance;
        float expected;
    };
    Start<Routine_OnHighPlace>(RoutineKind::kOnHighPlace);
    auto& jump = State<OnHighPlaceState_Jump>(Routine_OnHighPlace::kJump);
    // The character is above the origin, so the target's z is the horizontal distance: 1.4 / 2.8
    // is 0.5, and 6 / 2.8 is about 2.14, cut to 1. The zero case also shows that the 1.7 m of
    // height does not count.
    for (const Case c : {Case{0.0f, 0.0f}, Case{1.4f, 0.5f}, Case{2.8f, 1.0f}, Case{6.0f, 1.0f}}) {
        SCOPED_TRACE(c.distance);
        // Emptied for each case, because the flips are counted from one below.
        world.requests.clear();
        world.main = {IDLE, IDLE_IDLE};
        jump.SetTarget(QMP::Vector3(0.0f, 5.0f, c.distance, 1.0f));
        // The target's height is dropped on setting: 5 goes in and 0 comes out.
        EXPECT_EQ(jump.GetTarget().y, 0.0f);
        // Enter is called again until it returns 1. Here it asks for the flip and returns 0,
        // because the flip is not showing yet.
        EXPECT_EQ(jump.Enter(), 0);
        EXPECT_NEAR(world.parameters["ControlParameters|JumpDistance"], c.expected, 1e-5f);
        EXPECT_EQ(world.Count("ForwardFlip"), 1);
        // Not idle: it waits without asking; the flip showing completes it.
        world.main = {LOCOMOTION};
        EXPECT_EQ(jump.Enter(), 0);
        EXPECT_EQ(world.Count("ForwardFlip"), 1);
        world.main = {FORWARD_FLIP};
        EXPECT_EQ(jump.Enter(), 1);
        EXPECT_EQ(jump.Exit(), 1);
        // Leaving the state resets the distance to -1, outside the range of 0 to 1 that a jump can
        // have.
        EXPECT_EQ(jump.GetJumpDistance(), -1.0f);
    }
}

// The march starts 0.15 m ahead of the character. A down ray at 0.50 still meets the crate, whose
// side is at 0.505, and the one at 0.51 misses. The edge is then 0.36 plus four steps of 0.01,
// counted from the character and not from the march origin, which keeps it on the crate.
TEST_F(OnHighPlaceTest, TheEdgeLiesFourStepsBeyondTheFirstDownRayThatFindsNothing)
{
    struct Case {
        const char* name;
        float wallAhead; // distance of a wall ahead of the march origin (<= 0: none)
        bool found;
        float edgeZ;
    };
    const Case cases[] = {
        // The first empty down ray is at 0.15 + 0.36 m: the edge is 0.40 m out.
        {"open courtyard", 0.0f, true, 0.40f},
        {"far wall", 6.0f, true, 0.40f},
        // A wall 0.3 m ahead stops the march before the crate's side.
        {"wall on the crate", 0.3f, false, 0.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        objects.boxes = {Crate()};
        if (c.wallAhead > 0.0f) {
            // The wall's distance counts from the march origin, so 0.3 puts it at z 0.45, before
            // the crate's side at 0.505, and 6 puts it at 6.15. It is 4 m high and so stands well
            // above the crate's top.
            const float z = 0.15f + c.wallAhead;
            objects.boxes.push_back({QMP::Vector3(-5, 0, z, 1), QMP::Vector3(5, 4, z + 0.2f, 1)});
        }
        QMP::Vector3 edge;
        const bool found = OnHighPlaceState_WalkToEdge::FindEdge(objects, QMP::Vector3(0.0f, 1.7f, 0.0f, 1.0f),
                                                                 QMP::Vector3(0, 0, 1, 0), &edge);
        EXPECT_EQ(found, c.found);
        // The output point is compared only after a success, since a failed search has no edge to
        // give.
        if (c.found) {
            EXPECT_NEAR(edge.z, c.edgeZ, 1e-4f);
            EXPECT_EQ(edge.x, 0.0f);
            EXPECT_EQ(edge.y, 1.7f);
        }
    }
}

TEST_F(OnHighPlaceTest, AStandWithoutAnEdgeCastsAtMostAThousandDownRays)
{
    // The side is 30 m away, while a thousand steps of 0.01 from 0.15 reach about 10.15 m, so the
    // march has to end by its cap.
    objects.boxes = {Crate(1.7f, 30.0f)};
    objects.rays = 0;
    QMP::Vector3 edge;
    EXPECT_FALSE(OnHighPlaceState_WalkToEdge::FindEdge(objects, QMP::Vector3(0.0f, 1.7f, 0.0f, 1.0f),
                                                       QMP::Vector3(0, 0, 1, 0), &edge));
    // One ray looks ahead for a wall, and the thousand down rays follow.
    EXPECT_EQ(objects.rays, 1 + 1000);
}

TEST_F(OnHighPlaceTest, WithoutAnEdgeItTurnsTowardTheFarPointAndRests)
{
    objects.boxes = {Crate(1.7f, 30.0f)};
    Start<Routine_OnHighPlace>(RoutineKind::kOnHighPlace);
    const QMP::Vector3 spot(0.0f, 0.0f, 3.0f, 1.0f);
    // The fake holds a pointer to the spot, so the spot has to live as long as gestures are
    // handled.
    objects.screenHit = &spot;
    ASSERT_TRUE(Routine().HandleGesture(0));
    ASSERT_TRUE(RunUntilFront(Routine_OnHighPlace::kWalkToEdge, 20));
    ASSERT_TRUE(RunUntilFront(Routine_OnHighPlace::kTurnTowards, 5));
    // The tapped spot at z 3 is no longer the goal. The failed walk sets the turn's target to a
    // point 100 out on the same side.
    EXPECT_EQ(State<OnHighPlaceState_TurnTowards>(Routine_OnHighPlace::kTurnTowards).GetTarget().z, 100.0f);
    // The new queue is the turn and then the rest. The jump that was planned with the tap is gone,
    // hence no flip at the end.
    EXPECT_EQ(Routine().GetStates().GetQueuedCount(), 2);
    ASSERT_TRUE(RunUntilFront(Routine_OnHighPlace::kRest, 20));
    EXPECT_EQ(world.Count("ForwardFlip"), 0);
}

TEST_F(OnHighPlaceTest, TheTurnGivesUpAfterTwoSecondsOrEndsOnceFaced)
{
    Start<Routine_OnHighPlace>(RoutineKind::kOnHighPlace);
    auto& turn = State<OnHighPlaceState_TurnTowards>(Routine_OnHighPlace::kTurnTowards);
    // Not idle, or the navigator busy: the turn waits to begin.
    turn.SetTarget(QMP::Vector3(-3.0f, 0.0f, 0.0f, 1.0f));
    world.main = {LOCOMOTION};
    EXPECT_EQ(turn.Enter(), 0);
    world.main = {IDLE_IDLE};
    // The earlier call returned 0 and left the state waiting, so Enter can simply be called again
    // once the character is idle.
    ASSERT_EQ(turn.Enter(), 1);
    // The direction has unit length: from the origin to x -3 gives -1.
    EXPECT_NEAR(turn.GetFacing().x, -1.0f, 1e-6f);
    EXPECT_EQ(turn.GetTimeLeft(), 2.0f);

    // The navigator never turns the character round.
    world.arrive = false;
    // The first update starts the move and returns 0, whatever the character faces, so the time
    // limit is tested from the second one on.
    EXPECT_EQ(turn.Update(0.1f), 0);
    ASSERT_EQ(world.goTos.size(), 1u);
    EXPECT_EQ(world.goToFlags.back(), 0x80u);
    int32_t frames = 0;
    // The cap of 100 keeps a turn that does not end from hanging the test.
    while (turn.Update(0.1f) == 0 && frames < 100)
        ++frames;
    // Two seconds at 0.1 s are 20 frames. One either way is allowed, because the time left is a
    // rounded sum and the frame that ends the turn is not counted.
    EXPECT_GE(frames, 19);
    EXPECT_LE(frames, 21);
    EXPECT_EQ(world.navState, -1);

    // Facing the target already: done on the first step of the move.
    world.forward = QMP::Vector3(-1.0f, 0.0f, 0.0f, 0.0f);
    ASSERT_EQ(turn.Enter(), 1);
    EXPECT_EQ(turn.Update(0.1f), 0);
    EXPECT_EQ(turn.Update(0.1f), 1);
}

TEST_F(OnHighPlaceTest, ATappedSpotTurnsWalksToTheEdgeAndFlips)
{
    Routine_OnHighPlace& highPlace = Start<Routine_OnHighPlace>(RoutineKind::kOnHighPlace);
    ASSERT_EQ(Front(), Routine_OnHighPlace::kRest);
    const QMP::Vector3 spot(0.0f, 0.0f, 3.0f, 1.0f);
    objects.screenHit = &spot;
    // This call does more than answer: it also plans the jump, so the event, the stop and the
    // interest checked next come from it.
    ASSERT_TRUE(highPlace.HandlesGesture(0));
    EXPECT_EQ(objects.screenFilter, 0x20000u);
    EXPECT_TRUE(Posted(107, RoutineKind::kOnHighPlace));
    EXPECT_EQ(world.Count("Stop"), 1);
    ASSERT_EQ(objects.destinationInterests.size(), 1u);
    EXPECT_EQ(objects.destinationInterests[0].y, 0.0f);
    EXPECT_EQ(objects.destinationInterests[0].z, 3.0f);

    ASSERT_TRUE(RunUntilFront(Routine_OnHighPlace::kJump, 40));
    // It walked out to the edge, 0.40 m from the crate's centre.
    EXPECT_NEAR(world.position.z, 0.40f, 1e-4f);
    ASSERT_TRUE(RunUntilFront(Routine_OnHighPlace::kJump, 2));
    for (int32_t i = 0; i < 3; ++i)
        highPlace.CallUpdate(0.1f);
    EXPECT_GE(world.Count("ForwardFlip"), 1);
    // The jump is measured from where the walk ended: the spot at 3 less the edge at 0.40 leaves
    // 2.6, and 2.6 / 2.8 is about 0.93, below the clamp.
    EXPECT_NEAR(world.parameters["ControlParameters|JumpDistance"], 2.6f / 2.8f, 1e-4f);

    // In the flip the crate is kicked back, 20 a frame, and stays marked.
    world.main = {FORWARD_FLIP};
    // Emptied so that the pushes examined below come from the frames in which the flip is showing.
    objects.pushes.clear();
    for (int32_t i = 0; i < 4; ++i)
        highPlace.CallUpdate(0.1f);
    ASSERT_FALSE(objects.pushes.empty());
    EXPECT_EQ(objects.pushes.back().first, Obj(1));
    // The flip goes toward +z, so the push on the crate points the other way.
    EXPECT_NEAR(objects.pushes.back().second.z, -20.0f, 1e-4f);
    EXPECT_EQ(objects.marks[Obj(1)], std::make_pair(true, true));
    EXPECT_FALSE(highPlace.IsDone());

    // Asked to stop, it ends; the radar marks and the interest go.
    highPlace.RequestStop();
    // The stop takes effect at once here, with no update between the request and the check.
    EXPECT_TRUE(highPlace.IsDone());
    highPlace.Deactivate();
    EXPECT_EQ(objects.marks[Obj(1)], std::make_pair(false, false));
    EXPECT_TRUE(objects.liveInterests.empty());
    EXPECT_FALSE(objects.markerShown);
}

TEST_F(OnHighPlaceTest, AnObstacleBeforeTheHeadEndsTheWalkTurningAway)
{
    Routine_OnHighPlace& highPlace = Start<Routine_OnHighPlace>(RoutineKind::kOnHighPlace);
    const QMP::Vector3 spot(0.0f, 0.0f, 3.0f, 1.0f);
    objects.screenHit = &spot;
    ASSERT_TRUE(highPlace.HandleGesture(0));
    ASSERT_TRUE(RunUntilFront(Routine_OnHighPlace::kWalkToEdge, 20));
    // A post rises in front of the face once the walk is under way.
    world.arrive = false;
    highPlace.CallUpdate(0.1f);
    highPlace.CallUpdate(0.1f);
    objects.boxes.push_back({QMP::Vector3(-0.2f, 0.0f, 0.6f, 1), QMP::Vector3(0.2f, 3.0f, 1.0f, 1)});
    // The post's top at 3.0 lies between the ankle at 1.8 and the top of the head at 3.3. A level
    // ray from the top of the head would pass over it, so the post has to be met lower down.
    objects.joints[ObjectRoutineWorld::kHeadTop] = QMP::Vector3(0.0f, 3.3f, 0.0f, 1.0f);
    objects.joints[ObjectRoutineWorld::kLeftAnkle] = QMP::Vector3(0.0f, 1.8f, 0.0f, 1.0f);
    // The tap has already asked for a stop, so the walk's own stop is checked as one more than
    // this count.
    const int32_t stops = world.Count("Stop");
    highPlace.CallUpdate(0.1f);
    EXPECT_EQ(Front(), Routine_OnHighPlace::kTurnTowards);
    // This way out aims 1000 away, against 100 when no edge is found, which tells the two apart.
    EXPECT_EQ(State<OnHighPlaceState_TurnTowards>(Routine_OnHighPlace::kTurnTowards).GetTarget().z, 1000.0f);
    EXPECT_EQ(world.Count("Stop"), stops + 1);
    EXPECT_FALSE(objects.markerShown);
}

TEST_F(OnHighPlaceTest, TapsOnTheObjectUnderfootWalkAlongItsHotspots)
{
    struct Case {
        const char* name;
        // Given out of path order, so the expected path has to come from the distances and not
        // from the order in the list.
        std::vector<QMP::Vector3> hotspots;
        std::vector<float> pathZ;
    };
    const Case cases[] = {
        {"no hotspots", {}, {}},
        // Nearest the character first, on until the one nearest the tap's
        // target (the crate's centre), which ends the path.
        {"three", {QMP::Vector3(0, 1.7f, 0.3f, 1), QMP::Vector3(0, 1.7f, -0.4f, 1), QMP::Vector3(0, 1.7f, 0.1f, 1)},
         {0.3f, 0.1f}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // From z 0.45 the nearest hotspot is 0.3. The one at 0.1 is nearest the centre at 0, so
        // the path ends there and the one at -0.4 is left out.
        world.position = QMP::Vector3(0.0f, 1.7f, 0.45f, 1.0f);
        objects.hotspots[Obj(1)] = c.hotspots;
        objects.picked = Obj(1);
        objects.bounds[Obj(1)].centre = QMP::Vector3(0.0f, 1.7f, 0.0f, 1.0f);
        Routine_OnHighPlace& highPlace = Start<Routine_OnHighPlace>(RoutineKind::kOnHighPlace);
        ASSERT_TRUE(highPlace.HandleGesture(0));
        EXPECT_FALSE(objects.markerShown);
        EXPECT_EQ(CountPosted(107, RoutineKind::kOnHighPlace), 1);
        if (c.pathZ.empty()) {
            EXPECT_EQ(Front(), Routine_OnHighPlace::kRest);
            EXPECT_EQ(highPlace.GetStates().GetQueuedCount(), 1);
        } else {
            EXPECT_EQ(Front(), Routine_OnHighPlace::kFollowHotspots);
            EXPECT_EQ(highPlace.GetStates().GetQueuedCount(), 2);
            const auto& path = State<OnHighPlaceState_FollowHotspots>(Routine_OnHighPlace::kFollowHotspots).GetPath();
            ASSERT_EQ(path.size(), c.pathZ.size());
            for (size_t i = 0; i < path.size(); ++i)
                EXPECT_EQ(path[i].z, c.pathZ[i]);
            // Dropped here so that the moves counted below belong to the path, one for each
            // hotspot.
            world.goTos.clear();
            ASSERT_TRUE(RunUntilFront(Routine_OnHighPlace::kRest, 20));
            ASSERT_EQ(world.goTos.size(), c.pathZ.size());
            EXPECT_EQ(world.goTos.back().first.z, c.pathZ.back());
        }
        EXPECT_EQ(world.Count("ForwardFlip"), 0);
        highPlace.Deactivate();
    }
}

TEST_F(OnHighPlaceTest, WhichTapsAreHandled)
{
    struct Case {
        const char* name;
        bool activate;
        DynamicObject* picked;
        bool ignoreFlag;
        // True makes the screen ray hit the ground point below; false leaves it without a hit. The
        // name suggests the reverse.
        bool skyHit;
        bool handled;
        // Kept apart from handled, because a tap can be taken without changing the plan: empty sky
        // is handled, yet the character goes on resting.
        bool replanned;
    };
    const Case cases[] = {
        {"before anything is queued", false, nullptr, false, true, false, false},
        {"an object marked not to jump on", true, Obj(2), true, false, false, false},
        {"another object", true, Obj(2), false, false, true, true},
        {"empty sky", true, nullptr, false, false, true, false},
        {"the ground", true, nullptr, false, true, true, true},
    };
    const QMP::Vector3 ground(1.0f, 0.0f, 2.0f, 1.0f);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Events of an earlier case would otherwise be counted in this one.
        Events().clear();
        if (c.activate)
            Start<Routine_OnHighPlace>(RoutineKind::kOnHighPlace);
        objects.picked = c.picked;
        objects.flags[{Obj(2), "IgnoreJumpingOnThisObject"}] = c.ignoreFlag;
        objects.screenHit = c.skyHit ? &ground : nullptr;
        EXPECT_EQ(Routine().HandlesGesture(0), c.handled);
        // An activated routine rests until it is replanned, so a turn in front shows that this tap
        // made a new plan.
        EXPECT_EQ(Front() == Routine_OnHighPlace::kTurnTowards, c.replanned);
        EXPECT_EQ(CountPosted(107, RoutineKind::kOnHighPlace), c.replanned ? 1 : 0);
        // The first case does not activate the routine, so there is nothing to end.
        if (Routine().IsActive())
            Routine().Deactivate();
    }
}

TEST_F(OnHighPlaceTest, ARemovedStandingObjectEndsOnlyTheActivationItHappenedIn)
{
    Routine_OnHighPlace& highPlace = Start<Routine_OnHighPlace>(RoutineKind::kOnHighPlace);
    EXPECT_EQ(highPlace.GetStandingObject(), Obj(1));
    // The removal of some other object must leave the activation running.
    highPlace.OnObjectRemoved(Obj(7));
    highPlace.CallUpdate(0.1f);
    EXPECT_FALSE(highPlace.IsDone());
    highPlace.OnObjectRemoved(Obj(1));
    // The pointer is dropped within the call itself, before another update could use the removed
    // object.
    EXPECT_EQ(highPlace.GetStandingObject(), nullptr);
    highPlace.CallUpdate(0.1f);
    EXPECT_TRUE(highPlace.IsDone());
    highPlace.Deactivate();

    // Whatever the removal left behind must not end this second activation, so it runs for several
    // frames and has to be resting still.
    highPlace.Activate();
    for (int32_t i = 0; i < 5; ++i)
        highPlace.CallUpdate(0.1f);
    EXPECT_FALSE(highPlace.IsDone());
    EXPECT_EQ(Front(), Routine_OnHighPlace::kRest);
}

TEST_F(OnHighPlaceTest, StrikesGoToTheObjectUnderfootOrToAnotherOneHitHard)
{
    Routine_OnHighPlace& highPlace = Start<Routine_OnHighPlace>(RoutineKind::kOnHighPlace);
    highPlace.UpdateHeldObject();
    highPlace.ReleaseObject(Obj(3));
    highPlace.ReleaseObject(Obj(1));
    highPlace.ReleaseObject(nullptr);
    // UpdateHeldObject strikes the object underfoot with 0, and releasing a different object
    // strikes that one with 1. Releasing the object underfoot, or null, adds no strike.
    const std::vector<std::pair<DynamicObject*, int32_t>> expected = {{Obj(1), 0}, {Obj(3), 1}};
    EXPECT_EQ(objects.strikes, expected);
    // Nothing underfoot: no object to notify.
    highPlace.Deactivate();
    objects.standing = nullptr;
    // The routine keeps its own pointer to the standing object, so the fake's null is followed by
    // a fresh activation.
    highPlace.Activate();
    objects.strikes.clear();
    highPlace.UpdateHeldObject();
    highPlace.ReleaseObject(Obj(3));
    EXPECT_TRUE(objects.strikes.empty());
}

TEST_F(OnHighPlaceTest, TheDirectorsHandOverAsksForTheStance)
{
    // No update follows, so the stance and the flag checked below are set by the request itself,
    // before the routine runs.
    ASSERT_EQ(director.RequestOnHighPlace(), &Routine());
    EXPECT_EQ(world.Count("Walk_To_Flip"), 1);
    EXPECT_TRUE(Routine().IsFlagged());
    EXPECT_STREQ(Routine().GetName(), "OnHighPlace");
}

} // namespace
