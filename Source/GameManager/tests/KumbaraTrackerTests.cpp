// The trackers: what each reports for the world's happenings.

#include "KumbaraTestSupport.h"

#include "CountingNew.h"
#include "Kumbara/KumbaraTrackerContacts.h"
#include "Kumbara/KumbaraTrackerPose.h"
#include "TavHashId.h"
#include "TavJSON.h"

#include <cmath>
#include <string>

namespace {

using kumbaratest::KumbaraTest;
// Named apart from the world's entity class, which shares this file's unity
// batch in the test build.
using FakeEntity = kumbaratest::Entity;
using F = KumbaraWorld;

// One feat per filter list on the kind, "Closed" with a high required value,
// so each feat's requirement counts what its filters accept.
std::string Counter(const char* kind, const char* filters = "[]", const char* required = "1000")
{
    // The arguments are pasted in unescaped, so filters must already be a JSON array of key and
    // value pairs and required a JSON number. The default empty list accepts every report of the
    // kind.
    return std::string(R"({"Name": "n", "TextID": "T", "InactiveResetDuration": 100, "Trackers": [{"Event": ")") +
           kind + R"(", "TrackerStyle": "Closed", "RequiredValue": )" + required + R"(, "UserDataList": )" +
           filters + "}]}";
}

// count says how many of the two values are sent: contacts send one, launches send two. The values
// live on this stack frame, so they are valid only while Broadcast runs.
void PostPointer(int32_t id, const void* a, const void* b = nullptr, int32_t count = 1)
{
    GameEventPointer first(const_cast<void*>(a)), second(const_cast<void*>(b));
    GameEventValue* values[] = {&first, &second};
    GameEvents::Broadcast(id, values, count);
}

// Sends the name, the object and an integer 0. The tests pass a null object when the Tumbo itself
// is thrown.
void Throw(const char* name, const void* object)
{
    GameEventString n(name);
    GameEventPointer o(const_cast<void*>(object));
    GameEventInt x(0);
    GameEvents::Broadcast3(KumbaraEvents::kThrow, &n, &o, &x);
}

} // namespace

// The feats differ in kind or filter, so one stream of events shows both what each tracker reports
// and what each filter lets through.
TEST_F(KumbaraTest, EventTrackersReportTheNamesTheyAreGiven)
{
    Load(Counter("Prod", R"([["UserData", "Tumbo"]])") + "," + Counter("Prod", R"([["UserData", "Ball"]])") + "," +
         Counter("Throw") + "," + Counter("Dragged", R"([["UserData", "Ball"]])") + "," +
         Counter("PunchedEntity", R"([["UserData", "Tumbo"], ["HitObject", "Bag"]])"));
    Prod();
    Prod("Ball");
    Prod("Tumbo");
    Throw("Tumbo", nullptr);
    // The "Dragged" feat is fed by drop events; its filter takes the Ball and leaves the Tumbo,
    // which gives 1 of 2.
    Post(KumbaraEvents::kDrop, "Ball");
    Post(KumbaraEvents::kDrop, "Tumbo");
    // The bag is in none of the world's containers: its name is read through the pointer carried
    // by the event.
    FakeEntity bag{"Bag", 0, {}, {}, {}, false};
    GameEventString tumbo("Tumbo");
    GameEventPointer object(&bag);
    GameEvents::Broadcast2(KumbaraEvents::kPunched, &tumbo, &object);
    // Three prods were posted, two for the Tumbo and one for the Ball, so the first two feats
    // split them 2 and 1.
    EXPECT_EQ(IntReq(0, 0).GetCurrent(), 2);
    EXPECT_EQ(IntReq(1, 0).GetCurrent(), 1);
    EXPECT_EQ(IntReq(2, 0).GetCurrent(), 1);
    EXPECT_EQ(IntReq(3, 0).GetCurrent(), 1);
    EXPECT_EQ(IntReq(4, 0).GetCurrent(), 1);
    // An event without its arguments reports nothing.
    GameEvents::Broadcast(KumbaraEvents::kProd, nullptr, 0);
    EXPECT_EQ(IntReq(0, 0).GetCurrent(), 2);
}

TEST_F(KumbaraTest, WaypointsChooseTheKeyByWhoWalkedTheRoute)
{
    Load(Counter("Waypoints", R"([["UserData", "Loop"]])") + "," + Counter("Waypoints", R"([["Squirrel", "Loop"]])") +
         "," + Counter("Waypoints", R"([["Chicken", "Loop"]])") + "," + Counter("Waypoints"));
    // The first value is the route and the second the walker. The Tumbo's walk is reported under
    // "UserData", the squirrel's under "Squirrel".
    Post(KumbaraEvents::kWaypoints, "Loop", "Tumbo");
    Post(KumbaraEvents::kWaypoints, "Loop", "SK_Squirrel");
    Post(KumbaraEvents::kWaypoints, "Loop", "SK_Squirrel");
    // A walker that is none of the known ones reports nothing, which is why the unfiltered feat
    // ends at 3 after four posts.
    Post(KumbaraEvents::kWaypoints, "Loop", "SK_Dog");
    EXPECT_EQ(IntReq(0, 0).GetCurrent(), 1);
    EXPECT_EQ(IntReq(1, 0).GetCurrent(), 2);
    EXPECT_EQ(IntReq(2, 0).GetCurrent(), 0);
    EXPECT_EQ(IntReq(3, 0).GetCurrent(), 3);
}

