/*
 * Drives a Pathfinder from input geometry to finished paths, mostly on a small floor whose
 * distances can be worked out by hand, and twice on a shipped level. A mesh takes two steps:
 * initialising from geometry or a model, then RebuildNavigation, after which queries answer.
 * Obstacles then change the primary mesh, either at once or at the next UpdateTileCache, while the
 * secondary mesh keeps the level as it was built. Most expected numbers come from the agent's 0.3
 * m radius, which pulls the walkable edge in from 5 m to 4.7 m and widens obstacles by the same
 * amount.
 */
#include "Pathfinder.h"

#include "AI/NavPathQueryResult.h"
#include "InputGeom.h"
#include "NavTileDataPool.h"

#include "Tav3dDatabase.h"
#include "TavFile.h"
#include "TavMemory.h"
#include "TavString.h"

#include "platform/physics/Geometry.h"
#include "platform/physics/Material.h"
#include "platform/physics/Physics.h"
#include "platform/physics/RigidActor.h"
#include "platform/physics/Scene.h"

#include <DetourNavMesh.h>
#include <DetourTileCache.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>
#include <span>
#include <vector>

namespace pp = platform::physics;

namespace pathfinder_tests {

// A box of the given corners as input geometry.
void AddBox(InputGeom& geometry, float x0, float y0, float z0, float x1, float y1, float z1)
{
    // The matrix has unit axes and carries the box's centre in its last row; the size is given in
    // full extents, not halves. The floor from y = -0.2 to 0 thus has its centre at -0.1 and a
    // height of 0.2. A failed ASSERT returns from this helper alone, so the calling test carries
    // on.
    InputGeom box;
    const float matrix[4][4] = {
        {1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {(x0 + x1) * 0.5f, (y0 + y1) * 0.5f, (z0 + z1) * 0.5f, 1}};
    const float size[3] = {x1 - x0, y1 - y0, z1 - z0};
    ASSERT_EQ(box.createFromBoundingBox(matrix, size), 1);
    const float zero[3] = {};
    ASSERT_EQ(geometry.merge(box, zero, nullptr), 1);
}

// Settings the expected values below depend on. Tiles are 32 cells of 0.1 m, so 3.2 m wide; the
// radius of 0.3 m is three cells, and results near an edge can be off by about a cell, which is
// why those checks allow 0.15 m.
NavBuildSettings FineSettings()
{
    NavBuildSettings s;
    s.cellSize = 0.1f;
    s.cellHeight = 0.1f;
    s.tileSize = 32.0f;
    s.agentHeight = 2.0f;
    s.agentClimb = 0.5f;
    s.agentRadius = 0.3f;
    s.edgeLength = 12.0f;
    s.edgeError = 1.3f;
    s.regionMinSize = 8.0f;
    s.regionMergeSize = 20.0f;
    s.detailSampleDistance = 6.0f;
    s.detailSampleError = 1.0f;
    s.walkableSlope = 45.0f;
    return s;
}

// A 10 m x 10 m floor, its top at y = 0, with an optional block filling the
// quarter x < 0, z > 0 (its corner at the origin) and 2 m tall.
class FlatFloor : public testing::Test {
protected:
    // Has to run before any query that expects a mesh, since the fixture starts with an empty
    // Pathfinder. The block's base rests on the floor's top at y = 0, so the two boxes share a
    // face and leave no gap.
    void Build(bool withBlock)
    {
        InputGeom geometry;
        AddBox(geometry, -5.0f, -0.2f, -5.0f, 5.0f, 0.0f, 5.0f);
        if (withBlock)
            AddBox(geometry, -5.0f, 0.0f, 0.0f, 0.0f, 2.0f, 5.0f);
        ASSERT_EQ(pathfinder.InitialiseFromGeometry(geometry, FineSettings()), 1);
        ASSERT_EQ(pathfinder.RebuildNavigation(), 1);
    }
    // Whether the mesh holds the point itself (not merely a point near it).
    bool Walkable(float x, float z)
    {
        // FindNearestPoly also succeeds for points beside the mesh by moving them onto it, so
        // success alone proves nothing. The point counts as held when x and z come back within 1
        // mm; the height may differ by up to 0.2 m because the mesh follows the floor only
        // roughly. The return value is tested first, so nearest is not read after a failure.
        const float p[3] = {x, 0.0f, z};
        float nearest[3];
        return pathfinder.FindNearestPoly(p, nearest) == 1 && std::fabs(nearest[0] - x) < 1e-3f &&
               std::fabs(nearest[1]) < 0.2f && std::fabs(nearest[2] - z) < 1e-3f;
    }

    // The test framework builds a new fixture for each test, so obstacles and results do not carry
    // over from one to the next.
    Pathfinder pathfinder;
    NavPathQueryResult result;
};

TEST_F(FlatFloor, AStraightPathHasItsStartAndEndOnly)
{
    Build(false);
    const float start[3] = {-1.0f, 0.0f, -1.0f};
    const float end[3] = {1.5f, 0.0f, 2.0f};
    const float facing[3] = {0, 0, 1};
    ASSERT_EQ(pathfinder.FindNearestPolyAndPath(start, end, facing, result, 0), 1);
    ASSERT_EQ(result.pointCount, 2);
    EXPECT_EQ(result.pointFlags[0], NavPathQueryResult::kPointStart);
    EXPECT_EQ(result.pointFlags[1], NavPathQueryResult::kPointEnd);
    EXPECT_NEAR(result.points[1][0], 1.5f, 1e-3f);
    EXPECT_NEAR(result.points[1][2], 2.0f, 1e-3f);
    EXPECT_EQ(result.polygonFlags[0], 1);
    // The way runs 2.5 m in x and 3 m in z, about 3.905 m.
    EXPECT_NEAR(result.length, std::hypot(2.5f, 3.0f), 0.05f);
    EXPECT_FLOAT_EQ(result.squaredLength, result.length * result.length);
    EXPECT_EQ(result.facing[2], 1.0f);
    EXPECT_TRUE(result.status & DT_SUCCESS);
}

// The debug view's lines: the walkable polygons' edges, on the floor and
// within it (the agent's radius in from its sides), each shared edge once;
// a short buffer takes what fits, and no mesh gives none.
TEST_F(FlatFloor, TheMeshsEdgesAreGivenAsLinesOnTheFloor)
{
    // No Build has run yet, so this is the case without a mesh.
    EXPECT_EQ(pathfinder.GetMeshLines(std::span<float>()), 0u);
    Build(false);
    // Six floats make one line: x, y, z of one end, then of the other. A count below 4096 shows
    // that the buffer did not cut the list short.
    std::vector<float> lines(6 * 4096);
    const uint32_t count = pathfinder.GetMeshLines(lines);
    ASSERT_GE(count, 4u);
    ASSERT_LT(count, 4096u);
    float perimeter = 0.0f;
    for (uint32_t i = 0; i < count; ++i) {
        const float* line = &lines[i * 6];
        for (int32_t end = 0; end < 2; ++end) {
            EXPECT_NEAR(line[end * 3 + 1], 0.0f, 0.3f) << i;
            // The edge is expected at 4.7 m; 4.75 leaves 5 cm of slack.
            EXPECT_LE(std::fabs(line[end * 3]), 5.0f - 0.25f) << i;
            EXPECT_LE(std::fabs(line[end * 3 + 2]), 5.0f - 0.25f) << i;
        }
        perimeter += std::hypot(line[3] - line[0], line[5] - line[2]);
        // No edge twice.
        for (uint32_t j = 0; j < i; ++j) {
            // The same edge may come back with its ends swapped, as each of two neighbouring
            // polygons would run along it, so both directions are compared. The comparison is
            // exact, bit for bit equal coordinates being expected from shared corners.
            const float* other = &lines[j * 6];
            const bool same = std::equal(line, line + 6, other) ||
                              (std::equal(line, line + 3, other + 3) && std::equal(line + 3, line + 6, other));
            EXPECT_FALSE(same) << i << " " << j;
        }
    }
    // At least the walkable square's own outline, 4 x (10 - 2 x radius).
    EXPECT_GT(perimeter, 4.0f * 9.0f);
    // 18 floats hold three lines, and the answer is the number written, not the number the mesh
    // has.
    EXPECT_EQ(pathfinder.GetMeshLines(std::span<float>(lines.data(), 6 * 3)), 3u);
}

TEST_F(FlatFloor, AnEndOffTheMeshStopsAtTheNearestPointUnlessAskedToEndThere)
{
    Build(false);
    const float start[3] = {0.0f, 0.0f, 0.0f};
    // The end is 2 m outside the floor and 2.3 m from the walkable edge at 4.7 m, yet near enough
    // for the search to find the mesh.
    const float end[3] = {7.0f, 0.3f, 0.0f};
    const float facing[3] = {1, 0, 0};
    ASSERT_EQ(pathfinder.FindNearestPolyAndPath(start, end, facing, result, 0), 1);
    ASSERT_GE(result.pointCount, 2);
    // This points into result, which the next query overwrites, so it has to be read before then
    // and fetched again afterwards.
    const float* last = result.points[result.pointCount - 1];
    EXPECT_NEAR(last[0], 4.7f, 0.15f); // the floor's edge less the character's radius
    EXPECT_NEAR(last[1], 0.0f, 0.2f);

    ASSERT_EQ(pathfinder.FindNearestPolyAndPath(start, end, facing, result, Pathfinder::kEndAtDestination), 1);
    // With the flag, the last point is the requested end to the bit, its height included, and
    // result.end agrees with it.
    const float* moved = result.points[result.pointCount - 1];
    EXPECT_EQ(moved[0], 7.0f);
    EXPECT_EQ(moved[1], 0.3f);
    EXPECT_EQ(moved[2], 0.0f);
    EXPECT_EQ(result.end[0], 7.0f);

    // Too far above the mesh's end to be moved there.
    const float high[3] = {7.0f, 1.5f, 0.0f};
    ASSERT_EQ(pathfinder.FindNearestPolyAndPath(start, high, facing, result, Pathfinder::kEndAtDestination), 1);
    EXPECT_NEAR(result.points[result.pointCount - 1][0], 4.7f, 0.15f);
    // Nothing within reach at all.
    const float far[3] = {30.0f, 0.0f, 0.0f};
    // A failed query also empties the result, so a caller does not find the previous path's points
    // in it.
    EXPECT_EQ(pathfinder.FindNearestPolyAndPath(start, far, facing, result, 0), 0);
    EXPECT_EQ(result.pointCount, 0);
}

TEST_F(FlatFloor, APathRoundACornerMeasuresTheWayWalked)
{
    Build(true);
    // Makes sure that the block did cut the mesh; otherwise the path would be straight and the
    // lengths below would prove nothing.
    ASSERT_FALSE(Walkable(-0.1f, 0.1f));
    ASSERT_TRUE(Walkable(0.5f, 0.5f));
    // Along the block's lower face, round its corner, up its right face.
    const float start[3] = {-0.3f, 0.0f, -0.5f};
    // The direct line from (-0.3, -0.5) to (0.5, 0.3) passes about 0.14 m from the block's corner
    // at the origin. That is inside the 0.3 m margin, so the path has to bend and gets at least
    // one point between its ends.
    const float end[3] = {0.5f, 0.0f, 0.3f};
    const float facing[3] = {0, 0, 1};
    ASSERT_EQ(pathfinder.FindNearestPolyAndPath(start, end, facing, result, 0), 1);
    ASSERT_GE(result.pointCount, 3);
    float walked = 0.0f;
    float squares = 0.0f;
    // Adds up the legs in two ways. For two legs of 0.6 m, walked is 1.2 and its square 1.44,
    // while squares is 0.72 with a root of about 0.85. The result's squaredLength has to be the
    // first kind, the square of the whole way.
    for (int i = 0; i + 1 < result.pointCount; ++i) {
        const float dx = result.points[i + 1][0] - result.points[i][0];
        const float dy = result.points[i + 1][1] - result.points[i][1];
        const float dz = result.points[i + 1][2] - result.points[i][2];
        walked += std::sqrt(dx * dx + dy * dy + dz * dz);
        squares += dx * dx + dy * dy + dz * dz;
    }
    EXPECT_NEAR(result.length, walked, 1e-4f);
    EXPECT_NEAR(result.squaredLength, walked * walked, 1e-4f);
    // The root of the summed squares would undervalue the way by a third.
    EXPECT_GT(result.length, std::sqrt(squares) * 1.2f);
    // Even the direct distance, 0.8 m in both x and z, is about 1.13 m, so a shorter length would
    // mean that a leg was dropped.
    EXPECT_GT(result.length, 0.9f);
}

TEST_F(FlatFloor, AShortOffMeshMoveGoesStraightBetweenTheRequestedPoints)
{
    Build(false);
    // Both points lie just off the floor's walkable edge (x = 4.7).
    const float start[3] = {4.9f, 0.0f, 0.0f};
    const float end[3] = {4.9f, 0.0f, 1.2f};
    const float facing[3] = {0, 0, 1};
    // Without the flag both ends would be moved to the walkable edge, 0.2 m away. With it the
    // result is one leg between the points exactly as asked, 1.2 m long.
    ASSERT_EQ(pathfinder.FindNearestPolyAndPath(start, end, facing, result, Pathfinder::kShortOffMeshMove), 1);
    ASSERT_EQ(result.pointCount, 2);
    EXPECT_EQ(result.points[0][0], 4.9f);
    EXPECT_EQ(result.points[1][0], 4.9f);
    EXPECT_EQ(result.points[1][2], 1.2f);
    EXPECT_EQ(result.pointFlags[0], 1);
    EXPECT_EQ(result.pointFlags[1], 2);
    EXPECT_NEAR(result.length, 1.2f, 1e-4f);
}

TEST_F(FlatFloor, ObstaclesAreSizedWithTheCharactersRadius)
{
    Build(false);
    // Detour's getObstacleByRef is not a const method, so the const has to be cast away just to
    // read. The obstacles are queued and no update follows: their records can be read as soon as
    // they have been added.
    dtTileCache* cache = const_cast<dtTileCache*>(pathfinder.GetTileCache());
    const float at[3] = {1.0f, 1.0f, 2.0f};
    const dtObstacleRef box = pathfinder.AddBoxObstacle(at, 1.0f, 2.0f, 1.0f, 0);
    ASSERT_NE(box, 0u);
    const dtTileCacheObstacle* b = cache->getObstacleByRef(box);
    ASSERT_NE(b, nullptr);
    ASSERT_EQ(b->type, DT_OBSTACLE_BOX);
    // The sizes passed in are full extents and the radius is added on both sides: 1 + 2 x 0.3 =
    // 1.6. The height is not widened, and with the centre at y = 1 a 2 m box reaches down to y =
    // 0.
    EXPECT_NEAR(b->box.bmax[0] - b->box.bmin[0], 1.6f, 1e-5f);
    EXPECT_NEAR(b->box.bmax[1] - b->box.bmin[1], 2.0f, 1e-5f);
    EXPECT_NEAR(b->box.bmax[2] - b->box.bmin[2], 1.6f, 1e-5f);
    EXPECT_NEAR(b->box.bmin[1], 0.0f, 1e-5f);

    const dtObstacleRef cylinder = pathfinder.AddObstacle(at, 2.0f, 0.5f, 0);
    ASSERT_NE(cylinder, 0u);
    const dtTileCacheObstacle* c = cache->getObstacleByRef(cylinder);
    ASSERT_EQ(c->type, DT_OBSTACLE_CYLINDER);
    // 0.5 + 0.3 = 0.8. The position given is the middle of the cylinder, but the stored one is its
    // base: 1 - 2 / 2 = 0.
    EXPECT_NEAR(c->cylinder.radius, 0.8f, 1e-5f);
    EXPECT_NEAR(c->cylinder.pos[1], 0.0f, 1e-5f);
    EXPECT_NEAR(c->cylinder.height, 2.0f, 1e-5f);
}

// An object's own footprint, not the character's margin round it, is what a
// straight way may not run into: a box of 1 m x 1 m at (2, 0) and a round
// of 0.5 m at (-2, 2), each widened by the character's 0.3 m. A mat 6 cm
// high at (2, -3) is walked onto, not round.
TEST_F(FlatFloor, AStraightWayCrossesAnObstacleOnlyThroughTheObjectsOwnFootprint)
{
    Build(false);
    const float box[3] = {2.0f, 0.5f, 0.0f};
    // The last argument of 1 applies the obstacle at once, so no update is needed before the
    // checks.
    ASSERT_NE(pathfinder.AddBoxObstacle(box, 1.0f, 1.0f, 1.0f, 1), 0u);
    const float round[3] = {-2.0f, 0.5f, 2.0f};
    ASSERT_NE(pathfinder.AddObstacle(round, 1.0f, 0.5f, 1), 0u);
    const float mat[3] = {2.0f, 0.03f, -3.0f};
    ASSERT_NE(pathfinder.AddBoxObstacle(mat, 1.0f, 0.06f, 1.0f, 1), 0u);
    struct Case {
        const char* name;
        float a[3];
        float b[3];
        bool crosses;
    };
    // The box's own footprint runs from 1.5 to 2.5 in x and from -0.5 to 0.5 in z. The corner case
    // enters it at (1.5, -0.3) and leaves at (1.7, -0.5). The end at x = 1.4 stops 0.1 m short,
    // and the way along z = 0.6 keeps 0.1 m clear; both lie in the margin. The way at x = -2.7 is
    // 0.7 m from the round's centre, outside its 0.5 m but inside the widened 0.8 m. Height counts
    // too: at y = 1.2 a way clears the box's top at 1 m.
    const Case cases[] = {
        {"through the box", {0.0f, 0.0f, 0.0f}, {4.0f, 0.0f, 0.0f}, true},
        {"ending inside the box", {0.0f, 0.0f, 0.0f}, {2.0f, 0.0f, 0.0f}, true},
        {"clipping the box's corner", {1.2f, 0.0f, 0.0f}, {2.0f, 0.0f, -0.8f}, true},
        {"ending in the margin before the box", {0.0f, 0.0f, 0.0f}, {1.4f, 0.0f, 0.0f}, false},
        {"along the box's margin", {1.0f, 0.0f, 0.6f}, {3.0f, 0.0f, 0.6f}, false},
        {"over the box's top", {0.0f, 1.2f, 0.0f}, {4.0f, 1.2f, 0.0f}, false},
        {"through the round", {-2.0f, 0.0f, 0.0f}, {-2.0f, 0.0f, 4.0f}, true},
        {"past the round in its margin", {-2.7f, 0.0f, 0.0f}, {-2.7f, 0.0f, 4.0f}, false},
        {"far from all", {-4.0f, 0.0f, -4.5f}, {4.0f, 0.0f, -4.5f}, false},
        {"onto the flat mat", {0.0f, 0.0f, -3.0f}, {2.0f, 0.0f, -3.0f}, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(pathfinder.CrossesObstacle(c.a, c.b), c.crosses) << c.name;
}

// A destination inside an object's obstacle, asked for exactly: the path
// ends beside the object, where the character can stand, and no leg of it
// runs into the object. One in the margin beside the object is reached
// exactly, as any destination just off the mesh is.
TEST_F(FlatFloor, AnEndAskedForInsideAnObstacleEndsBesideItOneBesideItIsReached)
{
    Build(false);
    const float box[3] = {2.0f, 0.5f, 0.0f};
    ASSERT_NE(pathfinder.AddBoxObstacle(box, 1.0f, 1.0f, 1.0f, 1), 0u);
    const float start[3] = {-2.0f, 0.0f, 0.0f};
    const float facing[3] = {1, 0, 0};
    const float inside[3] = {2.0f, 0.0f, 0.1f};
    // The flag would normally put the last point exactly on the destination; here that has to give
    // way, because the destination lies in the object's own footprint.
    ASSERT_EQ(pathfinder.FindNearestPolyAndPath(start, inside, facing, result, Pathfinder::kEndAtDestination), 1);
    ASSERT_GE(result.pointCount, 2);
    const float* last = result.points[result.pointCount - 1];
    const bool inFootprint = last[0] > 1.5f && last[0] < 2.5f && last[2] > -0.5f && last[2] < 0.5f;
    EXPECT_FALSE(inFootprint) << last[0] << ", " << last[2];
    // Beside the object: at about the character's radius from its side.
    const float gap = std::max({1.5f - last[0], last[0] - 2.5f, -0.5f - last[2], last[2] - 0.5f});
    EXPECT_GT(gap, 0.15f);
    EXPECT_LT(gap, 0.45f);
    // The end reported has to be where the path really stops, not the point asked for.
    EXPECT_EQ(result.end[0], last[0]);
    EXPECT_EQ(result.end[2], last[2]);
    for (int i = 0; i + 1 < result.pointCount; ++i)
        EXPECT_FALSE(pathfinder.CrossesObstacle(result.points[i], result.points[i + 1])) << "leg " << i;

    // 0.1 m from the box's side at x = 1.5, so off the mesh but outside the object itself.
    const float beside[3] = {1.4f, 0.0f, 0.0f};
    ASSERT_EQ(pathfinder.FindNearestPolyAndPath(start, beside, facing, result, Pathfinder::kEndAtDestination), 1);
    EXPECT_EQ(result.points[result.pointCount - 1][0], 1.4f);
    EXPECT_EQ(result.end[0], 1.4f);
    EXPECT_EQ(result.end[2], 0.0f);
}

TEST_F(FlatFloor, AnImmediateObstacleIsSeenAtOnceAQueuedOneAfterTheUpdate)
{
    Build(false);
    const float a[3] = {-2.0f, 0.5f, -2.0f};
    const float b[3] = {2.0f, 0.5f, 2.0f};
    // Both spots have to be walkable beforehand, or the checks after adding the obstacles would
    // pass without them.
    ASSERT_TRUE(Walkable(-2.0f, -2.0f));
    ASSERT_TRUE(Walkable(2.0f, 2.0f));
    const dtObstacleRef now = pathfinder.AddBoxObstacle(a, 1.0f, 1.0f, 1.0f, 1);
    ASSERT_NE(now, 0u);
    EXPECT_FALSE(Walkable(-2.0f, -2.0f));
    const dtObstacleRef later = pathfinder.AddBoxObstacle(b, 1.0f, 1.0f, 1.0f, 0);
    ASSERT_NE(later, 0u);
    // The queued obstacle already has a reference, but the mesh does not know of it until the
    // update.
    EXPECT_TRUE(Walkable(2.0f, 2.0f));
    pathfinder.UpdateTileCache();
    EXPECT_FALSE(Walkable(2.0f, 2.0f));

    // Removal follows the same rule as adding: at once with 1, at the next update with 0.
    EXPECT_EQ(pathfinder.RemoveObstacle(now, 1), 1);
    EXPECT_TRUE(Walkable(-2.0f, -2.0f));
    EXPECT_EQ(pathfinder.RemoveObstacle(later, 0), 1);
    EXPECT_FALSE(Walkable(2.0f, 2.0f));
    pathfinder.UpdateTileCache();
    EXPECT_TRUE(Walkable(2.0f, 2.0f));
    // Reference 0 is what a refused add answers, and removing it counts as success, so a caller
    // need not check before cleaning up.
    EXPECT_EQ(pathfinder.RemoveObstacle(0, 1), 1);
}

TEST_F(FlatFloor, TheSixtyFifthQueuedChangeIsRefused)
{
    Build(false);
    const float at[3] = {0.0f, 0.5f, 0.0f};
    // Fills the queue with no update in between. All the obstacles stand on the same spot, which
    // is allowed.
    for (int i = 0; i < Pathfinder::kMaxQueuedChanges; ++i)
        ASSERT_NE(pathfinder.AddObstacle(at, 1.0f, 0.1f, 0), 0u) << i;
    // Round and box obstacles share one limit, and a refusal is reported as reference 0. The
    // update afterwards runs with the queue full.
    EXPECT_EQ(pathfinder.AddObstacle(at, 1.0f, 0.1f, 0), 0u);
    EXPECT_EQ(pathfinder.AddBoxObstacle(at, 1.0f, 1.0f, 1.0f, 0), 0u);
    pathfinder.UpdateTileCache();
}

TEST(Pathfinder, CloseCornersMergeWithTheirPolygonsAndFlags)
{
    // A dog-leg whose two corners, 1.4 m apart, meet at (2, 0, 0).
    const float points[5][3] = {{0, 0, 0}, {1, 0, 0}, {2, 0, 1}, {2, 0, 2}, {2, 0, 4}};
    const struct {
        uint8_t flagAtSecondCorner;
        int32_t expectedCount;
    } cases[] = {{0, 4}, {NavPathQueryResult::kPointOffMesh, 5}};
    for (const auto& c : cases) {
        NavPathQueryResult result;
        for (int i = 0; i < 5; ++i) {
            for (int k = 0; k < 3; ++k)
                result.points[i][k] = points[i][k];
            result.pointFlags[i] = 0;
            // Every point gets a bit and a polygon number of its own, so a merged or misplaced
            // entry shows up in the checks.
            result.polygonFlags[i] = static_cast<uint16_t>(1u << i);
            result.polygons[i] = 100u + static_cast<uint32_t>(i);
        }
        result.pointFlags[0] = NavPathQueryResult::kPointStart;
        result.pointFlags[2] = c.flagAtSecondCorner;
        result.pointFlags[4] = NavPathQueryResult::kPointEnd;
        const int32_t count = Pathfinder::MergeCloseCorners(result, 5);
        ASSERT_EQ(count, c.expectedCount);
        if (count == 5)
            continue;
        EXPECT_NEAR(result.points[1][0], 2.0f, 1e-5f);
        EXPECT_NEAR(result.points[1][2], 0.0f, 1e-5f);
        // The merged corner carries the flags of both polygons: bit 1 from the first corner and
        // bit 2 from the second.
        EXPECT_EQ(result.polygonFlags[1], 2 | 4);
        // Every later point keeps its own flags and polygon.
        for (int i = 2; i < 4; ++i) {
            EXPECT_EQ(result.points[i][2], points[i + 1][2]);
            EXPECT_EQ(result.polygonFlags[i], 1u << (i + 1));
            EXPECT_EQ(result.polygons[i], 100u + static_cast<uint32_t>(i + 1));
        }
        EXPECT_EQ(result.pointFlags[3], NavPathQueryResult::kPointEnd);
    }
}

TEST(Pathfinder, WithoutAMeshEveryQueryFailsAndNoObstacleIsTaken)
{
    Pathfinder pathfinder;
    NavPathQueryResult result;
    const float p[3] = {};
    // Values a query would hardly produce, so that it shows whether an output was written or left
    // alone.
    float out[3] = {7, 7, 7};
    float distance = 3.0f;
    EXPECT_EQ(pathfinder.FindNearestPolyAndPath(p, p, p, result, 0), 0);
    EXPECT_EQ(pathfinder.FindNearestPoly(p, out), 0);
    // A failed FindNearestPoly leaves the output point alone, whereas GetNearestPointDistance
    // below sets the distance to 0 when it fails.
    EXPECT_EQ(out[0], 7.0f);
    EXPECT_EQ(pathfinder.GetNearestPointDistance(p, out, &distance), 0);
    EXPECT_EQ(distance, 0.0f);
    EXPECT_EQ(pathfinder.AddBoxObstacle(p, 1, 1, 1, 1), 0u);
    int32_t x = -5;
    int32_t y = -5;
    // There is no return value to tell of the failure: the coordinates simply keep what the caller
    // put in, so callers should set them first.
    pathfinder.GetTileCoordinates(1.0f, 1.0f, &x, &y);
    EXPECT_EQ(x, -5);
    EXPECT_EQ(y, -5);
}

TEST_F(FlatFloor, TheSecondaryMeshKeepsTheLevelAsBuiltAtStart)
{
    Build(false);
    const float centre[3] = {0.0f, 0.0f, 0.0f};
    float out[3];
    float primary = 0.0f;
    float secondary = 0.0f;
    ASSERT_EQ(pathfinder.GetNearestPointDistanceSecondary(centre, out, &secondary), 1);
    // From the centre to the walkable edge: 5 - 0.3 = 4.7.
    EXPECT_NEAR(secondary, 4.7f, 0.15f);
    // An obstacle beside the centre brings the primary mesh's wall close.
    const float beside[3] = {1.0f, 0.5f, 0.0f};
    ASSERT_NE(pathfinder.AddBoxObstacle(beside, 0.4f, 1.0f, 0.4f, 1), 0u);
    ASSERT_EQ(pathfinder.GetNearestPointDistance(centre, out, &primary), 1);
    // The box's near side is at x = 0.8, and less the radius of 0.3 the wall is about 0.5 m from
    // the centre.
    EXPECT_LT(primary, 0.7f);
    ASSERT_EQ(pathfinder.GetNearestPointDistanceSecondary(centre, out, &secondary), 1);
    EXPECT_NEAR(secondary, 4.7f, 0.15f);

    int32_t x = -1;
    int32_t y = -1;
    // (4 + 5) / 3.2 is 2.8 and (-4 + 5) / 3.2 is 0.31, both rounded down. The second coordinate
    // counts along z.
    pathfinder.GetTileCoordinates(4.0f, -4.0f, &x, &y);
    EXPECT_EQ(x, 2); // origin -5, 3.2 m tiles
    EXPECT_EQ(y, 0);
}

// Adds physics actors to the flat floor, for tests that merge boxes into the input geometry itself
// instead of placing tile cache obstacles. The actors are not put in a scene; their shapes are
// read directly.
class ObstacleMeshes : public FlatFloor {
protected:
    void SetUp() override
    {
        physics = pp::createBulletPhysics();
        material = physics->createMaterial(0.5f, 0.5f, 0.0f);
        Build(false);
    }
    void TearDown() override
    {
        // The actors were made by the physics object, so they are released before it.
        for (pp::RigidActor* actor : actors)
            actor->release();
        physics->release();
    }
    pp::RigidActor* Crate(float x, float z)
    {
        pp::RigidActor* actor = physics->createRigidStatic(pp::Transform{pp::Vec3(x, 0.5f, z)});
        actor->createShape(pp::BoxGeometry{pp::Vec3(0.5f, 0.5f, 0.5f)}, *material);
        // A sphere is not merged.
        actor->createShape(pp::SphereGeometry{0.5f}, *material);
        actors.push_back(actor);
        return actor;
    }
    // The actor's boxes as the world hands them over.
    std::vector<PlacedBox> BoxesOf(const pp::RigidActor& actor)
    {
        // The buffer starts at the largest number of shapes allowed and is then cut down to the
        // number the call answers.
        std::vector<PlacedBox> boxes(NavObstacleSink::kMaxObstacleShapesPerActor);
        boxes.resize(CollisionQueries::PlacedBoxesOf(actor, NavObstacleSink::kMaxObstacleShapesPerActor, boxes));
        return boxes;
    }

    pp::Physics* physics = nullptr;
    pp::Material* material = nullptr;
    std::vector<pp::RigidActor*> actors;
};

TEST_F(ObstacleMeshes, RemovingOneShiftsTheRangesOfThoseMergedAfterIt)
{
    const int32_t floorTriangles = pathfinder.GetInputGeometry().getMesh().GetTriangleCount();
    // The pathfinder goes on changing these records after they are handed over, as the shifted
    // ranges below show, so they must stay where they are while their meshes are merged.
    NavObstacleMesh records[3];
    const float xs[3] = {-2.0f, 0.0f, 2.0f};
    for (int i = 0; i < 3; ++i) {
        ASSERT_EQ(pathfinder.BuildObstacleMesh(BoxesOf(*Crate(xs[i], 2.0f)), nullptr, records[i]), 1);
    }
    EXPECT_EQ(records[0].firstTriangle, floorTriangles);
    // lastTriangle is inclusive, hence the + 1. Twelve is the box alone, two triangles on each of
    // six sides; the crate's sphere adds none.
    EXPECT_EQ(records[2].lastTriangle - records[2].firstTriangle + 1, 12);
    // A copy from before the removal, since records[2] itself is about to be changed.
    const NavObstacleMesh third = records[2];
    pathfinder.RemoveInputMesh(records[1]);
    // The second crate's 12 triangles and 8 vertices lay before the third's, so both starts move
    // down by that much. The first crate lies before the gap and stays as it was.
    EXPECT_EQ(records[2].firstTriangle, third.firstTriangle - 12);
    EXPECT_EQ(records[2].firstVertex, third.firstVertex - 8);
    EXPECT_EQ(records[0].firstTriangle, floorTriangles);
    ASSERT_EQ(pathfinder.GetObstacleMeshes().size(), 2u);
    // The third crate's own geometry leaves, not a neighbour's.
    pathfinder.RemoveInputMesh(records[2]);
    const InputGeom& geometry = pathfinder.GetInputGeometry();
    ASSERT_EQ(geometry.getMesh().GetTriangleCount(), floorTriangles + 12);
    // Finds the furthest x among vertices above the floor, whose top is at y = 0. The first crate
    // ends at -2 + 0.5 = -1.5; a remaining second or third crate would give 0.5 or 2.5.
    float maxX = -100.0f;
    for (int32_t v = 0; v < geometry.getMesh().GetVertexCount(); ++v)
        if (geometry.getMesh().GetVertices()[v * 3 + 1] > 0.1f)
            maxX = std::max(maxX, geometry.getMesh().GetVertices()[v * 3]);
    EXPECT_NEAR(maxX, -1.5f, 1e-4f);
}

TEST_F(ObstacleMeshes, AMergedCrateCutsTheMeshWhereItsTilesAreRebuilt)
{
    ASSERT_TRUE(Walkable(0.0f, 2.0f));
    NavObstacleMesh record;
    const uint8_t area = 11;
    ASSERT_EQ(pathfinder.BuildObstacleMesh(BoxesOf(*Crate(0.0f, 2.0f)), &area, record), 1);
    int32_t x0 = -1, y0 = -1, x1 = -1, y1 = -1;
    // The crate's corners lie at 1.41 and 1.72 tiles in x and at 2.03 and 2.34 in z, so the range
    // is the single tile (1, 2).
    pathfinder.GetTileCoordinates(-0.5f, 1.5f, &x0, &y0);
    pathfinder.GetTileCoordinates(0.5f, 2.5f, &x1, &y1);
    record.tileMinX = x0;
    record.tileMinY = y0;
    record.tileMaxX = x1;
    record.tileMaxY = y1;
    // Merging changes the input geometry; the mesh follows when the tiles are rebuilt. The
    // arguments go by axis, both x bounds before both y bounds, not corner by corner.
    pathfinder.RebuildTiles(x0, x1, y0, y1);
    EXPECT_FALSE(Walkable(0.0f, 2.0f));
    // The removal rebuilds the tiles by itself, as no RebuildTiles follows before the check. The
    // range was stored in the record beforehand for this.
    pathfinder.RemoveInputMesh(record);
    EXPECT_TRUE(Walkable(0.0f, 2.0f));
}

TEST(PathfinderCourtyard, BuildsTheShippedLevelAndRefusesABrokenConfiguration)
{
    // The directory and the file system are set up before the model is loaded from them.
    TavFile::SetResourceDirectory(TAV_BUNDLE_DIR);
    TavFile::InitialiseFileSystem();
    Tav3dLoadError loadError;
    std::unique_ptr<Tav3dDatabase, void (*)(Tav3dDatabase*)> held(
        Tav3dDatabase::Create(nullptr, "Media/Environment/Courtyard/Courtyard.bof", 0, &loadError),
        [](Tav3dDatabase* d) { Tav3dDatabase::Destroy(d); });
    Tav3dDatabase* model = held.get();
    ASSERT_NE(model, nullptr) << loadError.text;
    {
        // The inner scope ends the pathfinder before the model it was initialised from is
        // destroyed.
        Pathfinder pathfinder;
        TavStringT error;
        ASSERT_EQ(pathfinder.Initialise(*model, "Media/Environment/Courtyard/NavConfig.xml", nullptr, &error), 1)
            << error.CStr();
        // After Initialise the secondary mesh is there but the primary one is not;
        // RebuildNavigation makes it.
        EXPECT_NE(pathfinder.GetSecondaryNavMesh(), nullptr);
        EXPECT_EQ(pathfinder.GetNavMesh(), nullptr);
        ASSERT_EQ(pathfinder.RebuildNavigation(), 1);
        NavPathQueryResult result;
        const float start[3] = {0.0f, 0.0f, 0.0f};
        const float end[3] = {6.0f, 0.0f, 4.0f};
        const float facing[3] = {0, 0, 1};
        EXPECT_EQ(pathfinder.FindNearestPolyAndPath(start, end, facing, result, 0), 1);
        EXPECT_GE(result.pointCount, 2);
        EXPECT_EQ(pathfinder.GetInputGeometry().getOffMeshConnectionCount(), 4);
    }
    {
        Pathfinder pathfinder;
        TavStringT error;
        // The model is good and the configuration is missing: the call fails with a text in error,
        // and the pathfinder then behaves like one without a mesh.
        EXPECT_EQ(pathfinder.Initialise(*model, "Media/Environment/Courtyard/Missing.xml", nullptr, &error), 0);
        EXPECT_GT(std::strlen(error.CStr()), 0u);
        EXPECT_EQ(pathfinder.GetSecondaryNavMesh(), nullptr);
        const float p[3] = {};
        float out[3];
        EXPECT_EQ(pathfinder.FindNearestPoly(p, out), 0);
    }
    // The model goes before the file system it was loaded through is shut down; left to the end of
    // the test, it would go after.
    held.reset();
    TavFile::ShutdownFileSystem();
}

// The horizontal distance from `point` to the path's nearest leg.
float PathClearance(const NavPathQueryResult& path, const float point[3])
{
    // Projects the point onto each leg and clamps to the leg's ends. For a leg from (0, 0) to (4,
    // 0) and the point (5, 1), t is 1.25, clamped to 1, and the distance is about 1.41. A leg
    // without horizontal length uses t = 0 to avoid dividing by zero, and a path of fewer than two
    // points answers 1e9.
    float nearest = 1e9f;
    for (int i = 0; i + 1 < path.pointCount; ++i) {
        const float* a = path.points[i];
        const float* b = path.points[i + 1];
        const float ux = b[0] - a[0];
        const float uz = b[2] - a[2];
        const float length2 = ux * ux + uz * uz;
        float t = length2 > 0.0f ? ((point[0] - a[0]) * ux + (point[2] - a[2]) * uz) / length2 : 0.0f;
        t = std::clamp(t, 0.0f, 1.0f);
        nearest = std::min(nearest, std::hypot(a[0] + ux * t - point[0], a[2] + uz * t - point[2]));
    }
    return nearest;
}

// A path query that stands a character's box and a ring in the shipped
// courtyard's mesh and takes them out again (as an animal's walk asks, twice
// a second) rebuilds the tiles they cover each time: the rebuilt tiles take
// no block of the heap, the same blocks go round once each place has been
// visited, and the walk goes round the box while it stands.
TEST(PathfinderCourtyard, AnObstacleStoodInForOneQueryRebuildsItsTilesWithoutTheHeap)
{
    TavFile::SetResourceDirectory(TAV_BUNDLE_DIR);
    TavFile::InitialiseFileSystem();
    Tav3dLoadError loadError;
    std::unique_ptr<Tav3dDatabase, void (*)(Tav3dDatabase*)> held(
        Tav3dDatabase::Create(nullptr, "Media/Environment/Courtyard/Courtyard.bof", 0, &loadError),
        [](Tav3dDatabase* d) { Tav3dDatabase::Destroy(d); });
    ASSERT_NE(held, nullptr) << loadError.text;
    {
        Pathfinder pathfinder;
        TavStringT error;
        ASSERT_EQ(pathfinder.Initialise(*held, "Media/Environment/Courtyard/NavConfig.xml", nullptr, &error), 1)
            << error.CStr();
        ASSERT_EQ(pathfinder.RebuildNavigation(), 1);
        const NavTileDataPool* pool = pathfinder.GetTilePool();
        ASSERT_NE(pool, nullptr);
        EXPECT_GT(pool->GetCapacity(), 0u);
        const float facing[3] = {0, 0, 1};
        // Spots over the floor, the last by the platform's steps.
        const float spots[][2] = {{0.0f, 0.0f}, {2.4f, 0.0f}, {-2.4f, 2.4f}, {4.0f, -3.0f}, {-4.5f, -2.0f}};
        // The walks with no obstacle standing, kept to compare with after each removal.
        NavPathQueryResult before[std::size(spots)];
        for (size_t s = 0; s < std::size(spots); ++s) {
            const float from[3] = {spots[s][0] - 1.5f, 0.0f, spots[s][1]};
            const float to[3] = {spots[s][0] + 1.5f, 0.0f, spots[s][1]};
            ASSERT_EQ(pathfinder.FindNearestPolyAndPath(from, to, facing, before[s], 0), 1) << s;
        }
        size_t cut = 0;
        for (int round = 0; round < 3; ++round) {
            // Counted afresh for each round, so even the first, which still cuts new blocks from
            // the pool, may not touch the heap.
            const uint64_t heap = TavMemory::GetHeapAllocationCount();
            for (size_t s = 0; s < std::size(spots); ++s) {
                SCOPED_TRACE(testing::Message() << "round " << round << ", spot " << s);
                // The walk below runs from 1.5 m left to 1.5 m right of this point at the same z,
                // so the direct way would go through the middle of the box.
                const float centre[3] = {spots[s][0], 0.5f, spots[s][1]};
                const float ringAt[3] = {spots[s][0], 0.5f, spots[s][1] + 1.5f};
                const dtObstacleRef box = pathfinder.AddBoxObstacle(centre, 0.6f, 1.0f, 0.6f, 1);
                const dtObstacleRef ring = pathfinder.AddObstacle(ringAt, 1.0f, 0.5f, 1);
                ASSERT_NE(box, 0u);
                ASSERT_NE(ring, 0u);
                const float from[3] = {spots[s][0] - 1.5f, 0.0f, spots[s][1]};
                const float to[3] = {spots[s][0] + 1.5f, 0.0f, spots[s][1]};
                NavPathQueryResult around;
                ASSERT_EQ(pathfinder.FindNearestPolyAndPath(from, to, facing, around, 0), 1);
                // Clear of the box's own half-width and the walker's radius.
                EXPECT_GT(PathClearance(around, centre), 0.5f);
                EXPECT_EQ(pathfinder.RemoveObstacle(ring, 1), 1);
                EXPECT_EQ(pathfinder.RemoveObstacle(box, 1), 1);
                // The mesh is as it was: the same walk as before.
                NavPathQueryResult again;
                ASSERT_EQ(pathfinder.FindNearestPolyAndPath(from, to, facing, again, 0), 1);
                // Has to hold before the points are compared, as the loop's bound is the new
                // path's count.
                ASSERT_EQ(again.pointCount, before[s].pointCount);
                for (int i = 0; i < again.pointCount; ++i)
                    for (int k = 0; k < 3; ++k)
                        EXPECT_FLOAT_EQ(again.points[i][k], before[s].points[i][k]);
            }
            EXPECT_EQ(TavMemory::GetHeapAllocationCount() - heap, 0u) << "round " << round;
            // The first round is free to cut blocks; from the second on, the total must match the
            // round before, so the rebuilt tiles live on blocks given back. A block lost per
            // rebuild would show up here as growth.
            if (round > 0) {
                EXPECT_EQ(pool->GetCutBytes(), cut) << "round " << round << " cut new blocks";
            }
            cut = pool->GetCutBytes();
        }
        // Shows that the tiles did come from the pool; with nothing cut, the equal totals above
        // would mean little.
        EXPECT_GT(cut, 0u);
        EXPECT_LE(cut, pool->GetCapacity());
    }
    held.reset();
    TavFile::ShutdownFileSystem();
}

} // namespace pathfinder_tests
