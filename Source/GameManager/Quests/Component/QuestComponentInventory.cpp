/*
 * Tracks what the player gains, places, removes, hits and uses, and tests it against whichever
 * goals the JSON sets. Events raise counters and set marks, while UpdateRequirement polls the
 * inventory and the world for what events do not tell. IsComplete demands that every goal in use
 * holds at once, whereas GetCurrentValue reports the share of just one of them. When the quest
 * completes, OnQuestCompleted takes the items to give away out of the inventory. Goals name either
 * one item (requiredItem) or a kind (entityType), and many branches depend on which of the two is
 * filled.
 */
#include "Quests/Component/QuestComponentInventory.h"

#include "Quests/Component/QuestEventArgs.h"
#include "Currency/CurrencyManager.h"

#include "DynamicObject/DynamicObject.h"
#include "DynamicObject/DynamicObjectSpecification.h"

#include "CartUpgrades.h"
#include "CraftingManager.h"
#include "InventoryItem.h"
#include "InventoryManager.h"
#include "JsonSetters.h"
#include "ProfileSource.h"
#include "ShoppingInventory.h"
#include "PlayerSource.h"

#include "TavDebug.h"
#include "TavDictionary.h"
#include "TavDictionaryUtils.h"

#include <algorithm>
#include <memory>
#include <cstring>
#include <vector>

namespace {

// Answers 0 both without cart records and for a null upgrade type, so callers can pass
// GetCartUpgradeType's result on unchecked.
int32_t CartLevel(const ProfileSource& profile, const char* upgradeType)
{
    const CartUpgrades* carts = profile.GetCartUpgrades();
    return carts && upgradeType ? carts->GetLevel(TavStringT(upgradeType)) : 0;
}

// The FactoryType of the object spec of the shop item id, else of the one
// name (with `byName`), else the text itself.
TavStringT TypeOf(const TavStringT& text, bool byName)
{
    const DynamicObjectSpecification* spec = DynamicObjectSpecification::FindByItemId(text.CStr());
    if (!spec && byName)
        spec = DynamicObjectSpecification::FindByName(text.CStr());
    return spec ? spec->factoryType : text;
}

// A number key: an integer, or a real truncated.
bool ReadAmount(const TavDictionaryEntry* parameters, const char* key, int32_t* out)
{
    // The type is checked first because the result steers the constructor: false makes it try the
    // next amount key. An amount written as text therefore counts as absent.
    const TavDictionaryEntry* e = TavDictionaryEntry::GetEntry(parameters, key, 1);
    return e && (e->type == kTavDictionaryInt || e->type == kTavDictionaryFloat) &&
           TavDictionaryUtils::GetInt(parameters, key, out);
}

// IsConsumableActive compares with these names exactly, so an effect missing from this list can
// never be found active, not even through "Any".
constexpr const char* kEffects[] = {"Freeze", "Unconscious", "Bumblo", "Dizzy", "Antigravity", "Angry", "TumboJuice"};

} // namespace

QuestComponent* QuestComponentInventory::Create(const TavDictionaryEntry* json)
{
    auto component = std::make_unique<QuestComponentInventory>(json);
    const QuestComponentInventoryData& d = component->m_data;
    // -1 marks an amount as not asked for, so it passes, as do 0 and above. On refusal the
    // unique_ptr frees the component; otherwise release hands it to the caller.
    if (d.amountRelative < -1 || d.amountAbsolute < -1 || d.amountToRemove < -1) {
        TavDebug::Printf("QuestComponentInventory %d: an amount below -1 is refused", d.id);
        return nullptr;
    }
    return component.release();
}

