// The content-ready popup in the whole program, headless, online against the
// local services stand-in: a signed bundle waits on its content endpoint;
// the player closes the popup once and the game restarts with the bundle in
// use.

#include "CanvasGame.h"
#include "HeadlessGame.h"

#include "ContentService.h"
#include "ServicesServer.h"

#include "GameStates.h"
#include "OnlineServices.h"
#include "TempDir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace {

constexpr const char* kKey = "content-prompt-key";

struct RestoreSettings {
    ~RestoreSettings() { OnlineServices::SetSettingsFile(nullptr); }
};

TEST(ContentPromptGameTest, TheContentReadyPopupShowsOnceAndTheGameRestartsWithTheBundle)
{
    RestoreSettings restore;
    tavtest::TempDir serverData;
    tav_services_server::ServicesServer server;
    tav_services_server::ServerSettings serverSettings;
    serverSettings.dataFolder = serverData.Str();
    serverSettings.servicesKey = kKey;
    ASSERT_TRUE(server.Start(serverSettings));
    // A bundle of one file, as content/dlc/sample holds it.
    const std::filesystem::path source = serverData.Path() / "sample";
    std::filesystem::create_directories(source / "Media");
    std::ofstream(source / "Media/revision", std::ios::binary) << "sample-1\n";
    tav_services_server::BundleRecipe recipe;
    recipe.name = "sample-1";
    std::string error;
    ASSERT_TRUE(server.Content().BuildBundle(source.string(), recipe, kKey, server.GetBaseURL(), error)) << error;
    server.Content().SetActive("sample-1");

    tavtest::CanvasGame game;
    const std::filesystem::path settings = game.Folder() / "online.json";
    ASSERT_TRUE(server.WriteSettings(settings.string(), kKey, "", ""));
    OnlineServices::SetSettingsFile(settings.c_str());
    game.Start();
    ASSERT_EQ(GameStates::GetCurrentState(), GameStates::kMainGame);

    // The popup, in words; its OK closes it.
    ASSERT_TRUE(game.StepUntilHas("_root.scr_popup.title"));
    // Its words come with the movie's data, a refresh or two after its
    // clips.
    for (int i = 0; i < 300 && game.Text("_root.scr_popup.title.text").empty(); ++i)
        game.Driver().Step(1);
    EXPECT_EQ(game.Text("_root.scr_popup.title.text"), "New content");
    EXPECT_EQ(game.Text("_root.scr_popup.body.text"), "New content is ready.");
    for (int i = 0; i < 300 && UICanvas::GetInputDisableTime() > 0; ++i)
        game.Driver().Step(1);
    game.Tap(512, 495);
    game.Driver().Step(4);
    EXPECT_FALSE(game.Has("_root.scr_popup"));

    // The bundle installs and the game restarts into the main game.
    bool left = false;
    for (int i = 0; i < 6000 && !left; ++i) {
        game.Driver().Step(1);
        left = GameStates::GetCurrentState() != GameStates::kMainGame;
    }
    ASSERT_TRUE(left) << "no restart";
    ASSERT_TRUE(tavtest::StepUntilMainGame(game.Driver(), 3000));
    const std::filesystem::path active =
        game.Folder() / "data/Documents/TavSvcsData/1/DLC/Active/sample-1/Media/revision";
    EXPECT_TRUE(std::filesystem::exists(active)) << active;

    // Ten seconds on, no second popup asks for what is installed (another
    // notice may come up in its time, as a slow machine's saves can bring).
    for (int i = 0; i < 600; ++i) {
        game.Driver().Step(1);
        ASSERT_FALSE(game.Has("_root.scr_popup") && game.Text("_root.scr_popup.title.text") == "New content")
            << "frame " << i;
    }
    game.Stop();
    server.Stop();
}

} // namespace
