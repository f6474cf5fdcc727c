#pragma once

// Stand-in for Pathfinder until the system is built: each call records itself
// (StandInRecord.h) and answers a settable value. The change that builds the
// system deletes this file.

#include <cstdint>

class DynamicObject;
class NavigationComponent;

// The world's path finder over its navigation mesh.
namespace Pathfinder {
// Whether the current world has one (the answer the tests set; none by
// default).
bool Exists();
void SetExists(bool exists);
// The nearest point of the navigation mesh (the stand-in: the point with y
// 0); false when there is no path finder.
bool FindNearestPoly(const float point[3], float outPoint[3]);
// The nearest point of the secondary mesh and its distance to the mesh's
// nearest wall; false when none is found. Tests install the answer (null:
// nothing found).
bool GetNearestPointDistanceSecondary(const float point[3], float outPoint[3], float* outDistance);
using SecondaryQuery = bool (*)(const float point[3], float outPoint[3], float* outDistance);
void SetSecondaryQuery(SecondaryQuery query);

// The obstacle and input-geometry calls of the objects' navigation
// components. Each records itself with its arguments (three decimals); the
// obstacle calls answer the next reference, counting from 1.
uint32_t AddBoxObstacle(const float centre[3], float sizeX, float sizeY, float sizeZ, int32_t updateMesh);
uint32_t AddObstacle(const float centre[3], float height, float radius, int32_t updateMesh);
void RemoveObstacle(uint32_t reference, int32_t updateMesh);
// A static object's shapes into the navigation input geometry, and out.
void BuildObstacleMesh(DynamicObject* object, NavigationComponent* component);
void RemoveInputMesh(NavigationComponent* component);
// The stand-in's tiles are kTileWorldSize metres square from the origin.
inline constexpr float kTileWorldSize = 4.8f;
void GetTileCoordinates(float worldX, float worldZ, int32_t* outTileX, int32_t* outTileZ);
void RebuildTiles(int32_t tileXMin, int32_t tileZMin, int32_t tileXMax, int32_t tileZMax);
void RebuildNavigation();
// Set when a moved object's obstacle is lifted; the path finder reads and
// clears it.
void MarkNavigationChanged();
bool IsNavigationChanged();
void ClearNavigationChanged();
// Back to no obstacles issued and no mark (tests).
void ResetStandIn();
} // namespace Pathfinder
