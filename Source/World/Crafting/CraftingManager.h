#pragma once

// The game's crafting data: one consumable record per crafting item and
// training item (the item list of the media files, their effects from the
// remote "Consumables" section), the cart upgrades of the shop catalogue, the
// three trading settings of the "TradeAgreements" section, and the crafting
// recipes.
//
// Main thread, except Initialise's first loads, which run on the Initialise
// Game worker while the main thread runs no game logic. A section update
// builds its new records aside and swaps them in whole, so a reader never
// meets a half-built list; a record pointer taken before an update of the
// "Consumables" section is invalid after it.

#include "TavString.h"

#include <cstdint>
#include <memory>
#include <vector>

struct TavDictionaryEntry;
struct TavJSONValue;
class DynamicObject;
class DynamicObjectSpecification;

// One crafting or training item: its object spec path and name, and for
// the items usable from the inventory its effect on the player character.
class Consumable {
public:
    // Effect types, by the section's "Effect" text.
    static constexpr int32_t kNone = -1;
    static constexpr int32_t kXPBoostSet = 0;
    static constexpr int32_t kXPBoostPercent = 1;
    static constexpr int32_t kBumblo = 2;
    static constexpr int32_t kUnconscious = 3;
    static constexpr int32_t kFreeze = 4;
    static constexpr int32_t kDizzy = 5;
    static constexpr int32_t kAntigravity = 6;
    static constexpr int32_t kAngry = 7;
    static constexpr int32_t kTumboJuice = 8;
    // The ranges a remote entry is clamped to: a boost of at most 1000 %,
    // an effect of at most one day.
    static constexpr int32_t kMaxValue = 1000;
    static constexpr int32_t kMaxDuration = 86400;

    // Copies the name and the path; the effect is read only when the object
    // file at the path parses with a "CONSUMABLE_DATA" object and an entry
    // of the section is given ("Effect", "Value", "Duration"; a fraction is
    // truncated, a missing key leaves 0, out-of-range values are clamped).
    Consumable(const char* name, const char* specPath, const TavDictionaryEntry* entry);
    // A record made directly (tests and tools): the values as given, clamped.
    Consumable(const char* name, const char* specPath, int32_t effect, int32_t value, int32_t duration);

    // The exact, case-sensitive effect text; kNone for any other.
    static int32_t ParseEffect(const char* text);
    // Starts the effect on the player character (types 1-8; the duration
    // as float seconds, the value for the boost only); nothing otherwise.
    void Apply(const char* itemName) const;
    // The player character the effects go to, which lives above the
    // crafting data: the program implements it.
    class Player {
    public:
        virtual ~Player() = default;
        virtual void ApplyConsumable(int32_t effect, float seconds, int32_t value, const char* itemName) = 0;
    };
    // Not owned; it outlives its installation. Null (the default): nothing
    // is applied.
    static void SetPlayer(Player* player);

    const TavStringT& GetName() const { return m_name; }
    const TavStringT& GetSpecPath() const { return m_specPath; }
    int32_t GetEffect() const { return m_effect; }
    int32_t GetValue() const { return m_value; }
    int32_t GetDuration() const { return m_duration; }

private:
    void SetValues(int32_t effect, int32_t value, int32_t duration);

    TavStringT m_name;
    TavStringT m_specPath;
    int32_t m_effect = kNone;
    int32_t m_value = 0;
    int32_t m_duration = 0;
};

// One cart upgrade of the shop catalogue: for the resource `type` at the
// upgrade level `rating`, the period, how many of the resource the player
// may hold, and what one is worth in coins.
struct CartUpgrade {
    TavStringT identifier;
    TavStringT type;
    int32_t rating = 0;
    int32_t cadence = 86400; // seconds
    int32_t quantity = 1;
    int32_t coinvalue = 0;
};

struct CraftingIngredient {
    TavStringT first;
    TavStringT second;
};

