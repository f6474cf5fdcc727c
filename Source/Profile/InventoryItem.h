#pragma once

// One owned item type of the inventory: its quantity, wear and mastery. A
// world object placed from the item uses the item's usage record, so wear
// follows the item.

#include "ObjectUsage.h"

#include "TavString.h"

#include <cstdint>

class InventoryManager;

class InventoryItem {
public:
    InventoryItem(InventoryManager* owner, const TavStringT& itemName);

    // Broken: the item joins the repair queue and its timer starts. Repaired:
    // its usage is refilled and it leaves the queue (the waiting repairs
    // start, extraSeconds added to their timers). Either way its stored
    // repair duration is dropped.
    void SetBroken(bool isBroken, int32_t extraSeconds);

    InventoryManager* owner;
    TavStringT name;         // the shop item id, compared byte for byte
    int32_t quantity = 1;
    bool broken = false;
    int32_t timesBroken = 0;
    int32_t repairSeconds = -1; // a stored repair duration, -1 none
    bool craftingHold = false;  // just crafted: counts one less without the full count; not saved
    ObjectUsage usage;
    bool mastered = false;
};
