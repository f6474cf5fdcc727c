#include "FakeRoutineCharacter.h"
#include "QuietRoutineGame.h"
#include "RoutineFactory.h"
#include "Routine_Recovery.h"
#include "Routine_Skating.h"
#include "SkatingWorld.h"

#include "AnimNetworkInstance.h"
#include "AnimationStateFlag.h"
#include "Character/Tumbo/Tumbo.h"
#include "GameEvents.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

constexpr uint32_t kRecoveryMain = AnimNetworkInstance::kMainFlags;
constexpr uint32_t kRecoveryUnion = AnimNetworkInstance::kAllFlags;

class RecoverySenses final : public AIDirectorSenses {
public:
    explicit RecoverySenses(const FakeRoutineCharacter& body) : m_body(body) {}
    bool HasUnionFlag(uint32_t flag) const override { return m_body.HasFlag(kRecoveryUnion, flag); }
    bool HasSampledEvent(int32_t) const override { return false; }
    void SetAlternateCollisionFilter(bool) override {}

private:
    const FakeRoutineCharacter& m_body;
};

struct RecoveryAnswers {
    int32_t minigameType = -1;
    int32_t playerLevel = 1;
    int32_t unlockLevel = 5;
    QMP::Vector3 entry{2.0f, 0.0f, 8.0f, 1.0f};
    bool overTrampoline = false;
    bool held = false;
    int32_t awards = 0;
    std::vector<std::pair<int32_t, int32_t>> events; // id, kind
};
RecoveryAnswers g_recovery;

// The game the answers describe; a landing's reward is counted.
class RecoveryGame final : public QuietRoutineGame {
public:
    int32_t GetMinigameType() const override { return g_recovery.minigameType; }
    int32_t GetPlayerLevel() const override { return g_recovery.playerLevel; }
    int32_t GetUnlockLevel(const char*) const override { return g_recovery.unlockLevel; }
    bool GetLevelEntry(QMP::Vector3* out) const override
    {
        *out = g_recovery.entry;
        return true;
    }
    bool IsOverTrampoline(const QMP::Vector3&) const override { return g_recovery.overTrampoline; }
    bool IsCharacterHeld() const override { return g_recovery.held; }
    void AwardXp(int32_t amount, int32_t reason, const QMP::Vector3&, int32_t flags) override
    {
        if (amount == 1 && reason == 10 && flags == 3)
            ++g_recovery.awards;
    }
};

void OnRecoveryTestEvent(int32_t id, GameEventValue* const* values, int32_t count)
{
    if ((id == 106 || id == 107 || id == 109) && count >= 1)
        g_recovery.events.push_back({id, static_cast<const GameEventInt*>(values[0])->value});
}
// A turn of `angle` radians about a unit axis.
QMP::Quat AxisAngle(float x, float y, float z, float angle)
{
    const float s = std::sin(0.5f * angle);
    return QMP::Quat(x * s, y * s, z * s, std::cos(0.5f * angle));
}

const GameEvents::Listener kRecoveryTestListeners[] = {{OnRecoveryTestEvent, nullptr, false}};

class RecoveryRoutineTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        g_recovery = RecoveryAnswers();
        GameEvents::SetListeners(kRecoveryTestListeners);
        director.SetGame(&game);
        RoutineCharacter::SetOverride(&body);
        AIDirector::Hooks hooks;
        hooks.routineMaker = &routines;
        director.SetHooks(hooks);
        director.Initialise();
        // Lying flat on the ground, everything at 15 cm.
        body.joints[Tumbo::kTrackerHip] = QMP::Vector3(0.0f, 0.15f, 0.0f, 1.0f);
        for (int32_t tracker : {Tumbo::kTrackerLeftHandAttachment, Tumbo::kTrackerRightHandAttachment,
                                Tumbo::kTrackerLeftAnkle, Tumbo::kTrackerRightAnkle, Tumbo::kTrackerCowl})
            body.joints[tracker] = QMP::Vector3(0.1f * static_cast<float>(tracker), 0.15f, 0.3f, 1.0f);
        body.joints[Tumbo::kTrackerSpineHi] = QMP::Vector3(0.0f, 0.15f, 0.5f, 1.0f);
    }
    void TearDown() override
    {
        director.Shutdown();
        RoutineCharacter::SetOverride(nullptr);
        GameEvents::SetListeners({});
    }
    Routine_Recovery& Recovery()
    {
        return *static_cast<Routine_Recovery*>(director.GetRoutine(RoutineKind::kRecovery));
    }
    void Run(int frames)
    {
        for (int i = 0; i < frames; ++i)
            director.Update(0.1f);
    }
    // On its feet: the hips 0.42 m over the ground, the chest above them.
    void StandUp()
    {
        body.joints[Tumbo::kTrackerHip] = QMP::Vector3(0.0f, 0.42f, 0.0f, 1.0f);
        body.joints[Tumbo::kTrackerSpineHi] = QMP::Vector3(0.0f, 0.64f, 0.03f, 1.0f);
    }
    // Knocked down: the director starts Recovery.
    void KnockDown()
    {
        body.Show(kRecoveryUnion, OUT_OF_ACTION);
        body.parameters["ControlParameters|FallenTime"] = 1.0f;
        Run(2);
        ASSERT_EQ(director.GetCurrentRoutineKind(), RoutineKind::kRecovery);
    }

    RecoveryGame game;
    FakeRoutineCharacter body;
    RecoverySenses senses{body};
    // The routine maker, with the worlds a test hands its routines; made
    // before the director, which its routines outlive no longer than it.
    RoutineFactory routines;
    AIDirector director{nullptr, senses, nullptr, 1.5f};
};

