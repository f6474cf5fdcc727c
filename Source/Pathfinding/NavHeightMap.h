#pragma once

// A coarse grid of ground heights over the level's static collision: one
// downward ray per point of a 5 m x 5 m x 10 m lattice over the static
// actors' bounds, sampled once when the level starts. The world owns it
// and drives it through NavHeightMapHandle; the navigator's controllers
// keep a pointer to it. Main thread only.

#include "CollisionQueries.h"

#include <cstdint>
#include <vector>

class NavHeightMap {
public:
    static constexpr float kCellSizeX = 5.0f;
    static constexpr float kCellSizeZ = 5.0f;
    static constexpr float kLayerHeight = 10.0f;
    static constexpr float kRayLength = 1000.0f;
    static constexpr uint32_t kMaxStaticActors = 50;
    static constexpr uint32_t kMaxShapesPerActor = 50;

    // Takes the scene, computes the bounds of its static actors (at most 50
    // of 50 shapes each), sizes the grid and samples it. A scene without
    // static actors (or none) leaves an empty grid: nothing is allocated.
    void Initialise(const platform::physics::Scene* scene);
    // Casts one ray down from every lattice point; a point above nothing
    // stores 0.
    void Sample();
    void Destroy();
    void Reset() {}
    void Update(float) {}

    int32_t GetColumnCount() const { return m_columns; }
    int32_t GetRowCount() const { return m_rows; }
    int32_t GetLayerCount() const { return m_layers; }
    // The sampled height of a lattice point (layer y, row z, column x).
    float GetHeight(int32_t layer, int32_t row, int32_t column) const;
    bool HasGrid() const { return !m_heights.empty(); }
    const float* GetBoundsMin() const { return m_boundsMin; }
    const float* GetBoundsMax() const { return m_boundsMax; }

private:
    const platform::physics::Scene* m_scene = nullptr;
    CollisionFilterWords m_filter;
    float m_boundsMin[3] = {};
    float m_boundsMax[3] = {};
    int32_t m_columns = 0;
    int32_t m_rows = 0;
    int32_t m_layers = 0;
    // Layers, then rows, then columns.
    std::vector<float> m_heights;
};

// The world's entry points.
namespace NavHeightMapHandle {
void Initialise(NavHeightMap& map, const platform::physics::Scene* scene);
void Destroy(NavHeightMap& map);
void Reset(NavHeightMap& map);
void Update(NavHeightMap& map, float dt);
} // namespace NavHeightMapHandle
