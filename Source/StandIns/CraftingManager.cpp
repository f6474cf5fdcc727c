#include "CraftingManager.h"

#include "CartUpgrades.h"
#include "StandInRecord.h"

#include <map>
#include <string>

namespace {
std::multimap<std::string, CartUpgrade> g_upgrades;

const CartUpgrade* Find(const char* name, int32_t rating)
{
    const auto range = g_upgrades.equal_range(name ? name : "");
    for (auto it = range.first; it != range.second; ++it)
        if (it->second.rating == rating)
            return &it->second;
    return nullptr;
}
} // namespace

const CartUpgrade* CraftingManager::GetCartUpgrade(const char* name)
{
    return Find(name, CartUpgrades::GetLevel(name));
}

const CartUpgrade* CraftingManager::GetOwnedCartUpgradeByName(const char* name)
{
    const int32_t level = CartUpgrades::GetLevel(name);
    return Find(name, level < 2 ? 1 : level);
}

void CraftingManager::AddCartUpgrade(const char* name, const CartUpgrade& upgrade)
{
    g_upgrades.emplace(name ? name : "", upgrade);
}

void CraftingManager::ClearCartUpgrades()
{
    g_upgrades.clear();
}

void CraftingManager::Initialise()
{
    standins::Record("CraftingManager::Initialise");
}
