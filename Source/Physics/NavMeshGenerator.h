#pragma once

// Builds the tiled navigation mesh from the input geometry: Recast turns
// each tile's triangles into tile-cache layers, Detour's tile cache keeps
// the layers and builds the navigation-mesh tiles from them (with the
// temporary obstacles of moving objects), and the navigation mesh and its
// query serve path finding. The path finder owns the tile cache, the mesh,
// the query and the three tile-cache helpers, and asks for a whole build at
// level start and for tile rebuilds when blocking objects come and go.
//
// Every Recast and Detour object made during a build is freed on every way
// out of it. A tile that fails to rasterise or to enter the tile cache is
// left out and the build goes on.

#include <DetourTileCache.h>
#include <DetourTileCacheBuilder.h>
#include <Recast.h>

#include <cstdint>
#include <span>

class InputGeom;
class dtNavMesh;
class dtNavMeshQuery;

// The build parameters, from the level's navigation configuration (metres,
// degrees; sizes in cells where said).
struct NavBuildSettings {
    float cellSize = 0.3f;
    float cellHeight = 0.2f;
    float tileSize = 48.0f;      // cells; used as an int
    float tileWorldSize[2] = {}; // x, z: cell size x tile size (the path finder's)
    int32_t tileColumns = 0;     // written by the build
    int32_t tileRows = 0;        // written by the build
    float agentHeight = 2.0f;
    float agentClimb = 0.9f;
    float agentRadius = 0.6f;
    float edgeLength = 12.0f;
    float edgeError = 1.3f;
    float regionMinSize = 8.0f;
    float regionMergeSize = 20.0f;
    float detailSampleDistance = 6.0f;
    float detailSampleError = 1.0f;
    float walkableSlope = 45.0f;
    // The input geometry's bounds at the last build (written by the build).
    float boundsMin[3] = {};
    float boundsMax[3] = {};
};

// A box of the path finder's obstacle list: marked into every tile it
// touches with its area.
struct NavObstacleBox {
    float bmin[3] = {};
    float bmax[3] = {};
    uint8_t area = 0;
};

// The tile cache's mesh process, which also hands the navigation-mesh build
// the geometry's off-mesh connections: the builder tells it the geometry.
class NavMeshProcess : public dtTileCacheMeshProcess {
public:
    virtual void SetInputGeometry(const InputGeom* geometry) = 0;
};

// The helpers the tile cache is made with (not owned).
struct NavTileCacheHelpers {
    dtTileCacheAlloc* allocator = nullptr;
    dtTileCacheCompressor* compressor = nullptr;
    NavMeshProcess* meshProcess = nullptr;
};

// Tile-cache layer data made by Recast: a compressor that keeps the bytes as
// they are (the layers stay in memory; compressing them buys nothing here).
class NavCopyCompressor final : public dtTileCacheCompressor {
public:
    int maxCompressedSize(const int bufferSize) override;
    dtStatus compress(const unsigned char* buffer, const int bufferSize, unsigned char* compressed,
                      const int maxCompressedSize, int* compressedSize) override;
    dtStatus decompress(const unsigned char* compressed, const int compressedSize, unsigned char* buffer,
                        const int maxBufferSize, int* bufferSize) override;
};

// One tile-cache layer handed to the caller: `data` is dtAlloc'ed and owned
// by the caller until the tile cache takes it.
struct NavTileLayer {
    unsigned char* data = nullptr;
    int32_t size = 0;
};

namespace NavMeshGenerator {

inline constexpr int32_t kMaxLayersPerTile = 8;
inline constexpr int32_t kMaxChunksPerTile = 512;
inline constexpr int32_t kMaxNavMeshTiles = 512;
inline constexpr int32_t kMaxPolysPerTile = 1024;
inline constexpr int32_t kMaxObstacles = 64;
inline constexpr int32_t kQueryNodes = 512;

// The Recast configuration of the settings over the geometry's bounds.
rcConfig MakeConfig(const NavBuildSettings& settings, const InputGeom& geometry);

// Builds everything from scratch: the tile counts and bounds are written
// into `settings`; the old tile cache and mesh in the slots are freed and
// new ones made; the query is initialised on the new mesh. Tiles that fail
// are left out. 1, or 0 when the tile cache, the mesh or the query cannot be
// made (the slots are then null) or the geometry has no mesh.
int32_t buildTiledNavigation(InputGeom& geometry, NavBuildSettings& settings, dtTileCache** tileCache,
                             dtNavMesh** navMesh, dtNavMeshQuery& query, const NavTileCacheHelpers& helpers,
                             std::span<const NavObstacleBox> obstacles, rcContext* context = nullptr);

// Rasterises tile (x, y) into at most 8 layers. The number of layers
// written to `out`, 0 for none (nothing overlaps the tile, or erosion
// failed), -1 on failure (no geometry, out of memory, a layer that could not
// be packed); on -1 and 0 nothing is handed over.
int32_t rasterizeTileLayers(const InputGeom* geometry, const rcConfig& config, int32_t x, int32_t y,
                            std::span<const NavObstacleBox> obstacles, NavTileLayer (&out)[kMaxLayersPerTile]);

// Rebuilds the tiles of the inclusive rectangle: each rasterised layer
// replaces the tile cache's layer at its place, then the navigation-mesh
// tiles of the rectangle are built again.
void buildTileLayers(int32_t x0, int32_t y0, int32_t x1, int32_t y1, dtNavMesh& navMesh, dtTileCache& tileCache,
                     const InputGeom& geometry, const NavBuildSettings& settings,
                     std::span<const NavObstacleBox> obstacles);

// Links every off-mesh connection of a layer-0 tile whose end lies in
// another layer-0 tile to that tile, both ways: the connection's end to the
// nearest polygon there (side: the connection's), and, for a two-way
// connection, that polygon back to the connection ((side + 4) mod 8).
// Connections Detour already linked (ends in a neighbouring tile) and those
// ending in no tile are left as they are. Returns the number linked.
int32_t linkOffMeshConnectionsAcrossTiles(dtNavMesh& navMesh, const dtNavMeshQuery& query);

} // namespace NavMeshGenerator
