/*
 * Samples the ground height under a regular lattice of points spanning the static collision bounds
 * and answers lookups by layer, row and column. Initialise finds the bounds, derives the three
 * counts and calls Sample, which fills one flat array in the order that GetHeight indexes it.
 * Without usable bounds the counts are zero, and lookups then answer 0. The handle functions
 * forward to the map they are given and hold no state.
 */
#include "NavHeightMap.h"

#include <algorithm>
#include <cmath>

namespace pp = platform::physics;

void NavHeightMap::Initialise(const pp::Scene* scene)
{
    Destroy();
    m_scene = scene;
    m_filter = CollisionFilterWords{};
    m_filter.word0 = 0x10000;
    m_filter.word3 = 0x10000;
    // The bounds start inside out so that the first merged shape replaces them. If none is merged,
    // the column count comes to -20000 / 5 = -4000, which the check below catches.
    for (int k = 0; k < 3; ++k) {
        m_boundsMin[k] = 10000.0f;
        m_boundsMax[k] = -10000.0f;
    }
    if (scene)
        CollisionQueries::MergeStaticShapeBounds(*scene, kMaxStaticActors, kMaxShapesPerActor, m_boundsMin, m_boundsMax);
    // Rounding up covers a partial cell: a width of 12 m gives 3 columns, at 0, 5 and 10 m from
    // the minimum.
    m_columns = static_cast<int32_t>(std::ceil((m_boundsMax[0] - m_boundsMin[0]) / kCellSizeX));
    m_rows = static_cast<int32_t>(std::ceil((m_boundsMax[2] - m_boundsMin[2]) / kCellSizeZ));
    m_layers = static_cast<int32_t>(std::ceil((m_boundsMax[1] - m_boundsMin[1]) / kLayerHeight));
    // Inverted bounds (no static actors) give counts that are not positive:
    // an empty grid.
    if (m_columns <= 0 || m_rows <= 0 || m_layers <= 0) {
        m_columns = m_rows = m_layers = 0;
        return;
    }
    m_heights.assign(static_cast<size_t>(m_columns) * static_cast<size_t>(m_rows) * static_cast<size_t>(m_layers),
                     0.0f);
    Sample();
}

void NavHeightMap::Sample()
{
    if (!m_scene || m_heights.empty())
        return;
    // The index simply counts up, so the nesting of layers, rows and columns has to match the
    // formula in GetHeight.
    size_t index = 0;
    for (int32_t i = 0; i < m_layers; ++i) {
        for (int32_t j = 0; j < m_rows; ++j) {
            for (int32_t k = 0; k < m_columns; ++k) {
                const float origin[3] = {m_boundsMin[0] + kCellSizeX * static_cast<float>(k),
                                         m_boundsMin[1] + kLayerHeight * static_cast<float>(i),
                                         m_boundsMin[2] + kCellSizeZ * static_cast<float>(j)};
                float height = 0.0f;
                m_heights[index++] =
                    CollisionQueries::RaycastDownHeight(*m_scene, origin, kRayLength, m_filter, height) ? height
                                                                                                        : 0.0f;
            }
        }
    }
}

void NavHeightMap::Destroy()
{
    // Swapping with an empty vector gives the memory back, which clear() would not. Scene and
    // bounds are kept.
    std::vector<float>().swap(m_heights);
    m_columns = m_rows = m_layers = 0;
}

float NavHeightMap::GetHeight(int32_t layer, int32_t row, int32_t column) const
{
    // Outside the grid the answer is 0, the same value as for a ray that hit nothing.
    if (layer < 0 || row < 0 || column < 0 || layer >= m_layers || row >= m_rows || column >= m_columns)
        return 0.0f;
    // With 3 rows and 4 columns, layer 1, row 2, column 3 is at (1 * 3 + 2) * 4 + 3 = 23.
    return m_heights[(static_cast<size_t>(layer) * static_cast<size_t>(m_rows) + static_cast<size_t>(row)) *
                         static_cast<size_t>(m_columns) +
                     static_cast<size_t>(column)];
}

void NavHeightMapHandle::Initialise(NavHeightMap& map, const pp::Scene* scene)
{
    map.Initialise(scene);
}

void NavHeightMapHandle::Destroy(NavHeightMap& map)
{
    map.Destroy();
}

void NavHeightMapHandle::Reset(NavHeightMap& map)
{
    map.Reset();
}

void NavHeightMapHandle::Update(NavHeightMap& map, float dt)
{
    map.Update(dt);
}
