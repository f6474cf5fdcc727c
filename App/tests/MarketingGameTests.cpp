// The marketing manager, the analytics and the trusted clock in the whole
// program, headless: online settings with a portal on the loopback (it names
// the core id, the advertising rules and a time server beside it), an
// analytics key and the advertising sandbox; a Marketing section with ad
// data. And the coin shop's offer wall, online against the local services
// stand-in, with the bundle's own Marketing section.
#include "CanvasGame.h"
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

#include "TavHTMLViewer.h"
#include "TavSvcs.h"
#include "TavSvcsGameProfile.h"
#include "TavLoopbackServer.h"

#include "ServicesServer.h"
#include "TempDir.h"
#include "UICanvas.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <thread>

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

// The services' marketing block: the HTML5 offer wall on, and the page of
// the bundle's "EarnGems" location, on the portal's host.
constexpr const char* kOfferWallRules =
    R"({"objects":{"adRules":{"version":"2","blocks":[{"timeSinceInstalled":0,"maxImpressionsInTimePeriod":10,)"
    R"("impressionTimePeriodDuration":3600,"minImpressionIntervalTime":0,)"
    R"("session":{"timePeriod":86400,"min":0,"max":99999},"offerwallProviders":{"HTML5":1},)"
    R"("offerwallData":{"HTML5":[{"location":"EarnGems",)"
    R"("data":"https://127.0.0.1/offers?core=#[COREID]&profile=#[PROFILEID]"}]}}]}}})";

TEST(MarketingGameTest, TheCoinShopListsFreeGemsWhosePressOpensTheOfferWallTheServicesName)
{
    RestoreSettings restore;
    tavtest::TempDir serverData;
    tav_services_server::ServicesServer server;
    tav_services_server::ServerSettings serverSettings;
    serverSettings.dataFolder = serverData.Str();
    serverSettings.servicesKey = "offer-wall-key";
    ASSERT_TRUE(server.Start(serverSettings));
    tav_services_server::EndpointScript portal;
    portal.replyPatch = kOfferWallRules;
    server.Script("portal", portal);

    tavtest::CanvasGame game;
    const std::filesystem::path settings = game.Folder() / "online.json";
    ASSERT_TRUE(server.WriteSettings(settings.string(), "offer-wall-key", "", ""));
    OnlineServices::SetSettingsFile(settings.c_str());
    game.Start();
    ASSERT_EQ(GameStates::GetCurrentState(), GameStates::kMainGame);
    // The services name the page once the profile is synchronised (a wall
    // asked for earlier is asked for again at the marketing refresh, every
    // 30 s); the shop lists the wall only then.
    for (int i = 0; i < 3000 && !MarketingManager::CanShowOfferWall("EarnGemsInShop"); ++i)
        game.Driver().Step(1);
    ASSERT_TRUE(MarketingManager::CanShowOfferWall("EarnGemsInShop"));

    ASSERT_TRUE(game.StepUntilHas("_root.currency"));
    for (int i = 0; i < 300 && UICanvas::GetInputDisableTime() > 0; ++i)
        game.Driver().Step(1);
    game.Tap(370, 102);  // the currency bar's "+"
    ASSERT_TRUE(game.StepUntilHas("_root.scr_coinshop"));
    game.Driver().Step(4);
    // The catalogue's order: the store's gem pack, the coin pack, the offer
    // wall, the store's coin pack.
    EXPECT_EQ(game.Text("_root.scr_coinshop.panel.list.pack0.title.text"), "A pouch of gems");
    EXPECT_EQ(game.Text("_root.scr_coinshop.panel.list.pack2.title.text"), "Free gems");
    EXPECT_EQ(game.Text("_root.scr_coinshop.panel.list.pack2.price.text"), "Earn");
    EXPECT_EQ(game.Text("_root.scr_coinshop.panel.list.pack3.title.text"), "A chest of coins");
    EXPECT_FALSE(TavHTMLViewer::IsOpen());

    for (int i = 0; i < 300 && UICanvas::GetInputDisableTime() > 0; ++i)
        game.Driver().Step(1);
    game.Tap(512, 379);  // the offer wall's row, a row below the coin pack's
    game.Driver().Step(4);
    // The offer page fills the screen, with the player's ids in its address.
    ASSERT_TRUE(TavHTMLViewer::IsOpen());
    platform::shell::WebView* view = TavHTMLViewer::GetWebView();
    ASSERT_NE(view, nullptr);
    // (The stand-in's core ids and the profile's id are digits and letters,
    // which the address carries as they are.)
    const char* core = TavSvcs::GetCoreId();
    ASSERT_NE(core, nullptr);
    ASSERT_NE(*core, '\0');
    EXPECT_EQ(view->RequestURL(), std::string("https://127.0.0.1/offers?core=") + core +
                                      "&profile=" + std::to_string(TavSvcsGameProfile::GetProfileId()));
    const platform::shell::Rect* frame = TavHTMLViewer::GetContainerFrame();
    ASSERT_NE(frame, nullptr);
    EXPECT_FLOAT_EQ(frame->size.width, 1024.0f);
    EXPECT_FLOAT_EQ(frame->size.height, 768.0f);
    // Its close button takes it down; the shop is still there.
    ASSERT_NE(TavHTMLViewer::GetCloseButton(), nullptr);
    EXPECT_TRUE(TavHTMLViewer::GetCloseButton()->Press());
    game.Driver().Step(2);
    EXPECT_FALSE(TavHTMLViewer::IsOpen());
    EXPECT_TRUE(game.Has("_root.scr_coinshop"));

    game.Stop();
    server.Stop();
}

