/*
 * Builds Detour navigation meshes from the level's walkable geometry, keeps the main one in step
 * with obstacles, and answers path and nearest-point queries. Initialise gathers the geometry and
 * builds the secondary mesh; RebuildNavigation later builds the main one, and until then queries
 * on the main mesh return 0. Movable obstacles are queued in the tile cache and take effect when
 * it is drained, while static objects are merged into the input geometry and need their tiles
 * rebuilt. The current path finder, the current sink, the changed flag and the pool used for tile
 * builds are shared through file-level variables.
 */
#include "Pathfinder.h"

#include "AI/NavPathQueryResult.h"
#include "InputGeom.h"
#include "NavConfigFile.h"
#include "NavTileCacheHelpers.h"
#include "NavTileDataPool.h"

#include "Tav3dDatabase.h"
#include "Tav3dInstance.h"
#include "TavMemory.h"
#include "TavString.h"

#include <DetourAlloc.h>
#include <DetourCommon.h>
#include <DetourNavMesh.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <utility>

namespace pp = platform::physics;

namespace pathfinder_internal {

TavMemoryId s_pathfinderMemory("Pathfinder");
TavMemoryId s_detourMemory("Detour");

// Neither this pointer nor the sink below is owned; the destructor clears whichever still points
// at the dying path finder.
Pathfinder* s_current = nullptr;
NavObstacleSink* s_currentSink = nullptr;
bool s_navigationChanged = false;
// The pool the tile cache's builds take Detour's blocks from while a path
// finder brings its mesh up to date (null otherwise).
NavTileDataPool* s_tileBuildPool = nullptr;

// The most polygons findPath may write, so m_corridor must hold at least this many. A longer route
// is cut off here and handled as one that stops short of its goal.
constexpr int32_t kMaxCorridor = 64;
constexpr size_t kScratchBytes = 32000;

// Detour's blocks hold 64-bit members: they take the engine's 16-byte
// minimum alignment. A tile built while the mesh is brought up to date takes
// its data from the path finder's tile pool while it has room; every block
// goes back where it came from, whenever Detour frees it.
void* DetourAlloc(size_t size, dtAllocHint)
{
    // A pool that is full or has no fitting class answers null, and the request falls through to
    // the heap.
    if (s_tileBuildPool)
        if (void* block = s_tileBuildPool->Allocate(size))
            return block;
    return TavMemory::Allocate(TavHeap::GetDefaultVirtualHeap(), &s_detourMemory, size, 16, 1, __FILE__, __func__,
                               __LINE__);
}

void DetourFree(void* pointer)
{
    if (!pointer)
        return;
    // The owner is looked up by address and not taken from s_tileBuildPool, because Detour may
    // free a pooled block when no build scope is active.
    if (NavTileDataPool* pool = NavTileDataPool::FindOwner(pointer)) {
        pool->Free(pointer);
        return;
    }
    TavMemory::Free(TavHeap::GetDefaultVirtualHeap(), &s_detourMemory, pointer);
}

// Routes Detour's blocks to a pool for a scope.
class TileBuildScope {
public:
    // Remembers the previous pool and puts it back at the end, so scopes can nest and early
    // returns restore it.
    explicit TileBuildScope(NavTileDataPool* pool) : m_previous(s_tileBuildPool) { s_tileBuildPool = pool; }
    ~TileBuildScope() { s_tileBuildPool = m_previous; }
    TileBuildScope(const TileBuildScope&) = delete;
    TileBuildScope& operator=(const TileBuildScope&) = delete;

private:
    NavTileDataPool* m_previous;
};

// The crossing of the ground-plane lines a0-a1 and b0-b1: false when they
// are parallel; t along a, u along b.
bool IntersectLinesXZ(const float* a0, const float* a1, const float* b0, const float* b1, float out[3], float& t,
                      float& u)
{
    const float ax = a1[0] - a0[0];
    const float az = a1[2] - a0[2];
    const float bx = b1[0] - b0[0];
    const float bz = b1[2] - b0[2];
    // Zero also when either segment has no length. Nearly parallel lines pass and give very large
    // t and u, so callers need limits of their own.
    const float d = ax * bz - az * bx;
    if (d == 0.0f)
        return false;
    const float cx = b0[0] - a0[0];
    const float cz = b0[2] - a0[2];
    // Values above 1 lie beyond a1 or b1. For a from (0,0) to (2,0) and b from (3,3) to (3,1) in x
    // and z, d is -4, t and u are both 1.5, and the lines meet at (3,0).
    t = (cx * bz - cz * bx) / d;
    u = (cx * az - cz * ax) / d;
    out[0] = a0[0] + ax * t;
    // The height is carried on along line a alone; the heights of b play no part.
    out[1] = a0[1] + (a1[1] - a0[1]) * t;
    out[2] = a0[2] + az * t;
    return true;
}

float DistanceSquared(const float* a, const float* b)
{
    const float x = a[0] - b[0];
    const float y = a[1] - b[1];
    const float z = a[2] - b[2];
    return x * x + y * y + z * z;
}

float HorizontalDistanceSquared(const float* a, const float* b)
{
    const float x = a[0] - b[0];
    const float z = a[2] - b[2];
    return x * x + z * z;
}

} // namespace pathfinder_internal

