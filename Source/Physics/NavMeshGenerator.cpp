/*
 * Builds a tiled navigation mesh from triangle geometry and rebuilds rectangles of it with a given
 * obstacle list. For a grid cell, rasterizeTileLayers voxelises the nearby triangles, applies the
 * obstacle boxes and packs the walkable layers as tile cache data, which the cache then turns into
 * mesh tiles. Both build functions work in that order and end by linking off-mesh connections that
 * land beyond the tiles Detour joins itself. Layer data passes from the scratch object to the out
 * array to the tile cache, and whoever holds it when a step fails frees it.
 */
#include "NavMeshGenerator.h"

#include "InputGeom.h"

#include <DetourAlloc.h>
#include <DetourCommon.h>
#include <DetourNavMesh.h>
#include <DetourNavMeshQuery.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

namespace {

// Every Recast object of one tile's rasterisation, freed however the
// rasterisation ends.
struct TileScratch {
    rcHeightfield* solid = nullptr;
    std::unique_ptr<unsigned char[]> triangleAreas;
    rcCompactHeightfield* compact = nullptr;
    rcHeightfieldLayerSet* layers = nullptr;
    // Layers are collected here and not in the caller's array, so a failure at layer 3 frees
    // layers 0 to 2 and the caller's array stays untouched.
    NavTileLayer made[NavMeshGenerator::kMaxLayersPerTile] = {};
    int32_t madeCount = 0;

