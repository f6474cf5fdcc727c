/*
 * Turns the owner's animation events into items in slots and moves those items with the owner's
 * joints. One id table is shared by all managers; a spawn looks its id up there, finds the spec by
 * name and has HeldItem build the object. Update forgets removed items, handles events, passes the
 * joints on, destroys shrunken items and last drops everything if the owner is out of action. A
 * slot is a handle that the world can outdate, so items are reached through Live.
 */
#include "HeldItem/HeldItemManager.h"

#include "HeldItem/HeldItem.h"

#include "DynamicObject/DynamicObjectSpecification.h"
#include "JsonHelpers.h"
#include "TavHashId.h"

#include "TavDebug.h"
#include "TavJSON.h"
#include "TavRandom.h"

#include <algorithm>
#include <cmath>
#include <set>

namespace pp = platform::physics;

namespace {

std::vector<HeldItemManager::Entry> g_entries;
// Ids already logged as unspawnable. Cleared with the table, so a reload reports them afresh.
std::set<int32_t> g_reportedIds;

void ReadEntries(const TavJSONValue* root)
{
    const TavJSONValue* items = nullptr;
    if (!JsonHelpers::GetArray(root, "HeldItems", &items))
        return;
    for (size_t i = 0; i < items->count; ++i) {
        const TavJSONValue* item = items->values[i];
        float number = 0.0f;
        HeldItemManager::Entry entry;
        // The finite test is needed because NaN would pass the range test, and the 2.0e9 bound
        // keeps the cast inside int32_t. Ids pass through a float, so whole numbers above 16777216
        // may be rounded.
        if (!JsonHelpers::GetFloat(item, "id", &number) || !std::isfinite(number) || std::fabs(number) > 2.0e9f) {
            TavDebug::Printf("HeldItemManager: held item %zu has no numeric id; skipped", i);
            continue;
        }
        entry.id = static_cast<int32_t>(number);
        JsonHelpers::GetString(item, "name", &entry.name);
        JsonHelpers::GetString(item, "specFilename", &entry.specName);
        g_entries.push_back(std::move(entry));
    }
}

} // namespace

void HeldItemManager::LoadHeldItemIds()
{
    UnloadHeldItemIds();
    TavJSON document;
    if (!JsonHelpers::LoadFile(kIdsPath, &document, 0, nullptr)) {
        TavDebug::Printf("HeldItemManager: %s is missing or not JSON; no held items", kIdsPath);
        return;
    }
    ReadEntries(document.GetRoot());
}

void HeldItemManager::LoadHeldItemIdsFrom(const char* json, size_t size)
{
    UnloadHeldItemIds();
    TavJSON document;
    if (json && document.Parse(json, size))
        ReadEntries(document.GetRoot());
}

void HeldItemManager::UnloadHeldItemIds()
{
    g_entries.clear();
    g_reportedIds.clear();
}

const std::vector<HeldItemManager::Entry>& HeldItemManager::GetEntries()
{
    return g_entries;
}

void HeldItemManager::Initialise(Entity* audioEntity)
{
    m_audioEntity = audioEntity;
    // Emptying only drops the handles: items still held are neither released nor destroyed here.
    for (int32_t slot = 0; slot < kSlotCount; ++slot)
        Empty(slot);
}

HeldItem* HeldItemManager::Live(int32_t slot) const
{
    if (slot < 0 || slot >= kSlotCount)
        return nullptr;
    const Slot& s = m_slots[slot];
    // The world may have removed the item since: only a live object of the
    // same serial is still ours.
    if (!s.item || !DynamicObject::Exists(s.item) || s.item->GetSerial() != s.serial)
        return nullptr;
    return s.item;
}

HeldItem* HeldItemManager::GetHeldItem(int32_t slot) const
{
    return Live(slot);
}

void HeldItemManager::SetAttachPoint(int32_t slot, const AttachPoint& point)
{
    if (slot < 0 || slot >= kSlotCount)
        return;
    if (HeldItem* item = Live(slot))
        item->Release(0.0f);
    Empty(slot);
    m_attach[slot] = point;
}

