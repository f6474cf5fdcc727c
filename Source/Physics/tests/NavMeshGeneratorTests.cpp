// The navigation-mesh builder: its Recast configuration, tile rasterisation,
// whole builds, tile rebuilds around obstacles, and the off-mesh links that
// reach beyond a neighbouring tile.

#include "InputGeom.h"
#include "NavMeshGenerator.h"
#include "NavPathfinderHelpers.h"

#include <DetourNavMesh.h>

#include <gtest/gtest.h>

#include <cmath>

namespace nav_mesh_generator_tests {

// The translation goes in the fourth row, which Floor and the obstacle test fill in.
struct Matrix {
    float m[4][4] = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}};
};

// A floor box whose top is at y = 0, from (x0, z0) to (x1, z1).
InputGeom Floor(float x0, float z0, float x1, float z1)
{
    InputGeom floor;
    Matrix matrix;
    // The box is placed by its centre. Half a metre thick around y = -0.25, it runs from -0.5 to
    // 0, which is why the built bounds later start at -0.5.
    matrix.m[3][0] = (x0 + x1) * 0.5f;
    matrix.m[3][1] = -0.25f;
    matrix.m[3][2] = (z0 + z1) * 0.5f;
    const float size[3] = {x1 - x0, 0.5f, z1 - z0};
    floor.createFromBoundingBox(matrix.m, size);
    return floor;
}

// The positions used with these settings rely on 16 * 0.25 = 4 m tiles counted from the origin: x
// = 2 lies in tile 0, x = 6 in tile 1 and x = 10 in tile 2. Changing the cell or tile size moves
// them into other tiles.
void SmallTiles(NavBuildSettings& s)
{
    s.cellSize = 0.25f;
    s.cellHeight = 0.1f;
    s.tileSize = 16.0f; // 4 m tiles
    s.agentHeight = 1.0f;
    s.agentClimb = 0.25f;
    s.agentRadius = 0.25f;
    s.edgeLength = 12.0f;
    s.edgeError = 1.3f;
    s.regionMinSize = 2.0f;
    s.regionMergeSize = 10.0f;
    s.detailSampleDistance = 6.0f;
    s.detailSampleError = 1.0f;
    s.walkableSlope = 45.0f;
}

TEST(NavMeshGenerator, TheRecastConfigurationFollowsTheSettings)
{
    const InputGeom floor = Floor(-10, -5, 10, 5);
    NavBuildSettings s;
    s.tileSize = 32.0f;
    s.agentRadius = 0.5f;
    s.cellSize = 0.25f;
    s.cellHeight = 0.2f;
    s.agentHeight = 1.9f;
    s.agentClimb = 0.5f;
    s.edgeLength = 12.0f;
    s.regionMinSize = 8.0f;
    s.regionMergeSize = 20.0f;
    s.detailSampleError = 1.5f;
    // A sample distance below 0.9 switches detail sampling off with 0; from 0.9 upwards it is
    // multiplied by the cell size, so 6 gives 6 * 0.25 = 1.5.
    const struct {
        float detail;
        float expected;
    } details[] = {{0.8f, 0.0f}, {0.9f, 0.9f * 0.25f}, {6.0f, 1.5f}};
    for (const auto& d : details) {
        s.detailSampleDistance = d.detail;
        const rcConfig c = NavMeshGenerator::MakeConfig(s, floor);
        EXPECT_FLOAT_EQ(c.detailSampleDist, d.expected) << d.detail;
        // 0.5 / 0.25 = 2 cells. The border adds 3 to that, and the tile is widened by the border
        // on both sides: 32 + 2 * 5 = 42.
        EXPECT_EQ(c.walkableRadius, 2);
        EXPECT_EQ(c.borderSize, 5);
        EXPECT_EQ(c.width, 42);
        EXPECT_EQ(c.height, 42);
        EXPECT_EQ(c.tileSize, 32);
        EXPECT_EQ(c.walkableHeight, 10); // ceil(1.9 / 0.2)
        EXPECT_EQ(c.walkableClimb, 2);   // floor(0.5 / 0.2)
        // A length in metres becomes cells: 12 / 0.25 = 48.
        EXPECT_EQ(c.maxEdgeLen, 48);
        // The region sizes are edge lengths in cells and are squared into areas: 8 * 8 = 64 and 20
        // * 20 = 400.
        EXPECT_EQ(c.minRegionArea, 64);
        EXPECT_EQ(c.mergeRegionArea, 400);
        EXPECT_EQ(c.maxVertsPerPoly, 6);
        // The error is a height, so it is scaled by the cell height and not the cell size: 1.5 *
        // 0.2 = 0.3.
        EXPECT_FLOAT_EQ(c.detailSampleMaxError, 0.3f);
        EXPECT_FLOAT_EQ(c.bmin[0], -10.0f);
        EXPECT_FLOAT_EQ(c.bmax[2], 5.0f);
    }
}

