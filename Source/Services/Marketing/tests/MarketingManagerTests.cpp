/*
 * Runs the marketing manager from JSON rules through to shown ads, queued offers and logged
 * events, with a scripted network and offer wall in place of real ones. A typical test applies a
 * section, marks requested records as ready, raises a game event or screen transition, then
 * finishes the showing and runs further frames to see the outcome. The manager, metrics,
 * promotions and shop catalogue are static state shared by the whole program, so the fixture
 * resets them around each test. Frames pass only when a test calls Update, which makes timing
 * exact.
 */
#include "MarketingManager.h"

#include "InHousePromotion.h"
#include "MarketingFixture.h"
#include "Metrics.h"

#include "GameEvents.h"
#include "ShoppingInventory.h"

#include "TavDictionary.h"
#include "TavFile.h"
#include "TavMarketingManager.h"
#include "TavMarketingOfferWall_HTML5.h"
#include "TavMarketingProvider.h"
#include "TempDir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

using namespace marketingtest;

namespace {

// The engine's clock, separate from the game's Fake().now. It stands still here, so elapsed engine
// time plays no part in the results.
int64_t g_engineNow = 1000000;

// A network the test plays: requested records wait until the test makes
// them ready; showing a ready record starts it.
class ScriptedProvider : public TavMarketingProvider {
public:
    // Marked as started at once, since this network has nothing to load or connect to.
    ScriptedProvider() : TavMarketingProvider(kTavMarketingProviderInterstitials) { SetStarted(true); }
    ~ScriptedProvider() override { DeleteAllLocations(); }
    std::vector<std::string> requests;
    int32_t shows = 0;
    int32_t RequestLocation(const TavStringT& name, int32_t locationId) override
    {
        // The name is logged before the record is cached, so requests counts repeated requests for
        // one location as well. The id is the caller's and is handed back unchanged.
        requests.push_back(name.CStr());
        CacheLocation(name, locationId, 0);
        return locationId;
    }
    bool ShowLocation(int32_t locationId) override
    {
        // An unknown id or a record that isn't ready is refused without being counted, so shows
        // holds only real showings.
        TavMarketingLocation* record = FindLocationById(locationId);
        if (!record || record->state != kTavMarketingLocationReady)
            return false;
        record->state = kTavMarketingLocationShowing;
        ++shows;
        return true;
    }
    // Every record of the name still loading becomes ready.
    void Ready(const char* name)
    {
        // Records that are showing or finished are left alone. A location requested again after a
        // showing therefore needs another call before it can show.
        for (auto* n = GetLocations().GetHead(); n; n = n->next) {
            if (n->item->name == name && n->item->state == kTavMarketingLocationRequested)
                n->item->state = kTavMarketingLocationReady;
        }
    }
    // Ends the showing with the given state, through the base class's own path, so the manager
    // hears of it as it would from a real network.
    void Finish(const char* name, int32_t state) { FinishShowingByName(TavStringT(name), state); }
};

// An offer wall whose pages the test plays.
class ScriptedWall : public TavMarketingOfferWall {
public:
    ScriptedWall() : TavMarketingOfferWall(kTavMarketingOfferWallHTML5) { SetStarted(true); }
    ~ScriptedWall() override { DeleteAllLocations(); }
    int32_t shows = 0;
    int32_t RequestOffer(const TavMarketingUserIdentity&, const TavStringT& name, int32_t,
                         const TavStringT&) override
    {
        // Unlike the provider, the wall makes its own id, taken from the manager's counter. The
        // new record joins the wall's list and stays there until the destructor empties it.
        auto* record = new TavMarketingOfferWallLocation;
        record->name = name;
        record->locationId = TavMarketingManager::NextOfferRequestId();
        GetLocations().Append(&record->node);
        return record->locationId;
    }
    bool ShowLocation(int32_t locationId) override
    {
        // Counted before any check of the record. A count of 0 therefore proves that the manager
        // never asked, not that the wall turned it down.
        ++shows;
        if (TavMarketingOfferWallLocation* record = FindLocationById(locationId))
            record->state = kTavMarketingLocationShowing;
        return true;
    }
    bool RemoveLocation(const TavStringT&) override { return false; }
};

// One block with wide limits, 1000 impressions and no minimum interval, so that the engine's own
// pacing doesn't hide what a test's rules decide. The provider and wall names match the kinds the
// two scripted classes are built with.
constexpr const char* kEngineConfiguration = R"({"version":"7","blocks":[{"timeSinceInstalled":0,
  "maxImpressionsInTimePeriod":1000,"impressionTimePeriodDuration":3600,"minImpressionIntervalTime":0,
  "session":{"timePeriod":86400,"min":0,"max":99999},"interstitialProviders":{"Interstitials":1},
  "offerwallProviders":{"HTML5":1}}]})";