TEST_F(KumbaraTest, DistanceReportsNothingOnABodysFirstFrame)
{
    Load(Counter("Distance", R"([["UserData", "Tumbo"]])") + "," + Counter("Distance", R"([["UserData", "Chicken"]])"));
    // The hip starts away from the origin, so a tracker that measured its first frame from zero
    // would report a distance here.
    world.joints["Hip"].position = {1, 1, 1};
    Frames(1);
    EXPECT_EQ(FloatReq(0, 0).GetCurrent(), 0.0f);
    // The move is 3 along x and 4 along y, a straight line of 5.
    world.joints["Hip"].position = {4, 5, 1};
    Frames(1);
    EXPECT_FLOAT_EQ(FloatReq(0, 0).GetCurrent(), 5.0f);
    // An animal gone and spawned again measures from its last position.
    world.animalSpawned[F::kChicken] = true;
    // This frame only records the chicken's position, the origin by default; nothing is reported
    // yet.
    Frames(1);
    world.animalSpawned[F::kChicken] = false;
    Frames(1);
    world.animalSpawned[F::kChicken] = true;
    // The last recorded position is still the origin, so the respawn at z 2 counts as 2 units
    // walked.
    world.animalPositions[F::kChicken] = {0, 0, 2};
    Frames(1);
    EXPECT_FLOAT_EQ(FloatReq(1, 0).GetCurrent(), 2.0f);
    // Without the Tumbo its part stops.
    world.hasTumbo = false;
    // The hip jumps 96 units while the Tumbo is gone; the total must stay at 5.
    world.joints["Hip"].position = {100, 5, 1};
    Frames(1);
    EXPECT_FLOAT_EQ(FloatReq(0, 0).GetCurrent(), 5.0f);
}

TEST_F(KumbaraTest, HandGrabReportsTwiceAFrame)
{
    // Each frame with a hand holding gives one report for the number of hands and one under
    // "Either". The unfiltered feat hears both, so its seconds count double.
    Load(Counter("HandGrab") + "," + Counter("HandGrab", R"([["UserData", "One"]])") + "," +
         Counter("HandGrab", R"([["UserData", "Two"]])") + "," + Counter("HandGrab", R"([["UserData", "Either"]])"));
    const std::string hands = "ControlParameters|NumHandsHolding";
    // A value of 0.4 counts as no hand, so this half second adds nothing.
    world.parameters[hands] = 0.4f;
    KumbaraManager::Update(0.5f);
    EXPECT_EQ(FloatReq(0, 0).GetCurrent(), 0.0f);
    world.parameters[hands] = 1.4f;
    KumbaraManager::Update(0.5f);
    world.parameters[hands] = 2.6f;
    KumbaraManager::Update(0.25f);
    // One hand for 0.5 s and two for 0.25 s make 0.75 s under "Either", and twice that, 1.5 s,
    // without a filter.
    EXPECT_FLOAT_EQ(FloatReq(0, 0).GetCurrent(), 1.5f);
    EXPECT_FLOAT_EQ(FloatReq(1, 0).GetCurrent(), 0.5f);
    EXPECT_FLOAT_EQ(FloatReq(2, 0).GetCurrent(), 0.25f);
    EXPECT_FLOAT_EQ(FloatReq(3, 0).GetCurrent(), 0.75f);
}

TEST_F(KumbaraTest, BalanceCountsSecondsFollowingTheAnimation)
{
    // Only the flag in the active states counts. Of the three frames, the first has no flag and
    // the last has it in the all-states set alone, which leaves the 0.25 s of the middle one.
    Load(Counter("Balance", R"([["UserData", "Tumbo"]])"));
    KumbaraManager::Update(0.5f);
    world.SetFlag(F::kActiveStates, KumbaraStateFlags::kFollowAnimation, true);
    KumbaraManager::Update(0.25f);
    world.SetFlag(F::kActiveStates, KumbaraStateFlags::kFollowAnimation, false);
    world.SetFlag(F::kAllStates, KumbaraStateFlags::kFollowAnimation, true);
    KumbaraManager::Update(0.5f);
    EXPECT_FLOAT_EQ(FloatReq(0, 0).GetCurrent(), 0.25f);
}

