#pragma once

// The shop catalogue: groups of categories of items (ShoppingItem), built
// from the services' catalogue document ("Media/Metadata/shop.json" or a
// copy the services fetched). Once built it gains and loses nothing until it
// is emptied (ShopMetadata decides when). The game asks it for items and
// categories by identifier, for the categories of the two groups the
// inventory screen pages through ("Shop" and "Customisation"), for price
// texts, and (with the world) for placed objects and their wear.
//
// ShoppingCatalogue is one catalogue; the reader is its Build, which the
// screens' catalogue views use as well. ShoppingInventory is the process's
// catalogue in module storage, built on the Initialise Game worker and
// emptied on the Deinitialise Game worker while the main thread only shows
// the loading screen; during play it is only read, on the main thread.
//
// Identifiers compare byte for byte, case-sensitively.
//
// Data the game cannot use is skipped with a log line, never half-used: an
// entry that is not an object (group, category, item or price entry), a
// group without a name or an identifier or with display order 0, and a
// category without a name, description or identifier or with display order
// 0 (with its items). Without a group "Shop" or "Customisation" that group's
// queries answer null and -1.

#include "ShoppingHooks.h"
#include "ShoppingItem.h"
#include "TavHashMap.h"
#include "TavString.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

struct TavDictionaryEntry;
struct TavSvcsShopHandle;

struct ShoppingCategory {
    TavStringT name;        // localized
    TavStringT description; // localized
    TavStringT identifier;
    TavStringT iapId;       // sells the whole category as one store product; "" for none
    TavStringT promoText;
    TavStringT promoIcon;
    TavStringT promoTagText;
    int32_t buyableUntil = -1; // timer-clock seconds; -1: no limit
    int32_t displayOrder = 0;  // never 0 once read
    bool hasInstructions = true;
    std::vector<std::unique_ptr<ShoppingItem>> items; // document order

    // Copies the category's own fields (not its items); false when a
    // required one is missing or the display order is 0.
    bool FillData(TavSvcsShopHandle category);
    int32_t GetBuyableUntil() const { return buyableUntil; }
    bool HasInstructions() const { return hasInstructions; }
    // Still offered: no limit, the limit not passed (the limit itself
    // counts), or the player owns one of its items (through the hooks).
    bool IsAvailable() const;
    bool IsAvailableAt(int64_t now) const;
};

struct ShoppingGroup {
    TavStringT name; // localized
    TavStringT identifier;
    int32_t displayOrder = 0;
    std::vector<std::unique_ptr<ShoppingCategory>> categories; // ascending display order

    // Copies name, identifier and display order; false when one is missing or 0.
    bool FillData(TavSvcsShopHandle group);
};

class ShoppingCatalogue {
public:
    ShoppingCatalogue();
    ~ShoppingCatalogue();
    ShoppingCatalogue(const ShoppingCatalogue&) = delete;
    ShoppingCatalogue& operator=(const ShoppingCatalogue&) = delete;

    // Builds the groups from a catalogue document's root (its "categories"
    // array) after what is already there. A null root or one without
    // "categories" adds nothing. Each skipped group or category is counted
    // and logged. The "CartUpgrades" category node goes to the hooks'
    // crafting manager when `cartUpgrades` is set.
    void Build(const TavDictionaryEntry* root, bool cartUpgrades = false);
    // Releases everything (the index keeps its bucket array).
    void Clear();
    // Adds one item by hand, for content tools and tests: the group and the
    // category (display order 1 after the last) are made when missing.
    ShoppingItem& AddItem(const char* groupId, const char* categoryId, std::unique_ptr<ShoppingItem> item);

    const std::vector<std::unique_ptr<ShoppingGroup>>& GetGroups() const { return m_groups; }
    size_t GetItemCount() const { return m_itemCount; }
    // Groups and categories dropped by the last builds (bad or missing fields).
    size_t GetSkippedCount() const { return m_skipped; }

