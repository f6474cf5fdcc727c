#pragma once

// The level's walkable navigation meshes and the questions the game asks of
// them: the nearest walkable point, a smoothed path between two points, the
// distance to the nearest wall, the tile of a position; and the obstacles
// that objects put into the mesh.
//
// Two meshes: the secondary one is the level as built at start and never
// changes (the minigame zones keep away from its walls); the primary one is
// built when the world has added its objects (RebuildNavigation) and then
// changes tile by tile as obstacles and obstacle meshes come and go. Every
// query but the secondary one reads the primary mesh.
//
// The world makes one per level, Initialise()s it, calls UpdateTileCache at
// the start of every world step and Update at its end, and deletes it with
// the level. Main thread only. Queries use fixed buffers and allocate
// nothing; the tiles rebuilt when obstacles come and go take their data from
// a pool made with the primary mesh, sized for its tiles.

#include "AI/AIMath.h"
#include "NavMeshGenerator.h"
#include "NavObstacleSink.h"

#include <DetourNavMeshQuery.h>
#include <DetourTileCache.h>

#include <cstdint>
#include <memory>
#include <span>
#include <vector>

class InputGeom;
class NavTileDataPool;
class Tav3dDatabase;
class Tav3dInstance;
class TavStringT;
class dtNavMesh;
struct NavMeshRange;
struct NavPathQueryResult;

namespace platform::physics {
class Scene;
} // namespace platform::physics

namespace navbuild {
class LinearAllocator;
class MeshProcess;
} // namespace navbuild

class Pathfinder final : public AIMath::NearestWalkablePoint, public NavObstacleSink {
public:
    // Move flags the path query reads.
    static constexpr uint32_t kShortOffMeshMove = 0x20;
    static constexpr uint32_t kEndAtDestination = 0x40;
    // Changes the tile cache can hold queued.
    static constexpr int32_t kMaxQueuedChanges = 64;

    // Routes Detour's memory through the engine (the "Detour" memory id).
    Pathfinder();
    ~Pathfinder();
    Pathfinder(const Pathfinder&) = delete;
    Pathfinder& operator=(const Pathfinder&) = delete;

    // The world's path finder, for the code that reaches it through the
    // world (null between levels). The world sets and clears it; setting it
    // also makes it the current obstacle sink.
    static Pathfinder* GetCurrent();
    static void SetCurrent(Pathfinder* pathfinder);
    // Set when an object's obstacle is lifted or changed; read by the
    // navigator to replan and cleared once per world step.
    static void MarkNavigationChanged();
    static bool IsNavigationChanged();
    static void ClearNavigationChanged();

    // Reads the navigation configuration (every element present once as a
    // number in range). 1, or 0 with the element named in `error` and the
    // parameters unchanged.
    int32_t LoadBuildParameters(const char* path, TavStringT* error);
    // The level's navigation: the configuration, every child of the
    // environment's "NAVIGATION" scene merged at its place, the step links of
    // "CONNECTIONS" (markers dropped onto `scene` when given), the secondary
    // mesh built now and the primary one left empty until
    // RebuildNavigation. 1, or 0 with the reason in `error`; a refused level
    // has no mesh and every query fails.
    int32_t Initialise(Tav3dDatabase& environment, const char* configPath, const platform::physics::Scene* scene,
                       TavStringT* error);
    // The same from geometry the caller built (tests and tools): the
    // geometry is copied in.
    int32_t InitialiseFromGeometry(const InputGeom& geometry, const NavBuildSettings& settings);

    // The primary mesh from the current input geometry and area boxes.
    int32_t RebuildNavigation() override;
    // Rebuilds the primary mesh's tiles of an inclusive range.
    void RebuildTiles(int32_t minX, int32_t maxX, int32_t minY, int32_t maxY) override;

    // --- Queries.
    // The path from the nearest walkable point to `start` to the nearest
    // reachable point to `end` (both within (5, 10, 5)); `flags` are the
    // navigator's move flags (kShortOffMeshMove, kEndAtDestination). 1 when
    // found; 0 with result.pointCount 0.
    int32_t FindNearestPolyAndPath(const float start[3], const float end[3], const float facing[3],
                                   NavPathQueryResult& result, uint32_t flags);
    // Corner merging of a straight path: two corners closer than 1.5 m
    // whose neighbouring segments meet just beyond them (both line
    // parameters in (1, 2.5)) become one corner at the meeting point; corners
    // at off-mesh links stay. Points, their flags, polygon flags and polygons
    // move together. The new point count.
    static int32_t MergeCloseCorners(NavPathQueryResult& result, int32_t count);
    // Objects lower than this (metres; a sleeping bag on the floor) are
    // walked onto; higher ones (a trampoline's frame, a crate) are in the way.
    static constexpr float kStepOntoHeight = 0.1f;
    // Whether the straight way from a to b in the ground plane runs into an
    // object's obstacle: its own footprint (the obstacle less the
    // character's radius it was widened by), standing between a's and b's
    // floor and the character's height above it, and no lower than
    // kStepOntoHeight. Allocates nothing.
    bool CrossesObstacle(const float a[3], const float b[3]) const;
    // The nearest point of the primary mesh within (5, 10, 5). 1 on success.
    int32_t FindNearestPoly(const float position[3], float outPoint[3]) const;
    bool FindNearestPoint(const float position[3], float outPoint[3]) const override
    {
        return FindNearestPoly(position, outPoint) == 1;
    }
    // The distance from the nearest point within (2, 10, 2) to the nearest
    // wall within 5 m (0 when nothing is found). 1 on success.
    int32_t GetNearestPointDistance(const float position[3], float outPoint[3], float* outDistance) const;
    int32_t GetNearestPointDistanceSecondary(const float position[3], float outPoint[3], float* outDistance) const;
    // The tile of a position; outputs untouched before the primary mesh is
    // built.
    void GetTileCoordinates(float x, float z, int32_t* outTileX, int32_t* outTileY) const override;

