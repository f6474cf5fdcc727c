#include "HudLink.h"

namespace {

HudLink::Table g_table;
HudLink::Table g_observer;

// Calls the observer's entry, then the installed one.
template <typename Fn, typename... Args>
void Call(Fn HudLink::Table::*entry, Args... args)
{
    if (Fn fn = g_observer.*entry)
        fn(args...);
    if (Fn fn = g_table.*entry)
        fn(args...);
}

// The same for an entry that answers: the installed entry's answer, else
// the fallback; the observer's is ignored.
template <typename R, typename... P, typename... Args>
R Ask(R (*HudLink::Table::*entry)(P...), R fallback, Args... args)
{
    if (auto fn = g_observer.*entry)
        fn(args...);
    if (auto fn = g_table.*entry)
        return fn(args...);
    return fallback;
}

} // namespace

void HudLink::Install(const Table* table)
{
    g_table = table ? *table : Table{};
}

void HudLink::SetObserver(const Table* observer)
{
    g_observer = observer ? *observer : Table{};
}

const HudLink::Table& HudLink::Get()
{
    return g_table;
}

void HudLink::CurrencyChanged(int32_t coins, int32_t gems)
{
    Call(&Table::currencyChanged, coins, gems);
}

void HudLink::CurrencyReward()
{
    Call(&Table::currencyReward);
}

void HudLink::ShowHint(const char* hintId)
{
    Call(&Table::showHint, hintId ? hintId : "");
}

void HudLink::HideHint()
{
    Call(&Table::hideHint);
}

void HudLink::UpdateHint(const float anchor[2], const float target[4])
{
    Call(&Table::updateHint, anchor, target);
}

void HudLink::HighlightCamera(bool on)
{
    Call(&Table::highlightCamera, on);
}

void HudLink::ShowCamera(bool show)
{
    Call(&Table::showCamera, show);
}

void HudLink::ShowCurrency(bool show)
{
    Call(&Table::showCurrency, show);
}

void HudLink::CreateStar(int32_t before, int32_t after)
{
    Call(&Table::createStar, before, after);
}

void HudLink::ShowGain(float x, float y, int32_t amount, const char* kind)
{
    Call(&Table::showGain, x, y, amount, kind ? kind : "");
}

void HudLink::CloseCollectPanel()
{
    Call(&Table::closeCollectPanel);
}

void HudLink::ShowPopup(const TavDictionary* description, PopupAnswer answer, void* userData)
{
    Call(&Table::showPopup, description, answer, userData);
}

void HudLink::HidePopup()
{
    Call(&Table::hidePopup);
}

void HudLink::InventoryHighlight()
{
    Call(&Table::inventoryHighlight);
}

void HudLink::ShowInventory(bool show)
{
    Call(&Table::showInventory, show);
}

void HudLink::InventoryPurchaseData(int64_t secondsLeft)
{
    Call(&Table::inventoryPurchaseData, secondsLeft);
}

const char* HudLink::InventoryCategory(int32_t index)
{
    return Ask(&Table::inventoryCategory, static_cast<const char*>(nullptr), index);
}

void HudLink::InventoryTimerExpired(int32_t timerId)
{
    Call(&Table::inventoryTimerExpired, timerId);
}

int32_t HudLink::InventoryRepairRows(const RepairRow** outRows)
{
    if (outRows)
        *outRows = nullptr;
    return Ask(&Table::inventoryRepairRows, 0, outRows);
}

void HudLink::InventoryUpdateItem(int32_t category, int32_t item, bool running)
{
    Call(&Table::inventoryUpdateItem, category, item, running);
}

void HudLink::InventoryEndInteractiveMode()
{
    Call(&Table::inventoryEndInteractiveMode);
}

int32_t HudLink::InventoryCountUnlocks(const char* item, int32_t all)
{
    return Ask(&Table::inventoryCountUnlocks, 0, item ? item : "", all);
}

int32_t HudLink::InventoryUnlockProgress(const char* item, int32_t level)
{
    return Ask(&Table::inventoryUnlockProgress, 0, item ? item : "", level);
}

void HudLink::InventoryRepairNotification(const char* item)
{
    Call(&Table::inventoryRepairNotification, item ? item : "");
}

void HudLink::InventoryRefreshCategory()
{
    Call(&Table::inventoryRefreshCategory);
}

void HudLink::InventoryCloseDetails(const char* item)
{
    Call(&Table::inventoryCloseDetails, item ? item : "");
}

void HudLink::InventoryPlaceModeForItem(const char* item)
{
    Call(&Table::inventoryPlaceModeForItem, item ? item : "");
}

void HudLink::InventoryPlacementAction()
{
    Call(&Table::inventoryPlacementAction);
}
