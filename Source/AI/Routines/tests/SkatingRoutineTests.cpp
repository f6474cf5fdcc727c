/*
 * Runs Routine_Skating against a fake rink and navigator and checks its path from walking, through
 * getting on, to gliding round the corners, as well as falls and the minigame. FakeSkatingWorld
 * answers the routine's questions from plain fields and records its commands, so a test sets
 * fields, calls an update and reads the records. SkatingTest connects that world to the routine,
 * and its Skating() helper skips the walk for tests that begin on the ice. Animation states are
 * reported separately, through world.main and world.unionOnly of the base fixture, and must be set
 * before the update that is to see them.
 */
#include "FakeRoutineServices.h"
#include "MinigameType.h"
#include "Routine_Skating.h"

#include <cmath>
#include <utility>
#include <vector>

// Named, so that the batched build keeps these apart from the other tests.
namespace skating_tests {
namespace {

using routine_test::RoutineWorld;

constexpr uint32_t kIdle = 11;
constexpr uint32_t kFollowAnimation = 34;
constexpr uint32_t kSkating = 126;
constexpr uint32_t kSkatingSkating = 127;

struct FakeRink {
    // The pointer serves as an identity only. There is no DynamicObject behind it, so nothing may
    // read through it, and the fake world's methods ignore the object they are given.
    DynamicObject* Ptr() { return reinterpret_cast<DynamicObject*>(this); }
    QMP::Vector3 position{0.0f, 0.0f, 0.0f, 1.0f};
    // Full extents, not half: centred on the origin, the rink reaches from -5 to 5 in x and from
    // -2 to 2 in z.
    QMP::Vector3 size{10.0f, 0.2f, 4.0f, 0.0f};
    bool destroyed = false;
};

class FakeSkatingWorld final : public SkatingWorld {
public:
    bool IsDestroyed(const DynamicObject*) const override { return rink.destroyed; }
    QMP::Vector3 GetRinkPosition(const DynamicObject*) const override { return rink.position; }
    QMP::Quat GetRinkOrientation(const DynamicObject*) const override { return QMP::Quat(0.0f, 0.0f, 0.0f, 1.0f); }
    QMP::Vector3 GetRinkSize(const DynamicObject*) const override { return rink.size; }
    QMP::Vector3 GetRinkShapeOffset(const DynamicObject*) const override { return QMP::Vector3(); }
    void SetRinkBoarded(DynamicObject*, bool on) override { boarded.push_back(on); }
    QMP::Vector3 GetRootPosition() const override { return root; }
    QMP::Vector3 GetForward() const override { return forward; }
    bool IsStandingOn(const DynamicObject*) const override { return onRink; }
    bool HasSupport() const override { return support; }
    // Keeps the yaw and drops the offset. The fake's forward does not turn with it, so a test that
    // wants the resulting heading has to work it out.
    void AddRootOffset(const QMP::Vector3&, float yaw) override { turns.push_back(yaw); }
    void SetPendingReact() override { ++reacts; }
    void SetAlternateCollisionFilter(bool) override {}
    bool HasSampledEvent(int32_t value) const override { return value == sampled; }
    int32_t GetNavigatorState() const override { return navigator; }
    // The navigator field is 0 while walking, 2 once the walk has ended and -1 when stopped. GoTo
    // puts it to 0, while SetDestination just adds a newer goal to the same list.
    void GoTo(const QMP::Vector3& goal, const QMP::Vector3& facing, uint32_t) override
    {
        goals.push_back({goal, facing});
        navigator = 0;
    }
    void SetMoveFlags(uint32_t) override {}
    void SetDestination(const QMP::Vector3& goal, const QMP::Vector3& facing) override { goals.push_back({goal, facing}); }
    void UpdateNavigator(float) override
    {
        // A walk finishes within one navigator update: the character jumps to the latest goal, at
        // height 0 and with the goal's facing. With arrive false the state stays 0 until a test
        // changes it, which is how walks that end elsewhere are staged.
        if (navigator == 0 && arrive) {
            navigator = 2;
            root = goals.back().first;
            root.y = 0.0f;
            forward = goals.back().second;
        }
    }
    void StopNavigator() override { navigator = -1; }
    uint32_t RegisterDestinationInterest(const QMP::Vector3& at) override
    {
        // Registering and moving write the same field, so interestAt is the latest point whichever
        // call set it.
        interestAt = at;
        return 7;
    }
    void MoveInterest(uint32_t, const QMP::Vector3& at) override { interestAt = at; }
    void UnregisterInterest(uint32_t) override { ++interestReleases; }
    int32_t GetActiveMinigameType() const override { return minigame; }
    void StartMinigame(int32_t type, DynamicObject*) override { minigame = type; }
    void StopActiveMinigame() override { minigame = -1; }
    void ShowZone(const QMP::Vector3& at, float radius) override { zones.push_back({at, radius}); }
    void HideZone() override {}
    void SetFramed(bool) override {}