// A flip: head down, then head up within three seconds of turning head
// down, under full physics.
TEST_F(KumbaraTest, AFlipIsHeadDownThenHeadUpWithinThreeSeconds)
{
    Load(Counter("Flip", R"([["UserData", "Tumbo"]])"));
    world.SetFlag(F::kAllStates, KumbaraStateFlags::kNoAnimation, true);
    // The hip stays at height 0, so the sign of y alone decides whether the head is up or down.
    const auto cowl = [this](float y) { world.joints["Cowl"].position = {0, y, 0}; };
    world.joints["Hip"].position = {0, 0, 0};
    cowl(-1);
    KumbaraManager::Update(0.1f);
    cowl(1);
    // The head is up again after 2.5 s, inside the window, so the flip counts on this frame.
    KumbaraManager::Update(2.5f);
    EXPECT_EQ(IntReq(0, 0).GetCurrent(), 1);
    // Head down for longer than three seconds: no flip.
    cowl(-1);
    // Together the two frames keep the head down for 3.1 s, just past the limit.
    KumbaraManager::Update(1.0f);
    KumbaraManager::Update(2.1f);
    cowl(1);
    KumbaraManager::Update(0.1f);
    EXPECT_EQ(IntReq(0, 0).GetCurrent(), 1);
    // The timer runs while not under full physics too.
    cowl(-1);
    KumbaraManager::Update(0.1f);
    world.SetFlag(F::kAllStates, KumbaraStateFlags::kNoAnimation, false);
    // The 3 s pass with the physics flag off. If the timer paused meanwhile, the head coming up
    // below would count as a second flip.
    KumbaraManager::Update(3.0f);
    world.SetFlag(F::kAllStates, KumbaraStateFlags::kNoAnimation, true);
    cowl(1);
    KumbaraManager::Update(0.1f);
    EXPECT_EQ(IntReq(0, 0).GetCurrent(), 1);
}

TEST_F(KumbaraTest, ALandingUnderFullPhysicsCountsOnceStandingStillReaches035)
{
    Load(Counter("Land", R"([["UserData", "Tumbo"], ["LandType", "OnFeet"]])"));
    // Runs one frame in freefall, then clears the flag without an update, so the tracker first
    // sees the end of the fall in the caller's next frame.
    const auto fall = [this] {
        world.SetFlag(F::kAllStates, KumbaraStateFlags::kFreefall, true);
        KumbaraManager::Update(0.1f);
        world.SetFlag(F::kAllStates, KumbaraStateFlags::kFreefall, false);
    };
    world.SetFlag(F::kAllStates, KumbaraStateFlags::kNoAnimation, true);
    fall();
    // Half a second at 0.2 stays under the threshold of 0.35, so the landing remains pending
    // instead of being counted or dropped.
    world.parameters["ControlParameters|StandingStillTime"] = 0.2f;
    Frames(5);
    EXPECT_EQ(IntReq(0, 0).GetCurrent(), 0);
    world.parameters["ControlParameters|StandingStillTime"] = 0.35f;
    // The threshold is met for five frames but counts once: the first landing ends the watch.
    Frames(5);
    EXPECT_EQ(IntReq(0, 0).GetCurrent(), 1);
    // Standing still only after the three-second window: no landing.
    world.parameters["ControlParameters|StandingStillTime"] = 0.0f;
    fall();
    // Thirty frames of 0.1 s use up the three-second window before the standing time is raised.
    Frames(30);
    world.parameters["ControlParameters|StandingStillTime"] = 1.0f;
    Frames(2);
    EXPECT_EQ(IntReq(0, 0).GetCurrent(), 1);
    // Fallen over: the watch ends.
    fall();
    // The standing time is still 1.0 from the previous case, so a watch that survived the fallen
    // frame would count a landing on the frame after it.
    world.parameters["ControlParameters|FallenTime"] = 0.1f;
    Frames(1);
    world.parameters["ControlParameters|FallenTime"] = 0.0f;
    Frames(1);
    EXPECT_EQ(IntReq(0, 0).GetCurrent(), 1);
    // Blending back from the animation lands at once; any sender of 85 counts.
    world.SetFlag(F::kAllStates, KumbaraStateFlags::kNoAnimation, false);
    // With the physics flag off and the blend flag on, a single frame after the fall is enough.
    world.SetFlag(F::kAllStates, KumbaraStateFlags::kBlendback, true);
    fall();
    Frames(1);
    EXPECT_EQ(IntReq(0, 0).GetCurrent(), 2);
    Post(KumbaraEvents::kLanded, "Tumbo", "OnFeet");
    EXPECT_EQ(IntReq(0, 0).GetCurrent(), 3);
}

// ---- Airtime, launch, hit ------------------------------------------------------

