#pragma once

// A character's three hands of held items: the animation events of its
// network put an item of a held-item id into slot 0 or 1 at the slot's
// attach joint, or make it shrink away; routines and animal states drop
// items by slot. Items are kept by handle (object and serial) and checked
// before each use, so an item the world removed (the object cap, a level
// clear) is simply forgotten.
//
// The held-item id table ("Media/Objects/Held/heldItemIds.json": "HeldItems"
// of {"id", "name", "specFilename"}) is loaded once at start-up. An id that
// no entry has spawns nothing (logged once per id). Main thread only.

#include "TavString.h"

#include <cstdint>
#include <span>
#include <vector>

class Entity;
class HeldItem;

class HeldItemManager {
public:
    static constexpr int32_t kSlotCount = 3;
    static constexpr int32_t kRandomId = 405;
    static constexpr float kKnockedOutCountdown = 10.0f;
    inline static constexpr const char* kIdsPath = "Media/Objects/Held/heldItemIds.json";

    // The event codes of the owner's sampled animation events.
    enum : int32_t { kSpawnSlot0 = 400, kSpawnSlot1 = 401, kShrinkSlot0 = 402, kShrinkSlot1 = 403 };
    // One sampled event: its code and the held-item id it names.
    struct Event {
        int32_t code = 0;
        int32_t heldItemId = 0;
    };
    // An attach joint: its world position (x, y, z) and rotation (x, y, z,
    // w), kept up to date by the owner; the manager reads it each update.
    struct AttachPoint {
        const float* position = nullptr;
        const float* rotation = nullptr;
    };
    struct Entry {
        int32_t id = 0;
        TavStringT name;
        TavStringT specName;
    };

    HeldItemManager() = default;
    HeldItemManager(const HeldItemManager&) = delete;
    HeldItemManager& operator=(const HeldItemManager&) = delete;

    // Binds the entity the spawn sound plays on and empties the slots (the
    // attach points stay).
    void Initialise(Entity* audioEntity);
    // Lets the slot's item go (it goes at its next update) and sets the
    // attach point.
    void SetAttachPoint(int32_t slot, const AttachPoint& point);
    HeldItem* GetHeldItem(int32_t slot) const;
    HeldItem* HoldItem(int32_t slot, int32_t heldItemId);
    // Releases the slot's item with the countdown; null when it had none.
    HeldItem* DropItem(int32_t slot, float countdown);
    // The owner's step: its sampled events (while enabled), the items
    // following their joints, shrunk items removed, and everything let go
    // with a 10 s countdown while the owner is knocked out of action.
    void Update(std::span<const Event> events, bool outOfAction);
    void DestroyHeldItems();
    void DeleteHeldItems();
    void SetEnabled(bool enabled) { m_enabled = enabled; }

    // The id table. Load empties it first; a missing file leaves it empty.
    static void LoadHeldItemIds();
    static void LoadHeldItemIdsFrom(const char* json, size_t size);
    static void UnloadHeldItemIds();
    static const std::vector<Entry>& GetEntries();

private:
    struct Slot {
        HeldItem* item = nullptr;
        int32_t serial = 0;
    };
    HeldItem* Live(int32_t slot) const;
    void Empty(int32_t slot) { m_slots[slot] = Slot{}; }
    void SpawnHeldItem(int32_t slot, int32_t heldItemId);

    Entity* m_audioEntity = nullptr;
    AttachPoint m_attach[kSlotCount];
    Slot m_slots[kSlotCount];
    bool m_enabled = true;
};
