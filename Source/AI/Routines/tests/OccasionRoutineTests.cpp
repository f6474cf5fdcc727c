/*
 * Runs the entrance, bored and celebrate routines through the director against a faked world. A
 * test says which animation is showing through world.main or world.unionOnly, calls
 * director.Update for the next frame, and then reads back the recorded requests, moves and
 * interests. The routines react during an update, so a tag has to be set before the update that
 * should see it. Falling back to the idle routine is the sign that an occasion has ended.
 */
#include "FakeRoutineServices.h"
#include "Routine_Occasions.h"

#include "DriveMode.h"

#include <algorithm>

// Named, so that the batched build keeps these apart from the other tests.
namespace occasion_tests {
namespace {

using routine_test::RoutineWorld;

// Animation tags that the fake world reports as showing. They have to equal the values the
// routines look for, or a routine would go on waiting for its animation.
constexpr uint32_t kIdle = 11;
constexpr uint32_t kIntro = 17;
constexpr uint32_t kBored = 19;
constexpr uint32_t kCelebrating = 78;

class OccasionTest : public RoutineWorld {
protected:
    // Pushed on the director's stack and run by it.
    void Push(int32_t kind)
    {
        director.PushRoutine(kind);
        director.Update(0.1f);
        // A failed ASSERT in a helper returns from the helper alone, so the calling test still
        // runs on.
        ASSERT_EQ(director.GetCurrentRoutineKind(), kind);
    }
    bool Suppressed() const
    {
        // The search covers the whole recorded list, so a hit does not tell which frame held the
        // requests back.
        return std::find(world.suppressed.begin(), world.suppressed.end(), DriveMode::kAllRequests) != world.suppressed.end();
    }
};

} // namespace

TEST_F(OccasionTest, TheEntrancePlaysWithEveryDriveRequestHeldBackAndEndsWhenTheCharacterIdles)
{
    Push(RoutineKind::kEnterWorld);
    EXPECT_TRUE(world.Called("state AnimationStates AnimationStates|Entrance"));
    EXPECT_TRUE(Suppressed());
    world.main = {kIntro};
    director.Update(0.1f);
    EXPECT_EQ(director.GetRoutine(RoutineKind::kEnterWorld)->GetState(), Routine_EnterWorld::kWaitingForIdle);
    world.main = {kIdle};
    director.Update(0.1f);
    // Two frames are allowed here, for the routine to see the idle tag and for the director to
    // fall back to idle.
    director.Update(0.1f);
    EXPECT_EQ(director.GetCurrentRoutineKind(), RoutineKind::kIdle);
}

TEST_F(OccasionTest, BoredStopsWhereItStandsPlaysOnceAndLetsItsInterestGo)
{
    world.position = {1.0f, 0.0f, 2.0f, 1.0f};
    Push(RoutineKind::kBored);
    ASSERT_EQ(world.interests.size(), 1u);
    EXPECT_EQ(world.interests[0].first, 0);
    director.Update(0.1f);
    EXPECT_GE(world.Count("Bored"), 1);
    EXPECT_TRUE(world.goTos.empty());
    world.unionOnly = {kBored};
    director.Update(0.1f);
    // The request may be repeated until its animation shows, so the count is taken after the frame
    // that sees the tag. The next frame must not raise it.
    const int32_t asked = world.Count("Bored");
    director.Update(0.1f);
    EXPECT_EQ(world.Count("Bored"), asked);
    world.unionOnly.clear();
    director.Update(0.1f);
    director.Update(0.1f);
    EXPECT_EQ(director.GetCurrentRoutineKind(), RoutineKind::kIdle);
    EXPECT_TRUE(world.live.empty());
}

TEST_F(OccasionTest, BoredTurnsToFaceFrontFirstAndAStopThenEndsIt)
{
    world.forward = {1.0f, 0.0f, 0.0f, 0.0f};
    // Facing +x with a move that does not arrive keeps the routine in its turn, so the stop comes
    // before Bored was asked for.
    world.arrive = false;
    Push(RoutineKind::kBored);
    director.Update(0.1f);
    ASSERT_FALSE(world.goTos.empty());
    EXPECT_EQ(world.goToFlags.back(), 0x42u);
    director.GetCurrentRoutine()->RequestStop();
    director.Update(0.1f);
    EXPECT_EQ(world.Count("Bored"), 0);
    EXPECT_EQ(director.GetCurrentRoutineKind(), RoutineKind::kIdle);
}

TEST_F(OccasionTest, CelebrateKeepsAskingForItselfWhereTheCharacterStandsUntilItHasCelebrated)
{
    world.position = {0.5f, 0.0f, -1.0f, 1.0f};
    // The requested place (3, 3) is deliberately not where the character stands. The target read
    // back below is its own position, 0.5 and -1.
    director.RequestCelebrate({3.0f, 0.0f, 3.0f, 1.0f}, {0.0f, 0.0f, 1.0f, 1.0f});
    director.Update(0.1f);
    ASSERT_EQ(director.GetCurrentRoutineKind(), RoutineKind::kCelebrate);
    const QMP::Vector3* target = director.GetCurrentRoutine()->GetTargetPosition();
    ASSERT_NE(target, nullptr);
    EXPECT_EQ(target->x, 0.5f);
    EXPECT_EQ(target->z, -1.0f);
    world.main = {kIdle};
    director.Update(0.1f);
    EXPECT_GE(world.Count("Celebrate"), 1);
    world.main = {kCelebrating};
    director.Update(0.1f);
    director.Update(0.1f);
    EXPECT_TRUE(Suppressed());
    world.main = {kIdle};
    director.Update(0.1f);
    director.Update(0.1f);
    director.Update(0.1f);
    EXPECT_EQ(director.GetCurrentRoutineKind(), RoutineKind::kIdle);
    EXPECT_FALSE(director.IsRoutineStacked(RoutineKind::kCelebrate));
}

} // namespace occasion_tests
