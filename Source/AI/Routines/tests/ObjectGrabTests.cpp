#include "FakeObjectRoutineWorld.h"
#include "Routine_InterestingObject.h"
#include "Routine_ObjectInteract.h"

#include "AnimationStateFlag.h"

#include <algorithm>
#include <cmath>

using namespace routine_test;

namespace {

ObjectRoutineWorld::GrabPoint Point(const QMP::Vector3& at)
{
    ObjectRoutineWorld::GrabPoint point;
    point.position = at;
    point.halfExtents = QMP::Vector3(0.1f, 0.1f, 0.2f, 0.0f);
    point.edge = QMP::Vector3(0.3f, 0.0f, 0.0f, 0.0f);
    return point;
}

class ObjectInteractTest : public ObjectRoutineTest {
protected:
    ObjectInteractTest()
    {
        // A roundabout at the origin, its grab point 1 m out along +z.
        world.objectPositions[Obj(1)] = QMP::Vector3(0.0f, 0.0f, 0.0f, 1.0f);
        objects.grabPoints[Obj(1)] = {Point(QMP::Vector3(0.0f, 1.0f, 1.0f, 1.0f))};
        objects.handSampleZ = 0.5f;
        world.position = QMP::Vector3(0.0f, 0.0f, 4.0f, 1.0f);
    }
    Routine_ObjectInteract& Routine() { return Get<Routine_ObjectInteract>(RoutineKind::kObjectInteract); }
    // Requested, activated and walked to the grab spot, spinning.
    Routine_ObjectInteract& StartSpinning()
    {
        director.RequestObjectInteract(Obj(1));
        Routine_ObjectInteract& interact = Start<Routine_ObjectInteract>(RoutineKind::kObjectInteract);
        interact.CallUpdate(0.1f);
        interact.CallUpdate(0.1f);
        EXPECT_EQ(interact.GetState(), Routine_ObjectInteract::kStartSpin);
        interact.CallUpdate(0.1f);
        EXPECT_EQ(world.Count("StartSpin"), 1);
        world.unionOnly = {SPIN_START};
        interact.CallUpdate(0.1f);
        EXPECT_EQ(interact.GetState(), Routine_ObjectInteract::kSpinning);
        world.unionOnly.clear();
        return interact;
    }
};

TEST_F(ObjectInteractTest, TheHoldTimeLiesBetweenThreeAndAHalfAndSixSeconds)
{
    struct Case {
        float draw;
        float hold;
    };
    for (const Case c : {Case{0.0f, 3.5f}, Case{0.4f, 4.5f}, Case{1.0f, 6.0f}, Case{-1.0f, 3.5f}, Case{2.0f, 6.0f}}) {
        SCOPED_TRACE(c.draw);
        world.draws = {c.draw};
        director.RequestObjectInteract(Obj(1));
        Routine_ObjectInteract& interact = Start<Routine_ObjectInteract>(RoutineKind::kObjectInteract);
        EXPECT_NEAR(interact.GetHoldTime(), c.hold, 1e-5f);
        EXPECT_TRUE(objects.reporting[Obj(1)]);
        interact.Deactivate();
        EXPECT_FALSE(objects.reporting[Obj(1)]);
    }
}

TEST_F(ObjectInteractTest, TheApproachEndsFacingTheGrabPointsOuterFace)
{
    director.RequestObjectInteract(Obj(1));
    Routine_ObjectInteract& interact = Start<Routine_ObjectInteract>(RoutineKind::kObjectInteract);
    interact.CallUpdate(0.1f);
    ASSERT_EQ(world.goTos.size(), 1u);
    // The face 0.2 m beyond the grab point, then the hand's reach (0.5 - 0.2).
    EXPECT_NEAR(world.goTos[0].first.z, 1.5f, 1e-5f);
    EXPECT_NEAR(world.goTos[0].second.z, -1.0f, 1e-5f);
    EXPECT_EQ(world.goToFlags[0], 0x60u);
}

// A walk the navigator settled near the handle (0.2 m off, beyond the exact
// test's 0.1 m) starts the spin; one that ended short of it stops the
// routine. While it walks and starts, the soft drive is kept off.
TEST_F(ObjectInteractTest, AWalkSettledNearTheHandleStartsTheSpinAndOneShortOfItStops)
{
    for (const bool settled : {true, false}) {
        SCOPED_TRACE(settled);
        world.arrive = false;
        world.settled = settled;
        director.RequestObjectInteract(Obj(1));
        Routine_ObjectInteract& interact = Start<Routine_ObjectInteract>(RoutineKind::kObjectInteract);
        world.suppressed.clear();
        interact.CallUpdate(0.1f);
        ASSERT_FALSE(world.goTos.empty());
        EXPECT_EQ(world.suppressed, std::vector<uint32_t>{0x04u});
        const QMP::Vector3 spot = world.goTos.back().first;
        world.position = QMP::Vector3(spot.x + 0.2f, spot.y, spot.z, 1.0f);
        world.forward = world.goTos.back().second;
        world.forward.w = 0.0f;
        world.navState = 2;
        interact.CallUpdate(0.1f);
        EXPECT_EQ(world.navState, -1);
        if (settled) {
            EXPECT_EQ(interact.GetState(), Routine_ObjectInteract::kStartSpin);
            EXPECT_FALSE(interact.IsStopRequested());
        } else {
            EXPECT_TRUE(interact.IsStopRequested());
        }
        interact.Deactivate();
        world.goTos.clear();
    }
    world.arrive = true;
    world.settled = false;
}

TEST_F(ObjectInteractTest, NoJointIsMadeBeforeTheSpinPassesTheHoldTime)
{
    world.draws = {0.0f}; // 3.5 s
    Routine_ObjectInteract& interact = StartSpinning();
    world.main = {SPIN_SLOW};
    Routine_ObjectInteract::Contact hand;
    hand.limb = 1;
    hand.part = 4;
    hand.point = QMP::Vector3(0.0f, 1.0f, 1.2f, 1.0f);
    while (interact.GetSpinTime() < 3.4f)
        interact.CallUpdate(0.1f);
    EXPECT_TRUE(interact.OnContact(hand));
    EXPECT_FALSE(interact.HasJoints());
    EXPECT_EQ(interact.GetState(), Routine_ObjectInteract::kSpinning);
    interact.CallUpdate(0.1f);
    interact.CallUpdate(0.1f);
    // Past the hold time, a leg's end, a forearm and a part of no limb
    // passing through the deck take no hold.
    Routine_ObjectInteract::Contact others[3] = {hand, hand, hand};
    others[0].limb = 2;
    others[0].limbType = 2;
    others[1].part = 1;
    others[2].limbType = 4;
    for (const Routine_ObjectInteract::Contact& other : others) {
        EXPECT_TRUE(interact.OnContact(other));
        EXPECT_FALSE(interact.HasJoints());
    }
    EXPECT_EQ(interact.GetState(), Routine_ObjectInteract::kSpinning);
    EXPECT_TRUE(interact.OnContact(hand));
    ASSERT_EQ(objects.made.size(), 2u);
    // The touching right hand, and the left hand beside it.
    EXPECT_EQ(objects.made[0].limb, 1);
    EXPECT_EQ(objects.made[0].part, ObjectRoutineWorld::kLimbEnd);
    EXPECT_EQ(objects.made[0].kind, ObjectRoutineWorld::kFreeRotation);
    EXPECT_EQ(objects.made[1].limb, 0);
    EXPECT_EQ(objects.made[1].part, ObjectRoutineWorld::kLimbEnd);
    EXPECT_EQ(objects.made[1].kind, ObjectRoutineWorld::kFreeRotation);
    EXPECT_EQ(interact.GetState(), Routine_ObjectInteract::kDragged);
    EXPECT_EQ(world.Count("React"), 1);
    // One pair only.
    interact.OnContact(hand);
    EXPECT_EQ(objects.made.size(), 2u);
}

TEST_F(ObjectInteractTest, SpinningStopsAfterTwentyFiveSecondsOrFiveIdle)
{
    struct Case {
        const char* name;
        bool idle;
        float seconds;
    };
    for (const Case c : {Case{"idling", true, 5.0f}, Case{"spinning on", false, 25.0f}}) {
        SCOPED_TRACE(c.name);
        world.main.clear();
        world.requests.clear();
        world.goTos.clear();
        world.position = QMP::Vector3(0.0f, 0.0f, 4.0f, 1.0f);
        Routine_ObjectInteract& interact = StartSpinning();
        world.main = c.idle ? std::set<uint32_t>{IDLE_IDLE} : std::set<uint32_t>{};
        objects.spin = 4.0f;
        int32_t frames = 0;
        while (interact.GetState() == Routine_ObjectInteract::kSpinning && frames < 1000) {
            interact.CallUpdate(0.1f);
            ++frames;
        }
        EXPECT_NEAR(static_cast<float>(frames) * 0.1f, c.seconds, 0.15f);
        EXPECT_EQ(interact.GetState(), Routine_ObjectInteract::kStopping);
        // The stop waits for the idle animation, which the soft drive would
        // not play.
        world.main.clear();
        world.suppressed.clear();
        interact.CallUpdate(0.1f);
        EXPECT_EQ(world.suppressed, std::vector<uint32_t>{0x04u});
        if (!c.idle)
        {
            EXPECT_EQ(world.parameters["ControlParameters|SpinSpeed"], 1.0f);
        }
        interact.Deactivate();
        EXPECT_GE(world.Count("StopSpin"), 1);
    }
}

TEST_F(ObjectInteractTest, TheDriveAsksAndSuppressionsFollowTheState)
{
    world.draws = {0.0f};
    Routine_ObjectInteract& interact = StartSpinning();
    objects.drives.clear();
    world.suppressed.clear();
    interact.CallUpdate(0.1f);
    EXPECT_EQ(objects.drives, std::vector<uint32_t>{0x01u});
    EXPECT_EQ(world.suppressed, std::vector<uint32_t>{0x04u});
    world.main = {SPIN_SLOW};
    while (interact.GetSpinTime() <= 3.6f)
        interact.CallUpdate(0.1f);
    Routine_ObjectInteract::Contact hand;
    interact.OnContact(hand);
    ASSERT_EQ(interact.GetState(), Routine_ObjectInteract::kDragged);
    objects.drives.clear();
    world.suppressed.clear();
    interact.CallUpdate(0.1f);
    EXPECT_EQ(objects.drives, std::vector<uint32_t>{0x40u});
    EXPECT_EQ(world.suppressed, std::vector<uint32_t>{0x3Fu});
    ASSERT_FALSE(objects.jointedSpin.empty());
    EXPECT_NEAR(objects.jointedSpin.back().y, 4.0f - 0.1f / 5.0f, 1e-5f);
}

TEST_F(ObjectInteractTest, RemovingTheObjectWhileDraggedEndsTheRoutineWithBothJointsGone)
{
    world.draws = {0.0f};
    Routine_ObjectInteract& interact = StartSpinning();
    world.main = {SPIN_SLOW};
    while (interact.GetSpinTime() <= 3.6f)
        interact.CallUpdate(0.1f);
    interact.OnContact(Routine_ObjectInteract::Contact());
    ASSERT_EQ(objects.liveJoints.size(), 2u);
    director.NotifyObjectRemoved(Obj(1));
    EXPECT_TRUE(objects.liveJoints.empty());
    EXPECT_TRUE(interact.IsStopRequested());
    EXPECT_EQ(interact.GetTargetObject(), nullptr);
    EXPECT_LE(RunUntilDone(interact, 5), 3);
    interact.Deactivate();
    EXPECT_TRUE(objects.liveJoints.empty());
}

TEST_F(ObjectInteractTest, AnObjectWithoutGrabPointsIsNotApproached)
{
    objects.grabPoints.clear();
    director.RequestObjectInteract(Obj(1));
    Routine_ObjectInteract& interact = Start<Routine_ObjectInteract>(RoutineKind::kObjectInteract);
    EXPECT_LE(RunUntilDone(interact, 5), 2);
    EXPECT_TRUE(world.goTos.empty());
}

// Only a hand (an arm's end) on the push event speeds the spin up, by
// 0.25 rad/s a contact; the other arm's first parts, a leg's end and the
// hand without the event push nothing.
TEST_F(ObjectInteractTest, AHandContactOnThePushEventSpeedsTheSpinUp)
{
    struct Case {
        const char* name;
        int32_t limb;
        int32_t part;
        int32_t limbType;
        int32_t event;
        float spin;
    };
    const Case cases[] = {
        {"left hand", 0, ObjectRoutineWorld::kLimbEnd, 0, 68, 0.25f},
        {"right hand", 1, ObjectRoutineWorld::kLimbEnd, 0, 68, 0.25f},
        {"the arm's root", 0, 0, 0, 68, 0.0f},
        {"the forearm", 1, 2, 0, 68, 0.0f},
        {"a foot", 3, ObjectRoutineWorld::kLimbEnd, 1, 68, 0.0f},
        {"no limb", -1, -1, 4, 68, 0.0f},
        {"a hand without the event", 0, ObjectRoutineWorld::kLimbEnd, 0, -1, 0.0f},
    };
    Routine_ObjectInteract& interact = StartSpinning();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        objects.spin = 0.0f;
        world.sampledEvent = c.event;
        Routine_ObjectInteract::Contact contact;
        contact.limb = c.limb;
        contact.part = c.part;
        contact.limbType = c.limbType;
        EXPECT_TRUE(interact.OnContact(contact));
        EXPECT_NEAR(objects.spin, c.spin, 1e-6f);
    }
}

