/*
 * Switches an owned item between broken and repaired, keeping its usage and its owner's repair
 * queue in step.
 */
#include "InventoryItem.h"

#include "InventoryManager.h"
#include "HudLink.h"

InventoryItem::InventoryItem(InventoryManager* itemOwner, const TavStringT& itemName)
    : owner(itemOwner), name(itemName)
{
}

void InventoryItem::SetBroken(bool isBroken, int32_t extraSeconds)
{
    broken = isBroken;
    // Copied: the queue operations below may reach this item's name.
    const TavStringT itemName = name;
    if (isBroken) {
        HudLink::InventoryRepairNotification(itemName.CStr());
        owner->AddToRepairQueue(itemName, 1);
    } else {
        usage.SetUsageValue(usage.GetUsageMax());
        owner->RemoveFromRepairQueue(itemName, extraSeconds);
    }
    // Cleared last, because starting the repair timer above reads it.
    repairSeconds = -1;
}
