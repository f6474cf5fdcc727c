/*
 * Runs the idle routine inside a real director, with a fake character for a body and a small fake
 * game for the camera, tutorial and minigame. Tests set the body's flags and position and the
 * shared g_idleAnswers, step the director in frames of 0.1 s with Run, and read Idle's state,
 * timers and destination. Routines started on the way are seen through the game events, which a
 * listener collects in g_idleTestStarted. StartIdling is the usual way in; a test that expects
 * Idle to leave idling at once steps the director itself.
 */
#include "FakeRoutineCharacter.h"
#include "QuietRoutineGame.h"
#include "RoutineFactory.h"
#include "Routine_Idle.h"
#include "VariationTracker.h"

#include "AnimNetworkInstance.h"
#include "GameEvents.h"
#include "AnimationStateFlag.h"
#include "Character/Tumbo/Tumbo.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <vector>

namespace {

constexpr uint32_t kIdleMain = AnimNetworkInstance::kMainFlags;

// The director senses the fake character's union flags.
class IdleBodySenses final : public AIDirectorSenses {
public:
    explicit IdleBodySenses(const FakeRoutineCharacter& body) : m_body(body) {}
    // Both the director's senses and the routines read the same fake body, so one call to Show
    // changes what both of them see.
    bool HasUnionFlag(uint32_t flag) const override { return m_body.HasFlag(AnimNetworkInstance::kAllFlags, flag); }
    bool HasSampledEvent(int32_t) const override { return false; }
    void SetAlternateCollisionFilter(bool) override {}

private:
    const FakeRoutineCharacter& m_body;
};

// Global because the listener is a plain function with no fixture to write to. SetUp empties it,
// and so does a test that wants only the activations from some point on.
std::vector<int32_t> g_idleTestStarted;
void OnIdleTestEvent(int32_t id, GameEventValue* const* values, int32_t count)
{
    // The count is checked before the first value is read, and the event id is what justifies the
    // cast to an int value.
    if (id == Routine::kEventRoutineActivated && count == 1)
        g_idleTestStarted.push_back(static_cast<const GameEventInt*>(values[0])->value);
}
const GameEvents::Listener kIdleTestListeners[] = {{OnIdleTestEvent, nullptr, false}};

bool Started(int32_t kind)
{
    return std::find(g_idleTestStarted.begin(), g_idleTestStarted.end(), kind) != g_idleTestStarted.end();
}

struct IdleGameAnswers {
    QMP::Vector3 camera{0.0f, 1.0f, 6.0f, 1.0f};
    bool tutorial = false;
    bool minigame = false;
};
// Read by IdleGame and by TutorialOn, so the director's game and the tracker's game give the same
// answer about the tutorial. SetUp puts the defaults back before each test.
IdleGameAnswers g_idleAnswers;

// A game whose tutorial runs, as the variation tracker reads it.
class TutorialOn final : public VariationTracker::Game {
public:
    bool IsTutorialRunning() override { return g_idleAnswers.tutorial; }
};

// The game the answers describe.
class IdleGame final : public QuietRoutineGame {
public:
    bool GetCameraPosition(QMP::Vector3* out) const override
    {
        *out = g_idleAnswers.camera;
        return true;
    }
    bool IsTutorialCurrent() const override { return g_idleAnswers.tutorial; }
    bool IsMinigameActive() const override { return g_idleAnswers.minigame; }
};

class IdleRoutineTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        g_idleAnswers = IdleGameAnswers();
        g_idleTestStarted.clear();
        GameEvents::SetListeners(kIdleTestListeners);
        // The game, the character and the routine maker are all in place before Initialise, so the
        // director finds them from its first use on.
        director.SetGame(&game);
        RoutineCharacter::SetOverride(&body);
        AIDirector::Hooks hooks;
        hooks.routineMaker = &routines;
        director.SetHooks(hooks);
        director.Initialise();
    }
    void TearDown() override
    {
        // The director goes down first, while the fake body is still set as the character. The
        // tracker, its game and the listeners are global and would otherwise carry over into the
        // next test.
        director.Shutdown();
        RoutineCharacter::SetOverride(nullptr);
        VariationTracker::Deinitialise();
        VariationTracker::SetGame(nullptr);
        GameEvents::SetListeners({});
    }
    Routine_Idle& Idle() { return *static_cast<Routine_Idle*>(director.GetRoutine(RoutineKind::kIdle)); }
    // Runs frames of 0.1 s.
    void Run(int frames)
    {
        for (int i = 0; i < frames; ++i)
            director.Update(0.1f);
    }
    // Idle running and idling, the network standing idle.
    void StartIdling()
    {
        // Idle needs these three frames to become current and settle. A failed ASSERT leaves only
        // this helper, not the test that called it, so later failures may just follow from this
        // one.
        body.Show(kIdleMain, IDLE);
        Run(3);
        ASSERT_EQ(director.GetCurrentRoutineKind(), RoutineKind::kIdle);
        ASSERT_EQ(Idle().GetState(), Routine_Idle::kIdling);
    }
    // Read from the director's placement, so the camera tests hold for whatever distances it is
    // set up with.
    float Min() const { return director.GetPlacement().distance[TumboPositioning::kDefaultMinZ]; }
    float Max() const { return director.GetPlacement().distance[TumboPositioning::kDefaultMaxZ]; }

    IdleGame game;
    FakeRoutineCharacter body;
    // Keeps a reference to the body, which must therefore be declared first: members are built in
    // this order and destroyed in reverse.
    IdleBodySenses senses{body};
    // The routine maker, with the worlds a test hands its routines; made
    // before the director, which its routines outlive no longer than it.
    RoutineFactory routines;
    AIDirector director{nullptr, senses, nullptr, 1.5f};
};

