/*
 * Finds the hotspot nearest to a point, first within each registered container and then across
 * them. FindHotspot passes its filters to FindNearest unchanged and compares the winners by
 * squared distance. The container list and the player's container are function statics returned by
 * reference, so callers fill and change them directly.
 */
#include "HotspotManager.h"

#include "StandInRecord.h"

#include <algorithm>

bool HotspotsContainer::Contains(const Hotspot* hotspot) const
{
    return std::find(hotspots.begin(), hotspots.end(), hotspot) != hotspots.end();
}

Hotspot* HotspotsContainer::FindNearest(const float point[4], float range, uint32_t typeMask,
                                        const HotspotsContainer* excluded, uint32_t exclusionFlags) const
{
    Hotspot* best = nullptr;
    // Squared distances avoid a square root. The range is inclusive: with range 5, an offset of
    // (3, 0, 4) gives 25 <= 25 and counts. On a tie the later hotspot wins.
    float bestDistance2 = range * range;
    for (Hotspot* hotspot : hotspots) {
        if (!hotspot || (hotspot->type & typeMask) == 0 || (hotspot->flags & exclusionFlags) != 0)
            continue;
        if (excluded && excluded->Contains(hotspot))
            continue;
        const float dx = hotspot->position[0] - point[0], dy = hotspot->position[1] - point[1],
                    dz = hotspot->position[2] - point[2];
        const float distance2 = dx * dx + dy * dy + dz * dz;
        if (distance2 <= bestDistance2) {
            best = hotspot;
            bestDistance2 = distance2;
        }
    }
    return best;
}

void HotspotManager::Initialise()
{
    standins::Record("HotspotManager::Initialise");
}

std::vector<HotspotsContainer*>& HotspotManager::Containers()
{
    static std::vector<HotspotsContainer*> containers;
    return containers;
}

HotspotsContainer*& HotspotManager::PlayerContainer()
{
    static HotspotsContainer* container = nullptr;
    return container;
}

Hotspot* HotspotManager::FindHotspot(const float point[4], float range, uint32_t typeMask,
                                     const HotspotsContainer* excluded, uint32_t exclusionFlags)
{
    Hotspot* best = nullptr;
    float bestDistance2 = 0.0f;
    for (const HotspotsContainer* container : Containers()) {
        Hotspot* found = container ? container->FindNearest(point, range, typeMask, excluded, exclusionFlags) : nullptr;
        if (!found)
            continue;
        const float dx = found->position[0] - point[0], dy = found->position[1] - point[1],
                    dz = found->position[2] - point[2];
        const float distance2 = dx * dx + dy * dy + dz * dz;
        // Strictly less, so between containers a tie keeps the earlier one's hotspot.
        if (!best || distance2 < bestDistance2) {
            best = found;
            bestDistance2 = distance2;
        }
    }
    return best;
}
