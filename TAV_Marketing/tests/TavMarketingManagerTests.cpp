/*
 * Tests the static marketing manager and the provider base class: reading a configuration into
 * blocks, choosing the active block, and keeping location records across providers. Configure
 * supplies the blocks, UpdateTimePeriods renews the periods and picks a block, and
 * ShowInterstitial then asks the providers that block enables. ScriptedProvider plays the network,
 * so a test decides when a record becomes ready or ends. Time moves only when a test changes
 * g_now. Providers are added to the manager by pointer and are taken out again before they go out
 * of scope.
 */
#include "MarketingTestFixture.h"

#include "TavDateTime.h"
#include "TavMarketingManager.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using marketingtest::g_now;
using marketingtest::ScriptedProvider;

namespace {

// Empty subclasses: their names group the tests, while setup and teardown are the same for all
// three.
class MarketingConfigurationTest : public marketingtest::MarketingFixture {};
class MarketingSelectionTest : public marketingtest::MarketingFixture {};
class MarketingLocationsTest : public marketingtest::MarketingFixture {};

// A block that passes as long as fewer than `limit` impressions were shown.
std::string OpenBlock(int limit, const std::string& extra = "")
{
    // The extra text follows the session object directly, so it must be empty or begin with a
    // comma.
    return "{\"maxImpressionsInTimePeriod\":" + std::to_string(limit) +
           ",\"impressionTimePeriodDuration\":3600,\"session\":{\"timePeriod\":86400,\"min\":0,\"max\":1000}" +
           extra + "}";
}

} // namespace

// ---- Configuration ----

TEST_F(MarketingConfigurationTest, TheVersionEventIsSentOncePerNewVersion)
{
    TavMarketingManager::Initialise(&m_listener, TavStringT("Media/Marketing/none.txt"));
    EXPECT_TRUE(m_listener.events.empty());
    // The start value counts as a stored version, which is why a configuration with version "0" is
    // no change.
    EXPECT_STREQ(TavMarketingManager::GetConfigurationVersion().CStr(), "0");
    Configure(R"({"version":"0"})");
    EXPECT_TRUE(m_listener.events.empty()) << "a version equal to the stored one sends nothing";
    Configure(R"({"version":"7"})");
    ASSERT_EQ(m_listener.events.size(), 1u);
    EXPECT_EQ(m_listener.events[0], R"(MarketingManagerConfigVersionChanged {"version":"7"})");
    Configure(R"({"version":"7"})");
    Configure(R"({"version":7})"); // not a string: ignored
    EXPECT_EQ(m_listener.events.size(), 1u);
    EXPECT_STREQ(TavMarketingManager::GetConfigurationVersion().CStr(), "7");
}

TEST_F(MarketingConfigurationTest, ProviderNamesMatchWithoutCaseAndPrioritiesAreNumbers)
{
    struct Case {
        const char* providers;
        int32_t id;
        bool enabled;
        int32_t priority;
    };
    // A string as priority enables the provider with 999999. Numbers lose their fraction toward
    // zero (2.9 gives 2, -2.9 gives -2) and are held to the int32 range, so 1e12 becomes
    // 2147483647. A provider that is not named stays off with 90000 plus its id: 90001 for id 1,
    // 90000 for id 0.
    const Case cases[] = {
        {R"({"interstitials":5})", 1, true, 5},
        {R"({"INTERSTITIALS":"high"})", 1, true, 999999},
        {R"({"Interstitials":2.9})", 1, true, 2},
        {R"({"Interstitials":-2.9})", 1, true, -2},
        {R"({"Interstitials":1e12})", 1, true, 2147483647},
        {R"({"NotAProvider":1})", 1, false, 90001},
        {R"({"Video":1})", 1, false, 90001},
        {R"({"Video":1})", 5, true, 1},
        {R"({"INVALID":1})", 0, false, 90000},
    };
    for (const Case& c : cases) {
        Configure(std::string(R"({"blocks":[{"interstitialProviders":)") + c.providers + "}]}");
        // Fetched again in each round, since Configure replaces the blocks and a pointer from the
        // round before must not be kept.
        const TavMarketingBlock* block = TavMarketingManager::GetBlock(0);
        ASSERT_NE(block, nullptr);
        EXPECT_EQ(block->interstitialEnabled[c.id] != 0, c.enabled) << c.providers;
        EXPECT_EQ(block->interstitialPriority[c.id], c.priority) << c.providers;
    }
}