TEST_F(KumbaraTest, AirtimeFollowsEachThrownThingOnce)
{
    Load(Counter("Airtime", R"([["UserData", "Tumbo"]])") + "," + Counter("Airtime", R"([["UserData", "Ball"]])"));
    // The cast is unchecked and relies on this index naming the airtime tracker. It gives access
    // to the list of flights, which the feats don't show.
    auto& airtime = static_cast<KumbaraTrackerAirtime&>(*KumbaraManager::GetTracker(kKumbaraAirtime));
    Throw("Tumbo", nullptr);
    Throw("Tumbo", nullptr);
    // The second throw finds the Tumbo already being followed, so it doesn't start another flight.
    EXPECT_EQ(airtime.GetFlights().size(), 1u);
    world.SetFlag(F::kActiveStates, KumbaraStateFlags::kFreefall, true);
    // At distance 1.0 the freefall flag counts as airborne, and the whole 0.25 s frame is added.
    world.parameters["ControlParameters|FreefallDistanceToGround"] = 1.0f;
    KumbaraManager::Update(0.25f);
    EXPECT_FLOAT_EQ(FloatReq(0, 0).GetCurrent(), 0.25f);
    // Close to the ground is not in the air; half a second of it ends the flight.
    world.parameters["ControlParameters|FreefallDistanceToGround"] = 0.75f;
    KumbaraManager::Update(0.25f);
    EXPECT_EQ(airtime.GetFlights().size(), 1u);
    KumbaraManager::Update(0.25f);
    EXPECT_TRUE(airtime.GetFlights().empty());
    EXPECT_FLOAT_EQ(FloatReq(0, 0).GetCurrent(), 0.25f);

    // Without a character a Tumbo throw is not followed.
    world.hasTumbo = false;
    Throw("Tumbo", nullptr);
    EXPECT_TRUE(airtime.GetFlights().empty());

    // An object: in the air while no contact involves it; removed with it.
    FakeEntity ball{"Ball", 0, {}, {}, {}, false};
    // Objects are followed even though hasTumbo is still false, and a repeated throw is again
    // ignored.
    Throw("Ball", &ball);
    Throw("Ball", &ball);
    ASSERT_EQ(airtime.GetFlights().size(), 1u);
    Frames(10);
    // Ten additions of 0.1f carry rounding error, so the sum is compared with a tolerance.
    EXPECT_NEAR(FloatReq(1, 0).GetCurrent(), 1.0f, 1e-5f);
    ball.inContact = true;
    KumbaraManager::Update(0.3f);
    ball.inContact = false;
    // The 0.1 s back in the air must not reset the ground time: 0.3 s before it and 0.2 s after it
    // add up to the limit.
    KumbaraManager::Update(0.1f);
    EXPECT_EQ(airtime.GetFlights().size(), 1u);
    ball.inContact = true;
    KumbaraManager::Update(0.2f); // grounded 0.5 s in all
    EXPECT_TRUE(airtime.GetFlights().empty());
    // A finished flight doesn't block a new one for the same object, and removal then has to end
    // it at once, without an update.
    Throw("Ball", &ball);
    EXPECT_EQ(airtime.GetFlights().size(), 1u);
    KumbaraManager::OnObjectRemoved(&ball);
    EXPECT_TRUE(airtime.GetFlights().empty());
}

TEST_F(KumbaraTest, LaunchesCountPerPairAndTheThirdFastOneReportsCountThree)
{
    // The first feat takes only a report whose count is 3; the second hears every launch report.
    Load(Counter("Launched", R"([["LaunchCount", "3"], ["LaunchedObject", "Tumbo"], ["LaunchingObject", "Trampoline"]])") +
         "," + Counter("Launched"));
    auto& launched = static_cast<KumbaraTrackerLaunched&>(*KumbaraManager::GetTracker(kKumbaraLaunched));
    FakeEntity trampoline{"Trampoline", 0, {}, {}, {}, false};
    // Only the address of link matters. Being listed as an articulation link is what makes the
    // launch count as the Tumbo's, since no entity is registered for it.
    int link = 0;
    world.links.insert(&link);
    // The speed is set before the launch is posted, and the two frames add up to 0.325 s, which
    // takes the launch past the 0.3 s at which its speed is judged.
    const auto bounce = [&](float speed) {
        world.tumbo.velocity = {0, speed, 0};
        PostPointer(KumbaraEvents::kLaunch, &link, &trampoline, 2);
        KumbaraManager::Update(0.2f);
        KumbaraManager::Update(0.125f);
    };
    // Slow after 0.3 s: no 79, but the count still rises.
    bounce(2.5f);
    ASSERT_EQ(launched.GetLaunches().size(), 1u);
    EXPECT_EQ(launched.GetLaunches()[0].count, 1);
    EXPECT_EQ(IntReq(1, 0).GetCurrent(), 0);
    bounce(3.0f);
    bounce(3.0f);
    // Three launches of the same pair share one entry. The last two were fast enough to report, so
    // the unfiltered feat has 2 and the count-three feat 1.
    EXPECT_EQ(launched.GetLaunches()[0].count, 3);
    EXPECT_EQ(IntReq(1, 0).GetCurrent(), 2);
    EXPECT_EQ(IntReq(0, 0).GetCurrent(), 1);
    // The recorder keeps each value as text with a type prefix, "s:" for strings and "i:" for
    // integers. The list starts at "i:2" because the slow first bounce posted nothing.
    std::vector<std::vector<std::string>> posted;
    for (const auto& e : questtest::Heard())
        if (e.id == KumbaraEvents::kLaunched)
            posted.push_back(e.values);
    EXPECT_EQ(posted, (std::vector<std::vector<std::string>>{{"s:Tumbo", "s:Trampoline", "i:2"},
                                                              {"s:Tumbo", "s:Trampoline", "i:3"}}));
    // Five seconds after its launch the entry is forgotten.
    KumbaraManager::Update(5.0f);
    EXPECT_TRUE(launched.GetLaunches().empty());
    // An actor that no entity owns is ignored; a removed launcher drops its entries.
    int loose = 0;
    PostPointer(KumbaraEvents::kLaunch, &loose, &trampoline, 2);
    EXPECT_TRUE(launched.GetLaunches().empty());
    PostPointer(KumbaraEvents::kLaunch, &link, &trampoline, 2);
    // The trampoline is the launching side of the entry; its removal clears the entry without an
    // update.
    KumbaraManager::OnObjectRemoved(&trampoline);
    EXPECT_TRUE(launched.GetLaunches().empty());
}

