/*
 * Forwards calls from the game systems to up to two borrowed displays, the observer first and the
 * installed one second. Commands go through Call and queries through Ask, which take a pointer to
 * the Display member and skip a display that is null. Most text arguments are turned from null
 * into an empty string on the way, so that displays need not check them. Without an installed
 * display a query answers its fallback, even when an observer is set.
 */
#include "HudLink.h"

namespace {

HudLink::Display* g_display = nullptr;
HudLink::Display* g_observer = nullptr;

// Calls the observer's member, then the installed one's.
template <typename... P, typename... Args>
void Call(void (HudLink::Display::*entry)(P...), Args... args)
{
    // The member's parameter types and the arguments' types are deduced separately, so an argument
    // need only convert to its parameter.
    if (g_observer)
        (g_observer->*entry)(args...);
    if (g_display)
        (g_display->*entry)(args...);
}

// The same for a member that answers: the installed display's answer, else
// the fallback; the observer's is ignored.
template <typename R, typename... P, typename... Args>
R Ask(R (HudLink::Display::*entry)(P...), R fallback, Args... args)
{
    if (g_observer)
        (g_observer->*entry)(args...);
    return g_display ? (g_display->*entry)(args...) : fallback;
}

// A pointer to a const member is a different type, so the const queries need this overload;
// InventoryRepairRows uses the one above.
template <typename R, typename... P, typename... Args>
R Ask(R (HudLink::Display::*entry)(P...) const, R fallback, Args... args)
{
    if (g_observer)
        (g_observer->*entry)(args...);
    return g_display ? (g_display->*entry)(args...) : fallback;
}

} // namespace

// Replaces the former display without telling it; null detaches it.
void HudLink::Install(Display* display)
{
    g_display = display;
}

void HudLink::SetObserver(Display* observer)
{
    g_observer = observer;
}

void HudLink::CurrencyChanged(int32_t coins, int32_t gems)
{
    Call(&Display::CurrencyChanged, coins, gems);
}

void HudLink::CurrencyReward()
{
    Call(&Display::CurrencyReward);
}

void HudLink::ShowHint(const char* hintId)
{
    Call(&Display::ShowHint, hintId ? hintId : "");
}

void HudLink::HideHint()
{
    Call(&Display::HideHint);
}

void HudLink::UpdateHint(const float anchor[2], const float target[4])
{
    Call(&Display::UpdateHint, anchor, target);
}

// Null is passed on as it is, because here it has a meaning of its own.
void HudLink::SetHintObject(const float* box)
{
    Call(&Display::SetHintObject, box);
}

void HudLink::HighlightCamera(bool on)
{
    Call(&Display::HighlightCamera, on);
}

void HudLink::ShowCamera(bool show)
{
    Call(&Display::ShowCamera, show);
}

void HudLink::ShowCurrency(bool show)
{
    Call(&Display::ShowCurrency, show);
}

void HudLink::CreateStar(int32_t before, int32_t after)
{
    Call(&Display::CreateStar, before, after);
}

void HudLink::ShowGain(float x, float y, int32_t amount, const char* kind)
{
    Call(&Display::ShowGain, x, y, amount, kind ? kind : "");
}

void HudLink::CloseCollectPanel()
{
    Call(&Display::CloseCollectPanel);
}

// Both displays receive the same callback and user data, so an observer that answered would make
// the caller handle one popup twice.
void HudLink::ShowPopup(const TavDictionary* description, PopupAnswer answer, void* userData)
{
    Call(&Display::ShowPopup, description, answer, userData);
}

void HudLink::HidePopup()
{
    Call(&Display::HidePopup);
}

void HudLink::InventoryHighlight()
{
    Call(&Display::InventoryHighlight);
}

void HudLink::ShowInventory(bool show)
{
    Call(&Display::ShowInventory, show);
}

void HudLink::InventoryPurchaseData(int64_t secondsLeft)
{
    Call(&Display::InventoryPurchaseData, secondsLeft);
}

const char* HudLink::InventoryCategory(int32_t index)
{
    // The cast is needed: R is deduced from the member and from the fallback, and a bare nullptr
    // would not match const char*.
    return Ask(&Display::InventoryCategory, static_cast<const char*>(nullptr), index);
}

void HudLink::InventoryTimerExpired(int32_t timerId)
{
    Call(&Display::InventoryTimerExpired, timerId);
}

int32_t HudLink::InventoryRepairRows(const RepairRow** outRows)
{
    // Cleared first, so that with nothing installed the caller gets null rows along with the count
    // of 0. The observer is handed the same pointer, and the installed display writes after it.
    if (outRows)
        *outRows = nullptr;
    return Ask(&Display::InventoryRepairRows, 0, outRows);
}

void HudLink::InventoryUpdateItem(int32_t category, int32_t item, bool running)
{
    Call(&Display::InventoryUpdateItem, category, item, running);
}

void HudLink::InventoryEndInteractiveMode()
{
    Call(&Display::InventoryEndInteractiveMode);
}

int32_t HudLink::InventoryCountUnlocks(const char* item, int32_t all)
{
    // A null item becomes an empty name here, while the 0 before it is the answer without a
    // display.
    return Ask(&Display::InventoryCountUnlocks, 0, item ? item : "", all);
}

int32_t HudLink::InventoryUnlockProgress(const char* item, int32_t level)
{
    return Ask(&Display::InventoryUnlockProgress, 0, item ? item : "", level);
}

void HudLink::InventoryRepairNotification(const char* item)
{
    Call(&Display::InventoryRepairNotification, item ? item : "");
}

void HudLink::InventoryRefreshCategory()
{
    Call(&Display::InventoryRefreshCategory);
}

void HudLink::InventoryCloseDetails(const char* item)
{
    Call(&Display::InventoryCloseDetails, item ? item : "");
}

void HudLink::InventoryPlaceModeForItem(const char* item)
{
    Call(&Display::InventoryPlaceModeForItem, item ? item : "");
}

void HudLink::InventoryPlacementAction()
{
    Call(&Display::InventoryPlacementAction);
}
