// The marketing manager, the analytics and the trusted clock in the whole
// program, headless: online settings with a portal on the loopback (it names
// the core id, the advertising rules and a time server beside it), an
// analytics key and the advertising sandbox; a Marketing section with ad
// data.
#include "HeadlessGame.h"

#include "GameEvents.h"
#include "GameMetadata.h"
#include "GameStates.h"
#include "MarketingManager.h"
#include "Metrics.h"
#include "OnlineServices.h"
#include "Currency/CurrencyManager.h"
#include "GameWorldSpec.h"
#include "Progression.h"
#include "UnlockManager.h"

#include "AdsEnvironment.h"
#include "TavDictionary.h"
#include "TavSvcsMetrics.h"

#include "TavLoopbackServer.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>

namespace {


constexpr const char* kMarketingSection =
    R"({"ad_data":{"TavMarketingAd":{"locations":["Default"]}},"MediatorsEnabled":{"Interstitials":true},)"
    R"("OnLevelUp":{"location":"Default"}})";

// The level-up event with the parameters a test looks at (the analytics
// client keeps the first ten of an event).
constexpr const char* kMetricsSection = R"({"events":{"lvlUp":["cProg","level","sftBal","hrdBal"]}})";

constexpr const char* kAdRules =
    R"({"version":"2","blocks":[{"timeSinceInstalled":0,"maxImpressionsInTimePeriod":10,)"
    R"("impressionTimePeriodDuration":3600,"minImpressionIntervalTime":0,)"
    R"("session":{"timePeriod":86400,"min":0,"max":99999},"interstitialProviders":{"Interstitials":1}}]})";

std::string ReadAll(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// The portal the online settings name, on the loopback: its reply gives the
// core id, the advertising rules and the time server's URL (a path of the
// same server, which answers nothing useful: only the request is looked at).
class LoopbackPortal {
public:
    LoopbackPortal()
        : m_server([this](const tavtest::HttpRequest& request) {
              tavtest::HttpReply reply;
              if (request.path.rfind("/portal", 0) == 0)
                  reply.body = std::string(R"({"responseCode":0,"responseMessage":"OK","qmCoreId":"core-loopback",)") +
                               R"("bucket":"a","lastUpdate":"1","updateFrequency":3600,"urls":{"time":")" +
                               m_server.Url("/clock") + R"("},"objects":{"adRules":)" + kAdRules + "}}";
              else
                  reply.status = 404;
              return reply;
          })
    {
    }

    // The online settings file, written into the game's data folder, made
    // private as the services ask.
    void WriteSettings(const std::filesystem::path& path) const
    {
        {
            std::ofstream out(path, std::ios::binary);
            out << R"({"portal":")" << m_server.Url("/portal")
                << R"(","servicesKey":"services-key","analyticsKey":"ANALYTICSKEY0000TEST","adsSandbox":true})";
        }
        ::chmod(path.c_str(), 0600);
    }

    // How many requests asked the time server.
    size_t CountClockRequests()
    {
        size_t count = 0;
        for (const tavtest::HttpRequest& request : m_server.Requests())
            count += request.path.rfind("/clock", 0) == 0 && request.path.find("time=") != std::string::npos;
        return count;
    }

private:
    tavtest::LoopbackServer m_server;
};


// The value of a parameter of the first recorded analytics event of that
// name (a line of compact JSON: "parameters":{"name":"value",...}).
std::string RecordedParameter(const std::string& record, const std::string& event, const std::string& name)
{
    std::istringstream lines(record);
    std::string line;
    while (std::getline(lines, line)) {
        if (line.find("\"event\":\"" + event + "\"") == std::string::npos)
            continue;
        const std::string key = "\"" + name + "\":\"";
        const size_t at = line.find(key);
        if (at == std::string::npos)
            return "<absent>";
        const size_t start = at + key.size();
        return line.substr(start, line.find('"', start) - start);
    }
    return "<no event>";
}

// The settings file and the Marketing section stay with a test, however it
// ends.
struct RestoreSettings {
    ~RestoreSettings()
    {
        GameMetadata::SetSectionOverride(20, nullptr);
        GameMetadata::SetSectionOverride(17, nullptr);
        OnlineServices::SetSettingsFile(nullptr);
    }
};