QuestComponentInventory::QuestComponentInventory(const TavDictionaryEntry* json)
{
    ReadCommonData(m_data, json);
    if (const TavDictionaryEntry* p = TavDictionaryUtils::GetObject(json, "parameters")) {
        TavDictionaryUtils::GetString(p, "required_type", &m_data.requiredItem);
        // "required_type" wins; "item_id" is read only when the former is missing or empty.
        if (m_data.requiredItem.IsEmpty())
            TavDictionaryUtils::GetString(p, "item_id", &m_data.requiredItem);
        TavDictionaryUtils::GetString(p, "entity_type", &m_data.entityType);
        // One amount only, in this order of preference.
        if (!m_data.requiredItem.IsEmpty() || !m_data.entityType.IsEmpty()) {
            // A successful read stops the chain, so the later amounts keep their defaults. Without
            // an item or a kind there is nothing to count, and no amount is read at all.
            if (!ReadAmount(p, "required_amount_relative", &m_data.amountRelative) &&
                !ReadAmount(p, "required_amount_absolute", &m_data.amountAbsolute))
                ReadAmount(p, "required_amount_to_remove", &m_data.amountToRemove);
        }
        TavDictionaryUtils::GetInt(p, "require_place_in_environment", &m_data.requiredPlacements);
        TavDictionaryUtils::GetInt(p, "require_remove_from_environment", &m_data.requiredRemovals);
        TavDictionaryUtils::GetInt(p, "required_collisions_with_tumbo", &m_data.requiredCollisions);
        TavDictionaryUtils::GetInt(p, "require_total_hittable_objects", &m_data.requiredHittableObjects);
        TavDictionaryUtils::GetBool(p, "require_trade", &m_data.requireTrade);
        TavDictionaryUtils::GetBool(p, "require_own", &m_data.requireOwn);
        TavDictionaryUtils::GetBool(p, "require_not_own", &m_data.requireNotOwn);
        TavDictionaryUtils::GetBool(p, "require_ever_owned", &m_data.requireEverOwned);
        TavDictionaryUtils::GetBool(p, "require_buy", &m_data.requireBuy);
        TavDictionaryUtils::GetBool(p, "require_consumable_use", &m_data.requireConsumableUse);
        TavDictionaryUtils::GetString(p, "require_consumable_active", &m_data.requiredActiveEffect);
    }
    // Inside a constructor the virtual Activate resolves to this class's own version, which clears
    // the three marks and the collision count.
    ResetTree(false);
}

bool QuestComponentInventory::LoadState(const TavDictionaryEntry* saved)
{
    // Keys must stay letter for letter the same as in SaveState, or the progress in existing saves
    // is lost. The peak m_itemTotal is saved too, so an amount once reached stays reached after
    // loading.
    TavDictionaryUtils::GetBool(saved, "trade_complete", &m_tradeComplete);
    TavDictionaryUtils::GetBool(saved, "buy_complete", &m_buyComplete);
    // The saved key keeps its historical spelling.
    TavDictionaryUtils::GetBool(saved, "used_comsumable", &m_usedConsumable);
    TavDictionaryUtils::GetInt(saved, "item_amount", &m_itemAmount);
    TavDictionaryUtils::GetInt(saved, "item_total", &m_itemTotal);
    TavDictionaryUtils::GetInt(saved, "placed_in_environment", &m_placedCount);
    TavDictionaryUtils::GetInt(saved, "removed_from_environment", &m_removedCount);
    TavDictionaryUtils::GetInt(saved, "collisions_with_tumbo", &m_collisionCount);
    TavDictionaryUtils::GetInt(saved, "total_hittable_objects", &m_hittableCount);
    TavDictionaryUtils::GetFloat(saved, "required_item_highest_usage_fraction", &m_highestUsage);
    return true;
}

bool QuestComponentInventory::SaveState(TavDictionaryEntry* entry)
{
    TavDictionaryUtils::SetBool(entry, "trade_complete", m_tradeComplete);
    TavDictionaryUtils::SetBool(entry, "buy_complete", m_buyComplete);
    TavDictionaryUtils::SetBool(entry, "used_comsumable", m_usedConsumable);
    TavDictionaryUtils::SetInt(entry, "item_amount", m_itemAmount);
    TavDictionaryUtils::SetInt(entry, "item_total", m_itemTotal);
    TavDictionaryUtils::SetInt(entry, "placed_in_environment", m_placedCount);
    TavDictionaryUtils::SetInt(entry, "removed_from_environment", m_removedCount);
    TavDictionaryUtils::SetInt(entry, "collisions_with_tumbo", m_collisionCount);
    TavDictionaryUtils::SetInt(entry, "total_hittable_objects", m_hittableCount);
    JsonSetFloat(entry, "required_item_highest_usage_fraction", m_highestUsage);
    return true;
}

