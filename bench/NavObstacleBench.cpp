// One obstacle move on the courtyard's navigation: a 1 m crate's boxes are
// lifted out of the input geometry and put back 1 m further on, and the
// tiles around it rebuilt through NavMeshGenerator::buildTileLayers,
// against the same geometry change and the plain Recast and Detour
// tile-cache calls rebuilding the same tiles with the same configuration,
// on an identical navigation in the same run.
// Goal: the builder's rebuild costs at most 1.1 times the plain calls.

#include "InputGeom.h"
#include "NavConfigFile.h"
#include "NavMeshGenerator.h"
#include "NavPathfinderHelpers.h"

#include "Tav3dDatabase.h"
#include "TavFile.h"

#include <DetourAlloc.h>
#include <DetourCommon.h>

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

namespace {

// Measures how long navigation tiles take to rebuild after an obstacle moves, once through plain
// library calls and once through the builder. Each benchmark makes its own Courtyard, which loads
// the level, builds the whole navigation and works out the rectangle of tiles to refresh. A timed
// iteration first moves the crate in the input geometry and then rebuilds that rectangle in place,
// so the geometry change weighs on both sides alike. The move has to come first, because the
// rebuild reads the triangles as they stand at that moment.
struct Courtyard {
    navtest::Navigation navigation;
    Tav3dDatabase* model = nullptr;
    // The triangles the crate occupies in the merged geometry; a negative firstTriangle means
    // there is nothing to lift.
    NavMeshRange crate;
    // Tile rectangle with both ends included, so the loops over it run with <=.
    int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    int moves = 0;

    Courtyard()
    {
        TavFile::SetResourceDirectory(TAV_BUNDLE_DIR);
        TavFile::InitialiseFileSystem();
        model = Tav3dDatabase::Create(nullptr, "Media/Environment/Courtyard/Courtyard.bof", 0);
        std::ifstream in(std::string(TAV_CONTENT_DIR) + "/Media/Environment/Courtyard/NavConfig.xml");
        std::string config{std::istreambuf_iterator<char>(in), {}};
        std::string error;
        // The order matters: the null test guards the dereference of model, and the settings are
        // parsed before the geometry is loaded and built. Only LoadLevelGeometry is given error,
        // so the other failures print no reason.
        if (!model || !NavConfigFile::Parse(config.data(), &navigation.settings, nullptr) ||
            !navtest::LoadLevelGeometry(*model, navigation, nullptr, &error) || !navigation.Build()) {
            std::fprintf(stderr, "the courtyard's navigation could not be built %s\n", error.c_str());
            std::abort();
        }
        // Placed after Build, so the crate first reaches the tiles with the first rebuild.
        Place(0.5f);
        const float tile = navigation.settings.tileSize * navigation.settings.cellSize;
        // Every tile the crate's two places and their borders touch.
        x0 = static_cast<int>(std::floor((0.0f - navigation.settings.boundsMin[0]) / tile));
        // The crate is 1 m wide and centred at 0.5 or 1.5, so its places span 0 to 2 in x. With
        // bounds starting at -10 and 4 m tiles, x0 would be floor(10 / 4) = 2 and x1 floor(12 / 4)
        // = 3.
        x1 = static_cast<int>(std::floor((2.0f - navigation.settings.boundsMin[0]) / tile));
        // Tile y runs along world z, hence boundsMin[2]; the crate does not move in z, so one row
        // is enough.
        y0 = y1 = static_cast<int>(std::floor((0.5f - navigation.settings.boundsMin[2]) / tile));
    }
    ~Courtyard()
    {
        Tav3dDatabase::Destroy(model);
        TavFile::ShutdownFileSystem();
    }

    // Lifts the crate (when placed) and puts it down at x.
    void Place(float x)
    {
        // Must run before crate is overwritten below, as the old range is the only record of which
        // triangles to take out.
        if (crate.firstTriangle >= 0)
            navigation.geometry.remove(crate);
        crate = NavMeshRange{};
        InputGeom box;
        // The translation sits in the last row; a centre height of 0.5 stands the 1 m box on the
        // ground plane.
        const float matrix[4][4] = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {x, 0.5f, 0.5f, 1}};
        const float size[3] = {1, 1, 1};
        box.createFromBoundingBox(matrix, size);
        const float zero[3] = {};
        navigation.geometry.merge(box, zero, &crate);
    }
    // Odd moves go to 1.5 and even ones to 0.5. The constructor leaves the crate at 0.5, so even
    // the first call shifts it by 1 m.
    void Move() { Place(++moves % 2 ? 1.5f : 0.5f); }
};