namespace {

// Sets up a contact that passes every condition for a hit, so a test changes just the condition it
// is about. The world keeps the addresses of this object's members, so a scene must not be copied
// or moved once built.
struct HitScene {
    FakeEntity bag{"Bag", TavHashId("PunchBag").GetId(), {TavHashId("Training").GetId(), TavHashId("Heavy").GetId()},
               {}, {}, false};
    // The integers are never read; their addresses act as actors. ground is left out of both of
    // the world's actor maps, so it is described with a null entity, and the hit feats see it as
    // "Environment".
    int headActor = 0, seatActor = 0, bagActor = 0, ground = 0, otherRig = 0;
    KumbaraContact contact;

    explicit HitScene(kumbaratest::World& world)
    {
        world.actorInfo[&headActor] = {KumbaraActorInfo::kBodyPart, nullptr, 2, 2};
        world.actorInfo[&seatActor] = {KumbaraActorInfo::kBodyPart, nullptr, 4, 0};
        world.actorInfo[&otherRig] = {KumbaraActorInfo::kOtherRig, nullptr, -1, -1};
        // The bag goes through actorEntities instead of actorInfo, so its description has default
        // fields apart from the entity.
        world.actorEntities[&bagActor] = &bag;
        world.joints["head_top"] = {{0, 1, 0}, {0, 0, 0, 1}};
        world.joints["Hip"] = {{0, 0, 0}, {0, 0, 0, 1}};
        contact.flags = KumbaraContact::kTouchBegins;
        contact.betweenDifferentBodies = true;
        contact.impulse = 2.0f;
    }
    // Sets the actors and the position but leaves flags, bodies and impulse as the test left them.
    // The same record is reused for every call, so a touch must have been read before the next one
    // overwrites it. The default height of 1 is that of head_top.
    void Touch(const void* a, const void* b, float z = 0.0f, float y = 1.0f)
    {
        contact.actors[0] = a;
        contact.actors[1] = b;
        contact.position[0] = 0;
        contact.position[1] = y;
        contact.position[2] = z;
        PostPointer(KumbaraEvents::kContact, &contact);
    }
};

} // namespace

TEST_F(KumbaraTest, AHitCountsThreeAndNamesTheStruckPartBySide)
{
    Load(Counter("Hit") + "," + Counter("Hit", R"([["HitPart", "Face"]])") + "," +
         Counter("Hit", R"([["HitPart", "Head"]])") + "," + Counter("Hit", R"([["HitPart", "Bum"]])") + "," +
         Counter("Hit", R"([["HitObject", "Tumbo"], ["HitObject", "Environment"]])") + "," +
         Counter("Hit", R"([["HitObjectA", "Tumbo"], ["HitObjectGroupB", "Heavy"]])"));
    HitScene scene(world);
    // At z 0.1 the contact lies in front of head_top, whose orientation is the identity, so the
    // struck part is "Face".
    scene.Touch(&scene.headActor, &scene.ground, 0.1f);
    Frames(1);
    EXPECT_EQ(IntReq(0, 0).GetCurrent(), 3);
    EXPECT_EQ(IntReq(1, 0).GetCurrent(), 1);
    EXPECT_EQ(IntReq(4, 0).GetCurrent(), 1);
    // The head's back: the contact lies behind head_top's forward axis.
    scene.Touch(&scene.bagActor, &scene.headActor, -0.1f);
    Frames(1);
    EXPECT_EQ(IntReq(2, 0).GetCurrent(), 1);
    EXPECT_EQ(IntReq(5, 0).GetCurrent(), 1);
    // The seat in front of the hip plane names no part; behind it, "Bum".
    KumbaraManager::Update(1.5f); // both pairs forgotten
    // The contact is at the hip's height, y 0, and only the sign of z differs between this touch
    // and the next.
    scene.Touch(&scene.seatActor, &scene.bagActor, 0.2f, 0.0f);
    Frames(1);
    EXPECT_EQ(IntReq(3, 0).GetCurrent(), 0);
    KumbaraManager::Update(1.5f);
    scene.Touch(&scene.seatActor, &scene.bagActor, -0.2f, 0.0f);
    Frames(1);
    EXPECT_EQ(IntReq(3, 0).GetCurrent(), 1);
    // Four hits count three each, including the one on the seat that names no part.
    EXPECT_EQ(IntReq(0, 0).GetCurrent(), 12);
}

