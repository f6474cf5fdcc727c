// The inventory's reading of the shop catalogue document: the shipped sample
// and a table of fields written in the ways the document allows.

#include "InventoryCatalogue.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

namespace inventorycataloguetest {

using InventoryCatalogue::Catalogue;

// Passes the length along with the bytes, so an empty string is read as zero bytes. The error may
// be left null, as the tests that expect success do.
bool ReadText(const std::string& text, Catalogue* out, std::string* error = nullptr)
{
    return InventoryCatalogue::Read(text.data(), text.size(), out, error);
}

// Keeps the order of the group, so comparing the result checks the order of the categories as well
// as which ones are there.
std::vector<std::string> Ids(const std::vector<const InventoryCatalogue::Category*>& group)
{
    std::vector<std::string> out;
    for (const InventoryCatalogue::Category* c : group)
        out.push_back(c->id);
    return out;
}

// Reads the real content file, so renaming or reordering categories in shop.json means changing
// the lists here too. TAV_CONTENT_DIR has to be defined by the build.
TEST(InventoryCatalogue, TheShippedSampleHoldsBothGroupsWithTheFirstTrampolineFirst)
{
    // Opened as binary so that the reader gets the bytes as they are on disk, without line endings
    // being translated.
    std::ifstream in(std::string(TAV_CONTENT_DIR) + "/Media/Metadata/shop.json", std::ios::binary);
    // A file that cannot be opened gives an empty text, which the reader refuses, so the assertion
    // below stops the test. The extra parentheses keep this from being parsed as a function
    // declaration.
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    Catalogue c;
    ASSERT_TRUE(ReadText(text, &c));
    EXPECT_EQ(Ids(c.shop), (std::vector<std::string>{"GemsAndCoins", "Trampolines", "Training", "Fun", "Balloons",
                                                     "Potions", "CartUpgrades", "PunchingBags", "PunchDummies",
                                                     "DeflectionBalls", "BallGuns", "Pets"}));
    EXPECT_EQ(Ids(c.customisation), (std::vector<std::string>{"Outfits", "Suit", "Belts", "Headbands"}));
    const InventoryCatalogue::Category* trampolines = c.FindCategory("Trampolines");
    ASSERT_NE(trampolines, nullptr);
    ASSERT_FALSE(trampolines->items.empty());
    EXPECT_EQ(trampolines->items[0]->id, "trampoline_wooden");
    EXPECT_TRUE(trampolines->hasInstructions);
    const InventoryCatalogue::Item* hoop = c.FindItem("hoop");
    ASSERT_NE(hoop, nullptr);
    EXPECT_TRUE(hoop->reduced);
    // Asks only that an end of sale is set, not that it lies ahead, so the test does not depend on
    // the day it runs.
    EXPECT_GT(hoop->saleUntil, 0);
    EXPECT_EQ(hoop->prices[0].ReducedHard(), 15);
    EXPECT_EQ(c.FindItem("beltcolor2")->type, "customisation_belt");
    // The deflect ball starts its training when used, not a placement.
    ASSERT_NE(c.FindItem("deflectball"), nullptr);
    EXPECT_EQ(c.FindItem("deflectball")->type, "balldeflection");
    EXPECT_TRUE(c.FindItem("crate_small")->HasMultipleQuantity());
    // The second argument picks the customisation group when true and the shop when false.
    // Positions count from 0, so Outfits, Suit, Belts puts Belts at 2. In the shop group it is not
    // found, which gives -1.
    EXPECT_EQ(c.GetIndexInGroup(c.FindCategory("Belts"), true), 2);
    EXPECT_EQ(c.GetIndexInGroup(c.FindCategory("Belts"), false), -1);
}

// Each shipped item's how-to speaks of what the item is: a bought pull cart
// opened the hoops' "Throw the ball through the hoop.". Items that none of
// the instructions speak of have no how-to.
TEST(InventoryCatalogue, EachShippedItemsHowToIsAboutItsKindOfThingOrThereIsNone)
{
    std::ifstream in(std::string(TAV_CONTENT_DIR) + "/Media/Metadata/shop.json", std::ios::binary);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    Catalogue c;
    ASSERT_TRUE(ReadText(text, &c));
    const std::pair<const char*, const char*> howTos[] = {
        {"trampoline_wooden", "instructiontrampoline"}, {"punchingbag_wooden", "instructionpunchbag"},
        {"punchdummy_wooden", "instructionpunchdummy"}, {"climbingblock", "instructionplatforms"},
        {"crate_small", "instructiondestructables"},    {"hoop", "instructionsports"},
        {"ball_striped", "instructionsports"},          {"balloon_red", "instructionballoons"},
        {"potion_freeze", "instructionconsumables"},    {"cartupgrade_egg_1", "instructioncartupgrade"},
        {"pullcart", ""},                                {"roundabout", ""},
        {"snowmachine", ""},                             {"winter_icerink", ""},
        {"log_wooden", ""},                              {"gate_wooden", ""},
        {"coconut", ""},
    };
    // The second of each pair is the exact instructionId expected of the item, compared as it
    // stands.
    for (const auto& [item, howTo] : howTos) {
        const InventoryCatalogue::Item* found = c.FindItem(item);
        // Ends the whole test when an item is missing, because the next line dereferences it. A
        // wrong how-to is only an expectation, so the remaining pairs are still checked.
        ASSERT_NE(found, nullptr) << item;
        EXPECT_EQ(found->instructionId, howTo) << item;
    }
}

// One document packs the cases together. Numbers and flags inside attributes are written as
// strings, "a" sets most of its fields, and "b" has an array where its attributes should be an
// object. The bare 7 among the prices and the "junk" among the groups are of the wrong kind and
// must be passed over without failing the read.
TEST(InventoryCatalogue, FieldsReadAsTheDocumentWritesThemAndWrongKindsCountAsAbsent)
{
    const std::string text = R"({"categories":[{"identifier":"Shop","name":{"en-us":"g"},"display_order":1,"categories":[{"identifier":"C",
        "name":{"en-us":"n"},"description":{"en-us":"d"},"display_order":1,"attributes":{"IAPID":"p.c","promoIcon":"pi","buyableUntil":"x"},
        "items":[{"identifier":"a","name":{"en-us":"A"},"flags":{"new":true,"rare":true},
          "attributes":{"type":"balloon","cadence":"-5","xpcap":"7","icerinkcompatible":"true","environment":"Snow",
            "new":"TRUE","rare":"1"},
          "prices":[{"currency":{"soft":{"full":"10"}},"attributes":{"Index":"2","Hides":"false","UnlockLevel":"4"}},
                    {"currency":{"hard":{"full":"30"}},"attributes":{"Quantity":"5"}},
                    {"currency":{},"attributes":{"Index":"0"}}, 7]},
          {"identifier":"b","attributes":[]}]}]},
        {"identifier":"Other","name":{"en-us":"g"},"display_order":1,"categories":[{"identifier":"D","name":{"en-us":"n"},"description":{"en-us":"d"},"display_order":1,"items":[]}]}, "junk"]})";
    Catalogue c;
    ASSERT_TRUE(ReadText(text, &c));
    // The group called "Other" does not reach the shop list, so "D" is missing here although it is
    // counted among the categories below.
    EXPECT_EQ(Ids(c.shop), std::vector<std::string>{"C"});
    EXPECT_TRUE(c.customisation.empty());
    ASSERT_EQ(c.categories.size(), 2u);  // a group of another name still holds its categories
    const InventoryCatalogue::Category* cat = c.FindCategory("C");
    EXPECT_EQ(cat->iapId, "p.c");
    EXPECT_EQ(cat->promoIcon, "pi");
    EXPECT_EQ(cat->buyableUntil, 0); // read as a decimal integer: "x" has no digits
    const InventoryCatalogue::Item* a = c.FindItem("a");
    ASSERT_NE(a, nullptr);
    EXPECT_TRUE(a->isNew);  // the attribute's "TRUE"; flags hold only "reduced"
    EXPECT_FALSE(a->rare);  // "1" is not "true"
    EXPECT_FALSE(a->reduced);
    EXPECT_TRUE(a->iceRinkCompatible);
    EXPECT_EQ(a->type, "balloon");
    EXPECT_EQ(a->environment, "Snow");
    // The document says "-5": a negative cadence is raised to 0 and does not fall back to the
    // default, which is 30.
    EXPECT_EQ(a->cadence, 0);
    // The array has four elements. The bare 7 is dropped, but the entry with an empty currency
    // stays.
    ASSERT_EQ(a->prices.size(), 3u);
    EXPECT_EQ(a->prices[0].index, 2);
    EXPECT_FALSE(a->prices[0].hides);
    EXPECT_EQ(a->prices[0].soft, 10);
    EXPECT_FALSE(a->prices[0].HasHard());
    // This entry writes neither Index nor Hides, so it shows the defaults: index 1 and hides true.
    // The entry before it writes both, and reads 2 and false.
    EXPECT_EQ(a->prices[1].index, 1);
    EXPECT_TRUE(a->prices[1].hides);
    EXPECT_EQ(a->prices[1].quantity, 5);
    // No reduced price is written, so the full hard price of 30 is returned.
    EXPECT_EQ(a->prices[1].ReducedHard(), 30);
    EXPECT_EQ(a->prices[2].index, 0);  // not 1: an alternative entry
    EXPECT_FALSE(a->prices[2].HasSoft() || a->prices[2].HasHard());
    // The unlock level of 4 belongs to the entry with index 2, although that entry comes first in
    // the array. Entries that write no level count as 0, so both answers are 0.
    EXPECT_EQ(a->GetFirstIndexUnlockLevel(), 0);
    EXPECT_EQ(a->GetMinUnlockLevel(), 0);
    // An array in place of the attributes object counts as no attributes at all, so the default
    // cadence applies.
    EXPECT_EQ(c.FindItem("b")->cadence, 30);
}

// The texts fail in different ways: no bytes, an array at the top, categories as an object, a
// document cut short, and a bare null.
TEST(InventoryCatalogue, ADocumentWithoutGroupsIsRefusedAndLeavesNothing)
{
    for (const char* text : {"", "[]", "{\"categories\":{}}", "{\"categories\":[", "null"}) {
        Catalogue c;
        // Puts something in the catalogue beforehand, so the checks below show that a refused read
        // empties its output instead of leaving the old contents.
        c.items.emplace_back();
        std::string error;
        EXPECT_FALSE(ReadText(text, &c, &error)) << text;
        EXPECT_TRUE(c.items.empty() && c.categories.empty() && c.shop.empty());
        // The message has to be filled in for each refusal, including the empty text.
        EXPECT_FALSE(error.empty());
    }
}

} // namespace inventorycataloguetest
