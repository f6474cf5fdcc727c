/*
 * Fills and measures the path the navigator walks, held in fixed arrays. CopyFromQuery or
 * BuildDirect must come first, as each rewrites the points and sets nextPoint to 0;
 * AdvancePastStart can then skip a start already reached, and UpdateSquaredLength measures from
 * nextPoint on. pointCount decides how much of the arrays counts, so zeroing it empties the path
 * while old points stay in memory.
 */
#include "NavPath.h"

#include "TavDebug.h"

#include <cmath>

namespace {

// Sets w to 0, whatever the source held, so both ways of filling a path store points alike.
QMP::Vector3 Point(const QMP::Vector3& v)
{
    return QMP::Vector3(v.x, v.y, v.z, 0.0f);
}

float LengthXZ(const QMP::Vector3& a, const QMP::Vector3& b)
{
    const float dx = b.x - a.x;
    const float dz = b.z - a.z;
    return std::sqrt(dx * dx + dz * dz);
}

} // namespace

void NavPath::Clear()
{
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

bool NavPath::CopyFromQuery(const NavPathQuery& query, uint32_t moveFlagsCopy, uint32_t pathModeCopy)
{
    start = Point(query.start);
    end = Point(query.end);
    facing = Point(query.facing);
    length = query.length;
    squaredLength = query.squaredLength;
    complete = (query.status & NavPathQuery::kStatusPartial) ? 0 : 1;
    moveFlags = moveFlagsCopy;
    pathMode = pathModeCopy;
    nextPoint = 0;
    int32_t count = query.pointCount < 0 ? 0 : query.pointCount;
    if (count > NavPathQuery::kMaxPoints)
        count = NavPathQuery::kMaxPoints;
    const bool fits = count <= kMaxPoints;
    if (!fits)
        count = kMaxPoints;
    pointCount = count;
    for (int32_t i = 0; i < count; ++i) {
        points[i] = Point(query.points[i]);
        pointFlags[i] = query.pointFlags[i];
        polygonFlags[i] = query.polygonFlags[i];
    }
    // This must follow the loop, which has just copied the query's own flag into the last place. A
    // query of 40 points keeps points 0 to 31 and ends at point 31.
    if (!fits) {
        // The navigator walks to the last point it holds and asks again
        // from there: the path is cut, not overrun.
        pointFlags[kMaxPoints - 1] = kFlagEnd;
        end = points[kMaxPoints - 1];
        complete = 0;
        TavDebug::Printf("NavPath: a path of %d points was cut to %d", query.pointCount, kMaxPoints);
    }
    return fits;
}

void NavPath::BuildDirect(const QMP::Vector3& startPoint, const QMP::Vector3* givenPoints, int32_t count,
                          const QMP::Vector3& facingDirection, uint32_t moveFlagsCopy, uint32_t pathModeCopy)
{
    start = startPoint;
    facing = facingDirection;
    moveFlags = moveFlagsCopy;
    pathMode = pathModeCopy;
    // Point 0 holds the start, which leaves 31 places for given points.
    if (count > kMaxPoints - 1)
        count = kMaxPoints - 1;
    if (givenPoints && count > 0) {
        end = givenPoints[count - 1];
        pointCount = count + 1;
        points[0] = Point(startPoint);
        pointFlags[0] = kFlagStart;
        polygonFlags[0] = 0xFFFF;
        length = 0.0f;
        for (int32_t i = 0; i < count; ++i) {
            points[i + 1] = Point(givenPoints[i]);
            pointFlags[i + 1] = 0;
            polygonFlags[i + 1] = 0xFFFF;
            // points[i] is the start in the first round and the point stored by the round before
            // in later ones.
            length += LengthXZ(points[i], points[i + 1]);
        }
        // Given points sit one index later in the path, so the last is at count: two of them make
        // three points flagged 1, 0, 2.
        pointFlags[count] = kFlagEnd;
    }
    else {
        end = startPoint;
        pointCount = 0;
        length = 0.0f;
    }
    squaredLength = length * length;
    complete = 1;
    nextPoint = 0;
}

void NavPath::AdvancePastStart(const QMP::Vector3& position)
{
    if (pointCount < 2)
        return;
    const float dx = points[0].x - position.x;
    const float dz = points[0].z - position.z;
    // 0.0025 is 0.05 squared, which spares a square root. nextPoint is raised rather than set to
    // 1, so a second call near point 0 would step again; call this once after each fill.
    if (dx * dx + dz * dz < 0.0025f)
        ++nextPoint;
}

void NavPath::UpdateSquaredLength(const QMP::Vector3& position)
{
    // An empty path ends here too, since its nextPoint of 0 is not below a pointCount of 0.
    if (nextPoint < 0 || nextPoint >= pointCount) {
        squaredLength = 0.0f;
        return;
    }
    // Each leg is squared before adding: 3 m to the next point and 4 m beyond it give 9 + 16 = 25,
    // whereas BuildDirect squares the whole length and would store 49 for such legs.
    squaredLength = (position - points[nextPoint]).magnitudeSquared();
    for (int32_t i = nextPoint; i + 1 < pointCount; ++i)
        squaredLength += (points[i + 1] - points[i]).magnitudeSquared();
}
