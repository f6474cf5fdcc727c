// Buying from the inventory with small doubles of the balances, the
// player's records and the screen: what a price entry costs, what a short
// balance leaves, and what follows a purchase.

#include "InventoryModelDouble.h"

#include "InventoryBuying.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace inventorytest {
namespace {

using InventoryCatalogue::Catalogue;
using InventoryCatalogue::Category;
using InventoryCatalogue::Item;
using InventoryCatalogue::Price;

// The two balances really go down, while most other requests are only written to calls in the
// order they arrive. A test can therefore check both what happened and its order by comparing one
// list. Balances are not guarded against going below zero, so it is the controller that has to
// look before it spends.
class BalancesDouble final : public InventoryBuying::Game {
public:
    int32_t coins = 100;
    int32_t gems = 10;
    std::vector<std::string> calls;
    // Borrowed from the fixture and not owned. AddItem dereferences it without a check, so it has
    // to be set before a purchase that grants something.
    RecordsDouble* records = nullptr;

    int32_t Coins() const override { return coins; }
    int32_t Gems() const override { return gems; }
    void SpendCoins(int32_t n) override
    {
        coins -= n;
        calls.push_back("spendCoins " + std::to_string(n));
    }
    void SpendGems(int32_t n) override
    {
        gems -= n;
        calls.push_back("spendGems " + std::to_string(n));
    }
    // Writes into the same counts the catalogue model reads through ItemCount, so a granted item
    // is owned as soon as this returns. An id not yet in the map starts at 0: granting three of
    // "free" gives 0 + 3 = 3.
    void AddItem(const char* id, int32_t n) override
    {
        records->counts[id] += n;
        calls.push_back(std::string("addItem ") + id + " " + std::to_string(n));
    }
    void IncrementCartLevel(int32_t type) override { calls.push_back("cartLevel " + std::to_string(type)); }
    void StorePurchase(const char* product) override { calls.push_back(std::string("store ") + product); }
    int32_t XpInLevel() const override { return 0; }
    int32_t XpThreshold(int32_t) const override { return 0; }
    void ForceXpRefresh() override {}
    // Only the name is kept. The purchase table expects no "log" line, so a purchase there that
    // began to log would fail its row.
    void LogEvent(const char* name, const char*, const char*, const inventory::MetricsParameters&) override
    {
        calls.push_back(std::string("log ") + name);
    }
    void FocusOnItem(const char* id) override { calls.push_back(std::string("focus ") + id); }
    const char* CurrentFlowEventName() const override { return nullptr; }
    // Leaves no trace in calls, so a test cannot tell from the list whether this was asked for.
    void PushGoToCoinShop() override {}
    void LoadScreen(const char* id) override { calls.push_back(std::string("screen ") + id); }
    void PlayAudio(const char* name) override { calls.push_back(std::string("audio ") + name); }
};

// A price of -1 means the entry is not sold in that currency, while 0 is a real price that costs
// nothing. Left alone, the last two arguments give one item and no reduced price.
Price Entry(int32_t soft, int32_t hard, int32_t quantity = 1, int32_t reducedHard = -1)
{
    Price price;
    price.soft = soft;
    price.hard = hard;
    price.quantity = quantity;
    price.reducedHard = reducedHard;
    return price;
}

// m_buying is built from m_model and m_view, and members are built in the order they are declared,
// so it has to stay below them.
class InventoryBuyingTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        Catalogue c;
        Category& fun = c.categories.emplace_back();
        fun.id = "Fun";
        // One item for each way of paying: 40 coins, nothing for three pieces, 8 gems, and 12 gems
        // reduced to 6.
        const struct {
            const char* id;
            Price price;
        } kItems[] = {{"crate", Entry(40, -1)}, {"free", Entry(0, -1, 3)}, {"gem", Entry(-1, 8)},
                      {"sale", Entry(-1, 12, 1, 6)}};
        for (const auto& row : kItems) {
            Item& item = c.items.emplace_back();
            item.id = row.id;
            item.type = "placement";
            item.category = "Fun";
            item.prices = {row.price};
            // The category keeps the address of an item while more items are still being appended.
            // This relies on the items container not moving its elements as it grows at the end.
            fun.items.push_back(&item);
        }
        // Has to run before "pack" is added, while the last item is still "sale". The records'
        // clock stands at 1000, so a sale until 5000 is still running and the reduced price
        // counts.
        c.items.back().saleUntil = 5000;
        Item& product = c.items.emplace_back();
        product.id = "pack";
        product.iapId = "com.game.pack";
        product.category = "Fun";
        fun.items.push_back(&product);
        c.shop = {&fun};
        // Moved rather than copied, because the category and shop lists point into this catalogue
        // and a plain copy would leave them pointing at the local one.
        m_model.SetCatalogue(std::move(c));
        m_model.SetGame(&m_records);
        m_game.records = &m_records;
        m_buying.SetGame(&m_game);
    }
    const Item& ItemOf(const char* id) { return *m_model.GetCatalogue().FindItem(id); }

    RecordsDouble m_records;
    BalancesDouble m_game;
    ViewDouble m_view;
    InventoryCatalogueModel m_model;
    InventoryBuying m_buying{m_model, m_view};
};

