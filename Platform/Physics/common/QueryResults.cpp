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
    size_t touches = 0;
    for (const QueryCandidate& c : candidates)
        touches += kept(c) ? 1 : 0;
    if (touches + (block ? 1 : 0) > out.size())
        return -1;
    // Sorted by distance where they land, equal distances in candidate
    // order: an insertion sort, stable and without scratch memory (a query's
    // hits are few).
    size_t n = 0;
    for (const QueryCandidate& c : candidates)
    {
        if (!kept(c))
            continue;
        size_t at = n++;
        while (at > 0 && out[at - 1].distance > c.hit.distance)
        {
            out[at] = out[at - 1];
            --at;
        }
        out[at] = c.hit;
    }
    if (block)
        out[n++] = block->hit;
    return static_cast<int32_t>(n);
}

} // namespace platform::physics
