/*
 * Runs the crafting data's loaders and queries on JSON written inside each test, with a temporary
 * folder as the game's resource directory, and once on the shipped shop catalogue. Cart upgrades
 * and trading settings are loaded from parsed dictionaries, while consumables also need an item
 * file and object files on disk. The records are global to the program, so the fixture empties
 * them after each test.
 */
#include "CraftingManager.h"

#include "CartUpgrades.h"
#include "StandInLog.h"

#include "TavDictionary.h"
#include "TavDictionaryUtils.h"
#include "TavFile.h"
#include "TempDir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <cstring>
#include <string>

namespace {

class CraftingTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        standins::Reset();
        standins::SetRecording(true);
        // The folder is set before the file system starts, so relative paths such as kItemsPath
        // resolve inside this test's own temporary folder and not in the game's content.
        TavFile::SetResourceDirectory(m_resources.Str().c_str());
        TavFile::InitialiseFileSystem();
    }
    void TearDown() override
    {
        // The manager's records outlive the fixture object, so without these two calls one test's
        // items and upgrades could answer the next test's queries.
        CraftingManager::Shutdown();
        CraftingManager::ClearCartUpgrades();
        TavFile::ShutdownFileSystem();
        standins::Reset();
    }
    void Write(const std::string& path, const std::string& text)
    {
        const std::filesystem::path full = m_resources.Path() / path;
        // An ofstream does not create folders, so the parents are made first. The stream below is
        // a temporary: it closes at the end of its statement, and the file is complete before a
        // loader opens it.
        std::filesystem::create_directories(full.parent_path());
        std::ofstream(full) << text;
    }
    static void Parse(TavDictionary& dictionary, const std::string& json)
    {
        // A fatal assertion returns only from this helper. The calling test is marked as failed
        // but carries on with whatever the dictionary holds.
        ASSERT_EQ(dictionary.LoadFromString(json.c_str(), json.size(), nullptr), 1);
    }
    // Loads cart upgrades from a category written as the catalogue holds it.
    static void LoadCategory(const std::string& items)
    {
        // This dictionary is destroyed when the helper returns, yet the tests read the upgrades
        // afterwards, so the records must not depend on its text. The items argument is the inside
        // of the array: objects separated by commas, without the brackets.
        TavDictionary category;
        Parse(category, R"({"identifier": "CartUpgrades", "items": [)" + items + "]}");
        CraftingManager::LoadCartUpgrades(category.GetRoot());
    }

    tavtest::TempDir m_resources;
};

TEST_F(CraftingTest, EffectTextsAreExactAndCaseSensitive)
{
    // The numbers are written out instead of using the constants, so renumbering an effect type
    // fails here. The last cases differ from a valid text only in case or by a trailing blank, or
    // are empty.
    const std::pair<const char*, int32_t> cases[] = {
        {"XPBoostSet", 0}, {"XPBoostPercent", 1}, {"Bumblo", 2},  {"Unconscious", 3}, {"Freeze", 4},
        {"Dizzy", 5},      {"Antigravity", 6},    {"Angry", 7},   {"TumboJuice", 8},  {"freeze", -1},
        {"Freeze ", -1},   {"", -1},
    };
    for (const auto& [text, type] : cases)
        EXPECT_EQ(Consumable::ParseEffect(text), type) << text;
    EXPECT_EQ(Consumable::ParseEffect(nullptr), -1);
}

TEST_F(CraftingTest, AttributeTextsReadAsLeadingDecimalIntegers)
{
    // Reading stops at the first character that is no digit, so "  12abc" gives 12. In "- 4" a
    // blank follows the sign, which leaves no digits and gives 0. 99999999999 does not fit and
    // stops at INT32_MAX, 2147483647, instead of wrapping.
    const std::pair<const char*, int32_t> cases[] = {
        {"  12abc", 12}, {"-3", -3}, {"+7", 7}, {"abc", 0}, {"", 0}, {"- 4", 0}, {"99999999999", INT32_MAX},
    };
    for (const auto& [text, value] : cases)
        EXPECT_EQ(CraftingManager::ParseAttributeInt(text), value) << text;
}

