/*
 * Drives BumbloIAP and the TavIAP module against a fake store and checks what the game, the event
 * listeners and the requesters are told. The recording doubles write short texts into shared
 * globals, which SetUp clears and the tests compare in order. A purchase takes two updates: the
 * first hands the request to the store, the second handles the answer delivered in between.
 * Restart stands for a new run of the game: module state is dropped while the globals, the
 * catalogue and the fake store live on.
 */
#include "BumbloIAP.h"
#include "FakeStore.h"
#include "GameEvents.h"
#include "ShoppingInventory.h"
#include "ShoppingItem.h"
#include "TempDir.h"
#include "UserDefaults.h"

#include "TavFile.h"
#include "TavIAP.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

namespace {

using platform::store::FakeStore;

// The product list written in SetUp names the gem and coin packs as consumables and the other two
// as products. kBoth is given to an item and to a category on purpose.
constexpr const char* kGemPack = "com.test.gems";
constexpr const char* kCoinPack = "com.test.coins";
constexpr const char* kBundle = "com.test.bundle";
constexpr const char* kBoth = "com.test.both";

// Requests to the game and callbacks in the order they came, as text such as "addGems(50,4)".
std::vector<std::string> g_calls;
std::vector<std::string> g_events;
// Plays the profile's saved transactions. Restart does not clear it, so a transaction marked
// before a restart is still known afterwards.
std::set<std::string> g_granted;
// Running total over the whole test, restarts included, so a double grant shows up as a larger
// sum.
int32_t g_gems = 0;
// False makes SaveProfile report failure; marks in g_granted are kept all the same.
bool g_saveWorks = true;
// Each popup as the flow keeps it: its close and its own context.
struct QueuedPopup {
    std::string name;
    // Null for a popup that needs no action when it closes.
    void (*close)(const char*, int32_t, void*);
    void* context;
};
std::vector<QueuedPopup> g_popups;
// The portal switch "iapDebugMetrics" as the services give it.
const char* g_debugSwitch = "true";

// A game that records what it is asked to do; the coin shop, music and
// pop-up removal go nowhere.
class RecordingGame final : public BumbloIAPGame {
public:
    const ShoppingCatalogue* GetCatalogue() const override { return &ShoppingInventory::GetCatalogue(); }
    void AddCoins(int32_t amount, int32_t source) override
    {
        g_calls.push_back("addCoins(" + std::to_string(amount) + "," + std::to_string(source) + ")");
    }
    void AddGems(int32_t amount, int32_t source) override
    {
        g_gems += amount;
        g_calls.push_back("addGems(" + std::to_string(amount) + "," + std::to_string(source) + ")");
    }
    void SetMadeIAP() override { g_calls.push_back("madeIAP"); }
    void AddItemToInventory(const char* id, int32_t quantity) override
    {
        // The "add" at the start matters: Grants picks out grant calls by that prefix.
        g_calls.push_back("addItem(" + std::string(id) + "," + std::to_string(quantity) + ")");
    }
    void RefreshCustomisationList(const char*) override {}
    bool IsTransactionGranted(const char* id) const override { return g_granted.count(id) != 0; }
    void MarkTransactionGranted(const char* id) override { g_granted.insert(id); }
    bool SaveProfile() override { return g_saveWorks; }
    void QueuePopup(const char* name, const char*, const char*, bool, void (*close)(const char*, int32_t, void*),
                    void* context) override
    {
        g_calls.push_back(std::string("popup ") + name);
        // Close and context are stored so that a test can close the popup later, as the popup flow
        // would.
        g_popups.push_back({name, close, context});
    }
    void RemovePopups(const char*) override {}
    // 0 means the shop did not build its menu, so BumbloIAP keeps asking on later updates and no
    // test depends on shown prices.
    int32_t CoinShopCreateMenu() override { return 0; }
    void CoinShopPurchaseClose() override {}
    void CoinShopShowHome(const char*, int32_t button) override
    {
        g_calls.push_back("coin shop home " + std::to_string(button));
    }
    void PauseMusic(bool) override {}
    void FadeMusicIn(float) override {}
    void MuteMusic(bool) override {}
    void PlayPurchaseSound() override {}
    const char* GetPortalSwitch(const char* name) const override
    {
        return std::string(name) == "iapDebugMetrics" ? g_debugSwitch : nullptr;
    }
    void DebugLog(const char*) override {}
};
RecordingGame g_game;

// Any other value type, and a null pointer too, gives "?", which makes a comparison fail visibly
// instead of crashing.
std::string ValueText(const GameEventValue* value)
{
    if (const auto* s = dynamic_cast<const GameEventString*>(value))
        return s->value.CStr();
    if (const auto* i = dynamic_cast<const GameEventInt*>(value))
        return std::to_string(i->value);
    return "?";
}

// Writes the id and its values as one text: event 35 with a category and three numbers becomes
// "35(Hats,1,0,0)".
void RecordEvent(int32_t id, GameEventValue* const* values, int32_t count)
{
    std::string text = std::to_string(id) + "(";
    for (int32_t i = 0; i < count; ++i)
        text += (i ? "," : "") + ValueText(values[i]);
    g_events.push_back(text + ")");
}
const GameEvents::Listener kListeners[] = {{&RecordEvent, nullptr, false}};

class Requester final : public BumbloIAPPurchaseListener {
public:
    void OnPurchaseEnded(const TavStringT& product, const TavStringT& kind, int32_t amount, bool success) override
    {
        // On failure the kind is empty, which leaves two commas in a row:
        // "callback(com.test.coins,,0,false)".
        g_calls.push_back("callback(" + std::string(product.CStr()) + "," + kind.CStr() + "," +
                          std::to_string(amount) + "," + (success ? "true" : "false") + ")");
    }
};
Requester g_requester;

// Writes a text of its own, so a callback that reaches the wrong requester can be told apart.
// Grants does not pick it up.
class SecondRequester final : public BumbloIAPPurchaseListener {
public:
    void OnPurchaseEnded(const TavStringT&, const TavStringT&, int32_t, bool) override
    {
        g_calls.push_back("second callback");
    }
};
SecondRequester g_secondRequester;

// Gives the item a single price, because the granted quantity is read from the first one.
ShoppingItem& AddItem(const char* category, const char* id, const char* type, int32_t quantity, const char* iap)
{
    auto item = std::make_unique<ShoppingItem>();
    item->identifier.AssignCString(id);
    item->purchasedType.AssignCString(type);
    item->iapId.AssignCString(iap);
    auto price = std::make_unique<ShoppingItemPrice>();
    price->quantity = quantity;
    item->prices.push_back(std::move(price));
    return ShoppingInventory::GetCatalogue().AddItem("Shop", category, std::move(item));
}

class BumbloIAPTest : public ::testing::Test
{
protected:
    // The folders, the product list and the fake store have to be in place before Start, since
    // Initialise reads the list from the resource folder.
    void SetUp() override
    {
        g_calls.clear();
        g_popups.clear();
        g_events.clear();
        g_granted.clear();
        g_gems = 0;
        g_saveWorks = true;
        g_debugSwitch = "true";
        GameEvents::SetListeners(kListeners);
        TavFile::SetDocumentsDirectory(dir.Str().c_str());
        TavFile::SetResourceDirectory(dir.Str().c_str());
        platform::shell::UserDefaults::Standard().SetFolder(dir.Path());
        std::filesystem::create_directories(dir.Path() / "Media/Stores");
        // The stream is a temporary, so the file is closed at the end of this statement and
        // complete when Start reads it.
        std::ofstream(dir.Str() + "/Media/Stores/productlist.json")
            << R"({"Products":["com.test.bundle","com.test.both"],"Consumables":["com.test.gems","com.test.coins"]})";
        platform::store::SetStore(&store);

        AddItem("Gems", "gems_50", "gems", 50, kGemPack);
        AddItem("Coins", "coins_900", "coins", 900, kCoinPack);
        AddItem("Hats", "hat_red", "item_customisation", 1, "");
        AddItem("Hats", "hat_blue", "item_customisation", 2, "");
        AddItem("Hats", "hat_gold", "item_customisation", 1, kBoth);
        // AddItem sets store ids on items only, so the category's id is filled in afterwards by
        // walking the catalogue.
        for (const auto& group : ShoppingInventory::GetCatalogue().GetGroups())
            for (const auto& category : group->categories) {
                if (std::string(category->identifier.CStr()) == "Hats")
                    category->iapId.AssignCString(kBundle);
            }
        // Bows gets the id that hat_gold in Hats already has, so a search for kBoth finds an item
        // and a category.
        AddItem("Bows", "bow", "item_customisation", 1, "");
        for (const auto& group : ShoppingInventory::GetCatalogue().GetGroups())
            for (const auto& category : group->categories)
                if (std::string(category->identifier.CStr()) == "Bows")
                    category->iapId.AssignCString(kBoth);

        BumbloIAP::SetGame(&g_game);
        Start();
    }
    // The modules and the catalogue are global and outlive the fixture, so everything installed in
    // SetUp is taken out again. The reset detaches the listener before TavIAP shuts down, and
    // SetGame(nullptr) is needed because the reset keeps the game. The store pointer must go
    // before the store member is destroyed.
    void TearDown() override
    {
        BumbloIAP::ResetForTesting();
        BumbloIAP::SetGame(nullptr);
        TavIAP::Deinitialise();
        ShoppingInventory::Clear();
        platform::store::SetStore(nullptr);
        platform::shell::UserDefaults::Standard().SetFolder({});
        GameEvents::SetListeners({});
    }
    void Start()
    {
        TavIAP::InitialiseStoreManager();
        BumbloIAP::Initialise("test");
    }
    // SetGame is not repeated, as ResetForTesting leaves the game installed. Redeliver comes last,
    // once the store module is running again.
    void Restart()
    {
        BumbloIAP::ResetForTesting();
        TavIAP::Deinitialise();
        Start();
        store.Redeliver();
    }
    // A frame after the store answered the running purchase.
    void Buy(const char* product, const char* transaction)
    {
        BumbloIAP::Purchase(TavStringT(product), &g_requester);
        // This update gives the payment to the store and notes its purchase id. Without it the
        // delivered transaction would not count as the running purchase, and the requester would
        // not be called.
        BumbloIAP::Update();
        store.Deliver({FakeStore::Purchased(transaction, product)});
        BumbloIAP::Update();
    }
    // Keeps grants and callbacks in their order and leaves out popups and the coin shop. rfind
    // with position 0 matches at the start of the text only.
    std::vector<std::string> Grants() const
    {
        std::vector<std::string> grants;
        for (const std::string& call : g_calls)
            if (call.rfind("add", 0) == 0 || call == "madeIAP" || call.rfind("callback", 0) == 0)
                grants.push_back(call);
        return grants;
    }