class MarketingTest : public ::testing::Test {
protected:
    // The order matters: folders and file system first, then the engine and metrics are reset,
    // then the fake game is installed, and only then is the manager initialised. The scripted
    // network and wall go in after that, and the engine's configuration last.
    void SetUp() override
    {
        for (const char* sub : {"res", "docs", "cache"})
            std::filesystem::create_directories(m_temp.Path() / sub);
        TavFile::SetResourceDirectory((m_temp.Path() / "res").c_str());
        TavFile::SetDocumentsDirectory((m_temp.Path() / "docs").c_str());
        TavFile::SetCacheDirectory((m_temp.Path() / "cache").c_str());
        TavFile::InitialiseFileSystem();
        TavMarketingManager::Reset();
        // Set after the reset above and before anything is requested, so no request is timed by
        // the real clock.
        TavMarketingManager::SetTimeSource([] { return g_engineNow; }, [] { return int64_t{0}; });
        Metrics::Reset();
        InstallFakeGame();
        // Lists the parameters an adView event carries. The dictionary is a member so that its
        // root stays valid for the whole test.
        m_metrics = Json(R"({"events":{"adView":["name","category","dur","success"]}})");
        Metrics::SetMetadata(m_metrics->GetRoot());
        InHousePromotion::ResetSessionImpressions();
        ShoppingInventory::Clear();
        // "lamp" is the only item in the catalogue, so a promotion for any other shop id has
        // nothing to sell.
        auto item = std::make_unique<ShoppingItem>();
        item->identifier = TavStringT("lamp");
        ShoppingInventory::GetCatalogue().AddItem("Shop", "Decor", std::move(item));
        MarketingManager::Initialise();
        // The test's own network and wall instead of the built-in ones.
        if (TavMarketingOfferWall* html = TavMarketingOfferWall_HTML5::Get())
            TavMarketingManager::RemoveOfferWall(html);
        TavMarketingManager::AddOfferWall(&m_wall);
        TavMarketingManager::AddProvider(&m_provider);
        // This dictionary dies at the end of SetUp, so the manager has to take what it needs from
        // it during the call.
        auto configuration = Json(kEngineConfiguration);
        MarketingManager::ApplyPortalAdRules(configuration->GetRoot());
    }
    void TearDown() override
    {
        // The wall and provider are members of the fixture, not heap objects for the engine to
        // delete. They are taken out before the manager and engine shut down, while they are still
        // alive.
        TavMarketingManager::RemoveProvider(&m_provider);
        TavMarketingManager::RemoveOfferWall(&m_wall);
        MarketingManager::Deinitialise();
        TavMarketingManager::Reset();
        // Takes the test's clock functions out of the engine again.
        TavMarketingManager::SetTimeSource(nullptr, nullptr);
        ShoppingInventory::Clear();
        Metrics::Reset();
        TavFile::ShutdownFileSystem();
    }
    // Applies the section as the worker would and lets a frame adopt it.
    void Apply(const char* text)
    {
        // The section is destroyed on return, so the rules must not point into it. The Update
        // below also counts as one half-second frame, which matters to tests that count frames.
        auto section = Json(text);
        MarketingManager::SetMetadataFrom(section->GetRoot());
        MarketingManager::Update();
    }
    int32_t IdOf(const char* name)
    {
        for (int32_t i = 0; i < MarketingManager::GetLocationCount(); ++i) {
            if (std::string(MarketingManager::GetLocationName(i)) == name)
                return MarketingManager::GetLocationId(i);
        }
        // Returned when no location has the name.
        return -999;
    }
    // Sends the event without data. In these tests 7 runs the OnLevelUp rule, 104 the
    // OnMinigameSessionComplete rule, and 116 begins a new session of promotion impressions.
    static void Event(int32_t id) { MarketingManager::OnGameEvent(id, nullptr, 0); }

