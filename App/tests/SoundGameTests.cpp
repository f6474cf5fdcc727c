// The game's moments sound through its audio: a full-screen screen fades
// the courtyard's ambience out and back in, a level-up plays its popup's
// sound from the shipped banks while the music fades under it, and a crate
// let go above the ground sounds as it lands.

#include "CanvasGame.h"
#include "HeadlessGame.h"

#include "Audio/AudioCategories.h"
#include "Audio/AudioEvent.h"
#include "Audio/AudioEventIds.h"
#include "Audio/ObjectAudio.h"
#include "DynamicObject/DynamicObject.h"
#include "GameDebugCommands.h"
#include "ObjectPlacement/ObjectPlacementManager.h"
#include "TavAppCallback.h"
#include "Audio/NamedSounds.h"
#include "Progression.h"
#include "FlowManager.h"
#include "GameStates.h"
#include "Quests/ResourceSources.h"
#include "TavSoundEvent.h"
#include "UICanvas.h"
#include "platform/audio/Testing.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace sound_game_tests {

int32_t PlayingVoices()
{
    return platform::audio::testing::LastPlayingVoices(*TavSoundEvent::GetKit());
}

TEST(SoundGameTest, AFullScreenScreenFadesTheAmbienceAndALevelUpSounds)
{
    tavtest::CanvasGame game;
    game.Start();
    game.Driver().Step(60);
    ASSERT_NE(TavSoundEvent::GetKit(), nullptr);
    EXPECT_EQ(AudioCategories::IsPaused("ambience"), 0);
    EXPECT_GT(AudioCategories::GetVolume("ambience"), 0.9f);
    const int32_t courtyard = PlayingVoices();
    EXPECT_GE(courtyard, 1) << "the ambience loop";

    // The menu's credits cover the screen: the ambience fades out and rests.
    game.Tap(966, 102);
    ASSERT_TRUE(game.StepUntilHas("_root.settings"));
    game.Tap(612, 255);
    ASSERT_TRUE(game.StepUntilHas("_root.scr_credits"));
    ASSERT_TRUE(UICanvas::IsFullScreenUIActive());
    game.Driver().Step(60);
    EXPECT_EQ(AudioCategories::IsPaused("ambience"), 1);
    EXPECT_LT(PlayingVoices(), courtyard);
    // Closed, it comes back.
    game.Tap(974, 50);
    game.Driver().Step(60);
    EXPECT_FALSE(UICanvas::IsFullScreenUIActive());
    EXPECT_EQ(AudioCategories::IsPaused("ambience"), 0);
    EXPECT_GT(AudioCategories::GetVolume("ambience"), 0.9f);
    game.Tap(827, 119);  // the settings' close button
    game.Driver().Step(4);

    // Enough experience for the next level: its popup sounds.
    EXPECT_FALSE(NamedSounds::IsPlaying("LevelUpPopup"));
    const int32_t level = Progression::GetLevel();
    const std::vector<int32_t>& table = Progression::LevelTable();
    ASSERT_LT(static_cast<size_t>(level), table.size());
    Progression::AddXp(table[static_cast<size_t>(level)], 0, 0);
    bool sounded = false;
    for (int i = 0; i < 120 && !sounded; ++i) {
        game.Driver().Step(1);
        sounded = NamedSounds::IsPlaying("LevelUpPopup");
    }
    EXPECT_GT(Progression::GetLevel(), level);
    EXPECT_TRUE(sounded);
    EXPECT_GE(PlayingVoices(), 1);
}

// Held by the placement just above the ground, then let go: the crate's
// ground-collision sound plays in the frames it lands, on a voice of the
// mixer beside the ambience's.
TEST(SoundGameTest, ACrateDroppedOnTheGroundSounds)
{
    tavtest::HeadlessGame game;
    game.Launch();
    ASSERT_TRUE(tavtest::StepUntilMainGame(game.Driver(), 5000));
    game.Driver().Step(60);
    ASSERT_NE(TavSoundEvent::GetKit(), nullptr);

    TavAppCallbackData url{};
    url.text = kPlaceCrateCommandURL;
    TavAppCallback::Call(kTavAppEventOpenUrl, &url);
    DynamicObject* crate = ObjectPlacementManager::GetSelected();
    ASSERT_NE(crate, nullptr);
    game.Driver().Step(45);
    const AudioEvent* landing = ObjectAudio::FindEvent(&crate->GetAudio(), AudioEventIds::CollisionGround);
    ASSERT_NE(landing, nullptr) << "the crate's ground sound";
    const auto sounding = [landing] { return landing->GetInstance() && landing->GetInstance()->playing; };
    EXPECT_FALSE(sounding()) << "held, it touches nothing";
    const int32_t held = PlayingVoices();

    url.text = kConfirmPlacementCommandURL;
    TavAppCallback::Call(kTavAppEventOpenUrl, &url);
    bool sounded = false;
    int32_t voices = 0;
    for (int i = 0; i < 60 && !sounded; ++i) {
        game.Driver().Step(1);
        sounded = sounding();
        voices = PlayingVoices();
    }
    EXPECT_TRUE(sounded);
    game.Driver().Step(1);
    EXPECT_GT(std::max(voices, PlayingVoices()), held) << "the landing's voice beside the ambience's";
    game.App().Terminate();
}

// The music the listener hears: the cue's layers the mixer plays above zero.
int32_t AudibleMusic()
{
    return platform::audio::testing::LastAudibleMusicVoices(*TavSoundEvent::GetKit());
}

// Steps until `done` holds (at most `frames`); whether it held.
template <typename Done>
bool StepUntil(tavtest::CanvasGame& game, int frames, Done done)
{
    for (int i = 0; i < frames && !done(); ++i)
        game.Driver().Step(1);
    return done();
}

