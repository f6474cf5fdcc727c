#include "Pathfinder.h"

#include "StandInRecord.h"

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

bool Pathfinder::FindNearestPoly(const float point[3], float outPoint[3])
{
    standins::RecordF("Pathfinder::FindNearestPoly", "%.3f,%.3f,%.3f", static_cast<double>(point[0]),
                      static_cast<double>(point[1]), static_cast<double>(point[2]));
    if (!g_exists)
        return false;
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
    return g_secondaryQuery && g_secondaryQuery(point, outPoint, outDistance);
}

void Pathfinder::SetSecondaryQuery(SecondaryQuery query)
{
    g_secondaryQuery = query;
}