TEST_F(CraftingTest, CartUpgradesKeepTheirDefaultsAndMatchTheOwnedRating)
{
    // The first upgrade omits cadence and quantity, which must then read 86400 and 1. The second
    // sets both, so a default that overwrote a given value would show as well.
    LoadCategory(R"({"identifier": "cart_egg_0", "attributes": {"type": "egg", "rating": "0", "coinvalue": "  12abc"}},
                    {"identifier": "cart_egg_1", "attributes": {"type": "egg", "rating": "1", "quantity": "4",
                                                                 "cadence": "600"}})");
    ASSERT_EQ(CraftingManager::GetCartUpgradeCount(), 2);
    // No profile: the owned level is 0.
    const CartUpgrade* owned0 = CraftingManager::GetCartUpgrade("egg");
    ASSERT_NE(owned0, nullptr);
    EXPECT_STREQ(owned0->identifier.CStr(), "cart_egg_0");
    EXPECT_EQ(owned0->cadence, 86400);
    EXPECT_EQ(owned0->quantity, 1);
    EXPECT_EQ(owned0->coinvalue, 12);
    // The owned level 0 is raised to 1 here, so the same type now finds cart_egg_1, where the
    // plain query above found cart_egg_0.
    const CartUpgrade* atLeast1 = CraftingManager::GetOwnedCartUpgradeByName("egg");
    ASSERT_NE(atLeast1, nullptr);
    EXPECT_EQ(atLeast1->rating, 1);
    EXPECT_EQ(atLeast1->quantity, 4);
    EXPECT_EQ(atLeast1->cadence, 600);
    // Types compare case-sensitively: "Egg" is not "egg".
    EXPECT_EQ(CraftingManager::GetCartUpgrade("Egg"), nullptr);
    EXPECT_TRUE(CraftingManager::IsCartUpgrade("cart_egg_1"));
    EXPECT_STREQ(CraftingManager::GetCartUpgradeType("cart_egg_1"), "egg");
    EXPECT_EQ(CraftingManager::GetCartUpgradeRating("cart_egg_1"), 1);
    EXPECT_STREQ(CraftingManager::GetCartUpgradeType("nothing"), "");
    // A rating of 0 is also what cart_egg_0 really has, so this result alone can't tell an unknown
    // identifier from a known one; IsCartUpgrade can.
    EXPECT_EQ(CraftingManager::GetCartUpgradeRating("nothing"), 0);
    // A second fill replaces the records.
    LoadCategory(R"({"identifier": "cart_acorn_1", "attributes": {"type": "acorn", "rating": "1"}})");
    // The load replaced the records that owned0 and atLeast1 point to, so neither pointer may be
    // read from here on.
    EXPECT_EQ(CraftingManager::GetCartUpgradeCount(), 1);
    EXPECT_FALSE(CraftingManager::IsCartUpgrade("cart_egg_1"));
}

TEST_F(CraftingTest, TradingSettingsTruncateTheGemSecondsAndKeepMissingKeys)
{
    TavDictionary section;
    // 2.9 must become 2, not 3, because the gem seconds are truncated. The levy is written as the
    // whole number 3 and must still read as a float.
    Parse(section, R"({"Trading": {"SECONDS_SKIPPED_PER_GEM": 2.9, "TRADING_LEVY": 3, "TRADETIME_TO_SPAWNTIME": 0.5}})");
    CraftingManager::LoadTrading(section.GetRoot());
    EXPECT_EQ(CraftingManager::GetSecondsSkippedPerGem(), 2);
    EXPECT_FLOAT_EQ(CraftingManager::GetTradingLevy(), 3.0f);
    EXPECT_FLOAT_EQ(CraftingManager::GetTradeTimeToSpawnTime(), 0.5f);
    TavDictionary partial;
    // Each key is handled on its own. The text "many" is no number, so the 2 from the first load
    // stays; the levy changes to 1.25; the absent third key keeps 0.5.
    Parse(partial, R"({"Trading": {"SECONDS_SKIPPED_PER_GEM": "many", "TRADING_LEVY": 1.25}})");
    CraftingManager::LoadTrading(partial.GetRoot());
    EXPECT_EQ(CraftingManager::GetSecondsSkippedPerGem(), 2);
    EXPECT_FLOAT_EQ(CraftingManager::GetTradingLevy(), 1.25f);
    EXPECT_FLOAT_EQ(CraftingManager::GetTradeTimeToSpawnTime(), 0.5f);
    // A null section is accepted, and the recipe list is still empty after it.
    CraftingManager::LoadTrading(nullptr);
    EXPECT_EQ(CraftingManager::FindRecipe("anything"), nullptr);
}