TEST_F(MarketingConfigurationTest, ABlockWithOnlyProvidersNeverPasses)
{
    // Limits that are left out do not mean unlimited: without an impression limit and a session
    // range the block has no way to pass.
    Configure(R"({"blocks":[{"interstitialProviders":{"Interstitials":1}}]})");
    for (int64_t later : {0, 1, 100000}) {
        // The steps add up, so the block is tried at 0, 1 and 100001 after the start; no new
        // period lets it through.
        g_now += later;
        TavMarketingManager::UpdateTimePeriods();
        EXPECT_EQ(TavMarketingManager::GetActiveBlockIndex(), -1);
        EXPECT_FALSE(TavMarketingManager::IsBlockSatisfied(*TavMarketingManager::GetBlock(0)));
    }
}

TEST_F(MarketingConfigurationTest, BlockLocationProvidersNeedOfferWallData)
{
    Configure(R"({"blocks":[{"locationProviders":{"Gems":["Content"]}},
                            {"locationProviders":{"Gems":["Content"]},
                             "offerwallData":{"html5":[{"location":"Gems","data":"https://o.example/x"},{"location":"Coins"}]}}]})");
    ASSERT_EQ(TavMarketingManager::GetBlockCount(), 2);
    // The two blocks differ in the offer-wall data alone, so it is the missing data that empties
    // this list.
    EXPECT_TRUE(TavMarketingManager::GetBlock(0)->locationProviders.empty());
    const TavMarketingBlock* withData = TavMarketingManager::GetBlock(1);
    ASSERT_EQ(withData->locationProviders.size(), 1u);
    EXPECT_TRUE(withData->locationProviders[0].enabled[kTavMarketingProviderContent]);
    // The key "html5" is matched without regard to case. The entry for Coins has no data but still
    // counts, which makes two.
    ASSERT_EQ(withData->offerWallData[kTavMarketingOfferWallHTML5].size(), 2u);
    EXPECT_STREQ(withData->offerWallData[1][0].data.CStr(), "https://o.example/x");
    EXPECT_STREQ(withData->offerWallData[1][1].data.CStr(), "") << "a missing data member gives an empty string";
}

TEST_F(MarketingConfigurationTest, GlobalValuesSurviveAConfigurationWithoutThem)
{
    // The total 50.5 is cut to 50. In Reward's list "video" matches despite its lower case, while
    // the number 3 and the unknown name are passed over without spoiling the rest.
    Configure(R"({"minSessionTotal":2,"maxSessionTotal":50.5,"locationProviders":{"Reward":["video",3,"Nope"]},
                  "blocks":[{}]})");
    EXPECT_EQ(TavMarketingManager::GetMinSessionTotal(), 2);
    EXPECT_EQ(TavMarketingManager::GetMaxSessionTotal(), 50);
    ASSERT_EQ(TavMarketingManager::GetLocationProviders().size(), 1u);
    EXPECT_TRUE(TavMarketingManager::GetLocationProviders()[0].enabled[kTavMarketingProviderVideo]);
    EXPECT_EQ(TavMarketingManager::GetBlockCount(), 1);
    // A member that is missing or of the wrong type keeps its earlier value. The blocks are the
    // exception: they are replaced by every configuration, even by none.
    Configure(R"({"minSessionTotal":"3"})");
    EXPECT_EQ(TavMarketingManager::GetMinSessionTotal(), 2) << "a string is no number";
    EXPECT_EQ(TavMarketingManager::GetLocationProviders().size(), 1u);
    EXPECT_EQ(TavMarketingManager::GetBlockCount(), 0) << "a missing \"blocks\" leaves none";
}

