/*
 * Decides when two edges count as the same and keeps a small ring of found edges. Additions either
 * overwrite the oldest entry or, through addOrReplaceWorst, the one of lowest quality, and old
 * weak entries are dropped from the front.
 */
#include "QMBipedBehaviours/Grab/GrabEdges.h"

#include <cmath>

namespace QMBipedBehaviours {

namespace {

constexpr float kEdgeTolerance = 0.01f;

bool within(const QMP::Vector3& a, const QMP::Vector3& b)
{
    return std::fabs(a.x - b.x) <= kEdgeTolerance && std::fabs(a.y - b.y) <= kEdgeTolerance
           && std::fabs(a.z - b.z) <= kEdgeTolerance;
}

} // namespace

bool Edge::isSameEdge(const Edge& stored, const Edge& candidate)
{
    // Without a shape id only geometry can identify the edge, so the corner must match too; with
    // one, the corner is ignored.
    if (stored.shapeId == kNoShape)
        return within(stored.corner, candidate.corner) && within(stored.edge, candidate.edge);
    return stored.shapeId == candidate.shapeId && within(stored.edge, candidate.edge);
}

// The counters are masked to the ring wherever they pick a slot, so a
// buffer restored with bad counters still never reads outside it.
const Edge* EdgeBuffer::getEdge(uint32_t i) const
{
    if (i >= count || i >= kCapacity)
        return nullptr;
    return &edges[(oldest + i) % kCapacity];
}

int32_t EdgeBuffer::findEdge(const Edge& edge) const
{
    for (uint32_t i = 0; i < count && i < kCapacity; ++i)
    {
        const uint32_t slot = (oldest + i) % kCapacity;
        if (Edge::isSameEdge(edges[slot], edge))
            return int32_t(slot);
    }
    return -1;
}

bool EdgeBuffer::addEdge(const Edge& edge, bool rejectDuplicates)
{
    if (rejectDuplicates && findEdge(edge) >= 0)
        return false;
    edges[next % kCapacity] = edge;
    next = uint8_t((next + 1) % kCapacity);
    // When full, the write has just landed on the oldest entry, so with oldest and next both 0,
    // slot 0 is overwritten and both become 1.
    if (count >= kCapacity)
    {
        count = kCapacity;
        oldest = next;
    }
    else
        ++count;
    return true;
}

bool EdgeBuffer::addOrReplaceWorst(const Edge& edge)
{
    if (findEdge(edge) >= 0)
        return false;
    if (count < kCapacity)
        return addEdge(edge, true);
    int32_t worst = -1;
    float lowest = 1.0f;
    for (uint32_t i = 0; i < kCapacity; ++i)
    {
        const uint32_t slot = (oldest + i) % kCapacity;
        if (edges[slot].quality < lowest)
        {
            lowest = edges[slot].quality;
            worst = int32_t(slot);
        }
    }
    // Reached when no stored quality is below 1; the oldest entry then stands in as the worst.
    if (worst < 0)
        worst = oldest % kCapacity;
    // An equal quality doesn't replace, and neither does a NaN, because the comparison is negated.
    if (!(edges[worst].quality < edge.quality))
        return false;
    edges[worst] = edge;
    return true;
}

void EdgeBuffer::removeOldEdgesBelow(float threshold)
{
    // Stops at the first entry that is good enough: with 0.2, 0.8, 0.1 and a threshold of 0.5,
    // only the 0.2 goes.
    while (count > 0 && edges[oldest % kCapacity].quality < threshold)
    {
        oldest = uint8_t((oldest + 1) % kCapacity);
        --count;
    }
}

} // namespace QMBipedBehaviours
