// The coin shop on the shipped canvas: the pack list, the gem-to-coin
// conversion and its confirmation, the exit events and the return home.

#include "ShopScreensTestKit.h"

#include "ScreenCoinShop.h"
#include "ScreenHome.h"

#include "TavDictionary.h"

namespace {

using namespace shoptest;
using Lines = std::vector<std::string>;

// The canvas's coin shop, as the purchases reach it.
ScreenCoinShop& Shop()
{
    // Gives direct access to the screen for the calls that the game makes and the movie does not.
    ScreenCoinShop* shop = UICanvas::FindScreen<ScreenCoinShop>();
    EXPECT_NE(shop, nullptr);
    return *shop;
}

// A home screen that does not exist counts as not shown, so the tests can ask at any time.
bool ScreenHomeShown()
{
    const ScreenHome* home = UICanvas::FindScreen<ScreenHome>();
    return home && home->IsShown();
}

// Works on a catalogue of three packs, one for each way of buying: through the offer wall, with
// gems, and through the store.
class CoinShopTest : public ShopScreensTest {
protected:
    // The catalogue [offer wall, 2000 coins for 20 gems, a store gem pack].
    void Catalogue()
    {
        // The last two arguments are the price and the amount. The tests depend on this order of
        // packs, since it decides the index that each pack gets in the list.
        ShopView::Item& wall = shopfake::AddItem("GemsAndCoins", "pack_wall", ShopView::kPriceStore, 0, 5);
        wall.offerWall = true;
        wall.purchasedType = "gems";
        ShopView::Item& coins = shopfake::AddItem("GemsAndCoins", "pack_coins", ShopView::kPriceGems, 20, 2000);
        coins.purchasedType = "coins";
        ShopView::Item& gems = shopfake::AddItem("GemsAndCoins", "pack_gems", ShopView::kPriceStore, 0, 50);
        gems.purchasedType = "gems";
        gems.iapId = "com.tav.gems50";
        gems.specialText = "TXT_BEST";
    }
    // The index counts the packs as the movie lists them. With offer walls hidden, pack_coins is
    // 0; with them shown, it is 1.
    void Pick(int32_t index)
    {
        const Value arg(index);
        Call("scr_coinshop", "CurrencyPackSelected", std::span<const Value>(&arg, 1));
    }
};

// Leaving a pack out of the list must shift the indices of the packs behind it, or a pick would
// buy the wrong one.
TEST_F(CoinShopTest, HiddenOfferWallsLeaveTheirPacksOutOfTheListAndTheIndex)
{
    Catalogue();
    // Enough for the pack priced at 20, so the pick leads to the confirmation and not to the popup
    // for missing gems.
    shopfake::Get().gems = 100;
    Start();
    Open("scr_coinshop");
    EXPECT_EQ(Data("scr_coinshop"),
              "[{pBuyFor:\"gems\",pBuyPrice:20(int),pTitle:\"name_pack_coins\",pAmount:2000(int),pCurrency:\"coins\"},"
              "{pBuyPrice:\"TXT_BUY\",pSpecialText:\"TXT_BEST\",pTitle:\"name_pack_gems\",pAmount:50(int),"
              "pCurrency:\"gems\"}]");
    Pick(0);
    ASSERT_EQ(Log().size(), 1u);
    // Only the start of the entry is compared: the popup's name and title.
    EXPECT_EQ(Log()[0].rfind("queuePopupUnique(popup_confirm_coins_for_gems,TXT_IAP_TITLE,", 0), 0u) << Log()[0];
    Pick(1);
    EXPECT_EQ(Log().back(), "purchase(com.tav.gems50)");
    Log().clear();
    // Index 2 is pack_gems in the catalogue but lies past the end of the two listed packs, so it
    // must do nothing.
    Pick(2);  // no third listed pack
    EXPECT_TRUE(Log().empty());
}

// All three packs are listed here, and index 0 is the offer wall.
TEST_F(CoinShopTest, ShownOfferWallsListEveryPackAndTheWallOpensTheOfferWall)
{
    Catalogue();
    shopfake::Get().offerWall = true;
    // The store pack shows this price. In the test above no price is known for its id, and it
    // shows "TXT_BUY" instead.
    shopfake::Get().storePrices["com.tav.gems50"] = "$4.99";
    Start();
    Open("scr_coinshop");
    EXPECT_EQ(Data("scr_coinshop"),
              "[{pBuyPrice:\"TXT_EARN\",pTitle:\"name_pack_wall\",pAmount:5(int),pCurrency:\"gems\"},"
              "{pBuyFor:\"gems\",pBuyPrice:20(int),pTitle:\"name_pack_coins\",pAmount:2000(int),pCurrency:\"coins\"},"
              "{pBuyPrice:\"$4.99\",pSpecialText:\"TXT_BEST\",pTitle:\"name_pack_gems\",pAmount:50(int),"
              "pCurrency:\"gems\"}]");
    Pick(0);
    EXPECT_EQ(Log(), (Lines{"triggerLocation(EarnGemsInShop)"}));
}

// Follows one conversion from the pick to the new balances: 25 gems less 20 leaves 5, and the
// coins go from 0 to 2000.
TEST_F(CoinShopTest, TheConfirmationNamesTheGemsAndCoinsAndYesConvertsThemCoinsFirst)
{
    Catalogue();
    shopfake::Get().gems = 25;
    Start();
    Texts({{"TXT_IAP_CONVERT_CONFIRM", "Spend #[NUMBER_OF_GEMS] gems on #[NUMBER_OF_COINS] coins?"}});
    Open("scr_coinshop");
    Pick(0);
    EXPECT_EQ(shopfake::Get().popupBody, "Spend 20 gems on 2000 coins?");
    ASSERT_NE(shopfake::Get().popupCallback, nullptr);
    Log().clear();
    Events().clear();
    // The answer 1 stands for yes. The popup is faked, so the test answers by running the stored
    // callback itself.
    shopfake::Get().popupCallback(1, nullptr);
    // The order matters: coins are granted before gems are spent, so a grant that is refused can
    // still leave the gems alone.
    EXPECT_EQ(Log(), (Lines{"addCoins(2000,1)", "spendGems(20)", "playAudio(QMPURCHASE)"}));
    EXPECT_EQ(shopfake::Get().gems, 5);
    EXPECT_EQ(shopfake::Get().coins, 2000);
    EXPECT_EQ(Events(), (Lines{"35,\"pack_coins\",1,1,20"}));
}

// The gems are checked again when the answer arrives, not just at the pick. In each case the
// callback runs and both balances must stay as they are.
TEST_F(CoinShopTest, AnswersThatMustNotConvertChangeNoBalance)
{
    struct Case {
        const char* name;
        int32_t coinsInPack;
        // The balance at the moment of the answer. It was 100 at the pick, so 19 plays gems that
        // were spent elsewhere while the popup was open.
        int32_t gemsAtConfirm;
        int32_t answer;
        bool noGemsPopup;
    };
    const Case cases[] = {
        {"balance dropped below the price meanwhile", 2000, 19, 1, true},
        {"no", 2000, 100, 2, false},
        {"dismissed", 2000, 100, 0, false},
        // AddCoins would refuse this many: the gems must stay.
        {"more coins than one grant takes", 5000001, 100, 1, false},
    };
    Start();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Starts each case with fresh shop data, so that only its own pack is in the list and
        // index 0 is always that pack.
        shopfake::Install();
        ShopView::Item& coins = shopfake::AddItem("GemsAndCoins", "pack_coins", ShopView::kPriceGems, 20, c.coinsInPack);
        coins.purchasedType = "coins";
        shopfake::Get().gems = 100;
        Shop().CurrencyPackSelected(0);
        ASSERT_NE(shopfake::Get().popupCallback, nullptr);
        shopfake::Get().gems = c.gemsAtConfirm;
        Log().clear();
        standins::Reset();
        standins::SetRecording(true);
        shopfake::Get().popupCallback(c.answer, nullptr);
        EXPECT_EQ(shopfake::Get().gems, c.gemsAtConfirm);
        EXPECT_EQ(shopfake::Get().coins, 0);
        // The balance alone could hide a spend that was paid back, so the log is searched for the
        // call as well.
        for (const std::string& call : Log())
            EXPECT_EQ(call.rfind("spendGems", 0), std::string::npos) << call;
        EXPECT_EQ(Find<ScreenPopup>().IsOpen(), c.noGemsPopup);
        // Closes the popup that the first case opens; left open, it would make the check of the
        // next case fail.
        Find<ScreenPopup>().HideMe();
    }
}

