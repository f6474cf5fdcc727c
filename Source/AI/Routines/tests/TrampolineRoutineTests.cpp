#include "Routine_Trampoline.h"
#include "CharacterNavigator.h"
#include "testing/FakeTrampolineWorld.h"
#include "RoutineFactory.h"
#include "RoutineServices.h"

#include "GameEvents.h"
#include "MinigameType.h"
#include "TavHashId.h"

#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <string>
#include <vector>

// Named, so that the batched build keeps these apart from the other tests.
namespace trampoline_tests {
namespace {

using trampolinetesting::CollisionMode;
using trampolinetesting::FakeObject;
using trampolinetesting::FakeWorld;

constexpr float kStep = 1.0f / 60.0f;
constexpr uint32_t kIdle = 11;
constexpr uint32_t kFollowAnimation = 34;
constexpr uint32_t kFollowHkFullBody = 35;
constexpr uint32_t kNoAnimation = 40;
constexpr uint32_t kOutOfAction = 41;
constexpr uint32_t kTrampolining = 48;
constexpr uint32_t kNoGravity = 49;
constexpr uint32_t kJumpIdle = 51;
constexpr uint32_t kLandPhysics = 55;
constexpr uint32_t kLandAnimation = 56;

class Senses final : public AIDirectorSenses {
public:
    bool HasUnionFlag(uint32_t flag) const override { return flags.count(flag) != 0; }
    bool HasSampledEvent(int32_t) const override { return false; }
    void SetAlternateCollisionFilter(bool) override {}
    std::set<uint32_t> flags;
};

struct Posted {
    int32_t id;
    std::string name;
};
std::vector<Posted> g_events;
std::vector<uint32_t> g_messages;

void OnEvent(int32_t id, GameEventValue* const* values, int32_t count)
{
    const auto* name = count > 0 ? dynamic_cast<const GameEventString*>(values[0]) : nullptr;
    g_events.push_back({id, name ? name->value.CStr() : ""});
}
const GameEvents::Listener kListeners[] = {{OnEvent, nullptr, false}};

// The minigame's ear: every character message noted.
class MessageLog final : public AIDirector::Game {
public:
    void TellMinigame(int32_t message, const int32_t*, int32_t) override
    {
        g_messages.push_back(static_cast<uint32_t>(message));
    }
};

int32_t CountMessages(const char* name)
{
    const uint32_t id = TavHashId(name).GetId();
    int32_t n = 0;
    for (const uint32_t m : g_messages)
        n += m == id;
    return n;
}

int32_t CountEvents(int32_t id)
{
    int32_t n = 0;
    for (const Posted& e : g_events)
        n += e.id == id;
    return n;
}

struct Fixture {
    Fixture()
    {
        g_events.clear();
        g_messages.clear();
        GameEvents::SetListeners(kListeners);
        routines.worlds.trampoline = &world;
        AIDirector::Hooks hooks;
        hooks.routineMaker = &routines;
        hooks.game = &m_minigame;
        director.SetHooks(hooks);
        director.Initialise();
        bed.shape.centre = {0.0f, 0.4f, 0.0f, 1.0f};
        bed.shape.halfExtents = {0.9f, 0.1f, 0.9f, 0.0f};
        world.trampolines.push_back(&bed);
    }
    ~Fixture()
    {
        director.Shutdown();
        routines.worlds.trampoline = nullptr;
        GameEvents::SetListeners({});
    }
    Routine_Trampoline& T() { return *static_cast<Routine_Trampoline*>(director.GetRoutine(RoutineKind::kTrampoline)); }
    void Activate()
    {
        T().SetTrampoline(bed.Ptr());
        T().Activate();
    }
    void Step() { T().CallUpdate(kStep); }
    // Bouncing, with the jump-idle blend's sync events driving the cycle.
    void StartBouncing()
    {
        Activate();
        T().SetStateForTest(Routine_Trampoline::kBouncing);
        world.flags[FakeWorld::kMainSet] = {kJumpIdle};
    }
    void Peak()
    {
        world.nodePositions[Routine_Trampoline::kJumpIdleBlend] = 1.5f;
        Step();
    }
    void Contact()
    {
        world.nodePositions[Routine_Trampoline::kJumpIdleBlend] = 2.5f;
        Step();
    }
    void Bounce()
    {
        Peak();
        Contact();
    }
    int32_t CountRequests(const char* name) const
    {
        int32_t n = 0;
        for (const auto& r : world.requests)
            n += r.first == name && r.second;
        return n;
    }
    FakeWorld world;
    Senses senses;
    // The routine maker, with the worlds a test hands its routines; made
    // before the director, which its routines outlive no longer than it.
    RoutineFactory routines;
    MessageLog m_minigame;
    AIDirector director{nullptr, senses, nullptr, 1.5f};
    FakeObject bed;
};

} // namespace

// --- The bounce cycle.

TEST(TrampolineBounce, HeightsRiseInThirdsCappedAtTheMaximumAndMovesComeOnlyAtFullHeight)
{
    for (const float maximum : {0.9f, 1.5f, 2.0f}) {
        Fixture f;
        f.bed.bounceHeight = maximum;
        const TrampolineMove move{"Tuck", 7};
        f.world.itemMove = &move;
        f.StartBouncing();
        f.T().RequestItemMove();
        const float step = maximum * 0.3334f;
        const float expected[] = {step, 2.0f * step, maximum, maximum, maximum};
        const int32_t poses[] = {0, 0, 1, 2, 3};
        for (int32_t i = 0; i < 5; ++i) {
            f.Bounce();
            EXPECT_FLOAT_EQ(f.T().GetJumpHeight(), expected[i]) << maximum << " bounce " << i;
            EXPECT_EQ(f.CountRequests("TrampolinePose"), poses[i]) << maximum << " bounce " << i;
            EXPECT_EQ(f.T().GetBounceCount(), i + 1);
            EXPECT_EQ(CountMessages(Routine_Trampoline::kMessageBounce), i + 1);
        }
        // The third step overshoots and is held at exactly the maximum.
        EXPECT_EQ(f.T().GetJumpHeight(), maximum);
        EXPECT_EQ(f.world.parameters["ControlParameters|JumpHeight"], maximum);
        EXPECT_EQ(f.world.parameters["ControlParameters|JumpPose"], 7.0f);
        EXPECT_EQ(CountEvents(Routine_Trampoline::kEventMovePerformed), 3);
        // The peak is told only at full height: the fourth and fifth bounces.
        EXPECT_EQ(CountMessages(Routine_Trampoline::kMessagePeak), 2);
    }
}

TEST(TrampolineBounce, WithoutAMoveAskedForNoneIsChosen)
{
    Fixture f;
    const TrampolineMove move{"Tuck", 7};
    f.world.itemMove = &move;
    f.StartBouncing();
    for (int32_t i = 0; i < 4; ++i)
        f.Bounce();
    EXPECT_EQ(f.CountRequests("TrampolinePose"), 0);
    f.world.potion = true;
    f.Bounce();
    EXPECT_EQ(f.CountRequests("TrampolinePose"), 1);
    EXPECT_EQ(f.world.trailColours, (std::vector<int32_t>{1, 1, 1, 1}));
    // The trails end at the next bounce.
    f.world.potion = false;
    f.Bounce();
    EXPECT_EQ(f.world.trailStops, 4);
}

TEST(TrampolineBounce, AfterAStopTheHeightFallsAStepABounceToGettingOffWithoutCounting)
{
    Fixture f;
    f.bed.bounceHeight = 1.5f;
    f.StartBouncing();
    for (int32_t i = 0; i < 4; ++i)
        f.Bounce();
    ASSERT_EQ(f.T().GetBounceCount(), 4);
    f.T().RequestStop();
    const float step = 1.5f * 0.3334f;
    f.Bounce();
    EXPECT_FLOAT_EQ(f.T().GetJumpHeight(), 1.5f - step);
    EXPECT_EQ(f.T().GetState(), Routine_Trampoline::kBouncing);
    f.Bounce();
    EXPECT_FLOAT_EQ(f.T().GetJumpHeight(), 1.5f - 2.0f * step);
    EXPECT_EQ(f.T().GetState(), Routine_Trampoline::kBouncing);
    f.Bounce();
    EXPECT_EQ(f.T().GetJumpHeight(), 0.0f);
    EXPECT_EQ(f.T().GetState(), Routine_Trampoline::kGettingOff);
    EXPECT_EQ(f.T().GetBounceCount(), 4);
    // Getting off asks to stop until the character stands, then it is done.
    f.Step();
    EXPECT_GE(f.CountRequests("Stop"), 1);
    f.world.flags[FakeWorld::kMainSet] = {kIdle};
    f.Step();
    EXPECT_EQ(f.T().GetState(), Routine_Trampoline::kDone);
    f.Step();
    EXPECT_TRUE(f.T().IsDone());
    f.T().Deactivate();
    EXPECT_EQ(CountEvents(Routine_Trampoline::kEventLeftTrampoline), 0);
    EXPECT_EQ(CountEvents(Routine_Trampoline::kEventEndedOnTrampoline), 0);
}

// --- Drift and turn.

TEST(TrampolineBounce, AnOffCentreCharacterDriftsOutwardAcrossTheScreenAndInwardWhileTouched)
{
    struct Case {
        bool touched;
        float expectedX;
    };
    // Offset 0.3 m across the camera's view, inner radius 0.75.
    for (const Case c : {Case{false, 0.4f}, Case{true, -0.4f}}) {
        Fixture f;
        f.bed.touched = c.touched;
        f.world.lateralStrength = 1.0f;
        f.world.position = {0.3f, 1.0f, 0.2f, 1.0f};
        f.StartBouncing();
        f.Bounce();
        EXPECT_NEAR(f.T().GetDriftX(), c.expectedX, 1e-5f) << c.touched;
        // Along the camera's facing nothing is left.
        EXPECT_NEAR(f.T().GetDriftZ(), 0.0f, 1e-6f) << c.touched;
        // The drift is added to the root while bouncing; touched, the body
        // goes with it.
        f.Step();
        EXPECT_NEAR(f.world.offsets.back().offset.x, c.expectedX * kStep, 1e-6f);
        EXPECT_EQ(f.world.offsets.back().carried, c.touched);
    }
}

TEST(TrampolineBounce, FacingTheCameraGivesNoTurnAndFacingAwayTheFullTurn)
{
    struct Case {
        QMP::Vector3 forward;
        float yaw;
    };
    // The camera looks along -z.
    const Case cases[] = {{{0.0f, 0.0f, 1.0f, 0.0f}, 0.0f}, {{0.0f, 0.0f, -1.0f, 0.0f}, 0.471239f}};
    for (const Case& c : cases) {
        Fixture f;
        f.world.forward = c.forward;
        f.StartBouncing();
        f.Bounce();
        EXPECT_NEAR(f.T().GetYawRate(), c.yaw, 1e-5f) << c.forward.z;
    }
}

// The character's root turn by a yaw turns its heading (atan2 of its
// facing's x over z) by minus the yaw, as the Tumbo's root motion does: a
// character bouncing half a radian off facing the camera, to either side,
// turns back toward it.
TEST(TrampolineBounce, AnOffFacingCharacterTurnsTowardTheCamera)
{
    for (const float heading : {0.5f, -0.5f}) {
        Fixture f;
        f.world.forward = {std::sin(heading), 0.0f, std::cos(heading), 0.0f};
        f.StartBouncing();
        f.Bounce();
        // The camera looks along -z: facing it is heading 0.
        const float turned = heading - f.T().GetYawRate() * 0.1f;
        EXPECT_LT(std::fabs(turned), std::fabs(heading)) << heading;
        EXPECT_NEAR(std::fabs(f.T().GetYawRate()), 0.471239f, 1e-5f) << heading;
    }
}

// --- Landing and selection.

TEST(TrampolineLanding, TheLandingSpeedSetsTheFirstHeight)
{
    struct Case {
        float vy;
        float height;
    };
    for (const Case c : {Case{-7.0f, 1.0f}, Case{-3.5f, 0.5f}, Case{-14.0f, 1.0f}}) {
        Fixture f;
        f.world.flags[FakeWorld::kUnionSet] = {kNoAnimation};
        f.Activate();
        ASSERT_EQ(f.T().GetState(), Routine_Trampoline::kArrivedThroughAir);
        f.Step();
        EXPECT_EQ(f.T().GetState(), Routine_Trampoline::kArrivedThroughAir);
        EXPECT_EQ(f.CountRequests("LandTrampoline"), 1);
        // The feet at the bed's top this frame.
        f.world.position = {0.0f, 0.85f, 0.0f, 1.0f};
        f.world.velocity = {0.0f, c.vy, 0.0f, 0.0f};
        f.world.flags[FakeWorld::kUnionSet] = {kLandPhysics, kLandAnimation};
        f.Step();
        EXPECT_EQ(f.T().GetState(), Routine_Trampoline::kFallingOntoBed) << c.vy;
        EXPECT_FLOAT_EQ(f.world.parameters["ControlParameters|JumpHeight"], c.height) << c.vy;
        // Once the bounce takes over without gravity, bouncing begins.
        f.world.flags[FakeWorld::kUnionSet] = {kNoGravity};
        f.Step();
        EXPECT_EQ(f.T().GetState(), Routine_Trampoline::kBouncing) << c.vy;
        EXPECT_EQ(CountEvents(Routine_Trampoline::kEventBouncingBegan), 1);
    }
}

// Falling onto the bed (both landing flags up), the landing is taken once
// the feet are due at the bed's top within the frame, or stand on it: the
// mat is solid, feet that come down onto it stop at its top. Feet still
// over it are not landed yet.
TEST(TrampolineLanding, FeetAtTheBedsTopOrDueThereThisFrameAreLanded)
{
    struct Case {
        const char* name;
        float feet; // m over the bed's top
        float vy;
        bool landed;
    };
    for (const Case c : {Case{"standing on the bed", 0.0f, 0.0f, true}, Case{"due this frame", 0.05f, -4.0f, true},
                         Case{"a frame away", 0.2f, -4.0f, false}, Case{"still over it", 0.1f, 0.0f, false}}) {
        Fixture f;
        f.world.flags[FakeWorld::kUnionSet] = {kNoAnimation};
        f.Activate();
        ASSERT_EQ(f.T().GetState(), Routine_Trampoline::kArrivedThroughAir) << c.name;
        f.world.flags[FakeWorld::kUnionSet] = {kLandPhysics, kLandAnimation};
        // Bed top 0.5 m, legs 0.5 m.
        f.world.position = {0.0f, 1.0f + c.feet, 0.0f, 1.0f};
        f.world.velocity = {0.0f, c.vy, 0.0f, 0.0f};
        f.Step();
        EXPECT_EQ(f.T().GetState(), Routine_Trampoline::kFallingOntoBed) << c.name;
        EXPECT_EQ(f.CountRequests("LandTrampoline_Land"), c.landed ? 1 : 0) << c.name;
    }
}

// A fall onto the bed that the network never lands (the body stays limp,
// neither landing flag comes up): once the patience after the predicted
// landing is spent the routine leaves, so that the recovery gets the body up
// where it came down; a landing taken in time goes on to the bed.
TEST(TrampolineLanding, AFallTheNetworkNeverLandsLeavesAfterItsPatience)
{
    struct Case {
        const char* name;
        int32_t limpFrames; // frames with no animation before the landing flags
        int32_t state;      // after 1.5 s
    };
    for (const Case c : {Case{"never landed", 90, Routine_Trampoline::kLeft},
                         Case{"landed at 0.5 s", 30, Routine_Trampoline::kFallingOntoBed}}) {
        Fixture f;
        f.world.position = {0.0f, 3.0f, 0.0f, 1.0f};
        f.world.velocity = {0.0f, -1.0f, 0.0f, 0.0f};
        f.world.flags[FakeWorld::kUnionSet] = {kNoAnimation};
        f.Activate();
        ASSERT_EQ(f.T().GetState(), Routine_Trampoline::kArrivedThroughAir) << c.name;
        for (int32_t i = 0; i < 90; ++i) {
            if (i == c.limpFrames)
                f.world.flags[FakeWorld::kUnionSet] = {kLandPhysics, kLandAnimation};
            f.Step();
        }
        EXPECT_EQ(f.T().GetState(), c.state) << c.name;
    }
}

TEST(TrampolineLanding, ALandingTooSoonIsIgnoredAndOneBalloonAllowsTheStartTwoDoNot)
{
    struct Case {
        float heightAboveBed;
        int32_t balloons;
        bool over;
        bool starts;
    };
    // Falling at 1 m/s onto a bed 0.5 m up, legs 0.5 m: 0.3 m is 0.17 s
    // ahead, 0.6 m is 0.26 s, 2.5 m is 0.62 s (too far ahead to start).
    const Case cases[] = {{0.3f, 0, false, false}, {0.6f, 0, true, true}, {0.6f, 1, true, true},
                          {0.6f, 2, true, false}, {2.5f, 0, true, false}};
    for (const Case& c : cases) {
        Fixture f;
        f.senses.flags = {kOutOfAction};
        f.world.flags[FakeWorld::kMainSet] = {kNoAnimation};
        f.world.balloons = c.balloons;
        f.world.position = {0.1f, 1.0f + c.heightAboveBed, 0.0f, 1.0f};
        f.world.velocity = {0.0f, -1.0f, 0.0f, 0.0f};
        f.director.Update(kStep);
        ASSERT_EQ(f.director.GetCurrentRoutineKind(), RoutineKind::kRecovery);
        f.T().UpdateLandingPrediction();
        EXPECT_EQ(f.T().IsOverTrampoline(), c.over) << c.heightAboveBed;
        EXPECT_EQ(f.T().GetTrampoline() != nullptr, c.over) << c.heightAboveBed;
        EXPECT_EQ(f.world.parameters["ControlParameters|OverTrampoline"], c.over ? 1.0f : 0.0f);
        EXPECT_EQ(f.T().CanStart(), c.starts) << c.heightAboveBed << " " << c.balloons;
        if (c.over) {
            const float disc = 1.0f + 2.0f * 9.81f * c.heightAboveBed;
            EXPECT_NEAR(f.T().GetLandingTime(), (1.0f - std::sqrt(disc)) / -9.81f, 1e-5f);
        }
        // The director's first selection rule starts the routine.
        f.director.Update(kStep);
        EXPECT_EQ(f.director.GetCurrentRoutineKind() == RoutineKind::kTrampoline, c.starts) << c.heightAboveBed;
    }
}

// A body taken for a landing that keeps tipping on its way down is let go
// (left) while the bed is still some way off, by the same measure that took
// it (looser the farther the bed): upright enough it stays, tipped further
// it falls as it is. In the last tenth of a second the landing is its own.
TEST(TrampolineLanding, ABodyTippingOverOnTheWayDownIsLetGoBeforeTheBed)
{
    struct Case {
        const char* name;
        float tilt;           // degrees from upright
        float heightAboveBed; // m, falling at 1 m/s
        Routine_Trampoline::State state;
    };
    // 0.6 m is 0.26 s ahead (up to 66 degrees); 0.05 m is 0.05 s.
    const Case cases[] = {{"upright", 5.0f, 0.6f, Routine_Trampoline::kArrivedThroughAir},
                          {"leaning", 50.0f, 0.6f, Routine_Trampoline::kArrivedThroughAir},
                          {"lying over", 80.0f, 0.6f, Routine_Trampoline::kLeft},
                          {"leaning at the bed", 50.0f, 0.05f, Routine_Trampoline::kArrivedThroughAir}};
    for (const Case& c : cases) {
        Fixture f;
        f.world.flags[FakeWorld::kUnionSet] = {kNoAnimation};
        f.world.position = {0.1f, 1.0f + c.heightAboveBed, 0.0f, 1.0f};
        f.world.velocity = {0.0f, -1.0f, 0.0f, 0.0f};
        f.Activate();
        ASSERT_EQ(f.T().GetState(), Routine_Trampoline::kArrivedThroughAir) << c.name;
        f.world.uprightness = std::cos(c.tilt * 3.14159265f / 180.0f);
        f.Step();
        EXPECT_EQ(f.T().GetState(), c.state) << c.name;
    }
}

// A falling body over a trampoline worn out by a whole training (it breaks
// once its destroy lifespan is over) is not taken for a landing on it: it
// comes down as it falls, and the recovery gets it up.
TEST(TrampolineLanding, AWornOutTrampolineGivesNoLanding)
{
    for (const bool usedUp : {false, true}) {
        Fixture f;
        f.bed.usedUp = usedUp;
        f.senses.flags = {kOutOfAction};
        f.world.flags[FakeWorld::kMainSet] = {kNoAnimation};
        f.world.position = {0.1f, 1.6f, 0.0f, 1.0f};
        f.world.velocity = {0.0f, -1.0f, 0.0f, 0.0f};
        f.director.Update(kStep);
        ASSERT_EQ(f.director.GetCurrentRoutineKind(), RoutineKind::kRecovery);
        f.T().UpdateLandingPrediction();
        EXPECT_EQ(f.T().IsOverTrampoline(), !usedUp) << usedUp;
        EXPECT_EQ(f.T().GetTrampoline() != nullptr, !usedUp) << usedUp;
    }
}

TEST(TrampolineLanding, ATiltedOrMissedTrampolineGivesNoLandingAndAnotherObjectOccupiesIt)
{
    Fixture f;
    f.world.position = {0.1f, 2.0f, 0.0f, 1.0f};
    f.world.velocity = {0.0f, -1.0f, 0.0f, 0.0f};
    float t = 0.0f;
    EXPECT_TRUE(f.T().WillLandOnTrampoline(f.bed.Ptr(), &t));
    f.bed.shape.up = {0.0f, 0.98f, 0.199f, 0.0f};
    EXPECT_FALSE(f.T().WillLandOnTrampoline(f.bed.Ptr(), &t));
    f.bed.shape.up = {0.0f, 1.0f, 0.0f, 0.0f};
    f.world.velocity = {5.0f, -1.0f, 0.0f, 0.0f};
    EXPECT_FALSE(f.T().WillLandOnTrampoline(f.bed.Ptr(), &t));

    FakeObject ball;
    ball.position = {0.5f, 0.6f, 0.5f, 1.0f};
    f.world.objects = {&f.bed, &ball};
    EXPECT_TRUE(f.T().IsTrampolineOccupied(f.bed.Ptr()));
    EXPECT_EQ(ball.attentionResets, 1);
    ball.position = {0.7f, 0.6f, 0.7f, 1.0f};
    EXPECT_FALSE(f.T().IsTrampolineOccupied(f.bed.Ptr()));
}

// Only what lies on the bed or over it occupies the trampoline: a bed 0.5 m
// over its foot, its outer radius 1 m. Something on the ground under the
// bed's edge or beside the frame leaves it free and keeps its interest.
TEST(TrampolineLanding, OnlyAnObjectOnTheBedOrOverItOccupiesTheTrampoline)
{
    struct Case {
        const char* name;
        QMP::Vector3 at;
        bool occupies;
    };
    const Case cases[] = {{"a ball resting on the bed", {0.5f, 0.6f, 0.5f, 1.0f}, true},
                          {"a toy sunk into the sagging mat", {0.0f, 0.35f, 0.1f, 1.0f}, true},
                          {"a toy falling over the bed", {0.2f, 1.4f, -0.1f, 1.0f}, true},
                          {"an acorn on the ground under the bed's edge", {0.52f, 0.01f, 0.0f, 1.0f}, false},
                          {"a crate on the ground under the bed", {0.0f, 0.2f, 0.3f, 1.0f}, false},
                          {"a ball on the ground beside the frame", {1.2f, 0.1f, 0.0f, 1.0f}, false},
                          {"a ball in the air beside the frame", {1.2f, 0.9f, 0.0f, 1.0f}, false}};
    for (const Case& c : cases) {
        Fixture f;
        f.bed.shape.centre = {0.0f, 0.25f, 0.0f, 1.0f};
        f.bed.shape.halfExtents = {0.9f, 0.25f, 0.9f, 0.0f};
        FakeObject thing;
        thing.position = c.at;
        f.world.objects = {&f.bed, &thing};
        EXPECT_EQ(f.T().IsTrampolineOccupied(f.bed.Ptr()), c.occupies) << c.name;
        EXPECT_EQ(thing.attentionResets, c.occupies ? 1 : 0) << c.name;
    }
}

// A body whose hips came down under the bed's top over the trampoline has
// gone through the mat into the frame: it is put back on the bed (its hips
// 0.3 m over the top) and the routine leaves it to the recovery. Beside the
// trampoline, or over the bed, nothing is done.
TEST(TrampolineBouncing, HipsUnderTheBedsTopOverTheFrameArePutBackOnTheBedAndLeft)
{
    struct Case {
        const char* name;
        QMP::Vector3 hips;
        bool putBack;
    };
    const Case cases[] = {{"inside the frame", {0.3f, 0.45f, -0.2f, 1.0f}, true},
                          {"on the floor under the rail", {0.85f, 0.1f, 0.0f, 1.0f}, true},
                          {"on the ground beside it", {1.2f, 0.1f, 0.0f, 1.0f}, false},
                          {"on the bed", {0.3f, 0.62f, -0.2f, 1.0f}, false}};
    for (const Case& c : cases) {
        Fixture f;
        f.StartBouncing();
        f.world.position = c.hips;
        f.Step();
        ASSERT_EQ(f.world.placements.size(), c.putBack ? 1u : 0u) << c.name;
        EXPECT_EQ(f.T().GetState(), c.putBack ? Routine_Trampoline::kLeft : Routine_Trampoline::kBouncing) << c.name;
        if (c.putBack) {
            EXPECT_FLOAT_EQ(f.world.placements[0].x, c.hips.x) << c.name;
            EXPECT_FLOAT_EQ(f.world.placements[0].y, 0.8f) << c.name;
            EXPECT_FLOAT_EQ(f.world.placements[0].z, c.hips.z) << c.name;
        }
    }
}

// --- Moving trampolines and collision modes.

TEST(TrampolineMotion, AMoveOverThreeCentimetresBeforeBouncingLeavesASmallerOneCarriesTheCharacter)
{
    struct Case {
        int32_t state;
        float move;
        bool left;
    };
    const Case cases[] = {{1, 0.05f, true}, {2, 0.05f, true}, {1, 0.02f, false}, {2, 0.02f, false}};
    for (const Case& c : cases) {
        Fixture f;
        f.Activate();
        f.T().SetStateForTest(c.state);
        f.bed.position.x += c.move;
        f.Step();
        EXPECT_EQ(f.T().GetState() == Routine_Trampoline::kLeft, c.left) << c.state << " " << c.move;
        if (!c.left) {
            ASSERT_FALSE(f.world.offsets.empty());
            EXPECT_NEAR(f.world.offsets.front().offset.x, c.move, 1e-6f);
            EXPECT_EQ(f.world.offsets.front().yaw, 0.0f);
        }
    }
}

TEST(TrampolineMotion, CollisionModesFollowStateMotionAndTheNetwork)
{
    struct Case {
        int32_t state;
        bool moved;
        bool f;   // following the animation without gravity
        bool h;   // the hard-keyed drive
        bool out; // out of action
        CollisionMode mode;
    };
    const CollisionMode shared{false, false, false, true};
    const CollisionMode none{false, false, false, false};
    const CollisionMode all{true, true, true, false};
    const CollisionMode frame{true, false, false, false};
    const Case cases[] = {
        {0, false, false, false, false, shared}, {0, true, false, false, false, all},
        {2, false, true, false, false, none},    {2, true, true, false, false, frame},
        {1, false, false, false, false, shared}, {1, false, true, false, false, frame},
        {1, false, true, true, false, none},     {3, false, false, false, false, all},
        {3, false, true, false, false, frame},   {3, false, true, true, false, none},
        {3, false, true, true, true, all},       {7, false, true, false, false, frame},
    };
    for (const Case& c : cases) {
        Fixture f;
        f.Activate();
        f.T().SetStateForTest(c.state);
        f.T().SetMovedForTest(c.moved);
        auto& flags = f.world.flags[FakeWorld::kUnionSet];
        if (c.f)
            flags.insert({kFollowAnimation, kNoGravity});
        if (c.h)
            flags.insert(kFollowHkFullBody);
        if (c.out)
            flags.insert(kOutOfAction);
        f.world.collisionModes.clear();
        f.director.UpdateSupport();
        ASSERT_EQ(f.world.collisionModes.size(), 1u);
        EXPECT_EQ(f.world.collisionModes[0].second, c.mode)
            << "state " << c.state << " moved " << c.moved << " F " << c.f << " H " << c.h;
    }
    // Inactive, nothing is set; deactivation restores every collision.
    Fixture f;
    f.T().SetTrampoline(f.bed.Ptr());
    f.director.UpdateSupport();
    EXPECT_TRUE(f.world.collisionModes.empty());
    f.T().Activate();
    f.T().Deactivate();
    EXPECT_EQ(f.world.collisionModes.back().second, (CollisionMode{true, true, true, true}));
}

// --- The current move.

TEST(TrampolineMoves, TheFirstActiveSwitchGivesTheMoveAndNoneActiveGivesNone)
{
    Fixture f;
    for (int32_t i = 0; i < Routine_Trampoline::kNumMoveSwitches; ++i)
        f.world.switchInputs[Routine_Trampoline::kMoveSwitches[i]] = 0.1f * static_cast<float>(i + 1);
    float position = -1.0f;
    EXPECT_FALSE(f.T().GetCurrentMovePosition(&position));
    for (int32_t i = Routine_Trampoline::kNumMoveSwitches - 1; i >= 0; --i) {
        f.world.activeNodes.insert(Routine_Trampoline::kMoveSwitches[i]);
        ASSERT_TRUE(f.T().GetCurrentMovePosition(&position)) << i;
        EXPECT_FLOAT_EQ(position, 0.1f * static_cast<float>(i + 1)) << i;
    }
    // An active switch whose input is not playing gives none.
    f.world.switchInputs.erase(Routine_Trampoline::kMoveSwitches[0]);
    EXPECT_FALSE(f.T().GetCurrentMovePosition(&position));
}

// --- The ways in.

TEST(TrampolineApproach, TheCharacterWalksToTheSideClimbsOnAndStartsBouncing)
{
    Fixture f;
    f.world.position = {3.0f, 0.0f, 0.0f, 1.0f};
    f.world.arriveOnUpdate = true;
    f.Activate();
    EXPECT_EQ(f.T().GetState(), Routine_Trampoline::kApproach);
    EXPECT_EQ(f.world.minigameType, kMinigameTrampoline);
    f.Step();
    ASSERT_FALSE(f.world.moves.empty());
    EXPECT_FLOAT_EQ(f.world.moves[0].first.x, 1.2f);
    EXPECT_FLOAT_EQ(f.world.moves[0].second.x, -1.0f);
    EXPECT_EQ(f.world.moveFlags[0], 0x40u);
    EXPECT_EQ(f.T().GetState(), Routine_Trampoline::kClimbOn);
    f.world.flags[FakeWorld::kMainSet] = {kIdle};
    f.Step();
    EXPECT_EQ(f.CountRequests("DoRoutine"), 1);
    EXPECT_EQ(f.world.parameters["ControlParameters|RoutineType"], 1.0f);
    EXPECT_EQ(f.world.parameters["ControlParameters|Expertise"], 2.0f);
    EXPECT_FLOAT_EQ(f.world.parameters["ControlParameters|RoutineInAngle"], 90.0f);
    f.world.flags[FakeWorld::kMainSet] = {kJumpIdle};
    f.Step();
    EXPECT_EQ(f.T().GetState(), Routine_Trampoline::kBouncing);
    ASSERT_EQ(CountEvents(Routine_Trampoline::kEventBouncingBegan), 1);
    EXPECT_EQ(g_events.back().name, "Trampoline");
}

// A walk the navigator ends short of the bed's side (the path ends where
// the walkable mesh's cut round the trampoline begins): on the mark, within
// 0.1 m and 10 degrees, the Tumbo climbs on; 0.2 m or 0.9 m short it first
// takes one direct move onto the mark, and climbs on when that move ends on
// it, or settled within the navigator's reach of it (0.3 m, 25 degrees);
// still short after it, or 1.8 m off, the training stops instead of waiting
// for an arrival.
TEST(TrampolineApproach, AWalkEndedShortOfTheSideIsMovedOntoTheMarkAndClimbsOnOrStops)
{
    struct Short {
        float off;      // m short of the mark where the walk ends
        bool direct;    // a direct move onto the mark is asked
        float after;    // m short of the mark where that move ends
        bool climbs;
    };
    const Short cases[] = {
        {0.05f, false, 0.0f, true}, {0.2f, true, 0.0f, true},  {0.2f, true, 0.2f, true},
        {0.9f, true, 0.02f, true},  {0.9f, true, 0.5f, false}, {1.8f, false, 0.0f, false},
    };
    for (const Short& c : cases) {
        SCOPED_TRACE(testing::Message() << c.off << " m short, then " << c.after);
        Fixture f;
        f.world.position = {3.0f, 0.0f, 0.0f, 1.0f};
        f.Activate();
        f.Step();
        ASSERT_FALSE(f.world.moves.empty());
        f.world.position = {1.2f + c.off, 0.0f, 0.0f, 1.0f};
        f.world.forward = {-1.0f, 0.0f, 0.0f, 0.0f};
        f.world.navigatorState = 2;
        const size_t walks = f.world.moveFlags.size();
        f.Step();
        ASSERT_EQ(f.world.moveFlags.size(), walks + (c.direct ? 1u : 0u));
        if (c.direct) {
            EXPECT_EQ(f.world.moveFlags.back(), CharacterNavigator::kEndAtDestination | CharacterNavigator::kDirect);
            EXPECT_FLOAT_EQ(f.world.moves.back().first.x, 1.2f);
            EXPECT_FLOAT_EQ(f.world.moves.back().second.x, -1.0f);
            EXPECT_EQ(f.T().GetState(), Routine_Trampoline::kApproach);
            EXPECT_FALSE(f.T().IsStopRequested());
            f.world.position = {1.2f + c.after, 0.0f, 0.0f, 1.0f};
            f.world.navigatorState = 2;
            f.Step();
            // One direct move only.
            EXPECT_EQ(f.world.moveFlags.size(), walks + 1u);
        }
        if (c.climbs) {
            EXPECT_EQ(f.T().GetState(), Routine_Trampoline::kClimbOn);
            EXPECT_FALSE(f.T().IsStopRequested());
        } else {
            EXPECT_TRUE(f.T().IsStopRequested());
        }
    }
}

// At the side, the climb starts when the trampoline stands level on the
// Tumbo's ground: a trampoline resting tilted 2 degrees over a sleeping bag
// (its origin 3 cm up, its frame's edge on the ground) is climbed; one
// standing on a 10 cm step, or tilted 5 degrees, is not.
TEST(TrampolineApproach, TheClimbStartsOnATrampolineStandingLevelOnTheTumbosGround)
{
    struct Stand {
        const char* name;
        float origin;  // m, the trampoline's origin over the Tumbo's ground
        float foot;    // m, its body's lowest point over it
        float degrees; // its tilt
        bool climbs;
    };
    const Stand cases[] = {
        {"on the ground", 0.0f, 0.0f, 0.0f, true},
        {"tilted over a sleeping bag", 0.032f, 0.0f, 2.0f, true},
        {"on a step", 0.1f, 0.1f, 0.0f, false},
        {"tilted too far", 0.0f, 0.0f, 5.0f, false},
    };
    for (const Stand& c : cases) {
        SCOPED_TRACE(c.name);
        Fixture f;
        const float a = c.degrees * 3.1415927f / 180.0f;
        f.bed.position.y = c.origin;
        f.bed.shape.halfExtents = {0.9f, 0.25f, 0.9f, 0.0f};
        f.bed.shape.centre = {0.0f, c.foot + 0.25f, 0.0f, 1.0f};
        f.bed.shape.up = {0.0f, std::cos(a), std::sin(a), 0.0f};
        f.world.position = {3.0f, 0.0f, 0.0f, 1.0f};
        f.Activate();
        f.Step();
        // At the side, on the ground, facing the bed.
        f.world.position = {1.2f, 0.0f, 0.0f, 1.0f};
        f.world.forward = {-1.0f, 0.0f, 0.0f, 0.0f};
        f.world.navigatorState = 2;
        f.Step();
        if (c.climbs) {
            EXPECT_EQ(f.T().GetState(), Routine_Trampoline::kClimbOn);
        } else {
            EXPECT_TRUE(f.T().IsStopRequested());
        }
    }
}

TEST(TrampolineApproach, AStopWhileWalkingEndsQuietlyAndNoGetOnMeansNoWalk)
{
    {
        Fixture f;
        f.world.position = {3.0f, 0.0f, 0.0f, 1.0f};
        f.Activate();
        f.Step();
        f.T().RequestStop();
        EXPECT_EQ(f.T().GetState(), Routine_Trampoline::kDone);
        EXPECT_GE(f.world.navigatorStops, 1);
        f.Step();
        EXPECT_TRUE(f.T().IsDone());
        f.T().Deactivate();
        EXPECT_EQ(CountEvents(Routine_Trampoline::kEventEndedOnTrampoline), 0);
    }
    {
        Fixture f;
        f.world.hasGetOn = false;
        f.world.position = {3.0f, 0.0f, 0.0f, 1.0f};
        f.Activate();
        f.Step();
        EXPECT_TRUE(f.world.moves.empty());
        EXPECT_TRUE(f.T().IsStopRequested());
    }
}

TEST(TrampolineApproach, StandingOnATrampolineWhileIdleRequestsTheRoutineOnce)
{
    Fixture f;
    f.director.Update(kStep);
    ASSERT_EQ(f.director.GetCurrentRoutineKind(), RoutineKind::kIdle);
    f.world.standingOn = f.bed.Ptr();
    f.director.Update(kStep);
    EXPECT_EQ(f.T().GetTrampoline(), f.bed.Ptr());
    EXPECT_EQ(f.director.GetStack().back(), &f.T());
    // An occupied trampoline is not taken.
    Fixture g;
    FakeObject crate;
    crate.position = {0.2f, 0.6f, 0.0f, 1.0f};
    g.world.objects = {&crate};
    g.director.Update(kStep);
    g.world.standingOn = g.bed.Ptr();
    g.director.Update(kStep);
    EXPECT_EQ(g.T().GetTrampoline(), nullptr);
    // Nor is one worn out, which breaks once its destroy lifespan is over.
    Fixture h;
    h.bed.usedUp = true;
    h.director.Update(kStep);
    h.world.standingOn = h.bed.Ptr();
    h.director.Update(kStep);
    EXPECT_EQ(h.T().GetTrampoline(), nullptr);
    EXPECT_EQ(h.director.GetCurrentRoutineKind(), RoutineKind::kIdle);
}

// Standing on the bed, the character walks to its middle to climb from
// there. A walk that ends off the middle (0.3 m, or turned 30 degrees) is
// walked again from where it stands; a second one that ends off the same
// middle ends the routine with the character standing where it is, and the
// idle then does not send it back to the walk while it stands on that bed.
// (It stood by the middle for good, the walk over, nothing asked again.)
TEST(TrampolineClimbFromMiddle, AWalkEndedOffTheMiddleIsWalkedAgainAndASecondOneGivesUp)
{
    struct End {
        float x;       // where the walk ends, m from the middle
        float degrees; // the facing there, off the climb's
    };
    struct Case {
        const char* name;
        End first;
        End second;
        bool climbs;
    };
    const Case cases[] = {
        {"on the middle", {0.05f, 5.0f}, {0.0f, 0.0f}, true},
        {"off, then on it", {0.3f, 0.0f}, {0.02f, 0.0f}, true},
        {"turned, then on it", {0.0f, 30.0f}, {0.0f, 0.0f}, true},
        {"off twice", {0.3f, 0.0f}, {0.3f, 0.0f}, false},
        {"off, then nearer but off", {0.3f, 0.0f}, {0.15f, 0.0f}, false},
        {"off, then turned", {0.3f, 0.0f}, {0.0f, 30.0f}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Fixture f;
        f.director.Update(kStep);
        ASSERT_EQ(f.director.GetCurrentRoutineKind(), RoutineKind::kIdle);
        f.world.position = {0.5f, 0.5f, 0.0f, 1.0f};
        f.world.standingOn = f.bed.Ptr();
        f.director.Update(kStep);
        ASSERT_EQ(f.director.GetCurrentRoutineKind(), RoutineKind::kTrampoline);
        ASSERT_EQ(f.T().GetState(), Routine_Trampoline::kClimbFromMiddle);
        f.director.Update(kStep);
        ASSERT_EQ(f.world.moveFlags.size(), 1u);
        EXPECT_FLOAT_EQ(f.world.moves.back().first.x, 0.0f);
        f.world.flags[FakeWorld::kMainSet] = {kIdle};
        const auto walkEnds = [&](const End& e) {
            const float a = e.degrees * 3.1415927f / 180.0f;
            f.world.position = {e.x, 0.5f, 0.0f, 1.0f};
            f.world.forward = {std::sin(a), 0.0f, std::cos(a), 0.0f};
            f.world.navigatorState = 2;
            f.director.Update(kStep);
        };
        walkEnds(c.first);
        const bool firstOn = c.first.x < 0.1f && c.first.degrees < 10.0f;
        if (!firstOn) {
            EXPECT_EQ(f.CountRequests("DoRoutine"), 0);
            EXPECT_EQ(f.T().GetState(), Routine_Trampoline::kClimbFromMiddle);
            // Walked again, from where it stands.
            f.director.Update(kStep);
            ASSERT_EQ(f.world.moveFlags.size(), 2u);
            EXPECT_FLOAT_EQ(f.world.moves.back().first.x, 0.0f);
            walkEnds(c.second);
        }
        if (c.climbs) {
            EXPECT_EQ(f.CountRequests("DoRoutine"), 1);
            EXPECT_EQ(f.T().GetState(), Routine_Trampoline::kClimbFromMiddle);
            continue;
        }
        EXPECT_EQ(f.CountRequests("DoRoutine"), 0);
        EXPECT_EQ(f.T().GetState(), Routine_Trampoline::kDone);
        for (int32_t i = 0; i < 3; ++i)
            f.director.Update(kStep);
        EXPECT_EQ(f.director.GetCurrentRoutineKind(), RoutineKind::kIdle);
        // Standing on the bed still, the idle stays.
        const size_t walks = f.world.moveFlags.size();
        for (int32_t i = 0; i < 60; ++i)
            f.director.Update(kStep);
        EXPECT_EQ(f.director.GetCurrentRoutineKind(), RoutineKind::kIdle);
        EXPECT_EQ(f.world.moveFlags.size(), walks);
        // Off it and back on, it is a new way to the middle.
        f.world.standingOn = nullptr;
        f.director.Update(kStep);
        f.world.standingOn = f.bed.Ptr();
        f.director.Update(kStep);
        EXPECT_EQ(f.director.GetCurrentRoutineKind(), RoutineKind::kTrampoline);
    }
}

TEST(TrampolineLifecycle, LeavingPostsTheLeftEventAndARemovedTrampolineEndsInLeft)
{
    Fixture f;
    f.StartBouncing();
    f.Bounce();
    f.director.NotifyObjectRemoved(f.bed.Ptr());
    f.Step();
    EXPECT_EQ(f.T().GetState(), Routine_Trampoline::kLeft);
    // Without a pose the character reacts at once.
    EXPECT_GE(f.world.reacts, 1);
    f.T().Deactivate();
    EXPECT_EQ(CountEvents(Routine_Trampoline::kEventLeftTrampoline), 1);

    Fixture g;
    g.StartBouncing();
    g.T().Deactivate();
    ASSERT_EQ(CountEvents(Routine_Trampoline::kEventEndedOnTrampoline), 1);
    EXPECT_EQ(g_events.back().name, "Trampoline");
    EXPECT_TRUE(g.world.interests.empty());
}

TEST(TrampolineLifecycle, ACharacterOffTheBedNearItLeavesUnlessAnotherTrampolineHoldsIt)
{
    Fixture f;
    FakeObject other;
    other.position = {1.6f, 0.0f, 0.0f, 1.0f};
    other.shape.centre = {1.6f, 0.42f, 0.0f, 1.0f};
    other.shape.halfExtents = {0.9f, 0.1f, 0.9f, 0.0f};
    f.world.trampolines.push_back(&other);
    f.StartBouncing();
    f.world.flags[FakeWorld::kUnionSet] = {kTrampolining};
    f.world.position = {1.2f, 1.0f, 0.0f, 1.0f};
    // In the air nothing is tested.
    f.Peak();
    EXPECT_EQ(f.T().GetTrampoline(), f.bed.Ptr());
    f.Contact();
    EXPECT_EQ(f.T().GetTrampoline(), other.Ptr());
    EXPECT_EQ(f.T().GetState(), Routine_Trampoline::kBouncing);
    f.world.position = {3.0f, 1.0f, 0.0f, 1.0f};
    f.Peak();
    f.Contact();
    EXPECT_EQ(f.T().GetState(), Routine_Trampoline::kLeft);
}

TEST(TrampolineBedPush, TheFeetBelowTheBedPressItWhereTheyAreDeepest)
{
    Fixture f;
    f.StartBouncing();
    // The bed's top at 0.5; soles 0.09 below the ankles.
    f.world.trackers[2] = {-0.2f, 0.56f, 0.0f, 1.0f};
    f.world.trackers[3] = {0.2f, 0.47f, 0.0f, 1.0f};
    f.world.bedPushes.clear();
    f.Step();
    ASSERT_EQ(f.world.bedPushes.size(), 1u);
    const float depthL = 0.5f - 0.47f;
    const float depthR = 0.5f - 0.38f;
    EXPECT_NEAR(f.world.bedPushes[0].strength, depthR / 0.15f, 1e-5f);
    EXPECT_NEAR(f.world.bedPushes[0].point.x, -0.2f + 0.4f * depthR / (depthL + depthR), 1e-5f);
    f.world.trackers[2].y = f.world.trackers[3].y = 0.7f;
    f.Step();
    EXPECT_EQ(f.world.bedPushes.size(), 1u);
}

} // namespace trampoline_tests

namespace trampoline_tests {

TEST(TrampolineApproach, AClimbTheNetworkNeverTakesUpEndsAfterItsPatience)
{
    Fixture f;
    f.world.position = {3.0f, 0.0f, 0.0f, 1.0f};
    f.world.arriveOnUpdate = true;
    f.Activate();
    f.Step();
    ASSERT_EQ(f.T().GetState(), Routine_Trampoline::kClimbOn);
    f.world.flags[FakeWorld::kMainSet] = {kIdle};
    for (int32_t i = 0; i < 4 * 60; ++i)
        f.Step();
    EXPECT_EQ(f.T().GetState(), Routine_Trampoline::kClimbOn);
    for (int32_t i = 0; i < 2 * 60; ++i)
        f.Step();
    EXPECT_EQ(f.T().GetState(), Routine_Trampoline::kDone);
    f.Step();
    EXPECT_TRUE(f.T().IsDone());
}

// The walk to the bed's side and the wait there for the climb keep the
// radar's soft drive off (it would let the standing body drift and turn away
// from the bed); the bounce leaves the drives alone.
TEST(TrampolineApproach, TheWalkTheClimbAndTheBouncesKeepTheSoftDriveOff)
{
    struct Drives final : RoutineServices {
        void SuppressDrive(uint32_t bits) override { suppressed |= bits; }
        uint32_t suppressed = 0;
    } drives;
    Fixture f;
    f.director.SetServices(&drives);
    f.world.position = {3.0f, 0.0f, 0.0f, 1.0f};
    f.Activate();
    const auto step = [&] {
        drives.suppressed = 0;
        f.Step();
        return drives.suppressed;
    };
    EXPECT_EQ(step(), 0x04u) << "walking";
    f.world.position = {1.2f, 0.0f, 0.0f, 1.0f};
    f.world.forward = {-1.0f, 0.0f, 0.0f, 0.0f};
    f.world.navigatorState = 2;
    step();
    ASSERT_EQ(f.T().GetState(), Routine_Trampoline::kClimbOn);
    f.world.flags[FakeWorld::kMainSet] = {kIdle};
    EXPECT_EQ(step(), 0x04u) << "waiting to climb";
    f.world.flags[FakeWorld::kMainSet] = {kJumpIdle};
    step();
    ASSERT_EQ(f.T().GetState(), Routine_Trampoline::kBouncing);
    EXPECT_EQ(step(), 0x04u) << "bouncing";
    // Wound down it gets off, and once it stands the soft drive may come.
    f.T().RequestStop();
    for (int32_t i = 0; i < 3; ++i)
        f.Bounce();
    ASSERT_EQ(f.T().GetState(), Routine_Trampoline::kGettingOff);
    EXPECT_EQ(step(), 0x04u) << "getting off";
    f.world.flags[FakeWorld::kMainSet] = {kIdle};
    step();
    ASSERT_EQ(f.T().GetState(), Routine_Trampoline::kDone);
    EXPECT_EQ(step(), 0u) << "done";
}

} // namespace trampoline_tests
