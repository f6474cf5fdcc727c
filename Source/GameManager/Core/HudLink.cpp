/*
 * Passes each HUD call on to two tables of function pointers, the observer's first and then the
 * installed one. The public methods go through Call, which skips an entry that is null, so a call
 * with no receiver does nothing. Both receivers get the same arguments.
 */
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

} // namespace

void HudLink::Install(const Table* table)
{
    // Copies the table, so the caller's need not outlive the call, but later changes to it have no
    // effect until it is installed again. Null puts back a default table.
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
    // Receivers get an empty string in place of null; ShowGain does the same for kind.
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
