#pragma once

// A path finder's obstacle side that records each call (StandInLog.h) with
// its arguments to three decimals and answers obstacle references counting
// from 1. Tests install it as the current sink for their lifetime.

#include "NavObstacleSink.h"

#include "StandInRecord.h"

#include <cmath>

namespace worldtest {

class RecordingNavObstacles final : public NavObstacleSink {
public:
    RecordingNavObstacles() { NavObstacleSink::SetCurrent(this); }
    ~RecordingNavObstacles()
    {
        if (NavObstacleSink::GetCurrent() == this)
            NavObstacleSink::SetCurrent(nullptr);
    }
    RecordingNavObstacles(const RecordingNavObstacles&) = delete;
    RecordingNavObstacles& operator=(const RecordingNavObstacles&) = delete;

    uint32_t AddBoxObstacle(const float c[3], float sizeX, float sizeY, float sizeZ, int32_t immediate) override
    {
        standins::RecordF("Pathfinder::AddBoxObstacle", "%.3f,%.3f,%.3f,%.3f,%.3f,%.3f,%d", D(c[0]), D(c[1]), D(c[2]),
                          D(sizeX), D(sizeY), D(sizeZ), immediate);
        return m_next++;
    }
    uint32_t AddObstacle(const float c[3], float height, float radius, int32_t immediate) override
    {
        standins::RecordF("Pathfinder::AddObstacle", "%.3f,%.3f,%.3f,%.3f,%.3f,%d", D(c[0]), D(c[1]), D(c[2]),
                          D(height), D(radius), immediate);
        return m_next++;
    }
    int32_t RemoveObstacle(uint32_t reference, int32_t immediate) override
    {
        standins::RecordF("Pathfinder::RemoveObstacle", "%u,%d", reference, immediate);
        return 1;
    }
    int32_t BuildObstacleMesh(std::span<const PlacedBox>, const uint8_t*, NavObstacleMesh&) override
    {
        standins::Record("Pathfinder::BuildObstacleMesh");
        return 1;
    }
    void RemoveInputMesh(NavObstacleMesh&) override { standins::Record("Pathfinder::RemoveInputMesh"); }
    // Tiles of 4.8 m from the origin.
    void GetTileCoordinates(float x, float z, int32_t* outTileX, int32_t* outTileY) const override
    {
        standins::RecordF("Pathfinder::GetTileCoordinates", "%.3f,%.3f", D(x), D(z));
        *outTileX = static_cast<int32_t>(std::floor(x / 4.8f));
        *outTileY = static_cast<int32_t>(std::floor(z / 4.8f));
    }
    // Recorded as minimum x, minimum y, maximum x, maximum y.
    void RebuildTiles(int32_t minX, int32_t maxX, int32_t minY, int32_t maxY) override
    {
        standins::RecordF("Pathfinder::RebuildTiles", "%d,%d,%d,%d", minX, minY, maxX, maxY);
    }
    int32_t RebuildNavigation() override
    {
        standins::Record("Pathfinder::RebuildNavigation");
        return 1;
    }

private:
    static double D(float value) { return static_cast<double>(value); }
    uint32_t m_next = 1;
};

} // namespace worldtest