TEST_F(MarketingConfigurationTest, TheShippedConfigurationHasAVersionAndNoBlocks)
{
    std::filesystem::create_directories(m_temp.Path() / "res/Media/Marketing");
    // The file is copied below the resource folder because Initialise looks it up by its relative
    // path. The folders have to exist first, as copy_file does not create them.
    std::filesystem::copy_file(TAV_MARKETING_DEFAULT_CONFIG, m_temp.Path() / "res/Media/Marketing/defaultMarketingConfig.txt");
    TavMarketingManager::Initialise(&m_listener, TavStringT("Media/Marketing/defaultMarketingConfig.txt"));
    // The version must differ from the start value "0", or the event expected on the next line
    // would not be sent.
    EXPECT_STRNE(TavMarketingManager::GetConfigurationVersion().CStr(), "0");
    EXPECT_EQ(m_listener.events.size(), 1u);
    EXPECT_EQ(TavMarketingManager::GetBlockCount(), 0);
    EXPECT_EQ(TavMarketingManager::GetMinSessionTotal(), 0);
    EXPECT_EQ(TavMarketingManager::GetMaxSessionTotal(), 9999999);
    // No block, so no interstitial, however ready the location.
    ScriptedProvider provider(kTavMarketingProviderInterstitials);
    TavMarketingManager::AddProvider(&provider);
    const int32_t id = TavMarketingManager::RequestLocation(TavStringT("Loading"));
    provider.OnLocationReady(TavStringT("Loading"));
    EXPECT_FALSE(TavMarketingManager::ShowInterstitial(id));
    // The provider lives on this function's stack and the manager holds a pointer to it, so it has
    // to be taken out before the function ends.
    TavMarketingManager::RemoveProvider(&provider);
}

// ---- Selection ----

TEST_F(MarketingSelectionTest, TheLastPassingBlockIsActiveAndAnEarlierOneTakesOverAtItsLimit)
{
    ScriptedProvider provider(kTavMarketingProviderInterstitials);
    TavMarketingManager::AddProvider(&provider);
    // Block 0 allows ten impressions and block 1 two. Both pass at first, and the later one in the
    // list wins.
    Configure("{\"blocks\":[" + OpenBlock(10, R"(,"interstitialProviders":{"Interstitials":1})") + "," +
              OpenBlock(2, R"(,"interstitialProviders":{"Interstitials":1})") + "]}");
    TavMarketingManager::UpdateTimePeriods();
    EXPECT_EQ(TavMarketingManager::GetActiveBlockIndex(), 1);
    for (int shown = 0; shown < 2; ++shown) {
        const int32_t id = TavMarketingManager::RequestLocation(TavStringT("Loading"));
        provider.OnLocationReady(TavStringT("Loading"));
        ASSERT_TRUE(TavMarketingManager::ShowInterstitial(id));
        // Ends the showing by hand. While a provider is still showing, the manager refuses the
        // next ShowInterstitial.
        provider.SetLocationState(id, kTavMarketingLocationClosed);
        TavMarketingManager::ReleaseLocation(id);
    }
    EXPECT_EQ(TavMarketingManager::GetImpressionsInTimePeriod(), 2);
    // Two shown is no longer fewer than block 1's limit of two but still below block 0's ten, so
    // the new choice falls back to block 0.
    TavMarketingManager::UpdateTimePeriods();
    EXPECT_EQ(TavMarketingManager::GetActiveBlockIndex(), 0);
    TavMarketingManager::RemoveProvider(&provider);
}

