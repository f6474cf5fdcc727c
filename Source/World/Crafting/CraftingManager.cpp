/*
 * Holds the crafting tables and answers lookups on them by name, effect, specification or rating.
 * Consumables are built from a local item file, with effect numbers joined in from a metadata
 * section; cart upgrades come from a shop category and trading numbers from a second section. The
 * tables share one process-wide store, and lookups scan it from the front and hand out borrowed
 * pointers that last until the table is reloaded or cleared. Spawning an item and applying an
 * effect go through two hooks installed from outside; without them those calls do nothing.
 */
#include "CraftingManager.h"

#include "CartUpgrades.h"
#include "DynamicObject/DynamicObject.h"
#include "DynamicObject/DynamicObjectWorld.h"
#include "DynamicObject/DynamicObjectSpecification.h"
#include "GameMetadata.h"
#include "InventoryManager.h"
#include "JsonHelpers.h"
#include "ProfileManager.h"
#include "TavDictionaryUtils.h"
#include "UserProfile.h"

#include "TavDebug.h"
#include "TavDictionary.h"
#include "TavJSON.h"
#include "TavSvcsGameShop.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstring>
#include <utility>

namespace {

struct CraftingData {
    // Records are held by pointer so that growing a list moves only the pointers: a record
    // returned by a lookup keeps its address when more are added, and dies only when its list is
    // cleared or replaced.
    std::vector<std::unique_ptr<Consumable>> consumables;
    std::vector<std::unique_ptr<CartUpgrade>> cartUpgrades;
    std::vector<std::unique_ptr<CraftingRecipe>> recipes;
    int32_t secondsSkippedPerGem = 0;
    float tradingLevy = 0.0f;
    float tradeTimeToSpawnTime = 0.0f;
};

CraftingManager::ItemSpawner g_spawner = nullptr;

// Built at the first call, so no caller depends on the order in which static objects are
// initialised.
CraftingData& Data()
{
    static CraftingData data;
    return data;
}

// Exact, case-sensitive match. A null b matches nothing, not even an empty string, which lets the
// lookups below take null names unchecked.
bool Same(const TavStringT& a, const char* b)
{
    return b && std::strcmp(a.CStr(), b) == 0;
}

// A missing profile, a profile without cart upgrades and a null type all read as level 0.
int32_t OwnedLevel(const char* type)
{
    const UserProfile* profile = ProfileManager::GetProfile();
    return profile && profile->cartUpgrades && type ? profile->cartUpgrades->GetLevel(TavStringT(type)) : 0;
}

// Type and rating must both match; with duplicates the one loaded first wins.
const CartUpgrade* FindUpgrade(const char* type, int32_t rating)
{
    for (const auto& upgrade : Data().cartUpgrades)
        if (Same(upgrade->type, type) && upgrade->rating == rating)
            return upgrade.get();
    return nullptr;
}

const CartUpgrade* FindUpgradeById(const char* identifier)
{
    for (const auto& upgrade : Data().cartUpgrades)
        if (Same(upgrade->identifier, identifier))
            return upgrade.get();
    return nullptr;
}

// Appends one record per element of the item file's array; an element
// without a "NAME" string makes no record.
void AppendItems(const TavJSONValue* root, const char* key, const TavDictionaryEntry* entries,
                 std::vector<std::unique_ptr<Consumable>>& out)
{
    const TavJSONValue* items = nullptr;
    if (!JsonHelpers::GetArray(root, key, &items))
        return;
    for (size_t i = 0; i < items->count; ++i) {
        TavStringT name;
        TavStringT path;
        if (!JsonHelpers::GetString(items->values[i], "NAME", &name)) {
            TavDebug::Printf("CraftingManager: an element of %s has no NAME; skipped", key);
            continue;
        }
        // The result is not checked: a record is made either way, and one with an empty path gets
        // no effect values from the constructor.
        JsonHelpers::GetString(items->values[i], "OBJ_SPEC", &path);
        const TavDictionaryEntry* entry =
            entries ? CraftingManager::FindConsumableEntry(name.CStr(), entries) : nullptr;
        out.push_back(std::make_unique<Consumable>(name.CStr(), path.CStr(), entry));
    }
}

} // namespace

// ---------------------------------------------------------------- Consumable

