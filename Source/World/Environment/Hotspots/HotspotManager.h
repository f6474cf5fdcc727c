#pragma once

// The world's hotspot manager: the level's fixed points (its own hotspots)
// and the list of every registered container, itself first. It refreshes
// every registered container's positions once per world step and answers
// the queries: the nearest hotspot for a touch, the nearest to a point, the
// hotspots along a line, and the throw assist that bends a throw onto a
// target. The game world makes one when it is populated and deletes it at
// its teardown; containers still registered then are let go, not deleted.
//
// Main thread. The refresh and the queries allocate nothing once the
// manager's copy has grown to the number of hotspots (the line collection
// grows only the caller's list).

#include "Environment/Hotspots/HotspotsContainer.h"

#include "TavArray.h"

#include <cstdint>

struct TavJSONValue;
class TavStringT;

class HotspotManager final : public HotspotsContainer {
public:
    // How far from a throw's position the assist looks for targets (metres,
    // along x and from the line of the throw).
    static constexpr float kThrowSearchDistance = 5.0f;
    // A throw that lands sooner than this (seconds) is left alone.
    static constexpr float kMinimumFlightTime = 0.05f;
    // A correction at or above this share of the horizontal speed is refused.
    static constexpr float kMaximumCorrection = 0.8f;

    // Registers itself as its first container. `gravity` is the scene's
    // vertical gravity (m/s², negative; the throw assist needs it).
    explicit HotspotManager(float gravity = -9.81f);
    // Lets every registered container go (they stay with their holders).
    ~HotspotManager() override;

    // The game manager's start-up hook; nothing to do.
    static void Initialise();

    // Reads the level's hotspot file: each element of "HOTSPOTS" that is
    // three finite numbers and not the origin becomes a level point (type 8)
    // of this manager. Nothing when the path is empty or the file cannot be
    // read; a bad element is reported and skipped. The number added.
    int32_t Load(const char* path);
    int32_t LoadDocument(const TavJSONValue* root, TavStringT* outMessages = nullptr);

    // Appends the container unless it is registered (a container registered
    // with another manager moves here).
    void RegisterContainer(HotspotsContainer* container);
    // The last registered container takes its place; one not registered
    // changes nothing.
    void UnregisterContainer(HotspotsContainer* container);
    bool IsRegistered(const HotspotsContainer* container) const;
    uint32_t GetContainerCount() const { return m_containers.GetCount(); }
    // Every registered hotspot's count.
    uint32_t GetHotspotCount() const;

    // Every registered container's positions, in registration order.
    void Update();

    // Every container's FindNearest in order; a later answer replaces the
    // result only when strictly nearer in z with a priority at least the
    // result's.
    Hotspot* FindHotspot(const float point[4], float maxDistance, const HotspotsContainer* exclusionList,
                         uint32_t typeMask, uint32_t exclusionFlags) const;
    // Appends to `result`, ordered by |x - point x|, every hotspot sharing a
    // bit with a non-zero type mask (0: any), not excluded, within
    // `maxDistance` in x and, with a direction (null or zero: none), within
    // `maxDistance` of the line through the point along it.
    void CollectHotspotsAlong(const float point[4], float maxDistance, TavArray<Hotspot*>& result,
                              const float* direction, const HotspotsContainer* exclusionList,
                              uint32_t typeMask) const;
    // The throw assist for a body at `position` moving at `velocity` (world,
    // m/s): 1 when a throw target wants the velocity corrected by
    // `outCorrection` (x and z; y and w 0). The correction is written
    // whenever a target was found, also when it is refused.
    int32_t QueryHotspots(const float position[4], const float velocity[4], const HotspotsContainer* exclusionList,
                          float outCorrection[4]) const;

    float GetGravity() const { return m_gravity; }
    void SetGravity(float gravity) { m_gravity = gravity; }

    // A registered container's hotspots or their refreshed keys changed: the
    // queries take a new copy first.
    void MarkChanged() { m_changed = true; }

private:
    // Every registered hotspot with its key, container by container, so a
    // query scans one array; `m_ends` holds each container's end in it.
    struct Entry {
        HotspotsContainer::Key key;
        Hotspot* hotspot;
    };
    void Flatten() const;
    // True when neither the containers nor their hotspots changed since the
    // copy was made: the step may then refresh it in place.
    bool CopyMatches() const;
    // The per-step refresh in one pass: each hotspot's position, then its
    // key in its container and in the copy. Only when CopyMatches().
    void RefreshInPlace();
    // The entries and x arrays at `count` each (their contents are to be
    // written); false when they cannot grow.
    bool Resize(uint32_t count) const;

    TavArray<HotspotsContainer*> m_containers;
    mutable TavArray<Entry> m_entries;
    // Each entry's x alone: most hotspots lie outside a query's strip in x,
    // and a scan over this small array rejects them without touching the
    // entries. Padded with NaN to a whole number of scan blocks.
    mutable TavArray<float> m_xs;
    mutable TavArray<uint32_t> m_ends;
    mutable bool m_changed = true;
    float m_gravity;
};