TEST_F(MarketingSelectionTest, AMinimumIntervalFailsForItsFirstSecondsAfterStart)
{
    TavMarketingManager::Initialise(nullptr, TavStringT("none"));
    Configure("{\"blocks\":[" + OpenBlock(5, R"(,"minImpressionIntervalTime":60)") + "]}");
    const TavMarketingBlock& block = *TavMarketingManager::GetBlock(0);
    // The interval is measured from Initialise as if an impression had just been shown. After 59
    // the block fails and after exactly 60 it passes, so the bound itself counts as enough.
    g_now += 59;
    EXPECT_FALSE(TavMarketingManager::IsBlockSatisfied(block));
    g_now += 1;
    EXPECT_TRUE(TavMarketingManager::IsBlockSatisfied(block));
}

TEST_F(MarketingSelectionTest, TheFirstSessionOfAPeriodResetsTheLastImpressionTime)
{
    TavMarketingManager::Initialise(nullptr, TavStringT("none"));
    TavMarketingManager::SetSessionTotal(9);
    Configure(R"({"blocks":[{"maxImpressionsInTimePeriod":5,"session":{"timePeriod":10,"min":0,"max":10}}]})");
    // One more than the session period of 10, so the next update begins a new period and stores
    // the current total, 9, as its start.
    g_now += 11;
    TavMarketingManager::UpdateTimePeriods(); // a new session period starts at 9
    ASSERT_EQ(TavMarketingManager::GetSessionsAtStartOfLastTimePeriod(), 9);
    const int64_t before = TavMarketingManager::GetLastImpressionTime();
    g_now += 5;
    // With the period starting at 9, a total of 10 is its first session, and that moves the last
    // impression time to now.
    TavMarketingManager::SetSessionTotal(10);
    EXPECT_EQ(TavMarketingManager::GetLastImpressionTime(), g_now);
    EXPECT_NE(before, g_now);
    // A total below the period's start lowers the start.
    TavMarketingManager::SetSessionTotal(4);
    EXPECT_EQ(TavMarketingManager::GetSessionsAtStartOfLastTimePeriod(), 4);
}

TEST_F(MarketingSelectionTest, EqualPrioritiesKeepTheirOrder)
{
    ScriptedProvider x(kTavMarketingProviderInterstitials), y(kTavMarketingProviderMediation),
        z(kTavMarketingProviderContent);
    for (ScriptedProvider* p : {&x, &y, &z})
        TavMarketingManager::AddProvider(p);
    Configure("{\"blocks\":[" +
              OpenBlock(5, R"(,"interstitialProviders":{"Interstitials":5,"Mediation":5,"Content":1})") + "]}");
    // Choosing a block also sorts the manager's provider list by that block's priorities; the loop
    // below reads the sorted list.
    TavMarketingManager::SelectActiveBlock();
    std::vector<TavMarketingProvider*> order;
    for (TavMarketingProvider* p = TavMarketingManager::GetFirstProvider(); p;
         p = TavMarketingManager::GetNextProvider(p))
        order.push_back(p);
    // Lower numbers come first, so Content with 1 moves to the front. The other two tie at 5 and
    // stay in the order in which they were added.
    EXPECT_EQ(order, (std::vector<TavMarketingProvider*>{&z, &x, &y}));
    for (ScriptedProvider* p : {&x, &y, &z})
        TavMarketingManager::RemoveProvider(p);
}

TEST_F(MarketingSelectionTest, PeriodsRenewWhenNoBlockIsActive)
{
    ScriptedProvider provider(kTavMarketingProviderInterstitials);
    TavMarketingManager::AddProvider(&provider);
    Configure("{\"blocks\":[" + OpenBlock(1, R"(,"interstitialProviders":{"Interstitials":1})") + "]}");
    TavMarketingManager::UpdateTimePeriods();
    const int32_t id = TavMarketingManager::RequestLocation(TavStringT("Loading"));
    provider.OnLocationReady(TavStringT("Loading"));
    ASSERT_TRUE(TavMarketingManager::ShowInterstitial(id));
    provider.SetLocationState(id, kTavMarketingLocationClosed);
    TavMarketingManager::ReleaseLocation(id);
    TavMarketingManager::UpdateTimePeriods();
    EXPECT_EQ(TavMarketingManager::GetActiveBlockIndex(), -1) << "the only block reached its limit";
    // One past the period of 3600 set by OpenBlock. The period has to end although no block is
    // active, or a block at its limit could never come back.
    g_now += 3601;
    // This call ends the period and clears the count; the second call then chooses with the
    // cleared count, and 0 is below the limit of 1.
    TavMarketingManager::UpdateTimePeriods();
    EXPECT_EQ(TavMarketingManager::GetImpressionsInTimePeriod(), 0);
    TavMarketingManager::UpdateTimePeriods();
    EXPECT_EQ(TavMarketingManager::GetActiveBlockIndex(), 0) << "the block is back once its period is over";
    TavMarketingManager::RemoveProvider(&provider);
}

