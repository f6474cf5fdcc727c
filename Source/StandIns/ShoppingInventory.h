#pragma once

// Stand-in for ShoppingInventory (the shop catalogue) until the system is
// built: lookups answer the catalogue a test fills (standins::AddShopItem).
// The change that builds the system deletes this file.

#include <cstdint>
#include <string>
#include <vector>

// A catalogue item: what the profile reads of it.
struct ShoppingItem {
    std::string id;
    std::string category;
    uint32_t xpcap = 0;   // ranks items by value
    uint32_t cadence = 0; // default repair duration, seconds
};

struct ShopCategory {
    std::string name;
    std::vector<const ShoppingItem*> items; // in category order
};

namespace ShoppingInventory {
const ShoppingItem* GetItem(const char* name);
// The item and its category name (both null when absent).
void FindItem(const char* name, const ShoppingItem** outItem, const char** outCategory);
const ShopCategory* GetCategory(const char* name);
} // namespace ShoppingInventory