Consumable::Consumable(const char* name, const char* specPath, const TavDictionaryEntry* entry)
    : m_name(name ? name : ""), m_specPath(specPath ? specPath : "")
{
    // Training items arrive here with a null entry, so they carry just a name and a path.
    if (!entry || m_specPath.IsEmpty())
        return;
    // The specification file is opened only to see that it has a CONSUMABLE_DATA object. The
    // numbers themselves come from the metadata entry, so both sources must agree that the item is
    // a consumable before it gets an effect.
    TavJSON document;
    const TavJSONValue* data = nullptr;
    if (!JsonHelpers::LoadFile(m_specPath.CStr(), &document, 0, nullptr) ||
        !JsonHelpers::GetObject(document.GetRoot(), "CONSUMABLE_DATA", &data))
        return;
    TavStringT effect;
    int32_t value = 0;
    int32_t duration = 0;
    TavDictionaryUtils::GetString(entry, "Effect", &effect);
    TavDictionaryUtils::GetInt(entry, "Value", &value);
    TavDictionaryUtils::GetInt(entry, "Duration", &duration);
    SetValues(ParseEffect(effect.CStr()), value, duration);
}

// Takes the effect as a number and reads no file, but value and duration still pass through the
// clamping in SetValues.
Consumable::Consumable(const char* name, const char* specPath, int32_t effect, int32_t value, int32_t duration)
    : m_name(name ? name : ""), m_specPath(specPath ? specPath : "")
{
    SetValues(effect, value, duration);
}

void Consumable::SetValues(int32_t effect, int32_t value, int32_t duration)
{
    // The section comes from the server: a negative or huge value must not
    // reach the character's timers.
    if (value < 0 || value > kMaxValue || duration < 0 || duration > kMaxDuration)
        TavDebug::Printf("CraftingManager: %s has Value %d, Duration %d; clamped", m_name.CStr(), value, duration);
    // The effect is stored unchecked; Apply does the range test when it is used.
    m_effect = effect;
    // A Value of -5 is stored as 0, and one above kMaxValue as kMaxValue; the record is kept in
    // both cases.
    m_value = std::clamp(value, 0, kMaxValue);
    m_duration = std::clamp(duration, 0, kMaxDuration);
}

// The position in kNames is the effect number: "XPBoostSet" gives 0 and "TumboJuice" gives 8. The
// order must therefore stay in step with the effect constants that Apply compares against. Null or
// unknown text gives kNone.
int32_t Consumable::ParseEffect(const char* text)
{
    static constexpr const char* kNames[] = {"XPBoostSet", "XPBoostPercent", "Bumblo",      "Unconscious", "Freeze",
                                             "Dizzy",      "Antigravity",    "Angry",       "TumboJuice"};
    if (!text)
        return kNone;
    for (int32_t i = 0; i < static_cast<int32_t>(std::size(kNames)); ++i)
        if (std::strcmp(text, kNames[i]) == 0)
            return i;
    return kNone;
}

namespace {
// Not owned. Whoever installs it must replace it or set null before destroying it, since Apply
// calls through this pointer.
Consumable::Player* g_consumablePlayer = nullptr;

} // namespace

void Consumable::SetPlayer(Player* player)
{
    g_consumablePlayer = player;
}

// Effects outside kXPBoostPercent to kTumboJuice are dropped silently, and so is a valid one while
// no player is installed.
void Consumable::Apply(const char* itemName) const
{
    if (m_effect < kXPBoostPercent || m_effect > kTumboJuice)
        return;
    const float seconds = static_cast<float>(m_duration);
    if (g_consumablePlayer)
        g_consumablePlayer->ApplyConsumable(m_effect, seconds, m_value, itemName);
}

// ------------------------------------------------------------ CraftingRecipe

