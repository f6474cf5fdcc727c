#pragma once

// The answer of one path query on the navigation mesh: the smoothed polyline
// from the nearest walkable point to the start to the nearest reachable
// point to the end, with Detour's per-point flags. Filled by the path
// finder; read by the navigator, the animals' path following and AIMath.

#include <cstdint>

struct NavPathQueryResult {
    static constexpr int32_t kMaxPoints = 64;
    // Point flags (Detour's straight-path flags).
    static constexpr uint8_t kPointStart = 1;
    static constexpr uint8_t kPointEnd = 2;
    static constexpr uint8_t kPointOffMesh = 4;

    int32_t pointCount = 0;
    uint32_t startPolygon = 0;
    uint32_t endPolygon = 0;
    float start[3] = {};
    float end[3] = {};
    float facing[3] = {};
    // Points 0 .. pointCount - 1 are valid; the rest keep whatever they held.
    float points[kMaxPoints][3] = {};
    uint8_t pointFlags[kMaxPoints] = {};
    uint16_t polygonFlags[kMaxPoints] = {};
    uint32_t polygons[kMaxPoints] = {};
    // Metres: the sum of the three-dimensional segment lengths, and that sum
    // squared.
    float length = 0.0f;
    float squaredLength = 0.0f;
    // Detour's status of the corridor search; failure until the search ran.
    uint32_t status = 1u << 31;
};
