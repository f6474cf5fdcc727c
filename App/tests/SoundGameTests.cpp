// The game's moments sound through its audio: a full-screen screen fades
// the courtyard's ambience out and back in, a level-up plays its popup's
// sound from the shipped banks while the music fades under it.

#include "CanvasGame.h"

#include "Audio/AudioCategories.h"
#include "Audio/NamedSounds.h"
#include "Progression.h"
#include "TavSoundEvent.h"
#include "UICanvas.h"
#include "platform/audio/Testing.h"

#include <gtest/gtest.h>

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

} // namespace sound_game_tests
