#pragma once

// What the shop catalogue asks of the systems above it: the timer clock, the
// player's level, inventory and training sessions, the crafting manager, the
// store's prices, and the placed objects of the world. The catalogue sits
// below the profile and the world (both read it), so GameMain installs one
// implementation; tests install their own.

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

class ShoppingHooks {
public:
    virtual ~ShoppingHooks() = default;

    // The game's timer clock, seconds (GameTime::GetTimerTime).
    virtual int64_t GetTimerTime() const = 0;
    // The player's progression level.
    virtual int32_t GetPlayerLevel() const = 0;
    // How many of the item the player's inventory holds (not the full count).
    virtual int32_t GetOwnedCount(const char* itemId) const = 0;
    // The training sessions spent on the item.
    virtual uint32_t GetSessionCount(const char* itemId) const = 0;
    // The crafting manager's cart upgrades: the "CartUpgrades" category node
    // when the catalogue is built, and the release when it is emptied.
    virtual void LoadCartUpgrades(const TavDictionaryEntry* category) = 0;
    virtual void ClearCartUpgrades() = 0;
    // The store's localized price of a product; false when the store has none.
    virtual bool GetLocalizedPrice(const char* productId, TavStringT* outPrice) const = 0;
    // The placed objects of the item's object spec, appended to
    // out; false when no object spec is tied to the item.
    virtual bool GetPlacedObjects(const char* itemId, std::vector<ShoppingPlacedObject>* out) const = 0;
    // Whether some object of the item's object spec is placed (false when
    // the item has no object spec).
    virtual bool HasPlacedObject(const char* itemId) const = 0;
};

namespace ShoppingInventory {
// The game the catalogue asks (main thread, before the catalogue is used).
// Not owned; it outlives every call that reaches it. A catalogue built
// without a game (null: the tools' checks, the tests of the libraries that
// read it) answers as an empty game would: time 0, level 0, nothing owned,
// trained or placed, no store price.
void SetHooks(ShoppingHooks* hooks);
// The installed game; null when none.
ShoppingHooks* GetHooks();
} // namespace ShoppingInventory
