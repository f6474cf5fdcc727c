// The bundle's store content read back by its own readers: every product the
// shop catalogue sells through the store is in the product list, and the
// sandbox store sells each listed product in its three sample locales.

#include "ShoppingInventory.h"
#include "StoreSandbox.h"

#include "TavDictionary.h"
#include "TavIAP.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <set>
#include <sstream>
#include <string>

namespace {

// A file that cannot be opened comes back as an empty string, with no failure raised here, so the
// check on the parse result after each call has to notice it.
std::string ReadContent(const char* relative)
{
    std::ifstream file(std::string(TAV_CONTENT_DIR) + "/" + relative, std::ios::binary);
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

TEST(PurchaseContent, EveryStoreProductOfTheCatalogueIsListedAndSoldByTheSandbox)
{
    const std::string list = ReadContent("Media/Stores/productlist.json");
    std::vector<std::string> products;
    std::vector<std::string> consumables;
    ASSERT_TRUE(TavIAP::ParseProductList(list.c_str(), list.size(), products, consumables));
    std::set<std::string> listed(products.begin(), products.end());
    // Merging both lists makes the check independent of whether the parser also puts consumables
    // among the products; the set drops duplicates.
    listed.insert(consumables.begin(), consumables.end());

    const std::string shop = ReadContent("Media/Metadata/shop.json");
    TavDictionary document;
    ASSERT_EQ(document.LoadFromString(shop.c_str(), shop.size(), nullptr), 1);
    ShoppingCatalogue catalogue;
    catalogue.Build(document.GetRoot());
    // A set, because a category and its items may name the same store id; each id is then checked
    // once.
    std::set<std::string> sold;
    for (const auto& group : catalogue.GetGroups())
        for (const auto& category : group->categories) {
            if (!category->iapId.IsEmpty())
                sold.insert(category->iapId.CStr());
            for (const auto& item : category->items)
                if (!item->iapId.IsEmpty())
                    sold.insert(item->iapId.CStr());
        }
    // Without this check a catalogue that yields no store ids would pass the loop below without
    // testing anything.
    ASSERT_FALSE(sold.empty());
    for (const std::string& id : sold)
        EXPECT_TRUE(listed.count(id)) << id << " is sold by the catalogue but not in the product list";

    std::vector<platform::store::SandboxProduct> store;
    std::string error;
    ASSERT_TRUE(platform::store::ParseStoreFile(ReadContent("Media/Stores/sandboxstore.json"), store, &error))
        << error;
    for (const std::string& id : listed) {
        const auto found = std::find_if(store.begin(), store.end(), [&](const auto& p) { return p.identifier == id; });
        // ASSERT rather than EXPECT: it leaves the test here, before found is dereferenced at the
        // end of the list.
        ASSERT_NE(found, store.end()) << id;
        EXPECT_EQ(found->prices.size(), 3u) << id;
        // The flag must agree in both directions. An id that stands twice among the consumables
        // counts 2, which compares as not consumable.
        EXPECT_EQ(found->consumable, std::count(consumables.begin(), consumables.end(), id) == 1) << id;
    }
}

} // namespace