void QuestComponentInventory::OnGameEvent(int32_t id, GameEventValue* const* args, int32_t count)
{
    static const TavStringT kEmpty("");
    const TavStringT* first = questargs::String(args, count, 0);
    const TavStringT& arg = first ? *first : kEmpty;
    TavStringT item("");
    TavStringT type("");
    int32_t delta = 0;
    bool recount = false;
    enum Mark { kNone, kBuy, kTrade, kConsumable, kPlaced, kRemoved, kCollision } mark = kNone;
    // The switch only describes the event as item, type, delta and mark; nothing is counted until
    // the match is known. Where type stays empty, as for coins, resources and consumables, a
    // component that names only a kind does not react.
    switch (id) {
    case kEventCoinsAdded:
        item = TavStringT("Coins");
        delta = questargs::Int(args, count, 0, 0);
        break;
    case kEventResourceCollected:
        item = arg;
        delta = 1;
        break;
    case kEventTraded:
        mark = kTrade;
        break;
    case kEventBought:
        item = arg;
        type = TypeOf(arg, false);
        delta = questargs::Int(args, count, 1, 0);
        mark = kBuy;
        break;
    case kEventConsumableUsed:
        item = arg;
        delta = 1;
        mark = kConsumable;
        break;
    case kEventPlaced:
        item = arg;
        type = TypeOf(arg, false);
        mark = kPlaced;
        recount = true;
        break;
    case kEventHitTumbo: {
        const auto* object = static_cast<const DynamicObject*>(questargs::Pointer(args, count, 1));
        // The struck object's own specification is preferred, and is taken only if it fits the
        // wanted item or kind. Otherwise the text in argument 0 is tried; if that is empty too,
        // item and type stay empty and nothing matches.
        const DynamicObjectSpecification* spec = object ? object->GetSpecification() : nullptr;
        if (spec && ((!m_data.requiredItem.IsEmpty() && spec->name == m_data.requiredItem) ||
                     (!m_data.entityType.IsEmpty() && spec->factoryType == m_data.entityType))) {
            item = spec->name;
            type = spec->factoryType;
            mark = kCollision;
        } else if (!arg.IsEmpty()) {
            item = arg;
            type = TypeOf(arg, true);
            mark = kCollision;
        }
        break;
    }
    case kEventDestroyed:
    case kEventRemoved:
        item = arg;
        type = TypeOf(arg, true);
        mark = kRemoved;
        recount = true;
        break;
    // Changes no counter; it breaks rather than returns so that the wear reading at the end of
    // this method is refreshed.
    case kEventUsedInRoutine:
        break;
    default:
        return;
    }
    // Only an event about the item or the kind counts or sets a mark.
    const bool matches = (!m_data.requiredItem.IsEmpty() && m_data.requiredItem == item) ||
                         (!m_data.entityType.IsEmpty() && m_data.entityType == type);
    if (matches) {
        m_itemAmount += delta;
        switch (mark) {
        case kBuy:
            m_buyComplete = true;
            break;
        case kTrade:
            m_tradeComplete = true;
            break;
        case kConsumable:
            m_usedConsumable = true;
            break;
        case kPlaced:
            ++m_placedCount;
            break;
        case kRemoved:
            ++m_removedCount;
            // An object that was never counted as placed can still be removed: with 0 placed the
            // count stays 0 instead of falling to -1, which would swallow the next placement.
            m_placedCount = std::max(0, m_placedCount - 1);
            break;
        case kCollision:
            ++m_collisionCount;
            break;
        case kNone:
            break;
        }
    }
    // Done even when the event did not match, since this total covers all destructible objects and
    // not just the wanted item.
    if (recount && m_data.requiredHittableObjects >= 0)
        m_hittableCount = DynamicObject::CountDestructibleObjects();
    if (!m_data.requiredItem.IsEmpty())
        m_highestUsage = ShoppingInventory::GetWorldInstanceMaxWear(m_data.requiredItem.CStr());
}

int32_t QuestComponentInventory::HeldNow() const
{
    // Coins are kept by CurrencyManager, so they are answered before the inventory is needed. For
    // the rest, a named item takes precedence over a kind, and no inventory counts as holding
    // nothing.
    if (m_data.requiredItem == "Coins")
        return CurrencyManager::GetCoins();
    const InventoryManager* inventory = GetProfileSource().GetInventory();
    if (!inventory)
        return 0;
    if (!m_data.requiredItem.IsEmpty())
        return inventory->GetItemCount(m_data.requiredItem, false);
    return m_data.entityType.IsEmpty() ? 0 : inventory->CountItemsOfType(m_data.entityType.CStr(), false);
}