    tavtest::TempDir m_temp;
    ScriptedProvider m_provider;
    ScriptedWall m_wall;
    std::unique_ptr<TavDictionary> m_metrics;
};

// Three interstitial locations and two wall locations, of which the one without data is dropped.
// Each rule leads from an event to one location: a level-up to "Shop", the repair video to
// "Reward" and the gem offer to the wall "Gems".
constexpr const char* kAds = R"({"ad_data":{"TavMarketingAd":{"locations":["Default","Shop","Reward"],
  "wall_locations":[{"location":"Gems","data":"page"},{"location":"NoData"}]}},
  "OnLevelUp":{"location":"Shop"},"EarnInstantRepair":{"location":"Reward"},"EarnGemsInShop":{"location":"Gems"}})";

// ---- Marketing manager ----

TEST_F(MarketingTest, LocationsAreReadFromStringsOnlyAndRequestedOnce)
{
    // The number 4 isn't a string and is skipped, so "Default" moves up to index 0 and two
    // locations remain.
    Apply(R"({"ad_data":{"TavMarketingAd":{"locations":[4,"Default","Shop"],"ContentUpdateTime":12}}})");
    ASSERT_EQ(MarketingManager::GetLocationCount(), 2);
    EXPECT_STREQ(MarketingManager::GetLocationName(0), "Default");
    EXPECT_STREQ(MarketingManager::GetLocationName(1), "Shop");
    EXPECT_FLOAT_EQ(MarketingManager::GetContentUpdateTime(), 12.0f);
    EXPECT_EQ(m_provider.requests, (std::vector<std::string>{"Default", "Shop"}));
    // One more frame brings the time nowhere near the 12 seconds of the refresh, so nothing is
    // requested again.
    MarketingManager::Update();
    EXPECT_EQ(m_provider.requests.size(), 2u);
    // A section without ad data keeps the locations of the last one.
    Apply(R"({"SupportedEvents":["x"]})");
    EXPECT_EQ(MarketingManager::GetLocationCount(), 2);
    EXPECT_TRUE(MarketingManager::HasAdData());
}

TEST_F(MarketingTest, TheTimedRefreshRequestsAgainUnlessTheTimeIsZero)
{
    // Frames are half a second long in the fake; each request pass gives the
    // location a new id.
    Apply(R"({"ad_data":{"TavMarketingAd":{"locations":["Default"],"ContentUpdateTime":1}}})");
    // With a time of 1, two half-second frames make a refresh. Apply's own frame is the first and
    // the next Update the second, so the id changes there. It then holds for one frame and changes
    // again on the one after.
    const int32_t first = IdOf("Default");
    MarketingManager::Update();
    const int32_t second = IdOf("Default");
    EXPECT_NE(second, first);
    MarketingManager::Update();
    EXPECT_EQ(IdOf("Default"), second);
    MarketingManager::Update();
    EXPECT_NE(IdOf("Default"), second);

    Apply(R"({"ad_data":{"TavMarketingAd":{"locations":["Default"],"ContentUpdateTime":0}}})");
    const int32_t kept = IdOf("Default");
    // Twenty frames are ten seconds, far past the earlier one-second refresh, so an unchanged id
    // shows that zero turns the timer off instead of firing on each frame.
    for (int i = 0; i < 20; ++i)
        MarketingManager::Update();
    EXPECT_EQ(IdOf("Default"), kept);
    EXPECT_TRUE(MarketingManager::AreLocationsRequested());
    // The return to the foreground asks again.
    MarketingManager::OnForeground();
    MarketingManager::Update();
    EXPECT_NE(IdOf("Default"), kept);
}

