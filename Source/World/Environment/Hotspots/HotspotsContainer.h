#pragma once

// The hotspots of one holder (an object, the player character, the level):
// owned, in the order they were added. A container registered with a
// hotspot manager unregisters itself when it is deleted, so a holder that
// goes leaves no dangling entry behind.
//
// Main thread.

#include "TavArray.h"

#include <cstdint>

class DynamicObject;
class Entity;
class Hotspot;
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

    void UpdatePositions();
    bool Contains(const Hotspot* hotspot) const;

    // The candidate nearest in z: a type mask of 0 admits every type, the
    // candidate shares no bit with `exclusionFlags`, is not in `exclusionList`
    // (may be null) and lies within `maxDistance` in x. Ties keep the earlier.
    Hotspot* FindNearest(const float point[4], float maxDistance, uint32_t exclusionFlags,
                         const HotspotsContainer* exclusionList, uint32_t typeMask) const;
    // The candidate nearest in a straight line: it shares a bit with the type
    // mask (0 admits nothing), is not excluded, and with `halfSizes` (may be
    // null) lies strictly inside that box around the point. Ties keep the
    // earlier.
    Hotspot* FindNearestToPoint(const float point[4], uint32_t exclusionFlags, const float* halfSizes,
                                const HotspotsContainer* exclusionList, uint32_t typeMask) const;

    uint32_t GetCount() const { return m_hotspots.GetCount(); }
    Hotspot* Get(uint32_t index) const { return m_hotspots[index]; }
    // The manager it is registered with; null when none.
    HotspotManager* GetManager() const { return m_manager; }

private:
    friend class HotspotManager;

    TavArray<Hotspot*> m_hotspots;
    HotspotManager* m_manager = nullptr;
};