using namespace pathfinder_internal;
using navbuild::LinearAllocator;
using navbuild::MeshProcess;

Pathfinder::Pathfinder() : m_geometry(std::make_unique<InputGeom>())
{
    // The hooks are global to Detour and must be set before it allocates anything, since
    // DetourFree has to recognise the blocks it is given.
    dtAllocSetCustom(DetourAlloc, DetourFree);
    // Detour passes a polygon when it shares at least one include flag, so a polygon with no flags
    // stays closed even with all bits set here.
    m_filter.setIncludeFlags(0xFFFF);
    m_filter.setExcludeFlags(0);
    m_filter.setAreaCost(0, 1.0f);
    // Ten metres in area 1 cost as much as one metre in area 0, so paths prefer to run through
    // area 1.
    m_filter.setAreaCost(1, 0.1f);
}

Pathfinder::~Pathfinder()
{
    if (s_current == this)
        s_current = nullptr;
    if (s_currentSink == this)
        s_currentSink = nullptr;
    // Members are destroyed after this body, so the meshes and caches hand their blocks back while
    // m_tilePool is still alive; its destructor stops fatally on blocks still in use.
    dtFreeNavMeshQuery(m_query);
    dtFreeNavMeshQuery(m_secondaryQuery);
    dtFreeTileCache(m_tileCache);
    dtFreeTileCache(m_secondaryTileCache);
    dtFreeNavMesh(m_navMesh);
    dtFreeNavMesh(m_secondaryNavMesh);
    delete m_connections;
}

Pathfinder* Pathfinder::GetCurrent()
{
    return s_current;
}

// The sink moves along as long as it is the current path finder, or both are null. A sink
// installed separately stays in place.
void Pathfinder::SetCurrent(Pathfinder* pathfinder)
{
    if (s_currentSink == s_current)
        s_currentSink = pathfinder;
    s_current = pathfinder;
}

NavObstacleSink* NavObstacleSink::GetCurrent()
{
    return s_currentSink;
}

void NavObstacleSink::SetCurrent(NavObstacleSink* sink)
{
    s_currentSink = sink;
}

void Pathfinder::MarkNavigationChanged()
{
    // One flag for the whole process, not one per path finder; it stays set until
    // ClearNavigationChanged.
    s_navigationChanged = true;
}

bool Pathfinder::IsNavigationChanged()
{
    return s_navigationChanged;
}

void Pathfinder::ClearNavigationChanged()
{
    s_navigationChanged = false;
}

int32_t Pathfinder::LoadBuildParameters(const char* path, TavStringT* error)
{
    // Loading goes into a copy, so a failed load leaves the settings in use untouched.
    NavBuildSettings settings = m_settings;
    if (!NavConfigFile::Load(path, &settings, error))
        return 0;
    m_settings = settings;
    // Tile size counts cells: 48 cells of 0.3 m would make a tile 14.4 m wide. Tiles are square,
    // so the second side copies the first.
    m_settings.tileWorldSize[0] = m_settings.tileSize * m_settings.cellSize;
    m_settings.tileWorldSize[1] = m_settings.tileWorldSize[0];
    return 1;
}

NavTileCacheHelpers Pathfinder::Helpers()
{
    // Made on first use and kept; the allocator stands for all three. The result holds plain
    // pointers to objects this path finder owns, and both mesh builds are given the same ones.
    if (!m_allocator) {
        m_allocator = std::make_unique<LinearAllocator>(kScratchBytes);
        m_compressor = std::make_unique<NavCopyCompressor>();
        m_meshProcess = std::make_unique<MeshProcess>();
    }
    return {m_allocator.get(), m_compressor.get(), m_meshProcess.get()};
}