TEST_F(KumbaraTest, HitsAreBeginningTouchesOfDifferentBodiesAboveImpulseOne)
{
    Load(Counter("Hit"));
    HitScene scene(world);
    // Each row breaks one condition and keeps the others valid. An impulse of exactly 1 is
    // rejected, so the limit is exclusive.
    struct Row {
        const char* why;
        uint32_t flags;
        bool different;
        float impulse;
        const void* b;
    } rows[] = {
        {"touch goes on", 1u << 3, true, 2.0f, &scene.ground},
        {"same body", KumbaraContact::kTouchBegins, false, 2.0f, &scene.ground},
        {"impulse 1", KumbaraContact::kTouchBegins, true, 1.0f, &scene.ground},
        {"a rig part of no Tumbo body part", KumbaraContact::kTouchBegins, true, 2.0f, &scene.otherRig},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.why);
        scene.contact.flags = row.flags;
        scene.contact.betweenDifferentBodies = row.different;
        scene.contact.impulse = row.impulse;
        scene.Touch(&scene.headActor, row.b);
        Frames(1);
        // The count isn't reset between rows, so a row that was wrongly accepted makes the later
        // rows fail too.
        EXPECT_EQ(IntReq(0, 0).GetCurrent(), 0);
    }
}

TEST_F(KumbaraTest, APairThatKeepsTouchingIsReportedOnceUntilApartForASecond)
{
    Load(Counter("Hit"));
    auto& hit = static_cast<KumbaraTrackerHit&>(*KumbaraManager::GetTracker(kKumbaraHit));
    HitScene scene(world);
    scene.Touch(&scene.headActor, &scene.bagActor);
    Frames(1);
    EXPECT_EQ(IntReq(0, 0).GetCurrent(), 3);
    // Touching again (either order) within a second: no new report.
    for (int i = 0; i < 5; ++i) {
        // Each gap of 0.9 s is under the limit, but the loop covers 4.5 s, so it passes only if
        // every touch restarts the pair's timer.
        KumbaraManager::Update(0.9f);
        scene.Touch(&scene.bagActor, &scene.headActor);
    }
    EXPECT_EQ(IntReq(0, 0).GetCurrent(), 3);
    // Touches in both orders end up in a single entry.
    ASSERT_EQ(hit.GetHits().size(), 1u);
    // The gap is now 1.05 s, so the pair is dropped and the next touch counts as a new hit, taking
    // the total from 3 to 6.
    KumbaraManager::Update(1.05f);
    KumbaraManager::Update(0.0f);
    EXPECT_TRUE(hit.GetHits().empty());
    scene.Touch(&scene.headActor, &scene.bagActor);
    Frames(1);
    EXPECT_EQ(IntReq(0, 0).GetCurrent(), 6);
    // The pair was stored from actors, yet removing the entity that owns one of them clears it.
    KumbaraManager::OnObjectRemoved(&scene.bag);
    EXPECT_TRUE(hit.GetHits().empty());
}

// ---- Pose ------------------------------------------------------------------------

namespace {

// Holds a Tumbo still with every limb where kLimbs puts it, so a test controls the match by moving
// a slot's targets and not the joints. Feat 0 hears only the pose "X", feat 1 every pose report.
class KumbaraPoseTest : public KumbaraTest {
protected:
    void SetUp() override
    {
        KumbaraTest::SetUp();
        Load(Counter("Pose", R"([["PoseType", "X"], ["UserData", "Tumbo"]])") + "," + Counter("Pose"));
        // The pointer belongs to the manager: it can be taken only after Load and must not be used
        // after the base TearDown.
        pose = static_cast<KumbaraTrackerPose*>(KumbaraManager::GetTracker(kKumbaraPose));
        pose->SetPosesLoaded();
        // Two interactions are enough for measuring; with one the tracker measures nothing, as the
        // first test shows.
        world.interactions = 2;
        // With the hip at the origin and unrotated, a joint's world position equals its position
        // relative to the hip, so kLimbs serves for joints and targets alike.
        world.joints["Hip"] = {{0, 0, 0}, {0, 0, 0, 1}};
        const char* joints[] = {"lf_hand_attachment", "rt_hand_attachment", "lf_ankle", "rt_ankle"};
        for (int i = 0; i < 4; ++i)
            world.joints[joints[i]].position = {kLimbs[i][0], kLimbs[i][1], 0.5f};
        // Every slot far away unless a test moves it.
        for (int32_t s = 0; s < KumbaraTrackerPose::kPoseCount; ++s)
            Place(s, 10.0f);
    }
    // The slot's targets: the limbs' positions with limb 0 moved by dx.
    void Place(int32_t slot, float dx)
    {
        // Three limbs match exactly and the first is off by dx along x, so the slot's total
        // distance is the size of dx.
        for (int i = 0; i < 4; ++i) {
            float* t = pose->GetPoseForEdit(slot).limbs[i].target;
            t[0] = kLimbs[i][0] + (i == 0 ? dx : 0.0f);
            t[1] = kLimbs[i][1];
            t[2] = -3.0f; // z is not compared
        }
    }
    // Indexing the map inserts a missing name with 0, so this can't tell an unwritten parameter
    // from one written as 0.
    float Strength() { return world.parameters["ControlParameters|KumbaraAnimStrength"]; }
    float Type() { return world.parameters["ControlParameters|KumbaraAnimType"]; }

    // The order is left hand, right hand, left ankle, right ankle, the same as the joint names in
    // SetUp.
    static constexpr float kLimbs[4][2] = {{-0.5f, 0.5f}, {0.5f, 0.5f}, {-0.2f, -0.5f}, {0.2f, -0.5f}};
    KumbaraTrackerPose* pose = nullptr;
};

} // namespace

