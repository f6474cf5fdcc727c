// A new player's first run in the whole program, headless, from an empty
// data folder and the program's own start: the mentor's pop-ups in words on
// the screen, with or without a touch; the HUD buttons the walk-through
// withholds; a restart that picks the walk-through up where the saved
// profile left it; and, from the data folder a real run of the program saved
// at the quests step (profiles/FirstRunQuestsStep), a poke on the Tumbo that
// counts for the first quest; and, from the one it saved when the coconut
// had been given (profiles/FirstRunHighFiveStep), the high five that ends the
// walk-through. Touches are the headless driver's fingers on
// the 1024 x 768 screen (the canvas's stage shares its coordinates).

#include "CanvasGame.h"
#include "HeadlessDriver.h"
#include "HeadlessGame.h"

#include "AnimNetworkInstance.h"
#include "Camera/Camera.h"
#include "CameraManager.h"
#include "CameraUtilities.h"
#include "Character/Tumbo/Tumbo.h"
#include "GameWorld.h"
#include "Tutorial/Tutorial.h"
#include "Tutorial/TutorialManager.h"
#include "TumboBody.h"
#include "TumboStanding.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

namespace {

constexpr float kWidth = 1024.0f;
constexpr float kHeight = 768.0f;
// Refreshes of the 60 Hz display: the game's seconds.
constexpr int kSecond = 60;

const char* const kIntro = "Welcome to the dojo! This is Tumbo, your new training buddy.";
const char* const kMentor1 = "Tap Tumbo to poke him. Hold him to lift him up, then flick to throw!";
const char* const kMentor2 = "Tumbo loves a kind hand too: stroke his head with your finger.";

// Where the canvas draws what the tests touch.
constexpr float kIntroOkX = 742 + 60;
constexpr float kIntroOkY = 324 + 20;
constexpr float kQuestsButtonX = 920 + 46;
constexpr float kQuestsButtonY = 136 + 26;
constexpr float kQuestsCloseX = 162 + 652;
constexpr float kQuestsCloseY = 60 + 42;

Tumbo* Player()
{
    return dynamic_cast<Tumbo*>(GameWorld::GetPlayerCharacter());
}

// The walk-through's step as the running game has it ("" when none runs);
// the tests wait on it and assert what the player sees.
std::string Step()
{
    const Tutorial* tutorial = TutorialManager::GetCurrentTutorial();
    return tutorial ? tutorial->GetCurrentState() : "";
}

class OnboardingGame : public tavtest::CanvasGame {
public:
    // A new player's run: the walk-through is the game's to lead.
    OnboardingGame() : CanvasGame({.pixelWidth = 1024, .pixelHeight = 768, .firstRun = true}) {}
    // Steps the display until the condition holds, at most `refreshes`
    // times; whether it held.
    bool StepUntil(const std::function<bool()>& condition, int refreshes)
    {
        for (int i = 0; i < refreshes && !condition(); ++i)
            Driver().Step(1);
        return condition();
    }
    // The mentor's words, while the pop-up shows them ("" otherwise).
    std::string PopupWords()
    {
        if (!Has("_root.quests") || !Visible("_root.quests") || !Visible("_root.quests.intro"))
            return "";
        return Text("_root.quests.intro.body.text");
    }
    bool ShowsWords(const char* words) { return PopupWords() == words; }
    // The profile the running game last saved: its walk-through step
    // ("(finished)" once it names none as active, "(no profile)" before the
    // first save).
    std::string SavedStep()
    {
        std::ifstream in(Folder() / "data/Documents/TavSvcsData/1/Game/Profile/Tumbo.profile", std::ios::binary);
        if (!in)
            return "(no profile)";
        std::stringstream text;
        text << in.rdbuf();
        const std::string profile = text.str();
        std::smatch found;
        if (std::regex_search(profile, found, std::regex("\"active\":\\{\"id\":\"OnBoarding1\",\"state\":\"([A-Za-z0-9]*)\"")))
            return found[1];
        return "(finished)";
    }
    // The pixel where the main camera shows a world point.
    bool OnScreen(const QMP::Vector3& p, platform::shell::Point* out)
    {
        Vector4 pixels;
        if (!CameraUtilities::WorldToScreenPixels(CameraManager::GetRegistry().mainCamera, Vector4(p.x, p.y, p.z, 1.0f),
                                                  kWidth, kHeight, &pixels))
            return false;
        *out = {pixels.x, pixels.y};
        return pixels.x > 0.0f && pixels.x < kWidth && pixels.y > 0.0f && pixels.y < kHeight;
    }
    // Closes the pop-up with its OK button and waits for the next words.
    bool CloseIntoWords(const char* next)
    {
        Tap(kIntroOkX, kIntroOkY);
        return StepUntil([&] { return ShowsWords(next); }, 4 * kSecond);
    }
};

// Nobody touches: the walk-through still moves on by itself, the intro's
// words come up, and after a minute of play the saved profile names a later
// step than the first.
TEST(OnboardingGameTest, WithoutATouchTheIntroSpeaksAndTheSavedStepMovesOnWithinAMinute)
{
    OnboardingGame game;
    game.Start();
    ASSERT_NE(Player(), nullptr);
    ASSERT_TRUE(game.StepUntil([&] { return game.ShowsWords(kIntro); }, 20 * kSecond)) << game.PopupWords();
    // The pop-up shows the mentor: his name, and his face in the portrait
    // beside the words (the pop-up at 282, 196 on the stage, the portrait 12
    // in, the face's middle 40 across and 36 down it).
    EXPECT_EQ(game.Words("_root.quests.intro.head.text"), "The mentor");
    EXPECT_EQ(game.Pixel(282 + 12 + 40, 196 + 12 + 36), 0xF0C8A0u);
    // Its lifespan ends it and the mentor goes on speaking.
    ASSERT_TRUE(game.StepUntil([&] { return game.ShowsWords(kMentor1); }, 10 * kSecond)) << game.PopupWords();
    game.Driver().Step(60 * kSecond);
    EXPECT_NE(game.SavedStep(), "CameraInit");
    EXPECT_NE(game.SavedStep(), "(no profile)");
    EXPECT_NE(game.SavedStep(), "Intro");
}

// A player follows the mentor: each pop-up's OK brings the next words while
// the Quests and shop buttons and the balances stay hidden; after the last
// OK the mentor is quiet, the Tumbo boxes wholly in view, head to feet, and
// the buttons stay hidden.
TEST(OnboardingGameTest, APlayerFollowsTheMentorThroughItsPopups)
{
    OnboardingGame game;
    game.Start();
    ASSERT_NE(Player(), nullptr);
    ASSERT_TRUE(game.StepUntilHas("_root.main_menu"));
    ASSERT_TRUE(game.StepUntil([&] { return game.ShowsWords(kIntro); }, 20 * kSecond)) << game.PopupWords();
    // The walk-through keeps what it has not taught out of sight.
    EXPECT_FALSE(game.Visible("_root.main_menu.btn_quests"));
    EXPECT_FALSE(game.Visible("_root.main_menu.btn_shop"));
    EXPECT_TRUE(game.Visible("_root.main_menu.btn_menu"));
    ASSERT_TRUE(game.Has("_root.currency"));
    EXPECT_FALSE(game.Visible("_root.currency"));

    ASSERT_TRUE(game.CloseIntoWords(kMentor1)) << game.PopupWords();
    ASSERT_TRUE(game.CloseIntoWords(kMentor2)) << game.PopupWords();
    game.Tap(kIntroOkX, kIntroOkY);
    EXPECT_TRUE(game.StepUntil([&] { return game.PopupWords().empty(); }, kSecond));
    game.Driver().Step(2 * kSecond);
    EXPECT_TRUE(game.PopupWords().empty());
    platform::shell::Point at;
    EXPECT_TRUE(game.OnScreen(Player()->GetJointTracker(Tumbo::kTrackerSpineHi).GetPosition(), &at));
    EXPECT_TRUE(CameraUtilities::IsTumboFullyInView(CameraManager::GetRegistry().mainCamera));
    EXPECT_FALSE(game.Visible("_root.main_menu.btn_quests"));
    EXPECT_FALSE(game.Visible("_root.currency"));
    EXPECT_EQ(game.SavedStep(), "TumboBoxing");
    EXPECT_EQ(Step(), "TumboBoxing");
}

// The Tumbo's hands as its body holds them: how far each is in front of the
// hips along the way the Tumbo faces, and above them.
struct HandsFromHips {
    float ahead[2];
    float up[2];
};

HandsFromHips Hands(Tumbo& tumbo)
{
    const QMP::Vector3& hip = tumbo.GetJointTracker(Tumbo::kTrackerHip).GetPosition();
    const QMP::Vector3 facing = tumbo.GetFacing();
    HandsFromHips out{};
    for (int32_t hand = 0; hand < 2; ++hand) {
        const QMP::Vector3 p = tavtest::LimbEnd(tumbo, hand);
        out.ahead[hand] = (p.x - hip.x) * facing.x + (p.z - hip.z) * facing.z;
        out.up[hand] = p.y - hip.y;
    }
    return out;
}

// A player follows the mentor to the boxing step, and the Tumbo comes in
// boxing: both fists come up in front of its chest, well before and above
// where they hang in the idle, and stay up in a guard for a second and more
// while it stays on its feet; then they come down by its sides again.
TEST(OnboardingGameTest, AtTheBoxingStepTheTumboPutsUpItsFistsInAGuard)
{
    OnboardingGame game;
    game.Start();
    ASSERT_NE(Player(), nullptr);
    ASSERT_TRUE(game.StepUntil([&] { return game.ShowsWords(kIntro); }, 20 * kSecond)) << game.PopupWords();
    ASSERT_TRUE(game.CloseIntoWords(kMentor1)) << game.PopupWords();
    ASSERT_TRUE(game.CloseIntoWords(kMentor2)) << game.PopupWords();
    game.Tap(kIntroOkX, kIntroOkY);
    ASSERT_TRUE(game.StepUntil([&] { return Step() == "TumboBoxing"; }, 2 * kSecond)) << Step();
    Tumbo* tumbo = Player();
    ASSERT_NE(tumbo, nullptr);
    // The hands as the boxing goes on, over five seconds.
    std::vector<HandsFromHips> seen;
    bool upright = true;
    for (int i = 0; i < 5 * kSecond; ++i) {
        game.Driver().Step(1);
        seen.push_back(Hands(*tumbo));
        upright = upright && tavtest::StandsUpright(*tumbo);
    }
    EXPECT_TRUE(upright) << "hips " << tavtest::HipHeight(*tumbo) << " m, tilt " << tavtest::TiltDegrees(*tumbo);
    // Then the idle: the hands hang by the sides.
    game.Driver().Step(2 * kSecond);
    const HandsFromHips resting = Hands(*tumbo);
    for (int32_t hand = 0; hand < 2; ++hand) {
        EXPECT_LT(resting.ahead[hand], 0.1f) << "hand " << hand;
        EXPECT_LT(resting.up[hand], 0.05f) << "hand " << hand;
    }
    int guarded = 0;
    float highest = -1.0f;
    for (const HandsFromHips& h : seen) {
        bool guard = true;
        for (int32_t hand = 0; hand < 2; ++hand)
            guard = guard && h.ahead[hand] > resting.ahead[hand] + 0.12f && h.up[hand] > resting.up[hand] + 0.18f;
        guarded += guard;
        highest = std::max(highest, std::min(h.up[0], h.up[1]));
    }
    EXPECT_GE(guarded, kSecond) << "both fists up at most " << highest << " m over the hips";
}

// From the profile a real run saved when the quests step came (a minute of
// play without a touch): the Quests button shows, the quests open by
// themselves, a tap on the Tumbo's chest pokes it, and the Quests screen
// shows the first task done.
TEST(OnboardingGameTest, AtTheQuestsStepAPokeOnTheTumboCountsForTheFirstQuest)
{
    OnboardingGame game;
    // The whole data folder: the profile's check digest goes with the
    // install's keychain.
    std::filesystem::copy(std::filesystem::path(TUMBO_TEST_PROFILES) / "FirstRunQuestsStep/data", game.Folder() / "data",
                          std::filesystem::copy_options::recursive);
    game.Start();
    ASSERT_NE(Player(), nullptr);
    ASSERT_TRUE(game.StepUntilHas("_root.main_menu"));
    ASSERT_TRUE(game.StepUntil([&] { return game.Visible("_root.main_menu.btn_quests"); }, 5 * kSecond));
    EXPECT_FALSE(game.Visible("_root.main_menu.btn_shop"));
    // The quests come in by themselves after a while.
    ASSERT_TRUE(game.StepUntil([&] { return game.Visible("_root.quests.panel"); }, 20 * kSecond));
    EXPECT_EQ(game.Text("_root.quests.panel.title.text"), "Getting to know Tumbo");
    EXPECT_EQ(game.Text("_root.quests.panel.task0.progress.text"), "0/1");
    // What each task pays, in words, an amount a line (the box is too
    // narrow for two side by side).
    EXPECT_EQ(game.Text("_root.quests.panel.task0.reward.text"), "10 XP\n5 coins");
    EXPECT_EQ(game.Text("_root.quests.panel.task1.reward.text"), "15 XP\n10 coins");
    game.Tap(kQuestsCloseX, kQuestsCloseY);
    EXPECT_FALSE(game.Visible("_root.quests.panel"));

    // A tap on the Tumbo's chest, where the screen shows it, pokes it.
    game.Driver().Step(kSecond);
    platform::shell::Point at;
    ASSERT_TRUE(game.OnScreen(Player()->GetJointTracker(Tumbo::kTrackerSpineHi).GetPosition(), &at));
    game.Tap(at.x, at.y);

    // The first task shows done on the Quests screen.
    game.Driver().Step(kSecond);
    game.Tap(kQuestsButtonX, kQuestsButtonY);
    ASSERT_TRUE(game.Visible("_root.quests.panel"));
    EXPECT_EQ(game.Text("_root.quests.panel.task0.progress.text"), "1/1");
    EXPECT_TRUE(game.Visible("_root.quests.panel.task0.btn_collect"));
}

// A restart resumes the walk-through at the step the profile saved: the
// second run's first words are the ones the first run was showing, not the
// intro's, and the withheld buttons stay hidden.
TEST(OnboardingGameTest, ARestartResumesAtTheSavedStep)
{
    tavtest::TempDir kept;
    {
        OnboardingGame game;
        game.Start();
        ASSERT_TRUE(game.StepUntil([&] { return game.ShowsWords(kIntro); }, 20 * kSecond)) << game.PopupWords();
        ASSERT_TRUE(game.CloseIntoWords(kMentor1)) << game.PopupWords();
        game.Driver().Step(kSecond / 2);
        EXPECT_EQ(game.SavedStep(), "MentorSpeech1");
        game.Stop();
        std::filesystem::copy(game.Folder() / "data", kept.Path() / "data",
                              std::filesystem::copy_options::recursive);
    }
    OnboardingGame again;
    std::filesystem::copy(kept.Path() / "data", again.Folder() / "data", std::filesystem::copy_options::recursive);
    again.Start();
    std::string first;
    ASSERT_TRUE(again.StepUntil(
        [&] {
            first = again.PopupWords();
            return !first.empty();
        },
        20 * kSecond));
    EXPECT_EQ(first, kMentor1);
    ASSERT_TRUE(again.StepUntilHas("_root.main_menu"));
    EXPECT_FALSE(again.Visible("_root.main_menu.btn_quests"));
    EXPECT_FALSE(again.Visible("_root.currency"));
}

// How far the Tumbo's hand stands above its shoulder, in metres: left hand
// 0, right hand 1.
float HandAboveShoulder(int hand)
{
    const Tumbo* tumbo = Player();
    return tumbo ? tavtest::HandAboveShoulder(*tumbo, hand) : -1.0f;
}

// From the profile a real run saved once the coconut was given: the Tumbo
// walks up before the camera and holds up a hand, and keeps it up above its
// shoulder while it waits; a tap where the screen shows that hand gives the
// high five: the hand comes down, the walk-through ends with the HUD shown in
// full, and the saved profile lists it complete.
TEST(OnboardingGameTest, AtTheHighFiveStepATapOnTheRaisedHandEndsTheWalkThrough)
{
    OnboardingGame game;
    std::filesystem::copy(std::filesystem::path(TUMBO_TEST_PROFILES) / "FirstRunHighFiveStep/data",
                          game.Folder() / "data", std::filesystem::copy_options::recursive);
    game.Start();
    ASSERT_NE(Player(), nullptr);
    ASSERT_TRUE(game.StepUntilHas("_root.main_menu"));
    EXPECT_EQ(game.SavedStep(), "HighFive");
    // What the walk-through had shown before the restart is there again:
    // the Quests and Shop buttons and the coins (this step shows none).
    EXPECT_TRUE(game.StepUntil([&] { return game.Visible("_root.main_menu.btn_quests"); }, kSecond));
    EXPECT_TRUE(game.Visible("_root.main_menu.btn_shop"));
    EXPECT_TRUE(game.Visible("_root.currency"));
    // Up to the spot before the camera, then a hand goes up.
    int hand = -1;
    ASSERT_TRUE(game.StepUntil(
        [&] {
            hand = HandAboveShoulder(0) > 0.05f ? 0 : HandAboveShoulder(1) > 0.05f ? 1 : -1;
            return hand >= 0;
        },
        60 * kSecond));
    // Once raised (its way up takes well under a second) it stays up while
    // the Tumbo waits for the tap, the other one down.
    game.Driver().Step(kSecond);
    for (int i = 0; i < 2 * kSecond; ++i) {
        game.Driver().Step(1);
        ASSERT_GT(HandAboveShoulder(hand), 0.05f) << "refresh " << i;
        ASSERT_LT(HandAboveShoulder(1 - hand), 0.0f) << "refresh " << i;
    }
    EXPECT_TRUE(TutorialManager::IsRunning());
    EXPECT_EQ(game.SavedStep(), "HighFive");

    // The tap on it, where the screen shows it.
    platform::shell::Point at;
    const Tumbo::TrackerIndex tracker =
        hand == 0 ? Tumbo::kTrackerLeftHandAttachment : Tumbo::kTrackerRightHandAttachment;
    ASSERT_TRUE(game.OnScreen(Player()->GetJointTracker(tracker).GetPosition(), &at));
    game.Tap(at.x, at.y);
    ASSERT_TRUE(game.StepUntil([] { return !TutorialManager::IsRunning(); }, 10 * kSecond));
    EXPECT_TRUE(game.StepUntil([&] { return HandAboveShoulder(hand) < 0.0f; }, 5 * kSecond));
    EXPECT_TRUE(game.Visible("_root.main_menu.btn_shop"));
    EXPECT_TRUE(game.Visible("_root.main_menu.btn_quests"));
    EXPECT_TRUE(game.Visible("_root.currency"));
    EXPECT_TRUE(game.StepUntil([&] { return game.SavedStep() == "(finished)"; }, 5 * kSecond)) << game.SavedStep();
}

} // namespace
