/*
 * Exercises the routine in which the character runs to a hiding place, hides there and comes out
 * again. RequestPanic chooses the place and the cover, spawning a barrel when cover is wanted and
 * none fits, and the activated routine then acts on that choice. The tests follow its numeric
 * states: 1 running, 2 arrived and waiting for the hiding animation, 3 hiding, 4 replanning after
 * a new request, and 5 leaving. They move it on by setting the showing animation and whether moves
 * arrive, so those have to be set before the update meant to see them.
 */
#include "FakeObjectRoutineWorld.h"
#include "Routine_Panic.h"

#include "AnimationStateFlag.h"

using namespace routine_test;

namespace {

// Adds helpers for placing possible cover and for reaching the hiding state. RequestPanic has to
// come before activation, as it is what picks the place.
class PanicTest : public ObjectRoutineTest {
protected:
    Routine_Panic& Routine() { return Get<Routine_Panic>(RoutineKind::kPanic); }
    // An object standing on the ground: its bounds from the floor up.
    void AddObject(DynamicObject* object, const QMP::Vector3& at, float height, float bottom = 0.0f)
    {
        objects.objects.push_back(object);
        // Centre and full size: a height of 1 with the bottom at 0.3 gives a centre at 0.8 and so
        // spans 0.3 to 1.3.
        objects.bounds[object] = {QMP::Vector3(at.x, bottom + 0.5f * height, at.z, 1.0f),
                                  QMP::Vector3(1.0f, height, 1.0f, 0.0f)};
    }
    // Runs the activated routine to its hiding (state 3).
    void RunToHiding(Routine_Panic& panic)
    {
        panic.CallUpdate(0.1f); // the run starts
        panic.CallUpdate(0.1f); // and arrives
        // State 2 lasts until the hiding animation shows, so the tag is set after this check. A
        // failure here leaves the helper but not the calling test.
        ASSERT_EQ(panic.GetState(), 2);
        world.main = {HIDE};
        panic.CallUpdate(0.1f);
        ASSERT_EQ(panic.GetState(), 3);
    }
};

TEST_F(PanicTest, WithoutCoverItHidesAtTheFartherSpotBehindABarrelThatGoesWithIt)
{
    struct Case {
        float x;
        float placeX;
        float facingX;
    };
    // The two spots lie at x -4 and 4. From -3 the farther one is 4, at 7 m against 1 m, and from
    // 0 both are equally far and -4 is taken. The facing has the sign of the chosen side.
    for (const Case c : {Case{-3.0f, 4.0f, 1.0f}, Case{3.0f, -4.0f, -1.0f}, Case{0.0f, -4.0f, -1.0f}}) {
        SCOPED_TRACE(c.x);
        world.position = QMP::Vector3(c.x, 0.0f, 0.0f, 1.0f);
        objects.decorSpecs.clear();
        objects.decorPlaces.clear();
        // Set back by hand, so that the navigator does not carry the last case's state into this
        // one.
        world.navState = -1;
        ASSERT_EQ(director.RequestPanic(world.position, QMP::Vector3(0, 0, 1, 0), Routine_Panic::kCover), &Routine());
        Routine_Panic& panic = Start<Routine_Panic>(RoutineKind::kPanic);
        EXPECT_EQ(panic.GetPlace().x, c.placeX);
        EXPECT_EQ(panic.GetPlace().z, -2.0f);
        EXPECT_EQ(panic.GetPlaceFacing().x, c.facingX);
        ASSERT_EQ(objects.decorSpecs.size(), 1u);
        EXPECT_EQ(objects.decorSpecs[0], "Media/Objects/Fluff/Barrel/Bamboo/BarrelBambooUntouchable.spec");
        // The offset is the same on both sides and not mirrored: the place at 4 has its barrel at
        // 4.5, the one at -4 at -3.5. In z the barrel stands 1.5 in front of the place.
        EXPECT_EQ(objects.decorPlaces[0].x, c.placeX + 0.5f);
        EXPECT_EQ(objects.decorPlaces[0].y, 1.0f);
        EXPECT_EQ(objects.decorPlaces[0].z, -0.5f);
        EXPECT_EQ(objects.decorRow0.y, 0.8509035f);
        EXPECT_TRUE(panic.HasSpawnedCover());
        EXPECT_EQ(objects.alive.size(), 1u);

        panic.CallUpdate(0.1f);
        ASSERT_FALSE(world.goTos.empty());
        EXPECT_EQ(world.goTos.back().first.x, c.placeX);
        EXPECT_EQ(world.goToFlags.back(), 0x5u);
        EXPECT_EQ(world.parameters["ControlParameters|ScrambleAmount"], 1.0f);
        panic.Deactivate();
        EXPECT_TRUE(objects.alive.empty());
        // The amount has to be put back on leaving, or it would still be set for whatever runs
        // next.
        EXPECT_EQ(world.parameters["ControlParameters|ScrambleAmount"], 0.0f);
        EXPECT_FALSE(panic.IsPlaceValid());
    }
}

TEST_F(PanicTest, TheNearestTallHideableGroundedObjectIsTheCover)
{
    world.position = QMP::Vector3(0.0f, 0.0f, 0.0f, 1.0f);
    // The unfit objects are all nearer than the fit ones, so a dropped condition would let one of
    // them win.
    AddObject(Obj(1), QMP::Vector3(1.0f, 0, 0, 1), 1.0f); // an animal
    objects.animals.insert(Obj(1));
    AddObject(Obj(2), QMP::Vector3(1.2f, 0, 0, 1), 1.0f); // not hideable
    objects.flags[{Obj(2), "Hideable"}] = false;
    AddObject(Obj(3), QMP::Vector3(1.3f, 0, 0, 1), 1.0f); // carries a balloon
    objects.ballooned.insert(Obj(3));
    AddObject(Obj(4), QMP::Vector3(1.4f, 0, 0, 1), 1.0f, 0.3f); // off the ground
    AddObject(Obj(5), QMP::Vector3(1.5f, 0, 0, 1), 0.4f);       // too low
    AddObject(Obj(6), QMP::Vector3(1.6f, 0, 0, 1), 1.0f);       // no way behind it
    objects.physical.insert(Obj(6));
    // An exact comparison works because the place behind an object keeps the object's own x, so
    // this blocks the way behind the sixth object alone.
    objects.navigable = [](const QMP::Vector3& p) { return p.x != 1.6f; };
    AddObject(Obj(7), QMP::Vector3(3.0f, 0, 0, 1), 1.0f); // fit, farther
    // Its distance is about 2.24, from 2 along x and 1 along z, against 3 for the other fit one.
    AddObject(Obj(8), QMP::Vector3(2.0f, 0, 1, 1), 1.0f); // fit, nearest
    objects.physical.insert(Obj(8));

    director.RequestPanic(world.position, QMP::Vector3(0, 0, 1, 0), Routine_Panic::kCover);
    EXPECT_EQ(Routine().GetCover(), Obj(8));
    EXPECT_FALSE(Routine().HasSpawnedCover());
    EXPECT_TRUE(objects.decorSpecs.empty());
    // Behind it: the bounds' centre moved back by its size along z.
    EXPECT_EQ(Routine().GetPlace().x, 2.0f);
    // The centre's z of 1 less the size of 1 gives 0.
    EXPECT_EQ(Routine().GetPlace().z, 0.0f);
    EXPECT_EQ(Routine().GetPlaceFacing().x, 1.0f);

    // Mode 0 never looks for cover.
    director.RequestPanic(world.position, QMP::Vector3(0, 0, 1, 0), Routine_Panic::kFixedSpot);
    EXPECT_NE(Routine().GetCover(), Obj(8));
    EXPECT_EQ(Routine().GetPlace().z, -2.0f);
}

TEST_F(PanicTest, HidingLastsThreeSecondsAndIsToldOnce)
{
    director.RequestPanic(world.position, QMP::Vector3(0, 0, 1, 0), Routine_Panic::kCover);
    Routine_Panic& panic = Start<Routine_Panic>(RoutineKind::kPanic);
    RunToHiding(panic);
    int32_t frames = 0;
    // Three seconds at 0.1 s are 30 frames, with one either way allowed for rounding. The cap of
    // 100 stops a hiding that does not end.
    while (panic.GetState() == 3 && frames < 100) {
        panic.CallUpdate(0.1f);
        ++frames;
    }
    EXPECT_GE(frames, 29);
    EXPECT_LE(frames, 31);
    EXPECT_EQ(panic.GetState(), 5);
    EXPECT_EQ(world.Count("StopHide"), 1);
    EXPECT_EQ(CountPosted(107, RoutineKind::kPanic), 1);

    // Out again: 1.3 m beyond the barrel, then done once idle.
    world.main = {IDLE_IDLE};
    panic.CallUpdate(0.1f);
    // The barrel has no bounds here: 5 m in front of the camera instead.
    ASSERT_FALSE(world.goTos.empty());
    EXPECT_EQ(world.goTos.back().first.z, world.camera.z - 5.0f);
    EXPECT_EQ(world.goToFlags.back(), 0u);
    EXPECT_EQ(RunUntilDone(panic, 10), 3);
    panic.Deactivate();
    EXPECT_TRUE(objects.alive.empty());
}

TEST_F(PanicTest, AStopDuringTheRunReachesThePlaceAndEndsTheHidingAtOnce)
{
    director.RequestPanic(world.position, QMP::Vector3(0, 0, 1, 0), Routine_Panic::kCover);
    Routine_Panic& panic = Start<Routine_Panic>(RoutineKind::kPanic);
    panic.CallUpdate(0.1f);
    // The stop does not break off the run: the state stays 1 here, and the next update brings the
    // character to the place.
    panic.RequestStop();
    EXPECT_EQ(panic.GetState(), 1);
    panic.CallUpdate(0.1f);
    EXPECT_EQ(panic.GetState(), 2);
    EXPECT_EQ(world.navState, -1);
    world.main = {HIDE};
    panic.CallUpdate(0.1f);
    EXPECT_EQ(panic.GetState(), 3);
    // A single frame of hiding is enough, instead of the usual three seconds, because the stop was
    // remembered from the run.
    panic.CallUpdate(0.1f);
    EXPECT_EQ(panic.GetState(), 5);
    // From the leaving on, a stop ends it.
    panic.CallUpdate(0.1f);
    EXPECT_TRUE(panic.IsDone());
}

TEST_F(PanicTest, ASecondSetupWithoutCoverLeavesOneBarrel)
{
    world.position = QMP::Vector3(-3.0f, 0.0f, 0.0f, 1.0f);
    director.RequestPanic(world.position, QMP::Vector3(0, 0, 1, 0), Routine_Panic::kCover);
    // On the other side now, so the second setup has to choose the opposite spot and a new barrel.
    world.position = QMP::Vector3(3.0f, 0.0f, 0.0f, 1.0f);
    director.RequestPanic(world.position, QMP::Vector3(0, 0, 1, 0), Routine_Panic::kCover);
    // Two barrels were spawned in all, but the second setup removed the first, so one is left.
    EXPECT_EQ(objects.decorSpecs.size(), 2u);
    EXPECT_EQ(objects.alive.size(), 1u);
    EXPECT_EQ(Routine().GetPlace().x, -4.0f);
    // With cover found now, the barrel goes too.
    AddObject(Obj(9), QMP::Vector3(2.0f, 0, 0, 1), 1.0f);
    director.RequestPanic(world.position, QMP::Vector3(0, 0, 1, 0), Routine_Panic::kCover);
    EXPECT_TRUE(objects.alive.empty());
    EXPECT_EQ(Routine().GetCover(), Obj(9));
}

TEST_F(PanicTest, StaticObjectsRunThroughInTheFixedSpotModeStandAgainAfterwards)
{
    world.position = QMP::Vector3(-3.0f, 0.0f, 0.0f, 1.0f);
    AddObject(Obj(1), QMP::Vector3(0.0f, 0, -1.0f, 1), 1.5f);
    // Far behind the start and off the way to the spot, so this one has to stay in the scene.
    AddObject(Obj(2), QMP::Vector3(-8.0f, 0, 0, 1), 1.5f);
    objects.staticRoot = {Obj(1), Obj(2)};
    director.RequestPanic(world.position, QMP::Vector3(0, 0, 1, 0), Routine_Panic::kFixedSpot);
    Routine_Panic& panic = Start<Routine_Panic>(RoutineKind::kPanic);
    // Keeps the run going, so that the position can be moved by hand along the way.
    world.arrive = false;
    panic.CallUpdate(0.1f);
    EXPECT_EQ(world.goToFlags.back(), 0x85u);
    panic.CallUpdate(0.1f);
    EXPECT_TRUE(objects.outOfScene.empty());
    EXPECT_EQ(objects.radar.a, 100.0f);
    EXPECT_EQ(objects.radar.b, 20.0f);
    ASSERT_FALSE(world.suppressed.empty());
    EXPECT_EQ(world.suppressed.back(), 0x3Eu);
    // Halfway, inside the first object's bounds.
    world.position = QMP::Vector3(0.2f, 0.0f, -1.1f, 1.0f);
    panic.CallUpdate(0.1f);
    EXPECT_EQ(objects.outOfScene, std::set<DynamicObject*>{Obj(1)});
    // A second frame inside the same bounds must leave the object out and not put it back.
    panic.CallUpdate(0.1f);
    EXPECT_EQ(objects.outOfScene, std::set<DynamicObject*>{Obj(1)});
    panic.Deactivate();
    // The character still stands inside the bounds, so it is the deactivation that brings the
    // object back.
    EXPECT_TRUE(objects.outOfScene.empty());
}

TEST_F(PanicTest, ANewSetupWhileRunningMovesTheDestinationAndLaterReplans)
{
    world.position = QMP::Vector3(-3.0f, 0.0f, 0.0f, 1.0f);
    // Holds the routine in its run, where a new setup has to redirect the move already under way.
    world.arrive = false;
    director.RequestPanic(world.position, QMP::Vector3(0, 0, 1, 0), Routine_Panic::kCover);
    director.Update(0.1f);
    ASSERT_EQ(director.GetCurrentRoutine(), &Routine());
    ASSERT_EQ(Routine().GetState(), 1);
    world.position = QMP::Vector3(3.0f, 0.0f, 0.0f, 1.0f);
    director.RequestPanic(world.position, QMP::Vector3(0, 0, 1, 0), Routine_Panic::kCover);
    // The running move gets a new destination, and the state stays 1 instead of starting over.
    ASSERT_EQ(objects.destinations.size(), 1u);
    EXPECT_EQ(objects.destinations[0].x, -4.0f);
    EXPECT_EQ(Routine().GetState(), 1);

    world.arrive = true;
    director.Update(0.1f);
    ASSERT_EQ(Routine().GetState(), 2);
    // After the arrival there is no move left to redirect, so the same request now leads to state
    // 4.
    director.RequestPanic(world.position, QMP::Vector3(0, 0, 1, 0), Routine_Panic::kCover);
    EXPECT_EQ(Routine().GetState(), 4);
    world.main = {HIDE};
    director.Update(0.1f);
    // The hiding animation is showing, so it has to be ended before the character can run again.
    // Once idle shows, the routine is back in state 1 with the flags of a fresh run.
    EXPECT_GE(world.Count("StopHide"), 1);
    world.main = {IDLE_IDLE};
    world.navState = 0;
    director.Update(0.1f);
    EXPECT_EQ(Routine().GetState(), 1);
    EXPECT_EQ(world.goToFlags.back(), 0x5u);
}

} // namespace
