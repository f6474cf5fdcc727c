// The shipped Marketing and Metrics sections, read back.

#include "InHousePromotion.h"
#include "MarketingFixture.h"
#include "MarketingManager.h"
#include "Metrics.h"

#include "TavDictionary.h"
#include "TavDictionaryUtils.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>

using namespace marketingtest;

namespace {

// An empty or unreadable file marks the test as failed but does not stop it, so the text is still
// handed to Json.
std::unique_ptr<TavDictionary> ReadContent(const char* name)
{
    std::ifstream in(std::string(TAV_CONTENT_DIR) + "/Media/Metadata/" + name, std::ios::binary);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_FALSE(text.empty()) << name;
    return Json(text.c_str());
}

TEST(MarketingContent, TheMetricsSectionListsTheEventsTheGameLogs)
{
    // The analytics state outlives a single test, so it is reset here and again at the end.
    Metrics::Reset();
    InstallFakeGame();
    auto file = ReadContent("Metrics.json");
    Metrics::SetMetadata(TavDictionaryEntry::GetEntry(file->GetRoot(), "Metrics", 1));
    // Stops the test at once, since none of the checks below mean anything without loaded
    // metadata.
    ASSERT_TRUE(Metrics::IsAnalyticsLoaded());
    EXPECT_STREQ(Metrics::GetFtueEventName("intro_done"), "FTUE_IntroDone");
    for (const char* event : {"sesStrt", "sesEnd", "lvlUp", "purItm", "purIAP", "specOffer", "getItm", "destItm",
                              "perfMove", "perfIdle", "compTask", "chngCust", "mgEnd", "unlockMove", "socLog",
                              "socShr", "adView", "cleanUp", "repItm", "colRes", "rateTheApp", "allowPushNots"}) {
        // Emptying the log on each pass makes the count of 1 and entry 0 belong to this event
        // alone.
        ClearLogged();
        Metrics::LogEvent(event, MetricsEventParams{});
        // This has to be an ASSERT: with an empty log, the checks below would index past its end.
        ASSERT_EQ(Logged().size(), 1u) << event;
        // Every event carries the player's base group, expanded in place.
        EXPECT_EQ(Logged()[0].Get("cohort"), "400") << event;
        // Comparing with the player's level shows that the getter ran and wrote its value, not
        // merely that the key is there.
        EXPECT_EQ(Logged()[0].Get("level"), "2") << event;
    }
    Metrics::Reset();
}

TEST(MarketingContent, TheMarketingSectionIsAdFreeWithOnePromotionAndTheCoinShopsOfferWall)
{
    auto file = ReadContent("Marketing.json");
    const TavDictionaryEntry* root = TavDictionaryEntry::GetEntry(file->GetRoot(), "Marketing", 1);
    ASSERT_NE(root, nullptr);
    // The advertising data names no ad location, only the coin shop's offer
    // wall, whose page the services' marketing block gives (empty data).
    const TavDictionaryEntry* ad = TavDictionaryEntry::GetEntryFromPath(root, "ad_data|TavMarketingAd", 1);
    ASSERT_NE(ad, nullptr);
    EXPECT_EQ(TavDictionaryEntry::GetEntry(ad, "locations", 1), nullptr);
    const TavDictionaryEntry* walls = TavDictionaryEntry::GetEntry(ad, "wall_locations", 1);
    ASSERT_NE(walls, nullptr);
    const TavDictionaryEntry* wall = TavDictionaryEntry::GetEntryByIndex(walls, 0);
    // data starts as "unread" so that the empty check below can pass only if GetString really
    // replaced it.
    TavStringT location, data("unread");
    EXPECT_TRUE(TavDictionaryUtils::GetString(wall, "location", &location));
    EXPECT_TRUE(location == "EarnGems");
    EXPECT_TRUE(TavDictionaryUtils::GetString(wall, "data", &data));
    EXPECT_TRUE(data.IsEmpty());
    TavStringT shopLocation;
    EXPECT_TRUE(TavDictionaryUtils::GetString(TavDictionaryEntry::GetEntry(root, "EarnGemsInShop", 1), "location",
                                              &shopLocation));
    // The shop's rule and the offer wall are linked only by this location text, so renaming one in
    // the content requires renaming the other.
    EXPECT_TRUE(shopLocation == location);
    const TavDictionaryEntry* mediators = TavDictionaryEntry::GetEntry(root, "MediatorsEnabled", 1);
    for (const char* mediator : {"Interstitials", "Content", "AnalyticsAds", "Mediation", "Video"}) {
        // Starting from true means that a mediator missing from the section cannot pass as
        // switched off.
        bool on = true;
        EXPECT_TRUE(TavDictionaryUtils::GetBool(mediators, mediator, &on)) << mediator;
        EXPECT_FALSE(on) << mediator;
    }
    const TavDictionaryEntry* inHouse = TavDictionaryEntry::GetEntry(root, "In-House", 1);
    ASSERT_NE(inHouse, nullptr);
    // Built from the first entry of the list, so the order of promotions in the content matters to
    // this test.
    InHousePromotion promotion(TavDictionaryEntry::GetEntryByIndex(inHouse, 0));
    EXPECT_EQ(promotion.type, InHousePromotion::kPurchaseItem);
    EXPECT_TRUE(promotion.HasCriterionForEvent(TavStringT("OnLevelUp")));
    const TavDictionaryEntry* transitions = TavDictionaryEntry::GetEntry(root, "screen transition", 1);
    ASSERT_NE(transitions, nullptr);
    // The bar separates the steps of the path: first the "*" member of the transitions, then
    // "scr_levelup" inside it.
    EXPECT_NE(TavDictionaryEntry::GetEntryFromPath(transitions, "*|scr_levelup", 1), nullptr);
    // Starts at 0, so the check for a positive number also fails if the member cannot be read. The
    // exact number is left open, and the content can change it without breaking the test.
    int32_t every = 0;
    EXPECT_TRUE(TavDictionaryUtils::GetInt(TavDictionaryEntry::GetEntry(root, "OnMinigameSessionComplete", 1),
                                           "completedMinigames", &every));
    EXPECT_GT(every, 0);
    // Only the presence of each rule is checked, not its contents. The message names the rule,
    // because the loop would otherwise not show which one is missing.
    for (const char* rule : {"OnLoadingScreen", "OnForeground", "OnLevelUp", "OnObjectPlacement", "OnQuestComplete",
                             "OnCustomisationClose", "OnPhotoTaken", "OnSettingsClose", "OnCoinShopClose",
                             "OnShopventoryClose", "EarnGemsInShop", "EarnInstantRepair"})
        EXPECT_NE(TavDictionaryEntry::GetEntry(root, rule, 1), nullptr) << rule;
}

} // namespace
