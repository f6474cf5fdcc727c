// The catalogue document read into the screens' records: the shipped sample,
// prices and attributes, and documents that are refused or partly wrong.

#include "ShopCatalogueDocument.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <regex>
#include <string>

namespace {

using ShopCatalogueDocument::Catalogue;

// Passes pointer and length, so an empty string arrives as size 0 instead of depending on a
// terminator. Leaving error out hands the reader a null pointer; the refusal test is the one that
// asks for the message.
bool ReadText(const std::string& text, Catalogue* out, std::string* error = nullptr)
{
    return ShopCatalogueDocument::Read(text.data(), text.size(), out, error);
}

TEST(ShopCatalogueDocument, TheShippedSampleHoldsTheCurrencyPacksInOrder)
{
    // A file that cannot be opened leaves text empty, and the reader refuses an empty document, so
    // a wrong content directory stops the test at the first assertion.
    std::ifstream in(std::string(TAV_CONTENT_DIR) + "/Media/Metadata/shop.json", std::ios::binary);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    Catalogue catalogue;
    ASSERT_TRUE(ReadText(text, &catalogue));
    const ShopView::Category* packs = ShopCatalogueDocument::FindCategory(catalogue, "GemsAndCoins");
    ASSERT_NE(packs, nullptr);
    // The size is asserted, not just expected, because the lines below index items 0 to 3.
    ASSERT_EQ(packs->items.size(), 4u);
    EXPECT_EQ(packs->items[0]->iapId, "com.tav.tumbo.gems50");
    // This pack is paid for in gems: amount is what it costs (20) and quantity what it gives
    // (2000).
    EXPECT_EQ(packs->items[1]->prices[0].kind, ShopView::kPriceGems);
    EXPECT_EQ(packs->items[1]->prices[0].amount, 20);
    EXPECT_EQ(packs->items[1]->prices[0].quantity, 2000);
    EXPECT_TRUE(packs->items[2]->offerWall);
    EXPECT_EQ(packs->items[3]->iapId, "com.tav.tumbo.coins5000");
    EXPECT_EQ(packs->shopPosition, 0);
    const ShopView::Item* belt = ShopCatalogueDocument::FindItem(catalogue, "beltcolor3");
    ASSERT_NE(belt, nullptr);
    EXPECT_EQ(belt->category, "Belts");
    EXPECT_EQ(belt->type, "customisation_belt");
    EXPECT_EQ(belt->prices[0].unlockLevel, 6);
    // Belts can be found by name yet holds -1 where GemsAndCoins holds 0, so being in the
    // catalogue does not imply a usable shop position.
    EXPECT_EQ(ShopCatalogueDocument::FindCategory(catalogue, "Belts")->shopPosition, -1);
}

// A category's box reads its description under its name: the fun and
// training categories' words say what they are for, in each language (the
// English read "Everything in fun.", a phrase no player says).
TEST(ShopCatalogueDocument, TheFunAndTrainingCategoriesDescriptionsSayWhatTheyAreFor)
{
    std::ifstream in(std::string(TAV_CONTENT_DIR) + "/Translations/Texts.json", std::ios::binary);
    const std::string texts((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    struct Case {
        const char* key;
        const char* language;
        // UTF-8 bytes, compared byte for byte with the file, so accented letters must stand in the
        // file as themselves and not as JSON escapes.
        const char* words;
    };
    const Case cases[] = {
        {"TXT_CAT_FUN_DESC", "US ENGLISH", "Everything for fun."},
        {"TXT_CAT_FUN_DESC", "UK ENGLISH", "Everything for fun."},
        {"TXT_CAT_FUN_DESC", "FRENCH", "Tout pour s'amuser."},
        {"TXT_CAT_FUN_DESC", "GERMAN", "Alles f\xc3\xbcr den Spa\xc3\x9f."},
        {"TXT_CAT_TRAINING_DESC", "US ENGLISH", "Everything for training."},
        {"TXT_CAT_TRAINING_DESC", "UK ENGLISH", "Everything for training."},
        {"TXT_CAT_TRAINING_DESC", "FRENCH", "Tout pour l'entra\xc3\xaenement."},
        {"TXT_CAT_TRAINING_DESC", "GERMAN", "Alles f\xc3\xbcrs Training."},
    };
    for (const Case& c : cases) {
        std::smatch row;
        // The file is searched as text, not parsed: the capture runs from the key's opening brace
        // to the first closing brace, so a translation holding a closing brace would cut the row
        // short.
        ASSERT_TRUE(std::regex_search(texts, row, std::regex(std::string("\"") + c.key + "\": *\\{([^}]*)\\}")))
            << c.key;
        // The row is copied into a named string because the next match keeps iterators into what
        // it searched; a temporary would be gone before words is read.
        const std::string entries = row[1].str();
        std::smatch words;
        ASSERT_TRUE(std::regex_search(entries, words, std::regex(std::string("\"") + c.language + "\": *\"([^\"]*)\"")))
            << c.key << " " << c.language;
        EXPECT_EQ(words[1].str(), c.words) << c.key << " " << c.language;
    }
}

// A locked shop tab, its box and a locked place on the map say "Opens at
// level" over the level; a locked card says it in one line, "Opens at level
// 3": in every language the two read the same words (the French tab said
// "Ouvre au niveau" where its card said "D\xc3\xa9bloqu\xc3\xa9 au niveau 3").
TEST(ShopCatalogueDocument, TheLockedWordsOverALevelAreTheLockedCardsInEveryLanguage)
{
    std::ifstream in(std::string(TAV_CONTENT_DIR) + "/Translations/Texts.json", std::ios::binary);
    const std::string texts((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // A gap comes back as a marker text instead of stopping the test. A missing French entry in
    // both rows still fails, since "(no FRENCH) %(LEVEL)" differs from "(no FRENCH)".
    const auto words = [&texts](const char* key, const char* language) {
        std::smatch row;
        if (!std::regex_search(texts, row, std::regex(std::string("\"") + key + "\": *\\{([^}]*)\\}")))
            return std::string("(no ") + key + ")";
        const std::string entries = row[1].str();
        std::smatch found;
        if (!std::regex_search(entries, found, std::regex(std::string("\"") + language + "\": *\"([^\"]*)\"")))
            return std::string("(no ") + language + ")";
        return found[1].str();
    };
    for (const char* language : {"US ENGLISH", "UK ENGLISH", "FRENCH", "GERMAN"}) {
        SCOPED_TRACE(language);
        // With "Opens at level" for the tab, the card's text has to be exactly "Opens at level
        // %(LEVEL)", the single space included.
        EXPECT_EQ(words("TXT_LOCKED", language) + " %(LEVEL)", words("TXT_OPENS_AT_LEVEL", language));
    }
}

TEST(ShopCatalogueDocument, PricesAndAttributesReadAsTheirFields)
{
    const std::string text = R"({"categories":[{"identifier":"Shop","name":{"en-us":"g"},"display_order":1,"categories":[{"identifier":"C",
        "name":{"en-us":"n"},"description":{"en-us":"d"},"display_order":1,"attributes":{"IAPID":"p.c","buyableUntil":"  -5x"},
        "items":[{"identifier":"a","name":{"en-us":"A"},
          "attributes":{"onBeltProg":"0.75","xpcap":"-3","coinvalue":"12.9","isOfferWall":"true","buyableUntil":"+77"},
          "prices":[{"currency":{"hard":{"full":"30","reduced":"20"}},"attributes":{"Quantity":"2","UnlockLevel":"4"}},
                    {"currency":{"soft":{"full":"1e20"}},"attributes":{}},
                    7]}]}]}]})";
    Catalogue catalogue;
    ASSERT_TRUE(ReadText(text, &catalogue));
    const ShopView::Item* a = ShopCatalogueDocument::FindItem(catalogue, "a");
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->name, "A");
    EXPECT_FLOAT_EQ(a->onBeltProg, 0.75f);
    // A negative xpcap is raised to 0, while buyableUntil further down keeps its sign.
    EXPECT_EQ(a->xpcap, 0);
    // The fraction is cut off, not rounded: "12.9" gives 12.
    EXPECT_EQ(a->coinvalue, 12);
    EXPECT_FALSE(a->offerWall);  // the text "true" is no number
    EXPECT_EQ(a->buyableUntil, 77);
    // The document lists three prices; the bare 7 is no object and is dropped without failing the
    // read.
    ASSERT_EQ(a->prices.size(), 2u);
    EXPECT_EQ(a->prices[0].kind, ShopView::kPriceGems);
    // The full price goes into amount and the reduced one into its own field, so a discount never
    // overwrites the 30.
    EXPECT_EQ(a->prices[0].amount, 30);
    EXPECT_EQ(a->prices[0].reducedGems, 20);
    EXPECT_EQ(a->prices[0].quantity, 2);
    EXPECT_EQ(a->prices[0].unlockLevel, 4);
    EXPECT_EQ(a->prices[1].kind, ShopView::kPriceCoins);
    // 1e20 does not fit 32 bits and stops at the largest int32_t instead of wrapping round.
    EXPECT_EQ(a->prices[1].amount, 2147483647);
    // This price has no Quantity attribute, and the default is 1, not 0.
    EXPECT_EQ(a->prices[1].quantity, 1);
    const ShopView::Category* c = ShopCatalogueDocument::FindCategory(catalogue, "C");
    EXPECT_EQ(c->iapId, "p.c");
    // Leading spaces are skipped and reading ends at the first character that is no digit, so "
    // -5x" gives -5.
    EXPECT_EQ(c->buyableUntil, -5);
}