TEST_F(MarketingSelectionTest, CriteriaMatchByExactNameAndMissingValuesDoNotBlock)
{
    Configure("{\"blocks\":[" + OpenBlock(5, R"(,"criteria":[{"name":"playerLevel","min":2,"max":4}])") + "]}");
    const TavMarketingBlock& block = *TavMarketingManager::GetBlock(0);
    EXPECT_TRUE(TavMarketingManager::IsBlockSatisfied(block)) << "no value supplied yet";
    // A value of 1 lies below the criterion's range of 2 to 4, so the block fails once the value
    // is known.
    TavMarketingManager::SetCriteriaValue(TavStringT("playerLevel"), 1);
    EXPECT_FALSE(TavMarketingManager::IsBlockSatisfied(block));
    // Setting a value finds the stored one without regard to case and takes over the new spelling.
    // The criterion looks for "playerLevel" exactly, no longer finds it, and a missing value does
    // not block.
    TavMarketingManager::SetCriteriaValue(TavStringT("PLAYERLEVEL"), 1);
    EXPECT_TRUE(TavMarketingManager::IsBlockSatisfied(block)) << "the value took the new letter case";
}

TEST_F(MarketingSelectionTest, TheSettingsFileIsIndentedWithLittleEndianHexTimes)
{
    g_now = 0x05F5E100; // bytes 00 e1 f5 05, least significant first
    // No settings file exists yet, so Initialise writes one, with both periods starting at the
    // current time.
    TavMarketingManager::Initialise(nullptr, TavStringT("none"));
    const std::string text = ReadDocument("TavMarketManagerSettings.dat");
    // Compared byte for byte, so member order, indentation and the final line break are all fixed.
    // The times are strings of two hex digits a byte, not JSON numbers.
    EXPECT_EQ(text, "{\n  \"impressionsInTimePeriod\":0,\n  \"sessionsAtStartOfLastTimePeriod\":0,\n"
                    "  \"impressionTimePeriodStart\":\"00e1f505\",\n  \"sessionTimePeriodStart\":\"00e1f505\"\n}\n");
}

TEST_F(MarketingSelectionTest, ASettingsFileRestoresWhatItHoldsAndABadOneIsReplaced)
{
    // The count 4.7 is read as 4. The period start is a number where a hex string is due, so it is
    // not taken and the time set at start remains.
    WriteDocument("TavMarketManagerSettings.dat", R"({"impressionsInTimePeriod": 4.7, "sessionTimePeriodStart": 5})");
    TavMarketingManager::Initialise(nullptr, TavStringT("none"));
    EXPECT_EQ(TavMarketingManager::GetImpressionsInTimePeriod(), 4);
    EXPECT_EQ(TavMarketingManager::GetSessionTimePeriodStart(), g_now) << "a mistyped member keeps the value";

    // Without this the count of 4 from the first half could remain, and the check for a fresh file
    // would prove nothing.
    TavMarketingManager::Reset();
    WriteDocument("TavMarketManagerSettings.dat", "not json");
    TavMarketingManager::Initialise(nullptr, TavStringT("none"));
    EXPECT_NE(ReadDocument("TavMarketManagerSettings.dat").find("\"impressionsInTimePeriod\":0"), std::string::npos);
}

