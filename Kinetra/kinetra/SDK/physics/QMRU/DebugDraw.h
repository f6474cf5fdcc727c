#pragma once

// A fixed-capacity list of coloured line segments that the IK solvers fill
// for a debug renderer. The caller owns it, hands solvers a pointer (null: no
// drawing) and clears numLines between frames; nothing here draws. Points are
// mapped into the viewer's frame on entry: p' = offset + rotation * p.

#include "QMRU/GeomUtils.h"

#include <cstdint>

namespace QMRU::GeomUtils {

struct DebugDraw
{
    static constexpr uint32_t kMaxLines = 640;
    static constexpr int32_t kAnyTag = -1;

    QMP::Vector3 offset;
    QMP::Quat rotation;   // unit; applied before the offset
    int32_t currentTag = kAnyTag; // stored with each line added
    int32_t filterTag = kAnyTag;  // only lines with currentTag == filterTag are kept; -1 in either keeps all
    uint32_t numLines = 0;
    int32_t lineTags[kMaxLines];
    QMP::Vector3 lineStarts[kMaxLines]; // already transformed
    QMP::Vector3 lineEnds[kMaxLines];
    QMP::Vector3 lineColours[kMaxLines]; // r, g, b; the fourth float 0

    bool isFull() const { return numLines >= kMaxLines; }

    // Appends one line; dropped silently when full or filtered out.
    void drawLine(const QMP::Vector3& start, const QMP::Vector3& end, const QMP::Vector3& colour);
    // Dashes of dashLength with gaps of the same length from start towards end
    // (the last dash cut at end). A zero-length line dashes along x.
    void drawDashedLine(const QMP::Vector3& start, const QMP::Vector3& end, float dashLength,
                        const QMP::Vector3& colour);
    // The frame's x, y and z axes (axisLength long) in red, green and blue.
    void drawFrame(const PosQuat& frame, float axisLength);
    // A cross of three lines, position +- halfSize along x, y, then z.
    void drawPoint(const QMP::Vector3& position, float halfSize, const QMP::Vector3& colour);
};

} // namespace QMRU::GeomUtils
