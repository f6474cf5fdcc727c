#pragma once

// What the shop catalogue asks of the systems above it: the timer clock, the
// player's level, inventory and training sessions, the crafting manager, the
// store's prices, and the placed objects of the world. The catalogue sits
// below the profile and the world (both read it), so GameMain installs these
// calls; a null entry answers as an empty game would (time 0, level 0,
// nothing owned, nothing placed, no store price).

#include <cstdint>
#include <vector>

struct TavDictionaryEntry;
class TavStringT;

// One placed object of an item's object spec, as the world queries need it.
struct ShoppingPlacedObject {
    bool onScreen = false;
    bool hasUsage = false;   // whether the object keeps a usage record
    float capacity = 0.0f;   // the usage record's capacity
    float remaining = 0.0f;  // and what is left of it
};

struct ShoppingHooks {
    // The game's timer clock, seconds (GameTime::GetTimerTime).
    int64_t (*timerTime)() = nullptr;
    // The player's progression level.
    int32_t (*playerLevel)() = nullptr;
    // How many of the item the player's inventory holds (not the full count).
    int32_t (*ownedCount)(const char* itemId) = nullptr;
    // The training sessions spent on the item.
    uint32_t (*sessionCount)(const char* itemId) = nullptr;
    // The crafting manager's cart upgrades: the "CartUpgrades" category node
    // when the catalogue is built, and the release when it is emptied.
    void (*loadCartUpgrades)(const TavDictionaryEntry* category) = nullptr;
    void (*clearCartUpgrades)() = nullptr;
    // The store's localized price of a product; false when the store has none.
    bool (*localizedPrice)(const char* productId, TavStringT* outPrice) = nullptr;
    // The placed objects of the item's object spec, appended to
    // out; false when no object spec is tied to the item.
    bool (*placedObjects)(const char* itemId, std::vector<ShoppingPlacedObject>* out) = nullptr;
    // Whether some object of the item's object spec is placed (false when
    // the item has no object spec).
    bool (*hasPlacedObject)(const char* itemId) = nullptr;
};

namespace ShoppingInventory {
// Replaces every hook at once (main thread, before the catalogue is used).
void SetHooks(const ShoppingHooks& hooks);
const ShoppingHooks& GetHooks();
} // namespace ShoppingInventory