TEST(NavMeshGenerator, TileColumnsAndRowsComeFromTheBounds)
{
    // With 4 m tiles a partial tile counts as a whole one: 10 / 4 = 2.5 gives 3 and 4.2 / 4 gives
    // 2. An exact multiple adds none, so 4 / 4 stays 1.
    const struct {
        float width, depth;
        int32_t columns, rows;
    } cases[] = {{20, 10, 5, 3}, {4, 4, 1, 1}, {4.2f, 8, 2, 2}, {12, 3.9f, 3, 1}};
    for (const auto& c : cases) {
        navtest::Navigation navigation;
        SmallTiles(navigation.settings);
        const InputGeom floor = Floor(0, 0, c.width, c.depth);
        const float zero[3] = {};
        navigation.geometry.merge(floor, zero, nullptr);
        ASSERT_EQ(navigation.Build(), 1);
        // The build writes the tile counts and the bounds back into the settings it was given.
        EXPECT_EQ(navigation.settings.tileColumns, c.columns) << c.width;
        EXPECT_EQ(navigation.settings.tileRows, c.rows) << c.depth;
        EXPECT_FLOAT_EQ(navigation.settings.boundsMax[0], c.width);
        EXPECT_FLOAT_EQ(navigation.settings.boundsMin[1], -0.5f);
    }
}

TEST(NavMeshGenerator, RasterisingGivesLayersForTheFloorAndNoneWhereThereIsNothing)
{
    InputGeom floor = Floor(0, 0, 8, 8);
    NavBuildSettings s;
    SmallTiles(s);
    const rcConfig config = NavMeshGenerator::MakeConfig(s, floor);
    NavTileLayer layers[NavMeshGenerator::kMaxLayersPerTile];
    // Tile (1, 1) is the far corner of the 2 by 2 tiles that cover 8 m. The result is the number
    // of entries filled in `layers`.
    const int32_t count = NavMeshGenerator::rasterizeTileLayers(&floor, config, 1, 1, {}, layers);
    ASSERT_EQ(count, 1);
    // A layer's buffer begins with its header in plain form, so it can be read without
    // decompressing the cells.
    const auto* header = reinterpret_cast<const dtTileCacheLayerHeader*>(layers[0].data);
    EXPECT_EQ(header->magic, DT_TILECACHE_MAGIC);
    EXPECT_EQ(header->tx, 1);
    EXPECT_EQ(header->ty, 1);
    EXPECT_EQ(header->tlayer, 0);
    // The layer's bytes belong to the caller once returned, and they are given back through
    // Detour's own allocator.
    dtFree(layers[0].data);

    // A tile whose bounds overlap no chunk: no layers and no error.
    EXPECT_EQ(NavMeshGenerator::rasterizeTileLayers(&floor, config, 10, 10, {}, layers), 0);
    // No geometry at all is a failure.
    EXPECT_EQ(NavMeshGenerator::rasterizeTileLayers(nullptr, config, 0, 0, {}, layers), -1);
    InputGeom empty;
    // Geometry that exists but holds no triangles is treated like none at all. The -1 has to stay
    // distinct from the 0 of an empty tile, which is an ordinary result.
    EXPECT_EQ(NavMeshGenerator::rasterizeTileLayers(&empty, config, 0, 0, {}, layers), -1);
}

TEST(NavMeshGenerator, ABuildWithoutGeometryFailsAndLeavesNoMesh)
{
    navtest::Navigation navigation;
    SmallTiles(navigation.settings);
    EXPECT_EQ(navigation.Build(), 0);
    EXPECT_EQ(navigation.navMesh, nullptr);
    EXPECT_EQ(navigation.tileCache, nullptr);
}