TEST_F(IdleRoutineTest, WithoutADestinationItIdlesFifteenSecondsWhereItStandsThenFinishesOnIdleIdle)
{
    body.position = QMP::Vector3(0.5f, 0.0f, 0.2f, 1.0f);
    StartIdling();
    EXPECT_EQ(Idle().GetDuration(), Routine_Idle::kActivationDuration);
    EXPECT_FLOAT_EQ(Idle().GetDestination().x, 0.5f);
    EXPECT_FALSE(Idle().ShowsMarker());
    EXPECT_EQ(body.parameters["ControlParameters|DoIdleVariants"], 1.0f);
    // With the three frames of StartIdling this stays just short of the 15 s, and the next two
    // frames pass it.
    Run(148);
    EXPECT_EQ(Idle().GetState(), Routine_Idle::kIdling);
    Run(2);
    EXPECT_EQ(Idle().GetState(), Routine_Idle::kFinishing);
    Run(5);
    EXPECT_EQ(Idle().GetState(), Routine_Idle::kFinishing); // waits for the network
    // Taken before the network shows IDLE_IDLE, since finishing leads straight into a new
    // activation and the finished one can't be caught by its state.
    const int32_t activations = Idle().GetActivationCount();
    body.Show(kIdleMain, IDLE_IDLE);
    Run(3);
    // Done, and with nothing else to run Idle starts afresh.
    EXPECT_EQ(Idle().GetActivationCount(), activations + 1);
}

TEST_F(IdleRoutineTest, ANewDestinationWithinFortyCentimetresIsAnArrivalNotAWalk)
{
    StartIdling();
    // Lets two seconds of idle time build up, so that the zero checked at the end proves a reset
    // on arrival.
    Run(20);
    ASSERT_GT(Idle().GetIdleTime(), 1.0f);
    // The point lies sqrt(0.09 + 0.04) = 0.36 m from the origin, under the limit of 0.4. Moving
    // therefore lasts a single frame, then comes Arrived, then idling again.
    ASSERT_NE(director.RequestMoveTo(QMP::Vector3(0.3f, 0.0f, 0.2f, 1.0f), QMP::Vector3(0, 0, 1, 1), false, 0.0f,
                                     30.0f),
              nullptr);
    EXPECT_EQ(Idle().GetState(), Routine_Idle::kMoving);
    EXPECT_EQ(Idle().GetDuration(), 30.0f);
    Run(1);
    EXPECT_EQ(Idle().GetState(), Routine_Idle::kArrived);
    Run(1);
    EXPECT_EQ(Idle().GetState(), Routine_Idle::kIdling);
    EXPECT_EQ(Idle().GetIdleTime(), 0.0f);
    EXPECT_EQ(Idle().GetWanderTimer(), 0.0f);
}

