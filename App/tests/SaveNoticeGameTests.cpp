// The saved game as the player sees it in the program, headless with
// touches: a setting is on the disk the moment it changes, a damaged profile
// goes on from its good copy and says so once, a save that cannot be written
// says so and is written once it can.

#include "CanvasGame.h"
#include "HeadlessDriver.h"
#include "TempDir.h"

#include "ProfileManager.h"
#include "ProfileOptions.h"
#include "Timer/TimerManager.h"
#include "UserProfile.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace {

std::filesystem::path ProfileFolder(const std::filesystem::path& root)
{
    return root / "data/Documents/TavSvcsData/1/Game/Profile";
}

std::string ReadAll(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

std::string MusicInFile(const std::filesystem::path& root)
{
    const std::string text = ReadAll(ProfileFolder(root) / "Tumbo.profile");
    if (text.find("\"music\":true") != std::string::npos)
        return "on";
    return text.find("\"music\":false") != std::string::npos ? "off" : "(none)";
}

// Opens the settings from the main menu and taps "music"; the menu is closed
// again. The flag's new value.
bool FlipMusic(tavtest::CanvasGame& game)
{
    game.Tap(966, 102); // the menu button
    game.Driver().Step(4);
    EXPECT_TRUE(game.StepUntilHas("_root.settings"));
    game.Tap(612, 199); // "music"
    const bool music = ProfileManager::GetProfile()->options->music;
    game.Tap(827, 119); // the settings' close button
    game.Driver().Step(2);
    return music;
}

int32_t Sessions()
{
    TimerManager* timers = UserProfile::GetTimerManager();
    return timers ? timers->GetTotalPlaySessions() : -1;
}

TEST(SaveNoticeGameTest, ASettingIsOnTheDiskTheMomentItChanges)
{
    tavtest::CanvasGame game;
    game.Start();
    ASSERT_TRUE(game.StepUntilHas("_root.main_menu"));
    for (int flip = 0; flip < 2; ++flip) {
        const bool music = FlipMusic(game);
        // No shutdown and no timed save: a kill now keeps it.
        EXPECT_EQ(MusicInFile(game.Folder()), music ? "on" : "off") << "flip " << flip;
    }
}

TEST(SaveNoticeGameTest, ADamagedProfileGoesOnFromItsGoodCopyAndSaysSoOnce)
{
    tavtest::TempDir saved;
    int32_t sessions = 0;
    {
        tavtest::CanvasGame first;
        first.Start();
        ASSERT_TRUE(first.StepUntilHas("_root.main_menu"));
        sessions = Sessions();
        ASSERT_GE(sessions, 1);
        first.Stop();
        std::filesystem::copy(first.Folder(), saved.Path(), std::filesystem::copy_options::recursive);
    }
    tavtest::CanvasGame second;
    std::filesystem::copy(saved.Path(), second.Folder(),
                          std::filesystem::copy_options::recursive | std::filesystem::copy_options::overwrite_existing);
    const std::filesystem::path file = ProfileFolder(second.Folder()) / "Tumbo.profile";
    const std::string good = ReadAll(file);
    ASSERT_FALSE(good.empty());
    std::ofstream(file, std::ios::binary | std::ios::trunc) << good.substr(0, good.size() / 3);
    second.Start();
    ASSERT_TRUE(second.StepUntilHas("_root.scr_popup"));
    EXPECT_EQ(second.Text("_root.scr_popup.title.text"), "Your progress was restored");
    // The first game's progress goes on: this is the session after its.
    EXPECT_EQ(Sessions(), sessions + 1);
    second.Tap(512, 495); // its one button
    second.Driver().Step(30);
    EXPECT_FALSE(second.Has("_root.scr_popup")) << "told once";
}

TEST(SaveNoticeGameTest, ASaveThatCannotBeWrittenIsShownAndWrittenOnceItCan)
{
    tavtest::CanvasGame game;
    game.Start();
    ASSERT_TRUE(game.StepUntilHas("_root.main_menu"));
    const std::filesystem::path folder = ProfileFolder(game.Folder());
    const std::filesystem::path away = folder.string() + ".away";
    const std::string music = MusicInFile(game.Folder());
    // The profile's folder becomes a file: no save can be written there
    // (whoever runs the test; a read-only folder does not stop root).
    std::filesystem::rename(folder, away);
    std::ofstream(folder) << "in the way";
    const bool flipped = FlipMusic(game);
    ASSERT_TRUE(game.StepUntilHas("_root.scr_popup"));
    EXPECT_EQ(game.Text("_root.scr_popup.title.text"), "Your progress is not being saved");
    game.Tap(512, 495);
    game.Driver().Step(4);

    std::filesystem::remove(folder);
    std::filesystem::rename(away, folder);
    EXPECT_EQ(MusicInFile(game.Folder()), music) << "the last written profile is as it was";
    // The retries go on by the clock; the next one writes the changed
    // setting.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(1);
    while (MusicInFile(game.Folder()) != (flipped ? "on" : "off") && std::chrono::steady_clock::now() < deadline)
        game.Driver().Step(1);
    EXPECT_EQ(MusicInFile(game.Folder()), flipped ? "on" : "off");
    EXPECT_FALSE(game.Has("_root.scr_popup"));
}

} // namespace