    FakeRink rink;
    QMP::Vector3 root{0.0f, 0.0f, -5.0f, 1.0f};
    QMP::Vector3 forward{0.0f, 0.0f, 1.0f, 0.0f};
    bool onRink = false;
    bool support = true;
    std::vector<bool> boarded;
    std::vector<float> turns;
    int32_t reacts = 0;
    int32_t sampled = -1;
    int32_t navigator = -1;
    bool arrive = true;
    std::vector<std::pair<QMP::Vector3, QMP::Vector3>> goals;
    QMP::Vector3 interestAt;
    int32_t interestReleases = 0;
    int32_t minigame = -1;
    std::vector<std::pair<QMP::Vector3, float>> zones;
};

class SkatingTest : public RoutineWorld {
protected:
    SkatingTest()
    {
        routines.worlds.skating = &ice;
        S().SetRink(ice.rink.Ptr());
    }
    // The pointer must go before the base fixture is torn down: ice is a member of this class and
    // is destroyed first, while the base's routines live longer.
    ~SkatingTest() override { routines.worlds.skating = nullptr; }
    Routine_Skating& S() { return Get<Routine_Skating>(RoutineKind::kSkating); }
    // Activated on the ice and skating, the character at `at`.
    Routine_Skating& Skating(const QMP::Vector3& at)
    {
        ice.root = at;
        Routine_Skating& s = Start<Routine_Skating>(RoutineKind::kSkating);
        // Enters at kArriving to skip the walk. The skating states are reported only after the
        // first update, and the second must then end in kSkating. They stay in world.unionOnly
        // afterwards, so a test needing other states has to replace them.
        s.SetStateForTest(Routine_Skating::kArriving);
        s.CallUpdate(0.1f);
        world.unionOnly = {kSkating, kSkatingSkating};
        s.CallUpdate(0.1f);
        EXPECT_EQ(s.GetState(), Routine_Skating::kSkating);
        return s;
    }
    FakeSkatingWorld ice;
};

} // namespace

TEST_F(SkatingTest, TheGlideTargetsGoRoundTheRinksCorners)
{
    Routine_Skating& s = Skating({3.0f, 0.0f, -1.5f, 1.0f});
    // The corners lie 1 m inside the edges: 5 - 1 = 4 in x and 2 - 1 = 1 in z. The fifth entry
    // repeats the first to prove that the round closes.
    const float corners[][2] = {{4.0f, 1.0f}, {4.0f, -1.0f}, {-4.0f, -1.0f}, {-4.0f, 1.0f}, {4.0f, 1.0f}};
    for (const auto& corner : corners) {
        EXPECT_EQ(s.GetGlideLocal().x, corner[0]);
        EXPECT_EQ(s.GetGlideLocal().z, corner[1]);
        EXPECT_EQ(s.GetGlideTarget().y, Routine_Skating::kGlideHeight);
        // Comparing a world position with a local corner works because the rink sits at the origin
        // with no rotation.
        EXPECT_EQ(ice.interestAt.x, corner[0]);
        // Arrive near the target.
        ice.root = {s.GetGlideTarget().x, 0.0f, s.GetGlideTarget().z + 0.5f, 1.0f};
        // Half a metre from the target counts as reached, so this update moves on to the corner
        // the next pass expects.
        s.CallUpdate(0.1f);
    }
}

TEST_F(SkatingTest, TapsBeforeSkatingAreIgnoredAndATapWhileSkatingShowsTheZone)
{
    ice.root = {0.0f, 0.0f, -5.0f, 1.0f};
    Routine_Skating& s = Start<Routine_Skating>(RoutineKind::kSkating);
    // The routine has started but is not skating yet, so the tap must leave no zone behind.
    s.SetTarget({1.0f, 0.0f, 0.5f, 1.0f});
    EXPECT_TRUE(ice.zones.empty());
    Routine_Skating& skating = Skating({3.0f, 0.0f, -1.5f, 1.0f});
    skating.SetTarget({1.0f, 0.0f, 0.5f, 1.0f});
    ASSERT_EQ(ice.zones.size(), 1u);
    EXPECT_EQ(ice.zones[0].second, 0.5f);
    EXPECT_EQ(skating.GetGlideTarget().x, 1.0f);
    // The tap was at height 0; the glide target is lifted to the glide height, written out here so
    // that a changed constant shows up.
    EXPECT_EQ(skating.GetGlideTarget().y, 0.85f);
}

TEST_F(SkatingTest, SpeedIsFullFacingTheTargetAndNoneAtCosinePointEight)
{
    struct Case {
        float cosine;
        float speed;
        bool turns;
    };
    // The values fit (cosine - 0.8) / 0.2, held at 0 from below: 0.9 gives 0.5, and 0.5 gives 0
    // rather than a negative speed.
    for (const Case c : {Case{1.0f, 1.0f, false}, Case{0.9f, 0.5f, true}, Case{0.8f, 0.0f, true}, Case{0.5f, 0.0f, true}}) {
        Routine_Skating& s = Skating({3.0f, 0.0f, -1.5f, 1.0f});
        // Face the target at the given angle.
        const QMP::Vector3 t = s.GetGlideTarget();
        // Headings are measured from +z toward +x, hence atan2(x, z). The root is at (3, -1.5), so
        // for the first target (4, 1) the direction is atan2(1, 2.5), about 0.38 rad, and the arc
        // cosine is added to look away from it by the wanted angle.
        const float heading = std::atan2(t.x - 3.0f, t.z + 1.5f) + std::acos(c.cosine);
        ice.forward = {std::sin(heading), 0.0f, std::cos(heading), 0.0f};
        ice.turns.clear();
        s.CallUpdate(0.1f);
        EXPECT_NEAR(world.parameters["ControlParameters|LocomotionSpeed"], c.speed, 1e-4f) << c.cosine;
        // One root offset is recorded even when facing the target exactly; its yaw is then 0.
        ASSERT_EQ(ice.turns.size(), 1u);
        EXPECT_EQ(ice.turns[0] != 0.0f, c.turns) << c.cosine;
        s.Deactivate();
    }
}

// The turn goes toward the glide target, on either side, and doubles the
// way a sampled event asks; a positive yaw turns (0, 0, 1) toward (-1, 0, 0).
TEST_F(SkatingTest, TheTurnGoesTowardTheGlideTargetOnEitherSide)
{
    struct Case {
        float degrees;
        int32_t sampled;
        float factor;
    };
    // Event 11 doubles the turn from +30 degrees and event 10 the turn from -30. Event 10 at +30
    // asks for the opposite way and leaves the turn at its plain size, neither doubled nor
    // reversed.
    for (const Case c : {Case{30.0f, -1, 1.0f}, Case{-30.0f, -1, 1.0f}, Case{30.0f, 11, 2.0f}, Case{-30.0f, 10, 2.0f},
                         Case{30.0f, 10, 1.0f}, Case{150.0f, -1, 1.0f}, Case{-150.0f, -1, 1.0f}}) {
        SCOPED_TRACE(c.degrees);
        Routine_Skating& s = Skating({3.0f, 0.0f, -1.5f, 1.0f});
        const QMP::Vector3 t = s.GetGlideTarget();
        // Turned away from the target by the case's angle.
        const float heading = std::atan2(t.x - 3.0f, t.z + 1.5f) + c.degrees * (3.1415927f / 180.0f);
        ice.forward = {std::sin(heading), 0.0f, std::cos(heading), 0.0f};
        ice.sampled = c.sampled;
        ice.turns.clear();
        s.CallUpdate(0.1f);
        ASSERT_EQ(ice.turns.size(), 1u);
        // The step is 0.02 rad for an update of 0.1 s, and 30 and 150 degrees give the same: the
        // size does not grow with the angle. A doubled turn is 0.04.
        EXPECT_NEAR(std::fabs(ice.turns[0]), 0.02f * c.factor, 1e-6f);
        // The yaw applied: forward (sin h, cos h) becomes (sin(h - yaw), cos(h - yaw)).
        const float after = heading - ice.turns[0];
        const float toTarget = std::atan2(t.x - 3.0f, t.z + 1.5f);
        // The remainder brings both differences into -pi to pi, so the shorter way round is
        // compared. At +30 degrees the difference falls from about 0.524 to 0.504, which proves
        // the sign of the yaw and not just its size.
        EXPECT_LT(std::fabs(std::remainder(after - toTarget, 2.0f * 3.1415927f)),
                  std::fabs(std::remainder(heading - toTarget, 2.0f * 3.1415927f)));
        s.Deactivate();
    }
    ice.sampled = -1;
}

// A walk to the rink the navigator ends short of its edge: settled 0.2 m
// off and facing the rink, the Tumbo gets on from there; 3 m off (no path,
// no headway) the skating stops instead of waiting for an arrival.
TEST_F(SkatingTest, AWalkEndedShortOfTheRinkGetsOnWhenSettledAndStopsOtherwise)
{
    for (const float off : {0.2f, 3.0f}) {
        SCOPED_TRACE(off);
        ice.root = {0.0f, 0.0f, -6.0f, 1.0f};
        // Keeps the fake from jumping to the goal, so that the test can end the walk at a place of
        // its own choosing.
        ice.arrive = false;
        Routine_Skating& s = Start<Routine_Skating>(RoutineKind::kSkating);
        s.CallUpdate(0.1f);
        ASSERT_FALSE(ice.goals.empty());
        // Near the rink the goal is the edge's spot itself, without the
        // 0.3 m a walk from afar ends further out.
        const QMP::Vector3 facing = ice.goals.back().second;
        // Undoes the extra distance: a goal at z = -2.5 facing +z gives the spot z = -2.2. The
        // root then goes to -2.4 in the first round and to -5.2 in the second.
        const QMP::Vector3 goal = ice.goals.back().first + facing * 0.3f;
        ice.root = {goal.x - facing.x * off, 0.0f, goal.z - facing.z * off, 1.0f};
        ice.forward = facing;
        // Reports the walk as ended although the character is not at the goal.
        ice.navigator = 2;
        s.CallUpdate(0.1f);
        if (off < 1.0f) {
            EXPECT_EQ(s.GetState(), Routine_Skating::kGettingOn);
            EXPECT_FALSE(s.IsStopRequested());
        } else {
            EXPECT_TRUE(s.IsStopRequested());
        }
        s.Deactivate();
        // Back to stopped, or the next round would begin with a walk that already counts as ended.
        ice.navigator = -1;
    }
    ice.arrive = true;
}

TEST_F(SkatingTest, AWalkOntoAUsableRinkFallsAndALostRinkFallsAtTheNextUpdate)
{
    ice.root = {1.0f, 0.0f, 0.5f, 1.0f};
    world.unionOnly = {kFollowAnimation};
    // The routine has not been activated: its background update alone notices the character on the
    // ice. The root (1, 0.5) is within the 5 by 2 half extents, and onRink is still false.
    S().CallBackgroundUpdate(0.1f);
    EXPECT_EQ(ice.reacts, 1);
    EXPECT_EQ(world.parameters["ControlParameters|OnIce"], 1.0f);
    // Idle on the ice, or off it, nothing happens.
    world.unionOnly = {kFollowAnimation, kIdle};
    S().CallBackgroundUpdate(0.1f);
    ice.root = {9.0f, 0.0f, 0.5f, 1.0f};
    world.unionOnly = {kFollowAnimation};
    S().CallBackgroundUpdate(0.1f);
    // The count has not moved since the first fall: the idle state held back the second update,
    // and x = 9 is beyond the edge at 5 in the third.
    EXPECT_EQ(ice.reacts, 1);
    EXPECT_EQ(world.parameters["ControlParameters|OnIce"], 0.0f);

    Routine_Skating& s = Skating({3.0f, 0.0f, -1.5f, 1.0f});
    ice.reacts = 0;
    // The routine hears of the loss through the director but is checked for falling only after its
    // own next update.
    director.NotifyObjectRemoved(ice.rink.Ptr());
    s.CallUpdate(0.1f);
    EXPECT_EQ(s.GetState(), Routine_Skating::kFalling);
    // At least one react is asked for, not exactly one, as the fall may request it again.
    EXPECT_GE(ice.reacts, 1);
}

// Stood on by a foot on its rim while the body is beside the ice (a walk
// past the rink's corner), the rink is not the ice: the walk goes on and
// nothing falls; with the root over the ice it is.
TEST_F(SkatingTest, AFootOnTheRinksRimIsNotStandingOnTheIce)
{
    ice.onRink = true;
    ice.arrive = false;
    // In x the root is inside the edge at 5, but in z it is 0.05 m past the edge at -2, so the
    // body is off the ice although IsStandingOn says yes.
    ice.root = {4.9f, 0.0f, -2.05f, 1.0f};
    world.unionOnly = {kFollowAnimation};
    Routine_Skating& s = Start<Routine_Skating>(RoutineKind::kSkating);
    s.CallBackgroundUpdate(0.1f);
    s.CallUpdate(0.1f);
    EXPECT_EQ(s.GetState(), Routine_Skating::kWalking);
    EXPECT_EQ(ice.reacts, 0);
    EXPECT_EQ(world.parameters["ControlParameters|OnIce"], 0.0f);
    ice.root = {3.0f, 0.0f, -1.0f, 1.0f};
    s.CallBackgroundUpdate(0.1f);
    s.CallUpdate(0.1f);
    // The walk is cut short here: the navigator never reported an end, yet being over the ice is
    // enough to leave kWalking.
    EXPECT_EQ(s.GetState(), Routine_Skating::kArriving);
    EXPECT_EQ(world.parameters["ControlParameters|OnIce"], 1.0f);
    s.Deactivate();
    ice.onRink = false;
    ice.arrive = true;
}

TEST_F(SkatingTest, ARinkStandingInTheWorldStartsNoMinigameTheSkatingRoutineDoes)
{
    // Several updates, so that a start delayed by a frame or two would show as well.
    for (int32_t i = 0; i < 3; ++i)
        S().CallBackgroundUpdate(0.1f);
    EXPECT_EQ(ice.minigame, -1);
    Routine_Skating& s = Start<Routine_Skating>(RoutineKind::kSkating);
    s.CallBackgroundUpdate(0.1f);
    EXPECT_EQ(ice.minigame, kMinigameSkating);
    // Deactivating must also stop the minigame that the active routine's background update
    // started.
    s.Deactivate();
    EXPECT_EQ(ice.minigame, -1);
}

TEST_F(SkatingTest, TheCharacterWalksToTheNearEdgeAndGetsOn)
{
    ice.root = {0.0f, 0.0f, -5.0f, 1.0f};
    Routine_Skating& s = Start<Routine_Skating>(RoutineKind::kSkating);
    s.CallUpdate(0.1f);
    ASSERT_FALSE(ice.goals.empty());
    // 0.2 m outside the near long edge (z = -2), 1.8 m along it, a little
    // further out from afar.
    EXPECT_NEAR(ice.goals[0].first.z, -2.2f - 0.3f, 1e-5f);
    EXPECT_NEAR(std::fabs(ice.goals[0].first.x), 1.8f, 1e-5f);
    EXPECT_EQ(ice.goals[0].second.z, 1.0f);
    // A single update covers the start of the walk, the arrival and the request to get on, because
    // the fake navigator arrives at once.
    EXPECT_EQ(s.GetState(), Routine_Skating::kGettingOn);
    EXPECT_EQ(world.Count("SkateGetOn"), 1);
    EXPECT_EQ(ice.boarded, (std::vector<bool>{true}));
    world.main = {kSkatingSkating};
    world.unionOnly = {kSkating};
    s.CallUpdate(0.1f);
    EXPECT_EQ(s.GetState(), Routine_Skating::kSkating);
    s.Deactivate();
    // The rink is marked as boarded when getting on begins and released by Deactivate, once each
    // and in that order.
    EXPECT_EQ(ice.boarded, (std::vector<bool>{true, false}));
}

} // namespace skating_tests
