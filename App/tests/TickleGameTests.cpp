// A returning player tickles the standing Tumbo. One finger holds it by the
// chest, a second takes its head and is shaken sideways: the jerky grab of a
// Tumbo held twice turns into tickling. The chest is let go and the shaking
// finger tickles on across the torso. The Tumbo staggers under it, goes down
// on its back once the tickling is strong enough, lies writhing a while, then
// scrambles up by itself and stands where it got up, never thrown about.

#include "CanvasGame.h"
#include "HeadlessGame.h"
#include "TumboStanding.h"

#include "AnimNetworkInstance.h"
#include "AnimationStateFlag.h"
#include "Character/Tumbo/Tumbo.h"
#include "GameTumboWiring.h"
#include "Interactions/CharacterGrabInteraction.h"
#include "Interactions/Interaction.h"
#include "Interactions/InteractionCamera.h"
#include "Interactions/TickleInteraction.h"
#include "Interactions/TouchHitRecord.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <ostream>
#include <string>

namespace tickle_game_tests {

constexpr uint64_t kTickler = 41;
constexpr uint64_t kHolder = 42;
// Above this the hips have left the floor: standing they are about 0.42 m up,
// and a Tumbo thrown by its drive went past a metre.
constexpr float kFlungHips = 0.7f;
// Lying on its back the hips are within a few centimetres of the floor.
constexpr float kLyingHips = 0.2f;

// What the body did over a stretch of the tickle.
struct Motion {
    float lowestHips = 1e9f;
    float highestHips = -1e9f;
    float mostTilt = 0.0f;
    int frames = 0;
    void See(const Tumbo& tumbo)
    {
        lowestHips = std::min(lowestHips, tavtest::HipHeight(tumbo));
        highestHips = std::max(highestHips, tavtest::HipHeight(tumbo));
        mostTilt = std::max(mostTilt, tavtest::TiltDegrees(tumbo));
        ++frames;
    }
    std::string Say() const
    {
        char text[160];
        std::snprintf(text, sizeof text, "hips %.2f..%.2f m, tilt up to %.0f degrees over %d frames", lowestHips,
                      highestHips, mostTilt, frames);
        return text;
    }
};

// Where a point of the Tumbo shows on the 1024 x 768 screen.
bool Pixel(const QMP::Vector3& at, platform::shell::Point* out)
{
    return tavtest::ScreenPixel(at, 1024, 768, out);
}

bool Chest(const Tumbo& tumbo, platform::shell::Point* at)
{
    return Pixel(tumbo.GetJointTracker(Tumbo::kTrackerSpineHi).GetPosition(), at);
}

// A game frame is two refreshes.
void Frame(tavtest::CanvasGame& game)
{
    game.Driver().Step(2);
}

// The start these tests play from: the walk-on that ends just right of the
// middle with nothing but the idle run (kWalkOnToTheMiddleStart). The
// press-ups start ends in a get-up, and where that leaves the feet, and
// whether a corrective step follows, would be part of every measure here.
tavtest::CanvasGame TickleGame()
{
    return tavtest::CanvasGame({.pixelWidth = 1024, .pixelHeight = 768, .chanceSecond = tavtest::kWalkOnToTheMiddleStart});
}

// Frames until the Tumbo stands settled: upright, both feet down on the
// floor and neither foot nor its root moving, for half a second; at most
// `frames`. True when it does.
bool StandSettled(tavtest::CanvasGame& game, const Tumbo& tumbo, int frames = 600)
{
    // An ankle on the floor is about 4 cm up; lifted in a step, above 7 cm.
    constexpr float kFootDown = 0.07f;
    // Two millimetres a frame: a foot slid or stepped, not the idle's sway.
    constexpr float kStill = 0.002f;
    const int trackers[3] = {Tumbo::kTrackerLeftAnkle, Tumbo::kTrackerRightAnkle, -1};
    auto where = [&tumbo](int tracker) {
        return tracker < 0 ? tumbo.GetRootPosition() : tumbo.GetJointTracker(tracker).GetPosition();
    };
    QMP::Vector3 was[3] = {where(trackers[0]), where(trackers[1]), where(trackers[2])};
    int settled = 0;
    for (int f = 0; f < frames && settled < 15; ++f) {
        Frame(game);
        bool still = tavtest::StandsUpright(tumbo);
        for (int i = 0; i < 3; ++i) {
            const QMP::Vector3 now = where(trackers[i]);
            still = still && std::hypot(now.x - was[i].x, now.z - was[i].z) < kStill &&
                    (trackers[i] < 0 || now.y < kFootDown);
            was[i] = now;
        }
        settled = still ? settled + 1 : 0;
    }
    return settled >= 15;
}

// One finger holds the standing Tumbo by the chest (a hold on the idling
// head would stroke it), a second takes its head and is shaken sideways
// until it tickles; the chest is let go. `at` gets the tickling finger.
void StartTickling(tavtest::CanvasGame& game, Tumbo& tumbo, platform::shell::Point* at)
{
    ASSERT_TRUE(tavtest::StandsUpright(tumbo));
    ASSERT_TRUE(Chest(tumbo, at));
    game.Driver().TouchBegan(kHolder, *at);
    for (int f = 0; f < 40 && CharacterGrabInteraction::GetLiveCount() < 1; ++f)
        Frame(game);
    ASSERT_EQ(CharacterGrabInteraction::GetLiveCount(), 1);
    const QMP::Vector3 top = tumbo.GetJointTracker(Tumbo::kTrackerHeadTop).GetPosition();
    ASSERT_TRUE(Pixel(QMP::Vector3(top.x, top.y - 0.05f, top.z), at));
    game.Driver().TouchBegan(kTickler, *at);
    for (int f = 0; f < 40 && CharacterGrabInteraction::GetLiveCount() < 2; ++f)
        Frame(game);
    ASSERT_EQ(CharacterGrabInteraction::GetLiveCount(), 2);
    for (int i = 0; i < 30 && TickleController::GetLiveCount() == 0; ++i) {
        game.Driver().TouchMoved(kTickler, {at->x + (i % 2 ? 40.0f : -40.0f), at->y});
        Frame(game);
    }
    ASSERT_EQ(TickleController::GetLiveCount(), 1);
    game.Driver().TouchEnded(kHolder);
}

// One swipe of the tickling finger across the chest, following it as it
// moves, and a frame.
void Swipe(tavtest::CanvasGame& game, const Tumbo& tumbo, int i, platform::shell::Point* at)
{
    if (Chest(tumbo, at))
        game.Driver().TouchMoved(kTickler, {at->x + (i % 2 ? 40.0f : -40.0f), at->y + (i % 4 < 2 ? 6.0f : -6.0f)});
    Frame(game);
}

TEST(TickleGameTest, ATickledTumboFallsOnItsBackLiesAndScramblesUpToStandStill)
{
    tavtest::CanvasGame game = TickleGame();
    game.Start();
    // The Tumbo stands idle where it came in.
    Tumbo* tumbo = GameTumboWiring::GetTumbo();
    ASSERT_NE(tumbo, nullptr);
    ASSERT_TRUE(StandSettled(game, *tumbo));
    platform::shell::Point at;
    StartTickling(game, *tumbo, &at);
    if (HasFatalFailure())
        return;
    // Swipes across the chest, following it as it moves, until the Tumbo has
    // lain tickled its while and scrambles up: the player keeps tickling.
    Motion tickled, lying;
    bool fell = false, scrambles = false;
    for (int i = 0; i < 600 && !scrambles; ++i) {
        Swipe(game, *tumbo, i, &at);
        fell = fell || tumbo->HasFlag(AnimNetworkInstance::kAllFlags, TICKLE_FALLEN);
        scrambles = fell && tumbo->HasFlag(AnimNetworkInstance::kAllFlags, TICKLE_GETUP);
        (fell ? lying : tickled).See(*tumbo);
    }
    // It went down under the tickle and lay on the floor, never thrown.
    ASSERT_TRUE(fell) << "tickled: " << tickled.Say();
    EXPECT_LT(tickled.highestHips, kFlungHips) << tickled.Say();
    EXPECT_LT(lying.lowestHips, kLyingHips) << lying.Say();
    EXPECT_LT(lying.highestHips, kFlungHips) << lying.Say();
    ASSERT_TRUE(scrambles) << "lying: " << lying.Say();
    game.Driver().TouchEnded(kTickler);
    // The scramble up from the floor and the idle it ends in: never flung,
    // and standing once the scramble is over.
    Motion up, handedOver;
    int scrambled = -1;
    for (int f = 0; f < 150; ++f) {
        Frame(game);
        up.See(*tumbo);
        if (scrambled < 0 && !tumbo->HasFlag(AnimNetworkInstance::kAllFlags, TICKLE_GETUP))
            scrambled = f;
        if (scrambled >= 0)
            handedOver.See(*tumbo);
    }
    EXPECT_LT(up.highestHips, kFlungHips) << up.Say();
    ASSERT_GE(scrambled, 0) << up.Say();
    // From the scramble's end the animation has the body, on its feet: it
    // neither sinks nor topples as it is handed over.
    EXPECT_GT(handedOver.lowestHips, tavtest::kStandingHipHeight) << handedOver.Say();
    EXPECT_LT(handedOver.mostTilt, tavtest::kUprightDegrees) << handedOver.Say();
    EXPECT_TRUE(tavtest::StandsUpright(*tumbo)) << up.Say();
    EXPECT_FALSE(tumbo->HasFlag(AnimNetworkInstance::kAllFlags, TICKLE));
    EXPECT_TRUE(tumbo->HasFlag(AnimNetworkInstance::kAllFlags, FOLLOW_ANIMATION));
    // Standing still afterwards: upright every frame of the next two seconds
    // and the hips within a hand's breadth of where they stood.
    const QMP::Vector3 stood = tumbo->GetJointTracker(Tumbo::kTrackerHip).GetPosition();
    Motion after;
    float drift = 0.0f;
    for (int f = 0; f < 60; ++f) {
        Frame(game);
        after.See(*tumbo);
        const QMP::Vector3& hip = tumbo->GetJointTracker(Tumbo::kTrackerHip).GetPosition();
        drift = std::max(drift, std::hypot(hip.x - stood.x, hip.z - stood.z));
    }
    EXPECT_GT(after.lowestHips, tavtest::kStandingHipHeight) << after.Say();
    EXPECT_LT(after.highestHips, kFlungHips) << after.Say();
    EXPECT_LT(after.mostTilt, tavtest::kUprightDegrees) << after.Say();
    EXPECT_LT(drift, 0.1f);
}

// The player lets go while the tickled Tumbo lies: the tickle ends, the
// Tumbo is asked to get up and gets up by its ordinary get-up, never thrown,
// and stands still.
TEST(TickleGameTest, LetGoWhileItLiesTheTickledTumboGetsUpAndStandsStill)
{
    tavtest::CanvasGame game;
    game.Start();
    game.Driver().Step(120);
    Tumbo* tumbo = GameTumboWiring::GetTumbo();
    ASSERT_NE(tumbo, nullptr);
    platform::shell::Point at;
    StartTickling(game, *tumbo, &at);
    if (HasFatalFailure())
        return;
    // Tickled until it has lain down a third of a second: fallen under the
    // tickle and its hips down on the floor (the fall's flag comes as it
    // goes down, before it has reached the floor).
    Motion tickled;
    int down = 0;
    for (int i = 0; i < 600 && down < 10; ++i) {
        Swipe(game, *tumbo, i, &at);
        tickled.See(*tumbo);
        down = tumbo->HasFlag(AnimNetworkInstance::kAllFlags, TICKLE_FALLEN) && tavtest::HipHeight(*tumbo) < kLyingHips
                   ? down + 1
                   : 0;
    }
    ASSERT_EQ(down, 10) << tickled.Say();
    ASSERT_FALSE(tumbo->HasFlag(AnimNetworkInstance::kAllFlags, TICKLE_GETUP));
    game.Driver().TouchEnded(kTickler);
    // Up within fifteen seconds, never flung on the way.
    Motion up;
    int standing = 0;
    for (int f = 0; f < 450 && standing < 60; ++f) {
        Frame(game);
        up.See(*tumbo);
        standing = tavtest::StandsUpright(*tumbo) && tumbo->HasFlag(AnimNetworkInstance::kAllFlags, FOLLOW_ANIMATION) &&
                           !tumbo->HasFlag(AnimNetworkInstance::kAllFlags, TICKLE)
                       ? standing + 1
                       : 0;
    }
    EXPECT_LT(tickled.highestHips, kFlungHips) << tickled.Say();
    EXPECT_LT(up.lowestHips, kLyingHips) << up.Say();
    EXPECT_LT(up.highestHips, kFlungHips) << up.Say();
    EXPECT_EQ(standing, 60) << up.Say();
}

// Which way the Tumbo faces when the player starts tickling: as it came in,
// or after a tap on the ground sent it walking off to one side (it stands
// where it arrives, facing the way it walked).
struct Facing {
    const char* name;
    float degrees; // of the tapped spot from its facing; 0: no walk
};

void PrintTo(const Facing& facing, std::ostream* out)
{
    *out << facing.name;
}

// The way the body lies, in degrees about the vertical: from the hips
// to the top of the head along the ground.
float LyingHeading(const Tumbo& tumbo)
{
    const QMP::Vector3 hip = tumbo.GetJointTracker(Tumbo::kTrackerHip).GetPosition();
    const QMP::Vector3 top = tumbo.GetJointTracker(Tumbo::kTrackerHeadTop).GetPosition();
    return std::atan2(top.x - hip.x, top.z - hip.z) * (180.0f / 3.1415927f);
}

// A tap on bare ground some 2 m from the Tumbo, `degrees` from its facing
// (the nearest bare spot to that, within 20 degrees and down to 1.25 m:
// where the courtyard has something there); it walks there and stands idle
// again.
void WalkOff(tavtest::CanvasGame& game, Tumbo& tumbo, float degrees)
{
    const QMP::Vector3 from = tumbo.GetRootPosition();
    const QMP::Vector3 forward = tumbo.GetRootOrientation().rotateVector(QMP::Vector3(0.0f, 0.0f, 1.0f, 0.0f));
    platform::shell::Point pixel;
    bool found = false;
    for (const float distance : {2.0f, 1.75f, 1.5f, 1.25f}) {
        for (const float turn : {0.0f, 10.0f, -10.0f, 20.0f, -20.0f}) {
            if (found)
                break;
            const float a = (degrees + turn) * (3.1415927f / 180.0f);
            const float dx = forward.x * std::cos(a) + forward.z * std::sin(a);
            const float dz = -forward.x * std::sin(a) + forward.z * std::cos(a);
            if (!Pixel(QMP::Vector3(from.x + distance * dx, from.y, from.z + distance * dz, 1.0f), &pixel))
                continue;
            Vector4 hit;
            TouchHitRecord record;
            bool tumboHit = false;
            found = !Interaction::FindTouchTarget(tavtest::GameCamera(), Vector4(pixel.x, pixel.y, 0.0f, 0.0f),
                                                  &tumboHit, &record) &&
                    !tumboHit && tavtest::GameCamera().RaycastFromScreen(pixel.x, pixel.y, &hit);
        }
    }
    ASSERT_TRUE(found) << "no bare ground that way";
    game.Tap(pixel.x, pixel.y);
    // Off it goes, and stands still where it arrives.
    int still = 0;
    QMP::Vector3 last = tumbo.GetRootPosition();
    for (int f = 0; f < 600 && still < 30; ++f) {
        Frame(game);
        const QMP::Vector3 at = tumbo.GetRootPosition();
        const bool moved = std::hypot(at.x - last.x, at.z - last.z) > 0.002f;
        last = at;
        still = !moved && tavtest::StandsUpright(tumbo) && std::hypot(at.x - from.x, at.z - from.z) > 1.0f
                    ? still + 1
                    : 0;
    }
    ASSERT_EQ(still, 30) << "it did not walk off and stand";
    ASSERT_TRUE(StandSettled(game, tumbo)) << "it did not settle where it arrived";
}

class TickleFacingGameTest : public testing::TestWithParam<Facing> {};

// How far the hips go from where they lay as the Tumbo scrambles up: off
// its front the scramble carries it 15 cm back onto its feet (its clip's own
// root travel), on its back it rises over its feet where it lies. Farther,
// it was slid over the floor or thrown.
constexpr float kScrambleTravel = 0.15f;

// Tickled down facing each way, the Tumbo scrambles up where it lies: never
// flung (the hips stay below the flung limit throughout), standing at the
// end, its hips no farther from where they lay than the scramble carries
// them.
TEST_P(TickleFacingGameTest, TheTickledTumboScramblesUpWhereItLies)
{
    tavtest::CanvasGame game = TickleGame();
    game.Start();
    Tumbo* tumbo = GameTumboWiring::GetTumbo();
    ASSERT_NE(tumbo, nullptr);
    ASSERT_TRUE(StandSettled(game, *tumbo));
    if (GetParam().degrees != 0.0f) {
        WalkOff(game, *tumbo, GetParam().degrees);
        if (HasFatalFailure())
            return;
    }
    platform::shell::Point at;
    StartTickling(game, *tumbo, &at);
    if (HasFatalFailure())
        return;
    bool fell = false, scrambles = false;
    for (int i = 0; i < 600 && !scrambles; ++i) {
        Swipe(game, *tumbo, i, &at);
        fell = fell || tumbo->HasFlag(AnimNetworkInstance::kAllFlags, TICKLE_FALLEN);
        scrambles = fell && tumbo->HasFlag(AnimNetworkInstance::kAllFlags, TICKLE_GETUP);
    }
    ASSERT_TRUE(scrambles) << "never tickled down and scrambling";
    const QMP::Vector3 lay = tumbo->GetJointTracker(Tumbo::kTrackerHip).GetPosition();
    const float heading = LyingHeading(*tumbo);
    game.Driver().TouchEnded(kTickler);
    // The scramble, to its end and the second after it. Where it got up is
    // measured until it steps or walks off of its own accord once up (the
    // idle may take a step to where it wants to stand): that is a step a
    // player sees taken, not the scramble; a slide over the floor on its
    // feet is measured all the way.
    Motion up;
    float farthest = 0.0f;
    int scrambled = -1;
    bool stepped = false;
    for (int f = 0; f < 150 && (scrambled < 0 || f < scrambled + 30); ++f) {
        Frame(game);
        up.See(*tumbo);
        if (scrambled < 0 && !tumbo->HasFlag(AnimNetworkInstance::kAllFlags, TICKLE_GETUP))
            scrambled = f;
        stepped = stepped || (scrambled >= 0 && (tumbo->HasFlag(AnimNetworkInstance::kAllFlags, SHUFFLING) ||
                                                 tumbo->HasFlag(AnimNetworkInstance::kAllFlags, LOCOMOTION)));
        const QMP::Vector3& hip = tumbo->GetJointTracker(Tumbo::kTrackerHip).GetPosition();
        if (!stepped)
            farthest = std::max(farthest, std::hypot(hip.x - lay.x, hip.z - lay.z));
    }
    const QMP::Vector3 stood = tumbo->GetJointTracker(Tumbo::kTrackerHip).GetPosition();
    const float away = std::hypot(stood.x - lay.x, stood.z - lay.z);
    SCOPED_TRACE(testing::Message() << "lying with its head towards " << heading << " degrees at (" << lay.x << ", "
                                    << lay.z << "); stood " << away << " m off, at most " << farthest << " m"
                                    << (stepped ? " before it stepped" : ""));
    ASSERT_GE(scrambled, 0) << up.Say();
    EXPECT_LT(up.highestHips, kFlungHips) << up.Say();
    EXPECT_TRUE(tavtest::StandsUpright(*tumbo)) << up.Say();
    EXPECT_LT(farthest, kScrambleTravel);
}

INSTANTIATE_TEST_SUITE_P(Facings, TickleFacingGameTest,
                         testing::Values(Facing{"AsItCameIn", 0.0f}, Facing{"WalkedLeft", 90.0f},
                                         Facing{"WalkedRight", -90.0f}, Facing{"WalkedBack", 150.0f}),
                         [](const testing::TestParamInfo<Facing>& info) { return std::string(info.param.name); });

} // namespace tickle_game_tests