    // Early returns leave some members null; the Recast free functions accept that.
    ~TileScratch()
    {
        rcFreeHeightField(solid);
        rcFreeCompactHeightfield(compact);
        rcFreeHeightfieldLayerSet(layers);
        for (int32_t i = 0; i < madeCount; ++i)
            dtFree(made[i].data);
    }
};

// The tile rasterisation's own context: its log keeps nothing.
class SilentContext final : public rcContext {
public:
    // False switches off logging and timers, so what rasterizeTileLayers logs goes nowhere and its
    // return value is the only sign of failure.
    SilentContext() : rcContext(false) {}
};

// The text goes in as an argument and not as the format, so a percent sign in it is printed as it
// stands.
void Log(rcContext* context, const char* text)
{
    if (context)
        context->log(RC_LOG_ERROR, "%s", text);
}

dtMeshTile* MutableTile(const dtMeshTile* tile)
{
    // The navigation mesh hands out its tiles read-only, but it owns them as
    // ordinary memory: the linking below writes links Detour itself would
    // write if it knew of the far tile.
    return const_cast<dtMeshTile*>(tile);
}

// Takes the head of the tile's free list, or gives DT_NULL_LINK when the tile's fixed link array
// is used up. The link still holds old contents, so the caller must set every field.
uint32_t AllocLink(dtMeshTile* tile)
{
    if (tile->linksFreeList == DT_NULL_LINK)
        return DT_NULL_LINK;
    const uint32_t link = tile->linksFreeList;
    tile->linksFreeList = tile->links[link].next;
    return link;
}

// The ground polygon of `tile` nearest to `point` within the half extents,
// or 0.
dtPolyRef NearestPolyInTile(const dtNavMesh& mesh, const dtNavMeshQuery& query, const dtMeshTile* tile,
                            const float* point, const float* halfExtents, float* outNearest)
{
    // The base reference carries polygon index 0, so an index can be or-ed in. A reference into a
    // live tile is never 0, which leaves 0 free to mean none.
    const dtPolyRef base = mesh.getPolyRefBase(tile);
    dtPolyRef best = 0;
    float bestDistance = 0.0f;
    for (int i = 0; i < tile->header->polyCount; ++i) {
        const dtPoly& poly = tile->polys[i];
        // An off-mesh polygon is a segment of two vertices with no ground to land on.
        if (poly.getType() == DT_POLYTYPE_OFFMESH_CONNECTION)
            continue;
        const dtPolyRef ref = base | static_cast<dtPolyRef>(i);
        float closest[3];
        bool over = false;
        if (dtStatusFailed(query.closestPointOnPoly(ref, point, closest, &over)))
            continue;
        const float d[3] = {closest[0] - point[0], closest[1] - point[1], closest[2] - point[2]};
        // The test is on the closest point, not on the polygon's centre, so a large polygon counts
        // as soon as its near edge reaches into the box.
        if (std::fabs(d[0]) > halfExtents[0] || std::fabs(d[1]) > halfExtents[1] || std::fabs(d[2]) > halfExtents[2])
            continue;
        const float distance = d[0] * d[0] + d[1] * d[1] + d[2] * d[2];
        // On a tie the earlier polygon stays. outNearest is written only when a candidate wins, so
        // a return of 0 leaves it untouched.
        if (!best || distance < bestDistance) {
            best = ref;
            bestDistance = distance;
            dtVcopy(outNearest, closest);
        }
    }
    return best;
}

// For the links of an off-mesh polygon, edge names the end they belong to: 0 the start vertex, 1
// the end vertex.
bool HasEndLink(const dtMeshTile* tile, const dtPoly& poly)
{
    for (uint32_t k = poly.firstLink; k != DT_NULL_LINK; k = tile->links[k].next)
        if (tile->links[k].edge == 1)
            return true;
    return false;
}

// Removes, from every tile, the links into the tiles at `indices` that
// Detour does not remove itself when it replaces them (those from tiles
// further away than a neighbour: the cross-tile off-mesh links).
void UnlinkFrom(dtNavMesh& mesh, const std::vector<uint32_t>& indices)
{
    // Through the const reference the calls pick Detour's public read-only getTile; the overload
    // for a mutable mesh is private.
    const dtNavMesh& read = mesh;
    for (int t = 0; t < read.getMaxTiles(); ++t) {
        dtMeshTile* tile = MutableTile(read.getTile(t));
        if (!tile->header)
            continue;
        for (int p = 0; p < tile->header->polyCount; ++p) {
            dtPoly& poly = tile->polys[p];
            // slot points at the index that leads to the current link, either the polygon's
            // firstLink or the previous link's next, so the head needs no special case. After a
            // drop slot stays where it is, since it already names the following link.
            uint32_t* slot = &poly.firstLink;
            while (*slot != DT_NULL_LINK) {
                const uint32_t k = *slot;
                dtLink& link = tile->links[k];
                bool drop = false;
                // Only the tile's index in the mesh is compared, not its salt, so this has to run
                // while the indices still stand for the tiles about to be replaced.
                for (uint32_t index : indices)
                    drop = drop || mesh.decodePolyIdTile(link.ref) == index;
                // Links from a replaced tile into itself are kept, because they disappear with the
                // tile.
                if (drop && static_cast<uint32_t>(t) != mesh.decodePolyIdTile(link.ref)) {
                    *slot = link.next;
                    // Giving the link back to the tile's free list keeps repeated rebuilds from
                    // using up its links.
                    link.next = tile->linksFreeList;
                    tile->linksFreeList = k;
                } else {
                    slot = &link.next;
                }
            }
        }
    }
}

} // namespace

// The bytes are copied one for one, so any bound of at least bufferSize would do: 10 gives 10.5,
// cut to 10.
int NavCopyCompressor::maxCompressedSize(const int bufferSize)
{
    return static_cast<int>(static_cast<float>(bufferSize) * 1.05f);
}

// Stores the layer unchanged. On failure neither the target buffer nor compressedSize is written.
dtStatus NavCopyCompressor::compress(const unsigned char* buffer, const int bufferSize, unsigned char* compressed,
                                     const int maxCompressedSize, int* compressedSize)
{
    if (bufferSize > maxCompressedSize)
        return DT_FAILURE | DT_BUFFER_TOO_SMALL;
    std::memcpy(compressed, buffer, static_cast<size_t>(bufferSize));
    *compressedSize = bufferSize;
    return DT_SUCCESS;
}

// The counterpart of compress: compressedSize is also the size of the result, so that is what must
// fit into the buffer.
dtStatus NavCopyCompressor::decompress(const unsigned char* compressed, const int compressedSize,
                                       unsigned char* buffer, const int maxBufferSize, int* bufferSize)
{
    if (compressedSize > maxBufferSize)
        return DT_FAILURE | DT_BUFFER_TOO_SMALL;
    std::memcpy(buffer, compressed, static_cast<size_t>(compressedSize));
    *bufferSize = compressedSize;
    return DT_SUCCESS;
}

