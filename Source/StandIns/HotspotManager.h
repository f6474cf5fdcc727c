#pragma once

// Stand-in for HotspotManager until the system is built: each call records itself
// (StandInRecord.h) and answers a settable value. The change that builds the
// system deletes this file.

#include <cstdint>
#include <vector>

// A place in the world that a dragged thing is drawn to: a world position,
// type bits and flag bits.
struct Hotspot {
    float position[4] = {0.0f, 0.0f, 0.0f, 1.0f};
    uint32_t type = 0;
    uint32_t flags = 0;
};

// The hotspots of one entity (not owned).
struct HotspotsContainer {
    std::vector<Hotspot*> hotspots;

    bool Contains(const Hotspot* hotspot) const;
    // The nearest hotspot to `point` within `range` whose type shares a bit
    // with `typeMask`, not in `excluded` and carrying none of `exclusionFlags`;
    // null when none.
    Hotspot* FindNearest(const float point[4], float range, uint32_t typeMask, const HotspotsContainer* excluded,
                         uint32_t exclusionFlags) const;
};

namespace HotspotManager {
void Initialise();
// The best hotspot over every registered container (FindNearest's rules).
Hotspot* FindHotspot(const float point[4], float range, uint32_t typeMask, const HotspotsContainer* excluded,
                     uint32_t exclusionFlags);
// The registered containers (tests and the world fill it).
std::vector<HotspotsContainer*>& Containers();
// The hotspot container of the world's first character's entity (the
// Tumbo's); null until the world gives one.
HotspotsContainer*& PlayerContainer();
} // namespace HotspotManager
