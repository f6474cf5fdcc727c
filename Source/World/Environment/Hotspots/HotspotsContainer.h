#pragma once

// The hotspots of one holder (an object, the player character, the level):
// owned, in the order they were added. A container registered with a
// hotspot manager unregisters itself when it is deleted, so a holder that
// goes leaves no dangling entry behind.
//
// Main thread.

#include "Environment/Hotspots/Hotspot.h"

#include "TavArray.h"

#include <cstdint>

class DynamicObject;
class Entity;
class HotspotManager;

class HotspotsContainer {
public:
    HotspotsContainer() = default;
    // Unregisters from its manager, then deletes every hotspot it holds.
    virtual ~HotspotsContainer();
    HotspotsContainer(const HotspotsContainer&) = delete;
    HotspotsContainer& operator=(const HotspotsContainer&) = delete;

    // One hotspot per hotspot locator (kinds grab, throw or navigation
    // point) of the object's physics component: its actor locators when it
    // has any, otherwise its shape locators. Each is placed once. Nothing
    // when the object spec disables hotspots or there is no root actor.
    void AddHotspots(DynamicObject& object);
    // A hotspot that follows the character (placed once).
    void AddCharacterHotspot(Entity& character);
    // A fixed point (w 1) of the given type bits.
    void AddPointHotspot(const float point[3], uint32_t type);
    // Takes the hotspot (non-null, of any kind) and places it once.
    void AddHotspot(Hotspot* hotspot);

    // Every hotspot's UpdatePosition; also takes the container's copy of
    // each one's place, type and exclusion bits, which the queries read
    // (so a change to a hotspot's bits counts from the next refresh).
    void UpdatePositions();
    bool Contains(const Hotspot* hotspot) const;

    // The candidate nearest in z: a type mask of 0 admits every type, the
    // candidate shares no bit with `exclusionFlags`, is not in `exclusionList`
    // (may be null) and lies within `maxDistance` in x. Ties keep the earlier.
    // (Inline: the manager asks it of every container for every query.)
    Hotspot* FindNearest(const float point[4], float maxDistance, uint32_t exclusionFlags,
                         const HotspotsContainer* exclusionList, uint32_t typeMask) const
    {
        Hotspot* best = nullptr;
        float bestZ = 0.0f;
        const uint32_t count = m_keys.GetCount();
        for (uint32_t i = 0; i < count; ++i) {
            const Key& key = m_keys[i];
            if ((typeMask != 0 && (key.type & typeMask) == 0) || (key.exclusion & exclusionFlags) != 0)
                continue;
            const float dx = key.position[0] - point[0];
            if (!(dx <= maxDistance && -dx <= maxDistance))
                continue;
            const float dz = key.position[2] - point[2];
            const float z = dz < 0.0f ? -dz : dz;
            if ((!best || z < bestZ) && !(exclusionList && exclusionList->Contains(m_hotspots[i]))) {
                best = m_hotspots[i];
                bestZ = z;
            }
        }
        return best;
    }
    // The candidate nearest in a straight line: it shares a bit with the type
    // mask (0 admits nothing), is not excluded, and with `halfSizes` (may be
    // null) lies strictly inside that box around the point. Ties keep the
    // earlier.
    Hotspot* FindNearestToPoint(const float point[4], uint32_t exclusionFlags, const float* halfSizes,
                                const HotspotsContainer* exclusionList, uint32_t typeMask) const;

    // What the queries read of each hotspot, packed so a scan over every
    // hotspot touches one small array per container.
    struct Key {
        float position[3];
        uint32_t type;
        uint32_t exclusion;
    };

    uint32_t GetCount() const { return m_hotspots.GetCount(); }
    Hotspot* Get(uint32_t index) const { return m_hotspots[index]; }
    // The manager it is registered with; null when none.
    HotspotManager* GetManager() const { return m_manager; }

private:
    friend class HotspotManager;
    static Key KeyOf(const Hotspot& hotspot)
    {
        Key key;
        TakeKey(hotspot, key);
        return key;
    }
    // Field by field into place: the manager takes every hotspot's key each
    // step, and a key built in a temporary and copied whole stalls on
    // reading back what was just stored piecewise.
    static void TakeKey(const Hotspot& hotspot, Key& key)
    {
        key.position[0] = hotspot.position[0];
        key.position[1] = hotspot.position[1];
        key.position[2] = hotspot.position[2];
        key.type = hotspot.type;
        key.exclusion = hotspot.exclusion;
    }

    TavArray<Hotspot*> m_hotspots;
    TavArray<Key> m_keys; // one per hotspot, same order
    HotspotManager* m_manager = nullptr;
};
