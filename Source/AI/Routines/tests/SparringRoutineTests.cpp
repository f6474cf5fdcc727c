/*
 * Plays the sparring game against a fake world in which a test places the touch point and which
 * records sounds and deletions of held items. Showing() brings the routine to its first pose and
 * leaves kShow in the main set, so a new pose counts as shown at the next update; tests then tap,
 * wait or stop it. Time passes only through CallUpdate, in steps of 0.1 s, while a tap acts at
 * once, between updates. The touch point is parked far from the hands, so a gesture hits one only
 * after a test has moved it there.
 */
#include "FakeRoutineServices.h"
#include "Routine_Sparring.h"

#include <set>
#include <string>
#include <vector>

// Named, so that the batched build keeps these apart from the other tests.
namespace sparring_tests {
namespace {

using routine_test::RoutineWorld;

constexpr uint32_t kIdle = 11;
constexpr uint32_t kSparringIdle = 102;
constexpr uint32_t kShow = 104;

class FakeSparringWorld final : public SparringWorld {
public:
    // Only x and y count: z and the gesture id are ignored, and a touch exactly on the rim is a
    // hit. With radius 0.2, a touch 0.21 off gives 0.0441 against 0.04 and misses.
    bool GestureHitsSphere(int32_t, const QMP::Vector3& centre, float radius) const override
    {
        const float dx = centre.x - touch.x;
        const float dy = centre.y - touch.y;
        return dx * dx + dy * dy <= radius * radius;
    }
    void PlayHeldItemAudio(int32_t slot, const char* event) override { sounds.push_back(std::to_string(slot) + event); }
    void DeleteHeldItems() override { ++deletes; }
    QMP::Vector3 touch{10.0f, 10.0f, 0.0f, 1.0f};
    std::vector<std::string> sounds;
    int32_t deletes = 0;
};

class SparringTest : public RoutineWorld {
protected:
    SparringTest() { routines.worlds.sparring = &pads; }
    // pads is destroyed before the RoutineWorld base, so the pointer to it is cleared first.
    ~SparringTest() override { routines.worlds.sparring = nullptr; }
    // In position with the first pose shown (left hand, middle height).
    Routine_Sparring& Showing(uint32_t seed = 7)
    {
        Routine_Sparring& s = Get<Routine_Sparring>(RoutineKind::kSparring);
        // Seeded before Start, because activation already draws the number of hits needed.
        s.SeedRandom(seed);
        Start<Routine_Sparring>(RoutineKind::kSparring);
        world.unionOnly = {kSparringIdle};
        s.CallUpdate(0.1f); // in position
        s.CallUpdate(0.1f); // first pose
        world.unionOnly.clear();
        world.main = {kShow};
        s.CallUpdate(0.1f);
        EXPECT_EQ(s.GetState(), Routine_Sparring::kWaiting);
        return s;
    }
    // A tap on the shown hand, then the new pose shown.
    void HitShownHand(Routine_Sparring& s)
    {
        pads.touch = world.hands[s.GetShownSide()];
        s.HandlesGesture(0);
        pads.touch = {10.0f, 10.0f, 0.0f, 1.0f};
        s.CallUpdate(0.1f);
    }
    void Wait(Routine_Sparring& s, float seconds)
    {
        // The 1e-4 margin stops rounding in t from adding an update: 0.4 seconds is four.
        for (float t = 0.0f; t < seconds - 1e-4f; t += 0.1f)
            s.CallUpdate(0.1f);
    }
    FakeSparringWorld pads;
};

} // namespace

TEST_F(SparringTest, TheGameNeedsTwoToNineHits)
{
    std::set<int32_t> seen;
    Routine_Sparring& s = Get<Routine_Sparring>(RoutineKind::kSparring);
    for (uint32_t seed = 1; seed < 300; ++seed) {
        s.SeedRandom(seed);
        s.Activate();
        seen.insert(s.GetTargetHits());
        s.Deactivate();
    }
    EXPECT_EQ(seen, (std::set<int32_t>{2, 3, 4, 5, 6, 7, 8, 9}));
    // One deletion for each of the 299 runs, even though none of them was updated.
    EXPECT_EQ(pads.deletes, 299);
}

TEST_F(SparringTest, FasterThanASecondAHitIsGreatSlowerIsHappyUnfinishedIsSad)
{
    struct Case {
        float secondsPerHit;
        bool finish;
        float reaction;
    };
    for (const Case c : {Case{0.5f, true, 2.0f}, Case{1.2f, true, 1.0f}, Case{0.5f, false, 0.0f}}) {
        Routine_Sparring& s = Showing();
        const int32_t hits = c.finish ? s.GetTargetHits() : s.GetTargetHits() - 1;
        for (int32_t i = 0; i < hits; ++i) {
            // HitShownHand spends one update of 0.1 s itself, so the wait is that much shorter:
            // 0.4 + 0.1 makes 0.5 seconds a hit.
            Wait(s, c.secondsPerHit - 0.1f);
            HitShownHand(s);
        }
        if (!c.finish) {
            // With the touch point parked away from the hands, it is the head tap that ends the
            // game one hit short.
            world.headHit = true;
            s.HandlesGesture(0);
            world.headHit = false;
        }
        EXPECT_EQ(s.GetHits(), hits);
        EXPECT_EQ(s.GetState(), Routine_Sparring::kEnding) << c.secondsPerHit;
        world.main.clear();
        s.CallUpdate(0.1f);
        EXPECT_EQ(world.parameters["ControlParameters|Sparring_EndReaction"], c.reaction) << c.secondsPerHit;
        EXPECT_GE(world.Count("Stop"), 1);
        world.main = {kIdle};
        s.CallUpdate(0.1f);
        s.CallUpdate(0.1f);
        EXPECT_TRUE(s.IsDone());
        s.Deactivate();
        world.main.clear();
        world.requests.clear();
    }
}

TEST_F(SparringTest, ThreeSecondsWithoutAHitAfterAskingForAttentionEndTheGame)
{
    Routine_Sparring& s = Showing();
    int32_t frames = 0;
    while (world.Count("SparringGetAttention") == 0 && frames < 100) {
        s.CallUpdate(0.1f);
        ++frames;
    }
    ASSERT_EQ(world.Count("SparringGetAttention"), 1);
    // 2.9 and then 3.1 seconds bracket the limit, so small errors in summing steps of 0.1 cannot
    // decide the result.
    Wait(s, 2.9f);
    EXPECT_EQ(s.GetState(), Routine_Sparring::kWaiting);
    Wait(s, 0.2f);
    EXPECT_EQ(s.GetState(), Routine_Sparring::kEnding);
}

TEST_F(SparringTest, ATapMissingHeadAndHandDoesNothingAndEveryTouchIsTaken)
{
    Routine_Sparring& s = Showing();
    // Just outside the 0.2 m sphere of the shown (left) hand.
    pads.touch = world.hands[0];
    pads.touch.x += 0.21f;
    EXPECT_TRUE(s.HandlesGesture(0));
    EXPECT_EQ(s.GetHits(), 0);
    EXPECT_EQ(s.GetState(), Routine_Sparring::kWaiting);
    EXPECT_TRUE(pads.sounds.empty());
    // The other hand is not the shown one.
    pads.touch = world.hands[1];
    s.HandlesGesture(0);
    EXPECT_EQ(s.GetHits(), 0);
    pads.touch = world.hands[0];
    s.HandlesGesture(0);
    EXPECT_EQ(s.GetHits(), 1);
    EXPECT_EQ(pads.sounds, (std::vector<std::string>{"0InteractionProd"}));
    EXPECT_EQ(world.Count("SparringStartChangePoseHit"), 1);
}

TEST_F(SparringTest, MostNewPosesDifferFromTheShownOne)
{
    Routine_Sparring& s = Showing(11);
    world.main.clear();
    int32_t same = 0;
    for (int32_t i = 0; i < 1000; ++i) {
        s.ChooseNextPoseForTest();
        same += s.GetNextSide() == s.GetShownSide() && s.GetNextHeight() == s.GetShownHeight();
        EXPECT_GE(s.GetNextHeight(), 0);
        EXPECT_LT(s.GetNextHeight(), 3);
    }
    // One time in five any pose comes, a sixth of those the same one.
    EXPECT_GT(same, 5);
    // Two sides by three heights make six poses, so about 1000 / 5 / 6 = 33 repeats are expected;
    // the wide bounds leave room for chance.
    EXPECT_LT(same, 80);
}

TEST_F(SparringTest, AStopEndsTheGameAtOnceWithoutAReaction)
{
    Routine_Sparring& s = Showing();
    s.RequestStop();
    EXPECT_EQ(s.GetState(), Routine_Sparring::kDone);
    s.CallUpdate(0.1f);
    EXPECT_TRUE(s.IsDone());
    // Counted and not read with [], which would insert a 0 that looks like the sad reaction.
    EXPECT_EQ(world.parameters.count("ControlParameters|Sparring_EndReaction"), 0u);
}

TEST_F(SparringTest, TheCharacterWalksToItsSpotBeforeTheCameraAndAsksForTheRoutine)
{
    world.camera = {1.0f, 2.0f, 6.0f, 1.0f};
    Routine_Sparring& s = Start<Routine_Sparring>(RoutineKind::kSparring);
    s.CallUpdate(0.1f);
    ASSERT_EQ(world.goTos.size(), 1u);
    EXPECT_EQ(world.goTos[0].first.x, 1.0f);
    // The spot keeps the camera's x and lies 3.5 short of it along z: 6 - 3.5 = 2.5.
    EXPECT_EQ(world.goTos[0].first.z, 2.5f);
    EXPECT_EQ(world.goToFlags[0], 2u);
    world.main = {kIdle};
    s.CallUpdate(0.1f);
    EXPECT_EQ(world.Count("DoRoutine"), 1);
    EXPECT_EQ(world.parameters["ControlParameters|RoutineType"], 8.0f);
    // A stop while walking ends it without a game.
    s.RequestStop();
    EXPECT_EQ(s.GetState(), Routine_Sparring::kDone);
    EXPECT_GE(world.navStops, 1);
}

} // namespace sparring_tests