TEST_F(IdleRoutineTest, ADestinationGivenWhileAnotherRoutineRunsWaitsForIdlesNextActivation)
{
    StartIdling();
    // A fall: Recovery runs while the body is out of action.
    body.Show(AnimNetworkInstance::kAllFlags, OUT_OF_ACTION);
    Run(2);
    ASSERT_EQ(director.GetCurrentRoutineKind(), RoutineKind::kRecovery);
    // The request is accepted but must not interrupt Recovery. Idle keeps the destination, the
    // marker and the 20 s, and takes them up when it next becomes current.
    ASSERT_NE(director.RequestMoveTo(QMP::Vector3(3, 0, 3, 1), QMP::Vector3(0, 0, 1, 1), true, 0.0f, 20.0f), nullptr);
    EXPECT_TRUE(Idle().HasDestination());
    EXPECT_EQ(director.GetCurrentRoutineKind(), RoutineKind::kRecovery);
    // Up again: on its feet, idling.
    body.Hide(OUT_OF_ACTION);
    // The chest is 0.22 above the hip and nearly straight over it, which makes an upright body;
    // clearing the flag alone would leave the posture to the fake's other values.
    body.joints[Tumbo::kTrackerHip] = QMP::Vector3(0.0f, 0.42f, 0.0f, 1.0f);
    body.joints[Tumbo::kTrackerSpineHi] = QMP::Vector3(0.0f, 0.64f, 0.03f, 1.0f);
    body.Show(AnimNetworkInstance::kAllFlags, IDLE_IDLE);
    Run(3);
    ASSERT_EQ(director.GetCurrentRoutineKind(), RoutineKind::kIdle);
    EXPECT_FLOAT_EQ(Idle().GetDestination().x, 3.0f);
    EXPECT_EQ(Idle().GetDuration(), 20.0f);
    EXPECT_TRUE(Idle().ShowsMarker());
    // No move while a minigame runs.
    g_idleAnswers.minigame = true;
    EXPECT_EQ(director.RequestMoveTo(QMP::Vector3(1, 0, 1, 1), QMP::Vector3(0, 0, 1, 1), false, 0.0f, 5.0f), nullptr);
}

TEST_F(IdleRoutineTest, HighOrClimbableGroundHandsOverToOnHighPlace)
{
    // Plain ground hands over at 1.7 but not at 1.6, climbable ground already at 0.5 but not at
    // 0.1. Height without a shape underfoot, as in a jump, doesn't count.
    const struct {
        float y;
        bool onShape;
        bool climbable;
        bool handsOver;
    } cases[] = {{1.7f, true, false, true},  {1.7f, false, false, false}, {0.5f, true, true, true},
                 {0.5f, true, false, false}, {0.1f, true, true, false},   {1.6f, true, false, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.y);
        director.Reset();
        // Idle has to settle on the floor first, because StartIdling asserts that it is the
        // current routine. The body is lifted only afterwards, and the event list is emptied so
        // that only this case's activations count.
        body.position = QMP::Vector3(0.0f, 0.0f, 0.0f, 1.0f);
        body.onShape = body.onClimbable = false;
        StartIdling();
        body.position.y = c.y;
        body.onShape = c.onShape;
        body.onClimbable = c.climbable;
        g_idleTestStarted.clear();
        Run(2);
        EXPECT_EQ(Started(RoutineKind::kOnHighPlace), c.handsOver);
    }
}