TEST_F(MarketingTest, ProvidersAreCreatedOnlyByTheFirstSection)
{
    Apply(R"({"MediatorsEnabled":{"Interstitials":false,"Video":false}})");
    // Turning everything on in a second section creates nothing, not even for "Content", which the
    // first section didn't mention.
    Apply(R"({"MediatorsEnabled":{"Interstitials":true,"Video":true,"Content":true}})");
    for (int32_t id = 0; id < kTavMarketingProviderCount; ++id)
        EXPECT_FALSE(MarketingManager::WasProviderCreated(id)) << id;
    int32_t providers = 0;
    for (TavMarketingProvider* p = TavMarketingManager::GetFirstProvider(); p;
         p = TavMarketingManager::GetNextProvider(p))
        ++providers;
    EXPECT_EQ(providers, 1); // the test's own
}

TEST_F(MarketingTest, ARewardedVideoCompletesTheRepairOnceAndIsRequestedAgain)
{
    Apply(kAds);
    // Kept to prove later that the location was given a fresh request and not its finished record
    // again.
    const int32_t first = IdOf("Reward");
    ASSERT_NE(first, kTavMarketingNoLocation);
    m_provider.Ready("Reward");
    EXPECT_TRUE(MarketingManager::IsInstantRepairVideoAvailable());
    EXPECT_TRUE(MarketingManager::ShowInstantRepairVideo());
    // A frame runs while the video is showing, so the manager sees it under way before it ends.
    MarketingManager::Update();
    m_provider.Finish("Reward", kTavMarketingLocationCompleted);
    MarketingManager::Update();
    EXPECT_EQ(Fake().repairsWatched, 1);
    // A further frame with the same finished video must not count the repair a second time.
    MarketingManager::Update();
    EXPECT_EQ(Fake().repairsWatched, 1);
    // One request came from Apply and one from the completed showing.
    EXPECT_EQ(std::count(m_provider.requests.begin(), m_provider.requests.end(), "Reward"), 2);
    EXPECT_NE(IdOf("Reward"), kTavMarketingNoLocation);
    EXPECT_NE(IdOf("Reward"), first);
}

TEST_F(MarketingTest, ADismissedInterstitialReportsTheSecondsSinceTheLastShowingFrame)
{
    Apply(kAds);
    m_provider.Ready("Shop");
    Fake().now = 5000;
    Event(7);
    ASSERT_EQ(m_provider.shows, 1);
    MarketingManager::Update(); // showing: the show time is 5000
    // The duration runs from the last frame that saw the ad showing: 5009 - 5000 = 9, logged as
    // "9.000000". No Update follows the finish, so the event has to be logged by the finish
    // itself.
    Fake().now = 5009;
    m_provider.Finish("Shop", kTavMarketingLocationClosed);
    ASSERT_EQ(Logged().size(), 1u);
    EXPECT_EQ(Logged()[0].name, "adView");
    EXPECT_EQ(Logged()[0].Get("dur"), "9.000000");
    EXPECT_EQ(Logged()[0].Get("name"), "Shop");
    // The ad was closed and not completed, which is logged as no success.
    EXPECT_EQ(Logged()[0].Get("success"), "0");
}

TEST_F(MarketingTest, NewRulesTakeEffectOnlyWhenTheMainThreadAdoptsThem)
{
    Apply(R"({"SupportedEvents":["a","b"]})");
    ASSERT_EQ(MarketingManager::GetSupportedEventCount(), 2);
    // The worker hands a section over; until a main-thread entry point runs,
    // the rules in use stay whole.
    auto next = Json(R"({"SupportedEvents":["c"],"ad_data":{"TavMarketingAd":{"locations":["X"]}}})");
    MarketingManager::SetMetadataFrom(next->GetRoot());
    // Both counts still describe the first section: two events, and no locations because it had no
    // ad data.
    EXPECT_EQ(MarketingManager::GetSupportedEventCount(), 2);
    EXPECT_EQ(MarketingManager::GetLocationCount(), 0);
    MarketingManager::Update();
    EXPECT_EQ(MarketingManager::GetSupportedEventCount(), 1);
    EXPECT_EQ(MarketingManager::GetLocationCount(), 1);
}