void CraftingRecipe::Craft() const
{
    // Without a result, a profile or an inventory the recipe does nothing.
    UserProfile* profile = ProfileManager::GetProfile();
    if (!result || !profile || !profile->inventory)
        return;
    if (!Same(category, "Training")) {
        profile->inventory->AddItemToInventory(result->GetName(), 1, 1);
        return;
    }
    // A training recipe upgrades in place: the first live object bearing the result's name is
    // replaced by a new one built from the specification. A null specification skips both the
    // replacement and the inventory entry.
    DynamicObjectSpecification* spec = DynamicObjectSpecification::GetSpecification(result->GetSpecPath().CStr());
    for (DynamicObject* object : DynamicObject::GetAllObjects()) {
        if (object->IsDestroyed() || !Same(result->GetName(), object->GetName()) || !spec)
            continue;
        float at[4];
        object->GetRootPosition(at);
        // The new object takes over the position alone, not the rotation. The old one is destroyed
        // only after its position was read, and the loop ends at once, so it does not walk on
        // through a list the swap may have changed.
        DynamicObject::CreateFromSpecification(spec, platform::physics::Transform(platform::physics::Vec3{at[0], at[1], at[2]}));
        object->Destroy(1);
        break;
    }
    // Training items are recorded under the specification's shop id rather than the result's name,
    // and this happens even if no placed object was found to replace.
    if (spec && !spec->shop.id.IsEmpty())
        profile->inventory->AddItemToInventory(spec->shop.id, 1, 1);
}

// ----------------------------------------------------------- CraftingManager

void CraftingManager::Initialise()
{
    // Each loader is used twice: called here with the section GetSection returns, and passed to
    // GetSection as its callback. Both loaders accept a null section.
    LoadConsumables(GameMetadata::GetSection(kSectionConsumables, &LoadConsumables));
    LoadTrading(GameMetadata::GetSection(kSectionTrading, &LoadTrading));
}

void CraftingManager::LoadConsumables(const TavDictionaryEntry* section)
{
    // Built aside and swapped in whole: the old records stay valid until the
    // new list is complete.
    std::vector<std::unique_ptr<Consumable>> records;
    TavJSON items;
    if (JsonHelpers::LoadFile(kItemsPath, &items, 1, "No crafting item file")) {
        const TavDictionaryEntry* entries =
            section ? TavDictionaryEntry::GetEntry(section, "CONSUMABLES", 1) : nullptr;
        // A CONSUMABLES entry that is not an array counts as absent: the items still load, but
        // without effects.
        if (entries && entries->type != kTavDictionaryArray)
            entries = nullptr;
        AppendItems(items.GetRoot(), "CRAFTING_ITEMS", entries, records);
        AppendItems(items.GetRoot(), "TRAINING_ITEMS", nullptr, records);
    } else {
        TavDebug::Printf("CraftingManager: %s is missing or not JSON; no crafting items", kItemsPath);
    }
    // Runs after a failed file load too, so a missing item file empties the list. The previous
    // records are freed on return, and pointers from earlier lookups end with them.
    Data().consumables.swap(records);
}

void CraftingManager::LoadTrading(const TavDictionaryEntry* section)
{
    CraftingData& data = Data();
    // Recipes are dropped before the section is examined, so a missing Trading object leaves no
    // recipes while the three trading numbers keep their earlier values.
    data.recipes.clear();
    const TavDictionaryEntry* trading = section ? TavDictionaryUtils::GetObject(section, "Trading") : nullptr;
    if (!trading)
        return;
    // The type is tested first so that an entry that is neither int nor float leaves the earlier
    // number in place.
    if (const TavDictionaryEntry* e = TavDictionaryEntry::GetEntry(trading, "SECONDS_SKIPPED_PER_GEM", 1))
        if (e->type == kTavDictionaryInt || e->type == kTavDictionaryFloat)
            TavDictionaryUtils::GetInt(trading, "SECONDS_SKIPPED_PER_GEM", &data.secondsSkippedPerGem);
    TavDictionaryUtils::GetFloat(trading, "TRADING_LEVY", &data.tradingLevy);
    TavDictionaryUtils::GetFloat(trading, "TRADETIME_TO_SPAWNTIME", &data.tradeTimeToSpawnTime);
}

// Skips leading white space, takes one optional sign and stops at the first non-digit: " -42abc"
// gives -42, while "abc" and "+-5" give 0.
int32_t CraftingManager::ParseAttributeInt(const char* text)
{
    if (!text)
        return 0;
    while (*text == ' ' || *text == '\t' || *text == '\n' || *text == '\r' || *text == '\f' || *text == '\v')
        ++text;
    bool negative = false;
    if (*text == '+' || *text == '-')
        negative = *text++ == '-';
    int64_t value = 0;
    // Capping at INT32_MAX + 1 on each digit keeps the 64-bit value from overflowing on long
    // input. The extra one lets "-2147483648" come out exactly, while "99999999999" ends at
    // 2147483647 after the final clamp.
    for (; *text >= '0' && *text <= '9'; ++text)
        value = std::min<int64_t>(value * 10 + (*text - '0'), int64_t{INT32_MAX} + 1);
    if (negative)
        value = -value;
    return static_cast<int32_t>(std::clamp<int64_t>(value, INT32_MIN, INT32_MAX));
}