// --- InterestingObject.

class InterestingObjectTest : public ObjectRoutineTest {
protected:
    InterestingObjectTest()
    {
        // A cart whose bar, across the way, stands out from its box toward
        // the Tumbo coming up from the origin.
        objects.grabbable.insert(Obj(2));
        objects.grabPoints[Obj(2)] = {Point(QMP::Vector3(0.0f, 1.0f, 2.0f, 1.0f))};
        world.objectPositions[Obj(2)] = QMP::Vector3(0.0f, 0.0f, 2.4f, 1.0f);
        objects.joints[ObjectRoutineWorld::kHip] = QMP::Vector3(0.0f, 1.0f, 0.0f, 1.0f);
        world.arrive = false;
    }
    Routine_InterestingObject& Routine() { return Get<Routine_InterestingObject>(RoutineKind::kInterestingObject); }
    Routine_InterestingObject& Begin()
    {
        director.RequestInterestingObject(Obj(2));
        Routine_InterestingObject& grab = Start<Routine_InterestingObject>(RoutineKind::kInterestingObject);
        grab.CallUpdate(0.1f); // the walk starts
        return grab;
    }
    // A grab begun within reach of the bar: the grab asked for, the hands
    // tied on, and the network holding with both.
    Routine_InterestingObject& BeginHolding()
    {
        Routine_InterestingObject& grab = Begin();
        objects.joints[ObjectRoutineWorld::kHip] = QMP::Vector3(0.0f, 1.0f, 1.8f, 1.0f);
        grab.CallUpdate(0.1f);
        EXPECT_TRUE(grab.HasJoints()) << "the hands were not tied on within reach";
        world.parameters["ControlParameters|NumHandsHolding"] = 2.0f;
        world.main = {GRABBING};
        grab.CallUpdate(0.1f);
        grab.CallUpdate(0.1f);
        return grab;
    }
};

