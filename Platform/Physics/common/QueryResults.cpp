#include "internal/QueryResults.h"

#include <algorithm>

namespace platform::physics {

bool pickClosest(std::span<const QueryCandidate> candidates, QueryHit& outHit)
{
    const QueryCandidate* best = nullptr;
    for (const QueryCandidate& c : candidates)
        if (!best || c.hit.distance < best->hit.distance)
            best = &c;
    if (best)
        outHit = best->hit;
    return best != nullptr;
}

int32_t assembleMultiple(std::span<const QueryCandidate> candidates, std::span<QueryHit> out, bool& outBlockingHit)
{
    const QueryCandidate* block = nullptr;
    for (const QueryCandidate& c : candidates)
        if (c.type == HitType::Block && (!block || c.hit.distance < block->hit.distance))
            block = &c;
    outBlockingHit = block != nullptr;
    auto kept = [block](const QueryCandidate& c) {
        return c.type == HitType::Touch && (!block || c.hit.distance < block->hit.distance);
    };
    // The hits kept: the touches nearer than the block, and the block,
    // which is then the farthest of them.
    size_t keptCount = block ? 1 : 0;
    for (const QueryCandidate& c : candidates)
        keptCount += kept(c) ? 1 : 0;
    // Sorted by distance where they land, equal distances in candidate
    // order: an insertion sort, stable and without scratch memory (a query's
    // hits are few). A buffer too small still gets the nearest that fit, as
    // a caller told -1 reads the whole buffer (a pick through a crowd must
    // still find what is in front).
    const size_t room = out.size();
    size_t n = 0;
    auto insert = [&](const QueryHit& hit) {
        if (n == room && (room == 0 || !(hit.distance < out[room - 1].distance)))
            return;
        size_t at = n < room ? n++ : room - 1;
        while (at > 0 && out[at - 1].distance > hit.distance)
        {
            out[at] = out[at - 1];
            --at;
        }
        out[at] = hit;
    };
    for (const QueryCandidate& c : candidates)
        if (kept(c))
            insert(c.hit);
    if (block)
        insert(block->hit);
    return keptCount > room ? -1 : static_cast<int32_t>(n);
}

} // namespace platform::physics