// A recipe whose result is made when its timed trade expires. Nothing in the
// game adds recipes yet: the list starts empty and is emptied whenever the
// trading section loads.
struct CraftingRecipe {
    TavStringT key;
    TavStringT name;
    std::vector<CraftingIngredient> ingredients;
    const Consumable* result = nullptr;
    TavStringT category;
    TavStringT extra;
    // "Training" replaces the training item of the result's name and adds
    // its shop item; any other category adds the result's name.
    void Craft() const;
};

namespace CraftingManager {

inline constexpr int32_t kSectionTrading = 11;
inline constexpr int32_t kSectionConsumables = 14;
inline constexpr const char* kItemsPath = "Media/Objects/Collectables/CraftingItems/CraftingItems.json";

// Registers the two section listeners and loads both sections at once.
void Initialise();
// The listeners: the records (the item file and the section's
// "CONSUMABLES"), and the trading settings (which also empty the recipes).
void LoadConsumables(const TavDictionaryEntry* section);
void LoadTrading(const TavDictionaryEntry* section);
// The catalogue's "CartUpgrades" category node: every item's identifier and
// its text attributes "type", "rating", "cadence", "quantity", "coinvalue"
// (a decimal integer after leading blanks and an optional sign; no digits
// read 0). Replaces every record.
void LoadCartUpgrades(const TavDictionaryEntry* category);
void ClearCartUpgrades();
// Appends a record as the loaders would (tests and tools).
void AddCartUpgrade(const CartUpgrade& upgrade);
void AddConsumable(const Consumable& record);
// Forgets the records and the recipes (the game's shut-down).
void Shutdown();

const Consumable* GetConsumable(const char* name);
const Consumable* GetConsumableByEffect(int32_t effect);
// The name of the first record whose effect is ParseEffect(text), or null.
const char* GetConsumableForEffect(const char* effect);
// The name of the first record whose object file path resolves to that object's.
const char* GetItemNameForSpec(const DynamicObjectSpecification* spec);
// The object file path of the record of that name, or null.
const char* GetConsumableSpecification(const char* name);
// Applies the effect of the record of that name; false when there is none.
bool ApplyConsumable(const char* name);

// The cart upgrade of the type whose rating is the player's owned level of
// it; the Owned form takes an owned level below 1 as 1. The two-argument
// forms take the level from the caller.
const CartUpgrade* GetCartUpgrade(const char* type);
const CartUpgrade* GetOwnedCartUpgradeByName(const char* type);
const CartUpgrade* GetCartUpgrade(const char* type, int32_t ownedLevel);
const CartUpgrade* GetOwnedCartUpgradeByName(const char* type, int32_t ownedLevel);
bool IsCartUpgrade(const char* identifier);
// The type of the upgrade of that identifier ("" when none), its rating (0).
const char* GetCartUpgradeType(const char* identifier);
int32_t GetCartUpgradeRating(const char* identifier);
int32_t GetCartUpgradeCount();

int32_t GetSecondsSkippedPerGem();
float GetTradingLevy();
float GetTradeTimeToSpawnTime();

// Makes the crafting item of a loaded record's name at a position (the
// crafting-item object's creation, installed by the game); with
// giveToCharacter it is pushed towards the player character (1000 along
// the unit vector to a point 1 m above it). Null without a spawner or when
// the spawner makes nothing.
using ItemSpawner = DynamicObject* (*)(const char* name, const float position[3]);
void SetItemSpawner(ItemSpawner spawner);
DynamicObject* SpawnCraftingItem(const char* name, const float position[3], bool giveToCharacter);

const CraftingRecipe* FindRecipe(const char* name);
// The first element of a "CONSUMABLES" array whose "NAME" equals, or null.
const TavDictionaryEntry* FindConsumableEntry(const char* name, const TavDictionaryEntry* entries);
// The attribute text read as a decimal integer (see LoadCartUpgrades).
int32_t ParseAttributeInt(const char* text);

} // namespace CraftingManager