// The hands hold the grab shape 0.6 m either side of its middle, or at its
// ends when it is shorter.
TEST_F(InterestingObjectTest, TheHandsHoldTheBarAtMostSixTenthsOfAMetreEitherSideOfItsMiddle)
{
    for (const float half : {0.25f, 0.6f, 1.0f}) {
        SCOPED_TRACE(half);
        objects.made.clear();
        objects.liveJoints.clear();
        objects.grabPoints[Obj(2)][0].halfExtents.x = half;
        Routine_InterestingObject& grab = Begin();
        objects.joints[ObjectRoutineWorld::kHip] = QMP::Vector3(0.0f, 1.0f, 1.8f, 1.0f);
        grab.CallUpdate(0.1f);
        ASSERT_EQ(objects.made.size(), 2u);
        EXPECT_EQ(objects.made[0].limb, 0);
        EXPECT_EQ(objects.made[0].objectOffsetX, std::min(half, 0.6f));
        EXPECT_EQ(objects.made[1].limb, 1);
        EXPECT_EQ(objects.made[1].objectOffsetX, -std::min(half, 0.6f));
        grab.Deactivate();
    }
}

// The bar (along x at z 2, its cart's box behind it at z 2.4) is taken from
// its outer side, square to it: the grab step runs once the hips are within
// half a metre of it there, facing it within the routine's tolerance. Side-on
// (facing along the bar) or from behind it the hands would be tied one ahead
// of the body and one behind it, or across the body, and the hold's turn
// about them folds the Tumbo over the bar: the walk goes on to its spot.
TEST_F(InterestingObjectTest, TheGrabStepRunsOnceTheHipsAreWithinHalfAMetreBeforeTheBarFacingIt)
{
    struct Case {
        const char* name;
        float hipX;
        float hipZ;
        float facingDegrees; // from +z, toward +x
        bool grabs;
    };
    const Case cases[] = {
        {"at the start", 0.0f, 0.0f, 0.0f, false},
        {"just out of reach", 0.0f, 1.45f, 0.0f, false},
        {"just in reach, square", 0.0f, 1.55f, 0.0f, true},
        {"in reach, 20 degrees off square", 0.0f, 1.8f, 20.0f, true},
        {"in reach, 40 degrees off square", 0.0f, 1.8f, 40.0f, false},
        {"in reach beside the bar, facing along it", -0.3f, 1.9f, 90.0f, false},
        {"in reach behind the bar, on the box's side", 0.0f, 2.3f, 0.0f, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const float turn = c.facingDegrees * (3.1415927f / 180.0f);
        world.requests.clear();
        objects.made.clear();
        objects.liveJoints.clear();
        Routine_InterestingObject& grab = Begin();
        ASSERT_FALSE(world.goTos.empty());
        // The walk goes to the bar's outer side and faces it.
        EXPECT_NEAR(world.goTos.back().first.z, 2.0f - Routine_InterestingObject::kStandOff, 1e-5f);
        EXPECT_NEAR(world.goTos.back().second.z, 1.0f, 1e-5f);
        objects.joints[ObjectRoutineWorld::kHip] = QMP::Vector3(c.hipX, 1.0f, c.hipZ, 1.0f);
        world.forward = QMP::Vector3(std::sin(turn), 0.0f, std::cos(turn), 0.0f);
        grab.CallUpdate(0.1f);
        EXPECT_EQ(world.Count("StartGrab"), c.grabs ? 1 : 0);
        EXPECT_EQ(objects.made.size(), c.grabs ? 2u : 0u);
        EXPECT_EQ(grab.GetState(), 0);
        if (c.grabs && objects.made.size() == 2u) {
            EXPECT_EQ(objects.made[0].kind, ObjectRoutineWorld::kFreeTwist);
            EXPECT_EQ(objects.made[0].part, 4);
            // A short bar (0.1 m either side) is held at its ends.
            EXPECT_EQ(objects.made[0].objectOffsetX, 0.1f);
            EXPECT_EQ(objects.made[1].objectOffsetX, -0.1f);
            EXPECT_EQ(objects.made[0].partOffsetDown, 0.0f) << "tied at the hand itself";
            EXPECT_NEAR(objects.vectors["ControlParameters|OffCharEdgeStart"].x, -0.3f, 1e-6f);
            EXPECT_NEAR(objects.vectors["ControlParameters|OffCharEdgeEnd"].x, 0.3f, 1e-6f);
            EXPECT_EQ(objects.vectors["ControlParameters|OffCharEdgeNorm"].y, 1.0f);
        }
        // The network shows the grab: the walk ends.
        world.main = {GRABBING};
        grab.CallUpdate(0.1f);
        EXPECT_EQ(grab.GetState(), 1);
        EXPECT_EQ(world.navState, -1);
        world.main.clear();
        grab.Deactivate();
        EXPECT_TRUE(objects.liveJoints.empty());
    }
}

// The bar is taken standing: in reach and square to it, the grab step waits
// while the rest of a step is still slid under the body, or while the body
// comes on faster than kTakeSpeed, and runs once it has stopped. (A body
// that took the bar at the slide's speed came on after its hands into the
// bar, its feet sliding, and leaned on the cart until it sank.)
TEST_F(InterestingObjectTest, TheBarIsTakenOnceTheBodyHasStoppedComingOn)
{
    struct Case {
        const char* name;
        float step; // metres the hips come on over each 0.1 s update in reach
        bool sliding;
        bool grabsOnTheWay;
    };
    const Case cases[] = {
        {"standing", 0.0f, false, true},
        {"shuffling on at 0.3 m/s", 0.03f, false, true},
        {"slid on by the rest of a step", 0.0f, true, false},
        {"coming on at 2.3 m/s", 0.23f, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        world.requests.clear();
        objects.made.clear();
        objects.liveJoints.clear();
        world.navState = -1;
        world.rootMotionRunning = c.sliding;
        objects.joints[ObjectRoutineWorld::kHip] = QMP::Vector3(0.0f, 1.0f, 0.0f, 1.0f);
        Routine_InterestingObject& grab = Begin();
        // Coming on square to the bar, in reach of it from the second of
        // three updates on the way.
        for (int32_t i = 0; i < 3; ++i) {
            const float z = 1.55f + c.step * static_cast<float>(i - 1);
            objects.joints[ObjectRoutineWorld::kHip] = QMP::Vector3(0.0f, 1.0f, z, 1.0f);
            grab.CallUpdate(0.1f);
        }
        EXPECT_EQ(world.Count("StartGrab") > 0, c.grabsOnTheWay);
        EXPECT_EQ(objects.made.size(), c.grabsOnTheWay ? 2u : 0u);
        EXPECT_EQ(grab.GetState(), 0);
        EXPECT_EQ(world.navState, 0) << "the walk was given up";
        // Stopped there, the slide over: taken.
        world.rootMotionRunning = false;
        grab.CallUpdate(0.1f);
        grab.CallUpdate(0.1f);
        EXPECT_GT(world.Count("StartGrab"), 0);
        EXPECT_EQ(objects.made.size(), 2u);
        grab.Deactivate();
    }
}

// A walk over out of reach of the bar (the navigator could get no nearer,
// or gave it up) is not waited on for good: the next update walks again,
// to where the object is then, and from within reach the grab goes on.
TEST_F(InterestingObjectTest, AWalkOverOutOfReachIsWalkedAgainToWhereTheObjectIsNow)
{
    Routine_InterestingObject& grab = Begin();
    ASSERT_EQ(world.goTos.size(), 1u);
    world.endShort = true;
    grab.CallUpdate(0.1f);
    EXPECT_EQ(world.navState, -1) << "the move over short is stopped";
    EXPECT_EQ(grab.GetState(), 0);
    world.endShort = false;
    objects.grabPoints[Obj(2)][0].position = QMP::Vector3(0.5f, 1.0f, 2.5f, 1.0f);
    world.objectPositions[Obj(2)] = QMP::Vector3(0.5f, 0.0f, 2.9f, 1.0f);
    grab.CallUpdate(0.1f);
    ASSERT_EQ(world.goTos.size(), 2u);
    // Before the bar where it is now, on its outer side.
    EXPECT_NEAR(world.goTos.back().first.x, 0.5f, 1e-5f);
    EXPECT_NEAR(world.goTos.back().first.z, 2.5f - Routine_InterestingObject::kStandOff, 1e-5f);
    // Walked up within reach, and over there: the grab, not another walk.
    objects.joints[ObjectRoutineWorld::kHip] = QMP::Vector3(0.5f, 1.0f, 2.2f, 1.0f);
    grab.CallUpdate(0.1f);
    world.endShort = true;
    grab.CallUpdate(0.1f);
    EXPECT_EQ(world.Count("StartGrab"), 1);
    EXPECT_EQ(world.navState, 2);
    grab.CallUpdate(0.1f);
    EXPECT_EQ(world.goTos.size(), 2u);
    grab.Deactivate();
}

// The navigation keeps the character out of the object's own footprint, so
// its walk to the grab point ends at the nearest point it reaches. Arrived
// there, a little short of it as an arrival may be, the grab starts when
// that spot is within the half-metre reach of the grab point, though the
// hips are not; a walk given up short, or one whose end is itself out of
// reach, walks again. A grab begun so lets go when the object is dragged
// away.
TEST_F(InterestingObjectTest, AWalkArrivedAtTheNearestSpotItReachesGrabsWhenThatSpotIsInReach)
{
    struct Case {
        const char* name;
        bool arrived;
        float endZ;
        bool grabs;
    };
    // The grab point at z 2; the hips stop at z 1.42, 0.58 m short of it.
    const Case cases[] = {
        {"arrived at a spot within reach", true, 1.55f, true},
        {"given up short of a spot within reach", false, 1.55f, false},
        {"arrived at a spot out of reach", true, 1.45f, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        world.requests.clear();
        objects.made.clear();
        objects.liveJoints.clear();
        Routine_InterestingObject& grab = Begin();
        const size_t walks = world.goTos.size();
        objects.joints[ObjectRoutineWorld::kHip] = QMP::Vector3(0.0f, 1.0f, 1.42f, 1.0f);
        world.hasReachableEnd = true;
        world.reachableEnd = QMP::Vector3(0.0f, 0.0f, c.endZ, 1.0f);
        world.settled = c.arrived;
        world.endShort = true;
        grab.CallUpdate(0.1f);
        EXPECT_EQ(world.Count("StartGrab"), c.grabs ? 1 : 0);
        EXPECT_EQ(objects.made.size(), c.grabs ? 2u : 0u);
        if (c.grabs) {
            // The network shows the grab: it holds on from there.
            world.main = {GRABBING};
            grab.CallUpdate(0.1f);
            EXPECT_EQ(grab.GetState(), 1);
            EXPECT_TRUE(grab.HasJoints());
            EXPECT_EQ(world.goTos.size(), walks);
            // Dragged 1.5 m on before any hand held: the hands let go.
            objects.grabPoints[Obj(2)] = {Point(QMP::Vector3(0.0f, 1.0f, 3.5f, 1.0f))};
            world.main.clear();
            grab.CallUpdate(0.1f);
            EXPECT_FALSE(grab.HasJoints());
            EXPECT_EQ(grab.GetState(), 0);
            objects.grabPoints[Obj(2)] = {Point(QMP::Vector3(0.0f, 1.0f, 2.0f, 1.0f))};
        } else {
            EXPECT_EQ(world.navState, -1) << "the move over short is stopped";
            world.endShort = false;
            grab.CallUpdate(0.1f);
            EXPECT_EQ(world.goTos.size(), walks + 1) << "not walked again";
        }
        world.main.clear();
        world.endShort = false;
        world.settled = false;
        world.hasReachableEnd = false;
        grab.Deactivate();
        EXPECT_TRUE(objects.liveJoints.empty());
    }
}

// A walk to the bar the navigator ends out of reach of it is walked again
// once from where the Tumbo stands; a second one to the same spot (within the
// navigator's 0.3 m settling reach of the first) got no nearer, and the
// routine ends there as if the object were gone: the director's idle takes
// over, with no walk after it. A spot the object was moved further from is a
// new way to go, walked twice again; a walk still under way goes on however
// long it takes. Asked for again, the object is walked to afresh.
TEST_F(InterestingObjectTest, ASecondWalkToTheSameSpotEndingOutOfReachEndsTheRoutine)
{
    struct Case {
        const char* name;
        bool endsShort;  // the navigator ends each move where the Tumbo stands
        bool settled;    // ... counting it settled at a reachable end out of reach
        float movedX;    // how far the object goes along the bar after the first walk
        int32_t walks;   // walks sent before the routine ends (0: it does not)
    };
    const Case cases[] = {
        {"given up short", true, false, 0.0f, 2},
        {"settled at a reachable end out of reach", true, true, 0.0f, 2},
        {"nudged 0.2 m between the walks", true, false, 0.2f, 2},
        {"moved 0.5 m on between the walks", true, false, 0.5f, 3},
        {"still walking", false, false, 0.0f, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        world.goTos.clear();
        world.navState = -1;
        world.endShort = c.endsShort;
        world.settled = c.settled;
        world.hasReachableEnd = c.settled;
        world.reachableEnd = QMP::Vector3(0.0f, 0.0f, 1.0f, 1.0f);
        objects.grabPoints[Obj(2)] = {Point(QMP::Vector3(0.0f, 1.0f, 2.0f, 1.0f))};
        world.objectPositions[Obj(2)] = QMP::Vector3(0.0f, 0.0f, 2.4f, 1.0f);
        director.RequestInterestingObject(Obj(2));
        int32_t frames = 0;
        // A minute of updates at 10 a second.
        for (; frames < 600; ++frames) {
            director.Update(0.1f);
            if (world.goTos.size() == 2u && c.movedX != 0.0f) {
                objects.grabPoints[Obj(2)][0].position.x = c.movedX;
                world.objectPositions[Obj(2)].x = c.movedX;
            }
            if (frames > 0 && director.GetCurrentRoutineKind() != RoutineKind::kInterestingObject)
                break;
        }
        if (c.walks == 0) {
            EXPECT_EQ(director.GetCurrentRoutineKind(), RoutineKind::kInterestingObject);
            EXPECT_EQ(world.goTos.size(), 1u);
            EXPECT_EQ(world.navState, 0) << "the walk under way was stopped";
            director.CancelRoutine(RoutineKind::kInterestingObject, false);
            director.Update(0.1f);
            director.Update(0.1f);
            continue;
        }
        EXPECT_EQ(director.GetCurrentRoutineKind(), RoutineKind::kIdle) << "after " << frames << " updates";
        EXPECT_EQ(world.goTos.size(), static_cast<size_t>(c.walks));
        EXPECT_EQ(world.Count("StartGrab"), 0);
        // The idle takes over where the Tumbo stands: no walk to the bar
        // follows.
        const size_t walks = world.goTos.size();
        for (int32_t i = 0; i < 20; ++i)
            director.Update(0.1f);
        for (size_t i = walks; i < world.goTos.size(); ++i)
            EXPECT_GT(std::fabs(world.goTos[i].first.z - (2.0f - Routine_InterestingObject::kStandOff)), 0.05f)
                << "walked to the bar again";
    }
    // Asked for again, the first walk that ends short is walked again.
    world.goTos.clear();
    world.navState = -1;
    world.endShort = true;
    world.settled = false;
    world.hasReachableEnd = false;
    director.RequestInterestingObject(Obj(2));
    for (int32_t i = 0; i < 3; ++i)
        director.Update(0.1f);
    EXPECT_EQ(director.GetCurrentRoutineKind(), RoutineKind::kInterestingObject);
    EXPECT_EQ(world.goTos.size(), 2u);
}

TEST_F(InterestingObjectTest, DraggedAwayItLetsGoOnlyOnceNoHandHolds)
{
    struct Case {
        const char* name;
        bool networkGrabs;
        float hands;
        int32_t state;
    };
    const Case cases[] = {
        {"both hands let go", true, 0.0f, 2},
        {"a hand still holds", true, 1.0f, 1},
        {"the network let go", false, 0.0f, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        world.requests.clear();
        Routine_InterestingObject& grab = BeginHolding();
        ASSERT_EQ(grab.GetState(), 1);
        ASSERT_TRUE(grab.IsHolding());
        ASSERT_TRUE(grab.HasJoints());
        // The player drags the object 1.5 m away.
        objects.grabPoints[Obj(2)] = {Point(QMP::Vector3(0.0f, 1.0f, 3.3f, 1.0f))};
        world.parameters["ControlParameters|NumHandsHolding"] = c.hands;
        world.main = c.networkGrabs ? std::set<uint32_t>{GRABBING} : std::set<uint32_t>{};
        grab.CallUpdate(0.1f);
        EXPECT_EQ(grab.GetState(), c.state);
        EXPECT_EQ(world.Count("StopGrabFollowAnimation"), c.state == 2 ? 1 : 0);
        // Dragged beyond arm's reach, the hands are no longer tied to it.
        EXPECT_FALSE(grab.HasJoints());
        EXPECT_TRUE(objects.liveJoints.empty());
        world.main.clear();
        grab.Deactivate();
        objects.grabPoints[Obj(2)] = {Point(QMP::Vector3(0.0f, 1.0f, 2.0f, 1.0f))};
    }
}

// Dragged away before the network has counted a hand holding: the hands
// tied on let go all the same and the grab ends, rather than the Tumbo being
// towed after the object. A grab shown before the hips came within reach
// tied nothing and goes on.
TEST_F(InterestingObjectTest, DraggedAwayBeforeAnyHandWasCountedItLetsGoAsWell)
{
    struct Case {
        const char* name;
        float hipZ;
        int32_t state;
    };
    const Case cases[] = {{"tied on", 1.8f, 2}, {"never tied", 0.0f, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        world.requests.clear();
        Routine_InterestingObject& grab = Begin();
        objects.joints[ObjectRoutineWorld::kHip] = QMP::Vector3(0.0f, 1.0f, c.hipZ, 1.0f);
        world.parameters["ControlParameters|NumHandsHolding"] = 0.0f;
        grab.CallUpdate(0.1f);
        world.main = {GRABBING};
        grab.CallUpdate(0.1f);
        ASSERT_EQ(grab.GetState(), 1);
        grab.CallUpdate(0.1f);
        EXPECT_EQ(grab.WasTied(), c.state == 2);
        EXPECT_EQ(grab.HasJoints(), c.state == 2);
        EXPECT_FALSE(grab.IsHolding());
        objects.grabPoints[Obj(2)] = {Point(QMP::Vector3(0.0f, 1.0f, 3.3f, 1.0f))};
        grab.CallUpdate(0.1f);
        EXPECT_EQ(grab.GetState(), c.state);
        EXPECT_EQ(world.Count("StopGrabFollowAnimation"), c.state == 2 ? 1 : 0);
        EXPECT_FALSE(grab.HasJoints());
        EXPECT_TRUE(objects.liveJoints.empty());
        world.main.clear();
        grab.Deactivate();
        objects.joints[ObjectRoutineWorld::kHip] = QMP::Vector3(0.0f, 1.0f, 0.0f, 1.0f);
        objects.grabPoints[Obj(2)] = {Point(QMP::Vector3(0.0f, 1.0f, 2.0f, 1.0f))};
    }
}

// Holding the object, a body whose pelvis lies tipped past 60 degrees for
// half a second has fallen: the hands let go of the object and the network
// is asked to stop grabbing, so the body is not held down at the object.
// Tipped less far, or for less time (a stumble it recovers from), it holds
// on.
TEST_F(InterestingObjectTest, AHoldingBodyThatHasFallenLetsGo)
{
    struct Case {
        const char* name;
        float degrees;
        int32_t updates; // of 0.1 s, tipped
        bool letsGo;
    };
    const Case cases[] = {
        {"lying on its back", 90.0f, 5, true},
        {"tipped past 60 degrees", 65.0f, 5, true},
        {"tipped for under half a second", 90.0f, 4, false},
        {"leaning back 50 degrees", 50.0f, 20, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        world.requests.clear();
        Routine_InterestingObject& grab = BeginHolding();
        ASSERT_EQ(grab.GetState(), 1);
        ASSERT_TRUE(grab.IsHolding());
        ASSERT_TRUE(grab.HasJoints());
        // The pelvis tips over backward, the object still within reach.
        const float half = -0.5f * c.degrees * (3.1415927f / 180.0f);
        objects.orientations[ObjectRoutineWorld::kHip] = QMP::Quat(std::sin(half), 0.0f, 0.0f, std::cos(half));
        for (int32_t i = 0; i < c.updates; ++i)
            grab.CallUpdate(0.1f);
        EXPECT_EQ(grab.HasJoints(), !c.letsGo);
        EXPECT_EQ(objects.liveJoints.empty(), c.letsGo);
        EXPECT_EQ(grab.GetState(), c.letsGo ? 2 : 1);
        // Let go, the grab is asked to stop on the next update (the body
        // upright again or not); holding on, it is not.
        objects.orientations[ObjectRoutineWorld::kHip] = QMP::Quat(0.0f, 0.0f, 0.0f, 1.0f);
        grab.CallUpdate(0.1f);
        EXPECT_EQ(world.Count("StopGrab"), c.letsGo ? 1 : 0);
        world.main.clear();
        grab.CallUpdate(0.1f);
        EXPECT_EQ(grab.IsDone(), c.letsGo);
        grab.Deactivate();
        objects.joints[ObjectRoutineWorld::kHip] = QMP::Vector3(0.0f, 1.0f, 0.0f, 1.0f);
    }
}

TEST_F(InterestingObjectTest, AGrabbableFlagClearedDuringTheApproachEndsItOnTheNextUpdate)
{
    Routine_InterestingObject& grab = Begin();
    EXPECT_FALSE(grab.IsDone());
    objects.grabbable.clear();
    grab.CallUpdate(0.1f);
    EXPECT_TRUE(grab.IsDone());
    EXPECT_EQ(world.navState, -1);
}

TEST_F(InterestingObjectTest, ReleasingNeedsTheNetworkToStopBracingThenGrabbing)
{
    Routine_InterestingObject& grab = Begin();
    objects.joints[ObjectRoutineWorld::kHip] = QMP::Vector3(0.0f, 1.0f, 1.8f, 1.0f);
    world.main = {GRABBING};
    grab.CallUpdate(0.1f);
    ASSERT_EQ(grab.GetState(), 1);
    grab.RequestStop();
    EXPECT_EQ(grab.GetState(), 2);
    world.unionOnly = {BRACING};
    grab.CallUpdate(0.1f);
    EXPECT_EQ(world.Count("StopBrace"), 1);
    world.unionOnly.clear();
    grab.CallUpdate(0.1f);
    EXPECT_EQ(world.Count("StopGrab"), 1);
    world.main.clear();
    grab.CallUpdate(0.1f);
    EXPECT_TRUE(grab.IsDone());
    // The object removed mid-grab takes the joints with it.
    grab.Deactivate();
    world.main.clear();
    Routine_InterestingObject& again = Begin();
    objects.joints[ObjectRoutineWorld::kHip] = QMP::Vector3(0.0f, 1.0f, 1.8f, 1.0f);
    again.CallUpdate(0.1f);
    ASSERT_EQ(objects.liveJoints.size(), 2u);
    director.NotifyObjectRemoved(Obj(2));
    EXPECT_TRUE(objects.liveJoints.empty());
    EXPECT_TRUE(again.IsStopRequested());
}

// Walking up to the object, grabbing and letting go keep the radar's soft
// drive off (it would let the body sag short of the object); once done, the
// routine leaves the drive alone.
TEST_F(InterestingObjectTest, TheSoftDriveIsKeptOffUntilTheRoutineIsDone)
{
    world.suppressed.clear();
    Routine_InterestingObject& grab = Begin();
    EXPECT_EQ(world.suppressed, std::vector<uint32_t>{0x04u});
    objects.joints[ObjectRoutineWorld::kHip] = QMP::Vector3(0.0f, 1.0f, 1.8f, 1.0f);
    world.main = {GRABBING};
    const struct {
        const char* name;
        int32_t state;
    } phases[] = {{"grabbing", 1}, {"letting go", 2}};
    for (const auto& phase : phases) {
        SCOPED_TRACE(phase.name);
        if (phase.state == 2)
            grab.RequestStop();
        world.suppressed.clear();
        grab.CallUpdate(0.1f);
        EXPECT_EQ(grab.GetState(), phase.state);
        EXPECT_EQ(world.suppressed, std::vector<uint32_t>{0x04u});
    }
    world.main.clear();
    world.suppressed.clear();
    grab.CallUpdate(0.1f);
    EXPECT_TRUE(grab.IsDone());
    EXPECT_TRUE(world.suppressed.empty());
}

TEST_F(InterestingObjectTest, AnObjectThatIsNotGrabbableIsNotTaken)
{
    director.RequestInterestingObject(Obj(5));
    EXPECT_EQ(Routine().GetTargetObject(), nullptr);
    director.RequestInterestingObject(Obj(2));
    EXPECT_EQ(Routine().GetTargetObject(), Obj(2));
}

} // namespace
