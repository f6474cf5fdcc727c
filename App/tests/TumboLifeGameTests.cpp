// The living Tumbo in the running game, headless: after boot it idles with
// its head and eyes on the camera and blinks; knocked over it falls, the
// director runs Recovery (event 106 with kind 0), the network plays the
// get-up to its end and follows the idle again. The body's
// measures (fallen and standing-still times, verticality) read
// what the body does, and a grab ends a get-up.

#include "AIDirector.h"
#include "AnimationStateFlag.h"
#include "AnimNetworkInstance.h"
#include "Character/Tumbo/Emotion/InterestDirector.h"
#include "Character/Tumbo/Emotion/TumboInterestHost.h"
#include "Character/Tumbo/Tumbo.h"
#include "GameEvents.h"
#include "GameListeners.h"
#include "GameTumboWiring.h"
#include "Interactions/CharacterGrabInteraction.h"
#include "HeadlessDriver.h"
#include "HeadlessGame.h"
#include "TumboNetworkWatch.h"
#include "PhysicsContact.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

namespace {

// The routine kinds of the events 106 the game posts.
std::vector<int32_t> g_lifeActivated;

void HearActivations(int32_t id, GameEventValue* const* values, int32_t count)
{
    if (id == 106 && count == 1)
        g_lifeActivated.push_back(static_cast<const GameEventInt*>(values[0])->value);
}

// The game's own listeners, then this test's.
std::vector<GameEvents::Listener> g_lifeListeners;

void ListenAlongside()
{
    const auto table = GameListeners::Table();
    g_lifeListeners.assign(table.begin(), table.end());
    g_lifeListeners.push_back({HearActivations, nullptr, false});
    GameEvents::SetListeners(g_lifeListeners);
}

struct LivingGame {
    explicit LivingGame(tavtest::HeadlessGameSettings settings = {}) : game(settings) {}
    tavtest::HeadlessGame game;
    Tumbo* tumbo = nullptr;
    AIDirector* director = nullptr;