TEST(NavMeshGenerator, LayersThatDoNotFitTheTileCacheAreLeftOutAndTheBuildGoesOn)
{
    // Four floors stacked 2 m apart over one tile: four layers, and room in
    // the tile cache for two tiles a column.
    navtest::Navigation navigation;
    SmallTiles(navigation.settings);
    for (int level = 0; level < 4; ++level) {
        const InputGeom floor = Floor(0, 0, 4, 4);
        // The floors have their tops at 0, 2, 4 and 6. Each is 0.5 thick, which leaves 1.5 m of
        // headroom below the next, more than the agent's height of 1, so each one yields a layer.
        const float up[3] = {0.0f, 2.0f * static_cast<float>(level), 0.0f};
        navigation.geometry.merge(floor, up, nullptr);
    }
    ASSERT_EQ(navigation.Build(), 1);
    ASSERT_EQ(navigation.settings.tileColumns, 1);
    ASSERT_EQ(navigation.settings.tileRows, 1);
    const dtNavMesh& mesh = *navigation.navMesh;
    int tiles = 0;
    // getMaxTiles counts slots, used or not; a slot without a tile has no header.
    for (int t = 0; t < mesh.getMaxTiles(); ++t)
        tiles += mesh.getTile(t)->header ? 1 : 0;
    // One column and one row with room for two tiles keep two of the four layers, and the lookup
    // below shows that the ground floor is one of them.
    EXPECT_EQ(tiles, 2);
    const float ground[3] = {2.0f, 0.0f, 2.0f};
    EXPECT_NE(navtest::PolyAt(navigation, ground), 0u);
}

TEST(NavMeshGenerator, ObstacleBoxesCutTheFloorAndTileRebuildsFollowThem)
{
    navtest::Navigation navigation;
    SmallTiles(navigation.settings);
    const InputGeom floor = Floor(0, 0, 12, 4);
    const float zero[3] = {};
    navigation.geometry.merge(floor, zero, nullptr);
    // The box spans x from 5 to 7 and z from 1 to 3, wholly inside tile (1, 0), and reaches
    // through the floor's top at y = 0. RC_NULL_AREA makes the cells it covers unwalkable.
    const NavObstacleBox box{{5.0f, -1.0f, 1.0f}, {7.0f, 2.0f, 3.0f}, RC_NULL_AREA};
    ASSERT_EQ(navigation.Build({&box, 1}), 1);
    const float under[3] = {6.0f, 0.0f, 2.0f};
    const float open[3] = {2.0f, 0.0f, 2.0f};
    EXPECT_EQ(navtest::PolyAt(navigation, under), 0u);
    EXPECT_NE(navtest::PolyAt(navigation, open), 0u);

    // The box goes: its tile is rebuilt without it.
    NavMeshGenerator::buildTileLayers(1, 0, 1, 0, *navigation.navMesh, *navigation.tileCache, navigation.geometry,
                                      navigation.settings, {});
    // Obstacles are not remembered from the build: a rebuild uses just the list it is given, so
    // the empty one brings the floor back. A caller must pass each box that is still in place.
    EXPECT_NE(navtest::PolyAt(navigation, under), 0u);

    // A static object's box joins the geometry and leaves again.
    InputGeom blocker;
    Matrix at;
    // Centred at (2, 1, 2) and 2 high, the box stands on the floor right over the point `open`.
    at.m[3][0] = 2.0f;
    at.m[3][1] = 1.0f;
    at.m[3][2] = 2.0f;
    const float size[3] = {1.0f, 2.0f, 1.0f};
    blocker.createFromBoundingBox(at.m, size);
    NavMeshRange range;
    // The record is needed to take the same piece out later. Merging alters the triangle soup
    // alone; the mesh shows no change until the tile is rebuilt.
    navigation.geometry.merge(blocker, zero, &range);
    NavMeshGenerator::buildTileLayers(0, 0, 0, 0, *navigation.navMesh, *navigation.tileCache, navigation.geometry,
                                      navigation.settings, {});
    EXPECT_EQ(navtest::PolyAt(navigation, open), 0u);
    // The record still fits because nothing was merged or removed in between; an earlier piece
    // taken out would have shifted the indices.
    navigation.geometry.remove(range);
    NavMeshGenerator::buildTileLayers(0, 0, 0, 0, *navigation.navMesh, *navigation.tileCache, navigation.geometry,
                                      navigation.settings, {});
    EXPECT_NE(navtest::PolyAt(navigation, open), 0u);
}

