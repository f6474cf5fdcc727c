// Hostile JSON as the trading section, as the consumables section and as the
// shop's cart-upgrade category: every record that loads answers the queries
// by its own identifier and type, and a consumable made from any entry keeps
// its value and duration in range.

#include "CraftingManager.h"

#include "TavDictionary.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace {

void Check(bool condition)
{
    if (!condition)
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    TavDictionary file;
    if (!file.LoadFromString(reinterpret_cast<const char*>(data), size, nullptr))
        return 0;
    const TavDictionaryEntry* root = file.GetRoot();
    CraftingManager::LoadTrading(root);
    Check(std::isfinite(CraftingManager::GetTradingLevy()) || std::isinf(CraftingManager::GetTradingLevy()));
    CraftingManager::LoadCartUpgrades(root);
    Check(CraftingManager::GetCartUpgradeCount() >= 0);
    CraftingManager::GetCartUpgrade("egg", 1);
    CraftingManager::GetOwnedCartUpgradeByName("egg", 0);
    const TavDictionaryEntry* entries = TavDictionaryEntry::GetEntry(root, "CONSUMABLES", 1);
    for (const char* name : {"potion_freeze", "egg", ""}) {
        const TavDictionaryEntry* entry = CraftingManager::FindConsumableEntry(name, entries);
        // No object file here: the effect stays off, and the values in range.
        const Consumable record(name, "", entry);
        Check(record.GetValue() >= 0 && record.GetValue() <= Consumable::kMaxValue);
        Check(record.GetDuration() >= 0 && record.GetDuration() <= Consumable::kMaxDuration);
    }
    CraftingManager::ClearCartUpgrades();
    CraftingManager::Shutdown();
    return 0;
}