void CraftingManager::LoadCartUpgrades(const TavDictionaryEntry* category)
{
    CraftingData& data = Data();
    // Cleared before the null test, so a null category means an empty list, and earlier
    // CartUpgrade pointers are invalid in either case.
    data.cartUpgrades.clear();
    const TavSvcsShopHandle node{category};
    if (!category)
        return;
    const int32_t count = TavSvcsGameShop::GetCategoryItemCount(node);
    for (int32_t i = 0; i < count; ++i) {
        const TavSvcsShopHandle item = TavSvcsGameShop::GetCategoryItem(node, i);
        if (!TavSvcsGameShop::IsValid(item))
            continue;
        auto upgrade = std::make_unique<CartUpgrade>();
        if (const TavStringT* id = TavSvcsGameShop::GetItemIdentifier(item))
            upgrade->identifier = *id;
        if (const TavStringT* type = TavSvcsGameShop::GetItemAttribute(item, TavStringT("type")))
            upgrade->type = *type;
        const std::pair<const char*, int32_t*> numbers[] = {{"rating", &upgrade->rating},
                                                            {"cadence", &upgrade->cadence},
                                                            {"quantity", &upgrade->quantity},
                                                            {"coinvalue", &upgrade->coinvalue}};
        // An absent attribute leaves the field at its initial value; one that is present but not
        // numeric becomes 0.
        for (const auto& [key, field] : numbers)
            if (const TavStringT* text = TavSvcsGameShop::GetItemAttribute(item, TavStringT(key)))
                *field = ParseAttributeInt(text->CStr());
        data.cartUpgrades.push_back(std::move(upgrade));
    }
}

void CraftingManager::ClearCartUpgrades()
{
    Data().cartUpgrades.clear();
}

// Stores a copy and does not look for duplicates; a later record with the same type and rating
// stays hidden behind the first.
void CraftingManager::AddCartUpgrade(const CartUpgrade& upgrade)
{
    Data().cartUpgrades.push_back(std::make_unique<CartUpgrade>(upgrade));
}

void CraftingManager::AddConsumable(const Consumable& record)
{
    Data().consumables.push_back(std::make_unique<Consumable>(record));
}

// Cart upgrades and trading numbers are left as they are; ClearCartUpgrades empties the former.
void CraftingManager::Shutdown()
{
    Data().consumables.clear();
    Data().recipes.clear();
}

// Crafting items are loaded ahead of training items, so a name found in both yields the crafting
// record.
const Consumable* CraftingManager::GetConsumable(const char* name)
{
    for (const auto& record : Data().consumables)
        if (Same(record->GetName(), name))
            return record.get();
    return nullptr;
}

const Consumable* CraftingManager::GetConsumableByEffect(int32_t effect)
{
    for (const auto& record : Data().consumables)
        if (record->GetEffect() == effect)
            return record.get();
    return nullptr;
}

const char* CraftingManager::GetConsumableForEffect(const char* effect)
{
    const Consumable* record = GetConsumableByEffect(Consumable::ParseEffect(effect));
    return record ? record->GetName().CStr() : nullptr;
}

const char* CraftingManager::GetItemNameForSpec(const DynamicObjectSpecification* spec)
{
    if (!spec)
        return nullptr;
    // Compares specification pointers, not contents, and skips records without a path before
    // asking for their specification.
    for (const auto& record : Data().consumables)
        if (!record->GetSpecPath().IsEmpty() &&
            DynamicObjectSpecification::GetSpecification(record->GetSpecPath().CStr()) == spec)
            return record->GetName().CStr();
    return nullptr;
}

// Null means an unknown name; a known item without a specification gives an empty string instead.
const char* CraftingManager::GetConsumableSpecification(const char* name)
{
    const Consumable* record = GetConsumable(name);
    return record ? record->GetSpecPath().CStr() : nullptr;
}

bool CraftingManager::ApplyConsumable(const char* name)
{
    const Consumable* record = GetConsumable(name);
    if (!record)
        return false;
    // True tells the caller that the name is known, not that an effect took hold, as Apply may
    // ignore the record.
    record->Apply(name);
    return true;
}

