/*
 * Plays the ball tapping routine frame by frame against a fake holding a single ball, and checks
 * the arc, the taps, the endings and the case of an empty hand. The routine moves the ball through
 * FakeBallWorld, and the tests read it back from there to decide when to tap and how far it has
 * flown. No animation runs, so the tests set the network flags by hand at the moments the
 * character would reach each state. Each test starts from the fixture, and those that need a ball
 * in flight go through Juggling first.
 */
#include "FakeRoutineServices.h"
#include "Routine_BallTap.h"

#include <cmath>
#include <string>
#include <vector>

// Named, so that the batched build keeps these apart from the other tests.
namespace balltap_tests {
namespace {

using routine_test::RoutineWorld;

constexpr uint32_t kIdle = 11;
constexpr uint32_t kBallTap = 100;
constexpr uint32_t kBallTapIdle = 101;

class FakeBallWorld final : public BallTapWorld {
public:
    // The fake passes its own address as the ball, which just has to be non-null, since the ball
    // calls ignore the pointer and use the one position. The release is logged even when the hand
    // is empty.
    DynamicObject* ReleaseHeldItem(int32_t slot, float value) override
    {
        releases.push_back({slot, value});
        return held ? reinterpret_cast<DynamicObject*>(this) : nullptr;
    }
    QMP::Vector3 GetBallPosition(const DynamicObject*) const override { return ball; }
    void MoveBall(DynamicObject*, const QMP::Vector3& position, float) override { ball = position; }
    void StartDestroyCountdown(DynamicObject*, float seconds) override { countdowns.push_back(seconds); }
    void PlayAudioEvent(DynamicObject*, const char* event) override { sounds.emplace_back(event); }
    bool held = true;
    QMP::Vector3 ball{0.0f, 1.0f, 0.0f, 1.0f};
    std::vector<std::pair<int32_t, float>> releases;
    std::vector<float> countdowns;
    std::vector<std::string> sounds;
};

class BallTapTest : public RoutineWorld {
protected:
    BallTapTest()
    {
        routines.worlds.ballTap = &balls;
        // The camera's depth fixes the far end of the flight: from the strike point at z 1.5 to z
        // 10 is 8.5, the length the tests below measure progress against.
        world.camera = {0.0f, 2.0f, 10.0f, 1.0f};
    }
    // The shared services must let go of the pointer here, because balls is destroyed before the
    // base fixture is.
    ~BallTapTest() override { routines.worlds.ballTap = nullptr; }
    // Juggling: the ball taken out of the hand.
    Routine_BallTap& Juggling()
    {
        Routine_BallTap& b = Start<Routine_BallTap>(RoutineKind::kBallTap);
        world.unionOnly = {kBallTap};
        b.CallUpdate(1.0f / 60.0f);
        b.CallUpdate(1.0f / 60.0f);
        // An EXPECT, since the fatal ASSERT macros can't be used in a function that returns a
        // value.
        EXPECT_EQ(b.GetState(), Routine_BallTap::kJuggling);
        return b;
    }
    // Frames until the state changes or `frames` have passed.
    void RunWhile(Routine_BallTap& b, int32_t state, int32_t frames)
    {
        // The frame limit keeps a routine that never changes state from hanging the run, so
        // callers check the state afterwards.
        for (int32_t i = 0; i < frames && b.GetState() == state; ++i)
            b.CallUpdate(1.0f / 60.0f);
    }
    FakeBallWorld balls;
};

} // namespace

TEST(BallTapArc, AnyHeightGivesAFiniteProgressAndTheTopIsHalfWay)
{
    struct Case {
        float height;
        float progress;
    };
    // The expected values fit height = 0.3 + 1.5 sin(pi p). At 1.05 the sine is 0.5, which gives p
    // = 1/6; at 1.8 it is 1, which gives 0.5. Heights outside the arc, such as 50 or -3, must stop
    // at 0.5 and -0.5, where an unclamped arcsine would give NaN.
    for (const Case c : {Case{0.3f, 0.0f}, Case{1.05f, 1.0f / 6.0f}, Case{1.8f, 0.5f}, Case{2.0f, 0.5f},
                         Case{50.0f, 0.5f}, Case{-3.0f, -0.5f}}) {
        const float p = Routine_BallTap::ArcProgressForHeight(c.height);
        EXPECT_TRUE(std::isfinite(p)) << c.height;
        EXPECT_NEAR(p, c.progress, 1e-3f) << c.height;
    }
}

TEST_F(BallTapTest, ABallTakenAtTwoMetresStartsAtTheArcsTop)
{
    balls.ball = {0.0f, 2.0f, 0.0f, 1.0f};
    Routine_BallTap& b = Juggling();
    EXPECT_EQ(balls.releases[0], (std::pair<int32_t, float>{0, -1.0f}));
    // Half way from the strike point (z 1.5) to the camera's depth (z 10).
    EXPECT_NEAR(b.GetBallPoint().z, 1.5f + 0.5f * 8.5f, 1e-3f);
    EXPECT_TRUE(std::isfinite(balls.ball.y));
    // Taken at 2.0, above the arc, the ball is brought down to the arc's top of 1.8.
    EXPECT_NEAR(balls.ball.y, 1.8f, 1e-3f);
}

TEST_F(BallTapTest, NeverTappedTheGameEndsAtNinetyFivePercentWithTheSadReaction)
{
    Routine_BallTap& b = Juggling();
    RunWhile(b, Routine_BallTap::kJuggling, 600);
    ASSERT_EQ(b.GetState(), Routine_BallTap::kEnding);
    // In depth, 95 percent is 1.5 + 0.95 * 8.5 = 9.575, just short of the camera.
    EXPECT_GE((balls.ball.z - 1.5f) / 8.5f, 0.95f);
    EXPECT_EQ(balls.countdowns, (std::vector<float>{3.0f}));
    EXPECT_EQ(b.GetBall(), nullptr);
    b.CallUpdate(0.1f);
    EXPECT_EQ(world.parameters["ControlParameters|BallTap_EndReaction"], 0.0f);
    EXPECT_GE(world.Count("Stop"), 1);
    world.main = {kIdle};
    b.CallUpdate(0.1f);
    b.CallUpdate(0.1f);
    EXPECT_TRUE(b.IsDone());
}

TEST_F(BallTapTest, TheFifthTapAsksForTheFinalKickAndTheLastBallFliesOffFast)
{
    Routine_BallTap& b = Juggling();
    // One draw for each of the first four taps, and the draw is the tap's kind: 0 asks for the
    // head, 1 and 2 both for the hand, 3 for the foot. The fifth is expected to be kind 5, the
    // final kick.
    world.draws = {0.0f, 1.0f, 2.0f, 3.0f};
    const char* const asked[] = {"BeatBack_Head", "BeatBack_Hand", "BeatBack_Hand", "BeatBack_Foot",
                                 "BeatBack_FinalKick"};
    for (int32_t tap = 0; tap < 5; ++tap) {
        // The player taps once the ball is well on its way out.
        for (int32_t i = 0; i < 600 && balls.ball.z < 5.0f; ++i)
            b.CallUpdate(1.0f / 60.0f);
        EXPECT_TRUE(b.HandlesGesture(0));
        ASSERT_TRUE(b.IsReturning()) << tap;
        EXPECT_EQ(b.GetTapKind(), tap < 4 ? tap : 5);
        // The character waits in its idle until the strike is due...
        world.main = {kBallTapIdle};
        // Taps two and three ask for the same hand request, so without clearing the log the second
        // of them would be found at once and counted twice.
        world.requests.clear();
        for (int32_t i = 0; i < 600 && world.Count(asked[tap]) == 0; ++i)
            b.CallUpdate(1.0f / 60.0f);
        // Tells a request made once from one that never came before the frame limit or was
        // repeated.
        EXPECT_EQ(world.Count(asked[tap]), 1) << tap;
        // ...then strikes: the ball goes out again.
        world.main.clear();
        for (int32_t i = 0; i < 600 && b.IsReturning(); ++i)
            b.CallUpdate(1.0f / 60.0f);
        EXPECT_EQ(b.GetReturns(), tap + 1);
    }
    EXPECT_EQ(b.GetBallSpeed(), 11.0f);
    // No sixth tap; the ball flies 10.5 m sideways until the game ends.
    b.HandlesGesture(0);
    EXPECT_FALSE(b.IsReturning());
    RunWhile(b, Routine_BallTap::kJuggling, 600);
    EXPECT_EQ(b.GetState(), Routine_BallTap::kEnding);
    EXPECT_GT(balls.ball.x, 9.0f);
    b.CallUpdate(0.1f);
    EXPECT_EQ(world.parameters["ControlParameters|BallTap_EndReaction"], 2.0f);
    // One sound for each of the five returns; the refused sixth tap adds none.
    EXPECT_EQ(std::count(balls.sounds.begin(), balls.sounds.end(), std::string("CollisionTumbo")), 5);
}

TEST_F(BallTapTest, WithoutABallInTheHandTheRoutineWaitsAndAStopThenEndsIt)
{
    balls.held = false;
    Routine_BallTap& b = Start<Routine_BallTap>(RoutineKind::kBallTap);
    world.unionOnly = {kBallTap};
    for (int32_t i = 0; i < 5; ++i)
        b.CallUpdate(0.1f);
    EXPECT_EQ(b.GetState(), Routine_BallTap::kTaking);
    b.RequestStop();
    // A stop request leaves the state as it is while the routine still waits for a ball; it is the
    // deactivation that follows which empties the hand.
    EXPECT_EQ(b.GetState(), Routine_BallTap::kTaking);
    b.Deactivate();
    EXPECT_TRUE(world.Called("drop 0"));
}

} // namespace balltap_tests
