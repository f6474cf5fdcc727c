#pragma once

// Stand-in for SubScreenInventory until the system is built: each call records itself
// (StandInRecord.h) and answers a settable value. The change that builds the
// system deletes this file.

#include <cstdint>

namespace SubScreenInventory {
void ClearModeFlag();
void ShowRepairNotification(const char* item);
void RefreshCurrentCategory();
void CloseLargePopup(const char* item);
} // namespace SubScreenInventory