// Converts world units to cells. The full build and later rebuilds both take their configuration
// from here, which keeps their tiles alike as long as the settings are the same. Both cell sizes
// must be above 0.
rcConfig NavMeshGenerator::MakeConfig(const NavBuildSettings& settings, const InputGeom& geometry)
{
    rcConfig config;
    std::memset(&config, 0, sizeof(config));
    const float cs = settings.cellSize;
    const float ch = settings.cellHeight;
    config.cs = cs;
    config.ch = ch;
    config.walkableSlopeAngle = settings.walkableSlope;
    // Height and radius round up and climb rounds down, so rounding never makes the agent smaller
    // or more agile than it is. With cells 0.25 wide and 0.5 high, a height of 1.7 gives 4, a
    // climb of 0.9 gives 1 and a radius of 0.6 gives 3.
    config.walkableHeight = static_cast<int>(std::ceil(settings.agentHeight / ch));
    config.walkableClimb = static_cast<int>(std::floor(settings.agentClimb / ch));
    config.walkableRadius = static_cast<int>(std::ceil(settings.agentRadius / cs));
    config.maxEdgeLen = static_cast<int>(settings.edgeLength / cs);
    config.maxSimplificationError = settings.edgeError;
    // The setting is a side length in cells while Recast wants an area: 8 becomes 64.
    config.minRegionArea = static_cast<int>(settings.regionMinSize * settings.regionMinSize);
    config.mergeRegionArea = static_cast<int>(settings.regionMergeSize * settings.regionMergeSize);
    config.maxVertsPerPoly = 6;
    config.tileSize = static_cast<int>(settings.tileSize);
    // The border has to cover the erosion by the agent's radius, with 3 cells to spare: a radius
    // of 3 gives 6, and a tile of 48 cells is rasterised 60 wide.
    config.borderSize = config.walkableRadius + 3;
    config.width = config.tileSize + config.borderSize * 2;
    config.height = config.tileSize + config.borderSize * 2;
    // Below 0.9 cells the detail mesh would sample finer than the voxels
    // themselves: no detail sampling then.
    config.detailSampleDist = settings.detailSampleDistance < 0.9f ? 0.0f : cs * settings.detailSampleDistance;
    config.detailSampleMaxError = ch * settings.detailSampleError;
    // These are the bounds of the whole geometry; rasterizeTileLayers puts the tile's own in their
    // place.
    dtVcopy(config.bmin, geometry.getBoundsMin());
    dtVcopy(config.bmax, geometry.getBoundsMax());
    return config;
}