void QuestComponentInventory::UpdateRequirement(float dt)
{
    QuestComponent::UpdateRequirement(dt);
    // m_itemTotal is the highest amount seen, not the current one. With 5 asked for, holding 3 and
    // then 1 leaves it at 3; once 5 are held it becomes 5, polling stops, and spending them later
    // does not lower it.
    if (m_itemTotal < m_data.amountAbsolute || m_itemTotal < m_data.amountToRemove) {
        int32_t held = 0;
        if (m_data.requiredItem == "Coins")
            held = CurrencyManager::GetCoins();
        else if (const InventoryManager* inventory = GetProfileSource().GetInventory())
            held = !m_data.entityType.IsEmpty() ? inventory->CountItemsOfType(m_data.entityType.CStr(), false)
                                                : inventory->GetItemCount(m_data.requiredItem, false);
        m_itemTotal = std::max(m_itemTotal, held);
    }
    // Polled each update as well, so objects that appear or vanish without a placed or removed
    // event are still noticed.
    if (m_data.requiredHittableObjects >= 0)
        m_hittableCount = DynamicObject::CountDestructibleObjects();
}

bool QuestComponentInventory::IsConsumableActive() const
{
    // "Any" accepts whichever listed effect has time left; another name accepts only itself. The
    // name test comes first, so the player is asked only about effects that could count.
    const char* wanted = m_data.requiredActiveEffect.CStr();
    for (const char* effect : kEffects)
        if ((std::strcmp(wanted, "Any") == 0 || std::strcmp(wanted, effect) == 0) &&
            GetPlayerSource().GetConsumableEffectTime(effect) > 0.0f)
            return true;
    return false;
}

bool QuestComponentInventory::IsComplete() const
{
    const InventoryManager* inventory = GetProfileSource().GetInventory();
    // From here each goal can only refuse; a goal that is not in use is passed over.
    if ((m_data.requireTrade && !m_tradeComplete) || (m_data.requireBuy && !m_buyComplete))
        return false;
    if (m_data.requireOwn) {
        const char* item = m_data.requiredItem.CStr();
        if (!m_data.requiredItem.IsEmpty()) {
            // A cart upgrade is owned through the cart's level rather than an item count, and a
            // higher level includes the lower ones: rating 2 passes at level 2 or 3 and fails at
            // level 1.
            if (CraftingManager::IsCartUpgrade(item)) {
                if (CartLevel(GetProfileSource(), CraftingManager::GetCartUpgradeType(item)) <
                    CraftingManager::GetCartUpgradeRating(item))
                    return false;
            } else if (!inventory || inventory->GetItemCount(m_data.requiredItem, false) == 0) {
                return false;
            }
        } else if (!m_data.entityType.IsEmpty() &&
                   (!inventory || inventory->CountItemsOfType(m_data.entityType.CStr(), false) == 0)) {
            return false;
        }
    }
    // Without an inventory nothing can be held, so this goal passes, in contrast to the owning
    // goals, which fail.
    if (m_data.requireNotOwn && inventory && inventory->GetItemCount(m_data.requiredItem, true) != 0)
        return false;
    if (m_data.requireEverOwned) {
        if (!m_data.requiredItem.IsEmpty()) {
            // An entry in the inventory is enough, whatever its count, which is what separates
            // having owned from owning now.
            if (!inventory || !inventory->GetItem(m_data.requiredItem))
                return false;
        } else if (m_data.entityType.IsEmpty() || !inventory || !inventory->FindItemOfType(m_data.entityType.CStr())) {
            return false;
        }
    }
    if (m_data.amountRelative != -1 && m_itemAmount < m_data.amountRelative)
        return false;
    if (m_data.amountAbsolute != -1 && m_itemTotal < m_data.amountAbsolute)
        return false;
    // Items to give away must be held now, not only once.
    if (m_data.amountToRemove != -1 && HeldNow() < m_data.amountToRemove)
        return false;
    if (m_data.requireConsumableUse && !m_usedConsumable)
        return false;
    // Must be equal, not merely reached: a goal of 0 asks for a world with no destructible
    // objects, and with a goal of 2 a third object undoes it.
    if (m_data.requiredHittableObjects != -1 && m_hittableCount != m_data.requiredHittableObjects)
        return false;
    if (!m_data.requiredActiveEffect.IsEmpty() && !IsConsumableActive())
        return false;
    return m_placedCount >= m_data.requiredPlacements && m_removedCount >= m_data.requiredRemovals &&
           m_collisionCount >= m_data.requiredCollisions;
}