// The whole way to a level that brings a belt: the level-up screens, the
// smoke, the ceremony, then the belt screen, which brings the courtyard's
// music back; after its OK the courtyard plays its music again.
TEST(SoundGameTest, ABeltLevelsCeremonyEndsOnTheBeltScreenWhichBringsTheMusicBack)
{
    tavtest::CanvasGame game;
    game.Start();
    game.Driver().Step(60);
    ASSERT_NE(TavSoundEvent::GetKit(), nullptr);
    EXPECT_GE(AudibleMusic(), 1) << "the courtyard's music";

    // Level 3 brings the yellow belt: award what levels 2 and 3 still need.
    // Each level shows its level-up screen; the player takes each with OK.
    ASSERT_EQ(Progression::GetLevel(), 1);
    const std::vector<int32_t>& table = Progression::LevelTable();
    ASSERT_GT(table.size(), 3u);
    const float at[3] = {0.0f, 0.0f, 0.0f};
    ResourceSources::AwardXp(table[1] - Progression::GetXp() + table[2], 0, at, ResourceSources::kAwardFlyUp, 0);
    // Level 2 opens the hills, whose announcement follows its screen (the
    // town's, which level 3 opens, comes after the belt screen).
    std::vector<std::string> shown;
    for (int screen = 0; screen < 3; ++screen) {
        SCOPED_TRACE(screen);
        ASSERT_TRUE(game.StepUntilHas("_root.scr_levelup.panel.btn_ok"));
        game.Driver().Step(2);
        shown.push_back(game.Text("_root.scr_levelup.panel.title.text") + "|" +
                        game.Text("_root.scr_levelup.panel.move.text"));
        // Its OK, once the canvas takes touches again.
        StepUntil(game, 300, [] { return UICanvas::GetInputDisableTime() <= 0; });
        game.Tap(632 + 88, 570 + 32);
        // The next screen may take this one's place at once.
        StepUntil(game, 60, [&game] { return !game.Has("_root.scr_levelup"); });
        game.Driver().Step(10);
    }
    EXPECT_EQ(shown, (std::vector<std::string>{"Level up!|", "A new place!|Hills", "Level up!|"}));
    EXPECT_EQ(Progression::GetLevel(), 3);

    // The smoke, then the ceremony in its own state, silent of music.
    ASSERT_TRUE(StepUntil(game, 600, [] { return GameStates::GetCurrentState() == GameStates::kLevelUpScene; }))
        << "the flow's event: " << (FlowManager::GetCurrentEventName() ? FlowManager::GetCurrentEventName() : "(none)")
        << ", level-up screen up: " << game.Has("_root.scr_levelup") << ", state " << GameStates::GetCurrentState();
    game.Driver().Step(30);
    EXPECT_EQ(AudibleMusic(), 0) << "the music faded for the ceremony";
    ASSERT_TRUE(StepUntil(game, 900, [] { return GameStates::GetCurrentState() == GameStates::kMainGame; }));

    // The belt screen: the column of belts with the new one current.
    ASSERT_TRUE(game.StepUntilHas("_root.scr_belt_progress.panel.player.xp"));
    game.Driver().Step(10);
    EXPECT_STREQ(FlowManager::GetCurrentEventName(), "beltscreen");
    EXPECT_EQ(game.Text("_root.scr_belt_progress.panel.title.text"), "Belts");
    std::string current;
    std::string past;
    for (int i = 0; i < Progression::GetLevelCount(); ++i) {
        const std::string row = "_root.scr_belt_progress.panel.list.belt" + std::to_string(i);
        const std::string level = game.Text(row + ".level.text");
        if (level == "3")
            current = game.Text(row + ".state.text");
        if (level == "2")
            past = game.Text(row + ".state.text");
    }
    // In the player's words, as the belts screen says them.
    EXPECT_EQ(current, "Now");
    EXPECT_EQ(past, "Earned");
    EXPECT_EQ(game.Text("_root.scr_belt_progress.panel.player.xp.text"),
              std::to_string(Progression::GetXp()) + " / " + std::to_string(table[3]));
    // It brings the music back while it is up.
    EXPECT_TRUE(StepUntil(game, 120, [] { return AudibleMusic() >= 1; })) << "the music under the belt screen";

    // Its OK takes it down; the courtyard goes on with its music.
    StepUntil(game, 300, [] { return UICanvas::GetInputDisableTime() <= 0; });
    game.Tap(112 + 620 + 80, 34 + 620 + 30);
    ASSERT_TRUE(StepUntil(game, 60, [&game] { return !game.Has("_root.scr_belt_progress"); }));
    // Then the town's announcement, and its OK.
    ASSERT_TRUE(game.StepUntilHas("_root.scr_levelup.panel.btn_ok"));
    game.Driver().Step(2);
    EXPECT_EQ(game.Text("_root.scr_levelup.panel.title.text"), "A new place!");
    EXPECT_EQ(game.Text("_root.scr_levelup.panel.move.text"), "Town");
    StepUntil(game, 300, [] { return UICanvas::GetInputDisableTime() <= 0; });
    game.Tap(632 + 88, 570 + 32);
    ASSERT_TRUE(StepUntil(game, 60, [&game] { return !game.Has("_root.scr_levelup"); }));
    StepUntil(game, 600, [] {
        const char* name = FlowManager::GetCurrentEventName();
        return !name || !*name;
    });
    game.Driver().Step(60);
    EXPECT_EQ(GameStates::GetCurrentState(), GameStates::kMainGame);
    EXPECT_GE(AudibleMusic(), 1) << "the courtyard's music after the belt screen";
}

} // namespace sound_game_tests