// The links of the off-mesh connection polygon with user id `userId`.
struct ConnectionLinks {
    // Both pointers lead into the mesh's own tile data, so they do not outlast a rebuild of that
    // tile. Look the connection up again afterwards.
    const dtMeshTile* tile = nullptr;
    const dtOffMeshConnection* connection = nullptr;
    int endLinks = 0;
    dtPolyRef endRef = 0;
    unsigned char endSide = 0;
};

// If no connection has the id, `connection` stays null and the count 0. The scan does not stop at
// a match, so a connection present twice would have the links of both added together.
ConnectionLinks FindConnection(const dtNavMesh& mesh, unsigned int userId)
{
    ConnectionLinks out;
    for (int t = 0; t < mesh.getMaxTiles(); ++t) {
        const dtMeshTile* tile = mesh.getTile(t);
        if (!tile->header)
            continue;
        for (int c = 0; c < tile->header->offMeshConCount; ++c) {
            const dtOffMeshConnection& con = tile->offMeshCons[c];
            if (con.userId != userId)
                continue;
            out.tile = tile;
            out.connection = &con;
            const dtPoly& poly = tile->polys[con.poly];
            // A polygon's links form a chain through the tile's link array, ended by DT_NULL_LINK.
            for (unsigned int k = poly.firstLink; k != DT_NULL_LINK; k = tile->links[k].next) {
                // On an off-mesh polygon, edge 0 stands for the start and edge 1 for the end, so
                // the link to the ground at the start is left out.
                if (tile->links[k].edge == 1) {
                    ++out.endLinks;
                    out.endRef = tile->links[k].ref;
                    out.endSide = tile->links[k].side;
                }
            }
        }
    }
    return out;
}

// The links back from the polygon `land` to the connection.
int BackLinks(const dtNavMesh& mesh, dtPolyRef land, dtPolyRef connection, unsigned char* outSide)
{
    const dtMeshTile* tile = nullptr;
    const dtPoly* poly = nullptr;
    // A reference that no longer resolves gives 0 and leaves `*outSide` as it was, so the caller
    // should set it beforehand.
    if (dtStatusFailed(mesh.getTileAndPolyByRef(land, &tile, &poly)))
        return 0;
    int count = 0;
    for (unsigned int k = poly->firstLink; k != DT_NULL_LINK; k = tile->links[k].next) {
        if (tile->links[k].ref == connection) {
            ++count;
            *outSide = tile->links[k].side;
        }
    }
    return count;
}

class OffMeshLinking : public testing::Test {
protected:
    void SetUp() override
    {
        // Settings, floor and connections all have to be in place before Build, which reads them
        // together.
        SmallTiles(navigation.settings);
        const InputGeom floor = Floor(0, 0, 12, 4); // three 4 m tiles along x
        const float zero[3] = {};
        navigation.geometry.merge(floor, zero, nullptr);
        const float start[3] = {2.0f, 0.0f, 2.0f};
        const float twoAway[3] = {10.0f, 0.0f, 2.0f};
        const float next[3] = {6.0f, 0.0f, 2.0f};
        const float nowhere[3] = {2.0f, 0.0f, 30.0f};
        // The start is in tile 0 and the three ends are in tile 2, in tile 1 and far off the
        // floor, which stops at z = 4. The tests find them by ids handed out in this order, so a
        // new connection belongs at the end.
        navigation.geometry.addOffMeshConnection(start, twoAway, 0.3f, DT_OFFMESH_CON_BIDIR, 1, 6); // 1000
        navigation.geometry.addOffMeshConnection(start, next, 0.3f, DT_OFFMESH_CON_BIDIR, 1, 6);    // 1001
        navigation.geometry.addOffMeshConnection(start, nowhere, 0.3f, DT_OFFMESH_CON_BIDIR, 1, 6); // 1002
        ASSERT_EQ(navigation.Build(), 1);
        ASSERT_EQ(navigation.settings.tileColumns, 3);
    }