// ---- Locations ----

TEST_F(MarketingLocationsTest, StatesCombineAcrossProviders)
{
    ScriptedProvider a(kTavMarketingProviderInterstitials), b(kTavMarketingProviderMediation);
    TavMarketingManager::AddProvider(&a);
    TavMarketingManager::AddProvider(&b);
    struct Case {
        int32_t a;
        int32_t b;
        int32_t expected;
    };
    // The combined state is neither simply the higher nor the lower number: 2 with 3 gives 3, but
    // 3 with 1 gives 1, and 6 with 3 gives 6.
    for (const Case& c : {Case{2, 3, 3}, Case{3, 1, 1}, Case{2, 2, 2}, Case{6, 3, 6}}) {
        const int32_t id = TavMarketingManager::RequestLocation(TavStringT("L"));
        a.SetLocationState(id, c.a);
        b.SetLocationState(id, c.b);
        EXPECT_EQ(TavMarketingManager::GetLocationState(id), c.expected) << c.a << " " << c.b;
    }
    // An id that no provider holds reads as failed, not as still waiting, so a caller does not
    // wait for it.
    EXPECT_EQ(TavMarketingManager::GetLocationState(12345), kTavMarketingLocationFailed);
    TavMarketingManager::RemoveProvider(&a);
    TavMarketingManager::RemoveProvider(&b);
}

TEST_F(MarketingLocationsTest, ASecondRequestReidentifiesTheRecords)
{
    EXPECT_EQ(TavMarketingManager::RequestLocation(TavStringT("L")), kTavMarketingNoLocation) << "no provider";
    ScriptedProvider provider(kTavMarketingProviderInterstitials);
    TavMarketingManager::AddProvider(&provider);
    const int32_t first = TavMarketingManager::RequestLocation(TavStringT("L"));
    // The held record stays and takes the new id, so the first id finds nothing from here on and a
    // caller must go on with the latest one.
    const int32_t second = TavMarketingManager::RequestLocation(TavStringT("L"));
    EXPECT_NE(first, second);
    EXPECT_FALSE(provider.HasLocation(first));
    EXPECT_TRUE(provider.HasLocation(second));
    EXPECT_EQ(provider.calls.size(), 1u) << "a held location is not requested again";
    TavMarketingManager::RemoveProvider(&provider);
}

TEST_F(MarketingLocationsTest, RerequestingAFailedLocationRemovesExactlyThatRecord)
{
    ScriptedProvider provider(kTavMarketingProviderInterstitials);
    TavMarketingManager::AddProvider(&provider);
    // A ready record first, then a failed one of the same name.
    TavMarketingLocation* ready = provider.CacheLocation(TavStringT("L"), 50, 0);
    ready->state = kTavMarketingLocationReady;
    TavMarketingLocation* failed = provider.CacheLocation(TavStringT("L"), 51, 0);
    failed->state = kTavMarketingLocationFailed;
    // The serial stays with a record when its id changes, so it shows which of the two records
    // survived.
    const uint32_t readySerial = ready->serial;
    // The failed record 51 is deleted here, so its pointer must not be used any more. The ready
    // record takes the new id and keeps its state.
    const int32_t id = TavMarketingManager::RequestLocation(TavStringT("L"));
    ASSERT_EQ(provider.GetLocationCount(), 1);
    EXPECT_EQ(provider.FindLocationById(id)->serial, readySerial);
    EXPECT_EQ(provider.FindLocationById(id)->state, kTavMarketingLocationReady);
    TavMarketingManager::RemoveProvider(&provider);
}

