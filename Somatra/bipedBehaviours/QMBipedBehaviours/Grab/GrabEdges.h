#pragma once

// Grab edges: candidate edges to hold on to, made from the corners of the
// sensed environment patches, and the small ring buffer in which the grab
// detection keeps the best recent ones.

#include "QMBipedBehaviours/Network/BlockFlags.h"

#include "QMP/Vector3.h"

#include <cstddef>
#include <cstdint>
#include <type_traits>

namespace QMBipedBehaviours {

struct alignas(16) Edge
{
    static constexpr uint64_t kNoShape = ~uint64_t(0);

    // No object, an invalid quality, the unit frame along x.
    Edge() = default;

    // Within 0.01 on every compared coordinate: the corner and edge vector
    // for an edge of no identified shape; otherwise the same shape and edge
    // vector (the corner is not compared, so an edge of a moving
    // object stays the same edge).
    static bool isSameEdge(const Edge& stored, const Edge& candidate);

    QMP::Vector3 corner;
    QMP::Vector3 edge{1.0f, 0.0f, 0.0f}; // corner to far end: its length is the edge's
    QMP::Vector3 upNormal{0.0f, 1.0f, 0.0f};
    QMP::Vector3 outNormal{0.0f, 0.0f, 1.0f};
    QMP::Vector3 point;
    // The physics shape's full handle (the whole pointer value, never a
    // truncated word); all bits set: no object.
    uint64_t shapeId = kNoShape;
    float quality = -1.0f; // negative: invalid
    int16_t gameIndex = -1; // the game edge's slot; -1 for a detected edge
    // The grab detection sets it; kept at a defined value so a stored
    // buffer reads back as it was written.
    bool isLedge = false;

    template <class F>
    static void forEachFlag(size_t base, F&& f)
    {
        f(base + offsetof(Edge, isLedge));
    }
};
static_assert(std::is_trivially_copyable_v<Edge> && std::is_standard_layout_v<Edge>);
static_assert(sizeof(Edge) == 96 && offsetof(Edge, shapeId) == 80, "stored layout");

// Four edges in a ring, visited oldest first: slot (oldest + i) mod 4 for i
// below count. A cleared buffer is empty.
struct alignas(16) EdgeBuffer
{
    static constexpr uint8_t kCapacity = 4;

    bool isEmpty() const { return count == 0; }
    uint32_t size() const { return count; }
    // The i-th oldest edge; null when i is not below the count.
    const Edge* getEdge(uint32_t i) const;
    // The slot of the first held edge (oldest first) that is the same edge;
    // -1 when none.
    int32_t findEdge(const Edge& edge) const;
    // Into the next slot, over the oldest when full. With rejectDuplicates
    // an edge already held is not added. True when stored.
    bool addEdge(const Edge& edge, bool rejectDuplicates);
    // A new edge: added while there is room; when full it takes the place of
    // the held edge of lowest quality (below 1, else the oldest) if it is
    // better. True when stored.
    bool addOrReplaceWorst(const Edge& edge);
    // Drops the oldest edges while their quality is below the threshold.
    void removeOldEdgesBelow(float threshold);

    Edge edges[kCapacity] = {};
    uint8_t next = 0;
    uint8_t oldest = 0;
    uint8_t count = 0;

    template <class F>
    static void forEachFlag(size_t base, F&& f)
    {
        forEachFlagOf<decltype(edges)>(base + offsetof(EdgeBuffer, edges), f);
    }
    // A stored buffer is taken only with its counters in range.
    static bool validStateBytes(const uint8_t* bytes)
    {
        return flagBytesOk<EdgeBuffer>(bytes) && bytes[offsetof(EdgeBuffer, next)] < kCapacity
               && bytes[offsetof(EdgeBuffer, oldest)] < kCapacity && bytes[offsetof(EdgeBuffer, count)] <= kCapacity;
    }
};
static_assert(std::is_trivially_copyable_v<EdgeBuffer> && std::is_standard_layout_v<EdgeBuffer>);
static_assert(sizeof(EdgeBuffer) == 400, "stored layout");

} // namespace QMBipedBehaviours
