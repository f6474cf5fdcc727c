#include "QMRU/DebugDraw.h"

#include <cmath>

namespace QMRU::GeomUtils {

namespace {

constexpr float kFloatMin = 1.1754944e-38f;

// v rotated by the unit quaternion q: v (2w^2 - 1) + 2w (u x v) + 2 (u . v) u.
QMP::Vector3 rotateUnit(const QMP::Quat& q, const QMP::Vector3& v)
{
    const QMP::Vector3 u{q.x, q.y, q.z};
    return v * (2.0f * q.w * q.w - 1.0f) + u.cross(v) * (2.0f * q.w) + u * (2.0f * u.dot(v));
}

} // namespace

void DebugDraw::drawLine(const QMP::Vector3& start, const QMP::Vector3& end, const QMP::Vector3& colour)
{
    if (numLines >= kMaxLines)
        return;
    if (currentTag != filterTag && currentTag != kAnyTag && filterTag != kAnyTag)
        return;
    lineStarts[numLines] = offset + rotateUnit(rotation, start);
    lineEnds[numLines] = offset + rotateUnit(rotation, end);
    lineColours[numLines] = {colour.x, colour.y, colour.z, 0.0f};
    lineTags[numLines] = currentTag;
    ++numLines;
}

void DebugDraw::drawDashedLine(const QMP::Vector3& start, const QMP::Vector3& end, float dashLength,
                               const QMP::Vector3& colour)
{
    // Nothing would be kept: return before walking (a filtered-out line of
    // many tiny dashes would otherwise walk for long).
    if (isFull() || (currentTag != filterTag && currentTag != kAnyTag && filterTag != kAnyTag))
        return;
    const QMP::Vector3 delta = end - start;
    const float lengthSquared = delta.magnitudeSquared();
    const float length = std::sqrt(lengthSquared);
    const QMP::Vector3 direction = lengthSquared < kFloatMin ? QMP::Vector3{1.0f, 0.0f, 0.0f} : delta * (1.0f / length);
    if (!(dashLength > 0.0f))
        return; // no progress would be made
    for (float covered = 0.0f; covered < length && !isFull(); covered += 2.0f * dashLength)
    {
        const float dashEnd = covered + dashLength < length ? covered + dashLength : length;
        drawLine(start + direction * covered, start + direction * dashEnd, colour);
    }
}

void DebugDraw::drawFrame(const PosQuat& frame, float axisLength)
{
    if (isFull())
        return;
    const QMP::Vector3 axes[3] = {{1.0f, 0.0f, 0.0f}, {0.0f, 1.0f, 0.0f}, {0.0f, 0.0f, 1.0f}};
    for (const QMP::Vector3& axis : axes)
        drawLine(frame.t, frame.t + frame.q.rotateVector(axis) * axisLength, axis);
}

void DebugDraw::drawPoint(const QMP::Vector3& position, float halfSize, const QMP::Vector3& colour)
{
    if (isFull())
        return;
    const QMP::Vector3 axes[3] = {{halfSize, 0.0f, 0.0f}, {0.0f, halfSize, 0.0f}, {0.0f, 0.0f, halfSize}};
    for (const QMP::Vector3& axis : axes)
        drawLine(position - axis, position + axis, colour);
}

} // namespace QMRU::GeomUtils