TEST_F(MarketingLocationsTest, ReleasingAShowingRecordLeavesItWithNoId)
{
    ScriptedProvider provider(kTavMarketingProviderInterstitials);
    TavMarketingManager::AddProvider(&provider);
    const int32_t id = TavMarketingManager::RequestLocation(TavStringT("L"));
    provider.SetLocationState(id, kTavMarketingLocationShowing);
    // The ad is still up, so the record stays until the showing ends, but it gives up its id and
    // the caller can no longer reach it.
    TavMarketingManager::ReleaseLocation(id);
    ASSERT_EQ(provider.GetLocationCount(), 1);
    EXPECT_EQ(provider.GetLocations().GetHead()->item->locationId, kTavMarketingNoLocation);
    // Finished records go; waiting ones stay.
    const int32_t closed = TavMarketingManager::RequestLocation(TavStringT("M"));
    provider.SetLocationState(closed, kTavMarketingLocationClosed);
    const int32_t waiting = TavMarketingManager::RequestLocation(TavStringT("N"));
    TavMarketingManager::ReleaseLocation(closed);
    TavMarketingManager::ReleaseLocation(waiting);
    // Three records were made: the showing L without an id and the waiting N remain, while the
    // closed M is gone.
    EXPECT_EQ(provider.GetLocationCount(), 2);
    EXPECT_TRUE(provider.HasLocation(waiting));
    TavMarketingManager::RemoveProvider(&provider);
}

TEST_F(MarketingLocationsTest, TheIdentityGoesOutOnceTheProductNameIsKnown)
{
    ScriptedProvider provider(kTavMarketingProviderInterstitials);
    TavMarketingManager::AddProvider(&provider);
    // A core id alone is held back. It is kept, though, and goes out together with the product
    // name as soon as that is set.
    TavMarketingManager::SetCoreId(TavStringT("c1"));
    EXPECT_TRUE(provider.identities.empty());
    EXPECT_FALSE(TavMarketingManager::IsUserIdentityReady());
    TavMarketingManager::SetProductName(TavStringT("Tumbo"));
    ASSERT_EQ(provider.identities.size(), 1u);
    // The profile id was never set and is left out of the object rather than sent as an empty
    // string.
    EXPECT_EQ(provider.identities[0], R"({"productName":"Tumbo","coreId":"c1"})");
    TavMarketingManager::RemoveProvider(&provider);
}

TEST_F(MarketingLocationsTest, ALocationListedForOneProviderIsNotOfferedToAnother)
{
    ScriptedProvider interstitials(kTavMarketingProviderInterstitials), content(kTavMarketingProviderContent);
    TavMarketingManager::AddProvider(&interstitials);
    TavMarketingManager::AddProvider(&content);
    // The block enables both providers and ranks Interstitials first, so nothing but the location
    // list can keep it from showing Reward.
    Configure(R"({"locationProviders":{"Reward":["Content"]},"blocks":[)" +
              OpenBlock(5, R"(,"interstitialProviders":{"Interstitials":1,"Content":2})") + "]}");
    const int32_t reward = TavMarketingManager::RequestLocation(TavStringT("Reward"));
    // The list does not stop the request: this provider was asked to load Reward too and is now
    // ready, yet it is passed over when the location is to be shown.
    interstitials.OnLocationReady(TavStringT("Reward"));
    TavMarketingManager::UpdateTimePeriods();
    EXPECT_FALSE(TavMarketingManager::ShowInterstitial(reward));
    EXPECT_EQ(interstitials.calls.back(), "request Reward " + std::to_string(reward)) << "never asked to show";
    content.OnLocationReady(TavStringT("Reward"));
    EXPECT_TRUE(TavMarketingManager::ShowInterstitial(reward));
    EXPECT_TRUE(TavMarketingManager::IsAnyProviderBusy());
    // Another showing is refused while one is up, and counts nothing.
    const int32_t other = TavMarketingManager::RequestLocation(TavStringT("Loading"));
    interstitials.OnLocationReady(TavStringT("Loading"));
    EXPECT_FALSE(TavMarketingManager::ShowInterstitial(other));
    // The one impression is Reward's; the refusals before and after it left the count alone.
    EXPECT_EQ(TavMarketingManager::GetImpressionsInTimePeriod(), 1);
    // A location named nowhere may be served by every enabled provider.
    EXPECT_TRUE(TavMarketingManager::IsProviderAllowedForLocation(kTavMarketingProviderInterstitials, TavStringT("Loading")));
    TavMarketingManager::RemoveProvider(&interstitials);
    TavMarketingManager::RemoveProvider(&content);
}