int32_t Pathfinder::Initialise(Tav3dDatabase& environment, const char* configPath, const pp::Scene* scene,
                               TavStringT* error)
{
    // Goes first because the connection steps further down need the agent radius from the
    // settings.
    if (!LoadBuildParameters(configPath, error))
        return 0;
    Tav3dScene* walkable = environment.FindScene("NAVIGATION");
    Tav3dScene* connections = environment.FindScene("CONNECTIONS");
    if (!walkable || !connections) {
        if (error)
            error->AssignCString(!walkable ? "the environment has no NAVIGATION scene"
                                           : "the environment has no CONNECTIONS scene");
        return 0;
    }
    InputGeom combined;
    {
        Tav3dInstance navigation(&s_pathfinderMemory, walkable, 0);
        // The world matrices read in the loop are filled in by this call.
        navigation.UpdateSubInstanceTransforms();
        for (size_t c = 0; c < walkable->children.size(); ++c) {
            const Tav3dSubInstance& child = navigation.children[c];
            InputGeom piece;
            // One unusable node fails the whole set-up, before any geometry of this path finder
            // has been replaced.
            if (!child.scene || !child.scene->mesh || !piece.loadMesh(nullptr, child.scene->mesh)) {
                if (error)
                    error->AssignCString("a NAVIGATION node has no usable mesh");
                return 0;
            }
            // Pieces are placed by the translation row of the node's world matrix; the rest of the
            // matrix is not passed on.
            combined.merge(piece, child.worldMatrix.rows[3], nullptr);
        }
    }
    // A repeated set-up replaces the earlier instance. Unlike the navigation instance above, this
    // one is kept as a member and freed in the destructor.
    delete m_connections;
    m_connections = new Tav3dInstance(&s_pathfinderMemory, connections, 0);
    m_connections->UpdateSubInstanceTransforms();
    for (size_t c = 0; c < connections->children.size(); ++c)
        combined.loadSteps(nullptr, m_connections, &m_connections->children[c], m_settings.agentRadius, scene);
    // Passes m_settings to a function that assigns it to itself, which is harmless.
    return InitialiseFromGeometry(combined, m_settings);
}

int32_t Pathfinder::InitialiseFromGeometry(const InputGeom& geometry, const NavBuildSettings& settings)
{
    *m_geometry = geometry;
    // The tile size in metres is derived again here, because callers may come with settings that
    // did not go through LoadBuildParameters.
    m_settings = settings;
    m_settings.tileWorldSize[0] = m_settings.tileSize * m_settings.cellSize;
    m_settings.tileWorldSize[1] = m_settings.tileWorldSize[0];
    if (!m_query)
        m_query = dtAllocNavMeshQuery();
    if (!m_secondaryQuery)
        m_secondaryQuery = dtAllocNavMeshQuery();
    if (!m_query || !m_secondaryQuery)
        return 0;
    // The secondary build gets its own copy of the settings and no area boxes, so m_settings stays
    // as given for the main build and area marks of static objects do not reach this mesh.
    NavBuildSettings secondarySettings = m_settings;
    return NavMeshGenerator::buildTiledNavigation(*m_geometry, secondarySettings, &m_secondaryTileCache,
                                                  &m_secondaryNavMesh, *m_secondaryQuery, Helpers(), {});
}

int32_t Pathfinder::RebuildNavigation()
{
    // The query object is made in InitialiseFromGeometry, so its absence means that there is no
    // geometry to build from yet.
    if (!m_query)
        return 0;
    const int32_t built = NavMeshGenerator::buildTiledNavigation(*m_geometry, m_settings, &m_tileCache, &m_navMesh,
                                                                 *m_query, Helpers(), m_areaBoxes);
    // MakeTilePool reads the new mesh, so it must not run after a failed build.
    if (built)
        MakeTilePool();
    return built;
}

void Pathfinder::MakeTilePool()
{
    size_t tiles = 0;
    size_t largest = 0;
    const dtNavMesh& mesh = *m_navMesh;
    for (int32_t t = 0; t < mesh.getMaxTiles(); ++t) {
        const dtMeshTile* tile = mesh.getTile(t);
        // Slots without a header hold no tile.
        if (!tile || !tile->header)
            continue;
        ++tiles;
        // The largest tile decides the block class; a negative size is taken as 0 before the cast,
        // which would turn it into a huge number.
        largest = std::max(largest, static_cast<size_t>(std::max(tile->dataSize, 0)));
    }
    const size_t capacity = NavTileDataPool::CapacityFor(tiles, largest);
    // The old mesh went with the build, and its blocks with it.
    if (m_tilePool && (m_tilePool->GetCapacity() >= capacity || m_tilePool->GetBlocksInUse() != 0))
        return;
    // Emptied before the new pool is made, so two arenas never exist side by side.
    m_tilePool.reset();
    m_tilePool = std::make_unique<NavTileDataPool>(capacity);
}

void Pathfinder::RebuildTiles(int32_t minX, int32_t maxX, int32_t minY, int32_t maxY)
{
    if (!m_navMesh || !m_tileCache)
        return;
    // Mind the order: this method takes both X limits and then both Y limits, the builder takes
    // the two minimums and then the two maximums.
    NavMeshGenerator::buildTileLayers(minX, minY, maxX, maxY, *m_navMesh, *m_tileCache, *m_geometry, m_settings,
                                      m_areaBoxes);
}