TEST(RecoveryMaths, TimeToGroundAndLandingChance)
{
    EXPECT_EQ(Routine_Recovery::TimeToGround(0.19f, 0.0f, -9.81f), 0.0f);
    EXPECT_EQ(Routine_Recovery::TimeToGround(0.2f, -3.0f, -9.81f), 0.0f);
    EXPECT_NEAR(Routine_Recovery::TimeToGround(1.2f, 0.0f, -9.81f), std::sqrt(2.0f / 9.81f), 1e-5f);
    // Rising at 2 m/s: up and back down, longer than from rest.
    EXPECT_NEAR(Routine_Recovery::TimeToGround(1.2f, 2.0f, -9.81f), 0.699292f, 1e-4f);
    const struct {
        int32_t level;
        int32_t unlock;
        float chance;
    } cases[] = {{1, 5, 0.0f}, {5, 5, 0.5f}, {3, 5, 0.25f}, {9, 5, 0.5f}, {3, -1, 0.0f}, {1, -1, 0.0f}, {1, 1, 0.5f}};
    for (const auto& c : cases)
        EXPECT_FLOAT_EQ(Routine_Recovery::LandingChance(c.level, c.unlock), c.chance) << c.level << "," << c.unlock;
}

TEST(RecoveryMaths, RollAxisObstaclesAndArmFixes)
{
    // The sign's hysteresis over a run of P·S values, from the cleared 0.
    const QMP::Vector3 s(0.0f, 0.0f, 1.0f, 0.0f);
    const struct {
        float dot;
        bool flipped;
    } steps[] = {{0.2f, false}, {-0.2f, false}, {-0.4f, true}, {0.3f, true}, {0.34f, true}, {0.36f, false}};
    float sign = 0.0f;
    for (const auto& step : steps) {
        const QMP::Vector3 p(std::sqrt(1.0f - step.dot * step.dot), 0.0f, step.dot, 0.0f);
        const QMP::Vector3 axis = Routine_Recovery::RollAxis(p, s, &sign);
        EXPECT_FLOAT_EQ(axis.z, step.flipped ? -1.0f : 1.0f) << step.dot;
        EXPECT_FLOAT_EQ(sign, step.flipped ? 1.0f : -1.0f) << step.dot;
    }

    // A near crate east outweighs a far wall west; two alike cancel.
    const QMP::Vector3 hip(0.0f, 0.15f, 0.0f, 1.0f);
    const RoutineCharacter::NearbyShape eastAndFar[] = {{QMP::Vector3(0.5f, 0.15f, 0.0f, 1.0f), 0.2f},
                                                        {QMP::Vector3(-3.0f, 0.15f, 0.0f, 1.0f), 0.0f}};
    const QMP::Vector3 east = Routine_Recovery::ObstacleDirection(hip, eastAndFar, 2);
    EXPECT_NEAR(east.x, 1.0f, 1e-5f);
    const RoutineCharacter::NearbyShape alike[] = {{QMP::Vector3(1.0f, 0.15f, 0.0f, 1.0f), 0.3f},
                                                   {QMP::Vector3(-1.0f, 0.15f, 0.0f, 1.0f), 0.3f}};
    EXPECT_EQ(Routine_Recovery::ObstacleDirection(hip, alike, 2).magnitude(), 0.0f);
    // Weights 2 - d, and 0.1 from 1.9 m: 1.7 east against 0.1 north.
    const RoutineCharacter::NearbyShape weighted[] = {{QMP::Vector3(0.5f, 0.15f, 0.0f, 1.0f), 0.2f},
                                                      {QMP::Vector3(0.0f, 0.15f, 1.95f, 1.0f), 0.0f}};
    const QMP::Vector3 mix = Routine_Recovery::ObstacleDirection(hip, weighted, 2);
    EXPECT_NEAR(mix.z / mix.x, 0.1f / 1.7f, 1e-4f);

    const struct {
        float d;
        float fix;
    } fixes[] = {{-0.7f, 1.0f}, {-0.45f, 0.5f}, {-0.2f, 0.0f}, {0.3f, 0.0f}};
    for (const auto& f : fixes)
        EXPECT_NEAR(Routine_Recovery::ArmFix(f.d), f.fix, 1e-6f) << f.d;
}

TEST_F(RecoveryRoutineTest, ALyingBodyOnItsSideIsRolledUnlessHeldOrSettled)
{
    body.physical = true;
    body.parameters["ControlParameters|OnGroundTime"] = 0.5f;
    body.parameters["ControlParameters|CharaterVerticality"] = 0.6f;
    // A crate close by the head's side of the hips.
    body.nearby = {{QMP::Vector3(0.0f, 0.15f, 0.8f, 1.0f), 0.3f}};
    KnockDown();
    ASSERT_FALSE(body.rolls.empty());
    // Towards the spine (P·S = 1): the roll turns about the spine as it is.
    EXPECT_NEAR(body.rolls.back().first.z, 1.0f, 1e-5f);
    EXPECT_FALSE(body.rolls.back().second);
    EXPECT_FLOAT_EQ(Recovery().GetArmFixSign(), -1.0f);

    // Over a trampoline the parts are also pushed back into the yard.
    g_recovery.overTrampoline = true;
    Run(1);
    EXPECT_TRUE(body.rolls.back().second);

    // Held by a finger, or lying flat and settled, it is left alone.
    g_recovery.held = true;
    size_t rolls = body.rolls.size();
    Run(2);
    EXPECT_EQ(body.rolls.size(), rolls);
    g_recovery.held = false;
    body.parameters["ControlParameters|CharaterVerticality"] = 0.2f;
    rolls = body.rolls.size();
    Run(2);
    EXPECT_EQ(body.rolls.size(), rolls);
    // Not on the ground, or without a physical body, it is not rolled.
    body.parameters["ControlParameters|CharaterVerticality"] = 0.6f;
    body.parameters["ControlParameters|OnGroundTime"] = 0.0f;
    Run(2);
    EXPECT_EQ(body.rolls.size(), rolls);
    body.parameters["ControlParameters|OnGroundTime"] = 0.5f;
    body.physical = false;
    Run(2);
    EXPECT_EQ(body.rolls.size(), rolls);
}

