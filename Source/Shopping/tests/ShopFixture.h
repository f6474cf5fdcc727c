#pragma once

// Catalogue documents built in the tests: a group, category and item helper
// that writes the JSON the services hold, and a fixture that builds the
// process's catalogue from it and empties it afterwards.

#include "ShoppingInventory.h"
#include "TavDictionary.h"

#include <gtest/gtest.h>

#include <string>

namespace shopfix {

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
        ShoppingInventory::SetHooks(ShoppingHooks());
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