    // Follows the link from the connection's end to the polygon it lands on, checks that polygon's
    // tile, and then looks there for exactly one link back.
    void ExpectLinkedBothWays(unsigned int userId, int endTileX)
    {
        const ConnectionLinks links = FindConnection(*navigation.navMesh, userId);
        ASSERT_NE(links.connection, nullptr);
        // Fatal, because without a link `endRef` is 0 and the lookups after it would have nothing
        // to follow.
        ASSERT_EQ(links.endLinks, 1) << "linked once at its end";
        const dtMeshTile* landTile = nullptr;
        const dtPoly* landPoly = nullptr;
        ASSERT_TRUE(dtStatusSucceed(navigation.navMesh->getTileAndPolyByRef(links.endRef, &landTile, &landPoly)));
        EXPECT_EQ(landTile->header->x, endTileX);
        EXPECT_EQ(links.endSide, links.connection->side);
        // Detour builds a polygon's reference from its tile's base reference with the polygon
        // index in the low bits.
        const dtPolyRef connectionRef =
            navigation.navMesh->getPolyRefBase(links.tile) | static_cast<dtPolyRef>(links.connection->poly);
        // A value outside 0 to 7, so a back link that was not found cannot match the side expected
        // below.
        unsigned char backSide = 0xff;
        EXPECT_EQ(BackLinks(*navigation.navMesh, links.endRef, connectionRef, &backSide), 1);
        // Sides are numbered 0 to 7 around a tile, and the opposite one is four further on: 0
        // faces 4, and 6 faces (6 + 4) % 8 = 2.
        EXPECT_EQ(backSide, (links.connection->side + 4) % 8);
    }

    navtest::Navigation navigation;
};

TEST_F(OffMeshLinking, AConnectionEndingTwoTilesAwayIsLinkedBothWays)
{
    ExpectLinkedBothWays(1000, 2);
    const float start[3] = {2.0f, 0.0f, 2.0f};
    const float end[3] = {10.0f, 0.0f, 2.0f};
    EXPECT_TRUE(navtest::FindPath(navigation, start, end).complete);
}

TEST_F(OffMeshLinking, AConnectionIntoTheNeighbourIsLinkedOnceAndOneEndingNowhereStaysUnlinked)
{
    // Detour links neighbouring tiles by itself, so the step that joins more distant ends must not
    // add a second link here.
    ExpectLinkedBothWays(1001, 1);
    const ConnectionLinks nowhere = FindConnection(*navigation.navMesh, 1002);
    ASSERT_NE(nowhere.connection, nullptr);
    // The connection itself is kept in its start tile, and just the link at its end is absent.
    EXPECT_EQ(nowhere.endLinks, 0);
}

TEST_F(OffMeshLinking, RebuildingEitherEndTileKeepsTheLinksAndNoneDangle)
{
    // Tile 2 holds the end of 1000, tile 0 the start of both, and tile 1 the end of 1001. The mesh
    // carries over from one round to the next, so later rounds also test what earlier rebuilds
    // left.
    for (int x : {2, 0, 1}) {
        SCOPED_TRACE(x);
        NavMeshGenerator::buildTileLayers(x, 0, x, 0, *navigation.navMesh, *navigation.tileCache, navigation.geometry,
                                          navigation.settings, {});
        // Both are checked after every rebuild, so a tile that a connection merely passes over,
        // such as tile 1 for 1000, must not disturb it either.
        ExpectLinkedBothWays(1000, 2);
        ExpectLinkedBothWays(1001, 1);
        // Every link names a polygon that exists.
        const dtNavMesh& mesh = *navigation.navMesh;
        for (int t = 0; t < mesh.getMaxTiles(); ++t) {
            const dtMeshTile* tile = mesh.getTile(t);
            if (!tile->header)
                continue;
            // A reference carries a salt that changes when its tile is removed. A link left over
            // from before the rebuild is therefore invalid even when the new tile occupies the
            // same slot.
            for (int p = 0; p < tile->header->polyCount; ++p)
                for (unsigned int k = tile->polys[p].firstLink; k != DT_NULL_LINK; k = tile->links[k].next)
                    EXPECT_TRUE(mesh.isValidPolyRef(tile->links[k].ref));
        }
    }
}

} // namespace nav_mesh_generator_tests