HeldItem* HeldItemManager::HoldItem(int32_t slot, int32_t heldItemId)
{
    // An occupied slot is not refilled, so the item returned may be the one already held, of
    // another id.
    SpawnHeldItem(slot, heldItemId);
    return Live(slot);
}

HeldItem* HeldItemManager::DropItem(int32_t slot, float countdown)
{
    HeldItem* item = Live(slot);
    if (item)
        item->Release(countdown);
    // Empty does not check its index, so the range is tested here. The returned item is no longer
    // tracked: later updates will not move or destroy it.
    if (slot >= 0 && slot < kSlotCount)
        Empty(slot);
    return item;
}

void HeldItemManager::SpawnHeldItem(int32_t slot, int32_t heldItemId)
{
    if (slot < 0 || slot >= kSlotCount || !m_attach[slot].position || Live(slot))
        return;
    const Entry* entry = nullptr;
    if (heldItemId == kRandomId) {
        // The empty test also prevents a modulo by zero.
        if (!g_entries.empty())
            entry = &g_entries[static_cast<size_t>(TavRandom::GlobalNext() % g_entries.size())];
    } else {
        for (const Entry& e : g_entries)
            if (e.id == heldItemId) {
                entry = &e;
                break;
            }
    }
    DynamicObjectSpecification* spec = entry ? DynamicObjectSpecification::FindByName(entry->specName.CStr()) : nullptr;
    if (!spec) {
        // Reached for an unknown id, a random pick from an empty table, or an entry whose spec is
        // not found.
        if (g_reportedIds.insert(heldItemId).second)
            TavDebug::Printf("HeldItemManager: held item id %d has no object spec; nothing is held", heldItemId);
        return;
    }
    // The default transform is a placeholder: Update hands over the joint, in the same step for an
    // event spawn because events run before the joint loop.
    HeldItem* item = HeldItem::Create(spec, pp::Transform());
    m_slots[slot] = Slot{item, item->GetSerial()};
    if (m_audioEntity)
        ObjectAudio::PlayEvent(&m_audioEntity->GetAudio(), TavHashId("Hammerspace"), 0);
}

void HeldItemManager::Update(std::span<const Event> events, bool outOfAction)
{
    // Slots whose item the world removed are empty now.
    for (int32_t slot = 0; slot < kSlotCount; ++slot)
        if (m_slots[slot].item && !Live(slot))
            Empty(slot);
    if (m_enabled) {
        for (const Event& event : events) {
            switch (event.code) {
            case kSpawnSlot0:
            case kSpawnSlot1:
                // The code's distance from the first gives the slot: 401 - 400 is slot 1. Events
                // reach slots 0 and 1 only; slot 2 is filled through HoldItem.
                SpawnHeldItem(event.code - kSpawnSlot0, event.heldItemId);
                break;
            case kShrinkSlot0:
            case kShrinkSlot1:
                if (HeldItem* item = Live(event.code - kShrinkSlot0))
                    item->StartShrink();
                break;
            default:
                break;
            }
        }
    }
    for (int32_t slot = 0; slot < kSlotCount; ++slot) {
        HeldItem* item = Live(slot);
        if (!item || !m_attach[slot].position)
            continue;
        static constexpr float kNoTurn[4] = {0.0f, 0.0f, 0.0f, 1.0f};
        item->SetAttachTransform(m_attach[slot].position, m_attach[slot].rotation ? m_attach[slot].rotation : kNoTurn);
        // A fresh item also has scale 0, but its running grow timer keeps it from counting as
        // shrunk away.
        if (item->HasShrunkAway()) {
            HeldItem::DestroyIfAllowed(item);
            Empty(slot);
        }
    }
    // Dropping comes after the joint loop, so Release works from this step's joint position.
    if (outOfAction)
        for (int32_t slot = 0; slot < kSlotCount; ++slot)
            DropItem(slot, kKnockedOutCountdown);
}

void HeldItemManager::DestroyHeldItems()
{
    DeleteHeldItems();
    // Later spawns are silent until Initialise binds an entity again.
    m_audioEntity = nullptr;
}

void HeldItemManager::DeleteHeldItems()
{
    for (int32_t slot = 0; slot < kSlotCount; ++slot) {
        HeldItem::DestroyIfAllowed(Live(slot));
        Empty(slot);
    }
}
