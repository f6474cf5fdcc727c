// The marketing manager and the analytics in the whole program, headless:
// online settings with a loopback portal nobody answers, an analytics key and
// the advertising sandbox; a Marketing section with ad data and the portal's
// advertising rules as the services would deliver them.
#include "HeadlessGame.h"

#include "GameEvents.h"
#include "GameMetadata.h"
#include "GameStates.h"
#include "MarketingGame.h"
#include "MarketingManager.h"
#include "Metrics.h"
#include "OnlineServices.h"

#include "AdsEnvironment.h"
#include "TavDictionary.h"
#include "TavSvcsMetrics.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace {

constexpr const char* kSettings =
    R"({"portal":"http://127.0.0.1:9/quillo/portal.php","servicesKey":"services-key",)"
    R"("analyticsKey":"ANALYTICSKEY0000TEST","adsSandbox":true})";

constexpr const char* kMarketingSection =
    R"({"ad_data":{"TavMarketingAd":{"locations":["Default"]}},"MediatorsEnabled":{"Interstitials":true},)"
    R"("OnLevelUp":{"location":"Default"}})";

constexpr const char* kAdRules =
    R"({"version":"2","blocks":[{"timeSinceInstalled":0,"maxImpressionsInTimePeriod":10,)"
    R"("impressionTimePeriodDuration":3600,"minImpressionIntervalTime":0,)"
    R"("session":{"timePeriod":86400,"min":0,"max":99999},"interstitialProviders":{"Interstitials":1}}]})";

std::string ReadAll(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

TEST(MarketingGameTest, TheLevelUpRuleShowsTheSandboxAdvertisementAndEventsReachTheAnalytics)
{
    // The settings file and the section stay with this test, however it ends.
    struct Restore {
        ~Restore()
        {
            GameMetadata::SetSectionOverride(20, nullptr);
            OnlineServices::SetSettingsFile(nullptr);
        }
    } restore;
    tavtest::HeadlessGame game;
    const std::filesystem::path settings = game.Folder() / "online.json";
    {
        std::ofstream out(settings, std::ios::binary);
        out << kSettings;
    }
    ::chmod(settings.c_str(), 0600);
    OnlineServices::SetSettingsFile(settings.c_str());
    TavDictionary section(nullptr, kTavDictionaryObject);
    ASSERT_TRUE(section.LoadFromString(kMarketingSection, std::strlen(kMarketingSection), nullptr));
    GameMetadata::SetSectionOverride(20, &section);

    game.Launch();
    ASSERT_TRUE(tavtest::StepUntilMainGame(game.Driver(), 600));
    ASSERT_TRUE(MarketingManager::HasAdData());
    ASSERT_TRUE(Metrics::IsAnalyticsLoaded());
    ASSERT_TRUE(TavSvcsMetrics::IsInitialised());

    // Nobody answers the portal: the services' core id stands in, and the
    // portal's advertising rules arrive as the hub would hand them over.
    MarketingGame table = MarketingGameHooks::Get();
    table.coreId = [] { return "core-sandbox"; };
    MarketingGameHooks::Install(table);
    TavDictionary adRules(nullptr, kTavDictionaryObject);
    ASSERT_TRUE(adRules.LoadFromString(kAdRules, std::strlen(kAdRules), nullptr));
    MarketingManager::ApplyPortalAdRules(adRules.GetRoot());

    for (int i = 0; i < 120 && !MarketingManager::IsRuleReady("OnLevelUp"); ++i)
        game.Driver().Step(1);
    ASSERT_TRUE(MarketingManager::IsRuleReady("OnLevelUp"));
    EXPECT_FALSE(platform::ads::IsSandboxAdvertisementShown());
    GameEventInt level(3);
    GameEvents::Broadcast1(7, &level);
    // The client shows it from the main queue.
    for (int i = 0; i < 10 && !platform::ads::IsSandboxAdvertisementShown(); ++i)
        game.Driver().Step(1);
    EXPECT_TRUE(platform::ads::IsSandboxAdvertisementShown());

    // A level-up's analytics event goes to the metrics service and on to the
    // analytics client's record.
    GameEventString from("scr_home");
    GameEvents::Broadcast1(6, &from);
    EXPECT_GT(TavSvcsMetrics::GetBufferedCount(), 0);
    EXPECT_GT(TavSvcsMetrics::WriteEventsToFiles(), 0);
    const std::string record = ReadAll(platform::ads::RecordFolder() / "AnalyticsRecord.jsonl");
    EXPECT_NE(record.find("lvlUp"), std::string::npos) << record;
    // The key the client started with never reaches its record.
    EXPECT_EQ(record.find("ANALYTICSKEY0000TEST"), std::string::npos);

    game.App().Terminate();
}

} // namespace
