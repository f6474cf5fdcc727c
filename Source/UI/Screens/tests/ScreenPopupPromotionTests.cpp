// The special offer popup on the shipped canvas: its data, price and
// countdown, buying with gems or in the store, and the flow event's end.

#include "ShopScreensTestKit.h"

#include "ScreenPopupPromotion.h"

#include "TavDictionary.h"

namespace {

using namespace shoptest;
using Lines = std::vector<std::string>;

// Each test puts an item into the fake shop, sends an offer through StartOffer, reads the data the
// popup hands the movie and presses buttons with the same ButtonClicked call the movie makes.
// Outcomes are read from the fake's log, the posted events and the popup's own IsOpen, IsDone and
// UpdateOfferEvent. Expiry times are absolute on the fake clock, which the expected countdowns put
// at 1000 when a test begins.
class OfferTest : public ShopScreensTest {
protected:
    // A payload as the "specialoffer" flow event carries it.
    TavDictionary& Payload(const char* shopId, const char* icon = "")
    {
        // Every call destroys the dictionary before it, so a root or entry taken from an earlier
        // payload must not be used afterwards.
        m_payload = std::make_unique<TavDictionary>();
        TavDictionaryEntry* root = m_payload->GetRoot();
        m_payload->AddStringUtf8(root, "shop_id", shopId);
        m_payload->AddStringUtf8(root, "title", "TXT_OFFER");
        m_payload->AddStringUtf8(root, "description", "");
        m_payload->AddStringUtf8(root, "icon", icon);
        m_payload->AddStringUtf8(root, "promotion_text", "TXT_GET");
        m_payload->AddStringUtf8(root, "orientation", "");
        m_payload->AddBool(root, "refresh_category", false);
        m_payload->AddStringUtf8(root, "tag_text", "");
        return *m_payload;
    }
    void StartOffer(const char* shopId, const char* icon = "")
    {
        Find<ScreenPopupPromotion>().StartOfferEvent(Payload(shopId, icon).GetRoot());
        // A loaded screen comes up only on a later frame, so without this step the popup would not
        // be there yet for Data or Press.
        Advance();
    }
    void Press(int32_t button)
    {
        // In these tests 1 is the buy button and 0 closes the popup without buying.
        const Value arg(button);
        Call("scr_popup_special", "ButtonClicked", std::span<const Value>(&arg, 1));
        Advance();
    }
    // `until` is the absolute end of the discount window, not a duration; -1 stands for no window,
    // and then the full price counts even though `reduced` is set.
    ShopView::Item& GemItem(int32_t price, int32_t reduced, int64_t until)
    {
        ShopView::Item& item = shopfake::AddItem("Potions", "potion", ShopView::kPriceGems, price, 1);
        item.prices[0].reducedGems = reduced;
        item.buyableUntil = until;
        // These two come back in the popup's data as itemSessionYieldExp and
        // itemSessionYieldCoins.
        item.xpcap = 7;
        item.coinvalue = 3;
        return item;
    }
    std::string Format(int32_t seconds)
    {
        // The formatter needs no canvas, so a popup built on the fake services is enough. Values
        // it leaves unwritten are described as undefined, which is how a missing unit shows in the
        // result.
        ScreenPopupPromotion popup(shopfake::Services());
        Value v1, t1, v2, t2;
        popup.FormatRemainingTime(seconds, &v1, &t1, &v2, &t2);
        return platform::flashui::testing::Describe(v1) + " " + platform::flashui::testing::Describe(t1) + " " +
               platform::flashui::testing::Describe(v2) + " " + platform::flashui::testing::Describe(t2);
    }
    std::unique_ptr<TavDictionary> m_payload;
};

TEST_F(OfferTest, TheCountdownShowsTheTwoLargestUnits)
{
    struct Case {
        int32_t seconds;
        const char* expected;
    };
    // Smaller units are dropped, not rounded: 2 h 5 min 9 s gives hours and minutes only. Below a
    // minute a single unit is left and the second pair stays undefined; at 0 both pairs do.
    const Case cases[] = {
        {3 * 86400 + 4 * 3600, "3(int) \"TXT_DAYS_LONG\" 4(int) \"TXT_HOURS_LONG\""},
        {2 * 3600 + 5 * 60 + 9, "2(int) \"TXT_HOURS_LONG\" 5(int) \"TXT_MINUTES_LONG\""},
        {61, "1(int) \"TXT_MINUTES_LONG\" 1(int) \"TXT_SECONDS_LONG\""},
        {45, "45(int) \"TXT_SECONDS_LONG\" undefined undefined"},
        {0, "undefined undefined undefined undefined"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Format(c.seconds), c.expected) << c.seconds;
}

TEST_F(OfferTest, ADiscountInItsWindowSendsTheFullPriceBeforeTheReducedOne)
{
    GemItem(50, 30, 1000 + 3 * 86400 + 4 * 3600);
    Start();
    StartOffer("potion");
    // The whole text is compared, so the order of the members is part of the check. The expiry
    // lies 273600 seconds ahead, which is 3 days and 4 hours.
    EXPECT_EQ(Data("scr_popup_special"),
              "{pTitle:\"TXT_OFFER\",bButtonTitle:\"TXT_GET\",pCurrency:\"gems\",pPriceFull:\"50\",pPrice:\"30\","
              "itemSessionYieldExp:7,itemSessionYieldCoins:3,pTimeValue1:3(int),pTimeTerm1:\"TXT_DAYS_LONG\","
              "pTimeValue2:4(int),pTimeTerm2:\"TXT_HOURS_LONG\"}");
}

TEST_F(OfferTest, OutsideItsWindowOrBeyondAWeekThereIsNoDiscountNorCountdown)
{
    struct Case {
        const char* name;
        int64_t until;
        const char* price;
    };
    // With the clock at 1000, 999 is one second too late. A week is 604800 seconds, so 604801 is
    // one second too long for a countdown, yet that case keeps its discount. The search for pPrice
    // cannot match pPriceFull, since the colon follows the name directly.
    const Case cases[] = {
        {"window passed", 999, "pPrice:\"50\""},
        {"no window", -1, "pPrice:\"50\""},
        {"more than a week left", 1000 + 604801, "pPriceFull:\"50\",pPrice:\"30\""},
    };
    Start();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh fake also sets the clock back. Otherwise the two hours added by the earlier
        // cases would leave the last one 597601 seconds, less than a week, and a countdown would
        // appear.
        shopfake::Install();
        GemItem(50, 30, c.until);
        StartOffer("potion");
        const std::string data = Data("scr_popup_special");
        EXPECT_NE(data.find(c.price), std::string::npos) << data;
        EXPECT_EQ(data.find("pTime"), std::string::npos) << data;
        ClearCalls();
        // After this hour the long offer has 601201 seconds left, under a week, and still sends
        // nothing: a popup shown without a countdown does not gain one later.
        shopfake::Get().now += 3600;
        Find<ScreenPopupPromotion>().UpdateOfferEvent();
        EXPECT_EQ(Calls(), "");
        // Closes the popup, because an offer that is still open would refuse the next case.
        Press(0);
    }
}

TEST_F(OfferTest, TheCountdownReachesTheMovieOnlyWhenThePairChanges)
{
    GemItem(50, 30, 1000 + 90);
    Start();
    StartOffer("potion");
    Data("scr_popup_special");
    ClearCalls();
    // No time has passed, so the pair is still 1 minute 30 seconds and the movie is not called.
    Find<ScreenPopupPromotion>().UpdateOfferEvent();
    EXPECT_EQ(Calls(), "");
    // 90 - 31 leaves 59 seconds: the minute is gone and the pair becomes a lone seconds value, so
    // one UpdateTime is due.
    shopfake::Get().now += 31;
    Find<ScreenPopupPromotion>().UpdateOfferEvent();
    EXPECT_EQ(Calls(), "scr_popup_special.UpdateTime([object Object]);");
}

TEST_F(OfferTest, ExactlyEnoughGemsBuysTheOfferAndFinishesTheEvent)
{
    GemItem(50, 30, -1);
    // Exactly the full price of 50. The reduced 30 does not apply, as the item has no window.
    shopfake::Get().gems = 50;
    Start();
    StartOffer("potion");
    Data("scr_popup_special");
    EXPECT_FALSE(Find<ScreenPopupPromotion>().UpdateOfferEvent());
    // Drops what showing the offer recorded, so that the lists below hold only the effects of the
    // press.
    Log().clear();
    Events().clear();
    Press(1);
    EXPECT_EQ(shopfake::Get().gems, 0);
    // The order is checked too: the gems are spent before the item is added.
    EXPECT_EQ(Log(), (Lines{"spendGems(50)", "playAudio(QMPURCHASE)", "addToInventory(potion,1)"}));
    EXPECT_EQ(Events(), (Lines{"35,\"potion\",1,1,50", "146,\"potion\",true,50"}));
    EXPECT_TRUE(Find<ScreenPopupPromotion>().IsDone());
    // The flow event polls UpdateOfferEvent: false while the offer is up, true once it has ended.
    EXPECT_TRUE(Find<ScreenPopupPromotion>().UpdateOfferEvent());
}

TEST_F(OfferTest, OneGemShortShowsTheQueuedNoGemsPopupAndStillCloses)
{
    GemItem(50, 30, -1);
    shopfake::Get().gems = 49;
    // Takes the queued popup in place of the real stock, so the test can count it without a second
    // popup opening.
    screentest::RecordingStock stock;
    ScreenServices().popupStock = &stock;
    Start();
    StartOffer("potion");
    Press(1);
    EXPECT_EQ(stock.queued.size(), 1u);
    EXPECT_EQ(shopfake::Get().gems, 49);
    EXPECT_FALSE(Find<ScreenPopupPromotion>().IsOpen());
    // IsDone tells that the offer was bought, while UpdateOfferEvent also turns true when it
    // merely closed; here the two differ.
    EXPECT_FALSE(Find<ScreenPopupPromotion>().IsDone());
    EXPECT_TRUE(Find<ScreenPopupPromotion>().UpdateOfferEvent());
}

TEST_F(OfferTest, AStoreOfferClosesAtOnceAndIsDoneOnlyWhenItsOwnProductIsBought)
{
    ShopView::Item& item = shopfake::AddItem("Bundles", "bundle", ShopView::kPriceStore, 0, 1);
    item.iapId = "com.tav.bundle";
    // The price text shown is the store's own string for this product, not a number from the item.
    shopfake::Get().storePrices["com.tav.bundle"] = "$1.99";
    Start();
    StartOffer("bundle");
    const std::string data = Data("scr_popup_special");
    EXPECT_NE(data.find("pCurrency:\"iap\",pPrice:\"$1.99\""), std::string::npos) << data;
    Log().clear();
    // The press only asks the store. The popup closes without waiting, and the answer arrives
    // later through OnPurchaseResult.
    Press(1);
    EXPECT_EQ(Log(), (Lines{"purchase(com.tav.bundle)"}));
    EXPECT_FALSE(Find<ScreenPopupPromotion>().IsOpen());
    EXPECT_FALSE(Find<ScreenPopupPromotion>().IsDone());
    Log().clear();
    Events().clear();
    // Another product's purchase, and a failed one, are not this offer's answer.
    Find<ScreenPopupPromotion>().OnPurchaseResult("com.tav.gems50", 1);
    // A failed result does not use up the offer: the success reported below for the same product
    // still completes it.
    Find<ScreenPopupPromotion>().OnPurchaseResult("com.tav.bundle", 0);
    EXPECT_TRUE(Events().empty());
    EXPECT_FALSE(Find<ScreenPopupPromotion>().IsDone());
    Find<ScreenPopupPromotion>().OnPurchaseResult("com.tav.bundle", 1);
    // The bundle is granted only now, through useItem, and the event carries 0 because no gems
    // were paid.
    EXPECT_EQ(Log(), (Lines{"useItem(bundle)"}));
    EXPECT_EQ(Events(), (Lines{"146,\"bundle\",true,0"}));
    EXPECT_TRUE(Find<ScreenPopupPromotion>().IsDone());
}

TEST_F(OfferTest, ClosingPostsTheRefusalAndAResumeAfterItReopens)
{
    GemItem(50, 30, -1);
    Start();
    StartOffer("potion");
    // A second show while the offer is open is refused with 0 and leaves the open one in place.
    EXPECT_EQ(Find<ScreenPopupPromotion>().ShowPromotion(Payload("potion").GetRoot(), false), 0);
    Events().clear();
    Press(0);
    EXPECT_EQ(Events(), (Lines{"146,\"potion\",false,30"}));
    EXPECT_TRUE(Find<ScreenPopupPromotion>().UpdateOfferEvent());
    // The refusal has ended the event, yet resuming with a payload opens the popup anew.
    Find<ScreenPopupPromotion>().ResumeOfferEvent(Payload("potion").GetRoot());
    Advance();
    EXPECT_TRUE(Find<ScreenPopupPromotion>().IsShown());
}

TEST_F(OfferTest, AnIconIsShownOnlyAsThePlainNameOfAnImageOfTheUiFolders)
{
    GemItem(50, 30, -1);
    const std::filesystem::path images = std::filesystem::path(m_dir.Str()) / "Media/UI/Canvas/images";
    std::filesystem::create_directories(images);
    std::ofstream(images / "offer.tga") << "x";
    struct Case {
        const char* icon;
        const char* expected;  // the pImage member, or null
    };
    // Only a bare file name that exists in the images folder is accepted, and the popup adds the
    // "images/" itself. Hence "images/offer.tga" is refused although it names the same file, as
    // are absolute paths, parent steps and a name with a drive prefix.
    const Case cases[] = {
        {"offer.tga", "pImage:\"images/offer.tga\""},
        {"missing.tga", nullptr},
        {"../../../etc/passwd", nullptr},
        {"/etc/passwd", nullptr},
        {"images/offer.tga", nullptr},
        {"C:offer.tga", nullptr},
    };
    Start();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.icon);
        StartOffer("potion", c.icon);
        const std::string data = Data("scr_popup_special");
        if (c.expected)
            EXPECT_NE(data.find(c.expected), std::string::npos) << data;
        else
            EXPECT_EQ(data.find("pImage"), std::string::npos) << data;
        Press(0);
    }
}

} // namespace