TEST_F(MarketingLocationsTest, TheDismissalEventNamesProviderClickAndLocation)
{
    TavMarketingManager::Initialise(&m_listener, TavStringT("none"));
    ScriptedProvider provider(kTavMarketingProviderVideo);
    // The provider is not added to the manager. The event comes from the state change itself and
    // goes to the listener given to Initialise.
    const int32_t id = provider.RequestLocation(TavStringT("Reward"), 4);
    // Completing sends nothing yet, and neither does closing an id that no record has. The event
    // comes when the completed record is closed, and a completed video does not count as a click.
    provider.SetLocationState(id, kTavMarketingLocationCompleted);
    provider.SetLocationState(-81, kTavMarketingLocationClosed);
    EXPECT_TRUE(m_listener.events.empty());
    provider.SetLocationState(id, kTavMarketingLocationClosed);
    ASSERT_EQ(m_listener.events.size(), 1u);
    EXPECT_EQ(m_listener.events[0],
              R"(Interstitial Dismissed {"Ad provider":"Video","Clicked":"False","Location":"Reward"})");
}

// ---- The provider base ----

TEST_F(MarketingLocationsTest, AnEmptyProviderHoldsNothingAndConfigurationKeysFoldCase)
{
    ScriptedProvider provider(kTavMarketingProviderMediation);
    EXPECT_FALSE(provider.HasLocation(0));
    EXPECT_FALSE(provider.IsShowing());
    EXPECT_EQ(provider.GetLocationId(TavStringT("L")), kTavMarketingNoLocation);
    EXPECT_EQ(provider.GetLocationCount(), 0);
    TavStringT out("untouched");
    EXPECT_FALSE(provider.GetConfigValue(TavStringT("L"), &out));
    EXPECT_EQ(provider.GetConfigCount(), 0);

    TavDictionary table;
    // Without regard to case, "LOADING" fits the first two keys. The first holds a number, so the
    // search goes on to the second and gives z1.
    const std::string json = R"({"Loading":7,"loading":"z1","Pause":"z2"})";
    ASSERT_TRUE(table.LoadFromString(json.data(), json.size(), nullptr));
    provider.SetConfiguration(table.GetRoot());
    EXPECT_TRUE(provider.GetConfigValue(TavStringT("LOADING"), &out)) << "the number is passed over";
    EXPECT_STREQ(out.CStr(), "z1");
    EXPECT_FALSE(provider.FindConfigKey(&out, TavStringT("Z2"))) << "values compare exactly";
    EXPECT_TRUE(provider.FindConfigKey(&out, TavStringT("z2")));
    EXPECT_STREQ(out.CStr(), "Pause");
    // The entry with the number counts as well, so indexes 0 to 2 are valid and 3 is refused.
    EXPECT_EQ(provider.GetConfigCount(), 3);
    EXPECT_TRUE(provider.GetConfigKey(2, &out));
    EXPECT_FALSE(provider.GetConfigKey(3, &out));

    // Location names are compared with their case, unlike the configuration keys above, so
    // "loading" does not find this record.
    provider.RequestLocation(TavStringT("Loading"), 1);
    EXPECT_EQ(provider.GetLocationId(TavStringT("loading")), kTavMarketingNoLocation) << "names compare exactly";
    // Two records of one id: the earlier one answers and takes the state.
    provider.RequestLocation(TavStringT("Other"), 1);
    provider.SetLocationState(1, kTavMarketingLocationReady);
    EXPECT_EQ(provider.GetLocations().GetHead()->item->state, kTavMarketingLocationReady);
    EXPECT_EQ(provider.GetLocations().GetTail()->item->state, kTavMarketingLocationRequested);
}
