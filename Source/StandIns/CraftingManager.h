#pragma once

// Stand-in for CraftingManager until the system is built: each call records itself
// (StandInRecord.h) and answers a settable value. The change that builds the
// system deletes this file.

#include <cstdint>
#include <string>

struct TavDictionaryEntry;

// One cart upgrade of a generator at one rating.
struct CartUpgrade {
    int32_t rating = 0;
    int32_t cadence = 0; // seconds of one production cycle
    int32_t coinvalue = 0; // coins per collection
};

namespace CraftingManager {
void Initialise();
// The upgrade of the name whose rating equals the owned level (the
// profile's cart upgrade level), or null.
const CartUpgrade* GetCartUpgrade(const char* name, int32_t ownedLevel);
// The same with an owned level below 2 taken as 1.
const CartUpgrade* GetOwnedCartUpgradeByName(const char* name, int32_t ownedLevel);
// Adds an upgrade record (what the crafting data would hold); Clear forgets
// them all.
void AddCartUpgrade(const char* name, const CartUpgrade& upgrade);
void ClearCartUpgrades();
// The shop catalogue's "CartUpgrades" category node, handed over when the
// catalogue is built (recorded only).
void LoadCartUpgrades(const TavDictionaryEntry* category);
// The object spec name of the consumable of that name (the stand-in: the
// name itself).
const char* GetConsumableSpecification(const char* name);
// The first consumable whose effect type is the one given (2 stumbling, 3
// unconscious, 4 freeze, 5 dizzy, 6 antigravity), or null. The stand-in
// knows one per effect: "potion_<effect>".
const char* GetConsumableByEffect(int32_t effect);
// Cart upgrades as shop items: whether the item is one (an upgrade record
// of that name exists), the upgrade type it raises (the stand-in: its own
// name) and the rating it gives (its first record's; 0 when none).
bool IsCartUpgrade(const char* name);
const char* GetCartUpgradeType(const char* name);
int32_t GetCartUpgradeRating(const char* name);
// The consumable that gives the named effect ("Freeze", "Dizzy", ...); the
// stand-in: "potion_" and the name.
std::string GetConsumableForEffect(const char* effect);
} // namespace CraftingManager
