/*
 * Answers upgrade queries from a multimap that AddCartUpgrade fills, so one name can hold several
 * ratings. LoadCartUpgrades is only recorded and adds no upgrades. The consumable queries do not
 * use the map: they derive their answers from the argument.
 */
#include "CraftingManager.h"

#include "StandInRecord.h"

#include <map>
#include <string>

namespace {
std::multimap<std::string, CartUpgrade> g_upgrades;

// Needs an exact rating match. Of two records with the same name and rating, the one added first
// wins. The pointer stays valid while more upgrades are added, until ClearCartUpgrades.
const CartUpgrade* Find(const char* name, int32_t rating)
{
    const auto range = g_upgrades.equal_range(name ? name : "");
    for (auto it = range.first; it != range.second; ++it)
        if (it->second.rating == rating)
            return &it->second;
    return nullptr;
}
} // namespace

const CartUpgrade* CraftingManager::GetCartUpgrade(const char* name, int32_t ownedLevel)
{
    return Find(name, ownedLevel);
}

const CartUpgrade* CraftingManager::GetOwnedCartUpgradeByName(const char* name, int32_t ownedLevel)
{
    // Levels 0 and 1 both look up rating 1, and level 3 looks up rating 3.
    return Find(name, ownedLevel < 2 ? 1 : ownedLevel);
}

void CraftingManager::AddCartUpgrade(const char* name, const CartUpgrade& upgrade)
{
    g_upgrades.emplace(name ? name : "", upgrade);
}

void CraftingManager::ClearCartUpgrades()
{
    g_upgrades.clear();
}

void CraftingManager::LoadCartUpgrades([[maybe_unused]] const TavDictionaryEntry* category)
{
    standins::Record("CraftingManager::LoadCartUpgrades");
}

void CraftingManager::Initialise()
{
    standins::Record("CraftingManager::Initialise");
}

const char* CraftingManager::GetConsumableSpecification(const char* name)
{
    return name;
}

const char* CraftingManager::GetConsumableByEffect(int32_t effect)
{
    static const char* const kNames[] = {"potion_2", "potion_3", "potion_4", "potion_5", "potion_6"};
    // The table starts at effect 2, hence the offset: effect 4 reads index 2, "potion_4". Effects
    // 1 and 7 give null.
    return effect >= 2 && effect <= 6 ? kNames[effect - 2] : nullptr;
}

bool CraftingManager::IsCartUpgrade(const char* name)
{
    return name && g_upgrades.count(name) != 0;
}

const char* CraftingManager::GetCartUpgradeType(const char* name)
{
    return name;
}

int32_t CraftingManager::GetCartUpgradeRating(const char* name)
{
    const auto it = name ? g_upgrades.find(name) : g_upgrades.end();
    return it == g_upgrades.end() ? 0 : it->second.rating;
}

std::string CraftingManager::GetConsumableForEffect(const char* effect)
{
    // "Freeze" gives "potion_Freeze", and null gives just "potion_".
    return std::string("potion_") + (effect ? effect : "");
}