// One gem short of the price of 20. The refusal comes before the confirmation is queued, hence the
// empty log.
TEST_F(CoinShopTest, TooFewGemsForAPackShowsTheNoGemsPopupInsteadOfTheConfirmation)
{
    Catalogue();
    shopfake::Get().gems = 19;
    Start();
    Open("scr_coinshop");
    Pick(0);
    EXPECT_TRUE(Log().empty());
    EXPECT_TRUE(Find<ScreenPopup>().IsOpen());
}

// Event 138 marks a visit without a pick. Event 39 is posted on each closing.
TEST_F(CoinShopTest, HidingPostsTheExitEventOnlyWhenNothingWasPicked)
{
    Catalogue();
    Start();
    Open("scr_coinshop");
    EXPECT_EQ(Events(), (Lines{"38"}));
    Events().clear();
    Close("scr_coinshop");
    EXPECT_EQ(Events(), (Lines{"39", "138,\"\",\"exit\",0"}));
    EXPECT_EQ(Log(), (Lines{"requestSave()"}));
    Open("scr_coinshop");
    // With offer walls hidden this is the store pack, so the pick counts although the player has
    // no gems set.
    Pick(1);
    Events().clear();
    Close("scr_coinshop");
    EXPECT_EQ(Events(), (Lines{"39"}));
}

// ShowHome may be called at any time, but it loads the home screen only after
// StartGoToCoinShop(true).
TEST_F(CoinShopTest, ShowHomeLoadsTheHomeOnlyAfterTheFlowAskedForIt)
{
    Start();
    EXPECT_FALSE(Shop().CreateMenu());
    // Opened and closed again so that the test starts with the home screen out of view.
    Open("scr_home");
    Close("scr_home");
    ASSERT_FALSE(ScreenHomeShown());
    // The return value is 0 here and also in the successful call below, so only the state after
    // Advance tells the two apart.
    EXPECT_EQ(Shop().ShowHome(), 0);
    Advance();
    EXPECT_FALSE(ScreenHomeShown());
    Shop().StartGoToCoinShop(true);
    Advance();
    EXPECT_FALSE(Shop().IsGoToCoinShopFinished());
    // Returned false before the shop was open; now it reaches the movie and returns true.
    EXPECT_TRUE(Shop().CreateMenu());
    Shop().PurchaseClose();
    EXPECT_NE(Calls().find("scr_coinshop.CreateMenu();scr_coinshop.PurchaseClose();"), std::string::npos) << Calls();
    EXPECT_EQ(Shop().ShowHome(), 0);
    Advance();
    EXPECT_TRUE(ScreenHomeShown());
    // The flow step ends with the closing of the shop, not with the loading of the home screen.
    Close("scr_coinshop");
    EXPECT_TRUE(Shop().IsGoToCoinShopFinished());
}

} // namespace
