/*
 * Each test writes a catalogue holding a single item as JSON text, builds the inventory from it
 * through Only, and checks what the resulting ShoppingItem holds or answers. The tables in
 * PriceEntries and AttributeReadings cover how text becomes numbers, flags and defaults. The other
 * tests cover the queries that combine several price entries with a player level. Every call of
 * Only clears the shared inventory first, so a test finishes with one item before it asks for the
 * next.
 */
#include "ShopFixture.h"
#include "ShoppingInventory.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>

using shopfix::Category;
using shopfix::Document;
using shopfix::Group;
using shopfix::Item;

namespace {

class ShoppingItemTest : public shopfix::CatalogueTest {
protected:
    // The one item of a one-item catalogue.
    const ShoppingItem& Only(const std::string& attributes, const std::string& prices = "[]",
                             const std::string& extra = "")
    {
        std::string item = Item("it", attributes, prices);
        // The extra members go in just before the last character, the item's closing brace, with a
        // comma in front. Text such as "flags":{"reduced":true} thus becomes one more member
        // beside the attributes and prices.
        if (!extra.empty())
            item.insert(item.size() - 1, "," + extra);
        // Each call reuses the id "it", so the inventory is emptied before the new document is
        // built.
        ShoppingInventory::Clear();
        Build(Document(Group("Shop", "1", Category("C", "1", item))));
        const ShoppingItem* found = ShoppingInventory::GetItem("it");
        EXPECT_NE(found, nullptr);
        return *found;
    }
};

TEST_F(ShoppingItemTest, PriceEntries)
{
    // One price entry and its expected reading. In the rows currencyKind is 0 without a currency,
    // 1 for hard and 2 for soft, and hard wins when both are given. Numbers are cut to whole ones
    // and held in range: "2.9" gives 2, "-3" gives 0, and "1e12" gives the largest uint32_t.
    // Missing attributes give quantity 1, index 1, level 0 and hides true.
    struct Case {
        const char* name;
        const char* price;
        int32_t kind;
        uint32_t hard, reduced, soft;
        int32_t quantity, index, unlock;
        bool hides;
    } const cases[] = {
        {"soft and hard", R"({"currency":{"soft":{"full":"100"},"hard":{"full":"10"}}})", 1, 10, 0, 100, 1, 1, 0, true},
        {"nothing", R"({})", 0, 0, 0, 0, 1, 1, 0, true},
        {"reduced only", R"({"currency":{"hard":{"reduced":"7"}}})", 1, 0, 7, 0, 1, 1, 0, true},
        {"fraction and negative", R"({"attributes":{"Quantity":"2.9","UnlockLevel":"-3","Index":"2"}})", 0, 0, 0, 0,
         2, 2, 0, true},
        {"hides TRUE", R"({"attributes":{"Hides":"TRUE"}})", 0, 0, 0, 0, 1, 1, 0, true},
        {"hides yes", R"({"attributes":{"Hides":"yes"}})", 0, 0, 0, 0, 1, 1, 0, false},
        {"negative price", R"({"currency":{"soft":{"full":"-40"}}})", 2, 0, 0, 0, 1, 1, 0, true},
        {"huge", R"({"currency":{"soft":{"full":"1e12"}},"attributes":{"UnlockLevel":"5e9"}})", 2, 0, 0,
         std::numeric_limits<uint32_t>::max(), 1, 1, std::numeric_limits<int32_t>::max(), true},
        {"price not a string", R"({"currency":{"soft":{"full":100}}})", 0, 0, 0, 0, 1, 1, 0, true},
    };
    for (const Case& c : cases) {
        const ShoppingItem& item = Only("{}", std::string("[") + c.price + "]");
        // An ASSERT, because the lines below read prices[0], which an empty list does not have.
        ASSERT_EQ(item.prices.size(), 1u) << c.name;
        const ShoppingItemPrice& p = *item.prices[0];
        EXPECT_EQ(p.currencyKind, c.kind) << c.name;
        EXPECT_EQ(p.fullHardPrice, c.hard) << c.name;
        EXPECT_EQ(p.reducedHardPrice, c.reduced) << c.name;
        EXPECT_EQ(p.softPrice, c.soft) << c.name;
        // The getters take the entry's position in the list, not its Index attribute: the row with
        // Index "2" is still asked for at 0.
        EXPECT_EQ(item.GetQuantity(0), c.quantity) << c.name;
        EXPECT_EQ(item.GetIndex(0), c.index) << c.name;
        EXPECT_EQ(item.GetUnlockLevel(0), c.unlock) << c.name;
        EXPECT_EQ(item.GetHides(0), c.hides) << c.name;
    }
    // Whether a reduced gem price was given (a sale without one charges the full price).
    EXPECT_TRUE(Only("{}", R"([{"currency":{"hard":{"full":"9","reduced":"0"}}}])").prices[0]->hasReducedHardPrice);
    // The flag tells an absent reduced price from one of "0", which the number alone could not.
    EXPECT_FALSE(Only("{}", R"([{"currency":{"hard":{"full":"9"}}}])").prices[0]->hasReducedHardPrice);
    // The soft price is written whatever the kind; the answer says the kind.
    const ShoppingItem& both = Only("{}", R"([{"currency":{"soft":{"full":"100"},"hard":{"full":"10"}}}])");
    uint32_t price = 0;
    EXPECT_FALSE(both.GetSoftPrice(0, &price));
    EXPECT_EQ(price, 100u);
    EXPECT_TRUE(both.GetHardPrice(0, &price));
    EXPECT_EQ(price, 10u);
}

TEST_F(ShoppingItemTest, AnEntryWithoutCurrencyIsNeverAvailableNorFree)
{
    const ShoppingItem& item = Only("{}", "[{}]");
    // All four start as true, so the check passes only if the call writes false to each of them.
    bool softExists = true, softUnlocked = true, hardExists = true, hardUnlocked = true;
    item.GetPriceAvailabilityAt(50, &softExists, &softUnlocked, &hardExists, &hardUnlocked);
    EXPECT_FALSE(softExists || softUnlocked || hardExists || hardUnlocked);
    // An entry without a currency has prices of 0 too, yet it must not count as free.
    EXPECT_FALSE(item.HasFreePriceAt(50));
}

// The soft entry needs level 5 and the hard one, which hides, needs 0. At level 3 the soft price
// is shown locked and the hard one is on offer. At level 5 the soft price unlocks and the hard one
// is gone.
TEST_F(ShoppingItemTest, AHidingAlternativeIsOfferedOnlyBelowTheMainEntrysLevel)
{
    const ShoppingItem& item =
        Only("{}", R"([{"currency":{"soft":{"full":"100"}},"attributes":{"Index":"1","UnlockLevel":"5"}},)"
                   R"({"currency":{"hard":{"full":"10"}},"attributes":{"Index":"2","UnlockLevel":"0","Hides":"true"}}])");
    bool softExists, softUnlocked, hardExists, hardUnlocked;
    item.GetPriceAvailabilityAt(3, &softExists, &softUnlocked, &hardExists, &hardUnlocked);
    EXPECT_TRUE(softExists);
    EXPECT_FALSE(softUnlocked);
    EXPECT_TRUE(hardExists);
    EXPECT_TRUE(hardUnlocked);
    item.GetPriceAvailabilityAt(5, &softExists, &softUnlocked, &hardExists, &hardUnlocked);
    EXPECT_TRUE(softExists);
    EXPECT_TRUE(softUnlocked);
    EXPECT_FALSE(hardExists);
    EXPECT_FALSE(hardUnlocked);

    // The player's level comes from the game.
    static shopfix::FakeGame s_game;
    // The hook object is static, so the address given to SetHooks stays valid after the test ends.
    // At level 3 the call without a level must offer the hard price, as GetPriceAvailabilityAt(3)
    // did.
    s_game.level = 3;
    ShoppingInventory::SetHooks(&s_game);
    item.GetPriceAvailability(&softExists, &softUnlocked, &hardExists, &hardUnlocked);
    EXPECT_TRUE(hardExists);
}

// At level 3 the main entry, which needs 4, is locked, so the hiding entry with a hard price of 0
// counts and the item is free. At level 4 that entry drops out and only the price of 100 is left.
TEST_F(ShoppingItemTest, FreePricesCountOnlyConsideredEntries)
{
    const ShoppingItem& item =
        Only("{}", R"([{"currency":{"soft":{"full":"100"}},"attributes":{"Index":"1","UnlockLevel":"4"}},)"
                   R"({"currency":{"hard":{"full":"0"}},"attributes":{"Index":"2","Hides":"true"}}])");
    EXPECT_TRUE(item.HasFreePriceAt(3));
    EXPECT_FALSE(item.HasFreePriceAt(4));
}

TEST_F(ShoppingItemTest, EntryLookups)
{
    const ShoppingItem& none = Only("{}");
    // With no entries the minimum stays at the largest int32_t, while the first index's level is
    // 0; the two empty answers differ.
    EXPECT_EQ(none.GetMinUnlockLevel(), std::numeric_limits<int32_t>::max());
    EXPECT_EQ(none.GetFirstIndexUnlockLevel(), 0);
    EXPECT_EQ(none.FindEntryByIndex(1), -1);
    EXPECT_FALSE(none.HasMultipleQuantity());

    const ShoppingItem& two =
        Only("{}", R"([{"attributes":{"Index":"2","UnlockLevel":"1"}},{"attributes":{"Index":"1","UnlockLevel":"6"}},)"
                   R"({"attributes":{"Index":"1","UnlockLevel":"8","Quantity":"3"}}])");
    // The entries at positions 0, 1 and 2 have Index 2, 1 and 1. The first match wins, so the
    // answer is position 1 and its level 6, not the 8 of the last entry. The minimum runs over all
    // three and finds 1.
    EXPECT_EQ(two.FindEntryByIndex(1), 1);
    EXPECT_EQ(two.GetFirstIndexUnlockLevel(), 6);
    EXPECT_EQ(two.GetMinUnlockLevel(), 1);
    EXPECT_TRUE(two.HasMultipleQuantity());
}

TEST_F(ShoppingItemTest, DefaultsWithoutAttributes)
{
    // The attributes are an array instead of an object and read as if none were given. The reduced
    // flag comes from the item's own "flags" member, where it is a real JSON boolean.
    const ShoppingItem& item = Only("[]", R"([7,{}])", R"("flags":{"reduced":true})");
    EXPECT_EQ(item.cadence, 30u);
    EXPECT_EQ(item.xpcap, 0u);
    EXPECT_EQ(item.buyableUntil, -1);
    EXPECT_EQ(item.saleUntil, -1);
    EXPECT_FALSE(item.offerWall);
    EXPECT_TRUE(item.reduced);
    EXPECT_EQ(item.name, "it");
    EXPECT_EQ(item.prices.size(), 1u); // the 7 is no price entry
}

TEST_F(ShoppingItemTest, AttributeReadings)
{
    // The checks are lambdas without captures, so they convert to plain function pointers.
    // isOfferWall is read as a number, with a leading space and plus sign allowed: "true" gives
    // false, while "1" and " +2" give true.
    struct Case {
        const char* attributes;
        void (*check)(const ShoppingItem&);
    } const cases[] = {
        {R"({"isOfferWall":"true"})", [](const ShoppingItem& i) { EXPECT_FALSE(i.offerWall); }},
        {R"({"isOfferWall":"1"})", [](const ShoppingItem& i) { EXPECT_TRUE(i.offerWall); }},
        {R"({"isOfferWall":" +2"})", [](const ShoppingItem& i) { EXPECT_TRUE(i.offerWall); }},
        {R"({"coinvalue":"-5"})", [](const ShoppingItem& i) { EXPECT_EQ(i.coinvalue, -5); }},
        {R"({"cadence":"-5"})", [](const ShoppingItem& i) { EXPECT_EQ(i.cadence, 0u); }},
        {R"({"cadence":"45.7","xpcap":"1e3"})",
         [](const ShoppingItem& i) {
             EXPECT_EQ(i.cadence, 45u);
             EXPECT_EQ(i.xpcap, 1000u);
         }},
        {R"({"rare":"True","new":"1","training":"TRUE","icerinkcompatible":"yes"})",
         [](const ShoppingItem& i) {
             // These flags accept only the word true, in any letter case; "1" and "yes" leave them
             // false.
             EXPECT_TRUE(i.rare);
             EXPECT_FALSE(i.isNew);
             EXPECT_TRUE(i.training);
             EXPECT_FALSE(i.iceRinkCompatible);
         }},
        {R"({"rare":true,"type":7})",
         [](const ShoppingItem& i) {
             // Attribute values count only as JSON strings, so a bare true or 7 is ignored.
             EXPECT_FALSE(i.rare);
             EXPECT_EQ(i.type, "");
         }},
        // Beyond 2^24 the sale's end keeps 24 significant bits (ties to
        // even): 1500000050 lies between 1500000000 and 1500000128.
        {R"({"saleUntil":"1500000050","buyableUntil":"1500000050"})",
         [](const ShoppingItem& i) {
             // Between 2^30 and 2^31, 24 bits leave steps of 128. The 50 is under half a step and
             // rounds down to 1500000000, which is 128 * 11718750. The next row's 64 is an exact
             // tie and goes to the same value, since 11718750 is even. buyableUntil keeps the
             // exact second.
             EXPECT_EQ(i.saleUntil % 128, 0);
             EXPECT_EQ(i.saleUntil, 1500000000);
             EXPECT_EQ(i.buyableUntil, 1500000050);
         }},
        {R"({"saleUntil":"1500000064"})", [](const ShoppingItem& i) { EXPECT_EQ(i.saleUntil, 1500000000); }},
        {R"({"saleUntil":"nan","highlight":"inf","onBeltProg":"0x10"})",
         [](const ShoppingItem& i) {
             // Text that is not a plain decimal number reads as 0, even for saleUntil, whose value
             // without the attribute is -1.
             EXPECT_EQ(i.saleUntil, 0);
             EXPECT_EQ(i.highlight, 0.0f);
             EXPECT_EQ(i.beltProgressionScale, 0.0f);
         }},
        {R"({"environment":"Snowfield","type":"egg","specialtext":"s","purchasedtype":"gems","IAPID":"com.x",)"
         R"("instructionID":"ins","highlight":"2.5","onBeltProg":"0.8"})",
         [](const ShoppingItem& i) {
             EXPECT_EQ(i.environment, "Snowfield");
             EXPECT_EQ(i.type, "egg");
             EXPECT_EQ(i.specialText, "s");
             EXPECT_EQ(i.purchasedType, "gems");
             EXPECT_EQ(i.iapId, "com.x");
             EXPECT_EQ(i.instructionId, "ins");
             EXPECT_FLOAT_EQ(i.highlight, 2.5f);
             EXPECT_FLOAT_EQ(i.beltProgressionScale, 0.8f);
         }},
    };
    for (const Case& c : cases) {
        // The checks sit in lambdas shared by one loop, so the trace names the attributes of the
        // row that failed.
        SCOPED_TRACE(c.attributes);
        c.check(Only(c.attributes));
    }
}

TEST_F(ShoppingItemTest, TheSaleEndsAtItsTime)
{
    const ShoppingItem& item = Only(R"({"saleUntil":"1000"})");
    // The end is exclusive: 999 is still on sale and 1000 is not. An item without the attribute is
    // not on sale even at time 0.
    EXPECT_TRUE(item.IsOnSaleAt(999));
    EXPECT_FALSE(item.IsOnSaleAt(1000));
    EXPECT_FALSE(Only("{}").IsOnSaleAt(0));
}

} // namespace
