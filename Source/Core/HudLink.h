#pragma once

// How the game systems below the screens reach the heads-up display, the
// inventory and the popup: the profile, the canvas and the game framework
// report balance changes, hints, gains, repairs and popups here, and the game's boot installs the
// screens' operations behind them. Nothing installed (tools, tests of one
// system): every call does nothing and the popup is never shown. Main thread
// only, like the screens behind it.

#include <cstdint>

class TavDictionary;

namespace HudLink {

// The flow manager's answer to a popup: the pressed button's data (may be
// empty) and the result (1 first button, 2 second, 0 dismissed).
using PopupAnswer = void (*)(const char* buttonData, int32_t value);

// A running repair the inventory's item list shows: its category and item
// positions and its repair timer (-1: none).
struct RepairRow {
    int32_t category = 0;
    int32_t item = 0;
    int32_t timerId = -1;
};

struct Table {
    void (*currencyChanged)(int32_t coins, int32_t gems) = nullptr;  // a balance changed or was read
    void (*currencyReward)() = nullptr;                            // the next change is a quest reward
    void (*showHint)(const char* hintId) = nullptr;
    void (*hideHint)() = nullptr;
    // anchor (x, y) in screen pixels; target (x, y, z, w), (0, 0, 0, 1) = none.
    void (*updateHint)(const float anchor[2], const float target[4]) = nullptr;
    void (*highlightCamera)(bool on) = nullptr;
    // The tutorial shows and hides the camera button and the balances.
    void (*showCamera)(bool show) = nullptr;
    void (*showCurrency)(bool show) = nullptr;
    void (*createStar)(int32_t before, int32_t after) = nullptr;
    void (*showGain)(float x, float y, int32_t amount, const char* kind) = nullptr;
    void (*closeCollectPanel)() = nullptr;
    // Opens a popup from its description (the popup's own record format).
    void (*showPopup)(const TavDictionary* description, PopupAnswer answer, void* userData) = nullptr;
    void (*hidePopup)() = nullptr;

    // The inventory.
    void (*inventoryHighlight)() = nullptr;                       // crumb highlights changed
    void (*showInventory)(bool show) = nullptr;                   // the tutorial hides and shows it
    void (*inventoryPurchaseData)(int64_t secondsLeft) = nullptr; // the gem offer's countdown; 0 over
    // The identifier of the category at a position of the listed group; null
    // past the end.
    const char* (*inventoryCategory)(int32_t index) = nullptr;
    void (*inventoryTimerExpired)(int32_t timerId) = nullptr;
    // The running repairs the item list shows (borrowed until the next call).
    int32_t (*inventoryRepairRows)(const RepairRow** outRows) = nullptr;
    void (*inventoryUpdateItem)(int32_t category, int32_t item, bool running) = nullptr;
    void (*inventoryEndInteractiveMode)() = nullptr;
    // The unlocks naming an item: the unlocked ones, or all (all != 0).
    int32_t (*inventoryCountUnlocks)(const char* item, int32_t all) = nullptr;
    // Percent of the way from the item's last unlock level at or below the
    // level to its next one.
    int32_t (*inventoryUnlockProgress)(const char* item, int32_t level) = nullptr;
    void (*inventoryRepairNotification)(const char* item) = nullptr;
    void (*inventoryRefreshCategory)() = nullptr;
    void (*inventoryCloseDetails)(const char* item) = nullptr; // the details of that item, when shown
    void (*inventoryPlaceModeForItem)(const char* item) = nullptr;
    void (*inventoryPlacementAction)() = nullptr;
};

// Copies the table (null: nothing installed).
void Install(const Table* table);
const Table& Get();
// A second table that hears every call before the installed one (the callers'
// tests and diagnostics; null: none). Its popup entry must not answer.
void SetObserver(const Table* observer);

void CurrencyChanged(int32_t coins, int32_t gems);
void CurrencyReward();
void ShowHint(const char* hintId);
void HideHint();
void UpdateHint(const float anchor[2], const float target[4]);
void HighlightCamera(bool on);
void ShowCamera(bool show);
void ShowCurrency(bool show);
void CreateStar(int32_t before, int32_t after);
void ShowGain(float x, float y, int32_t amount, const char* kind);
void CloseCollectPanel();
void ShowPopup(const TavDictionary* description, PopupAnswer answer, void* userData);
void HidePopup();

void InventoryHighlight();
void ShowInventory(bool show);
void InventoryPurchaseData(int64_t secondsLeft);
const char* InventoryCategory(int32_t index);
void InventoryTimerExpired(int32_t timerId);
int32_t InventoryRepairRows(const RepairRow** outRows);
void InventoryUpdateItem(int32_t category, int32_t item, bool running);
void InventoryEndInteractiveMode();
int32_t InventoryCountUnlocks(const char* item, int32_t all);
int32_t InventoryUnlockProgress(const char* item, int32_t level);
void InventoryRepairNotification(const char* item);
void InventoryRefreshCategory();
void InventoryCloseDetails(const char* item);
void InventoryPlaceModeForItem(const char* item);
void InventoryPlacementAction();

} // namespace HudLink
