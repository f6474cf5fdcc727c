#pragma once

// How the game systems below the screens reach the heads-up display, the
// inventory and the popup: the profile, the canvas and the game framework
// report balance changes, hints, gains, repairs and popups here, and the game's boot installs the
// screens' Display behind them. Nothing installed (tools, tests of one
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

// What the screens do for the systems below them; the game's screens
// implement it once, tests their own.
class Display {
public:
    virtual ~Display() = default;

    // A balance changed or was read.
    virtual void CurrencyChanged(int32_t coins, int32_t gems) = 0;
    // The next change is a quest reward.
    virtual void CurrencyReward() = 0;
    virtual void ShowHint(const char* hintId) = 0;
    virtual void HideHint() = 0;
    // anchor (x, y) in screen pixels; target (x, y, z, w), (0, 0, 0, 1) = none.
    virtual void UpdateHint(const float anchor[2], const float target[4]) = 0;
    // The screen box (left, top, right, bottom, pixels) of the object the
    // next UpdateHint points at, so that the bubble stands clear of it; null:
    // the hint names no object (a minigame's prompt). A display that places
    // no bubble ignores it.
    virtual void SetHintObject(const float* /*box*/) {}
    virtual void HighlightCamera(bool on) = 0;
    // The tutorial shows and hides the camera button and the balances.
    virtual void ShowCamera(bool show) = 0;
    virtual void ShowCurrency(bool show) = 0;
    virtual void CreateStar(int32_t before, int32_t after) = 0;
    virtual void ShowGain(float x, float y, int32_t amount, const char* kind) = 0;
    virtual void CloseCollectPanel() = 0;
    // Opens a popup from its description (the popup's own record format).
    virtual void ShowPopup(const TavDictionary* description, PopupAnswer answer, void* userData) = 0;
    virtual void HidePopup() = 0;

    // The inventory.
    // Crumb highlights changed.
    virtual void InventoryHighlight() = 0;
    // The tutorial hides and shows it.
    virtual void ShowInventory(bool show) = 0;
    // The gem offer's countdown; 0 over.
    virtual void InventoryPurchaseData(int64_t secondsLeft) = 0;
    // The identifier of the category at a position of the listed group; null
    // past the end.
    virtual const char* InventoryCategory(int32_t index) const = 0;
    virtual void InventoryTimerExpired(int32_t timerId) = 0;
    // The running repairs the item list shows (borrowed until the next call).
    virtual int32_t InventoryRepairRows(const RepairRow** outRows) = 0;
    virtual void InventoryUpdateItem(int32_t category, int32_t item, bool running) = 0;
    virtual void InventoryEndInteractiveMode() = 0;
    // The unlocks naming an item: the unlocked ones, or all (all != 0).
    virtual int32_t InventoryCountUnlocks(const char* item, int32_t all) const = 0;
    // Percent of the way from the item's last unlock level at or below the
    // level to its next one.
    virtual int32_t InventoryUnlockProgress(const char* item, int32_t level) const = 0;
    virtual void InventoryRepairNotification(const char* item) = 0;
    virtual void InventoryRefreshCategory() = 0;
    // The details of that item, when shown.
    virtual void InventoryCloseDetails(const char* item) = 0;
    virtual void InventoryPlaceModeForItem(const char* item) = 0;
    virtual void InventoryPlacementAction() = 0;
};

// The display the calls reach (null: nothing installed); it outlives its
// installation.
void Install(Display* display);
// A second display that hears every call before the installed one (the
// callers' tests and diagnostics; null: none). Its answers are ignored and
// its popup must not answer.
void SetObserver(Display* observer);

void CurrencyChanged(int32_t coins, int32_t gems);
void CurrencyReward();
void ShowHint(const char* hintId);
void HideHint();
void UpdateHint(const float anchor[2], const float target[4]);
void SetHintObject(const float* box);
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