// The plain calls: every triangle rasterised (the courtyard's soup is one
// chunk), the layers packed as they are, each replacing its tile-cache
// layer, then the mesh tiles built.
void PlainRebuild(Courtyard& c)
{
    navtest::Navigation& n = c.navigation;
    const rcConfig base = NavMeshGenerator::MakeConfig(n.settings, n.geometry);
    const NavInputMesh& mesh = n.geometry.getMesh();
    rcContext context(false);
    NavCopyCompressor compressor;
    std::vector<unsigned char> areas(static_cast<size_t>(mesh.GetTriangleCount()));
    for (int y = c.y0; y <= c.y1; ++y) {
        for (int x = c.x0; x <= c.x1; ++x) {
            rcConfig cfg = base;
            const float tcs = static_cast<float>(cfg.tileSize) * cfg.cs;
            const float border = static_cast<float>(cfg.borderSize) * cfg.cs;
            // Widens the tile by the border on each side. With a base minimum of -20, 10 m tiles
            // and a 1 m border, tile 2 covers -1 to 11 instead of 0 to 10. The height range stays
            // that of the whole level.
            cfg.bmin[0] = base.bmin[0] + static_cast<float>(x) * tcs - border;
            cfg.bmin[2] = base.bmin[2] + static_cast<float>(y) * tcs - border;
            cfg.bmax[0] = base.bmin[0] + static_cast<float>(x + 1) * tcs + border;
            cfg.bmax[2] = base.bmin[2] + static_cast<float>(y + 1) * tcs + border;
            rcHeightfield* solid = rcAllocHeightfield();
            rcCreateHeightfield(&context, *solid, cfg.width, cfg.height, cfg.bmin, cfg.bmax, cfg.cs, cfg.ch);
            // rcMarkWalkableTriangles writes only the triangles gentle enough to walk on, so the
            // others must already read zero.
            std::memset(areas.data(), 0, areas.size());
            rcMarkWalkableTriangles(&context, cfg.walkableSlopeAngle, mesh.GetVertices(), mesh.GetVertexCount(),
                                    mesh.GetTriangles(), mesh.GetTriangleCount(), areas.data());
            rcRasterizeTriangles(&context, mesh.GetVertices(), mesh.GetVertexCount(), mesh.GetTriangles(),
                                 areas.data(), mesh.GetTriangleCount(), *solid, cfg.walkableClimb);
            // The filters change span areas in the solid heightfield, so they must run before the
            // compact one is built from its walkable spans.
            rcFilterLowHangingWalkableObstacles(&context, cfg.walkableClimb, *solid);
            rcFilterLedgeSpans(&context, cfg.walkableHeight, cfg.walkableClimb, *solid);
            rcFilterWalkableLowHeightSpans(&context, cfg.walkableHeight, *solid);
            rcCompactHeightfield* chf = rcAllocCompactHeightfield();
            rcBuildCompactHeightfield(&context, cfg.walkableHeight, cfg.walkableClimb, *solid, *chf);
            rcErodeWalkableArea(&context, cfg.walkableRadius, *chf);
            rcHeightfieldLayerSet* lset = rcAllocHeightfieldLayerSet();
            rcBuildHeightfieldLayers(&context, *chf, cfg.borderSize, cfg.walkableHeight, *lset);
            for (int i = 0; i < lset->nlayers && i < NavMeshGenerator::kMaxLayersPerTile; ++i) {
                const rcHeightfieldLayer& layer = lset->layers[i];
                dtTileCacheLayerHeader header;
                // The header is copied into the tile data as raw bytes, so fields not set below
                // must be zero.
                std::memset(&header, 0, sizeof(header));
                header.magic = DT_TILECACHE_MAGIC;
                header.version = DT_TILECACHE_VERSION;
                header.tx = x;
                header.ty = y;
                header.tlayer = i;
                dtVcopy(header.bmin, layer.bmin);
                dtVcopy(header.bmax, layer.bmax);
                header.width = static_cast<unsigned char>(layer.width);
                header.height = static_cast<unsigned char>(layer.height);
                header.minx = static_cast<unsigned char>(layer.minx);
                header.maxx = static_cast<unsigned char>(layer.maxx);
                header.miny = static_cast<unsigned char>(layer.miny);
                header.maxy = static_cast<unsigned char>(layer.maxy);
                header.hmin = static_cast<unsigned short>(layer.hmin);
                header.hmax = static_cast<unsigned short>(layer.hmax);
                unsigned char* data = nullptr;
                int size = 0;
                dtBuildTileCacheLayer(&compressor, &header, layer.heights, layer.areas, layer.cons, &data, &size);
                // addTile refuses a place that is already taken, so the old layer goes first.
                if (const dtCompressedTile* old = n.tileCache->getTileAt(x, y, i))
                    n.tileCache->removeTile(n.tileCache->getTileRef(old), nullptr, nullptr);
                // On success the tile cache owns data and frees it with the tile; on failure it is
                // still ours to free.
                if (dtStatusFailed(n.tileCache->addTile(data, size, DT_COMPRESSEDTILE_FREE_DATA, nullptr)))
                    dtFree(data);
            }
            rcFreeHeightfieldLayerSet(lset);
            rcFreeCompactHeightfield(chf);
            rcFreeHeightField(solid);
        }
    }
    // Mesh tiles are made from the stored layers, so this pass follows the replacement of all of
    // them.
    for (int y = c.y0; y <= c.y1; ++y)
        for (int x = c.x0; x <= c.x1; ++x)
            n.tileCache->buildNavMeshTilesAt(x, y, n.navMesh);
}

void BM_PlainRecastRebuild(benchmark::State& state)
{
    Courtyard courtyard;
    for (auto _ : state) {
        courtyard.Move();
        PlainRebuild(courtyard);
    }
}
BENCHMARK(BM_PlainRecastRebuild)->Unit(benchmark::kMicrosecond);

void BM_BuilderRebuild(benchmark::State& state)
{
    Courtyard courtyard;
    navtest::Navigation& n = courtyard.navigation;
    for (auto _ : state) {
        courtyard.Move();
        NavMeshGenerator::buildTileLayers(courtyard.x0, courtyard.y0, courtyard.x1, courtyard.y1, *n.navMesh,
                                          *n.tileCache, n.geometry, n.settings, {});
    }
}
BENCHMARK(BM_BuilderRebuild)->Unit(benchmark::kMicrosecond);

} // namespace