TEST_F(KumbaraPoseTest, OneTouchMeasuresNothingAndZeroesTheStrength)
{
    Place(0, 0.0f);
    world.interactions = 1;
    // Starting from 1 shows that the tracker writes the 0 itself. Slot 0 matches perfectly for 2
    // s, so the single touch is the only thing holding the pose back.
    world.parameters["ControlParameters|KumbaraAnimStrength"] = 1.0f;
    Frames(20);
    EXPECT_EQ(Strength(), 0.0f);
    // The check counts entries because calling Type() would insert the very entry that must be
    // missing.
    EXPECT_EQ(world.parameters.count("ControlParameters|KumbaraAnimType"), 0u);
    EXPECT_EQ(pose->GetContactTime(), 0.0f);
    EXPECT_EQ(IntReq(1, 0).GetCurrent(), 0);
}

TEST_F(KumbaraPoseTest, StrengthFollowsTheBestTotalAndATieTakesTheLowerSlot)
{
    // The expected strengths fit 2 * (1 - total) / 0.95 with a ceiling of 2: a total of 0.5 gives
    // about 1.053, 0.9 about 0.211, and 0.04 would give 2.02 and is held at 2.
    struct Row {
        float total;
        float strength;
    } rows[] = {{0.04f, 2.0f}, {0.9f, 0.2f / 0.95f}, {0.5f, 1.0f / 0.95f}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.total);
        // Slots 3 and 5 get the same total, so the type must settle on 3 in every row.
        Place(3, row.total);
        Place(5, row.total);
        Frames(1);
        EXPECT_NEAR(Strength(), row.strength, 1e-4f);
        EXPECT_EQ(Type(), 3.0f);
    }
    // Nothing below 1.0: the hold ends and the strength drops.
    Place(3, 1.0f);
    Place(5, 1.2f);
    Frames(1);
    EXPECT_EQ(Strength(), 0.0f);
    EXPECT_EQ(pose->GetContactTime(), 0.0f);
}

TEST_F(KumbaraPoseTest, AHeldPoseReportsEveryFrameOnlyWhileEveryLimbKeepsItsMotion)
{
    Place(0, 0.0f);
    KumbaraPose& x = pose->GetPoseForEdit(0);
    // The name and its hash are separate fields and both are set here; the hash is what a filter
    // on "PoseType" can be compared with.
    x.name = TavStringT("X");
    x.nameId = TavHashId("X").GetId();
    // Only the first limb demands motion, so the speed of lf_hand alone decides whether the pose
    // counts as moving.
    x.limbs[0].motion = 1.0f;
    world.linkVelocities["lf_hand"] = {0.0f, 0.5f, 0.0f};
    // For 2 s the position matches but a speed of 0.5 is below the 1.0 demanded, so the distance
    // time grows while the motion time stays 0 and nothing is reported.
    Frames(20);
    EXPECT_EQ(pose->GetMotionTime(), 0.0f);
    EXPECT_GT(pose->GetDistanceTime(), 1.5f);
    EXPECT_EQ(IntReq(0, 0).GetCurrent(), 0);
    // Fast enough: after the hold times (0.3 s, 0.5 s, 0.3 s) it reports each frame.
    world.linkVelocities["lf_hand"] = {0.0f, 4.0f, 0.0f};
    // One second is longer than the longest hold time, 0.5 s, which leaves room for at least three
    // reporting frames.
    Frames(10);
    EXPECT_GE(IntReq(0, 0).GetCurrent(), 3);
    const int32_t before = IntReq(0, 0).GetCurrent();
    Frames(2);
    // Two more frames add exactly two reports, so the hold times aren't waited for again between
    // reports.
    EXPECT_EQ(IntReq(0, 0).GetCurrent(), before + 2);
    // An unfilled slot reports "PoseType" 0: the unfiltered feat hears it, "X" does not.
    x.limbs[0].motion = 0.0f;
    // Slot 0 moves out of range and the unnamed slot 6 matches exactly, so the best pose changes
    // without the joints moving.
    Place(0, 10.0f);
    Place(6, 0.0f);
    const int32_t unfiltered = IntReq(1, 0).GetCurrent();
    Frames(10);
    EXPECT_EQ(IntReq(0, 0).GetCurrent(), before + 2);
    EXPECT_GT(IntReq(1, 0).GetCurrent(), unfiltered);
}

