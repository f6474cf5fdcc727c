// An animal's path query on the sample courtyard as the animals ask it: a
// box for the character and a ring for a minigame stood in the mesh (their
// tiles rebuilt at once, the tile data from the path finder's tile pool),
// the path found, both taken out again (the tiles rebuilt once more).
// Against the same Detour tile-cache calls made raw on the same mesh, whose
// rebuilt tiles take their data from the engine heap, in the same run; and
// the plain query with nothing stood in, for the cost of the obstacles.
// Goal: the pooled query costs at most 1.1 times the raw calls.

#include "CourtyardNavigation.h"
#include "Pathfinder.h"

#include "AI/NavPathQueryResult.h"

#include "Tav3dDatabase.h"
#include "TavFile.h"
#include "TavString.h"

#include <DetourNavMesh.h>
#include <DetourNavMeshQuery.h>
#include <DetourTileCache.h>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <memory>

namespace {

// Where the character stands, over the courtyard's floor; the walk passes
// it from 1.5 m on one side to 1.5 m on the other.
constexpr float kSpots[][2] = {{0.0f, 0.0f}, {2.4f, 0.0f}, {-2.4f, 2.4f}, {4.0f, -3.0f}, {-4.5f, -2.0f}};
constexpr int kSpotCount = static_cast<int>(sizeof(kSpots) / sizeof(kSpots[0]));

using benchnav::Courtyard;
using benchnav::Get;

void Walk(int spot, float from[3], float to[3])
{
    const float* at = kSpots[spot];
    from[0] = at[0] - 1.5f;
    from[1] = 0.0f;
    from[2] = at[1];
    to[0] = at[0] + 1.5f;
    to[1] = 0.0f;
    to[2] = at[1];
}

void BM_PlainQuery(benchmark::State& state)
{
    Courtyard& c = Get();
    NavPathQueryResult result;
    const float facing[3] = {0.0f, 0.0f, 1.0f};
    int i = 0;
    for (auto _ : state) {
        float from[3];
        float to[3];
        Walk(i++ % kSpotCount, from, to);
        c.pathfinder.FindNearestPolyAndPath(from, to, facing, result, Pathfinder::kEndAtDestination);
        benchmark::DoNotOptimize(result.pointCount);
    }
}
BENCHMARK(BM_PlainQuery)->Unit(benchmark::kMicrosecond);

// The raw calls: the same widened box and cylinder added to the path
// finder's tile cache, the cache updated until its mesh is up to date, the
// raw Detour path, both removed and the cache updated again.
void BM_RawTileCacheQuery(benchmark::State& state)
{
    Courtyard& c = Get();
    dtTileCache& cache = const_cast<dtTileCache&>(*c.pathfinder.GetTileCache());
    dtNavMesh* mesh = const_cast<dtNavMesh*>(c.pathfinder.GetNavMesh());
    const float radius = c.pathfinder.GetBuildParameters().agentRadius;
    const float extents[3] = {5.0f, 10.0f, 5.0f};
    dtPolyRef corridor[64];
    float points[64 * 3];
    unsigned char flags[64];
    dtPolyRef refs[64];
    const auto drain = [&] {
        bool upToDate = false;
        for (int k = 0; k < 4096 && !upToDate; ++k)
            cache.update(0.0f, mesh, &upToDate);
    };
    int i = 0;
    for (auto _ : state) {
        const int spot = i++ % kSpotCount;
        float from[3];
        float to[3];
        Walk(spot, from, to);
        const float* at = kSpots[spot];
        const float bmin[3] = {at[0] - 0.3f - radius, 0.0f, at[1] - 0.3f - radius};
        const float bmax[3] = {at[0] + 0.3f + radius, 1.0f, at[1] + 0.3f + radius};
        dtObstacleRef box = 0;
        cache.addBoxObstacle(bmin, bmax, &box);
        drain();
        const float base[3] = {at[0], 0.0f, at[1] + 1.5f};
        dtObstacleRef ring = 0;
        cache.addObstacle(base, 0.5f + radius, 1.0f, &ring);
        drain();
        dtPolyRef startRef = 0;
        dtPolyRef endRef = 0;
        float start[3];
        float end[3];
        c.query->findNearestPoly(from, extents, &c.filter, &startRef, start);
        c.query->findNearestPoly(to, extents, &c.filter, &endRef, end);
        int count = 0;
        c.query->findPath(startRef, endRef, start, end, &c.filter, corridor, &count, 64);
        int straight = 0;
        c.query->findStraightPath(start, end, corridor, count, points, flags, refs, &straight, 64, 0);
        benchmark::DoNotOptimize(straight);
        cache.removeObstacle(ring);
        drain();
        cache.removeObstacle(box);
        drain();
    }
}
BENCHMARK(BM_RawTileCacheQuery)->Unit(benchmark::kMicrosecond);

void BM_AnimalQuery(benchmark::State& state)
{
    Courtyard& c = Get();
    NavPathQueryResult result;
    const float facing[3] = {0.0f, 0.0f, 1.0f};
    int i = 0;
    for (auto _ : state) {
        const int spot = i++ % kSpotCount;
        float from[3];
        float to[3];
        Walk(spot, from, to);
        const float* at = kSpots[spot];
        const float centre[3] = {at[0], 0.5f, at[1]};
        const float ringAt[3] = {at[0], 0.5f, at[1] + 1.5f};
        const dtObstacleRef box = c.pathfinder.AddBoxObstacle(centre, 0.6f, 1.0f, 0.6f, 1);
        const dtObstacleRef ring = c.pathfinder.AddObstacle(ringAt, 1.0f, 0.5f, 1);
        c.pathfinder.FindNearestPolyAndPath(from, to, facing, result, Pathfinder::kEndAtDestination);
        benchmark::DoNotOptimize(result.pointCount);
        c.pathfinder.RemoveObstacle(ring, 1);
        c.pathfinder.RemoveObstacle(box, 1);
    }
}
BENCHMARK(BM_AnimalQuery)->Unit(benchmark::kMicrosecond);

} // namespace
