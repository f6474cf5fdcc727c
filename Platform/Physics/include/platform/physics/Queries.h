#pragma once

#include "platform/physics/Filtering.h"
#include "platform/physics/Math.h"

#include <cstdint>

namespace platform::physics {

class RigidActor;
class Shape;

enum class HitType : uint8_t
{
    None = 0,
    Touch = 1,
    Block = 2,
};

namespace QueryFlag {
inline constexpr uint16_t Static = 1;
inline constexpr uint16_t Dynamic = 2;
inline constexpr uint16_t PreFilter = 4;
inline constexpr uint16_t PostFilter = 8;
} // namespace QueryFlag

namespace HitFlag {
inline constexpr uint16_t Position = 1;
inline constexpr uint16_t Normal = 2;
inline constexpr uint16_t Distance = 4;
inline constexpr uint16_t InitialOverlap = 0x10;      // sweeps: test the start pose
inline constexpr uint16_t InitialOverlapKeep = 0x20;  // sweeps: report shapes overlapping at the start
inline constexpr uint16_t Default = Position | Normal | Distance;
} // namespace HitFlag

struct QueryFilter
{
    FilterData data;  // all zero: no word test
    uint16_t flags = QueryFlag::Static | QueryFlag::Dynamic;
};

struct QueryHit
{
    Shape* shape = nullptr;
    RigidActor* actor = nullptr;
    int32_t faceIndex = -1;  // triangle of a mesh, else -1
    uint16_t flags = 0;      // HitFlag bits valid in this hit
    Vec3 position;
    Vec3 normal;
    float distance = 0.0f;
};

// Asked for each candidate shape that passed the built-in tests.
class QueryFilterCallback
{
public:
    virtual ~QueryFilterCallback() = default;
    virtual HitType preFilter(const FilterData& queryData, const Shape& shape, uint16_t hitFlags) = 0;
    virtual HitType postFilter(const FilterData& /*queryData*/, const QueryHit& /*hit*/) { return HitType::None; }
};

// The built-in word test: a query with all-zero data sees every shape,
// otherwise a shape whose query data shares no bit with it in any word is
// skipped.
constexpr bool passesWordTest(const FilterData& query, const FilterData& shape)
{
    return query.isZero() || ((query.word0 & shape.word0) | (query.word1 & shape.word1) |
                              (query.word2 & shape.word2) | (query.word3 & shape.word3)) != 0;
}

} // namespace platform::physics