int32_t Pathfinder::FindNearestPolyAndPath(const float start[3], const float end[3], const float facing[3],
                                           NavPathQueryResult& result, uint32_t flags)
{
    // Cleared before the first return, so a failed query leaves no points and a failure status
    // rather than the previous path.
    result.pointCount = 0;
    result.status = DT_FAILURE;
    result.length = 0.0f;
    result.squaredLength = 0.0f;
    result.startPolygon = 0;
    result.endPolygon = 0;
    dtVcopy(result.facing, facing);
    if (!m_navMesh || !m_query)
        return 0;
    // Detour takes half sizes, so polygons are searched in a box 10 m wide, 20 m high and 10 m
    // deep around each point.
    const float extents[3] = {5.0f, 10.0f, 5.0f};
    dtPolyRef startRef = 0;
    dtPolyRef endRef = 0;
    // A miss is not checked here: the reference stays 0, and findPath then fails on it.
    m_query->findNearestPoly(start, extents, &m_filter, &startRef, result.start);
    m_query->findNearestPoly(end, extents, &m_filter, &endRef, result.end);
    result.startPolygon = startRef;
    result.endPolygon = endRef;

    int corridor = 0;
    const dtStatus status =
        m_query->findPath(startRef, endRef, result.start, result.end, &m_filter, m_corridor, &corridor, kMaxCorridor);
    // A partial result is accepted too: the character then goes as far as the corridor reaches.
    if (!(status & (DT_SUCCESS | DT_PARTIAL_RESULT)) || corridor <= 0)
        return 0;
    // The corridor stops short of the goal, so the end is moved to the nearest point of its last
    // polygon. The straight path then ends inside the corridor it is given.
    if (m_corridor[corridor - 1] != endRef) {
        float closest[3];
        if (dtStatusSucceed(m_query->closestPointOnPoly(m_corridor[corridor - 1], result.end, closest, nullptr)))
            dtVcopy(result.end, closest);
    }

    int count = 0;
    // With options 0 Detour returns corners, not a point for each polygon border crossed, and
    // stops at kMaxPoints.
    m_query->findStraightPath(result.start, result.end, m_corridor, corridor, &result.points[0][0], result.pointFlags,
                              result.polygons, &count, NavPathQueryResult::kMaxPoints, 0);
    result.status = status;
    for (int i = 0; i < count; ++i) {
        unsigned short polyFlags = 0;
        // Detour gives the end point polygon 0, so its flags stay 0.
        if (result.polygons[i])
            m_navMesh->getPolyFlags(result.polygons[i], &polyFlags);
        result.polygonFlags[i] = polyFlags;
    }

    // Done before the length checks below, which have to measure the path that will be walked.
    count = MergeCloseCorners(result, count);

    // A short move between two points off the mesh: straight from the
    // requested start to the requested end, at the mesh's heights.
    if (flags & kShortOffMeshMove) {
        // Takes x and z from the request and the height from the mesh, so the distances to
        // result.start and result.end below are purely horizontal.
        const float s[3] = {start[0], result.start[1], start[2]};
        const float e[3] = {end[0], result.end[1], end[2]};
        float sumSquares = 0.0f;
        // Adds squared leg lengths, not the square of the whole: legs of 1 m and 1 m give 2.0 and
        // pass the limit of 2.25, legs of 1 m and 1.2 m give 2.44 and do not.
        for (int k = 0; k + 1 < count; ++k)
            sumSquares += DistanceSquared(result.points[k], result.points[k + 1]);
        // A squared distance, equal to about 0.00006 m: closer than that, a point counts as being
        // on the mesh.
        const float tiny = 1.0f / static_cast<float>(1 << 28);
        if (DistanceSquared(s, result.start) >= tiny && DistanceSquared(e, result.end) >= tiny &&
            HorizontalDistanceSquared(start, end) <= 4.0f && (count < 2 || sumSquares <= 2.25f) &&
            !CrossesObstacle(s, e)) {
            dtVcopy(result.points[0], s);
            dtVcopy(result.points[1], e);
            result.pointFlags[0] = NavPathQueryResult::kPointStart;
            result.pointFlags[1] = NavPathQueryResult::kPointEnd;
            // Copies from the old last point, so it has to happen while count still has its old
            // value.
            result.polygonFlags[1] = result.polygonFlags[count > 0 ? count - 1 : 0];
            result.polygons[1] = result.polygons[count > 0 ? count - 1 : 0];
            dtVcopy(result.start, s);
            dtVcopy(result.end, e);
            // The path ends at the end point: nothing stale stays behind it.
            count = 2;
        }
    }

    // End exactly at the destination when it lies just beside the path's
    // end on about the same level. Not when the last leg there would run
    // into an object standing in the way (a destination on or inside a
    // placed object): the path then ends beside the object, at the nearest
    // point the character can stand.
    if ((flags & kEndAtDestination) && count > 0 && count <= 63 &&
        HorizontalDistanceSquared(end, result.end) > 0.01f && std::fabs(end[1] - result.end[1]) < 1.0f) {
        // After a short move off the mesh the end keeps the mesh's height; otherwise it takes the
        // requested one, less than 1 m away.
        const float y = (flags & kShortOffMeshMove) ? result.end[1] : end[1];
        const float destination[3] = {end[0], y, end[2]};
        // The last leg starts at the corner before the end. With a single point there is no such
        // corner, and the leg starts at the point itself.
        const float* from = count >= 2 ? result.points[count - 2] : result.points[0];
        if (!CrossesObstacle(from, destination)) {
            // Replaces the last point instead of adding one, so count, flags and polygons still
            // fit together.
            dtVcopy(result.points[count - 1], destination);
            dtVcopy(result.end, destination);
        }
    }

    // The real length along the path, so that distance thresholds measure
    // metres walked.
    float length = 0.0f;
    // Legs of 5 m and 6 m give a length of 11 and a squared length of 121, which is not the sum of
    // the squared legs.
    for (int k = 0; k + 1 < count; ++k)
        length += std::sqrt(DistanceSquared(result.points[k], result.points[k + 1]));
    result.pointCount = count;
    result.length = length;
    result.squaredLength = length * length;
    return 1;
}