    tavtest::TempDir dir;
    FakeStore store;
};

TEST_F(BumbloIAPTest, TwoRequestsInAFrameHandOnlyTheFirstToTheStore)
{
    // The second request is refused because the first is still pending, so its requester must not
    // replace the first one.
    BumbloIAP::Purchase(TavStringT(kGemPack), &g_requester);
    BumbloIAP::Purchase(TavStringT(kCoinPack), &g_secondRequester);
    BumbloIAP::Update();
    EXPECT_EQ(store.payments, std::vector<std::string>{kGemPack});
    // Nor while the store works on it.
    BumbloIAP::Purchase(TavStringT(kCoinPack), &g_secondRequester);
    BumbloIAP::Update();
    EXPECT_EQ(store.payments, std::vector<std::string>{kGemPack});
    store.Deliver({FakeStore::Purchased("t1", kGemPack)});
    BumbloIAP::Update();
    // The answer belongs to the first request; a "second callback" here would mean that a refused
    // call had overwritten the requester.
    EXPECT_EQ(std::count(g_calls.begin(), g_calls.end(), "second callback"), 0);
    EXPECT_FALSE(BumbloIAP::IsPurchaseInProgress());
}

TEST_F(BumbloIAPTest, AGemPackAddsItsGemsMarksThePurchaseAndReportsIt)
{
    Buy(kGemPack, "t1");
    EXPECT_EQ(Grants(), (std::vector<std::string>{"madeIAP", "addGems(50,4)",
                                                  "callback(com.test.gems,gems,50,true)"}));
    EXPECT_EQ(g_events, std::vector<std::string>{"137(com.test.gems,gems,50,gems_50)"});
    // The save worked, so the store record was handed back and none is left.
    EXPECT_EQ(TavIAP::GetPurchaseCount(), 0u);
    EXPECT_NE(std::find(g_calls.begin(), g_calls.end(), "popup popip_iap_purchased"), g_calls.end());
}

TEST_F(BumbloIAPTest, ACategoryProductAddsEveryItemAndReportsTheCategory)
{
    Buy(kBundle, "t1");
    // The quantities 1, 2 and 1 come from the three hats' own prices, while the callback counts
    // the category as 1. hat_gold is included although it also has a product id of its own.
    EXPECT_EQ(Grants(), (std::vector<std::string>{"addItem(hat_red,1)", "addItem(hat_blue,2)", "addItem(hat_gold,1)",
                                                  "callback(com.test.bundle,category,1,true)"}));
    EXPECT_EQ(g_events, (std::vector<std::string>{"137(com.test.bundle,category,1,Hats)", "35(Hats,1,0,0)"}));
}

TEST_F(BumbloIAPTest, AnIdOfBothAnItemAndACategoryGrantsTheItemOnly)
{
    Buy(kBoth, "t1");
    // The bow is not added and event 35 is missing, which shows that the category match was
    // dropped.
    EXPECT_EQ(Grants(), (std::vector<std::string>{"addItem(hat_gold,1)",
                                                  "callback(com.test.both,item_customisation,1,true)"}));
    EXPECT_EQ(g_events, std::vector<std::string>{"137(com.test.both,item_customisation,1,hat_gold)"});
}

TEST_F(BumbloIAPTest, ACancelReportsTheItemAndAFailureNothing)
{
    BumbloIAP::Purchase(TavStringT(kCoinPack), &g_requester);
    BumbloIAP::Update();
    store.Deliver({FakeStore::Failed("t1", kCoinPack, platform::store::kErrorPaymentCancelled)});
    BumbloIAP::Update();
    // A cancel reports the amount the product would have granted, 900 coins, though nothing is
    // added.
    EXPECT_EQ(g_events, std::vector<std::string>{"138(com.test.coins,coins,900)"});
    EXPECT_EQ(Grants(), std::vector<std::string>{"callback(com.test.coins,,0,false)"});
    EXPECT_NE(std::find(g_calls.begin(), g_calls.end(), "popup popip_iap_cancelled"), g_calls.end());

    // Cleared so that the failure below is judged alone. That its request reaches the store at all
    // shows the cancel ended the first purchase.
    g_events.clear();
    g_calls.clear();
    BumbloIAP::Purchase(TavStringT(kCoinPack), &g_requester);
    BumbloIAP::Update();
    store.Deliver({FakeStore::Failed("t2", kCoinPack, 0)});
    BumbloIAP::Update();
    EXPECT_TRUE(g_events.empty());
    EXPECT_EQ(Grants(), std::vector<std::string>{"callback(com.test.coins,,0,false)"});
    // Neither attempt was paid for, so both records have been handed back.
    EXPECT_EQ(TavIAP::GetPurchaseCount(), 0u);
}

// Different transaction ids make these two purchases, 50 + 50 = 100. With the same id the second
// would be taken as granted before and the sum would stay at 50.
TEST_F(BumbloIAPTest, TheGemPackBoughtTwiceGrantsTwice)
{
    Buy(kGemPack, "t1");
    Buy(kGemPack, "t2");
    EXPECT_EQ(g_gems, 100);
}

TEST_F(BumbloIAPTest, APaidUnknownProductGrantsNothingAndComesBackAtTheNextStart)
{
    Buy("com.test.unknown", "t1");
    EXPECT_EQ(Grants(), std::vector<std::string>{"callback(com.test.unknown,,0,false)"});
    EXPECT_TRUE(g_events.empty());
    EXPECT_NE(std::find(g_calls.begin(), g_calls.end(), "popup popip_iap_failed"), g_calls.end());
    // The record stays, because an unknown product returns before the profile is saved and the
    // receipt processed.
    EXPECT_EQ(TavIAP::GetPurchaseCount(), 1u);
    // The callback is gone: a later purchase does not call it twice.
    g_calls.clear();
    Buy(kGemPack, "t2");
    EXPECT_EQ(std::count_if(g_calls.begin(), g_calls.end(),
                            [](const std::string& c) { return c.rfind("callback", 0) == 0; }),
              1);
    Restart();
    BumbloIAP::Update();
    // Handled again after the restart and still not in the catalogue, so the record is kept once
    // more.
    EXPECT_EQ(TavIAP::GetPurchaseCount(), 1u);
}

TEST_F(BumbloIAPTest, EachEndPopupWaitingAtOnceAnswersToItsOwnClose)
{
    // A failed purchase's popup still waits when the next one succeeds.
    Buy("com.test.unknown", "t1");
    Buy(kGemPack, "t2");
    std::vector<QueuedPopup> ends;
    // Both purchases also queue a connecting popup, so four entries were recorded; without those,
    // the failed and the purchased one remain.
    for (const QueuedPopup& popup : g_popups)
        if (popup.name != BumbloIAP::kConnectingPopup)
            ends.push_back(popup);
    ASSERT_EQ(ends.size(), 2u);
    EXPECT_EQ(ends[0].name, BumbloIAP::kFailedPopup);
    EXPECT_EQ(ends[1].name, BumbloIAP::kPurchasedPopup);
    // The failed popup closes without a word; the purchased one takes the
    // coin shop home, whichever goes first.
    EXPECT_EQ(ends[0].close, nullptr);
    ASSERT_NE(ends[1].close, nullptr);
    g_calls.clear();
    // Closed with the context it was queued with, which the close function casts back to the game.
    ends[1].close("", 1, ends[1].context);
    EXPECT_EQ(g_calls, std::vector<std::string>{"coin shop home 1"});
}

TEST_F(BumbloIAPTest, AProfileNotWrittenKeepsTheRecordAndTheNextStartGrantsNoMore)
{
    g_saveWorks = false;
    Buy(kGemPack, "t1");
    // The gems are added and t1 is marked before the save is tried, so a failed save changes
    // neither; it only keeps the record at the store.
    EXPECT_EQ(g_gems, 50);
    EXPECT_EQ(TavIAP::GetPurchaseCount(), 1u);
    // The profile with the gems and the transaction reached its file later
    // (a background save); the run ends before the record was handed back.
    g_saveWorks = true;
    Restart();
    BumbloIAP::Update();
    // The redelivered t1 is found in g_granted: nothing is added, the save now succeeds and the
    // record is handed back, leaving 50 gems and no purchase.
    EXPECT_EQ(g_gems, 50);
    EXPECT_EQ(TavIAP::GetPurchaseCount(), 0u);
}

// SetUp leaves the switch at "true", which is not enough. The value is read at each call, so the
// second call sees "1" and turns the log on.
TEST_F(BumbloIAPTest, TheDebugLogNeedsTheSwitchExactlyOne)
{
    BumbloIAP::EnableOnlineSession();
    EXPECT_FALSE(BumbloIAP::IsDebugLogOn());
    g_debugSwitch = "1";
    BumbloIAP::EnableOnlineSession();
    EXPECT_TRUE(BumbloIAP::IsDebugLogOn());
}

} // namespace