const CartUpgrade* CraftingManager::GetCartUpgrade(const char* type)
{
    return GetCartUpgrade(type, OwnedLevel(type));
}

const CartUpgrade* CraftingManager::GetOwnedCartUpgradeByName(const char* type)
{
    return GetOwnedCartUpgradeByName(type, OwnedLevel(type));
}

const CartUpgrade* CraftingManager::GetCartUpgrade(const char* type, int32_t ownedLevel)
{
    return FindUpgrade(type, ownedLevel);
}

// Differs from GetCartUpgrade only below level 1: at level 0 this finds the rating 1 record, where
// GetCartUpgrade looks for rating 0. At level 3 both look for rating 3.
const CartUpgrade* CraftingManager::GetOwnedCartUpgradeByName(const char* type, int32_t ownedLevel)
{
    return FindUpgrade(type, std::max(ownedLevel, 1));
}

bool CraftingManager::IsCartUpgrade(const char* identifier)
{
    return FindUpgradeById(identifier) != nullptr;
}

// Unknown identifiers give an empty string, never null.
const char* CraftingManager::GetCartUpgradeType(const char* identifier)
{
    const CartUpgrade* upgrade = FindUpgradeById(identifier);
    return upgrade ? upgrade->type.CStr() : "";
}

// An unknown identifier also gives 0, so use IsCartUpgrade to tell it from an upgrade rated 0.
int32_t CraftingManager::GetCartUpgradeRating(const char* identifier)
{
    const CartUpgrade* upgrade = FindUpgradeById(identifier);
    return upgrade ? upgrade->rating : 0;
}

int32_t CraftingManager::GetCartUpgradeCount()
{
    return static_cast<int32_t>(Data().cartUpgrades.size());
}

int32_t CraftingManager::GetSecondsSkippedPerGem()
{
    return Data().secondsSkippedPerGem;
}

float CraftingManager::GetTradingLevy()
{
    return Data().tradingLevy;
}

float CraftingManager::GetTradeTimeToSpawnTime()
{
    return Data().tradeTimeToSpawnTime;
}

void CraftingManager::SetItemSpawner(ItemSpawner spawner)
{
    g_spawner = spawner;
}

DynamicObject* CraftingManager::SpawnCraftingItem(const char* name, const float position[3], bool giveToCharacter)
{
    DynamicObject* item = g_spawner && name && position ? g_spawner(name, position) : nullptr;
    Entity* player = item ? item->GetObjectWorld().GetPlayerEntity() : nullptr;
    // The item is returned even when it is not pushed; null means that nothing was spawned.
    if (!item || !giveToCharacter || !player)
        return item;
    const QMP::Vector3 at = player->GetPosition();
    // Aims one unit above the player's position, not at the position itself.
    const float d[3] = {at.x - position[0], at.y + 1.0f - position[1], at.z - position[2]};
    const float length = std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
    // Scales the push to a strength of 1000 at any distance: an offset of (3, 0, 4) has length 5,
    // so scale 200 and force (600, 0, 800). A zero offset gives no force instead of a division by
    // zero.
    const float scale = length > 0.0f ? 1000.0f / length : 0.0f;
    const float force[3] = {d[0] * scale, d[1] * scale, d[2] * scale};
    item->ApplyForceToAllBodies(force);
    return item;
}

const CraftingRecipe* CraftingManager::FindRecipe(const char* name)
{
    for (const auto& recipe : Data().recipes)
        if (Same(recipe->name, name))
            return recipe.get();
    return nullptr;
}

// The result points into the caller's entries and is not a copy. Elements that are not objects or
// have no NAME are passed over, and the first match wins.
const TavDictionaryEntry* CraftingManager::FindConsumableEntry(const char* name, const TavDictionaryEntry* entries)
{
    if (!entries || !name)
        return nullptr;
    for (const TavDictionaryEntry* e = TavDictionaryEntry::GetEntryByIndex(entries, 0); e;
         e = TavDictionaryEntry::GetNext(e)) {
        TavStringT entryName;
        if (e->type == kTavDictionaryObject && TavDictionaryUtils::GetString(e, "NAME", &entryName) &&
            Same(entryName, name))
            return e;
    }
    return nullptr;
}
