/*
 * Records repair completions and item additions with their arguments, without storing any items.
 */
#include "InventoryManager.h"

#include "StandInRecord.h"

void InventoryManager::CompleteRepair([[maybe_unused]] const char* name, [[maybe_unused]] int64_t remaining,
                                      [[maybe_unused]] int32_t skipped)
{
    standins::RecordF("InventoryManager::CompleteRepair", "%s,%lld,%d", name, static_cast<long long>(remaining),
                      skipped);
}

void InventoryManager::AddItemToInventory([[maybe_unused]] const char* item, [[maybe_unused]] int32_t count,
                                          [[maybe_unused]] int32_t flag)
{
    standins::RecordF("InventoryManager::AddItemToInventory", "%s,%d,%d", item, count, flag);
}

int32_t InventoryManager::GetItemCount([[maybe_unused]] const char* item)
{
    // Nothing is stored, so the count stays 0 even after AddItemToInventory; callers take their
    // "has none" path.
    return 0;
}