bool Pathfinder::CrossesObstacle(const float a[3], const float b[3]) const
{
    if (!m_tileCache)
        return false;
    // The walked band reaches from the lower of the two foot heights to the agent's height above
    // the higher one.
    const float low = std::min(a[1], b[1]);
    const float high = std::max(a[1], b[1]) + m_settings.agentHeight;
    const float d[2] = {b[0] - a[0], b[2] - a[2]};
    for (int i = 0; i < m_tileCache->getObstacleCount(); ++i) {
        const dtTileCacheObstacle* obstacle = m_tileCache->getObstacle(i);
        // Skips empty slots and obstacles being removed. One still being processed counts, so an
        // obstacle blocks the way before its tiles are rebuilt.
        if (obstacle->state != DT_OBSTACLE_PROCESSED && obstacle->state != DT_OBSTACLE_PROCESSING)
            continue;
        float bmin[3];
        float bmax[3];
        m_tileCache->getObstacleBounds(obstacle, bmin, bmax);
        // Only what stands where the character walks, not what hangs over
        // its head or lies below its floor; nor what lies so flat on the
        // floor that a walk steps onto it.
        if (bmax[1] < low - m_settings.cellHeight || bmin[1] > high || bmax[1] - bmin[1] < kStepOntoHeight)
            continue;
        if (obstacle->type == DT_OBSTACLE_CYLINDER) {
            // The object's own round: the obstacle was widened by the
            // character's radius.
            const float radius = obstacle->cylinder.radius - m_settings.agentRadius;
            // Nothing is left of an obstacle no wider than the agent's own radius, so it does not
            // block.
            if (radius <= 0.0f)
                continue;
            const float* c = obstacle->cylinder.pos;
            const float length2 = d[0] * d[0] + d[1] * d[1];
            // Finds the point of the segment nearest to the centre. A segment without length is
            // tested as its start point, and the clamp keeps the nearest point between both ends.
            float t = length2 > 0.0f ? ((c[0] - a[0]) * d[0] + (c[2] - a[2]) * d[1]) / length2 : 0.0f;
            t = std::clamp(t, 0.0f, 1.0f);
            const float ex = a[0] + t * d[0] - c[0];
            const float ez = a[2] + t * d[1] - c[2];
            // Strictly less, so a path that just touches the round is not blocked.
            if (ex * ex + ez * ez < radius * radius)
                return true;
            continue;
        }
        // A box: the object's own bounds inside the widened ones, clipped
        // against the segment in the ground plane.
        const float lo[2] = {bmin[0] + m_settings.agentRadius, bmin[2] + m_settings.agentRadius};
        const float hi[2] = {bmax[0] - m_settings.agentRadius, bmax[2] - m_settings.agentRadius};
        const float p[2] = {a[0], a[2]};
        // The part of the segment still inside the box, narrowed axis by axis. From x 0 to 10
        // through a box from x 4 to 6, it becomes 0.4 to 0.6.
        float t0 = 0.0f;
        float t1 = 1.0f;
        bool apart = lo[0] >= hi[0] || lo[1] >= hi[1];
        for (int k = 0; k < 2 && !apart; ++k) {
            // Along this axis the segment does not move, so there is nothing to divide by: it
            // either lies between the two sides or misses the box.
            if (std::fabs(d[k]) < 1.0e-6f) {
                apart = p[k] <= lo[k] || p[k] >= hi[k];
                continue;
            }
            float enter = (lo[k] - p[k]) / d[k];
            float leave = (hi[k] - p[k]) / d[k];
            // A segment running towards smaller values meets the high side first.
            if (enter > leave)
                std::swap(enter, leave);
            t0 = std::max(t0, enter);
            t1 = std::min(t1, leave);
            // An empty or single-point overlap counts as a miss, so grazing an edge does not
            // block.
            apart = t1 <= t0;
        }
        if (!apart)
            return true;
    }
    return false;
}

