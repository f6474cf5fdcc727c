#pragma once

// NavPath: the straight path the navigator follows, at most 32 points from
// the start to the end, each with a flag byte (1 start, 2 end, 4 off-mesh
// link) and the polygon flags of the mesh it crosses. Filled either from a
// path query or directly from a list of points.

#include "QMP/Vector3.h"

#include <cstdint>

// A path query's answer as the path finder gives it: up to 64 points.
struct NavPathQuery {
    static constexpr int32_t kMaxPoints = 64;
    // The status bit of a path that stops short of the goal.
    static constexpr uint32_t kStatusPartial = 0x40u;
    QMP::Vector3 start;
    QMP::Vector3 end;
    QMP::Vector3 facing;
    QMP::Vector3 points[kMaxPoints];
    uint8_t pointFlags[kMaxPoints] = {};
    uint16_t polygonFlags[kMaxPoints] = {};
    int32_t pointCount = 0;
    float length = 0.0f;
    float squaredLength = 0.0f;
    uint32_t status = 0;
};

struct NavPath {
    static constexpr int32_t kMaxPoints = 32;
    static constexpr uint8_t kFlagStart = 1;
    static constexpr uint8_t kFlagEnd = 2;
    static constexpr uint8_t kFlagOffMeshLink = 4;
    // The move-flag bit of a move that hides.
    static constexpr uint32_t kMoveHide = 0x4u;

    QMP::Vector3 start;
    QMP::Vector3 end;
    QMP::Vector3 facing;
    // (x, y, z, 0).
    QMP::Vector3 points[kMaxPoints];
    uint8_t pointFlags[kMaxPoints] = {};
    uint16_t polygonFlags[kMaxPoints] = {};
    int32_t pointCount = 0;
    int32_t nextPoint = 0;
    float length = 0.0f;
    float squaredLength = 0.0f;
    uint8_t complete = 0;
    uint32_t moveFlags = 0;
    uint32_t pathMode = 0;

    // Point count, next point and both flag copies := 0.
    void Clear();
    // Point count and next point := 0; the flag copies too unless kept.
    void Reset(bool keepFlags);
    // Takes the query's points. A query longer than the path keeps its first
    // 32 points, makes the 32nd the end point (flag 2, end := it) and marks
    // the path incomplete; answers false then (true when everything fit).
    bool CopyFromQuery(const NavPathQuery& query, uint32_t moveFlagsCopy, uint32_t pathModeCopy);
    // A path from `start` through `points` (at most 31 used), its length the
    // sum of the segments' horizontal (XZ) lengths. No point: the end is the
    // start and the path is empty.
    void BuildDirect(const QMP::Vector3& startPoint, const QMP::Vector3* givenPoints, int32_t count,
                     const QMP::Vector3& facingDirection, uint32_t moveFlagsCopy, uint32_t pathModeCopy);
    // Steps past point 0 once when the position is within 0.05 m of it in XZ
    // and the path has at least two points.
    void AdvancePastStart(const QMP::Vector3& position);
    // |position - next point|² plus the squared 3D lengths of the remaining
    // segments.
    void UpdateSquaredLength(const QMP::Vector3& position);
    int32_t IsHideMove() const { return (moveFlags & kMoveHide) ? 1 : 0; }
    int32_t IsNotHideMove() const { return IsHideMove() ? 0 : 1; }
};
