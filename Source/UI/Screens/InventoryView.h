#pragma once

// What the inventory's controllers ask of the screen showing the inventory:
// closing it, the confirmation and item updates it draws, the interactive
// bar, the how-to popups with the screen's own answers, and using an item
// the way its kind is used. The screen implements it once; a controller's
// test can record it.

#include "InventoryCatalogue.h"

#include <cstdint>

class InventoryView {
public:
    virtual ~InventoryView() = default;
    virtual void CloseAll() = 0;
    virtual void OpenCleanupConfirmation(const char* itemId, bool replace) = 0;
    // Draws the category's items afresh.
    virtual void CreateItems(int32_t category) = 0;
    // Draws afresh the item the running repair timer belongs to.
    virtual void UpdateItemForTimer(int32_t timerId) = 0;
    virtual void InteractiveOpen() = 0;
    // False when nothing was queued.
    virtual bool ShowHowTo(const char* itemId, bool force) = 0;
    // The cart upgrade's how-to, which brings the camera to it when closed.
    virtual bool ShowCartUpgradeHowTo(const char* itemId) = 0;
    // Uses the item the way its kind is used (force: past the ice rink's
    // guard).
    virtual void Use(const InventoryCatalogue::Item& item, bool force) = 0;
};