int32_t Pathfinder::MergeCloseCorners(NavPathQueryResult& result, int32_t count)
{
    // Corner merging: two corners less than 1.5 m apart whose neighbouring
    // segments meet just beyond them become one corner at the meeting point.
    // Points, their flags and their polygons move together.
    for (int32_t i = 1; i < count - 2;) {
        // Points at off-mesh connections must be reached exactly, so they are never merged.
        const uint8_t off = NavPathQueryResult::kPointOffMesh;
        if ((result.pointFlags[i] & off) || (result.pointFlags[i + 1] & off) ||
            !(DistanceSquared(result.points[i], result.points[i + 1]) < 2.25f)) {
            ++i;
            continue;
        }
        float meet[3];
        float t = 0.0f;
        float u = 0.0f;
        // Both legs are extended towards each other, the second one backwards. With t and u
        // between 1 and 2.5 they meet beyond both corners but not far off: corners (2,0) and
        // (3,1), reached from (0,0) and (3,3), become (3,0).
        if (!IntersectLinesXZ(result.points[i - 1], result.points[i], result.points[i + 2], result.points[i + 1], meet,
                              t, u) ||
            !(t > 1.0f && t < 2.5f && u > 1.0f && u < 2.5f)) {
            ++i;
            continue;
        }
        // The index is not advanced, so the merged corner is tested again with its new neighbour.
        // It keeps the polygon of the first corner and the flags of both.
        dtVcopy(result.points[i], meet);
        result.pointFlags[i] |= result.pointFlags[i + 1];
        result.polygonFlags[i] |= result.polygonFlags[i + 1];
        // With 5 points and i = 1, points 3 and 4 move down to 2 and 3. The loop bound keeps i + 2
        // within the path, so the first and last points are never merged away.
        const int32_t moved = count - (i + 2);
        std::memmove(result.points[i + 1], result.points[i + 2], sizeof(float) * 3 * static_cast<size_t>(moved));
        std::memmove(&result.pointFlags[i + 1], &result.pointFlags[i + 2], static_cast<size_t>(moved));
        std::memmove(&result.polygonFlags[i + 1], &result.polygonFlags[i + 2], sizeof(uint16_t) * static_cast<size_t>(moved));
        std::memmove(&result.polygons[i + 1], &result.polygons[i + 2], sizeof(uint32_t) * static_cast<size_t>(moved));
        --count;
    }

    return count;
}

int32_t Pathfinder::FindNearestPoly(const float position[3], float outPoint[3]) const
{
    if (!m_navMesh || !m_query)
        return 0;
    const float extents[3] = {5.0f, 10.0f, 5.0f};
    dtPolyRef ref = 0;
    float nearest[3];
    const dtStatus status = m_query->findNearestPoly(position, extents, &m_filter, &ref, nearest);
    // Detour reports success with reference 0 when the box holds no polygon, so both are checked.
    // outPoint is left as it was on failure.
    if (!(status & DT_SUCCESS) || !ref)
        return 0;
    dtVcopy(outPoint, nearest);
    return 1;
}

int32_t Pathfinder::NearestPointDistance(const dtNavMeshQuery* query, const dtQueryFilter& filter,
                                         const float position[3], float outPoint[3], float* outDistance)
{
    *outDistance = 0.0f;
    // A query that has not been bound to a mesh by a build cannot be asked.
    if (!query || !query->getAttachedNavMesh())
        return 0;
    // Narrower than the box for paths: 4 m by 4 m on the ground, still 20 m high.
    const float extents[3] = {2.0f, 10.0f, 2.0f};
    dtPolyRef ref = 0;
    float nearest[3];
    if (!(query->findNearestPoly(position, extents, &filter, &ref, nearest) & DT_SUCCESS) || !ref)
        return 0;
    float hit[3];
    float normal[3];
    float distance = 0.0f;
    // Measured from the snapped point, not from the given position, and limited to 5 m: with no
    // wall nearer, the distance is 5.
    if (!(query->findDistanceToWall(ref, nearest, 5.0f, &filter, &distance, hit, normal) & DT_SUCCESS))
        return 0;
    if (outPoint)
        dtVcopy(outPoint, nearest);
    *outDistance = distance;
    return 1;
}

int32_t Pathfinder::GetNearestPointDistance(const float position[3], float outPoint[3], float* outDistance) const
{
    // Without a mesh a null query is passed on, which yields 0 and a distance of 0.
    return NearestPointDistance(m_navMesh ? m_query : nullptr, m_filter, position, outPoint, outDistance);
}

int32_t Pathfinder::GetNearestPointDistanceSecondary(const float position[3], float outPoint[3],
                                                     float* outDistance) const
{
    return NearestPointDistance(m_secondaryNavMesh ? m_secondaryQuery : nullptr, m_filter, position, outPoint,
                                outDistance);
}

