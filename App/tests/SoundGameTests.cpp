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
#include "TavSoundEvent.h"
#include "UICanvas.h"
#include "platform/audio/Testing.h"

#include <gtest/gtest.h>

#include <algorithm>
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

} // namespace sound_game_tests
