/*
 * Fills a NavPath either from a pathfinder query or straight from given points, and keeps its
 * progress and remaining length up to date. Both builders replace the previous path and put
 * nextPoint back to 0. After that AdvancePastStart and callers move nextPoint along, and
 * UpdateSquaredLength measures what is left from there.
 */
#include "NavPath.h"

#include "AI/NavPathQueryResult.h"

#include <cmath>

namespace nav_path_internal {

float HorizontalLength(const QMP::Vector3& a, const QMP::Vector3& b)
{
    return std::hypot(b.x - a.x, b.z - a.z);
}

float SquaredDistance3(const QMP::Vector3& a, const QMP::Vector3& b)
{
    const float x = b.x - a.x;
    const float y = b.y - a.y;
    const float z = b.z - a.z;
    return x * x + y * y + z * z;
}

} // namespace nav_path_internal

using namespace nav_path_internal;

void NavPath::Clear()
{
    // The point arrays keep their old contents; a count of zero is what makes them invalid, so
    // readers must check pointCount first.
    pointCount = 0;
    nextPoint = 0;
    moveFlags = 0;
    pathMode = 0;
}

void NavPath::Reset(bool keepFlags)
{
    pointCount = 0;
    nextPoint = 0;
    if (!keepFlags) {
        moveFlags = 0;
        pathMode = 0;
    }
}

bool NavPath::CopyFromQuery(const NavPathQueryResult& result, uint32_t flags, uint32_t mode)
{
    start = QMP::Vector3(result.start[0], result.start[1], result.start[2], 0.0f);
    end = QMP::Vector3(result.end[0], result.end[1], result.end[2], 0.0f);
    facing = QMP::Vector3(result.facing[0], result.facing[1], result.facing[2], 0.0f);
    length = result.length;
    squaredLength = result.squaredLength;
    complete = (result.status & 0x40u) ? 0 : 1; // Detour's partial-result bit
    moveFlags = flags;
    pathMode = mode;
    nextPoint = 0;
    // A negative count is taken as an empty path. The count is limited first to what the result
    // can hold, then to what this path can hold, so the loop overruns neither array.
    int32_t count = result.pointCount < 0 ? 0 : result.pointCount;
    if (count > NavPathQueryResult::kMaxPoints)
        count = NavPathQueryResult::kMaxPoints;
    const bool fits = count <= kMaxPoints;
    if (!fits)
        count = kMaxPoints;
    pointCount = count;
    for (int32_t i = 0; i < count; ++i) {
        points[i] = QMP::Vector3(result.points[i][0], result.points[i][1], result.points[i][2], 0.0f);
        pointFlags[i] = result.pointFlags[i];
        polygonFlags[i] = result.polygonFlags[i];
    }
    if (!fits) {
        // Jumping from the last kept point to the query's end could cross
        // anything: the path ends where it was cut, and is incomplete so the
        // mover asks again from there.
        pointFlags[count - 1] = kPointEnd;
        end = points[count - 1];
        complete = 0;
    }
    return fits;
}

void NavPath::BuildDirect(const QMP::Vector3& from, std::span<const QMP::Vector3> through,
                          const QMP::Vector3& facingIn, uint32_t flags, uint32_t mode)
{
    start = from;
    facing = facingIn;
    moveFlags = flags;
    pathMode = mode;
    nextPoint = 0;
    complete = 1;
    length = 0.0f;
    // Point 0 is taken by the start, which leaves room for 31 given points; later ones are dropped
    // and end becomes the last one kept.
    const size_t given = through.size() < static_cast<size_t>(kMaxPoints - 1) ? through.size() : kMaxPoints - 1;
    if (given == 0) {
        end = from;
        pointCount = 0;
        squaredLength = 0.0f;
        return;
    }
    points[0] = QMP::Vector3(from.x, from.y, from.z, 0.0f);
    pointFlags[0] = kPointStart;
    polygonFlags[0] = 0xFFFF;
    for (size_t i = 0; i < given; ++i) {
        const QMP::Vector3& p = through[i];
        points[i + 1] = QMP::Vector3(p.x, p.y, p.z, 0.0f);
        pointFlags[i + 1] = 0;
        polygonFlags[i + 1] = 0xFFFF;
        length += HorizontalLength(points[i], points[i + 1]);
    }
    pointCount = static_cast<int32_t>(given) + 1;
    // Set after the loop, which gave each given point a flag of 0. From (1, 0, 3) through (2.5, 0,
    // 0) to (0, 0, 0) the flags are 1, 0, 2 and the length is about 3.35 + 2.5 = 5.85.
    pointFlags[pointCount - 1] = kPointEnd;
    end = points[pointCount - 1];
    squaredLength = length * length;
}

void NavPath::AdvancePastStart(const QMP::Vector3& position)
{
    if (pointCount < 2)
        return;
    const float x = points[0].x - position.x;
    const float z = points[0].z - position.z;
    // Compares squares, 0.05 * 0.05 = 0.0025, and ignores height. Each call that passes adds one,
    // so call it once per path.
    if (x * x + z * z < 0.0025f)
        ++nextPoint;
}

void NavPath::UpdateSquaredLength(const QMP::Vector3& position)
{
    if (pointCount <= 0) {
        squaredLength = 0.0f;
        return;
    }
    // With nextPoint past the end, the distance to the last point is still measured.
    const int32_t next = nextPoint < pointCount ? nextPoint : pointCount - 1;
    float sum = SquaredDistance3(position, points[next]);
    for (int32_t i = next; i + 1 < pointCount; ++i)
        sum += SquaredDistance3(points[i], points[i + 1]);
    squaredLength = sum;
}