void Pathfinder::GetTileCoordinates(float x, float z, int32_t* outTileX, int32_t* outTileY) const
{
    // The outputs are left alone here, so callers should preset them, for instance with the -1
    // that NavObstacleMesh uses.
    if (!m_navMesh || !m_tileCache || m_settings.tileWorldSize[0] <= 0.0f)
        return;
    *outTileX = static_cast<int32_t>((x - m_settings.boundsMin[0]) / m_settings.tileWorldSize[0]);
    *outTileY = static_cast<int32_t>((z - m_settings.boundsMin[2]) / m_settings.tileWorldSize[0]);
}

void Pathfinder::DrainTileCache()
{
    if (!m_tileCache || !m_navMesh)
        return;
    // While this lives, Detour's allocations try the tile pool first; the pool may still be null,
    // and then they go to the heap.
    const TileBuildScope pooled(m_tilePool.get());
    // One tile is built per update; a change touches at most a handful.
    for (int i = 0; i < 4096; ++i) {
        bool upToDate = false;
        // No time passes for the cache, as the step is 0. If the loop limit is reached, the
        // remaining work stays queued for the next call.
        m_tileCache->update(0.0f, m_navMesh, &upToDate);
        if (upToDate)
            return;
    }
}

void Pathfinder::UpdateTileCache()
{
    // Applies what obstacle calls without the immediate argument have queued.
    DrainTileCache();
}

dtObstacleRef Pathfinder::AddBoxObstacle(const float position[3], float sizeX, float sizeY, float sizeZ,
                                         int32_t immediate)
{
    if (!m_tileCache || !m_navMesh)
        return 0;
    // The position is the box's centre. Only the ground sides grow by the agent's radius, since
    // the character's centre must stay that far away: a 2 m side with a radius of 0.4 m gives a
    // half size of 1.4. CrossesObstacle takes the radius off again.
    const float hx = sizeX * 0.5f + m_settings.agentRadius;
    const float hz = sizeZ * 0.5f + m_settings.agentRadius;
    const float hy = sizeY * 0.5f;
    const float bmin[3] = {position[0] - hx, position[1] - hy, position[2] - hz};
    const float bmax[3] = {position[0] + hx, position[1] + hy, position[2] + hz};
    dtObstacleRef reference = 0;
    // Detour refuses when its obstacle slots or its request queue are full; 0 then stands for no
    // obstacle.
    if (dtStatusFailed(m_tileCache->addBoxObstacle(bmin, bmax, &reference)))
        return 0;
    if (immediate)
        DrainTileCache();
    return reference;
}

dtObstacleRef Pathfinder::AddObstacle(const float position[3], float height, float radius, int32_t immediate)
{
    if (!m_tileCache || !m_navMesh)
        return 0;
    // Detour's cylinder stands on its base point.
    const float base[3] = {position[0], position[1] - height * 0.5f, position[2]};
    // The caller gives the centre: at height 1 with a 2 m tall cylinder, the base is at 0.
    dtObstacleRef reference = 0;
    if (dtStatusFailed(m_tileCache->addObstacle(base, radius + m_settings.agentRadius, height, &reference)))
        return 0;
    if (immediate)
        DrainTileCache();
    return reference;
}

int32_t Pathfinder::RemoveObstacle(dtObstacleRef reference, int32_t immediate)
{
    // Reference 0 is what a failed add returns, so removing it succeeds without doing anything.
    if (!reference)
        return 1;
    if (!m_tileCache || dtStatusFailed(m_tileCache->removeObstacle(reference)))
        return 0;
    if (immediate)
        DrainTileCache();
    return 1;
}

int32_t Pathfinder::BuildObstacleMesh(std::span<const PlacedBox> boxes, const uint8_t* area, NavObstacleMesh& record)
{
    // Forgets the ranges of an earlier merge, so an object merged before has to go through
    // RemoveInputMesh first.
    record = NavObstacleMesh{};
    // The record's address is kept, because later removals shift its ranges. The caller must
    // neither move nor destroy it before RemoveInputMesh, even when no box was merged.
    if (std::find(m_obstacleMeshes.begin(), m_obstacleMeshes.end(), &record) == m_obstacleMeshes.end())
        m_obstacleMeshes.push_back(&record);
    int32_t merged = 0;
    const float minHalf[3] = {m_settings.cellSize, m_settings.cellHeight, m_settings.cellSize};
    for (const PlacedBox& box : boxes) {
        float lo[3];
        float hi[3];
        CollisionQueries::PlacedBoxBounds(box, minHalf, lo, hi);
        const float size[3] = {hi[0] - lo[0], hi[1] - lo[1], hi[2] - lo[2]};
        // Written as a negated test so that a size that is not a number is skipped as well.
        if (!(size[0] > 0.0f && size[1] > 0.0f && size[2] > 0.0f))
            continue;
        const float matrix[4][4] = {{1, 0, 0, 0},
                                    {0, 1, 0, 0},
                                    {0, 0, 1, 0},
                                    {lo[0] + size[0] * 0.5f, lo[1] + size[1] * 0.5f, lo[2] + size[2] * 0.5f, 1}};
        InputGeom piece;
        if (!piece.createFromBoundingBox(matrix, size))
            continue;
        if (area) {
            NavObstacleBox areaBox;
            // The area box is one cell larger on each side than the object. It is stored for later
            // builds; nothing is rebuilt here.
            for (int k = 0; k < 3; ++k) {
                areaBox.bmin[k] = lo[k] - m_settings.cellSize;
                areaBox.bmax[k] = hi[k] + m_settings.cellSize;
            }
            areaBox.area = *area;
            m_areaBoxes.push_back(areaBox);
        }
        NavMeshRange range;
        const float zero[3] = {};
        if (!m_geometry->merge(piece, zero, &range))
            continue;
        // One record spans every box merged for the object.
        if (record.firstVertex < 0) {
            // The first box sets the start and each later one moves the end: vertices 100 to 107
            // and then 108 to 115 are recorded as 100 to 115. This relies on merges being appended
            // one after another.
            record.firstVertex = range.firstVertex;
            record.firstTriangle = range.firstTriangle;
        }
        record.lastVertex = range.lastVertex;
        record.lastTriangle = range.lastTriangle;
        ++merged;
    }
    return merged > 0 ? 1 : 0;
}

