#pragma once

// Stand-in for ShoppingInventory (the shop catalogue) until the system is
// built: lookups answer the catalogue a test fills (standins::AddShopItem,
// which answers the item for the fields it does not take).
// The change that builds the system deletes this file.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// A catalogue item: what the profile and the level-up read of it.
struct ShoppingItem {
    std::string id;
    std::string category;
    uint32_t xpcap = 0;      // ranks items by value
    uint32_t cadence = 0;    // default repair duration, seconds
    int32_t unlockLevel = 0; // the level that first unlocks it
    int32_t coinvalue = 0;   // coins a completed training throws
    std::string name;        // its translated name
    int32_t highlight = 0;   // promotion weight; 0: never promoted
    // The level each price unlocks at (-1: no such price).
    int32_t coinPriceLevel = -1;
    int32_t gemPriceLevel = -1;
    bool training = false;   // a training item
    std::string itemType;    // "placement" for an item placed in the world
};

struct ShopCategory {
    std::string name;
    std::vector<const ShoppingItem*> items; // in category order
    std::string iapId;                      // the in-app product identifier; empty: none
};

namespace ShoppingInventory {
const ShoppingItem* GetItem(const char* name);
// The item and its category name (both null when absent).
void FindItem(const char* name, const ShoppingItem** outItem, const char** outCategory);
const ShopCategory* GetCategory(const char* name);
// Every item of the catalogue, in catalogue order.
size_t GetItemCount();
const ShoppingItem* GetItemAt(size_t index);
// Tells the catalogue that its item belongs to the object spec at
// that path (recorded only).
void SetItemSpecName(const char* itemId, const char* specPath);
// The placed world instances (the answers' worldItems): whether the item
// is placed, whether some placed instance of it is ready, and the first
// placed item of a category ("" for none).
bool IsItemInWorld(const char* itemId);
bool HasReadyWorldInstance(const char* itemId);
std::string GetWorldItemInCategory(const char* category);
// The wear (0..1) of the most worn placed object of the item; the stand-in
// has no placed objects' wear: 0.
float GetHighestUsageFraction(const char* itemId);
// The shop category selling objects of the FactoryType ("" when none).
std::string GetShopEntryForObjectType(const char* objectType);
// Tests: places an item in the answers' world items (ready or not);
// ResetWorldItems removes them all.
void PlaceWorldItem(const char* itemId, bool ready);
void ResetWorldItems();
} // namespace ShoppingInventory
