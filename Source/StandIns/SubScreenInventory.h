#pragma once

// Stand-in for SubScreenInventory until the system is built: each call records itself
// (StandInRecord.h) and answers a settable value. The change that builds the
// system deletes this file.

#include <cstdint>

namespace SubScreenInventory {
void ClearModeFlag();
void UpdateItemForTimer(int32_t timerId);
// One shown item: its two position numbers and its timer id (-1: none).
struct ShownItem {
    int32_t row = 0;
    int32_t column = 0;
    int32_t timerId = -1;
};
// The shown items; the stand-in shows none.
int32_t GetShownItems(const ShownItem** outItems);
void UpdateSingleItem(int32_t row, int32_t column, bool timerOnly);
void EndInteractiveMode();
int32_t CountUnlocksForItem(const char* item, int32_t all);
int32_t GetUnlockProgress(const char* item, int32_t count);
void ShowRepairNotification(const char* item);
void RefreshCurrentCategory();
void CloseLargePopup(const char* item);
// Redraws the crumb highlights of the categories and items.
void Highlight();
// The purchase panel's countdown of the promoted item, in seconds.
void UpdatePurchaseData(int64_t secondsLeft);
// The name of the inventory's category at an index (null: none); the
// stand-in answers the shop catalogue's categories in order.
const char* GetCategory(int32_t index);
// The tutorial hides and shows the sub-screen.
void HideMe();
void ShowMe();
// The item panel of a shop item, and the placement action that closes it.
void ShowItemPanel(const char* shopItemId);
void PlacementAction();
} // namespace SubScreenInventory
