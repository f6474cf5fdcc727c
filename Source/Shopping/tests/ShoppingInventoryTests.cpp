/*
 * Tests the process's shop catalogue through the static queries of ShoppingInventory. A test
 * assembles a JSON document with the shopfix helpers, passes it to Build, and compares the
 * answers; the fixture's TearDown then empties the catalogue and removes the hooks. Answers that
 * depend on the game come from a fake installed with SetHooks, which must stay alive until
 * TearDown has run. The world tests share one such fake, which reads the lists g_placed and
 * g_specified, reset before each of them.
 */
#include "ShopFixture.h"
#include "ShoppingInventory.h"
#include "TavDictionary.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using shopfix::Category;
using shopfix::Document;
using shopfix::Group;
using shopfix::Item;

namespace {

class ShoppingInventoryTest : public shopfix::CatalogueTest {};

// The two groups the screens page through, with two shop categories listed
// in the order 5, 2.
std::string TwoGroups()
{
    return Document(Group("Shop", "1",
                          Category("Trampolines", "5", Item("tramp")) + "," +
                              Category("PunchingBags", "2", Item("bag_a") + "," + Item("bag_b"))) +
                    "," + Group("Customisation", "2", Category("Belts", "1", Item("belt"))));
}

// "Later" stays first with order 7 although "Shop" has 3. Inside Shop the orders 5 and 2 are
// sorted, so PunchingBags gets index 0 and Trampolines index 1: an index is a position after
// sorting, not the display order itself.
TEST_F(ShoppingInventoryTest, CategoriesSortByDisplayOrderWhileGroupsKeepDocumentOrder)
{
    Build(Document(Group("Later", "7", Category("A", "1", "")) + "," +
                   Group("Shop", "3", Category("Trampolines", "5", Item("tramp")) + "," +
                                           Category("PunchingBags", "2", Item("bag")))));
    const auto& groups = ShoppingInventory::GetCatalogue().GetGroups();
    ASSERT_EQ(groups.size(), 2u);
    EXPECT_EQ(groups[0]->identifier, "Later");
    EXPECT_EQ(ShoppingInventory::GetShopCategory(0)->identifier, "PunchingBags");
    EXPECT_EQ(ShoppingInventory::GetShopCategory(1)->identifier, "Trampolines");
    EXPECT_EQ(ShoppingInventory::GetShopCategoryIndex("Trampolines"), 1);
}

TEST_F(ShoppingInventoryTest, GroupQueriesAnswerOnlyForTheirGroup)
{
    Build(TwoGroups());
    EXPECT_EQ(ShoppingInventory::GetShopCategoryIndex("Belts"), -1);
    EXPECT_EQ(ShoppingInventory::GetCustomisationCategoryIndex("Belts"), 0);
    EXPECT_EQ(ShoppingInventory::GetCustomisationCategory(0)->identifier, "Belts");
    EXPECT_EQ(ShoppingInventory::GetCustomisationCategory(1), nullptr);
    // The same object is expected, not an equal copy: the lookup by identifier and the lookup by
    // group position lead to one category.
    EXPECT_EQ(ShoppingInventory::GetCategory("Belts"), ShoppingInventory::GetCustomisationCategory(0));
    EXPECT_TRUE(ShoppingInventory::HasItemOrCategory("Belts"));
    EXPECT_TRUE(ShoppingInventory::HasItemOrCategory("bag_b"));
    // Identifiers are compared with their case.
    EXPECT_FALSE(ShoppingInventory::HasItemOrCategory("belts"));
}

TEST_F(ShoppingInventoryTest, IncompleteGroupsAndCategoriesAreSkippedAndMissingGroupsAnswerNothing)
{
    // Built by hand because the Category helper always writes a description, and this category
    // must lack one.
    const std::string noDescription =
        R"({"identifier":"Bare","name":{"en-us":"B"},"display_order":1,"items":[)" + Item("lost") + "]}";
    Build(Document(Group("Shop", "0", Category("Zero", "1", "")) + "," +
                   Group("Other", "1",
                         Category("Kept", "1", Item("kept")) + "," + Category("ZeroOrder", "0", Item("gone")) +
                             "," + noDescription) +
                   R"(,{"identifier":"NoName","display_order":1,"categories":[]},7,"text")"));
    const ShoppingCatalogue& catalogue = ShoppingInventory::GetCatalogue();
    ASSERT_EQ(catalogue.GetGroups().size(), 1u);
    EXPECT_EQ(catalogue.GetGroups()[0]->categories.size(), 1u);
    // Category Zero is not counted, since its group is dropped before its categories matter, and
    // neither are the entries 7 and "text", which are not objects.
    EXPECT_EQ(catalogue.GetSkippedCount(), 4u); // group Shop, NoName; categories ZeroOrder, Bare
    EXPECT_EQ(ShoppingInventory::GetItem("gone"), nullptr);
    EXPECT_EQ(ShoppingInventory::GetItem("lost"), nullptr);
    EXPECT_NE(ShoppingInventory::GetItem("kept"), nullptr);
    // Shop was dropped for its order 0, so group queries behave as if the document never had it.
    EXPECT_EQ(ShoppingInventory::GetShopCategory(0), nullptr);
    EXPECT_EQ(ShoppingInventory::GetShopCategoryIndex("Kept"), -1);
    EXPECT_EQ(ShoppingInventory::GetCustomisationCategory(0), nullptr);
    EXPECT_EQ(ShoppingInventory::GetCustomisationCategoryIndex("Kept"), -1);
}

// Texts are read up to the first character that is not part of the number, so " 4 items" gives 4,
// and 2.9 is truncated to 2. Only 0 makes a record incomplete: -1 is kept and sorts first, giving
// -1, 2, 4.
TEST_F(ShoppingInventoryTest, DisplayOrdersReadAsNumbersFractionsAndTexts)
{
    Build(Document(Group("Shop", "\"+3\"",
                         Category("Text", "\" 4 items\"", "") + "," + Category("Fraction", "2.9", "") + "," +
                             Category("Negative", "-1", ""))));
    const ShoppingGroup* shop = ShoppingInventory::FindGroup("Shop");
    ASSERT_NE(shop, nullptr);
    EXPECT_EQ(shop->displayOrder, 3);
    ASSERT_EQ(shop->categories.size(), 3u);
    EXPECT_EQ(shop->categories[0]->identifier, "Negative");
    EXPECT_EQ(shop->categories[1]->displayOrder, 2);
    EXPECT_EQ(shop->categories[2]->displayOrder, 4);
}

// An absent buyableUntil reads as -1 and an absent hasInstructions as true. Only the exact text
// "false" turns instructions off, so "False" leaves them on. Out-of-range times are held at the
// int32 bound, as with 99999999999.
TEST_F(ShoppingInventoryTest, CategoryAttributes)
{
    struct Case {
        const char* attributes;
        int32_t buyableUntil;
        bool hasInstructions;
    } const cases[] = {
        {R"({})", -1, true},
        {R"({"hasInstructions":"False"})", -1, true},
        {R"({"hasInstructions":"false"})", -1, false},
        {R"({"hasInstructions":false})", -1, true}, // not a string: absent
        {R"({"buyableUntil":100})", -1, true},      // not a string: absent
        {R"({"buyableUntil":" -20x"})", -20, true},
        {R"({"buyableUntil":"99999999999"})", 2147483647, true},
    };
    for (const Case& c : cases) {
        Build(Document(Group("Shop", "1", Category("C", "1", "", c.attributes))));
        const ShoppingCategory* category = ShoppingInventory::GetCategory("C");
        ASSERT_NE(category, nullptr) << c.attributes;
        EXPECT_EQ(category->GetBuyableUntil(), c.buyableUntil) << c.attributes;
        EXPECT_EQ(category->HasInstructions(), c.hasInstructions) << c.attributes;
        // Empties the catalogue so that the next case starts from nothing; the category pointer
        // must not be used after this.
        ShoppingInventory::Clear();
    }
    Build(Document(Group("Shop", "1",
                         Category("Gems", "1", "",
                                  R"({"IAPID":"com.x.gems","promoText":"p","promoIcon":"i","promoTagText":"t"})"))));
    const ShoppingCategory* gems = ShoppingInventory::GetCategory("Gems");
    EXPECT_EQ(gems->iapId, "com.x.gems");
    EXPECT_EQ(gems->promoText, "p");
    EXPECT_EQ(gems->promoIcon, "i");
    EXPECT_EQ(gems->promoTagText, "t");
}

TEST_F(ShoppingInventoryTest, ACategoryPastItsTimeStaysAvailableOnlyWhileOwned)
{
    // Static because the hooks keep a pointer to it and TearDown still calls Clear, which reaches
    // the hooks, after this function has returned. A local object would be gone by then.
    static shopfix::FakeGame s_game;
    // A static object keeps its values when the test is repeated in one process, so they are reset
    // first.
    s_game = shopfix::FakeGame();
    ShoppingInventory::SetHooks(&s_game);
    Build(Document(Group("Shop", "1", Category("C", "1", Item("a") + "," + Item("b"), R"({"buyableUntil":"100"})"))));
    const ShoppingCategory* category = ShoppingInventory::GetCategory("C");
    // The limit is inclusive: at time 100 a category buyable until 100 is still available, and at
    // 101 it is not.
    s_game.now = 100;
    EXPECT_TRUE(category->IsAvailable());
    s_game.now = 101;
    EXPECT_FALSE(category->IsAvailable());
    // Owning one item is enough, and it need not be the first in the category.
    s_game.owned["b"] = 1;
    EXPECT_TRUE(category->IsAvailable());
}

TEST_F(ShoppingInventoryTest, DuplicateIdentifiersIndexTheFirstAndFindTheLast)
{
    // Document order: group Shop (category Late with display order 9 holds
    // the first "dup", category Early with 1 the second).
    Build(Document(Group("Shop", "1",
                         Category("Late", "9", Item("dup", R"({"type":"first"})")) + "," +
                             Category("Early", "1", Item("dup", R"({"type":"second"})")))));
    // The index follows document order and keeps the first item with an identifier, here the one
    // in Late, even though Late is sorted after Early.
    EXPECT_EQ(ShoppingInventory::GetItem("dup")->type, "first");
    // This query walks the sorted categories and stops at the first match, so for a duplicate it
    // can name a different category from the one holding the item GetItem returns.
    EXPECT_EQ(ShoppingInventory::GetCategoryForItem("dup")->identifier, "Early");
    const ShoppingItem* item = nullptr;
    const ShoppingCategory* category = nullptr;
    ShoppingInventory::FindItem("dup", &item, &category);
    EXPECT_EQ(item->type, "first"); // the last in display order
    EXPECT_EQ(category->identifier, "Late");
    // The name goes to the indexed item only. The duplicate in Early keeps its empty name, as
    // checked below.
    ShoppingInventory::SetItemSpecName("Media/Objects/dup.spec", "dup");
    EXPECT_EQ(ShoppingInventory::GetItem("dup")->specName, "Media/Objects/dup.spec");
    EXPECT_EQ(ShoppingInventory::GetCategory("Early")->items[0]->specName, "");
    // Two items share one identifier and the index holds one entry for it, so the count is 1.
    EXPECT_EQ(ShoppingInventory::GetItemCount(), 1u);
}

// Either output may be null. Without a match both keep their earlier values, so a caller has to
// initialise them to be able to tell that nothing was found.
TEST_F(ShoppingInventoryTest, FindItemWritesOnlyTheOutputsGivenAndKeepsThemWithoutAMatch)
{
    Build(TwoGroups());
    const ShoppingCategory* category = nullptr;
    ShoppingInventory::FindItem("bag_b", nullptr, &category);
    ASSERT_NE(category, nullptr);
    EXPECT_EQ(category->identifier, "PunchingBags");
    const ShoppingItem* item = ShoppingInventory::GetItem("tramp");
    ShoppingInventory::FindItem("nothing", &item, &category);
    EXPECT_EQ(item, ShoppingInventory::GetItem("tramp"));
    EXPECT_EQ(category->identifier, "PunchingBags");
}

TEST_F(ShoppingInventoryTest, PurchasePriceText)
{
    static shopfix::FakeGame s_game;
    s_game = shopfix::FakeGame();
    ShoppingInventory::SetHooks(&s_game);
    TavStringT text("kept");
    ShoppingInventory::GetPurchasePriceText("", &text);
    // An empty product identifier leaves the caller's text alone instead of clearing it.
    EXPECT_EQ(text, "kept");
    ShoppingInventory::GetPurchasePriceText("com.x.gems", &text);
    EXPECT_EQ(text, "TXT_BUYNOW"); // no translations loaded: the key itself
    // Once the store has a price it is used as it stands, with no formatting added.
    s_game.prices["com.x.gems"] = "com.x.gems 0,99 EUR";
    ShoppingInventory::GetPurchasePriceText("com.x.gems", &text);
    EXPECT_EQ(text, "com.x.gems 0,99 EUR");
}

TEST_F(ShoppingInventoryTest, AnItemlessCartUpgradesCategoryStillReachesTheCraftingManager)
{
    static shopfix::FakeGame s_game;
    s_game = shopfix::FakeGame();
    ShoppingInventory::SetHooks(&s_game);
    // Only CartUpgrades is handed over, although it has no items; Other, which sorts before it,
    // causes no call.
    Build(Document(Group("Shop", "1", Category("CartUpgrades", "3", "") + "," + Category("Other", "1", ""))));
    ShoppingInventory::Clear();
    // Compared before TearDown, whose own Clear would record a further "clear".
    EXPECT_EQ(s_game.cartCalls, (std::vector<std::string>{"load CartUpgrades", "clear"}));
}

TEST_F(ShoppingInventoryTest, ClearLeavesAnEmptyCatalogueThatAnswersNothing)
{
    Build(TwoGroups());
    ShoppingInventory::Clear();
    EXPECT_TRUE(ShoppingInventory::GetCatalogue().GetGroups().empty());
    EXPECT_EQ(ShoppingInventory::GetItem("tramp"), nullptr);
    EXPECT_EQ(ShoppingInventory::GetItemCount(), 0u);
    // The group and category lookups have to be emptied along with the item index, or an old
    // position would still be answered here.
    EXPECT_EQ(ShoppingInventory::GetShopCategoryIndex("Trampolines"), -1);
    // A document without "categories", and no document, add nothing.
    Build(R"({"appVersion":"1.0"})");
    // A null root is accepted, just like a document that lacks the list.
    ShoppingInventory::CreateFromDocument(nullptr);
    EXPECT_TRUE(ShoppingInventory::GetCatalogue().GetGroups().empty());
}

// ----------------------------------------------------------------------------
// World and progression queries

struct Placed {
    // Several entries may carry the same identifier, one for each object placed.
    std::string itemId;
    // As the tests fill it, the values are: on screen, has usage, capacity, remaining.
    ShoppingPlacedObject object;
};
// Read by WorldGame at the time of each query, so a test can change the world between two checks
// without installing the hooks again.
std::vector<Placed> g_placed;
std::vector<std::string> g_specified; // items with an object spec

bool HasSpecification(const char* id)
{
    for (const std::string& s : g_specified)
        if (s == id)
            return true;
    return false;
}

// The world's objects of the items with an object spec, and the sessions
// trained on them (3 on bag_a, 4 on any other).
class WorldGame final : public shopfix::FakeGame {
public:
    // False means the item has no object spec; an item with a spec but nothing placed gives true
    // and an empty list. Matches are appended, so entries already in the list stay.
    bool GetPlacedObjects(const char* id, std::vector<ShoppingPlacedObject>* out) const override
    {
        if (!HasSpecification(id))
            return false;
        for (const Placed& p : g_placed)
            if (p.itemId == id)
                out->push_back(p.object);
        return true;
    }
    // Follows the same rule as GetPlacedObjects, so that both hooks describe one world: an object
    // whose item has no spec does not count as placed.
    bool HasPlacedObject(const char* id) const override
    {
        if (!HasSpecification(id))
            return false;
        for (const Placed& p : g_placed)
            if (p.itemId == id)
                return true;
        return false;
    }
    uint32_t GetSessionCount(const char* id) const override { return std::string(id) == "bag_a" ? 3u : 4u; }
};
// Global so that it outlives every fixture that installs it.
WorldGame g_worldGame;

class WorldQueryTest : public shopfix::CatalogueTest {
protected:
    // The lists are globals and would otherwise carry one test's objects into the next. Both sack
    // items and the trampoline of TwoGroups start with a spec, and nothing is placed.
    void SetUp() override
    {
        g_placed.clear();
        g_specified = {"bag_a", "bag_b", "tramp"};
        ShoppingInventory::SetHooks(&g_worldGame);
    }
};

// The first five types give fixed category names even though this document holds none of those
// categories. "Chicken" and "Squirrel" look for the first item of type "egg" and "acorn". Other
// names are compared with item types as written, so "punchbag" finds an item while "PunchBag"
// gives the category. A type without a match gives an empty text.
TEST_F(WorldQueryTest, ObjectTypesMapToCategoriesOrToTheFirstItemOfTheirType)
{
    Build(Document(Group("Shop", "1",
                         Category("Pets", "1",
                                  Item("egg_white", R"({"type":"egg"})") + "," + Item("nut", R"({"type":"acorn"})") +
                                      "," + Item("lower", R"({"type":"punchbag"})")))));
    struct Case {
        const char* type;
        const char* name;
    } const cases[] = {
        {"PunchBag", "PunchingBags"}, {"Trampoline", "Trampolines"}, {"BallGun", "BallGuns"},
        {"Dummy", "PunchDummies"},    {"Deflect", "DeflectionBalls"}, {"Tumbo", ""},
        {"Chicken", "egg_white"},     {"Squirrel", "nut"},            {"punchbag", "lower"},
        {"egg", "egg_white"},         {"Crate", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ShoppingInventory::GetShopNameForObjectType(c.type), c.name) << c.type;
}

// The used fraction is the capacity minus the remainder, divided by the capacity, held between 0
// and 1: with 2.5 of 10 left it is 0.75, with -5 left it is 1 and with 20 left it is 0. A capacity
// of 0 gives 0 instead of a division by zero.
TEST_F(WorldQueryTest, WearIsTheLargestUsedFractionAndObjectsWithoutUsageAreSkipped)
{
    struct Case {
        float capacity, remaining, used;
    } const cases[] = {{10, 2.5f, 0.75f}, {10, 10, 0.0f}, {10, 0, 1.0f}, {0, 0, 0.0f}, {10, -5, 1.0f}, {10, 20, 0.0f}};
    for (const Case& c : cases)
        EXPECT_FLOAT_EQ(ShoppingInventory::UsedFraction(c.capacity, c.remaining), c.used)
            << c.capacity << " " << c.remaining;

    Build(TwoGroups());
    EXPECT_FLOAT_EQ(ShoppingInventory::GetWorldInstanceMaxWear("bag_a"), 0.0f); // nothing placed
    // The three objects give 0, nothing and 0.75. The unused one in the middle must neither end
    // the search nor lower the maximum.
    g_placed = {{"bag_a", {false, true, 10, 10}}, {"bag_a", {false, false, 0, 0}}, {"bag_a", {false, true, 10, 2.5f}}};
    EXPECT_FLOAT_EQ(ShoppingInventory::GetWorldInstanceMaxWear("bag_a"), 0.75f);
    g_placed = {{"bag_a", {false, false, 0, 0}}};
    EXPECT_FLOAT_EQ(ShoppingInventory::GetWorldInstanceMaxWear("bag_a"), 0.0f);
    EXPECT_FLOAT_EQ(ShoppingInventory::GetWorldInstanceMaxWear(""), 0.0f);
    // Without a spec the hook returns false, which reads as no wear, just like an item with
    // nothing placed.
    g_specified.clear();
    EXPECT_FLOAT_EQ(ShoppingInventory::GetWorldInstanceMaxWear("bag_a"), 0.0f);
}

TEST_F(WorldQueryTest, PlacedAndOnScreenQueries)
{
    Build(TwoGroups());
    EXPECT_FALSE(ShoppingInventory::IsItemInWorld("bag_b"));
    EXPECT_EQ(ShoppingInventory::GetWorldItemInCategory("PunchingBags"), "");
    // The first item has no placed object, the second has.
    g_placed = {{"bag_b", {false, false, 0, 0}}};
    // An object off the screen still counts as being in the world; only the on-screen query looks
    // at its first flag.
    EXPECT_TRUE(ShoppingInventory::IsItemInWorld("bag_b"));
    EXPECT_FALSE(ShoppingInventory::IsItemInWorld(""));
    // The search has to go on past bag_a, which has a spec but no object, to reach bag_b.
    EXPECT_EQ(ShoppingInventory::GetWorldItemInCategory("PunchingBags"), "bag_b");
    EXPECT_EQ(ShoppingInventory::GetWorldItemInCategory("Nowhere"), "");
    EXPECT_FALSE(ShoppingInventory::HasWorldInstanceOnScreen("bag_b"));
    // The off-screen object stays first in the list, so the query must look beyond it: one object
    // on screen is enough.
    g_placed.push_back({"bag_b", {true, false, 0, 0}});
    EXPECT_TRUE(ShoppingInventory::HasWorldInstanceOnScreen("bag_b"));
    EXPECT_FALSE(ShoppingInventory::HasWorldInstanceOnScreen(""));
}

TEST_F(WorldQueryTest, SessionCountsSumOverTheItemsCategory)
{
    Build(TwoGroups());
    // Asked for bag_b, the sum covers its whole category: 3 for bag_a and 4 for bag_b.
    EXPECT_EQ(ShoppingInventory::GetCategorySessionCount("bag_b"), 7u);
    EXPECT_EQ(ShoppingInventory::GetCategorySessionCount("tramp"), 4u);
    EXPECT_EQ(ShoppingInventory::GetCategorySessionCount("none"), 0u);
}

// All five items unlock at level 3. The three customisation items come first and have the larger
// value 2, yet are passed over for their type, and "flat" is passed over for its value 0. That
// leaves "bag", whose 0.8 must be read as a fraction, since truncation would make it 0 as well.
TEST_F(WorldQueryTest, BeltProgressionNeverPicturesCustomisationItems)
{
    const std::string level3 = R"([{"attributes":{"UnlockLevel":"3"}}])";
    Build(Document(Group(
        "Shop", "1",
        Category("C", "1",
                 Item("belt", R"({"type":"customisation_belt","onBeltProg":"2"})", level3) + "," +
                     Item("suit", R"({"type":"customisation_suit","onBeltProg":"2"})", level3) + "," +
                     Item("band", R"({"type":"customisation_headband","onBeltProg":"2"})", level3) + "," +
                     Item("flat", R"({"type":"placement","onBeltProg":"0"})", level3) + "," +
                     Item("bag", R"({"type":"placement","onBeltProg":"0.8"})", level3)))));
    const ShoppingItem* item = ShoppingInventory::FindBeltProgressionItemForLevel(3);
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->identifier, "bag");
    // The unlock level has to match exactly: an item unlocked at level 3 is not offered for level
    // 4.
    EXPECT_EQ(ShoppingInventory::FindBeltProgressionItemForLevel(4), nullptr);
}

} // namespace