TEST_F(CraftingTest, ConsumableEffectsNeedTheSpecsDataAndAreClamped)
{
    // The punchbag shares Freeze.spec with the potion, and that file does have CONSUMABLE_DATA.
    // Its missing effect can therefore come only from its place under TRAINING_ITEMS. The second
    // potion_freeze has another path, which shows which of the two a lookup returns.
    Write(CraftingManager::kItemsPath, R"({
        "CRAFTING_ITEMS": [{"NAME": "potion_freeze", "OBJ_SPEC": "Media/Objects/Freeze.spec"},
                           {"NAME": "egg", "OBJ_SPEC": "Media/Objects/Egg.spec"},
                           {"OBJ_SPEC": "Media/Objects/NoName.spec"},
                           {"NAME": "potion_boost", "OBJ_SPEC": "Media/Objects/Boost.spec"},
                           {"NAME": "potion_freeze", "OBJ_SPEC": "Media/Objects/Second.spec"}],
        "TRAINING_ITEMS": [{"NAME": "punchbag", "OBJ_SPEC": "Media/Objects/Freeze.spec"}]})");
    Write("Media/Objects/Freeze.spec", R"({"CONSUMABLE_DATA": {}})");
    Write("Media/Objects/Boost.spec", R"({"CONSUMABLE_DATA": {}})");
    Write("Media/Objects/Egg.spec", R"({"NAME": "egg"})");
    TavDictionary section;
    // The egg and the punchbag have valid effects here on purpose: an entry in the section is not
    // enough to give an item its effect.
    Parse(section, R"({"CONSUMABLES": [
        {"NAME": "potion_freeze", "Effect": "Freeze", "Value": 3, "Duration": 45.7},
        {"NAME": "egg", "Effect": "Dizzy", "Duration": 10},
        {"NAME": "potion_boost", "Effect": "XPBoostPercent", "Value": 1000000, "Duration": -5},
        {"NAME": "punchbag", "Effect": "Angry", "Duration": 10}]})");
    CraftingManager::LoadConsumables(section.GetRoot());

    const Consumable* freeze = CraftingManager::GetConsumable("potion_freeze");
    ASSERT_NE(freeze, nullptr);
    // The first of two records of one name.
    EXPECT_STREQ(freeze->GetSpecPath().CStr(), "Media/Objects/Freeze.spec");
    EXPECT_EQ(freeze->GetEffect(), Consumable::kFreeze);
    EXPECT_EQ(freeze->GetValue(), 3);
    EXPECT_EQ(freeze->GetDuration(), 45);
    // No CONSUMABLE_DATA in the egg's object file, and training items never carry
    // an effect.
    EXPECT_EQ(CraftingManager::GetConsumable("egg")->GetEffect(), Consumable::kNone);
    EXPECT_EQ(CraftingManager::GetConsumable("punchbag")->GetEffect(), Consumable::kNone);
    const Consumable* boost = CraftingManager::GetConsumable("potion_boost");
    // 1000000 is cut to the upper limit of 1000, and the duration of -5 is raised to 0.
    EXPECT_EQ(boost->GetValue(), Consumable::kMaxValue);
    EXPECT_EQ(boost->GetDuration(), 0);
    // An effect text outside the table names the first record without one.
    EXPECT_STREQ(CraftingManager::GetConsumableForEffect("Sneezy"), "egg");
    EXPECT_STREQ(CraftingManager::GetConsumableForEffect("Freeze"), "potion_freeze");
    EXPECT_EQ(CraftingManager::GetConsumableByEffect(Consumable::kTumboJuice), nullptr);

    // The effects reach the character the program installs.
    class Applied final : public Consumable::Player {
    public:
        void ApplyConsumable(int32_t effect, float seconds, int32_t value, const char* item) override
        {
            // The seconds are cast to int because to_string of a float would give "45.000000"
            // instead of "45".
            list.push_back(std::to_string(effect) + "," + std::to_string(static_cast<int>(seconds)) + "," +
                           std::to_string(value) + "," + item);
        }
        std::vector<std::string> list;
    } applied;
    Consumable::SetPlayer(&applied);
    EXPECT_TRUE(CraftingManager::ApplyConsumable("potion_freeze"));
    EXPECT_TRUE(CraftingManager::ApplyConsumable("potion_boost"));
    // True means only that a record of this name exists. The egg has no effect, so the call
    // succeeds but adds nothing to the list, which ends with two entries.
    EXPECT_TRUE(CraftingManager::ApplyConsumable("egg"));
    EXPECT_FALSE(CraftingManager::ApplyConsumable("nothing"));
    // The installed pointer is not owned and applied lives on this test's stack, so it has to be
    // taken out before the test returns. The checks in between are EXPECTs, which don't leave the
    // function early.
    Consumable::SetPlayer(nullptr);
    const std::vector<std::string> expected = {
        std::to_string(Consumable::kFreeze) + ",45,3,potion_freeze",
        std::to_string(Consumable::kXPBoostPercent) + ",0,1000,potion_boost"};
    EXPECT_EQ(applied.list, expected);
}