void QuestComponentInventory::OnQuestCompleted()
{
    InventoryManager* inventory = GetProfileSource().GetInventory();
    if (!inventory || m_data.amountToRemove <= 0)
        return;
    if (!m_data.requiredItem.IsEmpty()) {
        // All or nothing: if fewer than the asked amount are held, none are taken.
        if (inventory->GetItemCount(m_data.requiredItem, false) >= m_data.amountToRemove)
            inventory->RemoveItemFromInventory(m_data.requiredItem, m_data.amountToRemove);
        return;
    }
    if (m_data.entityType.IsEmpty() ||
        inventory->CountItemsOfType(m_data.entityType.CStr(), false) < m_data.amountToRemove)
        return;
    // By kind: from each item of the kind, never more than it holds.
    std::vector<TavStringT> names;
    // The names are copied out before anything is removed, so that a change in the list cannot
    // upset the walk by index.
    for (size_t i = 0; i < inventory->GetItemListCount(); ++i) {
        const InventoryItem* entry = inventory->GetItemAt(i);
        if (TypeOf(entry->name, false) == m_data.entityType)
            names.push_back(entry->name);
    }
    int32_t left = m_data.amountToRemove;
    for (const TavStringT& name : names) {
        // With 5 to remove and items holding 3 and 4, this takes 3, then min(2, 4) = 2, and stops
        // with nothing left to take. The total was checked above, so the items together can cover
        // the amount.
        const int32_t take = std::min(left, inventory->GetItemCount(name, false));
        if (take > 0)
            inventory->RemoveItemFromInventory(name, take);
        left -= std::max(take, 0);
        if (left == 0)
            break;
    }
}

void QuestComponentInventory::SetEnabled(bool enabled)
{
    if (enabled) {
        // The count is rebuilt from the objects standing in the world, replacing whatever events
        // or a loaded state had left. Objects placed before the quest asked for them therefore
        // count.
        m_placedCount = 0;
        if (m_data.requiredPlacements >= 1) {
            TavStringT type = m_data.entityType;
            if (type.IsEmpty() && !m_data.requiredItem.IsEmpty()) {
                // TypeOf returns its input when it finds no specification. That echo is an item
                // name and not a kind, so it is turned into an empty type.
                const TavStringT found = TypeOf(m_data.requiredItem, true);
                type = found == m_data.requiredItem ? TavStringT("") : found;
            }
            std::vector<DynamicObject*> objects;
            DynamicObject::FindAllByFactoryType(&objects, type.CStr());
            for (const DynamicObject* o : objects) {
                const DynamicObjectSpecification* spec = o->GetSpecification();
                // requiredItem may hold either a spec name or a shop id, so both are compared.
                // With only a kind given, each object found counts.
                if (m_data.requiredItem.IsEmpty() ||
                    (spec && (spec->name == m_data.requiredItem || spec->shop.id == m_data.requiredItem)))
                    ++m_placedCount;
            }
        }
        if (m_data.requiredHittableObjects >= 0)
            m_hittableCount = DynamicObject::CountDestructibleObjects();
        if (!m_data.requiredItem.IsEmpty())
            m_highestUsage = ShoppingInventory::GetWorldInstanceMaxWear(m_data.requiredItem.CStr());
    }
    QuestComponent::SetEnabled(enabled);
}

void QuestComponentInventory::Activate(bool active)
{
    // These marks are dropped on activation and deactivation alike, the collisions only on
    // deactivation. Amounts, placements and removals are left alone, so they survive a reset of
    // the tree.
    m_tradeComplete = m_buyComplete = m_usedConsumable = false;
    if (!active)
        m_collisionCount = 0;
}

float QuestComponentInventory::GetTargetValue() const
{
    // The first goal of at least 1 in this order wins: with no placements asked for and an
    // absolute amount of 10 the target is 10. Goals outside this list report 1.
    for (int32_t goal : {m_data.requiredPlacements, m_data.amountAbsolute, m_data.amountRelative, m_data.amountToRemove})
        if (goal >= 1)
            return static_cast<float>(goal);
    return 1.0f;
}

