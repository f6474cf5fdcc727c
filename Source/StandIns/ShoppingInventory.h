#pragma once

// Stand-in for ShoppingInventory until the system is built: each call records itself
// (StandInRecord.h) and answers a settable value. The change that builds the
// system deletes this file.

#include <cstdint>
#include <map>
#include <string>

namespace ShoppingInventory {
// One catalogue item: the level that first unlocks it and its translated name.
struct Item {
    int32_t unlockLevel = 0;
    std::string name;
};
// The catalogue, by item id.
std::map<std::string, Item>& Items();
// The item, or null.
const Item* GetItem(const char* id);
} // namespace ShoppingInventory