// The balances sit on the edges: 39 coins fail against a price of 40, and 7 gems fail against 8.
// With 6 gems the sale item can be bought at 6 but not at its full 12, which shows the reduced
// price is the one checked as well as charged. Payment comes before the grant, and the free entry
// neither spends nor plays the purchase sound.
TEST_F(InventoryBuyingTest, AnEntryIsPaidGrantedAndUsedAndAShortBalanceChangesNothing)
{
    const struct {
        const char* name;
        const char* item;
        int32_t coins;
        int32_t gems;
        std::vector<std::string> calls;
        int32_t owned; // afterwards
    } kCases[] = {
        {"coins", "crate", 100, 10, {"spendCoins 40", "audio QMPURCHASE", "addItem crate 1"}, 1},
        {"coins short", "crate", 39, 10, {}, 0},
        {"a free entry", "free", 0, 0, {"addItem free 3"}, 3},
        {"gems", "gem", 0, 10, {"spendGems 8", "audio QMPURCHASE", "addItem gem 1"}, 1},
        {"gems short", "gem", 100, 7, {}, 0},
        {"gems on sale", "sale", 0, 6, {"spendGems 6", "audio QMPURCHASE", "addItem sale 1"}, 1},
        {"a store product", "pack", 100, 10, {"store com.game.pack"}, 0},
    };
    for (const auto& c : kCases) {
        // One fixture serves all the rows, so what an earlier row granted or recorded has to go
        // before the next purchase.
        m_records.counts.clear();
        m_game.calls.clear();
        m_view.calls.clear();
        m_game.coins = c.coins;
        m_game.gems = c.gems;
        m_buying.Purchase(ItemOf(c.item), 1);
        EXPECT_EQ(m_game.calls, c.calls) << c.name;
        EXPECT_EQ(m_records.ItemCount(c.item), c.owned) << c.name;
        // A granted item is drawn afresh and used at once.
        const std::vector<std::string> drawn = {"createItems 0", std::string("use ") + c.item};
        // The store product also expects an empty list: the purchase is handed to the store, and
        // nothing is granted or drawn at this point.
        EXPECT_EQ(m_view.calls, c.owned > 0 ? drawn : std::vector<std::string>{}) << c.name;
    }
}

// The answer 0 leaves the game alone and 1 loads the coin shop. The list is empty after the first
// answer, so the single line at the end comes from the second.
TEST_F(InventoryBuyingTest, TheGetMorePopupGoesToTheCoinShopOnlyOnItsFirstButton)
{
    m_buying.OnGetMoreCurrency(0);
    EXPECT_TRUE(m_game.calls.empty());
    m_buying.OnGetMoreCurrency(1);
    EXPECT_EQ(m_game.calls, std::vector<std::string>{"screen scr_coinshop"});
}

} // namespace
} // namespace inventorytest