// Returns the number of layers written to out, 0 when there is nothing to build or -1 on failure.
// The caller then owns the data of those layers and must pass it on or free it with dtFree. The
// grid's y runs along the world's z.
int32_t NavMeshGenerator::rasterizeTileLayers(const InputGeom* geometry, const rcConfig& config, int32_t x,
                                              int32_t y, std::span<const NavObstacleBox> obstacles,
                                              NavTileLayer (&out)[kMaxLayersPerTile])
{
    SilentContext silent;
    rcContext* context = &silent;
    if (!geometry || !geometry->hasMesh() || geometry->getChunkyMesh().GetNodeCount() == 0) {
        Log(context, "buildTile: Input mesh is not specified.");
        return -1;
    }
    const NavInputMesh& mesh = geometry->getMesh();
    const ChunkyTriMesh& chunky = geometry->getChunkyMesh();

    rcConfig tile = config;
    const float tcs = static_cast<float>(config.tileSize) * config.cs;
    const float border = static_cast<float>(config.borderSize) * config.cs;
    const float* bmin = geometry->getBoundsMin();
    const float* bmax = geometry->getBoundsMax();
    // Tile 1 of a geometry starting at 0, with 48 cells of 0.25 and a border of 6 cells, spans 12
    // - 1.5 = 10.5 to 24 + 1.5 = 25.5. Neighbours overlap by their borders, so the filters and the
    // erosion see the ground beyond the tile's edge. The height range stays that of the whole
    // geometry.
    tile.bmin[0] = bmin[0] + static_cast<float>(x) * tcs - border;
    tile.bmin[1] = bmin[1];
    tile.bmin[2] = bmin[2] + static_cast<float>(y) * tcs - border;
    tile.bmax[0] = bmin[0] + static_cast<float>(x + 1) * tcs + border;
    tile.bmax[1] = bmax[1];
    tile.bmax[2] = bmin[2] + static_cast<float>(y + 1) * tcs + border;

    TileScratch scratch;
    scratch.solid = rcAllocHeightfield();
    if (!scratch.solid) {
        Log(context, "buildNavigation: Out of memory 'solid'.");
        return -1;
    }
    if (!rcCreateHeightfield(context, *scratch.solid, tile.width, tile.height, tile.bmin, tile.bmax, tile.cs,
                             tile.ch)) {
        Log(context, "buildNavigation: Could not create solid heightfield.");
        return -1;
    }
    // One buffer, sized for the largest chunk, serves all chunks in turn.
    const int32_t largestChunk = chunky.GetMaxTrianglesPerChunk();
    scratch.triangleAreas.reset(new (std::nothrow) unsigned char[static_cast<size_t>(largestChunk > 0 ? largestChunk : 1)]);
    if (!scratch.triangleAreas) {
        context->log(RC_LOG_ERROR, "buildNavigation: Out of memory 'm_triareas' (%d).", largestChunk);
        return -1;
    }

    // The chunk tree is searched in the ground plane, so the pair holds x and z.
    const float rectMin[2] = {tile.bmin[0], tile.bmin[2]};
    const float rectMax[2] = {tile.bmax[0], tile.bmax[2]};
    int32_t chunkIds[kMaxChunksPerTile];
    const int32_t chunkCount = chunky.FindOverlappingChunks(rectMin, rectMax, chunkIds, kMaxChunksPerTile);
    // No triangles near the tile is an ordinary empty result, not an error.
    if (chunkCount == 0)
        return 0;

    for (int32_t c = 0; c < chunkCount; ++c) {
        const ChunkyTriMeshNode& node = chunky.GetNodes()[static_cast<size_t>(chunkIds[c])];
        const int* triangles = &chunky.GetTriangles()[static_cast<size_t>(node.i) * 3];
        // Cleared for each chunk because rcMarkWalkableTriangles writes only the triangles that
        // are flat enough; a steep one would otherwise keep the mark left by the chunk before.
        std::memset(scratch.triangleAreas.get(), 0, static_cast<size_t>(node.n));
        rcMarkWalkableTriangles(context, tile.walkableSlopeAngle, mesh.GetVertices(), mesh.GetVertexCount(),
                                triangles, node.n, scratch.triangleAreas.get());
        if (!rcRasterizeTriangles(context, mesh.GetVertices(), mesh.GetVertexCount(), triangles,
                                  scratch.triangleAreas.get(), node.n, *scratch.solid, tile.walkableClimb))
            return -1;
    }

    // The filters need every chunk in the heightfield, as they compare neighbouring spans. The
    // first can make low obstacles walkable, and the next two can then take ledges and spans with
    // too little headroom away again.
    rcFilterLowHangingWalkableObstacles(context, tile.walkableClimb, *scratch.solid);
    rcFilterLedgeSpans(context, tile.walkableHeight, tile.walkableClimb, *scratch.solid);
    rcFilterWalkableLowHeightSpans(context, tile.walkableHeight, *scratch.solid);

    scratch.compact = rcAllocCompactHeightfield();
    if (!scratch.compact) {
        Log(context, "buildNavigation: Out of memory 'chf'.");
        return -1;
    }
    if (!rcBuildCompactHeightfield(context, tile.walkableHeight, tile.walkableClimb, *scratch.solid,
                                   *scratch.compact)) {
        Log(context, "buildNavigation: Could not build compact data.");
        return -1;
    }
    // Boxes come before the erosion so that ground they mark unwalkable (area 0) also gets the
    // agent's radius kept clear around it. Where boxes overlap, the later one wins, except that
    // ground already unwalkable stays so.
    for (const NavObstacleBox& box : obstacles)
        rcMarkBoxArea(context, box.bmin, box.bmax, box.area, *scratch.compact);
    if (!rcErodeWalkableArea(context, tile.walkableRadius, *scratch.compact)) {
        Log(context, "buildNavigation: Could not erode.");
        return 0;
    }

    scratch.layers = rcAllocHeightfieldLayerSet();
    if (!scratch.layers) {
        Log(context, "buildNavigation: Out of memory 'lset'.");
        return -1;
    }
    if (!rcBuildHeightfieldLayers(context, *scratch.compact, tile.borderSize, tile.walkableHeight,
                                  *scratch.layers)) {
        Log(context, "buildNavigation: Could not build heighfield layers.");
        return -1;
    }

    NavCopyCompressor compressor;
    // out has room for kMaxLayersPerTile layers; those beyond it are left out.
    const int32_t layerCount = std::min(scratch.layers->nlayers, kMaxLayersPerTile);
    for (int32_t i = 0; i < layerCount; ++i) {
        const rcHeightfieldLayer& layer = scratch.layers->layers[i];
        dtTileCacheLayerHeader header;
        std::memset(&header, 0, sizeof(header));
        header.magic = DT_TILECACHE_MAGIC;
        header.version = DT_TILECACHE_VERSION;
        header.tx = x;
        header.ty = y;
        header.tlayer = i;
        dtVcopy(header.bmin, layer.bmin);
        dtVcopy(header.bmax, layer.bmax);
        // The header stores these in single bytes, so a layer wider than 255 cells would wrap
        // around.
        header.width = static_cast<unsigned char>(layer.width);
        header.height = static_cast<unsigned char>(layer.height);
        header.minx = static_cast<unsigned char>(layer.minx);
        header.maxx = static_cast<unsigned char>(layer.maxx);
        header.miny = static_cast<unsigned char>(layer.miny);
        header.maxy = static_cast<unsigned char>(layer.maxy);
        header.hmin = static_cast<unsigned short>(layer.hmin);
        header.hmax = static_cast<unsigned short>(layer.hmax);
        NavTileLayer& made = scratch.made[scratch.madeCount];
        if (dtStatusFailed(dtBuildTileCacheLayer(&compressor, &header, layer.heights, layer.areas, layer.cons,
                                                 &made.data, &made.size)))
            return -1;
        // Counted only once the layer is built, so the destructor frees exactly the finished ones.
        ++scratch.madeCount;
    }
    for (int32_t i = 0; i < scratch.madeCount; ++i)
        out[i] = scratch.made[i];
    const int32_t handed = scratch.madeCount;
    // Setting the count to zero hands the data over; otherwise the destructor would free what out
    // now points to.
    scratch.madeCount = 0;
    return handed;
}

