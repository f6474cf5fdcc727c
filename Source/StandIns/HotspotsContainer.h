#pragma once

// Stand-in for HotspotsContainer (an entity's hotspots) until the system is
// built: an empty container whose registration calls record themselves
// (StandInRecord.h). The change that builds the system deletes this file.

#include <cstdint>

class HotspotsContainer {
public:
    HotspotsContainer() = default;
    ~HotspotsContainer() = default;
    HotspotsContainer(const HotspotsContainer&) = delete;
    HotspotsContainer& operator=(const HotspotsContainer&) = delete;

    int32_t GetCount() const { return 0; }
};