// ---- Promotions ----

std::string Promotion(const char* criteria, const char* type = "PurchaseItem", const char* shop = "lamp")
{
    // The criteria go in as raw JSON, while type and shop are placed between quotes without
    // escaping. The empty ad section leaves no interstitial location, so a level-up can only
    // result in an offer.
    return std::string(R"({"SupportedEvents":["OnLevelUp","EarnInstantRepair"],"ad_data":{"TavMarketingAd":{}},
      "In-House":[{"promotionType":")") + type + R"(","shopID":")" + shop +
           R"(","icon":"lampIcon","textTitle":"T","textDescription":"D","textGet":"G","criteria":)" + criteria +
           "}]}";
}

TEST_F(MarketingTest, SessionImpressionLimits)
{
    Fake().icons["lampIcon"] = "icons/lamp.png";
    struct Case {
        const char* criteria;
        int32_t shown; // of five tries
    };
    // A missing limit and -1 both mean no limit, while 0 blocks the promotion. With limits 2 and 3
    // on the same event, the first criterion stops matching after two impressions and the second
    // still allows one more, so three are shown. An empty list matches nothing.
    const Case cases[] = {
        {R"([{"event":"OnLevelUp"}])", 5},
        {R"([{"event":"OnLevelUp","SessionTotalImpressions":0}])", 0},
        {R"([{"event":"OnLevelUp","SessionTotalImpressions":-1}])", 5},
        {R"([{"event":"OnLevelUp","SessionTotalImpressions":2}])", 2},
        {R"([{"event":"OnLevelUp","SessionTotalImpressions":2},{"event":"OnLevelUp","SessionTotalImpressions":3}])", 3},
        {R"([{"event":"OnQuestComplete"}])", 0},
        {R"([])", 0},
    };
    std::string firstOffer;
    for (const Case& c : cases) {
        Apply(Promotion(c.criteria).c_str());
        // Starts the impression count again, otherwise the showings of one case would use up the
        // limit of the next.
        Event(116); // a new session
        Fake().offers.clear();
        for (int i = 0; i < 5; ++i)
            Event(7);
        EXPECT_EQ(static_cast<int32_t>(Fake().offers.size()), c.shown) << c.criteria;
        if (firstOffer.empty() && !Fake().offers.empty())
            firstOffer = Fake().offers.front();
    }
    EXPECT_EQ(firstOffer, "lamp|T|icons/lamp.png");
}

TEST_F(MarketingTest, OwnedItemsUpgradedCartsAndOtherTypesShowNothing)
{
    // The fake player is at level 2, so equal bounds of 2 show that both ends are included.
    Apply(Promotion(R"([{"event":"OnLevelUp","minLevel":2,"maxLevel":2}])").c_str());
    // Owning one lamp is enough to hide the offer for it.
    Fake().inventory["lamp"] = 1;
    Event(7);
    EXPECT_TRUE(Fake().offers.empty());
    Fake().inventory.clear();
    Fake().cartUpgradeLevels["lamp"] = 1;
    Event(7);
    EXPECT_TRUE(Fake().offers.empty());
    // At level 0 the lamp is still listed as a cart upgrade but hasn't been bought, so the offer
    // appears.
    Fake().cartUpgradeLevels["lamp"] = 0;
    Event(7);
    EXPECT_EQ(Fake().offers.size(), 1u);
    // One level above maxLevel, so the count stays at one.
    Fake().level = 3;
    Event(7);
    EXPECT_EQ(Fake().offers.size(), 1u);

    Fake().level = 2;
    Apply(Promotion(R"([{"event":"OnLevelUp"}])", "GiveItem").c_str());
    Event(7);
    // The type is right this time, but the catalogue has no such item.
    Apply(Promotion(R"([{"event":"OnLevelUp"}])", "PurchaseItem", "not_in_shop").c_str());
    Event(7);
    EXPECT_EQ(Fake().offers.size(), 1u);
    // Six level-ups were raised and one offer was shown. The hidden ones used up no impressions.
    EXPECT_EQ(InHousePromotion::GetSessionImpressions(), 1u);
}

TEST_F(MarketingTest, APromotionWithoutItsIconShowsTheDefaultIcon)
{
    // Only "Default" is known here. The promotion's own key "lampIcon" finds nothing, so the offer
    // carries the default path.
    Fake().icons["Default"] = "icons/default.png";
    Apply(Promotion(R"([{"event":"OnLevelUp"}])").c_str());
    Event(7);
    EXPECT_EQ(Fake().offers, std::vector<std::string>{"lamp|T|icons/default.png"});
}

// ---- Rules ----

TEST_F(MarketingTest, EveryNthMinigameSessionOffersTheInterstitial)
{
    struct Case {
        const char* count;
        std::vector<int32_t> shownAfter;
    };
    // The count is cut to a whole number, so "1.9" acts as 1 and offers the ad after each session.
    // "3" does so when the session number divides by 3, and zero or a negative count never does.
    const Case cases[] = {{"1.9", {1, 2, 3, 4, 5, 6, 7, 8, 9, 10}}, {"3", {3, 6, 9}}, {"0", {}}, {"-2", {}}};
    for (const Case& c : cases) {
        Apply((std::string(R"({"ad_data":{"TavMarketingAd":{"locations":["Default"]}},
              "OnMinigameSessionComplete":{"completedMinigames":)") + c.count + "}}").c_str());
        std::vector<int32_t> shownAfter;
        Fake().stats.minigamesThisSession = 0;
        for (int32_t session = 1; session <= 10; ++session) {
            m_provider.Ready("Default");
            // The fake doesn't count sessions itself, so the number has to be set before the event
            // that reads it.
            Fake().stats.minigamesThisSession = session;
            const int32_t before = m_provider.shows;
            Event(104);
            if (m_provider.shows != before) {
                shownAfter.push_back(session);
                m_provider.Finish("Default", kTavMarketingLocationClosed);
                // These frames let the manager deal with the closed ad and request the location
                // again. Without a new request, Ready would find nothing loading in the next
                // session and the ad couldn't show.
                MarketingManager::Update();
                MarketingManager::Update();
            }
        }
        EXPECT_EQ(shownAfter, c.shownAfter) << c.count;
    }
}

TEST_F(MarketingTest, ScreenTransitions)
{
    Apply(R"({"ad_data":{"TavMarketingAd":{"locations":["Default","Map"]}},
      "screen transition":{"home":{"shop":{"location":"Map"}},"*":{"shop":{"location":"Map"},"quests":{}}}})");
    m_provider.Ready("Map");
    m_provider.Ready("Default");
    // Only the address is used, as a context that isn't null. The null case below is refused
    // although its rule exists.
    int context = 0;
    // "home" has an entry without "map" or "*": nothing, even though the
    // top-level "*" holds the screen entered.
    EXPECT_FALSE(MarketingManager::OnScreenTransition(&context, TavStringT("home"), TavStringT("quests")));
    EXPECT_FALSE(MarketingManager::OnScreenTransition(nullptr, TavStringT("home"), TavStringT("shop")));
    EXPECT_EQ(m_provider.shows, 0);
    EXPECT_TRUE(MarketingManager::OnScreenTransition(&context, TavStringT("home"), TavStringT("shop")));
    EXPECT_EQ(m_provider.shows, 1);
    // The first ad has to end before the next transition can show another.
    m_provider.Finish("Map", kTavMarketingLocationClosed);
    MarketingManager::Update();
    // A rule without a location shows the interstitial at "Default".
    EXPECT_TRUE(MarketingManager::OnScreenTransition(&context, TavStringT("map"), TavStringT("quests")));
    // "map" has no entry of its own, so the top-level "*" answers for it, and its "quests" rule is
    // empty.
    EXPECT_EQ(m_provider.shows, 2);
}

TEST_F(MarketingTest, ATransitionRuleWithoutLocationLooksForPromotionsUnderNotFound)
{
    Apply(R"({"SupportedEvents":["NotFound"],"ad_data":{"TavMarketingAd":{"locations":["Default"]}},
      "screen transition":{"*":{"*":{}}},
      "In-House":[{"promotionType":"PurchaseItem","shopID":"lamp","icon":"i","textTitle":"T",
        "textDescription":"D","textGet":"G","criteria":[{"event":"NotFound","SessionTotalImpressions":1}]}]})");
    Fake().icons["i"] = "i.png";
    m_provider.Ready("Default");
    int context = 0;
    // A promotion comes before the interstitial. The first transition uses the promotion's single
    // impression and leaves the ready ad alone. The second finds the limit reached and falls
    // through to the interstitial at "Default".
    EXPECT_TRUE(MarketingManager::OnScreenTransition(&context, TavStringT("a"), TavStringT("*")));
    EXPECT_EQ(Fake().offers.size(), 1u);
    EXPECT_EQ(m_provider.shows, 0);
    EXPECT_TRUE(MarketingManager::OnScreenTransition(&context, TavStringT("a"), TavStringT("*")));
    EXPECT_EQ(m_provider.shows, 1);
}