float QuestComponentInventory::GetCurrentValue() const
{
    // Divides by goal, so callers must first make sure it is at least 1. The result is capped at
    // 1.0: 7 of 5 gives 1.0, not 1.4.
    const auto share = [](float done, int32_t goal) { return std::min(done / static_cast<float>(goal), 1.0f); };
    if (m_data.requiredPlacements >= 1)
        return share(static_cast<float>(m_placedCount), m_data.requiredPlacements);
    // Wear on an object still in the world counts as part of the next removal: 1 removed of 4 with
    // wear 0.5 gives 1.5 / 4 = 0.375. A wear of exactly 1.0 adds nothing and leaves it to the
    // removal count.
    if (m_data.requiredRemovals >= 1)
        return share(static_cast<float>(m_removedCount) + (m_highestUsage == 1.0f ? 0.0f : m_highestUsage),
                     m_data.requiredRemovals);
    if (m_data.requiredCollisions >= 1)
        return share(static_cast<float>(m_collisionCount), m_data.requiredCollisions);
    // A goal of 0 is valid here, so there is no share to divide, only met or not met.
    if (m_data.requiredHittableObjects >= 0)
        return m_hittableCount == m_data.requiredHittableObjects ? 1.0f : 0.0f;
    if (m_data.amountAbsolute >= 1)
        return share(static_cast<float>(m_itemTotal), m_data.amountAbsolute);
    if (m_data.amountRelative >= 1)
        return share(static_cast<float>(m_itemAmount), m_data.amountRelative);
    // Uses the highest amount held, while IsComplete asks for the amount held now, so after
    // spending some this can read 1.0 with the requirement not met.
    if (m_data.amountToRemove >= 1)
        return share(static_cast<float>(m_itemTotal), m_data.amountToRemove);
    if (!m_data.requiredActiveEffect.IsEmpty())
        return IsConsumableActive() ? 1.0f : 0.0f;
    return 0.0f;
}

TavStringT QuestComponentInventory::GetRequiredItemId() const
{
    // Each step below overrides the one before, so a kind beats an item, an item beats a
    // consumable, and "Cleanup" is the weakest. An empty result names no item.
    TavStringT c("");
    if (m_data.requiredHittableObjects == 0)
        c = TavStringT("Cleanup");
    if (!m_data.requiredActiveEffect.IsEmpty() && !IsConsumableActive())
        if (const char* name = CraftingManager::GetConsumableForEffect(m_data.requiredActiveEffect.CStr()))
            c = TavStringT(name);
    // The item is named until enough are placed: with 2 asked for, 1 placed still names it; with 1
    // asked for, 1 placed does not.
    if (!m_data.requiredItem.IsEmpty() && (m_placedCount == 0 || m_placedCount < m_data.requiredPlacements))
        c = m_data.requiredItem;
    if (!m_data.entityType.IsEmpty()) {
        std::string entry = ShoppingInventory::GetShopNameForObjectType(m_data.entityType.CStr());
        if (entry.empty())
            entry = m_data.entityType.CStr();
        // An item of that category already in the world is preferred to the shop entry, except
        // when two or more must be placed.
        const std::string placed = ShoppingInventory::GetWorldItemInCategory(entry.c_str());
        c = TavStringT(!placed.empty() && m_data.requiredPlacements < 2 ? placed.c_str() : entry.c_str());
    }
    const std::string shopEntry = ShoppingInventory::GetShopNameForObjectType(c.CStr());
    // A shop entry whose cart upgrade has already reached some level needs no pointing out, so the
    // answer is empty. An entry that is no cart upgrade has level 0 and is returned.
    if (!shopEntry.empty())
        return CartLevel(GetProfileSource(), CraftingManager::GetCartUpgradeType(shopEntry.c_str())) > 0
            ? TavStringT("")
            : TavStringT(shopEntry.c_str());
    // Something already on screen is not named, unless several placements are asked for and one
    // instance is not enough.
    return ShoppingInventory::HasWorldInstanceOnScreen(c.CStr()) && m_data.requiredPlacements < 2 ? TavStringT("") : c;
}