TEST_F(CraftingTest, AMissingItemFileOrSectionLeavesNoEffects)
{
    CraftingManager::AddConsumable(Consumable("old", "", Consumable::kDizzy, 0, 5));
    // No item file has been written yet, so this load has nothing to read. It must still replace
    // the old list with an empty one.
    CraftingManager::LoadConsumables(nullptr);
    EXPECT_EQ(CraftingManager::GetConsumable("old"), nullptr);
    Write(CraftingManager::kItemsPath, R"({"CRAFTING_ITEMS": [{"NAME": "potion_freeze", "OBJ_SPEC": "F.spec"}]})");
    Write("F.spec", R"({"CONSUMABLE_DATA": {}})");
    // The item file and its CONSUMABLE_DATA now exist but the section is null, so the record is
    // made without an effect.
    CraftingManager::LoadConsumables(nullptr);
    ASSERT_NE(CraftingManager::GetConsumable("potion_freeze"), nullptr);
    EXPECT_EQ(CraftingManager::GetConsumable("potion_freeze")->GetEffect(), Consumable::kNone);
    // The array is never closed, so the file does not parse. The load must then leave no records
    // instead of keeping those of the last good file.
    Write(CraftingManager::kItemsPath, "{\"CRAFTING_ITEMS\": [");
    CraftingManager::LoadConsumables(nullptr);
    EXPECT_EQ(CraftingManager::GetConsumable("potion_freeze"), nullptr);
}

// The catalogue the game ships has an upgrade for every crafting resource,
// at the rating a player without upgrades is given.
TEST_F(CraftingTest, TheShippedCatalogueHasACartUpgradeForEveryResource)
{
    // Read with a plain stream, because TavFile points at the temporary folder in this fixture.
    std::ifstream file(std::string(TAV_CONTENT_DIR) + "/Media/Metadata/shop.json");
    std::stringstream text;
    text << file.rdbuf();
    TavDictionary shop;
    Parse(shop, text.str());
    const TavDictionaryEntry* category = nullptr;
    const TavDictionaryEntry* groups = TavDictionaryEntry::GetEntry(shop.GetRoot(), "categories", 1);
    // The category sits two levels down, inside the "categories" of a top-level group. The outer
    // loop ends after the first group with a match; the inner loop runs on, so the last match
    // within that group counts.
    for (const TavDictionaryEntry* g = groups ? TavDictionaryEntry::GetEntryByIndex(groups, 0) : nullptr; g && !category;
         g = TavDictionaryEntry::GetNext(g)) {
        const TavDictionaryEntry* inner = TavDictionaryEntry::GetEntry(g, "categories", 1);
        for (const TavDictionaryEntry* c = inner ? TavDictionaryEntry::GetEntryByIndex(inner, 0) : nullptr; c;
             c = TavDictionaryEntry::GetNext(c)) {
            TavStringT id;
            if (TavDictionaryUtils::GetString(c, "identifier", &id) && std::strcmp(id.CStr(), "CartUpgrades") == 0)
                category = c;
        }
    }
    ASSERT_NE(category, nullptr);
    // The category points into the shop dictionary, which must stay alive during this call.
    CraftingManager::LoadCartUpgrades(category);
    for (int32_t i = 0; i < CartUpgrades::kResourceCount; ++i) {
        const char* resource = CartUpgrades::GetResourceName(i);
        // Without a profile the owned level is 0 and is taken as 1, so each resource needs an
        // upgrade whose rating is exactly 1.
        const CartUpgrade* upgrade = CraftingManager::GetOwnedCartUpgradeByName(resource);
        ASSERT_NE(upgrade, nullptr) << resource;
        EXPECT_GE(upgrade->quantity, 1) << resource;
        EXPECT_GT(upgrade->coinvalue, 0) << resource;
    }
    EXPECT_STREQ(CraftingManager::GetCartUpgradeType("cartupgrade_egg_1"), "egg");
}

} // namespace