    // --- The world step.
    // Applies the queued obstacle changes.
    void UpdateTileCache();
    void Update() {}

    // --- Obstacles (the walkable cells they cover are cut out).
    // A box of sizeX + 2 radii by sizeY by sizeZ + 2 radii centred on the
    // position. immediate: its tiles are rebuilt now; otherwise at the next
    // UpdateTileCache. The reference, or 0 when the tile cache refuses it
    // (no mesh, 64 changes queued, no free obstacle).
    dtObstacleRef AddBoxObstacle(const float position[3], float sizeX, float sizeY, float sizeZ,
                                 int32_t immediate) override;
    // A cylinder of radius + the character's radius, `height` tall,
    // centred on the position's height.
    dtObstacleRef AddObstacle(const float position[3], float height, float radius, int32_t immediate) override;
    // 1 when removed (reference 0 does nothing and answers 1).
    int32_t RemoveObstacle(dtObstacleRef reference, int32_t immediate) override;

    // Merges an object's placed boxes into the input geometry, each at
    // least a cell wide and high, and fills `record` with the merged range;
    // the record is kept (not owned) until RemoveInputMesh. `area`
    // (optional): the polygons inside the object's bounds get that area at
    // the next build. The caller computes the tile range and rebuilds it. 1
    // when anything was merged.
    int32_t BuildObstacleMesh(std::span<const PlacedBox> boxes, const uint8_t* area,
                              NavObstacleMesh& record) override;
    // Takes a record's geometry out again, moves the later records' ranges
    // down, forgets the record and rebuilds its tiles.
    void RemoveInputMesh(NavObstacleMesh& record) override;

    // --- State for tests, tools and the debug view.
    const NavBuildSettings& GetBuildParameters() const { return m_settings; }
    const InputGeom& GetInputGeometry() const { return *m_geometry; }
    const dtNavMesh* GetNavMesh() const { return m_navMesh; }
    const dtNavMesh* GetSecondaryNavMesh() const { return m_secondaryNavMesh; }
    const dtTileCache* GetTileCache() const { return m_tileCache; }
    // Null until the primary mesh is built.
    const NavTileDataPool* GetTilePool() const { return m_tilePool.get(); }
    std::span<NavObstacleMesh* const> GetObstacleMeshes() const { return m_obstacleMeshes; }
    // The walkable polygons' edges as line segments (x, y, z of each end,
    // six floats a line) into `lines`, at most lines.size() / 6 of them;
    // how many were written (0 without a mesh). Allocates nothing.
    uint32_t GetMeshLines(std::span<float> lines) const;

private:
    static int32_t NearestPointDistance(const dtNavMeshQuery* query, const dtQueryFilter& filter,
                                        const float position[3], float outPoint[3], float* outDistance);
    // Runs the tile cache until every queued change is built, the tiles'
    // data from the tile pool.
    void DrainTileCache();
    // The tile pool for the primary mesh just built (kept when the one there
    // is large enough).
    void MakeTilePool();
    NavTileCacheHelpers Helpers();

    Tav3dInstance* m_connections = nullptr;
    dtQueryFilter m_filter;
    dtPolyRef m_corridor[64] = {};
    std::unique_ptr<InputGeom> m_geometry;
    NavBuildSettings m_settings;
    dtTileCache* m_tileCache = nullptr;
    dtNavMesh* m_navMesh = nullptr;
    dtNavMeshQuery* m_query = nullptr;
    dtTileCache* m_secondaryTileCache = nullptr;
    dtNavMesh* m_secondaryNavMesh = nullptr;
    dtNavMeshQuery* m_secondaryQuery = nullptr;
    std::unique_ptr<navbuild::LinearAllocator> m_allocator;
    std::unique_ptr<NavCopyCompressor> m_compressor;
    std::unique_ptr<navbuild::MeshProcess> m_meshProcess;
    // Outlives the meshes, which the destructor frees first.
    std::unique_ptr<NavTileDataPool> m_tilePool;
    std::vector<NavObstacleMesh*> m_obstacleMeshes;
    std::vector<NavObstacleBox> m_areaBoxes;
};