// An empty data folder with the online settings naming the portal; the
// program launched and in the courtyard.
void LaunchWithPortal(tavtest::HeadlessGame& game, const LoopbackPortal& portal, TavDictionary& section,
                      TavDictionary* metrics = nullptr)
{
    if (metrics) {
        ASSERT_TRUE(metrics->LoadFromString(kMetricsSection, std::strlen(kMetricsSection), nullptr));
        GameMetadata::SetSectionOverride(17, metrics);
    }
    const std::filesystem::path settings = game.Folder() / "online.json";
    portal.WriteSettings(settings);
    OnlineServices::SetSettingsFile(settings.c_str());
    ASSERT_TRUE(section.LoadFromString(kMarketingSection, std::strlen(kMarketingSection), nullptr));
    GameMetadata::SetSectionOverride(20, &section);
    game.Launch();
    ASSERT_TRUE(tavtest::StepUntilPlayable(game.Driver(), 600));
}

TEST(MarketingGameTest, TheLevelUpRuleShowsTheSandboxAdvertisementAndEventsReachTheAnalytics)
{
    RestoreSettings restore;
    LoopbackPortal portal;
    tavtest::HeadlessGame game;
    TavDictionary section(nullptr, kTavDictionaryObject);
    LaunchWithPortal(game, portal, section);
    ASSERT_TRUE(MarketingManager::HasAdData());
    ASSERT_TRUE(Metrics::IsAnalyticsLoaded());
    ASSERT_TRUE(TavSvcsMetrics::IsInitialised());

    // The portal's reply brings the core id and the advertising rules.
    for (int i = 0; i < 600 && !MarketingManager::IsRuleReady("OnLevelUp"); ++i)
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

TEST(MarketingGameTest, ALevelUpReportsThePlayersLevelCoinsAndOpenEnvironments)
{
    RestoreSettings restore;
    LoopbackPortal portal;
    tavtest::HeadlessGame game;
    TavDictionary section(nullptr, kTavDictionaryObject);
    TavDictionary metrics(nullptr, kTavDictionaryObject);
    LaunchWithPortal(game, portal, section, &metrics);
    ASSERT_TRUE(Metrics::IsAnalyticsLoaded());

    // What the profile holds: the open entries of the level table's group
    // (the courtyard is open from the first level on).
    const TavStringT& groupName = GameWorldSpec::GetUnlockableGroupName();
    const UnlockGroup* group = UnlockManager::FindGroup(groupName);
    ASSERT_NE(group, nullptr) << groupName.CStr();
    int32_t open = 0;
    for (const UnlockDescription* description : group->descriptions)
        open += UnlockManager::IsUnlocked(group->name, description->Name) ? 1 : 0;
    ASSERT_GT(open, 0);

    GameEventString from("scr_home");
    GameEvents::Broadcast1(6, &from);
    ASSERT_GT(TavSvcsMetrics::WriteEventsToFiles(), 0);
    const std::string record = ReadAll(platform::ads::RecordFolder() / "AnalyticsRecord.jsonl");
    EXPECT_EQ(RecordedParameter(record, "lvlUp", "cProg"), std::to_string(open)) << record;
    EXPECT_EQ(RecordedParameter(record, "lvlUp", "level"), std::to_string(Progression::GetLevel())) << record;
    EXPECT_EQ(RecordedParameter(record, "lvlUp", "sftBal"), std::to_string(CurrencyManager::GetCoins())) << record;
    EXPECT_EQ(RecordedParameter(record, "lvlUp", "hrdBal"), std::to_string(CurrencyManager::GetGems())) << record;

    game.App().Terminate();
}

TEST(MarketingGameTest, TheTrustedClockAsksTheTimeServerThePortalNames)
{
    RestoreSettings restore;
    LoopbackPortal portal;
    tavtest::HeadlessGame game;
    TavDictionary section(nullptr, kTavDictionaryObject);
    LaunchWithPortal(game, portal, section);
    for (int i = 0; i < 1200 && portal.CountClockRequests() == 0; ++i)
        game.Driver().Step(1);
    EXPECT_GT(portal.CountClockRequests(), 0u);

    game.App().Terminate();
}

} // namespace
