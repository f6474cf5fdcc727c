#pragma once

// Stand-in for InventoryManager until the system is built: each call records itself
// (StandInRecord.h) and answers a settable value. The change that builds the
// system deletes this file.

#include <cstdint>

namespace InventoryManager {
void CompleteRepair(const char* name, int64_t remaining, int32_t skipped);
void AddItemToInventory(const char* item, int32_t count, int32_t flag);
int32_t GetItemCount(const char* item);
} // namespace InventoryManager