    const ShoppingGroup* FindGroup(const char* identifier) const;
    // The group's category at a position (display order); null past the end
    // or without the group.
    const ShoppingCategory* GetGroupCategory(const char* groupId, int32_t position) const;
    int32_t GetGroupCategoryCount(const char* groupId) const;
    // The position of the first category of that identifier in the group; -1 when none.
    int32_t GetGroupCategoryIndex(const char* groupId, const char* categoryId) const;
    const ShoppingCategory* GetCategory(const char* identifier) const;
    // Through the item index: the first item of that identifier in document order.
    ShoppingItem* GetItem(const char* identifier) const;
    const ShoppingCategory* GetCategoryForItem(const char* identifier) const;
    // Every match writes its outputs (each only when given): the last one in
    // display order is reported; without a match the outputs are unchanged.
    void FindItem(const char* identifier, const ShoppingItem** outItem, const ShoppingCategory** outCategory) const;
    // Calls visit(item, category) for every item: groups in order,
    // categories in display order, items in category order.
    template <typename Visit>
    void ForEachItem(Visit&& visit) const
    {
        for (const auto& group : m_groups)
            for (const auto& category : group->categories)
                for (const auto& item : category->items)
                    visit(*item, *category);
    }
    // Calls visit(item) over the item index in its iteration order (each
    // identifier once: the first in document order).
    template <typename Visit>
    void ForEachIndexedItem(Visit&& visit) const
    {
        m_index.ForEach([&](const char* const&, ShoppingItem* const& item) { visit(*item); });
    }

private:
    void FillGroup(TavSvcsShopHandle node, ShoppingGroup& group, bool cartUpgrades);
    void FillCategory(TavSvcsShopHandle node, ShoppingCategory& category, bool cartUpgrades);
    void Index(ShoppingItem& item);

    std::vector<std::unique_ptr<ShoppingGroup>> m_groups; // document order
    mutable TavHashMap<const char*, ShoppingItem*> m_index; // keys point at the items' identifiers
    size_t m_itemCount = 0;
    size_t m_skipped = 0;
};

namespace ShoppingInventory {

// The process's catalogue.
ShoppingCatalogue& GetCatalogue();
// Builds it from the services' current catalogue (TavSvcsGameShop::GetCatalogue).
void CreateFromShopData();
// Builds it from a document's root (the services' catalogue or any other).
void CreateFromDocument(const TavDictionaryEntry* root);
// Releases everything; the crafting manager forgets its cart upgrades.
void Clear();

const ShoppingGroup* FindGroup(const char* identifier);
const ShoppingCategory* GetShopCategory(int32_t position);
const ShoppingCategory* GetCustomisationCategory(int32_t position);
int32_t GetShopCategoryIndex(const char* categoryId);
int32_t GetCustomisationCategoryIndex(const char* categoryId);
const ShoppingCategory* GetCategory(const char* identifier);
const ShoppingItem* GetItem(const char* identifier);
bool HasItemOrCategory(const char* identifier);
const ShoppingCategory* GetCategoryForItem(const char* identifier);
void FindItem(const char* identifier, const ShoppingItem** outItem, const ShoppingCategory** outCategory);
// The item the index holds under the shop item id gets the object spec's name.
void SetItemSpecName(const char* specName, const char* itemId);
// The store's localized price of the product; without one the translation
// of "TXT_BUYNOW". An empty product id leaves the output as it is.
void GetPurchasePriceText(const char* productId, TavStringT* outText);
// Every item once (the first of each identifier), in the index's order.
size_t GetItemCount();

// World and progression queries (main thread; through the hooks).
bool HasWorldInstanceOnScreen(const char* itemId);
bool IsItemInWorld(const char* itemId);
// The largest used-up fraction (0..1) of the item's placed objects; objects
// without a usage record are skipped.
float GetWorldInstanceMaxWear(const char* itemId);
// The first item of the category (category order) with a placed object; "" for none.
std::string GetWorldItemInCategory(const char* categoryId);
// The catalogue name for a world object type: a category for the training
// objects, "" for the Tumbo, else the first item of that type ("egg" for
// "Chicken", "acorn" for "Squirrel").
std::string GetShopNameForObjectType(const char* objectType);
std::string FindItemIdByType(const char* type);
const ShoppingItem* FindBeltProgressionItemForLevel(int32_t level);
uint32_t GetCategorySessionCount(const char* itemId);
// The used-up fraction of one usage record: 1 - remaining / capacity with
// the quotient held to 0..1; 0 without a capacity or for a NaN input.
float UsedFraction(float capacity, float remaining);

} // namespace ShoppingInventory