TEST_F(MarketingTest, ARequestedWallThatIsNotReadyCanShowButTriggersNothing)
{
    Apply(kAds);
    // "NoData" was dropped, so the one wall left is "Gems" at index 0.
    ASSERT_EQ(MarketingManager::GetWallLocationCount(), 1);
    ASSERT_NE(MarketingManager::GetWallLocationId(0), kTavMarketingNoLocation);
    EXPECT_TRUE(MarketingManager::CanShowOfferWall("EarnGemsInShop"));
    // The rule and the wall request both exist, but the record is still loading, so the trigger
    // doesn't reach the wall.
    MarketingManager::TriggerLocation("EarnGemsInShop");
    EXPECT_EQ(m_wall.shows, 0);
    // The wall has no Ready helper, so the state is set directly on the record, found by the id
    // the manager holds.
    m_wall.FindLocationById(MarketingManager::GetWallLocationId(0))->state = kTavMarketingLocationReady;
    MarketingManager::TriggerLocation("EarnGemsInShop");
    EXPECT_EQ(m_wall.shows, 1);
    EXPECT_FALSE(MarketingManager::CanShowOfferWall("NoSuchRule"));
    Fake().oldDevice = true;
    EXPECT_FALSE(MarketingManager::CanShowOfferWall("EarnGemsInShop"));
}