// A body curled up on a trampoline's bed, its feet on the mat, reads as
// balanced (no fallen time) while the bed under its hips blocks the get-up:
// once at rest it is rolled off as a lying body is, pushed back into the
// yard. Still landing, standing on the bed, or curled up anywhere but over
// a trampoline, it is not.
TEST_F(RecoveryRoutineTest, ABodyCurledUpOnATrampolinesBedIsRolledOffIt)
{
    body.physical = true;
    body.parameters["ControlParameters|OnGroundTime"] = 0.5f;
    body.parameters["ControlParameters|FallenTime"] = 0.0f;
    body.bodyBelow = true;
    const struct {
        const char* name;
        bool overTrampoline;
        bool onItsSide; // the trunk lies along the bed, else it stands
        bool onTheGround;
        float still;    // s at rest
        bool rolled;
    } cases[] = {
        {"curled up on the bed", true, true, true, 1.0f, true},
        {"curled up on the bed, still landing", true, true, true, 0.0f, false},
        {"curled up on the bed, in the air", true, true, false, 1.0f, false},
        {"standing on the bed", true, false, true, 1.0f, false},
        {"curled up on an object, no trampoline", false, true, true, 1.0f, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        director.Reset();
        body.rolls.clear();
        body.requests.clear();
        g_recovery.overTrampoline = c.overTrampoline;
        body.parameters["ControlParameters|OnGroundTime"] = c.onTheGround ? 0.5f : 0.0f;
        body.parameters["ControlParameters|StandingStillTime"] = c.still;
        body.joints[Tumbo::kTrackerHip] = QMP::Vector3(0.0f, 0.42f, 0.0f, 1.0f);
        body.joints[Tumbo::kTrackerSpineHi] =
            c.onItsSide ? QMP::Vector3(0.0f, 0.45f, 0.3f, 1.0f) : QMP::Vector3(0.0f, 0.64f, 0.03f, 1.0f);
        body.Show(kRecoveryUnion, OUT_OF_ACTION);
        Run(2);
        ASSERT_EQ(director.GetCurrentRoutineKind(), RoutineKind::kRecovery);
        EXPECT_EQ(!body.rolls.empty(), c.rolled);
        if (c.rolled) {
            EXPECT_TRUE(body.rolls.back().second) << "not pushed off the bed";
        }
        // However it lies on the bed, it is not asked up from there.
        EXPECT_EQ(body.Count("GetUp"), 0);
    }
}

// A body a finger holds hangs from it: lying or still on its feet, it is
// not asked up while the finger holds it (a get-up asked for as the finger
// takes it took the body straight back out of the grab), and once let go it
// is.
TEST_F(RecoveryRoutineTest, ABodyAFingerHoldsIsNotAskedUpUntilLetGo)
{
    const struct {
        const char* name;
        bool onItsFeet;
    } cases[] = {{"lying", false}, {"on its feet", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        director.Reset();
        body.requests.clear();
        if (c.onItsFeet)
            StandUp();
        g_recovery.held = true;
        body.Show(kRecoveryUnion, OUT_OF_ACTION);
        body.parameters["ControlParameters|FallenTime"] = c.onItsFeet ? 0.0f : 1.0f;
        Run(3);
        ASSERT_EQ(director.GetCurrentRoutineKind(), RoutineKind::kRecovery);
        EXPECT_EQ(body.Count("GetUp"), 0);
        g_recovery.held = false;
        Run(1);
        EXPECT_GT(body.Count("GetUp"), 0);
    }
}

// A body the network still shows in a held pose once no finger holds it
// (its release lost to a pose asked for as the finger lifted) is released
// again, every frame until the pose goes; held, it is left in the pose.
TEST_F(RecoveryRoutineTest, AHeldPoseLeftWithNoFingerOnTheBodyIsReleasedAgain)
{
    for (const uint32_t pose : {GRABBEDPOSE, GRABBEDNOPOSE, GRABBEDWRIGGLE, GRABBEDREACH, GRABBEDHEAD}) {
        SCOPED_TRACE(GetAnimationStateFlagName(pose));
        g_recovery.held = true;
        body.Show(kRecoveryUnion, pose);
        KnockDown();
        EXPECT_EQ(body.Count("Released"), 0);
        g_recovery.held = false;
        Run(3);
        EXPECT_EQ(body.Count("Released"), 3);
        body.Hide(pose);
        Run(3);
        EXPECT_EQ(body.Count("Released"), 3);
        body.requests.clear();
    }
    // Out of action with no held pose shown, nothing is released.
    Run(3);
    EXPECT_EQ(body.Count("Released"), 0);
}

// Flung out of the level, with no ground under it within the landing ray's
// reach, the body is put back at the level's entry after a second, raised
// to land there; over ground, however high, it is left to fall.
TEST_F(RecoveryRoutineTest, ABodyWithNoGroundUnderItIsPutBackAtTheLevelsEntry)
{
    KnockDown();
    body.joints[Tumbo::kTrackerHip] = QMP::Vector3(0.0f, 6.0f, 0.0f, 1.0f);
    Run(20);
    EXPECT_TRUE(body.placed.empty());
    body.hasGround = false;
    Run(9);
    EXPECT_TRUE(body.placed.empty());
    Run(2);
    ASSERT_EQ(body.placed.size(), 1u);
    EXPECT_FLOAT_EQ(body.placed[0].x, g_recovery.entry.x);
    EXPECT_FLOAT_EQ(body.placed[0].y, g_recovery.entry.y + Routine_Recovery::kLetDownHeight);
    EXPECT_FLOAT_EQ(body.placed[0].z, g_recovery.entry.z);
    // Found ground again, it is left to land.
    body.hasGround = true;
    Run(20);
    EXPECT_EQ(body.placed.size(), 1u);
}

TEST_F(RecoveryRoutineTest, FaceDownTheElbowsBentAgainstTheGetUpAreFixed)
{
    KnockDown();
    body.Hide(OUT_OF_ACTION);
    body.Show(kRecoveryMain, GETUP_SK);
    // Face down: the hips' z and the spine's x both point at the ground.
    const QMP::Quat down = AxisAngle(1.0f, 0.0f, 0.0f, 1.5707964f);
    body.orientation = down;
    body.orientations[Tumbo::kTrackerSpineHi] = AxisAngle(0.0f, 0.0f, 1.0f, -1.5707964f);
    // The left elbow's axis points against the get-up (its x along -z), the
    // right one across it.
    body.orientations[Tumbo::kTrackerLeftElbow] = AxisAngle(0.0f, 1.0f, 0.0f, 1.5707964f);
    body.orientations[Tumbo::kTrackerRightElbow] = QMP::Quat::identity();
    Run(1);
    EXPECT_EQ(body.parameters["ControlParameters|GetUpType"], 0.0f);
    EXPECT_FLOAT_EQ(body.parameters["ControlParameters|GetUpLArmFix"], 1.0f);
    EXPECT_FLOAT_EQ(body.parameters["ControlParameters|GetUpRArmFix"], 0.0f);
}

// A rink the character stands on, and nothing else of the skating world.
class RecoveryRinkWorld final : public SkatingWorld {
public:
    bool IsDestroyed(const DynamicObject*) const override { return false; }
    QMP::Vector3 GetRinkPosition(const DynamicObject*) const override { return QMP::Vector3(); }
    QMP::Quat GetRinkOrientation(const DynamicObject*) const override { return QMP::Quat(0.0f, 0.0f, 0.0f, 1.0f); }
    QMP::Vector3 GetRinkSize(const DynamicObject*) const override { return QMP::Vector3(10.0f, 0.2f, 4.0f, 0.0f); }
    QMP::Vector3 GetRinkShapeOffset(const DynamicObject*) const override { return QMP::Vector3(); }
    void SetRinkBoarded(DynamicObject*, bool) override {}
    QMP::Vector3 GetRootPosition() const override { return QMP::Vector3(0.0f, 0.0f, 0.0f, 1.0f); }
    QMP::Vector3 GetForward() const override { return QMP::Vector3(0.0f, 0.0f, 1.0f, 0.0f); }
    bool IsStandingOn(const DynamicObject*) const override { return onRink; }
    bool HasSupport() const override { return onRink; }
    void AddRootOffset(const QMP::Vector3&, float) override {}
    void SetPendingReact() override {}
    void SetAlternateCollisionFilter(bool) override {}
    bool HasSampledEvent(int32_t) const override { return false; }
    int32_t GetNavigatorState() const override { return -1; }
    void GoTo(const QMP::Vector3&, const QMP::Vector3&, uint32_t) override {}
    void SetMoveFlags(uint32_t) override {}
    void SetDestination(const QMP::Vector3&, const QMP::Vector3&) override {}
    void UpdateNavigator(float) override {}
    void StopNavigator() override {}
    uint32_t RegisterDestinationInterest(const QMP::Vector3&) override { return 1; }
    void MoveInterest(uint32_t, const QMP::Vector3&) override {}
    void UnregisterInterest(uint32_t) override {}
    int32_t GetActiveMinigameType() const override { return -1; }
    void StartMinigame(int32_t, DynamicObject*) override {}
    void StopActiveMinigame() override {}
    void ShowZone(const QMP::Vector3&, float) override {}
    void HideZone() override {}
    void SetFramed(bool) override {}

    bool onRink = true;
};

// Fallen on a usable rink the get-up is the skater's, with a fresh random
// pick each frame; off the ice (or with the rink unusable) the plain one.
TEST_F(RecoveryRoutineTest, OnAUsableRinkTheGetUpIsTheSkatersOne)
{
    RecoveryRinkWorld ice;
    routines.worlds.skating = &ice;
    int rink = 0;
    auto& skating = *static_cast<Routine_Skating*>(director.GetRoutine(RoutineKind::kSkating));
    skating.SetRink(reinterpret_cast<DynamicObject*>(&rink));
    Run(1);
    KnockDown();
    EXPECT_EQ(body.parameters["ControlParameters|GetUpSuperVariation"], 1.0f);
    const float first = body.parameters["ControlParameters|AnimationRandom"];
    EXPECT_GE(first, 0.0f);
    EXPECT_LE(first, 1.0f);
    Run(3);
    EXPECT_NE(body.parameters["ControlParameters|AnimationRandom"], first);

    ice.onRink = false;
    Run(1);
    EXPECT_EQ(body.parameters["ControlParameters|GetUpSuperVariation"], 0.0f);
    skating.SetRink(nullptr);
    routines.worlds.skating = nullptr;
}

TEST_F(RecoveryRoutineTest, AFallOnFlatQuietGroundAsksToGetUpThenEndsBackInIdle)
{
    Run(1);
    KnockDown();
    EXPECT_EQ(std::count(g_recovery.events.begin(), g_recovery.events.end(), std::make_pair(106, 0)), 2);
    EXPECT_EQ(body.Count("ForceToIdle"), 1);
    EXPECT_EQ(body.parameters["ControlParameters|HoldEverything"], 0.5f);
    EXPECT_GE(body.Count("GetUp"), 1);
    EXPECT_EQ(body.Count("FastGetUp"), 0);
    // The network is sent back to its idle state.
    EXPECT_NE(std::find(body.targets.begin(), body.targets.end(), "AnimationStates>AnimationStates|Idle"),
              body.targets.end());

    // The get-up plays, then the body stands idle again.
    body.Hide(OUT_OF_ACTION);
    body.Show(kRecoveryMain, GETUP_HK);
    Run(2);
    EXPECT_EQ(director.GetCurrentRoutineKind(), RoutineKind::kRecovery);
    body.Hide(GETUP_HK);
    StandUp();
    body.Show(kRecoveryUnion, IDLE_IDLE);
    Run(2);
    EXPECT_EQ(body.Count("DefaultBalance"), 1);
    EXPECT_EQ(director.GetCurrentRoutineKind(), RoutineKind::kIdle);
    EXPECT_EQ(std::count(g_recovery.events.begin(), g_recovery.events.end(), std::make_pair(107, 0)), 1);
    EXPECT_EQ(body.parameters["ControlParameters|HoldEverything"], 0.0f);
}

// A hold taken on a walk as it runs into its stop (a finger on the head of
// the Tumbo coming onto its spot): the network waits in that stop for the
// request once more, so the routine asks for it, and ends once the idle
// shows rather than waiting in the stop for good.
TEST_F(RecoveryRoutineTest, AWalkTakenOverInItsStopIsStoppedAndEndsBackInIdle)
{
    StandUp();
    Run(1);
    body.Show(kRecoveryUnion, TO_IDLE);
    ASSERT_NE(director.RequestRecovery(0.0f, 2.0f, -1.0f), nullptr);
    Run(1);
    ASSERT_EQ(director.GetCurrentRoutineKind(), RoutineKind::kRecovery);
    const int32_t stops = body.Count("Stop");
    Run(2);
    EXPECT_GT(body.Count("Stop"), stops);
    EXPECT_EQ(director.GetCurrentRoutineKind(), RoutineKind::kRecovery);
    body.Hide(TO_IDLE);
    body.Show(kRecoveryUnion, IDLE_IDLE);
    Run(2);
    EXPECT_EQ(body.Count("DefaultBalance"), 1);
    EXPECT_EQ(director.GetCurrentRoutineKind(), RoutineKind::kIdle);
}

// The network back in its idle with the body still down (lying on the
// ground, or leaning over with its hips up on an object): the routine goes
// on, handing the body to its behaviours again at once, and ends only once
// the body stands.
TEST_F(RecoveryRoutineTest, TheIdleShownWithTheBodyStillDownGetsItUpAgainAndEndsOnlyOnceItStands)
{
    struct Case {
        const char* name;
        QMP::Vector3 hip;
        QMP::Vector3 chest;
    };
    const Case cases[] = {
        {"lying on the ground", QMP::Vector3(0.0f, 0.15f, 0.0f, 1.0f), QMP::Vector3(0.0f, 0.15f, 0.5f, 1.0f)},
        {"bent over, hips up", QMP::Vector3(0.0f, 0.5f, 0.0f, 1.0f), QMP::Vector3(0.0f, 0.55f, 0.25f, 1.0f)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        body.Hide(IDLE_IDLE);
        Run(1);
        KnockDown();
        body.Hide(OUT_OF_ACTION);
        body.Show(kRecoveryMain, GETUP_HK);
        Run(2);
        body.Hide(GETUP_HK);
        body.joints[Tumbo::kTrackerHip] = c.hip;
        body.joints[Tumbo::kTrackerSpineHi] = c.chest;
        body.Show(kRecoveryUnion, IDLE_IDLE);
        const int32_t reacts = body.Count("React");
        const int32_t ends = body.Count("DefaultBalance");
        Run(3);
        EXPECT_EQ(body.Count("DefaultBalance"), ends);
        EXPECT_GT(body.Count("React"), reacts);
        EXPECT_EQ(director.GetCurrentRoutineKind(), RoutineKind::kRecovery);
        StandUp();
        Run(2);
        EXPECT_EQ(body.Count("DefaultBalance"), ends + 1);
        EXPECT_EQ(director.GetCurrentRoutineKind(), RoutineKind::kIdle);
    }
}

TEST_F(RecoveryRoutineTest, NoGetUpOnUnevenGroundOnABodyOrWhileAnEffectHoldsTheBody)
{
    // The head lies on a step.
    body.stepX = body.joints[Tumbo::kTrackerCowl].x - 0.01f;
    body.stepY = 0.2f;
    body.joints[Tumbo::kTrackerCowl].y = 0.35f;
    KnockDown();
    Run(3);
    EXPECT_EQ(body.Count("GetUp"), 0);
    body.stepX = 1e9f;
    body.joints[Tumbo::kTrackerCowl].y = 0.15f;
    body.bodyBelow = true;
    Run(3);
    EXPECT_EQ(body.Count("GetUp"), 0);
    body.bodyBelow = false;
    body.effects[3] = 2.0f; // frozen
    Run(3);
    EXPECT_EQ(body.Count("GetUp"), 0);
    body.effects[3] = 0.0f;
    Run(1);
    EXPECT_EQ(body.Count("GetUp"), 1);
    // A hand lying on something beside the body: the ground under it is
    // still the hips' ground, and the body gets up.
    body.joints[Tumbo::kTrackerRightHandAttachment].y = 0.4f;
    Run(1);
    EXPECT_EQ(body.Count("GetUp"), 2);
    // Held up above flat ground: the hips hang far higher over it than a
    // lying body's.
    for (auto& [tracker, joint] : body.joints)
        joint.y += 0.6f;
    Run(3);
    EXPECT_EQ(body.Count("GetUp"), 2);
}

// Lying by the back wall, the floor ending under the wall at z = -0.2: a
// hand pressed into the wall, with nothing under it, bears none of the
// body's weight, and the body gets up; the head or a foot there, the ground
// under the body is not known to be flat, and it does not.
TEST_F(RecoveryRoutineTest, AHandPressedIntoTheWallDoesNotKeepTheBodyDown)
{
    struct Case {
        const char* name;
        std::vector<int32_t> intoTheWall; // trackers past the floor's end
        bool getsUp;
    };
    const Case cases[] = {
        {"nothing in the wall", {}, true},
        {"the right hand", {Tumbo::kTrackerRightHandAttachment}, true},
        {"both hands", {Tumbo::kTrackerLeftHandAttachment, Tumbo::kTrackerRightHandAttachment}, true},
        {"the head", {Tumbo::kTrackerCowl}, false},
        {"a foot", {Tumbo::kTrackerLeftAnkle}, false},
    };
    body.edgeZ = -0.2f;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (int32_t tracker : {Tumbo::kTrackerLeftHandAttachment, Tumbo::kTrackerRightHandAttachment,
                                Tumbo::kTrackerLeftAnkle, Tumbo::kTrackerRightAnkle, Tumbo::kTrackerCowl})
            body.joints[tracker].z = 0.3f;
        for (int32_t tracker : c.intoTheWall)
            body.joints[tracker].z = -0.3f;
        body.requests.clear();
        body.Hide(OUT_OF_ACTION);
        Run(1);
        KnockDown();
        Run(2);
        EXPECT_EQ(body.Count("GetUp") > 0, c.getsUp);
    }
}

// A potion that holds the body in a state of its own keeps it from getting
// up while it runs: frozen, unconscious, floating, and dizzy while the
// network shows its spin. A dizzy body the network never took into its spin
// (or one knocked out of it) lies in the plain lying state, which nothing
// of the potion holds, and it gets up at once.
TEST_F(RecoveryRoutineTest, APotionHoldsTheBodyOnlyInItsOwnState)
{
    struct Case {
        const char* name;
        int32_t slot;    // the effect's timer slot (type - 1)
        uint32_t shown;  // a flag the network shows besides OUT_OF_ACTION (0: none)
        bool getsUp;
    };
    const Case cases[] = {
        {"frozen", 3, 0, false},
        {"unconscious", 2, 0, false},
        {"floating", 5, 0, false},
        {"dizzy, spinning", 4, DIZZY, false},
        {"dizzy, lying", 4, 0, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        director.Shutdown();
        director.Initialise();
        body.requests.clear();
        body.effects.clear();
        body.Hide(DIZZY);
        body.effects[c.slot] = 20.0f;
        if (c.shown != 0)
            body.Show(kRecoveryUnion, c.shown);
        KnockDown();
        Run(3);
        EXPECT_EQ(body.Count("GetUp") > 0, c.getsUp);
        // The potion over, every body gets up.
        body.effects.clear();
        Run(1);
        EXPECT_GT(body.Count("GetUp"), 0);
        body.Hide(OUT_OF_ACTION);
        Run(2);
    }
}

// Pushed out of action but still on its feet (hips 0.42 m up, trunk
// upright, both ankles on the ground, hardly moving): the get-up asked for
// is the steadying where it stands (get-up type 2) from its first frame and
// through its soft-keyframe phase; a body leaning far over, crouched low or
// knocked away along the ground gets the get-up from its back or front. A
// body standing beside a low object (a trampoline's frame, 0.2 m high) with
// its hips over the object's edge and its feet on the ground beside it
// stands all the same: its hips are judged over the ground its feet are on,
// not over the object's top; one crouched by the object does not stand.
TEST_F(RecoveryRoutineTest, ABodyStillOnItsFeetIsSteadiedWhereItStands)
{
    struct Case {
        const char* name;
        float hips;   // m over the ground
        float chestZ; // m the chest leans ahead of the hips
        float speed;  // m/s the body is carried along x
        float type;   // the get-up type asked
        float object = 0.0f; // m, a low object's top under the hips, not the feet
    };
    const Case cases[] = {
        {"upright", 0.42f, 0.0f, 0.0f, 2.0f},
        {"leaning a little", 0.40f, 0.1f, 0.2f, 2.0f},
        {"leaning far over", 0.40f, 0.3f, 0.0f, 1.0f},
        {"crouched", 0.27f, 0.0f, 0.0f, 1.0f},
        {"knocked off its feet", 0.42f, 0.0f, 1.5f, 1.0f},
        {"upright, hips over an object's edge", 0.42f, 0.0f, 0.0f, 2.0f, 0.2f},
        {"crouched by an object", 0.27f, 0.0f, 0.0f, 1.0f, 0.2f},
    };
    for (const Case& c : cases) {
        director.Reset();
        body.requests.clear();
        body.parameters["ControlParameters|GetUpType"] = -1.0f;
        body.parameters["ControlParameters|FallenTime"] = 0.0f;
        // The object's edge runs between the hips and the feet (behind the
        // body along -x): the feet on the ground at x < -0.02.
        const float feetX = c.object > 0.0f ? -0.15f : 0.0f;
        body.stepX = c.object > 0.0f ? -0.02f : 1e9f;
        body.stepY = c.object;
        body.joints[Tumbo::kTrackerHip] = QMP::Vector3(0.0f, c.hips, 0.0f, 1.0f);
        body.joints[Tumbo::kTrackerSpineHi] = QMP::Vector3(0.0f, c.hips + 0.2f, c.chestZ, 1.0f);
        body.joints[Tumbo::kTrackerLeftAnkle] = QMP::Vector3(feetX - 0.1f, 0.05f, 0.0f, 1.0f);
        body.joints[Tumbo::kTrackerRightAnkle] = QMP::Vector3(feetX + 0.1f, 0.05f, 0.0f, 1.0f);
        body.comVelocity = QMP::Vector3(c.speed, 0.0f, 0.0f);
        body.Show(kRecoveryUnion, OUT_OF_ACTION);
        Run(2);
        ASSERT_EQ(director.GetCurrentRoutineKind(), RoutineKind::kRecovery) << c.name;
        EXPECT_GE(body.Count("GetUp"), 1) << c.name;
        const float asked = body.parameters["ControlParameters|GetUpType"];
        // The soft-keyframe phase keeps the choice while the body stays so.
        body.Hide(OUT_OF_ACTION);
        body.Show(kRecoveryMain, GETUP_SK);
        body.kineticEnergy = 0.0f;
        Run(1);
        EXPECT_EQ(body.parameters["ControlParameters|GetUpType"], c.type) << c.name;
        if (c.type == 2.0f) {
            EXPECT_EQ(asked, 2.0f) << c.name;
        }
        body.Hide(GETUP_SK);
    }
    body.stepX = 1e9f;
    body.stepY = 0.0f;
    // Asked on its feet standing upright, then its chest at `bent` during the
    // soft-keyframe phase, its hips still at standing height: the get-up type
    // then.
    const auto bentOver = [&](const QMP::Vector3& bent) {
        director.Reset();
        body.Hide(GETUP_SK);
        body.comVelocity = QMP::Vector3();
        body.joints[Tumbo::kTrackerHip] = QMP::Vector3(0.0f, 0.42f, 0.0f, 1.0f);
        body.joints[Tumbo::kTrackerSpineHi] = QMP::Vector3(0.0f, 0.62f, 0.0f, 1.0f);
        body.Show(kRecoveryUnion, OUT_OF_ACTION);
        Run(2);
        EXPECT_EQ(body.parameters["ControlParameters|GetUpType"], 2.0f);
        body.Hide(OUT_OF_ACTION);
        body.Show(kRecoveryMain, GETUP_SK);
        body.joints[Tumbo::kTrackerSpineHi] = bent;
        Run(1);
        return body.parameters["ControlParameters|GetUpType"];
    };
    // Bent over to some 55 degrees (as a poke on the head bends it): still
    // steadied where it stands, past the lean that keeps a body from being
    // asked for the steadying at all.
    EXPECT_EQ(bentOver(QMP::Vector3(0.0f, 0.56f, 0.2f, 1.0f)), 2.0f);
    // Knocked far over: the get-up from the ground, even once the trunk is
    // upright again.
    EXPECT_EQ(bentOver(QMP::Vector3(0.0f, 0.52f, 0.3f, 1.0f)), 1.0f);
    body.joints[Tumbo::kTrackerSpineHi] = QMP::Vector3(0.0f, 0.62f, 0.0f, 1.0f);
    Run(1);
    EXPECT_EQ(body.parameters["ControlParameters|GetUpType"], 1.0f);
}

TEST_F(RecoveryRoutineTest, InAPunchBagOrDummyMinigameTheGetUpIsTheFastOne)
{
    for (int32_t type : {1, 2, 3}) {
        SCOPED_TRACE(type);
        body.requests.clear();
        g_recovery.minigameType = type;
        director.Reset();
        body.Hide(OUT_OF_ACTION);
        KnockDown();
        EXPECT_GE(body.Count("GetUp"), 1);
        EXPECT_EQ(body.Count("FastGetUp") >= 1, type != 3);
        // The hard phase plays the fast clips in the fast get-up only.
        EXPECT_EQ(body.parameters["ControlParameters|GetUpSpeed"], type != 3 ? 1.0f : 0.0f);
    }
}

TEST_F(RecoveryRoutineTest, ACalmSoftKeyframePhaseEndsInReactAfterThreeQuartersOfASecond)
{
    KnockDown();
    body.Hide(OUT_OF_ACTION);
    body.Show(kRecoveryMain, GETUP_SK);
    body.kineticEnergy = 0.0f;
    int frames = 0;
    while (body.Count("React") == 0 && frames < 20) {
        Run(1);
        ++frames;
    }
    EXPECT_EQ(frames, 9); // the timer passes 0.75 s on its ninth frame
    // Meanwhile the pose was fed: lying face up, the get-up turns around.
    EXPECT_EQ(body.parameters["ControlParameters|GetUpType"], 1.0f);
    EXPECT_FLOAT_EQ(body.vectors["ControlParameters|GetUpDirection"].z, -1.0f);
    EXPECT_NEAR(body.parameters["ControlParameters|GetUpAngle"], 180.0f, 1e-3f);

    // Moving but calm enough: the get-up is asked instead.
    director.Reset();
    body.requests.clear();
    body.Show(kRecoveryUnion, OUT_OF_ACTION);
    Run(2);
    body.Hide(OUT_OF_ACTION);
    body.kineticEnergy = 50.0f;
    Run(3);
    EXPECT_GE(body.Count("BalloonReleaseLeft"), 1);
    EXPECT_EQ(body.Count("React"), 0);
}

// The way to rise, on the back (towards the feet, against the chest's way
// from the hips), follows the body while it still rolls over the ground, too
// stirred to get up; once it has come calm it holds against a turn within
// some 37 degrees, stirred again or not, and follows a larger one. The
// get-up's angle is the way's, from the camera's side (+z), + towards -x.
TEST_F(RecoveryRoutineTest, TheWayToRiseFollowsARollingBodyAndHoldsOnceItIsCalm)
{
    struct Step {
        const char* name;
        float energy;       // the scene's kinetic energy
        float chestHeading; // degrees about y, from +z towards +x, of the chest from the hips
        float wayHeading;   // the way to rise expected, likewise
    };
    const Step steps[] = {
        {"first down, rolling", 500.0f, 0.0f, 180.0f},
        {"rolled on 30 degrees", 500.0f, 30.0f, 210.0f},
        {"calm, 30 degrees on", 0.0f, 60.0f, 210.0f},
        {"calm, 80 degrees on", 0.0f, 110.0f, 290.0f},
        {"stirred again, 30 degrees on", 500.0f, 140.0f, 290.0f},
    };
    KnockDown();
    body.Hide(OUT_OF_ACTION);
    body.Show(kRecoveryMain, GETUP_SK);
    const QMP::Vector3 hip = body.joints[Tumbo::kTrackerHip];
    const int asked = body.Count("GetUp");
    const int reacted = body.Count("React");
    constexpr float kRadians = 3.14159265f / 180.0f;
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        body.kineticEnergy = step.energy;
        const float h = step.chestHeading * kRadians;
        body.joints[Tumbo::kTrackerSpineHi] =
            QMP::Vector3(hip.x + 0.5f * std::sin(h), hip.y, hip.z + 0.5f * std::cos(h), 1.0f);
        Run(1);
        ASSERT_EQ(body.Count("GetUp"), asked);
        ASSERT_EQ(body.Count("React"), reacted);
        EXPECT_EQ(body.parameters["ControlParameters|GetUpType"], 1.0f);
        const QMP::Vector3 way = body.vectors["ControlParameters|GetUpDirection"];
        const float w = step.wayHeading * kRadians;
        EXPECT_NEAR(way.x, std::sin(w), 1e-4f);
        EXPECT_NEAR(way.z, std::cos(w), 1e-4f);
        EXPECT_NEAR(std::remainder(body.parameters["ControlParameters|GetUpAngle"] + step.wayHeading, 360.0f), 0.0f,
                    1e-2f);
    }
}

// A body steadied on its feet is held on the standing clip, so still that
// nothing spins: its soft phase goes on to the hard one as soon as the timer
// allows, where a lying body as calm waits out the three quarters of a second
// and is asked to react (the steadied body was asked again and again, each
// time let go in between).
TEST_F(RecoveryRoutineTest, AStillBodySteadiedOnItsFeetGoesOnToTheHardPhase)
{
    body.parameters["ControlParameters|FallenTime"] = 0.0f;
    body.comVelocity = QMP::Vector3();
    body.joints[Tumbo::kTrackerHip] = QMP::Vector3(0.0f, 0.42f, 0.0f, 1.0f);
    body.joints[Tumbo::kTrackerSpineHi] = QMP::Vector3(0.0f, 0.62f, 0.0f, 1.0f);
    body.joints[Tumbo::kTrackerLeftAnkle] = QMP::Vector3(-0.1f, 0.05f, 0.0f, 1.0f);
    body.joints[Tumbo::kTrackerRightAnkle] = QMP::Vector3(0.1f, 0.05f, 0.0f, 1.0f);
    body.Show(kRecoveryUnion, OUT_OF_ACTION);
    Run(2);
    ASSERT_EQ(body.parameters["ControlParameters|GetUpType"], 2.0f);
    const int asked = body.Count("GetUp");
    body.Hide(OUT_OF_ACTION);
    body.Show(kRecoveryMain, GETUP_SK);
    body.kineticEnergy = 0.0f;
    int frames = 0;
    while (body.Count("GetUp") == asked && frames < 20) {
        Run(1);
        ++frames;
    }
    EXPECT_EQ(frames, 3); // the timer passes 0.15 s on its third frame
    EXPECT_EQ(body.Count("React"), 0);
}

TEST_F(RecoveryRoutineTest, ALandingIsRewardedOncePerActivation)
{
    KnockDown();
    body.Hide(OUT_OF_ACTION);
    for (int i = 0; i < 3; ++i) {
        body.Show(kRecoveryUnion, LAND);
        Run(2);
        body.Hide(LAND);
        body.Show(kRecoveryMain, FREEFALL);
        Run(2);
        body.Hide(FREEFALL);
    }
    EXPECT_EQ(g_recovery.awards, 1);
    EXPECT_TRUE(Recovery().WasLandingRewarded());
}

TEST_F(RecoveryRoutineTest, APlayerBelowThePerfectLandingsLevelNeverLandsPerfectly)
{
    g_recovery.playerLevel = 1;
    KnockDown();
    body.Hide(OUT_OF_ACTION);
    body.joints[Tumbo::kTrackerHip].y = 3.0f;
    for (int i = 0; i < 20; ++i) {
        body.Show(kRecoveryMain, FREEFALL);
        Run(1);
        body.Hide(FREEFALL);
        Run(1);
    }
    EXPECT_EQ(body.Count("LandIt"), 0);
    EXPECT_EQ(body.Count("LandIt(clear)"), 20);
    EXPECT_NEAR(body.parameters["ControlParameters|FreefallDistanceToGround"], 3.0f, 1e-5f);
    EXPECT_NEAR(body.parameters["ControlParameters|FreefallTimeToGround"], std::sqrt(2.0f * 2.8f / 9.81f), 1e-4f);
}

TEST_F(RecoveryRoutineTest, OnAnAwningTheBodyIsNudgedTowardTheLevelsEntry)
{
    body.parameters["ControlParameters|FallenTime"] = 0.0f;
    body.Show(kRecoveryUnion, OUT_OF_ACTION);
    body.joints[Tumbo::kTrackerHip] = QMP::Vector3(2.0f, 3.5f, 4.0f, 1.0f);
    body.groupGround = true;
    Run(2);
    ASSERT_EQ(director.GetCurrentRoutineKind(), RoutineKind::kRecovery);
    ASSERT_FALSE(body.impulses.empty());
    const auto& [direction, magnitude] = body.impulses.front();
    EXPECT_FLOAT_EQ(magnitude, 0.05f);
    EXPECT_NEAR(direction.x, 0.0f, 1e-6f);
    EXPECT_NEAR(direction.z, 1.0f, 1e-6f); // toward (2, 0, 8), not the fixed courtyard point
    EXPECT_EQ(body.Count("GetUp"), 0);
}

} // namespace