// Frees the old cache and mesh and builds both anew. Returns 1 with both pointers set, or 0 with
// both null. The tile counts and bounds are written back into settings. The tile cache keeps the
// helpers' pointers, so those objects must outlive it.
int32_t NavMeshGenerator::buildTiledNavigation(InputGeom& geometry, NavBuildSettings& settings,
                                               dtTileCache** tileCache, dtNavMesh** navMesh,
                                               dtNavMeshQuery& query, const NavTileCacheHelpers& helpers,
                                               std::span<const NavObstacleBox> obstacles, rcContext* context)
{
    dtFreeTileCache(*tileCache);
    *tileCache = nullptr;
    dtFreeNavMesh(*navMesh);
    *navMesh = nullptr;
    if (!geometry.hasMesh()) {
        Log(context, "buildTiledNavigation: No vertices and triangles.");
        return 0;
    }
    const float* bmin = geometry.getBoundsMin();
    const float* bmax = geometry.getBoundsMax();
    const float cs = settings.cellSize;
    const int32_t ts = static_cast<int32_t>(settings.tileSize);
    int gridWidth = 0;
    int gridHeight = 0;
    // The extent is rounded to the nearest cell and the tile count upwards: 30 units in cells of
    // 0.25 are 120 cells, and (120 + 47) / 48 gives 3 tiles, the last one partly empty.
    gridWidth = static_cast<int>((bmax[0] - bmin[0]) / cs + 0.5f);
    gridHeight = static_cast<int>((bmax[2] - bmin[2]) / cs + 0.5f);
    settings.tileColumns = (gridWidth + ts - 1) / ts;
    settings.tileRows = (gridHeight + ts - 1) / ts;
    dtVcopy(settings.boundsMin, bmin);
    dtVcopy(settings.boundsMax, bmax);
    const rcConfig config = MakeConfig(settings, geometry);

    dtTileCacheParams cacheParams;
    std::memset(&cacheParams, 0, sizeof(cacheParams));
    dtVcopy(cacheParams.orig, bmin);
    cacheParams.cs = cs;
    cacheParams.ch = settings.cellHeight;
    // The tile's size without the border, which rcBuildHeightfieldLayers has stripped from the
    // layers.
    cacheParams.width = ts;
    cacheParams.height = ts;
    // The tile cache takes the agent's sizes in world units, whereas rcConfig holds them in cells.
    cacheParams.walkableHeight = settings.agentHeight;
    cacheParams.walkableRadius = settings.agentRadius;
    cacheParams.walkableClimb = settings.agentClimb;
    cacheParams.maxSimplificationError = settings.edgeError;
    // One pool for the whole grid, two layers a tile on average: 3 by 2 tiles give 12. One tile
    // may use more while others use fewer; once the pool is full, addTile fails and the layer is
    // freed below.
    cacheParams.maxTiles = settings.tileColumns * settings.tileRows * 2;
    cacheParams.maxObstacles = kMaxObstacles;

    dtNavMeshParams meshParams;
    std::memset(&meshParams, 0, sizeof(meshParams));
    // Origin and tile size match those of the tile cache, so that (x, y) names the same square in
    // both.
    dtVcopy(meshParams.orig, bmin);
    meshParams.tileWidth = static_cast<float>(ts) * cs;
    meshParams.tileHeight = static_cast<float>(ts) * cs;
    meshParams.maxTiles = kMaxNavMeshTiles;
    meshParams.maxPolys = kMaxPolysPerTile;

    // Has to be set before any mesh tile is built, because the tile cache calls the mesh process
    // for each tile it makes.
    if (helpers.meshProcess)
        helpers.meshProcess->SetInputGeometry(&geometry);
    *tileCache = dtAllocTileCache();
    if (!*tileCache) {
        Log(context, "buildTiledNavigation: Could not allocate tile cache.");
        return 0;
    }
    if (dtStatusFailed((*tileCache)->init(&cacheParams, helpers.allocator, helpers.compressor, helpers.meshProcess))) {
        Log(context, "buildTiledNavigation: Could not init tile cache.");
        dtFreeTileCache(*tileCache);
        *tileCache = nullptr;
        return 0;
    }
    *navMesh = dtAllocNavMesh();
    if (!*navMesh || dtStatusFailed((*navMesh)->init(&meshParams))) {
        Log(context, "buildTiledNavigation: Could not init navmesh.");
        dtFreeNavMesh(*navMesh);
        *navMesh = nullptr;
        dtFreeTileCache(*tileCache);
        *tileCache = nullptr;
        return 0;
    }
    // The query keeps a pointer to the mesh, so it can be set up only after the mesh itself.
    if (dtStatusFailed(query.init(*navMesh, kQueryNodes))) {
        Log(context, "buildTiledNavigation: Could not init Detour navmesh query");
        dtFreeNavMesh(*navMesh);
        *navMesh = nullptr;
        dtFreeTileCache(*tileCache);
        *tileCache = nullptr;
        return 0;
    }

    for (int32_t y = 0; y < settings.tileRows; ++y) {
        for (int32_t x = 0; x < settings.tileColumns; ++x) {
            NavTileLayer layers[kMaxLayersPerTile];
            const int32_t count = rasterizeTileLayers(&geometry, config, x, y, obstacles, layers);
            // Both 0 and -1 skip this loop: the tile adds nothing and the build goes on.
            for (int32_t i = 0; i < count; ++i) {
                // The tile cache owns the data once it is added.
                if (dtStatusFailed((*tileCache)->addTile(layers[i].data, layers[i].size,
                                                         DT_COMPRESSEDTILE_FREE_DATA, nullptr)))
                    dtFree(layers[i].data);
            }
        }
    }
    for (int32_t y = 0; y < settings.tileRows; ++y)
        for (int32_t x = 0; x < settings.tileColumns; ++x)
            (*tileCache)->buildNavMeshTilesAt(x, y, *navMesh);
    // Comes last because a connection may land in a tile of any row, which must exist by then.
    linkOffMeshConnectionsAcrossTiles(**navMesh, query);
    return 1;
}