TEST_F(MarketingTest, TheRepairVideoIsAvailableOnlyWhenAProviderCanShowIt)
{
    Apply((std::string(R"({"SupportedEvents":["EarnInstantRepair"],"EarnInstantRepair":{"location":"Reward"},
      "ad_data":{"TavMarketingAd":{"locations":["Reward"]}},
      "In-House":[{"promotionType":"PurchaseItem","shopID":"lamp","icon":"i","textTitle":"T",
        "textDescription":"D","textGet":"G","criteria":[{"event":"EarnInstantRepair"}]}]})"))
              .c_str());
    // An eligible promotion makes the rule ready, but not the video.
    EXPECT_TRUE(MarketingManager::IsRuleReady("EarnInstantRepair"));
    // The rule can be met by the promotion alone, but the video needs a ready record. If the two
    // were mixed up, the player would be offered a video that can't play.
    EXPECT_FALSE(MarketingManager::IsInstantRepairVideoAvailable());
    EXPECT_FALSE(MarketingManager::ShowInstantRepairVideo());
    m_provider.Ready("Reward");
    EXPECT_TRUE(MarketingManager::IsInstantRepairVideoAvailable());
    // The record is still ready, so the old device alone turns the answer to false.
    Fake().oldDevice = true;
    EXPECT_FALSE(MarketingManager::IsInstantRepairVideoAvailable());
}

} // namespace
