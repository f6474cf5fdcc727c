/*
 * Answers navigation queries from settable state instead of a mesh. The exists flag gates
 * FindNearestPoly alone; the secondary query, obstacle and tile calls work without it. Obstacles
 * are numbered but not stored, so removing one only leaves a record. ResetStandIn restores the
 * numbering and the changed mark, but keeps the exists flag and the installed secondary query.
 */
#include "Pathfinder.h"

#include "StandInRecord.h"

#include <cmath>

namespace {
bool g_exists = false;
} // namespace

bool Pathfinder::Exists()
{
    return g_exists;
}

void Pathfinder::SetExists(bool exists)
{
    g_exists = exists;
}

// The point is read for the record before the flag is tested, so it must be valid even when there
// is no path finder. On false outPoint is left untouched.
bool Pathfinder::FindNearestPoly(const float point[3], float outPoint[3])
{
    standins::RecordF("Pathfinder::FindNearestPoly", "%.3f,%.3f,%.3f", static_cast<double>(point[0]),
                      static_cast<double>(point[1]), static_cast<double>(point[2]));
    if (!g_exists)
        return false;
    // Only the height changes: (2.5, 7, -3) gives (2.5, 0, -3).
    outPoint[0] = point[0];
    outPoint[1] = 0.0f;
    outPoint[2] = point[2];
    return true;
}

namespace {
Pathfinder::SecondaryQuery g_secondaryQuery = nullptr;
} // namespace

bool Pathfinder::GetNearestPointDistanceSecondary(const float point[3], float outPoint[3], float* outDistance)
{
    standins::RecordF("Pathfinder::GetNearestPointDistanceSecondary", "%.3f,%.3f,%.3f",
                      static_cast<double>(point[0]), static_cast<double>(point[1]), static_cast<double>(point[2]));
    // With no query installed the outputs stay unwritten, so callers must test the result before
    // reading them.
    return g_secondaryQuery && g_secondaryQuery(point, outPoint, outDistance);
}

void Pathfinder::SetSecondaryQuery(SecondaryQuery query)
{
    g_secondaryQuery = query;
}

namespace {
// One counter serves both kinds of obstacle. It starts at 1, so 0 is not handed out unless the
// counter wraps.
uint32_t g_nextObstacle = 1;
bool g_navigationChanged = false;

double D(float value)
{
    return static_cast<double>(value);
}
} // namespace

uint32_t Pathfinder::AddBoxObstacle(const float centre[3], float sizeX, float sizeY, float sizeZ, int32_t updateMesh)
{
    standins::RecordF("Pathfinder::AddBoxObstacle", "%.3f,%.3f,%.3f,%.3f,%.3f,%.3f,%d", D(centre[0]), D(centre[1]),
                      D(centre[2]), D(sizeX), D(sizeY), D(sizeZ), updateMesh);
    // Answers the current number and then advances: after a reset a box gets 1 and an obstacle
    // added next gets 2.
    return g_nextObstacle++;
}

uint32_t Pathfinder::AddObstacle(const float centre[3], float height, float radius, int32_t updateMesh)
{
    standins::RecordF("Pathfinder::AddObstacle", "%.3f,%.3f,%.3f,%.3f,%.3f,%d", D(centre[0]), D(centre[1]),
                      D(centre[2]), D(height), D(radius), updateMesh);
    return g_nextObstacle++;
}

// The reference is not checked against those issued, and its number is not reused.
void Pathfinder::RemoveObstacle(uint32_t reference, int32_t updateMesh)
{
    standins::RecordF("Pathfinder::RemoveObstacle", "%u,%d", reference, updateMesh);
}

void Pathfinder::BuildObstacleMesh(DynamicObject*, NavigationComponent*)
{
    standins::Record("Pathfinder::BuildObstacleMesh");
}

void Pathfinder::RemoveInputMesh(NavigationComponent*)
{
    standins::Record("Pathfinder::RemoveInputMesh");
}

void Pathfinder::GetTileCoordinates(float worldX, float worldZ, int32_t* outTileX, int32_t* outTileZ)
{
    standins::RecordF("Pathfinder::GetTileCoordinates", "%.3f,%.3f", D(worldX), D(worldZ));
    *outTileX = static_cast<int32_t>(std::floor(worldX / kTileWorldSize));
    *outTileZ = static_cast<int32_t>(std::floor(worldZ / kTileWorldSize));
}

void Pathfinder::RebuildTiles(int32_t tileXMin, int32_t tileZMin, int32_t tileXMax, int32_t tileZMax)
{
    standins::RecordF("Pathfinder::RebuildTiles", "%d,%d,%d,%d", tileXMin, tileZMin, tileXMax, tileZMax);
}

void Pathfinder::RebuildNavigation()
{
    standins::Record("Pathfinder::RebuildNavigation");
}

// The mark is a flag, not a count: several changes before a clear read as one, and it stays set
// until ClearNavigationChanged or ResetStandIn.
void Pathfinder::MarkNavigationChanged()
{
    g_navigationChanged = true;
}

bool Pathfinder::IsNavigationChanged()
{
    return g_navigationChanged;
}

void Pathfinder::ClearNavigationChanged()
{
    g_navigationChanged = false;
}

void Pathfinder::ResetStandIn()
{
    g_nextObstacle = 1;
    g_navigationChanged = false;
}