// Rebuilds the tiles from (x0, y0) to (x1, y1), both included. Tile positions come from the
// geometry's current bounds and the settings, so these must still describe the grid of the full
// build, or the new layers would not line up with the rest of the mesh.
void NavMeshGenerator::buildTileLayers(int32_t x0, int32_t y0, int32_t x1, int32_t y1, dtNavMesh& navMesh,
                                       dtTileCache& tileCache, const InputGeom& geometry,
                                       const NavBuildSettings& settings, std::span<const NavObstacleBox> obstacles)
{
    const rcConfig config = MakeConfig(settings, geometry);
    for (int32_t y = y0; y <= y1; ++y) {
        for (int32_t x = x0; x <= x1; ++x) {
            NavTileLayer layers[kMaxLayersPerTile];
            const int32_t count = rasterizeTileLayers(&geometry, config, x, y, obstacles, layers);
            for (int32_t i = 0; i < count; ++i) {
                // The layer's data begins with the header that rasterizeTileLayers filled in,
                // which tells the place it belongs to.
                const dtTileCacheLayerHeader* header =
                    reinterpret_cast<const dtTileCacheLayerHeader*>(layers[i].data);
                // addTile refuses a place that is taken, so the old layer has to go first. The
                // cache frees its data, as it was added with DT_COMPRESSEDTILE_FREE_DATA.
                if (const dtCompressedTile* old = tileCache.getTileAt(header->tx, header->ty, header->tlayer))
                    tileCache.removeTile(tileCache.getTileRef(old), nullptr, nullptr);
                if (dtStatusFailed(tileCache.addTile(layers[i].data, layers[i].size, DT_COMPRESSEDTILE_FREE_DATA,
                                                     nullptr)))
                    dtFree(layers[i].data);
            }
        }
    }
    // The mesh tiles about to be replaced lose the far tiles' links into
    // them first: Detour drops only its neighbours' links, and a link left
    // behind would name a polygon of the replaced tile.
    std::vector<uint32_t> replaced;
    const dtNavMesh& read = navMesh;
    for (int32_t y = y0; y <= y1; ++y) {
        for (int32_t x = x0; x <= x1; ++x) {
            const dtMeshTile* tiles[kMaxLayersPerTile];
            const int count = read.getTilesAt(x, y, tiles, kMaxLayersPerTile);
            // A tile reference is built like a polygon reference with index 0, so the same decoder
            // yields the tile's index.
            for (int i = 0; i < count; ++i)
                replaced.push_back(navMesh.decodePolyIdTile(read.getTileRef(tiles[i])));
        }
    }
    if (!replaced.empty())
        UnlinkFrom(navMesh, replaced);
    for (int32_t y = y0; y <= y1; ++y)
        for (int32_t x = x0; x <= x1; ++x)
            tileCache.buildNavMeshTilesAt(x, y, &navMesh);
    dtNavMeshQuery* query = dtAllocNavMeshQuery();
    // One search node is enough, as the linking uses the query only for closestPointOnPoly and
    // searches no path. Connections that lost their landing in UnlinkFrom have no end link any
    // more, so they are joined again here along with those of the new tiles.
    if (query && dtStatusSucceed(query->init(&navMesh, 1)))
        linkOffMeshConnectionsAcrossTiles(navMesh, *query);
    dtFreeNavMeshQuery(query);
}

