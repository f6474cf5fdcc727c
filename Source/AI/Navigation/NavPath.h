#pragma once

// The straight path of one move: at most 32 points from where the
// character stood, with the per-point flags of the query (1 start, 2 end, 4
// off-mesh link) and the navigation polygons' flags. Owned by the
// navigator; bound by reference to the controller driving it.

#include "QMP/Vector3.h"

#include <cstdint>
#include <span>

struct NavPathQueryResult;

struct NavPath {
    static constexpr int32_t kMaxPoints = 32;
    static constexpr uint8_t kPointStart = 1;
    static constexpr uint8_t kPointEnd = 2;
    static constexpr uint8_t kPointOffMesh = 4;
    static constexpr uint32_t kHideMove = 0x4;
    static constexpr uint32_t kDirectMove = 0x80;

    QMP::Vector3 start;
    QMP::Vector3 end;
    QMP::Vector3 facing;
    QMP::Vector3 points[kMaxPoints];
    uint8_t pointFlags[kMaxPoints] = {};
    uint16_t polygonFlags[kMaxPoints] = {};
    int32_t pointCount = 0;
    // The point the character heads for.
    int32_t nextPoint = 0;
    // A direct path: the sum of the horizontal segment lengths; a queried
    // one: the three-dimensional sum; squared length is that sum squared
    // until UpdateSquaredLength makes it the remaining way's.
    float length = 0.0f;
    float squaredLength = 0.0f;
    uint8_t complete = 0;
    uint32_t moveFlags = 0;
    uint32_t pathMode = 0;

    void Clear();
    void Reset(bool keepFlags);
    // A query result longer than 32 points keeps its first 32, the last of
    // them made the end, and the path is incomplete; false then (true when
    // everything fit).
    bool CopyFromQuery(const NavPathQueryResult& result, uint32_t flags, uint32_t mode);
    void BuildDirect(const QMP::Vector3& from, std::span<const QMP::Vector3> through, const QMP::Vector3& facingIn,
                     uint32_t flags, uint32_t mode);
    // Steps past point 0 when the character stands on it (within 0.05 m).
    void AdvancePastStart(const QMP::Vector3& position);
    // The squared distance to the next point plus the squared lengths of the
    // segments after it.
    void UpdateSquaredLength(const QMP::Vector3& position);
    bool IsHideMove() const { return (moveFlags & kHideMove) != 0; }
    bool IsDirect() const { return (moveFlags & kDirectMove) != 0; }
};
