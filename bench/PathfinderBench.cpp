// A path query across the sample courtyard: Pathfinder::FindNearestPolyAndPath
// (nearest polygons, corridor, straight path, corner merging, lengths)
// against Detour's findNearestPoly, findPath and findStraightPath called
// raw on the same mesh with the same filter and buffers, in the same run.
// Goal: the path finder's query costs at most 1.2 times the raw calls.

#include "CourtyardNavigation.h"
#include "Pathfinder.h"

#include "AI/NavPathQueryResult.h"

#include "Tav3dDatabase.h"
#include "TavFile.h"
#include "TavString.h"

#include <DetourNavMesh.h>
#include <DetourNavMeshQuery.h>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <memory>

namespace {

// From the middle to the corners and along the walls.
constexpr float kPairs[][6] = {
    {0.0f, 0.0f, 0.0f, 6.5f, 0.0f, 4.5f},   {-7.0f, 0.0f, 5.0f, 7.0f, 0.0f, -5.0f},
    {6.5f, 0.0f, -4.5f, -6.0f, 0.0f, 4.0f}, {-6.5f, 0.4f, -4.5f, 5.0f, 0.0f, 5.0f},
    {3.0f, 0.0f, 1.0f, -3.0f, 0.0f, -1.0f}, {7.0f, 0.0f, 5.0f, -7.0f, 0.0f, -2.0f},
};
constexpr int kPairCount = static_cast<int>(sizeof(kPairs) / sizeof(kPairs[0]));

using benchnav::Courtyard;
using benchnav::Get;

void BM_RawDetourPath(benchmark::State& state)
{
    Courtyard& c = Get();
    const float extents[3] = {5.0f, 10.0f, 5.0f};
    dtPolyRef corridor[64];
    float points[64 * 3];
    unsigned char flags[64];
    dtPolyRef refs[64];
    int i = 0;
    for (auto _ : state) {
        const float* pair = kPairs[i++ % kPairCount];
        dtPolyRef startRef = 0;
        dtPolyRef endRef = 0;
        float start[3];
        float end[3];
        c.query->findNearestPoly(pair, extents, &c.filter, &startRef, start);
        c.query->findNearestPoly(pair + 3, extents, &c.filter, &endRef, end);
        int count = 0;
        c.query->findPath(startRef, endRef, start, end, &c.filter, corridor, &count, 64);
        int straight = 0;
        c.query->findStraightPath(start, end, corridor, count, points, flags, refs, &straight, 64, 0);
        benchmark::DoNotOptimize(straight);
    }
}
BENCHMARK(BM_RawDetourPath)->Unit(benchmark::kMicrosecond);

void BM_PathfinderPath(benchmark::State& state)
{
    Courtyard& c = Get();
    NavPathQueryResult result;
    const float facing[3] = {0.0f, 0.0f, 1.0f};
    int i = 0;
    for (auto _ : state) {
        const float* pair = kPairs[i++ % kPairCount];
        c.pathfinder.FindNearestPolyAndPath(pair, pair + 3, facing, result, 0);
        benchmark::DoNotOptimize(result.pointCount);
    }
}
BENCHMARK(BM_PathfinderPath)->Unit(benchmark::kMicrosecond);

} // namespace