TEST_F(IdleRoutineTest, TheCameraRuleBringsAFarCharacterBackOnlyEveryEightSecondsANearOneAtOnce)
{
    g_idleAnswers.camera = QMP::Vector3(0.0f, 1.0f, Max() + 1.0f, 1.0f);
    StartIdling();
    int frames = 0;
    while (Idle().GetState() == Routine_Idle::kIdling && frames < 200) {
        Run(1);
        ++frames;
    }
    // The wander timer passes 8 s some 80 frames after arrival.
    EXPECT_GE(frames, 78);
    EXPECT_LE(frames, 82);
    // The camera stands at Max + 1, so the goal's z is 1.25, which is 0.25 inside the farthest
    // allowed distance rather than right on it.
    EXPECT_FLOAT_EQ(Idle().GetDestination().z, g_idleAnswers.camera.z + 0.25f - Max());
    EXPECT_FLOAT_EQ(Idle().GetDestination().x, 0.0f);

    director.Reset();
    // At z = Min - 0.5 the camera is too close to a character near the origin. The goal is z =
    // -0.5, exactly Min away, and it takes its x from the camera.
    g_idleAnswers.camera = QMP::Vector3(0.5f, 1.0f, Min() - 0.5f, 1.0f);
    // StartIdling would fail here: Idle has a new destination within these frames and need not be
    // idling after them.
    Run(3);
    EXPECT_FLOAT_EQ(Idle().GetDestination().z, g_idleAnswers.camera.z - Min());
    EXPECT_FLOAT_EQ(Idle().GetDestination().x, 0.5f);
}

TEST_F(IdleRoutineTest, VariationsFollowTheTrackerAndSlotSixPushesNoRoutine)
{
    VariationTracker* tracker = VariationTracker::Initialise(nullptr);
    // Only variation routines are due.
    tracker->minIdleTimeBeforeIdleVariation = 1000.0f;
    tracker->variationSlot = 6;
    StartIdling();
    EXPECT_GE(body.Count("BumbloIdle"), 1);
    EXPECT_EQ(director.GetCurrentRoutineKind(), RoutineKind::kIdle);
    EXPECT_FALSE(Started(RoutineKind::kYoga));
    // The slot moves on although slot 6 only asked for an animation, so the next variation is a
    // different one.
    EXPECT_EQ(VariationTracker::GetIdleVariationSlot(), 7);
    // The next one is slot 7: yoga.
    Run(3);
    EXPECT_TRUE(Started(RoutineKind::kYoga));

    // An idle variation: the chosen clip's index goes to the network.
    director.Reset();
    // The two thresholds swap roles: an idle variation is due at once and the variation routines
    // are out of reach.
    tracker->minIdleTimeBeforeIdleVariation = 0.0f;
    tracker->minIdleTimeBeforeVariationRoutine = 1000.0f;
    tracker->idleVariations = {{"a", 4, 1}, {"b", 7, 1}};
    tracker->currentIdleVariation = 1;
    body.requests.clear();
    StartIdling();
    EXPECT_GE(body.Count("IdleVariant"), 1);
    // Either clip may be picked, so both indices from the list are accepted.
    EXPECT_TRUE(body.parameters["ControlParameters|IdleType"] == 7.0f ||
                body.parameters["ControlParameters|IdleType"] == 4.0f);

    // With a tutorial nothing varies.
    director.Reset();
    g_idleAnswers.tutorial = true;
    TutorialOn tutorial;
    VariationTracker::SetGame(&tutorial);
    body.requests.clear();
    // The thresholds still make an idle variation due at once, so only the tutorial can be what
    // holds it back.
    StartIdling();
    EXPECT_EQ(body.parameters["ControlParameters|DoIdleVariants"], 0.0f);
    EXPECT_EQ(body.Count("IdleVariant"), 0);
}

TEST_F(IdleRoutineTest, APendingHighFiveIsRequested)
{
    VariationTracker* tracker = VariationTracker::Initialise(nullptr);
    // With both timed kinds of variation out of reach, only the pending flag can bring on the high
    // five.
    tracker->minIdleTimeBeforeIdleVariation = 1000.0f;
    tracker->minIdleTimeBeforeVariationRoutine = 1000.0f;
    tracker->variationRoutinePending = true;
    body.Show(kIdleMain, IDLE);
    Run(4);
    EXPECT_TRUE(Started(RoutineKind::kHighFive));
}

} // namespace