// A returning player's game leaves the sections as they are at its start;
// back in the game after another application, it asks the services for
// newer copies of every section the bundle holds.
TEST(MarketingGameTest, BackFromAnotherApplicationTheGameAsksTheServicesForNewerSections)
{
    RestoreSettings restore;
    tavtest::TempDir serverData;
    tav_services_server::ServicesServer server;
    tav_services_server::ServerSettings serverSettings;
    serverSettings.dataFolder = serverData.Str();
    serverSettings.servicesKey = "sections-key";
    ASSERT_TRUE(server.Start(serverSettings));

    tavtest::CanvasGame game;
    const std::filesystem::path settings = game.Folder() / "online.json";
    ASSERT_TRUE(server.WriteSettings(settings.string(), "sections-key", "", ""));
    OnlineServices::SetSettingsFile(settings.c_str());
    game.Start();
    ASSERT_EQ(GameStates::GetCurrentState(), GameStates::kMainGame);
    // The services connect when the portal's reply arrives, which on a busy
    // machine can be after the main game has begun; a request made before
    // then has no server to go to (and is not sent later).
    for (int i = 0; i < 3000 && (!TavSvcs::GetCoreId() || !*TavSvcs::GetCoreId()); ++i) {
        game.Driver().Step(1);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ASSERT_TRUE(TavSvcs::GetCoreId() && *TavSvcs::GetCoreId());
    EXPECT_EQ(server.CountRequests("/game/meta.php"), 0u);

    game.Game().App().ResignActive();
    game.Game().App().EnterBackground();
    game.Driver().Step(2);
    game.Game().App().EnterForeground();
    game.Game().App().BecomeActive();
    for (int i = 0; i < 1200 && server.CountRequests("/game/meta.php") == 0; ++i) {
        game.Driver().Step(1);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ASSERT_EQ(server.CountRequests("/game/meta.php"), 1u);
    std::string types;
    for (const tav_services_server::LoggedRequest& request : server.GetRequests())
        if (request.path == "/game/meta.php" && request.form.count("metaType"))
            types = request.form.at("metaType");
    std::erase(types, ' ');
    for (int32_t section = 0; section < GameMetadata::kSectionCount; ++section) {
        const std::string name = std::string("\"name\":\"") + GameMetadata::GetSectionName(section) + "\"";
        EXPECT_NE(types.find(name), std::string::npos) << name << " in " << types;
    }
    // Nothing new on the server: the game goes on.
    ASSERT_TRUE(tavtest::StepUntilMainGame(game.Driver(), 3000));

    game.Stop();
    server.Stop();
}

} // namespace
