#pragma once

// Stand-in for Pathfinder until the system is built: each call records itself
// (StandInRecord.h) and answers a settable value. The change that builds the
// system deletes this file.

#include <cstdint>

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
} // namespace Pathfinder