TEST(ShopCatalogueDocument, DocumentsWithoutCategoriesAreRefusedAndLeaveNothing)
{
    struct Case {
        const char* name;
        std::string text;
    };
    const Case cases[] = {
        {"empty", ""},
        {"not JSON", "{\"categories\": ["},
        {"an array", "[1, 2]"},
        {"no categories", "{\"groups\": []}"},
        {"categories not an array", "{\"categories\": {}}"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Catalogue catalogue;
        // One item is put in beforehand, so the empty lists below prove that a refused read clears
        // what the catalogue held, not merely that it adds nothing.
        catalogue.items.emplace_back();
        std::string error;
        EXPECT_FALSE(ReadText(c.text, &catalogue, &error));
        EXPECT_FALSE(error.empty());
        EXPECT_TRUE(catalogue.items.empty());
        EXPECT_TRUE(catalogue.categories.empty());
    }
}

TEST(ShopCatalogueDocument, EntriesOfTheWrongKindAreSkipped)
{
    // Each level mixes entries of the wrong kind (3, "x", null, false) with one usable object, so
    // skipping has to work for groups, categories and items alike.
    const std::string text = R"({"categories":[3,"x",{"identifier":"G","name":{"en-us":"g"},"display_order":1,"categories":[null,{"identifier":"C",
        "name":{"en-us":"n"},"description":{"en-us":"d"},"display_order":1,"items":[false,{"identifier":7,"attributes":[],"prices":{}}]}]}]})";
    Catalogue catalogue;
    ASSERT_TRUE(ReadText(text, &catalogue));
    // The document nests C inside G but one category results: the outer entry is only a group, and
    // the records come from its children.
    ASSERT_EQ(catalogue.categories.size(), 1u);
    ASSERT_EQ(catalogue.items.size(), 1u);
    // An item whose identifier is a number is kept with an empty id; only entries that are no
    // objects at all are dropped.
    EXPECT_EQ(catalogue.items[0].id, "");
    EXPECT_TRUE(catalogue.items[0].prices.empty());
    // Categories point at the catalogue's own items, not at copies, so moving or removing those
    // items would leave the pointers dangling.
    EXPECT_EQ(catalogue.categories[0].items.front(), &catalogue.items[0]);
}

} // namespace