// Joins off-mesh connections that start on the mesh but have no landing yet to the tile under
// their end, however far away it is. Returns how many this call joined; calling it again skips
// those, since HasEndLink finds their link. Only tiles of layer 0 take part, as source and as
// target.
int32_t NavMeshGenerator::linkOffMeshConnectionsAcrossTiles(dtNavMesh& navMesh, const dtNavMeshQuery& query)
{
    const dtNavMesh& read = navMesh;
    const dtNavMeshParams* params = read.getParams();
    int32_t linked = 0;
    for (int t = 0; t < read.getMaxTiles(); ++t) {
        const dtMeshTile* source = read.getTile(t);
        if (!source->header || source->header->layer != 0)
            continue;
        dtMeshTile* tile = MutableTile(source);
        for (int c = 0; c < tile->header->offMeshConCount; ++c) {
            const dtOffMeshConnection& connection = tile->offMeshCons[c];
            if (connection.side == 0xff)
                continue; // ends in its own tile: Detour linked it
            dtPoly& poly = tile->polys[connection.poly];
            if (poly.firstLink == DT_NULL_LINK || HasEndLink(tile, poly))
                continue; // start not on the mesh, or already linked
            const float* end = &connection.pos[3];
            // floor and not a plain cast, because an end before the origin must give a negative
            // tile: with tiles of 12, x = 30 gives 2 and x = -3 gives -1, where a cast would give
            // 0.
            const int tx = static_cast<int>(std::floor((end[0] - params->orig[0]) / params->tileWidth));
            const int ty = static_cast<int>(std::floor((end[2] - params->orig[2]) / params->tileHeight));
            const dtMeshTile* far = read.getTileAt(tx, ty, 0);
            if (!far || far == source)
                continue;
            dtMeshTile* target = MutableTile(far);
            // The radius bounds the search sideways and the landing tile's climb bounds it up and
            // down.
            const float halfExtents[3] = {connection.rad, target->header->walkableClimb, connection.rad};
            float nearest[3] = {};
            const dtPolyRef land = NearestPolyInTile(read, query, target, end, halfExtents, nearest);
            if (!land)
                continue;
            // The search box is square but the radius means a circle: with a radius of 0.6, a
            // point 0.5 away in both x and z is inside the box, yet 0.5 > 0.36 rejects it.
            if (dtSqr(nearest[0] - end[0]) + dtSqr(nearest[2] - end[2]) > dtSqr(connection.rad))
                continue;
            // Taken before anything is written, so a tile without free links leaves the connection
            // as it was.
            const uint32_t out = AllocLink(tile);
            if (out == DT_NULL_LINK)
                continue;
            // The connection's end vertex sits on the mesh it lands on.
            dtVcopy(&tile->verts[poly.verts[1] * 3], nearest);
            dtLink& forward = tile->links[out];
            forward.ref = land;
            // Marks the link as belonging to the end vertex, which is what HasEndLink looks for on
            // the next call.
            forward.edge = 1;
            forward.side = connection.side;
            // bmin and bmax describe which part of a tile border edge is open, which means nothing
            // for an off-mesh link.
            forward.bmin = forward.bmax = 0;
            forward.next = poly.firstLink;
            poly.firstLink = out;
            // Counted before the way back is made, so a connection open both ways counts once.
            ++linked;
            if (!(connection.flags & DT_OFFMESH_CON_BIDIR))
                continue;
            // The way back needs a link from the landing tile's own array. When none is free, the
            // connection stays passable from its start only.
            const uint32_t back = AllocLink(target);
            if (back == DT_NULL_LINK)
                continue;
            dtPoly& landPoly = target->polys[navMesh.decodePolyIdPoly(land)];
            dtLink& backward = target->links[back];
            // The way back leads onto the off-mesh polygon and not straight to the ground at the
            // start; the polygon's existing start link carries on from there.
            backward.ref = read.getPolyRefBase(tile) | static_cast<dtPolyRef>(connection.poly);
            // 0xff matches no edge of the landing polygon, since the link leaves from its surface.
            backward.edge = 0xff;
            // Sides count eight directions around a tile, so adding 4 modulo 8 gives the opposite
            // one: 1 becomes 5 and 6 becomes 2.
            backward.side = static_cast<unsigned char>((connection.side + 4) % 8);
            backward.bmin = backward.bmax = 0;
            backward.next = landPoly.firstLink;
            landPoly.firstLink = back;
        }
    }
    return linked;
}
