#pragma once

// Catalogue documents built in the tests: a group, category and item helper
// that writes the JSON the services hold, and a fixture that builds the
// process's catalogue from it and empties it afterwards, and a game whose
// answers a test sets.

#include "ShoppingInventory.h"
#include "TavDictionary.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace shopfix {

// A game whose answers a test sets; what it leaves unset is an empty game's
// (time 0, level 0, nothing owned, placed or trained, no store price). The
// crafting manager's cart-upgrade calls are recorded ("load <category id>",
// "clear").
class FakeGame : public ShoppingHooks {
public:
    int64_t now = 0;
    int32_t level = 0;
    std::map<std::string, int32_t> owned;
    std::map<std::string, std::string> prices;
    std::vector<std::string> cartCalls;

    int64_t GetTimerTime() const override { return now; }
    int32_t GetPlayerLevel() const override { return level; }
    int32_t GetOwnedCount(const char* itemId) const override
    {
        const auto it = owned.find(itemId);
        return it == owned.end() ? 0 : it->second;
    }
    uint32_t GetSessionCount(const char*) const override { return 0; }
    void LoadCartUpgrades(const TavDictionaryEntry* category) override
    {
        TavStringT id;
        TavDictionaryEntry::GetString(TavDictionaryEntry::GetEntry(category, "identifier", 1), &id);
        cartCalls.push_back(std::string("load ") + id.CStr());
    }
    void ClearCartUpgrades() override { cartCalls.push_back("clear"); }
    bool GetLocalizedPrice(const char* productId, TavStringT* outPrice) const override
    {
        const auto it = prices.find(productId);
        if (it == prices.end())
            return false;
        *outPrice = TavStringT(it->second.c_str());
        return true;
    }
    bool GetPlacedObjects(const char*, std::vector<ShoppingPlacedObject>*) const override { return false; }
    bool HasPlacedObject(const char*) const override { return false; }
};

inline std::string Item(const std::string& id, const std::string& attributes = "{}", const std::string& prices = "[]")
{
    return R"({"identifier":")" + id + R"(","name":{"en-us":")" + id + R"("},"attributes":)" + attributes +
           R"(,"prices":)" + prices + "}";
}

inline std::string Category(const std::string& id, const std::string& order, const std::string& items,
                            const std::string& attributes = "{}")
{
    return R"({"identifier":")" + id + R"(","name":{"en-us":")" + id + R"("},"description":{"en-us":"d"},)" +
           R"("display_order":)" + order + R"(,"attributes":)" + attributes + R"(,"items":[)" + items + "]}";
}

inline std::string Group(const std::string& id, const std::string& order, const std::string& categories)
{
    return R"({"identifier":")" + id + R"(","name":{"en-us":")" + id + R"("},"display_order":)" + order +
           R"(,"categories":[)" + categories + "]}";
}

inline std::string Document(const std::string& groups)
{
    return R"({"categories":[)" + groups + "]}";
}

class CatalogueTest : public ::testing::Test {
protected:
    void TearDown() override
    {
        ShoppingInventory::Clear();
        ShoppingInventory::SetHooks(nullptr);
    }

    // Builds the process's catalogue from the document text.
    void Build(const std::string& text)
    {
        TavDictionary document;
        ASSERT_EQ(document.LoadFromString(text.c_str(), text.size(), nullptr), 1) << text;
        ShoppingInventory::CreateFromDocument(document.GetRoot());
    }
};

} // namespace shopfix