void Pathfinder::RemoveInputMesh(NavObstacleMesh& record)
{
    // An unregistered record is ignored, so calling this twice for one object removes its geometry
    // once.
    auto it = std::find(m_obstacleMeshes.begin(), m_obstacleMeshes.end(), &record);
    if (it == m_obstacleMeshes.end())
        return;
    if (record.firstTriangle >= 0 && record.firstVertex >= 0) {
        NavMeshRange range;
        range.firstVertex = record.firstVertex;
        range.lastVertex = record.lastVertex;
        range.firstTriangle = record.firstTriangle;
        range.lastTriangle = record.lastTriangle;
        m_geometry->remove(range);
        // Ranges include both ends, hence the + 1: triangles 10 to 21 are 12.
        const int32_t triangles = record.lastTriangle - record.firstTriangle + 1;
        const int32_t vertices = record.lastVertex - record.firstVertex + 1;
        for (NavObstacleMesh* other : m_obstacleMeshes) {
            if (other == &record)
                continue;
            // Geometry stored behind the removed part has moved down. After removing triangles 10
            // to 21, a record of 22 to 33 becomes 10 to 21; records in front keep their numbers.
            if (other->firstTriangle > record.lastTriangle) {
                other->firstTriangle -= triangles;
                other->lastTriangle -= triangles;
            }
            if (other->firstVertex > record.lastVertex) {
                other->firstVertex -= vertices;
                other->lastVertex -= vertices;
            }
        }
    }
    m_obstacleMeshes.erase(it);
    // Runs after the geometry is gone, so the rebuilt tiles no longer contain it. A record whose
    // tiles were never filled in still has -1, and no tile is rebuilt.
    if (record.tileMinX >= 0)
        RebuildTiles(record.tileMinX, record.tileMaxX, record.tileMinY, record.tileMaxY);
}

uint32_t Pathfinder::GetMeshLines(std::span<float> lines) const
{
    if (!m_navMesh)
        return 0;
    const dtNavMesh& mesh = *m_navMesh;
    // A line takes six floats, two points of three; a remainder too small for a whole line stays
    // unused.
    const size_t room = lines.size() / 6;
    uint32_t count = 0;
    for (int32_t t = 0; t < mesh.getMaxTiles(); ++t) {
        const dtMeshTile* tile = mesh.getTile(t);
        if (!tile || !tile->header)
            continue;
        for (int32_t p = 0; p < tile->header->polyCount; ++p) {
            const dtPoly& poly = tile->polys[p];
            // Connections between separate places are not surface polygons and have no outline to
            // draw.
            if (poly.getType() == DT_POLYTYPE_OFFMESH_CONNECTION)
                continue;
            for (uint32_t e = 0; e < poly.vertCount; ++e) {
                // An edge two polygons share is drawn once, by the first.
                const uint16_t neighbour = poly.neis[e];
                // Neighbour numbers start at 1 within the tile: for polygon 5, a neighbour value
                // of 3 means polygon 2, which has drawn the edge already. Edges to another tile
                // carry DT_EXT_LINK and are not skipped.
                if (neighbour != 0 && !(neighbour & DT_EXT_LINK) && neighbour - 1 < p)
                    continue;
                // A full span ends the walk early, so a result equal to the room may mean that
                // lines were left out.
                if (count >= room)
                    return count;
                const float* a = &tile->verts[poly.verts[e] * 3];
                // The remainder leads the last edge back to the first vertex.
                const float* b = &tile->verts[poly.verts[(e + 1) % poly.vertCount] * 3];
                float* out = lines.data() + static_cast<size_t>(count) * 6;
                std::copy(a, a + 3, out);
                std::copy(b, b + 3, out + 3);
                ++count;
            }
        }
    }
    return count;
}
