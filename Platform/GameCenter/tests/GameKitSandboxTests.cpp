#include "GameKitSandbox.h"
#include "MainQueue.h"
#include "TempDir.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace {

using namespace platform::gamecenter;
using platform::shell::MainQueue;

class GameKitSandboxTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        MainQueue::Clear();
        settings.playerID = "G:1001";
        settings.alias = "Sandbox Player";
        settings.achievementsFile = dir.Str() + "/achievements.json";
    }
    void TearDown() override
    {
        ResetSandboxForTesting();
        MainQueue::Clear();
    }
    void Run()
    {
        for (int i = 0; i < 3; ++i)
            MainQueue::RunPending();
    }
    tavtest::TempDir dir;
    SandboxSettings settings;
};

TEST_F(GameKitSandboxTest, WithoutASandboxPlayerThereIsNoGameCenter)
{
    ResetSandboxForTesting();
    EXPECT_FALSE(DefaultGameKit().HasLocalPlayerClass());
    EXPECT_FALSE(DefaultGameKit().HasChallengeClass());
}

TEST_F(GameKitSandboxTest, SignInNotifiesAndAchievementsOutliveTheRunInAPrivateFile)
{
    SetSandboxSettings(settings);
    GameKit& kit = DefaultGameKit();
    int32_t notifications = 0;
    kit.SetAuthenticationObserver([&] { ++notifications; });
    kit.SetAuthenticateHandler([](std::shared_ptr<LoginView>, int32_t) {});
    Run();
    ASSERT_TRUE(kit.IsAuthenticated());
    EXPECT_EQ(kit.PlayerID(), "G:1001");
    EXPECT_EQ(notifications, 1);
    int32_t errors = -1;
    kit.ReportAchievement({"level.10", false, 60.0}, true, [&](int32_t e) { errors = e; });
    kit.ReportAchievement({"level.10", false, 40.0}, true, nullptr);
    Run();
    EXPECT_EQ(errors, 0);
    struct stat info {};
    ASSERT_EQ(::stat(settings.achievementsFile.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);

    SetSandboxSettings(settings);
    EXPECT_FALSE(kit.IsAuthenticated());
    std::vector<Achievement> loaded;
    kit.LoadAchievements([&](const std::vector<Achievement>&, int32_t e) { errors = e; });
    Run();
    EXPECT_EQ(errors, kErrorNotAuthenticated);
    kit.AuthenticateWithCompletion(nullptr);
    kit.LoadAchievements([&](const std::vector<Achievement>& a, int32_t e) {
        loaded = a;
        errors = e;
    });
    Run();
    EXPECT_EQ(errors, 0);
    ASSERT_EQ(loaded.size(), 1u);
    EXPECT_EQ(loaded[0].identifier, "level.10");
    EXPECT_DOUBLE_EQ(loaded[0].percentComplete, 60.0);
}

TEST_F(GameKitSandboxTest, TheLoginViewAsksTheTester)
{
    settings.signIn = SandboxSignIn::View;
    SetSandboxSettings(settings);
    GameKit& kit = DefaultGameKit();
    std::shared_ptr<LoginView> view;
    kit.SetAuthenticateHandler([&](std::shared_ptr<LoginView> v, int32_t) { view = v; });
    Run();
    ASSERT_TRUE(view);
    kit.PresentLoginView(view);
    EXPECT_EQ(SandboxAskedText(), "Sign in to Game Center as Sandbox Player?");
    ASSERT_TRUE(SandboxAnswerAsked(true));
    EXPECT_TRUE(kit.IsAuthenticated());
    EXPECT_EQ(SandboxAskedText(), "");
}

TEST(GameKitSandboxFiles, BadSettingsAndAchievementsAreRefused)
{
    SandboxSettings settings;
    ASSERT_TRUE(ParseSandboxSettings(R"({"gameCenter":{"player":{"id":"G:1","alias":"A"},"version":"5.1"}})",
                                     settings, nullptr));
    EXPECT_EQ(settings.playerID, "G:1");
    EXPECT_EQ(settings.version, "5.1");
    for (const char* bad : {R"({"gameCenter":{"player":{"id":"a b"}}})", R"({"gameCenter":{"version":"six"}})",
                            R"({"gameCenter":{"signIn":"maybe"}})", "["}) {
        SandboxSettings kept = settings;
        EXPECT_FALSE(ParseSandboxSettings(bad, kept, nullptr)) << bad;
        EXPECT_EQ(kept.playerID, "G:1");
    }
    std::vector<Achievement> achievements;
    for (const char* bad : {R"({"achievements":[{"id":"a","percent":101}]})",
                            R"({"achievements":[{"id":"a","percent":1},{"id":"a","percent":2}]})",
                            R"({"achievements":[{"id":"a/b","percent":1}]})", R"({})"})
        EXPECT_FALSE(ParseAchievementsFile(bad, achievements, nullptr)) << bad;
}

} // namespace
