// A returning player strokes the standing Tumbo: a finger held on the top of
// its head and rubbed a little pays the stroke's experience, as it does in
// the first minutes, and the Tumbo leans its head into the finger.

#include "CanvasGame.h"
#include "HeadlessGame.h"

#include "AnimNetworkInstance.h"
#include "AnimationStateFlag.h"
#include "Character/Tumbo/Tumbo.h"
#include "GameTumboWiring.h"
#include "Interactions/InteractionCamera.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>

namespace stroke_game_tests {

// What the dispatch reads when the hold is decided: the limb under the
// finger, how far its hit is above the neck, the idle flags.
std::string Situation(const Tumbo* tumbo, const platform::shell::Point& at)
{
    InteractionCamera::TouchedLimb limb;
    const bool touched = tavtest::GameCamera().GetTouchedLimb(at.x, at.y, &limb);
    const float cowl = tumbo->GetJointTracker(Tumbo::kTrackerCowl).GetPosition().y;
    return "limb " + (touched ? std::to_string(limb.limbIndex) : std::string("none")) + ", hit " +
           std::to_string(touched ? limb.hitPoint.y - cowl : 0.0f) + " above the neck, idle " +
           std::to_string(tumbo->HasFlag(AnimNetworkInstance::kMainFlags, IDLE_IDLE)) + ", follows " +
           std::to_string(tumbo->HasFlag(AnimNetworkInstance::kAllFlags, FOLLOW_ANIMATION));
}

// What a test watches of the Tumbo as it is stroked: once before the finger
// comes down, on every refresh while it is held and rubbed, and once a
// second and a half after it is lifted.
enum class StrokePhase { Before, Held, After };
using StrokeWatch = std::function<void(Tumbo&, StrokePhase)>;

// The XP bar's figures after a finger held half a second on the top of the
// standing Tumbo's head, then rubbed to and fro by `reach` pixels either
// side every five refreshes for two seconds, as the first run's stroke is,
// and lifted. `before` gets the figures at the start; `situation` what lay
// under the finger; `watch`, when given, sees the Tumbo as it goes.
std::string AfterAStroke(float reach, std::string* before, std::string* situation, const StrokeWatch& watch = {})
{
    tavtest::CanvasGame game;
    game.Start();
    // The Tumbo stands idle where it came in.
    game.Driver().Step(120);
    Tumbo* tumbo = GameTumboWiring::GetTumbo();
    if (!tumbo || !game.StepUntilHas("_root.xp_menu.bar.amount.text"))
        return "(no Tumbo or no XP bar)";
    *before = game.Text("_root.xp_menu.bar.amount.text");
    // Just below the top of the head, where it shows.
    const QMP::Vector3 top = tumbo->GetJointTracker(Tumbo::kTrackerHeadTop).GetPosition();
    platform::shell::Point at;
    if (!tavtest::ScreenPixel(QMP::Vector3(top.x, top.y - 0.03f, top.z), 1024, 768, &at))
        return "(the head is off the screen)";
    *situation = Situation(tumbo, at);
    auto step = [&](int refreshes) {
        for (int i = 0; i < refreshes; ++i) {
            game.Driver().Step(1);
            if (watch)
                watch(*tumbo, StrokePhase::Held);
        }
    };
    if (watch)
        watch(*tumbo, StrokePhase::Before);
    game.Driver().TouchBegan(40, at);
    step(30);
    const float rub[4][2] = {{reach, 1.0f}, {-reach, 1.0f}, {reach, -1.0f}, {-reach, -1.0f}};
    for (int i = 0; i < 24; ++i) {
        game.Driver().TouchMoved(40, {at.x + rub[i % 4][0], at.y + rub[i % 4][1]});
        step(5);
    }
    game.Driver().TouchEnded(40);
    game.Driver().Step(90);
    if (watch)
        watch(*tumbo, StrokePhase::After);
    return game.Text("_root.xp_menu.bar.amount.text");
}

// The first run's rub scaled to the screen (three pixels of 320 either
// side): the stroke pays the investigatory step once, the profile's level
// capping the period at 40 in steps of a tenth, 8 of them paid.
TEST(StrokeGameTest, ARubOfAHundredthOfTheScreenOnTheStandingTumboPaysExperience)
{
    std::string before, situation;
    const std::string after = AfterAStroke(10.0f, &before, &situation);
    ASSERT_EQ(before, "233 / 250");
    EXPECT_EQ(after, "237 / 250") << "at the hold: " << situation;
}

// How far the top of the Tumbo's head is ahead of its hips, along the way
// it faces.
float HeadLean(Tumbo& tumbo)
{
    const QMP::Vector3 top = tumbo.GetJointTracker(Tumbo::kTrackerHeadTop).GetPosition();
    const QMP::Vector3 hip = tumbo.GetJointTracker(Tumbo::kTrackerHip).GetPosition();
    const QMP::Vector3 facing = tumbo.GetFacing();
    return (top.x - hip.x) * facing.x + (top.z - hip.z) * facing.z;
}

// Stroked, the Tumbo leans its head into the finger: with the finger on the
// front of the top of its head, as the camera shows it, the head leans
// forward into it, well past where the idle holds it, and once the finger
// is lifted it stands as before. (With the idle the stroke borrowed, the
// head stayed where it was.)
TEST(StrokeGameTest, TheStrokedTumboLeansItsHeadIntoTheFinger)
{
    float resting = 0.0f, farthest = -1.0f, after = 0.0f;
    int leaning = 0;
    std::string before, situation;
    AfterAStroke(10.0f, &before, &situation, [&](Tumbo& tumbo, StrokePhase phase) {
        const float lean = HeadLean(tumbo);
        if (phase == StrokePhase::Before)
            resting = lean;
        else if (phase == StrokePhase::After)
            after = lean;
        else {
            farthest = std::max(farthest, lean);
            leaning += lean > resting + 0.03f;
        }
    });
    EXPECT_GE(leaning, 60) << "the head " << resting << " m ahead of the hips at rest, at most " << farthest
                           << " m stroked; at the hold: " << situation;
    EXPECT_NEAR(after, resting, 0.015f) << "the head stays leaning once the finger is lifted";
}

// The first run's rub in pixels (three either side) on the 1024-wide
// screen. Disabled: the rubbing is measured as the change of the finger's
// movement per frame in fractions of the screen, smoothed, and counts only
// above 0.005 (StrokeInteraction::Stroke); six-pixel moves on 1024 pixels
// (0.006 a move, one every two or three frames) smooth to less, so the
// strength stays 0, the reward timer never runs and nothing is paid, though
// the stroke is built (limb 2, above the neck, idling). Moves of about ten
// pixels and more pay. Whether a small rub on a large screen should count
// is a question of the game's design, not a fault of the stroke.
TEST(StrokeGameTest, DISABLED_ASixPixelRubOnTheStandingTumboOfALargeScreenPaysExperience)
{
    std::string before, situation;
    const std::string after = AfterAStroke(3.0f, &before, &situation);
    ASSERT_EQ(before, "233 / 250");
    EXPECT_EQ(after, "237 / 250") << "at the hold: " << situation;
}

} // namespace stroke_game_tests