    bool Start()
    {
        game.Launch();
        if (!tavtest::StepUntilPlayable(game.Driver(), 5000))
            return false;
        game.Driver().Step(60);
        tumbo = GameTumboWiring::GetTumbo();
        director = AIDirector::Of(tumbo);
        return director != nullptr;
    }
    ~LivingGame()
    {
        GameListeners::Install();
        game.App().Terminate();
    }
};

TEST(TumboLifeGameTest, AfterBootTheTumboIdlesLooksAtTheCameraAndBlinks)
{
    LivingGame run;
    ASSERT_TRUE(run.Start());
    run.game.Driver().Step(300);
    EXPECT_EQ(run.director->GetCurrentRoutineKind(), RoutineKind::kIdle);
    InterestDirector& interests = run.tumbo->GetInterests();
    ASSERT_NE(interests.GetCurrentInterest(), nullptr);
    EXPECT_EQ(interests.GetCurrentInterest()->GetType(), kInterestCamera);
    // The head's target lies on the line from the spine to the camera, and
    // the look has its full weight.
    TumboInterestHost host(*run.tumbo);
    const QMP::Vector3 camera = host.GetCameraPosition();
    const QMP::Vector3 pivot = run.tumbo->GetJointTracker(Tumbo::kTrackerSpineHi).GetPosition();
    const QMP::Vector3 toCamera = camera - pivot;
    const QMP::Vector3 toTarget = interests.GetHeadTarget() - pivot;
    ASSERT_GT(toCamera.magnitude(), 1.0f);
    ASSERT_GT(toTarget.magnitude(), 0.5f);
    EXPECT_GT(toCamera.dot(toTarget) / (toCamera.magnitude() * toTarget.magnitude()), 0.95f);
    EXPECT_GT(host.GetControlParameter("ControlParameters|LookWeight"), 0.9f);
    // It blinked within the last five seconds (every 2 to 5 s).
    EXPECT_LT(interests.GetTimeSinceBlink(), 5.1f);
}

// A hard knock (the contact dispatch's limb impulses) topples the Tumbo:
// the director starts Recovery, and once the body lies still on flat ground
// the network plays the get-up.
TEST(TumboLifeGameTest, KnockedOverTheTumboRecoversGetsUpAndIdlesAgain)
{
    LivingGame run;
    ASSERT_TRUE(run.Start());
    g_lifeActivated.clear();
    ListenAlongside();
    ASSERT_NE(PhysicsContacts::GetPlayer(), nullptr);
    bool recovering = false;
    for (int i = 0; i < 240 && !recovering; ++i) {
        if (i < 10)
            PhysicsContacts::GetPlayer()->AddLimbImpulse(2, 60.0f);
        run.game.Driver().Step(1);
        recovering = run.director->GetCurrentRoutineKind() == RoutineKind::kRecovery;
    }
    ASSERT_TRUE(recovering);
    EXPECT_NE(std::find(g_lifeActivated.begin(), g_lifeActivated.end(), RoutineKind::kRecovery),
              g_lifeActivated.end());
    for (int i = 0; i < 1200 && !tavtest::Plays(*run.tumbo, "PhysicsStates|Physics|GetUp"); ++i)
        run.game.Driver().Step(1);
    EXPECT_TRUE(tavtest::Plays(*run.tumbo, "PhysicsStates|Physics|GetUp"));

    // It gets up: the get-up's drives play to the end of the get-up clip,
    // then the body follows the idle animation again and the director
    // leaves Recovery.
    bool gettingUp = false;
    bool back = false;
    for (int i = 0; i < 1800 && !back; ++i) {
        run.game.Driver().Step(1);
        gettingUp = gettingUp || run.tumbo->HasFlag(AnimNetworkInstance::kMainFlags, GETUP_SK) ||
                    run.tumbo->HasFlag(AnimNetworkInstance::kMainFlags, GETUP_HK);
        back = gettingUp && run.tumbo->HasFlag(AnimNetworkInstance::kMainFlags, FOLLOW_ANIMATION) &&
               run.tumbo->HasFlag(AnimNetworkInstance::kMainFlags, IDLE) &&
               run.director->GetCurrentRoutineKind() != RoutineKind::kRecovery;
    }
    EXPECT_TRUE(gettingUp);
    EXPECT_TRUE(back);
    run.game.Driver().Step(60);
    EXPECT_TRUE(run.tumbo->HasFlag(AnimNetworkInstance::kMainFlags, FOLLOW_ANIMATION));
    EXPECT_NE(run.director->GetCurrentRoutineKind(), RoutineKind::kRecovery);
}

float Parameter(const Tumbo& tumbo, const char* name)
{
    return tumbo.GetControlParameterByName(name);
}

// The body's measures read what the body does: on its feet nothing has
// fallen, it stands still longer and longer and lies on no side.
TEST(TumboLifeGameTest, StandingTheBodysMeasuresShowItOnItsFeet)
{
    LivingGame run;
    ASSERT_TRUE(run.Start());
    run.game.Driver().Step(120);
    const float still = Parameter(*run.tumbo, "ControlParameters|StandingStillTime");
    run.game.Driver().Step(60);
    EXPECT_GT(run.tumbo->GetJointTracker(Tumbo::kTrackerHip).GetPosition().y, 0.35f);
    EXPECT_EQ(Parameter(*run.tumbo, "ControlParameters|FallenTime"), 0.0f);
    EXPECT_GT(still, 0.5f);
    EXPECT_NEAR(Parameter(*run.tumbo, "ControlParameters|StandingStillTime") - still, 1.0f, 0.1f);
    EXPECT_LT(std::fabs(Parameter(*run.tumbo, "ControlParameters|CharaterVerticality")), 0.2f);
}

// The screen the tests that put the Tumbo down by hand play on.
constexpr int kHandWidth = 480;
constexpr int kHandHeight = 320;
// The hips of a body lying on the ground are lower than this: the get-up's
// lift lays the lying clip's pose, which holds them 0.22-0.24 m up.
constexpr float kLyingHips = 0.3f;
// The top of the head of a body lying on the ground is lower than this
// (0.05-0.32 m on its side or its back); a body knocked into a crouch, its
// hips as low, holds its head about 0.65 m up, and may stand up again from
// there.
constexpr float kLyingHead = 0.35f;
// The hips of the Tumbo standing idle are about 0.42 m up.
constexpr float kStandingHips = 0.38f;

// Put over as a player puts it over: a finger holds the standing Tumbo's
// right hand half a second, lifts it slowly to the top of the screen and
// lets go, and it falls to the ground. (A hard knock on a leg with a shove
// along x, three times over, leaves it on its feet: the Recovery's get-up
// steadies a body still on its feet.) True
// once it lies on the ground, its hips and its head down for a tenth of a
// second (and, with `fallen`, its fallen time runs), within ten seconds of
// the let-go.
bool PutOverUntilLying(LivingGame& run, bool fallen)
{
    platform::shell::Point finger;
    if (!tavtest::ScreenPixel(run.tumbo->GetJointTracker(Tumbo::kTrackerRightHandAttachment).GetPosition(),
                              kHandWidth, kHandHeight, &finger))
        return false;
    run.game.Driver().TouchBegan(1, finger);
    run.game.Driver().Step(30);
    for (int i = 0; i < 400; ++i) {
        finger.y = std::max(0.0f, finger.y - 1.5f);
        run.game.Driver().TouchMoved(1, finger);
        run.game.Driver().Step(1);
    }
    run.game.Driver().TouchEnded(1);
    // Lying once the body has come down and stays down a tenth of a second:
    // the frame it hits the floor from the finger's height it is down too,
    // and it rebounds from there.
    int down = 0;
    for (int i = 0; i < 600; ++i) {
        run.game.Driver().Step(1);
        const float hips = run.tumbo->GetJointTracker(Tumbo::kTrackerHip).GetPosition().y;
        const bool lying = hips < kLyingHips &&
                           run.tumbo->GetJointTracker(Tumbo::kTrackerHeadTop).GetPosition().y < kLyingHead &&
                           (!fallen || Parameter(*run.tumbo, "ControlParameters|FallenTime") > 0.0f);
        down = lying ? down + 1 : 0;
        if (down >= 6)
            return true;
    }
    return false;
}

// Dropped from a finger, the body lies with its hips on the ground: its
// fallen time grows while it lies and it does not stand still, until the
// get-up lifts it.
TEST(TumboLifeGameTest, DroppedFromAFingerItLiesAndItsFallenTimeGrows)
{
    LivingGame run{{.pixelWidth = kHandWidth, .pixelHeight = kHandHeight}};
    ASSERT_TRUE(run.Start());
    const auto hipHeight = [&run]() { return run.tumbo->GetJointTracker(Tumbo::kTrackerHip).GetPosition().y; };
    ASSERT_TRUE(PutOverUntilLying(run, true));
    const float fallen = Parameter(*run.tumbo, "ControlParameters|FallenTime");
    int frames = 0;
    const auto lifted = [&run]() { return run.tumbo->GetGetUpDrive().IsLifting(); };
    for (; frames < 30 && !lifted(); ++frames) {
        run.game.Driver().Step(1);
        ASSERT_LT(hipHeight(), kLyingHips) << frames;
        if (!lifted())
        {
            EXPECT_EQ(Parameter(*run.tumbo, "ControlParameters|StandingStillTime"), 0.0f) << frames;
        }
    }
    EXPECT_NEAR(Parameter(*run.tumbo, "ControlParameters|FallenTime") - fallen, frames / 60.0f, 0.05f);
}

// A finger that takes the Tumbo by the chest while it gets up ends the
// get-up: the body hangs from the finger, out of the animation's drive, for
// as long as the finger holds it (the get-up does not take it back), and it
// rises with the finger as it lifts.
TEST(TumboLifeGameTest, AGrabDuringTheGetUpLeavesIt)
{
    constexpr int kWidth = 480;
    constexpr int kHeight = 320;
    LivingGame run{{.pixelWidth = kWidth, .pixelHeight = kHeight}};
    ASSERT_TRUE(run.Start());
    const auto gettingUp = [&run]() {
        return run.tumbo->HasFlag(AnimNetworkInstance::kMainFlags, GETUP_SK) ||
               run.tumbo->HasFlag(AnimNetworkInstance::kMainFlags, GETUP_HK);
    };
    bool rising = false;
    for (int i = 0; i < 600 && !rising; ++i) {
        if (i < 10)
            PhysicsContacts::GetPlayer()->AddLimbImpulse(2, 60.0f);
        run.game.Driver().Step(1);
        rising = gettingUp();
    }
    ASSERT_TRUE(rising);
    platform::shell::Point finger;
    ASSERT_TRUE(tavtest::ScreenPixel(run.tumbo->GetJointTracker(Tumbo::kTrackerSpineHi).GetPosition(), kWidth,
                                     kHeight, &finger));
    run.game.Driver().TouchBegan(1, finger);
    // The finger held still on the body takes it (a long press).
    for (int i = 0; i < 60 && CharacterGrabInteraction::GetLiveCount() == 0; ++i)
        run.game.Driver().Step(1);
    ASSERT_EQ(CharacterGrabInteraction::GetLiveCount(), 1) << "the finger never took the Tumbo";
    const auto hangs = [&run, &gettingUp]() {
        return CharacterGrabInteraction::GetLiveCount() == 1 && !gettingUp() &&
               run.tumbo->HasFlag(AnimNetworkInstance::kMainFlags, NO_ANIMATION);
    };
    bool grabbed = false;
    for (int i = 0; i < 30 && !grabbed; ++i) {
        run.game.Driver().Step(1);
        grabbed = hangs();
    }
    ASSERT_TRUE(grabbed) << "the get-up kept the held Tumbo";
    // Held still for a second, it hangs there throughout.
    int held = 0;
    for (int i = 0; i < 60; ++i) {
        run.game.Driver().Step(1);
        held += hangs() ? 1 : 0;
    }
    EXPECT_EQ(held, 60);
    // Lifted a fifth of the screen, the hips rise with the finger off the
    // ground, higher than they stand.
    const float before = run.tumbo->GetJointTracker(Tumbo::kTrackerHip).GetPosition().y;
    for (int i = 0; i < 16; ++i) {
        finger.y -= 4.0f;
        run.game.Driver().TouchMoved(1, finger);
        run.game.Driver().Step(1);
    }
    run.game.Driver().Step(10);
    EXPECT_TRUE(hangs());
    EXPECT_GT(run.tumbo->GetJointTracker(Tumbo::kTrackerHip).GetPosition().y, std::max(before, kStandingHips) + 0.2f);
    run.game.Driver().TouchEnded(1);
}

// Dropped from a finger, the Tumbo lies with its hips on the ground; the
// Recovery routine's get-up then lifts it by itself: within a few seconds its hips
// are back at standing height and its torso upright as the get-up hands
// over to the animation, and 5 s later it still stands there (its body
// follows its standing animation; it does not fold up again).
TEST(TumboLifeGameTest, DroppedFromAFingerItGetsUpOntoItsFeetByItself)
{
    LivingGame run{{.pixelWidth = kHandWidth, .pixelHeight = kHandHeight}};
    ASSERT_TRUE(run.Start());
    const auto hipHeight = [&run]() { return run.tumbo->GetJointTracker(Tumbo::kTrackerHip).GetPosition().y; };
    ASSERT_TRUE(PutOverUntilLying(run, false));
    bool lifted = false;
    bool handedOver = false;
    float hipsAtEnd = 0.0f;
    float uprightAtEnd = 0.0f;
    // Within eight seconds.
    for (int i = 0; i < 480 && !handedOver; ++i) {
        run.game.Driver().Step(1);
        const bool lifting = run.tumbo->GetGetUpDrive().IsLifting();
        if (lifting) {
            hipsAtEnd = hipHeight();
            uprightAtEnd = run.tumbo->GetTorsoUprightness();
        }
        lifted = lifted || lifting;
        handedOver = lifted && !lifting;
    }
    EXPECT_TRUE(lifted);
    EXPECT_TRUE(handedOver);
    EXPECT_GT(hipsAtEnd, 0.36f);
    EXPECT_GT(uprightAtEnd, 0.8f);
    float lowest = hipHeight();
    for (int i = 0; i < 300; ++i) {
        run.game.Driver().Step(1);
        lowest = std::min(lowest, hipHeight());
    }
    EXPECT_GT(lowest, 0.3f) << "folded after the get-up";
    EXPECT_GT(hipHeight(), 0.36f);
    EXPECT_GT(run.tumbo->GetTorsoUprightness(), 0.8f);
}

// A standing Tumbo sent a get-up stays on its feet: its hips stay up, it
// is not thrown across the courtyard and it is still upright after.
TEST(TumboLifeGameTest, AStandingTumboSentAGetUpStaysStanding)
{
    LivingGame run;
    ASSERT_TRUE(run.Start());
    run.game.Driver().Step(60);
    const QMP::Vector3 start = run.tumbo->GetJointTracker(Tumbo::kTrackerHip).GetPosition();
    ASSERT_GT(start.y, 0.36f);
    float lowest = start.y;
    float furthest = 0.0f;
    for (int i = 0; i < 240; ++i) {
        if (i < 30)
            run.tumbo->SendRequest("GetUp", true);
        run.game.Driver().Step(1);
        const QMP::Vector3 hip = run.tumbo->GetJointTracker(Tumbo::kTrackerHip).GetPosition();
        lowest = std::min(lowest, hip.y);
        furthest = std::max(furthest, QMP::Vector3(hip.x - start.x, 0.0f, hip.z - start.z).magnitude());
        EXPECT_FALSE(run.tumbo->GetGetUpDrive().IsDriving()) << i;
    }
    EXPECT_GT(lowest, 0.3f);
    EXPECT_LT(furthest, 1.0f);
    EXPECT_GT(run.tumbo->GetTorsoUprightness(), 0.8f);
}

} // namespace