TEST_F(KumbaraPoseTest, ThePosesFileFillsTheNamedSlotsAndIgnoresOthers)
{
    TavJSON file;
    const std::string text = R"({"Poses": [
        {"PoseIndex": 1, "Name": "TPose", "Text": "TXT", "Points": 5, "MotionDuration": 0.8,
         "LeftArm": {"Distance": 0.5, "Motion": 1.5, "GroundContact": true}},
        {"PoseIndex": 7, "Name": "Outside"}, {"PoseIndex": -1, "Name": "Below"}, {"PoseIndex": 2.5},
        {"Name": "NoIndex"}, {"PoseIndex": 4}, 3]})";
    ASSERT_EQ(file.Parse(text.c_str(), text.size()), 1);
    // Only indices 1 and 4 are accepted. Indices 7 and -1 are out of range, 2.5 is not a whole
    // number, one entry has no index, and the last element isn't an object.
    EXPECT_EQ(pose->LoadPoses(file.GetRoot()), 2);
    const KumbaraPose& t = pose->GetPose(1);
    EXPECT_STREQ(t.name.CStr(), "TPose");
    EXPECT_EQ(t.nameId, TavHashId("TPose").GetId());
    EXPECT_EQ(t.points, 5.0f);
    EXPECT_EQ(t.motionDuration, 0.8f);
    // Fields missing from the entry keep their defaults: 0.3 for the distance hold here, and 0.25
    // for the distance of a limb that has no object of its own.
    EXPECT_EQ(t.distanceDuration, 0.3f);
    EXPECT_EQ(t.limbs[0].distance, 0.5f);
    EXPECT_EQ(t.limbs[0].motion, 1.5f);
    EXPECT_TRUE(t.limbs[0].groundContact);
    EXPECT_EQ(t.limbs[1].distance, 0.25f);
    // A slot filled without "Points" reads 0; no slot took the bad entries.
    EXPECT_EQ(pose->GetPose(4).points, 0.0f);
    for (int32_t s : {0, 2, 3, 5, 6})
        EXPECT_STREQ(pose->GetPose(s).name.CStr(), "");
}

TEST_F(KumbaraPoseTest, ReferenceTargetsAreTheLimbSamplesSeenFromTheHipSample)
{
    // The reference hip turned a quarter about y and moved: a limb 1 m along
    // world x sits 1 m along the hip's z.
    const float s = std::sqrt(0.5f);
    world.cachedJoints[300].position = {1, 0, 0};
    // A quarter turn has a half angle of 45 degrees, whose sine and cosine are both s, so y and w
    // are equal.
    world.cachedJoints[300].orientation = {0, s, 0, s};
    // Sample 300 is the hip and 301 the first limb. The offset (2,0,0) - (1,0,0) is (1,0,0) in the
    // world; undoing the hip's turn about y carries it to (0,0,1).
    world.cachedJoints[301] = {{2, 0, 0}, {0, 0, 0, 1}};
    // Samples are given for the hip and the first limb only, so only the first limb's target is
    // checked.
    pose->MeasurePose(2, 300);
    const float* t = pose->GetPose(2).limbs[0].target;
    EXPECT_NEAR(t[0], 0.0f, 1e-5f);
    EXPECT_NEAR(t[1], 0.0f, 1e-5f);
    EXPECT_NEAR(t[2], 1.0f, 1e-5f);
}

// After a warm-up, a frame of contacts, prods and trackers with a pose held
// allocates nothing.
TEST_F(KumbaraTest, AWarmFrameAllocatesNothing)
{
    Load(Counter("Hit") + "," + Counter("Prod") + "," + Counter("HandGrab") + "," + Counter("Pose") + "," +
         Counter("Airtime") + "," + Counter("Distance"));
    static const GameEvents::Listener kOnlyKumbara[] = {{KumbaraManager::OnGameEvent, nullptr, true}};
    // The recorder is left out because storing the events it hears allocates, which would be
    // counted against the frame.
    GameEvents::SetListeners(kOnlyKumbara);
    HitScene scene(world);
    // The parameters are entered beforehand, so the tracker's writes find existing entries and
    // insert nothing into the map.
    world.parameters["ControlParameters|NumHandsHolding"] = 1.0f;
    world.parameters["ControlParameters|KumbaraAnimStrength"] = 0.0f;
    world.parameters["ControlParameters|KumbaraAnimType"] = 0.0f;
    world.interactions = 2;
    // The limbs need positions and two interactions so that the pose tracker does its measuring in
    // the counted frames.
    for (const char* joint : {"lf_hand_attachment", "rt_hand_attachment", "lf_ankle", "rt_ankle"})
        world.joints[joint].position = {0.1f, 0.1f, 0.0f};
    FakeEntity ball{"Ball", 0, {}, {}, {}, false};
    Throw("Ball", &ball);
    // The event value is built once, outside the counted frames, so that only the broadcast itself
    // is measured.
    GameEventString tumbo("Tumbo");
    GameEventValue* prod[] = {&tumbo};
    const auto frame = [&] {
        scene.Touch(&scene.headActor, &scene.bagActor);
        scene.Touch(&scene.bagActor, &scene.ground);
        GameEvents::Broadcast(KumbaraEvents::kProd, prod, 1);
        KumbaraManager::Update(0.1f);
    };
    // Three frames let the containers reach the size they need before the count is taken.
    for (int i = 0; i < 3; ++i)
        frame();
    const uint64_t before = TavTest::newCalls();
    for (int i = 0; i < 10; ++i)
        frame();
    EXPECT_EQ(TavTest::newCalls() - before, 0u);
    // Hits and seconds of holding must have been counted, otherwise a frame that did nothing would
    // also pass.
    EXPECT_GT(IntReq(0, 0).GetCurrent(), 0);
    EXPECT_GT(FloatReq(2, 0).GetCurrent(), 0.0f);
}
