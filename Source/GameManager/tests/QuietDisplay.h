#pragma once

// The HUD's display for the tests of the game framework, which run without
// the screens: every question answers none (0, null) and every call does
// nothing. A test overrides what it watches.

#include "HudLink.h"

namespace gametest {

class QuietDisplay : public HudLink::Display {
public:
    void CurrencyChanged(int32_t, int32_t) override {}
    void CurrencyReward() override {}
    void ShowHint(const char*) override {}
    void HideHint() override {}
    void UpdateHint(const float[2], const float[4]) override {}
    void HighlightCamera(bool) override {}
    void ShowCamera(bool) override {}
    void ShowCurrency(bool) override {}
    void CreateStar(int32_t, int32_t) override {}
    void ShowGain(float, float, int32_t, const char*) override {}
    void CloseCollectPanel() override {}
    void ShowPopup(const TavDictionary*, HudLink::PopupAnswer, void*) override {}
    void HidePopup() override {}
    void InventoryHighlight() override {}
    void ShowInventory(bool) override {}
    void InventoryPurchaseData(int64_t) override {}
    const char* InventoryCategory(int32_t) const override { return nullptr; }
    void InventoryTimerExpired(int32_t) override {}
    int32_t InventoryRepairRows(const HudLink::RepairRow**) override { return 0; }
    void InventoryUpdateItem(int32_t, int32_t, bool) override {}
    void InventoryEndInteractiveMode() override {}
    int32_t InventoryCountUnlocks(const char*, int32_t) const override { return 0; }
    int32_t InventoryUnlockProgress(const char*, int32_t) const override { return 0; }
    void InventoryRepairNotification(const char*) override {}
    void InventoryRefreshCategory() override {}
    void InventoryCloseDetails(const char*) override {}
    void InventoryPlaceModeForItem(const char*) override {}
    void InventoryPlacementAction() override {}
};

} // namespace gametest
