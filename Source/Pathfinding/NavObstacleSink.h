#pragma once

// What the objects' navigation components ask of the level's path finder:
// obstacles for movable objects, merged geometry for static ones, tile
// rebuilds and the whole rebuild at population. The world's path finder is
// the current sink while a level runs; tests install a recording one.

#include "CollisionQueries.h"

#include <cstdint>
#include <span>

// One object's geometry merged into the input geometry: its vertex and
// triangle range, and the tiles it covers (-1 until the caller knows them).
struct NavObstacleMesh {
    int32_t firstVertex = -1;
    int32_t lastVertex = -1;
    int32_t firstTriangle = -1;
    int32_t lastTriangle = -1;
    int32_t tileMinX = -1;
    int32_t tileMinY = -1;
    int32_t tileMaxX = -1;
    int32_t tileMaxY = -1;
};

class NavObstacleSink {
public:
    // Null between levels: the components then change nothing.
    static NavObstacleSink* GetCurrent();
    static void SetCurrent(NavObstacleSink* sink);

    virtual uint32_t AddBoxObstacle(const float position[3], float sizeX, float sizeY, float sizeZ,
                                    int32_t immediate) = 0;
    virtual uint32_t AddObstacle(const float position[3], float height, float radius, int32_t immediate) = 0;
    virtual int32_t RemoveObstacle(uint32_t reference, int32_t immediate) = 0;
    // The boxes of a static object's actors: at most kMaxObstacleActors
    // actors of kMaxObstacleShapesPerActor shapes each are read.
    static constexpr uint32_t kMaxObstacleActors = 32;
    static constexpr uint32_t kMaxObstacleShapesPerActor = 32;
    virtual int32_t BuildObstacleMesh(std::span<const PlacedBox> boxes, const uint8_t* area,
                                      NavObstacleMesh& record) = 0;
    virtual void RemoveInputMesh(NavObstacleMesh& record) = 0;
    virtual void GetTileCoordinates(float x, float z, int32_t* outTileX, int32_t* outTileY) const = 0;
    virtual void RebuildTiles(int32_t minX, int32_t maxX, int32_t minY, int32_t maxY) = 0;
    virtual int32_t RebuildNavigation() = 0;

protected:
    ~NavObstacleSink() = default;
};
